// The input module: the key codes and the input device.
//
// c_InputDevice turns the host's input events (delivered by the delegate,
// framework/app.h) into state the game polls once per update: held keys,
// hits since the last update, typed characters, pointer and finger
// positions, the accelerometer and four joystick ports. Keyboard keys, mouse
// buttons, touch fingers and joystick buttons share one space of 512 codes.
//
// Per update: p_BeginUpdate samples the joysticks, the application reads,
// p_EndUpdate clears the hit counts and the character queue. Limits: 33 hits
// and 32 characters between two updates; more are dropped. The left mouse
// button and finger 0 mirror each other. All arrays are allocated at
// creation; no event allocates. Main thread only.
#pragma once

#include "runtime/object.h"

// ---------------------------------------------------------------------------
// Key codes
// ---------------------------------------------------------------------------

const int KEY_LMB = 1;  // mirrored with KEY_TOUCH0
const int KEY_RMB = 2;
const int KEY_MMB = 3;
const int KEY_BACKSPACE = 8;
const int KEY_TAB = 9;
const int KEY_ENTER = 13;
const int KEY_SHIFT = 16;
const int KEY_CONTROL = 17;
const int KEY_ESCAPE = 27;
const int KEY_SPACE = 32;
const int KEY_PAGEUP = 33;
const int KEY_PAGEDOWN = 34;
const int KEY_END = 35;
const int KEY_HOME = 36;
const int KEY_LEFT = 37;
const int KEY_UP = 38;
const int KEY_RIGHT = 39;
const int KEY_DOWN = 40;
const int KEY_INSERT = 45;
const int KEY_DELETE = 46;
const int KEY_0 = 48;  // KEY_0 + n for digit n
const int KEY_1 = 49;
const int KEY_2 = 50;
const int KEY_3 = 51;
const int KEY_4 = 52;
const int KEY_5 = 53;
const int KEY_6 = 54;
const int KEY_7 = 55;
const int KEY_8 = 56;
const int KEY_9 = 57;
const int KEY_A = 65;  // KEY_A + n for the n-th letter
const int KEY_B = 66;
const int KEY_C = 67;
const int KEY_D = 68;
const int KEY_E = 69;
const int KEY_F = 70;
const int KEY_G = 71;
const int KEY_H = 72;
const int KEY_I = 73;
const int KEY_J = 74;
const int KEY_K = 75;
const int KEY_L = 76;
const int KEY_M = 77;
const int KEY_N = 78;
const int KEY_O = 79;
const int KEY_P = 80;
const int KEY_Q = 81;
const int KEY_R = 82;
const int KEY_S = 83;
const int KEY_T = 84;
const int KEY_U = 85;
const int KEY_V = 86;
const int KEY_W = 87;
const int KEY_X = 88;
const int KEY_Y = 89;
const int KEY_Z = 90;
const int KEY_NUM0 = 96;  // KEY_NUM0 + n for keypad digit n
const int KEY_NUM1 = 97;
const int KEY_NUM2 = 98;
const int KEY_NUM3 = 99;
const int KEY_NUM4 = 100;
const int KEY_NUM5 = 101;
const int KEY_NUM6 = 102;
const int KEY_NUM7 = 103;
const int KEY_NUM8 = 104;
const int KEY_NUM9 = 105;
const int KEY_NUMMULTIPLY = 106;
const int KEY_NUMADD = 107;
const int KEY_NUMSUBTRACT = 109;
const int KEY_NUMDECIMAL = 110;
const int KEY_NUMDIVIDE = 111;
const int KEY_F1 = 112;  // KEY_F1 + n - 1 for Fn
const int KEY_F2 = 113;
const int KEY_F3 = 114;
const int KEY_F4 = 115;
const int KEY_F5 = 116;
const int KEY_F6 = 117;
const int KEY_F7 = 118;
const int KEY_F8 = 119;
const int KEY_F9 = 120;
const int KEY_F10 = 121;
const int KEY_F11 = 122;
const int KEY_F12 = 123;
const int KEY_SEMICOLON = 186;
const int KEY_EQUALS = 187;
const int KEY_COMMA = 188;
const int KEY_MINUS = 189;
const int KEY_PERIOD = 190;
const int KEY_SLASH = 191;
const int KEY_TILDE = 192;
const int KEY_OPENBRACKET = 219;
const int KEY_BACKSLASH = 220;
const int KEY_CLOSEBRACKET = 221;
const int KEY_QUOTES = 222;
const int KEY_JOY0 = 256;    // + 32 * port + button (buttons 0-31, ports 0-3)
const int KEY_TOUCH0 = 384;  // + finger (0-31); finger 0 mirrored with KEY_LMB
const int KEY_BACK = 416;    // ends the application when pressed
const int KEY_CLOSE = 432;   // the window's close button; ends the application

const int BB_INPUT_KEYS = 512;        // valid query codes are 1..511
const int BB_INPUT_HITS = 33;         // hits counted between two updates
const int BB_INPUT_CHARS = 32;        // characters kept between two updates
const int BB_INPUT_FINGERS = 32;
const int BB_INPUT_PORTS = 4;         // joystick ports
const int BB_INPUT_JOY_BUTTONS = 32;  // buttons per port

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

// One joystick port as the host last filled it.
class c_JoyState : public Object {
 public:
  Array<float> m_joyx;    // 2: [0] left stick x, [1] right stick x
  Array<float> m_joyy;    // 2: [0] left stick y, [1] right stick y (negative is up)
  Array<float> m_joyz;    // 2: [0] left trigger, [1] right trigger
  Array<bool> m_buttons;  // 32

  c_JoyState* m_new();
  void mark() override;
};

class c_InputDevice : public Object {
 public:
  Array<c_JoyState*> m__joyStates;  // 4, one per port
  Array<bool> m__keyDown;           // 512: held
  int m__keyHitPut = 0;             // entries in m__keyHitQueue
  Array<int> m__keyHitQueue;        // 33: codes whose hit count was raised, in order
  Array<int> m__keyHit;             // 512: presses since the last update
  int m__charGet = 0;               // read position in m__charQueue
  int m__charPut = 0;               // characters in m__charQueue
  Array<int> m__charQueue;          // 32: characters typed since the last update
  float m__mouseX = 0;              // pointer, window pixels
  float m__mouseY = 0;
  Array<float> m__touchX;           // 32: finger positions (finger 0 = pointer)
  Array<float> m__touchY;
  float m__accelX = 0;              // last accelerometer sample
  float m__accelY = 0;
  float m__accelZ = 0;

  c_InputDevice* m_new();
  void mark() override;

  // Event input, with the host's event codes.
  void p_KeyEvent(int event, int data);
  void p_MouseEvent(int event, int data, float x, float y);
  void p_TouchEvent(int event, int data, float x, float y);
  void p_MotionEvent(int event, int data, float x, float y, float z);

  // The update bracket.
  void p_BeginUpdate();  // samples the joysticks through the host
  void p_EndUpdate();    // clears hit counts and typed characters

  // Queries; out-of-range codes give false or 0.
  bool p_KeyDown(int key);
  int p_KeyHit(int key);
  int p_GetChar();  // next typed character of this update, 0 when none
  float p_MouseX();
  float p_MouseY();
  float p_TouchX(int finger);
  float p_TouchY(int finger);
  float p_JoyX(int index, int port);  // 0 for an index or port out of range
  float p_JoyY(int index, int port);

  void p_PutKeyHit(int key);  // raises a hit (dropped when 33 are queued)
};

// ---------------------------------------------------------------------------
// The module: functions read bb_input_device
// ---------------------------------------------------------------------------

extern gc_ref<c_InputDevice> bb_input_device;  // null until the delegate starts

int bb_input_SetInputDevice(c_InputDevice* device);
int bb_input_KeyDown(int key);      // 1 held, 0 not (or out of range)
int bb_input_KeyHit(int key);       // hits since the last update
int bb_input_GetChar();             // next typed character, 0 when none
int bb_input_MouseDown(int button); // 0 left, 1 right, 2 middle
float bb_input_MouseX();
float bb_input_MouseY();
int bb_input_TouchDown(int finger);
float bb_input_TouchX(int finger);
float bb_input_TouchY(int finger);
int bb_input_JoyDown(int button, int port);
float bb_input_JoyX(int index, int port);
float bb_input_JoyY(int index, int port);

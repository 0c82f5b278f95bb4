// The input module: the input device (the key codes are host/keycodes.h).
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

#include "host/keycodes.h"  // the key codes KEY_...
#include "runtime/object.h"

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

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

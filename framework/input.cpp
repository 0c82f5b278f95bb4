// The input module: the input device and the bb_input_ functions.
#include "framework/input.h"

#include "host/game.h"

// The one device every bb_input_ function forwards to; they dereference it without a null check,
// so bb_input_SetInputDevice has to run before any query.
gc_ref<c_InputDevice> bb_input_device;

static void Init() { bb_input_device = nullptr; }
// Marks the device as a root on each collection; the device's own mark then reaches all of its
// arrays.
static void Roots() { gc_mark_q(bb_input_device.get()); }
BB_MODULE(input, BB_LAYER_FRAMEWORK, Init, Roots);

namespace {

// Code 0 is rejected here, which lets PressKey use 0 to mean that a key has no mirror.
bool ValidKey(int key) { return key >= 1 && key < BB_INPUT_KEYS; }
bool ValidFinger(int finger) { return finger >= 0 && finger < BB_INPUT_FINGERS; }

}  // namespace

// ---------------------------------------------------------------------------
// c_JoyState
// ---------------------------------------------------------------------------

c_JoyState* c_JoyState::m_new() {
  // Each axis array has two entries, which matches the index range 0..1 that p_JoyX and p_JoyY
  // accept.
  m_joyx = Array<float>(2);
  m_joyy = Array<float>(2);
  m_joyz = Array<float>(2);
  m_buttons = Array<bool>(BB_INPUT_JOY_BUTTONS);
  return this;
}

void c_JoyState::mark() {
  gc_mark_q(m_joyx);
  gc_mark_q(m_joyy);
  gc_mark_q(m_joyz);
  gc_mark_q(m_buttons);
}

// ---------------------------------------------------------------------------
// c_InputDevice
// ---------------------------------------------------------------------------

c_InputDevice* c_InputDevice::m_new() {
  // Every array gets its size once, here, so event handling and queries only index into fixed
  // storage.
  m__joyStates = Array<c_JoyState*>(BB_INPUT_PORTS);
  m__keyDown = Array<bool>(BB_INPUT_KEYS);
  m__keyHitQueue = Array<int>(BB_INPUT_HITS);
  m__keyHit = Array<int>(BB_INPUT_KEYS);
  m__charQueue = Array<int>(BB_INPUT_CHARS);
  m__touchX = Array<float>(BB_INPUT_FINGERS);
  m__touchY = Array<float>(BB_INPUT_FINGERS);
  // Each port gets its own joystick state before p_BeginUpdate polls, since the host is handed
  // these arrays to fill.
  for (int i = 0; i < BB_INPUT_PORTS; ++i) m__joyStates[i] = (new c_JoyState)->m_new();
  return this;
}

void c_InputDevice::mark() {
  gc_mark_q(m__joyStates);
  gc_mark_q(m__keyDown);
  gc_mark_q(m__keyHitQueue);
  gc_mark_q(m__keyHit);
  gc_mark_q(m__charQueue);
  gc_mark_q(m__touchX);
  gc_mark_q(m__touchY);
}

void c_InputDevice::p_PutKeyHit(int key) {
  // When the queue is full the hit is dropped, count included. So every nonzero count in m__keyHit
  // has its code in the queue, and p_EndUpdate can reset just those.
  if (m__keyHitPut == m__keyHitQueue.Length()) return;  // full until the update ends
  m__keyHit[key] += 1;
  m__keyHitQueue[m__keyHitPut++] = key;
}

// Auto-repeat raises no hits. The left button and finger 0 are one key
// seen two ways: pressing either presses both.
static void PressKey(c_InputDevice* d, int key) {
  if (d->m__keyDown[key]) return;
  d->m__keyDown[key] = true;
  d->p_PutKeyHit(key);
  int mirror = key == KEY_LMB ? KEY_TOUCH0 : key == KEY_TOUCH0 ? KEY_LMB : 0;
  if (mirror) {
    d->m__keyDown[mirror] = true;
    d->p_PutKeyHit(mirror);
  }
}

static void ReleaseKey(c_InputDevice* d, int key) {
  if (!d->m__keyDown[key]) return;
  d->m__keyDown[key] = false;
  // A release mirrors as a press does, so the left button and finger 0 always share one held
  // state; releases raise no hits.
  if (key == KEY_LMB) d->m__keyDown[KEY_TOUCH0] = false;
  if (key == KEY_TOUCH0) d->m__keyDown[KEY_LMB] = false;
}

// The pointer is finger 0 and finger 0 is the pointer.
static void StorePosition(c_InputDevice* d, int finger, float x, float y) {
  d->m__touchX[finger] = x;
  d->m__touchY[finger] = y;
  // Only finger 0 moves the pointer, so p_MouseX and p_MouseY follow the first finger as well as
  // the mouse.
  if (finger == 0) {
    d->m__mouseX = x;
    d->m__mouseY = y;
  }
}

void c_InputDevice::p_KeyEvent(int event, int data) {
  switch (event) {
    case BB_KeyDown:
      if (ValidKey(data)) PressKey(this, data);
      break;
    case BB_KeyUp:
      if (ValidKey(data)) ReleaseKey(this, data);
      break;
    case BB_KeyChar:
      // Characters past the queue's 32 entries are dropped until p_EndUpdate empties it.
      if (m__charPut < m__charQueue.Length()) m__charQueue[m__charPut++] = data;
      break;
  }
}

void c_InputDevice::p_MouseEvent(int event, int data, float x, float y) {
  switch (event) {
    case BB_MouseDown:
      // Mouse buttons are shifted up by one into key codes, the same +1 that bb_input_MouseDown
      // applies: button 0 is code 1. A press also stores the position, so a click with no move
      // before it still updates the pointer.
      if (ValidKey(data + 1)) PressKey(this, data + 1);
      StorePosition(this, 0, x, y);
      break;
    case BB_MouseUp:
      // A release leaves the stored position as it was.
      if (ValidKey(data + 1)) ReleaseKey(this, data + 1);
      break;
    case BB_MouseMove:
      StorePosition(this, 0, x, y);
      break;
  }
}

void c_InputDevice::p_TouchEvent(int event, int data, float x, float y) {
  // An out-of-range finger is ignored for all three events; finger n maps to code KEY_TOUCH0 + n,
  // so finger 3 is KEY_TOUCH0 + 3.
  if (!ValidFinger(data)) return;
  switch (event) {
    case BB_TouchDown:
      PressKey(this, KEY_TOUCH0 + data);
      StorePosition(this, data, x, y);
      break;
    case BB_TouchUp:
      ReleaseKey(this, KEY_TOUCH0 + data);
      break;
    case BB_TouchMove:
      StorePosition(this, data, x, y);
      break;
  }
}

void c_InputDevice::p_MotionEvent(int event, int, float x, float y, float z) {
  // Any other motion event leaves the last sample in place.
  if (event != BB_MotionAccel) return;
  m__accelX = x;
  m__accelY = y;
  m__accelZ = z;
}

// Joystick buttons are sampled, not driven by events: a button found down
// is pressed (one hit), found up is released. Polling stops at the first
// port the host cannot read, so later ports keep their last state.
void c_InputDevice::p_BeginUpdate() {
  for (int port = 0; port < BB_INPUT_PORTS; ++port) {
    c_JoyState* joy = m__joyStates[port];
    if (!BBGame::_game->PollJoystick(port, joy->m_joyx, joy->m_joyy, joy->m_joyz, joy->m_buttons)) {
      return;
    }
    for (int b = 0; b < BB_INPUT_JOY_BUTTONS; ++b) {
      // Each port owns a run of 32 codes from KEY_JOY0: port 2, button 5 is KEY_JOY0 + 2 * 32 + 5
      // = KEY_JOY0 + 69.
      int key = KEY_JOY0 + port * BB_INPUT_JOY_BUTTONS + b;
      if (!joy->m_buttons[b]) {
        m__keyDown[key] = false;
      } else if (!m__keyDown[key]) {
        m__keyDown[key] = true;
        p_PutKeyHit(key);
      }
    }
  }
}

void c_InputDevice::p_EndUpdate() {
  // Only codes in the queue are reset, and that reaches every raised count because p_PutKeyHit
  // never raises a count it does not queue; a code hit twice is listed twice and is simply reset
  // twice.
  for (int i = 0; i < m__keyHitPut; ++i) m__keyHit[m__keyHitQueue[i]] = 0;
  m__keyHitPut = 0;
  // Resetting both character indices empties the queue, so any character not read with p_GetChar
  // during the update is lost.
  m__charGet = 0;
  m__charPut = 0;
}

bool c_InputDevice::p_KeyDown(int key) { return ValidKey(key) && m__keyDown[key]; }
int c_InputDevice::p_KeyHit(int key) { return ValidKey(key) ? m__keyHit[key] : 0; }
// Each call consumes one character; after the last one it returns 0 until new characters arrive.
int c_InputDevice::p_GetChar() { return m__charGet < m__charPut ? m__charQueue[m__charGet++] : 0; }
float c_InputDevice::p_MouseX() { return m__mouseX; }
float c_InputDevice::p_MouseY() { return m__mouseY; }
float c_InputDevice::p_TouchX(int finger) { return ValidFinger(finger) ? m__touchX[finger] : 0; }
float c_InputDevice::p_TouchY(int finger) { return ValidFinger(finger) ? m__touchY[finger] : 0; }

float c_InputDevice::p_JoyX(int index, int port) {
  // Only index 0 or 1 and ports 0..3 reach the arrays; anything else reads as 0.
  if (index < 0 || index > 1 || port < 0 || port >= BB_INPUT_PORTS) return 0;
  return m__joyStates[port]->m_joyx[index];
}

float c_InputDevice::p_JoyY(int index, int port) {
  if (index < 0 || index > 1 || port < 0 || port >= BB_INPUT_PORTS) return 0;
  return m__joyStates[port]->m_joyy[index];
}

// ---------------------------------------------------------------------------
// Module functions
// ---------------------------------------------------------------------------

int bb_input_SetInputDevice(c_InputDevice* device) {
  // Replaces the device that all the functions read; Roots then marks the new device through this
  // reference.
  bb_input_device = device;
  return 0;
}

int bb_input_KeyDown(int key) { return bb_input_device->p_KeyDown(key) ? 1 : 0; }
int bb_input_KeyHit(int key) { return bb_input_device->p_KeyHit(key); }
int bb_input_GetChar() { return bb_input_device->p_GetChar(); }
// Button 0 queries code 1, which matches the +1 shift in p_MouseEvent.
int bb_input_MouseDown(int button) { return bb_input_device->p_KeyDown(button + 1) ? 1 : 0; }
float bb_input_MouseX() { return bb_input_device->p_MouseX(); }
float bb_input_MouseY() { return bb_input_device->p_MouseY(); }
int bb_input_TouchDown(int finger) {
  return bb_input_device->p_KeyDown(KEY_TOUCH0 + finger) ? 1 : 0;
}
float bb_input_TouchX(int finger) { return bb_input_device->p_TouchX(finger); }
float bb_input_TouchY(int finger) { return bb_input_device->p_TouchY(finger); }
int bb_input_JoyDown(int button, int port) {
  return bb_input_device->p_KeyDown(KEY_JOY0 | (port << 5) | button) ? 1 : 0;
}
float bb_input_JoyX(int index, int port) { return bb_input_device->p_JoyX(index, port); }
float bb_input_JoyY(int index, int port) { return bb_input_device->p_JoyY(index, port); }

// Unified controls: the five control records, the pointer and the latches.
#include "gamekit/controls.h"

#include <cmath>
#include <cstring>

#include "framework/input.h"
#include "gamekit/drawlist.h"
#include "gamekit/quor.h"
#include "runtime/gc.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

float bb_quor_QUOR_Control[CTL_COUNT];
int bb_quor_QUOR_MixControls;
int bb_quor_QUOR_AllowMouseControl;
int bb_quor_Joy_Disable[JOY_DISABLE_COUNT];
int bb_quor_kdis[LATCH_COUNT];
int bb_quor_mdis[LATCH_COUNT];
float bb_quor_QUOR_Touch[TOUCH_COUNT];
int bb_quor_mdAll;
int bb_quor_mx, bb_quor_my;
int bb_quor_mPadcx, bb_quor_mPadcy;
float bb_quor_mPadx, bb_quor_mPady;
int bb_quor_mwx, bb_quor_mwy;
int bb_quor_msx, bb_quor_msy;
int bb_quor_KeyPadMouse;

static_assert(CTL_STICK2_Y < CTL_RECORD_SIZE && TOUCH_PRIMARY + TOUCH_Y < TOUCH_COUNT);
static_assert(TOUCH_RECORDS * TOUCH_RECORD_SIZE <= TOUCH_PRIMARY, "touch records end before the primary pointer");

static void Init() {
  memset(bb_quor_QUOR_Control, 0, sizeof bb_quor_QUOR_Control);
  bb_quor_QUOR_MixControls = 1;
  bb_quor_QUOR_AllowMouseControl = 1;
  memset(bb_quor_Joy_Disable, 0, sizeof bb_quor_Joy_Disable);
  memset(bb_quor_kdis, 0, sizeof bb_quor_kdis);
  memset(bb_quor_mdis, 0, sizeof bb_quor_mdis);
  memset(bb_quor_QUOR_Touch, 0, sizeof bb_quor_QUOR_Touch);
  bb_quor_mdAll = bb_quor_mx = bb_quor_my = 0;
  // The released state: no anchor and no previous position, so a pointer
  // held from the very first update starts the pad at 0 like any press.
  bb_quor_mPadcx = NO_ANCHOR;
  bb_quor_mPadcy = 0;
  bb_quor_mPadx = bb_quor_mPady = 0;
  bb_quor_mwx = bb_quor_mwy = NO_ANCHOR;
  bb_quor_msx = bb_quor_msy = 0;
  bb_quor_KeyPadMouse = 0;
}

BB_MODULE(quor_controls, BB_LAYER_GAMEKIT, Init, nullptr);

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

static const float kDeadZone = 0.3f;  // stick values within it count as 0
static const float kRamp = 0.4f;      // axis change per frame while a direction is held
static const float kDecay = 0.25f;    // axis change toward 0 per idle frame

// Keyboard keys of each digital element; 0 ends a list.
struct KeySource {
  int element;
  int keys[5];
};
static const KeySource kKeyboard[] = {
    {CTL_UP, {KEY_UP, KEY_W, KEY_NUM8, 0}},
    {CTL_LEFT, {KEY_LEFT, KEY_A, KEY_NUM4, 0}},
    {CTL_RIGHT, {KEY_RIGHT, KEY_D, KEY_NUM6, 0}},
    {CTL_DOWN, {KEY_DOWN, KEY_S, KEY_NUM2, KEY_NUM5, 0}},
    {CTL_ACTION1, {KEY_Z, KEY_J, KEY_SPACE, KEY_ENTER, 0}},
    {CTL_ACTION2, {KEY_X, KEY_K, KEY_CONTROL, 0}},
    {CTL_ACTION3, {KEY_C, KEY_L, KEY_SHIFT, 0}},
    {CTL_ACTION4, {KEY_V, KEY_I, 0}},
    {CTL_ACTION5, {KEY_B, KEY_U, 0}},
    {CTL_ACTION6, {KEY_N, KEY_O, 0}},
    {CTL_PAUSE, {KEY_ESCAPE, KEY_TILDE, KEY_DELETE, KEY_BACKSPACE, 0}},
};
// Joystick buttons of each digital element; -1 ends a list.
static const KeySource kJoystick[] = {
    {CTL_UP, {9, -1}},
    {CTL_LEFT, {8, -1}},
    {CTL_RIGHT, {10, -1}},
    {CTL_DOWN, {11, -1}},
    {CTL_ACTION1, {0, -1}},
    {CTL_ACTION2, {1, -1}},
    {CTL_ACTION3, {2, -1}},
    {CTL_ACTION4, {3, -1}},
    {CTL_ACTION5, {4, -1}},
    {CTL_ACTION6, {5, -1}},
    {CTL_PAUSE, {6, 7, 14, -1}},
};

// Elements rebuilt from nothing every frame (the axes 21, 22 carry over).
static const int kCleared[] = {CTL_UP, CTL_LEFT, CTL_RIGHT, CTL_DOWN, CTL_ACTION1, CTL_ACTION2,
                               CTL_ACTION3, CTL_ACTION4, CTL_ACTION5, CTL_ACTION6, CTL_PAUSE,
                               CTL_STICK2_X, CTL_STICK2_Y};

static bool KeyDown(int key) { return bb_input_device && bb_input_device->p_KeyDown(key); }

// Moves v toward 0 by the decay step without crossing it.
static float Decay(float v) {
  if (v > 0) {
    v -= kDecay;
    if (v < 0) v = 0;
  } else if (v < 0) {
    v += kDecay;
    if (v > 0) v = 0;
  }
  return v;
}

static float Clamp1(float v) { return v < -1 ? -1 : (v > 1 ? 1 : v); }

// Rebuilds one record; port -1 is the keyboard, 0..3 a joystick.
static void BuildRecord(float* rec, int port) {
  for (int e : kCleared) rec[e] = 0;

  // Digital elements.
  if (port < 0) {
    for (const KeySource& src : kKeyboard) {
      for (int k = 0; src.keys[k]; ++k) {
        if (KeyDown(src.keys[k])) rec[src.element] = 1;
      }
    }
  } else {
    for (const KeySource& src : kJoystick) {
      for (int k = 0; src.keys[k] >= 0; ++k) {
        if (KeyDown(KEY_JOY0 + BB_INPUT_JOY_BUTTONS * port + src.keys[k])) rec[src.element] = 1;
      }
    }
  }
  const bool up = rec[CTL_UP] != 0, down = rec[CTL_DOWN] != 0;
  const bool left = rec[CTL_LEFT] != 0, right = rec[CTL_RIGHT] != 0;

  // Sticks (joysticks only).
  float f = 0, g = 0;
  if (port >= 0 && bb_input_device) {
    float x = bb_input_device->p_JoyX(1, port);
    float y = bb_input_device->p_JoyY(1, port);
    if (bb_quor_QUOR_Set[SET_INVERT_RIGHT_Y] == 1) y = -y;
    if (fabsf(x) > kDeadZone || fabsf(y) > kDeadZone) {
      rec[CTL_STICK2_X] = x;
      rec[CTL_STICK2_Y] = y;
    }
    f = bb_input_device->p_JoyX(0, port);
    g = bb_input_device->p_JoyY(0, port);
    if (bb_quor_QUOR_Set[SET_INVERT_LEFT_Y] == 1) g = -g;
    if (fabsf(f) < kDeadZone && fabsf(g) < kDeadZone) f = g = 0;
  }

  // Idle axes decay; held direction keys ramp them.
  float& ax = rec[CTL_AXIS_X];
  float& ay = rec[CTL_AXIS_Y];
  if (!left && !right && f == 0) ax = Decay(ax);
  if (!up && !down && g == 0) ay = Decay(ay);
  if (left) ax -= kRamp;
  if (right) ax += kRamp;
  if (up) ay -= kRamp;
  if (down) ay += kRamp;
  ax = Clamp1(ax);
  ay = Clamp1(ay);

  // A stick outside the dead zone replaces both axes (x from 0.3, y above 0.3).
  if (fabsf(f) >= kDeadZone || fabsf(g) > kDeadZone) {
    ax = f;
    ay = g;
  }

  // Digital directions from the keys or the stick, not from the ramped axes.
  if (up || g < -kDeadZone) rec[CTL_UP] = 1;
  if (left || f < -kDeadZone) rec[CTL_LEFT] = 1;
  if (right || f > kDeadZone) rec[CTL_RIGHT] = 1;
  if (down || g > kDeadZone) rec[CTL_DOWN] = 1;

  if (port >= 0 && bb_quor_Joy_Disable[port] == 1) {
    for (int e = 0; e <= CTL_STICK2_Y; ++e) rec[e] = 0;
  }
}

// ---------------------------------------------------------------------------
// Per frame
// ---------------------------------------------------------------------------

int bb_quor_UpdatePointer() {
  float* t = bb_quor_QUOR_Touch;
  // Device coordinates become virtual units; before the first render the
  // scale is 0 and positions count as device pixels.
  const float s = bb_quor_QUOR_Scale > 0 ? bb_quor_QUOR_Scale : 1.0f;
  c_InputDevice* in = bb_input_device;

  float* primary = &t[TOUCH_PRIMARY];
  primary[TOUCH_DOWN] = KeyDown(KEY_LMB) ? 1.0f : 0.0f;
  primary[TOUCH_X] = in ? in->p_MouseX() / s : 0;
  primary[TOUCH_Y] = in ? in->p_MouseY() / s : 0;

  bool first = true;
  for (int i = 0; i < TOUCH_RECORDS; ++i) {
    float* rec = &t[i * TOUCH_RECORD_SIZE];
    rec[TOUCH_DOWN] = 0;
    if (!KeyDown(KEY_TOUCH0 + i)) continue;
    rec[TOUCH_DOWN] = 1;
    rec[TOUCH_X] = in->p_TouchX(i) / s;
    rec[TOUCH_Y] = in->p_TouchY(i) / s;
    if (first) {
      first = false;
      primary[TOUCH_DOWN] = 1;
      primary[TOUCH_X] = rec[TOUCH_X];
      primary[TOUCH_Y] = rec[TOUCH_Y];
    }
  }

  bb_quor_mdAll = static_cast<int>(primary[TOUCH_DOWN]);
  bb_quor_mx = static_cast<int>(primary[TOUCH_X]);
  bb_quor_my = static_cast<int>(primary[TOUCH_Y]);

  if (bb_quor_mdAll > 0) {
    if (bb_quor_mPadcx == NO_ANCHOR) {
      bb_quor_mPadcx = bb_quor_mx;
      bb_quor_mPadcy = bb_quor_my;
    }
    if (bb_quor_mPadcx >= NO_ANCHOR + 1 && bb_quor_QUOR_AllowMouseControl == 1) {
      // Beyond the pad's radius the anchor is dragged after the pointer.
      float a = static_cast<float>(bb_quor_mx - bb_quor_mPadcx) * 0.015625f;
      if (a < -1) {
        bb_quor_mPadx = -1;
        bb_quor_mPadcx -= POINTER_PAD_DRAG;
      } else if (a > 1) {
        bb_quor_mPadx = 1;
        bb_quor_mPadcx += POINTER_PAD_DRAG;
      } else {
        bb_quor_mPadx = a;
      }
      float b = static_cast<float>(bb_quor_my - bb_quor_mPadcy) * 0.015625f;
      if (b < -1) {
        bb_quor_mPady = -1;
        bb_quor_mPadcy -= POINTER_PAD_DRAG;
      } else if (b > 1) {
        bb_quor_mPady = 1;
        bb_quor_mPadcy += POINTER_PAD_DRAG;
      } else {
        bb_quor_mPady = b;
      }
    }
    if (bb_quor_mwx >= NO_ANCHOR + 1) {
      bb_quor_msx = bb_quor_mx - bb_quor_mwx;
      bb_quor_msy = bb_quor_my - bb_quor_mwy;
    }
    bb_quor_mwx = bb_quor_mx;
    bb_quor_mwy = bb_quor_my;
  } else if (bb_quor_mdAll == 0) {
    bb_quor_mdis[LATCH_CLICK] = 0;
    bb_quor_mwx = bb_quor_mwy = bb_quor_mPadcx = NO_ANCHOR;
  }
  return 0;
}

int bb_quor_DoControls() {
  float* c = bb_quor_QUOR_Control;
  for (int r = 0; r < CTL_RECORDS; ++r) BuildRecord(&c[r * CTL_RECORD_SIZE], r - 1);
  if (bb_quor_QUOR_MixControls == 1) {
    // The keyboard joins joystick 0; the sum of the axes stays in record 1
    // and so enters the next frame's decay and ramp.
    float* mixed = &c[CTL_RECORD_SIZE];
    for (int e = 0; e < CTL_RECORD_SIZE; ++e) mixed[e] += c[e];
    mixed[CTL_AXIS_X] = Clamp1(mixed[CTL_AXIS_X]);
    mixed[CTL_AXIS_Y] = Clamp1(mixed[CTL_AXIS_Y]);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

// The record a player reads (-1, -3, 0..3), or null for any other player.
static const float* RecordOf(int player) {
  int r;
  if (player == PLAYER_DEFAULT) {
    r = bb_quor_QUOR_MixControls == 1 ? 1 : 0;
  } else if (player == PLAYER_KEYBOARD) {
    r = 0;
  } else if (player >= 0 && player <= 3) {
    r = player + 1;
  } else {
    return nullptr;
  }
  return &bb_quor_QUOR_Control[r * CTL_RECORD_SIZE];
}

float bb_quor_PlayKey(int element, int player) {
  if (element == CTL_PAUSE_ALIAS) element = CTL_PAUSE;
  if (element < 0 || element >= CTL_RECORD_SIZE) return 0;
  if (player == PLAYER_ANY) {
    float sum = 0;
    for (int r = 0; r < CTL_RECORDS; ++r) sum += bb_quor_QUOR_Control[r * CTL_RECORD_SIZE + element];
    return sum;
  }
  const float* rec = RecordOf(player);
  return rec ? rec[element] : 0;
}

bool bb_quor_Held(int element) { return bb_quor_PlayKey(element, PLAYER_ANY) != 0; }

float bb_quor_ControlX(int player, int stick) {
  if (bb_quor_mdAll > 0 && player <= 0) return bb_quor_mPadx;
  const float* rec = RecordOf(player);
  int element = CTL_AXIS_X + 10 * stick;
  if (!rec || element < 0 || element >= CTL_RECORD_SIZE) return 0;
  return rec[element];
}

int bb_quor_MouseIn(float x, float y, float w, float h) {
  for (int i = 0; i < TOUCH_RECORDS; ++i) {
    const float* t = &bb_quor_QUOR_Touch[i * TOUCH_RECORD_SIZE];
    if (t[TOUCH_DOWN] != 1) continue;
    if (t[TOUCH_X] >= x && t[TOUCH_X] <= x + w && t[TOUCH_Y] >= y && t[TOUCH_Y] <= y + h) return 1;
  }
  return 0;
}

int bb_quor_MouseIn_Centered(float x, float y, float w, float h) {
  return bb_quor_MouseIn(x - w * 0.5f, y - h * 0.5f, w, h);
}

int bb_quor_MouseIn_Radius(float x, float y, float r) {
  for (int i = 0; i < TOUCH_RECORDS; ++i) {
    const float* t = &bb_quor_QUOR_Touch[i * TOUCH_RECORD_SIZE];
    if (t[TOUCH_DOWN] != 1) continue;
    float dx = t[TOUCH_X] - x, dy = t[TOUCH_Y] - y;
    if (sqrtf(dx * dx + dy * dy) <= r) return 1;
  }
  return 0;
}

int bb_quor_LockKeys() {
  for (int i = 0; i < LATCH_COUNT; ++i) bb_quor_kdis[i] = bb_quor_mdis[i] = 1;
  return 0;
}

int bb_quor_MixControls(int flag) {
  bb_quor_QUOR_MixControls = flag;
  return 0;
}

int bb_quor_AllowMouseAnalogue(int flag) {
  bb_quor_QUOR_AllowMouseControl = flag;
  return 0;
}

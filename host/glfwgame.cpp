// The GLFW desktop host: window, main loop, raw input, joysticks, paths.
#include "host/glfwgame.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "codec/readers.h"
#include "host/decodeahead.h"
#include "platform/platform.h"
#include "runtime/debug.h"

int glfwGraphicsSeq = 0;

BBGlfwGame* BBGlfwGame::_glfwGame = nullptr;

namespace {

// The real clock: GLFW's timer and a sleep of the calling thread.
class RealClock : public BBClock {
 public:
  double Now() override { return glfwGetTime(); }
  void Sleep(int ms) override { bb_platform_Sleep(ms); }
};
RealClock realClock;

// The swap-time log for the frame-timing benchmark: when the variable
// HUDDLEWICK_SWAP_LOG names a file, every buffer swap appends one line to
// it, the wall-clock time in seconds (CLOCK_REALTIME, so a script can lay
// its own time stamps beside it). Written straight through, so the lines
// survive the process ending from inside an update.
FILE* SwapLog() {
  static FILE* log = [] {
    const char* path = getenv("HUDDLEWICK_SWAP_LOG");
    FILE* f = path && *path ? fopen(path, "w") : nullptr;
    if (f) setvbuf(f, nullptr, _IONBF, 0);
    return f;
  }();
  return log;
}

void LogSwap() {
  FILE* log = SwapLog();
  if (!log) return;
  long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  fprintf(log, "%lld.%06lld\n", us / 1000000, us % 1000000);
}

const char* const kTitle = "Huddlewick";

// Joystick layouts for devices GLFW has no gamepad mapping for. Axis entries:
// source kind in the high 4 bits, index in the low 4; outputs in the order
// joyx[0], joyy[0], joyz[0], joyx[1], joyy[1], joyz[1].
enum {
  AXIS = 0x00,         // axis[i]
  AXIS_UNIT = 0x10,    // (axis[i] + 1) * 0.5
  AXIS_UNITNEG = 0x20, // (1 - axis[i]) * 0.5
  AXIS_NEG = 0x40,     // -axis[i]
  BUTTON = 0x80,       // 1 when button[i] is pressed
};
const int kLayoutAxes[2][6] = {
    {AXIS | 0, AXIS_NEG | 1, AXIS | 2, AXIS | 4, AXIS_NEG | 3, AXIS_NEG | 2},  // A
    {AXIS | 0, AXIS | 1, BUTTON | 6, AXIS | 2, AXIS_NEG | 3, BUTTON | 7},      // B
};
// Output button k is the device's button kLayoutButtons[layout][k]
// (negative: counted back from the device's button count).
const int kLayoutButtonCount = 14;
const int kLayoutButtons[2][kLayoutButtonCount] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9},   // A
    {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11}, // B
};
// Gamepads: output button k is GLFW gamepad button kPadButtons[k], in
// layout A's order (A, B, X, Y, shoulders, back, start, d-pad left, up,
// right, down, stick presses). The guide button is left out.
const int kPadButtons[kLayoutButtonCount] = {
    GLFW_GAMEPAD_BUTTON_A,          GLFW_GAMEPAD_BUTTON_B,
    GLFW_GAMEPAD_BUTTON_X,          GLFW_GAMEPAD_BUTTON_Y,
    GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER,
    GLFW_GAMEPAD_BUTTON_BACK,       GLFW_GAMEPAD_BUTTON_START,
    GLFW_GAMEPAD_BUTTON_DPAD_LEFT,  GLFW_GAMEPAD_BUTTON_DPAD_UP,
    GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, GLFW_GAMEPAD_BUTTON_DPAD_DOWN,
    GLFW_GAMEPAD_BUTTON_LEFT_THUMB, GLFW_GAMEPAD_BUTTON_RIGHT_THUMB,
};

// Entries naming an axis or button the device does not have read as 0.
float AxisSource(const BBJoystickInput& in, int entry) {
  int i = entry & 15;
  if (entry & BUTTON) return i < in.buttonCount && in.buttons[i] == GLFW_PRESS ? 1.0f : 0.0f;
  float a = i < in.axisCount ? in.axes[i] : 0.0f;
  switch (entry & 0x70) {
    case AXIS_UNIT: return (a + 1) * 0.5f;
    case AXIS_UNITNEG: return (1 - a) * 0.5f;
    case AXIS_NEG: return -a;
    default: return a;
  }
}

}  // namespace

BBClock* BBGlfwGame::_clock = &realClock;

void onGlfwError(int error, const char* description) {
  printf("GLFW Error: err=%i, msg=%s\n", error, description ? description : "");
  fflush(stdout);
}

// ---------------------------------------------------------------------------
// The host object
// ---------------------------------------------------------------------------

BBGlfwGame::BBGlfwGame() {
  _glfwGame = this;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (mode) {
    _desktopMode[0] = mode->width;
    _desktopMode[1] = mode->height;
    _desktopMode[2] = mode->redBits;
    _desktopMode[3] = mode->greenBits;
    _desktopMode[4] = mode->blueBits;
    _desktopMode[5] = mode->refreshRate;
  }
}

BBGlfwGame::BBGlfwGame(const int* desktopMode) {
  _glfwGame = this;
  for (int i = 0; i < 6; ++i) _desktopMode[i] = desktopMode ? desktopMode[i] : 0;
}

void BBGlfwGame::Reset() {
  BBGame::Reset();
  _focus = true;
  _updatePeriod = 0;
  _nextUpdate = 0;
  for (int& id : _joysticks) id = 0;
  _joyCount = 0;
  _joysEnumerated = false;
  for (int key = 0; key <= GLFW_KEY_LAST; ++key) _keyReported[key] = _keyStale[key] = false;
  for (bool& down : _buttonReported) down = false;
}

void BBGlfwGame::SetUpdateRate(int hertz) {
  _updateRate = hertz;
  if (hertz != 0) _updatePeriod = 1.0 / hertz;
  _nextUpdate = 0;  // the schedule restarts at the next update phase
}

double BBGlfwGame::GetTime() { return _clock->Now(); }

void BBGlfwGame::Sleep(double seconds) {
  if (seconds <= 0) return;
  _clock->Sleep(static_cast<int>(std::trunc(seconds * 1000)));
}

int BBGlfwGame::Millisecs() { return static_cast<int>(std::trunc(GetTime() * 1000)); }

int BBGlfwGame::GetDeviceWidth() { return _width; }
int BBGlfwGame::GetDeviceHeight() { return _height; }

void BBGlfwGame::SetSwapInterval(int interval) {
  _swapInterval = interval;
  if (interval >= 0 && _window) glfwSwapInterval(interval);
}

void BBGlfwGame::SetMouseVisible(bool visible) {
  if (_window) {
    glfwSetInputMode(_window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
  }
}

// ---------------------------------------------------------------------------
// The main loop
// ---------------------------------------------------------------------------
//
// Per pass: render, swap, sleep until the next update is due, events,
// focus, then the update phase. In: the clock, window events, focus.
// State: _nextUpdate (0 = no schedule yet), _suspended, _focus.
// Out: at most BB_MAX_UPDATES_PER_PASS updates per rendered frame; a
// longer stall drops the backlog and restarts the schedule from now, so the
// game slows down instead of running a burst.

void BBGlfwGame::Run() {
  SetDeviceWindow(640, 480, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
  StartGame();
  bb_platform_RunPasses([](void* game) { return static_cast<BBGlfwGame*>(game)->Pass(); }, this);
}

bool BBGlfwGame::Pass() {
  if (WindowShouldClose()) return false;
  RenderGame();
  SwapWindow();
  bool due = true;
  if (_nextUpdate != 0) {
    double delay = _nextUpdate - GetTime();
    if (delay > 0) {
      // A pass that may not wait renders again and leaves the update to
      // the first pass at or after its time.
      if (_clock->CanWait()) {
        Sleep(delay);
      } else {
        due = false;
      }
    }
  }
  UpdateEvents();
  if (!_suspended && due) UpdatePhase();
  return true;
}

void BBGlfwGame::UpdateEvents() {
  ProcessEvents(_suspended);  // blocks while suspended; callbacks run here
  ForgetLiftedKeys();
  if (WindowFocused()) {
    _focus = true;
    if (_suspended) {
      ResumeGame();
      _nextUpdate = 0;
    }
  } else if (_focus && !_suspended) {
    // Only a window that has had focus suspends when it loses it.
    SuspendGame();
    _nextUpdate = 0;
  }
}

void BBGlfwGame::UpdatePhase() {
  if (_updateRate == 0) {
    UpdateGame();  // paced by the buffer swap alone
    return;
  }
  if (_nextUpdate == 0) _nextUpdate = GetTime();
  for (int budget = BB_MAX_UPDATES_PER_PASS;;) {
    UpdateGame();
    if (_nextUpdate == 0) return;  // the update changed the rate
    _nextUpdate += _updatePeriod;
    if (GetTime() < _nextUpdate) return;  // on schedule
    if (--budget == 0) {
      _nextUpdate = 0;  // drop the backlog
      return;
    }
  }
}

// Seams to GLFW.
bool BBGlfwGame::WindowShouldClose() { return glfwWindowShouldClose(_window); }
void BBGlfwGame::SwapWindow() {
  glfwSwapBuffers(_window);
  LogSwap();
}
void BBGlfwGame::ProcessEvents(bool wait) {
  if (wait) {
    glfwWaitEvents();
  } else {
    glfwPollEvents();
  }
}
bool BBGlfwGame::WindowFocused() { return glfwGetWindowAttrib(_window, GLFW_FOCUSED) != 0; }
void BBGlfwGame::CursorPos(double* x, double* y) { glfwGetCursorPos(_window, x, y); }
bool BBGlfwGame::JoystickPresent(int jid) { return glfwJoystickPresent(jid) != 0; }

// Asked only about stale keys and at a key's release.
bool BBGlfwGame::KeyboardHolds(int key) { return bb_platform_KeyHeld(glfwGetKeyScancode(key)); }

bool BBGlfwGame::ReadJoystick(int jid, BBJoystickInput* in) {
  if (glfwJoystickIsGamepad(jid)) {
    GLFWgamepadstate state;
    if (!glfwGetGamepadState(jid, &state)) return false;
    in->gamepad = true;
    for (int i = 0; i < 6; ++i) in->padAxes[i] = state.axes[i];
    for (int i = 0; i < 15; ++i) in->padButtons[i] = state.buttons[i];
    return true;
  }
  in->gamepad = false;
  in->axes = glfwGetJoystickAxes(jid, &in->axisCount);
  in->buttons = glfwGetJoystickButtons(jid, &in->buttonCount);
  return in->axes && in->buttons;
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

void BBGlfwGame::SetDeviceWindow(int width, int height, int flags) {
  _focus = false;
  if (_window) {
    // No key may stay down across the change: the new window would never
    // report its release.
    ReleaseReportedInput();
    glfwDestroyWindow(_window);
    _window = nullptr;
  }

  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, (flags & BB_WINDOW_DEPTHBUFFER) ? 32 : 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_RESIZABLE, (flags & BB_WINDOW_RESIZABLE) ? 1 : 0);
  glfwWindowHint(GLFW_DECORATED, (flags & BB_WINDOW_DECORATED) ? 1 : 0);
  glfwWindowHint(GLFW_FLOATING, (flags & BB_WINDOW_FLOATING) ? 1 : 0);
  glfwWindowHint(GLFW_VISIBLE, (flags & BB_WINDOW_FULLSCREEN) ? 1 : 0);
  glfwWindowHint(GLFW_DOUBLEBUFFER, (flags & BB_WINDOW_SINGLEBUFFER) ? 0 : 1);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_REFRESH_RATE, 60);

  int monitorCount = 0;
  GLFWmonitor** monitors = (flags & BB_WINDOW_FULLSCREEN) ? glfwGetMonitors(&monitorCount) : nullptr;
  if (monitorCount > 0) {
    int index = (flags & BB_WINDOW_SECONDMONITOR) ? 1 : 0;
    if (index >= monitorCount) index = monitorCount - 1;
    _window = glfwCreateWindow(width, height, kTitle, monitors[index], nullptr);
  } else {
    // Windowed, and fullscreen with no monitor to put it on.
    glfwWindowHint(GLFW_VISIBLE, 0);
    _window = glfwCreateWindow(width, height, kTitle, nullptr, nullptr);
    if (_window) {
      glfwSetWindowPos(_window, (_desktopMode[0] - width) / 2, (_desktopMode[1] - height) / 2);
      glfwShowWindow(_window);
    }
  }
  if (!_window) {
    bbPrint("glfwCreateWindow FAILED!");
    abort();
  }

  ++glfwGraphicsSeq;
  _width = width;
  _height = height;
  glfwMakeContextCurrent(_window);
  if (_swapInterval >= 0) glfwSwapInterval(_swapInterval);
  glfwSetKeyCallback(_window, OnKey);
  glfwSetCharCallback(_window, OnChar);
  glfwSetMouseButtonCallback(_window, OnMouseButton);
  glfwSetCursorPosCallback(_window, OnCursorPos);
  glfwSetWindowCloseCallback(_window, OnWindowClose);
  glfwSetWindowSizeCallback(_window, OnWindowSize);
}

Array<BBDisplayMode*> BBGlfwGame::GetDisplayModes() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  int count = 0;
  const GLFWvidmode* modes = monitor ? glfwGetVideoModes(monitor, &count) : nullptr;
  if (!modes) count = 0;
  int kept = 0;
  for (int i = 0; i < count; ++i) kept += modes[i].refreshRate == 60 || modes[i].refreshRate == 0;
  Array<BBDisplayMode*> result(kept);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (modes[i].refreshRate != 60 && modes[i].refreshRate != 0) continue;
    BBDisplayMode* mode = new BBDisplayMode;
    mode->width = modes[i].width;
    mode->height = modes[i].height;
    result[n++] = mode;
  }
  return result;
}

// Null when GLFW reported no monitor at start: the application then uses
// the window's size.
BBDisplayMode* BBGlfwGame::GetDesktopMode() {
  if (_desktopMode[0] == 0) return nullptr;
  BBDisplayMode* mode = new BBDisplayMode;
  mode->width = _desktopMode[0];
  mode->height = _desktopMode[1];
  return mode;
}

// ---------------------------------------------------------------------------
// Keys and callbacks
// ---------------------------------------------------------------------------

int BBGlfwGame::TransKey(int key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return KEY_F1 + key - GLFW_KEY_F1;
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return KEY_NUM0 + key - GLFW_KEY_KP_0;
  switch (key) {
    case GLFW_KEY_SPACE: return KEY_SPACE;
    case 34: return KEY_QUOTES;
    case GLFW_KEY_APOSTROPHE: return KEY_QUOTES;
    case GLFW_KEY_COMMA: return KEY_COMMA;
    case GLFW_KEY_MINUS: return KEY_MINUS;
    case GLFW_KEY_PERIOD: return KEY_PERIOD;
    case GLFW_KEY_SLASH: return KEY_SLASH;
    case GLFW_KEY_SEMICOLON: return KEY_SEMICOLON;
    case GLFW_KEY_EQUAL: return KEY_EQUALS;
    case GLFW_KEY_LEFT_BRACKET: return KEY_OPENBRACKET;
    case GLFW_KEY_BACKSLASH: return KEY_BACKSLASH;
    case GLFW_KEY_RIGHT_BRACKET: return KEY_CLOSEBRACKET;
    case GLFW_KEY_GRAVE_ACCENT: return KEY_TILDE;
    case 126: return KEY_TILDE;
    case GLFW_KEY_ESCAPE: return KEY_ESCAPE;
    case GLFW_KEY_ENTER: return KEY_ENTER;
    case GLFW_KEY_TAB: return KEY_TAB;
    case GLFW_KEY_BACKSPACE: return KEY_BACKSPACE;
    case GLFW_KEY_INSERT: return KEY_INSERT;
    case GLFW_KEY_DELETE: return KEY_DELETE;
    case GLFW_KEY_RIGHT: return KEY_RIGHT;
    case GLFW_KEY_LEFT: return KEY_LEFT;
    case GLFW_KEY_DOWN: return KEY_DOWN;
    case GLFW_KEY_UP: return KEY_UP;
    case GLFW_KEY_PAGE_UP: return KEY_PAGEUP;
    case GLFW_KEY_PAGE_DOWN: return KEY_PAGEDOWN;
    case GLFW_KEY_HOME: return KEY_HOME;
    case GLFW_KEY_END: return KEY_END;
    case GLFW_KEY_KP_DECIMAL: return KEY_NUMDECIMAL;
    case GLFW_KEY_KP_DIVIDE: return KEY_NUMDIVIDE;
    case GLFW_KEY_KP_MULTIPLY: return KEY_NUMMULTIPLY;
    case GLFW_KEY_KP_SUBTRACT: return KEY_NUMSUBTRACT;
    case GLFW_KEY_KP_ADD: return KEY_NUMADD;
    case GLFW_KEY_LEFT_SHIFT: return KEY_SHIFT;
    case GLFW_KEY_RIGHT_SHIFT: return KEY_SHIFT;
    case GLFW_KEY_LEFT_CONTROL: return KEY_CONTROL;
    case GLFW_KEY_RIGHT_CONTROL: return KEY_CONTROL;
    default: return 0;
  }
}

int BBGlfwGame::KeyToChar(int key) {
  switch (key) {
    case KEY_BACKSPACE: case KEY_TAB: case KEY_ENTER: case KEY_ESCAPE: return key;
    case KEY_PAGEUP: case KEY_PAGEDOWN: case KEY_END: case KEY_HOME:
    case KEY_LEFT: case KEY_UP: case KEY_RIGHT: case KEY_DOWN: case KEY_INSERT:
      return key | 0x10000;  // kept apart from printable code points
    case KEY_DELETE: return 127;
    default: return 0;
  }
}

// Presses and repeats of a stale key are the keyboard's auto-repeat of a
// key the game already saw released: ignored. A release while the keyboard
// still holds the key comes from a lost focus, and makes the key stale.
void BBGlfwGame::OnKey(GLFWwindow*, int key, int, int action, int) {
  int k = TransKey(key);
  if (!k) return;
  BBGlfwGame* g = _glfwGame;
  if (action == GLFW_RELEASE) {
    bool stale = g->_keyStale[key];
    g->_keyReported[key] = false;
    g->_keyStale[key] = g->KeyboardHolds(key);
    if (!stale) g->KeyEvent(BB_KeyUp, k);
  } else if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    if (g->_keyStale[key]) return;
    g->_keyReported[key] = true;
    g->KeyEvent(BB_KeyDown, k);
    if (int c = KeyToChar(k)) g->KeyEvent(BB_KeyChar, c);
  }
}

void BBGlfwGame::ReleaseReportedInput() {
  for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
    if (!_keyReported[key]) continue;
    _keyReported[key] = false;
    _keyStale[key] = KeyboardHolds(key);
    KeyEvent(BB_KeyUp, TransKey(key));
  }
  double x = 0, y = 0;
  CursorPos(&x, &y);
  for (int button = 0; button < 3; ++button) {
    if (!_buttonReported[button]) continue;
    _buttonReported[button] = false;
    MouseEvent(BB_MouseUp, button, static_cast<float>(x), static_cast<float>(y));
  }
}

void BBGlfwGame::ForgetLiftedKeys() {
  for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
    if (_keyStale[key] && !KeyboardHolds(key)) _keyStale[key] = false;
  }
}

void BBGlfwGame::OnChar(GLFWwindow*, unsigned int codepoint) {
  _glfwGame->KeyEvent(BB_KeyChar, static_cast<int>(codepoint));
}

void BBGlfwGame::OnMouseButton(GLFWwindow*, int button, int action, int) {
  if (button < 0 || button > 2) return;
  double x = 0, y = 0;
  _glfwGame->CursorPos(&x, &y);
  _glfwGame->_buttonReported[button] = action == GLFW_PRESS;
  if (action == GLFW_PRESS) {
    _glfwGame->MouseEvent(BB_MouseDown, button, static_cast<float>(x), static_cast<float>(y));
  } else if (action == GLFW_RELEASE) {
    _glfwGame->MouseEvent(BB_MouseUp, button, static_cast<float>(x), static_cast<float>(y));
  }
}

void BBGlfwGame::OnCursorPos(GLFWwindow*, double x, double y) {
  _glfwGame->MouseEvent(BB_MouseMove, -1, static_cast<float>(x), static_cast<float>(y));
}

void BBGlfwGame::OnWindowSize(GLFWwindow*, int width, int height) {
  _glfwGame->_width = width;
  _glfwGame->_height = height;
}

// The close button does not close: it becomes a press of the close key,
// which the application answers by ending itself.
void BBGlfwGame::OnWindowClose(GLFWwindow* window) {
  if (window) glfwSetWindowShouldClose(window, GLFW_FALSE);
  _glfwGame->KeyEvent(BB_KeyDown, KEY_CLOSE);
  _glfwGame->KeyEvent(BB_KeyUp, KEY_CLOSE);
}

// ---------------------------------------------------------------------------
// Joysticks
// ---------------------------------------------------------------------------

int BBGlfwGame::CountJoysticks(bool update) {
  if (!update && _joysEnumerated) return _joyCount;
  _joysEnumerated = true;
  _joyCount = 0;
  for (int jid = 0; jid <= BB_MAX_JOYSTICK_ID && _joyCount < BB_MAX_JOYSTICKS; ++jid) {
    if (JoystickPresent(jid)) _joysticks[_joyCount++] = jid;
  }
  return _joyCount;
}

bool BBGlfwGame::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                              Array<bool> buttons) {
  CountJoysticks(false);
  if (port < 0 || port >= _joyCount) return false;
  BBJoystickInput in;
  if (!ReadJoystick(_joysticks[port], &in)) return false;
  float x[2], y[2], z[2];
  bool b[32];
  MapJoystick(in, x, y, z, b);
  for (int i = 0; i < 2; ++i) {
    if (i < joyx.Length()) joyx[i] = x[i];
    if (i < joyy.Length()) joyy[i] = y[i];
    if (i < joyz.Length()) joyz[i] = z[i];
  }
  for (int i = 0; i < 32 && i < buttons.Length(); ++i) buttons[i] = b[i];
  return true;
}

void BBGlfwGame::MapJoystick(const BBJoystickInput& in, float* joyx, float* joyy, float* joyz,
                             bool* buttons) {
  for (int i = 0; i < 32; ++i) buttons[i] = false;
  if (in.gamepad) {
    // Sticks keep GLFW's signs (y negative is up, as the framework reads
    // it); each trigger runs 0 at rest to 1 fully pressed.
    joyx[0] = in.padAxes[GLFW_GAMEPAD_AXIS_LEFT_X];
    joyy[0] = in.padAxes[GLFW_GAMEPAD_AXIS_LEFT_Y];
    joyz[0] = (in.padAxes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] + 1) * 0.5f;
    joyx[1] = in.padAxes[GLFW_GAMEPAD_AXIS_RIGHT_X];
    joyy[1] = in.padAxes[GLFW_GAMEPAD_AXIS_RIGHT_Y];
    joyz[1] = (in.padAxes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] + 1) * 0.5f;
    for (int k = 0; k < kLayoutButtonCount; ++k) {
      buttons[k] = in.padButtons[kPadButtons[k]] == GLFW_PRESS;
    }
    return;
  }
  int layout = in.axisCount == 5 && in.buttonCount == 14 ? 0 : 1;
  float* outputs[6] = {&joyx[0], &joyy[0], &joyz[0], &joyx[1], &joyy[1], &joyz[1]};
  for (int i = 0; i < 6; ++i) *outputs[i] = AxisSource(in, kLayoutAxes[layout][i]);
  for (int k = 0; k < kLayoutButtonCount; ++k) {
    int b = kLayoutButtons[layout][k];
    if (b < 0) b += in.buttonCount;
    buttons[k] = b >= 0 && b < in.buttonCount && in.buttons[b] == GLFW_PRESS;
  }
}

// ---------------------------------------------------------------------------
// Paths and loaders
// ---------------------------------------------------------------------------

String BBGlfwGame::BaseDir() {
  if (_baseDir.Length() != 0) return _baseDir;
  // The path's units are kept as the system gave them, never decoded as
  // text: a folder name with any bytes in it must open again.
  std::u16string exe = bb_platform_ExecutablePath();
  if (exe.empty()) abort();  // no executable path: no data folder either
  String path(reinterpret_cast<const Char*>(exe.data()), static_cast<int>(exe.size()));
  int slash = path.FindLast("/");
  if (slash == -1) abort();
  _baseDir = path.Slice(0, slash);
  return _baseDir;
}

String BBGlfwGame::PathToFilePath(String path) {
  if (!path.StartsWith("kavrin:")) return path;
  String base = BaseDir();
  if (path.StartsWith("kavrin://data/")) return base + "/data/" + path.Slice(14);
  if (path.StartsWith("kavrin://internal/")) {
    if (_internalDir.Length() == 0) _internalDir = base + "/internal";
    return _internalDir + "/" + path.Slice(18);
  }
  if (path.StartsWith("kavrin://external/")) return base + "/external/" + path.Slice(18);
  return String();
}

unsigned char* BBGlfwGame::LoadImageData(String path, int* width, int* height, int* components) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return nullptr;
  unsigned char* data = DecodeImage(f, width, height, components);
  fclose(f);
  if (!data) return nullptr;
  long long bytes = static_cast<long long>(*width) * *height * *components;
  gc_ext_malloced(bytes > 0x7fffffff ? 0x7fffffff : static_cast<int>(bytes));
  return data;
}

unsigned char* BBGlfwGame::LoadSurfacePixels(String path, int* width, int* height,
                                             int* components) {
  BBDecodedImage image;
  String real = PathToFilePath(path);
  if (real.Length() == 0 || !BBDecodeAhead_Take(real.ToUtf16(), &image)) {
    image.data = LoadImageData(path, &image.width, &image.height, &image.components);
    if (!image.data) return nullptr;
    PremultiplyAlpha(image.data, image.width, image.height, image.components);
  } else if (image.data) {
    long long bytes = static_cast<long long>(image.width) * image.height * image.components;
    gc_ext_malloced(bytes > 0x7fffffff ? 0x7fffffff : static_cast<int>(bytes));
  } else {
    return nullptr;
  }
  *width = image.width;
  *height = image.height;
  *components = image.components;
  return image.data;
}

void BBGlfwGame::DecodeImageAhead(String path) {
  String real = PathToFilePath(path);
  if (real.Length() != 0) BBDecodeAhead_Queue(real.ToUtf16());
}

// The readers are chosen by the lower-cased extension.
unsigned char* BBGlfwGame::LoadAudioData(String path, int* length, int* channels, int* format,
                                         int* hertz) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return nullptr;
  String lower = path.ToLower();
  unsigned char* data = nullptr;
  if (lower.EndsWith(".wav")) {
    data = LoadWAV(f, length, channels, format, hertz);
  } else if (lower.EndsWith(".ogg")) {
    data = LoadOGG(f, length, channels, format, hertz);
  }
  fclose(f);
  if (data) {
    long long bytes = static_cast<long long>(*length) * *channels * *format;
    gc_ext_malloced(bytes > 0x7fffffff ? 0x7fffffff : static_cast<int>(bytes));
  }
  return data;
}

// ---------------------------------------------------------------------------
// Opening a URL
// ---------------------------------------------------------------------------

void BBGlfwGame::OpenUrl(String url) { bb_platform_OpenUrl(url.ToUtf8()); }

// BBTestHost: the real GLFW host with a fake clock and without a window.
#include "tests/host/test_host.h"

namespace {
const int kDesktop[6] = {1280, 720, 8, 8, 8, 60};
}

// The initializer list saves the clock in use before the body swaps in the fake one, so the
// destructor can put it back.
BBTestHost::BBTestHost() : BBGlfwGame(kDesktop), savedClock_(_clock) { _clock = &clock; }

BBTestHost::~BBTestHost() {
  _clock = savedClock_;
  // The process-wide host pointers are cleared only when they still point at this host, so nothing
  // keeps pointing at the destroyed object.
  if (_game == this) _game = nullptr;
  if (_glfwGame == this) _glfwGame = nullptr;
}

void BBTestHost::Open() {
  SetDeviceWindow(640, 480, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
  StartGame();
}

void BBTestHost::SetDeviceWindow(int width, int height, int flags) {
  // Every window after the first sends a key-up for each GLFW key marked held whose translated
  // code is nonzero, then marks it up. The first window has no held keys to release.
  _focus = false;
  if (windows > 0) {
    for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
      int k = TransKey(key);
      if (k && held_[key]) KeyEvent(BB_KeyUp, k);
      held_[key] = false;  // the new window starts with every key up
    }
  }
  ++windows;
  // Bumping glfwGraphicsSeq tells the framework the window was rebuilt, as a real window change
  // would.
  ++glfwGraphicsSeq;
  lastFlags = flags;
  _width = width;
  _height = height;
}

void BBTestHost::Queue(std::function<void()> event) { queue_.push_back(std::move(event)); }

void BBTestHost::QueueKey(int glfwKey, int action) {
  // Going through SendKey, not OnKey directly, keeps held_ in step with what the queued event
  // pressed or released.
  Queue([this, glfwKey, action] { SendKey(glfwKey, action); });
}

void BBTestHost::QueueChar(unsigned int codepoint) {
  Queue([codepoint] { OnChar(nullptr, codepoint); });
}

void BBTestHost::QueueMouseButton(int button, int action) {
  Queue([button, action] { OnMouseButton(nullptr, button, action, 0); });
}

void BBTestHost::QueueCursor(double x, double y) {
  Queue([this, x, y] {
    cursorX = x;
    cursorY = y;
    OnCursorPos(nullptr, x, y);
  });
}

void BBTestHost::QueueClose() {
  Queue([] { OnWindowClose(nullptr); });
}

void BBTestHost::SendKey(int glfwKey, int action) {
  // Only keys within 0..GLFW_KEY_LAST are tracked; out-of-range codes such as negative ones still
  // reach OnKey but leave held_ alone.
  if (glfwKey >= 0 && glfwKey <= GLFW_KEY_LAST) held_[glfwKey] = action != GLFW_RELEASE;
  OnKey(nullptr, glfwKey, 0, action, 0);
}

void BBTestHost::ProcessEvents(bool wait) {
  if (wait) ++waits;
  std::vector<std::function<void()>> events;
  // Swapping the queue out first means an event that queues another defers it to the next event
  // step instead of extending this one.
  events.swap(queue_);
  for (auto& e : events) e();
}

void BBTestHost::CursorPos(double* x, double* y) {
  *x = cursorX;
  *y = cursorY;
}

bool BBTestHost::JoystickPresent(int jid) { return pads[jid].present; }

bool BBTestHost::ReadJoystick(int jid, BBJoystickInput* in) {
  const BBFakePad& pad = pads[jid];
  if (!pad.present) return false;
  in->gamepad = pad.gamepad;
  for (int i = 0; i < 6; ++i) in->padAxes[i] = pad.padAxes[i];
  for (int i = 0; i < 15; ++i) in->padButtons[i] = pad.padButtons[i];
  // The axis and button pointers point into the pad's own vectors, so they stay usable only while
  // those vectors are left unchanged.
  in->axes = pad.axes.data();
  in->axisCount = static_cast<int>(pad.axes.size());
  in->buttons = pad.buttons.data();
  in->buttonCount = static_cast<int>(pad.buttons.size());
  return true;
}

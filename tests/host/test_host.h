// BBTestHost: the real GLFW host with a fake clock and without a window.
//
// Runs the real loop (BBGlfwGame::Pass), the real event wrappers, the real
// key translation and joystick mapping, and whatever delegate the
// application installs, but never touches GLFW: no display is needed. The
// clock advances only when the loop sleeps or the test says so. Events are
// queued by the test and delivered inside the next pass's event step, where
// GLFW would deliver them (or sent at once with the Send* calls).
//
//   BBTestHost host;              // before bbInit: bb_app__game is read there
//   gc_init1(); bbInit(); gc_init2();
//   (new MyApp)->m_new();         // installs the real delegate
//   host.Open();                  // window 640x480 flags 6, then StartGame
//   host.QueueKey(GLFW_KEY_LEFT, GLFW_PRESS);
//   host.Pass();                  // render, sleep, events, updates
//
// One BBTestHost at a time (the host object is a process-wide singleton).
#pragma once

#include <functional>
#include <vector>

#include "host/glfwgame.h"

// Advances only in Sleep and when told.
class BBFakeClock : public BBClock {
 public:
  double now = 1;           // seconds; never 0 (0 means "no schedule" to the loop)
  std::vector<int> sleeps;  // every Sleep's milliseconds, in order

  double Now() override { return now; }
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    now += ms / 1000.0;
  }
};

// A made-up joystick: what GLFW would report for it.
struct BBFakePad {
  bool present = false;
  bool gamepad = false;        // GLFW knows a mapping: pad* are used
  float padAxes[6] = {};
  unsigned char padButtons[15] = {};
  std::vector<float> axes;     // raw
  std::vector<unsigned char> buttons;
};

class BBTestHost : public BBGlfwGame {
 public:
  BBFakeClock clock;
  bool shouldClose = false;  // ends the next pass at once
  bool focused = true;       // what the window reports after events
  double cursorX = 0, cursorY = 0;
  BBFakePad pads[BB_MAX_JOYSTICK_ID + 1];
  int swaps = 0;             // buffer swaps so far
  int waits = 0;             // event steps that blocked (suspended)
  int windows = 0;           // windows "created"
  int lastFlags = -1;        // flags of the last SetDeviceWindow

  BBTestHost();
  ~BBTestHost() override;

  // As Run does before its loop: the first window, then the game starts.
  void Open();
  // Window changes: held keys are released as by the real host.
  void SetDeviceWindow(int width, int height, int flags) override;

  // Events for the next event step, in order.
  void Queue(std::function<void()> event);
  void QueueKey(int glfwKey, int action);
  void QueueChar(unsigned int codepoint);
  void QueueMouseButton(int button, int action);
  void QueueCursor(double x, double y);
  void QueueClose();
  // The same, delivered now.
  void SendKey(int glfwKey, int action);

  double NextUpdate() const { return _nextUpdate; }
  bool Focus() const { return _focus; }
  void SetBaseDir(const String& dir) { _baseDir = dir; }

 protected:
  bool WindowShouldClose() override { return shouldClose; }
  void SwapWindow() override { ++swaps; }
  void ProcessEvents(bool wait) override;
  bool WindowFocused() override { return focused; }
  void CursorPos(double* x, double* y) override;
  bool JoystickPresent(int jid) override;
  bool ReadJoystick(int jid, BBJoystickInput* in) override;

 private:
  std::vector<std::function<void()>> queue_;
  bool held_[GLFW_KEY_LAST + 1] = {};  // GLFW keys down, as glfwGetKey would say
  BBClock* savedClock_;
};

// The platform-neutral host: the one host object, the delegate it talks to,
// the guarded event wrappers, and the file and saved-state services.
//
// Ownership. Exactly one host object exists (BBGame::_game); it is created
// before any application code runs and lives until the process ends. It is
// not a collected object. The delegate is collected; the host marks it at
// every collector step because no global has to hold it.
//
// Events. The host reaches the application only through BBGameDelegate.
// Every call goes through a wrapper here (StartGame ... DiscardGraphics),
// which checks the started/suspended state, catches a script exception
// (ThrowableObject*) and hands it to Die, and then runs one collector step.
// A wrapper whose check fails does nothing at all, not even the step.
//
// Files. Paths are system paths ("kavrin://data/...") or plain file names;
// PathToFilePath maps them to real names (UTF-8 on Linux). Loaders return
// C-heap blocks that the caller frees with free(), or null with the outputs
// untouched. The saved state is "./.kavrinstate" (current directory),
// UTF-8 without a byte-order mark, replaced atomically on every save.
//
// Main thread only, except gc_ext_new_bytes (atomic).
//
// Driving the host from a test
// ----------------------------
// The GLFW host (host/glfwgame.h) reaches the clock, the window system and
// the joysticks only through a few seams, so a test can run the real
// application object without a window and without waiting on a real clock:
//
//   - BBGlfwGame::_clock is a BBClock: Now() in seconds and Sleep(ms). A test
//     installs a fake clock whose Sleep advances Now instead of blocking.
//   - BBGlfwGame's protected virtuals WindowShouldClose, SwapWindow,
//     ProcessEvents(wait), WindowFocused, CursorPos, JoystickPresent and
//     ReadJoystick are the only calls the loop and the input code make into
//     GLFW after the window exists; a test host derives from BBGlfwGame and
//     overrides them (and SetDeviceWindow, to create no window).
//   - BBGlfwGame::Pass() is one pass of the main loop (render, swap, sleep,
//     events, focus, up to four updates) and returns false when the window
//     should close; Run() is SetDeviceWindow(640, 480, 6), StartGame() and
//     Pass() until it returns false. A test calls StartGame() and then
//     Pass() once per step, advancing the fake clock between passes.
//   - Input enters exactly as from GLFW: the static callbacks
//     BBGlfwGame::OnKey, OnChar, OnMouseButton, OnCursorPos, OnWindowClose
//     (the window argument may be null) translate GLFW codes and call the
//     KeyEvent/MouseEvent wrappers, which feed the real delegate and its
//     input device. A test may call them from its ProcessEvents override so
//     events arrive where GLFW would deliver them, inside the pass.
//
// tests/fixtures/test_host.h is such a host (BBTestHost); the loop-schedule and
// input tests use it.
#pragma once

#include <cstdio>
#include <string>

#include "runtime/object.h"

// ---------------------------------------------------------------------------
// Event codes carried by the delegate interface
// ---------------------------------------------------------------------------

enum {
  BB_KeyDown = 1,      // KeyEvent, data = key code
  BB_KeyUp = 2,        // KeyEvent, data = key code
  BB_KeyChar = 3,      // KeyEvent, data = character code
  BB_MouseDown = 4,    // MouseEvent, data = button 0, 1 or 2
  BB_MouseUp = 5,      // MouseEvent, data = button
  BB_MouseMove = 6,    // MouseEvent, data = -1
  BB_TouchDown = 7,    // TouchEvent, data = finger (never sent on the desktop)
  BB_TouchUp = 8,
  BB_TouchMove = 9,
  BB_MotionAccel = 10, // MotionEvent (never sent on the desktop)
};

// ---------------------------------------------------------------------------
// The delegate: the application's side of the host
// ---------------------------------------------------------------------------

class BBGameDelegate : public Object {
 public:
  virtual void StartGame() {}
  virtual void SuspendGame() {}
  virtual void ResumeGame() {}
  virtual void UpdateGame() {}
  virtual void RenderGame() {}
  virtual void KeyEvent(int /*event*/, int /*data*/) {}
  virtual void MouseEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/) {}
  virtual void TouchEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/) {}
  virtual void MotionEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/, float /*z*/) {}
  virtual void DiscardGraphics() {}
};

// One video mode of a monitor. The last three fields are always 0.
class BBDisplayMode : public Object {
 public:
  int width = 0;   // pixels
  int height = 0;  // pixels
  int format = 0;
  int hertz = 0;
  int flags = 0;
};

// ---------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------

class BBGame {
 public:
  static BBGame* _game;  // the one host object; set by the constructor

  BBGame();
  virtual ~BBGame() {}

  // Forgets the application, as a new host would: no delegate, not
  // started or suspended, no update rate. The window stays. Every host
  // class resets its own per-application fields and calls its base.
  virtual void Reset();

  virtual void SetDelegate(BBGameDelegate* delegate);
  virtual BBGameDelegate* Delegate();
  virtual void SetKeyboardEnabled(bool enabled);
  virtual bool KeyboardEnabled();
  virtual void SetUpdateRate(int hertz);  // here: stores the rate only
  virtual int UpdateRate();
  virtual bool Started();
  virtual bool Suspended();
  virtual int Millisecs();  // here: 0

  // Local date and time: year, month 1-12, day, hour, minute, second, 0.
  // Fills only as many elements as the array has (at most 7).
  virtual void GetDate(Array<int> date);
  // Replaces "./.kavrinstate" atomically with the state as UTF-8.
  // 0 on success; -1 when the new file cannot be created; -2 when it cannot
  // be written completely, synced or put in place. On failure the old file
  // is untouched.
  virtual int SaveState(String state);
  virtual String LoadState();              // "" when there is no state file
  virtual String LoadString(String path);  // "" when the file cannot be read

  virtual int CountJoysticks(bool update);  // here: 0
  // Fills joyx/joyy/joyz (at least 2 floats each) and buttons (at least 32).
  virtual bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                            Array<bool> buttons);  // here: false
  virtual void OpenUrl(String url);                // here: nothing
  virtual void SetMouseVisible(bool visible);      // here: nothing
  virtual int GetDeviceWidth();                    // here: 0
  virtual int GetDeviceHeight();                   // here: 0
  virtual void SetDeviceWindow(int width, int height, int flags);  // here: nothing
  virtual Array<BBDisplayMode*> GetDisplayModes();  // here: empty
  virtual BBDisplayMode* GetDesktopMode();           // here: null
  virtual void SetSwapInterval(int interval);        // here: nothing
  virtual String PathToFilePath(String path);        // here: unchanged

  // Opens a system path; null when it maps to no file or cannot be opened.
  virtual FILE* OpenFile(String path, String mode);
  // The whole file in a malloc'd block (caller frees); *length = its size.
  // Null, length untouched, when it cannot be opened.
  virtual unsigned char* LoadData(String path, int* length);
  // Decoded pixels, 8 bits per component, the file's own component count.
  virtual unsigned char* LoadImageData(String path, int* width, int* height, int* components);
  // Decoded PCM: *length frames of *channels channels, *format bytes per
  // sample, *hertz frames per second.
  virtual unsigned char* LoadAudioData(String path, int* length, int* channels, int* format,
                                       int* hertz);

  // Prints "Kavrin Runtime Error : Uncaught Kavrin Exception", exits -1.
  [[noreturn]] virtual void Die(ThrowableObject* ex);
  // Marks the delegate and runs one collector step.
  virtual void gc_collect();

  // The guarded event wrappers.
  virtual void StartGame();    // once: sets _started
  virtual void SuspendGame();  // started and not suspended: sets _suspended
  virtual void ResumeGame();   // started and suspended: clears _suspended
  virtual void UpdateGame();   // started and not suspended
  virtual void RenderGame();   // started
  virtual void KeyEvent(int event, int data);
  virtual void MouseEvent(int event, int data, float x, float y);
  virtual void TouchEvent(int event, int data, float x, float y);
  virtual void MotionEvent(int event, int data, float x, float y, float z);
  virtual void DiscardGraphics();

 protected:
  // Per application: Reset returns each to the value given here.
  BBGameDelegate* _delegate = nullptr;  // receiver of every event; marked by gc_collect
  bool _keyboardEnabled = false;        // stored and returned, read by nothing else
  int _updateRate = 0;                  // updates per second; 0 = one per loop pass
  bool _started = false;                // no event reaches the delegate before it
  bool _suspended = false;              // focus lost: no updates
};

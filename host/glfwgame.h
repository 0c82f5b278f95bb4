// The GLFW desktop host: window, main loop, timing, raw input, joysticks and
// the paths beside the executable; and the process start-up.
//
// BBGlfwGame (one object, BBGlfwGame::_glfwGame == BBGame::_game) owns the
// one window and its OpenGL context. The GLFW callbacks reach it only
// through _glfwGame and turn GLFW's events into the host's key and mouse
// events (through BBGame's guarded wrappers). BBKavrinGame adds the static
// entry Main.
//
// The loop (Pass) renders, swaps, sleeps until the next update is due
// (where the thread may not wait, the web, it leaves the update to a later
// pass instead: the browser calls one pass per frame),
// polls (or, while suspended, waits for) events, suspends and resumes on
// focus changes and runs up to BB_MAX_UPDATES_PER_PASS updates, dropping the
// backlog beyond that. Its clock, window calls and joystick reads go through
// the seams below so a test host can drive it (see host/game.h).
//
// Keys across window changes. The host remembers which keys and mouse
// buttons it reported down. When the window goes, each of them is released
// through the normal event path. A key released on the game's behalf while
// the keyboard still holds it (window destroyed, focus lost) is stale: a new
// window reports the keyboard's auto-repeat of it as a fresh press, so its
// presses are ignored until the keyboard lets it go (seen as a release, or
// found up by the check after every event step).
//
// Joysticks. Ports 0-3 are the first four present GLFW joysticks (ids 0-15)
// in id order as of the last enumeration. A device that GLFW knows as a
// gamepad is read through its gamepad mapping; any other falls into the
// fixed layout A (exactly 5 axes and 14 buttons) or layout B.
//
// Main thread only; callbacks run inside ProcessEvents.
#pragma once

#include <GLFW/glfw3.h>

#include "host/game.h"
#include "host/keycodes.h"
#include "platform/platform.h"

// Windows created so far; a texture made under another value belongs to a
// context that no longer exists.
extern int glfwGraphicsSeq;

// The program's arguments, stored at start-up and read by nothing.
extern int argc;
extern const char** argv;

const int BB_MAX_UPDATES_PER_PASS = 4;  // catch-up budget of one loop pass
const int BB_MAX_JOYSTICKS = 4;         // ports
const int BB_MAX_JOYSTICK_ID = 15;      // highest GLFW joystick id probed

// Window flags of SetDeviceWindow.
enum {
  BB_WINDOW_FULLSCREEN = 1,
  BB_WINDOW_RESIZABLE = 2,
  BB_WINDOW_DECORATED = 4,
  BB_WINDOW_FLOATING = 8,
  BB_WINDOW_DEPTHBUFFER = 16,
  BB_WINDOW_SINGLEBUFFER = 32,
  BB_WINDOW_SECONDMONITOR = 64,
};

// The loop's clock. The real one reads glfwGetTime and sleeps on the
// calling thread; a test's fake one advances Now() in Sleep.
class BBClock {
 public:
  virtual ~BBClock() {}
  virtual double Now() = 0;          // seconds since GLFW was initialised
  virtual void Sleep(int ms) = 0;    // whole milliseconds, 0 returns at once
  // Whether the loop may sleep until an update is due (not on the web).
  virtual bool CanWait() { return BB_PLATFORM_CAN_WAIT; }
};

// One reading of a joystick, as GLFW reports it.
struct BBJoystickInput {
  bool gamepad = false;                // GLFW maps it: pad* are valid, raw ones unused
  float padAxes[6] = {};               // GLFW_GAMEPAD_AXIS_* order, -1..1 (triggers -1 at rest)
  unsigned char padButtons[15] = {};   // GLFW_GAMEPAD_BUTTON_* order
  const float* axes = nullptr;         // raw axes (owned by GLFW until the next read)
  int axisCount = 0;
  const unsigned char* buttons = nullptr;  // raw buttons, GLFW_PRESS or GLFW_RELEASE
  int buttonCount = 0;
};

class BBGlfwGame : public BBGame {
 public:
  static BBGlfwGame* _glfwGame;  // the host object; the callbacks' way in
  static BBClock* _clock;        // the loop's clock; the real one by default

  BBGlfwGame();  // reads the primary monitor's mode: GLFW must be initialised

  void Reset() override;  // and the loop's schedule, focus and joystick ports
  void SetUpdateRate(int hertz) override;
  int Millisecs() override;
  int CountJoysticks(bool update) override;
  bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                    Array<bool> buttons) override;
  void OpenUrl(String url) override;
  void SetMouseVisible(bool visible) override;
  int GetDeviceWidth() override;
  int GetDeviceHeight() override;
  void SetDeviceWindow(int width, int height, int flags) override;
  Array<BBDisplayMode*> GetDisplayModes() override;
  BBDisplayMode* GetDesktopMode() override;
  void SetSwapInterval(int interval) override;
  String PathToFilePath(String path) override;
  unsigned char* LoadImageData(String path, int* width, int* height, int* components) override;
  unsigned char* LoadAudioData(String path, int* length, int* channels, int* format,
                               int* hertz) override;
  // LoadImageData's pixels premultiplied by alpha (PremultiplyAlpha), as
  // textures take them: the worker's when the file was decoded ahead.
  unsigned char* LoadSurfacePixels(String path, int* width, int* height, int* components);
  // Starts decoding (and premultiplying) an image file on the worker
  // (host/decodeahead.h), so that a later LoadSurfacePixels of the same
  // path finds its pixels ready.
  void DecodeImageAhead(String path);

  // The main loop: opens the first window, starts the game and runs passes
  // until the window should close (bb_platform_RunPasses: on the web one
  // per browser frame, and Run never returns).
  void Run();
  // One pass of the loop; false (and nothing done) when the window should close.
  bool Pass();
  // One event step of a pass: events (waiting for one while suspended),
  // then suspend or resume on focus changes.
  void UpdateEvents();

  static double GetTime();            // _clock->Now()
  static void Sleep(double seconds);  // trunc(seconds * 1000) ms; <= 0 returns at once

  GLFWwindow* Window() { return _window; }

  // Releases every key and mouse button reported down, as KeyUp and MouseUp
  // events; keys the keyboard still holds become stale. Called before a
  // window is destroyed.
  void ReleaseReportedInput();

  // GLFW key code -> system key code (0: ignored); system key -> editing
  // character (0: none).
  static int TransKey(int key);
  static int KeyToChar(int key);

  // The joystick mapping, a pure function: gamepads by their GLFW mapping
  // in layout A's order, other devices by layout A or B. Fills joyx, joyy,
  // joyz (2 each: left, right) and buttons (32).
  static void MapJoystick(const BBJoystickInput& in, float* joyx, float* joyy, float* joyz,
                          bool* buttons);

  // The folder of the running executable, '/'-separated, no trailing '/'.
  String BaseDir();

  // GLFW callbacks, installed on every new window. The window argument is
  // not used (tests pass null).
  static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void OnChar(GLFWwindow* window, unsigned int codepoint);
  static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
  static void OnCursorPos(GLFWwindow* window, double x, double y);
  static void OnWindowSize(GLFWwindow* window, int width, int height);
  static void OnWindowClose(GLFWwindow* window);

 protected:
  // For hosts without GLFW (tests): the desktop mode as six ints, or null.
  explicit BBGlfwGame(const int* desktopMode);

  // Seams to GLFW. A test host overrides them to run without a window.
  virtual bool WindowShouldClose();           // glfwWindowShouldClose
  virtual void SwapWindow();                  // glfwSwapBuffers; logs it (HUDDLEWICK_SWAP_LOG)
  virtual void ProcessEvents(bool wait);      // glfwWaitEvents / glfwPollEvents
  virtual bool WindowFocused();               // the GLFW_FOCUSED attribute
  virtual void CursorPos(double* x, double* y);  // glfwGetCursorPos
  virtual bool JoystickPresent(int jid);      // glfwJoystickPresent
  virtual bool ReadJoystick(int jid, BBJoystickInput* in);  // false: no reading
  // Whether the keyboard itself holds the GLFW key now, whatever any
  // window was told (the X server's key map).
  virtual bool KeyboardHolds(int key);

  // Stale keys that the keyboard no longer holds count again.
  void ForgetLiftedKeys();

  // The update phase of a pass: up to BB_MAX_UPDATES_PER_PASS updates.
  void UpdatePhase();

  int _desktopMode[6] = {};     // width, height, red, green, blue bits, refresh
  GLFWwindow* _window = nullptr;
  int _width = 0;               // device size in pixels
  int _height = 0;
  int _swapInterval = 1;        // applied to every new window when >= 0
  // Per application, from here to _joysEnumerated: Reset returns each to
  // the value given here.
  bool _focus = true;           // seen focused since the window was created
  double _updatePeriod = 0;     // seconds, 1 / update rate
  double _nextUpdate = 0;       // clock time the next update is due; 0: no schedule
  int _joysticks[BB_MAX_JOYSTICKS] = {};  // GLFW ids of ports 0-3
  int _joyCount = 0;            // valid entries of _joysticks
  bool _joysEnumerated = false;
  bool _keyReported[GLFW_KEY_LAST + 1] = {};  // by GLFW key: KeyDown sent, no KeyUp yet
  bool _keyStale[GLFW_KEY_LAST + 1] = {};     // released for the game while still held
  bool _buttonReported[3] = {};                // MouseDown sent, no MouseUp yet
  String _baseDir;              // executable's folder, on first use
  String _internalDir;          // _baseDir + "/internal", on first use
};

class BBKavrinGame : public BBGlfwGame {
 public:
  // Start-up, loop and shut-down of the process. Returns when the window
  // should close (after glfwTerminate); ending through bbError("") or a
  // runtime error never returns.
  static void Main(int argc, const char** argv);
};

// Runtime start-up: arguments, signal handlers, locale, the collector, the
// module globals and bbMain. Returns 0.
int bb_std_main(int argc, const char** argv);
// Creates the application object; defined by the program (main.cpp, or a
// test tool). Returns 0.
int bbMain();
// Prints "GLFW Error: err=%i, msg=%s\n" on stdout; the program goes on.
void onGlfwError(int error, const char* description);

// The scripted-session harness: runs a real application object (a c_App
// subclass, the game's c_MyGame included) without a person at the keyboard.
//
// A Session owns the one test host of the process (HarnessHost, a
// BBGlfwGame whose clock, window, focus and joysticks are fakes), starts the
// runtime afresh (every module global back to its initial value), creates
// the application through the caller's factory and starts it exactly as the
// real host does. Then the test drives it:
//
//   hw::Session s([] { (new MyApp)->m_new(); });
//   s.KeyDown(KEY_SPACE);            // through the host and the real input device
//   s.Step(3);                       // three loop passes: render + one update each
//   s.KeyUp(KEY_SPACE);
//   EXPECT_TRUE(s.HasText("Ready", 400, 300));   // published this update
//
// Time. The fake clock starts at 1000 ms and moves only when the session
// steps: each Step puts it at the moment the next update is due (1/60 s
// apart once the application sets rate 60), so the updates see Millisecs()
// 1000, 1016, 1033, 1050, ... AdvanceClock moves the clock and the schedule
// together (a blink phase, a one-second window): a step stays one update.
//
// Drawing. Headless (the default) the graphics device is a RecordingGraphics:
// nothing reaches OpenGL, and every device call of the last render is kept
// for inspection. With Options::window (label the test xvfb) a real window
// under the X server is used and SavePng writes the frame of the last update
// to a file. Either way the framework's published draw list can be read
// back: Texts() says which texts were drawn where, Commands() decodes every
// record. To look at a session without playing, run a window test with
// HW_HARNESS_PNG_DIR=<folder>: every step writes <test>-<update>.png there.
//
// One Session at a time per process; a new one restarts everything (the old
// application's objects become garbage). All on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devices/gxtkgraphics.h"
#include "gamekit/drawlist.h"
#include "host/glfwgame.h"

namespace hw {

// ---------------------------------------------------------------------------
// Runtime without a session (unit tests of framework modules)
// ---------------------------------------------------------------------------

// Creates the test host when there is none, puts the fake clock at `millis`
// and runs every module's initial values again (bbInit). Unit tests call it
// in SetUp for a clean framework state; no application exists afterwards.
void ResetRuntime(int millis = 0);
// Sets the fake clock (milliseconds since start).
void SetMillisecs(int millis);

// ---------------------------------------------------------------------------
// Recording graphics device
// ---------------------------------------------------------------------------

// A graphics device that draws nothing and remembers the calls of the
// current frame (cleared by BeginRender), each with the colour, alpha,
// blend and matrix in force.
class RecordingGraphics : public gxtkGraphics {
 public:
  enum Kind { RECT, LINE, OVAL, POLY, SURFACE };
  struct Call {
    Kind kind;
    float x, y, w, h;          // RECT/OVAL: box; LINE: x,y to w,h; SURFACE: x, y, srcw, srch
    std::vector<float> verts;  // POLY
    gxtkSurface* surface;      // SURFACE
    int srcx, srcy;            // SURFACE
    float r, g, b, alpha;      // state at the call
    int blend;
    float m[6];                // matrix at the call (ix, iy, jx, jy, tx, ty)

    // The point (px, py) of the call's own space mapped through its matrix.
    float MapX(float px, float py) const { return px * m[0] + py * m[2] + m[4]; }
    float MapY(float px, float py) const { return px * m[1] + py * m[3] + m[5]; }
  };

  std::vector<Call> calls;  // this frame's drawing, in order
  int frames = 0;           // BeginRender calls
  int blendState = 0;

  int Width() override;
  int Height() override;
  int BeginRender() override;
  void EndRender() override {}
  int Cls(float, float, float) override { return 0; }
  int SetAlpha(float a) override;
  int SetColor(float r, float g, float b) override;
  int SetBlend(int blend) override;
  int SetScissor(int, int, int, int) override { return 0; }
  int SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) override;
  int DrawPoint(float, float) override { return 0; }
  int DrawRect(float x, float y, float w, float h) override;
  int DrawLine(float x1, float y1, float x2, float y2) override;
  int DrawOval(float x, float y, float w, float h) override;
  int DrawPoly(Array<float> verts) override;
  int DrawPoly2(Array<float>, gxtkSurface*, int, int) override { return 0; }
  int DrawSurface(gxtkSurface* surface, float x, float y) override;
  int DrawSurface2(gxtkSurface* surface, float x, float y, int srcx, int srcy, int srcw,
                   int srch) override;
  int ReadPixels(Array<int>, int, int, int, int, int, int) override { return 0; }

  // Calls of one kind, in order.
  std::vector<Call> Of(Kind kind) const;

 private:
  Call Make(Kind kind) const;
  float m_[6] = {1, 0, 0, 1, 0, 0};
};

// An image made in memory (no file): frames of w x h pixels in one row,
// handle at the centre, as the framework loads its images.
c_Image* MakeImage(int frameW, int frameH, int frames);

// ---------------------------------------------------------------------------
// The published draw list, decoded
// ---------------------------------------------------------------------------

// One command record of bb_quor_QUOR_Buffer.
struct Command {
  int code;               // DRAW_IMAGE, DRAW_RECT, ...
  float alpha, r, g, b;   // style at recording time
  float scaleX, scaleY, rotation, skewX, skewY;
  float p[7];             // elements 10..16 (slot, x, y, frame / left, top, w, h / ...)
};

// One text laid out by bb_quor_Text, as the call gave it.
struct DrawnText {
  std::string text;      // UTF-8
  float x, y;            // the call's position (before alignment), virtual units
  float alignX, alignY;
  int firstCommand;      // its glyph commands in the list
  int glyphs;            // how many were recorded (0: culled or list full)
  float scale;           // style scale x at the first glyph (1 when none was drawn)
  float alpha, r, g, b;  // colour of the first glyph (style 1, 255, 255, 255 when none)
};

std::vector<Command> PublishedCommands();  // bb_quor_QUOR_Buffer, 0 .. Bufferup-1

// ---------------------------------------------------------------------------
// The session
// ---------------------------------------------------------------------------

class HarnessHost;

class Session : private QuorDrawObserver {
 public:
  struct Options {
    int width = 800;      // window size in pixels (800 x 600: 1 pixel per virtual unit)
    int height = 600;
    bool window = false;  // a real window on the X display (xvfb tests); else headless
  };

  // Restarts the runtime, calls createApp (which must create the application
  // object, e.g. (new MyApp)->m_new()), then starts it like the real host:
  // window, devices, the application's create hook.
  explicit Session(const std::function<void()>& createApp);
  Session(const std::function<void()>& createApp, const Options& options);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One loop pass per step: render the last frame, then exactly one update.
  void Step(int updates = 1);
  // Renders the last published frame once more (no update).
  void Render();
  void AdvanceClock(int ms);  // moves the fake clock (and the schedule) without updating
  int Millisecs() const;
  int Updates() const { return updates_; }  // steps run so far

  // Input, delivered through the host's event wrappers to the real input
  // device; it is seen by the next update. Keys are system key codes
  // (KEY_SPACE, ...), positions window pixels.
  void KeyDown(int key);
  void KeyUp(int key);
  void Press(int key, int updates = 1);  // down, step, up
  void Type(const std::string& text);    // character events only (KeyChar)
  void MouseMove(float x, float y);
  void MouseDown(float x, float y, int button = 0);
  void MouseUp(int button = 0);
  void Click(float x, float y, int updates = 1);  // move, down, step, up
  // Joystick port 0..3: present from the first call on. Axis index 0 left
  // stick, 1 right stick; button 0..31 as the framework numbers them.
  void JoyStick(int port, int index, float x, float y);
  void JoyButton(int port, int button, bool down);
  void Resize(int width, int height);

  // What the last update that published shows (the screen's current list).
  std::vector<DrawnText> Texts() const;
  // Texts laid out by the last update, published or not.
  std::vector<DrawnText> RecordedTexts() const { return recorded_; }
  // The first published text equal to `text`; null when there is none.
  const DrawnText* FindText(const std::string& text) const;
  // A published text equal to `text` laid out at (x, y) within `tolerance`.
  bool HasText(const std::string& text, float x, float y, float tolerance = 0.5f) const;
  // Every published text joined by " | " (for failure messages).
  std::string DescribeTexts() const;
  std::vector<Command> Commands() const { return PublishedCommands(); }

  // The device of a headless session (null with a window): the last render's calls.
  RecordingGraphics* Device() const { return recording_; }
  HarnessHost* Host() const { return host_; }
  // URLs the application asked the host to open.
  const std::vector<std::string>& OpenedUrls() const;

  // Renders the current frame and writes it as a PNG; false when the
  // session has no window or the file cannot be written.
  bool SavePng(const std::string& path);
  // When the running test has failed: SavePng into
  // "<executable folder>/harness-failures/<name>.png". Returns the path, or
  // "" when nothing was written.
  std::string SavePngIfFailed(const std::string& name);

 private:
  void OnText(float x, float y, const String& text, float alignX, float alignY, int firstCommand,
              int commandCount) override;
  void OnPublish(int commands) override;

  HarnessHost* host_;
  RecordingGraphics* recording_ = nullptr;
  Options options_;
  int updates_ = 0;
  std::string pngDir_;                // HW_HARNESS_PNG_DIR: a picture after every step
  std::vector<DrawnText> pending_;    // laid out since the last publish
  std::vector<DrawnText> recorded_;   // laid out by the last update
  std::vector<DrawnText> published_;  // of the last publish
};

// ---------------------------------------------------------------------------
// The test host
// ---------------------------------------------------------------------------

// BBGlfwGame with a fake clock and joysticks, always focused, never closing.
// Headless it creates no window: SetDeviceWindow only records the size.
class HarnessHost : public BBGlfwGame {
 public:
  struct Pad {
    bool present = false;
    float x[2] = {}, y[2] = {}, z[2] = {};
    bool buttons[32] = {};
  };

  explicit HarnessHost(bool window);

  double now = 0;              // fake clock, seconds
  Pad pads[4];                 // synthetic joysticks
  std::vector<std::string> openedUrls;
  bool window;                 // a real GLFW window is used

  // Forgets the previous application: not started, no delegate, no schedule.
  void Restart();
  // Moves the clock to the next due update (when it lies ahead), then Pass().
  void StepPass();
  // Moves the clock and the update schedule together.
  void Advance(double seconds);

  void SetDeviceWindow(int width, int height, int flags) override;
  int CountJoysticks(bool update) override;
  bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                    Array<bool> buttons) override;
  void OpenUrl(String url) override;
  Array<BBDisplayMode*> GetDisplayModes() override;
  BBDisplayMode* GetDesktopMode() override;

 protected:
  bool WindowShouldClose() override { return false; }
  void SwapWindow() override;
  void ProcessEvents(bool wait) override;
  bool WindowFocused() override { return true; }
  void CursorPos(double* x, double* y) override;
  bool JoystickPresent(int jid) override;
  bool ReadJoystick(int, BBJoystickInput*) override { return false; }

 private:
  friend class Session;
  float mouseX_ = 0, mouseY_ = 0;
};

}  // namespace hw

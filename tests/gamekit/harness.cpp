// The scripted-session harness; see harness.h.
#include "tests/gamekit/harness.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/app.h"
#include "framework/graphics.h"
#include "runtime/gc.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace hw {

// ---------------------------------------------------------------------------
// The process's one host and its clock
// ---------------------------------------------------------------------------

namespace {

// The process's single host, created on first use by EnsureHost and never deleted; each Session
// reuses it, and Restart returns its loop state to the start.
HarnessHost* g_host = nullptr;
// gc_init1 and gc_init2 run once per process; every later ResetRuntime only calls bbInit.
bool g_gcStarted = false;
bool g_glfwStarted = false;

// Time is the host's `now` field, so the game loop reads and "sleeps" on a clock that moves only
// when the harness moves it; with no host it reads 0.
class HarnessClock : public BBClock {
 public:
  double Now() override { return g_host ? g_host->now : 0; }
  // Sleep advances the fake clock instead of blocking, so a loop that waits 16 ms sees 0.016 s
  // pass at once; zero or negative waits change nothing.
  void Sleep(int ms) override {
    if (g_host && ms > 0) g_host->now += ms / 1000.0;
  }
};
HarnessClock g_clock;

// Creates the host and installs the fake clock on first call; every call rewrites the window flag.
// glfwInit is tried once, only when a window is asked for, and a failure is recorded as a
// non-fatal test failure without a retry.
HarnessHost* EnsureHost(bool window) {
  if (!g_host) {
    // Nothing here may wait on a sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    g_host = new HarnessHost(window);
    BBGlfwGame::_clock = &g_clock;
  }
  g_host->window = window;
  if (window && !g_glfwStarted) {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
      ADD_FAILURE() << "glfwInit failed: a window session needs the X display (label it xvfb)";
    }
    g_glfwStarted = true;
  }
  return g_host;
}

std::string Utf8(const String& s) { return s.ToUtf8(); }

}  // namespace

// Keeps the window mode of the last session. The draw observer is cleared so no earlier Session
// receives this run's text callbacks.
void ResetRuntime(int millis) {
  HarnessHost* host = EnsureHost(g_host ? g_host->window : false);
  host->Restart();
  host->now = millis / 1000.0;
  quor_draw_observer = nullptr;
  if (!g_gcStarted) {
    gc_init1();
    bbInit();
    gc_init2();
    g_gcStarted = true;
  } else {
    bbInit();  // every module global back to its initial value
  }
}

// Milliseconds to the host's seconds: 2500 becomes 2.5.
void SetMillisecs(int millis) {
  EnsureHost(g_host ? g_host->window : false)->now = millis / 1000.0;
}

// ---------------------------------------------------------------------------
// HarnessHost
// ---------------------------------------------------------------------------

static const int kSessionStartMs = 1000;
// Handed to the BBGlfwGame constructor; only the first two are read again here, as the desktop
// mode's width and height.
static const int kDesktop[6] = {1280, 720, 8, 8, 8, 60};

HarnessHost::HarnessHost(bool window) : BBGlfwGame(kDesktop), window(window) {}

// Puts the loop back to its state before StartGame, so the next session schedules from scratch;
// pads, opened URLs and the cursor are cleared so one session's input cannot reach the next.
void HarnessHost::Restart() {
  _started = false;
  _suspended = false;
  _delegate = nullptr;
  _updateRate = 0;
  _updatePeriod = 0;
  _nextUpdate = 0;
  _focus = true;
  _joysEnumerated = false;
  _joyCount = 0;
  for (Pad& pad : pads) pad = Pad();
  openedUrls.clear();
  mouseX_ = mouseY_ = 0;
  now = 0;
}

// Moving the due time by the same amount keeps the gap to the next update: due at 1.05 with now at
// 1.04, a 0.5 s advance gives now 1.54 and due 1.55, so no catch-up updates run.
void HarnessHost::Advance(double seconds) {
  now += seconds;
  if (_nextUpdate != 0) _nextUpdate += seconds;  // no backlog: steps stay one update each
}

// If the clock has not reached the due time it jumps there; if it is already past, it is left
// alone. Either way Pass finds one update due.
void HarnessHost::StepPass() {
  // The update is due: no sleep. Rounding up to the microsecond hides the
  // schedule's accumulated error (1 + 3/60 must read 1050 ms, not 1049).
  if (_nextUpdate > now) now = std::ceil(_nextUpdate * 1e6) / 1e6;
  Pass();
}

// Headless, only the size is stored for GetDeviceWidth/Height; with a real window the base class
// opens it and focus is forced on.
void HarnessHost::SetDeviceWindow(int width, int height, int flags) {
  if (window) {
    BBGlfwGame::SetDeviceWindow(width, height, flags);
    _focus = true;
    return;
  }
  _width = width;
  _height = height;
}

// Counts leading present pads: with pad 0 absent and pad 1 present the result is 0.
int HarnessHost::CountJoysticks(bool) {
  int n = 0;
  while (n < BB_MAX_JOYSTICKS && pads[n].present) ++n;
  return n;
}

// Copies the first two sticks' axes and up to 32 buttons, each clipped to the caller's array
// length; a bad or absent port returns false and leaves the arrays unchanged.
bool HarnessHost::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                               Array<bool> buttons) {
  if (port < 0 || port >= BB_MAX_JOYSTICKS || !pads[port].present) return false;
  const Pad& pad = pads[port];
  for (int i = 0; i < 2; ++i) {
    if (i < joyx.Length()) joyx[i] = pad.x[i];
    if (i < joyy.Length()) joyy[i] = pad.y[i];
    if (i < joyz.Length()) joyz[i] = pad.z[i];
  }
  for (int i = 0; i < 32 && i < buttons.Length(); ++i) buttons[i] = pad.buttons[i];
  return true;
}

// Records the URL for OpenedUrls instead of opening it.
void HarnessHost::OpenUrl(String url) { openedUrls.push_back(Utf8(url)); }

// Three fixed modes, newly allocated on every call.
Array<BBDisplayMode*> HarnessHost::GetDisplayModes() {
  static const int kModes[][2] = {{640, 480}, {800, 600}, {1280, 720}};
  Array<BBDisplayMode*> modes(3);
  for (int i = 0; i < 3; ++i) {
    BBDisplayMode* mode = new BBDisplayMode;
    mode->width = kModes[i][0];
    mode->height = kModes[i][1];
    modes[i] = mode;
  }
  return modes;
}

BBDisplayMode* HarnessHost::GetDesktopMode() {
  BBDisplayMode* mode = new BBDisplayMode;
  mode->width = kDesktop[0];
  mode->height = kDesktop[1];
  return mode;
}

void HarnessHost::SwapWindow() {
  if (window && _window) glfwSwapBuffers(_window);
}

void HarnessHost::ProcessEvents(bool) {
  // Synthetic input is delivered as the test calls for it; a real window
  // only needs its events drained. Never waits.
  if (window && _window) glfwPollEvents();
}

void HarnessHost::CursorPos(double* x, double* y) {
  *x = mouseX_;
  *y = mouseY_;
}

bool HarnessHost::JoystickPresent(int jid) { return jid >= 0 && jid < BB_MAX_JOYSTICKS && pads[jid].present; }

// ---------------------------------------------------------------------------
// RecordingGraphics
// ---------------------------------------------------------------------------

int RecordingGraphics::Width() { return g_host ? g_host->GetDeviceWidth() : 0; }
// Read from the host each time, so a Resize shows up on the next frame.
int RecordingGraphics::Height() { return g_host ? g_host->GetDeviceHeight() : 0; }

// Clearing here means `calls` holds only the latest frame; `frames` counts every frame begun.
int RecordingGraphics::BeginRender() {
  width = Width();
  height = Height();
  calls.clear();
  ++frames;
  return 1;
}

// The Set* calls only store state; Make stamps it onto each later draw call.
int RecordingGraphics::SetAlpha(float a) {
  alpha = a;
  return 0;
}

int RecordingGraphics::SetColor(float red, float green, float blue) {
  r = red;
  g = green;
  b = blue;
  return 0;
}

int RecordingGraphics::SetBlend(int blend) {
  blendState = blend;
  return 0;
}

int RecordingGraphics::SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) {
  const float m[6] = {ix, iy, jx, jy, tx, ty};
  memcpy(m_, m, sizeof m_);
  return 0;
}

// Snapshots colour, alpha, blend and matrix into the call, so every recorded call keeps the state
// in force when it was drawn.
RecordingGraphics::Call RecordingGraphics::Make(Kind kind) const {
  Call c{};
  c.kind = kind;
  c.r = r;
  c.g = g;
  c.b = b;
  c.alpha = alpha;
  c.blend = blendState;
  memcpy(c.m, m_, sizeof c.m);
  return c;
}

int RecordingGraphics::DrawRect(float x, float y, float w, float h) {
  Call c = Make(RECT);
  c.x = x, c.y = y, c.w = w, c.h = h;
  calls.push_back(c);
  return 0;
}

// x, y is the first end and w, h the second end, not a size.
int RecordingGraphics::DrawLine(float x1, float y1, float x2, float y2) {
  Call c = Make(LINE);
  c.x = x1, c.y = y1, c.w = x2, c.h = y2;
  calls.push_back(c);
  return 0;
}

int RecordingGraphics::DrawOval(float x, float y, float w, float h) {
  Call c = Make(OVAL);
  c.x = x, c.y = y, c.w = w, c.h = h;
  calls.push_back(c);
  return 0;
}

int RecordingGraphics::DrawPoly(Array<float> verts) {
  Call c = Make(POLY);
  c.verts.assign(verts.Data(), verts.Data() + verts.Length());
  calls.push_back(c);
  return 0;
}

// Size comes from the surface, or 0 by 0 for a null one.
int RecordingGraphics::DrawSurface(gxtkSurface* surface, float x, float y) {
  Call c = Make(SURFACE);
  c.surface = surface;
  c.x = x, c.y = y;
  c.w = static_cast<float>(surface ? surface->width : 0);
  c.h = static_cast<float>(surface ? surface->height : 0);
  calls.push_back(c);
  return 0;
}

// Recorded under the same kind as DrawSurface; w and h are the source rectangle's size and
// srcx/srcy its corner.
int RecordingGraphics::DrawSurface2(gxtkSurface* surface, float x, float y, int srcx, int srcy,
                                    int srcw, int srch) {
  Call c = Make(SURFACE);
  c.surface = surface;
  c.x = x, c.y = y;
  c.srcx = srcx, c.srcy = srcy;
  c.w = static_cast<float>(srcw), c.h = static_cast<float>(srch);
  calls.push_back(c);
  return 0;
}

// Filters only the latest frame's calls.
std::vector<RecordingGraphics::Call> RecordingGraphics::Of(Kind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

// Frames sit side by side in one strip with every byte 255: 32 by 32 with 16 frames gives a 512 by
// 32 surface, handled at its middle.
c_Image* MakeImage(int frameW, int frameH, int frames) {
  const int w = frameW * frames, h = frameH;
  unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(w) * h * 4));
  memset(pixels, 255, static_cast<size_t>(w) * h * 4);
  gxtkSurface* surface = new gxtkSurface();
  surface->SetData(pixels, w, h, 4);
  return (new c_Image())->m_new()->p_Init(surface, frames, c_Image::MidHandle);
}

// ---------------------------------------------------------------------------
// The published list
// ---------------------------------------------------------------------------

std::vector<Command> PublishedCommands() {
  // Reads the first bb_quor_Bufferup entries of the flat buffer, each CMD_SIZE floats long,
  // copying seven parameter slots after CMD_SLOT.
  std::vector<Command> out;
  for (int k = 0; k < bb_quor_Bufferup; ++k) {
    const float* e = &bb_quor_QUOR_Buffer[k * CMD_SIZE];
    Command c{};
    c.code = static_cast<int>(e[CMD_CODE]);
    c.alpha = e[CMD_ALPHA], c.r = e[CMD_RED], c.g = e[CMD_GREEN], c.b = e[CMD_BLUE];
    c.scaleX = e[CMD_SCALE_X], c.scaleY = e[CMD_SCALE_Y], c.rotation = e[CMD_ROTATION];
    c.skewX = e[CMD_SKEW_X], c.skewY = e[CMD_SKEW_Y];
    for (int i = 0; i < 7; ++i) c.p[i] = e[CMD_SLOT + i];
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------

Session::Session(const std::function<void()>& createApp) : Session(createApp, Options()) {}

// The observer is set before createApp so texts laid out during startup are captured; the recorder
// replaces the device only after StartGame, as the devices exist from then on.
Session::Session(const std::function<void()>& createApp, const Options& options)
    : host_(EnsureHost(options.window)), options_(options) {
  // The loop's schedule takes a clock reading of 0 for "no schedule yet",
  // as a real clock never reads exactly 0 after start: begin at one second.
  ResetRuntime(kSessionStartMs);
  quor_draw_observer = this;
  createApp();
  if (!bb_app__app) ADD_FAILURE() << "the factory created no application object";
  host_->SetDeviceWindow(options.width, options.height, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
  host_->StartGame();
  if (const char* dir = getenv("HW_HARNESS_PNG_DIR"); dir && *dir && options.window) {
    pngDir_ = dir;
    mkdir(dir, 0755);
  }
  if (!options.window) {
    // Headless: the devices exist now; drawing goes to a recorder instead.
    recording_ = new RecordingGraphics();
    bb_graphics_SetGraphicsDevice(recording_);
    if (bb_app__delegate) bb_app__delegate->m__graphics = recording_;
  }
}

// A later Session may already own the observer; only this one's registration is removed.
Session::~Session() {
  if (quor_draw_observer == this) quor_draw_observer = nullptr;
}

// Each update clears recorded_ and pending_ so they describe that update alone, while published_
// survives until the next publish. Dumps are named by the running count, such as
// Flow.Name-0042.png.
void Session::Step(int updates) {
  for (int i = 0; i < updates; ++i) {
    recorded_.clear();
    pending_.clear();
    host_->StepPass();
    ++updates_;
    if (!pngDir_.empty()) {
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      char number[16];
      snprintf(number, sizeof number, "%04d", updates_);
      std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
      SavePng(pngDir_ + "/" + name + "-" + number + ".png");
    }
  }
}

void Session::Render() { host_->RenderGame(); }

void Session::AdvanceClock(int ms) { host_->Advance(ms / 1000.0); }

int Session::Millisecs() const { return host_->Millisecs(); }

void Session::KeyDown(int key) { host_->KeyEvent(BB_KeyDown, key); }
void Session::KeyUp(int key) { host_->KeyEvent(BB_KeyUp, key); }

// The key is down for `updates` updates and released afterwards, so the update after that sees it
// up.
void Session::Press(int key, int updates) {
  KeyDown(key);
  Step(updates);
  KeyUp(key);
}

// Sent byte by byte, so a multi-byte UTF-8 character arrives as several char events.
void Session::Type(const std::string& text) {
  for (unsigned char c : text) host_->KeyEvent(BB_KeyChar, c);
}

// The stored position answers CursorPos and places the later MouseUp.
void Session::MouseMove(float x, float y) {
  host_->mouseX_ = x;
  host_->mouseY_ = y;
  host_->MouseEvent(BB_MouseMove, -1, x, y);
}

void Session::MouseDown(float x, float y, int button) {
  MouseMove(x, y);
  host_->MouseEvent(BB_MouseDown, button, x, y);
}

void Session::MouseUp(int button) { host_->MouseEvent(BB_MouseUp, button, host_->mouseX_, host_->mouseY_); }

// The button is held for `updates` updates and released after them.
void Session::Click(float x, float y, int updates) {
  MouseDown(x, y);
  Step(updates);
  MouseUp();
}

// Marking the pad present lets CountJoysticks see it only when every lower port is present too.
void Session::JoyStick(int port, int index, float x, float y) {
  HarnessHost::Pad& pad = host_->pads[port];
  pad.present = true;
  pad.x[index] = x;
  pad.y[index] = y;
}

void Session::JoyButton(int port, int button, bool down) {
  HarnessHost::Pad& pad = host_->pads[port];
  pad.present = true;
  pad.buttons[button] = down;
}

void Session::Resize(int width, int height) {
  host_->SetDeviceWindow(width, height, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
}

const std::vector<std::string>& Session::OpenedUrls() const { return host_->openedUrls; }

// A copy of the texts from the last publish.
std::vector<DrawnText> Session::Texts() const { return published_; }

// First match only; the pointer stays valid until the next publish rewrites published_.
const DrawnText* Session::FindText(const std::string& text) const {
  for (const DrawnText& t : published_) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

// Matches when both coordinates fall within `tolerance` of the target.
bool Session::HasText(const std::string& text, float x, float y, float tolerance) const {
  for (const DrawnText& t : published_) {
    if (t.text == text && std::fabs(t.x - x) <= tolerance && std::fabs(t.y - y) <= tolerance) return true;
  }
  return false;
}

std::string Session::DescribeTexts() const {
  std::string out;
  char where[64];
  for (const DrawnText& t : published_) {
    if (!out.empty()) out += " | ";
    snprintf(where, sizeof where, " @(%g, %g)", t.x, t.y);
    out += "\"" + t.text + "\"" + where;
  }
  return out.empty() ? "(no texts)" : out;
}

// Style comes from the text's first glyph command, or from the current draw style when no glyphs
// were emitted; the text joins both the update's full record and the list awaiting publish.
void Session::OnText(float x, float y, const String& text, float alignX, float alignY, int firstCommand,
                     int commandCount) {
  DrawnText t;
  t.text = Utf8(text);
  t.x = x, t.y = y, t.alignX = alignX, t.alignY = alignY;
  t.firstCommand = firstCommand;
  t.glyphs = commandCount;
  const float* e = commandCount > 0 ? &bb_quor_QUOR_Draw[firstCommand * CMD_SIZE] : bb_quor_QUOR_DrawStyle;
  t.scale = e[CMD_SCALE_X];
  t.alpha = e[CMD_ALPHA], t.r = e[CMD_RED], t.g = e[CMD_GREEN], t.b = e[CMD_BLUE];
  pending_.push_back(t);
  recorded_.push_back(t);
}

// Keeps only texts whose first command falls inside the published count: with 10 commands
// published, a text starting at command 12 is dropped.
void Session::OnPublish(int commands) {
  published_.clear();
  for (const DrawnText& t : pending_) {
    if (t.firstCommand < commands) published_.push_back(t);
  }
  pending_.clear();
}

// Headless sessions return false; otherwise the game is rendered and the back buffer read, so the
// picture is the current state rather than the last swapped frame.
bool Session::SavePng(const std::string& path) {
  if (!options_.window || !host_->Window()) return false;
  host_->RenderGame();
  const int w = host_->GetDeviceWidth(), h = host_->GetDeviceHeight();
  if (w <= 0 || h <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom-up; the file's run top-down. Opaque on the way.
  std::vector<unsigned char> flipped(pixels.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) memcpy(&flipped[y * row], &pixels[(h - 1 - y) * row], row);
  // Every alpha byte set to 255 so the file is opaque.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row)) != 0;
}

// Writes nothing unless the current test already failed; returns the written path, or empty when
// nothing was saved.
std::string Session::SavePngIfFailed(const std::string& name) {
  if (!::testing::Test::HasFailure()) return "";
  const std::string dir = host_->BaseDir().ToUtf8() + "/harness-failures";
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + name + ".png";
  return SavePng(path) ? path : "";
}

}  // namespace hw

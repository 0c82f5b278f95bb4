// The GLFW host without a window: key and character tables, the callbacks'
// events, joystick enumeration and layouts, the loop schedule on a fake
// clock, focus suspend/resume, and the wrappers' gating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/glfwgame.h"
#include "tests/fixtures/test_host.h"

namespace {

// Records every delegate call as a short text; optional behaviour per call.
class Recorder : public BBGameDelegate {
 public:
  std::vector<std::string> calls;
  BBTestHost* host = nullptr;
  double renderCost = 0;     // seconds the fake clock advances per render
  int rateInUpdate = -1;     // >= 0: the first update sets this rate
  bool throwInUpdate = false;

  void StartGame() override { calls.push_back("start"); }
  void SuspendGame() override { calls.push_back("suspend"); }
  void ResumeGame() override { calls.push_back("resume"); }
  void UpdateGame() override {
    calls.push_back("update");
    if (throwInUpdate) throw new ThrowableObject;
    if (rateInUpdate >= 0) {
      host->SetUpdateRate(rateInUpdate);
      rateInUpdate = -1;
    }
  }
  void RenderGame() override {
    calls.push_back("render");
    host->clock.now += renderCost;
  }
  void KeyEvent(int event, int data) override {
    calls.push_back("key " + std::to_string(event) + " " + std::to_string(data));
  }
  void MouseEvent(int event, int data, float x, float y) override {
    calls.push_back("mouse " + std::to_string(event) + " " + std::to_string(data) + " " +
                    std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (auto& c : calls) n += c == call;
    return n;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(calls);
    return r;
  }
};

gc_ref<Recorder> g_recorder;  // keeps the delegate reachable between tests
void Roots() { gc_mark_q(g_recorder.get()); }
BB_MODULE(glfwgame_test, BB_LAYER_GAME, nullptr, Roots);

class Host : public ::testing::Test {
 protected:
  BBTestHost host;
  Recorder* rec = nullptr;

  void SetUp() override {
    rec = new Recorder;
    rec->host = &host;
    g_recorder = rec;
    host.SetDelegate(rec);
  }
  void TearDown() override { g_recorder = nullptr; }

  // Opens and starts, with the start-up calls cleared.
  void Start(int rate) {
    host.Open();
    host.SetUpdateRate(rate);
    rec->Take();
  }
  // Runs one pass; returns the updates it ran.
  int PassUpdates() {
    rec->Take();
    EXPECT_TRUE(host.Pass());
    return rec->Count("update");
  }
};

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

TEST(KeyTables, TransKeyMapsGlfwKeysToSystemCodes) {
  struct Case {
    int glfw, code;
  } cases[] = {
      {GLFW_KEY_0, 48},          {GLFW_KEY_9, 57},           {GLFW_KEY_A, 65},
      {GLFW_KEY_Z, 90},          {GLFW_KEY_SPACE, 32},       {34, 222},
      {GLFW_KEY_APOSTROPHE, 222}, {GLFW_KEY_COMMA, 188},     {GLFW_KEY_MINUS, 189},
      {GLFW_KEY_PERIOD, 190},    {GLFW_KEY_SLASH, 191},      {GLFW_KEY_SEMICOLON, 186},
      {GLFW_KEY_EQUAL, 187},     {GLFW_KEY_LEFT_BRACKET, 219}, {GLFW_KEY_BACKSLASH, 220},
      {GLFW_KEY_RIGHT_BRACKET, 221}, {GLFW_KEY_GRAVE_ACCENT, 192}, {126, 192},
      {GLFW_KEY_ESCAPE, 27},     {GLFW_KEY_ENTER, 13},       {GLFW_KEY_TAB, 9},
      {GLFW_KEY_BACKSPACE, 8},   {GLFW_KEY_INSERT, 45},      {GLFW_KEY_DELETE, 46},
      {GLFW_KEY_RIGHT, 39},      {GLFW_KEY_LEFT, 37},        {GLFW_KEY_DOWN, 40},
      {GLFW_KEY_UP, 38},         {GLFW_KEY_PAGE_UP, 33},     {GLFW_KEY_PAGE_DOWN, 34},
      {GLFW_KEY_HOME, 36},       {GLFW_KEY_END, 35},         {GLFW_KEY_F1, 112},
      {GLFW_KEY_F12, 123},       {GLFW_KEY_KP_0, 96},        {GLFW_KEY_KP_9, 105},
      {GLFW_KEY_KP_DECIMAL, 110}, {GLFW_KEY_KP_DIVIDE, 111}, {GLFW_KEY_KP_MULTIPLY, 106},
      {GLFW_KEY_KP_SUBTRACT, 109}, {GLFW_KEY_KP_ADD, 107},   {GLFW_KEY_LEFT_SHIFT, 16},
      {GLFW_KEY_RIGHT_SHIFT, 16}, {GLFW_KEY_LEFT_CONTROL, 17}, {GLFW_KEY_RIGHT_CONTROL, 17},
      // Ignored keys.
      {GLFW_KEY_KP_ENTER, 0},    {GLFW_KEY_KP_EQUAL, 0},     {GLFW_KEY_LEFT_ALT, 0},
      {GLFW_KEY_RIGHT_SUPER, 0}, {GLFW_KEY_MENU, 0},         {GLFW_KEY_CAPS_LOCK, 0},
      {GLFW_KEY_PRINT_SCREEN, 0}, {GLFW_KEY_PAUSE, 0},       {GLFW_KEY_F13, 0},
      {GLFW_KEY_F25, 0},         {GLFW_KEY_WORLD_1, 0},      {GLFW_KEY_WORLD_2, 0},
      {GLFW_KEY_UNKNOWN, 0},     {31, 0},                    {33, 0},
      {97, 0},                   {346, 0},                   {1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BBGlfwGame::TransKey(c.glfw), c.code) << "GLFW key " << c.glfw;
  // Nothing beyond the table translates: 10 digits, 26 letters, 59 others.
  int translated = 0;
  for (int key = -1; key <= 512; ++key) translated += BBGlfwGame::TransKey(key) != 0;
  EXPECT_EQ(translated, 95);
}

TEST(KeyTables, KeyToCharGivesEditingCharacters) {
  struct Case {
    int code, ch;
  } cases[] = {
      {8, 8},         {9, 9},         {13, 13},       {27, 27},       {33, 0x10021},
      {36, 0x10024},  {37, 65573},    {40, 0x10028},  {45, 0x1002d},  {46, 127},
      {32, 0},        {65, 0},        {41, 0},        {44, 0},        {112, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BBGlfwGame::KeyToChar(c.code), c.ch) << "key " << c.code;
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

TEST_F(Host, KeysBecomeKeyDownUpAndEditingCharacters) {
  Start(60);
  host.SendKey(GLFW_KEY_LEFT, GLFW_PRESS);
  host.SendKey(GLFW_KEY_LEFT, GLFW_REPEAT);
  host.SendKey(GLFW_KEY_LEFT, GLFW_RELEASE);
  host.SendKey(GLFW_KEY_DELETE, GLFW_PRESS);
  host.SendKey(GLFW_KEY_A, GLFW_PRESS);  // its character comes from OnChar
  BBGlfwGame::OnChar(nullptr, 'a');
  host.SendKey(GLFW_KEY_KP_ENTER, GLFW_PRESS);  // ignored
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"key 1 37", "key 3 65573", "key 1 37",
                                                   "key 3 65573", "key 2 37", "key 1 46",
                                                   "key 3 127", "key 1 65", "key 3 97"}));
}

TEST_F(Host, CloseButtonBecomesTheCloseKeyAndDoesNotClose) {
  Start(60);
  host.QueueClose();
  EXPECT_TRUE(host.Pass());
  EXPECT_EQ(rec->Count("key 1 432"), 1);
  EXPECT_EQ(rec->Count("key 2 432"), 1);
  EXPECT_TRUE(host.Pass());  // the loop goes on
}

TEST_F(Host, MouseButtonsCarryTheCursorPosition) {
  Start(60);
  host.cursorX = 12.5;
  host.cursorY = 34;
  BBGlfwGame::OnMouseButton(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
  BBGlfwGame::OnMouseButton(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
  BBGlfwGame::OnMouseButton(nullptr, 3, GLFW_PRESS, 0);  // only buttons 0-2
  BBGlfwGame::OnCursorPos(nullptr, 100.7, 200.2);
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"mouse 4 1 12 34", "mouse 5 1 12 34",
                                                   "mouse 6 -1 100 200"}));
}

TEST_F(Host, WindowSizeCallbackUpdatesTheDeviceSize) {
  Start(60);
  BBGlfwGame::OnWindowSize(nullptr, 800, 450);
  EXPECT_EQ(host.GetDeviceWidth(), 800);
  EXPECT_EQ(host.GetDeviceHeight(), 450);
}

// A key held while the window is rebuilt is released before the old window
// goes; the new window reports the keyboard's auto-repeat of it as a fresh
// press, which must not press it again before the key is let go.
TEST_F(Host, KeyHeldAcrossAWindowRebuildCountsAgainOnlyAfterRelease) {
  Start(60);
  host.SendKey(GLFW_KEY_F11, GLFW_PRESS);
  host.SetDeviceWindow(1280, 720, BB_WINDOW_FULLSCREEN);
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"key 1 122", "key 2 122"}));
  host.SendKey(GLFW_KEY_F11, GLFW_PRESS);   // the new window's first auto-repeat
  host.SendKey(GLFW_KEY_F11, GLFW_REPEAT);
  host.SendKey(GLFW_KEY_F11, GLFW_RELEASE);  // already released for the game
  EXPECT_TRUE(rec->Take().empty());
  host.SendKey(GLFW_KEY_F11, GLFW_PRESS);
  EXPECT_EQ(rec->Take(), std::vector<std::string>{"key 1 122"});
}

// The new window never saw the key go down, so GLFW drops its release: the
// host finds it up on the keyboard after the next event step.
TEST_F(Host, KeyLetGoUnseenAfterARebuildCountsAtItsNextPress) {
  Start(60);
  host.SendKey(GLFW_KEY_LEFT, GLFW_PRESS);
  host.SetDeviceWindow(640, 480, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
  host.SetKeyboardKey(GLFW_KEY_LEFT, false);
  EXPECT_TRUE(host.Pass());
  rec->Take();
  host.SendKey(GLFW_KEY_LEFT, GLFW_PRESS);
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"key 1 37", "key 3 65573"}));
}

// Losing focus, GLFW releases every key it has down while the keyboard may
// still hold them; back in focus, their auto-repeat must not press them.
TEST_F(Host, KeyHeldAcrossAFocusChangeCountsAgainOnlyAfterRelease) {
  Start(60);
  host.SendKey(GLFW_KEY_B, GLFW_PRESS);
  host.focused = false;
  BBGlfwGame::OnKey(nullptr, GLFW_KEY_B, 0, GLFW_RELEASE, 0);  // GLFW's release on focus loss
  host.focused = true;
  EXPECT_TRUE(host.Pass());
  host.SendKey(GLFW_KEY_B, GLFW_PRESS);
  host.SendKey(GLFW_KEY_B, GLFW_RELEASE);
  host.SendKey(GLFW_KEY_B, GLFW_PRESS);
  std::vector<std::string> keys;
  for (const std::string& call : rec->Take()) {
    if (call.rfind("key", 0) == 0) keys.push_back(call);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"key 1 66", "key 2 66", "key 1 66"}));
}

// Nothing reported down outlives its window: keys and mouse buttons are
// released through the delegate before it goes, each once.
TEST_F(Host, DestroyingTheWindowReleasesEveryKeyAndButtonReportedDown) {
  Start(60);
  host.cursorX = 5;
  host.cursorY = 7;
  host.SendKey(GLFW_KEY_A, GLFW_PRESS);
  host.SendKey(GLFW_KEY_Z, GLFW_PRESS);
  host.SendKey(GLFW_KEY_Z, GLFW_RELEASE);
  BBGlfwGame::OnMouseButton(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  BBGlfwGame::OnMouseButton(nullptr, GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS, 0);
  BBGlfwGame::OnMouseButton(nullptr, GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE, 0);
  rec->Take();
  host.SetDeviceWindow(1280, 720, BB_WINDOW_FULLSCREEN);
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"key 2 65", "mouse 5 0 5 7"}));
  host.SetDeviceWindow(640, 480, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
  EXPECT_TRUE(rec->Take().empty());
}

// ---------------------------------------------------------------------------
// Wrappers
// ---------------------------------------------------------------------------

TEST_F(Host, NothingReachesTheDelegateBeforeTheStart) {
  host.KeyEvent(BB_KeyDown, 65);
  host.UpdateGame();
  host.RenderGame();
  host.SuspendGame();
  host.ResumeGame();
  EXPECT_TRUE(rec->calls.empty());
  host.StartGame();
  host.StartGame();  // a second start does nothing
  EXPECT_EQ(rec->Take(), std::vector<std::string>{"start"});
}

TEST_F(Host, SuspendedHostTakesInputAndRendersButDoesNotUpdate) {
  Start(60);
  host.SuspendGame();
  host.SuspendGame();  // already suspended: nothing
  host.UpdateGame();
  host.RenderGame();
  host.KeyEvent(BB_KeyUp, 65);
  host.ResumeGame();
  host.ResumeGame();  // not suspended: nothing
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"suspend", "render", "key 2 65", "resume"}));
}

TEST_F(Host, ScriptExceptionEndsTheProcessWithStatusMinusOne) {
  Start(60);
  rec->throwInUpdate = true;
  EXPECT_EXIT(host.UpdateGame(), ::testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------------------
// The loop schedule
// ---------------------------------------------------------------------------

TEST_F(Host, RenderComesBeforeUpdateAndTheFirstPassUpdatesOnce) {
  host.Open();
  host.SetUpdateRate(60);
  EXPECT_TRUE(host.Pass());
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"start", "render", "update"}));
  EXPECT_EQ(host.swaps, 1);
}

TEST_F(Host, OnTimePassesSleepUntilTheNextUpdate) {
  Start(60);
  int updates = 0;
  for (int i = 0; i < 120; ++i) updates += PassUpdates();
  // One update per pass, each pass sleeping (whole milliseconds) until the
  // next one is due: 119 periods of fake time.
  EXPECT_EQ(updates, 120);
  EXPECT_NEAR(host.clock.now, 1 + 119 / 60.0, 0.002);
  EXPECT_EQ(host.clock.sleeps.size(), 119u);
  for (int ms : host.clock.sleeps) EXPECT_TRUE(ms == 16 || ms == 17) << ms;
}

TEST_F(Host, SlowPassesAlternateFourUpdatesAndOne) {
  Start(60);
  rec->renderCost = 0.1;  // six update periods per pass
  std::vector<int> counts;
  for (int i = 0; i < 6; ++i) counts.push_back(PassUpdates());
  EXPECT_EQ(counts, (std::vector<int>{1, 4, 1, 4, 1, 4}));
  EXPECT_TRUE(host.clock.sleeps.empty());
}

// A loop that may not sleep (one pass per browser frame) renders every
// frame and updates only in the passes at or after an update's time: 60
// updates a second whatever the frame rate, and a stall is caught up with
// at most four updates in one pass, the rest dropped.
TEST_F(Host, ALoopThatMayNotWaitKeepsTheScheduleAtAnyFrameRate) {
  struct Case {
    double frameRate;  // passes per second
    int updates;       // in two seconds of passes
  };
  for (Case c : {Case{144, 120}, Case{60, 120}, Case{50, 120}, Case{30, 120}, Case{10, 50}}) {
    SCOPED_TRACE(c.frameRate);
    BBTestHost web;
    web.clock.canWait = false;
    rec->host = &web;
    web.SetDelegate(rec);
    web.Open();
    web.SetUpdateRate(60);
    rec->Take();
    int updates = 0;
    int passes = static_cast<int>(2 * c.frameRate);
    for (int i = 0; i < passes; ++i) {
      EXPECT_TRUE(web.Pass());
      updates += rec->Count("update");
      rec->Take();
      web.clock.now += 1 / c.frameRate;
    }
    EXPECT_NEAR(updates, c.updates, 1);
    EXPECT_EQ(web.swaps, passes);
    EXPECT_TRUE(web.clock.sleeps.empty());
  }
  rec->host = &host;
}

TEST_F(Host, SleepIsTruncatedToWholeMilliseconds) {
  Start(60);
  PassUpdates();  // next update due at 1/60 s
  double due = host.NextUpdate();
  host.clock.now = due - 0.0005;
  PassUpdates();
  host.clock.now = host.NextUpdate() - 0.0109;
  PassUpdates();
  EXPECT_EQ(host.clock.sleeps, (std::vector<int>{0, 10}));
}

TEST_F(Host, RateChangeInsideAnUpdateEndsTheUpdatePhase) {
  Start(60);
  PassUpdates();
  host.clock.now += 1.0;  // far behind: the pass would run four
  rec->rateInUpdate = 30;
  EXPECT_EQ(PassUpdates(), 1);
  EXPECT_EQ(host.NextUpdate(), 0);
  EXPECT_EQ(PassUpdates(), 1);  // the new schedule starts from now
  EXPECT_EQ(host.NextUpdate(), host.clock.now + 1.0 / 30);
}

TEST_F(Host, RateZeroUpdatesOncePerPassWithoutSleeping) {
  Start(0);
  host.clock.now = 5;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PassUpdates(), 1);
  EXPECT_TRUE(host.clock.sleeps.empty());
}

TEST_F(Host, ShouldCloseEndsTheLoopBeforeRendering) {
  Start(60);
  host.shouldClose = true;
  EXPECT_FALSE(host.Pass());
  EXPECT_TRUE(rec->calls.empty());
}

// ---------------------------------------------------------------------------
// Focus
// ---------------------------------------------------------------------------

TEST_F(Host, WindowThatNeverHadFocusDoesNotSuspend) {
  host.focused = false;
  Start(60);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PassUpdates(), 1);
  EXPECT_FALSE(host.Suspended());
}

TEST_F(Host, LosingFocusSuspendsUntilItReturns) {
  Start(60);
  PassUpdates();
  EXPECT_TRUE(host.Focus());

  host.focused = false;
  host.clock.now += 1;
  rec->Take();
  host.Pass();
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"render", "suspend"}));
  EXPECT_TRUE(host.Suspended());

  // Suspended: every pass waits for an event, renders, never updates.
  host.QueueKey(GLFW_KEY_B, GLFW_RELEASE);
  host.Pass();
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"render", "key 2 66"}));
  EXPECT_EQ(host.waits, 1);

  host.focused = true;
  host.clock.now += 10;  // a long absence is no backlog
  host.Pass();
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"render", "resume", "update"}));
  EXPECT_FALSE(host.Suspended());
  EXPECT_EQ(host.NextUpdate(), host.clock.now + 1.0 / 60);
}

// ---------------------------------------------------------------------------
// Joysticks
// ---------------------------------------------------------------------------

BBFakePad RawPad(std::vector<float> axes, int buttons, std::vector<int> pressed) {
  BBFakePad pad;
  pad.present = true;
  pad.axes = axes;
  pad.buttons.assign(static_cast<size_t>(buttons), GLFW_RELEASE);
  for (int b : pressed) pad.buttons[static_cast<size_t>(b)] = GLFW_PRESS;
  return pad;
}

struct Mapped {
  float x[2], y[2], z[2];
  bool b[32];
};

Mapped Map(const BBFakePad& pad) {
  BBJoystickInput in;
  in.gamepad = pad.gamepad;
  for (int i = 0; i < 6; ++i) in.padAxes[i] = pad.padAxes[i];
  for (int i = 0; i < 15; ++i) in.padButtons[i] = pad.padButtons[i];
  in.axes = pad.axes.data();
  in.axisCount = static_cast<int>(pad.axes.size());
  in.buttons = pad.buttons.data();
  in.buttonCount = static_cast<int>(pad.buttons.size());
  Mapped m;
  BBGlfwGame::MapJoystick(in, m.x, m.y, m.z, m.b);
  return m;
}

// Output buttons 0..13 from device buttons, one pressed at a time.
std::vector<int> ButtonOrder(int axes, int buttons) {
  std::vector<int> order;
  for (int out = 0; out < 14; ++out) {
    int source = -1;
    for (int b = 0; b < buttons; ++b) {
      Mapped m = Map(RawPad(std::vector<float>(static_cast<size_t>(axes)), buttons, {b}));
      if (m.b[out]) source = b;
      for (int k = 14; k < 32; ++k) EXPECT_FALSE(m.b[k]);
    }
    order.push_back(source);
  }
  return order;
}

TEST(Joystick, FiveAxesAndFourteenButtonsGetLayoutA) {
  Mapped m = Map(RawPad({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 14, {}));
  EXPECT_FLOAT_EQ(m.x[0], 0.1f);
  EXPECT_FLOAT_EQ(m.y[0], -0.2f);
  EXPECT_FLOAT_EQ(m.z[0], 0.3f);
  EXPECT_FLOAT_EQ(m.x[1], 0.5f);
  EXPECT_FLOAT_EQ(m.y[1], -0.4f);
  EXPECT_FLOAT_EQ(m.z[1], -0.3f);
  EXPECT_EQ(ButtonOrder(5, 14), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9}));
}

TEST(Joystick, OtherDevicesGetLayoutB) {
  Mapped m = Map(RawPad({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 16, {6}));
  EXPECT_FLOAT_EQ(m.x[0], 0.1f);
  EXPECT_FLOAT_EQ(m.y[0], 0.2f);
  EXPECT_FLOAT_EQ(m.z[0], 1.0f);  // button 6
  EXPECT_FLOAT_EQ(m.x[1], 0.3f);
  EXPECT_FLOAT_EQ(m.y[1], -0.4f);
  EXPECT_FLOAT_EQ(m.z[1], 0.0f);  // button 7
  EXPECT_EQ(ButtonOrder(5, 16), (std::vector<int>{1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11}));
}

TEST(Joystick, MissingAxesAndButtonsReadAsRest) {
  // 5 axes and 10 buttons: layout B, whose entries reach button 15.
  Mapped m = Map(RawPad({0.5f, 0.5f}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FLOAT_EQ(m.x[1], 0.0f);  // axis 2 absent
  EXPECT_FLOAT_EQ(m.y[1], 0.0f);  // axis 3 absent
  EXPECT_TRUE(m.b[0]);
  EXPECT_TRUE(m.b[6]);             // button 8
  EXPECT_FALSE(m.b[8]);            // button 15 absent
  EXPECT_FALSE(m.b[9]);            // button 12 absent
}

TEST(Joystick, GamepadsUseTheirMappingInLayoutAOrder) {
  const int pad[14] = {GLFW_GAMEPAD_BUTTON_A,          GLFW_GAMEPAD_BUTTON_B,
                       GLFW_GAMEPAD_BUTTON_X,          GLFW_GAMEPAD_BUTTON_Y,
                       GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER,
                       GLFW_GAMEPAD_BUTTON_BACK,       GLFW_GAMEPAD_BUTTON_START,
                       GLFW_GAMEPAD_BUTTON_DPAD_LEFT,  GLFW_GAMEPAD_BUTTON_DPAD_UP,
                       GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, GLFW_GAMEPAD_BUTTON_DPAD_DOWN,
                       GLFW_GAMEPAD_BUTTON_LEFT_THUMB, GLFW_GAMEPAD_BUTTON_RIGHT_THUMB};
  for (int out = 0; out < 14; ++out) {
    BBFakePad p;
    p.gamepad = true;
    p.padButtons[pad[out]] = GLFW_PRESS;
    Mapped m = Map(p);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(m.b[k], k == out) << "output " << k << " for " << out;
  }
  BBFakePad guide;
  guide.gamepad = true;
  guide.padButtons[GLFW_GAMEPAD_BUTTON_GUIDE] = GLFW_PRESS;
  Mapped g = Map(guide);
  for (int k = 0; k < 32; ++k) EXPECT_FALSE(g.b[k]);

  BBFakePad sticks;
  sticks.gamepad = true;
  const float axes[6] = {0.25f, -1.0f, -0.5f, 0.75f, -1.0f, 1.0f};  // LX LY RX RY LT RT
  for (int i = 0; i < 6; ++i) sticks.padAxes[i] = axes[i];
  Mapped s = Map(sticks);
  EXPECT_FLOAT_EQ(s.x[0], 0.25f);
  EXPECT_FLOAT_EQ(s.y[0], -1.0f);  // pushed up reads negative, as the framework expects
  EXPECT_FLOAT_EQ(s.x[1], -0.5f);
  EXPECT_FLOAT_EQ(s.y[1], 0.75f);
  EXPECT_FLOAT_EQ(s.z[0], 0.0f);   // trigger at rest
  EXPECT_FLOAT_EQ(s.z[1], 1.0f);   // trigger fully pressed
}

TEST_F(Host, PortsAreTheFirstFourPresentJoysticks) {
  for (int jid : {1, 3, 4, 7, 9, 15}) host.pads[jid] = RawPad({0, 0, 0, 0, 0}, 14, {});
  host.pads[7].buttons[0] = GLFW_PRESS;
  EXPECT_EQ(host.CountJoysticks(false), 4);
  Array<float> x(2), y(2), z(2);
  Array<bool> b(32);
  EXPECT_TRUE(host.PollJoystick(3, x, y, z, b));  // id 7
  EXPECT_TRUE(b[0]);
  EXPECT_FALSE(host.PollJoystick(4, x, y, z, b));

  host.pads[3].present = false;  // unplugged: its port fails until re-enumeration
  EXPECT_FALSE(host.PollJoystick(1, x, y, z, b));
  EXPECT_EQ(host.CountJoysticks(false), 4);
  EXPECT_EQ(host.CountJoysticks(true), 4);  // ids 1, 4, 7, 9
  EXPECT_TRUE(host.PollJoystick(1, x, y, z, b));
}

// Reset makes the host as new for the next application: a second start
// reaches the delegate, there is no schedule or suspension left over, and
// the joystick ports are enumerated afresh.
TEST_F(Host, ResetForgetsTheApplication) {
  for (int jid : {1, 3}) host.pads[jid] = RawPad({0, 0, 0, 0, 0}, 14, {});
  Start(60);
  PassUpdates();
  EXPECT_EQ(host.CountJoysticks(false), 2);
  host.focused = false;
  host.Pass();
  ASSERT_TRUE(host.Suspended());

  host.Reset();
  EXPECT_EQ(host.Delegate(), nullptr);
  EXPECT_FALSE(host.Started());
  EXPECT_FALSE(host.Suspended());
  EXPECT_EQ(host.UpdateRate(), 0);
  EXPECT_EQ(host.NextUpdate(), 0);
  EXPECT_TRUE(host.Focus());

  host.pads[1].present = false;  // ports come from a fresh enumeration: id 3 only
  Array<float> x(2), y(2), z(2);
  Array<bool> b(32);
  EXPECT_TRUE(host.PollJoystick(0, x, y, z, b));
  EXPECT_FALSE(host.PollJoystick(1, x, y, z, b));

  rec->Take();
  host.focused = true;
  host.SetDelegate(rec);
  host.StartGame();
  EXPECT_EQ(rec->Take(), (std::vector<std::string>{"start"}));
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

TEST_F(Host, SystemPathsMapBesideTheExecutable) {
  host.SetBaseDir("D:/x");
  struct Case {
    const char* path;
    const char* real;
  } cases[] = {
      {"kavrin://data/img/a.png", "D:/x/data/img/a.png"},
      {"kavrin://internal/s.dat", "D:/x/internal/s.dat"},
      {"kavrin://external/e.txt", "D:/x/external/e.txt"},
      {"kavrin://other/a", ""},
      {"kavrin:", ""},
      {"Kavrin://data/a", "Kavrin://data/a"},  // prefixes are case-sensitive
      {"rel/a.txt", "rel/a.txt"},
      {"/abs/a.txt", "/abs/a.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.PathToFilePath(c.path).ToUtf8(), c.real) << c.path;
  }
  EXPECT_EQ(host.OpenFile("kavrin://other/a", "rb"), nullptr);
}

TEST_F(Host, BaseDirIsTheExecutablesFolder) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string dir(exe, static_cast<size_t>(n));
  dir = dir.substr(0, dir.rfind('/'));
  EXPECT_EQ(host.BaseDir().ToUtf8(), dir);
  EXPECT_EQ(host.PathToFilePath("kavrin://data/a").ToUtf8(), dir + "/data/a");
}

}  // namespace

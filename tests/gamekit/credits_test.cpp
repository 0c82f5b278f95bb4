// The credit table and the credits screen: which row is featured and for
// how long, the keys that leave, and what the screen shows.
#include "gamekit/credits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/input.h"
#include "game/mygame.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/quor.h"
#include "tests/fixtures/harness.h"

namespace {

// An application that does what the game does for this screen: fills the
// table at creation (thirteen rows and the empty fourteenth), opens the
// screen the way the main menu does (every latch locked), and runs the
// frame cycle's clear / per-frame work / screen / publish each update.
class CreditsApp : public c_App {
 public:
  int p_OnCreate() override {
    bb_app_SetUpdateRate(60);
    bb_quor_QUOR_Img[99] = hw::MakeImage(64, 64, 128);
    bb_quor_QUOR_ImgD[99] = 128;
    bb_quor_QUOR_Font = 99;
    bb_quor_DefaultCredits();
    bb_quor_AddCredit("", "", "", "", "");
    bb_quor_LockKeys();
    bb_quor_QUOR_OptCred = SUB_CREDITS;
    return 0;
  }
  int p_OnUpdate() override {
    bb_quor_Sprtup = 0;
    bb_quor_ResetDraw();
    bb_quor_UpdateWorld();
    if (bb_quor_QUOR_OptCred == SUB_CREDITS) bb_quor_Credits();
    bb_quor_Buffer();
    return 0;
  }
  int p_OnRender() override { return bb_quor_RenderWorld(); }
};

void CreateCreditsApp() { (new CreditsApp)->m_new(); }

// Steps until the featured row changes; returns the updates taken, or -1
// when it did not change within `limit` updates.
int StepUntilNextRow(hw::Session& s, int limit = 1000) {
  const int before = bb_quor_QUOR_CredTickB;
  for (int n = 1; n <= limit; ++n) {
    s.Step();
    if (bb_quor_QUOR_CredTickB != before) return n;
  }
  return -1;
}

TEST(CreditTable, DefaultsAreThirteenRowsWithHeadings) {
  hw::ResetRuntime();
  bb_quor_DefaultCredits();
  ASSERT_EQ(bb_quor_QUOR_Creds, 13 * CREDIT_LINES);
  for (int row = 0; row < 13; ++row) {
    EXPECT_NE(bb_quor_QUOR_Cred[row * CREDIT_LINES].Length(), 0) << "row " << row;
  }
  EXPECT_EQ(bb_quor_QUOR_Cred[0].ToUtf8(), "A game by");
  EXPECT_EQ(bb_quor_QUOR_Cred[5 + 4].ToUtf8(), "\\o/yeay\\o/");
  EXPECT_EQ(bb_quor_QUOR_Cred[45 + 2].ToUtf8(), "Join the Campaign");
}

TEST(CreditTable, AppendsUntilFullThenDrops) {
  hw::ResetRuntime();
  for (int row = 0; row < CREDIT_MAX_ROWS; ++row) {
    bb_quor_AddCredit(String(row), "b", "c", "d", "e");
  }
  ASSERT_EQ(bb_quor_QUOR_Creds, 1020);
  EXPECT_EQ(bb_quor_QUOR_Cred[1015].ToUtf8(), "203");
  bb_quor_AddCredit("overflow", "b", "c", "d", "e");
  EXPECT_EQ(bb_quor_QUOR_Creds, 1020);
  for (int i = 1020; i < CREDIT_ENTRIES; ++i) EXPECT_EQ(bb_quor_QUOR_Cred[i].Length(), 0);
}

TEST(CreditsScreen, EmptyTableShowsNothingAndDoesNotFail) {
  hw::ResetRuntime();
  for (int i = 0; i < 400; ++i) bb_quor_Credits();
  EXPECT_EQ(bb_quor_QUOR_CredTickB, 0);
}

// With the defaults the featured row runs through rows 0..12 and back to
// 0: the empty fourteenth is never featured. At the top of each row's pulse
// its five lines stand at full size around the centre.
TEST(CreditsScreen, FeaturesTheThirteenRowsInTurnNeverTheEmptyOne) {
  hw::Session s(CreateCreditsApp);
  std::vector<int> featured = {bb_quor_QUOR_CredTickB};
  for (int change = 0; change < 13; ++change) {
    ASSERT_GT(StepUntilNextRow(s), 0);
    featured.push_back(bb_quor_QUOR_CredTickB);
    // Run to the middle of the pulse: A = 90, the row at full size.
    while (bb_quor_QUOR_CredTickA != 90) s.Step();
    const int b = bb_quor_QUOR_CredTickB;
    const std::string heading = bb_quor_QUOR_Cred[b].ToUtf8();
    EXPECT_TRUE(s.HasText(heading, 400, 300 - 64)) << "row " << b / 5 << ": " << s.DescribeTexts();
    EXPECT_TRUE(s.HasText(bb_quor_QUOR_Cred[b + 2].ToUtf8(), 400, 300));
  }
  EXPECT_EQ(featured, (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 0}));
  EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_CREDITS);
}

// A row stays 360 updates; holding any direction makes it 72.
TEST(CreditsScreen, HeldDirectionRunsFiveTimesAsFast) {
  struct Case {
    int key;
    int updatesPerRow;
  };
  const Case cases[] = {{0, 360}, {KEY_UP, 72}, {KEY_DOWN, 72}, {KEY_LEFT, 72}, {KEY_RIGHT, 72}};
  for (const Case& c : cases) {
    hw::Session s(CreateCreditsApp);
    if (c.key) s.KeyDown(c.key);
    ASSERT_GT(StepUntilNextRow(s), 0);  // the first row starts mid-pulse
    EXPECT_EQ(StepUntilNextRow(s), c.updatesPerRow) << "key " << c.key;
    EXPECT_EQ(StepUntilNextRow(s), c.updatesPerRow) << "key " << c.key;
  }
}

// Any accept, back or pause key, a joystick's buttons or a tap leaves; the
// key must first be released if it was held when the screen opened.
TEST(CreditsScreen, AcceptBackOrTapLeaves) {
  enum Input { KEY, JOY, TAP };
  struct Case {
    Input input;
    int code;  // key code or joystick button
  };
  const Case cases[] = {{KEY, KEY_Z},      {KEY, KEY_SPACE},  {KEY, KEY_ENTER}, {KEY, KEY_X},
                        {KEY, KEY_CONTROL}, {KEY, KEY_C},     {KEY, KEY_SHIFT}, {KEY, KEY_ESCAPE},
                        {KEY, KEY_BACKSPACE}, {JOY, 0},       {JOY, 1},         {JOY, 7},
                        {TAP, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input << " code " << c.code);
    hw::Session s(CreateCreditsApp);
    auto press = [&](bool down) {
      if (c.input == KEY) down ? s.KeyDown(c.code) : s.KeyUp(c.code);
      if (c.input == JOY) s.JoyButton(0, c.code, down);
      if (c.input == TAP) down ? s.MouseDown(400, 300) : s.MouseUp();
    };
    // Still held from the menu: nothing happens until it is released.
    press(true);
    s.Step(5);
    EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_CREDITS);
    press(false);
    s.Step(1);
    EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_CREDITS);
    press(true);
    s.Step(1);
    EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
  }
}

TEST(CreditsScreen, DirectionsDoNotLeave) {
  hw::Session s(CreateCreditsApp);
  s.Step();
  for (int key : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_W, KEY_B}) {
    s.Press(key, 3);
    s.Step();
  }
  EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_CREDITS);
}

// The main menu's "Credits" opens the screen; back returns to the menu.
TEST(CreditsScreen, OpensFromTheMainMenuAndGoesBack) {
  hw::Session s([] { (new c_MyGame)->m_new(); });
  for (int i = 0; i < 200 && bb_quor_QUOR_Loader > 0; ++i) s.Step();
  s.Step(40);
  for (int i = 0; i < 3; ++i) {  // "Start Game", "Name - ...", "Options", "Credits"
    s.Press(KEY_DOWN);
    s.Step();
  }
  s.Press(KEY_SPACE);
  s.Step();
  ASSERT_EQ(bb_quor_QUOR_OptCred, SUB_CREDITS);
  EXPECT_NE(s.FindText("A Game by"), nullptr) << s.DescribeTexts();
  s.Press(KEY_ESCAPE);
  s.Step();
  EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
  EXPECT_NE(s.FindText("> Credits"), nullptr) << s.DescribeTexts();
}

TEST(CreditsScreen, ShowsCornersListAndFooter) {
  hw::Session s(CreateCreditsApp);
  bb_quor_QUOR_Set[SET_GAMES_PLAYED] = 12;
  s.Step(2);
  EXPECT_TRUE(s.HasText("A Game by", 96, 24)) << s.DescribeTexts();
  EXPECT_TRUE(s.HasText("Created using", 800 - 96, 600 - 128));
  EXPECT_TRUE(s.HasText("Plays : 12", 796, 4));
  EXPECT_TRUE(s.HasText("800 600", 796, 26));
  // The list starts with the featured heading and wraps through the table:
  // line 13 of 17 is the empty fourteenth row, line 14 the first row again.
  EXPECT_TRUE(s.HasText("A game by", 8, 600 - 192));
  EXPECT_TRUE(s.HasText("Developed", 8, 600 - 192 + 12));
  EXPECT_TRUE(s.HasText("A game by", 8, 600 - 192 + 12 * 14));
  const hw::DrawnText* footer = s.FindText("Plays : 12");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->alpha, 1);
}

}  // namespace

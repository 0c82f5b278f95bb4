// The name-entry screen: the character cycle in both directions and its
// repeat, the cursor moves at the ends, finishing (saved, sent, latched),
// the pointer, and codes or cursor values the screen never produces.
#include "gamekit/nameentry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/input.h"
#include "game/mygame.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "tests/fixtures/harness.h"

namespace {

// An application that does what the game does around this screen: the game
// number (the save is stamped with it), a user, a font and the icons, the screen
// opened the way the main menu opens it (every latch locked, cursor 0), and
// the frame cycle's clear / per-frame work / screen / publish each update.
class NameApp : public c_App {
 public:
  int p_OnCreate() override {
    bb_app_SetUpdateRate(60);
    bb_quor_SetGameNumber(504);
    // The game's load always leaves a user id (a save without one gets a
    // new one, and with it the name "Name").
    bb_quor_QUOR_UserIDA = 20261208;
    bb_quor_QUOR_Img[99] = hw::MakeImage(64, 64, 128);
    bb_quor_QUOR_ImgD[99] = 128;
    bb_quor_QUOR_Font = 99;
    bb_quor_QUOR_Img[90] = hw::MakeImage(128, 128, 16);
    bb_quor_QUOR_ImgW[90] = bb_quor_QUOR_ImgH[90] = 128;
    bb_quor_QUOR_ImgD[90] = 16;
    bb_quor_LockKeys();
    bb_quor_QUOR_MenuPos[MENU_NAME_CURSOR] = 0;
    bb_quor_QUOR_OptCred = SUB_NAME;
    return 0;
  }
  int p_OnUpdate() override {
    bb_quor_Sprtup = 0;
    bb_quor_ResetDraw();
    bb_quor_UpdateWorld();
    if (bb_quor_QUOR_OptCred == SUB_NAME) bb_quor_EnterName();
    bb_quor_Buffer();
    return 0;
  }
  int p_OnRender() override { return bb_quor_RenderWorld(); }
};

void CreateNameApp() { (new NameApp)->m_new(); }

int& Cursor() { return bb_quor_QUOR_MenuPos[MENU_NAME_CURSOR]; }

// Name codes from text (character - 32), into slots 0.. .
void SetName(const std::string& text) {
  for (int i = 0; i < NAME_SLOTS; ++i) {
    bb_quor_QUOR_Username[i] = i < static_cast<int>(text.size()) ? text[i] - 32 : 0;
  }
}

std::string Letter(int slot) { return std::string(1, static_cast<char>(bb_quor_QUOR_Username[slot] + 32)); }

// Every test runs in its own folder: finishing writes the saved state to
// the current directory.
class NameEntry : public ::testing::Test {
 protected:
  std::string home_, dir_;

  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    char tmpl[] = "/tmp/hw-nameentry-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    remove((dir_ + "/.kavrinstate").c_str());
    rmdir(dir_.c_str());
    EXPECT_EQ(chdir(home_.c_str()), 0);
  }

  // Holds `key` and returns slot 0's letters, one per change, until `stop`
  // (inclusive) or `limit` changes; also the updates at which they changed.
  static std::string Hold(hw::Session& s, int key, char stop, std::vector<int>* when = nullptr) {
    std::string seen;
    s.KeyDown(key);
    int last = bb_quor_QUOR_Username[0];
    for (int update = 0; update < 1000 && seen.size() < 200; ++update) {
      s.Step();
      if (bb_quor_QUOR_Username[0] != last) {
        last = bb_quor_QUOR_Username[0];
        seen += Letter(0);
        if (when) when->push_back(update);
        if (seen.back() == stop) break;
      }
    }
    s.KeyUp(key);
    return seen;
  }
};

TEST_F(NameEntry, UpCyclesFromSpaceThroughCapitalsToTildeAndBackToA) {
  hw::Session s(CreateNameApp);
  std::string expected;
  for (char c = 'A'; c <= '~'; ++c) expected += c;
  std::string seen = Hold(s, KEY_UP, '~');
  seen += Hold(s, KEY_UP, 'A');
  EXPECT_EQ(seen, expected + "A");
}

TEST_F(NameEntry, DownCyclesFromSpaceThroughDigitsAndSymbolsSkippingQuestionMark) {
  hw::Session s(CreateNameApp);
  std::string expected;
  for (char c = '9'; c >= '!'; --c) expected += c;
  for (char c = '~'; c >= 'A'; --c) expected += c;
  expected += "@ ";
  EXPECT_EQ(Hold(s, KEY_DOWN, ' '), expected);
  EXPECT_EQ(expected.find('?'), std::string::npos);
  // Up from the other side of the gap: ">" goes to a space, "@" to "A".
  // (A step with nothing held first, so that the repeat starts over.)
  SetName(">");
  s.Step();
  s.Press(KEY_W);
  EXPECT_EQ(Letter(0), " ");
  SetName("@");
  s.Step();
  s.Press(KEY_UP);
  EXPECT_EQ(Letter(0), "A");
}

// Held, a letter steps at once, then after 30, 15 and every 2 updates,
// also when the key was already down as the screen opened; releasing starts
// over.
TEST_F(NameEntry, HeldKeyRepeatsAfter30Then15ThenEvery2) {
  for (bool heldAtOpening : {false, true}) {
    SCOPED_TRACE(heldAtOpening ? "held at opening" : "pressed later");
    hw::Session s(CreateNameApp);
    if (!heldAtOpening) s.Step();
    std::vector<int> when;
    Hold(s, KEY_UP, 'F', &when);
    EXPECT_EQ(when, (std::vector<int>{0, 30, 45, 47, 49, 51}));
    s.Step();
    when.clear();
    Hold(s, KEY_DOWN, 'D', &when);
    EXPECT_EQ(when, (std::vector<int>{0, 30}));
  }
}

// Cursor moves at the ends and in the middle. Each key is held for ten
// updates: a one-shot action happens once.
TEST_F(NameEntry, CursorMovesDeleteAndAdvance) {
  struct Case {
    const char* what;
    std::string name;
    int cursor;
    int key;
    int cursorAfter;
    std::string nameAfter;
  };
  const Case cases[] = {
      {"left wraps", "AB", 0, KEY_LEFT, 12, "AB"},
      {"right wraps", "AB", 12, KEY_RIGHT, 0, "AB"},
      {"left", "AB", 5, KEY_A, 4, "AB"},
      {"right", "AB", 5, KEY_D, 6, "AB"},
      {"delete at the start", "AB", 0, KEY_X, 0, " B"},
      {"delete", "ABC", 2, KEY_K, 1, "AB"},
      {"advance carries the letter", "TED", 2, KEY_Z, 3, "TEDD"},
      {"advance keeps a letter", "TEDDY", 2, KEY_SPACE, 3, "TEDDY"},
      {"advance at the end", "ABCDEFGHIJKLM", 12, KEY_J, 12, "ABCDEFGHIJKLM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hw::Session s(CreateNameApp);
    SetName(c.name);
    Cursor() = c.cursor;
    s.Step();
    s.Press(c.key, 10);
    s.Step();
    EXPECT_EQ(Cursor(), c.cursorAfter);
    std::string after;
    for (int i = 0; i < NAME_SLOTS; ++i) after += Letter(i);
    std::string expected = c.nameAfter;
    expected.resize(NAME_SLOTS, ' ');
    EXPECT_EQ(after, expected);
    EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NAME);
  }
}

// One-shot actions still held from the menu wait for a release; up and
// down are not latched and act at once.
TEST_F(NameEntry, KeysHeldAtOpeningWaitExceptUpAndDown) {
  {
    hw::Session s(CreateNameApp);
    s.KeyDown(KEY_RIGHT);
    s.Step(5);
    EXPECT_EQ(Cursor(), 0);
    s.KeyUp(KEY_RIGHT);
    s.Step();
    s.Press(KEY_RIGHT);
    EXPECT_EQ(Cursor(), 1);
  }
  {
    hw::Session s(CreateNameApp);
    s.KeyDown(KEY_UP);
    s.Step();
    EXPECT_EQ(Letter(0), "A");
  }
}

// Enter, the fourth action key, back, a joystick's back button and the
// finish button all finish: the scores are to be sent with the name, the
// screen closes, every latch is set, the cursor stays and the name is saved.
TEST_F(NameEntry, FinishingSavesTheNameWithoutAdvancing) {
  enum Input { KEY, JOY, TAP };
  struct Case {
    Input input;
    int code;
  };
  const Case cases[] = {{KEY, KEY_ENTER}, {KEY, KEY_V}, {KEY, KEY_I}, {KEY, KEY_ESCAPE},
                        {KEY, KEY_DELETE}, {JOY, 3},    {JOY, 6},    {TAP, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input << " code " << c.code);
    {
      hw::Session s(CreateNameApp);
      SetName("Bruin");
      Cursor() = 4;
      s.Step();
      if (c.input == KEY) s.Press(c.code);
      if (c.input == JOY) {
        s.JoyButton(0, c.code, true);
        s.Step();
        s.JoyButton(0, c.code, false);
      }
      if (c.input == TAP) s.Click(48, 38);
      EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
      EXPECT_EQ(bb_quor_QUOR_ForceSend, 1);
      EXPECT_EQ(Cursor(), 4);
      EXPECT_EQ(Letter(5), " ");
      for (int i = 0; i < LATCH_COUNT; ++i) {
        ASSERT_EQ(bb_quor_kdis[i], 1) << i;
        ASSERT_EQ(bb_quor_mdis[i], 1) << i;
      }
    }
    // A fresh start reads the name back.
    hw::ResetRuntime();
    bb_quor_SetGameNumber(504);
    bb_quor_Load();
    EXPECT_EQ(bb_quor_MyName().ToUtf8(), "Bruin        ");
  }
}

TEST_F(NameEntry, PointerPicksASlotAndStepsItsLetter) {
  hw::Session s(CreateNameApp);
  s.Step();
  // Slot i's box is centred on (208 + 32 i, 300); 8 units higher at the cursor.
  s.Click(208 + 32 * 5, 300);
  s.Step();
  EXPECT_EQ(Cursor(), 5);
  // The arrows above and below the cursor slot step like up and down.
  s.Click(208 + 32 * 5 - 8, 292 - 60);
  EXPECT_EQ(Letter(5), "A");
  s.Step();
  s.Click(208 + 32 * 5 - 8, 292 + 60);
  EXPECT_EQ(Letter(5), "@");
  EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NAME);
}

TEST_F(NameEntry, ShowsTitleSlotsAndAFlashingPrompt) {
  hw::Session s(CreateNameApp);
  SetName("Ted");
  s.Step();
  EXPECT_TRUE(s.HasText("Enter Your Name", 400, 300 - 128)) << s.DescribeTexts();
  EXPECT_TRUE(s.HasText("Finish", 48, 84));
  EXPECT_TRUE(s.HasText("\xC2\xAC" "I", 48, 66));
  int boxes = 0, letters = 0;
  for (const hw::Command& c : s.Commands()) {
    if (c.code == DRAW_RECT && c.p[3] == 30 && c.p[4] == 30) ++boxes;
    if (c.code == DRAW_IMAGE && c.p[0] == 99 && c.scaleX == 1 && c.rotation == 0 && c.p[3] > 0) {
      ++letters;  // the slots' glyphs; the text around them is scaled or turned
    }
  }
  EXPECT_EQ(boxes, NAME_SLOTS);
  EXPECT_EQ(letters, 3);
  // The prompt shows the keyboard's glyph for one second, the gamepad's the next.
  const int start = s.Millisecs();
  s.AdvanceClock(2000 - start % 2000 + 100);
  s.Step();
  EXPECT_EQ(bb_quor_KeyPadMouse, 1);
  s.AdvanceClock(1000);
  s.Step();
  EXPECT_EQ(bb_quor_KeyPadMouse, 0);
}

// The whole way: the main menu's name button, an edit, Enter, and after a
// restart the menu's button carries the new name.
TEST_F(NameEntry, NameEnteredFromTheMenuSurvivesARestart) {
  auto startGame = [](hw::Session& s) {
    for (int i = 0; i < 200 && bb_quor_QUOR_Loader > 0; ++i) s.Step();
    ASSERT_EQ(bb_quor_QUOR_Loader, 0);
    s.Step(40);  // the menu slides in
  };
  {
    hw::Session s([] { (new c_MyGame)->m_new(); });
    startGame(s);
    ASSERT_NE(s.FindText("Name - Enter Name   "), nullptr) << s.DescribeTexts();
    s.Press(KEY_DOWN);  // "Start Game" -> the name button
    s.Step();
    s.Press(KEY_SPACE);
    s.Step();
    ASSERT_EQ(bb_quor_QUOR_OptCred, SUB_NAME);
    EXPECT_EQ(Cursor(), 0);
    for (int i = 0; i < 4; ++i) {
      s.Press(KEY_RIGHT);
      s.Step();
    }
    s.Press(KEY_DOWN);  // space -> "9" in slot 4, after "Name"
    s.Step();
    s.Press(KEY_ENTER);
    s.Step();
    EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
    EXPECT_NE(s.FindText("> Name - Name9        "), nullptr) << s.DescribeTexts();
  }
  hw::Session s([] { (new c_MyGame)->m_new(); });
  startGame(s);
  EXPECT_NE(s.FindText("Name - Name9        "), nullptr) << s.DescribeTexts();
}

// A cursor value left by another screen and codes that only a hand-edited
// save can hold are taken in stride.
TEST_F(NameEntry, ForeignCursorAndCodesAreTamed) {
  {
    hw::Session s(CreateNameApp);
    Cursor() = 128;  // the options list's scroll target shares the entry
    s.Step();
    EXPECT_EQ(Cursor(), 0);
  }
  struct Case {
    int code;
    int key;
    char letter;
  };
  const Case cases[] = {{200, KEY_UP, 'A'}, {-3, KEY_UP, 'A'}, {95, KEY_DOWN, '9'}, {31, KEY_UP, '@'}};
  for (const Case& c : cases) {
    hw::Session s(CreateNameApp);
    bb_quor_QUOR_Username[0] = c.code;
    s.Press(c.key);
    EXPECT_EQ(Letter(0), std::string(1, c.letter)) << "code " << c.code;
  }
}

}  // namespace

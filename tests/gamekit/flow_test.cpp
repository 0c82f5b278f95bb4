// The game flow and the menus, on the real application driven by the
// scripted-session harness: loading, the main menu and its pages, starting
// each difficulty, pause, the game-over banner and the score slots, the
// options screen and the saved settings.
//
// Every test runs in a fresh temporary working directory, so the saved
// state one test writes is the only one the next session of that test
// reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/graphics.h"
#include "framework/audio.h"
#include "framework/input.h"
#include "game/mygame.h"
#include "game/records.h"
#include "gamekit/controls.h"
#include "gamekit/flow.h"
#include "gamekit/menus.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "gamekit/sound.h"
#include "host/game.h"
#include "tests/fixtures/harness.h"

namespace {

void CreateGame() { (new c_MyGame)->m_new(); }
c_MyGame* Game() { return static_cast<c_MyGame*>(bb_app__app.get()); }

const int kLoadingUpdates = 71;

class Flow : public ::testing::Test {
 protected:
  std::filesystem::path oldDir;
  std::filesystem::path dir;

  void SetUp() override {
    oldDir = std::filesystem::current_path();
    char pattern[] = "/tmp/hw-flow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(dir);
  }

  // Presses a key for one update and lets the next update see it released.
  static void Tap(hw::Session& s, int key) {
    s.Press(key);
    s.Step();
  }

  // A session past loading, on the first frame of the main menu.
  static void ToMenu(hw::Session& s) { s.Step(kLoadingUpdates + 1); }

  // From the main menu's button page into a game of the given type
  // (1 Easy, 2 Normal, 3 Hard); the difficulty cursor starts on "Normal".
  static void StartGame(hw::Session& s, int type) {
    Tap(s, KEY_ENTER);  // "Start Game"
    for (int k = 2; k < type; ++k) Tap(s, KEY_DOWN);
    for (int k = type; k < 2; ++k) Tap(s, KEY_UP);
    s.Press(KEY_ENTER);  // picks: mode 11
    s.Step();            // p_GotoGame: mode 10
  }

  // The update laid out `text` at (x, y).
  static bool Laid(const hw::Session& s, const std::string& text, float x, float y) {
    for (const hw::DrawnText& t : s.RecordedTexts()) {
      if (t.text == text && t.x == x && t.y == y) return true;
    }
    return false;
  }

  static std::string Stored() {
    FILE* f = fopen(".kavrinstate", "rb");
    if (!f) return "";
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
  }
};

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

TEST_F(Flow, LoadingTakesSeventyOneUpdatesAndTheMenuShowsOnTheSeventySecond) {
  hw::Session s(CreateGame);
  for (int u = 1; u <= kLoadingUpdates; ++u) {
    s.Step();
    ASSERT_EQ(bb_quor_QUOR_Loader, u + 1) << "update " << u;
    ASSERT_EQ(s.FindText("> Start Game"), nullptr) << "update " << u;
    if (u >= 2) {  // the font arrives with the first step's loads
      // (A list this short is not published; read what the update laid out.)
      std::string dots(u % 4 + 1, '.');
      ASSERT_TRUE(Laid(s, dots + "Loading" + dots, 400, 536)) << "update " << u;
      ASSERT_TRUE(Laid(s, std::to_string(u), 400, 568)) << "update " << u;
    }
  }
  s.Step();
  EXPECT_EQ(bb_quor_QUOR_Loader, 0);
  EXPECT_NE(s.FindText("> Start Game"), nullptr) << s.DescribeTexts();
  EXPECT_EQ(s.FindText("..Loading.."), nullptr);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_LOADED], 1);
}

TEST_F(Flow, LoadingFillsEverySlotFromTheGeneratedData) {
  // The generated files go through the game's own loaders (PNG decoding,
  // frame cutting, WAV and Ogg readers): every slot the loading table names
  // must hold what the game draws and plays.
  hw::Session s(CreateGame);
  ToMenu(s);
  const struct {
    int slot, frameW, frameH, frames;
  } images[] = {
      {1, 128, 128, 16},  {2, 36, 36, 49},    {68, 1024, 1024, 4}, {69, 1024, 512, 1},
      {70, 32, 32, 16},   {71, 32, 32, 16},   {72, 32, 32, 16},    {73, 32, 32, 16},
      {74, 32, 32, 16},   {80, 64, 64, 16},   {81, 68, 68, 49},    {82, 256, 256, 1},
      {90, 128, 128, 16}, {91, 256, 256, 4},  {95, 32, 32, 1024},  {99, 64, 64, 128},
  };
  for (auto im : images) {
    c_Image* image = bb_quor_QUOR_Img[im.slot];
    ASSERT_NE(image, nullptr) << "image slot " << im.slot;
    EXPECT_EQ(image->m_width, im.frameW) << "image slot " << im.slot;
    EXPECT_EQ(image->m_height, im.frameH) << "image slot " << im.slot;
    EXPECT_EQ(image->m_frames.Length(), im.frames) << "image slot " << im.slot;
  }
  std::vector<int> sounds = {96, 98, 99};
  for (int id = 1; id <= 6; ++id) sounds.push_back(id);
  for (int id = 10; id <= 36; ++id) sounds.push_back(id);
  for (int id = 40; id <= 56; ++id) sounds.push_back(id);
  for (int id : sounds) EXPECT_NE(bb_quor_QUOR_SFX[id], nullptr) << "sound " << id;
}

// ---------------------------------------------------------------------------
// Main menu
// ---------------------------------------------------------------------------

TEST_F(Flow, EachDifficultyStartsItsGameWithItsAllowanceAndSpeedCeiling) {
  struct Case {
    int type;
    float allowance, ceiling;
  };
  for (Case c : {Case{1, 3, 3}, Case{2, 5, 4}, Case{3, 7, 5}}) {
    SCOPED_TRACE(c.type);
    hw::Session s(CreateGame);
    ToMenu(s);
    StartGame(s, c.type);
    EXPECT_EQ(bb_quor_QUOR_GameMode, MODE_GAME);
    EXPECT_EQ(bb_quor_QUOR_GameType, c.type);
    EXPECT_EQ(bb_quor_plr[PLR_ALLOWANCE], c.allowance);
    EXPECT_EQ(bb_quor_plr[PLR_SPEED_CEILING], c.ceiling);
    EXPECT_EQ(bb_quor_plr[PLR_X], 400);
    EXPECT_EQ(bb_quor_plr[PLR_SPAWN_TIMER], 30);
    EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_PLAYING);
  }
}

TEST_F(Flow, DifficultyCursorWrapsAndHeldActionDoesNotPickOnOpening) {
  hw::Session s(CreateGame);
  ToMenu(s);
  s.KeyDown(KEY_ENTER);  // opens the list and stays held
  s.Step(10);
  EXPECT_EQ(bb_quor_QUOR_MenuPos[MENU_PAGE], 2);
  EXPECT_EQ(bb_quor_QUOR_GameMode, MODE_MENU) << "a held key must be released first";
  s.KeyUp(KEY_ENTER);
  s.Step();
  EXPECT_TRUE(s.FindText("> Normal")) << s.DescribeTexts();
  Tap(s, KEY_UP);
  Tap(s, KEY_UP);  // from "Easy" up to "Hard"
  EXPECT_TRUE(s.FindText("> Hard")) << s.DescribeTexts();
  Tap(s, KEY_DOWN);  // from "Hard" down to "Easy"
  EXPECT_TRUE(s.FindText("> Easy")) << s.DescribeTexts();
  Tap(s, KEY_ESCAPE);  // back to the buttons
  EXPECT_EQ(bb_quor_QUOR_MenuPos[MENU_PAGE], 1);
}

TEST_F(Flow, FirstTapSelectsAButtonAndASecondTapActivatesIt) {
  hw::Session s(CreateGame);
  ToMenu(s);
  s.Step(40);  // the intro has settled
  // "Options" is the third row: y = 600 - 200 + 80, text from x = 200.
  s.Click(230, 480);
  s.Step();
  EXPECT_TRUE(s.FindText("> Options")) << s.DescribeTexts();
  EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
  s.Click(230, 480);
  s.Step();
  EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_OPTIONS);
  EXPECT_EQ(s.FindText("> Options"), nullptr) << "the options screen replaces the menu";
}

// ---------------------------------------------------------------------------
// Score slots
// ---------------------------------------------------------------------------

// Best five enter above the first stored score they beat strictly; the
// latest five always take the score at the top.
TEST_F(Flow, FinishedGameRecordsItsScoreInTheBestAndLatestFive) {
  struct Case {
    const char* name;
    int score;
    std::vector<int> best;
  };
  const std::vector<int> before = {50, 40, 30, 20, 10};
  const Case cases[] = {
      {"new best", 60, {60, 50, 40, 30, 20}},
      {"tie with the best ranks below it", 50, {50, 50, 40, 30, 20}},
      {"tie in the middle", 30, {50, 40, 30, 30, 20}},
      {"between two", 35, {50, 40, 35, 30, 20}},
      {"tie with the fifth is not kept", 10, {50, 40, 30, 20, 10}},
      {"below all", 3, {50, 40, 30, 20, 10}},
  };
  hw::Session s(CreateGame);
  ToMenu(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int type = 2;
    int* slice = &bb_quor_QUOR_Score[20 * type];
    for (int k = 0; k < 5; ++k) slice[k] = before[k];
    for (int k = 0; k < 5; ++k) slice[5 + k] = 100 + k;
    bb_quor_QUOR_Set[SET_GAMES_PLAYED] = 7;
    bb_quor_QUOR_GameType = type;
    bb_quor_QUOR_GameMode = MODE_TO_MENU;
    bb_quor_plr[PLR_SCORE] = c.score + 0.75f;  // recorded truncated
    Game()->p_GotoMenu();
    EXPECT_EQ(bb_quor_QUOR_GameMode, MODE_MENU);
    EXPECT_EQ(std::vector<int>(slice, slice + 5), c.best);
    EXPECT_EQ(std::vector<int>(slice + 5, slice + 10),
              (std::vector<int>{c.score, 100, 101, 102, 103}));
    EXPECT_EQ(bb_quor_QUOR_Set[SET_GAMES_PLAYED], 8);
    EXPECT_EQ(bb_quor_QUOR_Score[20], 0) << "other game types untouched";
    // Saved: slots 40 and 45 are fields 263 and 268 of the save text (one
    // block checksum follows slot 31).
    std::string text = Stored();
    ASSERT_FALSE(text.empty());
    Array<String> fields = String(text.c_str()).Split("|");
    EXPECT_EQ(fields[222 + 40 + 1].ToInt(), c.best[0]);
    EXPECT_EQ(fields[222 + 45 + 1].ToInt(), c.score);
    EXPECT_EQ(fields[1 + SET_GAMES_PLAYED].ToInt(), 8);
  }
}

// A whole game on "Easy": the player stands still until a bear reaches
// them; the banner shows, the mode returns to the menu when its counter
// reaches 90, and the score lands in the Easy slice and the save file.
TEST_F(Flow, HugShowsTheBannerAndReturnsToTheMenuAtNinety) {
  {
  hw::Session s(CreateGame);
  ToMenu(s);
  StartGame(s, 1);
  ASSERT_EQ(bb_quor_QUOR_GameMode, MODE_GAME);
  bb_quor_plr[PLR_SCORE] = 35;  // as if seven bears had been hit

  int updates = 0;
  while (bb_quor_QUOR_EndofGame == 0 && updates < 20000) {
    s.Step();
    ++updates;
  }
  ASSERT_GT(bb_quor_QUOR_EndofGame, 0) << "no bear arrived in " << updates << " updates";
  EXPECT_EQ(bb_quor_QUOR_EndReason, END_CUDDLED);
  EXPECT_EQ(bb_quor_QUOR_EndofGame, 2) << "the banner's first frame runs in the same update";

  while (bb_quor_QUOR_EndofGame < 60) s.Step();
  // The words stand in place from n = 41 to 120.
  EXPECT_TRUE(s.HasText("You Got", 280, 264)) << s.DescribeTexts();
  EXPECT_TRUE(s.HasText("Cuddled", 520, 336)) << s.DescribeTexts();
  EXPECT_EQ(bb_quor_QUOR_Paused, 0);

  // The pause key cannot freeze the banner.
  s.Press(KEY_ESCAPE);
  EXPECT_EQ(bb_quor_QUOR_Paused, 0);

  while (bb_quor_QUOR_EndofGame < 89) s.Step();
  EXPECT_EQ(bb_quor_QUOR_GameMode, MODE_GAME);
  s.Step();
  EXPECT_EQ(bb_quor_QUOR_EndofGame, 90);
  EXPECT_EQ(bb_quor_QUOR_GameMode, MODE_TO_MENU);
  EXPECT_EQ(bb_quor_QUOR_Score[25], 0) << "not recorded before the mode changes";
  s.Step();  // p_GotoMenu
  EXPECT_EQ(bb_quor_QUOR_GameMode, MODE_MENU);
  EXPECT_EQ(bb_quor_QUOR_Score[20], 35);
  EXPECT_EQ(bb_quor_QUOR_Score[25], 35);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_GAMES_PLAYED], 1);
  EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_STOPPED);

  // The banner finishes over the menu, then clears.
  s.Step(5);
  EXPECT_TRUE(s.FindText("You Got")) << s.DescribeTexts();
  EXPECT_TRUE(s.FindText("> Easy")) << s.DescribeTexts();
  while (bb_quor_QUOR_EndofGame != 0) s.Step();
  EXPECT_EQ(s.FindText("You Got"), nullptr);
  EXPECT_EQ(bb_quor_QUOR_EndReason, 0);
  }

  // Kept across a restart.
  hw::Session again(CreateGame);
  EXPECT_EQ(bb_quor_QUOR_Score[20], 35);
  EXPECT_EQ(bb_quor_QUOR_Score[25], 35);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_GAMES_PLAYED], 1);
}

// ---------------------------------------------------------------------------
// Pause
// ---------------------------------------------------------------------------

TEST_F(Flow, PauseFreezesTheWorldAndShowsOnlyThePauseScreen) {
  hw::Session s(CreateGame);
  ToMenu(s);
  StartGame(s, 3);
  s.Step(400);  // bears are on their way
  ASSERT_EQ(bb_quor_QUOR_EndofGame, 0);
  Tap(s, KEY_ESCAPE);
  ASSERT_EQ(bb_quor_QUOR_Paused, 1);
  EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_PAUSED);

  std::vector<float> objects(bb_quor_obj, bb_quor_obj + 1010);
  std::vector<float> player(bb_quor_plr, bb_quor_plr + 100);
  s.KeyDown(KEY_LEFT);  // input does not reach the paused game
  s.Step(120);
  s.KeyUp(KEY_LEFT);
  EXPECT_EQ(std::vector<float>(bb_quor_obj, bb_quor_obj + 1010), objects);
  EXPECT_EQ(std::vector<float>(bb_quor_plr, bb_quor_plr + 100), player);
  EXPECT_TRUE(s.FindText("Paused")) << s.DescribeTexts();
  EXPECT_EQ(s.FindText("0"), nullptr) << "the score line is part of the game's frame";
  for (const hw::Command& c : s.Commands()) {
    ASSERT_FALSE(c.code == DRAW_IMAGE && (c.p[0] == 1 || c.p[0] == 2)) << "game sprite drawn";
  }

  Tap(s, KEY_ESCAPE);  // the pause key resumes
  EXPECT_EQ(bb_quor_QUOR_Paused, 0);
  EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_PLAYING);
  s.Step(30);
  EXPECT_NE(std::vector<float>(bb_quor_obj, bb_quor_obj + 1010), objects) << "bears move again";
}

TEST_F(Flow, PauseMenuResumesQuitsAndKeepsTheToyBallMoving) {
  hw::Session s(CreateGame);
  ToMenu(s);
  StartGame(s, 1);
  // The corner icon pauses.
  s.Click(10, 10);
  ASSERT_EQ(bb_quor_QUOR_Paused, 1);
  s.Step(5);
  float x0 = bb_quor_paused[TOY_BALL_X], y0 = bb_quor_paused[TOY_BALL_Y];
  s.Step();
  EXPECT_TRUE(bb_quor_paused[TOY_BALL_X] != x0 || bb_quor_paused[TOY_BALL_Y] != y0);

  // "Resume" is the cursor's first choice.
  Tap(s, KEY_ENTER);
  EXPECT_EQ(bb_quor_QUOR_Paused, 0);
  s.Step(3);

  // Paused again, the ball is served afresh instead of standing still.
  Tap(s, KEY_ESCAPE);
  ASSERT_EQ(bb_quor_QUOR_Paused, 1);
  s.Step(2);
  x0 = bb_quor_paused[TOY_BALL_X], y0 = bb_quor_paused[TOY_BALL_Y];
  s.Step();
  EXPECT_TRUE(bb_quor_paused[TOY_BALL_X] != x0 || bb_quor_paused[TOY_BALL_Y] != y0);

  // "Quit" ends the game like any other end.
  Tap(s, KEY_UP);
  Tap(s, KEY_ENTER);
  EXPECT_EQ(bb_quor_QUOR_Paused, 0);
  EXPECT_EQ(bb_quor_QUOR_EndReason, END_QUIT);
  s.Step(50);
  EXPECT_TRUE(s.FindText("Quit")) << s.DescribeTexts();
  EXPECT_TRUE(s.FindText("Game")) << s.DescribeTexts();
  while (bb_quor_QUOR_GameMode != MODE_MENU) s.Step();
  EXPECT_EQ(bb_quor_QUOR_Set[SET_GAMES_PLAYED], 1);
}

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

TEST_F(Flow, OptionsChangeTheVolumesAndTheyAreSavedOnLeaving) {
  {
    hw::Session s(CreateGame);
    ToMenu(s);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_SFX_VOLUME], 7);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 7);
    Tap(s, KEY_DOWN);
    Tap(s, KEY_DOWN);
    Tap(s, KEY_ENTER);  // "Options"
    ASSERT_EQ(bb_quor_QUOR_OptCred, SUB_OPTIONS);
    Tap(s, KEY_DOWN);
    Tap(s, KEY_DOWN);  // "SFX"
    for (int k = 0; k < 3; ++k) Tap(s, KEY_LEFT);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_SFX_VOLUME], 4);
    Tap(s, KEY_DOWN);  // "Music"
    for (int k = 0; k < 5; ++k) Tap(s, KEY_RIGHT);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 10) << "held at the top of the range";
    Tap(s, KEY_ENTER);  // accept on a slider not at 0: to 0
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 0);
    Tap(s, KEY_LEFT);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 0) << "left at 0 stays 0";
    Tap(s, KEY_ENTER);  // at 0: to 10
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 10);
    for (int k = 0; k < 2; ++k) Tap(s, KEY_LEFT);
    Tap(s, KEY_DOWN);  // "Invert Y - Left Stick": accept flips it
    Tap(s, KEY_ENTER);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_INVERT_LEFT_Y], 0);
    EXPECT_TRUE(s.FindText("   Standard")) << s.DescribeTexts();
    EXPECT_TRUE(Stored().empty()) << "nothing saved while the screen is open";
    Tap(s, KEY_ESCAPE);
    EXPECT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
    EXPECT_FALSE(Stored().empty());
  }
  hw::Session s(CreateGame);  // a restart reads them back
  EXPECT_EQ(bb_quor_QUOR_Set[SET_SFX_VOLUME], 4);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 8);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_INVERT_LEFT_Y], 0);
}

TEST_F(Flow, HotKeysToggleTheFrameRateLineAndScreenshotMode) {
  hw::Session s(CreateGame);
  ToMenu(s);
  Tap(s, KEY_F1);
  EXPECT_EQ(bb_quor_QUOR_DebugMode, 1);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_SHOW_FRAMERATE], 1);
  Tap(s, KEY_F2);
  EXPECT_EQ(bb_quor_QUOR_ScreenshotMode, 1);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_SCREENSHOT_MODE], 1);
  Tap(s, KEY_F1);
  EXPECT_EQ(bb_quor_QUOR_DebugMode, 0);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_SHOW_FRAMERATE], 0);
}

}  // namespace

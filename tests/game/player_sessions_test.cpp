// test-label: xvfb serial
// End to end, grouped by what a player does: the real huddlewick binary on
// the X display, driven with keys and the mouse through xdotool (the shared
// fixture, tests/fixtures/game_driver.h). Every session keeps its
// screenshots in <build>/test-output/e2e-session-*.png.
//
// A screen is told by what only it draws: the main menu's olive and brown
// panel over most of the window, the game's green ledge; the options and
// the name entry by the save they write when left; quitting by the exit
// status. Each session starts a fresh game in a scratch folder and talks to
// no score service.
//
// Time: each session takes 10 to 30 s.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/game_driver.h"

namespace {

namespace fs = std::filesystem;
using e2e::SaveFields;
using e2e::Shot;
using e2e::Sleep;

// Save-text fields the sessions read.
const int kSfxField = SAVE_SETTINGS + SET_SFX_VOLUME;
const int kMusicField = SAVE_SETTINGS + SET_MUSIC_VOLUME;
const int kFrameRateField = SAVE_SETTINGS + SET_SHOW_FRAMERATE;
const size_t kSaveFields = SAVE_FIELD_COUNT;

// The main menu's button page: the panel's two halves cover the window.
bool IsMenu(const Shot& s) {
  return s.Fraction([](int r, int g, int b) { return r > 60 && g > 40 && b < r - 20; }) > 0.3;
}
// The game: the ledge's light green grass across the window.
bool IsGame(const Shot& s) {
  auto grass = [](int r, int g, int b) { return g > 170 && g > r + 40 && g > b + 60; };
  return s.Count(0, 126, 800, 142, grass) > s.Count(0, 126, 800, 142, [](int, int, int) {
    return true;
  }) / 2;
}
// The paddle of the pause toy and the in-game score line share this green.
bool IsToyGreen(int r, int g, int b) { return g > 180 && g > r + 80 && g > b + 60; }

class PlayerSession : public e2e::GameTest {
 protected:
  fs::path Save() const { return dir / ".kavrinstate"; }
  // Quits with F4, expecting status 0.
  void QuitWithF4() {
    ASSERT_TRUE(game.Running()) << Log();
    Key("F4");
    EXPECT_EQ(game.Wait(10), 0) << Log();
  }
  // From the main menu: a game of "Normal", running once this returns.
  void StartNormalGame() {
    Key("Return");
    Sleep(0.6);
    Key("Return");
    Sleep(1.5);
  }
};

// ---------------------------------------------------------------------------
// Menu navigation, by keys and by mouse
// ---------------------------------------------------------------------------

// One scripted step: a key, or a click on virtual (x, y).
struct Step {
  std::string key;  // empty for a click
  double x = 0, y = 0;
};
Step K(const std::string& key) { return {key}; }
Step C(double x, double y) { return {"", x, y}; }
// Main-menu row: the buttons start at y 400, 40 apart, left-aligned at x
// 200; a click a little into the label hits it.
Step Row(int row) { return C(240, 400 + 40 * row); }

enum class Ends { Menu, Game, Exited };

struct MenuCase {
  const char* name;
  std::vector<Step> steps;
  int away;    // after this many steps the menu's button page must be gone (0: no check)
  Ends ends;   // what the window shows after all of them
  bool saves;  // whether the session wrote the save
};
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuNavigation : public PlayerSession, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuNavigation, ReachesItsScreen) {
  const MenuCase& c = GetParam();
  ASSERT_TRUE(Launch());
  ASSERT_TRUE(IsMenu(Screenshot(std::string("session-") + c.name + "-start")))
      << "no main menu at the start";
  for (size_t i = 0; i < c.steps.size() && game.Running(); ++i) {
    const Step& step = c.steps[i];
    if (step.key.empty()) {
      Click(step.x, step.y);
    } else {
      Key(step.key);
    }
    Sleep(0.7);  // a page change slides for half a second
    if (static_cast<int>(i) + 1 == c.away) {
      EXPECT_FALSE(IsMenu(Screenshot(std::string("session-") + c.name + "-away")))
          << "still on the main menu's buttons after step " << c.away;
    }
  }
  if (c.ends == Ends::Exited) {
    EXPECT_EQ(game.Wait(10), 0) << Log();
  } else {
    Sleep(0.8);
    Shot end = Screenshot(std::string("session-") + c.name);
    EXPECT_EQ(IsMenu(end), c.ends == Ends::Menu) << "the main menu's panel";
    EXPECT_EQ(IsGame(end), c.ends == Ends::Game) << "the game's ledge";
    QuitWithF4();
  }
  EXPECT_EQ(fs::exists(Save()), c.saves) << "the save file";
}

// Rows of the main menu: 0 Start Game, 1 Name, 2 Options, 3 Credits, 4 Quit.
// A click on a row that is not the cursor's only selects it; a second
// click activates it. The difficulty list opens on "Normal" (items at
// (360, 456), (360, 504), (360, 552)), its back button sits at (64, 64).
INSTANTIATE_TEST_SUITE_P(
    Sessions, MenuNavigation,
    ::testing::Values(
        MenuCase{"keys-start-easy", {K("Return"), K("Up"), K("Return")}, 1, Ends::Game, false},
        MenuCase{"mouse-start-hard", {Row(0), C(360, 552), C(360, 552)}, 1, Ends::Game, false},
        MenuCase{"keys-difficulty-back", {K("Return"), K("Escape")}, 1, Ends::Menu, false},
        MenuCase{"mouse-difficulty-back", {Row(0), C(64, 64)}, 1, Ends::Menu, false},
        MenuCase{"keys-options-back", {K("Down"), K("Down"), K("Return"), K("Return")}, 3,
                 Ends::Menu, true},
        MenuCase{"mouse-options-back", {Row(2), Row(2), K("Escape")}, 2, Ends::Menu, true},
        MenuCase{"keys-credits-back",
                 {K("Up"), K("Down"), K("Down"), K("Down"), K("Return"), K("Escape")}, 5,
                 Ends::Menu, false},
        MenuCase{"mouse-credits-back", {Row(3), Row(3), C(400, 300)}, 2, Ends::Menu, false},
        MenuCase{"keys-name-entry-back", {K("Down"), K("Return"), K("Return")}, 2, Ends::Menu,
                 true},
        MenuCase{"keys-quit", {K("Down"), K("Down"), K("Down"), K("Down"), K("Return")}, 0,
                 Ends::Exited, false},
        MenuCase{"mouse-quit", {Row(4), Row(4)}, 0, Ends::Exited, false}),
    [](const ::testing::TestParamInfo<MenuCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

// ---------------------------------------------------------------------------
// Options, the frame-rate line and the name: kept across a restart
// ---------------------------------------------------------------------------

TEST_F(PlayerSession, OptionsAndNameAreStillThereAfterARestart) {
  ASSERT_TRUE(Launch());
  Shot plain = Screenshot("session-restart-menu");
  // F1 shows the frame-rate line at the bottom left.
  Key("F1");
  Sleep(0.5);
  Shot withRate = Screenshot("session-restart-framerate");
  EXPECT_GT(e2e::ChangedShare(withRate, plain, 8, 540, 400, 590), 0.01) << "no frame-rate line";

  // Options opened and left at once: the save holds the defaults (and F1's
  // choice).
  Key("Down");
  Key("Down");
  Key("Return");
  Sleep(0.8);
  Key("Return");  // the cursor starts on "Back"
  Sleep(0.5);
  std::vector<std::string> defaults = SaveFields(Save());
  ASSERT_EQ(defaults.size(), kSaveFields) << "no save after the options";
  EXPECT_EQ(defaults[kFrameRateField], "1");

  // Again (the menu's cursor stayed on "Options"): SFX three steps down,
  // music two, then "Back".
  Key("Return");
  Sleep(0.8);

  for (const char* key : {"Down", "Down", "Left", "Left", "Left", "Down", "Left", "Left", "Up",
                          "Up", "Up"}) {
    Key(key);
    Sleep(0.15);
  }
  Screenshot("session-restart-options");
  Key("Return");
  Sleep(0.5);
  std::vector<std::string> changed = SaveFields(Save());
  ASSERT_EQ(changed.size(), kSaveFields);
  int sfx = std::max(0, std::stoi(defaults[kSfxField]) - 3);
  int music = std::max(0, std::stoi(defaults[kMusicField]) - 2);
  EXPECT_EQ(changed[kSfxField], std::to_string(sfx));
  EXPECT_EQ(changed[kMusicField], std::to_string(music));
  EXPECT_NE(changed[kSfxField] + changed[kMusicField],
            defaults[kSfxField] + defaults[kMusicField])
      << "the options changed nothing";

  // A name: one letter up from the default "Name" makes "Oame".
  Key("Up");
  Key("Up");
  EnterName();
  std::vector<std::string> named = SaveFields(Save());
  ASSERT_EQ(named.size(), kSaveFields);
  EXPECT_EQ(named[SAVE_NAME], std::to_string('O' - 32));
  QuitWithF4();

  // The restarted game shows the frame-rate line from the start; its name
  // screen, left at once, saves again what the game loaded.
  ASSERT_TRUE(Launch());
  Shot restarted = Screenshot("session-restart-again");
  EXPECT_GT(e2e::ChangedShare(restarted, plain, 8, 540, 400, 590), 0.01)
      << "the frame-rate line is gone after the restart";
  Key("Down");  // from "Start Game" to the name row
  Key("Return");
  Sleep(0.8);
  Key("Return");  // finished, unchanged
  Sleep(0.5);
  std::vector<std::string> again = SaveFields(Save());
  ASSERT_EQ(again.size(), kSaveFields);
  for (int field : {kSfxField, kMusicField, kFrameRateField, int{SAVE_NAME}}) {
    EXPECT_EQ(again[field], named[field]) << "field " << field;
  }
  QuitWithF4();
}

// ---------------------------------------------------------------------------
// Hot keys: F11 fullscreen and back, F2 screenshot mode
// ---------------------------------------------------------------------------

TEST_F(PlayerSession, F11SwitchesToFullscreenAndBack) {
  ASSERT_TRUE(Launch());
  int screenW = 0, screenH = 0;
  {
    std::string size = e2e::Tool({"xdotool", "getdisplaygeometry"});
    ASSERT_EQ(sscanf(size.c_str(), "%d %d", &screenW, &screenH), 2) << size;
  }
  // Each switch opens a new window.
  Key("F11");
  Sleep(1.5);
  ASSERT_TRUE(FindWindow(game));
  EXPECT_EQ(ww, screenW);
  EXPECT_EQ(wh, screenH);
  Shot full = Screenshot("session-fullscreen");
  EXPECT_TRUE(IsMenu(full)) << "the menu is not drawn over the whole screen";

  Key("F11");
  Sleep(1.5);
  ASSERT_TRUE(FindWindow(game));
  EXPECT_EQ(ww, 640);
  EXPECT_EQ(wh, 480);
  EXPECT_TRUE(IsMenu(Screenshot("session-windowed-again")));
  QuitWithF4();
}

TEST_F(PlayerSession, F2HidesTheScoreLineInAGame) {
  ASSERT_TRUE(Launch());
  StartNormalGame();
  auto scoreLine = [](const Shot& s) { return s.Count(340, 0, 460, 34, IsToyGreen); };
  Shot shown = Screenshot("session-f2-before");
  ASSERT_TRUE(IsGame(shown));
  EXPECT_GT(scoreLine(shown), 15) << "no score line";
  Key("F2");
  Sleep(0.4);
  Shot hidden = Screenshot("session-f2-hidden");
  EXPECT_TRUE(IsGame(hidden));
  EXPECT_LT(scoreLine(hidden), 5) << "the score line stays in screenshot mode";
  Key("F2");
  Sleep(0.4);
  EXPECT_GT(scoreLine(Screenshot("session-f2-shown-again")), 15);
  QuitWithF4();
}

// ---------------------------------------------------------------------------
// The pause screen's toy
// ---------------------------------------------------------------------------

TEST_F(PlayerSession, PauseToyTurnsItsPaddleAndResumeGoesBackToTheGame) {
  ASSERT_TRUE(Launch());
  StartNormalGame();
  Key("Escape");
  Sleep(0.8);
  // The paddle: 33 green dots on a ring of radius 196 around (544, 300),
  // first at its top, over the ledge. Held left turns it four degrees an
  // update, out of the ledge's band into the box below it, where only the
  // small ball shares its green.
  const double x0 = 340, y0 = 150, x1 = 750, y1 = 504;
  auto toyMoved = [](const unsigned char* p, const unsigned char* q) {
    return IsToyGreen(p[0], p[1], p[2]) != IsToyGreen(q[0], q[1], q[2]);
  };
  Shot paused = Screenshot("session-pause");
  Key("Left", 1.0);
  Shot turned = Screenshot("session-pause-turned");
  EXPECT_GT(turned.Changed(paused, x0, y0, x1, y1, toyMoved), 800)
      << "holding left did not turn the paddle";
  long toy = turned.Count(x0, y0, x1, y1, IsToyGreen);
  // The cursor starts on "Resume".
  Key("Return");
  Sleep(0.8);
  Shot resumed = Screenshot("session-resumed");
  EXPECT_TRUE(IsGame(resumed));
  EXPECT_LT(resumed.Count(x0, y0, x1, y1, IsToyGreen), toy / 4) << "the toy is still shown";
  QuitWithF4();
}

// ---------------------------------------------------------------------------
// Ways out
// ---------------------------------------------------------------------------

TEST_F(PlayerSession, TheCloseButtonEndsWithStatusZero) {
  ASSERT_TRUE(Launch());
  // What the window manager sends when its close button is pressed.
  e2e::Tool({TestBinDir() + "/xclient", "close", window});
  EXPECT_EQ(game.Wait(10), 0) << Log();
}

// ---------------------------------------------------------------------------
// Rough machines: no sound device, missing files, a read-only folder
// ---------------------------------------------------------------------------

enum class Setup {
  None,          // the build's game and data as they are
  MissingFiles,  // a copy of the game whose data lacks one image and one sound
  ReadOnly,      // started in a folder it cannot write to
};

struct RoughCase {
  const char* name;
  std::vector<std::string> env;
  Setup setup;
};
void PrintTo(const RoughCase& c, std::ostream* os) { *os << c.name; }

class RoughMachine : public PlayerSession, public ::testing::WithParamInterface<RoughCase> {};

// The game reaches its menu, leaves the options (which saves), plays a game
// through the pause screen (its rings, its sounds) and quits with status 0,
// printing no error on the way.
TEST_P(RoughMachine, GamePlaysOn) {
  const RoughCase& c = GetParam();
  std::string exe;
  fs::path where = dir;
  int runAs = -1;
  if (c.setup == Setup::MissingFiles) {
    // The data folder is found beside the executable: a copy of both.
    fs::path copy = dir / "copy";
    fs::create_directories(copy);
    fs::copy_file(TestBinDir() + "/huddlewick", copy / "huddlewick");
    fs::copy(TestBinDir() + "/data", copy / "data", fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(copy / "data/common/circle.png"));  // the pause screen's rings
    ASSERT_TRUE(fs::remove(copy / "data/common/098.wav"));     // the cursor's click
    exe = (copy / "huddlewick").string();
  } else if (c.setup == Setup::ReadOnly) {
    where = dir / "read-only";
    fs::create_directories(where);
    fs::permissions(where, fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Root writes anywhere: the game then runs as nobody, who cannot.
    if (geteuid() == 0) runAs = 65534;
  }
  ASSERT_TRUE(Launch(c.env, exe, where, runAs));
  std::string name = std::string("session-") + c.name;
  EXPECT_TRUE(IsMenu(Screenshot(name + "-menu"))) << "no menu";

  Key("Down");
  Key("Down");
  Key("Return");  // the options
  Sleep(0.8);
  Key("Return");  // "Back": saves
  Sleep(0.5);
  ASSERT_TRUE(game.Running()) << Log();
  EXPECT_EQ(fs::exists(where / ".kavrinstate"), c.setup != Setup::ReadOnly);

  Key("Up");
  Key("Up");
  StartNormalGame();
  EXPECT_TRUE(IsGame(Screenshot(name + "-game"))) << "no game";
  Key("Escape");
  Sleep(0.8);
  Screenshot(name + "-pause");
  Key("Down");  // a cursor move plays its click
  Key("Up");
  Key("Return");
  Sleep(0.8);
  EXPECT_TRUE(IsGame(Screenshot(name + "-resumed"))) << "no game after the pause";
  QuitWithF4();
  EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RoughMachine,
    ::testing::Values(
        // No OpenAL backend can open a device.
        RoughCase{"no-sound-device", {"ALSOFT_DRIVERS=no-such-driver"}, Setup::None},
        RoughCase{"missing-image-and-sound", {}, Setup::MissingFiles},
        RoughCase{"read-only-folder", {}, Setup::ReadOnly}),
    [](const ::testing::TestParamInfo<RoughCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

}  // namespace

// The profile and the save text: round trip, the three check values and
// their recovery rules, the user id, and the scramble.
#include "gamekit/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app.h"
#include "game/mygame.h"
#include "game/records.h"
#include "gamekit/flow.h"
#include "host/game.h"
#include "tests/fixtures/harness.h"

namespace {

// A host that keeps the saved state in memory and stands still in time:
// 8 December 2026, 13:05:09.
class MemoryHost : public BBGame {
 public:
  String stored;
  int SaveState(String state) override {
    stored = state;
    return 0;
  }
  String LoadState() override { return stored; }
  int Millisecs() override { return 4242; }
  void GetDate(Array<int> date) override {
    const int now[] = {2026, 12, 8, 13, 5, 9, 0};
    for (int i = 0; i < date.Length() && i < 7; ++i) date[i] = now[i];
  }
};

class Profile : public ::testing::Test {
 protected:
  MemoryHost host;

  void SetUp() override {
    hw::ResetRuntime();    // the collector started, every global at its initial value
    BBGame::_game = &host;  // until the next ResetRuntime
    bb_quor_SetGameNumber(504);
    bb_quor_SetKeyword("Xkmy iqki mjm hxijz ynog yosc wrkdf qlocki evening gentle");
  }

  // A full profile with distinctive values everywhere, each one the game
  // could have written itself (the loader clamps the others).
  void Fill() {
    for (int i = 0; i < SET_SAVED_COUNT; ++i) bb_quor_QUOR_Set[i] = (i * 37) % 11 - 3;
    bb_quor_QUOR_Set[SET_MUSIC_VOLUME] = 3;
    bb_quor_QUOR_Set[SET_SFX_VOLUME] = 9;
    bb_quor_QUOR_Set[SET_GAMES_PLAYED] = 123456;
    bb_quor_QUOR_Set[SET_INVERT_LEFT_Y] = 0;
    bb_quor_QUOR_Set[SET_INVERT_RIGHT_Y] = 1;
    bb_quor_QUOR_Set[SET_OVERSCAN] = 0;
    bb_quor_QUOR_Set[SET_SHOW_FRAMERATE] = 1;
    bb_quor_QUOR_Set[SET_SCREENSHOT_MODE] = 0;   // load always clears it
    bb_quor_QUOR_Set[SET_LOADED] = 1;
    for (int i = 0; i < USERNAME_COUNT; ++i) bb_quor_QUOR_Username[i] = 33 + i;
    bb_quor_QUOR_UserIDA = 20251231;
    bb_quor_QUOR_UserIDB = 235959999;
    for (int m = 0; m < SCORE_COUNT; ++m) bb_quor_QUOR_Score[m] = (m * 7919) % 100000;
  }

  // The stored text with one field replaced.
  void Tamper(int field, const char* value) {
    Array<String> f = host.stored.Split("|");
    f[field] = value;
    host.stored = String("|").Join(f);
  }
};

TEST_F(Profile, FreshStartHasNoNameAndTodaysId) {
  bb_quor_Load();
  EXPECT_EQ(bb_quor_MyName().ToUtf8(), "Enter Name   ");
  std::string id = bb_quor_MyUserID().ToUtf8();
  ASSERT_EQ(id.size(), 17u);
  EXPECT_EQ(id.substr(0, 14), "20261208130509");
  EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 7);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_INVERT_RIGHT_Y], 1);
}

TEST_F(Profile, TextLayout) {
  String text = bb_quor_SaveText();
  EXPECT_TRUE(text.StartsWith("QUOR_v2.0|"));
  EXPECT_TRUE(text.EndsWith("|"));
  EXPECT_EQ(text.Split("|").Length(), SAVE_FIELD_COUNT + 1);  // the last piece is empty
  EXPECT_EQ(bb_quor_QUOR_Set[SET_GAME_NUMBER], 504);
}

TEST_F(Profile, SaveThenLoadRestoresEverything) {
  Fill();
  bb_quor_Save();
  int set[SET_SAVED_COUNT], name[USERNAME_COUNT];
  std::copy(bb_quor_QUOR_Set, bb_quor_QUOR_Set + SET_SAVED_COUNT, set);
  std::copy(bb_quor_QUOR_Username, bb_quor_QUOR_Username + USERNAME_COUNT, name);
  std::vector<int> scores(bb_quor_QUOR_Score, bb_quor_QUOR_Score + SCORE_COUNT);

  for (int& s : bb_quor_QUOR_Score) s = 1;
  bb_quor_Load();
  for (int i = 0; i < SET_SAVED_COUNT; ++i) EXPECT_EQ(bb_quor_QUOR_Set[i], set[i]) << "setting " << i;
  for (int i = 0; i < USERNAME_COUNT; ++i) EXPECT_EQ(bb_quor_QUOR_Username[i], name[i]);
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20251231);
  EXPECT_EQ(bb_quor_QUOR_UserIDB, 235959999);
  EXPECT_EQ(std::vector<int>(bb_quor_QUOR_Score, bb_quor_QUOR_Score + SCORE_COUNT), scores);
}

// The writer and reader limited to the first blocks of scores give the head
// of the whole text, and read it as the whole reader does.
TEST_F(Profile, PartTextIsTheHeadOfTheWholeText) {
  const int part = 2 * SCORE_BLOCK;
  Fill();
  const String whole = bb_quor_SaveText();
  const String head = bb_quor_SaveTextPart(part);
  EXPECT_TRUE(whole.StartsWith(head));
  EXPECT_EQ(head.Split("|").Length(), SAVE_SCORES + part + 2 + 1);  // two block checks, the empty end

  for (int& s : bb_quor_QUOR_Score) s = 1;
  bb_quor_LoadText(head, part);
  const std::vector<int> fromPart(bb_quor_QUOR_Score, bb_quor_QUOR_Score + part);
  EXPECT_EQ(bb_quor_QUOR_Score[part], 1);  // past the part: as it was
  for (int& s : bb_quor_QUOR_Score) s = 1;
  host.stored = head;
  bb_quor_Load();
  EXPECT_EQ(std::vector<int>(bb_quor_QUOR_Score, bb_quor_QUOR_Score + part), fromPart);
}

// Check values worked out by hand from the rules in profile.h, for game
// number 504 (moduli 1504 and 12 829), so a slip in the arithmetic shows
// even though the writer and the reader would agree with each other.
TEST_F(Profile, CheckValuesAreTheDocumentedSums) {
  struct {
    const char* what;
    int set0, set1;  // settings 0 and 1; all others 0 but entry 6, stamped 504
    int score0, scoreAll;  // score 0, and every other score of block 0
    int settingsCheck, profileCheck, blockCheck;
  } cases[] = {
      // 7 - 3 + 504; ids 20261208 and 130509042: 824, then 266; 528 + 32 * 504 = 16656 -> 3827
      {"small values", 7, -3, 0, 0, 508, 266, 3827},
      // 2000 rem 1504 = 496, - 3, + 504; 528 + 32 * (100 + 504) = 19856 -> 7027
      {"wrapping sums", 2000, -3, 100, 100, 997, 266, 7027},
      // 1 - 20000 + 504 = -19495 rem 12829 = -6666 (the sign follows the
      // dividend), then + 527 + 31 * 504 = 9485
      {"negative remainder", 7, -3, -20000, 0, 508, 266, 9485},
  };
  for (const auto& c : cases) {
    std::fill(bb_quor_QUOR_Set, bb_quor_QUOR_Set + SET_SAVED_COUNT, 0);
    bb_quor_QUOR_Set[0] = c.set0;
    bb_quor_QUOR_Set[1] = c.set1;
    std::fill(bb_quor_QUOR_Username, bb_quor_QUOR_Username + USERNAME_COUNT, 0);
    bb_quor_QUOR_UserIDA = 20261208;
    bb_quor_QUOR_UserIDB = 130509042;
    std::fill(bb_quor_QUOR_Score, bb_quor_QUOR_Score + SCORE_COUNT, c.scoreAll);
    bb_quor_QUOR_Score[0] = c.score0;

    Array<String> f = bb_quor_SaveText().Split("|");
    EXPECT_EQ(f[SAVE_SETTINGS_CHECK].ToInt(), c.settingsCheck) << c.what;
    EXPECT_EQ(f[SAVE_PROFILE_CHECK].ToInt(), c.profileCheck) << c.what;
    EXPECT_EQ(f[SAVE_SCORES + SCORE_BLOCK].ToInt(), c.blockCheck) << c.what;
  }
}

TEST_F(Profile, TamperedScoreZeroesExactlyItsBlock) {
  struct {
    int slot;
    bool detected;
  } cases[] = {{0, true}, {31, true}, {32, true}, {5000, true}, {9983, true}, {9984, false}, {9999, false}};
  for (auto c : cases) {
    Fill();
    bb_quor_Save();
    std::vector<int> before(bb_quor_QUOR_Score, bb_quor_QUOR_Score + SCORE_COUNT);
    Tamper(SAVE_SCORES + c.slot + c.slot / SCORE_BLOCK, "123");
    bb_quor_Load();
    int block = c.slot / SCORE_BLOCK;
    for (int m = 0; m < SCORE_COUNT; ++m) {
      int expected = before[m];
      if (m == c.slot && !c.detected) expected = 123;
      if (c.detected && m / SCORE_BLOCK == block) expected = 0;
      ASSERT_EQ(bb_quor_QUOR_Score[m], expected) << "tampered slot " << c.slot << ", slot " << m;
    }
  }
}

TEST_F(Profile, TamperedNameGivesANewId) {
  Fill();
  bb_quor_Save();
  Tamper(SAVE_NAME + 6, "40");  // name code 6
  bb_quor_Load();
  EXPECT_EQ(bb_quor_MyName().ToUtf8().substr(0, 4), "Name");
  EXPECT_EQ(bb_quor_QUOR_Username[6], 40);  // codes past the fourth stay as read
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20261208);
  EXPECT_EQ(bb_quor_QUOR_UserIDB / 1000, 130509);
}

// A save with a valid checksum but no user (date half 0) gets a new id on
// load; the new time is added onto the time half that was read.
TEST_F(Profile, SavedProfileWithoutAnIdGetsOne) {
  Fill();
  bb_quor_QUOR_UserIDA = 0;
  bb_quor_QUOR_UserIDB = 5;
  bb_quor_Save();
  bb_quor_Load();
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20261208);
  const int added = bb_quor_QUOR_UserIDB - 5 - 130509000;  // 13:05:09 and a random 0..999
  EXPECT_GE(added, 0);
  EXPECT_LE(added, 999);
  // As for any new user, the first four name codes read "Name"; the rest stay.
  EXPECT_EQ(bb_quor_MyName().ToUtf8().substr(0, 4), "Name");
  EXPECT_EQ(bb_quor_QUOR_Username[6], 33 + 6);
}

// A crafted text whose checksums all hold still gets only values the game
// writes itself, so nothing computed from them later can overflow (the
// sanitized build aborts on signed overflow).
TEST_F(Profile, HostileValuesWithValidChecksumsAreClampedToWhatTheGameWrites) {
  struct {
    const char* what;
    int* slot;
    int stored;
    int loaded;
  } cases[] = {
      {"music below the slider", &bb_quor_QUOR_Set[SET_MUSIC_VOLUME], -1, 0},
      {"music above the slider", &bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 11, 10},
      {"effects at INT_MIN", &bb_quor_QUOR_Set[SET_SFX_VOLUME], INT_MIN, 0},
      {"effects at INT_MAX", &bb_quor_QUOR_Set[SET_SFX_VOLUME], INT_MAX, 10},
      {"games played at INT_MAX", &bb_quor_QUOR_Set[SET_GAMES_PLAYED], INT_MAX, GAMES_PLAYED_MAX},
      {"games played negative", &bb_quor_QUOR_Set[SET_GAMES_PLAYED], -5, 0},
      {"games played in range", &bb_quor_QUOR_Set[SET_GAMES_PLAYED], GAMES_PLAYED_MAX, GAMES_PLAYED_MAX},
      {"left inversion 2", &bb_quor_QUOR_Set[SET_INVERT_LEFT_Y], 2, 1},
      {"right inversion INT_MIN", &bb_quor_QUOR_Set[SET_INVERT_RIGHT_Y], INT_MIN, 0},
      {"overscan negative", &bb_quor_QUOR_Set[SET_OVERSCAN], -3, 0},
      {"overscan INT_MIN", &bb_quor_QUOR_Set[SET_OVERSCAN], INT_MIN, 0},
      {"overscan positive", &bb_quor_QUOR_Set[SET_OVERSCAN], 7, 0},
      {"frame-rate line INT_MIN", &bb_quor_QUOR_Set[SET_SHOW_FRAMERATE], INT_MIN, 0},
      {"frame-rate line 2", &bb_quor_QUOR_Set[SET_SHOW_FRAMERATE], 2, 1},
      {"loaded flag 5", &bb_quor_QUOR_Set[SET_LOADED], 5, 1},
      {"an entry nothing reads", &bb_quor_QUOR_Set[40], INT_MIN, INT_MIN},
      {"name code near INT_MAX", &bb_quor_QUOR_Username[0], INT_MAX - 31, 0},
      {"name code past the font", &bb_quor_QUOR_Username[5], 95, 0},
      {"name code negative", &bb_quor_QUOR_Username[12], -1, 0},
      {"unshown name code INT_MIN", &bb_quor_QUOR_Username[15], INT_MIN, 0},
      {"name code '~'", &bb_quor_QUOR_Username[6], 94, 94},
      {"name code '?'", &bb_quor_QUOR_Username[7], 31, 31},
      {"negative best score", &bb_quor_QUOR_Score[40], -1, 0},
      {"unchecked last score INT_MIN", &bb_quor_QUOR_Score[9999], INT_MIN, 0},
      {"large score", &bb_quor_QUOR_Score[41], INT_MAX, INT_MAX},
  };
  for (const auto& c : cases) {
    Fill();
    *c.slot = c.stored;
    bb_quor_Save();
    *c.slot = 77;
    bb_quor_Load();
    EXPECT_EQ(*c.slot, c.loaded) << c.what;
    EXPECT_EQ(bb_quor_QUOR_UserIDA, 20251231) << c.what << ": the checks held";
    EXPECT_EQ(bb_quor_QUOR_DebugMode, bb_quor_QUOR_Set[SET_SHOW_FRAMERATE]) << c.what;
    EXPECT_EQ(bb_quor_MyName().Length(), USERNAME_SHOWN) << c.what;
  }
}

TEST_F(Profile, BadSettingsChecksumReappliesDefaultsOverTheValuesRead) {
  Fill();
  bb_quor_QUOR_Set[SET_MUSIC_VOLUME] = 3;
  bb_quor_QUOR_Set[40] = 9;
  bb_quor_Save();
  Tamper(SAVE_SETTINGS_CHECK, "1");
  bb_quor_Load();
  EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 7);  // a default
  EXPECT_EQ(bb_quor_QUOR_Set[40], 9);                // not a default: kept
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20251231);         // the rest still loads
}

TEST_F(Profile, ForeignEmptyOrOtherGamesTextGivesDefaults) {
  Fill();
  bb_quor_Save();
  String ours = host.stored;

  const char* texts[] = {"", "garbage", "QUOR_v1.0|1|2|3|"};
  for (const char* t : texts) {
    host.stored = t;
    for (int& s : bb_quor_QUOR_Score) s = 77;
    bb_quor_Load();
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], 7) << t;
    EXPECT_EQ(bb_quor_QUOR_UserIDA, 20261208) << t;
    EXPECT_EQ(bb_quor_QUOR_Score[100], 77) << t;  // nothing read
  }

  // Another title's stamp: the settings load, then defaults; nothing else.
  // Its settings are clamped all the same.
  host.stored = ours;
  Tamper(SAVE_SETTINGS + SET_GAME_NUMBER, "505");
  Tamper(SAVE_SETTINGS + SET_GAMES_PLAYED, "2147483647");
  Tamper(SAVE_SETTINGS + SET_SCREENSHOT_MODE, "-2147483648");  // the options row subtracts 1
  for (int& s : bb_quor_QUOR_Score) s = 77;
  bb_quor_Load();
  EXPECT_EQ(bb_quor_QUOR_Score[100], 77);
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20261208);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_GAMES_PLAYED], GAMES_PLAYED_MAX);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_SCREENSHOT_MODE], 0);
}

// Known pairs worked out by hand: table[i] = (keyword[i mod length] + i + G)
// rem 92; a running a += table[i] (rem 92); out = (v + a) rem 92 + 32.
TEST_F(Profile, ScrambleKnownPairs) {
  struct {
    const char* keyword;
    int game;
    const char* plain;
    const char* scrambled;
  } cases[] = {
      // "A" and 504: table[i] = (17 + i) rem 92; a = 17, 35, 54
      {"A", 504, "   ", "1CV"},
      // v = 65, 0 ("~" is above 123), 90
      {"A", 504, "a~z", "rCT"},
      // "Hi" and 7: table 79, 21, 81; a = 79, 8, 89; v = 39, 79, 1
      {"Hi", 7, "Go!", ":wz"},
  };
  for (const auto& c : cases) {
    bb_quor_SetGameNumber(c.game);
    bb_quor_SetKeyword(c.keyword);
    EXPECT_EQ(bb_quor_Scramble(c.plain).ToUtf8(), c.scrambled) << c.keyword << " " << c.plain;
  }
}

TEST_F(Profile, Scramble) {
  EXPECT_EQ(bb_quor_Scramble("").Length(), 0);
  String plain("a b|c}d~");
  String scrambled = bb_quor_Scramble(plain);
  ASSERT_EQ(scrambled.Length(), plain.Length());
  for (int i = 0; i < scrambled.Length(); ++i) {
    EXPECT_GE(scrambled[i], 32);
    EXPECT_LE(scrambled[i], 123);
  }
  // Characters above 123 scramble exactly like a space.
  EXPECT_EQ(bb_quor_Scramble("a b c d "), bb_quor_Scramble("a b|c}d~"));

  int table[SCRAMBLE_COUNT];
  std::copy(bb_quor_QUOR_Scramble, bb_quor_QUOR_Scramble + SCRAMBLE_COUNT, table);
  bb_quor_SetKeyword("");
  EXPECT_TRUE(std::equal(table, table + SCRAMBLE_COUNT, bb_quor_QUOR_Scramble));
  bb_quor_SetGameNumber(-504);
  EXPECT_EQ(bb_quor_QUOR_GameNum, 504);
}

// The end of every game adds one to the count of games played: a count
// stored at INT_MAX must leave that sum defined (the sanitized build aborts
// on signed overflow), through the real store, load and end of game.
TEST(ProfileSession, GameEndAfterACountStoredAtIntMax) {
  const std::filesystem::path oldDir = std::filesystem::current_path();
  char pattern[] = "/tmp/hw-profile-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::current_path(pattern);

  hw::ResetRuntime();  // the test host stores in the current folder
  bb_quor_SetGameNumber(504);
  bb_quor_QUOR_Set[SET_GAMES_PLAYED] = INT_MAX;
  bb_quor_Save();

  {
    hw::Session s([] { (new c_MyGame)->m_new(); });
    s.Step(72);  // loading done
    bb_quor_QUOR_GameType = 1;
    bb_quor_QUOR_GameMode = MODE_TO_MENU;
    bb_quor_plr[PLR_SCORE] = 0;  // no new best, so nothing is sent
    static_cast<c_MyGame*>(bb_app__app.get())->p_GotoMenu();
    EXPECT_EQ(bb_quor_QUOR_Set[SET_GAMES_PLAYED], GAMES_PLAYED_MAX + 1);
  }
  std::filesystem::current_path(oldDir);
  std::filesystem::remove_all(pattern);
}

TEST(ProfileText, LeftAndRight) {
  struct {
    int n;
    const char* left;
    const char* right;
  } cases[] = {{2, "ab", "de"}, {-1, "abcd", "bcde"}, {9, "abcde", "abcde"}, {0, "", "abcde"}, {-9, "", ""}};
  for (auto c : cases) {
    EXPECT_EQ(bb_quor_Left("abcde", c.n).ToUtf8(), c.left) << c.n;
    EXPECT_EQ(bb_quor_Right("abcde", c.n).ToUtf8(), c.right) << c.n;
  }
}

}  // namespace

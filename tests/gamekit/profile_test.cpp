// The profile and the save text: round trip, the three check values and
// their recovery rules, the user id, and the scramble.
#include "gamekit/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "host/game.h"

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
    BBGame::_game = &host;
    for (int& s : bb_quor_QUOR_Set) s = 0;
    for (int& s : bb_quor_QUOR_Score) s = 0;
    for (int& c : bb_quor_QUOR_Username) c = 0;
    bb_quor_QUOR_UserIDA = bb_quor_QUOR_UserIDB = 0;
    bb_quor_SetGameNumber(504);
    bb_quor_SetKeyword("Xkmy iqki mjm hxijz ynog yosc wrkdf qlocki evening gentle");
  }

  // A full profile with distinctive values everywhere.
  void Fill() {
    for (int i = 0; i < SET_SAVED_COUNT; ++i) bb_quor_QUOR_Set[i] = (i * 37) % 11 - 3;
    bb_quor_QUOR_Set[SET_OVERSCAN] = -2;         // load zeroes positive overscan
    bb_quor_QUOR_Set[SET_SCREENSHOT_MODE] = 0;   // load always clears it
    for (int i = 0; i < USERNAME_COUNT; ++i) bb_quor_QUOR_Username[i] = 33 + i;
    bb_quor_QUOR_UserIDA = 20251231;
    bb_quor_QUOR_UserIDB = 235959999;
    for (int m = 0; m < SCORE_COUNT; ++m) bb_quor_QUOR_Score[m] = (m * 7919) % 100000 - 50;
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

TEST_F(Profile, TamperedScoreZeroesExactlyItsBlock) {
  struct {
    int slot;
    bool detected;
  } cases[] = {{0, true}, {31, true}, {32, true}, {5000, true}, {9983, true}, {9984, false}, {9999, false}};
  for (auto c : cases) {
    Fill();
    bb_quor_Save();
    std::vector<int> before(bb_quor_QUOR_Score, bb_quor_QUOR_Score + SCORE_COUNT);
    Tamper(222 + c.slot + c.slot / SCORE_BLOCK, "123");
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
  Tamper(203 + 6, "40");  // name code 6
  bb_quor_Load();
  EXPECT_EQ(bb_quor_MyName().ToUtf8().substr(0, 4), "Name");
  EXPECT_EQ(bb_quor_QUOR_Username[6], 40);  // codes past the fourth stay as read
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20261208);
  EXPECT_EQ(bb_quor_QUOR_UserIDB / 1000, 130509);
}

TEST_F(Profile, BadSettingsChecksumReappliesDefaultsOverTheValuesRead) {
  Fill();
  bb_quor_QUOR_Set[SET_MUSIC_VOLUME] = 3;
  bb_quor_QUOR_Set[40] = 9;
  bb_quor_Save();
  Tamper(202, "1");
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
  host.stored = ours;
  Tamper(1 + SET_GAME_NUMBER, "505");
  for (int& s : bb_quor_QUOR_Score) s = 77;
  bb_quor_Load();
  EXPECT_EQ(bb_quor_QUOR_Score[100], 77);
  EXPECT_EQ(bb_quor_QUOR_UserIDA, 20261208);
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

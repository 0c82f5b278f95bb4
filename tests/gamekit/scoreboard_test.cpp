// The online scoreboard's framework side: the request payload and what the
// service recovers from it (unescape, unscramble), the escape table, the
// score URL, and reading replies into the online board (full, short,
// foreign).
#include "gamekit/scoreboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamekit/profile.h"
#include "gamekit/scoreescape.h"
#include "game/title.h"
#include "tests/fixtures/score_peer.h"
#include "tests/fixtures/harness.h"

namespace {

// A profile as the game has it: its number and keyword, a name, an id,
// best scores for the three game types.
class Scoreboard : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::ResetRuntime();
    bb_quor_SetGameNumber(kHuddlewickGameNumber);
    bb_quor_SetKeyword(kHuddlewickKeyword);
    const std::string name = "Bo{Bear #1";
    for (int i = 0; i < USERNAME_COUNT; ++i) {
      bb_quor_QUOR_Username[i] = i < static_cast<int>(name.size()) ? name[i] - 32 : 0;
    }
    bb_quor_QUOR_UserIDA = 20261212;
    bb_quor_QUOR_UserIDB = 210501042;
    bb_quor_QUOR_Score[20] = 340;
    bb_quor_QUOR_Score[40] = 1205;
    bb_quor_QUOR_Score[60] = 0;
    bb_quor_QUOR_Score[70] = 7;  // slot 20t + 10 travels beside the best
  }
};

// ---------------------------------------------------------------------------
// Request
// ---------------------------------------------------------------------------

TEST_F(Scoreboard, PayloadHasTwelveItemsThatTheServiceRecoversThroughEscapeAndScramble) {
  const std::vector<std::string> expected = {
      "20261212210501042", "Bo Bear #1   ", "0504", "0001", "0000",
      "340", "0", "1205", "0", "0", "7", "QUOR"};
  std::string payload = bb_quor_ScorePayload(0).ToUtf8();
  std::vector<std::string> items = SplitItems(payload);
  ASSERT_EQ(items.size(), 13u) << payload;  // twelve items, each ended by "{"
  EXPECT_EQ(items.back(), "");
  items.pop_back();
  EXPECT_EQ(items, expected);

  // The name's "{" travels as a space; the scramble's output needs the
  // markers.
  std::string sent = bb_quor_EscapeScore(bb_quor_Scramble(bb_quor_ScorePayload(0))).ToUtf8();
  EXPECT_EQ(DecodeScoreValue(sent), payload);
}

TEST_F(Scoreboard, OtherModesCarryNoScores) {
  std::vector<std::string> items = SplitItems(bb_quor_ScorePayload(7).ToUtf8());
  const std::vector<std::string> expected = {
      "20261212210501042", "Bo Bear #1   ", "0504", "0001", "0007", "QUOR", ""};
  EXPECT_EQ(items, expected);
}

TEST_F(Scoreboard, EscapingLeavesNoTableCharacterAndRoundTrips) {
  // Every character a scrambled text can hold (32..123), and the payload.
  std::string all;
  for (int c = 32; c <= 123; ++c) all += static_cast<char>(c);
  const std::string texts[] = {all, bb_quor_ScorePayload(0).ToUtf8(), ""};
  for (const std::string& text : texts) {
    std::string sent = bb_quor_EscapeScore(bb_quor_Scramble(String(text.c_str()))).ToUtf8();
    for (const QuorScoreEscape& e : kQuorScoreEscapes) {
      EXPECT_EQ(sent.find(e.plain), std::string::npos) << "'" << e.plain << "' in " << sent;
    }
    EXPECT_EQ(DecodeScoreValue(sent), text);
  }
  // Each character by its own marker, in the table's order.
  std::string expected;
  for (const QuorScoreEscape& e : kQuorScoreEscapes) expected += std::string("x") + e.marker;
  std::string plain;
  for (const QuorScoreEscape& e : kQuorScoreEscapes) plain += std::string("x") + e.plain;
  EXPECT_EQ(bb_quor_EscapeScore(String(plain.c_str())).ToUtf8(), expected);
}

TEST_F(Scoreboard, UrlNamesTheHostAndTheFourDigitGame) {
  EXPECT_EQ(bb_quor_ScoreURL("127.0.0.1:8504").ToUtf8(),
            "http://127.0.0.1:8504/Scores.php?Game=0504&Score=");
  bb_quor_SetGameNumber(7);
  EXPECT_EQ(bb_quor_ScoreURL("scores.example").ToUtf8(),
            "http://scores.example/Scores.php?Game=0007&Score=");
}

// ---------------------------------------------------------------------------
// Reply
// ---------------------------------------------------------------------------

TEST_F(Scoreboard, A67ItemReplyFillsRanksZeroToFourOfTypesOneToThree) {
  std::string reply = BoardReply(3);
  ASSERT_EQ(SplitItems(reply).size(), 67u);
  EXPECT_EQ(bb_quor_ReadBoard(reply.c_str()), 1);
  EXPECT_EQ(bb_quor_QUOR_OnlineBoard, 1);
  for (int t = 1; t <= 3; ++t) {
    for (int k = 0; k < 5; ++k) {
      int slot = 20 * t + k;
      EXPECT_EQ(bb_quor_QUOR_OnName[slot].ToUtf8(), "P" + std::to_string(t) + std::to_string(k));
      EXPECT_EQ(bb_quor_QUOR_OnScore[slot], 1000 * t + 10 * k + 1);
    }
  }
  EXPECT_EQ(bb_quor_QUOR_OnScore[19], 0);
  EXPECT_EQ(bb_quor_QUOR_OnScore[25], 0);
  EXPECT_EQ(bb_quor_QUOR_OnScore[80], 0);
}

TEST_F(Scoreboard, NamesAreKeptUnalteredAndScoresReadLikeAtoiWithEmptyAsZero) {
  std::vector<std::string> items = SplitItems(BoardReply(3));
  items[2] = " <b>Ünï</b> ";
  items[3] = "  -42abc";
  items[7] = "12345678901234567890";  // past int: whatever atoi makes of it, no fault
  items[22 + 3 + 4 * 4] = "";         // type 2, rank 4
  std::string reply = items[0];
  for (size_t i = 1; i < items.size(); ++i) reply += "{" + items[i];
  ASSERT_EQ(bb_quor_ReadBoard(String::FromBytes(reinterpret_cast<const unsigned char*>(reply.data()),
                                                 static_cast<int>(reply.size()))),
            1);
  EXPECT_EQ(bb_quor_QUOR_OnName[20].ToUtf8(), " <b>Ünï</b> ");
  EXPECT_EQ(bb_quor_QUOR_OnScore[20], -42);
  EXPECT_EQ(bb_quor_QUOR_OnScore[44], 0);
  EXPECT_EQ(bb_quor_QUOR_OnScore[43], 2031);
}

TEST_F(Scoreboard, AShortOrForeignReplyLeavesTheBoardAsItWas) {
  ASSERT_EQ(bb_quor_ReadBoard(BoardReply(3).c_str()), 1);
  struct Case {
    const char* what;
    std::string reply;
    int board;  // bb_quor_QUOR_OnlineBoard afterwards
  };
  const std::string full = BoardReply(3);
  const Case cases[] = {
      {"66 items", full.substr(0, full.rfind('{')), 1},
      {"two blocks", BoardReply(2), 1},
      {"the word alone", "OnlineScores", 1},
      {"first item longer than the word", "OnlineScoresX" + full.substr(12), 0},
  };
  for (const Case& c : cases) {
    bb_quor_QUOR_OnlineBoard = 1;
    EXPECT_EQ(bb_quor_ReadBoard(c.reply.c_str()), 0) << c.what;
    EXPECT_EQ(bb_quor_QUOR_OnlineBoard, c.board) << c.what;
    EXPECT_EQ(bb_quor_QUOR_OnName[64].ToUtf8(), "P34") << c.what;
    EXPECT_EQ(bb_quor_QUOR_OnScore[64], 3041) << c.what;
  }
  // Before any board, a short reply shows nothing.
  hw::ResetRuntime();
  EXPECT_EQ(bb_quor_ReadBoard(BoardReply(2).c_str()), 0);
  EXPECT_EQ(bb_quor_QUOR_OnlineBoard, 0);
}

}  // namespace

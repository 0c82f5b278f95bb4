// The score service's wire format against the game's own side: random
// records scrambled by the game framework's scramble and escaped with the
// shared marker table decode to what was sent; the keyword tables agree;
// every validation rule refuses its case; replies have the client's fixed
// layout.
#include "service/codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "game/title.h"
#include "gamekit/profile.h"
#include "tests/service/service_fixture.h"

namespace {

// Codecs for the games listed in DefaultOptions; the folder is only passed through to the options.
std::vector<GameCodec> DefaultGames() { return MakeGameCodecs(DefaultOptions("/tmp").games); }

// Passed to DecodeTarget as the newest allowed id stamp. An id beginning one day later is refused,
// and one beginning with these digits at midnight passes.
const int kLatest = 20261213;

// The game-side globals are given the same keyword and game number the service's table is built
// from. Every entry of the service's table must then equal the game's QUOR_Scramble entry.
TEST(ScoreCodec, KeywordTableMatchesTheGames) {
  bb_quor_SetGameNumber(kHuddlewickGameNumber);
  bb_quor_SetKeyword(String(kHuddlewickKeyword));
  const ScrambleTable table = MakeScrambleTable(kHuddlewickKeyword, kHuddlewickGameNumber);
  for (int i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) EXPECT_EQ(table[i], bb_quor_QUOR_Scramble[i]) << i;
}

// Names drawn from every character the scramble carries (32..123), so every
// escaped character, "=", "*", "!" and "{" turn up in names and in the
// scrambled text.
TEST(ScoreCodec, RandomRecordsRoundTripThroughTheGamesScramble) {
  // The fixed seed makes all 2000 rounds repeat exactly, so a failing payload printed below can be
  // reproduced.
  std::mt19937 rng(504);
  const std::vector<GameCodec> games = DefaultGames();
  for (int round = 0; round < 2000; ++round) {
    Submission sent = ValidSubmission();
    char id[18];
    // 17 digits plus the terminator fit in 18 bytes. The year runs 2000 to 2025 and the day 1 to
    // 28, so every drawn date exists and none passes kLatest.
    std::snprintf(id, sizeof id, "%04d%02d%02d%02d%02d%02d%03d", 2000 + int(rng() % 26), 1 + int(rng() % 12),
                  1 + int(rng() % 28), int(rng() % 24), int(rng() % 60), int(rng() % 60), int(rng() % 1000));
    sent.userId = id;
    // Each character is 32 plus 0..91, and the name keeps the length ValidSubmission gave it.
    for (char& c : sent.name) c = static_cast<char>(32 + rng() % 92);
    for (SubmittedScore& s : sent.scores) {
      // About one score in three is zero; the rest run up to 1000000, the largest score accepted.
      s.score = rng() % 3 == 0 ? 0 : rng() % 1000001;
      // The extra value covers the whole 32-bit range, negatives included.
      s.extra = static_cast<int32_t>(rng());
    }
    Submission got;
    ASSERT_EQ(DecodeTarget(TargetForPayload(Payload(sent)), games, kLatest, &got), REJECT_NONE)
        << Payload(sent);
    EXPECT_EQ(got.userId, sent.userId);
    EXPECT_EQ(got.name, sent.name);
    // Game, version and mode come from ValidSubmission unchanged.
    EXPECT_EQ(got.game, 504);
    EXPECT_EQ(got.version, 1);
    EXPECT_EQ(got.mode, 0);
    ASSERT_EQ(got.scores.size(), 3u);
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(got.scores[t].score, sent.scores[t].score);
      EXPECT_EQ(got.scores[t].extra, sent.scores[t].extra);
    }
  }
}

struct RejectCase {
  const char* what;
  std::string target;  // raw target as it arrives
  Reject      expected;
};

// Payload text with one item replaced: items counted as in the payload
// (0 id, 1 name, 2 game, 3 version, 4 mode, 5.. scores, then "QUOR").
std::string WithItem(int index, const std::string& value) {
  // Items 5 to 10 are three score/extra pairs, so item 11 is "QUOR".
  std::vector<std::string> items = PayloadItems(ValidSubmission());
  items[index] = value;
  std::string text;
  // Every item, the last included, is followed by "{", as in Payload.
  for (const std::string& item : items) text += item + "{";
  return text;
}

TEST(ScoreCodec, EveryRuleRefusesItsCase) {
  const std::string good = Payload(ValidSubmission());
  // The encoded Score value of the valid payload, cut out after the fixed prefix. The query-level
  // cases below are rebuilt around it.
  const std::string goodScore = TargetForPayload(good).substr(std::string("/Scores.php?Game=0504&Score=").size());
  // The path is matched exactly and is case-sensitive, and keys are not percent-decoded. Game must
  // have four digits. A 16-digit id is a payload error, but 17 characters with a letter is an id
  // error. "item missing" drops the last score item before "QUOR". Replacing item 11 removes the
  // end mark. Names have a fixed length, so "Alice" is too short. "-0" is refused as an extra
  // value.
  const RejectCase cases[] = {
      {"other path", "/scores.php?Game=0504&Score=" + goodScore, REJECT_PATH},
      {"path prefix", "/Scores.phpx?Game=0504&Score=" + goodScore, REJECT_PATH},
      {"no query", "/Scores.php", REJECT_QUERY},
      {"missing Score", "/Scores.php?Game=0504", REJECT_QUERY},
      {"repeated Game", "/Scores.php?Game=0504&Game=0504&Score=" + goodScore, REJECT_QUERY},
      {"unknown key", "/Scores.php?Game=0504&Score=" + goodScore + "&x=1", REJECT_QUERY},
      {"pair without =", "/Scores.php?Game=0504&Score", REJECT_QUERY},
      {"percent-encoded key", "/Scores.php?G%61me=0504&Score=" + goodScore, REJECT_QUERY},
      {"game of three digits", "/Scores.php?Game=504&Score=" + goodScore, REJECT_GAME},
      {"unknown game", "/Scores.php?Game=0505&Score=" + goodScore, REJECT_GAME},
      {"byte above 123", "/Scores.php?Game=0504&Score=" + goodScore + "~", REJECT_PAYLOAD},
      {"escaped bar", "/Scores.php?Game=0504&Score=" + goodScore + "*!M!*", REJECT_PAYLOAD},
      {"empty payload", "/Scores.php?Game=0504&Score=", REJECT_PAYLOAD},
      {"truncated", TargetForPayload(good.substr(0, good.size() - 1)), REJECT_PAYLOAD},
      {"item missing", TargetForPayload(good.substr(0, good.rfind("0{QUOR{")) + "QUOR{"), REJECT_PAYLOAD},
      {"no end mark", TargetForPayload(WithItem(11, "QUOX")), REJECT_PAYLOAD},
      {"text after end", TargetForPayload(good + "x"), REJECT_PAYLOAD},
      {"short name", TargetForPayload(WithItem(1, "Alice")), REJECT_PAYLOAD},
      {"id of 16 digits", TargetForPayload(WithItem(0, "2026121213050904")), REJECT_PAYLOAD},
      {"id with a letter", TargetForPayload(WithItem(0, "2026121213050904x")), REJECT_ID},
      {"id month 13", TargetForPayload(WithItem(0, "20261312130509042")), REJECT_ID},
      {"id 29 February 2025", TargetForPayload(WithItem(0, "20250229130509042")), REJECT_ID},
      {"id before 2000", TargetForPayload(WithItem(0, "19991231130509042")), REJECT_ID},
      {"id after tomorrow", TargetForPayload(WithItem(0, "20261214130509042")), REJECT_ID},
      {"id hour 24", TargetForPayload(WithItem(0, "20261212240509042")), REJECT_ID},
      {"game item differs", TargetForPayload(WithItem(2, "0505")), REJECT_FIELD},
      {"version 0", TargetForPayload(WithItem(3, "0000")), REJECT_FIELD},
      {"version of 3 digits", TargetForPayload(WithItem(3, "001")), REJECT_FIELD},
      {"mode 1", TargetForPayload(WithItem(4, "0001")), REJECT_FIELD},
      {"negative score", TargetForPayload(WithItem(5, "-5")), REJECT_SCORE},
      {"score over the maximum", TargetForPayload(WithItem(5, "1000001")), REJECT_SCORE},
      {"score with a leading zero", TargetForPayload(WithItem(7, "05")), REJECT_SCORE},
      {"score with a plus", TargetForPayload(WithItem(7, "+5")), REJECT_SCORE},
      {"empty score", TargetForPayload(WithItem(9, "")), REJECT_SCORE},
      {"extra over 32 bits", TargetForPayload(WithItem(6, "2147483648")), REJECT_SCORE},
      {"extra minus zero", TargetForPayload(WithItem(6, "-0")), REJECT_SCORE},
  };
  const std::vector<GameCodec> games = DefaultGames();
  for (const RejectCase& c : cases) {
    Submission got;
    // Compared as names, so a failure shows which rule fired rather than a number.
    EXPECT_EQ(RejectName(DecodeTarget(c.target, games, kLatest, &got)), RejectName(c.expected)) << c.what;
  }
  // The boundaries that must pass.
  for (const std::string& payload : {WithItem(5, "1000000"), WithItem(0, "20240229235959999"),
                                     WithItem(0, "20261213000000000"), WithItem(6, "-2147483648")}) {
    Submission got;
    EXPECT_EQ(DecodeTarget(TargetForPayload(payload), games, kLatest, &got), REJECT_NONE) << payload;
  }
}

// The name round-trips with its braces, but in the reply each "{" is shown as "(" because "{" ends
// an item.
TEST(ScoreCodec, NameWithABraceIsKeptAndShownWithoutIt) {
  Submission sent = ValidSubmission();
  sent.name = "a{b=c*d! {   ";
  Submission got;
  ASSERT_EQ(DecodeTarget(TargetForPayload(Payload(sent)), DefaultGames(), kLatest, &got), REJECT_NONE);
  EXPECT_EQ(got.name, sent.name);
  // The number after the score in the reply is the rank by position, 1 here, not the entry's
  // fourth field.
  const std::vector<std::vector<BoardEntry>> boards = {{{"x", got.name, 7, 1}}};
  // rfind at position 0 tests that the reply starts with this text.
  EXPECT_EQ(EncodeReply(boards).rfind("OnlineScores{1{a(b=c*d! (   {7{1{", 0), 0u);
}

// Golden replies: the client reads name and score at items 2 + 4k and
// 3 + 4k of each 22-item block; short boards are padded.
TEST(ScoreCodec, GoldenReplies) {
  const BoardEntry a{"20261212130509042", "Alice        ", 300, 1};
  const BoardEntry b{"20261212130509043", "Bob          ", 120, 2};
  // Each board yields one block: the board number, then five slots of name, score, rank and an
  // empty item. An empty slot has an empty name and score 0.
  const std::vector<std::vector<BoardEntry>> empty(3);
  EXPECT_EQ(EncodeReply(empty),
            "OnlineScores{"
            "1{{0{1{{{0{2{{{0{3{{{0{4{{{0{5{{{"
            "2{{0{1{{{0{2{{{0{3{{{0{4{{{0{5{{{"
            "3{{0{1{{{0{2{{{0{3{{{0{4{{{0{5{{{");
  // Ranks follow position in the board, so b is rank 2 in the first board and rank 1 in the third.
  // The empty second board is padded in full.
  const std::vector<std::vector<BoardEntry>> partial = {{a, b}, {}, {b}};
  EXPECT_EQ(EncodeReply(partial),
            "OnlineScores{"
            "1{Alice        {300{1{{Bob          {120{2{{{0{3{{{0{4{{{0{5{{{"
            "2{{0{1{{{0{2{{{0{3{{{0{4{{{0{5{{{"
            "3{Bob          {120{1{{{0{2{{{0{3{{{0{4{{{0{5{{{");
  std::vector<BoardEntry> six;
  // Only five slots are written, so P5 is dropped. The fourth fields 0..5 never appear, and one
  // board gives one block.
  for (int k = 0; k < 6; ++k) six.push_back({std::to_string(k), "P" + std::to_string(k), 600 - 100 * k, k});
  const std::vector<std::vector<BoardEntry>> full = {six};
  EXPECT_EQ(EncodeReply(full),
            "OnlineScores{1{P0{600{1{{P1{500{2{{P2{400{3{{P3{300{4{{P4{200{5{{{");
  // The client's view: 1 + 22 * 3 items before the final "{".
  std::string body = EncodeReply(partial);
  // One "{" after OnlineScores plus 22 for each of the three blocks.
  EXPECT_EQ(std::count(body.begin(), body.end(), '{'), 1 + 22 * 3);
  EXPECT_EQ(body.find("2026121213050904"), std::string::npos);  // no user id
}

}  // namespace

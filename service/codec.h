// The score service's wire format: from a request's raw target to a checked
// submission, and from the boards to the reply body. Pure functions on
// strings, callable from any thread; the fuzz target drives them directly.
//
// Request target: "/Scores.php?Game=NNNN&Score=PAYLOAD", taken raw: the
// query splits on "&" and each pair at its first "=", with no percent or
// plus decoding (the payload holds "=" and other characters as they are).
// Exactly the two keys, each once.
//
// Payload, after undoing the escape markers (gamekit/scoreescape.h) and
// unscrambling with the game's keyword table, for a game with T types:
//
//   item            | content                          | checked
//   ----------------+----------------------------------+------------------------
//   id              | 17 digits YYYYMMDDHHMMSSrrr      | a real date from 2000 on,
//                   |                                  | not after `latestDate`;
//                   |                                  | a real time of day
//   name            | 13 characters                    | taken by position, so a
//                   |                                  | "{" in a name is kept
//   game            | four digits                      | equals the query's Game
//   version         | four digits                      | 0001 .. 9999
//   mode            | four digits                      | 0000 (the only mode
//                   |                                  | that carries scores)
//   score t, extra t| decimal, for t = 1..T            | score 0..the game's max,
//                   |                                  | no sign or leading zero;
//                   |                                  | extra a 32-bit integer
//   "QUOR"          | end mark                         | then nothing after its "{"
//
// Every item is followed by "{". The scrambled text only holds characters
// 32..123; anything else after unescaping is refused.
//
// Reply body: "OnlineScores{", then per game type t = 1..T a block of 22
// items, each followed by "{":
//
//   item in block | content
//   --------------+----------------------------------------------------------
//   1             | t
//   2 + 4k        | name at rank k (0..4); "{" in a name shown as "("
//   3 + 4k        | score at rank k
//   4 + 4k        | k + 1
//   5 + 4k        | empty
//   22            | empty
//
// A board with fewer than five entries is padded with an empty name and
// score 0, so the client's fixed positions always exist. Nothing private
// (no user id) is ever part of a reply.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/options.h"
#include "service/store.h"

const int SCRAMBLE_TABLE_SIZE = 64;  // entries of a keyword table, each 0..91
const int SCRAMBLE_RANGE = 92;       // characters 32..123
const int BOARD_SHOWN = 5;           // ranks per board in a reply
const int REPLY_BLOCK_ITEMS = 22;    // items per game type in a reply

using ScrambleTable = std::array<int, SCRAMBLE_TABLE_SIZE>;

// The table the game builds from its keyword and number: entry i is
// (keyword[i mod length] + i + game) mod 92. `keyword` is not empty.
ScrambleTable MakeScrambleTable(std::string_view keyword, int game);

// The inverse of the game's scramble. Every character of `text` is 32..123.
std::string Unscramble(std::string_view text, const ScrambleTable& table);

// Replaces every escape marker by its character, left to right. Characters
// that are not part of a marker stay as they are.
std::string Unescape(std::string_view text);

// Why a request was refused; `RejectName` gives the log's word for each.
enum Reject {
  REJECT_NONE,
  REJECT_PATH,     // not /Scores.php (answered 404)
  REJECT_QUERY,    // keys missing, repeated or unknown
  REJECT_GAME,     // Game not four digits or not a game of this service
  REJECT_PAYLOAD,  // characters, item count or layout
  REJECT_ID,       // user id not 17 digits of a plausible date and time
  REJECT_FIELD,    // game, version or mode item
  REJECT_SCORE,    // a score or extra item out of range
  REJECT_COUNT
};
const char* RejectName(Reject r);

// A decoded game's settings with its table, built once.
struct GameCodec {
  GameConfig    config;
  ScrambleTable table;
};
std::vector<GameCodec> MakeGameCodecs(std::span<const GameConfig> games);

// Decodes and checks a raw request target. On success fills *out's game,
// userId, name, version, mode and scores (not `received` or `peer`) and
// returns REJECT_NONE. `latestDate` is the latest YYYYMMDD a user id may
// carry (tomorrow, so that clocks a day ahead still count).
Reject DecodeTarget(std::string_view target, std::span<const GameCodec> games, int latestDate,
                    Submission* out);

// The reply body for one game's boards: boards[t-1] is game type t's board
// in ranking order (only its first five entries are shown).
std::string EncodeReply(std::span<const std::vector<BoardEntry>> boards);

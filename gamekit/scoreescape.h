// The markers that stand for characters a score request's query value may
// not carry as they are. The game escapes its scrambled payload with them
// before the request goes out; the score service undoes them before it
// unscrambles. Header-only so both sides (and their tests) use one table.
//
// Escaping replaces every occurrence of each character by its marker, in
// the table's order; no marker holds the letters N or O. Unescaping replaces
// each marker by its character. The scheme is not injective (a scrambled
// text that happens to hold "*!A!*" reads back as "&"), but a scrambled
// payload holds such a run about once in 10^8 requests, and then the
// service rejects the request as malformed rather than storing a wrong score.
#pragma once

struct QuorScoreEscape {
  char        plain;   // the character as it stands in the scrambled text
  const char* marker;  // what the request carries instead
};

inline constexpr QuorScoreEscape kQuorScoreEscapes[] = {
    {'&', "*!A!*"},  {'\\', "*!B!*"}, {'\'', "*!C!*"}, {'`', "*!D!*"}, {'"', "*!E!*"},
    {'/', "*!F!*"},  {'>', "*!G!*"},  {'#', "*!H!*"},  {'^', "*!I!*"}, {'{', "*!J!*"},
    {'}', "*!K!*"},  {'<', "*!L!*"},  {'|', "*!M!*"},  {'%', "*!P!*"}, {'?', "*!Q!*"},
    {'+', "*!R!*"},  {'$', "*!S!*"},  {',', "*!T!*"},  {' ', "*!U!*"},
};
inline constexpr int kQuorScoreEscapeCount = sizeof(kQuorScoreEscapes) / sizeof(kQuorScoreEscapes[0]);
static_assert(kQuorScoreEscapeCount == 19);

// Score requests made with the game's own scramble and markers; see
// score_request.h.
#include "tests/service/score_request.h"

#include <cstdio>

#include "gamekit/profile.h"
#include "gamekit/scoreescape.h"

// Reads n as milliseconds. For example, n = 3723004 gives s = 3723 and ms = 4, so the id ends in
// "010203004". Hours wrap at 24, so counters a day apart give the same id.
std::string TestUserId(long n) {
  char id[32];
  const long ms = n % 1000, s = n / 1000;
  snprintf(id, sizeof id, "20261208%02ld%02ld%02ld%03ld", s / 3600 % 24, s / 60 % 60, s % 60, ms);
  return id;
}

std::string ScoreTarget(const std::string& userId, const std::string& name, const std::vector<long long>& scores,
                        int game, const char* keyword) {
  char digits[8];
  snprintf(digits, sizeof digits, "%04d", game % 10000);
  // Each item ends with '{'. Game 504 becomes "0504", and the name is padded with spaces or cut to
  // exactly 13 characters.
  std::string payload = userId + "{" + (name + std::string(13, ' ')).substr(0, 13) + "{" + digits + "{0001{0000{";
  for (long long score : scores) payload += std::to_string(score) + "{0{";
  payload += "QUOR{";

  // The keyword and game number are set before scrambling because the scramble reads them from its
  // globals.
  bb_quor_SetKeyword(String(keyword));
  bb_quor_SetGameNumber(game);
  const std::string scrambled = bb_quor_Scramble(String(payload.c_str())).ToLatin1();
  std::string escaped;
  for (char c : scrambled) {
    const char* marker = nullptr;
    // The loop has no break, so if two entries share a plain character, the later entry's marker
    // is used.
    for (const QuorScoreEscape& e : kQuorScoreEscapes) {
      if (e.plain == c) marker = e.marker;
    }
    if (marker) {
      escaped += marker;
    } else {
      escaped += c;
    }
  }
  return std::string("/Scores.php?Game=") + digits + "&Score=" + escaped;
}

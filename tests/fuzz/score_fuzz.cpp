// Fuzz target: the score service's request decoder (target split, escape
// markers, unscramble, validation) on arbitrary bytes. The first byte picks
// how the rest is used: even, as the raw request target; odd, as a payload
// that is scrambled and escaped the way the game sends it, so the checks
// after unscrambling see inputs that reach them. Whatever the input, the
// decoder returns a reason or a submission that obeys every rule, and a
// reply built from that submission keeps the client's layout. The same
// bytes, as a target for the page's files, give a name that cannot leave
// the page's folder, or none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gamekit/scoreescape.h"
#include "service/codec.h"
#include "service/webfiles.h"

namespace {

const int kLatestDate = 20261213;

// The game's scramble and escape, for the payload half of the inputs.
std::string GameTarget(std::string_view payload, const ScrambleTable& table) {
  std::string target = "/Scores.php?Game=0504&Score=";
  target.reserve(target.size() + 5 * payload.size());
  int a = 0;
  for (size_t i = 0; i < payload.size(); ++i) {
    const int c = static_cast<unsigned char>(payload[i]);
    a = (a + table[i % SCRAMBLE_TABLE_SIZE]) % SCRAMBLE_RANGE;
    const char out = static_cast<char>(((c >= 32 && c <= 123 ? c - 32 : 0) + a) % SCRAMBLE_RANGE + 32);
    const char* marker = nullptr;
    for (const QuorScoreEscape& e : kQuorScoreEscapes) {
      if (e.plain == out) marker = e.marker;
    }
    if (marker) {
      target += marker;
    } else {
      target += out;
    }
  }
  return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<GameCodec> games = MakeGameCodecs(DefaultOptions("/tmp").games);
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (const std::optional<std::string> name = WebPath(rest)) {
    const std::string slashed = "/" + *name + "/";
    if (!name->empty() && (slashed.find("//") != std::string::npos || slashed.find("/.") != std::string::npos)) abort();
    if (name->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/") !=
        std::string::npos) {
      abort();
    }
  }
  const std::string target = data[0] & 1 ? GameTarget(rest, games[0].table) : std::string(rest);

  Submission s;
  const Reject reject = DecodeTarget(target, games, kLatestDate, &s);
  if (reject >= REJECT_COUNT) abort();
  if (reject != REJECT_NONE) return 0;
  if (s.game != 504 || s.userId.size() != 17 || s.name.size() != 13 || s.scores.size() != 3) abort();
  if (s.userId.find_first_not_of("0123456789") != std::string::npos) abort();
  if (s.userId.substr(0, 8) > std::to_string(kLatestDate) || s.version < 1 || s.mode != 0) abort();
  for (char c : s.name) {
    if (c < 32 || c > 123) abort();
  }
  for (const SubmittedScore& p : s.scores) {
    if (p.score < 0 || p.score > games[0].config.maxScore) abort();
  }
  const std::vector<std::vector<BoardEntry>> boards = {{{s.userId, s.name, s.scores[0].score, 1}}, {}, {}};
  const std::string body = EncodeReply(boards);
  size_t items = 0;
  for (char c : body) items += c == '{';
  if (items != 1 + REPLY_BLOCK_ITEMS * 3 || body.find(s.userId) != std::string::npos) abort();
  return 0;
}

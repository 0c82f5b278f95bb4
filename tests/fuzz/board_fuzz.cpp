// Fuzz target: reading a score service reply into the online board. Whatever
// the text, the reader writes only ranks 0..4 of game types 1..Levels,
// changes nothing when the reply is short, leaves the board flag 0 or 1,
// and fills the board only from a reply with a block for every type.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gamekit/scoreboard.h"
#include "runtime/gc.h"
#include "tests/fuzz/fuzz_runtime.h"

static int before[ONLINE_SLOTS];

// Slots a..b - 1 of the online scores are as they were.
static bool Kept(int a, int b) {
  return memcmp(before + a, bb_quor_QUOR_OnScore + a, sizeof(int) * (b - a)) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartRuntime();
  if (size > 1 << 20) return 0;

  String reply = String::FromBytes(data, static_cast<int>(size));
  memcpy(before, bb_quor_QUOR_OnScore, sizeof before);
  const int boardBefore = bb_quor_QUOR_OnlineBoard;
  const int filled = bb_quor_ReadBoard(reply);

  Array<String> items = reply.Split("{");
  const bool word = items[0] == String("OnlineScores");
  if (filled != 0 && (filled != 1 || !word || items.Length() < 1 + REPLY_BLOCK * bb_quor_QUOR_Levels)) abort();
  if (filled == 1 && bb_quor_QUOR_OnlineBoard != 1) abort();
  if (filled == 0 && bb_quor_QUOR_OnlineBoard != (word ? boardBefore : 0)) abort();
  // Outside the rank slots 20t + 0..4 of t = 1..Levels nothing moves; a
  // reply that filled nothing moved nothing at all.
  if (filled == 0 && !Kept(0, ONLINE_SLOTS)) abort();
  for (int t = 0; t <= bb_quor_QUOR_Levels; ++t) {
    const int from = t == 0 ? 0 : 20 * t + 5;
    if (!Kept(from, t == bb_quor_QUOR_Levels ? ONLINE_SLOTS : 20 * (t + 1))) abort();
  }
  // The split pieces are garbage now: free them within the run, so every
  // run frees what it allocated and the leak check stays quiet and cheap.
  gc_collect_all();
  gc_flush_free(INT_MAX);
  return 0;
}

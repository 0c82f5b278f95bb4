// Fuzz target: the save-text loader on arbitrary bytes. Whatever the stored
// text, the loader leaves a profile that survives the round trip: saving
// it, loading that text and saving again gives the same text and the same
// profile. Every value loaded lies in what the game writes itself (the
// sanitizer checks the arithmetic on the way).
//
// Speed: the whole text has 10 534 fields, and a whole save and load take
// tens of milliseconds here. The target runs the same reader and writer on
// the head of the text, up to score slot kScores (bb_quor_LoadText,
// bb_quor_SaveTextPart): every kind of field and check, a few hundred
// fields per input. Most inputs load to a profile met before (a broken
// header gives the defaults every time); as saving and loading depend on
// the profile alone, each distinct profile goes round the trip once.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "framework/app.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "host/game.h"
#include "runtime/gc.h"

namespace {

const int kScores = 2 * SCORE_BLOCK;  // two whole blocks and their checks

// A clock that stands still for new users: 8 December 2026, 13:05:09.
class FuzzHost : public BBGame {
 public:
  int Millisecs() override { return 4242; }
  void GetDate(Array<int> date) override {
    const int now[] = {2026, 12, 8, 13, 5, 9, 0};
    for (int i = 0; i < date.Length() && i < 7; ++i) date[i] = now[i];
  }
};

// Everything the head of the save text holds.
struct Profile {
  int set[SET_SAVED_COUNT];
  int name[USERNAME_COUNT];
  int idA, idB;
  int score[kScores];
};

void Take(Profile* p) {
  memcpy(p->set, bb_quor_QUOR_Set, sizeof p->set);
  memcpy(p->name, bb_quor_QUOR_Username, sizeof p->name);
  p->idA = bb_quor_QUOR_UserIDA;
  p->idB = bb_quor_QUOR_UserIDB;
  memcpy(p->score, bb_quor_QUOR_Score, sizeof p->score);
}

bool Same(const Profile& a, const Profile& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Profiles whose round trip has been checked, by hash; forgotten in bulk
// when the set grows past a few million.
std::unordered_set<size_t> checked;

bool CheckedBefore(const Profile& p) {
  if (checked.size() > (4u << 20)) checked.clear();
  const size_t h = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&p), sizeof p));
  return !checked.insert(h).second;
}

// Each input starts from an empty profile, as at the first start.
void Reset() {
  memset(bb_quor_QUOR_Set, 0, sizeof(int) * SET_SAVED_COUNT);
  memset(bb_quor_QUOR_Username, 0, sizeof bb_quor_QUOR_Username);
  bb_quor_QUOR_UserIDA = 0;
  bb_quor_QUOR_UserIDB = 0;
  memset(bb_quor_QUOR_Score, 0, sizeof(int) * kScores);
}

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

FuzzHost* host;
Profile first, second;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    gc_init1();
    bbInit();
    gc_init2();
    host = new FuzzHost;
    BBGame::_game = host;
    bb_app__game = host;  // the clock of a new user's seed
    bb_quor_SetGameNumber(504);
    return true;
  }();
  (void)started;
  if (size > 1 << 16) return 0;

  Reset();
  bb_quor_LoadText(String::FromBytes(data, static_cast<int>(size)), kScores);
  const int* s = bb_quor_QUOR_Set;
  if (!InRange(s[SET_MUSIC_VOLUME], 0, 10) || !InRange(s[SET_SFX_VOLUME], 0, 10) ||
      !InRange(s[SET_GAMES_PLAYED], 0, GAMES_PLAYED_MAX) || !InRange(s[SET_INVERT_LEFT_Y], 0, 1) ||
      !InRange(s[SET_INVERT_RIGHT_Y], 0, 1) || s[SET_OVERSCAN] != 0 ||
      !InRange(s[SET_SHOW_FRAMERATE], 0, 1) || s[SET_SCREENSHOT_MODE] != 0) {
    abort();
  }
  for (int c : bb_quor_QUOR_Username) {
    if (!InRange(c, 0, NAME_CODE_LAST)) abort();
  }
  for (int m = 0; m < kScores; ++m) {
    if (bb_quor_QUOR_Score[m] < 0) abort();
  }
  if (bb_quor_MyName().Length() != USERNAME_SHOWN || bb_quor_MyUserID().Length() != 17) abort();

  Take(&first);
  first.set[SET_GAME_NUMBER] = bb_quor_QUOR_GameNum;  // the save stamps it
  if (!CheckedBefore(first)) {
    const String text = bb_quor_SaveTextPart(kScores);
    Reset();
    bb_quor_LoadText(text, kScores);
    Take(&second);
    if (!Same(first, second)) abort();
    if (bb_quor_SaveTextPart(kScores) != text) abort();
  }

  // The split pieces are garbage now: free them within the run, so every
  // run frees what it allocated and the leak check stays quiet and cheap.
  gc_collect_all();
  gc_flush_free(INT_MAX);
  gc_new_bytes = 0;  // a completed cycle, as the host's step records it (the count would overflow)
  return 0;
}

// Fuzz target: the save-text loader on arbitrary bytes. Whatever the stored
// text, bb_quor_Load leaves a profile that survives the round trip: saving
// it, loading that text and saving again gives the same text and the same
// profile. Every value loaded lies in what the game writes itself (the
// sanitizer checks the arithmetic on the way).
//
// Speed: a full save and load walk all 10 534 fields. The stored text of a
// fuzz input is short, so the profile beyond its fields keeps the reset
// state; the harness resets only what the previous input changed, and the
// second save and load run on the text the first save made.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/app.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "host/game.h"
#include "runtime/gc.h"

namespace {

// A store in memory and a clock that stands still: 8 December 2026, 13:05:09.
class FuzzHost : public BBGame {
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

// Everything the save text holds.
struct Profile {
  int set[SET_SAVED_COUNT];
  int name[USERNAME_COUNT];
  int idA, idB;
  int score[SCORE_COUNT];
};

void Take(Profile* p) {
  memcpy(p->set, bb_quor_QUOR_Set, sizeof p->set);
  memcpy(p->name, bb_quor_QUOR_Username, sizeof p->name);
  p->idA = bb_quor_QUOR_UserIDA;
  p->idB = bb_quor_QUOR_UserIDB;
  memcpy(p->score, bb_quor_QUOR_Score, sizeof p->score);
}

bool Same(const Profile& a, const Profile& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Each input starts from an empty profile, as at the first start.
void Reset() {
  memset(bb_quor_QUOR_Set, 0, sizeof(int) * SET_SAVED_COUNT);
  memset(bb_quor_QUOR_Username, 0, sizeof bb_quor_QUOR_Username);
  bb_quor_QUOR_UserIDA = 0;
  bb_quor_QUOR_UserIDB = 0;
  memset(bb_quor_QUOR_Score, 0, sizeof bb_quor_QUOR_Score);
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
  if (size > 1 << 16) return 0;  // a real save is about 22 KB

  Reset();
  host->stored = String::FromBytes(data, static_cast<int>(size));
  bb_quor_Load();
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
  for (int v : bb_quor_QUOR_Score) {
    if (v < 0) abort();
  }
  if (bb_quor_MyName().Length() != USERNAME_SHOWN || bb_quor_MyUserID().Length() != 17) abort();

  bb_quor_Save();
  const String text = host->stored;
  Take(&first);
  Reset();
  bb_quor_Load();
  Take(&second);
  if (!Same(first, second)) abort();
  bb_quor_Save();
  if (host->stored != text) abort();

  gc_collect_all();
  gc_flush_free(INT_MAX);
  return 0;
}

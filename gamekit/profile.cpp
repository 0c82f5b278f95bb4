// The player's profile and the save text.
#include "gamekit/profile.h"

#include <cmath>

#include "framework/random.h"
#include "gamekit/particles.h"
#include "host/game.h"
#include "support/stack.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int bb_quor_QUOR_Username[USERNAME_COUNT];
int bb_quor_QUOR_UserIDA;
int bb_quor_QUOR_UserIDB;
int bb_quor_QUOR_Score[SCORE_COUNT];
String bb_quor_QUOR_Keyword;
int bb_quor_QUOR_Scramble[SCRAMBLE_COUNT];
int bb_quor_QUOR_AllowName;
int bb_quor_QUOR_ScreenshotMode;

static const char kHeader[] = "QUOR_v2.0";
static const char kPlaceholderKeyword[] = "Quorgle";

static void Init() {
  for (int& c : bb_quor_QUOR_Username) c = 0;
  for (int& s : bb_quor_QUOR_Score) s = 0;
  for (int& s : bb_quor_QUOR_Scramble) s = 0;
  bb_quor_QUOR_UserIDA = 0;
  bb_quor_QUOR_UserIDB = 0;
  bb_quor_QUOR_Keyword = kPlaceholderKeyword;
  bb_quor_QUOR_AllowName = 0;
  bb_quor_QUOR_ScreenshotMode = 0;
}
BB_MODULE(profile, BB_LAYER_GAMEKIT, Init, nullptr);

// ---------------------------------------------------------------------------
// Check values: 32-bit signed arithmetic with wrap-around, truncating rem
// ---------------------------------------------------------------------------

static int Add(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }

static int Rem(int a, int modulus) {
  if (modulus == 0 || (modulus == -1)) return 0;  // wrapped moduli of absurd game numbers
  return a % modulus;
}

static int SettingsModulus() { return Add(bb_quor_QUOR_GameNum, 1000); }
static int BlockModulus() {
  return Add(static_cast<int>(23u * static_cast<unsigned>(bb_quor_QUOR_GameNum)), 1237);
}

// The running block checksum after score slot m.
static int BlockStep(int r, int m, int score) {
  return Rem(Add(Add(Add(m + 1, score), bb_quor_QUOR_GameNum), r), BlockModulus());
}

// ---------------------------------------------------------------------------
// Settings defaults
// ---------------------------------------------------------------------------

int bb_quor_SetDefaults() {
  bb_quor_QUOR_Set[SET_MUSIC_VOLUME] = 7;
  bb_quor_QUOR_Set[SET_SFX_VOLUME] = 7;
  bb_quor_QUOR_Set[SET_INVERT_LEFT_Y] = 1;
  bb_quor_QUOR_Set[SET_INVERT_RIGHT_Y] = 1;
  bb_quor_QUOR_Set[SET_OVERSCAN] = 0;
  bb_quor_QUOR_Set[SET_SHOW_FRAMERATE] = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Values accepted from a save text
// ---------------------------------------------------------------------------

// A text whose checksums hold can still carry values that the game never
// writes. The loader clamps them to what the game writes itself, after the
// checks (which cover the values as stored):
//
//   entry                  | accepted             | why
//   -----------------------+----------------------+--------------------------
//   music, effects volume  | 0..10                | the options sliders
//   games played           | 0..GAMES_PLAYED_MAX  | +1 at the end of each game
//   stick inversion        | 0..1                 | the options toggles
//   overscan               | 0                    | nothing offers it; a
//                          |                      | negative one zooms the
//                          |                      | picture off the screen
//   frame-rate line        | 0..1                 | F1 stores 1 - value
//   screenshot mode        | 0                    | every run starts without
//                          |                      | it, another title's save
//                          |                      | too (F2 turns it on)
//   loaded flag            | 0..1                 | the first loading step
//
// Entries the framework never reads keep their values.
struct LoadedRange {
  int entry;
  int low;
  int high;
};
static const LoadedRange kLoadedRanges[] = {
    {SET_MUSIC_VOLUME, 0, 10},
    {SET_SFX_VOLUME, 0, 10},
    {SET_GAMES_PLAYED, 0, GAMES_PLAYED_MAX},
    {SET_INVERT_LEFT_Y, 0, 1},
    {SET_INVERT_RIGHT_Y, 0, 1},
    {SET_OVERSCAN, 0, 0},
    {SET_SHOW_FRAMERATE, 0, 1},
    {SET_SCREENSHOT_MODE, 0, 0},
    {SET_LOADED, 0, 1},
};

static int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

static void ClampSettings() {
  for (const LoadedRange& r : kLoadedRanges) {
    bb_quor_QUOR_Set[r.entry] = Clamp(bb_quor_QUOR_Set[r.entry], r.low, r.high);
  }
}

// A code beyond the font's printable range reads as a space, as the
// name-entry screen treats it.
static void ClampName() {
  for (int& c : bb_quor_QUOR_Username) {
    if (c < 0 || c > NAME_CODE_LAST) c = 0;
  }
}

// ---------------------------------------------------------------------------
// Profile
// ---------------------------------------------------------------------------

int bb_quor_NewUser() {
  const int name[] = {'N' - 32, 'a' - 32, 'm' - 32, 'e' - 32};
  for (int i = 0; i < 4; ++i) bb_quor_QUOR_Username[i] = name[i];
  bb_quor_SeedRnd(SEED_FROM_CLOCK);

  Array<int> date(7);
  BBGame::_game->GetDate(date);
  auto twoDigits = [](int v) { return bb_quor_Right(String("0") + String(v), 2).ToInt(); };
  int year = date[0], month = date[1], day = twoDigits(date[2]);
  int hour = twoDigits(date[3]), minute = twoDigits(date[4]), second = twoDigits(date[5]);

  bb_quor_QUOR_UserIDA = year * 10000 + month * 100 + day;
  bb_quor_QUOR_UserIDB = Add(bb_quor_QUOR_UserIDB, hour * 10000000);
  bb_quor_QUOR_UserIDB = Add(bb_quor_QUOR_UserIDB, minute * 100000);
  bb_quor_QUOR_UserIDB = Add(bb_quor_QUOR_UserIDB, second * 1000);
  bb_quor_QUOR_UserIDB = Add(bb_quor_QUOR_UserIDB, static_cast<int>(std::floor(bb_random_Rnd3(999.99f))));
  return 0;
}

String bb_quor_MyName() {
  Char units[USERNAME_SHOWN];
  for (int i = 0; i < USERNAME_SHOWN; ++i) units[i] = static_cast<Char>(bb_quor_QUOR_Username[i] + 32);
  String name(units, USERNAME_SHOWN);
  if (name == String("Name         ")) name = "Enter Name";
  return (name + String("             ")).Slice(0, USERNAME_SHOWN);
}

String bb_quor_MyUserID() {
  String zeros("00000000000000000");
  return bb_quor_Right(zeros + String(bb_quor_QUOR_UserIDA), 8) +
         bb_quor_Right(zeros + String(bb_quor_QUOR_UserIDB), 9);
}

int bb_quor_AllowName(int allow) {
  bb_quor_QUOR_AllowName = allow;
  return 0;
}

String bb_quor_Left(String text, int n) { return text.Slice(0, n); }

String bb_quor_Right(String text, int n) { return text.Slice(-n); }

// ---------------------------------------------------------------------------
// Save text
// ---------------------------------------------------------------------------

String bb_quor_SaveText() { return bb_quor_SaveTextPart(SCORE_COUNT); }

String bb_quor_SaveTextPart(int scores) {
  const int g = bb_quor_QUOR_GameNum;
  bb_quor_QUOR_Set[SET_GAME_NUMBER] = g;

  // Fields 1..221 by position, then the scores with their block checksums.
  int head[SAVE_SCORES];
  int s = 0;
  for (int i = 0; i < SET_SAVED_COUNT; ++i) {
    head[SAVE_SETTINGS + i] = bb_quor_QUOR_Set[i];
    s = Rem(Add(s, bb_quor_QUOR_Set[i]), SettingsModulus());
  }
  head[SAVE_SETTINGS_CHECK] = s;

  int p = 0;
  for (int i = 0; i < USERNAME_COUNT; ++i) {
    head[SAVE_NAME + i] = bb_quor_QUOR_Username[i];
    p = Rem(Add(p, bb_quor_QUOR_Username[i]), SettingsModulus());
  }
  p = Rem(Add(p, bb_quor_QUOR_UserIDA), SettingsModulus());
  head[SAVE_USER_ID_A] = bb_quor_QUOR_UserIDA;
  head[SAVE_USER_ID_B] = bb_quor_QUOR_UserIDB;
  head[SAVE_PROFILE_CHECK] = Rem(Add(p, bb_quor_QUOR_UserIDB), SettingsModulus());

  c_StringStack* out = (new c_StringStack)->m_new2();
  String bar("|");
  auto field = [&](int v) {
    out->p_Push4(String(v));
    out->p_Push4(bar);
  };
  out->p_Push4(String(kHeader) + bar);
  for (int f = SAVE_HEADER + 1; f < SAVE_SCORES; ++f) field(head[f]);

  int r = 0;
  for (int m = 0; m < scores; ++m) {
    field(bb_quor_QUOR_Score[m]);
    r = BlockStep(r, m, bb_quor_QUOR_Score[m]);
    if (m % SCORE_BLOCK == SCORE_BLOCK - 1) {
      field(r);
      r = 0;
    }
  }
  return out->p_Join(String());
}

int bb_quor_Save() {
  // The store writes atomically; a failure keeps the previous save intact.
  BBGame::_game->SaveState(bb_quor_SaveText());
  return 0;
}

int bb_quor_Load() { return bb_quor_LoadText(BBGame::_game->LoadState(), SCORE_COUNT); }

int bb_quor_LoadText(String text, int scores) {
  Array<String> f = text.Split("|");
  const int n = f.Length();

  bb_quor_SetDefaults();
  bb_quor_QUOR_UserIDA = 0;
  bb_quor_NewUser();
  if (f[SAVE_HEADER] != String(kHeader)) return 0;

  int s = 0;
  for (int i = 0; i < SET_SAVED_COUNT && SAVE_SETTINGS + i < n; ++i) {
    bb_quor_QUOR_Set[i] = f[SAVE_SETTINGS + i].ToInt();
    s = Rem(Add(s, bb_quor_QUOR_Set[i]), SettingsModulus());
  }
  if (n > SAVE_SETTINGS_CHECK && f[SAVE_SETTINGS_CHECK].ToInt() != s) bb_quor_SetDefaults();
  ClampSettings();  // before the return below: another title's settings stay in use too
  if (bb_quor_QUOR_Set[SET_GAME_NUMBER] != bb_quor_QUOR_GameNum) {
    bb_quor_SetDefaults();
    return 0;
  }

  int p = 0;
  for (int i = 0; i < USERNAME_COUNT && SAVE_NAME + i < n; ++i) {
    bb_quor_QUOR_Username[i] = f[SAVE_NAME + i].ToInt();
    p = Rem(Add(p, bb_quor_QUOR_Username[i]), SettingsModulus());
  }
  if (n > SAVE_USER_ID_A) {
    bb_quor_QUOR_UserIDA = f[SAVE_USER_ID_A].ToInt();
    p = Rem(Add(p, bb_quor_QUOR_UserIDA), SettingsModulus());
    if (n > SAVE_USER_ID_B) {
      bb_quor_QUOR_UserIDB = f[SAVE_USER_ID_B].ToInt();
      p = Rem(Add(p, bb_quor_QUOR_UserIDB), SettingsModulus());
      if (n > SAVE_PROFILE_CHECK && f[SAVE_PROFILE_CHECK].ToInt() != p) {
        bb_quor_QUOR_UserIDA = 0;
        bb_quor_QUOR_UserIDB = 0;
        bb_quor_NewUser();
      }
    }
  }
  // A save that holds no user (date half 0) gets one now; its time is added
  // onto the time half just read.
  if (bb_quor_QUOR_UserIDA == 0) bb_quor_NewUser();
  ClampName();

  bb_quor_QUOR_ScreenshotMode = 0;
  bb_quor_QUOR_DebugMode = bb_quor_QUOR_Set[SET_SHOW_FRAMERATE];

  int at = SAVE_SCORES, r = 0;
  for (int m = 0; m < scores; ++m) {
    if (at < n) bb_quor_QUOR_Score[m] = f[at].ToInt();
    r = BlockStep(r, m, bb_quor_QUOR_Score[m]);
    if (m % SCORE_BLOCK == SCORE_BLOCK - 1) {
      if (at + 1 < n && f[at + 1].ToInt() != r) {
        for (int k = m - (SCORE_BLOCK - 1); k <= m; ++k) bb_quor_QUOR_Score[k] = 0;
      }
      at += 2;
      r = 0;
    } else {
      at += 1;
    }
  }
  for (int m = 0; m < scores; ++m) {
    int& score = bb_quor_QUOR_Score[m];
    if (score < 0) score = 0;  // scores only grow from 0
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Scramble
// ---------------------------------------------------------------------------

int bb_quor_Rescramble() {
  const String& key = bb_quor_QUOR_Keyword;
  if (key.Length() == 0 || bb_quor_QUOR_GameNum <= 0) return 0;
  for (int i = 0; i < SCRAMBLE_COUNT; ++i) {
    bb_quor_QUOR_Scramble[i] = Rem(Add(Add(key[i % key.Length()], i), bb_quor_QUOR_GameNum), 92);
  }
  return 0;
}

int bb_quor_SetKeyword(String keyword) {
  bb_quor_QUOR_Keyword = keyword;
  return bb_quor_Rescramble();
}

int bb_quor_SetGameNumber(int number) {
  bb_quor_QUOR_GameNum = number < 0 ? -number : number;
  return bb_quor_Rescramble();
}

String bb_quor_Scramble(String text) {
  if (text.Length() == 0) return text;
  String::Rep* out = String::Rep::alloc(text.Length());
  int a = 0;
  for (int i = 0; i < text.Length(); ++i) {
    int c = text[i];
    int v = c >= 32 && c <= 123 ? c - 32 : 0;
    a = (a + bb_quor_QUOR_Scramble[i % SCRAMBLE_COUNT]) % 92;
    out->data[i] = static_cast<Char>((v + a) % 92 + 32);
  }
  return String(out);
}

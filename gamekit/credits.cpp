// The credit table and the credits screen; see credits.h.
#include "gamekit/credits.h"

#include <cmath>
#include <numbers>

#include "framework/app.h"
#include "gamekit/assets.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/quor.h"
#include "gamekit/sound.h"
#include "runtime/gc.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

String bb_quor_QUOR_Cred[CREDIT_ENTRIES];
int bb_quor_QUOR_Creds;
int bb_quor_QUOR_CredTickA;
int bb_quor_QUOR_CredTickB;

static void Init() {
  for (String& s : bb_quor_QUOR_Cred) s = String();
  bb_quor_QUOR_Creds = 0;
  bb_quor_QUOR_CredTickA = 0;
  bb_quor_QUOR_CredTickB = 0;
}

BB_MODULE(credits, BB_LAYER_GAMEKIT, Init, nullptr);

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

int bb_quor_AddCredit(String a, String b, String c, String d, String e) {
  if (bb_quor_QUOR_Creds + CREDIT_LINES > CREDIT_MAX_ROWS * CREDIT_LINES) return 0;
  String* row = &bb_quor_QUOR_Cred[bb_quor_QUOR_Creds];
  row[0] = a;
  row[1] = b;
  row[2] = c;
  row[3] = d;
  row[4] = e;
  bb_quor_QUOR_Creds += CREDIT_LINES;
  return 0;
}

// The corner texts name the same developers and language site as the rows.
static const char* const kDevelopers = "Huddlewick devs";
static const char* const kLanguageSite = "isocpp.org";

int bb_quor_DefaultCredits() {
  bb_quor_AddCredit("A game by", "", kDevelopers, "", "");
  bb_quor_AddCredit("Developed", "using", "C++20", kLanguageSite, "\\o/yeay\\o/");
  bb_quor_AddCredit("Many thanks to", "", "Bjarne Stroustrup", "for the wonderful", "C++");
  // Every picture is drawn by our own generator; only the glyph outlines are not.
  bb_quor_AddCredit("Graphics", "", "Mostly by", kDevelopers, "");
  bb_quor_AddCredit("Font", "", "DejaVu Sans Bold", "by", "the DejaVu team");
  bb_quor_AddCredit("Audio", "Sound Effects", "created with", "our own generator",
                    "tools/assetgen");
  // The random pitch of every effect is applied by the mixer at playback.
  bb_quor_AddCredit("Sound Effects", "tweaked with", "OpenAL Soft", "", "");
  bb_quor_AddCredit("Music", "Created with", "assetgen and libvorbis", "", "on Linux");
  bb_quor_AddCredit("Built with", "", "GLFW", "stb", "GCC and CMake");
  bb_quor_AddCredit("Free Software", "", "Join the Campaign", "", "fsf.org/campaigns");
  bb_quor_AddCredit("Special Hello", "to", "You", "whoever you are", "Thanks for Playing!");
  bb_quor_AddCredit("Hello to", "everyone at", "debian.org", "", "Thanks for sticking around!");
  bb_quor_AddCredit("Thanks to", "GoogleTest", "and Mesa", "for help with", "Testing");
  return 0;
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

static float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

static bool Held(int element) { return bb_quor_PlayKey(element, PLAYER_ANY) != 0; }

// (ms / divisor) degrees, taken modulo a whole turn before the division so
// that the angle keeps its precision however long the program has run.
// The period is divisor * 360, a whole number for every divisor used here.
static float Turn(int ms, int period, float divisor) {
  int r = ms % period;
  if (r < 0) r += period;
  return static_cast<float>(r) / divisor;
}

// The background shared with the options screen: a hue-cycling clear colour
// under a faint tiled pattern drifting diagonally.
static void DrawBackground(int ms) {
  bb_quor_BGRot(static_cast<float>(ms / 64), 1, 0.4f);
  int c = (ms / 64) % 64;
  if (c < 0) c += 64;
  bb_quor_ResetDraw();
  bb_quor_SetCol(255, 255, 255, 0.2f);
  for (int i = -1; i <= 14; ++i) {
    for (int j = 0; j <= 14; ++j) bb_quor_DrawImg(IMG_OPTIONS, 64.0f * i + c, 64.0f * j - c, 48);
  }
}

// One frame. A is the phase of the featured row in degrees, B its first
// entry. The row's size follows k = clamp01(10 sin A + 6): it is full from
// A = -36 to 216, and shrinks to nothing around A = 270 / -90, where B
// moves on to the next row. The circles behind it pulse on the same sine
// with slightly earlier thresholds, so they swell before the text arrives.
//
// Leave keys (accept 10, 11, 12, back 20, or a pointer), with latch 38:
//
//   any of them down | kdis[38] before | screen does             | kdis[38] after
//   -----------------+-----------------+-------------------------+---------------
//   yes              | 0               | leaves (OptCred 0, 99)  | 1 (all locked)
//   yes              | 1               | nothing (still held)    | 1
//   no               | any             | nothing                 | 0
//
// The menu locks every latch before opening the screen, so the key that
// opened it does nothing until it is released.
int bb_quor_Credits() {
  int& A = bb_quor_QUOR_CredTickA;
  int& B = bb_quor_QUOR_CredTickB;
  const float W = static_cast<float>(bb_quor_jscrw);
  const float H = static_cast<float>(bb_quor_jscrh);
  const int ms = bb_app_Millisecs();

  // Timing: a held direction runs the rows five times as fast. The last row
  // (the game's empty one) is listed but never featured.
  bool direction = Held(CTL_UP) || Held(CTL_DOWN) || Held(CTL_LEFT) || Held(CTL_RIGHT);
  A += direction ? CREDIT_FAST_STEP : CREDIT_STEP;
  if (A > CREDIT_PHASE_LAST) {
    A -= 360;
    B += CREDIT_LINES;
  }
  if (B >= bb_quor_QUOR_Creds - CREDIT_LINES) B = 0;

  DrawBackground(ms);

  // Leaving; the frame is still drawn.
  bool leave = Held(CTL_ACTION1) || Held(CTL_ACTION2) || Held(CTL_ACTION3) || Held(CTL_PAUSE) ||
               bb_quor_mdAll > 0;
  if (leave && bb_quor_kdis[LATCH_CREDITS] == 0) {
    bb_quor_LockKeys();
    bb_quor_QUOR_OptCred = SUB_NONE;
    bb_quor_PlaySFX(SFX_SELECT);
  }
  if (!leave) bb_quor_kdis[LATCH_CREDITS] = 0;

  // Corner texts, drawn opaque so that they read over the pattern.
  bb_quor_ResetDraw();
  bb_quor_SetSize(0.5f);
  bb_quor_Text(96, 24, "A Game by", 1, 1);
  bb_quor_Text(96, 52, kDevelopers, 1, 1);
  bb_quor_Text(96, 80, "for", 1, 1);
  bb_quor_SetSize(1);
  bb_quor_DrawImg(IMG_ICONS, 96, 128, 10);
  bb_quor_SetSize(0.5f);
  bb_quor_Text(W - 96, H - 128, "Created using", 1, 1);
  bb_quor_SetSize(1);
  bb_quor_DrawImg(IMG_ICONS, W - 96, H - 80, 9);
  bb_quor_SetSize(0.5f);
  bb_quor_Text(W - 96, H - 32, kLanguageSite, 1, 1);

  // The pulse: four circles (image 91) swelling with the featured row.
  const float s = static_cast<float>(std::sin(A * (std::numbers::pi / 180)));
  const float cx = W / 2, cy = H / 2;
  bb_quor_ResetDraw();
  bb_quor_SetCol(255, 255, 255, 0.1f);
  bb_quor_SetSize(1.9f * Clamp01(10 * s + 9));
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 3);

  bb_quor_SetCol(255, 255, 0, 0.4f);
  bb_quor_SetSize(1.7f * Clamp01(10 * s + 8.5f));
  bb_quor_SetRot(Turn(ms, 22 * 360, 22));
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 1);

  float k = Clamp01(10 * s + 8);
  float squash = static_cast<float>(std::sin(Turn(ms, 9900, 27.5f) * (std::numbers::pi / 180)));
  bb_quor_SetCol(255, 128, 0, 0.4f);
  bb_quor_SetSize(1.5f * k * squash, 1.5f * k);
  bb_quor_SetRot(Turn(ms, 4140, 11.5f));
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 0);

  bb_quor_SetCol(0, 128, 255, 0.4f);
  bb_quor_SetSize(1.3f * Clamp01(10 * s + 7.5f));
  bb_quor_SetRot(-Turn(ms, 15 * 360, 15));
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 2);

  // The featured row, popping in and out; nothing to lay out while it is
  // shrunk to nothing.
  k = Clamp01(10 * s + 6);
  bb_quor_ResetDraw();
  if (k > 0) {
    bb_quor_SetSize(0.75f * k);
    for (int line = 0; line < CREDIT_LINES; ++line) {
      bb_quor_Text(cx, cy + 32 * k * (line - 2), bb_quor_QUOR_Cred[B + line], 1, 1);
    }
  }

  // The list: the headings of the featured row and the sixteen after it,
  // fading out toward the bottom.
  bb_quor_SetSize(0.25f);
  if (bb_quor_QUOR_Creds > 0) {
    for (int n = 0; n < CREDIT_LIST_LINES; ++n) {
      bb_quor_Alpha(Clamp01(0.05f * (16 - n)));
      bb_quor_Text(8, H - 192 + 12 * n,
                   bb_quor_QUOR_Cred[(B + CREDIT_LINES * n) % bb_quor_QUOR_Creds], 0, 1);
    }
  }

  // Footer: games played and the window size, opaque at the top right.
  bb_quor_ResetDraw();
  bb_quor_SetSize(0.5f);
  bb_quor_Text(W - 4, 4, String("Plays : ") + String(bb_quor_QUOR_Set[SET_GAMES_PLAYED]), 2, 0);
  bb_quor_Text(W - 4, 26, String(bb_quor_RealW) + String(" ") + String(bb_quor_RealH), 2, 0);
  return 0;
}

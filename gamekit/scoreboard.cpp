// The online scoreboard's framework side: request payload, escaping, score
// URL, reading a reply, the two score panels and the in-game score line.
// See scoreboard.h.
#include "gamekit/scoreboard.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/app.h"
#include "framework/math.h"
#include "gamekit/assets.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "gamekit/scoreescape.h"
#include "gamekit/world.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int bb_quor_QUOR_OnlineBoard;
int bb_quor_QUOR_OnScore[ONLINE_SLOTS];
Array<String> bb_quor_QUOR_OnName;
int bb_quor_QUOR_Levels;
int bb_quor_QUOR_GameVersion;
int bb_quor_QUOR_LastRank;
int bb_quor_QUOR_LastPlay;
int bb_quor_QUOR_WebQueue;
String bb_quor_QUOR_WebReceived;

static void Init() {
  bb_quor_QUOR_OnlineBoard = 0;
  memset(bb_quor_QUOR_OnScore, 0, sizeof bb_quor_QUOR_OnScore);
  bb_quor_QUOR_OnName = Array<String>(ONLINE_SLOTS);
  bb_quor_QUOR_Levels = 3;
  bb_quor_QUOR_GameVersion = 1;
  bb_quor_QUOR_LastRank = 0;
  bb_quor_QUOR_LastPlay = 0;
  bb_quor_QUOR_WebQueue = WEB_IDLE;
  bb_quor_QUOR_WebReceived = "";
}
static void Roots() { gc_mark_q(bb_quor_QUOR_OnName); }
BB_MODULE(quor_scoreboard, BB_LAYER_GAMEKIT, Init, Roots);

static const char kBoardWord[] = "OnlineScores";  // item 0 of every board reply
static const char kItemEnd[] = "{";               // ends every payload item, separates reply items

// ---------------------------------------------------------------------------
// Request
// ---------------------------------------------------------------------------

// Four digits: the last four of "0000" + n.
static String Digits4(int n) { return bb_quor_Right(String("0000") + String(n), 4); }

String bb_quor_ScorePayload(int mode) {
  // A "{" in the name would split it into two items and shift every score
  // after it; it travels as a space, as the scramble already sends the
  // characters above "{".
  String name = bb_quor_MyName().Replace(kItemEnd, " ");
  String text = bb_quor_MyUserID() + kItemEnd + name + kItemEnd +
                Digits4(bb_quor_QUOR_GameNum) + kItemEnd + Digits4(bb_quor_QUOR_GameVersion) +
                kItemEnd + Digits4(mode) + kItemEnd;
  if (mode == 0) {
    for (int t = 1; t <= bb_quor_QUOR_Levels; ++t) {
      const int* slice = &bb_quor_QUOR_Score[SCORE_SLICE * t];
      text += String(slice[SCORE_BEST]) + kItemEnd + String(slice[SCORE_UNWRITTEN]) + kItemEnd;
    }
  }
  return text + "QUOR" + kItemEnd;
}

// Replacing the characters one after another, in the table's order, is the
// same as one pass over the text as long as no marker holds a character
// that the table replaces.
static constexpr bool MarkersAreInert() {
  for (const QuorScoreEscape& e : kQuorScoreEscapes) {
    for (const char* m = e.marker; *m; ++m) {
      for (const QuorScoreEscape& f : kQuorScoreEscapes) {
        if (*m == f.plain) return false;
      }
    }
  }
  return true;
}
static_assert(MarkersAreInert(), "a marker would be escaped again by a later entry");

String bb_quor_EscapeScore(const String& text) {
  std::vector<Char> out;
  out.reserve(static_cast<size_t>(text.Length()) * 2);
  for (int i = 0; i < text.Length(); ++i) {
    const int c = text[i];
    const char* marker = nullptr;
    for (const QuorScoreEscape& e : kQuorScoreEscapes) {
      if (c == static_cast<unsigned char>(e.plain)) marker = e.marker;
    }
    if (!marker) {
      out.push_back(static_cast<Char>(c));
      continue;
    }
    for (const char* m = marker; *m; ++m) out.push_back(static_cast<Char>(*m));
  }
  return String(out.data(), static_cast<int>(out.size()));
}

String bb_quor_ScoreURL(const String& host) {
  return String("http://") + host + "/Scores.php?Game=" + Digits4(bb_quor_QUOR_GameNum) +
         "&Score=";
}

// ---------------------------------------------------------------------------
// Reply
// ---------------------------------------------------------------------------

int bb_quor_ReadBoard(const String& reply) {
  Array<String> items = reply.Split(kItemEnd);
  if (items[0] != String(kBoardWord)) {
    bb_quor_QUOR_OnlineBoard = 0;
    return 0;
  }
  const int levels = bb_quor_QUOR_Levels < ONLINE_TYPES_MAX ? bb_quor_QUOR_Levels : ONLINE_TYPES_MAX;
  // A short reply would be read past its end: keep the board as it is.
  if (items.Length() < 1 + REPLY_BLOCK * levels) return 0;
  for (int t = 1; t <= levels; ++t) {
    const int block = REPLY_BLOCK * (t - 1);  // item 1 of the block is items[block + 1]
    for (int k = 0; k < SCORE_KEPT; ++k) {
      const int slot = SCORE_SLICE * t + k;
      bb_quor_QUOR_OnName[slot] = items[block + REPLY_ITEM_NAME + REPLY_ITEMS_PER_RANK * k];
      bb_quor_QUOR_OnScore[slot] = items[block + REPLY_ITEM_SCORE + REPLY_ITEMS_PER_RANK * k].ToInt();
    }
  }
  bb_quor_QUOR_OnlineBoard = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// Right-justified in 8 characters, as the score tables show numbers.
static String Score8(int value) { return bb_quor_rstr(String(value), 8, " "); }

// The wobble of a highlighted row, from the millisecond clock.
static void Wobble(int ms, float* dx, float* dy) {
  *dx = 3 * bb_math_Sin(ms / 3.0f);
  *dy = -bb_math_Cos(ms / 4.5f);
}

// Panel layout, relative to the panel's centre (x, y) (image 82, 256 x 256,
// the card filling all but a few units of it):
//
//   what                     | local panel             | online panel (mirrored)
//   -------------------------+-------------------------+------------------------
//   title, size 0.5 / 0.45   | "Top 5" at (x - 64, top)| "Online" at (x + 64, top)
//   rows k = 0..4            | score at (x - 56,       | name at (x + 6, r), score
//                            |   top + 40 + 28k)       |   at (x + 56, r + 16),
//                            |                         |   r = top + 30 + 38k
//   latest-five strip        | stars at x - 100 + 22k, | -
//                            |   up to 40 above the    |
//                            |   card's baseline       |
//
// with top = y - 96. The strip stands on the card's baseline, 112 below
// the centre, wherever the panel is put.
static const int kPanelTitleDrop = 96;
static const int kPanelBaseline = 112;
static const float kStripHeight = 40;

int bb_quor_Draw_Scoreboard(float x, float y) {
  const int top = static_cast<int>(y - kPanelTitleDrop);
  const int s = bb_quor_QUOR_MenuPos[MENU_LIST_CURSOR];
  const int t = s + 1;
  const bool valid = s >= 0 && s < bb_quor_QUOR_MenuPos[MENU_LIST_ITEMS];
  const int* slice = &bb_quor_QUOR_Score[SCORE_SLICE * t];
  const int ms = bb_app_Millisecs();

  // Local panel: best five and the latest-five strip.
  bb_quor_ResetDraw();
  bb_quor_DrawImg(IMG_SCOREBOARD, x, y, 0);
  bb_quor_SetSize(0.5f);
  bb_quor_Text(x - 64, static_cast<float>(top), "Top 5", 1, 1);
  if (valid) {
    for (int k = 0; k < SCORE_KEPT; ++k) {
      float dx = 0;
      float dy = 0;
      if (t == bb_quor_QUOR_LastPlay && k == bb_quor_QUOR_LastRank) Wobble(ms, &dx, &dy);
      bb_quor_Text(x - 56 + dx, top + 40.0f + 28 * k + dy, Score8(slice[SCORE_BEST + k]), 1, 1);
    }
    // Star colours of the strip, newest first.
    static const float strip[SCORE_KEPT][3] = {
        {255, 25.5f, 25.5f}, {255, 127.5f, 25.5f}, {255, 255, 25.5f},
        {25.5f, 255, 25.5f}, {25.5f, 255, 255}};
    float best = static_cast<float>(slice[SCORE_BEST]);
    if (best == 0) best = 1;
    for (int k = 0; k < SCORE_KEPT; ++k) {
      bb_quor_SetSize(0.4f);
      bb_quor_SetRot(15.0f * k);
      bb_quor_SetCol(strip[k][0], strip[k][1], strip[k][2]);
      float latest = static_cast<float>(slice[SCORE_LATEST + k]);
      bb_quor_DrawImg(IMG_PARTS_STARS, x - 100 + 22.0f * k, y + kPanelBaseline - kStripHeight * latest / best, 0);
    }
  }

  // Online panel: the mirror image on the other side.
  if (bb_quor_QUOR_OnlineBoard == 1) {
    const float x2 = bb_quor_jscrw - x;
    bb_quor_ResetDraw();
    bb_quor_SetSize(-1, 1);
    bb_quor_DrawImg(IMG_SCOREBOARD, x2, y, 0);
    bb_quor_SetSize(0.45f);
    bb_quor_Text(x2 + 64, static_cast<float>(top), "Online", 1, 1);
    if (valid) {
      for (int k = 0; k < SCORE_KEPT; ++k) {
        const int slot = SCORE_SLICE * t + k;
        const float r = top + 30.0f + 38 * k;
        float dx = 0;
        float dy = 0;
        if (bb_quor_QUOR_OnScore[slot] == slice[SCORE_BEST]) Wobble(ms, &dx, &dy);
        bb_quor_Text(x2 + 6 + dx, r + dy, bb_quor_QUOR_OnName[slot], 0, 1);
        bb_quor_Text(x2 + 56 + dx, r + 16 + dy, Score8(bb_quor_QUOR_OnScore[slot]), 1, 1);
      }
    }
  }
  bb_quor_ResetDraw();
  return 0;
}

int bb_quor_ShowScores(int showLives, int p1, int p2, int p3, int p4, int p5) {
  (void)p1;
  if (bb_quor_QUOR_ScreenshotMode != 0) return 0;
  int n = 1 + (p2 > 0) + (p3 > 0) + (p4 > 0) + (p5 > 0);
  int w = bb_quor_jscrw / n;
  for (int i = 0; i < n; ++i) {
    float c = w / 2 + static_cast<float>(i * w);
    const float* plr = &bb_quor_plr[PLR_RECORD * i];
    int lives = static_cast<int>(plr[PLR_LIVES]);
    if (showLives == 1 && lives > 0) {
      bb_quor_ResetDraw();
      bb_quor_SetSize(0.15f);
      bb_quor_Alpha(0.75f);
      bb_quor_DrawImg(IMG_ICONS, c - 16, 36, 8);
      if (lives > 1) bb_quor_DrawImg(IMG_ICONS, c, 36, 8);
      if (lives > 2) bb_quor_DrawImg(IMG_ICONS, c + 16, 36, 8);
    }
    bb_quor_ResetDraw();
    bb_quor_SetCol(100, 255, 100, 0.75f);
    bb_quor_SetSize(n > 2 ? 0.5f : 0.75f);
    bb_quor_Text(c, 16, String(static_cast<int>(plr[PLR_SCORE])), 1, 1);
  }
  bb_quor_ResetDraw();
  return 0;
}

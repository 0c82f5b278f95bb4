// c_MyGame: creation, the update's state dispatch, render, resume, the
// loading screen, going to the game and back to the menu, the score
// exchange.
#include "game/mygame.h"

#include <cstdlib>

#include "framework/app.h"
#include "game/assets.h"
#include "game/records.h"
#include "gamekit/controls.h"
#include "gamekit/credits.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/menus.h"
#include "gamekit/nameentry.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "gamekit/scoreboard.h"
#include "gamekit/sound.h"
#include "game/title.h"
#include "support/asyncevent.h"

// ---------------------------------------------------------------------------
// The title
// ---------------------------------------------------------------------------

static const char kGameTune[] = "Wandering";

c_MyGame* c_MyGame::m_new() {
  c_App::m_new();
  return this;
}

void c_MyGame::mark() {
  c_App::mark();
  gc_mark_q(m_request);
}

// ---------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------

static void DecodeLoadingImagesAhead();

int c_MyGame::p_OnCreate() {
  bb_quor_SetGameNumber(kHuddlewickGameNumber);
  bb_quor_SetKeyword(kHuddlewickKeyword);
  bb_quor_AllowName(1);
  bb_quor_AllowMouseAnalogue(1);
  bb_quor_MixControls(1);
  bb_quor_ShowQuitButton(1);
  bb_app_SetUpdateRate(60);
  bb_quor_SetCLSCol(0, 0, 0, 1);
  bb_quor_ResetDraw();
  bb_quor_QUOR_Loader = 1;
  DecodeLoadingImagesAhead();
  bb_quor_QUOR_GameMode = MODE_MENU;
  bb_quor_Load();
  bb_quor_LockKeys();
  bb_quor_QUOR_OptCred = SUB_NONE;
  bb_quor_QUOR_MenuPos[MENU_PAGE] = 1;
  bb_quor_QUOR_MenuPos[MENU_LIST_CURSOR] = 1;
  bb_quor_QUOR_MenuPos[MENU_SLIDE] = bb_quor_jscrw - 32;
  bb_quor_FlushGame();
  bb_quor_DefaultCredits();
  bb_quor_AddCredit("", "", "", "", "");
  for (int& disabled : bb_quor_Joy_Disable) disabled = 0;
  p_SendScores(0);
  bb_quor_QUOR_ForceSend = 0;
  return 0;
}

int c_MyGame::p_OnResume() {
  bb_quor_QUOR_CanSend = 1;
  return 0;
}

// One update. Drawing is recorded into the draw list and published at the
// end; the render only replays it.
int c_MyGame::p_OnUpdate() {
  if (bb_quor_QUOR_ForceSend == 1) p_SendScores(0);
  bb_quor_Sprtup = 0;
  bb_quor_ResetDraw();
  bb_quor_UpdateWorld();
  if (bb_quor_QUOR_Loader > 0) p_LoadScreen();

  if (bb_quor_QUOR_Loader == 0) {
    if (bb_quor_QUOR_GameMode == MODE_MENU) {
      if (bb_quor_QUOR_OptCred == SUB_NONE) {
        p_MainMenu();
        if (bb_quor_QUOR_EndofGame > 0) bb_quor_GameOver();
      }
    } else {
      bb_quor_QUOR_MenuPos[MENU_INTRO] = MENU_INTRO_START;
      if (bb_quor_QUOR_OptCred == SUB_NONE) {
        switch (bb_quor_QUOR_GameMode) {
          case MODE_TO_MENU:
            p_GotoMenu();
            break;
          case MODE_GAME:
            // The game stands still while paused; the banner cannot be paused.
            if (bb_quor_QUOR_EndofGame > 0) {
              bb_quor_QUOR_Paused = 0;
              p_Game();
            } else if (bb_quor_QUOR_Paused == 0) {
              p_Game();
            }
            bb_quor_InGame();
            break;
          case MODE_TO_GAME:
            p_GotoGame();
            break;
          default:
            break;
        }
        if (bb_quor_QUOR_EndofGame > 0) bb_quor_GameOver();
      }
    }
    // Sub-screens; one may open the next in the same update.
    if (bb_quor_QUOR_OptCred == SUB_OPTIONS) bb_quor_Options();
    if (bb_quor_QUOR_OptCred == SUB_CREDITS) bb_quor_Credits();
    if (bb_quor_QUOR_OptCred == SUB_NAME) bb_quor_EnterName();
  }

  bb_quor_Buffer();
  // Finished socket operations complete here; a score reply arrives in
  // p_OnHttpRequestComplete.
  bb_asyncevent_UpdateAsyncEvents();
  return 0;
}

int c_MyGame::p_OnRender() {
  bb_quor_RenderWorld();
  return 0;
}

// ---------------------------------------------------------------------------
// Loading screen
// ---------------------------------------------------------------------------

// One step per update: the logo falls into place tile by tile while the
// assets load, one or two per step. Steps 3, 4 and 6..30 only animate.
//
//   step    | loads (files and frame grids: gamekit/assets.h, game/assets.h)
//   --------+-----------------------------------------------------------
//   1       | the text font, the sting              (setting 100 := 1)
//   2       | the framework's logo (its tiles), the sting
//   5       | plays the sting
//   31..35  | the particle images, sounds select x4 and move
//   36..44  | the interface images, then the title's
//   45..61  | bear voices 10+k and hits 40+k       (k = step - 45)
//   62..67  | bear voices 27+k and slots 1+k       (k = step - 62)
//   68..71  | bear voices 33+k                     (k = step - 68)
//   72      | loading is over
// The image each step loads (the font loads on step 1). Creation hands the
// font and then these to the decoding worker, in step order, so each step
// finds its pixels decoded and only uploads them.
struct StepImage {
  int step;
  int slot;
};
//   step | slot
const StepImage kStepImages[] = {
    {2, IMG_QUOR_LOGO},    {31, IMG_PARTS_FULL}, {32, IMG_PARTS_SHAPE}, {33, IMG_PARTS_SMOKE},
    {34, IMG_PARTS_CLUSTER}, {35, IMG_PARTS_STARS}, {36, IMG_BUTTONS},  {37, IMG_ICONS},
    {38, IMG_CIRCLE},      {39, IMG_LOGO},       {40, IMG_MENU},        {41, IMG_OPTIONS},
    {42, IMG_SCOREBOARD},  {43, IMG_FLUFFY},     {44, IMG_GFX},
};

// The image a step loads; null for most steps.
static const StepImage* StepImageOf(int step) {
  for (const StepImage& si : kStepImages) {
    if (si.step == step) return &si;
  }
  return nullptr;
}

// An image slot's table entry.
static const QuorImageAsset* ImageAsset(int slot) {
  const QuorImageAsset* a = QuorImageOf(kQuorImages, slot);
  return a ? a : QuorImageOf(kTitleImages, slot);
}

static void DecodeLoadingImagesAhead() {
  bb_quor_DecodeImgAhead(IMG_TEXT_FONT, QuorImageOf(kQuorImages, IMG_TEXT_FONT)->name);
  for (const StepImage& si : kStepImages) bb_quor_DecodeImgAhead(si.slot, ImageAsset(si.slot)->name);
}

int c_MyGame::p_LoadScreen() {
  const int step = bb_quor_QUOR_Loader;
  const float w = static_cast<float>(bb_quor_jscrw);
  const float h = static_cast<float>(bb_quor_jscrh);

  bb_quor_ResetDraw();
  bb_quor_Alpha(bb_quor_QUOR_DrawStyle[STYLE_ALPHA]);
  bb_quor_SetCol(180, 160, 120);
  bb_quor_Rect(-128, -128, w + 256, h + 256);
  bb_quor_ResetDraw();

  if (step > 2) {
    // Lower rows land first, between steps 22 and 33.
    bb_quor_SetSize(0.5f);
    for (int j = 0; j < LOAD_LOGO_TILES; ++j) {
      for (int i = 0; i < LOAD_LOGO_TILES; ++i) {
        float m = 30 - (j - 0.3f * i) * 0.25f - step;
        float drop = m > 0 ? 5 * m * m : 0;
        bb_quor_DrawImg(IMG_QUOR_LOGO, w / 2 - 239.85f + 15.99f * i, h / 2 - 239.85f + 15.99f * j - drop,
                        i + LOAD_LOGO_TILES * j);
      }
    }
  }

  bb_quor_ResetDraw();
  String dots = bb_quor_rstr("", step % 4 + 1, ".");
  bb_quor_Text(w / 2, h - 64, dots + "Loading" + dots, 1, 1);
  bb_quor_Text(w / 2, h - 32, String(step), 1, 1);
  bb_quor_Buffer();

  // An image first, then the step's sounds.
  const StepImage* image = StepImageOf(step);
  if (image) {
    const QuorImageAsset* a = ImageAsset(image->slot);
    bb_quor_LoadImg(a->slot, a->name, a->frameW, a->frameH, a->frames);
  }
  bool listed = true;
  switch (step) {
    case 1:
      bb_quor_QUOR_Set[SET_LOADED] = 1;
      bb_quor_LoadFont(IMG_TEXT_FONT, QuorImageOf(kQuorImages, IMG_TEXT_FONT)->name);
      bb_quor_LoadSFX(SFX_STING);
      break;
    case 2: bb_quor_LoadSFX(SFX_STING); break;
    case 5: bb_quor_PlaySFX(SFX_STING); break;
    case 31:
    case 32:
    case 33:
    case 34: bb_quor_LoadSFX(SFX_SELECT); break;
    case 35: bb_quor_LoadSFX(SFX_MOVE); break;
    default:
      if (step >= 45 && step <= 61) {
        bb_quor_LoadSFX(SFX_VOICE_FIRST + step - 45);
        bb_quor_LoadSFX(SFX_HIT_FIRST + step - 45);
      } else if (step >= 62 && step <= 67) {
        bb_quor_LoadSFX(SFX_VOICE_FIRST + 17 + step - 62);
        bb_quor_LoadSFX(SFX_PICK_UP + step - 62);
      } else if (step >= 68 && step <= LOAD_LAST_STEP) {
        bb_quor_LoadSFX(SFX_VOICE_FIRST + 23 + step - 68);
      } else {
        listed = image != nullptr;
      }
      break;
  }

  if (listed || step <= LOAD_ALWAYS_ADVANCE) {
    bb_quor_QUOR_Loader = step + 1;
    bb_quor_QUOR_MenuPos[MENU_INTRO] = MENU_INTRO_START;
  } else {
    bb_quor_QUOR_Loader = 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Going to the game and back
// ---------------------------------------------------------------------------

int c_MyGame::p_GotoGame() {
  bb_quor_FlushGame();
  float* p = &bb_quor_plr[0];
  const float type = static_cast<float>(bb_quor_QUOR_GameType);
  p[PLR_FACING] = 1;
  p[PLR_SPAWN_TIMER] = 30;
  p[PLR_SPAWN_INTERVAL] = 30;
  p[PLR_X] = bb_quor_jscrw / 2.0f;
  p[PLR_Y] = bb_quor_jscrh / 2.0f;
  p[PLR_ALLOWANCE] = 2 * type + 1;
  p[PLR_SPEED_CEILING] = type + 2;
  bb_quor_PlayTune(kGameTune, 1);
  bb_quor_QUOR_GameMode = MODE_GAME;
  return 0;
}

// Records the finished game's score in the slice of its game type:
//   20t + 0..4  best five, best first: the score enters above the first
//               stored score it beats (strictly; a tie ranks below), the
//               rest move down and the fifth is lost
//   20t + 5..9  latest five, latest first: always entered at the top
int c_MyGame::p_GotoMenu() {
  bb_quor_QUOR_GameMode = MODE_MENU;
  bb_quor_StopTune();
  bb_quor_LockKeys();

  const float s = bb_quor_plr[PLR_SCORE];
  const int score = static_cast<int>(s);
  int* slice = &bb_quor_QUOR_Score[SCORE_SLICE * bb_quor_QUOR_GameType];
  int* best = slice + SCORE_BEST;
  int* latest = slice + SCORE_LATEST;
  int rank = -1;
  for (int r = 0; r < SCORE_KEPT; ++r) {
    if (s > best[r]) {
      rank = r;
      break;
    }
  }
  if (rank >= 0) {
    for (int k = SCORE_KEPT - 1; k > rank; --k) best[k] = best[k - 1];
    best[rank] = score;
  }
  for (int k = SCORE_KEPT - 1; k > 0; --k) latest[k] = latest[k - 1];
  latest[0] = score;

  int played = bb_quor_QUOR_Set[SET_GAMES_PLAYED] += 1;
  if (played % 5 == 1 || rank == 0) p_SendScores(0);
  bb_quor_Save();
  return 0;
}

// ---------------------------------------------------------------------------
// Score exchange
// ---------------------------------------------------------------------------

// The score service's host (host or host:port): HUDDLEWICK_SCORE_HOST when
// it is set, so tests and players can point the game elsewhere, else the
// build's HW_SCORE_HOST. Empty turns the exchange off.
static String ScoreHost() {
  const char* host = getenv("HUDDLEWICK_SCORE_HOST");
  return String(host ? host : HW_SCORE_HOST);
}

int c_MyGame::p_SendScores(int mode) {
  if (bb_quor_QUOR_AllowName == 0 || bb_quor_QUOR_CanSend != 1) return 0;
  if (bb_quor_MyName() == String("Enter Name   ")) return 0;  // no name entered yet
  String host = ScoreHost();
  if (host.Length() == 0) return 0;
  bb_quor_QUOR_CanSend = 0;
  // This request carries the current name: a send forced by a name entry
  // has done its work.
  bb_quor_QUOR_ForceSend = 0;
  p_GetURL(bb_quor_ScoreURL(host), bb_quor_Scramble(bb_quor_ScorePayload(mode)), 1);
  return 0;
}

int c_MyGame::p_GetURL(String url, String text, int escape) {
  if (escape == 1) text = bb_quor_EscapeScore(text);
  m_request = (new c_HttpRequest)->m_new2("GET", url + text, this);
  m_request->p_Send();
  bb_quor_QUOR_WebQueue = WEB_ISSUED;
  bb_quor_QUOR_WebReceived = "N/A";
  return 0;
}

// Every request ends here exactly once, failed ones with an empty text.
void c_MyGame::p_OnHttpRequestComplete(c_HttpRequest* request) {
  String text = request->p_ResponseText();
  if (request == m_request) {
    bb_quor_QUOR_WebQueue = WEB_ANSWERED;
    bb_quor_QUOR_WebReceived = text;
  }
  bb_quor_QUOR_CanSend = 1;
  if (text.StartsWith("OnlineScores")) p_ManageOnline(text);
}

int c_MyGame::p_ManageOnline(String text) {
  bb_quor_QUOR_CanSend = 1;
  bb_quor_ReadBoard(text);
  return 0;
}

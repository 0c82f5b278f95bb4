// The game flow's framework side: per-frame work, in-game overlay,
// game-over banner, world reset, fullscreen toggle.
#include "gamekit/flow.h"

#include <cmath>
#include <cstring>

#include "framework/app.h"
#include "framework/input.h"
#include "gamekit/assets.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/menus.h"
#include "gamekit/particles.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "gamekit/sound.h"
#include "gamekit/world.h"
#include "runtime/debug.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int bb_quor_QUOR_Loader;
int bb_quor_QUOR_GameMode;
int bb_quor_QUOR_OptCred;
int bb_quor_QUOR_EndofGame;
int bb_quor_QUOR_EndReason;
int bb_quor_QUOR_GameType;
int bb_quor_QUOR_Fullscreen;
int bb_quor_QUOR_CanSend;
int bb_quor_QUOR_ForceSend;
int bb_quor_HasQuit;
int bb_quor_QUOR_MenuPos[MENU_POS_COUNT];
float bb_quor_paused[TOY_FLOATS];

// Starting state: loading begins at step 1 with the main menu as the mode and no sub-screen open,
// a score exchange is allowed to start, and the menu positions and pause-toy floats all start at
// zero.
static void Init() {
  bb_quor_QUOR_Loader = 1;
  bb_quor_QUOR_GameMode = MODE_MENU;
  bb_quor_QUOR_OptCred = SUB_NONE;
  bb_quor_QUOR_EndofGame = 0;
  bb_quor_QUOR_EndReason = 0;
  bb_quor_QUOR_GameType = 0;
  bb_quor_QUOR_Fullscreen = 0;
  bb_quor_QUOR_CanSend = 1;
  bb_quor_QUOR_ForceSend = 0;
  bb_quor_HasQuit = 0;
  memset(bb_quor_QUOR_MenuPos, 0, sizeof bb_quor_QUOR_MenuPos);
  memset(bb_quor_paused, 0, sizeof bb_quor_paused);
}
BB_MODULE(quor_flow, BB_LAYER_GAMEKIT, Init, nullptr);

// ---------------------------------------------------------------------------
// Per-frame work
// ---------------------------------------------------------------------------


int bb_quor_UpdateWorld() {
  float* data = bb_quor_QUOR_Data;
  // Both counters rise on every update. Once a second has passed, the window count moves into the
  // per-second entry and restarts, so entry 1 always shows the previous window's total.
  data[DATA_UPDATES_TOTAL] += 1;
  data[DATA_UPDATE_WINDOW_COUNT] += 1;
  // A window longer than a second (slow frames) still reports its own count.
  if (std::fabs(static_cast<float>(bb_app_Millisecs()) - data[DATA_UPDATE_WINDOW_START]) >= 1000) {
    data[DATA_UPDATES_PER_SECOND] = data[DATA_UPDATE_WINDOW_COUNT];
    data[DATA_UPDATE_WINDOW_COUNT] = 0;
    data[DATA_UPDATE_WINDOW_START] = static_cast<float>(bb_app_Millisecs());
  }

  // Outside the game the pause flag is forced off on every update, so a game entered from any
  // other mode starts unpaused.
  if (bb_quor_QUOR_GameMode != MODE_GAME) {
    bb_quor_QUOR_Paused = 0;
    bb_quor_QUOR_MenuPos[MENU_PAUSE_CURSOR] = 1;  // the pause menu opens on "resume"
  }

  if (bb_input_KeyHit(KEY_F1)) {
    // 1 - x flips between 0 and 1, and the setting mirrors the flag so the frame-rate line follows
    // it.
    bb_quor_QUOR_DebugMode = 1 - bb_quor_QUOR_DebugMode;
    bb_quor_QUOR_Set[SET_SHOW_FRAMERATE] = bb_quor_QUOR_DebugMode;
  }
  if (bb_input_KeyHit(KEY_F2)) {
    bb_quor_QUOR_ScreenshotMode = 1 - bb_quor_QUOR_ScreenshotMode;
    bb_quor_QUOR_Set[SET_SCREENSHOT_MODE] = bb_quor_QUOR_ScreenshotMode;
  }
  if (bb_input_KeyHit(KEY_F11)) bb_quor_FullscreenFlip();
  if (bb_input_KeyHit(KEY_F4)) bbError("");  // ends the program, nothing saved

  float* style = bb_quor_QUOR_DrawStyle;
  // Each background channel eases by 1/16 of the remaining gap per update. With current 0 and
  // target 160, red goes to 10, then 19.375, and comes within one unit of the target after 79
  // updates.
  for (int k = 0; k < 3; ++k) {
    style[STYLE_BG_RED + k] += (style[STYLE_BG_TARGET_RED + k] - style[STYLE_BG_RED + k]) * 0.0625f;
  }

  bb_quor_UpdatePointer();
  bb_quor_DoControls();

  bb_quor_UpdateMusicVolume();  // clamps settings entry 0 in place
  int& sfx = bb_quor_QUOR_Set[SET_SFX_VOLUME];
  // Sound-effect volume is clamped in place to 0..10, so 12 becomes 10 and -1 becomes 0.
  sfx = sfx < 0 ? 0 : sfx > 10 ? 10 : sfx;
  return 0;
}

// ---------------------------------------------------------------------------
// In-game overlay
// ---------------------------------------------------------------------------

// Latches used here:
//   kdis[20]  pause key: set when it toggles the pause, cleared on release
//   mdis[0]   click latch: set when the corner icon pauses the game
int bb_quor_InGame() {
  // The kdis latch turns a held pause key into a single toggle: it is set on the update that
  // toggles and cleared only on an update where the key reads up.
  if (bb_quor_PlayKey(CTL_PAUSE, PLAYER_ANY) != 0) {
    if (bb_quor_kdis[CTL_PAUSE] == 0) {
      bb_quor_QUOR_Paused = 1 - bb_quor_QUOR_Paused;
      bb_quor_kdis[CTL_PAUSE] = 1;
      if (bb_quor_QUOR_Paused == 1) {
        if (bb_quor_QUOR_MusicPlaying == TUNE_PLAYING) bb_quor_PauseTune();
      } else {
        if (bb_quor_QUOR_MusicPlaying == TUNE_PAUSED) bb_quor_ResumeTune();
      }
      bb_quor_LockKeys();
    }
  } else {
    bb_quor_kdis[CTL_PAUSE] = 0;
  }

  if (bb_quor_QUOR_EndofGame > 0) {
    bb_quor_QUOR_Paused = 0;  // the banner cannot be frozen
  } else if (bb_quor_QUOR_Paused == 1) {
    // The pause menu runs instead of the overlay. While it leaves the game paused the rest is
    // skipped; if it resumed this update, the resets below run at once.
    bb_quor_Pause_Menu();
    if (bb_quor_QUOR_Paused == 1) return 0;
  }

  bb_quor_QUOR_MenuPos[MENU_PAUSE_X] = -64;  // the pause buttons slide in again
  bb_quor_QUOR_MenuPos[MENU_PAUSE_IDLE] = 0;
  bb_quor_paused[0] = bb_quor_paused[1] = bb_quor_paused[2] = 0;
  bb_quor_paused[TOY_BALL_VX] = bb_quor_paused[TOY_BALL_VY] = 0;
  // A ball left standing still would never move again; (0, 0) makes the
  // next pause serve a fresh one.
  bb_quor_paused[TOY_BALL_X] = bb_quor_paused[TOY_BALL_Y] = 0;

  // The style is reset before the icon, so the game frame's colour, scale or skew do not carry
  // over into it.
  bb_quor_ResetDraw();
  bb_quor_SetSize(0.4f);
  bb_quor_Alpha(bb_quor_KeyPadMouse <= 1 ? 0.1f : 0.5f);
  if (bb_quor_QUOR_ScreenshotMode == 0) bb_quor_DrawImg(IMG_ICONS, 24, 24, 0);

  // The hot spot is a 48-unit radius around the corner (0, 0). While mdis[0] stays set, the same
  // press cannot pause the game again.
  if (bb_quor_MouseIn_Radius(0, 0, 48) && bb_quor_mdis[LATCH_CLICK] == 0) {
    bb_quor_QUOR_Paused = 1;
    bb_quor_mdis[LATCH_CLICK] = 1;
    bb_quor_LockKeys();
    if (bb_quor_QUOR_MusicPlaying == TUNE_PLAYING) bb_quor_PauseTune();
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Game over
// ---------------------------------------------------------------------------

int bb_quor_GameOver() {
  bb_quor_ResetDraw();
  // The counter advances before the phase is computed, so the first banner frame drawn is n = 1.
  int n = bb_quor_QUOR_EndofGame + 1;
  bb_quor_QUOR_EndofGame = n;

  // t is n - 1 up to n = 90 and 160 - n after. o = (t - 40) * 32, capped at 0, is the words'
  // offset: -1280 at n = 1 and 0 from n = 41 to 120. c = 2o + 320, capped at 0, shifts the
  // triangles: -2240 at n = 1 and 0 for n = 36..125.
  int t = n <= BANNER_HOLD_UNTIL ? n - 1 : BANNER_CLEAR_AFTER - n;
  int o = (t - 40) * 32;
  if (o > 0) o = 0;
  int c = 2 * o + 320;
  if (c > 0) c = 0;

  const float w = static_cast<float>(bb_quor_jscrw);
  const float h = static_cast<float>(bb_quor_jscrh);
  bb_quor_ResetDraw();
  bb_quor_SetRot(45);
  bb_quor_Alpha(0.75f);
  bb_quor_SetCol(50, 50, 0);
  // At c = 0 the first triangle covers the lower-left half and the second the upper-right half,
  // with about 128 units of margin. A negative c pushes them out to the left and right
  // respectively.
  bb_quor_Triangle(c - 124, -128, c + w + 132, h + 128, c - 124, h + 128);
  bb_quor_Alpha(bb_quor_QUOR_DrawStyle[STYLE_ALPHA]);
  bb_quor_SetCol(50, 25, 0);
  bb_quor_Triangle(-128 - c, -128, w + 132 - c, -128, w + 132 - c, h + 128);

  const char* first = "Game";
  const char* second = "Over";
  switch (bb_quor_QUOR_EndReason) {
    case END_LEVEL_COMPLETE: first = "Level"; second = "Complete"; break;
    case END_QUIT: first = "Quit"; second = "Game"; break;
    case END_CUDDLED: first = "You Got"; second = "Cuddled"; break;
    default: break;
  }
  bb_quor_ResetDraw();
  bb_quor_SetCol(255, 255, 255, 1);
  bb_quor_SetSize(2);
  // The words sit at 35% and 65% of the width, 36 units above and below the middle. A negative o
  // pushes the first down and the second up, by 1280 units at n = 1.
  bb_quor_Text(w * 0.35f, h / 2 - o - 36, first, 1, 1);
  bb_quor_Text(w * 0.65f, h / 2 + o + 36, second, 1, 1);

  // Each event fires on one counter value only, since this function raises n by one per call until
  // it is cleared.
  if (n == BANNER_STOP_TUNE) bb_quor_StopTune();
  if (n == BANNER_SOUND) bb_quor_PlaySFX(SFX_STING);
  if (n == BANNER_TO_MENU) bb_quor_QUOR_GameMode = MODE_TO_MENU;
  // Past 160 the counter and reason are zeroed, which lets a later bb_quor_EndGame start a new
  // banner.
  if (n > BANNER_CLEAR_AFTER) {
    bb_quor_QUOR_EndofGame = 0;
    bb_quor_QUOR_EndReason = 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// World reset, ending, switching
// ---------------------------------------------------------------------------

int bb_quor_FlushGame() {
  bb_quor_ResetGrid();
  bb_quor_ResetPlrs();
  bb_quor_ResetObjs();
  bb_quor_ResetParticles();
  bb_quor_ResetStars();
  // The game-over state is cleared here so a banner from the previous game does not carry over.
  bb_quor_QUOR_EndofGame = 0;
  bb_quor_QUOR_EndReason = 0;
  return 0;
}

int bb_quor_EndGame(int reason) {
  // Only a call made while the counter is 0 sets the reason. Later calls during the banner are
  // ignored until the counter is cleared.
  if (bb_quor_QUOR_EndofGame == 0) {
    bb_quor_QUOR_EndofGame = 1;
    bb_quor_QUOR_EndReason = reason;
  }
  return 0;
}

// Window flags of the host's SetDeviceWindow.
enum { WINDOW_FULLSCREEN = 1, WINDOW_RESIZABLE = 2, WINDOW_DECORATED = 4 };

int bb_quor_FullscreenFlip() {
  // The flag flips first. Going fullscreen without a known desktop mode flips it back, so it keeps
  // matching the window.
  bb_quor_QUOR_Fullscreen = 1 - bb_quor_QUOR_Fullscreen;
  if (bb_quor_QUOR_Fullscreen == 1) {
    c_DisplayMode* desktop = bb_app__desktopMode.get();
    if (desktop != nullptr) {
      bb_app_SetDeviceWindow(desktop->p_Width(), desktop->p_Height(), WINDOW_FULLSCREEN);
    } else {
      bb_quor_QUOR_Fullscreen = 0;  // no desktop size known: stay in the window
    }
  } else {
    // Leaving fullscreen always restores a resizable, decorated 640 x 480 window, whatever size
    // was used before.
    bb_app_SetDeviceWindow(640, 480, WINDOW_RESIZABLE | WINDOW_DECORATED);
  }
  bb_app_ValidateDeviceWindow(false);
  return 0;
}

int bb_quor_Goto(int mode, int type) {
  bb_quor_QUOR_GameMode = mode;
  // A negative type, such as -1, changes only the mode and keeps the current difficulty.
  if (type >= 0) bb_quor_QUOR_GameType = type;
  return 0;
}

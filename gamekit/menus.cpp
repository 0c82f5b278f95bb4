// Options and pause screen; see menus.h.
#include "gamekit/menus.h"

#include <cmath>

#include "framework/app.h"
#include "framework/graphics.h"
#include "framework/math.h"
#include "framework/random.h"
#include "gamekit/assets.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "gamekit/quor.h"
#include "gamekit/sound.h"
#include "gamekit/world.h"

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

static bool PointerDown() { return bb_quor_mdAll > 0; }


// ---------------------------------------------------------------------------
// Options screen
// ---------------------------------------------------------------------------

int bb_quor_Options() {
  // The scroll position, its target, the drag velocity and the cursor all live in this shared
  // array, so they carry over from one frame to the next.
  int* menu = bb_quor_QUOR_MenuPos;
  int* kdis = bb_quor_kdis;
  const int h = bb_quor_jscrh;

  // Background: a slowly turning colour and a drifting diagonal pattern.
  int ms = bb_app_Millisecs();
  // ms / 64 is integer division, so the background angle steps once every 64 milliseconds instead
  // of changing smoothly.
  bb_quor_BGRot(static_cast<float>(ms / 64), 1, 0.4f);
  bb_quor_ResetDraw();
  bb_quor_Alpha(0.2f);
  // C++ % keeps the sign of the dividend, so a negative clock would give a negative offset; adding
  // 64 keeps c in 0..63. Example: ms = -100 gives -1 % 64 = -1, which becomes 63.
  int c = (ms / 64) % 64;
  if (c < 0) c += 64;
  // The grid starts one column left of the screen so that shifting it right by up to 63 still
  // covers the left edge.
  for (int i = -1; i <= 14; ++i) {
    for (int j = 0; j <= 14; ++j) bb_quor_DrawImg(IMG_OPTIONS, 64.0f * i + c, 64.0f * j - c, 48);
  }
  bb_quor_ResetDraw();

  // Scrolling: the position eases toward the target; the target takes the
  // drag velocity, which dies down by one per frame.
  int s = menu[MENU_OPT_SCROLL];
  int t = menu[MENU_OPT_TARGET];
  int v = menu[MENU_OPT_VELOCITY];
  // Each frame the position closes an eighth of the gap to the target, truncated toward zero.
  // Example: s = 0, t = 100 gives s = 12.
  s = static_cast<int>(s - (s - t) * 0.125f);
  if (std::abs(s - t) < 1) s = t;
  // The target is capped at 128 before the velocity is added, so a drag can push it past 128 only
  // for the frame it happens.
  t = (t < 128 ? t : 128) + v;
  // The clamp to ±8 comes after the velocity has already moved the target, so a large drag still
  // counts in full once.
  v = v < -8 ? -8 : v > 8 ? 8 : v;
  // Truncating v - 0.9 (or v + 0.9) takes one unit toward zero each frame. Example: 8 becomes 7, 1
  // becomes 0, and -3 becomes -2.
  if (v > 0) {
    v = static_cast<int>(v - 0.9f);
  } else if (v < 0) {
    v = static_cast<int>(v + 0.9f);
  }
  menu[MENU_OPT_SCROLL] = s;
  menu[MENU_OPT_TARGET] = t;
  menu[MENU_OPT_VELOCITY] = v;

  // Keys: the cursor, the back keys, and releasing the key latches. Before
  // the rows, so the rows draw the cursor where the keys put it.
  if (!bb_quor_Held(CTL_ACTION1) && !bb_quor_Held(CTL_ACTION2)) kdis[LATCH_OPT_ACTION] = 0;
  if (!bb_quor_Held(CTL_LEFT) && !bb_quor_Held(CTL_RIGHT)) kdis[LATCH_OPT_STEP] = 0;

  int& cursor = menu[MENU_OPT_CURSOR];
  bool up = bb_quor_Held(CTL_UP);
  bool down = bb_quor_Held(CTL_DOWN);
  // Clearing the dragged flag lets the cursor row pull the list back into view again (see
  // bb_quor_Option).
  if (up && kdis[LATCH_OPT_CURSOR] == 0 && cursor > 0) {
    cursor -= 1;
    kdis[LATCH_OPT_CURSOR] = 1;
    bb_quor_PlaySFX(SFX_MOVE);
    kdis[LATCH_OPT_DRAGGED] = 0;
  }
  if (down && kdis[LATCH_OPT_CURSOR] == 0 && cursor < OPT_LAST_ROW) {
    cursor += 1;
    kdis[LATCH_OPT_CURSOR] = 1;
    bb_quor_PlaySFX(SFX_MOVE);
    kdis[LATCH_OPT_DRAGGED] = 0;
  }
  // The cursor latch clears only when both directions are released.
  if (!up && !down) kdis[LATCH_OPT_CURSOR] = 0;

  // A back key closes the options by setting the sub-screen to none and saves the profile, the
  // same way "Back" does.
  bool back = bb_quor_Held(CTL_ACTION3) || bb_quor_Held(CTL_PAUSE);
  if (back && kdis[LATCH_OPT_BACK] == 0) {
    bb_quor_LockKeys();
    bb_quor_QUOR_OptCred = SUB_NONE;
    bb_quor_PlaySFX(SFX_SELECT);
    kdis[LATCH_OPT_DRAGGED] = 0;
    bb_quor_Save();
  }
  if (!back) kdis[LATCH_OPT_BACK] = 0;

  // low is always 0 for these rows, so high alone sets each row's range.
  struct Row {
    const char* label;
    int entry;
    int icon;
    int high;
    int style;
  };
  // Each row's index equals the cursor value that selects it. Rows with OPT_NO_ENTRY make
  // bb_quor_Option edit a local dummy instead of a setting.
  static const Row rows[OPT_ROWS] = {
      {"Back", OPT_NO_ENTRY, 0, 0, OPT_STYLE_NONE},
      {"Fullscreen [F11]", OPT_NO_ENTRY, 3, 0, OPT_STYLE_NONE},
      {"SFX", SET_SFX_VOLUME, 1, 10, OPT_STYLE_SLIDER},
      {"Music", SET_MUSIC_VOLUME, 2, 10, OPT_STYLE_SLIDER},
      {"Invert Y - Left Stick", SET_INVERT_LEFT_Y, 4, 1, OPT_STYLE_INVERT},
      {"Invert Y - Right Stick", SET_INVERT_RIGHT_Y, 5, 1, OPT_STYLE_INVERT},
      {"Screenshot Mode [F2]", SET_SCREENSHOT_MODE, 3, 1, OPT_STYLE_ONOFF},
      {"Framerate [F1]", SET_SHOW_FRAMERATE, 47, 1, OPT_STYLE_ONOFF},
  };
  for (int row = 0; row < OPT_ROWS; ++row) {
    const Row& r = rows[row];
    // Rows are 116 apart from the scroll position. Example: with s = 128, row 0 sits at 128 and
    // row 7 at 940.
    int activated = bb_quor_Option(s + OPT_ROW_SPACING * row, r.entry, row, r.icon, r.label, 0,
                                   r.high, r.style);
    // bb_quor_Option returns 1 for any row's action key, but only rows 0 and 1 do anything here.
    // The cursor goes back to 0 so the screen reopens on "Back".
    if (activated && row == 0) {
      bb_quor_QUOR_OptCred = SUB_NONE;
      menu[MENU_OPT_CURSOR] = 0;
      bb_quor_LockKeys();
      bb_quor_PlaySFX(SFX_SELECT);
      bb_quor_Save();
    } else if (activated && row == 1) {
      bb_quor_FullscreenFlip();
    }
    // These copies run every frame after the row's call, so a toggle made this frame takes effect
    // at once.
    if (row == 6) bb_quor_QUOR_ScreenshotMode = bb_quor_QUOR_Set[SET_SCREENSHOT_MODE];
    if (row == 7) bb_quor_QUOR_DebugMode = bb_quor_QUOR_Set[SET_SHOW_FRAMERATE];
  }

  // The list cannot be pushed up further than half the screen.
  if (s + OPT_ROW_SPACING * OPT_ROWS < h / 2) menu[MENU_OPT_TARGET] += 8;

  // Dragging the list: after the rows, whose hit tests take a press first.
  const bool free = kdis[LATCH_OPT_POINTER] == 0 || kdis[LATCH_OPT_POINTER] == POINTER_DRAGGING;
  if (PointerDown() && free) {
    kdis[LATCH_OPT_POINTER] = POINTER_DRAGGING;
    // Vertical pointer motion is doubled into the velocity. Passing 3 marks the list as dragged,
    // which stops the cursor row from nudging the scroll.
    menu[MENU_OPT_VELOCITY] += 2 * bb_quor_msy;
    if (std::abs(menu[MENU_OPT_VELOCITY]) > 3) kdis[LATCH_OPT_DRAGGED] = 1;
  }
  // Releasing the pointer frees both the row latch and the pointer latch for the next press.
  if (!PointerDown()) kdis[LATCH_OPT_ROW] = kdis[LATCH_OPT_POINTER] = 0;

  return 0;
}

int bb_quor_Option(int y, int entry, int row, int icon, String label, int low, int high,
                   int style) {
  int* menu = bb_quor_QUOR_MenuPos;
  int* kdis = bb_quor_kdis;
  const float w = static_cast<float>(bb_quor_jscrw);
  const float h = static_cast<float>(bb_quor_jscrh);
  const float x0 = w / 2 - 210;
  int none = 0;
  // Rows without an entry bind value to a local, so the stepping and toggling below write to a
  // variable that is discarded on return.
  int& value = entry >= 0 ? bb_quor_QUOR_Set[entry] : none;

  // Keep the cursor row on screen unless the player is dragging the list.
  if (row == menu[MENU_OPT_CURSOR] && kdis[LATCH_OPT_DRAGGED] == 0) {
    if (y < 64) menu[MENU_OPT_TARGET] += 16;
    if (y >= h - 63) menu[MENU_OPT_TARGET] -= 16;
  }
  // Rows more than 96 pixels off screen are neither drawn nor hit-tested, and they cannot
  // activate.
  if (y < -96 || y > h + 96) return 0;

  // Panel; a press on it takes the cursor.
  bool cursor = row == menu[MENU_OPT_CURSOR];
  // The colour index row % 9 + 1 gives 1..8 for the eight rows.
  bb_quor_Ink(row % 9 + 1, cursor ? 1.25f : 0.6f);
  bb_quor_Alpha(cursor ? 0.75f : 0.5f);
  bb_quor_Rect(x0, y - 34, 420, 68);
  if (bb_quor_MouseIn(x0, y - 34, 420, 68) && kdis[LATCH_OPT_POINTER] == 0) {
    kdis[LATCH_OPT_DRAGGED] = 0;
    if (!cursor) {
      menu[MENU_OPT_CURSOR] = row;
      kdis[LATCH_OPT_POINTER] = kdis[LATCH_OPT_ROW] = 1;
      bb_quor_PlaySFX(SFX_MOVE);
    }
  }
  // Recomputed so that a row taken by this frame's press behaves as the cursor row for the rest of
  // the call.
  cursor = row == menu[MENU_OPT_CURSOR];

  // Icon and label.
  bb_quor_SetCol(0, 0, 0, 0.5f);
  bb_quor_Rect(x0 + 1, y - 33, 66, 66);
  bb_quor_SetCol(255, 255, 255, 1);
  bb_quor_DrawImg(IMG_OPTIONS, x0 + 33, y, icon);
  bb_quor_SetSize(0.5f);
  bb_quor_Text(x0 + 4, y - 44, label, 0, 1);
  bb_quor_SetSize(1);

  if (style == OPT_STYLE_ONOFF || style == OPT_STYLE_INVERT) {
    // The padding spaces shift each word to one side of the same point, so Off/On and
    // Standard/Inverted appear in different places.
    const char* text = style == OPT_STYLE_ONOFF ? (value == 0 ? "Off   " : "    On")
                                                : (value == 0 ? "   Standard" : "Inverted   ");
    bb_quor_Text(w / 2 + 72, y - 8, text, 1, 1);
    // A pointer toggle needs this row to be the cursor row and the press not to be the one that
    // took the cursor.
    if (cursor && bb_quor_MouseIn_Centered(w / 2 + 72, y, 220, 62) && kdis[LATCH_OPT_ROW] == 0 &&
        (kdis[LATCH_OPT_POINTER] == 0 || kdis[LATCH_OPT_POINTER] == POINTER_ON_SLIDER)) {
      value = value == low ? high : low;
      kdis[LATCH_OPT_POINTER] = kdis[LATCH_OPT_ROW] = 1;
      bb_quor_PlaySFX(SFX_MOVE);
    }
  } else if (style == OPT_STYLE_SLIDER) {
    // Eleven positions, 0..10, are spaced 22 apart from w/2 - 88 to w/2 + 132. Unselected dots
    // rise by 2 per step, forming a ramp.
    for (int i = 0; i <= 10; ++i) {
      float x = w / 2 + 22.0f * i - 88;
      if (value == i) {
        bb_quor_Text(x, y + 2, "#", 1, 1);
      } else {
        bb_quor_Text(x, y - 2.0f * i + 2, ".", 1, 1);
      }
      // Moving a held pointer across the dots sets the value continuously. POINTER_ON_SLIDER
      // blocks dragging the list while this happens.
      if (cursor && bb_quor_MouseIn_Centered(x - 6, y, 22, 46)) {
        kdis[LATCH_OPT_POINTER] = POINTER_ON_SLIDER;
        if (value != i) {
          value = i;
          bb_quor_PlaySFX(SFX_MOVE);
        }
      }
    }
  }

  if (cursor) {
    if (bb_quor_Held(CTL_LEFT) && kdis[LATCH_OPT_STEP] == 0) {
      kdis[LATCH_OPT_STEP] = 1;
      value -= 1;
      bb_quor_PlaySFX(SFX_MOVE);
    }
    if (bb_quor_Held(CTL_RIGHT) && kdis[LATCH_OPT_STEP] == 0) {
      kdis[LATCH_OPT_STEP] = 1;
      value += 1;
      bb_quor_PlaySFX(SFX_MOVE);
    }
    // The clamp runs after both steps. For rows without an entry, low = high = 0, so the dummy
    // stays 0.
    value = value < low ? low : value > high ? high : value;
    // The action key toggles between the range ends; a slider goes from 0 to 10, or from any other
    // value to 0.
    if (kdis[LATCH_OPT_ACTION] == 0 && (bb_quor_Held(CTL_ACTION1) || bb_quor_Held(CTL_ACTION2))) {
      value = value == low ? high : low;
      bb_quor_PlaySFX(SFX_SELECT);
      bb_quor_LockKeys();
      return 1;
    }
    // Only "Back" acts on a press of its own row.
    if (row == 0 && kdis[LATCH_OPT_POINTER] == 0 && bb_quor_MouseIn(64, y - 34, w - 128, 68)) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Pause screen
// ---------------------------------------------------------------------------

static const int kPauseRing = 196;  // radius of the paddle's ring

// The toy: a paddle of 33 dots on a ring around (cx, cy) that the player
// turns, and a ball that bounces back across the ring from it. Every bounce
// leaves a coloured line of the star drawn from bounce to bounce.
static void PauseToy(float cx, float cy) {
  // All of the toy's state lives in this float array and persists across paused frames.
  float* p = bb_quor_paused;
  const float w = static_cast<float>(bb_quor_jscrw);
  const float h = static_cast<float>(bb_quor_jscrh);
  int ms = bb_app_Millisecs();

  // Input feeds the spin by 0.25 per frame. The spin then decays by 0.02 toward zero without
  // crossing it and is clamped to ±4. Example: from 0 with full input, spin becomes 0.23.
  float input = bb_quor_ControlX(PLAYER_DEFAULT, 0);
  float spin = p[TOY_SPIN] + 0.25f * input;
  if (spin > 0) {
    spin = spin - 0.02f < 0 ? 0 : spin - 0.02f;
  } else if (spin < 0) {
    spin = spin + 0.02f > 0 ? 0 : spin + 0.02f;
  }
  p[TOY_SPIN] = bb_math_Clamp2(spin, -4, 4);
  p[TOY_PADDLE] = std::fmod(p[TOY_PADDLE] + 4 * input, 360.0f);
  bb_quor_SetCol(100, 255, 100);

  // Serve a new ball when it has left the screen (or never existed).
  float& bx = p[TOY_BALL_X];
  float& by = p[TOY_BALL_Y];
  // The zeroed state (0, 0) counts as no ball. The best score is updated before the bounce count
  // resets.
  if (bx < -32 || by < -32 || bx > w + 32 || by > h + 32 || (bx == 0 && by == 0)) {
    p[TOY_SPEED] = 3;
    bx = cx;
    by = cy;
    float a = 360 * bb_random_Rnd();
    float speed = 1 + 1.5f * bb_random_Rnd();
    p[TOY_BALL_VX] = bb_math_Sin(a) * speed;
    p[TOY_BALL_VY] = -bb_math_Cos(a) * speed;
    if (p[TOY_BOUNCES] > p[TOY_BEST]) p[TOY_BEST] = p[TOY_BOUNCES];
    p[TOY_BOUNCES] = 0;
  }

  // Paddle.
  for (int i = -16; i <= 16; ++i) {
    float angle = i + p[TOY_PADDLE];
    float dx = cx + kPauseRing * bb_math_Sin(angle);
    float dy = cy - kPauseRing * bb_math_Cos(angle);
    bb_quor_Rect(dx - 4, dy - 4, 9, 9);
    // A dot within 10 pixels on both axes counts as a hit. The cooldown is reset to 20 on every
    // overlapping frame, so one contact gives one bounce.
    if (std::fabs(dx - bx) < 10 && std::fabs(dy - by) < 10) {
      if (p[TOY_COOLDOWN] < 1) {
        // The new speed falls between TOY_SPEED - 1.5 and TOY_SPEED; the first bounce gives
        // 1.5..3.
        float speed = p[TOY_SPEED] - 1.5f + 1.5f * bb_random_Rnd();
        bb_quor_PlaySFX(SFX_MOVE);
        // The ball is sent toward the opposite side of the ring from the paddle.
        float d = p[TOY_PADDLE] + 180;
        p[TOY_BALL_VX] = bb_math_Sin(d) * speed;
        p[TOY_BALL_VY] = -bb_math_Cos(d) * speed;
        p[TOY_SPEED] += 0.1f;
        p[TOY_BOUNCES] += 1;
        int n = static_cast<int>(p[TOY_BOUNCES]);
        // Bounce n fills slot n, so slot 0 is never written. Bounces beyond TOY_MAX_BOUNCES are
        // counted but not recorded.
        if (n < TOY_MAX_BOUNCES + 1) {
          float* b = &p[TOY_BOUNCE_BASE + TOY_BOUNCE_SIZE * n];
          b[TOY_BOUNCE_ANGLE] =
              static_cast<float>(std::atan2(bx - cx, -(by - cy)) / bb_graphics_D2R);
          b[TOY_BOUNCE_DRIFT] = 0.5f + bb_random_Rnd();
          b[TOY_BOUNCE_HUE] = n * 20.0f;
        }
      }
      p[TOY_COOLDOWN] = 20;
    }
  }

  // Ball.
  bx += p[TOY_BALL_VX];
  by += p[TOY_BALL_VY];
  // After it runs out, the cooldown rests at -1.
  p[TOY_COOLDOWN] -= 1;
  if (p[TOY_COOLDOWN] < 1 || p[TOY_COOLDOWN] > 20) p[TOY_COOLDOWN] = -1;
  bb_quor_Rect(bx, by, 13, 13, 1, 1);

  // The star of bounces; its points drift with the paddle's spin.
  int bounces = static_cast<int>(p[TOY_BOUNCES]);
  if (bounces > TOY_MAX_BOUNCES) bounces = TOY_MAX_BOUNCES;
  float lx = cx;
  float ly = cy;
  for (int k = 1; k <= bounces; ++k) {
    float* b = &p[TOY_BOUNCE_BASE + TOY_BOUNCE_SIZE * k];
    bb_quor_InkRot(ms / 24.0f + b[TOY_BOUNCE_HUE], 1, 1);
    float px = cx + kPauseRing * bb_math_Sin(b[TOY_BOUNCE_ANGLE]);
    float py = cy - kPauseRing * bb_math_Cos(b[TOY_BOUNCE_ANGLE]);
    bb_quor_Line(lx, ly, px, py);
    lx = px;
    ly = py;
    b[TOY_BOUNCE_ANGLE] += b[TOY_BOUNCE_DRIFT] * p[TOY_SPIN] * 0.05f;
  }

  bb_quor_SetSize(0.5f);
  bb_quor_Text(w - 8, h - 8,
               String(static_cast<int>(p[TOY_BOUNCES])) + ":" + String(static_cast<int>(p[TOY_BEST])),
               2, 2);
  bb_quor_SetSize(1);
}

int bb_quor_Pause_Menu() {
  int* menu = bb_quor_QUOR_MenuPos;
  int* kdis = bb_quor_kdis;
  const float w = static_cast<float>(bb_quor_jscrw);
  const float h = static_cast<float>(bb_quor_jscrh);
  // The toy and its rings are centred 256 pixels from the right edge, halfway down the screen.
  const float cx = w - 256;
  const float cy = h * 0.5f;
  int ms = bb_app_Millisecs();

  // Rings.
  bb_quor_ResetDraw();
  bb_quor_Alpha(0.2f);
  bb_quor_SetSize(1);
  // Three ring images of different sizes turn at different rates, the middle one in the opposite
  // direction.
  bb_quor_SetRot(ms / 48.0f);
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 1);
  bb_quor_SetSize(1.5f);
  bb_quor_SetRot(-ms / 51.0f);
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 2);
  bb_quor_SetSize(2);
  bb_quor_SetRot(ms / 62.0f);
  bb_quor_DrawImg(IMG_CIRCLE, cx, cy, 1);

  bb_quor_ResetDraw();
  bb_quor_Text(cx + 64 * bb_math_Sin(static_cast<float>(ms / 40)),
               cy - 32 * bb_math_Cos(static_cast<float>(ms / 30)), "Paused", 1, 1, ms * 0.25f, 16);

  PauseToy(cx, cy);

  // Buttons: quit, resume, options (a cog of three turning frames).
  int& cursor = menu[MENU_PAUSE_CURSOR];
  int& idle = menu[MENU_PAUSE_IDLE];
  const float x = static_cast<float>(menu[MENU_PAUSE_X]);
  const float size = 0.75f;
  // The hit boxes for the buttons use image 90's size at the drawn scale of 0.75.
  const float bw = bb_quor_QUOR_ImgW[90] * size;
  const float bh = bb_quor_QUOR_ImgH[90] * size;
  const float ys[3] = {h / 2 - 128, h / 2, h / 2 + 128};
  // The cog turns only while the cursor is on options.
  if (cursor == 2) menu[MENU_PAUSE_COG] = (menu[MENU_PAUSE_COG] + 1) % 360;
  const float cog = static_cast<float>(menu[MENU_PAUSE_COG]);
  bb_quor_ResetDraw();
  bb_quor_SetSize(size);
  bb_quor_DrawImg(IMG_ICONS, x, ys[0], 1);
  bb_quor_DrawImg(IMG_ICONS, x, ys[1], 3);
  bb_quor_SetRot(cog);
  bb_quor_DrawImg(IMG_ICONS, x, ys[2], 13);
  bb_quor_SetRot(-2 * cog);
  bb_quor_DrawImg(IMG_ICONS, x, ys[2], 12);
  bb_quor_SetRot(4 * cog);
  bb_quor_DrawImg(IMG_ICONS, x, ys[2], 14);
  bb_quor_ResetDraw();
  bb_quor_SetSize(1.025f);
  bb_quor_Alpha(0.5f);
  // h / 2 + 128 * cursor - 128 equals ys[cursor], so the highlight sits on the selected button.
  bb_quor_DrawImg(IMG_ICONS, x, h / 2 + 128.0f * cursor - 128, 6);
  bb_quor_ResetDraw();

  // Keys (latch 1).
  int act = -1;
  // The bounds checks keep the cursor within 0..2.
  if (bb_quor_Held(CTL_UP) && cursor >= 1 && kdis[LATCH_PAUSE] == 0) {
    cursor -= 1;
    idle = 0;
    bb_quor_PlaySFX(SFX_MOVE);
    kdis[LATCH_PAUSE] = 1;
  }
  if (bb_quor_Held(CTL_DOWN) && cursor <= 1 && kdis[LATCH_PAUSE] == 0) {
    cursor += 1;
    idle = 0;
    bb_quor_PlaySFX(SFX_MOVE);
    kdis[LATCH_PAUSE] = 1;
  }
  if ((bb_quor_Held(CTL_ACTION1) || bb_quor_Held(CTL_ACTION2)) && kdis[LATCH_PAUSE] == 0) act = cursor;
  // The pause latch clears only when all four keys are up.
  if (!bb_quor_Held(CTL_UP) && !bb_quor_Held(CTL_DOWN) && !bb_quor_Held(CTL_ACTION1) &&
      !bb_quor_Held(CTL_ACTION2)) {
    kdis[LATCH_PAUSE] = 0;
  }
  // Pointer: no latch, a press on a button acts.
  for (int b = 0; b < 3 && act < 0; ++b) {
    if (bb_quor_MouseIn_Centered(x, ys[b], bw, bh)) act = b;
  }

  switch (act) {
    case 0:  // quit: the game ends with "Quit" / "Game"
      bb_quor_LockKeys();
      bb_quor_QUOR_Paused = 0;
      bb_quor_PlaySFX(SFX_SELECT);
      bb_quor_EndGame(END_QUIT);
      break;
    case 1:  // resume
      bb_quor_LockKeys();
      bb_quor_QUOR_Paused = 0;
      bb_quor_PlaySFX(SFX_SELECT);
      // The tune resumes only if it was paused.
      if (bb_quor_QUOR_MusicPlaying == TUNE_PAUSED) bb_quor_ResumeTune();
      break;
    case 2:  // options; the game stays paused behind them
      bb_quor_LockKeys();
      bb_quor_PlaySFX(SFX_SELECT);
      bb_quor_QUOR_OptCred = SUB_OPTIONS;
      // 128 is the cap that bb_quor_Options puts on the scroll target.
      menu[MENU_OPT_TARGET] = 128;  // as from the main menu: "Back" settles in view
      break;
    default:
      break;
  }

  // Slide: in while the player is active, away after about ten idle seconds.
  int& bx = menu[MENU_PAUSE_X];
  // Pressing the pointer, or the first 30 idle frames, slides the buttons in by 8 per frame. After
  // 580 idle frames they slide out by 4 per frame until they reach -64, about 32 frames from 64.
  if (PointerDown()) {
    idle = 0;
    bx += 8;
  } else if (idle < 30) {
    bx += 8;
  } else if (idle > 580) {
    bx -= 4;
  }
  bx = bx < -64 ? -64 : bx > 64 ? 64 : bx;
  // idle stops at 600, so sliding out continues until a key or the pointer resets it.
  if (idle < 600) idle += 1;
  return 0;
}

int bb_quor_ShowQuitButton(int flag) {
  bb_quor_HasQuit = flag;
  return 0;
}

// The name-entry screen; see nameentry.h.
#include "gamekit/nameentry.h"

#include <cmath>

#include "framework/app.h"
#include "framework/input.h"
#include "gamekit/assets.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "gamekit/sound.h"

// ---------------------------------------------------------------------------
// The character cycle (codes are character - 32)
// ---------------------------------------------------------------------------

enum {
  CODE_SPACE = 0,
  CODE_BANG = 1,        // "!"
  CODE_NINE = 25,       // "9"
  CODE_GREATER = 30,    // ">"
  CODE_AT = 32,         // "@"; "?" (31) is skipped
  CODE_A = 33,
  CODE_TILDE = 94,      // "~"
};

// Codes outside 0..94 never come from this screen; they step like a space so
// that a hand-edited save cannot lead the cycle off its characters.
static int NextCode(int c) {
  if (c < CODE_SPACE || c > CODE_TILDE) c = CODE_SPACE;
  switch (c) {
    case CODE_SPACE: return CODE_A;
    case CODE_GREATER: return CODE_SPACE;
    case CODE_AT: return CODE_A;
    case CODE_TILDE: return CODE_A;
    default: return c + 1;
  }
}

static int PreviousCode(int c) {
  if (c < CODE_SPACE || c > CODE_TILDE) c = CODE_SPACE;
  switch (c) {
    case CODE_SPACE: return CODE_NINE;
    case CODE_BANG: return CODE_TILDE;
    case CODE_AT: return CODE_SPACE;
    default: return c - 1;
  }
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

static bool Held(int element) { return bb_quor_PlayKey(element, PLAYER_ANY) != 0; }

// One frame: background, title, the thirteen slots with the arrows at the
// cursor, then the letter change, the cursor moves and the finish button.
//
// The shared latch kdis[0] guards the one-shot actions (left, right,
// delete, advance, finish):
//
//   frame                               | kdis[0] | effect
//   ------------------------------------+---------+---------------------------
//   none of 0 3 5 8 10..13 20 held      | -> 0    | nothing
//   a one-shot key held, kdis[0] = 0    | -> 1    | that action, once
//   any of them held, kdis[0] = 1       | 1       | nothing until all released
//
// Up and down are not latched; they repeat on the countdown kdis[1]:
//
//   update after the press | 0   30   45   47   49 ...
//   letter steps           | yes yes  yes  yes  yes   (delays 30, 15, 2, 2...)
//
// and releasing both (with no arrow pressed) resets it at once.
int bb_quor_EnterName() {
  int* latch = &bb_quor_kdis[NAME_LATCH];
  int* repeat = &bb_quor_kdis[NAME_REPEAT];
  int* delay = &bb_quor_kdis[NAME_DELAY];
  int& pos = bb_quor_QUOR_MenuPos[MENU_NAME_CURSOR];
  // The entry doubles as the options list's scroll target; never index the
  // name with anything but a slot.
  if (pos < 0 || pos >= NAME_SLOTS) pos = 0;

  const int ms = bb_app_Millisecs();
  const int halfW = bb_quor_jscrw / 2;
  const int halfH = bb_quor_jscrh / 2;

  // Background: hue-cycling clear colour under the drifting tile pattern.
  float drift = static_cast<float>(std::fmod(ms * 0.015625, 64.0));
  if (drift < 0) drift += 64;
  bb_quor_BGRot(ms * 0.015625f, 1, 0.4f);
  bb_quor_ResetDraw();
  bb_quor_SetCol(255, 255, 255, 0.2f);
  for (int i = -1; i <= 14; ++i) {
    for (int j = 0; j <= 14; ++j) bb_quor_DrawImg(IMG_OPTIONS, 64.0f * i + drift, 64.0f * j - drift, 48);
  }
  bb_quor_ResetDraw();

  const bool up = Held(CTL_UP), down = Held(CTL_DOWN);
  const bool left = Held(CTL_LEFT), right = Held(CTL_RIGHT);
  const bool advance = Held(CTL_ACTION1), erase = Held(CTL_ACTION2);
  const bool finish = Held(CTL_ACTION4) || Held(CTL_PAUSE);
  if (!up && !down && !left && !right && !advance && !erase && !Held(CTL_ACTION3) && !finish) {
    *latch = 0;
  }

  bb_quor_SetSize(1.25f);
  bb_quor_Text(halfW, halfH - 128, "Enter Your Name", 1, 1);

  // The slots. A tap on a slot moves the cursor there; the arrows above and
  // below the cursor step its letter like up and down.
  bool arrowUp = false, arrowDown = false;
  for (int i = 0; i < NAME_SLOTS; ++i) {
    float x = halfW - 192 + 32 * i;
    float y = halfH;
    bb_quor_SetSize(1);
    if (i == pos) {
      bb_quor_SetCol(100, 200, 100, 0.75f);
      y -= 8;
    } else {
      bb_quor_SetCol(180, 100, 0, 0.5f);
    }
    bb_quor_Rect(x - 16, y - 16, 30, 30);
    bb_quor_SetCol(255, 255, 255, 1);
    if (bb_quor_MouseIn(x - 16, y - 16, 30, 30) && bb_quor_mdAll > 0) pos = i;

    int code = bb_quor_QUOR_Username[i];
    bb_quor_DrawImg(bb_quor_QUOR_Font, x + 8, y - 8, code > 128 ? 0 : code);

    if (i == pos) {
      bool press = bb_quor_mdAll > 0 && *latch == 0;
      bb_quor_SetRot(90);
      bb_quor_Text(x, y - 60, ">", 1, 1);
      if (press && bb_quor_MouseIn_Centered(x - 8, y - 60, 64, 40)) arrowUp = true;
      bb_quor_Text(x, y + 60, "<", 1, 1);
      if (press && bb_quor_MouseIn_Centered(x - 8, y + 60, 64, 40)) arrowDown = true;
      bb_quor_SetRot(0);
    }
  }

  // Letter change: at most one per frame, previous before next. The delay
  // is 30, 15 or 2; the menu's lock leaves 1 in it, which would make a key
  // held while the screen opens repeat at full speed from the start.
  if (*delay < NAME_MIN_DELAY || *delay > NAME_FIRST_DELAY) *delay = NAME_FIRST_DELAY;
  if (*repeat > 0) *repeat -= 1;
  if (*repeat == 0) {
    int step = (down || arrowDown) ? -1 : (up || arrowUp) ? 1 : 0;
    if (step != 0) {
      int& code = bb_quor_QUOR_Username[pos];
      code = step > 0 ? NextCode(code) : PreviousCode(code);
      bb_quor_PlaySFX(SFX_MOVE);
      *repeat = *delay;
      *delay = *delay - NAME_DELAY_STEP > NAME_MIN_DELAY ? *delay - NAME_DELAY_STEP
                                                         : NAME_MIN_DELAY;
    }
  }
  // Released: the next press steps at once and repeats after 30 frames.
  if (!up && !down && !arrowUp && !arrowDown) {
    *repeat = 0;
    *delay = NAME_FIRST_DELAY;
  }

  // Cursor moves, one per press; Enter is an accept key and finishes below
  // instead of advancing.
  const bool enter = bb_input_KeyDown(NAME_ENTER_KEY) != 0;
  bool moved = false;
  if (*latch == 0) {
    if (left) {
      pos -= 1;
      moved = true;
    } else if (right) {
      pos += 1;
      moved = true;
    } else if (erase) {
      bb_quor_QUOR_Username[pos] = CODE_SPACE;
      if (pos > 0) pos -= 1;
      moved = true;
    } else if (advance && !enter) {
      int carried = bb_quor_QUOR_Username[pos];
      if (pos < NAME_SLOTS - 1) pos += 1;
      if (bb_quor_QUOR_Username[pos] == CODE_SPACE) bb_quor_QUOR_Username[pos] = carried;
      moved = true;
    }
  }
  if (moved) {
    *latch = 1;
    bb_quor_PlaySFX(SFX_MOVE);
  }
  if (pos < 0) pos = NAME_SLOTS - 1;
  if (pos > NAME_SLOTS - 1) pos = 0;

  // Finish button, with its prompt flashing between the keyboard's and the
  // gamepad's glyph every second.
  bb_quor_SetSize(0.75f);
  bb_quor_DrawImg(IMG_ICONS, 48, 38, 11);
  float w = bb_quor_QUOR_ImgW[90] * 0.75f;
  bool clicked = bb_quor_MouseIn_Centered(48, 38, w, w) && bb_quor_mdAll > 0;
  bb_quor_KeyPadMouse = ms % 2000 < 1000 ? 1 : 0;
  bb_quor_SetSize(0.5f);
  bb_quor_Text(48, 84, "Finish", 1, 1);
  bb_quor_Text(48, 66, "\xAC" "I", 1, 1);

  if (*latch == 0 && (finish || enter || clicked)) {
    bb_quor_QUOR_ForceSend = 1;
    bb_quor_QUOR_OptCred = SUB_NONE;
    bb_quor_PlaySFX(SFX_SELECT);
    bb_quor_LockKeys();
    bb_quor_Save();
  }
  return 0;
}

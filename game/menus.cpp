// c_MyGame's main menu: the sliding layers, the button page, the
// difficulty list and the scoreboard beside it.
//
// Latches (bb_quor_kdis; all slots in gamekit/controls.h):
//   LATCH_MENU_PAGE     the page latch: set by every cursor move and
//                       activation (LockKeys), cleared once no pointer is
//                       down and the page's keys are all up; a row acts
//                       only while it is clear, so a first touch selects
//                       and a second touch (after release) activates
//   LATCH_MENU_POINTER  cleared whenever no pointer is down
#include "game/mygame.h"

#include "framework/app.h"
#include "game/assets.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "gamekit/scoreboard.h"
#include "gamekit/sound.h"
#include "runtime/debug.h"

static bool PointerDown() { return bb_quor_mdAll > 0; }
static int Max(int a, int b) { return a > b ? a : b; }

enum MenuPage { PAGE_BUTTONS = 1, PAGE_DIFFICULTY = 2 };

// The difficulty page, once the panel has slid away, in both a 4:3
// (800 x 600) and a 16:9 (800 x 450) virtual screen:
//
//   +--------------------------------------------------------------+
//   | back               title logo (y 54..200)              badge |
//   |                                                              |
//   | +------------+                              +------------+   |
//   | |   online   |        Easy                  |   local    |   |
//   | |   panel    |      > Normal                |   panel    |   |
//   | | (mirrored) |        Hard                  |   Top 5    |   |
//   | +------------+                              +------------+   |
//   +--------------------------------------------------------------+
//
// On that page the list adds its 32 to the slide before the clamp, so m
// rests at -2 * jscrw - 64 and the local panel's centre kScoreboardInset +
// 64 = 134 units left of the right edge, kScoreboardLift above the bottom;
// the online panel mirrors it at jscrw - x. Their cards (244 x 237 of the
// 256-unit image) then end 12 units inside the sides and 8 above the
// bottom, and in 16:9 start just below the logo. The list's texts start
// kListLeft left of the middle, so the widest item ("> Normal") sits
// centred between the cards.
static const int kScoreboardInset = 70;
static const int kScoreboardLift = 125;
static const int kListLeft = 84;

int c_MyGame::p_MainMenu() {
  int* menu = bb_quor_QUOR_MenuPos;
  const int w = bb_quor_jscrw;
  const int h = bb_quor_jscrh;

  bb_quor_SetCLSCol(200, 200, 250, 1);
  if (!PointerDown()) bb_quor_kdis[LATCH_MENU_POINTER] = 0;

  // Intro: three layers of the menu picture slide in from above, the left
  // and below.
  const int b = menu[MENU_INTRO];
  if (menu[MENU_INTRO] <= 139) menu[MENU_INTRO] += 4;
  if (menu[MENU_INTRO] > 140) menu[MENU_INTRO] = 140;
  bb_quor_SetSize(0.85f);
  bb_quor_DrawImg(IMG_MENU, w / 2.0f, h / 2.0f - Max(140 - b, 0) * 8, 0);
  bb_quor_DrawImg(IMG_MENU, w / 2.0f - Max(120 - b, 0) * 8, h / 2.0f, 2);
  bb_quor_DrawImg(IMG_MENU, w / 2.0f, h / 2.0f + Max(100 - b, 0) * 8, 1);

  if (menu[MENU_PAGE] == PAGE_DIFFICULTY) {
    int picked = p_Menu_Basic({"Easy", "Normal", "Hard"});
    if (picked >= 0) bb_quor_Goto(MODE_TO_GAME, picked);
  }

  // The panel: two diagonal halves that cover the screen behind the
  // buttons and slide apart for the difficulty list.
  const int m = static_cast<int>(-2.0f * menu[MENU_SLIDE]);
  bb_quor_ResetDraw();
  bb_quor_SetRot(45);
  bb_quor_Alpha(0.75f);
  bb_quor_SetCol(100, 100, 0);
  bb_quor_Triangle(m - 124, -128, w + m + 132, h + 128, m - 124, h + 128);
  bb_quor_SetCol(100, 50, 0);
  bb_quor_Triangle(-m - 128, -128, w - m + 132, -128, w - m + 132, h + 128);

  if (menu[MENU_PAGE] == PAGE_BUTTONS) {
    p_Menu_A_Plus();
    menu[MENU_SLIDE] -= 32;
  }
  menu[MENU_SLIDE] = menu[MENU_SLIDE] < 0 ? 0 : menu[MENU_SLIDE] > w ? w : menu[MENU_SLIDE];

  bb_quor_ResetDraw();
  bb_quor_SetSize(0.4f);
  bb_quor_DrawImg(IMG_LOGO, w / 2.0f, (16.0f - Max(100 - b, 0)) * 8, 0);
  bb_quor_SetSize(1);
  bb_quor_DrawImg(IMG_ICONS, w - 64.0f, 48, 10);
  // The score panels ride in with the difficulty list, the local one from
  // the right and its online mirror from the left.
  bb_quor_Draw_Scoreboard(3.0f * w + m - kScoreboardInset, static_cast<float>(h - kScoreboardLift));
  return 0;
}

int c_MyGame::p_Menu_A_Plus() {
  int* menu = bb_quor_QUOR_MenuPos;
  int* kdis = bb_quor_kdis;
  const float x = bb_quor_jscrw / 4.0f;
  const float y0 = bb_quor_jscrh - (bb_quor_HasQuit ? 200.0f : 160.0f);
  const int rows = bb_quor_HasQuit ? 5 : 4;
  int& c = menu[MENU_BUTTON_CURSOR];

  bb_quor_ResetDraw();
  bb_quor_SetSize(0.75f);
  const String labels[5] = {"Start Game", String("Name - ") + bb_quor_MyName(), "Options",
                            "Credits", "Quit"};
  int pressed = -1;
  for (int row = 0; row < rows; ++row) {
    int hit = p_TBut(x, y0 + 40.0f * row, labels[row], c == row ? 1 : 0, 40);
    if (!hit) continue;
    if (row != c) {
      // A first touch only selects.
      if (kdis[LATCH_MENU_PAGE] == 0) {
        c = row;
        bb_quor_LockKeys();
        bb_quor_PlaySFX(SFX_MOVE);
      }
    } else {
      pressed = row;
    }
  }

  if (bb_quor_Held(CTL_UP) && c > 0 && kdis[LATCH_MENU_PAGE] == 0) {
    c -= 1;
    bb_quor_LockKeys();
    bb_quor_PlaySFX(SFX_MOVE);
  }
  if (bb_quor_Held(CTL_DOWN) && c < rows - 1 && kdis[LATCH_MENU_PAGE] == 0) {
    c += 1;
    bb_quor_LockKeys();
    bb_quor_PlaySFX(SFX_MOVE);
  }
  if (bb_quor_Held(CTL_ACTION1)) pressed = c;
  if (!PointerDown() && !bb_quor_Held(CTL_UP) && !bb_quor_Held(CTL_DOWN) && !bb_quor_Held(CTL_ACTION1) &&
      !bb_quor_Held(CTL_ACTION2)) {
    kdis[LATCH_MENU_PAGE] = 0;
  }

  if (pressed >= 0 && pressed == c && kdis[LATCH_MENU_PAGE] == 0) {
    bb_quor_PlaySFX(SFX_SELECT);
    bb_quor_LockKeys();
    switch (pressed) {
      case 0:
        menu[MENU_PAGE] = PAGE_DIFFICULTY;
        menu[MENU_LIST_OPENED] = 1;
        break;
      case 1:
        bb_quor_QUOR_OptCred = SUB_NAME;
        menu[MENU_NAME_CURSOR] = 0;
        break;
      case 2:
        bb_quor_QUOR_OptCred = SUB_OPTIONS;
        menu[MENU_OPT_TARGET] = 128;  // the first row settles at y = 128
        break;
      case 3:
        bb_quor_QUOR_OptCred = SUB_CREDITS;
        break;
      case 4:
        bbError("");  // "Quit": the program ends here
    }
  }
  return 0;
}

int c_MyGame::p_Menu_Basic(Array<String> items) {
  int* menu = bb_quor_QUOR_MenuPos;
  int* kdis = bb_quor_kdis;
  const int n = items.Length();
  int& cursor = menu[MENU_LIST_CURSOR];
  int result = -1;

  menu[MENU_SLIDE] += 32;
  menu[MENU_LIST_ITEMS] = n;

  for (int i = 0; i < n; ++i) {
    int hit = p_TBut(bb_quor_jscrw / 2.0f - kListLeft, bb_quor_jscrh - 48.0f * n + 48.0f * i, items[i],
                     cursor == i ? 1 : 0, 48);
    if (i == cursor && ((bb_quor_Held(CTL_ACTION1) && kdis[LATCH_MENU_PAGE] == 0) || hit)) {
      if (kdis[LATCH_MENU_PAGE] == 0) {
        bb_quor_PlaySFX(SFX_SELECT);
        result = i + 1;
        bb_quor_LockKeys();
      }
    } else if (i != cursor && hit && kdis[LATCH_MENU_PAGE] == 0) {
      cursor = i;
      bb_quor_PlaySFX(SFX_MOVE);
      bb_quor_LockKeys();
    }
  }

  if (bb_quor_Held(CTL_UP) && kdis[LATCH_MENU_PAGE] == 0) {
    cursor -= 1;
    bb_quor_LockKeys();
    bb_quor_PlaySFX(SFX_MOVE);
  }
  if (bb_quor_Held(CTL_DOWN) && kdis[LATCH_MENU_PAGE] == 0) {
    cursor += 1;
    bb_quor_LockKeys();
    bb_quor_PlaySFX(SFX_MOVE);
  }
  if (cursor < 0) cursor = n - 1;
  if (cursor >= n) cursor = 0;

  // Back to the button page.
  bb_quor_Alpha(0.75f);
  bb_quor_DrawImg(IMG_ICONS, 64, 64, 11);
  const float size = bb_quor_QUOR_DrawStyle[STYLE_SCALE_X];
  bool back = bb_quor_MouseIn_Centered(64, 64, bb_quor_QUOR_ImgW[90] * size,
                                       bb_quor_QUOR_ImgH[90] * size) ||
              bb_quor_Held(CTL_ACTION2) || bb_quor_Held(CTL_ACTION3) || bb_quor_Held(CTL_PAUSE);
  if (back && kdis[LATCH_MENU_PAGE] == 0) {
    bb_quor_LockKeys();
    menu[MENU_PAGE] = PAGE_BUTTONS;
    bb_quor_PlaySFX(SFX_SELECT);
  }
  bb_quor_Alpha(1);

  if (!PointerDown() && !bb_quor_Held(CTL_UP) && !bb_quor_Held(CTL_DOWN) && !bb_quor_Held(CTL_ACTION1) &&
      !bb_quor_Held(CTL_ACTION2) && !bb_quor_Held(CTL_ACTION3) && !bb_quor_Held(CTL_PAUSE)) {
    kdis[LATCH_MENU_PAGE] = 0;
  }
  return result;
}

// A text button: "> " marks the selected one. Returns 1 while a pointer is
// down on it (a box height - 8 units high around the text's line).
int c_MyGame::p_TBut(float x, float y, String label, int selected, int height) {
  int end = 0;
  if (selected == 1) {
    end = bb_quor_Text(x, y, String("> ") + label, 0, 1);
  } else if (selected == 0) {
    end = bb_quor_Text(x, y, label, 0, 1);
  }
  return bb_quor_MouseIn(x, y - (height - 8) / 2, end - x, static_cast<float>(height - 8));
}

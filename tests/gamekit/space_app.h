// A small application for the harness's own tests: it runs the framework's
// frame cycle and shows "Ready" once action 1 (Space, Enter, Z, J, or
// joystick button 0) has been held for three updates.
#pragma once

#include <vector>

#include "framework/app.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"

class SpaceApp : public c_App {
 public:
  int held = 0;                  // updates in a row with action 1 down
  std::vector<int> updateTimes;  // Millisecs() seen by each update

  int p_OnCreate() override {
    bb_app_SetUpdateRate(60);
    bb_quor_LoadFont(99, "bandwidth");
    float* style = bb_quor_QUOR_DrawStyle;
    style[STYLE_BG_RED] = 30, style[STYLE_BG_GREEN] = 60, style[STYLE_BG_BLUE] = 90;
    style[STYLE_BG_ALPHA] = 1;
    return 0;
  }

  int p_OnUpdate() override {
    updateTimes.push_back(bb_app_Millisecs());
    bb_quor_Sprtup = 0;
    bb_quor_ResetDraw();
    bb_quor_UpdatePointer();
    bb_quor_DoControls();
    held = bb_quor_PlayKey(CTL_ACTION1, PLAYER_ANY) != 0 ? held + 1 : 0;
    bb_quor_SetCol(200, 0, 0);
    bb_quor_Rect(100, 400, 200, 100);
    bb_quor_ResetDraw();
    bb_quor_Text(400, 100, "Hold Space", 1, 1);
    bb_quor_Text(400, 560, "Scripted session harness", 1, 1);  // enough commands to publish
    if (held >= 3) bb_quor_Text(400, 300, "Ready", 1, 1);
    bb_quor_Buffer();
    return 0;
  }

  int p_OnRender() override {
    bb_quor_RenderWorld();
    return 0;
  }
};

// c_MyGame: the application object of Huddlewick.
//
// The host calls p_OnUpdate 60 times a second and p_OnRender once per
// displayed frame. Each update records drawing into the draw list while it
// runs the frame cycle's state machine (loading screen, main menu, going to
// the game, the game and its pause overlay, game over, back to the menu);
// the render only replays what the update recorded.
//
// The class's methods live in the files of their concern:
//   game/mygame.cpp   creation, update dispatch, render, resume, loading
//                     screen, going to the game and back to the menu,
//                     the score exchange
//   game/menus.cpp    the main menu and its pages (p_MainMenu, p_Menu_*, p_TBut)
//   game/rules.cpp    one frame of the game (p_Game)
//   game/bear.cpp     the twelve-sprite bear figure (p_Ted)
#pragma once

#include "framework/app.h"
#include "support/httprequest.h"

// The score exchange: at most one request outstanding (bb_quor_QUOR_CanSend
// is 0 from p_SendScores until a completion), its reply read during the
// update's asynchronous-event step. Sends happen at start-up, after the
// first game and every fifth, after a new best, and once after a name
// entry (bb_quor_QUOR_ForceSend, cleared when that send goes out).
class c_MyGame : public c_App, public virtual c_IOnHttpRequestComplete {
 public:
  gc_ref<c_HttpRequest> m_request;  // the request issued last; null until then

  c_MyGame* m_new();
  void mark() override;

  int p_OnCreate() override;
  int p_OnResume() override;
  int p_OnUpdate() override;
  int p_OnRender() override;

  int p_LoadScreen();
  int p_GotoGame();
  int p_GotoMenu();
  int p_SendScores(int mode);
  int p_GetURL(String url, String text, int escape);
  void p_OnHttpRequestComplete(c_HttpRequest* request) override;
  int p_ManageOnline(String text);

  int p_MainMenu();
  int p_Menu_Basic(Array<String> items);
  int p_Menu_A_Plus();
  int p_TBut(float x, float y, String label, int selected, int height);

  int p_Game();
  int p_Ted(int frame, int spin, float x, float y, float time, float rotation, int direction);
};

// host_probe: the real host and app framework with a tiny application that
// prints what reaches it, one flushed line each, for the display tests:
//
//   window <x11 id>     a window was created (at start and after a switch)
//   key <event> <data>  a key event as the delegate received it
//                       (event 1 down, 2 up, 3 character)
//   hit <code> <n>      during an update: key code hit n times since the last
//   typed <char>        during an update: a character from the input device
//   held <code>         during an update: a key that became held
//   released <code>     during an update: a held key that is no longer held
//
// F11 re-creates the window (640x480, flags 6), as the game's fullscreen
// switch does. The close button ends the program with status 0.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <cstdio>

#include "framework/app.h"
#include "framework/input.h"
#include "host/glfwgame.h"

namespace {

void PrintWindow() {
  printf("window %lu\n", static_cast<unsigned long>(glfwGetX11Window(BBGlfwGame::_glfwGame->Window())));
  fflush(stdout);
}

class ProbeDelegate : public c_GameDelegate {
 public:
  void KeyEvent(int event, int data) override {
    printf("key %d %d\n", event, data);
    fflush(stdout);
    c_GameDelegate::KeyEvent(event, data);
  }
};

class ProbeApp : public c_App {
 public:
  bool held[BB_INPUT_KEYS] = {};

  ProbeApp* m_new() {
    c_App::m_new();
    // The probe's delegate replaces the framework's own before the start.
    bb_app__delegate = (new ProbeDelegate)->m_new();
    bb_app__game->SetDelegate(bb_app__delegate);
    return this;
  }

  int p_OnCreate() override {
    bb_app_SetUpdateRate(60);
    PrintWindow();
    return 0;
  }

  int p_OnUpdate() override {
    for (int key = 1; key < BB_INPUT_KEYS; ++key) {
      if (int n = bb_input_KeyHit(key)) printf("hit %d %d\n", key, n);
      bool down = bb_input_KeyDown(key);
      if (down && !held[key]) printf("held %d\n", key);
      if (!down && held[key]) printf("released %d\n", key);
      held[key] = down;
    }
    while (int c = bb_input_GetChar()) printf("typed %d\n", c);
    fflush(stdout);
    if (bb_input_KeyHit(KEY_F11)) {
      bb_app_SetDeviceWindow(640, 480, BB_WINDOW_RESIZABLE | BB_WINDOW_DECORATED);
      PrintWindow();
    }
    return 0;
  }
};

}  // namespace

int bbMain() {
  (new ProbeApp)->m_new();
  return 0;
}

int main(int argc, char** argv) {
  BBKavrinGame::Main(argc, const_cast<const char**>(argv));
  return 0;
}

// The process entry: everything starts in the host.
#include "game/mygame.h"
#include "host/glfwgame.h"

int bbMain() {
  (new c_MyGame)->m_new();
  return 0;
}

int main(int argc, char** argv) {
  BBKavrinGame::Main(argc, const_cast<const char**>(argv));
  return 0;
}

// The process start-up of the GLFW host: BBKavrinGame::Main and
// bb_std_main. Kept apart from glfwgame.cpp because it calls bbMain, which
// each program defines for itself: tests that link the host without
// starting a process need no bbMain.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/glfwgame.h"
#include "runtime/debug.h"

int argc = 0;
const char** argv = nullptr;

void BBKavrinGame::Main(int argc, const char** argv) {
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    puts("glfwInit failed");
    fflush(stdout);
    exit(-1);
  }
  BBKavrinGame* game = new BBKavrinGame;
  try {
    bb_std_main(argc, argv);
  } catch (ThrowableObject* ex) {
    glfwTerminate();
    game->Die(ex);
  }
  // A program that created no application has no window and no loop.
  if (game->Delegate()) game->Run();
  glfwTerminate();
}

int bb_std_main(int argc, const char** argv) {
  ::argc = argc;
  ::argv = argv;
  signal(SIGSEGV, sighandler);
  signal(SIGILL, sighandler);
  signal(SIGFPE, sighandler);
  if (!setlocale(LC_CTYPE, "en_US.UTF-8")) setlocale(LC_CTYPE, "");
  gc_init1();
  bbInit();
  gc_init2();
  bbMain();
  return 0;
}

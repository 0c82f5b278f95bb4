// What the readers' module needs from the host, in a fuzz build that has
// no host: no host object, so the device never loads a file.
#include "host/glfwgame.h"

BBGlfwGame* BBGlfwGame::_glfwGame = nullptr;

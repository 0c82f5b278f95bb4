// The GLFW 3.3 calls the host uses that the browser's GLFW (the 3.2 API)
// lacks, force-included into the web build (cmake/web.cmake). Gamepads
// come from the page's Gamepad API: a pad the browser maps to its standard
// layout is a GLFW gamepad (glfw_web.js); any other is read through the
// 3.2 joystick calls, as an unmapped device on the desktop.
#pragma once

#include <GLFW/glfw3.h>

#if GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR < 3

enum {
  GLFW_GAMEPAD_BUTTON_A, GLFW_GAMEPAD_BUTTON_B, GLFW_GAMEPAD_BUTTON_X, GLFW_GAMEPAD_BUTTON_Y,
  GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER,
  GLFW_GAMEPAD_BUTTON_BACK, GLFW_GAMEPAD_BUTTON_START, GLFW_GAMEPAD_BUTTON_GUIDE,
  GLFW_GAMEPAD_BUTTON_LEFT_THUMB, GLFW_GAMEPAD_BUTTON_RIGHT_THUMB,
  GLFW_GAMEPAD_BUTTON_DPAD_UP, GLFW_GAMEPAD_BUTTON_DPAD_RIGHT,
  GLFW_GAMEPAD_BUTTON_DPAD_DOWN, GLFW_GAMEPAD_BUTTON_DPAD_LEFT,
};
enum {
  GLFW_GAMEPAD_AXIS_LEFT_X, GLFW_GAMEPAD_AXIS_LEFT_Y, GLFW_GAMEPAD_AXIS_RIGHT_X,
  GLFW_GAMEPAD_AXIS_RIGHT_Y, GLFW_GAMEPAD_AXIS_LEFT_TRIGGER, GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER,
};

typedef struct GLFWgamepadstate {
  unsigned char buttons[15];  // GLFW_GAMEPAD_BUTTON_* order, GLFW_PRESS or GLFW_RELEASE
  float axes[6];              // GLFW_GAMEPAD_AXIS_* order; triggers -1 at rest
} GLFWgamepadstate;

extern "C" {
// In glfw_web.js.
int glfwJoystickIsGamepad(int jid);
int glfwGetGamepadState(int jid, GLFWgamepadstate* state);
}

// A page cannot ask the keyboard about a key (bb_platform_KeyHeld is false
// for every code there), so any code will do.
inline int glfwGetKeyScancode(int key) { return key; }

#endif

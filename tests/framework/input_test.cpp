// The input device: hits and their one-update lifetime, the hit and
// character limits, mouse/finger-0 mirroring, range checks, and joystick
// sampling through the headless host.
#include <gtest/gtest.h>

#include "framework/input.h"
#include "tests/fixtures/test_host.h"

namespace {

// Each test gets a fresh device, installed as the current one so the bb_input_ queries read it.
class Input : public ::testing::Test {
 protected:
  BBTestHost host;  // answers the device's joystick polls
  c_InputDevice* dev = nullptr;

  void SetUp() override {
    dev = (new c_InputDevice)->m_new();
    bb_input_SetInputDevice(dev);  // a root: survives collector steps
  }
  void TearDown() override { bb_input_SetInputDevice(nullptr); }

  // One update: sample, let the check run, clear.
  template <class F>
  void Update(F check) {
    // Hits queued since the last update are counted here; EndUpdate clears them, which is why a
    // second Update sees zero hits for a key that is still held.
    dev->p_BeginUpdate();
    check();
    dev->p_EndUpdate();
  }
  void Key(int event, int code) { dev->p_KeyEvent(event, code); }
};

TEST_F(Input, MouseButtonAndFingerZeroAreOneKey) {
  dev->p_MouseEvent(BB_MouseDown, 0, 10, 20);
  dev->p_MouseEvent(BB_MouseUp, 0, 99, 99);  // release keeps the position
  Update([&] {
    EXPECT_EQ(bb_input_KeyHit(KEY_LMB), 1);
    EXPECT_EQ(bb_input_KeyHit(KEY_TOUCH0), 1);
    EXPECT_FALSE(bb_input_KeyDown(KEY_LMB));
    EXPECT_FALSE(bb_input_TouchDown(0));
    EXPECT_EQ(bb_input_TouchX(0), 10);
    EXPECT_EQ(bb_input_MouseY(), 20);
  });
  // Finger 0 going down drives the mouse button and pointer, so it registers as a KEY_LMB hit too.
  dev->p_TouchEvent(BB_TouchDown, 0, 5, 6);
  dev->p_TouchEvent(BB_TouchMove, 3, 7, 8);  // other fingers leave the pointer alone
  Update([&] {
    EXPECT_TRUE(bb_input_MouseDown(0));
    EXPECT_EQ(bb_input_KeyHit(KEY_LMB), 1);
    EXPECT_EQ(bb_input_MouseX(), 5);
    EXPECT_EQ(bb_input_TouchX(3), 7);
  });
  // Down state and positions change at the event itself, not at the next update: finger 0's
  // release clears the mouse button at once, and a mouse move sets finger 0's position.
  dev->p_TouchEvent(BB_TouchUp, 0, 0, 0);
  EXPECT_FALSE(bb_input_MouseDown(0));
  dev->p_MouseEvent(BB_MouseMove, -1, 42, 43);
  EXPECT_EQ(bb_input_TouchY(0), 43);
}

TEST_F(Input, HeldKeyIsHitInTheFirstUpdateOnly) {
  Key(BB_KeyDown, KEY_LEFT);
  Key(BB_KeyDown, KEY_LEFT);  // auto-repeat
  Update([&] { EXPECT_EQ(bb_input_KeyHit(KEY_LEFT), 1); });
  Update([&] {
    EXPECT_EQ(bb_input_KeyHit(KEY_LEFT), 0);
    EXPECT_TRUE(bb_input_KeyDown(KEY_LEFT));
  });
  // Several presses between two updates count several hits.
  Key(BB_KeyUp, KEY_LEFT);
  Key(BB_KeyDown, KEY_LEFT);
  Key(BB_KeyUp, KEY_LEFT);
  Key(BB_KeyDown, KEY_LEFT);
  Update([&] { EXPECT_EQ(bb_input_KeyHit(KEY_LEFT), 2); });
}

TEST_F(Input, AtMostThirtyThreeHitsPerUpdate) {
  // Codes 100..139 all go down, but only the first 33 are queued as hits; the down state is kept
  // for all 40.
  for (int k = 0; k < 40; ++k) Key(BB_KeyDown, 100 + k);
  Update([&] {
    for (int k = 0; k < 40; ++k) {
      EXPECT_EQ(bb_input_KeyHit(100 + k), k < 33 ? 1 : 0) << k;
      EXPECT_TRUE(bb_input_KeyDown(100 + k));
    }
  });
  Key(BB_KeyDown, KEY_A);  // the next update counts again
  Update([&] { EXPECT_EQ(bb_input_KeyHit(KEY_A), 1); });
}

TEST_F(Input, AtMostThirtyTwoCharactersPerUpdate) {
  // Only the first 32 of the 40 characters are queued; GetChar returns 0 once the queue is empty,
  // and EndUpdate empties it.
  for (int c = 0; c < 40; ++c) Key(BB_KeyChar, 'A' + c);
  Update([&] {
    for (int c = 0; c < 32; ++c) EXPECT_EQ(bb_input_GetChar(), 'A' + c);
    EXPECT_EQ(bb_input_GetChar(), 0);
  });
  Update([&] { EXPECT_EQ(bb_input_GetChar(), 0); });
}

TEST_F(Input, OutOfRangeCodesReadAsNothing) {
  // Code 0, 512 and -3, and finger 32, fall outside the device's ranges and are dropped without
  // touching any state.
  Key(BB_KeyDown, 0);
  Key(BB_KeyDown, 512);
  Key(BB_KeyDown, -3);
  dev->p_TouchEvent(BB_TouchDown, 32, 1, 1);
  EXPECT_FALSE(bb_input_KeyDown(0));
  EXPECT_FALSE(bb_input_KeyDown(512));
  EXPECT_EQ(bb_input_KeyHit(-1), 0);
  EXPECT_EQ(bb_input_TouchX(32), 0);
  EXPECT_EQ(bb_input_TouchY(-1), 0);
  EXPECT_EQ(bb_input_JoyX(2, 0), 0);
  EXPECT_EQ(bb_input_JoyY(0, 4), 0);
  // A hit count of 0 shows that none of the dropped codes reached the hit queue.
  EXPECT_EQ(dev->m__keyHitPut, 0);
}

TEST_F(Input, JoystickButtonsAreSampledIntoKeys) {
  host.pads[0].present = true;
  host.pads[0].gamepad = true;
  host.pads[0].padAxes[GLFW_GAMEPAD_AXIS_LEFT_X] = 0.5f;
  // START is read as button 7 of port 0, so its key is KEY_JOY0 + 7.
  host.pads[0].padButtons[GLFW_GAMEPAD_BUTTON_START] = GLFW_PRESS;
  // Port 1 has no device: its state stays as it was.
  dev->m__joyStates[1]->m_joyx[0] = 0.25f;
  dev->m__joyStates[1]->m_buttons[3] = true;
  Update([&] {
    EXPECT_EQ(bb_input_JoyX(0, 0), 0.5f);
    EXPECT_TRUE(bb_input_JoyDown(7, 0));
    EXPECT_EQ(bb_input_KeyHit(KEY_JOY0 + 7), 1);
    EXPECT_EQ(bb_input_JoyX(0, 1), 0.25f);
    EXPECT_FALSE(bb_input_JoyDown(3, 1));
  });
  Update([&] {
    EXPECT_TRUE(bb_input_JoyDown(7, 0));
    EXPECT_EQ(bb_input_KeyHit(KEY_JOY0 + 7), 0);
  });
  host.pads[0].padButtons[GLFW_GAMEPAD_BUTTON_START] = GLFW_RELEASE;
  host.pads[1] = host.pads[0];
  host.pads[1].padButtons[GLFW_GAMEPAD_BUTTON_A] = GLFW_PRESS;
  // After the recount, port 1 has a device. Its A button is button 0, which reads as key KEY_JOY0
  // + 32, so each port spans 32 keys.
  host.CountJoysticks(true);
  Update([&] {
    EXPECT_FALSE(bb_input_JoyDown(7, 0));
    EXPECT_TRUE(bb_input_JoyDown(0, 1));
    EXPECT_EQ(bb_input_KeyHit(KEY_JOY0 + 32), 1);
  });
}

}  // namespace

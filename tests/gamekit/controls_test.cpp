// Unified controls: ramping and decay, dead zones, mixing, players, the
// pointer pad, latches and hit boxes. Input goes into a real input device.
#include "gamekit/controls.h"

#include <gtest/gtest.h>

#include "framework/input.h"
#include "gamekit/drawlist.h"
#include "gamekit/quor.h"
#include "tests/fixtures/harness.h"

namespace {

// Tolerance for axis values built from repeated 0.4 and 0.25 steps, which are not exact in binary
// floating point.
const float kEps = 1e-5f;

// Each test starts from a reset runtime with a fresh input device installed. The scale is set to
// 1, so pointer positions pass through unchanged. PositionsAreVirtualUnits shows that the scale
// divides them.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Table-driven tests call SetUp again per case, so one case's ramp, latches or anchors never
    // leak into the next.
    hw::ResetRuntime();
    in_ = (new c_InputDevice())->m_new();
    bb_input_SetInputDevice(in_);
    bb_quor_QUOR_Scale = 1;
  }

  void Key(int key, bool down) { in_->p_KeyEvent(down ? BB_KeyDown : BB_KeyUp, key); }
  // Joystick state as the device's poll leaves it.
  void JoyButton(int port, int button, bool down) { in_->m__keyDown[KEY_JOY0 + 32 * port + button] = down; }
  // Writes straight into the joystick state that the device's poll would fill, for one port and
  // one stick index. Nothing is sent as an event.
  void Stick(int port, int index, float x, float y) {
    in_->m__joyStates[port]->m_joyx[index] = x;
    in_->m__joyStates[port]->m_joyy[index] = y;
  }
  // One frame of input processing: the pointer is updated first, then the controls.
  void Frame() {
    bb_quor_UpdatePointer();
    bb_quor_DoControls();
  }
  // Records are CTL_RECORD_SIZE floats each. As the tests use them, record 0 carries the keyboard
  // and record 1 mixes the keyboard with joystick 0. Joystick port p is read from record p + 1;
  // port 2's buttons appear in record 3.
  static float Rec(int record, int element) { return bb_quor_QUOR_Control[record * CTL_RECORD_SIZE + element]; }

  c_InputDevice* in_;
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, KeysRampAndDecayTheAxes) {
  // A held key adds 0.4 a frame and is clamped at 1. After release the axis falls 0.25 a frame and
  // stops at 0. A tap gives -0.4, then -0.15, then 0.
  struct Case {
    const char* name;
    int key, element, held;
    std::vector<float> sequence;  // the keyboard axis after each frame, key released after `held`
  } cases[] = {
      {"right held 3", KEY_RIGHT, CTL_AXIS_X, 3, {0.4f, 0.8f, 1, 0.75f, 0.5f, 0.25f, 0, 0}},
      {"left tapped", KEY_A, CTL_AXIS_X, 1, {-0.4f, -0.15f, 0, 0}},
      {"up tapped", KEY_NUM8, CTL_AXIS_Y, 1, {-0.4f, -0.15f, 0}},
      {"down held 5", KEY_S, CTL_AXIS_Y, 5, {0.4f, 0.8f, 1, 1, 1, 0.75f}},
  };
  // SetUp clears the previous case's axis, so every sequence starts from rest.
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    for (size_t f = 0; f < c.sequence.size(); ++f) {
      // Frames 0 to held - 1 have the key down; the key is up on every later frame.
      Key(c.key, static_cast<int>(f) < c.held);
      Frame();
      EXPECT_NEAR(Rec(0, c.element), c.sequence[f], kEps) << "frame " << f;
    }
  }
}

TEST_F(ControlsTest, MixedAxisHoldsThreeFramesAfterRelease) {
  // Record 1 adds the keyboard to its own carried axis and is clamped.
  const float expected[] = {0.4f, 0.95f, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0};
  // The key is down for frames 0 to 3. The keyboard record would read 0.75 at frame 4, but the
  // mixed axis holds 1 for frames 4 to 6. It then follows the same 0.25 fall three frames late.
  for (int f = 0; f < 11; ++f) {
    Key(KEY_RIGHT, f < 4);
    Frame();
    EXPECT_NEAR(Rec(1, CTL_AXIS_X), expected[f], kEps) << "frame " << f;
  }
}

// Right is held for one frame, then left is added. Over the next two frames the axis neither ramps
// nor decays from 0.4, while both digital elements read 1.
TEST_F(ControlsTest, OppositeKeysTogether) {
  Key(KEY_RIGHT, true);
  Frame();
  Key(KEY_LEFT, true);
  Frame();
  Frame();
  EXPECT_NEAR(Rec(0, CTL_AXIS_X), 0.4f, kEps);
  EXPECT_EQ(Rec(0, CTL_LEFT), 1);
  EXPECT_EQ(Rec(0, CTL_RIGHT), 1);
}

// Several sources reach the same element: tilde and backspace both give pause. Joystick buttons 6,
// 7 and 14 do too.
TEST_F(ControlsTest, DigitalElementsFromEverySource) {
  struct Case {
    int key, element;
  } keys[] = {{KEY_UP, CTL_UP},     {KEY_NUM5, CTL_DOWN},     {KEY_ENTER, CTL_ACTION1},
              {KEY_CONTROL, CTL_ACTION2}, {KEY_SHIFT, CTL_ACTION3}, {KEY_I, CTL_ACTION4},
              {KEY_U, CTL_ACTION5}, {KEY_O, CTL_ACTION6},   {KEY_TILDE, CTL_PAUSE},
              {KEY_BACKSPACE, CTL_PAUSE}};
  for (const Case& c : keys) {
    Key(c.key, true);
    Frame();
    EXPECT_EQ(Rec(0, c.element), 1) << "key " << c.key;
    Key(c.key, false);
    Frame();
    EXPECT_EQ(Rec(0, c.element), 0) << "key " << c.key;
  }
  struct JoyCase {
    int button, element;
  } buttons[] = {{9, CTL_UP}, {8, CTL_LEFT}, {10, CTL_RIGHT}, {11, CTL_DOWN}, {0, CTL_ACTION1},
                 {5, CTL_ACTION6}, {6, CTL_PAUSE}, {7, CTL_PAUSE}, {14, CTL_PAUSE}};
  // Buttons on port 2 land in record 3, and PlayKey reads player 2 from there. Each button is
  // released only after its check, so the next iteration's frame sees it up.
  for (const JoyCase& c : buttons) {
    JoyButton(2, c.button, true);
    Frame();
    EXPECT_EQ(Rec(3, c.element), 1) << "button " << c.button;
    EXPECT_EQ(bb_quor_PlayKey(c.element, 2), 1);
    JoyButton(2, c.button, false);
  }
}

TEST_F(ControlsTest, LeftStickDeadZoneAndOverride) {
  struct Case {
    float f, g;
    float axisX, axisY;  // after one frame from rest
    int left, right, up;
  } cases[] = {
      {0.29f, 0.29f, 0, 0, 0, 0, 0},       // inside: as if no stick
      {0.3f, 0, 0.3f, 0, 0, 0, 0},         // x of 0.3 overrides, not a direction
      {-0.5f, 0.1f, -0.5f, 0.1f, 1, 0, 0}, // both axes replaced
      {0.1f, -0.8f, 0.1f, -0.8f, 0, 0, 1},
      {0, 0.3f, 0, 0, 0, 0, 0},            // passes the dead zone, overrides nothing
  };
  // Each case starts from rest. Outside the dead zone the stick replaces record 1's axes instead
  // of adding to them. The direction flags need more than the bare 0.3 threshold: x 0.3 moves the
  // axis but sets no direction.
  for (const Case& c : cases) {
    SetUp();
    Stick(0, 0, c.f, c.g);
    Frame();
    SCOPED_TRACE(testing::Message() << c.f << ", " << c.g);
    EXPECT_NEAR(Rec(1, CTL_AXIS_X), c.axisX, kEps);
    EXPECT_NEAR(Rec(1, CTL_AXIS_Y), c.axisY, kEps);
    EXPECT_EQ(Rec(1, CTL_LEFT), c.left);
    EXPECT_EQ(Rec(1, CTL_RIGHT), c.right);
    EXPECT_EQ(Rec(1, CTL_UP), c.up);
  }
  // A stick resting inside the dead zone does not stop the d-pad's ramp.
  SetUp();
  // With mixing off, joystick 0's d-pad right (button 10) still ramps record 1 at 0.4 a frame,
  // reaching 0.8 after two frames. The stick resting in the dead zone does not replace it.
  bb_quor_MixControls(0);
  Stick(0, 0, 0.29f, 0.29f);
  JoyButton(0, 10, true);
  Frame();
  Frame();
  EXPECT_NEAR(Rec(1, CTL_AXIS_X), 0.8f, kEps);
  // The left stick's y is inverted by setting 11.
  bb_quor_QUOR_Set[SET_INVERT_LEFT_Y] = 1;
  // Button 10 is still down here, but the stick's 0.6 replaces the y axis, and the inversion
  // setting turns it into -0.6.
  Stick(0, 0, 0, 0.6f);
  Frame();
  EXPECT_NEAR(Rec(1, CTL_AXIS_Y), -0.6f, kEps);
}

TEST_F(ControlsTest, RightStick) {
  struct Case {
    float x, y;
    int invert;
    float e31, e32;
  } cases[] = {{0.3f, 0.3f, 0, 0, 0}, {0.31f, 0, 0, 0.31f, 0}, {0, 0.5f, 0, 0, 0.5f}, {0.1f, 0.5f, 1, 0.1f, -0.5f}};
  // Cases are not reset between each other; each one overwrites stick 1 on port 1. (0.3, 0.3)
  // reads as zero, yet (0.31, 0) and (0, 0.5) pass through. Only the right stick's y follows the
  // inversion setting.
  for (const Case& c : cases) {
    bb_quor_QUOR_Set[SET_INVERT_RIGHT_Y] = c.invert;
    Stick(1, 1, c.x, c.y);
    Frame();
    EXPECT_NEAR(Rec(2, CTL_STICK2_X), c.e31, kEps) << c.x << ", " << c.y;
    EXPECT_NEAR(Rec(2, CTL_STICK2_Y), c.e32, kEps) << c.x << ", " << c.y;
    EXPECT_EQ(Rec(2, CTL_AXIS_X), 0) << "stick 1 never moves the axes";
  }
}

// Space and joystick 0's button 0 both give action 1, so record 1 sums them to 2. Joystick 3's
// button 6 gives pause.
TEST_F(ControlsTest, MixingSumsAndPlayers) {
  Key(KEY_SPACE, true);
  JoyButton(0, 0, true);
  JoyButton(3, 6, true);
  Frame();
  EXPECT_EQ(Rec(1, CTL_ACTION1), 2);
  struct Case {
    int element, player;
    float value;
  } cases[] = {{CTL_ACTION1, PLAYER_ANY, 3},     {CTL_ACTION1, PLAYER_DEFAULT, 2},
               {CTL_ACTION1, PLAYER_KEYBOARD, 1}, {CTL_ACTION1, 0, 2},
               {CTL_ACTION1, 1, 0},               {CTL_PAUSE_ALIAS, 3, 1},
               {CTL_PAUSE, PLAYER_ANY, 1},        {CTL_ACTION1, 4, 0},
               {CTL_ACTION1, -4, 0}};
  // For action 1, PLAYER_ANY reads 3, the default player and player 0 read the mixed 2, and the
  // keyboard reads 1. Player 1 has nothing. Players 4 and -4 are out of range and read 0.
  for (const Case& c : cases) {
    EXPECT_EQ(bb_quor_PlayKey(c.element, c.player), c.value) << c.element << " for " << c.player;
  }
  // Without mixing the default player is the keyboard.
  bb_quor_MixControls(0);
  Frame();
  EXPECT_EQ(bb_quor_PlayKey(CTL_ACTION1, PLAYER_DEFAULT), 1);
  EXPECT_EQ(bb_quor_PlayKey(CTL_ACTION1, 0), 1);
}

// With joystick 0 disabled, its stick and button are ignored. Record 1 must match record 0 in
// every element up to CTL_STICK2_Y, on each of four frames.
TEST_F(ControlsTest, DisabledJoystickLeavesOnlyTheKeyboardInRecordOne) {
  bb_quor_Joy_Disable[0] = 1;
  Stick(0, 0, 0.9f, 0);
  JoyButton(0, 0, true);
  Key(KEY_LEFT, true);
  Key(KEY_X, true);
  for (int f = 0; f < 4; ++f) {
    Frame();
    for (int e = 0; e <= CTL_STICK2_Y; ++e) ASSERT_EQ(Rec(1, e), Rec(0, e)) << "frame " << f << " element " << e;
  }
}

// ---------------------------------------------------------------------------
// Pointer
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, PointerPadAnchorsAndDrags) {
  // A move event carries button -1, so it changes only the position.
  auto Move = [&](float x, float y) { in_->p_MouseEvent(BB_MouseMove, -1, x, y); };
  Move(100, 100);
  in_->p_MouseEvent(BB_MouseDown, 0, 100, 100);
  Frame();
  EXPECT_EQ(bb_quor_mdAll, 1);
  EXPECT_EQ(bb_quor_mPadcx, 100);
  EXPECT_EQ(bb_quor_mPadx, 0) << "the press point is the anchor";
  // The pad reads the offset from the anchor divided by 64, clamped to ±1: (132 - 100) / 64 = 0.5
  // and (84 - 100) / 64 = -0.25. When the offset passes 64 the anchor moves 8 toward the pointer
  // each frame. msx is the move since the previous pressed frame: 300 - 132 = 168.
  struct Step {
    float x, y;
    float padx, pady;
    int anchorx, anchory, msx;
  } steps[] = {
      {132, 84, 0.5f, -0.25f, 100, 100, 32},
      {300, 100, 1, 0, 108, 100, 168},    // beyond 64: the anchor follows 8 per frame
      {300, 100, 1, 0, 116, 100, 0},
      {0, 300, -1, 1, 108, 108, -300},
  };
  for (const Step& s : steps) {
    Move(s.x, s.y);
    Frame();
    SCOPED_TRACE(testing::Message() << s.x << ", " << s.y);
    EXPECT_NEAR(bb_quor_mPadx, s.padx, kEps);
    EXPECT_NEAR(bb_quor_mPady, s.pady, kEps);
    EXPECT_EQ(bb_quor_mPadcx, s.anchorx);
    EXPECT_EQ(bb_quor_mPadcy, s.anchory);
    EXPECT_EQ(bb_quor_msx, s.msx);
  }
  // The default player and player 0 read the pad's -1, while joystick player 1 reads 0.
  EXPECT_EQ(bb_quor_ControlX(PLAYER_DEFAULT, 0), -1);
  EXPECT_EQ(bb_quor_ControlX(0, 0), -1);
  EXPECT_EQ(bb_quor_ControlX(1, 0), 0) << "joystick players never read the pad";

  // The click latch is set by hand so the release can be seen to clear it. The x anchor and mwx go
  // back to NO_ANCHOR; the y anchor, pad value and msx keep their last values.
  bb_quor_mdis[LATCH_CLICK] = 1;
  in_->p_MouseEvent(BB_MouseUp, 0, 0, 0);
  Frame();
  EXPECT_EQ(bb_quor_mdAll, 0);
  EXPECT_EQ(bb_quor_mdis[LATCH_CLICK], 0) << "release clears the click latch";
  EXPECT_EQ(bb_quor_mPadcx, NO_ANCHOR);
  EXPECT_EQ(bb_quor_mwx, NO_ANCHOR);
  EXPECT_EQ(bb_quor_mPadcy, 108) << "kept";
  EXPECT_EQ(bb_quor_mPadx, -1) << "kept";
  EXPECT_EQ(bb_quor_msx, -300) << "kept";

  // A new press anchors at its own point with the pad at 0. msx stays -300 because no pressed
  // frame precedes this one.
  Move(500, 400);
  in_->p_MouseEvent(BB_MouseDown, 0, 500, 400);
  Frame();
  EXPECT_EQ(bb_quor_mPadcx, 500);
  EXPECT_EQ(bb_quor_mPadcy, 400);
  EXPECT_EQ(bb_quor_mPadx, 0);
  EXPECT_EQ(bb_quor_msx, -300) << "no previous pressed frame yet";
}

// With analogue off, the anchor is still set at the press. The 50-unit move leaves the pad at 0
// but is still counted in msx.
TEST_F(ControlsTest, PointerWithoutAnalogueStillAnchors) {
  bb_quor_AllowMouseAnalogue(0);
  in_->p_MouseEvent(BB_MouseDown, 0, 100, 100);
  Frame();
  in_->p_MouseEvent(BB_MouseMove, -1, 150, 100);
  Frame();
  EXPECT_EQ(bb_quor_mPadcx, 100);
  EXPECT_EQ(bb_quor_mPadx, 0);
  EXPECT_EQ(bb_quor_msx, 50);
}

// At scale 1.6 device positions are divided: 640 / 1.6 = 400, 360 / 1.6 = 225 and touch x 160 /
// 1.6 = 100.
TEST_F(ControlsTest, PositionsAreVirtualUnits) {
  bb_quor_QUOR_Scale = 1.6f;
  in_->p_MouseEvent(BB_MouseDown, 0, 640, 360);
  in_->p_TouchEvent(BB_TouchDown, 3, 160, 80);
  Frame();
  EXPECT_EQ(bb_quor_mx, 400);
  EXPECT_EQ(bb_quor_my, 225);
  EXPECT_FLOAT_EQ(bb_quor_QUOR_Touch[3 * TOUCH_RECORD_SIZE + TOUCH_X], 100);
  EXPECT_EQ(bb_quor_QUOR_Touch[0 * TOUCH_RECORD_SIZE + TOUCH_DOWN], 1) << "the left button is touch 0";
  EXPECT_EQ(bb_quor_QUOR_Touch[1 * TOUCH_RECORD_SIZE + TOUCH_DOWN], 0);
  // A finger alone is the primary pointer too.
  in_->p_MouseEvent(BB_MouseUp, 0, 640, 360);
  Frame();
  EXPECT_EQ(bb_quor_mdAll, 1);
  EXPECT_EQ(bb_quor_mx, 100);
  EXPECT_EQ(bb_quor_my, 50);
}

TEST_F(ControlsTest, HitBoxes) {
  in_->p_MouseEvent(BB_MouseDown, 0, 10, 20);
  Frame();
  struct Case {
    float x, y, w, h;
    int in, centred;
  } cases[] = {
      {10, 20, 0, 0, 1, 1},     // exactly on an edge
      {0, 0, 10, 20, 1, 0},
      {11, 20, 5, 5, 0, 1},     // centred box 8.5..13.5 holds x 10
      {20, 30, -10, -10, 0, 0}, // negative sizes never match
      {-5, -5, 14.9f, 100, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bb_quor_MouseIn(c.x, c.y, c.w, c.h), c.in) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(bb_quor_MouseIn_Centered(c.x, c.y, c.w, c.h), c.centred) << c.x << "," << c.y;
  }
  // (13, 24) is exactly 5 from (10, 20), so radius 5 matches and 4.9 does not.
  EXPECT_EQ(bb_quor_MouseIn_Radius(13, 24, 5), 1);
  EXPECT_EQ(bb_quor_MouseIn_Radius(13, 24, 4.9f), 0);
  in_->p_MouseEvent(BB_MouseUp, 0, 10, 20);
  Frame();
  // Once released, even a box around the pointer reports 0.
  EXPECT_EQ(bb_quor_MouseIn(0, 0, 100, 100), 0);
}

// LockKeys sets all LATCH_COUNT entries of both the key and the mouse latch arrays.
TEST_F(ControlsTest, LockKeysSetsEveryLatch) {
  bb_quor_LockKeys();
  for (int i = 0; i < LATCH_COUNT; ++i) {
    ASSERT_EQ(bb_quor_kdis[i], 1);
    ASSERT_EQ(bb_quor_mdis[i], 1);
  }
}

}  // namespace

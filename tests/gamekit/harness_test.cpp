// The scripted-session harness, headless: a real application object driven
// update by update with synthetic input and a fake clock.
#include "tests/fixtures/harness.h"

#include <gtest/gtest.h>

#include "framework/input.h"
#include "gamekit/controls.h"
#include "gamekit/quor.h"
#include "tests/fixtures/space_app.h"

namespace {

// Set by CreateSpaceApp so tests can read the application's own fields (updateTimes, held); each
// new Session replaces it with a fresh object.
SpaceApp* g_app;
void CreateSpaceApp() {
  g_app = new SpaceApp();
  g_app->m_new();
}

// The pattern later screens follow: press a key for some updates, then
// read what the published frame shows.
TEST(HarnessTest, PressSpaceForThreeUpdatesThenReadyIsShown) {
  hw::Session s(CreateSpaceApp);
  s.Step();
  EXPECT_TRUE(s.HasText("Hold Space", 400, 100)) << s.DescribeTexts();
  s.KeyDown(KEY_SPACE);
  s.Step(2);
  EXPECT_EQ(s.FindText("Ready"), nullptr);
  // The third update with Space down is the first whose published frame shows "Ready".
  s.Step();
  EXPECT_TRUE(s.HasText("Ready", 400, 300)) << s.DescribeTexts();
  const hw::DrawnText* ready = s.FindText("Ready");
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->glyphs, 5);
  EXPECT_EQ(ready->alignX, 1);
  s.KeyUp(KEY_SPACE);
  s.Step();
  EXPECT_EQ(s.FindText("Ready"), nullptr);
}

TEST(HarnessTest, EachStepIsOneUpdateOnTheSixtyHertzClock) {
  hw::Session s(CreateSpaceApp);
  s.Step(4);
  EXPECT_EQ(g_app->updateTimes, (std::vector<int>{1000, 1016, 1033, 1050}));
  s.AdvanceClock(1000);
  s.Step();
  EXPECT_EQ(g_app->updateTimes.size(), 5u) << "one update per step, whatever the clock did";
  // After four steps the clock is at 1050; AdvanceClock(1000) moves clock and schedule to 2050, so
  // the next due update is one 1/60 s slot later, at 2066.
  EXPECT_EQ(g_app->updateTimes.back(), 2066);
  EXPECT_EQ(s.Updates(), 5);
}

TEST(HarnessTest, MouseGoesThroughTheInputDeviceInVirtualUnits) {
  hw::Session::Options options;
  options.width = 1280;
  options.height = 720;
  hw::Session s(CreateSpaceApp, options);
  s.Step();  // the first render sets the virtual screen: 800 x 450
  EXPECT_EQ(bb_quor_jscrw, 800);
  EXPECT_EQ(bb_quor_jscrh, 450);
  // Window pixels: 1280 x 720 scales to 800 x 450 by 0.625, so (640, 360) becomes (400, 225).
  s.MouseDown(640, 360);
  s.Step();
  EXPECT_EQ(bb_quor_mdAll, 1);
  EXPECT_EQ(bb_quor_mx, 400);
  EXPECT_EQ(bb_quor_my, 225);
  EXPECT_EQ(bb_quor_MouseIn_Centered(400, 225, 10, 10), 1);
  s.MouseUp();
  s.Step();
  EXPECT_EQ(bb_quor_mdAll, 0);
}

TEST(HarnessTest, JoysticksAreSampledEachUpdate) {
  hw::Session s(CreateSpaceApp);
  s.JoyButton(0, 0, true);
  s.JoyStick(1, 0, 0.9f, 0);
  s.Step();
  EXPECT_EQ(bb_quor_PlayKey(CTL_ACTION1, 0), 1);
  // Port 1's stick lands in control record 2, axis X.
  EXPECT_FLOAT_EQ(bb_quor_QUOR_Control[2 * CTL_RECORD_SIZE + CTL_AXIS_X], 0.9f);
  s.Step(2);
  // Three updates with the button held, the same count Space needs.
  EXPECT_TRUE(s.HasText("Ready", 400, 300)) << "joystick button 0 is action 1 too";
  s.JoyButton(0, 0, false);
  s.Step();
  EXPECT_EQ(bb_quor_PlayKey(CTL_ACTION1, 0), 0);
}

TEST(HarnessTest, RenderReplaysThePublishedFrameOnTheRecordingDevice) {
  hw::Session s(CreateSpaceApp);
  s.Step();
  s.Render();
  const hw::RecordingGraphics* d = s.Device();
  ASSERT_NE(d, nullptr);
  std::vector<hw::RecordingGraphics::Call> rects = d->Of(hw::RecordingGraphics::RECT);
  ASSERT_EQ(rects.size(), 2u);  // background, then the red rectangle
  EXPECT_EQ(rects[0].g, 60);
  EXPECT_EQ(rects[1].r, 200);
  // The rectangle's own corner, mapped through its matrix, is at 100 pixels.
  EXPECT_EQ(rects[1].MapX(rects[1].x, rects[1].y), 100);
}

TEST(HarnessTest, EverySessionStartsFromFreshGlobals) {
  {
    hw::Session s(CreateSpaceApp);
    // This global and the held Z are left dirty on purpose; the next session must reset both.
    bb_quor_QUOR_Set[SET_OVERSCAN] = 7;
    s.KeyDown(KEY_Z);
    s.Step(3);
    // Z held for three updates also brings up "Ready".
    EXPECT_TRUE(s.FindText("Ready"));
  }
  hw::Session s(CreateSpaceApp);
  EXPECT_EQ(bb_quor_QUOR_Set[SET_OVERSCAN], 0);
  s.Step();
  EXPECT_EQ(g_app->held, 0) << "no key is down in the new session";
  EXPECT_EQ(s.FindText("Ready"), nullptr);
}

}  // namespace

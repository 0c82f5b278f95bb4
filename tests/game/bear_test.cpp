// The bear figure: twelve furry balls around the centre, their poses by
// walking direction, the limb swing, and the rigid tumbling figure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/mygame.h"
#include "gamekit/drawlist.h"

namespace {

struct Sprite {
  float x, y, size, rotation;
};

class Bear : public ::testing::Test {
 protected:
  c_MyGame* game = new c_MyGame;  // only p_Ted is used: no hooks, no delegate

  static constexpr float kX = 400, kY = 300;
  static constexpr int kFrame = 7, kSpin = 33;

  void SetUp() override {
    bb_quor_QUOR_ImgD[1] = 16;
    bb_quor_Sprtup = 0;
  }

  // Draws one bear and returns its twelve sprites, checking what all of
  // them share: image 1, the fur frame, opaque white, equal x and y sizes.
  std::vector<Sprite> Draw(float time, float rotation, int direction) {
    bb_quor_Sprtup = 0;
    bb_quor_SetCol(10, 20, 30, 0.5f);  // p_Ted starts from a reset style
    game->p_Ted(kFrame, kSpin, kX, kY, time, rotation, direction);
    EXPECT_EQ(bb_quor_Sprtup, 12);
    std::vector<Sprite> out;
    for (int k = 0; k < bb_quor_Sprtup; ++k) {
      const float* c = &bb_quor_QUOR_Draw[CMD_SIZE * k];
      EXPECT_EQ(c[CMD_CODE], float(DRAW_IMAGE));
      EXPECT_EQ(c[CMD_SLOT], 1);
      EXPECT_EQ(c[CMD_FRAME], kFrame);
      EXPECT_EQ(c[CMD_ALPHA], 1);
      EXPECT_EQ(c[CMD_RED] + c[CMD_GREEN] + c[CMD_BLUE], 3 * 255);
      EXPECT_EQ(c[CMD_SCALE_X], c[CMD_SCALE_Y]);
      out.push_back({c[CMD_X], c[CMD_Y], c[CMD_SCALE_X], c[CMD_ROTATION]});
    }
    return out;
  }
};

// Where a ball at direction angle theta (0 up, clockwise) and distance r
// sits around the centre (400, 300).
double Across(double theta, double r) { return 400 + r * std::sin(theta * M_PI / 180); }
double Up(double theta, double r) { return 300 - r * std::cos(theta * M_PI / 180); }

// Time -5 gives phase 0: the limbs are at rest (no swing).
const float kRest = -5;

TEST_F(Bear, PosesByDirection) {
  // Rows in drawing order: arms (outer, inner) x2, legs x2, body, ears, head.
  struct Row {
    float size, turn;             // turn: own rotation minus the fur angle
    float theta[3];               // facing the viewer, walking left, walking right
    float r;
  } rows[12] = {
      {0.2f, 48, {315, 280, 90}, 42},  {0.2f, 36, {305, 280, 90}, 24},
      {0.2f, 48, {45, 270, 80}, 42},   {0.2f, 36, {55, 270, 80}, 24},
      {0.2f, 48, {170, 180, 180}, 42}, {0.2f, 36, {160, 180, 180}, 24},
      {0.2f, 48, {190, 180, 180}, 42}, {0.2f, 36, {200, 180, 180}, 24},
      {0.4f, 0, {0, 0, 0}, 0},                                        // body
      {0.1f, 220, {10, 0, 0}, 52},     {0.1f, 220, {350, 0, 0}, 52},  // ears
      {0.3f, 220, {0, 0, 0}, 32},                                     // head
  };
  const int directions[3] = {0, -1, 1};
  for (int i = 0; i < 3; ++i) {
    std::vector<Sprite> s = Draw(kRest, 0, directions[i]);
    ASSERT_EQ(s.size(), 12u);
    for (int k = 0; k < 12; ++k) {
      SCOPED_TRACE(testing::Message() << "direction " << directions[i] << " row " << k + 1);
      const Row& w = rows[k];
      EXPECT_FLOAT_EQ(s[k].size, w.size);
      EXPECT_NEAR(s[k].x, Across(w.theta[i], w.r), 1e-3);
      EXPECT_NEAR(s[k].y, Up(w.theta[i], w.r), 1e-3);
      // The body sways on its own and ignores the fur angle.
      float turn = k == 8 ? 3 * std::sin(128 * M_PI / 180) : kSpin + w.turn;
      EXPECT_NEAR(s[k].rotation, turn, 1e-3);
    }
  }
}

TEST_F(Bear, LimbsSwingWithTimeInOppositePhase) {
  // Time 355 gives phase 90: A = 1 (first arm, second leg), B = -1.
  std::vector<Sprite> s = Draw(355, 0, -1);
  ASSERT_EQ(s.size(), 12u);
  struct Check {
    int row;
    float theta, r, r2, turn;
  } checks[] = {
      {1, 280 + 4.2f, 42, 36, kSpin + 42},   // first arm lifted by 6A
      {3, 270 + 4.2f, 42, 48, kSpin + 54},   // second arm the other way
      {5, 174 + 1.8f, 42, 48, kSpin + 54},   // first leg: trunc(6B + 180) - 0.3 * 6B
      {7, 186 - 1.8f, 42, 36, kSpin + 42},
      {10, 3 - 3, 52, 52, kSpin + 217},      // ears turn with trunc(+-3A) - 3A
      {11, -3 - 3, 52, 52, kSpin + 217},
      {12, -3, 32, 32, kSpin + 217},         // head
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    const Sprite& p = s[c.row - 1];
    EXPECT_NEAR(p.x, Across(c.theta, c.r), 1e-3);
    EXPECT_NEAR(p.y, Up(c.theta, c.r2), 1e-3);
    EXPECT_NEAR(p.rotation, c.turn, 1e-3);
  }
  EXPECT_NEAR(s[8].rotation, 3 * std::sin(218 * M_PI / 180), 1e-4);  // body sway
}

TEST_F(Bear, TumblingBearIsTheRestPoseTurnedAsOnePiece) {
  const float R = 90;
  for (int direction : {0, 1}) {
    std::vector<Sprite> rest = Draw(kRest, 0, direction);
    // Any time: the pose is frozen while the bear tumbles.
    for (float time : {0.0f, 1234.5f}) {
      std::vector<Sprite> turned = Draw(time, R, direction);
      ASSERT_EQ(turned.size(), rest.size());
      for (size_t k = 0; k < rest.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "direction " << direction << " row " << k + 1);
        // A quarter turn clockwise on screen: (dx, dy) -> (-dy, dx).
        float dx = rest[k].x - kX, dy = rest[k].y - kY;
        EXPECT_NEAR(turned[k].x, kX - dy, 1e-3);
        EXPECT_NEAR(turned[k].y, kY + dx, 1e-3);
        EXPECT_NEAR(turned[k].rotation, rest[k].rotation + R, 1e-3);
        EXPECT_EQ(turned[k].size, rest[k].size);
      }
    }
  }
}

}  // namespace

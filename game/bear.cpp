// The bear figure: c_MyGame::p_Ted.
//
// A bear is not a sprite sheet. It is put together every frame from twelve
// copies of one furry ball (a frame of image 1, "Fluffy", 128 x 128) at
// different sizes, distances and angles around the bear's centre: two arms
// and two legs of two balls each, the body, two ears and the head, drawn in
// that order so the limbs lie under the body and the head on top. The limbs
// swing on a sine of the time value, the two sides in opposite phase; a
// tumbling bear (rotation not 0) is frozen in one rigid pose.

#include "framework/math.h"
#include "game/assets.h"
#include "game/mygame.h"
#include "gamekit/drawlist.h"

namespace {

// One furry ball: size, own rotation, and its place at direction angle theta
// (0 is straight up, clockwise) and distances r across, r2 up from (x, y).
void Ball(int frame, float x, float y, float size, float rotation, float theta, float r,
          float r2) {
  bb_quor_SetSize(size, size);
  bb_quor_SetRot(rotation);
  bb_quor_DrawImg(IMG_FLUFFY, x + r * bb_math_Sin(theta), y - r2 * bb_math_Cos(theta), frame);
}

// {left, right, facing the viewer} by direction.
float ByDirection(int direction, float left, float right, float front) {
  if (direction == -1) return left;
  if (direction == 1) return right;
  return front;
}

}  // namespace

int c_MyGame::p_Ted(int frame, int spin, float x, float y, float time, float rotation,
                    int direction) {
  const float R = rotation;
  const int d = direction;
  const float h = R == 0 ? (time + 5) * 0.25f : 0;  // tumbling bears hold still
  const float A = bb_math_Sin(h);                         // first arm, second leg
  const float B = bb_math_Sin(h + 180);                   // the other side, opposite phase
  const float twist = R + static_cast<float>(spin);  // every ball's own turn
  const bool walking = d != 0;

  bb_quor_ResetDraw();

  // Arms: raised to either side when facing the viewer, pointing the way
  // the bear walks otherwise.
  Ball(frame, x, y, 0.2f, twist + 48 - 6 * A, R + ByDirection(d, 280, 90, 315) + 0.7f * 6 * A,
       42, 42 - 6 * A);
  Ball(frame, x, y, 0.2f, twist + 36 - 6 * A, R + ByDirection(d, 280, 90, 305) + 0.7f * 6 * A,
       24, 24 - 6 * A);
  Ball(frame, x, y, 0.2f, twist + 48 - 6 * B, R + ByDirection(d, 270, 80, 45) - 0.7f * 6 * B,
       42, 42 - 6 * B);
  Ball(frame, x, y, 0.2f, twist + 36 - 6 * B, R + ByDirection(d, 270, 80, 55) - 0.7f * 6 * B,
       24, 24 - 6 * B);

  // Legs: about straight down, swinging while walking; apart when standing.
  const float swingB = walking ? static_cast<float>(static_cast<int>(6 * B + 180)) : 0;
  const float swingA = walking ? static_cast<float>(static_cast<int>(6 * A + 180)) : 0;
  Ball(frame, x, y, 0.2f, twist + 48 - 6 * B, R + (walking ? swingB : 170) - 0.3f * 6 * B, 42,
       42 - 6 * B);
  Ball(frame, x, y, 0.2f, twist + 36 - 6 * B, R + (walking ? swingB : 160) - 0.3f * 6 * B, 24,
       24 - 6 * B);
  Ball(frame, x, y, 0.2f, twist + 48 - 6 * A, R + (walking ? swingA : 190) - 0.3f * 6 * A, 42,
       42 - 6 * A);
  Ball(frame, x, y, 0.2f, twist + 36 - 6 * A, R + (walking ? swingA : 200) - 0.3f * 6 * A, 24,
       24 - 6 * A);

  // Body: the bear's own fur angle does not turn it, only a slow sway.
  Ball(frame, x, y, 0.4f, R + 3 * bb_math_Sin(h + 128), 0, 0, 0);

  // Ears and head sway together with 3A.
  const float headTurn = twist + 220 - 3 * A;
  const float earA = walking ? static_cast<float>(static_cast<int>(3 * A)) : 10;
  const float earB = walking ? static_cast<float>(static_cast<int>(-3 * A)) : 350;
  Ball(frame, x, y, 0.1f, headTurn, R + earA - 3 * A, 52, 52);
  Ball(frame, x, y, 0.1f, headTurn, R + earB - 3 * A, 52, 52);
  Ball(frame, x, y, 0.3f, headTurn, R - 3 * A, 32, 32);
  return 0;
}

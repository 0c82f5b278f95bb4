// The rules of the game: c_MyGame::p_Game, one game frame.
//
// The player walks along a ledge at the top (y = 80). Walking into either
// screen edge, where the item piles lie, picks up an item; the action button
// winds up, and a fresh press with up/down throws it straight down, with
// left or right in an arc to that side. Bears float up from below; one that
// reaches the player's row walks toward the player and hugs when it gets
// within 70 units across, which ends the game. An item that meets a walking
// bear knocks it tumbling off the screen, bounces up and scores 5 points
// times the bears it has hit so far, this one included. Each hit lets more
// bears be on screen at once; each new bear may be faster than the last.
//
// One call updates the world records (gamekit/world.h, game/records.h)
// and records the frame's drawing. The game flow calls it on every unpaused
// game frame and keeps calling it behind the game-over banner: then the
// player stands still and cannot throw, while bears and items in flight go
// on (and may still score).
//
// Movement follows frames; only the bears' limbs follow the clock.
//
// Throw latch, frame by frame while an item is held (action = action button,
// dir = up, down, left or right):
//
//   action | dir | latch before | throws | latch after
//   -------+-----+--------------+--------+------------------------------
//   up     | any | any          | no     | 0
//   down   | no  | 0            | no     | 0 (stays wound up, can still throw)
//   down   | yes | 0            | yes    | 1
//   down   | any | 1            | no     | 1 (needs a fresh press)
#include <cmath>

#include "framework/app.h"
#include "framework/random.h"
#include "game/assets.h"
#include "game/mygame.h"
#include "game/records.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/particles.h"
#include "gamekit/scoreboard.h"
#include "gamekit/sound.h"

namespace {

// ---------------------------------------------------------------------------
// Tunables
// ---------------------------------------------------------------------------

// Image slots and frames of image 2 ("gfx", 36 x 36).
const int kGroundFrame = 1;
const int kCarryFrames = 7;   // walking while carrying: walk frame + 7
const int kWindUpFrame = 11;  // carrying with the action button held
const int kItemFrames = 13;   // item i is frame 13 + i
const int kItemKinds = 4;

const float kSpriteSize = 3;
const float kLedgeY = 80;     // the player's row
const float kBearRowY = 70;   // a bear above this has reached the player's row
const float kHugReach = 70;   // horizontal distance at which a bear hugs
const float kPickupEdge = 40; // within this of a side edge the piles are in reach
const float kWrapMargin = 8;  // past this beyond an edge the player wraps round
const float kWalkSpeed = 5;   // units per frame at full stick
const float kCarryLift = 48;  // the held item above the player
const float kWindUpLift = 56;

const float kItemGravity = 0.15f;
const float kBearGravity = 0.25f;
const float kBearClimb = 0.25f;  // rising and walking, per unit of bear speed

const int kSpawnIntervalFloor = 5;

// Hit box of a walking bear against an item, around (bear.x, bear.y - 8).
const float kHitHalfWidth = 40;
const float kHitHalfHeight = 48;
const float kHitCentreDrop = 8;

float r() { return bb_random_Rnd(); }

bool GameOver() { return bb_quor_QUOR_EndofGame != 0; }

// A sound picked at random from the count slots from first on.
void PlayOneOf(int first, int count) {
  const float spread = count - 0.01f;
  bb_quor_PlaySFX(static_cast<int>(std::floor(spread * r() + first)));
}

// ---------------------------------------------------------------------------
// Steps of one frame
// ---------------------------------------------------------------------------

// The sky, the two item piles in the top corners and the ground.
void DrawBackdrop(float W) {
  bb_quor_SetCLSCol(0, 80, 140, 1);
  bb_quor_ResetDraw();
  bb_quor_SetSize(kSpriteSize, kSpriteSize);
  for (int j = 0; j < 5; ++j) {
    for (int n = 0; n <= 2 * j; ++n) {
      bb_quor_SetRot(static_cast<float>(4 * n));
      int frame = 14 + n % 4;
      float y = static_cast<float>(16 + 24 * j);
      bb_quor_DrawImg(IMG_GFX, static_cast<float>(-8 * j + 8 * n), y, frame);
      bb_quor_DrawImg(IMG_GFX, W + static_cast<float>(8 * j - 8 * n), y, frame);
    }
  }
  bb_quor_ResetDraw();
  bb_quor_DrawImg(IMG_MENU, static_cast<float>(bb_quor_jscrw / 2), 640, kGroundFrame);
  bb_quor_ResetDraw();
  bb_quor_ResetDraw();
}

// Throws the held item into object record s (an element index).
void Throw(float* P, int s, float lift, float vx, float vy) {
  float* o = &bb_quor_obj[s];
  o[OBJ_KIND] = KIND_ITEM_BASE + P[PLR_HELD];
  o[OBJ_X] = P[PLR_X];
  o[OBJ_Y] = P[PLR_Y] - lift;
  o[OBJ_VX] = vx;
  o[OBJ_VY] = vy;
  o[OBJ_ROT] = P[PLR_HELD_ROT];
  o[OBJ_HITS] = 0;
  r();  // every throw draws one number
  P[PLR_THROW_LATCH] = 1;
  P[PLR_HELD] = 0;
  bb_quor_PlaySFX(SFX_THROW);
}

// The held item over the player's head, and the throw; returns the frame.
int Carry(float* P, int frame) {
  const bool action = bb_quor_Held(CTL_ACTION1);
  float lift = kCarryLift;
  frame += kCarryFrames;
  if (action) {
    frame = kWindUpFrame;
    lift = kWindUpLift;
  }
  bb_quor_SetRot(P[PLR_HELD_ROT]);
  bb_quor_DrawImg(IMG_GFX, P[PLR_X], P[PLR_Y] - lift, kItemFrames + static_cast<int>(P[PLR_HELD]));

  const int s = bb_quor_FreeObj(OBJ_LAST_USED, OBJ_RECORD);
  if (!action) P[PLR_THROW_LATCH] = 0;
  if (!action || GameOver() || P[PLR_THROW_LATCH] != 0) return frame;
  // Tried in this order; once the item is gone the others find nothing.
  if (P[PLR_HELD] > 0 && s >= 0 && (bb_quor_Held(CTL_UP) || bb_quor_Held(CTL_DOWN))) Throw(P, s, lift, 0, 4);
  if (P[PLR_HELD] > 0 && s >= 0 && bb_quor_Held(CTL_LEFT)) Throw(P, s, lift, -6, -2);
  if (P[PLR_HELD] > 0 && s >= 0 && bb_quor_Held(CTL_RIGHT)) Throw(P, s, lift, 6, -2);
  return frame;
}

void Walk(float* P) {
  float v = 0;
  if (!GameOver() && !bb_quor_Held(CTL_ACTION1)) {  // standing still while winding up
    v = kWalkSpeed * bb_quor_ControlX(PLAYER_DEFAULT, 0);
    if (v < -0.4f) P[PLR_FACING] = -1;
    if (v > 0.4f) P[PLR_FACING] = 1;
  }
  const float speed = std::fabs(v);
  if (speed > 0.5f) P[PLR_WALK] = std::fmod(P[PLR_WALK] + std::fabs(0.1f * v), 4.0f);
  if (speed < 0.5f) P[PLR_WALK] = 0;
  P[PLR_X] += v;
  if (!GameOver()) P[PLR_Y] = kLedgeY;
}

// A walking bear rises, then walks toward the player and may hug; returns
// its walking direction (0 while rising).
int MoveWalkingBear(c_MyGame* game, float* b, const float* P) {
  const float speed = b[OBJ_SPEED];
  int d = 0;
  b[OBJ_Y] -= kBearClimb * speed;
  if (b[OBJ_Y] < kBearRowY) {
    if (b[OBJ_GROWL] == -1) {  // first time on the player's row
      b[OBJ_GROWL] = 0;
      PlayOneOf(SFX_VOICE_FIRST, SFX_VOICE_COUNT);
    }
    b[OBJ_Y] = kBearRowY;
    if (std::fabs(b[OBJ_X] - P[PLR_X]) < kHugReach && !GameOver()) {
      bb_quor_EndGame(END_CUDDLED);
      PlayOneOf(SFX_HUG_FIRST, SFX_HUG_COUNT);
    }
    d = b[OBJ_X] - 4 > P[PLR_X] ? -1 : 1;
    b[OBJ_ROT] = 0;
    b[OBJ_X] += kBearClimb * speed * static_cast<float>(d);
  } else {
    b[OBJ_ROT] = 0;
  }
  game->p_Ted(static_cast<int>(b[OBJ_FUR_FRAME]), static_cast<int>(b[OBJ_FUR_ANGLE]), b[OBJ_X],
              b[OBJ_Y], static_cast<float>(bb_app_Millisecs()) * speed, b[OBJ_ROT], d);
  return d;
}

// A hit bear tumbles along its arc until well below the screen.
void MoveHitBear(c_MyGame* game, float* b, int lastDirection, float H) {
  b[OBJ_ROT] += b[OBJ_SPIN];
  b[OBJ_X] += b[OBJ_VX];
  b[OBJ_Y] += b[OBJ_VY];
  b[OBJ_VY] += kBearGravity;
  game->p_Ted(static_cast<int>(b[OBJ_FUR_FRAME]), static_cast<int>(b[OBJ_FUR_ANGLE]), b[OBJ_X],
              b[OBJ_Y], static_cast<float>(bb_app_Millisecs()) * b[OBJ_SPEED], b[OBJ_ROT],
              lastDirection);
  if (b[OBJ_Y] > H + 256) b[OBJ_KIND] = KIND_FREE;
}

// The item knocks bear b off and bounces; the points grow with every bear
// this item has hit.
void Hit(float* item, float* b, float* P) {
  b[OBJ_KIND] += KIND_HIT_OFFSET;
  item[OBJ_VX] = (item[OBJ_X] - b[OBJ_X]) * 0.25f;
  b[OBJ_VY] = 2;
  b[OBJ_VX] = (b[OBJ_X] - item[OBJ_X]) * 0.15f;
  item[OBJ_VY] = -4 - 2 * r();
  item[OBJ_HITS] += 1;
  b[OBJ_SPIN] = 24 * r() - 12;
  const int points = 5 * static_cast<int>(item[OBJ_HITS]);
  bb_quor_Gimme(points, item[OBJ_X], item[OBJ_Y], 1);
  // Separate float additions: Easy needs 11 hits, not 10, for a fourth bear.
  P[PLR_ALLOWANCE] += 0.1f;
  if (bb_quor_QUOR_GameType == 2) P[PLR_ALLOWANCE] += 0.1f;  // Normal
  if (bb_quor_QUOR_GameType == 3) P[PLR_ALLOWANCE] += 0.3f;  // Hard
  PlayOneOf(SFX_HIT_FIRST, SFX_HIT_COUNT);
  PlayOneOf(SFX_WHEE_FIRST, SFX_WHEE_COUNT);
}

// A thrown item flies under gravity and knocks off every walking bear it
// meets; one that has fallen well below the screen is freed after this
// frame's collisions.
void MoveItem(float* item, float* P, float H) {
  bb_quor_SetSize(kSpriteSize, kSpriteSize);
  bb_quor_SetRot(item[OBJ_ROT]);
  bb_quor_DrawImg(IMG_GFX, item[OBJ_X], item[OBJ_Y], static_cast<int>(item[OBJ_KIND]));
  item[OBJ_X] += item[OBJ_VX];
  item[OBJ_Y] += item[OBJ_VY];
  item[OBJ_VY] += kItemGravity;
  if (item[OBJ_Y] > H + 128) item[OBJ_KIND] = KIND_FREE;
  for (int j = 0; j <= OBJ_LAST_USED; ++j) {
    float* b = &bb_quor_obj[OBJ_RECORD * j];
    if (b[OBJ_KIND] <= 0 || b[OBJ_KIND] >= 6) continue;
    if (std::fabs(b[OBJ_X] - item[OBJ_X]) < kHitHalfWidth &&
        std::fabs((b[OBJ_Y] - kHitCentreDrop) - item[OBJ_Y]) < kHitHalfHeight) {
      Hit(item, b, P);
    }
  }
}

// A new bear below the screen, when fewer than the allowance are walking,
// the timer has run out and a 1-in-40 chance comes up.
void Spawn(float* P, int walking, float W, float H) {
  P[PLR_SPAWN_TIMER] -= 1;
  if (walking >= static_cast<int>(P[PLR_ALLOWANCE])) return;
  if (!(40 * r() < 1 && P[PLR_SPAWN_TIMER] < 0)) return;  // about one frame in 40
  P[PLR_SPAWN_TIMER] = P[PLR_SPAWN_INTERVAL];
  P[PLR_SPAWN_INTERVAL] = std::fmax(P[PLR_SPAWN_INTERVAL] - 1, static_cast<float>(kSpawnIntervalFloor));
  const int s = bb_quor_FreeObj(OBJ_LAST_USED, OBJ_RECORD);
  if (s < 0) return;  // no room: the timer was still reset
  float* b = &bb_quor_obj[s];
  b[OBJ_KIND] = KIND_BEAR;
  b[OBJ_X] = static_cast<float>(bb_quor_Rand(64, W - 64));
  b[OBJ_Y] = H + 64;
  b[OBJ_ROT] = 0;
  b[OBJ_SPEED] = 1 + r() * (P[PLR_SPEED_CEILING] - 1);
  b[OBJ_FUR_FRAME] = static_cast<float>(bb_quor_Rand(0, 15));
  b[OBJ_GROWL] = -1;
  b[OBJ_FUR_ANGLE] = 360 * r();
  P[PLR_SPEED_CEILING] += 0.05f;
}

}  // namespace

// ---------------------------------------------------------------------------
// One game frame
// ---------------------------------------------------------------------------

int c_MyGame::p_Game() {
  const float W = static_cast<float>(bb_quor_jscrw);
  const float H = static_cast<float>(bb_quor_jscrh);
  float* P = &bb_quor_plr[0];

  DrawBackdrop(W);

  // Walking frame 0..3 of the phase, made non-negative.
  int frame = static_cast<int>(std::fmod(P[PLR_WALK], 4.0f));
  if (frame < 0) frame += 4;

  // The piles are within reach at either edge.
  if ((P[PLR_X] < kPickupEdge || P[PLR_X] > W - kPickupEdge) && P[PLR_HELD] == 0) {
    P[PLR_HELD] = static_cast<float>(bb_quor_Rand(1, kItemKinds));
    P[PLR_HELD_ROT] = static_cast<float>(bb_quor_Rand(0, 360));
    bb_quor_PlaySFX(SFX_PICK_UP);
  }

  // Walking off one edge comes back in at the other.
  if (P[PLR_X] < -kWrapMargin) P[PLR_X] += W + 2 * kWrapMargin;
  if (P[PLR_X] > W + kWrapMargin) P[PLR_X] -= W + 2 * kWrapMargin;

  // Mirrored when facing left, the carried item too.
  bb_quor_SetSize(kSpriteSize * P[PLR_FACING], kSpriteSize);
  if (P[PLR_HELD] > 0) frame = Carry(P, frame);
  bb_quor_SetRot(0);
  bb_quor_DrawImg(IMG_GFX, P[PLR_X], P[PLR_Y], frame);

  Walk(P);

  int walking = 0;
  int lastDirection = 0;  // hit bears face the way the last walking bear went
  for (int k = 0; k <= OBJ_LAST_USED; ++k) {
    float* o = &bb_quor_obj[OBJ_RECORD * k];
    const float kind = o[OBJ_KIND];
    if (kind > 0 && kind < 6) {
      ++walking;
      lastDirection = MoveWalkingBear(this, o, P);
    } else if (kind > 5 && kind < 10) {
      MoveHitBear(this, o, lastDirection, H);
    } else if (kind > 10) {
      MoveItem(o, P, H);
    }
  }

  Spawn(P, walking, W, H);

  bb_quor_ShowScores(1, 1, 0, 0, 0, 0);
  return 0;
}

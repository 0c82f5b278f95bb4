// The game's rules, one p_Game frame at a time: picking up and wrapping,
// walking, carrying and the throw latch, bears hugging, hits and their
// points, the allowance's float growth, spawning, the game-over frames, and
// a scripted game with a seeded generator.
//
// The unit cases feed the controls by writing the keyboard control record
// directly (mixing off), so each frame's input is exactly what the case
// says. The scripted game runs the real application in a session and
// presses real keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/input.h"
#include "game/mygame.h"
#include "game/records.h"
#include "gamekit/controls.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/particles.h"
#include "tests/fixtures/harness.h"

namespace {

struct Input {
  float x = 0;  // horizontal axis, -1..1
  bool action = false, up = false, down = false, left = false, right = false;
};

const Input kIdle;
Input Act(bool up, bool down, bool left, bool right) {
  Input in;
  in.action = true;
  in.up = up;
  in.down = down;
  in.left = left;
  in.right = right;
  return in;
}
Input Stick(float x) {
  Input in;
  in.x = x;
  return in;
}

class Rules : public ::testing::Test {
 protected:
  c_MyGame* game = nullptr;  // only p_Game and p_Ted are used: no hooks run
  float* P = &bb_quor_plr[0];

  void SetUp() override { Start(1, 12345); }

  // A fresh game of the given type, as the game start leaves it.
  void Start(int type, int seed) {
    hw::ResetRuntime(1000);  // the bears' limbs follow the (still) clock
    game = new c_MyGame;
    bb_quor_jscrw = 800;
    bb_quor_jscrh = 600;
    bb_quor_QUOR_ImgD[1] = 16;
    bb_quor_QUOR_ImgD[2] = 49;
    bb_quor_QUOR_ImgD[68] = 4;
    bb_quor_ResetPlrs();
    bb_quor_ResetObjs();
    bb_quor_ResetParticles();
    bb_quor_QUOR_Partto = 0;
    bb_quor_QUOR_EndofGame = bb_quor_QUOR_EndReason = 0;
    bb_quor_QUOR_GameType = type;
    P[PLR_FACING] = 1;
    P[PLR_SPAWN_TIMER] = P[PLR_SPAWN_INTERVAL] = 30;
    P[PLR_X] = 400;
    P[PLR_Y] = 300;
    P[PLR_ALLOWANCE] = 2.0f * type + 1;
    P[PLR_SPEED_CEILING] = type + 2.0f;
    bb_quor_SeedRnd(seed);
    bb_quor_QUOR_MixControls = 0;
    bb_quor_mdAll = 0;
  }

  void Frame(const Input& in = kIdle) {
    memset(bb_quor_QUOR_Control, 0, sizeof bb_quor_QUOR_Control);
    float* k = bb_quor_QUOR_Control;  // the keyboard record
    k[CTL_AXIS_X] = in.x;
    k[CTL_ACTION1] = in.action;
    k[CTL_UP] = in.up;
    k[CTL_DOWN] = in.down;
    k[CTL_LEFT] = in.left;
    k[CTL_RIGHT] = in.right;
    bb_quor_Sprtup = 0;
    game->p_Game();
  }

  float* Obj(int k) { return &bb_quor_obj[OBJ_RECORD * k]; }

  void PutBear(int k, float x, float y, float speed = 1) {
    float* b = Obj(k);
    memset(b, 0, OBJ_RECORD * sizeof(float));
    b[OBJ_KIND] = KIND_BEAR;
    b[OBJ_X] = x;
    b[OBJ_Y] = y;
    b[OBJ_SPEED] = speed;
    b[OBJ_GROWL] = -1;
  }

  void PutItem(int k, float x, float y, float vy) {
    float* o = Obj(k);
    memset(o, 0, OBJ_RECORD * sizeof(float));
    o[OBJ_KIND] = KIND_ITEM_BASE + 1;
    o[OBJ_X] = x;
    o[OBJ_Y] = y;
    o[OBJ_VY] = vy;
  }

  int Count(float kindFrom, float kindTo) {
    int n = 0;
    for (int k = 0; k <= OBJ_LAST_USED; ++k)
      if (Obj(k)[OBJ_KIND] >= kindFrom && Obj(k)[OBJ_KIND] <= kindTo) ++n;
    return n;
  }

  // The image commands of slot 2 drawn at (x, y) this frame.
  std::vector<const float*> Drawn(float x, float y) {
    std::vector<const float*> out;
    for (int c = 0; c < bb_quor_Sprtup; ++c) {
      const float* cmd = &bb_quor_QUOR_Draw[CMD_SIZE * c];
      if (cmd[CMD_CODE] == float(DRAW_IMAGE) && cmd[CMD_SLOT] == 2 && cmd[CMD_X] == x && cmd[CMD_Y] == y)
        out.push_back(cmd);
    }
    return out;
  }
};

// ---------------------------------------------------------------------------
// The player
// ---------------------------------------------------------------------------

TEST_F(Rules, PicksUpWithinFortyOfEitherEdgeAndWrapsRound) {
  struct Case {
    float x;
    bool picks;
    float xAfter;
  } cases[] = {
      {400, false, 400}, {39.9f, true, 39.9f}, {40, false, 40},   {760, false, 760},
      {760.5f, true, 760.5f}, {-8, true, -8},  {-8.5f, true, 807.5f}, {808.5f, true, -7.5f},
  };
  for (const Case& c : cases) {
    SetUp();
    P[PLR_X] = c.x;
    Frame();
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    EXPECT_EQ(P[PLR_HELD] != 0, c.picks);
    EXPECT_GE(P[PLR_HELD], 0);
    EXPECT_LE(P[PLR_HELD], 4);
    EXPECT_GE(P[PLR_HELD_ROT], 0);
    EXPECT_LE(P[PLR_HELD_ROT], 360);
    EXPECT_FLOAT_EQ(P[PLR_X], c.xAfter);
  }
}

TEST_F(Rules, WalksWithTheStickAndStandsWhileTheActionButtonIsDown) {
  struct Case {
    Input in;
    float facingBefore, walkBefore;
    float dx, facing, walk;
  } cases[] = {
      {Stick(-1), 1, 0, -5, -1, 0.5f},
      {Stick(1), -1, 3.8f, 5, 1, 0.3f},      // the phase wraps below 4
      {Stick(0.05f), -1, 2, 0.25f, -1, 0},   // creeping: phase back to 0
      {Stick(0.1f), -1, 2, 0.5f, 1, 2},      // exactly 0.5: phase kept, but faces right
      {Stick(-0.06f), 1, 2, -0.3f, 1, 0},    // a gentle push does not turn
      {[] { Input i = Stick(1); i.action = true; return i; }(), 1, 2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    P[PLR_FACING] = c.facingBefore;
    P[PLR_WALK] = c.walkBefore;
    Frame(c.in);
    SCOPED_TRACE(testing::Message() << "stick " << c.in.x << " action " << c.in.action);
    EXPECT_FLOAT_EQ(P[PLR_X], 400 + c.dx);
    EXPECT_EQ(P[PLR_FACING], c.facing);
    EXPECT_NEAR(P[PLR_WALK], c.walk, 1e-5);
    EXPECT_EQ(P[PLR_Y], 80);  // held on the ledge
  }
}

TEST_F(Rules, PlayerSpriteShowsWalkingCarryingAndWindingUp) {
  struct Case {
    float held, walk, facing;
    bool action;
    int frame;
    float itemLift;  // 0: no item drawn
  } cases[] = {
      {0, 2.5f, 1, false, 2, 0},
      {0, 3.9f, -1, false, 3, 0},
      {0, 1, 1, true, 1, 0},      // action without an item changes nothing drawn
      {2, 1.2f, 1, false, 8, 48},
      {3, 0, -1, true, 11, 56},   // wound up, mirrored
  };
  for (const Case& c : cases) {
    SetUp();
    P[PLR_Y] = 80;
    P[PLR_HELD] = c.held;
    P[PLR_HELD_ROT] = 30;
    P[PLR_WALK] = c.walk;
    P[PLR_FACING] = c.facing;
    Input in;
    in.action = c.action;
    Frame(in);
    SCOPED_TRACE(testing::Message() << "held " << c.held << " walk " << c.walk);
    std::vector<const float*> player = Drawn(400, 80);
    ASSERT_EQ(player.size(), 1u);
    EXPECT_EQ(player[0][CMD_FRAME], c.frame);
    EXPECT_EQ(player[0][CMD_SCALE_X], 3 * c.facing);
    EXPECT_EQ(player[0][CMD_SCALE_Y], 3);
    EXPECT_EQ(player[0][CMD_ROTATION], 0);
    if (c.itemLift > 0) {
      std::vector<const float*> item = Drawn(400, 80 - c.itemLift);
      ASSERT_EQ(item.size(), 1u);
      EXPECT_EQ(item[0][CMD_FRAME], 13 + c.held);
      EXPECT_EQ(item[0][CMD_ROTATION], 30);
      EXPECT_EQ(item[0][CMD_SCALE_X], 3 * c.facing);
      EXPECT_LT(item[0], player[0]);  // recorded first: the player covers it
    }
  }
}

TEST_F(Rules, BackdropIsTwoPilesOfTwentyFiveAndTheGround) {
  Frame();
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_BG_TARGET_RED], 0);
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_BG_TARGET_GREEN], 80);
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_BG_TARGET_BLUE], 140);
  for (int c = 0; c < 50; ++c) {
    const float* cmd = &bb_quor_QUOR_Draw[CMD_SIZE * c];
    EXPECT_EQ(cmd[CMD_SLOT], 2);
    EXPECT_EQ(cmd[CMD_SCALE_X], 3);
    EXPECT_GE(cmd[CMD_FRAME], 14);
    EXPECT_LE(cmd[CMD_FRAME], 17);
    EXPECT_LE(cmd[CMD_Y], 112);
  }
  // Each pile's top item sits in its corner; the bottom row spans 72 units.
  EXPECT_EQ(Drawn(0, 16).size(), 1u);
  EXPECT_EQ(Drawn(800, 16).size(), 1u);
  EXPECT_EQ(Drawn(-32, 112).size() + Drawn(832, 112).size(), 2u);
  const float* ground = &bb_quor_QUOR_Draw[CMD_SIZE * 50];
  EXPECT_EQ(ground[CMD_SLOT], 68);
  EXPECT_EQ(ground[CMD_FRAME], 1);
  EXPECT_EQ(ground[CMD_X], 400);
  EXPECT_EQ(ground[CMD_Y], 640);
  EXPECT_EQ(ground[CMD_SCALE_X], 1);
}

// ---------------------------------------------------------------------------
// Throwing
// ---------------------------------------------------------------------------

TEST_F(Rules, ThrowDirectionByTheHeldDirections) {
  struct Case {
    Input in;
    bool throws;
    float vx, vy;
  } cases[] = {
      {Act(false, true, false, false), true, 0, 4},
      {Act(true, false, false, false), true, 0, 4},
      {Act(false, false, true, false), true, -6, -2},
      {Act(false, false, false, true), true, 6, -2},
      {Act(false, false, true, true), true, -6, -2},  // left wins over right
      {Act(true, false, false, true), true, 0, 4},    // down is tried first
      {Act(false, false, false, false), false, 0, 0}, // wound up, no throw
  };
  for (const Case& c : cases) {
    SetUp();
    P[PLR_Y] = 80;
    P[PLR_HELD] = 2;
    P[PLR_HELD_ROT] = 45;
    Frame(c.in);
    SCOPED_TRACE(testing::Message() << "vx " << c.vx << " vy " << c.vy);
    EXPECT_EQ(P[PLR_HELD], c.throws ? 0 : 2);
    EXPECT_EQ(P[PLR_THROW_LATCH], c.throws ? 1 : 0);
    if (!c.throws) {
      EXPECT_EQ(Count(1, 100), 0);
      continue;
    }
    // Thrown from the wind-up height, then moved once in the same frame.
    const float* o = Obj(0);
    EXPECT_EQ(o[OBJ_KIND], 15);
    EXPECT_EQ(o[OBJ_ROT], 45);
    EXPECT_EQ(o[OBJ_HITS], 0);
    EXPECT_FLOAT_EQ(o[OBJ_X], 400 + c.vx);
    EXPECT_FLOAT_EQ(o[OBJ_Y], 24 + c.vy);
    EXPECT_FLOAT_EQ(o[OBJ_VX], c.vx);
    EXPECT_FLOAT_EQ(o[OBJ_VY], c.vy + 0.15f);
    EXPECT_EQ(Drawn(400, 80).size(), 1u);  // the player is still drawn
  }
}

TEST_F(Rules, EachThrowNeedsAFreshPressButADirectionMayComeLater) {
  P[PLR_X] = 30;  // at the pile: empty hands fill every frame
  Input throwDown = Act(false, true, false, false);
  Frame(throwDown);  // picks up and throws on the press itself
  EXPECT_EQ(Count(14, 17), 1);
  EXPECT_EQ(P[PLR_HELD], 0);
  Frame(throwDown);  // a new item, but the button was never released
  EXPECT_EQ(Count(14, 17), 1);
  EXPECT_GT(P[PLR_HELD], 0);
  Frame(kIdle);
  EXPECT_EQ(P[PLR_THROW_LATCH], 0);
  Frame(Act(false, false, false, false));  // winding up without a direction
  EXPECT_EQ(Count(14, 17), 1);
  EXPECT_EQ(P[PLR_THROW_LATCH], 0);
  Frame(Act(false, false, false, true));   // the direction throws at once
  EXPECT_EQ(Count(14, 17), 2);
  EXPECT_EQ(P[PLR_THROW_LATCH], 1);
}

TEST_F(Rules, WithEveryObjectSlotTakenNothingIsThrownOrSpawned) {
  for (int k = 0; k <= OBJ_LAST_USED; ++k) Obj(k)[OBJ_KIND] = 10;  // a kind nothing moves
  P[PLR_Y] = 80;
  P[PLR_HELD] = 1;
  Frame(Act(false, true, false, false));
  EXPECT_EQ(P[PLR_HELD], 1);
  EXPECT_EQ(P[PLR_THROW_LATCH], 0);

  // Run until the spawn timer is reset: no bear, but the timer and the
  // interval behave as if one had come.
  bool ranOut = false;
  for (int n = 0; n < 5000; ++n) {
    Frame();
    if (P[PLR_SPAWN_TIMER] < 0) ranOut = true;
    else if (ranOut) break;
  }
  EXPECT_EQ(P[PLR_SPAWN_TIMER], 30);
  EXPECT_EQ(P[PLR_SPAWN_INTERVAL], 29);
  EXPECT_EQ(P[PLR_SPEED_CEILING], 3);
  EXPECT_EQ(Count(10, 10), 101);
}

// ---------------------------------------------------------------------------
// Bears
// ---------------------------------------------------------------------------

TEST_F(Rules, ABearOnTheRowHugsWithinSeventyUnitsAcross) {
  struct Case {
    float dx, y;
    bool hugs;
  } cases[] = {
      {69.9f, 70, true},  {70, 70, false},   {-69.9f, 70, true}, {-70, 70, false},
      {0, 70.25f, false},  // still rising: y 70 after this frame is not above the row
      {0, 70.2f, true},
  };
  for (const Case& c : cases) {
    SetUp();
    PutBear(0, 400 + c.dx, c.y);
    Frame();
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " y " << c.y);
    EXPECT_EQ(bb_quor_QUOR_EndofGame, c.hugs ? 1 : 0);
    EXPECT_EQ(bb_quor_QUOR_EndReason, c.hugs ? END_CUDDLED : 0);
  }
}

TEST_F(Rules, ABearOnTheRowWalksTowardThePlayerAndGrowlsOnce) {
  struct Case {
    float x, xAfter;
  } cases[] = {{600, 599.5f}, {200, 200.5f}, {404.5f, 404}, {404, 404.5f}};
  for (const Case& c : cases) {
    SetUp();
    PutBear(0, c.x, 70, 2);
    Frame();
    EXPECT_FLOAT_EQ(Obj(0)[OBJ_X], c.xAfter) << c.x;
    EXPECT_EQ(Obj(0)[OBJ_Y], 70);
    EXPECT_EQ(Obj(0)[OBJ_GROWL], 0);
  }
  // A bear below the row only rises.
  SetUp();
  PutBear(0, 600, 300, 2);
  Frame();
  EXPECT_EQ(Obj(0)[OBJ_X], 600);
  EXPECT_EQ(Obj(0)[OBJ_Y], 299.5f);
  EXPECT_EQ(Obj(0)[OBJ_GROWL], -1);
}

TEST_F(Rules, OneItemHittingTwoBearsInOneFrameScoresFiveThenTen) {
  PutItem(0, 400, 100, 4);
  PutBear(1, 400, 110);
  PutBear(2, 430, 150);
  PutBear(3, 441, 110);  // just outside the hit box across
  Frame();
  EXPECT_EQ(P[PLR_SCORE], 15);
  EXPECT_EQ(P[PLR_HITS], 2);
  EXPECT_EQ(Obj(1)[OBJ_KIND], 6);
  EXPECT_EQ(Obj(2)[OBJ_KIND], 6);
  EXPECT_EQ(Obj(3)[OBJ_KIND], 1);
  // Floating numbers 5 and 10 at the item.
  EXPECT_EQ(bb_quor_QUOR_Partto, 2);
  EXPECT_EQ(bb_quor_part[PART_RECORD_SIZE * 1 + PART_NUMBER], 5);
  EXPECT_EQ(bb_quor_part[PART_RECORD_SIZE * 2 + PART_NUMBER], 10);
  EXPECT_EQ(bb_quor_part[PART_RECORD_SIZE * 2 + PART_Y], 104);
  // The item bounces up and away from the last bear; the bears tumble away.
  const float* item = Obj(0);
  EXPECT_EQ(item[OBJ_HITS], 2);
  EXPECT_FLOAT_EQ(item[OBJ_VX], (400 - 430) * 0.25f);
  EXPECT_LE(item[OBJ_VY], -4);
  EXPECT_GE(item[OBJ_VY], -6);
  const float* b = Obj(2);  // already moved once as a hit bear this frame
  EXPECT_FLOAT_EQ(b[OBJ_VX], 30 * 0.15f);
  EXPECT_FLOAT_EQ(b[OBJ_VY], 2.25f);
  EXPECT_FLOAT_EQ(b[OBJ_X], 434.5f);
  EXPECT_GE(b[OBJ_SPIN], -12);
  EXPECT_LE(b[OBJ_SPIN], 12);
  EXPECT_FLOAT_EQ(P[PLR_ALLOWANCE], 3.2f);
}

TEST_F(Rules, AnItemFallingOffScreenIsFreedAfterItsLastCollisions) {
  PutItem(0, 400, 725, 4);  // 729 after this frame: below 600 + 128
  PutBear(1, 400, 740);
  Frame();
  EXPECT_EQ(Obj(0)[OBJ_KIND], 0);
  EXPECT_EQ(Obj(1)[OBJ_KIND], 6);
  EXPECT_EQ(P[PLR_SCORE], 5);
}

TEST_F(Rules, HitBearsTumbleOffAndAreFreedBelowTheScreen) {
  float* b = Obj(0);
  b[OBJ_KIND] = 6;
  b[OBJ_X] = 300;
  b[OBJ_Y] = 850;
  b[OBJ_VX] = 1;
  b[OBJ_VY] = 6;
  b[OBJ_ROT] = 10;
  b[OBJ_SPIN] = -3;
  b[OBJ_SPEED] = 1;
  Frame();
  EXPECT_EQ(b[OBJ_KIND], 6);
  EXPECT_EQ(b[OBJ_X], 301);
  EXPECT_EQ(b[OBJ_Y], 856);  // not yet below 600 + 256
  EXPECT_EQ(b[OBJ_VY], 6.25f);
  EXPECT_EQ(b[OBJ_ROT], 7);
  Frame();
  EXPECT_EQ(b[OBJ_KIND], 0);
}

TEST_F(Rules, TheAllowanceGrowsBySeparateFloatAdditions) {
  struct Case {
    int type, hits;
    int bears;  // the integer part afterwards
  } cases[] = {
      {1, 10, 3}, {1, 11, 4},  // Easy: 3.999999 after ten hits
      {3, 2, 7},  {3, 3, 8},   // Hard: 8.2 after three
      {2, 5, 5}, {2, 6, 6},    // Normal: 5.999999 after five
  };
  for (const Case& c : cases) {
    Start(c.type, 1);
    for (int n = 0; n < c.hits; ++n) {
      PutItem(0, 400, 100, 4);
      PutBear(1, 400, 110);
      Frame();
    }
    SCOPED_TRACE(testing::Message() << "type " << c.type << " hits " << c.hits);
    EXPECT_EQ(P[PLR_HITS], c.hits);
    EXPECT_EQ(static_cast<int>(P[PLR_ALLOWANCE]), c.bears) << P[PLR_ALLOWANCE];
  }
}

TEST_F(Rules, BearsComeBelowTheScreenNoMoreThanTheAllowanceAtOnce) {
  // No bear before the timer has run out (30 frames).
  for (int n = 0; n < 31; ++n) Frame();
  EXPECT_EQ(Count(1, 5), 0);
  int first = -1;
  for (int n = 31; n < 2000 && first < 0; ++n) {
    Frame();
    if (Count(1, 5) > 0) first = n;
  }
  ASSERT_GE(first, 31);
  const float* b = Obj(0);
  EXPECT_EQ(b[OBJ_KIND], 1);
  EXPECT_EQ(b[OBJ_Y], 664);
  EXPECT_GE(b[OBJ_X], 64);
  EXPECT_LE(b[OBJ_X], 736);
  EXPECT_GE(b[OBJ_SPEED], 1);
  EXPECT_LT(b[OBJ_SPEED], 3);
  EXPECT_GE(b[OBJ_FUR_FRAME], 0);
  EXPECT_LE(b[OBJ_FUR_FRAME], 15);
  EXPECT_GE(b[OBJ_FUR_ANGLE], 0);
  EXPECT_LT(b[OBJ_FUR_ANGLE], 360);
  EXPECT_EQ(b[OBJ_GROWL], -1);
  EXPECT_EQ(P[PLR_SPAWN_TIMER], 30);
  EXPECT_EQ(P[PLR_SPAWN_INTERVAL], 29);
  EXPECT_FLOAT_EQ(P[PLR_SPEED_CEILING], 3.05f);

  // Left alone, bears gather up to the allowance (three on Easy), never more,
  // and one of them ends the game; they keep coming behind the banner.
  int most = 0;
  for (int n = 0; n < 3000; ++n) {
    Frame();
    int walking = Count(1, 5);
    most = walking > most ? walking : most;
    ASSERT_LE(walking, 3);
  }
  EXPECT_EQ(most, 3);
  EXPECT_EQ(bb_quor_QUOR_EndReason, END_CUDDLED);
}

TEST_F(Rules, AfterTheGameEndsThePlayerStandsButItemsInFlightStillScore) {
  bb_quor_EndGame(END_QUIT);
  P[PLR_HELD] = 1;
  PutItem(0, 200, 100, 4);
  PutBear(1, 200, 110);
  PutBear(2, 400, 70);  // close enough to hug, but the first reason stays
  Frame(Act(false, true, false, false));
  Input walk = Stick(1);
  Frame(walk);
  EXPECT_EQ(P[PLR_X], 400);
  EXPECT_EQ(P[PLR_Y], 300);  // no longer held on the ledge
  EXPECT_EQ(P[PLR_HELD], 1);
  EXPECT_EQ(Count(14, 17), 1);  // only the item already in flight
  EXPECT_EQ(P[PLR_SCORE], 5);
  EXPECT_EQ(bb_quor_QUOR_EndReason, END_QUIT);
}

// ---------------------------------------------------------------------------
// A scripted game
// ---------------------------------------------------------------------------

// The real application with a seeded generator and real keys: the player
// walks left to the pile, picks an item, walks back and throws it straight
// down onto the upper of two bears rising below. The item knocks it off (5),
// bounces straight up, falls back and knocks off the lower one (10).
TEST(RulesSession, ScriptedGamePickThrowAndScoreFiveThenTen) {
  hw::Session s([] { (new c_MyGame)->m_new(); });
  s.Step(72);                     // loading, then the main menu
  bb_quor_Goto(MODE_TO_GAME, 1);  // what picking "Easy" does
  s.Step();
  ASSERT_EQ(bb_quor_QUOR_GameMode, MODE_GAME);
  bb_quor_SeedRnd(2024);
  float* P = &bb_quor_plr[0];

  s.KeyDown(KEY_LEFT);
  for (int n = 0; n < 300 && P[PLR_HELD] == 0; ++n) s.Step();
  s.KeyUp(KEY_LEFT);
  ASSERT_GT(P[PLR_HELD], 0);
  s.KeyDown(KEY_RIGHT);
  for (int n = 0; n < 300 && P[PLR_X] < 280; ++n) s.Step();
  s.KeyUp(KEY_RIGHT);
  for (float x = -1; x != P[PLR_X];) {  // until the stick has settled
    x = P[PLR_X];
    s.Step();
  }
  ASSERT_EQ(P[PLR_FACING], 1);

  // Two bears rising in the player's column, well below.
  for (int k : {50, 51}) {
    float* b = &bb_quor_obj[OBJ_RECORD * k];
    b[OBJ_KIND] = KIND_BEAR;
    b[OBJ_X] = P[PLR_X];
    b[OBJ_Y] = k == 50 ? 400 : 560;
    b[OBJ_SPEED] = 1;
    b[OBJ_GROWL] = -1;
  }
  s.KeyDown(KEY_Z);
  s.KeyDown(KEY_DOWN);
  s.Step();
  s.KeyUp(KEY_Z);
  s.KeyUp(KEY_DOWN);
  ASSERT_EQ(P[PLR_HELD], 0);

  // At each change of the score: the score and the kinds of the two bears.
  std::vector<std::vector<float>> changes;
  for (int n = 0; n < 400 && P[PLR_HITS] < 2; ++n) {
    float before = P[PLR_SCORE];
    s.Step();
    if (P[PLR_SCORE] != before)
      changes.push_back({P[PLR_SCORE], bb_quor_obj[OBJ_RECORD * 50], bb_quor_obj[OBJ_RECORD * 51]});
  }
  // By the second hit the first bear has tumbled off the screen (freed).
  EXPECT_EQ(changes, (std::vector<std::vector<float>>{{5, 6, 1}, {15, 0, 6}}));
  EXPECT_EQ(P[PLR_HITS], 2);
  int twice = 0;  // the one item that hit both
  for (int k = 0; k <= OBJ_LAST_USED; ++k)
    if (bb_quor_obj[OBJ_RECORD * k] > 10 && bb_quor_obj[OBJ_RECORD * k + OBJ_HITS] == 2) ++twice;
  EXPECT_EQ(twice, 1);
  EXPECT_EQ(bb_quor_QUOR_EndofGame, 0);
  s.Step();
  EXPECT_TRUE(s.HasText("15", 400, 16)) << s.DescribeTexts();  // the score line
}

}  // namespace

// Particles, the star table and the framework's random numbers.
#include "gamekit/particles.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/app.h"
#include "framework/random.h"
#include "gamekit/drawlist.h"
#include "gamekit/quor.h"
#include "runtime/gc.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

float bb_quor_part[PART_FLOATS];
// This holds the index of the record handed out most recently.
int bb_quor_QUOR_Partto;
float bb_quor_astar[STAR_FLOATS];

static_assert(PART_RECORDS * PART_RECORD_SIZE <= PART_FLOATS);
static_assert(STAR_RECORDS * STAR_RECORD_SIZE <= STAR_FLOATS);

// Zeroed records have kind 0, which DoParticles skips as unused.
static void Init() {
  memset(bb_quor_part, 0, sizeof bb_quor_part);
  memset(bb_quor_astar, 0, sizeof bb_quor_astar);
  bb_quor_QUOR_Partto = 0;
}

BB_MODULE(quor_particles, BB_LAYER_GAMEKIT, Init, nullptr);

// ---------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------

static const float kNumberRise = 0.02f;      // upward acceleration per update
static const float kNumberMaxRise = -0.35f;  // fastest upward speed
static const float kNumberSize = 0.3f;
static const float kFade = 0.02f;            // life lost per update
static const int kOffScreen = 128;           // margin beyond which a particle is freed

// The index is incremented before it is returned, so starting from 0 the first record handed out
// is 1. Slot 0 comes round only after the index wraps. The record is reused whether or not it is
// still live.
int bb_quor_NextParticle() {
  bb_quor_QUOR_Partto = (bb_quor_QUOR_Partto + 1) % PART_RING;
  return bb_quor_QUOR_Partto;
}

int bb_quor_DoParticles() {
  bb_quor_ResetDraw();
  const float W = static_cast<float>(bb_quor_jscrw), H = static_cast<float>(bb_quor_jscrh);
  for (int k = 0; k < PART_RECORDS; ++k) {
    float* p = &bb_quor_part[k * PART_RECORD_SIZE];
    if (p[PART_KIND] <= 0) continue;

    // Particles move in world coordinates. The scroll offset is subtracted only when drawing and
    // when testing the off-screen margin.
    p[PART_X] += p[PART_VX];
    p[PART_Y] += p[PART_VY];
    p[PART_ROTATION] = fmodf(p[PART_ROTATION] + p[PART_SPIN], 360.0f);

    // Only number particles exist in this game; any other kind fades at the
    // same rate and draws nothing.
    const bool number = p[PART_KIND] == PART_KIND_NUMBER;
    float size = 1;
    if (number) {
      // Number particles accelerate upward by 0.02 per update until they reach -0.35. From rest
      // that takes 18 updates.
      p[PART_VY] -= kNumberRise;
      if (p[PART_VY] < kNumberMaxRise) p[PART_VY] = kNumberMaxRise;
      size = kNumberSize;
    }

    const float sx = p[PART_X] - bb_quor_scrx, sy = p[PART_Y] - bb_quor_scry;
    bb_quor_Ink(static_cast<int>(p[PART_COLOUR]), 1);
    bb_quor_SetSize(size, size);
    bb_quor_SetRot(p[PART_ROTATION]);
    // Life sets the alpha and falls by 0.02 per update, so a particle starting at life 1 fades out
    // over 50 updates.
    bb_quor_Alpha(p[PART_LIFE]);
    if (number) bb_quor_Text(sx, sy, String(static_cast<int>(p[PART_NUMBER])), 1, 1);

    p[PART_LIFE] -= kFade;
    if (p[PART_LIFE] <= 0) {
      p[PART_LIFE] = 0;
      p[PART_KIND] = PART_KIND_FREE;
    }
    // This test uses the position after the move and after drawing. A particle leaving the
    // 128-pixel margin is freed even if it still has life left.
    if (sx < -kOffScreen || sy < -kOffScreen || sx > W + kOffScreen || sy > H + kOffScreen) {
      p[PART_KIND] = PART_KIND_FREE;
    }
  }
  bb_quor_ResetDraw();
  return 0;
}

int bb_quor_ResetParticles() {
  // Elements 0..2500: every record up to and including record 250's kind.
  memset(bb_quor_part, 0, (PART_RING * PART_RECORD_SIZE + 1) * sizeof(float));
  return 0;
}

// ---------------------------------------------------------------------------
// Stars
// ---------------------------------------------------------------------------

int bb_quor_ResetStars() {
  // Seeding from the clock makes each reset lay out a different field.
  bb_quor_SeedRnd(SEED_FROM_CLOCK);
  const float W = static_cast<float>(bb_quor_jscrw), H = static_cast<float>(bb_quor_jscrh);
  for (int s = 0; s < STAR_RECORDS; ++s) {
    float* star = &bb_quor_astar[s * STAR_RECORD_SIZE];
    // One draw per field, in this order.
    star[STAR_FRAME] = floorf(15.99f * bb_random_Rnd());
    // Stars are spread 128 pixels beyond each screen edge.
    star[STAR_X] = bb_random_Rnd() * (W + 256) - 128;
    star[STAR_Y] = bb_random_Rnd() * (H + 256) - 128;
    star[STAR_SCALE] = 0.65f * bb_random_Rnd() + 0.25f;
    star[STAR_ROTATION] = 360.0f * bb_random_Rnd();
    star[STAR_SPIN] = 4.0f * bb_random_Rnd() - 2.0f;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------

int bb_quor_SeedRnd(int seed) {
  // The seed stored is the clock value or the given seed. Twenty-one 32-bit linear congruential
  // steps, which wrap through unsigned arithmetic, spread nearby seeds apart before they reach the
  // generator.
  if (seed == SEED_FROM_CLOCK) seed = bb_app_Millisecs();
  bb_quor_QUOR_Seed = seed;
  uint32_t x = static_cast<uint32_t>(seed);
  for (int i = 0; i < 21; ++i) x = x * 1664525u + 1013904223u;
  bb_random_Seed = static_cast<int>(x);
  return 0;
}

// Both ends are inclusive. Example: low 1, high 6 gives floor(1 + r * 5.99), which is 1..6 for r
// below 1.
int bb_quor_Rand(float low, float high) {
  float r = bb_random_Rnd();
  return static_cast<int>(floorf(low + r * (high + 0.99f - low)));
}

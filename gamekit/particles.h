// Particles (the floating score numbers), the star table, and the
// framework's random numbers.
//
// Particles live in a ring of fixed records: a new one simply takes the
// record after the last one written, overwriting whatever is there, so at
// most 250 are alive and the oldest goes first. Creating one never
// allocates or searches. bb_quor_DoParticles moves, fades and records them
// once per update, after the screen's own drawing (bb_quor_Buffer runs it).
//
// The star table is re-scattered at every game start; this game never draws
// it, but its refill is where the generator is seeded from the clock.
//
// Random numbers come from the shared generator (bb_random_Seed): each draw
// steps x <- x * 1664525 + 1013904223 (mod 2^32) and yields (x >> 8) / 2^24.
// Main thread only.
#pragma once

// ---------------------------------------------------------------------------
// Particle records
// ---------------------------------------------------------------------------

// bb_quor_part: record k (0..250) at 10k..10k+9.
//
//   el | meaning
//   ---+------------------------------------------------------------
//   0  | kind; 0 free, 10 a number particle
//   1  | x, world units (drawn at x - bb_quor_scrx)
//   2  | y, world units (drawn at y - bb_quor_scry)
//   3  | velocity x per update
//   4  | velocity y per update
//   5  | rotation, degrees
//   6  | spin, degrees per update
//   7  | life, drawn as alpha; freed at 0
//   8  | the number shown (kind 10)
//   9  | colour index (bb_quor_Ink's palettes at brightness 1)
enum QuorParticle {
  PART_KIND = 0,
  PART_X = 1,
  PART_Y = 2,
  PART_VX = 3,
  PART_VY = 4,
  PART_ROTATION = 5,
  PART_SPIN = 6,
  PART_LIFE = 7,
  PART_NUMBER = 8,
  PART_COLOUR = 9,
  PART_RECORD_SIZE = 10,
  PART_RECORDS = 251,       // records processed; 250 is never chosen by the ring
  PART_RING = 250,          // new particles go to (bb_quor_QUOR_Partto + 1) mod 250
  PART_FLOATS = 2600,
};
constexpr int PART_KIND_FREE = 0;     // element 0 of a free record
constexpr int PART_KIND_NUMBER = 10;  // a score number

// Number particles: rise 0.02 faster per update up to 0.35, size 0.3, fade
// 0.02 per update (about 50 updates, 15 units of rise).
extern float bb_quor_part[PART_FLOATS];  // particle records; see the table above
extern int bb_quor_QUOR_Partto;          // record last written (0 at start)

// Advances bb_quor_QUOR_Partto round the ring and returns the new record's
// index; the caller fills all ten elements.
int bb_quor_NextParticle();

// ---------------------------------------------------------------------------
// Star records
// ---------------------------------------------------------------------------

// bb_quor_astar: star s (0..250) at 10s..10s+9: 0 frame (0..15), 1 x, 2 y,
// 3 scale (0.25..0.9), 5 rotation (0..360), 6 spin (-2..2); 4 is unused.
enum QuorStar {
  STAR_FRAME = 0,
  STAR_X = 1,
  STAR_Y = 2,
  STAR_SCALE = 3,
  STAR_ROTATION = 5,
  STAR_SPIN = 6,
  STAR_RECORD_SIZE = 10,
  STAR_RECORDS = 251,
  STAR_FLOATS = 2600,
};

extern float bb_quor_astar[STAR_FLOATS];  // star records; see the table above

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

int bb_quor_DoParticles();     // one move-fade-record pass over every record
int bb_quor_ResetParticles();  // every record free
int bb_quor_ResetStars();      // seed from the clock, then scatter 251 stars

constexpr int SEED_FROM_CLOCK = -37171650;  // bb_quor_SeedRnd: use Millisecs() instead

// bb_quor_QUOR_Seed := seed (or the clock for -37171650); the generator
// state := that value stepped 21 times.
int bb_quor_SeedRnd(int seed);
// floor(low + r * (high + 0.99 - low)): an integer from low to high
// inclusive for integer arguments. The one-argument form is Rand(0, high).
int bb_quor_Rand(float low, float high);

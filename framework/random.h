// The random module: the one pseudo-random generator of the program.
//
// A linear congruential generator on 32 bits: each draw advances
// bb_random_Seed to seed * 1664525 + 1013904223 (mod 2^32) and yields
// r = (seed >> 8) / 2^24, one of the 2^24 values k / 16777216 in [0, 1).
// The game framework reseeds it by writing bb_random_Seed. Main thread only.
#pragma once

extern int bb_random_Seed;  // 1234 at start; the generator's whole state

float bb_random_Rnd();                        // r
float bb_random_Rnd2(float low, float high);  // low + r * (high - low)
float bb_random_Rnd3(float range);            // r * range

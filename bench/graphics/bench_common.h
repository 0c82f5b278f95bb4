// The sprite benchmark's shared workload and clocks, used by every C++ peer
// so they draw exactly the same sprites: N sprites of one 64x64 texture,
// each with its own position, rotation (advanced every frame), scale,
// colour and alpha. The LOVE peer (love/main.lua) builds the same set with
// the same generator.
#pragma once

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

const int kWidth = 800;   // window size of every peer
const int kHeight = 600;
const int kTexSize = 64;  // the one sprite texture

struct Sprite {
  float x, y;        // centre, window pixels
  float rot, spin;   // degrees, degrees per frame
  float scale;       // 0.25 .. 1
  float r, g, b;     // 0 .. 255
  float a;           // 0.25 .. 1
};

// Same generator as the game's: seed * 1664525 + 1013904223, top 24 bits.
struct Rng {
  unsigned seed = 12345;
  float Next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) / 16777216.0);
  }
};

// Sprites stay 100 pixels away from every edge, so the 1x1 scissor box at
// the top-left corner clips all of them.
inline std::vector<Sprite> MakeSprites(int n) {
  Rng rng;
  std::vector<Sprite> s(n);
  for (Sprite& p : s) {
    p.x = 100 + rng.Next() * (kWidth - 200);
    p.y = 100 + rng.Next() * (kHeight - 200);
    p.rot = rng.Next() * 360;
    p.spin = rng.Next() * 4 - 2;
    p.scale = 0.25f + rng.Next() * 0.75f;
    p.r = rng.Next() * 255;
    p.g = rng.Next() * 255;
    p.b = rng.Next() * 255;
    p.a = 0.25f + rng.Next() * 0.75f;
  }
  return s;
}

// The texture: a white disc whose alpha falls off toward the edge, ARGB.
inline std::vector<unsigned> MakeTexture() {
  std::vector<unsigned> px(kTexSize * kTexSize);
  for (int y = 0; y < kTexSize; ++y) {
    for (int x = 0; x < kTexSize; ++x) {
      float dx = (x - 31.5f) / 32, dy = (y - 31.5f) / 32;
      float a = 1 - std::sqrt(dx * dx + dy * dy);
      if (a < 0) a = 0;
      unsigned ab = static_cast<unsigned>(a * 255);
      px[y * kTexSize + x] = ab << 24 | 0xffffffu;
    }
  }
  return px;
}

inline double Clock(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Command line and environment of every C++ peer: <n> <clip 0|1>;
// BENCH_WARMUP and BENCH_FRAMES override the frame counts.
struct Options {
  int n = 1000;
  bool clip = false;
  int warmup = 60;
  int frames = 600;
};

inline Options ParseOptions(int argc, char** argv) {
  Options o;
  if (argc > 1) o.n = atoi(argv[1]);
  if (argc > 2) o.clip = atoi(argv[2]) != 0;
  if (const char* w = getenv("BENCH_WARMUP")) o.warmup = atoi(w);
  if (const char* f = getenv("BENCH_FRAMES")) o.frames = atoi(f);
  return o;
}

// Brackets the measured frames and prints the RESULT line.
class Meter {
 public:
  void Start() {
    wall_ = Clock(CLOCK_MONOTONIC);
    proc_ = Clock(CLOCK_PROCESS_CPUTIME_ID);
    main_ = Clock(CLOCK_THREAD_CPUTIME_ID);
  }
  void Report(const char* peer, const Options& o, double drawCallsPerFrame) {
    double wall = Clock(CLOCK_MONOTONIC) - wall_;
    double proc = Clock(CLOCK_PROCESS_CPUTIME_ID) - proc_;
    double main = Clock(CLOCK_THREAD_CPUTIME_ID) - main_;
    printf("RESULT peer=%s n=%d clip=%d frames=%d wall_ms=%.4f total_cpu_ms=%.4f "
           "main_cpu_ms=%.4f draw_calls=%.2f\n",
           peer, o.n, o.clip ? 1 : 0, o.frames, wall * 1000 / o.frames,
           proc * 1000 / o.frames, main * 1000 / o.frames, drawCallsPerFrame);
    fflush(stdout);
  }

 private:
  double wall_ = 0, proc_ = 0, main_ = 0;
};

}  // namespace bench

// Bears: "504/Fluffy.png", sixteen fur balls of 128 x 128 in a 4 x 4 sheet.
//
// The game builds a bear from twelve copies of one frame (limbs, body, ears,
// head) at sizes 0.1 .. 0.4, each turned by a per-bear angle, so a frame has
// to be a ball that looks right at any rotation and from 13 to 51 pixels
// across: round, plush, lit from the centre outward, with a darker rim that
// separates the overlapping parts, and a teddy's face in the middle (see
// Teddy). Each style is one bear's whole look: a base colour and a fur
// texture from a small set (short, shaggy, curly, scalloped, tufty), plus
// an optional pattern (tips, two-tone, spots, rings, rays, swirl, patches,
// sparkles) that stays out of the face.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/families.h"
#include "tools/assetgen/noise.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

namespace {

constexpr int kFrame = 128;
constexpr float kCentre = 64.0f;
constexpr float kRadius = 50.0f;   // ball radius before tufts
constexpr int kSupersample = 3;    // per axis
constexpr float kTau = 6.28318530718f;

enum class Fur { Short, Shaggy, Curly, Scalloped, Spiky };
enum class Pattern { None, Tips, TwoTone, Spots, Rings, Rays, Swirl, Patches, Sparkles };

struct Style {
  const char* name;
  Color base;
  Color second;   // pattern colour
  Fur fur;
  Pattern pattern;
};

const Style kStyles[16] = {
    {"honey", Hex(0xD08E4C), Hex(0xF3C98A), Fur::Shaggy, Pattern::TwoTone},
    {"snow", Hex(0xF4EEE6), Hex(0xC9D6EE), Fur::Scalloped, Pattern::None},
    {"cocoa", Hex(0x6E4634), Hex(0xC49A78), Fur::Shaggy, Pattern::Tips},
    {"rose", Hex(0xF4A3B7), Hex(0xFFD9E2), Fur::Curly, Pattern::None},
    {"slate", Hex(0x9A9CB0), Hex(0xE8E8F0), Fur::Short, Pattern::TwoTone},
    {"ginger", Hex(0xEB8A3E), Hex(0xFFE2B8), Fur::Spiky, Pattern::Rays},
    {"soot", Hex(0x3E3546), Hex(0xE9E3F2), Fur::Shaggy, Pattern::Tips},
    {"lavender", Hex(0xB59FE0), Hex(0xE4DAFA), Fur::Short, Pattern::Swirl},
    {"mint", Hex(0x86D4AE), Hex(0xF2FFF6), Fur::Curly, Pattern::Spots},
    {"sky", Hex(0x84C2EA), Hex(0xE2F3FF), Fur::Scalloped, Pattern::Rings},
    {"sunny", Hex(0xF5C744), Hex(0xFFF1B0), Fur::Short, Pattern::Sparkles},
    {"calico", Hex(0xF3E6D2), Hex(0xD27E45), Fur::Shaggy, Pattern::Patches},
    {"peach", Hex(0xF7B08C), Hex(0xFFE0CC), Fur::Scalloped, Pattern::TwoTone},
    {"berry", Hex(0xE0607A), Hex(0xFFC1CF), Fur::Spiky, Pattern::Spots},
    {"moss", Hex(0x8A9A4E), Hex(0xD6E29A), Fur::Spiky, Pattern::Tips},
    {"plum", Hex(0x7B5BA6), Hex(0xF6E6FF), Fur::Curly, Pattern::Sparkles},
};

// Outer fur radius at angle `turns` (0..1), periodic.
float EdgeRadius(const Style& s, float turns, uint32_t seed) {
  float n = LoopNoise(turns, 3.0f, seed) * 0.5f + LoopNoise(turns, 7.0f, seed + 7) * 0.5f;
  switch (s.fur) {
    case Fur::Short:
      return kRadius + 3.0f + 2.0f * n + 1.2f * std::sin(turns * kTau * 28);
    case Fur::Shaggy: {
      float t = std::fabs(std::sin(turns * kTau * 9 + n * 1.5f));
      return kRadius + 2.0f + 4.5f * t * t + 2.0f * n;
    }
    case Fur::Curly: {
      float t = std::fabs(std::sin(turns * kTau * 11));
      return kRadius + 3.0f + 3.0f * std::sqrt(t) + 1.0f * n;
    }
    case Fur::Scalloped: {
      float t = std::fabs(std::sin(turns * kTau * 7 + 0.3f * n));
      return kRadius + 1.5f + 4.0f * std::sqrt(t) + 1.0f * n;
    }
    case Fur::Spiky: {  // tufty: soft points, never spikes
      float t = std::fabs(std::sin(turns * kTau * 13 + n));
      return kRadius + 2.0f + 4.5f * t * t * t + 1.5f * n;
    }
  }
  return kRadius;
}

// Strand brightness: many thin radial strands with their own random shade.
float Strands(float turns, float r, int count, uint32_t seed) {
  float u = turns * count;
  int i0 = int(std::floor(u));
  float f = u - i0;
  auto strand = [&](int i) {
    int k = ((i % count) + count) % count;
    float base = Hash01(k, 0, seed);
    // A strand brightens and darkens slowly along its length.
    float along = std::sin(r * 0.18f + base * kTau) * 0.5f + 0.5f;
    return base * 0.7f + along * 0.3f;
  };
  float w = f * f * (3 - 2 * f);
  return strand(i0) * (1 - w) + strand(i0 + 1) * w;
}

float Luma(const Color& c) { return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b; }

// Coverage of a disc (or ellipse, by scaling y) with a one-pixel soft edge.
float Disc(float x, float y, float rx, float ry) {
  float k = std::min(rx, ry);
  return Clamp01((1.0f - std::hypot(x / rx, y / ry)) * k + 0.5f);
}

// The teddy drawn over the fur at (dx, dy) from the centre. Every part of a
// bear is this one frame, so its middle serves them all: a light round
// patch that is the face on the head, the belly on the body, the pads on
// hands and feet and the inside of the ears. The face on it sits in one
// row, eye, nose, eye, so that it reads the same turned half a turn: the
// head spins with the bear's fur angle, and this way it never looks more
// than a quarter turn away from upright. Sizes are large because the head
// is drawn at 0.3 of the frame: an eye still spans a few pixels in play.
Color Teddy(const Style& s, float dx, float dy, Color c) {
  const bool lightFur = Luma(s.base) > 0.78f;
  Color patch = lightFur ? Mix(s.base, s.second, 0.75f) : Mix(s.base, pal::kCream, 0.66f);
  // The patch bulges a little: lighter toward its top.
  c = Mix(c, Scale(patch, 1.04f - 0.08f * Clamp01((dy + 20) / 44)), Disc(dx, dy, 27, 25));
  const Color dark = Hex(0x2B1D27);
  for (float side : {-1.0f, 1.0f}) {
    // Blush outside the eyes, then the eye with its glint toward the upper left.
    c = Mix(c, Hex(0xFF7F9E), Disc(dx - side * 25, dy - 5, 5.5f, 4) * 0.6f);
    float ex = dx - side * 15, ey = dy + 3;
    c = Mix(c, dark, Disc(ex, ey, 6.8f, 7.8f));
    c = Mix(c, pal::kWhite, Disc(ex + 2.2f, ey + 3, 2.6f, 2.6f) * 0.95f);
  }
  // Nose: a rounded dark oval between the eyes, with a shine.
  c = Mix(c, dark, Disc(dx, dy - 3, 7.5f, 5.5f));
  c = Mix(c, pal::kWhite, Disc(dx + 2.5f, dy - 0.5f, 2.6f, 1.4f) * 0.7f);
  return c;
}

// Straight colour of the fur ball at (x, y) and its coverage.
Color FurAt(const Style& s, int index, float x, float y) {
  uint32_t seed = 1000u + uint32_t(index) * 77u;
  float dx = x - kCentre, dy = y - kCentre;
  float r = std::sqrt(dx * dx + dy * dy);
  float turns = std::atan2(dy, dx) / kTau;
  if (turns < 0) turns += 1;
  float edge = EdgeRadius(s, turns, seed);
  // Soft fur edge: one and a half pixels of falloff.
  float cover = Clamp01((edge - r) / 1.5f + 0.5f);
  if (cover <= 0) return Color{0, 0, 0, 0};

  float rel = r / kRadius;  // 0 centre .. 1 body edge .. beyond in tufts
  Color c = s.base;
  // The middle stays calm for the face, belly, pads and inner ears.
  const float calm = 1.0f - Smoothstep(0.5f, 0.68f, rel);

  // Pattern colour, blended into the base.
  switch (s.pattern) {
    case Pattern::None:
      break;
    case Pattern::Tips:
      c = Mix(c, s.second, Smoothstep(0.78f, 1.12f, r / edge * 1.05f) * 0.85f);
      break;
    case Pattern::TwoTone:
      c = Mix(c, s.second, 1.0f - Smoothstep(0.38f, 0.6f, rel));
      break;
    case Pattern::Spots: {
      // Soft round spots on a loose ring pattern, rotation friendly.
      float best = 1e9f;
      for (int k = 0; k < 9; ++k) {
        float a = k / 9.0f * kTau + 0.4f, rr = (k % 3 == 0) ? 16.0f : 34.0f;
        float sx = std::cos(a) * rr, sy = std::sin(a) * rr;
        best = std::min(best, std::hypot(dx - sx, dy - sy) - (k % 3 == 0 ? 6.5f : 8.0f));
      }
      best = std::min(best, r - 5.5f);
      c = Mix(c, s.second, (1.0f - Smoothstep(-1.0f, 1.0f, best)) * 0.9f);
      break;
    }
    case Pattern::Rings: {
      float w = std::sin(r * 0.42f);
      c = Mix(c, s.second, Smoothstep(0.35f, 0.75f, w) * 0.75f * (1 - Smoothstep(0.9f, 1.05f, rel)));
      break;
    }
    case Pattern::Rays: {
      float w = std::sin(turns * kTau * 8);
      c = Mix(c, s.second, Smoothstep(0.2f, 0.7f, w) * Smoothstep(0.15f, 0.45f, rel) * 0.6f);
      c = Mix(c, s.second, 1.0f - Smoothstep(0.18f, 0.3f, rel));
      break;
    }
    case Pattern::Swirl: {
      float w = std::sin((turns * 5 + rel * 1.6f) * kTau);
      c = Mix(c, s.second, Smoothstep(0.3f, 0.8f, w) * 0.7f * Smoothstep(0.12f, 0.3f, rel));
      break;
    }
    case Pattern::Patches: {
      float n = Fbm2(x * 0.045f, y * 0.045f, seed + 3, 2);
      float m = Fbm2(x * 0.05f + 9, y * 0.05f - 4, seed + 5, 2);
      c = Mix(c, s.second, Smoothstep(0.08f, 0.2f, n));
      c = Mix(c, Hex(0x4A3A36), Smoothstep(0.2f, 0.32f, m) * 0.9f);
      break;
    }
    case Pattern::Sparkles: {
      // Tiny four-point glints scattered on a hashed grid.
      float g = 13.0f;
      int gx = int(std::floor(x / g)), gy = int(std::floor(y / g));
      float best = 0;
      for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
          int cx = gx + ox, cy = gy + oy;
          float px = (cx + 0.2f + 0.6f * Hash01(cx, cy, seed)) * g;
          float py = (cy + 0.2f + 0.6f * Hash01(cx, cy, seed + 1)) * g;
          if (Hash01(cx, cy, seed + 2) < 0.45f) continue;
          float ax = std::fabs(x - px), ay = std::fabs(y - py);
          float star = std::max(0.0f, 1.0f - (ax * ay * 1.2f + (ax + ay) * 0.35f) / 2.2f);
          best = std::max(best, star);
        }
      }
      c = Mix(c, s.second, Clamp01(best) * (1 - Smoothstep(0.85f, 1.0f, rel)));
      break;
    }
  }

  c = Mix(c, s.base, calm * (s.pattern == Pattern::Patches ? 0.5f : 1.0f));

  // Fur strands: fine radial streaks, stronger toward the rim.
  int strandCount = s.fur == Fur::Short ? 150 : s.fur == Fur::Curly ? 90 : 110;
  float st = Strands(turns, r, strandCount, seed + 11) - 0.5f;
  float strandAmount = 0.10f + 0.16f * Smoothstep(0.3f, 1.0f, rel);
  if (s.fur == Fur::Curly) {
    // Curls: small round bumps instead of straight streaks.
    float b = Noise2(x * 0.32f, y * 0.32f, seed + 13);
    st = st * 0.4f + b * 0.6f;
  }
  c = Scale(c, 1.0f + st * strandAmount * 2.0f);

  // Soft ball shading: bright middle, darker rim, the tufts darkest.
  float shade = 1.06f - 0.30f * std::pow(Clamp01(rel), 2.2f);
  c = Scale(c, shade);
  // Rim toward the outline colour, so overlapping parts stay apart.
  float rim = Smoothstep(edge - 6.0f, edge - 0.5f, r);
  c = Mix(c, Mix(s.base, pal::kInk, 0.55f), rim * 0.55f);
  c = Teddy(s, dx, dy, c);
  c.a = cover;
  return c;
}

Canvas FurBall(int index) {
  const Style& s = kStyles[index];
  Canvas c(kFrame, kFrame);
  const float inv = 1.0f / kSupersample;
  for (int y = 0; y < kFrame; ++y) {
    for (int x = 0; x < kFrame; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSupersample; ++sy) {
        for (int sx = 0; sx < kSupersample; ++sx) {
          Color f = FurAt(s, index, x + (sx + 0.5f) * inv, y + (sy + 0.5f) * inv);
          acc[0] += f.r * f.a;
          acc[1] += f.g * f.a;
          acc[2] += f.b * f.a;
          acc[3] += f.a;
        }
      }
      float n = inv * inv;
      float* p = c.At(x, y);
      for (int k = 0; k < 4; ++k) p[k] = acc[k] * n;
    }
  }
  return c;
}

}  // namespace

bool MakeBears(Output& out) {
  std::vector<Canvas> frames;
  for (int i = 0; i < 16; ++i) frames.push_back(FurBall(i));
  return out.WritePng("504/Fluffy.png", AssembleSheet(frames, 4));
}

}  // namespace assetgen

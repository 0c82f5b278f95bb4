// Particles, under "common/", 32 x 32 x 16 each in 4 x 4 sheets, all white
// and light grey so the game's tint gives them their colour:
//   part-shapefull  filled shapes (circle, star, heart, drop, ...)
//   parts_shape     the same shapes as outlines
//   parts_smoke     soft puffs of smoke
//   parts_cluster   little clusters of bubbles
//   parts_stars     stars and sparkles; frame 0, a plump five-point star
//                   with a dark rim, marks results on the score panel
#include <cmath>

#include "tools/assetgen/families.h"
#include "tools/assetgen/noise.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

namespace {

constexpr float C = 16;  // frame centre

Shape BaseShapeUnscaled(int i) {
  switch (i) {
    case 0: return Circle(C, C, 12);
    case 1: return RoundRect(C, C, 11, 11, 3);
    case 2: return Star(C, C + 1.5f, 3, 14, 7, 0, 2.5f);
    case 3: return Star(C, C, 4, 14, 9.9f, 0, 2);
    case 4: return Star(C, C, 5, 14, 6.5f, 0, 1.5f);
    case 5: return Star(C, C, 4, 14, 4.5f, 0, 1);
    case 6: return Heart(C, C + 1, 10.5f);
    case 7: return Star(C, C, 6, 13, 11.3f, 0, 2);
    case 8: return Ring(C, C, 10, 5);
    case 9: return Union(RoundRect(C, C, 4, 13, 2), RoundRect(C, C, 13, 4, 2));
    case 10: return Subtract(Circle(C, C, 12), Circle(C + 7, C - 4, 10));
    case 11: return SmoothUnion(Circle(C, C + 4, 8.5f), Star(C, C - 6, 3, 7.5f, 2, 0), 3);
    case 12: {
      std::vector<Shape> petals;
      for (int k = 0; k < 5; ++k) {
        float a = k * 72.0f * 3.14159f / 180.0f;
        petals.push_back(Circle(C + 7 * std::sin(a), C - 7 * std::cos(a), 6));
      }
      return Union(petals);
    }
    case 13: return Star(C, C, 5, 13, 10.5f, 0, 2);
    case 14: return Star(C, C, 8, 13, 12, 22.5f, 1.5f);
    default: return Union(Ellipse(C, C, 13, 4), Ellipse(C, C, 4, 13));
  }
}

// Shapes are drawn a little inside the frame, so its border stays clear.
Shape BaseShape(int i) {
  return Transformed(BaseShapeUnscaled(i), Affine::Translate(-C, -C)
                                               .Then(Affine::Scaling(0.88f, 0.88f))
                                               .Then(Affine::Translate(C, C)));
}

Canvas FilledShape(int i) {
  Canvas c(32, 32);
  Shape s = BaseShape(i);
  Fill(c, Grow(s, 1.2f), Hex(0x9A94A8));
  Fill(c, s, Pillow(s, pal::kWhite, Hex(0xC8C2D4), 6, 0.3f));
  return c;
}

Canvas OutlinedShape(int i) {
  Canvas c(32, 32);
  Fill(c, Outline(Grow(BaseShape(i), -1.5f), 3.0f), pal::kWhite);
  return c;
}

Canvas Smoke(int i) {
  Canvas c(32, 32);
  uint32_t seed = 300u + uint32_t(i);
  float rad = 9.0f + (i % 4) * 1.3f;
  Shape disc = Circle(C, C, 15);
  FillMasked(c, disc, [seed](float x, float y, float) {
    float n = Fbm2(x * 0.12f, y * 0.12f, seed, 3);
    return Mix(pal::kWhite, Hex(0xCFCBD8), Clamp01(0.5f - n));
  }, [seed, rad](float x, float y) {
    float d = std::hypot(x - C, y - C);
    float n = Fbm2(x * 0.15f, y * 0.15f, seed + 9, 3);
    return Clamp01((rad + n * 6.0f - d) / 4.0f) * (0.75f + 0.25f * n);
  });
  return c;
}

Canvas Cluster(int i) {
  Canvas c(32, 32);
  Rng rng(500u + uint32_t(i));
  int n = 3 + i % 5;
  for (int k = 0; k < n; ++k) {
    float a = rng.Range(0, 6.283f), d = rng.Range(0, 9);
    float r = rng.Range(2.5f, 5.5f);
    Shape b = Circle(C + d * std::cos(a), C + d * std::sin(a), r);
    Fill(c, Grow(b, 0.9f), Hex(0x9A94A8));
    Fill(c, b, Pillow(b, pal::kWhite, Hex(0xC8C2D4), r * 0.8f, 0.4f));
  }
  return c;
}

Canvas StarFrame(int i) {
  Canvas c(32, 32);
  if (i == 0) {
    // The results marker: plump, dark-rimmed, readable at 13 pixels.
    Shape s = Star(C, C + 0.5f, 5, 13, 6.5f, 0, 2.5f);
    Fill(c, Grow(s, 1.8f), pal::kInk);
    Fill(c, s, Pillow(s, pal::kWhite, Hex(0xC8C2D4), 5, 0.35f));
    return c;
  }
  int points = 4 + (i % 4);
  float outer = 11.5f - (i / 4) * 1.2f;
  float inner = outer * (i % 2 ? 0.28f : 0.45f);
  Shape s = Star(C, C, points, outer, inner, (i % 3) * 15.0f, 0.8f);
  FillMasked(c, Grow(s, 3), Solid(pal::kWhite), [s](float x, float y) {
    return 0.35f * (1.0f - Smoothstep(0, 3, s(x, y)));
  });
  Fill(c, s, pal::kWhite);
  return c;
}

}  // namespace

bool MakeParticles(Output& out) {
  std::vector<Canvas> full, outline, smoke, cluster, stars;
  for (int i = 0; i < 16; ++i) {
    full.push_back(FilledShape(i));
    outline.push_back(OutlinedShape(i));
    smoke.push_back(Smoke(i));
    cluster.push_back(Cluster(i));
    stars.push_back(StarFrame(i));
  }
  bool ok = out.WritePng("common/part-shapefull.png", AssembleSheet(full, 4));
  ok = out.WritePng("common/parts_shape.png", AssembleSheet(outline, 4)) && ok;
  ok = out.WritePng("common/parts_smoke.png", AssembleSheet(smoke, 4)) && ok;
  ok = out.WritePng("common/parts_cluster.png", AssembleSheet(cluster, 4)) && ok;
  ok = out.WritePng("common/parts_stars.png", AssembleSheet(stars, 4)) && ok;
  return ok;
}

}  // namespace assetgen

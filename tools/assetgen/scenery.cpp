// Scenery: "504/menu.png", four 1024 x 1024 frames in a 2 x 2 sheet.
//
// The main menu stacks the frames at size 0.85 centred on the screen, in the
// order 0, 2, 1, each sliding in from its own side, so rows ~160..860 and
// columns ~40..980 are what a 800 x 600 screen shows:
//   0  the sky: an opaque evening gradient, a low sun, soft clouds, stars
//   2  rolling hills with round trees, transparent above them
//   1  the front layer: a sea of clouds (rows 380 on) ending in a calm,
//      dark band (rows 560 on) for the menu's texts, and, at its very top,
//      the grassy ledge of the game (rows 0..~60)
// In the game frame 1 alone is drawn with its top edge at the player's ledge
// (y = 128 on a 600-unit screen, columns 112..912 visible), over the game's
// deep blue sky: the player walks on the ledge and the bears rise out of the
// clouds at the bottom of the screen. Frame 3 stays empty.
#include <cmath>

#include "tools/assetgen/families.h"
#include "tools/assetgen/noise.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

namespace {

constexpr int kSize = 1024;

// A puffy cloud: a row of circles over a flattened base.
Shape Cloud(float cx, float cy, float width, uint32_t seed) {
  Rng rng(seed);
  std::vector<Shape> parts;
  int n = 4 + int(width / 70);
  for (int i = 0; i < n; ++i) {
    float t = (i + 0.5f) / n;
    float x = cx - width * 0.5f + width * t;
    float r = width * (0.16f + 0.12f * std::sin(t * 3.14159f)) * rng.Range(0.8f, 1.15f);
    parts.push_back(Circle(x, cy - r * 0.45f, r));
  }
  parts.push_back(RoundRect(cx, cy + width * 0.04f, width * 0.52f, width * 0.09f, width * 0.09f));
  Shape u = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) u = SmoothUnion(u, parts[i], width * 0.05f);
  return u;
}

// A band of cloud tops along y = top, filled below down to the frame bottom.
Shape CloudBank(float top, float bump, uint32_t seed) {
  Rng rng(seed);
  std::vector<Shape> parts;
  float x = -60;
  while (x < kSize + 60) {
    float r = bump * rng.Range(0.7f, 1.3f);
    parts.push_back(Circle(x, top + rng.Range(-0.25f, 0.35f) * bump, r));
    x += r * rng.Range(1.0f, 1.5f);
  }
  parts.push_back(RoundRect(kSize * 0.5f, (top + kSize + 40) * 0.5f + bump * 0.2f, kSize * 0.5f + 80,
                            (kSize + 40 - top) * 0.5f, 1));
  return Union(parts);
}

Canvas Sky() {
  Canvas c(kSize, kSize);
  const Color top = Hex(0x6F7FD8), mid = Hex(0xB6A8EA), low = Hex(0xFFC9B5);
  for (int y = 0; y < kSize; ++y) {
    float t = y / float(kSize);
    Color col = t < 0.5f ? Mix(top, mid, Smoothstep(0.1f, 0.5f, t)) : Mix(mid, low, Smoothstep(0.5f, 0.72f, t));
    for (int x = 0; x < kSize; ++x) c.Over(x, y, col, 1);
  }
  // A low, soft sun with a wide glow.
  FillMasked(c, Circle(720, 560, 260), Solid(Hex(0xFFF0C8)), [](float x, float y) {
    float d = std::hypot(x - 720, y - 560);
    return 0.55f * std::pow(1.0f - Clamp01(d / 260.0f), 2.0f);
  });
  Shape sun = Circle(720, 560, 70);
  Fill(c, sun, RadialGradient(700, 540, 80, Hex(0xFFFBEA), Hex(0xFFD9A0)));
  // Tiny stars in the upper sky, fading downward.
  Rng rng(77);
  for (int i = 0; i < 70; ++i) {
    float x = rng.Range(20, kSize - 20), y = rng.Range(150, 520);
    float r = rng.Range(1.2f, 3.2f);
    float a = (1.0f - Smoothstep(200, 520, y)) * rng.Range(0.5f, 1.0f);
    if (i % 7 == 0) {
      Fill(c, Star(x, y, 4, r * 2.6f, r * 0.7f, 0), WithAlpha(pal::kWhite, a));
    } else {
      Fill(c, Circle(x, y, r * 0.6f), WithAlpha(pal::kWhite, a));
    }
  }
  // Soft clouds drifting across the sky.
  struct C {
    float x, y, w;
  };
  const C clouds[] = {{190, 300, 260}, {560, 230, 200}, {880, 340, 230}, {380, 440, 180}};
  uint32_t seed = 5;
  for (const C& k : clouds) {
    Shape s = Cloud(k.x, k.y, k.w, seed++);
    Shadow(c, s, 0, 10, 14, WithAlpha(Hex(0x5E5AA8), 0.18f));
    Fill(c, s, Pillow(s, Hex(0xFFF7F2), Hex(0xC2B4E8), 30, 0.2f));
  }
  return c;
}

Canvas Hills() {
  Canvas c(kSize, kSize);
  struct Layer {
    float base, amp, freq;
    Color col, shade;
    uint32_t seed;
  };
  const Layer layers[] = {
      {300, 70, 2.2f, Hex(0x9DB8D6), Hex(0x7A8FC0), 11},
      {350, 55, 3.1f, Hex(0x86C6B0), Hex(0x5A9494), 12},
      {400, 40, 4.0f, Hex(0x6DBA84), Hex(0x44836A), 13},
  };
  for (const Layer& L : layers) {
    // A smooth ridge line from a few sines, filled below.
    auto ridge = [L](float x) {
      float t = x / kSize;
      return L.base - L.amp * (0.6f * std::sin(t * L.freq * 3.14159f + L.seed) +
                               0.4f * std::sin(t * L.freq * 5.1f + L.seed * 1.7f));
    };
    Shape hill{[ridge](float x, float y) { return (ridge(x) - y) * 0.92f; },
               Box{0, L.base - L.amp * 1.2f, float(kSize), float(kSize)}};
    Fill(c, hill, [L, ridge](float x, float y, float) {
      float depth = Clamp01((y - ridge(x)) / 160.0f);
      return Mix(Mix(L.col, Hex(0xFFFFFF), 0.12f * (1 - depth)), L.shade, depth * 0.7f);
    });
    // Round trees standing on the ridge.
    Rng rng(L.seed * 3);
    int trees = 5 + int(L.seed % 3);
    for (int i = 0; i < trees; ++i) {
      float x = rng.Range(40, kSize - 40);
      float y = ridge(x) + 6;
      float r = rng.Range(16, 26) * (L.base / 380.0f);
      Fill(c, Capsule(x, y, x, y - r * 1.2f, r * 0.18f), Mix(pal::kBarkDeep, L.shade, 0.4f));
      Shape crown = Circle(x, y - r * 1.6f, r);
      Fill(c, Grow(crown, 1.5f), Mix(L.shade, pal::kInk, 0.3f));
      Fill(c, crown, Pillow(crown, Mix(L.col, pal::kLeaf, 0.35f), L.shade, r * 0.9f, 0.15f));
    }
  }
  return c;
}

Canvas Front() {
  Canvas c(kSize, kSize);
  // Faint wisps high in the in-game sky.
  Rng wisp(41);
  for (int i = 0; i < 5; ++i) {
    Shape s = Cloud(wisp.Range(80, kSize - 80), wisp.Range(170, 320), wisp.Range(120, 200), 60 + i);
    Fill(c, s, WithAlpha(Hex(0xCFE0FF), 0.16f));
  }
  // The cloud sea: banks back to front, lighter toward the viewer, and in
  // front of them a calm band of dusk-blue cloud from row kCalmTop down.
  // The menu's lists, scoreboards and buttons lie on that band: white text
  // must read on it, so it stays dark and even. The game never shows it
  // (its screen ends above row 480).
  struct Bank {
    float top, bump;
    Color lit, shade;
    uint32_t seed;
  };
  constexpr float kCalmTop = 560;
  const Bank banks[] = {
      {405, 34, Hex(0x8EA6E0), Hex(0x5F6FB8), 21},
      {455, 42, Hex(0xB4C6F2), Hex(0x7488CC), 22},
      {505, 48, Hex(0xE3EAFF), Hex(0x9AA7DC), 23},
      {kCalmTop, 44, Hex(0x5A62AE), Hex(0x3E4488), 24},
  };
  for (const Bank& b : banks) {
    Shape s = CloudBank(b.top, b.bump, b.seed);
    Shadow(c, s, 0, -4, 10, WithAlpha(Hex(0x2C3A78), 0.22f));
    Fill(c, s, Pillow(s, b.lit, b.shade, b.bump * 0.9f, 0.18f));
  }
  // The ledge: grass on top, warm earth with pebbles, a lumpy underside
  // with a few hanging roots. Its top edge is row 0.
  std::vector<Shape> lumps;
  Rng rng(31);
  for (float x = -20; x < kSize + 40;) {
    float r = rng.Range(16, 30);
    lumps.push_back(Circle(x, 36 + rng.Range(-3, 8), r));
    x += r * rng.Range(1.1f, 1.6f);
  }
  lumps.push_back(RoundRect(kSize * 0.5f, 10, kSize * 0.5f + 40, 28, 1));
  Shape earth = Union(lumps);
  for (int i = 0; i < 9; ++i) {
    float x = 60 + i * 115 + rng.Range(-30, 30);
    float len = rng.Range(20, 55);
    Shape root = Capsule(x, 40, x + rng.Range(-8, 8), 40 + len, 2.2f);
    Fill(c, Grow(root, 1.5f), pal::kInk);
    Fill(c, root, Mix(pal::kLeafDeep, pal::kBark, 0.5f));
    Fill(c, Circle(root.box.x0 + 2.2f, 40 + len, 3.0f), pal::kLeaf);
  }
  Fill(c, Grow(earth, 3), pal::kInk);
  Fill(c, earth, Pillow(earth, Hex(0xB37A52), Hex(0x6B4434), 18, 0.1f));
  for (int i = 0; i < 40; ++i) {
    float x = rng.Range(10, kSize - 10), y = rng.Range(20, 44);
    Shape pebble = Ellipse(x, y, rng.Range(4, 8), rng.Range(3, 5));
    Fill(c, Intersect(pebble, earth), Pillow(pebble, Hex(0xC9A384), Hex(0x7E5A44), 3, 0.2f));
  }
  // Grass: a band with rounded tufts hanging over the earth.
  std::vector<Shape> tufts;
  tufts.push_back(RoundRect(kSize * 0.5f, 5, kSize * 0.5f + 40, 8, 1));
  for (float x = -10; x < kSize + 20;) {
    float r = rng.Range(6, 11);
    tufts.push_back(Circle(x, 11 + rng.Range(-1, 3), r));
    x += r * rng.Range(1.3f, 1.9f);
  }
  Shape grass = Union(tufts);
  Fill(c, Grow(grass, 2.5f), Mix(pal::kLeafDeep, pal::kInk, 0.4f));
  Fill(c, grass, [](float, float y, float) {
    return Mix(Hex(0x8EDB6A), pal::kLeaf, Smoothstep(0, 18, y));
  });
  // Little flowers along the grass.
  for (int i = 0; i < 22; ++i) {
    float x = rng.Range(20, kSize - 20), y = rng.Range(6, 12);
    Color petal = i % 3 == 0 ? pal::kRose : i % 3 == 1 ? pal::kCream : pal::kLavender;
    Fill(c, Star(x, y, 5, 4.5f, 2.5f, rng.Range(0, 72), 1.2f), petal);
    Fill(c, Circle(x, y, 1.4f), pal::kHoney);
  }
  return c;
}

}  // namespace

bool MakeScenery(Output& out) {
  std::vector<Canvas> frames;
  frames.push_back(Sky());
  frames.push_back(Front());
  frames.push_back(Hills());
  frames.push_back(Canvas(kSize, kSize));
  return out.WritePng("504/menu.png", AssembleSheet(frames, 2));
}

}  // namespace assetgen

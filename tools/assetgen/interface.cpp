// Interface images, all under "common/":
//   icons.png      128 x 128 x 16: 0 pause, 1 quit, 3 resume, 6 highlight
//                  ring, 8 life, 9 "created using" badge, 10 author badge,
//                  11 back arrow, 12..14 the layers of the options cog
//   Buttons.png    64 x 64 x 16: round buttons, eight colours, each normal
//                  and pressed
//   circle.png     256 x 256 x 4: rings and a glow, white, for tinting
//   options.png    68 x 68 x 49: option icons 0..5 and 47, background tile 48
//   scoreboard.png 256 x 256: the top-5 panel (text column on the left half,
//                  a trophy on the right; the online panel is its mirror)
// Frames nothing draws are left empty.
#include <cmath>
#include <string>

#include "tools/assetgen/families.h"
#include "tools/assetgen/glyphs.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

// A round button: ink rim, pillow-shaded disc.
void Disc(Canvas& c, float cx, float cy, float r, const Color& col, float rim) {
  Shape d = Circle(cx, cy, r);
  Shadow(c, d, 0, r * 0.06f, r * 0.08f, WithAlpha(pal::kInk, 0.35f));
  Fill(c, Grow(d, rim), pal::kInk);
  Fill(c, d, Pillow(d, col, Mix(col, pal::kInk, 0.4f), r * 0.45f, 0.3f));
}

// A symbol with a thin rim in a darker tone (reads on the disc and on dark).
void Symbol(Canvas& c, const Shape& s, const Color& col, const Color& rim, float w) {
  Fill(c, Grow(s, w), rim);
  Fill(c, s, col);
}

Shape Gear(float cx, float cy, int teeth, float outer, float root, float hole, float toothW) {
  std::vector<Shape> parts{Circle(cx, cy, root)};
  for (int i = 0; i < teeth; ++i) {
    float a = i * 360.0f / teeth;
    Shape t = RoundRect(0, -(root + outer) * 0.5f, toothW * 0.5f, (outer - root) * 0.5f + 2, 3);
    parts.push_back(Transformed(t, Affine::Rotate(a).Then(Affine::Translate(cx, cy))));
  }
  return Subtract(Union(parts), Circle(cx, cy, hole));
}

}  // namespace

// The author badge: a bear face on a honey disc. Every length scales with k
// (k = 1 fills a 128 x 128 frame), so the desktop icons paint the same
// badge crisply at each of their sizes.
void PaintBearBadge(Canvas& c, float cx, float cy, float k) {
  Disc(c, cx, cy, 54 * k, pal::kHoney, 5 * k);
  Shape ears = Union(Circle(cx - 24 * k, cy - 24 * k, 12 * k),
                     Circle(cx + 24 * k, cy - 24 * k, 12 * k));
  Shape head = Union(Circle(cx, cy + 2 * k, 30 * k), ears);
  Fill(c, Grow(head, 4 * k), pal::kInk);
  Fill(c, head, Pillow(head, Hex(0xC98A54), Hex(0x8A5638), 12 * k, 0.2f));
  Fill(c, Circle(cx - 24 * k, cy - 24 * k, 6 * k), Hex(0xF2C49A));
  Fill(c, Circle(cx + 24 * k, cy - 24 * k, 6 * k), Hex(0xF2C49A));
  Fill(c, Ellipse(cx, cy + 12 * k, 14 * k, 10 * k), Hex(0xF6D9B8));
  Fill(c, Ellipse(cx, cy + 7 * k, 5 * k, 3.5f * k), pal::kInk);
  Fill(c, Circle(cx - 11 * k, cy - 4 * k, 3.5f * k), pal::kInk);
  Fill(c, Circle(cx + 11 * k, cy - 4 * k, 3.5f * k), pal::kInk);
  Fill(c, Circle(cx - 19 * k, cy + 8 * k, 4 * k), WithAlpha(pal::kRose, 0.8f));
  Fill(c, Circle(cx + 19 * k, cy + 8 * k, 4 * k), WithAlpha(pal::kRose, 0.8f));
}

namespace {

Canvas Icon(int index, const Font& face) {
  Canvas c(128, 128);
  const float cx = 64, cy = 64;
  switch (index) {
    case 0:  // pause
      Disc(c, cx, cy, 52, pal::kCream, 5);
      Fill(c, RoundRect(cx - 14, cy, 7, 22, 4), pal::kInk);
      Fill(c, RoundRect(cx + 14, cy, 7, 22, 4), pal::kInk);
      break;
    case 1: {  // quit: a cross
      Disc(c, cx, cy, 52, pal::kCoral, 5);
      Shape x = Union(Capsule(cx - 18, cy - 18, cx + 18, cy + 18, 7),
                      Capsule(cx - 18, cy + 18, cx + 18, cy - 18, 7));
      Symbol(c, x, pal::kWhite, Mix(pal::kCoral, pal::kInk, 0.5f), 1.5f);
      break;
    }
    case 3: {  // resume: play
      Disc(c, cx, cy, 52, pal::kMint, 5);
      Shape tri = Grow(Polygon({cx - 12, cy - 22, cx - 12, cy + 22, cx + 24, cy}), 4);
      Symbol(c, tri, pal::kWhite, Mix(pal::kMint, pal::kInk, 0.5f), 1.5f);
      break;
    }
    case 6: {  // highlight ring with a soft glow
      Shape ring = Ring(cx, cy, 53, 7);
      FillMasked(c, Grow(ring, 5), Solid(pal::kWhite), [ring](float x, float y) {
        return 0.45f * (1.0f - Smoothstep(0, 5, ring(x, y)));
      });
      Fill(c, ring, pal::kWhite);
      break;
    }
    case 8: {  // life: a heart
      Shape h = Heart(cx, cy + 4, 44);
      Fill(c, Grow(h, 7), pal::kInk);
      Fill(c, h, Pillow(h, pal::kCoral, Hex(0xB8404A), 20, 0.45f));
      break;
    }
    case 9: {  // "created using": a rounded tag with code braces and a heart
      Shape tag = RoundRect(cx, cy, 56, 34, 16);
      Shadow(c, tag, 0, 3, 4, WithAlpha(pal::kInk, 0.35f));
      Fill(c, Grow(tag, 4), pal::kInk);
      Fill(c, tag, Pillow(tag, pal::kLavender, pal::kPlum, 18, 0.25f));
      float w = TextWidth(face, "{ }", 44);
      Symbol(c, TextShape(face, "{ }", 44, cx - w * 0.5f, cy + 15), pal::kWhite, pal::kPlum, 1.5f);
      Shape h = Heart(cx, cy + 1, 9);
      Fill(c, Grow(h, 2), pal::kInk);
      Fill(c, h, pal::kCoral);
      break;
    }
    case 10:  // author badge
      PaintBearBadge(c, cx, cy, 1);
      break;
    case 11: {  // back / finish: arrow left
      Disc(c, cx, cy, 52, pal::kSky, 5);
      Shape arrow = Union(Grow(Polygon({cx - 26, cy, cx - 4, cy - 22, cx - 4, cy + 22}), 3),
                          RoundRect(cx + 6, cy, 18, 7, 4));
      Symbol(c, arrow, pal::kWhite, Mix(pal::kSky, pal::kInk, 0.5f), 1.5f);
      break;
    }
    case 13: {  // cog, back layer: the big toothed wheel
      Shape g = Gear(cx, cy, 12, 57, 46, 33, 14);
      Fill(c, Grow(g, 4), pal::kInk);
      Fill(c, g, Pillow(g, pal::kHoney, pal::kHoneyDeep, 8, 0.3f));
      break;
    }
    case 12: {  // cog, middle layer: a smaller wheel turning the other way
      Shape g = Gear(cx, cy, 8, 36, 27, 15, 10);
      Fill(c, Grow(g, 3.5f), pal::kInk);
      Fill(c, g, Pillow(g, pal::kCoral, Hex(0xB8404A), 6, 0.3f));
      break;
    }
    case 14: {  // cog, front layer: the hub
      Shape hub = Star(cx, cy, 6, 16, 11, 0, 2);
      Fill(c, Grow(hub, 3), pal::kInk);
      Fill(c, hub, Pillow(hub, pal::kCream, pal::kStone, 6, 0.3f));
      Fill(c, Circle(cx, cy, 4.5f), pal::kInkSoft);
      break;
    }
    default:
      break;
  }
  return c;
}

Canvas RoundButton(int index) {
  const Color colours[8] = {pal::kCoral, pal::kHoney, pal::kMint, pal::kSky,
                            pal::kLavender, pal::kRose, pal::kLeaf, pal::kCream};
  Canvas c(64, 64);
  bool pressed = index >= 8;
  Color col = colours[index % 8];
  if (pressed) col = Mix(col, pal::kInk, 0.2f);
  Shape base = Circle(32, 34, 26);
  Fill(c, Grow(base, 3), pal::kInk);
  Fill(c, base, Mix(col, pal::kInk, 0.45f));  // the button's side
  Shape top = Circle(32, pressed ? 33.0f : 30.5f, 24);
  Fill(c, top, Pillow(top, col, Mix(col, pal::kInk, 0.3f), 12, pressed ? 0.1f : 0.4f));
  return c;
}

Canvas Circles(int index) {
  Canvas c(256, 256);
  const float cx = 128, cy = 128;
  const Color w = pal::kWhite;
  switch (index) {
    case 0: {  // a broad ring broken into six arcs
      Shape ring = Ring(cx, cy, 100, 18);
      std::vector<Shape> gaps;
      for (int i = 0; i < 6; ++i) {
        float a = i * 60.0f;
        gaps.push_back(Transformed(RoundRect(0, -100, 7, 16, 3),
                                   Affine::Rotate(a).Then(Affine::Translate(cx, cy))));
      }
      Fill(c, Subtract(ring, Union(gaps)), w);
      break;
    }
    case 1: {  // a thin ring with a beaded outer edge
      Fill(c, Ring(cx, cy, 104, 5), w);
      for (int i = 0; i < 24; ++i) {
        float a = i * 15.0f * kPi / 180.0f;
        float r = i % 3 == 0 ? 6.5f : 3.5f;
        Fill(c, Circle(cx + 118 * std::sin(a), cy - 118 * std::cos(a), r), w);
      }
      break;
    }
    case 2: {  // a ring of twelve petals
      for (int i = 0; i < 12; ++i) {
        float a = i * 30.0f;
        Shape petal = Transformed(Ellipse(0, -100, 9, 20), Affine::Rotate(a).Then(Affine::Translate(cx, cy)));
        Fill(c, petal, w);
      }
      Fill(c, Ring(cx, cy, 72, 3), WithAlpha(w, 0.8f));
      break;
    }
    case 3: {  // a soft glow
      Shape disc = Circle(cx, cy, 124);
      FillMasked(c, disc, Solid(w), [cx, cy](float x, float y) {
        float t = Clamp01(std::hypot(x - cx, y - cy) / 124.0f);
        return std::pow(1.0f - t, 1.6f);
      });
      break;
    }
    default:
      break;
  }
  return c;
}

// ----------------------------------------------------------- options --

Canvas OptionIcon(int index, const Font& face) {
  Canvas c(68, 68);
  const float cx = 34, cy = 34;
  const Color fg = pal::kCream, rim = pal::kInk;
  const float rw = 2.0f;
  switch (index) {
    case 0: {  // back
      Shape arrow = Union(Grow(Polygon({cx - 18, cy, cx - 3, cy - 15, cx - 3, cy + 15}), 2),
                          RoundRect(cx + 6, cy, 12, 5, 3));
      Symbol(c, arrow, fg, rim, rw);
      break;
    }
    case 1: {  // sound effects: speaker and waves
      Shape spk = Union(RoundRect(cx - 14, cy, 6, 7, 2), Grow(Polygon({cx - 12, cy - 7, cx - 1, cy - 17, cx - 1, cy + 17, cx - 12, cy + 7}), 1.5f));
      Shape waves = Union(Intersect(Ring(cx - 2, cy, 10, 4), RoundRect(cx + 20, cy, 12, 20, 0)),
                          Intersect(Ring(cx - 2, cy, 19, 4), RoundRect(cx + 20, cy, 12, 26, 0)));
      Symbol(c, Union(spk, waves), fg, rim, rw);
      break;
    }
    case 2: {  // music: two joined notes
      Shape notes = Union({Ellipse(cx - 11, cy + 13, 7, 5.5f), Ellipse(cx + 12, cy + 9, 7, 5.5f),
                           RoundRect(cx - 5.5f, cy - 4, 2.5f, 17, 1), RoundRect(cx + 17.5f, cy - 8, 2.5f, 17, 1),
                           Transformed(RoundRect(0, 0, 13, 4, 1), Affine::Rotate(-10).Then(Affine::Translate(cx + 6, cy - 21)))});
      Symbol(c, notes, fg, rim, rw);
      break;
    }
    case 3: {  // fullscreen / screenshot: four corners
      std::vector<Shape> corners;
      for (int k = 0; k < 4; ++k) {
        float sx = k & 1 ? 1.0f : -1.0f, sy = k & 2 ? 1.0f : -1.0f;
        float x = cx + sx * 17, y = cy + sy * 14;
        corners.push_back(Capsule(x, y, x - sx * 10, y, 2.5f));
        corners.push_back(Capsule(x, y, x, y - sy * 9, 2.5f));
      }
      corners.push_back(Circle(cx, cy, 5));
      Symbol(c, Union(corners), fg, rim, rw);
      break;
    }
    case 4:
    case 5: {  // invert Y: a stick with an up/down arrow, L or R
      Shape stick = Union(Ring(cx - 6, cy + 4, 13, 4), Circle(cx - 6, cy + 4, 6));
      Shape arrow = Union({Capsule(cx + 17, cy - 14, cx + 17, cy + 14, 2.2f),
                           Grow(Polygon({cx + 11, cy - 10, cx + 23, cy - 10, cx + 17, cy - 19}), 1),
                           Grow(Polygon({cx + 11, cy + 10, cx + 23, cy + 10, cx + 17, cy + 19}), 1)});
      Symbol(c, Union(stick, arrow), fg, rim, rw);
      std::string s = index == 4 ? "L" : "R";
      Symbol(c, TextShape(face, s, 17, cx - 23, cy - 8), pal::kHoney, rim, 1.5f);
      break;
    }
    case 47: {  // frame rate: a little gauge
      Shape dial = Intersect(Ring(cx, cy + 8, 20, 5), RoundRect(cx, cy - 4, 26, 14, 0));
      Shape needle = Capsule(cx, cy + 8, cx + 12, cy - 6, 2.5f);
      Symbol(c, Union({dial, needle, Circle(cx, cy + 8, 4.5f)}), fg, rim, rw);
      break;
    }
    case 48: {  // background tile: a soft paw print
      Shape paw = Union({Ellipse(cx, cy + 7, 11, 9), Circle(cx - 13, cy - 4, 4.5f), Circle(cx - 5, cy - 12, 4.5f),
                         Circle(cx + 5, cy - 12, 4.5f), Circle(cx + 13, cy - 4, 4.5f)});
      FillMasked(c, Grow(paw, 1.5f), Solid(pal::kWhite), [paw](float x, float y) {
        return 1.0f - Smoothstep(-2.0f, 1.5f, paw(x, y));
      });
      break;
    }
    default:
      break;
  }
  return c;
}

// ---------------------------------------------------------- scoreboard --

Canvas Scoreboard() {
  Canvas c(256, 256);
  Shape card = RoundRect(128, 126, 118, 114, 22);
  Shadow(c, card, 0, 4, 4, WithAlpha(pal::kInk, 0.4f));
  Fill(c, Grow(card, 4), pal::kInk);
  Fill(c, card, LinearGradient(0, 12, Hex(0xFFF8EC), 0, 248, Hex(0xF1E2CC)));
  // Header band behind the "Top 5" / "Online" label.
  Shape header = Intersect(card, RoundRect(128, 30, 130, 20, 0));
  Fill(c, header, Pillow(header, pal::kHoney, pal::kHoneyDeep, 8, 0.2f));
  Fill(c, Intersect(card, RoundRect(128, 51, 130, 1.5f, 0)), WithAlpha(pal::kInk, 0.6f));
  // Row stripes for the five scores (centred 56 left of the middle).
  for (int k = 0; k < 5; ++k) {
    float y = 72 + 28.0f * k;
    if (k % 2 == 0) Fill(c, RoundRect(70, y, 56, 12, 6), WithAlpha(Hex(0xE8D3B4), 0.7f));
  }
  // The results strip: a baseline and a faint top line.
  Fill(c, RoundRect(72, 240, 52, 1.2f, 1), WithAlpha(pal::kInkSoft, 0.45f));
  Fill(c, RoundRect(72, 200, 52, 0.8f, 1), WithAlpha(pal::kInkSoft, 0.2f));
  // A trophy on the other half.
  float tx = 190, ty = 132;
  Shape cup = Union({Intersect(Circle(tx, ty - 22, 30), RoundRect(tx, ty - 4, 32, 26, 0)),
                     RoundRect(tx, ty - 34, 30, 6, 3), RoundRect(tx, ty + 24, 6, 16, 2),
                     RoundRect(tx, ty + 42, 22, 6, 3)});
  Shape handles = Union(Ring(tx - 31, ty - 22, 11, 5), Ring(tx + 31, ty - 22, 11, 5));
  Shape trophy = Union(cup, Subtract(handles, Circle(tx, ty - 22, 28)));
  Fill(c, Grow(trophy, 3.5f), pal::kInk);
  Fill(c, trophy, Pillow(trophy, pal::kHoney, pal::kHoneyDeep, 10, 0.5f));
  Shape star = Star(tx, ty - 16, 5, 12, 5.5f, 0, 1.5f);
  Fill(c, star, pal::kCream);
  // Sparkles around it.
  Fill(c, Star(tx - 40, ty + 52, 4, 9, 2.5f, 0), WithAlpha(pal::kHoney, 0.9f));
  Fill(c, Star(tx + 42, ty - 66, 4, 7, 2, 0), WithAlpha(pal::kHoney, 0.9f));
  return c;
}

}  // namespace

bool MakeInterface(Output& out) {
  Font face;
  if (!face.Load(kFontSansBold)) return false;
  std::vector<Canvas> icons, buttons, circles, options;
  for (int i = 0; i < 16; ++i) icons.push_back(Icon(i, face));
  for (int i = 0; i < 16; ++i) buttons.push_back(RoundButton(i));
  for (int i = 0; i < 4; ++i) circles.push_back(Circles(i));
  for (int i = 0; i < 49; ++i) options.push_back(OptionIcon(i, face));
  bool ok = out.WritePng("common/icons.png", AssembleSheet(icons, 4));
  ok = out.WritePng("common/Buttons.png", AssembleSheet(buttons, 4)) && ok;
  ok = out.WritePng("common/circle.png", AssembleSheet(circles, 2)) && ok;
  ok = out.WritePng("common/options.png", AssembleSheet(options, 7)) && ok;
  ok = out.WritePng("common/scoreboard.png", Scoreboard()) && ok;
  return ok;
}

}  // namespace assetgen

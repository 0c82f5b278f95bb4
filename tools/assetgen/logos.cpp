// Logos: the framework's emblem "common/QUORLogo.png" (1024 x 1024, cut by
// the loading screen into 32 x 32 tiles and assembled at half size over a
// tan background) and the game's title "504/logo.png" (1024 x 512, drawn at
// 0.4 at the top of the main menu).
//
// Both use the text face fattened and rounded (the outline grown outward),
// a thick plum rim and a soft drop shadow, so they hold together at 40 % and
// over any of the menu's layers.
#include <cmath>

#include "tools/assetgen/families.h"
#include "tools/assetgen/glyphs.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

namespace {

// One word in bouncy, rounded letters. Each letter sits on a gently waving
// baseline and leans a little; an 'i' gets a heart for its dot.
struct Word {
  Shape letters;
  std::vector<std::pair<float, float>> hearts;  // heart centres
  float heartSize = 0;
};

Word Bouncy(const Font& f, const std::string& text, float px, float cx, float baseline, float wave,
            float tracking) {
  Word w;
  float width = TextWidth(f, text, px, 1, tracking);
  float pen = cx - width * 0.5f;
  std::vector<Shape> parts;
  for (size_t i = 0; i < text.size(); ++i) {
    int ch = static_cast<unsigned char>(text[i]);
    float dy = wave * std::sin(i * 1.3f + 0.4f);
    float lean = 4.0f * std::sin(i * 2.1f + 1.0f);
    GlyphOutline g = f.Glyph(ch, px, 1, pen, baseline + dy);
    if (ch == 'i' && g.contours.size() == 2) {
      // Drop the dot (the higher contour), remember where it was.
      size_t dot = 0;
      float best = 1e9f;
      for (size_t k = 0; k < 2; ++k) {
        float top = 1e9f;
        for (size_t j = 1; j < g.contours[k].size(); j += 2) top = std::min(top, g.contours[k][j]);
        if (top < best) best = top, dot = k;
      }
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (size_t j = 0; j + 1 < g.contours[dot].size(); j += 2) {
        x0 = std::min(x0, g.contours[dot][j]);
        x1 = std::max(x1, g.contours[dot][j]);
        y0 = std::min(y0, g.contours[dot][j + 1]);
        y1 = std::max(y1, g.contours[dot][j + 1]);
      }
      g.contours.erase(g.contours.begin() + long(dot));
      w.hearts.emplace_back((x0 + x1) * 0.5f, (y0 + y1) * 0.5f - px * 0.02f);
      w.heartSize = (x1 - x0) * 0.95f;
    }
    Shape s = GlyphShape(g);
    float gx = (g.box.x0 + g.box.x1) * 0.5f, gy = (g.box.y0 + g.box.y1) * 0.5f;
    parts.push_back(Transformed(s, Affine::Translate(-gx, -gy)
                                       .Then(Affine::Rotate(lean))
                                       .Then(Affine::Translate(gx, gy))));
    pen += f.Advance(ch, px) + tracking;
    if (i + 1 < text.size()) pen += f.Kerning(ch, static_cast<unsigned char>(text[i + 1]), px);
  }
  w.letters = Union(parts);
  return w;
}

void PaintWord(Canvas& c, const Word& w, float round, float rim, const Color& top,
               const Color& bottom, float y0, float y1) {
  Shape soft = Grow(w.letters, round);
  std::vector<Shape> hearts;
  for (auto& h : w.hearts) hearts.push_back(Heart(h.first, h.second, w.heartSize));
  Shape heartShape = Union(hearts);
  Shape all = hearts.empty() ? soft : Union(soft, heartShape);
  Shadow(c, Grow(all, rim), 0, rim * 0.7f, rim * 0.8f, WithAlpha(pal::kInk, 0.45f));
  Fill(c, Grow(all, rim), pal::kInk);
  Fill(c, soft, [&](float x, float y, float d) {
    Color base = Mix(top, bottom, Smoothstep(y0, y1, y));
    // A soft inner bevel: lighter just inside the upper edges.
    float edge = 1.0f - Smoothstep(0, round * 2.2f, -d);
    (void)x;
    return Mix(base, pal::kWhite, edge * 0.25f);
  });
  // A gloss band across the upper half of the letters.
  FillMasked(c, Grow(w.letters, round * 0.2f), Solid(pal::kWhite), [&](float, float y) {
    return 0.22f * (1.0f - Smoothstep(y0, (y0 + y1) * 0.5f, y));
  });
  if (!hearts.empty()) Fill(c, heartShape, Pillow(heartShape, pal::kCoral, Hex(0xB8404A), 10, 0.4f));
}

Canvas Title(const Font& f) {
  Canvas c(1024, 512);
  const float px = 250;
  Word w = Bouncy(f, "Huddlewick", px, 512, 330, 14, 26);
  // Fit: scale the word so it spans about 900 pixels.
  float width = w.letters.box.x1 - w.letters.box.x0;
  float k = 880.0f / width;
  Affine fit = Affine::Translate(-512, -256).Then(Affine::Scaling(k, k)).Then(Affine::Translate(512, 250));
  w.letters = Transformed(w.letters, fit);
  for (auto& h : w.hearts) fit.Apply(h.first, h.second, h.first, h.second);
  w.heartSize *= k;
  PaintWord(c, w, 12, 22, pal::kCream, pal::kHoney, w.letters.box.y0, w.letters.box.y1);
  // Two little stars flanking the title.
  for (int side = 0; side < 2; ++side) {
    float x = side ? 985 : 40, y = side ? 110 : 400;
    Shape s = Star(x, y, 5, 30, 14, side ? 15 : -10, 4);
    Fill(c, Grow(s, 8), pal::kInk);
    Fill(c, s, Pillow(s, pal::kHoney, pal::kHoneyDeep, 10, 0.4f));
  }
  return c;
}

Canvas Emblem(const Font& f) {
  Canvas c(1024, 1024);
  const float cx = 512, cy = 512;
  Shape disc = Circle(cx, cy, 470);
  Shadow(c, disc, 0, 14, 20, WithAlpha(pal::kInk, 0.35f));
  Fill(c, Grow(disc, 14), pal::kInk);
  Fill(c, disc, Pillow(disc, pal::kHoney, pal::kHoneyDeep, 60, 0.25f));
  // A ring of dots around the rim.
  for (int i = 0; i < 36; ++i) {
    float a = i * 10.0f * 3.14159265f / 180.0f;
    Fill(c, Circle(cx + 420 * std::sin(a), cy - 420 * std::cos(a), 11), WithAlpha(pal::kCream, 0.85f));
  }
  Shape inner = Circle(cx, cy, 370);
  Fill(c, Grow(inner, 10), pal::kInk);
  Fill(c, inner, RadialGradient(cx - 90, cy - 120, 520, pal::kCream, Hex(0xF3DCC0)));
  // A round bear head peeking over the word.
  Shape head = Circle(cx, cy - 130, 120);
  Shape ears = Union(Circle(cx - 105, cy - 230, 48), Circle(cx + 105, cy - 230, 48));
  Shape bear = Union(head, ears);
  Fill(c, Grow(bear, 10), pal::kInk);
  Fill(c, bear, Pillow(bear, Hex(0xC98A54), Hex(0x8A5638), 40, 0.2f));
  Fill(c, Circle(cx - 105, cy - 230, 24), Hex(0xF2C49A));
  Fill(c, Circle(cx + 105, cy - 230, 24), Hex(0xF2C49A));
  Fill(c, Ellipse(cx, cy - 95, 58, 44), Hex(0xF6D9B8));
  Fill(c, Ellipse(cx, cy - 112, 20, 14), pal::kInk);
  Fill(c, Circle(cx - 48, cy - 160, 13), pal::kInk);
  Fill(c, Circle(cx + 48, cy - 160, 13), pal::kInk);
  Fill(c, Circle(cx - 44, cy - 164, 4), pal::kWhite);
  Fill(c, Circle(cx + 52, cy - 164, 4), pal::kWhite);
  Fill(c, Circle(cx - 80, cy - 115, 16), WithAlpha(pal::kRose, 0.7f));
  Fill(c, Circle(cx + 80, cy - 115, 16), WithAlpha(pal::kRose, 0.7f));
  // The framework's name.
  Word w = Bouncy(f, "QUOR", 230, cx, cy + 170, 8, 10);
  PaintWord(c, w, 8, 18, pal::kCoral, Hex(0xD9505A), w.letters.box.y0, w.letters.box.y1);
  return c;
}

}  // namespace

bool MakeLogos(Output& out) {
  Font face;
  if (!face.Load(kFontSansBold)) return false;
  bool ok = out.WritePng("504/logo.png", Title(face));
  ok = out.WritePng("common/QUORLogo.png", Emblem(face)) && ok;
  return ok;
}

}  // namespace assetgen

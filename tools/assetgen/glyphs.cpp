// Glyph outlines from TrueType fonts; see glyphs.h.
#include "tools/assetgen/glyphs.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace assetgen {

namespace {

// Casts the opaque info_ pointer back to the stb_truetype type, which the header keeps out of
// view.
stbtt_fontinfo* Info(void* p) { return static_cast<stbtt_fontinfo*>(p); }

// Distance from p to segment ab.
float SegDist(float px, float py, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
  float vv = vx * vx + vy * vy;
  // t projects p onto ab and is clamped to the segment; a zero-length segment gives t = 0, the
  // distance to a. Example: p (1,1), a (0,0), b (2,0) gives vv 4, t 0.5, e (0,1), distance 1.
  float t = vv > 0 ? std::clamp((wx * vx + wy * vy) / vv, 0.0f, 1.0f) : 0.0f;
  float ex = wx - vx * t, ey = wy - vy * t;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Font::~Font() { delete Info(info_); }

bool Font::Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot open font %s\n", path.c_str());
    return false;
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // ftell returns -1 on failure; clamping to 0 keeps resize sane, and the size check below then
  // rejects the file.
  data_.resize(size_t(std::max(size, 0L)));
  size_t got = std::fread(data_.data(), 1, data_.size(), f);
  std::fclose(f);
  if (size <= 0 || got != data_.size()) {
    std::fprintf(stderr, "assetgen: cannot read font %s\n", path.c_str());
    return false;
  }
  // stb_truetype keeps pointers into data_, so data_ must stay alive and unchanged while info_ is
  // in use; info_ is replaced only after the font initialises.
  auto* info = new stbtt_fontinfo;
  if (!stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
    delete info;
    std::fprintf(stderr, "assetgen: %s is not a usable TrueType font\n", path.c_str());
    return false;
  }
  delete Info(info_);
  info_ = info;
  return true;
}

// Converts font units to pixels so that one em spans px pixels.
float Font::Scale(float px) const { return stbtt_ScaleForMappingEmToPixels(Info(info_), px); }

float Font::Advance(int codepoint, float px) const {
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(Info(info_), codepoint, &adv, &lsb);
  // Not multiplied by sx; callers apply the squeeze themselves.
  return adv * Scale(px);
}

float Font::Kerning(int a, int b, float px) const {
  return stbtt_GetCodepointKernAdvance(Info(info_), a, b) * Scale(px);
}

float Font::Ascent(float px) const {
  int asc, desc, gap;
  stbtt_GetFontVMetrics(Info(info_), &asc, &desc, &gap);
  return asc * Scale(px);
}

float Font::Descent(float px) const {
  int asc, desc, gap;
  stbtt_GetFontVMetrics(Info(info_), &asc, &desc, &gap);
  return desc * Scale(px);
}

GlyphOutline Font::Glyph(int codepoint, float px, float sx, float x, float y) const {
  GlyphOutline g;
  stbtt_vertex* v = nullptr;
  // v is allocated by stb_truetype and must be released with stbtt_FreeShape once the loop is
  // done.
  int n = stbtt_GetCodepointShape(Info(info_), codepoint, &v);
  float s = Scale(px);
  auto X = [&](float fx) { return x + fx * s * sx; };
  // Font units grow upward and pixel rows grow downward, so y is flipped around the baseline.
  auto Y = [&](float fy) { return y - fy * s; };
  std::vector<float>* cur = nullptr;
  float lx = 0, ly = 0;
  // Curves are flattened finely enough for the largest text we draw.
  const int kSteps = std::clamp(int(px / 6), 4, 16);
  for (int i = 0; i < n; ++i) {
    const stbtt_vertex& e = v[i];
    switch (e.type) {
      case STBTT_vmove:
        g.contours.emplace_back();
        cur = &g.contours.back();
        cur->push_back(X(e.x));
        cur->push_back(Y(e.y));
        break;
      case STBTT_vline:
        // Any vertex that comes before the first move has no contour to join and is dropped.
        if (cur) {
          cur->push_back(X(e.x));
          cur->push_back(Y(e.y));
        }
        break;
      case STBTT_vcurve:
        for (int k = 1; cur && k <= kSteps; ++k) {
          float t = float(k) / kSteps, u = 1 - t;
          // Quadratic Bezier from the previous vertex (lx, ly) through the control point to e. k
          // starts at 1 because the start point is already in the contour.
          float fx = u * u * lx + 2 * u * t * e.cx + t * t * e.x;
          float fy = u * u * ly + 2 * u * t * e.cy + t * t * e.y;
          cur->push_back(X(fx));
          cur->push_back(Y(fy));
        }
        break;
      case STBTT_vcubic:
        for (int k = 1; cur && k <= kSteps; ++k) {
          float t = float(k) / kSteps, u = 1 - t;
          float fx = u * u * u * lx + 3 * u * u * t * e.cx + 3 * u * t * t * e.cx1 + t * t * t * e.x;
          float fy = u * u * u * ly + 3 * u * u * t * e.cy + 3 * u * t * t * e.cy1 + t * t * t * e.y;
          cur->push_back(X(fx));
          cur->push_back(Y(fy));
        }
        break;
      default:
        break;
    }
    // The previous vertex stays in font units, because the next curve's formula works before
    // scaling.
    lx = e.x;
    ly = e.y;
  }
  stbtt_FreeShape(Info(info_), v);
  // The sentinel bounds are used only if at least one point clears the empty flag.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (auto& c : g.contours) {
    for (size_t i = 0; i + 1 < c.size(); i += 2) {
      b.x0 = std::min(b.x0, c[i]);
      b.x1 = std::max(b.x1, c[i]);
      b.y0 = std::min(b.y0, c[i + 1]);
      b.y1 = std::max(b.y1, c[i + 1]);
      g.empty = false;
    }
  }
  // Empty glyphs, such as a space, get a zero-size box at the pen position.
  g.box = g.empty ? Box{x, y, x, y} : b;
  return g;
}

Shape GlyphShape(const GlyphOutline& g) {
  // An empty glyph is far outside everywhere, so it never paints.
  if (g.empty) return Shape{[](float, float) { return 1e9f; }, g.box};
  auto contours = std::make_shared<std::vector<std::vector<float>>>(g.contours);
  return Shape{[contours](float x, float y) {
                 float d = 1e9f;
                 int winding = 0;
                 for (const auto& c : *contours) {
                   size_t n = c.size() / 2;
                   // j trails i and starts at the last point, so the closing edge from the last
                   // point back to the first is included.
                   for (size_t i = 0, j = n - 1; i < n; j = i++) {
                     float ax = c[j * 2], ay = c[j * 2 + 1], bx = c[i * 2], by = c[i * 2 + 1];
                     d = std::min(d, SegDist(x, y, ax, ay, bx, by));
                     // Non-zero winding: an upward edge with the point on its left adds one, and a
                     // downward edge with the point on its right subtracts one.
                     if (ay <= y) {
                       if (by > y && (bx - ax) * (y - ay) - (x - ax) * (by - ay) > 0) ++winding;
                     } else if (by <= y && (bx - ax) * (y - ay) - (x - ax) * (by - ay) < 0) {
                       --winding;
                     }
                   }
                 }
                 // The distance is negated inside, so the shape is a signed distance field.
                 return winding != 0 ? -d : d;
               },
               g.box};
}

Shape TextShape(const Font& f, const std::string& text, float px, float x, float y, float sx,
                float tracking) {
  std::vector<Shape> parts;
  float pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each byte is taken as a codepoint from 0 to 255, with no multi-byte decoding.
    int c = static_cast<unsigned char>(text[i]);
    GlyphOutline g = f.Glyph(c, px, sx, pen, y);
    if (!g.empty) parts.push_back(GlyphShape(g));
    // Tracking is added after every letter, the last one included.
    pen += f.Advance(c, px) * sx + tracking;
    if (i + 1 < text.size()) pen += f.Kerning(c, static_cast<unsigned char>(text[i + 1]), px) * sx;
  }
  return Union(parts);
}

float TextWidth(const Font& f, const std::string& text, float px, float sx, float tracking) {
  float w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    w += f.Advance(c, px) * sx;
    if (i + 1 < text.size()) {
      // Tracking and kerning are added only between letters. Example: for "AB" with tracking 2,
      // the width is adv(A) + 2 + kern(A,B) + adv(B).
      w += tracking + f.Kerning(c, static_cast<unsigned char>(text[i + 1]), px) * sx;
    }
  }
  return w;
}

}  // namespace assetgen

// Shapes and paints; see shapes.h.
#include "tools/assetgen/shapes.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;

float Len(float x, float y) { return std::sqrt(x * x + y * y); }

// Distance from p to segment ab.
float SegDist(float px, float py, float ax, float ay, float bx, float by) {
  // Projects w = p − a onto v = b − a and clamps the parameter to 0..1 so the nearest point stays
  // on the segment; when a equals b (vv is 0) it measures to a alone and avoids dividing by zero.
  // Example: a (0,0), b (4,0), p (6,3) gives t 24/16 = 1.5, clamped to 1, so the distance is to
  // (4,0): √13 ≈ 3.61.
  float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
  float vv = vx * vx + vy * vy;
  float t = vv > 0 ? std::clamp((wx * vx + wy * vy) / vv, 0.0f, 1.0f) : 0.0f;
  return Len(wx - vx * t, wy - vy * t);
}

}  // namespace

float Smoothstep(float e0, float e1, float x) {
  // Example: Smoothstep(0.1, 0.5, 0.2) gives t 0.25 and 0.0625 × 2.5 ≈ 0.156; inputs outside the
  // edges give exactly 0 or 1.
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Box Box::Union(const Box& o) const {
  return Box{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Boxes that don't overlap give an inverted box (x0 > x1); FillMasked grows it by 1.5 and then
// visits no pixels once the gap is over 3.
Box Box::Intersect(const Box& o) const {
  return Box{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// ------------------------------------------------------------- primitives --

Shape Circle(float cx, float cy, float r) {
  return Shape{[=](float x, float y) { return Len(x - cx, y - cy) - r; },
               Box{cx - r, cy - r, cx + r, cy + r}};
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
  return Shape{[=](float x, float y) {
                 // The point is scaled into unit-circle space; k0 − 1 measures against the unit
                 // circle and dividing by k1 converts back to pixels. On the x axis it is exact:
                 // at x = cx + s·rx, k0 is s, k1 is s/rx, and the result is (s − 1)·rx.
                 float px = (x - cx) / rx, py = (y - cy) / ry;
                 float k0 = Len(px, py);
                 float k1 = Len(px / rx, py / ry);
                 // At the centre k1 is 0; the smaller radius is returned as the depth there
                 // instead of dividing by zero.
                 if (k1 < 1e-6f) return -std::min(rx, ry);
                 return k0 * (k0 - 1.0f) / k1;
               },
               Box{cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape RoundRect(float cx, float cy, float hw, float hh, float radius) {
  // Clamping keeps the corner circles inside the box; a radius at least the smaller half-size
  // makes a capsule or circle.
  radius = std::min({radius, hw, hh});
  return Shape{[=](float x, float y) {
                 // q is the offset beyond an inner rectangle shrunk by the radius. Example: hw =
                 // hh = 5, radius 2, point 7 right of centre: q (4, −3), outside part 4, result 4
                 // − 2 = 2, the true gap.
                 float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
                 float out = Len(std::max(qx, 0.0f), std::max(qy, 0.0f));
                 return out + std::min(std::max(qx, qy), 0.0f) - radius;
               },
               Box{cx - hw, cy - hh, cx + hw, cy + hh}};
}

Shape Capsule(float ax, float ay, float bx, float by, float r) {
  return Shape{[=](float x, float y) { return SegDist(x, y, ax, ay, bx, by) - r; },
               Box{std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r,
                   std::max(ay, by) + r}};
}

Shape Ring(float cx, float cy, float r, float thickness) {
  // The band is centred on radius r, half its thickness on each side.
  float h = thickness * 0.5f;
  return Shape{[=](float x, float y) { return std::fabs(Len(x - cx, y - cy) - r) - h; },
               Box{cx - r - h, cy - r - h, cx + r + h, cy + r + h}};
}

Shape Polygon(const std::vector<float>& xy) {
  // Seeded inverted so the first vertex sets the box; a trailing odd value is ignored. With no
  // vertices the loop below never runs and the shape is 1e9 everywhere.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    b.x0 = std::min(b.x0, xy[i]);
    b.x1 = std::max(b.x1, xy[i]);
    b.y0 = std::min(b.y0, xy[i + 1]);
    b.y1 = std::max(b.y1, xy[i + 1]);
  }
  // Shared so every copy of the returned Shape, as captured by combinators, refers to one vertex
  // list.
  auto pts = std::make_shared<std::vector<float>>(xy);
  return Shape{[pts](float x, float y) {
                 const std::vector<float>& p = *pts;
                 size_t n = p.size() / 2;
                 float d = 1e9f;
                 bool inside = false;
                 // j trails i, so the first pass handles the closing edge from the last vertex to
                 // the first.
                 for (size_t i = 0, j = n - 1; i < n; j = i++) {
                   float ax = p[j * 2], ay = p[j * 2 + 1], bx = p[i * 2], by = p[i * 2 + 1];
                   d = std::min(d, SegDist(x, y, ax, ay, bx, by));
                   // Even-odd test with a ray to the right; the straddle check guarantees by ≠ ay
                   // before the division.
                   if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) {
                     inside = !inside;
                   }
                 }
                 return inside ? -d : d;
               },
               b};
}

Shape Star(float cx, float cy, int points, float outer, float inner, float degrees, float round) {
  std::vector<float> xy;
  for (int i = 0; i < points * 2; ++i) {
    // Radii are shrunk by round and the polygon then grown by it, so points keep their reach but
    // get round tips. Vertices alternate outer and inner every 180/points degrees; sin for x and
    // −cos for y put 0 degrees straight up with y pointing down.
    float r = (i % 2 == 0 ? outer : inner) - round;
    float a = (degrees + 180.0f * i / points) * kPi / 180.0f;
    xy.push_back(cx + r * std::sin(a));
    xy.push_back(cy - r * std::cos(a));
  }
  Shape s = Polygon(xy);
  return round > 0 ? Grow(s, round) : s;
}

Shape Heart(float cx, float cy, float size) {
  // Two lobes and a rounded point, blended.
  float r = size * 0.52f;
  Shape left = Circle(cx - size * 0.45f, cy - size * 0.2f, r);
  Shape right = Circle(cx + size * 0.45f, cy - size * 0.2f, r);
  std::vector<float> tri = {cx - size * 0.93f, cy - size * 0.05f, cx + size * 0.93f,
                            cy - size * 0.05f, cx, cy + size * 0.95f};
  Shape point = Grow(Polygon(tri), 0);
  // The lobes join sharply, while the point blends into them over size × 0.12.
  return SmoothUnion(Union(left, right), point, size * 0.12f);
}

// ------------------------------------------------------------ combinators --

Shape Union(const Shape& a, const Shape& b) {
  return Shape{[a, b](float x, float y) { return std::min(a(x, y), b(x, y)); },
               a.box.Union(b.box)};
}

Shape Union(const std::vector<Shape>& parts) {
  // An empty list fills nothing: the distance is 1e9 everywhere.
  if (parts.empty()) return Shape{[](float, float) { return 1e9f; }, Box{0, 0, 0, 0}};
  Box b = parts[0].box;
  for (const Shape& p : parts) b = b.Union(p.box);
  auto list = std::make_shared<std::vector<Shape>>(parts);
  return Shape{[list](float x, float y) {
                 float d = 1e9f;
                 for (const Shape& p : *list) {
                   // Cheap rejection: far outside a part's box its distance is large.
                   if (x < p.box.x0 - 2 - d || x > p.box.x1 + 2 + d || y < p.box.y0 - 2 - d ||
                       y > p.box.y1 + 2 + d) {
                     continue;
                   }
                   d = std::min(d, p(x, y));
                 }
                 return d;
               },
               b};
}

Shape SmoothUnion(const Shape& a, const Shape& b, float k) {
  return Shape{[a, b, k](float x, float y) {
                 float da = a(x, y), db = b(x, y);
                 // Polynomial smooth minimum: h weights toward the nearer shape and the k·h·(1 −
                 // h) term deepens the seam. Example: da = db = 0, k = 2 gives h 0.5 and −0.5, so
                 // the crease is filled by half a pixel.
                 float h = std::clamp(0.5f + 0.5f * (db - da) / k, 0.0f, 1.0f);
                 return db + (da - db) * h - k * h * (1 - h);
               },
               a.box.Union(b.box)};
}

Shape Intersect(const Shape& a, const Shape& b) {
  return Shape{[a, b](float x, float y) { return std::max(a(x, y), b(x, y)); },
               a.box.Intersect(b.box)};
}

Shape Subtract(const Shape& a, const Shape& cut) {
  // Keeps a's box, since cutting can only remove pixels.
  return Shape{[a, cut](float x, float y) { return std::max(a(x, y), -cut(x, y)); }, a.box};
}

Shape Grow(const Shape& a, float r) {
  // Only positive r enlarges the box; a shrunk shape keeps its original box.
  return Shape{[a, r](float x, float y) { return a(x, y) - r; }, a.box.Grow(std::max(r, 0.0f))};
}

Shape Outline(const Shape& a, float width) {
  float h = width * 0.5f;
  // The band lies half inside and half outside the edge.
  return Shape{[a, h](float x, float y) { return std::fabs(a(x, y)) - h; }, a.box.Grow(h)};
}

Shape Transformed(const Shape& a, const Affine& t) {
  // Canvas points are mapped back through the inverse to sample the shape; multiplying by √|det|
  // keeps distances right for rotation, translation and uniform scale.
  Affine inv = t.Inverse();
  // Distances scale with the transform; use the mean scale.
  float scale = std::sqrt(std::fabs(t.ix * t.jy - t.jx * t.iy));
  float xs[4], ys[4];
  // The four transformed corners bound the result, so a rotated shape gets a larger box.
  t.Apply(a.box.x0, a.box.y0, xs[0], ys[0]);
  t.Apply(a.box.x1, a.box.y0, xs[1], ys[1]);
  t.Apply(a.box.x0, a.box.y1, xs[2], ys[2]);
  t.Apply(a.box.x1, a.box.y1, xs[3], ys[3]);
  Box b{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
        *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
  return Shape{[a, inv, scale](float x, float y) {
                 float u, v;
                 inv.Apply(x, y, u, v);
                 return a(u, v) * scale;
               },
               b};
}

// Only the scanned area shrinks; the shape is cut off hard at the box edge.
Shape Clip(const Shape& a, const Box& box) { return Shape{a.sdf, a.box.Intersect(box)}; }

// ----------------------------------------------------------------- paints --

PaintFn Solid(const Color& c) {
  return [c](float, float, float) { return c; };
}

PaintFn LinearGradient(float x0, float y0, const Color& c0, float x1, float y1, const Color& c1) {
  float dx = x1 - x0, dy = y1 - y0, dd = dx * dx + dy * dy;
  return [=](float x, float y, float) {
    // The point is projected onto the x0,y0 → x1,y1 direction; a zero-length direction always
    // gives c0.
    float t = dd > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / dd) : 0.0f;
    return Mix(c0, c1, t);
  };
}

PaintFn RadialGradient(float cx, float cy, float r, const Color& inner, const Color& outer) {
  return [=](float x, float y, float) { return Mix(inner, outer, Clamp01(Len(x - cx, y - cy) / r)); };
}

PaintFn Pillow(const Shape& s, const Color& base, const Color& shadowColor, float bevel,
               float highlight) {
  return [=](float x, float y, float d) {
    // Height rises from the edge over `bevel` pixels; the normal follows it.
    auto height = [&](float px, float py) {
      // The profile is a quarter circle: 0 at the edge, 1 at bevel pixels deep, steepest near the
      // edge.
      float t = Clamp01(-s(px, py) / bevel);
      return std::sqrt(1 - (1 - t) * (1 - t));
    };
    float e = 0.75f;
    float h0 = height(x, y);
    (void)d;
    // Central differences 0.75 px apart cost four extra distance evaluations per pixel.
    float gx = (height(x + e, y) - height(x - e, y)) / (2 * e);
    float gy = (height(x, y + e) - height(x, y - e)) / (2 * e);
    float nx = -gx * bevel * 0.6f, ny = -gy * bevel * 0.6f, nz = 1.0f;
    float nl = Len(Len(nx, ny), nz);
    nx /= nl, ny /= nl, nz /= nl;
    // Light from the upper left, toward the viewer.
    const float lx = -0.45f, ly = -0.6f, lz = 0.66f;
    float lambert = Clamp01(nx * lx + ny * ly + nz * lz);
    // A flat top has normal (0, 0, 1), lambert 0.66 and shade ≈ 0.84, so it sits slightly toward
    // shadowColor, and its shine is only 0.66^12 ≈ 0.007 times highlight.
    float shade = Clamp01(0.25f + 0.9f * lambert);
    Color c = Mix(shadowColor, base, shade);
    // A soft highlight where the surface faces the light most.
    float shine = std::pow(Clamp01(lambert), 12.0f) * highlight * h0;
    c = Mix(c, Color{1, 1, 1, c.a}, shine);
    // Shading never changes opacity: alpha always comes from base.
    c.a = base.a;
    return c;
  };
}

// --------------------------------------------------------------- filling --

void FillMasked(Canvas& c, const Shape& s, const PaintFn& paint,
                const std::function<float(float, float)>& opacity) {
  // The 1.5 px margin covers the anti-aliased fringe, which fades out at d = 0.5; the range is
  // clamped to the canvas.
  Box b = s.box.Grow(1.5f);
  int x0 = std::max(0, int(std::floor(b.x0))), y0 = std::max(0, int(std::floor(b.y0)));
  int x1 = std::min(c.Width(), int(std::ceil(b.x1)) + 1);
  int y1 = std::min(c.Height(), int(std::ceil(b.y1)) + 1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float d = s(px, py);
      // Pixel centres are sampled: d = −0.5 covers fully, d = 0 half, d = 0.5 not at all.
      float cov = Clamp01(0.5f - d);
      // Skipping here avoids calling opacity and paint for empty pixels.
      if (cov <= 0) continue;
      if (opacity) cov *= opacity(px, py);
      if (cov <= 0) continue;
      c.Over(x, y, paint(px, py, d), cov);
    }
  }
}

// With a null opacity the mask step in FillMasked is skipped.
void Fill(Canvas& c, const Shape& s, const PaintFn& paint) { FillMasked(c, s, paint, nullptr); }

void Fill(Canvas& c, const Shape& s, const Color& color) { Fill(c, s, Solid(color)); }

void Shadow(Canvas& c, const Shape& s, float dx, float dy, float softness, const Color& color) {
  Shape moved = Transformed(s, Affine::Translate(dx, dy));
  // Growing by softness lets the fill reach the outer end of the fade; opacity runs from 1 at
  // softness inside the moved edge to 0 at softness outside, 0.5 on the edge itself.
  Shape wide = Grow(moved, softness);
  FillMasked(c, wide, Solid(color), [moved, softness](float x, float y) {
    float d = moved(x, y);
    return 1.0f - Smoothstep(-softness, softness, d);
  });
}

void FillOutlined(Canvas& c, const Shape& s, const PaintFn& paint, const Color& rimColor,
                  float rim) {
  // The rim goes first and the shape is painted over it, so only the outer band of width rim stays
  // visible.
  Fill(c, Grow(s, rim), rimColor);
  Fill(c, s, paint);
}

}  // namespace assetgen

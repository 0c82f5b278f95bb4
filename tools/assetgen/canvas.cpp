// Canvas: raster storage, compositing and export; see canvas.h.
#include "tools/assetgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// ---------------------------------------------------------------- colours --

Color Hex(uint32_t rgb, float alpha) {
  // Each byte of 0xRRGGBB is shifted down, masked and divided by 255; for example 0xFF8000 gives r
  // = 1, g = 128/255 ≈ 0.502 and b = 0, with alpha taken as given.
  return Color{((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f,
               alpha};
}

// Straight linear interpolation on all four channels, alpha included; t is not clamped, so a value
// outside 0..1 extrapolates. For example, t = 0.25 from 0 to 1 gives 0.25.
Color Mix(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

// Colour channels are capped at 1 after multiplying, so brightening saturates (0.8 * 1.5 gives 1,
// not 1.2); alpha passes through untouched.
Color Scale(const Color& c, float k) {
  return Color{std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}

Color WithAlpha(const Color& c, float alpha) { return Color{c.r, c.g, c.b, alpha}; }

// ----------------------------------------------------------------- affine --

Affine Affine::Translate(float x, float y) { return Affine{1, 0, 0, 1, x, y}; }

// The angle is converted to radians in double, and only the cosine and sine are narrowed to float.
// With the i axis at (c, s), 90 degrees sends (1, 0) to (0, 1), which is downward in y-down screen
// space.
Affine Affine::Rotate(float degrees) {
  double r = degrees * 3.14159265358979323846 / 180.0;
  float c = float(std::cos(r)), s = float(std::sin(r));
  // Screen coordinates (y down): positive angles turn clockwise on screen.
  return Affine{c, s, -s, c, 0, 0};
}

Affine Affine::Scaling(float sx, float sy) { return Affine{sx, 0, 0, sy, 0, 0}; }

// Composition with this transform applied first. The linear part is this matrix times next's, and
// this translation is carried through next's linear part before next's own translation is added.
// For example, Translate(1, 0).Then(Scaling(2, 2)) gives tx = 2.
Affine Affine::Then(const Affine& n) const {
  Affine r;
  r.ix = ix * n.ix + iy * n.jx;
  r.iy = ix * n.iy + iy * n.jy;
  r.jx = jx * n.ix + jy * n.jx;
  r.jy = jx * n.iy + jy * n.jy;
  r.tx = tx * n.ix + ty * n.jx + n.tx;
  r.ty = tx * n.iy + ty * n.jy + n.ty;
  return r;
}

// The adjugate of the 2x2 part is divided by the determinant, and the translation is the old one
// negated and mapped through the new linear part. A determinant of zero yields a zero linear part
// and zero translation, so every point maps to the origin and nothing is divided by zero.
Affine Affine::Inverse() const {
  float det = ix * jy - jx * iy;
  float k = det != 0 ? 1.0f / det : 0.0f;
  Affine r;
  r.ix = jy * k;
  r.iy = -iy * k;
  r.jx = -jx * k;
  r.jy = ix * k;
  r.tx = -(tx * r.ix + ty * r.jx);
  r.ty = -(tx * r.iy + ty * r.jy);
  return r;
}

void Affine::Apply(float x, float y, float& ox, float& oy) const {
  ox = x * ix + y * jx + tx;
  oy = x * iy + y * jy + ty;
}

// ----------------------------------------------------------------- canvas --

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(size_t(width) * height * 4, 0.0f) {}

// This is source-over in premultiplied storage: the straight colour is weighted by its effective
// alpha a, and the old pixel keeps 1 - a. Off-canvas points and zero coverage are ignored, and a
// is clamped to 1 so that 1 - a never goes negative. For example, half-covered red over opaque
// black gives (0.5, 0, 0, 1).
void Canvas::Over(int x, int y, const Color& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float a = c.a * coverage;
  if (a <= 0) return;
  if (a > 1) a = 1;
  float* p = At(x, y);
  float k = 1 - a;
  p[0] = c.r * a + p[0] * k;
  p[1] = c.g * a + p[1] * k;
  p[2] = c.b * a + p[2] * k;
  p[3] = a + p[3] * k;
}

// The pixels are stored premultiplied, so clearing to white at alpha 0.5 leaves (0.5, 0.5, 0.5,
// 0.5) in every pixel.
void Canvas::Clear(const Color& c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = c.r * c.a;
    px_[i + 1] = c.g * c.a;
    px_[i + 2] = c.b * c.a;
    px_[i + 3] = c.a;
  }
}

namespace {

// Bilinear sample of premultiplied pixels; outside the canvas is transparent.
void Sample(const Canvas& s, float x, float y, float out[4]) {
  // Pixel centres sit at integer + 0.5, so the half-pixel shift makes x = 1.5 land exactly on
  // pixel 1 with weight 1, and x = 2.0 mix pixels 1 and 2 equally.
  x -= 0.5f;
  y -= 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  out[0] = out[1] = out[2] = out[3] = 0;
  for (int k = 0; k < 4; ++k) {
    // Bit 0 of k picks the right-hand column and bit 1 picks the lower row. Neighbours outside the
    // source add nothing, so sampling fades toward transparent past the edge.
    int sx = x0 + (k & 1), sy = y0 + (k >> 1);
    if (sx < 0 || sy < 0 || sx >= s.Width() || sy >= s.Height()) continue;
    float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
    const float* p = s.At(sx, sy);
    for (int c = 0; c < 4; ++c) out[c] += p[c] * w;
  }
}

}  // namespace

void Canvas::Draw(const Canvas& src, const Affine& t, const Color& tint, float alpha,
                  bool additive) {
  // Bounding box of the transformed source.
  float xs[4], ys[4];
  t.Apply(0, 0, xs[0], ys[0]);
  t.Apply(float(src.Width()), 0, xs[1], ys[1]);
  t.Apply(0, float(src.Height()), xs[2], ys[2]);
  t.Apply(float(src.Width()), float(src.Height()), xs[3], ys[3]);
  // The box spans the four transformed corners, padded by one pixel for the bilinear fringe and
  // clipped to this canvas, so only pixels the source can reach are visited.
  int x0 = std::max(0, int(std::floor(*std::min_element(xs, xs + 4))) - 1);
  int y0 = std::max(0, int(std::floor(*std::min_element(ys, ys + 4))) - 1);
  int x1 = std::min(width_, int(std::ceil(*std::max_element(xs, xs + 4))) + 1);
  int y1 = std::min(height_, int(std::ceil(*std::max_element(ys, ys + 4))) + 1);
  // Each destination pixel is pulled back into source space, so a rotated or scaled source leaves
  // no holes.
  Affine inv = t.Inverse();
  // Minification: average a few samples so big pictures shrink without shimmer.
  float scale = std::sqrt(std::fabs(t.ix * t.jy - t.jx * t.iy));
  // The scale is the square root of the absolute determinant, the linear size factor, so a
  // mirroring transform counts the same as an unmirrored one. Below 0.5, an ss x ss grid of
  // samples is averaged, with ss = ceil(1/scale) capped at 4; scale 0.45 gives 3 and scale 0.3
  // gives 4.
  int ss = scale < 0.5f ? std::min(4, int(std::ceil(1.0f / scale))) : 1;
  float a = alpha * tint.a;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          float u, v, s[4];
          inv.Apply(x + (sx + 0.5f) / ss, y + (sy + 0.5f) / ss, u, v);
          Sample(src, u, v, s);
          for (int c = 0; c < 4; ++c) acc[c] += s[c];
        }
      }
      float n = 1.0f / (ss * ss);
      // The averaged sample is still premultiplied, so the overall alpha times the tint alpha
      // scales colour and coverage alike, while the tint's rgb multiplies only the colour.
      float sa = acc[3] * n * a;
      if (sa <= 0) continue;
      float* p = At(x, y);
      float cr = acc[0] * n * a * tint.r, cg = acc[1] * n * a * tint.g, cb = acc[2] * n * a * tint.b;
      // Additive mode adds colour clamped at 1 and leaves the destination alpha as it was, so
      // glows brighten without making the pixel more opaque.
      if (additive) {
        p[0] = std::min(1.0f, p[0] + cr);
        p[1] = std::min(1.0f, p[1] + cg);
        p[2] = std::min(1.0f, p[2] + cb);
      } else {
        // The keep factor uses the clamped coverage so that a sample summing above 1 cannot make
        // the old pixel count negatively.
        float k = 1 - std::min(sa, 1.0f);
        p[0] = cr + p[0] * k;
        p[1] = cg + p[1] * k;
        p[2] = cb + p[2] * k;
        p[3] = std::min(1.0f, sa + p[3] * k);
      }
    }
  }
}

// Raw premultiplied values replace the destination rather than being composited, and rows and
// columns outside this canvas are skipped.
void Canvas::Place(const Canvas& src, int x, int y) {
  for (int sy = 0; sy < src.Height(); ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= height_) continue;
    for (int sx = 0; sx < src.Width(); ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= width_) continue;
      const float* s = src.At(sx, sy);
      float* d = At(dx, dy);
      for (int c = 0; c < 4; ++c) d[c] = s[c];
    }
  }
}

// Parts of the rectangle outside this canvas keep the constructor's zeros, which is fully
// transparent.
Canvas Canvas::Crop(int x, int y, int w, int h) const {
  Canvas r(w, h);
  for (int sy = 0; sy < h; ++sy) {
    for (int sx = 0; sx < w; ++sx) {
      int cx = x + sx, cy = y + sy;
      if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) continue;
      const float* s = At(cx, cy);
      float* d = r.At(sx, sy);
      for (int c = 0; c < 4; ++c) d[c] = s[c];
    }
  }
  return r;
}

// Scaling all four channels together keeps colour premultiplied by alpha.
void Canvas::Fade(float k) {
  for (float& v : px_) v *= k;
}

// The conversion runs in stages: it un-premultiplies the drawn pixels, grows their colours four
// rings outward, fills the rest of each row from its nearest drawn pixel, and then copies filled
// rows into empty ones.
std::vector<uint8_t> Canvas::ToRGBA8() const {
  const size_t n = size_t(width_) * height_;
  std::vector<uint8_t> out(n * 4);
  // Straight colour of every pixel that keeps some alpha after rounding.
  std::vector<float> col(n * 3, 0.0f);
  std::vector<uint8_t> known(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const float* p = &px_[i * 4];
    float a = std::clamp(p[3], 0.0f, 1.0f);
    // Alpha is rounded to 8 bits first. A pixel whose alpha rounds to 0 (below about 0.002) counts
    // as empty and is never divided by its tiny alpha.
    uint8_t a8 = uint8_t(std::lround(a * 255.0f));
    out[i * 4 + 3] = a8;
    if (a8 == 0) continue;
    for (int c = 0; c < 3; ++c) col[i * 3 + c] = std::clamp(p[c] / a, 0.0f, 1.0f);
    known[i] = 1;
  }
  // Grow the known colours outward by a few rings, each pixel averaging its
  // known 8-neighbours; that is what filtering near an edge can reach.
  for (int pass = 0; pass < 4; ++pass) {
    // The ring pass writes into a copy, so pixels filled during one pass do not feed others in the
    // same pass, and each pass grows exactly one ring.
    std::vector<uint8_t> next = known;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        size_t i = size_t(y) * width_ + x;
        if (known[i]) continue;
        float sum[3] = {0, 0, 0};
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            size_t j = size_t(ny) * width_ + nx;
            if (!known[j]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += col[j * 3 + c];
            ++count;
          }
        }
        // A pixel with no known neighbour yet is left for a later pass or for the row fill below.
        if (count == 0) continue;
        for (int c = 0; c < 3; ++c) col[i * 3 + c] = sum[c] / count;
        next[i] = 1;
      }
    }
    known.swap(next);
  }
  // Farther out the exact colour does not matter: take the nearest known
  // pixel of the row, and for empty rows the nearest filled row.
  std::vector<uint8_t> rowFilled(height_, 0);
  // Two sweeps find the nearest known column to the left and then to the right. The right-hand one
  // replaces the left only when it is strictly closer, so ties keep the left.
  for (int y = 0; y < height_; ++y) {
    size_t row = size_t(y) * width_;
    std::vector<int> nearest(width_, -1);
    int last = -1;
    for (int x = 0; x < width_; ++x) {
      if (known[row + x]) last = x;
      nearest[x] = last;
    }
    last = -1;
    for (int x = width_ - 1; x >= 0; --x) {
      if (known[row + x]) last = x;
      if (last >= 0 && (nearest[x] < 0 || last - x < x - nearest[x])) nearest[x] = last;
    }
    if (nearest[0] < 0) continue;  // nothing drawn in this row
    rowFilled[y] = 1;
    for (int x = 0; x < width_; ++x) {
      if (known[row + x]) continue;
      for (int c = 0; c < 3; ++c) col[(row + x) * 3 + c] = col[(row + nearest[x]) * 3 + c];
    }
  }
  // Scanning down copies each empty row from the last filled row above it, and scanning up then
  // covers the rows above the first filled one. If nothing was drawn at all, every colour stays 0.
  for (int pass = 0; pass < 2; ++pass) {  // down, then up
    int from = -1;
    for (int k = 0; k < height_; ++k) {
      int y = pass == 0 ? k : height_ - 1 - k;
      if (rowFilled[y]) {
        from = y;
        continue;
      }
      if (from < 0) continue;
      std::copy(col.begin() + size_t(from) * width_ * 3, col.begin() + size_t(from + 1) * width_ * 3,
                col.begin() + size_t(y) * width_ * 3);
      rowFilled[y] = 1;
      from = y;
    }
  }
  // Colour is quantized only now, after every transparent pixel has received a neighbour's colour.
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) out[i * 4 + c] = uint8_t(std::lround(col[i * 3 + c] * 255.0f));
  }
  return out;
}

// Loaded pixels are premultiplied by their 8-bit alpha, the inverse of ToRGBA8 for any pixel whose
// alpha is not 0.
Canvas Canvas::FromRGBA8(const uint8_t* rgba, int width, int height) {
  Canvas c(width, height);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    float a = rgba[i * 4 + 3] / 255.0f;
    for (int k = 0; k < 3; ++k) c.px_[i * 4 + k] = rgba[i * 4 + k] / 255.0f * a;
    c.px_[i * 4 + 3] = a;
  }
  return c;
}

}  // namespace assetgen

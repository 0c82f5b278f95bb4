// Canvas: the raster half of the asset generator's painter.
//
// A Canvas is an RGBA picture of premultiplied floats (0..1). Shapes
// (shapes.h) are filled into it with analytic anti-aliasing; finished frames
// are placed into sheets, and sheets are turned into straight-alpha 8-bit
// pixels for PNG files by ToRGBA8, which also gives every fully transparent
// pixel the colour of its nearest drawn neighbour, so that neither bilinear
// filtering nor the game's premultiplication can pull a dark or black fringe
// into an edge.
//
// Ownership: plain values; a Canvas owns its pixels. Single-threaded per
// canvas. Limits: sizes up to 4096 x 4096 (the largest sheet is 2048).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

// A straight (not premultiplied) colour, every channel 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

Color Hex(uint32_t rgb, float alpha = 1.0f);              // 0xRRGGBB
Color Mix(const Color& a, const Color& b, float t);       // t = 0 gives a
Color Scale(const Color& c, float k);                     // rgb times k, alpha kept
Color WithAlpha(const Color& c, float alpha);

// 2D affine transform: (x, y) -> (x*ix + y*jx + tx, x*iy + y*jy + ty).
struct Affine {
  float ix = 1, iy = 0, jx = 0, jy = 1, tx = 0, ty = 0;
  static Affine Translate(float x, float y);
  static Affine Rotate(float degrees);
  static Affine Scaling(float sx, float sy);
  Affine Then(const Affine& next) const;  // this first, then next
  Affine Inverse() const;
  void Apply(float x, float y, float& ox, float& oy) const;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  float* At(int x, int y) { return &px_[(size_t(y) * width_ + x) * 4]; }
  const float* At(int x, int y) const { return &px_[(size_t(y) * width_ + x) * 4]; }

  // Composites a straight colour with the given coverage over pixel (x, y).
  void Over(int x, int y, const Color& c, float coverage);
  void Clear(const Color& c);

  // Draws src through the transform (src pixel space -> this canvas), sampled
  // bilinearly, tinted (multiplied) by tint and faded by alpha, "over".
  // additive = true adds instead (glows).
  void Draw(const Canvas& src, const Affine& t, const Color& tint = Color{1, 1, 1, 1},
            float alpha = 1.0f, bool additive = false);
  // Copies src into this canvas at (x, y) unchanged (sheet assembly).
  void Place(const Canvas& src, int x, int y);
  // Part of this canvas as a new canvas.
  Canvas Crop(int x, int y, int w, int h) const;

  // Multiplies every pixel's alpha (and premultiplied colour) by k.
  void Fade(float k);

  // Straight-alpha 8-bit RGBA with transparent pixels coloured from their
  // drawn neighbours (see the file comment).
  std::vector<uint8_t> ToRGBA8() const;
  static Canvas FromRGBA8(const uint8_t* rgba, int width, int height);

 private:
  int width_ = 0, height_ = 0;
  std::vector<float> px_;
};

}  // namespace assetgen

// Shapes and paints: the vector half of the asset generator's painter.
//
// A Shape is a signed distance function in the pixel units of the canvas it
// is filled into (negative inside, positive outside, |d| the distance to the
// edge, or a close under-estimate of it) plus a bounding box outside of which
// it is certainly empty. Filling a shape covers each pixel by 0.5 - d
// (clamped), which anti-aliases every edge by its exact distance.
//
// A Paint gives the straight colour at a point; it also receives the shape's
// distance there, so shading can follow the edge (soft rims, bevels).
//
// Combinators (union, cut, grow, outline, transform) build bigger shapes from
// primitives; evaluation cost is the sum of the parts, so families keep their
// shapes small and let the bounding box skip empty pixels.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace assetgen {

using SdfFn = std::function<float(float x, float y)>;
using PaintFn = std::function<Color(float x, float y, float d)>;

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Box Grow(float r) const { return Box{x0 - r, y0 - r, x1 + r, y1 + r}; }
  Box Union(const Box& o) const;
  Box Intersect(const Box& o) const;
};

struct Shape {
  SdfFn sdf;
  Box box;
  float operator()(float x, float y) const { return sdf(x, y); }
};

// ------------------------------------------------------------- primitives --
Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundRect(float cx, float cy, float halfW, float halfH, float radius);
Shape Capsule(float ax, float ay, float bx, float by, float r);  // thick segment
Shape Ring(float cx, float cy, float r, float thickness);
// Closed polygon (x0, y0, x1, y1, ...), any winding, even-odd inside rule.
Shape Polygon(const std::vector<float>& xy);
// Regular star / polygon: n points, outer and inner radius, first point at
// angle `degrees` (0 = straight up), corners rounded by `round`.
Shape Star(float cx, float cy, int points, float outer, float inner, float degrees,
           float round = 0);
Shape Heart(float cx, float cy, float size);

// ------------------------------------------------------------ combinators --
Shape Union(const Shape& a, const Shape& b);
Shape Union(const std::vector<Shape>& parts);
Shape SmoothUnion(const Shape& a, const Shape& b, float k);  // blended seam of width k
Shape Intersect(const Shape& a, const Shape& b);
Shape Subtract(const Shape& a, const Shape& cut);
Shape Grow(const Shape& a, float r);           // r < 0 shrinks
Shape Outline(const Shape& a, float width);    // band of the given width on the edge
Shape Transformed(const Shape& a, const Affine& t);  // t maps shape space to canvas space
Shape Clip(const Shape& a, const Box& box);   // restricts the bounding box only

// ----------------------------------------------------------------- paints --
PaintFn Solid(const Color& c);
PaintFn LinearGradient(float x0, float y0, const Color& c0, float x1, float y1, const Color& c1);
PaintFn RadialGradient(float cx, float cy, float r, const Color& inner, const Color& outer);
// Soft "pillow" shading: the shape bulges toward the viewer over `bevel`
// pixels from its edge, lit from the upper left. base is the lit colour at
// the flat top; shadowColor tints the parts turned away from the light.
PaintFn Pillow(const Shape& s, const Color& base, const Color& shadowColor, float bevel,
               float highlight = 0.35f);

// --------------------------------------------------------------- filling --
void Fill(Canvas& c, const Shape& s, const Color& color);
void Fill(Canvas& c, const Shape& s, const PaintFn& paint);
// Fill with extra opacity per pixel (soft masks, fades).
void FillMasked(Canvas& c, const Shape& s, const PaintFn& paint,
                const std::function<float(float x, float y)>& opacity);
// A soft shadow: the shape blurred by `softness` pixels, offset, in a colour.
void Shadow(Canvas& c, const Shape& s, float dx, float dy, float softness, const Color& color);
// The shape drawn with a dark rim: outline of width `rim` outside the shape
// in rimColor, then the shape itself with paint.
void FillOutlined(Canvas& c, const Shape& s, const PaintFn& paint, const Color& rimColor,
                  float rim);

float Smoothstep(float e0, float e1, float x);
float Clamp01(float v);

}  // namespace assetgen

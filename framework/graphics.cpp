// The graphics API: state forwarding, the lazily sent matrix, the matrix
// stack, drawing, and images cut into frames.
#include "framework/graphics.h"

#include <cmath>

#include "framework/app.h"
#include "host/data.h"
#include "host/glfwgame.h"

const float bb_graphics_D2R = 0.0174532925199432957f;

gc_ref<gxtkGraphics> bb_graphics_device;
gc_ref<c_GraphicsContext> bb_graphics_context;
gc_ref<gxtkGraphics> bb_graphics_renderDevice;

namespace {

void Init() {
  bb_graphics_device = nullptr;
  bb_graphics_context = (new c_GraphicsContext())->m_new();
  bb_graphics_renderDevice = nullptr;
}

void Roots() {
  gc_mark_q(bb_graphics_device.get());
  gc_mark_q(bb_graphics_context.get());
  gc_mark_q(bb_graphics_renderDevice.get());
}

// Cosine and sine of an angle in degrees, computed in double precision
// and kept as floats. Every rotated image needs both, so they share one
// argument reduction and two short polynomials (the classic kernels, good
// to about an ulp of a double, far below the float result's rounding),
// evaluated side by side in the two lanes of a vector. The quadrant swaps
// and signs the lanes without a branch and without a trip through memory:
// image angles are arbitrary, so a branch on the quadrant is mispredicted
// most of the time. Angles beyond +-5.7 million degrees, infinities and
// NaN go to the C library.
typedef double SinCos __attribute__((vector_size(16)));      // lane 0 sine, lane 1 cosine
typedef unsigned long long SinCosBits __attribute__((vector_size(16)));
typedef float SinCosFloats __attribute__((vector_size(8)));

__attribute__((always_inline)) inline void RotationOf(float degrees, float* c, float* s) {
  double x = static_cast<double>(degrees) * static_cast<double>(bb_graphics_D2R);
  if (!(std::fabs(x) < 1.0e5)) {
    *c = static_cast<float>(std::cos(x));
    *s = static_cast<float>(std::sin(x));
    return;
  }
  if (std::fabs(x) < 7.450580596923828125e-9) {  // 2^-27: sin x rounds to x (keeps -0)
    *c = 1;
    *s = static_cast<float>(x);
    return;
  }
  // x = k * pi/2 + r, |r| <= pi/4. pi/2 in two parts: k * kPio2Hi is exact
  // for |k| < 2^20, so r keeps its precision near the multiples.
  const double kTwoOverPi = 6.36619772367581382433e-01;
  const double kPio2Hi = 1.57079632673412561417e+00;  // first 33 bits of pi/2
  const double kPio2Lo = 6.07710050650619224932e-11;  // pi/2 - kPio2Hi
  const double kRound = 6755399441055744.0;           // 1.5 * 2^52: rounds to an integer
  double k = (x * kTwoOverPi + kRound) - kRound;
  double r = (x - k * kPio2Hi) - k * kPio2Lo;
  // The polynomials in z, in pairs of terms (shorter chains of dependent
  // operations than Horner's rule).
  double z = r * r;
  double z2 = z * z;
  double z4 = z2 * z2;
  const SinCos p0 = {-1.66666666666666324348e-01, 4.16666666666666019037e-02};
  const SinCos p1 = {8.33333333332248946124e-03, -1.38888888888741095749e-03};
  const SinCos p2 = {-1.98412698298579493134e-04, 2.48015872894767294178e-05};
  const SinCos p3 = {2.75573137070700676789e-06, -2.75573143513906633035e-07};
  const SinCos p4 = {-2.50507602534068634195e-08, 2.08757232129817482790e-09};
  const SinCos p5 = {1.58969099521155010221e-10, -1.13596475577881948265e-11};
  SinCos p = (p0 + z * p1) + z2 * (p2 + z * p3) + z4 * (p4 + z * p5);
  // sin r = r + (r z) p[0] and cos r = 1 - (z/2 - z2 p[1]), in lanes:
  // 1 - (a - b) is exactly 1 + (b - a), and t[0] - 0 is exactly t[0].
  SinCos t = SinCos{r * z, z2} * p;
  SinCos both = SinCos{r, 1.0} + (t - SinCos{0.0, 0.5 * z});
  // Quadrant q: sin x = (sin r, cos r, -sin r, -cos r)[q] and
  // cos x = (cos r, -sin r, -cos r, sin r)[q]: odd quadrants swap the
  // lanes, then each lane's sign bit flips by its own rule.
  unsigned long long q = static_cast<unsigned long long>(static_cast<long long>(k));
  SinCosBits kept = reinterpret_cast<SinCosBits>(both);
  SinCosBits swapped = __builtin_shufflevector(kept, kept, 1, 0);
  SinCosBits odd = -SinCosBits{q & 1, q & 1};  // all ones in odd quadrants
  SinCosBits bits = (swapped & odd) | (kept & ~odd);
  bits ^= SinCosBits{q & 2, (q + 1) & 2} << 62;
  SinCosFloats f = __builtin_convertvector(reinterpret_cast<SinCos>(bits), SinCosFloats);
  *s = f[0];
  *c = f[1];
}

// The matrix operations' common steps, inline so that the image drawing
// below costs no calls.
inline void StoreMatrix(c_GraphicsContext* c, float ix, float iy, float jx, float jy, float tx,
                        float ty) {
  c->m_ix = ix;
  c->m_iy = iy;
  c->m_jx = jx;
  c->m_jy = jy;
  c->m_tx = tx;
  c->m_ty = ty;
  c->m_tformed = !gxtkIsIdentity(ix, iy, jx, jy, tx, ty);
  c->m_matDirty = 1;
}

inline void PushCurrent(c_GraphicsContext* c) {
  int sp = c->m_matrixSp;
  if (sp == c->m_matrixStack.Length()) c->m_matrixStack = c->m_matrixStack.Resize(sp * 2);
  float* m = &c->m_matrixStack.Data()[sp];
  m[0] = c->m_ix;
  m[1] = c->m_iy;
  m[2] = c->m_jx;
  m[3] = c->m_jy;
  m[4] = c->m_tx;
  m[5] = c->m_ty;
  c->m_matrixSp = sp + 6;
}

inline void PopCurrent(c_GraphicsContext* c) {
  if (c->m_matrixSp < 6) return;  // unbalanced pop: nothing to restore
  c->m_matrixSp -= 6;
  const float* m = &c->m_matrixStack.Data()[c->m_matrixSp];
  StoreMatrix(c, m[0], m[1], m[2], m[3], m[4], m[5]);
}

}  // namespace

BB_MODULE(graphics, BB_LAYER_FRAMEWORK, Init, Roots);

// ---------------------------------------------------------------------------
// c_Frame
// ---------------------------------------------------------------------------

c_Frame* c_Frame::m_new(int x, int y) {
  m_x = x;
  m_y = y;
  return this;
}

c_Frame* c_Frame::m_new2() { return this; }

// ---------------------------------------------------------------------------
// c_GraphicsContext
// ---------------------------------------------------------------------------

c_GraphicsContext* c_GraphicsContext::m_new() {
  m_matrixStack = Array<float>(bb_graphics_MATRIX_STACK_START);
  return this;
}

int c_GraphicsContext::p_Validate() {
  if (m_matDirty) {
    bb_graphics_renderDevice->SetMatrix(m_ix, m_iy, m_jx, m_jy, m_tx, m_ty);
    m_matDirty = 0;
  }
  return 0;
}

void c_GraphicsContext::mark() {
  Object::mark();
  gc_mark_q(m_defaultFont.get());
  gc_mark_q(m_font.get());
  gc_mark_q(m_matrixStack);
}

// ---------------------------------------------------------------------------
// c_Image
// ---------------------------------------------------------------------------

c_Image* c_Image::m_new() { return this; }

c_Image* c_Image::p_Init(gxtkSurface* surface, int frameCount, int flags) {
  if (m_surface) bbError("Image already initialized");
  if (frameCount < 1) frameCount = 1;  // a strip has at least one frame
  m_surface = surface;
  m_width = surface->Width() / frameCount;
  m_height = surface->Height();
  m_frames = Array<c_Frame*>(frameCount);
  for (int i = 0; i < frameCount; ++i) {
    m_frames[i] = (new c_Frame())->m_new(i * m_width, 0);
  }
  p_ApplyFlags(flags);
  return this;
}

// Walks a grid of frames as p_Init2 lays it out: left to right from (x, y),
// then row by row from the left edge. Calls at(i, fx, fy) for each frame
// and returns false at the first frame that leaves the w x h rectangle.
template <class At>
static bool WalkGrid(int x, int y, int frameWidth, int frameHeight, int frameCount, int w, int h,
                     At at) {
  long long ix = x;  // wide: a frame count near INT_MAX cannot wrap the walk
  long long iy = y;
  for (int i = 0; i < frameCount; ++i) {
    if (ix + frameWidth > w) {  // next row
      ix = 0;
      iy += frameHeight;
    }
    if (ix + frameWidth > w || iy + frameHeight > h) return false;
    at(i, static_cast<int>(ix), static_cast<int>(iy));
    ix += frameWidth;
  }
  return true;
}

c_Image* c_Image::p_Init2(gxtkSurface* surface, int x, int y, int frameWidth, int frameHeight,
                          int frameCount, int flags, c_Image* source, int srcX, int srcY,
                          int srcW, int srcH) {
  if (m_surface) bbError("Image already initialized");
  if (!WalkGrid(x, y, frameWidth, frameHeight, frameCount, srcW, srcH, [](int, int, int) {})) {
    bbError("Image frame outside surface");
  }
  m_surface = surface;
  m_source = source;
  m_width = frameWidth;
  m_height = frameHeight;
  m_frames = Array<c_Frame*>(frameCount);
  WalkGrid(x, y, frameWidth, frameHeight, frameCount, srcW, srcH, [&](int i, int fx, int fy) {
    m_frames[i] = (new c_Frame())->m_new(fx + srcX, fy + srcY);
  });
  p_ApplyFlags(flags);
  return this;
}

int c_Image::p_SetHandle(float x, float y) {
  m_tx = x;
  m_ty = y;
  m_flags &= ~MidHandle;
  return 0;
}

int c_Image::p_ApplyFlags(int flags) {
  m_flags = flags;
  int count = m_frames.Length();
  if (m_flags & XPadding) {
    for (int i = 0; i < count; ++i) m_frames[i]->m_x += 1;
    m_width -= 2;
  }
  if (m_flags & YPadding) {
    for (int i = 0; i < count; ++i) m_frames[i]->m_y += 1;
    m_height -= 2;
  }
  if (m_flags & MidHandle) {
    p_SetHandle(static_cast<float>(m_width) * 0.5f, static_cast<float>(m_height) * 0.5f);
  }
  if (count == 1 && m_frames[0]->m_x == 0 && m_frames[0]->m_y == 0 &&
      m_width == m_surface->Width() && m_height == m_surface->Height()) {
    m_flags |= FullFrame;
  }
  return 0;
}

void c_Image::mark() {
  Object::mark();
  gc_mark_q(m_surface.get());
  gc_mark_q(m_frames);
  gc_mark_q(m_source.get());
}

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

int bb_graphics_SetGraphicsDevice(gxtkGraphics* device) {
  bb_graphics_device = device;
  return 0;
}

int bb_graphics_BeginRender() {
  bb_graphics_renderDevice = bb_graphics_device.get();
  bb_graphics_context->m_matrixSp = 0;
  bb_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
  bb_graphics_SetColor(255, 255, 255);
  bb_graphics_SetAlpha(1);
  bb_graphics_SetBlend(0);
  bb_graphics_SetScissor(0, 0, static_cast<float>(bb_app__devWidth),
                         static_cast<float>(bb_app__devHeight));
  return 0;
}

int bb_graphics_EndRender() {
  bb_graphics_renderDevice = nullptr;
  return 0;
}

int bb_graphics_SetColor(float r, float g, float b) {
  c_GraphicsContext* c = bb_graphics_context;
  c->m_color_r = r;
  c->m_color_g = g;
  c->m_color_b = b;
  bb_graphics_renderDevice->SetColor(r, g, b);
  return 0;
}

int bb_graphics_SetAlpha(float alpha) {
  bb_graphics_context->m_alpha = alpha;
  bb_graphics_renderDevice->SetAlpha(alpha);
  return 0;
}

int bb_graphics_SetBlend(int blend) {
  bb_graphics_context->m_blend = blend;
  bb_graphics_renderDevice->SetBlend(blend);
  return 0;
}

int bb_graphics_SetScissor(float x, float y, float width, float height) {
  c_GraphicsContext* c = bb_graphics_context;
  c->m_scissor_x = x;
  c->m_scissor_y = y;
  c->m_scissor_width = width;
  c->m_scissor_height = height;
  bb_graphics_renderDevice->SetScissor(static_cast<int>(x), static_cast<int>(y),
                                       static_cast<int>(width), static_cast<int>(height));
  return 0;
}

int bb_graphics_SetFont(c_Image* font, int firstChar) {
  c_GraphicsContext* c = bb_graphics_context;
  if (!font) {
    if (!c->m_defaultFont) {
      c->m_defaultFont = bb_graphics_LoadImage("zeto_font.png", 96, c_Image::XPadding);
    }
    font = c->m_defaultFont;
    firstChar = 32;
    if (!font) {
      c->m_font = nullptr;
      c->m_firstChar = 32;
      return 0;
    }
  }
  c->m_font = font;
  c->m_firstChar = firstChar;
  return 0;
}

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------

int bb_graphics_SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) {
  StoreMatrix(bb_graphics_context, ix, iy, jx, jy, tx, ty);
  return 0;
}

int bb_graphics_SetMatrix2(Array<float> m) {
  bb_graphics_SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
  return 0;
}

Array<float> bb_graphics_GetMatrix() {
  Array<float> m(6);
  bb_graphics_GetMatrix2(m);
  return m;
}

int bb_graphics_GetMatrix2(Array<float> m) {
  c_GraphicsContext* c = bb_graphics_context;
  m[0] = c->m_ix;
  m[1] = c->m_iy;
  m[2] = c->m_jx;
  m[3] = c->m_jy;
  m[4] = c->m_tx;
  m[5] = c->m_ty;
  return 0;
}

int bb_graphics_Transform(float ix, float iy, float jx, float jy, float tx, float ty) {
  c_GraphicsContext* c = bb_graphics_context;
  float a = c->m_ix, b = c->m_iy, cc = c->m_jx, d = c->m_jy, e = c->m_tx, f = c->m_ty;
  bb_graphics_SetMatrix(ix * a + iy * cc, ix * b + iy * d,
                        jx * a + jy * cc, jx * b + jy * d,
                        tx * a + ty * cc + e, tx * b + ty * d + f);
  return 0;
}

int bb_graphics_Transform2(Array<float> m) {
  bb_graphics_Transform(m[0], m[1], m[2], m[3], m[4], m[5]);
  return 0;
}

int bb_graphics_Translate(float x, float y) {
  bb_graphics_Transform(1, 0, 0, 1, x, y);
  return 0;
}

int bb_graphics_Scale(float x, float y) {
  bb_graphics_Transform(x, 0, 0, y, 0, 0);
  return 0;
}

int bb_graphics_Rotate(float degrees) {
  float c, s;
  RotationOf(degrees, &c, &s);
  bb_graphics_Transform(c, -s, s, c, 0, 0);
  return 0;
}

int bb_graphics_PushMatrix() {
  PushCurrent(bb_graphics_context);
  return 0;
}

int bb_graphics_PopMatrix() {
  PopCurrent(bb_graphics_context);
  return 0;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

int bb_graphics_DrawRect(float x, float y, float w, float h) {
  bb_graphics_context->p_Validate();
  bb_graphics_renderDevice->DrawRect(x, y, w, h);
  return 0;
}

int bb_graphics_DrawLine(float x1, float y1, float x2, float y2) {
  bb_graphics_context->p_Validate();
  bb_graphics_renderDevice->DrawLine(x1, y1, x2, y2);
  return 0;
}

int bb_graphics_DrawOval(float x, float y, float w, float h) {
  bb_graphics_context->p_Validate();
  bb_graphics_renderDevice->DrawOval(x, y, w, h);
  return 0;
}

int bb_graphics_DrawPoly(Array<float> verts) {
  bb_graphics_context->p_Validate();
  bb_graphics_renderDevice->DrawPoly(verts);
  return 0;
}

int bb_graphics_DrawPoly2(Array<float> verts, c_Image* image, int frame) {
  c_Frame* f = image->m_frames[frame];
  bb_graphics_context->p_Validate();
  bb_graphics_renderDevice->DrawPoly2(verts, image->m_surface, f->m_x, f->m_y);
  return 0;
}

namespace {

// One frame of the image with its top-left corner at (x, y). A full-frame
// image has one frame covering its surface, so its frame is not looked up.
inline void DrawFrame(c_Image* image, int frame, float x, float y) {
  if (image->m_flags & c_Image::FullFrame) {
    bb_graphics_renderDevice->DrawSurface(image->m_surface, x, y);
  } else {
    c_Frame* f = image->m_frames[frame];
    bb_graphics_renderDevice->DrawSurface2(image->m_surface, x, y, f->m_x, f->m_y,
                                           image->m_width, image->m_height);
  }
}

}  // namespace

int bb_graphics_DrawImage(c_Image* image, float x, float y, int frame) {
  bb_graphics_context->p_Validate();
  DrawFrame(image, frame, x - image->m_tx, y - image->m_ty);
  return 0;
}

int bb_graphics_DrawImage2(c_Image* image, float x, float y, float rotation, float scaleX,
                           float scaleY, int frame) {
  c_GraphicsContext* c = bb_graphics_context;

  // Push, Translate(x, y), Rotate(rotation), Scale(scaleX, scaleY),
  // Translate(-handle), validate, draw, Pop, done without the stack and in
  // one step: the products and sums are those of bb_graphics_Transform in
  // the same order, leaving out only the terms that multiply by 0 or 1
  // (exact), so the device gets the same matrix. The context's matrix is
  // left as it is, which is what the pop would restore; only the device
  // now holds another one.
  float a = c->m_ix, b = c->m_iy, cx = c->m_jx, d = c->m_jy;
  float e = x * a + y * cx + c->m_tx;
  float g = x * b + y * d + c->m_ty;
  float cs, sn;
  RotationOf(rotation, &cs, &sn);
  float ix = scaleX * (cs * a + -sn * cx);
  float iy = scaleX * (cs * b + -sn * d);
  float jx = scaleY * (sn * a + cs * cx);
  float jy = scaleY * (sn * b + cs * d);
  float hx = -image->m_tx;
  float hy = -image->m_ty;
  bb_graphics_renderDevice->SetMatrix(ix, iy, jx, jy, hx * ix + hy * jx + e, hx * iy + hy * jy + g);
  DrawFrame(image, frame, 0, 0);  // the handle is in the matrix
  c->m_matDirty = 1;          // the device does not have the context's matrix
  return 0;
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

c_Image* bb_graphics_LoadImage(const String& path, int frameCount, int flags) {
  gxtkSurface* surface = bb_graphics_device->LoadSurface(bb_data_FixDataPath(path));
  if (!surface) return nullptr;
  return (new c_Image())->m_new()->p_Init(surface, frameCount, flags);
}

c_Image* bb_graphics_LoadImage2(const String& path, int frameWidth, int frameHeight,
                                int frameCount, int flags) {
  gxtkSurface* surface = bb_graphics_device->LoadSurface(bb_data_FixDataPath(path));
  if (!surface) return nullptr;
  return bb_graphics_GridImage(surface, frameWidth, frameHeight, frameCount, flags);
}

c_Image* bb_graphics_GridImage(gxtkSurface* surface, int frameWidth, int frameHeight,
                               int frameCount, int flags) {
  const int w = surface->Width(), h = surface->Height();
  if (!WalkGrid(0, 0, frameWidth, frameHeight, frameCount, w, h, [](int, int, int) {})) {
    surface->Discard();
    return nullptr;
  }
  return (new c_Image())->m_new()->p_Init2(surface, 0, 0, frameWidth, frameHeight, frameCount,
                                           flags, nullptr, 0, 0, w, h);
}

int bb_graphics_DecodeImageAhead(const String& path) {
  if (BBGlfwGame* host = BBGlfwGame::_glfwGame) host->DecodeImageAhead(bb_data_FixDataPath(path));
  return 0;
}

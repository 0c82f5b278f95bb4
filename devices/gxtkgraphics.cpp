// The graphics device: batching, primitives, blend, scissor, read-back, and
// the surfaces' retained pixels and lazily made textures.
#include "devices/gxtkgraphics.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/readers.h"
#include "host/glfwgame.h"
#include "platform/platform.h"

bool gxtk_rejectNonPow2Textures = false;

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Smallest power of two that is not below n (1 for n <= 1).
int Pow2Size(int n) {
  int size = 1;
  while (size < n) size *= 2;
  return size;
}

bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

int FormatForDepth(int depth) {
  switch (depth) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
  }
}

// True when rows 0 .. h-1 of w words, row i at offset + i*pitch, all lie
// inside an array of `length` words.
bool RowsInside(int length, int w, int h, int offset, int pitch) {
  if (w <= 0 || h <= 0) return false;
  long long first = offset;
  long long last = offset + static_cast<long long>(h - 1) * pitch;
  long long lo = first < last ? first : last;
  long long hi = first < last ? last : first;
  return lo >= 0 && hi + w <= length;
}

// The GL driver allocates and frees a scratch block for every draw call.
// With the C library's default trim threshold that block is given back to
// the system after each draw and faulted in again at the next; keeping up
// to 32 MiB of freed memory makes a frame's draw calls fault-free.
void KeepFreedMemory() {
  static bool done = false;
  if (done) return;
  done = true;
  bb_platform_KeepFreedMemory(32 * 1024 * 1024);
}

// Surfaces whose textures are not full yet, oldest first. A surface leaves
// the list when its upload is done, when it is discarded or destroyed, and
// when its context is gone (its next Bind starts again). Never destroyed:
// surfaces the collector frees at exit still look themselves up in it.
std::vector<gxtkSurface*>& pendingUploads = *new std::vector<gxtkSurface*>;

void CurrentWindowSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  BBGlfwGame* host = BBGlfwGame::_glfwGame;
  if (host && host->Window()) glfwGetWindowSize(host->Window(), width, height);
}

}  // namespace

// ---------------------------------------------------------------------------
// gxtkGraphics: construction and frame
// ---------------------------------------------------------------------------

gxtkGraphics::gxtkGraphics()
    : width(0), height(0), color(0), colorStale(false), r(0), g(0), b(0), alpha(0),
      ix(1), iy(0), jx(0), jy(1), tx(0), ty(0), tformed(false),
      primType(0), vertCount(0), primSurf(nullptr), drawCalls(0), texturing(false) {
  KeepFreedMemory();
  CurrentWindowSize(&width, &height);
  for (int q = 0; q < GXTK_MAX_QUADS; ++q) {
    uint16_t v = static_cast<uint16_t>(q * 4);
    uint16_t* k = &quadIndices[q * 6];
    k[0] = v;
    k[1] = v + 1;
    k[2] = v + 2;
    k[3] = v;
    k[4] = v + 2;
    k[5] = v + 3;
  }
}

int gxtkGraphics::Width() { return width; }
int gxtkGraphics::Height() { return height; }

int gxtkGraphics::BeginRender() {
  gxtkSurface::UploadPending(GXTK_UPLOAD_SLICE_BYTES);
  CurrentWindowSize(&width, &height);

  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);  // y grows downward
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(gxtkVertex), &vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(gxtkVertex), &vertices[0].u);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(gxtkVertex), &vertices[0].color);

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  texturing = false;

  vertCount = 0;
  return 1;
}

void gxtkGraphics::EndRender() { Flush(); }

void gxtkGraphics::DiscardGraphics() {}

// ---------------------------------------------------------------------------
// gxtkGraphics: surfaces
// ---------------------------------------------------------------------------

gxtkSurface* gxtkGraphics::LoadSurface(const String& path) {
  gxtkSurface* surface = new gxtkSurface();
  if (!LoadSurface__UNSAFE__(surface, path)) return nullptr;
  surface->BindAhead();
  return surface;
}

gxtkSurface* gxtkGraphics::CreateSurface(int width, int height) {
  gxtkSurface* surface = new gxtkSurface();
  surface->SetData(nullptr, width, height, 4);
  surface->Bind();
  return surface;
}

bool gxtkGraphics::LoadSurface__UNSAFE__(gxtkSurface* surface, const String& path) {
  BBGlfwGame* host = BBGlfwGame::_glfwGame;
  if (!host) return false;
  int w = 0, h = 0, depth = 0;
  unsigned char* data = host->LoadSurfacePixels(path, &w, &h, &depth);
  if (!data) return false;
  surface->SetData(data, w, h, depth, true);
  surface->path = path;
  return true;
}

// ---------------------------------------------------------------------------
// gxtkGraphics: state
// ---------------------------------------------------------------------------

int gxtkGraphics::Cls(float r, float g, float b) {
  vertCount = 0;  // pending vertices are dropped, never drawn
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  return 0;
}

int gxtkGraphics::SetAlpha(float alpha) {
  this->alpha = alpha;
  colorStale = true;
  return 0;
}

int gxtkGraphics::SetColor(float r, float g, float b) {
  this->r = r;
  this->g = g;
  this->b = b;
  colorStale = true;
  return 0;
}

int gxtkGraphics::SetBlend(int blend) {
  Flush();
  if (blend == 1) {
    glBlendFunc(GL_ONE, GL_ONE);  // additive
  } else {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied alpha
  }
  return 0;
}

int gxtkGraphics::SetScissor(int x, int y, int w, int h) {
  Flush();
  if (x == 0 && y == 0 && w == Width() && h == Height()) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, Height() - y - h, w, h);  // GL counts rows from the bottom
  }
  return 0;
}

int gxtkGraphics::SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) {
  this->ix = ix;
  this->iy = iy;
  this->jx = jx;
  this->jy = jy;
  this->tx = tx;
  this->ty = ty;
  tformed = !gxtkIsIdentity(ix, iy, jx, jy, tx, ty);
  return 0;
}

// ---------------------------------------------------------------------------
// gxtkGraphics: batching
// ---------------------------------------------------------------------------

void gxtkGraphics::Flush() {
  if (vertCount == 0) return;
  // Texturing is switched only when a batch differs from the previous one
  // in being textured: every switch makes the driver re-derive its
  // fixed-function programs.
  if (primSurf) {
    if (!texturing) glEnable(GL_TEXTURE_2D);
    texturing = true;
    primSurf->Bind();
  } else if (texturing) {
    glDisable(GL_TEXTURE_2D);
    texturing = false;
  }
  switch (primType) {
    case GXTK_POINTS:
      glDrawArrays(GL_POINTS, 0, vertCount);
      ++drawCalls;
      break;
    case GXTK_LINES:
      glDrawArrays(GL_LINES, 0, vertCount);
      ++drawCalls;
      break;
    case GXTK_TRIANGLES:
      glDrawArrays(GL_TRIANGLES, 0, vertCount);
      ++drawCalls;
      break;
    case GXTK_QUADS: {
      // The vertex range is known, so the driver need not scan the indices.
      // An OpenGL 1.2 call: asked of the driver (Windows' GL library
      // exports only 1.1), plain glDrawElements where it has none.
      static PFNGLDRAWRANGEELEMENTSPROC drawRange =
          reinterpret_cast<PFNGLDRAWRANGEELEMENTSPROC>(glfwGetProcAddress("glDrawRangeElements"));
      if (drawRange) {
        drawRange(GL_TRIANGLES, 0, vertCount - 1, vertCount / 4 * 6, GL_UNSIGNED_SHORT, quadIndices);
      } else {
        glDrawElements(GL_TRIANGLES, vertCount / 4 * 6, GL_UNSIGNED_SHORT, quadIndices);
      }
      ++drawCalls;
      break;
    }
    default:  // polygons of primType corners, one fan each
      for (int j = 0; j < vertCount; j += primType) {
        glDrawArrays(GL_TRIANGLE_FAN, j, primType);
        ++drawCalls;
      }
      break;
  }
  vertCount = 0;
}

// ---------------------------------------------------------------------------
// gxtkGraphics: primitives
// ---------------------------------------------------------------------------

int gxtkGraphics::DrawPoint(float x, float y) {
  gxtkVertex* v = Begin(GXTK_POINTS, 1, nullptr);
  Emit(v, x, y, PackedColor());
  v->x += 0.5f;  // the centre of the pixel
  v->y += 0.5f;
  return 0;
}

int gxtkGraphics::DrawLine(float x1, float y1, float x2, float y2) {
  const uint32_t c = PackedColor();
  gxtkVertex* v = Begin(GXTK_LINES, 2, nullptr);
  Emit(&v[0], x1, y1, c);
  Emit(&v[1], x2, y2, c);
  for (int i = 0; i < 2; ++i) {
    v[i].x += 0.5f;
    v[i].y += 0.5f;
  }
  return 0;
}

int gxtkGraphics::DrawRect(float x, float y, float w, float h) {
  EmitQuad(Begin(GXTK_QUADS, 4, nullptr), x, y, x + w, y + h);
  return 0;
}

int gxtkGraphics::DrawOval(float x, float y, float w, float h) {
  float xr = w * 0.5f;
  float yr = h * 0.5f;
  float cx = x + xr;
  float cy = y + yr;

  // Enough segments that no edge spans much more than a pixel.
  float size = tformed ? std::sqrt((xr * ix) * (xr * ix) + (xr * iy) * (xr * iy)) +
                             std::sqrt((yr * jx) * (yr * jx) + (yr * jy) * (yr * jy))
                       : std::fabs(xr) + std::fabs(yr);
  int segs;
  if (!(size >= 12.0f)) {  // n <= 11, NaN included
    segs = 12;
  } else if (size >= 1025.0f) {
    segs = GXTK_MAX_VERTICES;
  } else {
    segs = static_cast<int>(size) & ~3;
  }

  const uint32_t c = PackedColor();
  gxtkVertex* v = Begin(segs, segs, nullptr);
  for (int i = 0; i < segs; ++i) {
    float theta = static_cast<float>(i) * 6.2831854820251465f / static_cast<float>(segs);
    Emit(&v[i], cx + std::cos(theta) * xr, cy - std::sin(theta) * yr, c);
  }
  return 0;
}

int gxtkGraphics::DrawPoly(Array<float> verts) {
  int n = verts.Length() / 2;
  if (n < 1 || n > GXTK_MAX_VERTICES) return 0;
  const float* p = verts.Data();
  const uint32_t c = PackedColor();
  gxtkVertex* v = Begin(n, n, nullptr);
  for (int i = 0; i < n; ++i) Emit(&v[i], p[i * 2], p[i * 2 + 1], c);
  return 0;
}

int gxtkGraphics::DrawPoly2(Array<float> verts, gxtkSurface* surface, int srcx, int srcy) {
  int n = verts.Length() / 4;
  if (n < 1 || n > GXTK_MAX_VERTICES) return 0;
  const float* p = verts.Data();
  const uint32_t c = PackedColor();
  gxtkVertex* v = Begin(n, n, surface);
  for (int i = 0; i < n; ++i) {
    const float* q = &p[i * 4];
    Emit(&v[i], q[0], q[1], c);
    v[i].u = (q[2] + srcx) * surface->uscale;
    v[i].v = (q[3] + srcy) * surface->vscale;
  }
  return 0;
}

int gxtkGraphics::DrawSurface(gxtkSurface* surface, float x, float y) {
  float w = static_cast<float>(surface->width);
  float h = static_cast<float>(surface->height);
  float u1 = w * surface->uscale;
  float v1 = h * surface->vscale;
  EmitTexturedQuad(Begin(GXTK_QUADS, 4, surface), x, y, x + w, y + h, 0, 0, u1, v1);
  return 0;
}

int gxtkGraphics::DrawSurface2(gxtkSurface* surface, float x, float y, int srcx, int srcy,
                               int srcw, int srch) {
  float w = static_cast<float>(srcw);
  float h = static_cast<float>(srch);
  float u0 = srcx * surface->uscale;
  float u1 = (srcx + srcw) * surface->uscale;
  float v0 = srcy * surface->vscale;
  float v1 = (srcy + srch) * surface->vscale;
  EmitTexturedQuad(Begin(GXTK_QUADS, 4, surface), x, y, x + w, y + h, u0, v0, u1, v1);
  return 0;
}

// ---------------------------------------------------------------------------
// gxtkGraphics: pixels
// ---------------------------------------------------------------------------

int gxtkGraphics::ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset,
                             int pitch) {
  if (!RowsInside(pixels.Length(), w, h, offset, pitch)) return 0;
  Flush();
  uint32_t* rows = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * w * h));
  if (!rows) return 0;
  glReadPixels(x, height - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows);
  int* out = pixels.Data();
  for (int i = 0; i < h; ++i) {  // GL's bottom row is our last
    memcpy(&out[offset + i * pitch], &rows[(h - 1 - i) * w], sizeof(uint32_t) * w);
  }
  free(rows);
  return 0;
}

int gxtkGraphics::WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w,
                               int h, int offset, int pitch) {
  if (surface->format != GL_RGBA) return 0;
  if (!RowsInside(pixels.Length(), w, h, offset, pitch)) return 0;
  if (x < 0 || y < 0 || x > surface->width - w || y > surface->height - h) return 0;
  surface->SetSubData(x, y, w, h, reinterpret_cast<const uint32_t*>(&pixels.Data()[offset]),
                      pitch);
  return 0;
}

// ---------------------------------------------------------------------------
// gxtkSurface
// ---------------------------------------------------------------------------

gxtkSurface::gxtkSurface()
    : data(nullptr), width(0), height(0), depth(0), format(0), seq(-1), texture(0),
      uscale(0), vscale(0), uploadedRows(0) {}

gxtkSurface::~gxtkSurface() {
  ForgetUpload();
  // A texture of an older context died with it.
  if (seq != -1 && seq == glfwGraphicsSeq) glDeleteTextures(1, &texture);
  free(data);
}

int gxtkSurface::Discard() {
  if (seq != -1 && seq == glfwGraphicsSeq) {
    glDeleteTextures(1, &texture);
    seq = -1;
  }
  ForgetUpload();
  free(data);
  data = nullptr;
  path = String();  // a discarded surface is not read again
  return 0;
}

int gxtkSurface::Width() { return width; }
int gxtkSurface::Height() { return height; }
bool gxtkSurface::Loaded() { return true; }
void gxtkSurface::OnUnsafeLoadComplete() { BindAhead(); }

void gxtkSurface::SetData(unsigned char* data, int width, int height, int depth,
                          bool premultiplied) {
  if (this->data != data) free(this->data);  // a surface loaded again keeps no stale block
  this->data = data;
  this->width = width;
  this->height = height;
  this->depth = depth;
  format = FormatForDepth(depth);
  uploadedRows = 0;  // a whole image again
  if (data && !premultiplied) PremultiplyAlpha(data, width, height, depth);
}

bool gxtkSurface::Reload() {
  BBGlfwGame* host = BBGlfwGame::_glfwGame;
  int w = 0, h = 0, d = 0;
  unsigned char* pixels = host ? host->LoadSurfacePixels(path, &w, &h, &d) : nullptr;
  if (pixels && (w != width || h != height || d != depth)) {
    free(pixels);  // the file changed under us: not the image the texture was
    pixels = nullptr;
  }
  if (!pixels) return false;
  SetData(pixels, w, h, d, true);
  return true;
}

void gxtkSurface::SetSubData(int x, int y, int w, int h, const uint32_t* pixels, int pitch) {
  if (format != GL_RGBA) return;
  // A file's surface holds none of its pixels, or only the rows its
  // texture still lacks: it needs the whole image back first.
  if (path.Length() != 0 && (!data || uploadedRows > 0)) {
    int sent = uploadedRows;  // the texture keeps them; the rest still follows
    free(data);
    data = nullptr;
    Reload();
    uploadedRows = sent;
  }
  path = String();  // written to: the file no longer holds these pixels
  if (!data) {
    data = static_cast<unsigned char*>(calloc(static_cast<size_t>(width) * height, 4));
    if (!data) return;
  }
  for (int r = 0; r < h; ++r) {
    const uint32_t* src = &pixels[static_cast<long>(r) * pitch];
    unsigned char* dst = &data[(static_cast<size_t>(y + r) * width + x) * 4];
    for (int c = 0; c < w; ++c, dst += 4) {
      uint32_t p = src[c];
      uint32_t a = p >> 24;
      dst[0] = static_cast<unsigned char>((p >> 16 & 255) * a / 255);
      dst[1] = static_cast<unsigned char>((p >> 8 & 255) * a / 255);
      dst[2] = static_cast<unsigned char>((p & 255) * a / 255);
      dst[3] = static_cast<unsigned char>(a);
    }
  }
  if (seq != glfwGraphicsSeq) return;  // the next Bind uploads everything
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (w == width) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                    &data[static_cast<size_t>(y) * width * 4]);
  } else {
    for (int r = 0; r < h; ++r) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      &data[(static_cast<size_t>(y + r) * width + x) * 4]);
    }
  }
}

void gxtkSurface::Bind() {
  if (!BindTexture()) return;
  if (uploadedRows < height) Upload(LLONG_MAX);  // drawn before its upload was done
}

void gxtkSurface::BindAhead() {
  if (!BindTexture() || uploadedRows == height) return;
  Upload(GXTK_UPLOAD_SLICE_BYTES);
  if (uploadedRows < height &&
      std::find(pendingUploads.begin(), pendingUploads.end(), this) == pendingUploads.end()) {
    pendingUploads.push_back(this);
  }
}

bool gxtkSurface::BindTexture() {
  if (glfwGraphicsSeq == 0) return false;  // no context yet
  if (seq == glfwGraphicsSeq) {
    glBindTexture(GL_TEXTURE_2D, texture);
  } else {
    MakeTexture();
  }
  return true;
}

void gxtkSurface::UploadPending(long long bytes) {
  while (bytes > 0 && !pendingUploads.empty()) {
    gxtkSurface* s = pendingUploads.front();
    if (s->seq != glfwGraphicsSeq) {  // its context is gone; Bind starts again
      s->ForgetUpload();
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, s->texture);
    bytes -= s->Upload(bytes);
  }
}

void gxtkSurface::MakeTexture() {
  seq = glfwGraphicsSeq;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Errors left by earlier calls must not pass for a rejected size. A
  // context holds at most one flag per kind of error (eight kinds), so
  // eight reads clear them all; without a current context, Windows'
  // opengl32 reports an error on every read, and the loop must end anyway.
  for (int kinds = 0; kinds < 8 && glGetError() != GL_NO_ERROR; ++kinds) {
  }
  int texWidth = width;
  int texHeight = height;
  glTexImage2D(GL_TEXTURE_2D, 0, format, texWidth, texHeight, 0, format, GL_UNSIGNED_BYTE,
               nullptr);
  bool rejected = glGetError() != GL_NO_ERROR;
  if (gxtk_rejectNonPow2Textures && !(IsPow2(width) && IsPow2(height))) rejected = true;
  if (rejected) {
    texWidth = Pow2Size(width);
    texHeight = Pow2Size(height);
    glTexImage2D(GL_TEXTURE_2D, 0, format, texWidth, texHeight, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  uscale = 1.0f / texWidth;
  vscale = 1.0f / texHeight;

  if (path.Length() != 0 && uploadedRows > 0) {  // rows an upload left behind: not enough
    free(data);
    data = nullptr;
  }
  if (!data && path.Length() != 0) Reload();  // a rebuild after a new window
  if (!data || width <= 0) {
    uploadedRows = height;  // nothing to upload
    return;
  }
  uploadedRows = 0;
}

long long gxtkSurface::Upload(long long bytes) {
  long long rowBytes = static_cast<long long>(width) * depth;
  int left = height - uploadedRows;  // the rows still to send, at the top
  int rows = left;
  if (bytes / rowBytes < rows) rows = std::max(1, static_cast<int>(bytes / rowBytes));
  int top = left - rows;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, width, rows, format, GL_UNSIGNED_BYTE,
                  &data[top * rowBytes]);
  uploadedRows += rows;
  // The file holds a file's pixels: what the texture has is let go of at
  // once (bottom rows first, so the block only shrinks), and a large image
  // never sits in memory twice beside its texture for long.
  if (path.Length() != 0) {
    if (top == 0) {
      free(data);
      data = nullptr;
    } else if (void* kept = realloc(data, top * rowBytes)) {
      data = static_cast<unsigned char*>(kept);
    }
  }
  if (uploadedRows == height) ForgetUpload();
  return rows * rowBytes;
}

void gxtkSurface::ForgetUpload() {
  auto it = std::find(pendingUploads.begin(), pendingUploads.end(), this);
  if (it != pendingUploads.end()) pendingUploads.erase(it);
}

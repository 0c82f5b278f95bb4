// The graphics device: a batching 2D renderer on fixed-function OpenGL 1.x.
//
// gxtkGraphics is the program's one renderer. Every drawing call computes
// its corner points, maps them through the current 2D matrix on the CPU
// (skipped while the matrix is the identity), and appends finished vertices
// (position, texture coordinate, premultiplied packed colour) to one
// client-side array of GXTK_MAX_VERTICES. The batch is drawn with one GL call
// (one per polygon for fans of five or more corners) when it has to end: the
// primitive type or the texture changes, it would overflow, or blend,
// scissor, ReadPixels or EndRender need the pending vertices on screen.
// Quads share one fixed index table, so each quad costs four vertices.
//
// gxtkSurface is an image as a GL texture, created lazily by Bind, and the
// premultiplied pixels it is made from (malloc'd; freed by Discard or the
// destructor). A texture is valid only in the GL context that made it:
// each surface records the host's glfwGraphicsSeq at creation and rebuilds
// its texture whenever the host has since created a new window. A surface
// loaded from a file lets go of its pixels once they are uploaded and reads
// the file again for a rebuild (or for WritePixels2, after which it keeps
// them: the file no longer matches); a created surface keeps its pixels.
//
// Uploads are spread over frames: a surface made while a context exists
// gets its texture at once but fills it with at most GXTK_UPLOAD_SLICE_BYTES
// of rows; every BeginRender then fills pending textures with that much
// more, oldest first, so a large image never stalls one loading step. A
// surface drawn (or bound) before it is full is filled at once. Rows go
// bottom first, and a loaded surface shrinks its pixel block as they go.
//
// Ownership: the device and the surfaces are collected objects. The device
// keeps a plain pointer to the surface of the pending batch; the batch is
// always flushed by EndRender, and the collector runs only between host
// events, so that pointer never outlives its surface while vertices are
// pending. Main thread only (it owns the GL context).
//
// Limits: GXTK_MAX_VERTICES (1024) vertices per batch, so at most 256 quads
// per draw call; polygons of 1 to 1024 corners.
//
// Process-wide effect: the first device raises the C library's trim
// threshold to 32 MiB, because the GL driver allocates and frees a scratch
// block at every draw call and would otherwise fault it in afresh each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/object.h"

class gxtkSurface;

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const int GXTK_MAX_VERTICES = 1024;                        // vertices per batch
const int GXTK_MAX_QUADS = GXTK_MAX_VERTICES / 4;           // 256 quads per batch
const int GXTK_QUAD_INDICES = GXTK_MAX_QUADS * 6;           // 1536 entries
// Texture bytes uploaded at load and per frame (at least one row): about a
// millisecond of the software driver's copying.
const int GXTK_UPLOAD_SLICE_BYTES = 1 << 20;

// Primitive types of a batch; any n >= 5 is a fan of n vertices (one polygon).
enum {
  GXTK_POINTS = 1,
  GXTK_LINES = 2,
  GXTK_TRIANGLES = 3,
  GXTK_QUADS = 4,
};

// Test switch: when set, Bind treats a texture whose size is not a power of
// two as rejected by the driver, so the power-of-two retry runs on drivers
// that accept any size. Never set by the program.
extern bool gxtk_rejectNonPow2Textures;

// ---------------------------------------------------------------------------
// Vertex
// ---------------------------------------------------------------------------

// One batch vertex, as the three GL client arrays read it (stride 20).
struct gxtkVertex {
  float x, y;      // window pixels, origin top-left
  float u, v;      // texture coordinates (unused by untextured batches)
  uint32_t color;  // premultiplied; bytes R, G, B, A in memory order
};
static_assert(sizeof(gxtkVertex) == 20, "the GL arrays are set up with stride 20");
static_assert(offsetof(gxtkVertex, u) == 8 && offsetof(gxtkVertex, v) == 12,
              "a quad corner's x, y, u, v are written as one block");

// Floats side by side in one register, so that the per-sprite arithmetic
// (corners of a quad, a matrix's entries, colour channels) runs four lanes
// at a time.
typedef float gxtkFloat4 __attribute__((vector_size(16)));
typedef float gxtkFloat2 __attribute__((vector_size(8)));
typedef int gxtkInt4 __attribute__((vector_size(16)));

// True when the matrix is exactly the identity (float comparison: -0
// counts as 0, NaN as different). Two vector comparisons instead of six
// scalar ones, each a branch or a flag shuffle.
inline bool gxtkIsIdentity(float ix, float iy, float jx, float jy, float tx, float ty) {
  gxtkInt4 differs = (gxtkFloat4{ix, iy, jx, jy} != gxtkFloat4{1, 0, 0, 1}) |
                     (gxtkFloat4{tx, ty, 0, 0} != gxtkFloat4{});
  gxtkInt4 folded = differs | __builtin_shufflevector(differs, differs, 2, 3, 0, 1);
  return (folded[0] | folded[1]) == 0;
}

// ---------------------------------------------------------------------------
// gxtkGraphics
// ---------------------------------------------------------------------------

class gxtkGraphics : public Object {
 public:
  int width;                 // window size in pixels, read at construction
  int height;                //   and at every BeginRender
  uint32_t color;            // current vertex colour, packed and premultiplied;
                             //   valid while colorStale is false
  bool colorStale;           // colour or alpha changed since the last packing: packed
                             //   at the next vertex, once however many changes came
  float r, g, b;             // current colour, 0..255
  float alpha;               // current alpha, 0..1
  float ix, iy, jx, jy, tx, ty;  // current matrix: (x,y) -> (x*ix + y*jx + tx, x*iy + y*jy + ty)
  bool tformed;              // the matrix is not the identity
  gxtkVertex vertices[GXTK_MAX_VERTICES];       // the batch
  uint16_t quadIndices[GXTK_QUAD_INDICES];      // quad q: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3
  int primType;              // primitive type of the batch (GXTK_POINTS ... or n)
  int vertCount;             // vertices in the batch
  gxtkSurface* primSurf;     // texture of the batch, or null; see Ownership above
  long long drawCalls;       // GL draw calls issued since construction (never reset)
  bool texturing;            // GL_TEXTURE_2D as last set: on from a textured batch
                             //   until an untextured one or the next BeginRender

  gxtkGraphics();

  virtual int Width();
  virtual int Height();
  virtual int BeginRender();  // always 1: render normally
  virtual void EndRender();
  virtual void DiscardGraphics();
  // Loads an image file through the host; null when it cannot be read.
  virtual gxtkSurface* LoadSurface(const String& path);
  // A blank RGBA surface with no retained pixels.
  virtual gxtkSurface* CreateSurface(int width, int height);
  // Fills `surface` from the file without any GL call; false on failure.
  virtual bool LoadSurface__UNSAFE__(gxtkSurface* surface, const String& path);

  virtual int Cls(float r, float g, float b);  // drops the pending batch
  virtual int SetAlpha(float alpha);
  virtual int SetColor(float r, float g, float b);
  virtual int SetBlend(int blend);             // 1 additive, otherwise alpha
  virtual int SetScissor(int x, int y, int w, int h);  // top-left origin
  virtual int SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty);

  virtual int DrawPoint(float x, float y);
  virtual int DrawRect(float x, float y, float w, float h);
  virtual int DrawLine(float x1, float y1, float x2, float y2);
  virtual int DrawOval(float x, float y, float w, float h);
  virtual int DrawPoly(Array<float> verts);  // x,y pairs
  virtual int DrawPoly2(Array<float> verts, gxtkSurface* surface, int srcx, int srcy);  // x,y,u,v
  virtual int DrawSurface(gxtkSurface* surface, float x, float y);
  virtual int DrawSurface2(gxtkSurface* surface, float x, float y, int srcx, int srcy,
                           int srcw, int srch);

  // Pixels are 32-bit ARGB words; row i of the rectangle goes to (or comes
  // from) pixels[offset + i*pitch]. Requests whose rows do not lie inside
  // the array (or, for WritePixels2, whose rectangle leaves the surface)
  // do nothing.
  virtual int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch);
  virtual int WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w, int h,
                           int offset, int pitch);

  // Batching step: room for `count` vertices of `type` textured with
  // `surface`, flushing first when the batch cannot take them. The caller
  // fills the returned vertices.
  gxtkVertex* Begin(int type, int count, gxtkSurface* surface) {
    if (type != primType || surface != primSurf || vertCount + count > GXTK_MAX_VERTICES) {
      Flush();
      primType = type;
      primSurf = surface;
    }
    gxtkVertex* v = &vertices[vertCount];
    vertCount += count;
    return v;
  }
  void Flush();  // draws and empties a non-empty batch

  // The current colour as vertices carry it. Most sprites change both
  // colour and alpha, so packing waits for the first vertex after a change.
  uint32_t PackedColor() {
    if (colorStale) PackColor();
    return color;
  }

 private:
  // Each channel premultiplied, truncated toward zero and kept inside its
  // byte, so an out-of-range colour cannot spill into its neighbours. All
  // four at once, each byte shifted into place pairwise: no branch and no
  // trip through memory.
  void PackColor() {
    const gxtkFloat4 zero = {}, top = {255.0f, 255.0f, 255.0f, 255.0f};
    gxtkFloat4 c = gxtkFloat4{r, g, b, 255.0f} * alpha;
    c = c > zero ? c : zero;  // NaN too
    c = c < top ? c : top;
    gxtkInt4 i = __builtin_convertvector(c, gxtkInt4);  // 0..255 each
    gxtkInt4 pairs = __builtin_shufflevector(i, i, 0, 2, 0, 2) |
                     __builtin_shufflevector(i, i, 1, 3, 1, 3) << 8;  // R|G<<8, B|A<<8
    color = static_cast<uint32_t>(pairs[0] | pairs[1] << 16);
    colorStale = false;
  }
  // Maps (x, y) through the matrix and writes position and colour c.
  void Emit(gxtkVertex* v, float x, float y, uint32_t c) const {
    if (tformed) {
      v->x = x * ix + y * jx + tx;
      v->y = x * iy + y * jy + ty;
    } else {
      v->x = x;
      v->y = y;
    }
    v->color = c;
  }
  // The corners (x0,y0) (x1,y0) (x1,y1) (x0,y1) of an axis-aligned box
  // through the matrix, laid out as the vertices hold them: c01 = (x, y) of
  // corners 0 and 1, c23 of corners 2 and 3. Each lane is the very float
  // Emit gives for that corner (same products, same order of sums); the
  // matrix is tested once per quad and applied to two corners at a time.
  void QuadCorners(float x0, float y0, float x1, float y1, gxtkFloat4* c01,
                   gxtkFloat4* c23) const {
    if (tformed) {
      const gxtkFloat4 i = {ix, iy, ix, iy}, j = {jx, jy, jx, jy}, t = {tx, ty, tx, ty};
      *c01 = gxtkFloat4{x0, x0, x1, x1} * i + y0 * j + t;
      *c23 = gxtkFloat4{x1, x1, x0, x0} * i + y1 * j + t;
    } else {
      *c01 = gxtkFloat4{x0, y0, x1, y0};
      *c23 = gxtkFloat4{x1, y1, x0, y1};
    }
  }
  // An untextured quad: positions and colour (texture coordinates are left
  // as they are).
  void EmitQuad(gxtkVertex* v, float x0, float y0, float x1, float y1) {
    gxtkFloat4 c01, c23;
    QuadCorners(x0, y0, x1, y1, &c01, &c23);
    gxtkFloat2 xy0 = __builtin_shufflevector(c01, c01, 0, 1);
    gxtkFloat2 xy1 = __builtin_shufflevector(c01, c01, 2, 3);
    gxtkFloat2 xy2 = __builtin_shufflevector(c23, c23, 0, 1);
    gxtkFloat2 xy3 = __builtin_shufflevector(c23, c23, 2, 3);
    const uint32_t c = PackedColor();  // read once: the stores below may alias it
    memcpy(&v[0].x, &xy0, sizeof xy0);  // x, y are contiguous
    memcpy(&v[1].x, &xy1, sizeof xy1);
    memcpy(&v[2].x, &xy2, sizeof xy2);
    memcpy(&v[3].x, &xy3, sizeof xy3);
    v[0].color = v[1].color = v[2].color = v[3].color = c;
  }
  // A textured quad: corner k gets texture coordinate (u0,v0) (u1,v0)
  // (u1,v1) (u0,v1). Each vertex's x, y, u, v is assembled in a register
  // and written as one 16-byte block.
  void EmitTexturedQuad(gxtkVertex* v, float x0, float y0, float x1, float y1, float u0,
                        float v0, float u1, float v1) {
    gxtkFloat4 c01, c23;
    QuadCorners(x0, y0, x1, y1, &c01, &c23);
    const gxtkFloat4 uv01 = {u0, v0, u1, v0};
    const gxtkFloat4 uv23 = {u1, v1, u0, v1};
    gxtkFloat4 xyuv0 = __builtin_shufflevector(c01, uv01, 0, 1, 4, 5);
    gxtkFloat4 xyuv1 = __builtin_shufflevector(c01, uv01, 2, 3, 6, 7);
    gxtkFloat4 xyuv2 = __builtin_shufflevector(c23, uv23, 0, 1, 4, 5);
    gxtkFloat4 xyuv3 = __builtin_shufflevector(c23, uv23, 2, 3, 6, 7);
    const uint32_t c = PackedColor();  // read once: the stores below may alias it
    memcpy(&v[0].x, &xyuv0, sizeof xyuv0);  // x, y, u, v are contiguous
    memcpy(&v[1].x, &xyuv1, sizeof xyuv1);
    memcpy(&v[2].x, &xyuv2, sizeof xyuv2);
    memcpy(&v[3].x, &xyuv3, sizeof xyuv3);
    v[0].color = v[1].color = v[2].color = v[3].color = c;
  }
};

// ---------------------------------------------------------------------------
// gxtkSurface
// ---------------------------------------------------------------------------

class gxtkSurface : public Object {
 public:
  unsigned char* data;  // premultiplied pixels (malloc'd, owned), or null; see above
  int width;            // size in pixels
  int height;
  int depth;            // bytes per pixel, 1..4
  int format;           // GL pixel format for depth
  int seq;              // glfwGraphicsSeq when the texture was made; -1: no texture
  unsigned int texture; // GL texture name, valid while seq == glfwGraphicsSeq
  float uscale;         // 1 / allocated texture width
  float vscale;         // 1 / allocated texture height
  String path;          // file the pixels are read from again; "" keeps them
  int uploadedRows;     // rows in the texture, counted from the bottom; below
                        //   height while the upload is spread over frames (a
                        //   file's surface then keeps only the rows above)

  gxtkSurface();
  ~gxtkSurface() override;

  virtual int Discard();  // deletes a current texture, frees the pixels
  virtual int Width();
  virtual int Height();
  virtual bool Loaded();  // always true
  virtual void OnUnsafeLoadComplete();

  // Adopts a malloc'd buffer of width*height*depth bytes in file order and
  // premultiplies it (depth 2 and 4) unless it comes premultiplied.
  void SetData(unsigned char* data, int width, int height, int depth, bool premultiplied = false);
  // Writes ARGB words (premultiplied on the way) into an RGBA surface and
  // its texture when that is current; other formats are left alone.
  void SetSubData(int x, int y, int w, int h, const uint32_t* pixels, int pitch);
  // Makes the texture current, creating and uploading it when this
  // context has none yet, and finishing an upload spread over frames.
  // Does nothing before the first window.
  void Bind();
  // Like Bind, but uploads only the first GXTK_UPLOAD_SLICE_BYTES and
  // leaves the rest to UploadPending. Used when a surface is made.
  void BindAhead();
  // Uploads up to `bytes` (at least one row) of the pending textures of
  // the current context, oldest first. Called by BeginRender.
  static void UploadPending(long long bytes);

 private:
  bool Reload();         // reads `path` into data again; false when it cannot
  bool BindTexture();    // binds this context's texture, made when missing; false: no context
  void MakeTexture();    // a new texture of this context, bound, nothing uploaded
  long long Upload(long long bytes);  // next rows of data, bound; the bytes sent
  void ForgetUpload();   // off the pending list
};

// The graphics API: drawing state, the matrix stack, images and frames.
//
// Application code draws through the bb_graphics_* functions. They keep the
// drawing state in the one c_GraphicsContext (colour, alpha, blend, scissor,
// a 2D matrix with a growing push/pop stack, the current font), forward
// state to the device (gxtkGraphics) while a frame is being rendered, and
// send the matrix lazily: matrix functions touch only the context, and each
// drawing call first validates it, so a burst of matrix changes costs one
// device call.
//
// Images: a c_Image shares one gxtkSurface among its frames (c_Frame, the
// top-left pixel of each frame inside the surface). Frames are cut as a
// horizontal strip (p_Init) or as a grid, left to right and row by row
// (p_Init2). Padding flags drop a one-pixel border around every frame.
//
// Ownership: the device is installed once by the application delegate
// (bb_graphics_SetGraphicsDevice); the context is created with the module
// globals and lives forever; images live while referenced. Main thread only.
//
// Preconditions the callers keep: colour, alpha, blend, scissor and drawing
// functions run between bb_graphics_BeginRender and bb_graphics_EndRender;
// frame indices lie within the image's frames.
//
// Tunables: the matrix stack starts with room for 32 matrices and doubles
// when full.
#pragma once

#include "devices/gxtkgraphics.h"
#include "runtime/object.h"

class c_Image;

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const int bb_graphics_MATRIX_STACK_START = 192;  // floats: 32 matrices of 6

extern const float bb_graphics_D2R;  // degrees to radians, pi / 180 in single precision

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

class c_Frame : public Object {
 public:
  int m_x = 0;  // top-left pixel of the frame inside the surface
  int m_y = 0;

  c_Frame* m_new(int x, int y);
  c_Frame* m_new2();
};

class c_GraphicsContext : public Object {
 public:
  gc_ref<c_Image> m_defaultFont;  // loaded on first use by bb_graphics_SetFont
  gc_ref<c_Image> m_font;         // current font, or null
  int m_firstChar = 0;            // character code of the font's first frame
  int m_matrixSp = 0;             // floats in use on m_matrixStack (6 per matrix)
  float m_ix = 1, m_iy = 0, m_jx = 0, m_jy = 1, m_tx = 0, m_ty = 0;  // current matrix
  int m_tformed = 0;              // 1 while the matrix is not the identity
  int m_matDirty = 0;             // 1 while the device has an older matrix
  float m_color_r = 0, m_color_g = 0, m_color_b = 0;  // 0..255
  float m_alpha = 0;              // 0..1
  int m_blend = 0;                // 0 alpha blending, 1 additive
  float m_scissor_x = 0, m_scissor_y = 0;            // top-left origin, pixels
  float m_scissor_width = 0, m_scissor_height = 0;
  Array<float> m_matrixStack;     // ix, iy, jx, jy, tx, ty per pushed matrix

  c_GraphicsContext* m_new();
  int p_Validate();  // sends a changed matrix to the render device
  void mark() override;
};

class c_Image : public Object {
 public:
  // Flags.
  static constexpr int MidHandle = 1;      // handle at the frame centre (applied once)
  static constexpr int XPadding = 2;       // one border column left and right of each frame
  static constexpr int YPadding = 4;       // one border row above and below each frame
  static constexpr int FullFrame = 65536;  // set by the image: one frame covering the surface

  gc_ref<gxtkSurface> m_surface;  // the pixels; null until initialised
  int m_width = 0;                // one frame's size, padding removed
  int m_height = 0;
  Array<c_Frame*> m_frames;       // frames, in drawing index order
  int m_flags = 0;                // the flags above
  float m_tx = 0, m_ty = 0;       // handle: the frame point placed at the drawing position
  gc_ref<c_Image> m_source;       // image the frames were cut from; null for loaded images

  c_Image* m_new();
  // A strip of frameCount frames (at least one) across the whole surface.
  c_Image* p_Init(gxtkSurface* surface, int frameCount, int flags);
  // frameCount frames of frameWidth x frameHeight cut as a grid from the
  // source rectangle (srcX, srcY, srcW, srcH), starting at (x, y) inside it.
  c_Image* p_Init2(gxtkSurface* surface, int x, int y, int frameWidth, int frameHeight,
                   int frameCount, int flags, c_Image* source, int srcX, int srcY, int srcW,
                   int srcH);
  int p_SetHandle(float x, float y);
  int p_ApplyFlags(int flags);
  void mark() override;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern gc_ref<gxtkGraphics> bb_graphics_device;        // set once at game start
extern gc_ref<c_GraphicsContext> bb_graphics_context;  // the one state record
extern gc_ref<gxtkGraphics> bb_graphics_renderDevice;  // the device while rendering, else null

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

int bb_graphics_SetGraphicsDevice(gxtkGraphics* device);
int bb_graphics_BeginRender();
int bb_graphics_EndRender();
int bb_graphics_SetColor(float r, float g, float b);
int bb_graphics_SetAlpha(float alpha);
int bb_graphics_SetBlend(int blend);
int bb_graphics_SetScissor(float x, float y, float width, float height);
// A null font selects the default font ("zeto_font.png") with first character 32.
int bb_graphics_SetFont(c_Image* font, int firstChar);

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------

int bb_graphics_SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty);
int bb_graphics_SetMatrix2(Array<float> m);
Array<float> bb_graphics_GetMatrix();
int bb_graphics_GetMatrix2(Array<float> m);
// Current := current x given: the given transform applies to points first.
int bb_graphics_Transform(float ix, float iy, float jx, float jy, float tx, float ty);
int bb_graphics_Transform2(Array<float> m);
int bb_graphics_Translate(float x, float y);
int bb_graphics_Scale(float x, float y);
int bb_graphics_Rotate(float degrees);
int bb_graphics_PushMatrix();
int bb_graphics_PopMatrix();  // does nothing on an empty stack

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

int bb_graphics_DrawRect(float x, float y, float w, float h);
int bb_graphics_DrawLine(float x1, float y1, float x2, float y2);
int bb_graphics_DrawOval(float x, float y, float w, float h);
int bb_graphics_DrawPoly(Array<float> verts);
int bb_graphics_DrawPoly2(Array<float> verts, c_Image* image, int frame);
int bb_graphics_DrawImage(c_Image* image, float x, float y, int frame);
// Scaled and rotated about the handle; the handle lands on (x, y).
int bb_graphics_DrawImage2(c_Image* image, float x, float y, float rotation, float scaleX,
                           float scaleY, int frame);

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

// Null when the file cannot be loaded; relative paths are data paths.
c_Image* bb_graphics_LoadImage(const String& path, int frameCount, int flags);
// Also null when the file's picture is too small for the frame grid: a
// damaged or replaced file leaves the slot empty rather than ending the
// program with "Image frame outside surface".
c_Image* bb_graphics_LoadImage2(const String& path, int frameWidth, int frameHeight,
                                int frameCount, int flags);
// Starts decoding an image file on the host's worker, so that a later
// LoadImage of the same path only uploads it. Returns 0.
int bb_graphics_DecodeImageAhead(const String& path);
// The grid of a loaded surface, as bb_graphics_LoadImage2 cuts it; null
// when the surface cannot hold it (the surface is then discarded).
c_Image* bb_graphics_GridImage(gxtkSurface* surface, int frameWidth, int frameHeight,
                               int frameCount, int flags);

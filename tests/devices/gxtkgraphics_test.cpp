// test-label: xvfb
// The graphics device, rendering for real into the host's window (Mesa's
// software rasteriser under Xvfb) and reading the pixels back: colour
// packing, premultiplied pixels, blending, scissor, primitives, batching
// and draw-call counts, pixel read-back and write, the power-of-two
// texture retry, and textures rebuilt after the window is re-created.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/gxtkgraphics.h"
#include "host/glfwgame.h"
#include "tests/fixtures/render_window.h"

namespace {

const int kW = 640;  // the test window
const int kH = 480;
const uint32_t kBlack = 0xff000000;

BBGlfwGame* Host() { return RenderTestHost(kW, kH); }

std::string WritePng(const std::string& name, int w, int h, int comp,
                     const std::vector<unsigned char>& bytes) {
  return WriteTestPng(name, w, h, comp, bytes);
}

// A w x h RGBA image of one colour.
std::string SolidPng(const std::string& name, int w, int h, unsigned char r, unsigned char g,
                     unsigned char b, unsigned char a) {
  std::vector<unsigned char> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
  return WritePng(name, w, h, 4, px);
}

uint32_t Argb(int r, int g, int b) {
  return 0xff000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

int Red(uint32_t p) { return p >> 16 & 255; }
int Green(uint32_t p) { return p >> 8 & 255; }
int Blue(uint32_t p) { return p & 255; }

// A fresh device in the middle of a frame on a black window.
class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    Host();
    g = new gxtkGraphics();
    g->BeginRender();
    g->Cls(0, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->SetBlend(0);
    g->SetScissor(0, 0, g->Width(), g->Height());
    g->SetMatrix(1, 0, 0, 1, 0, 0);
  }
  void TearDown() override { g->EndRender(); }

  // The window pixel at (x, y), top-left origin, as ARGB.
  uint32_t Pixel(int x, int y) {
    Array<int> p(1);
    g->ReadPixels(p, x, y, 1, 1, 0, 1);
    return static_cast<uint32_t>(p[0]);
  }
  // Draw calls made by flushing what is pending, and since `before`.
  long long CallsSince(long long before) {
    g->Flush();
    return g->drawCalls - before;
  }

  gc_ref<gxtkGraphics> g;
};

// ---------------------------------------------------------------------------
// Colour and pixels
// ---------------------------------------------------------------------------

TEST(DeviceColour, PacksPremultipliedTruncatedChannels) {
  struct Case {
    float r, g, b, a;
    uint32_t packed;  // A B G R from the top byte down
  } cases[] = {
      {255, 255, 255, 0.5f, 0x7f7f7f7f},
      {255, 0, 0, 1, 0xff0000ff},
      {200, 100, 50, 0.25f, 0x3f0c1932},  // 63, 12, 25, 50
      {255, 255, 255, 0, 0x00000000},
      {300, -5, 0, 1, 0xff0000ff},        // out of range stays inside its byte
      {NAN, 1e30f, -1e30f, 1, 0xff00ff00},  // NaN counts as 0, huge values clamp
      {100, 200, 50, 2, 0xff64ffc8},      // alpha above 1 clamps each product
      {100, 100, 100, NAN, 0x00000000},
  };
  gxtkGraphics* g = new gxtkGraphics();
  for (const Case& c : cases) {
    g->SetColor(c.r, c.g, c.b);
    g->SetAlpha(c.a);
    EXPECT_EQ(g->PackedColor(), c.packed) << c.r << "," << c.g << "," << c.b << " a=" << c.a;
  }
}

// Colour and alpha are packed at the first vertex after a change: every
// primitive must still carry the colour in force when it was drawn, across
// changes of one channel, of alpha alone, and draws with no change at all.
TEST_F(Device, EachPrimitiveCarriesTheColourInForce) {
  gxtkSurface* image = g->LoadSurface(SolidPng("tint.png", 4, 4, 255, 255, 255, 255).c_str());
  enum Draw { RECT, IMAGE, FRAME, POINT, LINE, POLY };
  struct Step {
    float r, g, b;  // negative: colour left alone
    float a;        // negative: alpha left alone
    Draw draw;
    int vertices;
    uint32_t packed;
  } steps[] = {
      {255, 0, 0, 1, RECT, 4, 0xff0000ff},
      {-1, 0, 0, 0.5f, IMAGE, 4, 0x7f00007f},  // alpha alone
      {-1, 0, 0, -1, FRAME, 4, 0x7f00007f},    // nothing changed
      {0, 255, 0, -1, POINT, 1, 0x7f007f00},   // colour alone
      {10, 20, 30, 0.25f, LINE, 2, 0x3f070502},
      {40, 80, 120, -1, POLY, 5, 0x3f1e140a},
  };
  for (const Step& s : steps) {
    if (s.r >= 0) g->SetColor(s.r, s.g, s.b);
    if (s.a >= 0) g->SetAlpha(s.a);
    switch (s.draw) {
      case RECT: g->DrawRect(1, 1, 2, 2); break;
      case IMAGE: g->DrawSurface(image, 5, 5); break;
      case FRAME: g->DrawSurface2(image, 9, 9, 1, 1, 2, 2); break;
      case POINT: g->DrawPoint(3, 3); break;
      case LINE: g->DrawLine(0, 0, 8, 8); break;
      case POLY: g->DrawPoly(Array<float>{0, 0, 4, 0, 6, 3, 2, 6, -1, 3}); break;
    }
    ASSERT_GE(g->vertCount, s.vertices);
    for (int k = g->vertCount - s.vertices; k < g->vertCount; ++k) {
      EXPECT_EQ(g->vertices[k].color, s.packed) << "step " << &s - steps << ", vertex " << k;
    }
  }
}

TEST_F(Device, LoadedPixelsArePremultipliedByDepth) {
  struct Case {
    int depth;
    std::vector<unsigned char> file;    // two pixels as stored in the file
    std::vector<unsigned char> stored;  // as kept by the surface
    int format;
  } cases[] = {
      {1, {10, 200}, {10, 200}, GL_LUMINANCE},
      {2, {200, 100, 50, 0}, {78, 100, 0, 0}, GL_LUMINANCE_ALPHA},
      {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, GL_RGB},
      {4, {255, 0, 0, 128, 90, 60, 30, 0}, {128, 0, 0, 128, 0, 0, 0, 0}, GL_RGBA},
  };
  for (const Case& c : cases) {
    std::string path = WritePng("depth" + std::to_string(c.depth) + ".png", 2, 1, c.depth, c.file);
    gxtkSurface* s = new gxtkSurface();
    ASSERT_TRUE(g->LoadSurface__UNSAFE__(s, path.c_str())) << path;  // pixels, no texture yet
    EXPECT_EQ(s->depth, c.depth);
    EXPECT_EQ(s->format, c.format);
    EXPECT_EQ(std::vector<unsigned char>(s->data, s->data + c.stored.size()), c.stored)
        << "depth " << c.depth;
    s->Bind();
    EXPECT_EQ(s->seq, glfwGraphicsSeq);
    EXPECT_EQ(s->data, nullptr) << "uploaded: the file holds the pixels, not the surface";
  }
  EXPECT_EQ(g->LoadSurface((ScratchDir() + "/missing.png").c_str()), nullptr);
}

TEST_F(Device, AlphaImageBlendsPremultiplied) {
  // Red at alpha 128 over blue: 128 red + 255 * 127/255 blue.
  gxtkSurface* s = g->LoadSurface(SolidPng("halfred.png", 4, 4, 255, 0, 0, 128).c_str());
  g->Cls(0, 0, 255);
  g->DrawSurface(s, 100, 100);
  uint32_t p = Pixel(101, 101);
  EXPECT_EQ(Red(p), 128);
  EXPECT_EQ(Green(p), 0);
  EXPECT_NEAR(Blue(p), 127, 1);
  EXPECT_EQ(Pixel(99, 101), Argb(0, 0, 255));
}

TEST_F(Device, RectFillsExactlyItsBox) {
  g->SetColor(255, 0, 0);
  g->DrawRect(10, 20, 30, 40);
  EXPECT_EQ(Pixel(10, 20), Argb(255, 0, 0));
  EXPECT_EQ(Pixel(39, 59), Argb(255, 0, 0));
  EXPECT_EQ(Pixel(40, 20), kBlack);
  EXPECT_EQ(Pixel(10, 60), kBlack);
  EXPECT_EQ(Pixel(9, 20), kBlack);
  EXPECT_EQ(Pixel(10, 19), kBlack);
}

TEST_F(Device, BlendModes) {
  g->Cls(100, 0, 0);
  g->SetBlend(1);  // additive
  g->SetColor(100, 50, 0);
  g->DrawRect(0, 0, 10, 10);
  g->SetAlpha(0.5f);  // additive with alpha adds the premultiplied colour
  g->DrawRect(20, 0, 10, 10);
  g->SetBlend(0);
  g->SetAlpha(1);
  g->SetColor(10, 10, 10);
  g->DrawRect(40, 0, 10, 10);
  EXPECT_EQ(Pixel(5, 5), Argb(200, 50, 0));
  EXPECT_EQ(Pixel(25, 5), Argb(150, 25, 0));
  EXPECT_EQ(Pixel(45, 5), Argb(10, 10, 10));
}

// ---------------------------------------------------------------------------
// Scissor
// ---------------------------------------------------------------------------

TEST_F(Device, ScissorBoxIsConvertedFromTopLeft) {
  ASSERT_EQ(g->Height(), kH);
  g->SetScissor(0, 0, 100, 100);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 380, 100, 100}));
  g->SetScissor(0, 0, kW, kH);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

  g->SetScissor(10, 10, 20, 20);
  g->SetColor(0, 255, 0);
  g->DrawRect(0, 0, kW, kH);
  g->SetScissor(0, 0, kW, kH);  // flushes the rect under the box first
  EXPECT_EQ(Pixel(10, 10), Argb(0, 255, 0));
  EXPECT_EQ(Pixel(29, 29), Argb(0, 255, 0));
  EXPECT_EQ(Pixel(30, 29), kBlack);
  EXPECT_EQ(Pixel(9, 10), kBlack);
  EXPECT_EQ(Pixel(10, 30), kBlack);
}

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------

TEST(DeviceOval, SegmentsFollowTheTransformedSize) {
  struct Case {
    float w, h, scale;
    int segments;
  } cases[] = {
      {4, 4, 1, 12},       // n = 4: the minimum
      {30, 30, 1, 28},     // n = 30, down to a multiple of 4
      {23, 23, 1, 20},
      {-30, -30, 1, 28},   // sizes count by magnitude
      {3000, 3000, 1, 1024},
      {30, 30, 2, 60},     // measured after the matrix
  };
  for (const Case& c : cases) {
    gxtkGraphics* g = new gxtkGraphics();
    g->SetMatrix(c.scale, 0, 0, c.scale, 0, 0);
    g->DrawOval(0, 0, c.w, c.h);
    EXPECT_EQ(g->primType, c.segments) << c.w << "x" << c.h << " scale " << c.scale;
    EXPECT_EQ(g->vertCount, c.segments);
  }
}

TEST_F(Device, OvalFillsTheInsideOfItsBox) {
  g->DrawOval(100, 100, 60, 30);
  EXPECT_EQ(Pixel(130, 115), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(101, 115), Argb(255, 255, 255));  // left end of the long axis
  EXPECT_EQ(Pixel(102, 102), kBlack);                // corner of the box
  EXPECT_EQ(Pixel(130, 131), kBlack);
}

TEST_F(Device, PolygonsByCornerCount) {
  struct Case {
    int floats;
    int type;  // 0: nothing drawn
  } cases[] = {
      {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}, {2048, 1024}, {2050, 0},
  };
  for (const Case& c : cases) {
    gxtkGraphics* d = new gxtkGraphics();
    Array<float> verts(c.floats);
    d->DrawPoly(verts);
    EXPECT_EQ(d->vertCount, c.type) << c.floats << " floats";
    if (c.type) {
      EXPECT_EQ(d->primType, c.type) << c.floats << " floats";
    }
  }

  // A triangle and a pentagon really fill.
  g->DrawPoly(Array<float>{10, 10, 50, 10, 10, 50});
  g->DrawPoly(Array<float>{200, 100, 240, 130, 225, 175, 175, 175, 160, 130});
  EXPECT_EQ(Pixel(15, 15), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(45, 45), kBlack);
  EXPECT_EQ(Pixel(200, 140), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(165, 105), kBlack);
}

TEST_F(Device, PointsAndLinesSitOnPixelCentres) {
  g->DrawPoint(5, 7);
  g->DrawLine(20, 30, 40, 30);
  EXPECT_EQ(g->vertices[0].x, 20.5f);  // the batch holds the line now
  EXPECT_EQ(g->vertices[1].y, 30.5f);
  g->SetMatrix(2, 0, 0, 2, 10, 0);     // the offset is added after the matrix
  g->DrawPoint(100, 100);
  EXPECT_EQ(g->vertices[0].x, 210.5f);
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  EXPECT_EQ(Pixel(5, 7), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(6, 7), kBlack);
  EXPECT_EQ(Pixel(5, 8), kBlack);
  EXPECT_EQ(Pixel(25, 30), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(25, 31), kBlack);
  EXPECT_EQ(Pixel(25, 29), kBlack);
}

TEST_F(Device, MatrixMapsCornersOnTheCpu) {
  g->SetMatrix(2, 0, 0, 3, 100, 50);  // scale 2 x 3, then move
  g->DrawRect(0, 0, 10, 10);
  EXPECT_EQ(g->vertices[2].x, 120);
  EXPECT_EQ(g->vertices[2].y, 80);
  EXPECT_EQ(Pixel(100, 50), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(119, 79), Argb(255, 255, 255));
  EXPECT_EQ(Pixel(120, 79), kBlack);
  EXPECT_EQ(Pixel(119, 80), kBlack);
}

// Rectangles and images map their corners with shared products; each corner
// must still be the very float the point mapping gives, which DrawPoly uses.
TEST_F(Device, QuadCornersAreMappedLikePolygonCorners) {
  struct Case {
    float ix, iy, jx, jy, tx, ty;
  } matrices[] = {
      {1, 0, 0, 1, 0, 0},  // identity: no mapping at all
      {2, 0, 0, 3, 100, 50},
      // Sums that round differently in any other order, at every corner.
      {1000.1f, -1.7f, 1333.7f, 2.9f, 0.1f, 0.3f},
      {-1.7f, 1000.1f, 2.9f, 1333.7f, 0.3f, 0.1f},
      {-0.0f, 1, -1, -0.0f, 0.1f, 0.2f},                      // a quarter turn, negative zeros
  };
  gxtkSurface* image = g->LoadSurface(SolidPng("quad.png", 64, 64, 255, 255, 255, 255).c_str());
  const float x = 12.345f, y = -7.5f;  // a 33 x 1 box, the image frame's size
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};  // in units of the box
  for (const Case& m : matrices) {
    g->SetMatrix(m.ix, m.iy, m.jx, m.jy, m.tx, m.ty);
    // Each quad's four vertices, copied before the next call can flush them.
    auto last = [&] { return std::vector<gxtkVertex>(&g->vertices[g->vertCount - 4], &g->vertices[g->vertCount]); };
    g->DrawPoly(Array<float>{x, y, x + 33, y, x + 33, y + 1, x, y + 1});
    std::vector<gxtkVertex> poly = last();
    g->DrawRect(x, y, 33, 1);
    std::vector<gxtkVertex> rect = last();
    g->DrawSurface2(image, x, y, 3, 5, 33, 1);
    std::vector<gxtkVertex> frame = last();
    for (int k = 0; k < 4; ++k) {
      for (const auto* quad : {&rect, &frame}) {
        EXPECT_EQ((*quad)[k].x, poly[k].x) << "corner " << k << ", matrix ix " << m.ix;
        EXPECT_EQ((*quad)[k].y, poly[k].y) << "corner " << k << ", matrix ix " << m.ix;
      }
      // The frame's texels: 3..36 across, 5..6 down.
      EXPECT_EQ(frame[k].u, (3 + 33 * corners[k][0]) / 64) << "corner " << k;
      EXPECT_EQ(frame[k].v, (5 + corners[k][1]) / 64) << "corner " << k;
    }
  }
  g->SetMatrix(1, 0, 0, 1, 0, 0);
}

// ---------------------------------------------------------------------------
// Batching
// ---------------------------------------------------------------------------

TEST_F(Device, DrawCallsFollowTheBatchingRules) {
  gxtkSurface* a = g->LoadSurface(SolidPng("a.png", 8, 8, 255, 0, 0, 255).c_str());
  gxtkSurface* b = g->LoadSurface(SolidPng("b.png", 8, 8, 0, 255, 0, 255).c_str());

  // 1024 vertices fill the batch exactly: the 256th quad still joins it,
  // the 257th starts the next one.
  struct Fill {
    int quads;
    long long calls;
  } fills[] = {{255, 1}, {256, 1}, {257, 2}, {512, 2}, {513, 3}};
  for (const Fill& f : fills) {
    long long before = g->drawCalls;
    for (int i = 0; i < f.quads; ++i) g->DrawSurface(a, i, 0);
    EXPECT_EQ(CallsSince(before), f.calls) << f.quads << " image quads";
    before = g->drawCalls;
    for (int i = 0; i < f.quads; ++i) g->DrawRect(i, 0, 1, 1);
    EXPECT_EQ(CallsSince(before), f.calls) << f.quads << " rectangles";
  }

  long long before = g->drawCalls;
  for (int i = 0; i < 10; ++i) g->DrawSurface(i % 2 ? a : b, i * 8, 20);
  EXPECT_EQ(CallsSince(before), 10);

  before = g->drawCalls;
  for (int i = 0; i < 10; ++i) {
    if (i % 2) {
      g->DrawSurface(a, i * 8, 40);
    } else {
      g->DrawRect(i * 8, 40, 8, 8);
    }
  }
  EXPECT_EQ(CallsSince(before), 10);

  // Matrix, colour and alpha changes ride along in one batch.
  before = g->drawCalls;
  for (int i = 0; i < 100; ++i) {
    g->SetMatrix(1, 0, 0, 1, i, 60);
    g->SetColor(i, 0, 0);
    g->SetAlpha(i / 100.0f);
    g->DrawRect(0, 0, 2, 2);
  }
  EXPECT_EQ(CallsSince(before), 1);
  g->SetMatrix(1, 0, 0, 1, 0, 0);

  // Polygons of five or more corners: one batch, one call per polygon.
  before = g->drawCalls;
  g->DrawPoly(Array<float>{0, 0, 4, 0, 6, 3, 2, 6, -1, 3});
  g->DrawPoly(Array<float>{10, 0, 14, 0, 16, 3, 12, 6, 9, 3});
  EXPECT_EQ(g->vertCount, 10);
  EXPECT_EQ(CallsSince(before), 2);
}

TEST_F(Device, ClsDropsThePendingBatch) {
  long long before = g->drawCalls;
  g->DrawRect(0, 0, 50, 50);
  g->Cls(0, 0, 40);
  EXPECT_EQ(g->vertCount, 0);
  EXPECT_EQ(CallsSince(before), 0);
  EXPECT_EQ(Pixel(10, 10), Argb(0, 0, 40));
}

// ---------------------------------------------------------------------------
// Pixel read-back and write
// ---------------------------------------------------------------------------

TEST_F(Device, ReadPixelsGivesArgbRowsTopFirst) {
  g->Cls(10, 20, 30);
  g->SetColor(255, 0, 0);
  g->DrawRect(0, 0, 4, 1);  // the top row only
  Array<int> p(13);
  g->ReadPixels(p, 0, 0, 4, 2, 3, 5);  // two rows into slots 3..6 and 8..11
  std::vector<uint32_t> got(p.Data(), p.Data() + 13);
  uint32_t r = Argb(255, 0, 0), c = Argb(10, 20, 30);
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 0, 0, r, r, r, r, 0, c, c, c, c, 0}));

  Array<int> small(7);
  g->ReadPixels(small, 0, 0, 4, 2, 0, 4);  // needs 8 words: ignored
  for (int i = 0; i < small.Length(); ++i) EXPECT_EQ(small[i], 0);
}

TEST_F(Device, WritePixelsPremultipliesAndUploads) {
  gxtkSurface* s = g->CreateSurface(4, 4);
  ASSERT_EQ(s->data, nullptr);
  Array<int> px(16);
  for (int i = 0; i < 16; ++i) px[i] = static_cast<int>(0x80ff0000u);  // red, alpha 128
  g->WritePixels2(s, px, 0, 0, 4, 4, 0, 4);  // whole rows: one upload
  ASSERT_NE(s->data, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(s->data, s->data + 4),
            (std::vector<unsigned char>{128, 0, 0, 128}));

  Array<int> green(4);
  for (int i = 0; i < 4; ++i) green[i] = static_cast<int>(0xff00ff00u);
  g->WritePixels2(s, green, 1, 1, 2, 2, 0, 2);  // part rows: one upload per row
  g->WritePixels2(s, green, 3, 3, 2, 2, 0, 2);  // leaves the surface: ignored

  g->DrawSurface(s, 200, 200);
  EXPECT_EQ(Pixel(200, 200), Argb(128, 0, 0));
  EXPECT_EQ(Pixel(201, 201), Argb(0, 255, 0));
  EXPECT_EQ(Pixel(202, 202), Argb(0, 255, 0));
  EXPECT_EQ(Pixel(203, 203), Argb(128, 0, 0));

  // Only RGBA surfaces take pixels.
  std::vector<unsigned char> rgb(4 * 4 * 3, 50);
  gxtkSurface* opaque = g->LoadSurface(WritePng("rgb.png", 4, 4, 3, rgb).c_str());
  g->WritePixels2(opaque, green, 0, 0, 2, 2, 0, 2);
  g->DrawSurface(opaque, 300, 300);
  EXPECT_EQ(Pixel(300, 300), Argb(50, 50, 50));
}

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------

TEST_F(Device, RejectedSizeIsRetriedAsPowersOfTwo) {
  // Left half red, right half blue: the texture must still map 1:1.
  std::vector<unsigned char> px;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (x < 50) {
        px.insert(px.end(), {255, 0, 0, 255});
      } else {
        px.insert(px.end(), {0, 0, 255, 255});
      }
    }
  }
  std::string path = WritePng("npot.png", 100, 60, 4, px);
  gxtk_rejectNonPow2Textures = true;
  gxtkSurface* s = g->LoadSurface(path.c_str());
  gxtk_rejectNonPow2Textures = false;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->uscale, 1.0f / 128);
  EXPECT_EQ(s->vscale, 1.0f / 64);
  g->DrawSurface(s, 10, 10);
  EXPECT_EQ(g->vertices[2].u, 100.0f / 128);
  EXPECT_EQ(g->vertices[2].v, 60.0f / 64);
  EXPECT_EQ(Pixel(10, 10), Argb(255, 0, 0));
  EXPECT_EQ(Pixel(58, 68), Argb(255, 0, 0));
  EXPECT_EQ(Pixel(61, 68), Argb(0, 0, 255));
  EXPECT_EQ(Pixel(109, 69), Argb(0, 0, 255));
  EXPECT_EQ(Pixel(110, 69), kBlack);
}

TEST_F(Device, DiscardDeletesTheTextureAndThePixels) {
  gxtkSurface* s = g->LoadSurface(SolidPng("discard.png", 2, 2, 1, 2, 3, 255).c_str());
  GLuint texture = s->texture;
  ASSERT_TRUE(glIsTexture(texture));
  s->Discard();
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_EQ(s->data, nullptr);
  EXPECT_EQ(s->seq, -1);
}

TEST_F(Device, TexturesAreRebuiltAfterANewWindow) {
  gxtkSurface* red = g->LoadSurface(SolidPng("red.png", 8, 8, 255, 0, 0, 255).c_str());
  gxtkSurface* gone = g->LoadSurface(SolidPng("gone.png", 8, 8, 0, 0, 255, 255).c_str());
  int oldSeq = glfwGraphicsSeq;
  g->EndRender();

  Host()->SetDeviceWindow(kW, kH, BB_WINDOW_DECORATED);  // a new GL context
  ASSERT_EQ(glfwGraphicsSeq, oldSeq + 1);
  EXPECT_EQ(red->seq, oldSeq);  // stale until drawn

  g->BeginRender();
  g->Cls(0, 0, 0);
  // Make a texture of the new context under the stale surface's name:
  // discarding the stale surface must not delete it.
  std::string freshPath = SolidPng("fresh.png", 8, 8, 0, 255, 0, 255);
  gxtkSurface* fresh = nullptr;
  for (int i = 0; i < 1000 && !(fresh && fresh->texture == gone->texture); ++i) {
    fresh = g->LoadSurface(freshPath.c_str());
  }
  ASSERT_EQ(fresh->texture, gone->texture);
  gone->Discard();
  EXPECT_EQ(gone->data, nullptr);

  g->DrawSurface(red, 0, 0);
  g->DrawSurface(fresh, 20, 0);
  EXPECT_EQ(Pixel(4, 4), Argb(255, 0, 0));
  EXPECT_EQ(Pixel(24, 4), Argb(0, 255, 0));
  EXPECT_EQ(red->seq, glfwGraphicsSeq);
}

// A loaded surface keeps no copy of its pixels beside its texture: it reads
// its file again for a new window. Written to, it keeps its pixels (the
// file no longer holds them), the file's part included.
TEST_F(Device, LoadedSurfacesReadTheirFileAgain) {
  std::vector<unsigned char> px;
  for (int i = 0; i < 16; ++i) {
    bool left = i % 4 < 2;
    px.insert(px.end(), {static_cast<unsigned char>(left ? 255 : 0), 0,
                         static_cast<unsigned char>(left ? 0 : 255), 255});
  }
  std::string path = WritePng("halves.png", 4, 4, 4, px);
  gxtkSurface* kept = g->LoadSurface(path.c_str());
  gxtkSurface* written = g->LoadSurface(path.c_str());
  EXPECT_EQ(kept->data, nullptr);
  Array<int> green(4);
  for (int i = 0; i < 4; ++i) green[i] = static_cast<int>(0xff00ff00u);
  g->WritePixels2(written, green, 0, 0, 2, 2, 0, 2);
  EXPECT_NE(written->data, nullptr);
  g->EndRender();

  Host()->SetDeviceWindow(kW, kH, BB_WINDOW_DECORATED);  // a new GL context
  g->BeginRender();
  g->Cls(0, 0, 0);
  g->DrawSurface(kept, 0, 0);
  g->DrawSurface(written, 10, 0);
  const uint32_t red = Argb(255, 0, 0), blue = Argb(0, 0, 255), green1 = Argb(0, 255, 0);
  //   pixel          | from
  EXPECT_EQ(Pixel(0, 0), red);      // the file, read again
  EXPECT_EQ(Pixel(3, 3), blue);
  EXPECT_EQ(Pixel(10, 0), green1);  // the written part
  EXPECT_EQ(Pixel(10, 3), red);     // the file's part of a written surface
  EXPECT_EQ(Pixel(13, 3), blue);
  EXPECT_EQ(kept->data, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Uploads spread over frames
// ---------------------------------------------------------------------------

// A 256 x 2048 RGBA image, two upload slices: red above row 1024, blue from
// it. Drawn at y = -900, row 1000 shows at y 100 and row 1050 at y 150.
class SpreadUpload : public Device {
 protected:
  static constexpr int kW2 = 256;
  static constexpr int kH2 = 2 * GXTK_UPLOAD_SLICE_BYTES / (kW2 * 4);
  static_assert(kH2 == 2048, "two slices of 1024 rows");

  gxtkSurface* LoadTall() {
    static const std::string path = [] {
      std::vector<unsigned char> px;
      px.reserve(static_cast<size_t>(kW2) * kH2 * 4);
      for (int y = 0; y < kH2; ++y) {
        for (int x = 0; x < kW2; ++x) {
          if (y < kH2 / 2) {
            px.insert(px.end(), {255, 0, 0, 255});
          } else {
            px.insert(px.end(), {0, 0, 255, 255});
          }
        }
      }
      return WritePng("tall.png", kW2, kH2, 4, px);
    }();
    return g->LoadSurface(path.c_str());
  }
  // Both halves on screen, as drawn now.
  void ExpectBothHalves(gxtkSurface* s) {
    g->DrawSurface(s, 0, -900);
    EXPECT_EQ(Pixel(10, 100), Argb(255, 0, 0));
    EXPECT_EQ(Pixel(10, 150), Argb(0, 0, 255));
  }
  // Ends the frame and begins the next, which uploads one slice.
  void NextFrame() {
    g->EndRender();
    g->BeginRender();
    g->Cls(0, 0, 0);
  }
};

TEST_F(SpreadUpload, FirstSliceAtLoadTheRestAtTheNextFrame) {
  gxtkSurface* s = LoadTall();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->seq, glfwGraphicsSeq);  // the texture exists at once
  EXPECT_EQ(s->uploadedRows, kH2 / 2);
  EXPECT_NE(s->data, nullptr) << "kept until the upload is done";
  NextFrame();
  EXPECT_EQ(s->uploadedRows, kH2);
  EXPECT_EQ(s->data, nullptr);
  ExpectBothHalves(s);
}

// Several pending surfaces share one slice per frame, oldest first.
TEST_F(SpreadUpload, PendingSurfacesTakeTurnsOldestFirst) {
  gxtkSurface* first = LoadTall();
  gxtkSurface* second = LoadTall();
  NextFrame();
  EXPECT_EQ(first->uploadedRows, kH2);
  EXPECT_EQ(second->uploadedRows, kH2 / 2);
  NextFrame();
  EXPECT_EQ(second->uploadedRows, kH2);
  ExpectBothHalves(second);
}

TEST_F(SpreadUpload, DrawnBeforeItsUploadIsDoneIsFilledAtOnce) {
  gxtkSurface* s = LoadTall();
  ExpectBothHalves(s);
  EXPECT_EQ(s->uploadedRows, kH2);
  EXPECT_EQ(s->data, nullptr);
}

// A discarded surface, or one whose context is gone, leaves the list: the
// next frame neither reads its freed pixels (the sanitized build would
// say) nor uploads into another context's texture.
TEST_F(SpreadUpload, DiscardedOrStaleSurfacesLeaveTheList) {
  gxtkSurface* discarded = LoadTall();
  gxtkSurface* stale = LoadTall();
  discarded->Discard();
  int oldSeq = glfwGraphicsSeq;
  g->EndRender();
  Host()->SetDeviceWindow(kW, kH, BB_WINDOW_DECORATED);  // a new GL context
  g->BeginRender();
  g->Cls(0, 0, 0);
  EXPECT_EQ(stale->seq, oldSeq);
  EXPECT_EQ(stale->uploadedRows, kH2 / 2);
  ExpectBothHalves(stale);  // rebuilt in this context from the pixels it kept
  EXPECT_EQ(stale->seq, glfwGraphicsSeq);
  EXPECT_EQ(discarded->data, nullptr);
}

// Pixels written into the rows a loaded surface already let go of: it reads
// its file again first (the sanitized build catches a write past the
// shrunk block), and the texture gets both the file and the write.
TEST_F(SpreadUpload, WrittenWhilePendingReadsItsFileAgain) {
  gxtkSurface* s = LoadTall();
  Array<int> green(4);
  for (int i = 0; i < 4; ++i) green[i] = static_cast<int>(0xff00ff00u);
  g->WritePixels2(s, green, 0, kH2 / 2, 2, 2, 0, 2);  // the first row past the kept ones
  NextFrame();
  EXPECT_EQ(s->uploadedRows, kH2);
  ExpectBothHalves(s);
  EXPECT_EQ(Pixel(1, 125), Argb(0, 255, 0));  // row kH2 / 2 + 1, drawn at y = -900
  EXPECT_EQ(Pixel(10, 125), Argb(0, 0, 255));
}

// The collector's roots while SurfaceCollectedWhilePending runs.
gc_ref<gxtkGraphics> g_device;
void Roots() { gc_mark_q(g_device.get()); }
BB_MODULE(gxtkgraphics_test, BB_LAYER_GAME, nullptr, Roots);

// A pending surface the collector destroys leaves the list with it: the
// next frame must not upload through its freed record.
TEST_F(SpreadUpload, SurfaceCollectedWhilePending) {
  g_device = g.get();
  LoadTall();  // held by nothing
  gc_collect_all();
  gc_collect_all();
  gc_flush_free(INT_MAX);
  NextFrame();
  ExpectBothHalves(LoadTall());
  g_device = nullptr;
}

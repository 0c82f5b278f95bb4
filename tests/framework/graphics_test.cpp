// test-label: xvfb
// The graphics API: the matrix (composition, stack, lazy sending), state
// reset per frame, scissor truncation, frames cut from strips and grids
// with padding and handles, the runtime errors of images, the default
// font, and real drawing of frames, rotated and scaled images read back
// from the host's window. The last test runs the application delegate's
// start and render to check the frame bracketing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.h"
#include "framework/graphics.h"
#include "host/glfwgame.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/render_window.h"

namespace {

const int kW = 640;  // the test window
const int kH = 480;
const uint32_t kBlack = 0xff000000;

BBGlfwGame* Host() { return RenderTestHost(kW, kH); }

typedef unsigned char Rgba[4];

// Writes a w x h RGBA PNG whose pixel (x, y) is colour(x, y); returns its
// absolute path.
template <class F>
std::string WritePng(const std::string& name, int w, int h, F colour) {
  std::vector<unsigned char> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = colour(x, y);  // 0xRRGGBBAA
      px.insert(px.end(), {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                           static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)});
    }
  }
  return WriteTestPng(name, w, h, 4, px);
}

std::string SolidPng(const std::string& name, int w, int h, uint32_t rgba) {
  return WritePng(name, w, h, [rgba](int, int) { return rgba; });
}

uint32_t Argb(uint32_t rgba) { return 0xff000000u | rgba >> 8; }  // opaque 0xRRGGBBAA

// Where the context's matrix sends (x, y).
std::pair<float, float> Apply(float x, float y) {
  Array<float> m = bb_graphics_GetMatrix();
  return {x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
}

// A fresh device installed and in the middle of a frame on a black window.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    Host();
    device = new gxtkGraphics();
    bb_graphics_SetGraphicsDevice(device);
    bb_app_ValidateDeviceWindow(true);
    device->BeginRender();
    bb_graphics_BeginRender();
    device->Cls(0, 0, 0);
  }
  void TearDown() override {
    bb_graphics_EndRender();
    device->EndRender();
  }

  uint32_t Pixel(int x, int y) {
    Array<int> p(1);
    device->ReadPixels(p, x, y, 1, 1, 0, 1);
    return static_cast<uint32_t>(p[0]);
  }

  gc_ref<gxtkGraphics> device;
};

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------

TEST_F(Graphics, TransformsApplyToPointsBeforeTheCurrentMatrix) {
  bb_graphics_Translate(10, 20);
  bb_graphics_Scale(2, 3);
  EXPECT_EQ(Apply(1, 1), std::make_pair(12.0f, 23.0f));
  bb_graphics_Transform2(Array<float>{1, 0, 0, 1, 5, 0});  // moves 5 scaled units
  EXPECT_EQ(Apply(0, 0), std::make_pair(20.0f, 20.0f));
  EXPECT_EQ(bb_graphics_context->m_tformed, 1);

  bb_graphics_SetMatrix2(Array<float>{1, 0, 0, 1, 0, 0});
  EXPECT_EQ(bb_graphics_context->m_tformed, 0);
  bb_graphics_Rotate(90);  // the x axis turns upward on screen
  std::pair<float, float> p = Apply(10, 0);
  EXPECT_NEAR(p.first, 0, 1e-5);
  EXPECT_NEAR(p.second, -10, 1e-5);

  Array<float> m(6);
  bb_graphics_GetMatrix2(m);
  EXPECT_EQ(m[1], -1.0f);
  EXPECT_EQ(m[2], 1.0f);
}

// Rotations use their own cosine and sine; they must round to the same
// floats as the C library's double-precision functions (the matrix keeps
// no sign of zero, so -0 and 0 count as equal).
TEST_F(Graphics, RotationMatchesTheLibraryCosineAndSine) {
  std::vector<float> angles = {0, 90, 180, 270, -90, 360, 45, 1e-30f, -0.0f, 5.7e6f, 1e7f, 1e30f,
                               INFINITY, NAN};
  for (int i = 0; i < 400000; ++i) angles.push_back(-7200.0f + i * 0.0361f);
  for (int i = 0; i < 1000; ++i) angles.push_back(i * 90.0f);
  Array<float> m(6);
  int mismatches = 0;
  for (float degrees : angles) {
    double radians = static_cast<double>(degrees) * static_cast<double>(bb_graphics_D2R);
    float want[2] = {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
    bb_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
    bb_graphics_Rotate(degrees);
    bb_graphics_GetMatrix2(m);
    float got[2] = {m[0], m[2]};
    bool same = true;
    for (int i = 0; i < 2; ++i) {
      same = same && (got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])));
    }
    if (!same && ++mismatches <= 5) {
      ADD_FAILURE() << degrees << " degrees: cos " << got[0] << " sin " << got[1] << ", want "
                    << want[0] << " " << want[1];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Graphics, MatrixStackGrowsAndRestoresEveryMatrix) {
  c_GraphicsContext* c = bb_graphics_context;
  ASSERT_EQ(c->m_matrixStack.Length(), 192);
  std::vector<std::vector<float>> pushed;
  for (int i = 0; i < 33; ++i) {
    bb_graphics_Rotate(7.3f);
    bb_graphics_Translate(i * 1.1f, -i * 0.7f);
    Array<float> m = bb_graphics_GetMatrix();
    pushed.emplace_back(m.Data(), m.Data() + 6);
    bb_graphics_PushMatrix();
  }
  EXPECT_EQ(c->m_matrixStack.Length(), 384);
  EXPECT_EQ(c->m_matrixSp, 33 * 6);
  bb_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
  for (int i = 32; i >= 0; --i) {
    bb_graphics_PopMatrix();
    Array<float> m = bb_graphics_GetMatrix();
    EXPECT_EQ(std::vector<float>(m.Data(), m.Data() + 6), pushed[i]) << "level " << i;
  }
  bb_graphics_PopMatrix();  // unbalanced: nothing to restore
  EXPECT_EQ(c->m_matrixSp, 0);
  Array<float> m = bb_graphics_GetMatrix();
  EXPECT_EQ(std::vector<float>(m.Data(), m.Data() + 6), pushed[0]);
}

TEST_F(Graphics, MatrixReachesTheDeviceOnlyWhenSomethingIsDrawn) {
  bb_graphics_Translate(5, 5);
  bb_graphics_Scale(2, 2);
  EXPECT_EQ(device->ix, 1);  // not sent yet
  EXPECT_EQ(device->tx, 0);
  EXPECT_EQ(bb_graphics_context->m_matDirty, 1);
  bb_graphics_DrawRect(0, 0, 1, 1);
  EXPECT_EQ(device->ix, 2);
  EXPECT_EQ(device->tx, 5);
  EXPECT_EQ(bb_graphics_context->m_matDirty, 0);
  EXPECT_EQ(device->vertices[2].x, 7);
  EXPECT_EQ(device->vertices[2].y, 7);
}

TEST_F(Graphics, BeginRenderResetsTheFrameState) {
  bb_graphics_Translate(3, 4);
  bb_graphics_PushMatrix();
  bb_graphics_SetColor(1, 2, 3);
  bb_graphics_SetAlpha(0.5f);
  bb_graphics_SetBlend(1);
  bb_graphics_SetScissor(1, 2, 3, 4);
  bb_graphics_EndRender();

  bb_graphics_BeginRender();
  c_GraphicsContext* c = bb_graphics_context;
  EXPECT_EQ(bb_graphics_renderDevice.get(), device.get());
  EXPECT_EQ(c->m_matrixSp, 0);
  EXPECT_EQ(c->m_tformed, 0);
  EXPECT_EQ(c->m_matDirty, 1);
  EXPECT_EQ(device->PackedColor(), 0xffffffffu);  // white, alpha 1
  EXPECT_EQ(c->m_blend, 0);
  EXPECT_EQ(c->m_scissor_width, kW);
  EXPECT_EQ(c->m_scissor_height, kH);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(Graphics, ScissorIsTruncatedForTheDevice) {
  bb_graphics_SetScissor(10.9f, 0, 100.7f, 50);
  EXPECT_EQ(bb_graphics_context->m_scissor_x, 10.9f);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{10, kH - 50, 100, 50}));
}

// ---------------------------------------------------------------------------
// Images and frames
// ---------------------------------------------------------------------------

TEST_F(Graphics, FramesAreCutFromStripsAndGrids) {
  const int X = c_Image::XPadding, Y = c_Image::YPadding, M = c_Image::MidHandle,
            F = c_Image::FullFrame;
  struct Case {
    const char* what;
    int fileW, fileH;
    bool grid;  // LoadImage2 with frameW x frameH, else LoadImage
    int frameW, frameH, count, flags;
    int width, height;  // one frame, padding removed
    std::vector<std::pair<int, int>> frames;
    float handleX, handleY;
    int flagsAfter;
  } cases[] = {
      {"strip", 64, 16, false, 0, 0, 4, 0, 16, 16, {{0, 0}, {16, 0}, {32, 0}, {48, 0}}, 0, 0, 0},
      {"padded strip", 64, 16, false, 0, 0, 4, X, 14, 16, {{1, 0}, {17, 0}, {33, 0}, {49, 0}},
       0, 0, X},
      {"mid handle", 15, 9, false, 0, 0, 1, M, 15, 9, {{0, 0}}, 7.5f, 4.5f, F},
      {"one padded frame", 16, 16, false, 0, 0, 1, X, 14, 16, {{1, 0}}, 0, 0, X},
      {"grid", 64, 96, true, 32, 32, 5, 0, 32, 32,
       {{0, 0}, {32, 0}, {0, 32}, {32, 32}, {0, 64}}, 0, 0, 0},
      {"padded grid", 20, 20, true, 10, 10, 3, Y | M, 10, 8, {{0, 1}, {10, 1}, {0, 11}}, 5, 4, Y},
      {"one-frame grid", 32, 32, true, 32, 32, 1, 0, 32, 32, {{0, 0}}, 0, 0, F},
  };
  for (const Case& c : cases) {
    std::string path = SolidPng(std::string(c.what) + ".png", c.fileW, c.fileH, 0xffffffff);
    c_Image* image = c.grid ? bb_graphics_LoadImage2(path.c_str(), c.frameW, c.frameH, c.count,
                                                     c.flags)
                            : bb_graphics_LoadImage(path.c_str(), c.count, c.flags);
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->m_width, c.width) << c.what;
    EXPECT_EQ(image->m_height, c.height) << c.what;
    std::vector<std::pair<int, int>> frames;
    for (int i = 0; i < image->m_frames.Length(); ++i) {
      frames.emplace_back(image->m_frames[i]->m_x, image->m_frames[i]->m_y);
    }
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(image->m_tx, c.handleX) << c.what;
    EXPECT_EQ(image->m_ty, c.handleY) << c.what;
    EXPECT_EQ(image->m_flags, c.flagsAfter) << c.what;
  }
  EXPECT_EQ(bb_graphics_LoadImage((ScratchDir() + "/missing.png").c_str(), 1, 0), nullptr);
  EXPECT_EQ(bb_graphics_LoadImage2((ScratchDir() + "/missing.png").c_str(), 8, 8, 1, 0), nullptr);
}

// A data file replaced by a smaller picture is a bad file, not a misuse:
// its slot stays empty as for a missing file, and the program goes on.
TEST_F(Graphics, FileTooSmallForItsGridLoadsAsNothing) {
  struct {
    const char* what;
    int fileW, fileH;
  } cases[] = {{"narrower than a frame", 16, 64}, {"too few rows", 64, 96}, {"one pixel", 1, 1}};
  for (const auto& c : cases) {
    std::string path = SolidPng(std::string(c.what) + ".png", c.fileW, c.fileH, 0xffffffff);
    EXPECT_EQ(bb_graphics_LoadImage2(path.c_str(), 32, 32, 7, 0), nullptr) << c.what;
  }
}

TEST(GraphicsErrors, ImageMisuseIsARuntimeError) {
  struct Case {
    const char* action;
    const char* message;
  } cases[] = {
      {"init-twice", "Kavrin Runtime Error : Image already initialized\n\n"},
      {"frame-outside", "Kavrin Runtime Error : Image frame outside surface\n\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = RunChild({TestBinDir() + "/graphics_child", c.action});
    EXPECT_EQ(r.out, c.message) << c.action;
    EXPECT_EQ(r.exitStatus, 255) << c.action;
  }
}

TEST_F(Graphics, DrawsTheChosenFrameWithoutItsPadding) {
  // A strip of 4 frames of 16 x 16; the border columns of each are white
  // and must never be drawn with XPadding.
  const uint32_t colours[4] = {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff};
  std::string strip = WritePng("strip.png", 64, 16, [&](int x, int) {
    int col = x % 16;
    return col == 0 || col == 15 ? 0xffffffffu : colours[x / 16];
  });
  c_Image* padded = bb_graphics_LoadImage(strip.c_str(), 4, c_Image::XPadding);
  bb_graphics_DrawImage(padded, 100, 100, 2);
  EXPECT_EQ(Pixel(99, 105), kBlack);
  for (int x = 100; x < 114; ++x) EXPECT_EQ(Pixel(x, 105), Argb(colours[2])) << "x " << x;
  EXPECT_EQ(Pixel(114, 105), kBlack);

  // A 2 x 2 grid of 8 x 8 frames, drawn directly and as a textured polygon.
  std::string grid = WritePng("grid.png", 16, 16, [&](int x, int y) {
    return colours[(y / 8) * 2 + x / 8];
  });
  c_Image* tiles = bb_graphics_LoadImage2(grid.c_str(), 8, 8, 4, 0);
  bb_graphics_DrawImage(tiles, 200, 100, 3);
  bb_graphics_DrawPoly2(Array<float>{300, 100, 0, 0, 308, 100, 8, 0, 308, 108, 8, 8, 300, 108, 0, 8},
                        tiles, 1);
  EXPECT_EQ(Pixel(200, 100), Argb(colours[3]));
  EXPECT_EQ(Pixel(207, 107), Argb(colours[3]));
  EXPECT_EQ(Pixel(208, 104), kBlack);
  EXPECT_EQ(Pixel(300, 100), Argb(colours[1]));
  EXPECT_EQ(Pixel(307, 107), Argb(colours[1]));
}

TEST_F(Graphics, RotatedAndScaledImagesLandAboutTheirHandle) {
  uint32_t red = 0xff0000ff;
  c_Image* bar = bb_graphics_LoadImage(SolidPng("bar.png", 8, 4, red).c_str(), 1,
                                       c_Image::MidHandle);
  // 8 x 4 turned by 90 degrees about its centre at (50, 50): 4 wide, 8 high.
  bb_graphics_DrawImage2(bar, 50, 50, 90, 1, 1, 0);
  EXPECT_EQ(Pixel(49, 47), Argb(red));
  EXPECT_EQ(Pixel(50, 52), Argb(red));
  EXPECT_EQ(Pixel(47, 50), kBlack);
  EXPECT_EQ(Pixel(52, 50), kBlack);
  EXPECT_EQ(Pixel(50, 45), kBlack);
  EXPECT_EQ(Pixel(50, 54), kBlack);
  // Scaled 2 x 3 about (150, 50): x 142..157, y 44..55.
  bb_graphics_DrawImage2(bar, 150, 50, 0, 2, 3, 0);
  EXPECT_EQ(Pixel(142, 44), Argb(red));
  EXPECT_EQ(Pixel(157, 55), Argb(red));
  EXPECT_EQ(Pixel(141, 50), kBlack);
  EXPECT_EQ(Pixel(158, 50), kBlack);
  EXPECT_EQ(Pixel(150, 43), kBlack);
  EXPECT_EQ(Pixel(150, 56), kBlack);
  // Scaled along the image's own x axis, then turned: 4 wide, 16 high.
  bb_graphics_DrawImage2(bar, 250, 50, 90, 2, 1, 0);
  EXPECT_EQ(Pixel(249, 43), Argb(red));
  EXPECT_EQ(Pixel(250, 56), Argb(red));
  EXPECT_EQ(Pixel(247, 50), kBlack);
  EXPECT_EQ(Pixel(252, 50), kBlack);
  // The matrix in force before the draw is back.
  EXPECT_EQ(bb_graphics_context->m_tformed, 0);
}

TEST_F(Graphics, TransformedImagesShareOneBatch) {
  c_Image* dot = bb_graphics_LoadImage(SolidPng("dot.png", 4, 4, 0xffffffff).c_str(), 1,
                                       c_Image::MidHandle);
  long long before = device->drawCalls;
  for (int i = 0; i < 257; ++i) {  // 256 quads fill the batch; the 257th flushes it
    bb_graphics_SetAlpha(i / 256.0f);
    bb_graphics_DrawImage2(dot, i, 200, i * 10.0f, 1.5f, 0.5f, 0);
  }
  EXPECT_EQ(device->drawCalls - before, 1);
  device->Flush();
  EXPECT_EQ(device->drawCalls - before, 2);
}

TEST_F(Graphics, SetFontFallsBackToTheDefaultFont) {
  c_GraphicsContext* c = bb_graphics_context;
  c_Image* mine = bb_graphics_LoadImage(SolidPng("font.png", 32, 8, 0xffffffff).c_str(), 4, 0);
  bb_graphics_SetFont(mine, 40);
  EXPECT_EQ(c->m_font.get(), mine);
  EXPECT_EQ(c->m_firstChar, 40);

  bb_graphics_SetFont(nullptr, 99);
  EXPECT_EQ(c->m_firstChar, 32);
  if (access((TestBinDir() + "/data/zeto_font.png").c_str(), R_OK) == 0) {
    c_Image* font = c->m_font;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, c->m_defaultFont.get());
    EXPECT_EQ(font->m_frames.Length(), 96);
    EXPECT_EQ(font->m_width, font->m_surface->Width() / 96 - 2);
    EXPECT_EQ(font->m_frames[1]->m_x, font->m_surface->Width() / 96 + 1);
    bb_graphics_SetFont(mine, 40);
    bb_graphics_SetFont(nullptr, 32);
    EXPECT_EQ(c->m_font.get(), font);  // loaded once
  } else {
    EXPECT_EQ(c->m_font.get(), nullptr);  // a missing default font leaves none
  }
}

// ---------------------------------------------------------------------------
// The delegate's frame
// ---------------------------------------------------------------------------

class DrawingApp : public c_App {
 public:
  int p_OnRender() override {
    bb_graphics_SetColor(0, 255, 0);
    bb_graphics_DrawRect(0, 0, 10, 10);
    return 0;
  }
};

TEST(GraphicsDelegate, StartInstallsTheDeviceAndRenderBracketsTheFrame) {
  BBGlfwGame* host = Host();
  (new DrawingApp())->m_new();
  host->StartGame();
  gxtkGraphics* device = bb_app__delegate->m__graphics;
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(bb_graphics_device.get(), device);
  EXPECT_EQ(bb_graphics_context->m_firstChar, 32);

  long long before = device->drawCalls;
  host->RenderGame();
  EXPECT_EQ(device->drawCalls - before, 1);  // flushed by the device's EndRender
  EXPECT_EQ(bb_graphics_renderDevice.get(), nullptr);
  Array<int> p(1);
  device->ReadPixels(p, 5, 5, 1, 1, 0, 1);
  EXPECT_EQ(static_cast<uint32_t>(p[0]), 0xff00ff00u);
}

}  // namespace

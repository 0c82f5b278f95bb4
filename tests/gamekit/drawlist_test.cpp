// The draw list: recording limits, publishing, style sentinels, text layout
// and the replay onto a recording device.
#include "gamekit/drawlist.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/app.h"
#include "framework/graphics.h"
#include "gamekit/controls.h"
#include "gamekit/quor.h"
#include "tests/fixtures/harness.h"

namespace {

// Tolerance for glyph positions scaled by fractions and for the sine used by the wave.
const float kEps = 1e-3f;
// Image slot that TextTest installs as the font; Glyphs checks that every glyph command uses it.
const int kFont = 99;

// Each test starts with a reset runtime and a reset draw style. Render creates a recording device
// on first use and keeps it installed for the rest of the test.
class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::ResetRuntime();
    bb_quor_ResetDraw();
  }

  // The recording list is a flat array of CMD_SIZE floats per command; this points at command k.
  static const float* Cmd(int k) { return &bb_quor_QUOR_Draw[k * CMD_SIZE]; }

  // Publishes `n` rectangles as the list of one update.
  static void PublishRects(int n) {
    // Starting at 0 discards anything already recorded, so exactly n rectangles, at x = 0 .. n-1,
    // are published.
    bb_quor_Sprtup = 0;
    for (int i = 0; i < n; ++i) bb_quor_Rect(static_cast<float>(i), 0, 1, 1);
    bb_quor_Buffer();
  }

  // One render of the published list on a recording device of w x h pixels.
  hw::RecordingGraphics* Render(int w, int h) {
    // The device is created once per test. Its calls are cleared after BeginRender, so only the
    // replay's calls remain to inspect.
    if (!device_) {
      device_ = new hw::RecordingGraphics();
      bb_graphics_SetGraphicsDevice(device_);
    }
    // The device size is set before the render because the replay derives the scale and the
    // virtual screen from it, as VirtualScreenScale shows.
    bb_app__devWidth = w;
    bb_app__devHeight = h;
    bb_graphics_BeginRender();
    device_->calls.clear();
    bb_quor_RenderWorld();
    bb_graphics_EndRender();
    return device_;
  }

  hw::RecordingGraphics* device_ = nullptr;
};

// ---------------------------------------------------------------------------
// Recording and publishing
// ---------------------------------------------------------------------------

TEST_F(DrawListTest, ListKeeps5001CommandsAndRenderDraws4999) {
  // Of 5003 records, only DRAW_MAX_COMMANDS are kept. Publishing moves them to the buffer and
  // empties the recording list. The replay then draws DRAW_REPLAY_MAX of them after the background
  // rectangle, and leaves Bufferup at that count.
  for (int i = 0; i < 5003; ++i) bb_quor_Rect(0, 0, 1, 1);
  EXPECT_EQ(bb_quor_Sprtup, DRAW_MAX_COMMANDS);
  bb_quor_Buffer();
  EXPECT_EQ(bb_quor_Bufferup, DRAW_MAX_COMMANDS);
  EXPECT_EQ(bb_quor_Sprtup, 0);
  hw::RecordingGraphics* d = Render(800, 600);
  EXPECT_EQ(d->Of(hw::RecordingGraphics::RECT).size(), 1u + DRAW_REPLAY_MAX);  // background first
  EXPECT_EQ(bb_quor_Bufferup, DRAW_REPLAY_MAX);
}

TEST_F(DrawListTest, ShortListsAreNotPublished) {
  struct Case {
    int commands;
    bool published;
  } cases[] = {{10, false}, {15, false}, {16, true}, {40, true}};
  // 20 rectangles are first published as the frame on screen. Then a line and commands - 1
  // rectangles are recorded. Below 16 commands, the published list, its rectangle first, stays,
  // and the recording is kept. From 16 up, the line leads the new buffer.
  for (const Case& c : cases) {
    PublishRects(20);  // the frame on screen
    bb_quor_Sprtup = 0;
    bb_quor_Line(1, 2, 3, 4);
    for (int i = 1; i < c.commands; ++i) bb_quor_Rect(0, 0, 1, 1);
    bb_quor_Buffer();
    SCOPED_TRACE(c.commands);
    EXPECT_EQ(bb_quor_Bufferup, c.published ? c.commands : 20);
    EXPECT_EQ(bb_quor_Sprtup, c.published ? 0 : c.commands);
    EXPECT_EQ(static_cast<int>(bb_quor_QUOR_Buffer[CMD_CODE]), c.published ? DRAW_LINE : DRAW_RECT);
  }
}

TEST_F(DrawListTest, CommandsCarryTheStyleAtRecordingTime) {
  bb_quor_SetCol(10, 20, 30, 0.5f);
  bb_quor_SetSize(2, 3);
  bb_quor_SetRot(45);
  bb_quor_Line(1, 2, 3, 4);
  bb_quor_ResetDraw();
  bb_quor_Line(5, 6, 7, 8);
  // The first nine elements are alpha, red, green, blue, scale x, scale y and rotation, then two
  // zeros. After ResetDraw the style is opaque white at scale 1 with no rotation.
  const float expected[2][9] = {{0.5f, 10, 20, 30, 2, 3, 45, 0, 0}, {1, 255, 255, 255, 1, 1, 0, 0, 0}};
  for (int k = 0; k < 2; ++k) {
    for (int e = 0; e < 9; ++e) EXPECT_EQ(Cmd(k)[e], expected[k][e]) << "command " << k << " element " << e;
  }
  // A line stores its second endpoint in the width and height slots: (5, 6, 7, 8) puts 5 in X and
  // 8 in H.
  EXPECT_EQ(Cmd(1)[CMD_X], 5);
  EXPECT_EQ(Cmd(1)[CMD_H], 8);
}

// Colours are clamped to 0..255. A negative alpha keeps the earlier 0.25, while 7 is clamped to 1.
// A scale y of -37171 copies scale x. The background target is clamped the same way, with its
// alpha 1.5 becoming 1.
TEST_F(DrawListTest, ColourAndSizeSentinels) {
  bb_quor_Alpha(0.25f);
  bb_quor_SetCol(300, -5, 128, -100);
  const float* s = bb_quor_QUOR_DrawStyle;
  EXPECT_EQ(s[STYLE_RED], 255);
  EXPECT_EQ(s[STYLE_GREEN], 0);
  EXPECT_EQ(s[STYLE_BLUE], 128);
  EXPECT_EQ(s[STYLE_ALPHA], 0.25f);
  bb_quor_SetCol(1, 2, 3, 7);
  EXPECT_EQ(s[STYLE_ALPHA], 1);
  bb_quor_SetSize(2, -37171);
  EXPECT_EQ(s[STYLE_SCALE_X], 2);
  EXPECT_EQ(s[STYLE_SCALE_Y], 2);
  bb_quor_SetSize(2, 0.5f);
  EXPECT_EQ(s[STYLE_SCALE_Y], 0.5f);
  bb_quor_SetCLSCol(-3, 300, 7, 1.5f);
  EXPECT_EQ(s[STYLE_BG_TARGET_RED], 0);
  EXPECT_EQ(s[STYLE_BG_TARGET_GREEN], 255);
  EXPECT_EQ(s[STYLE_BG_TARGET_BLUE], 7);
  EXPECT_EQ(s[STYLE_BG_ALPHA], 1);
  EXPECT_EQ(bb_quor_Sprtup, 0) << "style changes record nothing";
}

TEST_F(DrawListTest, PalettesAndHues) {
  const float* s = bb_quor_QUOR_DrawStyle;
  struct Case {
    int palette;
    float brightness, r, g, b;
  } inks[] = {{3, 1, 255, 255, 25.5f}, {7, 1, 127.5f, 25.5f, 255}, {0, 1, 76.5f, 76.5f, 76.5f},
              {12, 1, 76.5f, 76.5f, 76.5f}, {1, 2, 255, 51, 51}, {9, -1, 0, 0, 0}};
  // Palette 12 gives the same grey as palette 0. Brightness 2 on palette 1 gives 255, 51, 51, and
  // a negative brightness gives black.
  for (const Case& c : inks) {
    bb_quor_Ink(c.palette, c.brightness);
    SCOPED_TRACE(c.palette);
    EXPECT_NEAR(s[STYLE_RED], c.r, kEps);
    EXPECT_NEAR(s[STYLE_GREEN], c.g, kEps);
    EXPECT_NEAR(s[STYLE_BLUE], c.b, kEps);
  }
  // A hue of 0 puts red at full, with the other two at 63.75, a quarter of 255. The background
  // variant also sets the background alpha to 1.
  bb_quor_InkRot(0, 1, 1);
  EXPECT_NEAR(s[STYLE_RED], 255, kEps);
  EXPECT_NEAR(s[STYLE_GREEN], 63.75f, kEps);
  EXPECT_NEAR(s[STYLE_BLUE], 63.75f, kEps);
  bb_quor_BGRot(240, 1, 1);  // green leads
  EXPECT_NEAR(s[STYLE_BG_TARGET_GREEN], 255, kEps);
  EXPECT_NEAR(s[STYLE_BG_TARGET_RED], 63.75f, kEps);
  EXPECT_EQ(s[STYLE_BG_ALPHA], 1);
}

TEST_F(DrawListTest, RectHandles) {
  struct Case {
    float hx, hy, left, top;
  } cases[] = {{0, 0, 100, 100}, {1, 1, 75, 90}, {2, 2, 50, 80}, {2, 0, 50, 100}};
  for (const Case& c : cases) {
    bb_quor_Sprtup = 0;
    bb_quor_Rect(100, 100, 50, 20, c.hx, c.hy);
    SCOPED_TRACE(testing::Message() << c.hx << "," << c.hy);
    EXPECT_EQ(Cmd(0)[CMD_CODE], DRAW_RECT);
    EXPECT_EQ(Cmd(0)[CMD_X], c.left);
    EXPECT_EQ(Cmd(0)[CMD_Y], c.top);
    EXPECT_EQ(Cmd(0)[CMD_W], 50);
    EXPECT_EQ(Cmd(0)[CMD_H], 20);
  }
}

TEST_F(DrawListTest, ImageFramesWrapAndSlotsOutside1To99RecordNothing) {
  bb_quor_QUOR_ImgD[3] = 4;
  bb_quor_QUOR_ImgD[4] = 0;  // never rendered yet: counts as one frame
  struct Case {
    int slot, frame;
    bool recorded;
    float stored;
  } cases[] = {{3, 7, true, 3}, {3, -5, true, -1}, {3, 2, true, 2}, {4, 9, true, 0},
               {0, 1, false, 0}, {100, 1, false, 0}, {-2, 1, false, 0}};
  for (const Case& c : cases) {
    bb_quor_Sprtup = 0;
    bb_quor_DrawImg(c.slot, 10, 20, c.frame);
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " frame " << c.frame);
    ASSERT_EQ(bb_quor_Sprtup, c.recorded ? 1 : 0);
    if (c.recorded) {
      EXPECT_EQ(Cmd(0)[CMD_SLOT], c.slot);
      EXPECT_EQ(Cmd(0)[CMD_FRAME], c.stored);
    }
  }
}

// SetSkew records a skew command at once. ResetDraw after a skew appends a zero skew, so the
// replay matrix returns to normal. A second reset, with no skew left, appends nothing.
TEST_F(DrawListTest, ResetDrawEndsASkewWithACommand) {
  bb_quor_SetSkew(0.5f, 0.25f);
  EXPECT_EQ(Cmd(0)[CMD_CODE], DRAW_SKEW);
  EXPECT_EQ(Cmd(0)[CMD_SKEW_X], 0.5f);
  bb_quor_Rect(0, 0, 1, 1);
  bb_quor_ResetDraw();
  ASSERT_EQ(bb_quor_Sprtup, 3);
  EXPECT_EQ(Cmd(2)[CMD_CODE], DRAW_SKEW);
  EXPECT_EQ(Cmd(2)[CMD_SKEW_X], 0);
  EXPECT_EQ(Cmd(2)[CMD_SKEW_Y], 0);
  bb_quor_ResetDraw();  // no skew left: nothing more
  EXPECT_EQ(bb_quor_Sprtup, 3);
  // On an empty list the reset only clears the style.
  bb_quor_Sprtup = 0;
  bb_quor_QUOR_DrawStyle[STYLE_SKEW_X] = 1;
  bb_quor_ResetDraw();
  EXPECT_EQ(bb_quor_Sprtup, 0);
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_SKEW_X], 0);
}

TEST_F(DrawListTest, RstrRightJustifies) {
  struct Case {
    const char* value;
    int n;
    const char* pad;
    // The value keeps its last n characters, padded on the left. "123456" at 3 gives "456", and 0
    // gives "". A width of 30 yields 24 pad characters and the value, 26 in all.
    std::string expected;
  } cases[] = {{"42", 5, "0", "00042"},
               {"123456", 3, " ", "456"},
               {"ab", 30, "-", std::string(24, '-') + "ab"},
               {"x", 0, "0", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(bb_quor_rstr(c.value, c.n, c.pad).ToUtf8(), c.expected) << c.value << " " << c.n;
  }
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

class TextTest : public DrawListTest {
 protected:
  // Text records nothing without a font (see CullingWaveAndNoFont), so every text test installs
  // slot 99.
  void SetUp() override {
    DrawListTest::SetUp();
    bb_quor_QUOR_Font = kFont;
  }
  // The glyph commands recorded so far: frame and position.
  struct Glyph {
    int frame;
    float x, y;
  };
  // Collects every recorded command as a glyph. It fails the test if any command is not an image
  // of the font slot.
  static std::vector<Glyph> Glyphs() {
    std::vector<Glyph> out;
    for (int k = 0; k < bb_quor_Sprtup; ++k) {
      EXPECT_EQ(Cmd(k)[CMD_CODE], DRAW_IMAGE);
      EXPECT_EQ(Cmd(k)[CMD_SLOT], kFont);
      out.push_back({static_cast<int>(Cmd(k)[CMD_FRAME]), Cmd(k)[CMD_X], Cmd(k)[CMD_Y]});
    }
    return out;
  }
  static void ExpectGlyphs(const std::vector<Glyph>& expected) {
    std::vector<Glyph> got = Glyphs();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].frame, expected[i].frame);
      EXPECT_NEAR(got[i].x, expected[i].x, kEps);
      EXPECT_NEAR(got[i].y, expected[i].y, kEps);
    }
  }
};

// The pen starts at x + 24 for the leading space: A is drawn at 124 and B at 124 + 22 = 146. The
// result is the pen after B, 146 + 22 = 168. Glyphs sit 22 below y, and each frame is the
// character code minus 32.
TEST_F(TextTest, TwoLettersWidthPositionsAndResult) {
  // W = 24 (leading space) + 22 (A); the B is not measured.
  EXPECT_EQ(bb_quor_Text(100, 200, "AB", 0, 0), 168);
  ExpectGlyphs({{'A' - 32, 124, 222}, {'B' - 32, 146, 222}});
}

TEST_F(TextTest, Alignment) {
  struct Case {
    float alignX, alignY, firstX, firstY;
  } cases[] = {
      {0, 0, 124, 222}, {1, 0, 101, 222}, {2, 0, 78, 222}, {1, 1, 101, 200}, {0, 2, 124, 178},
  };
  // The width W is 46. alignX 1 starts at 100 - 23 and alignX 2 at 100 - 46, each plus the 24
  // leading space: 101 and 78. alignY 1 and 2 move the glyphs up 22 and 44 from 222.
  for (const Case& c : cases) {
    bb_quor_Sprtup = 0;
    bb_quor_Text(100, 200, "AB", c.alignX, c.alignY);
    SCOPED_TRACE(testing::Message() << c.alignX << "," << c.alignY);
    ASSERT_GE(bb_quor_Sprtup, 1);
    EXPECT_NEAR(Cmd(0)[CMD_X], c.firstX, kEps);
    EXPECT_NEAR(Cmd(0)[CMD_Y], c.firstY, kEps);
  }
}

TEST_F(TextTest, ScaleWidensAdvancesAndLineHeight) {
  bb_quor_SetSize(2, -37171);
  // W = 48 + 44 = 92; alignX 1 starts the pen at x - 46.
  bb_quor_Text(400, 300, "AB", 1, 0);
  ExpectGlyphs({{'A' - 32, 402, 344}, {'B' - 32, 446, 344}});
  EXPECT_EQ(Cmd(0)[CMD_SCALE_X], 2);
}

// The width drops its fraction after every addition, so at scales that give
// half units a right-aligned text starts a whole unit or more further right
// than the exact sum (or one truncation at the end) would put it.
TEST_F(TextTest, WidthIsTruncatedAfterEachAddition) {
  const String prompt = String("\xAC") + "J";
  struct Case {
    float scale;
    String text;
    float width;  // measured by hand: every character but the last
  } cases[] = {
      {0.75f, "ABC", 50},         // 18, 34.5 -> 34, 50.5 -> 50 (exact sum 51)
      {0.5f, "!!!", 20},          // 12, 16.5 -> 16, 20.5 -> 20 (exact sum 21)
      {0.75f, prompt + "AB", 56}, // 18, 40.5 -> 40, 56.5 -> 56 (exact sum 57)
      {1.5f, "iiA", 68},          // 36, 52.5 -> 52, 68.5 -> 68 (exact sum 69)
  };
  // Fixing the prompt style makes the prompt's glyph and advance independent of the clock.
  bb_quor_KeyPadMouse = 2;  // prompts keep their plain frame
  for (const Case& c : cases) {
    bb_quor_Sprtup = 0;
    bb_quor_SetSize(c.scale, -37171);
    bb_quor_Text(400, 300, c.text, 2, 0);  // right-aligned: the pen starts at x - W
    SCOPED_TRACE(testing::Message() << c.text.ToUtf8() << " at " << c.scale);
    ASSERT_GE(bb_quor_Sprtup, 1);
    // The pen starts at x - W. The first glyph follows the scaled leading space, and its y is the
    // scaled 22 below.
    EXPECT_NEAR(Cmd(0)[CMD_X], 400 - c.width + 24 * c.scale, kEps);
    EXPECT_NEAR(Cmd(0)[CMD_Y], 300 + 22 * c.scale, kEps);
  }
}

TEST_F(TextTest, RealLineFeedIsNoLineBreak) {
  bb_quor_Text(100, 200, "A\nB", 0, 0);
  ExpectGlyphs({{'A' - 32, 124, 222}, {'B' - 32, 174, 222}});  // 22 for A, 28 for the line feed
}

// The two characters backslash and n end the line. The second line is 38 lower, with its first
// glyph at 138.
TEST_F(TextTest, BackslashNStartsASecondLine) {
  bb_quor_Text(100, 200, "abc\\ndef", 0, 0);
  ExpectGlyphs({{'a' - 32, 124, 222},
                {'b' - 32, 146, 222},
                {'c' - 32, 168, 222},
                {'d' - 32, 138, 260},
                {'e' - 32, 160, 260},
                {'f' - 32, 182, 260}});
}

TEST_F(TextTest, KerningTable) {
  struct Case {
    int code, width;
  } cases[] = {{32, 24}, {33, 9}, {34, 17}, {39, 9}, {40, 15}, {42, 23}, {44, 9}, {58, 9},
               {91, 15}, {96, 9}, {105, 11}, {106, 18}, {108, 9}, {123, 18}, {124, 9}, {35, 22},
               {126, 22}, {127, 0}, {143, 0}};
  // The table is indexed by code minus 32. Codes 127 and 143 have no width.
  for (const Case& c : cases) EXPECT_EQ(bb_quor_QUOR_FontKern[c.code - 32], c.width) << c.code;
  // "i" advances 11: the following glyph sits 11 further on.
  bb_quor_Text(0, 200, "iA", 0, 0);
  ExpectGlyphs({{'i' - 32, 24, 222}, {'A' - 32, 35, 222}});
}

// Style 0 always gives frame 112. Style 1 switches between 109 and 96 by the millisecond clock,
// and style 2 gives 96. The A after the prompt follows 56 units on, at 124 + 56 = 180.
TEST_F(TextTest, PromptCodesPickTheGlyphSetByStyleAndClock) {
  const String jump = String("\xAC") + "J";  // "¬J", then an A after the 56-unit prompt
  struct Case {
    int keyPadMouse, millis, frame;
  } cases[] = {{0, 0, 96 + 16}, {1, 100, 109}, {1, 300, 96}, {1, 699, 109}, {2, 100, 96}};
  for (const Case& c : cases) {
    bb_quor_Sprtup = 0;
    bb_quor_KeyPadMouse = c.keyPadMouse;
    hw::SetMillisecs(c.millis);
    bb_quor_Text(100, 200, jump + "A", 0, 0);
    SCOPED_TRACE(testing::Message() << c.keyPadMouse << " at " << c.millis);
    ExpectGlyphs({{c.frame, 124, 222}, {'A' - 32, 180, 222}});
  }
  // Width of a prompt is 30: "¬JA" centred starts at x - (24 + 30) / 2.
  bb_quor_Sprtup = 0;
  bb_quor_KeyPadMouse = 2;
  bb_quor_Text(100, 200, jump + "A", 1, 0);
  EXPECT_NEAR(Cmd(0)[CMD_X], 100 - 27 + 24, kEps);
}

TEST_F(TextTest, CullingWaveAndNoFont) {
  // Glyphs whose pen lies outside the screen margin are dropped. A larger overscan widens the
  // margin, so -176 is kept while -154 was already inside the wider band.
  bb_quor_Text(-200, 200, "AB", 0, 0);  // pen at -176 and -154: both outside
  EXPECT_EQ(bb_quor_Sprtup, 0);
  bb_quor_overscan = 60;  // the margin grows: -176 is now inside
  bb_quor_Text(-200, 200, "AB", 0, 0);
  EXPECT_EQ(bb_quor_Sprtup, 2);
  bb_quor_overscan = 0;

  bb_quor_Sprtup = 0;
  // The wave adds amplitude · sin(pen x · 0.5 + phase) degrees to y: 124 · 0.5 + 30 = 92 degrees.
  bb_quor_Text(100, 200, "A", 0, 0, 30, 10);  // y' = y + 10 sin(124 * 0.5 + 30)
  EXPECT_NEAR(Cmd(0)[CMD_Y], 222 + 10 * std::sin(92 * 0.0174532925f), kEps);

  bb_quor_Sprtup = 0;
  bb_quor_QUOR_Font = 0;
  EXPECT_EQ(bb_quor_Text(100, 200, "AB", 0, 0), 0);
  EXPECT_EQ(bb_quor_Sprtup, 0);
}

// ---------------------------------------------------------------------------
// Replay
// ---------------------------------------------------------------------------

TEST_F(DrawListTest, VirtualScreenScale) {
  struct Case {
    int w, h;
    float scale;
    int vw, vh;
  } cases[] = {{1280, 720, 1.6f, 800, 450}, {600, 1000, 1.25f, 480, 800}, {800, 600, 1, 800, 600},
               {640, 480, 0.8f, 800, 600}};
  // The scale is the longer device side over 800: 1280 gives 1.6 and 1000 gives 1.25. The virtual
  // screen is the device size divided by it, so 640 x 480 at 0.8 is 800 x 600.
  for (const Case& c : cases) {
    Render(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_FLOAT_EQ(bb_quor_QUOR_Scale, c.scale);
    EXPECT_EQ(bb_quor_jscrw, c.vw);
    EXPECT_EQ(bb_quor_jscrh, c.vh);
    EXPECT_EQ(bb_quor_RealW, c.w);
    EXPECT_EQ(bb_quor_WRealH, c.h);
  }
  // Orientation reports the previous render's virtual screen.
  Render(1280, 720);
  // The first portrait render still reports the landscape orientation (0). Only the next render
  // reports 1.
  Render(600, 1000);
  EXPECT_EQ(bb_quor_QUOR_Orientation, 0);
  Render(600, 1000);
  EXPECT_EQ(bb_quor_QUOR_Orientation, 1);
}

// The background rectangle is drawn first, in device pixels with an identity matrix. It overhangs
// each edge by 128, so 1280 becomes 1536.
TEST_F(DrawListTest, BackgroundRectangleIsTheOnlyClear) {
  float* s = bb_quor_QUOR_DrawStyle;
  s[STYLE_BG_RED] = 10, s[STYLE_BG_GREEN] = 20, s[STYLE_BG_BLUE] = 30, s[STYLE_BG_ALPHA] = 0.5f;
  hw::RecordingGraphics* d = Render(1280, 720);
  ASSERT_FALSE(d->calls.empty());
  const hw::RecordingGraphics::Call& bg = d->calls[0];
  EXPECT_EQ(bg.kind, hw::RecordingGraphics::RECT);
  EXPECT_EQ(bg.x, -128);
  EXPECT_EQ(bg.y, -128);
  EXPECT_EQ(bg.w, 1280 + 256);
  EXPECT_EQ(bg.h, 720 + 256);
  EXPECT_EQ(bg.m[0], 1) << "device pixels, identity matrix";
  EXPECT_EQ(bg.r, 10);
  EXPECT_EQ(bg.alpha, 0.5f);
  // While paused the background is opaque black, whatever the style's background colour.
  bb_quor_QUOR_Paused = 1;
  d = Render(1280, 720);
  EXPECT_EQ(d->calls[0].r, 0);
  EXPECT_EQ(d->calls[0].alpha, 1);
}

// Overscan 5 shrinks the scale to (1 - 10/101) · 1.6 and centres the picture. The origin lands at
// k · 50 in x and at k · 50 · 720/1280 in y. After the skew command the plain 1.6 applies, so (10,
// 10) maps to 16.
TEST_F(DrawListTest, OverscanShrinksAndCentresUntilASkew) {
  bb_quor_QUOR_Set[SET_OVERSCAN] = 5;
  for (int i = 0; i < 16; ++i) bb_quor_Rect(0, 0, 10, 10);
  bb_quor_SetSkew(0, 0);
  bb_quor_Rect(0, 0, 10, 10);
  bb_quor_Buffer();
  hw::RecordingGraphics* d = Render(1280, 720);
  std::vector<hw::RecordingGraphics::Call> rects = d->Of(hw::RecordingGraphics::RECT);
  ASSERT_EQ(rects.size(), 18u);
  const float k = (1 - 10.0f / 101) * 1.6f;  // 91 % of full scale
  const hw::RecordingGraphics::Call& before = rects[1];
  EXPECT_NEAR(before.MapX(0, 0), k * 50, kEps);
  EXPECT_NEAR(before.MapY(0, 0), k * 50 * 720 / 1280, kEps);
  EXPECT_NEAR(before.MapX(10, 10) - before.MapX(0, 0), k * 10, kEps);
  const hw::RecordingGraphics::Call& after = rects[17];
  EXPECT_NEAR(after.MapX(10, 10), 16, kEps) << "plain scale, no overscan, after the skew";
  EXPECT_NEAR(after.MapY(10, 10), 16, kEps);
}

TEST_F(DrawListTest, SkewCommandPutsSkewIntoTheMatrix) {
  bb_quor_SetSkew(0.5f, 0.25f);
  for (int i = 0; i < 16; ++i) bb_quor_Rect(0, 0, 10, 10);
  bb_quor_Buffer();
  hw::RecordingGraphics::Call r = Render(800, 600)->Of(hw::RecordingGraphics::RECT)[1];
  // The matrix is (scale, skew y, skew x, scale, 0, 0): the recorded 0.25 goes second and the 0.5
  // third.
  const float expected[6] = {1, 0.25f, 0.5f, 1, 0, 0};  // (scale, skew y, skew x, scale, 0, 0)
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(r.m[i], expected[i]) << i;
}

TEST_F(DrawListTest, ReplayByCode) {
  bb_quor_SetCol(1, 2, 3, 0.5f);
  bb_quor_Triangle(1, 2, 3, 4, 5, 6);
  bb_quor_Line(7, 8, 9, 10);
  for (int i = 0; i < 14; ++i) bb_quor_Rect(0, 0, 1, 1);
  bb_quor_Buffer();
  // The replay also understands ovals and blend commands; nothing records them.
  float* blend = &bb_quor_QUOR_Buffer[2 * CMD_SIZE];
  blend[CMD_CODE] = DRAW_BLEND;
  blend[CMD_MODE] = 3;
  float* oval = &bb_quor_QUOR_Buffer[3 * CMD_SIZE];
  oval[CMD_CODE] = DRAW_OVAL;
  float* unknown = &bb_quor_QUOR_Buffer[4 * CMD_SIZE];
  unknown[CMD_CODE] = 77;

  hw::RecordingGraphics* d = Render(800, 600);
  std::vector<hw::RecordingGraphics::Call> polys = d->Of(hw::RecordingGraphics::POLY);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].verts, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(polys[0].r, 1);
  EXPECT_EQ(polys[0].alpha, 0.5f);
  std::vector<hw::RecordingGraphics::Call> lines = d->Of(hw::RecordingGraphics::LINE);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 7);
  EXPECT_EQ(lines[0].h, 10);
  // The line comes before the blend command and draws with blend 0. The oval comes after blend
  // mode 3 and is drawn additive, as blend 1.
  EXPECT_EQ(lines[0].blend, 0);
  ASSERT_EQ(d->Of(hw::RecordingGraphics::OVAL).size(), 1u);
  EXPECT_EQ(d->Of(hw::RecordingGraphics::OVAL)[0].blend, 1) << "additive after a blend-3 command";
  EXPECT_EQ(d->Of(hw::RecordingGraphics::RECT).size(), 1u + 11u);
}

TEST_F(DrawListTest, ImagesOfEmptySlotsOrMissingFramesAreSkipped) {
  bb_quor_QUOR_Img[6] = hw::MakeImage(8, 8, 4);
  bb_quor_QUOR_ImgD[5] = 1;
  bb_quor_QUOR_ImgD[6] = 8;  // claims more frames than the image has
  bb_quor_SetRot(90);
  // Slot 5 has no image and frame 6 is past the image's 4 frames, so neither is drawn. Frame 2 of
  // the 8-pixel frames starts at srcx 2 · 8 = 16.
  bb_quor_DrawImg(5, 10, 10, 0);  // slot 5 empty: a missing file
  bb_quor_DrawImg(6, 100, 50, 2);
  bb_quor_DrawImg(6, 100, 50, 6);  // frame 6 of a 4-frame image
  for (int i = 0; i < 14; ++i) bb_quor_Rect(0, 0, 1, 1);
  bb_quor_Buffer();
  hw::RecordingGraphics* d = Render(800, 600);
  std::vector<hw::RecordingGraphics::Call> images = d->Of(hw::RecordingGraphics::SURFACE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].srcx, 16);  // frame 2
  // The frame's centre (its handle) lands on (100, 50).
  EXPECT_NEAR(images[0].MapX(images[0].x + 4, images[0].y + 4), 100, kEps);
  EXPECT_NEAR(images[0].MapY(images[0].x + 4, images[0].y + 4), 50, kEps);
  EXPECT_EQ(d->Of(hw::RecordingGraphics::RECT).size(), 15u) << "the rest of the frame is drawn";
}

TEST_F(DrawListTest, RenderRepairsFrameCountsAndSmoothsScroll) {
  // The render repairs a bad frame count to 1 in a drawable slot, and leaves slot 120, beyond
  // them, at 0.
  bb_quor_QUOR_ImgD[7] = -3;
  bb_quor_QUOR_ImgD[120] = 0;  // beyond the drawable slots: left alone
  bb_quor_aimx = 80;
  bb_quor_aimy = -8;
  Render(800, 600);
  EXPECT_EQ(bb_quor_QUOR_ImgD[7], 1);
  EXPECT_EQ(bb_quor_QUOR_ImgD[120], 0);
  // Each render moves the scroll an eighth of the way to the aim: 80 / 8 = 10 and -8 / 8 = -1.
  // ScrollX is its negation. The next render adds (80 - 10) / 8.
  EXPECT_FLOAT_EQ(bb_quor_scrx, 10);
  EXPECT_FLOAT_EQ(bb_quor_QUOR_ScrollX, -10);
  EXPECT_FLOAT_EQ(bb_quor_scry, -1);
  Render(800, 600);
  EXPECT_FLOAT_EQ(bb_quor_scrx, 10 + 70 * 0.125f);
}

// The window started at 0 closes at 1000 ms with one render, and the count of published sprites
// (30) is recorded. The five renders before 2500, plus the one at 2500, make 6; the window
// restarts at 2500, with 7 renders in all.
TEST_F(DrawListTest, RenderStatistics) {
  PublishRects(30);
  hw::SetMillisecs(1000);
  Render(800, 600);  // a second has passed since 0: the window closes
  EXPECT_EQ(bb_quor_QUOR_Data[DATA_RENDERS_PER_SECOND], 1);
  EXPECT_EQ(bb_quor_QUOR_Data[DATA_SPRITES], 30);
  for (int i = 0; i < 5; ++i) Render(800, 600);
  hw::SetMillisecs(2500);
  Render(800, 600);
  EXPECT_EQ(bb_quor_QUOR_Data[DATA_RENDERS_PER_SECOND], 6);
  EXPECT_EQ(bb_quor_QUOR_Data[DATA_RENDER_WINDOW_START], 2500);
  EXPECT_EQ(bb_quor_QUOR_Data[DATA_RENDERS_TOTAL], 7);
}

// Publishing in debug mode adds the statistics line even to an empty list. It is drawn at half
// size, spaces are not recorded, and the leading 24 and 22 offsets halve to 12 and 11.
TEST_F(DrawListTest, DebugLineIsAddedAtPublish) {
  bb_quor_QUOR_Font = kFont;
  bb_quor_QUOR_DebugMode = 1;
  bb_quor_QUOR_Data[DATA_UPDATES_PER_SECOND] = 60;
  bb_quor_QUOR_Data[DATA_RENDERS_PER_SECOND] = 59;
  bb_quor_QUOR_Data[DATA_SPRITES] = 7;
  bb_quor_Buffer();
  // "Update 60 - Render 59 (7 sprites)" at half size: 27 visible glyphs.
  ASSERT_EQ(bb_quor_Bufferup, 27);
  EXPECT_EQ(bb_quor_QUOR_Buffer[CMD_SCALE_X], 0.5f);
  EXPECT_EQ(bb_quor_QUOR_Buffer[CMD_FRAME], 'U' - 32);
  EXPECT_NEAR(bb_quor_QUOR_Buffer[CMD_X], 16 + 12, kEps);
  EXPECT_NEAR(bb_quor_QUOR_Buffer[CMD_Y], 600 - 32 + 11, kEps);
}

}  // namespace

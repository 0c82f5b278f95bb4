// The draw list: recording, text layout, publishing and replay.
#include "gamekit/drawlist.h"


#include <cmath>
#include <cstring>

#include "framework/app.h"
#include "framework/graphics.h"
#include "framework/math.h"
#include "gamekit/controls.h"
#include "gamekit/fontkern.h"
#include "gamekit/particles.h"
#include "gamekit/quor.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

float bb_quor_QUOR_DrawStyle[STYLE_COUNT];
// Commands are recorded into this list while Sprtup counts the records written; bb_quor_Buffer
// copies them into the Buffer list and Bufferup, and RenderWorld replays only that copy. A frame
// can therefore be recorded while the last published one is still being drawn.
float bb_quor_QUOR_Draw[DRAW_FLOATS];
int bb_quor_Sprtup;
float bb_quor_QUOR_Buffer[DRAW_FLOATS];
int bb_quor_Bufferup;
// Indexed by slot. ImgD holds each slot's frame count, and RenderWorld raises counts of 0 or less
// to 1 for the drawable slots.
Array<c_Image*> bb_quor_QUOR_Img;
float bb_quor_QUOR_ImgW[IMG_SLOT_COUNT];
float bb_quor_QUOR_ImgH[IMG_SLOT_COUNT];
int bb_quor_QUOR_ImgD[IMG_SLOT_COUNT];
// The slot of the loaded font. While it is 0, Text records nothing and returns 0.
int bb_quor_QUOR_Font;
int bb_quor_QUOR_FontKern[FONT_KERN_COUNT];
float bb_quor_QUOR_Data[DATA_COUNT];
// The longer side of the window is this many virtual units. jscrw and jscrh stay 800 x 600 until a
// render sees a window with a size.
int bb_quor_QUOR_TargetSize;
float bb_quor_QUOR_Scale;
int bb_quor_jscrw, bb_quor_jscrh;
int bb_quor_RealW, bb_quor_RealH;
int bb_quor_WRealW, bb_quor_WRealH;
int bb_quor_QUOR_Orientation;
int bb_quor_overscan;
// RenderWorld eases scrx and scry toward aimx and aimy. ScrollX and ScrollY hold the step taken on
// the last render.
float bb_quor_scrx, bb_quor_scry;
float bb_quor_aimx, bb_quor_aimy;
float bb_quor_QUOR_ScrollX, bb_quor_QUOR_ScrollY;

// When this is set, it is told about every Text call and every publish.
QuorDrawObserver* quor_draw_observer;

// The triangle replay hands the device one six-float array; made once.
static Array<float> quor_triangle;

static_assert(DRAW_FLOATS >= DRAW_MAX_COMMANDS * CMD_SIZE + 1, "publishing copies one float more");
static_assert(STYLE_RECORDED == 9 && CMD_CODE == 9, "commands copy style elements 0..8");


// The Scale stays 0 until the first render with a sized window.
static void Init() {
  memset(bb_quor_QUOR_DrawStyle, 0, sizeof bb_quor_QUOR_DrawStyle);
  memset(bb_quor_QUOR_Draw, 0, sizeof bb_quor_QUOR_Draw);
  memset(bb_quor_QUOR_Buffer, 0, sizeof bb_quor_QUOR_Buffer);
  bb_quor_Sprtup = 0;
  bb_quor_Bufferup = 0;
  bb_quor_QUOR_Img = Array<c_Image*>(IMG_SLOT_COUNT);
  memset(bb_quor_QUOR_ImgW, 0, sizeof bb_quor_QUOR_ImgW);
  memset(bb_quor_QUOR_ImgH, 0, sizeof bb_quor_QUOR_ImgH);
  memset(bb_quor_QUOR_ImgD, 0, sizeof bb_quor_QUOR_ImgD);
  bb_quor_QUOR_Font = 0;
  // Entry i holds the advance of character code i + FONT_KERN_FIRST, which is why Kern subtracts
  // FONT_KERN_FIRST.
  for (int i = 0; i < FONT_KERN_COUNT; ++i) bb_quor_QUOR_FontKern[i] = QuorFontAdvance(i + FONT_KERN_FIRST);
  memset(bb_quor_QUOR_Data, 0, sizeof bb_quor_QUOR_Data);
  bb_quor_QUOR_TargetSize = 800;
  bb_quor_QUOR_Scale = 0;
  bb_quor_jscrw = 800;
  bb_quor_jscrh = 600;
  bb_quor_RealW = bb_quor_RealH = bb_quor_WRealW = bb_quor_WRealH = 0;
  bb_quor_QUOR_Orientation = 0;
  bb_quor_overscan = 0;
  bb_quor_scrx = bb_quor_scry = bb_quor_aimx = bb_quor_aimy = 0;
  bb_quor_QUOR_ScrollX = bb_quor_QUOR_ScrollY = 0;
  quor_triangle = Array<float>(6);
}

// Passed to BB_MODULE together with Init. It hands the image table and the triangle array to
// gc_mark_q.
static void Roots() {
  gc_mark_q(bb_quor_QUOR_Img);
  gc_mark_q(quor_triangle);
}

BB_MODULE(quor_drawlist, BB_LAYER_GAMEKIT, Init, Roots);

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// The next free command record with the style and code filled in, or null
// when the list is full.
static float* NewCommand(int code) {
  // When the list is full, each caller drops its draw without any error. Each record takes a copy
  // of style elements 0..8, so later style calls never change commands already recorded.
  if (bb_quor_Sprtup > DRAW_LAST_INDEX) return nullptr;
  float* c = &bb_quor_QUOR_Draw[bb_quor_Sprtup * CMD_SIZE];
  memcpy(c, bb_quor_QUOR_DrawStyle, STYLE_RECORDED * sizeof(float));
  c[CMD_CODE] = static_cast<float>(code);
  ++bb_quor_Sprtup;
  return c;
}

// Colour from a hue angle into three consecutive floats.
static void HueColour(float hue, float saturation, float brightness, float* rgb) {
  // Each channel is cos(hue + 120k) × saturation/2 + 0.5, plus (brightness − 1), times 255,
  // clamped. For example, hue 0, saturation 1, brightness 1 gives 255, 63.75, 63.75. With
  // brightness 0.4, the red channel gives 102 and the other two fall below 0 and become 0.
  for (int k = 0; k < 3; ++k) {
    float c = bb_math_Cos(hue + 120.0f * static_cast<float>(k));
    rgb[k] = bb_math_Clamp2((c * saturation * 0.5f + 0.5f + (brightness - 1.0f)) * 255.0f, 0, 255);
  }
}

// ---------------------------------------------------------------------------
// Style
// ---------------------------------------------------------------------------

int bb_quor_SetCol(float r, float g, float b, float a) {
  float* s = bb_quor_QUOR_DrawStyle;
  s[STYLE_RED] = bb_math_Clamp2(r, 0, 255);
  s[STYLE_GREEN] = bb_math_Clamp2(g, 0, 255);
  s[STYLE_BLUE] = bb_math_Clamp2(b, 0, 255);
  // Passing KEEP_ALPHA leaves the current alpha unchanged, so only the colour changes.
  if (a != KEEP_ALPHA) s[STYLE_ALPHA] = bb_math_Clamp2(a, 0, 1);
  return 0;
}

int bb_quor_Alpha(float a) {
  bb_quor_QUOR_DrawStyle[STYLE_ALPHA] = bb_math_Clamp2(a, 0, 1);
  return 0;
}

int bb_quor_Ink(int palette, float brightness) {
  static const float kFactors[10][3] = {
      {0.3f, 0.3f, 0.3f},  // any other palette
      {1, 0.1f, 0.1f},     // 1 red
      {1, 0.5f, 0.1f},     // 2 orange
      {1, 1, 0.1f},        // 3 yellow
      {0.1f, 1, 0.1f},     // 4 green
      {0.1f, 1, 1},        // 5 cyan
      {0.1f, 0.1f, 1},     // 6 blue
      {0.5f, 0.1f, 1},     // 7 violet
      {1, 0.1f, 0.5f},     // 8 pink
      {1, 1, 1},           // 9 white
  };
  // Palettes 1..9 choose their own row. Every other value, 0 included, uses the grey row. Alpha is
  // left alone.
  const float* f = kFactors[(palette >= 1 && palette <= 9) ? palette : 0];
  for (int k = 0; k < 3; ++k) {
    // Example: palette 2 at brightness 0.5 gives 127.5, 63.75, 12.75.
    bb_quor_QUOR_DrawStyle[STYLE_RED + k] = bb_math_Clamp2(brightness * f[k] * 255.0f, 0, 255);
  }
  return 0;
}

int bb_quor_InkRot(float hue, float saturation, float brightness) {
  HueColour(hue, saturation, brightness, &bb_quor_QUOR_DrawStyle[STYLE_RED]);
  return 0;
}

int bb_quor_SetSize(float x, float y) {
  bb_quor_QUOR_DrawStyle[STYLE_SCALE_X] = x;
  // If y is passed as SAME_AS_X, the scale is uniform.
  bb_quor_QUOR_DrawStyle[STYLE_SCALE_Y] = (y == SAME_AS_X) ? x : y;
  return 0;
}

int bb_quor_SetRot(float degrees) {
  bb_quor_QUOR_DrawStyle[STYLE_ROTATION] = degrees;
  return 0;
}

int bb_quor_SetSkew(float x, float y) {
  bb_quor_QUOR_DrawStyle[STYLE_SKEW_X] = x;
  bb_quor_QUOR_DrawStyle[STYLE_SKEW_Y] = y;
  // Skew takes effect at replay by replacing the matrix for the rest of the frame, not per
  // command, so a command is recorded here right away.
  NewCommand(DRAW_SKEW);
  return 0;
}

int bb_quor_ResetDraw() {
  float* s = bb_quor_QUOR_DrawStyle;
  // If nothing has been recorded yet, the replay starts from the unskewed matrix anyway, so only
  // the style is cleared.
  if (bb_quor_Sprtup > 0 && (s[STYLE_SKEW_X] != 0 || s[STYLE_SKEW_Y] != 0)) {
    s[STYLE_SKEW_X] = 0;
    s[STYLE_SKEW_Y] = 0;
    NewCommand(DRAW_SKEW);  // the replay drops the skew from here on
  }
  // Only the first STYLE_RECORDED elements are rewritten, which is the part that commands copy.
  static const float kReset[STYLE_RECORDED] = {1, 255, 255, 255, 1, 1, 0, 0, 0};
  memcpy(s, kReset, sizeof kReset);
  return 0;
}

int bb_quor_SetCLSCol(int r, int g, int b, float a) {
  int rgb[3] = {r, g, b};
  for (int k = 0; k < 3; ++k) {
    // Each channel is clamped as an integer, so 300 becomes 255 and -5 becomes 0.
    int v = rgb[k] < 0 ? 0 : (rgb[k] > 255 ? 255 : rgb[k]);
    bb_quor_QUOR_DrawStyle[STYLE_BG_TARGET_RED + k] = static_cast<float>(v);
  }
  bb_quor_QUOR_DrawStyle[STYLE_BG_ALPHA] = bb_math_Clamp2(a, 0, 1);
  return 0;
}

int bb_quor_BGRot(float hue, float saturation, float brightness) {
  // Uses the same hue formula as InkRot, but writes into the background target channels and forces
  // the background alpha to 1.
  HueColour(hue, saturation, brightness, &bb_quor_QUOR_DrawStyle[STYLE_BG_TARGET_RED]);
  bb_quor_QUOR_DrawStyle[STYLE_BG_ALPHA] = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------

int bb_quor_DrawImg(int slot, float x, float y, int frame) {
  // Images in slots outside the drawable range are dropped without recording.
  if (slot < IMG_FIRST_DRAWABLE || slot > IMG_LAST_DRAWABLE) return 0;
  float* c = NewCommand(DRAW_IMAGE);
  if (!c) return 0;
  // A count not yet repaired by a render (0 or less) counts as 1, as the
  // render would make it; the remainder keeps the sign of the frame.
  int frames = bb_quor_QUOR_ImgD[slot] > 0 ? bb_quor_QUOR_ImgD[slot] : 1;
  c[CMD_SLOT] = static_cast<float>(slot);
  c[CMD_X] = x;
  c[CMD_Y] = y;
  // Example: with 4 frames, frame 10 is stored as 2. Frame -1 stays -1, and ReplayImage then skips
  // that command.
  c[CMD_FRAME] = static_cast<float>(frame % frames);
  return 0;
}

int bb_quor_Rect(float x, float y, float w, float h, float hx, float hy) {
  float* c = NewCommand(DRAW_RECT);
  if (!c) return 0;
  // hx and hy set the handle. 0 anchors the top-left corner and 1 the centre. Example: x 100, w
  // 40, hx 1 gives a left edge of 80.
  c[CMD_X] = x - w * (hx * 0.5f);
  c[CMD_Y] = y - h * (hy * 0.5f);
  c[CMD_W] = w;
  c[CMD_H] = h;
  return 0;
}

int bb_quor_Triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  float* c = NewCommand(DRAW_TRIANGLE);
  if (!c) return 0;
  // The replay reads six consecutive floats starting at CMD_X, so the vertices must stay in this
  // order of fields.
  c[CMD_X] = x1;
  c[CMD_Y] = y1;
  c[CMD_W] = x2;
  c[CMD_H] = y2;
  c[CMD_X3] = x3;
  c[CMD_Y3] = y3;
  return 0;
}

int bb_quor_Line(float x1, float y1, float x2, float y2) {
  float* c = NewCommand(DRAW_LINE);
  if (!c) return 0;
  // The second endpoint is stored in the W and H fields.
  c[CMD_X] = x1;
  c[CMD_Y] = y1;
  c[CMD_W] = x2;
  c[CMD_H] = y2;
  return 0;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

constexpr int CHAR_PROMPT = 172;     // "¬": the next character picks a button-prompt glyph
constexpr int CHAR_BACKSLASH = 92;   // "\" followed by "n" breaks the line
constexpr int CHAR_N = 110;
constexpr int GLYPH_FIRST = 32;      // codes 32..141 are font frames 0..109
constexpr int GLYPH_LAST = 141;
constexpr int PROMPT_ADVANCE = 56;
constexpr float PROMPT_WIDTH = 30;   // what a prompt adds to the measured width
constexpr int OTHER_ADVANCE = 28;    // codes outside the font
constexpr float LINE_HEIGHT = 44;
constexpr int SECOND_SET = 16;       // offset of the second prompt glyph set
// Glyphs whose pen lies more than this far outside the virtual screen, widened by the overscan,
// are not recorded.
constexpr int CULL_MARGIN = 128;

// Only valid for codes inside the kern table. Callers pass codes 32..141 and the backslash.
static int Kern(int code) { return bb_quor_QUOR_FontKern[code - FONT_KERN_FIRST]; }

// Prompt frame of the letter after "¬", and its blink frame (0: none).
//   letter  frame (blink)     letter  frame (blink)    letter  frame (blink)
//   J       96 (109)          U       100 (110)        W       105 (104)
//   K       97 (109)          O       101 (110)        S       106 (104)
//   L       98 (109)          Q       102              A       107 (104)
//   I       99 (109)          E       103              D       108 (104)
//                             F       104              other   its own code
static int PromptFrame(int letter) {
  int frame, blink = 0;
  switch (letter) {
    case 'J': frame = 96; blink = 109; break;
    case 'K': frame = 97; blink = 109; break;
    case 'L': frame = 98; blink = 109; break;
    case 'I': frame = 99; blink = 109; break;
    case 'U': frame = 100; blink = 110; break;
    case 'O': frame = 101; blink = 110; break;
    case 'Q': frame = 102; break;
    case 'E': frame = 103; break;
    case 'F': frame = 104; break;
    case 'W': frame = 105; blink = 104; break;
    case 'S': frame = 106; blink = 104; break;
    case 'A': frame = 107; blink = 104; break;
    case 'D': frame = 108; blink = 104; break;
    default: frame = letter; break;
  }
  // If KeyPadMouse is 1, blink frames are used. If it is 0, the frame moves to the second set, so
  // 'J' becomes 112. Any other value keeps the plain frame.
  if (bb_quor_KeyPadMouse == 1) {
    // Blinking prompts: the blink frame for 200 ms of every 500.
    if (blink && bb_app_Millisecs() % 500 < 200) frame = blink;
  } else if (bb_quor_KeyPadMouse == 0) {
    frame += SECOND_SET;
  }
  return frame;
}

// The space placed in front is part of both the measured width and the pen run. The return value
// is the pen x after the last character.
int bb_quor_Text(float x, float y, const String& text, float alignX, float alignY,
                 float wavePhase, float waveHeight) {
  if (bb_quor_QUOR_Font == 0) return 0;
  const String s = String(" ") + text;
  const int n = s.Length();
  const float sx = bb_quor_QUOR_DrawStyle[STYLE_SCALE_X];
  const float sy = bb_quor_QUOR_DrawStyle[STYLE_SCALE_Y];
  const int o = static_cast<int>(bb_quor_QUOR_DrawStyle[STYLE_ROTATION]);
  const int firstCommand = bb_quor_Sprtup;

  // Width: every character but the last, truncated after each addition.
  float width = 0;
  // The width also counts the backslash and the n of each line break, and it spans every line.
  // Alignment therefore uses the width of the whole string.
  for (int i = 0; i < n - 1; ++i) {
    int c = s[i];
    if (c >= GLYPH_FIRST && c <= GLYPH_LAST) {
      width = truncf(width + static_cast<float>(Kern(c)) * sx);
    } else if (c == CHAR_PROMPT) {
      width = truncf(width + PROMPT_WIDTH * sx);
      ++i;  // the prompt's letter is not measured
    }
  }

  // Pen start: alignment along the (rotated) line and across it.
  const float A = alignX * 0.5f;
  const float B = (alignY - 1) * 0.5f;
  // With rotation 0, x0 = x − width × alignX/2, so alignX 0, 1 and 2 give left, centre and right.
  // If alignY is 0, y0 moves down by 22 × sy, which is half of LINE_HEIGHT; alignY 1 leaves y
  // unchanged.
  const float x0 = x + bb_math_Sin(-90 - o) * width * A + B * LINE_HEIGHT * sx * bb_math_Sin(-o);
  const float y0 = y - bb_math_Cos(-90 - o) * width * A - B * LINE_HEIGHT * sy * bb_math_Cos(-o);

  const bool fontDrawable = bb_quor_QUOR_Font >= IMG_FIRST_DRAWABLE && bb_quor_QUOR_Font <= IMG_LAST_DRAWABLE;
  const float cullX0 = static_cast<float>(-CULL_MARGIN - bb_quor_overscan);
  const float cullX1 = static_cast<float>(bb_quor_jscrw + bb_quor_overscan + CULL_MARGIN);
  const float cullY0 = cullX0;
  const float cullY1 = static_cast<float>(bb_quor_jscrh + bb_quor_overscan + CULL_MARGIN);

  float X = x0, Y = y0;
  int lines = 0;
  int i = 0;
  while (i < n) {
    int c = s[i];
    int frame, advance;
    int tested = i;  // the character the line-break test looks at
    int next = i + 1;
    // Frame 0, the space, is never recorded but still moves the pen.
    if (c >= GLYPH_FIRST && c <= GLYPH_LAST) {
      frame = c - GLYPH_FIRST;
      advance = Kern(c);
    } else if (c == CHAR_PROMPT) {
      if (i + 1 >= n) {
        // A "¬" at the very end has no letter: it only advances.
        frame = 0;
      } else {
        frame = PromptFrame(s[i + 1]);
      }
      advance = PROMPT_ADVANCE;
      // For a prompt, the break test looks at its letter. So if "¬" is followed by "\n", it breaks
      // the line and draws nothing.
      tested = i + 1;
      next = i + 2;
    } else if (c == 0) {
      ++i;
      continue;
    } else {
      // Other codes map to frames the same way. For example, code 150 gives frame 118, which is
      // drawn, while code 200 gives frame 168, which is above 127 and not drawn. Codes below 32
      // give negative frames: they are never drawn but still advance the pen by 28.
      frame = c - GLYPH_FIRST;
      advance = OTHER_ADVANCE;
    }

    if (tested + 1 < n && s[tested] == CHAR_BACKSLASH && s[tested + 1] == CHAR_N) {
      const int j = Kern(CHAR_BACKSLASH) - OTHER_ADVANCE;
      ++lines;
      // With rotation 0, each break moves Y down by (j + 44) × sy per line. X restarts at x0 + (j
      // + 44) × sx.
      X = x0 + bb_math_Sin(180 - o) * lines * (j + 28) * sy + bb_math_Sin(90 - o) * (j + 44) * sx;
      Y = y0 - bb_math_Cos(180 - o) * (j + 44) * sy * lines;
      i = tested + 2;
      continue;
    }

    // If the font slot is not drawable, nothing is recorded, but the pen still advances and the
    // end x is still returned.
    if (frame >= 1 && frame <= 127 && fontDrawable && X > cullX0 && X < cullX1 && Y > cullY0 &&
        Y < cullY1) {
      if (float* cmd = NewCommand(DRAW_IMAGE)) {
        cmd[CMD_SLOT] = static_cast<float>(bb_quor_QUOR_Font);
        cmd[CMD_X] = X;
        // The wave offset depends on the pen x, so neighbouring glyphs sit at different heights.
        cmd[CMD_Y] = waveHeight > 0 ? Y + waveHeight * bb_math_Sin(X * 0.5f + wavePhase) : Y;
        cmd[CMD_FRAME] = static_cast<float>(frame);
      }
    }
    // With rotation 0, sin 90 is 1 and cos 90 is 0, so the pen moves only along x.
    X += bb_math_Sin(90 - o) * advance * sx;
    Y -= bb_math_Cos(90 - o) * (advance - 7) * sx;
    i = next;
  }

  if (quor_draw_observer) {
    // The count is 0 when every glyph was culled or the list was full.
    quor_draw_observer->OnText(x, y, text, alignX, alignY, firstCommand, bb_quor_Sprtup - firstCommand);
  }
  return static_cast<int>(X);
}

String bb_quor_rstr(const String& value, int n, const String& pad) {
  if (n <= 0) return String();
  String s;
  // Twenty-four pads go in front, and the last n characters are kept. Example: "7", n 3, pad "0"
  // gives "007", while "12345", n 3 gives "345". With an empty pad, a value shorter than n comes
  // back unpadded.
  for (int k = 0; k < 24; ++k) s += pad;
  s += value;
  return s.Length() < n ? s : s.Slice(s.Length() - n);
}

// ---------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------

static String ImagePath(int slot, const String& name) {
  // Common slots load from "common/". Other slots load from a folder named by the game number, so
  // game 3 with "ship" gives "3/ship.png".
  if (slot >= IMG_FIRST_COMMON) return String("common/") + name + String(".png");
  return String(bb_quor_QUOR_GameNum) + String("/") + name + String(".png");
}

int bb_quor_LoadImg(int slot, const String& name, int w, int h, int frames) {
  if (slot < 0 || slot >= IMG_SLOT_COUNT) return 0;
  // The frame count and size are stored before the load. A count of 0 or less is raised to 1 at
  // the next render for drawable slots.
  bb_quor_QUOR_ImgD[slot] = frames;
  bb_quor_QUOR_ImgW[slot] = static_cast<float>(w);
  bb_quor_QUOR_ImgH[slot] = static_cast<float>(h);
  bb_quor_QUOR_Img[slot] = bb_graphics_LoadImage2(ImagePath(slot, name), w, h, frames, c_Image::MidHandle);
  return 0;
}

int bb_quor_DecodeImgAhead(int slot, const String& name) {
  return bb_graphics_DecodeImageAhead(ImagePath(slot, name));
}

int bb_quor_LoadFont(int slot, const String& name) {
  if (slot < 0 || slot >= IMG_SLOT_COUNT) return 0;
  bb_quor_QUOR_Img[slot] = bb_graphics_LoadImage2(ImagePath(slot, name), FONT_FRAME_SIZE, FONT_FRAME_SIZE,
                                                  FONT_FRAMES, c_Image::MidHandle);
  // ImgW and ImgH are not set for the font slot. Setting Font is what allows Text to record.
  bb_quor_QUOR_ImgD[slot] = FONT_FRAMES;
  bb_quor_QUOR_Font = slot;
  return 0;
}

// ---------------------------------------------------------------------------
// Publishing
// ---------------------------------------------------------------------------

int bb_quor_Buffer() {
  // Particles are recorded first and the debug line after them, so both reach this publish.
  bb_quor_DoParticles();
  if (bb_quor_QUOR_DebugMode == 1) {
    bb_quor_ResetDraw();
    bb_quor_SetSize(0.5f, 0.5f);
    if (bb_quor_QUOR_Font != 0) {
      const float* d = bb_quor_QUOR_Data;
      bb_quor_Text(16, static_cast<float>(bb_quor_jscrh - 32),
                   String("Update ") + String(static_cast<int>(d[DATA_UPDATES_PER_SECOND])) +
                       String(" - Render ") + String(static_cast<int>(d[DATA_RENDERS_PER_SECOND])) +
                       String(" (") + String(static_cast<int>(d[DATA_SPRITES])) + String(" sprites)"),
                   0, 0);
    }
  }
  // Below DRAW_PUBLISH_MIN, the records are kept and the next update appends to them. Meanwhile
  // the replay keeps showing the last published list.
  if (bb_quor_Sprtup >= DRAW_PUBLISH_MIN) {
    // The used records and the one float after them.
    memcpy(bb_quor_QUOR_Buffer, bb_quor_QUOR_Draw, (bb_quor_Sprtup * CMD_SIZE + 1) * sizeof(float));
    bb_quor_Bufferup = bb_quor_Sprtup;
    bb_quor_Sprtup = 0;
    if (quor_draw_observer) quor_draw_observer->OnPublish(bb_quor_Bufferup);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Replay
// ---------------------------------------------------------------------------

// Image of a command's slot and frame, or null when the slot is empty or the
// frame lies outside the image: such commands are skipped.
static c_Image* ReplayImage(const float* c, int* frame) {
  // Slot and frame are floored before they are range-checked.
  int slot = static_cast<int>(floorf(c[CMD_SLOT]));
  if (slot < 0 || slot >= IMG_SLOT_COUNT) return nullptr;
  c_Image* image = bb_quor_QUOR_Img[slot];
  if (!image) return nullptr;
  *frame = static_cast<int>(floorf(c[CMD_FRAME]));
  if (*frame < 0 || *frame >= image->m_frames.Length()) return nullptr;
  return image;
}

int bb_quor_RenderWorld() {
  // This uses jscrw and jscrh from the previous render, because they are recomputed below.
  bb_quor_QUOR_Orientation = bb_quor_jscrw < bb_quor_jscrh ? 1 : 0;
  for (int slot = 0; slot <= IMG_LAST_DRAWABLE; ++slot) {
    if (bb_quor_QUOR_ImgD[slot] <= 0) bb_quor_QUOR_ImgD[slot] = 1;
  }
  // A published count larger than the replay limit is cut down to it.
  if (bb_quor_Bufferup > DRAW_REPLAY_MAX) bb_quor_Bufferup = DRAW_REPLAY_MAX;

  // Renders per second.
  float* data = bb_quor_QUOR_Data;
  data[DATA_RENDERS_TOTAL] += 1;
  data[DATA_RENDER_WINDOW_COUNT] += 1;
  int now = bb_app_Millisecs();
  // fabsf also restarts the window if the clock reads earlier than the stored start.
  if (fabsf(static_cast<float>(now) - data[DATA_RENDER_WINDOW_START]) >= 1000) {
    data[DATA_RENDERS_PER_SECOND] = data[DATA_RENDER_WINDOW_COUNT];
    data[DATA_RENDER_WINDOW_COUNT] = 0;
    data[DATA_RENDER_WINDOW_START] = static_cast<float>(bb_app_Millisecs());
  }

  // Virtual screen: the longer window side is always TargetSize units. A
  // window of no size (minimised) keeps the previous virtual screen.
  const int W = bb_app__devWidth, H = bb_app__devHeight;
  bb_quor_RealW = bb_quor_WRealW = W;
  bb_quor_RealH = bb_quor_WRealH = H;
  if (W > 0 && H > 0) {
    const float target = static_cast<float>(bb_quor_QUOR_TargetSize);
    const float scaleW = static_cast<float>(W) / target, scaleH = static_cast<float>(H) / target;
    // Example: 1920 × 1080 with a target of 800 gives Scale 2.4 and a virtual screen of 800 × 450.
    // In portrait, 1080 × 1920 gives 450 × 800.
    bb_quor_QUOR_Scale = scaleW > scaleH ? scaleW : scaleH;
    bb_quor_jscrw = static_cast<int>(static_cast<float>(W) / bb_quor_QUOR_Scale);
    bb_quor_jscrh = static_cast<int>(static_cast<float>(H) / bb_quor_QUOR_Scale);
  }
  const float scale = bb_quor_QUOR_Scale;

  // Background: the only clearing of the frame.
  const float* style = bb_quor_QUOR_DrawStyle;
  if (bb_quor_QUOR_Paused == 1) {
    bb_graphics_SetColor(0, 0, 0);
    bb_graphics_SetAlpha(1);
  } else {
    bb_graphics_SetColor(style[STYLE_BG_RED], style[STYLE_BG_GREEN], style[STYLE_BG_BLUE]);
    bb_graphics_SetAlpha(style[STYLE_BG_ALPHA]);
  }
  bb_graphics_DrawRect(-128, -128, static_cast<float>(W + 256), static_cast<float>(H + 256));

  // Virtual-screen matrix, shrunk and centred by the overscan setting.
  const float overscan = static_cast<float>(bb_quor_QUOR_Set[SET_OVERSCAN]);
  // Example: overscan 5 shrinks the scale by the factor 1 − 10/101, about 0.901.
  const float k = (1.0f - 2.0f * overscan / 101.0f) * scale;
  bb_graphics_SetMatrix(k, 0, 0, k, 0, 0);
  bb_graphics_Transform(1, 0, 0, 1, 10.0f * overscan,
                        W > 0 ? 10.0f * overscan * static_cast<float>(H) / static_cast<float>(W) : 0);
  bb_graphics_SetBlend(0);

  for (int index = 0; index < bb_quor_Bufferup; ++index) {
    const float* c = &bb_quor_QUOR_Buffer[index * CMD_SIZE];
    // Colour and alpha come from each command's own record, not from the live style.
    bb_graphics_SetAlpha(c[CMD_ALPHA]);
    bb_graphics_SetColor(c[CMD_RED], c[CMD_GREEN], c[CMD_BLUE]);
    switch (static_cast<int>(c[CMD_CODE])) {
      case DRAW_IMAGE: {
        int frame = 0;
        if (c_Image* image = ReplayImage(c, &frame)) {
          bb_graphics_DrawImage2(image, c[CMD_X], c[CMD_Y], c[CMD_ROTATION], c[CMD_SCALE_X], c[CMD_SCALE_Y],
                                 frame);
        }
        break;
      }
      case DRAW_RECT:
        bb_graphics_DrawRect(c[CMD_X], c[CMD_Y], c[CMD_W], c[CMD_H]);
        break;
      case DRAW_OVAL:
        bb_graphics_DrawOval(c[CMD_X], c[CMD_Y], c[CMD_W], c[CMD_H]);
        break;
      case DRAW_TRIANGLE:
        for (int v = 0; v < 6; ++v) quor_triangle[v] = c[CMD_X + v];
        bb_graphics_DrawPoly(quor_triangle);
        break;
      case DRAW_LINE:
        bb_graphics_DrawLine(c[CMD_X], c[CMD_Y], c[CMD_W], c[CMD_H]);
        break;
      case DRAW_SKEW:
        // Replaces the overscan matrix for the rest of the frame.
        bb_graphics_SetMatrix(scale, c[CMD_SKEW_Y], c[CMD_SKEW_X], scale, 0, 0);
        break;
      case DRAW_BLEND:
        bb_graphics_SetBlend(0);
        // Mode 3 selects blend 1. Every other mode goes back to 0.
        if (c[CMD_MODE] == 3) bb_graphics_SetBlend(1);
        break;
      default:
        break;
    }
  }

  bb_quor_ResetDraw();  // acts on the recording side
  // This is the count actually replayed after the limit, and it is what the debug line shows as
  // sprites.
  data[DATA_SPRITES] = static_cast<float>(bb_quor_Bufferup);

  // Scroll smoothing: one eighth of the remaining distance per render.
  bb_quor_QUOR_ScrollX = (bb_quor_scrx - bb_quor_aimx) * 0.125f;
  bb_quor_scrx -= bb_quor_QUOR_ScrollX;
  bb_quor_QUOR_ScrollY = (bb_quor_scry - bb_quor_aimy) * 0.125f;
  bb_quor_scry -= bb_quor_QUOR_ScrollY;
  return 0;
}

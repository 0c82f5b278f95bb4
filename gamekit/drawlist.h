// The draw list: deferred drawing of the game framework, its drawing style,
// bitmap text, image and font slots, hue colours and palettes.
//
// Nothing draws while the game logic runs. During an update every drawing
// call appends one 20-float command to bb_quor_QUOR_Draw, carrying a copy of
// the current style (colour, alpha, scale, rotation, skew). At the end of the
// update bb_quor_Buffer publishes the list into bb_quor_QUOR_Buffer; the
// render hook calls bb_quor_RenderWorld, which maps the 800-unit virtual
// screen onto the window, paints the background and replays the published
// list through the graphics API. Rendering can happen any number of times
// between updates and always shows the last complete frame.
//
// Text is laid out at recording time into one image command per glyph, from
// a 128-frame font image (64 x 64 frames, handle at the centre) and the
// advance-width table bb_quor_QUOR_FontKern.
//
// Ownership: every array here is allocated once at its full size (plain
// arrays, or collected arrays created when the module globals are
// initialised) and never grows. Image slots keep their images for the life
// of the program. Main thread only.
//
// Limits and tunables:
//   DRAW_MAX_COMMANDS  5001  commands one update can record (indices 0..5000)
//   DRAW_REPLAY_MAX    4999  commands one render replays at most
//   DRAW_PUBLISH_MIN     16  a list of fewer commands is not published
//   bb_quor_QUOR_TargetSize 800  virtual length of the window's longer side
//
// An image command whose slot holds no image (a missing file) or whose frame
// lies outside the image's frames is skipped by the replay; the rest of the
// frame is drawn as usual.
#pragma once

#include "framework/graphics.h"
#include "runtime/array.h"
#include "runtime/string.h"

// ---------------------------------------------------------------------------
// Drawing style
// ---------------------------------------------------------------------------

// bb_quor_QUOR_DrawStyle, by element:
//
//   element  | meaning                                  | after ResetDraw
//   ---------+------------------------------------------+----------------
//   0        | alpha, 0..1                              | 1
//   1, 2, 3  | red, green, blue, 0..255                 | 255, 255, 255
//   4, 5     | image scale x, y                         | 1, 1
//   6        | image rotation, degrees                  | 0
//   7, 8     | skew x, skew y                           | 0, 0
//   11..13   | current background red, green, blue      | unchanged
//   14       | background alpha, 0..1                   | unchanged
//   15..17   | target background red, green, blue       | unchanged
//   9, 10, 18..49 unused
//
// The current background follows the target by 1/16 of the difference per
// update (the game flow's per-frame work does it).
enum QuorStyle {
  STYLE_ALPHA = 0,
  STYLE_RED = 1,
  STYLE_GREEN = 2,
  STYLE_BLUE = 3,
  STYLE_SCALE_X = 4,
  STYLE_SCALE_Y = 5,
  STYLE_ROTATION = 6,
  STYLE_SKEW_X = 7,
  STYLE_SKEW_Y = 8,
  STYLE_RECORDED = 9,  // elements 0..8 are copied into every command
  STYLE_BG_RED = 11,
  STYLE_BG_GREEN = 12,
  STYLE_BG_BLUE = 13,
  STYLE_BG_ALPHA = 14,
  STYLE_BG_TARGET_RED = 15,
  STYLE_BG_TARGET_GREEN = 16,
  STYLE_BG_TARGET_BLUE = 17,
  STYLE_COUNT = 50,
};

extern float bb_quor_QUOR_DrawStyle[STYLE_COUNT];  // current style; see the table above

// ---------------------------------------------------------------------------
// Command records
// ---------------------------------------------------------------------------

// One command, 20 floats; command k occupies elements 20k .. 20k+19.
//
//   element | meaning
//   --------+-----------------------------------------------------------
//   0..8    | style elements 0..8 at recording time
//   9       | command code (QuorDrawCode)
//   10..16  | parameters, by code (below)
//   17..19  | never written by recording, never read by the replay
//
//   code | command  | parameters                        | replay
//   -----+----------+-----------------------------------+---------------------------
//   1    | image    | 10 slot, 11 x, 12 y, 13 frame     | DrawImage2 with rotation, scale
//   2    | rect     | 11 left, 12 top, 13 w, 14 h       | device DrawRect
//   3    | oval     | 11 left, 12 top, 13 w, 14 h       | device DrawOval (never recorded)
//   4    | triangle | 11,12 / 13,14 / 15,16 corners     | device DrawPoly
//   5    | line     | 11, 12 start; 13, 14 end          | DrawLine
//   101  | skew     | style elements 7, 8               | matrix (scale, e8, e7, scale, 0, 0)
//   102  | blend    | 11 mode                           | blend 0, or 1 when mode is 3 (never recorded)
enum QuorCommand {
  CMD_ALPHA = 0,
  CMD_RED = 1,
  CMD_GREEN = 2,
  CMD_BLUE = 3,
  CMD_SCALE_X = 4,
  CMD_SCALE_Y = 5,
  CMD_ROTATION = 6,
  CMD_SKEW_X = 7,
  CMD_SKEW_Y = 8,
  CMD_CODE = 9,
  CMD_SLOT = 10,   // image
  CMD_X = 11,      // image position, rect left, first corner/start x
  CMD_MODE = 11,   // blend
  CMD_Y = 12,
  CMD_FRAME = 13,  // image
  CMD_W = 13,      // rect, oval; triangle second corner x; line end x
  CMD_H = 14,      // rect, oval; triangle second corner y; line end y
  CMD_X3 = 15,     // triangle third corner
  CMD_Y3 = 16,
  CMD_SIZE = 20,
};
enum QuorDrawCode {
  DRAW_IMAGE = 1,
  DRAW_RECT = 2,
  DRAW_OVAL = 3,
  DRAW_TRIANGLE = 4,
  DRAW_LINE = 5,
  DRAW_SKEW = 101,
  DRAW_BLEND = 102,
};

constexpr int DRAW_LAST_INDEX = 5000;    // recording stops once Sprtup exceeds this
constexpr int DRAW_MAX_COMMANDS = 5001;
constexpr int DRAW_REPLAY_MAX = 4999;
constexpr int DRAW_PUBLISH_MIN = 16;     // Buffer publishes only lists of more than 15
constexpr int DRAW_FLOATS = 150000;      // 7500 records of room; 5001 are ever used

extern float bb_quor_QUOR_Draw[DRAW_FLOATS];    // list being recorded (written by the update)
extern int bb_quor_Sprtup;                      // commands recorded so far this update
extern float bb_quor_QUOR_Buffer[DRAW_FLOATS];  // list being replayed (written by Buffer)
extern int bb_quor_Bufferup;                    // commands in the replay list

// ---------------------------------------------------------------------------
// Image and font slots
// ---------------------------------------------------------------------------

// Slots 1..99 can be drawn; slots 70..149 load from "common/", 0..69 from
// the game's folder. The game's font is slot 99.
enum QuorImageSlots {
  IMG_FIRST_DRAWABLE = 1,
  IMG_LAST_DRAWABLE = 99,
  IMG_FIRST_COMMON = 70,      // slots above 69 load from "common/"
  IMG_SLOT_COUNT = 150,
  FONT_FRAMES = 128,          // frames of a font image, 64 x 64 each
  FONT_FRAME_SIZE = 64,
  FONT_KERN_FIRST = 32,       // bb_quor_QUOR_FontKern[c - 32] is code c's advance
  FONT_KERN_COUNT = 112,      // codes 32..143
};

extern Array<c_Image*> bb_quor_QUOR_Img;        // image slots; null when empty or the load failed
extern float bb_quor_QUOR_ImgW[IMG_SLOT_COUNT];  // frame width given when the slot was loaded
extern float bb_quor_QUOR_ImgH[IMG_SLOT_COUNT];  // frame height likewise
extern int bb_quor_QUOR_ImgD[IMG_SLOT_COUNT];    // frame count; repaired to >= 1 by every render
extern int bb_quor_QUOR_Font;                    // slot of the current font; 0: text draws nothing

// Advance widths in font units of codes 32..143 (element = code - 32):
//   space 24; ! ' , . : ; ` l | 9; " 17; ( ) [ ] 15; * 23; i 11; j { } 18;
//   every other code 35..126 is 22; codes 127..143 are 0.
extern int bb_quor_QUOR_FontKern[FONT_KERN_COUNT];

// ---------------------------------------------------------------------------
// Frame statistics and the virtual screen
// ---------------------------------------------------------------------------

// bb_quor_QUOR_Data, by entry:
//
//   entry | meaning                                     | written by
//   ------+---------------------------------------------+------------
//   1     | updates counted in the last full second     | update side
//   2     | renders counted in the last full second     | RenderWorld
//   3     | commands replayed by the last render        | RenderWorld
//   6     | start of the update-counting window, ms     | update side
//   7     | start of the render-counting window, ms     | RenderWorld
//   8     | updates in the current window               | update side
//   9     | renders in the current window               | RenderWorld
//   48    | updates since start                         | update side
//   49    | renders since start                         | RenderWorld
enum QuorData {
  DATA_UPDATES_PER_SECOND = 1,
  DATA_RENDERS_PER_SECOND = 2,
  DATA_SPRITES = 3,
  DATA_UPDATE_WINDOW_START = 6,
  DATA_RENDER_WINDOW_START = 7,
  DATA_UPDATE_WINDOW_COUNT = 8,
  DATA_RENDER_WINDOW_COUNT = 9,
  DATA_UPDATES_TOTAL = 48,
  DATA_RENDERS_TOTAL = 49,
  DATA_COUNT = 50,
};

extern float bb_quor_QUOR_Data[DATA_COUNT];  // frame statistics; see the table above

extern int bb_quor_QUOR_TargetSize;     // virtual length of the window's longer side (800)
extern float bb_quor_QUOR_Scale;        // device pixels per virtual unit, set by every render
extern int bb_quor_jscrw;               // virtual screen width, set by every render (800 at start)
extern int bb_quor_jscrh;               // virtual screen height (600 at start)
extern int bb_quor_RealW, bb_quor_RealH;    // device size seen by the last render
extern int bb_quor_WRealW, bb_quor_WRealH;  // the same values
extern int bb_quor_QUOR_Orientation;    // 1: the virtual screen was taller than wide at the last render's start
extern int bb_quor_overscan;            // extra culling margin for text, virtual units
extern float bb_quor_scrx, bb_quor_scry;  // smoothed scroll position (one eighth per render)
extern float bb_quor_aimx, bb_quor_aimy;  // scroll target, set by the game
extern float bb_quor_QUOR_ScrollX, bb_quor_QUOR_ScrollY;  // the last smoothing step

// ---------------------------------------------------------------------------
// Style operations (record nothing, except SetSkew and sometimes ResetDraw)
// ---------------------------------------------------------------------------

constexpr float KEEP_ALPHA = -100;   // bb_quor_SetCol's alpha left out
constexpr float SAME_AS_X = -37171;  // bb_quor_SetSize's y left out

// Colour channels clamped to 0..255; alpha clamped to 0..1, kept when a is -100.
int bb_quor_SetCol(float r, float g, float b, float a = KEEP_ALPHA);
int bb_quor_Alpha(float a);  // alpha clamped to 0..1
// Colour := clamp(brightness * factor * 255) with the palette's factors:
//   1 (1, .1, .1)  2 (1, .5, .1)  3 (1, 1, .1)   4 (.1, 1, .1)  5 (.1, 1, 1)
//   6 (.1, .1, 1)  7 (.5, .1, 1)  8 (1, .1, .5)  9 (1, 1, 1)    other (.3, .3, .3)
int bb_quor_Ink(int palette, float brightness);
// Colour from a hue angle: channel k = clamp((cos(h + 120k) * s/2 + 0.5 +
// (b - 1)) * 255) for red, green, blue. InkRot(0, 1, 1) is 255, 63.75, 63.75.
int bb_quor_InkRot(float hue, float saturation, float brightness);
int bb_quor_SetSize(float x, float y = SAME_AS_X);  // y of -37171 means "same as x"
int bb_quor_SetRot(float degrees);
int bb_quor_SetSkew(float x, float y);  // also records a skew command
// Opaque white, unscaled, unrotated, unskewed; records a zero-skew command
// when the list is not empty and a skew was set. Background untouched.
int bb_quor_ResetDraw();
// Target background colour (each limited to 0..255) and background alpha.
int bb_quor_SetCLSCol(int r, int g, int b, float a);
// Target background colour from a hue angle as for InkRot; alpha 1.
int bb_quor_BGRot(float hue, float saturation, float brightness);

// ---------------------------------------------------------------------------
// Recording (each appends one command while the list has room; returns 0)
// ---------------------------------------------------------------------------

// Slots 1..99 only; frame stored modulo the slot's frame count.
int bb_quor_DrawImg(int slot, float x, float y, int frame);
// (x, y) is the left/top edge for hx, hy = 0, the centre for 1, the
// right/bottom edge for 2.
int bb_quor_Rect(float x, float y, float w, float h, float hx = 0, float hy = 0);
int bb_quor_Triangle(float x1, float y1, float x2, float y2, float x3, float y3);
int bb_quor_Line(float x1, float y1, float x2, float y2);
// One image command per visible glyph of the current font; returns the pen's
// final x truncated. alignX 0/1/2: x is the left end, middle, right end;
// alignY 0/1/2: y is the top, middle, bottom of a 44-unit line. "\n" (a
// backslash and an n) starts a new line; "¬" + letter draws a button prompt.
// Glyphs whose pen position is more than 128 + bb_quor_overscan units off
// the virtual screen are not recorded. waveHeight > 0 bobs the glyphs.
int bb_quor_Text(float x, float y, const String& text, float alignX = 0, float alignY = 0,
                 float wavePhase = 0, float waveHeight = 0);

// The last n characters of 24 copies of pad followed by value (all of it
// when shorter): with a one-character pad and n <= 24, value right-justified.
String bb_quor_rstr(const String& value, int n, const String& pad);

// ---------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------

// Path: "common/" + name + ".png" for slots above 69, else the game number +
// "/" + name + ".png". A file that cannot be loaded leaves the slot null.
int bb_quor_LoadImg(int slot, const String& name, int w, int h, int frames);
// Starts decoding the slot's file ahead of its bb_quor_LoadImg (the
// loading screen queues its later steps' images this way).
int bb_quor_DecodeImgAhead(int slot, const String& name);
// A 128-frame 64 x 64 font into the slot, which becomes the current font.
int bb_quor_LoadFont(int slot, const String& name);

// ---------------------------------------------------------------------------
// Frame cycle
// ---------------------------------------------------------------------------

// End of update: particles, the frame-rate line when debugging, then the
// list is copied to the replay buffer if it holds more than 15 commands.
int bb_quor_Buffer();
// The whole render hook: virtual screen, background, replay of the buffer.
int bb_quor_RenderWorld();

// ---------------------------------------------------------------------------
// Observation (tests and tools; null in the game)
// ---------------------------------------------------------------------------

// Told about every laid-out text and every publish. The scripted-session
// harness uses it to answer "which texts were drawn where this update".
class QuorDrawObserver {
 public:
  virtual ~QuorDrawObserver() {}
  // A text was laid out while a font was set: its arguments and the range of
  // glyph commands it recorded (count 0 when culled or the list was full).
  virtual void OnText(float x, float y, const String& text, float alignX, float alignY,
                      int firstCommand, int commandCount) = 0;
  // bb_quor_Buffer copied `commands` commands to the replay buffer.
  virtual void OnPublish(int commands) = 0;
};
extern QuorDrawObserver* quor_draw_observer;

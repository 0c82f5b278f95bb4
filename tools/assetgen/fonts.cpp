// Font family; see fonts.h.
//
// Text glyphs are DejaVu Sans Bold outlines: white with a soft downward
// shade, a dark plum rim and a small drop shadow, so that any tint reads on
// any background. The framework centres each glyph's cell on its pen and
// moves the pen by the character's advance, so a glyph's ink is placed in the
// box [centre - kQuorFontInkLeft, centre - kQuorFontInkLeft + advance]
// (gamekit/fontkern.h): the box ends at the pen for full-width glyphs, so
// texts start, end or centre where the layout puts them, and narrow glyphs
// (i, l, punctuation) close up against the following glyph exactly as the
// advance table spaces them. Prompt glyphs stay centred in their cells.
#include "tools/assetgen/families.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gamekit/fontkern.h"
#include "tools/assetgen/glyphs.h"
#include "tools/assetgen/palette.h"

namespace assetgen {


namespace {

// ------------------------------------------------------------ tunables --
constexpr int kCell = 64;            // glyph cell, pixels
constexpr float kEm = 31.0f;         // em size: capitals about 22.6 px tall
// Baseline row: capitals centred in the 44-unit line, lowered with it by
// kQuorFontInkDrop (gamekit/fontkern.h).
constexpr float kBaseline = 43.5f + kQuorFontInkDrop;
constexpr float kRim = 2.3f;         // dark outline width
constexpr float kSqueeze = 0.9f;     // base horizontal squeeze of the face
constexpr float kMargin = 1.2f;      // kept free inside the advance box (edge anti-aliasing)

// Frames of the prompt glyphs (character code = frame + 32 for text glyphs).
constexpr int kFirstPromptFrame = 96;
constexpr int kGamepadOffset = 16;

void PaintTextGlyph(Canvas& c, const Shape& s, float top, float bottom) {
  // Shadow below, rim around, then the white face shading to a light grey.
  // The shadow falls straight down, so it never widens the glyph.
  Shadow(c, Grow(s, kRim), 0.0f, 1.6f, 0.01f, WithAlpha(pal::kInk, 0.4f));
  Fill(c, Grow(s, kRim), pal::kInk);
  Fill(c, s, LinearGradient(0, top, pal::kWhite, 0, bottom, Hex(0xDCD6E4)));
}

Canvas TextGlyph(const Font& f, int code) {
  Canvas c(kCell, kCell);
  int adv = QuorFontAdvance(code);
  if (code <= 32 || adv <= 0) return c;
  GlyphOutline probe = f.Glyph(code, kEm, 1.0f, 0, 0);
  if (probe.empty) return c;
  float inkW = probe.box.x1 - probe.box.x0;
  float avail = adv - kMargin - 2 * kRim;
  float sx = std::min(kSqueeze, avail / inkW);
  float sy = 1.0f;
  // Small punctuation shrinks as a whole rather than turning into slivers.
  const std::string round = ".,:;'`\"";
  if (round.find(char(code)) != std::string::npos && sx < kSqueeze) {
    sy = std::max(sx / kSqueeze, 0.7f);
    sx = std::min(sx, avail / inkW);
  }
  float em = kEm * sy;
  float fsx = sx / sy;  // Glyph() squeezes relative to the em it is given
  GlyphOutline g = f.Glyph(code, em, fsx, 0, 0);
  float boxCentre = kCell * 0.5f - kQuorFontInkLeft + adv * 0.5f;
  float dx = boxCentre - (g.box.x0 + g.box.x1) * 0.5f;
  // Shrunk punctuation keeps its height above the baseline proportionally.
  g = f.Glyph(code, em, fsx, dx, kBaseline);
  Shape s = GlyphShape(g);
  PaintTextGlyph(c, s, kBaseline - kEm * 0.75f, kBaseline + 2);
  return c;
}

// ------------------------------------------------------------- prompts --

// A keyboard key seen from the front: dark rim, side band, light top face.
void KeyCap(Canvas& c, bool pressed) {
  float lift = pressed ? 2.5f : 0.0f;
  Shape body = RoundRect(32, 33 + lift * 0.5f, 22, 21 - lift * 0.5f, 8);
  Shadow(c, body, 0, 2, 2, WithAlpha(pal::kInk, 0.4f));
  Fill(c, Grow(body, kRim), pal::kInk);
  Fill(c, body, Hex(0xBDB3CC));
  Shape top = RoundRect(32, 30 + lift, 18.5f, 16.5f - lift * 0.4f, 6.5f);
  Fill(c, top, LinearGradient(0, 14, pal::kWhite, 0, 46, Hex(0xE6E0EE)));
}

void KeyLetter(Canvas& c, const Font& f, char letter) {
  const float em = 25.0f;
  std::string s(1, letter);
  float w = TextWidth(f, s, em);
  Shape t = TextShape(f, s, em, 32 - w * 0.5f, 39.0f);
  Fill(c, t, pal::kInk);
}

Canvas KeyPrompt(const Font& f, char letter) {
  Canvas c(kCell, kCell);
  KeyCap(c, false);
  KeyLetter(c, f, letter);
  return c;
}

Canvas PressedKey() {
  Canvas c(kCell, kCell);
  KeyCap(c, true);
  // A small "press" chevron in the middle of the key.
  Shape chev = Polygon({24, 27, 40, 27, 32, 37});
  Fill(c, Grow(chev, 1.0f), pal::kInkSoft);
  return c;
}

const Color kActive = pal::kWhite;
const Color kIdle = Hex(0x5B5070);

// The four face buttons in a diamond; `which` 0 bottom, 1 right, 2 left, 3 top.
Canvas FaceButtons(int which) {
  Canvas c(kCell, kCell);
  const float off[4][2] = {{0, 13}, {13, 0}, {-13, 0}, {0, -13}};
  Shape base = Circle(32, 32, 25);
  Fill(c, Grow(base, kRim), pal::kInk);
  Fill(c, base, RadialGradient(28, 26, 30, Hex(0x6E6384), Hex(0x463C58)));
  for (int i = 0; i < 4; ++i) {
    if (i == which) continue;
    Fill(c, Circle(32 + off[i][0], 32 + off[i][1], 5.5f), kIdle);
  }
  Shape on = Circle(32 + off[which][0], 32 + off[which][1], 9.0f);
  Fill(c, Grow(on, kRim), pal::kInk);
  Fill(c, on, Pillow(on, kActive, Hex(0xC9C0D8), 6));
  return c;
}

// A shoulder button: a wide tab with a letter, left or right.
Canvas Shoulder(const Font& f, bool right) {
  Canvas c(kCell, kCell);
  Shape tab = Union(RoundRect(32, 34, 22, 12, 6),
                    RoundRect(right ? 40 : 24, 29, 14, 10, 9));
  Fill(c, Grow(tab, kRim), pal::kInk);
  Fill(c, tab, Pillow(tab, kActive, Hex(0xC9C0D8), 7));
  std::string s = right ? "R" : "L";
  float w = TextWidth(f, s, 20);
  Fill(c, TextShape(f, s, 20, 32 - w * 0.5f, 41), pal::kInk);
  return c;
}

// Back (left triangle) or start (right triangle) on a small pill.
Canvas MenuButton(bool start) {
  Canvas c(kCell, kCell);
  Shape pill = RoundRect(32, 32, 20, 12, 12);
  Fill(c, Grow(pill, kRim), pal::kInk);
  Fill(c, pill, Pillow(pill, kActive, Hex(0xC9C0D8), 7));
  Shape tri = start ? Polygon({27, 25, 27, 39, 39, 32}) : Polygon({37, 25, 37, 39, 25, 32});
  Fill(c, Grow(tri, 1.0f), pal::kInk);
  return c;
}

// An analogue stick seen from above.
Canvas Stick() {
  Canvas c(kCell, kCell);
  Shape well = Circle(32, 32, 24);
  Fill(c, Grow(well, kRim), pal::kInk);
  Fill(c, well, Hex(0x463C58));
  Shape cap = Circle(32, 31, 15);
  Fill(c, Grow(cap, 1.5f), pal::kInk);
  Fill(c, cap, Pillow(cap, kActive, Hex(0xC9C0D8), 9));
  Fill(c, Ring(32, 31, 8, 1.6f), WithAlpha(Hex(0x9A90AE), 0.9f));
  return c;
}

// The d-pad with one arm lit; `dir` 0 up, 1 down, 2 left, 3 right.
Canvas DPad(int dir) {
  Canvas c(kCell, kCell);
  Shape cross = Union(RoundRect(32, 32, 8, 23, 3), RoundRect(32, 32, 23, 8, 3));
  Fill(c, Grow(cross, kRim), pal::kInk);
  Fill(c, cross, Hex(0x5B5070));
  const float arm[4][4] = {{32, 19, 7, 11}, {32, 45, 7, 11}, {19, 32, 11, 7}, {45, 32, 11, 7}};
  Shape lit = RoundRect(arm[dir][0], arm[dir][1], arm[dir][2], arm[dir][3], 3);
  Fill(c, lit, Pillow(lit, kActive, Hex(0xC9C0D8), 5));
  // Arrow on the lit arm, pointing outward.
  float ax = arm[dir][0], ay = arm[dir][1];
  std::vector<float> tri;
  switch (dir) {
    case 0: tri = {ax - 4, ay + 1, ax + 4, ay + 1, ax, ay - 5}; break;
    case 1: tri = {ax - 4, ay - 1, ax + 4, ay - 1, ax, ay + 5}; break;
    case 2: tri = {ax + 1, ay - 4, ax + 1, ay + 4, ax - 5, ay}; break;
    default: tri = {ax - 1, ay - 4, ax - 1, ay + 4, ax + 5, ay}; break;
  }
  Fill(c, Grow(Polygon(tri), 0.6f), pal::kInk);
  return c;
}

// ----------------------------------------------------- bandwidth sheet --

bool MakeTextFont(Output& out, const Font& face) {
  std::vector<Canvas> frames;
  for (int f = 0; f < 128; ++f) frames.emplace_back(kCell, kCell);
  for (int code = 33; code <= 126; ++code) frames[code - 32] = TextGlyph(face, code);
  // Keyboard prompts, in the order of the prompt letters.
  const char* keys = "JKLIUOQEFWSAD";
  for (int i = 0; keys[i]; ++i) frames[kFirstPromptFrame + i] = KeyPrompt(face, keys[i]);
  frames[109] = PressedKey();
  frames[110] = PressedKey();
  // Gamepad prompts: J K L I face buttons, U O shoulders, Q E back/start,
  // F stick, W S A D d-pad.
  int g = kFirstPromptFrame + kGamepadOffset;
  frames[g + 0] = FaceButtons(0);
  frames[g + 1] = FaceButtons(1);
  frames[g + 2] = FaceButtons(2);
  frames[g + 3] = FaceButtons(3);
  frames[g + 4] = Shoulder(face, false);
  frames[g + 5] = Shoulder(face, true);
  frames[g + 6] = MenuButton(false);
  frames[g + 7] = MenuButton(true);
  frames[g + 8] = Stick();
  frames[g + 9] = DPad(0);
  frames[g + 10] = DPad(1);
  frames[g + 11] = DPad(2);
  frames[g + 12] = DPad(3);
  return out.WritePng("common/bandwidth.png", AssembleSheet(frames, 16));
}

// ---------------------------------------------------------- zeto strip --

bool MakeDefaultFont(Output& out, const Font& mono) {
  constexpr int kW = 12, kH = 20, kPad = 1;
  constexpr float kEmZ = 15.0f, kBase = 15.0f, kRimZ = 1.1f;
  Canvas strip((kW + 2 * kPad) * 96, kH);
  for (int i = 0; i < 96; ++i) {
    int code = 32 + i;
    if (code == 32 || code == 127) continue;
    GlyphOutline probe = mono.Glyph(code, kEmZ, 1, 0, 0);
    if (probe.empty) continue;
    float cx = i * (kW + 2 * kPad) + kPad + kW * 0.5f;
    float adv = mono.Advance(code, kEmZ);
    float sx = std::min(1.0f, (kW - 2 * kRimZ - 0.5f) / (probe.box.x1 - probe.box.x0));
    GlyphOutline g = mono.Glyph(code, kEmZ, sx, cx - adv * sx * 0.5f, kBase);
    Shape s = GlyphShape(g);
    Fill(strip, Grow(s, kRimZ), WithAlpha(pal::kInk, 0.85f));
    Fill(strip, s, pal::kWhite);
  }
  return out.WritePng("zeto_font.png", strip);
}

}  // namespace

bool MakeFonts(Output& out) {
  Font sans, mono;
  if (!sans.Load(kFontSansBold) || !mono.Load(kFontMonoBold)) return false;
  bool ok = MakeTextFont(out, sans);
  ok = MakeDefaultFont(out, mono) && ok;
  return ok;
}

}  // namespace assetgen

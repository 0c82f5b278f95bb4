// Advance widths of the framework's text font, in font units, for
// character codes 32..143 (codes above 126 advance nothing). The draw list
// lays text out with them (bb_quor_QUOR_FontKern); the asset generator
// sizes each glyph of the font to them. Header-only so both can use it.
#pragma once

// Where a text glyph's ink sits in its cell. The layout draws every glyph
// centred on its pen after a leading space of 24: the text's measured width
// then ends at the last glyph's pen. A glyph whose ink box runs from 22
// units left of its pen to that point plus its advance makes left-aligned
// text start at x, right-aligned text end at x and centred text centre on
// x (each within two units).
constexpr int kQuorFontInkLeft = 22;
// The glyphs' 44-unit line sits this far below the cell's centre. Capitals
// centred on the pen make mixed-case text look high, as lowercase letters
// carry most of the ink below the capitals' middle.
constexpr int kQuorFontInkDrop = 3;

constexpr int QuorFontAdvance(int code) {
  switch (code) {
    case 32: return 24;  // space
    case 33: case 39: case 44: case 46: case 58: case 59: case 96: case 108: case 124: return 9;
    case 34: return 17;
    case 40: case 41: case 91: case 93: return 15;
    case 42: return 23;
    case 105: return 11;
    case 106: case 123: case 125: return 18;
    default: return code >= 32 && code <= 126 ? 22 : 0;
  }
}

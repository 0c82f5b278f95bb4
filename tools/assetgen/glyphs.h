// Glyphs: character outlines from a TrueType font (through stb_truetype),
// turned into painter shapes, so text is filled, outlined and shaded with
// the same anti-aliasing as every other shape.
//
// Fonts are read from the system's DejaVu files (fonts-dejavu-core). Outlines
// are flattened into polygons in pixel units; a glyph's shape uses the
// non-zero winding rule, like the font itself. The Font owns the file bytes.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/shapes.h"

namespace assetgen {

constexpr const char* kFontSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFontMonoBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

struct GlyphOutline {
  std::vector<std::vector<float>> contours;  // closed polygons, x0 y0 x1 y1 ...
  Box box;                                   // ink bounds (empty glyphs: zero box)
  bool empty = true;
};

class Font {
 public:
  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();

  // Reads the file; false (and a message on stderr) when it cannot.
  bool Load(const std::string& path);

  // Outline of a character whose em is `px` pixels tall, squeezed
  // horizontally by sx, with the baseline's left end at (x, y).
  GlyphOutline Glyph(int codepoint, float px, float sx, float x, float y) const;
  float Advance(int codepoint, float px) const;     // unsqueezed advance width
  float Kerning(int a, int b, float px) const;
  float Ascent(float px) const;
  float Descent(float px) const;                    // negative, below the baseline

 private:
  std::vector<unsigned char> data_;
  void* info_ = nullptr;  // stbtt_fontinfo, kept out of this header
  float Scale(float px) const;
};

// The glyph as a shape (non-zero winding).
Shape GlyphShape(const GlyphOutline& g);

// One line of text as a shape: left end of the baseline at (x, y), em `px`,
// squeeze sx, extra spacing `tracking` pixels between letters.
Shape TextShape(const Font& f, const std::string& text, float px, float x, float y, float sx = 1,
                float tracking = 0);
float TextWidth(const Font& f, const std::string& text, float px, float sx = 1, float tracking = 0);

}  // namespace assetgen

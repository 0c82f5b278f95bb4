// Contact sheet; see contact_sheet.h.
#include "tools/assetgen/contact_sheet.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamekit/fontkern.h"
#include "tools/assetgen/catalog.h"
#include "tools/assetgen/families.h"
#include "tools/assetgen/glyphs.h"
#include "tools/assetgen/output.h"
#include "tools/assetgen/palette.h"

namespace assetgen {

namespace {

// This factor converts degrees to radians for every rotation and arc in the scenes below.
constexpr float kD2R = 3.14159265358979f / 180.0f;

// ------------------------------------------------- loaded image sheets --

struct Sheet {
  const ImageSpec* entry = nullptr;
  Canvas pixels;
  std::map<int, Canvas> frames;  // cut on first use

  // Frames are cut lazily and cached by index. The column count is the sheet width divided by the
  // frame width, and frames run row by row; with width 512 and frames of 128, frame 10 sits at
  // (256, 256). The returned reference stays valid because std::map does not move its nodes on
  // insert.
  const Canvas& Frame(int f) {
    auto it = frames.find(f);
    if (it != frames.end()) return it->second;
    int cols = pixels.Width() / entry->frameW;
    int x = (f % cols) * entry->frameW, y = (f / cols) * entry->frameH;
    return frames.emplace(f, pixels.Crop(x, y, entry->frameW, entry->frameH)).first->second;
  }
};

class Library {
 public:
  explicit Library(std::string dir) : dir_(std::move(dir)) {}
  // Each catalog image is decoded as four-channel RGBA, and a sheet is stored for every catalog
  // path whether or not its file loaded, so Get never misses a catalog path.
  bool LoadAll() {
    for (const ImageSpec& s : kImages) {
      int w, h, n;
      std::string path = dir_ + "/" + s.path;
      unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
      auto sheet = std::make_unique<Sheet>();
      sheet->entry = &s;
      if (px) {
        sheet->pixels = Canvas::FromRGBA8(px, w, h);
        stbi_image_free(px);
      } else {
        // Shown as empty frames, and reported.
        std::fprintf(stderr, "assetgen: cannot load %s\n", path.c_str());
        // A missing image becomes a transparent placeholder with at most 32 frames per row and the
        // rows rounded up; for example, 96 frames of 14 x 20 give 448 x 60. Clearing complete_
        // makes the whole run report failure while still drawing the sheet.
        sheet->pixels = Canvas(s.frameW * std::min(s.frames, 32), s.frameH * ((s.frames + 31) / 32));
        complete_ = false;
      }
      sheets_[s.path] = std::move(sheet);
    }
    return complete_;
  }
  // map::at throws std::out_of_range for a path that is not in the catalog.
  Sheet& Get(const std::string& path) { return *sheets_.at(path); }

 private:
  std::string dir_;
  bool complete_ = true;
  std::map<std::string, std::unique_ptr<Sheet>> sheets_;
};

// --------------------------------------------------- the game's drawing --

// A drawing style as the draw list records it.
struct Style {
  Color tint{1, 1, 1, 1};  // colour 0..1 and alpha
  // These are scale factors and an angle in degrees, as the draw list records them.
  float sx = 1, sy = 1, rot = 0;
};

// The framework's 0..255 channel values are divided down to 0..1, while alpha is already 0..1.
Color Rgb255(float r, float g, float b, float a = 1) { return Color{r / 255, g / 255, b / 255, a}; }

// Image command: handle at the frame centre, scaled and rotated about it
// (positive angles turn the x axis upward, as the graphics API does).
void DrawImg(Canvas& dst, Sheet& s, int frame, float x, float y, const Style& st) {
  // The frame index wraps modulo the image's frame count, so a larger index reuses an earlier
  // frame.
  const Canvas& f = s.Frame(frame % s.entry->frames);
  // This matrix is the transpose of Affine::Rotate, so a positive angle turns counter-clockwise on
  // screen, as the graphics API does.
  float c = std::cos(st.rot * kD2R), sn = std::sin(st.rot * kD2R);
  // The steps run in order: move the frame centre to the origin, scale, rotate about that centre,
  // and then move to (x, y).
  Affine t = Affine::Translate(-f.Width() * 0.5f, -f.Height() * 0.5f)
                 .Then(Affine::Scaling(st.sx, st.sy))
                 .Then(Affine{c, -sn, sn, c, 0, 0})
                 .Then(Affine::Translate(x, y));
  // The tint's alpha becomes the draw alpha, and its rgb is passed with alpha 1 so that the fade
  // is not applied twice.
  dst.Draw(f, t, Color{st.tint.r, st.tint.g, st.tint.b, 1}, st.tint.a);
}

void Rect(Canvas& dst, float x, float y, float w, float h, const Color& c) {
  // The lambda is the largest of the four signed distances past each side. It is negative inside
  // the box and positive outside.
  Fill(dst, Shape{[=](float px, float py) {
                    return std::max(std::max(x - px, px - (x + w)), std::max(y - py, py - (y + h)));
                  },
                  Box{x, y, x + w, y + h}},
       c);
}

void Tri(Canvas& dst, float x1, float y1, float x2, float y2, float x3, float y3, const Color& c) {
  Fill(dst, Polygon({x1, y1, x2, y2, x3, y3}), c);
}

// The framework's text layout (unrotated): a leading space, the width of all
// but the last character, glyphs centred on the pen. '\x01' + letter is the
// prompt code.
float Text(Canvas& dst, Sheet& font, float x, float y, const std::string& text, float ax, float ay,
           const Style& st) {
  // The leading space matches the framework's layout and shifts every glyph one space-advance
  // right.
  std::string s = " " + text;
  float w = 0;
  // The width sums every character except the last one of the padded string, truncating after each
  // step, and a prompt pair counts 30 and skips its letter. For example, "ab" measures adv(' ') +
  // adv('a').
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    int c = static_cast<unsigned char>(s[i]);
    if (c == 1) {
      w += 30 * st.sx;
      ++i;
    } else if (c >= 32 && c <= 141) {
      w += QuorFontAdvance(c) * st.sx;
    }
    w = std::trunc(w);
  }
  // An ax of 0 starts the text at x, 1 centres it and 2 ends it there. The value ay shifts y by
  // (ay - 1) * 22 * sy.
  float x0 = x - w * ax * 0.5f, y0 = y - (ay - 1) * 22 * st.sy;
  float px = x0, py = y0;
  Style g = st;
  g.rot = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int c = static_cast<unsigned char>(s[i]);
    int f, a;
    // The prompt letter's position k in the list selects frame 96 + k with an advance of 56; for
    // example, '\x01' 'K' gives k = 1 and frame 97. A letter that is not in the list uses its own
    // code as the frame.
    if (c == 1 && i + 1 < s.size()) {
      const std::string letters = "JKLIUOQEFWSAD";
      size_t k = letters.find(s[++i]);
      f = k == std::string::npos ? s[i] : 96 + int(k);
      a = 56;
    } else if (c >= 32 && c <= 141) {
      f = c - 32;
      a = QuorFontAdvance(c);
    } else {
      f = c - 32;
      a = 28;
    }
    // Frame 0 (the space) and frames past 127 advance the pen but draw nothing.
    if (f >= 1 && f <= 127) DrawImg(dst, font, f, px, py, g);
    px += a * st.sx;
  }
  return px;
}

// The bear figure: twelve copies of one fur frame around the centre.
void Bear(Canvas& dst, Sheet& fluffy, int frame, int spin, float x, float y, float time, float R,
          int d) {
  // The swing phase advances with time only for an upright bear (R = 0); a bear with any R is
  // frozen at phase 0. For example, time 1200 gives h = 301.25 degrees.
  float h = R == 0 ? (time + 5) * 0.25f : 0;
  // Since sin(h + 180) = -sin(h), A and B always have opposite signs, so the two limb pairs swing
  // against each other.
  float A = std::sin(h * kD2R), B = std::sin((h + 180) * kD2R);
  // The value d selects facing: -1 picks the first angle, 1 the second, and any other value the
  // third.
  auto pick = [d](float l, float r, float s) { return d == -1 ? l : d == 1 ? r : s; };
  struct Part {
    float size, rot, theta, r, r2;
  };
  float a6 = 6 * A, b6 = 6 * B;
  // There are eight 0.2 limb pieces in pairs at radii 42 and 24, a 0.4 piece at the centre, two
  // 0.1 pieces at radius 52 and the 0.3 head at radius 32. R rotates the whole figure.
  const Part parts[12] = {
      {0.2f, R + spin + 48 - a6, R + pick(280, 90, 315) + 0.7f * a6, 42, 42 - a6},
      {0.2f, R + spin + 36 - a6, R + pick(280, 90, 305) + 0.7f * a6, 24, 24 - a6},
      {0.2f, R + spin + 48 - b6, R + pick(270, 80, 45) - 0.7f * b6, 42, 42 - b6},
      {0.2f, R + spin + 36 - b6, R + pick(270, 80, 55) - 0.7f * b6, 24, 24 - b6},
      {0.2f, R + spin + 48 - b6, R + (d ? std::trunc(b6 + 180) : 170) - 0.3f * b6, 42, 42 - b6},
      {0.2f, R + spin + 36 - b6, R + (d ? std::trunc(b6 + 180) : 160) - 0.3f * b6, 24, 24 - b6},
      {0.2f, R + spin + 48 - a6, R + (d ? std::trunc(a6 + 180) : 190) - 0.3f * a6, 42, 42 - a6},
      {0.2f, R + spin + 36 - a6, R + (d ? std::trunc(a6 + 180) : 200) - 0.3f * a6, 24, 24 - a6},
      {0.4f, R + 3 * std::sin((h + 128) * kD2R), 0, 0, 0},
      {0.1f, R + spin + 220 - 3 * A, R + (d ? std::trunc(3 * A) : 10) - 3 * A, 52, 52},
      {0.1f, R + spin + 220 - 3 * A, R + (d ? std::trunc(-3 * A) : 350) - 3 * A, 52, 52},
      {0.3f, R + spin + 220 - 3 * A, R - 3 * A, 32, 32},
  };
  for (const Part& p : parts) {
    Style st;
    st.sx = st.sy = p.size;
    st.rot = p.rot;
    // Offsetting by sin for x and -cos for y puts theta 0 straight up and turns positive angles
    // clockwise on screen.
    DrawImg(dst, fluffy, frame, x + p.r * std::sin(p.theta * kD2R),
            y - p.r2 * std::cos(p.theta * kD2R), st);
  }
}

// --------------------------------------------------------------- scenes --

constexpr int kW = 800, kH = 600;

Canvas Screen(const Color& clear) {
  Canvas c(kW, kH);
  c.Clear(clear);
  return c;
}

Canvas GameScene(Library& lib) {
  Canvas c = Screen(Rgb255(0, 80, 140));
  Sheet& gfx = lib.Get("504/gfx.png");
  Sheet& menu = lib.Get("504/menu.png");
  Sheet& fluffy = lib.Get("504/Fluffy.png");
  Sheet& font = lib.Get("common/bandwidth.png");
  Sheet& icons = lib.Get("common/icons.png");
  // Row j draws 2j + 1 tiles at three times size, mirrored at both screen edges, and each tile is
  // tilted 4 degrees more than the last.
  for (int j = 0; j <= 4; ++j) {
    for (int n = 0; n <= 2 * j; ++n) {
      Style st;
      st.sx = st.sy = 3;
      st.rot = 4.0f * n;
      DrawImg(c, gfx, 14 + n % 4, -8.0f * j + 8 * n, 16.0f + 24 * j, st);
      DrawImg(c, gfx, 14 + n % 4, kW + 8.0f * j - 8 * n, 16.0f + 24 * j, st);
    }
  }
  // The frame is placed by its centre at y = 640, below the 600-unit screen, so at most its upper
  // part shows.
  DrawImg(c, menu, 1, kW / 2.0f, 640, Style{});
  // Bears: walking on the ledge, rising, one knocked tumbling.
  Bear(c, fluffy, 0, 40, 520, 70, 1200, 0, -1);
  Bear(c, fluffy, 5, 200, 130, 70, 2000, 0, 1);
  Bear(c, fluffy, 9, 100, 300, 330, 900, 0, 0);
  Bear(c, fluffy, 12, 300, 620, 420, 300, 0, 0);
  Bear(c, fluffy, 3, 10, 470, 520, 600, 0, 0);
  // R = 35 tilts the whole bear and freezes its swing.
  Bear(c, fluffy, 14, 77, 700, 250, 0, 35, 0);
  // A thrown item, and the player carrying one.
  Style item;
  item.sx = item.sy = 3;
  item.rot = 40;
  DrawImg(c, gfx, 15, 660, 180, item);
  Style player;
  player.sx = player.sy = 3;
  // The carried item reuses item's scale of 3 with a new angle and sits 48 units above the player.
  item.rot = 200;
  DrawImg(c, gfx, 16, 340, 80 - 48, item);
  DrawImg(c, gfx, 8, 340, 80, player);
  Style wind = player;
  // A negative x scale mirrors the frame horizontally about its centre.
  wind.sx = -3;
  DrawImg(c, gfx, 2, 230, 80, wind);
  // Score, a score particle, the pause icon.
  Style score;
  score.tint = Rgb255(100, 255, 100, 0.75f);
  score.sx = score.sy = 0.75f;
  Text(c, font, kW / 2.0f, 16, "125", 1, 1, score);
  Style particle;
  particle.tint = Rgb255(255, 255, 25.5f, 0.8f);
  particle.sx = particle.sy = 0.3f;
  Text(c, font, 640, 160, "10", 1, 1, particle);
  Style pause;
  pause.sx = pause.sy = 0.4f;
  pause.tint.a = 0.5f;
  DrawImg(c, icons, 0, 24, 24, pause);
  Style life;
  life.sx = life.sy = 0.15f;
  life.tint.a = 0.75f;
  // Three life icons are drawn 16 units apart, centred on the screen.
  for (int k = -1; k <= 1; ++k) DrawImg(c, icons, 8, kW / 2.0f + 16 * k, 36, life);
  return c;
}

// The frames are drawn in the order 0, 2, 1, so each later frame covers the earlier ones.
void MenuBackdrop(Canvas& c, Library& lib) {
  Sheet& menu = lib.Get("504/menu.png");
  Style st;
  st.sx = st.sy = 0.85f;
  DrawImg(c, menu, 0, kW / 2.0f, kH / 2.0f, st);
  DrawImg(c, menu, 2, kW / 2.0f, kH / 2.0f, st);
  DrawImg(c, menu, 1, kW / 2.0f, kH / 2.0f, st);
}

Canvas MenuScene(Library& lib, bool buttonPage) {
  Canvas c = Screen(Rgb255(200, 200, 250));
  Sheet& font = lib.Get("common/bandwidth.png");
  Sheet& icons = lib.Get("common/icons.png");
  MenuBackdrop(c, lib);
  if (buttonPage) {
    float m = 0;
    // The two half-transparent triangles reach 128 units past the screen on every side and between
    // them cover the whole screen.
    Tri(c, m - 124, -128, kW + m + 132, kH + 128, m - 124, kH + 128, Rgb255(100, 100, 0, 0.75f));
    Tri(c, -m - 128, -128, kW - m + 132, -128, kW - m + 132, kH + 128, Rgb255(100, 50, 0, 0.75f));
  }
  Style logo;
  logo.sx = logo.sy = 0.4f;
  DrawImg(c, lib.Get("504/logo.png"), 0, kW / 2.0f, 128, logo);
  DrawImg(c, icons, 10, kW - 64.0f, 48, Style{});
  Style txt;
  txt.sx = txt.sy = 0.75f;
  if (buttonPage) {
    const char* rows[] = {"Start Game", "Name - Bramble", "Options", "Credits", "Quit"};
    for (int i = 0; i < 5; ++i) {
      Text(c, font, kW / 4.0f, kH - 200.0f + 40 * i, (i == 1 ? "> " : "") + std::string(rows[i]),
           0, 1, txt);
    }
  } else {
    const char* rows[] = {"Easy", "Normal", "Hard"};
    for (int i = 0; i < 3; ++i) {
      Text(c, font, kW / 4.0f, kH - 48.0f * 3 + 48 * i, (i == 1 ? "> " : "") + std::string(rows[i]),
           0, 1, txt);
    }
    Style back;
    back.tint.a = 0.75f;
    DrawImg(c, icons, 11, 64, 64, back);
    // The score panels as they sit when fully in view.
    Sheet& board = lib.Get("common/scoreboard.png");
    // The top score panel sits 150 units from the right edge, and its title row sits 96 units
    // above the panel centre.
    float x = kW - 150.0f, y = kH - 190.0f, top = y - 96;
    DrawImg(c, board, 0, x, y, Style{});
    Style half;
    half.sx = half.sy = 0.5f;
    Text(c, font, x - 64, top, "Top 5", 1, 1, half);
    const char* scores[] = {"     340", "     215", "     120", "      85", "      40"};
    for (int k = 0; k < 5; ++k) Text(c, font, x - 56, top + 40 + 28.0f * k, scores[k], 1, 1, half);
    const Color marks[] = {Rgb255(255, 25.5f, 25.5f), Rgb255(255, 127.5f, 25.5f),
                           Rgb255(255, 255, 25.5f), Rgb255(25.5f, 255, 25.5f),
                           Rgb255(25.5f, 255, 255)};
    const float ratio[] = {0.35f, 0.6f, 1.0f, 0.25f, 0.5f};
    for (int k = 0; k < 5; ++k) {
      Style st;
      st.sx = st.sy = 0.4f;
      st.rot = 15.0f * k;
      st.tint = marks[k];
      DrawImg(c, lib.Get("common/parts_stars.png"), 0, x - 100 + 22.0f * k, kH - 78 - 40 * ratio[k],
              st);
    }
    // The online panel mirrors the first about the screen's vertical centre line: x2 = kW - x with
    // the x scale set to -1.
    float x2 = kW - x;
    Style mirrored;
    mirrored.sx = -1;
    DrawImg(c, board, 0, x2, y, mirrored);
    Style online;
    online.sx = online.sy = 0.45f;
    Text(c, font, x2 + 64, top, "Online", 1, 1, online);
    const char* names[] = {"Pip", "Clover", "Moss", "Juniper", "Wren"};
    for (int k = 0; k < 5; ++k) {
      float r = top + 30 + 38.0f * k;
      Text(c, font, x2 + 6, r, names[k], 0, 1, online);
      Text(c, font, x2 + 56, r + 16, scores[k], 1, 1, half);
    }
  }
  return c;
}

Canvas LoadingScene(Library& lib) {
  Canvas c = Screen(Rgb255(180, 160, 120));
  Sheet& logo = lib.Get("common/QUORLogo.png");
  Style st;
  st.sx = st.sy = 0.5f;
  for (int j = 0; j < 32; ++j) {
    for (int i = 0; i < 32; ++i) {
      // The 32 x 32 logo tiles are half size and spaced 15.99 apart. Since 15 * 15.99 = 239.85,
      // tile column 15 and row 15 land exactly on the screen centre.
      DrawImg(c, logo, i + 32 * j, kW / 2.0f - 239.85f + 15.99f * i,
              kH / 2.0f - 239.85f + 15.99f * j, st);
    }
  }
  Sheet& font = lib.Get("common/bandwidth.png");
  Text(c, font, kW / 2.0f, kH - 64.0f, "..Loading..", 1, 1, Style{});
  Text(c, font, kW / 2.0f, kH - 32.0f, "41", 1, 1, Style{});
  return c;
}

Canvas PauseScene(Library& lib) {
  Canvas c = Screen(Color{0, 0, 0, 1});
  Sheet& circle = lib.Get("common/circle.png");
  Sheet& icons = lib.Get("common/icons.png");
  Sheet& font = lib.Get("common/bandwidth.png");
  float cx = kW - 256.0f, cy = kH * 0.5f;
  Style r;
  r.tint.a = 0.2f;
  r.rot = 30;
  DrawImg(c, circle, 1, cx, cy, r);
  r.sx = r.sy = 1.5f;
  r.rot = -50;
  DrawImg(c, circle, 2, cx, cy, r);
  r.sx = r.sy = 2;
  r.rot = 70;
  DrawImg(c, circle, 1, cx, cy, r);
  Text(c, font, cx, cy - 20, "Paused", 1, 1, Style{});
  // The loop draws 33 squares on a radius-196 arc at angles from 184 to 216 degrees, which lies
  // below the centre. At 200 degrees, for example, a square sits near (cx - 67, cy + 184).
  for (int i = -16; i <= 16; ++i) {
    float a = (i + 200.0f) * kD2R;
    float px = cx + 196 * std::sin(a), py = cy - 196 * std::cos(a);
    Rect(c, px - 4, py - 4, 9, 9, Rgb255(100, 255, 100));
  }
  // This draws a 13-unit square centred at (cx - 60, cy + 40).
  Rect(c, cx - 60 - 6.5f, cy + 40 - 6.5f, 13, 13, Rgb255(100, 255, 100));
  Style b;
  b.sx = b.sy = 0.75f;
  DrawImg(c, icons, 1, 64, cy - 128, b);
  DrawImg(c, icons, 3, 64, cy, b);
  b.rot = 20;
  DrawImg(c, icons, 13, 64, cy + 128, b);
  b.rot = -40;
  DrawImg(c, icons, 12, 64, cy + 128, b);
  b.rot = 80;
  DrawImg(c, icons, 14, 64, cy + 128, b);
  Style hl;
  hl.sx = hl.sy = 1.025f;
  hl.tint.a = 0.5f;
  DrawImg(c, icons, 6, 64, cy, hl);
  Style small;
  small.sx = small.sy = 0.5f;
  Text(c, font, kW - 8.0f, kH - 8.0f, "12:31", 2, 2, small);
  return c;
}

// Hue colours as the framework computes them.
Color HueColor(float hue, float sat, float bright) {
  float ch[3];
  for (int k = 0; k < 3; ++k) {
    // Channel k is the cosine of hue + 120k, scaled by half of sat, centred on 0.5, shifted by
    // bright - 1 and clamped. For hue 200, sat 1 and bright 0.4 the result is about (0, 0.28, 0).
    ch[k] = Clamp01(std::cos((hue + 120.0f * k) * kD2R) * sat * 0.5f + 0.5f + (bright - 1));
  }
  return Color{ch[0], ch[1], ch[2], 1};
}

void TiledBackground(Canvas& c, Library& lib, float hue) {
  c.Clear(HueColor(hue, 1, 0.4f));
  Style st;
  st.tint.a = 0.2f;
  // The value t shifts the grid 20 units right and 20 up, and starting i at -1 keeps the left edge
  // covered after the shift.
  int t = 20;
  for (int i = -1; i <= 14; ++i) {
    for (int j = 0; j <= 14; ++j) {
      DrawImg(c, lib.Get("common/options.png"), 48, 64.0f * i + t, 64.0f * j - t, st);
    }
  }
}

Canvas OptionsScene(Library& lib) {
  Canvas c(kW, kH);
  TiledBackground(c, lib, 200);
  Sheet& font = lib.Get("common/bandwidth.png");
  Sheet& opt = lib.Get("common/options.png");
  struct Row {
    const char* label;
    int icon, style, value;
  };
  const Row rows[] = {{"Back", 0, -1, 0},
                      {"Fullscreen [F11]", 3, -1, 0},
                      {"SFX", 1, 1, 7},
                      {"Music", 2, 1, 4},
                      {"Invert Y - Left Stick", 4, 2, 1}};
  const float ink[9][3] = {{1, 0.1f, 0.1f}, {1, 0.5f, 0.1f}, {1, 1, 0.1f},  {0.1f, 1, 0.1f},
                           {0.1f, 1, 1},    {0.1f, 0.1f, 1}, {0.5f, 0.1f, 1}, {1, 0.1f, 0.5f},
                           {1, 1, 1}};
  float x0 = kW / 2.0f - 210;
  for (int i = 0; i < 5; ++i) {
    float y = 80 + 116.0f * i;
    bool cur = i == 2;
    // The current row (i = 2) is tinted at 1.25 times its ink with alpha 0.75, while the others
    // get 0.6 times their ink with alpha 0.5.
    float k = cur ? 1.25f : 0.6f;
    const float* f = ink[i % 9];
    Rect(c, x0, y - 34, 420, 68,
         Color{Clamp01(k * f[0]), Clamp01(k * f[1]), Clamp01(k * f[2]), cur ? 0.75f : 0.5f});
    Rect(c, x0 + 1, y - 33, 66, 66, Color{0, 0, 0, 0.5f});
    DrawImg(c, opt, rows[i].icon, x0 + 33, y, Style{});
    Style half;
    half.sx = half.sy = 0.5f;
    Text(c, font, x0 + 4, y - 44, rows[i].label, 0, 1, half);
    // Style 1 is a slider of 11 steps. The set value shows as '#', and the other even steps show
    // as dots that rise 2 units per step.
    if (rows[i].style == 1) {
      for (int s = 0; s <= 10; ++s) {
        float x = kW / 2.0f + 22 * s - 88;
        if (s == rows[i].value) {
          Text(c, font, x, y + 2, "#", 1, 1, Style{});
        } else if (s % 2 == 0) {
          Text(c, font, x, y - 2 * s + 2, ".", 1, 1, Style{});
        }
      }
    } else if (rows[i].style == 2) {
      Text(c, font, kW / 2.0f + 72, y - 8, "Inverted   ", 1, 1, Style{});
    }
  }
  return c;
}

Canvas CreditsScene(Library& lib) {
  Canvas c(kW, kH);
  TiledBackground(c, lib, 60);
  Sheet& circle = lib.Get("common/circle.png");
  Sheet& icons = lib.Get("common/icons.png");
  Sheet& font = lib.Get("common/bandwidth.png");
  float cx = kW / 2.0f, cy = kH / 2.0f;
  Style st;
  st.tint = Color{1, 1, 1, 0.1f};
  st.sx = st.sy = 1.9f;
  DrawImg(c, circle, 3, cx, cy, st);
  st.tint = Rgb255(255, 255, 0, 0.4f);
  st.sx = st.sy = 1.7f;
  st.rot = 25;
  DrawImg(c, circle, 1, cx, cy, st);
  st.tint = Rgb255(255, 128, 0, 0.4f);
  // An x scale of 0.9 against a y scale of 1.5 stretches this circle into an upright oval before
  // the 60-degree turn.
  st.sx = 1.5f * 0.6f;
  st.sy = 1.5f;
  st.rot = 60;
  DrawImg(c, circle, 0, cx, cy, st);
  st.tint = Rgb255(0, 128, 255, 0.4f);
  st.sx = st.sy = 1.3f;
  st.rot = -30;
  DrawImg(c, circle, 2, cx, cy, st);
  Style t;
  t.sx = t.sy = 0.75f;
  const char* lines[] = {"Graphics", "", "Mostly by", "assetgen", ""};
  // The lines are spaced 48 units apart (64 times 0.75), with the middle line (i = 2) at cy.
  for (int i = 0; i < 5; ++i) Text(c, font, cx, cy + (i - 2) * 64.0f * 0.75f, lines[i], 1, 1, t);
  Style half;
  half.sx = half.sy = 0.5f;
  Text(c, font, 96, 24, "A Game by", 1, 1, half);
  DrawImg(c, icons, 10, 96, 128, Style{});
  Text(c, font, kW - 96.0f, kH - 128.0f, "Created using", 1, 1, half);
  DrawImg(c, icons, 9, kW - 96.0f, kH - 80.0f, Style{});
  return c;
}

Canvas TextScene(Library& lib) {
  Canvas c(kW, kH);
  c.Clear(Rgb255(0, 80, 140));
  // The right half is repainted lavender, so each sample is shown on both a dark and a light
  // ground.
  Rect(c, 400, 0, 400, 600, Rgb255(200, 200, 250));
  Sheet& font = lib.Get("common/bandwidth.png");
  const std::string sample = "Huddlewick 0123456789";
  const std::string sample2 = "The quick brown fox, (jumps)! {i} \"ok\" ?#@&";
  const std::string prompts = "Press \x01J \x01K \x01L \x01I \x01U \x01O \x01Q \x01E";
  float y = 30;
  for (float size : {1.0f, 0.75f, 0.5f, 0.25f}) {
    for (int side = 0; side < 2; ++side) {
      Style st;
      st.sx = st.sy = size;
      st.tint = side ? Rgb255(255, 128, 0) : Color{1, 1, 1, 1};
      Text(c, font, 8 + side * 400.0f, y, sample, 0, 1, st);
      Text(c, font, 8 + side * 400.0f, y + 44 * size, sample2, 0, 1, st);
    }
    // The row step scales with the text size: 120, 95, 70 and then 45 units.
    y += 100 * size + 20;
  }
  Style st;
  Text(c, font, 8, y + 10, prompts, 0, 1, st);
  // Gamepad prompts are the keyboard ones + 16; draw them as frames.
  for (int i = 0; i < 13; ++i) DrawImg(c, font, 112 + i, 40 + 56.0f * i, y + 80, st);
  Style g;
  g.tint = Rgb255(100, 255, 100);
  Text(c, font, 420, y + 10, "\x01W\x01S\x01A\x01D \x01F Go!", 0, 1, g);
  return c;
}

Canvas BearScene(Library& lib) {
  Canvas c(kW, kH);
  c.Clear(Rgb255(0, 80, 140));
  Sheet& fluffy = lib.Get("504/Fluffy.png");
  for (int i = 0; i < 16; ++i) {
    // The bears stand in two rows of eight, 95 units apart. Each is repeated 330 units lower,
    // walking, with its facing alternating between -1 and 1.
    float x = 70 + 95.0f * (i % 8), y = 110 + 170.0f * (i / 8);
    Bear(c, fluffy, i, i * 47, x, y, 400.0f * i, 0, 0);
    Bear(c, fluffy, i, i * 47 + 90, x, y + 330, 300.0f * i, 0, (i % 2) ? 1 : -1);
  }
  return c;
}

// ------------------------------------------------------- sheet layout --

struct Placed {
  Canvas pic;
  int x, y;
};

struct Label {
  std::string text;
  float x, y, px;
  Color color;
};

}  // namespace

// Every image is loaded, scene pictures and frame cells are laid out into lists while y grows, and
// then the panels, pictures and labels are painted in that order. The function returns false if
// the label font or the file write fails, and otherwise reports whether every image loaded.
bool WriteContactSheet(const std::string& outPng, const std::string& dataDir) {
  Library lib(dataDir);
  bool complete = lib.LoadAll();
  Font labelFont;
  if (!labelFont.Load(kFontSansBold)) return false;

  constexpr int kSheetW = 2480, kMargin = 20;
  std::vector<Placed> placed;
  std::vector<Label> labels;
  std::vector<std::pair<Box, Color>> panels;
  int y = kMargin;
  // Each title puts a 26-pixel heading at the current y and moves y down 40.
  auto title = [&](const std::string& t) {
    labels.push_back({t, float(kMargin), y + 26.0f, 26, pal::kInk});
    y += 40;
  };

  // Screens as the game composes them, three to a row.
  title("Screens as the game composes them (800 x 600 virtual units)");
  std::vector<std::pair<std::string, Canvas>> scenes;
  scenes.emplace_back("in game", GameScene(lib));
  scenes.emplace_back("main menu, difficulty page", MenuScene(lib, false));
  scenes.emplace_back("main menu, button page", MenuScene(lib, true));
  scenes.emplace_back("loading", LoadingScene(lib));
  scenes.emplace_back("pause", PauseScene(lib));
  scenes.emplace_back("options", OptionsScene(lib));
  scenes.emplace_back("credits", CreditsScene(lib));
  scenes.emplace_back("text at sizes 1, 0.75, 0.5, 0.25; prompts", TextScene(lib));
  scenes.emplace_back("the sixteen bears, facing and walking", BearScene(lib));
  // The scenes are laid out three to a row, 820 pixels apart, and y advances after the third
  // column or the last scene; nine scenes make three rows.
  for (size_t i = 0; i < scenes.size(); ++i) {
    int col = int(i % 3);
    int x = kMargin + col * (kW + 20);
    labels.push_back({scenes[i].first, float(x), y + 18.0f, 18, pal::kInkSoft});
    placed.push_back({std::move(scenes[i].second), x, y + 26});
    if (col == 2 || i + 1 == scenes.size()) y += kH + 26 + 24;
  }

  // Every frame of every image, on light and on dark.
  const Color light = Hex(0xECEAF2), dark = Hex(0x1C1A24);
  for (const ImageSpec& entry : kImages) {
    Sheet& s = lib.Get(entry.path);
    char head[256];
    std::snprintf(head, sizeof head, "%s  -  %d x %d x %d  -  %s", entry.path.c_str(), entry.frameW,
                  entry.frameH, entry.frames, entry.what);
    title(head);
    // Each of the two panels is (2480 - 60) / 2 = 1210 pixels wide.
    const int half = (kSheetW - 3 * kMargin) / 2;
    bool whole = entry.frames >= 1024;  // the tiled logo: show the picture
    float cell = std::min<float>(std::max(entry.frameW, entry.frameH), 256.0f);
    // For a 14 x 20 font frame, the cell is 28 and the scale 1.4, so a cell is 34 x 42 and a row
    // holds 35 frames. Frames of 128 x 128 get cells of 142 and 8 per row.
    if (entry.frameW <= 36) cell = entry.frameW * 2.0f;  // small frames shown at 2x
    float scale = cell / std::max(entry.frameW, entry.frameH);
    int cw = int(std::ceil(entry.frameW * scale)) + 14, ch = int(std::ceil(entry.frameH * scale)) + 14;
    int perRow = std::max(1, half / cw);
    int count = whole ? 1 : entry.frames;
    int rows = (count + perRow - 1) / perRow;
    int blockH = whole ? 512 + 14 : rows * ch;
    for (int side = 0; side < 2; ++side) {
      int x0 = kMargin + side * (half + kMargin);
      panels.push_back({Box{float(x0), float(y), float(x0 + half), float(y + blockH)},
                        side ? dark : light});
      // The whole picture is squeezed into 512 x 512 whatever its aspect ratio.
      if (whole) {
        Canvas pic(512, 512);
        pic.Draw(s.pixels, Affine::Scaling(512.0f / s.pixels.Width(), 512.0f / s.pixels.Height()));
        placed.push_back({std::move(pic), x0 + 7, y + 7});
        continue;
      }
      for (int f = 0; f < count; ++f) {
        int cx = x0 + (f % perRow) * cw, cy = y + (f / perRow) * ch;
        Canvas pic(cw - 14, ch - 14);
        // Each frame is drawn at the cell scale into its own picture, which is placed with 7
        // pixels of padding.
        pic.Draw(s.Frame(f), Affine::Scaling(scale, scale));
        placed.push_back({std::move(pic), cx + 7, cy + 7});
        labels.push_back({std::to_string(f), float(cx + 2), float(cy + 10), 9,
                          side ? Hex(0x8A84A0) : Hex(0x8A84A0)});
      }
    }
    y += blockH + 24;
  }

  // The sheet's height is known only after the layout pass, so the canvas is made here.
  Canvas sheet(kSheetW, y + kMargin);
  sheet.Clear(Hex(0xF8F6FB));
  // The panels are painted first so that frames and labels land on top of them.
  for (auto& p : panels) {
    Fill(sheet,
         RoundRect((p.first.x0 + p.first.x1) / 2, (p.first.y0 + p.first.y1) / 2,
                   (p.first.x1 - p.first.x0) / 2, (p.first.y1 - p.first.y0) / 2, 8),
         p.second);
  }
  for (auto& p : placed) sheet.Draw(p.pic, Affine::Translate(float(p.x), float(p.y)));
  for (auto& l : labels) Fill(sheet, TextShape(labelFont, l.text, l.px, l.x, l.y), l.color);
  std::vector<uint8_t> png = EncodePng(sheet);
  FILE* f = std::fopen(outPng.c_str(), "wb");
  // A failed open or a short write is reported, and the file is closed if it was opened.
  if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", outPng.c_str());
    if (f) std::fclose(f);
    return false;
  }
  std::fclose(f);
  std::printf("contact sheet: %s (%d x %d)\n", outPng.c_str(), sheet.Width(), sheet.Height());
  // A missing image still produces a written sheet, but in that case the function returns false.
  return complete;
}

}  // namespace assetgen

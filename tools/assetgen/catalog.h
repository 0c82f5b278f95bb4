// Catalog: every image the game loads, with the frame grid it cuts it into
// and what draws it. The contact sheet walks this list; the families write
// exactly these files.
#pragma once

namespace assetgen {

struct ImageSpec {
  const char* path;    // relative to the data folder
  int frameW, frameH;  // frame size the game cuts with
  int frames;          // frame count the game asks for
  const char* what;
};

inline constexpr ImageSpec kImages[] = {
    {"zeto_font.png", 14, 20, 96, "default font strip (padded glyphs)"},
    {"common/bandwidth.png", 64, 64, 128, "text font and button prompts"},
    {"common/QUORLogo.png", 32, 32, 1024, "framework logo, loading screen"},
    {"common/part-shapefull.png", 32, 32, 16, "particles: filled shapes"},
    {"common/parts_shape.png", 32, 32, 16, "particles: outlined shapes"},
    {"common/parts_smoke.png", 32, 32, 16, "particles: smoke"},
    {"common/parts_cluster.png", 32, 32, 16, "particles: clusters"},
    {"common/parts_stars.png", 32, 32, 16, "particles: stars (0 = results marker)"},
    {"common/Buttons.png", 64, 64, 16, "round buttons"},
    {"common/icons.png", 128, 128, 16, "icons"},
    {"common/circle.png", 256, 256, 4, "rings and glows"},
    {"common/options.png", 68, 68, 49, "options icons, 48 = background tile"},
    {"common/scoreboard.png", 256, 256, 1, "top-5 panel"},
    {"504/Fluffy.png", 128, 128, 16, "bear fur balls"},
    {"504/gfx.png", 36, 36, 49, "player and throwable items"},
    {"504/menu.png", 1024, 1024, 4, "menu layers; 1 = in-game ground"},
    {"504/logo.png", 1024, 512, 1, "title"},
};

}  // namespace assetgen

// The framework's image and sound slots, with the file behind each and the
// frame grid it is cut into: one table shared by the loading screen, every
// draw and sound call (through the names), the asset generator and its
// tests. The title's own slots are in game/assets.h, in the same form.
// Header-only, constants only.
//
// Files: an image in slot 70 and above is "common/<name>.png", below it
// "<title folder>/<name>.png" (QuorImagePath); a sound in slot 70 and above
// is "common/<slot, 3 digits>.wav", below it "<title folder>/sfx/<slot, 3
// digits>.wav" (QuorSoundPath). The title folder is the game number.
#pragma once

#include <cstdio>
#include <string>

struct QuorImageAsset {
  int slot;
  const char* name;    // file name without folder and ".png"
  int frameW, frameH;  // frame size the image is cut into
  int frames;          // frames asked for (the grid may hold more)
  const char* what;
};

// Image slots of the framework.
enum QuorImage {
  IMG_PARTS_FULL = 70,     // particles: filled shapes
  IMG_PARTS_SHAPE = 71,    // particles: outlined shapes
  IMG_PARTS_SMOKE = 72,
  IMG_PARTS_CLUSTER = 73,
  IMG_PARTS_STARS = 74,    // frame 0 also marks results on the score strip
  IMG_BUTTONS = 80,
  IMG_OPTIONS = 81,        // options icons; frame 48 the background tile
  IMG_SCOREBOARD = 82,
  IMG_ICONS = 90,
  IMG_CIRCLE = 91,         // rings and glows
  IMG_QUOR_LOGO = 95,      // the framework's emblem, 32 x 32 tiles
  IMG_TEXT_FONT = 99,      // the text font (bb_quor_LoadFont)
};

//   slot              | file        | frame     | frames | what
inline constexpr QuorImageAsset kQuorImages[] = {
    {IMG_TEXT_FONT, "bandwidth", 64, 64, 128, "text font and button prompts"},
    {IMG_QUOR_LOGO, "QUORLogo", 32, 32, 1024, "framework logo, loading screen"},
    {IMG_PARTS_FULL, "part-shapefull", 32, 32, 16, "particles: filled shapes"},
    {IMG_PARTS_SHAPE, "parts_shape", 32, 32, 16, "particles: outlined shapes"},
    {IMG_PARTS_SMOKE, "parts_smoke", 32, 32, 16, "particles: smoke"},
    {IMG_PARTS_CLUSTER, "parts_cluster", 32, 32, 16, "particles: clusters"},
    {IMG_PARTS_STARS, "parts_stars", 32, 32, 16, "particles: stars (0 = results marker)"},
    {IMG_BUTTONS, "Buttons", 64, 64, 16, "round buttons"},
    {IMG_ICONS, "icons", 128, 128, 16, "icons"},
    {IMG_CIRCLE, "circle", 256, 256, 4, "rings and glows"},
    {IMG_OPTIONS, "options", 68, 68, 49, "options icons, 48 = background tile"},
    {IMG_SCOREBOARD, "scoreboard", 256, 256, 1, "top-5 panel"},
};

// The entry of a slot in a table; null when the table has none.
template <int N>
constexpr const QuorImageAsset* QuorImageOf(const QuorImageAsset (&table)[N], int slot) {
  for (const QuorImageAsset& a : table) {
    if (a.slot == slot) return &a;
  }
  return nullptr;
}

// The data-folder path of an image: "common/" for the shared slots (70 and
// above), else the title's folder.
inline std::string QuorImagePath(const QuorImageAsset& a, const char* titleFolder) {
  return std::string(a.slot >= 70 ? "common" : titleFolder) + "/" + a.name + ".png";
}

// The data-folder path of sound slot 0..999.
inline std::string QuorSoundPath(int slot, const char* titleFolder) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", slot);
  if (slot >= 70) return std::string("common/") + digits + ".wav";
  return std::string(titleFolder) + "/sfx/" + digits + ".wav";
}

// Sound slots of the framework: the menu sounds.
enum QuorSound {
  SFX_STING = 96,   // the logo and the game-over banner
  SFX_MOVE = 98,    // a cursor moves or a value steps
  SFX_SELECT = 99,  // an entry is activated
};

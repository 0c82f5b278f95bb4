// The generator's palette: one small set of colours that every image draws
// from, so the menus, the game and the icons read as one world.
//
// Warm cream and honey for light surfaces, a dark plum ink for every outline,
// soft coral, rose, mint, sky and lavender accents, and a few earth tones for
// the bears and the ground. Shadows are the colour mixed toward kInk, never
// toward black, which keeps the shading soft.
#pragma once

#include "tools/assetgen/canvas.h"

namespace assetgen::pal {

inline const Color kInk = Hex(0x2A2138);       // outlines, text rims
inline const Color kInkSoft = Hex(0x4A3F5C);   // inner lines, shadows
inline const Color kCream = Hex(0xFFF6E6);
inline const Color kWhite = Hex(0xFFFFFF);
inline const Color kHoney = Hex(0xF6B94A);
inline const Color kHoneyDeep = Hex(0xD9862F);
inline const Color kCoral = Hex(0xF2705F);
inline const Color kRose = Hex(0xF7A8B8);
inline const Color kMint = Hex(0x8ED9B4);
inline const Color kLeaf = Hex(0x5DB86A);
inline const Color kLeafDeep = Hex(0x3B8A55);
inline const Color kSky = Hex(0x86CBEA);
inline const Color kSkyDeep = Hex(0x3E86B8);
inline const Color kLavender = Hex(0xB7A6EC);
inline const Color kPlum = Hex(0x7A5A9E);
inline const Color kBark = Hex(0x8C5E42);
inline const Color kBarkDeep = Hex(0x5E3D2E);
inline const Color kStone = Hex(0x9AA0B4);

}  // namespace assetgen::pal

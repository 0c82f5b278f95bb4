// This title's identity: its game number (the asset folder, the save text's
// checksums, the score service's game) and the keyword its score requests
// are scrambled with. Header-only: the game and the score service (which
// unscrambles with the same keyword) share it.
#pragma once

inline constexpr int  kHuddlewickGameNumber = 504;
inline constexpr char kHuddlewickKeyword[] = "Xkmy iqki mjm hxijz ynog yosc wrkdf qlocki evening gentle";

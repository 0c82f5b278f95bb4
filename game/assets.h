// This title's image and sound slots, in the form of gamekit/assets.h: the
// loading screen loads them, the rules and the bear draw and play them by
// these names, and the asset generator and its tests make and check the
// files from the same table. Header-only, constants only.
#pragma once

#include "gamekit/assets.h"

// Image slots of the title (below 70: loaded from the title's folder).
enum TitleImage {
  IMG_FLUFFY = 1,  // bear fur balls
  IMG_GFX = 2,     // the player and the throwable items
  IMG_MENU = 68,   // main-menu layers; frame 1 the in-game ground
  IMG_LOGO = 69,   // the title
};

//   slot        | file     | frame       | frames | what
inline constexpr QuorImageAsset kTitleImages[] = {
    {IMG_FLUFFY, "Fluffy", 128, 128, 16, "bear fur balls"},
    {IMG_GFX, "gfx", 36, 36, 49, "player and throwable items"},
    {IMG_MENU, "menu", 1024, 1024, 4, "menu layers; 1 = in-game ground"},
    {IMG_LOGO, "logo", 1024, 512, 1, "title"},
};

// Sound slots of the title, as runs of one kind:
//
//   slots  | kind
//   -------+-------------------------------------------------------------
//   1      | picking an item up
//   2      | a throw
//   3..6   | a hit bear tumbling away (one of them at random)
//   10..36 | bear voices (one at random); 16..22 also the hug
//   40..56 | the bump of a hit (one at random)
enum TitleSound {
  SFX_PICK_UP = 1,
  SFX_THROW = 2,
  SFX_WHEE_FIRST = 3,
  SFX_WHEE_COUNT = 4,
  SFX_VOICE_FIRST = 10,
  SFX_VOICE_COUNT = 27,
  SFX_HUG_FIRST = 16,
  SFX_HUG_COUNT = 7,
  SFX_HIT_FIRST = 40,
  SFX_HIT_COUNT = 17,
};

// Desktop icons: the bear badge at the sizes of the hicolor icon theme.
//
//   assetgen --icons DIR   writes DIR/<n>x<n>/apps/huddlewick.png for every
//                          size in kIconSizes
//
// Each size is painted afresh from the badge's shapes (no resampling), so the
// small icons stay sharp. Deterministic like the rest of the generator.
#pragma once

#include <string>

namespace assetgen {

// The hicolor sizes a desktop asks for: menus, panels, launchers, stores.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
inline constexpr const char* kIconName = "huddlewick";

// Writes every size under root; false (with a message) when a file fails.
bool MakeIcons(const std::string& root);

}  // namespace assetgen

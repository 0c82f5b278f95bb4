// Catalog: every image the game loads, with the frame grid it cuts it into
// and what draws it: the graphics API's default font, then the image slots
// of the framework (gamekit/assets.h) and of the title (game/assets.h),
// whose tables the game's loader reads too. The contact sheet walks this
// list; the families write exactly these files.
#pragma once

#include <string>
#include <vector>

#include "game/assets.h"
#include "game/title.h"

namespace assetgen {

struct ImageSpec {
  std::string path;    // relative to the data folder
  int frameW, frameH;  // frame size the game cuts with
  int frames;          // frame count the game asks for
  const char* what;
};

inline std::vector<ImageSpec> CatalogImages() {
  std::vector<ImageSpec> images = {{"zeto_font.png", 14, 20, 96, "default font strip (padded glyphs)"}};
  const std::string title = std::to_string(kHuddlewickGameNumber);
  for (const QuorImageAsset& a : kQuorImages) {
    images.push_back({QuorImagePath(a, title.c_str()), a.frameW, a.frameH, a.frames, a.what});
  }
  for (const QuorImageAsset& a : kTitleImages) {
    images.push_back({QuorImagePath(a, title.c_str()), a.frameW, a.frameH, a.frames, a.what});
  }
  return images;
}

inline const std::vector<ImageSpec> kImages = CatalogImages();

}  // namespace assetgen

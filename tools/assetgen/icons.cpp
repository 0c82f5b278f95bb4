// Desktop icons from the bear badge; see icons.h.
#include "tools/assetgen/icons.h"

#include "tools/assetgen/families.h"
#include "tools/assetgen/output.h"

namespace assetgen {

bool MakeIcons(const std::string& root) {
  Output out(root);
  for (int size : kIconSizes) {
    Canvas c(size, size);
    // The badge fills 128 units with a rim and shadow inside the frame.
    PaintBearBadge(c, size * 0.5f, size * 0.5f, size / 128.0f);
    std::string n = std::to_string(size);
    out.WritePng(n + "x" + n + "/apps/" + kIconName + ".png", c);
  }
  return !out.Failed();
}

}  // namespace assetgen

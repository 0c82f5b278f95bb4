// The data module: completes asset paths into the data folder.
#include "host/data.h"

String bb_data_FixDataPath(String path) {
  if (path.StartsWith("./") || path.StartsWith("/")) return path;
  // A scheme or a drive letter: the first '/' follows the first ":/".
  int colon = path.Find(":/");
  if (colon != -1 && path.Find("/") == colon + 1) return path;
  return String("kavrin://data/") + path;
}

// The data module: completes asset paths into the data folder.
//
// Image, font, sound and music loaders pass every file name through
// bb_data_FixDataPath before they open it, so a bare "gfx/font.png" is read
// from "kavrin://data/gfx/font.png" (the "data" folder beside the
// executable). No state.
#pragma once

#include "runtime/string.h"

// Unchanged when the path begins "./" or "/", or when its first '/' comes
// right after a ':' (a scheme or drive, as in kavrin://data/x or C:/x);
// otherwise "kavrin://data/" + path.
String bb_data_FixDataPath(String path);

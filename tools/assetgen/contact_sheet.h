// Contact sheet: every generated image on one PNG for review.
//
// The sheet starts with mock-ups of the screens as the game composes them
// (in-game, main menu pages, loading, pause, options, credits, text at its
// usual sizes and tints, all sixteen bears), then shows every frame of every
// image file of the catalog on a light and on a dark background. It reads the
// files back from the data folder, so it shows exactly what ships.
#pragma once

#include <string>

namespace assetgen {

// Writes the sheet to outPng; false (with a message) when an image is
// missing or the sheet cannot be written.
bool WriteContactSheet(const std::string& outPng, const std::string& dataDir);

}  // namespace assetgen

// Output: where generated files go, and the encoders that make them.
//
// An Output is rooted at the data folder; every path it is given is relative
// to that root ("504/gfx.png") and missing folders are created. Writing is
// all-or-report: a failed write prints the path and the reason on stderr and
// marks the Output as failed, and the generator then exits non-zero so the
// build stops instead of shipping a partial data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace assetgen {

class Output {
 public:
  explicit Output(std::string root) : root_(std::move(root)) {}

  const std::string& Root() const { return root_; }
  bool Failed() const { return failed_; }

  // Writes bytes to root/relPath, creating folders.
  bool WriteFile(const std::string& relPath, const std::vector<uint8_t>& bytes);
  // A canvas as an RGBA PNG.
  bool WritePng(const std::string& relPath, const Canvas& c);

 private:
  std::string root_;
  bool failed_ = false;
};

// PNG bytes of a canvas (straight alpha, edge colours bled; see canvas.h).
std::vector<uint8_t> EncodePng(const Canvas& c);
// Creates a folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& path);

// Frames laid out left to right, row by row, `columns` per row, as the game
// cuts them (every frame the same size as the first).
Canvas AssembleSheet(const std::vector<Canvas>& frames, int columns);

}  // namespace assetgen

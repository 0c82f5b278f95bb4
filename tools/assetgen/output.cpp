// Output files; see output.h.
#include "tools/assetgen/output.h"

#include <stb_image_write.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace assetgen {

// Calls mkdir on each prefix ending at a '/' and then on the whole path, so "a/b/c" creates "a",
// "a/b" and "a/b/c". A leading '/' gives an empty prefix, which is skipped.
bool MakeDirs(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) cur.push_back(path[i]);
  }
  struct stat st;
  // EEXIST is also returned when a plain file is in the way, so the final stat checks that the
  // path is really a directory.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Output::WriteFile(const std::string& relPath, const std::vector<uint8_t>& bytes) {
  std::string full = root_ + "/" + relPath;
  // The joined path always holds a '/', so everything before the last one is the file's folder:
  // root "data" and "504/sfx/Wandering.ogg" create "data/504/sfx".
  size_t slash = full.rfind('/');
  if (!MakeDirs(full.substr(0, slash))) {
    std::fprintf(stderr, "assetgen: cannot create the folder for %s: %s\n", full.c_str(),
                 std::strerror(errno));
    // failed_ is set alongside the false return, so Generate still sees the failure through
    // Failed() even when a family ignores the result.
    failed_ = true;
    return false;
  }
  FILE* f = std::fopen(full.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", full.c_str(), std::strerror(errno));
    failed_ = true;
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short fwrite, and its result counts too, since buffered bytes can
  // still fail at close.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "assetgen: short write to %s\n", full.c_str());
    failed_ = true;
  }
  return ok;
}

std::vector<uint8_t> EncodePng(const Canvas& c) {
  std::vector<uint8_t> rgba = c.ToRGBA8();
  std::vector<uint8_t> png;
  // stb may call this several times; each call appends its chunk to the vector passed as ctx. No
  // call leaves png empty, which WritePng reports as failure.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        auto* bytes = static_cast<uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
      },
      &png, c.Width(), c.Height(), 4, rgba.data(), c.Width() * 4);
  return png;
}

bool Output::WritePng(const std::string& relPath, const Canvas& c) {
  std::vector<uint8_t> png = EncodePng(c);
  if (png.empty()) {
    std::fprintf(stderr, "assetgen: PNG encoding failed for %s\n", relPath.c_str());
    failed_ = true;
    return false;
  }
  return WriteFile(relPath, png);
}

Canvas AssembleSheet(const std::vector<Canvas>& frames, int columns) {
  if (frames.empty()) return Canvas();
  int fw = frames[0].Width(), fh = frames[0].Height();
  // Rounds the row count up: 10 frames in 3 columns give 4 rows, and the last row holds only one
  // frame.
  int rows = (int(frames.size()) + columns - 1) / columns;
  Canvas sheet(fw * columns, fh * rows);
  for (size_t i = 0; i < frames.size(); ++i) {
    sheet.Place(frames[i], int(i % columns) * fw, int(i / columns) * fh);
  }
  return sheet;
}

}  // namespace assetgen

// The desktop icons (assetgen --icons): every hicolor size is written, is
// the bear badge painted to fill that size, and at 128 pixels is the very
// badge the game shows (frame 10 of common/icons.png in the data folder).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/child_process.h"
#include "tools/assetgen/icons.h"

namespace fs = std::filesystem;

namespace {

// The author badge in the game's icon sheet (128 x 128 frames, 4 a row).
const int kBadgeFrame = 10;
const int kSheetFrame = 128, kSheetColumns = 4;

struct Rgba {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

bool Load(const fs::path& path, Rgba* out) {
  int n;
  uint8_t* p = stbi_load(path.c_str(), &out->w, &out->h, &n, 4);
  if (!p) return false;
  out->px.assign(p, p + size_t(out->w) * out->h * 4);
  stbi_image_free(p);
  return true;
}

class Icons : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override {
    char tmpl[] = "/tmp/icons_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path IconOf(int size) const {
    std::string n = std::to_string(size);
    return root / (n + "x" + n) / "apps" / (std::string(assetgen::kIconName) + ".png");
  }
};

TEST_F(Icons, EverySizeIsTheBadgeFillingItsSquare) {
  ChildResult r = RunChild({TestBinDir() + "/assetgen", "--icons", root.string()}, nullptr, 60);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  for (int size : assetgen::kIconSizes) {
    SCOPED_TRACE(size);
    Rgba icon;
    ASSERT_TRUE(Load(IconOf(size), &icon));
    ASSERT_EQ(icon.w, size);
    ASSERT_EQ(icon.h, size);
    // A round badge: clear corners, an opaque middle, and a disc of about
    // (59/64)^2 * pi/4 of the square (honey disc and its rim).
    EXPECT_EQ(icon.At(0, 0)[3], 0);
    EXPECT_EQ(icon.At(size - 1, size - 1)[3], 0);
    EXPECT_EQ(icon.At(size / 2, size / 2)[3], 255);
    long opaque = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) opaque += icon.At(x, y)[3] > 127;
    }
    double cover = static_cast<double>(opaque) / (size * size);
    EXPECT_GT(cover, 0.6);
    EXPECT_LT(cover, 0.75);
  }

  // At 128 the icon is the game's own badge: the same alpha everywhere and
  // the same colour wherever it is drawn.
  Rgba sheet, icon;
  ASSERT_TRUE(Load(TestBinDir() + "/data/common/icons.png", &sheet));
  ASSERT_TRUE(Load(IconOf(128), &icon));
  int fx = (kBadgeFrame % kSheetColumns) * kSheetFrame;
  int fy = (kBadgeFrame / kSheetColumns) * kSheetFrame;
  long differ = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint8_t* a = icon.At(x, y);
      const uint8_t* b = sheet.At(fx + x, fy + y);
      differ += a[3] != b[3] || (a[3] > 0 && (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]));
    }
  }
  EXPECT_EQ(differ, 0) << "the 128 icon is not the badge of common/icons.png";
}

TEST_F(Icons, MissingFolderArgumentAndUnwritableFolderFail) {
  std::string gen = TestBinDir() + "/assetgen";
  EXPECT_EQ(RunChild({gen, "--icons"}).exitStatus, 2);
  // Below a regular file no folder can be made.
  fs::path file = root / "file";
  { std::ofstream(file) << "x"; }
  ChildResult r = RunChild({gen, "--icons", (file / "icons").string()}, nullptr, 60);
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_FALSE(r.err.empty()) << "no word about the failure";
}

}  // namespace

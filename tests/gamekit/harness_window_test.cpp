// test-label: xvfb
// The scripted-session harness with a real window on the X display: any
// update can be rendered into a PNG.
#include "tests/fixtures/harness.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include "framework/input.h"
#include "tests/fixtures/space_app.h"

namespace {

TEST(HarnessWindowTest, SavesTheFrameOfAnUpdateAsPng) {
  hw::Session::Options options;
  options.window = true;
  hw::Session s([] { (new SpaceApp())->m_new(); }, options);
  s.KeyDown(KEY_SPACE);
  s.Step(3);
  EXPECT_TRUE(s.HasText("Ready", 400, 300)) << s.DescribeTexts();

  const std::string path = testing::TempDir() + "harness_frame.png";
  ASSERT_TRUE(s.SavePng(path));
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  auto At = [&](int x, int y) { return std::vector<int>(pixels + (y * w + x) * 3, pixels + (y * w + x) * 3 + 3); };
  EXPECT_EQ(At(5, 5), (std::vector<int>{30, 60, 90})) << "background";
  EXPECT_EQ(At(200, 450), (std::vector<int>{200, 0, 0})) << "the red rectangle";
  stbi_image_free(pixels);
  unlink(path.c_str());
  s.SavePngIfFailed("harness_window_test");
}

}  // namespace

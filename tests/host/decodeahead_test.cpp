// test-label: unit tsan
// Decoding ahead: files queued on the worker come back exactly as the
// main thread would have made them (decoded, premultiplied), each once,
// whether the worker has finished them or is still at work; files it has
// not begun or never saw are left to the caller. Through the host, an
// image decoded ahead loads like any other.
#include "host/decodeahead.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "codec/readers.h"
#include "host/glfwgame.h"
#include "platform/platform.h"

namespace {

// A file-system name as the worker's queue spells it.
std::u16string Name(const std::string& path) { return bb_platform_NameFromNative(path); }

std::string Scratch(const std::string& name) {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/decodeahead_test.XXXXXX";
    if (!mkdtemp(pattern)) abort();
    dir = pattern;
  }
  return dir + "/" + name;
}

// A w x h image of `comp` components with a pattern that differs per pixel.
std::string Png(const std::string& name, int w, int h, int comp) {
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * comp);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 7 + w);
  std::string path = Scratch(name);
  EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, comp, px.data(), w * comp));
  return path;
}

// What the main thread itself would have made of the file.
BBDecodedImage DecodeHere(const std::string& path) {
  BBDecodedImage image;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    image.data = DecodeImage(f, &image.width, &image.height, &image.components);
    fclose(f);
  }
  if (image.data) PremultiplyAlpha(image.data, image.width, image.height, image.components);
  return image;
}

void ExpectSame(const BBDecodedImage& got, const BBDecodedImage& want, const std::string& what) {
  ASSERT_EQ(got.data == nullptr, want.data == nullptr) << what;
  if (!want.data) return;
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  ASSERT_EQ(got.components, want.components) << what;
  EXPECT_EQ(memcmp(got.data, want.data, static_cast<size_t>(want.width) * want.height * want.components), 0)
      << what;
}

TEST(DecodeAhead, HandsOverWhatTheMainThreadWouldDecode) {
  std::string garbage = Scratch("garbage.png");
  FILE* g = fopen(garbage.c_str(), "wb");
  fputs("not an image", g);
  fclose(g);
  //   file                               | why
  const std::string files[] = {
      Png("big.png", 1024, 1024, 4),       // still being decoded when taken
      Png("grey.png", 3, 5, 1),            // the file's own component count
      Png("greyalpha.png", 7, 2, 2),
      Png("rgb.png", 33, 17, 3),
      Scratch("missing.png"),              // handed over as "no pixels"
      garbage,
  };
  for (const std::string& f : files) BBDecodeAhead_Queue(Name(f));
  BBDecodeAhead_Queue(Name(files[1]));  // queued twice: still one result
  // The worker has begun the first file by now: it is waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int handedOver = 0;
  for (const std::string& f : files) {
    BBDecodedImage got;
    bool taken = BBDecodeAhead_Take(Name(f), &got);
    if (taken) {
      ++handedOver;
    } else {
      got = DecodeHere(f);  // not begun yet: the caller's own
    }
    BBDecodedImage want = DecodeHere(f);
    ExpectSame(got, want, f);
    free(got.data);
    free(want.data);
  }
  EXPECT_GE(handedOver, 1);
  // Each was handed over once; later loads decode for themselves.
  BBDecodedImage untouched;
  untouched.width = -7;
  EXPECT_FALSE(BBDecodeAhead_Take(Name(files[1]), &untouched));
  EXPECT_FALSE(BBDecodeAhead_Take(Name(Scratch("never-queued.png")), &untouched));
  EXPECT_EQ(untouched.width, -7);
  EXPECT_EQ(untouched.data, nullptr);
}

// The host without a window, as the devices' tests use it.
class FileHost : public BBGlfwGame {
 public:
  FileHost() : BBGlfwGame(nullptr) {}
};

TEST(DecodeAhead, TheHostLoadsAnImageDecodedAhead) {
  static FileHost host;
  std::string path = Png("host.png", 64, 48, 4);
  BBDecodedImage want = DecodeHere(path);
  for (int pass = 0; pass < 2; ++pass) {  // ahead, then from the file again
    if (pass == 0) host.DecodeImageAhead(path.c_str());
    BBDecodedImage got;
    got.data = host.LoadSurfacePixels(path.c_str(), &got.width, &got.height, &got.components);
    ExpectSame(got, want, "pass " + std::to_string(pass));
    free(got.data);
  }
  free(want.data);
}

}  // namespace

// The readers' shared little-endian read and the image size limit. The WAV
// and Ogg readers themselves are tested with the audio device that plays
// what they decode (tests/devices/gxtkaudio_test.cpp), images with the
// graphics API (tests/framework), and all are fuzzed (tests/fuzz).
#include "codec/readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Readers, ReadIntIsLittleEndianUntilTheBytesRunOut) {
  const char bytes[] = "\x01\x02\x03\x84\x05\x06";
  FILE* f = fmemopen(const_cast<char*>(bytes), 6, "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readInt(f), static_cast<int>(0x84030201u));
  EXPECT_EQ(readInt(f), -1);  // two bytes left
  fclose(f);
}

// A header of a few bytes can claim any size; the decoder would allocate
// it and hand back uninitialised pixels for the part the file lacks.
TEST(Readers, ImagesPastThePixelLimitAreRefusedBeforeDecoding) {
  struct {
    const char* what;
    std::string file;
    bool decoded;
  } cases[] = {
      {"small gray PNM", std::string("P5\n2 1\n255\nab"), true},
      {"one pixel past the limit", "P5\n4097 4096\n255\n", false},
      {"8000 x 8000 colour", "P6\n8000 8000\n255\n", false},
  };
  for (const auto& c : cases) {
    FILE* f = fmemopen(const_cast<char*>(c.file.data()), c.file.size(), "rb");
    ASSERT_NE(f, nullptr);
    int w = -7, h = -7, n = -7;
    unsigned char* pixels = DecodeImage(f, &w, &h, &n);
    fclose(f);
    EXPECT_EQ(pixels != nullptr, c.decoded) << c.what;
    if (pixels) {
      EXPECT_EQ(w * h * n, 2) << c.what;
      free(pixels);
    } else {
      EXPECT_EQ(w + h + n, -21) << c.what << ": outputs untouched";
    }
  }
}

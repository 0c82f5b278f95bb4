// The readers' shared little-endian read. The WAV and Ogg readers
// themselves are tested with the audio device that plays what they decode
// (tests/devices/gxtkaudio_test.cpp) and fuzzed (tests/fuzz).
#include "codec/readers.h"

#include <gtest/gtest.h>

TEST(Readers, ReadIntIsLittleEndianUntilTheBytesRunOut) {
  const char bytes[] = "\x01\x02\x03\x84\x05\x06";
  FILE* f = fmemopen(const_cast<char*>(bytes), 6, "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readInt(f), static_cast<int>(0x84030201u));
  EXPECT_EQ(readInt(f), -1);  // two bytes left
  fclose(f);
}

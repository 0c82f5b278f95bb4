// The platform layer's file names: every byte string the system can hand
// out maps to code units and back unchanged, and valid UTF-8 maps to the
// code units a reader of the text expects.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(Names, EveryByteStringRoundTrips) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"ascii", "data/a.png", u"data/a.png"},
      {"two-byte", "caf\xc3\xa9", u"caf\u00e9"},
      {"three-byte", "\xe2\x82\xac", u"\u20ac"},
      {"four-byte: a surrogate pair", "\xf0\x9f\x90\xbb", u"\U0001f43b"},
      {"highest code point", "\xf4\x8f\xbf\xbf", u"\U0010ffff"},
      {"latin-1 byte", "caf\xe9", u"caf\xdce9"},
      {"stray bytes", "\xff\xfe", u"\xdcff\xdcfe"},
      {"cut sequence", "a\xe2\x82", u"a\xdce2\xdc82"},
      {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
      {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bb_platform_NameFromNative(c.bytes), c.units) << c.what;
    EXPECT_EQ(bb_platform_NativeName(c.units), c.bytes) << c.what;
  }
  // Every single byte and every pair of bytes, whatever they decode to.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string bytes = {static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(bb_platform_NativeName(bb_platform_NameFromNative(bytes)), bytes) << a << " " << b;
    }
  }
}

}  // namespace

// Strings: sharing, slicing, searching, building, numbers and decoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/array.h"
#include "runtime/string.h"

namespace {

// Converts to a UTF-8 std::string so expectations compare as plain text and failures print
// readably.
std::string Narrow(const String& s) { return s.ToUtf8(); }

// Every way of making an empty string must land on the shared String::nullRep. These are a default
// string, an empty C string, a zero-length wide buffer, a slice whose start lies past its end, and
// the single piece from splitting "".
TEST(String, EmptyStringsShareTheNullRep) {
  const Char none[] = {0};
  String fromNothing, fromC(""), fromWide(none, 0), fromSlice = String("abc").Slice(2, 1);
  String fromSplit = String("").Split(",")[0];
  for (const String* s : {&fromNothing, &fromC, &fromWide, &fromSlice, &fromSplit}) {
    EXPECT_EQ(s->GetRep(), &String::nullRep);
  }
  // The copies, copy and assignment in the block below raise and lower the count by matching
  // amounts.
  int before = String::nullRep.refs;
  { String a, b = a, c; c = b; }
  EXPECT_EQ(String::nullRep.refs, before);  // counted, never freed
}

// An operation that leaves the text unchanged hands back the same representation. That covers
// adding an empty string on either side, a full slice, lowercasing text with no capitals,
// replacing something absent, joining one element, and splitting on a separator that never occurs.
TEST(String, SharingWithoutAllocation) {
  String abc("abc"), empty;
  EXPECT_EQ((abc + empty).GetRep(), abc.GetRep());
  EXPECT_EQ((empty + abc).GetRep(), abc.GetRep());
  EXPECT_EQ(abc.Slice(0).GetRep(), abc.GetRep());
  EXPECT_EQ(abc.ToLower().GetRep(), abc.GetRep());
  EXPECT_EQ(abc.Replace("x", "y").GetRep(), abc.GetRep());
  EXPECT_EQ(String(",").Join(Array<String>{abc}).GetRep(), abc.GetRep());
  EXPECT_EQ(abc.Split(",")[0].GetRep(), abc.GetRep());
  String self = abc;
  self = self;  // self-assignment keeps the representation alive
  EXPECT_EQ(Narrow(self), "abc");
}

struct SliceCase {
  int from, to;
  const char* result;
};

// A negative index counts from the end and out-of-range indices are clamped. For example, {-3, 5}
// on "hello" becomes 2..5, giving "llo". {0, -100} becomes 0..0, giving "". {-2, -1} becomes 3..4,
// giving "l". A start at or past the end, or past the stop, gives "".
TEST(String, Slice) {
  const SliceCase cases[] = {
      {2, 1, ""}, {-100, 2, "he"}, {0, -100, ""}, {-3, 5, "llo"}, {0, -1, "hell"},
      {1, 100, "ello"}, {5, 5, ""}, {7, 9, ""}, {-2, -1, "l"},
  };
  String s("hello");
  for (const SliceCase& c : cases) {
    EXPECT_EQ(Narrow(s.Slice(c.from, c.to)), c.result) << c.from << "," << c.to;
  }
  // With one argument the slice runs to the end.
  EXPECT_EQ(Narrow(s.Slice(-3)), "llo");
}

// A search from 6, the length, finds nothing, while FindLast of "" returns the length. A negative
// start still finds the match at 1.
TEST(String, Searching) {
  String s("abcabc");
  EXPECT_EQ(s.Find("bc"), 1);
  EXPECT_EQ(s.Find("bc", 2), 4);
  EXPECT_EQ(s.Find("bc", -5), 1);
  EXPECT_EQ(s.Find("abcabcabc"), -1);
  EXPECT_EQ(s.Find("c", 6), -1);
  EXPECT_EQ(s.FindLast("abc"), 3);
  EXPECT_EQ(s.FindLast("x"), -1);
  EXPECT_EQ(s.FindLast(""), 6);
  EXPECT_TRUE(s.StartsWith("abca"));
  EXPECT_FALSE(s.StartsWith("abcabcd"));
  EXPECT_TRUE(s.EndsWith("cabc"));
  EXPECT_FALSE(s.EndsWith("xabcabc"));
}

// Replace scans left to right without overlaps, so "aaa" with "aa" gives "ba". An empty search
// text leaves the string as it was.
TEST(String, ReplaceSplitJoin) {
  EXPECT_EQ(Narrow(String("aaa").Replace("aa", "b")), "ba");  // non-overlapping
  EXPECT_EQ(Narrow(String("a.b.c").Replace(".", "--")), "a--b--c");
  EXPECT_EQ(Narrow(String("xx").Replace("x", "")), "");
  EXPECT_EQ(Narrow(String("abc").Replace("", "z")), "abc");

  // Split keeps empty pieces at either end and between separators. An empty separator splits into
  // single units. So "" with "," gives one empty piece, but "" with "" gives none.
  struct {
    const char* text;
    const char* sep;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"a,", ",", {"a", ""}},
      {"", ",", {""}},
      {"abc", "", {"a", "b", "c"}},
      {"", "", {}},
      {"a::b::c", "::", {"a", "b", "c"}},
  };
  for (auto& c : cases) {
    Array<String> parts = String(c.text).Split(c.sep);
    ASSERT_EQ(parts.Length(), static_cast<int>(c.pieces.size())) << c.text;
    for (int i = 0; i < parts.Length(); ++i) EXPECT_EQ(Narrow(parts[i]), c.pieces[i]);
    // The round trip through Join is checked only for cases that have a separator.
    if (c.sep[0]) {
      EXPECT_EQ(Narrow(String(c.sep).Join(parts)), c.text);
    }
  }
  EXPECT_EQ(Narrow(String(", ").Join(Array<String>())), "");
}

// ToInt skips leading whitespace and takes one optional sign. It stops at the first non-digit and
// gives 0 when there are no digits.
TEST(String, Numbers) {
  struct {
    const char* text;
    int value;
  } cases[] = {
      {" -42x", -42}, {"", 0}, {"abc", 0}, {"+7", 7}, {"\t12 3", 12}, {"2147483647", 2147483647},
  };
  for (auto& c : cases) EXPECT_EQ(String(c.text).ToInt(), c.value) << c.text;
  // A leading "1" plus 62 zeros is 63 characters, and ToInt must agree with atoi on just those.
  // The digits after the 63rd are ignored.
  std::string seventy = "1" + std::string(62, '0') + "1234567";  // 70 digits
  EXPECT_EQ(String(seventy.c_str()).ToInt(), atoi(seventy.substr(0, 63).c_str()));
  // The smallest int converts with its sign.
  EXPECT_EQ(Narrow(String(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(Narrow(String(0)), "0");
}

TEST(String, CaseMapping) {
  EXPECT_EQ(Narrow(String("MiXeD 1").ToLower()), "mixed 1");
  EXPECT_EQ(Narrow(String("MiXeD 1").ToUpper()), "MIXED 1");
}

struct LoadCase {
  const char* name;
  std::string bytes;
  std::vector<int> units;
};

// A UTF-8 byte order mark is skipped. Valid UTF-8 is decoded, otherwise every byte becomes one
// unit: this happens for a cut sequence, a four-byte lead, or invalid bytes after the mark. A
// UTF-16 mark selects little- or big-endian, and a trailing odd byte is dropped.
TEST(String, LoadDecodes) {
  const LoadCase cases[] = {
      {"empty", "", {}},
      {"ascii", "hi", {'h', 'i'}},
      {"utf8 two and three bytes", "\xc3\xa9\xe2\x82\xac", {0xe9, 0x20ac}},
      {"bom then utf8", "\xef\xbb\xbf" "a\xc3\xa9", {'a', 0xe9}},
      {"bom then invalid falls back", "\xef\xbb\xbfh\xe9llo", {0x68, 0xe9, 0x6c, 0x6c, 0x6f}},
      {"cut sequence falls back", "a\xc3", {'a', 0xc3}},
      {"four byte lead falls back", "\xf0\x9f\x98\x80", {0xf0, 0x9f, 0x98, 0x80}},
      {"only a bom", "\xef\xbb\xbf", {}},
      {"utf16le odd byte dropped", std::string("\xff\xfe\x41\x00\x42", 5), {0x41}},
      {"utf16be", std::string("\xfe\xff\x00\x41\x20\xac", 6), {0x41, 0x20ac}},
  };
  for (const LoadCase& c : cases) {
    FILE* f = tmpfile();
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    // Rewound so Load reads from the first written byte.
    rewind(f);
    String s = String::Load(f);
    fclose(f);
    ASSERT_EQ(s.Length(), static_cast<int>(c.units.size())) << c.name;
    for (int i = 0; i < s.Length(); ++i) EXPECT_EQ(s[i], c.units[i]) << c.name << " unit " << i;
  }
}

TEST(String, LoadReadsPastOneBlock) {
  // 10000 bytes must all arrive, whatever size Load reads at a time.
  std::string text(10000, 'z');
  FILE* f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  EXPECT_EQ(String::Load(f).Length(), 10000);
  fclose(f);
}

}  // namespace

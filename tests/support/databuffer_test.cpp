// Data buffers: clamping, signed bytes, overlapping copies, the two
// encodings and their runtime errors, allocation and loading.
#include "support/databuffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/thread.h"
#include "tests/support/net_fixture.h"

namespace {

// Stores only the low byte of each int, so a value such as 0xEE fills the buffer with a byte the
// tests can recognise as untouched.
c_DataBuffer* Buffer(std::vector<int> bytes) {
  c_DataBuffer* b = (new c_DataBuffer)->m_new(static_cast<int>(bytes.size()), false);
  for (size_t i = 0; i < bytes.size(); ++i) b->_data[i] = static_cast<unsigned char>(bytes[i]);
  return b;
}

// Widens each byte to an int in 0..255, so the expected vectors can write 0xFF rather than -1.
std::vector<int> Bytes(c_DataBuffer* b) { return std::vector<int>(b->_data, b->_data + b->_length); }

// Copies the UTF-16 units into the String as they are, without decoding, so lone surrogate halves
// reach the encoder unchanged.
String Units(std::vector<int> units) {
  std::vector<Char> u(units.begin(), units.end());
  return String(u.data(), static_cast<int>(u.size()));
}

std::vector<int> UnitsOf(const String& s) {
  std::vector<int> u;
  for (int i = 0; i < s.Length(); ++i) u.push_back(s[i]);
  return u;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

struct PokeCase {
  const char* name;
  std::vector<int> text;   // UTF-16 units
  const char* encoding;
  int size, address;       // buffer size, poke address
  int result;              // p_PokeString's result
  std::vector<int> bytes;  // the buffer afterwards (0xEE = untouched)
};
// gtest calls this to print a failing parameter, so the case's name is printed instead of a dump
// of its bytes.
void PrintTo(const PokeCase& c, std::ostream* os) { *os << c.name; }

class PokeString : public ::testing::TestWithParam<PokeCase> {};

// The returned count is the full encoded length even when the bytes are cut at the buffer's end,
// so a caller can tell whether the whole text fit.
TEST_P(PokeString, WritesClampedAndReportsTheFullLength) {
  const PokeCase& c = GetParam();
  c_DataBuffer* b = Buffer(std::vector<int>(static_cast<size_t>(c.size), 0xEE));
  EXPECT_EQ(b->p_PokeString(c.address, Units(c.text), c.encoding), c.result);
  EXPECT_EQ(Bytes(b), c.bytes);
}

const std::vector<int> kTen = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};

// Worked example for Utf8CutAtTheEnd: an 8-byte buffer with address 3 leaves 5 bytes, so only
// 'a'..'e' are written while the result is still 10. Each surrogate half is encoded on its own as
// three bytes (six in total) rather than as one four-byte sequence. The address cases return 1,
// the length of the text, yet write nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PokeString,
    ::testing::Values(
        PokeCase{"TwoByteUtf8", {0xE9}, "utf8", 3, 0, 2, {0xC3, 0xA9, 0xEE}},
        PokeCase{"ThreeByteUtf8", {0x20AC}, "utf8", 3, 0, 3, {0xE2, 0x82, 0xAC}},
        PokeCase{"SurrogateHalvesEachThreeBytes", {0xD83D, 0xDE00}, "utf8", 6, 0, 6,
                 {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        PokeCase{"Utf8CutAtTheEnd", kTen, "utf8", 8, 3, 10, {0xEE, 0xEE, 0xEE, 'a', 'b', 'c', 'd', 'e'}},
        PokeCase{"AsciiCutAtTheEnd", kTen, "ascii", 8, 3, 10, {0xEE, 0xEE, 0xEE, 'a', 'b', 'c', 'd', 'e'}},
        PokeCase{"AsciiKeepsTheLowByte", {0x141, 'z'}, "ascii", 2, 0, 2, {0x41, 'z'}},
        PokeCase{"AddressPastTheEndWritesNothing", {'a'}, "ascii", 2, 3, 1, {0xEE, 0xEE}},
        PokeCase{"NegativeAddressWritesNothing", {'a'}, "utf8", 2, -1, 1, {0xEE, 0xEE}}),
    [](const auto& info) { return std::string(info.param.name); });

// 100 bytes minus address 95 leaves 5, so only "01234" is stored; reading from 95 to the end gets
// exactly those five characters in both encodings.
TEST(DataBuffer, TenCharactersAtNinetyFiveOfAHundredWriteFive) {
  for (const char* encoding : {"utf8", "ascii"}) {
    c_DataBuffer* b = Buffer(std::vector<int>(100, 0));
    EXPECT_EQ(b->p_PokeString(95, "0123456789", encoding), 10) << encoding;
    EXPECT_EQ(b->p_PeekString2(95, encoding).ToUtf8(), "01234") << encoding;
  }
}

struct PeekCase {
  const char* name;
  std::vector<int> bytes;
  const char* encoding;
  std::vector<int> units;
};
void PrintTo(const PeekCase& c, std::ostream* os) { *os << c.name; }

class PeekString : public ::testing::TestWithParam<PeekCase> {};

TEST_P(PeekString, Decodes) {
  const PeekCase& c = GetParam();
  c_DataBuffer* b = Buffer(c.bytes);
  // The whole buffer is decoded, from address 0 for _length bytes.
  EXPECT_EQ(UnitsOf(b->p_PeekString(0, b->_length, c.encoding)), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeekString,
    ::testing::Values(
        PeekCase{"TwoByteUtf8", {0xC3, 0xA9}, "utf8", {0xE9}},
        PeekCase{"ThreeByteUtf8", {'x', 0xE2, 0x82, 0xAC}, "utf8", {'x', 0x20AC}},
        PeekCase{"AsciiIsOneCharacterPerByte", {0xFF, 'a'}, "ascii", {0xFF, 'a'}},
        // Malformed: the whole result is one character per byte, 0..255.
        PeekCase{"StrayContinuation", {'a', 0x80, 'b'}, "utf8", {'a', 0x80, 'b'}},
        PeekCase{"FourByteLead", {0xF0, 0x9F, 0x98, 0x80}, "utf8", {0xF0, 0x9F, 0x98, 0x80}},
        PeekCase{"MissingByteAtTheEnd", {0xC3, 0xA9, 0xE2, 0x82}, "utf8", {0xC3, 0xA9, 0xE2, 0x82}},
        PeekCase{"BadContinuation", {0xC3, 'A'}, "utf8", {0xC3, 'A'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataBuffer, PeekStringClampsAndRoundTrips) {
  c_DataBuffer* b = Buffer(std::vector<int>(8, 0));
  String text = Units({'h', 0xE9, 0x20AC});
  // 'h' is 1 byte, 0xE9 is 2 and 0x20AC is 3, giving 6 bytes at addresses 1..6 of the 8-byte
  // buffer.
  ASSERT_EQ(b->p_PokeString(1, text, "utf8"), 6);
  EXPECT_EQ(b->p_PeekString(1, 6, "utf8"), text);
  // A count of 1000 is cut to the 7 bytes from address 1, and the zero byte at address 7 decodes
  // as a fourth character.
  EXPECT_EQ(b->p_PeekString(1, 1000, "utf8").Length(), 4);  // cut to the end: one more zero byte
  EXPECT_EQ(b->p_PeekString(9, 1, "utf8").Length(), 0);     // past the end: nothing
  EXPECT_EQ(b->p_PeekString(0, -3, "ascii").Length(), 0);
}

// ---------------------------------------------------------------------------
// Bytes
// ---------------------------------------------------------------------------

TEST(DataBuffer, BytesAreSignedAndClampedAgainstBothEnds) {
  // Peeked bytes come back signed: 0xFF is -1, 0x7F is 127 and 0x80 is -128.
  c_DataBuffer* b = Buffer({0xFF, 0x7F, 0x80, 0x01});
  Array<int> out(3);
  b->p_PeekBytes(0, out, 0, 3);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 127);
  EXPECT_EQ(out[2], -128);

  Array<int> small(3);
  small[0] = small[1] = small[2] = 99;
  // Address 2 leaves two buffer bytes and offset 1 leaves two array slots, so the count of 10
  // becomes 2 and slot 0 keeps its 99.
  b->p_PeekBytes(2, small, 1, 10);  // cut by the buffer (2 left) and the array (2 left)
  EXPECT_EQ(small[0], 99);
  EXPECT_EQ(small[1], -128);
  EXPECT_EQ(small[2], 1);

  Array<int> in = {0x141, -1, 7};
  // Only each int's low byte is stored: 0x141 becomes 0x41 and -1 becomes 0xFF, written at
  // addresses 1..3.
  b->p_PokeBytes(1, in, 0, 3);
  EXPECT_EQ(Bytes(b), (std::vector<int>{0xFF, 0x41, 0xFF, 7}));
  // Address 3 leaves one byte and offset 2 leaves one element, so the count of 5 becomes 1.
  b->p_PokeBytes(3, in, 2, 5);  // one byte fits
  EXPECT_EQ(b->_data[3], 7);
  b->p_PokeBytes(0, in, 4, 1);  // offset past the array: nothing
  b->p_PokeBytes(-2, in, 0, 3); // negative address: nothing
  EXPECT_EQ(Bytes(b), (std::vector<int>{0xFF, 0x41, 0xFF, 7}));

  // Returns a new array for the bytes from address 2, cut to the two bytes left; the first is 0xFF
  // read back as -1.
  Array<int> tail = b->p_PeekBytes2(2, 10);
  ASSERT_EQ(tail.Length(), 2);
  EXPECT_EQ(tail[0], -1);
  EXPECT_EQ(b->p_PeekBytes2(5, 1).Length(), 0);
}

TEST(DataBuffer, CopyWithinOneBufferMovesOverlappingBytes) {
  c_DataBuffer* up = Buffer({1, 2, 3, 4, 5, 6});
  // Source addresses 0..3 go to 1..4 as if copied through a temporary, so the result is
  // 1,1,2,3,4,6 rather than the first byte repeated.
  up->p_CopyBytes(0, up, 1, 4);  // does not repeat the first byte
  EXPECT_EQ(Bytes(up), (std::vector<int>{1, 1, 2, 3, 4, 6}));
  c_DataBuffer* down = Buffer({1, 2, 3, 4, 5, 6});
  down->p_CopyBytes(1, down, 0, 5);
  EXPECT_EQ(Bytes(down), (std::vector<int>{2, 3, 4, 5, 6, 6}));

  c_DataBuffer* dst = Buffer({0, 0, 0});
  // up now holds 1,1,2,3,4,6, so source address 3 gives 3 and 4; the destination has only 2 bytes
  // after address 1, which cuts the count of 100 to 2.
  up->p_CopyBytes(3, dst, 1, 100);  // cut to the destination's 2 bytes
  EXPECT_EQ(Bytes(dst), (std::vector<int>{0, 3, 4}));
  up->p_CopyBytes(0, dst, 4, 1);  // destination address past its end
  EXPECT_EQ(Bytes(dst), (std::vector<int>{0, 3, 4}));
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

TEST(DataBufferDeathTest, RuntimeErrors) {
  // Encoding names are matched exactly: only "utf8" and "ascii" are accepted here, so "latin1" and
  // the upper-case "UTF8" both raise the error.
  EXPECT_RUNTIME_ERROR(Buffer({1})->p_PeekString(0, 1, "latin1"), "Kavrin Runtime Error : Invalid string encoding:latin1");
  EXPECT_RUNTIME_ERROR(Buffer({1})->p_PokeString(0, "x", "UTF8"), "Kavrin Runtime Error : Invalid string encoding:UTF8");
  // Buffer({1}) already holds memory, so calling m_new with true on it raises the allocation
  // error.
  EXPECT_RUNTIME_ERROR(Buffer({1})->m_new(4, true), "Kavrin Runtime Error : Allocate DataBuffer failed");
}

// ---------------------------------------------------------------------------
// Allocation and loading
// ---------------------------------------------------------------------------

TEST(DataBuffer, NewTakesMemoryOnceAndDiscardEmpties) {
  // m_new2 makes a buffer with no memory; _New(5, block) takes the given block as the buffer's
  // memory instead of allocating.
  c_DataBuffer* b = (new c_DataBuffer)->m_new2();
  void* block = malloc(5);
  ASSERT_TRUE(b->_New(5, block));
  EXPECT_EQ(b->_data, block);
  EXPECT_EQ(b->_length, 5);
  EXPECT_FALSE(b->_New(3));  // already holds memory: unchanged
  EXPECT_EQ(b->_length, 5);
  // Discard returns the buffer to its empty state, and that is what lets _New succeed again.
  b->Discard();
  EXPECT_EQ(b->_data, nullptr);
  EXPECT_EQ(b->_length, 0);
  EXPECT_TRUE(b->_New(3));
}

struct TempFile {
  std::string path;
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/hw_databuffer_XXXXXX";
    // mkstemp creates and opens a file with a unique name; the destructor unlinks it, so each test
    // leaves no file behind.
    int fd = mkstemp(name);
    path = name;
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  ~TempFile() { unlink(path.c_str()); }
};

TEST(DataBuffer, LoadReadsTheWholeFileOrChangesNothing) {
  TempFile file("abc\xff");
  c_DataBuffer* b = (new c_DataBuffer)->m_new2();
  // A missing file makes _Load return false and leaves the buffer without memory, so a later load
  // can still succeed.
  EXPECT_FALSE(b->_Load(String((file.path + ".missing").c_str())));
  EXPECT_EQ(b->_data, nullptr);
  ASSERT_TRUE(b->_Load(String(file.path.c_str())));
  EXPECT_EQ(Bytes(b), (std::vector<int>{'a', 'b', 'c', 0xFF}));
  EXPECT_FALSE(b->_Load(String(file.path.c_str())));  // already holds memory
}

// A thread whose body loads a file into a buffer the main thread made.
class LoadThread : public c_Thread {
 public:
  gc_ref<c_DataBuffer> m_buffer;
  String m_path;
  // The base class's marking runs first, then the buffer is marked, so the collector keeps the
  // buffer alive while the thread uses it.
  void mark() override {
    c_Thread::mark();
    gc_mark_q(m_buffer.get());
  }
  // The thread's Result is then the buffer after a successful load and null after a failed one, as
  // the test below checks.
  void Run__UNSAFE__() override { m_buffer->_LoadAsync(m_path, this); }
};

TEST(DataBuffer, LoadAsyncHandsTheBufferToTheThread) {
  TempFile file("xyz");
  for (bool exists : {true, false}) {
    LoadThread* t = new LoadThread;
    t->m_buffer = (new c_DataBuffer)->m_new2();
    t->m_path = String((file.path + (exists ? "" : ".missing")).c_str());
    t->Start();
    // Polls every millisecond for at most 5000 rounds, about 5 seconds, before failing the test.
    for (int i = 0; i < 5000 && t->IsRunning(); ++i) usleep(1000);
    ASSERT_FALSE(t->IsRunning());
    if (exists) {
      EXPECT_EQ(t->Result(), t->m_buffer.get());
      EXPECT_EQ(Bytes(t->m_buffer), (std::vector<int>{'x', 'y', 'z'}));
    } else {
      EXPECT_EQ(t->Result(), nullptr);
      EXPECT_EQ(t->m_buffer->_data, nullptr);
    }
  }
}

}  // namespace

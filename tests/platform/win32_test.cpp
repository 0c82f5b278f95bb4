// test-label: windows
// The Win32 side's files: the executable's path, names outside ASCII
// beside the executable, and the atomic save against readers that hold
// the old file open, a read-only file and the temporaries of a killed save.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

std::wstring Wide(const std::u16string& path) { return std::wstring(path.begin(), path.end()); }

std::u16string ExeDir() {
  std::u16string exe = bb_platform_ExecutablePath();
  return exe.substr(0, exe.rfind(u'/'));
}

std::string Slurp(const std::u16string& path) {
  std::string bytes;
  EXPECT_TRUE(bb_platform_ReadSmallFile(path, 1 << 20, &bytes));
  return bytes;
}

// A scratch folder beside the executable, removed with what is in it.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ExeDir() + u"/win32-scratch-" + std::u16string(u"\u00e9\u65e5\U0001f43b");
    CreateDirectoryW(Wide(dir).c_str(), nullptr);
  }
  void TearDown() override {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Wide(dir) + L"/*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring file = Wide(dir) + L"/" + found.cFileName;
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(Wide(dir).c_str());
  }
  // The names in the folder, as the system lists them.
  std::vector<std::u16string> Listing() {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Wide(dir) + L"/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::u16string name(found.cFileName, found.cFileName + wcslen(found.cFileName));
      if (name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }
  std::u16string dir;
};

TEST(ExecutablePath, IsTheFullPathWithForwardSlashes) {
  std::u16string exe = bb_platform_ExecutablePath();
  ASSERT_GT(exe.size(), 3u);
  EXPECT_EQ(exe.find(u'\\'), std::u16string::npos);
  EXPECT_EQ(exe.substr(1, 2), u":/");  // a drive, not a relative path
  const std::u16string name = u"/win32_test.exe";
  EXPECT_EQ(exe.substr(exe.size() - name.size()), name);
}

TEST_F(Scratch, NamesOutsideAsciiReachTheSystemUnchanged) {
  const std::u16string names[] = {
      u"caf\u00e9.txt",         // Latin-1
      u"\u65e5\u672c\u8a9e",    // CJK
      u"\U0001f43b bear",       // a surrogate pair
  };
  for (const std::u16string& name : names) {
    std::u16string path = dir + u"/" + name;
    ASSERT_EQ(bb_platform_ReplaceFile(path, "saved"), 0);
    EXPECT_EQ(Slurp(path), "saved");
    FILE* f = bb_platform_OpenFile(path, "rb");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, sizeof text, f), 5u);
    fclose(f);
  }
  std::vector<std::u16string> listed = Listing();
  for (const std::u16string& name : names) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
  }
  EXPECT_EQ(listed.size(), 3u);  // no temporary left behind
}

// The system refuses to replace a file that any handle holds open: the
// save waits for the reader a while, then gives up with the old file whole.
TEST_F(Scratch, SaveWaitsForAReaderOfTheOldFile) {
  struct Case {
    const char* what;
    bool sharesDeletion;  // opened as ReadSmallFile opens, else as fopen does
    int holdMs;           // how long the reader keeps the file open
    int expected;         // what the save returns
    const char* text;     // the file's text afterwards
  } cases[] = {
      {"fopen reader closes soon: the save goes through", false, 200, 0, "new text"},
      {"fopen reader keeps it open: the old file stays whole", false, 3000, -2, "old text"},
      {"sharing reader keeps it open: the old file stays whole", true, 3000, -2, "old text"},
  };
  for (const Case& c : cases) {
    std::u16string path = dir + u"/held";
    ASSERT_EQ(bb_platform_ReplaceFile(path, "old text"), 0) << c.what;
    HANDLE reader = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | (c.sharesDeletion ? FILE_SHARE_DELETE : 0),
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << c.what;
    std::string seen;
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
      char old[16];
      DWORD got = 0;
      if (ReadFile(reader, old, sizeof old, &got, nullptr)) seen.assign(old, got);
      CloseHandle(reader);
    });
    EXPECT_EQ(bb_platform_ReplaceFile(path, "new text"), c.expected) << c.what;
    closer.join();
    EXPECT_EQ(seen, "old text") << c.what << ": the reader saw another file";
    EXPECT_EQ(Slurp(path), c.text) << c.what;
    EXPECT_EQ(Listing().size(), 1u) << c.what << ": a temporary was left";
  }
}

TEST_F(Scratch, ReadOnlyFileIsNotReplaced) {
  std::u16string path = dir + u"/locked";
  ASSERT_EQ(bb_platform_ReplaceFile(path, "kept"), 0);
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(bb_platform_ReplaceFile(path, "lost"), -1);
  EXPECT_EQ(Slurp(path), "kept");
  EXPECT_EQ(Listing().size(), 1u);
}

TEST_F(Scratch, TemporariesOfDeadSavesAreRemoved) {
  std::u16string path = dir + u"/state";
  // Process ids are multiples of 4 far below this one: no process has it.
  std::u16string dead = path + u".4294967292.tmp";
  std::u16string other = dir + u"/other.4294967292.tmp";  // another file's: not ours to clear
  ASSERT_EQ(bb_platform_ReplaceFile(dead, "half"), 0);
  ASSERT_EQ(bb_platform_ReplaceFile(other, "half"), 0);
  ASSERT_EQ(bb_platform_ReplaceFile(path, "whole"), 0);
  std::vector<std::u16string> listed = Listing();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), u"state.4294967292.tmp"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), u"other.4294967292.tmp"), listed.end());
  EXPECT_EQ(Slurp(path), "whole");
}

}  // namespace

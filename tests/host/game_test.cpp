// The host's files: the saved state (encoding, atomic replacement, failed
// saves leaving the old file whole), whole-file reads, text, images and
// sounds by extension, data-path completion, the date, and opening a URL
// without a shell.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/data.h"
#include "host/glfwgame.h"
#include "tests/fixtures/test_host.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

String Units(std::initializer_list<Char> units) {
  return String(units.begin(), static_cast<int>(units.size()));
}

// Each test runs in its own empty folder, which is also the current one.
class Files : public ::testing::Test {
 protected:
  BBTestHost host;
  fs::path dir;
  fs::path oldCwd;

  void SetUp() override {
    char name[] = "/tmp/host_files.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    oldCwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Every file in the folder, by name.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ---------------------------------------------------------------------------
// Saved state
// ---------------------------------------------------------------------------

TEST_F(Files, StateIsStoredAsUtf8OneUnitAtATime) {
  struct Case {
    String state;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"QUOR_v2.0|12|", "QUOR_v2.0|12|"},
      {Units({0xe9}), "\xc3\xa9"},
      {Units({'a', 0x20ac}), "a\xe2\x82\xac"},
      {Units({0xd83d, 0xde00}), "\xed\xa0\xbd\xed\xb8\x80"},  // each surrogate on its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.SaveState(c.state), 0);
    EXPECT_EQ(ReadFile(Path(".kavrinstate")), c.bytes);
    if (c.state.Length() == 0 || c.state[0] < 0xd800) {
      EXPECT_TRUE(host.LoadState() == c.state);
    }
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{".kavrinstate"});  // no temporary left
}

TEST_F(Files, LoadStateWithoutAFileIsEmpty) {
  EXPECT_EQ(host.LoadState().Length(), 0);
}

// Not tested: that the new file is flushed to disk (fsync) before the
// rename. Without it a save reads back the same until the machine loses
// power, which a test cannot bring about; the order is kept by review.
TEST_F(Files, SaveReplacesTheFileInsteadOfRewritingIt) {
  WriteFile(Path(".kavrinstate"), "old profile");
  chmod(Path(".kavrinstate").c_str(), 0640);
  // A second name for the old file: an in-place rewrite would change it too.
  ASSERT_EQ(link(Path(".kavrinstate").c_str(), Path("old").c_str()), 0);
  EXPECT_EQ(host.SaveState("new profile"), 0);
  EXPECT_EQ(ReadFile(Path(".kavrinstate")), "new profile");
  EXPECT_EQ(ReadFile(Path("old")), "old profile");
  struct stat st;
  ASSERT_EQ(stat(Path(".kavrinstate").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST_F(Files, FailedWriteReturnsMinusTwoAndKeepsTheOldFile) {
  std::string old(5000, 'o');
  WriteFile(Path(".kavrinstate"), old);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = host.SaveState(String(std::string(1000, 'n').c_str()));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, -2);
  EXPECT_EQ(ReadFile(Path(".kavrinstate")), old);
  EXPECT_EQ(Listing(), std::vector<std::string>{".kavrinstate"});
}

// Out of file descriptors: the new file cannot even be created.
TEST_F(Files, UncreatableFileReturnsMinusOneAndKeepsTheOldFile) {
  WriteFile(Path(".kavrinstate"), "old");
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  struct rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  struct rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  int result = host.SaveState("new");
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ReadFile(Path(".kavrinstate")), "old");
  EXPECT_EQ(Listing(), std::vector<std::string>{".kavrinstate"});
}

// A save killed between creating its temporary file and the rename leaves
// the temporary behind; the next save, by any process, clears it. A
// temporary of a process still running (another copy of the game in the
// same folder, saving right now) stays.
TEST_F(Files, SaveClearsTemporariesOfDeadSaves) {
  pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string stale = ".kavrinstate." + std::to_string(dead) + ".tmp";
  const std::string live = ".kavrinstate." + std::to_string(getppid()) + ".tmp";
  for (const std::string& name : {stale, live, std::string(".kavrinstate.x1.tmp")}) {
    WriteFile(Path(name), "half a save");
  }
  EXPECT_EQ(host.SaveState("new"), 0);
  std::vector<std::string> left = {".kavrinstate", ".kavrinstate.x1.tmp", live};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Listing(), left);
}

// A read-only save stays as it is; a save through a symbolic link (also a
// dangling one) replaces the link's target in the target's folder and keeps
// the link.
TEST_F(Files, SaveRespectsReadOnlyFilesAndFollowsLinks) {
  WriteFile(Path(".kavrinstate"), "kept");
  chmod(Path(".kavrinstate").c_str(), 0444);
  EXPECT_EQ(host.SaveState("new"), -1);
  EXPECT_EQ(ReadFile(Path(".kavrinstate")), "kept");
  fs::remove(Path(".kavrinstate"));

  fs::create_directory(dir / "saves");
  for (const char* link : {"saves/real", "saves/missing"}) {
    fs::remove(Path(".kavrinstate"));
    if (std::string(link) == "saves/real") WriteFile(Path(link), "old");
    ASSERT_EQ(symlink(link, Path(".kavrinstate").c_str()), 0);
    EXPECT_EQ(host.SaveState("new"), 0) << link;
    EXPECT_TRUE(fs::is_symlink(Path(".kavrinstate"))) << link;
    EXPECT_EQ(ReadFile(Path(link)), "new") << link;
  }
  std::vector<std::string> saves;
  for (auto& e : fs::directory_iterator(dir / "saves")) saves.push_back(e.path().filename().string());
  std::sort(saves.begin(), saves.end());
  EXPECT_EQ(saves, (std::vector<std::string>{"missing", "real"}));  // no temporary left
}

// Only a regular file of a sane size is read as the state: a FIFO would
// block the start forever, a device or a huge file would fill the memory.
TEST_F(Files, StateFromAnythingButASmallRegularFileIsEmpty) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"endless device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
      {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"huge file", [](const std::string& p) { WriteFile(p, std::string(2 << 20, '1')); }},
  };
  for (const Case& c : cases) {
    fs::remove_all(Path(".kavrinstate"));
    c.make(Path(".kavrinstate"));
    EXPECT_EQ(host.LoadState().Length(), 0) << c.what;
  }
  fs::remove_all(Path(".kavrinstate"));
  WriteFile(Path(".kavrinstate"), std::string(22000, '7'));  // a real save's size
  EXPECT_EQ(host.LoadState().Length(), 22000);
}

// The data folder is found beside the executable whatever bytes its path
// holds: the path is never decoded as text on the way. Each case copies
// path_probe (which prints kavrin://data/probe.txt) into such a folder.
TEST_F(Files, DataLoadsFromAnInstallFolderWithAnyNameBytes) {
  const std::string probe = fs::path(fs::read_symlink("/proc/self/exe")).parent_path() / "path_probe";
  for (const char* name : {"plain", "emoji-\xf0\x9f\x90\xbb", "latin1-caf\xe9", "stray-\xff\xfe",
                           "surrogate-\xed\xa0\x80", "accent-\xc3\xa9"}) {
    fs::path folder = dir / name;
    fs::create_directories(folder / "data");
    WriteFile((folder / "data" / "probe.txt").string(), "found");
    fs::copy_file(probe, folder / "path_probe");
    const std::string out = (dir / "out.txt").string();
    const std::string command = "'" + (folder / "path_probe").string() + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
    EXPECT_EQ(ReadFile(out), "found") << name;
  }
}

// ---------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------

TEST_F(Files, LoadDataReadsWholeFilesOfEverySize) {
  for (int size : {0, 1, 4095, 4096, 8192, 10000}) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 + i / 256);
    WriteFile(Path("f.bin"), bytes);
    int length = -1;
    unsigned char* data = host.LoadData(Path("f.bin").c_str(), &length);
    ASSERT_NE(data, nullptr) << size;
    EXPECT_EQ(length, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length)), bytes);
    free(data);
  }
  int length = -7;
  EXPECT_EQ(host.LoadData(Path("missing").c_str(), &length), nullptr);
  EXPECT_EQ(length, -7);
}

TEST_F(Files, LoadStringDecodesTextFiles) {
  WriteFile(Path("t.txt"), "\xef\xbb\xbfh\xc3\xa9");
  EXPECT_TRUE(host.LoadString(Path("t.txt").c_str()) == Units({'h', 0xe9}));
  EXPECT_EQ(host.LoadString(Path("missing").c_str()).Length(), 0);
}

TEST_F(Files, NonAsciiFileNamesOpen) {
  WriteFile(Path("caf\xc3\xa9\xf0\x9f\x98\x80.txt"), "x");
  String name = String(Path("caf").c_str()) + Units({0xe9, 0xd83d, 0xde00}) + ".txt";
  FILE* f = host.OpenFile(name, "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST_F(Files, LoadImageDataKeepsTheFilesComponents) {
  const unsigned char grey[] = {10, 200, 20, 100, 30, 0};  // 3 x 1, grey + alpha
  ASSERT_TRUE(stbi_write_png(Path("g.png").c_str(), 3, 1, 2, grey, 6));
  int w = 0, h = 0, c = 0;
  unsigned char* px = host.LoadImageData(Path("g.png").c_str(), &w, &h, &c);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(px), 6), std::string(reinterpret_cast<const char*>(grey), 6));
  free(px);
  WriteFile(Path("bad.png"), "not an image");
  w = -1;
  EXPECT_EQ(host.LoadImageData(Path("bad.png").c_str(), &w, &h, &c), nullptr);
  EXPECT_EQ(host.LoadImageData(Path("missing.png").c_str(), &w, &h, &c), nullptr);
  EXPECT_EQ(w, -1);
}

// A 16-bit mono WAV of 4 frames at 8000 Hz.
std::string TinyWav() {
  auto le32 = [](int v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; };
  std::string fmt = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
  std::string data(8, '\x11');
  return "RIFF" + le32(4 + 8 + 16 + 8 + 8) + "WAVE" + "fmt " + le32(16) + fmt + "data" + le32(8) + data;
}

TEST_F(Files, AudioReaderIsChosenByTheLowerCasedExtension) {
  for (const char* name : {"a.WAV", "a.wav", "a.mp3", "a"}) WriteFile(Path(name), TinyWav());
  int length = 0, channels = 0, format = 0, hertz = 0;
  for (const char* name : {"a.WAV", "a.wav"}) {
    unsigned char* pcm = host.LoadAudioData(Path(name).c_str(), &length, &channels, &format, &hertz);
    ASSERT_NE(pcm, nullptr) << name;
    EXPECT_EQ(length, 4);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(hertz, 8000);
    free(pcm);
  }
  for (const char* name : {"a.mp3", "a", "missing.wav"}) {
    EXPECT_EQ(host.LoadAudioData(Path(name).c_str(), &length, &channels, &format, &hertz), nullptr)
        << name;
  }
}

// ---------------------------------------------------------------------------
// Data paths, date, URLs
// ---------------------------------------------------------------------------

TEST(DataPath, BarePathsGoIntoTheDataFolder) {
  struct Case {
    const char* path;
    const char* fixed;
  } cases[] = {
      {"./a", "./a"},
      {"/a", "/a"},
      {"C:/a", "C:/a"},
      {"kavrin://data/a", "kavrin://data/a"},
      {"a/b.png", "kavrin://data/a/b.png"},
      {"b:c/d", "kavrin://data/b:c/d"},      // no ":/" at all
      {"a/b:/c", "kavrin://data/a/b:/c"},    // a '/' before the ":/"
      {"font.png", "kavrin://data/font.png"},
      {"", "kavrin://data/"},
  };
  for (const Case& c : cases) EXPECT_EQ(bb_data_FixDataPath(c.path).ToUtf8(), c.fixed) << c.path;
}

TEST(Date, FillsAsManyElementsAsTheArrayHas) {
  BBTestHost host;
  for (;;) {
    time_t before = time(nullptr);
    Array<int> three(3), nine(9);
    for (int i = 0; i < 9; ++i) nine[i] = -5;
    host.GetDate(three);
    host.GetDate(nine);
    if (time(nullptr) != before) continue;  // a second passed: the values may differ
    struct tm t;
    localtime_r(&before, &t);
    EXPECT_EQ(three[0], t.tm_year + 1900);
    EXPECT_EQ(three[1], t.tm_mon + 1);
    EXPECT_EQ(three[2], t.tm_mday);
    const int expected[9] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0, -5, -5};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(nine[i], expected[i]) << i;
    break;
  }
  host.GetDate(Array<int>());  // an empty array is left alone
}

// The opener is found on PATH; a stand-in records its arguments.
TEST_F(Files, OpenUrlPassesTheUrlAsOneArgumentWithoutAShell) {
  std::string out = Path("args");
  WriteFile(Path("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + out + "'\n");
  chmod(Path("xdg-open").c_str(), 0755);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  const std::string url = "http://example.invalid/?q=1;touch pwned1&x=$(touch pwned2)`touch pwned3` 'a'";
  // The real host's opener (the test host only records URLs).
  host.BBGlfwGame::OpenUrl("--help");  // would be an option: refused
  host.BBGlfwGame::OpenUrl(url.c_str());
  setenv("PATH", oldPath.c_str(), 1);

  std::string got;
  for (int i = 0; i < 1000 && got.find('\n', 2) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    got = ReadFile(out);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(out), "1\n" + url + "\n");
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
}

}  // namespace

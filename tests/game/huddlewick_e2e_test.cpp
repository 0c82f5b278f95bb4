// test-label: xvfb serial
// End to end: the real huddlewick binary on the X display, driven with
// xdotool like a player at the keyboard. Start, main menu, an "Easy" game,
// a few items thrown, standing still until a bear hugs the player, back to
// the menu, F4. Then the save file written in the (temporary) working
// directory must hold one game played and the score in the latest five.
//
// Screenshots of the menu, the game and the game-over banner are taken with
// `import -window root` and kept in <build>/test-output/ (e2e-*.png); each
// is checked for the screen it should show, so a blank or wrong frame fails
// the test with the picture left behind.
//
// Time: about 10 s of scripted play plus the wait for a bear, capped at
// kHugWaitSeconds (a bear on "Easy" usually arrives within a minute with
// the player standing mid-ledge).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image.h>

#include "tests/fixtures/child_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const int kHugWaitSeconds = 150;

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// Runs a tool to completion; its stdout.
std::string Tool(const std::vector<std::string>& argv, double timeout = 20) {
  ChildResult r = RunChild(argv, nullptr, timeout);
  EXPECT_EQ(r.exitStatus, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": "
                             << r.err;
  return r.out;
}

// The game running in the background, its output going to a log file.
class GameProcess {
 public:
  pid_t pid = -1;

  bool Start(const std::string& exe, const fs::path& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::string log = (dir / "game.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    if (!getenv("ALSOFT_DRIVERS")) env.push_back("ALSOFT_DRIVERS=null");  // no sound card
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
  }

  // Waits for the exit; its status, or -1000 on a timeout (then killed).
  int Wait(double seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      Sleep(0.05);
    }
    return -1000;
  }

  bool Running() {
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid > 0;
  }

  ~GameProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// A screenshot cut to the game window, RGB.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;

  // Fraction of pixels for which pred(r, g, b) holds.
  template <class F>
  double Fraction(F pred) const {
    long n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += pred(rgb[i], rgb[i + 1], rgb[i + 2]);
    return w > 0 && h > 0 ? static_cast<double>(n) / (w * h) : 0;
  }
  // Standard deviation of the luminance.
  double Spread() const {
    double sum = 0, sq = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      double l = 0.3 * rgb[i] + 0.59 * rgb[i + 1] + 0.11 * rgb[i + 2];
      sum += l;
      sq += l * l;
    }
    double n = w * h;
    return n ? std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n))) : 0;
  }
};

class EndToEnd : public ::testing::Test {
 protected:
  fs::path dir;      // the game's working directory
  fs::path outDir;   // <build>/test-output
  std::string window;
  int wx = 0, wy = 0, ww = 0, wh = 0;

  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test.sh starts one)";
    char pattern[] = "/tmp/hw-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    outDir = fs::path(TestBinDir()).parent_path() / "test-output";
    fs::create_directories(outDir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Takes the screenshot `name` (kept) and returns the window's part of it.
  Shot Screenshot(const std::string& name) {
    std::string path = (outDir / ("e2e-" + name + ".png")).string();
    Tool({"import", "-window", "root", path});
    Shot shot;
    int w, h, n;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!pixels) {
      ADD_FAILURE() << "cannot read " << path;
      return shot;
    }
    int x0 = std::max(0, wx), y0 = std::max(0, wy);
    int x1 = std::min(w, wx + ww), y1 = std::min(h, wy + wh);
    shot.w = std::max(0, x1 - x0);
    shot.h = std::max(0, y1 - y0);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* row = pixels + 3 * (static_cast<size_t>(y) * w + x0);
      shot.rgb.insert(shot.rgb.end(), row, row + 3 * shot.w);
    }
    stbi_image_free(pixels);
    return shot;
  }

  void Focus() { Tool({"xdotool", "windowfocus", "--sync", window}); }
  // Holds a key long enough for the game's 60 Hz update to see it down.
  void Key(const std::string& key, double hold = 0.12) {
    Focus();
    Tool({"xdotool", "keydown", key, "sleep", std::to_string(hold), "keyup", key});
  }
  // Holds `held` while tapping `key` (a direction with the action button).
  void KeyWith(const std::string& held, const std::string& key) {
    Focus();
    Tool({"xdotool", "keydown", held, "sleep", "0.1", "keydown", key, "sleep", "0.15", "keyup",
          key, "keyup", held});
  }
};

// Save-text field of score slot m: the scores start at field 222 and a
// block checksum follows every slot m with m mod 32 = 31.
int ScoreField(int m) { return 222 + m + m / 32; }

TEST_F(EndToEnd, PlayAnEasyGameUntilABearHugsAndTheScoreIsSaved) {
  std::string exe = TestBinDir() + "/huddlewick";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  GameProcess game;
  ASSERT_TRUE(game.Start(exe, dir));
  auto log = [&] {
    std::ifstream in(dir / "game.log");
    std::stringstream s;
    s << in.rdbuf();
    return "game output: " + s.str();
  };

  // The window, its place on the screen, keyboard focus.
  ChildResult found = RunChild({"xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                std::to_string(game.pid)},
                               nullptr, 20);
  ASSERT_EQ(found.exitStatus, 0) << "no window appeared; " << log();
  window = found.out.substr(0, found.out.find('\n'));
  std::string geometry = Tool({"xdotool", "getwindowgeometry", "--shell", window});
  std::istringstream lines(geometry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
  }
  ASSERT_EQ(ww, 640) << geometry;
  ASSERT_EQ(wh, 480) << geometry;

  // Loading (71 updates) and the menu's slide-in (about 50) take two seconds.
  Sleep(3.5);
  ASSERT_TRUE(game.Running()) << log();
  Shot menu = Screenshot("menu");
  EXPECT_GT(menu.Spread(), 20) << "menu: a flat frame";
  EXPECT_GT(menu.Fraction([](int r, int g, int b) { return r > 225 && g > 225 && b > 225; }),
            0.002)
      << "menu: no white button texts";
  EXPECT_GT(menu.Fraction([](int r, int g, int b) { return r > 60 && g > 40 && b < r - 20; }), 0.3)
      << "menu: the olive and brown panel is missing";

  // "Start Game", then "Easy" (the list opens on "Normal").
  Key("Return");
  Sleep(0.4);
  Key("Up");
  Sleep(0.3);
  Key("Return");
  Sleep(1.0);

  // To the left pile, where the player picks up an item whenever the
  // hands are empty, and throw straight down three times.
  Key("Left", 1.3);
  Sleep(0.2);
  for (int i = 0; i < 3; ++i) {
    KeyWith("Down", "space");
    Sleep(0.3);
  }
  Shot play = Screenshot("game");
  EXPECT_GT(play.Spread(), 15) << "game: a flat frame";
  EXPECT_GT(play.Fraction([](int r, int, int b) { return b > 100 && b > r + 60; }), 0.3)
      << "game: the blue sky is missing";

  // Back to the middle of the ledge and wait there for a bear.
  Key("Right", 1.2);
  fs::path state = dir / ".kavrinstate";
  auto start = std::chrono::steady_clock::now();
  while (!fs::exists(state) && game.Running() &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(kHugWaitSeconds)) {
    Sleep(0.1);
  }
  ASSERT_TRUE(game.Running()) << log();
  ASSERT_TRUE(fs::exists(state)) << "no game over within " << kHugWaitSeconds << " s";
  // The save is written back at the menu (banner frame 91); the words stay
  // in place until frame 120.
  Shot over = Screenshot("gameover");
  EXPECT_GT(over.Spread(), 15) << "game over: a flat frame";
  EXPECT_GT(over.Fraction([](int r, int g, int b) { return r > 225 && g > 225 && b > 225; }),
            0.004)
      << "game over: the banner's words are missing";
  EXPECT_GT(over.Fraction([](int r, int g, int b) { return std::max({r, g, b}) < 130; }), 0.4)
      << "game over: the dark banner is missing";

  // F4 ends the program at once, with status 0.
  Sleep(0.5);
  Key("F4");
  EXPECT_EQ(game.Wait(10), 0) << log();

  // One game played; the score heads the Easy latest five.
  std::ifstream in(state);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> f;
  std::stringstream fields(text);
  for (std::string piece; std::getline(fields, piece, '|');) f.push_back(piece);
  ASSERT_EQ(f.size(), 10534u);
  EXPECT_EQ(f[0], "QUOR_v2.0");
  EXPECT_EQ(f[1 + 5], "1") << "games played";
  int score = std::stoi(f[ScoreField(25)]);
  EXPECT_GE(score, 0);
  EXPECT_EQ(score % 5, 0) << "hits score 5 times the item's hits";
  EXPECT_EQ(std::stoi(f[ScoreField(20)]), score) << "the only game is also the best";
  for (int m = 21; m < 30; ++m) {
    if (m != 25) {
      EXPECT_EQ(f[ScoreField(m)], "0") << "slot " << m;
    }
  }
  for (int m = 40; m < 70; ++m) EXPECT_EQ(f[ScoreField(m)], "0") << "slot " << m;
  // The first block's checksum matches what was written.
  int r = 0;
  for (int m = 0; m < 32; ++m) r = ((m + 1) + std::stoi(f[ScoreField(m)]) + 504 + r) % 12829;
  EXPECT_EQ(std::stoi(f[ScoreField(31) + 1]), r);
  std::cout << "screenshots in " << outDir << "; score " << score << "\n";
}

}  // namespace

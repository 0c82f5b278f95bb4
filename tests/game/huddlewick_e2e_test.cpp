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
//
// The score exchange, twice (about 15 s each): with a stand-in score
// service on 127.0.0.1 (HUDDLEWICK_SCORE_HOST), a name entered from the
// menu and a game played and quit fill the online panel beside the
// difficulty list and send exactly those two requests; with nothing
// listening at the host, the same session plays on without a word and
// without the panel.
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

#include "tests/game/score_peer.h"
#include "tests/support/child_process.h"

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

  // extraEnv: "NAME=value" entries added to (or replacing) the environment.
  bool Start(const std::string& exe, const fs::path& dir,
             const std::vector<std::string>& extraEnv = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::string log = (dir / "game.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      bool replaced = false;
      for (const std::string& x : extraEnv) replaced |= entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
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
  // The part from (x0, y0) to (x1, y1), window pixels.
  Shot Crop(int x0, int y0, int x1, int y1) const {
    Shot part;
    x0 = std::clamp(x0, 0, w), x1 = std::clamp(x1, x0, w);
    y0 = std::clamp(y0, 0, h), y1 = std::clamp(y1, y0, h);
    part.w = x1 - x0;
    part.h = y1 - y0;
    for (int y = y0; y < y1; ++y) {
      auto row = rgb.begin() + 3 * (static_cast<size_t>(y) * w + x0);
      part.rgb.insert(part.rgb.end(), row, row + 3 * part.w);
    }
    return part;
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

  // The game's output so far.
  std::string Log() {
    std::ifstream in(dir / "game.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Finds the game's window and its place on the screen; false when none
  // appeared.
  bool FindWindow(const GameProcess& game) {
    ChildResult found = RunChild({"xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                  std::to_string(game.pid)},
                                 nullptr, 20);
    if (found.exitStatus != 0) return false;
    window = found.out.substr(0, found.out.find('\n'));
    std::string geometry = Tool({"xdotool", "getwindowgeometry", "--shell", window});
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
    }
    return true;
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

// A "{"-separated text's items.
std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, '{');) items.push_back(item);
  return items;
}

// Save-text field of score slot m: the scores start at field 222 and a
// block checksum follows every slot m with m mod 32 = 31.
int ScoreField(int m) { return 222 + m + m / 32; }

TEST_F(EndToEnd, PlayAnEasyGameUntilABearHugsAndTheScoreIsSaved) {
  std::string exe = TestBinDir() + "/huddlewick";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  GameProcess game;
  ASSERT_TRUE(game.Start(exe, dir));
  auto log = [&] { return "game output: " + Log(); };

  // The window, its place on the screen, keyboard focus.
  ASSERT_TRUE(FindWindow(game)) << "no window appeared; " << log();
  ASSERT_EQ(ww, 640);
  ASSERT_EQ(wh, 480);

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

// ---------------------------------------------------------------------------
// The score exchange
// ---------------------------------------------------------------------------

// The online panel's card (the inner part of its left half, where the
// trophy stands) on the difficulty page of the 640 x 480 window: virtual
// (30, 390) .. (230, 570) at 0.8 pixels per unit.
double OnlineCard(const Shot& shot) {
  return shot.Crop(24, 312, 184, 456).Fraction([](int r, int g, int b) {
    return r > 225 && g > 205 && b > 175;  // the card's cream
  });
}

class ScoreExchange : public EndToEnd {
 protected:
  GameProcess game;

  void Start(const std::string& host) {
    std::string exe = TestBinDir() + "/huddlewick";
    ASSERT_TRUE(game.Start(exe, dir, {"HUDDLEWICK_SCORE_HOST=" + host}));
    ASSERT_TRUE(FindWindow(game)) << "no window appeared; " << Log();
    ASSERT_EQ(ww, 640);
    Sleep(3.5);  // loading and the menu's slide-in
    ASSERT_TRUE(game.Running()) << Log();
  }

  // From the main menu: the name button, one letter changed, finished.
  void EnterName() {
    Key("Down");
    Sleep(0.3);
    Key("Return");
    Sleep(0.5);
    Key("Up");
    Sleep(0.3);
    Key("Return");
    Sleep(0.5);
  }

  // From the name button to the difficulty page.
  void OpenDifficultyPage() {
    Key("Up");
    Sleep(0.3);
    Key("Return");
    Sleep(1.2);
  }

  // From the difficulty page: a game of "Normal", quit from the pause
  // menu; back on the page once the banner is over.
  void PlayAndQuit() {
    Key("Return");
    Sleep(1.5);
    Key("Escape");
    Sleep(0.4);
    Key("Up");
    Sleep(0.3);
    Key("Return");
    Sleep(3.5);
  }

  // Waits up to `seconds` for the peer to have seen `n` requests.
  static bool WaitRequests(const ScorePeer& peer, int n, double seconds) {
    for (int i = 0; i < seconds * 20 && peer.Requests() < n; ++i) Sleep(0.05);
    return peer.Requests() >= n;
  }
};

TEST_F(ScoreExchange, WithAServiceANameAndAGameFillTheOnlinePanel) {
  ScorePeer peer;
  ASSERT_NE(peer.Port(), 0);
  peer.SetBody(BoardReply(3));
  Start(peer.Host());
  EXPECT_EQ(peer.Requests(), 0) << "sent before a name was entered";

  EnterName();
  ASSERT_TRUE(WaitRequests(peer, 1, 10)) << "no request after the name entry; " << Log();
  // The fresh profile reads "Name"; one step up turns its N into an O.
  EXPECT_EQ(Items(DecodeScoreValue(peer.Targets()[0]))[1], "Oame         ");
  OpenDifficultyPage();
  EXPECT_GT(OnlineCard(Screenshot("online-panel")), 0.5) << "no online panel";

  PlayAndQuit();
  ASSERT_TRUE(WaitRequests(peer, 2, 10)) << "no request after the first game; " << Log();
  Shot after = Screenshot("online-panel-after-game");
  EXPECT_GT(OnlineCard(after), 0.5) << "no online panel after the game";
  Sleep(1);
  EXPECT_EQ(peer.Requests(), 2) << "more requests than the name entry and the first game";

  ASSERT_TRUE(game.Running()) << Log();
  Key("F4");
  EXPECT_EQ(game.Wait(10), 0) << Log();
}

TEST_F(ScoreExchange, WithNothingListeningTheGamePlaysOnSilently) {
  int closedPort;
  {
    ScorePeer gone;  // a port that was free a moment ago and has no listener now
    closedPort = gone.Port();
  }
  Start("127.0.0.1:" + std::to_string(closedPort));
  EnterName();
  OpenDifficultyPage();
  EXPECT_LT(OnlineCard(Screenshot("no-service")), 0.05) << "an online panel without a service";
  PlayAndQuit();
  EXPECT_LT(OnlineCard(Screenshot("no-service-after-game")), 0.05);

  ASSERT_TRUE(game.Running()) << Log();
  EXPECT_EQ(Log(), "") << "the game spoke";
  Key("F4");
  EXPECT_EQ(game.Wait(10), 0) << Log();
}

}  // namespace

// test-label: xvfb
// The host with a real GLFW window: key presses typed with xdotool reach the
// input device with the right codes and characters, the close button ends
// the program with status 0, and losing focus or re-creating the window
// releases held keys.
//
// Each test starts its own Xvfb server, so tests running side by side never
// share a keyboard focus. host_probe (the real host and framework with a
// printing application) runs in it; its stdout lines are the observations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fixtures/child_process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const int kTimeout = 20;  // seconds for any one wait

Clock::time_point Deadline() { return Clock::now() + std::chrono::seconds(kTimeout); }

// A child process whose stdout is read line by line as it comes.
class LiveChild {
 public:
  explicit LiveChild(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~LiveChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool Running() const { return pid_ > 0; }

  // Reads until a line starting with `prefix` arrives (after the ones seen
  // before); returns it, or "" at end of output or timeout.
  std::string WaitFor(const std::string& prefix) {
    auto deadline = Deadline();
    for (;;) {
      while (next_ < lines_.size()) {
        const std::string& line = lines_[next_++];
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
      }
      if (!ReadSome(deadline)) return "";
    }
  }
  // Waits for the exit; the status, or -1 on a signal or timeout.
  int Wait() {
    auto deadline = Deadline();
    while (ReadSome(deadline)) {
    }
    int status = 0;
    while (Clock::now() < deadline) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Lines seen so far from the first that starts with `from`.
  std::vector<std::string> LinesFrom(size_t start) const {
    return std::vector<std::string>(lines_.begin() + static_cast<long>(start), lines_.end());
  }
  size_t Seen() const { return next_; }

 private:
  bool ReadSome(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || fd_ < 0) return false;
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    partial_.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

class Display : public ::testing::Test {
 protected:
  pid_t xvfb_ = -1;

  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fd = std::to_string(fds[1]);
    // -noreset: a server resets when its last client leaves, refusing
    // connections meanwhile; the test's clients come and go.
    const char* args[] = {"Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1280x720x24",
                          "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, static_cast<int>(kTimeout * 1000)) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("XAUTHORITY");
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  static std::string Bin(const std::string& name) { return TestBinDir() + "/" + name; }
  static void Run(const std::vector<std::string>& args) {
    ChildResult r = RunChild(args, nullptr, kTimeout);
    EXPECT_EQ(r.exitStatus, 0) << args[0] << " " << args[1] << ": " << r.err;
  }
  // Starts the probe and focuses its window; returns the window id.
  static std::string StartProbe(LiveChild& probe) {
    std::string line = probe.WaitFor("window ");
    if (line.empty()) return "";
    std::string id = line.substr(7);
    Run({"xdotool", "windowfocus", "--sync", id});
    return id;
  }
  static void Close(LiveChild& probe, const std::string& window) {
    Run({Bin("xclient"), "close", window});
    EXPECT_EQ(probe.Wait(), 0);
  }
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (auto& l : lines) if (l == line) return true;
  return false;
}

TEST_F(Display, TypedKeysReachTheInputDevice) {
  LiveChild probe({Bin("host_probe")});
  std::string window = StartProbe(probe);
  ASSERT_FALSE(window.empty());
  Run({"xdotool", "key", "--delay", "30", "a", "shift+a", "Left", "KP_Enter", "Delete"});
  // Characters in typing order; the editing keys' own characters included.
  for (const char* typed : {"typed 97", "typed 65", "typed 65573", "typed 127"}) {
    EXPECT_NE(probe.WaitFor(typed), "") << typed;
  }
  const auto& lines = probe.Lines();
  for (const char* line : {"key 1 65", "key 2 65", "key 3 97", "key 1 16", "key 1 37",
                           "key 3 65573", "key 1 46", "key 3 127", "hit 16 1", "hit 37 1", "hit 46 1"}) {
    EXPECT_TRUE(Contains(lines, line)) << line;
  }
  EXPECT_FALSE(Contains(lines, "key 1 13"));  // keypad enter is not translated
  Close(probe, window);
}

TEST_F(Display, CloseButtonEndsTheProgramWithStatusZero) {
  LiveChild probe({Bin("host_probe")});
  std::string window = StartProbe(probe);
  ASSERT_FALSE(window.empty());
  Close(probe, window);
  EXPECT_TRUE(Contains(probe.Lines(), "key 1 432"));
}

TEST_F(Display, LosingFocusReleasesHeldKeys) {
  LiveChild probe({Bin("host_probe")});
  std::string window = StartProbe(probe);
  ASSERT_FALSE(window.empty());
  Run({"xdotool", "keydown", "b"});
  ASSERT_NE(probe.WaitFor("held 66"), "");
  Run({Bin("xclient"), "blur"});
  EXPECT_NE(probe.WaitFor("key 2 66"), "");
  Run({"xdotool", "keyup", "b"});
  // Back in focus, the game resumes and its input device has the key up.
  Run({"xdotool", "windowfocus", "--sync", window});
  EXPECT_NE(probe.WaitFor("released 66"), "");
  Close(probe, window);
}

TEST_F(Display, RecreatingTheWindowReleasesHeldKeysFirst) {
  LiveChild probe({Bin("host_probe")});
  std::string window = StartProbe(probe);
  ASSERT_FALSE(window.empty());
  Run({"xdotool", "keydown", "b"});
  ASSERT_NE(probe.WaitFor("held 66"), "");
  size_t mark = probe.Seen();
  Run({"xdotool", "key", "F11"});
  std::string second = probe.WaitFor("window ");
  ASSERT_NE(second, "");
  std::vector<std::string> between = probe.LinesFrom(mark);
  EXPECT_TRUE(Contains(between, "key 2 66"));  // before the new window was announced
  Run({"xdotool", "keyup", "b"});  // the new window never saw it pressed
  Run({"xdotool", "windowfocus", "--sync", second.substr(7)});
  EXPECT_NE(probe.WaitFor("released 66"), "");
  Close(probe, second.substr(7));
  for (size_t i = mark; i < probe.Lines().size(); ++i) EXPECT_NE(probe.Lines()[i], "key 1 66");
}

// Held past the keyboard's auto-repeat delay, the fullscreen key rebuilds
// the window once: the new window's auto-repeat of the held key is no
// press. Once let go, the key counts again.
TEST_F(Display, HoldingTheWindowKeyRebuildsTheWindowOnce) {
  LiveChild probe({Bin("host_probe")});
  std::string window = StartProbe(probe);
  ASSERT_FALSE(window.empty());
  size_t mark = probe.Seen();
  Run({"xdotool", "keydown", "F11"});
  ASSERT_NE(probe.WaitFor("hit 122 1"), "");
  usleep(1500 * 1000);  // the server repeats a held key after 660 ms
  Run({"xdotool", "keyup", "F11"});
  Run({"xdotool", "key", "b"});
  ASSERT_NE(probe.WaitFor("hit 66 1"), "");
  int rebuilds = 0;
  for (size_t i = mark; i < probe.Lines().size(); ++i) rebuilds += probe.Lines()[i].rfind("window ", 0) == 0;
  EXPECT_EQ(rebuilds, 1);
  std::string last = window;
  for (const std::string& line : probe.Lines()) {
    if (line.rfind("window ", 0) == 0) last = line.substr(7);
  }
  Run({"xdotool", "windowfocus", "--sync", last});
  Run({"xdotool", "key", "F11"});
  EXPECT_NE(probe.WaitFor("hit 122 1"), "");
  Close(probe, probe.WaitFor("window ").substr(7));
}

// The program itself: its one window, titled and sized as it should be,
// and the close button as its normal end.
TEST_F(Display, HuddlewickOpensItsWindowAndClosesWithStatusZero) {
  LiveChild game({Bin("huddlewick")});
  ASSERT_TRUE(game.Running());
  ChildResult found = RunChild({"xdotool", "search", "--sync", "--name", "^Huddlewick$"}, nullptr, kTimeout);
  ASSERT_EQ(found.exitStatus, 0);
  std::string window = found.out.substr(0, found.out.find('\n'));
  ChildResult geometry = RunChild({"xdotool", "getwindowgeometry", window}, nullptr, kTimeout);
  EXPECT_NE(geometry.out.find("Geometry: 640x480"), std::string::npos) << geometry.out;
  Close(game, window);
}

}  // namespace

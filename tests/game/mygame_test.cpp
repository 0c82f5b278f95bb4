// The score exchange of the real application, driven by the scripted-
// session harness against a stand-in score service on 127.0.0.1: when
// requests go out and what they carry, the reply filling the online board
// and its panel, a refused second send, the one extra send after a name
// entry, failures; and the difficulty page's layout with both panels in a
// 4:3 and a 16:9 window.
//
// Every test runs in a fresh temporary working directory (the saved state
// is written there) with HUDDLEWICK_SCORE_HOST set for it. Waits for the
// exchange are bounded: a step every few milliseconds, for at most
// kWaitSeconds.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/input.h"
#include "game/mygame.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "gamekit/scoreboard.h"
#include "support/asyncevent.h"
#include "tests/fixtures/score_peer.h"
#include "tests/fixtures/harness.h"
#include "tests/fixtures/child_process.h"

namespace {

void CreateGame() { (new c_MyGame)->m_new(); }
c_MyGame* Game() { return static_cast<c_MyGame*>(bb_app__app.get()); }

const int kLoadingUpdates = 71;
const double kWaitSeconds = 5;

class Exchange : public ::testing::Test {
 protected:
  std::filesystem::path oldDir_;
  std::filesystem::path dir_;
  ScorePeer peer_;

  void SetUp() override {
    ASSERT_NE(peer_.Port(), 0) << "no loopback listener";
    oldDir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/hw-exchange-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    UseHost(peer_.Host());
    peer_.SetBody(BoardReply(3));
  }
  void TearDown() override {
    unsetenv("HUDDLEWICK_SCORE_HOST");
    std::filesystem::current_path(oldDir_);
    std::filesystem::remove_all(dir_);
  }

  static void UseHost(const std::string& host) { setenv("HUDDLEWICK_SCORE_HOST", host.c_str(), 1); }

  // Saves a profile named `name` (a session with the exchange off), so the
  // next session starts with it.
  static void SaveNamedProfile(const std::string& name) {
    const char* host = getenv("HUDDLEWICK_SCORE_HOST");
    std::string keep = host ? host : "";
    UseHost("");
    {
      hw::Session s(CreateGame);
      for (int i = 0; i < USERNAME_COUNT; ++i) {
        bb_quor_QUOR_Username[i] = i < static_cast<int>(name.size()) ? name[i] - 32 : 0;
      }
      bb_quor_Save();
    }
    UseHost(keep);
  }

  // Steps until done() holds; false after kWaitSeconds.
  static bool StepUntil(hw::Session& s, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitSeconds);
    while (std::chrono::steady_clock::now() < end) {
      s.Step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Steps `updates` times over about `seconds` of real time, so workers
  // and the peer get to run.
  static void StepFor(hw::Session& s, int updates, double seconds) {
    for (int i = 0; i < updates; ++i) {
      s.Step();
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds / updates));
    }
  }
  static bool Settled() { return bb_quor_QUOR_CanSend == 1; }
  // A finished exchange leaves no socket registered.
  static bool NothingRegistered() {
    return !bb_asyncevent__sources || bb_asyncevent__sources->m_length == 0;
  }

  static void Tap(hw::Session& s, int key) {
    s.Press(key);
    s.Step();
  }
};

// ---------------------------------------------------------------------------
// When requests go out
// ---------------------------------------------------------------------------

TEST_F(Exchange, NoRequestWhileTheNameIsUnset) {
  hw::Session s(CreateGame);
  ASSERT_EQ(bb_quor_MyName().ToUtf8(), "Enter Name   ");
  s.Step(kLoadingUpdates + 1);
  Game()->p_SendScores(0);
  bb_quor_QUOR_ForceSend = 1;  // as after a name entry that kept the default
  StepFor(s, 30, 0.3);
  EXPECT_EQ(peer_.Requests(), 0);
  EXPECT_EQ(bb_quor_QUOR_CanSend, 1);
  EXPECT_EQ(bb_quor_QUOR_WebQueue, WEB_IDLE);
  EXPECT_EQ(Game()->m_request.get(), nullptr);
}

TEST_F(Exchange, AnEmptyHostTurnsTheExchangeOff) {
  SaveNamedProfile("Bruin");
  UseHost("");
  hw::Session s(CreateGame);
  StepFor(s, 20, 0.2);
  EXPECT_EQ(peer_.Requests(), 0);
  EXPECT_EQ(bb_quor_QUOR_CanSend, 1);
  EXPECT_EQ(Game()->m_request.get(), nullptr);
}

TEST_F(Exchange, StartUpSendsTheProfileAndTheReplyFillsTheBoard) {
  SaveNamedProfile("Bruin");
  hw::Session s(CreateGame);
  EXPECT_EQ(bb_quor_QUOR_CanSend, 0) << "the start-up request is outstanding";
  EXPECT_EQ(bb_quor_QUOR_WebQueue, WEB_ISSUED);
  EXPECT_EQ(bb_quor_QUOR_WebReceived.ToUtf8(), "N/A");
  ASSERT_TRUE(StepUntil(s, [] { return bb_quor_QUOR_OnlineBoard == 1; }));

  // One request, to the game's path, carrying the twelve items.
  ASSERT_EQ(peer_.Requests(), 1);
  const std::string target = peer_.Targets()[0];
  EXPECT_EQ(target.rfind("/Scores.php?Game=0504&Score=", 0), 0u) << target;
  std::vector<std::string> items = SplitItems(DecodeScoreValue(target));
  ASSERT_EQ(items.size(), 13u);
  EXPECT_EQ(items[0], bb_quor_MyUserID().ToUtf8());
  EXPECT_EQ(items[1], "Bruin        ");
  EXPECT_EQ(items[11], "QUOR");

  EXPECT_EQ(bb_quor_QUOR_CanSend, 1);
  EXPECT_EQ(bb_quor_QUOR_WebQueue, WEB_ANSWERED);
  EXPECT_EQ(bb_quor_QUOR_WebReceived.ToUtf8(), BoardReply(3));
  EXPECT_TRUE(StepUntil(s, NothingRegistered));
  for (int t = 1; t <= 3; ++t) {
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(bb_quor_QUOR_OnName[20 * t + k].ToUtf8(), "P" + std::to_string(t) + std::to_string(k));
      EXPECT_EQ(bb_quor_QUOR_OnScore[20 * t + k], 1000 * t + 10 * k + 1);
    }
  }

  // The difficulty page shows the board of the type under the cursor
  // ("Normal"): the online panel mirrors the local one at jscrw - x.
  s.Step(kLoadingUpdates + 1);
  Tap(s, KEY_ENTER);
  s.Step(40);
  const float x2 = 134, top = 600 - 125 - 96;
  EXPECT_TRUE(s.HasText("Online", x2 + 64, top)) << s.DescribeTexts();
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(s.HasText("P2" + std::to_string(k), x2 + 6, top + 30 + 38 * k)) << k;
    EXPECT_TRUE(s.HasText("    20" + std::to_string(k) + "1", x2 + 56, top + 46 + 38 * k)) << k;
  }
}

TEST_F(Exchange, ASecondSendWhileOneIsOutstandingDoesNothing) {
  SaveNamedProfile("Bruin");
  peer_.Hold(true);
  hw::Session s(CreateGame);
  ASSERT_TRUE(StepUntil(s, [this] { return peer_.Requests() == 1; }));
  c_HttpRequest* first = Game()->m_request.get();
  ASSERT_NE(first, nullptr);
  Game()->p_SendScores(0);
  StepFor(s, 10, 0.1);
  EXPECT_EQ(Game()->m_request.get(), first);
  EXPECT_EQ(bb_quor_QUOR_CanSend, 0);

  peer_.Hold(false);
  ASSERT_TRUE(StepUntil(s, Settled));
  StepFor(s, 10, 0.2);
  EXPECT_EQ(peer_.Requests(), 1) << "a second request reached the service";
}

TEST_F(Exchange, ANameEntrySendsExactlyOneMoreRequestWithTheNewName) {
  SaveNamedProfile("Bruin");
  // The start-up request is still out while the name is entered: the new
  // name goes out as soon as it ends.
  peer_.Hold(true);
  hw::Session s(CreateGame);
  s.Step(kLoadingUpdates + 1);
  Tap(s, KEY_DOWN);   // "Name - Bruin"
  Tap(s, KEY_ENTER);  // the name-entry screen
  ASSERT_EQ(bb_quor_QUOR_OptCred, SUB_NAME);
  s.Press(KEY_UP);    // "B" becomes "C"
  s.Step(2);
  Tap(s, KEY_ENTER);  // finish
  ASSERT_EQ(bb_quor_QUOR_OptCred, SUB_NONE);
  EXPECT_EQ(bb_quor_MyName().ToUtf8(), "Cruin        ");
  EXPECT_EQ(bb_quor_QUOR_ForceSend, 1);
  StepFor(s, 10, 0.1);
  EXPECT_EQ(bb_quor_QUOR_ForceSend, 1) << "cleared while the first request was out";

  peer_.Hold(false);
  ASSERT_TRUE(StepUntil(s, [this] { return peer_.Requests() == 2 && Settled(); }));
  EXPECT_EQ(bb_quor_QUOR_ForceSend, 0);
  StepFor(s, 120, 0.5);
  ASSERT_EQ(peer_.Requests(), 2) << "requests kept going after the name was sent";
  EXPECT_EQ(SplitItems(DecodeScoreValue(peer_.Targets()[0]))[1], "Bruin        ");
  EXPECT_EQ(SplitItems(DecodeScoreValue(peer_.Targets()[1]))[1], "Cruin        ");
}

// ---------------------------------------------------------------------------
// Replies that fill nothing
// ---------------------------------------------------------------------------

TEST_F(Exchange, AShortOrFailedReplyKeepsTheBoardAndAllowsTheNextSend) {
  SaveNamedProfile("Bruin");
  hw::Session s(CreateGame);
  ASSERT_TRUE(StepUntil(s, [] { return bb_quor_QUOR_OnlineBoard == 1 && Settled(); }));

  const std::string full = BoardReply(3);
  const struct {
    const char* what;
    std::string response;
  } cases[] = {
      {"66 items", "HTTP/1.0 200 OK\r\n\r\n" + full.substr(0, full.rfind('{'))},
      {"no status line", "hello\r\n\r\n" + full},
      {"a server error", "HTTP/1.0 500 Internal Server Error\r\n\r\noops"},
  };
  for (const auto& c : cases) {
    peer_.SetResponse(c.response);
    const int before = peer_.Requests();
    Game()->p_SendScores(0);
    ASSERT_EQ(bb_quor_QUOR_CanSend, 0) << c.what;
    ASSERT_TRUE(StepUntil(s, Settled)) << c.what;
    EXPECT_EQ(peer_.Requests(), before + 1) << c.what;
    EXPECT_EQ(bb_quor_QUOR_OnlineBoard, 1) << c.what;
    EXPECT_EQ(bb_quor_QUOR_OnName[64].ToUtf8(), "P34") << c.what;
    EXPECT_EQ(bb_quor_QUOR_OnScore[64], 3041) << c.what;
    EXPECT_TRUE(StepUntil(s, NothingRegistered)) << c.what;
  }
}

TEST_F(Exchange, WithNoServiceTheGamePlaysOnAndTriesOnlyAtItsMoments) {
  SaveNamedProfile("Bruin");
  int closedPort;
  {
    ScorePeer gone;  // a port that was free a moment ago and has no listener now
    closedPort = gone.Port();
  }
  UseHost("127.0.0.1:" + std::to_string(closedPort));
  hw::Session s(CreateGame);
  ASSERT_TRUE(StepUntil(s, Settled)) << "the refused request never ended";
  EXPECT_EQ(bb_quor_QUOR_WebQueue, WEB_ANSWERED);
  EXPECT_EQ(bb_quor_QUOR_WebReceived.ToUtf8(), "");
  EXPECT_EQ(bb_quor_QUOR_OnlineBoard, 0);
  EXPECT_TRUE(StepUntil(s, NothingRegistered));
  c_HttpRequest* first = Game()->m_request.get();
  StepFor(s, 90, 0.3);  // loading and the menu: no moment to send
  EXPECT_EQ(Game()->m_request.get(), first) << "a failed exchange was retried";
  EXPECT_EQ(bb_quor_QUOR_Loader, 0);
}

// ---------------------------------------------------------------------------
// The difficulty page with both panels
// ---------------------------------------------------------------------------

// The visible part (alpha > 10%) of one frame of an image file, in pixels
// from the frame's top-left corner.
struct Ink {
  float left, top, right, bottom;
  float w, h;  // the frame's size
};

// The files of the image slots the difficulty page draws, and their frames.
struct SlotFile {
  const char* path;  // under <bin>/data
  int frameW, frameH;
};
const std::map<int, SlotFile> kSlotFiles = {
    {69, {"504/logo.png", 1024, 512}},          {74, {"common/parts_stars.png", 32, 32}},
    {82, {"common/scoreboard.png", 256, 256}},  {90, {"common/icons.png", 128, 128}},
    {99, {"common/bandwidth.png", 64, 64}},
};

Ink FrameInk(int slot, int frame) {
  static std::map<std::pair<int, int>, Ink> cache;
  auto found = cache.find({slot, frame});
  if (found != cache.end()) return found->second;
  const SlotFile& f = kSlotFiles.at(slot);
  std::string path = TestBinDir() + "/data/" + f.path;
  int w, h, n;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  EXPECT_NE(px, nullptr) << path;
  Ink ink{1e9f, 1e9f, -1e9f, -1e9f, static_cast<float>(f.frameW), static_cast<float>(f.frameH)};
  if (px) {
    const int perRow = w / f.frameW;
    const int x0 = frame % perRow * f.frameW, y0 = frame / perRow * f.frameH;
    for (int y = 0; y < f.frameH; ++y) {
      for (int x = 0; x < f.frameW; ++x) {
        if (px[4 * ((y0 + y) * w + x0 + x) + 3] <= 25) continue;
        ink.left = std::min(ink.left, static_cast<float>(x));
        ink.top = std::min(ink.top, static_cast<float>(y));
        ink.right = std::max(ink.right, x + 1.0f);
        ink.bottom = std::max(ink.bottom, y + 1.0f);
      }
    }
    stbi_image_free(px);
  }
  cache[{slot, frame}] = ink;
  return ink;
}

struct Box {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  bool Empty() const { return right < left; }
  void Add(const Box& b) {
    left = std::min(left, b.left);
    top = std::min(top, b.top);
    right = std::max(right, b.right);
    bottom = std::max(bottom, b.bottom);
  }
  bool Overlaps(const Box& b) const {
    return left < b.right && b.left < right && top < b.bottom && b.top < bottom;
  }
};

// The visible box of an image command: its frame's ink, scaled, turned
// and centred on the command's position (images are mid-handled).
Box InkBox(const hw::Command& c) {
  const int slot = static_cast<int>(c.p[0]);
  Ink ink = FrameInk(slot, static_cast<int>(c.p[3]));
  Box box;
  if (ink.right < ink.left) return box;
  const float a = c.rotation * 3.14159265f / 180;
  for (float px : {ink.left, ink.right}) {
    for (float py : {ink.top, ink.bottom}) {
      float dx = (px - ink.w / 2) * c.scaleX, dy = (py - ink.h / 2) * c.scaleY;
      for (float sign : {1.0f, -1.0f}) {  // whichever way the device turns
        float rx = dx * std::cos(a) + sign * dy * std::sin(a);
        float ry = -sign * dx * std::sin(a) + dy * std::cos(a);
        box.Add({c.p[1] + rx, c.p[2] + ry, c.p[1] + rx, c.p[2] + ry});
      }
    }
  }
  return box;
}

// Boxes of what the difficulty page shows, from the published list.
std::map<std::string, Box> PageBoxes(const hw::Session& s) {
  std::vector<hw::Command> list = s.Commands();
  int local = -1, online = -1;
  std::map<std::string, Box> boxes;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const hw::Command& c = list[i];
    if (c.code != DRAW_IMAGE) continue;
    const int slot = static_cast<int>(c.p[0]), frame = static_cast<int>(c.p[3]);
    if (slot == 82) (c.scaleX > 0 ? local : online) = i;
    if (slot == 69) boxes["logo"].Add(InkBox(c));
    if (slot == 90 && frame == 11) boxes["back"].Add(InkBox(c));
    if (slot == 90 && frame == 10) boxes["badge"].Add(InkBox(c));
    if (slot == 82 || slot == 74) boxes[c.scaleX > 0 ? "local panel" : "online panel"].Add(InkBox(c));
  }
  EXPECT_GE(local, 0);
  EXPECT_GT(online, local) << "the online panel is drawn after the local one";
  for (const hw::DrawnText& t : s.Texts()) {
    std::string group;
    if (t.text == "Easy" || t.text == "> Normal" || t.text == "Hard") group = "list";
    else if (t.firstCommand > online) group = "online panel";
    else if (t.firstCommand > local) group = "local panel";
    else continue;
    for (int i = t.firstCommand; i < t.firstCommand + t.glyphs; ++i) boxes[group].Add(InkBox(list[i]));
  }
  return boxes;
}

class DifficultyPage : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DifficultyPage, ListLogoAndBothPanelsAreFullyVisibleAndApart) {
  setenv("HUDDLEWICK_SCORE_HOST", "", 1);
  hw::Session::Options options;
  options.width = GetParam().first;
  options.height = GetParam().second;
  hw::Session s(CreateGame, options);
  s.Step(kLoadingUpdates + 1);
  bb_quor_ReadBoard(BoardReply(3).c_str());
  s.Press(KEY_ENTER);  // "Start Game": the difficulty page slides in
  s.Step(40);
  unsetenv("HUDDLEWICK_SCORE_HOST");
  const float w = static_cast<float>(bb_quor_jscrw), h = static_cast<float>(bb_quor_jscrh);
  ASSERT_EQ(w, 800);

  std::map<std::string, Box> boxes = PageBoxes(s);
  for (const char* name : {"logo", "list", "local panel", "online panel"}) {
    const Box& b = boxes[name];
    ASSERT_FALSE(b.Empty()) << name;
    EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= w && b.bottom <= h)
        << name << " leaves the " << w << " x " << h << " screen: " << b.left << ", " << b.top
        << " .. " << b.right << ", " << b.bottom;
  }
  for (auto a = boxes.begin(); a != boxes.end(); ++a) {
    for (auto b = std::next(a); b != boxes.end(); ++b) {
      EXPECT_FALSE(a->second.Overlaps(b->second))
          << a->first << " (" << a->second.left << ", " << a->second.top << " .. "
          << a->second.right << ", " << a->second.bottom << ") overlaps " << b->first << " ("
          << b->second.left << ", " << b->second.top << " .. " << b->second.right << ", "
          << b->second.bottom << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, DifficultyPage,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(640, 480),
                                           std::make_pair(1280, 720), std::make_pair(1024, 576)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace

// test-label: xvfb
// The difficulty page on the X display, in a 4:3 and a 16:9 window, after
// a stand-in score service on 127.0.0.1 answered with a full board: the
// picture of each is kept in <build>/test-output/difficulty-page-WxH.png
// for review, and checked for the two panels' cards where the layout puts
// them and for the list standing clear between them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/app.h"
#include "framework/input.h"
#include "game/mygame.h"
#include "gamekit/drawlist.h"
#include "gamekit/flow.h"
#include "gamekit/profile.h"
#include "gamekit/scoreboard.h"
#include "tests/fixtures/score_peer.h"
#include "tests/fixtures/harness.h"
#include "tests/fixtures/child_process.h"

namespace {

// Fraction of the pixels in a virtual-screen box that are the cards' cream.
double Cream(const unsigned char* px, int w, float scale, float x0, float y0, float x1, float y1) {
  int n = 0, cream = 0;
  for (int y = static_cast<int>(y0 * scale); y < static_cast<int>(y1 * scale); ++y) {
    for (int x = static_cast<int>(x0 * scale); x < static_cast<int>(x1 * scale); ++x) {
      const unsigned char* p = px + 3 * (y * w + x);
      cream += p[0] > 225 && p[1] > 205 && p[2] > 175;
      ++n;
    }
  }
  return n ? static_cast<double>(cream) / n : 0;
}

class DifficultyPageWindow : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DifficultyPageWindow, ShowsTheOnlineBoardBesideTheListAndTheLocalPanel) {
  ScorePeer peer;
  ASSERT_NE(peer.Port(), 0);
  peer.SetBody(BoardReply(3));
  setenv("HUDDLEWICK_SCORE_HOST", peer.Host().c_str(), 1);
  hw::Session::Options options;
  options.window = true;
  options.width = GetParam().first;
  options.height = GetParam().second;
  hw::Session s([] { (new c_MyGame)->m_new(); }, options);
  const std::string name = "Bruin";
  for (int i = 0; i < USERNAME_COUNT; ++i) {
    bb_quor_QUOR_Username[i] = i < static_cast<int>(name.size()) ? name[i] - 32 : 0;
  }
  static_cast<c_MyGame*>(bb_app__app.get())->p_SendScores(0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (bb_quor_QUOR_OnlineBoard == 0 && std::chrono::steady_clock::now() < end) {
    s.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  unsetenv("HUDDLEWICK_SCORE_HOST");
  ASSERT_EQ(bb_quor_QUOR_OnlineBoard, 1);
  s.Step(80);          // past loading, onto the main menu
  s.Press(KEY_ENTER);  // "Start Game"
  s.Step(40);          // the difficulty page has slid in
  ASSERT_TRUE(s.FindText("P20")) << s.DescribeTexts();

  const std::string dir = TestBinDir() + "/../test-output";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/difficulty-page-" + std::to_string(options.width) + "x" +
                           std::to_string(options.height) + ".png";
  ASSERT_TRUE(s.SavePng(path));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(w, options.width);
  const float scale = static_cast<float>(bb_quor_QUOR_Scale);
  const float vh = static_cast<float>(bb_quor_jscrh);
  // The cards' inner parts (the mirrored one on the left), and the gap
  // between them where the list stands on the menu's background.
  EXPECT_GT(Cream(px, w, scale, 30, vh - 210, 230, vh - 30), 0.5) << "online card: " << path;
  EXPECT_GT(Cream(px, w, scale, 570, vh - 210, 770, vh - 30), 0.5) << "local card: " << path;
  EXPECT_LT(Cream(px, w, scale, 270, vh - 210, 530, vh - 30), 0.05) << "between the cards: " << path;
  stbi_image_free(px);
}

INSTANTIATE_TEST_SUITE_P(Windows, DifficultyPageWindow,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace

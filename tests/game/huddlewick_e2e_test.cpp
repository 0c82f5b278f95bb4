// test-label: xvfb serial
// End to end: the real huddlewick binary on the X display, driven with
// xdotool like a player at the keyboard. Start, main menu, an "Easy" game:
// the player stands while the first bears rise, walks to a pile and throws
// from there until the score changes (another game when a bear hugs first),
// then waits mid-ledge until a bear hugs; back at the menu, F4. The save
// file written in the (temporary) working directory must hold the games
// played and a positive score. The game sends to the real score service,
// started on a free loopback port: after a name entry and the game, the
// online board shows the score and the service's store holds it.
//
// Screenshots (`import -window root`, kept in <build>/test-output/e2e-*.png)
// are checked for what only the expected screen draws: the menu's panel
// and texts; in the game the ledge's grass and earth, the player's cap and
// face on the ledge, and a bear rising (pixels below the ledge change
// between two frames half a second apart, before any item is thrown); the
// game-over banner; and the menu's local board, whose first row must differ
// from its all-zero look before the game. A blank or wrong frame fails the
// test with the picture left behind.
//
// Time: usually under a minute; at most kPlaySeconds for the games and
// kHugWaitSeconds for the last hug.
//
// The score exchange, twice (about 15 s each): with a stand-in score
// service on 127.0.0.1 (HUDDLEWICK_SCORE_HOST), a name entered from the
// menu and a game played and quit fill the online panel beside the
// difficulty list and send exactly those two requests; with nothing
// listening at the host, the same session plays on without a word and
// without the panel.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/child_process.h"
#include "tests/fixtures/game_driver.h"
#include "tests/fixtures/score_peer.h"

namespace {

namespace fs = std::filesystem;
using e2e::Shot;
using e2e::Sleep;
using e2e::Tool;
using e2e::Unlike;

// Games played until one scores, the time they may take together, and the
// wait for the hug that ends the scoring game (the test's time limit is
// 240 s). A bear needs 13 to 40 s to rise to the ledge and may need 25 s
// more to walk into reach; a game without a hit ends with a hug after
// about half a minute.
const int kGames = 4;
const int kPlaySeconds = 140;
const int kHugWaitSeconds = 60;

// Colours on the game screen that only one thing produces.
bool Any(int, int, int) { return true; }
// The ledge: light green grass on top, brown earth beneath.
bool IsGrass(int r, int g, int b) { return g > 170 && g > r + 40 && g > b + 60; }
bool IsEarth(int r, int g, int b) { return r > 100 && r > g + 30 && g > b + 10; }
// The player's pink cap and face, seen above y = 68: bears rising below
// the ledge stay under that line, and the piles keep to the corners.
bool IsPlayer(int r, int g, int b) { return r > 170 && g > 100 && b > 90 && r > b + 40; }
// The score line's green digits, drawn over everything else.
bool IsScoreText(int r, int g, int b) { return g > 180 && g > r + 80 && g > b + 60; }

// Two pixels of which only one has the score digits' colour.
bool DigitsMoved(const unsigned char* p, const unsigned char* q) {
  return IsScoreText(p[0], p[1], p[2]) != IsScoreText(q[0], q[1], q[2]);
}

// The game-over banner: two dark halves over most of the window.
bool IsBanner(const Shot& shot) {
  return shot.Fraction([](int r, int g, int b) { return std::max({r, g, b}) < 130; }) > 0.4;
}

class EndToEnd : public e2e::GameTest {};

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
  std::string exe = e2e::GameExe();
  ASSERT_TRUE(fs::exists(exe)) << exe;
  // The real score service on a loopback port that was free a moment ago,
  // its store in the game's folder; the game sends to it.
  int port;
  {
    ScorePeer probe;
    port = probe.Port();
  }
  ASSERT_NE(port, 0);
  const std::string scoreHost = "127.0.0.1:" + std::to_string(port);
  const fs::path store = dir / "scores.db";
  e2e::GameProcess service;
  ASSERT_TRUE(service.Start(TestBinDir() + "/huddlewick-scores", dir, {},
                            {"--listen", scoreHost, "--store", "sqlite:" + store.string()},
                            "service.log"));
  bool answering = false;
  for (int i = 0; i < 100 && !answering && service.Running(); ++i) {
    answering = RunChild({"curl", "-s", "-o", "/dev/null", "http://" + scoreHost + "/"}, nullptr, 5)
                    .exitStatus == 0;
    if (!answering) Sleep(0.1);
  }
  ASSERT_TRUE(answering) << "the score service did not start";

  ASSERT_TRUE(game.Start(exe, dir, {"HUDDLEWICK_SCORE_HOST=" + scoreHost}));
  auto log = [&] { return "game output: " + Log(); };

  // The window, its place on the screen, keyboard focus.
  ASSERT_TRUE(FindWindow(game)) << "no window appeared; " << log();
  ASSERT_EQ(ww, 640);
  ASSERT_EQ(wh, 480);

  // Loading (71 updates) and the menu's slide-in (about 50) take two
  // seconds. A loaded machine, or a build run under Wine, can take longer:
  // once the menu's backdrop is drawn (looked for up to 15 s) the slide-in
  // is given two seconds more.
  auto panel = [](const Shot& shot) {
    return shot.Fraction([](int r, int g, int b) { return r > 60 && g > 40 && b < r - 20; });
  };
  for (int i = 0; i < 30 && game.Running() && panel(Screenshot("menu")) <= 0.3; ++i) Sleep(0.5);
  Sleep(2.0);
  ASSERT_TRUE(game.Running()) << log();
  Shot menu = Screenshot("menu");
  EXPECT_GT(menu.Spread(), 20) << "menu: a flat frame";
  EXPECT_GT(menu.Fraction([](int r, int g, int b) { return r > 225 && g > 225 && b > 225; }),
            0.002)
      << "menu: no white button texts";
  EXPECT_GT(panel(menu), 0.3) << "menu: the olive and brown panel is missing";

  // A name, so that the game takes part in the score exchange; back on
  // "Start Game" above the name button.
  EnterName();
  Key("Up");
  Sleep(0.3);

  // "Start Game" opens the difficulty list on "Normal"; "Easy" is above it.
  // Beside the list, the local board shows Easy's five best: all 0 now, and
  // the online board the service's answer to the name: no one yet.
  Key("Return");
  Sleep(0.4);
  Key("Up");
  Sleep(1.0);
  Shot boardBefore = Screenshot("board-before");
  Key("Return");
  Sleep(1.0);

  // The player stands mid-ledge while the first bears rise into view (the
  // first comes within seconds and needs a quarter of a minute or more to
  // reach the ledge). Two frames half a second apart: the ledge, the player
  // and a rising bear must be drawn.
  Sleep(8.0);
  ASSERT_TRUE(game.Running()) << log();
  Shot play = Screenshot("game");
  Sleep(0.5);
  Shot later = Screenshot("game-later");
  EXPECT_GT(play.Fraction([](int r, int, int b) { return b > 100 && b > r + 60; }), 0.3)
      << "game: the blue sky is missing";
  EXPECT_GT(play.Count(0, 126, 800, 142, IsGrass), play.Count(0, 126, 800, 142, Any) / 2)
      << "game: the ledge's grass is missing";
  EXPECT_GT(play.Count(0, 150, 800, 180, IsEarth), play.Count(0, 150, 800, 180, Any) / 2)
      << "game: the earth under the ledge is missing";
  double playerX = -1;
  EXPECT_GT(play.Count(80, 20, 720, 68, IsPlayer, &playerX), 80)
      << "game: the player's cap and face are missing from the ledge";
  EXPECT_NEAR(playerX, 400, 30) << "game: the player starts mid-ledge";
  EXPECT_GT(later.Changed(play, 0, 200, 800, 600, Unlike), 500)
      << "game: nothing moves below the ledge (no bear rising)";

  // A game is played like this until one scores (up to kGames): a bear can
  // rise in the few units beside the pile that the throws never reach and
  // hug the player before any hit. The save is rewritten when a game ends.
  fs::path state = dir / ".kavrinstate";
  auto savedAt = [&] {
    std::error_code error;
    return fs::last_write_time(state, error);  // the earliest time when missing
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPlaySeconds);
  auto timeLeft = [&] { return std::chrono::steady_clock::now() < deadline; };
  int games = 0;
  bool hit = false;
  fs::file_time_type saved;
  while (!hit && games < kGames && timeLeft() && game.Running()) {
    if (++games > 1) {
      // Back at the difficulty list, still on "Easy", once the banner has gone.
      Sleep(2.5);
      Key("Return");
      Sleep(1.0);
    }
    saved = savedAt();

    // To a pile. Items are picked up below x = 40 and above 760; walking
    // left past -8 the player reappears at the right edge, inside the
    // right pile. The walk aims at that wrap, 48 units from either end of
    // the two zones, and may end on either side. The first walk measures
    // how far the key goes; a player still seen between the piles walks on.
    double perSecond = 0;
    double x = 400;
    for (int walk = 0; walk < 4 && x > 0; ++walk) {
      double seconds = walk == 0 ? 0.9 : std::max(0.05, (x + 8) / perSecond);
      Key("Left", seconds);
      Sleep(0.3);
      double seen = -1;
      Shot shot = Screenshot("walk-" + std::to_string(games));
      if (shot.Count(44, 20, 756, 68, IsPlayer, &seen) < 60) seen = -1;  // in a corner
      if (walk == 0) {
        ASSERT_GT(seen, 0) << "the player was not found after walking left";
        perSecond = std::max(100.0, (x - seen) / seconds);
      }
      x = seen;
    }
    ASSERT_LT(x, 0) << "the player did not reach a pile";

    // At the pile, throw to the right and to the left in turn (one way
    // leads over the ledge, the other off the screen): each item arcs over
    // the ledge and sweeps it from about 100 to 340 units from the
    // player, so a bear walking along the ledge toward the player is hit
    // before it gets close. Empty hands refill at once at the pile. The
    // action key is held before the direction so that the player stands.
    // The score line's digits change with the first hit (a bear walking on
    // the ledge may pass behind them; they are drawn over it, but the
    // game-over banner darkens them).
    Shot scoreBefore = Screenshot("score-before");
    for (int n = 0; !hit && timeLeft() && savedAt() == saved && game.Running(); ++n) {
      const char* way = n % 2 ? "Left" : "Right";
      Focus();
      Tool({"xdotool", "keydown", "space", "sleep", "0.1", "keydown", way, "sleep", "0.15", "keyup",
            way, "sleep", "0.3", "keyup", "space", "sleep", "0.2"});
      Shot now = Screenshot("score-" + std::to_string(games));
      if (IsBanner(now)) break;  // hugged: no more keys, the menu comes next
      if (now.Changed(scoreBefore, 340, 0, 460, 34, DigitsMoved) > 15) {
        // A second look a second later, when a banner on its way in would
        // have covered the screen.
        Sleep(1.0);
        now = Screenshot("score");
        if (IsBanner(now)) break;
        hit = now.Changed(scoreBefore, 340, 0, 460, 34, DigitsMoved) > 15;
      }
    }
    if (!hit) {
      while (savedAt() == saved && timeLeft() && game.Running()) Sleep(0.1);
    }
  }
  ASSERT_TRUE(game.Running()) << log();
  EXPECT_TRUE(hit) << "no hit in " << games << " games";

  // Back to the middle of the ledge and wait there for a bear.
  Key("Right", 1.2);
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHugWaitSeconds);
  while (savedAt() == saved && game.Running() && timeLeft()) Sleep(0.1);
  ASSERT_TRUE(game.Running()) << log();
  ASSERT_NE(savedAt(), saved) << "no hug within " << kHugWaitSeconds << " s";
  // The save is written back at the menu (banner frame 91); the words stay
  // in place until frame 120.
  Shot over = Screenshot("gameover");
  EXPECT_GT(over.Spread(), 15) << "game over: a flat frame";
  EXPECT_GT(over.Fraction([](int r, int g, int b) { return r > 225 && g > 225 && b > 225; }),
            0.004)
      << "game over: the banner's words are missing";
  EXPECT_TRUE(IsBanner(over)) << "game over: the dark banner is missing";

  // The game returns to the difficulty list, still on "Easy". Once the
  // banner has gone, the board's first row shows the new best score where
  // it showed 0 before the first game (and the latest-score marker has
  // risen).
  Sleep(2.5);
  Shot boardAfter = Screenshot("board-after");
  // The local panel rests at (jscrw - 134, jscrh - 125): its rows are
  // centred 28 units apart from y 419, right-aligned at x about 660; the
  // latest-score marker rises from y 587 to 547, below the last row.
  EXPECT_GT(boardAfter.Changed(boardBefore, 560, 403, 680, 435, Unlike), 30)
      << "the local board's best score is unchanged";
  if (games == 1) {
    EXPECT_LT(boardAfter.Changed(boardBefore, 560, 437, 680, 537, Unlike), 30)
        << "the board's other four rows (still 0) moved or changed";
  }
  // The online board, mirrored at the left: the service's answer to the
  // game's score heads it under the entered name, where the first row had
  // no name before (its rows start at (140, 409), names left-aligned).
  EXPECT_GT(boardAfter.Changed(boardBefore, 136, 397, 215, 421, Unlike), 30)
      << "the online board's first row shows no name";

  // F4 ends the program at once, with status 0.
  Sleep(0.5);
  Key("F4");
  EXPECT_EQ(game.Wait(10), 0) << log();

  // The games played; the last one's positive score heads the Easy latest
  // five, and the best five are the positive latest scores, best first.
  std::vector<std::string> f = e2e::SaveFields(state);
  ASSERT_EQ(f.size(), 10534u);
  EXPECT_EQ(f[0], "QUOR_v2.0");
  EXPECT_EQ(f[1 + 5], std::to_string(games)) << "games played";
  std::vector<int> best, latest;
  for (int m = 20; m < 25; ++m) best.push_back(std::stoi(f[ScoreField(m)]));
  for (int m = 25; m < 30; ++m) latest.push_back(std::stoi(f[ScoreField(m)]));
  EXPECT_GT(latest[0], 0) << "the game recorded no hit";
  std::vector<int> ranked;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(latest[k] % 5, 0) << "hits score 5 times the item's hits";
    if (k >= games) {
      EXPECT_EQ(latest[k], 0) << "latest slot " << k << " after " << games << " games";
    }
    if (latest[k] > 0) ranked.push_back(latest[k]);
  }
  std::sort(ranked.rbegin(), ranked.rend());
  ranked.resize(5, 0);
  EXPECT_EQ(best, ranked) << "the best five";
  for (int m = 40; m < 70; ++m) EXPECT_EQ(f[ScoreField(m)], "0") << "slot " << m;
  // The first block's checksum matches what was written.
  int r = 0;
  for (int m = 0; m < 32; ++m) r = ((m + 1) + std::stoi(f[ScoreField(m)]) + 504 + r) % 12829;
  EXPECT_EQ(std::stoi(f[ScoreField(31) + 1]), r);
  // The service keeps the score as the player's best on Easy (game type 1),
  // and stops cleanly.
  ChildResult stored =
      RunChild({"sqlite3", store.string(), "SELECT score FROM best WHERE game = 504 AND type = 1"},
               nullptr, 10);
  EXPECT_EQ(stored.out, std::to_string(best[0]) + "\n") << "the service's best on Easy";
  kill(service.pid, SIGTERM);
  EXPECT_EQ(service.Wait(10), 0);
  std::cout << "screenshots in " << outDir << "; " << games << " game(s), score " << latest[0]
            << "\n";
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
  void Start(const std::string& host) {
    ASSERT_TRUE(Launch({"HUDDLEWICK_SCORE_HOST=" + host}));
    ASSERT_EQ(ww, 640);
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

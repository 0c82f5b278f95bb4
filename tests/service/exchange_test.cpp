// A real exchange: the game's own HTTP client sends what the game sends
// (its scramble, the shared markers) to the running service and reads the
// boards back the way the online panel will; a refused request ends with
// a reply that the client leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "support/httprequest.h"
#include "tests/service/service_fixture.h"
#include "tests/support/net_fixture.h"

namespace {

gc_ref<Recorder>      recorder;  // alive across the collector steps of the pump
gc_ref<c_HttpRequest> request;
void Roots() {
  gc_mark_q(recorder.get());
  gc_mark_q(request.get());
}
BB_MODULE(exchange_test, BB_LAYER_GAME, nullptr, Roots);

class GameClient : public AsyncTest {
 protected:
  ScratchFolder  folder;
  RunningService service{TestOptions(folder.path())};

  void TearDown() override {
    request = nullptr;
    AsyncTest::TearDown();
  }
  void Get(const std::string& target) {
    recorder = new Recorder;
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port()) + target;
    request = (new c_HttpRequest)->m_new2("GET", String(url.c_str()), recorder);
    request->p_Send();
    ASSERT_TRUE(PumpUntil([] { return recorder->calls > 0; }, 20.0));
  }
};

std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0, brace;
  while ((brace = text.find('{', start)) != std::string::npos) {
    items.push_back(text.substr(start, brace - start));
    start = brace + 1;
  }
  return items;
}

TEST_F(GameClient, SubmissionComesBackOnTheBoards) {
  Submission bob = ValidSubmission();
  bob.userId = "20261212130509043";
  bob.name = "Bob          ";
  bob.scores = {{300, 0}, {0, 0}, {9, 0}};
  Get(TargetFor(ValidSubmission()));
  Get(TargetFor(bob));
  EXPECT_EQ(recorder->status, 200);
  // Where the client reads: block t starts at item 22(t-1)+1; rank k's
  // name at 2+4k and score at 3+4k within it.
  const std::vector<std::string> items = Items(recorder->text);
  ASSERT_EQ(items.size(), 1u + 22 * 3) << recorder->text;
  EXPECT_EQ(items[0], "OnlineScores");
  EXPECT_EQ(items[1 + 1], "Bob          ");
  EXPECT_EQ(items[1 + 2], "300");
  EXPECT_EQ(items[1 + 5], "Alice        ");
  EXPECT_EQ(items[1 + 6], "120");
  EXPECT_EQ(items[45 + 1], "Bob          ");  // type 3: 9 beats 5
  EXPECT_EQ(items[45 + 5], "Alice        ");
  EXPECT_EQ(CountRows(folder.path() + "/scores.db", "submissions"), 2);
}

TEST_F(GameClient, ARefusedRequestEndsWithoutABoard) {
  Submission cheat = ValidSubmission();
  cheat.scores[0].score = 99999999;
  Get(TargetFor(cheat));
  EXPECT_EQ(recorder->status, 400);
  EXPECT_NE(recorder->text.rfind("OnlineScores", 0), 0u);
  EXPECT_EQ(CountRows(folder.path() + "/scores.db", "submissions"), 0);
}

}  // namespace

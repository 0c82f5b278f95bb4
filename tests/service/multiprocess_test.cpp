// Two service processes in front of one PostgreSQL database (started by the
// test in a temporary folder): every reply, from either process, shows every
// submission that either process acknowledged before the request was sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/fixtures/score_peer.h"
#include "tests/service/scratch_postgres.h"
#include "tests/service/service_process.h"

namespace {

// Reply item positions for game type t (1-based) and rank k (0..4).
size_t NameItem(int t, int k) { return 22 * (t - 1) + 2 + 4 * k; }
size_t ScoreItem(int t, int k) { return 22 * (t - 1) + 3 + 4 * k; }

std::string Padded(const std::string& name) { return (name + std::string(13, ' ')).substr(0, 13); }

class TwoServices : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/hwtwo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    std::string error;
    ASSERT_TRUE(db_.Start(ScratchPostgres::Sync::Fast, &error)) << error;
    const std::string url = db_.CreateDatabase("scores", &error);
    ASSERT_FALSE(url.empty()) << error;
    // Rate limits off: the whole test is one address and a few user ids.
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(service_[i].Start({"--listen", "127.0.0.1:0", "--store", url, "--rate-address", "off",
                                     "--rate-user", "off"},
                                    folder_ + "/service" + std::to_string(i) + ".log", &error))
          << error;
    }
  }

  void TearDown() override {
    for (ServiceProcess& s : service_) {
      if (s.Pid() <= 0) continue;
      int status = s.Stop(SIGTERM, 20);
      EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM ends it with 0";
    }
    db_.Stop();
    std::filesystem::remove_all(folder_);
  }

  std::string     folder_;  // the services' logs
  ScratchPostgres db_;
  ServiceProcess  service_[2];
};

// Submission i goes to process i mod 2 with a score above every earlier
// one, so its reply must list submissions i, i-1, ... i-4 in that order:
// half of them committed by the other process.
TEST_F(TwoServices, EveryReplyShowsWhatTheOtherProcessCommitted) {
  for (int i = 0; i < 30; ++i) {
    const std::string name = "Alt " + std::to_string(i);
    RawReply r = Exchange(service_[i % 2].Port(), GetRequest(TargetFor(NumberedSubmission(i, name, {100 + i, 0, 0}))));
    ASSERT_EQ(r.status, 200) << r.text;
    std::vector<std::string> items = SplitItems(r.body);
    ASSERT_GE(items.size(), 67u) << r.body;
    for (int k = 0; k < 5; ++k) {
      const bool shown = i - k >= 0;
      EXPECT_EQ(items[NameItem(1, k)], shown ? Padded("Alt " + std::to_string(i - k)) : "")
          << "request " << i << " rank " << k;
      EXPECT_EQ(items[ScoreItem(1, k)], std::to_string(shown ? 100 + i - k : 0)) << "request " << i << " rank " << k;
    }
  }
}

// Four clients at once, two on each process, each with its own id and
// rising scores: a reply's best score is never below the highest score
// that either process acknowledged before its request went out.
TEST_F(TwoServices, ConcurrentClientsNeverSeeAnOlderBoard) {
  const int kClients = 4, kRequests = 25;
  std::atomic<long> nextScore{1000};
  std::atomic<long> acknowledged{0};  // highest score answered 200 so far
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    const unsigned short port = service_[c % 2].Port();
    std::vector<std::string> targets;  // made here: the scramble's globals are not thread-safe
    std::vector<long> scores;
    for (int i = 0; i < kRequests; ++i) {
      scores.push_back(nextScore++);
      targets.push_back(TargetFor(NumberedSubmission(1000 + c, "Client " + std::to_string(c), {scores.back(), 0, 0})));
    }
    clients.emplace_back([&, port, targets, scores] {
      for (int i = 0; i < kRequests; ++i) {
        const long before = acknowledged.load();
        RawReply r = Exchange(port, GetRequest(targets[i]));
        std::vector<std::string> items = SplitItems(r.body);
        if (r.status != 200 || items.size() < 67) {
          ++failures;
          continue;
        }
        const long top = atol(items[ScoreItem(1, 0)].c_str());
        if (top < before) ++failures;
        long seen = acknowledged.load();
        while (seen < scores[i] && !acknowledged.compare_exchange_weak(seen, scores[i])) {
        }
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(acknowledged, nextScore - 1) << "the last score was acknowledged";
}

}  // namespace

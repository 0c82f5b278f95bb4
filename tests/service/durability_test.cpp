// Kill -9 under load: the SQLite-backed service is killed 20 times while
// clients submit; afterwards every submission that was answered 200 is in
// the store (its audit row and its best score) and the file passes SQLite's
// integrity check. A 200 is sent only after the commit, so nothing may be
// missing, whatever the moment of the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "tests/service/service_process.h"

namespace {

const int kRounds = 20;
const int kClients = 6;           // connections at once
const int kTargetsPerClient = 150;  // more than a round can send

struct Acked {
  std::string user;
  long long   score;
};

class Durability : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/hwkill-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
};

TEST_F(Durability, AcknowledgedSubmissionsSurviveKillNine) {
  const std::string db = folder_ + "/scores.db";
  const std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--store", "sqlite:" + db,
                                         "--rate-address", "off", "--rate-user", "off"};
  std::mt19937 rng(20261212);
  std::vector<Acked> acked;
  std::mutex ackedLock;
  long next = 0;  // user id counter: every submission has its own id

  for (int round = 0; round < kRounds; ++round) {
    ServiceProcess service;
    std::string error;
    ASSERT_TRUE(service.Start(args, folder_ + "/service.log", &error)) << "round " << round << ": " << error;

    // Made before the clients start: the game's scramble keeps globals.
    std::vector<std::vector<Acked>> work(kClients);
    std::vector<std::vector<std::string>> targets(kClients);
    for (int c = 0; c < kClients; ++c) {
      for (int i = 0; i < kTargetsPerClient; ++i, ++next) {
        const Submission s = NumberedSubmission(next, "Kill " + std::to_string(round), {1 + next % 900000, 0, 0});
        work[c].push_back({s.userId, s.scores[0].score});
        targets[c].push_back(TargetFor(s));
      }
    }
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c, port = service.Port()] {
        for (int i = 0; i < kTargetsPerClient; ++i) {
          RawReply r = Exchange(port, GetRequest(targets[c][i]), 5);
          if (r.status == 0) return;  // the service is gone
          if (r.status == 200) {
            std::lock_guard<std::mutex> hold(ackedLock);
            acked.push_back(work[c][i]);
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 400)(rng)));
    service.Stop(SIGKILL, 10);
    for (std::thread& t : clients) t.join();
  }
  ASSERT_GE(acked.size(), static_cast<size_t>(kRounds)) << "the kills must land under load";

  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(conn, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);

  sqlite3_stmt* find = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(conn,
                               "SELECT (SELECT count(*) FROM submissions s WHERE s.user_id = ?1),"
                               " (SELECT score FROM best b WHERE b.game = 504 AND b.type = 1 AND b.user_id = ?1)",
                               -1, &find, nullptr),
            SQLITE_OK);
  int missing = 0;
  for (const Acked& a : acked) {
    sqlite3_bind_text(find, 1, a.user.c_str(), -1, SQLITE_TRANSIENT);
    bool found = sqlite3_step(find) == SQLITE_ROW && sqlite3_column_int64(find, 0) == 1 &&
                 sqlite3_column_int64(find, 1) == a.score;
    sqlite3_reset(find);
    if (!found && ++missing <= 5) ADD_FAILURE() << "acknowledged but not stored: " << a.user << " " << a.score;
  }
  sqlite3_finalize(find);
  sqlite3_close(conn);
  EXPECT_EQ(missing, 0) << "of " << acked.size() << " acknowledged submissions";
}

}  // namespace

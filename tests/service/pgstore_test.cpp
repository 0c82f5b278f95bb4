// What only the PostgreSQL store meets, against a real server that the test
// starts itself (ScratchPostgres): batches spread by one SQL statement
// (one id several times, names with quotes, braces and backslashes),
// writers whose commits land out of order, writers at once on the same rows,
// processes creating the schema together, a session the server drops, and
// errors that must not echo a password. The scoring rules common to every
// store run on this store too, in store_test.
#include "service/pgstore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pqxx/pqxx>
#include <thread>

#include "service/store.h"
#include "tests/service/scratch_postgres.h"

#if defined(__SANITIZE_ADDRESS__)
// libpqxx 6.4 drops the libpq result of a prepared statement whose
// connection broke (it throws before taking ownership): a few KiB per lost
// connection, in the library, which ReconnectsAfterTheServerDropsTheSession
// provokes on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:pqxx::connection_base::exec_prepared\n"; }
#endif

namespace {

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

Submission Sub(int64_t received, const std::string& user, const std::string& name, std::vector<int64_t> scores,
               int game = 504) {
  Submission s{received, "127.0.0.1", game, user, name, 1, 0, {}};
  for (int64_t v : scores) s.scores.push_back({v, 0});
  return s;
}

// A board row as the tests compare it.
struct Row {
  std::string user;
  std::string name;
  int64_t     score;
  int64_t     achieved;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << "{" << r.user << ", \"" << r.name << "\", " << r.score << ", " << r.achieved << "}";
}

std::vector<Row> Board(ScoreStore& store, int game, int type, int count = 5) {
  std::vector<BoardEntry> entries;
  std::string error;
  EXPECT_TRUE(store.ReadBoard(game, type, count, &entries, &error)) << error;
  std::vector<Row> rows;
  for (const BoardEntry& e : entries) rows.push_back({e.userId, e.name, e.score, e.achieved});
  return rows;
}

const char kAda[] = "20261208130509001";
const char kBob[] = "20261208130509002";
const char kCyd[] = "20261208130509003";

// ---------------------------------------------------------------------------
// Only a shared database
// ---------------------------------------------------------------------------

class SharedPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    url_ = ScratchDatabase(&error);
    ASSERT_FALSE(url_.empty()) << error;
  }

  std::unique_ptr<ScoreStore> Open() {
    std::string error;
    std::unique_ptr<ScoreStore> store = OpenStore(url_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  std::string url_;
};

// One batch is one statement, which may write each row only once: ids
// repeated within a batch, and names that JSON and SQL both treat specially.
TEST_F(SharedPostgres, BatchesWithRepeatedIdsAndSpecialNames) {
  const struct {
    const char*             what;
    std::vector<Submission> batch;
    int                     type;
    std::vector<Row>        board;
  } cases[] = {
      {"one id three times: best score, latest name",
       {Sub(10, kAda, "First", {30, 0, 0}), Sub(11, kAda, "Second", {60, 0, 0}), Sub(12, kAda, "Third", {45, 0, 0})},
       1,
       {{kAda, "Third", 60, 11}}},
      {"a tie within the batch keeps the earlier",
       {Sub(20, kBob, "Bob", {0, 8, 0}), Sub(21, kBob, "Bob", {0, 8, 0})},
       2,
       {{kBob, "Bob", 8, 20}}},
      {"names as sent", {Sub(30, kCyd, "a\"b\\c'{}%;--", {0, 0, 9})}, 3, {{kCyd, "a\"b\\c'{}%;--", 9, 30}}},
  };
  std::unique_ptr<ScoreStore> store = Open();
  ASSERT_NE(store, nullptr);
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(store->Commit(c.batch, &error)) << c.what << ": " << error;
    EXPECT_EQ(Board(*store, 504, c.type), c.board) << c.what;
  }
  pqxx::connection conn(url_);
  pqxx::nontransaction tx(conn);
  EXPECT_EQ(tx.exec1("SELECT count(*) FROM submissions")[0].as<long>(), 6) << "one audit row per submission";
}

// Two processes' batches commit in the opposite order of their times: the
// rules still follow the times.
TEST_F(SharedPostgres, RulesFollowReceivedTimesNotCommitOrder) {
  std::unique_ptr<ScoreStore> early = Open(), late = Open();
  ASSERT_TRUE(early && late);
  EXPECT_TRUE(early->Shared());
  std::string error;
  ASSERT_TRUE(late->Commit(std::vector{Sub(200, kAda, "New name", {70, 0, 0})}, &error)) << error;
  ASSERT_TRUE(early->Commit(std::vector{Sub(100, kAda, "Old name", {70, 0, 0})}, &error)) << error;
  EXPECT_EQ(Board(*late, 504, 1), (std::vector<Row>{{kAda, "New name", 70, 100}}));
}

// Four writers at once, each batch touching the same ids in its own order:
// nothing fails (lock order, retries), nothing is lost, and each best is the
// highest score sent for it.
TEST_F(SharedPostgres, ConcurrentWritersLoseNothing) {
  const int kWriters = 4, kBatches = 40, kIds = 12;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      std::unique_ptr<ScoreStore> store = Open();
      if (!store) return ++failures, void();
      for (int b = 0; b < kBatches; ++b) {
        std::vector<Submission> batch;
        for (int k = 0; k < kIds; ++k) {
          int id = (w % 2 == 0) ? k : kIds - 1 - k;  // opposite orders
          int64_t score = 1 + (b * 7 + id * 13 + w * 5) % 1000;
          batch.push_back(Sub(1000000 * w + 1000 * b + k, "202612081305090" + std::to_string(10 + id), "W",
                              {score, 0, 0}));
        }
        std::string error;
        if (!store->Commit(batch, &error)) {
          ADD_FAILURE() << error;
          ++failures;
        }
      }
    });
  }
  for (std::thread& t : writers) t.join();
  ASSERT_EQ(failures, 0);

  pqxx::connection c(url_);
  pqxx::nontransaction tx(c);
  EXPECT_EQ(tx.exec1("SELECT count(*) FROM submissions")[0].as<long>(), long{kWriters * kBatches * kIds});
  for (int id = 0; id < kIds; ++id) {
    int64_t expected = 0;
    for (int w = 0; w < kWriters; ++w) {
      for (int b = 0; b < kBatches; ++b) expected = std::max<int64_t>(expected, 1 + (b * 7 + id * 13 + w * 5) % 1000);
    }
    const std::string user = "202612081305090" + std::to_string(10 + id);
    EXPECT_EQ(tx.exec1("SELECT score FROM best WHERE game = 504 AND type = 1 AND user_id = '" + user + "'")[0]
                  .as<int64_t>(),
              expected)
        << user;
  }
}

// Service processes that start together all create the schema at once.
TEST_F(SharedPostgres, ProcessesStartingTogetherAllOpen) {
  std::atomic<int> opened{0};
  std::vector<std::thread> starters;
  for (int i = 0; i < 4; ++i) {
    starters.emplace_back([&] {
      std::string error;
      if (OpenStore(url_, &error)) {
        ++opened;
      } else {
        ADD_FAILURE() << error;
      }
    });
  }
  for (std::thread& t : starters) t.join();
  EXPECT_EQ(opened, 4);
}

// The server ends the store's session (a restart, an administrator): at most
// the call that finds out fails, and the store connects again by itself.
TEST_F(SharedPostgres, ReconnectsAfterTheServerDropsTheSession) {
  std::unique_ptr<ScoreStore> store = Open();
  ASSERT_NE(store, nullptr);
  std::string error;
  ASSERT_TRUE(store->Commit(std::vector{Sub(10, kAda, "Ada", {10, 0, 0})}, &error)) << error;
  {
    pqxx::connection admin(url_);
    pqxx::nontransaction tx(admin);
    tx.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE datname = current_database() AND pid <> pg_backend_pid()");
  }
  bool first = store->Commit(std::vector{Sub(20, kAda, "Ada", {20, 0, 0})}, &error);
  if (!first) {
    EXPECT_NE(error.find("connection"), std::string::npos) << error;
  }
  ASSERT_TRUE(store->Commit(std::vector{Sub(30, kAda, "Ada", {30, 0, 0})}, &error)) << error;
  EXPECT_EQ(Board(*store, 504, 1), (std::vector<Row>{{kAda, "Ada", 30, 30}}));
}

// A store that cannot be opened says why, and never repeats the password
// of its URL (the service logs the error).
TEST_F(SharedPostgres, OpenFailuresNameTheCauseWithoutThePassword) {
  const std::string socket = url_.substr(url_.find("?host=") + 6);
  const struct {
    std::string url;
    const char* cause;
  } cases[] = {
      {"postgresql://postgres:hunter2@/no_such_database?host=" + socket, "no_such_database"},
      {"postgresql://postgres:hunter2@/scores?host=/nonexistent-folder", "connect"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(OpenStore(c.url, &error), nullptr) << c.url;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  }
}

}  // namespace

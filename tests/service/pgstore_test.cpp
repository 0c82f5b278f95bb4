// The PostgreSQL store against a real server that the test starts itself
// (ScratchPostgres), held to the same contract as the embedded store: the
// contract cases run on both, so the two can never drift. Then what only a
// shared database meets: writers whose commits land out of order, writers
// at once on the same rows, processes creating the schema together, a
// connection the server drops, and errors that must not echo a password.
#include "service/pgstore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <pqxx/pqxx>
#include <thread>

#include "service/store.h"
#include "tests/service/scratch_postgres.h"

namespace {

// ---------------------------------------------------------------------------
// One private server per test process, started by the first test that
// needs it and stopped when the process's tests are done.
// ---------------------------------------------------------------------------

ScratchPostgres& Server() {
  static ScratchPostgres server;
  return server;
}

class ServerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { Server().Stop(); }
};
[[maybe_unused]] ::testing::Environment* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// A new empty database on the shared server; fails the test when the
// server cannot be had.
std::string NewDatabase() {
  static int count = 0;
  std::string error;
  if (!Server().Running() && !Server().Start(ScratchPostgres::Sync::Fast, &error)) {
    ADD_FAILURE() << "cannot start PostgreSQL: " << error;
    return "";
  }
  std::string url = Server().CreateDatabase("scores" + std::to_string(++count), &error);
  EXPECT_FALSE(url.empty()) << error;
  return url;
}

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
// The contract, on both stores
// ---------------------------------------------------------------------------

enum class Kind { Sqlite, Postgres };

class StoreContract : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Sqlite) {
      char folder[] = "/tmp/hwstore-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      folder_ = folder;
      url_ = "sqlite:" + folder_ + "/scores.db";
    } else {
      url_ = NewDatabase();
      ASSERT_FALSE(url_.empty());
    }
    store_ = Open();
    ASSERT_NE(store_, nullptr);
  }

  void TearDown() override {
    store_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    folder_.clear();
  }

  std::unique_ptr<ScoreStore> Open() {
    std::string error;
    std::unique_ptr<ScoreStore> store = OpenStore(url_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  void Commit(std::vector<Submission> batch) {
    std::string error;
    ASSERT_TRUE(store_->Commit(batch, &error)) << error;
  }

  long AuditRows() {
    if (GetParam() == Kind::Postgres) {
      pqxx::connection c(url_);
      pqxx::nontransaction tx(c);
      return tx.exec1("SELECT count(*) FROM submissions")[0].as<long>();
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder_ + "/scores.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM submissions", -1, &q, nullptr);
    long n = q && sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
    sqlite3_finalize(q);
    sqlite3_close(db);
    return n;
  }

  std::string                 folder_;  // the SQLite file's folder
  std::string                 url_;     // the store under test
  std::unique_ptr<ScoreStore> store_;
};

// Each case: batches committed in order, then board (504, type) expected.
struct RuleCase {
  const char*                          name;
  std::vector<std::vector<Submission>> batches;
  int                                  type;
  std::vector<Row>                     board;
};

const RuleCase kRuleCases[] = {
    {"HigherScoreReplaces", {{Sub(10, kAda, "Ada", {50, 0, 0})}, {Sub(20, kAda, "Ada", {70, 0, 0})}}, 1,
     {{kAda, "Ada", 70, 20}}},
    {"LowerScoreNeverReplaces", {{Sub(10, kAda, "Ada", {70, 0, 0})}, {Sub(20, kAda, "Ada", {50, 0, 0})}}, 1,
     {{kAda, "Ada", 70, 10}}},
    {"EqualScoreKeepsTheEarlierTime", {{Sub(10, kAda, "Ada", {70, 0, 0})}, {Sub(20, kAda, "Ada", {70, 0, 0})}}, 1,
     {{kAda, "Ada", 70, 10}}},
    {"TieRanksTheEarlierFirst",
     {{Sub(10, kBob, "Bob", {70, 0, 0})}, {Sub(20, kAda, "Ada", {70, 0, 0})}, {Sub(30, kCyd, "Cyd", {90, 0, 0})}},
     1,
     {{kCyd, "Cyd", 90, 30}, {kBob, "Bob", 70, 10}, {kAda, "Ada", 70, 20}}},
    {"LatestNameOnEveryBoard",
     {{Sub(10, kAda, "Ada", {0, 40, 0})}, {Sub(20, kAda, "Ada Lovelace", {0, 10, 0})}}, 2,
     {{kAda, "Ada Lovelace", 40, 10}}},
    {"ZeroMakesNoRow", {{Sub(10, kAda, "Ada", {0, 5, 0})}}, 1, {}},
    {"OneIdTwiceInABatch",
     {{Sub(10, kAda, "First", {30, 0, 8}), Sub(11, kAda, "Second", {60, 0, 8}), Sub(12, kAda, "Third", {45, 0, 8})}},
     1,
     {{kAda, "Third", 60, 11}}},
    {"TieTwiceInABatchKeepsTheFirst",
     {{Sub(10, kAda, "Ada", {0, 0, 8}), Sub(11, kAda, "Ada", {0, 0, 8})}}, 3,
     {{kAda, "Ada", 8, 10}}},
    {"OtherGamesStayApart",
     {{Sub(10, kAda, "Ada", {70, 0, 0}, 77), Sub(11, kBob, "Bob", {20, 0, 0})}}, 1,
     {{kBob, "Bob", 20, 11}}},
    {"NamesWithQuotesStayAsSent",
     {{Sub(10, kAda, "a\"b\\c'{}%;--", {70, 0, 0})}}, 1,
     {{kAda, "a\"b\\c'{}%;--", 70, 10}}},
};

TEST_P(StoreContract, ScoringRules) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh store for every case
    SetUp();
    long submissions = 0;
    for (const std::vector<Submission>& batch : c.batches) {
      Commit(batch);
      submissions += static_cast<long>(batch.size());
    }
    EXPECT_EQ(Board(*store_, 504, c.type), c.board);
    EXPECT_EQ(AuditRows(), submissions) << "every accepted submission has its audit row";
  }
}

TEST_P(StoreContract, BoardIsTheTopCountAndSurvivesReopening) {
  std::vector<Submission> batch;
  for (int i = 0; i < 8; ++i) {
    batch.push_back(Sub(100 + i, "2026120813050900" + std::to_string(i), "P" + std::to_string(i), {10 * i, 0, 0}));
  }
  Commit(batch);
  const std::vector<Row> top = {{"20261208130509007", "P7", 70, 107},
                                {"20261208130509006", "P6", 60, 106},
                                {"20261208130509005", "P5", 50, 105}};
  EXPECT_EQ(Board(*store_, 504, 1, 3), top);
  store_.reset();  // the embedded store holds its file until closed
  store_ = Open();
  ASSERT_NE(store_, nullptr);
  EXPECT_EQ(Board(*store_, 504, 1, 3), top);
  EXPECT_EQ(Board(*store_, 504, 1, 20).size(), 7u) << "the zero of P0 made no row";
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const ::testing::TestParamInfo<Kind>& p) {
                           return p.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

// ---------------------------------------------------------------------------
// Only a shared database
// ---------------------------------------------------------------------------

class SharedPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = NewDatabase();
    ASSERT_FALSE(url_.empty());
  }

  std::unique_ptr<ScoreStore> Open() {
    std::string error;
    std::unique_ptr<ScoreStore> store = OpenStore(url_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  std::string url_;
};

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
  const std::string socket = Server().SocketDir();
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

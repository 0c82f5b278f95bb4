// test-label: unit tsan
// The scoring rules on a real store, and the writer's in-memory boards
// against what the store says after every batch. The store is named by URL,
// so other kinds of store run the same cases.
#include "service/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <random>

#include "service/codec.h"
#include "service/writer.h"
#include "tests/service/scratch_postgres.h"
#include "tests/service/service_fixture.h"

namespace {

// A kind of store under test: the URL of a fresh, empty store of that kind.
struct StoreKindUnderTest {
  const char* name;
  std::string (*url)(const std::string& scratchFolder);
};

std::string SqliteUrl(const std::string& folder) { return "sqlite:" + folder + "/scores.db"; }
// A new database on a private PostgreSQL server that this process starts.
std::string PostgresUrl(const std::string&) {
  std::string error;
  const std::string url = ScratchDatabase(&error);
  EXPECT_FALSE(url.empty()) << error;
  return url;
}

class StoreRules : public ::testing::TestWithParam<StoreKindUnderTest> {
 protected:
  ScratchFolder folder;
  std::string url = GetParam().url(folder.path());

  std::unique_ptr<ScoreStore> Open() {
    std::string error;
    std::unique_ptr<ScoreStore> store = OpenStore(url, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }
};

Submission Make(const char* id, const char* name, std::vector<int64_t> scores, int64_t received) {
  Submission s = ValidSubmission();
  s.userId = id;
  s.name = name;
  s.scores.clear();
  for (int64_t v : scores) s.scores.push_back({v, 0});
  s.received = received;
  return s;
}

std::string BoardText(ScoreStore& store, int type) {
  std::vector<BoardEntry> board;
  std::string error;
  EXPECT_TRUE(store.ReadBoard(504, type, 5, &board, &error)) << error;
  std::string text;
  for (const BoardEntry& e : board) text += e.name.substr(0, e.name.find(' ')) + "=" + std::to_string(e.score) + " ";
  return text;
}

const char kA[] = "20261212130509001";
const char kB[] = "20261212130509002";
const char kC[] = "20261212130509003";

// Each step commits one batch, then checks the boards of types 1 and 2.
TEST_P(StoreRules, BestScoreTiesAndLatestName) {
  struct Step {
    const char*             what;
    std::vector<Submission> batch;
    const char*             board1;
    const char*             board2;
  };
  const Step steps[] = {
      {"first score; a zero makes no row", {Make(kA, "Ann", {100, 0, 0}, 1)}, "Ann=100 ", ""},
      {"an equal score later ranks after", {Make(kB, "Bob", {100, 7, 0}, 2)}, "Ann=100 Bob=100 ", "Bob=7 "},
      {"lower score keeps the best, new name shows",
       {Make(kA, "Anna", {50, 0, 0}, 3)}, "Anna=100 Bob=100 ", "Bob=7 "},
      {"an equal score again keeps the earlier time", {Make(kA, "Anna", {100, 0, 0}, 4)},
       "Anna=100 Bob=100 ", "Bob=7 "},
      {"a batch: higher, then lower, of one id",
       {Make(kC, "Cy", {200, 1, 0}, 5), Make(kC, "Cyd", {150, 9, 0}, 6)}, "Cyd=200 Anna=100 Bob=100 ",
       "Cyd=9 Bob=7 "},
      {"the name follows the latest submission on every board", {Make(kB, "Ben", {0, 0, 0}, 7)},
       "Cyd=200 Anna=100 Ben=100 ", "Cyd=9 Ben=7 "},
  };
  std::unique_ptr<ScoreStore> store = Open();
  int submissions = 0;
  for (const Step& step : steps) {
    std::string error;
    ASSERT_TRUE(store->Commit(step.batch, &error)) << error;
    submissions += static_cast<int>(step.batch.size());
    EXPECT_EQ(BoardText(*store, 1), step.board1) << step.what;
    EXPECT_EQ(BoardText(*store, 2), step.board2) << step.what;
  }
  if (url.rfind("sqlite:", 0) == 0) {  // the audit table, read beside the store
    EXPECT_EQ(CountRows(url.substr(7), "submissions"), submissions);
  }
}

using SqliteStoreTest = StoreRules;

TEST_P(SqliteStoreTest, OneServiceOwnsTheFileAndBoardsComeBackAfterAReopen) {
  std::unique_ptr<ScoreStore> store = Open();
  std::string error;
  ASSERT_TRUE(store->Commit(std::vector<Submission>{Make(kA, "Ann", {10, 20, 30}, 1)}, &error));
  EXPECT_FALSE(OpenStore(url, &error));
  EXPECT_NE(error.find("another score service"), std::string::npos) << error;
  store.reset();
  store = Open();
  EXPECT_EQ(BoardText(*store, 3), "Ann=30 ");
}

// Commits that keep coming never let the write-ahead log grow without
// bound: checkpoints copy it back while they go on. 200 batches of 64 new
// players leave about 100 MB of log without any checkpoint.
TEST_P(SqliteStoreTest, TheLogStaysBoundedWhileCommitsGoOn) {
  std::unique_ptr<ScoreStore> store = Open();
  std::mt19937 rng(11);
  std::string error;
  int64_t received = 0;
  std::vector<Submission> batch;
  for (int b = 0; b < 200; ++b) {
    batch.clear();
    for (int i = 0; i < 64; ++i) {
      char id[18];
      std::snprintf(id, sizeof id, "20261212%09u", static_cast<unsigned>(rng() % 1000000000));
      const int64_t score = 1 + rng() % 1000000;
      batch.push_back(Make(id, "Player       ", {score, score / 2, score / 3}, ++received));
    }
    ASSERT_TRUE(store->Commit(batch, &error)) << error;
  }
  EXPECT_LT(std::filesystem::file_size(url.substr(7) + "-wal"), 45u * 1000 * 1000);
}

// Random submissions in batches through the writer: after every batch the
// reply it hands out equals the boards read back from the store.
TEST_P(StoreRules, WriterBoardsMatchTheStoreAfterEveryBatch) {
  std::unique_ptr<ScoreStore> store = Open();
  const std::vector<GameConfig> games = DefaultOptions("/tmp").games;
  ScoreWriter writer(store.get(), games, 8);
  std::string error;
  ASSERT_TRUE(writer.Start(&error)) << error;
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    const int n = 1 + static_cast<int>(rng() % 12);
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < n; ++i) {
      Submission s = ValidSubmission();
      s.userId = "202612121305090" + std::to_string(10 + rng() % 20);
      s.name = "P" + std::to_string(rng() % 1000) + std::string(12, ' ');
      s.name.resize(13);
      // Few distinct values, so ties are frequent.
      for (SubmittedScore& p : s.scores) p.score = rng() % 4 == 0 ? 0 : 10 * (rng() % 15);
      auto done = std::make_shared<std::promise<std::string>>();
      replies.push_back(done->get_future());
      writer.Submit(s, [done](bool stored, const ScoreWriter::Body& body) { done->set_value(stored ? *body : "failed"); });
    }
    std::string last;
    for (auto& r : replies) last = r.get();
    // The writer is idle now: the store may be read from this thread.
    std::vector<std::vector<BoardEntry>> boards(3);
    for (int t = 0; t < 3; ++t) ASSERT_TRUE(store->ReadBoard(504, t + 1, 5, &boards[t], &error));
    ASSERT_EQ(last, EncodeReply(boards)) << "round " << round;
  }
  writer.Stop();
}

// The start line names the store by its URL: passwords never reach the log.
TEST(StoreUrlForLog, HidesPasswordsOnly) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"sqlite:/home/ann/.local/share/huddlewick/scores.db", "sqlite:/home/ann/.local/share/huddlewick/scores.db"},
      {"postgresql://scores:hunter2@db.example:5432/scores", "postgresql://scores:***@db.example:5432/scores"},
      {"postgres://scores:p@ss:w0rd@db/scores?sslmode=require", "postgres://scores:***@db/scores?sslmode=require"},
      {"postgresql://scores@db/scores?sslmode=require&password=hunter2&connect_timeout=3",
       "postgresql://scores@db/scores?sslmode=require&password=***&connect_timeout=3"},
      {"postgresql://scores@/scores?password=hunter2", "postgresql://scores@/scores?password=***"},
      {"postgresql:///scores?host=/run/postgresql", "postgresql:///scores?host=/run/postgresql"},
      {"postgresql://db/mail@home", "postgresql://db/mail@home"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoreUrlForLog(c.url), c.logged) << c.url;
}

const StoreKindUnderTest kSqlite{"sqlite", SqliteUrl};
const StoreKindUnderTest kPostgres{"postgres", PostgresUrl};
auto KindName = [](const ::testing::TestParamInfo<StoreKindUnderTest>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Store, StoreRules, ::testing::Values(kSqlite, kPostgres), KindName);
INSTANTIATE_TEST_SUITE_P(Store, SqliteStoreTest, ::testing::Values(kSqlite), KindName);

}  // namespace

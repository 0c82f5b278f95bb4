// The embedded SQLite store (see sqlitestore.h). Statements are prepared
// once at Open and reused for every batch.
//
// Checkpoints. Copying the write-ahead log back into the database file is
// left to a thread of its own on a second connection, so a commit never
// waits for it: after each commit SQLite reports the log's length, and past
// kCheckpointFrames the checkpoint thread is woken. Its passive checkpoint
// runs beside the writer's next commits; once it has caught up, the next
// transaction starts the log from its beginning again. Should it fall far
// behind (kInlineCheckpointFrames), the writer checkpoints itself, which
// bounds the log.
#include "service/sqlitestore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const int kCheckpointFrames = 1000;         // log pages that wake the checkpoint thread
const int kInlineCheckpointFrames = 10000;  // log pages past which the writer checkpoints itself
const int kCacheKiB = 8192;                 // page cache of the writer's connection

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS best("
    "  game INTEGER NOT NULL, type INTEGER NOT NULL, user_id TEXT NOT NULL,"
    "  score INTEGER NOT NULL, achieved INTEGER NOT NULL,"
    "  PRIMARY KEY(game, type, user_id)) WITHOUT ROWID;"
    // No ranking index: the boards are read by ranking only at start (one
    // pass over each board's rows), and an index would add a page write
    // to every new best. Files made before drop theirs.
    "DROP INDEX IF EXISTS best_rank;"
    "CREATE TABLE IF NOT EXISTS players("
    "  game INTEGER NOT NULL, user_id TEXT NOT NULL, name TEXT NOT NULL,"
    "  PRIMARY KEY(game, user_id)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS submissions("
    "  id INTEGER PRIMARY KEY, received INTEGER NOT NULL, peer TEXT NOT NULL,"
    "  game INTEGER NOT NULL, user_id TEXT NOT NULL, name TEXT NOT NULL,"
    "  version INTEGER NOT NULL, mode INTEGER NOT NULL, scores TEXT NOT NULL);";

// Prepared statements, by index into SqliteStore::m_stmt.
enum Stmt { STMT_BEGIN, STMT_COMMIT, STMT_ROLLBACK, STMT_BEST, STMT_PLAYER, STMT_AUDIT, STMT_BOARD, STMT_COUNT };
const char* const kStmtText[] = {
    /* STMT_BEGIN    */ "BEGIN IMMEDIATE",
    /* STMT_COMMIT   */ "COMMIT",
    /* STMT_ROLLBACK */ "ROLLBACK",
    // A lower or equal score leaves the row, and so its `achieved`, alone.
    /* STMT_BEST     */ "INSERT INTO best(game, type, user_id, score, achieved) VALUES(?1, ?2, ?3, ?4, ?5) "
                        "ON CONFLICT(game, type, user_id) DO UPDATE SET score = excluded.score, "
                        "achieved = excluded.achieved WHERE excluded.score > best.score",
    // Batches arrive in `received` order, so the last write is the latest name.
    // An unchanged name (the usual case) leaves its page clean, so it adds
    // nothing to the log.
    /* STMT_PLAYER   */ "INSERT INTO players(game, user_id, name) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(game, user_id) DO UPDATE SET name = excluded.name "
                        "WHERE excluded.name <> players.name",
    /* STMT_AUDIT    */ "INSERT INTO submissions(received, peer, game, user_id, name, version, mode, scores) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    /* STMT_BOARD    */ "SELECT b.user_id, p.name, b.score, b.achieved FROM best b "
                        "JOIN players p ON p.game = b.game AND p.user_id = b.user_id "
                        "WHERE b.game = ?1 AND b.type = ?2 "
                        "ORDER BY b.score DESC, b.achieved, b.user_id LIMIT ?3",
};
static_assert(sizeof(kStmtText) / sizeof(kStmtText[0]) == STMT_COUNT);

// The audit row's score text: "score extra" pairs separated by ";".
std::string ScoresText(const Submission& s) {
  std::string text;
  for (const SubmittedScore& p : s.scores) {
    if (!text.empty()) text += ';';
    text += std::to_string(p.score) + ' ' + std::to_string(p.extra);
  }
  return text;
}

class SqliteStore : public ScoreStore {
 public:
  explicit SqliteStore(const std::string& path) : m_path(path) {}
  ~SqliteStore() override;

  bool Open(std::string* error) override;
  bool Commit(std::span<const Submission> batch, std::string* error) override;
  bool ReadBoard(int game, int type, int count, std::vector<BoardEntry>* out,
                 std::string* error) override;
  bool Shared() const override { return false; }

 private:
  bool Fail(std::string* error, const std::string& what);  // sets *error, returns false
  bool Run(Stmt s);                                         // steps a statement without rows
  bool Insert(const Submission& s);
  static int OnCommitted(void* self, sqlite3* db, const char* name, int frames);  // the log hook
  void Checkpoints();                                       // the checkpoint thread's loop

  std::string             m_path;                    // the database file
  int                     m_lock = -1;               // descriptor holding the advisory lock
  sqlite3*                m_db = nullptr;            // the writer's connection
  sqlite3_stmt*           m_stmt[STMT_COUNT] = {};   // prepared at Open
  sqlite3*                m_checkpointDb = nullptr;  // the checkpoint thread's connection
  std::thread             m_checkpointer;            // runs Checkpoints
  std::mutex              m_checkpointLock;          // guards the two flags below
  std::condition_variable m_checkpointWake;          // a checkpoint is due, or closing
  bool                    m_checkpointDue = false;   // set by the writer's commits
  bool                    m_closing = false;         // set by the destructor
};

SqliteStore::~SqliteStore() {
  if (m_checkpointer.joinable()) {
    {
      std::lock_guard<std::mutex> guard(m_checkpointLock);
      m_closing = true;
    }
    m_checkpointWake.notify_one();
    m_checkpointer.join();
  }
  if (m_checkpointDb) sqlite3_close(m_checkpointDb);
  for (sqlite3_stmt* s : m_stmt) sqlite3_finalize(s);
  if (m_db) sqlite3_close(m_db);  // the last connection checkpoints what is left
  if (m_lock >= 0) close(m_lock);  // releases the lock
}

int SqliteStore::OnCommitted(void* self, sqlite3* db, const char* name, int frames) {
  SqliteStore* store = static_cast<SqliteStore*>(self);
  if (frames >= kInlineCheckpointFrames) {
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else if (frames >= kCheckpointFrames) {
    {
      std::lock_guard<std::mutex> guard(store->m_checkpointLock);
      store->m_checkpointDue = true;
    }
    store->m_checkpointWake.notify_one();
  }
  return SQLITE_OK;  // a failed checkpoint is retried after a later commit
}

void SqliteStore::Checkpoints() {
  std::unique_lock<std::mutex> guard(m_checkpointLock);
  while (true) {
    m_checkpointWake.wait(guard, [&] { return m_checkpointDue || m_closing; });
    if (m_closing) return;
    m_checkpointDue = false;
    guard.unlock();
    sqlite3_wal_checkpoint_v2(m_checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    guard.lock();
  }
}

bool SqliteStore::Fail(std::string* error, const std::string& what) {
  *error = "sqlite " + m_path + ": " + what + (m_db ? std::string(": ") + sqlite3_errmsg(m_db) : "");
  return false;
}

bool SqliteStore::Open(std::string* error) {
  m_lock = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m_lock < 0) return Fail(error, "cannot open the file");
  if (flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
    return Fail(error, "another score service is using this file");
  }
  if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    return Fail(error, "cannot open the database");
  }
  // A reader (the sqlite3 shell, a test) may hold the file briefly.
  sqlite3_busy_timeout(m_db, 5000);
  char* message = nullptr;
  const std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") + kSchema;
  if (sqlite3_exec(m_db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    return Fail(error, "cannot set up the schema (" + text + ")");
  }
  // journal_mode=WAL answers with the mode it got; a file system without
  // shared memory stays in another mode, and then durability differs.
  sqlite3_stmt* mode = nullptr;
  sqlite3_prepare_v2(m_db, "PRAGMA journal_mode", -1, &mode, nullptr);
  bool wal = mode && sqlite3_step(mode) == SQLITE_ROW &&
             std::string(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
  sqlite3_finalize(mode);
  if (!wal) return Fail(error, "the file system does not allow write-ahead logging");

  const std::string tuning = "PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=-" + std::to_string(kCacheKiB) + ";";
  sqlite3_exec(m_db, tuning.c_str(), nullptr, nullptr, nullptr);
  if (sqlite3_open_v2(m_path.c_str(), &m_checkpointDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(m_checkpointDb, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(error, "cannot open the checkpoint connection");
  }
  sqlite3_wal_hook(m_db, OnCommitted, this);
  m_checkpointer = std::thread([this] { Checkpoints(); });
  for (int i = 0; i < STMT_COUNT; ++i) {
    if (sqlite3_prepare_v3(m_db, kStmtText[i], -1, SQLITE_PREPARE_PERSISTENT, &m_stmt[i], nullptr) !=
        SQLITE_OK) {
      return Fail(error, "cannot prepare a statement");
    }
  }
  return true;
}

bool SqliteStore::Run(Stmt s) {
  int rc = sqlite3_step(m_stmt[s]);
  sqlite3_reset(m_stmt[s]);
  return rc == SQLITE_DONE;
}

// Bound text stays alive until the statement has run: SQLITE_STATIC.
bool SqliteStore::Insert(const Submission& s) {
  sqlite3_stmt* audit = m_stmt[STMT_AUDIT];
  const std::string scores = ScoresText(s);
  sqlite3_bind_int64(audit, 1, s.received);
  sqlite3_bind_text(audit, 2, s.peer.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_int(audit, 3, s.game);
  sqlite3_bind_text(audit, 4, s.userId.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(audit, 5, s.name.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_int(audit, 6, s.version);
  sqlite3_bind_int(audit, 7, s.mode);
  sqlite3_bind_text(audit, 8, scores.c_str(), -1, SQLITE_STATIC);
  if (!Run(STMT_AUDIT)) return false;

  sqlite3_stmt* player = m_stmt[STMT_PLAYER];
  sqlite3_bind_int(player, 1, s.game);
  sqlite3_bind_text(player, 2, s.userId.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(player, 3, s.name.c_str(), -1, SQLITE_STATIC);
  if (!Run(STMT_PLAYER)) return false;

  sqlite3_stmt* best = m_stmt[STMT_BEST];
  for (size_t t = 0; t < s.scores.size(); ++t) {
    if (s.scores[t].score <= 0) continue;  // a zero makes no board row
    sqlite3_bind_int(best, 1, s.game);
    sqlite3_bind_int(best, 2, static_cast<int>(t) + 1);
    sqlite3_bind_text(best, 3, s.userId.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(best, 4, s.scores[t].score);
    sqlite3_bind_int64(best, 5, s.received);
    if (!Run(STMT_BEST)) return false;
  }
  return true;
}

bool SqliteStore::Commit(std::span<const Submission> batch, std::string* error) {
  if (!Run(STMT_BEGIN)) return Fail(error, "cannot begin a transaction");
  for (const Submission& s : batch) {
    if (!Insert(s)) {
      Fail(error, "cannot store a submission");
      Run(STMT_ROLLBACK);
      return false;
    }
  }
  if (!Run(STMT_COMMIT)) {
    Fail(error, "cannot commit");
    // A failed COMMIT may leave the transaction open; end it.
    if (!sqlite3_get_autocommit(m_db)) Run(STMT_ROLLBACK);
    return false;
  }
  return true;
}

bool SqliteStore::ReadBoard(int game, int type, int count, std::vector<BoardEntry>* out,
                            std::string* error) {
  sqlite3_stmt* q = m_stmt[STMT_BOARD];
  sqlite3_bind_int(q, 1, game);
  sqlite3_bind_int(q, 2, type);
  sqlite3_bind_int(q, 3, count);
  out->clear();
  int rc;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    out->push_back({reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(q, 1)),
                    sqlite3_column_int64(q, 2), sqlite3_column_int64(q, 3)});
  }
  sqlite3_reset(q);
  if (rc != SQLITE_DONE) return Fail(error, "cannot read a board");
  return true;
}

}  // namespace

std::unique_ptr<ScoreStore> MakeSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

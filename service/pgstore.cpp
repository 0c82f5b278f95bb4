// The PostgreSQL store (see pgstore.h), on libpqxx. Statements are
// prepared on every new connection and reused for every batch.
#include "service/pgstore.h"

#include <pqxx/pqxx>

#include <cstdio>

namespace {

// ---------------------------------------------------------------------------
// Tunables and SQL
// ---------------------------------------------------------------------------

const int kRetries = 3;  // tries of a batch that a deadlock or serialization failure rolled back
// A statement waiting longer (a lock held elsewhere, a stalled server) is
// cancelled and rolled back, so the writer reports a failure instead of
// holding every waiting client until its own deadline.
const char kStatementTimeout[] = "10s";

// Held while the schema is created, so processes starting at once do not
// race on CREATE TABLE ("Hudd" in ASCII).
const long long kSchemaLockKey = 0x48756464;

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS best("
    "  game integer NOT NULL, type integer NOT NULL, user_id text NOT NULL,"
    "  score bigint NOT NULL, achieved bigint NOT NULL,"
    "  PRIMARY KEY (game, type, user_id));"
    "CREATE INDEX IF NOT EXISTS best_rank ON best(game, type, score DESC, achieved, user_id);"
    "CREATE TABLE IF NOT EXISTS players("
    "  game integer NOT NULL, user_id text NOT NULL, name text NOT NULL, updated bigint NOT NULL,"
    "  PRIMARY KEY (game, user_id));"
    "CREATE TABLE IF NOT EXISTS submissions("
    "  id bigserial PRIMARY KEY, received bigint NOT NULL, peer text NOT NULL,"
    "  game integer NOT NULL, user_id text NOT NULL, name text NOT NULL,"
    "  version integer NOT NULL, mode integer NOT NULL, scores jsonb NOT NULL);";

// Prepared statements by name.
const char kCommitBatch[] = "commit_batch";
const char kReadBoard[] = "read_board";

// $1: the batch as a JSON array of submissions (see BatchJson). A batch may
// hold one id twice; each INSERT ... ON CONFLICT may touch a row only once,
// so each first keeps one row per key: the latest name, the best score
// (earliest on a tie). The unreferenced CTEs run after the main INSERT, and
// every statement writes in key order, so concurrent batches lock shared
// rows in one order.
const char kCommitBatchSql[] =
    "WITH batch AS ("
    "  SELECT * FROM json_to_recordset($1::json) AS x(received bigint, peer text, game integer,"
    "    user_id text, name text, version integer, mode integer, scores jsonb)"
    "), audit AS ("
    "  INSERT INTO submissions(received, peer, game, user_id, name, version, mode, scores)"
    "  SELECT received, peer, game, user_id, name, version, mode, scores FROM batch ORDER BY received"
    "), names AS ("
    "  INSERT INTO players AS p(game, user_id, name, updated)"
    "  SELECT DISTINCT ON (game, user_id) game, user_id, name, received FROM batch"
    "  ORDER BY game, user_id, received DESC"
    "  ON CONFLICT (game, user_id) DO UPDATE SET name = excluded.name, updated = excluded.updated"
    "  WHERE excluded.updated > p.updated"
    ") "
    "INSERT INTO best AS b(game, type, user_id, score, achieved)"
    " SELECT DISTINCT ON (batch.game, s.type, batch.user_id)"
    "   batch.game, s.type, batch.user_id, (s.pair->>0)::bigint, batch.received"
    " FROM batch, jsonb_array_elements(batch.scores) WITH ORDINALITY AS s(pair, type)"
    " WHERE (s.pair->>0)::bigint > 0"  // a zero makes no board row
    " ORDER BY batch.game, s.type, batch.user_id, (s.pair->>0)::bigint DESC, batch.received"
    " ON CONFLICT (game, type, user_id) DO UPDATE SET score = excluded.score, achieved = excluded.achieved"
    " WHERE excluded.score > b.score OR (excluded.score = b.score AND excluded.achieved < b.achieved)";

const char kReadBoardSql[] =
    "SELECT b.user_id, p.name, b.score, b.achieved FROM best b "
    "JOIN players p ON p.game = b.game AND p.user_id = b.user_id "
    "WHERE b.game = $1 AND b.type = $2 "
    "ORDER BY b.score DESC, b.achieved, b.user_id LIMIT $3";

// ---------------------------------------------------------------------------
// The batch as JSON
// ---------------------------------------------------------------------------

void AppendJsonString(std::string* out, const std::string& text) {
  *out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      *out += escaped;
    } else {
      *out += static_cast<char>(c);
    }
  }
  *out += '"';
}

// [{"received":..,"peer":"..","game":..,"user_id":"..","name":"..",
//   "version":..,"mode":..,"scores":[[score,extra],...]}, ...]
std::string BatchJson(std::span<const Submission> batch) {
  std::string json = "[";
  for (const Submission& s : batch) {
    if (json.size() > 1) json += ',';
    json += "{\"received\":" + std::to_string(s.received) + ",\"peer\":";
    AppendJsonString(&json, s.peer);
    json += ",\"game\":" + std::to_string(s.game) + ",\"user_id\":";
    AppendJsonString(&json, s.userId);
    json += ",\"name\":";
    AppendJsonString(&json, s.name);
    json += ",\"version\":" + std::to_string(s.version) + ",\"mode\":" + std::to_string(s.mode) + ",\"scores\":[";
    for (size_t t = 0; t < s.scores.size(); ++t) {
      if (t > 0) json += ',';
      json += "[" + std::to_string(s.scores[t].score) + "," + std::to_string(s.scores[t].extra) + "]";
    }
    json += "]}";
  }
  return json + "]";
}

// ---------------------------------------------------------------------------
// PostgresStore
// ---------------------------------------------------------------------------

class PostgresStore : public ScoreStore {
 public:
  explicit PostgresStore(const std::string& url) : m_url(url) {}

  bool Open(std::string* error) override;
  bool Commit(std::span<const Submission> batch, std::string* error) override;
  bool ReadBoard(int game, int type, int count, std::vector<BoardEntry>* out,
                 std::string* error) override;
  bool Shared() const override { return true; }

 private:
  bool Connect(std::string* error);  // (re)opens m_conn when it is missing or broken
  bool Fail(std::string* error, const std::string& what);  // sets *error, returns false

  std::string                        m_url;   // libpq connection URL
  std::unique_ptr<pqxx::connection>  m_conn;  // null until Open, and after a broken connection
};

bool PostgresStore::Fail(std::string* error, const std::string& what) {
  // The URL may hold a password: name the store by its kind only.
  *error = "postgresql: " + what;
  while (!error->empty() && error->back() == '\n') error->pop_back();
  return false;
}

bool PostgresStore::Connect(std::string* error) {
  if (m_conn && m_conn->is_open()) return true;
  m_conn.reset();
  try {
    auto conn = std::make_unique<pqxx::connection>(m_url);
    // The database or role may default to asynchronous commits; a reply
    // must not be sent for a commit that is not on disk yet.
    {
      pqxx::nontransaction setup(*conn);
      setup.exec("SET synchronous_commit = on");
      setup.exec(std::string("SET statement_timeout = '") + kStatementTimeout + "'");
    }
    conn->prepare(kCommitBatch, kCommitBatchSql);
    conn->prepare(kReadBoard, kReadBoardSql);
    m_conn = std::move(conn);
    return true;
  } catch (const std::exception& e) {
    return Fail(error, std::string("cannot connect: ") + e.what());
  }
}

bool PostgresStore::Open(std::string* error) {
  if (!Connect(error)) return false;
  try {
    pqxx::work schema(*m_conn);
    schema.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")");
    schema.exec(kSchema);
    schema.commit();
    return true;
  } catch (const std::exception& e) {
    m_conn.reset();
    return Fail(error, std::string("cannot set up the schema: ") + e.what());
  }
}

bool PostgresStore::Commit(std::span<const Submission> batch, std::string* error) {
  if (batch.empty()) return true;
  const std::string json = BatchJson(batch);
  for (int attempt = 1;; ++attempt) {
    if (!Connect(error)) return false;
    try {
      // One statement outside a transaction block is its own transaction.
      pqxx::nontransaction tx(*m_conn);
      tx.exec_prepared(kCommitBatch, json);
      return true;
    } catch (const pqxx::transaction_rollback& e) {
      // Deadlock or serialization failure: nothing was stored; try again.
      if (attempt == kRetries) return Fail(error, std::string("batch rolled back: ") + e.what());
    } catch (const pqxx::broken_connection& e) {
      // The outcome is unknown; the next call connects again.
      m_conn.reset();
      return Fail(error, std::string("connection lost during a commit: ") + e.what());
    } catch (const std::exception& e) {
      return Fail(error, std::string("cannot store a batch: ") + e.what());
    }
  }
}

bool PostgresStore::ReadBoard(int game, int type, int count, std::vector<BoardEntry>* out,
                              std::string* error) {
  out->clear();
  if (!Connect(error)) return false;
  try {
    pqxx::nontransaction tx(*m_conn);
    const pqxx::result rows = tx.exec_prepared(kReadBoard, game, type, count);
    for (const pqxx::row& row : rows) {
      out->push_back({row[0].c_str(), row[1].c_str(), row[2].as<int64_t>(), row[3].as<int64_t>()});
    }
    return true;
  } catch (const pqxx::broken_connection& e) {
    m_conn.reset();
    return Fail(error, std::string("connection lost reading a board: ") + e.what());
  } catch (const std::exception& e) {
    return Fail(error, std::string("cannot read a board: ") + e.what());
  }
}

}  // namespace

std::unique_ptr<ScoreStore> MakePostgresStore(const std::string& url) {
  return std::make_unique<PostgresStore>(url);
}

// The score service's storage: what every store behind the service must do,
// the records it keeps, and the one place that picks a store by its URL.
//
// Records. A `Submission` is one accepted score request, already decoded
// and validated; the service never hands a store anything it has not
// checked. A `BoardEntry` is one row of a game type's board.
//
// Scoring rules, the same in every store:
//   - best score per (game, game type, user id): a store keeps one best row
//     per triple; a score of 0 makes no best row (boards list only players
//     who scored);
//   - a lower score never replaces a higher one, and an equal score does
//     not replace it either (the earlier one keeps its place);
//   - ties rank by `achieved` (the `received` time of the submission that
//     set the best) ascending, then by user id ascending, so the earlier
//     score ranks first and the order is total;
//   - the name shown for a user id is the name of that id's latest
//     submission for that game (the highest `received`), on every board;
//   - every accepted submission is also kept whole as one audit row.
//
// Durability. `Commit` returns true only once every submission of the batch
// is durable (it survives a kill -9 or a power cut right after the return);
// false means none of the batch is stored. The service replies to a client
// only after the commit holding its submission returned true.
//
// Threads. A store object is used by one thread at a time: the service's
// writer thread, after `Open` on the main thread. It never calls back.
//
// Several processes. A store that other service processes may write at the
// same time says so with `Shared()`; the service then reads the boards from
// the store after each commit instead of keeping them only in memory, so a
// reply shows every submission any process committed before it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One game type's result within a submission (the payload's score pair).
struct SubmittedScore {
  int64_t score;  // best score for this game type, 0 .. the game's maximum
  int64_t extra;  // the pair's second item, kept only in the audit row
};

struct Submission {
  int64_t     received;  // microseconds since 1970, strictly increasing within one process
  std::string peer;      // the client's address as text, audit only
  int         game;      // game number, e.g. 504
  std::string userId;    // 17 digits: YYYYMMDD then HHMMSSrrr
  std::string name;      // 13 characters, 32..123, as sent (trailing spaces kept)
  int         version;   // the client's version item
  int         mode;      // the client's mode item (always 0 for a score submission)
  std::vector<SubmittedScore> scores;  // entry t-1 for game type t = 1..types
};

struct BoardEntry {
  std::string userId;    // never sent to clients; it keys the in-memory boards
  std::string name;      // latest name of this id for this game
  int64_t     score;     // the id's best for this board
  int64_t     achieved;  // `received` of the submission that set the best
};

// Ranking order of a board: higher score first, then earlier `achieved`,
// then lower user id.
bool RanksBefore(const BoardEntry& a, const BoardEntry& b);

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;

  // Creates the schema when missing and makes the store ready. On failure
  // returns false and sets *error to a sentence naming the cause.
  virtual bool Open(std::string* error) = 0;

  // Stores every submission of the batch in one transaction, applying the
  // scoring rules above in the batch's order, and returns once durable.
  virtual bool Commit(std::span<const Submission> batch, std::string* error) = 0;

  // The best `count` entries of board (game, type) in ranking order, as
  // committed now. *out is replaced.
  virtual bool ReadBoard(int game, int type, int count, std::vector<BoardEntry>* out,
                         std::string* error) = 0;

  // True when other processes may write this store concurrently.
  virtual bool Shared() const = 0;
};

// Opens the store named by `url`, choosing the kind by the URL's scheme:
//   sqlite:PATH              the embedded store in file PATH (made if missing)
//   postgresql://... , postgres://...   a PostgreSQL database (libpq URL)
// Returns null and sets *error for an unknown scheme or a store that cannot
// be opened. The returned store has been `Open`ed.
std::unique_ptr<ScoreStore> OpenStore(const std::string& url, std::string* error);

// `url` fit for a log line: the password of a URL's user part
// ("scheme://user:SECRET@host") and the value of every "password=" query
// parameter replaced by "***"; everything else as given.
std::string StoreUrlForLog(const std::string& url);

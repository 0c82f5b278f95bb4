// The embedded store: one SQLite file in WAL mode with synchronous=FULL, so
// a commit has reached the disk when it returns. The scoring rules are in
// service/store.h.
//
// Tables:
//   best(game, type, user_id, score, achieved)   one row per board and id
//   players(game, user_id, name)                  latest name per id
//   submissions(id, received, peer, game, user_id, name, version, mode,
//               scores)                           audit, one row per submission
//
// One process owns the file: Open takes an exclusive advisory lock on it
// (readers such as the sqlite3 shell are not blocked), so a second service
// on the same file is refused and the in-memory boards stay exact.
// Used by one thread at a time (the service's writer thread); checkpoints
// run on a thread and a connection of the store's own.
#pragma once

#include <memory>
#include <string>

#include "service/store.h"

// A store on the SQLite file at `path`; the folder must exist. Not opened.
std::unique_ptr<ScoreStore> MakeSqliteStore(const std::string& path);

// The PostgreSQL store: for when one machine is not enough. Several
// stateless service processes, on one machine or many, write one database;
// `Shared()` is true, so each process reads the boards back from the
// database after every commit and a reply shows whatever any process
// committed before it. The scoring rules are in service/store.h.
//
// Tables (created at Open when missing, under an advisory lock so that
// processes starting together do not race):
//   best(game, type, user_id, score, achieved)   one row per board and id
//   players(game, user_id, name, updated)        latest name per id
//   submissions(id, received, peer, game, user_id, name, version, mode,
//               scores jsonb)                    audit, one row per submission
//
// Several writers. Batches from different processes commit in any order,
// so neither rule may depend on commit order: a best row changes only for a
// higher score or for an equal score received earlier, and a name only for
// a submission received later (`updated`). Within a batch the rows are
// written in key order, so two batches lock shared rows in the same order;
// a deadlock or serialization failure that happens anyway rolled everything
// back and is retried (kRetries in the .cpp).
//
// One batch is one statement: the batch goes to the server as one JSON
// parameter that a single statement spreads over the three tables, so a
// commit costs one round trip and one flush of the server's log. The
// session forces synchronous_commit on: the statement returns only once
// the commit is on the server's disk. A statement that runs longer than
// 10 s (a lock held elsewhere, a stalled server) is cancelled and fails.
//
// A lost connection is opened again at the next call. A commit whose
// outcome is unknown (the connection broke while it ran) returns false and
// is not retried: the client gets no acknowledgement, and a submission that
// did land is still a correct one.
//
// Used by one thread at a time (the service's writer thread).
#pragma once

#include <memory>
#include <string>

#include "service/store.h"

// A store on the database at `url` (a libpq connection URL such as
// postgresql://user@host/db or postgresql:///db?host=/run/postgresql).
// Not opened.
std::unique_ptr<ScoreStore> MakePostgresStore(const std::string& url);

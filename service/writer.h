// The service's one writer thread: it takes the submissions waiting in its
// queue, up to `batch` at a time, commits them in one transaction (group
// commit: one disk flush for the lot), updates the boards, and only then
// hands each submission's reply body to its callback.
//
// Boards. The top five of every (game, type) board are kept in memory,
// rebuilt from the store by Start. After a commit they are brought up to
// date incrementally when this process is the store's only writer, or read
// back from the store when it is shared with other processes (so a reply
// shows what any process committed before it).
//
// Replies. Each game's reply body is encoded once and shared by every
// exchange that gets it; it is encoded again only when a commit changed one
// of that game's boards. A submission that was committed is always answered
// with a body: if reading the boards back fails, the read is tried once
// more, and if that fails too the reply shows the last boards read with
// this batch applied to them (it may lack what other processes committed
// just now; the next read shows it).
//
// Why incremental is exact: scores on a board only rise. A submission
// either improves an id already shown (update it in place), or puts a new
// (score, time) pair in front of the fifth entry, or changes nothing shown:
// an id whose stored best is below the fifth entry cannot rank above it
// with a score no higher than that best.
//
// Threads: Submit from any thread; callbacks run on the writer thread and
// must only hand the result on. Start and Stop on the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "service/options.h"
#include "service/store.h"

class ScoreWriter {
 public:
  // A reply body, shared by every exchange answered with it.
  using Body = std::shared_ptr<const std::string>;
  // stored: the submission is durable and `body` is the reply; false: the
  // store failed, nothing of it was kept, and `body` is null.
  using Done = std::function<void(bool stored, const Body& body)>;

  ScoreWriter(ScoreStore* store, std::span<const GameConfig> games, int batch);
  ~ScoreWriter();  // stops the thread if still running

  // Reads every board from the store and starts the thread.
  bool Start(std::string* error);
  // Queues a decoded submission; `received` is set by the writer.
  void Submit(Submission submission, Done done);
  // Commits what is queued, answers it, and ends the thread.
  void Stop();

  int BoardEntries() const;  // entries held in memory; for the start line
  uint64_t Commits() const { return m_commits; }  // transactions so far; for the stop line

 private:
  struct Pending {
    Submission submission;  // as decoded
    Done       done;        // told once committed or failed
  };
  void Run();
  bool ReadBoards(int game, std::string* error);  // replaces the game's boards from the store
  bool Apply(const Submission& s);                 // one committed submission into the boards;
                                                   // true when a shown entry changed
  void Encode(int game);                           // the game's reply body from its boards

  ScoreStore*                                       m_store;   // not owned
  std::map<int, int>                                m_types;   // game number -> game types
  int                                               m_batch;   // submissions per commit at most
  std::map<int, std::vector<std::vector<BoardEntry>>> m_boards;  // game -> type-1 -> top five; writer thread
  std::map<int, Body>                               m_replies; // game -> reply body of m_boards; writer thread
  int64_t                                           m_lastReceived = 0;  // last stamp given
  std::mutex                                        m_lock;    // guards m_queue and m_stopping
  std::condition_variable                           m_wake;    // work arrived or stop asked
  std::deque<Pending>                               m_queue;   // waiting for a commit
  bool                                              m_stopping = false;
  std::atomic<uint64_t>                             m_commits{0};  // transactions committed
  std::thread                                       m_thread;
};

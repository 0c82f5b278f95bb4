// A private PostgreSQL server for the score service's tests and benchmarks:
// a fresh cluster in a temporary folder, reachable only through a Unix
// socket in that folder (no TCP), stopped and deleted by Stop() or the
// destructor.
//
// initdb and postgres refuse to run as root, so when the caller is root
// (tests run as root in CI) both run as the "postgres" system account, which
// gets the folder. The binaries are taken from the newest
// /usr/lib/postgresql/<version>/bin. Every wait is bounded: initdb 120 s,
// start-up 30 s, shutdown 20 s, then SIGKILL. If the calling thread ends
// without stopping the server, the kernel sends the server SIGINT (fast
// shutdown) so a crashed test leaves no cluster behind it running.
//
// Not thread-safe: one owner, one thread. ScratchDatabase below gives tests
// one server per process without owning it.
#pragma once

#include <sys/types.h>

#include <string>

class ScratchPostgres {
 public:
  enum class Sync {
    Fast,     // fsync off: tests, where a lost machine loses nothing of value
    Durable,  // the server's defaults: every commit reaches the disk
  };

  ScratchPostgres() = default;
  ScratchPostgres(const ScratchPostgres&) = delete;
  ScratchPostgres& operator=(const ScratchPostgres&) = delete;
  ~ScratchPostgres() { Stop(); }

  // Creates and starts the cluster; false with a reason (and the server's
  // own log lines) in *error when anything fails, leaving nothing running.
  bool Start(Sync sync, std::string* error);

  // Fast shutdown, then deletes the folder. Safe to call twice.
  void Stop();

  // Creates an empty database and returns the URI that reaches it,
  // "postgresql://postgres@/NAME?host=SOCKETDIR"; empty on failure.
  std::string CreateDatabase(const std::string& name, std::string* error);

  bool Running() const { return pid_ > 0; }
  const std::string& SocketDir() const { return dir_; }

 private:
  std::string dir_;  // the temporary folder: data/, logs, the socket
  pid_t       pid_ = -1;  // the postmaster, while it runs
};

// For tests: a new empty database on this process's one scratch server
// (fsync off), started on first use and stopped when the process exits.
// Call it from the main thread (the server ends with the thread that
// started it). Empty, with *error set, when the server cannot be had.
std::string ScratchDatabase(std::string* error);

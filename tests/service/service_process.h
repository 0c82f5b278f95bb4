// The score service as a child process, for the tests that need the real
// program (several processes on one database, kill -9), and what those
// tests and the benchmarks' request file send it in bulk: valid
// submissions from as many distinct user ids as they like. Raw exchanges
// and targets come from service_fixture.h.
//
// The service's log (stderr) goes to a file given by the caller; Start
// waits for its start line (at most 20 s) and reads the port from it, so
// tests pass --listen 127.0.0.1:0 and never collide on a port. The kernel
// kills the child (SIGKILL) if the thread that started it ends first, so a
// crashed test leaves no service running. One owner thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/service/service_fixture.h"

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess() { Kill(); }

  // Runs <bin>/huddlewick-scores with `args`, its log appended to
  // `logPath`, in this process's environment with each "NAME=value" of
  // `environment` replacing NAME. False with the log's new text in *error
  // if it ended or did not report its start in time.
  bool Start(const std::vector<std::string>& args, const std::string& logPath, std::string* error,
             const std::vector<std::string>& environment = {});

  // Sends `signal` and waits up to `seconds` for the exit: the wait status,
  // or -1 on timeout (then the child is killed with SIGKILL).
  int Stop(int signal, double seconds);
  void Kill();  // SIGKILL and wait, for clean-ups

  unsigned short Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t          pid_ = -1;
  unsigned short port_ = 0;
};

// ValidSubmission() from user id number n: its date, then n spread over a
// real time of day and the three random digits (distinct for n in
// 0 .. 86 399 999), with `name` padded or cut to 13 characters and one
// (score, 0) pair per entry of `scores`.
Submission NumberedSubmission(long n, const std::string& name, const std::vector<int64_t>& scores);

// The score service as a child process for tests that need the real
// program (several processes on one database, kill -9), and a one-shot
// HTTP exchange with it.
//
// The service's log (stderr) goes to a file in the caller's folder; Start
// waits for its start line (at most 20 s) and reads the port from it, so
// tests pass --listen 127.0.0.1:0 and never collide on a port. The kernel
// kills the child (SIGKILL) if the thread that started it ends first, so a
// crashed test leaves no service running. One owner thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess() { Kill(); }

  // Runs build/bin/huddlewick-scores with `args`, logging to `logPath`
  // (appended). False with the log's text in *error if it ended or did not
  // report its start in time.
  bool Start(const std::vector<std::string>& args, const std::string& logPath, std::string* error);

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

// One exchange on a new connection to 127.0.0.1:port: sends `request` as
// it is, reads until the server closes, at most `seconds` in all. The HTTP
// status (0 when no status line came back) and the whole reply.
struct RawReply {
  int         status = 0;
  std::string text;  // status line, headers and body
  std::string Body() const;  // after the blank line
};
RawReply Exchange(unsigned short port, const std::string& request, double seconds = 10);

// A GET of `target` over HTTP/1.1 with "Connection: close".
RawReply Get(unsigned short port, const std::string& target, double seconds = 10);

// The reply body's items: the body split on "{".
std::vector<std::string> ReplyItems(const std::string& body);

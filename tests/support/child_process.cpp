/*
 * Runs a program with its standard input, output and error on pipes, and feeds it an optional
 * input string. Both outputs are collected under a deadline, and the program is killed if the
 * deadline passes. The child is then reaped, and its exit status or terminating signal is
 * recorded. TestBinDir gives the folder holding the running test binary.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstring>

extern char** environ;

namespace {

// A monotonic clock keeps the deadline unaffected by changes to the wall clock.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const char* stdinText,
                     double timeoutSeconds, const std::string& workDir) {
  ChildResult r;
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; only the dup2'd copies on 0, 1 and 2
  // survive exec. A child holding in[1] would never see its input end.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return r;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops the child's ends, so the reads below see end-of-file once the child exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    r.err = std::string("spawn failed: ") + strerror(rc);
    return r;
  }

  // Small inputs fit the pipe buffer; the protocol tests send a few lines.
  signal(SIGPIPE, SIG_IGN);
  if (stdinText && write(in[1], stdinText, strlen(stdinText)) < 0) {
    // The child may have ended before reading; what it printed still counts.
  }
  close(in[1]);

  double deadline = Now() + timeoutSeconds;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    // The remaining time is recomputed each turn; with 2.5 s left, poll waits at most 2500 ms.
    int ms = static_cast<int>((deadline - Now()) * 1000);
    if (ms <= 0) {
      kill(pid, SIGKILL);
      r.timedOut = true;
      break;
    }
    if (poll(fds, 2, ms) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up with no data left makes read return 0, which closes that pipe. A descriptor of
      // -1 is then skipped by poll.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);

  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    r.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  return r;
}

std::string TestBinDir() {
  char path[PATH_MAX];
  // readlink does not add a terminator, hence the room left for one. For /a/b/test, the result is
  // /a/b.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string s(path);
  return s.substr(0, s.rfind('/'));
}

// The score service as a child process, and submissions in bulk; see
// service_process.h.
#include "tests/service/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/fixtures/child_process.h"

extern char** environ;

namespace {

const double kStartSeconds = 20;
const char kStartLine[] = "started: listening on ";

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool ServiceProcess::Start(const std::vector<std::string>& args, const std::string& logPath, std::string* error,
                           const std::vector<std::string>& environment) {
  Kill();
  const std::string program = TestBinDir() + "/huddlewick-scores";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& mine : environment) replaced = replaced || mine.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  const size_t logStart = ReadFile(logPath).size();  // earlier runs' lines stay
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) {
    *error = "cannot open " + logPath;
    return false;
  }
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(127);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent ended before prctl
    execve(cargs[0], cargs.data(), cenv.data());
    _exit(127);
  }
  close(log);
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  const double deadline = Now() + kStartSeconds;
  for (;;) {
    const std::string text = ReadFile(logPath).substr(logStart);
    size_t at = text.find(kStartLine);
    if (at != std::string::npos) {
      size_t colon = text.find(':', at + sizeof kStartLine - 1);
      size_t end = text.find(',', at);
      if (colon != std::string::npos && end != std::string::npos) {
        port_ = static_cast<unsigned short>(atoi(text.substr(colon + 1, end - colon - 1).c_str()));
        return true;
      }
    }
    int status = 0;
    bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended || Now() > deadline) {
      if (ended) pid_ = -1;
      Kill();
      *error = std::string(ended ? "the service ended at start" : "no start line in time") + ":\n" + text;
      return false;
    }
    timespec nap = {0, 20 * 1000000};
    nanosleep(&nap, nullptr);
  }
}

int ServiceProcess::Stop(int signal, double seconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  const double deadline = Now() + seconds;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      status = -1;
      break;
    }
    timespec nap = {0, 5 * 1000000};
    nanosleep(&nap, nullptr);
  }
  pid_ = -1;
  port_ = 0;
  return status;
}

void ServiceProcess::Kill() { Stop(SIGKILL, 10); }

Submission NumberedSubmission(long n, const std::string& name, const std::vector<int64_t>& scores) {
  Submission s = ValidSubmission();
  char time[16];
  const long ms = n % 1000, seconds = n / 1000;
  snprintf(time, sizeof time, "%02ld%02ld%02ld%03ld", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, ms);
  s.userId = s.userId.substr(0, 8) + time;
  s.name = (name + std::string(13, ' ')).substr(0, 13);
  s.scores.clear();
  for (int64_t score : scores) s.scores.push_back({score, 0});
  return s;
}


// A private PostgreSQL server in a temporary folder; see scratch_postgres.h.
#include "tests/service/scratch_postgres.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Tunables
// ---------------------------------------------------------------------------

const char kInstallRoot[] = "/usr/lib/postgresql";  // <version>/bin/{initdb,postgres}
const double kInitSeconds = 120;     // initdb on a slow, shared machine
const double kStartSeconds = 30;     // postmaster up and accepting
const double kStopSeconds = 20;      // fast shutdown, before SIGKILL
const int kLogTailBytes = 2000;      // of a server log quoted in an error

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void Nap(int ms) {
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

// The bin folder of the newest installed major version; empty if none.
std::string FindBinDir() {
  namespace fs = std::filesystem;
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(kInstallRoot, ec)) {
    const std::string name = e.path().filename().string();
    char* end = nullptr;
    long version = strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != '\0') continue;
    if (!fs::exists(e.path() / "bin" / "initdb") || !fs::exists(e.path() / "bin" / "postgres")) continue;
    if (version > bestVersion) {
      bestVersion = static_cast<int>(version);
      best = (e.path() / "bin").string();
    }
  }
  return best;
}

std::string Tail(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (text.size() > static_cast<size_t>(kLogTailBytes)) text = "..." + text.substr(text.size() - kLogTailBytes);
  return text;
}

// Who the server runs as: ourselves, or "postgres" when we are root.
struct Account {
  bool  switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

bool PickAccount(Account* account, std::string* error) {
  if (geteuid() != 0) return true;
  passwd* pw = getpwnam("postgres");
  if (!pw) {
    *error = "running as root and there is no \"postgres\" account to run the server as";
    return false;
  }
  account->switchUser = true;
  account->uid = pw->pw_uid;
  account->gid = pw->pw_gid;
  return true;
}

// Starts argv[0] as `account` with stdin from /dev/null and stdout and
// stderr appended to logPath. With dieWithParent the kernel sends SIGINT to
// the child when the calling thread ends. Returns the pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const Account& account, const std::string& logPath,
            bool dieWithParent) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) return -1;
  if (account.switchUser && fchown(log, account.uid, account.gid) != 0) {
    close(log);
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(127);
    if (account.switchUser &&
        (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)) {
      _exit(126);
    }
    // After setuid: a change of credentials clears the parent-death signal.
    if (dieWithParent) prctl(PR_SET_PDEATHSIG, SIGINT);
    execv(args[0], args.data());
    _exit(127);
  }
  close(log);
  return pid;
}

// Waits up to `seconds` for pid to end; its wait status, or -1 on timeout.
int WaitFor(pid_t pid, double seconds) {
  double deadline = Now() + seconds;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return 0;  // not our child any more: nothing to wait for
    if (Now() > deadline) return -1;
    Nap(20);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// ScratchPostgres
// ---------------------------------------------------------------------------

bool ScratchPostgres::Start(Sync sync, std::string* error) {
  Stop();
  const std::string bin = FindBinDir();
  if (bin.empty()) {
    *error = std::string("no PostgreSQL server under ") + kInstallRoot + " (Debian package postgresql)";
    return false;
  }
  Account account;
  if (!PickAccount(&account, error)) return false;

  // Under /tmp rather than $TMPDIR: a Unix socket path has at most 107 bytes.
  char folder[] = "/tmp/hwpg-XXXXXX";
  if (!mkdtemp(folder)) {
    *error = std::string("mkdtemp: ") + strerror(errno);
    return false;
  }
  dir_ = folder;
  if (account.switchUser && chown(folder, account.uid, account.gid) != 0) {
    *error = std::string("chown of the scratch folder: ") + strerror(errno);
    Stop();
    return false;
  }

  const std::string data = dir_ + "/data";
  const std::string initLog = dir_ + "/initdb.log";
  pid_t init = Spawn({bin + "/initdb", "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8",
                      "--locale=C", "--no-sync"},
                     account, initLog, false);
  int status = init > 0 ? WaitFor(init, kInitSeconds) : -1;
  if (init > 0 && status == -1) {
    kill(init, SIGKILL);
    WaitFor(init, kStopSeconds);
  }
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "initdb failed:\n" + Tail(initLog);
    Stop();
    return false;
  }

  // Unix socket in our folder only; no TCP listener at all.
  std::vector<std::string> args = {bin + "/postgres", "-D", data, "-k", dir_, "-c", "listen_addresses="};
  if (sync == Sync::Fast) {
    for (const char* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
      args.push_back("-c");
      args.push_back(setting);
    }
  }
  const std::string serverLog = dir_ + "/postgres.log";
  pid_ = Spawn(args, account, serverLog, true);
  if (pid_ < 0) {
    *error = "could not start postgres";
    Stop();
    return false;
  }
  const std::string conninfo = "host=" + dir_ + " user=postgres dbname=postgres connect_timeout=2";
  double deadline = Now() + kStartSeconds;
  while (PQping(conninfo.c_str()) != PQPING_OK) {
    int ended = 0;
    if (waitpid(pid_, &ended, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "postgres ended during start-up:\n" + Tail(serverLog);
      Stop();
      return false;
    }
    if (Now() > deadline) {
      *error = "postgres did not accept connections in time:\n" + Tail(serverLog);
      Stop();
      return false;
    }
    Nap(50);
  }
  return true;
}

void ScratchPostgres::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGINT);  // fast shutdown: ends sessions, checkpoints, exits
    if (WaitFor(pid_, kStopSeconds) == -1) {
      kill(pid_, SIGKILL);
      WaitFor(pid_, kStopSeconds);
    }
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

std::string ScratchPostgres::CreateDatabase(const std::string& name, std::string* error) {
  // The name goes into SQL as an identifier: lower-case letters, digits, '_'.
  bool plain = !name.empty() && name.size() < 64 && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  if (!plain || !Running()) {
    *error = Running() ? "database names are lower-case letters, digits and '_'" : "server not running";
    return "";
  }
  const std::string conninfo = "host=" + dir_ + " user=postgres dbname=postgres connect_timeout=5";
  PGconn* conn = PQconnectdb(conninfo.c_str());
  std::string uri;
  if (PQstatus(conn) != CONNECTION_OK) {
    *error = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    if (PQresultStatus(r) == PGRES_COMMAND_OK) {
      uri = "postgresql://postgres@/" + name + "?host=" + dir_;
    } else {
      *error = PQresultErrorMessage(r);
    }
    PQclear(r);
  }
  PQfinish(conn);
  return uri;
}

// ---------------------------------------------------------------------------
// One server per test process
// ---------------------------------------------------------------------------

std::string ScratchDatabase(std::string* error) {
  static ScratchPostgres server;  // its destructor stops it at exit
  static int databases = 0;
  if (!server.Running() && !server.Start(ScratchPostgres::Sync::Fast, error)) return "";
  return server.CreateDatabase("scratch" + std::to_string(++databases), error);
}

// The huddlewick-scores executable as a user runs it: its SQLite file in
// the data folder, an exchange with curl -0, a second start on the same
// port refused, SIGTERM ending it with status 0 and a stop line, and the
// command line's help and errors.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/service/service_fixture.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace {

std::string Program() { return TestBinDir() + "/huddlewick-scores"; }

// A loopback port nothing listens on right now.
unsigned short FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The service started in the background with XDG_DATA_HOME in a scratch
// folder, its log going to a file there.
class ServiceProcess {
 public:
  ServiceProcess(const std::string& dataHome, unsigned short port) : m_log(dataHome + "/log") {
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string xdg = "XDG_DATA_HOME=" + dataHome;
    std::vector<std::string> env = {xdg};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = Program(), flag = "--listen", where = listen;
    char* argv[] = {program.data(), flag.data(), where.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ServiceProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Waits (at most 10 s) for the start line.
  bool Started() {
    for (int i = 0; i < 200; ++i) {
      if (Log().find("started:") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Sends SIGTERM; returns the exit status, or -1 if it did not exit in 10 s.
  int Terminate() {
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string Log() { return ReadFile(m_log); }

 private:
  std::string m_log;
  pid_t       m_pid = -1;
};

TEST(ScoresProgram, ServesCurlStoresInTheDataFolderAndStopsOnSigterm) {
  ScratchFolder home;
  const unsigned short port = FreePort();
  ServiceProcess service(home.path(), port);
  ASSERT_TRUE(service.Started()) << service.Log();

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + TargetFor(ValidSubmission());
  const ChildResult curl = RunChild({"curl", "-0", "-g", "-s", "-i", "--max-time", "10", url});
  EXPECT_EQ(curl.exitStatus, 0) << curl.err;
  EXPECT_EQ(curl.out.substr(0, 15), "HTTP/1.0 200 OK") << curl.out;
  EXPECT_NE(curl.out.find("\r\n\r\nOnlineScores{1{Alice        {120{"), std::string::npos) << curl.out;

  const ChildResult second = RunChild({Program(), "--listen", "127.0.0.1:" + std::to_string(port),
                                       "--store", "sqlite:" + home.path() + "/other.db"});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_NE(second.err.find("another service already listens"), std::string::npos) << second.err;

  EXPECT_EQ(service.Terminate(), 0);
  const std::string log = service.Log();
  EXPECT_NE(log.find("stopped: 1 submissions stored"), std::string::npos) << log;
  EXPECT_EQ(CountRows(home.path() + "/huddlewick/scores.db", "submissions"), 1);
}

TEST(ScoresProgram, RefusedRequestsAreLoggedEscaped) {
  ScratchFolder home;
  const unsigned short port = FreePort();
  ServiceProcess service(home.path(), port);
  ASSERT_TRUE(service.Started()) << service.Log();
  Exchange(port, "GET /\x1b[2J\"x HTTP/1.0\r\n\r\n");
  EXPECT_EQ(service.Terminate(), 0);
  const std::string log = service.Log();
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_NE(log.find("refused"), std::string::npos) << log;
  EXPECT_NE(log.find("\\x1b[2J\\x22x"), std::string::npos) << log;
}

TEST(ScoresProgram, HelpAndBadOptions) {
  struct Case {
    std::vector<std::string> args;
    int                      status;
    const char*              says;  // in stdout for 0, stderr otherwise
  };
  const Case cases[] = {
      {{"--help"}, 0, "--rate-address BURST/RATE|off"},
      {{"--listen", "127.0.0.1"}, 2, "bad value for --listen"},
      {{"--rate-user", "10"}, 2, "bad value for --rate-user"},
      {{"--game", "504,3,100"}, 2, "bad value for --game"},
      {{"--threads"}, 2, "--threads needs a value"},
      {{"--frobnicate", "1"}, 2, "unknown option --frobnicate"},
      {{"--store", "mysql://x", "--listen", "127.0.0.1:1"}, 1, "unknown store"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {Program()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ChildResult r = RunChild(argv);
    EXPECT_EQ(r.exitStatus, c.status) << c.args[0];
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
}

}  // namespace

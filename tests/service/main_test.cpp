// The huddlewick-scores executable as a user runs it: its SQLite file in
// the data folder, an exchange with curl -0, a second start on the same
// port refused, SIGTERM ending it with status 0 and a stop line, and the
// command line's help and errors.
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "tests/fixtures/child_process.h"
#include "tests/service/service_process.h"

namespace {

std::string Program() { return TestBinDir() + "/huddlewick-scores"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The service as a user starts it: no --store, so its file goes to the data
// folder, here $XDG_DATA_HOME in a scratch folder; the log beside it.
class UserService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(service.Start({"--listen", "127.0.0.1:0"}, log, &error, {"XDG_DATA_HOME=" + home.path()}))
        << error;
  }
  // SIGTERM; the exit code, or -1 when it did not exit by itself in 10 s.
  int Terminate() {
    const int status = service.Stop(SIGTERM, 10);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ScratchFolder  home;
  std::string    log = home.path() + "/log";
  ServiceProcess service;
};

TEST_F(UserService, ServesCurlStoresInTheDataFolderAndStopsOnSigterm) {
  const std::string where = "127.0.0.1:" + std::to_string(service.Port());
  const ChildResult curl =
      RunChild({"curl", "-0", "-g", "-s", "-i", "--max-time", "10", "http://" + where + TargetFor(ValidSubmission())});
  EXPECT_EQ(curl.exitStatus, 0) << curl.err;
  EXPECT_EQ(curl.out.substr(0, 15), "HTTP/1.0 200 OK") << curl.out;
  EXPECT_NE(curl.out.find("\r\n\r\nOnlineScores{1{Alice        {120{"), std::string::npos) << curl.out;

  const ChildResult second =
      RunChild({Program(), "--listen", where, "--store", "sqlite:" + home.path() + "/other.db"});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_NE(second.err.find("another service already listens"), std::string::npos) << second.err;

  EXPECT_EQ(Terminate(), 0);
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("stopped: 1 submissions stored"), std::string::npos) << text;
  EXPECT_EQ(CountRows(home.path() + "/huddlewick/scores.db", "submissions"), 1);
}

TEST_F(UserService, RefusedRequestsAreLoggedEscaped) {
  Exchange(service.Port(), "GET /\x1b[2J\"x HTTP/1.0\r\n\r\n");
  EXPECT_EQ(Terminate(), 0);
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("refused"), std::string::npos) << text;
  EXPECT_NE(text.find("\\x1b[2J\\x22x"), std::string::npos) << text;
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

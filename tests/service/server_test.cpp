// test-label: unit tsan
// The service over real loopback connections: a submission answered with
// the boards only once stored, every kind of bad request refused with
// nothing stored, the deadline, the rate limits, the connection caps, a
// second service on the same port, and a stop while exchanges are running.
#include "service/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/service/service_fixture.h"

namespace {

class Service : public ::testing::Test {
 protected:
  ScratchFolder  folder;
  ServiceOptions options = TestOptions(folder.path());
  std::string    db = folder.path() + "/scores.db";

  int Stored() { return CountRows(db, "submissions"); }
};

TEST_F(Service, SubmissionIsAnsweredWithTheBoardsOnceStored) {
  RunningService service(options);
  for (const char* version : {"HTTP/1.0", "HTTP/1.1"}) {
    const RawReply r = Exchange(service.port(), GetRequest(TargetFor(ValidSubmission()), version));
    EXPECT_EQ(r.text.substr(0, 15), std::string(version) + " 200 OK") << r.text;
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.Header("Connection"), "close");
    EXPECT_EQ(r.body.substr(0, 35), "OnlineScores{1{Alice        {120{1{");
  }
  EXPECT_EQ(Stored(), 2);
}

TEST_F(Service, BadRequestsAreRefusedAndNothingIsStored) {
  RunningService service(options);
  const std::string good = TargetFor(ValidSubmission());
  struct Case {
    const char* what;
    std::string bytes;
    int         status;
  };
  const Case cases[] = {
      {"other path", GetRequest("/index.html"), 404},
      {"payload cut short", GetRequest(good.substr(0, good.size() - 3)), 400},
      {"unknown game", GetRequest("/Scores.php?Game=0001&Score=abc"), 400},
      {"POST", "POST " + good + " HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"a body", "GET " + good + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 413},
      {"a chunked body", "GET " + good + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 413},
      {"headers past the limit", "GET " + good + " HTTP/1.1\r\nX-Pad: " + std::string(5000, 'a') + "\r\n\r\n", 431},
      {"target past the limit", GetRequest(good + std::string(5000, 'a')), 431},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      {"control byte in target", GetRequest("/Scores.php?Game=0504&Score=\x01"), 400},
  };
  for (const Case& c : cases) {
    const RawReply r = Exchange(service.port(), c.bytes);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.text;
    if (r.status) {
      EXPECT_EQ(r.Header("Connection"), "close") << c.what;
    }
  }
  EXPECT_EQ(Stored(), 0);
}

// A store shared with other processes whose commits succeed or fail as
// told, and whose boards can be read at start but not after a commit (the
// database went away between the two).
class BrokenStore : public ScoreStore {
 public:
  explicit BrokenStore(bool commits) : m_commits(commits) {}
  bool Open(std::string*) override { return true; }
  bool Commit(std::span<const Submission>, std::string* error) override {
    m_committed = m_commits;
    *error = "disk full";
    return m_commits;
  }
  bool ReadBoard(int, int, int, std::vector<BoardEntry>* out, std::string* error) override {
    out->clear();
    *error = "connection lost";
    return !m_committed;
  }
  bool Shared() const override { return true; }

 private:
  bool m_commits;            // what every Commit returns
  bool m_committed = false;  // a commit succeeded: reads fail from now on
};

// A failed commit is never acknowledged; a committed submission is never
// reported as failed, even when the boards cannot be read back.
TEST_F(Service, StoreFailuresAnswerWhatWasCommitted) {
  const struct {
    bool        commits;
    int         status;
    const char* body;     // the reply body starts so
    uint64_t    stored;   // submissions answered 200
    const char* refused;  // the refusal counts
  } cases[] = {
      {false, 503, "Service Unavailable", 0, "store=1"},
      {true, 200, "OnlineScores{1{Alice        {120{1{", 1, "none"},
  };
  for (const auto& c : cases) {
    RunningService service(options, std::make_unique<BrokenStore>(c.commits));
    const RawReply r = Exchange(service.port(), GetRequest(TargetFor(ValidSubmission())));
    EXPECT_EQ(r.status, c.status) << r.text;
    EXPECT_EQ(r.body.rfind(c.body, 0), 0u) << r.body;
    service.Stop();
    EXPECT_EQ(service.server().Stored(), c.stored);
    EXPECT_EQ(service.server().RefusalCounts(), c.refused);
  }
}

TEST_F(Service, ASlowClientIsClosedAtTheDeadline) {
  options.deadlineSeconds = 0.3;
  RunningService service(options);
  const auto start = std::chrono::steady_clock::now();
  const RawReply r = Exchange(service.port(), "GET /Scores.php?Game=05", 5);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.connected);
  EXPECT_EQ(r.text, "");
  EXPECT_LT(took, 2.0);
}

// A client that keeps streaming headers past the limit is held unread at
// its next connection; other addresses are served as usual.
TEST_F(Service, AnAddressThatKeepsSendingOversizedHeadersIsHeldUnread) {
  options.deadlineSeconds = 0.5;
  RunningService service(options);
  const std::string oversized = "GET /Scores.php HTTP/1.1\r\nX-Pad: " + std::string(5000, 'a') + "\r\n\r\n";
  const char kOffender[] = "127.0.0.2";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Exchange(service.port(), oversized, 5, kOffender).status, 431) << i;
  const std::string good = GetRequest(TargetFor(ValidSubmission()));
  const RawReply held = Exchange(service.port(), good, 5, kOffender);
  EXPECT_TRUE(held.connected);
  EXPECT_EQ(held.text, "");
  EXPECT_EQ(Exchange(service.port(), good).status, 200);
  EXPECT_EQ(Stored(), 1);
}

TEST_F(Service, RateLimitsAnswer429WithRetryAfter) {
  struct Case {
    const char* what;
    RateLimit   address, user;
    int         sameUser;   // submissions from one user id, answered in order
    int         firstRefused;
  };
  const Case cases[] = {
      {"per address", {true, 3, 0.01}, {false, 1, 1}, 5, 3},
      {"per user id", {false, 1, 1}, {true, 2, 0.01}, 4, 2},
  };
  for (const Case& c : cases) {
    ScratchFolder own;
    ServiceOptions o = TestOptions(own.path());
    o.rateAddress = c.address;
    o.rateUser = c.user;
    RunningService service(o);
    for (int i = 0; i < c.sameUser; ++i) {
      const RawReply r = Exchange(service.port(), GetRequest(TargetFor(ValidSubmission())));
      EXPECT_EQ(r.status, i < c.firstRefused ? 200 : 429) << c.what << " #" << i;
      if (r.status == 429) {
        EXPECT_GE(std::atoi(r.Header("Retry-After").c_str()), 1) << c.what;
      }
    }
    EXPECT_EQ(CountRows(own.path() + "/scores.db", "submissions"), c.firstRefused) << c.what;
  }
  // Another id still gets through its own bucket.
  ServiceOptions o = options;
  o.rateUser = {true, 1, 0.01};
  RunningService service(o);
  Submission other = ValidSubmission();
  other.userId = "20261212130509043";
  EXPECT_EQ(Exchange(service.port(), GetRequest(TargetFor(ValidSubmission()))).status, 200);
  EXPECT_EQ(Exchange(service.port(), GetRequest(TargetFor(ValidSubmission()))).status, 429);
  EXPECT_EQ(Exchange(service.port(), GetRequest(TargetFor(other))).status, 200);
}

int ConnectIdle(unsigned short port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

TEST_F(Service, ConnectionsPastTheCapGet503UntilOthersClose) {
  options.maxConnectionsPerAddress = 2;
  RunningService service(options);
  const int a = ConnectIdle(service.port()), b = ConnectIdle(service.port());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both accepted
  const RawReply busy = Exchange(service.port(), GetRequest(TargetFor(ValidSubmission())));
  EXPECT_EQ(busy.status, 503) << busy.text;
  EXPECT_EQ(busy.Header("Retry-After"), "1");
  close(a);
  close(b);
  int status = 0;
  for (int i = 0; i < 50 && status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    status = Exchange(service.port(), GetRequest(TargetFor(ValidSubmission()))).status;
  }
  EXPECT_EQ(status, 200);
}

TEST_F(Service, ASecondServiceOnThePortIsRefused) {
  RunningService first(options);
  ScratchFolder other;
  ServiceOptions o = TestOptions(other.path());
  o.port = first.port();
  std::string error;
  std::unique_ptr<ScoreStore> store = OpenStore(o.store, &error);
  ScoreWriter writer(store.get(), o.games, o.batch);
  ScoreServer second(o, &writer);
  EXPECT_FALSE(second.Listen(&error));
  EXPECT_NE(error.find("another service already listens"), std::string::npos) << error;
}

// Clients keep submitting while the service stops: every 200 is stored,
// and the service returns once the last exchange has ended.
TEST_F(Service, StopFinishesWhatIsInProgress) {
  options.rateAddress.enabled = false;
  options.rateUser.enabled = false;
  RunningService service(options);
  std::atomic<int> ok{0};
  // Requests are made here: the game's strings and scramble table belong
  // to one thread.
  std::vector<std::string> requests;
  for (int c = 0; c < 8; ++c) {
    Submission s = ValidSubmission();
    s.userId = "2026121213050900" + std::to_string(c);
    requests.push_back(GetRequest(TargetFor(s)));
  }
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < 25; ++i) {
        const RawReply r = Exchange(service.port(), requests[c], 5);
        if (!r.connected) break;
        if (r.status == 200) ++ok;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  for (std::thread& t : clients) t.join();
  EXPECT_GT(ok.load(), 0);
  EXPECT_EQ(Stored(), ok.load());
}

}  // namespace

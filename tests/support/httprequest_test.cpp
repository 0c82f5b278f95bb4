// test-label: unit tsan
// The HTTP client against real servers on 127.0.0.1 started by the test:
// one table of server behaviours, each ending with exactly one callback,
// the expected status and text, in bounded time, and no registered source
// left over (the fixture's TearDown checks).
#include "support/httprequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/loopback_peer.h"
#include "tests/support/net_fixture.h"

namespace {

gc_ref<Recorder> recorder;     // kept alive across the collector steps of the pump
gc_ref<c_HttpRequest> request;
void Roots() {
  gc_mark_q(recorder.get());
  gc_mark_q(request.get());
}
BB_MODULE(httprequest_test, BB_LAYER_GAME, nullptr, Roots);

const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";

// Writes the text a byte at a time, so lines span many receives.
void Trickle(int fd, const std::string& text) {
  for (char c : text) LoopbackPeer::SendAll(fd, std::string(1, c)), usleep(500);
}

struct HttpCase {
  const char* name;
  LoopbackPeer::Behaviour server;  // null: nobody listens (refused)
  int timeoutMs;
  int status;
  const char* text;
  double maxSeconds;  // the whole request ends within this
  bool full = false;  // connect to a listener that drops handshakes instead
};
void PrintTo(const HttpCase& c, std::ostream* os) { *os << c.name; }

class Http : public AsyncTest, public ::testing::WithParamInterface<HttpCase> {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    recorder = new Recorder;
  }
  void TearDown() override {
    request = nullptr;
    AsyncTest::TearDown();
  }
  // Sends a GET of path to the port and pumps until the callback came and
  // a little longer; returns the seconds until the callback.
  double Get(int port, const std::string& path, int timeoutMs) {
    std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    request = (new c_HttpRequest)->m_new2("GET", String(url.c_str()), recorder);
    request->m_timeoutMillis = timeoutMs;
    auto start = std::chrono::steady_clock::now();
    request->p_Send();
    PumpUntil([] { return recorder->calls > 0; }, 30.0);
    double took = Seconds(start);
    PumpUntil([] { return false; }, 0.1);  // no second callback follows
    return took;
  }
};

TEST_P(Http, EndsOnceWithTheExpectedResult) {
  const HttpCase& c = GetParam();
  double took;
  if (c.full) {
    FullListener full;
    took = Get(full.port(), "/p", c.timeoutMs);
  } else if (!c.server) {
    RefusingPort refusing;
    took = Get(refusing.port(), "/p", c.timeoutMs);
  } else {
    LoopbackPeer peer(c.server);
    took = Get(peer.port(), "/p?q", c.timeoutMs);
    EXPECT_EQ(peer.head(), "GET /p?q HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  }
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->status, c.status);
  EXPECT_EQ(recorder->text, c.text);
  EXPECT_LT(took, c.maxSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Http,
    ::testing::Values(
        HttpCase{"Normal",
                 [](int fd, LoopbackPeer&) { LoopbackPeer::SendAll(fd, "HTTP/1.1 200 OK\r\nX: y\r\n\r\nhello"); },
                 5000, 200, "hello", 3},
        HttpCase{"ByteByByte", [](int fd, LoopbackPeer&) { Trickle(fd, "HTTP/1.0 404 Not Found\r\nA: b\r\n\r\nn\xc3\xa9"); },
                 5000, 404, "n\xc3\xa9", 3},
        HttpCase{"Refused", nullptr, 5000, -1, "", 3},
        HttpCase{"ConnectHangsPastTheDeadline", nullptr, 800, -1, "", 3, true},
        HttpCase{"NoStatusLine", [](int fd, LoopbackPeer&) { LoopbackPeer::SendAll(fd, "hello\r\n\r\nbody"); },
                 5000, -1, "", 3},
        HttpCase{"TwoPartStatusLine", [](int fd, LoopbackPeer&) { LoopbackPeer::SendAll(fd, "HTTP/1.1 200\r\n\r\nbody"); },
                 5000, -1, "", 3},
        HttpCase{"ClosedBeforeTheHeaderEnds",
                 [](int fd, LoopbackPeer&) { LoopbackPeer::SendAll(fd, "HTTP/1.0 200 OK\r\n"); }, 5000, -1, "", 3},
        HttpCase{"HeaderLineLongerThanTheBuffer",
                 [](int fd, LoopbackPeer&) {
                   LoopbackPeer::SendAll(fd, "HTTP/1.0 200 OK\r\nX: " + std::string(20000, 'a') + "\r\n\r\nbody");
                 },
                 5000, -1, "", 3},
        HttpCase{"EndlessBody",
                 [](int fd, LoopbackPeer& p) {
                   if (!LoopbackPeer::SendAll(fd, kOk)) return;
                   std::string chunk(65536, 'b');
                   while (!p.stopping() && LoopbackPeer::SendAll(fd, chunk)) {}
                 },
                 10000, -1, "", 5},
        HttpCase{"SlowDripOutlivesTheDeadline",
                 [](int fd, LoopbackPeer& p) {
                   LoopbackPeer::SendAll(fd, kOk);
                   for (int i = 0; i < 100 && !p.stopping() && LoopbackPeer::SendAll(fd, "d"); ++i) usleep(100000);
                 },
                 1000, -1, "", 3},
        HttpCase{"ResetMidBody",
                 [](int fd, LoopbackPeer&) {
                   LoopbackPeer::SendAll(fd, kOk + "part");
                   usleep(100000);
                   LoopbackPeer::Reset(fd);
                 },
                 5000, -1, "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

class HttpSend : public Http {};

TEST_F(HttpSend, APeerClosingWhileWeSendEndsTheRequestOnce) {
  LoopbackPeer peer(
      [](int fd, LoopbackPeer&) {
        usleep(200000);  // our body has filled the buffers
        LoopbackPeer::Reset(fd);
      },
      false);
  std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/up";
  request = (new c_HttpRequest)->m_new2("POST", String(url.c_str()), recorder);
  request->p_Send2(String(std::string(8 << 20, 'x').c_str()), "text/plain", "utf8");
  // Slow builds spend seconds encoding the body; the deadline ends it anyway.
  ASSERT_TRUE(PumpUntil([] { return recorder->calls > 0; }, HTTP_TIMEOUT_MS / 1000.0 + 10));
  PumpUntil([] { return false; }, 0.1);
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->status, -1);
}

TEST_F(HttpSend, ABodyGoesOnceAfterItsHeaders) {
  LoopbackPeer peer([](int fd, LoopbackPeer&) {
    // Echoes what follows the head: the 4-byte body, and a second copy
    // if one arrived within 50 ms.
    std::string body;
    char buf[64];
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (body.size() < 4 && std::chrono::steady_clock::now() < end) {
      int n = LoopbackPeer::ReceiveNow(fd, buf, sizeof buf);
      if (n > 0) body.append(buf, static_cast<size_t>(n));
      if (n <= 0) usleep(1000);
    }
    usleep(50000);
    int n = LoopbackPeer::ReceiveNow(fd, buf, sizeof buf);
    if (n > 0) body.append(buf, static_cast<size_t>(n));
    LoopbackPeer::SendAll(fd, kOk + body);
  });
  std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/s";
  request = (new c_HttpRequest)->m_new2("POST", String(url.c_str()), recorder);
  request->p_Send2(String("k=\xe9", 3), "text/plain", "utf8");  // 4 bytes in UTF-8
  ASSERT_TRUE(PumpUntil([] { return recorder->calls > 0; }, 10.0));
  EXPECT_EQ(recorder->text, "k=\xc3\xa9");
  EXPECT_EQ(peer.head(), "POST /s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(recorder->status, 200);
}

TEST_F(HttpSend, AHeaderBlockTooLongForItsBufferIsNotSent) {
  LoopbackPeer peer([](int, LoopbackPeer&) {});
  std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/" + std::string(5000, 'p');
  request = (new c_HttpRequest)->m_new2("GET", String(url.c_str()), recorder);
  request->p_Send();
  ASSERT_TRUE(PumpUntil([] { return recorder->calls > 0; }, 10.0));
  PumpUntil([] { return false; }, 0.1);
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->status, -1);
  EXPECT_EQ(peer.head(), "");
}

}  // namespace

// test-label: unit tsan
// Sockets against real peers on 127.0.0.1: resolution, the connect bound,
// the asynchronous exchange and its states, closing under a blocked
// worker, and a peer closing while we send. Every asynchronous case ends
// with no registered source left (the fixture's TearDown checks).
#include "support/socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/loopback_peer.h"
#include "tests/support/net_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Native layer
// ---------------------------------------------------------------------------

struct ResolveCase {
  const char* name;
  std::string host;
  int port;
  const char* dotted;
  int validPort;
};
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, GivesTheFirstIpv4AddressOrZeros) {
  const ResolveCase& c = GetParam();
  BBSocketAddress* a = new BBSocketAddress;
  a->Set(String(c.host.c_str()), c.port);
  EXPECT_FALSE(a->_valid);
  a->Validate();
  EXPECT_TRUE(a->_valid);
  EXPECT_EQ(a->_host.ToUtf8(), c.dotted);
  EXPECT_EQ(a->_port, c.validPort);
}

INSTANTIATE_TEST_SUITE_P(Table, Resolve,
                         ::testing::Values(ResolveCase{"Numeric", "127.0.0.1", 8504, "127.0.0.1", 8504},
                                           ResolveCase{"HostsFile", "localhost", 80, "127.0.0.1", 80},
                                           ResolveCase{"Empty", "", 80, "0.0.0.0", 80},
                                           ResolveCase{"OverLong", std::string(1024, 'a'), 80, "0.0.0.0", 80},
                                           ResolveCase{"PortTakenAs16Bits", "127.0.0.2", 65536 + 21, "127.0.0.2", 21}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BBSocket, ConnectGivesUpOnAHostThatDropsTheHandshake) {
  FullListener full;
  BBSocket* s = new BBSocket;
  ASSERT_TRUE(s->Open(SOCKET_STREAM));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s->Connect("127.0.0.1", full.port()));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(took, SOCKET_CONNECT_MS / 1000.0 - 0.5);
  EXPECT_LT(took, SOCKET_CONNECT_MS / 1000.0 + 3.0);
  s->Close();
  EXPECT_EQ(s->_sock, -1);
}

TEST(BBSocket, AnUnresolvedHostNeverReachesThisMachine) {
  // A connect to 0.0.0.0 would reach a listener on 127.0.0.1.
  LoopbackPeer peer([](int, LoopbackPeer&) {}, false);
  for (std::string host : {std::string(), std::string(1024, 'a')}) {
    BBSocket* s = new BBSocket;
    ASSERT_TRUE(s->Open(SOCKET_STREAM));
    EXPECT_FALSE(s->Connect(String(host.c_str()), peer.port())) << host.size();
  }
  BBSocket* s = new BBSocket;
  ASSERT_TRUE(s->Open(SOCKET_STREAM));
  EXPECT_TRUE(s->Connect("127.0.0.1", peer.port()));
}

TEST(BBSocket, OpenRefusesTwiceAndUnknownProtocols) {
  BBSocket* s = new BBSocket;
  EXPECT_FALSE(s->Open(0));
  EXPECT_FALSE(s->Open(4));
  EXPECT_TRUE(s->Open(SOCKET_DATAGRAM));
  EXPECT_FALSE(s->Open(SOCKET_STREAM));
}

TEST(BBSocket, DatagramsCarryTheSenderAddress) {
  BBSocket* a = new BBSocket;
  BBSocket* b = new BBSocket;
  ASSERT_TRUE(a->Open(SOCKET_DATAGRAM) && b->Open(SOCKET_DATAGRAM));
  ASSERT_TRUE(a->Bind("127.0.0.1", 0) && b->Bind("127.0.0.1", 0));
  BBSocketAddress* to = new BBSocketAddress;
  BBSocketAddress* from = new BBSocketAddress;
  BBSocketAddress* aLocal = new BBSocketAddress;
  ASSERT_TRUE(b->GetLocalAddress(to));
  ASSERT_TRUE(a->GetLocalAddress(aLocal));
  aLocal->Validate();
  c_DataBuffer* out = (new c_DataBuffer)->m_new(3, false);
  out->p_PokeString(0, "hey", "ascii");
  EXPECT_EQ(a->SendTo(out, 0, 3, to), 3);
  c_DataBuffer* in = (new c_DataBuffer)->m_new(8, false);
  EXPECT_EQ(b->ReceiveFrom(in, 2, 100, from), 3);  // the count is cut to the buffer
  EXPECT_EQ(in->p_PeekString(2, 3, "ascii").ToUtf8(), "hey");
  from->Validate();
  EXPECT_EQ(from->_host.ToUtf8(), "127.0.0.1");
  EXPECT_EQ(from->_port, aLocal->_port);
}

// ---------------------------------------------------------------------------
// c_Socket
// ---------------------------------------------------------------------------

// Records every completion it is given.
class Calls : public Object,
              public virtual c_IOnConnectComplete,
              public virtual c_IOnSendComplete,
              public virtual c_IOnReceiveComplete {
 public:
  std::vector<std::string> log;  // "connect 1", "send 4", "receive 0", ...
  std::string received;
  void p_OnConnectComplete(bool connected, c_Socket*) override {
    log.push_back("connect " + std::to_string(connected));
  }
  void p_OnSendComplete(c_DataBuffer*, int, int count, c_Socket*) override {
    log.push_back("send " + std::to_string(count));
  }
  void p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket*) override {
    log.push_back("receive " + std::to_string(count));
    if (count > 0) received += data->p_PeekString(offset, count, "ascii").ToUtf8();
  }
};

gc_ref<Calls> calls;  // kept alive across the collector steps of the pump
void Roots() { gc_mark_q(calls.get()); }
BB_MODULE(socket_test, BB_LAYER_GAME, nullptr, Roots);

class Socket : public AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    calls = new Calls;
  }
  // Pumps until the log has n entries, then a little longer to see that no
  // more arrive.
  std::vector<std::string> LogAfter(size_t n) {
    PumpUntil([n] { return calls->log.size() >= n; });
    PumpUntil([] { return false; }, 0.05);
    return calls->log;
  }
};

TEST_F(Socket, AnotherProtocolNameIsARuntimeError) {
  EXPECT_RUNTIME_ERROR((new c_Socket)->m_new("tcp"), "Kavrin Runtime Error : Illegal socket protocol");
}

TEST_F(Socket, ExchangeStatesAndCallsInTheWrongStateIgnored) {
  LoopbackPeer peer([](int fd, LoopbackPeer&) { LoopbackPeer::SendAll(fd, "pong"); }, false);
  c_Socket* s = (new c_Socket)->m_new("stream");
  c_DataBuffer* buffer = (new c_DataBuffer)->m_new(16, false);
  EXPECT_TRUE(s->p_IsOpen());
  EXPECT_FALSE(s->p_IsConnected());
  s->p_SendAsync(buffer, 0, 4, calls);      // not connected: ignored
  s->p_ReceiveAsync(buffer, 0, 16, calls);  // likewise
  EXPECT_EQ(LogAfter(0), std::vector<std::string>{});

  s->p_ConnectAsync("127.0.0.1", peer.port(), calls);
  EXPECT_EQ(LogAfter(1), std::vector<std::string>{"connect 1"});
  EXPECT_TRUE(s->p_IsConnected());
  EXPECT_TRUE(s->p_IsOpen());
  EXPECT_EQ(s->m_state, SOCKET_OPEN | SOCKET_CONNECT_DONE | SOCKET_CONNECTED);
  s->p_ConnectAsync("127.0.0.1", peer.port(), calls);  // connected already: ignored

  s->p_ReceiveAsync(buffer, 0, 16, calls);
  ASSERT_TRUE(PumpUntil([] { return calls->received == "pong"; }));
  s->p_ReceiveAsync(buffer, 0, 16, calls);  // the peer has closed: 0
  std::vector<std::string> log = LogAfter(3);
  EXPECT_EQ(log.back(), "receive 0");
  s->p_Close();
  EXPECT_FALSE(s->p_IsOpen());
  EXPECT_TRUE(PumpUntil([] { return bb_asyncevent__sources->p_Length2() == 0; }));
  EXPECT_EQ(s->m_sock->_sock, -1);  // the handle itself is closed once nothing is in flight
}

TEST_F(Socket, RefusedAndUnresolvedConnectsReportFalseOnce) {
  RefusingPort refusing;
  c_Socket* a = (new c_Socket)->m_new("stream");
  a->p_ConnectAsync("127.0.0.1", refusing.port(), calls);
  c_Socket* b = (new c_Socket)->m_new("stream");
  b->p_ConnectAsync("", refusing.port(), calls);
  EXPECT_EQ(LogAfter(2), (std::vector<std::string>{"connect 0", "connect 0"}));
  EXPECT_FALSE(a->p_IsConnected());
  a->p_Close();
  b->p_Close();
}

// The same exchange through stepped rings (the web's, without a worker)
// and through workers: the same completions in the same order, and a
// refused connect reported once as false.
TEST_F(Socket, SteppedRingsGiveTheWorkersResults) {
  for (bool stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "stepped" : "workers");
    calls->log.clear();
    calls->received.clear();
    LoopbackPeer peer([](int fd, LoopbackPeer&) { LoopbackPeer::SendAll(fd, "pong"); });
    RefusingPort refusing;
    c_Socket* s = (new c_Socket)->m_new("stream");
    c_Socket* r = (new c_Socket)->m_new("stream");
    for (c_Socket* each : {s, r}) each->m_rqueue->m_stepped = each->m_wqueue->m_stepped = stepped;
    c_DataBuffer* buffer = (new c_DataBuffer)->m_new(16, false);
    buffer->p_PokeString(0, "ping\r\n\r\n", "ascii");
    r->p_ConnectAsync("127.0.0.1", refusing.port(), calls);
    EXPECT_EQ(LogAfter(1), std::vector<std::string>{"connect 0"});
    s->p_ConnectAsync("127.0.0.1", peer.port(), calls);
    s->p_SendAsync(buffer, 0, 8, calls);  // not connected yet: ignored
    EXPECT_EQ(LogAfter(2), (std::vector<std::string>{"connect 0", "connect 1"}));
    // One at a time: a stepped ring on this side makes the blocking calls
    // on this thread, so a receive must not wait for our own send.
    s->p_SendAsync(buffer, 0, 8, calls);
    EXPECT_EQ(LogAfter(3), (std::vector<std::string>{"connect 0", "connect 1", "send 8"}));
    s->p_ReceiveAsync(buffer, 8, 8, calls);
    ASSERT_TRUE(PumpUntil([] { return calls->received == "pong"; }));
    EXPECT_EQ(LogAfter(4), (std::vector<std::string>{"connect 0", "connect 1", "send 8", "receive 4"}));
    EXPECT_EQ(peer.head(), "ping\r\n\r\n");
    EXPECT_FALSE(s->m_rqueue->IsRunning() && stepped) << "a stepped ring never starts a worker";
    s->p_Close();
    r->p_Close();
  }
}

TEST_F(Socket, ClosingWakesABlockedReceiveAndReleasesTheSocket) {
  for (bool byDeadline : {false, true}) {
    calls->log.clear();
    LoopbackPeer peer([](int, LoopbackPeer& p) {
      while (!p.stopping()) usleep(10000);  // sends nothing, never closes
    }, false);
    c_Socket* s = (new c_Socket)->m_new("stream");
    c_DataBuffer* buffer = (new c_DataBuffer)->m_new(16, false);
    s->p_ConnectAsync("127.0.0.1", peer.port(), calls);
    ASSERT_EQ(LogAfter(1), std::vector<std::string>{"connect 1"});
    s->p_ReceiveAsync(buffer, 0, 16, calls);
    PumpUntil([] { return false; }, 0.1);
    auto start = std::chrono::steady_clock::now();
    if (byDeadline) {
      s->p_SetDeadline(100);
    } else {
      s->p_Close();
    }
    ASSERT_TRUE(PumpUntil([] { return bb_asyncevent__sources->p_Length2() == 0; }, 5.0)) << byDeadline;
    EXPECT_LT(Seconds(start), 2.0) << byDeadline;
    EXPECT_EQ(calls->log, (std::vector<std::string>{"connect 1", "receive 0"})) << byDeadline;
    EXPECT_FALSE(s->p_IsOpen());
  }
}

TEST_F(Socket, APeerClosingWhileWeSendGivesMinusOneNotSigpipe) {
  LoopbackPeer peer([](int fd, LoopbackPeer&) {
    usleep(200000);  // our send has filled the buffers and blocks
    LoopbackPeer::Reset(fd);
  }, false);
  c_Socket* s = (new c_Socket)->m_new("stream");
  s->p_ConnectAsync("127.0.0.1", peer.port(), calls);
  ASSERT_EQ(LogAfter(1), std::vector<std::string>{"connect 1"});
  const int size = 32 << 20;
  c_DataBuffer* big = (new c_DataBuffer)->m_new(size, false);
  memset(big->_data, 'x', size);
  for (int i = 0; i < 3; ++i) s->p_SendAsync(big, 0, size, calls);  // later sends fail at once
  std::vector<std::string> log = LogAfter(4);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3], "send -1");  // and the process is still here
  s->p_Close();
}

}  // namespace

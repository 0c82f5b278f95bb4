// The platform's socket calls on 127.0.0.1, the same cases on every side:
// resolution, a stream exchange with its addresses and the peer's close,
// refused and unresolved connects, the receive timeout, a shutdown waking
// a blocked receive, and datagrams.
#include "platform/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

const uint32_t kLoopback = 0x7f000001;

// A listening TCP socket on 127.0.0.1 and an ephemeral port.
struct Listener {
  Listener() {
    s = bb_net_Open(true);
    bb_net_Address any;
    any.host = kLoopback;
    // The port is left at its default and read back after listening, so each listener gets
    // whatever port the system hands out.
    EXPECT_TRUE(bb_net_Bind(s, any));
    EXPECT_TRUE(bb_net_Listen(s, 4));
    EXPECT_TRUE(bb_net_LocalAddress(s, &address));
  }
  ~Listener() { bb_net_Close(s); }
  bb_net_Socket s;
  bb_net_Address address;
};

// A connected pair: `client` made by connect, `server` by accept.
struct Pair {
  Pair() {
    client = bb_net_Open(true);
    // The listener member is fully constructed before this body runs, so the connect finds a
    // listening port. The accept that follows takes the queued connection.
    EXPECT_TRUE(bb_net_Connect(client, listener.address, 5000));
    server = bb_net_Accept(listener.s);
    EXPECT_NE(server, BB_NET_NONE);
  }
  // A test that closes one end early sets it to BB_NET_NONE, so the destructor's close is then
  // handed BB_NET_NONE.
  ~Pair() {
    bb_net_Close(client);
    bb_net_Close(server);
  }
  Listener listener;
  bb_net_Socket client = BB_NET_NONE;
  bb_net_Socket server = BB_NET_NONE;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Net, ResolvesNamesAndDottedQuadsToTheirFirstIpv4Address) {
  struct Case {
    const char* host;
    bool found;
    uint32_t ipv4;
  } cases[] = {
      {"127.0.0.1", true, kLoopback},
      {"127.1.2.3", true, 0x7f010203},
      {"localhost", true, kLoopback},
      {"no-such-host.invalid", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t ipv4 = 0;
    EXPECT_EQ(bb_net_Resolve(c.host, &ipv4), c.found) << c.host;
    EXPECT_EQ(ipv4, c.ipv4) << c.host;
  }
}

TEST(Net, StreamCarriesBytesBothWaysAndReportsThePeersClose) {
  Pair pair;
  bb_net_Address local, remote;
  ASSERT_TRUE(bb_net_LocalAddress(pair.client, &local));
  ASSERT_TRUE(bb_net_RemoteAddress(pair.client, &remote));
  EXPECT_EQ(remote.host, kLoopback);
  EXPECT_EQ(remote.port, pair.listener.address.port);
  bb_net_Address seen;
  ASSERT_TRUE(bb_net_RemoteAddress(pair.server, &seen));
  // The server's view of the peer port must match the client's own local port, so both sides agree
  // on the one connection.
  EXPECT_EQ(seen.port, local.port);

  EXPECT_EQ(bb_net_Send(pair.client, "ping", 4), 4);
  char buf[8] = {};
  EXPECT_EQ(bb_net_Receive(pair.server, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  EXPECT_EQ(bb_net_Send(pair.server, "pong", 4), 4);
  EXPECT_EQ(bb_net_Receive(pair.client, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "pong");

  bb_net_Close(pair.server);
  pair.server = BB_NET_NONE;
  // After the peer closes, Receive returns 0, unlike the -1 the timeout test expects when nothing
  // arrives in time.
  EXPECT_EQ(bb_net_Receive(pair.client, buf, sizeof buf), 0);
}

TEST(Net, ConnectFailsWithoutAListenerOrAnAddress) {
  // A port bound on 127.0.0.1 with nobody listening refuses.
  bb_net_Socket bound = bb_net_Open(true);
  bb_net_Address refusing;
  refusing.host = kLoopback;
  ASSERT_TRUE(bb_net_Bind(bound, refusing));
  ASSERT_TRUE(bb_net_LocalAddress(bound, &refusing));
  // Default-constructed, this address is sent to the refusing port with no host set. Both it and
  // the bound-but-not-listening port must fail, and so must a connect on BB_NET_NONE.
  bb_net_Address unresolved;  // 0.0.0.0 would reach this machine: refused outright
  unresolved.port = refusing.port;
  for (const bb_net_Address& to : {refusing, unresolved}) {
    bb_net_Socket s = bb_net_Open(true);
    EXPECT_FALSE(bb_net_Connect(s, to, 5000)) << to.host;
    bb_net_Close(s);
  }
  EXPECT_FALSE(bb_net_Connect(BB_NET_NONE, refusing, 5000));
  bb_net_Close(bound);
}

TEST(Net, ReceiveGivesUpAfterItsTimeout) {
  Pair pair;
  bb_net_SetTimeouts(pair.client, 200);
  char buf[4];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(bb_net_Receive(pair.client, buf, sizeof buf), -1);
  // The 200 ms timeout must yield -1; the 5 s bound only proves the call did not block
  // indefinitely.
  EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(Net, ShutdownWakesABlockedReceive) {
  Pair pair;
  bb_net_SetTimeouts(pair.client, 20000);
  // Starting at 1 means a result of 0 or below can only come from Receive having returned.
  int got = 1;
  std::thread reader([&] {
    char buf[4];
    got = bb_net_Receive(pair.client, buf, sizeof buf);
  });
  // The pause gives the reader time to block inside Receive before Shutdown is called from this
  // thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = std::chrono::steady_clock::now();
  bb_net_Shutdown(pair.client);
  reader.join();
  EXPECT_LE(got, 0);
  EXPECT_LT(SecondsSince(start), 10.0);  // long before the 20 s timeout
}

TEST(Net, DatagramsArriveWithTheSendersAddress) {
  bb_net_Socket a = bb_net_Open(false), b = bb_net_Open(false);
  bb_net_Address loopback;
  loopback.host = kLoopback;
  ASSERT_TRUE(bb_net_Bind(a, loopback));
  ASSERT_TRUE(bb_net_Bind(b, loopback));
  bb_net_Address aAddress, bAddress;
  ASSERT_TRUE(bb_net_LocalAddress(a, &aAddress));
  ASSERT_TRUE(bb_net_LocalAddress(b, &bAddress));
  EXPECT_EQ(bb_net_SendTo(a, "hello", 5, bAddress), 5);
  char buf[16] = {};
  bb_net_Address from;
  // The timeout makes a lost datagram fail the check instead of blocking the test indefinitely.
  bb_net_SetTimeouts(b, 5000);
  EXPECT_EQ(bb_net_ReceiveFrom(b, buf, sizeof buf, &from), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(from.host, kLoopback);
  EXPECT_EQ(from.port, aAddress.port);
  bb_net_Close(a);
  bb_net_Close(b);
}

}  // namespace

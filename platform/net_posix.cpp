// The POSIX side of the socket calls (BSD sockets on Linux).
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace {

// Builds the system form in network byte order; zeroing first leaves the padding bytes (sin_zero)
// all zero.
sockaddr_in ToSystem(const bb_net_Address& address) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(address.port));
  addr.sin_addr.s_addr = htonl(address.host);
  return addr;
}

bb_net_Address FromSystem(const sockaddr_in& addr) {
  bb_net_Address address;
  address.host = ntohl(addr.sin_addr.s_addr);
  address.port = ntohs(addr.sin_port);
  return address;
}

// The handle is the descriptor itself, so BB_NET_NONE becomes -1, which the system calls reject as
// a descriptor.
int Fd(bb_net_Socket s) { return static_cast<int>(s); }

}  // namespace

bool bb_net_Resolve(const std::string& host, uint32_t* ipv4) {
  // Returns false without calling getaddrinfo.
  if (host.empty()) return false;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  // The IPv4 family makes ai_addr a sockaddr_in; one socket type keeps one entry per address
  // instead of one per protocol. Only the first entry is read.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  *ipv4 = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

bb_net_Socket bb_net_Open(bool stream) {
  // SOCK_CLOEXEC closes the descriptor in any program started by exec.
  int fd = stream ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)
                  : socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return BB_NET_NONE;
  if (stream) {
    int one = 1;
    // The result of setsockopt is ignored: a socket whose Nagle option cannot be cleared is still
    // returned.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

void bb_net_SetTimeouts(bb_net_Socket s, int ms) {
  timeval t;
  // Example: ms = 2500 gives 2 s and 500000 us. A zero timeval means the system never times out.
  t.tv_sec = ms / 1000;
  t.tv_usec = (ms % 1000) * 1000;
  setsockopt(Fd(s), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  setsockopt(Fd(s), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

bool bb_net_Bind(bb_net_Socket s, const bb_net_Address& address) {
  sockaddr_in addr = ToSystem(address);
  return bind(Fd(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool bb_net_Listen(bb_net_Socket s, int backlog) { return listen(Fd(s), backlog) == 0; }

bb_net_Socket bb_net_Accept(bb_net_Socket s) {
  // The peer's address is not asked for here; bb_net_RemoteAddress gives it later.
  int fd = accept4(Fd(s), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? BB_NET_NONE : fd;
}

// A non-blocking connect and a poll for writability. A shutdown of the
// handle meanwhile makes it writable at once, unconnected.
bool bb_net_Connect(bb_net_Socket s, const bb_net_Address& address, int ms) {
  // Host 0 and BB_NET_NONE fail before the descriptor's flags are touched.
  if (address.host == 0 || s == BB_NET_NONE) return false;
  int fd = Fd(s);
  sockaddr_in addr = ToSystem(address);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  // A connect may finish at once (for example on loopback); only EINPROGRESS leads to the wait.
  bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  if (!connected && errno == EINPROGRESS) {
    // The deadline is in milliseconds. Example: ms = 3000 at time 10000 ms gives end 13000.
    int64_t end = bb_platform_Microseconds() / 1000 + ms;
    for (;;) {
      pollfd p = {fd, POLLOUT, 0};
      int64_t left = end - bb_platform_Microseconds() / 1000;
      // With no time left, r is 0 and the connect counts as failed without a poll.
      int r = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
      // A signal during the poll retries it with the time remaining to the same deadline.
      if (r < 0 && errno == EINTR) continue;
      // Writable also after a failure or a shutdown: only a peer proves it.
      if (r > 0) connected = bb_net_RemoteAddress(s, nullptr);
      break;
    }
  }
  // Runs on success and on failure, so later sends and receives block again.
  fcntl(fd, F_SETFL, flags);
  return connected;
}

int bb_net_Send(bb_net_Socket s, const void* bytes, int count) {
  // MSG_NOSIGNAL turns a closed peer into -1 with EPIPE instead of raising SIGPIPE.
  return static_cast<int>(send(Fd(s), bytes, static_cast<size_t>(count), MSG_NOSIGNAL));
}

int bb_net_Receive(bb_net_Socket s, void* bytes, int count) {
  return static_cast<int>(recv(Fd(s), bytes, static_cast<size_t>(count), 0));
}

int bb_net_SendTo(bb_net_Socket s, const void* bytes, int count, const bb_net_Address& to) {
  sockaddr_in addr = ToSystem(to);
  return static_cast<int>(sendto(Fd(s), bytes, static_cast<size_t>(count), MSG_NOSIGNAL,
                                 reinterpret_cast<sockaddr*>(&addr), sizeof addr));
}

int bb_net_ReceiveFrom(bb_net_Socket s, void* bytes, int count, bb_net_Address* from) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  socklen_t size = sizeof addr;
  int n = static_cast<int>(
      recvfrom(Fd(s), bytes, static_cast<size_t>(count), 0, reinterpret_cast<sockaddr*>(&addr), &size));
  // *from is written only when a datagram was received.
  if (n >= 0) *from = FromSystem(addr);
  return n;
}

namespace {

// Shared by both address queries. On failure it reports zeros, and a null address only asks the
// question (as in bb_net_Connect).
bool GetAddress(bb_net_Socket s, bb_net_Address* address, int (*get)(int, sockaddr*, socklen_t*)) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  socklen_t size = sizeof addr;
  bool ok = s != BB_NET_NONE && get(Fd(s), reinterpret_cast<sockaddr*>(&addr), &size) == 0;
  if (!ok) memset(&addr, 0, sizeof addr);
  if (address) *address = FromSystem(addr);
  return ok;
}

}  // namespace

bool bb_net_LocalAddress(bb_net_Socket s, bb_net_Address* address) { return GetAddress(s, address, getsockname); }

bool bb_net_RemoteAddress(bb_net_Socket s, bb_net_Address* address) { return GetAddress(s, address, getpeername); }

void bb_net_Shutdown(bb_net_Socket s) {
  // SHUT_RDWR wakes the blocked calls while the descriptor stays open for bb_net_Close.
  if (s != BB_NET_NONE) shutdown(Fd(s), SHUT_RDWR);
}

void bb_net_Close(bb_net_Socket s) {
  if (s != BB_NET_NONE) close(Fd(s));
}

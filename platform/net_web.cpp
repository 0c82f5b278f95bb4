// The web side of the socket calls. Emscripten turns a stream socket's
// connect into a WebSocket to ws://HOST:PORT/ carrying the raw bytes as
// binary frames (the score service accepts that beside plain HTTP). Such a
// socket never waits (net.h): the calls return at once, with BB_NET_AGAIN
// where the desktop would wait, and the asynchronous ring calls them again
// at a later update. Listening and datagrams have no counterpart in a page.
#include "platform/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace {

int Fd(bb_net_Socket s) { return static_cast<int>(s); }

// Handles shut down and not yet closed: every call on them fails at once,
// as on the desktop (the browser's sockets have no shutdown of their own).
std::set<bb_net_Socket> shut;

bool Usable(bb_net_Socket s) { return s != BB_NET_NONE && shut.count(s) == 0; }

int Result(int n) { return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? BB_NET_AGAIN : n; }

}  // namespace

bool bb_net_Resolve(const std::string& host, uint32_t* ipv4) {
  if (host.empty()) return false;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  *ipv4 = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

bb_net_Socket bb_net_Open(bool stream) {
  if (!stream) return BB_NET_NONE;
  int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return fd < 0 ? BB_NET_NONE : fd;
}

void bb_net_SetTimeouts(bb_net_Socket, int) {}

bool bb_net_Bind(bb_net_Socket, const bb_net_Address&) { return false; }
bool bb_net_Listen(bb_net_Socket, int) { return false; }
bb_net_Socket bb_net_Accept(bb_net_Socket) { return BB_NET_NONE; }

bool bb_net_Connect(bb_net_Socket s, const bb_net_Address& address, int) {
  if (address.host == 0 || !Usable(s)) return false;
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(address.port));
  addr.sin_addr.s_addr = htonl(address.host);
  return connect(Fd(s), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno == EINPROGRESS;
}

// The WebSocket's state through poll: writable once open, hung up once
// closed (refused, or closed by either end).
int bb_net_Send(bb_net_Socket s, const void* bytes, int count) {
  if (!Usable(s)) return -1;
  if (count == 0) {
    pollfd p = {Fd(s), POLLOUT, 0};
    if (poll(&p, 1, 0) < 0) return -1;
    if (p.revents & POLLOUT) return 0;
    return p.revents & POLLHUP ? -1 : BB_NET_AGAIN;
  }
  return Result(static_cast<int>(send(Fd(s), bytes, static_cast<size_t>(count), 0)));
}

int bb_net_Receive(bb_net_Socket s, void* bytes, int count) {
  if (!Usable(s)) return -1;
  return Result(static_cast<int>(recv(Fd(s), bytes, static_cast<size_t>(count), 0)));
}

int bb_net_SendTo(bb_net_Socket, const void*, int, const bb_net_Address&) { return -1; }
int bb_net_ReceiveFrom(bb_net_Socket, void*, int, bb_net_Address*) { return -1; }

namespace {

bool GetAddress(bb_net_Socket s, bb_net_Address* address, int (*get)(int, sockaddr*, socklen_t*)) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  socklen_t size = sizeof addr;
  bool ok = Usable(s) && get(Fd(s), reinterpret_cast<sockaddr*>(&addr), &size) == 0;
  bb_net_Address result;
  if (ok) {
    result.host = ntohl(addr.sin_addr.s_addr);
    result.port = ntohs(addr.sin_port);
  }
  if (address) *address = result;
  return ok;
}

}  // namespace

bool bb_net_LocalAddress(bb_net_Socket s, bb_net_Address* address) { return GetAddress(s, address, getsockname); }

bool bb_net_RemoteAddress(bb_net_Socket s, bb_net_Address* address) { return GetAddress(s, address, getpeername); }

void bb_net_Shutdown(bb_net_Socket s) {
  if (s != BB_NET_NONE) shut.insert(s);
}

void bb_net_Close(bb_net_Socket s) {
  if (s == BB_NET_NONE) return;
  shut.erase(s);
  close(Fd(s));
}

// The Win32 side of the socket calls (WinSock). WinSock is started once,
// version 1.1, on the first call that needs it, and left running until
// the process ends.
//
// Differences from the BSD calls, mended here:
//   - a shutdown wakes no call blocked on the handle (a connect, receive,
//     send or accept), so every blocking call first waits for its handle in
//     short slices with select() and ends as soon as it has been shut down;
//     after a shutdown a receive gives 0 and a send -1, as on Linux;
//   - the timeouts are kept beside the handle for those waits (and set as
//     the socket's own, in milliseconds rather than a timeval);
//   - an empty host name resolves to this machine's addresses: refused;
//   - handles are kept from child processes with SetHandleInformation.
#include "platform/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/platform.h"

namespace {

const int kSliceMs = 20;  // how soon a shutdown ends a blocked call

bool Started() {
  static bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  return started;
}

SOCKET Handle(bb_net_Socket s) { return static_cast<SOCKET>(s); }

sockaddr_in ToSystem(const bb_net_Address& address) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(address.port));
  addr.sin_addr.s_addr = htonl(address.host);
  return addr;
}

bb_net_Address FromSystem(const sockaddr_in& addr) {
  bb_net_Address address;
  address.host = ntohl(addr.sin_addr.s_addr);
  address.port = ntohs(addr.sin_port);
  return address;
}

// What the waits need to know of each handle, until it is closed.
struct HandleState {
  bool shut = false;  // bb_net_Shutdown was called
  int timeoutMs = 0;  // bb_net_SetTimeouts; 0 waits without a limit
};
std::mutex statesLock;
std::map<bb_net_Socket, HandleState> states;

HandleState StateOf(bb_net_Socket s) {
  std::lock_guard<std::mutex> hold(statesLock);
  auto found = states.find(s);
  return found == states.end() ? HandleState() : found->second;
}

int64_t NowMs() { return bb_platform_Microseconds() / 1000; }

// Waits until `h` is readable (or writable), has failed, has been shut
// down or `ms` have passed (ms <= 0: no limit). True when a call on it
// will not block (it may still fail).
bool WaitReady(bb_net_Socket s, bool write, int ms) {
  SOCKET h = static_cast<SOCKET>(s);
  int64_t end = ms > 0 ? NowMs() + ms : INT64_MAX;
  for (;;) {
    int64_t left = end - NowMs();
    if (left <= 0 || StateOf(s).shut) return false;
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(h, &ready);
    FD_SET(h, &failed);
    timeval t = {0, static_cast<long>(std::min<int64_t>(left, kSliceMs) * 1000)};
    int r = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &t);
    if (r != 0) return !StateOf(s).shut;
  }
}

bb_net_Socket Own(SOCKET h) {
  if (h == INVALID_SOCKET) return BB_NET_NONE;
  SetHandleInformation(reinterpret_cast<HANDLE>(h), HANDLE_FLAG_INHERIT, 0);
  return static_cast<bb_net_Socket>(h);
}

}  // namespace

bool bb_net_Resolve(const std::string& host, uint32_t* ipv4) {
  if (host.empty() || !Started()) return false;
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
  if (!Started()) return BB_NET_NONE;
  bb_net_Socket s = Own(stream ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (s != BB_NET_NONE && stream) {
    BOOL one = TRUE;
    setsockopt(Handle(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  }
  return s;
}

void bb_net_SetTimeouts(bb_net_Socket s, int ms) {
  if (s == BB_NET_NONE) return;
  {
    std::lock_guard<std::mutex> hold(statesLock);
    states[s].timeoutMs = ms;
  }
  DWORD t = static_cast<DWORD>(ms);
  setsockopt(Handle(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
  setsockopt(Handle(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
}

bool bb_net_Bind(bb_net_Socket s, const bb_net_Address& address) {
  sockaddr_in addr = ToSystem(address);
  return bind(Handle(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool bb_net_Listen(bb_net_Socket s, int backlog) { return listen(Handle(s), backlog) == 0; }

bb_net_Socket bb_net_Accept(bb_net_Socket s) {
  if (!WaitReady(s, false, 0)) return BB_NET_NONE;
  return Own(accept(Handle(s), nullptr, nullptr));
}

// A non-blocking connect and a wait for it to finish.
bool bb_net_Connect(bb_net_Socket s, const bb_net_Address& address, int ms) {
  if (address.host == 0 || s == BB_NET_NONE) return false;
  SOCKET h = Handle(s);
  sockaddr_in addr = ToSystem(address);
  u_long on = 1, off = 0;
  if (ioctlsocket(h, FIONBIO, &on) != 0) return false;
  bool connected = connect(h, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
    // Writable once connected; a refusal shows as a failure, which the
    // peer's address tells apart.
    connected = WaitReady(s, true, ms) && bb_net_RemoteAddress(s, nullptr);
  }
  ioctlsocket(h, FIONBIO, &off);
  return connected;
}

int bb_net_Send(bb_net_Socket s, const void* bytes, int count) {
  if (!WaitReady(s, true, StateOf(s).timeoutMs)) return -1;
  return send(Handle(s), static_cast<const char*>(bytes), count, 0);
}

int bb_net_Receive(bb_net_Socket s, void* bytes, int count) {
  if (!WaitReady(s, false, StateOf(s).timeoutMs)) return StateOf(s).shut ? 0 : -1;
  return recv(Handle(s), static_cast<char*>(bytes), count, 0);
}

int bb_net_SendTo(bb_net_Socket s, const void* bytes, int count, const bb_net_Address& to) {
  if (!WaitReady(s, true, StateOf(s).timeoutMs)) return -1;
  sockaddr_in addr = ToSystem(to);
  return sendto(Handle(s), static_cast<const char*>(bytes), count, 0, reinterpret_cast<sockaddr*>(&addr),
                sizeof addr);
}

int bb_net_ReceiveFrom(bb_net_Socket s, void* bytes, int count, bb_net_Address* from) {
  if (!WaitReady(s, false, StateOf(s).timeoutMs)) return StateOf(s).shut ? 0 : -1;
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  int size = sizeof addr;
  int n = recvfrom(Handle(s), static_cast<char*>(bytes), count, 0, reinterpret_cast<sockaddr*>(&addr), &size);
  if (n >= 0) *from = FromSystem(addr);
  return n;
}

namespace {

bool GetAddress(bb_net_Socket s, bb_net_Address* address, int (WSAAPI* get)(SOCKET, sockaddr*, int*)) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  int size = sizeof addr;
  bool ok = s != BB_NET_NONE && get(Handle(s), reinterpret_cast<sockaddr*>(&addr), &size) == 0;
  if (!ok) memset(&addr, 0, sizeof addr);
  if (address) *address = FromSystem(addr);
  return ok;
}

}  // namespace

bool bb_net_LocalAddress(bb_net_Socket s, bb_net_Address* address) { return GetAddress(s, address, getsockname); }

bool bb_net_RemoteAddress(bb_net_Socket s, bb_net_Address* address) { return GetAddress(s, address, getpeername); }

void bb_net_Shutdown(bb_net_Socket s) {
  if (s == BB_NET_NONE) return;
  {
    std::lock_guard<std::mutex> hold(statesLock);
    states[s].shut = true;
  }
  shutdown(Handle(s), SD_BOTH);
}

void bb_net_Close(bb_net_Socket s) {
  if (s == BB_NET_NONE) return;
  {
    std::lock_guard<std::mutex> hold(statesLock);
    states.erase(s);
  }
  closesocket(Handle(s));
}

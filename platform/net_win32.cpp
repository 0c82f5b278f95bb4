// The Win32 side of the socket calls (WinSock). WinSock is started once,
// version 1.1, on the first call that needs it, and left running until
// the process ends.
//
// Differences from the BSD calls, mended here:
//   - a shutdown does not wake a connect in progress, so the connect waits
//     in short slices and ends when its handle has been shut down;
//   - timeouts are milliseconds (a DWORD), not a timeval;
//   - handles are kept from child processes with SetHandleInformation.
#include "platform/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <set>

#include "platform/platform.h"

namespace {

const int kConnectSliceMs = 20;  // how soon a shutdown ends a connect's wait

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

// Handles shut down but not yet closed: what a connect's wait looks at.
std::mutex shutLock;
std::set<bb_net_Socket> shut;

bool IsShut(bb_net_Socket s) {
  std::lock_guard<std::mutex> hold(shutLock);
  return shut.count(s) != 0;
}

bb_net_Socket Own(SOCKET h) {
  if (h == INVALID_SOCKET) return BB_NET_NONE;
  SetHandleInformation(reinterpret_cast<HANDLE>(h), HANDLE_FLAG_INHERIT, 0);
  return static_cast<bb_net_Socket>(h);
}

}  // namespace

bool bb_net_Resolve(const std::string& host, uint32_t* ipv4) {
  if (!Started()) return false;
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
  DWORD t = static_cast<DWORD>(ms);
  setsockopt(Handle(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
  setsockopt(Handle(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
}

bool bb_net_Bind(bb_net_Socket s, const bb_net_Address& address) {
  sockaddr_in addr = ToSystem(address);
  return bind(Handle(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool bb_net_Listen(bb_net_Socket s, int backlog) { return listen(Handle(s), backlog) == 0; }

bb_net_Socket bb_net_Accept(bb_net_Socket s) { return Own(accept(Handle(s), nullptr, nullptr)); }

// A non-blocking connect and a select for writable (connected) or
// exceptional (refused), in slices so that a shutdown ends the wait.
bool bb_net_Connect(bb_net_Socket s, const bb_net_Address& address, int ms) {
  if (address.host == 0 || s == BB_NET_NONE) return false;
  SOCKET h = Handle(s);
  sockaddr_in addr = ToSystem(address);
  u_long on = 1, off = 0;
  if (ioctlsocket(h, FIONBIO, &on) != 0) return false;
  bool connected = connect(h, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
    int64_t end = bb_platform_Microseconds() / 1000 + ms;
    for (;;) {
      int64_t left = end - bb_platform_Microseconds() / 1000;
      if (left <= 0 || IsShut(s)) break;
      int slice = left < kConnectSliceMs ? static_cast<int>(left) : kConnectSliceMs;
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(h, &writable);
      FD_SET(h, &failed);
      timeval t = {0, slice * 1000};
      int r = select(0, nullptr, &writable, &failed, &t);
      if (r == 0) continue;
      connected = r > 0 && FD_ISSET(h, &writable) && !IsShut(s) && bb_net_RemoteAddress(s, nullptr);
      break;
    }
  }
  ioctlsocket(h, FIONBIO, &off);
  return connected;
}

int bb_net_Send(bb_net_Socket s, const void* bytes, int count) {
  return send(Handle(s), static_cast<const char*>(bytes), count, 0);
}

int bb_net_Receive(bb_net_Socket s, void* bytes, int count) {
  return recv(Handle(s), static_cast<char*>(bytes), count, 0);
}

int bb_net_SendTo(bb_net_Socket s, const void* bytes, int count, const bb_net_Address& to) {
  sockaddr_in addr = ToSystem(to);
  return sendto(Handle(s), static_cast<const char*>(bytes), count, 0, reinterpret_cast<sockaddr*>(&addr),
                sizeof addr);
}

int bb_net_ReceiveFrom(bb_net_Socket s, void* bytes, int count, bb_net_Address* from) {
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
    std::lock_guard<std::mutex> hold(shutLock);
    shut.insert(s);
  }
  shutdown(Handle(s), SD_BOTH);
}

void bb_net_Close(bb_net_Socket s) {
  if (s == BB_NET_NONE) return;
  {
    std::lock_guard<std::mutex> hold(shutLock);
    shut.erase(s);
  }
  closesocket(Handle(s));
}

// Sockets on BSD sockets: the blocking native layer, the asynchronous
// c_Socket and its three operations. Bounds, resolution and the handle's
// ownership across threads are described in socket.h.
#include "support/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "runtime/debug.h"

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

static long long NowMillis() { return bb_platform_Microseconds() / 1000; }

// Fills *addr with the host's first IPv4 address and the port; false (the
// address left 0.0.0.0) for an empty, over-long or unresolvable host. Takes
// a private copy of the text, so it may run on a worker.
static bool Resolve(const std::u16string& host, int port, sockaddr_in* addr) {
  memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  addr->sin_port = htons(static_cast<uint16_t>(port));
  addr->sin_addr.s_addr = htonl(INADDR_ANY);
  if (host.empty() || host.size() >= 1024) return false;
  std::string narrow;
  for (char16_t u : host) {
    if ((u & 0xFF) == 0) return false;  // would end the C string early
    narrow += static_cast<char>(u & 0xFF);
  }
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(narrow.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  addr->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

static void SetStreamTimeouts(int fd) {
  timeval t;
  t.tv_sec = SOCKET_IO_MS / 1000;
  t.tv_usec = (SOCKET_IO_MS % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

// connect() that gives up after SOCKET_CONNECT_MS: a non-blocking connect
// and a poll for writability. A shutdown of the handle meanwhile ends the
// wait at once, unconnected.
static bool ConnectBounded(int fd, const sockaddr_in& addr) {
  if (addr.sin_addr.s_addr == htonl(INADDR_ANY)) return false;  // unresolved: never this machine
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  if (!connected && errno == EINPROGRESS) {
    long long end = NowMillis() + SOCKET_CONNECT_MS;
    for (;;) {
      pollfd p = {fd, POLLOUT, 0};
      long long left = end - NowMillis();
      int r = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) {
        // Writable also after a failure or a shutdown: only a peer proves it.
        sockaddr_in peer;
        socklen_t size = sizeof peer;
        connected = getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
      }
      break;
    }
  }
  fcntl(fd, F_SETFL, flags);
  return connected;
}

// The part of a buffer from offset, cut to its end; 0 bytes when the
// offset lies outside it.
static int IoCount(BBDataBuffer* buffer, int offset, int count) {
  if (!buffer || offset < 0 || offset > buffer->_length || count <= 0) return 0;
  return count < buffer->_length - offset ? count : buffer->_length - offset;
}

static unsigned char* IoBytes(BBDataBuffer* buffer, int offset) {
  return buffer && buffer->_data ? buffer->_data + offset : nullptr;
}

// ---------------------------------------------------------------------------
// BBSocketAddress
// ---------------------------------------------------------------------------

BBSocketAddress::BBSocketAddress() {
  memset(&_addr, 0, sizeof _addr);
  _addr.sin_family = AF_INET;
}

void BBSocketAddress::Set(const String& host, int port) {
  Resolve(BBThread::Strdup(host), port, &_addr);
  _valid = false;
}

void BBSocketAddress::Set(BBSocketAddress* address) { Set(address->_addr); }

void BBSocketAddress::Set(const sockaddr_in& addr) {
  _addr = addr;
  _valid = false;
}

void BBSocketAddress::Validate() {
  if (_valid) return;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&_addr.sin_addr.s_addr);
  _host = String(b[0]) + "." + String(b[1]) + "." + String(b[2]) + "." + String(b[3]);
  _port = ntohs(_addr.sin_port);
  _valid = true;
}

// ---------------------------------------------------------------------------
// BBSocket
// ---------------------------------------------------------------------------

BBSocket::~BBSocket() { Close(); }

bool BBSocket::Open(int proto) {
  if (_sock >= 0 || proto <= 0) return false;
  if (proto == SOCKET_STREAM || proto == SOCKET_SERVER) {
    _sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (_sock < 0) return false;
    int one = 1;
    setsockopt(_sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (proto == SOCKET_STREAM) SetStreamTimeouts(_sock);
  } else if (proto == SOCKET_DATAGRAM) {
    _sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (_sock < 0) return false;
  } else {
    return false;
  }
  _proto = proto;
  return true;
}

void BBSocket::Close() {
  if (_sock >= 0) close(_sock);
  _sock = -1;
}

void BBSocket::Shutdown() {
  if (_sock >= 0) shutdown(_sock, SHUT_RDWR);
}

bool BBSocket::Bind(const String& host, int port) {
  sockaddr_in addr;
  Resolve(BBThread::Strdup(host), port, &addr);  // unresolved: every interface
  return bind(_sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) >= 0;
}

bool BBSocket::Connect(const String& host, int port) {
  sockaddr_in addr;
  return Resolve(BBThread::Strdup(host), port, &addr) && ConnectBounded(_sock, addr);
}

bool BBSocket::Listen(int backlog) { return listen(_sock, backlog) >= 0; }

bool BBSocket::Accept() {
  _accepted = accept4(_sock, nullptr, nullptr, SOCK_CLOEXEC);
  return _accepted >= 0;
}

BBSocket* BBSocket::Accepted() {
  if (_accepted < 0) return nullptr;
  BBSocket* socket = new BBSocket;
  socket->_sock = _accepted;
  socket->_proto = SOCKET_STREAM;
  SetStreamTimeouts(_accepted);
  _accepted = -1;  // the new socket owns the handle now: one close only
  return socket;
}

int BBSocket::Send(BBDataBuffer* buffer, int offset, int count) {
  count = IoCount(buffer, offset, count);
  return static_cast<int>(send(_sock, IoBytes(buffer, offset), static_cast<size_t>(count), MSG_NOSIGNAL));
}

int BBSocket::Receive(BBDataBuffer* buffer, int offset, int count) {
  count = IoCount(buffer, offset, count);
  return static_cast<int>(recv(_sock, IoBytes(buffer, offset), static_cast<size_t>(count), 0));
}

int BBSocket::SendTo(BBDataBuffer* buffer, int offset, int count, BBSocketAddress* address) {
  count = IoCount(buffer, offset, count);
  return static_cast<int>(sendto(_sock, IoBytes(buffer, offset), static_cast<size_t>(count), MSG_NOSIGNAL,
                                 reinterpret_cast<sockaddr*>(&address->_addr), sizeof address->_addr));
}

int BBSocket::ReceiveFrom(BBDataBuffer* buffer, int offset, int count, BBSocketAddress* address) {
  count = IoCount(buffer, offset, count);
  sockaddr_in from;
  socklen_t size = sizeof from;
  memset(&from, 0, sizeof from);
  int n = static_cast<int>(
      recvfrom(_sock, IoBytes(buffer, offset), static_cast<size_t>(count), 0, reinterpret_cast<sockaddr*>(&from), &size));
  if (n >= 0) address->Set(from);
  return n;
}

// getsockname / getpeername into the address; zeros when not open.
static bool GetAddress(int fd, BBSocketAddress* address, int (*get)(int, sockaddr*, socklen_t*)) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  socklen_t size = sizeof addr;
  bool ok = fd >= 0 && get(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
  address->Set(addr);
  return ok;
}

bool BBSocket::GetLocalAddress(BBSocketAddress* address) { return GetAddress(_sock, address, getsockname); }

bool BBSocket::GetRemoteAddress(BBSocketAddress* address) { return GetAddress(_sock, address, getpeername); }

// ---------------------------------------------------------------------------
// c_Socket
// ---------------------------------------------------------------------------

c_Socket* c_Socket::m_new(String protocol) {
  int proto = protocol == "stream" ? SOCKET_STREAM
              : protocol == "server" ? SOCKET_SERVER
              : protocol == "datagram" ? SOCKET_DATAGRAM
                                       : 0;
  if (!proto) bbError("Illegal socket protocol");
  m_sock = new BBSocket;
  if (!m_sock->Open(proto)) bbError("Socket open failed");
  m_proto = proto;
  m_state = SOCKET_OPEN;
  p_Start();
  return this;
}

c_Socket* c_Socket::m_new2(BBSocket* sock, int proto, int state) {
  m_sock = sock;
  m_proto = proto;
  m_state = state;
  p_Start();
  return this;
}

void c_Socket::mark() {
  gc_mark_q(m_sock.get());
  gc_mark_q(m_rqueue.get());
  gc_mark_q(m_wqueue.get());
}

void c_Socket::p_Start() {
  m_rqueue = (new c_AsyncQueue)->m_new(this);
  m_wqueue = (new c_AsyncQueue)->m_new(this);
  bb_asyncevent_AddAsyncEventSource(this);
}

void c_Socket::p_ConnectAsync(String address, int port, c_IOnConnectComplete* onComplete) {
  if ((m_state & (SOCKET_OPEN | SOCKET_CONNECTED | SOCKET_LISTENING)) != SOCKET_OPEN) return;
  m_rqueue->p_Enqueue((new c_AsyncConnectOp)->m_new(m_sock, address, port, onComplete));
}

void c_Socket::p_SendAsync(c_DataBuffer* data, int offset, int count, c_IOnSendComplete* onComplete) {
  if (!p_IsConnected()) return;
  m_wqueue->p_Enqueue((new c_AsyncSendOp)->m_new(m_sock, data, offset, count, onComplete));
}

void c_Socket::p_ReceiveAsync(c_DataBuffer* data, int offset, int count, c_IOnReceiveComplete* onComplete) {
  if (!p_IsConnected()) return;
  m_rqueue->p_Enqueue((new c_AsyncReceiveOp)->m_new(m_sock, data, offset, count, onComplete));
}

void c_Socket::p_UpdateAsyncEvents() {
  if (m_deadline && m_state && NowMillis() >= m_deadline) p_Close();
  m_rqueue->p_UpdateAsyncEvents();
  m_wqueue->p_UpdateAsyncEvents();
  // Closed and nothing left in flight: no worker can use the handle again.
  if (m_state == 0 && m_rqueue->p_Idle() && m_wqueue->p_Idle()) {
    m_sock->Close();
    bb_asyncevent_RemoveAsyncEventSource(this);
  }
}

bool c_Socket::p_IsOpen() { return (m_state & SOCKET_OPEN) != 0; }
bool c_Socket::p_IsConnected() { return (m_state & SOCKET_CONNECTED) != 0; }
bool c_Socket::p_IsListening() { return (m_state & SOCKET_LISTENING) != 0; }

void c_Socket::p_Close() {
  m_state = 0;
  m_deadline = 0;
  if (m_rqueue->p_Idle() && m_wqueue->p_Idle()) {
    m_sock->Close();
  } else {
    m_sock->Shutdown();  // wakes the workers; the handle closes once they are done
  }
}

void c_Socket::p_SetDeadline(int millis) { m_deadline = NowMillis() + millis; }

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

c_AsyncConnectOp* c_AsyncConnectOp::m_new(BBSocket* socket, String address, int port,
                                          c_IOnConnectComplete* onComplete) {
  m_socket = socket;
  m_address = address;
  m_port = port;
  m_onComplete = onComplete;
  return this;
}

void c_AsyncConnectOp::mark() {
  gc_mark_q(m_socket.get());
  gc_mark_q(m_onComplete.get());
}

void c_AsyncConnectOp::p_Execute__UNSAFE__(c_Socket*) {
  sockaddr_in addr;
  m_connected = Resolve(BBThread::Strdup(m_address), m_port, &addr) && ConnectBounded(m_socket->_sock, addr);
}

void c_AsyncConnectOp::p_Complete(c_Socket* source) {
  // A socket closed meanwhile stays closed, whatever the worker achieved.
  bool connected = m_connected && source->p_IsOpen();
  if (connected) source->m_state |= SOCKET_CONNECT_DONE | SOCKET_CONNECTED;
  m_onComplete->p_OnConnectComplete(connected, source);
}

c_AsyncSocketIoOp* c_AsyncSocketIoOp::m_new(BBSocket* socket, c_DataBuffer* buffer, int offset, int count) {
  m_socket = socket;
  m_buffer = buffer;
  m_offset = offset;
  m_count = count;
  return this;
}

void c_AsyncSocketIoOp::mark() {
  gc_mark_q(m_socket.get());
  gc_mark_q(m_buffer.get());
}

c_AsyncSendOp* c_AsyncSendOp::m_new(BBSocket* socket, c_DataBuffer* buffer, int offset, int count,
                                    c_IOnSendComplete* onComplete) {
  c_AsyncSocketIoOp::m_new(socket, buffer, offset, count);
  m_onComplete = onComplete;
  return this;
}

void c_AsyncSendOp::mark() {
  c_AsyncSocketIoOp::mark();
  gc_mark_q(m_onComplete.get());
}

void c_AsyncSendOp::p_Execute__UNSAFE__(c_Socket*) { m_count = m_socket->Send(m_buffer, m_offset, m_count); }

void c_AsyncSendOp::p_Complete(c_Socket* source) {
  m_onComplete->p_OnSendComplete(m_buffer, m_offset, m_count, source);
}

c_AsyncReceiveOp* c_AsyncReceiveOp::m_new(BBSocket* socket, c_DataBuffer* buffer, int offset, int count,
                                          c_IOnReceiveComplete* onComplete) {
  c_AsyncSocketIoOp::m_new(socket, buffer, offset, count);
  m_onComplete = onComplete;
  return this;
}

void c_AsyncReceiveOp::mark() {
  c_AsyncSocketIoOp::mark();
  gc_mark_q(m_onComplete.get());
}

void c_AsyncReceiveOp::p_Execute__UNSAFE__(c_Socket*) { m_count = m_socket->Receive(m_buffer, m_offset, m_count); }

void c_AsyncReceiveOp::p_Complete(c_Socket* source) {
  m_onComplete->p_OnReceiveComplete(m_buffer, m_offset, m_count, source);
}

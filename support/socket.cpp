// Sockets on the platform's socket calls: the blocking native layer, the
// asynchronous c_Socket and its three operations. Bounds, resolution and
// the handle's ownership across threads are described in socket.h.
#include "support/socket.h"

#include <string>

#include "platform/net.h"
#include "platform/platform.h"
#include "runtime/debug.h"

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

static long long NowMillis() { return bb_platform_Microseconds() / 1000; }

// Fills *addr with the host's first IPv4 address and the port; false (the
// address left 0.0.0.0) for an empty, over-long or unresolvable host. Takes
// a private copy of the text, so it may run on a worker.
static bool Resolve(const std::u16string& host, int port, bb_net_Address* addr) {
  addr->host = 0;
  addr->port = port & 0xffff;
  if (host.empty() || host.size() >= 1024) return false;
  std::string narrow;
  for (char16_t u : host) {
    if ((u & 0xFF) == 0) return false;  // would end the C string early
    narrow += static_cast<char>(u & 0xFF);
  }
  return bb_net_Resolve(narrow, &addr->host);
}

// The part of a buffer from offset, cut to its end; 0 bytes when the
// offset lies outside it.
static int IoCount(BBDataBuffer* buffer, int offset, int count) {
  // Example: a 100-byte buffer with offset 90 and count 20 gives 10, and offset 100 gives 0; a
  // null buffer, a negative offset or a count of 0 or less also gives 0, so the native call moves
  // no bytes.
  if (!buffer || offset < 0 || offset > buffer->_length || count <= 0) return 0;
  return count < buffer->_length - offset ? count : buffer->_length - offset;
}

// Only the start pointer; the byte limit comes from IoCount, which every caller pairs with it.
static unsigned char* IoBytes(BBDataBuffer* buffer, int offset) {
  return buffer && buffer->_data ? buffer->_data + offset : nullptr;
}

// ---------------------------------------------------------------------------
// BBSocketAddress
// ---------------------------------------------------------------------------

BBSocketAddress::BBSocketAddress() {}

void BBSocketAddress::Set(const String& host, int port) {
  Resolve(BBThread::Strdup(host), port, &_addr);
  _valid = false;
}

void BBSocketAddress::Set(BBSocketAddress* address) { Set(address->_addr); }

void BBSocketAddress::Set(const bb_net_Address& addr) {
  _addr = addr;
  _valid = false;
}

void BBSocketAddress::Validate() {
  if (_valid) return;
  uint32_t h = _addr.host;
  _host = String(static_cast<int>(h >> 24)) + "." + String(static_cast<int>(h >> 16 & 0xff)) + "." +
          String(static_cast<int>(h >> 8 & 0xff)) + "." + String(static_cast<int>(h & 0xff));
  _port = _addr.port;
  _valid = true;
}

// ---------------------------------------------------------------------------
// BBSocket
// ---------------------------------------------------------------------------

BBSocket::~BBSocket() { Close(); }

bool BBSocket::Open(int proto) {
  // A socket already holding a handle is refused, so a second Open never replaces a live handle.
  if (_sock != BB_NET_NONE || proto <= 0) return false;
  if (proto != SOCKET_STREAM && proto != SOCKET_SERVER && proto != SOCKET_DATAGRAM) return false;
  // Stream and server get the connection-oriented socket, datagram the other; only stream sockets
  // get I/O timeouts here, and accepted ones get theirs in Accepted.
  _sock = bb_net_Open(proto != SOCKET_DATAGRAM);
  if (_sock == BB_NET_NONE) return false;
  if (proto == SOCKET_STREAM) bb_net_SetTimeouts(_sock, SOCKET_IO_MS);
  // _proto is set only once every step has succeeded, so a failed Open leaves it 0.
  _proto = proto;
  return true;
}

void BBSocket::Close() {
  bb_net_Close(_sock);
  // Resetting the handle lets Open accept this object again.
  _sock = BB_NET_NONE;
}

void BBSocket::Shutdown() { bb_net_Shutdown(_sock); }

bool BBSocket::Bind(const String& host, int port) {
  bb_net_Address addr;
  Resolve(BBThread::Strdup(host), port, &addr);  // unresolved: every interface
  return bb_net_Bind(_sock, addr);
}

bool BBSocket::Connect(const String& host, int port) {
  bb_net_Address addr;
  // Short-circuit: an unresolved host fails without any connect attempt.
  return Resolve(BBThread::Strdup(host), port, &addr) && bb_net_Connect(_sock, addr, SOCKET_CONNECT_MS);
}

bool BBSocket::Listen(int backlog) { return bb_net_Listen(_sock, backlog); }

bool BBSocket::Accept() {
  _accepted = bb_net_Accept(_sock);
  return _accepted != BB_NET_NONE;
}

BBSocket* BBSocket::Accepted() {
  if (_accepted == BB_NET_NONE) return nullptr;
  BBSocket* socket = new BBSocket;
  socket->_sock = _accepted;
  socket->_proto = SOCKET_STREAM;
  // The accepted connection gets the same I/O timeouts as a socket opened for stream.
  bb_net_SetTimeouts(_accepted, SOCKET_IO_MS);
  _accepted = BB_NET_NONE;  // the new socket owns the handle now: one close only
  return socket;
}

int BBSocket::Send(BBDataBuffer* buffer, int offset, int count) {
  // IoCount bounds the count to the buffer, so an offset past its end sends nothing.
  return bb_net_Send(_sock, IoBytes(buffer, offset), IoCount(buffer, offset, count));
}

int BBSocket::Receive(BBDataBuffer* buffer, int offset, int count) {
  return bb_net_Receive(_sock, IoBytes(buffer, offset), IoCount(buffer, offset, count));
}

int BBSocket::SendTo(BBDataBuffer* buffer, int offset, int count, BBSocketAddress* address) {
  return bb_net_SendTo(_sock, IoBytes(buffer, offset), IoCount(buffer, offset, count), address->_addr);
}

int BBSocket::ReceiveFrom(BBDataBuffer* buffer, int offset, int count, BBSocketAddress* address) {
  bb_net_Address from;
  int n = bb_net_ReceiveFrom(_sock, IoBytes(buffer, offset), IoCount(buffer, offset, count), &from);
  // The sender is recorded only on success, so a failed receive leaves address as it was.
  if (n >= 0) address->Set(from);
  return n;
}

bool BBSocket::GetLocalAddress(BBSocketAddress* address) {
  bb_net_Address addr;
  bool ok = bb_net_LocalAddress(_sock, &addr);
  address->Set(addr);
  return ok;
}

bool BBSocket::GetRemoteAddress(BBSocketAddress* address) {
  bb_net_Address addr;
  bool ok = bb_net_RemoteAddress(_sock, &addr);
  address->Set(addr);
  return ok;
}

// ---------------------------------------------------------------------------
// c_Socket
// ---------------------------------------------------------------------------

c_Socket* c_Socket::m_new(String protocol) {
  // Only the exact texts match: "stream" gives 1, while "Stream" gives 0 and the error.
  int proto = protocol == "stream" ? SOCKET_STREAM
              : protocol == "server" ? SOCKET_SERVER
              : protocol == "datagram" ? SOCKET_DATAGRAM
                                       : 0;
  if (!proto) bbError("Illegal socket protocol");
  m_sock = new BBSocket;
  if (!m_sock->Open(proto)) bbError("Socket open failed");
  m_proto = proto;
  m_state = SOCKET_OPEN;
  // p_Start runs last, so rings and registration exist only for a socket that opened.
  p_Start();
  return this;
}

// The state is taken as given and not checked against the handle; p_Start registers the socket as
// m_new does.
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
  // Registration makes the event loop call p_UpdateAsyncEvents each poll; it lasts until the
  // closed socket's rings are both idle.
  bb_asyncevent_AddAsyncEventSource(this);
}

void c_Socket::p_ConnectAsync(String address, int port, c_IOnConnectComplete* onComplete) {
  // Accepts only a socket that is open but neither connected nor listening: state 1 masks to
  // SOCKET_OPEN, while 5 or 9 do not, and the call is dropped with no callback.
  if ((m_state & (SOCKET_OPEN | SOCKET_CONNECTED | SOCKET_LISTENING)) != SOCKET_OPEN) return;
  // Connects share m_rqueue with receives, leaving m_wqueue to sends.
  m_rqueue->p_Enqueue((new c_AsyncConnectOp)->m_new(m_sock, address, port, onComplete));
}

void c_Socket::p_SendAsync(c_DataBuffer* data, int offset, int count, c_IOnSendComplete* onComplete) {
  // Sends and receives require SOCKET_CONNECTED, set by a connect's completion or given to m_new2.
  if (!p_IsConnected()) return;
  m_wqueue->p_Enqueue((new c_AsyncSendOp)->m_new(m_sock, data, offset, count, onComplete));
}

void c_Socket::p_ReceiveAsync(c_DataBuffer* data, int offset, int count, c_IOnReceiveComplete* onComplete) {
  if (!p_IsConnected()) return;
  m_rqueue->p_Enqueue((new c_AsyncReceiveOp)->m_new(m_sock, data, offset, count, onComplete));
}

void c_Socket::p_UpdateAsyncEvents() {
  // The m_state test keeps a closed socket from closing again; p_Close also clears m_deadline, so
  // a deadline fires once.
  if (m_deadline && m_state && NowMillis() >= m_deadline) p_Close();
  m_rqueue->p_UpdateAsyncEvents();
  m_wqueue->p_UpdateAsyncEvents();
  // Closed and nothing left in flight: no worker can use the handle again.
  if (m_state == 0 && m_rqueue->p_Idle() && m_wqueue->p_Idle()) {
    m_sock->Close();
    // Nothing can be queued after p_Close, since each async call needs a state bit that p_Close
    // cleared, so nothing is left to poll for.
    bb_asyncevent_RemoveAsyncEventSource(this);
  }
}

bool c_Socket::p_IsOpen() { return (m_state & SOCKET_OPEN) != 0; }
bool c_Socket::p_IsConnected() { return (m_state & SOCKET_CONNECTED) != 0; }
bool c_Socket::p_IsListening() { return (m_state & SOCKET_LISTENING) != 0; }

void c_Socket::p_Close() {
  // Clearing every bit first makes later async calls no-ops and makes a pending connect's
  // completion report failure.
  m_state = 0;
  m_deadline = 0;
  // With nothing in flight no worker holds the handle, so it closes at once; otherwise only
  // Shutdown, and p_UpdateAsyncEvents closes it once both rings drain.
  if (m_rqueue->p_Idle() && m_wqueue->p_Idle()) {
    m_sock->Close();
  } else {
    m_sock->Shutdown();  // wakes the workers; the handle closes once they are done
  }
}

// Each call replaces the earlier deadline; millis of 0 or less closes at the next poll.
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
  bb_net_Address addr;
  // Works on a Strdup copy, so the worker never touches the String's count; the result waits in
  // m_connected for p_Step or p_Complete.
  m_connected = Resolve(BBThread::Strdup(m_address), m_port, &addr) &&
                bb_net_Connect(m_socket->_sock, addr, SOCKET_CONNECT_MS);
}

bool c_AsyncConnectOp::p_Step(c_Socket* source) {
  // The first step makes the same call as a worker; a connect that fails outright ends the
  // operation at once with m_connected false.
  if (!m_started) {
    m_started = true;
    p_Execute__UNSAFE__(source);
    if (!m_connected) return true;
  }
  // A connect that does not wait has only started the connection: a send
  // of nothing tells whether it is made yet.
  int state = bb_net_Send(m_socket->_sock, nullptr, 0);
  // Still in progress: false keeps the operation for another step at the next poll.
  if (state == BB_NET_AGAIN) return false;
  // Any other result ends it: 0 means the connection is made, anything else a failure.
  m_connected = state == 0;
  return true;
}

void c_AsyncConnectOp::p_Complete(c_Socket* source) {
  // A socket closed meanwhile stays closed, whatever the worker achieved.
  bool connected = m_connected && source->p_IsOpen();
  // Setting SOCKET_CONNECTED here is what lets p_SendAsync and p_ReceiveAsync accept work.
  if (connected) source->m_state |= SOCKET_CONNECT_DONE | SOCKET_CONNECTED;
  // The callback runs for both outcomes, with false for a failed or cancelled connect.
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

// One call with no retry: a partial send reports fewer bytes, and m_count then holds the result
// instead of the request.
void c_AsyncSendOp::p_Execute__UNSAFE__(c_Socket*) { m_count = m_socket->Send(m_buffer, m_offset, m_count); }

bool c_AsyncSocketIoOp::Stepped(int result) {
  // On BB_NET_AGAIN m_count stays the request, so the next step asks for the same count; any other
  // result, -1 included, replaces it and ends the operation.
  if (result == BB_NET_AGAIN) return false;
  m_count = result;
  return true;
}

bool c_AsyncSendOp::p_Step(c_Socket*) { return Stepped(m_socket->Send(m_buffer, m_offset, m_count)); }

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

bool c_AsyncReceiveOp::p_Step(c_Socket*) { return Stepped(m_socket->Receive(m_buffer, m_offset, m_count)); }

void c_AsyncReceiveOp::p_Complete(c_Socket* source) {
  m_onComplete->p_OnReceiveComplete(m_buffer, m_offset, m_count, source);
}

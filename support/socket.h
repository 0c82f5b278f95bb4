// Sockets in three layers: BBSocket and BBSocketAddress make plain blocking
// calls on the system's sockets through platform/net.h (IPv4 only); c_Socket gives a socket asynchronous
// connect, send and receive, each an operation whose blocking call runs on
// a worker of one of the socket's two rings (asyncevent.h) and whose result
// arrives on the main thread through a completion interface.
//
// Time bounds. No call can block a worker for long: a stream connect gives
// up after SOCKET_CONNECT_MS, and a stream socket's send and receive after
// SOCKET_IO_MS (they then report -1). A c_Socket may also be given a
// deadline (p_SetDeadline): when it passes, the next poll closes the socket,
// which wakes any blocked call at once.
//
// Sends never raise SIGPIPE: a peer that closes while we send gives -1.
//
// Without waiting. Where the thread may not wait (the web) the rings are
// stepped (asyncevent.h) and the operations' steps call the socket without
// waiting: a connect is started and then followed until it is made or has
// failed, a send or receive that would wait is tried again at the next
// poll. Their results and completions are the same as a worker's.
//
// Address resolution (Bind, Connect, BBSocketAddress::Set): the host text,
// 1 to 1023 units narrowed to 8 bits, is resolved with getaddrinfo to its
// first IPv4 address. An empty, over-long or unresolvable host leaves the
// address 0.0.0.0: Bind then binds every interface, and Connect fails
// (rather than reaching this machine, as a connect to 0.0.0.0 would).
//
// Ownership and threads. c_Socket's state bits, its registration and every
// callback belong to the main thread. The native handle is used by the
// workers; so that a worker never uses a handle number that has been closed
// (and perhaps reused), p_Close only shuts the connection down (waking the
// workers) and the handle itself is closed once both rings are idle. The
// socket then unregisters itself, so a finished exchange leaves nothing in
// the registry.
//
// State bits of c_Socket::m_state:
//   1  open         set by m_new
//   2  (connected)  set with 4 by a successful connect; never queried
//   4  connected    sends and receives are accepted only while set
//   8  listening
// p_Close clears them all. Calls in the wrong state are ignored; no
// callback follows them.
//
// Runtime errors: "Illegal socket protocol", "Socket open failed", and
// "Async event source is already active" from registration.
#pragma once

#include "platform/net.h"
#include "support/asyncevent.h"
#include "support/databuffer.h"

const int SOCKET_CONNECT_MS = 5000;  // a stream connect gives up after this
const int SOCKET_IO_MS = 10000;      // a stream send or receive gives up after this

// Protocols (BBSocket::_proto, c_Socket::m_proto).
enum {
  SOCKET_STREAM = 1,    // "stream": TCP client
  SOCKET_SERVER = 2,    // "server": TCP listener
  SOCKET_DATAGRAM = 3,  // "datagram": UDP
};

// c_Socket::m_state bits (table above).
enum {
  SOCKET_OPEN = 1,
  SOCKET_CONNECT_DONE = 2,  // set with SOCKET_CONNECTED; never queried
  SOCKET_CONNECTED = 4,
  SOCKET_LISTENING = 8,
};

// ---------------------------------------------------------------------------
// Native layer
// ---------------------------------------------------------------------------

class BBSocketAddress : public Object {
 public:
  bb_net_Address _addr;  // the IPv4 address and port
  bool _valid = false;  // _host and _port match _addr
  String _host;         // dotted quad, by Validate
  int _port = 0;        // host order, by Validate

  BBSocketAddress();
  void Set(const String& host, int port);  // resolved as above
  void Set(BBSocketAddress* address);
  void Set(const bb_net_Address& addr);
  void Validate();
};

class BBSocket : public Object {
 public:
  bb_net_Socket _sock = BB_NET_NONE;      // the handle, or BB_NET_NONE (-1) when closed
  int _proto = 0;                         // SOCKET_STREAM, SOCKET_SERVER or SOCKET_DATAGRAM
  bb_net_Socket _accepted = BB_NET_NONE;  // handle from the last Accept, or BB_NET_NONE

  ~BBSocket() override;  // closes the handle if open

  bool Open(int proto);
  void Close();
  // Wakes every call blocked on the handle and makes later calls fail at
  // once, without closing the handle (see "Ownership and threads").
  void Shutdown();
  bool Bind(const String& host, int port);
  bool Connect(const String& host, int port);  // bounded by SOCKET_CONNECT_MS
  bool Listen(int backlog);
  bool Accept();
  BBSocket* Accepted();  // a new socket on _accepted, or null
  int Send(BBDataBuffer* buffer, int offset, int count);
  int Receive(BBDataBuffer* buffer, int offset, int count);
  int SendTo(BBDataBuffer* buffer, int offset, int count, BBSocketAddress* address);
  int ReceiveFrom(BBDataBuffer* buffer, int offset, int count, BBSocketAddress* address);
  bool GetLocalAddress(BBSocketAddress* address);
  bool GetRemoteAddress(BBSocketAddress* address);
};

// ---------------------------------------------------------------------------
// Completion interfaces
// ---------------------------------------------------------------------------

class c_IOnConnectComplete : public virtual gc_interface {
 public:
  virtual void p_OnConnectComplete(bool connected, c_Socket* source) = 0;
};

class c_IOnSendComplete : public virtual gc_interface {
 public:
  // count: bytes sent, or -1 on error.
  virtual void p_OnSendComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) = 0;
};

class c_IOnReceiveComplete : public virtual gc_interface {
 public:
  // count: bytes received, 0 when the peer has closed, -1 on error.
  virtual void p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) = 0;
};

// ---------------------------------------------------------------------------
// c_Socket
// ---------------------------------------------------------------------------

class c_Socket : public Object, public virtual c_IAsyncEventSource {
 public:
  gc_ref<BBSocket> m_sock;        // the native socket
  int m_proto = 0;                // SOCKET_STREAM, SOCKET_SERVER or SOCKET_DATAGRAM
  int m_state = 0;                // bits above
  gc_ref<c_AsyncQueue> m_rqueue;  // connect and receive operations
  gc_ref<c_AsyncQueue> m_wqueue;  // send operations
  long long m_deadline = 0;       // monotonic ms at which the socket closes itself; 0 none

  // protocol: "stream", "server" or "datagram"; anything else raises
  // "Illegal socket protocol". Raises "Socket open failed" when the native
  // socket cannot be made.
  c_Socket* m_new(String protocol);
  c_Socket* m_new2(BBSocket* sock, int proto, int state);  // wraps an existing socket
  void mark() override;

  void p_Start();  // creates the rings and registers the socket
  void p_ConnectAsync(String address, int port, c_IOnConnectComplete* onComplete);
  void p_SendAsync(c_DataBuffer* data, int offset, int count, c_IOnSendComplete* onComplete);
  void p_ReceiveAsync(c_DataBuffer* data, int offset, int count, c_IOnReceiveComplete* onComplete);
  // Completes m_rqueue's finished operations, then m_wqueue's; closes the
  // socket when its deadline has passed; once closed and idle, closes the
  // handle and unregisters.
  void p_UpdateAsyncEvents() override;
  bool p_IsOpen();
  bool p_IsConnected();
  bool p_IsListening();
  void p_Close();
  // The socket closes itself `millis` milliseconds from now (at the first
  // poll after that), waking any blocked operation; their completions
  // follow as usual.
  void p_SetDeadline(int millis);
};

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

class c_AsyncConnectOp : public c_AsyncOp {
 public:
  gc_ref<BBSocket> m_socket;
  String m_address;  // read by the worker only through BBThread::Strdup
  int m_port = 0;
  gc_ref<c_IOnConnectComplete> m_onComplete;
  bool m_connected = false;  // the worker's result
  bool m_started = false;    // stepped: the connection has been started

  c_AsyncConnectOp* m_new(BBSocket* socket, String address, int port, c_IOnConnectComplete* onComplete);
  void mark() override;
  void p_Execute__UNSAFE__(c_Socket* source) override;
  bool p_Step(c_Socket* source) override;
  void p_Complete(c_Socket* source) override;
};

class c_AsyncSocketIoOp : public c_AsyncOp {
 public:
  gc_ref<BBSocket> m_socket;
  gc_ref<c_DataBuffer> m_buffer;
  int m_offset = 0;
  int m_count = 0;  // bytes asked for; after execute, the call's result

  c_AsyncSocketIoOp* m_new(BBSocket* socket, c_DataBuffer* buffer, int offset, int count);
  void mark() override;

 protected:
  // A step's call: its result kept unless the call would have waited.
  bool Stepped(int result);
};

class c_AsyncSendOp : public c_AsyncSocketIoOp {
 public:
  gc_ref<c_IOnSendComplete> m_onComplete;

  c_AsyncSendOp* m_new(BBSocket* socket, c_DataBuffer* buffer, int offset, int count,
                       c_IOnSendComplete* onComplete);
  void mark() override;
  void p_Execute__UNSAFE__(c_Socket* source) override;
  bool p_Step(c_Socket* source) override;
  void p_Complete(c_Socket* source) override;
};

class c_AsyncReceiveOp : public c_AsyncSocketIoOp {
 public:
  gc_ref<c_IOnReceiveComplete> m_onComplete;

  c_AsyncReceiveOp* m_new(BBSocket* socket, c_DataBuffer* buffer, int offset, int count,
                          c_IOnReceiveComplete* onComplete);
  void mark() override;
  void p_Execute__UNSAFE__(c_Socket* source) override;
  bool p_Step(c_Socket* source) override;
  void p_Complete(c_Socket* source) override;
};

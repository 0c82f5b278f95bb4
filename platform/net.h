// Sockets: IPv4 TCP and UDP on the system's socket calls, one source file
// per side (net_posix.cpp, net_win32.cpp). The support layer builds its
// sockets on these and never sees a system header.
//
// Every call takes a handle from bb_net_Open or bb_net_Accept and is safe
// on BB_NET_NONE (it fails). A handle may be used by several threads at
// once (one receiving, one sending) until bb_net_Close; bb_net_Shutdown is
// the way to wake them first (see socket.h for the ownership rule).
// Sends never raise a signal: a peer that closes while we send gives -1.
//
// Where the thread may not wait (BB_PLATFORM_CAN_WAIT false: the web, where
// a stream socket is one of the page's WebSockets carrying the raw bytes)
// no call waits: bb_net_Connect only starts the connection (true when it
// was started), and bb_net_Send and bb_net_Receive give BB_NET_AGAIN where
// a desktop side would wait, until the connection is made and bytes have
// arrived. A send of 0 bytes moves nothing and tells the connection's
// state: 0 made, BB_NET_AGAIN still being made, -1 failed. Timeouts do not
// apply there (the caller's deadline bounds the exchange), nor do the
// listening and datagram calls, which fail.
#ifndef HUDDLEWICK_PLATFORM_NET_H
#define HUDDLEWICK_PLATFORM_NET_H

#include <cstdint>
#include <string>

typedef intptr_t bb_net_Socket;  // a system handle, or BB_NET_NONE
const bb_net_Socket BB_NET_NONE = -1;
const int BB_NET_AGAIN = -2;  // a call that would wait, where none may (above)

struct bb_net_Address {
  uint32_t host = 0;  // IPv4 address in host order: 127.0.0.1 is 0x7f000001
  int port = 0;       // 0..65535
};

// The first IPv4 address of `host` (a name or a dotted quad), by the
// thread-safe getaddrinfo; false, *ipv4 untouched, when it has none (an
// empty host has none).
bool bb_net_Resolve(const std::string& host, uint32_t* ipv4);

// A new TCP socket (Nagle off) or UDP socket, not inherited by child
// processes; BB_NET_NONE when none can be made.
bb_net_Socket bb_net_Open(bool stream);

// Send and receive on `s` give up (-1) after `ms` milliseconds.
void bb_net_SetTimeouts(bb_net_Socket s, int ms);

bool bb_net_Bind(bb_net_Socket s, const bb_net_Address& address);
bool bb_net_Listen(bb_net_Socket s, int backlog);
bb_net_Socket bb_net_Accept(bb_net_Socket s);  // BB_NET_NONE on failure

// Connects, giving up after `ms` milliseconds; a bb_net_Shutdown of `s`
// meanwhile ends the wait, unconnected. The address 0.0.0.0 is refused
// (the system would take it as this machine).
bool bb_net_Connect(bb_net_Socket s, const bb_net_Address& address, int ms);

// Bytes moved, or -1; 0 from a receive when the peer has closed.
int bb_net_Send(bb_net_Socket s, const void* bytes, int count);
int bb_net_Receive(bb_net_Socket s, void* bytes, int count);
int bb_net_SendTo(bb_net_Socket s, const void* bytes, int count, const bb_net_Address& to);
int bb_net_ReceiveFrom(bb_net_Socket s, void* bytes, int count, bb_net_Address* from);

// The socket's own and its peer's address; zeros and false when unknown.
bool bb_net_LocalAddress(bb_net_Socket s, bb_net_Address* address);
bool bb_net_RemoteAddress(bb_net_Socket s, bb_net_Address* address);

// Ends both directions, waking every call blocked on `s`; the handle stays
// valid until bb_net_Close.
void bb_net_Shutdown(bb_net_Socket s);
void bb_net_Close(bb_net_Socket s);

#endif

// Test peers on 127.0.0.1; see loopback_peer.h.
#include "tests/support/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// A TCP socket bound to 127.0.0.1 on an ephemeral port.
int BoundLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

LoopbackPeer::LoopbackPeer(Behaviour behaviour, bool readHead) {
  listener_ = BoundLoopback(&port_);
  listen(listener_, 4);
  thread_ = std::thread(&LoopbackPeer::Run, this, behaviour, readHead);
}

LoopbackPeer::~LoopbackPeer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::string LoopbackPeer::head() const {
  while (!headDone_.load()) usleep(1000);  // set at once when the thread ends anyway
  return head_;
}

void LoopbackPeer::Run(Behaviour behaviour, bool readHead) {
  pollfd p = {listener_, POLLIN, 0};
  int fd = -1;
  for (int waited = 0; waited < 10000 && !stop_ && fd < 0; waited += 50) {
    if (poll(&p, 1, 50) > 0) fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  if (fd < 0) {
    headDone_ = true;
    return;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (readHead) {
    // Up to the empty line, the client closing, or 5 s.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char c;
    while (head_.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end && !stop_) {
      pollfd q = {fd, POLLIN, 0};
      if (poll(&q, 1, 50) <= 0) continue;
      if (recv(fd, &c, 1, 0) != 1) break;
      head_ += c;
    }
  }
  headDone_ = true;
  behaviour(fd, *this);
  if (fd >= 0) close(fd);
}

bool LoopbackPeer::SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sent < bytes.size()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd q = {fd, POLLOUT, 0};
    if (poll(&q, 1, 50) <= 0) continue;
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void LoopbackPeer::Reset(int fd) {
  linger l = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd);
}

FullListener::FullListener() {
  listener_ = BoundLoopback(&port_);
  listen(listener_, 0);
  // Connections the kernel completes but nobody accepts fill the queue.
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  for (int i = 0; i < 2; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(fd);
  }
  usleep(50000);  // let the handshakes finish
}

FullListener::~FullListener() {
  for (int fd : fillers_) close(fd);
  close(listener_);
}

RefusingPort::RefusingPort() { fd_ = BoundLoopback(&port_); }

RefusingPort::~RefusingPort() { close(fd_); }

// Test peers on 127.0.0.1; see loopback_peer.h.
#include "tests/support/loopback_peer.h"

#include <chrono>
#include <thread>

#include "tests/fixtures/test_socket.h"

// The socket listens before the thread starts, so a client that connects before the accept is
// simply queued; backlog 4.
LoopbackPeer::LoopbackPeer(Behaviour behaviour, bool readHead) {
  listener_ = testsock::BindLoopback(&port_);
  testsock::Listen(listener_, 4);
  thread_ = std::thread(&LoopbackPeer::Run, this, behaviour, readHead);
}

LoopbackPeer::~LoopbackPeer() {
  // stop_ is set before the join so that Run's waits and any behaviour polling stopping() end; the
  // listener is closed only after the thread has gone.
  stop_ = true;
  thread_.join();
  testsock::Close(listener_);
}

std::string LoopbackPeer::head() const {
  while (!headDone_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // set at once when the thread ends anyway
  return head_;
}

void LoopbackPeer::Run(Behaviour behaviour, bool readHead) {
  int fd = -1;
  // At most 200 waits of 50 ms, so about 10 s, ending early on stop_ or a connection.
  for (int waited = 0; waited < 10000 && !stop_ && fd < 0; waited += 50) {
    if (testsock::Wait(listener_, false, 50)) fd = testsock::Accept(listener_);
  }
  if (fd < 0) {
    // headDone_ is set on every path out of Run, so head() never spins forever.
    headDone_ = true;
    return;
  }
  if (readHead) {
    // Up to the empty line, the client closing, or 5 s.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char c;
    // Reads one byte at a time, so nothing after the empty line is taken and the body is left for
    // the behaviour.
    while (head_.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end && !stop_) {
      if (!testsock::Wait(fd, false, 50)) continue;
      if (testsock::ReceiveNow(fd, &c, 1) != 1) break;
      head_ += c;
    }
  }
  headDone_ = true;
  behaviour(fd, *this);
  if (fd >= 0) testsock::Close(fd);
}

bool LoopbackPeer::SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  // The whole send is bounded at 20 s; a failed send on a socket that is not yet writable is
  // retried.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sent < bytes.size()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!testsock::Wait(fd, true, 50)) continue;
    int n = testsock::SendNow(fd, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (n < 0 && testsock::Wait(fd, true, 0)) return false;  // writable, yet the send failed
    if (n == 0) return false;
    if (n > 0) sent += static_cast<size_t>(n);
  }
  return true;
}

int LoopbackPeer::ReceiveNow(int fd, char* bytes, int count) { return testsock::ReceiveNow(fd, bytes, count); }

void LoopbackPeer::Reset(int fd) { testsock::Reset(fd); }

FullListener::FullListener() {
  listener_ = testsock::BindLoopback(&port_);
  // Backlog 0 plus two connects that nobody accepts fill the accept queue, so further handshakes
  // are dropped and a connect to this port hangs.
  testsock::Listen(listener_, 0);
  // Connections the kernel completes but nobody accepts fill the queue.
  for (int i = 0; i < 2; ++i) fillers_.push_back(testsock::ConnectPending(port_));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the handshakes finish
}

FullListener::~FullListener() {
  for (int fd : fillers_) testsock::Close(fd);
  testsock::Close(listener_);
}

// The port is bound but never listened on, so connects to it are refused.
RefusingPort::RefusingPort() { fd_ = testsock::BindLoopback(&port_); }

RefusingPort::~RefusingPort() { testsock::Close(fd_); }

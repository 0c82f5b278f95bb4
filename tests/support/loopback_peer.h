// Test peers on 127.0.0.1 (ephemeral ports only, never another address).
//
// LoopbackPeer listens, accepts one connection on its own thread (waiting
// at most 10 s), optionally reads the request head up to its empty line,
// then runs the case's behaviour on the connection and closes it. Every
// wait and every write loop is bounded in time; the destructor stops the
// behaviour (stopping() turns true) and joins the thread.
//
// FullListener is a listening socket whose accept queue is already full:
// the kernel drops further handshakes, so a connect to it hangs.
// RefusingPort is a port bound on 127.0.0.1 with nobody listening.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class LoopbackPeer {
 public:
  typedef std::function<void(int fd, LoopbackPeer& peer)> Behaviour;
  explicit LoopbackPeer(Behaviour behaviour, bool readHead = true);
  ~LoopbackPeer();

  int port() const { return port_; }
  bool stopping() const { return stop_.load(); }
  std::string head() const;  // the request head received (after the thread ended or the behaviour began)

  // Helpers for behaviours.
  static bool SendAll(int fd, const std::string& bytes);  // false when the write failed
  static int ReceiveNow(int fd, char* bytes, int count);   // what has arrived; -1 when nothing yet
  static void Reset(int fd);  // closes with a reset (RST) instead of a FIN; fd is gone

 private:
  void Run(Behaviour behaviour, bool readHead);
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::string head_;
  std::atomic<bool> headDone_{false};
  std::thread thread_;
};

class FullListener {
 public:
  FullListener();
  ~FullListener();
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A stand-in for the score service in tests: an HTTP server on 127.0.0.1
// (a free port the system picks) that records every request's target and
// answers each with one fixed response, then closes the connection.
//
// One serving thread handles the connections one after another. Every wait
// in it is bounded: a request that has not sent its header block within
// 2 s is answered as it is, and a held reply (Hold) is released at the
// latest after 20 s or when the peer is destroyed. Loopback only.
//
// BoardReply makes the service's answer; DecodeScoreValue undoes the escaping and scrambling of a request's value
// the way the service does, so tests can read what the game sent.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScorePeer {
 public:
  ScorePeer();   // listening when it returns (Port() is 0 when that failed)
  ~ScorePeer();  // stops the thread and closes every socket
  ScorePeer(const ScorePeer&) = delete;
  ScorePeer& operator=(const ScorePeer&) = delete;

  int Port() const { return port_; }
  std::string Host() const;                    // "127.0.0.1:<port>"
  void SetResponse(const std::string& raw);    // status line, headers and body, sent as they are
  void SetBody(const std::string& body);       // a 200 response carrying body
  void Hold(bool hold);                        // while held, replies wait
  int Requests() const;                        // requests read so far
  std::vector<std::string> Targets() const;    // their targets ("/Scores.php?..."), in order

 private:
  void Serve();
  void Answer(int fd);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hold_{false};
  mutable std::mutex mutex_;          // guards response_ and targets_
  std::string response_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

// A board reply for `types` game types, as the service answers: item 0
// "OnlineScores", then per type t a block of 22 items in which rank k is
// named "P<t><k>" and scores 1000t + 10k + 1 (the unread items are empty).
std::string BoardReply(int types);

// What the score service recovers from a request's value (the text after
// "&Score=" in a target, or the value alone): markers back to their
// characters, then the scramble undone with this title's table.
std::string DecodeScoreValue(const std::string& target);

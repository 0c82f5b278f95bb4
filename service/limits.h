// The service's abuse limits: token buckets keyed by client address or user
// id, and the count of open connections in total and per address. Both are
// shared by the network threads and guarded by their own mutex; each call
// holds it for a map look-up only.
//
// Token bucket: a key starts full (`burst` tokens); each request takes one;
// tokens come back at `perSecond`. An empty bucket refuses, and tells how
// long until the next token. Memory is bounded: past `maxKeys` keys the
// buckets that have refilled completely (so hold nothing worth keeping) are
// dropped; if every key is still busy, a new key is refused, which under a
// flood of fresh keys is the safe side.
//
// Penalty box: an address that keeps sending what no client of ours ever
// sends (`strikes` requests past the header limit, each within `seconds` of
// the one before) is held until `seconds` after its last one: its new
// connections are accepted and then left unread until the exchange's
// deadline, so a client that streams headers for ever costs an idle socket
// instead of a busy network thread. Memory is bounded like the buckets'.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "service/options.h"

class TokenBuckets {
 public:
  TokenBuckets(RateLimit limit, size_t maxKeys);

  // Takes a token for `key` at time `now` (seconds, any steady origin).
  // Returns false when none is left; then *retryAfter is the wait in whole
  // seconds (at least 1) until one is.
  bool Take(const std::string& key, double now, int* retryAfter);

 private:
  struct Bucket {
    double tokens;  // available now, 0..burst
    double at;      // time `tokens` was computed
  };
  void Sweep(double now);  // drops full buckets; caller holds m_lock

  RateLimit                               m_limit;    // burst and refill rate
  size_t                                  m_maxKeys;  // keys kept at most
  std::mutex                              m_lock;     // guards m_buckets
  std::unordered_map<std::string, Bucket> m_buckets;  // by key
};

class PenaltyBox {
 public:
  PenaltyBox(int strikes, double seconds, size_t maxKeys);

  void Strike(const std::string& address, double now);  // one offence at `now`
  bool Holds(const std::string& address, double now);   // held at `now`

 private:
  struct Record {
    int    strikes;  // offences in a row, each within m_seconds of the last
    double until;    // m_seconds after the last one
  };
  int                                     m_strikes;  // offences that get an address held
  double                                  m_seconds;  // memory of an offence
  size_t                                  m_maxKeys;  // addresses kept at most
  std::mutex                              m_lock;     // guards m_records
  std::unordered_map<std::string, Record> m_records;  // by address
};

class ConnectionCounter {
 public:
  ConnectionCounter(int maxTotal, int maxPerAddress);

  // Counts a new connection from `address`; false (and nothing counted)
  // when a cap would be passed. *perAddress tells which cap it was.
  bool Enter(const std::string& address, bool* perAddress);
  void Leave(const std::string& address);  // once per successful Enter
  int Open();                              // connections counted now

 private:
  int                                  m_maxTotal;       // cap on all connections
  int                                  m_maxPerAddress;  // cap per client address
  std::mutex                           m_lock;           // guards the counts
  int                                  m_total = 0;      // open now
  std::unordered_map<std::string, int> m_byAddress;      // open now, only non-zero
};

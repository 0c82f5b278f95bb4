// Token buckets and connection counts (see limits.h).
#include "service/limits.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Token buckets
// ---------------------------------------------------------------------------

TokenBuckets::TokenBuckets(RateLimit limit, size_t maxKeys) : m_limit(limit), m_maxKeys(maxKeys) {}

void TokenBuckets::Sweep(double now) {
  // For example, burst 10 at 2 per second refills in 5 s. A bucket idle that long is full again,
  // and a new bucket also starts full, so dropping it loses nothing.
  const double refill = m_limit.burst / m_limit.perSecond;  // seconds from empty to full
  std::erase_if(m_buckets, [&](const auto& kv) { return now - kv.second.at >= refill; });
}

bool TokenBuckets::Take(const std::string& key, double now, int* retryAfter) {
  // Disabled limits pass every request without locking and leave *retryAfter untouched.
  if (!m_limit.enabled) return true;
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_buckets.find(key);
  if (it == m_buckets.end()) {
    // Sweeps only when a new key meets a full map. An existing key is never refused for lack of
    // room.
    if (m_buckets.size() >= m_maxKeys) Sweep(now);
    if (m_buckets.size() >= m_maxKeys) {
      *retryAfter = 1;
      return false;
    }
    it = m_buckets.emplace(key, Bucket{m_limit.burst, now}).first;
  }
  Bucket& b = it->second;
  // Refills by elapsed time times rate, capped at burst. max(0, …) adds nothing when `now` is
  // earlier than the stored time. For example, 0.5 tokens after 1.5 s at 2 per second becomes 3.5.
  b.tokens = std::min(m_limit.burst, b.tokens + std::max(0.0, now - b.at) * m_limit.perSecond);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  *retryAfter = std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / m_limit.perSecond)));
  return false;
}

// ---------------------------------------------------------------------------
// Penalty box
// ---------------------------------------------------------------------------

PenaltyBox::PenaltyBox(int strikes, double seconds, size_t maxKeys)
    : m_strikes(strikes), m_seconds(seconds), m_maxKeys(maxKeys) {}

void PenaltyBox::Strike(const std::string& address, double now) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Expired records are swept only when the map is full. A new address is not recorded if it is
  // still full afterwards.
  if (m_records.size() >= m_maxKeys) std::erase_if(m_records, [&](const auto& kv) { return kv.second.until <= now; });
  auto it = m_records.find(address);
  if (it == m_records.end()) {
    if (m_records.size() < m_maxKeys) m_records.emplace(address, Record{1, now + m_seconds});
    return;
  }
  Record& r = it->second;
  // The streak continues only while the previous offence is still remembered; otherwise it
  // restarts at 1.
  r.strikes = r.until > now ? r.strikes + 1 : 1;
  r.until = now + m_seconds;
}

bool PenaltyBox::Holds(const std::string& address, double now) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_records.empty()) return false;  // the usual case: nobody has offended
  auto it = m_records.find(address);
  if (it == m_records.end()) return false;
  // Expired records are removed lazily, here or in Strike.
  if (it->second.until <= now) {
    m_records.erase(it);
    return false;
  }
  return it->second.strikes >= m_strikes;
}

// ---------------------------------------------------------------------------
// Connection counts
// ---------------------------------------------------------------------------

ConnectionCounter::ConnectionCounter(int maxTotal, int maxPerAddress)
    : m_maxTotal(maxTotal), m_maxPerAddress(maxPerAddress) {}

bool ConnectionCounter::Enter(const std::string& address, bool* perAddress) {
  std::lock_guard<std::mutex> guard(m_lock);
  // operator[] inserts a zero count for a new address. The refusal path below removes it again, so
  // only non-zero counts stay.
  int& mine = m_byAddress[address];
  *perAddress = mine >= m_maxPerAddress;
  if (*perAddress || m_total >= m_maxTotal) {
    if (mine == 0) m_byAddress.erase(address);
    return false;
  }
  ++mine;
  ++m_total;
  return true;
}

void ConnectionCounter::Leave(const std::string& address) {
  std::lock_guard<std::mutex> guard(m_lock);
  // The address must have a successful Enter still counted, so the find succeeds.
  auto it = m_byAddress.find(address);
  if (--it->second == 0) m_byAddress.erase(it);
  --m_total;
}

int ConnectionCounter::Open() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_total;
}

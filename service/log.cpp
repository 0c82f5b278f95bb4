// The service's log lines (see log.h).
#include "service/log.h"

#include <cstdio>
#include <ctime>

namespace {
// At most this many client bytes are escaped per sample, and longer input gets "..." appended.
// Each byte becomes one or four characters, so a sample stays at most 96*4+3 = 387 characters.
const size_t kSampleBytes = 96;
const auto kClassInterval = std::chrono::seconds(10);
}  // namespace

// Each byte is either kept as it is or replaced by the four characters \xNN. For example, a
// newline becomes \x0a, so client bytes cannot start a new log line.
std::string EscapeForLog(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < kSampleBytes; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (bytes.size() > kSampleBytes) out += "...";
  return out;
}

void LogLine(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r is the POSIX variant that fills the caller's struct, so threads logging at once do
  // not share a static result.
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // One write per line, so lines from several threads never interleave.
  const std::string line = std::string("huddlewick-scores ") + stamp + " " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void RefusalLog::Note(const char* cls, int status, const std::string& peer, std::string_view sample) {
  uint64_t count;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // operator[] creates a class with count 0 on first sight, so the first refusal of a class,
    // with count 1, always logs.
    Class& c = m_classes[cls];
    count = ++c.count;
    const auto now = std::chrono::steady_clock::now();
    // For refusals at 0 s, 3 s and 11 s, the first logs, the second is only counted, and the third
    // logs "3 so far".
    if (count > 1 && now - c.logged < kClassInterval) return;
    c.logged = now;
  }
  // The line is built and written after the lock is released, so a slow stderr does not hold up
  // other threads' counting.
  LogLine("refused " + std::string(cls) + " (" + (status ? std::to_string(status) : "closed") +
          ") from " + peer + ": \"" + EscapeForLog(sample) + "\", " + std::to_string(count) +
          " so far");
}

std::string RefusalLog::Counts() {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string out;
  for (const auto& [name, c] : m_classes) {
    out += (out.empty() ? "" : " ") + name + "=" + std::to_string(c.count);
  }
  return out.empty() ? "none" : out;
}

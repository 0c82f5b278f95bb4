// The service's log on standard error: one line at start, one at stop, and
// per class of refused request one line the first time and then at most
// one every ten seconds, each carrying that class's running count. Bytes
// that came from a client are shown escaped (printable ASCII as it is,
// everything else, quotes and backslashes as \xNN) and cut to 96 bytes, so
// hostile input can neither forge log lines nor flood the log.
// Callable from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Client bytes made safe for one log line.
std::string EscapeForLog(std::string_view bytes);

// Writes one line, prefixed with the program's name and the UTC time.
void LogLine(const std::string& text);

class RefusalLog {
 public:
  // Counts a refusal of class `cls` (a short fixed word) answered with
  // `status` (0: the connection was closed without a reply), and logs it
  // when this class's line is due.
  void Note(const char* cls, int status, const std::string& peer, std::string_view sample);

  // "class=count ..." over every class seen, or "none".
  std::string Counts();

 private:
  struct Class {
    uint64_t                              count = 0;   // refusals so far
    std::chrono::steady_clock::time_point logged{};   // last line written
  };
  std::mutex                   m_lock;     // guards m_classes
  std::map<std::string, Class> m_classes;  // by class word; a small fixed set
};

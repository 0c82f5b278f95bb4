// The score service stand-in; see score_peer.h.
#include "tests/game/score_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "game/title.h"
#include "gamekit/scoreescape.h"

namespace {

// Sets how long each poll waits, which bounds how quickly Serve and Answer notice stop_.
const int kPollMs = 20;           // how often the thread looks at its stop flag
// Once this runs out, Answer stops reading and still records whatever target it could parse, which
// may be empty.
const int kRequestWaitMs = 2000;  // longest wait for a request's header block
const int kHoldLimitMs = 20000;   // longest a held reply waits

using Clock = std::chrono::steady_clock;

int MillisSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

// Starts with a 200 reply and an empty body. It binds to loopback port 0 so the system picks a
// free port, which getsockname then reads back. If any step fails, it returns without starting the
// thread, so the destructor has nothing to join.
ScorePeer::ScorePeer() {
  SetBody("");
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
  // The thread starts only after port_ is known and the listener is ready.
  thread_ = std::thread([this] { Serve(); });
}

ScorePeer::~ScorePeer() {
  // Setting stop_ before the join ends Serve's poll loop within about kPollMs and also cuts short
  // any reply that Answer is holding.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string ScorePeer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

void ScorePeer::SetResponse(const std::string& raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  response_ = raw;
}

void ScorePeer::SetBody(const std::string& body) {
  SetResponse("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
}

// While on, each accepted connection's reply waits in Answer for up to kHoldLimitMs.
void ScorePeer::Hold(bool hold) { hold_ = hold; }

int ScorePeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(targets_.size());
}

std::vector<std::string> ScorePeer::Targets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

void ScorePeer::Serve() {
  // Connections are answered one at a time. While Answer runs, including while it holds a reply,
  // later clients wait in the listen backlog of 16.
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Answer(fd);
    close(fd);
  }
}

// Reads the header block, records the target of its request line, waits
// while held, then sends the response and closes.
void ScorePeer::Answer(int fd) {
  std::string request;
  const Clock::time_point start = Clock::now();
  // Reads until the blank line that ends the headers, the peer closes, stop_ is set, or the wait
  // runs out. Any body is never read.
  while (request.find("\r\n\r\n") == std::string::npos && !stop_ &&
         MillisSince(start) < kRequestWaitMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  // "GET <target> HTTP/1.0"
  size_t from = request.find(' ');
  // The target is the text between the first two spaces, so "GET /a HTTP/1.0" gives "/a". With
  // fewer than two spaces it is empty but is still counted by Requests.
  size_t to = from == std::string::npos ? from : request.find(' ', from + 1);
  std::string target = to == std::string::npos ? "" : request.substr(from + 1, to - from - 1);
  std::string response;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(target);
    // The reply is copied under the lock, so a later SetResponse cannot change a reply already in
    // progress. The target is recorded before the hold, so held requests are already counted.
    response = response_;
  }
  const Clock::time_point held = Clock::now();
  while (hold_ && !stop_ && MillisSince(held) < kHoldLimitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  size_t sent = 0;
  // Loops over partial sends. MSG_NOSIGNAL stops a closed client from raising SIGPIPE.
  while (sent < response.size()) {
    ssize_t n = send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

std::string DecodeScoreValue(const std::string& target) {
  const std::string key = "&Score=";
  size_t at = target.find(key);
  std::string text = at == std::string::npos ? target : target.substr(at + key.size());
  for (const QuorScoreEscape& e : kQuorScoreEscapes) {
    const size_t length = strlen(e.marker);
    for (size_t i; (i = text.find(e.marker)) != std::string::npos;) text.replace(i, length, 1, e.plain);
  }
  // The scramble table: (keyword unit + i + game number) mod 92, 64 entries;
  // a running sum of it shifts each character within 32..123.
  const size_t keyLength = strlen(kHuddlewickKeyword);
  std::string out;
  int a = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int entry = (kHuddlewickKeyword[i % 64 % keyLength] + static_cast<int>(i % 64) +
                       kHuddlewickGameNumber) % 92;
    a = (a + entry) % 92;
    // The double modulo keeps negative remainders in 0..91. For example, text[i] 33 with a 5 gives
    // (1-5)%92 = -4, then 88, so the character is 120.
    out += static_cast<char>(((text[i] - 32 - a) % 92 + 92) % 92 + 32);
  }
  return out;
}

// Each type gets five entries, and entry k's name and score come from t and k. For t 2 and k 3,
// that is "P23" with score 2031.
std::string BoardReply(int types) {
  std::string text = "OnlineScores";
  for (int t = 1; t <= types; ++t) {
    text += "{";  // block item 1
    for (int k = 0; k < 5; ++k) {
      text += "{P" + std::to_string(t) + std::to_string(k) + "{" +
              std::to_string(1000 * t + 10 * k + 1) + "{{";
    }
    text += "{";  // block item 22
  }
  return text;
}

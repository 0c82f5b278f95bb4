// bench_loadgen: an open-loop load generator for the score service's latency
// benchmarks. It starts requests on a fixed schedule (RATE a second), each on
// a new connection that sends one raw request and reads the reply until the
// server closes, so a slow reply never slows the schedule down; a request's
// latency runs from the moment it was due, not from when it could start, so
// queueing anywhere (here, in the listen queue, in the service) counts.
// Optionally it runs hostile traffic at the same time:
//   --slow N      N connections, each from its own loopback address, that
//                 drip a request one byte a second and never finish it;
//   --endless N   N connections, each from its own loopback address, that
//                 send a request line and then header lines for ever.
// A hostile connection the server closes is opened again at once. With
// RATE 0 it sends hostile traffic only, for S seconds, so that the hostile
// load can run in a process of its own beside the one that measures.
//
//   bench_loadgen --target ADDRESS:PORT --requests FILE --rate R --seconds S
//                 [--slow N] [--endless N] [--timeout SECONDS]
//
// FILE holds one request target per line ("/Scores.php?Game=0504&Score=...");
// requests go out in the file's order, wrapping around. Normal exchanges
// come from 127.0.0.1; the slow clients from 127.0.1.1 on, the endless
// streams from 127.0.3.1 on. Everything stays on loopback, and the run ends
// after S seconds plus the timeout of the last requests.
//
// Prints a human summary and one machine line:
//   RESULT sent=.. ok=.. status_other=.. errors=.. timeouts=.. p50_ms=..
//          p90_ms=.. p99_ms=.. max_ms=.. slow_reopened=.. endless_reopened=..
// One thread, epoll; in-flight requests are capped at kMaxInFlight.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Tunables
// ---------------------------------------------------------------------------

const int kMaxInFlight = 8000;       // normal requests open at once
const int kMaxSlow = 500;            // 127.0.1.1 .. 127.0.2.245
const int kMaxEndless = 250;         // 127.0.3.1 .. 127.0.3.251
const int kReplyLimit = 64 * 1024;   // bytes read of one reply
const char kNormalSource[] = "127.0.0.1";
const unsigned kSlowBase = (127u << 24) | (0u << 16) | (1u << 8) | 1u;     // 127.0.1.1
const unsigned kEndlessBase = (127u << 24) | (0u << 16) | (3u << 8) | 1u;  // 127.0.3.1
const char kEndlessLine[] = "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// ---------------------------------------------------------------------------
// Connections
// ---------------------------------------------------------------------------

enum class Kind { Normal, Slow, Endless };

struct Conn {
  Kind        kind = Kind::Normal;
  int         fd = -1;             // -1 once finished; freed at the top of the loop
  double      due = 0;         // normal: when the request was scheduled
  std::string out;             // bytes still to send (normal) or the request (slow)
  size_t      sent = 0;        // bytes of `out` written so far
  std::string in;              // reply read so far (normal only)
  unsigned    source = 0;      // hostile: its loopback address, host order
};

struct Totals {
  long sent = 0, ok = 0, statusOther = 0, errors = 0, timeouts = 0;
  long slowReopened = 0, endlessReopened = 0;
  std::vector<double> latencies;  // seconds, completed requests with any status
};

// A non-blocking socket bound to `source` and connecting to `target`; -1 on
// failure (the caller counts it).
int Open(unsigned source, const sockaddr_in& target) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Let the kernel pick the port at connect time, per address pair, so the
  // ephemeral range is not split across the source addresses.
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  sockaddr_in from = {};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(source);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

class Generator {
 public:
  Generator(const sockaddr_in& target, std::vector<std::string> requests, double timeout)
      : target_(target), requests_(std::move(requests)), timeout_(timeout), epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

  void Run(double rate, double seconds, int slow, int endless);
  const Totals& totals() const { return totals_; }

 private:
  void StartNormal(double due);
  void StartHostile(Kind kind, unsigned source);
  void OnEvent(Conn* c, uint32_t events);
  void Finish(Conn* c, bool completed);
  void Drip();
  void Expire(double now);
  void Reap();

  sockaddr_in              target_;
  std::vector<std::string> requests_;
  double                   timeout_;   // seconds a normal request may take
  int                      epoll_;
  size_t                   next_ = 0;  // index into requests_
  std::deque<Conn*>        normal_;    // normal requests by due time; finished ones until reaped
  int                      inFlight_ = 0;  // normal requests still open
  std::vector<Conn*>       slow_;      // open slow clients
  std::vector<Conn*>       dead_;      // finished hostile connections, freed at the loop's top
  Totals                   totals_;
  bool                     stopping_ = false;  // no more hostile reopening
};

void Generator::StartNormal(double due) {
  ++totals_.sent;
  unsigned source = ntohl(inet_addr(kNormalSource));
  int fd = Open(source, target_);
  if (fd < 0) {
    ++totals_.errors;
    return;
  }
  Conn* c = new Conn;
  c->fd = fd;
  c->due = due;
  const std::string& target = requests_[next_++ % requests_.size()];
  c->out = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  epoll_event ev = {EPOLLOUT | EPOLLIN | EPOLLRDHUP, {.ptr = c}};
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
  normal_.push_back(c);
  ++inFlight_;
}

void Generator::StartHostile(Kind kind, unsigned source) {
  int fd = Open(source, target_);
  if (fd < 0) return;  // tried again at the next drip
  Conn* c = new Conn;
  c->kind = kind;
  c->fd = fd;
  c->source = source;
  c->out = "GET " + requests_[0] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  uint32_t events = EPOLLIN | EPOLLRDHUP | (kind == Kind::Endless ? uint32_t{EPOLLOUT} : 0u);
  epoll_event ev = {events, {.ptr = c}};
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
  if (kind == Kind::Slow) slow_.push_back(c);
}

void Generator::Finish(Conn* c, bool completed) {
  epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
  close(c->fd);
  c->fd = -1;
  if (c->kind == Kind::Normal) {
    if (completed) {
      totals_.latencies.push_back(Now() - c->due);
      // "HTTP/1.x 200 " and nothing else counts as a success.
      if (c->in.size() >= 12 && c->in.compare(9, 4, "200 ") == 0) {
        ++totals_.ok;
      } else if (c->in.size() >= 12) {
        ++totals_.statusOther;
      } else {
        ++totals_.errors;
      }
    }
    --inFlight_;
    return;
  }
  // A hostile connection the server dropped: open another from the same
  // address, unless the run is over.
  Kind kind = c->kind;
  unsigned source = c->source;
  if (kind == Kind::Slow) slow_.erase(std::find(slow_.begin(), slow_.end(), c));
  dead_.push_back(c);
  if (stopping_) return;
  ++(kind == Kind::Slow ? totals_.slowReopened : totals_.endlessReopened);
  StartHostile(kind, source);
}

void Generator::OnEvent(Conn* c, uint32_t events) {
  if (c->kind == Kind::Normal) {
    if ((events & EPOLLOUT) && c->sent < c->out.size()) {
      ssize_t n = send(c->fd, c->out.data() + c->sent, c->out.size() - c->sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) {
        ++totals_.errors;
        return Finish(c, false);
      }
      if (n > 0) c->sent += static_cast<size_t>(n);
      if (c->sent == c->out.size()) {
        epoll_event ev = {EPOLLIN | EPOLLRDHUP, {.ptr = c}};
        epoll_ctl(epoll_, EPOLL_CTL_MOD, c->fd, &ev);
      }
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
      char buf[4096];
      for (;;) {
        ssize_t n = recv(c->fd, buf, sizeof buf, 0);
        if (n > 0) {
          if (c->in.size() < static_cast<size_t>(kReplyLimit)) c->in.append(buf, static_cast<size_t>(n));
          continue;
        }
        if (n == 0) return Finish(c, true);  // the server closed: reply complete
        if (errno == EAGAIN) return;
        // A reset after a complete reply still counts as that reply.
        if (!c->in.empty()) return Finish(c, true);
        ++totals_.errors;
        return Finish(c, false);
      }
    }
    return;
  }
  // Hostile: drain whatever the server says, notice when it closes.
  if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
    char buf[4096];
    ssize_t n;
    while ((n = recv(c->fd, buf, sizeof buf, 0)) > 0) {
    }
    if (n == 0 || (n < 0 && errno != EAGAIN) || (events & (EPOLLHUP | EPOLLERR))) return Finish(c, false);
  }
  if (c->kind == Kind::Endless && (events & EPOLLOUT)) {
    // The request line once, then header lines as fast as the server reads.
    for (int i = 0; i < 64; ++i) {
      const std::string& chunk = c->sent < c->out.size() ? c->out : std::string(kEndlessLine);
      ssize_t n = send(c->fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN) return;
        return Finish(c, false);
      }
      if (c->sent < c->out.size()) c->sent = c->out.size();
    }
  }
}

// One byte of its request from every slow client.
void Generator::Drip() {
  std::vector<Conn*> clients = slow_;
  for (Conn* c : clients) {
    if (c->fd < 0 || c->sent >= c->out.size()) continue;  // all but the final blank line sent: hold
    ssize_t n = send(c->fd, c->out.data() + c->sent, 1, MSG_NOSIGNAL);
    if (n == 1) {
      ++c->sent;
    } else if (n < 0 && errno != EAGAIN) {
      Finish(c, false);
    }
  }
}

// Normal requests past their timeout are failures.
void Generator::Expire(double now) {
  for (Conn* c : normal_) {
    if (now - c->due <= timeout_) break;
    if (c->fd < 0) continue;
    ++totals_.timeouts;
    Finish(c, false);
  }
}

// Frees finished connections; no event of this round can name them any more.
void Generator::Reap() {
  while (!normal_.empty() && normal_.front()->fd < 0) {
    delete normal_.front();
    normal_.pop_front();
  }
  for (Conn* c : dead_) delete c;
  dead_.clear();
}

void Generator::Run(double rate, double seconds, int slow, int endless) {
  for (int i = 0; i < slow; ++i) StartHostile(Kind::Slow, kSlowBase + static_cast<unsigned>(i));
  for (int i = 0; i < endless; ++i) StartHostile(Kind::Endless, kEndlessBase + static_cast<unsigned>(i));
  const long total = std::lround(rate * seconds);
  const double start = Now();
  double nextDrip = start + 1;
  long started = 0;
  epoll_event events[256];
  for (;;) {
    double now = Now();
    // Every request that has come due, oldest first; past the cap they wait
    // (and their latency grows, because it counts from when they were due).
    Reap();
    while (started < total && start + started / rate <= now && inFlight_ < kMaxInFlight) {
      StartNormal(start + started / rate);
      ++started;
    }
    if (now >= nextDrip) {
      Drip();
      nextDrip += 1;
    }
    Expire(now);
    if (started >= total && inFlight_ == 0 && now >= start + seconds) break;
    // Sleep until the next request is due (at most 10 ms), to the
    // microsecond: a millisecond timer would either start requests late
    // or spin a core away from the server under test.
    double wake = started < total ? start + started / rate : now + 0.01;
    double pause = std::clamp(wake - now, 0.0, 0.01);
    timespec ts = {0, static_cast<long>(pause * 1e9)};
    int n = epoll_pwait2(epoll_, events, 256, &ts, nullptr);
    for (int i = 0; i < n; ++i) {
      Conn* c = static_cast<Conn*>(events[i].data.ptr);
      if (c->fd >= 0) OnEvent(c, events[i].events);  // Finish() may have closed it earlier in this batch
    }
  }
  stopping_ = true;
  // Hostile connections are simply closed; their Conn records go with the process.
  close(epoll_);
}

bool ParseTarget(const std::string& text, sockaddr_in* out) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(atoi(text.c_str() + colon + 1)));
  // Loopback only: this tool never aims anywhere else.
  return inet_pton(AF_INET, text.substr(0, colon).c_str(), &out->sin_addr) == 1 &&
         (ntohl(out->sin_addr.s_addr) >> 24) == 127;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size()))) - 1;
  return sorted[std::min(i, sorted.size() - 1)] * 1000;
}

}  // namespace

int main(int argc, char** argv) {
  std::string target, file;
  double rate = 0, seconds = 0, timeout = 5;
  int slow = 0, endless = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--target") target = value;
    else if (key == "--requests") file = value;
    else if (key == "--rate") rate = atof(value.c_str());
    else if (key == "--seconds") seconds = atof(value.c_str());
    else if (key == "--slow") slow = atoi(value.c_str());
    else if (key == "--endless") endless = atoi(value.c_str());
    else if (key == "--timeout") timeout = atof(value.c_str());
    else {
      fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  sockaddr_in to = {};
  if (!ParseTarget(target, &to) || file.empty() || rate < 0 || seconds <= 0 || slow < 0 || endless < 0 ||
      slow > kMaxSlow || endless > kMaxEndless) {
    fprintf(stderr,
            "usage: %s --target 127.x.x.x:PORT --requests FILE --rate R --seconds S "
            "[--slow N] [--endless N] [--timeout SECONDS]\n",
            argv[0]);
    return 2;
  }
  std::vector<std::string> requests;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) requests.push_back(line);
  }
  if (requests.empty()) {
    fprintf(stderr, "no requests in %s\n", file.c_str());
    return 2;
  }
  rlimit files = {};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  Generator gen(to, std::move(requests), timeout);
  gen.Run(rate, seconds, slow, endless);
  Totals t = gen.totals();
  std::sort(t.latencies.begin(), t.latencies.end());
  printf("%ld requests at %.0f/s for %.0f s: %ld ok, %ld other status, %ld errors, %ld timeouts\n", t.sent, rate,
         seconds, t.ok, t.statusOther, t.errors, t.timeouts);
  printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", Percentile(t.latencies, 0.5),
         Percentile(t.latencies, 0.9), Percentile(t.latencies, 0.99), Percentile(t.latencies, 1.0));
  if (slow + endless > 0) {
    printf("hostile: %d slow clients reopened %ld times, %d endless streams reopened %ld times\n", slow,
           t.slowReopened, endless, t.endlessReopened);
  }
  printf("RESULT sent=%ld ok=%ld status_other=%ld errors=%ld timeouts=%ld p50_ms=%.2f p90_ms=%.2f p99_ms=%.2f "
         "max_ms=%.2f slow_reopened=%ld endless_reopened=%ld\n",
         t.sent, t.ok, t.statusOther, t.errors, t.timeouts, Percentile(t.latencies, 0.5),
         Percentile(t.latencies, 0.9), Percentile(t.latencies, 0.99), Percentile(t.latencies, 1.0), t.slowReopened,
         t.endlessReopened);
  return 0;
}

// The score service's command line (see options.h for the table).
#include "service/options.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>

#include "game/title.h"

namespace {

// ---------------------------------------------------------------------------
// Number parsing: the whole text must be the number, within [lo, hi].
// ---------------------------------------------------------------------------

bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
  // from_chars accepts no leading whitespace or '+'. Out-of-range text sets ec, and p != end
  // rejects trailing text such as "12x".
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseDouble(const std::string& text, double lo, double hi, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The range test is written as !(v >= lo && v <= hi) so that NaN fails it. errno catches
  // overflow, and the end check rejects trailing text.
  if (errno != 0 || end != text.c_str() + text.size() || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

// ADDRESS:PORT, the address in brackets when it is IPv6 ("[::1]:8504").
// Port 0 takes any free port; the start line names it (tests use that).
bool ParseListen(const std::string& text, ServiceOptions* o) {
  // The split is at the last colon, so "[::1]:8504" gives host "[::1]" and port "8504". A colon at
  // position 0 means an empty host.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // "[::1]" becomes "::1". "[]" becomes "", which the empty-host test below rejects.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;  // an IPv6 address needs its brackets
  }
  long long port = 0;
  if (host.empty() || !ParseInt(text.substr(colon + 1), 0, 65535, &port)) return false;
  o->address = host;
  // ParseInt held the port to 0..65535, so the cast loses nothing.
  o->port = static_cast<unsigned short>(port);
  return true;
}

// NUMBER,TYPES,MAX,KEYWORD; the keyword is the rest and may hold commas.
bool ParseGame(const std::string& text, GameConfig* g) {
  // a, b and c are the first three commas, and a missing one carries npos forward. For example,
  // "504,3,1000000,ab,c" gives the keyword "ab,c".
  size_t a = text.find(',');
  size_t b = a == std::string::npos ? a : text.find(',', a + 1);
  size_t c = b == std::string::npos ? b : text.find(',', b + 1);
  if (c == std::string::npos) return false;
  long long number = 0, types = 0, maxScore = 0;
  if (!ParseInt(text.substr(0, a), 1, 9999, &number) ||
      !ParseInt(text.substr(a + 1, b - a - 1), 1, 50, &types) ||
      !ParseInt(text.substr(b + 1, c - b - 1), 1, 2147483647, &maxScore)) {
    return false;
  }
  g->number = static_cast<int>(number);
  g->types = static_cast<int>(types);
  g->maxScore = maxScore;
  g->keyword = text.substr(c + 1);
  // A trailing comma with nothing after it, as in "504,3,10,", leaves an empty keyword and fails.
  return !g->keyword.empty();
}

// BURST/RATE or "off".
bool ParseRate(const std::string& text, RateLimit* r) {
  // "off" only clears enabled, so burst and perSecond keep their earlier values.
  if (text == "off") {
    r->enabled = false;
    return true;
  }
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  double burst = 0, rate = 0;
  if (!ParseDouble(text.substr(0, slash), 1, 1e9, &burst) ||
      !ParseDouble(text.substr(slash + 1), 1e-6, 1e9, &rate)) {
    return false;
  }
  *r = {true, burst, rate};
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Defaults and help
// ---------------------------------------------------------------------------

std::string DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is used. A relative or empty one falls through to HOME.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/huddlewick";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/huddlewick";
  // With "", DefaultOptions leaves the store empty, and the store must be given on the command
  // line.
  return "";
}

ServiceOptions DefaultOptions(const std::string& dataFolder) {
  ServiceOptions o;
  o.address = "127.0.0.1";
  o.port = 8504;
  // For example, the folder "/home/u/.local/share/huddlewick" gives
  // "sqlite:/home/u/.local/share/huddlewick/scores.db".
  o.store = dataFolder.empty() ? "" : "sqlite:" + dataFolder + "/scores.db";
  // Five points grow with every bear one throw hits; a million is far past
  // any game a person plays, and well inside what the panel's eight
  // digits show.
  o.games = {{kHuddlewickGameNumber, 3, 1000000, kHuddlewickKeyword}};
  o.threads = 2;
  o.maxConnections = 1000;
  o.maxConnectionsPerAddress = 32;
  // A family behind one router, or a test, may send a burst of 40 at once.
  o.rateAddress = {true, 40, 20};
  // The game sends after start, after games and, after a name entry, again
  // on every reply: one submission a second refreshes its board often enough.
  o.rateUser = {true, 10, 1};
  o.deadlineSeconds = 5;
  o.headerLimit = 4096;
  o.batch = 64;
  return o;
}

std::string HelpText() {
  return
      "Usage: huddlewick-scores [options]\n"
      "The score service of Huddlewick's online scoreboard.\n"
      "\n"
      "  --listen ADDRESS:PORT            listening address (default 127.0.0.1:8504;\n"
      "                                   IPv6 in brackets, e.g. [::1]:8504)\n"
      "  --store URL                      sqlite:PATH, or postgresql://... for several\n"
      "                                   service processes in front of one database\n"
      "                                   (default sqlite:$XDG_DATA_HOME/huddlewick/scores.db,\n"
      "                                   or ~/.local/share/huddlewick/scores.db)\n"
      "  --game NUMBER,TYPES,MAX,KEYWORD  a game, its number of game types, highest\n"
      "                                   accepted score and scramble keyword; repeat\n"
      "                                   for several (default: game 504, 3 types,\n"
      "                                   1000000, its own keyword)\n"
      "  --threads N                      network threads (default 2)\n"
      "  --max-connections N              open connections in total (default 1000)\n"
      "  --max-connections-per-address N  open connections from one address (default 32)\n"
      "  --rate-address BURST/RATE|off    requests per address: BURST at once, then\n"
      "                                   RATE a second (default 40/20)\n"
      "  --rate-user BURST/RATE|off       submissions per user id (default 10/1)\n"
      "  --deadline SECONDS               one exchange from accept to reply (default 5)\n"
      "  --header-limit BYTES             request line and headers (default 4096)\n"
      "  --batch N                        submissions per transaction at most (default 64)\n"
      "  --web DIR                        also serve the game's web build from DIR, its\n"
      "                                   page at / (default: none)\n"
      "  --help                           this text\n";
}

// ---------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------

ParseResult ParseOptions(int argc, const char* const* argv, ServiceOptions* o,
                         std::string* error) {
  // The first --game clears the default game list, and each later one appends. So the duplicate
  // check below compares only games named on the command line.
  bool gamesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Arguments are handled in order. An error in an earlier argument returns before a later
    // --help is seen.
    if (name == "--help" || name == "-h") return ParseResult::Help;
    // Every option takes a value, so a name in last place fails. "--threads" alone gives
    // "--threads needs a value", and "foo" alone gives "unknown argument foo".
    if (i + 1 >= argc) {
      *error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
      return ParseResult::Error;
    }
    // ++i consumes the next argument as the value, whatever it is. In "--web --help", "--help" is
    // the folder name, and in "foo bar", "bar" is consumed before foo is reported as unknown.
    const std::string value = argv[++i];
    long long n = 0;
    bool ok = true;
    if (name == "--listen") {
      ok = ParseListen(value, o);
    } else if (name == "--store") {
      ok = !value.empty();
      // The value is stored even when it is empty. ok is then false, so an Error is returned
      // anyway.
      o->store = value;
    } else if (name == "--game") {
      GameConfig g;
      ok = ParseGame(value, &g);
      if (ok) {
        if (!gamesGiven) o->games.clear();
        gamesGiven = true;
        for (const GameConfig& other : o->games) {
          if (other.number == g.number) {
            *error = "--game " + std::to_string(g.number) + " is given twice";
            return ParseResult::Error;
          }
        }
        o->games.push_back(g);
      }
    } else if (name == "--threads") {
      ok = ParseInt(value, 1, 64, &n);
      // On a failed parse, n is stored here too, but the error below is returned, and partly set
      // options are allowed on Error.
      o->threads = static_cast<int>(n);
    } else if (name == "--max-connections") {
      ok = ParseInt(value, 1, 1000000, &n);
      o->maxConnections = static_cast<int>(n);
    } else if (name == "--max-connections-per-address") {
      ok = ParseInt(value, 1, 1000000, &n);
      o->maxConnectionsPerAddress = static_cast<int>(n);
    } else if (name == "--rate-address") {
      ok = ParseRate(value, &o->rateAddress);
    } else if (name == "--rate-user") {
      ok = ParseRate(value, &o->rateUser);
    } else if (name == "--deadline") {
      // The value is parsed straight into the option. A failed parse leaves the earlier value in
      // place, since ParseDouble writes only on success.
      ok = ParseDouble(value, 0.01, 3600, &o->deadlineSeconds);
    } else if (name == "--header-limit") {
      ok = ParseInt(value, 256, 65536, &n);
      o->headerLimit = static_cast<int>(n);
    } else if (name == "--web") {
      ok = !value.empty();
      o->web = value;
    } else if (name == "--batch") {
      ok = ParseInt(value, 1, 1000, &n);
      o->batch = static_cast<int>(n);
    } else {
      *error = "unknown option " + name;
      return ParseResult::Error;
    }
    if (!ok) {
      *error = "bad value for " + name + ": " + value;
      return ParseResult::Error;
    }
  }
  // No option is required. Without any --game, the default game list from DefaultOptions stays in
  // place.
  return ParseResult::Run;
}

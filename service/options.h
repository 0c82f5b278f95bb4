// The score service's command line: what it may be told, its defaults, and
// the parser. Read once on the main thread before anything starts.
//
//   option                              default
//   ----------------------------------  ------------------------------------
//   --listen ADDRESS:PORT               127.0.0.1:8504 (the game's score host)
//   --store URL                         sqlite:<data folder>/scores.db, the
//                                       data folder being $XDG_DATA_HOME/
//                                       huddlewick or ~/.local/share/huddlewick
//   --game NUMBER,TYPES,MAX,KEYWORD     504,3,1000000,<the title's keyword>;
//                                       repeat for several games; the first
//                                       --game replaces the default
//   --threads N                         2 network threads
//   --max-connections N                 1000 open at once in total
//   --max-connections-per-address N     32 open at once from one address
//   --rate-address BURST/RATE | off     40 requests at once, 20 a second after
//   --rate-user BURST/RATE | off        10 submissions at once, 1 a second after
//   --deadline SECONDS                  5: the whole exchange, connect to reply
//   --header-limit BYTES                4096: request line and headers together
//   --batch N                           64 submissions per transaction at most
//   --web DIR                           none: serves the game's web build
//                                       from DIR besides the scoreboard
//   --help                              prints this table
#pragma once

#include <string>
#include <vector>

// One game the service keeps boards for.
struct GameConfig {
  int         number;    // game number, 1..9999 (the request carries four digits)
  int         types;     // game types 1..types, one board each, 1..50
  long long   maxScore;  // highest score accepted for any of its boards
  std::string keyword;   // the game's scramble keyword
};

// A token bucket's size: `burst` requests at once, refilled at `perSecond`.
struct RateLimit {
  bool   enabled;    // false: no limit
  double burst;      // tokens when full, >= 1
  double perSecond;  // tokens added per second, > 0
};

struct ServiceOptions {
  std::string             address;                   // listening address, numeric IPv4 or IPv6
  unsigned short          port;                      // listening port
  std::string             store;                     // store URL (see service/store.h)
  std::vector<GameConfig> games;                     // at least one, numbers distinct
  int                     threads;                   // network threads, 1..64
  int                     maxConnections;            // open connections in total
  int                     maxConnectionsPerAddress;  // open connections from one address
  RateLimit               rateAddress;               // requests per client address
  RateLimit               rateUser;                  // accepted submissions per user id
  double                  deadlineSeconds;           // one exchange, from accept to reply sent
  int                     headerLimit;               // bytes of request line and headers
  int                     batch;                     // submissions per transaction at most
  std::string             web;                       // folder of the page's files, "" for none
};

enum class ParseResult { Run, Help, Error };

// The defaults of the table above. `dataFolder` is where the default
// SQLite file lies (see DefaultDataFolder); with "" the store is "" and
// must be given.
ServiceOptions DefaultOptions(const std::string& dataFolder);

// $XDG_DATA_HOME/huddlewick when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/huddlewick; "" when neither can be found.
std::string DefaultDataFolder();

// Parses argv[1..] over *options (which holds the defaults). On Error,
// *error says which argument is wrong and why; *options may be partly set.
ParseResult ParseOptions(int argc, const char* const* argv, ServiceOptions* options,
                         std::string* error);

// The --help text.
std::string HelpText();

// huddlewick-scores: the score service of the game's online scoreboard.
//
// Start-up on the main thread: options, the store (refused when another
// service owns its file), the listening socket (refused when another
// service listens there), the boards read back, the writer thread, the
// network threads. SIGTERM or SIGINT stop it: no new connections, every exchange in
// progress is committed and answered, then it exits 0. Exit 1: it could not
// start; exit 2: bad command line.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "service/log.h"
#include "service/options.h"
#include "service/server.h"
#include "service/store.h"
#include "service/writer.h"

namespace {

// Every connection is a descriptor: take all the process may have.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::string GamesText(const ServiceOptions& o) {
  std::string text;
  for (const GameConfig& g : o.games) {
    text += (text.empty() ? "" : ", ") + std::to_string(g.number) + " (" + std::to_string(g.types) +
            " types, scores up to " + std::to_string(g.maxScore) + ")";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dataFolder = DefaultDataFolder();
  ServiceOptions options = DefaultOptions(dataFolder);
  std::string error;
  switch (ParseOptions(argc, argv, &options, &error)) {
    case ParseResult::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case ParseResult::Error:
      std::fprintf(stderr, "huddlewick-scores: %s (see --help)\n", error.c_str());
      return 2;
    case ParseResult::Run:
      break;
  }
  if (options.store.empty()) {
    std::fputs("huddlewick-scores: no data folder (neither XDG_DATA_HOME nor HOME); give --store\n", stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  RaiseDescriptorLimit();

  if (options.store == DefaultOptions(dataFolder).store) {
    std::error_code ignored;
    std::filesystem::create_directories(dataFolder, ignored);  // a fresh machine has none
  }
  std::unique_ptr<ScoreStore> store = OpenStore(options.store, &error);
  if (!store) {
    LogLine("not started: " + error);
    return 1;
  }
  ScoreWriter writer(store.get(), options.games, options.batch);
  ScoreServer server(options, &writer);
  if (!server.Listen(&error) || !writer.Start(&error)) {
    LogLine("not started: " + error);
    return 1;
  }
  LogLine("started: listening on " + options.address + ":" + std::to_string(server.Port()) +
          ", store " + StoreUrlForLog(options.store) + ", games " + GamesText(options) +
          (options.web.empty() ? "" : ", page from " + options.web) + ", " +
          std::to_string(writer.BoardEntries()) + " board entries read back");
  server.Run();
  writer.Stop();
  LogLine("stopped: " + std::to_string(server.Stored()) + " submissions stored, refused: " +
          server.RefusalCounts());
  return 0;
}

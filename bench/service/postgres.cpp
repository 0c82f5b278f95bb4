// bench_postgres: a private, durable PostgreSQL server (fsync on, the
// server's defaults) for the score service's benchmarks (run.sh), started
// with the tests' helper (tests/service/scratch_postgres.h).
//
//   bench_postgres DATABASE
//
// Prints the database's URI on one line once it accepts connections, then
// keeps the server until its standard input closes or it gets SIGTERM or
// SIGINT, and then stops it and deletes its folder. Exit status 1 when the
// server could not be started (the reason on stderr).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "tests/service/scratch_postgres.h"

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
    return 2;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;  // no SA_RESTART: poll returns on the signal
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  ScratchPostgres server;
  std::string error;
  if (!server.Start(ScratchPostgres::Sync::Durable, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string uri = server.CreateDatabase(argv[1], &error);
  if (uri.empty()) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  printf("%s\n", uri.c_str());
  fflush(stdout);
  // Standard input ends when the script closes it or ends itself.
  while (!gStop) {
    pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    char buf[256];
    if (read(0, buf, sizeof buf) <= 0) break;
  }
  return 0;
}

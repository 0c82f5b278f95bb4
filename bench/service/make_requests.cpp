// bench_make_requests: the request targets the score service's benchmarks
// send, one per line, made with the game framework's own scramble (through
// the tests' helpers in tests/service), each from its own user id, with
// scores spread over the whole range of the three boards.
//
//   bench_make_requests COUNT > requests.txt
#include <cstdio>
#include <cstdlib>

#include "tests/service/service_process.h"

int main(int argc, char** argv) {
  const long count = argc == 2 ? atol(argv[1]) : 0;
  if (count <= 0 || count > 1000000) {
    fprintf(stderr, "usage: %s COUNT (1 .. 1000000)\n", argv[0]);
    return 2;
  }
  for (long i = 0; i < count; ++i) {
    const int64_t s = (i * 7919) % 999983;
    const std::string target = TargetFor(NumberedSubmission(i, "Bench " + std::to_string(i), {s, s / 2, s / 3}));
    printf("%s\n", target.c_str());
  }
  return 0;
}

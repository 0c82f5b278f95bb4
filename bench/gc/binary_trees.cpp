// Binary trees: an allocation-heavy workload run three ways in one process.
//
//   collector   nodes from gc_object_alloc with their mark(); one collector
//               step after every "event" (one tree built and checked), the
//               long-lived tree held by a registered root, as the host does
//   boehm       the same nodes from a conservative collector (GC_MALLOC)
//   new/delete  the same nodes from the C++ heap, each tree deleted after use
//
// Prints each one's time, wall and CPU, each with its ratio to the
// conservative collector's, the longest single collector step and the peak
// heap size. The depths to run are the arguments, one after another in
// one process. Without arguments it runs 16 then 18, and then 18 again in
// a new process, on a fresh heap: the two depth-18 figures should agree,
// whatever the earlier depth left behind in the heap.
#include <gc/gc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/object.h"

namespace {

double Clock(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}
double Now() { return Clock(CLOCK_MONOTONIC); }
// CPU time of every thread of the process (the conservative collector may
// mark in parallel): on a machine shared with other work it is the steadier
// figure, since waiting for a core does not count.
double CpuNow() { return Clock(CLOCK_PROCESS_CPUTIME_ID); }

// ---------------------------------------------------------------------------
// The three node kinds
// ---------------------------------------------------------------------------

struct GcNode : Object {
  gc_ref<GcNode> left, right;
  void mark() override {
    gc_mark_q(left.get());
    gc_mark_q(right.get());
  }
};

struct PlainNode {
  PlainNode* left = nullptr;
  PlainNode* right = nullptr;
};

struct BoehmNode {
  BoehmNode* left;
  BoehmNode* right;
};

gc_ref<GcNode> g_longLived;
void Roots() { gc_mark_q(g_longLived.get()); }
BB_MODULE(binary_trees, BB_LAYER_GAME, nullptr, Roots);

GcNode* MakeGc(int depth) {
  GcNode* n = new GcNode;
  if (depth > 0) {
    n->left = MakeGc(depth - 1);
    n->right = MakeGc(depth - 1);
  }
  return n;
}
int CheckGc(GcNode* n) { return 1 + (n->left ? CheckGc(n->left) + CheckGc(n->right) : 0); }

PlainNode* MakePlain(int depth) {
  PlainNode* n = new PlainNode;
  if (depth > 0) {
    n->left = MakePlain(depth - 1);
    n->right = MakePlain(depth - 1);
  }
  return n;
}
int CheckPlain(PlainNode* n) { return 1 + (n->left ? CheckPlain(n->left) + CheckPlain(n->right) : 0); }
void FreePlain(PlainNode* n) {
  if (n->left) {
    FreePlain(n->left);
    FreePlain(n->right);
  }
  delete n;
}

BoehmNode* MakeBoehm(int depth) {
  BoehmNode* n = static_cast<BoehmNode*>(GC_MALLOC(sizeof(BoehmNode)));
  if (depth > 0) {
    n->left = MakeBoehm(depth - 1);
    n->right = MakeBoehm(depth - 1);
  }
  return n;
}
int CheckBoehm(BoehmNode* n) { return 1 + (n->left ? CheckBoehm(n->left) + CheckBoehm(n->right) : 0); }

// ---------------------------------------------------------------------------
// The workload, parameterised by what one event does
// ---------------------------------------------------------------------------

struct Result {
  double seconds = 0;
  double cpuSeconds = 0;
  double longestStep = 0;  // seconds; collector only
  long long peakBytes = 0;
  long long checksum = 0;
};

// Runs the classic shape: a stretch tree, a long-lived tree, then many
// short-lived trees of growing depth. `tree(depth)` builds, checks and
// (where needed) frees one tree and returns its node count; `event()` runs
// after each tree, `sample()` reports the heap size.
template <class Tree, class Event, class Sample>
Result Run(int maxDepth, Tree tree, Event event, Sample sample) {
  Result r;
  double start = Now();
  double cpuStart = CpuNow();
  r.checksum += tree(maxDepth + 1);
  event();
  for (int depth = 4; depth <= maxDepth; depth += 2) {
    int iterations = 1 << (maxDepth - depth + 4);
    for (int i = 0; i < iterations; ++i) {
      r.checksum += tree(depth);
      event();
      r.peakBytes = std::max(r.peakBytes, sample());
    }
  }
  r.seconds = Now() - start;
  r.cpuSeconds = CpuNow() - cpuStart;
  return r;
}

Result RunCollector(int maxDepth) {
  Result r;
  double longest = 0;
  g_longLived = MakeGc(maxDepth);
  auto event = [&] {
    double t = Now();
    gc_collect();
    longest = std::max(longest, Now() - t);
  };
  auto sample = [] { return static_cast<long long>(gc_alloced_bytes) + gc_free_bytes; };
  r = Run(maxDepth, [](int d) { return CheckGc(MakeGc(d)); }, event, sample);
  r.checksum += CheckGc(g_longLived);
  r.longestStep = longest;
  g_longLived = nullptr;
  gc_collect_all();
  gc_collect_all();
  gc_flush_free(0x7fffffff);
  return r;
}

Result RunBoehm(int maxDepth) {
  BoehmNode* longLived = MakeBoehm(maxDepth);
  auto sample = [] { return static_cast<long long>(GC_get_heap_size()); };
  Result r = Run(maxDepth, [](int d) { return CheckBoehm(MakeBoehm(d)); }, [] {}, sample);
  r.checksum += CheckBoehm(longLived);
  return r;
}

Result RunPlain(int maxDepth) {
  long long nodeBytes = sizeof(PlainNode) + 16;  // the heap's per-block overhead
  PlainNode* longLived = MakePlain(maxDepth);
  long long longLivedBytes = ((2LL << maxDepth) - 1) * nodeBytes;
  long long peakTree = 0;
  auto tree = [&](int d) {
    PlainNode* t = MakePlain(d);
    int n = CheckPlain(t);
    peakTree = std::max(peakTree, n * nodeBytes);
    FreePlain(t);
    return n;
  };
  Result r = Run(maxDepth, tree, [] {}, [&] { return longLivedBytes + peakTree; });
  r.checksum += CheckPlain(longLived);
  FreePlain(longLived);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> depths;
  for (int i = 1; i < argc; ++i) {
    int depth = atoi(argv[i]);
    if (depth < 4 || depth > 22) {
      fprintf(stderr, "usage: bench_gc [depth 4..22]...\n");
      return 2;
    }
    depths.push_back(depth);
  }
  bool defaults = depths.empty();
  if (defaults) depths = {16, 18};

  gc_init1();
  bbInit();
  gc_init2();
  GC_INIT();

  printf("binary trees: collector vs conservative collector (boehm) vs new/delete\n");
  printf("%-6s %-12s %10s %10s %10s %10s %14s %12s\n", "depth", "allocator", "time ms", "vs boehm", "cpu ms",
         "vs boehm", "longest step", "peak heap");
  for (int depth : depths) {
    Result boehm = RunBoehm(depth);
    Result ours = RunCollector(depth);
    Result plain = RunPlain(depth);
    if (ours.checksum != boehm.checksum || plain.checksum != boehm.checksum) {
      printf("checksums differ: %lld %lld %lld\n", ours.checksum, boehm.checksum, plain.checksum);
      return 1;
    }
    struct {
      const char* name;
      const Result& r;
    } rows[] = {{"collector", ours}, {"boehm", boehm}, {"new/delete", plain}};
    for (auto& row : rows) {
      char step[32] = "-";
      if (&row.r == &ours) snprintf(step, sizeof step, "%.2f ms", row.r.longestStep * 1e3);
      printf("%-6d %-12s %10.1f %10.2f %10.1f %10.2f %14s %9.1f MiB\n", depth, row.name, row.r.seconds * 1e3,
             row.r.seconds / boehm.seconds, row.r.cpuSeconds * 1e3, row.r.cpuSeconds / boehm.cpuSeconds, step,
             row.r.peakBytes / 1048576.0);
    }
  }
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  printf("process peak RSS: %.1f MiB\n", ru.ru_maxrss / 1024.0);
  if (defaults) {
    printf("\ndepth 18 alone, in a new process:\n");
    fflush(stdout);
    char depth[] = "18";
    char* args[] = {argv[0], depth, nullptr};
    pid_t child;
    int status = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
      printf("could not run it\n");
      return 1;
    }
    return WEXITSTATUS(status);
  }
  return 0;
}

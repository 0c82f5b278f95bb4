// The frame-timing benchmark's CPU probe: preloaded (LD_PRELOAD) into the
// game and the bare loop, it wraps glfwSwapBuffers and appends, at every
// swap, the swapping thread's own CPU time in seconds to the file named by
// BENCH_CPU_LOG. The difference between two lines is what the main thread
// spent on one frame (updates, loading steps, render, the driver's work on
// that thread), which a loaded machine barely changes: it does not count
// the time the thread waited or was not scheduled.
//
// Benchmark tool only (Linux): the program itself knows nothing of it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct GLFWwindow;

namespace {

FILE* Log() {
  static FILE* log = [] {
    const char* path = getenv("BENCH_CPU_LOG");
    FILE* f = path && *path ? fopen(path, "w") : nullptr;
    if (f) setvbuf(f, nullptr, _IONBF, 0);  // the game may end inside an update
    return f;
  }();
  return log;
}

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
  using Swap = void (*)(GLFWwindow*);
  static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  if (FILE* log = Log()) fprintf(log, "%.6f\n", ThreadCpuSeconds());
  next(window);
}

// The POSIX side of the platform layer (Linux); its files are in
// posix_files.cpp, shared with the web side.
#include "platform/platform.h"
#include "platform/posix_files.h"

#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <X11/Xlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

extern char** environ;

// ---------------------------------------------------------------------------
// Executable
// ---------------------------------------------------------------------------

std::u16string bb_platform_ExecutablePath() {
  std::string exe(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0) return std::u16string();
    if (static_cast<size_t>(n) < exe.size()) {
      exe.resize(static_cast<size_t>(n));
      return bb_platform_NameFromNative(exe);
    }
    exe.resize(exe.size() * 2);  // possibly cut: read again
  }
}

// The folder's fsync made the save durable.
void bb_posix_FolderSaved(const std::string&) {}

// ---------------------------------------------------------------------------
// Memory, time and threads
// ---------------------------------------------------------------------------

void bb_platform_KeepFreedMemory(size_t bytes) { mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes)); }

// The end of the executable's initialised data (from the linker): the
// zero-filled globals after it are anonymous memory, which the kernel
// reads as zeros again once its pages are handed back. Pages before it
// would come back with their initial values instead.
extern "C" char _edata[];

void bb_platform_ClearPages(void* begin, size_t bytes) {
  char* start = static_cast<char*>(begin);
  char* end = start + bytes;
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = reinterpret_cast<uintptr_t>(start < _edata ? _edata : start);
  char* first = reinterpret_cast<char*>((from + page - 1) / page * page);
  char* last = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(end) / page * page);
  if (first >= last || madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED) != 0) {
    first = last = end;  // no whole page to hand back: clear it all by hand
  }
  memset(start, 0, static_cast<size_t>(first - start));
  memset(last, 0, static_cast<size_t>(end - last));
}

// A connection of our own to the X server, opened at the first question
// and kept: one round trip per question.
bool bb_platform_KeyHeld(int scancode) {
  static Display* display = XOpenDisplay(nullptr);
  if (!display || scancode <= 0 || scancode > 255) return false;
  char map[32];
  XQueryKeymap(display, map);
  return (map[scancode >> 3] >> (scancode & 7)) & 1;
}

void bb_platform_Sleep(int ms) {
  if (ms <= 0) return;
  timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

int64_t bb_platform_Microseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

namespace {

struct ThreadStart {
  void (*entry)(void*);
  void* arg;
};

void* ThreadEntry(void* start) {
  ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  s.entry(s.arg);
  return nullptr;
}

}  // namespace

bool bb_platform_StartThread(void (*entry)(void*), void* arg) {
  ThreadStart* start = new ThreadStart{entry, arg};
  pthread_attr_t attr;
  pthread_t id;
  bool made = pthread_attr_init(&attr) == 0;
  made = made && pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
  made = made && pthread_create(&id, &attr, ThreadEntry, start) == 0;
  pthread_attr_destroy(&attr);
  if (!made) delete start;
  return made;
}

// ---------------------------------------------------------------------------
// Opening a URL
// ---------------------------------------------------------------------------

void bb_platform_OpenUrl(const std::string& url) {
  if (url.empty() || url[0] == '-') return;
  std::string text = url;
  char* args[] = {const_cast<char*>("xdg-open"), text.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, args, environ) != 0) return;
  // Reap the opener when it ends, without blocking the game.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

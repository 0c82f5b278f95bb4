// The web side of the platform layer (Emscripten, in a browser page). Its
// files are posix_files.cpp's on Emscripten's file system: the data folder
// is bundled with the page, and the folder the game starts in is kept in
// the browser's storage (web_pre.js mounts it and loads it before the
// program starts). The page gives the program one thread, which may never
// wait (BB_PLATFORM_CAN_WAIT): there is no sleeping, no second thread, and
// the loop runs one pass per browser frame.
#include <emscripten.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/posix_files.h"

// The program's files are laid out from the root: its data in /data.
std::u16string bb_platform_ExecutablePath() { return u"/huddlewick"; }

// The folder lives in memory until copied to the browser's storage, which
// web_pre.js does one copy at a time (a copy asked for during another runs
// after it). Outside a page (the unit tests under node) there is none.
void bb_posix_FolderSaved(const std::string&) {
  EM_ASM({
    if (Module.hwSaveFolder) Module.hwSaveFolder();
  });
}

// The browser's allocator keeps its memory; there are no pages to hand back.
void bb_platform_KeepFreedMemory(size_t) {}
void bb_platform_ClearPages(void* begin, size_t bytes) { memset(begin, 0, bytes); }

// A page cannot ask the keyboard: every key counts as lifted.
bool bb_platform_KeyHeld(int) { return false; }

void bb_platform_Sleep(int) {}

int64_t bb_platform_Microseconds() { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }

bool bb_platform_StartThread(void (*)(void*), void*) { return false; }

namespace {

struct Passes {
  bool (*pass)(void*);
  void* arg;
};

void Frame(void* arg) {
  Passes* passes = static_cast<Passes*>(arg);
  if (!passes->pass(passes->arg)) emscripten_cancel_main_loop();
}

}  // namespace

// fps 0: the browser's own frame rate (requestAnimationFrame); simulating
// an endless loop unwinds the caller's stack and never returns to it.
void bb_platform_RunPasses(bool (*pass)(void*), void* arg) {
  static Passes passes;
  passes = {pass, arg};
  emscripten_set_main_loop_arg(Frame, &passes, 0, 1);
}

// A new tab, with no hold on this page.
void bb_platform_OpenUrl(const std::string& url) {
  if (url.empty() || url[0] == '-') return;
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
}

// The Win32 side of the platform layer (Windows, 64-bit, built with
// mingw-w64). Paths go to the system as UTF-16 ("wide") names, with '/'
// accepted by every call used here.
//
// Where the system differs from POSIX, mended here:
//   - a file that any handle holds open cannot be replaced: the save
//     retries for up to a second (a reader such as a virus scanner holds it
//     briefly), then gives up with the old file whole;
//   - Sleep() waits in whole timer ticks (15.6 ms by default): the sleep is
//     a wait on a high-resolution waitable timer where the system has one;
//   - ShellExecuteA runs programs as well as opening documents: only web and
//     mail URLs are handed over, and bytes outside ASCII are %-escaped.
#include "platform/platform.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

// Windows 10 (1803) and later; older headers lack the name. An older system
// refuses the flag, and the sleep falls back to a plain timer.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// ---------------------------------------------------------------------------
// Executable
// ---------------------------------------------------------------------------

namespace {

std::wstring Wide(const std::u16string& path) { return std::wstring(path.begin(), path.end()); }

std::u16string Units(const wchar_t* text, size_t n) { return std::u16string(text, text + n); }

}  // namespace

std::u16string bb_platform_ExecutablePath() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return std::u16string();
    if (n < exe.size()) {
      std::u16string path = Units(exe.data(), n);
      for (char16_t& c : path) {
        if (c == u'\\') c = u'/';
      }
      return path;
    }
    exe.resize(exe.size() * 2);  // cut: ask again with more room
  }
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

FILE* bb_platform_OpenFile(const std::u16string& path, const char* mode) {
  std::wstring wideMode(mode, mode + strlen(mode));
  return _wfopen(Wide(path).c_str(), wideMode.c_str());
}

bool bb_platform_ReadSmallFile(const std::u16string& path, size_t limit, std::string* bytes) {
  bytes->clear();
  // Every sharing mode: the read never keeps another program out of the file.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // Only a file on a disk: never a pipe, a console or a device.
  bool ok = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) &&
            static_cast<uint64_t>(size.QuadPart) <= limit;
  // The size can change while we read: stop one byte past the limit.
  char block[4096];
  while (ok) {
    DWORD want = static_cast<DWORD>(std::min(sizeof block, limit + 1 - bytes->size()));
    DWORD got = 0;
    if (!ReadFile(h, block, want, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    bytes->append(block, got);
    ok = bytes->size() <= limit;
  }
  CloseHandle(h);
  if (!ok) bytes->clear();
  return ok;
}

namespace {

const int kReplaceTries = 50;    // a reader holding the old file open without
const int kReplaceWaitMs = 20;   // sharing it: wait up to 1 s for it to close

bool WriteAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    n -= written;
  }
  return true;
}

// Creates the temporary file exclusively; a stale one of a crashed save
// with our process id is replaced.
HANDLE CreateTemp(const std::wstring& tmp) {
  auto create = [&] {
    return CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE h = create();
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileW(tmp.c_str())) h = create();
  return h;
}

// True when no running process has the id `pid`.
bool ProcessGone(DWORD pid) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  bool ended = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;  // ended, still referenced
  CloseHandle(p);
  return ended;
}

// Removes "<name>.<pid>.tmp" files in `dir` whose process is gone: what a
// save killed half-way left behind. A temporary of a running process (a
// second copy of the game saving right now) is left alone.
void RemoveStaleTemps(const std::wstring& dir, const std::wstring& name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir + L"/" + name + L".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::wstring prefix = name + L".";
  const std::wstring suffix = L".tmp";
  do {
    std::wstring entry = found.cFileName;
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::wstring digits = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
      continue;
    }
    unsigned long long pid = wcstoull(digits.c_str(), nullptr, 10);
    if (pid <= 0xffffffffull && ProcessGone(static_cast<DWORD>(pid))) DeleteFileW((dir + L"/" + entry).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The file a symbolic link at `path` names, so that a save through a link
// replaces the link's target and the link stays; `path` itself otherwise.
std::wstring FollowLinks(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring target(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED);
  if (n >= target.size()) {
    target.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= target.size()) return path;
  target.resize(n);
  return target;
}

}  // namespace

int bb_platform_ReplaceFile(const std::u16string& path, const std::string& bytes) {
  std::wstring target = FollowLinks(Wide(path));
  // A read-only file is left alone: writing it in place would have failed too.
  DWORD old = GetFileAttributesW(target.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) return -1;
  size_t slash = target.find_last_of(L"/\\");
  std::wstring dir = slash == std::wstring::npos ? L"." : target.substr(0, slash == 0 ? 1 : slash);
  std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
  std::wstring tmp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";

  RemoveStaleTemps(dir, name);
  HANDLE h = CreateTemp(tmp);
  if (h == INVALID_HANDLE_VALUE) return -1;
  bool ok = WriteAll(h, bytes.data(), bytes.size());
  ok = ok && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  // The player's hidden or archive marks stay on the new file.
  if (ok && old != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(tmp.c_str(), old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  }
  bool moved = false;
  for (int i = 0; ok && !moved && i < kReplaceTries; ++i) {
    moved = MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    DWORD error = moved ? 0 : GetLastError();
    if (!moved && error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    if (!moved) Sleep(kReplaceWaitMs);
  }
  if (!moved) {
    DeleteFileW(tmp.c_str());
    return -2;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Memory, time and threads
// ---------------------------------------------------------------------------

// The process heap keeps freed blocks for reuse by itself.
void bb_platform_KeepFreedMemory(size_t) {}

// Windows has no cheap way to hand back pages of a global: they are
// written like any other memory.
void bb_platform_ClearPages(void* begin, size_t bytes) { memset(begin, 0, bytes); }

// GLFW's scancodes here are the keyboard's set-1 codes, with 0x100 for
// the extended (E0-prefixed) keys.
bool bb_platform_KeyHeld(int scancode) {
  if (scancode <= 0) return false;
  UINT code = (scancode & 0x100) ? 0xe000u | (scancode & 0xff) : static_cast<UINT>(scancode);
  UINT vk = MapVirtualKeyW(code, MAPVK_VSC_TO_VK_EX);
  return vk != 0 && (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0;
}

void bb_platform_Sleep(int ms) {
  if (ms <= 0) return;
  // One timer per thread, made on its first sleep.
  thread_local HANDLE timer = [] {
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    return t ? t : CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }();
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, in 100 ns units
  if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    Sleep(static_cast<DWORD>(ms));
  }
}

int64_t bb_platform_Microseconds() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // In two parts, so that a long uptime cannot overflow the product.
  int64_t ticks = now.QuadPart;
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

namespace {

struct ThreadStart {
  void (*entry)(void*);
  void* arg;
};

DWORD WINAPI ThreadEntry(void* start) {
  ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  s.entry(s.arg);
  return 0;
}

}  // namespace

bool bb_platform_StartThread(void (*entry)(void*), void* arg) {
  ThreadStart* start = new ThreadStart{entry, arg};
  HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, start, 0, nullptr);
  if (!thread) {
    delete start;
    return false;
  }
  CloseHandle(thread);  // detached: the thread runs on without the handle
  return true;
}

// ---------------------------------------------------------------------------
// Opening a URL
// ---------------------------------------------------------------------------

namespace {

// ShellExecuteA may take long (it can start the browser): it runs on a
// thread of its own, with COM set up as the shell asks.
void OpenOnThread(void* text) {
  std::string* url = static_cast<std::string*>(text);
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteA(nullptr, "open", url->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
  delete url;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return _strnicmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

}  // namespace

void bb_platform_OpenUrl(const std::string& url) {
  if (url.empty() || url[0] == '-') return;
  // A path or another scheme could name a program, which "open" would run.
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://") && !StartsWithNoCase(url, "mailto:")) {
    return;
  }
  // The ANSI call would read UTF-8 in the local code page: escape it.
  std::string* text = new std::string;
  for (unsigned char c : url) {
    if (c > 0x20 && c < 0x7f) {
      *text += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      *text += '%';
      *text += kHex[c >> 4];
      *text += kHex[c & 15];
    }
  }
  if (!bb_platform_StartThread(OpenOnThread, text)) delete text;
}

// The platform-neutral host: event wrappers, files and the saved state.
#include "host/game.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/debug.h"

BBGame* BBGame::_game = nullptr;

namespace {

const char* const kStatePath = "./.kavrinstate";
const int kReadBlock = 4096;  // LoadData reads in blocks of this size

}  // namespace

// File names are UTF-8 on Linux: a surrogate pair becomes one 4-byte
// sequence, as the file system spells the name.
std::string bb_game_FileName(const String& path) {
  std::string out;
  out.reserve(static_cast<size_t>(path.Length()));
  for (int i = 0; i < path.Length(); ++i) {
    unsigned c = path[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < path.Length() && path[i + 1] >= 0xdc00 &&
        path[i + 1] < 0xe000) {
      c = 0x10000 + ((c - 0xd800) << 10) + (path[++i] - 0xdc00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

BBGame::BBGame() { _game = this; }

void BBGame::Reset() {
  _delegate = nullptr;
  _keyboardEnabled = false;
  _updateRate = 0;
  _started = false;
  _suspended = false;
}

void BBGame::SetDelegate(BBGameDelegate* delegate) { _delegate = delegate; }
BBGameDelegate* BBGame::Delegate() { return _delegate; }
void BBGame::SetKeyboardEnabled(bool enabled) { _keyboardEnabled = enabled; }
bool BBGame::KeyboardEnabled() { return _keyboardEnabled; }
void BBGame::SetUpdateRate(int hertz) { _updateRate = hertz; }
int BBGame::UpdateRate() { return _updateRate; }
bool BBGame::Started() { return _started; }
bool BBGame::Suspended() { return _suspended; }
int BBGame::Millisecs() { return 0; }

// Defaults of the services a platform host provides.
int BBGame::CountJoysticks(bool) { return 0; }
bool BBGame::PollJoystick(int, Array<float>, Array<float>, Array<float>, Array<bool>) {
  return false;
}
void BBGame::OpenUrl(String) {}
void BBGame::SetMouseVisible(bool) {}
int BBGame::GetDeviceWidth() { return 0; }
int BBGame::GetDeviceHeight() { return 0; }
void BBGame::SetDeviceWindow(int, int, int) {}
Array<BBDisplayMode*> BBGame::GetDisplayModes() { return Array<BBDisplayMode*>(); }
BBDisplayMode* BBGame::GetDesktopMode() { return nullptr; }
void BBGame::SetSwapInterval(int) {}
String BBGame::PathToFilePath(String path) { return path; }
unsigned char* BBGame::LoadImageData(String, int*, int*, int*) { return nullptr; }
unsigned char* BBGame::LoadAudioData(String, int*, int*, int*, int*) { return nullptr; }

// ---------------------------------------------------------------------------
// Event wrappers
// ---------------------------------------------------------------------------

void BBGame::Die(ThrowableObject*) {
  bbPrint("Kavrin Runtime Error : Uncaught Kavrin Exception");
  exit(-1);
}

void BBGame::gc_collect() {
  gc_mark(_delegate);  // the one root that no global holds
  ::gc_collect();
}

// Every delegate call: guarded against script exceptions, then one step of
// the collector (the only point where it runs).
#define BB_GUARDED(call)                 \
  do {                                   \
    try {                                \
      if (_delegate) _delegate->call;    \
    } catch (ThrowableObject * ex) {     \
      Die(ex);                           \
    }                                    \
    gc_collect();                        \
  } while (0)

void BBGame::StartGame() {
  if (_started) return;
  _started = true;
  BB_GUARDED(StartGame());
}

void BBGame::SuspendGame() {
  if (!_started || _suspended) return;
  _suspended = true;
  BB_GUARDED(SuspendGame());
}

void BBGame::ResumeGame() {
  if (!_started || !_suspended) return;
  _suspended = false;
  BB_GUARDED(ResumeGame());
}

void BBGame::UpdateGame() {
  if (!_started || _suspended) return;
  BB_GUARDED(UpdateGame());
}

void BBGame::RenderGame() {
  if (!_started) return;
  BB_GUARDED(RenderGame());
}

// Input arrives while suspended too (key releases on focus loss).
void BBGame::KeyEvent(int event, int data) {
  if (!_started) return;
  BB_GUARDED(KeyEvent(event, data));
}

void BBGame::MouseEvent(int event, int data, float x, float y) {
  if (!_started) return;
  BB_GUARDED(MouseEvent(event, data, x, y));
}

void BBGame::TouchEvent(int event, int data, float x, float y) {
  if (!_started) return;
  BB_GUARDED(TouchEvent(event, data, x, y));
}

void BBGame::MotionEvent(int event, int data, float x, float y, float z) {
  if (!_started) return;
  BB_GUARDED(MotionEvent(event, data, x, y, z));
}

void BBGame::DiscardGraphics() {
  if (!_started) return;
  BB_GUARDED(DiscardGraphics());
}

#undef BB_GUARDED

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

FILE* BBGame::OpenFile(String path, String mode) {
  String real = PathToFilePath(path);
  if (real.Length() == 0) return nullptr;
  return fopen(bb_game_FileName(real).c_str(), mode.ToUtf8().c_str());
}

unsigned char* BBGame::LoadData(String path, int* length) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return nullptr;
  // One growing block instead of a list of 4096-byte pieces: same result.
  size_t size = 0;
  size_t capacity = kReadBlock;
  unsigned char* data = static_cast<unsigned char*>(malloc(capacity));
  for (;;) {
    if (!data) break;
    if (size + kReadBlock > capacity) {
      capacity *= 2;
      unsigned char* grown = static_cast<unsigned char*>(realloc(data, capacity));
      if (!grown) {
        free(data);
        data = nullptr;
        break;
      }
      data = grown;
    }
    size_t n = fread(data + size, 1, kReadBlock, f);
    size += n;
    if (n < static_cast<size_t>(kReadBlock)) break;
  }
  fclose(f);
  // A file too large for an int length is not data this program can use.
  if (!data || size > 0x7fffffff) {
    free(data);
    return nullptr;
  }
  *length = static_cast<int>(size);
  gc_ext_malloced(static_cast<int>(size));
  return data;
}

String BBGame::LoadString(String path) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return String();
  String text = String::Load(f);
  fclose(f);
  return text;
}

// ---------------------------------------------------------------------------
// Saved state
// ---------------------------------------------------------------------------

String BBGame::LoadState() {
  FILE* f = fopen(kStatePath, "rb");
  if (!f) return String();
  String text = String::Load(f);
  fclose(f);
  return text;
}

int BBGame::SaveState(String state) { return bb_game_WriteFileAtomic(kStatePath, state); }

namespace {

// write() until every byte is out; false on the first error.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Creates the temporary file exclusively (never through a link someone
// left in its place); a stale one from a crashed save is replaced.
int CreateTemp(const std::string& tmp) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  int fd = open(tmp.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && unlink(tmp.c_str()) == 0) fd = open(tmp.c_str(), flags, 0666);
  return fd;
}

}  // namespace

// The old file stays whole until rename() swaps in the complete new one:
// a crash, a full disk or a failed write can lose only the new text.
int bb_game_WriteFileAtomic(const char* path, const String& text) {
  std::string target(path);
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::string tmp = target + "." + std::to_string(getpid()) + ".tmp";

  int fd = CreateTemp(tmp);
  if (fd < 0) return -1;
  // Keep the permissions the player gave the old file.
  struct stat old;
  if (stat(path, &old) == 0) fchmod(fd, old.st_mode & 07777);

  std::string bytes = text.ToUtf8();
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), path) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return -2;
  }
  // Make the rename itself durable. The new file is already in place, so a
  // failure here is not reported as a failed save.
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Date
// ---------------------------------------------------------------------------

void BBGame::GetDate(Array<int> date) {
  int n = date.Length();
  if (n == 0) return;
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  const int values[7] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0};
  for (int i = 0; i < n && i < 7; ++i) date[i] = values[i];
}

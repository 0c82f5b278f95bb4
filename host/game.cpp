// The platform-neutral host: event wrappers, files and the saved state.
#include "host/game.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "runtime/debug.h"

BBGame* BBGame::_game = nullptr;

namespace {

const char16_t* const kStatePath = u"./.kavrinstate";
// A real save is about 22 KB; a state file much larger than that is not
// one of ours, and reading it whole could exhaust memory.
const size_t kStateLimit = 1 << 20;
const int kReadBlock = 4096;  // LoadData reads in blocks of this size

}  // namespace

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
  return bb_platform_OpenFile(real.ToUtf16(), mode.ToUtf8().c_str());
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

// Only a regular file is read, and only up to a bound: a FIFO, a device or
// a huge file in its place reads as no state at all.
String BBGame::LoadState() {
  std::string bytes;
  if (!bb_platform_ReadSmallFile(kStatePath, kStateLimit, &bytes)) return String();
  return String::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int>(bytes.size()));
}

int BBGame::SaveState(String state) { return bb_platform_ReplaceFile(kStatePath, state.ToUtf8()); }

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

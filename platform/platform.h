// The few calls that differ between operating systems. Everything above
// this layer uses these and never a system header of its own, so the rest
// of the program does not know which side it runs on. One source file per
// side (posix.cpp, win32.cpp) and names.cpp shared by both; the build picks
// the side. Sockets have their own header, net.h.
//
// Paths are UTF-16 code units, as the host's strings hold them, with '/'
// between folders on every side. Windows takes the units as they are; a
// side whose file system names are bytes maps them so that every name the
// system hands out comes back byte for byte when it is opened: valid UTF-8
// becomes code points (with surrogate pairs above U+FFFF), and every byte
// that is not part of valid UTF-8 becomes the lone low surrogate
// U+DC80 + byte, which no valid name decodes to.
#ifndef HUDDLEWICK_PLATFORM_PLATFORM_H
#define HUDDLEWICK_PLATFORM_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>

// The running executable's full path, links resolved; empty if the system
// cannot tell.
std::u16string bb_platform_ExecutablePath();

// fopen() of a path in code units; `mode` as for fopen.
FILE* bb_platform_OpenFile(const std::u16string& path, const char* mode);

// The bytes of the file system's name for `path`, and back (see above).
std::string bb_platform_NativeName(const std::u16string& path);
std::u16string bb_platform_NameFromNative(const std::string& name);

// Reads the whole of `path` into `*bytes` if it is a regular file of at
// most `limit` bytes. Never blocks on a special file (a FIFO, a device) and
// never reads more than `limit` + 1 bytes: false for those, for a missing
// or unreadable file and for one that is too large.
bool bb_platform_ReadSmallFile(const std::u16string& path, size_t limit, std::string* bytes);

// Replaces the file at `path` with `bytes` atomically: the old file stays
// whole until the complete new one, flushed to the disk, takes its place,
// so a crash, a full disk or a failed write can lose only the new text.
// The new file keeps the old one's permissions; a read-only file is not
// replaced. A symbolic link is followed: its target is replaced in its own
// folder and the link stays. Temporary files of a save that was killed are
// removed by the next save. Returns 0 when saved, -1 when the file is
// read-only or the temporary file cannot be made, -2 when writing or
// replacing fails (the old file is untouched in both).
int bb_platform_ReplaceFile(const std::u16string& path, const std::string& bytes);

// Asks the C library to keep up to `bytes` of freed memory instead of
// handing it back to the system at once (a no-op where the allocator
// decides for itself).
void bb_platform_KeepFreedMemory(size_t bytes);

// Sets `bytes` at `begin` to zero. Where the system allows it, whole pages
// of memory that started out zero (globals without an initialiser) are
// handed back instead of written: they read as zeros again and take no
// memory until they are next written.
void bb_platform_ClearPages(void* begin, size_t bytes);

// Whether the keyboard holds the key with this scancode (the window
// system's own code, as GLFW reports it) right now, asked of the window
// system directly; false when it cannot tell.
bool bb_platform_KeyHeld(int scancode);

// Whether the program's thread may wait: sleep, or block in a socket call.
// The web side's may not: a page has one thread for the program and the
// browser, and nothing (a frame, a key, a byte from the network) happens
// until the program hands control back. Code above this layer asks this
// constant instead of knowing the side.
#ifdef __EMSCRIPTEN__
constexpr bool BB_PLATFORM_CAN_WAIT = false;
#else
constexpr bool BB_PLATFORM_CAN_WAIT = true;
#endif

// Runs `pass(arg)` until it returns false. The desktop sides loop here and
// return when it does. The web side runs one pass per browser frame and
// never returns: the page keeps the program alive between frames, and a
// false pass ends the frames.
void bb_platform_RunPasses(bool (*pass)(void*), void* arg);

// Sleeps the calling thread for `ms` milliseconds (nothing for ms <= 0),
// the whole time even when a signal arrives. Where the thread may not wait
// (BB_PLATFORM_CAN_WAIT false) it returns at once.
void bb_platform_Sleep(int ms);

// A monotonic clock in microseconds, from an arbitrary start.
int64_t bb_platform_Microseconds();

// Starts `entry(arg)` on a new detached thread; false if none can be made
// (always on the web side, which is built without threads).
bool bb_platform_StartThread(void (*entry)(void*), void* arg);

// Hands `url` (UTF-8) to the desktop's opener (on the web: a new tab)
// without blocking and without a shell: no character of it can run a
// command. A URL starting with '-' is refused (an opener would read it as
// an option).
void bb_platform_OpenUrl(const std::string& url);

#endif

// Files on a POSIX file system: the part of the platform layer that the
// Linux side and the web side share (the web's is an in-memory file system
// with the save folder kept in the browser's storage, and the same calls).
#include "platform/platform.h"
#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

FILE* bb_platform_OpenFile(const std::u16string& path, const char* mode) {
  return fopen(bb_platform_NativeName(path).c_str(), mode);
}

bool bb_platform_ReadSmallFile(const std::u16string& path, size_t limit, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
  int fd = open(bb_platform_NativeName(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
  // The size can change while we read: stop one byte past the limit.
  char block[4096];
  while (ok) {
    size_t want = std::min(sizeof block, limit + 1 - bytes->size());
    ssize_t got = read(fd, block, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes->append(block, static_cast<size_t>(got));
    ok = bytes->size() <= limit;
  }
  close(fd);
  if (!ok) bytes->clear();
  return ok;
}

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
// left in its place); a stale one of a crashed save with our pid is
// replaced.
int CreateTemp(const std::string& tmp) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  int fd = open(tmp.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && unlink(tmp.c_str()) == 0) fd = open(tmp.c_str(), flags, 0666);
  return fd;
}

// Removes "<name>.<pid>.tmp" files in `dir` whose process is gone: what a
// save killed half-way left behind. A temporary of a running process (a
// second copy of the game saving right now) is left alone.
void RemoveStaleTemps(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const std::string prefix = name + ".";
  const std::string suffix = ".tmp";
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::string digits = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
    if (pid > 0 && kill(pid, 0) == -1 && errno == ESRCH) unlinkat(dirfd(d), entry.c_str(), 0);
  }
  closedir(d);
}

// Follows symbolic links from `path` to the file they name (which need not
// exist yet): a save through a link replaces the link's target, in the
// target's own folder, and the link stays. A loop of links is left as it is
// (the rename then replaces the first link).
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
    target.resize(static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = target;
  }
  return path;
}

}  // namespace

int bb_platform_ReplaceFile(const std::u16string& path, const std::string& bytes) {
  std::string target = FollowLinks(bb_platform_NativeName(path));
  // A file we may not write, or one the player made read-only for everyone
  // (which binds us even when run as root), is left alone: writing it in
  // place would have failed too.
  struct stat old;
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists && (access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)) return -1;
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tmp = target + "." + std::to_string(getpid()) + ".tmp";

  RemoveStaleTemps(dir, name);
  int fd = CreateTemp(tmp);
  if (fd < 0) return -1;
  // Keep the permissions the player gave the old file.
  if (exists) fchmod(fd, old.st_mode & 07777);

  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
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
  bb_posix_FolderSaved(dir);
  return 0;
}

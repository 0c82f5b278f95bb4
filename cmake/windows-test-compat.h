// The few POSIX calls the tests use that the Windows C runtime names
// differently, force-included into the Windows build's tests
// (cmake/windows-tests.cmake) so that the same test sources run on both
// sides. Test code only: the program reaches the system through platform/.
#pragma once

#include <direct.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

inline int mkdir(const char* path, int /*mode: Windows has none*/) { return _mkdir(path); }

// Replaces the trailing "XXXXXX" with random letters until a new folder
// is made there.
inline char* mkdtemp(char* pattern) {
  size_t n = strlen(pattern);
  if (n < 6 || strcmp(pattern + n - 6, "XXXXXX") != 0) return nullptr;
  static std::random_device seed;
  std::mt19937 pick(seed());
  for (int tries = 0; tries < 100; ++tries) {
    for (size_t i = n - 6; i < n; ++i) pattern[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[pick() % 36];
    if (_mkdir(pattern) == 0) return pattern;
  }
  return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }  // "" removes it

// The fuzz input as a read-only C file, the way the host hands files to
// the readers. An empty input is an empty file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline FILE* FuzzFile(const uint8_t* data, size_t size) {
  static const char empty = 0;
  // fmemopen refuses a zero-length buffer: open one byte and read none.
  if (size == 0) {
    FILE* f = fmemopen(const_cast<char*>(&empty), 1, "rb");
    if (f) fseek(f, 0, SEEK_END);
    return f;
  }
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

// Fuzz target: the WAV reader on arbitrary bytes. Whatever the input, the
// reader returns null or a block of exactly length * channels * bytes
// readable bytes, and never reads or allocates past the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/readers.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = FuzzFile(data, size);
  if (!f) return 0;
  int length = -7, channels = -7, bytes = -7, rate = -7;
  unsigned char* pcm = LoadWAV(f, &length, &channels, &bytes, &rate);
  if (pcm) {
    size_t n = static_cast<size_t>(length) * channels * bytes;
    if (length <= 0 || channels <= 0 || bytes <= 0 || n > size) abort();
    volatile unsigned char sink = 0;
    for (size_t i = 0; i < n; ++i) sink = sink + pcm[i];  // ASan checks every byte
    free(pcm);
  } else if (length != -7 || channels != -7 || bytes != -7 || rate != -7) {
    abort();  // a failed load must leave the outputs alone
  }
  fclose(f);
  return 0;
}

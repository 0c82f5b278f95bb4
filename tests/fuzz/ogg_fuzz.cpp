// Fuzz target: the Ogg Vorbis reader on arbitrary bytes. Whatever the
// input, the reader returns null or a block of length * channels 16-bit
// samples within the decoded-size cap, and never hangs.
#include <cstdint>
#include <cstdlib>

#include "codec/readers.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = FuzzFile(data, size);
  if (!f) return 0;
  int length = -7, channels = -7, bytes = -7, rate = -7;
  unsigned char* pcm = LoadOGG(f, &length, &channels, &bytes, &rate);
  if (pcm) {
    size_t n = static_cast<size_t>(length) * channels * bytes;
    if (length <= 0 || channels <= 0 || bytes != 2 || rate <= 0 ||
        n > static_cast<size_t>(GXTK_MAX_DECODED_BYTES)) {
      abort();
    }
    volatile unsigned char sink = 0;
    for (size_t i = 0; i < n; ++i) sink = sink + pcm[i];
    free(pcm);
  } else if (length != -7 || channels != -7 || bytes != -7 || rate != -7) {
    abort();
  }
  fclose(f);
  return 0;
}

// Fuzz target: the Ogg Vorbis reader on arbitrary bytes. Whatever the
// input, the reader returns null or a block of length * channels 16-bit
// samples within the decoded-size cap, and never hangs. The music's stream
// reads the same bytes piece by piece, rewinds once and reads again.
#include <cstdint>
#include <cstdlib>
#include <vector>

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
  rewind(f);
  int chans = -7, hertz = -7;
  if (OggStream* s = OpenOggStream(f, &chans, &hertz)) {
    if (chans <= 0 || hertz < 0) abort();
    const int kPiece = 1024;
    std::vector<short> piece(static_cast<size_t>(kPiece) * chans);
    for (int pass = 0; pass < 2; ++pass) {
      for (int n; (n = ReadOggStream(s, piece.data(), kPiece)) > 0;) {
        if (n > kPiece) abort();
      }
      if (!RewindOggStream(s)) break;
    }
    CloseOggStream(s);
  } else if (chans != -7 || hertz != -7) {
    abort();
  }
  fclose(f);
  return 0;
}

// Fuzz target: the image path from file bytes to frames, as the loading
// screen takes it: the decoder, the surface that adopts and premultiplies
// the pixels, and the frame grid of one of the game's image slots (picked
// by the first input byte). Whatever the bytes, decoding gives null with
// the outputs untouched, or a picture of at most GXTK_MAX_IMAGE_PIXELS
// whose every byte is readable; the grid is then cut with every frame
// inside the picture, or refused with the slot left empty, never ending the
// program.
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "codec/readers.h"
#include "framework/graphics.h"
#include "game/assets.h"
#include "runtime/gc.h"
#include "tests/fuzz/fuzz_runtime.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

const int kFramework = sizeof kQuorImages / sizeof kQuorImages[0];
const int kTitle = sizeof kTitleImages / sizeof kTitleImages[0];

const QuorImageAsset& Slot(uint8_t pick) {
  const int k = pick % (kFramework + kTitle);
  return k < kFramework ? kQuorImages[k] : kTitleImages[k - kFramework];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartRuntime();
  if (size < 1 || size > 1 << 20) return 0;
  const QuorImageAsset& slot = Slot(data[0]);

  FILE* f = FuzzFile(data + 1, size - 1);
  if (!f) return 0;
  int w = -7, h = -7, c = -7;
  unsigned char* pixels = DecodeImage(f, &w, &h, &c);
  fclose(f);
  if (!pixels) {
    if (w != -7 || h != -7 || c != -7) abort();  // a failed decode leaves the outputs alone
    return 0;
  }
  if (w <= 0 || h <= 0 || c < 1 || c > 4 || static_cast<long long>(w) * h > GXTK_MAX_IMAGE_PIXELS) abort();

  gxtkSurface* surface = new gxtkSurface();
  surface->SetData(pixels, w, h, c);  // adopts and premultiplies: reads and writes every byte
  c_Image* image = bb_graphics_GridImage(surface, slot.frameW, slot.frameH, slot.frames, c_Image::MidHandle);
  if (image) {
    if (image->m_frames.Length() != slot.frames) abort();
    for (int i = 0; i < image->m_frames.Length(); ++i) {
      const c_Frame* fr = image->m_frames[i];
      if (fr->m_x < 0 || fr->m_y < 0 || fr->m_x + slot.frameW > w || fr->m_y + slot.frameH > h) abort();
    }
  } else if (surface->data != nullptr) {
    abort();  // a refused grid frees the pixels at once
  }
  // Free the surface, image and frames within the run, so the leak check
  // stays quiet and cheap.
  gc_collect_all();
  gc_flush_free(INT_MAX);
  gc_new_bytes = 0;  // a completed cycle, as the host's step records it (the count would overflow)
  return 0;
}

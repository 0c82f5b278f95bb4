// WAV writer; see wav.h.
#include "tools/assetgen/wav.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

void Put32(std::vector<uint8_t>& o, uint32_t v) {
  // Little-endian, least significant byte first, as RIFF requires.
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& o, const char* tag) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const Buffer& samples, int channels) {
  // Two bytes per sample; interleaved stereo samples are all in `samples`, so this covers every
  // channel.
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> o;
  o.reserve(44 + dataBytes);
  PutTag(o, "RIFF");
  // Chunk size is the file size minus 8: 36 header bytes after this field plus the data.
  Put32(o, 36 + dataBytes);
  PutTag(o, "WAVE");
  PutTag(o, "fmt ");
  Put32(o, 16);
  Put16(o, 1);  // PCM
  Put16(o, uint16_t(channels));
  Put32(o, kSampleRate);
  Put32(o, uint32_t(kSampleRate * channels * 2));
  Put16(o, uint16_t(channels * 2));
  Put16(o, 16);
  PutTag(o, "data");
  Put32(o, dataBytes);
  for (float v : samples) {
    // Clamped then scaled by 32767, so -1 maps to -32767 and -32768 never occurs.
    long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    Put16(o, uint16_t(int16_t(s)));
  }
  return o;
}

}  // namespace assetgen

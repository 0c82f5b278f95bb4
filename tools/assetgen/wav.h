// WAV writer: 16-bit PCM RIFF/WAVE files, mono or interleaved stereo, at
// 44100 Hz, the format the game's WAV reader accepts. Samples are clamped to
// -1..1 and rounded (no dither: the output must be the same on every run).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assetgen/synth.h"

namespace assetgen {

std::vector<uint8_t> EncodeWav(const Buffer& samples, int channels = 1);

}  // namespace assetgen

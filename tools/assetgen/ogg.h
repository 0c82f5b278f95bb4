// Ogg Vorbis encoder: a thin wrapper over libvorbisenc and libogg.
//
// Encodes interleaved stereo floats at 44100 Hz with variable bit rate. The
// stream serial number is fixed and libvorbis itself is deterministic, so
// the same samples always give the same bytes. The last page carries the
// exact sample count, so a decoder returns exactly the samples given.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assetgen/synth.h"

namespace assetgen {

// left and right must have the same length. Empty result on failure.
std::vector<uint8_t> EncodeOggVorbis(const Buffer& left, const Buffer& right, float quality);

}  // namespace assetgen

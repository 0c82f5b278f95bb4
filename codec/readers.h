// Readers of outside files: WAV and Ogg Vorbis sounds and PNG images,
// decoded whole into blocks of the C heap, and Ogg Vorbis music decoded
// piece by piece as it plays. They know nothing of the window,
// OpenGL or OpenAL: the host opens the files and hands them here, the
// devices turn the blocks into textures and buffers.
//
// Hostile input is expected: every size read from a file is checked against
// the file's real length before anything is allocated; the Ogg decoder
// works in a fixed arena of GXTK_OGG_DECODER_BYTES and its output is capped
// at GXTK_MAX_DECODED_BYTES. A file they cannot decode gives null, and the
// outputs stay untouched. The file stays open; the caller closes it and
// frees the block.
//
// No state of their own: any thread (a stream, one thread at a time).
#pragma once

#include <cstdio>

const int GXTK_OGG_BLOCK = 4096;     // frames of headroom kept in the Ogg output
// An Ogg decoding to more is refused (about 25 minutes of 44.1 kHz stereo).
const int GXTK_MAX_DECODED_BYTES = 256 << 20;
// The Ogg decoder's whole working memory (a 6-channel file needs ~0.8 MiB).
const int GXTK_OGG_DECODER_BYTES = 4 << 20;

// Reads a little-endian 32-bit integer; -1 when fewer than 4 bytes remain.
int readInt(FILE* f);

// ---------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------

// Decode a whole open file to PCM. On success: a malloc'd block the caller
// frees, with its frame count, channels, bytes per sample and rate in the
// four outputs. On failure: null, outputs untouched. The file stays open.
//
// LoadWAV: RIFF, WAVE, then "fmt " (PCM only, at least 16 bytes; extra
// bytes skipped), then chunks up to the first "data" (others skipped).
// Any sample size and channel count pass; a header giving no whole frame
// (zero channels or sample bytes), sizes past the end of the file or a data
// chunk holding no whole frame give null.
// LoadOGG: 16-bit samples; null when the stream cannot be opened, holds no
// samples or decodes to more than GXTK_MAX_DECODED_BYTES. A stream that
// breaks off after its headers gives what was decoded before the break.
unsigned char* LoadWAV(FILE* f, int* length, int* channels, int* format, int* hertz);
unsigned char* LoadOGG(FILE* f, int* length, int* channels, int* format, int* hertz);

// An Ogg Vorbis stream decoded piece by piece, for music: only the
// decoder's arena and the caller's buffer are held, never the whole tune.
// The file stays open while the stream lives; the caller closes it after
// CloseOggStream. The same checks as LoadOGG guard the headers.
struct OggStream;
// Null on failure, outputs untouched.
OggStream* OpenOggStream(FILE* f, int* channels, int* hertz);
// Decodes up to `frames` frames of interleaved 16-bit samples into `out`
// (frames * channels shorts); fewer only at the end of the stream or where
// it breaks off, 0 after it.
int ReadOggStream(OggStream* s, short* out, int frames);
// Back to the first sample; false when the file cannot be read again.
bool RewindOggStream(OggStream* s);
void CloseOggStream(OggStream* s);  // null does nothing

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

// Pictures larger than this many pixels are refused before their pixels
// are allocated: a header of a few bytes can claim gigabytes. The largest
// image the game loads has 1024 x 1024 pixels.
const int GXTK_MAX_IMAGE_PIXELS = 4096 * 4096;

// Decodes a PNG (or any format the image decoder knows) keeping the file's
// own channel count, 1 to 4 of 8 bits each: a malloc'd block of
// width * height * components bytes, rows top first. Null on failure or
// past GXTK_MAX_IMAGE_PIXELS, outputs untouched.
unsigned char* DecodeImage(FILE* f, int* width, int* height, int* components);

// Multiplies the colour of every pixel by its alpha in place (2 and 4
// components; 1 and 3 have no alpha and stay as they are), so that
// blending needs no source alpha. Opaque pixels are left alone.
void PremultiplyAlpha(unsigned char* pixels, int width, int height, int components);

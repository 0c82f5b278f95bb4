// Decoding ahead: one worker thread decodes the image files that later
// loading steps will ask for while the earlier steps run, and hands the
// finished pixels to the main thread, which alone makes textures of them.
//
// The main thread queues a file by its real name (BBDecodeAhead_Queue) and
// later asks for it (BBDecodeAhead_Take) where it would have decoded it:
// a finished file is handed over at once, one being decoded is waited for,
// one not begun yet or never queued is the caller's to decode. Each queued
// file is handed over once; a file queued again before it was taken is not
// decoded twice. Results are those of DecodeImage on the same file,
// premultiplied by PremultiplyAlpha as textures take them (null data when
// the file cannot be read or decoded).
//
// Memory: the worker begins no further file while the pixels it finished
// and nobody took yet reach BB_DECODE_AHEAD_BYTES, so decoding ahead holds
// at most that much plus one image beyond what loading needs anyway.
//
// Threads: the queue and the results are shared under one mutex; the worker
// runs only while files wait and ends when the queue is empty, so an idle
// program has no extra thread. It touches no collected object, no String
// and no GL state.
#pragma once

#include <cstddef>
#include <string>

const size_t BB_DECODE_AHEAD_BYTES = 8 << 20;  // decoded pixels waiting before the worker pauses

// Decoded, premultiplied pixels; data null when there are none.
struct BBDecodedImage {
  unsigned char* data = nullptr;  // malloc'd; the receiver frees it
  int width = 0;
  int height = 0;
  int components = 0;
};

// Queues a file (a real file-system name) for decoding. Main thread.
void BBDecodeAhead_Queue(const std::u16string& file);
// The result for a queued file, waiting for the worker when needed; false,
// *out untouched, when the file was not queued (or was taken already).
// Main thread.
bool BBDecodeAhead_Take(const std::u16string& file, BBDecodedImage* out);

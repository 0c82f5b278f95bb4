// Readers of outside files; see readers.h for the limits.
#include "codec/readers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#include <stb_image.h>

int readInt(FILE* f) {
  unsigned char b[4];
  if (fread(b, 1, 4, f) != 4) return -1;
  return static_cast<int>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24);
}

// ---------------------------------------------------------------------------
// WAV reader
// ---------------------------------------------------------------------------

namespace {

// Little-endian reads; a short read gives -1 (a tag: the empty tag).
int ReadShort(FILE* f) {
  unsigned char b[2];
  if (fread(b, 1, 2, f) != 2) return -1;
  return b[0] | b[1] << 8;
}

bool ReadTag(FILE* f, char tag[5]) {
  tag[4] = 0;
  if (fread(tag, 1, 4, f) == 4) return true;
  tag[0] = 0;
  return false;
}

// Bytes between the current position and `end`; -1 when unknown.
long Remaining(FILE* f, long end) {
  long pos = ftell(f);
  return pos < 0 || pos > end ? -1 : end - pos;
}

// Moves n bytes on, never past `end`; false when that would.
bool Skip(FILE* f, long n, long end) {
  long left = Remaining(f, end);
  if (n < 0 || left < 0 || n > left) return false;
  return fseek(f, n, SEEK_CUR) == 0;
}

}  // namespace

unsigned char* LoadWAV(FILE* f, int* length, int* channels, int* format, int* hertz) {
  if (!f) return nullptr;
  // The real end of the file: every size read below is checked against it.
  long start = ftell(f);
  if (start < 0 || fseek(f, 0, SEEK_END) != 0) return nullptr;
  long end = ftell(f);
  if (end < start || fseek(f, start, SEEK_SET) != 0) return nullptr;

  char tag[5];
  if (!ReadTag(f, tag) || strcmp(tag, "RIFF") != 0) return nullptr;
  readInt(f);  // RIFF size: trusted no more than any other
  if (!ReadTag(f, tag) || strcmp(tag, "WAVE") != 0) return nullptr;
  if (!ReadTag(f, tag) || strcmp(tag, "fmt ") != 0) return nullptr;

  int fmtSize = readInt(f);
  if (fmtSize < 16) return nullptr;       // too short to hold the bits per sample
  if (ReadShort(f) != 1) return nullptr;  // PCM only
  int chans = ReadShort(f);
  int rate = readInt(f);
  readInt(f);    // byte rate
  ReadShort(f);  // block align
  int bits = ReadShort(f);
  if (chans < 0 || bits < 0) return nullptr;  // the fmt chunk broke off
  int bytes = bits / 8;
  if (fmtSize > 16 && !Skip(f, fmtSize - 16L, end)) return nullptr;
  int frameBytes = bytes * chans;  // at most 8191 * 65535: no overflow
  if (frameBytes <= 0) return nullptr;

  for (;;) {
    if (!ReadTag(f, tag)) return nullptr;  // end of file: no data chunk
    int size = readInt(f);
    if (size < 0) return nullptr;  // unreadable, or 2 GiB and more
    if (strcmp(tag, "data") != 0) {
      if (!Skip(f, size, end)) return nullptr;
      continue;
    }
    long left = Remaining(f, end);
    if (left < 0 || size > left) return nullptr;  // the chunk runs past the end
    int frames = size / frameBytes;
    if (frames == 0) return nullptr;  // nothing to play
    unsigned char* data = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
    if (!data) return nullptr;
    if (fread(data, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
      free(data);
      return nullptr;
    }
    *length = frames;
    *channels = chans;
    *format = bytes;
    *hertz = rate;
    return data;
  }
}

// ---------------------------------------------------------------------------
// Ogg Vorbis reader
// ---------------------------------------------------------------------------

namespace {

// Reads one Ogg page header and its segment table; false at the end of
// the file or when the bytes are no page.
bool ReadOggPage(FILE* f, unsigned char* flags, unsigned char* lacing, int* segments) {
  unsigned char h[27];
  if (fread(h, 1, 27, f) != 27) return false;
  if (memcmp(h, "OggS", 4) != 0 || h[4] != 0) return false;
  *flags = h[5];
  *segments = h[26];
  return fread(lacing, 1, *segments, f) == static_cast<size_t>(*segments);
}

unsigned ReadLE32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24;
}

// Checks the first two headers of an Ogg Vorbis stream the way the decoder
// will read them: a first page holding exactly the 30-byte identification
// packet, then the comment packet from the next page on. The decoder
// trusts the comment packet's lengths (it writes past its buffers when they
// lie), so every vendor and comment length must fit inside the packet.
// Restores the file position; on success *commentBytes is the packet's
// size, which the decoder keeps a copy of.
bool OggHeadersSane(FILE* f, long* commentBytes) {
  long start = ftell(f);
  if (start < 0) return false;
  unsigned char flags, lacing[255];
  int segments;
  bool ok = ReadOggPage(f, &flags, lacing, &segments) && (flags & 2) && !(flags & 1) &&
            segments == 1 && lacing[0] == 30 && fseek(f, 30, SEEK_CUR) == 0;

  // The comment packet: segments in order until one shorter than 255.
  std::vector<unsigned char> packet;
  bool complete = false;
  for (bool first = true; ok && !complete; first = false) {
    ok = ReadOggPage(f, &flags, lacing, &segments) && (first ? !(flags & 1) : (flags & 1));
    for (int i = 0; ok && i < segments && !complete; ++i) {
      size_t at = packet.size();
      packet.resize(at + lacing[i]);
      ok = fread(packet.data() + at, 1, lacing[i], f) == lacing[i];
      complete = lacing[i] < 255;
    }
  }
  fseek(f, start, SEEK_SET);
  if (!ok || packet.size() < 7 + 4 + 4 + 1 || packet[0] != 3 ||
      memcmp(packet.data() + 1, "vorbis", 6) != 0) {
    return false;
  }
  size_t at = 7, size = packet.size();
  unsigned vendor = ReadLE32(&packet[at]);
  at += 4;
  if (vendor > size - at - 4) return false;
  at += vendor;
  unsigned count = ReadLE32(&packet[at]);
  at += 4;
  if (count > (size - at) / 4) return false;
  for (unsigned i = 0; i < count; ++i) {
    if (size - at < 4) return false;
    unsigned n = ReadLE32(&packet[at]);
    at += 4;
    if (n > size - at) return false;
    at += n;
  }
  if (at >= size || !(packet[at] & 1)) return false;  // framing bit
  *commentBytes = static_cast<long>(size);
  return true;
}

}  // namespace

struct OggStream {
  stb_vorbis* decoder;     // reads the caller's file, allocates only in `arena`
  stb_vorbis_alloc arena;  // the decoder's whole working memory (malloc'd)
  int channels;
};

OggStream* OpenOggStream(FILE* f, int* channels, int* hertz) {
  if (!f) return nullptr;
  long commentBytes = 0;
  if (!OggHeadersSane(f, &commentBytes)) return nullptr;
  // The decoder works inside one arena of ours: a hostile header cannot
  // make it allocate more, and the memory it would lose on some of its
  // error paths comes back with the arena. It keeps a copy of the comments
  // too: their text, a pointer per comment and rounding to 8 bytes each
  // take at most 6 bytes per byte of the comment packet.
  long arenaBytes = GXTK_OGG_DECODER_BYTES + 6 * commentBytes;
  if (arenaBytes > INT_MAX) return nullptr;
  OggStream* s = new OggStream();
  s->arena.alloc_buffer = static_cast<char*>(malloc(static_cast<size_t>(arenaBytes)));
  s->arena.alloc_buffer_length_in_bytes = static_cast<int>(arenaBytes);
  int error = 0;
  s->decoder = s->arena.alloc_buffer ? stb_vorbis_open_file(f, 0, &error, &s->arena) : nullptr;
  stb_vorbis_info info = {};
  if (s->decoder) info = stb_vorbis_get_info(s->decoder);
  if (!s->decoder || info.channels <= 0 || info.sample_rate > INT_MAX) {
    CloseOggStream(s);
    return nullptr;
  }
  s->channels = info.channels;
  *channels = info.channels;
  *hertz = static_cast<int>(info.sample_rate);
  return s;
}

int ReadOggStream(OggStream* s, short* out, int frames) {
  int done = 0;
  while (done < frames) {
    int n = stb_vorbis_get_samples_short_interleaved(s->decoder, s->channels,
                                                     out + static_cast<long>(done) * s->channels,
                                                     (frames - done) * s->channels);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool RewindOggStream(OggStream* s) { return stb_vorbis_seek_start(s->decoder) != 0; }

void CloseOggStream(OggStream* s) {
  if (!s) return;
  if (s->decoder) stb_vorbis_close(s->decoder);
  free(s->arena.alloc_buffer);
  delete s;
}

unsigned char* LoadOGG(FILE* f, int* length, int* channels, int* format, int* hertz) {
  int chans = 0, rate = 0;
  OggStream* s = OpenOggStream(f, &chans, &rate);
  if (!s) return nullptr;

  // Capacity and use in 16-bit samples; room for one more frame of
  // GXTK_OGG_BLOCK is kept free, doubling the buffer when it runs short.
  long capacity = static_cast<long>(chans) * GXTK_OGG_BLOCK;
  long used = 0;
  long frames = 0;
  short* data = static_cast<short*>(malloc(static_cast<size_t>(capacity) * sizeof(short)));
  bool ok = data != nullptr;
  while (ok) {
    int n = stb_vorbis_get_frame_short_interleaved(s->decoder, chans, data + used,
                                                   static_cast<int>(capacity - used));
    if (n == 0) break;
    frames += n;
    used += static_cast<long>(chans) * n;
    if (used + static_cast<long>(chans) * GXTK_OGG_BLOCK > capacity) {
      if (capacity * 2 * static_cast<long>(sizeof(short)) > GXTK_MAX_DECODED_BYTES) {
        ok = false;  // a bomb, or longer than any tune we play
        break;
      }
      short* grown =
          static_cast<short*>(realloc(data, static_cast<size_t>(capacity) * 2 * sizeof(short)));
      if (!grown) {
        ok = false;
        break;
      }
      data = grown;
      capacity *= 2;
    }
  }
  CloseOggStream(s);
  if (!ok || frames == 0) {
    free(data);
    return nullptr;
  }
  *length = static_cast<int>(frames);
  *channels = chans;
  *format = 2;
  *hertz = rate;
  return reinterpret_cast<unsigned char*>(data);
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

unsigned char* DecodeImage(FILE* f, int* width, int* height, int* components) {
  if (!f) return nullptr;
  int w = 0, h = 0, c = 0;
  // The header alone first (the decoder puts the file back where it was).
  if (!stbi_info_from_file(f, &w, &h, &c)) return nullptr;
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > GXTK_MAX_IMAGE_PIXELS) return nullptr;
  unsigned char* data = stbi_load_from_file(f, &w, &h, &c, 0);
  if (!data) return nullptr;
  *width = w;
  *height = h;
  *components = c;
  return data;
}

void PremultiplyAlpha(unsigned char* pixels, int width, int height, int components) {
  long n = static_cast<long>(width) * height;
  unsigned char* p = pixels;
  if (components == 2) {
    for (long i = 0; i < n; ++i, p += 2) p[0] = static_cast<unsigned char>(p[0] * p[1] / 255);
  } else if (components == 4) {
    for (long i = 0; i < n; ++i, p += 4) {
      int a = p[3];
      if (a == 255) continue;
      p[0] = static_cast<unsigned char>(p[0] * a / 255);
      p[1] = static_cast<unsigned char>(p[1] * a / 255);
      p[2] = static_cast<unsigned char>(p[2] * a / 255);
    }
  }
}

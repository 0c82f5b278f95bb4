// Data buffers: byte copies with clamping, and text encoding. See
// databuffer.h for the rules.
#include "support/databuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "runtime/debug.h"
#include "support/thread.h"

// One UTF-16 unit on its own: 1, 2 or 3 bytes (the encoding of
// String::ToUtf8 and of "utf8" here), each handed to put.
template <class Put>
static void PutUtf8(unsigned u, Put put) {
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else {
    put(0xE0 | (u >> 12));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
}

// ---------------------------------------------------------------------------
// BBDataBuffer
// ---------------------------------------------------------------------------

BBDataBuffer::~BBDataBuffer() { free(_data); }

bool BBDataBuffer::_New(int length, void* data) {
  if (_data || length < 0) return false;
  if (!data) data = malloc(length > 0 ? static_cast<size_t>(length) : 1);
  if (!data) return false;
  _data = static_cast<unsigned char*>(data);
  _length = length;
  return true;
}

bool BBDataBuffer::LoadFile(const std::u16string& path) {
  if (_data) return false;
  FILE* f = bb_platform_OpenFile(path, "rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes.size() + n > 0x7fffffff) {  // _length is an int
      fclose(f);
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  bool ok = !ferror(f);
  fclose(f);
  if (!ok) return false;
  unsigned char* data = static_cast<unsigned char*>(malloc(bytes.empty() ? 1 : bytes.size()));
  if (!data) return false;
  if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
  gc_ext_malloced(static_cast<int>(bytes.size()));  // atomic: may run on a worker
  _data = data;
  _length = static_cast<int>(bytes.size());
  return true;
}

bool BBDataBuffer::_Load(const String& path) { return LoadFile(BBThread::Strdup(path)); }

void BBDataBuffer::_LoadAsync(const String& path, BBThread* thread) {
  if (LoadFile(BBThread::Strdup(path))) thread->SetResult(this);
}

void BBDataBuffer::Discard() {
  free(_data);
  _data = nullptr;
  _length = 0;
}

// ---------------------------------------------------------------------------
// Clamping and encodings
// ---------------------------------------------------------------------------

// The count of a copy of `count` items from `at` in a block of `length`,
// and from `otherAt` in a block of `otherLength`: cut to stay inside both.
// 0 when either start lies outside its block.
static int Clamp(int at, int length, int otherAt, int otherLength, int count) {
  if (at < 0 || at > length || otherAt < 0 || otherAt > otherLength || count <= 0) return 0;
  if (count > length - at) count = length - at;
  if (count > otherLength - otherAt) count = otherLength - otherAt;
  return count;
}

enum Encoding { ENCODING_UTF8, ENCODING_ASCII };

static Encoding ParseEncoding(const String& name) {
  if (name == "utf8") return ENCODING_UTF8;
  if (name == "ascii") return ENCODING_ASCII;
  bbError(String("Invalid string encoding:") + name);
}

static String Latin1(const unsigned char* bytes, int n) {
  std::vector<Char> units(bytes, bytes + n);
  return String(units.data(), n);
}

// Decodes 1- to 3-byte sequences; any malformed sequence makes the whole
// result one character per byte.
static String DecodeUtf8(const unsigned char* bytes, int n) {
  std::vector<Char> units;
  units.reserve(static_cast<size_t>(n));
  auto continuation = [&](int i) { return i < n && (bytes[i] & 0xC0) == 0x80; };
  int i = 0;
  while (i < n) {
    unsigned b = bytes[i];
    if (b < 0x80) {
      units.push_back(static_cast<Char>(b));
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && continuation(i + 1)) {
      units.push_back(static_cast<Char>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      units.push_back(static_cast<Char>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
      i += 3;
    } else {
      return Latin1(bytes, n);
    }
  }
  return String(units.data(), static_cast<int>(units.size()));
}

// ---------------------------------------------------------------------------
// c_DataBuffer
// ---------------------------------------------------------------------------

c_DataBuffer* c_DataBuffer::m_new(int length, bool) {
  if (!_New(length)) bbError("Allocate DataBuffer failed");
  return this;
}

c_DataBuffer* c_DataBuffer::m_new2() { return this; }

void c_DataBuffer::p_PeekBytes(int address, Array<int> bytes, int offset, int count) {
  int n = Clamp(address, _length, offset, bytes.Length(), count);
  for (int i = 0; i < n; ++i) bytes[offset + i] = static_cast<signed char>(_data[address + i]);
}

void c_DataBuffer::p_PokeBytes(int address, Array<int> bytes, int offset, int count) {
  int n = Clamp(address, _length, offset, bytes.Length(), count);
  for (int i = 0; i < n; ++i) _data[address + i] = static_cast<unsigned char>(bytes[offset + i]);
}

Array<int> c_DataBuffer::p_PeekBytes2(int address, int count) {
  Array<int> bytes(Clamp(address, _length, 0, count > 0 ? count : 0, count));
  p_PeekBytes(address, bytes, 0, bytes.Length());
  return bytes;
}

void c_DataBuffer::p_CopyBytes(int address, c_DataBuffer* dst, int dstaddress, int count) {
  int n = Clamp(address, _length, dstaddress, dst->_length, count);
  // Forwards when moving down, backwards when moving up: same as memmove.
  if (n > 0) memmove(dst->_data + dstaddress, _data + address, static_cast<size_t>(n));
}

int c_DataBuffer::p_PokeString(int address, String text, String encoding) {
  Encoding e = ParseEncoding(encoding);
  // Encodes straight into the buffer, keeping the bytes that fit and
  // counting all of them.
  bool inside = address >= 0 && address <= _length;
  int at = address;
  auto put = [&](unsigned b) {
    if (inside && at < _length) _data[at] = static_cast<unsigned char>(b);
    ++at;
  };
  for (int i = 0; i < text.Length(); ++i) {
    if (e == ENCODING_UTF8) {
      PutUtf8(static_cast<unsigned>(text[i]), put);
    } else {
      put(static_cast<unsigned>(text[i]));  // the low 8 bits
    }
  }
  return at - address;
}

String c_DataBuffer::p_PeekString(int address, int count, String encoding) {
  Encoding e = ParseEncoding(encoding);
  int n = Clamp(address, _length, 0, count > 0 ? count : 0, count);
  if (n <= 0) return String();
  return e == ENCODING_UTF8 ? DecodeUtf8(_data + address, n) : Latin1(_data + address, n);
}

String c_DataBuffer::p_PeekString2(int address, String encoding) {
  return p_PeekString(address, _length - address, encoding);
}

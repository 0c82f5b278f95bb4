// Data buffers: a fixed-size block of raw bytes owned by a collected object.
//
// BBDataBuffer owns the bytes (C heap; released by Discard or when the
// object dies). c_DataBuffer adds allocation with a runtime error, copies to
// and from int arrays and between buffers, and text encoding ("utf8",
// "ascii"). The socket layer sends from and receives into buffers; the HTTP
// client builds its request and parses its response in them.
//
// Bytes in int arrays are signed: a byte reads as -128..127, and a write
// keeps the low 8 bits of the int.
//
// Clamping. Every copy cuts its count so that it stays inside the buffer
// and inside the array (or the destination buffer); a count that ends up
// <= 0, or an address or offset outside its block, copies nothing.
//
// UTF-8 here encodes each UTF-16 unit on its own (1, 2 or 3 bytes;
// surrogate halves are not combined). Decoding accepts 1- to 3-byte
// sequences; on any malformed sequence the whole result falls back to one
// character per byte, of value 0..255.
//
// Threads. _LoadAsync runs on a worker (it copies the path first and hands
// the buffer over with BBThread::SetResult); everything else runs on the
// thread that owns the buffer. The socket workers read and write the bytes
// of a buffer the main thread has handed to them through the ring.
//
// Runtime errors: "Allocate DataBuffer failed" (m_new on a buffer that
// holds memory), "Invalid string encoding:" + name.
#pragma once

#include <string>

#include "runtime/object.h"

class BBThread;  // support/thread.h

class BBDataBuffer : public Object {
 public:
  unsigned char* _data = nullptr;  // the bytes, C heap; null while empty
  int _length = 0;                 // bytes; 0 while empty

  ~BBDataBuffer() override;

  // False when the buffer already holds memory. Otherwise takes `data`
  // (a C-heap block of `length` bytes) or, when it is null, allocates
  // `length` uninitialised bytes.
  bool _New(int length, void* data = nullptr);
  // False when the buffer already holds memory or the file cannot be read;
  // otherwise the whole file becomes the buffer.
  bool _Load(const String& path);
  // On a worker: copies the path, loads as _Load does and, on success,
  // hands this buffer to the thread (SetResult).
  void _LoadAsync(const String& path, BBThread* thread);
  void Discard();  // releases the bytes; the buffer is empty again

 private:
  bool LoadFile(const std::u16string& path);  // _Load on a private copy of the path
};

class c_DataBuffer : public BBDataBuffer {
 public:
  // Allocates `length` bytes; raises "Allocate DataBuffer failed" when the
  // buffer already holds memory. `direct` has no effect.
  c_DataBuffer* m_new(int length, bool direct);
  c_DataBuffer* m_new2();  // an empty buffer

  void p_PeekBytes(int address, Array<int> bytes, int offset, int count);
  void p_PokeBytes(int address, Array<int> bytes, int offset, int count);
  Array<int> p_PeekBytes2(int address, int count);
  // Copies into dst (or within this buffer) as a move of overlapping memory.
  void p_CopyBytes(int address, c_DataBuffer* dst, int dstaddress, int count);
  // Writes the encoded text (clamped) and returns its full encoded length.
  int p_PokeString(int address, String text, String encoding);
  String p_PeekString(int address, int count, String encoding);
  String p_PeekString2(int address, String encoding);  // from address to the end
};

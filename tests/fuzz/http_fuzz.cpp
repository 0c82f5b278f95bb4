// Fuzz target: the HTTP client's response handling, fed in arbitrary
// chunkings. The first 4 bytes seed the chunk sizes; the rest is what the
// server sends before it closes. Each input runs twice, in those chunks
// and in the largest chunks the client asks for, without a socket.
// Whatever the input: the request ends with exactly one callback; whether
// it succeeds, its status and body byte count do not depend on the
// chunking; a failure has no text; and a body that decodes as UTF-8
// decodes to the same text in any chunking.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/gc.h"
#include "support/httprequest.h"

namespace {

class Recorder : public Object, public virtual c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  void p_OnHttpRequestComplete(c_HttpRequest*) override { ++calls; }
};

struct Outcome {
  bool ok;  // ended with a status line and the server closing
  int status;
  int bytes;
  String text;
};

// Plays the server: `seed` 0 sends the largest chunks the client asks for.
Outcome Run(const uint8_t* response, size_t size, uint32_t seed) {
  Recorder* recorder = new Recorder;
  c_HttpRequest* request = (new c_HttpRequest)->m_new2("GET", "http://h/p", recorder);
  request->m_header->p_Clear();  // as after the request went out
  c_DataBuffer* buffer = request->m_receiveBuffer;
  size_t at = 0;
  int offset = 0, count = buffer->_length;
  for (int receives = 0; receives < 1000000; ++receives) {
    size_t n = size - at;
    if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
    if (seed) {
      seed = seed * 1664525u + 1013904223u;
      size_t chunk = 1 + (seed >> 8) % (seed & 0x80 ? 8 : 20000);
      if (n > chunk) n = chunk;
    }
    memcpy(buffer->_data + offset, response + at, n);
    at += n;
    if (!request->p_Received(offset, static_cast<int>(n), &offset, &count)) break;
    if (offset < 0 || count < 0 || offset + count > buffer->_length) abort();
  }
  if (recorder->calls != 1) abort();
  request->p_Finish();  // a second end changes nothing
  if (recorder->calls != 1) abort();
  // A failure drops the body pieces; a success keeps them.
  return Outcome{request->m_response != nullptr, request->m_status, request->m_bytesReceived,
                 request->p_ResponseText()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t seed = (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24) | 1;
  Outcome chunked = Run(data + 4, size - 4, seed);
  Outcome whole = Run(data + 4, size - 4, 0);
  if (chunked.ok != whole.ok) abort();
  if (!whole.ok && (whole.text.Length() || chunked.text.Length())) abort();
  if (whole.ok) {
    if (chunked.status != whole.status || chunked.bytes != whole.bytes) abort();
    // Valid UTF-8 re-encodes to exactly the bytes received.
    if (static_cast<int>(whole.text.ToUtf8().size()) == whole.bytes && chunked.text != whole.text) abort();
  }
  // Nothing is rooted: two collector steps in stress mode (a whole cycle
  // each, garbage destroyed at once) free this input's objects (those the
  // barrier queued survive the first), so every input gives back all it
  // took and libFuzzer's leak check stays quiet.
  gc_stress_mode = true;
  gc_collect();
  gc_collect();
  return 0;
}

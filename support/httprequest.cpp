// The HTTP/1.0 client. The exchange, the success rule and every way a
// request fails are described in httprequest.h.
#include "support/httprequest.h"

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// The text without the characters <= 32 at either end ("\r" included).
static String TrimControls(const String& s) {
  int from = 0, to = s.Length();
  while (from < to && s[from] <= 32) ++from;
  while (to > from && s[to - 1] <= 32) --to;
  return s.Slice(from, to);
}

// ---------------------------------------------------------------------------
// Setting up and sending
// ---------------------------------------------------------------------------

c_HttpRequest* c_HttpRequest::m_new() {
  m_headerBuffer = (new c_DataBuffer)->m_new(HTTP_HEADER_BYTES, false);
  m_receiveBuffer = (new c_DataBuffer)->m_new(HTTP_RECEIVE_BYTES, false);
  return this;
}

c_HttpRequest* c_HttpRequest::m_new2(String method, String url, c_IOnHttpRequestComplete* onComplete) {
  m_new();
  p_Open(method, url, onComplete);
  return this;
}

void c_HttpRequest::mark() {
  gc_mark_q(m_urlObject.get());
  gc_mark_q(m_onComplete.get());
  gc_mark_q(m_bodyBuffer.get());
  gc_mark_q(m_response.get());
  gc_mark_q(m_header.get());
  gc_mark_q(m_conn.get());
  gc_mark_q(m_headerBuffer.get());
  gc_mark_q(m_receiveBuffer.get());
}

void c_HttpRequest::p_Open(String method, String url, c_IOnHttpRequestComplete* onComplete) {
  m_method = method;
  m_urlObject = (new c_Url)->m_new(url, "http", 80);
  m_onComplete = onComplete;
  m_bodyBuffer = nullptr;
  m_bodyLength = 0;
  m_status = -1;
  m_response = nullptr;
  m_responseText = "";
  m_bytesReceived = 0;
  m_headerBytes = 0;
  m_finished = false;
  m_header = (new c_StringStack)->m_new2();
  m_header->p_Push4(method + " " + m_urlObject->p_FullPath() + " HTTP/1.0");
  m_header->p_Push4(String("Host: ") + m_urlObject->p_Domain());  // no port, whatever the port
}

void c_HttpRequest::p_Send() {
  m_conn = (new c_Socket)->m_new("stream");
  m_conn->p_SetDeadline(m_timeoutMillis);
  m_conn->p_ConnectAsync(m_urlObject->p_Domain(), m_urlObject->p_Port(), this);
}

void c_HttpRequest::p_Send2(String data, String mimeType, String encoding) {
  m_bodyBuffer = (new c_DataBuffer)->m_new(data.Length() * 3, false);
  m_bodyLength = m_bodyBuffer->p_PokeString(0, data, encoding);
  if (mimeType.Length()) m_header->p_Push4(String("Content-Type: ") + mimeType);
  m_header->p_Push4(String("Content-Length: ") + String(m_bodyLength));
  p_Send();
}

// ---------------------------------------------------------------------------
// Completions
// ---------------------------------------------------------------------------

void c_HttpRequest::p_OnConnectComplete(bool connected, c_Socket*) {
  if (m_finished) return;
  if (!connected) return Fail();
  m_header->p_Push4("");
  m_header->p_Push4("");
  String block = m_header->p_Join("\r\n");
  m_header->p_Clear();
  if (block.Length() > HTTP_HEADER_BYTES) return Fail();  // "ascii": one byte per unit
  int length = m_headerBuffer->p_PokeString(0, block, "ascii");
  if (m_conn->p_IsConnected()) {
    m_conn->p_SendAsync(m_headerBuffer, 0, length, this);
    m_conn->p_ReceiveAsync(m_receiveBuffer, 0, m_receiveBuffer->_length, this);
  }
}

void c_HttpRequest::p_OnSendComplete(c_DataBuffer*, int, int count, c_Socket*) {
  if (m_finished) return;
  if (count < 0) return Fail();
  if (m_bodyLength != 0 && m_conn->p_IsConnected()) m_conn->p_SendAsync(m_bodyBuffer, 0, m_bodyLength, this);
  m_bodyLength = 0;  // the body goes once, after the header block
}

void c_HttpRequest::p_OnReceiveComplete(c_DataBuffer*, int offset, int count, c_Socket*) {
  if (m_finished) return;
  if (!m_conn->p_IsOpen()) return Fail();  // closed under us: the deadline passed
  int nextOffset, nextCount;
  if (p_Received(offset, count, &nextOffset, &nextCount) && m_conn->p_IsConnected()) {
    m_conn->p_ReceiveAsync(m_receiveBuffer, nextOffset, nextCount, this);
  }
}

bool c_HttpRequest::p_Received(int offset, int count, int* nextOffset, int* nextCount) {
  c_DataBuffer* buffer = m_receiveBuffer;
  if (count < 0) {
    Fail();
    return false;
  }
  if (count == 0) {  // the server has closed: the end, or too early for a status
    if (m_response && offset > 0) m_response->p_Push4(buffer->p_PeekString(0, offset, "utf8"));
    p_Finish();
    return false;
  }
  if (m_response) return TakeBody(0, offset + count, count, nextOffset, nextCount);

  // Header lines; bytes before offset are a line carried from the last receive.
  int end = offset + count;
  int start = 0;
  for (int j = offset; j < end; ++j) {
    if (buffer->_data[j] != '\n') continue;
    String line = TrimControls(buffer->p_PeekString(start, j - start, "ascii"));
    start = j + 1;
    if (line.Length()) {
      m_headerBytes += line.Length();
      if (m_headerBytes > HTTP_MAX_BODY_BYTES) {
        Fail();
        return false;
      }
      m_header->p_Push4(line);
      continue;
    }
    // The empty line: the status line decides.
    Array<String> parts;
    if (m_header->p_Length2()) parts = m_header->p_Get(0).ToUpper().Split(" ");
    if (parts.Length() <= 2 || !parts[0].StartsWith("HTTP/")) {
      Fail();
      return false;
    }
    m_status = parts[1].ToInt();
    m_response = (new c_StringStack)->m_new2();
    return TakeBody(start, end, end - start, nextOffset, nextCount);
  }

  // The header block goes on: carry the unfinished line to the front. A
  // line that fills the whole buffer leaves a receive of 0 bytes, whose
  // completion of 0 ends the request.
  int carried = end - start;
  if (start != 0) buffer->p_CopyBytes(start, buffer, 0, carried);
  *nextOffset = carried;
  *nextCount = buffer->_length - carried;
  return true;
}

bool c_HttpRequest::TakeBody(int from, int end, int fresh, int* nextOffset, int* nextCount) {
  m_bytesReceived += fresh;
  if (m_bytesReceived > HTTP_MAX_BODY_BYTES) {
    Fail();
    return false;
  }
  // A sequence cut by the end of this receive: a lead byte of a 2- or
  // 3-byte sequence last, or a 3-byte lead and one continuation.
  const unsigned char* b = m_receiveBuffer->_data;
  int keep = 0;
  if (end - from >= 1 && ((b[end - 1] & 0xE0) == 0xC0 || (b[end - 1] & 0xF0) == 0xE0)) keep = 1;
  if (end - from >= 2 && (b[end - 2] & 0xF0) == 0xE0 && (b[end - 1] & 0xC0) == 0x80) keep = 2;
  if (end - keep > from) m_response->p_Push4(m_receiveBuffer->p_PeekString(from, end - keep - from, "utf8"));
  if (keep) m_receiveBuffer->p_CopyBytes(end - keep, m_receiveBuffer, 0, keep);
  *nextOffset = keep;
  *nextCount = m_receiveBuffer->_length - keep;
  return true;
}

// ---------------------------------------------------------------------------
// The end
// ---------------------------------------------------------------------------

void c_HttpRequest::p_Finish() {
  if (m_finished) return;
  m_finished = true;
  if (m_conn) m_conn->p_Close();
  if (m_response) m_responseText = m_response->p_Join("");
  if (m_onComplete) m_onComplete->p_OnHttpRequestComplete(this);
}

void c_HttpRequest::Fail() {
  if (m_finished) return;
  m_status = -1;
  m_response = nullptr;
  p_Finish();
}

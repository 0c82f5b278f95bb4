// The HTTP/1.0 client: c_HttpRequest performs one request over a c_Socket
// and reports its end once, through c_IOnHttpRequestComplete, on the main
// thread (inside bb_asyncevent_UpdateAsyncEvents).
//
// Use: m_new2(method, url, onComplete) (or m_new then p_Open), then exactly
// one of p_Send and p_Send2. The client sends no keep-alive, reads until the
// server closes, follows no redirects, decodes no chunked bodies and exposes
// no response headers: the result is m_status and p_ResponseText().
//
// Exchange: connect; send the header block (request line, "Host:", any
// body headers, an empty line) and the body; receive the status line and
// header lines (a line may span receives; it is carried to the front of the
// receive buffer), then body pieces, one decoded text per receive, joined
// once when the server closes. A UTF-8 sequence split between two receives
// is carried over too, so it decodes as one character.
//
// Success: a status line of the form "HTTP/<v> <code> <reason...>" (three
// or more space-separated parts), an empty line, and the server closing.
// The request then ends with m_status = code and the body as the text.
//
// Everything else ends the request as a failure, with m_status -1 and the
// text "", and the callback still made exactly once:
//   - the connect fails, or the socket closes under the request;
//   - the header block to send does not fit HTTP_HEADER_BYTES (not sent);
//   - a send or a receive reports an error (-1);
//   - the header block ends without a valid status line, or the server
//     closes before it ends (this includes a header line longer than the
//     receive buffer);
//   - the body, or the response header lines together, grow past
//     HTTP_MAX_BODY_BYTES;
//   - the request is not over m_timeoutMillis after p_Send (the socket's
//     deadline closes it, which wakes the worker at once).
// Completions that arrive after the end are ignored.
#pragma once

#include "support/databuffer.h"
#include "support/socket.h"
#include "support/stack.h"
#include "support/url.h"

const int HTTP_HEADER_BYTES = 4096;        // the request header block must fit
const int HTTP_RECEIVE_BYTES = 16384;      // receive buffer; also the longest response header line
const int HTTP_MAX_BODY_BYTES = 256 * 1024;  // a longer response body fails the request
const int HTTP_TIMEOUT_MS = 15000;         // default whole-request deadline

class c_HttpRequest;

class c_IOnHttpRequestComplete : public virtual gc_interface {
 public:
  virtual void p_OnHttpRequestComplete(c_HttpRequest* request) = 0;
};

class c_HttpRequest : public Object,
                      public virtual c_IOnConnectComplete,
                      public virtual c_IOnSendComplete,
                      public virtual c_IOnReceiveComplete {
 public:
  String m_method;                               // "GET" in this program
  gc_ref<c_Url> m_urlObject;                     // the parsed URL
  gc_ref<c_IOnHttpRequestComplete> m_onComplete;  // told once when the request ends
  gc_ref<c_DataBuffer> m_bodyBuffer;             // encoded request body, or null
  int m_bodyLength = 0;                          // body bytes still to send; 0 none
  int m_status = -1;                             // response status; -1 until a status line is read
  gc_ref<c_StringStack> m_response;              // body pieces; null until the header block ends
  String m_responseText;                         // the joined body, set at the end; ""
  int m_bytesReceived = 0;                       // body bytes received
  int m_headerBytes = 0;                         // response header bytes kept
  gc_ref<c_StringStack> m_header;                // request lines before sending, then response lines
  gc_ref<c_Socket> m_conn;                       // the connection, from p_Send
  gc_ref<c_DataBuffer> m_headerBuffer;           // HTTP_HEADER_BYTES, the request header block
  gc_ref<c_DataBuffer> m_receiveBuffer;          // HTTP_RECEIVE_BYTES
  int m_timeoutMillis = HTTP_TIMEOUT_MS;         // whole-request deadline, from p_Send
  bool m_finished = false;                       // the callback has been made

  c_HttpRequest* m_new();  // allocates the two buffers
  c_HttpRequest* m_new2(String method, String url, c_IOnHttpRequestComplete* onComplete);
  void mark() override;

  void p_Open(String method, String url, c_IOnHttpRequestComplete* onComplete);
  void p_Send();
  void p_Send2(String data, String mimeType, String encoding);
  String p_ResponseText() { return m_responseText; }
  // Closes the connection, joins the body and makes the callback; only the
  // first call does anything.
  void p_Finish();

  void p_OnConnectComplete(bool connected, c_Socket* source) override;
  void p_OnSendComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) override;
  void p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) override;

  // The parsing half of a receive completion: `count` new bytes at `offset`
  // of m_receiveBuffer. Returns false when the request has ended; otherwise
  // sets where the next receive goes. (The fuzz target drives it directly.)
  bool p_Received(int offset, int count, int* nextOffset, int* nextCount);

 private:
  void Fail();  // ends the request as a failure
  // Body bytes [from, end) of the receive buffer, `fresh` of them new:
  // counts them against the cap and decodes them onto m_response, except a
  // UTF-8 sequence cut by the end, which moves to the front of the buffer
  // for the next receive to complete. False when the request has ended.
  bool TakeBody(int from, int end, int fresh, int* nextOffset, int* nextCount);
};

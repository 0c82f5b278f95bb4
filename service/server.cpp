// The score service's connections (see server.h for one exchange's steps).
#include "service/server.h"

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Keys past which the rate limiters start dropping idle buckets.
const size_t kMaxBucketKeys = 100000;
// Bytes read and dropped after a reply when the client sent more than its
// request, so that closing does not reset the connection under the reply.
// A client that keeps sending past them is cut off: nothing it says is read.
const size_t kDrainBytes = 4096;
// Time a reply and the drain after it may take: the reply is small and fits
// the socket's buffer, so this only matters for a client that stopped
// reading or keeps sending.
const auto kReplySeconds = std::chrono::seconds(1);
// Requests past the header limit, each within kPenaltySeconds of the last,
// that get an address held until kPenaltySeconds after its last one.
const int kPenaltyStrikes = 3;
const double kPenaltySeconds = 10;

// Bytes of a page file read and written at a time.
const uint64_t kFileChunk = 32 * 1024;
// The score exchange's path; other paths are the page's files (with --web).
const std::string_view kScoresPath = "/Scores.php";

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Tomorrow as YYYYMMDD (UTC): the latest date a user id may carry.
int LatestIdDate() {
  const std::time_t tomorrow = std::time(nullptr) + 24 * 3600;
  std::tm utc{};
  gmtime_r(&tomorrow, &utc);
  return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

}  // namespace

// ---------------------------------------------------------------------------
// One connection
// ---------------------------------------------------------------------------

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(ScoreServer& server, tcp::socket socket, std::string peer, int retryAfter)
      : m_server(server), m_stream(std::move(socket)), m_peer(std::move(peer)),
        m_addressRetryAfter(retryAfter) {}
  ~Session() { m_server.m_connections.Leave(m_peer); }

  void Start();
  void Hold();  // reads nothing; closes at the deadline
  auto Executor() { return Tcp().get_executor(); }

 private:
  // The connection, under the WebSocket once upgraded.
  beast::tcp_stream& Tcp() { return m_ws ? beast::get_lowest_layer(*m_ws) : m_stream; }
  void NewParser();
  void OnHeader(beast::error_code ec);
  void Upgrade();
  void ReadMessage();
  void OnMessage(beast::error_code ec);
  void OnRequest();
  void ServeFile(bool headOnly, std::string_view target);
  void SendFile();
  void Refuse(const char* cls, http::status status, std::string_view sample);
  void Head(http::status status, std::string_view type, uint64_t length);
  void Reply(http::status status, const std::string& body);
  void OnWritten(beast::error_code ec);
  void Drain();

  ScoreServer&                                         m_server;
  beast::tcp_stream                                    m_stream;             // moved into m_ws by an upgrade
  std::optional<websocket::stream<beast::tcp_stream>>  m_ws;                 // set once upgraded
  std::string                                          m_peer;               // client address
  int                                                  m_addressRetryAfter;  // > 0: address over its rate
  int                                                  m_version = 11;       // the request's HTTP version, 10 or 11
  std::string                                          m_extra;              // header lines of the reply beyond the fixed ones
  beast::flat_buffer                                   m_buffer;             // bytes read, not yet parsed
  std::optional<http::request_parser<http::empty_body>> m_parser;            // one per request
  http::request<http::empty_body>                      m_upgrade;            // the upgrade request, during the handshake
  std::string                                          m_head;               // status line and headers of the reply
  ScoreWriter::Body                                    m_body;               // the boards of a 200, shared
  std::string                                          m_refusal;            // the body of any other reply
  std::ifstream                                        m_file;               // a page file being sent
  uint64_t                                             m_fileLeft = 0;       // its bytes not yet sent
  std::vector<char>                                    m_chunk;              // its bytes in flight
  bool                                                 m_unread = false;     // client sent more than read
  std::optional<asio::steady_timer>                    m_hold;               // the deadline of a held connection
};

void Session::Hold() {
  m_hold.emplace(m_stream.get_executor());
  m_hold->expires_after(Seconds(m_server.m_options.deadlineSeconds));
  // The session ends with the wait, and the socket closes with it.
  m_hold->async_wait([self = shared_from_this()](beast::error_code) {});
}

void Session::NewParser() {
  m_parser.emplace();
  m_parser->header_limit(m_server.m_options.headerLimit);
}

void Session::Start() {
  const ServiceOptions& o = m_server.m_options;
  // One deadline for the whole exchange, upgrade and WebSocket included.
  m_stream.expires_after(Seconds(o.deadlineSeconds));
  m_buffer.max_size(o.headerLimit);
  NewParser();
  http::async_read_header(m_stream, m_buffer, *m_parser,
                          [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
}

// A request's line and headers are complete, or could not be: from the
// connection itself, or from the bytes of the WebSocket's messages.
void Session::OnHeader(beast::error_code ec) {
  const std::string_view seen(static_cast<const char*>(m_buffer.data().data()), m_buffer.size());
  if (ec == beast::error::timeout) return m_server.m_refusals.Note("deadline", 0, m_peer, seen);
  if (ec == http::error::end_of_stream || ec == asio::error::eof ||
      ec == asio::error::connection_reset || ec == websocket::error::closed) {
    // A connect and close with nothing sent is a probe (is anyone there?),
    // not a refusal.
    if (!seen.empty()) m_server.m_refusals.Note("incomplete", 0, m_peer, seen);
    return;
  }
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    m_unread = true;
    m_server.m_penalties.Strike(m_peer, SteadySeconds());
    return Refuse("header-size", http::status::request_header_fields_too_large, seen);
  }
  if (ec) return Refuse("http", http::status::bad_request, seen);
  if (!m_ws && websocket::is_upgrade(m_parser->get())) return Upgrade();
  OnRequest();
}

// The page's socket layer opens a WebSocket and asks for the "binary"
// subprotocol: its messages carry the bytes of a plain connection, so the
// request inside them goes through the same parser, limits and replies.
void Session::Upgrade() {
  m_upgrade = m_parser->release();
  bool binary = false;
  for (const auto& token : http::token_list(m_upgrade[http::field::sec_websocket_protocol])) {
    binary = binary || beast::iequals(token, "binary");
  }
  m_ws.emplace(std::move(m_stream));
  m_ws->set_option(websocket::stream_base::decorator([binary](websocket::response_type& r) {
    // A browser drops a connection that does not name a protocol it offered.
    if (binary) r.set(http::field::sec_websocket_protocol, "binary");
  }));
  m_ws->binary(true);
  m_ws->read_message_max(m_server.m_options.headerLimit);
  m_buffer.clear();
  // A whole message of at most the header limit always fits beside an
  // incomplete request, so the parser, not the buffer, tells of the limit.
  m_buffer.max_size(2 * m_server.m_options.headerLimit);
  NewParser();
  m_ws->async_accept(m_upgrade, [self = shared_from_this()](beast::error_code ec) {
    if (ec) {
      // The handshake's own 400 has been sent.
      const auto target = self->m_upgrade.target();
      return self->m_server.m_refusals.Note("websocket", 400, self->m_peer,
                                            std::string_view(target.data(), target.size()));
    }
    self->m_upgrade = {};
    self->ReadMessage();
  });
}

void Session::ReadMessage() {
  m_ws->async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, size_t) { self->OnMessage(ec); });
}

void Session::OnMessage(beast::error_code ec) {
  if (ec == websocket::error::message_too_big) {
    // The WebSocket has already closed, so there is no reply to send.
    m_server.m_penalties.Strike(m_peer, SteadySeconds());
    return m_server.m_refusals.Note("header-size", 0, m_peer, "");
  }
  if (ec && ec != beast::error::timeout && ec != websocket::error::closed && ec != asio::error::eof &&
      ec != asio::error::connection_reset) {
    // A frame that breaks the WebSocket's rules: it is closed already.
    return m_server.m_refusals.Note("websocket", 0, m_peer, "");
  }
  if (ec) return OnHeader(ec);
  if (!m_ws->got_binary()) return Refuse("websocket-text", http::status::bad_request, "");
  beast::error_code parsed;
  m_buffer.consume(m_parser->put(m_buffer.data(), parsed));
  if (parsed == http::error::need_more) return ReadMessage();
  if (!parsed && !m_parser->is_header_done()) return ReadMessage();
  OnHeader(parsed);
}

void Session::OnRequest() {
  const auto& request = m_parser->get();
  m_version = request.version() == 10 ? 10 : 11;
  const std::string_view target(request.target().data(), request.target().size());
  // Files only over plain HTTP: a WebSocket carries the score exchange.
  const bool file = m_server.m_web && !m_ws && target.substr(0, target.find('?')) != kScoresPath;
  if (m_addressRetryAfter > 0) {
    m_extra = "Retry-After: " + std::to_string(m_addressRetryAfter) + "\r\n";
    return Refuse("rate-address", http::status::too_many_requests, target);
  }
  if (request.method() != http::verb::get && !(file && request.method() == http::verb::head)) {
    m_extra = file ? "Allow: GET, HEAD\r\n" : "Allow: GET\r\n";
    return Refuse("method", http::status::method_not_allowed, target);
  }
  if (m_parser->chunked() || m_parser->content_length().value_or(0) > 0) {
    m_unread = true;
    return Refuse("body", http::status::payload_too_large, target);
  }
  if (file) return ServeFile(request.method() == http::verb::head, target);

  Submission submission;
  const Reject reject = DecodeTarget(target, m_server.m_games, LatestIdDate(), &submission);
  if (reject != REJECT_NONE) {
    return Refuse(RejectName(reject), reject == REJECT_PATH ? http::status::not_found : http::status::bad_request,
                  target);
  }
  int retryAfter = 0;
  if (!m_server.m_byUser.Take(submission.userId, SteadySeconds(), &retryAfter)) {
    m_extra = "Retry-After: " + std::to_string(retryAfter) + "\r\n";
    return Refuse("rate-user", http::status::too_many_requests, submission.userId);
  }
  submission.peer = m_peer;
  // The work guard keeps this connection's context running while the
  // writer holds the exchange, even when no socket operation is pending.
  auto guard = asio::make_work_guard(Executor());
  m_server.m_writer->Submit(
      std::move(submission),
      [self = shared_from_this(), guard = std::move(guard)](bool stored, const ScoreWriter::Body& body) {
        asio::post(self->Executor(), [self, stored, body] {
          if (!stored) return self->Refuse("store", http::status::service_unavailable, "");
          ++self->m_server.m_stored;
          self->m_body = body;
          self->Reply(http::status::ok, *body);
        });
      });
}

void Session::ServeFile(bool headOnly, std::string_view target) {
  const std::optional<std::string> name = WebPath(target);
  if (!name) return Refuse("web-path", http::status::bad_request, target);
  const std::optional<std::filesystem::path> path = m_server.m_web->Resolve(*name);
  std::error_code ec;
  const uint64_t size = path ? std::filesystem::file_size(*path, ec) : 0;
  if (path && !ec) m_file.open(*path, std::ios::binary);
  if (!m_file.is_open()) return Refuse("web-missing", http::status::not_found, target);
  m_extra = kIsolationHeaders;
  Head(http::status::ok, ContentType(path->filename().string()), size);
  m_fileLeft = headOnly ? 0 : size;
  SendFile();
}

// Sends the head (the first time) and the file's next chunk. A file of
// tens of megabytes goes out a chunk at a time, each within the deadline,
// so neither memory nor a stalled reader grows with its size.
void Session::SendFile() {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(m_fileLeft, kFileChunk));
  m_chunk.resize(n);
  if (n > 0 && !m_file.read(m_chunk.data(), static_cast<std::streamsize>(n))) {
    // The file shrank since its length was sent: the reply cannot be
    // finished, and a closed connection shows the client it is cut short.
    m_server.m_refusals.Note("web-read", 0, m_peer, "");
    beast::error_code ignored;
    Tcp().socket().close(ignored);
    return;
  }
  m_fileLeft -= n;
  Tcp().expires_after(Seconds(m_server.m_options.deadlineSeconds));
  const std::array<asio::const_buffer, 2> parts = {asio::buffer(m_head), asio::buffer(m_chunk)};
  asio::async_write(Tcp(), parts, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->m_head.clear();
    if (!ec && self->m_fileLeft > 0) return self->SendFile();
    self->OnWritten(ec);
  });
}

void Session::Refuse(const char* cls, http::status status, std::string_view sample) {
  m_server.m_refusals.Note(cls, static_cast<int>(status), m_peer, sample);
  m_refusal = std::string(http::obsolete_reason(status)) + "\n";
  Reply(status, m_refusal);
}

// The head is written by hand: one status line, the fixed headers, and
// the extra lines of this reply.
void Session::Head(http::status status, std::string_view type, uint64_t length) {
  m_head = m_version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  m_head += std::to_string(static_cast<int>(status));
  m_head += ' ';
  m_head += std::string(http::obsolete_reason(status));
  m_head += "\r\nContent-Type: ";
  m_head += type;
  m_head += "\r\nContent-Length: ";
  m_head += std::to_string(length);
  m_head += "\r\nConnection: close\r\n";
  m_head += m_extra;
  m_head += "\r\n";
}

// The body of a 200 is the writer's shared text, never copied. Over a
// WebSocket the reply is one binary message, followed by the close.
void Session::Reply(http::status status, const std::string& body) {
  Head(status, "text/plain", body.size());
  Tcp().expires_after(kReplySeconds);
  const std::array<asio::const_buffer, 2> parts = {asio::buffer(m_head), asio::buffer(body)};
  if (m_ws) {
    return m_ws->async_write(parts, [self = shared_from_this()](beast::error_code ec, size_t) {
      // The close reads and drops what the client still sends, until its
      // own close or the reply's time is up.
      if (!ec) self->m_ws->async_close(websocket::close_code::normal, [self](beast::error_code) {});
    });
  }
  asio::async_write(m_stream, parts, [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWritten(ec); });
}

void Session::OnWritten(beast::error_code ec) {
  beast::error_code ignored;
  m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  if (!ec && (m_unread || m_buffer.size() > 0 || m_stream.socket().available(ignored) > 0)) {
    m_buffer.clear();
    m_buffer.max_size(kDrainBytes);
    Drain();
  }
}

// Reads what the client still sends, up to kDrainBytes in all, until it
// closes or the reply's time is up.
void Session::Drain() {
  const size_t room = kDrainBytes - m_buffer.size();
  m_stream.async_read_some(m_buffer.prepare(room), [self = shared_from_this()](beast::error_code ec, size_t n) {
    self->m_buffer.commit(n);
    if (!ec && self->m_buffer.size() < kDrainBytes) self->Drain();
  });
}

// ---------------------------------------------------------------------------
// Listening and running
// ---------------------------------------------------------------------------

namespace {

// One context per network thread; each is run by one thread only.
std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  for (int i = 0; i < std::max(1, threads); ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
  return contexts;
}

}  // namespace

ScoreServer::ScoreServer(const ServiceOptions& options, ScoreWriter* writer)
    : m_options(options), m_games(MakeGameCodecs(options.games)), m_writer(writer),
      m_contexts(MakeContexts(options.threads)),
      m_acceptor(*m_contexts[0]),
      m_signals(*m_contexts[0], SIGTERM, SIGINT),
      m_connections(options.maxConnections, options.maxConnectionsPerAddress),
      m_byAddress(options.rateAddress, kMaxBucketKeys), m_byUser(options.rateUser, kMaxBucketKeys),
      m_penalties(kPenaltyStrikes, kPenaltySeconds, kMaxBucketKeys) {}

bool ScoreServer::Listen(std::string* error) {
  if (!m_options.web.empty()) {
    m_web.emplace(m_options.web);
    if (!m_web->Valid()) {
      *error = "no folder " + m_options.web + " to serve the page from";
      return false;
    }
  }
  beast::error_code ec;
  const auto address = asio::ip::make_address(m_options.address, ec);
  if (ec) {
    *error = "bad listening address " + m_options.address;
    return false;
  }
  const tcp::endpoint endpoint(address, m_options.port);
  const std::string where = m_options.address + ":" + std::to_string(m_options.port);
  m_acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR lets a restarted service bind while old connections sit in
  // TIME_WAIT; it does not let two services listen on one port.
  if (!ec) m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (ec == asio::error::address_in_use) {
    *error = "another service already listens on " + where;
    return false;
  }
  if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + where + ": " + ec.message();
    return false;
  }
  return true;
}

unsigned short ScoreServer::Port() const { return m_acceptor.local_endpoint().port(); }

void ScoreServer::Accept() {
  asio::io_context& next = *m_contexts[m_next];
  m_next = (m_next + 1) % m_contexts.size();
  m_acceptor.async_accept(next, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !m_acceptor.is_open()) return;  // stopping
    if (ec) {
      // Out of descriptors or a similar pause: try again shortly instead
      // of spinning on the same error.
      m_refusals.Note("accept", 0, ec.message(), "");
      auto timer = std::make_shared<asio::steady_timer>(m_acceptor.get_executor(), std::chrono::milliseconds(50));
      timer->async_wait([this, timer](beast::error_code) { Accept(); });
      return;
    }
    beast::error_code peerError;
    const tcp::endpoint remote = socket.remote_endpoint(peerError);
    const std::string peer = peerError ? std::string("?") : remote.address().to_string();
    bool perAddress = false;
    if (!m_connections.Enter(peer, &perAddress)) {
      // No session: a fixed reply written without waiting, then closed.
      static const char kBusy[] =
          "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\n"
          "Connection: close\r\n\r\n";
      socket.non_blocking(true, peerError);
      socket.write_some(asio::buffer(kBusy, sizeof kBusy - 1), peerError);
      m_refusals.Note(perAddress ? "connections-address" : "connections-total", 503, peer, "");
    } else {
      const double now = SteadySeconds();
      const bool held = m_penalties.Holds(peer, now);
      int retryAfter = 0;
      if (!held) m_byAddress.Take(peer, now, &retryAfter);
      auto session = std::make_shared<Session>(*this, std::move(socket), peer, retryAfter);
      // The session's handlers all run on its own context, from the start.
      asio::post(session->Executor(), [session, held] { held ? session->Hold() : session->Start(); });
      if (held) m_refusals.Note("held", 0, peer, "");
    }
    Accept();
  });
}

void ScoreServer::Stop() {
  asio::post(m_acceptor.get_executor(), [this] {
    beast::error_code ignored;
    m_acceptor.close(ignored);
    m_signals.cancel(ignored);
    // Each context now ends once its last exchange has.
    for (WorkGuard& g : m_running) g.reset();
  });
}

void ScoreServer::Run() {
  for (auto& context : m_contexts) m_running.push_back(asio::make_work_guard(*context));
  m_signals.async_wait([this](beast::error_code ec, int) {
    if (!ec) Stop();
  });
  Accept();
  std::vector<std::thread> threads;
  for (size_t i = 1; i < m_contexts.size(); ++i) threads.emplace_back([this, i] { m_contexts[i]->run(); });
  m_contexts[0]->run();
  for (std::thread& t : threads) t.join();
}

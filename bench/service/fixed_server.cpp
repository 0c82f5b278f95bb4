// bench_fixed_server: the ceiling for the score service's benchmarks. A
// minimal HTTP server on the same Boost.Beast and Asio as the service that
// reads one request per connection and answers a fixed body of a full
// board's size, storing nothing, then closes. Whatever the service loses
// against it is the cost of parsing, validating, committing and ranking.
//
//   bench_fixed_server ADDRESS:PORT [THREADS]   (threads: default the cores)
//
// Port 0 takes a free port. Prints "listening on ADDRESS:PORT" on stderr
// once it accepts, then runs until SIGTERM or SIGINT. Request lines and headers are bounded like
// the service's (8 KiB) so a stray large request cannot make it look faster.
// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

const size_t kHeaderLimit = 8 * 1024;

// "OnlineScores" and three blocks of 22 items with five ranked names and
// scores: the size of the reply to a submission on a full board.
std::string FullBoard() {
  std::string body = "OnlineScores{";
  for (int type = 1; type <= 3; ++type) {
    body += std::to_string(type) + "{";
    for (int rank = 0; rank < 5; ++rank) {
      body += "Player " + std::to_string(rank) + "      {" + std::to_string(99000 - rank * 1000) + "{" +
              std::to_string(rank + 1) + "{{";
    }
    body += "{";
  }
  return body;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const std::string& body) : stream_(std::move(socket)), body_(body) {}

  void Start() {
    parser_.header_limit(kHeaderLimit);
    parser_.body_limit(0);
    stream_.expires_after(std::chrono::seconds(5));
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec) return;
    reply_.version(parser_.get().version());
    reply_.result(http::status::ok);
    reply_.set(http::field::content_type, "text/plain");
    reply_.set(http::field::connection, "close");
    reply_.body() = body_;
    reply_.prepare_payload();
    http::async_write(stream_, reply_, [self = shared_from_this()](beast::error_code, size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  beast::tcp_stream                             stream_;
  beast::flat_buffer                            buffer_;
  http::request_parser<http::empty_body>        parser_;
  http::response<http::string_body>             reply_;
  const std::string&                            body_;  // shared, lives as long as the server
};

void Accept(tcp::acceptor& acceptor, const std::string& body) {
  acceptor.async_accept([&acceptor, &body](beast::error_code ec, tcp::socket socket) {
    if (!ec) std::make_shared<Session>(std::move(socket), body)->Start();
    Accept(acceptor, body);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s ADDRESS:PORT [THREADS]\n", argv[0]);
    return 2;
  }
  std::string listen = argv[1];
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos) {
    fprintf(stderr, "expected ADDRESS:PORT, got %s\n", argv[1]);
    return 2;
  }
  int threads = argc > 2 ? std::atoi(argv[2]) : static_cast<int>(std::thread::hardware_concurrency());
  if (threads < 1) threads = 1;

  const std::string body = FullBoard();
  asio::io_context io(threads);
  beast::error_code ec;
  tcp::endpoint at(asio::ip::make_address(listen.substr(0, colon), ec),
                   static_cast<unsigned short>(std::atoi(listen.c_str() + colon + 1)));
  if (ec) {
    fprintf(stderr, "bad address %s\n", argv[1]);
    return 2;
  }
  tcp::acceptor acceptor(io);
  acceptor.open(at.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(at, ec);
  if (ec) {
    fprintf(stderr, "cannot listen on %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  acceptor.listen(asio::socket_base::max_listen_connections);
  fprintf(stderr, "listening on %s:%u\n", listen.substr(0, colon).c_str(), acceptor.local_endpoint().port());
  Accept(acceptor, body);

  asio::signal_set stop(io, SIGTERM, SIGINT);
  stop.async_wait([&io](beast::error_code, int) { io.stop(); });
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
  io.run();
  for (std::thread& t : pool) t.join();
  return 0;
}

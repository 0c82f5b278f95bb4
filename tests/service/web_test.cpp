// test-label: unit tsan
// The service's web side over real loopback connections: the score
// exchange carried in a WebSocket's binary messages (as the page's socket
// layer sends it), with the same refusals and limits as a plain connection,
// and the page's files served from a folder with the headers the page
// needs, nothing outside the folder reachable.
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/service/service_fixture.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

// One WebSocket message to send. The default is a binary message; a text message is refused with
// 400 in the test below.
struct Message {
  std::string bytes;
  bool        text = false;  // sent as a text message instead of binary
};

// Nothing is filled in past what succeeded. If the connect fails, `reply.connected` and `opened`
// both stay false. If the handshake fails, `opened` stays false and nothing is read.
struct WebSocketReply {
  bool        opened = false;  // the handshake succeeded
  std::string protocol;        // the subprotocol the service chose
  RawReply    reply;           // the bytes of every message until the close
};

// Opens ws://127.0.0.1:port/ asking for the "binary" subprotocol, sends
// `messages` and reads until the service closes. A watchdog shuts the
// socket after `timeoutSeconds`, so a silent service cannot hang the test.
WebSocketReply WebSocketExchange(unsigned short port, const std::vector<Message>& messages,
                                 double timeoutSeconds = 5) {
  WebSocketReply out;
  asio::io_context context;
  websocket::stream<asio::ip::tcp::socket> ws(context);
  beast::error_code ec;
  // This uses the error-code overload, so a refused connection returns an empty reply instead of
  // throwing.
  ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  if (ec) return out;
  out.reply.connected = true;

  // These three are shared with the watchdog. The wait's predicate reads `done` under `lock`, so a
  // finish that lands before the watchdog starts waiting is not missed.
  std::mutex lock;
  std::condition_variable wake;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!wake.wait_for(hold, std::chrono::duration<double>(timeoutSeconds), [&] { return done; })) {
      // Shutting down the socket, rather than closing it, keeps the descriptor valid. The main
      // thread's blocked handshake or read then returns with an error, which ends the read loop
      // below.
      shutdown(ws.next_layer().native_handle(), SHUT_RDWR);
    }
  });

  // The decorator adds the subprotocol header to the handshake request. The test then checks that
  // the response echoes "binary".
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& r) { r.set(http::field::sec_websocket_protocol, "binary"); }));
  websocket::response_type response;
  ws.handshake(response, "127.0.0.1", "/", ec);
  if (!ec) {
    out.opened = true;
    // If the response has no such header, the lookup yields an empty value, so `protocol` stays
    // empty.
    const auto protocol = response[http::field::sec_websocket_protocol];
    out.protocol = std::string(protocol.data(), protocol.size());
    for (const Message& m : messages) {
      // This sets the opcode of the next write only: true sends a text frame, false a binary one.
      ws.text(m.text);
      ws.write(asio::buffer(m.bytes), ec);
      if (ec) break;
    }
    // The loop reads until the first error. That is either the service's close or the watchdog's
    // shutdown. Each message's payload is appended in arrival order.
    while (!ec) {
      beast::flat_buffer buffer;
      ws.read(buffer, ec);
      out.reply.text += beast::buffers_to_string(buffer.data());
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  wake.notify_one();
  watchdog.join();
  // All messages' bytes are parsed together, so a reply split across several messages reads as
  // one.
  out.reply.Parse();
  return out;
}

// `bytes` cut into messages at the given offsets.
std::vector<Message> Split(const std::string& bytes, std::initializer_list<size_t> cuts) {
  std::vector<Message> parts;
  size_t from = 0;
  for (size_t cut : cuts) {
    parts.push_back({bytes.substr(from, cut - from)});
    from = cut;
  }
  parts.push_back({bytes.substr(from)});
  return parts;
}

// Each test gets a fresh scratch folder and options built for it. `db` is the file CountRows reads
// to see how many submissions were stored.
class Web : public ::testing::Test {
 protected:
  ScratchFolder  folder;
  ServiceOptions options = TestOptions(folder.path());
  std::string    db = folder.path() + "/scores.db";
};

TEST_F(Web, WebSocketCarriesTheExchangeAndItsRefusals) {
  RunningService service(options);
  const std::string good = GetRequest(TargetFor(ValidSubmission()));
  // The header value is 5000 bytes. It is sent in two halves of 2500, so the size must be counted
  // across messages.
  const std::string bigHeader = "GET /Scores.php HTTP/1.0\r\nX-Pad: " + std::string(5000, 'a') + "\r\n\r\n";
  struct Case {
    const char*          what;
    std::vector<Message> messages;
    int                  status;
  };
  const Case cases[] = {
      {"one message", {{good}}, 200},
      {"split inside the target and the line end", Split(good, {7, 60, good.size() - 1}), 200},
      {"a byte a message, then the rest", Split(good, {1, 2, 3, 4}), 200},
      {"text message", {{good, true}}, 400},
      {"not HTTP", {{"HELLO THERE\r\n\r\n"}}, 400},
      {"payload cut short", {{GetRequest(TargetFor(ValidSubmission()).substr(0, 60))}}, 400},
      {"another path", {{GetRequest("/index.html")}}, 404},
      {"POST", {{"POST /Scores.php HTTP/1.0\r\n\r\n"}}, 405},
      {"a body", {{"GET /Scores.php HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello"}}, 413},
      {"headers past the limit over two messages", Split(bigHeader, {2500}), 431},
  };
  // Only the cases answered 200 are counted. The final row count shows that every refused case
  // stored nothing.
  int ok = 0;
  for (const Case& c : cases) {
    const WebSocketReply r = WebSocketExchange(service.port(), c.messages);
    ASSERT_TRUE(r.opened) << c.what;
    EXPECT_EQ(r.protocol, "binary") << c.what;
    EXPECT_EQ(r.reply.status, c.status) << c.what << "\n" << r.reply.text;
    // Refusals must carry a matching Content-Length too, since the check runs for every case.
    EXPECT_EQ(r.reply.Header("Content-Length"), std::to_string(r.reply.body.size())) << c.what;
    if (c.status == 200) {
      ++ok;
      EXPECT_EQ(r.reply.text.substr(0, 15), "HTTP/1.0 200 OK");
      EXPECT_EQ(r.reply.body.substr(0, 35), "OnlineScores{1{Alice        {120{1{");
    }
  }
  EXPECT_EQ(CountRows(db, "submissions"), ok);
}

// The limits of a plain connection hold inside a WebSocket too.
TEST_F(Web, WebSocketKeepsTheDeadlineAndTheRateLimit) {
  options.deadlineSeconds = 0.5;
  options.rateAddress = {true, 1, 0.01};
  RunningService service(options);
  const auto start = std::chrono::steady_clock::now();
  // The request never ends its line, so only the 0.5 s deadline can end the exchange. The 3 s
  // bound is below the watchdog's 5 s, so an exchange ended by the watchdog instead would fail
  // here.
  const WebSocketReply slow = WebSocketExchange(service.port(), {{"GET /Scores.php?Game=05"}});
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
  EXPECT_TRUE(slow.opened);
  EXPECT_EQ(slow.reply.text, "");
  // The slow one took the address's only token.
  const WebSocketReply limited = WebSocketExchange(service.port(), {{GetRequest(TargetFor(ValidSubmission()))}});
  EXPECT_EQ(limited.reply.status, 429) << limited.reply.text;
  EXPECT_GE(std::atoi(limited.reply.Header("Retry-After").c_str()), 1);
  // No row is stored: the slow request never completed and the limited one was refused.
  EXPECT_EQ(CountRows(db, "submissions"), 0);
}

// A page folder: the web build's files, a bundle of several chunks, a
// sub-folder, a secret beside the folder and links to it from inside.
class Page : public Web {
 protected:
  // This runs after the member initializers, so `folder` exists. It sets `options.web` before any
  // test constructs a RunningService.
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(folder.path()) / "page";
    fs::create_directories(root / "sub");
    Write(root / "huddlewick.html", "<html>page</html>");
    Write(root / "huddlewick.js", "var Module;");
    // The explicit length keeps all 8 bytes. The literal alone would stop at its first NUL.
    Write(root / "huddlewick.wasm", std::string("\0asm\1\0\0\0", 8));
    // Since 7 is odd, i * 7 runs through all 256 byte values, NUL included, so a dropped or
    // altered byte shows up in the comparison.
    for (int i = 0; i < 100000; ++i) bundle += static_cast<char>(i * 7 + i / 256);
    Write(root / "huddlewick.data", bundle);
    Write(root / "sub" / "a.txt", "inside");
    Write(fs::path(folder.path()) / "secret", "outside");
    fs::create_symlink("../secret", root / "escape");
    fs::create_symlink(folder.path() + "/secret", root / "absolute");
    fs::create_symlink("sub/a.txt", root / "link.txt");
    options.web = root.string();
  }
  // The binary mode writes bytes unchanged. The temporary stream closes at the end of the
  // statement, before any service reads the file.
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string bundle;  // 100 000 bytes of every value
};

TEST_F(Page, FilesAreServedWithTheirTypeAndIsolationHeaders) {
  RunningService service(options);
  struct Case {
    const char* target;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "<html>page</html>"},
      {"/huddlewick.js?v=2", "text/javascript", "var Module;"},
      {"/huddlewick.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
      {"/huddlewick.data", "application/octet-stream", bundle},
      {"/sub/a.txt", "text/plain; charset=utf-8", "inside"},
      {"/link.txt", "text/plain; charset=utf-8", "inside"},
  };
  for (const Case& c : cases) {
    // Each target is fetched over HTTP/1.1. "/" must serve huddlewick.html, the query string must
    // not affect the lookup, and a symlink that stays inside the folder is followed.
    const RawReply r = Exchange(service.port(), GetRequest(c.target, "HTTP/1.1"));
    EXPECT_EQ(r.status, 200) << c.target << "\n" << r.text.substr(0, 300);
    EXPECT_EQ(r.Header("Content-Type"), c.type) << c.target;
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.body.size())) << c.target;
    // A plain comparison is used so that a failure prints the size, not the 100 000-byte body.
    EXPECT_TRUE(r.body == c.body) << c.target << ": " << r.body.size() << " bytes";
    EXPECT_EQ(r.Header("Cross-Origin-Opener-Policy"), "same-origin") << c.target;
    EXPECT_EQ(r.Header("Cross-Origin-Embedder-Policy"), "require-corp") << c.target;
    EXPECT_EQ(r.Header("Cross-Origin-Resource-Policy"), "same-origin") << c.target;
  }
  // HEAD reports the full file's length but sends no body.
  const RawReply head = Exchange(service.port(), "HEAD /huddlewick.data HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("Content-Length"), std::to_string(bundle.size()));
  EXPECT_EQ(head.body, "");
  // The score exchange is still there beside the page.
  EXPECT_EQ(Exchange(service.port(), GetRequest(TargetFor(ValidSubmission()))).status, 200);
}

TEST_F(Page, NothingOutsideTheFolderIsReachable) {
  RunningService service(options);
  struct Case {
    const char* what;
    std::string request;
    int         status;
  };
  // Malformed targets are refused with 400. Targets that parse but reach no regular file inside
  // the folder get 404, the same as a missing file.
  const Case cases[] = {
      {"dot-dot", GetRequest("/../secret"), 400},
      {"dot-dot inside", GetRequest("/sub/../../secret"), 400},
      {"encoded dots", GetRequest("/%2e%2e/secret"), 400},
      {"encoded slash", GetRequest("/..%2fsecret"), 400},
      {"backslashes", GetRequest("/sub\\..\\..\\secret"), 400},
      {"empty segment", GetRequest("//secret"), 400},
      {"absolute URL", GetRequest("http://127.0.0.1/huddlewick.js"), 400},
      {"hidden file", GetRequest("/.secret"), 400},
      {"folder", GetRequest("/sub/"), 400},
      {"relative symlink out", GetRequest("/escape"), 404},
      {"absolute symlink out", GetRequest("/absolute"), 404},
      {"a folder by name", GetRequest("/sub"), 404},
      {"missing file", GetRequest("/missing.js"), 404},
      {"POST", "POST /huddlewick.js HTTP/1.1\r\nHost: x\r\n\r\n", 405},
  };
  for (const Case& c : cases) {
    const RawReply r = Exchange(service.port(), c.request);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.text;
    // "outside" is the secret's content, so no reply may include it.
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << c.what;
  }
  // A refused method's reply lists the methods the page accepts.
  EXPECT_EQ(Exchange(service.port(), "POST / HTTP/1.1\r\nHost: x\r\n\r\n").Header("Allow"), "GET, HEAD");
}

// The store, writer and server are built by hand rather than through RunningService, so that
// Listen's failure and its error text can be checked directly.
TEST_F(Page, AMissingFolderIsRefusedAtStart) {
  options.web = folder.path() + "/none";
  std::string error;
  std::unique_ptr<ScoreStore> store = OpenStore(options.store, &error);
  ScoreWriter writer(store.get(), options.games, options.batch);
  ScoreServer server(options, &writer);
  EXPECT_FALSE(server.Listen(&error));
  EXPECT_NE(error.find("/none"), std::string::npos) << error;
}

}  // namespace

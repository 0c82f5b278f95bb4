// Shared pieces of the score service's tests (see service_fixture.h).
#include "tests/service/service_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "game/title.h"
#include "gamekit/profile.h"
#include "gamekit/scoreboard.h"
#include "service/codec.h"

Submission ValidSubmission() {
  Submission s;
  s.received = 0;
  s.game = kHuddlewickGameNumber;
  s.userId = "20261212130509042";
  s.name = "Alice        ";
  s.version = 1;
  s.mode = 0;
  s.scores = {{120, 0}, {0, 0}, {5, 0}};
  return s;
}

std::vector<std::string> PayloadItems(const Submission& s) {
  char four[3][8];
  std::snprintf(four[0], 8, "%04d", s.game);
  std::snprintf(four[1], 8, "%04d", s.version);
  std::snprintf(four[2], 8, "%04d", s.mode);
  std::vector<std::string> items = {s.userId, s.name, four[0], four[1], four[2]};
  for (const SubmittedScore& p : s.scores) {
    items.push_back(std::to_string(p.score));
    items.push_back(std::to_string(p.extra));
  }
  items.push_back("QUOR");
  return items;
}

std::string Payload(const Submission& s) {
  std::string text;
  for (const std::string& item : PayloadItems(s)) text += item + "{";
  return text;
}

// The game framework's own scramble and the shared marker table: the
// service is always tested against what the game really sends.
std::string TargetForPayload(const std::string& payload) {
  bb_quor_SetGameNumber(kHuddlewickGameNumber);
  bb_quor_SetKeyword(String(kHuddlewickKeyword));
  return "/Scores.php?Game=0504&Score=" +
         bb_quor_EscapeScore(bb_quor_Scramble(String(payload.c_str()))).ToLatin1();
}

std::string TargetFor(const Submission& s) { return TargetForPayload(Payload(s)); }

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hw-service-XXXXXX").string();
  m_path = mkdtemp(pattern.data());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string RawReply::Header(const std::string& name) const {
  const std::string key = "\r\n" + name + ": ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return text.substr(start, text.find("\r\n", start) - start);
}

RawReply Exchange(unsigned short port, const std::string& bytes, double timeoutSeconds, const char* source) {
  RawReply reply;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return reply;
  }
  reply.connected = true;
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  char buffer[4096];
  while (true) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.text.append(buffer, n);
  }
  close(fd);
  reply.Parse();
  return reply;
}

void RawReply::Parse() {
  if (text.rfind("HTTP/1.", 0) == 0 && text.size() > 12) status = std::atoi(text.c_str() + 9);
  const size_t blank = text.find("\r\n\r\n");
  if (blank != std::string::npos) body = text.substr(blank + 4);
}

std::string GetRequest(const std::string& target, const char* version) {
  return "GET " + target + " " + version + "\r\nHost: 127.0.0.1\r\n\r\n";
}

ServiceOptions TestOptions(const std::string& folder) {
  ServiceOptions o = DefaultOptions(folder);
  o.port = 0;
  return o;
}

RunningService::RunningService(ServiceOptions options) : RunningService(options, nullptr) {}

RunningService::RunningService(ServiceOptions options, std::unique_ptr<ScoreStore> store)
    : m_store(std::move(store)) {
  std::string error;
  if (!m_store) m_store = OpenStore(options.store, &error);
  if (!m_store) {
    ADD_FAILURE() << error;
    return;
  }
  m_writer = std::make_unique<ScoreWriter>(m_store.get(), options.games, options.batch);
  m_server = std::make_unique<ScoreServer>(options, m_writer.get());
  if (!m_server->Listen(&error) || !m_writer->Start(&error)) {
    ADD_FAILURE() << error;
    m_server.reset();
    return;
  }
  m_port = m_server->Port();
  m_thread = std::thread([this] { m_server->Run(); });
}

void RunningService::Stop() {
  if (!m_thread.joinable()) return;
  m_server->Stop();
  m_thread.join();
  m_writer->Stop();
}

RunningService::~RunningService() { Stop(); }

int CountRows(const std::string& dbPath, const std::string& table) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    const std::string sql = "SELECT count(*) FROM " + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
      count = sqlite3_column_int(q, 0);
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return count;
}

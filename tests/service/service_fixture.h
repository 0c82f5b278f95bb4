// Shared pieces of the score service's tests: a valid submission and its
// payload text, a scratch folder, a running in-process service on a free
// loopback port with its own SQLite file, and a raw HTTP client that sends
// exact bytes and reads until the service closes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/options.h"
#include "service/server.h"
#include "service/store.h"
#include "service/writer.h"

// 12 December 2026, "Alice", scores 120, 0 and 5 for the three game types.
Submission ValidSubmission();
// The payload's items in order, and the "{"-terminated payload text the
// game builds from them (before scrambling).
std::vector<std::string> PayloadItems(const Submission& s);
std::string Payload(const Submission& s);
// The raw target the game sends for a payload of game 504, or for `s`:
// scrambled by the game framework's own scramble with the title's keyword,
// then escaped with the shared marker table.
std::string TargetForPayload(const std::string& payload);
std::string TargetFor(const Submission& s);

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// What a raw exchange got back.
struct RawReply {
  bool        connected = false;  // the connect succeeded
  std::string text;               // every byte until the service closed
  int         status = 0;         // from the status line, 0 when none
  std::string body;               // after the blank line
  std::string Header(const std::string& name) const;  // value of the first such header, "" if none
  void Parse();  // status and body from text
};

// Connects from `source` (any loopback address) to 127.0.0.1:port, sends
// `bytes`, reads until the peer closes or `timeoutSeconds` pass.
RawReply Exchange(unsigned short port, const std::string& bytes, double timeoutSeconds = 5,
                  const char* source = "127.0.0.1");
// "GET <target> HTTP/1.0" with a Host header.
std::string GetRequest(const std::string& target, const char* version = "HTTP/1.0");

// The service in this process: store, writer and server on port 0, run on
// a thread; stopped and joined by Stop or the destructor.
class RunningService {
 public:
  explicit RunningService(ServiceOptions options);
  // With a store of the test's own instead of the one options.store names.
  RunningService(ServiceOptions options, std::unique_ptr<ScoreStore> store);
  ~RunningService();
  unsigned short port() const { return m_port; }
  void Stop();
  ScoreServer& server() { return *m_server; }

 private:
  std::unique_ptr<ScoreStore>  m_store;
  std::unique_ptr<ScoreWriter> m_writer;
  std::unique_ptr<ScoreServer> m_server;
  std::thread                  m_thread;
  unsigned short               m_port = 0;
};

// Options for a test service: loopback, port 0, the store in `folder`.
ServiceOptions TestOptions(const std::string& folder);

// Rows of a table in the SQLite file, read through a connection of its own.
int CountRows(const std::string& dbPath, const std::string& table);

// The score service's network side: one listening socket, one request per
// connection, on Boost.Asio with Beast's HTTP/1.0 and 1.1 parser.
//
// One exchange, from accept to close:
//   1. caps: over the total or per-address connection cap the client gets a
//      fixed 503 at once and the connection closes; an address in the
//      penalty box (service/limits.h) is held unread until the deadline;
//   2. a token from the address's bucket; without one the request is still
//      read and then answered 429 with Retry-After;
//   3. the request line and headers, within `headerLimit` bytes (431 past
//      it); malformed HTTP 400, a method other than GET 405, a request that
//      announces a body 413, no complete request within the deadline: closed;
//   4. the target decoded and checked (service/codec.h): 404 or 400;
//   5. a token from the user id's bucket, else 429;
//   6. the submission goes to the writer; the 200 with the boards is sent
//      only after its commit (503 if the store failed);
//   7. the reply carries Content-Length and "Connection: close"; then the
//      service closes its side.
// A request for another path than the score exchange's is, with --web,
// one of the page's files (service/webfiles.h): GET or HEAD, sent from the
// file a chunk at a time, each chunk within the deadline. A WebSocket
// upgrade, on any path, makes the connection a carrier of raw bytes in
// binary messages, as the page's socket layer sends them: the request they
// hold goes through the steps above with the same limits, and the reply is
// sent as one binary message followed by the WebSocket's close. A text
// message is answered 400; files are not served over it.
//
// The whole exchange has one deadline (`deadlineSeconds`), so a client that
// drips bytes holds a connection for that long at most. After a reply, what
// the client still sends is read and dropped (a few KiB at most, within a
// second) so that closing does not reset the connection under the reply.
//
// Threads: each of the `threads` network threads runs an I/O context of
// its own, and every connection lives on one of them (handed out in turn
// by the accept loop on the first), so a connection's handlers never run
// concurrently and need no strand. The writer thread hands results back by
// posting to the connection's context. Stop (or SIGTERM / SIGINT during
// Run) closes the listening socket; exchanges in progress finish, and Run
// returns once the last one has.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>

#include "service/codec.h"
#include "service/limits.h"
#include "service/log.h"
#include "service/options.h"
#include "service/webfiles.h"
#include "service/writer.h"

class ScoreServer {
 public:
  ScoreServer(const ServiceOptions& options, ScoreWriter* writer);

  // Binds and listens. False (with *error) when the address is taken, e.g.
  // by another service already answering there.
  bool Listen(std::string* error);
  unsigned short Port() const;  // the bound port (useful with port 0)

  // Serves until Stop or SIGTERM / SIGINT, then until every exchange in
  // progress has ended.
  void Run();
  void Stop();  // any thread

  uint64_t Stored() const { return m_stored; }     // submissions answered 200
  std::string RefusalCounts() { return m_refusals.Counts(); }

 private:
  friend class Session;
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  void Accept();

  ServiceOptions                 m_options;   // as given
  std::vector<GameCodec>         m_games;     // the games with their tables
  std::optional<WebFolder>       m_web;       // the page's files, with --web
  ScoreWriter*                   m_writer;    // not owned
  std::vector<std::unique_ptr<boost::asio::io_context>> m_contexts;  // one per network thread
  std::vector<WorkGuard>         m_running;   // keeps every context running until Stop
  size_t                         m_next = 0;  // context of the next connection; accept loop only
  boost::asio::ip::tcp::acceptor m_acceptor;  // the listening socket, on m_contexts[0]; its
                                             // handlers and Stop's close run on that thread
  boost::asio::signal_set        m_signals;   // SIGTERM and SIGINT, on m_contexts[0]
  ConnectionCounter              m_connections;
  TokenBuckets                   m_byAddress;  // requests per client address
  TokenBuckets                   m_byUser;     // submissions per user id
  PenaltyBox                     m_penalties;  // addresses that sent oversized requests
  RefusalLog                     m_refusals;
  std::atomic<uint64_t>          m_stored{0};
};

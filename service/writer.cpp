// The writer thread and the in-memory boards (see writer.h).
#include "service/writer.h"

#include <algorithm>
#include <chrono>

#include "service/codec.h"
#include "service/log.h"

ScoreWriter::ScoreWriter(ScoreStore* store, std::span<const GameConfig> games, int batch)
    : m_store(store), m_batch(batch) {
  for (const GameConfig& g : games) m_types[g.number] = g.types;
}

ScoreWriter::~ScoreWriter() { Stop(); }

bool ScoreWriter::ReadBoards(int game, std::string* error) {
  std::vector<std::vector<BoardEntry>>& boards = m_boards[game];
  boards.resize(m_types[game]);
  for (int t = 0; t < static_cast<int>(boards.size()); ++t) {
    if (!m_store->ReadBoard(game, t + 1, BOARD_SHOWN, &boards[t], error)) return false;
  }
  return true;
}

bool ScoreWriter::Start(std::string* error) {
  for (const auto& [game, types] : m_types) {
    if (!ReadBoards(game, error)) return false;
  }
  m_thread = std::thread([this] { Run(); });
  return true;
}

int ScoreWriter::BoardEntries() const {
  int n = 0;
  for (const auto& [game, boards] : m_boards) {
    for (const auto& board : boards) n += static_cast<int>(board.size());
  }
  return n;
}

void ScoreWriter::Submit(Submission submission, Done done) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back({std::move(submission), std::move(done)});
  }
  m_wake.notify_one();
}

void ScoreWriter::Stop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void ScoreWriter::Apply(const Submission& s) {
  std::vector<std::vector<BoardEntry>>& boards = m_boards[s.game];
  for (size_t t = 0; t < s.scores.size() && t < boards.size(); ++t) {
    std::vector<BoardEntry>& board = boards[t];
    auto mine = std::find_if(board.begin(), board.end(),
                             [&](const BoardEntry& e) { return e.userId == s.userId; });
    if (mine != board.end()) {
      mine->name = s.name;
      if (s.scores[t].score > mine->score) {
        mine->score = s.scores[t].score;
        mine->achieved = s.received;
      }
    } else if (s.scores[t].score > 0) {
      const BoardEntry entry{s.userId, s.name, s.scores[t].score, s.received};
      if (static_cast<int>(board.size()) < BOARD_SHOWN || RanksBefore(entry, board.back())) {
        board.push_back(entry);
      }
    }
    std::sort(board.begin(), board.end(), RanksBefore);
    if (static_cast<int>(board.size()) > BOARD_SHOWN) board.resize(BOARD_SHOWN);
  }
}

void ScoreWriter::Run() {
  std::vector<Pending> batch;
  std::vector<Submission> records;
  while (true) {
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_wake.wait(guard, [&] { return !m_queue.empty() || m_stopping; });
      if (m_queue.empty()) return;  // stopping, and everything is answered
      const size_t n = std::min(m_queue.size(), static_cast<size_t>(m_batch));
      batch.assign(std::make_move_iterator(m_queue.begin()),
                   std::make_move_iterator(m_queue.begin() + n));
      m_queue.erase(m_queue.begin(), m_queue.begin() + n);
    }
    // Stamps strictly increase even if the clock steps back, so batch order
    // is time order and ties rank as they were received.
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    records.clear();
    for (Pending& p : batch) {
      m_lastReceived = std::max(now, m_lastReceived + 1);
      p.submission.received = m_lastReceived;
      records.push_back(p.submission);
    }

    std::string error;
    bool stored = m_store->Commit(records, &error);
    std::map<int, std::string> replies;  // game -> reply body after this batch
    if (stored) {
      for (const Submission& s : records) {
        if (!m_store->Shared()) Apply(s);
        replies[s.game];
      }
      for (auto& [game, body] : replies) {
        if (m_store->Shared() && !ReadBoards(game, &error)) stored = false;
        body = EncodeReply(m_boards[game]);
      }
    }
    if (!stored) LogLine("store failed, " + std::to_string(batch.size()) + " submissions refused: " + error);
    for (Pending& p : batch) p.done(stored, stored ? replies[p.submission.game] : std::string());
    batch.clear();
  }
}

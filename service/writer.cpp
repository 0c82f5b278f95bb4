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
  std::vector<std::vector<BoardEntry>> boards(m_types[game]);
  for (int t = 0; t < static_cast<int>(boards.size()); ++t) {
    if (!m_store->ReadBoard(game, t + 1, BOARD_SHOWN, &boards[t], error)) return false;
  }
  m_boards[game] = std::move(boards);  // only a complete read replaces them
  return true;
}

void ScoreWriter::Encode(int game) {
  m_replies[game] = std::make_shared<const std::string>(EncodeReply(m_boards[game]));
}

bool ScoreWriter::Start(std::string* error) {
  for (const auto& [game, types] : m_types) {
    if (!ReadBoards(game, error)) return false;
    Encode(game);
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
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    wasEmpty = m_queue.empty();
    m_queue.push_back({std::move(submission), std::move(done)});
  }
  // The thread waits only on an empty queue; one that is not empty is
  // taken whole (up to a batch) as soon as the current commit ends.
  if (wasEmpty) m_wake.notify_one();
}

void ScoreWriter::Stop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

bool ScoreWriter::Apply(const Submission& s) {
  bool changed = false;
  std::vector<std::vector<BoardEntry>>& boards = m_boards[s.game];
  for (size_t t = 0; t < s.scores.size() && t < boards.size(); ++t) {
    std::vector<BoardEntry>& board = boards[t];
    auto mine = std::find_if(board.begin(), board.end(),
                             [&](const BoardEntry& e) { return e.userId == s.userId; });
    if (mine != board.end()) {
      if (mine->name != s.name) {
        mine->name = s.name;
        changed = true;
      }
      if (s.scores[t].score > mine->score) {
        mine->score = s.scores[t].score;
        mine->achieved = s.received;
        changed = true;
      }
    } else if (s.scores[t].score > 0) {
      const BoardEntry entry{s.userId, s.name, s.scores[t].score, s.received};
      if (static_cast<int>(board.size()) < BOARD_SHOWN || RanksBefore(entry, board.back())) {
        board.push_back(entry);
        changed = true;
      }
    }
    std::sort(board.begin(), board.end(), RanksBefore);
    if (static_cast<int>(board.size()) > BOARD_SHOWN) board.resize(BOARD_SHOWN);
  }
  return changed;
}

void ScoreWriter::Run() {
  std::vector<Submission> records;  // this batch, in queue order
  std::vector<Done> dones;          // dones[i] answers records[i]
  while (true) {
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_wake.wait(guard, [&] { return !m_queue.empty() || m_stopping; });
      if (m_queue.empty()) return;  // stopping, and everything is answered
      const size_t n = std::min(m_queue.size(), static_cast<size_t>(m_batch));
      for (size_t i = 0; i < n; ++i) {
        records.push_back(std::move(m_queue[i].submission));
        dones.push_back(std::move(m_queue[i].done));
      }
      m_queue.erase(m_queue.begin(), m_queue.begin() + n);
    }
    // Stamps strictly increase even if the clock steps back, so batch order
    // is time order and ties rank as they were received.
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    for (Submission& s : records) {
      m_lastReceived = std::max(now, m_lastReceived + 1);
      s.received = m_lastReceived;
    }

    std::string error;
    const bool stored = m_store->Commit(records, &error);
    if (stored) {
      ++m_commits;
      std::map<int, bool> changed;  // game -> its reply must be encoded again
      for (const Submission& s : records) {
        bool& c = changed[s.game];
        c = Apply(s) || c;
      }
      for (auto& [game, c] : changed) {
        if (m_store->Shared() && (ReadBoards(game, &error) || ReadBoards(game, &error))) {
          c = true;
        } else if (m_store->Shared()) {
          // Committed is committed: answer with the last boards read, this
          // batch applied to them above.
          LogLine("boards not read back after a commit, replying with the last ones: " + error);
        }
        if (c) Encode(game);
      }
    } else {
      LogLine("store failed, " + std::to_string(records.size()) + " submissions refused: " + error);
    }
    for (size_t i = 0; i < records.size(); ++i) dones[i](stored, stored ? m_replies[records[i].game] : nullptr);
    records.clear();
    dones.clear();
  }
}

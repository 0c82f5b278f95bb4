// test-label: unit tsan
// The ring of asynchronous operations, worker threads and the registry of
// event sources: order, threads, overflow, re-entry, removal during a poll,
// and a two-thread stress run (the ThreadSanitizer build runs it too).
#include "support/asyncevent.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <vector>

#include "tests/support/net_fixture.h"

namespace {

std::vector<int> completed;  // ids in completion order (main thread)
pthread_t mainThread;

// Execute doubles its input on the worker; complete checks it on the main
// thread and may enqueue a follow-up operation.
class RecordOp : public c_AsyncOp {
 public:
  int m_id = 0;
  int m_output = 0;          // written by the worker
  pthread_t m_worker{};      // written by the worker
  gc_ref<c_AsyncQueue> m_followOn;  // enqueue an operation from the completion

  RecordOp* m_new(int id) {
    m_id = id;
    return this;
  }
  void mark() override { gc_mark_q(m_followOn.get()); }
  void p_Execute__UNSAFE__(c_Socket*) override {
    m_output = m_id * 2;
    m_worker = pthread_self();
  }
  void p_Complete(c_Socket*) override {
    EXPECT_TRUE(pthread_equal(pthread_self(), mainThread));
    EXPECT_FALSE(pthread_equal(m_worker, mainThread));
    EXPECT_EQ(m_output, m_id * 2);
    completed.push_back(m_id);
    if (m_followOn) m_followOn->p_Enqueue((new RecordOp)->m_new(m_id + 1000));
  }
};

class Ring : public AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    completed.clear();
    mainThread = pthread_self();
    queue = (new c_AsyncQueue)->m_new(nullptr);
    bb_asyncevent_AddAsyncEventSource(queue);  // also keeps it alive across collections
  }
  void TearDown() override {
    EXPECT_TRUE(PumpUntil([this] { return queue->p_Idle(); }));
    bb_asyncevent_RemoveAsyncEventSource(queue);
    AsyncTest::TearDown();
  }
  c_AsyncQueue* queue = nullptr;
};

// Waits, without polling, until the worker has executed everything.
void WaitForWorker(c_AsyncQueue* queue) {
  for (int i = 0; i < 10000 && (queue->IsRunning() || queue->m_run.load() != queue->m_put.load()); ++i) usleep(1000);
}

TEST_F(Ring, CompletesInEnqueueOrderOnTheMainThreadOnlyWhenPolled) {
  for (int i = 0; i < 255; ++i) queue->p_Enqueue((new RecordOp)->m_new(i));
  WaitForWorker(queue);
  EXPECT_TRUE(completed.empty());  // executed, but nothing completes outside a poll
  bb_asyncevent_UpdateAsyncEvents();
  ASSERT_EQ(completed.size(), 255u);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(completed[i], i);
}

TEST_F(Ring, NothingCompletesDuringEnqueue) {
  queue->p_Enqueue((new RecordOp)->m_new(1));
  WaitForWorker(queue);
  queue->p_Enqueue((new RecordOp)->m_new(2));  // the first is executed and awaits completion
  EXPECT_TRUE(completed.empty());
  ASSERT_TRUE(PumpUntil([] { return completed.size() == 2u; }));
}

TEST_F(Ring, AnOperationEnqueuedByACompletionCompletesInALaterPoll) {
  RecordOp* op = (new RecordOp)->m_new(1);
  op->m_followOn = queue;
  queue->p_Enqueue(op);
  WaitForWorker(queue);
  bb_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(completed, std::vector<int>{1});  // not in the same poll, however quick the worker
  WaitForWorker(queue);
  ASSERT_TRUE(PumpUntil([] { return completed.size() == 2u; }));
  EXPECT_EQ(completed, (std::vector<int>{1, 1001}));
}

TEST_F(Ring, TheTwoHundredFiftySixthPendingOperationOverflows) {
  EXPECT_RUNTIME_ERROR(
      {
        for (int i = 0; i < 255; ++i) queue->p_Enqueue((new RecordOp)->m_new(i));
        fputs("255 fit\n", stdout);
        queue->p_Enqueue((new RecordOp)->m_new(255));
      },
      "255 fit\nKavrin Runtime Error : AsyncQueue queue overflow!");
}

// Many operations across the two threads: bursts of every size while the
// worker runs, polls interleaved. ThreadSanitizer reports any hand-over
// that is not ordered by the indices.
TEST_F(Ring, StressManyOperationsAcrossTheTwoThreads) {
  const int total = 20000;
  int enqueued = 0;
  unsigned seed = 12345;
  auto start = std::chrono::steady_clock::now();
  while (completed.size() < static_cast<size_t>(total) && Seconds(start) < 60) {
    seed = seed * 1664525u + 1013904223u;
    int burst = static_cast<int>((seed >> 8) % 200);
    int pending = enqueued - static_cast<int>(completed.size());
    for (int i = 0; i < burst && enqueued < total && pending < 254; ++i, ++pending) {
      queue->p_Enqueue((new RecordOp)->m_new(enqueued++));
    }
    bb_asyncevent_UpdateAsyncEvents();
    if (seed & 0x1000) gc_collect();
  }
  ASSERT_EQ(completed.size(), static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) ASSERT_EQ(completed[i], i);
}

// ---------------------------------------------------------------------------
// Stepped rings (no worker: where the thread may not wait)
// ---------------------------------------------------------------------------

std::vector<std::string> steps;  // "<id> step" / "<id> done", in order

// Not yet for its first `waits` steps, then executed.
class WaitingOp : public c_AsyncOp {
 public:
  int m_id = 0;
  int m_waits = 0;
  WaitingOp* m_new(int id, int waits) {
    m_id = id;
    m_waits = waits;
    return this;
  }
  void p_Execute__UNSAFE__(c_Socket*) override { steps.push_back(std::to_string(m_id) + " done"); }
  bool p_Step(c_Socket* source) override {
    EXPECT_TRUE(pthread_equal(pthread_self(), mainThread));
    steps.push_back(std::to_string(m_id) + " step");
    if (m_waits-- > 0) return false;
    p_Execute__UNSAFE__(source);
    return true;
  }
  void p_Complete(c_Socket*) override { completed.push_back(m_id); }
};

class SteppedRing : public Ring {
 protected:
  void SetUp() override {
    Ring::SetUp();
    steps.clear();
    queue->m_stepped = true;
  }
};

// An operation that is not ready holds the ones behind it; each poll steps
// it once more, then steps on and completes what was executed.
TEST_F(SteppedRing, APollStepsInOrderAndRetriesANotYetOperationAtTheNextPoll) {
  queue->p_Enqueue((new WaitingOp)->m_new(1, 2));
  queue->p_Enqueue((new WaitingOp)->m_new(2, 0));
  queue->p_Enqueue((new WaitingOp)->m_new(3, 1));
  EXPECT_TRUE(steps.empty()) << "nothing is stepped outside a poll";
  struct Poll {
    std::vector<std::string> steps;
    std::vector<int> completed;
  };
  const Poll polls[] = {
      {{"1 step"}, {}},
      {{"1 step"}, {}},
      {{"1 step", "1 done", "2 step", "2 done", "3 step"}, {1, 2}},
      {{"3 step", "3 done"}, {1, 2, 3}},
      {{}, {1, 2, 3}},
  };
  for (const Poll& poll : polls) {
    steps.clear();
    bb_asyncevent_UpdateAsyncEvents();
    EXPECT_EQ(steps, poll.steps);
    EXPECT_EQ(completed, poll.completed);
    EXPECT_FALSE(queue->IsRunning());
  }
  EXPECT_EQ(queue->_running.load(), 0) << "no worker was ever started";
  EXPECT_TRUE(queue->p_Idle());
}

// Executes on the polling thread and enqueues a follow-up from its
// completion (the first one only).
class PlainOp : public c_AsyncOp {
 public:
  int m_id = 0;
  gc_ref<c_AsyncQueue> m_followOn;
  PlainOp* m_new(int id) {
    m_id = id;
    return this;
  }
  void mark() override { gc_mark_q(m_followOn.get()); }
  void p_Execute__UNSAFE__(c_Socket*) override {
    EXPECT_TRUE(pthread_equal(pthread_self(), mainThread));
    steps.push_back(std::to_string(m_id) + " done");
  }
  void p_Complete(c_Socket*) override {
    completed.push_back(m_id);
    if (m_followOn) m_followOn->p_Enqueue((new PlainOp)->m_new(m_id + 1000));
  }
};

// An operation without a step of its own is executed by the default step;
// one enqueued by a completion waits for the next poll, as with a worker.
TEST_F(SteppedRing, DefaultStepExecutesAndFollowUpsWaitForTheNextPoll) {
  PlainOp* op = (new PlainOp)->m_new(1);
  op->m_followOn = queue;
  queue->p_Enqueue(op);
  EXPECT_FALSE(queue->p_Idle());
  bb_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(completed, std::vector<int>{1});
  bb_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(completed, (std::vector<int>{1, 1001}));
  EXPECT_EQ(steps, (std::vector<std::string>{"1 done", "1001 done"}));
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

// A body that waits until released and counts its runs.
class GateThread : public c_Thread {
 public:
  std::atomic<bool> open{false};
  std::atomic<int> runs{0};
  void Run__UNSAFE__() override {
    for (int i = 0; i < 10000 && !open.load(); ++i) usleep(1000);
    runs.fetch_add(1);
  }
};

TEST(Thread, StartRunsTheBodyOncePerStartFromAnyStateButRunning) {
  GateThread* t = new GateThread;
  t->m_new();
  EXPECT_EQ(t->_running.load(), 0);
  EXPECT_FALSE(t->IsRunning());
  t->Start();
  EXPECT_TRUE(t->IsRunning());
  t->Start();  // running: nothing happens
  t->open = true;
  for (int i = 0; i < 5000 && t->IsRunning(); ++i) usleep(1000);
  EXPECT_EQ(t->_running.load(), 2);
  EXPECT_EQ(t->runs.load(), 1);
  t->Start();  // finished: runs again
  for (int i = 0; i < 5000 && t->IsRunning(); ++i) usleep(1000);
  EXPECT_EQ(t->runs.load(), 2);
}

TEST(ThreadDeathTest, AThreadThatCannotBeCreatedEndsTheProgram) {
  EXPECT_RUNTIME_ERROR(
      {
        // Every new thread now asks for a stack no machine can give.
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, static_cast<size_t>(1) << 46);
        pthread_setattr_default_np(&attr);
        (new c_Thread)->m_new()->Start();
      },
      "CreateThread failed!");
}

TEST(Thread, StrdupCopiesTheUnits) {
  String s("host");
  std::u16string copy = BBThread::Strdup(s);
  EXPECT_EQ(copy, u"host");
  EXPECT_EQ(BBThread::Strdup(String()).size(), 0u);
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

// A source that counts its polls and can act during one.
class ProbeSource : public Object, public virtual c_IAsyncEventSource {
 public:
  int polls = 0;
  int innerPollsRan = 0;
  bool removeSelf = false;
  bool pollAgain = false;
  void p_UpdateAsyncEvents() override {
    ++polls;
    if (pollAgain) {
      int before = polls;
      bb_asyncevent_UpdateAsyncEvents();  // from inside a callback: nothing
      innerPollsRan += polls - before;
    }
    if (removeSelf) bb_asyncevent_RemoveAsyncEventSource(this);
  }
};

class Registry : public AsyncTest {};

TEST_F(Registry, APollFromInsideACallbackDoesNothing) {
  ProbeSource* a = new ProbeSource;
  a->pollAgain = true;
  a->removeSelf = true;
  bb_asyncevent_AddAsyncEventSource(a);
  bb_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(a->polls, 1);
  EXPECT_EQ(a->innerPollsRan, 0);
  EXPECT_FALSE(bb_asyncevent__current);
}

TEST_F(Registry, ASourceRemovingItselfDoesNotMakeThePollSkipItsSuccessor) {
  ProbeSource* s[3] = {new ProbeSource, new ProbeSource, new ProbeSource};
  s[0]->removeSelf = true;
  for (ProbeSource* p : s) bb_asyncevent_AddAsyncEventSource(p);
  bb_asyncevent_UpdateAsyncEvents();
  for (ProbeSource* p : s) EXPECT_EQ(p->polls, 1);
  EXPECT_EQ(bb_asyncevent__sources->p_Length2(), 2);
  EXPECT_EQ(bb_asyncevent__sources->p_Get(0), static_cast<c_IAsyncEventSource*>(s[1]));
  bb_asyncevent_RemoveAsyncEventSource(s[1]);
  bb_asyncevent_RemoveAsyncEventSource(s[2]);
  bb_asyncevent_RemoveAsyncEventSource(s[2]);  // not registered: nothing
  EXPECT_EQ(bb_asyncevent__sources->p_Length2(), 0);
}

TEST_F(Registry, RegisteringTwiceIsARuntimeError) {
  EXPECT_RUNTIME_ERROR(
      {
        ProbeSource* a = new ProbeSource;
        bb_asyncevent_AddAsyncEventSource(a);
        bb_asyncevent_AddAsyncEventSource(a);
      },
      "Kavrin Runtime Error : Async event source is already active");
}

}  // namespace

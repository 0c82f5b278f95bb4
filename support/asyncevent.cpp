// The ring of asynchronous operations and the registry of event sources.
// Index ownership and ordering are described in asyncevent.h.
#include "support/asyncevent.h"

#include "runtime/debug.h"
#include "support/socket.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

gc_ref<c_Stack3> bb_asyncevent__sources;
gc_ref<c_IAsyncEventSource> bb_asyncevent__current;
c_IAsyncEventSource* c_Stack3::m_NIL = nullptr;

static void Init() {
  bb_asyncevent__sources = (new c_Stack3)->m_new();
  bb_asyncevent__current = nullptr;
}

static void Roots() {
  gc_mark_q(bb_asyncevent__sources.get());
  gc_mark_q(bb_asyncevent__current.get());
}

BB_MODULE(asyncevent, BB_LAYER_SUPPORT, Init, Roots);

static int NextSlot(int index) { return (index + 1) % ASYNC_QUEUE_SLOTS; }

bool c_AsyncOp::p_Step(c_Socket* source) {
  p_Execute__UNSAFE__(source);
  return true;
}

// ---------------------------------------------------------------------------
// c_AsyncQueue
// ---------------------------------------------------------------------------

c_AsyncQueue* c_AsyncQueue::m_new(c_Socket* owner) {
  c_Thread::m_new();
  m_owner = owner;
  m_queue = Array<c_AsyncOp*>(ASYNC_QUEUE_SLOTS);
  return this;
}

void c_AsyncQueue::mark() {
  BBThread::mark();
  gc_mark_q(m_owner.get());
  gc_mark_q(m_queue);
}

void c_AsyncQueue::p_Enqueue(c_AsyncOp* op) {
  int put = m_put.load(std::memory_order_relaxed);
  m_queue[put] = op;
  put = NextSlot(put);
  m_put.store(put, std::memory_order_release);  // publishes the slot
  if (put == m_get.load(std::memory_order_relaxed)) bbError("AsyncQueue queue overflow!");
  if (!m_stepped) Start();
}

void c_AsyncQueue::Run__UNSAFE__() {
  int run = m_run.load(std::memory_order_relaxed);
  while (run != m_put.load(std::memory_order_acquire)) {
    m_queue[run].get()->p_Execute__UNSAFE__(m_owner.get());
    run = NextSlot(run);
    m_run.store(run, std::memory_order_release);  // publishes the operation's results
  }
}

void c_AsyncQueue::p_UpdateAsyncEvents() {
  if (m_stepped) {
    int run = m_run.load(std::memory_order_relaxed);
    while (run != m_put.load(std::memory_order_relaxed) && m_queue[run]->p_Step(m_owner)) {
      run = NextSlot(run);
      m_run.store(run, std::memory_order_relaxed);
    }
  } else if (m_run.load(std::memory_order_acquire) != m_put.load(std::memory_order_relaxed)) {
    Start();
  }
  // Only what was executed when the step began: an operation enqueued by a
  // completion completes in a later update, even if its worker is quick.
  int run = m_run.load(std::memory_order_acquire);
  int get = m_get.load(std::memory_order_relaxed);
  while (get != run) {
    c_AsyncOp* op = m_queue[get];
    m_queue[get] = nullptr;  // the worker is past this slot; let the operation go
    get = NextSlot(get);
    m_get.store(get, std::memory_order_relaxed);
    op->p_Complete(m_owner);
  }
}

bool c_AsyncQueue::p_Idle() {
  if (IsRunning()) return false;  // acquire: the worker's last stores are visible
  int put = m_put.load(std::memory_order_relaxed);
  return m_run.load(std::memory_order_acquire) == put && m_get.load(std::memory_order_relaxed) == put;
}

// ---------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------

int c_Stack3::p_Contains2(c_IAsyncEventSource* value) {
  for (int i = 0; i < m_length; ++i)
    if (p_Equals(m_data[i], value)) return 1;
  return 0;
}

int c_Stack3::p_RemoveFirst(c_IAsyncEventSource* value) {
  for (int i = 0; i < m_length; ++i) {
    if (!p_Equals(m_data[i], value)) continue;
    for (int j = i + 1; j < m_length; ++j) m_data[j - 1] = m_data[j].get();
    SetLength(m_length - 1);
    return 1;
  }
  return 0;
}

int bb_asyncevent_AddAsyncEventSource(c_IAsyncEventSource* source) {
  if (bb_asyncevent__sources->p_Contains2(source)) bbError("Async event source is already active");
  bb_asyncevent__sources->p_Push7(source);
  return 0;
}

int bb_asyncevent_RemoveAsyncEventSource(c_IAsyncEventSource* source) {
  if (!bb_asyncevent__sources->p_RemoveFirst(source)) return 0;
  // The poll then polls the successor that moved into this slot.
  if (bb_asyncevent__current.get() == source) bb_asyncevent__current = nullptr;
  return 0;
}

int bb_asyncevent_UpdateAsyncEvents() {
  if (bb_asyncevent__current) return 0;  // called from inside a callback
  int i = 0;
  while (i < bb_asyncevent__sources->p_Length2()) {
    bb_asyncevent__current = bb_asyncevent__sources->p_Get(i);
    bb_asyncevent__current->p_UpdateAsyncEvents();
    if (bb_asyncevent__current) ++i;
  }
  bb_asyncevent__current = nullptr;
  return 0;
}

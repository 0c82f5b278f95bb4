// Asynchronous operations: a ring of pending operations whose blocking
// steps run on a worker thread and whose completions run on the main
// thread, and the registry of event sources polled once per game update.
//
// The ring (c_AsyncQueue). 256 slots, at most 255 operations pending (one
// slot always stays free so that put == get means empty). Three indices:
//
//   index   written by   meaning
//   m_put   main         next free slot (enqueue stores the operation first)
//   m_run   worker       next operation to execute
//   m_get   main         next executed operation to complete
//
//   m_get .. m_run   executed, awaiting completion on the main thread
//   m_run .. m_put   awaiting execution on the worker
//
// Each side only reads the other's index. An index is stored with release
// ordering after the stores it publishes (the operation's slot on enqueue,
// the operation's results on execute) and loaded with acquire ordering, so
// an operation changes hands by the index movement alone, without locks.
// The worker reads the ring's slots and calls the operation's execute step;
// it never stores into the ring or any other collected reference. Only the
// main thread clears a completed slot, so a finished operation (and the
// buffer it holds) can be collected.
//
// The worker exists only while there is work: p_Enqueue starts it, and it
// ends when it has caught up with m_put. A worker that ended just before an
// enqueue is restarted by the next completion step: an operation is never
// lost, at the cost of up to one update of delay.
//
// Without a worker. Where the thread may not wait (BB_PLATFORM_CAN_WAIT
// false: the web) a ring is stepped (m_stepped): no worker is started, and
// each poll on the main thread steps the operations from m_run on, in
// order, before completing the executed ones. A step (p_Step) makes no call
// that waits; false means its call would have had to ("not yet"): the
// operation stays at m_run and is stepped again at the next poll, those
// behind it waiting their turn. An operation whose execute step never
// waits needs no step of its own: by default its step is its execute step.
// The indices move as with a worker, so the rest of the ring is the same.
//
// The registry. bb_asyncevent_UpdateAsyncEvents, called by the game's
// update, polls every registered source once; callbacks run inside it, on
// the main thread. A source may unregister itself while it is polled (a
// closed socket does, once its queues are idle); the poll does not skip the
// source that moves into its slot. A poll from inside a callback does
// nothing.
//
// Runtime errors: "AsyncQueue queue overflow!" (the 256th pending
// operation), "Async event source is already active" (registering twice).
#pragma once

#include <atomic>

#include "platform/platform.h"
#include "support/stack.h"
#include "support/thread.h"

class c_Socket;  // support/socket.h

// ---------------------------------------------------------------------------
// Interfaces and operations
// ---------------------------------------------------------------------------

class c_IAsyncEventSource : public virtual gc_interface {
 public:
  virtual void p_UpdateAsyncEvents() = 0;  // main thread, once per update
};

// One queued operation. Execute runs on the worker and may touch only the
// operation's own plain fields and native resources; Complete runs later on
// the main thread, in enqueue order.
class c_AsyncOp : public Object {
 public:
  virtual void p_Complete(c_Socket* source) = 0;
  virtual void p_Execute__UNSAFE__(c_Socket* source) = 0;
  // A stepped ring's execute step (above), on the main thread: true when
  // the operation is executed, false when it must be stepped again later.
  virtual bool p_Step(c_Socket* source);
};

// ---------------------------------------------------------------------------
// The ring
// ---------------------------------------------------------------------------

const int ASYNC_QUEUE_SLOTS = 256;

class c_AsyncQueue : public c_Thread, public virtual c_IAsyncEventSource {
 public:
  gc_ref<c_Socket> m_owner;      // passed to every execute and complete call
  Array<c_AsyncOp*> m_queue;     // ASYNC_QUEUE_SLOTS slots, allocated by m_new
  std::atomic<int> m_put{0};     // main thread writes (table above)
  std::atomic<int> m_get{0};     // main thread writes
  std::atomic<int> m_run{0};     // worker writes (the main thread when stepped)
  // No worker: the polls step the operations (above). Set where the
  // thread may not wait; a test may set it before the first enqueue.
  bool m_stepped = !BB_PLATFORM_CAN_WAIT;

  c_AsyncQueue* m_new(c_Socket* owner);
  void mark() override;

  // Stores the operation, advances m_put and starts the worker (none when
  // stepped). Raises
  // "AsyncQueue queue overflow!" when the ring was already full (the
  // operation has been stored and m_put has reached m_get by then).
  void p_Enqueue(c_AsyncOp* op);
  void Run__UNSAFE__() override;       // worker: executes until m_run == m_put
  // Main: restarts the worker if needed (or steps the operations), then
  // completes the executed ones in order.
  void p_UpdateAsyncEvents() override;

  // Main thread: no worker runs and every operation has been executed and
  // completed. Nothing of the queue can be touched by another thread then.
  bool p_Idle();
};

// ---------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------

// Stack of event sources (growth and NIL as the other stacks, stack.h).
class c_Stack3 : public BBStack<c_IAsyncEventSource*> {
 public:
  static c_IAsyncEventSource* m_NIL;  // null

  c_Stack3* m_new() { return this; }
  c_Stack3* m_new2(Array<c_IAsyncEventSource*> values) {
    PushRange(values, 0, values.Length());
    return this;
  }
  void p_Push7(c_IAsyncEventSource* value) { Push(value); }
  void p_Push8(Array<c_IAsyncEventSource*> values, int offset, int count) { PushRange(values, offset, count); }
  void p_Push9(Array<c_IAsyncEventSource*> values, int offset) {
    PushRange(values, offset, values.Length() - offset);
  }
  c_IAsyncEventSource* p_Get(int index) { return m_data[index]; }
  int p_Length2() { return m_length; }
  int p_Length(int n) { return SetLength(n); }
  bool p_Equals(c_IAsyncEventSource* lhs, c_IAsyncEventSource* rhs) { return lhs == rhs; }
  int p_Contains2(c_IAsyncEventSource* value);
  // Removes the first occurrence, keeping the order of the rest; 1 when found.
  int p_RemoveFirst(c_IAsyncEventSource* value);
};

extern gc_ref<c_Stack3> bb_asyncevent__sources;           // registered sources; empty at start
extern gc_ref<c_IAsyncEventSource> bb_asyncevent__current;  // the source being polled, or null

// Main thread. Raises "Async event source is already active" when the same
// source is registered already.
int bb_asyncevent_AddAsyncEventSource(c_IAsyncEventSource* source);
// Main thread. Unregisters the source (nothing when it is not registered);
// when it is the one being polled, the poll does not skip its successor.
int bb_asyncevent_RemoveAsyncEventSource(c_IAsyncEventSource* source);
// Main thread, once per game update: polls every registered source once.
// Does nothing when called from inside a poll.
int bb_asyncevent_UpdateAsyncEvents();

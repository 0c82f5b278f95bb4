// Worker threads: BBThread runs its body (Run__UNSAFE__) on a native thread
// of its own; c_Thread is the script-level class.
//
// Threads. Start, Result and the object itself belong to the main thread;
// only Run__UNSAFE__ (and what it calls) runs on the worker. The one word
// both sides write is _running:
//
//   value  meaning         written by
//   0      never started   construction
//   1      running         the main thread, in Start, before the thread exists
//   2      finished        the worker, as its very last access to the object
//
// The worker's store of 2 is a release and IsRunning's load an acquire, so
// whatever the body wrote is visible to the main thread once it sees 2, and
// the main thread may then reuse or drop the object.
//
// Native threads are POSIX threads created detached: nobody joins them, and
// a thread that ends frees its own resources. If one cannot be created the
// program prints "CreateThread failed!" and exits with status -1.
//
// Collected objects and strings. A worker never allocates collected objects,
// never stores into a gc_ref (the barrier edits the collector's lists) and
// never copies a String handle (counts are not atomic): it copies the text
// it needs with Strdup. SetResult, called by the body, stores without the
// barrier; the object it hands over must be one the main thread still holds
// (as _LoadAsync's buffer is), and Result() on the main thread passes it
// through the barrier.
#pragma once

#include <atomic>
#include <string>

#include "runtime/object.h"

class BBThread : public Object {
 public:
  std::atomic<int> _running{0};          // 0 never started, 1 running, 2 finished (table above)
  std::atomic<Object*> _result{nullptr};  // cleared by Start, set by the body through SetResult

  void mark() override;

  // Main thread. Does nothing while running; otherwise clears the result,
  // sets state 1 and creates a detached native thread running the body.
  virtual void Start();
  virtual bool IsRunning();                 // _running == 1
  virtual Object* Result();                 // main thread: the body's result, through the barrier
  virtual void SetResult(Object* result);   // the body's hand-over (see above)
  virtual void Run__UNSAFE__();             // the body, on the worker; nothing here

  // A private copy of a string's code units for use on another thread: it
  // reads the units and never touches the string's reference count.
  static std::u16string Strdup(const String& text);
};

class c_Thread : public BBThread {
 public:
  c_Thread* m_new() { return this; }
};

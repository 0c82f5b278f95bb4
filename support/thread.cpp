// Worker threads. See thread.h for who writes what.
#include "support/thread.h"

#include <cstdlib>

#include "platform/platform.h"
#include "runtime/debug.h"

// ---------------------------------------------------------------------------
// BBThread
// ---------------------------------------------------------------------------

void BBThread::mark() { gc_mark_q(_result.load(std::memory_order_acquire)); }

// The native thread's entry: the body, then state 2 as the last access.
static void ThreadEntry(void* arg) {
  BBThread* thread = static_cast<BBThread*>(arg);
  thread->Run__UNSAFE__();
  thread->_running.store(2, std::memory_order_release);
}

void BBThread::Start() {
  if (_running.load(std::memory_order_acquire) == 1) return;
  _result.store(nullptr, std::memory_order_relaxed);
  // Release: the new thread sees everything stored before Start.
  _running.store(1, std::memory_order_release);
  if (!bb_platform_StartThread(ThreadEntry, this)) {
    bbPrint("CreateThread failed!");
    exit(-1);
  }
}

bool BBThread::IsRunning() { return _running.load(std::memory_order_acquire) == 1; }

Object* BBThread::Result() {
  Object* result = _result.load(std::memory_order_acquire);
  gc_mark_q(result);  // the worker stored it without the barrier
  return result;
}

void BBThread::SetResult(Object* result) { _result.store(result, std::memory_order_release); }

void BBThread::Run__UNSAFE__() {}

std::u16string BBThread::Strdup(const String& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.Data()), static_cast<size_t>(text.Length()));
}

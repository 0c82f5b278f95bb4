// Starts the object runtime and its collector once per fuzzing process,
// before the first input that needs them.
#pragma once

#include "runtime/gc.h"

inline void FuzzStartRuntime() {
  static const bool started = [] {
    gc_init1();
    bbInit();
    gc_init2();
    return true;
  }();
  (void)started;
}

// The process entry: everything starts in the host.
#include "runtime/gc.h"

int main() {
  // Until the host exists the program only starts its runtime.
  gc_init1();
  bbInit();
  gc_init2();
  return 0;
}

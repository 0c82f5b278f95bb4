// What the desktop sides (Linux, Windows) share beyond names: their loop,
// which may simply run, since their thread may wait.
#include "platform/platform.h"

void bb_platform_RunPasses(bool (*pass)(void*), void* arg) {
  while (pass(arg)) {
  }
}

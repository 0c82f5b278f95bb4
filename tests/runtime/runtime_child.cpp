// runtime_child <action> [argument]
//   error <message>   bbError(message)
//   print             bbPrint of "caf" + U+00E9
//   signal <number>   raise the signal with the runtime's handler installed
//   index             read past the end of an array
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "runtime/object.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* action = argv[1];
  const char* arg = argc > 2 ? argv[2] : "";
  if (!strcmp(action, "error")) bbError(String(arg));
  if (!strcmp(action, "print")) {
    const Char text[] = {'c', 'a', 'f', 0xe9};
    bbPrint(String(text, 4));
    return 0;
  }
  if (!strcmp(action, "signal")) {
    signal(SIGSEGV, sighandler);
    signal(SIGILL, sighandler);
    signal(SIGFPE, sighandler);
    raise(atoi(arg));
    return 3;
  }
  if (!strcmp(action, "index")) {
    Array<int> a(3);
    return a[atoi(arg)];
  }
  return 2;
}

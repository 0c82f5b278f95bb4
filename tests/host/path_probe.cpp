// Prints the text of kavrin://data/probe.txt as the real host finds it:
// the data folder beside this executable. The file-path tests copy it into
// folders with odd names.
#include <cstdio>

#include "tests/fixtures/test_host.h"

int main() {
  BBTestHost host;
  String text = host.LoadString("kavrin://data/probe.txt");
  fputs(text.ToUtf8().c_str(), stdout);
  return text.Length() > 0 ? 0 : 1;
}

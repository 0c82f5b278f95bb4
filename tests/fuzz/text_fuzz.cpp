// Fuzz target: the text decoder (String::Load and String::FromBytes) on
// arbitrary bytes: byte-order marks, UTF-8 and UTF-16 of any length. Load
// and FromBytes agree; a UTF-16 text has (length - 2) / 2 units; any other
// text has no more units than bytes; and a decoded text, written as UTF-8
// and decoded again, is the same text.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/gc.h"
#include "tests/fuzz/fuzz_runtime.h"
#include "runtime/object.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartRuntime();
  if (size > 1 << 20) return 0;
  const int n = static_cast<int>(size);

  const String s = String::FromBytes(data, n);
  FILE* f = FuzzFile(data, size);
  if (!f) return 0;
  const String loaded = String::Load(f);
  fclose(f);
  if (loaded != s) abort();

  const bool utf16 = n >= 2 && ((data[0] == 0xfe && data[1] == 0xff) || (data[0] == 0xff && data[1] == 0xfe));
  if (utf16 ? s.Length() != (n - 2) / 2 : s.Length() > n) abort();
  if (utf16) {
    const bool big = data[0] == 0xfe;
    for (int i = 0; i < s.Length(); ++i) {
      const int a = data[2 + 2 * i], b = data[3 + 2 * i];
      if (s[i] != (big ? a << 8 | b : b << 8 | a)) abort();
    }
  }

  // UTF-8 output never starts with a UTF-16 mark; a leading U+FEFF would
  // come back as the UTF-8 mark, which the decoder skips.
  const std::string utf8 = s.ToUtf8();
  if (s.Length() == 0 || s[0] != 0xfeff) {
    const String again = String::FromBytes(reinterpret_cast<const unsigned char*>(utf8.data()),
                                           static_cast<int>(utf8.size()));
    if (again != s) abort();
  }
  return 0;
}

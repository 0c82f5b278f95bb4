// The mapping between code-unit paths and the bytes of a system name
// (platform.h), the same on every side: the POSIX side names its files
// with these bytes, the Win32 side hands UTF-16 to the system directly and
// uses the bytes only where text leaves the program as UTF-8.
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

namespace {

const char16_t kEscapeBase = 0xdc00;  // a stray byte b is kept as U+DC00 + b

// Length of the valid UTF-8 sequence at p[0..n), or 0 if it is not one.
// Overlong forms, surrogates and code points above U+10FFFF are invalid.
int SequenceLength(const unsigned char* p, size_t n) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (n < static_cast<size_t>(length) || p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::u16string bb_platform_NameFromNative(const std::string& name) {
  std::u16string out;
  out.reserve(name.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
  size_t n = name.size();
  for (size_t i = 0; i < n;) {
    int length = SequenceLength(p + i, n - i);
    char32_t c;
    switch (length) {
      case 1: c = p[i]; break;
      case 2: c = (p[i] & 0x1fu) << 6 | (p[i + 1] & 0x3fu); break;
      case 3: c = (p[i] & 0x0fu) << 12 | (p[i + 1] & 0x3fu) << 6 | (p[i + 2] & 0x3fu); break;
      case 4:
        c = (p[i] & 0x07u) << 18 | (p[i + 1] & 0x3fu) << 12 | (p[i + 2] & 0x3fu) << 6 |
            (p[i + 3] & 0x3fu);
        break;
      default:
        out += static_cast<char16_t>(kEscapeBase + p[i]);
        ++i;
        continue;
    }
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(length);
  }
  return out;
}

std::string bb_platform_NativeName(const std::u16string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    char32_t c = path[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < path.size() && path[i + 1] >= 0xdc00 &&
        path[i + 1] < 0xe000) {
      c = 0x10000 + ((c - 0xd800) << 10) + (path[++i] - 0xdc00);
    } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xff) {
      out += static_cast<char>(c - kEscapeBase);
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

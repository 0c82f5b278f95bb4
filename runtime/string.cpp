// String: representation management, operations and file decoding.
#include "runtime/string.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "runtime/array.h"
#include "runtime/debug.h"

// Shared representation of every empty string: Rep::alloc returns it for any length of zero or
// less, so empty strings never reach malloc.
String::Rep String::nullRep = {1, 0};

// ---------------------------------------------------------------------------
// Representations
// ---------------------------------------------------------------------------

void String::Rep::release() {
  // nullRep is static storage, not malloc'd, so it is skipped even if its count reaches zero;
  // every other Rep is freed by its last owner.
  if (--refs == 0 && this != &nullRep) free(this);
}

// A new Rep has refs 0 and uninitialised units; the String that takes it calls retain(), so one
// owner leaves it at 1.
String::Rep* String::Rep::alloc(int length) {
  if (length <= 0) return &nullRep;
  Rep* r = static_cast<Rep*>(malloc(sizeof(Rep) + sizeof(Char) * static_cast<size_t>(length)));
  if (!r) bbError("Out of memory for a string");
  r->refs = 0;
  r->length = length;
  return r;
}

String::String() : rep_(&nullRep) { rep_->retain(); }

String::String(const char* cstr) : String(cstr, cstr ? static_cast<int>(strlen(cstr)) : 0) {}

// Each byte becomes one unit of the same value (Latin-1), so no byte sequence is rejected.
String::String(const char* bytes, int length) : rep_(Rep::alloc(length)) {
  for (int i = 0; i < length; ++i) rep_->data[i] = static_cast<unsigned char>(bytes[i]);
  rep_->retain();
}

String::String(const Char* data, int length) : rep_(Rep::alloc(length)) {
  if (length > 0) memcpy(rep_->data, data, sizeof(Char) * static_cast<size_t>(length));
  rep_->retain();
}

// The 16-byte buffer holds the longest int, "-2147483648" (11 characters), with its terminator; n
// is the character count that snprintf reports.
String::String(int value) {
  char buf[16];
  int n = snprintf(buf, sizeof buf, "%i", value);
  rep_ = Rep::alloc(n);
  for (int i = 0; i < n; ++i) rep_->data[i] = static_cast<Char>(buf[i]);
  rep_->retain();
}

String::String(Rep* rep) : rep_(rep) { rep_->retain(); }

String::String(const String& s) : rep_(s.rep_) { rep_->retain(); }

String::~String() { rep_->release(); }

String& String::operator=(const String& s) {
  s.rep_->retain();  // before the release, so self-assignment is safe
  rep_->release();
  rep_ = s.rep_;
  return *this;
}

// ---------------------------------------------------------------------------
// Comparison and searching
// ---------------------------------------------------------------------------

bool String::operator==(const String& s) const {
  // Strings sharing a Rep, including any two empty ones, are equal without comparing units.
  if (rep_ == s.rep_) return true;
  return Length() == s.Length() &&
         memcmp(Data(), s.Data(), sizeof(Char) * static_cast<size_t>(Length())) == 0;
}

// Returns the difference of the first unequal units, else the length difference: "abc" against
// "abd" gives -1, "ab" against "abc" gives -1, equal strings give 0.
int String::Compare(const String& s) const {
  int n = Length() < s.Length() ? Length() : s.Length();
  for (int i = 0; i < n; ++i) {
    if (Data()[i] != s.Data()[i]) return Data()[i] - s.Data()[i];
  }
  return Length() - s.Length();
}

// Compares sub.Length() units at offset at; callers must check first that they fit inside s.
static bool UnitsAt(const String& s, int at, const String& sub) {
  return memcmp(s.Data() + at, sub.Data(), sizeof(Char) * static_cast<size_t>(sub.Length())) == 0;
}

bool String::StartsWith(const String& prefix) const {
  return prefix.Length() <= Length() && UnitsAt(*this, 0, prefix);
}

bool String::EndsWith(const String& suffix) const {
  return suffix.Length() <= Length() && UnitsAt(*this, Length() - suffix.Length(), suffix);
}

// Scans forward from start, clamped to 0; an empty sub matches at start while start is at most
// Length(). Returns -1 when nothing matches.
int String::Find(const String& sub, int start) const {
  if (start < 0) start = 0;
  for (int i = start; i + sub.Length() <= Length(); ++i) {
    if (UnitsAt(*this, i, sub)) return i;
  }
  return -1;
}

// Starts at the last offset where sub fits and moves toward 0; if sub is longer than this string
// the loop never runs and the result is -1.
int String::FindLast(const String& sub) const {
  for (int i = Length() - sub.Length(); i >= 0; --i) {
    if (UnitsAt(*this, i, sub)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Building new strings
// ---------------------------------------------------------------------------

String String::operator+(const String& s) const {
  // An empty operand returns the other string, sharing its Rep instead of copying.
  if (s.Length() == 0) return *this;
  if (Length() == 0) return s;
  Rep* r = Rep::alloc(Length() + s.Length());
  memcpy(r->data, Data(), sizeof(Char) * static_cast<size_t>(Length()));
  memcpy(r->data + Length(), s.Data(), sizeof(Char) * static_cast<size_t>(s.Length()));
  return String(r);
}

// Negative bounds count from the end: on "hello", Slice(-3, -1) makes from 2 and to 4, giving
// "ll". Positive bounds are clamped to the length.
String String::Slice(int from, int to) const {
  int len = Length();
  if (from < 0) {
    from += len;
    if (from < 0) from = 0;
  } else if (from > len) {
    from = len;
  }
  if (to < 0) {
    to += len;
  } else if (to > len) {
    to = len;
  }
  // A to that is still negative after adding len also lands here, giving the empty string.
  if (to < from) return String();
  // Slicing the whole string shares this Rep.
  if (from == 0 && to == len) return *this;
  return String(Data() + from, to - from);
}

String String::Replace(const String& find, const String& with) const {
  // An empty search string matches nowhere: the text comes back unchanged.
  if (find.Length() == 0) return *this;
  // The first pass counts matches so the result can be allocated once. Each search resumes after
  // the previous match, so matches never overlap.
  int count = 0;
  for (int i = Find(find); i != -1; i = Find(find, i + find.Length())) ++count;
  if (count == 0) return *this;

  // Each match changes the length by the difference of the two lengths: "a-b-c" with "-" replaced
  // by "--" has 2 matches and becomes 5 + 2 × 1 = 7 units.
  Rep* r = Rep::alloc(Length() + count * (with.Length() - find.Length()));
  Char* out = r->data;
  int done = 0;
  // The second pass finds the same matches as the first, copying the text between them, then the
  // replacement.
  for (int i = Find(find); i != -1; i = Find(find, done)) {
    memcpy(out, Data() + done, sizeof(Char) * static_cast<size_t>(i - done));
    out += i - done;
    memcpy(out, with.Data(), sizeof(Char) * static_cast<size_t>(with.Length()));
    out += with.Length();
    done = i + find.Length();
  }
  // Copies the tail after the last match.
  memcpy(out, Data() + done, sizeof(Char) * static_cast<size_t>(Length() - done));
  return String(r);
}

Array<String> String::Split(const String& separator) const {
  // An empty separator splits into one string per unit.
  if (separator.Length() == 0) {
    Array<String> units(Length());
    for (int i = 0; i < Length(); ++i) units[i] = String(Data() + i, 1);
    return units;
  }
  int count = 0;
  // Count + 1 pieces: "a,b,,c" split on "," has 3 separators and gives "a", "b", "" and "c";
  // separators at either end give empty first or last pieces.
  for (int i = Find(separator); i != -1; i = Find(separator, i + separator.Length())) ++count;
  Array<String> pieces(count + 1);
  if (count == 0) {
    pieces[0] = *this;
    return pieces;
  }
  int start = 0, k = 0;
  for (int i = Find(separator); i != -1; i = Find(separator, start)) {
    pieces[k++] = Slice(start, i);
    start = i + separator.Length();
  }
  pieces[k] = Slice(start);
  return pieces;
}

// This string is the separator. One piece is returned shared; none gives the empty string.
String String::Join(Array<String> pieces) const {
  int n = pieces.Length();
  if (n == 0) return String();
  if (n == 1) return pieces[0];
  // Separators go between pieces: ", " joining 3 one-unit pieces needs 2 × 2 + 3 = 7 units.
  int total = Length() * (n - 1);
  for (int i = 0; i < n; ++i) total += pieces[i].Length();
  Rep* r = Rep::alloc(total);
  Char* out = r->data;
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      memcpy(out, Data(), sizeof(Char) * static_cast<size_t>(Length()));
      out += Length();
    }
    memcpy(out, pieces[i].Data(), sizeof(Char) * static_cast<size_t>(pieces[i].Length()));
    out += pieces[i].Length();
  }
  return String(r);
}

int String::ToInt() const {
  char buf[64];
  // At most 63 units are converted, each reduced to its low byte; atoi reads an optional sign and
  // digits and stops at the first other character.
  int n = Length() < 63 ? Length() : 63;
  for (int i = 0; i < n; ++i) buf[i] = static_cast<char>(Data()[i] & 0xff);
  buf[n] = 0;
  return atoi(buf);
}

// Maps each unit; shares this string when nothing changes.
template <class F>
static String MapUnits(const String& s, F map) {
  // Skips the units the mapping leaves unchanged; if it reaches the end, the string is returned
  // shared and nothing is allocated.
  int i = 0;
  while (i < s.Length() && static_cast<Char>(map(s[i])) == s[i]) ++i;
  if (i == s.Length()) return s;
  String::Rep* r = String::Rep::alloc(s.Length());
  for (int k = 0; k < s.Length(); ++k) r->data[k] = static_cast<Char>(map(s[k]));
  return String(r);
}

String String::ToLower() const {
  return MapUnits(*this, [](int c) { return static_cast<int>(towlower(static_cast<wint_t>(c))); });
}

String String::ToUpper() const {
  return MapUnits(*this, [](int c) { return static_cast<int>(towupper(static_cast<wint_t>(c))); });
}

// ---------------------------------------------------------------------------
// Decoding and encoding
// ---------------------------------------------------------------------------

// Strict UTF-8 of one to three bytes per unit; false on any broken rule.
static bool DecodeUtf8(const unsigned char* p, int n, String::Rep* out, int* units) {
  int k = 0;
  for (int i = 0; i < n;) {
    // Lead byte 0xC3 with continuation 0xA9 decodes as ((0x03 << 6) | 0x29) = 0xE9.
    int c = p[i];
    if (c < 0x80) {
      out->data[k++] = static_cast<Char>(c);
      i += 1;
    } else if ((c & 0xe0) == 0xc0) {
      if (i + 1 >= n || (p[i + 1] & 0xc0) != 0x80) return false;
      out->data[k++] = static_cast<Char>(((c & 0x1f) << 6) | (p[i + 1] & 0x3f));
      i += 2;
    } else if ((c & 0xf0) == 0xe0) {
      if (i + 2 >= n || (p[i + 1] & 0xc0) != 0x80 || (p[i + 2] & 0xc0) != 0x80) return false;
      out->data[k++] =
          static_cast<Char>(((c & 0x0f) << 12) | ((p[i + 1] & 0x3f) << 6) | (p[i + 2] & 0x3f));
      i += 3;
    } else {
      return false;  // a stray continuation byte or a four-byte lead
    }
  }
  *units = k;
  return true;
}

// A leading FE FF selects big-endian UTF-16 and FF FE little-endian; otherwise the bytes are read
// as UTF-8 after an optional EF BB BF mark is dropped.
String String::FromBytes(const unsigned char* p, int n) {
  if (n <= 0) return String();
  if (n >= 2 && ((p[0] == 0xfe && p[1] == 0xff) || (p[0] == 0xff && p[1] == 0xfe))) {
    bool big = p[0] == 0xfe;
    int units = (n - 2) / 2;  // a final odd byte is ignored
    Rep* r = Rep::alloc(units);
    for (int i = 0; i < units; ++i) {
      int a = p[2 + 2 * i], b = p[3 + 2 * i];
      // FE FF 00 41 has n 4, so one unit, 0x0041.
      r->data[i] = static_cast<Char>(big ? (a << 8) | b : (b << 8) | a);
    }
    return String(r);
  }
  if (n > 2 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf) {
    p += 3;
    n -= 3;
  }
  if (n == 0) return String();
  // UTF-8 never yields more units than bytes: decode into a block of n and
  // copy out the used part.
  Rep* r = Rep::alloc(n);
  int units = 0;
  if (!DecodeUtf8(p, n, r, &units)) {
    // Text that is not strict UTF-8 is read as Latin-1, one unit per byte, which fills the whole
    // block.
    for (int i = 0; i < n; ++i) r->data[i] = p[i];
    units = n;
  }
  if (units == n) return String(r);
  // Fewer units than bytes: the used part is copied into a Rep of the right size, and the
  // oversized block, never owned by a String, is freed by giving it one reference and releasing
  // it.
  String s(r->data, units);
  r->refs = 1;
  r->release();
  return s;
}

// Reads until fread returns less than a full block, at end of file or on a read error, then
// decodes all bytes at once.
String String::Load(FILE* file) {
  std::string bytes;
  char block[4096];
  for (;;) {
    size_t n = fread(block, 1, sizeof block, file);
    bytes.append(block, n);
    if (n < sizeof block) break;
  }
  return FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string String::ToUtf8() const {
  std::string out;
  out.reserve(static_cast<size_t>(Length()));
  for (int i = 0; i < Length(); ++i) {
    int c = Data()[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Unit 0xE9 becomes 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// Keeps only the low byte of each unit.
std::string String::ToLatin1() const {
  std::string out(static_cast<size_t>(Length()), '\0');
  for (int i = 0; i < Length(); ++i) out[static_cast<size_t>(i)] = static_cast<char>(Data()[i] & 0xff);
  return out;
}

// ---------------------------------------------------------------------------
// Raw storage
// ---------------------------------------------------------------------------

void t_create(int n, String* storage) {
  // Constructs strings in place in raw storage; t_destroy runs the destructors, releasing each
  // Rep, and does not free the storage itself.
  for (int i = 0; i < n; ++i) new (&storage[i]) String();
}

void t_create(int n, String* storage, const String* source) {
  for (int i = 0; i < n; ++i) new (&storage[i]) String(source[i]);
}

void t_destroy(int n, String* storage) {
  for (int i = 0; i < n; ++i) storage[i].~String();
}

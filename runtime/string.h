// String: the system's one text type.
//
// An immutable sequence of UTF-16 code units with value semantics. A handle
// holds one pointer to a reference-counted String::Rep (one malloc block:
// count, length, then the units, no terminating zero). Every empty string,
// whatever produced it, refers to the one static String::nullRep, which is
// counted like any other but never freed.
//
// Strings are not collected objects: the last handle frees the block at
// once and the collector never traces them. Counts are changed without
// atomics, so a string may cross threads only as a copy of its text.
//
// Operations that can share instead of allocate do (copies, concatenation
// with an empty side, whole-range slices, case mapping without changes,
// joining one piece, replacing nothing); the others size their result first
// and allocate once. When the C heap cannot hold a new string, the program
// stops with a runtime error: text is never silently cut.
#pragma once

#include <cstdio>
#include <string>

typedef unsigned short Char;  // one UTF-16 code unit

template <class T> class Array;

class String {
 public:
  struct Rep {
    int refs;       // handles referring to this block
    int length;     // code units
    Char data[];    // `length` units, no terminator

    void retain() { ++refs; }
    void release();
    static Rep* alloc(int length);  // refs 0; nullRep for length 0
  };
  static Rep nullRep;

  String();
  String(const char* cstr);                 // one unit per byte (ASCII text)
  String(const char* bytes, int length);    // one unit per byte
  String(const Char* data, int length);     // copies `length` units
  String(int value);                        // decimal, as "%i"
  explicit String(Rep* rep);                // adopts a block (adds a reference)
  String(const String& s);
  ~String();
  String& operator=(const String& s);

  int Length() const { return rep_->length; }
  int operator[](int index) const { return rep_->data[index]; }
  const Char* Data() const { return rep_->data; }
  Rep* GetRep() const { return rep_; }

  bool operator==(const String& s) const;
  bool operator!=(const String& s) const { return !(*this == s); }
  bool operator<(const String& s) const { return Compare(s) < 0; }
  int Compare(const String& s) const;  // unit-wise; a prefix orders first

  String operator+(const String& s) const;
  String& operator+=(const String& s) { return *this = *this + s; }

  String Slice(int from) const { return Slice(from, Length()); }
  String Slice(int from, int to) const;
  bool StartsWith(const String& prefix) const;
  bool EndsWith(const String& suffix) const;
  int Find(const String& sub, int start = 0) const;
  int FindLast(const String& sub) const;
  bool Contains(const String& sub) const { return Find(sub) != -1; }
  String Replace(const String& find, const String& with) const;
  Array<String> Split(const String& separator) const;
  String Join(Array<String> pieces) const;
  int ToInt() const;
  String ToLower() const;
  String ToUpper() const;

  // Reads a file from its current position to its end and decodes it:
  // UTF-16 with either byte-order mark, else UTF-8 (an EF BB BF mark is
  // skipped), falling back to one unit per byte when the UTF-8 is invalid.
  static String Load(FILE* file);
  // Decodes bytes by the same rules as Load.
  static String FromBytes(const unsigned char* bytes, int length);

  // Edges to C libraries.
  std::string ToUtf8() const;     // each unit on its own: 1, 2 or 3 bytes
  std::string ToLatin1() const;   // the low byte of each unit
  std::u16string ToUtf16() const { return std::u16string(reinterpret_cast<const char16_t*>(Data()), Length()); }

 private:
  Rep* rep_;
};

// Raw storage of strings inside collected arrays.
void t_create(int n, String* storage);
void t_create(int n, String* storage, const String* source);
void t_destroy(int n, String* storage);

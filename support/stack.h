// Growable stacks: an element array whose length is the capacity, and the
// number of elements in use.
//
// BBStack<T, Derived> holds the one algorithm; each element type the
// program needs is its own class deriving from it, with the names its
// callers use (the push family is numbered per class):
//
//   class           element                   NIL           push names
//   c_Stack         c_DisplayMode*  (app.h)   null          p_Push  p_Push2 p_Push3
//   c_Stack2        String                    m_NIL ("")    p_Push4 p_Push5 p_Push6
//   c_StringStack   String, adds p_Join       as c_Stack2
//   c_Stack3        c_IAsyncEventSource*      m_NIL (null)  p_Push7 p_Push8 p_Push9
//                   (asyncevent.h)
//
// Capacity grows to length * 2 + 10 (0, 10, 30, 70, 150, ...). Slots from
// m_length up to the capacity always hold NIL, so nothing unused stays
// reachable. Main thread only.
#pragma once

#include "runtime/object.h"

template <class T>
class BBStack : public Object {
 public:
  Array<T> m_data;  // capacity = m_data.Length()
  int m_length = 0; // elements in use

  void mark() override { gc_mark_q(m_data); }

  // Array(n) already fills new slots with NIL: zero, null or "".
  void Push(T value) {
    if (m_length == m_data.Length()) m_data = m_data.Resize(m_length * 2 + 10);
    m_data[m_length++] = value;
  }
  void PushRange(Array<T> values, int offset, int count) {
    for (int i = 0; i < count; ++i) Push(values[offset + i]);
  }
  Array<T> ToArray() const {
    Array<T> r(m_length);
    for (int i = 0; i < m_length; ++i) r[i] = m_data[i];
    return r;
  }
  int SetLength(int n) {
    if (n < m_length) {
      for (int i = n; i < m_length; ++i) m_data[i] = T();
    } else if (n > m_data.Length()) {
      m_data = m_data.Resize(m_length * 2 + 10 > n ? m_length * 2 + 10 : n);
    }
    m_length = n;
    return n;
  }
  void Clear() {
    for (int i = 0; i < m_length; ++i) m_data[i] = T();
    m_length = 0;
  }
};

class c_Stack2 : public BBStack<String> {
 public:
  static String m_NIL;

  c_Stack2* m_new() { return this; }
  c_Stack2* m_new2(Array<String> values) {
    PushRange(values, 0, values.Length());
    return this;
  }
  void p_Push4(String value) { Push(value); }
  void p_Push5(Array<String> values, int offset, int count) { PushRange(values, offset, count); }
  void p_Push6(Array<String> values, int offset) { PushRange(values, offset, values.Length() - offset); }
  Array<String> p_ToArray() { return ToArray(); }
  String p_Get(int index) { return m_data[index]; }
  int p_Length2() { return m_length; }
  int p_Length(int n) { return SetLength(n); }
  void p_Clear() { Clear(); }
};

class c_StringStack : public c_Stack2 {
 public:
  c_StringStack* m_new(Array<String> values) {
    c_Stack2::m_new2(values);
    return this;
  }
  c_StringStack* m_new2() { return this; }
  String p_Join(String separator) { return separator.Join(p_ToArray()); }
};

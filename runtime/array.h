// Array<T>: a collected array of fixed length.
//
// The handle is one plain pointer to an Array<T>::Rep, a gc_object holding
// the length and the elements inline. Each element type has one static empty
// representation (colour 3: never listed, traced or freed) that every empty
// array of that type refers to, so a new array of length 0 allocates nothing.
//
// Elements that are object pointers are stored as gc_ref<T>, so storing into
// an element passes the write barrier; assigning a handle into a global or a
// field passes it too. String elements are released when the array dies.
//
// Indices are the caller's to keep in range; builds with HW_CHECKS stop with
// the runtime error "Array index out of range" instead of corrupting memory.
#pragma once

#include <cstring>
#include <initializer_list>
#include <new>

#include "runtime/debug.h"
#include "runtime/gc.h"
#include "runtime/string.h"

template <class T>
struct gc_elem {
  typedef T type;
};
template <class T>
struct gc_elem<T*> {
  typedef gc_ref<T> type;
};

template <class T>
class Array {
 public:
  typedef typename gc_elem<T>::type Elem;

  struct Rep : gc_object {
    int length;  // elements; they follow the header at the next 8-byte boundary

    Rep() {}
    constexpr explicit Rep(gc_static_tag tag) : gc_object(tag), length(0) {}
    ~Rep() override {
      if constexpr (std::is_same_v<T, String>) t_destroy(length, data());
    }
    void mark() override {
      if constexpr (std::is_pointer_v<T>) {
        for (int i = 0; i < length; ++i) gc_mark_q(data()[i].get());
      }
    }
    Elem* data() { return reinterpret_cast<Elem*>(this + 1); }

    static Rep nullRep;
  };
  static_assert(alignof(Elem) <= alignof(Rep) && sizeof(Rep) % alignof(Elem) == 0);

  Array() : rep_(&Rep::nullRep) {}
  explicit Array(int length) : rep_(Allocate(length)) {}
  Array(std::initializer_list<T> values) : rep_(Allocate(static_cast<int>(values.size()))) {
    int i = 0;
    for (const T& v : values) rep_->data()[i++] = v;
  }
  Array(const Array& a) : rep_(a.rep_) { gc_mark_q(rep_); }
  Array& operator=(const Array& a) {
    gc_mark_q(a.rep_);
    rep_ = a.rep_;
    return *this;
  }

  int Length() const { return rep_->length; }
  Elem& operator[](int index) const {
#ifdef HW_CHECKS
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(rep_->length)) {
      bbError("Array index out of range");
    }
#endif
    return rep_->data()[index];
  }
  Elem* Data() const { return rep_->data(); }

  // A new array of n elements: the first ones copied, the rest zero.
  Array Resize(int n) const {
    Array r(n);
    int keep = n < Length() ? n : Length();
    for (int i = 0; i < keep; ++i) r.rep_->data()[i] = rep_->data()[i];
    return r;
  }

  bool operator==(const Array& a) const { return rep_ == a.rep_; }
  bool operator!=(const Array& a) const { return rep_ != a.rep_; }
  Rep* GetRep() const { return rep_; }

 private:
  static Rep* Allocate(int length) {
    if (length <= 0) return &Rep::nullRep;
    if (length > (0x7fffffff - static_cast<int>(sizeof(Rep))) / static_cast<int>(sizeof(Elem))) {
      bbError("Array too large");
    }
    int bytes = static_cast<int>(sizeof(Rep)) + length * static_cast<int>(sizeof(Elem));
    Rep* r = new (gc_object_alloc(bytes)) Rep();
    r->length = length;
    if constexpr (std::is_same_v<T, String>) {
      t_create(length, r->data());
    } else {
      // 0, 0.0f, false and null are all zero bytes.
      memset(static_cast<void*>(r->data()), 0, sizeof(Elem) * static_cast<size_t>(length));
    }
    return r;
  }

  Rep* rep_;
};

template <class T>
constinit typename Array<T>::Rep Array<T>::Rep::nullRep{gc_static_tag{}};

template <class T>
inline void gc_mark_q(const Array<T>& a) {
  gc_mark_q(static_cast<gc_object*>(a.GetRep()));
}

// The roots of the class tree: Object, ThrowableObject and gc_interface.
//
// Object is the base of every script class (c_App, c_Image, ...). Classes
// that hold object references store them in gc_ref<T> fields and override
// mark() to queue each one, those of their bases included (call the base's
// mark()). A class implements an interface by deriving virtually from it.
#pragma once

#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

class Object : public gc_object {
 public:
  virtual bool Equals(Object* other) { return this == other; }
  virtual int Compare(Object* other) {
    return static_cast<int>(reinterpret_cast<char*>(this) - reinterpret_cast<char*>(other));
  }
  virtual String debug() { return "+Object\n"; }
};

// Base of the objects script code throws; the host catches them by pointer.
class ThrowableObject : public Object {};

// Root of every interface; not collected itself.
class gc_interface {
 public:
  virtual ~gc_interface() {}
};

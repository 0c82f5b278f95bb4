// Arrays: the shared empty representation, zero filling, resizing and the
// lifetime of String elements.
#include <gtest/gtest.h>

#include "runtime/object.h"

namespace {

TEST(Array, EmptyArraysShareOneStaticRep) {
  int before = gc_alloced_bytes;
  Array<int> a, b(0), c = Array<int>(5).Resize(0);
  EXPECT_TRUE(a == b && b == c);
  EXPECT_EQ(a.GetRep(), &Array<int>::Rep::nullRep);
  EXPECT_EQ(Array<float>().Length(), 0);
  EXPECT_EQ(gc_alloced_bytes - before, 56);  // only the length-5 array: 32 + 5 * 4, rounded
  EXPECT_EQ(a.GetRep()->flags & 3, 3);
}

TEST(Array, NewArraysAreZeroAndResizeKeepsThePrefix) {
  Array<int> a(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], 0);
  a[0] = 7;
  a[2] = 9;
  Array<int> grown = a.Resize(5);
  EXPECT_EQ(grown.Length(), 5);
  EXPECT_EQ(grown[0], 7);
  EXPECT_EQ(grown[2], 9);
  EXPECT_EQ(grown[4], 0);
  Array<int> shrunk = a.Resize(2);
  EXPECT_EQ(shrunk.Length(), 2);
  EXPECT_EQ(shrunk[0], 7);
  EXPECT_EQ(a.Length(), 3);  // the original is unchanged
  Array<Object*> refs(2);
  EXPECT_EQ(refs[1].get(), nullptr);
  Array<bool> flags = {true, false};
  EXPECT_TRUE(flags[0]);
}

TEST(Array, StringElementsAreReleasedOnceWhenTheArrayDies) {
  String text("shared");
  int refs = text.GetRep()->refs;
  {
    Array<String> a(3);
    EXPECT_EQ(a[2].GetRep(), &String::nullRep);
    a[0] = text;
    a[1] = text;
    EXPECT_EQ(text.GetRep()->refs, refs + 2);
  }
  // Unreachable now; two cycles and a flush destroy it for certain.
  gc_collect_all();
  gc_collect_all();
  gc_flush_free(0x7fffffff);
  EXPECT_EQ(text.GetRep()->refs, refs);
}

TEST(Object, EqualsIsIdentity) {
  Object* a = new Object;
  Object* b = new Object;
  EXPECT_TRUE(a->Equals(a));
  EXPECT_FALSE(a->Equals(b));
  EXPECT_EQ(a->Compare(a), 0);
  EXPECT_EQ(a->debug(), String("+Object\n"));
}

}  // namespace

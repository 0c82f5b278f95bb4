// Stacks: growth schedule, NIL in unused slots, copies, joining.
#include "support/stack.h"

#include <gtest/gtest.h>

namespace {

TEST(Stack, CapacityGrowsAsLengthTimesTwoPlusTen) {
  c_Stack2* s = (new c_Stack2)->m_new();
  const struct {
    int pushes;
    int capacity;
  } steps[] = {{1, 10}, {10, 10}, {11, 30}, {30, 30}, {31, 70}, {71, 150}};
  int pushed = 0;
  for (auto step : steps) {
    while (pushed < step.pushes) s->p_Push4(String(pushed++));
    EXPECT_EQ(s->m_data.Length(), step.capacity) << step.pushes << " pushes";
  }
  EXPECT_EQ(s->p_Get(70).ToInt(), 70);
}

TEST(Stack, SetLengthAndClearLeaveNilBehind) {
  c_Stack2* s = (new c_Stack2)->m_new();
  for (int i = 0; i < 5; ++i) s->p_Push4("x");
  s->p_Length(2);
  EXPECT_EQ(s->p_Length2(), 2);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(s->m_data[i], c_Stack2::m_NIL);
  s->p_Length(40);
  EXPECT_EQ(s->m_data.Length(), 40);  // max(2 * 2 + 10, 40)
  for (int i = 2; i < 40; ++i) EXPECT_EQ(s->p_Get(i).Length(), 0);
  s->p_Clear();
  EXPECT_EQ(s->p_Length2(), 0);
  EXPECT_EQ(s->m_data[0].Length(), 0);
}

TEST(Stack, RangesArraysAndJoin) {
  Array<String> parts = {"a", "|", "b", "c"};
  c_StringStack* s = (new c_StringStack)->m_new2();
  s->p_Push5(parts, 0, 3);
  s->p_Push5(parts, 3, 0);   // a count of 0 pushes nothing
  s->p_Push5(parts, 3, -2);  // nor does a negative one
  EXPECT_EQ(s->p_Join("").ToUtf8(), "a|b");
  s->p_Push6(parts, 2);
  EXPECT_EQ(s->p_Join(",").ToUtf8(), "a,|,b,b,c");

  Array<String> copy = s->p_ToArray();
  EXPECT_EQ(copy.Length(), 5);
  EXPECT_NE(copy, s->m_data);  // never the stack's own storage
  EXPECT_EQ((new c_Stack2)->m_new()->p_ToArray().Length(), 0);
  EXPECT_EQ((new c_StringStack)->m_new(parts)->p_Length2(), 4);
}

TEST(Stack, ElementsSurviveCollectionThroughTheStack) {
  struct Box : Object {
    int value = 0;
  };
  // A stack of object references held only by a root: what the collector
  // sees of it must include every element.
  static gc_ref<BBStack<Box*>> root;
  BBStack<Box*>* s = new BBStack<Box*>;
  root = s;
  gc_mark_q(root.get());
  for (int i = 0; i < 50; ++i) {
    Box* b = new Box;
    b->value = i;
    s->Push(b);
  }
  gc_collect_all();
  gc_mark_q(root.get());
  gc_collect_all();
  gc_flush_free(0x7fffffff);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(s->m_data[i]->value, i);
  root = nullptr;
}

}  // namespace

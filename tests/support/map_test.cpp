// The red-black map: set and replace, lookup, balance and colour rules.
#include "support/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Value : Object {
  int n = 0;
};

class IntMap : public BBMap<Value> {
 public:
  // Subtracting as unsigned avoids undefined signed overflow; the keys used here differ by far
  // less than 2^31, so the sign of the result orders them correctly.
  int p_Compare(int lhs, int rhs) override {
    return static_cast<int>(static_cast<unsigned>(lhs) - static_cast<unsigned>(rhs));
  }
};

typedef BBMapNode<Value> Node;

// Checks the red-black rules below `node`; returns its black height.
int BlackHeight(Node* node, Node* parent) {
  if (!node) return 1;
  EXPECT_EQ(node->m_parent.get(), parent);
  if (node->m_color == -1) {
    EXPECT_FALSE(node->m_left && node->m_left->m_color == -1) << "red node with a red child";
    EXPECT_FALSE(node->m_right && node->m_right->m_color == -1) << "red node with a red child";
  }
  if (node->m_left) {
    EXPECT_LT(node->m_left->m_key, node->m_key);
  }
  if (node->m_right) {
    EXPECT_GT(node->m_right->m_key, node->m_key);
  }
  int l = BlackHeight(node->m_left, node), r = BlackHeight(node->m_right, node);
  EXPECT_EQ(l, r) << "black heights differ under key " << node->m_key;
  // A black node adds one level to the height that both of its subtrees share.
  return l + (node->m_color == 1 ? 1 : 0);
}

int Height(Node* node) { return node ? 1 + std::max(Height(node->m_left), Height(node->m_right)) : 0; }
int Count(Node* node) { return node ? 1 + Count(node->m_left) + Count(node->m_right) : 0; }

Value* MakeValue(int n) {
  Value* v = new Value;
  v->n = n;
  return v;
}

TEST(Map, SetReplacesAndFinds) {
  IntMap* m = new IntMap;
  // p_Set returns 1 when it adds a key and 0 when it replaces the value of an existing key; the
  // node count stays 2.
  EXPECT_EQ(m->p_Set(640 * 65536 + 480, MakeValue(1)), 1);
  EXPECT_EQ(m->p_Insert(800 * 65536 + 600, MakeValue(2)), 1);
  EXPECT_EQ(m->p_Set(640 * 65536 + 480, MakeValue(3)), 0);  // replaced
  EXPECT_EQ(Count(m->m_root), 2);
  EXPECT_EQ(m->p_FindNode(640 * 65536 + 480)->m_value->n, 3);
  EXPECT_EQ(m->p_Contains(1), 0);
  EXPECT_EQ(m->p_FindNode(1), nullptr);
}

TEST(Map, StaysBalancedForEveryInsertionOrder) {
  const int n = 1000;
  auto ascending = [](int i) { return i; };
  auto descending = [](int i) { return n - i; };
  auto zigzag = [](int i) { return i % 2 ? i : -i; };
  auto scattered = [](int i) { return (i * 7919) % 10007; };
  // Unary plus turns each captureless lambda into a function pointer, so all four orders have one
  // type for the list.
  for (auto order : {+ascending, +descending, +zigzag, +scattered}) {
    IntMap* m = new IntMap;
    for (int i = 0; i < n; ++i) m->p_Set(order(i), MakeValue(i));
    EXPECT_EQ(m->m_root->m_color, 1);
    BlackHeight(m->m_root, nullptr);
    // For n = 1000, 2 * log2(1001) is about 19.93, so the tree may be at most 19 levels deep.
    EXPECT_LE(Height(m->m_root), 2 * std::log2(n + 1));
    EXPECT_EQ(Count(m->m_root), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(m->p_FindNode(order(i))->m_value->n, i);
  }
}

}  // namespace

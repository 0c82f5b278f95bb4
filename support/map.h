// An ordered map from int keys to object references: a red-black tree.
//
// BBMap<V> holds the algorithms and the root; the program's one map,
// c_IntMap of display modes (app.h), derives from it with V = c_DisplayMode.
// p_Compare is the subclass's ordering. Node colours: -1 red, 1 black.
// The height stays within 2 * log2(n + 1). Main thread only.
#pragma once

#include "runtime/object.h"

// A tree node; m_new sets key, value, colour and parent and leaves both children null, so every
// new node starts as a leaf.
template <class V>
class BBMapNode : public Object {
 public:
  int m_key = 0;
  gc_ref<BBMapNode> m_right;
  gc_ref<BBMapNode> m_left;
  gc_ref<V> m_value;
  int m_color = 0;  // -1 red, 1 black
  gc_ref<BBMapNode> m_parent;

  BBMapNode* m_new(int key, V* value, int color, BBMapNode* parent) {
    m_key = key;
    m_value = value;
    m_color = color;
    m_parent = parent;
    return this;
  }
  void mark() override {
    gc_mark_q(m_right.get());
    gc_mark_q(m_left.get());
    gc_mark_q(m_value.get());
    gc_mark_q(m_parent.get());
  }
};

template <class V>
class BBMap : public Object {
 public:
  typedef BBMapNode<V> Node;
  gc_ref<Node> m_root;

  // The sign picks the side: positive sends the key right, negative left, zero means equal;
  // finding and inserting use the same test, so it must order keys consistently.
  virtual int p_Compare(int lhs, int rhs) = 0;
  void mark() override { gc_mark_q(m_root.get()); }

  // One comparison per level from the root down; null for an empty tree or an absent key.
  Node* p_FindNode(int key) {
    Node* node = m_root;
    while (node) {
      int c = p_Compare(key, node->m_key);
      if (c > 0) {
        node = node->m_right;
      } else if (c < 0) {
        node = node->m_left;
      } else {
        return node;
      }
    }
    return nullptr;
  }
  int p_Contains(int key) { return p_FindNode(key) ? 1 : 0; }

  // Returns 1 when a node was added, 0 when an equal key existed; then only its value is replaced
  // and the tree's shape and colours are untouched.
  int p_Set(int key, V* value) {
    Node* node = m_root;
    Node* parent = nullptr;
    int c = 0;
    while (node) {
      parent = node;
      c = p_Compare(key, node->m_key);
      if (c > 0) {
        node = node->m_right;
      } else if (c < 0) {
        node = node->m_left;
      } else {
        node->m_value = value;
        return 0;
      }
    }
    // New nodes start red so every path keeps its black count; only a red parent can then break
    // the rules. c still holds the last comparison, which picks the side of parent.
    node = (new Node)->m_new(key, value, -1, parent);
    if (!parent) {
      m_root = node;
    } else if (c > 0) {
      parent->m_right = node;
    } else {
      parent->m_left = node;
    }
    p_InsertFixup(node);
    return 1;
  }
  int p_Insert(int key, V* value) { return p_Set(key, value); }

  // Needs a right child: it takes node's place under node's parent (or as root), node becomes its
  // left child, and its old left subtree becomes node's right; key order is kept.
  void p_RotateLeft(Node* node) {
    Node* child = node->m_right;
    node->m_right = child->m_left;
    if (child->m_left) child->m_left->m_parent = node;
    child->m_parent = node->m_parent;
    if (!node->m_parent) {
      m_root = child;
    } else if (node == node->m_parent->m_left) {
      node->m_parent->m_left = child;
    } else {
      node->m_parent->m_right = child;
    }
    child->m_left = node;
    node->m_parent = child;
  }

  void p_RotateRight(Node* node) {
    Node* child = node->m_left;
    node->m_left = child->m_right;
    if (child->m_right) child->m_right->m_parent = node;
    child->m_parent = node->m_parent;
    if (!node->m_parent) {
      m_root = child;
    } else if (node == node->m_parent->m_right) {
      node->m_parent->m_right = child;
    } else {
      node->m_parent->m_left = child;
    }
    child->m_right = node;
    node->m_parent = child;
  }

  void p_InsertFixup(Node* node) {
    // Loops while node and its parent are both red; a red uncle is recoloured and the check moves
    // two levels up, otherwise at most two rotations end it.
    while (node->m_parent && node->m_parent->m_color == -1 && node->m_parent->m_parent) {
      Node* parent = node->m_parent;
      Node* grand = parent->m_parent;
      bool parentIsLeft = parent == grand->m_left;
      Node* uncle = parentIsLeft ? grand->m_right : grand->m_left;
      if (uncle && uncle->m_color == -1) {
        parent->m_color = 1;
        uncle->m_color = 1;
        grand->m_color = -1;
        node = grand;
        continue;
      }
      // An inner grandchild is first rotated at the parent, turning it into the outer case with
      // the former parent at the bottom.
      if (parentIsLeft && node == parent->m_right) {
        node = parent;
        p_RotateLeft(node);
      } else if (!parentIsLeft && node == parent->m_left) {
        node = parent;
        p_RotateRight(node);
      }
      // Example: inserting 1, 2, 3 in order leaves red 3 under red 2 with no uncle; 2 turns black,
      // 1 red, and the left rotation at 1 makes 2 the root with red children 1 and 3.
      node->m_parent->m_color = 1;
      node->m_parent->m_parent->m_color = -1;
      if (parentIsLeft) {
        p_RotateRight(node->m_parent->m_parent);
      } else {
        p_RotateLeft(node->m_parent->m_parent);
      }
    }
    // Recolouring can leave the root red; making it black is always allowed, since the root lies
    // on every path and the counts stay equal.
    m_root->m_color = 1;
  }
};

// The collector: survival of stored objects, lazy destruction, block reuse,
// pacing by outside bytes, and the check mode catching a missed barrier.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "runtime/object.h"

namespace {

// A node that counts its destructions and refers to two others.
struct Node : Object {
  static int destroyed;
  gc_ref<Node> left, right;
  int payload[4] = {};  // 32 + 16 + 16 = 64 bytes: beyond the size cache
  ~Node() override { ++destroyed; }
  void mark() override {
    gc_mark_q(left.get());
    gc_mark_q(right.get());
  }
};
int Node::destroyed = 0;

// 40 bytes: header 32 + 8.
struct Small : Object {
  long long value = 0;
};
static_assert(sizeof(Small) == 40);

// Holds a reference without the barrier: what a forgotten barrier looks like.
struct Careless : Object {
  Node* raw = nullptr;
  void mark() override { gc_mark_q(raw); }
};

gc_ref<Object> g_root;  // this test's one root global

void Roots() { gc_mark_q(g_root.get()); }
BB_MODULE(gc_test, BB_LAYER_GAME, nullptr, Roots);

class Collector : public ::testing::Test {
 protected:
  void SetUp() override {
    g_root = nullptr;
    Finish();
    Node::destroyed = 0;
    gc_check_mode = false;
    gc_stress_mode = false;
  }
  void TearDown() override {
    g_root = nullptr;
    gc_check_mode = false;
    gc_stress_mode = false;
  }
  // Completes the running cycle and destroys all garbage.
  static void Finish() {
    gc_collect_all();
    gc_collect_all();
    gc_flush_free(INT_MAX);
  }
};

TEST_F(Collector, ObjectStoredMidCycleSurvives) {
  Node* root = new Node;
  g_root = root;
  gc_collect_all();          // a new cycle; the root is queued
  gc_mark_queued(INT_MAX);   // ... and now black
  Node* late = new Node;     // white, created mid-cycle
  root->left = late;         // the barrier queues it
  gc_collect_all();
  gc_flush_free(INT_MAX);
  EXPECT_EQ(Node::destroyed, 0);
  EXPECT_EQ(gc_check_report(), nullptr);
}

TEST_F(Collector, UnreachableObjectIsDestroyedLazilyAfterTheNextCycle) {
  new Node;  // never stored
  gc_collect_all();
  EXPECT_EQ(Node::destroyed, 0);  // swept to the free list, not destroyed
  EXPECT_GT(gc_free_bytes, 0);
  new Small;  // allocation pays for destruction
  EXPECT_EQ(Node::destroyed, 1);
}

TEST_F(Collector, FortyByteBlockIsReused) {
  Small* first = new Small;
  void* address = first;
  gc_collect_all();  // garbage now
  Small* second = new Small;
  EXPECT_EQ(static_cast<void*>(second), address);
}

// Blocks of 40, 48 and 56 bytes are carved side by side from shared chunks:
// thousands of each, across several chunks, must each keep their own bytes.
template <int N>
struct Blob : Object {
  unsigned char bytes[N];  // 32 + N bytes
};

TEST_F(Collector, SmallBlocksOfEverySizeKeepTheirBytes) {
  const int kEach = 5000;  // more than one chunk's worth of every size
  std::vector<unsigned char*> bytes;
  std::vector<int> sizes;
  for (int i = 0; i < kEach; ++i) {
    Blob<8>* a = new Blob<8>;
    Blob<16>* b = new Blob<16>;
    Blob<24>* c = new Blob<24>;
    bytes.insert(bytes.end(), {a->bytes, b->bytes, c->bytes});
    sizes.insert(sizes.end(), {8, 16, 24});
  }
  for (size_t k = 0; k < bytes.size(); ++k) memset(bytes[k], static_cast<int>(k % 251), sizes[k]);
  int damaged = 0;
  for (size_t k = 0; k < bytes.size(); ++k) {
    for (int i = 0; i < sizes[k]; ++i) damaged += bytes[k][i] != k % 251;
  }
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(gc_check_report(), nullptr);  // headers intact too
}

// 48 bytes, one reference: a cached size that can be chained.
struct Link : Object {
  gc_ref<Link> next;
  long long value = 0;
  void mark() override { gc_mark_q(next.get()); }
};
static_assert(sizeof(Link) == 48);

// Garbage is destroyed in the order of the lists, which after a few cycles
// is the order objects were reached in, not their order in memory. New
// blocks must still come lowest address first, so objects allocated
// together lie together: counting the steps back down in memory along the
// new objects shows a scrambled heap (about one step in two) at once.
TEST_F(Collector, BlocksFreedInAnyOrderComeBackInAddressOrder) {
  const int kCount = 4000;  // about three chunks' worth
  std::vector<Link*> links;
  for (int i = 0; i < kCount; ++i) links.push_back(new Link);
  // Chain them in a scrambled order: marking then lists them in it.
  for (int i = 0; i < kCount; ++i) std::swap(links[i], links[(i * 7919 + 13) % kCount]);
  for (int i = 0; i + 1 < kCount; ++i) links[i]->next = links[i + 1];
  g_root = links[0];
  Finish();  // marked in chain order: the lists hold them scrambled
  g_root = nullptr;
  Finish();  // destroyed in that order

  std::vector<char*> fresh;
  for (int i = 0; i < kCount; ++i) fresh.push_back(reinterpret_cast<char*>(new Link));
  int stepsDown = 0;
  for (int i = 2; i < kCount; ++i) stepsDown += fresh[i] < fresh[i - 1];  // the first is the block freed last
  EXPECT_LE(stepsDown, 8) << "one per chunk moved to, not one per block";
  EXPECT_EQ(gc_check_report(), nullptr);
}

// A tree reached breadth first queues thousands of objects at once (more
// than the ring of queued addresses marking prefetches from holds at
// first); marked a few objects at a time, with new objects stored into
// black ones in between, the queue and its ring must stay the same.
TEST_F(Collector, WideQueueMarkedInSmallStepsLosesNothing) {
  gc_check_mode = true;
  const int kCount = 5000;
  Link* head = new Link;
  g_root = head;
  Array<Object*> wide(kCount);
  for (int i = 0; i < kCount; ++i) wide[i] = new Link;
  Link* last = head;
  gc_collect_all();  // the root is queued
  gc_mark_q(wide.GetRep());  // its elements are queued all at once when it is scanned
  for (int step = 0; gc_queued_list.succ != &gc_queued_list; ++step) {
    gc_mark_queued(gc_marked_bytes + 20 * 48);
    if (step < 200) {
      Link* n = new Link;
      last->next = n;  // a store into a black object: queued behind the rest
      last = n;
    }
    gc_check();
  }
  g_root = nullptr;
  Finish();
  EXPECT_EQ(gc_check_report(), nullptr);
}

// Marking and destruction read ahead on the queued and free lists. The
// lists run empty and fill again many times here, with marking and
// destruction stopping at every few objects; nothing may be lost, destroyed
// twice or read after it was destroyed (the sanitizer build reports that).
TEST_F(Collector, ListsThatRunEmptyAndFillAgainLoseNothing) {
  gc_check_mode = true;
  int made = 0;
  for (int round = 0; round < 20; ++round) {
    Node* head = new Node;
    ++made;
    g_root = head;
    gc_collect_all();  // the root is queued
    for (int i = 0; i < 50; ++i) {
      Node* n = new Node;  // queued by the barrier, after the cursor
      ++made;
      n->right = head->left;
      head->left = n;
      gc_mark_queued(gc_marked_bytes + 3 * 64);  // a few at a time
      gc_flush_free(2 * 64);                     // last round's garbage, a few at a time
      gc_check();
    }
    g_root = nullptr;
    gc_collect_all();  // this round's nodes survive one more cycle...
    gc_collect_all();  // ... and are garbage now, behind what is left
  }
  gc_flush_free(INT_MAX);
  EXPECT_EQ(Node::destroyed, made);
  EXPECT_EQ(gc_free_bytes, 0);
}

TEST_F(Collector, OutsideBytesCompleteACycle) {
  int markbit = gc_markbit;
  gc_ext_malloced(10 * 1024 * 1024);
  gc_collect();
  EXPECT_NE(gc_markbit, markbit);
  EXPECT_EQ(gc_ext_new_bytes.load(), 0);
  EXPECT_EQ(gc_new_bytes, 0);
}

// A cycle completed by hand counts like one the step completed: the next
// cycle waits for its own 8 MiB.
TEST_F(Collector, CycleCompletedByHandStartsTheCountAfresh) {
  auto allocate = [](int bytes) {
    for (int i = 0; i < bytes / 64; ++i) new Node;
  };
  allocate(6 << 20);
  gc_ext_malloced(1 << 20);
  gc_collect_all();
  int markbit = gc_markbit;
  allocate(3 << 20);  // 10 MiB since the count began, 3 since the cycle
  gc_collect();
  EXPECT_EQ(gc_markbit, markbit);
}

TEST_F(Collector, IncrementalStepKeepsPaceWithAllocation) {
  // 100 nodes reachable from the root, a cycle under way: a step after a
  // little allocation marks a little, and never finishes early.
  Node* head = new Node;
  g_root = head;
  for (int i = 0; i < 100; ++i) {
    Node* n = new Node;
    n->left = head->left;
    head->left = n;
  }
  gc_collect_all();
  gc_new_bytes = 0;
  int markbit = gc_markbit;
  for (int i = 0; i < 10; ++i) new Small;  // 400 new bytes
  gc_collect();
  EXPECT_EQ(gc_markbit, markbit);
  EXPECT_GE(gc_marked_bytes, 400);
  EXPECT_LT(gc_marked_bytes, 101 * 64);
}

TEST_F(Collector, EmptyArraysAreNeverListed) {
  Array<Object*> empty(0);
  g_root = nullptr;
  gc_mark_q(empty);
  gc_collect_all();
  for (gc_object* list : {&gc_unmarked_list, &gc_queued_list, &gc_marked_list, &gc_free_list}) {
    for (gc_object* p = list->succ; p != list; p = p->succ) EXPECT_NE(p, empty.GetRep());
  }
  EXPECT_EQ(empty.GetRep()->flags & 3, 3);
}

// "new T()" on a class with only default member initialisers zero-fills the
// whole block, collector header included, before the constructors run.
TEST_F(Collector, ValueInitialisedObjectKeepsItsHeader) {
  Node* head = new Node();
  g_root = head;
  head->left = new Node();
  head->right = new Node{};
  EXPECT_EQ(gc_check_report(), nullptr);
  Finish();
  EXPECT_EQ(gc_check_report(), nullptr);
  EXPECT_EQ(Node::destroyed, 0);
}

TEST_F(Collector, CheckModeCatchesAMissedBarrier) {
  Careless* holder = new Careless;
  g_root = holder;
  gc_collect_all();
  gc_mark_queued(INT_MAX);  // holder is black
  holder->raw = new Node;   // stored without the barrier
  const char* error = gc_check_report();
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("white object"), std::string::npos) << error;
  holder->raw = nullptr;
}

TEST_F(Collector, CheckModeCatchesAReferenceToFreedGarbage) {
  Careless* holder = new Careless;
  g_root = holder;
  holder->raw = new Node;
  gc_collect_all();  // queues holder; raw is still white
  holder->raw = nullptr;
  gc_collect_all();  // the node was never reached: swept
  Node* swept = static_cast<Node*>(gc_free_list.pred);
  holder->raw = swept;  // a live object now refers to garbage
  gc_mark_queued(INT_MAX);
  const char* error = gc_check_report();
  ASSERT_NE(error, nullptr);
  holder->raw = nullptr;
}

TEST_F(Collector, StressModeKeepsEverythingReachable) {
  gc_check_mode = true;
  gc_stress_mode = true;
  Node* head = new Node;
  g_root = head;
  for (int i = 0; i < 200; ++i) {
    Node* n = new Node;
    n->right = head->left;
    head->left = n;
    if (i % 10 == 0) gc_collect();  // a host event
  }
  gc_collect();
  int count = 0;
  for (Node* n = head->left; n; n = n->right) ++count;
  EXPECT_EQ(count, 200);
  EXPECT_EQ(Node::destroyed, 0);
  g_root = nullptr;
  gc_collect();
  gc_collect();
  EXPECT_EQ(Node::destroyed, 201);  // stress mode destroys garbage at once
}

}  // namespace

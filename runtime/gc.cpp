// The garbage collector: allocation, marking, sweeping, the collector step,
// module registration and the heap check. The invariants are in gc.h.
#include "runtime/gc.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "runtime/debug.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define GC_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GC_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// Collected blocks are the collector's to keep: live objects are never freed
// at exit, and cached blocks are reachable only through poisoned links.
#define GC_NOT_A_LEAK(p) __lsan_ignore_object(p)
#else
#define GC_POISON(p, n) ((void)(p), (void)(n))
#define GC_UNPOISON(p, n) ((void)(p), (void)(n))
#define GC_NOT_A_LEAK(p) ((void)(p))
#endif

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

int gc_markbit = 1;
int gc_new_bytes = 0;
std::atomic<int> gc_ext_new_bytes{0};
int gc_alloced_bytes = 0;
int gc_max_alloced_bytes = 0;
int gc_marked_bytes = 0;
int gc_free_bytes = 0;

constinit gc_object gc_unmarked_list{gc_list_head_tag{}};
constinit gc_object gc_queued_list{gc_list_head_tag{}};
constinit gc_object gc_marked_list{gc_list_head_tag{}};
constinit gc_object gc_free_list{gc_list_head_tag{}};

#ifdef HW_CHECKS
bool gc_check_mode = true;
#else
bool gc_check_mode = false;
#endif
bool gc_stress_mode = false;
void (*gc_visit_hook)(gc_object*) = nullptr;

// Small blocks (up to GC_CACHE_LIMIT bytes) live in chunks of
// GC_CHUNK_BYTES, one size per chunk, each chunk aligned to its own size so
// a block finds its chunk by masking its address. A chunk starts with its
// bookkeeping, a bitmap of its free blocks, and a size class hands out the
// free blocks of its current chunk lowest address first. So objects
// allocated together lie side by side in memory, in the order they were
// allocated, whatever order their blocks were freed in: walking a list of
// them streams through memory instead of missing the cache at every
// object, and a heap that once held garbage of another shape (freed in the
// order of its lists, not of its addresses) is as compact as a fresh one.
// Chunks are never returned to the C heap.
//
// The block of each size freed last is kept aside in gc_cache and handed
// out first: allocation pays for destruction one object at a time, so the
// block it reuses is the one the destructor just brought into the cache.
//
// Under the address sanitizer a free block is poisoned, and each block is
// followed by a poisoned gap, so a use after free or an overrun into the
// next block is still reported though blocks never go back to the C heap.
const int GC_CHUNK_BYTES = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
const int GC_CARVE_GAP = 16;
#else
const int GC_CARVE_GAP = 0;
#endif
// Every object holds at least a header, so no block is smaller.
const int GC_MIN_BLOCK = (sizeof(gc_object) + 7) & ~7;
const int GC_CHUNK_WORDS = (GC_CHUNK_BYTES / GC_MIN_BLOCK + 63) / 64;

struct gc_chunk {
  gc_chunk* next;  // the next chunk on its class's list of chunks with free blocks
  int stride;      // bytes from one block to the next
  int blocks;      // blocks in the chunk
  bool listed;     // its class's current chunk or on its list; false when it was full
  uint64_t free[GC_CHUNK_WORDS];  // bit i of word w: block 64 * w + i is free

  char* Block(int index) { return reinterpret_cast<char*>(this) + kData + index * stride; }
  static const int kData;  // where the blocks begin
};
const int gc_chunk::kData = (sizeof(gc_chunk) + 15) & ~15;

static gc_chunk* gc_chunk_of(const gc_object* p) {
  return reinterpret_cast<gc_chunk*>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(GC_CHUNK_BYTES - 1));
}

// One per block size 8 * k (k = 0..7).
static struct {
  gc_chunk* current;  // blocks are taken from this chunk; null: none yet
  int word;           // the current chunk's bitmap words before this one are empty
  gc_chunk* listed;   // other chunks of this size with free blocks
} gc_class[8];

static gc_object* gc_cache[8];  // per size, the block freed last; null: none

// How far the free list's prefetch cursor runs ahead, in objects, and how
// many 64-byte lines on each side of an object it prefetches with it.
const int GC_PREFETCH_AHEAD = 8;
const int GC_PREFETCH_LINES = 8;

static int gc_size(const gc_object* p) { return p->flags & ~7; }

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

static void gc_unlink(gc_object* p) {
  p->pred->succ = p->succ;
  p->succ->pred = p->pred;
}

static void gc_append(gc_object* p, gc_object* list) {
  p->succ = list;
  p->pred = list->pred;
  list->pred->succ = p;
  list->pred = p;
}

static void gc_make_empty(gc_object* list) { list->succ = list->pred = list; }

// Moves all of `from` to the tail of `to`; `from` ends empty.
static void gc_splice(gc_object* from, gc_object* to) {
  if (from->succ == from) return;
  from->succ->pred = to->pred;
  to->pred->succ = from->succ;
  from->pred->succ = to;
  to->pred = from->pred;
  gc_make_empty(from);
}

// A prefetch cursor for a list that is consumed only from its head and
// grows only at its tail (the free list). Each object it reaches is
// prefetched, so by the time an object becomes the head its header has
// arrived: the walk down the list no longer waits on memory at every link.
//
// Invariant: `ahead` is null or on the list, `lead` objects after its head.
// Nothing but Take() removes objects from these lists, and appending keeps
// the cursor valid.
struct gc_prefetcher {
  gc_object* list;   // the list head
  gc_object* ahead;  // the last object prefetched; null: none
  int lead;          // objects after the head up to and including ahead

  // Call with the head just before unlinking it.
  void Take(gc_object* head) {
    if (!ahead) {
      ahead = head;
      lead = 0;
    }
    while (lead < GC_PREFETCH_AHEAD && ahead->succ != list) {
      ahead = ahead->succ;
      // Its neighbours in memory too: blocks of a size are carved side by
      // side, and a list seldom strays far from where it was carved, so
      // the next objects are mostly among these lines. Prefetching never
      // faults, so lines beyond a chunk's ends are harmless.
      uintptr_t at = reinterpret_cast<uintptr_t>(ahead);
      __builtin_prefetch(ahead, 1);  // its links are about to be written
      for (uintptr_t line = 1; line <= GC_PREFETCH_LINES; ++line) {
        __builtin_prefetch(reinterpret_cast<const void*>(at + 64 * line), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(at - 64 * line), 1);
      }
      ++lead;
    }
    if (ahead == head) {
      ahead = nullptr;  // the list ends here
    } else {
      --lead;
    }
  }
};

static gc_prefetcher gc_free_cursor = {&gc_free_list, nullptr, 0};

// The queued objects' addresses in queue order, from the head: marking
// reads them to prefetch the objects it will scan a few steps later, and
// their children, without chasing links through the list (objects reached
// breadth first lie far apart, and one miss per link would bound the whole
// walk). Only a hint: the list is the queue. When the ring is full and may
// not grow, later objects go unrecorded until marking has drained the
// queue, and marking runs without prefetching meanwhile.
static struct {
  gc_object** slots;  // capacity a power of two
  unsigned mask;      // capacity - 1; slots null: capacity 0
  unsigned head;      // slot of the queue's head
  unsigned count;     // objects recorded, the queue's first ones
  bool whole;         // every queued object is recorded
} gc_ring = {nullptr, 0, 0, 0, true};

const unsigned GC_RING_MIN = 1024;     // first capacity
const unsigned GC_RING_MAX = 1u << 20;  // 8 MiB of addresses at most

static void gc_ring_push(gc_object* p) {
  if (!gc_ring.whole) return;
  if (gc_ring.count == gc_ring.mask + 1 || !gc_ring.slots) {
    unsigned capacity = gc_ring.slots ? 2 * (gc_ring.mask + 1) : GC_RING_MIN;
    auto** slots = capacity <= GC_RING_MAX ? static_cast<gc_object**>(malloc(capacity * sizeof(gc_object*))) : nullptr;
    if (!slots) {
      gc_ring.whole = false;  // marking still works, unhinted
      return;
    }
    for (unsigned i = 0; i < gc_ring.count; ++i) slots[i] = gc_ring.slots[(gc_ring.head + i) & gc_ring.mask];
    free(gc_ring.slots);
    gc_ring.slots = slots;
    gc_ring.mask = capacity - 1;
    gc_ring.head = 0;
  }
  gc_ring.slots[(gc_ring.head + gc_ring.count++) & gc_ring.mask] = p;
}

static gc_object* gc_ring_at(unsigned index) { return gc_ring.slots[(gc_ring.head + index) & gc_ring.mask]; }

// While marking prefetches an object's children, mark() hands them here.
static void gc_prefetch_child(gc_object* p) {
  if (p) __builtin_prefetch(p, 1);  // queuing it writes its links
}

// Objects larger than this are not scanned ahead for their children: a
// big array's would be read twice for little gain.
const int GC_PREFETCH_SCAN_LIMIT = 256;
// Marking prefetches the object it will scan this many steps later...
const unsigned GC_QUEUE_AHEAD = 16;
// ... and, once that has arrived, its children, which its scan will queue.
const unsigned GC_CHILDREN_AHEAD = 8;

// Call with the queue's head just before it is scanned.
static void gc_ring_take(gc_object* head) {
  if (gc_ring.count == 0) {
    if (head->succ == &gc_queued_list) gc_ring.whole = true;  // drained: record again
    return;
  }
  if (gc_ring.count > GC_QUEUE_AHEAD) {
    gc_object* later = gc_ring_at(GC_QUEUE_AHEAD);
    __builtin_prefetch(later, 1);
    __builtin_prefetch(reinterpret_cast<char*>(later) + 63, 1);  // a header may straddle two lines
  }
  if (gc_ring.count > GC_CHILDREN_AHEAD) {
    gc_object* sooner = gc_ring_at(GC_CHILDREN_AHEAD);
    if (gc_size(sooner) <= GC_PREFETCH_SCAN_LIMIT) {
      gc_visit_hook = gc_prefetch_child;
      sooner->mark();
      gc_visit_hook = nullptr;
    }
  }
  gc_ring.head = (gc_ring.head + 1) & gc_ring.mask;
  --gc_ring.count;
  if (gc_ring.count == 0 && !gc_ring.whole && head->succ == &gc_queued_list) gc_ring.whole = true;
}

// ---------------------------------------------------------------------------
// Allocation
// ---------------------------------------------------------------------------

void* gc_object::operator new(size_t size) { return gc_object_alloc(static_cast<int>(size)); }

void gc_object::operator delete(void* p) { gc_object_free(static_cast<gc_object*>(p)); }

// Runs the destructor of the object at the head of the free list.
static void gc_destroy_one() {
  gc_object* p = gc_free_list.succ;
  gc_free_cursor.Take(p);
  gc_unlink(p);
  delete p;  // ends in gc_object_free, which lowers gc_free_bytes
}

// The header of the newest block. Nothing runs between an allocation and
// the zero-filling of a value-initialised object, so it is still current
// when gc_object() finds its header zeroed.
static struct {
  gc_object* block;
  gc_object* succ;
  gc_object* pred;
  int flags;
} gc_newest;

void gc_restore_header(gc_object* p) {
  if (p != gc_newest.block) {
    fputs("GC check failed: a collected object lost its header outside its allocation\n", stderr);
    abort();
  }
  p->succ = gc_newest.succ;
  p->pred = gc_newest.pred;
  p->flags = gc_newest.flags;
}

// Nothing sensible can continue without memory: say so and stop.
[[noreturn]] static void gc_out_of_memory() {
  fputs("Kavrin Runtime Error : Out of memory\n", stdout);
  fflush(stdout);
  exit(-1);
}

// A new chunk for blocks of `size` bytes, every block free.
static gc_chunk* gc_new_chunk(int size) {
  void* at = ::operator new(GC_CHUNK_BYTES, std::align_val_t{GC_CHUNK_BYTES}, std::nothrow);
  if (!at) gc_out_of_memory();
  GC_NOT_A_LEAK(at);
  gc_chunk* c = static_cast<gc_chunk*>(at);
  c->next = nullptr;
  c->stride = (size > GC_MIN_BLOCK ? size : GC_MIN_BLOCK) + GC_CARVE_GAP;
  c->blocks = (GC_CHUNK_BYTES - gc_chunk::kData) / c->stride;
  c->listed = true;
  memset(c->free, 0, sizeof c->free);
  for (int i = 0; i < c->blocks; ++i) c->free[i / 64] |= uint64_t{1} << (i % 64);
  GC_POISON(c->Block(0), GC_CHUNK_BYTES - gc_chunk::kData);  // free blocks are nobody's
  return c;
}

// The lowest free block of the size class's current chunk, moving on to
// another chunk with free blocks, or a new one, when it has none.
static gc_object* gc_take_block(int size) {
  auto& cls = gc_class[size / 8];
  for (;;) {
    if (gc_chunk* c = cls.current) {
      int words = (c->blocks + 63) / 64;
      for (; cls.word < words; ++cls.word) {
        uint64_t bits = c->free[cls.word];
        if (bits) {
          c->free[cls.word] = bits & (bits - 1);
          char* block = c->Block(cls.word * 64 + __builtin_ctzll(bits));
          GC_UNPOISON(block, size);
          return reinterpret_cast<gc_object*>(block);
        }
      }
      c->listed = false;  // full: listed again when a block comes back
    }
    if (cls.listed) {
      cls.current = cls.listed;
      cls.listed = cls.listed->next;
    } else {
      cls.current = gc_new_chunk(size);
    }
    cls.word = 0;
  }
}

// Marks a block of `size` bytes free in its chunk.
static void gc_release_block(gc_object* p, int size) {
  gc_chunk* c = gc_chunk_of(p);
  int index = static_cast<int>(reinterpret_cast<char*>(p) - c->Block(0)) / c->stride;
  c->free[index / 64] |= uint64_t{1} << (index % 64);
  auto& cls = gc_class[size / 8];
  if (c == cls.current) {
    if (index / 64 < cls.word) cls.word = index / 64;  // lowest address first
  } else if (!c->listed) {
    c->listed = true;
    c->next = cls.listed;
    cls.listed = c;
  }
}

gc_object* gc_object_alloc(int size) {
  size = (size + 7) & ~7;
  gc_new_bytes += size;

  gc_flush_free(size);  // pay for destruction: garbage dies at the rate memory is requested

  gc_object* p;
  if (size > GC_CACHE_LIMIT) {
    p = static_cast<gc_object*>(malloc(static_cast<size_t>(size)));
    if (!p) gc_out_of_memory();
    GC_NOT_A_LEAK(p);
  } else if (gc_cache[size / 8]) {
    p = gc_cache[size / 8];
    gc_cache[size / 8] = nullptr;
    GC_UNPOISON(p, size);
  } else {
    p = gc_take_block(size);
  }
  p->flags = size | gc_markbit;
  gc_append(p, &gc_unmarked_list);
  gc_newest = {p, p->succ, p->pred, p->flags};
  gc_alloced_bytes += size;
  if (gc_alloced_bytes > gc_max_alloced_bytes) gc_max_alloced_bytes = gc_alloced_bytes;
  return p;
}

void gc_object_free(gc_object* p) {
  int size = gc_size(p);
  gc_free_bytes -= size;
  if (size <= GC_CACHE_LIMIT) {
    gc_object* older = gc_cache[size / 8];
    gc_cache[size / 8] = p;
    GC_POISON(p, size);
    if (older) gc_release_block(older, size);
  } else {
    free(p);
  }
}

void gc_ext_malloced(int bytes) { gc_ext_new_bytes.fetch_add(bytes); }

// ---------------------------------------------------------------------------
// Marking
// ---------------------------------------------------------------------------

void gc_mark_q_slow(gc_object* p) {
  p->flags ^= 1;  // grey
  gc_unlink(p);
  gc_append(p, &gc_queued_list);
  gc_ring_push(p);
}

void gc_mark(gc_object* p) {
  if (!p || !gc_is_white(p)) return;
  p->flags ^= 1;  // black
  gc_marked_bytes += gc_size(p);
  gc_unlink(p);
  gc_append(p, &gc_marked_list);
  p->mark();
}

void gc_mark_queued(int target) {
  while (gc_marked_bytes < target && gc_queued_list.succ != &gc_queued_list) {
    gc_object* p = gc_queued_list.succ;
    gc_ring_take(p);
    gc_unlink(p);
    gc_append(p, &gc_marked_list);
    gc_marked_bytes += gc_size(p);
    p->mark();
  }
}

// ---------------------------------------------------------------------------
// Modules and roots
// ---------------------------------------------------------------------------

static bb_module* bb_modules = nullptr;  // sorted by layer, then name

bb_module::bb_module(const char* name_, int layer_, void (*init_)(), void (*roots_)())
    : name(name_), layer(layer_), init(init_), roots(roots_), next(nullptr) {
  bb_module** at = &bb_modules;
  while (*at && ((*at)->layer < layer || ((*at)->layer == layer && strcmp((*at)->name, name) < 0))) {
    at = &(*at)->next;
  }
  next = *at;
  *at = this;
}

int bbInit() {
  for (bb_module* m = bb_modules; m; m = m->next)
    if (m->init) m->init();
  return 0;
}

void gc_mark() {
  for (bb_module* m = bb_modules; m; m = m->next)
    if (m->roots) m->roots();
}

// ---------------------------------------------------------------------------
// Sweeping and the collector step
// ---------------------------------------------------------------------------

void gc_sweep() {
  int garbage = gc_alloced_bytes - gc_marked_bytes;
  if (garbage != 0) {
    gc_splice(&gc_unmarked_list, &gc_free_list);
    gc_free_bytes += garbage;
  }
  gc_splice(&gc_marked_list, &gc_unmarked_list);
  gc_alloced_bytes = gc_marked_bytes;
  gc_marked_bytes = 0;
  gc_markbit ^= 1;  // survivors are white again
}

void gc_flush_free(int bytes) {
  int target = gc_free_bytes - bytes > 0 ? gc_free_bytes - bytes : 0;
  while (gc_free_bytes > target && gc_free_list.succ != &gc_free_list) gc_destroy_one();
}

// Completing a cycle starts the count of new bytes afresh, however the
// cycle was completed: a count carried over would complete the next cycle
// early and make its steps mark more than their allocation pays for.
void gc_collect_all() {
  int ext = gc_ext_new_bytes.load();
  gc_ext_new_bytes.fetch_sub(ext);  // keep what other threads add meanwhile
  gc_mark_queued(INT_MAX);
  gc_sweep();
  gc_mark();
  gc_new_bytes = 0;
}

void gc_collect() {
  if (gc_stress_mode || static_cast<int64_t>(gc_new_bytes) + gc_ext_new_bytes.load() > GC_CYCLE_BYTES) {
    gc_collect_all();
    if (gc_stress_mode) gc_flush_free(INT_MAX);
  } else {
    int64_t paced = static_cast<int64_t>(gc_alloced_bytes - gc_new_bytes) * gc_new_bytes / GC_CYCLE_BYTES;
    gc_mark_queued(gc_new_bytes + static_cast<int>(paced));
  }
  if (gc_check_mode) gc_check();
}

void gc_init1() {
  gc_ring.count = 0;
  gc_ring.whole = true;
  gc_free_cursor.ahead = nullptr;
  gc_make_empty(&gc_unmarked_list);
  gc_make_empty(&gc_queued_list);
  gc_make_empty(&gc_marked_list);
  gc_make_empty(&gc_free_list);
}

void gc_init2() { gc_mark(); }

void gc_mark_locals() {}

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

void gc_validate_list(gc_object* list, const char* msg) {
  gc_object* p = list;
  do {
    gc_object* next = p->succ;
    if (!next || next->pred != p) {
      if (msg) puts(msg);
      puts("LIST ERROR!");
      exit(-1);
    }
    p = next;
  } while (p != list);
}

namespace {

struct HeapCheck {
  std::unordered_set<const gc_object*> free_set;
  const gc_object* parent = nullptr;
  const char* error = nullptr;
};
HeapCheck* check_state = nullptr;
char check_message[256];

// Walks one list: links, colours and sizes. Returns the list's bytes.
long long CheckList(gc_object* list, int colour, const char* name, std::unordered_set<const gc_object*>* seen) {
  long long bytes = 0;
  for (gc_object* p = list->succ; p != list; p = p->succ) {
    if (!p || !p->succ || p->succ->pred != p) {
      snprintf(check_message, sizeof check_message, "broken link on %s", name);
      check_state->error = check_message;
      return bytes;
    }
    if (!seen->insert(p).second) {
      snprintf(check_message, sizeof check_message, "object %p is listed twice (%s)", static_cast<void*>(p), name);
      check_state->error = check_message;
      return bytes;
    }
    if (colour >= 0 && (p->flags & 3) != colour) {
      snprintf(check_message, sizeof check_message, "object %p on %s has colour %d", static_cast<void*>(p), name,
               p->flags & 3);
      check_state->error = check_message;
      return bytes;
    }
    if (gc_size(p) <= 0) {
      snprintf(check_message, sizeof check_message, "object %p on %s has no size", static_cast<void*>(p), name);
      check_state->error = check_message;
      return bytes;
    }
    bytes += gc_size(p);
  }
  return bytes;
}

// A reference from a black object or a root: it must not be white, and it
// must not be garbage already handed to the free list.
void CheckReference(gc_object* child) {
  if (!child || check_state->error) return;
  if ((child->flags & 3) == 3) return;  // static: never collected
  const char* what = nullptr;
  if (check_state->free_set.count(child)) {
    what = "refers to an object the collector has freed";
  } else if (gc_is_white(child)) {
    what = "refers to a white object (a store missed the write barrier, or mark() misses a field)";
  }
  if (what) {
    snprintf(check_message, sizeof check_message, "%s %p %s: %p", check_state->parent ? "black object" : "a root",
             static_cast<const void*>(check_state->parent), what, static_cast<void*>(child));
    check_state->error = check_message;
  }
}

}  // namespace

const char* gc_check_report() {
  HeapCheck state;
  check_state = &state;
  std::unordered_set<const gc_object*> seen;
  int white = gc_markbit, reached = gc_markbit ^ 1;
  long long unmarked = CheckList(&gc_unmarked_list, white, "the unmarked list", &seen);
  long long queued = CheckList(&gc_queued_list, reached, "the queued list", &seen);
  long long marked = CheckList(&gc_marked_list, reached, "the marked list", &seen);
  long long freed = CheckList(&gc_free_list, -1, "the free list", &seen);
  if (!state.error && unmarked + queued + marked != gc_alloced_bytes) {
    snprintf(check_message, sizeof check_message, "listed bytes %lld differ from gc_alloced_bytes %d",
             unmarked + queued + marked, gc_alloced_bytes);
    state.error = check_message;
  }
  if (!state.error && marked != gc_marked_bytes) {
    snprintf(check_message, sizeof check_message, "marked bytes %lld differ from gc_marked_bytes %d", marked,
             gc_marked_bytes);
    state.error = check_message;
  }
  if (!state.error && freed != gc_free_bytes) {
    snprintf(check_message, sizeof check_message, "free bytes %lld differ from gc_free_bytes %d", freed,
             gc_free_bytes);
    state.error = check_message;
  }
  if (!state.error) {
    // The ring marking prefetches from must name the queue's first objects
    // in order (all of them while it is whole): it calls their mark().
    unsigned i = 0;
    gc_object* p = gc_queued_list.succ;
    for (; i < gc_ring.count && p != &gc_queued_list; ++i, p = p->succ) {
      if (gc_ring_at(i) != p) break;
    }
    if (i < gc_ring.count || (gc_ring.whole && p != &gc_queued_list)) {
      snprintf(check_message, sizeof check_message, "the prefetch ring differs from the queued list at object %u", i);
      state.error = check_message;
    }
  }
  if (!state.error) {
    for (gc_object* p = gc_free_list.succ; p != &gc_free_list; p = p->succ) state.free_set.insert(p);
    gc_visit_hook = CheckReference;
    for (gc_object* p = gc_marked_list.succ; p != &gc_marked_list && !state.error; p = p->succ) {
      state.parent = p;
      p->mark();
    }
    state.parent = nullptr;
    for (bb_module* m = bb_modules; m && !state.error; m = m->next)
      if (m->roots) m->roots();
    gc_visit_hook = nullptr;
  }
  check_state = nullptr;
  return state.error;
}

void gc_check() {
  const char* error = gc_check_report();
  if (!error) return;
  fprintf(stderr, "GC check failed: %s\n", error);
  fflush(stderr);
  abort();
}

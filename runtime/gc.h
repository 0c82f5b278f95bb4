// The garbage collector: incremental, non-moving mark and sweep.
//
// Every script object and array is a gc_object allocated here. The collector
// runs only between host events (after each delegate call), when no script
// code is active, so it never scans stacks: everything alive is reachable
// from a module global registered as a root, from the host's delegate, or
// from an object queued by the write barrier.
//
// Colours. Heap objects have colour 0 or 1. An object is WHITE (not reached
// in the current cycle) when its colour equals gc_markbit, reached otherwise.
// Static objects (the empty array representations) have colour 3, never
// equal to gc_markbit, so they are never queued, swept or freed. Flipping
// gc_markbit when a cycle ends makes every survivor white again for free.
//
// Lists. Every heap object is on exactly one circular doubly linked list:
//   gc_unmarked_list  white: new objects and survivors not yet reached
//   gc_queued_list    grey: reached, children not yet scanned
//   gc_marked_list    black: reached and scanned
//   gc_free_list      garbage of past cycles, destructors not yet run
//
// THE INVARIANT: a black object never refers to a white one. mark() queues
// every child of an object as it turns black, and the write barrier queues
// every object stored into a global, a field or an array element, so an
// object that becomes reachable mid-cycle is never lost. Every store of an
// object reference into a global, field or element goes through gc_ref<T>
// (or an Array handle's assignment), which is the barrier.
//
// Pacing. Each step marks in proportion to what was allocated since the
// last cycle; once 8 MiB (counting bytes allocated outside the collector,
// gc_ext_malloced) have been allocated, the step completes the cycle: marks
// the rest, sweeps, and queues the roots of the next cycle. Sweeping only
// moves the unmarked list to the free list; destructors run later, during
// allocation, at the rate new memory is requested.
//
// Memory. Blocks of up to 56 bytes live in chunks of one size each and are
// handed out lowest address first (the block freed last first of all), so
// objects allocated together lie together in memory whatever order garbage
// was destroyed in; chunks are never returned to the C heap. Larger blocks
// come from and go back to malloc. Destruction walks the free list with a
// prefetch cursor running a few objects ahead; marking keeps the queued
// objects' addresses in a ring beside the queued list and prefetches the
// objects it will scan soon and their children. Both rely on the queued and
// free lists losing objects only at their heads.
//
// Check mode (gc_check_mode) verifies the lists, colours and the invariant
// after every step and stops with "GC check failed: ..." on the first
// violation. Stress mode (gc_stress_mode) completes a cycle at every step
// and destroys the garbage at once, so a forgotten barrier or root frees a
// live object immediately and the sanitizer build reports its next use.
//
// Single-threaded: only gc_ext_new_bytes is touched by other threads, with
// atomic operations.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------

struct gc_object;
void gc_restore_header(gc_object* p);  // from the allocator's copy of the newest block

struct gc_static_tag {};     // an object that lives for the whole process
struct gc_list_head_tag {};  // a list head: an empty circular list

struct gc_object {
  gc_object* succ;  // next on its list
  gc_object* pred;  // previous on its list
  int flags;        // colour in bits 0-1, block size in bytes from bit 3 up

  // Heap objects: the header was already written by gc_object_alloc. A
  // new-expression with empty parentheses on a class without a user-provided
  // constructor zero-fills the whole block before any constructor runs; a
  // real header is never all zero (its size bits), so put it back.
  gc_object() {
    if (flags == 0) gc_restore_header(this);
  }
  // Static objects (list heads, empty arrays): off every list, colour 3.
  constexpr explicit gc_object(gc_static_tag) : succ(nullptr), pred(nullptr), flags(3) {}
  constexpr explicit gc_object(gc_list_head_tag) : succ(this), pred(this), flags(3) {}
  virtual ~gc_object() {}
  // Queues (gc_mark_q) every object and array this object refers to,
  // including those declared by its base classes.
  virtual void mark() {}

  static void* operator new(size_t size);
  static void operator delete(void* p);
  static void* operator new(size_t, void* where) { return where; }  // static placement
};

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

extern int gc_markbit;        // the colour that means white
extern int gc_new_bytes;      // allocated since the last completed cycle
extern std::atomic<int> gc_ext_new_bytes;  // allocated outside, same period
extern int gc_alloced_bytes;  // objects on the unmarked, queued and marked lists
extern int gc_max_alloced_bytes;  // high-water mark of gc_alloced_bytes
extern int gc_marked_bytes;   // marked black in the current cycle
extern int gc_free_bytes;     // objects on gc_free_list

extern gc_object gc_unmarked_list;  // list heads (sentinels)
extern gc_object gc_queued_list;
extern gc_object gc_marked_list;
extern gc_object gc_free_list;

extern bool gc_check_mode;   // verify everything after every step (on in debug builds)
extern bool gc_stress_mode;  // complete a cycle at every step and destroy garbage at once
// While set, gc_mark_q hands each reference to it instead of queuing: the
// heap check uses mark() to enumerate an object's references.
extern void (*gc_visit_hook)(gc_object*);

const int GC_CYCLE_BYTES = 8 * 1024 * 1024;  // a cycle completes after this much
const int GC_CACHE_LIMIT = 63;  // blocks up to this size (8..56) come from chunks of their size

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

gc_object* gc_object_alloc(int size);
void gc_object_free(gc_object* p);

inline bool gc_is_white(const gc_object* p) { return (p->flags & 3) == gc_markbit; }

void gc_mark_q_slow(gc_object* p);  // colours grey and queues a white object

// The write barrier and the queuing mark: queue a white object.
inline void gc_mark_q(gc_object* p) {
  if (gc_visit_hook) {
    gc_visit_hook(p);  // a heap check is enumerating references
    return;
  }
  if (p && gc_is_white(p)) gc_mark_q_slow(p);
}
// Interface references: mark the object behind them.
template <class T>
inline void gc_mark_q(T* p) {
  if constexpr (std::is_convertible_v<T*, gc_object*>) {
    gc_mark_q(static_cast<gc_object*>(p));
  } else {
    gc_mark_q(dynamic_cast<gc_object*>(p));
  }
}

void gc_mark(gc_object* p);  // marks black at once and scans its children
void gc_mark();              // queues every registered root: a cycle begins
void gc_mark_queued(int target);
void gc_sweep();
void gc_collect();           // one step, run after every host event
void gc_collect_all();       // completes a cycle now
void gc_flush_free(int bytes);
void gc_ext_malloced(int bytes);
void gc_init1();             // empties the lists
void gc_init2();             // gc_mark(): roots of the first cycle
void gc_validate_list(gc_object* list, const char* msg);
void gc_mark_locals();

// Verifies the lists, colours, byte counts, the roots and the invariant.
// gc_check_report returns the first violation found, or nullptr;
// gc_check prints it and aborts.
const char* gc_check_report();
void gc_check();

// ---------------------------------------------------------------------------
// The write barrier as a type
// ---------------------------------------------------------------------------

// An object reference held by a global or a field. Assignment queues the
// stored object, so a store can never miss the barrier. Reads are plain.
template <class T>
class gc_ref {
 public:
  gc_ref() : p_(nullptr) {}
  gc_ref(T* p) : p_(p) { gc_mark_q(p); }
  gc_ref(const gc_ref& r) : p_(r.p_) { gc_mark_q(p_); }
  gc_ref& operator=(T* p) {
    gc_mark_q(p);
    p_ = p;
    return *this;
  }
  gc_ref& operator=(const gc_ref& r) { return *this = r.p_; }
  operator T*() const { return p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_;
};

// ---------------------------------------------------------------------------
// Modules: initial values of globals and collector roots
// ---------------------------------------------------------------------------

// Each module that owns globals declares, in its own .cpp:
//
//   static void Init() { bb_app__updateRate = 0; ... }   // initial values
//   static void Roots() { gc_mark_q(bb_app__app); ... } // object globals
//   BB_MODULE(app, BB_LAYER_FRAMEWORK, Init, Roots);
//
// bbInit() runs every Init and gc_mark() every Roots, ordered by layer and
// then by module name, so the order is fixed whatever the link order. Either
// function may be nullptr.
// The same order as the folders' layers (scripts/layers.sh checks that a
// module registers in its folder's layer).
enum {
  BB_LAYER_RUNTIME = 0,
  BB_LAYER_HOST = 1,
  BB_LAYER_SUPPORT = 2,
  BB_LAYER_DEVICES = 3,
  BB_LAYER_FRAMEWORK = 4,
  BB_LAYER_GAMEKIT = 5,
  BB_LAYER_GAME = 6,
};

struct bb_module {
  const char* name;
  int layer;
  void (*init)();
  void (*roots)();
  bb_module* next;  // registration list, sorted on first use
  bb_module(const char* name, int layer, void (*init)(), void (*roots)());
};

#define BB_MODULE(name, layer, init, roots) \
  static bb_module bb_module_##name(#name, layer, init, roots)

// Runs every module's Init once, in order; returns 0.
int bbInit();

// The lock-order check of host builds (the hooks of runtime/os/lockcheck.h).
//
// Every lock belongs to a class: where it was initialised (spin_lock_init,
// mutex_init, sema_init, init_rwsem, init_waitqueue_head: the caller's file
// and line), the wait/wound class of a wait/wound mutex, a work item's
// function, a work queue's name.  A lock that was never initialised is a
// class of its own address when it lies in the program's static data, else
// the class of the place that first took it.  Each context (an OS thread,
// the test body, interrupt delivery) keeps the locks it holds; taking a lock
// records an order from each class held to the new one.  A wait for a work
// item (flush, cancel and wait) takes and at once releases the item's
// class, and a worker holds its queue's class and the item's while the item
// runs, so a flush under a lock the item takes is the order both ways.  An
// order that closes a cycle is reported with both chains (classes, threads,
// where each lock was taken) and fails the run.
//
// The check charges no virtual time.  Its hot path is one look-up of the
// lock's class (a small direct-mapped cache before the address map), a hash
// of the held classes and one probe of the set of held-class chains seen;
// orders are recorded, and the cycle searched, only for a chain not seen.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sim {

struct HeldLock {
  const void* lock;
  const void* site;    // return address of the call that took it
  uint64_t chain;      // hash of the classes held up to and with this one
  uint32_t cls;
  bool leaked;         // held past the end of the work item that took it
};

// The locks one context holds, innermost last.
struct HeldLocks {
  static constexpr int kMax = 40;
  HeldLock e[kMax];
  int n = 0;
  int lost = 0;  // taken beyond kMax, not recorded
  // While above 0, the context's fence waits are for fences only the
  // driver's fence processing signals (declared by the waiter).
  int on_fence_processing = 0;
};

struct Context;

// While set, the hooks take no note of locks taken and released, so that a
// benchmark can time the same lock pair with the check and without it.  It
// is switched by a context that holds no lock, around code that takes and
// releases its locks in between (a lock taken before the switch and
// released after it, or the reverse, would leave a wrong held set).
inline bool lockcheck_paused = false;

class LockCheck {
 public:
  static constexpr int kStackDepth = 14;
  // Consecutive waits of one context that return with virtual time standing
  // still before the context is taken for a spin.
  static constexpr uint32_t kSpinWaits = 200000;

  struct Edge {
    uint32_t from, to;
    std::string thread;
    uint64_t at_ns;
    const void* from_site;
    const void* stack[kStackDepth];  // where `to` was taken, innermost first
  };

  ~LockCheck();
  void acquire(HeldLocks& h, const void* lock, uint32_t cls, const void* site, bool ordered);
  void release(HeldLocks& h, const void* lock);
  uint32_t class_of(const void* lock, uint8_t kind, const void* site);
  void set_class(const void* lock, uint32_t cls);
  // The section class a completion was declared completed by (0: none).
  uint32_t completion_class(const void* completion) const {
    auto it = classes_.find(reinterpret_cast<uintptr_t>(completion));
    return it == classes_.end() ? 0 : it->second;
  }
  void forget(uintptr_t start, uintptr_t end);
  // A work item's function returns: a lock it still holds is noted once, and
  // orders nothing the worker takes later.
  void work_returned(HeldLocks& h, const void* func);
  std::vector<std::string> reports;
  std::vector<std::string> notes;             // locks held past their work item, as printed
  std::unordered_set<uint64_t> leaks_noted;  // (work class, lock class) pairs noted
  // The shortest job time-out of a scheduler, in ticks (0: none yet): a
  // fence wait with a shorter bound takes no fence-signalling pseudo-lock.
  long job_timeout = 0;

  // the spin detector
  const Context* spin_ctx = nullptr;
  uint64_t spin_now = 0;
  uint32_t spin_count = 0;

 private:
  void add_order(const HeldLock& from, uint32_t to, const void* site);
  bool path(uint32_t from, uint32_t to, std::vector<uint32_t>& out);
  void report_cycle(const Edge& added, const std::vector<uint32_t>& back);

  struct CacheEntry {
    uintptr_t addr = 0;
    uint32_t cls = 0;
    uint32_t gen = 0;
  };
  static constexpr uint32_t kCacheSize = 4096;
  CacheEntry cache_[kCacheSize];
  uint32_t gen_ = 1;
  std::map<uintptr_t, uint32_t> classes_;  // lock address -> class
  std::unordered_set<uint64_t> chains_;
  std::unordered_map<uint64_t, Edge> edges_;
  std::vector<std::vector<uint32_t>> next_;  // per class: the classes taken under it
};

}  // namespace sim

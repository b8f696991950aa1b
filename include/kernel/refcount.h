// Checked reference counts.  Misuse (an increment of 0, an overflow, an
// underflow) is reported once per kind and neutralised by saturating the
// counter at REFCOUNT_SATURATED: a saturated object is leaked, never freed
// twice.  On the one processor every read-modify-write runs with interrupts
// masked.
#pragma once

#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct refcount_t {
  int32_t refs;
};

inline constexpr int32_t REFCOUNT_SATURATED = static_cast<int32_t>(0xc0000000u);

enum refcount_saturation_type : int {
  REFCOUNT_ADD_NOT_ZERO_OVF = 0,
  REFCOUNT_ADD_OVF = 1,
  REFCOUNT_ADD_UAF = 2,
  REFCOUNT_SUB_UAF = 3,
  REFCOUNT_DEC_LEAK = 4,
};

// Saturates r and raises the warning of `kind` (once per kind).
void refcount_warn_saturate(refcount_t* r, int kind);

inline void refcount_set(refcount_t* r, int n) { __atomic_store_n(&r->refs, n, __ATOMIC_RELAXED); }
inline unsigned int refcount_read(const refcount_t* r) {
  return static_cast<unsigned int>(__atomic_load_n(&r->refs, __ATOMIC_RELAXED));
}

// The counter's read-modify-write: old value out, new value stored, with
// interrupts masked (a compare-and-swap that always succeeds on one CPU).
inline int32_t refcount_fetch_add(refcount_t* r, int32_t delta) {
  irq_masked masked;
  const int32_t old = r->refs;
  r->refs = static_cast<int32_t>(static_cast<uint32_t>(old) + static_cast<uint32_t>(delta));
  return old;
}

inline void refcount_inc(refcount_t* r) {
  const int32_t old = refcount_fetch_add(r, 1);
  if (__builtin_expect(old == 0, 0))
    refcount_warn_saturate(r, REFCOUNT_ADD_UAF);
  else if (__builtin_expect(old < 0 || old == INT32_MAX, 0))
    refcount_warn_saturate(r, REFCOUNT_ADD_OVF);
}

[[nodiscard]] inline bool refcount_inc_not_zero(refcount_t* r) {
  int32_t old;
  {
    irq_masked masked;
    old = r->refs;
    if (old == 0) return false;
    r->refs = static_cast<int32_t>(static_cast<uint32_t>(old) + 1u);
  }
  if (__builtin_expect(old < 0 || old == INT32_MAX, 0))
    refcount_warn_saturate(r, REFCOUNT_ADD_NOT_ZERO_OVF);
  return true;
}

[[nodiscard]] inline bool refcount_dec_and_test(refcount_t* r) {
  const int32_t old = refcount_fetch_add(r, -1);
  if (old == 1) return true;
  if (__builtin_expect(old <= 0, 0)) refcount_warn_saturate(r, REFCOUNT_SUB_UAF);
  return false;
}

inline void refcount_dec(refcount_t* r) {
  const int32_t old = refcount_fetch_add(r, -1);
  if (__builtin_expect(old <= 1, 0)) refcount_warn_saturate(r, REFCOUNT_DEC_LEAK);
}

// 1 becomes 0 (true); any other value is left alone (false).
[[nodiscard]] bool refcount_dec_if_one(refcount_t* r);
// Decrements unless the count is 1 (false).  A saturated count stays and
// answers true; a count of 0 warns (underflow) once and answers true.
[[nodiscard]] bool refcount_dec_not_one(refcount_t* r);
// True, with the lock held, only when the count dropped to 0.
struct mutex;
// True, with the mutex held, only when the count dropped to 0; may sleep.
[[nodiscard]] bool refcount_dec_and_mutex_lock(refcount_t* r, mutex* lock);
[[nodiscard]] bool refcount_dec_and_lock(refcount_t* r, spinlock_t* lock);
[[nodiscard]] bool refcount_dec_and_lock_irqsave_impl(refcount_t* r, spinlock_t* lock, uint32_t* flags);
#define refcount_dec_and_lock_irqsave(r, lock, flags) \
  ::orv::refcount_dec_and_lock_irqsave_impl((r), (lock), &(flags))

// A counter with a release callback passed to each put.
struct kref {
  refcount_t refcount;
};

inline void kref_init(kref* k) { refcount_set(&k->refcount, 1); }
inline unsigned int kref_read(const kref* k) { return refcount_read(&k->refcount); }
inline void kref_get(kref* k) { refcount_inc(&k->refcount); }
[[nodiscard]] inline bool kref_get_unless_zero(kref* k) { return refcount_inc_not_zero(&k->refcount); }
inline int kref_put(kref* k, void (*release)(kref* k)) {
  if (refcount_dec_and_test(&k->refcount)) {
    release(k);
    return 1;
  }
  return 0;
}

}  // namespace orv

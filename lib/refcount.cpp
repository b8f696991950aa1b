// The out-of-line parts of the checked reference counts: the saturation
// report and the decrement forms that test before they change.
#include "include/kernel/refcount.h"

#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// One flag per misuse kind, for the driver's lifetime.  Kinds 0 and 1 share
// their text but not their flag.
constinit bool saturation_warned[6] = {};

// A slot prints once; later calls with the same slot return silently. slot must stay within 0 to
// 5, the bounds of saturation_warned.
void warn_kind_once(int slot, int line, const char* text) {
  if (saturation_warned[slot]) return;
  saturation_warned[slot] = true;
  warn_at("lib/refcount", line, 9, text);
}

}  // namespace

// The count is pinned at REFCOUNT_SATURATED for every kind, even when the report itself is
// suppressed as a repeat.
void refcount_warn_saturate(refcount_t* r, int kind) {
  refcount_set(r, REFCOUNT_SATURATED);
  switch (kind) {
    case REFCOUNT_ADD_NOT_ZERO_OVF:
      warn_kind_once(0, __LINE__, "refcount_t: saturated; leaking memory.\n");
      break;
    case REFCOUNT_ADD_OVF:
      warn_kind_once(1, __LINE__, "refcount_t: saturated; leaking memory.\n");
      break;
    case REFCOUNT_ADD_UAF:
      warn_kind_once(2, __LINE__, "refcount_t: addition on 0; use-after-free.\n");
      break;
    case REFCOUNT_SUB_UAF:
      warn_kind_once(3, __LINE__, "refcount_t: underflow; use-after-free.\n");
      break;
    case REFCOUNT_DEC_LEAK:
      warn_kind_once(4, __LINE__, "refcount_t: decrement hit 0; leaking memory.\n");
      break;
    default:
      warn_kind_once(5, __LINE__, "refcount_t: unknown saturation event!?.\n");
      break;
  }
}

bool refcount_dec_if_one(refcount_t* r) {
  irq_masked masked;
  if (r->refs != 1) return false;
  r->refs = 0;
  return true;
}

// False means only that the count is 1 and was left alone. A count of 3 becomes 2 and gives true;
// zero and negative counts stay unchanged and also give true, so the callers below do not go on to
// a release.
bool refcount_dec_not_one(refcount_t* r) {
  bool underflow = false;
  {
    irq_masked masked;
    const int32_t old = r->refs;
    if (old < 0) return true;  // saturated: stays
    if (old == 1) return false;
    if (old == 0) {
      underflow = true;
    } else {
      r->refs = old - 1;
    }
  }
  if (underflow) {
    static bool warned;
    if (!warned) {
      warned = true;
      warn_at("lib/refcount", __LINE__, 9, "refcount_t: underflow; use-after-free.\n");
    }
  }
  return true;
}

// Takes the lock only when this may be the last reference. On true the count reached zero and the
// caller must unlock; on false the lock is not held.
bool refcount_dec_and_mutex_lock(refcount_t* r, mutex* lock) {
  if (refcount_dec_not_one(r)) return false;
  mutex_lock(lock);
  // Another holder may have raised the count while this one waited for the lock, so the drop is
  // tested again under it.
  if (!refcount_dec_and_test(r)) {
    mutex_unlock(lock);
    return false;
  }
  return true;
}

bool refcount_dec_and_lock(refcount_t* r, spinlock_t* lock) {
  if (refcount_dec_not_one(r)) return false;
  spin_lock(lock);
  if (!refcount_dec_and_test(r)) {
    spin_unlock(lock);
    return false;
  }
  return true;
}

// *flags is written only on true, when the caller needs it for the unlock.
bool refcount_dec_and_lock_irqsave_impl(refcount_t* r, spinlock_t* lock, uint32_t* flags) {
  if (refcount_dec_not_one(r)) return false;
  uint32_t f;
  spin_lock_irqsave(lock, f);
  if (!refcount_dec_and_test(r)) {
    spin_unlock_irqrestore(lock, f);
    return false;
  }
  *flags = f;
  return true;
}

}  // namespace orv

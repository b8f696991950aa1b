// Spin locks.  The driver runs on one processor, so a spin lock is an
// interrupt-masking section: taking any lock disables interrupts, with a
// nesting depth kept per OS thread; interrupts stay off from the outermost
// lock to the matching outermost unlock.  The lock object holds nothing.
#pragma once

#include "include/kernel/types.h"
#include "runtime/os/cpu.h"
#include "runtime/os/lockcheck.h"

namespace orv {

struct spinlock_t {};
using raw_spinlock_t = spinlock_t;

void spin_lock(spinlock_t* lock);
void spin_unlock(spinlock_t* lock);
// One of several spin locks of one class held at once, at level `subclass`
// (for the lock-order check; the lock itself is taken as spin_lock takes it).
void spin_lock_nested(spinlock_t* lock, unsigned subclass);
// Called by the runtime before the calling thread sleeps: another thread may
// run, so the next `spin_unlock` finds its nesting record anew.
void spin_section_forget();
// The lock's class for the lock-order check of host builds: where it was
// initialised.
inline void spin_lock_init(spinlock_t* lock ORV_LOCK_SITE) {
  lockcheck::init(lock, lockcheck::kSpin, site_file, site_line);
}

// irq form: interrupts off before the lock, on again unconditionally after.
inline void spin_lock_irq(spinlock_t* lock) {
  cpu::irq_disable();
  spin_lock(lock);
}
inline void spin_unlock_irq(spinlock_t* lock) {
  spin_unlock(lock);
  cpu::irq_enable();
}

// irqsave form: the caller keeps the flags word.
#define local_irq_save(flags) ((flags) = ::orv::cpu::save_flags_irq_disable())
#define local_irq_restore(flags) ::orv::cpu::restore_flags(flags)
#define local_irq_disable() ::orv::cpu::irq_disable()
#define local_irq_enable() ::orv::cpu::irq_enable()
// The two steps of each are done by one call (the same flags and nesting
// as local_irq_save + spin_lock and spin_unlock + local_irq_restore, with
// one flags save and one restore fewer).
u32 spin_lock_irqsave_flags(spinlock_t* lock);
void spin_unlock_irqrestore_flags(spinlock_t* lock, u32 flags);
#define spin_lock_irqsave(lock, flags) ((flags) = ::orv::spin_lock_irqsave_flags(lock))
#define spin_unlock_irqrestore(lock, flags) ::orv::spin_unlock_irqrestore_flags((lock), (flags))
#define DEFINE_SPINLOCK(name) ::orv::spinlock_t name

// The irqsave form for a leaf section: one that takes and releases no other
// spin lock inside, cannot sleep or block, and ends where it began (a few
// loads and stores under the lock, such as a callback appended to a list).
// In such a section the nesting steps leave the caller's record as they
// found it: the depth goes up and back; the word the lock saves is read only
// by the unlock that ends an outermost section, and in the irqsave form that
// word has interrupts masked, so that unlock restores nothing the caller's
// restore does not; the pid check of a reused slot is made by the next lock
// that uses the record, which no step of the leaf section reads.  So the
// pair is the flags save with interrupts masked and the restore of the
// caller's word, reported to the lock-order check as the lock taken and
// released, and it asks the OS nothing on any thread.  Interrupts are
// masked from the lock to the unlock, as in the other forms.
u32 spin_lock_irqsave_leaf_flags(spinlock_t* lock);
void spin_unlock_irqrestore_leaf_flags(spinlock_t* lock, u32 flags);
#define spin_lock_irqsave_leaf(lock, flags) ((flags) = ::orv::spin_lock_irqsave_leaf_flags(lock))
#define spin_unlock_irqrestore_leaf(lock, flags) ::orv::spin_unlock_irqrestore_leaf_flags((lock), (flags))

// A short section with interrupts masked, for the runtime's own
// read-modify-write steps (save the flags, disable, restore the flags).
class irq_masked {
 public:
  irq_masked() : flags_(cpu::save_flags_irq_disable()) {}
  ~irq_masked() { cpu::restore_flags(flags_); }
  irq_masked(const irq_masked&) = delete;
  irq_masked& operator=(const irq_masked&) = delete;

 private:
  uint32_t flags_;
};

}  // namespace orv

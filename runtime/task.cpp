// Task records, runtime kernel threads and interrupt masking on one processor.
//
// Every OS thread that runs driver code has a task_record, found through its
// OS slot and checked against its pid (a slot may be reused by a new thread).
// A thread on a stack the runtime gave it (a runtime thread running its body,
// any thread inside `call_on_own_stack`, so every entry from the OS) is found
// from its stack instead, without an OS call (see `stack_owner`).
// A spin lock is an interrupt-masking section with a nesting depth per slot;
// runtime threads are OS threads that run their body on a 128 KB stack of
// their own and sleep on one OS event each.
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"
#include "runtime/os/cpu.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"

namespace orv {

constinit u32 context_count = 0;

constinit task_record boot_task_record = {.comm = "boot"};
constinit task_record irq_task_record = {.comm = "irq"};

namespace {

constexpr u32 kEventFlags = 0x80000000u;

// ---- interrupt-masking nesting ------------------------------------------------

struct irq_nesting_record {
  u32 owner_pid;
  s32 depth;
  u32 saved_flags;
};
constinit irq_nesting_record irq_nesting[layout::kSlotCount] = {};
constinit irq_nesting_record hardirq_nesting = {};
constinit bool unlock_warned = false;

// Slot number of the calling thread, modulo 2^32 as the OS record address gives it.
u32 current_slot() { return (GetCurrSlot() - layout::kSlotRecordBase) / layout::kSlotRecordSize; }
bool slot_valid(u32 slot) { return slot >= 1 && slot < layout::kSlotCount; }

// ---- threads found from their stacks ---------------------------------------------
//
// A runtime thread runs its body on the stack kthread_create allocated for it,
// and a thread inside `call_on_own_stack` (every entry from the OS, through
// `call_on_fresh_stack`) runs on a stack it alone uses until the call
// returns; no other thread runs on such a stack meanwhile, and another
// thread's stack, live at the same time, never overlaps it.  So a stack
// address inside it names the thread: its task record and its slot's nesting
// record, the ones the slot and pid would give.  The thread fills its slot's
// entry before it switches to the stack (after the pid check of the nesting
// record) and, once back on the stack it came from and before the stack can
// be freed, puts back what the entry held before (empty, or the window of the
// stack it came from, a runtime thread's own); only the slot's own thread
// writes its entry.  `last_stack_owner` is the entry last found; a lookup
// whose stack address lies outside it asks the OS as before and, when the
// caller turns out to be on the stack of its slot's entry, with its pid, makes
// that entry the last one.  An interrupt handler runs in hard-interrupt
// context, which is tested first, whatever stack it runs on.  A program's
// own stack is the OS's: nothing says where it lies or when the OS gives its
// addresses to another thread, so code on it always asks the OS.
struct stack_owner {
  uintptr_t stack;  // lowest address of the thread's stack; 0: no thread
  u32 pid;
  // The slot table's record of the thread, once it has one (a program's
  // thread gets it at its first `current_task`); null until then.
  task_record* task;
  irq_nesting_record* nesting;
};
constinit stack_owner stack_owners[layout::kSlotCount] = {};
constinit const stack_owner* volatile last_stack_owner = nullptr;

// An address in the calling function's frame, on the stack it runs on.
[[gnu::always_inline]] inline uintptr_t stack_address() {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

bool on_stack_of(const stack_owner* o, uintptr_t sp) { return o->stack && sp - o->stack < kThreadStackSize; }

const stack_owner* running_stack_owner() {
  const stack_owner* o = last_stack_owner;
  return o && on_stack_of(o, stack_address()) ? o : nullptr;
}

// After a lookup through the OS: the caller is the thread of this slot and
// pid; `task`, when given, is its record in the slot table.
void note_stack_owner(u32 slot, u32 pid, task_record* task = nullptr) {
  stack_owner* o = &stack_owners[slot];
  if (o->pid == pid && on_stack_of(o, stack_address())) {
    if (task && !o->task) o->task = task;
    last_stack_owner = o;
  }
}

// The record of an OS program's thread: its slot and pid from the OS.
[[gnu::always_inline]] inline irq_nesting_record* os_nesting_record() {
  const u32 slot = current_slot();
  if (!slot_valid(slot)) return &irq_nesting[0];
  irq_nesting_record* r = &irq_nesting[slot];
  const u32 pid = GetPid();
  if (r->owner_pid != pid) {
    r->owner_pid = pid;
    r->depth = 0;
  }
  note_stack_owner(slot, pid);
  return r;
}

// The caller's nesting record.  The tests that need no OS call are made in
// the caller (the lock functions), the OS lookup out of line.
[[gnu::always_inline]] inline irq_nesting_record* nesting_record() {
  if (in_hardirq()) return &hardirq_nesting;
  if (const stack_owner* o = running_stack_owner()) return o->nesting;
  return os_nesting_record();
}

// ---- task records ----------------------------------------------------------------

constinit task_record* task_slot_table[layout::kSlotCount] = {};
// Records made and not yet freed (the two static ones aside).
constinit u32 live_task_records = 0;
constinit task_record* volatile starting_kthread = nullptr;

bool is_static_record(const task_record* t) { return t == &boot_task_record || t == &irq_task_record; }

void make_event(task_record* t) { t->event = CreateEvent(nullptr, kEventFlags); }

}  // namespace

void put_task_record(task_record* t) {
  s32 left;
  {
    irq_masked masked;
    left = --t->usage;
  }
  if (left == 0)
    task_record_free(t);
  else if (left < 0)
    WARN(true, "refcount_t: underflow; use-after-free.\n");
}

namespace {

// ---- thread names ------------------------------------------------------------------

struct short_name_rule {
  const char* prefix;
  const char* text;
};
constexpr short_name_rule kShortNames[] = {
    {"events_highpri/", "evhi"}, {"events_unbound/", "evub"}, {"events_long/", "evlo"},
    {"events/", "ev"},           {"irqpoll/", "poll"},        {"irq/", "irq"},
    {"card0-crtc", "crtc"},      {"comp_", "cp"},             {"dm_vblank", "dmvbl"},
    {"zeduve_dm_hpd_rx", "hpdrx"}, {"zeduve_dm_hpd", "hpd"},  {"drm_dp_mst", "mst"},
    {"igfx_modeset/", "mdset"},  {"igfx_flip/", "flip"},      {"igfx-dp/", "dp"},
    {"igfx/", "wq"},             {"kcursor/", "cur"},         {"ksoftirqd", "sirq"},
};

// ---- thread start --------------------------------------------------------------------

// The body on the thread's own stack: wait for the first wake-up (or a stop),
// then run the thread function.
int kthread_body(void* arg) {
  task_record* t = static_cast<task_record*>(arg);
  while (t->state != TASK_RUNNING && !t->should_stop) {
    if (t->event.handle) {
      if (!t->woken) WaitEventTimeout(t->event.handle, t->event.id, 100);
    } else {
      Delay(1);
    }
    t->woken = 0;
  }
  t->state = TASK_RUNNING;
  if (t->should_stop) return -EINTR;
  return t->threadfn(t->data);
}

void kthread_entry() {
  task_record* t = starting_kthread;
  const u32 slot = current_slot();
  const u32 pid = GetPid();
  t->state = TASK_UNINTERRUPTIBLE;
  t->woken = 0;
  t->owner_pid = t->pid = t->tgid = pid;
  make_event(t);
  snprintf(os::os_ptr<char>(GetCurrSlot()), 12, "@%s-%s", thread_name_prefix, t->short_name);
  task_record* stale = nullptr;
  {
    irq_masked masked;
    if (slot_valid(slot)) {
      stale = task_slot_table[slot];
      task_slot_table[slot] = t;
      // The check a first spin_lock of this pid makes, done now: the locks
      // on the thread's own stack find the record without it.
      irq_nesting_record* r = &irq_nesting[slot];
      if (r->owner_pid != pid) {
        r->owner_pid = pid;
        r->depth = 0;
      }
      stack_owners[slot] = {reinterpret_cast<uintptr_t>(t->stack), pid, t, r};
      last_stack_owner = &stack_owners[slot];
    }
    starting_kthread = nullptr;
  }
  // The slot's earlier thread has ended: the table's reference to its record
  // goes, as `current_task` drops it (a runtime thread unbinds its own record
  // at exit, so what is found here is a calling thread's).  Without this each
  // worker that restarts on a slot a program used would leave that record.
  if (stale) put_task_record(stale);
  const int result = call_on_stack(kthread_body, t, static_cast<char*>(t->stack) + kThreadStackSize);
  t->exit_code = result;
  t->exited = 1;
  {
    irq_masked masked;
    if (slot_valid(slot)) {
      if (last_stack_owner == &stack_owners[slot]) last_stack_owner = nullptr;
      stack_owners[slot] = {};
    }
    if (slot_valid(slot) && task_slot_table[slot] == t) task_slot_table[slot] = nullptr;
  }
  complete_all(&t->exited_done);
  put_task_record(t);
  os::sys_exit_thread();
}

}  // namespace

// ---- spin locks ------------------------------------------------------------------------

namespace {

// The nesting record of the last thread-context `spin_lock`.  Interrupts stay
// off inside a section, so the thread that unlocks is the one that locked
// unless it slept inside its section: `spin_unlock` then takes it without
// asking the OS, and looks the record up anew only when the remembered one
// holds no section (a stray unlock, or another thread's finished section) or
// the runtime slept since (`spin_section_forget`).
constinit irq_nesting_record* section_record = nullptr;

}  // namespace

void spin_section_forget() { section_record = nullptr; }

namespace {

// The nesting step of a lock, interrupts already masked; flags is the word
// saved before they were.
[[gnu::always_inline]] inline void enter_section(u32 flags) {
  irq_nesting_record* r = nesting_record();
  if (r != &hardirq_nesting) section_record = r;
  if (r->depth++ == 0) r->saved_flags = flags;
}

// An unlock whose remembered record holds no section: the record looked up
// anew, and a stray unlock warned about.  Returns what `leave_section` does.
[[gnu::noinline]] irq_nesting_record* leave_section_lookup() {
  irq_nesting_record* r = nesting_record();
  if (r->depth <= 0) {
    r->depth = 0;
    if (!unlock_warned) {
      unlock_warned = true;
      warn_at("runtime/task", 160, 9, nullptr);
    }
    return nullptr;
  }
  return --r->depth == 0 ? r : nullptr;
}

// The nesting step of an unlock: the record whose outermost section it ends
// (its saved word still to be restored), or null.  The remembered record
// is taken in the caller, without a call.
[[gnu::always_inline]] inline irq_nesting_record* leave_section() {
  irq_nesting_record* r = in_hardirq() ? &hardirq_nesting : section_record;
  if (__builtin_expect(!r || r->depth <= 0, 0)) return leave_section_lookup();
  return --r->depth == 0 ? r : nullptr;
}

}  // namespace

void spin_lock(spinlock_t* lock) {
  enter_section(cpu::save_flags_irq_disable());
  lockcheck::acquire(lock, lockcheck::kSpin, __builtin_return_address(0));
}

void spin_lock_nested(spinlock_t* lock, unsigned subclass) {
  enter_section(cpu::save_flags_irq_disable());
  lockcheck::acquire_nested(lock, lockcheck::kSpin, subclass, __builtin_return_address(0));
}

void spin_unlock(spinlock_t* lock) {
  lockcheck::release(lock);
  if (irq_nesting_record* r = leave_section()) cpu::restore_flags(r->saved_flags);
}

// The irqsave form in one step: the caller's word is saved and interrupts
// masked once, and the lock's own save, which would read that word with
// the interrupt bit clear, is that word computed.
u32 spin_lock_irqsave_flags(spinlock_t* lock) {
  const u32 flags = cpu::save_flags_irq_disable();
  enter_section(flags & ~cpu::kFlagsIF);
  lockcheck::acquire(lock, lockcheck::kSpin, __builtin_return_address(0));
  return flags;
}

// The release: restoring the lock's saved word and then the caller's ends
// in the caller's, so only a saved word that enables interrupts (a section
// not opened by this form) is restored first, as `spin_unlock` would.
void spin_unlock_irqrestore_flags(spinlock_t* lock, u32 flags) {
  lockcheck::release(lock);
  if (irq_nesting_record* r = leave_section(); r && (r->saved_flags & cpu::kFlagsIF))
    cpu::restore_flags(r->saved_flags);
  cpu::restore_flags(flags);
}

// A leaf section: the nesting steps are left out (see the header), the rest
// is the irqsave form's.
u32 spin_lock_irqsave_leaf_flags(spinlock_t* lock) {
  const u32 flags = cpu::save_flags_irq_disable();
  lockcheck::acquire(lock, lockcheck::kSpin, __builtin_return_address(0));
  return flags;
}

void spin_unlock_irqrestore_leaf_flags(spinlock_t* lock, u32 flags) {
  lockcheck::release(lock);
  cpu::restore_flags(flags);
}

// ---- task records ----------------------------------------------------------------------

task_record* current_task() {
  if (in_hardirq()) return &irq_task_record;
  if (const stack_owner* o = running_stack_owner(); o && o->task) return o->task;
  const u32 slot = current_slot();
  if (!slot_valid(slot)) return &boot_task_record;
  const u32 pid = GetPid();
  task_record* t = task_slot_table[slot];
  if (t && t->owner_pid == pid) {
    note_stack_owner(slot, pid, t);
    return t;
  }
  t = static_cast<task_record*>(kzalloc(sizeof(task_record), GFP_ATOMIC));
  if (!t) return &boot_task_record;
  {
    irq_masked masked;
    ++live_task_records;
  }
  strlcpy(t->comm, "orv", sizeof(t->comm));
  t->usage = 1;
  t->owner_pid = t->pid = t->tgid = pid;
  t->woken = 0;
  t->state = TASK_RUNNING;
  make_event(t);
  task_record* stale;
  {
    irq_masked masked;
    stale = task_slot_table[slot];
    task_slot_table[slot] = t;
  }
  // The record of the slot's earlier thread: that thread has ended (its OS
  // event went with it), so only the table's reference is dropped; whoever
  // took a reference of their own keeps the record until they let it go.
  // Otherwise every thread that ever called the driver would leave one.
  if (stale) put_task_record(stale);
  note_stack_owner(slot, pid, t);
  return t;
}

int call_on_own_stack(int (*fn)(void* arg), void* arg, void* stack) {
  char* const top = static_cast<char*>(stack) + kThreadStackSize;
  // An interrupt handler finds the hard-interrupt records whatever its stack.
  if (in_hardirq()) return call_on_stack(fn, arg, top);
  const u32 slot = current_slot();
  if (!slot_valid(slot)) return call_on_stack(fn, arg, top);
  const u32 pid = GetPid();
  stack_owner* o = &stack_owners[slot];
  stack_owner outer;
  {
    irq_masked masked;
    // The check a first spin_lock of this pid makes, done now.
    irq_nesting_record* r = &irq_nesting[slot];
    if (r->owner_pid != pid) {
      r->owner_pid = pid;
      r->depth = 0;
    }
    task_record* t = task_slot_table[slot];
    outer = *o;
    *o = {reinterpret_cast<uintptr_t>(stack), pid, t && t->owner_pid == pid ? t : nullptr, r};
    last_stack_owner = o;
  }
  const int result = call_on_stack(fn, arg, top);
  {
    irq_masked masked;
    // The entry of the stack this call came from (a runtime thread's own,
    // or none), with the record the call may have found meanwhile.
    if (outer.stack && outer.pid == pid && !outer.task) outer.task = o->task;
    *o = outer;
  }
  return result;
}

int wake_up_state(task_record* t, u32 mask) {
  if (!t || is_static_record(t)) return 0;
  {
    irq_masked masked;
    if (!(t->state & mask)) return 0;
    t->state = TASK_RUNNING;
    t->woken = 1;
  }
  if (t->event.handle) {
    static constexpr u8 kNoData[24] = {};
    RaiseEvent(t->event.handle, t->event.id, 0, kNoData);
  }
  return 1;
}

int wake_up_process(task_record* t) { return wake_up_state(t, TASK_INTERRUPTIBLE | TASK_UNINTERRUPTIBLE); }

int default_wake_function(wait_queue_entry* entry, unsigned mode, int, void*) {
  return wake_up_state(static_cast<task_record*>(entry->private_), mode);
}

void kthread_short_name(const char* name, char* out) {
  for (const short_name_rule& rule : kShortNames) {
    const size_t plen = strlen(rule.prefix);
    if (strncmp(name, rule.prefix, plen) != 0) continue;
    char digits[7];
    size_t nd = 0;
    for (const char* p = name + plen; *p && nd < 6; ++p)
      if (*p >= '0' && *p <= '9') digits[nd++] = *p;
    size_t keep = strlen(rule.text);
    if (keep > 6 - nd) keep = 6 - nd;
    memcpy(out, rule.text, keep);
    memcpy(out + keep, digits, nd);
    out[keep + nd] = '\0';
    return;
  }
  strlcpy(out, name, 7);
}

task_record* kthread_create_v(int (*fn)(void*), void* data, const char* namefmt, va_list args) {
  task_record* t = static_cast<task_record*>(kzalloc(sizeof(task_record), GFP_KERNEL));
  void* stack = t ? vmalloc(kThreadStackSize) : nullptr;
  if (!stack) {
    kfree(t);
    return ERR_PTR<task_record>(-ENOMEM);
  }
  t->stack = stack;
  char name[64];
  vsnprintf(name, sizeof name, namefmt, args);
  strlcpy(t->comm, name, sizeof(t->comm));
  kthread_short_name(name, t->short_name);
  t->threadfn = fn;
  t->data = data;
  t->process_flags = PF_KTHREAD;
  t->state = TASK_UNINTERRUPTIBLE;
  init_completion(&t->parked_done);
  init_completion(&t->exited_done);
  t->usage = 2;
  for (;;) {
    {
      irq_masked masked;
      if (!starting_kthread) {
        starting_kthread = t;
        break;
      }
    }
    Delay(1);
  }
  if (CreateThread(1, kthread_entry) <= 0) {
    starting_kthread = nullptr;
    vfree(stack);
    kfree(t);
    return ERR_PTR<task_record>(-EAGAIN);
  }
  {
    irq_masked masked;
    ++live_task_records;
  }
  while (starting_kthread == t) Delay(1);
  return t;
}

task_record* kthread_create(int (*fn)(void*), void* data, int, const char* namefmt, ...) {
  va_list args;
  va_start(args, namefmt);
  task_record* t = kthread_create_v(fn, data, namefmt, args);
  va_end(args);
  return t;
}

bool kthread_should_stop() { return current_task()->should_stop != 0; }
bool kthread_should_park() { return current_task()->should_park != 0; }

bool kthread_freezable_should_stop(bool* was_frozen) {
  if (was_frozen) *was_frozen = false;
  return kthread_should_stop();
}

void kthread_parkme() {
  task_record* t = current_task();
  bool first = true;
  while (t->should_park) {
    if (first) {
      first = false;
      t->parked = 1;
      complete(&t->parked_done);
    }
    t->state = TASK_PARKED | TASK_UNINTERRUPTIBLE;
    if (!t->should_park) break;
    schedule();
    if (!t->should_park) break;
  }
  t->state = TASK_RUNNING;
  t->parked = 0;
}

int kthread_park(task_record* t) {
  if (t->exited) return -ENOSYS;
  if (t->should_park) return 0;
  reinit_completion(&t->parked_done);
  t->should_park = 1;
  if (t != current_task()) {
    // Waits for the thread's section between two park points.
    lockcheck::wait_section(lockcheck::kThread, reinterpret_cast<const void*>(t->threadfn),
                            __builtin_return_address(0));
    wake_up_state(t, TASK_PARKED | TASK_INTERRUPTIBLE | TASK_UNINTERRUPTIBLE);
    wait_for_completion(&t->parked_done);
  }
  return 0;
}

void kthread_unpark(task_record* t) {
  t->should_park = 0;
  wake_up_state(t, TASK_PARKED | TASK_INTERRUPTIBLE | TASK_UNINTERRUPTIBLE);
}

int kthread_stop(task_record* t) {
  lockcheck::wait_section(lockcheck::kThread, reinterpret_cast<const void*>(t->threadfn),
                          __builtin_return_address(0));
  t->should_stop = 1;
  t->woken = 1;
  t->should_park = 0;
  wake_up_state(t, TASK_PARKED | TASK_INTERRUPTIBLE | TASK_UNINTERRUPTIBLE);
  if (t->event.handle) {
    static constexpr u8 kNoData[24] = {};
    RaiseEvent(t->event.handle, t->event.id, 0, kNoData);
  }
  wait_for_completion(&t->exited_done);
  const int code = t->exit_code;
  put_task_record(t);
  return code;
}

void* kthread_data(task_record* t) { return t->data; }
u32 task_pid_nr(const task_record* t) { return t ? t->pid : 0; }

char* get_task_comm(char* buf, size_t size, const task_record* t) {
  if (size) strlcpy(buf, t->comm, size);
  return buf;
}

void set_task_comm(task_record* t, const char* name) { strlcpy(t->comm, name, sizeof(t->comm)); }

void task_record_free(task_record* t) {
  if (!t || is_static_record(t)) return;
  if (t->stack) vfree(t->stack);
  kfree(t);
  irq_masked masked;
  --live_task_records;
}

u32 task_records_live() { return live_task_records; }

// ---- page-fault disabling ------------------------------------------------------------------

void pagefault_disable() { ++current_task()->pagefault_disabled; }
void pagefault_enable() { --current_task()->pagefault_disabled; }

}  // namespace orv

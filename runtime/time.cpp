// Time on the OS tick: jiffies, the nanosecond clock from the time-stamp
// counter, busy waits, sleeps, and the "ktimer" thread that fires tick timers
// and high-resolution timers, then runs the RCU callbacks and wakes the work
// queues once per tick.
#include "include/kernel/printk.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// Keeps a 32-bit tick count, its 64-bit extension and a nanosecond clock, and runs timer callbacks
// on a single thread. timer_init sets the clock up and starts that thread, whose passes refresh
// the ticks before looking for due timers. Tick timers sit in an unsorted linked list and
// high-resolution timers in a fixed slot array, both changed with interrupts masked. A due timer
// is taken out before its callback runs and is recorded as running meanwhile, which the cancel
// functions test or wait on.
constinit volatile u32 jiffies = 0;
constinit volatile u64 jiffies_64 = 0;

namespace {

// Lowest rate whose multiplier fits 32 bits with room to spare: at 4 MHz it is 250 * 2^24 =
// 4194304000.
constexpr u64 kMinCpuHz = 4000000;
constexpr s64 kTickNs = 10000000;

constinit u32 last_ticks = 0;
constinit u64 clock_base = 0;
constinit u32 clock_mult = 0;

constinit timer_list* timer_list_head = nullptr;
constinit timer_list* volatile running_timer = nullptr;
constinit hrtimer* hrtimer_slots[kHrtimerSlots] = {};
constinit hrtimer* volatile running_hrtimer = nullptr;
constinit task_record* timer_thread_task = nullptr;
constinit hrtimer_clock_base monotonic_base = {CLOCK_MONOTONIC, ktime_get};

ktime_t add_saturated(ktime_t a, u64 b) {
  const u64 sum = static_cast<u64>(a) + b;
  return sum > static_cast<u64>(KTIME_MAX) ? KTIME_MAX : static_cast<ktime_t>(sum);
}

bool on_timer_thread() { return timer_thread_task && current_task() == timer_thread_task; }

// Needs a pending timer and masked interrupts. A null pprev afterwards is the mark of a timer that
// is not pending.
void timer_unlink(timer_list* t) {
  *t->pprev = t->next;
  if (t->next) t->next->pprev = t->pprev;
  t->next = nullptr;
  t->pprev = nullptr;
}

// Arms the timer in the first free slot; with all 64 taken it stays unarmed.
void hrtimer_slot_insert(hrtimer* timer) {
  for (hrtimer* h : hrtimer_slots)
    if (h == timer) return;
  for (hrtimer*& h : hrtimer_slots)
    if (!h) {
      h = timer;
      timer->state |= 1;
      return;
    }
  warn_at("runtime/time", 415, 9, nullptr);
}

void hrtimer_slot_remove(hrtimer* timer) {
  for (hrtimer*& h : hrtimer_slots)
    if (h == timer) h = nullptr;
  timer->state &= ~1u;
}

void run_timer_list() {
  for (;;) {
    timer_list* t;
    {
      irq_masked masked;
      // The signed difference survives a wrap of jiffies: with jiffies 5 and expires 0xfffffffe it
      // is 7, so the timer is due. The search restarts at the head for each timer because a
      // callback may change the list.
      t = timer_list_head;
      while (t && static_cast<s32>(jiffies - t->expires) < 0) t = t->next;
      if (!t) return;
      timer_unlink(t);
      running_timer = t;
    }
    lockcheck::section_begin(t, lockcheck::kTimer, reinterpret_cast<const void*>(t->function));
    t->function(t);
    lockcheck::section_end(t);
    running_timer = nullptr;
  }
}

void run_hrtimers() {
  const ktime_t now = ktime_get();
  for (u32 i = 0; i < kHrtimerSlots; ++i) {
    hrtimer* h;
    {
      irq_masked masked;
      h = hrtimer_slots[i];
      if (!h || now < h->expires) continue;
      // Unarmed before the callback, since hrtimer_forward refuses an armed timer.
      hrtimer_slot_remove(h);
      running_hrtimer = h;
    }
    lockcheck::section_begin(h, lockcheck::kTimer, reinterpret_cast<const void*>(h->function));
    const hrtimer_restart again = h->function(h);
    lockcheck::section_end(h);
    // Clearing the running mark and rearming share one masked section, so hrtimer_cancel cannot
    // find a restarting timer neither running nor armed.
    irq_masked masked;
    running_hrtimer = nullptr;
    if (again == HRTIMER_RESTART) hrtimer_slot_insert(h);
  }
}

int timer_thread(void*) {
  while (!kthread_should_stop()) {
    jiffies_update();
    run_timer_list();
    run_hrtimers();
    rcu_run_callbacks();
    workqueue_wake_pending();
    Delay(1);
  }
  return 0;
}

}  // namespace

// ---- clocks --------------------------------------------------------------------------

void jiffies_update() {
  irq_masked masked;
  const u32 now = GetTimerTicks();
  u64 high = jiffies_64 >> 32;
  // A count lower than the last one means the 32-bit ticks wrapped: 0xfffffff0 then 5 carries one
  // into the high half. Masking keeps two callers from counting the same wrap twice.
  if (now < last_ticks) ++high;
  jiffies_64 = (high << 32) | now;
  jiffies = now;
  last_ticks = now;
}

u64 get_jiffies_64() {
  jiffies_update();
  return jiffies_64;
}

ktime_t ktime_get() {
  if (!clock_mult) return static_cast<ktime_t>(GetClockNs());
  const u64 d = cpu::rdtsc() - clock_base;
  const u64 m = clock_mult;
  // The multiplier is nanoseconds per cycle times 2^24. Splitting d keeps the low product within
  // 64 bits; the high half would be shifted up 32 and down 24, hence left by 8. At 2 GHz the
  // multiplier is 8388608, and 2000 cycles give 1000 ns.
  return static_cast<ktime_t>((((d & 0xffffffffu) * m) >> 24) + (((d >> 32) * m) << 8));
}

s64 ktime_get_seconds() { return ktime_get() / static_cast<s64>(NSEC_PER_SEC); }
s64 ktime_get_real_seconds() { return ktime_get_seconds(); }

timespec64 ns_to_timespec64(s64 ns) {
  if (ns == 0) return {0, 0};
  if (ns > 0) return {ns / 1000000000, static_cast<long>(ns % 1000000000)};
  // Keeps the nanosecond part within 0 to 999999999 for negative times: -1 gives {-1, 999999999},
  // and -1500000000 gives {-2, 500000000}.
  const u64 c = ~static_cast<u64>(ns);  // -ns - 1
  return {-static_cast<s64>(c / 1000000000) - 1, static_cast<long>(999999999 - c % 1000000000)};
}

void ktime_get_ts64(timespec64* ts) { *ts = ns_to_timespec64(ktime_get()); }

ktime_t ktime_add_safe(ktime_t a, ktime_t b) {
  const ktime_t sum = static_cast<ktime_t>(static_cast<u64>(a) + static_cast<u64>(b));
  if (sum < 0 || sum < a || sum < b) return KTIME_MAX;
  return sum;
}

// Exact for every divisor: the quotient of the magnitudes in 64 bits, then
// the sign (rounding toward zero).
s64 div64_s64(s64 dividend, s64 divisor) {
  const bool negative = (dividend < 0) != (divisor < 0);
  // Negating as unsigned is defined even for the most negative value. The divisor must not be
  // zero.
  const u64 a = dividend < 0 ? 0 - static_cast<u64>(dividend) : static_cast<u64>(dividend);
  const u64 b = divisor < 0 ? 0 - static_cast<u64>(divisor) : static_cast<u64>(divisor);
  const u64 q = a / b;
  return negative ? static_cast<s64>(0 - q) : static_cast<s64>(q);
}

u32 jiffies_to_msecs(u32 j) { return j * 10; }
u32 jiffies_to_usecs(u32 j) { return j * 10000; }
u64 jiffies64_to_nsecs(u64 j) { return j * 10000000; }
u64 jiffies64_to_msecs(u64 j) { return j * 10; }
// Rounds up so that a timeout is not cut short: 15 ms gives 2 ticks. A negative time becomes a
// very long timeout.
u32 msecs_to_jiffies(int ms) { return ms < 0 ? 0x3ffffffe : (static_cast<u32>(ms) + 9) / 10; }
// The limit keeps us + 9999 from overflowing 32 bits.
u32 usecs_to_jiffies(u32 us) { return us > 0xffffb1e0u ? 0x3ffffffe : (us + 9999) / 10000; }
u64 nsecs_to_jiffies64(u64 ns) { return ns / 10000000; }
u32 nsecs_to_jiffies(u64 ns) { return static_cast<u32>(ns / 10000000); }

// ---- delays ----------------------------------------------------------------------------

void ns_busy_wait(u64 ns) {
  const ktime_t start = ktime_get();
  while (static_cast<u64>(ktime_get() - start) < ns) cpu::pause();
}

void ndelay(u32 ns) { ns_busy_wait(ns); }
void udelay(u32 us) { ns_busy_wait(static_cast<u64>(us) * 1000); }
// x is a fraction of a second in units of 2^-32, so 4295 waits 1000 ns.
void const_udelay(u32 x) { ns_busy_wait((static_cast<u64>(x) * 1000000000ull) >> 32); }

void msleep(int ms) {
  // The extra tick covers the current one, which is already partly over: 15 ms becomes 3 ticks.
  // The loop sleeps again for whatever an early wake-up left.
  long ticks = ms < 0 ? 0x3fffffff : (ms + 9) / 10 + 1;
  while (ticks > 0) ticks = schedule_timeout_uninterruptible(ticks);
}

int msleep_interruptible(int ms) {
  msleep(ms);
  return 0;
}

// ---- tick timers --------------------------------------------------------------------------

void timer_setup(timer_list* timer, void (*function)(timer_list*), u32 flags) {
  timer->next = nullptr;
  timer->pprev = nullptr;
  timer->function = function;
  timer->flags = flags;
}

int mod_timer(timer_list* timer, u32 expires) {
  irq_masked masked;
  const int was_pending = timer->pprev != nullptr;
  if (was_pending) timer_unlink(timer);
  timer->expires = expires;
  timer->next = timer_list_head;
  if (timer_list_head) timer_list_head->pprev = &timer->next;
  timer_list_head = timer;
  // The first timer points back at the list head itself, so timer_unlink needs no special case for
  // it.
  timer->pprev = &timer_list_head;
  return was_pending;
}

int add_timer(timer_list* timer) { return mod_timer(timer, timer->expires); }

int mod_timer_pending(timer_list* timer, u32 expires) {
  // Masked across the call, so the timer cannot fire between the pending test and the rearming.
  irq_masked masked;
  if (!timer->pprev) return 0;
  return mod_timer(timer, expires);
}

int timer_reduce(timer_list* timer, u32 expires) {
  {
    irq_masked masked;
    // Only an earlier time moves a pending timer: one due at 100 ignores 120 but accepts 90. An
    // idle timer is armed in either case.
    if (timer->pprev && static_cast<s32>(expires - timer->expires) >= 0) return 1;
  }
  return mod_timer(timer, expires);
}

int del_timer(timer_list* timer) {
  irq_masked masked;
  if (!timer->pprev) return 0;
  timer_unlink(timer);
  return 1;
}

int try_to_del_timer_sync(timer_list* timer) {
  if (running_timer == timer) return -1;
  return del_timer(timer);
}

int del_timer_sync(timer_list* timer) {
  // Waits for the callback whether it runs now or not (the timer thread runs
  // one callback at a time: there it waits for none).
  if (!on_timer_thread())
    lockcheck::wait_section(lockcheck::kTimer, reinterpret_cast<const void*>(timer->function),
                            __builtin_return_address(0));
  if (!on_timer_thread())
    while (running_timer == timer) schedule_timeout_uninterruptible(1);
  // Deleting after the wait also catches a timer that its own callback rearmed.
  return del_timer(timer);
}

timer_list* timer_running() { return running_timer; }

// ---- high-resolution timers -------------------------------------------------------------------

void hrtimer_init(hrtimer* timer, int, u32 mode) {
  *timer = hrtimer{};
  // The whole structure has just been reset, so the callback must be set after this call, and a
  // timer still in a slot must be cancelled before it.
  timer->base = &monotonic_base;
  timer->is_rel = mode & 1;
}

void hrtimer_start_range_ns(hrtimer* timer, ktime_t time, u64 slack, u32 mode) {
  if (mode & HRTIMER_MODE_REL) time = add_saturated(ktime_get(), static_cast<u64>(time));
  irq_masked masked;
  timer->soft_expires = time;
  // run_hrtimers tests only this later limit, so the timer fires once the slack has passed as
  // well.
  timer->expires = add_saturated(time, slack);
  hrtimer_slot_insert(timer);
}

u64 hrtimer_forward(hrtimer* timer, ktime_t now, ktime_t interval) {
  const s64 delta = now - timer->expires;
  if (delta < 0) return 0;
  if (timer->state & 1) {
    warn_at("runtime/time", 481, 9, nullptr);
    return 0;
  }
  // Timers are checked once per tick at best, so shorter intervals are raised to one tick.
  if (interval < kTickNs) interval = kTickNs;
  u64 overruns = 1;
  if (delta >= interval) {
    const s64 n = div64_s64(delta, interval);
    const u64 step = static_cast<u64>(n) * static_cast<u64>(interval);
    timer->expires = add_saturated(timer->expires, step);
    timer->soft_expires = add_saturated(timer->soft_expires, step);
    if (timer->expires > now) return static_cast<u64>(n);
    overruns = static_cast<u64>(n) + 1;
  }
  // Moves past now: expiry 100 ms, now 135 ms and interval 10 ms step by 3 to 130, then once more
  // to 140, returning 4.
  timer->expires = add_saturated(timer->expires, static_cast<u64>(interval));
  timer->soft_expires = add_saturated(timer->soft_expires, static_cast<u64>(interval));
  return overruns;
}

int hrtimer_try_to_cancel(hrtimer* timer) {
  irq_masked masked;
  if (timer->state & 1) {
    hrtimer_slot_remove(timer);
    return 1;
  }
  return running_hrtimer == timer ? -1 : 0;
}

int hrtimer_cancel(hrtimer* timer) {
  if (!on_timer_thread())
    lockcheck::wait_section(lockcheck::kTimer, reinterpret_cast<const void*>(timer->function),
                            __builtin_return_address(0));
  if (!on_timer_thread())
    while (running_hrtimer == timer) schedule_timeout_uninterruptible(1);
  // The armed test follows the wait because a callback returning HRTIMER_RESTART puts its timer
  // back in a slot.
  irq_masked masked;
  if (timer->state & 1) {
    hrtimer_slot_remove(timer);
    return 1;
  }
  return 0;
}

bool hrtimer_active(const hrtimer* timer) { return (timer->state & 1) || running_hrtimer == timer; }

ktime_t hrtimer_expires_remaining(const hrtimer* timer) { return timer->expires - ktime_get(); }

// ---- start-up ------------------------------------------------------------------------------------

int timer_init() {
  const u64 hz = GetCpuFreq();
  if (hz >= kMinCpuHz) {
    // The base is set before the multiplier, because a nonzero multiplier switches ktime_get to
    // the counter. Below the minimum rate it stays zero and GetClockNs serves instead.
    clock_base = cpu::rdtsc();
    clock_mult = static_cast<u32>((1000000000ull << 24) / hz);
  }
  jiffies_update();
  task_record* t = kthread_create(timer_thread, nullptr, -1, "ktimer");
  if (IS_ERR(t)) return static_cast<int>(PTR_ERR(t));
  wake_up_process(t);
  timer_thread_task = t;
  return 0;
}

}  // namespace orv

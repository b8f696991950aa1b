// Time on the OS tick: jiffies (HZ 100), the nanosecond clock (ktime), busy
// waits, sleeps, tick timers and high-resolution timers.  Every timer fires
// on the "ktimer" thread, so timers have tick resolution.
#pragma once

#include "include/kernel/types.h"

// A macro, as in the host's <time.h>, whose value it equals.
#ifndef CLOCK_MONOTONIC
#define CLOCK_MONOTONIC 1
#endif

namespace orv {

inline constexpr u32 HZ = 100;
inline constexpr u64 NSEC_PER_SEC = 1000000000ull;
inline constexpr u64 NSEC_PER_MSEC = 1000000ull;
inline constexpr u64 NSEC_PER_USEC = 1000ull;
inline constexpr s64 KTIME_MAX = 0x7fffffffffffffffll;

using ktime_t = s64;

extern volatile u32 jiffies;
extern volatile u64 jiffies_64;

// Brings jiffies up to date from the OS tick.
void jiffies_update();
u64 get_jiffies_64();

inline bool time_after(u32 a, u32 b) { return static_cast<s32>(b - a) < 0; }
inline bool time_before(u32 a, u32 b) { return time_after(b, a); }
inline bool time_after_eq(u32 a, u32 b) { return static_cast<s32>(a - b) >= 0; }
inline bool time_before_eq(u32 a, u32 b) { return time_after_eq(b, a); }

ktime_t ktime_get();
inline s64 ktime_get_ns() { return ktime_get(); }
inline s64 ktime_get_raw_ns() { return ktime_get(); }
inline s64 ktime_get_boottime_ns() { return ktime_get(); }
s64 ktime_get_seconds();
s64 ktime_get_real_seconds();

struct timespec64 {
  s64 tv_sec;
  long tv_nsec;
};
timespec64 ns_to_timespec64(s64 ns);
void ktime_get_ts64(timespec64* ts);

ktime_t ktime_add_safe(ktime_t a, ktime_t b);
// Exact signed quotient for a positive divisor.
s64 div64_s64(s64 dividend, s64 divisor);

u32 jiffies_to_msecs(u32 j);
u32 jiffies_to_usecs(u32 j);
u64 jiffies64_to_nsecs(u64 j);
u64 jiffies64_to_msecs(u64 j);
u32 msecs_to_jiffies(int ms);
u32 usecs_to_jiffies(u32 us);
u64 nsecs_to_jiffies64(u64 ns);
u32 nsecs_to_jiffies(u64 ns);

void ns_busy_wait(u64 ns);
void ndelay(u32 ns);
void udelay(u32 us);
void const_udelay(u32 x);
void msleep(int ms);
int msleep_interruptible(int ms);

// Tick timers: one unsorted global list, walked by "ktimer" every tick.
struct timer_list {
  timer_list* next;
  timer_list** pprev;  // the link that points here; null when not pending
  u32 expires;
  void (*function)(timer_list* timer);
  u32 flags;
};

void timer_setup(timer_list* timer, void (*function)(timer_list*), u32 flags);
int mod_timer(timer_list* timer, u32 expires);
int add_timer(timer_list* timer);
int mod_timer_pending(timer_list* timer, u32 expires);
int timer_reduce(timer_list* timer, u32 expires);
int del_timer(timer_list* timer);
int try_to_del_timer_sync(timer_list* timer);
int del_timer_sync(timer_list* timer);
inline bool timer_pending(const timer_list* timer) { return timer->pprev != nullptr; }
// The timer whose callback "ktimer" runs now, none otherwise.
timer_list* timer_running();

// High-resolution timers: 64 slots.
enum hrtimer_restart { HRTIMER_NORESTART = 0, HRTIMER_RESTART = 1 };
inline constexpr u32 HRTIMER_MODE_ABS = 0;
inline constexpr u32 HRTIMER_MODE_REL = 1;
inline constexpr u32 kHrtimerSlots = 64;

struct hrtimer;
struct hrtimer_clock_base {
  int clockid;
  ktime_t (*get_time)();
};

struct hrtimer {
  ktime_t expires;
  ktime_t soft_expires;
  hrtimer_restart (*function)(hrtimer* timer);
  hrtimer_clock_base* base;
  u32 state;  // bit 0: armed
  u32 is_rel;
};

void hrtimer_init(hrtimer* timer, int clock_id, u32 mode);
void hrtimer_start_range_ns(hrtimer* timer, ktime_t time, u64 slack, u32 mode);
inline void hrtimer_start(hrtimer* timer, ktime_t time, u32 mode) { hrtimer_start_range_ns(timer, time, 0, mode); }
u64 hrtimer_forward(hrtimer* timer, ktime_t now, ktime_t interval);
inline u64 hrtimer_forward_now(hrtimer* timer, ktime_t interval) {
  return hrtimer_forward(timer, ktime_get(), interval);
}
int hrtimer_try_to_cancel(hrtimer* timer);
int hrtimer_cancel(hrtimer* timer);
bool hrtimer_active(const hrtimer* timer);
ktime_t hrtimer_expires_remaining(const hrtimer* timer);
inline ktime_t hrtimer_get_expires(const hrtimer* timer) { return timer->expires; }

// Start-up: the clock and the "ktimer" thread.
int timer_init();

}  // namespace orv

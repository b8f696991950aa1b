// Message rate limits: each rate-limited message keeps its own state and lets
// `burst` events through per `interval` ticks; the refused ones are counted
// and reported as "<name>: <n> callbacks suppressed" once the window is over.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr int DEFAULT_RATELIMIT_INTERVAL = 500;  // ticks: 5 s at 100 a second
inline constexpr int DEFAULT_RATELIMIT_BURST = 10;
inline constexpr unsigned long RATELIMIT_MSG_ON_RELEASE = 0x1;

struct ratelimit_state {
  int interval;   // ticks; 0 disables limiting
  int burst;      // events allowed per interval; 0 allows none
  int printed;    // events let through in the current interval
  int missed;     // events refused since the last summary
  u32 begin;      // tick at which the interval started; 0: not started
  unsigned long flags;
};

#define RATELIMIT_STATE_INIT(interval_init, burst_init) \
  ::orv::ratelimit_state { (interval_init), (burst_init), 0, 0, 0, 0 }
#define DEFINE_RATELIMIT_STATE(name, interval_init, burst_init) \
  constinit ::orv::ratelimit_state name = RATELIMIT_STATE_INIT(interval_init, burst_init)

// 1: the caller may go ahead; 0: it must drop the event.  `name` is the
// caller's function name, used in the summary.
int ratelimit_allow(ratelimit_state* rs, const char* name);
#define __ratelimit(state) ::orv::ratelimit_allow((state), __func__)

// A message printed at most DEFAULT_RATELIMIT_BURST times per interval, with
// the state of its own call site.
#define printk_ratelimited(fmt, ...)                                                         \
  ({                                                                                         \
    static DEFINE_RATELIMIT_STATE(__rs, ::orv::DEFAULT_RATELIMIT_INTERVAL,                   \
                                  ::orv::DEFAULT_RATELIMIT_BURST);                           \
    ::orv::ratelimit_allow(&__rs, __func__) ? ::orv::printk(fmt, ##__VA_ARGS__) : 0;         \
  })

}  // namespace orv

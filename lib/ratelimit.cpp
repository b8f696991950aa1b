// Message rate limiting.
#include "include/kernel/ratelimit.h"

#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {
// The current tick.  The OS counter is what the tick count follows.
u32 ratelimit_now() { return GetTimerTicks(); }
}  // namespace

int ratelimit_allow(ratelimit_state* rs, const char* name) {
  if (!rs->interval) return 1;
  int missed_report = 0;
  int allowed;
  {
    irq_masked masked;
    const u32 now = ratelimit_now();
    if (!rs->begin) rs->begin = now;
    // The window is over once now is after begin + interval (with wrap-around).
    if (static_cast<int32_t>(rs->begin + static_cast<u32>(rs->interval) - now) < 0) {
      if (rs->missed && !(rs->flags & RATELIMIT_MSG_ON_RELEASE)) {
        missed_report = rs->missed;
        rs->missed = 0;
      }
      rs->begin = now;
      rs->printed = 0;
    }
    if (rs->burst > 0 && rs->burst > rs->printed) {
      rs->printed++;
      allowed = 1;
    } else {
      rs->missed++;
      allowed = 0;
    }
  }
  // Logged outside the masked section: printing may reach the OS.
  if (missed_report) printk(KERN_WARNING "%s: %d callbacks suppressed\n", name, missed_report);
  return allowed;
}

}  // namespace orv

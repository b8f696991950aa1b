// Timed polls that wait out their bound.  Every timed wait of the driver on
// a device (a register poll, a mailbox or a firmware answer) that ends
// because its bound ran out, not because the device answered, is counted
// here with the name of the wait, whether or not the wait logs a line.  A
// start-up that reaches a bound spends the whole bound in that wait, so the
// count shows where a start-up loses its time to a device that never
// answered.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Counts one wait named who (a string that lives as long as the driver:
// the function's own name, a literal) that reached its bound.  May run in
// any context.
void poll_bound_reached(const char* who);

// The loop condition of a timed poll: true while round i is below bound;
// when the loop reaches its bound, counts it and ends the loop.  A poll
// loop "for (i = 0; i < bound; i++) { if (ready) break; udelay(1); }"
// reads "for (i = 0; poll_more(i, bound, __func__); i++) ...".
template <class I, class B>
inline bool poll_more(I i, B bound, const char* who) {
  if (i < bound) return true;
  poll_bound_reached(who);
  return false;
}

// The waits counted since the driver was loaded, and the distinct names of
// the first kPollBoundNames of them with how often each reached its bound.
inline constexpr u32 kPollBoundNames = 32;
u32 poll_bounds_reached();
u32 poll_bound_names(const char** who, u32* times, u32 max);

}  // namespace orv

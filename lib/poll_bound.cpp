// The count of timed polls that waited out their bound (include/kernel/poll_bound.h).
#include "include/kernel/poll_bound.h"

#include "include/kernel/string.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

// who[i] and times[i] belong together and are valid for i below names; total also counts events
// whose name found no free entry.
struct bound_record {
  u32 total;
  u32 names;
  const char* who[kPollBoundNames];
  u32 times[kPollBoundNames];
};
constinit bound_record g_bounds{};

}  // namespace

void poll_bound_reached(const char* who) {
  if (!who) who = "?";
  const u32 flags = cpu::save_flags_irq_disable();
  ++g_bounds.total;
  u32 i = 0;
  while (i < g_bounds.names && strcmp(g_bounds.who[i], who) != 0) ++i;
  if (i < g_bounds.names) {
    ++g_bounds.times[i];
  } else if (i < kPollBoundNames) {
    // The pointer is kept, not the text, so the string must stay valid for later strcmp calls.
    g_bounds.who[i] = who;
    g_bounds.times[i] = 1;
    ++g_bounds.names;
  }
  cpu::restore_flags(flags);
}

u32 poll_bounds_reached() { return g_bounds.total; }

// Fills at most max entries, in order of first arrival, and returns how many were written.
u32 poll_bound_names(const char** who, u32* times, u32 max) {
  const u32 n = g_bounds.names < max ? g_bounds.names : max;
  for (u32 i = 0; i < n; ++i) {
    who[i] = g_bounds.who[i];
    times[i] = g_bounds.times[i];
  }
  return n;
}

}  // namespace orv

// The log writer's state, visible to the runtime and to tests: the thread
// phase, the message ring and one pass of the "klog" thread's loop.
#pragma once

#include "include/kernel/types.h"

namespace orv::klog {

// Thread phases.
enum : int {
  kPhaseRing = 0,      // copy the driver's messages from the ring
  kPhaseStartup = 1,   // copy everything on the debug board
  kPhaseLastBoard = 2, // copy the debug board one last time
};

inline constexpr u32 kRingSize = 65536;
inline constexpr u32 kChunk = 4096;

int phase();
bool log_open();
u32 ring_used();      // bytes waiting in the ring
u64 file_position();  // where the next write goes

// One pass of the "klog" thread's loop: at most one write of up to 4 KB.
// True when the thread sleeps one tick before the next pass.
bool step();

}  // namespace orv::klog

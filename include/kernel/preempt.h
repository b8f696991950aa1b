// The processor's context word: hard-interrupt nesting and bottom-half
// disabling.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Bits 16..19 count hard-interrupt nesting (one level is HARDIRQ_OFFSET),
// bits 8..15 bottom-half disabling (one level is SOFTIRQ_DISABLE_OFFSET).
extern u32 context_count;

inline constexpr u32 SOFTIRQ_DISABLE_OFFSET = 0x200;
inline constexpr u32 SOFTIRQ_MASK = 0xff00;
inline constexpr u32 HARDIRQ_OFFSET = 0x10000;
inline constexpr u32 HARDIRQ_MASK = 0xf0000;

inline bool in_hardirq() { return (context_count & HARDIRQ_MASK) != 0; }
inline bool in_irq() { return in_hardirq(); }

// The calling task's page-fault-disable counter (short-lived mappings that
// must not fault).
void pagefault_disable();
void pagefault_enable();

}  // namespace orv

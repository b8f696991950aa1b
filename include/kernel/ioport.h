// Resource windows (I/O ports, memory, interrupts, DMA channels, bus numbers).
#pragma once

#include "include/kernel/types.h"

namespace orv {

// One window; start and end are inclusive.  The last four words hold a
// description and tree links, which this system leaves 0.
struct resource {
  resource_size_t start;
  resource_size_t end;
  const char* name;
  u32 flags;
  u32 desc;
  resource* parent;
  resource* sibling;
  resource* child;
};

inline constexpr u32 IORESOURCE_BITS = 0x000000ff;
inline constexpr u32 IORESOURCE_IO = 0x00000100;
inline constexpr u32 IORESOURCE_MEM = 0x00000200;
inline constexpr u32 IORESOURCE_IRQ = 0x00000400;
inline constexpr u32 IORESOURCE_DMA = 0x00000800;
inline constexpr u32 IORESOURCE_BUS = 0x00001000;
inline constexpr u32 IORESOURCE_PREFETCH = 0x00002000;
inline constexpr u32 IORESOURCE_READONLY = 0x00004000;
inline constexpr u32 IORESOURCE_MEM_64 = 0x00100000;
inline constexpr u32 IORESOURCE_WINDOW = 0x00200000;
inline constexpr u32 IORESOURCE_DISABLED = 0x10000000;
inline constexpr u32 IORESOURCE_UNSET = 0x20000000;
inline constexpr u32 IORESOURCE_ROM_ENABLE = 0x00000001;

inline resource_size_t resource_size(const resource* r) { return r->end - r->start + 1; }

}  // namespace orv

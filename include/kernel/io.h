// Device memory: I/O and memory remapping through the kernel's MapIoMem, and
// the register accessors, which all go through the processor primitives so
// the machine model sees every access.
#pragma once

#include "include/kernel/mm.h"
#include "runtime/os/cpu.h"

namespace orv {

[[nodiscard]] void* ioremap(resource_size_t phys, size_t size);        // uncached
[[nodiscard]] void* ioremap_uc(resource_size_t phys, size_t size);     // the same
[[nodiscard]] void* ioremap_wc(resource_size_t phys, size_t size);     // write-combined
[[nodiscard]] void* ioremap_wt(resource_size_t phys, size_t size);     // the same
[[nodiscard]] void* ioremap_cache(resource_size_t phys, size_t size);  // cached
[[nodiscard]] void* ioremap_prot(resource_size_t phys, size_t size, pgprot_t prot);
void iounmap(const volatile void* addr);

inline constexpr unsigned long MEMREMAP_WB = 0x1;
inline constexpr unsigned long MEMREMAP_WT = 0x2;
inline constexpr unsigned long MEMREMAP_WC = 0x4;
[[nodiscard]] void* memremap(resource_size_t phys, size_t size, unsigned long flags);
void memunmap(const void* addr);

inline u8 readb(const volatile void* a) { return cpu::mmio_read8(a); }
inline u16 readw(const volatile void* a) { return cpu::mmio_read16(a); }
inline u32 readl(const volatile void* a) { return cpu::mmio_read32(a); }
inline u64 readq(const volatile void* a) { return cpu::mmio_read64(a); }
inline void writeb(u8 v, volatile void* a) { cpu::mmio_write8(a, v); }
inline void writew(u16 v, volatile void* a) { cpu::mmio_write16(a, v); }
inline void writel(u32 v, volatile void* a) { cpu::mmio_write32(a, v); }
inline void writeq(u64 v, volatile void* a) { cpu::mmio_write64(a, v); }
inline u8 ioread8(const volatile void* a) { return readb(a); }
inline u16 ioread16(const volatile void* a) { return readw(a); }
inline u32 ioread32(const volatile void* a) { return readl(a); }
inline void iowrite8(u8 v, volatile void* a) { writeb(v, a); }
inline void iowrite16(u16 v, volatile void* a) { writew(v, a); }
inline void iowrite32(u32 v, volatile void* a) { writel(v, a); }

}  // namespace orv

// The processor's privileged instructions and device access, in one place.
//
// On the target these are a few lines of inline assembly (runtime/os/i386/);
// host builds get them from the machine model, which sees every register
// access, keeps the interrupt flag and counts virtual time.  Driver code never
// contains inline assembly of its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace orv::cpu {

inline constexpr uint32_t kFlagsIF = 0x200;  // interrupt-enable bit of EFLAGS

// Flags word and interrupt masking.  Enabling interrupts is a point where a
// pending interrupt may be taken.
uint32_t save_flags();
void restore_flags(uint32_t flags);
void irq_disable();
void irq_enable();
uint32_t save_flags_irq_disable();  // save the flags word, then mask interrupts

// Identification, time, randomness.
struct cpuid_regs {
  uint32_t eax, ebx, ecx, edx;
};
cpuid_regs cpuid(uint32_t leaf, uint32_t subleaf = 0);
uint64_t rdtsc();
bool rdrand32(uint32_t* value);  // false when the instruction reported no value
void pause();

// Floating-point state.  fnsave/frstor use a 108-byte image; fxsave/fxrstor a
// 512-byte, 16-byte aligned one.
void fnsave(void* area);
void frstor(const void* area);
void fninit();
void fxsave(void* area);
void fxrstor(const void* area);
// Loads the SSE control and status word (processors with SSE only).
void ldmxcsr(uint32_t value);

// Runs fn(arg) with the stack pointer at stack_top (16-byte aligned by the
// caller) and returns its result once fn returns, on the original stack.
intptr_t call_on_stack(void* stack_top, intptr_t (*fn)(void* arg), void* arg);

// Paging and caches.
uint32_t read_cr3();
void invlpg(const volatile void* addr);
void wbinvd();
void clflush(const volatile void* addr);
void clflushopt(const volatile void* addr);
void mfence();
void sfence();
void lfence();
// Copies len bytes (a multiple of 16; both addresses 16-byte aligned) with
// streaming loads (SSE4.1), 64 bytes per step and then 16-byte blocks.
// Only inside an FPU section: it uses the vector registers.
void stream_load_copy(void* dst, const void* src, size_t len);
inline void barrier() { __asm__ __volatile__("" ::: "memory"); }

// Memory-mapped I/O.
uint8_t mmio_read8(const volatile void* addr);
uint16_t mmio_read16(const volatile void* addr);
uint32_t mmio_read32(const volatile void* addr);
uint64_t mmio_read64(const volatile void* addr);
void mmio_write8(volatile void* addr, uint8_t value);
void mmio_write16(volatile void* addr, uint16_t value);
void mmio_write32(volatile void* addr, uint32_t value);
void mmio_write64(volatile void* addr, uint64_t value);

// Port I/O.
uint8_t inb(uint16_t port);
uint16_t inw(uint16_t port);
uint32_t inl(uint16_t port);
void outb(uint16_t port, uint8_t value);
void outw(uint16_t port, uint16_t value);
void outl(uint16_t port, uint32_t value);

// Memory-checker hints: the allocator marks blocks it frees and blocks it hands
// out.  They do nothing on the target; the host-asan build drives the
// sanitizer's manual poisoning with them.
void mem_poison(const volatile void* addr, size_t size);
void mem_unpoison(const volatile void* addr, size_t size);
// Called by the allocator before it frees an object: in the host-asan build a
// poisoned first byte means the object is free already, and the process stops
// with a report naming `what` ("kfree") and the address.  Nothing on the target.
void mem_check_not_free(const volatile void* addr, const char* what);

}  // namespace orv::cpu

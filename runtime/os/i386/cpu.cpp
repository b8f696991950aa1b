// The target's processor primitives: i386 inline assembly.  Compiled into the
// driver image only; host builds take these from the machine model.
#include "runtime/os/cpu.h"

namespace orv::cpu {

// Wraps single i386 instructions and short sequences as functions for interrupt masking, processor
// queries, FPU state, stack switching, cache control, and device and port access. Nothing is
// stored here between calls, so callers carry the state: the flags word from
// save_flags_irq_disable goes back through restore_flags, and an FPU area goes back through the
// load that matches its save. The "memory" clobbers stop the compiler from moving memory accesses
// across an instruction whose place in the order matters.
uint32_t save_flags() {
  uint32_t f;
  __asm__ __volatile__("pushfl; popl %0" : "=r"(f)::"memory");
  return f;
}
// Puts back the whole flags word, interrupt flag included. With nested save and disable pairs, an
// inner restore therefore leaves interrupts masked and only the outermost one lets them in again.
void restore_flags(uint32_t flags) {
  __asm__ __volatile__("pushl %0; popfl" ::"g"(flags) : "memory", "cc");
}
void irq_disable() { __asm__ __volatile__("cli" ::: "memory"); }
void irq_enable() { __asm__ __volatile__("sti" ::: "memory"); }
uint32_t save_flags_irq_disable() {
  // The flags must be read before cli, or the saved word would always say that interrupts were
  // off.
  uint32_t f = save_flags();
  irq_disable();
  return f;
}

cpuid_regs cpuid(uint32_t leaf, uint32_t subleaf) {
  cpuid_regs r;
  __asm__ __volatile__("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
  return r;
}
uint64_t rdtsc() {
  uint32_t lo, hi;
  __asm__ __volatile__("rdtsc" : "=a"(lo), "=d"(hi));
  return (uint64_t(hi) << 32) | lo;
}
// The carry flag tells whether the processor had a random number ready. *value is written either
// way, so it counts only when the result is true.
bool rdrand32(uint32_t* value) {
  unsigned char ok;
  uint32_t v;
  __asm__ __volatile__(".byte 0x0f, 0xc7, 0xf0; setc %1" : "=a"(v), "=qm"(ok)::"cc");  // rdrand %eax
  *value = v;
  return ok != 0;
}
void pause() { __asm__ __volatile__("pause"); }

// fnsave also resets the FPU to its initial state after storing it, so code that wants to go on
// with the old state must reload it with frstor.
void fnsave(void* area) { __asm__ __volatile__("fnsave (%0)" ::"r"(area) : "memory"); }
void frstor(const void* area) { __asm__ __volatile__("frstor (%0)" ::"r"(area) : "memory"); }
void fninit() { __asm__ __volatile__("fninit"); }
// Unlike fnsave this leaves the registers as they were. The area is 512 bytes and must be 16-byte
// aligned, or the instruction faults.
void fxsave(void* area) { __asm__ __volatile__("fxsave (%0)" ::"r"(area) : "memory"); }
void fxrstor(const void* area) { __asm__ __volatile__("fxrstor (%0)" ::"r"(area) : "memory"); }
void ldmxcsr(uint32_t value) { __asm__ __volatile__("ldmxcsr %0" ::"m"(value)); }

// Runs fn(arg) on another stack and returns its result from eax. The 12 bytes of padding plus the
// 4-byte argument keep a 16-byte aligned stack_top aligned at the call: 0x1000 becomes 0xff4, then
// 0xff0.
intptr_t call_on_stack(void* stack_top, intptr_t (*fn)(void*), void* arg) {
  intptr_t result;
  // Keep the old stack pointer in a callee-saved register across the call.
  __asm__ __volatile__(
      "movl %%esp, %%ebx\n\t"
      "movl %1, %%esp\n\t"
      "subl $12, %%esp\n\t"
      "pushl %3\n\t"
      "call *%2\n\t"
      "movl %%ebx, %%esp\n\t"
      : "=a"(result)
      : "r"(stack_top), "r"(fn), "r"(arg)
      : "ebx", "ecx", "edx", "memory", "cc");
  return result;
}

uint32_t read_cr3() {
  uint32_t v;
  __asm__ __volatile__("movl %%cr3, %0" : "=r"(v));
  return v;
}
void invlpg(const volatile void* addr) { __asm__ __volatile__("invlpg (%0)" ::"r"(addr) : "memory"); }
void wbinvd() { __asm__ __volatile__("wbinvd" ::: "memory"); }
void clflush(const volatile void* addr) { __asm__ __volatile__("clflush (%0)" ::"r"(addr) : "memory"); }
void clflushopt(const volatile void* addr) {
  // The 0x66 prefix turns clflush into clflushopt, which is more weakly ordered, so a caller needs
  // a fence before relying on the flush.
  __asm__ __volatile__(".byte 0x66; clflush (%0)" ::"r"(addr) : "memory");
}
void mfence() { __asm__ __volatile__("mfence" ::: "memory"); }
void sfence() { __asm__ __volatile__("sfence" ::: "memory"); }
void lfence() { __asm__ __volatile__("lfence" ::: "memory"); }

// The vector registers are the FPU section's, saved by its begin: the
// compiler never uses them in driver code, so they need no clobbers.
void stream_load_copy(void* dst, const void* src, size_t len) {
  // Both pointers must be 16-byte aligned, since movntdqa and movaps fault otherwise. Only whole
  // 16-byte blocks are copied: a len of 100 takes one 64-byte round and two of 16, leaving the
  // last 4 bytes untouched.
  char* d = static_cast<char*>(dst);
  const char* s = static_cast<const char*>(src);
  for (; len >= 64; len -= 64, d += 64, s += 64)
    __asm__ __volatile__(
        "movntdqa (%0), %%xmm0\n\t"
        "movntdqa 16(%0), %%xmm1\n\t"
        "movntdqa 32(%0), %%xmm2\n\t"
        "movntdqa 48(%0), %%xmm3\n\t"
        "movaps %%xmm0, (%1)\n\t"
        "movaps %%xmm1, 16(%1)\n\t"
        "movaps %%xmm2, 32(%1)\n\t"
        "movaps %%xmm3, 48(%1)" ::"r"(s), "r"(d) : "memory");
  for (; len >= 16; len -= 16, d += 16, s += 16)
    __asm__ __volatile__("movntdqa (%0), %%xmm0\n\tmovaps %%xmm0, (%1)" ::"r"(s), "r"(d) : "memory");
}

uint8_t mmio_read8(const volatile void* a) { return *static_cast<const volatile uint8_t*>(a); }
uint16_t mmio_read16(const volatile void* a) { return *static_cast<const volatile uint16_t*>(a); }
uint32_t mmio_read32(const volatile void* a) { return *static_cast<const volatile uint32_t*>(a); }
// Two 32-bit reads, low half first, so the value is not a single snapshot of the register.
uint64_t mmio_read64(const volatile void* a) {
  const volatile uint32_t* p = static_cast<const volatile uint32_t*>(a);
  uint32_t lo = p[0];
  uint32_t hi = p[1];
  return (uint64_t(hi) << 32) | lo;
}
void mmio_write8(volatile void* a, uint8_t v) { *static_cast<volatile uint8_t*>(a) = v; }
void mmio_write16(volatile void* a, uint16_t v) { *static_cast<volatile uint16_t*>(a) = v; }
void mmio_write32(volatile void* a, uint32_t v) { *static_cast<volatile uint32_t*>(a) = v; }
void mmio_write64(volatile void* a, uint64_t v) {
  volatile uint32_t* p = static_cast<volatile uint32_t*>(a);
  p[0] = uint32_t(v);
  p[1] = uint32_t(v >> 32);
}

uint8_t inb(uint16_t port) {
  uint8_t v;
  // The "Nd" constraint encodes a constant port up to 255 in the instruction and puts any other in
  // dx.
  __asm__ __volatile__("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
uint16_t inw(uint16_t port) {
  uint16_t v;
  __asm__ __volatile__("inw %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
uint32_t inl(uint16_t port) {
  uint32_t v;
  __asm__ __volatile__("inl %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
void outb(uint16_t port, uint8_t v) { __asm__ __volatile__("outb %0, %1" ::"a"(v), "Nd"(port)); }
void outw(uint16_t port, uint16_t v) { __asm__ __volatile__("outw %0, %1" ::"a"(v), "Nd"(port)); }
void outl(uint16_t port, uint32_t v) { __asm__ __volatile__("outl %0, %1" ::"a"(v), "Nd"(port)); }

void mem_poison(const volatile void*, size_t) {}
void mem_unpoison(const volatile void*, size_t) {}
void mem_check_not_free(const volatile void*, const char*) {}

}  // namespace orv::cpu

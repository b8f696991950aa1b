// The processor primitives of host builds.  The interrupt flag is the model's
// (one per thread context); time and randomness follow the machine; MMIO to a
// register window goes to its device model; port I/O goes to the port table.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "runtime/os/cpu.h"
#include "sim/gpu/pci_function.h"
#include "sim/os/kernel.h"

#ifdef ORV_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

using namespace sim;

namespace orv::cpu {

namespace {
Context* ctx() {
  Context* c = t_ctx;
  if (__builtin_expect(c == nullptr || g_kernel == nullptr, 0))
    fatal("a processor primitive was used outside a sim::Machine's threads");
  return c;
}
constexpr uint32_t kFlagsFixed = 0x2;  // bit 1 of EFLAGS always reads 1

uint64_t host_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}
// Interrupts of context c go from enabled to masked.
inline void masking(Context* c) {
  c->if_flag = false;
  Kernel* k = g_kernel;
  if (__builtin_expect(k->watch_masked, 0)) k->masked_since_ns = host_ns();
}

inline void enable(Context* c) {
  Kernel* k = g_kernel;
  if (!c->if_flag) {
    c->if_flag = true;
    if (__builtin_expect(k->watch_masked, 0) && k->masked_since_ns) {
      const uint64_t d = host_ns() - k->masked_since_ns;
      if (d > k->longest_masked_ns) k->longest_masked_ns = d;
      k->masked_since_ns = 0;
    }
    k->preempt_point();
  }
  k->count_primitive();
}

// The full steps of each primitive, out of line: taken when the fast path
// below would meet anything but the flag and the count (no machine, the
// preemption count running out, the masked-stretch watch, a pending
// interrupt or timer, the end of the slice).
[[gnu::noinline]] uint32_t save_flags_slow() {
  Context* c = ctx();
  if (!c->if_flag) return kFlagsFixed;
  g_kernel->count_primitive();
  return kFlagsFixed | kFlagsIF;
}

[[gnu::noinline]] void restore_flags_slow(uint32_t flags) {
  Context* c = ctx();
  if (flags & kFlagsIF)
    enable(c);
  else if (c->if_flag)
    masking(c);
}

[[gnu::noinline]] void irq_disable_slow() {
  Context* c = ctx();
  if (!c->if_flag) return;
  g_kernel->count_primitive();
  masking(c);
}

[[gnu::noinline]] void irq_enable_slow() { enable(ctx()); }

[[gnu::noinline]] uint32_t save_flags_irq_disable_slow() {
  Context* c = ctx();
  if (!c->if_flag) return kFlagsFixed;
  g_kernel->count_primitive();
  masking(c);
  return kFlagsFixed | kFlagsIF;
}

// The fast path: the calling context's flag, and with interrupts enabled one
// decrement of the preemption count that cannot reach 0.  It does what the
// full steps do whenever it applies, without a frame or a call; everything
// else goes the full way.
[[gnu::always_inline]] inline bool plain_count(const Kernel* k) { return k->count_stays(); }
inline bool plain_enable(const Kernel* k) {
  return plain_count(k) && !k->watch_masked && k->now < k->next_check && k->irq_ready <= 0;
}
}  // namespace

uint32_t save_flags() {
  Context* c = t_ctx;
  Kernel* k = g_kernel;
  if (__builtin_expect(c && k, 1)) {
    if (!c->if_flag) return kFlagsFixed;
    if (__builtin_expect(plain_count(k), 1)) {
      k->count_step();
      return kFlagsFixed | kFlagsIF;
    }
  }
  return save_flags_slow();
}

void restore_flags(uint32_t flags) {
  Context* c = t_ctx;
  Kernel* k = g_kernel;
  if (__builtin_expect(c && k, 1)) {
    if (flags & kFlagsIF) {
      // The count first: after the flag's store it would be read again.
      if (c->if_flag ? plain_count(k) : plain_enable(k)) {
        k->count_step();
        c->if_flag = true;
        return;
      }
    } else if (!c->if_flag) {
      return;
    } else if (!k->watch_masked) {
      c->if_flag = false;
      return;
    }
  }
  restore_flags_slow(flags);
}

void irq_disable() {
  Context* c = t_ctx;
  Kernel* k = g_kernel;
  if (__builtin_expect(c && k, 1)) {
    if (!c->if_flag) return;
    if (__builtin_expect(plain_count(k) && !k->watch_masked, 1)) {
      k->count_step();
      c->if_flag = false;
      return;
    }
  }
  irq_disable_slow();
}

void irq_enable() {
  Context* c = t_ctx;
  Kernel* k = g_kernel;
  if (__builtin_expect(c && k, 1) && (c->if_flag ? plain_count(k) : plain_enable(k))) {
    k->count_step();
    c->if_flag = true;
    return;
  }
  irq_enable_slow();
}

uint32_t save_flags_irq_disable() {
  Context* c = t_ctx;
  Kernel* k = g_kernel;
  if (__builtin_expect(c && k, 1)) {
    if (!c->if_flag) return kFlagsFixed;
    if (__builtin_expect(plain_count(k) && !k->watch_masked, 1)) {
      k->count_step();
      c->if_flag = false;
      return kFlagsFixed | kFlagsIF;
    }
  }
  return save_flags_irq_disable_slow();
}

cpuid_regs cpuid(uint32_t leaf, uint32_t subleaf) {
  Kernel& k = kernel();
  cpuid_regs r{0, 0, 0, 0};
  auto text = [&r](const char* s) {
    memcpy(&r.eax, s, 4);
    memcpy(&r.ebx, s + 4, 4);
    memcpy(&r.ecx, s + 8, 4);
    memcpy(&r.edx, s + 12, 4);
  };
  switch (leaf) {
    case 0:
      r.eax = 7;
      if (k.config.cpu_cores) {
        memcpy(&r.ebx, "Auth", 4);
        memcpy(&r.edx, "enti", 4);
        memcpy(&r.ecx, "cDOV", 4);
        break;
      }
      memcpy(&r.ebx, "Genu", 4);
      memcpy(&r.edx, "ineI", 4);
      memcpy(&r.ecx, "ntel", 4);
      break;
    case 1:
      r.eax = 0x000906EA;                   // family 6, model 0x9E, stepping 10
      r.ebx = (1u << 16) | (8u << 8);       // one logical processor, 64-byte cache-line flush
      r.ecx = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 23);  // SSE3 SSSE3 SSE4.1 SSE4.2 POPCNT
      if (k.config.cpu_rdrand) r.ecx |= 1u << 30;
      if (k.config.cpu_hypervisor) r.ecx |= 1u << 31;
      r.edx = (1u << 0) | (1u << 4) | (1u << 8) | (1u << 15) | (1u << 16) | (1u << 19) | (1u << 23) |
              (1u << 24) | (1u << 25) | (1u << 26);  // FPU TSC CX8 CMOV PAT CLFSH MMX FXSR SSE SSE2
      break;
    case 7:
      if (subleaf == 0) r.ebx = 1u << 23;  // CLFLUSHOPT
      break;
    case 0x80000000: r.eax = 0x80000008; break;
    case 0x80000001:
      r.ecx = 1u << 0;                      // LAHF in 64-bit mode
      r.edx = (1u << 20) | (1u << 29);      // NX, long mode
      break;
    case 0x80000002: text("Simulated x86 C"); break;
    case 0x80000003: text("PU @ 2.00GHz\0\0\0"); break;
    case 0x80000004: break;
    case 0x80000006: r.ecx = (256u << 16) | (8u << 12) | 64; break;
    case 0x80000008:
      r.eax = 0x3027;   // 39 physical, 48 linear address bits
      if (k.config.cpu_cores) r.ecx = (k.config.cpu_cores - 1) & 0xFF;
      break;
    default: break;
  }
  return r;
}

namespace {
// A time-stamp-counter read or a pause: its cost in time, and a preemption point.
Kernel& spend_cycle() {
  Context* c = ctx();
  Kernel& k = *g_kernel;
  k.now += kTscReadNs;
  if (c->if_flag) {
    k.count_primitive();
    k.preempt_point();
  }
  return k;
}
}  // namespace

// The fast path of a time-stamp read or a pause: the charge alone, when it
// preempts nothing; false when the full steps must run.
namespace {
[[gnu::always_inline]] inline bool charge_cycle(Context* c, Kernel* k) {
  if (__builtin_expect(!c || !k, 0)) return false;
  const uint64_t t = k->now + kTscReadNs;
  if (!c->if_flag) {
    k->now = t;
    return true;
  }
  if (__builtin_expect(plain_count(k) && t < k->next_check && k->irq_ready <= 0, 1)) {
    k->count_step();
    k->now = t;
    return true;
  }
  return false;
}
}  // namespace

uint64_t rdtsc() {
  Kernel* k = g_kernel;
  if (charge_cycle(t_ctx, k)) return k->tsc();
  return spend_cycle().tsc();
}

bool rdrand32(uint32_t* value) {
  Kernel& k = kernel();
  if (!k.config.cpu_rdrand) return false;
  // splitmix64 from the machine's seed
  uint64_t z = (k.rdrand_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  *value = uint32_t(z ^ (z >> 31));
  return true;
}

// The same fast path as a read's.
void pause() {
  if (!charge_cycle(t_ctx, g_kernel)) spend_cycle();
}

void fnsave(void* area) { __asm__ __volatile__("fnsave (%0)" ::"r"(area) : "memory"); }
void frstor(const void* area) { __asm__ __volatile__("frstor (%0)" ::"r"(area) : "memory"); }
void fninit() { __asm__ __volatile__("fninit"); }
void fxsave(void* area) { __asm__ __volatile__("fxsave (%0)" ::"r"(area) : "memory"); }
void fxrstor(const void* area) { __asm__ __volatile__("fxrstor (%0)" ::"r"(area) : "memory"); }
void ldmxcsr(uint32_t value) { __asm__ __volatile__("ldmxcsr %0" ::"m"(value)); }

// ---- stack switch -------------------------------------------------------------

namespace {

[[gnu::noinline]] intptr_t switch_stack(void* top, intptr_t (*fn)(void*), void* arg) {
  intptr_t result;
#if defined(__x86_64__)
  __asm__ __volatile__(
      "movq %%rsp, %%rbx\n\t"
      "movq %1, %%rsp\n\t"
      "andq $-16, %%rsp\n\t"
      "movq %3, %%rdi\n\t"
      "callq *%2\n\t"
      "movq %%rbx, %%rsp\n\t"
      : "=a"(result)
      : "r"(top), "r"(fn), "r"(arg)
      : "rbx", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc", "xmm0", "xmm1",
        "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
        "xmm13", "xmm14", "xmm15");
#elif defined(__i386__)
  __asm__ __volatile__(
      "movl %%esp, %%ebx\n\t"
      "movl %1, %%esp\n\t"
      "andl $-16, %%esp\n\t"
      "subl $12, %%esp\n\t"
      "pushl %3\n\t"
      "call *%2\n\t"
      "movl %%ebx, %%esp\n\t"
      : "=a"(result)
      : "r"(top), "r"(fn), "r"(arg)
      : "ebx", "ecx", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6",
        "xmm7");
#else
#error "call_on_stack needs an x86 host"
#endif
  return result;
}

#ifdef ORV_ASAN
struct FiberCall {
  intptr_t (*fn)(void*);
  void* arg;
  intptr_t result;
  const void* old_bottom;
  size_t old_size;
};

intptr_t fiber_trampoline(void* p) {
  FiberCall* fc = static_cast<FiberCall*>(p);
  __sanitizer_finish_switch_fiber(nullptr, &fc->old_bottom, &fc->old_size);
  fc->result = fc->fn(fc->arg);
  __sanitizer_start_switch_fiber(nullptr, fc->old_bottom, fc->old_size);
  return 0;
}
#endif

}  // namespace

intptr_t call_on_stack(void* stack_top, intptr_t (*fn)(void* arg), void* arg) {
  Context* c = t_ctx;
  OsThread* t = c && c->is_thread ? static_cast<OsThread*>(c) : nullptr;
  if (t) ++t->fiber_depth;
#ifdef ORV_ASAN
  // The new stack's extent: the kernel range holding it, else the 32 KB of
  // the driver's static interrupt stack.
  uint32_t top = addr32(stack_top) & ~15u;
  uint32_t bottom = top - 32 * 1024;
  if (g_kernel) {
    auto& regions = g_kernel->kspace_region;
    auto it = regions.upper_bound(top - 1);
    if (it != regions.begin()) {
      --it;
      if (top - 1 < it->first + it->second - kPage) bottom = it->first;
    }
  }
  FiberCall fc{fn, arg, 0, nullptr, 0};
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, ptr32<void>(bottom), top - bottom);
  switch_stack(stack_top, fiber_trampoline, &fc);
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
  intptr_t result = fc.result;
#else
  intptr_t result = switch_stack(stack_top, fn, arg);
#endif
  if (t) --t->fiber_depth;
  return result;
}

// ---- paging and caches ----------------------------------------------------------

uint32_t read_cr3() {
  Kernel& k = kernel();
  return k.current_process()->pd;
}

void invlpg(const volatile void*) {}
namespace {
void count_line_flush(const volatile void* addr) {
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  Kernel& k = kernel();
  ++k.line_flushes;
  if (k.log_line_flushes) k.flushed_lines.push_back(reinterpret_cast<uintptr_t>(addr) & ~uintptr_t{63});
}
}  // namespace

void wbinvd() {
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  ++kernel().cache_writebacks;
}
void clflush(const volatile void* addr) { count_line_flush(addr); }
void clflushopt(const volatile void* addr) { count_line_flush(addr); }
// Simulated memory has no write-combining: streaming loads are plain loads.
void stream_load_copy(void* dst, const void* src, size_t len) { memcpy(dst, src, len & ~size_t{15}); }
void mfence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
void sfence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
void lfence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

// ---- MMIO ------------------------------------------------------------------------

namespace {
// Always inlined, as are the accessors below: the sanitizers' object-size
// checks leave them too costly for the inliner, and each register access
// would pay for the calls.
[[gnu::always_inline]] inline const MmioPage* mmio_page(const volatile void* addr) {
  Kernel* k = g_kernel;
  if (!k) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  uintptr_t off = a - orv::layout::kKernelBase;
  if (off < kKernelSpan) {
    const MmioPage& p = k->mmio_kpages[off / kPage];
    return p.handler ? &p : nullptr;
  }
  if (a < orv::layout::kKernelBase && !k->mmio_upages.empty()) {
    auto it = k->mmio_upages.find(uint32_t(a) & ~0xFFFu);
    if (it != k->mmio_upages.end() && it->second.handler) return &it->second;
  }
  return nullptr;
}

template <typename T>
[[gnu::always_inline]] inline T mmio_read(const volatile void* addr) {
  if (const MmioPage* p = mmio_page(addr))
    return T(p->handler->mmio_read(p->offset + (uint32_t(reinterpret_cast<uintptr_t>(addr)) & 0xFFF), sizeof(T)));
  return *static_cast<const volatile T*>(addr);
}

template <typename T>
[[gnu::always_inline]] inline void mmio_write(volatile void* addr, T value) {
  if (const MmioPage* p = mmio_page(addr)) {
    p->handler->mmio_write(p->offset + (uint32_t(reinterpret_cast<uintptr_t>(addr)) & 0xFFF), sizeof(T), value);
    return;
  }
  *static_cast<volatile T*>(addr) = value;
}
}  // namespace

uint8_t mmio_read8(const volatile void* a) { return mmio_read<uint8_t>(a); }
uint16_t mmio_read16(const volatile void* a) { return mmio_read<uint16_t>(a); }
uint32_t mmio_read32(const volatile void* a) { return mmio_read<uint32_t>(a); }
uint64_t mmio_read64(const volatile void* a) { return mmio_read<uint64_t>(a); }
void mmio_write8(volatile void* a, uint8_t v) { mmio_write<uint8_t>(a, v); }
void mmio_write16(volatile void* a, uint16_t v) { mmio_write<uint16_t>(a, v); }
void mmio_write32(volatile void* a, uint32_t v) { mmio_write<uint32_t>(a, v); }
void mmio_write64(volatile void* a, uint64_t v) { mmio_write<uint64_t>(a, v); }

// ---- port I/O ---------------------------------------------------------------------

namespace {
// The I/O BAR that decodes a port, with the port's offset in it.
MmioHandler* io_bar(Kernel& k, uint16_t port, uint32_t* offset) {
  for (auto& f : k.pci)
    for (int b = 0; b < 6; ++b) {
      const PciFunction::Bar& bar = f->bar(b);
      uint64_t base = f->bar_address(b);
      if (bar.kind == PciFunction::Bar::Io && base && port >= base && port - base < bar.size) {
        *offset = uint32_t(port - base);
        return bar.regs;
      }
    }
  return nullptr;
}

uint32_t port_in(uint16_t port, unsigned size) {
  Kernel& k = kernel();
  uint32_t ones = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
  int16_t i = k.port_map[port];
  if (i >= 0) return k.ports[i].read(port, size) & ones;
  uint32_t off;
  if (MmioHandler* h = io_bar(k, port, &off)) return uint32_t(h->mmio_read(off, size)) & ones;
  return ones;
}

void port_out(uint16_t port, unsigned size, uint32_t value) {
  Kernel& k = kernel();
  int16_t i = k.port_map[port];
  uint32_t off;
  if (i >= 0) k.ports[i].write(port, size, value);
  else if (MmioHandler* h = io_bar(k, port, &off)) h->mmio_write(off, size, value);
}
}  // namespace

uint8_t inb(uint16_t port) { return uint8_t(port_in(port, 1)); }
uint16_t inw(uint16_t port) { return uint16_t(port_in(port, 2)); }
uint32_t inl(uint16_t port) { return port_in(port, 4); }
void outb(uint16_t port, uint8_t v) { port_out(port, 1, v); }
void outw(uint16_t port, uint16_t v) { port_out(port, 2, v); }
void outl(uint16_t port, uint32_t v) { port_out(port, 4, v); }

void mem_poison(const volatile void* addr, size_t size) {
#ifdef ORV_ASAN
  ASAN_POISON_MEMORY_REGION(const_cast<void*>(addr), size);
#else
  (void)addr;
  (void)size;
#endif
}

void mem_unpoison(const volatile void* addr, size_t size) {
#ifdef ORV_ASAN
  ASAN_UNPOISON_MEMORY_REGION(const_cast<void*>(addr), size);
#else
  (void)addr;
  (void)size;
#endif
}

void mem_check_not_free(const volatile void* addr, const char* what) {
#ifdef ORV_ASAN
  if (!__asan_address_is_poisoned(const_cast<const void*>(addr))) return;
  fprintf(stderr, "ERROR: double free: %s(%p): the object is free already\n", what, const_cast<const void*>(addr));
  __sanitizer_print_stack_trace();
  abort();
#else
  (void)addr;
  (void)what;
#endif
}

}  // namespace orv::cpu

// Processor primitives of the host build.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>

#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
#include "tests/support/test_machine.h"

namespace {
// Runs the processor primitives on simulated machines and compares the results with the machine's
// configuration, fixed values or the kernel's own counters. Every test builds its own
// orvtest::Machine, and those that vary a setting build one per value. The stack test hands a
// StackProbe to probe, which writes back whether it ran inside [lo, hi). The interrupt test drives
// pairs of mask and unmask calls and reads the kernel's masked-time fields after each pair.
struct StackProbe {
  uintptr_t lo, hi;
  bool inside;
  int depth;
};

// With depth 1 it allocates a second stack and calls itself there with depth 0; the inner call
// returns 40 + 0 and the outer adds 1, so the test sees 41.
intptr_t probe(void* arg) {
  auto* p = static_cast<StackProbe*>(arg);
  volatile char local = 0;
  uintptr_t a = reinterpret_cast<uintptr_t>(&local);
  p->inside = a >= p->lo && a < p->hi;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 8, 0u);
  if (p->depth-- > 0) {
    char* inner = static_cast<char*>(KernelAlloc(65536));
    StackProbe q{reinterpret_cast<uintptr_t>(inner), reinterpret_cast<uintptr_t>(inner) + 65536, false, 0};
    // The outer call is still live on its own stack, so the switch back must restore that stack
    // exactly, or the check, the free and the return below would run on the wrong one.
    intptr_t r = orv::cpu::call_on_stack(inner + 65536 - 8, probe, &q);  // not 16-aligned
    EXPECT_TRUE(q.inside);
    KernelFree(inner);
    return r + 1;
  }
  return 40 + local;
}
}  // namespace

TEST(Cpu, call_on_stack_runs_on_the_given_stack_and_returns_its_result) {
  orvtest::Machine m;
  m.run_kernel([] {
    char* s = static_cast<char*>(KernelAlloc(128 * 1024));
    StackProbe p{reinterpret_cast<uintptr_t>(s), reinterpret_cast<uintptr_t>(s) + 128 * 1024, false, 1};
    // The stack grows down, so the address passed is one past the block's end, which the half-open
    // test in probe counts as outside.
    EXPECT_EQ(orv::cpu::call_on_stack(s + 128 * 1024, probe, &p), 41);
    EXPECT_TRUE(p.inside);
    KernelFree(s);
  });
}

TEST(Cpu, cpuid_reports_a_plausible_processor) {
  orvtest::Machine m;
  orv::cpu::cpuid_regs r = orv::cpu::cpuid(0);
  char vendor[13] = {};
  // Leaf 0 spells the vendor in EBX, EDX, ECX order; the thirteenth byte stays zero to end the
  // string.
  memcpy(vendor, &r.ebx, 4);
  memcpy(vendor + 4, &r.edx, 4);
  memcpy(vendor + 8, &r.ecx, 4);
  EXPECT_STREQ(vendor, "GenuineIntel");
  EXPECT_GE(r.eax, 7u);
  orv::cpu::cpuid_regs l1 = orv::cpu::cpuid(1);
  EXPECT_EQ((l1.eax >> 8) & 0xF, 6u);
  EXPECT_TRUE(l1.edx & (1u << 19));              // cache-line flush
  EXPECT_EQ(((l1.ebx >> 8) & 0xFF) * 8, 64u);    // its line size
  EXPECT_TRUE(l1.edx & (1u << 25) && l1.edx & (1u << 26) && l1.edx & (1u << 24));
  EXPECT_TRUE(l1.ecx & (1u << 30));              // RDRAND
  EXPECT_EQ(orv::cpu::cpuid(0x80000000).eax, 0x80000008u);
}

TEST(Cpu, rdrand_follows_the_seed_and_the_config) {
  // A value is kept only when rdrand32 reports success, so a machine without the instruction
  // yields an empty vector.
  auto draw = [](uint64_t seed, bool have) {
    sim::MachineConfig c;
    c.seed = seed;
    c.cpu_rdrand = have;
    orvtest::Machine m(c);
    std::vector<uint32_t> v;
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i)
      if (orv::cpu::rdrand32(&x)) v.push_back(x);
    EXPECT_EQ(bool(orv::cpu::cpuid(1).ecx & (1u << 30)), have);
    return v;
  };
  EXPECT_EQ(draw(3, true), draw(3, true));
  EXPECT_NE(draw(3, true), draw(4, true));
  EXPECT_TRUE(draw(3, false).empty());
}

TEST(Cpu, time_stamp_counter_runs_at_the_configured_rate) {
  // Whole counts per nanosecond, and rates that are not (a fraction of it).
  for (uint64_t hz : {1'000'000'000ull, 2'000'000'000ull, 2'500'000'000ull, 1'700'000'001ull, 333'333'333ull}) {
    SCOPED_TRACE(hz);
    sim::MachineConfig c;
    c.cpu_hz = hz;
    orvtest::Machine m(c);
    uint64_t a = orv::cpu::rdtsc();
    m.run_for_ms(100);
    uint64_t b = orv::cpu::rdtsc();
    EXPECT_GE(b - a, hz / 10);
    // At 2.5 GHz, 100 ms is 250,000,000 counts, and hz / 100'000 allows up to 25,000 more.
    EXPECT_LT(b - a, hz / 10 + hz / 100'000);  // within 10 us of the 100 ms
  }
}

TEST(Cpu, fpu_state_saves_and_restores) {
  orvtest::Machine m;
  alignas(16) uint8_t a[512], b[512];
  orv::cpu::fninit();
  orv::cpu::fnsave(a);      // fnsave reinitialises the FPU
  orv::cpu::frstor(a);
  orv::cpu::fxsave(b);
  orv::cpu::fxrstor(b);
  uint16_t control;
  memcpy(&control, a, 2);
  EXPECT_EQ(control & 0x3F, 0x3F);  // all exceptions masked after fninit
}

// While the model watches masked stretches, every way of masking and
// unmasking interrupts is timed; without the watch nothing is.
TEST(Cpu, every_masked_stretch_is_timed_while_the_watch_is_on) {
  using orv::cpu::kFlagsIF;
  // What mask returns is passed to unmask; ways that save nothing return 0 and ignore it.
  struct Way {
    const char* name;
    uint32_t (*mask)();
    void (*unmask)(uint32_t saved);
  } ways[] = {
      {"save_flags_irq_disable / restore_flags", [] { return orv::cpu::save_flags_irq_disable(); },
       [](uint32_t f) { orv::cpu::restore_flags(f); }},
      {"irq_disable / irq_enable", [] { orv::cpu::irq_disable(); return 0u; }, [](uint32_t) { orv::cpu::irq_enable(); }},
      {"irq_disable / restore_flags(IF)", [] { orv::cpu::irq_disable(); return 0u; },
       [](uint32_t) { orv::cpu::restore_flags(kFlagsIF | 0x2); }},
      {"restore_flags(0) / irq_enable", [] { orv::cpu::restore_flags(0x2); return 0u; },
       [](uint32_t) { orv::cpu::irq_enable(); }},
  };
  orvtest::Machine m;
  m.run_kernel([&] {
    sim::Kernel& k = sim::kernel();
    auto masked_for_200us = [](const Way& w) {
      const uint32_t saved = w.mask();
      const auto t0 = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - t0 < std::chrono::microseconds(200)) {
      }
      w.unmask(saved);
    };
    for (const Way& w : ways) {
      SCOPED_TRACE(w.name);
      // The field keeps a maximum, so without this reset one way's 200 us would satisfy the check
      // for the next, even if that one went untimed.
      k.longest_masked_ns = 0;
      k.masked_since_ns = 0;
      k.watch_masked = false;
      masked_for_200us(w);
      EXPECT_EQ(k.longest_masked_ns, 0u);
      k.watch_masked = true;
      masked_for_200us(w);
      k.watch_masked = false;
      EXPECT_GE(k.longest_masked_ns, 200'000u);
      EXPECT_EQ(k.masked_since_ns, 0u);
      EXPECT_NE(orv::cpu::save_flags() & kFlagsIF, 0u);
    }
  });
}

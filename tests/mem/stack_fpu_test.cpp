// Running on another stack, and FPU sections.
#include <string.h>
#include <xmmintrin.h>

#include "include/kernel/preempt.h"
#include "include/kernel/sched.h"
#include "include/kernel/vmalloc.h"
#include "mem_fixture.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace {

using memtest::count_of;
using memtest::MemTest;
using memtest::phys_of;
using namespace orv;

struct StackProbe {
  uintptr_t local = 0;
  int value = 0;
};

int probe_stack(void* arg) {
  StackProbe* p = static_cast<StackProbe*>(arg);
  volatile char here = 0;
  p->local = reinterpret_cast<uintptr_t>(&here);
  return p->value + 1;
}

TEST_F(MemTest, call_on_stack_rounds_the_top_down_to_16) {
  run([&] {
    constexpr size_t kSize = 16384;
    unsigned char* stack = static_cast<unsigned char*>(vmalloc(kSize));
    memset(stack, 0xcc, kSize);
    unsigned char* top = stack + kSize - 9;
    unsigned char* rounded = stack + kSize - 16;
    StackProbe probe;
    probe.value = 41;
    EXPECT_EQ(call_on_stack(probe_stack, &probe, top), 42);
    EXPECT_LT(probe.local, reinterpret_cast<uintptr_t>(rounded));
    EXPECT_GT(probe.local, reinterpret_cast<uintptr_t>(stack));
    // Nothing was written at or above the rounded top.
    for (unsigned char* b = rounded; b < stack + kSize; ++b) EXPECT_EQ(*b, 0xcc) << (b - stack);
    vfree(stack);
  });
}

TEST_F(MemTest, call_on_fresh_stack_runs_on_a_vmalloc_stack_and_frees_it) {
  run([&] {
    StackProbe probe;
    probe.value = 6;
    EXPECT_EQ(call_on_fresh_stack(probe_stack, &probe), 7);
    EXPECT_TRUE(is_vmalloc_addr(reinterpret_cast<void*>(probe.local)));
    // The stack is gone again.
    EXPECT_EQ(phys_of(reinterpret_cast<void*>(probe.local)), 0u);
    // Without memory for a stack the function does not run.
    probe.value = 100;
    probe.local = 0;
    machine.faults().fail_alloc_count = 1 << 30;
    machine.faults().fail_alloc_at = 0;
    const int r = call_on_fresh_stack(probe_stack, &probe);
    machine.faults().fail_alloc_at = -1;
    EXPECT_EQ(r, -ENOMEM);
    EXPECT_EQ(probe.local, 0u);
  });
}

uint16_t x87_control() {
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}
void set_x87_control(uint16_t cw) { __asm__ __volatile__("fldcw %0" ::"m"(cw)); }

constexpr unsigned kMxcsrDefault = 0x1f80;
constexpr unsigned kRoundDown = 0x2000;
constexpr unsigned kRoundUp = 0x4000;
constexpr unsigned kRoundZero = 0x6000;
constexpr uint16_t kX87Default = 0x37f;
constexpr uint16_t kX87Double = 0x27f;  // 53-bit precision

TEST_F(MemTest, nested_sections_save_the_full_state_once_and_restore_it_once) {
  run([&] {
    _mm_setcsr(kMxcsrDefault | kRoundDown);
    set_x87_control(kX87Double);
    kernel_fpu_begin();
    EXPECT_EQ(x87_control(), kX87Default);  // a clean x87 unit inside
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault);  // and the default SSE environment
    _mm_setcsr(kMxcsrDefault | kRoundUp);
    kernel_fpu_begin();
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kRoundUp);  // the inner begin touches nothing
    _mm_setcsr(kMxcsrDefault | kRoundZero);
    set_x87_control(kX87Double);
    kernel_fpu_end();
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kRoundZero);  // nor does the inner end
    kernel_fpu_end();
    // The outer end brings back what the thread had, SSE state included.
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kRoundDown);
    EXPECT_EQ(x87_control(), kX87Double);
    _mm_setcsr(kMxcsrDefault);
    kernel_fpu_end();  // without a begin: nothing
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault);
    set_x87_control(kX87Default);
  });
}

// Whatever rounding, precision and exception masks the interrupted thread
// had, a section computes with the defaults and the thread gets its own back.
TEST_F(MemTest, a_section_runs_with_the_default_environment_and_gives_the_threads_back) {
  struct State {
    unsigned mxcsr;
    uint16_t x87;
  };
  constexpr State kBefore[] = {
      {kMxcsrDefault | kRoundZero, kX87Default},
      {kMxcsrDefault | kRoundUp | 0x8000 /* flush to zero */, kX87Double},
      {(kMxcsrDefault & ~0x200u) | 0x40 /* divide-by-zero unmasked, denormals-are-zero */, 0x0f7f},
      {kMxcsrDefault, 0x037e /* invalid-operation exception unmasked */},
  };
  run([&] {
    for (const State& st : kBefore) {
      SCOPED_TRACE(st.mxcsr);
      _mm_setcsr(st.mxcsr);
      set_x87_control(st.x87);
      kernel_fpu_begin();
      const unsigned inside_mxcsr = _mm_getcsr();
      const uint16_t inside_x87 = x87_control();
      volatile float one = 1.0f, three = 3.0f, zero = 0.0f;
      const float third = one / three;   // rounds to nearest
      const float inf = one / zero;      // masked: no trap
      kernel_fpu_end();
      EXPECT_EQ(inside_mxcsr, kMxcsrDefault);
      EXPECT_EQ(inside_x87, kX87Default);
      EXPECT_EQ(third, 1.0f / 3.0f);
      EXPECT_TRUE(__builtin_isinf(inf));
      EXPECT_EQ(_mm_getcsr(), st.mxcsr);
      EXPECT_EQ(x87_control(), st.x87);
      _mm_setcsr(kMxcsrDefault);
      set_x87_control(kX87Default);
    }
  });
}

TEST_F(MemTest, an_end_without_a_begin_does_nothing) {
  run([&] {
    _mm_setcsr(kMxcsrDefault | kRoundUp);
    kernel_fpu_end();
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kRoundUp);
    kernel_fpu_begin();
    _mm_setcsr(kMxcsrDefault);
    kernel_fpu_end();
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kRoundUp);
    _mm_setcsr(kMxcsrDefault);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

struct IrqSeen {
  int calls = 0;
  uint16_t cw_after_begin = 0;
};

int32_t fpu_in_interrupt(void* arg) {
  IrqSeen* seen = static_cast<IrqSeen*>(arg);
  context_count += HARDIRQ_OFFSET;
  kernel_fpu_begin();
  seen->cw_after_begin = x87_control();
  kernel_fpu_end();
  context_count -= HARDIRQ_OFFSET;
  ++seen->calls;
  return 1;
}

TEST_F(MemTest, a_section_in_interrupt_context_warns_once_and_leaves_the_state) {
  IrqSeen seen;
  run([&] {
    ASSERT_NE(AttachIntHandler(11, fpu_in_interrupt, &seen), 0);
    set_x87_control(kX87Double);
    for (int i = 0; i < 2; ++i) {
      machine.raise_irq(11);
      cpu::irq_enable();  // a point where the interrupt is taken
      GetTimerTicks();
      machine.lower_irq(11);
    }
    EXPECT_EQ(x87_control(), kX87Double);
    set_x87_control(kX87Default);
  });
  EXPECT_GE(seen.calls, 2);
  EXPECT_EQ(seen.cw_after_begin, kX87Double);
  EXPECT_EQ(count_of(board(), "WARNING: at "), 1);
}

}  // namespace

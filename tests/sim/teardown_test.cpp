// Ending a machine stops every thread wherever it is, so machines can follow
// one another in a process.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {
void* g_stack;

intptr_t wait_forever_on_own_stack(void*) {
  orv::os::os_event ev = CreateEvent(nullptr, 0x80000000);
  for (;;) WaitEventTimeout(ev.handle, ev.id, 0xFFFFFFF0u);
}

void busy_machine() {
  sim::MachineConfig c;
  c.pci.push_back(sim::make_gpu(0x73BF));
  orvtest::Machine m(c);
  g_stack = KernelAlloc(128 * 1024);
  CreateThread(1, [] {  // blocked on a stack of the driver's
    orv::cpu::call_on_stack(static_cast<char*>(g_stack) + 128 * 1024, wait_forever_on_own_stack, nullptr);
  });
  CreateThread(1, [] {  // spinning with interrupts masked part of the time
    for (;;) {
      orv::cpu::irq_disable();
      orv::cpu::rdtsc();
      orv::cpu::irq_enable();
    }
  });
  CreateThread(1, [] {
    for (;;) Delay(100);
  });
  m.run_for_ms(50);
  CreateThread(1, [] {});  // created, never run
  m.spawn_program([] { Delay(1000); });
  EXPECT_GE(m.threads().size(), 6u);
}
}  // namespace

TEST(Teardown, machines_with_threads_in_every_state_follow_one_another) {
  for (int i = 0; i < 3; ++i) busy_machine();
  orvtest::Machine m;
  EXPECT_EQ(m.threads().size(), 1u);  // the kernel's idle thread only
  EXPECT_EQ(m.now_ns(), 0u);
  EXPECT_EQ(sim::Machine::current(), &m);
}

TEST(Teardown, boot_runs_the_entry_on_the_loading_thread_until_it_returns) {
  orvtest::Machine m;
  EXPECT_EQ(m.boot(nullptr), 0);
  EXPECT_EQ(m.boot("-force", 2), 0);
  EXPECT_EQ(m.threads().size(), 1u);  // the loading thread ended
}

// Machines booted one after another leave the process room for a larger one:
// in a 32-bit process each machine's RAM and BAR windows take the places the
// machine before gave back, instead of scattering over the address space
// until no hole fits the next machine's RAM.
TEST(Teardown, a_large_machine_follows_smaller_ones_in_one_process) {
  std::vector<const uint8_t*> ram;
  for (int i = 0; i < 5; ++i) {
    sim::MachineConfig c;
    c.pci.push_back(sim::make_gpu(0x73BF));
    orvtest::Machine m(c);
    m.phys(0x200000, 1)[0] = uint8_t(i);
    ram.push_back(m.phys(0, 1));
  }
#if defined(__i386__)
  for (const uint8_t* p : ram) EXPECT_EQ(p, ram[0]);
#endif
  sim::MachineConfig c;
  c.memory_mb = 768;
  c.pci.push_back(sim::make_gpu(0x73BF));
  orvtest::Machine m(c);
  m.phys(0x2FF00000, 1)[0] = 0x5A;
  EXPECT_EQ(m.phys(0x2FF00000, 1)[0], 0x5A);
}

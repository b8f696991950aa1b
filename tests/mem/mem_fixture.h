// A simulated machine for the memory tests, and helpers to run driver code on
// an OS thread of it and to read what the driver reported.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace memtest {

// Counts the occurrences of `needle` in `hay`.
inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The physical page mapped at a kernel address (0 when none).
inline uint32_t phys_of(const volatile void* v) { return GetPgAddr(const_cast<const void*>(v)) & ~0xfffu; }

// Index of the next counted OS allocation (KernelAlloc, AllocPage(s),
// UserAlloc), found with probing AllocPage calls whose pages go back; call it
// on an OS thread.  Fault injection counts from machine start.
inline int64_t next_alloc_index(sim::Machine& m) {
  for (int64_t j = 0;; ++j) {
    m.faults().fail_alloc_count = 1;
    m.faults().fail_alloc_at = 2 * j;  // the probe's index is (start + j)
    uint32_t page = AllocPage();
    m.faults().fail_alloc_at = -1;
    if (!page) return 2 * j + 1;
    FreePage(page);
  }
}

// Makes `count` counted allocations fail, starting `skip` calls from now.
inline void fail_allocations(sim::Machine& m, int64_t skip, int64_t count) {
  int64_t at = next_alloc_index(m) + skip;
  m.faults().fail_alloc_count = count;
  m.faults().fail_alloc_at = at;
}

class MemTest : public ::testing::Test {
 protected:
  orvtest::Machine machine;

  // Runs fn on an OS thread after the runtime's CPU identification and
  // memory set-up, as start-up does them.
  void run(orvtest::CallRef<void()> fn) {
    machine.run_program([&] {
      orv::identify_boot_cpu();
      ASSERT_EQ(orv::memory_init(), 0);
      fn();
    });
  }
  std::string board() const { return machine.board(); }
};

}  // namespace memtest

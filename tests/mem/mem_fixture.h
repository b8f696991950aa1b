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

class MemTest : public ::testing::Test {
 protected:
  sim::Machine machine;

  // Runs fn on an OS thread after the runtime's CPU identification and
  // memory set-up, as start-up does them.
  void run(const std::function<void()>& fn) {
    machine.run_program([&] {
      orv::identify_boot_cpu();
      ASSERT_EQ(orv::memory_init(), 0);
      fn();
    });
  }
  std::string board() const { return machine.board(); }
};

}  // namespace memtest

// A simulated machine for the container tests: driver code runs on an OS
// thread after the runtime's memory set-up, as after start-up.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"

namespace containers {

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

// Runs fn after memory set-up (and the node cache's creation when `trees`),
// with a thread that runs the RCU callbacks every tick.
void run_booted(sim::Machine& m, orvtest::CallRef<void()> fn, bool trees = true);

}  // namespace containers

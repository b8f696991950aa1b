// A simulated machine with the runtime brought up as start-up does it
// (memory, bit waits, "ktimer", the system work queues, SRCU, "ksoftirqd"),
// and helpers to run driver code on OS threads of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/kernel/init.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace schedtest {

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

inline bool irqs_on() { return (orv::cpu::save_flags() & orv::cpu::kFlagsIF) != 0; }

class Runtime : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  explicit Runtime(const sim::MachineConfig& config = {}) : machine(config) {}

  void SetUp() override {
    machine.run_program([] { ASSERT_EQ(orv::runtime_init(nullptr), 0); });
  }
  // Runs fn on a new OS thread until it returns.
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  std::string board() const { return machine.board(); }
  // The OS name of every live thread, as the slot records hold them.
  std::string thread_names() const {
    std::string all;
    for (const sim::ThreadInfo& t : machine.threads()) all += t.name + ",";
    return all;
  }
};

}  // namespace schedtest

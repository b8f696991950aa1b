// A simulated machine for the DRM core tests: code runs on an OS thread after
// CPU identification and memory set-up, as after start-up, and the test reads
// what it added to the debug board.  With start_runtime the whole runtime is
// brought up first, as start-up does (timers, work queues, SRCU, the
// soft-interrupt thread), for code that waits on other threads.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/kernel/cpufeature.h"
#include "include/kernel/init.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace drmtest {

class DrmTest : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  bool memory_ready = false;
  bool start_runtime = false;  // set before the first on_board

  // Runs fn on an OS thread and returns what it put on the board.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_program([&] {
      if (!memory_ready && start_runtime) {
        ASSERT_EQ(orv::runtime_init(nullptr), 0);
        memory_ready = true;
      }
      if (!memory_ready) {
        orv::identify_boot_cpu();
        ASSERT_EQ(orv::memory_init(), 0);
        memory_ready = true;
      }
      fn();
    });
    return machine.board().substr(before);
  }
};

}  // namespace drmtest

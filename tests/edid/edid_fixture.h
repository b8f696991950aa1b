// EDID and infoframe tests: code that logs or allocates runs on an OS thread
// of a simulated machine after memory set-up; the test reads the board.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "sim/machine.h"

namespace edidtest {

class EdidTest : public ::testing::Test {
 protected:
  sim::Machine machine;
  bool memory_ready = false;

  // Runs fn on an OS thread and returns what it put on the board.
  std::string on_board(const std::function<void()>& fn) {
    const size_t before = machine.board().size();
    machine.run_program([&] {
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

}  // namespace edidtest

// Display-mode tests run on an OS thread of a simulated machine, after the
// runtime's memory set-up, because modes come from kmalloc and warnings and
// debug lines go to the debug board.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "sim/machine.h"

namespace modestest {

class ModesTest : public ::testing::Test {
 protected:
  sim::Machine machine;

  // Runs fn on an OS thread; returns what it added to the debug board.
  std::string run(const std::function<void()>& fn) {
    size_t before = machine.board().size();
    machine.run_program([&] {
      orv::identify_boot_cpu();
      ASSERT_EQ(orv::memory_init(), 0);
      fn();
    });
    return machine.board().substr(before);
  }
};

// A connector with empty lists on a device whose mode-configuration mutex is
// held.
struct test_connector {
  orv::drm_device dev{};
  orv::drm_connector conn{};
  test_connector() {
    dev.mode_config.mutex.held = true;
    conn.dev = &dev;
    orv::INIT_LIST_HEAD(&conn.modes);
    orv::INIT_LIST_HEAD(&conn.probed_modes);
  }
};

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace modestest

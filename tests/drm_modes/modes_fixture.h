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
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace modestest {

class ModesTest : public ::testing::Test {
 protected:
  orvtest::Machine machine;

  // Runs fn on an OS thread; returns what it added to the debug board.
  std::string run(orvtest::CallRef<void()> fn) {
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
    orv::mutex_init(&dev.mode_config.mutex);
    orv::mutex_lock(&dev.mode_config.mutex);
    conn.dev = &dev;
    orv::INIT_LIST_HEAD(&conn.modes);
    orv::INIT_LIST_HEAD(&conn.probed_modes);
  }
};

// A mode record on the stack with the given timings.
inline orv::drm_display_mode timing(int clock, int hd, int hss, int hse, int ht, int vd, int vss, int vse, int vt,
                                    unsigned flags = 0) {
  orv::drm_display_mode m{};
  m.clock = clock;
  m.h_display = static_cast<orv::u16>(hd);
  m.h_sync_start = static_cast<orv::u16>(hss);
  m.h_sync_end = static_cast<orv::u16>(hse);
  m.h_total = static_cast<orv::u16>(ht);
  m.v_display = static_cast<orv::u16>(vd);
  m.v_sync_start = static_cast<orv::u16>(vss);
  m.v_sync_end = static_cast<orv::u16>(vse);
  m.v_total = static_cast<orv::u16>(vt);
  m.flags = flags;
  return m;
}

// 1920x1080 at 60 Hz (CEA timing).
inline orv::drm_display_mode mode_1080p() {
  orv::drm_display_mode m = timing(148500, 1920, 2008, 2052, 2200, 1080, 1084, 1089, 1125, 0x5);
  orv::drm_mode_set_name(&m);
  return m;
}

// Lets debug lines of the KMS category reach the board.
inline void show_kms_debug() {
  orv::console_set_level(7);
  orv::drm_debug_mask = orv::DRM_UT_KMS;
}

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace modestest

// A machine with the runtime and the I2C core up and a DisplayPort AUX
// channel whose transfer callback is the sink model's.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/printk.h"
#include "sim/display/dp_sink.h"
#include "sim/machine.h"
#include "tests/edid/edid_device.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace dptest {

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

using Bytes = std::vector<uint8_t>;
using Fault = sim::DpSink::Fault;

class DpTest : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  sim::DpSink sink;
  orv::drm_device drm = {};
  edidtest::edid_device device;
  orv::drm_dp_aux aux = {};

  static DpTest*& current() {
    static DpTest* t = nullptr;
    return t;
  }
  static ssize_t transfer(orv::drm_dp_aux*, orv::drm_dp_aux_msg* msg) {
    return current()->sink.transfer(msg->request, msg->address, static_cast<uint8_t*>(msg->buffer), msg->size,
                                    &msg->reply);
  }

  void SetUp() override {
    current() = this;
    machine.run_program([] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::i2c_init(), 0);
    });
    sink.clock = [this] { return machine.now_ns(); };
    aux.name = "DPDDC-A";
    aux.drm_dev = &drm;
    aux.transfer = transfer;
    machine.run_program([this] {
      ASSERT_EQ(device.init(&drm), 0);
      orv::drm_dp_aux_init(&aux);
    });
    orv::console_set_level(8);
    orv::drm_debug_mask = orv::DRM_UT_KMS | orv::DRM_UT_DP;
  }
  void TearDown() override {
    machine.run_program([this] { device.fini(&drm); });
    current() = nullptr;
  }

  // Runs fn on an OS thread and returns what it put on the board.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_program(fn);
    return machine.board().substr(before);
  }
  void add_adapter() {
    machine.run_program([this] { ASSERT_EQ(orv::drm_dp_aux_register(&aux), 0); });
  }
  // The mode configuration of the device, for what keeps atomic state on it
  // (the MST manager's private object).  Once per fixture; on an OS thread.
  void init_mode_config() {
    if (drm.mode_config.privobj_list.next) return;
    static constexpr orv::drm_driver kBareDriver = {.name = "dptest", .driver_features = orv::DRIVER_MODESET};
    if (!drm.driver) drm.driver = &kBareDriver;
    orv::INIT_LIST_HEAD(&drm.managed.resources);
    orv::spin_lock_init(&drm.managed.lock);
    ASSERT_EQ(orv::drm_mode_config_init(&drm), 0);
  }
  // Gaps in virtual time between consecutive transactions of the trace.
  std::vector<uint64_t> gaps_us(size_t from = 0) const {
    std::vector<uint64_t> g;
    for (size_t i = from + 1; i < sink.trace.size(); ++i)
      g.push_back((sink.trace[i].time_ns - sink.trace[i - 1].time_ns) / 1000);
    return g;
  }
};

}  // namespace dptest

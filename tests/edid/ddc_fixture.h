// A display behind the DDC model: the EDID EEPROM (0x50, segment pointer at
// 0x30) on the open-drain bus model, read by a bit-banged adapter through
// the I2C core, as a connector's probe reads it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c-algo-bit.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "sim/display/i2c_bus.h"
#include "sim/fixtures/edid.h"
#include "sim/machine.h"
#include "tests/edid/edid_device.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace edidtest {

class DdcDisplay : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  sim::I2cBus bus;
  sim::EdidEeprom eeprom;
  orv::i2c_algo_bit_data bit = {};
  orv::i2c_adapter adap = {};
  orv::drm_device dev = {};
  orv::drm_connector conn = {};
  edid_device device;

  void SetUp() override {
    machine.run_program([] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::i2c_init(), 0);
    });
    bus.attach(0x30, &eeprom.segment_slave);
    bus.attach(0x50, &eeprom.data_slave);
    bit.data = &bus;
    bit.setsda = sim::I2cBus::setsda_cb;
    bit.setscl = sim::I2cBus::setscl_cb;
    bit.getsda = sim::I2cBus::getsda_cb;
    bit.getscl = sim::I2cBus::getscl_cb;
    bit.half_period_us = 5;
    bit.timeout = 10;
    orv::strscpy(adap.name, "model ddc", sizeof(adap.name));
    adap.algo_data = &bit;
    run([this] { ASSERT_EQ(orv::i2c_bit_add_bus(&adap), 0); });
    run([this] {
      ASSERT_EQ(device.init(&dev), 0);
      ASSERT_EQ(edid_device::add_connector(&dev, &conn, orv::DRM_MODE_CONNECTOR_HDMIA), 0);
      orv::mutex_lock(&dev.mode_config.mutex);
    });
  }

  void TearDown() override {
    run([this] {
      orv::drm_display_mode *m, *t;
      list_for_each_entry_safe(m, t, &conn.probed_modes, head) {
        orv::list_del(&m->head);
        orv::drm_mode_destroy(&dev, m);
      }
      device.fini(&dev);
    });
  }

  // Runs fn on an OS thread; returns what it put on the board.
  std::string run(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_program(fn);
    return machine.board().substr(before);
  }

  // Lets KMS and core debug lines reach the board.
  void show() {
    run([] { orv::console_set_level(8); });
    orv::drm_debug_mask = orv::DRM_UT_KMS | orv::DRM_UT_CORE;
  }

  // Reads the display's EDID over DDC and adds its modes; the EDID bytes the
  // driver kept are left in `got` (empty for none).
  sim::fixtures::Bytes got;
  int added = 0;
  void probe(const sim::fixtures::Bytes& display) {
    eeprom.data = display;
    run([this] {
      orv::edid* e = orv::drm_edid_get_via_ddc(&conn, &adap);
      got.clear();
      if (e) {
        const orv::u8* p = reinterpret_cast<const orv::u8*>(e);
        got.assign(p, p + (e->extensions + 1) * orv::EDID_LENGTH);
      }
      added = orv::drm_edid_add_modes(&conn, e);
      orv::drm_edid_read_tile_info(&conn, e);
      orv::kfree(e);
    });
  }

  std::vector<orv::drm_display_mode> modes() {
    std::vector<orv::drm_display_mode> out;
    orv::drm_display_mode* m;
    list_for_each_entry(m, &conn.probed_modes, head) out.push_back(*m);
    return out;
  }
};

}  // namespace edidtest

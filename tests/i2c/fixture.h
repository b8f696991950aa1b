// A machine with the runtime and the I2C core up, and a bit-banged adapter
// whose line accessors drive the bus model.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/kernel/i2c-algo-bit.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/string.h"
#include "sim/display/i2c_bus.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace i2ctest {

// Counts matches that do not overlap, since each search resumes just past the last hit: "aa" in
// "aaaa" is found at 0 and 2, giving 2. The needle must not be empty, or the search would never
// advance.
inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

// SetUp fills in the adapter but does not register it, so a test can still set its number before
// calling add_bus or registering it itself.
class Bus : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  sim::I2cBus bus;
  orv::i2c_algo_bit_data bit = {};
  orv::i2c_adapter adap = {};

  void SetUp() override {
    machine.run_program([] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::i2c_init(), 0);
    });
    // The line callbacks are static, so this pointer tells them which bus model to drive.
    bit.data = &bus;
    bit.setsda = sim::I2cBus::setsda_cb;
    bit.setscl = sim::I2cBus::setscl_cb;
    bit.getsda = sim::I2cBus::getsda_cb;
    bit.getscl = sim::I2cBus::getscl_cb;
    // Two 5 us halves make a 10 us clock, about 100 kHz.
    bit.half_period_us = 5;
    bit.timeout = 10;
    orv::strscpy(adap.name, "model ddc", sizeof(adap.name));
    adap.algo_data = &bit;
  }
  void add_bus() {
    run([this] { ASSERT_EQ(orv::i2c_bit_add_bus(&adap), 0); });
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  std::string board() const { return machine.board(); }
};

}  // namespace i2ctest

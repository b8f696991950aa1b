// The I2C slave-encoder glue with a test slave driver: a client without a
// driver gives -19, a bound driver fills the slave encoder and gets its
// platform data, and the encoder helper operations reach the slave's table.
#include <string>
#include <vector>

#include "fixture.h"
#include "include/drm/drm_bridge.h"

namespace i2ctest {
namespace {

using namespace orv;

struct slave_log {
  std::vector<std::string> calls;
  i2c_client* init_client = nullptr;
  drm_device* init_dev = nullptr;
  void* config = nullptr;
  int init_ret = 0;
};
slave_log* slog;

void note(const std::string& what) { slog->calls.push_back(what); }

constexpr drm_encoder_slave_funcs kSlaveFuncs = {
    .set_config = [](drm_encoder*, void* params) { slog->config = params; },
    .dpms = [](drm_encoder*, int mode) { note("dpms " + std::to_string(mode)); },
    .save = [](drm_encoder*) { note("save"); },
    .restore = [](drm_encoder*) { note("restore"); },
    .mode_fixup = [](drm_encoder*, const drm_display_mode*, drm_display_mode* adjusted) {
      note("fixup");
      adjusted->clock = 1234;
      return false;
    },
    .mode_set = [](drm_encoder*, drm_display_mode* mode, drm_display_mode* adjusted) {
      note("mode_set " + std::to_string(mode->clock) + " " + std::to_string(adjusted->clock));
    },
    .detect = [](drm_encoder*, drm_connector*) {
      note("detect");
      return connector_status_connected;
    },
};
// A slave that fills only what every encoder needs.
constexpr drm_encoder_slave_funcs kBareSlaveFuncs = {};

// The test slave driver: an I2C driver record followed by its encoder hook.
constinit drm_i2c_encoder_driver test_slave_driver = {
    .i2c = {.driver = {"test-slave"}},
    .encoder_init = [](i2c_client* client, drm_device* dev, drm_encoder_slave* encoder) {
      slog->init_client = client;
      slog->init_dev = dev;
      if (slog->init_ret) return slog->init_ret;
      encoder->slave_funcs = &kSlaveFuncs;
      return 0;
    },
};

class SlaveEncoderTest : public Bus {
 protected:
  slave_log log;
  drm_encoder_slave slave{};
  drm_device* const fake_dev = reinterpret_cast<drm_device*>(0x1000);
  int platform_data = 7;

  i2c_board_info info(unsigned short addr, void* pdata) {
    i2c_board_info b{};
    strscpy(b.type, "test-slave", sizeof(b.type));
    b.addr = addr;
    b.platform_data = pdata;
    return b;
  }
  // A client on the adapter bound to the test driver, as the device model
  // binds a matching driver.
  i2c_client* bound_client(const i2c_board_info& b) {
    i2c_client* client = i2c_new_client(&adap, &b);
    EXPECT_FALSE(IS_ERR(client));
    client->dev.driver = &test_slave_driver.i2c.driver;
    return client;
  }
};

TEST_F(SlaveEncoderTest, client_without_a_driver_or_address_gives_no_device) {
  add_bus();
  slog = &log;
  run([&] {
    for (unsigned short addr : {0x38, 0x80}) {  // a free address, one no 7-bit device has
      const i2c_board_info b = info(addr, &platform_data);
      EXPECT_EQ(drm_i2c_encoder_init(fake_dev, &slave, &adap, &b), -ENODEV) << addr;
      EXPECT_EQ(slave.bus_priv, nullptr);
      EXPECT_EQ(slave.slave_funcs, nullptr);
    }
    EXPECT_EQ(log.init_client, nullptr);
    EXPECT_EQ(log.config, nullptr);
  });
}

TEST_F(SlaveEncoderTest, bound_driver_fills_the_slave_and_the_helpers_forward_to_it) {
  add_bus();
  slog = &log;
  run([&] {
    const i2c_board_info b = info(0x38, &platform_data);
    i2c_client* client = bound_client(b);
    ASSERT_EQ(drm_i2c_encoder_init_client(fake_dev, &slave, client, &b), 0);
    EXPECT_EQ(slave.bus_priv, client);
    EXPECT_EQ(log.init_client, client);
    EXPECT_EQ(log.init_dev, fake_dev);
    EXPECT_EQ(log.config, &platform_data);

    drm_encoder* enc = &slave.base;
    drm_display_mode mode{}, adjusted{};
    mode.clock = 25175;
    adjusted.clock = 25200;
    drm_i2c_encoder_dpms(enc, 1);
    drm_i2c_encoder_prepare(enc);
    drm_i2c_encoder_mode_set(enc, &mode, &adjusted);
    drm_i2c_encoder_commit(enc);
    EXPECT_EQ(drm_i2c_encoder_detect(enc, nullptr), connector_status_connected);
    drm_i2c_encoder_save(enc);
    drm_i2c_encoder_restore(enc);
    EXPECT_FALSE(drm_i2c_encoder_mode_fixup(enc, &mode, &adjusted));
    EXPECT_EQ(adjusted.clock, 1234);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"dpms 1", "dpms 3", "mode_set 25175 25200", "dpms 0", "detect",
                                                   "save", "restore", "fixup"}));

    // A slave without the optional slots: fix-up accepts, the rest do nothing.
    slave.slave_funcs = &kBareSlaveFuncs;
    log.calls.clear();
    EXPECT_TRUE(drm_i2c_encoder_mode_fixup(enc, &mode, &adjusted));
    drm_i2c_encoder_dpms(enc, 0);
    drm_i2c_encoder_save(enc);
    EXPECT_EQ(drm_i2c_encoder_detect(enc, nullptr), connector_status_unknown);
    EXPECT_TRUE(log.calls.empty());

    drm_i2c_encoder_destroy(enc);
    EXPECT_EQ(slave.bus_priv, nullptr);
  });
}

TEST_F(SlaveEncoderTest, driver_refusal_is_returned_and_the_client_dropped) {
  add_bus();
  slog = &log;
  run([&] {
    // Without platform data no configuration is passed on.
    log.init_ret = -EIO;
    const i2c_board_info b = info(0x38, nullptr);
    i2c_client* client = bound_client(b);
    EXPECT_EQ(drm_i2c_encoder_init_client(fake_dev, &slave, client, &b), -EIO);
    EXPECT_EQ(slave.bus_priv, nullptr);
    EXPECT_EQ(log.init_client, client);
    log.init_ret = 0;
    client = bound_client(b);
    ASSERT_EQ(drm_i2c_encoder_init_client(fake_dev, &slave, client, &b), 0);
    EXPECT_EQ(log.config, nullptr);
    drm_i2c_encoder_destroy(&slave.base);
  });
}

}  // namespace
}  // namespace i2ctest

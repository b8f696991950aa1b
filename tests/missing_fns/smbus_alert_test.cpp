// The SMBus alert-response client: its name, address, adapter and setup.
#include "include/kernel/device.h"
#include "tests/i2c/fixture.h"

namespace {

using namespace orv;

class SmbusAlert : public i2ctest::Bus {};

TEST_F(SmbusAlert, client_sits_at_0x0c_with_its_setup) {
  run([&] {
    ASSERT_EQ(i2c_bit_add_bus(&adap), 0);
    // The client keeps a pointer to this setup, not a copy, so it must outlive the client.
    i2c_smbus_alert_setup setup = {.irq = 7};
    i2c_client* alert = i2c_new_smbus_alert_device(&adap, &setup);
    ASSERT_FALSE(IS_ERR(alert));
    EXPECT_STREQ(alert->name, "smbus_alert");
    EXPECT_EQ(alert->addr, 0x0c);
    EXPECT_EQ(alert->flags, 0);
    EXPECT_EQ(alert->adapter, &adap);
    EXPECT_EQ(alert->dev.platform_data, &setup);
    // The client goes before the adapter it sits on, and before setup leaves scope.
    i2c_unregister_client(alert);
    i2c_del_adapter(&adap);
  });
}

}  // namespace

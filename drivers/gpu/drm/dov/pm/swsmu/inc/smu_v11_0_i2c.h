// The SMU I2C adapter of Zeda 20: a driver for the I2C master controller
// inside the SMUIO block, registered as "ZEDUVE SMU" in the device's
// power-management record.  It carries the board EEPROM traffic.
#pragma once

#include "include/kernel/i2c.h"

namespace orv {

struct zeduve_device;

// Fills and registers the adapter embedded in the device's power-management
// record (`adev->pm.smu_i2c`); 0 or the registration error.  Sleeps.
int smu_v11_0_i2c_control_init(i2c_adapter* control);
// Deletes the adapter.  Sleeps.
void smu_v11_0_i2c_control_fini(i2c_adapter* control);

// Controller errors of one message (logged, turned into -5 for the caller).
enum : u32 {
  SMU_I2C_OK = 0,
  SMU_I2C_NAK_7B_ADDR_NOACK = 1,
  SMU_I2C_NAK_TXDATA_NOACK = 2,
  SMU_I2C_TIMEOUT = 8,
  SMU_I2C_ABORT = 16,
};

}  // namespace orv

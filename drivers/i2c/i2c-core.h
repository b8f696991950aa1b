// What the SMBus layer shares with the I2C core.
#pragma once

#include "include/kernel/i2c.h"

namespace orv {

// -108 for a suspended adapter (reported once), else 0.
int i2c_check_suspended(i2c_adapter* adap);
// Takes the bus for a transfer; in atomic mode only tried (-11 when taken).
int __i2c_lock_bus_helper(i2c_adapter* adap);

}  // namespace orv

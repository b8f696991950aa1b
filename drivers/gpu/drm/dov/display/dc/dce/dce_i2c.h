// The I2C dispatcher: one I2C command on a connector's DDC pair, on the
// hardware I2C engine of the pair's line when it can be had, else on the
// software (bit-banged) engine.  Under the DC lock; busy-waits.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"

namespace orv {

struct resource_pool;

[[nodiscard]] bool dce_i2c_submit_command(resource_pool* pool, ddc* ddc, i2c_command* cmd);

}  // namespace orv

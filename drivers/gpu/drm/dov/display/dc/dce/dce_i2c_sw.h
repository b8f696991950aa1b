// The software I2C engine: an I2C command run by toggling the two GPIO
// pins of a DDC pair (SDA the data pin, SCL the clock pin), with start and
// stop conditions, acknowledges and clock stretching, all busy-waited at
// the command's bus speed.  The record lives on its caller's stack for one
// command.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"

namespace orv {

struct ddc;
struct resource_pool;

struct dce_i2c_sw {
  struct ddc* ddc;
  dc_context* ctx;
  u32 clock_delay;  // µs per bit
  u32 speed;        // kHz
};

// The shortest bit time the engine drives (µs) and its speed without a
// requested one.
inline constexpr u32 DCE_I2C_SW_MIN_CLOCK_DELAY = 12;
inline constexpr u32 DCE_I2C_SW_DEFAULT_SPEED = 50;
inline constexpr u32 DCE_I2C_SW_DEFAULT_CLOCK_DELAY = 20;

void dce_i2c_sw_init(dc_context* ctx, dce_i2c_sw* dce_i2c_sw);
[[nodiscard]] bool dce_i2c_sw_acquire_pins(dce_i2c_sw* engine, ddc* ddc);
[[nodiscard]] bool dce_i2c_sw_run_command(resource_pool* pool, ddc* ddc, i2c_command* cmd, dce_i2c_sw* dce_i2c_sw);
void dce_i2c_sw_set_speed(dce_i2c_sw* engine, u32 speed);

}  // namespace orv

// DDC buses: the GPU's GPIO pin pairs that the video BIOS describes, each an
// I2C adapter that bit-bangs the pins through four register/mask pairs.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_dp_helper.h"
#include "include/kernel/i2c-algo-bit.h"
#include "include/kernel/i2c.h"
#include "include/kernel/mutex.h"

namespace orv {

inline constexpr int ZEDUVE_MAX_I2C_BUS = 16;

// One DDC/I2C bus as the video BIOS describes it.
struct zeduve_i2c_bus_rec {
  bool valid;        // the clock-mask register offset is non-zero
  u8 i2c_id;         // the record's id byte: the lookup key and the AUX channel id
  u32 hpd;           // the hot-plug pin that uses this bus
  bool hw_capable;   // bit 7 of the id
  bool mm_i2c;       // the id is 0xA0: a multimedia bus
  u32 mask_clk_reg, mask_data_reg;   // the pins are under software control while set
  u32 a_clk_reg, a_data_reg;         // output values
  u32 en_clk_reg, en_data_reg;       // output enable: set drives the pin low
  u32 y_clk_reg, y_data_reg;         // input values
  u32 mask_clk_mask, mask_data_mask;
  u32 a_clk_mask, a_data_mask;
  u32 en_clk_mask, en_data_mask;
  u32 y_clk_mask, y_data_mask;
};

// One DDC bus.
struct zeduve_i2c_chan {
  i2c_adapter adapter;      // class DDC; adapter data is this record
  drm_device* dev;
  i2c_algo_bit_data bit;    // data is this record
  zeduve_i2c_bus_rec rec;
  drm_dp_aux aux;           // the DisplayPort AUX channel of the same channel id
  bool has_aux;             // `aux` is registered
  ::orv::mutex mutex;       // held from pre_xfer to post_xfer and around AUX transactions
};

// Data table 10: the first GPIO_I2C record with that id, converted; all zero
// (not valid) when the table or the id is absent.
zeduve_i2c_bus_rec zeduve_atomrom_lookup_i2c_gpio(zeduve_device* adev, u8 id);
// A bus for every valid GPIO_I2C record (the first 16), at the record's index.
void zeduve_atomrom_i2c_init(zeduve_device* adev);
void zeduve_atomrom_i2c_fini(zeduve_device* adev);

void zeduve_i2c_init(zeduve_device* adev);
zeduve_i2c_chan* zeduve_i2c_create(drm_device* dev, const zeduve_i2c_bus_rec* rec, const char* name);
void zeduve_i2c_destroy(zeduve_i2c_chan* i2c);
void zeduve_i2c_add(zeduve_device* adev, const zeduve_i2c_bus_rec* rec, const char* name);
zeduve_i2c_chan* zeduve_i2c_lookup(zeduve_device* adev, const zeduve_i2c_bus_rec* rec);
void zeduve_i2c_fini(zeduve_device* adev);

}  // namespace orv

// The power module: the adaptive backlight management tables of an
// embedded panel, loaded into the DMCU's instruction RAM or handed to the
// DMUB's ABM block.  Runs on the caller's thread; takes no lock.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dmcu;
struct resource_pool;

struct dmcu_iram_parameters {
  const u32* backlight_lut_array;  // low 16 bits of each entry are used
  u32 backlight_lut_array_size;
  bool backlight_ramping_override;
  u32 backlight_ramping_reduction;
  u32 backlight_ramping_start;
  u32 min_abm_backlight;
  u32 set;  // configuration set 0..3
};

inline constexpr int IRAM_SIZE = 256;
inline constexpr int NUM_AMBI_LEVEL = 5;
inline constexpr int NUM_AGGR_LEVEL = 4;
inline constexpr int NUM_POWER_FN_SEGS = 8;
inline constexpr int NUM_BL_CURVE_SEGS = 16;
inline constexpr int ABM_CONFIG_TABLE_SIZE = 248;

// The backlight thresholds and offsets of a 2.2/2.3 table, in the table's
// byte order.  `table` is the 256-byte IRAM image or the DMUB table.
void fill_backlight_curve(const dmcu_iram_parameters& params, u8* thresholds, u8* offsets, bool big_endian);

// Fills the IRAM table for the DMCU's ABM version and loads it.  A null
// DMCU fails; one that is not initialised succeeds without loading.
bool dmcu_load_iram(dmcu* dmcu, dmcu_iram_parameters params);

// Builds the DMUB's ABM configuration table and sends it to the panel's
// ABM block (or the pool's single one, as instance 0).
bool dmub_init_abm_config(resource_pool* res_pool, dmcu_iram_parameters params, unsigned int inst);

// The 256-byte IRAM image for an ABM version (0x22: 2.2, 0x23/0x24: 2.3,
// any other: 2), without loading it.
void dmcu_fill_iram(u32 abm_version, const dmcu_iram_parameters& params, u8 iram[IRAM_SIZE]);
// The 248-byte DMUB ABM configuration table.
void dmub_fill_abm_config(const dmcu_iram_parameters& params, u8 config[ABM_CONFIG_TABLE_SIZE]);

}  // namespace orv

// Adaptive backlight management run by the DMUB firmware: the ABM
// hardware's fixed set-up registers programmed once, and levels,
// configuration tables and the fractional-PWM setting handed to the
// firmware as DMUB commands.  The object is the ABM of the modules with
// the DMUB table; its register records are the ten set-up and level
// registers and fourteen fields at the head of the ABM records.
//
// Every slot runs with the Display Core or sequencer lock held, never in
// interrupt context; commands are queued, executed and waited for
// (bounded).
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

// ABM command sub-types (type 0x42).
enum dmub_cmd_abm_type : u8 {
  DMUB_CMD__ABM_INIT_CONFIG = 0,
  DMUB_CMD__ABM_SET_LEVEL = 3,
  DMUB_CMD__ABM_SET_PWM_FRAC = 5,
};
inline constexpr u8 DMUB_ABM_CMD_VERSION = 1;

struct dmub_cmd_abm_init_config {
  dmub_cmd_header header;
  u64 src;          // GPU address of the configuration table
  u16 bytes;
  u8 version;
  u8 panel_mask;
  u8 pad[48];
} __attribute__((packed));
static_assert(sizeof(dmub_cmd_abm_init_config) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_abm_init_config, src) == 4 && offsetof(dmub_cmd_abm_init_config, bytes) == 12 &&
              offsetof(dmub_cmd_abm_init_config, version) == 14 &&
              offsetof(dmub_cmd_abm_init_config, panel_mask) == 15);

// Set level and set fractional PWM share one layout.
struct dmub_cmd_abm_value {
  dmub_cmd_header header;
  u32 value;
  u8 version;
  u8 panel_mask;
  u8 pad[54];
};
static_assert(sizeof(dmub_cmd_abm_value) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_abm_value, value) == 4 && offsetof(dmub_cmd_abm_value, version) == 8 &&
              offsetof(dmub_cmd_abm_value, panel_mask) == 9);

inline constexpr u8 DMUB_ABM_INIT_CONFIG_PAYLOAD_BYTES = 14;
inline constexpr u8 DMUB_ABM_VALUE_PAYLOAD_BYTES = 8;

// How many eDP links the level mask covers.
inline constexpr u32 DMUB_ABM_MAX_EDP_PANELS = 2;

// The fixed set-up values of the ABM hardware.
inline constexpr u32 DMUB_ABM_SAMPLE_RATE_RESET = 3;
inline constexpr u32 DMUB_ABM_SAMPLE_RATE = 1;

extern const abm_funcs dmub_abm_funcs;

// Null when memory runs out.
abm* dmub_abm_create(dc_context* ctx, const dce_abm_registers* regs, const dce_abm_shift* abm_shift,
                     const dce_abm_mask* abm_mask);
// Frees the object and clears the pool's pointer.
void dmub_abm_free(abm** abm);

}  // namespace orv

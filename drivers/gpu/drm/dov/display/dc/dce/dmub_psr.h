// Panel self-refresh of an eDP panel driven by the DMUB firmware: the
// Display Core's PSR requests (set-up for a link and stream, enable and
// disable, state, level, static hold, residency) as DMUB ring commands and
// GPINT requests.
//
// Every slot runs with the Display Core lock held, never in interrupt
// context; each command is queued, executed and waited for (bounded) before
// the slot returns, and `psr_enable` with wait busy-waits up to about half a
// second.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

struct dc_context;
struct dc_link;
struct dmub_psr;
struct psr_setup;

struct dmub_psr_funcs {
  // False for a link without an eDP pipe in the current state or without
  // PSR support; nothing is sent then.
  bool (*psr_copy_settings)(dmub_psr* dmub, dc_link* link, const psr_setup* psr_context, u8 panel_inst);
  void (*psr_enable)(dmub_psr* dmub, bool enable, bool wait, u8 panel_inst);
  // Stores the mapped state, or DMUB_PSR_STATE_INVALID without an answer.
  void (*psr_get_state)(dmub_psr* dmub, u32* psr_state, u8 panel_inst);
  void (*psr_apply_level)(dmub_psr* dmub, u16 psr_level, u8 panel_inst);
  void (*psr_hold_static)(dmub_psr* dmub, u8 panel_inst);
  void (*psr_read_residency)(dmub_psr* dmub, u32* residency, u8 panel_inst);
};

struct dmub_psr {
  dc_context* ctx;
  const dmub_psr_funcs* funcs;
};

// PSR states as the slots report them: 0 inactive, 1 to 15 the firmware's
// active states in order, 255 no answer from the firmware.
inline constexpr u32 DMUB_PSR_STATE_INACTIVE = 0;
inline constexpr u32 DMUB_PSR_STATE_INVALID = 255;

// PSR command sub-types (type 0x40).
enum dmub_cmd_psr_type : u8 {
  DMUB_CMD__PSR_SET_VERSION = 0,
  DMUB_CMD__PSR_COPY_SETTINGS = 1,
  DMUB_CMD__PSR_ENABLE = 2,
  DMUB_CMD__PSR_DISABLE = 3,
  DMUB_CMD__PSR_SET_LEVEL = 4,
  DMUB_CMD__PSR_FORCE_STATIC = 5,
};

// GPINT requests of the PSR firmware.
inline constexpr u32 DMUB_GPINT__GET_PSR_STATE = 7;
inline constexpr u32 DMUB_GPINT__PSR_RESIDENCY = 9;
inline constexpr u32 DMUB_PSR_GPINT_TIMEOUT_US = 30;

inline constexpr u8 DMUB_PSR_CMD_VERSION = 1;
// The firmware's PSR version codes: version 1, and none.
inline constexpr u32 DMUB_PSR_VERSION_1 = 0;
inline constexpr u32 DMUB_PSR_VERSION_UNSUPPORTED = 0xFFFFFFFF;

// Copy-settings debug flags.
inline constexpr u32 DMUB_PSR_DEBUG_VISUAL_CONFIRM = 1u << 0;
inline constexpr u32 DMUB_PSR_DEBUG_USE_HW_LOCK_MGR = 1u << 1;

struct dmub_cmd_psr_set_version {
  dmub_cmd_header header;
  u32 version;
  u8 cmd_version;
  u8 panel_inst;
  u8 pad[54];
};
static_assert(sizeof(dmub_cmd_psr_set_version) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_psr_set_version, cmd_version) == 8 &&
              offsetof(dmub_cmd_psr_set_version, panel_inst) == 9);

struct dmub_cmd_psr_copy_settings {
  dmub_cmd_header header;
  u32 debug_flags;
  u16 psr_level;
  u8 dpp_inst;
  u8 mpcc_inst;
  u8 opp_inst;
  u8 otg_inst;
  u8 digfe_inst;
  u8 digbe_inst;
  u8 dpphy_inst;
  u8 aux_inst;
  u8 smu_optimizations_en;
  u8 frame_delay;
  u8 frame_cap_ind;
  u8 pad1[2];
  u8 multi_disp_optimizations_en;
  u16 init_sdp_deadline;
  u8 pad2[6];
  u8 fec_enable_status;
  u8 fec_enable_delay_in100us;
  u8 cmd_version;
  u8 panel_inst;
  u8 pad3[28];
};
static_assert(sizeof(dmub_cmd_psr_copy_settings) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_psr_copy_settings, psr_level) == 8 &&
              offsetof(dmub_cmd_psr_copy_settings, dpp_inst) == 10 &&
              offsetof(dmub_cmd_psr_copy_settings, otg_inst) == 13 &&
              offsetof(dmub_cmd_psr_copy_settings, aux_inst) == 17 &&
              offsetof(dmub_cmd_psr_copy_settings, frame_cap_ind) == 20 &&
              offsetof(dmub_cmd_psr_copy_settings, multi_disp_optimizations_en) == 23 &&
              offsetof(dmub_cmd_psr_copy_settings, init_sdp_deadline) == 24 &&
              offsetof(dmub_cmd_psr_copy_settings, fec_enable_status) == 32 &&
              offsetof(dmub_cmd_psr_copy_settings, panel_inst) == 35);

// Enable, disable and force static: no payload beyond the version and
// panel.
struct dmub_cmd_psr_simple {
  dmub_cmd_header header;
  u8 cmd_version;
  u8 panel_inst;
  u8 pad[58];
};
static_assert(sizeof(dmub_cmd_psr_simple) == DMUB_RB_CMD_SIZE);

struct dmub_cmd_psr_set_level {
  dmub_cmd_header header;
  u16 psr_level;
  u8 cmd_version;
  u8 panel_inst;
  u8 pad[56];
};
static_assert(sizeof(dmub_cmd_psr_set_level) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_psr_set_level, cmd_version) == 6 && offsetof(dmub_cmd_psr_set_level, panel_inst) == 7);

inline constexpr u8 DMUB_PSR_SET_VERSION_PAYLOAD_BYTES = 8;
inline constexpr u8 DMUB_PSR_COPY_SETTINGS_PAYLOAD_BYTES = 36;
inline constexpr u8 DMUB_PSR_SET_LEVEL_PAYLOAD_BYTES = 4;

// The state polls of `psr_get_state` and of `psr_enable` with wait.
inline constexpr u32 DMUB_PSR_STATE_ATTEMPTS = 1001;
inline constexpr u32 DMUB_PSR_ENABLE_POLL_US = 500;

// The firmware's raw state as a PSR state (unknown values read as 0).
u32 dmub_psr_convert_state(u32 raw_state);

extern const dmub_psr_funcs dmub_psr_funcs_table;

// Null when memory runs out.
dmub_psr* dmub_psr_create(dc_context* ctx);
void dmub_psr_destroy(dmub_psr** dmub);

}  // namespace orv

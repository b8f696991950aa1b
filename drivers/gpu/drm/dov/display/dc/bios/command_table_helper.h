// Translations from the Display Core's ids (controllers, engines, clock
// sources, transmitters, signals) to the codes the BIOS command tables take.
// Each BIOS parser holds one helper table chosen by display generation; an
// empty slot must not be called.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"  // signal_type

namespace orv {

// Controllers: 0 undefined, 1 to 6 the CRTCs, 7 the underlay pipe.
inline constexpr u32 CONTROLLER_ID_UNDERLAY0 = 7;

// Clock sources.
inline constexpr u32 CLOCK_SOURCE_ID_UNDEFINED = 0, CLOCK_SOURCE_ID_PLL0 = 1, CLOCK_SOURCE_ID_PLL1 = 2,
                     CLOCK_SOURCE_ID_PLL2 = 3, CLOCK_SOURCE_ID_EXTERNAL = 4, CLOCK_SOURCE_ID_DCPLL = 5,
                     CLOCK_SOURCE_ID_DFS = 6, CLOCK_SOURCE_ID_VCO = 7, CLOCK_SOURCE_ID_DP_DTO = 8,
                     CLOCK_SOURCE_COMBO_PHY_PLL0 = 9, CLOCK_SOURCE_ID_15 = 15;

// Encoder actions.
inline constexpr u32 ENCODER_CONTROL_DISABLE = 0, ENCODER_CONTROL_ENABLE = 1, ENCODER_CONTROL_SETUP = 2,
                     ENCODER_CONTROL_INIT = 3;

// DCE clock types.
inline constexpr u32 DCECLOCK_TYPE_DISPLAY_CLOCK = 0, DCECLOCK_TYPE_DPREFCLK = 1;

// The DIG1/DIG2 encoder block that `assign_control_parameter` fills.
struct dig_encoder_v1_block {
  u8 b[8];
};

struct cmd_tbl_helper {
  bool (*controller_id_to_atom)(u32 id, u8* atom_id);
  u8 (*encoder_action_to_atom)(u32 action);
  u32 (*encoder_mode_bp_to_atom)(u32 signal, bool enable_dp_audio);
  bool (*engine_bp_to_atom)(u32 engine_id, u32* atom_engine_id);
  void (*assign_control_parameter)(const cmd_tbl_helper* h, const bios_encoder_control* control,
                                   dig_encoder_v1_block* block);
  bool (*clock_source_id_to_atom)(u32 id, u32* atom_pll_id);
  bool (*clock_source_id_to_ref_clk_src)(u32 id, u32* ref_clk_src_id);
  u8 (*transmitter_bp_to_atom)(u32 t);
  u8 (*encoder_id_to_atom)(u32 id);
  u8 (*clock_source_id_to_atom_phy_clk_src_id)(u32 id);
  u8 (*signal_type_to_atom_dig_mode)(u32 signal);
  u8 (*hpd_sel_to_atom)(u32 id);
  u8 (*dig_encoder_sel_to_atom)(u32 engine_id);
  u8 (*phy_id_to_atom)(u32 t);
  u8 (*disp_power_gating_action_to_atom)(u32 action);
  bool (*dc_clock_type_to_atom)(u32 id, u32* atom_clock_type);
  u8 (*transmitter_color_depth_to_atom)(u32 id);
};

// The helper of the legacy parser for a generation; false (and *h left
// null) for a generation it has none for.
bool dal_bios_parser_init_cmd_tbl_helper(const cmd_tbl_helper** h, dce_version dce);
// The same for the firmware-info parser.
bool dal_bios_parser_init_cmd_tbl_helper2(const cmd_tbl_helper** h, dce_version dce);

// The per-generation tables.
const cmd_tbl_helper* dal_cmd_tbl_helper_dce60_get_table();
const cmd_tbl_helper* dal_cmd_tbl_helper_dce80_get_table();
const cmd_tbl_helper* dal_cmd_tbl_helper_dce110_get_table();
const cmd_tbl_helper* dal_cmd_tbl_helper_dce112_get_table();
const cmd_tbl_helper* dal_cmd_tbl_helper_dce112_get_table2();

// Translations every table shares.
bool dal_cmd_table_helper_controller_id_to_atom(u32 id, u8* atom_id);
bool dal_cmd_table_helper_controller_id_to_atom2(u32 id, u8* atom_id);
u8 dal_cmd_table_helper_encoder_action_to_atom(u32 action);
u32 dal_cmd_table_helper_encoder_mode_bp_to_atom(u32 signal, bool enable_dp_audio);
bool dal_cmd_table_helper_engine_bp_to_atom(u32 engine_id, u32* atom_engine_id);
bool dal_cmd_table_helper_clock_source_id_to_ref_clk_src(u32 id, u32* ref_clk_src_id);
u8 dal_cmd_table_helper_transmitter_bp_to_atom(u32 t);
u8 dal_cmd_table_helper_encoder_id_to_atom(u32 id);
u8 dal_cmd_table_helper_encoder_id_to_atom2(u32 id);
void dal_cmd_table_helper_assign_control_parameter(const cmd_tbl_helper* h, const bios_encoder_control* control,
                                                   dig_encoder_v1_block* block);
u8 dal_cmd_table_helper_clock_source_id_to_atom_phy_clk_src_id(u32 id);
u8 dal_cmd_table_helper_hpd_sel_to_atom(u32 id);
u8 dal_cmd_table_helper_phy_id_to_atom(u32 t);

}  // namespace orv

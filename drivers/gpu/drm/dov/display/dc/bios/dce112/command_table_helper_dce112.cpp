// The command-table helpers of DCE 11.2: the legacy parser's (DCE 11.2 and
// 11.22) and the firmware-info parser's (DCE 11.2 on and every DCN
// generation), which differ in their controller and encoder ids. Pixel
// clocks come from the combo-PHY PLLs, DFS and DP DTO, and the DCE clock
// and deep-colour translations are added.
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"

#include "include/kernel/printk.h"

namespace orv {

namespace {

bool clock_source_id_to_atom(u32 id, u32* atom_pll_id) {
  if (!atom_pll_id) return true;
  switch (id) {
    case CLOCK_SOURCE_ID_UNDEFINED: *atom_pll_id = 0xFF; return false;
    case CLOCK_SOURCE_ID_DFS: *atom_pll_id = 8; return true;
    case CLOCK_SOURCE_ID_VCO:
    case CLOCK_SOURCE_ID_DP_DTO: *atom_pll_id = 11; return true;
    case CLOCK_SOURCE_ID_15: *atom_pll_id = 2; return true;
    default:
      if (id >= CLOCK_SOURCE_COMBO_PHY_PLL0 && id <= CLOCK_SOURCE_COMBO_PHY_PLL0 + 5) {
        *atom_pll_id = 20 + (id - CLOCK_SOURCE_COMBO_PHY_PLL0);
        return true;
      }
      return false;
  }
}

// HDMI 3, DisplayPort and eDP 0, MST 5, everything else (LVDS too) 2.
u8 signal_type_to_atom_dig_mode(u32 signal) {
  switch (signal) {
    case SIGNAL_TYPE_HDMI_TYPE_A: return 3;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_EDP: return 0;
    case SIGNAL_TYPE_DISPLAY_PORT_MST: return 5;
    default: return 2;
  }
}

u8 dig_encoder_sel_to_atom(u32) { return 0; }

u8 disp_power_gating_action_to_atom(u32 action) {
  switch (action) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 7;
    default: WARN_ON(true); return 0;
  }
}

bool dc_clock_type_to_atom(u32 id, u32* atom_clock_type) {
  if (!atom_clock_type) return true;
  switch (id) {
    case DCECLOCK_TYPE_DISPLAY_CLOCK: *atom_clock_type = 0; return true;
    case DCECLOCK_TYPE_DPREFCLK: *atom_clock_type = 1; return true;
    default: WARN_ON(true); return true;
  }
}

u8 transmitter_color_depth_to_atom(u32 id) {
  if (id <= 3) return u8(id);
  WARN_ON(true);
  return 0;
}

constexpr cmd_tbl_helper command_table_helper_funcs = {
    .controller_id_to_atom = dal_cmd_table_helper_controller_id_to_atom,
    .encoder_action_to_atom = dal_cmd_table_helper_encoder_action_to_atom,
    .encoder_mode_bp_to_atom = dal_cmd_table_helper_encoder_mode_bp_to_atom,
    .engine_bp_to_atom = dal_cmd_table_helper_engine_bp_to_atom,
    .assign_control_parameter = nullptr,
    .clock_source_id_to_atom = clock_source_id_to_atom,
    .clock_source_id_to_ref_clk_src = nullptr,
    .transmitter_bp_to_atom = nullptr,
    .encoder_id_to_atom = dal_cmd_table_helper_encoder_id_to_atom,
    .clock_source_id_to_atom_phy_clk_src_id = dal_cmd_table_helper_clock_source_id_to_atom_phy_clk_src_id,
    .signal_type_to_atom_dig_mode = signal_type_to_atom_dig_mode,
    .hpd_sel_to_atom = dal_cmd_table_helper_hpd_sel_to_atom,
    .dig_encoder_sel_to_atom = dig_encoder_sel_to_atom,
    .phy_id_to_atom = dal_cmd_table_helper_phy_id_to_atom,
    .disp_power_gating_action_to_atom = disp_power_gating_action_to_atom,
    .dc_clock_type_to_atom = dc_clock_type_to_atom,
    .transmitter_color_depth_to_atom = transmitter_color_depth_to_atom,
};

// The firmware-info parser's helper (DCE 11.2 on and every DCN generation):
// the same translations but its own controller and encoder ids (no underlay
// pipe; encoder 21 is known).
constexpr cmd_tbl_helper command_table_helper_funcs2 = [] {
  cmd_tbl_helper h = command_table_helper_funcs;
  h.controller_id_to_atom = dal_cmd_table_helper_controller_id_to_atom2;
  h.encoder_id_to_atom = dal_cmd_table_helper_encoder_id_to_atom2;
  return h;
}();

}  // namespace

const cmd_tbl_helper* dal_cmd_tbl_helper_dce112_get_table() { return &command_table_helper_funcs; }
const cmd_tbl_helper* dal_cmd_tbl_helper_dce112_get_table2() { return &command_table_helper_funcs2; }

}  // namespace orv

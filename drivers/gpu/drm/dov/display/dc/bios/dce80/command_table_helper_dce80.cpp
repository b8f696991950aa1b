// The command-table helpers of the DCE 6 and DCE 8 generations: their BIOS
// carries the DIG1/DIG2 encoder tables and the older transmitter
// revisions, so these tables hold the reference-clock and transmitter
// translations too.
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"

#include "include/drm/drm_print.h"

namespace orv {

namespace {

bool clock_source_id_to_atom(u32 id, u32* atom_pll_id) {
  if (!atom_pll_id) return true;
  switch (id) {
    case CLOCK_SOURCE_ID_UNDEFINED:
      *atom_pll_id = 0xFF;
      DRM_DEBUG_DRIVER("%s():%d\n", "clock_source_id_to_atom", __LINE__);
      return false;
    case CLOCK_SOURCE_ID_PLL0: *atom_pll_id = 2; return true;
    case CLOCK_SOURCE_ID_PLL1: *atom_pll_id = 0; return true;
    case CLOCK_SOURCE_ID_PLL2: *atom_pll_id = 1; return true;
    case CLOCK_SOURCE_ID_EXTERNAL: *atom_pll_id = 0xFF; return true;
    case CLOCK_SOURCE_ID_DFS: *atom_pll_id = 8; return true;
    case CLOCK_SOURCE_ID_VCO:
    case CLOCK_SOURCE_ID_DP_DTO: *atom_pll_id = 0xFF; return true;
    default: return false;
  }
}

// HDMI 3, LVDS 1, DisplayPort and eDP 0, MST 5, everything else DVI (2).
u8 signal_type_to_atom_dig_mode(u32 signal) {
  switch (signal) {
    case SIGNAL_TYPE_HDMI_TYPE_A: return 3;
    case SIGNAL_TYPE_LVDS: return 1;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_EDP: return 0;
    case SIGNAL_TYPE_DISPLAY_PORT_MST: return 5;
    default: return 2;
  }
}

// Engine e of 1 to 6 selects bit e; engine 0 and the rest select bit 0.
u8 dig_encoder_sel_to_atom(u32 engine_id) {
  if (engine_id >= 1 && engine_id <= 6) return u8(1u << engine_id);
  return 1;
}

u8 disp_power_gating_action_to_atom(u32 action) {
  switch (action) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 7;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "disp_power_gating_action_to_atom", __LINE__);
      return 0;
  }
}

constexpr cmd_tbl_helper command_table_helper_funcs = {
    .controller_id_to_atom = dal_cmd_table_helper_controller_id_to_atom,
    .encoder_action_to_atom = dal_cmd_table_helper_encoder_action_to_atom,
    .encoder_mode_bp_to_atom = dal_cmd_table_helper_encoder_mode_bp_to_atom,
    .engine_bp_to_atom = dal_cmd_table_helper_engine_bp_to_atom,
    .assign_control_parameter = dal_cmd_table_helper_assign_control_parameter,
    .clock_source_id_to_atom = clock_source_id_to_atom,
    .clock_source_id_to_ref_clk_src = dal_cmd_table_helper_clock_source_id_to_ref_clk_src,
    .transmitter_bp_to_atom = dal_cmd_table_helper_transmitter_bp_to_atom,
    .encoder_id_to_atom = dal_cmd_table_helper_encoder_id_to_atom,
    .clock_source_id_to_atom_phy_clk_src_id = dal_cmd_table_helper_clock_source_id_to_atom_phy_clk_src_id,
    .signal_type_to_atom_dig_mode = signal_type_to_atom_dig_mode,
    .hpd_sel_to_atom = dal_cmd_table_helper_hpd_sel_to_atom,
    .dig_encoder_sel_to_atom = dig_encoder_sel_to_atom,
    .phy_id_to_atom = dal_cmd_table_helper_phy_id_to_atom,
    .disp_power_gating_action_to_atom = disp_power_gating_action_to_atom,
    .dc_clock_type_to_atom = nullptr,
    .transmitter_color_depth_to_atom = nullptr,
};

// DCE 6 takes the same translations as DCE 8.
constexpr cmd_tbl_helper command_table_helper_dce60_funcs = command_table_helper_funcs;

}  // namespace

const cmd_tbl_helper* dal_cmd_tbl_helper_dce80_get_table() { return &command_table_helper_funcs; }
const cmd_tbl_helper* dal_cmd_tbl_helper_dce60_get_table() { return &command_table_helper_dce60_funcs; }

}  // namespace orv

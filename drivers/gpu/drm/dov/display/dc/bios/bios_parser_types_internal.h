// The parser record both BIOS parser generations share, and the command-table
// record that their command slots forward to.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"

namespace orv {

struct bios_parser;
struct cmd_tbl_helper;

// One entry per BIOS command the parser can run; an empty entry makes its
// slot answer failure.  The entries run a command table through the ATOM
// interpreter (may sleep).
struct bios_cmd_tbl {
  bios_parser_result (*dig_encoder_control)(bios_parser* bp, bios_encoder_control* control);
  bios_parser_result (*encoder_control_dig1)(bios_parser* bp, bios_encoder_control* control);
  bios_parser_result (*encoder_control_dig2)(bios_parser* bp, bios_encoder_control* control);
  bios_parser_result (*transmitter_control)(bios_parser* bp, bios_transmitter_control* control);
  bios_parser_result (*set_pixel_clock)(bios_parser* bp, bios_pixel_clock_params* params);
  bios_parser_result (*enable_spread_spectrum_on_ppll)(bios_parser* bp, bios_ss_params* params, bool enable);
  bios_parser_result (*adjust_display_pll)(bios_parser* bp, bios_adjust_pixel_clock_params* params);
  bios_parser_result (*dac1_encoder_control)(bios_parser* bp, bool enable, u32 pixel_clock, u8 dac_standard);
  bios_parser_result (*dac2_encoder_control)(bios_parser* bp, bool enable, u32 pixel_clock, u8 dac_standard);
  bios_parser_result (*dac1_output_control)(bios_parser* bp, bool enable);
  bios_parser_result (*dac2_output_control)(bios_parser* bp, bool enable);
  bios_parser_result (*set_crtc_timing)(bios_parser* bp, bios_crtc_timing_params* params);
  bios_parser_result (*enable_crtc)(bios_parser* bp, u32 controller_id, bool enable);
  bios_parser_result (*enable_crtc_mem_req)(bios_parser* bp, u32 controller_id, bool enable);
  bios_parser_result (*program_clock)(bios_parser* bp, bios_pixel_clock_params* params);
  bios_parser_result (*external_encoder_control)(bios_parser* bp, void* control);
  bios_parser_result (*enable_disp_power_gating)(bios_parser* bp, u32 controller_id, u32 action);
  bios_parser_result (*set_dce_clock)(bios_parser* bp, bios_dce_clock_params* params);
  // Firmware-info parser only.
  u32 (*get_smu_clock_info)(bios_parser* bp, u8 id);   // 10 kHz, 0 on failure
  bios_parser_result (*enable_lvtma_control)(bios_parser* bp, u8 uc_pwr_on, u8 panel_instance);
};

struct bios_parser {
  dc_bios base;
  u32 object_info_tbl_revision_major;
  u32 object_info_tbl_revision_minor;
  const u8* object_info_tbl;       // the object header / display object table
  u32 object_info_tbl_offset;      // its image offset
  const u8* master_data_tbl;       // 74 bytes
  const cmd_tbl_helper* cmd_helper;
  bios_cmd_tbl cmd_tbl;
};

inline bios_parser* BP_FROM_DCB(dc_bios* b) { return reinterpret_cast<bios_parser*>(b); }

}  // namespace orv

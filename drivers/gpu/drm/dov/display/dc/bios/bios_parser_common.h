// What both BIOS parser generations share: the conversion of BIOS object ids,
// little-endian reads, table headers, the bounded record walk and the
// spread-spectrum id of a signal class.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_types_internal.h"

namespace orv {

// Sizes and offsets shared by the image layouts.
inline constexpr u32 BIOS_ROM_HEADER_POINTER = 0x48;
inline constexpr u32 BIOS_MASTER_DATA_TABLE_SIZE = 74;
inline constexpr u32 BIOS_MAX_RECORDS_WALKED = 256;
// Master data table entries (byte offsets).
inline constexpr u32 MDT_FIRMWARE_INFO = 12;
inline constexpr u32 MDT_LCD_INFO = 16;
inline constexpr u32 MDT_SMU_INFO = 20;
inline constexpr u32 MDT_GPIO_I2C_INFO = 24;
inline constexpr u32 MDT_GPIO_PIN_LUT = 28;
inline constexpr u32 MDT_PPLL_SS_INFO = 40;
inline constexpr u32 MDT_OBJECT_HEADER = 48;
inline constexpr u32 MDT_ASIC_INTERNAL_SS_INFO = 56;
inline constexpr u32 MDT_DCE_INFO = 58;
inline constexpr u32 MDT_VRAM_INFO = 60;
inline constexpr u32 MDT_INTEGRATED_SYSTEM_INFO = 64;
// Record types.
inline constexpr u8 RECORD_I2C = 1;
inline constexpr u8 RECORD_HPD = 2;
inline constexpr u8 RECORD_CONNECTOR_DEVICE_TAG = 4;
inline constexpr u8 RECORD_ENCODER_CAP = 20;
inline constexpr u8 RECORD_BRACKET_LAYOUT = 21;
inline constexpr u8 RECORD_CONNECTOR_CAPS = 23;
inline constexpr u8 RECORD_END = 0xFF;

inline u16 bios_rd16(const u8* p) { return u16(p[0] | p[1] << 8); }
inline u32 bios_rd32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// A table's common header; revisions masked to their six bits.
struct bios_table_header {
  u16 size;
  u8 frev, crev;
  u8 raw_frev, raw_crev;
};
// False when the 4-byte header at `offset` does not lie inside the image.
bool bios_read_table_header(const dc_bios* bp, u32 offset, bios_table_header* out);
// The image offset that master data table entry `byte` names; 0: absent.
u32 bios_data_table_offset(const bios_parser* bp, u32 byte);

graphics_object_id bios_object_id_to_graphics_object_id(u16 bios_object_id);

// A walk along a record chain: at most 256 records, each of them read
// through the bounds check.
struct bios_record_walk {
  const dc_bios* bp;
  u32 offset;     // image offset of the next record
  u32 visited;
  bool done;
};
inline bios_record_walk bios_record_walk_start(const dc_bios* bp, u32 offset) { return {bp, offset, 0, false}; }
// The next record of `type` whose size is at least `min_size`, read whole:
// OK with *rec; NORECORD at the chain's end (or after 256 records);
// BADBIOSTABLE when a record does not lie inside the image.
bios_parser_result bios_record_next(bios_record_walk* w, u8 type, u32 min_size, const u8** rec);

// The BIOS spread-spectrum id of a signal class (0 for classes without one).
u32 bios_signal_to_ss_id(as_signal_type signal);

// The device type and enum of a device tag bit, with or without the CRT
// bits; an unknown tag gives 0 and 0 with a driver debug line.
device_id device_type_from_device_id(u16 device_tag, bool with_crt);

// The slot-layout type and length of a bracket connector type.
void bios_slot_connector_kind(u8 connector_type, u32* layout_type, u32* length);

// Sorts the display-clock entries of the integrated information by clock.
void bios_sort_disp_clk_voltage(bios_integrated_info* info);

// Fills a GPIO pin answer from a register index and a bit shift.
void bios_fill_gpio_pin_info(u32 reg_index, u32 shift, bios_gpio_pin_info* info);

// The command slots shared by both parsers: forward to the command-table
// record; an empty entry answers failure.
bios_parser_result bios_parser_encoder_control(dc_bios* dcb, bios_encoder_control* cntl);
bios_parser_result bios_parser_transmitter_control(dc_bios* dcb, bios_transmitter_control* cntl);
bios_parser_result bios_parser_enable_crtc(dc_bios* dcb, u32 id, bool enable);
bios_parser_result bios_parser_adjust_pixel_clock(dc_bios* dcb, bios_adjust_pixel_clock_params* params);
bios_parser_result bios_parser_set_pixel_clock(dc_bios* dcb, bios_pixel_clock_params* params);
bios_parser_result bios_parser_set_dce_clock(dc_bios* dcb, bios_dce_clock_params* params);
bios_parser_result bios_parser_enable_spread_spectrum_on_ppll(dc_bios* dcb, bios_ss_params* params, bool enable);
bios_parser_result bios_parser_program_crtc_timing(dc_bios* dcb, bios_crtc_timing_params* params);
bios_parser_result bios_parser_program_display_engine_pll(dc_bios* dcb, bios_pixel_clock_params* params);
bios_parser_result bios_parser_enable_disp_power_gating(dc_bios* dcb, u32 controller_id, u32 action);
bios_parser_result bios_parser_enable_lvtma_control(dc_bios* dcb, u8 uc_pwr_on, u8 panel_instance);

// Frees a parser record and what it owns; `name` is the destroy slot's
// name for the missing-parser line.
void bios_parser_free(dc_bios** dcb, const char* name);

}  // namespace orv

namespace orv {
// A 16-byte external display path of the integrated information.
void bios_parse_ext_display_path(const u8* p, bool with_caps, bios_ext_display_path* out);
}  // namespace orv

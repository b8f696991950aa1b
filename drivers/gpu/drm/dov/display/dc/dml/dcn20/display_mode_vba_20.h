// DCN 2.0 display mode library: the per-plane calculation routines that the
// mode support and the performance calculation share.  Pure functions of
// their arguments (the VM row routine also reads the instance's page-table
// depth, the flip schedule writes the instance's flip-bandwidth scratch).
// Floating-point code: callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

void dml20_row_bandwidth(bool vm_enable, int32_t source_format, bool dcc_enable, double vratio,
                         double line_time, uint32_t meta_row_byte_luma,
                         uint32_t meta_row_byte_chroma, uint32_t meta_row_height_luma,
                         uint32_t meta_row_height_chroma, uint32_t pixel_pte_bytes_per_row_luma,
                         uint32_t pixel_pte_bytes_per_row_chroma, uint32_t dpte_row_height_luma,
                         uint32_t dpte_row_height_chroma, double* meta_row_bw,
                         double* dpte_row_bw, double* qual_row_bw);

// Page-directory and meta page-table bytes per frame.
uint32_t dml20_vm_row_bytes(display_mode_lib* mode_lib, bool dcc_enable,
                            uint32_t block_height_256_bytes, uint32_t block_width_256_bytes,
                            int32_t source_format, int32_t surface_tiling,
                            uint32_t bytes_per_pixel, int32_t scan_direction,
                            uint32_t viewport_width, uint32_t viewport_height,
                            uint32_t swath_width, bool vm_enable, uint32_t vm_page_size,
                            uint32_t pte_buffer_size_in_requests,
                            uint32_t pde_processing_buf_in_64kb_reqs, uint32_t pitch,
                            uint32_t dcc_meta_pitch, uint32_t* macro_tile_width,
                            uint32_t* meta_row_byte, uint32_t* pixel_pte_bytes_per_row,
                            bool* pte_buffer_size_not_exceeded, uint32_t* dpte_row_height,
                            uint32_t* meta_row_height);

// The bits per pixel a link can carry for this output; 0 when none fits.
double dml20_valid_bpp(bool dsc_enable, int32_t output, int32_t output_format, double link_bpp,
                       uint32_t dsc_input_bits_per_component);

double dml20_prefetch_source_lines(display_mode_lib* mode_lib, bool interlace,
                                   bool progressive_to_interlace_unit_in_opp, double vratio,
                                   double vtaps, uint32_t swath_height, uint32_t viewport_y_start,
                                   double* vinit_pre_fill, uint32_t* max_num_swath);

double dml20_writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma, double wb_vtaps_luma,
                             double wb_hratio, double wb_vratio, double wb_htaps_chroma,
                             double wb_vtaps_chroma, double wb_dst_width);

// The inputs and outputs of one pipe's prefetch schedule.
struct dml20_prefetch_in {
  double dppclk;
  double dispclk;
  double pixel_clock;
  double dcfclk_deep_sleep;
  uint32_t dsc_delay;
  uint32_t dpp_per_plane;
  bool scaler_enabled;
  uint32_t number_of_cursors;
  double dppclk_delay_subtotal;
  double dppclk_delay_scl;
  double dppclk_delay_scl_lb_only;
  double dppclk_delay_cnvc_formatter;
  double dppclk_delay_cnvc_cursor;
  double dispclk_delay_subtotal;
  uint32_t scaler_recout_width;
  int32_t output_format;
  uint32_t vblank;
  uint32_t htotal;
  uint32_t max_inter_dcn_tile_repeaters;
  uint32_t vstartup;
  uint32_t page_table_levels;
  bool vm_enable;
  bool dynamic_metadata_enable;
  uint32_t dynamic_metadata_lines_before_active_required;
  uint32_t dynamic_metadata_transmitted_bytes;
  bool dcc_enable;
  double urgent_latency;
  double urgent_extra_latency;
  double tcalc;
  uint32_t pde_and_meta_pte_bytes_frame;
  uint32_t meta_row_byte;
  uint32_t pixel_pte_bytes_per_row;
  double prefetch_source_lines_y;
  uint32_t swath_width_y;
  double bytes_per_pixel_det_y;
  double vinit_pre_fill_y;
  uint32_t max_num_swath_y;
  double prefetch_source_lines_c;
  double bytes_per_pixel_det_c;
  double vinit_pre_fill_c;
  uint32_t max_num_swath_c;
  uint32_t swath_height_y;
  uint32_t swath_height_c;
  double twait;
  bool xfc_enabled;
  double xfc_remote_surface_flip_delay;
  bool interlace;
  bool progressive_to_interlace_unit_in_opp;
  // Given by the caller of the 2.0v2 schedule only.
  double dst_x_after_scaler;
  double dst_y_after_scaler;
};

struct dml20_prefetch_out {
  double dst_x_after_scaler;
  double dst_y_after_scaler;
  double destination_lines_for_prefetch;
  double prefetch_bandwidth;
  double destination_lines_to_request_vm_in_vblank;
  double destination_lines_to_request_row_in_vblank;
  double vratio_prefetch_y;
  double vratio_prefetch_c;
  double required_prefetch_pix_data_bw;
  double tno_bw;
  uint32_t vupdate_offset_pix;
  double vupdate_width_pix;
  double vready_offset_pix;
  double vstartup_required_when_dm;  // DCN 2.0 only
};

// True when the schedule fails.  A zero DPP or display clock fails at once
// and leaves the outputs as they were.
bool dml20_prefetch_schedule(display_mode_lib* mode_lib, const dml20_prefetch_in& in,
                             dml20_prefetch_out* out);

void dml20_flip_schedule(display_mode_lib* mode_lib, uint32_t page_table_levels, bool vm_enable,
                         double urgent_extra_latency, double urgent_latency,
                         double bandwidth_available_for_immediate_flip,
                         uint32_t total_immediate_flip_bytes, int32_t source_format,
                         double immediate_flip_bytes, double line_time, double vratio,
                         double tno_bw, uint32_t pde_and_meta_pte_bytes_frame,
                         uint32_t meta_row_byte, uint32_t pixel_pte_bytes_per_row,
                         bool dcc_enable, uint32_t dpte_row_height, uint32_t meta_row_height,
                         double qual_row_bw, double* dst_y_per_vm_flip,
                         double* dst_y_per_row_flip, double* final_flip_bw,
                         bool* immediate_flip_supported);

double dml20_prefetch_wait_time(uint32_t prefetch_mode, double dram_clock_change_latency,
                                double urgent_latency, double sr_enter_plus_exit_time);

uint32_t dml20_dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width,
                                 uint32_t num_slices, double bpp, int32_t output_format);

// The DCN 2.0v2 copies.  Seven are the DCN 2.0 routines; the bits-per-pixel
// choice takes a desired value, and the prefetch schedule takes the
// positions after the scaler from its caller.
void dml20v2_row_bandwidth(bool vm_enable, int32_t source_format, bool dcc_enable, double vratio,
                           double line_time, uint32_t meta_row_byte_luma,
                           uint32_t meta_row_byte_chroma, uint32_t meta_row_height_luma,
                           uint32_t meta_row_height_chroma, uint32_t pixel_pte_bytes_per_row_luma,
                           uint32_t pixel_pte_bytes_per_row_chroma, uint32_t dpte_row_height_luma,
                           uint32_t dpte_row_height_chroma, double* meta_row_bw,
                           double* dpte_row_bw, double* qual_row_bw);
uint32_t dml20v2_vm_row_bytes(display_mode_lib* mode_lib, bool dcc_enable,
                              uint32_t block_height_256_bytes, uint32_t block_width_256_bytes,
                              int32_t source_format, int32_t surface_tiling,
                              uint32_t bytes_per_pixel, int32_t scan_direction,
                              uint32_t viewport_width, uint32_t viewport_height,
                              uint32_t swath_width, bool vm_enable, uint32_t vm_page_size,
                              uint32_t pte_buffer_size_in_requests,
                              uint32_t pde_processing_buf_in_64kb_reqs, uint32_t pitch,
                              uint32_t dcc_meta_pitch, uint32_t* macro_tile_width,
                              uint32_t* meta_row_byte, uint32_t* pixel_pte_bytes_per_row,
                              bool* pte_buffer_size_not_exceeded, uint32_t* dpte_row_height,
                              uint32_t* meta_row_height);
double dml20v2_valid_bpp(bool dsc_enable, int32_t output, int32_t output_format, double link_bpp,
                         double desired_bpp, uint32_t dsc_input_bits_per_component);
double dml20v2_prefetch_source_lines(display_mode_lib* mode_lib, bool interlace,
                                     bool progressive_to_interlace_unit_in_opp, double vratio,
                                     double vtaps, uint32_t swath_height,
                                     uint32_t viewport_y_start, double* vinit_pre_fill,
                                     uint32_t* max_num_swath);
double dml20v2_writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma,
                               double wb_vtaps_luma, double wb_hratio, double wb_vratio,
                               double wb_htaps_chroma, double wb_vtaps_chroma,
                               double wb_dst_width);
// Takes in.dst_x_after_scaler and in.dst_y_after_scaler; does not fail on a
// zero clock and leaves out->dst_x/y_after_scaler and the dynamic-metadata
// VStartup untouched.
bool dml20v2_prefetch_schedule(display_mode_lib* mode_lib, const dml20_prefetch_in& in,
                               dml20_prefetch_out* out);
void dml20v2_flip_schedule(display_mode_lib* mode_lib, uint32_t page_table_levels,
                           bool vm_enable, double urgent_extra_latency, double urgent_latency,
                           double bandwidth_available_for_immediate_flip,
                           uint32_t total_immediate_flip_bytes, int32_t source_format,
                           double immediate_flip_bytes, double line_time, double vratio,
                           double tno_bw, uint32_t pde_and_meta_pte_bytes_frame,
                           uint32_t meta_row_byte, uint32_t pixel_pte_bytes_per_row,
                           bool dcc_enable, uint32_t dpte_row_height, uint32_t meta_row_height,
                           double qual_row_bw, double* dst_y_per_vm_flip,
                           double* dst_y_per_row_flip, double* final_flip_bw,
                           bool* immediate_flip_supported);
double dml20v2_prefetch_wait_time(uint32_t prefetch_mode, double dram_clock_change_latency,
                                  double urgent_latency, double sr_enter_plus_exit_time);
uint32_t dml20v2_dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width,
                                   uint32_t num_slices, double bpp, int32_t output_format);

}  // namespace orv

namespace orv {

// Mode support of the two DCN 2.0 projects (the validate slot): decides for
// every voltage level and pipe-split variant whether the configuration in
// the calculation record fits, and leaves the lowest supported level in
// VoltageLevel (num_states + 1 when none) with that level's configuration.
void dml20_mode_support(display_mode_lib* mode_lib);
void dml20v2_mode_support(display_mode_lib* mode_lib);

}  // namespace orv

namespace orv {

// The DCC adjustment of the return bandwidth in the performance calculation.
double dml20_adjust_return_bw(display_mode_lib* mode_lib, bool dcc_enabled_in_any_plane,
                              double return_bw, double return_bw_to_dcn);
double dml20v2_adjust_return_bw(display_mode_lib* mode_lib, bool dcc_enabled_in_any_plane,
                                double return_bw, double return_bw_to_dcn);

// Performance calculation (the recalculate slot) for the configuration the
// pipes describe: system and pipe configuration, detile-buffer split,
// display and DPP clocks, return bandwidth, latencies, watermarks and
// stutter, DSC delay, page-table and meta rows, the VSTARTUP search with the
// prefetch and immediate-flip schedules, the DRAM clock-change decision and
// the XFC values.
void dml20_recalculate(display_mode_lib* mode_lib);
// Set by tests only: the second revision's start-up search schedules every
// line in full, also those that fail for too few prefetch lines (the
// earlier search), so that the answers of both searches can be compared.
extern bool dml20_search_every_line;
void dml20v2_recalculate(display_mode_lib* mode_lib);

}  // namespace orv

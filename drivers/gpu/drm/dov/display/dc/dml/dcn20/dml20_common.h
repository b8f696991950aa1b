// The calculation routines that the DCN 2.0 and 2.0v2 projects share, and
// the rounding shorthands of both.  Internal to the DCN 2.0 mode library.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"

namespace orv {
namespace dml20_common {

inline double min2(double a, double b) {
  return dcn_bw_min(static_cast<float>(a), static_cast<float>(b));
}
inline double max2(double a, double b) {
  return dcn_bw_max(static_cast<float>(a), static_cast<float>(b));
}
inline double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
inline double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// Lines to a quarter line: (x + 0.125) rounded down to a multiple of 1/4.
inline double quarter_lines(double x) { return floor_g(4.0 * (x + 0.125), 1) / 4.0; }
inline bool is_420(int32_t source_format) {
  return source_format == DML_SRC_420_8 || source_format == DML_SRC_420_10;
}

uint32_t vm_row_bytes(display_mode_lib* mode_lib, bool dcc_enable, uint32_t block_height_256_bytes,
                      uint32_t block_width_256_bytes, int32_t source_format,
                      int32_t surface_tiling, uint32_t bytes_per_pixel, int32_t scan_direction,
                      uint32_t viewport_width, uint32_t viewport_height, uint32_t swath_width,
                      bool vm_enable, uint32_t vm_page_size, uint32_t pte_buffer_size_in_requests,
                      uint32_t pde_processing_buf_in_64kb_reqs, uint32_t pitch,
                      uint32_t dcc_meta_pitch, uint32_t* macro_tile_width,
                      uint32_t* meta_row_byte, uint32_t* pixel_pte_bytes_per_row,
                      bool* pte_buffer_size_not_exceeded, uint32_t* dpte_row_height,
                      uint32_t* meta_row_height);
// desired_bpp and with_desired: the 2.0v2 form of the choice.
double valid_bpp(bool dsc_enable, int32_t output, int32_t output_format, double link_bpp,
                 double desired_bpp, uint32_t dsc_input_bpc, bool with_desired);
double prefetch_source_lines(bool interlace, bool ptoi, double vratio, double vtaps,
                             uint32_t swath_height, double* vinit_pre_fill,
                             uint32_t* max_num_swath);
double writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma, double wb_vtaps_luma,
                       double wb_hratio, double wb_vratio, double wb_htaps_chroma,
                       double wb_vtaps_chroma, double wb_dst_width);
// What the schedule of a plane computes before the start line comes in:
// the update window, the set-up and dynamic-metadata times, the time with
// no bandwidth, the row and pixel bytes and the prefetch lines at one
// request each.
struct prefetch_terms {
  double pclk;
  uint32_t vupdate_offset_pix;
  double repeater_delay;
  double vupdate_width_pix;
  double vready_offset_pix;
  double tsetup;
  double line_time;
  double tdm;
  double tno_bw;
  double row_bytes;
  double pixel_bytes;
  double dst_y_oto;
};
prefetch_terms prefetch_terms_of(const dml20_prefetch_in& in);
// The inputs the prefetch lines take besides those terms.
struct prefetch_line_inputs {
  uint32_t vstartup;
  uint32_t htotal;
  double tcalc;
  double twait;
  double xfc_remote_surface_flip_delay;
};
inline prefetch_line_inputs prefetch_line_inputs_of(const dml20_prefetch_in& in) {
  return {in.vstartup, in.htotal, in.tcalc, in.twait, in.xfc_remote_surface_flip_delay};
}
// The prefetch lines of the schedule at in.vstartup, as the schedule
// itself computes them (quarter lines, before any failure check).
double prefetch_lines(const prefetch_line_inputs& in, const prefetch_terms& t, double dst_x_after_scaler,
                      double dst_y_after_scaler);
// The schedule from the positions after the scaler on (both projects);
// with_dm_vstartup: the DCN 2.0 form that reports the VStartup that
// dynamic metadata needs.
bool prefetch_schedule_core(const dml20_prefetch_in& in, double dst_x_after_scaler,
                            double dst_y_after_scaler, bool with_dm_vstartup,
                            dml20_prefetch_out* out);
void flip_schedule(display_mode_lib* mode_lib, uint32_t page_table_levels, bool vm_enable,
                   double urgent_extra_latency, double urgent_latency,
                   double bandwidth_available_for_immediate_flip,
                   uint32_t total_immediate_flip_bytes, int32_t source_format,
                   double immediate_flip_bytes, double line_time, double vratio, double tno_bw,
                   uint32_t pde_and_meta_pte_bytes_frame, uint32_t meta_row_byte,
                   uint32_t pixel_pte_bytes_per_row, bool dcc_enable, uint32_t dpte_row_height,
                   uint32_t meta_row_height, double qual_row_bw, double* dst_y_per_vm_flip,
                   double* dst_y_per_row_flip, double* final_flip_bw,
                   bool* immediate_flip_supported);
double prefetch_wait_time(uint32_t prefetch_mode, double dram_clock_change_latency,
                          double urgent_latency, double sr_enter_plus_exit_time);
uint32_t dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width, uint32_t num_slices,
                           double bpp, int32_t output_format);

}  // namespace dml20_common
}  // namespace orv

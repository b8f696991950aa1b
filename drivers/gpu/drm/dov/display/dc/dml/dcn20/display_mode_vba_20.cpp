// DCN 2.0 display mode library: row bandwidth, VM and meta row sizing, the
// link's bits per pixel, prefetch source lines, writeback delay, the
// prefetch and immediate-flip schedules of one pipe, the prefetch wait time
// and the DSC encoder delay.  Every minimum, maximum and rounding goes
// through the single-precision helpers, so results carry their rounding.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/dml20_common.h"

namespace orv {

using namespace dml20_common;

// Each row is fetched once in the time its lines take to scan out, so a bandwidth is vratio *
// bytes / (row height * line_time). With vratio 1, 4096 bytes, a height of 8 and a line time of
// 10, that is 4096 / 80 = 51.2 bytes per unit of line_time. All three outputs are written on every
// path. A row height is divided by only when its feature is enabled, and must then be nonzero
// along with line_time.
void dml20_row_bandwidth(bool vm_enable, int32_t source_format, bool dcc_enable, double vratio,
                         double line_time, uint32_t meta_row_byte_luma,
                         uint32_t meta_row_byte_chroma, uint32_t meta_row_height_luma,
                         uint32_t meta_row_height_chroma, uint32_t pixel_pte_bytes_per_row_luma,
                         uint32_t pixel_pte_bytes_per_row_chroma, uint32_t dpte_row_height_luma,
                         uint32_t dpte_row_height_chroma, double* meta_row_bw,
                         double* dpte_row_bw, double* qual_row_bw) {
  // Decides three things below: whether chroma joins the meta row figure, whether it joins the PTE
  // row figure, and whether *qual_row_bw is their sum or 0. For other formats the chroma arguments
  // are not read, so they may hold anything.
  const bool yuv420 = is_420(source_format);
  // A 4:2:0 chroma plane has half the lines of luma, so its rows are consumed at vratio / 2.
  if (!dcc_enable) {
    *meta_row_bw = 0;
  } else if (yuv420) {
    *meta_row_bw = vratio * meta_row_byte_luma / (meta_row_height_luma * line_time) +
                   vratio / 2 * meta_row_byte_chroma / (meta_row_height_chroma * line_time);
  } else {
    *meta_row_bw = vratio * meta_row_byte_luma / (meta_row_height_luma * line_time);
  }
  // Independent of the DCC choice above: a surface with DCC but no VM has a meta row bandwidth and
  // a zero PTE row bandwidth, and the reverse holds too.
  if (!vm_enable) {
    *dpte_row_bw = 0;
  } else if (yuv420) {
    *dpte_row_bw =
        vratio * pixel_pte_bytes_per_row_luma / (dpte_row_height_luma * line_time) +
        vratio / 2 * pixel_pte_bytes_per_row_chroma / (dpte_row_height_chroma * line_time);
  } else {
    *dpte_row_bw = vratio * pixel_pte_bytes_per_row_luma / (dpte_row_height_luma * line_time);
  }
  *qual_row_bw = yuv420 ? *meta_row_bw + *dpte_row_bw : 0;
}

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
                            uint32_t* meta_row_height) {
  // Many neighbouring arguments are uint32_t, so the compiler will not catch two that are swapped.
  // Keep this order in step with the shared helper when either signature changes.
  return vm_row_bytes(mode_lib, dcc_enable, block_height_256_bytes, block_width_256_bytes,
                      source_format, surface_tiling, bytes_per_pixel, scan_direction,
                      viewport_width, viewport_height, swath_width, vm_enable, vm_page_size,
                      pte_buffer_size_in_requests, pde_processing_buf_in_64kb_reqs, pitch,
                      dcc_meta_pitch, macro_tile_width, meta_row_byte, pixel_pte_bytes_per_row,
                      pte_buffer_size_not_exceeded, dpte_row_height, meta_row_height);
}

double dml20_valid_bpp(bool dsc_enable, int32_t output, int32_t output_format, double link_bpp,
                       uint32_t dsc_input_bits_per_component) {
  // The helper takes two more arguments than this entry point offers. They are fixed here at 0.0
  // and false, so a caller cannot vary them.
  return valid_bpp(dsc_enable, output, output_format, link_bpp, 0.0, dsc_input_bits_per_component,
                   false);
}

double dml20_prefetch_source_lines(display_mode_lib* mode_lib, bool interlace,
                                   bool progressive_to_interlace_unit_in_opp, double vratio,
                                   double vtaps, uint32_t swath_height, uint32_t viewport_y_start,
                                   double* vinit_pre_fill, uint32_t* max_num_swath) {
  // The result comes back by value, while the helper receives the caller's vinit_pre_fill and
  // max_num_swath pointers directly.
  return prefetch_source_lines(interlace, progressive_to_interlace_unit_in_opp, vratio, vtaps,
                               swath_height, vinit_pre_fill, max_num_swath);
}

double dml20_writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma, double wb_vtaps_luma,
                             double wb_hratio, double wb_vratio, double wb_htaps_chroma,
                             double wb_vtaps_chroma, double wb_dst_width) {
  // All the tap, ratio and width arguments are doubles: luma taps come first, then the two ratios,
  // then chroma taps. A swapped pair would compile silently.
  return writeback_delay(wb_pixel_format, wb_htaps_luma, wb_vtaps_luma, wb_hratio, wb_vratio,
                         wb_htaps_chroma, wb_vtaps_chroma, wb_dst_width);
}

// Works out how far the pipe's output lags behind the scaler, as whole lines plus leftover pixels,
// stores that in out and hands it to the shared core, whose result it returns. in.htotal must be
// nonzero, because the lag is divided by it.
bool dml20_prefetch_schedule(display_mode_lib* mode_lib, const dml20_prefetch_in& in,
                             dml20_prefetch_out* out) {
  // A pipe that does not scale still pays the smaller line-buffer-only delay. With the subtotal of
  // 77 from the IP parameters, scaling gives 77 + 50 = 127 cycles and bypass gives 77 + 16 = 93.
  const double dpp_cycles_scl =
      static_cast<double>(dcn_bw_trunc_i32(in.dppclk_delay_subtotal + (in.scaler_enabled
                                                                           ? in.dppclk_delay_scl
                                                                           : in.dppclk_delay_scl_lb_only)));
  // The cursor delay counts once per cursor. Continuing the scaling example with one cursor: 127 +
  // 8 + 6 = 141 cycles.
  const double dpp_cycles = static_cast<double>(dcn_bw_trunc_i32(
      dpp_cycles_scl + in.dppclk_delay_cnvc_formatter +
      in.number_of_cursors * in.dppclk_delay_cnvc_cursor));
  const double dispclk_cycles = in.dispclk_delay_subtotal;

  // Both clocks are divisors below. This exit comes before any write to out, so after it the
  // caller must not rely on the contents of out.
  if (in.dppclk == 0.0 || in.dispclk == 0.0) return true;

  // Cycles divided by their own clock give time, and time multiplied by the pixel clock gives
  // pixels, which lets delays from two clock domains be added. At a pixel clock of 600, a dppclk
  // of 600 and a dispclk of 1200, 141 and 87 cycles become 141 + 43.5 = 184.5 pixels. in.dsc_delay
  // is added unscaled, so it must already be in pixels.
  double dst_x = dpp_cycles * in.pixel_clock / in.dppclk +
                 dispclk_cycles * in.pixel_clock / in.dispclk + in.dsc_delay;
  // A plane split over several pipes is charged one extra recout width, whatever the number of
  // pipes above one.
  if (in.dpp_per_plane > 1) dst_x += in.scaler_recout_width;
  // These output modes start with one full line of delay, before any lines carried over from
  // dst_x.
  double dst_y = (in.output_format == DML_OUTPUT_420 ||
                  (in.interlace && in.progressive_to_interlace_unit_in_opp))
                     ? 1
                     : 0;
  // Folds lines and pixels into one pixel count so that a dst_x longer than a line carries into
  // dst_y. With htotal 2200, one line and 2300 pixels make 4500, which splits into 2 lines and 100
  // pixels.
  const double total = dst_y * in.htotal + dst_x;
  dst_y = floor_g(total / in.htotal, 1);
  // Must follow the new dst_y: the remainder is taken against the rounded line count, so the two
  // parts still add up to total.
  dst_x = total - dst_y * in.htotal;
  out->dst_x_after_scaler = dst_x;
  out->dst_y_after_scaler = dst_y;

  // The core gets the normalised offsets, not the raw sums, and out already holds the same two
  // values when it runs.
  return prefetch_schedule_core(in, dst_x, dst_y, true, out);
}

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
                         bool* immediate_flip_supported) {
  // The schedule and the supported flag come back only through the last four pointers. qual_row_bw
  // matches the output of dml20_row_bandwidth, which is 0 unless the format is 4:2:0.
  flip_schedule(mode_lib, page_table_levels, vm_enable, urgent_extra_latency, urgent_latency,
                bandwidth_available_for_immediate_flip, total_immediate_flip_bytes,
                source_format, immediate_flip_bytes, line_time, vratio, tno_bw,
                pde_and_meta_pte_bytes_frame, meta_row_byte, pixel_pte_bytes_per_row, dcc_enable,
                dpte_row_height, meta_row_height, qual_row_bw, dst_y_per_vm_flip,
                dst_y_per_row_flip, final_flip_bw, immediate_flip_supported);
}

double dml20_prefetch_wait_time(uint32_t prefetch_mode, double dram_clock_change_latency,
                                double urgent_latency, double sr_enter_plus_exit_time) {
  // The three latencies are all doubles, so their order matters: DRAM clock change, urgent, then
  // self-refresh enter plus exit.
  return prefetch_wait_time(prefetch_mode, dram_clock_change_latency, urgent_latency,
                            sr_enter_plus_exit_time);
}

uint32_t dml20_dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width,
                                 uint32_t num_slices, double bpp, int32_t output_format) {
  return dsc_encoder_delay(bits_per_component, slice_width, num_slices, bpp, output_format);
}

}  // namespace orv

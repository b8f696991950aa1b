// DCN 2.0v2 display mode library: the calculation routines of the second
// DCN 2.0 project.  Seven are the DCN 2.0 routines; the bits-per-pixel
// choice honours a desired value, and the prefetch schedule starts from the
// positions after the scaler that its caller computed.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/dml20_common.h"

namespace orv {

using namespace dml20_common;

// Hands the whole calculation to the public DCN 2.0 entry point, while the other wrappers here
// call the shared helpers of dml20_common directly. A change to dml20_row_bandwidth therefore
// changes both revisions at once. The three results go through the caller's pointers unchanged.
void dml20v2_row_bandwidth(bool vm_enable, int32_t source_format, bool dcc_enable, double vratio,
                           double line_time, uint32_t meta_row_byte_luma,
                           uint32_t meta_row_byte_chroma, uint32_t meta_row_height_luma,
                           uint32_t meta_row_height_chroma, uint32_t pixel_pte_bytes_per_row_luma,
                           uint32_t pixel_pte_bytes_per_row_chroma, uint32_t dpte_row_height_luma,
                           uint32_t dpte_row_height_chroma, double* meta_row_bw,
                           double* dpte_row_bw, double* qual_row_bw) {
  dml20_row_bandwidth(vm_enable, source_format, dcc_enable, vratio, line_time, meta_row_byte_luma,
                      meta_row_byte_chroma, meta_row_height_luma, meta_row_height_chroma,
                      pixel_pte_bytes_per_row_luma, pixel_pte_bytes_per_row_chroma,
                      dpte_row_height_luma, dpte_row_height_chroma, meta_row_bw, dpte_row_bw,
                      qual_row_bw);
}

// Passes every argument on in the same order. The list mixes long runs of uint32_t, so two swapped
// arguments would still compile; compare it with the helper's signature when adding a parameter.
// The return value is one byte count, and the row sizes and the buffer verdict arrive through the
// pointers.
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
                              uint32_t* meta_row_height) {
  // The instance goes along because the helper reads its page-table depth, so that depth must be
  // set up before this call.
  return vm_row_bytes(mode_lib, dcc_enable, block_height_256_bytes, block_width_256_bytes,
                      source_format, surface_tiling, bytes_per_pixel, scan_direction,
                      viewport_width, viewport_height, swath_width, vm_enable, vm_page_size,
                      pte_buffer_size_in_requests, pde_processing_buf_in_64kb_reqs, pitch,
                      dcc_meta_pitch, macro_tile_width, meta_row_byte, pixel_pte_bytes_per_row,
                      pte_buffer_size_not_exceeded, dpte_row_height, meta_row_height);
}

// Returns 0 when no rate fits, so a caller has to test for 0 before using the result as a rate or
// a divisor.
double dml20v2_valid_bpp(bool dsc_enable, int32_t output, int32_t output_format, double link_bpp,
                         double desired_bpp, uint32_t dsc_input_bits_per_component) {
  // The closing true is fixed here and marks the second revision's choice; desired_bpp sits
  // between the link rate and the DSC input depth.
  return valid_bpp(dsc_enable, output, output_format, link_bpp, desired_bpp,
                   dsc_input_bits_per_component, true);
}

// The answer follows from the interlace settings, ratio, taps and swath height. Moving the
// viewport vertically does not change it, since viewport_y_start is not passed on. Both
// vinit_pre_fill and max_num_swath are results that the prefetch schedule later takes as inputs,
// so this step has to run before that one.
double dml20v2_prefetch_source_lines(display_mode_lib* mode_lib, bool interlace,
                                     bool progressive_to_interlace_unit_in_opp, double vratio,
                                     double vtaps, uint32_t swath_height,
                                     uint32_t viewport_y_start, double* vinit_pre_fill,
                                     uint32_t* max_num_swath) {
  return prefetch_source_lines(interlace, progressive_to_interlace_unit_in_opp, vratio, vtaps,
                               swath_height, vinit_pre_fill, max_num_swath);
}

// Needs nothing from the display mode instance: the filter taps, ratios and destination width of
// the writeback path are all it works from. The chroma taps stand after the ratios, not beside the
// luma taps, in both lists.
double dml20v2_writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma,
                               double wb_vtaps_luma, double wb_hratio, double wb_vratio,
                               double wb_htaps_chroma, double wb_vtaps_chroma,
                               double wb_dst_width) {
  return writeback_delay(wb_pixel_format, wb_htaps_luma, wb_vtaps_luma, wb_hratio, wb_vratio,
                         wb_htaps_chroma, wb_vtaps_chroma, wb_dst_width);
}

// The instance is not handed on, so whatever the schedule needs from it must already have been
// copied into the input record. The return value is true on failure, the reverse of the usual
// sense.
bool dml20v2_prefetch_schedule(display_mode_lib* mode_lib, const dml20_prefetch_in& in,
                               dml20_prefetch_out* out) {
  // The two positions travel as separate arguments although the record also contains them, because
  // the shared core takes them explicitly. The false selects the variant that trusts these values,
  // so the caller must fill both fields first; stale ones would shift the whole schedule.
  return prefetch_schedule_core(in, in.dst_x_after_scaler, in.dst_y_after_scaler, false, out);
}

// Works out one pipe's share of the flip bandwidth. The total byte count covers the flipping pipes
// together and immediate_flip_bytes is this pipe's part, so the total has to be summed before the
// first call.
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
                           bool* immediate_flip_supported) {
  // The instance is passed because the helper keeps its bandwidth scratch there; calls on one
  // instance must not overlap.
  flip_schedule(mode_lib, page_table_levels, vm_enable, urgent_extra_latency, urgent_latency,
                bandwidth_available_for_immediate_flip, total_immediate_flip_bytes,
                source_format, immediate_flip_bytes, line_time, vratio, tno_bw,
                pde_and_meta_pte_bytes_frame, meta_row_byte, pixel_pte_bytes_per_row, dcc_enable,
                dpte_row_height, meta_row_height, qual_row_bw, dst_y_per_vm_flip,
                dst_y_per_row_flip, final_flip_bw, immediate_flip_supported);
}

// All three latencies have to be in the same time unit, and the result comes back in that unit. It
// is a candidate for the twait input of the prefetch schedule.
double dml20v2_prefetch_wait_time(uint32_t prefetch_mode, double dram_clock_change_latency,
                                  double urgent_latency, double sr_enter_plus_exit_time) {
  return prefetch_wait_time(prefetch_mode, dram_clock_change_latency, urgent_latency,
                            sr_enter_plus_exit_time);
}

// Takes the slice layout as given: slice_width is the width of one slice, not of the whole
// picture, and bpp may be fractional.
uint32_t dml20v2_dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width,
                                   uint32_t num_slices, double bpp, int32_t output_format) {
  return dsc_encoder_delay(bits_per_component, slice_width, num_slices, bpp, output_format);
}

}  // namespace orv

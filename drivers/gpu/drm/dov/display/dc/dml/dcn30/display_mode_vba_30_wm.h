// DCN 3.0 and 3.1 watermarks and DRAM clock-change support of a
// configuration.  Floating-point code: callers hold a dc_fpu_begin/dc_fpu_end
// section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"

namespace orv {

struct display_mode_lib;

// DRAM clock-change support codes.
enum dml30_dram_clock_change : uint32_t {
  DML30_DRAM_CLOCK_CHANGE_VACTIVE = 1,
  DML30_DRAM_CLOCK_CHANGE_VBLANK = 2,
  DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED = 3,
};

// The inputs of one DCN 3.0 watermark calculation; per-plane arrays hold
// num_planes entries.
struct dml30_watermark_in {
  uint32_t prefetch_mode;
  uint32_t num_planes;
  uint32_t max_line_buffer_lines;
  uint32_t line_buffer_size;
  double writeback_interface_buffer_size_kbytes;
  double urgent_latency;
  double extra_latency;
  double writeback_latency;
  double writeback_chunk_size_kbytes;
  double socclk;
  double dram_clock_change_latency;
  double sr_exit_time;
  double sr_enter_plus_exit_time;
  double dcfclk_deep_sleep;
  const uint32_t* dpp_per_plane;
  const bool* dcc_enable;
  const double* det_buffer_size_y;
  const uint32_t* swath_height_y;
  const uint32_t* swath_height_c;
  const uint32_t* lb_bit_per_pixel;
  const double* swath_width_y;
  const double* swath_width_c;
  const double* hratio;
  const double* hratio_chroma;
  const uint32_t* vtaps;
  const uint32_t* vtaps_chroma;
  const double* vratio;
  const double* vratio_chroma;
  const uint32_t* htotal;
  const double* pixel_clock;
  const uint32_t* blending_and_timing;
  const double* bytes_per_pixel_det_y;
  const double* bytes_per_pixel_det_c;
  const double* dst_x_after_scaler;
  const double* dst_y_after_scaler;
  const bool* writeback_enable;
  const int32_t* writeback_pixel_format;
  const double* writeback_destination_width;
  const double* writeback_destination_height;
  const double* writeback_source_height;
};

struct dml30_watermark_out {
  uint32_t dram_clock_change_support;
  double urgent_watermark;
  double writeback_urgent_watermark;
  double dram_clock_change_watermark;
  double writeback_dram_clock_change_watermark;
  double stutter_exit_watermark;
  double stutter_enter_plus_exit_watermark;
  double z8_stutter_exit_watermark;
  double z8_stutter_enter_plus_exit_watermark;
  double min_active_dram_clock_change_latency_supported;
};

// Watermarks and DRAM clock-change support; writes the totals and the
// per-plane margins into the record.
void dml30_calculate_watermarks(display_mode_lib* mode_lib, const dml30_watermark_in& in,
                                dml30_watermark_out* out);

// The DCN 3.1 form: the latencies, timing and writeback inputs come from
// the record, which also receives the four latency watermarks and the
// latency supported.  The DCN 3.1 outputs are the support code and the
// four stutter watermarks (the other fields of out are filled as well).
void dml31_calculate_watermarks(display_mode_lib* mode_lib, uint32_t prefetch_mode,
                                double dcfclk, double return_bw, double urgent_latency,
                                double extra_latency, double socclk, double dcfclk_deep_sleep,
                                const double* det_buffer_size_y, const uint32_t* swath_height_y,
                                const uint32_t* swath_height_c, const double* swath_width_y,
                                const double* swath_width_c, const uint32_t* dpp_per_plane,
                                const double* bytes_per_pixel_det_y,
                                const double* bytes_per_pixel_det_c,
                                bool unbounded_request_enabled,
                                int32_t compressed_buffer_size_kbytes,
                                dml30_watermark_out* out);

}  // namespace orv

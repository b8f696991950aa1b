// DCN 3.0 and 3.1 immediate-flip schedule of one plane, urgent burst
// factors, the extra latency bytes and the deep-sleep DCFCLK.  Minimums,
// maximums and roundings go through the single-precision helpers.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Both arguments are narrowed to float, so a result keeps only about seven significant digits.
// Doing this in double would change later roundings and comparisons.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
// Narrowing comes before rounding, so a tiny excess disappears: 3.00000001 becomes 3.0f and stays
// at 3 for a granularity of 1 instead of going up to 4.
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

// Binary exponent of a positive value (floor of log2), -1023 otherwise;
// bounded so that an infinite ratio ends.
int32_t exponent_of(double x) {
  // Written as a negated comparison so that NaN takes this exit along with zero and negative
  // values.
  if (!(x > 0)) return -1023;
  int32_t n = 0;
  // For 10 the halvings give 5, 2.5 and 1.25, so n ends at 3. An infinite value never shrinks, and
  // only the limit on n ends the loop.
  while (x >= 2 && n < 1024) {
    x /= 2;
    ++n;
  }
  // Runs only for inputs below 1, since the loop above leaves anything larger at 1 or more. For
  // 0.3 the doublings give 0.6 and 1.2, so n is -2.
  while (x < 1 && n > -1023) {
    x *= 2;
    --n;
  }
  return n;
}

// Burst factor of a buffer that holds time_us of data: time / (time -
// urgent latency), 0 (and not enough hiding) when it holds no more than
// the latency.
double burst_factor(double lines, double line_time, double vratio, double urgent_latency,
                    bool* not_enough) {
  // Without a positive ratio no drain time can be computed, so the factor is neutral and the
  // caller's flag is left alone.
  if (!(vratio > 0)) return 1;
  // Source lines are consumed vratio times as fast as output lines: 16 lines at 10 us last 160 us
  // at ratio 1 but 80 us at ratio 2. With 160 us and a latency of 4 us the factor is 160 / 156,
  // about 1.026.
  const double t = lines * line_time / vratio;
  // The flag is only ever set here, never cleared, so one flag can collect the outcome of several
  // calls. The test also keeps the division below away from zero and negative divisors.
  if (t - urgent_latency <= 0) {
    *not_enough = true;
    return 0;
  }
  return t / (t - urgent_latency);
}

// Input that lets both flip entry points share flip_schedule. No field has a default, so a new
// field must be assigned in both callers. Times must share one unit, and bw_available must be in
// bytes per that unit.
struct flip_in {
  // trips is a double, which makes the level count in flip_schedule floating point. Zero levels
  // then give -1 there rather than a wrapped unsigned value.
  double ineff, trips;
  double urgent_extra_latency, urgent_latency;
  uint32_t levels;
  bool gpuvm, dcc;
  double pde, meta, dpte;
  double bw_available;
  uint32_t tot_flip_bytes;
  int32_t format;
  double line_time, vratio, vratio_chroma, tno_bw;
  uint32_t dpte_h, meta_h, dpte_h_c, meta_h_c;
};

// Computes the VM and row fetch times, rounds them up to quarter lines, derives the bandwidth from
// the rounded values and finally tests whether the flip fits. The rounded line counts are read
// back through the output pointers, so they must be written before the bandwidth step.
void flip_schedule(const flip_in& f, double* vm_lines, double* row_lines, double* final_bw,
                   bool* supported) {
  const double lt = f.line_time;
  const bool vm_or_dcc = f.gpuvm || f.dcc;
  // The plane gets a share of the flip bandwidth in proportion to its bytes: 3000 of 12000 total
  // bytes gives a quarter. The bytes are unscaled here, so inefficiency lengthens the transfers
  // below without enlarging the share.
  const double flip_bw =
      vm_or_dcc ? (f.pde + f.meta + f.dpte) * f.bw_available / f.tot_flip_bytes : 0;
  // Only the page-table bytes grow with the inefficiency; meta bytes do not. With meta 1000, dpte
  // 2000 and factor 1.5 the row costs 4000 bytes.
  const double row_bytes = f.meta + f.dpte * f.ineff;

  // The longest of the transfer time, the page-walk latency and a quarter line. Four levels with
  // no host trips cost 4 * 1 - 1 = 3 urgent latencies; with two trips they cost 4 * 3 - 1 = 11.
  // The result is then rounded up to quarter lines, so 2.1 lines become 2.25.
  const double t_vm =
      f.gpuvm ? max2(max2(f.tno_bw + f.pde * f.ineff / flip_bw,
                          f.urgent_extra_latency +
                              f.urgent_latency * (f.levels * (f.trips + 1) - 1)),
                     lt / 4)
              : 0;
  *vm_lines = ceil_g(4.0 * t_vm / lt, 1) / 4.0;
  // Same scheme for the row fetch, with a latency of trips + 1. The quarter-line minimum also
  // keeps the row line count above zero whenever it is used as a divisor below.
  const double t_row =
      vm_or_dcc ? max2(max2(row_bytes / flip_bw, f.urgent_latency * (f.trips + 1)), lt / 4) : 0;
  *row_lines = ceil_g(4.0 * t_row / lt, 1) / 4.0;

  // Uses the rounded line counts, so the rate matches the time granted, and takes the larger of
  // the two phases rather than their sum. With GPUVM off vm_lines is 0, which is why the DCC
  // branch must not divide by it.
  if (f.gpuvm)
    *final_bw = max2(f.pde * f.ineff / (*vm_lines * lt), row_bytes / (*row_lines * lt));
  else if (f.dcc)
    *final_bw = row_bytes / (*row_lines * lt);
  else
    *final_bw = 0;

  // Time until the plane has consumed one row of each kind: 128 lines of 10 us at ratio 2 last 640
  // us. The chroma values are computed for every format but read only for the two-plane ones.
  const double dpte_y = f.dpte_h * lt / f.vratio;
  const double meta_y = f.meta_h * lt / f.vratio;
  const double dpte_c = f.dpte_h_c * lt / f.vratio_chroma;
  const double meta_c = f.meta_h_c * lt / f.vratio_chroma;
  const bool two_planes =
      f.format == DML_SRC_420_8 || f.format == DML_SRC_420_10 || f.format == DML_SRC_RGBE_ALPHA;
  // The shortest row lifetime limits the flip: the VM fetch plus two row fetches, in unrounded
  // time, must fit within it. The line limits are exclusive, so 31.75 VM lines pass and 32 fail.
  double min_row_time;
  if (two_planes) {
    // Only row kinds that are really fetched may limit the flip. The last branch covers both
    // features on, and also both off, where the fetch times are 0 and cannot exceed a non-negative
    // lifetime.
    if (f.gpuvm && !f.dcc)
      min_row_time = min2(dpte_y, dpte_c);
    else if (!f.gpuvm && f.dcc)
      min_row_time = min2(meta_y, meta_c);
    else
      min_row_time = min2(min2(dpte_y, meta_y), min2(dpte_c, meta_c));
  } else {
    if (f.gpuvm && !f.dcc)
      min_row_time = dpte_y;
    else if (!f.gpuvm && f.dcc)
      min_row_time = meta_y;
    else
      min_row_time = min2(dpte_y, meta_y);
  }

  *supported = !(*vm_lines >= 32 || *row_lines >= 16 || t_vm + 2 * t_row > min_row_time);
}

// Finds the lowest DCFCLK that still feeds every plane, as the maximum of a fixed floor, the total
// bandwidth need and each plane's own need. Besides the output pointer it stores the per-plane
// clocks in mode_lib->vba.
void deep_sleep(double factor, bool scale_read_bw, DML30_DCFCLK_DEEP_SLEEP_PARAMS) {
  // Bounds the index for all the per-plane arrays used below.
  if (num_planes > DML_MAX_PLANES) num_planes = DML_MAX_PLANES;
  // With no planes the result is the same floor of 8 used below, and the stored per-plane clocks
  // keep their earlier values.
  if (num_planes == 0) {
    *dcfclk_deep_sleep = 8;
    return;
  }
  double* per_plane = mode_lib->vba.DCFCLKDeepSleepPerPlane;
  double read_bw = 0;
  for (uint32_t k = 0; k < num_planes; ++k) {
    // Time to deliver one swath line. Up to ratio 1 the pixel clock sets the pace: 960 pixels on
    // each of 2 DPPs at 480 MHz take 4 us. Above 1 the scaler throughput and DPPCLK set it.
    const double t_y = vratio[k] <= 1
                           ? swath_width_y[k] * dpp_per_plane[k] / hratio[k] / pixel_clock[k]
                           : swath_width_y[k] / pscl_throughput[k] / dppclk[k];
    // Also evaluated for planes without chroma, where the result is not used.
    const double t_c =
        vratio_chroma[k] <= 1
            ? swath_width_c[k] * dpp_per_plane[k] / hratio_chroma[k] / pixel_clock[k]
            : swath_width_c[k] / pscl_throughput_chroma[k] / dppclk[k];
    double clk;
    // A single plane is divided by 64, while luma and chroma are each divided by 32 and the larger
    // need wins. For 1920 pixels of 4 bytes in 4 us with factor 1.1, the single-plane clock is
    // 8448 / 64 / 4 = 33.
    if (bytes_per_pixel_c[k] > 0)
      clk = max2(factor * swath_width_y[k] * bytes_per_pixel_y[k] / 32 / t_y,
                 factor * swath_width_c[k] * bytes_per_pixel_c[k] / 32 / t_c);
    else
      clk = factor * swath_width_y[k] * bytes_per_pixel_y[k] / 64 / t_y;
    // A plane never asks for less than a sixteenth of its pixel clock: at 480 that is 30, so a
    // need of 33 stands.
    per_plane[k] = max2(clk, pixel_clock[k] / 16);
    read_bw += read_bandwidth_luma[k] + read_bandwidth_chroma[k];
  }
  // Bandwidth is summed over the planes because they share the return bus, whereas the per-plane
  // clocks are combined by maximum. A total of 6400 on a 64-byte bus needs 100, or 115 when scaled
  // by 1.15.
  double result = max2(8, (scale_read_bw ? factor * read_bw : read_bw) / return_bus_width);
  for (uint32_t k = 0; k < num_planes; ++k) result = max2(result, per_plane[k]);
  *dcfclk_deep_sleep = result;
}

// Larger host pages end the walk earlier: from 2048 KB (2 MB) one level is dropped, from 1048576
// KB (1 GB) two. The count is signed so that one level with 1 GB pages gives -1 and is clamped to
// 0 instead of wrapping.
int32_t hostvm_dynamic_levels(uint32_t levels, double min_page_kbytes) {
  int32_t n = static_cast<int32_t>(levels);
  if (min_page_kbytes >= 1048576)
    n -= 2;
  else if (min_page_kbytes >= 2048)
    n -= 1;
  return n < 0 ? 0 : n;
}

// Sums the bytes that may be queued ahead of an urgent request: reordering, pixel and meta chunks
// and, with GPUVM, page-table groups.
double extra_latency_bytes(bool dcn31, uint32_t reorder_bytes, uint32_t total_active_dpp,
                           double pixel_chunk_size_kbytes, uint32_t total_dcc_active_dpp,
                           double meta_chunk_size_kbytes, bool gpuvm_enable, bool hostvm_enable,
                           uint32_t num_planes, const uint32_t* dpp_per_plane,
                           const uint32_t* dpte_group_bytes, double ineff_hostvm,
                           double hostvm_min_page_size_kbytes, uint32_t host_levels) {
  // Chunk sizes are in KB, reorder_bytes is already in bytes. Two DPPs with 8 KB chunks and one
  // DCC DPP with 2 KB give 18432 bytes on top of reorder_bytes.
  double bytes = reorder_bytes + (total_active_dpp * pixel_chunk_size_kbytes +
                                  total_dcc_active_dpp * meta_chunk_size_kbytes) *
                                     1024;
  if (!gpuvm_enable) return bytes;
  // The generations differ only when HostVM is off: 3.1 still applies the factor it was given, 3.0
  // uses 1. With HostVM on, both apply it.
  double ineff = dcn31 ? ineff_hostvm : 1;
  int32_t levels = 0;
  if (hostvm_enable) {
    ineff = ineff_hostvm;
    levels = hostvm_dynamic_levels(host_levels, hostvm_min_page_size_kbytes);
  }
  if (num_planes > DML_MAX_PLANES) num_planes = DML_MAX_PLANES;
  // Each remaining host level adds eight times the group size, so two levels multiply it by 17: 2
  // DPPs with 2048-byte groups at factor 1 add 69632 bytes.
  for (uint32_t k = 0; k < num_planes; ++k)
    bytes += ineff * dpp_per_plane[k] * dpte_group_bytes[k] * (1 + 8.0 * levels);
  return bytes;
}

}  // namespace

// Works from its arguments alone and writes through the caller's pointers, unlike the 3.1 variant,
// which exchanges most values through mode_lib->vba.
void dml30_calculate_flip_schedule(
    display_mode_lib* mode_lib, double pct_ideal_bw_after_urgent_pixel_and_vm,
    double pct_ideal_bw_after_urgent_vm_only, double urgent_extra_latency, double urgent_latency,
    uint32_t gpuvm_max_page_table_levels, bool hostvm_enable,
    uint32_t hostvm_max_non_cached_page_table_levels, bool gpuvm_enable,
    double hostvm_min_page_size, double pde_and_meta_pte_bytes_per_frame, double meta_row_bytes,
    double dpte_bytes_per_row, double bandwidth_available_for_immediate_flip,
    uint32_t tot_immediate_flip_bytes, int32_t source_pixel_format, double line_time,
    double vratio, double vratio_chroma, double tno_bw, bool dcc_enable, uint32_t dpte_row_height,
    uint32_t meta_row_height, uint32_t dpte_row_height_chroma, uint32_t meta_row_height_chroma,
    double* dst_y_per_vm_flip, double* dst_y_per_row_flip, double* final_flip_bw,
    bool* immediate_flip_supported_for_pipe) {
  flip_in f;
  // The ratio is formed only when both translation stages are on, so the VM-only percentage
  // matters only then. Percentages of 80 and 50 give a factor of 1.6.
  if (gpuvm_enable && hostvm_enable) {
    f.ineff = pct_ideal_bw_after_urgent_pixel_and_vm / pct_ideal_bw_after_urgent_vm_only;
    f.trips = hostvm_max_non_cached_page_table_levels;
  } else {
    f.ineff = 1;
    f.trips = 0;
  }
  f.urgent_extra_latency = urgent_extra_latency;
  f.urgent_latency = urgent_latency;
  f.levels = gpuvm_max_page_table_levels;
  f.gpuvm = gpuvm_enable;
  f.dcc = dcc_enable;
  f.pde = pde_and_meta_pte_bytes_per_frame;
  f.meta = meta_row_bytes;
  f.dpte = dpte_bytes_per_row;
  f.bw_available = bandwidth_available_for_immediate_flip;
  f.tot_flip_bytes = tot_immediate_flip_bytes;
  f.format = source_pixel_format;
  f.line_time = line_time;
  f.vratio = vratio;
  f.vratio_chroma = vratio_chroma;
  f.tno_bw = tno_bw;
  f.dpte_h = dpte_row_height;
  f.meta_h = meta_row_height;
  f.dpte_h_c = dpte_row_height_chroma;
  f.meta_h_c = meta_row_height_chroma;
  flip_schedule(f, dst_y_per_vm_flip, dst_y_per_row_flip, final_flip_bw,
                immediate_flip_supported_for_pipe);
}

// Handles plane k using values already stored in mode_lib->vba, so the flip bandwidth, total flip
// bytes, Tno_bw and row heights must be filled in before the call. An out-of-range k returns
// without writing any result.
void dml31_calculate_flip_schedule(display_mode_lib* mode_lib, uint32_t k,
                                   double hostvm_inefficiency_factor, double urgent_extra_latency,
                                   double urgent_latency, double pde_and_meta_pte_bytes_per_frame,
                                   double meta_row_bytes, double dpte_bytes_per_row) {
  dml_vba_vars& v = mode_lib->vba;
  if (k >= DML_MAX_PLANES) return;
  flip_in f;
  // Taken as passed, whatever the enable flags say; only the trip count below depends on them.
  f.ineff = hostvm_inefficiency_factor;
  f.trips = v.GPUVMEnable && v.HostVMEnable ? v.HostVMMaxNonCachedPageTableLevels : 0;
  f.urgent_extra_latency = urgent_extra_latency;
  f.urgent_latency = urgent_latency;
  f.levels = v.GPUVMMaxPageTableLevels;
  f.gpuvm = v.GPUVMEnable;
  f.dcc = v.DCCEnable[k];
  f.pde = pde_and_meta_pte_bytes_per_frame;
  f.meta = meta_row_bytes;
  f.dpte = dpte_bytes_per_row;
  f.bw_available = v.BandwidthAvailableForImmediateFlip;
  f.tot_flip_bytes = v.TotImmediateFlipBytes;
  f.format = v.SourcePixelFormat[k];
  f.line_time = v.HTotal[k] / v.PixelClock[k];
  f.vratio = v.VRatio[k];
  f.vratio_chroma = v.VRatioChroma[k];
  f.tno_bw = v.Tno_bw[k];
  f.dpte_h = v.dpte_row_height[k];
  f.meta_h = v.meta_row_height[k];
  f.dpte_h_c = v.dpte_row_height_chroma[k];
  f.meta_h_c = v.meta_row_height_chroma[k];
  flip_schedule(f, &v.DestinationLinesToRequestVMInImmediateFlip[k],
                &v.DestinationLinesToRequestRowInImmediateFlip[k], &v.final_flip_bw[k],
                &v.ImmediateFlipSupportedForPipe[k]);
}

// One flag gathers the result of all buffers, so a single one that cannot cover the latency sets
// it. The cursor and chroma factors are written only when that buffer is in use; otherwise the
// caller's values remain.
void dml30_calculate_urgent_burst_factor(
    uint32_t swath_width_ub_y, uint32_t swath_width_ub_c, uint32_t swath_height_y,
    uint32_t swath_height_c, double line_time, double urgent_latency,
    double cursor_buffer_size_kbytes, uint32_t cursor_width, uint32_t cursor_bpp, double vratio,
    double bytes_per_pixel_det_y, double bytes_per_pixel_det_c, double det_buffer_size_y,
    double det_buffer_size_c, double* urgent_burst_factor_cursor,
    double* urgent_burst_factor_luma, double* urgent_burst_factor_chroma,
    bool* not_enough_urgent_latency_hiding) {
  bool not_enough = false;
  if (cursor_width != 0) {
    // Whole cursor lines are rounded down to a power of two. A 16 KB buffer with a 200-pixel, 32
    // bpp cursor holds 16384 / 800 = 20.48 lines, so n is 4 and 16 lines count.
    const int32_t n = exponent_of(cursor_buffer_size_kbytes * 1024 /
                                  (cursor_width * cursor_bpp * 0.125));
    const double lines = static_cast<double>(1u << (static_cast<uint32_t>(n) & 31));
    *urgent_burst_factor_cursor =
        burst_factor(lines, line_time, vratio, urgent_latency, &not_enough);
  }
  // Only complete swaths count as buffered: 196608 bytes at 4 bytes per pixel and 1920 pixels hold
  // 25.6 lines, which become 24 for a swath height of 8.
  const double lines_y =
      floor_g(det_buffer_size_y / bytes_per_pixel_det_y / swath_width_ub_y, swath_height_y);
  *urgent_burst_factor_luma = burst_factor(lines_y, line_time, vratio, urgent_latency, &not_enough);
  // Without a second plane the byte count is 0, and the division below must be skipped.
  if (bytes_per_pixel_det_c > 0) {
    const double lines_c =
        floor_g(det_buffer_size_c / bytes_per_pixel_det_c / swath_width_ub_c, swath_height_c);
    *urgent_burst_factor_chroma =
        burst_factor(lines_c, line_time, vratio, urgent_latency, &not_enough);
  }
  *not_enough_urgent_latency_hiding = not_enough;
}

double dml30_calculate_extra_latency_bytes(
    uint32_t reorder_bytes, uint32_t total_active_dpp, double pixel_chunk_size_kbytes,
    uint32_t total_dcc_active_dpp, double meta_chunk_size_kbytes, bool gpuvm_enable,
    bool hostvm_enable, uint32_t num_planes, const uint32_t* dpp_per_plane,
    const uint32_t* dpte_group_bytes, double pct_ideal_bw_after_urgent_pixel_and_vm,
    double pct_ideal_bw_after_urgent_vm_only, double hostvm_min_page_size_kbytes,
    uint32_t hostvm_max_non_cached_page_table_levels) {
  // The ratio is formed only with HostVM on, and it has no effect when GPUVM is off because the
  // shared helper returns before using it.
  const double ineff = hostvm_enable ? pct_ideal_bw_after_urgent_pixel_and_vm /
                                           pct_ideal_bw_after_urgent_vm_only
                                     : 1;
  return extra_latency_bytes(false, reorder_bytes, total_active_dpp, pixel_chunk_size_kbytes,
                             total_dcc_active_dpp, meta_chunk_size_kbytes, gpuvm_enable,
                             hostvm_enable, num_planes, dpp_per_plane, dpte_group_bytes, ineff,
                             hostvm_min_page_size_kbytes,
                             hostvm_max_non_cached_page_table_levels);
}

double dml31_calculate_extra_latency_bytes(
    uint32_t reorder_bytes, uint32_t total_active_dpp, double pixel_chunk_size_kbytes,
    uint32_t total_dcc_active_dpp, double meta_chunk_size_kbytes, bool gpuvm_enable,
    bool hostvm_enable, uint32_t num_planes, const uint32_t* dpp_per_plane,
    const uint32_t* dpte_group_bytes, double hostvm_inefficiency_factor,
    double hostvm_min_page_size_kbytes, uint32_t hostvm_max_non_cached_page_table_levels) {
  // Passing true keeps the caller's inefficiency factor in effect even with HostVM off, so the
  // caller must pass 1 if no scaling is wanted.
  return extra_latency_bytes(true, reorder_bytes, total_active_dpp, pixel_chunk_size_kbytes,
                             total_dcc_active_dpp, meta_chunk_size_kbytes, gpuvm_enable,
                             hostvm_enable, num_planes, dpp_per_plane, dpte_group_bytes,
                             hostvm_inefficiency_factor, hostvm_min_page_size_kbytes,
                             hostvm_max_non_cached_page_table_levels);
}

// The 1.1 margin applies to the per-plane clocks only; the summed read bandwidth goes in unscaled.
void dml30_calculate_dcfclk_deep_sleep(DML30_DCFCLK_DEEP_SLEEP_PARAMS) {
  deep_sleep(1.1, false, mode_lib, num_planes, bytes_per_pixel_y, bytes_per_pixel_c, vratio,
             vratio_chroma, swath_width_y, swath_width_c, dpp_per_plane, hratio, hratio_chroma,
             pixel_clock, pscl_throughput, pscl_throughput_chroma, dppclk, read_bandwidth_luma,
             read_bandwidth_chroma, return_bus_width, dcfclk_deep_sleep);
}

// Here the 1.15 margin covers the summed read bandwidth as well as the per-plane clocks, so a
// plane that needs 33 under the 3.0 margin needs 34.5.
void dml31_calculate_dcfclk_deep_sleep(DML30_DCFCLK_DEEP_SLEEP_PARAMS) {
  deep_sleep(1.15, true, mode_lib, num_planes, bytes_per_pixel_y, bytes_per_pixel_c, vratio,
             vratio_chroma, swath_width_y, swath_width_c, dpp_per_plane, hratio, hratio_chroma,
             pixel_clock, pscl_throughput, pscl_throughput_chroma, dppclk, read_bandwidth_luma,
             read_bandwidth_chroma, return_bus_width, dcfclk_deep_sleep);
}

}  // namespace orv

// The smaller calculation helpers of the DCN 2.1 mode library: row
// bandwidth, page-table and metadata sizing, the link bits per pixel, the
// deep-sleep DCFCLK, prefetch source lines, writeback delay, the prefetch
// wait, urgent burst factors and the DSC pipeline delay.  All but the
// deep-sleep DCFCLK are pure functions of their arguments.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace orv {

using namespace dml21;

namespace {

// a / b for the integer steps of the sizing; 0 where b is 0 (a missing
// block, a zero pitch or a zero page size), which would otherwise fault.
uint32_t idiv(uint32_t a, uint32_t b) { return b ? a / b : 0; }

// A non-negative real stored into an unsigned count (negative gives 0).
uint32_t to_count(double x) { return x > 0 ? dml_to_u32(x) : 0; }

}  // namespace

// Average bandwidth of the metadata and page-table rows: the bytes of a row over the time it
// lasts, which is height x line_time / vratio. 4096 bytes for 8 lines of 10 us at ratio 1 give
// 51.2 bytes per us. An enabled part needs nonzero row heights and line time, because they are
// divisors.
void dml21_calculate_row_bandwidth(bool gpuvm_enable, int32_t source_pixel_format,
                                   bool dcc_enable, double vratio, double line_time,
                                   uint32_t meta_row_byte_luma, uint32_t meta_row_byte_chroma,
                                   uint32_t meta_row_height_luma, uint32_t meta_row_height_chroma,
                                   uint32_t pixel_pte_bytes_per_row_luma,
                                   uint32_t pixel_pte_bytes_per_row_chroma,
                                   uint32_t dpte_row_height_luma, uint32_t dpte_row_height_chroma,
                                   double* meta_row_bw, double* dpte_row_bw) {
  const bool two_plane = is_two_plane(source_pixel_format);
  if (!dcc_enable) {
    *meta_row_bw = 0;
  } else {
    *meta_row_bw = vratio * meta_row_byte_luma / (meta_row_height_luma * line_time);
    // Chroma advances at half the luma vertical ratio, hence the 0.5; its heights are read for
    // two-plane formats only.
    if (two_plane)
      *meta_row_bw += 0.5 * vratio * meta_row_byte_chroma / (meta_row_height_chroma * line_time);
  }
  if (!gpuvm_enable) {
    *dpte_row_bw = 0;
  } else {
    *dpte_row_bw = vratio * pixel_pte_bytes_per_row_luma / (dpte_row_height_luma * line_time);
    if (two_plane)
      *dpte_row_bw +=
          0.5 * vratio * pixel_pte_bytes_per_row_chroma / (dpte_row_height_chroma * line_time);
  }
}

// Sizes the metadata rows, page-table rows and per-frame page-table data of one plane. The return
// value is the per-frame part, meta PTEs plus directory entries; the rest goes to out. The order
// matters, since the metadata and macro tile sizes feed the page-table steps.
uint32_t dml21_calculate_vm_and_row_bytes(
    const display_mode_lib* mode_lib, bool dcc_enable, uint32_t block_height_256_bytes,
    uint32_t block_width_256_bytes, int32_t surface_tiling, uint32_t bytes_per_pixel,
    int32_t source_scan, uint32_t viewport_height, uint32_t swath_width, bool gpuvm_enable,
    bool hostvm_enable, uint32_t hostvm_max_page_table_levels,
    uint32_t hostvm_cached_page_table_levels, uint32_t vm_page_size,
    uint32_t pte_buffer_size_in_requests, uint32_t pitch, uint32_t dcc_meta_pitch,
    dml21_vm_row_out* out) {
  const dml_vba_vars& v = mode_lib->vba;
  const uint32_t bh = block_height_256_bytes;
  const uint32_t bw = block_width_256_bytes;
  const uint32_t b = bytes_per_pixel;
  const bool horizontal = source_scan == 0;
  // Combined depth of nested translation: 3 guest and 1 uncached host level give 4 x 2 = 8. It is
  // a double so that subtracting 2 or 3 below cannot wrap.
  const double levels = (v.GPUVMMaxPageTableLevels + 1.0) *
                        (v.HostVMMaxNonCachedPageTableLevels + 1.0);
  // Every uncached host level adds 8 units to each access, so 4 levels with 2 cached give 17. The
  // subtraction is unsigned, so the cached count must not exceed the maximum.
  const uint32_t host_factor = (hostvm_max_page_table_levels - hostvm_cached_page_table_levels) *
                                   8 + 1;
  // Fields of a disabled feature are never assigned below and keep this 0.
  memset(out, 0, sizeof(*out));

  uint32_t block_bytes;
  uint32_t macro_tile_height;
  // The tiling code picks the block size, and the tile height follows as a multiple of the
  // 256-byte block height. The default case takes every code not listed, so a new code needs its
  // own entry here unless its blocks are 256 KiB.
  switch (surface_tiling) {
    case 0: case 32: case 33:
      block_bytes = 256;
      macro_tile_height = bh;
      break;
    case 5: case 6: case 21: case 22:
      block_bytes = 4096;
      macro_tile_height = 4 * bh;
      break;
    case 9: case 10: case 17: case 18: case 25: case 26: case 27:
      block_bytes = 65536;
      macro_tile_height = 16 * bh;
      break;
    default:
      block_bytes = 262144;
      macro_tile_height = 32 * bh;
      break;
  }
  // Width is what remains of the block: 65536 bytes at 4 bytes per pixel and a height of 128 give
  // 128 pixels.
  out->macro_tile_width = idiv(idiv(block_bytes, b), macro_tile_height);

  // A metadata request covers 8 x 8 blocks of 256 bytes, with one metadata byte for each 256 bytes
  // of surface, hence the division by 256 in the sizes below.
  if (dcc_enable) {
    out->meta_req_height = 8 * bh;
    out->meta_req_width = 8 * bw;
    // The row is rounded up to whole requests and one more is added, to cover a swath that starts
    // inside a request. A 1920-pixel swath with 64-pixel requests gives 1920 + 64 = 1984.
    if (horizontal) {
      out->meta_row_height = out->meta_req_height;
      out->meta_row_width =
          to_count(ceil_g(static_cast<double>(swath_width) - 1, out->meta_req_width) +
                   out->meta_req_width);
      out->meta_row_byte = out->meta_row_width * b * out->meta_req_height / 256;
    } else {
      // In a vertical scan the swath runs along the surface height, so request width and height
      // change places.
      out->meta_row_height = out->meta_req_width;
      out->meta_row_width =
          to_count(ceil_g(static_cast<double>(swath_width) - 1, out->meta_req_height) +
                   out->meta_req_height);
      out->meta_row_byte = b * out->meta_req_width * out->meta_row_width / 256;
    }
    // Metadata of the whole viewport height, rounded up to 64 block heights plus one spare step:
    // 1080 lines with 8-line blocks become 2048, which at 4 bytes and a pitch of 1920 gives 61440
    // bytes.
    const double meta_surf_bytes = trunc_i(
        b * (ceil_g(static_cast<double>(viewport_height) - 1, 64.0 * bh) + 64.0 * bh) *
        dcc_meta_pitch / 256);
    if (gpuvm_enable) {
      const double page = vm_page_size;
      // Each 64-byte request maps 8 pages, and one is added for alignment. 61440 bytes on
      // 4096-byte pages give ceil(1.75) + 1 = 3 requests, or 192 bytes.
      out->meta_pte_bytes_per_frame =
          to_count((ceil_g((meta_surf_bytes - page) / (8 * page), 1) + 1) * 64);
    }
  }

  double pde_and_meta = 0;
  if (dcc_enable && gpuvm_enable)
    pde_and_meta += out->meta_pte_bytes_per_frame + 128 * (levels - 2);
  // Directory entries are counted for a combined depth above 2: 64 bytes for every 16 MiB of
  // surface the scan touches, plus one further request, plus 128 bytes for each level beyond the
  // third.
  if (gpuvm_enable && levels > 2) {
    const double extent = horizontal ? viewport_height : swath_width;
    const double rows = ceil_g(extent - 1, macro_tile_height) + macro_tile_height;
    out->dpde0_bytes_per_frame = to_count(
        (ceil_g((b * rows * pitch - static_cast<double>(block_bytes)) / 16777216.0, 1) + 1) *
        64);
    pde_and_meta += out->dpde0_bytes_per_frame + 128 * (levels - 3);
  }
  // Applied once to the finished sum, because each guest table read needs its own host
  // translation.
  if (hostvm_enable) pde_and_meta *= host_factor;

  // Both additions above require GPUVM, so the return value is 0 here. The metadata row sizes are
  // already filled in and stay valid, and the page-table request sizes remain 0.
  if (!gpuvm_enable) {
    out->pixel_pte_bytes_per_row = 0;
    out->pte_buffer_size_not_exceeded = true;
    out->vm_group_bytes = hostvm_enable ? 512 : 0;
    out->dpte_group_bytes = hostvm_enable ? 512 : 0;
    return to_count(pde_and_meta);
  }

  // Linear surfaces use requests one line high and 8 pages wide, 8192 pixels for 4096-byte pages
  // at 4 bytes per pixel.
  if (surface_tiling == 0) {
    out->pixel_pte_req_height = 1;
    out->pixel_pte_req_width = idiv(8 * vm_page_size, b);
    out->pte_request_size = 64;
    // The row height is the largest power of two whose PTEs fit the buffer, at most 128. With 64
    // requests of 8192 pixels and a pitch of 7680, 68.3 lines become 64.
    out->dpte_row_height = to_count(min2(
        128, pow2i(log2floor(static_cast<double>(pte_buffer_size_in_requests) *
                             out->pixel_pte_req_width / pitch))));
    // A linear row covers height x pitch pixels in sequence: 64 x 7680 needs 60 requests, and the
    // spare one makes 61, or 3904 bytes of PTEs.
    out->dpte_row_width_ub = to_count(
        out->pixel_pte_req_width *
        (1 + ceil_g((static_cast<double>(out->dpte_row_height) * pitch - 1) /
                        out->pixel_pte_req_width,
                    1)));
    out->pixel_pte_bytes_per_row = idiv(out->dpte_row_width_ub, out->pixel_pte_req_width) * 64;
  } else {
    // Blocks larger than 4 KiB on 4 KiB pages use a 128-byte request over 16 x 16 blocks of 256
    // bytes, which is 64 KiB of surface. The other combinations use 64 bytes for 8 macro tiles
    // side by side.
    if (block_bytes > 4096 && vm_page_size == 4096) {
      out->pixel_pte_req_height = 16 * bh;
      out->pixel_pte_req_width = 16 * bw;
      out->pte_request_size = 128;
    } else {
      out->pixel_pte_req_height = macro_tile_height;
      out->pixel_pte_req_width = 8 * out->macro_tile_width;
      out->pte_request_size = 64;
    }
    if (horizontal) {
      out->dpte_row_height = out->pixel_pte_req_height;
      // Whole requests plus one for alignment: a 1920-pixel swath with 128-pixel requests takes 15
      // + 1 = 16, so the row is 2048 pixels wide.
      out->dpte_row_width_ub = to_count(
          out->pixel_pte_req_width *
          (1 + ceil_g((static_cast<double>(swath_width) - 1) / out->pixel_pte_req_width, 1)));
      out->pixel_pte_bytes_per_row =
          idiv(out->dpte_row_width_ub, out->pixel_pte_req_width) * out->pte_request_size;
    } else {
      // For a vertical scan the row height is measured along the surface width and is limited to
      // one macro tile; the row width then counts request heights.
      out->dpte_row_height = to_count(min2(out->pixel_pte_req_width, out->macro_tile_width));
      out->dpte_row_width_ub = to_count(
          out->pixel_pte_req_height *
          (1 + ceil_g((static_cast<double>(swath_width) - 1) / out->pixel_pte_req_height, 1)));
      out->pixel_pte_bytes_per_row =
          idiv(out->dpte_row_width_ub, out->pixel_pte_req_height) * out->pte_request_size;
    }
  }

  // Compared before the host factor is applied below. Moving this after the multiplication would
  // test the buffer against the host translation traffic as well.
  out->pte_buffer_size_not_exceeded =
      out->pixel_pte_bytes_per_row <= 64 * pte_buffer_size_in_requests;
  if (hostvm_enable) {
    out->pixel_pte_bytes_per_row *= host_factor;
    out->vm_group_bytes = 512;
    out->dpte_group_bytes = 512;
  } else {
    out->vm_group_bytes = 2048;
    out->dpte_group_bytes =
        surface_tiling != 0 && !horizontal && out->pte_request_size == 64 ? 512 : 2048;
  }
  return to_count(pde_and_meta);
}

// Picks the bits per pixel for a link, or 0 when nothing fits. A desired_bpp of 0 asks for the
// best available; another value is accepted only as it stands and is never replaced by a lower
// one.
uint32_t dml21_trunc_to_valid_bpp(bool dsc_enable, int32_t output, int32_t output_format,
                                  double available_bpp, double desired_bpp,
                                  uint32_t dsc_input_bpc) {
  // The lists run from high to low, so the first entry that fits is the largest. With 25
  // available, the 4:4:4 list gives 24 for no wish, 18 for a wish of 18 and 0 for a wish of 30.
  auto first_fit = [&](const double* list, int count, double available) -> uint32_t {
    for (int i = 0; i < count; ++i) {
      if (available >= list[i] && (desired_bpp == 0 || desired_bpp == list[i]))
        return static_cast<uint32_t>(list[i]);
    }
    return 0;
  };
  static const double k444[4] = {36, 30, 24, 18};
  static const double k420[3] = {18, 15, 12};
  static const double k422[3] = {24, 20, 16};

  // HDMI is decided before dsc_enable is looked at, so that flag has no effect here. For 4:2:2 the
  // available rate is divided by 1.5 before the lookup: 36 available selects 24.
  if (output == DML_OUTPUT_HDMI) {
    if (output_format == DML_OUTPUT_420) return first_fit(k420, 3, available_bpp);
    if (output_format == DML_OUTPUT_N422 || output_format == DML_OUTPUT_S422)
      return first_fit(k422, 3, available_bpp / 1.5);
    return first_fit(k444, 4, available_bpp);
  }
  if (!dsc_enable) {
    if (output_format == DML_OUTPUT_420) return first_fit(k420, 3, available_bpp);
    if (output_format == DML_OUTPUT_N422 || output_format == DML_OUTPUT_S422)
      return first_fit(k422, 3, available_bpp);
    return first_fit(k444, 4, available_bpp);
  }

  // With DSC the range replaces the lists. The upper limit is one sixteenth below the uncompressed
  // size, so 8 bits per component in 4:4:4 give 23.9375.
  double min_bpp;
  double max_bpp;
  if (output_format == DML_OUTPUT_420) {
    min_bpp = 6;
    max_bpp = 1.5 * dsc_input_bpc - 1.0 / 16;
  } else if (output_format == DML_OUTPUT_N422) {
    min_bpp = 7;
    max_bpp = 2.0 * dsc_input_bpc - 1.0 / 16;
  } else {
    min_bpp = 8;
    max_bpp = 3.0 * dsc_input_bpc - 1.0 / 16;
  }
  if (desired_bpp == 0) {
    if (available_bpp < min_bpp) return 0;
    if (available_bpp >= max_bpp) return to_count(max_bpp);
    return to_count(floor_g(16 * available_bpp, 1) / 16);
  }
  if (available_bpp < min_bpp || desired_bpp < min_bpp || desired_bpp > max_bpp ||
      available_bpp < desired_bpp)
    return 0;
  return to_count(desired_bpp);
}

// Lowest DCFCLK that still feeds the planes in deep sleep: the largest per-plane need, and at
// least 8. Besides the output it writes DCFCLKDeepSleepPerPlane in the mode library, for the
// planes handled only.
void dml21_calculate_dcfclk_deep_sleep(display_mode_lib* mode_lib, uint32_t num_planes,
                                       const double* bytes_per_pixel_det_y,
                                       const double* bytes_per_pixel_det_c, const double* vratio,
                                       const double* swath_width_y, const uint32_t* dpp_per_plane,
                                       const double* hratio, const double* pixel_clock,
                                       const double* pscl_throughput_y,
                                       const double* pscl_throughput_c, const double* dppclk,
                                       double* dcfclk_deep_sleep) {
  dml_vba_vars& v = mode_lib->vba;
  // Keeps the loop within the per-plane array it writes.
  if (num_planes > DML_MAX_PLANES) num_planes = DML_MAX_PLANES;
  double overall = 8;
  for (uint32_t k = 0; k < num_planes; ++k) {
    const double sw = swath_width_y[k];
    // Time to consume one swath line: the display time of the line up to a vratio of 1, the scaler
    // throughput above it.
    const double luma_time = vratio[k] <= 1
                                 ? sw * dpp_per_plane[k] / hratio[k] / pixel_clock[k]
                                 : sw / pscl_throughput_y[k] / dppclk[k];
    double value;
    if (bytes_per_pixel_det_c[k] <= 0) {
      // Bytes of a line with a 10 percent margin, at 64 bytes per clock, over the line time. One
      // pipe of 1920 pixels, 4 bytes, unit ratios and 148.5 MHz needs 10.2 MHz.
      value = 1.1 * sw * ceil_g(bytes_per_pixel_det_y[k], 1) / 64 / luma_time;
    } else {
      // Two-plane formats count 32 bytes per clock for each plane and keep the larger need. Chroma
      // has half the width and half the ratios, and its pixel size is rounded up to a multiple of
      // 2.
      const double chroma_time =
          0.5 * vratio[k] <= 1 ? 0.5 * sw * dpp_per_plane[k] / (0.5 * hratio[k]) / pixel_clock[k]
                               : 0.5 * sw / pscl_throughput_c[k] / dppclk[k];
      value = max2(1.1 * sw * ceil_g(bytes_per_pixel_det_y[k], 1) / 32 / luma_time,
                   1.1 * 0.5 * sw * ceil_g(bytes_per_pixel_det_c[k], 2) / 32 / chroma_time);
    }
    // A plane never asks for less than a sixteenth of its pixel clock.
    v.DCFCLKDeepSleepPerPlane[k] = max2(value, pixel_clock[k] / 16);
    overall = max2(overall, v.DCFCLKDeepSleepPerPlane[k]);
  }
  *dcfclk_deep_sleep = overall;
}

// Source lines to fetch before the first output line: whole swaths plus a partial one. The initial
// fill is half of ratio + taps + 1, rounded down, so ratio 1 with 4 taps gives 3. It is stored
// even when the swath height is 0.
double dml21_calculate_prefetch_source_lines(const display_mode_lib* mode_lib, bool interlace,
                                             bool progressive_to_interlace_unit_in_opp,
                                             double vratio, double vtaps, uint32_t swath_height,
                                             double* vinit_pre_fill, uint32_t* max_num_swath) {
  // The extra half ratio for interlaced output is dropped when the conversion happens in the OPP,
  // as the scaler then works on progressive lines.
  const double interlace_term =
      progressive_to_interlace_unit_in_opp ? 0 : (interlace ? 1 : 0) * 0.5 * vratio;
  *vinit_pre_fill = floor_g((vratio + vtaps + 1 + interlace_term) * 0.5, 1);
  // A part without swaths has nothing to prefetch.
  if (swath_height == 0) {
    *max_num_swath = 0;
    return 0;
  }
  const double prefill = *vinit_pre_fill;
  // Signed, so that the remainders below are taken in signed arithmetic; an unsigned divisor would
  // turn a negative intermediate into a huge number.
  const int32_t sh = static_cast<int32_t>(swath_height);
  int32_t partial;
  // With the margin, one more swath is counted and the partial part is at least 1 line. For a fill
  // of 3 and swaths of 8 this gives 2 x 8 + 1 = 17 lines; without it the other branch gives 1 x 8
  // + 2 = 10.
  if (!mode_lib->vba.SkipPartialSwathMargin) {
    *max_num_swath = to_count(ceil_g((prefill - 1) / swath_height, 1) + 1);
    // A fill of 1 or less would leave a negative remainder, so one swath height is added first.
    const int32_t r = prefill > 1 ? trunc_i(prefill - 2) : trunc_i(prefill + swath_height - 2);
    partial = r % sh;
    if (partial < 1) partial = 1;
  } else {
    *max_num_swath = to_count(ceil_g(prefill / swath_height, 1));
    const int32_t r = prefill > 1 ? trunc_i(prefill - 1) : trunc_i(prefill + swath_height - 1);
    partial = r % sh;
  }
  return static_cast<double>(swath_height) * *max_num_swath + partial;
}

// The larger of the horizontal filter delay and the vertical filter delay, and of luma and chroma.
// At unit ratios, 4 x 4 taps and width 1920 the luma part is max(1, 5 + 4 x 480) = 1925. The
// ratios are divisors and must not be 0.
double dml21_calculate_writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma,
                                       double wb_vtaps_luma, double wb_hratio, double wb_vratio,
                                       double wb_htaps_chroma, double wb_vtaps_chroma,
                                       double wb_dst_width) {
  const double r = static_cast<float>(1 / wb_vratio);
  const double luma =
      max2(ceil_g(0.25 * wb_htaps_luma, 1) / wb_hratio,
           (ceil_g(0.25 * wb_vtaps_luma, 1) + 4) * ceil_g(r, 1) +
               wb_vtaps_luma * ceil_g(r, 1) * ceil_g(0.25 * wb_dst_width, 1));
  // Format 1 is sized from luma alone. For the others chroma uses doubled ratios and its own taps.
  if (wb_pixel_format == 1) return luma;
  const double r2 = static_cast<float>(1 / (2 * wb_vratio));
  const double chroma =
      max2(ceil_g(0.5 * wb_htaps_chroma, 1) / (2 * wb_hratio),
           (ceil_g(0.25 * wb_vtaps_chroma, 1) + 4) * ceil_g(r2, 1) +
               wb_vtaps_chroma * ceil_g(r2, 1) * ceil_g(0.25 * wb_dst_width, 1));
  return max2(luma, chroma);
}

// Latency the prefetch must be able to ride out. Mode 0 covers a DRAM clock change and
// self-refresh, mode 1 self-refresh, and higher modes only the urgent latency. With 17, 4 and 12
// us the waits are 21, 12 and 4.
double dml21_calculate_t_wait(uint32_t prefetch_mode, double dram_clock_change_latency,
                              double urgent_latency, double sr_enter_plus_exit_time) {
  if (prefetch_mode == 0)
    return max2(dram_clock_change_latency + urgent_latency,
                max2(sr_enter_plus_exit_time, urgent_latency));
  if (prefetch_mode == 1) return max2(sr_enter_plus_exit_time, urgent_latency);
  return urgent_latency;
}

namespace {

// H / (H - U); 0 with the flag set when the buffer hides no more than U.
double burst_factor(double hiding, double urgent_latency, bool* not_enough) {
  // The buffer must refill in the time left after the urgent latency: hiding 20 us with a latency
  // of 4 gives 20 / 16 = 1.25. The flag is set here but never cleared, so one failing plane marks
  // the whole pipe.
  if (hiding - urgent_latency <= 0) {
    *not_enough = true;
    return 0;
  }
  return hiding / (hiding - urgent_latency);
}

double prefetch_burst_factor(double lines_time, double vratio_pre, double urgent_latency,
                             bool* not_enough) {
  // Without a prefetch ratio there is no prefetch demand to raise, so the factor is neutral and
  // the flag is left alone.
  if (vratio_pre <= 0) return 1;
  return burst_factor(lines_time / vratio_pre, urgent_latency, not_enough);
}

}  // namespace

// Computes how much faster each buffer must be filled to make up for the urgent latency, for
// active display and for prefetch. Both flags are reset first because the cursor, luma and chroma
// steps share them. The cursor outputs are not written for a zero cursor width, nor the chroma
// outputs without chroma bytes, so the caller's values remain.
void dml21_calculate_urgent_burst_factor(
    uint32_t det_buffer_size_kbytes, uint32_t swath_height_y, uint32_t swath_height_c,
    uint32_t swath_width_y, double line_time, double urgent_latency, double cursor_buffer_size,
    uint32_t cursor_width, uint32_t cursor_bpp, double vratio, double vratio_pre_y,
    double vratio_pre_c, double bytes_per_pixel_det_y, double bytes_per_pixel_det_c,
    double* urgent_burst_factor_cursor, double* urgent_burst_factor_cursor_pre,
    double* urgent_burst_factor_luma, double* urgent_burst_factor_luma_pre,
    double* urgent_burst_factor_chroma, double* urgent_burst_factor_chroma_pre,
    bool* not_enough_urgent_latency_hiding, bool* not_enough_urgent_latency_hiding_pre) {
  *not_enough_urgent_latency_hiding = false;
  *not_enough_urgent_latency_hiding_pre = false;

  if (cursor_width != 0) {
    // Cursor lines held by the buffer, lowered to a power of two: 16 KB over 400 bytes per line is
    // 40.96 lines, counted as 32.
    const double lines =
        pow2i(log2floor(cursor_buffer_size * 1024.0 / (cursor_width * cursor_bpp / 8.0)));
    *urgent_burst_factor_cursor =
        burst_factor(lines * line_time / vratio, urgent_latency, not_enough_urgent_latency_hiding);
    *urgent_burst_factor_cursor_pre = prefetch_burst_factor(
        lines * line_time, vratio_pre_y, urgent_latency, not_enough_urgent_latency_hiding_pre);
  }

  const uint32_t det_bytes = det_buffer_size_kbytes * 1024;
  uint32_t det_y;
  uint32_t det_c;
  // Luma gets the whole buffer without chroma, two thirds when its swath is taller than the chroma
  // swath, and half otherwise. This split must agree with the one used for the real buffer, as the
  // hiding time depends on it.
  if (swath_height_c == 0) {
    det_y = det_bytes;
    det_c = 0;
  } else if (swath_height_y > swath_height_c) {
    det_y = det_bytes * 2 / 3;
    det_c = det_bytes / 3;
  } else {
    det_y = det_bytes / 2;
    det_c = det_bytes / 2;
  }

  // Only whole swaths count as hidden time. 164 KB at 4 bytes and 1920 pixels holds 21.9 lines,
  // which swaths of 8 lower to 16.
  const double lines_y = det_y / bytes_per_pixel_det_y / swath_width_y;
  const double rounded_y = floor_g(lines_y, swath_height_y);
  *urgent_burst_factor_luma = burst_factor(rounded_y * line_time / vratio, urgent_latency,
                                           not_enough_urgent_latency_hiding);
  *urgent_burst_factor_luma_pre = prefetch_burst_factor(
      rounded_y * line_time, vratio_pre_y, urgent_latency, not_enough_urgent_latency_hiding_pre);

  // Active chroma lines are consumed at half the luma ratio, so they last twice as long; the
  // prefetch ratio is already the chroma one and is used as given.
  if (bytes_per_pixel_det_c > 0) {
    const double lines_c = det_c / bytes_per_pixel_det_c / static_cast<double>(swath_width_y / 2);
    const double rounded_c = floor_g(lines_c, swath_height_c);
    *urgent_burst_factor_chroma = burst_factor(rounded_c * line_time / (0.5 * vratio),
                                               urgent_latency, not_enough_urgent_latency_hiding);
    *urgent_burst_factor_chroma_pre =
        prefetch_burst_factor(rounded_c * line_time, vratio_pre_c, urgent_latency,
                              not_enough_urgent_latency_hiding_pre);
  }
}

// Delay of the DSC encoder in pixels. It is built up in clocks from the initial fill, a fixed part
// per component depth and the wait for the other slices, and is converted to pixels at the end.
uint32_t dml21_dsc_delay_pixels(uint32_t bits_per_component, uint32_t slice_width,
                                uint32_t num_slices, double bpp, int32_t output_format) {
  // 4:2:0 and native 4:2:2 carry two pixels per clock, which halves the slice width in clocks and
  // doubles the final multiplier.
  const bool two_pixels = output_format == DML_OUTPUT_420 || output_format == DML_OUTPUT_N422;
  const uint32_t pixels_per_clock = two_pixels ? 2 : 1;
  const uint32_t multiplier = two_pixels ? 6 : 3;
  const uint32_t w = slice_width / pixels_per_clock;
  // A stream without slices, bits or a slice of at least one clock has no
  // encoder in its path.
  if (num_slices == 0 || w == 0 || !(bpp > 0)) return 0;

  // Rounded to float before the half-up rounding, and that can decide a value near .5. At 8 bpp
  // and one pixel per clock it is 512, at 12 bpp 341.33 becomes 341.
  const float sf = static_cast<float>(4096.0 / bpp / pixels_per_clock);
  const double s_real = sf - floor_g(sf, 1) >= 0.5 ? ceil_g(sf, 1) : floor_g(sf, 1);
  const uint32_t s = to_count(s_real);
  // The slice is handled in groups of three, and p is the padding of the last one, 0 to 2: 1280
  // clocks make 427 groups with p = 1.
  const uint32_t groups = (w + 2) / 3;
  const uint32_t p = 3 * groups - w;
  uint32_t base;
  // Depths other than 8 and 10 share the largest base.
  switch (bits_per_component) {
    case 8: base = 81; break;
    case 10: base = 89; break;
    default: base = 113; break;
  }
  // For 8 bits, s = 512 and 1280 clocks, l is 81 + 7 + 559 / 3 = 274; the padding term is 0
  // because 557 / 1280 is 0 in integers.
  const uint32_t l = base + 7 + (s + 47 + p * ((s + 45) / w)) / 3;
  const uint32_t e1 = ((s + 45) % w == 0 && p != 0) ? 1 : 0;
  const uint32_t e2 = output_format == DML_OUTPUT_S422 ? 1 : 0;
  // Each slice after the first adds l rounded up to whole slice lines of groups. Continuing with
  // two slices in 4:4:4: 1 x 427 + 274 + 22 = 723 and 3 x 723 = 2169 pixels, while a single slice
  // gives 888.
  const uint32_t ceil_groups = (l + groups - 1) / groups;
  return multiplier * (ceil_groups * groups * (num_slices - 1) + l + 22 + e1 + e2);
}

}  // namespace orv

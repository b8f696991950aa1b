// The DCN 2.0 calculation routines that both DCN 2.0 projects run
// unchanged: VM and meta row sizing, the bits-per-pixel choice, prefetch
// source lines, writeback delay, the prefetch schedule after the scaler
// positions, the flip schedule, the prefetch wait and the DSC delay.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/dml20_common.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "include/kernel/string.h"

namespace orv {
namespace dml20_common {

namespace {

// The unbiased binary exponent of a double: floor(log2(x)) for a positive,
// normal x.
int32_t exponent_of(double x) {
  // The bits are copied with memcpy because reading a double through an integer pointer breaks the
  // aliasing rules. Bits 52 to 62 hold the exponent with a bias of 1023, and the mask drops the
  // sign: 20.0 is 1.25 * 2^4 and gives 4. Zero gives -1023, not an error.
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return static_cast<int32_t>((u >> 52) & 0x7ff) - 1023;
}

}  // namespace

// Returns the page-table bytes fetched once per frame; the bytes fetched per row go out through
// meta_row_byte and pixel_pte_bytes_per_row and are not in the return value. *meta_row_height is
// written only with DCC on and *dpte_row_height only with VM on, so a caller must not read either
// one otherwise unless it set it beforehand. bytes_per_pixel and the block height are divisors and
// must not be zero.
uint32_t vm_row_bytes(display_mode_lib* mode_lib, bool dcc_enable, uint32_t block_height_256_bytes,
                      uint32_t block_width_256_bytes, int32_t source_format,
                      int32_t surface_tiling, uint32_t bytes_per_pixel, int32_t scan_direction,
                      uint32_t viewport_width, uint32_t viewport_height, uint32_t swath_width,
                      bool vm_enable, uint32_t vm_page_size, uint32_t pte_buffer_size_in_requests,
                      uint32_t pde_processing_buf_in_64kb_reqs, uint32_t pitch,
                      uint32_t dcc_meta_pitch, uint32_t* macro_tile_width,
                      uint32_t* meta_row_byte, uint32_t* pixel_pte_bytes_per_row,
                      bool* pte_buffer_size_not_exceeded, uint32_t* dpte_row_height,
                      uint32_t* meta_row_height) {
  const uint32_t levels = mode_lib->vba.GPUVMMaxPageTableLevels;
  const bool horizontal = scan_direction == 0;
  uint32_t meta_pte_bytes = 0;
  uint32_t meta_pde_bytes = 0;

  if (dcc_enable) {
    // A meta request covers 8 by 8 blocks of 256 bytes, with one meta byte per 256 surface bytes.
    // Rounding width - 1 up and adding one more request covers a swath that starts in the middle
    // of a request. With 8x8 blocks, 4 bytes per pixel and a swath of 1920: 1919 rounds up to
    // 1920, plus 64 is 1984, times 64 * 4 / 256 gives 1984 bytes. The cast to double comes before
    // the subtraction, so a width of 0 does not wrap.
    const uint32_t req_h = 8 * block_height_256_bytes;
    const uint32_t req_w = 8 * block_width_256_bytes;
    if (horizontal) {
      *meta_row_height = req_h;
      *meta_row_byte = dml_to_u32((ceil_g(static_cast<double>(swath_width) - 1, req_w) + req_w) *
                                  req_h * bytes_per_pixel / 256.0);
    } else {
      *meta_row_height = req_w;
      *meta_row_byte = dml_to_u32((ceil_g(static_cast<double>(swath_width) - 1, req_h) + req_h) *
                                  req_w * bytes_per_pixel / 256.0);
    }
    // The whole meta surface is sized from pitch and viewport height in both scan directions,
    // unlike the row above, which follows the swath.
    const uint32_t meta_surface_bytes = dml_to_u32(
        static_cast<double>(dcc_meta_pitch) *
        (ceil_g(static_cast<double>(viewport_height) - 1, 64.0 * block_height_256_bytes) +
         64.0 * block_height_256_bytes) *
        bytes_per_pixel / 256.0);
    if (vm_enable) {
      // A meta surface within one page needs one page-table request.
      const uint32_t beyond_first_page =
          meta_surface_bytes > vm_page_size ? meta_surface_bytes - vm_page_size : 0;
      // One 64-byte request reaches eight pages, plus one for the start. With 4096-byte pages and
      // 100000 meta bytes, 95904 lie beyond the first page; divided by 32768 and rounded up that
      // is 3, so 4 requests or 256 bytes.
      meta_pte_bytes = dml_to_u32(
          64 * (ceil_g(static_cast<double>(beyond_first_page) / (8.0 * vm_page_size), 1) + 1));
      // The subtraction is unsigned, so this path needs at least one page-table level.
      meta_pde_bytes = 128 * (levels - 1);
    }
  } else {
    *meta_row_byte = 0;
  }

  uint32_t tile_bytes;
  uint32_t tile_height;
  // The tile height grows with the tile size in multiples of the 256-byte block height, and the
  // tile width follows by division after the switch. A 65536-byte tile at 4 bytes per pixel with
  // 8-line blocks is 128 lines high and 65536 / 4 / 128 = 128 pixels wide. Values not listed take
  // the largest tile.
  switch (surface_tiling) {
    case 0: case 32: case 33:
      tile_bytes = 256;
      tile_height = block_height_256_bytes;
      break;
    case 5: case 6: case 21: case 22:
      tile_bytes = 4096;
      tile_height = 4 * block_height_256_bytes;
      break;
    case 9: case 10: case 17: case 18: case 25: case 26: case 27:
      tile_bytes = 65536;
      tile_height = 16 * block_height_256_bytes;
      break;
    default:
      tile_bytes = 262144;
      tile_height = 32 * block_height_256_bytes;
      break;
  }
  *macro_tile_width = tile_bytes / bytes_per_pixel / tile_height;

  uint32_t pde_bytes = 0;
  uint32_t extra_pde_bytes = 0;
  // A single-level table has no directory to fetch. The test also keeps the unsigned levels - 2
  // below from wrapping.
  if (vm_enable && levels > 1) {
    // In a vertical scan the swath width runs along the surface's height, so it takes the place of
    // the viewport height.
    const double h = horizontal ? viewport_height : swath_width;
    // One 64-byte request spans 16 MiB of surface, plus one for the start. The product is formed
    // in double, so large surfaces do not overflow 32 bits. Pitch 3840, height 2160, 128-line
    // tiles and 4 bytes per pixel: 2159 rounds up to 2176, plus 128 is 2304 lines, about 2.1
    // spans, so 3 + 1 requests or 256 bytes.
    pde_bytes = dml_to_u32(
        64 * (ceil_g((pitch * (ceil_g(h - 1, tile_height) + tile_height) * bytes_per_pixel -
                      tile_bytes) /
                         16777216.0,
                     1) +
              1));
    extra_pde_bytes = 128 * (levels - 2);
  }
  const uint32_t total = meta_pte_bytes + meta_pde_bytes + pde_bytes + extra_pde_bytes;

  if (!vm_enable) {
    *pixel_pte_bytes_per_row = 0;
    *pte_buffer_size_not_exceeded = true;
    // With VM off none of the four parts was filled in, so this returns 0.
    return total;
  }

  uint32_t req_h;
  uint32_t req_w;
  uint32_t req_size;
  // Chooses the surface area one page-table request covers. Linear surfaces are counted in pixels
  // along the pitch: 8 pages of 4096 bytes at 4 bytes per pixel are 8192 pixels.
  if (surface_tiling == 0) {
    req_h = 1;
    req_w = 8 * vm_page_size / bytes_per_pixel;
    req_size = 64;
  } else if (tile_bytes == 4096) {
    req_h = tile_height;
    req_w = 8 * *macro_tile_width;
    req_size = 64;
  } else if (vm_page_size == 4096 && tile_bytes > 4096) {
    // The tile is larger than a page here, so the request covers 16 by 16 blocks of 256 bytes,
    // which is 64 KiB or sixteen 4 KiB pages. At 8 bytes per entry that takes 128 bytes instead of
    // 64.
    req_h = 16 * block_height_256_bytes;
    req_w = 16 * block_width_256_bytes;
    req_size = 128;
  } else {
    req_h = tile_height;
    req_w = 8 * *macro_tile_width;
    req_size = 64;
  }
  // A 4:2:0 surface may use only half of the directory buffer for the plane being sized.
  const uint32_t effective_pde_buf =
      is_420(source_format) ? pde_processing_buf_in_64kb_reqs / 2 : pde_processing_buf_in_64kb_reqs;

  if (surface_tiling == 0) {
    // A linear row is as many lines as both buffers can hold, rounded down to a power of two and
    // capped at 128. If the smaller buffer reaches 524288 pixels and the pitch is 5120, 102.4
    // lines fit and the row is 64 lines. With 8192-pixel requests that row needs 40 + 1 requests,
    // 2624 bytes.
    const double rows = min2(static_cast<double>(pte_buffer_size_in_requests) * req_w,
                             effective_pde_buf * 65536.0 / bytes_per_pixel) /
                        pitch;
    *dpte_row_height = dml_to_u32(
        min2(128, dcn_bw_pow(2, static_cast<float>(exponent_of(rows)))));
    *pixel_pte_bytes_per_row = dml_to_u32(
        req_size *
        (ceil_g((static_cast<double>(pitch) * *dpte_row_height - 1) / req_w, 1) + 1));
  } else if (horizontal) {
    *dpte_row_height = req_h;
    *pixel_pte_bytes_per_row = dml_to_u32(
        req_size * (ceil_g((static_cast<double>(swath_width) - 1) / req_w, 1) + 1));
  } else {
    *dpte_row_height = dml_to_u32(min2(req_w, *macro_tile_width));
    *pixel_pte_bytes_per_row = dml_to_u32(
        req_size * (ceil_g((static_cast<double>(swath_width) - 1) / req_h, 1) + 1));
  }
  *pte_buffer_size_not_exceeded = 64.0 * pte_buffer_size_in_requests >= *pixel_pte_bytes_per_row;
  // The buffer check above counts 64 bytes per entry, so a 128-byte request takes up two entries.
  return total;
}

namespace {

// The first of the steps that the link reaches (and, with a desired value,
// that equals it); 0 when none does.
double first_step(const double* steps, int n, double link, double desired, bool with_desired) {
  // The steps must be in descending order, so that the first hit is the largest rate the link
  // carries: a link of 28 against 36, 30, 24, 18 gives 24.
  for (int i = 0; i < n; ++i) {
    // A desired value of 0 accepts any step. Otherwise larger steps are passed over until one
    // matches: link 31 with 24 desired skips 30 and returns 24.
    if (link >= steps[i] && (!with_desired || desired == 0 || desired == steps[i])) return steps[i];
  }
  return 0;
}

}  // namespace

// Picks the bits per pixel for a link, or 0 when nothing fits. Uncompressed output chooses from
// fixed steps; DSC output takes a range in sixteenths of a bit. When with_desired is false,
// desired_bpp is ignored.
double valid_bpp(bool dsc_enable, int32_t output, int32_t output_format, double link_bpp,
                 double desired_bpp, uint32_t dsc_input_bpc, bool with_desired) {
  static const double k420[] = {18, 15, 12};
  static const double k444[] = {36, 30, 24, 18};
  static const double k422[] = {24, 20, 16};
  const bool is_422 = output_format == DML_OUTPUT_N422 || output_format == DML_OUTPUT_S422;

  // HDMI takes the uncompressed steps even when dsc_enable is set.
  if (output == DML_OUTPUT_HDMI || !dsc_enable) {
    if (output_format == DML_OUTPUT_420) return first_step(k420, 3, link_bpp, desired_bpp, with_desired);
    if (is_422) {
      // HDMI 4:2:2 needs 1.5 times the link rate, so a link of 30 counts as 20 and gives the 20
      // step.
      const double link = output == DML_OUTPUT_HDMI ? link_bpp / 1.5 : link_bpp;
      return first_step(k422, 3, link, desired_bpp, with_desired);
    }
    return first_step(k444, 4, link_bpp, desired_bpp, with_desired);
  }

  double minimum;
  double cap;
  if (output_format == DML_OUTPUT_420) {
    minimum = 6;
    cap = 1.5 * dsc_input_bpc;
  } else if (output_format == DML_OUTPUT_N422) {
    minimum = 7;
    cap = 2.0 * dsc_input_bpc;
  } else {
    // S422 is handled like 4:4:4 under DSC; only N422 has limits of its own.
    minimum = 8;
    cap = 3.0 * dsc_input_bpc;
  }
  // One sixteenth is the DSC step, so here the cap stays one step below the uncompressed size: 8
  // bits per component in 4:4:4 gives 23.9375, not 24.
  if (with_desired) cap -= 1.0 / 16;
  if (!with_desired || desired_bpp == 0) {
    if (link_bpp < minimum) return 0;
    if (link_bpp >= cap) return cap;
    // Rounds down to a sixteenth so the link is not exceeded: 12.3 * 16 is 196.8, and 196 / 16 is
    // 12.25.
    return floor_g(16 * link_bpp, 1) / 16;
  }
  // A desired rate outside the range or above the link is refused, not clamped.
  if (link_bpp < minimum || desired_bpp < minimum || desired_bpp > cap || link_bpp < desired_bpp)
    return 0;
  return desired_bpp;
}

// Returns the source lines to prefetch: whole swaths plus the part of a swath the scaler's first
// fill can reach into. With vratio 1, 4 taps and 8-line swaths the fill is 3, the swath count is
// ceil(2 / 8) + 1 = 2, the partial swath is 1 line and the result is 17.
double prefetch_source_lines(bool interlace, bool ptoi, double vratio, double vtaps,
                             uint32_t swath_height, double* vinit_pre_fill,
                             uint32_t* max_num_swath) {
  // Interlaced output adds half a vratio to the fill, unless ptoi is set.
  if (ptoi)
    *vinit_pre_fill = floor_g((vratio + vtaps + 1) / 2.0, 1);
  else
    *vinit_pre_fill = floor_g((vratio + vtaps + 1 + (interlace ? 1 : 0) * 0.5 * vratio) / 2.0, 1);
  *max_num_swath = dml_to_u32(ceil_g((*vinit_pre_fill - 1.0) / swath_height, 1) + 1.0);

  const int32_t pre_fill = dcn_bw_trunc_i32(*vinit_pre_fill);
  const int32_t height = static_cast<int32_t>(swath_height);
  int32_t partial = 0;
  // A swath height of 0 would make the integer remainder divide by zero; the partial swath then
  // stays at the minimum of 1 set below.
  if (height != 0) {
    // A fill of 1 would make pre_fill - 2 negative, so one swath height is added first: with
    // 8-line swaths the remainder is 7.
    if (*vinit_pre_fill > 1.0)
      partial = (pre_fill - 2) % height;
    else
      partial = (pre_fill + height - 2) % height;
  }
  if (partial < 1) partial = 1;
  return static_cast<double>(*max_num_swath) * swath_height + partial;
}

// Takes the larger of a horizontal and a vertical filter cost per plane, then the larger of the
// planes. With vratio 0.5, r is 2, and a width of 1920 gives q = 480; 4 vertical taps then cost 4
// * 2 * 480 + 2 * (1 + 4) = 3850. The ratios are divisors and must not be zero.
double writeback_delay(int32_t wb_pixel_format, double wb_htaps_luma, double wb_vtaps_luma,
                       double wb_hratio, double wb_vratio, double wb_htaps_chroma,
                       double wb_vtaps_chroma, double wb_dst_width) {
  const double r = ceil_g(1.0 / wb_vratio, 1);
  const double q = ceil_g(wb_dst_width / 4.0, 1);
  const double luma = max2(ceil_g(wb_htaps_luma / 4.0, 1) / wb_hratio,
                           wb_vtaps_luma * r * q + r * (ceil_g(wb_vtaps_luma / 4.0, 1) + 4));
  // Format 1 needs only the luma result. In the other formats chroma runs at twice the luma
  // ratios.
  if (wb_pixel_format == 1) return luma;
  const double rc = ceil_g(1.0 / (2 * wb_vratio), 1);
  const double chroma = max2(ceil_g(wb_htaps_chroma / 2.0, 1) / (2 * wb_hratio),
                             wb_vtaps_chroma * rc * q + rc * (ceil_g(wb_vtaps_chroma / 4.0, 1) + 4));
  return max2(luma, chroma);
}

// Works out the part of the schedule that does not depend on the scaler positions, so that
// prefetch_lines and prefetch_schedule_core start from the same numbers.
prefetch_terms prefetch_terms_of(const dml20_prefetch_in& in) {
  prefetch_terms t;
  t.pclk = in.pixel_clock;
  t.vupdate_offset_pix = dml_to_u32(ceil_g(in.htotal / 4.0, 1));
  t.repeater_delay = in.max_inter_dcn_tile_repeaters * (2.0 / in.dppclk + 3.0 / in.dispclk);
  // Cycle counts divided by their own clock give times; multiplying by the pixel clock turns them
  // into pixels. tsetup below converts the sum back into time.
  t.vupdate_width_pix = (14.0 / in.dcfclk_deep_sleep + 12.0 / in.dppclk + t.repeater_delay) * t.pclk;
  t.vready_offset_pix =
      max2(150.0 / in.dppclk, t.repeater_delay + 20.0 / in.dcfclk_deep_sleep + 10.0 / in.dppclk) *
      t.pclk;
  t.tsetup = (t.vupdate_offset_pix + t.vupdate_width_pix + t.vready_offset_pix) / t.pclk;
  t.line_time = in.htotal / t.pclk;
  const double line_time = t.line_time;
  t.tdm = in.dynamic_metadata_enable ? max2(0.0, in.urgent_extra_latency - in.tcalc) : 0;

  const double levels = in.page_table_levels;
  // tno_bw is the part of the prefetch time in which no data is counted as moving; it is later
  // subtracted from the time available for bandwidth.
  if (in.vm_enable) {
    if (in.page_table_levels == 4)
      t.tno_bw = in.urgent_extra_latency + in.urgent_latency;
    else if (in.page_table_levels == 3)
      t.tno_bw = in.urgent_extra_latency;
    else
      t.tno_bw = 0;
  } else {
    t.tno_bw = in.dcc_enable ? line_time : line_time / 4;
  }
  const double tno_bw = t.tno_bw;

  t.row_bytes = static_cast<double>(in.meta_row_byte) + in.pixel_pte_bytes_per_row;
  // Chroma uses half the luma swath width, and its bytes per pixel are rounded up to an even
  // number.
  t.pixel_bytes =
      in.prefetch_source_lines_y * in.swath_width_y * ceil_g(in.bytes_per_pixel_det_y, 1) +
      in.prefetch_source_lines_c * in.swath_width_y / 2 * ceil_g(in.bytes_per_pixel_det_c, 2);
  const double row_bytes = t.row_bytes;
  const double pixel_bytes = t.pixel_bytes;

  // The one-to-one schedule fetches one source line per output line, so the plane with more lines
  // sets the time.
  const double tsw_oto = max2(in.prefetch_source_lines_y, in.prefetch_source_lines_c) * line_time;
  const double bw_oto = (row_bytes + pixel_bytes) / tsw_oto;
  double tvm_oto;
  if (in.vm_enable)
    tvm_oto = max2(tno_bw + in.pde_and_meta_pte_bytes_frame / bw_oto,
                   max2(in.urgent_extra_latency + in.urgent_latency * (levels - 1), line_time / 4.0));
  else
    tvm_oto = line_time / 4.0;
  double tr0_oto;
  if (in.vm_enable || in.dcc_enable)
    tr0_oto = max2(row_bytes / bw_oto,
                   max2(in.urgent_latency, max2(line_time - tvm_oto, line_time / 4.0)));
  else
    tr0_oto = line_time - tvm_oto;
  // With VM and DCC both off, the first two times are a quarter and three quarters of a line, so
  // 17 source lines give 18 lines.
  t.dst_y_oto = (tvm_oto + tr0_oto + tsw_oto) / line_time;
  return t;
}

// Returns the smaller of the one-to-one schedule and the lines left between vstartup and the
// scaler output.
double prefetch_lines(const prefetch_line_inputs& in, const prefetch_terms& t, double dst_x_after_scaler,
                      double dst_y_after_scaler) {
  // Of the calculation wait and the remote flip delay only the longer one counts. The horizontal
  // position is turned into lines: 2 lines and 550 pixels of a 2200-pixel total take off 2.25.
  const double dst_y_prefetch_equ =
      in.vstartup - max2(in.tcalc + in.twait, in.xfc_remote_surface_flip_delay) / t.line_time -
      (t.tsetup + t.tdm) / t.line_time - (dst_y_after_scaler + dst_x_after_scaler / in.htotal);
  return quarter_lines(min2(t.dst_y_oto, dst_y_prefetch_equ));
}

// Returns true on failure, not on success. A failed check does not return early; the calculation
// runs on, and the results are cleared at the end.
bool prefetch_schedule_core(const dml20_prefetch_in& in, double dst_x_after_scaler,
                            double dst_y_after_scaler, bool with_dm_vstartup,
                            dml20_prefetch_out* out) {
  bool failed = false;
  const prefetch_terms t = prefetch_terms_of(in);

  out->vupdate_offset_pix = t.vupdate_offset_pix;
  out->vupdate_width_pix = t.vupdate_width_pix;
  out->vready_offset_pix = t.vready_offset_pix;
  const double tsetup = t.tsetup;
  const double line_time = t.line_time;

  if (in.dynamic_metadata_enable) {
    const double tdm_trans = in.dynamic_metadata_transmitted_bytes / 4.0 / in.dispclk;
    const double tdm_end = line_time;
    // A required line count of 0 selects half of the vertical blank as the lead time.
    double tdm_skew = in.dynamic_metadata_lines_before_active_required
                          ? in.dynamic_metadata_lines_before_active_required * line_time
                          : in.vblank * line_time / 2.0;
    if (in.interlace && !in.progressive_to_interlace_unit_in_opp) tdm_skew /= 2;
    const double needed =
        tsetup + in.twait + in.urgent_extra_latency + tdm_trans + tdm_end + tdm_skew;
    // The metadata must fit between vstartup and active. When it does not, the lines needed are
    // reported if with_dm_vstartup is set; without that flag the field is left untouched.
    if (in.vstartup * line_time < needed) {
      failed = true;
      if (with_dm_vstartup) out->vstartup_required_when_dm = needed / line_time;
    } else if (with_dm_vstartup) {
      out->vstartup_required_when_dm = 0;
    }
  } else if (with_dm_vstartup) {
    out->vstartup_required_when_dm = 0;
  }

  const double levels = in.page_table_levels;
  out->tno_bw = t.tno_bw;
  const double tno_bw = t.tno_bw;
  const double row_bytes = t.row_bytes;
  const double pixel_bytes = t.pixel_bytes;

  const double dst_y_prefetch = prefetch_lines(prefetch_line_inputs_of(in), t, dst_x_after_scaler, dst_y_after_scaler);
  out->destination_lines_for_prefetch = dst_y_prefetch;

  // One line or less is too short for a prefetch. With VM off tno_bw is at most one line time, so
  // this test also keeps the divisor below positive.
  if (dst_y_prefetch > 1) {
    // The row bytes count twice because two rows are fetched before active.
    const double bw = (in.pde_and_meta_pte_bytes_frame + 2 * row_bytes + pixel_bytes) /
                      (dst_y_prefetch * line_time - tno_bw);
    out->prefetch_bandwidth = bw;
    // With VM and DCC both off, a cursor or XFC still reserves a quarter line and the rest of that
    // line.
    const bool has_cursor_or_xfc = in.number_of_cursors > 0 || in.xfc_enabled;
    double tvm;
    if (in.vm_enable)
      tvm = max2(tno_bw + in.pde_and_meta_pte_bytes_frame / bw,
                 max2(in.urgent_extra_latency + in.urgent_latency * (levels - 1), line_time / 4.0));
    else
      tvm = has_cursor_or_xfc ? line_time / 4.0 : 0;
    double tr0;
    // The line_time - tvm term makes the VM and row phases last at least one full line together.
    if (in.vm_enable || in.dcc_enable)
      tr0 = max2(row_bytes / bw, max2(in.urgent_latency, max2(line_time - tvm, line_time / 4.0)));
    else
      tr0 = has_cursor_or_xfc ? line_time - tvm : 0;
    out->destination_lines_to_request_vm_in_vblank = quarter_lines(tvm / line_time);
    out->destination_lines_to_request_row_in_vblank = quarter_lines(tr0 / line_time);

    // The lines left for pixel data once the VM and row phases are taken off.
    double pixel_lines = dst_y_prefetch;
    if (in.number_of_cursors > 0 || in.vm_enable || in.dcc_enable)
      pixel_lines = dst_y_prefetch - (out->destination_lines_to_request_vm_in_vblank +
                                      out->destination_lines_to_request_row_in_vblank);

    if (pixel_lines > 0) {
      out->vratio_prefetch_y = max2(in.prefetch_source_lines_y / pixel_lines, 1.0);
      // Tall swaths must also arrive before the first fill runs out. With a fill of 5, two 8-line
      // swaths, 19 source lines and 4 lines left, the plain ratio is 4.75, but 16 / (4 - 1) = 5.33
      // wins. If the fill correction uses up all the lines, the schedule fails.
      if (in.swath_height_y > 4 && in.vinit_pre_fill_y > 3) {
        if (pixel_lines > (in.vinit_pre_fill_y - 3) / 2) {
          out->vratio_prefetch_y =
              max2(max2(in.prefetch_source_lines_y / pixel_lines,
                        in.max_num_swath_y * in.swath_height_y /
                            (pixel_lines - (in.vinit_pre_fill_y - 3) / 2)),
                   1.0);
        } else {
          failed = true;
          out->vratio_prefetch_y = 0;
        }
      }
      out->vratio_prefetch_c = max2(in.prefetch_source_lines_c / pixel_lines, 1.0);
      // Chroma depends on the swath height alone; a fill of 3 or less does not shorten its time.
      if (in.swath_height_c > 4) {
        if (pixel_lines > (in.vinit_pre_fill_c - 3) / 2) {
          out->vratio_prefetch_c =
              max2(max2(in.prefetch_source_lines_c / pixel_lines,
                        in.max_num_swath_c * in.swath_height_c /
                            (pixel_lines - (in.vinit_pre_fill_c - 3) / 2)),
                   1.0);
        } else {
          failed = true;
          out->vratio_prefetch_c = 0;
        }
      }
      // Uses the plain line ratios, not the vratios raised to at least 1. The final division by 2
      // accounts for chroma's half width.
      out->required_prefetch_pix_data_bw =
          in.dpp_per_plane *
          (in.prefetch_source_lines_y / pixel_lines * ceil_g(in.bytes_per_pixel_det_y, 1) +
           in.prefetch_source_lines_c / pixel_lines * ceil_g(in.bytes_per_pixel_det_c, 2) / 2) *
          in.swath_width_y / line_time;
    } else {
      failed = true;
    }
  } else {
    failed = true;
  }

  // Clears the results of a failed schedule so stale ratios are not used. The vupdate and vready
  // values, tno_bw and the metadata vstartup keep what was computed.
  if (failed) {
    out->prefetch_bandwidth = 0;
    out->destination_lines_to_request_vm_in_vblank = 0;
    out->destination_lines_to_request_row_in_vblank = 0;
    out->destination_lines_for_prefetch = 0;
    out->vratio_prefetch_y = 0;
    out->vratio_prefetch_c = 0;
    out->required_prefetch_pix_data_bw = 0;
  }
  return failed;
}

void flip_schedule(display_mode_lib* mode_lib, uint32_t page_table_levels, bool vm_enable,
                   double urgent_extra_latency, double urgent_latency,
                   double bandwidth_available_for_immediate_flip,
                   uint32_t total_immediate_flip_bytes, int32_t source_format,
                   double immediate_flip_bytes, double line_time, double vratio, double tno_bw,
                   uint32_t pde_and_meta_pte_bytes_frame, uint32_t meta_row_byte,
                   uint32_t pixel_pte_bytes_per_row, bool dcc_enable, uint32_t dpte_row_height,
                   uint32_t meta_row_height, double qual_row_bw, double* dst_y_per_vm_flip,
                   double* dst_y_per_row_flip, double* final_flip_bw,
                   bool* immediate_flip_supported) {
  if (is_420(source_format)) {
    *dst_y_per_vm_flip = 0;
    *dst_y_per_row_flip = 0;
    *final_flip_bw = qual_row_bw;
    *immediate_flip_supported = true;
    // 4:2:0 surfaces are reported as supported with no flip lines, and ImmediateFlipBW is left as
    // it was.
    return;
  }
  // Each surface gets bandwidth in proportion to its bytes: 1000 of 4000 bytes with 8000 available
  // gives 2000. The total must not be zero.
  const double flip_bw =
      bandwidth_available_for_immediate_flip * immediate_flip_bytes / total_immediate_flip_bytes;
  mode_lib->vba.ImmediateFlipBW[0] = flip_bw;
  const double row_bytes = static_cast<double>(meta_row_byte) + pixel_pte_bytes_per_row;

  // Same form as the VM phase of the prefetch, but with the flip bandwidth.
  double tvm = 0;
  if (vm_enable)
    tvm = max2(tno_bw + pde_and_meta_pte_bytes_frame / flip_bw,
               max2(urgent_extra_latency + urgent_latency * (page_table_levels - 1.0),
                    line_time / 4.0));
  double tr0 = 0;
  if (vm_enable || dcc_enable)
    tr0 = max2(row_bytes / flip_bw, max2(urgent_latency, line_time / 4.0));
  *dst_y_per_vm_flip = quarter_lines(tvm / line_time);
  *dst_y_per_row_flip = quarter_lines(tr0 / line_time);

  if (vm_enable)
    *final_flip_bw = max2(pde_and_meta_pte_bytes_frame / (*dst_y_per_vm_flip * line_time),
                          row_bytes / (tr0 * line_time));
  else if (row_bytes != 0)
    *final_flip_bw = row_bytes / (tr0 * line_time);
  else
    *final_flip_bw = 0;

  // A flip must finish within the shortest row the surface scans out; 128 lines at a vratio of 2
  // last 64 line times. With only VM or only DCC on, just that one's row height is read, as
  // vm_row_bytes leaves the other unset. The row phase counts twice in the check below, and the VM
  // and row phases must also stay under 8 and 16 lines.
  double min_row_time;
  if (vm_enable && !dcc_enable)
    min_row_time = dpte_row_height * line_time / vratio;
  else if (dcc_enable && !vm_enable)
    min_row_time = meta_row_height * line_time / vratio;
  else
    min_row_time = min2(dpte_row_height, meta_row_height) * line_time / vratio;

  *immediate_flip_supported = !(*dst_y_per_vm_flip >= 8 || *dst_y_per_row_flip >= 16 ||
                                tvm + 2 * tr0 > min_row_time);
}

// The higher the mode, the fewer events the wait covers. With a clock change of 20, self-refresh
// of 15 and urgent latency of 4, mode 0 waits 24, mode 1 waits 15 and any other mode waits 4.
double prefetch_wait_time(uint32_t prefetch_mode, double dram_clock_change_latency,
                          double urgent_latency, double sr_enter_plus_exit_time) {
  if (prefetch_mode == 0)
    return max2(dram_clock_change_latency + urgent_latency,
                max2(sr_enter_plus_exit_time, urgent_latency));
  if (prefetch_mode == 1) return max2(sr_enter_plus_exit_time, urgent_latency);
  return urgent_latency;
}

// Returns the delay in pixels. For 8 bits per component, two 960-pixel slices, 8 bpp and 4:4:4:
// initial is 512, ix 557, wx 320, ax 274 and l 1, so delay is 320 + 274 + 22 = 616 and the result
// is 1848. bpp must not be zero.
uint32_t dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width, uint32_t num_slices,
                           double bpp, int32_t output_format) {
  const uint32_t pixels_per_clock =
      (output_format == DML_OUTPUT_420 || output_format == DML_OUTPUT_N422) ? 2 : 1;
  const double initial_exact = 4096.0 / bpp / pixels_per_clock;
  // Rounds to the nearest whole number with halves going up: 12 bpp gives 341.33 and so 341.
  double initial = floor_g(initial_exact, 1);
  if (initial_exact - initial >= 0.5) initial = ceil_g(initial_exact, 1);
  const int32_t d = bits_per_component == 8 ? 81 : bits_per_component == 10 ? 89 : 113;
  const int32_t w = static_cast<int32_t>(slice_width / pixels_per_clock);
  const int32_t s = output_format == DML_OUTPUT_S422 ? 1 : 0;
  // A slice narrower than one clock's pixels has no encoder pipeline to fill.
  if (w <= 0) return 0;

  const int32_t ix = dcn_bw_trunc_i32(initial) + 45;
  // The width in groups of three, rounded up; p is the padding of the last group. A width of 100
  // gives 34 groups and a padding of 2.
  const int32_t wx = (w + 2) / 3;
  const int32_t p = 3 * wx - w;
  // Each whole line within the initial delay adds its padding again. The check above guarantees w
  // is at least 1, which the divisions by w and wx need.
  const int32_t l0 = ix / w;
  const int32_t a = ix + p * l0;
  const int32_t ax = (a + 2) / 3 + d + 6 + 1;
  const int32_t l = (ax + wx - 1) / wx;
  // One more cycle is added when the initial delay ends exactly at the end of a padded line.
  const int32_t stall = (ix % w == 0 && p != 0) ? 1 : 0;
  // Every slice after the first adds l lines of wx groups; with a single slice that term is 0.
  const int32_t delay = l * wx * (static_cast<int32_t>(num_slices) - 1) + ax + s + stall + 22;
  return static_cast<uint32_t>(delay * 3 * static_cast<int32_t>(pixels_per_clock));
}

}  // namespace dml20_common
}  // namespace orv

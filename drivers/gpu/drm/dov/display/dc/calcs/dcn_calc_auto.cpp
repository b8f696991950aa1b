// The stages of the DCN 1.0 bandwidth calculation, all on one working
// record: scaling ratios and taps, mode support over the six voltage
// states and two DISPCLK-to-DPPCLK ratios (formats, bandwidth, buffers,
// clocks, swaths, urgency, prefetch and the level decision), the display
// pipe configuration at the chosen level, and the final clocks,
// watermarks and VSTARTUP search.  Single-precision floating point: runs
// inside the caller's FPU section.
#include "drivers/gpu/drm/dov/display/dc/calcs/dcn_calcs.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"

namespace orv {

namespace {

// Flags in the working record hold these integer codes, not bools, which is why tests are spelled
// out as == kYes or == kNo.
constexpr int kYes = dcn_bw_yes;
constexpr int kNo = dcn_bw_no;

// These wrappers cast the helper results back to float, so intermediate values stay in single
// precision throughout the stages.
float fmin2(float a, float b) { return static_cast<float>(dcn_bw_min(a, b)); }
float fmax2(float a, float b) { return static_cast<float>(dcn_bw_max(a, b)); }
float fmax3(float a, float b, float c) { return static_cast<float>(dcn_bw_max3(a, b, c)); }
float fmax5(float a, float b, float c, float d, float e) {
  return static_cast<float>(dcn_bw_max5(a, b, c, d, e));
}
// Rounds up to a multiple of g, whole numbers by default. fceil(2.67f, 2) gives 4, the form used
// for chroma bytes per pixel.
float fceil(float x, float g = 1) { return static_cast<float>(dcn_bw_ceil_to_granularity(x, g)); }
float ffloor(float x, float g = 1) { return static_cast<float>(dcn_bw_floor_to_granularity(x, g)); }
float fmod2(float a, float b) { return static_cast<float>(dcn_bw_mod(a, b)); }
// Rounds a line count to the nearest quarter: 0.3 becomes floor(1.7) / 4 = 0.25 and 0.4 becomes
// floor(2.1) / 4 = 0.5.
float quarter_lines(float x) { return ffloor(4 * (x + 0.125f)) / 4; }

// True for the two 4:2:0 formats, whose chroma is a second surface of half the width and half the
// height. Other formats leave their chroma fields at zero, and later formulas rely on that.
bool two_plane(int fmt) { return fmt == dcn_bw_yuv420_sub_8 || fmt == dcn_bw_yuv420_sub_10; }
bool linear(int sw) { return sw == dcn_bw_sw_linear; }
// A range test on the enum values, so it depends on the declaration order of the swizzle modes; a
// mode inserted between the two ends would be counted in. tile_64k and second_family depend on the
// order in the same way.
bool first_family_tiled(int sw) { return sw >= dcn_bw_sw_4_kb_d && sw <= dcn_bw_sw_var_d_x; }
bool second_family(int sw) {
  return (sw >= dcn_bw_sw_4_kb_s && sw <= dcn_bw_sw_64_kb_s_x) || sw == dcn_bw_sw_var_s ||
         sw == dcn_bw_sw_var_s_x;
}
bool tile_4k(int sw) {
  return sw == dcn_bw_sw_4_kb_d || sw == dcn_bw_sw_4_kb_d_x || sw == dcn_bw_sw_4_kb_s ||
         sw == dcn_bw_sw_4_kb_s_x;
}
bool tile_64k(int sw) {
  return (sw >= dcn_bw_sw_64_kb_d && sw <= dcn_bw_sw_64_kb_d_x) ||
         (sw >= dcn_bw_sw_64_kb_s && sw <= dcn_bw_sw_64_kb_s_x);
}
bool tile_256k(int sw) {
  return sw == dcn_bw_sw_var_d || sw == dcn_bw_sw_var_d_x || sw == dcn_bw_sw_var_s ||
         sw == dcn_bw_sw_var_s_x;
}

// The 10-bit 4:2:0 figures are the default branch, so any unlisted format code is treated as
// 10-bit 4:2:0. Those fractions are real averages; code that needs whole bytes rounds them up to 2
// for luma and 4 for chroma.
void bytes_per_pixel(int fmt, float* y, float* c) {
  switch (fmt) {
    case dcn_bw_rgb_sub_64: *y = 8; *c = 0; break;
    case dcn_bw_rgb_sub_32: *y = 4; *c = 0; break;
    case dcn_bw_rgb_sub_16: *y = 2; *c = 0; break;
    case dcn_bw_yuv420_sub_8: *y = 1; *c = 2; break;
    default: *y = 1.3333334f; *c = 2.6666667f; break;
  }
}

// Pixels divided by MHz gives microseconds: 2200 / 148.5 is about 14.8 us for a 1080p line at 60
// Hz. The pixel clock must not be zero.
float line_time(const dcn_calc_vars* v, int k) { return v->htotal[k] / v->pixel_clock_mhz[k]; }

// Usable return bandwidth for one DCFCLK and one fabric bandwidth: the
// bus and fabric limit, reduced where DCC metadata traffic stalls returns;
// then the same adjustments again against the raw fabric limit.
float return_bandwidth(const dcn_calc_vars* v, float dcfclk, float bandwidth, bool any_dcc, float* work_bw,
                       float* work_ratio) {
  // With W in bytes per clock and dcfclk in MHz, W * dcfclk is in MB/s, while the bandwidth
  // argument is in GB/s and so is multiplied by 1000. For W = 64, 600 MHz, 40 GB/s and 80 percent
  // usable, the limit is min(38400, 32000) = 32000.
  const float W = v->return_bytes_per_clock;
  const float U = v->urgent_wait_us;
  const float B = (v->reorder_buffer_kb - v->pixel_chunk_kb) * 1024;
  float R = fmin2(W * dcfclk, bandwidth * 1000 * v->usable_bandwidth_percent / 100);
  float result = R;
  float q = 0;
  // The result only ever goes down. Without DCC neither adjustment applies, so the second pass
  // changes just the two recorded work values and the derated limit from the first pass is
  // returned.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) R = fmin2(W * dcfclk, bandwidth * 1000);
    // Besides selecting the case, this test keeps R - W * dcfclk / 4 positive, and that difference
    // is a divisor in the next line.
    if (any_dcc && R > W * dcfclk / 4)
      result = fmin2(result, (1 - U / (U + B / (R - W * dcfclk / 4))) * 4 * R);
    q = U * dcfclk * 2 * W / (R * U + B);
    if (any_dcc && q > 1 && q < 4)
      result = fmin2(result, U * dcfclk * W * B * 4 * R / static_cast<float>(dcn_bw_pow(R * U + B, 2)));
  }
  *work_bw = R;
  *work_ratio = q;
  // This is the value to use; *work_bw holds the R of the second pass, which has no
  // usable-percentage derating and can be larger.
  return result;
}

// Request-block geometry and swath heights of one plane.
struct plane_geometry {
  // The chroma members stay zero for single-plane formats, and swath_bytes takes max_c == 0 as the
  // sign that there is no chroma.
  float bpp_y, bpp_c;
  float block_lines_y, block_pixels_y, block_lines_c, block_pixels_c;
  float max_y, max_c, min_y, min_c, max_swath_width;
};

// Works out the 256-byte request block first, then the swath heights from it. Mode support and the
// pipe configuration both call this, so the two stages choose from the same maximum and minimum
// swaths.
plane_geometry geometry_of(const dcn_calc_vars* v, int k) {
  plane_geometry g{};
  const int fmt = v->pixel_format_code[k];
  const int sw = v->surface_mode_code[k];
  const bool horz = v->scan_direction[k] == dcn_bw_hor;
  bytes_per_pixel(fmt, &g.bpp_y, &g.bpp_c);
  if (!two_plane(fmt)) {
    g.block_lines_y = linear(sw) ? 1 : (fmt == dcn_bw_rgb_sub_64 ? 4 : 8);
    // Lines times pixels times rounded-up bytes always makes 256: a tiled 32-bit surface has 8
    // lines of 256 / 4 / 8 = 8 pixels, and a linear one has 1 line of 64 pixels.
    g.block_pixels_y = 256 / fceil(g.bpp_y) / g.block_lines_y;
  } else {
    g.block_lines_y = linear(sw) ? 1 : (fmt == dcn_bw_yuv420_sub_8 ? 16 : 8);
    g.block_lines_c = linear(sw) ? 1 : 8;
    g.block_pixels_y = 256 / fceil(g.bpp_y) / g.block_lines_y;
    // Chroma bytes are rounded up to an even number: 10-bit chroma of 2.67 bytes counts as 4,
    // giving blocks of 256 / 4 / 8 = 8 pixels by 8 lines.
    g.block_pixels_c = 256 / fceil(g.bpp_c, 2) / g.block_lines_c;
  }
  // A swath is as deep as one block across the scan. With vertical scan that depth runs along the
  // surface's x axis, so the block's pixel width takes the place of its line count.
  g.max_y = horz ? g.block_lines_y : g.block_pixels_y;
  g.max_c = horz ? g.block_lines_c : g.block_pixels_c;
  // The minimum heights are the fallback when full swaths do not fit in half the DET. The flag
  // says whether luma and chroma may shrink separately; without it, both planes of a horizontally
  // scanned tiled surface are halved together.
  const bool indep = v->independent_420_swath_heights == kYes;
  if (!two_plane(fmt)) {
    if (linear(sw)) {
      g.min_y = g.max_y; g.min_c = g.max_c; g.max_swath_width = 8192;
    } else if (fmt == dcn_bw_rgb_sub_64 && second_family(sw) && horz) {
      g.min_y = g.max_y; g.min_c = g.max_c; g.max_swath_width = 5120;
    } else {
      // Half-height swaths are allowed here, so 8 lines become 4 for a 32-bit tiled surface. The
      // two branches above keep the full height as the minimum, leaving them no smaller swath to
      // fall back to.
      g.min_y = g.max_y / 2; g.min_c = g.max_c; g.max_swath_width = 5120;
    }
  } else {
    if (linear(sw)) {
      g.min_y = g.max_y; g.min_c = g.max_c; g.max_swath_width = 8192;
    } else if (fmt == dcn_bw_yuv420_sub_8 && horz) {
      // 8-bit 4:2:0 always halves luma, which has the 16-line blocks; chroma stays at full height
      // if the planes are independent. The 10-bit branch below is the mirror image: chroma is
      // always halved and luma only when they are tied.
      g.min_y = g.max_y / 2; g.min_c = indep ? g.max_c : g.max_c / 2; g.max_swath_width = 5120;
    } else if (fmt == dcn_bw_yuv420_sub_10 && horz) {
      g.min_y = indep ? g.max_y : g.max_y / 2; g.min_c = g.max_c / 2; g.max_swath_width = 5120;
    } else {
      g.min_y = g.max_y; g.min_c = g.max_c; g.max_swath_width = 5120;
    }
  }
  return g;
}

// Rounded-up bytes of a luma and a chroma swath of the given width at the
// maximum heights.
void swath_bytes(const dcn_calc_vars* v, int k, const plane_geometry& g, float width, float* gran_y,
                 float* bytes_y, float* gran_c, float* bytes_c) {
  *gran_y = 256 / fceil(g.bpp_y) / g.max_y;
  *bytes_y = (fceil(width - 1, *gran_y) + *gran_y) * g.bpp_y * g.max_y;
  *bytes_c = 0;
  *gran_c = 0;
  // Both planes use the same worst case for alignment: width - 1 rounded up to a block, plus one
  // more block. A tiled 32-bit luma swath 1920 wide counts as 1928 pixels, so 1928 * 4 * 8 = 61696
  // bytes. Chroma uses half the width.
  if (g.max_c > 0) {
    *gran_c = 256 / fceil(g.bpp_c, 2) / g.max_c;
    *bytes_c = (fceil(width / 2 - 1, *gran_c) + *gran_c) * g.bpp_c * g.max_c;
  }
  // The fractional 10-bit sizes are rounded up to whole 256-byte requests, with one further
  // request added for each plane.
  if (v->pixel_format_code[k] == dcn_bw_yuv420_sub_10) {
    *bytes_y = fceil(*bytes_y, 256) + 256;
    *bytes_c = fceil(*bytes_c, 256) + 256;
  }
}

// Page-table and metadata sizes of one plane; out[0..10] luma, out[11..22]
// chroma (with the chroma macro tile width last).
struct meta_sizes {
  // Each is the sum of luma and chroma; the split per plane is kept only in the scratch array.
  float pte_row_bytes, meta_pte_bytes, meta_row_bytes;
};

// Bytes of page-table and DCC metadata that must be fetched for one row of requests, plus the
// metadata's own page-table entries. Pure apart from scratch, which callers reuse for each plane,
// so it ends up describing the last plane only.
meta_sizes meta_of(const dcn_calc_vars* v, int k, float block_lines_y, float block_lines_c, float bpp_y,
                   float bpp_c, float vw, float vh, float* scratch) {
  meta_sizes out{};
  const int sw = v->surface_mode_code[k];
  const bool horz = v->scan_direction[k] == dcn_bw_hor;
  const bool pte = v->page_tables_on == kYes;
  for (int c = 0; c < 2; ++c) {
    // Single-plane formats stop after luma, leaving the upper scratch slots as an earlier plane
    // left them.
    if (c == 1 && !two_plane(v->pixel_format_code[k])) break;
    const float lines = c ? block_lines_c : block_lines_y;
    const float bpp = c ? fceil(bpp_c, 2) : fceil(bpp_y);
    const float w = c ? vw / 2 : vw;
    const float h = c ? vh / 2 : vh;
    float* s = scratch + (c ? 11 : 0);
    float meta_pte = 0, meta_row = 0;
    if (v->dcc_on[k] == kYes) {
      // One metadata request spans eight blocks in height. With 8-line blocks at 4 bytes per pixel
      // that is 64 lines by 16384 / 4 / 64 = 64 pixels.
      const float req_h = lines * 8;
      const float req_w = 16384 / bpp / req_h;
      const float surf_w = fceil(w - 1, req_w) + req_w;
      const float surf_h = fceil(h - 1, req_h) + req_h;
      // For a 1920 by 1080 plane of that kind the padded surface is 1984 by 1152, which needs
      // 35712 metadata bytes. The ceiling gives 1, plus 1, times 64 makes 128 bytes of page-table
      // entries.
      if (pte) meta_pte = (fceil((bpp * surf_h * surf_w / 256 - 4096) / 8 / 4096) + 1) * 64;
      // The row runs along the scan: 4 * 1984 * 64 / 256 = 1984 bytes for the same plane scanned
      // horizontally.
      meta_row = bpp * (horz ? surf_w * req_h : surf_h * req_w) / 256;
      s[0] = req_h; s[1] = req_w; s[2] = surf_w; s[3] = surf_h;
    }
    s[4] = meta_pte;
    s[5] = meta_row;
    float pte_row = 0;
    if (pte) {
      // The initial values are those used for linear surfaces, since none of the tile tests below
      // matches them. tile_bytes is only recorded in scratch and does not affect the sizes.
      float tile_bytes = 256, tile_h = 1, group_h;
      if (tile_4k(sw)) { tile_bytes = 4096; tile_h = lines * 4; }
      else if (tile_64k(sw)) { tile_bytes = 65536; tile_h = lines * 16; }
      else if (tile_256k(sw)) { tile_bytes = 262144; tile_h = lines * 32; }
      // The largest tiles are fetched in groups of half a tile height, the others in groups of a
      // full tile height.
      group_h = tile_256k(sw) ? lines * 16 : tile_h;
      // Pixels covered by one 64-byte request of eight entries for 4 KB pages. In 64 KB tiles with
      // 8-line blocks at 4 bytes, group_h is 128, so a request covers 4096 / 4 / 128 * 8 = 64
      // pixels.
      const float per_req = 4096 / bpp / group_h * 8;
      float requests;
      if (linear(sw)) {
        // Linear surfaces fetch entries for a power-of-two batch of lines, as many as the PTE
        // buffer covers but no more than 128. If one request covers 8192 pixels, 42 requests and a
        // width of 1920 give 179 lines, so the batch is 128.
        const float exp2 = ffloor(static_cast<float>(dcn_bw_log(per_req * v->pte_buffer_requests / w, 2)));
        requests = (fmin2(128, static_cast<float>(dcn_bw_pow(2, exp2))) * w - 1) / per_req;
      } else if (horz) {
        requests = (w - 1) / per_req;
      } else {
        requests = (h - 1) / group_h;
      }
      // The extra request covers a row that does not start on a request boundary. For 1920 pixels
      // at 64 per request this is (30 + 1) * 64 = 1984 bytes.
      pte_row = (fceil(requests) + 1) * 64;
      s[6] = tile_bytes; s[7] = tile_h; s[8] = group_h; s[9] = per_req;
    }
    s[10] = pte_row;
    out.pte_row_bytes += pte_row;
    out.meta_pte_bytes += meta_pte;
    out.meta_row_bytes += meta_row;
  }
  return out;
}

// Prefill of one plane: lines, swaths and source lines to prefetch.
void prefill_of(float v_scale, float v_taps, float interlaced, float swath, float* prefill_raw, float* lines,
                float* swaths, float* partial, float* src_lines) {
  *prefill_raw = (v_scale + v_taps + 1 + v_scale * interlaced / 2) / 2;
  *lines = ffloor(*prefill_raw);
  *swaths = fceil((*lines - 1) / swath) + 1;
  *partial = fmax2(1, fmod2(*lines > 1 ? *lines - 2 : *lines + swath - 2, swath));
  *src_lines = *partial + *swaths * swath;
}

// How many times faster than one source line per line time the prefetch must run. Without any
// lines for data it returns 999999, which is over the limit of 4 and so fails the ratio checks of
// the callers.
float prefetch_ratio(float src_lines, float data_lines, float swath, float prefill_lines, float prefill_swaths) {
  if (data_lines <= 0) return 999999;
  float r = src_lines / data_lines;
  // Taller swaths must also arrive whole, in a window that shrinks as the prefill grows. With 17
  // source lines, 8 data lines, 3 prefill lines and 2 swaths of 8, the ratio is max(17 / 8, 16 /
  // 8) = 2.125.
  if (swath > 4) {
    const float h = data_lines - (prefill_lines - 3) / 2;
    r = h > 0 ? fmax2(src_lines / data_lines, swath * prefill_swaths / h) : 999999;
  }
  return r;
}

}  // namespace

// Must run before mode support, which reads the ratios and taps set here. A ratio is source over
// destination, so 3840 shown in 1920 is 2 and values above 1 mean downscaling.
void dcn_bw_calc_scaling_and_taps(dcn_calc_vars* v) {
  for (int k = 0; k < v->plane_count && k < kDcnCalcPlanes; ++k) {
    const bool horz = v->scan_direction[k] == dcn_bw_hor;
    if (v->independent_hv_ratio == kYes) {
      if (horz) {
        v->h_scale[k] = v->viewport_width[k] / v->dest_width[k];
        v->v_scale[k] = v->viewport_height[k] / v->dest_height[k];
      } else {
        // With vertical scan the surface is turned, so its height feeds the horizontal axis and
        // its width the vertical one.
        v->h_scale[k] = v->viewport_height[k] / v->dest_width[k];
        v->v_scale[k] = v->viewport_width[k] / v->dest_height[k];
      }
    } else {
      // When the axes may not differ, the larger ratio wins for both, so the stricter axis sets
      // the load: 2 and 1.5 become 2 and 2.
      const float s = horz ? fmax2(v->viewport_width[k] / v->dest_width[k], v->viewport_height[k] / v->dest_height[k])
                           : fmax2(v->viewport_height[k] / v->dest_width[k], v->viewport_width[k] / v->dest_height[k]);
      v->h_scale[k] = s;
      v->v_scale[k] = s;
    }
    // A field shows only every other line, so the vertical ratio doubles. It has to happen before
    // the taps are chosen, because they depend on the final ratio.
    if (v->interlaced[k] == 1) v->v_scale[k] = 2 * v->v_scale[k];
    if (v->underscanned[k] == 1) {
      v->h_scale[k] = v->h_scale[k] * v->underscan_scale;
      v->v_scale[k] = v->v_scale[k] * v->underscan_scale;
    }
  }
  for (int k = 0; k < v->plane_count && k < kDcnCalcPlanes; ++k) {
    // Downscaling uses two taps per source pixel step up to the limit, so a ratio of 2.5 asks for
    // 2 * 3 = 6. Upscaling always gets 4, and an exact 1 gets a single tap.
    auto taps_for = [](float scale, float limit) -> float {
      if (scale > 1) return fmin2(limit, 2 * fceil(scale));
      if (scale < 1) return 4;
      return 1;
    };
    v->work_h_taps = taps_for(v->h_scale[k], v->h_taps_limit);
    v->work_v_taps = taps_for(v->v_scale[k], v->v_taps_limit);
    const bool two = two_plane(v->pixel_format_code[k]);
    // With the override the caller's taps are used unchanged; mode support still rejects them
    // later if a ratio is larger than its taps.
    if (v->taps_source == dcn_bw_override) {
      v->h_taps[k] = v->scaler_h_taps[k];
      v->v_taps[k] = v->scaler_v_taps[k];
      if (two) {
        v->h_taps_c[k] = v->scaler_h_taps_c[k];
        v->v_taps_c[k] = v->scaler_v_taps_c[k];
      }
    } else {
      v->h_taps[k] = v->work_h_taps;
      v->v_taps[k] = v->work_v_taps;
      if (two) {
        v->h_taps_c[k] = v->work_h_taps;
        v->v_taps_c[k] = v->work_v_taps;
      }
    }
    // Zero chroma taps for RGB, even with the override, keep values left from an earlier 4:2:0
    // plane out of later formulas.
    if (v->pixel_format_code[k] == dcn_bw_rgb_sub_64 || v->pixel_format_code[k] == dcn_bw_rgb_sub_32 ||
        v->pixel_format_code[k] == dcn_bw_rgb_sub_16) {
      v->h_taps_c[k] = 0;
      v->v_taps_c[k] = 0;
    }
  }
}

// Needs the level_* results of mode support. It settles the clock ratio, the DPPs per plane and
// the swath heights, which the clocks and watermarks stage then takes as given.
void dcn_bw_calc_display_pipe_configuration(dcn_calc_vars* v) {
  const int n = v->plane_count < kDcnCalcPlanes ? v->plane_count : kDcnCalcPlanes;
  v->dpps_ratio_one = 0;
  v->dpps_ratio_two = 0;
  for (int k = 0; k < n; ++k) {
    v->dpps_ratio_one = v->dpps_ratio_one + v->level_dpps_by_ratio[0][k];
    v->dpps_ratio_two = v->dpps_ratio_two + v->level_dpps_by_ratio[1][k];
  }
  // A ratio that alone meets its clock wins. On a tie, ratio 1 is taken if ratio 2 needs more
  // DPPs, or as many with at least double the DISPCLK: 300 against 600 gives ratio 1, while 300
  // against 500 gives ratio 2.
  const int ok1 = v->level_clock_ok_by_ratio[0];
  const int ok2 = v->level_clock_ok_by_ratio[1];
  if (ok1 == kYes && ok2 == kNo) {
    v->clock_ratio = 1;
  } else if (ok1 == ok2 && (v->dpps_ratio_two > v->dpps_ratio_one ||
                            (v->dpps_ratio_two == v->dpps_ratio_one &&
                             v->level_dispclk_by_ratio[1] / 2 >= v->level_dispclk_by_ratio[0]))) {
    v->clock_ratio = 1;
  } else {
    v->clock_ratio = 2;
  }
  for (int k = 0; k < n; ++k) {
    // clock_ratio is 1 or 2 and the tables start at 0, hence the minus 1.
    v->dpps[k] = v->level_dpps_by_ratio[v->clock_ratio - 1][k];
    const plane_geometry g = geometry_of(v, k);
    // A record of the last plane's geometry; the loop overwrites it for each plane.
    float* c = v->work_config;
    c[0] = g.bpp_y; c[1] = g.bpp_c; c[2] = g.block_lines_y; c[3] = g.block_pixels_y;
    c[4] = g.block_lines_c; c[5] = g.block_pixels_c; c[6] = g.max_y; c[7] = g.max_c;
    c[8] = g.min_y; c[9] = g.min_c;
    const float width =
        (v->scan_direction[k] == dcn_bw_hor ? v->viewport_width[k] : v->viewport_height[k]) / v->dpps[k];
    c[10] = width;
    float gy, by, gc, bc;
    swath_bytes(v, k, g, width, &gy, &by, &gc, &bc);
    // Only half the DET may be taken by one swath pair, so the next one can be fetched while this
    // one is read. A swath of 61696 bytes fits if det_kb is 164, as half of that is 83968;
    // otherwise the minimum heights apply.
    if (v->det_kb * 1024 / 2 >= by + bc) {
      v->swath_lines_y[k] = g.max_y;
      v->swath_lines_c[k] = g.max_c;
    } else {
      v->swath_lines_y[k] = g.min_y;
      v->swath_lines_c[k] = g.min_c;
    }
  }
}

// Needs the ratios and taps from the scaling stage. Every check writes its own flag and carries on
// after a failure; the flags are combined near the end for each state and ratio. A negative plane
// count is treated as zero, and extra planes are ignored.
void dcn_bw_calc_mode_support(dcn_calc_vars* v) {
  const int n = v->plane_count < kDcnCalcPlanes ? (v->plane_count > 0 ? v->plane_count : 0) : kDcnCalcPlanes;

  // 1. Scaling.
  v->scaling_ok = kYes;
  for (int k = 0; k < n; ++k) {
    // Each ratio must stay within the scaler's limit and must not exceed its tap count. Chroma has
    // half the resolution, so half the ratio is compared with the chroma taps.
    if (v->h_scale[k] > v->h_ratio_limit || v->v_scale[k] > v->v_ratio_limit || v->h_scale[k] > v->h_taps[k] ||
        v->v_scale[k] > v->v_taps[k] ||
        (two_plane(v->pixel_format_code[k]) &&
         (v->h_scale[k] / 2 > v->h_taps_c[k] || v->v_scale[k] / 2 > v->v_taps_c[k])))
      v->scaling_ok = kNo;
  }
  // 2. Formats.
  v->format_ok = kYes;
  for (int k = 0; k < n; ++k) {
    const int sw = v->surface_mode_code[k];
    // Linear surfaces cannot be scanned vertically, and the first tiling family is accepted only
    // with 64-bit pixels. One bad plane rejects the whole mode.
    if ((linear(sw) && v->scan_direction[k] == dcn_bw_vert) ||
        (first_family_tiled(sw) && v->pixel_format_code[k] != dcn_bw_rgb_sub_64))
      v->format_ok = kNo;
  }
  // 3-5. Swath width, bytes per pixel and bandwidths.
  v->total_read_gbps = 0;
  v->total_write_gbps = 0;
  v->any_dcc = kNo;
  for (int k = 0; k < n; ++k) {
    v->full_swath_width[k] = v->scan_direction[k] == dcn_bw_hor ? v->viewport_width[k] : v->viewport_height[k];
    bytes_per_pixel(v->pixel_format_code[k], &v->bytes_per_pixel_y[k], &v->bytes_per_pixel_c[k]);
    const float lt = line_time(v, k);
    // Bytes per line time in MB/s. Chroma has half the width and half the line rate, hence the two
    // factors of 0.5. A 32-bit 1920-wide unscaled plane with a line time of 14.8 us reads 4 * 1920
    // / 14.8, about 518 MB/s.
    v->plane_read_bw[k] = (fceil(v->bytes_per_pixel_c[k], 2) * 0.5f * v->v_scale[k] * 0.5f +
                           fceil(v->bytes_per_pixel_y[k]) * v->v_scale[k]) *
                          v->full_swath_width[k] / lt;
    v->total_read_gbps = v->total_read_gbps + v->plane_read_bw[k] / 1000;
    v->plane_write_bw[k] = 0;
    // Writeback costs 4 bytes per pixel for 4:4:4 and 1.5 for other encodings; planes with another
    // output kind write nothing.
    if (v->output_kind[k] == dcn_bw_writeback)
      v->plane_write_bw[k] = v->dest_width[k] / lt * (v->output_encoding[k] == dcn_bw_444 ? 4 : 1.5f);
    v->total_write_gbps = v->total_write_gbps + v->plane_write_bw[k] / 1000;
    // Must be known for the full set of planes before the return bandwidth below, since a single
    // DCC plane lowers it for everyone.
    if (v->dcc_on[k] == kYes) v->any_dcc = kYes;
  }
  v->total_bandwidth_gbps = v->total_read_gbps + v->total_write_gbps;

  // 6-7. Return bandwidth and bandwidth support per state.
  for (int s = 0; s < kDcnCalcStates; ++s) {
    v->state_return_bw[s] = return_bandwidth(v, v->state_dcfclk[s], v->state_bandwidth[s], v->any_dcc == kYes,
                                             &v->work_return_bw, &v->work_return_ratio);
    // Two separate limits: the return path has to carry the reads, while the derated fabric has to
    // carry reads and writes together.
    v->state_bandwidth_ok[s] =
        (v->state_return_bw[s] >= v->total_read_gbps * 1000 &&
         v->state_bandwidth[s] * 1000 * v->usable_bandwidth_percent / 100 >= v->total_bandwidth_gbps * 1000)
            ? kYes
            : kNo;
  }
  // 8. Writeback latency.
  v->writeback_latency_ok = kYes;
  for (int k = 0; k < n; ++k) {
    if (v->output_kind[k] != dcn_bw_writeback) continue;
    // The output rate in pixels per microsecond, compared with what the writeback buffers can
    // absorb while memory stays away for writeback_wait_us.
    const float p = v->dest_width[k] / line_time(v, k);
    if (v->output_encoding[k] == dcn_bw_444 &&
        p * 4 > (v->writeback_luma_kb + v->writeback_chroma_kb) * 1024 / v->writeback_wait_us)
      v->writeback_latency_ok = kNo;
    if (p > fmin2(v->writeback_luma_kb, 2 * v->writeback_chroma_kb) * 1024 / v->writeback_wait_us)
      v->writeback_latency_ok = kNo;
  }
  // 9. Reorder buffer.
  for (int s = 0; s < kDcnCalcStates; ++s) {
    v->state_round_trip_us[s] = (v->round_trip_cycles + 32) / v->state_dcfclk[s] +
                                v->out_of_order_bytes_per_channel * v->dram_channels / v->state_return_bw[s];
    // The buffer left after one pixel chunk must last strictly longer than a round trip, or the
    // return path would run dry while data is still reordered. This relies on state_return_bw from
    // the loop above.
    v->state_reorder_ok[s] =
        (v->reorder_buffer_kb - v->pixel_chunk_kb) * 1024 / v->state_return_bw[s] > v->state_round_trip_us[s] ? kYes
                                                                                                              : kNo;
  }
  // 10-11. Output PHY clock.
  for (int k = 0; k < n; ++k) {
    const float p = v->pixel_clock_mhz[k];
    const bool is420 = v->output_encoding[k] == dcn_bw_420;
    if (v->output_kind[k] == dcn_bw_dp && v->dp_output_single_byte == kYes) {
      v->needed_phyclk[k] = (is420 ? p / 2 : p) / 4;
    } else {
      // Starts from 3 units per pixel for full chroma and 1.5 for 4:2:0; HDMI then divides by 3
      // lanes and DP by 4. At 594 MHz, 4:4:4 needs 594 for 8-bit HDMI, 742.5 for 10-bit HDMI and
      // 445.5 for DP.
      float x = is420 ? 1.5f * p : 3 * p;
      if (v->output_kind[k] == dcn_bw_hdmi) {
        if (v->output_bpc_code[k] == dcn_bw_encoder_10bpc) x = x * 5 / 4;
        else if (v->output_bpc_code[k] == dcn_bw_encoder_12bpc) x = x * 3 / 2;
        v->needed_phyclk[k] = x / 3;
      } else if (v->output_kind[k] == dcn_bw_dp) {
        v->needed_phyclk[k] = x / 4;
      } else {
        v->needed_phyclk[k] = 0;
      }
    }
    v->work_output_bw = v->needed_phyclk[k];
  }
  for (int s = 0; s < kDcnCalcStates; ++s) {
    v->state_phy_ok[s] = kYes;
    for (int k = 0; k < n; ++k) {
      // HDMI is capped at 600 whatever the state allows, so 10-bit 4:4:4 at 594 MHz (742.5) fails
      // in each state, while 4:2:0 (371.25) can pass.
      if (v->state_phyclk_limit[s] < v->needed_phyclk[k] ||
          (v->output_kind[k] == dcn_bw_hdmi && v->needed_phyclk[k] > 600))
        v->state_phy_ok[s] = kNo;
    }
  }
  // 12. Writeback count.
  v->writeback_count = 0;
  for (int k = 0; k < n; ++k)
    if (v->output_kind[k] == dcn_bw_writeback) v->writeback_count = v->writeback_count + 1;
  v->writeback_count_ok = v->writeback_count <= v->writeback_count_limit ? kYes : kNo;

  // 13-14. Scaler throughput, one-DPP DPPCLK, block sizes and buffer DPPs.
  for (int k = 0; k < n; ++k) {
    const float hs = v->h_scale[k], vs = v->v_scale[k];
    const float hub = v->hub_to_scaler_pixels_per_clock, lb = v->scaler_to_lb_pixels_per_clock;
    // Every started group of six horizontal taps costs another pass. With hub 4, line buffer rate
    // 2 and a ratio of 2, 4 taps allow 4 pixels per clock but 8 taps only 2. Without downscaling
    // the slower of the two rates applies.
    v->scaler_rate_y[k] = hs > 1 ? fmin2(hub, hs * lb / fceil(v->h_taps[k] / 6)) : fmin2(hub, lb);
    if (two_plane(v->pixel_format_code[k])) {
      v->scaler_rate_c[k] = hs / 2 > 1 ? fmin2(hub, hs * lb / 2 / fceil(v->h_taps_c[k] / 6)) : fmin2(hub, lb);
      v->one_dpp_dppclk[k] =
          v->pixel_clock_mhz[k] * fmax5(fmin2(1, hs) * v->v_taps[k] / 6, hs * vs / v->scaler_rate_y[k],
                                        v->v_taps_c[k] / 6 * fmin2(1, hs / 2), hs * vs / 4 / v->scaler_rate_c[k], 1);
    } else {
      v->scaler_rate_c[k] = 0;
      // The DPPCLK a single DPP would need is the pixel clock times the worst of vertical
      // filtering, scaler throughput and 1, so it never falls below the pixel clock. Ratios of 2
      // and 2 at 2 pixels per clock need 4 / 2, twice the pixel clock.
      v->one_dpp_dppclk[k] =
          v->pixel_clock_mhz[k] * fmax3(fmin2(1, hs) * v->v_taps[k] / 6, hs * vs / v->scaler_rate_y[k], 1);
    }
    const plane_geometry g = geometry_of(v, k);
    // These per-plane block sizes outlive this stage: the clocks and watermarks stage passes them
    // to meta_of without computing them again.
    v->block_lines_y[k] = g.block_lines_y;
    v->block_pixels_y[k] = g.block_pixels_y;
    v->block_lines_c[k] = g.block_lines_c;
    v->block_pixels_c[k] = g.block_pixels_c;
    v->swath_lines_max_y[k] = g.max_y;
    v->swath_lines_max_c[k] = g.max_c;
    v->swath_lines_min_y[k] = g.min_y;
    v->swath_lines_min_c[k] = g.min_c;
    v->work_max_swath_width = g.max_swath_width;
    // Counts how many slices are needed so that each stays within the swath width limit and its
    // minimum swaths fit in half the DET. A 7680-wide tiled 32-bit plane with a 5120 limit gives
    // 1.5, rounded up to 2.
    v->work_dpps_for_det = fceil(
        v->full_swath_width[k] /
        fmin2(v->work_max_swath_width,
              v->det_kb * 1024 / 2 /
                  (v->bytes_per_pixel_c[k] * 0.5f * g.min_c + v->bytes_per_pixel_y[k] * g.min_y)));
    // The line buffer must hold the filter's taps, plus extra lines once the vertical ratio
    // exceeds 2. Horizontal downscaling helps, as narrower lines are stored.
    float lb_dpps = fceil((v->v_taps[k] + fmax2(fceil(vs) - 2, 0)) * v->full_swath_width[k] / fmax2(hs, 1) *
                          v->lb_bits_per_pixel[k] / v->line_buffer_bits);
    if (two_plane(v->pixel_format_code[k])) {
      const float c = fceil((v->v_taps_c[k] + fmax2(fceil(vs / 2) - 2, 0)) * v->full_swath_width[k] / 2 /
                            fmax2(hs / 2, 1) * v->lb_bits_per_pixel[k] / v->line_buffer_bits);
      lb_dpps = fmax2(lb_dpps, c);
    }
    v->work_dpps_for_lb = lb_dpps;
    // The larger need wins. Values above 1 force a split in step 15, and values above 2 fail the
    // viewport check.
    v->buffer_dpps_needed[k] = fmax2(v->work_dpps_for_det, v->work_dpps_for_lb);
  }

  // 15. DISPCLK and DPPs per state and ratio.
  for (int s = 0; s < kDcnCalcStates; ++s) {
    for (int r = 1; r <= 2; ++r) {
      const int ri = r - 1;
      // DPPCLK is DISPCLK / r, so the DPP limit allows a DISPCLK of up to r times that limit, and
      // the lower of both limits applies.
      const float limit = fmin2(v->state_dispclk_limit[s], r * v->state_dppclk_limit[s]);
      const float margin = 1 + v->downspread_percent / 100;
      const float ramp = 1 + v->dispclk_ramp_margin_percent / 100;
      // Gives the DISPCLK for running the plane on one DPP and on two, where two halve the scaler
      // load. allow_half also halves the pixel clock floor: 594 MHz with a margin of 1.005 needs
      // 597 with one DPP but 298.5 with two.
      auto clocks = [&](int k, bool allow_half, float* one, float* two) {
        const float pc = v->pixel_clock_mhz[k];
        *one = fmax2(pc, r * v->one_dpp_dppclk[k]) * margin;
        *two = fmax2(allow_half && v->half_dispclk_for_two_dpp == kYes ? pc / 2 : pc,
                     r * v->one_dpp_dppclk[k] / 2) *
               margin;
        // The ramping margin is added for states 0 to 3 only; the two top states are judged on the
        // bare requirement.
        if (s < 4) {
          *one = *one * ramp;
          *two = *two * ramp;
        }
        v->work_dispclk_one = *one;
        v->work_dispclk_two = *two;
      };
      v->ms_total_dpps[s][ri] = 0;
      v->ms_dispclk[s][ri] = 0;
      v->ms_clock_ok[s][ri] = kYes;
      for (int k = 0; k < n; ++k) {
        float one, two;
        clocks(k, true, &one, &two);
        // First attempt: keep one DPP where both clock and buffers allow it, otherwise split. A
        // split plane that still exceeds the limit fails the clock check, but the loop goes on to
        // complete the totals.
        if (limit >= one && v->buffer_dpps_needed[k] <= 1) {
          v->ms_dpps[s][ri][k] = 1;
          v->ms_dispclk[s][ri] = fmax2(v->ms_dispclk[s][ri], one);
        } else {
          v->ms_dpps[s][ri][k] = 2;
          v->ms_dispclk[s][ri] = fmax2(v->ms_dispclk[s][ri], two);
          if (limit < two) v->ms_clock_ok[s][ri] = kNo;
        }
        v->ms_total_dpps[s][ri] = v->ms_total_dpps[s][ri] + v->ms_dpps[s][ri][k];
      }
      // Too many DPPs, so start over and split only where the buffers demand it, paying with a
      // higher clock. Totals, clock and flag must be reset first because the loop adds to them
      // again.
      if (v->ms_total_dpps[s][ri] > v->dpp_count_limit) {
        v->ms_total_dpps[s][ri] = 0;
        v->ms_dispclk[s][ri] = 0;
        v->ms_clock_ok[s][ri] = kYes;
        for (int k = 0; k < n; ++k) {
          float one, two;
          clocks(k, false, &one, &two);
          float chosen;
          if (v->buffer_dpps_needed[k] <= 1) {
            v->ms_dpps[s][ri][k] = 1;
            chosen = one;
          } else {
            v->ms_dpps[s][ri][k] = 2;
            chosen = two;
          }
          v->ms_dispclk[s][ri] = fmax2(v->ms_dispclk[s][ri], chosen);
          // With the DPP count no longer chosen for speed, a plane may now miss the clock limit
          // that a split would have met.
          if (chosen > limit) v->ms_clock_ok[s][ri] = kNo;
          v->ms_total_dpps[s][ri] = v->ms_total_dpps[s][ri] + v->ms_dpps[s][ri][k];
        }
      }
    }
  }
  // 16-17. Viewport and pipe count.
  v->viewport_ok = kYes;
  // Step 15 hands out at most two DPPs to a plane, so a larger need cannot be met in any state.
  for (int k = 0; k < n; ++k)
    if (v->buffer_dpps_needed[k] > 2) v->viewport_ok = kNo;
  // Tests the totals after the possible second attempt, which may itself still be above the limit.
  for (int s = 0; s < kDcnCalcStates; ++s)
    for (int ri = 0; ri < 2; ++ri)
      v->ms_pipes_ok[s][ri] = v->dpp_count_limit >= v->ms_total_dpps[s][ri] ? kYes : kNo;

  // 18-19. Swaths and urgency.
  for (int s = 0; s < kDcnCalcStates; ++s) {
    for (int ri = 0; ri < 2; ++ri) {
      const float RB = v->state_return_bw[s];
      const float dispclk = v->ms_dispclk[s][ri];
      v->ms_urgent_ok[s][ri] = kYes;
      v->ms_total_dcc_dpps[s][ri] = 0;
      for (int k = 0; k < n; ++k) {
        const float dpp = v->ms_dpps[s][ri][k];
        // From here on sizes are per DPP, as each one fetches its own vertical slice with its own
        // DET.
        const float width = v->full_swath_width[k] / dpp;
        v->ms_swath_width[s][ri][k] = width;
        const plane_geometry g = geometry_of(v, k);
        swath_bytes(v, k, g, width, &v->work_granularity_y, &v->work_swath_bytes_y, &v->work_granularity_c,
                    &v->work_swath_bytes_c);
        const float F = v->det_kb * 1024;
        // The same half-DET rule as in the pipe configuration, applied per state and ratio because
        // the slice width depends on the DPP count.
        if (F / 2 >= v->work_swath_bytes_y + v->work_swath_bytes_c) {
          v->ms_swath_lines_y[s][ri][k] = v->swath_lines_max_y[k];
          v->ms_swath_lines_c[s][ri][k] = v->swath_lines_max_c[k];
        } else {
          v->ms_swath_lines_y[s][ri][k] = v->swath_lines_min_y[k];
          v->ms_swath_lines_c[s][ri][k] = v->swath_lines_min_c[k];
        }
        const float by = v->bytes_per_pixel_y[k], bc = v->bytes_per_pixel_c[k];
        const bool two = two_plane(v->pixel_format_code[k]);
        if (two) {
          // Equal halves when the chroma swath is at least as tall as luma, otherwise two thirds
          // for luma and one third for chroma. The results are lines, from bytes divided by bytes
          // per pixel and slice width.
          if (v->ms_swath_lines_c[s][ri][k] >= v->ms_swath_lines_y[s][ri][k]) {
            v->work_det_lines_y = F / 2 / by / width;
            v->work_det_lines_c = F / 2 / bc / (width / 2);
          } else {
            v->work_det_lines_y = F * 2 / 3 / by / width;
            v->work_det_lines_c = F / 3 / bc / (width / 2);
          }
        } else {
          v->work_det_lines_y = F / by / width;
          v->work_det_lines_c = 0;
        }
        // Lines held beyond the taps - 1 the filter keeps occupied. Only these can cover for
        // memory during a stall.
        v->work_lb_lines_y = fmin2(v->line_buffer_max_lines,
                                   ffloor(v->line_buffer_bits / v->lb_bits_per_pixel[k] /
                                          (width / fmax2(v->h_scale[k], 1)))) -
                             (v->v_taps[k] - 1);
        v->work_lb_lines_c = fmin2(v->line_buffer_max_lines,
                                   ffloor(v->line_buffer_bits / v->lb_bits_per_pixel[k] /
                                          (width / 2 / fmax2(v->h_scale[k] / 2, 1)))) -
                             (v->v_taps_c[k] - 1);
        // Adds the lines that move into the line buffer while the DET drains to those in the DET.
        // Rounding down to whole swaths matters because a partly filled swath cannot be counted
        // on.
        v->work_total_lines_y =
            ffloor(v->work_det_lines_y +
                       fmin2(v->scaler_rate_y[k] * by * v->work_det_lines_y * dispclk / RB, v->work_lb_lines_y),
                   v->ms_swath_lines_y[s][ri][k]);
        v->work_total_lines_c =
            ffloor(v->work_det_lines_c +
                       fmin2(v->scaler_rate_c[k] * bc * v->work_det_lines_c * dispclk / RB, v->work_lb_lines_c),
                   v->ms_swath_lines_c[s][ri][k]);
        const float lt = line_time(v, k);
        // How long the buffered lines last on screen, less the time to fetch them again. 40 lines
        // at 14.8 us last about 593 us, and refilling 40 * 1920 * 4 bytes at 32000 MB/s takes 9.6
        // us, leaving about 583 us.
        const float ty = v->work_total_lines_y * lt / v->v_scale[k] -
                         fceil(by) * v->work_total_lines_y * width / (RB / dpp);
        float margin = ty;
        if (two) {
          const float tc = v->work_total_lines_c * lt / (v->v_scale[k] / 2) -
                           fceil(bc, 2) * v->work_total_lines_c * width / 2 / (RB / dpp);
          margin = fmin2(ty, tc);
        }
        v->ms_urgent_margin[s][ri][k] = margin;
        // Written as a negated comparison so that a NaN margin counts as a failure as well.
        if (!(v->urgent_wait_us <= margin)) v->ms_urgent_ok[s][ri] = kNo;
        if (v->dcc_on[k] == kYes) v->ms_total_dcc_dpps[s][ri] = v->ms_total_dcc_dpps[s][ri] + dpp;
      }
    }
  }

  // 21-23. Prefetch, ratios and the decision.
  for (int s = 0; s < kDcnCalcStates; ++s) {
    for (int ri = 0; ri < 2; ++ri) {
      const int r = ri + 1;
      const float RB = v->state_return_bw[s];
      const float dispclk = v->ms_dispclk[s][ri];
      const float dppclk = dispclk / r;
      // A floor of 8 MHz keeps the later divisions by this clock finite, even with no planes.
      v->work_deep_sleep_mhz = 8;
      for (int k = 0; k < n; ++k) {
        const float dpp = v->ms_dpps[s][ri][k];
        const float pc = v->pixel_clock_mhz[k];
        const float cy = fceil(v->bytes_per_pixel_y[k]), cc = fceil(v->bytes_per_pixel_c[k], 2);
        if (two_plane(v->pixel_format_code[k])) {
          // The factor 1.1 adds ten percent. Each plane of a 4:2:0 surface gets 32 bytes per
          // clock, while a single-plane surface gets 64. The pixel clock sets the rate while the
          // vertical ratio is at most 1, and the scaler does beyond that.
          const float luma = v->v_scale[k] <= 1 ? pc * v->h_scale[k] * cy * 1.1f / 32 / dpp
                                                : dispclk * v->scaler_rate_y[k] * cy * 1.1f / 32 / r;
          const float chroma = v->v_scale[k] / 2 <= 1 ? cc * 1.1f / 32 * v->h_scale[k] / 2 * pc / dpp
                                                      : cc * 1.1f / 32 * v->scaler_rate_c[k] * dispclk / r;
          v->work_deep_sleep_mhz = fmax2(fmax3(v->work_deep_sleep_mhz, pc / 16, luma), chroma);
        } else {
          const float luma = v->v_scale[k] <= 1 ? cy * 1.1f / 64 * v->h_scale[k] * pc / dpp
                                                : cy * 1.1f / 64 * v->scaler_rate_y[k] * dispclk / r;
          v->work_deep_sleep_mhz = fmax3(v->work_deep_sleep_mhz, pc / 16, luma);
        }
      }
      for (int k = 0; k < n; ++k) {
        const float dpp = v->ms_dpps[s][ri][k];
        const meta_sizes m = meta_of(v, k, v->block_lines_y[k], v->block_lines_c[k], v->bytes_per_pixel_y[k],
                                     v->bytes_per_pixel_c[k], v->viewport_width[k] / dpp, v->viewport_height[k],
                                     v->work_meta);
        // These arrays have no state or ratio index: every combination overwrites them, so they
        // are valid only inside the current pass.
        v->ms_pte_row_bytes[k] = m.pte_row_bytes;
        v->ms_meta_pte_bytes[k] = m.meta_pte_bytes;
        v->ms_meta_row_bytes[k] = m.meta_row_bytes;
      }
      for (int k = 0; k < n; ++k) {
        const float Y = v->ms_swath_lines_y[s][ri][k];
        // With ratio 2, 4 taps and a swath of 8, the raw prefill is (2 + 4 + 1) / 2 = 3.5, so 3
        // lines. That takes 2 swaths plus a partial of 1 line, and 1 + 2 * 8 = 17 source lines are
        // prefetched.
        prefill_of(v->v_scale[k], v->v_taps[k], v->interlaced[k], Y, &v->work_prefill_y, &v->ms_prefill_lines_y[k],
                   &v->ms_prefill_swaths_y[k], &v->work_partial_y, &v->ms_prefetch_src_lines_y[k]);
        if (two_plane(v->pixel_format_code[k])) {
          prefill_of(v->v_scale[k] / 2, v->v_taps_c[k], v->interlaced[k], v->ms_swath_lines_c[s][ri][k],
                     &v->work_prefill_c, &v->ms_prefill_lines_c[k], &v->ms_prefill_swaths_c[k], &v->work_partial_c,
                     &v->ms_prefetch_src_lines_c[k]);
        } else {
          // Zeros take chroma out of the bandwidth sums and ratios below, where single-plane
          // planes go through the same formulas.
          v->ms_prefill_swaths_c[k] = 0;
          v->ms_prefetch_src_lines_c[k] = 0;
        }
      }
      // Time to return the chunks queued ahead of an urgent request, one pixel chunk per DPP and a
      // metadata chunk per DCC DPP, on top of the round trip. Page tables add one PTE chunk per
      // DPP.
      v->work_extra_latency =
          (v->ms_total_dcc_dpps[s][ri] * v->meta_chunk_kb + v->ms_total_dpps[s][ri] * v->pixel_chunk_kb) * 1024 /
              RB +
          v->state_round_trip_us[s];
      if (v->page_tables_on == kYes)
        v->work_extra_latency = v->work_extra_latency + v->ms_total_dpps[s][ri] * v->pte_chunk_kb * 1024 / RB;
      for (int k = 0; k < n; ++k) {
        const float dpp = v->ms_dpps[s][ri][k];
        const float pc = v->pixel_clock_mhz[k];
        const float lt = line_time(v, k);
        const float width = v->ms_swath_width[s][ri][k];
        // Pipeline depth converted to pixels: 90 DPPCLK cycles and 42 DISPCLK cycles at the pixel
        // clock. The next line adds half the destination width when two DPPs share the plane.
        v->work_pixel_delay = pc * 90 / dppclk + pc * 42 / dispclk;
        if (dpp > 1) v->work_pixel_delay = v->work_pixel_delay + v->dest_width[k] / 2;
        v->work_line_delay = v->output_encoding[k] == dcn_bw_420 ? 1 : 0;
        v->work_sleep_time = 24 / v->work_deep_sleep_mhz;
        v->ms_vupdate_offset[k][ri] = fceil(v->htotal[k] / 4);
        v->work_repeater_delay = (2 / dppclk + 3 / dispclk) * v->tile_repeaters;
        v->ms_vupdate_width[k][ri] = (v->work_repeater_delay + 14 / v->work_deep_sleep_mhz + 12 / dppclk) * pc;
        v->ms_vready_offset[k][ri] =
            fmax2(150 / dppclk, v->work_repeater_delay + 20 / v->work_deep_sleep_mhz + 10 / dppclk) * pc;
        // The offsets and the width are in pixels; dividing by the pixel clock turns them back
        // into microseconds.
        v->work_setup_time =
            (v->ms_vready_offset[k][ri] + v->ms_vupdate_offset[k][ri] + v->ms_vupdate_width[k][ri]) / pc;
        // The latest start that still leaves one line spare. With 1125 total and 1080 active lines
        // the first form gives 44.
        v->work_vstartup_limit = v->vstartup_may_exceed_vblank == kYes ? v->vtotal[k] - v->vactive[k] - 1
                                                                       : v->vsync_plus_back_porch[k] - 1;
        const bool pte = v->page_tables_on == kYes;
        const bool dcc = v->dcc_on[k] == kYes;
        float V = v->work_vstartup_limit;
        // Each pass takes one line off VSTARTUP until the metadata and row
        // fetch fit; below zero no prefetch line is left, so the plane
        // fails both prefetch checks whatever more passes would give.
        for (;;) {
          // What remains of V after the latencies, turned into lines and rounded to the nearest
          // quarter.
          v->ms_prefetch_lines[k] =
              ffloor(4 * (V - v->urgent_wait_us / lt - (v->work_setup_time + v->work_sleep_time) / lt -
                          (v->work_pixel_delay / v->htotal[k] + v->work_line_delay) + 0.125f)) /
              4;
          // Bytes to fetch over the time available. The metadata and PTE rows count twice, the
          // metadata page-table entries once.
          v->ms_prefetch_bw[k] = (fceil(v->bytes_per_pixel_c[k], 2) * v->ms_prefetch_src_lines_c[k] * width / 2 +
                                  fceil(v->bytes_per_pixel_y[k]) * v->ms_prefetch_src_lines_y[k] * width +
                                  2 * v->ms_meta_row_bytes[k] + v->ms_meta_pte_bytes[k] +
                                  2 * v->ms_pte_row_bytes[k]) /
                                 (lt * v->ms_prefetch_lines[k]);
          // Fetching metadata page-table entries applies only when both paging and DCC are on;
          // otherwise a quarter line is set aside.
          v->work_vm_time = pte && dcc ? fmax3(v->ms_meta_pte_bytes[k] / v->ms_prefetch_bw[k],
                                               v->work_extra_latency, lt / 4)
                                       : lt / 4;
          v->work_row_time =
              pte || dcc ? fmax3((v->ms_meta_row_bytes[k] + v->ms_pte_row_bytes[k]) / v->ms_prefetch_bw[k],
                                 lt - v->work_vm_time, v->work_extra_latency)
                         : fmax2(lt - v->work_vm_time, v->work_extra_latency - v->work_vm_time);
          v->ms_vm_lines[k] = quarter_lines(v->work_vm_time / lt);
          v->ms_row_lines[k] = quarter_lines(v->work_row_time / lt);
          V = V - 1;
          // Looser than the final checks, which want fewer than 8 VM lines, so a plane can leave
          // here and still fail. V is lowered before this test, but the stored values belong to
          // the pass that fitted.
          if (v->ms_vm_lines[k] < 32 && v->ms_row_lines[k] < 16) break;
          if (V < -1) break;
        }
      }
      // Whatever the planes leave unused, each counted at the larger of active and prefetch
      // bandwidth, is available for an immediate flip. The full sum must be done before the flip
      // times below.
      v->work_flip_bw = RB;
      for (int k = 0; k < n; ++k)
        v->work_flip_bw = v->work_flip_bw - fmax2(v->plane_read_bw[k], v->ms_prefetch_bw[k]);
      for (int k = 0; k < n; ++k)
        v->ms_flip_bytes[k] = two_plane(v->pixel_format_code[k])
                                  ? 0
                                  : v->ms_meta_pte_bytes[k] + v->ms_meta_row_bytes[k] + v->ms_pte_row_bytes[k];
      v->work_bw_total_flip = 0;
      v->work_bw_total = 0;
      v->ms_prefetch_ok_flip[s][ri] = kYes;
      v->ms_prefetch_ok[s][ri] = kYes;
      v->ms_ratio_ok_flip[s][ri] = kYes;
      v->ms_ratio_ok[s][ri] = kYes;
      for (int k = 0; k < n; ++k) {
        const float dpp = v->ms_dpps[s][ri][k];
        const float lt = line_time(v, k);
        const float width = v->ms_swath_width[s][ri][k];
        const bool pte = v->page_tables_on == kYes;
        const bool dcc = v->dcc_on[k] == kYes;
        const float mpte = v->ms_meta_pte_bytes[k], mrow = v->ms_meta_row_bytes[k], prow = v->ms_pte_row_bytes[k];
        const float pbw = v->ms_prefetch_bw[k];
        // For a single-plane format ms_flip_bytes equals the sum in the divisor, so the second
        // term reduces to mpte / work_flip_bw. For 4:2:0 it is zero, as those planes do not take
        // part in immediate flips.
        v->work_vm_time_flip =
            pte && dcc ? fmax5(mpte / pbw, mpte * v->ms_flip_bytes[k] / ((mpte + mrow + prow) * v->work_flip_bw),
                               v->work_extra_latency, v->urgent_wait_us, lt / 4)
                       : lt / 4;
        v->work_row_time_flip =
            pte || dcc ? fmax5((mrow + prow) / pbw,
                               (mrow + prow) * v->ms_flip_bytes[k] / ((prow + mrow + mpte) * v->work_flip_bw),
                               lt - v->work_vm_time_flip, v->work_extra_latency, 2 * v->urgent_wait_us)
                       : fmax2(lt - v->work_vm_time_flip, v->work_extra_latency - v->work_vm_time_flip);
        v->ms_vm_lines_flip[k] = quarter_lines(v->work_vm_time_flip / lt);
        v->ms_row_lines_flip[k] = quarter_lines(v->work_row_time_flip / lt);
        // Lines left for pixel data after the page-table and row fetches. This can be zero or
        // negative, which prefetch_ratio and the bandwidth formula below answer with 999999.
        v->work_data_lines_flip = v->ms_prefetch_lines[k] - v->ms_vm_lines_flip[k] - v->ms_row_lines_flip[k];
        v->work_data_lines = v->ms_prefetch_lines[k] - v->ms_vm_lines[k] - v->ms_row_lines[k];
        const float Y = v->ms_swath_lines_y[s][ri][k], C = v->ms_swath_lines_c[s][ri][k];
        const float cy = fceil(v->bytes_per_pixel_y[k]), cc = fceil(v->bytes_per_pixel_c[k], 2);
        for (int flip = 1; flip >= 0; --flip) {
          const float L = flip ? v->work_data_lines_flip : v->work_data_lines;
          const float ry = prefetch_ratio(v->ms_prefetch_src_lines_y[k], L, Y, v->ms_prefill_lines_y[k],
                                          v->ms_prefill_swaths_y[k]);
          const float rc = prefetch_ratio(v->ms_prefetch_src_lines_c[k], L, C, v->ms_prefill_lines_c[k],
                                          v->ms_prefill_swaths_c[k]);
          const float bw = L > 0 ? width * dpp *
                                       (cc * (v->ms_prefetch_src_lines_c[k] / L) / 2 +
                                        (v->ms_prefetch_src_lines_y[k] / L) * cy) /
                                       lt
                                 : 999999;
          if (flip) {
            v->ms_prefetch_ratio_y_flip[s][ri][k] = ry;
            v->ms_prefetch_ratio_c_flip[s][ri][k] = rc;
            v->ms_prefetch_pixel_bw_flip[s][ri][k] = bw;
          } else {
            v->ms_prefetch_ratio_y[s][ri][k] = ry;
            v->ms_prefetch_ratio_c[s][ri][k] = rc;
            v->ms_prefetch_pixel_bw[s][ri][k] = bw;
          }
        }
        const bool two = two_plane(v->pixel_format_code[k]);
        // 4:2:0 planes add their ordinary prefetch to the flip total; the others add the flip
        // variant plus the metadata and PTE traffic of the flip itself.
        if (two) {
          v->work_bw_total_flip =
              v->work_bw_total_flip + fmax2(v->plane_read_bw[k], v->ms_prefetch_pixel_bw[s][ri][k]);
        } else {
          v->work_bw_total_flip =
              v->work_bw_total_flip +
              fmax2(mpte / (v->htotal[k] * v->ms_vm_lines_flip[k] / v->pixel_clock_mhz[k]),
                    (mrow + prow) / (v->htotal[k] * v->ms_row_lines_flip[k] / v->pixel_clock_mhz[k])) +
              fmax2(v->plane_read_bw[k], v->ms_prefetch_pixel_bw_flip[s][ri][k]);
        }
        v->work_bw_total = v->work_bw_total + fmax2(v->plane_read_bw[k], v->ms_prefetch_pixel_bw[s][ri][k]);
        if (!(v->ms_prefetch_lines[k] >= 2 && v->ms_vm_lines_flip[k] < 8 && v->ms_row_lines_flip[k] < 16))
          v->ms_prefetch_ok_flip[s][ri] = kNo;
        if (!(v->ms_prefetch_lines[k] >= 2 && v->ms_vm_lines[k] < 8 && v->ms_row_lines[k] < 16))
          v->ms_prefetch_ok[s][ri] = kNo;
        // As flips skip 4:2:0 planes, their ratios without flip are the ones tested here.
        const float fy = two ? v->ms_prefetch_ratio_y[s][ri][k] : v->ms_prefetch_ratio_y_flip[s][ri][k];
        const float fc = two ? v->ms_prefetch_ratio_c[s][ri][k] : v->ms_prefetch_ratio_c_flip[s][ri][k];
        if (fy > 4 || fc > 4) v->ms_ratio_ok_flip[s][ri] = kNo;
        if (v->ms_prefetch_ratio_y[s][ri][k] > 4 || v->ms_prefetch_ratio_c[s][ri][k] > 4) v->ms_ratio_ok[s][ri] = kNo;
      }
      // Tested after the loop because the totals need every plane. The negated form also turns a
      // NaN total into a failure.
      if (!(RB >= v->work_bw_total_flip)) v->ms_prefetch_ok_flip[s][ri] = kNo;
      if (!(v->work_bw_total <= RB)) v->ms_prefetch_ok[s][ri] = kNo;

      // The checks that do not depend on flipping. Each of the two verdicts below then adds its
      // own prefetch and ratio flags.
      const bool base = v->scaling_ok == kYes && v->format_ok == kYes && v->viewport_ok == kYes &&
                        v->state_bandwidth_ok[s] == kYes && v->state_phy_ok[s] == kYes &&
                        v->ms_urgent_ok[s][ri] == kYes && v->state_reorder_ok[s] == kYes &&
                        v->ms_clock_ok[s][ri] == kYes && v->ms_pipes_ok[s][ri] == kYes &&
                        v->writeback_count_ok == kYes && v->writeback_latency_ok == kYes;
      v->ms_supported_flip[s][ri] =
          base && v->ms_prefetch_ok_flip[s][ri] == kYes && v->ms_ratio_ok_flip[s][ri] == kYes ? kYes : kNo;
      v->ms_supported[s][ri] =
          base && v->ms_prefetch_ok[s][ri] == kYes && v->ms_ratio_ok[s][ri] == kYes ? kYes : kNo;
    }
  }

  // 24. Level search.
  v->level_with_flip = 5;
  // 5 means nothing found. The search covers states 0 to 4 only, so a real hit can never be
  // confused with it.
  v->level_without_flip = 5;
  const int lowest = v->lowest_level_allowed > 0 ? v->lowest_level_allowed : 0;
  // Goes upwards and keeps the first hit, which is the lowest level where at least one clock ratio
  // works. The two searches are independent and may stop at different levels.
  for (int s = lowest; s <= 4; ++s) {
    if (v->level_with_flip == 5 && (v->ms_supported_flip[s][0] == kYes || v->ms_supported_flip[s][1] == kYes))
      v->level_with_flip = s;
    if (v->level_without_flip == 5 && (v->ms_supported[s][0] == kYes || v->ms_supported[s][1] == kYes))
      v->level_without_flip = s;
  }
  // Flip support is preferred even if it costs a higher level: with 3 for flips and 1 without,
  // level 3 is chosen. If neither was found, the chosen level is 5.
  if (v->level_with_flip != 5) {
    v->flip_ok = kYes;
    v->chosen_level = v->level_with_flip;
  } else {
    v->flip_ok = kNo;
    v->chosen_level = v->level_without_flip;
  }
  // 25. Results of the chosen level.
  const int b = v->chosen_level;
  v->level_dcfclk = v->state_dcfclk[b];
  v->level_bandwidth = v->state_bandwidth[b];
  v->level_phyclk = v->state_phyclk_limit[b];
  for (int ri = 0; ri < 2; ++ri) {
    // Both ratios are passed on, including one that failed its clock check; the pipe configuration
    // stage decides between them.
    v->level_dispclk_by_ratio[ri] = v->ms_dispclk[b][ri];
    v->level_clock_ok_by_ratio[ri] = v->ms_clock_ok[b][ri];
    for (int k = 0; k < n; ++k) v->level_dpps_by_ratio[ri][k] = v->ms_dpps[b][ri][k];
  }
}

// The last stage. It needs the DPP counts, clock ratio and swath heights from the pipe
// configuration, and the level values and block sizes from mode support. Its internal steps also
// build on each other, from clocks to bandwidth, watermarks and the VSTARTUP search.
void dcn_bw_calc_clocks_and_watermarks(dcn_calc_vars* v) {
  const int n = v->plane_count < kDcnCalcPlanes ? (v->plane_count > 0 ? v->plane_count : 0) : kDcnCalcPlanes;
  const float hub = v->hub_to_scaler_pixels_per_clock, lbr = v->scaler_to_lb_pixels_per_clock;
  // 1. DPPCLK per plane.
  v->dispclk_ramped = 0;
  v->dispclk_unramped = 0;
  for (int k = 0; k < n; ++k) {
    const float hs = v->h_scale[k], vs = v->v_scale[k];
    v->scaler_rate_final_y[k] = hs > 1 ? fmin2(hub, hs * lbr / fceil(v->h_taps[k] / 6)) : fmin2(hub, lbr);
    v->work_dppclk_y =
        v->pixel_clock_mhz[k] * fmax3(fmin2(1, hs) * v->v_taps[k] / 6, hs * vs / v->scaler_rate_final_y[k], 1);
    if (two_plane(v->pixel_format_code[k])) {
      v->scaler_rate_final_c[k] =
          hs / 2 > 1 ? fmin2(hub, hs * lbr / 2 / fceil(v->h_taps_c[k] / 6)) : fmin2(hub, lbr);
      v->work_dppclk_c = v->pixel_clock_mhz[k] *
                         fmax3(fmin2(1, hs / 2) * v->v_taps_c[k] / 6, hs * vs / 4 / v->scaler_rate_final_c[k], 1);
      v->work_dppclk = fmax2(v->work_dppclk_y, v->work_dppclk_c);
    } else {
      v->scaler_rate_final_c[k] = 0;
      v->work_dppclk = v->work_dppclk_y;
    }
    // 2. DISPCLK.
    const float need = fmax2(v->work_dppclk / v->dpps[k] * v->clock_ratio, v->pixel_clock_mhz[k]) *
                       (1 + v->downspread_percent / 100);
    // Both maxima run over the planes, so the most demanding one sets the shared clock.
    v->dispclk_ramped = fmax2(v->dispclk_ramped, need * (1 + v->dispclk_ramp_margin_percent / 100));
    v->dispclk_unramped = fmax2(v->dispclk_unramped, need);
  }
  const float limit = v->state_dispclk_limit[4];
  // The ramping margin is kept only as far as state 4 allows. With 600 unramped and 630 ramped, a
  // limit of 620 gives 620; a limit of 580 gives 600, since the bare need is never cut.
  v->dispclk_mhz = v->dispclk_unramped > limit ? v->dispclk_unramped : fmin2(v->dispclk_ramped, limit);
  v->dppclk_mhz = v->dispclk_mhz / v->clock_ratio;

  // 3. Return bandwidth at the chosen level.
  v->any_dcc_final = kNo;
  for (int k = 0; k < n; ++k)
    if (v->dcc_on[k] == kYes) v->any_dcc_final = kYes;
  v->return_bw = return_bandwidth(v, v->level_dcfclk, v->level_bandwidth, v->any_dcc_final == kYes,
                                  &v->work_return_bw_final, &v->work_return_ratio_final);

  // 4. Read bandwidth of the final configuration.
  v->total_read_bw = 0;
  v->total_dpps = 0;
  v->total_dcc_dpps = 0;
  for (int k = 0; k < n; ++k) {
    const float dpp = v->dpps[k];
    const float lt = line_time(v, k);
    v->swath_width[k] = (v->scan_direction[k] == dcn_bw_hor ? v->viewport_width[k] : v->viewport_height[k]) / dpp;
    bytes_per_pixel(v->pixel_format_code[k], &v->final_bytes_per_pixel_y[k], &v->final_bytes_per_pixel_c[k]);
    v->read_bw_y[k] = fceil(v->final_bytes_per_pixel_y[k]) * v->swath_width[k] * dpp / lt * v->v_scale[k];
    // Half the width and half the vertical ratio, so chroma counts a quarter of its rounded bytes
    // per luma pixel.
    v->read_bw_c[k] =
        fceil(v->final_bytes_per_pixel_c[k], 2) * v->swath_width[k] / 2 * dpp / lt * v->v_scale[k] / 2;
    v->total_read_bw = v->total_read_bw + v->read_bw_y[k] + v->read_bw_c[k];
    v->total_dpps = v->total_dpps + dpp;
    if (v->dcc_on[k] == kYes) v->total_dcc_dpps = v->total_dcc_dpps + dpp;
  }
  // 5. Round trip.
  v->round_trip_us = (v->round_trip_cycles + 32) / v->level_dcfclk +
                     v->out_of_order_bytes_per_channel * v->dram_channels / v->return_bw;
  // 6. Last pixel of a line.
  v->last_pixel_extra_us = 0;
  for (int k = 0; k < n; ++k) {
    const float dpp = v->dpps[k];
    const float w = v->swath_width[k];
    // Up to a vertical ratio of 1 the output timing sets the pace: 1920 pixels at 148.5 MHz take
    // 12.9 us. When downscaling, the scaler rate and DPPCLK set it instead.
    v->line_delivery_us_y[k] = v->v_scale[k] <= 1 ? w * dpp / v->h_scale[k] / v->pixel_clock_mhz[k]
                                                  : w / v->scaler_rate_final_y[k] / v->dppclk_mhz;
    // Each plane gets the return bandwidth in proportion to its share of the total read bandwidth,
    // which is why the total had to be finished in the loop before.
    v->work_line_fetch_y = fceil(v->final_bytes_per_pixel_y[k]) * w * v->swath_lines_y[k] /
                           (v->return_bw * v->read_bw_y[k] / dpp / v->total_read_bw);
    // Keeps the worst excess of fetch time over delivery time among the planes. It starts at zero,
    // so a plane that fetches faster than it delivers adds nothing.
    v->last_pixel_extra_us = fmax2(v->last_pixel_extra_us, v->work_line_fetch_y - v->line_delivery_us_y[k]);
    if (two_plane(v->pixel_format_code[k])) {
      v->line_delivery_us_c[k] = v->v_scale[k] / 2 <= 1
                                     ? (w / 2) * dpp / (v->h_scale[k] / 2) / v->pixel_clock_mhz[k]
                                     : (w / 2) / v->scaler_rate_final_c[k] / v->dppclk_mhz;
      v->work_line_fetch_c = fceil(v->final_bytes_per_pixel_c[k], 2) * (w / 2) * v->swath_lines_c[k] /
                             (v->return_bw * v->read_bw_c[k] / dpp / v->total_read_bw);
      v->last_pixel_extra_us = fmax2(v->last_pixel_extra_us, v->work_line_fetch_c - v->line_delivery_us_c[k]);
    } else {
      v->line_delivery_us_c[k] = 0;
    }
  }
  // 7. Watermarks.
  v->urgent_extra_us = v->round_trip_us + (v->total_dcc_dpps * v->meta_chunk_kb + v->total_dpps * v->pixel_chunk_kb) *
                                              1024 / v->return_bw;
  if (v->page_tables_on == kYes)
    v->urgent_extra_us = v->urgent_extra_us + v->total_dpps * v->pte_chunk_kb * 1024 / v->return_bw;
  // The other watermarks build on this sum. With 3 us extra, 1 us for the last pixel and a 4 us
  // wait, urgent is 8 and the PTE and metadata one is 16; a 17 us memory clock change makes 25.
  v->urgent_wm = v->urgent_extra_us + v->last_pixel_extra_us + v->urgent_wait_us;
  v->pte_meta_urgent_wm = v->urgent_wm + 2 * v->urgent_wait_us;
  v->dram_change_wm = v->urgent_wm + v->dram_change_latency_us;
  // 8. DCFCLK deep sleep.
  v->deep_sleep_dcfclk = 8;
  for (int k = 0; k < n; ++k) {
    const float w = v->swath_width[k];
    float x;
    if (two_plane(v->pixel_format_code[k])) {
      x = fmax2(fceil(v->final_bytes_per_pixel_y[k]) * w * 1.1f / 32 / v->line_delivery_us_y[k],
                fceil(v->final_bytes_per_pixel_c[k], 2) * w * 1.1f / 2 / 32 / v->line_delivery_us_c[k]);
    } else {
      x = fceil(v->final_bytes_per_pixel_y[k]) * w * 1.1f / 64 / v->line_delivery_us_y[k];
    }
    // At least one sixteenth of the pixel clock. The per-plane value is kept as well as the
    // maximum, which feeds the self-refresh watermark, the sleep time and the VSTARTUP setup.
    v->plane_deep_sleep_mhz[k] = fmax2(v->pixel_clock_mhz[k] / 16, x);
    v->deep_sleep_dcfclk = fmax2(v->deep_sleep_dcfclk, v->plane_deep_sleep_mhz[k]);
  }
  // 9. Self refresh.
  v->self_refresh_exit_wm =
      10 / v->deep_sleep_dcfclk + v->last_pixel_extra_us + v->self_refresh_exit_us + v->urgent_extra_us;
  // Unlike the exit watermark above, this one has no term for the deep-sleep clock.
  v->self_refresh_enter_exit_wm = v->urgent_extra_us + v->last_pixel_extra_us + v->self_refresh_enter_exit_us;

  // 10. Page tables and metadata.
  for (int k = 0; k < n; ++k) {
    // The block sizes come from mode support, so that stage must have run on the same planes. The
    // width is already per DPP.
    const meta_sizes m = meta_of(v, k, v->block_lines_y[k], v->block_lines_c[k], v->final_bytes_per_pixel_y[k],
                                 v->final_bytes_per_pixel_c[k], v->swath_width[k], v->viewport_height[k],
                                 v->work_meta_final);
    v->pte_row_bytes[k] = m.pte_row_bytes;
    v->meta_pte_bytes[k] = m.meta_pte_bytes;
    v->meta_row_bytes[k] = m.meta_row_bytes;
  }
  // 11. Prefill.
  for (int k = 0; k < n; ++k) {
    float raw, partial;
    prefill_of(v->v_scale[k], v->v_taps[k], v->interlaced[k], v->swath_lines_y[k], &raw, &v->prefill_lines_y[k],
               &v->prefill_swaths_y[k], &partial, &v->prefetch_src_lines_y[k]);
    // Slots 22 and 23 lie just past the ones meta_of writes (0 to 21), so the partial swath counts
    // do not overwrite its results.
    v->work_meta_final[22] = partial;
    if (two_plane(v->pixel_format_code[k])) {
      prefill_of(v->v_scale[k] / 2, v->v_taps_c[k], v->interlaced[k], v->swath_lines_c[k], &raw,
                 &v->prefill_lines_c[k], &v->prefill_swaths_c[k], &partial, &v->prefetch_src_lines_c[k]);
      v->work_meta_final[23] = partial;
    } else {
      v->prefill_swaths_c[k] = 0;
      v->prefetch_src_lines_c[k] = 0;
    }
  }
  // 12. Sleep time and VSTARTUP limits.
  v->sleep_time = 24 / v->deep_sleep_dcfclk;
  for (int k = 0; k < n; ++k)
    v->vstartup_limit[k] = v->vstartup_may_exceed_vblank == kYes ? v->vtotal[k] - v->vactive[k] - 1
                                                                 : v->vsync_plus_back_porch[k] - 1;
  // 13. VSTARTUP search over the three ways of covering latency.
  const bool flip = v->flip_ok == kYes;
  // Tries the most generous latency cover first: a memory clock change and self refresh, then self
  // refresh alone, then only the urgent wait. The field itself is the loop variable, so after
  // success it names the mode that worked.
  for (v->prefetch_mode = 0; v->prefetch_mode <= 2; ++v->prefetch_mode) {
    // Each mode starts again at 13 lines and moves up one line at a time, so the first success is
    // the earliest start that works for that mode.
    float V = 13;
    v->work_attempts = 0;
    bool done = false;
    for (;;) {
      v->work_vstartup = V;
      v->work_attempts = v->work_attempts + 1;
      float setup[kDcnCalcPlanes] = {};
      float pix_delay[kDcnCalcPlanes] = {};
      float line_delay[kDcnCalcPlanes] = {};
      for (int k = 0; k < n; ++k) {
        const float pc = v->pixel_clock_mhz[k];
        pix_delay[k] = pc * 90 / v->dppclk_mhz + pc * 42 / v->dispclk_mhz;
        if (v->dpps[k] > 1) pix_delay[k] = pix_delay[k] + v->dest_width[k] / 2;
        line_delay[k] = v->output_encoding[k] == dcn_bw_420 ? 1 : 0;
        v->work_pixel_delay_final = pix_delay[k];
        v->work_line_delay_final = line_delay[k];
        v->vupdate_offset[k] = fceil(v->htotal[k] / 4);
        v->work_repeater_delay_final = (3 / v->dispclk_mhz + 2 / v->dppclk_mhz) * v->tile_repeaters;
        v->vupdate_width[k] =
            (v->work_repeater_delay_final + 14 / v->deep_sleep_dcfclk + 12 / v->dppclk_mhz) * pc;
        v->vready_offset[k] = fmax2(150 / v->dppclk_mhz,
                                    v->work_repeater_delay_final + 20 / v->deep_sleep_dcfclk + 10 / v->dppclk_mhz) *
                              pc;
        setup[k] = (v->vready_offset[k] + v->vupdate_offset[k] + v->vupdate_width[k]) / pc;
        v->work_setup_time_final = setup[k];
        // A plane stops at its own limit while V goes on rising for planes with longer blanking.
        v->vstartup[k] = fmin2(V, v->vstartup_limit[k]);
      }
      if (v->prefetch_mode == 0)
        v->work_prefetch_latency = fmax3(v->urgent_wait_us + v->dram_change_latency_us,
                                         v->self_refresh_enter_exit_us, v->urgent_wait_us);
      else if (v->prefetch_mode == 1)
        v->work_prefetch_latency = fmax2(v->self_refresh_enter_exit_us, v->urgent_wait_us);
      else
        v->work_prefetch_latency = v->urgent_wait_us;
      for (int k = 0; k < n; ++k) {
        const float lt = line_time(v, k);
        // If V is 20 and the latencies and delays add up to 2.6 lines, 17.4 remain: floor(4 *
        // 17.525) / 4 = 17.5 lines.
        v->prefetch_lines[k] =
            ffloor(4 * (v->vstartup[k] - v->work_prefetch_latency / lt - (v->sleep_time + setup[k]) / lt -
                        (pix_delay[k] / v->htotal[k] + line_delay[k]) + 0.125f)) /
            4;
        // Early starts can leave no prefetch lines at all. The large constant avoids dividing by
        // zero or getting a negative bandwidth.
        if (v->prefetch_lines[k] > 0)
          v->prefetch_bw[k] = (fceil(v->final_bytes_per_pixel_c[k], 2) * v->prefetch_src_lines_c[k] *
                                   v->swath_width[k] / 2 +
                               fceil(v->final_bytes_per_pixel_y[k]) * v->prefetch_src_lines_y[k] * v->swath_width[k] +
                               2 * v->meta_row_bytes[k] + v->meta_pte_bytes[k] + 2 * v->pte_row_bytes[k]) /
                              (v->prefetch_lines[k] * lt);
        else
          v->prefetch_bw[k] = 999999;
      }
      v->work_flip_bw_final = v->return_bw;
      v->work_flip_bytes = 0;
      for (int k = 0; k < n; ++k) {
        v->work_flip_bw_final =
            v->work_flip_bw_final - fmax2(v->read_bw_y[k] + v->read_bw_c[k], v->prefetch_bw[k]);
        // Summed over the planes here, so the flip terms below give each plane a share of the
        // spare bandwidth that matches its bytes: with two equal planes, each fetch takes twice as
        // long as it would alone.
        if (flip && !two_plane(v->pixel_format_code[k]))
          v->work_flip_bytes = v->work_flip_bytes + v->meta_pte_bytes[k] + v->meta_row_bytes[k] + v->pte_row_bytes[k];
      }
      v->work_bw_needed = 0;
      v->work_ratio_bad = kNo;
      v->work_lines_bad = kNo;
      v->work_bw_ok_beyond = kNo;  // bandwidth trouble beyond V
      v->work_ratio_bad_beyond = kNo;
      v->work_lines_bad_beyond = kNo;
      for (int k = 0; k < n; ++k) {
        const float lt = line_time(v, k);
        const float dpp = v->dpps[k];
        const bool pte = v->page_tables_on == kYes;
        const bool dcc = v->dcc_on[k] == kYes;
        const bool two = two_plane(v->pixel_format_code[k]);
        const float mpte = v->meta_pte_bytes[k], mrow = v->meta_row_bytes[k], prow = v->pte_row_bytes[k];
        const float pbw = v->prefetch_bw[k];
        // Both must be complete for every plane before this loop starts, which is why the sums are
        // formed in a loop of their own.
        const float fb = v->work_flip_bytes, fbw = v->work_flip_bw_final;
        if (pte && dcc) {
          if (flip && !two)
            v->work_vm_time_final = fmax5(mpte / pbw, mpte * fb / ((mpte + mrow + prow) * fbw), v->urgent_extra_us,
                                          v->urgent_wait_us, lt / 4);
          else
            v->work_vm_time_final = fmax3(mpte / pbw, v->urgent_extra_us, lt / 4);
        } else {
          v->work_vm_time_final = lt / 4;
        }
        v->vm_lines[k] = quarter_lines(v->work_vm_time_final / lt);
        const float vmt = v->work_vm_time_final;
        // The row fetch also has to fill the line the VM fetch began, hence lt - vmt among the
        // candidates. It must therefore follow the VM time.
        if (pte || dcc) {
          if (flip && !two)
            v->work_row_time_final = fmax5((mrow + prow) / pbw, (mrow + prow) * fb / ((prow + mrow + mpte) * fbw),
                                           v->urgent_extra_us, 2 * v->urgent_wait_us, lt - vmt);
          else
            v->work_row_time_final = fmax3((mrow + prow) / pbw, v->urgent_extra_us, lt - vmt);
        } else {
          v->work_row_time_final = fmax2(v->urgent_extra_us - vmt, lt - vmt);
        }
        v->row_lines[k] = quarter_lines(v->work_row_time_final / lt);
        v->work_data_lines_final = v->prefetch_lines[k] - v->vm_lines[k] - v->row_lines[k];
        const float L = v->work_data_lines_final;
        // Held at 1 or more, so a plane never prefetches slower than one source line per line
        // time. This does not affect the test against 4.
        v->prefetch_ratio_y[k] = fmax2(1, prefetch_ratio(v->prefetch_src_lines_y[k], L, v->swath_lines_y[k],
                                                         v->prefill_lines_y[k], v->prefill_swaths_y[k]));
        v->prefetch_ratio_c[k] = fmax2(1, prefetch_ratio(v->prefetch_src_lines_c[k], L, v->swath_lines_c[k],
                                                         v->prefill_lines_c[k], v->prefill_swaths_c[k]));
        v->work_prefetch_pixel_bw =
            L > 0 ? (fceil(v->final_bytes_per_pixel_c[k], 2) * (v->prefetch_src_lines_c[k] / L) / 2 +
                     (v->prefetch_src_lines_y[k] / L) * fceil(v->final_bytes_per_pixel_y[k])) *
                        dpp * v->swath_width[k] / lt
                  : 999999;
        v->work_bw_needed = v->work_bw_needed + fmax2(v->read_bw_y[k] + v->read_bw_c[k], v->work_prefetch_pixel_bw);
        // The flip traffic of metadata and PTEs comes on top of the pixel prefetch, at the higher
        // of the two phase rates since they follow one another.
        if (flip && !two)
          v->work_bw_needed =
              v->work_bw_needed + fmax2(mpte / (v->htotal[k] * v->vm_lines[k] / v->pixel_clock_mhz[k]),
                                        (mrow + prow) / (v->htotal[k] * v->row_lines[k] / v->pixel_clock_mhz[k]));
        const bool ratio_bad = v->prefetch_ratio_y[k] > 4 || v->prefetch_ratio_c[k] > 4;
        const bool lines_bad = v->prefetch_lines[k] < 2;
        if (ratio_bad) v->work_ratio_bad = kYes;
        if (lines_bad) v->work_lines_bad = kYes;
        // Only a plane whose limit is above V gains from a later start, so its problems alone
        // justify another attempt. A plane already at its limit would give the same result again.
        if (v->vstartup_limit[k] > V) {
          if (v->work_prefetch_pixel_bw > v->read_bw_y[k] + v->read_bw_c[k]) v->work_bw_ok_beyond = kYes;
          if (ratio_bad) v->work_ratio_bad_beyond = kYes;
          if (lines_bad) v->work_lines_bad_beyond = kYes;
        }
      }
      // Success needs enough return bandwidth, no ratio above 4 and at least 2 prefetch lines on
      // each plane. The fields then hold the values of this very attempt.
      if (v->return_bw >= v->work_bw_needed && v->work_ratio_bad == kNo && v->work_lines_bad == kNo) {
        done = true;
        break;
      }
      V = V + 1;
      // This also guarantees an end: once V reaches the largest vstartup_limit, no plane can set a
      // beyond flag. With a limit of 44 the attempt at V = 44 is the last.
      if (v->work_bw_ok_beyond == kNo && v->work_ratio_bad_beyond == kNo && v->work_lines_bad_beyond == kNo) break;
    }
    if (done) break;
    // Leaving before the increment keeps prefetch_mode at 2 when no mode works, with the values of
    // the final attempt in place.
    if (v->prefetch_mode == 2) break;
  }
}

}  // namespace orv

// DCN 3.0 and 3.1 watermarks: urgent, writeback, DRAM clock-change and
// self-refresh marks, the margin by which each plane's line buffer and DET
// hide a DRAM clock change during active display, and where the DRAM clock
// may change.  Minimums, maximums and roundings go through the
// single-precision helpers.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// These helpers compare in float, so two doubles that differ only beyond float precision count as
// equal.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

// Starting value of the minimum searches and the stand-by chroma time. A margin at or above it is
// not picked as a minimum.
constexpr double kNoLimit = 999999;
// One past the last plane index, so it cannot match a plane of the clamped loops.
constexpr uint32_t kNoPlane = DML_MAX_PLANES;

// Source lines the line buffer holds beyond the filter's own taps.
int32_t lb_hiding_lines(uint32_t max_lines, uint32_t lb_size, uint32_t lb_bpp, double swath_width,
                        double hratio, uint32_t vtaps) {
  // A line buffer without a depth holds no pixel.
  const double pixels = lb_bpp == 0 ? 0 : static_cast<double>(lb_size / lb_bpp);
  // Downscaling shrinks the stored line, while upscaling does not widen it, hence the floor of 1
  // on hratio. 10000 pixels at a swath width of 1920 and a ratio of 2 hold 10 lines of 960; four
  // taps leave 7. More taps than lines give a negative result, so the type is signed.
  return dcn_bw_trunc_i32(min2(max_lines, floor_g(pixels / (swath_width / max2(hratio, 1)), 1)) -
                          (static_cast<double>(vtaps) - 1));
}

// Shared by both generations; dcn31 selects the differences. Besides out it updates totals,
// margins and line counts in mode_lib->vba, and later steps read some of them back, so the order
// of the blocks matters.
void watermarks(bool dcn31, display_mode_lib* mode_lib, const dml30_watermark_in& in,
                bool unbounded, int32_t compressed_kbytes, double z8_exit,
                double z8_enter_plus_exit, dml30_watermark_out* out) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t n = in.num_planes;
  // The local arrays below have DML_MAX_PLANES entries, so the count is capped before any loop.
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;

  // The DCN 3.1 path leaves both DPP totals in vba as it finds them.
  if (!dcn31) {
    v.TotalActiveDPP = 0;
    v.TotalDCCActiveDPP = 0;
    for (uint32_t k = 0; k < n; ++k) {
      v.TotalActiveDPP += in.dpp_per_plane[k];
      if (in.dcc_enable[k]) v.TotalDCCActiveDPP += in.dpp_per_plane[k];
    }
  }

  out->urgent_watermark = in.urgent_latency + in.extra_latency;
  // Contains the urgent watermark, which therefore must be set first.
  out->dram_clock_change_watermark = in.dram_clock_change_latency + out->urgent_watermark;

  v.TotalActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k)
    if (in.writeback_enable[k]) ++v.TotalActiveWriteback;
  // Another chunk can only be in the way when at least two writebacks are active. A chunk of 8 KB
  // takes 256 transfers of 32 bytes, one per socclk cycle.
  const double chunk_time =
      v.TotalActiveWriteback > 1 ? in.writeback_chunk_size_kbytes * 1024 / 32 / in.socclk : 0;
  out->writeback_urgent_watermark = in.writeback_latency + chunk_time;
  out->writeback_dram_clock_change_watermark =
      in.dram_clock_change_latency + in.writeback_latency + chunk_time;
  // Has to come before the plane loop, which reads the writeback clock-change mark from vba.
  if (dcn31) {
    v.UrgentWatermark = out->urgent_watermark;
    v.WritebackUrgentWatermark = out->writeback_urgent_watermark;
    v.DRAMClockChangeWatermark = out->dram_clock_change_watermark;
    v.WritebackDRAMClockChangeWatermark = out->writeback_dram_clock_change_watermark;
  }

  double total_pixel_bw = 0;
  if (dcn31) {
    for (uint32_t k = 0; k < n; ++k) {
      const double lt = in.htotal[k] / in.pixel_clock[k];
      // Each plane counts once per DPP, luma and chroma together. The sum is the divisor when the
      // compressed buffer is shared out below.
      total_pixel_bw += in.dpp_per_plane[k] *
                        (in.swath_width_y[k] * in.bytes_per_pixel_det_y[k] * in.vratio[k] +
                         in.swath_width_c[k] * in.bytes_per_pixel_det_c[k] * in.vratio_chroma[k]) /
                        lt;
    }
  }

  // Kept for all planes because the self-refresh step after the loop needs them. Zero
  // initialization gives that step defined values when no plane is active.
  double lines_in_det_y[DML_MAX_PLANES] = {};
  double rounded_lines_y[DML_MAX_PLANES] = {};
  double full_det_time_y[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    const double lt = in.htotal[k] / in.pixel_clock[k];
    const int32_t lb_y = lb_hiding_lines(in.max_line_buffer_lines, in.line_buffer_size,
                                         in.lb_bit_per_pixel[k], in.swath_width_y[k], in.hratio[k],
                                         in.vtaps[k]);
    const int32_t lb_c = lb_hiding_lines(in.max_line_buffer_lines, in.line_buffer_size,
                                         in.lb_bit_per_pixel[k], in.swath_width_c[k],
                                         in.hratio_chroma[k], in.vtaps_chroma[k]);
    // These fields hold one plane at a time, so the last plane's values remain after the loop. The
    // times below use the signed locals instead, which keeps a negative line count negative.
    v.LBLatencyHidingSourceLinesY = static_cast<uint32_t>(lb_y);
    v.LBLatencyHidingSourceLinesC = static_cast<uint32_t>(lb_c);
    // Dividing source lines by the vertical ratio gives output lines, and the line time turns
    // those into time.
    const double hiding_y = lb_y / in.vratio[k] * lt;
    const double hiding_c = lb_c / in.vratio_chroma[k] * lt;

    double det_y = in.det_buffer_size_y[k];
    // With unbounded requests the luma DET grows by its bandwidth share of the compressed buffer.
    // A luma plane on one DPP with half the total bandwidth gets 32768 bytes of a 64 KB buffer.
    if (dcn31 && unbounded)
      det_y += compressed_kbytes * 1024.0 * in.swath_width_y[k] * in.bytes_per_pixel_det_y[k] *
               in.vratio[k] / lt / total_pixel_bw;
    lines_in_det_y[k] = det_y / in.bytes_per_pixel_det_y[k] / in.swath_width_y[k];
    // Only whole swaths count as buffered. 196608 bytes at 4 bytes per pixel and a width of 1920
    // are 25.6 lines, which an 8-line swath rounds down to 24.
    rounded_lines_y[k] = floor_g(lines_in_det_y[k], in.swath_height_y[k]);
    full_det_time_y[k] = rounded_lines_y[k] * lt / in.vratio[k];

    const bool chroma = in.bytes_per_pixel_det_c[k] > 0;
    double full_det_time_c = kNoLimit;
    if (chroma) {
      // The chroma DET size comes from vba, not from the input structure, so it must be set there
      // before the call.
      const double lines_c = v.DETBufferSizeC[k] / in.bytes_per_pixel_det_c[k] / in.swath_width_c[k];
      full_det_time_c = floor_g(lines_c, in.swath_height_c[k]) * lt / in.vratio_chroma[k];
    }

    const double after_scaler = lt * (in.dst_x_after_scaler[k] / in.htotal[k] +
                                      in.dst_y_after_scaler[k]);
    // The clock-change mark already includes the urgent mark, so urgent latency enters twice:
    // raising it by 1 lowers the margin by 2.
    double margin_y = hiding_y + full_det_time_y[k] - out->urgent_watermark - after_scaler -
                      out->dram_clock_change_watermark;
    // Takes off the part of a swath time that the other planes may occupy: half with two planes,
    // three quarters with four.
    if (n > 1)
      margin_y -= (1 - 1.0 / n) * in.swath_height_y[k] * lt / in.vratio[k];
    double margin = margin_y;
    if (chroma) {
      double margin_c = hiding_c + full_det_time_c - out->urgent_watermark - after_scaler -
                        out->dram_clock_change_watermark;
      if (n > 1)
        margin_c -= (1 - 1.0 / n) * in.swath_height_c[k] * lt / in.vratio_chroma[k];
      margin = min2(margin_y, margin_c);
    }
    if (in.writeback_enable[k]) {
      // Buffer bytes divided by the writeback rate at 4 bytes per pixel. A 1920-wide output with
      // equal source and destination heights and a line time of 8 drains 960 bytes per time unit,
      // so 64 KB lasts about 68.
      double wb_hiding = in.writeback_interface_buffer_size_kbytes * 1024 /
                         (in.writeback_destination_width[k] * in.writeback_destination_height[k] /
                          (in.writeback_source_height[k] * lt) * 4);
      // Format 2 fills the buffer twice as fast, so it hides half the time.
      if (in.writeback_pixel_format[k] == 2) wb_hiding /= 2;
      margin = min2(margin, wb_hiding - v.WritebackDRAMClockChangeWatermark);
    }
    v.ActiveDRAMClockChangeLatencyMargin[k] = margin;
  }

  // The smallest margin, and the timing generator of its plane.
  double min_margin = kNoLimit;
  uint32_t plane_min = kNoPlane;
  for (uint32_t k = 0; k < n; ++k) {
    // The strict comparison keeps the first plane on a tie.
    if (v.ActiveDRAMClockChangeLatencyMargin[k] < min_margin) {
      min_margin = v.ActiveDRAMClockChangeLatencyMargin[k];
      // plane_min names the plane that owns the timing generator, not the plane with the smallest
      // margin. If plane 2 has the smallest margin and is timed by plane 0, plane_min is 0.
      if (in.blending_and_timing[k] == k) {
        plane_min = k;
      } else {
        for (uint32_t j = 0; j < n; ++j)
          if (in.blending_and_timing[k] == j) plane_min = j;
      }
    }
  }
  v.MinActiveDRAMClockChangeMargin = min_margin;
  // Adding back the latency already deducted gives the longest clock change the tightest plane
  // could hide.
  out->min_active_dram_clock_change_latency_supported =
      min_margin + in.dram_clock_change_latency;
  if (dcn31)
    v.MinActiveDRAMClockChangeLatencySupported =
        out->min_active_dram_clock_change_latency_supported;

  // The smallest margin on any other timing generator.
  double second_min = kNoLimit;
  for (uint32_t k = 0; k < n; ++k) {
    const bool is_min_owner = k == plane_min && in.blending_and_timing[k] == k;
    // Planes timed by plane_min are skipped, even those with a small margin. If there is no other
    // timing generator, second_min stays at kNoLimit and counts as positive.
    if (!is_min_owner && in.blending_and_timing[k] != plane_min &&
        v.ActiveDRAMClockChangeLatencyMargin[k] < second_min)
      second_min = v.ActiveDRAMClockChangeLatencyMargin[k];
  }

  v.TotalNumberOfActiveOTG = 0;
  // A plane that names itself owns a timing generator, so planes blended onto another are not
  // counted again.
  for (uint32_t k = 0; k < n; ++k)
    if (in.blending_and_timing[k] == k) v.TotalNumberOfActiveOTG += 1;

  // Active display is tried first and needs a margin above zero; DCN 3.1 also demands prefetch
  // mode 0. Otherwise blanking serves in mode 0 if blanks are synchronized, one generator runs, or
  // all planes on other generators can hide the change.
  if (min_margin > 0 && (!dcn31 || in.prefetch_mode == 0))
    out->dram_clock_change_support = DML30_DRAM_CLOCK_CHANGE_VACTIVE;
  else if (in.prefetch_mode == 0 &&
           (v.SynchronizedVBlank || v.TotalNumberOfActiveOTG == 1 || second_min > 0))
    out->dram_clock_change_support = DML30_DRAM_CLOCK_CHANGE_VBLANK;
  else
    out->dram_clock_change_support = DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED;

  // Ten deep-sleep clock cycles are added to each exit; at a clock of 8 they take 1.25.
  const double exit_tail = in.extra_latency + 10 / in.dcfclk_deep_sleep;
  out->stutter_exit_watermark = in.sr_exit_time + exit_tail;
  if (!dcn31) {
    // The plane whose DET empties first must finish its swath before the
    // memory may enter self refresh.
    double critical = full_det_time_y[0];
    double finish_swath = 0;
    for (uint32_t k = 0; k < n; ++k) {
      // Plane 0 always passes this test, since critical starts with its time, and on a tie the
      // later plane wins.
      if (full_det_time_y[k] <= critical) {
        critical = full_det_time_y[k];
        // The lines missing from the partly filled swath set the time. With 25.6 lines held, 24 of
        // them in whole swaths of 8, 8 - 1.6 = 6.4 lines remain.
        finish_swath = (in.swath_height_y[k] - (lines_in_det_y[k] - rounded_lines_y[k])) *
                       (in.htotal[k] / in.pixel_clock[k]) / in.vratio[k];
      }
    }
    out->stutter_enter_plus_exit_watermark =
        max2(in.sr_enter_plus_exit_time + exit_tail, finish_swath);
    out->z8_stutter_exit_watermark = 0;
    out->z8_stutter_enter_plus_exit_watermark = 0;
  } else {
    // On DCN 3.1 the time to finish a swath does not raise this mark.
    out->stutter_enter_plus_exit_watermark = in.sr_enter_plus_exit_time + exit_tail;
    out->z8_stutter_exit_watermark = z8_exit + exit_tail;
    out->z8_stutter_enter_plus_exit_watermark = z8_enter_plus_exit + exit_tail;
  }
}

}  // namespace

// Passes bounded requests and zero Z8 times; the Z8 marks come out as 0 on this path.
void dml30_calculate_watermarks(display_mode_lib* mode_lib, const dml30_watermark_in& in,
                                dml30_watermark_out* out) {
  watermarks(false, mode_lib, in, false, 0, 0, 0, out);
}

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
                                dml30_watermark_out* out) {
  const dml_vba_vars& v = mode_lib->vba;
  // The plane arrays are handed over as pointers into vba or to the caller's arrays, so the
  // caller's arrays must hold an entry for each active plane and stay valid during the call.
  dml30_watermark_in in{};
  in.prefetch_mode = prefetch_mode;
  in.num_planes = v.NumberOfActivePlanes;
  in.max_line_buffer_lines = v.MaxLineBufferLines;
  in.line_buffer_size = v.LineBufferSize;
  in.writeback_interface_buffer_size_kbytes = v.WritebackInterfaceBufferSize;
  in.urgent_latency = urgent_latency;
  in.extra_latency = extra_latency;
  in.writeback_latency = v.WritebackLatency;
  in.writeback_chunk_size_kbytes = v.WritebackChunkSize;
  in.socclk = socclk;
  in.dram_clock_change_latency = v.DRAMClockChangeLatency;
  in.sr_exit_time = v.SRExitTime;
  in.sr_enter_plus_exit_time = v.SREnterPlusExitTime;
  in.dcfclk_deep_sleep = dcfclk_deep_sleep;
  in.dpp_per_plane = dpp_per_plane;
  in.dcc_enable = v.DCCEnable;
  // Luma DET sizes, swath sizes, DPP counts and DET pixel sizes come from the caller, so they can
  // describe a configuration other than the one stored in vba.
  in.det_buffer_size_y = det_buffer_size_y;
  in.swath_height_y = swath_height_y;
  in.swath_height_c = swath_height_c;
  in.lb_bit_per_pixel = v.LBBitPerPixel;
  in.swath_width_y = swath_width_y;
  in.swath_width_c = swath_width_c;
  in.hratio = v.HRatio;
  in.hratio_chroma = v.HRatioChroma;
  in.vtaps = v.vtaps;
  in.vtaps_chroma = v.VTAPsChroma;
  in.vratio = v.VRatio;
  in.vratio_chroma = v.VRatioChroma;
  in.htotal = v.HTotal;
  in.pixel_clock = v.PixelClock;
  in.blending_and_timing = v.BlendingAndTiming;
  in.bytes_per_pixel_det_y = bytes_per_pixel_det_y;
  in.bytes_per_pixel_det_c = bytes_per_pixel_det_c;
  in.dst_x_after_scaler = v.DSTXAfterScaler;
  in.dst_y_after_scaler = v.DSTYAfterScaler;
  in.writeback_enable = v.WritebackEnable;
  in.writeback_pixel_format = v.WritebackPixelFormat;
  in.writeback_destination_width = v.WritebackDestinationWidth;
  in.writeback_destination_height = v.WritebackDestinationHeight;
  in.writeback_source_height = v.WritebackSourceHeight;
  // Runs last because it needs the complete input. It writes its results to vba as well as to out,
  // although v is a const reference here.
  watermarks(true, mode_lib, in, unbounded_request_enabled, compressed_buffer_size_kbytes,
             v.SRExitZ8Time, v.SREnterPlusExitZ8Time, out);
}

}  // namespace orv

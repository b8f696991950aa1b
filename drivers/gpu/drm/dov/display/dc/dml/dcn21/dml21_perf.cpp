// DCN 2.1 performance calculation (the recalculate operation) for the
// configuration the pipes describe: the fetch of the inputs, the swath
// heights and DET split of every plane, the display and DPP clocks, and
// the swath widths, read bandwidth, deep-sleep DCFCLK and DSC figures, the
// page-table and metadata rows, the latencies and the largest VSTARTUP, and
// the search for the VSTARTUP at which every plane's prefetch (and, when it
// matters, an immediate flip) fits, then the watermarks and the request
// timing the deadline registers are derived from, and last the minimum
// time-to-urgent in vertical blank, the DCC block sizes and the stutter
// efficiency.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"
#include "include/kernel/printk.h"

namespace orv {
namespace dml21 {

namespace {

// Gives the bytes per pixel of the luma and chroma planes, with 0 for chroma when the format has a
// single plane. Results may be fractional: the default case gives 4/3 and 8/3. Callers that need
// whole bytes round luma up to a multiple of 1 and chroma up to a multiple of 2, which turns 4/3
// into 2 and 8/3 into 4. A format without its own case also lands in the default.
void bytes_per_pixel(int32_t format, double* y, double* c) {
  switch (format) {
    case DML_SRC_444_16: *y = 2; *c = 0; break;
    case DML_SRC_444_32: *y = 4; *c = 0; break;
    case DML_SRC_444_64: *y = 8; *c = 0; break;
    case DML_SRC_444_8: *y = 1; *c = 0; break;
    case DML_SRC_420_8: *y = 1; *c = 2; break;
    default: *y = 4.0 / 3; *c = 8.0 / 3; break;
  }
}

// a / b for counts of requests and chunks; 0 where b is 0 (no block,
// request or chunk), which would otherwise fault.
uint32_t idiv_u(uint32_t a, uint32_t b) { return b ? a / b : 0; }

}  // namespace

// Picks the full or the reduced swath height for each plane, by testing whether one full-height
// swath of luma plus chroma fits in half of the DET. It then splits the DET in proportion. The
// heights written here are inputs to the prefetch line counts, the watermarks, the DCC block
// choice and the stutter figures, so this step has to run first.
void perf_swath_and_det(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    const int32_t t = v.SurfaceTiling[k];
    const bool horizontal = v.SourceScan[k] == 0;
    double bpp_y;
    double bpp_c;
    bytes_per_pixel(f, &bpp_y, &bpp_c);
    uint32_t bh_y;
    uint32_t bw_y;
    uint32_t bh_c;
    uint32_t bw_c;
    dml_calculate_256b_block_sizes(f, t, trunc_i(ceil_g(bpp_y, 1)), trunc_i(ceil_g(bpp_c, 2)),
                                   &bh_y, &bw_y, &bh_c, &bw_c);
    // The swath height is measured across the scan direction, so a vertical scan takes the width
    // of the 256-byte block where a horizontal scan takes its height.
    const double max_y = horizontal ? bh_y : bw_y;
    const double max_c = horizontal ? bh_c : bw_c;
    double min_y = max_y;
    double min_c = max_c;
    // Tiling 0 keeps the minimum equal to the maximum, so the fit test further down cannot change
    // its swath height. The same holds for two-plane formats that are not scanned horizontally.
    if (t != 0) {
      if (is_single_plane(f)) {
        // These cases keep the full height even when it does not fit. The mask is indexed by the
        // tiling value and has bits 5, 9, 13, 17, 21, 25 and 29 set. The bound t <= 29 is tested
        // before the shift, because shifting a 32-bit value by 32 or more is undefined.
        const bool keep = (f == DML_SRC_444_64 && horizontal && t <= 29 &&
                           ((0x22222220u >> t) & 1u)) ||
                          (f == DML_SRC_444_8 && !horizontal);
        if (!keep) min_y = max_y / 2;
      } else if (f == DML_SRC_420_8) {
        // For the 8-bit two-plane format it is the luma swath that shrinks, while the 10-bit one
        // below shrinks chroma instead. Halving only one of the planes changes the ratio of the
        // two heights, and that ratio decides the DET split at the end of the loop.
        if (horizontal) min_y = max_y / 2;
      } else if (f == DML_SRC_420_10) {
        if (horizontal) min_c = max_c / 2;
      }
    }

    const double single = horizontal ? v.ViewportWidth[k] : v.ViewportHeight[k];
    // Width handled by one pipe. With ODM combine it is half of the active width scaled back to
    // source pixels, but never more than the viewport itself. Otherwise the viewport is shared
    // evenly between the plane's DPPs.
    const double sw = v.ODMCombineEnabled[k] == 1
                          ? min2(single, v.HActive[k] * 0.5 * v.HRatio[k])
                          : single / v.DPPPerPlane[k];

    double size_y = 0;
    // Extent of a 256-byte block along the scan line: 256 bytes divided by whole bytes per pixel
    // and by the block's other dimension. At 4 bytes per pixel and a height of 8 this gives 256 /
    // 4 / 8 = 8 pixels. It stays 0 when there is no block height, and the size is then left at 0
    // as well.
    const double gy = max_y > 0 ? 256 / ceil_g(bpp_y, 1) / max_y : 0;
    // Worst case for a line that does not start on a block boundary: sw - 1 rounded up to whole
    // blocks, plus one more block. With sw = 1920, blocks 8 pixels wide, 4 bytes per pixel and a
    // height of 8, that is (1920 + 8) * 4 * 8 = 61696 bytes.
    if (gy != 0) size_y = (ceil_g(sw - 1, gy) + gy) * bpp_y * max_y;
    double size_c = 0;
    // Single-plane formats can have no chroma block, and dividing by max_c would then fail, so the
    // chroma size stays 0. The chroma width is half of the luma width.
    if (max_c > 0) {
      const double gc = 256 / ceil_g(bpp_c, 2) / max_c;
      if (gc != 0) size_c = (ceil_g(sw * 0.5 - 1, gc) + gc) * bpp_c * max_c;
    }
    // The fractional byte counts of this format make the sizes above uneven, so each one is
    // rounded up to 256 bytes and given 256 bytes of extra room.
    if (f == DML_SRC_420_10) {
      size_y = ceil_g(size_y, 256) + 256;
      size_c = ceil_g(size_c, 256) + 256;
    }

    // Only half of the DET is offered to one swath, which leaves the other half for the next one.
    // With a 164 KB DET the limit is 83968 bytes, so the 61696 bytes of the example above fit and
    // the full height of 8 is kept. Luma and chroma are decided together: either both take the
    // maximum or both take the minimum.
    const bool fits = v.DETBufferSizeInKByte * 1024.0 * 0.5 >= size_y + size_c;
    v.SwathHeightY[k] = dml_to_u32(fits ? max_y : min_y);
    v.SwathHeightC[k] = dml_to_u32(fits ? max_c : min_c);

    // The split follows the swath heights just chosen: all to luma without chroma, two to one when
    // the chroma swath is shorter, and half each otherwise. Integer division may lose a byte:
    // 167936 bytes split into 111957 and 55978, one short of the total. perf_ttu_dcc_and_stutter
    // repeats this rule, so the two places must be changed together.
    const uint32_t det = v.DETBufferSizeInKByte * 1024;
    if (v.SwathHeightC[k] == 0) {
      v.DETBufferSizeY[k] = det;
      v.DETBufferSizeC[k] = 0;
    } else if (v.SwathHeightC[k] < v.SwathHeightY[k]) {
      v.DETBufferSizeY[k] = 2 * det / 3;
      v.DETBufferSizeC[k] = det / 3;
    } else {
      v.DETBufferSizeY[k] = det / 2;
      v.DETBufferSizeC[k] = det / 2;
    }
  }
}

// Derives the clocks the configuration needs and stores them in the _calculated fields. The later
// steps read v.DISPCLK and v.DPPCLK instead, so a change here does not feed into them directly.
// What they do take from here is the PSCL throughput of each plane.
void perf_clocks(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  // Down-spreading lowers the average clock, so each requirement is raised by this factor. A
  // spread of 0.5 percent gives 1.005.
  const double ds = 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
  v.WritebackDISPCLK = 0;
  v.DISPCLKWithRamping = 0;
  v.DISPCLKWithoutRamping = 0;
  v.GlobalDPPCLK = 0;
  // Writeback sets a lower bound on the display clock. The largest need over all planes with
  // writeback enabled is kept and merged into both DISPCLK candidates further down.
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    v.WritebackDISPCLK = max2(
        v.WritebackDISPCLK,
        dml_calculate_writeback_dispclk(v.WritebackPixelFormat[k], v.PixelClock[k],
                                        v.WritebackHRatio[k], v.WritebackVRatio[k],
                                        v.WritebackLumaHTaps[k], v.WritebackLumaVTaps[k],
                                        v.WritebackChromaHTaps[k], v.WritebackChromaVTaps[k],
                                        v.WritebackDestinationWidth[k], v.HTotal[k],
                                        v.WritebackChromaLineBufferWidth));
  }

  for (uint32_t k = 0; k < n; ++k) {
    const double hr = v.HRatio[k];
    const double vr = v.VRatio[k];
    const double pclk = v.PixelClock[k];
    const double base = min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
    // Pixels per clock the scaler can accept. When downscaling horizontally, each started group of
    // 6 taps costs another pass: 8 taps give ceil(8 / 6) = 2, which halves the line buffer rate
    // before the ratio is applied. The result is still capped by the rate at which the hub
    // delivers.
    v.PSCL_THROUGHPUT_LUMA[k] =
        hr > 1 ? min2(v.MaxDCHUBToPSCLThroughput,
                      v.MaxPSCLToLBThroughput * hr / ceil_g(v.htaps[k] / 6.0, 1))
               : base;
    // The DPP clock has to cover the largest of three needs: the vertical filter passes, the
    // source pixels read per output pixel, and one pixel per clock. The figure is for a single DPP
    // doing all the work, and the division by DPPPerPlane comes later.
    v.DPPCLKUsingSingleDPPLuma =
        pclk * max2(v.vtaps[k] / 6.0 * min2(1, hr), max2(hr * vr / v.PSCL_THROUGHPUT_LUMA[k], 1));
    // More than 6 taps in either direction demands at least twice the pixel clock. With a 100 MHz
    // pixel clock, 8 vertical taps and a ratio of 1, the formula above gives 133.3 MHz and this
    // raises it to 200 MHz.
    if ((v.htaps[k] > 6 || v.vtaps[k] > 6) && v.DPPCLKUsingSingleDPPLuma < 2 * pclk)
      v.DPPCLKUsingSingleDPPLuma = 2 * pclk;
    // Chroma has half the resolution in each direction, hence 0.5 on the horizontal ratio and 0.25
    // on the product of both ratios. The plane then needs the larger of the luma and chroma
    // clocks, since one DPP clock drives both.
    if (is_two_plane(v.SourcePixelFormat[k])) {
      v.PSCL_THROUGHPUT_CHROMA[k] =
          hr > 1 ? min2(v.MaxDCHUBToPSCLThroughput,
                        v.MaxPSCLToLBThroughput * hr * 0.5 / ceil_g(v.HTAPsChroma[k] / 6.0, 1))
                 : base;
      v.DPPCLKUsingSingleDPPChroma =
          pclk * max2(v.VTAPsChroma[k] / 6.0 * min2(1, hr * 0.5),
                      max2(hr * vr * 0.25 / v.PSCL_THROUGHPUT_CHROMA[k], 1));
      if ((v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6) &&
          v.DPPCLKUsingSingleDPPChroma < 2 * pclk)
        v.DPPCLKUsingSingleDPPChroma = 2 * pclk;
      v.DPPCLKUsingSingleDPP[k] = max2(v.DPPCLKUsingSingleDPPLuma, v.DPPCLKUsingSingleDPPChroma);
    } else {
      // A zero throughput marks a plane without chroma. Later code divides by this value only
      // after checking that the plane has chroma bytes.
      v.PSCL_THROUGHPUT_CHROMA[k] = 0;
      v.DPPCLKUsingSingleDPP[k] = v.DPPCLKUsingSingleDPPLuma;
    }
  }

  const double rm = 1 + v.DISPCLKRampingMargin / 100;
  for (uint32_t k = 0; k < n; ++k) {
    // Only planes that own their timing count, meaning those whose BlendingAndTiming entry is
    // their own index. Planes blended into them share the same output clock. ODM combine spreads
    // the output over two pipes, so each one needs half of the pixel clock.
    if (v.BlendingAndTiming[k] != k) continue;
    const double p = v.ODMCombineEnabled[k] ? v.PixelClock[k] * 0.5 : v.PixelClock[k];
    v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, p * ds * rm);
    v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, p * ds);
  }
  v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, v.WritebackDISPCLK);
  v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, v.WritebackDISPCLK);

  // The dividers below are all taken from this speed, so a zero is reported before its first use.
  // The warning does not stop the calculation.
  WARN_ON_ONCE(v.DISPCLKDPPCLKVCOSpeed == 0);
  const double vco4 = 4 * v.DISPCLKDPPCLKVCOSpeed;
  // The clock generator divides four times the VCO speed by a whole number here. Rounding the
  // divider down raises the clock, and rounding it up lowers the clock. With 14400 and a target of
  // 1000, the divider 14.4 becomes 14 for 1028.6 MHz, or 15 for 960 MHz. Needs are rounded up and
  // the limit is rounded down, so that neither is overstated.
  auto round_up = [&](double c) { return vco4 / floor_g(vco4 / c, 1); };
  auto round_down = [&](double c) { return vco4 / ceil_g(vco4 / c, 1); };
  v.DISPCLKWithRampingRoundedToDFSGranularity = round_up(v.DISPCLKWithRamping);
  v.DISPCLKWithoutRampingRoundedToDFSGranularity = round_up(v.DISPCLKWithoutRamping);
  // Keeps the index inside clock_limits, and uses entry 0 when the state count is 0. The last
  // state is taken as the one with the highest display clock.
  const uint32_t states = v.soc.num_states < DML_MAX_STATES ? v.soc.num_states : DML_MAX_STATES;
  const uint32_t last = states > 0 ? states - 1 : 0;
  v.MaxDispclkRoundedToDFSGranularity = round_down(v.soc.clock_limits[last].dispclk_mhz);

  // The ramping margin is given up before the required clock is. If the need without ramping
  // already exceeds the maximum, that need is reported as it is, above the limit. Otherwise the
  // value with ramping is used, capped at the maximum: 1309.1 with ramping, 1200 without and a
  // limit of 1200 give 1200.
  if (v.DISPCLKWithoutRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.DISPCLKWithoutRampingRoundedToDFSGranularity;
  else
    v.DISPCLK_calculated =
        v.DISPCLKWithRampingRoundedToDFSGranularity < v.MaxDispclkRoundedToDFSGranularity
            ? v.DISPCLKWithRampingRoundedToDFSGranularity
            : v.MaxDispclkRoundedToDFSGranularity;

  // The maximum has to be complete and rounded before the next loop runs, because each plane's
  // clock is expressed as a fraction of it.
  for (uint32_t k = 0; k < n; ++k) {
    v.DPPCLK_calculated[k] = v.DPPCLKUsingSingleDPP[k] / v.DPPPerPlane[k] * ds;
    v.GlobalDPPCLK = max2(v.GlobalDPPCLK, v.DPPCLK_calculated[k]);
  }
  v.GlobalDPPCLK = round_up(v.GlobalDPPCLK);
  // Each plane's clock is rounded up to a multiple of 1/255 of the global clock. With a global
  // clock of 600 MHz and a need of 300 MHz, 127.5 becomes 128 and the plane gets about 301.2 MHz.
  for (uint32_t k = 0; k < n; ++k)
    v.DPPCLK_calculated[k] = v.GlobalDPPCLK / 255 *
                             ceil_g(v.DPPCLK_calculated[k] * 255 / v.GlobalDPPCLK, 1);
}

// Fills in the swath widths, bytes per pixel and read bandwidth that the remaining steps share,
// then the deep-sleep DCFCLK, the DSC clock and the DSC delay. It needs the PSCL throughputs from
// perf_clocks, and it must precede perf_rows_and_latencies, which reads the widths, the bytes per
// pixel and DCFCLKDeepSleep.
void perf_bandwidth_and_dsc(display_mode_lib* lib) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  v.TotalDataReadBandwidth = 0;
  for (uint32_t k = 0; k < n; ++k) {
    v.SwathWidthSingleDPPY[k] = v.SourceScan[k] == 0 ? v.ViewportWidth[k] : v.ViewportHeight[k];
    if (v.ODMCombineEnabled[k] == 1) {
      // Rounds half of the scaled active width to the nearest whole pixel, with halves going up.
      // An active width of 1921 at a ratio of 1 gives 960.5 and so 961. The viewport stays the
      // upper limit.
      const double product = 0.5 * v.HActive[k] * v.HRatio[k];
      const double down = floor_g(product, 1);
      const double r = product - down >= 0.5 ? ceil_g(product, 1) : down;
      v.SwathWidthY[k] = min2(v.SwathWidthSingleDPPY[k], r);
    } else {
      v.SwathWidthY[k] = v.SwathWidthSingleDPPY[k] / v.DPPPerPlane[k];
    }
    bytes_per_pixel(v.SourcePixelFormat[k], &v.BytePerPixelDETY[k], &v.BytePerPixelDETC[k]);
    // Line time in microseconds, because the pixel clock is in MHz. 2200 pixels at 148.5 MHz take
    // about 14.81 us, and bytes divided by this time come out as bytes per microsecond, which is
    // the same as MB/s.
    const double t = v.HTotal[k] / v.PixelClock[k];
    // Uses the undivided width, so the figure covers the whole plane however many DPPs share it. A
    // width of 1920 at 4 bytes per pixel and a vertical ratio of 1 gives 7680 / 14.81 = 518.4
    // MB/s. Chroma below takes half the width and half the vertical ratio.
    v.ReadBandwidthPlaneLuma[k] =
        v.SwathWidthSingleDPPY[k] * ceil_g(v.BytePerPixelDETY[k], 1) / t * v.VRatio[k];
    v.ReadBandwidthPlaneChroma[k] = (v.SwathWidthSingleDPPY[k] * 0.5) *
                                    ceil_g(v.BytePerPixelDETC[k], 2) / t * v.VRatio[k] * 0.5;
    v.TotalDataReadBandwidth += v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
  }

  // The helper receives whole per-plane arrays, so the loop above has to finish for all planes
  // first. It takes the DPP clock in use, not the one calculated in perf_clocks.
  dml21_calculate_dcfclk_deep_sleep(lib, n, v.BytePerPixelDETY, v.BytePerPixelDETC, v.VRatio,
                                    v.SwathWidthY, v.DPPPerPlane, v.HRatio, v.PixelClock,
                                    v.PSCL_THROUGHPUT_LUMA, v.PSCL_THROUGHPUT_CHROMA, v.DPPCLK,
                                    &v.DCFCLKDeepSleep);

  for (uint32_t k = 0; k < n; ++k) {
    v.DSCCLK_calculated[k] = 0;
    // Only a plane that owns its timing and has DSC enabled gets a DSC clock. The others keep the
    // 0 stored just before.
    if (v.BlendingAndTiming[k] != k || !v.DSCEnabled[k]) continue;
    const int32_t fmt = v.OutputFormat[k];
    v.DSCFormatFactor = (fmt == DML_OUTPUT_420 || fmt == DML_OUTPUT_N422) ? 2 : 1;
    // Three pixels per clock for one DSC unit and six when ODM combine uses two, with the rate
    // doubled again for 4:2:0 and native 4:2:2. A back-end clock of 594 MHz without ODM in another
    // format gives 198 MHz, and dividing by 1 - 0.005 for a 0.5 percent spread makes it about 199
    // MHz.
    const double per_unit = v.ODMCombineEnabled[k] ? 6 : 3;
    v.DSCCLK_calculated[k] = v.PixelClockBackEnd[k] / per_unit / v.DSCFormatFactor /
                             (1 - v.DISPCLKDPPCLKDSCCLKDownSpreading / 100);
  }

  for (uint32_t k = 0; k < n; ++k) {
    v.DSCDelay[k] = 0;
    if (!v.DSCEnabled[k] || v.OutputBpp[k] == 0) continue;
    const uint32_t slices = v.NumberOfDSCSlices[k];
    // Slice width is rounded up so that the slices cover the full line: 1366 pixels in 4 slices
    // give 342. A slice count of 0 yields a width of 0 instead of a division by zero.
    const uint32_t width =
        slices ? dml_to_u32(ceil_g(static_cast<double>(v.HActive[k]) / slices, 1)) : 0;
    const int32_t fmt = v.OutputFormat[k];
    const uint32_t extra = fmt == DML_OUTPUT_420 ? 48 : fmt == DML_OUTPUT_N422 ? 49 : 30;
    const uint32_t bpc = v.DSCInputBitPerComponent[k];
    double d;
    // With ODM combine each half of the picture carries half of the slices, and the delay of one
    // half is counted twice. The format-dependent extra is added before the doubling, so it counts
    // twice as well.
    if (v.ODMCombineEnabled[k])
      d = 2.0 * (dml21_dsc_delay_pixels(bpc, width, dml_to_u32(slices * 0.5), v.OutputBpp[k], fmt) +
                 extra);
    else
      d = dml21_dsc_delay_pixels(bpc, width, slices, v.OutputBpp[k], fmt) + extra;
    // The delay was counted at the back-end pixel clock. The ratio converts it to pixels of the
    // plane's own timing, which is the unit the prefetch schedule expects.
    v.DSCDelay[k] = dml_to_u32(d * v.PixelClock[k] / v.PixelClockBackEnd[k]);
  }
  // A plane blended into another plane's timing passes through that plane's DSC, so it takes over
  // that delay. This runs after the loop above so that the delay being copied is already final.
  for (uint32_t k = 0; k < n; ++k)
    for (uint32_t j = 0; j < n; ++j)
      if (j != k && v.BlendingAndTiming[k] == j && v.DSCEnabled[j]) v.DSCDelay[k] = v.DSCDelay[j];
}


// Works out the page-table and metadata rows of each plane, then the latencies and the limits of
// the VSTARTUP search. Chroma and luma are calculated separately and their bytes added. TCalc,
// UrgentExtraLatency, UrgentLatency and MaxVStartupLines from here are what perf_prefetch_and_flip
// works with.
void perf_rows_and_latencies(display_mode_lib* lib) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    dml_calculate_256b_block_sizes(f, v.SurfaceTiling[k], trunc_i(ceil_g(v.BytePerPixelDETY[k], 1)),
                                   trunc_i(ceil_g(v.BytePerPixelDETC[k], 2)),
                                   &v.BlockHeight256BytesY[k], &v.BlockWidth256BytesY[k],
                                   &v.BlockHeight256BytesC[k], &v.BlockWidth256BytesC[k]);
    v.PrefetchSourceLinesY[k] = dml21_calculate_prefetch_source_lines(
        lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k], v.vtaps[k],
        v.SwathHeightY[k], &v.VInitPreFillY[k], &v.MaxNumSwathY[k]);

    // Starts at zero and is filled only for two-plane formats. For a single plane, the stores and
    // sums below therefore record zero chroma without needing a branch of their own.
    dml21_vm_row_out c = {};
    uint32_t pde_c = 0;
    if (is_single_plane(f)) {
      v.MaxNumSwathC[k] = 0;
      v.PrefetchSourceLinesC[k] = 0;
      // Without chroma, the luma surface can use the PTE buffer space of both planes. With chroma,
      // it is limited to its own share. This has to be settled before the luma call below, which
      // receives the value as its buffer size.
      v.PTEBufferSizeForLuma = v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma;
    } else {
      v.PTEBufferSizeForLuma = v.PTEBufferSizeInRequestsLuma;
      // The chroma surface is described at half size: half the viewport height, half the swath
      // width, and below also half the vertical ratio. The block sizes, the pitches and the PTE
      // buffer share are chroma's own.
      pde_c = dml21_calculate_vm_and_row_bytes(
          lib, v.DCCEnable[k], v.BlockHeight256BytesC[k], v.BlockWidth256BytesC[k],
          v.SurfaceTiling[k], trunc_i(ceil_g(v.BytePerPixelDETC[k], 2)), v.SourceScan[k],
          v.ViewportHeight[k] / 2, dml_to_u32(v.SwathWidthY[k] * 0.5), v.GPUVMEnable,
          v.HostVMEnable, v.HostVMMaxNonCachedPageTableLevels, v.HostVMCachedPageTableLevels,
          v.VMMPageSize, v.PTEBufferSizeInRequestsChroma, v.PitchC[k], v.DCCMetaPitchC[k], &c);
      v.PrefetchSourceLinesC[k] = dml21_calculate_prefetch_source_lines(
          lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, 0.5 * v.VRatio[k],
          v.VTAPsChroma[k], v.SwathHeightC[k], &v.VInitPreFillC[k], &v.MaxNumSwathC[k]);
      v.VMGroupBytesChroma = c.vm_group_bytes;
      v.DPTEGroupBytesChroma = c.dpte_group_bytes;
    }
    v.MacroTileWidthC[k] = c.macro_tile_width;
    v.DPTERowWidthChromaUB[k] = c.dpte_row_width_ub;
    v.dpte_row_height_chroma[k] = c.dpte_row_height;
    v.MetaReqWidthChroma[k] = c.meta_req_width;
    v.MetaReqHeightChroma[k] = c.meta_req_height;
    v.MetaRowWidthChroma[k] = c.meta_row_width;
    v.meta_row_height_chroma[k] = c.meta_row_height;
    v.PixelPTEReqWidthC[k] = c.pixel_pte_req_width;
    v.PixelPTEReqHeightC[k] = c.pixel_pte_req_height;
    v.PTERequestSizeC[k] = c.pte_request_size;
    v.DPDE0BytesFrameC[k] = c.dpde0_bytes_per_frame;
    v.MetaPTEBytesFrameC[k] = c.meta_pte_bytes_per_frame;

    dml21_vm_row_out y = {};
    const uint32_t pde_y = dml21_calculate_vm_and_row_bytes(
        lib, v.DCCEnable[k], v.BlockHeight256BytesY[k], v.BlockWidth256BytesY[k],
        v.SurfaceTiling[k], trunc_i(ceil_g(v.BytePerPixelDETY[k], 1)), v.SourceScan[k],
        v.ViewportHeight[k], dml_to_u32(v.SwathWidthY[k]), v.GPUVMEnable, v.HostVMEnable,
        v.HostVMMaxNonCachedPageTableLevels, v.HostVMCachedPageTableLevels, v.VMMPageSize,
        v.PTEBufferSizeForLuma, v.PitchY[k], v.DCCMetaPitchY[k], &y);
    v.MacroTileWidthY[k] = y.macro_tile_width;
    v.DPTERowWidthLumaUB[k] = y.dpte_row_width_ub;
    v.dpte_row_height[k] = y.dpte_row_height;
    v.MetaReqWidth[k] = y.meta_req_width;
    v.MetaReqHeight[k] = y.meta_req_height;
    v.MetaRowWidth[k] = y.meta_row_width;
    v.meta_row_height[k] = y.meta_row_height;
    v.VMGroupBytes[k] = y.vm_group_bytes;
    v.DPTEGroupBytes[k] = y.dpte_group_bytes;
    v.PixelPTEReqWidthY[k] = y.pixel_pte_req_width;
    v.PixelPTEReqHeightY[k] = y.pixel_pte_req_height;
    v.PTERequestSizeY[k] = y.pte_request_size;
    v.DPDE0BytesFrameL[k] = y.dpde0_bytes_per_frame;
    v.MetaPTEBytesFrameL[k] = y.meta_pte_bytes_per_frame;

    // Converted to double before adding, so the sum of the two planes is not formed in integer
    // arithmetic. The prefetch and flip schedules see only these combined figures and do not tell
    // luma from chroma.
    v.PixelPTEBytesPerRow[k] =
        static_cast<double>(y.pixel_pte_bytes_per_row) + c.pixel_pte_bytes_per_row;
    v.PDEAndMetaPTEBytesFrame[k] = static_cast<double>(pde_y) + pde_c;
    v.MetaRowByte[k] = static_cast<double>(y.meta_row_byte) + c.meta_row_byte;
    dml21_calculate_row_bandwidth(v.GPUVMEnable, f, v.DCCEnable[k], v.VRatio[k],
                                  v.HTotal[k] / v.PixelClock[k], y.meta_row_byte,
                                  c.meta_row_byte, y.meta_row_height, c.meta_row_height,
                                  y.pixel_pte_bytes_per_row, c.pixel_pte_bytes_per_row,
                                  y.dpte_row_height, c.dpte_row_height, &v.meta_row_bw[k],
                                  &v.dpte_row_bw[k]);
  }

  // Counts the DPPs in use and, separately, those that read DCC metadata. Both totals weigh the
  // data that can be queued ahead of an urgent request in the latency below.
  v.TotalActiveDPP = 0;
  v.TotalDCCActiveDPP = 0;
  for (uint32_t k = 0; k < n; ++k) {
    v.TotalActiveDPP += v.DPPPerPlane[k];
    if (v.DCCEnable[k]) v.TotalDCCActiveDPP += v.DPPPerPlane[k];
  }

  v.UrgentOutOfOrderReturnPerChannel =
      max2(max2(v.UrgentOutOfOrderReturnPerChannelPixelDataOnly,
                v.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData),
           v.UrgentOutOfOrderReturnPerChannelVMDataOnly);
  // Fixed round-trip cycles converted to time by DCFCLK, plus the time the return bus needs for
  // the data that may arrive out of order on all channels.
  v.UrgentRoundTripAndOutOfOrderLatency =
      (v.RoundTripPingLatencyCycles + 32) / v.DCFCLK +
      v.UrgentOutOfOrderReturnPerChannel * v.NumberOfChannels / v.ReturnBW;
  const int32_t chunk_kbytes = static_cast<int32_t>(v.PixelChunkSizeInKByte * v.TotalActiveDPP +
                                                    v.MetaChunkSize * v.TotalDCCActiveDPP);
  // Adds the time to return one pixel chunk for each active DPP and one metadata chunk for each
  // DCC DPP. With 8 KB and 2 KB chunks and two DPPs that all use DCC, this is 20 KB, or 0.8 us at
  // a return bandwidth of 25600 MB/s.
  v.UrgentExtraLatency =
      v.UrgentRoundTripAndOutOfOrderLatency + chunk_kbytes * 1024.0 / v.ReturnBW;
  // With GPU virtual memory, each DPP may also wait for a group of page-table entries. Under host
  // translation, each uncached level adds 8 more fetches per entry, so two levels multiply the
  // bytes by 17. The factor f then corrects for the different efficiency of mixed and VM-only
  // traffic.
  if (v.GPUVMEnable) {
    double f = 1;
    double levels = 0;
    if (v.HostVMEnable) {
      f = v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData /
          v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
      levels = static_cast<double>(v.HostVMMaxNonCachedPageTableLevels) -
               static_cast<double>(v.HostVMCachedPageTableLevels);
    }
    for (uint32_t k = 0; k < n; ++k)
      v.UrgentExtraLatency += f * v.DPPPerPlane[k] * static_cast<double>(v.DPTEGroupBytes[k]) *
                              (levels * 8 + 1) / v.ReturnBW;
  }
  v.TCalc = 24 / v.DCFCLKDeepSleep;

  // Limits the index to the last entry of the per-state arrays. The same clamp appears in the
  // steps below, so that the writeback delay is stored and the prefetch mode is read for the same
  // level.
  const uint32_t level = v.VoltageLevel < DML_MAX_STATES ? v.VoltageLevel : DML_MAX_STATES - 1;
  // Writeback delay of one plane in microseconds: cycles from the helper divided by DISPCLK, plus
  // the fixed writeback latency.
  auto delay_of = [&](uint32_t m) {
    return dml21_calculate_writeback_delay(
               v.WritebackPixelFormat[m], v.WritebackLumaHTaps[m], v.WritebackLumaVTaps[m],
               v.WritebackHRatio[m], v.WritebackVRatio[m], v.WritebackChromaHTaps[m],
               v.WritebackChromaVTaps[m], trunc_i(v.WritebackDestinationWidth[m])) /
               v.DISPCLK +
           v.WritebackLatency;
  };
  // The plane that owns a timing collects the largest writeback delay of all planes on that
  // timing, itself included. The loop after this copies the result to the dependent planes, so it
  // can only run once all owners are done.
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BlendingAndTiming[k] != k) continue;
    v.WritebackDelay[level][k] = v.WritebackEnable[k] ? delay_of(k) : 0;
    for (uint32_t j = 0; j < n; ++j)
      if (v.BlendingAndTiming[j] == k && v.WritebackEnable[j])
        v.WritebackDelay[level][k] = max2(v.WritebackDelay[level][k], delay_of(j));
  }
  for (uint32_t m = 0; m < n; ++m) {
    const uint32_t master = v.BlendingAndTiming[m];
    if (master < DML_MAX_PLANES) v.WritebackDelay[level][m] = v.WritebackDelay[level][master];
  }

  // The search in perf_prefetch_and_flip starts at 13 lines and climbs one line at a time.
  // MaximumMaxVStartupLines, the largest limit of any plane, is where it ends.
  v.VStartupLines = 13;
  v.MaximumMaxVStartupLines = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t blank = v.VTotal[k] - v.VActive[k];
    // Lines of vertical blank left after the writeback delay, with at least one line held back.
    // For 1125 total and 1080 active lines the blank is 45. A delay of 30 us at 14.81 us per line
    // rounds up to 3 lines and leaves 42, while no writeback leaves 44.
    v.MaxVStartupLines[k] = dml_to_u32(
        blank - max2(1, ceil_g(v.WritebackDelay[level][k] / (v.HTotal[k] / v.PixelClock[k]), 1)));
    v.MaximumMaxVStartupLines =
        dml_to_u32(max2(v.MaximumMaxVStartupLines, v.MaxVStartupLines[k]));
  }
  v.UrgentLatency = max2(max2(v.UrgentLatencyPixelDataOnly, v.UrgentLatencyPixelMixedWithVMData),
                         v.UrgentLatencyVMDataOnly);
}


// Searches for the smallest VSTARTUP that works. Each pass schedules the prefetch of every plane,
// adds up the bandwidth the planes would need, and tries the immediate flip if that total fits.
// The results of the last pass stay in v whether or not it succeeded, so PrefetchModeSupported and
// ImmediateFlipScheduleSupported tell how the search ended.
void perf_prefetch_and_flip(display_mode_lib* lib) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  const uint32_t level = v.VoltageLevel < DML_MAX_STATES ? v.VoltageLevel : DML_MAX_STATES - 1;
  // The second index of PrefetchMode is held to 0 or 1. The later steps use the same expression,
  // so they all read the mode this search was run with.
  const uint32_t choice = v.maxMpcComb < 2 ? v.maxMpcComb : 1;
  const double rb = v.ReturnBW;
  const dml21_hostvm_params hostvm = {v.HostVMEnable, v.HostVMMaxNonCachedPageTableLevels,
                                      v.HostVMCachedPageTableLevels};
  bool done = false;
  // The body runs at least once, so the per-plane results are written even if the largest limit
  // lies below the starting value of 13.
  do {
    v.TWait = dml21_calculate_t_wait(v.PrefetchMode[level][choice], v.DRAMClockChangeLatency,
                                     v.UrgentLatency, v.SREnterPlusExitTime);
    for (uint32_t k = 0; k < n; ++k) {
      dml21_pipe pipe;
      pipe.dppclk_mhz = v.DPPCLK[k];
      pipe.dispclk_mhz = v.DISPCLK;
      pipe.pixel_clock_mhz = v.PixelClock[k];
      pipe.dcfclk_deep_sleep_mhz = v.DCFCLKDeepSleep;
      pipe.dpp_per_plane = v.DPPPerPlane[k];
      pipe.scaler_enabled = v.ScalerEnabled[k];
      pipe.source_scan = static_cast<uint32_t>(v.SourceScan[k]);
      pipe.block_width_256_bytes_y = v.BlockWidth256BytesY[k];
      pipe.block_height_256_bytes_y = v.BlockHeight256BytesY[k];
      pipe.block_width_256_bytes_c = v.BlockWidth256BytesC[k];
      pipe.block_height_256_bytes_c = v.BlockHeight256BytesC[k];
      pipe.interlace = v.Interlace[k];
      pipe.number_of_cursors = v.NumberOfCursors[k];
      pipe.vblank = v.VTotal[k] - v.VActive[k];
      pipe.htotal = v.HTotal[k];

      // A plane with a short blank stays at its own limit while the search goes on for the others.
      // From that point on, its schedule is tried with the same VSTARTUP in each pass.
      const uint32_t vstartup = dml_to_u32(min2(v.VStartupLines, v.MaxVStartupLines[k]));
      dml21_prefetch_in in;
      in.dsc_delay = v.DSCDelay[k];
      in.percent_pixel_and_vm =
          v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData;
      in.percent_vm_only = v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
      in.dppclk_delay_subtotal = v.DPPCLKDelaySubtotal;
      in.dppclk_delay_scl = v.DPPCLKDelaySCL;
      in.dppclk_delay_scl_lb_only = v.DPPCLKDelaySCLLBOnly;
      in.dppclk_delay_cnvc_formatter = v.DPPCLKDelayCNVCFormater;
      in.dppclk_delay_cnvc_cursor = v.DPPCLKDelayCNVCCursor;
      in.dispclk_delay_subtotal = v.DISPCLKDelaySubtotal;
      // Width after scaling: source pixels per DPP divided by the horizontal ratio. 960 source
      // pixels at a ratio of 0.5 fill 1920 output pixels.
      in.scaler_recout_width = dml_to_u32(v.SwathWidthY[k] / v.HRatio[k]);
      in.output_format = v.OutputFormat[k];
      in.max_inter_dcn_tile_repeaters = v.MaxInterDCNTileRepeaters;
      in.vstartup = vstartup;
      in.max_vstartup = v.MaxVStartupLines[k];
      in.gpuvm_page_table_levels = v.GPUVMMaxPageTableLevels;
      in.gpuvm_enable = v.GPUVMEnable;
      in.hostvm = hostvm;
      in.dynamic_metadata_enable = v.DynamicMetadataEnable[k];
      in.dynamic_metadata_lines_before_active_required =
          static_cast<int32_t>(v.DynamicMetadataLinesBeforeActiveRequired[k]);
      in.dynamic_metadata_transmitted_bytes = v.DynamicMetadataTransmittedBytes[k];
      in.dcc_enable = v.DCCEnable[k];
      in.urgent_latency = v.UrgentLatency;
      in.urgent_extra_latency = v.UrgentExtraLatency;
      in.tcalc = v.TCalc;
      in.pde_and_meta_pte_bytes_frame = dml_to_u32(v.PDEAndMetaPTEBytesFrame[k]);
      in.meta_row_byte = dml_to_u32(v.MetaRowByte[k]);
      in.pixel_pte_bytes_per_row = dml_to_u32(v.PixelPTEBytesPerRow[k]);
      in.prefetch_source_lines_y = v.PrefetchSourceLinesY[k];
      in.swath_width_y = dml_to_u32(v.SwathWidthY[k]);
      in.bytes_per_pixel_det_y = v.BytePerPixelDETY[k];
      in.vinit_pre_fill_y = v.VInitPreFillY[k];
      in.max_num_swath_y = v.MaxNumSwathY[k];
      in.prefetch_source_lines_c = v.PrefetchSourceLinesC[k];
      in.bytes_per_pixel_det_c = v.BytePerPixelDETC[k];
      in.vinit_pre_fill_c = v.VInitPreFillC[k];
      in.max_num_swath_c = v.MaxNumSwathC[k];
      in.swath_height_y = v.SwathHeightY[k];
      in.swath_height_c = v.SwathHeightC[k];
      in.twait = v.TWait;
      in.transfer_flip_delay = 0;
      in.progressive_to_interlace_unit_in_opp = v.ProgressiveToInterlaceUnitInOPP;

      // A schedule that fails at once leaves the plane's values as they were.
      dml21_prefetch_out out;
      out.dst_x_after_scaler = v.DSTXAfterScaler[k];
      out.dst_y_after_scaler = v.DSTYAfterScaler[k];
      out.destination_lines_for_prefetch = v.DestinationLinesForPrefetch[k];
      out.prefetch_bandwidth = v.PrefetchBandwidth[k];
      out.destination_lines_to_request_vm_in_vblank = v.DestinationLinesToRequestVMInVBlank[k];
      out.destination_lines_to_request_row_in_vblank = v.DestinationLinesToRequestRowInVBlank[k];
      out.vratio_prefetch_y = v.VRatioPrefetchY[k];
      out.vratio_prefetch_c = v.VRatioPrefetchC[k];
      out.required_prefetch_pix_data_bw_luma = v.RequiredPrefetchPixDataBWLuma[k];
      out.required_prefetch_pix_data_bw_chroma = v.RequiredPrefetchPixDataBWChroma[k];
      out.vstartup_required_when_not_enough_time_for_dynamic_metadata =
          v.VStartupRequiredForDynamicMetadata;
      out.tno_bw = v.Tno_bw[k];
      out.prefetch_vmrow_bw = v.PrefetchVMRowBW[k];
      out.swath_width_y_ub = v.SwathWidthLumaUB[k];
      out.swath_width_c_ub = v.SwathWidthChromaUB[k];
      out.vupdate_offset_pix = v.VUpdateOffsetPix[k];
      out.vupdate_width_pix = v.VUpdateWidthPix[k];
      out.vready_offset_pix = v.VReadyOffsetPix[k];
      // A true result marks a plane whose prefetch could not be scheduled. It is only recorded
      // here. The other planes are still processed, and the flag is applied after the bandwidth
      // check at the end of the pass.
      v.ErrorResult[k] = dml21_calculate_prefetch_schedule(pipe, in, &out);
      v.DSTXAfterScaler[k] = out.dst_x_after_scaler;
      v.DSTYAfterScaler[k] = out.dst_y_after_scaler;
      v.DestinationLinesForPrefetch[k] = out.destination_lines_for_prefetch;
      v.PrefetchBandwidth[k] = out.prefetch_bandwidth;
      v.DestinationLinesToRequestVMInVBlank[k] = out.destination_lines_to_request_vm_in_vblank;
      v.DestinationLinesToRequestRowInVBlank[k] = out.destination_lines_to_request_row_in_vblank;
      v.VRatioPrefetchY[k] = out.vratio_prefetch_y;
      v.VRatioPrefetchC[k] = out.vratio_prefetch_c;
      v.RequiredPrefetchPixDataBWLuma[k] = out.required_prefetch_pix_data_bw_luma;
      v.RequiredPrefetchPixDataBWChroma[k] = out.required_prefetch_pix_data_bw_chroma;
      v.VStartupRequiredForDynamicMetadata =
          out.vstartup_required_when_not_enough_time_for_dynamic_metadata;
      v.Tno_bw[k] = out.tno_bw;
      v.PrefetchVMRowBW[k] = out.prefetch_vmrow_bw;
      v.SwathWidthLumaUB[k] = out.swath_width_y_ub;
      v.SwathWidthChromaUB[k] = out.swath_width_c_ub;
      v.VUpdateOffsetPix[k] = out.vupdate_offset_pix;
      v.VUpdateWidthPix[k] = out.vupdate_width_pix;
      v.VReadyOffsetPix[k] = out.vready_offset_pix;

      // The owner of the timing records the VSTARTUP just tried, unless dynamic metadata asks for
      // a specific one. A dependent plane is limited by its owner's maximum and not by its own,
      // since both start on the same timing.
      const uint32_t master = v.BlendingAndTiming[k];
      if (master == k) {
        v.VStartup[k] = vstartup;
        if (v.VStartupRequiredForDynamicMetadata != 0)
          v.VStartup[k] = v.VStartupRequiredForDynamicMetadata;
      } else if (master < DML_MAX_PLANES) {
        v.VStartup[k] = dml_to_u32(min2(v.VStartupLines, v.MaxVStartupLines[master]));
      }
    }

    double with_burst = 0;
    double without_burst = 0;
    bool too_few_lines = false;
    bool ratio_too_large = false;
    for (uint32_t k = 0; k < n; ++k) {
      const double t = v.HTotal[k] / v.PixelClock[k];
      v.cursor_bw[k] = 0;
      v.CursorBWPre[k] = 0;
      // At most two cursors per plane are counted, matching the two entries read below. The factor
      // 0.125 turns bits into bytes: a cursor 256 pixels wide at 32 bits per pixel is 1024 bytes
      // per line, or 69.1 MB/s at 14.81 us. The prefetch figure uses the prefetch ratio, which is
      // known only after the schedule above.
      for (uint32_t c = 0; c < v.NumberOfCursors[k] && c < 2; ++c) {
        const double b = v.CursorWidth[k][c] * static_cast<double>(v.CursorBPP[k][c]) * 0.125 / t;
        v.cursor_bw[k] += b * v.VRatio[k];
        v.CursorBWPre[k] += b * v.VRatioPrefetchY[k];
      }
      dml21_calculate_urgent_burst_factor(
          v.DETBufferSizeInKByte, v.SwathHeightY[k], v.SwathHeightC[k],
          dml_to_u32(v.SwathWidthY[k]), t, v.UrgentLatency, v.CursorBufferSize,
          v.CursorWidth[k][0] + v.CursorWidth[k][1],
          dml_to_u32(max2(v.CursorBPP[k][0], v.CursorBPP[k][1])), v.VRatio[k],
          v.VRatioPrefetchY[k], v.VRatioPrefetchC[k], v.BytePerPixelDETY[k],
          v.BytePerPixelDETC[k], &v.UrgentBurstFactorCursor[k], &v.UrgentBurstFactorCursorPre[k],
          &v.UrgentBurstFactorLuma[k], &v.UrgentBurstFactorLumaPre[k],
          &v.UrgentBurstFactorChroma[k], &v.UrgentBurstFactorChromaPre[k],
          &v.NotEnoughUrgentLatencyHiding, &v.NotEnoughUrgentLatencyHidingPre);
      // When burst bandwidth is not to be used, all factors become 1 and the burst total equals
      // the plain one. The call above is still needed, because it also sets the two latency-hiding
      // flags tested below.
      if (!v.UseUrgentBurstBandwidth) {
        v.UrgentBurstFactorCursor[k] = v.UrgentBurstFactorCursorPre[k] = 1;
        v.UrgentBurstFactorLuma[k] = v.UrgentBurstFactorLumaPre[k] = 1;
        v.UrgentBurstFactorChroma[k] = v.UrgentBurstFactorChromaPre[k] = 1;
      }
      const double rd_l = v.ReadBandwidthPlaneLuma[k];
      const double rd_c = v.ReadBandwidthPlaneChroma[k];
      const double pv = v.PrefetchVMRowBW[k];
      // Each plane counts with the largest of its page-table prefetch, its active display
      // including row fetches, and its pixel prefetch. One plane is in one of these phases at a
      // time, but different planes may peak together, so the maxima are added up.
      with_burst += max2(
          max2(pv, rd_l * v.UrgentBurstFactorLuma[k] + rd_c * v.UrgentBurstFactorChroma[k] +
                       v.cursor_bw[k] * v.UrgentBurstFactorCursor[k] + v.meta_row_bw[k] +
                       v.dpte_row_bw[k]),
          v.RequiredPrefetchPixDataBWLuma[k] * v.UrgentBurstFactorLumaPre[k] +
              v.UrgentBurstFactorChromaPre[k] * v.RequiredPrefetchPixDataBWChroma[k] +
              v.UrgentBurstFactorCursorPre[k] * v.CursorBWPre[k]);
      // The same sum without burst factors. It serves only for the reported fraction of urgent
      // bandwidth, while the decision to accept a pass rests on the burst total.
      without_burst +=
          max2(max2(pv, rd_l + rd_c + v.cursor_bw[k] + v.meta_row_bw[k] + v.dpte_row_bw[k]),
               v.RequiredPrefetchPixDataBWLuma[k] + v.RequiredPrefetchPixDataBWChroma[k] +
                   v.CursorBWPre[k]);
      // Two limits apply regardless of bandwidth: the prefetch needs at least 2 destination lines,
      // and it may not read source lines at more than 4 times the output rate. One plane outside
      // them rejects the whole pass.
      if (v.DestinationLinesForPrefetch[k] < 2) too_few_lines = true;
      if (v.VRatioPrefetchY[k] > 4 || v.VRatioPrefetchC[k] > 4) ratio_too_large = true;
    }
    v.MaximumReadBandwidthWithPrefetch = with_burst;
    v.FractionOfUrgentBandwidth = without_burst / rb;

    if (with_burst <= rb && !v.NotEnoughUrgentLatencyHiding &&
        !v.NotEnoughUrgentLatencyHidingPre && !too_few_lines && !ratio_too_large) {
      v.PrefetchModeSupported = true;
      // What remains for a flip is the return bandwidth minus each plane's larger need, active or
      // prefetch. The loop must cover all planes before the first flip schedule is calculated,
      // because every plane is given the same remainder.
      v.BandwidthAvailableForImmediateFlip = rb;
      for (uint32_t k = 0; k < n; ++k)
        v.BandwidthAvailableForImmediateFlip -= max2(
            v.ReadBandwidthPlaneLuma[k] * v.UrgentBurstFactorLuma[k] +
                v.ReadBandwidthPlaneChroma[k] * v.UrgentBurstFactorChroma[k] +
                v.cursor_bw[k] * v.UrgentBurstFactorCursor[k],
            v.RequiredPrefetchPixDataBWLuma[k] * v.UrgentBurstFactorLumaPre[k] +
                v.RequiredPrefetchPixDataBWChroma[k] * v.UrgentBurstFactorChromaPre[k] +
                v.CursorBWPre[k] * v.UrgentBurstFactorCursorPre[k]);
      // Total of the page-table, metadata row and PTE row bytes of all planes. Each flip schedule
      // receives it next to the plane's own bytes, so it too must be complete before the loop
      // below.
      v.TotImmediateFlipBytes = 0;
      for (uint32_t k = 0; k < n; ++k)
        v.TotImmediateFlipBytes = dml_to_u32(
            ((v.TotImmediateFlipBytes + v.PDEAndMetaPTEBytesFrame[k]) + v.MetaRowByte[k]) +
            v.PixelPTEBytesPerRow[k]);
      v.TotalImmediateFlipBW = 0;
      v.TotalImmediateFlipBWNoUrgentBurst = 0;
      bool every_pipe = true;
      for (uint32_t k = 0; k < n; ++k) {
        const double t = v.HTotal[k] / v.PixelClock[k];
        dml21_calculate_flip_schedule(
            v.HostVMEnable, v.GPUVMMaxPageTableLevels,
            v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
            v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly,
            v.UrgentExtraLatency, v.UrgentLatency, v.HostVMMaxNonCachedPageTableLevels,
            v.HostVMCachedPageTableLevels, v.GPUVMEnable, v.PDEAndMetaPTEBytesFrame[k],
            v.MetaRowByte[k], v.PixelPTEBytesPerRow[k], v.BandwidthAvailableForImmediateFlip,
            v.TotImmediateFlipBytes, v.SourcePixelFormat[k], t, v.VRatio[k], v.Tno_bw[k],
            v.DCCEnable[k], v.dpte_row_height[k], v.meta_row_height[k],
            v.dpte_row_height_chroma[k], v.meta_row_height_chroma[k],
            &v.DestinationLinesToRequestVMInImmediateFlip[k],
            &v.DestinationLinesToRequestRowInImmediateFlip[k], &v.final_flip_bw[k],
            &v.ImmediateFlipSupportedForPipe[k]);
        const double f = v.final_flip_bw[k];
        const double pv = v.PrefetchVMRowBW[k];
        const double rd_l = v.ReadBandwidthPlaneLuma[k];
        const double rd_c = v.ReadBandwidthPlaneChroma[k];
        // Adds up the bandwidth again with each plane's flip traffic included in both its active
        // and its prefetch phase. The page-table prefetch term stands alone, without the flip
        // traffic.
        v.TotalImmediateFlipBW += max2(
            max2(pv, rd_l * v.UrgentBurstFactorLuma[k] + f + rd_c * v.UrgentBurstFactorChroma[k] +
                         v.cursor_bw[k] * v.UrgentBurstFactorCursor[k]),
            v.RequiredPrefetchPixDataBWLuma[k] * v.UrgentBurstFactorLumaPre[k] + f +
                v.RequiredPrefetchPixDataBWChroma[k] * v.UrgentBurstFactorChromaPre[k] +
                v.CursorBWPre[k] * v.UrgentBurstFactorCursorPre[k]);
        v.TotalImmediateFlipBWNoUrgentBurst +=
            max2(max2(pv, f + rd_l + rd_c + v.cursor_bw[k]),
                 f + v.RequiredPrefetchPixDataBWLuma[k] + v.RequiredPrefetchPixDataBWChroma[k] +
                     v.CursorBWPre[k]);
        if (!v.ImmediateFlipSupportedForPipe[k]) every_pipe = false;
      }
      v.FractionOfUrgentBandwidthImmediateFlip = v.TotalImmediateFlipBWNoUrgentBurst / rb;
      // A flip is supported only if the total fits the return bandwidth and each single plane
      // could schedule its own flip.
      v.ImmediateFlipScheduleSupported = v.TotalImmediateFlipBW <= rb && every_pipe;
    } else {
      // Without a valid prefetch no flip is attempted, and the flip support flag is cleared so
      // that an earlier pass cannot leave it set.
      v.PrefetchModeSupported = false;
      v.ImmediateFlipScheduleSupported = false;
    }
    // A schedule error on any plane overrides a passing bandwidth check. This has to come before
    // the end test below, or the search would stop on a failed plane.
    for (uint32_t k = 0; k < n; ++k)
      if (v.ErrorResult[k]) v.PrefetchModeSupported = false;

    // Incremented before the limit is tested, so the largest limit itself is still tried: with a
    // maximum of 44 the passes run from 13 to 44. Afterwards VStartupLines is one above the last
    // value tried, and v.VStartup holds what was actually used.
    v.VStartupLines += 1;
    // Prefetch support alone ends the search when no immediate flip is asked for and host
    // translation is off. Otherwise the flip must be supported too. If nothing fits, the search
    // ends once the largest limit has been passed.
    done = (v.PrefetchModeSupported &&
            ((!v.ImmediateFlipSupported && !v.HostVMEnable) || v.ImmediateFlipScheduleSupported)) ||
           v.VStartupLines > v.MaximumMaxVStartupLines;
  } while (!done);
}


// Takes the final prefetch results and turns them into watermarks and into the time available per
// line, per request, per metadata chunk and per page-table group. It must follow the search, since
// the prefetch ratios and the lines for row and VM requests are settled only there.
void perf_watermarks_and_request_timing(display_mode_lib* lib) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  const uint32_t level = v.VoltageLevel < DML_MAX_STATES ? v.VoltageLevel : DML_MAX_STATES - 1;
  const uint32_t choice = v.maxMpcComb < 2 ? v.maxMpcComb : 1;

  dml21_watermark_in in;
  in.prefetch_mode = v.PrefetchMode[level][choice];
  in.num_planes = n;
  in.max_line_buffer_lines = v.MaxLineBufferLines;
  in.line_buffer_size = v.LineBufferSize;
  in.dpp_output_buffer_pixels = v.DPPOutputBufferPixels;
  in.det_buffer_size_kbytes = v.DETBufferSizeInKByte;
  in.writeback_interface_luma_buffer_size = v.WritebackInterfaceLumaBufferSize;
  in.writeback_interface_chroma_buffer_size = v.WritebackInterfaceChromaBufferSize;
  in.urgent_latency = v.UrgentLatency;
  in.urgent_extra_latency = v.UrgentExtraLatency;
  in.writeback_latency = v.WritebackLatency;
  in.writeback_chunk_size_kbytes = v.WritebackChunkSize;
  in.socclk = v.SOCCLK;
  in.dram_clock_change_latency = v.DRAMClockChangeLatency;
  in.sr_exit_time = v.SRExitTime;
  in.sr_enter_plus_exit_time = v.SREnterPlusExitTime;
  in.dcfclk_deep_sleep = v.DCFCLKDeepSleep;
  in.dpp_per_plane = v.DPPPerPlane;
  in.dcc_enable = v.DCCEnable;
  in.swath_height_y = v.SwathHeightY;
  in.read_bandwidth_luma = v.ReadBandwidthPlaneLuma;
  in.swath_height_c = v.SwathHeightC;
  in.read_bandwidth_chroma = v.ReadBandwidthPlaneChroma;
  in.lb_bit_per_pixel = v.LBBitPerPixel;
  in.swath_width_y = v.SwathWidthY;
  in.hratio = v.HRatio;
  in.vtaps = v.vtaps;
  in.vtaps_chroma = v.VTAPsChroma;
  in.vratio = v.VRatio;
  in.htotal = v.HTotal;
  in.pixel_clock = v.PixelClock;
  in.blending_and_timing = v.BlendingAndTiming;
  in.bytes_per_pixel_det_y = v.BytePerPixelDETY;
  in.bytes_per_pixel_det_c = v.BytePerPixelDETC;
  in.writeback_enable = v.WritebackEnable;
  in.writeback_pixel_format = v.WritebackPixelFormat;
  in.writeback_destination_width = v.WritebackDestinationWidth;
  in.writeback_destination_height = v.WritebackDestinationHeight;
  in.writeback_source_height = v.WritebackSourceHeight;
  dml21_watermark_out out;
  dml21_calculate_watermarks_and_dram_change_support(lib, in, &out);
  v.UrgentWatermark = out.urgent_watermark;
  v.WritebackUrgentWatermark = out.writeback_urgent_watermark;
  v.DRAMClockChangeWatermark = out.dram_clock_change_watermark;
  v.WritebackDRAMClockChangeWatermark = out.writeback_dram_clock_change_watermark;
  v.StutterExitWatermark = out.stutter_exit_watermark;
  v.StutterEnterPlusExitWatermark = out.stutter_enter_plus_exit_watermark;
  v.MinActiveDRAMClockChangeLatencySupported = out.min_active_dram_clock_change_latency_supported;

  // Times are in microseconds and apply to one DPP. The normal figure uses the plane's vertical
  // ratio and the prefetch figure uses the ratio found by the search.
  for (uint32_t k = 0; k < n; ++k) {
    const double s = v.SwathWidthLumaUB[k];
    const double sc = v.SwathWidthChromaUB[k];
    const double d = v.DPPPerPlane[k];
    const double p = v.PixelClock[k];
    const bool chroma = v.BytePerPixelDETC[k] != 0;
    // At a ratio of up to 1, a source line may take as long as the display needs to show it: 1920
    // pixels at 148.5 MHz take 12.93 us. Above 1, lines are consumed faster than that, and the
    // scaler sets the pace: 1920 pixels at 4 per clock and 300 MHz take 1.6 us.
    auto luma_time = [&](double ratio) {
      return ratio <= 1 ? s * d / v.HRatio[k] / p : s / v.PSCL_THROUGHPUT_LUMA[k] / v.DPPCLK[k];
    };
    auto chroma_time = [&](double ratio) {
      return ratio <= 1 ? sc * d / (v.HRatio[k] * 0.5) / p
                        : sc / v.PSCL_THROUGHPUT_CHROMA[k] / v.DPPCLK[k];
    };
    v.DisplayPipeLineDeliveryTimeLuma[k] = luma_time(v.VRatio[k]);
    v.DisplayPipeLineDeliveryTimeLumaPrefetch[k] = luma_time(v.VRatioPrefetchY[k]);
    // The plane ratio is halved for chroma, but VRatioPrefetchC is already a chroma ratio and is
    // passed unchanged. Planes without chroma get 0 and never reach the division by their zero
    // chroma throughput.
    v.DisplayPipeLineDeliveryTimeChroma[k] = chroma ? chroma_time(0.5 * v.VRatio[k]) : 0;
    v.DisplayPipeLineDeliveryTimeChromaPrefetch[k] = chroma ? chroma_time(v.VRatioPrefetchC[k]) : 0;

    const bool horizontal = v.SourceScan[k] == 0;
    // Requests per line: the swath width divided by the block's extent along the scan. 1920 pixels
    // in blocks of 8 make 240 requests, so a line time of 12.93 us leaves about 0.054 us for each.
    const uint32_t req_y = idiv_u(v.SwathWidthLumaUB[k],
                                  horizontal ? v.BlockWidth256BytesY[k] : v.BlockHeight256BytesY[k]);
    v.DisplayPipeRequestDeliveryTimeLuma[k] = v.DisplayPipeLineDeliveryTimeLuma[k] / req_y;
    v.DisplayPipeRequestDeliveryTimeLumaPrefetch[k] =
        v.DisplayPipeLineDeliveryTimeLumaPrefetch[k] / req_y;
    if (chroma) {
      const uint32_t req_c = idiv_u(
          v.SwathWidthChromaUB[k], horizontal ? v.BlockWidth256BytesC[k] : v.BlockHeight256BytesC[k]);
      v.DisplayPipeRequestDeliveryTimeChroma[k] = v.DisplayPipeLineDeliveryTimeChroma[k] / req_c;
      v.DisplayPipeRequestDeliveryTimeChromaPrefetch[k] =
          v.DisplayPipeLineDeliveryTimeChromaPrefetch[k] / req_c;
    } else {
      v.DisplayPipeRequestDeliveryTimeChroma[k] = 0;
      v.DisplayPipeRequestDeliveryTimeChromaPrefetch[k] = 0;
    }
  }

  for (uint32_t k = 0; k < n; ++k) {
    const double p = v.PixelClock[k];
    const double ht = v.HTotal[k];
    const bool chroma = v.BytePerPixelDETC[k] != 0;
    const bool horizontal = v.SourceScan[k] == 0;
    if (v.GPUVMEnable) {
      // Output lines during which one row of page-table entries lasts. A row of 64 source lines at
      // a ratio of 1 lasts 64 lines. Chroma advances at half the ratio, so an equal row there
      // lasts 128 lines.
      v.DSTYPerPTERowNomL[k] = v.dpte_row_height[k] / v.VRatio[k];
      v.DSTYPerPTERowNomC[k] = chroma ? v.dpte_row_height_chroma[k] / (v.VRatio[k] / 2) : 0;
    } else {
      v.DSTYPerPTERowNomL[k] = 0;
      v.DSTYPerPTERowNomC[k] = 0;
    }
    v.DSTYPerMetaRowNomL[k] = v.DCCEnable[k] ? v.meta_row_height[k] / v.VRatio[k] : 0;

    if (v.DCCEnable[k]) {
      const double b = ceil_g(v.BytePerPixelDETY[k], 1);
      // The factor 256 converts metadata bytes into the surface bytes they describe. Dividing by
      // bytes per pixel and row height then gives a chunk width in pixels: 2 KB of metadata at 4
      // bytes per pixel and a row height of 64 covers 2048 pixels.
      const uint32_t chunk_bytes = v.MetaChunkSize * 1024u * 256u;
      const uint32_t min_bytes = v.MinMetaChunkSizeBytes * 256u;
      const uint32_t w = dml_to_u32(chunk_bytes / b / v.meta_row_height[k]);
      const uint32_t m = dml_to_u32(min_bytes / b / v.meta_row_height[k]);
      // A remainder beyond this threshold costs one more chunk. With a minimum chunk of 256 pixels
      // and requests 64 pixels wide, the threshold is 448. A row of 3840 pixels with 2048-pixel
      // chunks gives 1 + 1 chunks, and the remainder of 1792 makes it 3.
      const uint32_t threshold = 2 * m - (horizontal ? v.MetaReqWidth[k] : v.MetaReqHeight[k]);
      uint32_t chunks = idiv_u(v.MetaRowWidth[k], w) + 1;
      if (w != 0 && v.MetaRowWidth[k] % w > threshold) chunks += 1;
      // The time of a whole row is divided evenly among its chunks. The nominal figure spreads
      // over the lines the row is displayed, and the other two over the lines the search granted
      // for row requests in vertical blank and in an immediate flip.
      v.TimePerMetaChunkNominal[k] = v.meta_row_height[k] / v.VRatio[k] * ht / p / chunks;
      v.TimePerMetaChunkVBlank[k] = ht * v.DestinationLinesToRequestRowInVBlank[k] / p / chunks;
      v.TimePerMetaChunkFlip[k] = ht * v.DestinationLinesToRequestRowInImmediateFlip[k] / p / chunks;
    } else {
      v.TimePerMetaChunkNominal[k] = 0;
      v.TimePerMetaChunkVBlank[k] = 0;
      v.TimePerMetaChunkFlip[k] = 0;
    }

    // Cleared first, so planes without GPU virtual memory, or without chroma, report 0 and not the
    // values of an earlier calculation.
    v.TimePerPTEGroupNomLuma[k] = v.TimePerPTEGroupVBlankLuma[k] = v.TimePerPTEGroupFlipLuma[k] = 0;
    v.TimePerPTEGroupNomChroma[k] = v.TimePerPTEGroupVBlankChroma[k] =
        v.TimePerPTEGroupFlipChroma[k] = 0;
    if (v.GPUVMEnable) {
      // Pixels covered by one group of page-table entries: requests per group times the extent of
      // one request along the scan. A group of 2048 bytes with 64-byte requests of 64 pixels
      // covers 2048 pixels, so a row of 3840 pixels needs 2 groups. The cast below keeps the
      // fraction, which the rounding up depends on.
      const uint32_t per_group_y =
          idiv_u(v.DPTEGroupBytes[k], v.PTERequestSizeY[k]) *
          (horizontal ? v.PixelPTEReqWidthY[k] : v.PixelPTEReqHeightY[k]);
      const double groups_y = trunc_i(ceil_g(v.DPTERowWidthLumaUB[k] / static_cast<double>(per_group_y), 1));
      v.TimePerPTEGroupNomLuma[k] = ht * v.DSTYPerPTERowNomL[k] / p / groups_y;
      v.TimePerPTEGroupVBlankLuma[k] = ht * v.DestinationLinesToRequestRowInVBlank[k] / p / groups_y;
      v.TimePerPTEGroupFlipLuma[k] =
          ht * v.DestinationLinesToRequestRowInImmediateFlip[k] / p / groups_y;
      if (chroma) {
        const uint32_t per_group_c =
            idiv_u(v.DPTEGroupBytes[k], v.PTERequestSizeC[k]) *
            (horizontal ? v.PixelPTEReqWidthC[k] : v.PixelPTEReqHeightC[k]);
        const double groups_c =
            trunc_i(ceil_g(v.DPTERowWidthChromaUB[k] / static_cast<double>(per_group_c), 1));
        v.TimePerPTEGroupNomChroma[k] = ht * v.DSTYPerPTERowNomC[k] / p / groups_c;
        v.TimePerPTEGroupVBlankChroma[k] =
            ht * v.DestinationLinesToRequestRowInVBlank[k] / p / groups_c;
        v.TimePerPTEGroupFlipChroma[k] =
            ht * v.DestinationLinesToRequestRowInImmediateFlip[k] / p / groups_c;
      }
    }

    v.TimePerVMGroupVBlank[k] = v.TimePerVMGroupFlip[k] = 0;
    v.TimePerVMRequestVBlank[k] = v.TimePerVMRequestFlip[k] = 0;
    if (v.GPUVMEnable) {
      const double g = v.VMGroupBytes[k];
      auto groups_of = [&](uint32_t bytes) { return ceil_g(bytes / g, 1); };
      const uint32_t levels = v.GPUVMMaxPageTableLevels;
      double groups = 0;
      uint32_t requests = 0;
      bool any = true;
      // Which tables are fetched depends on DCC and on the page-table depth. With DCC and one
      // level, only the metadata entries are read. With DCC otherwise, the DPDE0 entries are
      // added, and without DCC and two or more levels they are read alone. Requests are 64 bytes
      // each, so 4096 bytes make 64 requests, or 8 groups if a group holds 512 bytes.
      if (v.DCCEnable[k] && levels == 1) {
        groups = groups_of(v.MetaPTEBytesFrameL[k]);
        requests = v.MetaPTEBytesFrameL[k] / 64;
        if (chroma) {
          groups += groups_of(v.MetaPTEBytesFrameC[k]);
          requests += v.MetaPTEBytesFrameC[k] / 64;
        }
      } else if (v.DCCEnable[k]) {
        groups = groups_of(v.DPDE0BytesFrameL[k]) + groups_of(v.MetaPTEBytesFrameL[k]);
        requests = v.DPDE0BytesFrameL[k] / 64 + v.MetaPTEBytesFrameL[k] / 64;
        if (chroma) {
          groups += groups_of(v.DPDE0BytesFrameC[k]) + groups_of(v.MetaPTEBytesFrameC[k]);
          requests += v.DPDE0BytesFrameC[k] / 64 + v.MetaPTEBytesFrameC[k] / 64;
        }
      } else if (levels >= 2) {
        groups = groups_of(v.DPDE0BytesFrameL[k]);
        requests = v.DPDE0BytesFrameL[k] / 64;
        if (chroma) {
          groups += groups_of(v.DPDE0BytesFrameC[k]);
          requests += v.DPDE0BytesFrameC[k] / 64;
        }
      } else {
        // Without DCC and with fewer than two levels there is nothing to fetch. The times stay at
        // the zeros set above, and a division by zero groups is avoided.
        any = false;
      }
      if (any) {
        const double whole_groups = trunc_i(groups);
        const double lines_vblank = v.DestinationLinesToRequestVMInVBlank[k] * ht / p;
        const double lines_flip = v.DestinationLinesToRequestVMInImmediateFlip[k] * ht / p;
        v.TimePerVMGroupVBlank[k] = lines_vblank / whole_groups;
        v.TimePerVMGroupFlip[k] = lines_flip / whole_groups;
        v.TimePerVMRequestVBlank[k] = lines_vblank / requests;
        v.TimePerVMRequestFlip[k] = lines_flip / requests;
        // With more than two page-table levels, only half of the time is allotted to these groups
        // and requests.
        if (levels > 2) {
          v.TimePerVMGroupVBlank[k] /= 2;
          v.TimePerVMGroupFlip[k] /= 2;
          v.TimePerVMRequestVBlank[k] /= 2;
          v.TimePerVMRequestFlip[k] /= 2;
        }
      }
    }
  }
}


// Derives the minimum time-to-urgent in vertical blank, the DCC block limits and the stutter
// efficiency. The parts build on each other in this order: the average bandwidth needs the DCC
// block sizes, and the burst time needs both that average and the shortest DET buffering time.
void perf_ttu_dcc_and_stutter(display_mode_lib* lib) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  const uint32_t level = v.VoltageLevel < DML_MAX_STATES ? v.VoltageLevel : DML_MAX_STATES - 1;
  const uint32_t choice = v.maxMpcComb < 2 ? v.maxMpcComb : 1;
  const uint32_t mode = v.PrefetchMode[level][choice];

  for (uint32_t k = 0; k < n; ++k) {
    // The prefetch mode decides what may happen during vertical blank, and the minimum time has to
    // cover the longest watermark of what is allowed. Mode 0 allows DRAM clock change and
    // self-refresh, mode 1 only self-refresh, and higher modes neither, which leaves the urgent
    // watermark alone.
    if (mode == 0) {
      v.AllowDRAMClockChangeDuringVBlank[k] = true;
      v.AllowDRAMSelfRefreshDuringVBlank[k] = true;
      v.MinTTUVBlank[k] = max2(v.DRAMClockChangeWatermark,
                               max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark));
    } else if (mode == 1) {
      v.AllowDRAMClockChangeDuringVBlank[k] = false;
      v.AllowDRAMSelfRefreshDuringVBlank[k] = true;
      v.MinTTUVBlank[k] = max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark);
    } else {
      v.AllowDRAMClockChangeDuringVBlank[k] = false;
      v.AllowDRAMSelfRefreshDuringVBlank[k] = false;
      v.MinTTUVBlank[k] = v.UrgentWatermark;
    }
    if (!v.DynamicMetadataEnable[k]) v.MinTTUVBlank[k] += v.TCalc;
  }

  for (uint32_t k = 0; k < n; ++k) {
    // The values index the three tables below, so the order of the names and of the table columns
    // must match. Z is the result for planes without DCC and gives zeros throughout.
    enum block { L, M, I, Z };
    block b = Z;
    if (v.DCCEnable[k]) {
      // Truncated, not rounded up as elsewhere: a format with 4/3 bytes per pixel is handled as 1
      // byte here.
      const int32_t bytes = trunc_i(v.BytePerPixelDETY[k]);
      const bool vert = v.SourceScan[k] == 1;
      // The choice depends on the swath height that perf_swath_and_det settled on, so a plane
      // whose swath was reduced to fit the DET can end up with a different block size.
      const uint32_t h = v.SwathHeightY[k];
      const int32_t t = v.SurfaceTiling[k];
      if (bytes == 1) {
        b = (vert || h == 16) ? L : M;
      } else if (bytes == 2) {
        b = ((vert && h == 16) || (!vert && h == 8)) ? L : vert ? M : I;
      } else if (bytes == 4) {
        // At 4 bytes per pixel a swath height of 8 allows full 256-byte blocks in either scan
        // direction. With another height, a vertical scan falls back to 128-byte blocks, and a
        // horizontal one to 256 bytes compressed into independent 64-byte blocks.
        b = h == 8 ? L : vert ? M : I;
      } else if (bytes == 8 && t >= 0 && t <= 30 && ((0x4C444440u >> t) & 1u)) {
        b = ((vert && h == 8) || (!vert && h == 4)) ? L : !vert ? M : I;
      } else if (bytes == 8) {
        b = !vert ? L : h != 8 ? M : L;
      }
    }
    static const uint32_t kUncompressed[4] = {256, 128, 256, 0};
    static const uint32_t kCompressed[4] = {256, 128, 64, 0};
    static const double kFactor[4] = {4, 2, 4, 0};
    v.DCCMaxUncompressedBlock[k] = kUncompressed[b];
    v.DCCMaxCompressedBlock[k] = kCompressed[b];
    v.DCCIndependent64ByteBlock[k] = b == I;
    v.DCCBlockFactor[k] = kFactor[b];
  }

  const uint32_t det = v.DETBufferSizeInKByte * 1024;
  for (uint32_t k = 0; k < n; ++k) {
    // Same split as in perf_swath_and_det, worked out again from the final swath heights.
    if (v.SwathHeightC[k] == 0) {
      v.DETBufferSizeY[k] = det;
      v.DETBufferSizeC[k] = 0;
    } else if (v.SwathHeightC[k] < v.SwathHeightY[k]) {
      v.DETBufferSizeY[k] = 2 * det / 3;
      v.DETBufferSizeC[k] = det / 3;
    } else {
      v.DETBufferSizeY[k] = det / 2;
      v.DETBufferSizeC[k] = det / 2;
    }
    // Lines of luma the DET can hold, of which only whole swaths count. 167936 bytes at 4 bytes
    // per pixel and 1920 pixels hold 21.87 lines, rounded down to 16 with a swath height of 8. At
    // 14.81 us per line and a ratio of 1, that keeps the display fed for about 237 us.
    v.LinesInDETY[k] = v.DETBufferSizeY[k] / v.BytePerPixelDETY[k] / v.SwathWidthY[k];
    v.LinesInDETYRoundedDownToSwath[k] =
        v.SwathHeightY[k] ? floor_g(v.LinesInDETY[k], v.SwathHeightY[k]) : 0;
    v.FullDETBufferingTimeY[k] =
        v.LinesInDETYRoundedDownToSwath[k] * v.HTotal[k] / v.PixelClock[k] / v.VRatio[k];
  }

  // Finds the plane whose buffer runs empty first, since it decides how long memory can rest. The
  // other fields describe that same plane and are updated together with the minimum. On a tie the
  // plane with the lower index stays.
  v.MinFullDETBufferingTime = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.FullDETBufferingTimeY[k] < v.MinFullDETBufferingTime) {
      v.MinFullDETBufferingTime = v.FullDETBufferingTimeY[k];
      v.FrameTimeForMinFullDETBufferingTime = v.VTotal[k] * v.HTotal[k] / v.PixelClock[k];
      v.BytePerPixelYCriticalPlane = dml_to_u32(ceil_g(v.BytePerPixelDETY[k], 1));
      // Lines still missing to complete a partly loaded swath. In the example above 5.87 lines lie
      // beyond the 16 counted, so 8 - 5.87 = 2.13 lines remain.
      v.SwathWidthYCriticalPlane = v.SwathWidthY[k];
      v.LinesToFinishSwathTransferStutterCriticalPlane =
          v.SwathHeightY[k] - (v.LinesInDETY[k] - v.LinesInDETYRoundedDownToSwath[k]);
    }
  }

  v.AverageReadBandwidth = 0;
  v.TotalRowReadBandwidth = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double read = v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
    // Bandwidth after compression. The plane's DCC rate is capped at 4 with 256-byte compressed
    // blocks and at 2 with smaller ones, so a rate of 3 with 128-byte blocks counts as 2.
    v.AverageReadBandwidth +=
        v.DCCEnable[k] ? read / min2(v.DCCRate[k], v.DCCMaxCompressedBlock[k] == 256 ? 4 : 2)
                       : read;
    v.TotalRowReadBandwidth += v.meta_row_bw[k] + v.dpte_row_bw[k];
  }
  // Ratio of uncompressed to compressed traffic over all planes. It is 1 when no plane uses DCC.
  v.AverageDCCCompressionRate = v.TotalDataReadBandwidth / v.AverageReadBandwidth;

  const double rob = v.ROBBufferSizeInKByte * 1024.0;
  const double t = v.MinFullDETBufferingTime;
  // Data needed to refill the DET, up to what the ROB can hold. The ROB stores compressed data, so
  // its size is multiplied by the compression rate to compare like with like.
  v.PartOfBurstThatFitsInROB =
      min2(v.TotalDataReadBandwidth * t, rob * v.AverageDCCCompressionRate);
  // Time to refill the buffers after a rest. Data beyond the ROB arrives at 64 bytes per DCFCLK
  // cycle, the part inside it counts at its compressed size over the return bandwidth, and the row
  // fetches due in the same period are added.
  v.StutterBurstTime = (t * v.TotalDataReadBandwidth - v.PartOfBurstThatFitsInROB) /
                           (64 * v.DCFCLK) +
                       v.PartOfBurstThatFitsInROB / v.AverageDCCCompressionRate / v.ReturnBW +
                       t * v.TotalRowReadBandwidth / v.ReturnBW;
  // The burst cannot be shorter than the time the critical plane needs to finish its partly loaded
  // swath.
  v.StutterBurstTime =
      max2(v.StutterBurstTime, v.BytePerPixelYCriticalPlane *
                                   v.LinesToFinishSwathTransferStutterCriticalPlane *
                                   v.SwathWidthYCriticalPlane / v.ReturnBW);

  v.TotalActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k)
    if (v.WritebackEnable[k]) v.TotalActiveWriteback += 1;
  // Share of the buffering time that memory can rest, in percent. An exit time of 12 us and a
  // burst of 25 us out of 237 us leave about 84.4 percent. Any active writeback sets the result to
  // 0.
  v.StutterEfficiencyNotIncludingVBlank =
      v.TotalActiveWriteback ? 0 : (1 - (v.SRExitTime + v.StutterBurstTime) / t) * 100;

  v.SmallestVBlank = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    // Vertical blank helps only if all planes are blank together, which is given for synchronized
    // timings or a single plane. Otherwise the time is 0, and so is the smallest blank.
    v.VBlankTime = (v.SynchronizedVBlank || n == 1)
                       ? static_cast<float>((static_cast<double>(v.VTotal[k]) - v.VActive[k]) *
                                            v.HTotal[k] / v.PixelClock[k])
                       : 0;
    v.SmallestVBlank = min2(v.SmallestVBlank, v.VBlankTime);
  }
  const double frame = v.FrameTimeForMinFullDETBufferingTime;
  // Vertical blank counts as full rest, and the remainder of the frame at the efficiency found
  // above. For a frame of 16667 us with 667 us of blank and 84.4 percent, this gives (667 + 0.844
  // * 16000) / 16667, about 85 percent.
  v.StutterEfficiency = (v.SmallestVBlank + v.StutterEfficiencyNotIncludingVBlank / 100 *
                                                (frame - v.SmallestVBlank)) /
                        frame * 100;
}

}  // namespace dml21

// Runs the whole calculation on the state in mode_lib->vba. The steps communicate only through
// that structure, each reading fields the earlier ones wrote, so their order is fixed.
void dml21_recalculate(display_mode_lib* mode_lib) {
  dml_mode_support_and_system_configuration(mode_lib);
  dml_pixel_clock_adjustment_for_ptoi(mode_lib);
  dml_vba_vars& v = mode_lib->vba;
  // Per-plane arrays are sized by DML_MAX_PLANES, and the steps below loop up to the plane count
  // without checking it again. The limit therefore has to be applied after the two calls above and
  // before the first step.
  if (v.NumberOfActivePlanes > DML_MAX_PLANES) v.NumberOfActivePlanes = DML_MAX_PLANES;
  dml21::perf_swath_and_det(v);
  dml21::perf_clocks(v);
  dml21::perf_bandwidth_and_dsc(mode_lib);
  dml21::perf_rows_and_latencies(mode_lib);
  dml21::perf_prefetch_and_flip(mode_lib);
  dml21::perf_watermarks_and_request_timing(mode_lib);
  dml21::perf_ttu_dcc_and_stutter(mode_lib);
}

}  // namespace orv

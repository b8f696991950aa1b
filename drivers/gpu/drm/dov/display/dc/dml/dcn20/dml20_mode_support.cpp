// Mode support of the DCN 2.0 display mode library, for both DCN 2.0
// projects.  The second revision differs in its ODM-combine decision (the
// highest level's display-clock limit and wide DSC streams), in honouring
// the bit depth a pipe asks for, and in computing the positions after the
// scaler itself before each prefetch schedule.
//
// The phases run in a fixed order and later phases read what earlier ones
// stored in the calculation record: plane checks; bandwidth, return
// bandwidth and writeback checks; scaler throughput, swath limits and
// clocks per level and variant; output depth and DSC; swath and detile
// buffer sizing with the urgent-latency check; the prefetch and flip
// schedules; the whole-configuration checks; the decision and the copy of
// the chosen level's configuration.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/dml20_common.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

using namespace dml20_common;

// Tests clock levels 0 to top, each in two pipe-split variants, against the configured planes and
// publishes the lowest level that passes. The helpers share one record, dml_vba_vars: they fill
// tables indexed by level i, variant j and plane k, and overwrite scratch scalars as they go.
// Variant 0 gives a plane a second pipe only where clocks, swath width or ODM combine require it;
// variant 1 goes on splitting planes while pipes remain. Failures are not returned but recorded as
// flags, which status_of turns into one code and decide_and_copy acts on.
constexpr double kNotTimingMaster = 4294967295.0;

// max2 passes its arguments through float, so a value that goes through either helper comes back
// with single precision although the type is double.
double max3(double a, double b, double c) { return max2(max2(a, b), c); }
double max4(double a, double b, double c, double d) { return max2(max2(max2(a, b), c), d); }

// Rounded to the nearest integer: down unless the fraction is at least 0.5.
double round_nearest(double x) {
  // The floor is taken in float and the fraction measured from it: 960.5 gives 960 and a fraction
  // of 0.5, so 961 is returned, while 960.25 gives 960.
  const double down = floor_g(x, 1);
  return x - down >= 0.5 ? ceil_g(x, 1) : down;
}

// Formats outside this list are handled as having a separate chroma plane, so a new packed format
// must be added here or it gets chroma rows, chroma pitch checks and the halved chroma ratios.
bool single_plane(int32_t f) {
  return f == DML_SRC_444_16 || f == DML_SRC_444_32 || f == DML_SRC_444_64 || f == DML_SRC_444_8;
}

double line_time(const dml_vba_vars& v, uint32_t k) { return v.HTotal[k] / v.PixelClock[k]; }

// Sets two flags that hold for the whole configuration, whatever the level. Each starts true and a
// single plane can clear it; the loops go on so that the order of planes does not matter.
void plane_checks(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  v.ScaleRatioAndTapsSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    const bool one_plane = single_plane(v.SourcePixelFormat[k]);
    if (!v.ScalerEnabled[k]) {
      // With the scaler off only a 1:1, one-tap, single-plane surface passes. A format with chroma
      // is refused here even at ratio 1.
      if (!one_plane || v.HRatio[k] != 1.0 || v.htaps[k] != 1 || v.VRatio[k] != 1.0 ||
          v.vtaps[k] != 1)
        v.ScaleRatioAndTapsSupport = false;
    } else if (v.vtaps[k] < 1 || v.vtaps[k] > 8 || v.htaps[k] < 1 || v.htaps[k] > 8 ||
               (v.htaps[k] > 1 && (v.htaps[k] % 2) == 1) || v.HRatio[k] > v.MaxHSCLRatio ||
               v.VRatio[k] > v.MaxVSCLRatio || v.HRatio[k] > v.htaps[k] ||
               v.VRatio[k] > v.vtaps[k] ||
               (!one_plane && (v.HRatio[k] / 2.0 > v.HTAPsChroma[k] ||
                               v.VRatio[k] / 2.0 > v.VTAPsChroma[k]))) {
      // A ratio may not exceed its tap count, and horizontal taps above one must be even, so 3, 5
      // and 7 fail. Chroma is scaled at half the luma ratio: HRatio 4 needs at least 2 chroma
      // taps.
      v.ScaleRatioAndTapsSupport = false;
    }
  }

  v.SourceFormatPixelAndScanSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t t = v.SurfaceTiling[k];
    const int32_t f = v.SourcePixelFormat[k];
    const bool display_micro = t == 6 || t == 10 || t == 14 || t == 18 || t == 22 || t == 26 ||
                               t == 30;
    // A plane passes only if none of these clauses holds. The last one refuses DCC on 4:2:0
    // surfaces under any tiling, so the chroma meta pitch of 0 that plane_rows passes never
    // belongs to a 4:2:0 mode that is accepted.
    if ((t == 0 && v.SourceScan[k] != 0) || (t == 0 && v.DCCEnable[k]) ||
        (display_micro && f != DML_SRC_444_64) ||
        (t == 27 && (f == DML_SRC_420_8 || f == DML_SRC_420_10 || f == DML_SRC_444_8)) ||
        ((t == 32 || t == 33) &&
         !((f == DML_SRC_444_32 || f == DML_SRC_444_64) && v.SourceScan[k] == 0 &&
           v.SupportGFX7CompatibleTilingIn32bppAnd64bpp && !v.DCCEnable[k])) ||
        (v.DCCEnable[k] && is_420(f)))
      v.SourceFormatPixelAndScanSupport = false;
  }
}

// Works from plane to level: bytes per pixel, then read bandwidth, then the return bandwidth of
// each level, which the reordering-buffer check and nearly all later phases divide by. The
// writeback checks need only WriteBandwidth and the plane's own settings.
void bandwidth_and_writeback(display_mode_lib* lib, uint32_t top) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;

  for (uint32_t k = 0; k < n; ++k) {
    switch (v.SourcePixelFormat[k]) {
      case DML_SRC_444_16: v.BytePerPixelInDETY[k] = 2; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_444_32: v.BytePerPixelInDETY[k] = 4; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_444_64: v.BytePerPixelInDETY[k] = 8; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_420_8: v.BytePerPixelInDETY[k] = 1; v.BytePerPixelInDETC[k] = 2; break;
      case DML_SRC_444_8: v.BytePerPixelInDETY[k] = 1; v.BytePerPixelInDETC[k] = 0; break;
      // Any format not named above is treated as 10-bit 4:2:0. The fractions are the packed size
      // in the detile buffer; bandwidth formulas round them up, 4/3 to 2 bytes for luma and 8/3 to
      // 4 for a chroma pair.
      default: v.BytePerPixelInDETY[k] = 4.0 / 3; v.BytePerPixelInDETC[k] = 8.0 / 3; break;
    }
    // The swath runs along the scan direction, so a rotated plane uses the viewport height. This
    // is the width before any split; later phases divide it between pipes.
    v.SwathWidthYSingleDPP[k] = v.SourceScan[k] != 0 ? v.ViewportHeight[k] : v.ViewportWidth[k];
  }

  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    // Bytes per microsecond when the clock is in MHz: a swath of 2000 pixels at 4 bytes, a 10
    // microsecond line and VRatio 1 need 800.
    v.ReadBandwidthLuma[k] =
        v.SwathWidthYSingleDPP[k] * ceil_g(v.BytePerPixelInDETY[k], 1) / lt * v.VRatio[k];
    // Chroma has half the width and half the lines. For 8-bit 4:2:0 with a 2000-pixel swath and a
    // 10 microsecond line, luma needs 200 and chroma 1000 * 2 / 10 / 2 = 100, which is 1.5 bytes
    // per pixel in total.
    v.ReadBandwidthChroma[k] = v.SwathWidthYSingleDPP[k] / 2 *
                               ceil_g(v.BytePerPixelInDETC[k], 2) / lt * v.VRatio[k] / 2.0;
    v.ReadBandwidth[k] = v.ReadBandwidthLuma[k] + v.ReadBandwidthChroma[k];
  }

  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) {
      v.WriteBandwidth[k] = 0;
      continue;
    }
    // Destination pixels averaged over the time the source lines take to scan. Writing 1920x1080
    // from 2160 source lines of 7.5 microseconds gives 2073600 / 16200 = 128 pixels per
    // microsecond, or 512 bytes at 4 bytes per pixel.
    const double base = v.WritebackDestinationWidth[k] * v.WritebackDestinationHeight[k] /
                        (v.WritebackSourceHeight[k] * line_time(v, k));
    if (v.WritebackPixelFormat[k] == 1)
      v.WriteBandwidth[k] = base * 4.0;
    else if (v.WritebackPixelFormat[k] == 4)
      v.WriteBandwidth[k] = base * 3.0;
    else
      v.WriteBandwidth[k] = base * 1.5;
  }

  // One plane with DCC is enough to lower the return bandwidth for all planes, because the caps
  // below are applied per level and not per plane.
  v.DCCEnabledInAnyPlane = false;
  for (uint32_t k = 0; k < n; ++k)
    if (v.DCCEnable[k]) v.DCCEnabledInAnyPlane = true;
  v.UrgentLatency = v.UrgentLatencyPixelDataOnly;

  // Bytes the reordering buffer can hold besides one pixel chunk. The cast comes before the
  // subtraction so that it is done in floating point and cannot wrap.
  const double rob_bytes = (static_cast<double>(v.ROBBufferSizeInKByte) - v.PixelChunkSizeInKByte) * 1024;
  for (uint32_t i = 0; i <= top; ++i) {
    // The slower of memory and fabric sets the limit. It is stored divided by 1000, and readers
    // multiply it back: DRAM speed 2000 with 8 channels of width 2 gives 32000, fabric 600 * 64
    // gives 38400, so 32 is stored.
    v.FabricAndDRAMBandwidthPerState[i] =
        min2(v.DRAMSpeedPerState[i] * v.NumberOfChannels * v.DRAMChannelWidth,
             v.FabricClockPerState[i] * v.FabricDatapathToDCNDataReturn) / 1000;
    const double dcf = v.DCFCLKPerState[i];
    const double L = v.UrgentLatency;
    const double B = rob_bytes;
    // Pass 0 must come first: it stores the derated bandwidth, and both passes can then only lower
    // it through min2. Pass 1 repeats the caps with the underated figure. Without DCC the value
    // from pass 0 stands.
    for (int pass = 0; pass < 2; ++pass) {
      const double raw = min2(v.ReturnBusWidth * dcf, v.FabricAndDRAMBandwidthPerState[i] * 1000);
      if (pass == 0) {
        v.ReturnBWToDCNPerState =
            raw * v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly / 100;
        // Only column 0 is filled, and both variants read it, since the bandwidth of a level does
        // not depend on how planes are split.
        v.ReturnBWPerState[i][0] = v.ReturnBWToDCNPerState;
      } else {
        v.ReturnBWToDCNPerState = raw;
      }
      const double R = v.ReturnBWToDCNPerState;
      const double Q = dcf * v.ReturnBusWidth / 4;
      // The test R > Q also keeps R - Q positive for the division. With R = 32000, Q = 8000, B =
      // 24000 and L = 4 the cap is 32000 * 4 * (1 - 4 / (1 + 4)) = 25600.
      if (v.DCCEnabledInAnyPlane && R > Q)
        v.ReturnBWPerState[i][0] =
            min2(v.ReturnBWPerState[i][0], R * 4 * (1 - L / (B / (R - Q) + L)));
      // The second cap applies only strictly between 1 and 4. With bus width times clock at 32000
      // and the numbers above, the point is 256000 / 152000 = 1.68 and the cap is about 17019,
      // below the first one.
      v.CriticalPoint = 2 * v.ReturnBusWidth * dcf * L / (R * L + B);
      if (v.DCCEnabledInAnyPlane && v.CriticalPoint > 1 && v.CriticalPoint < 4)
        v.ReturnBWPerState[i][0] =
            min2(v.ReturnBWPerState[i][0],
                 4 * R * B * v.ReturnBusWidth * dcf * L /
                     dcn_bw_pow(static_cast<float>(R * L + B), 2));
    }
  }

  v.WritebackLatencySupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    // The limit is the rate at which the interface buffers would fill within WritebackLatency.
    // Format 1 counts both buffers as one; for the others the scarcer buffer decides: 100 for luma
    // and 40 for chroma give 1.5 * min(100, 80) = 120, divided by the latency.
    if (v.WritebackPixelFormat[k] == 1) {
      if (v.WriteBandwidth[k] >
          (v.WritebackInterfaceLumaBufferSize + v.WritebackInterfaceChromaBufferSize) /
              v.WritebackLatency)
        v.WritebackLatencySupport = false;
    } else if (v.WriteBandwidth[k] >
               1.5 * min2(v.WritebackInterfaceLumaBufferSize,
                          2.0 * v.WritebackInterfaceChromaBufferSize) /
                   v.WritebackLatency) {
      v.WritebackLatencySupport = false;
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.UrgentRoundTripAndOutOfOrderLatencyPerState[i] =
        (v.RoundTripPingLatencyCycles + 32) / v.DCFCLKPerState[i] +
        v.UrgentOutOfOrderReturnPerChannelPixelDataOnly * v.NumberOfChannels /
            v.ReturnBWPerState[i][0];
    // The data returned during the worst round trip must fit in the reordering buffer; both sides
    // are written as times. This has to use the bandwidth left after both passes above, and
    // equality counts as failure.
    v.ROBSupport[i] =
        v.UrgentRoundTripAndOutOfOrderLatencyPerState[i] < rob_bytes / v.ReturnBWPerState[i][0];
  }

  v.TotalNumberOfActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    // An enabled writeback with a count of zero is taken as one. The correction is stored in the
    // record, so later readers of the count see 1 as well.
    if (v.ActiveWritebacksPerPlane[k] == 0) v.ActiveWritebacksPerPlane[k] = 1;
    v.TotalNumberOfActiveWriteback += v.ActiveWritebacksPerPlane[k];
  }
  v.WritebackModeSupport = v.TotalNumberOfActiveWriteback <= v.MaxNumWriteback;
  for (uint32_t k = 0; k < n; ++k)
    if (v.WritebackEnable[k] && v.WritebackPixelFormat[k] == 4 && !v.Writeback10bpc420Supported)
      v.WritebackModeSupport = false;

  v.WritebackScaleRatioAndTapsSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    const double hr = v.WritebackHRatio[k];
    const double vr = v.WritebackVRatio[k];
    const int32_t lh = v.WritebackLumaHTaps[k];
    const int32_t lv = v.WritebackLumaVTaps[k];
    const int32_t ch = v.WritebackChromaHTaps[k];
    const int32_t cv = v.WritebackChromaVTaps[k];
    const int32_t fmt = v.WritebackPixelFormat[k];
    bool ok = true;
    if (!v.WritebackLumaAndChromaScalingSupported && (hr != 1.0 || vr != 1.0)) ok = false;
    if (hr > v.WritebackMaxHSCLRatio || vr > v.WritebackMaxVSCLRatio ||
        hr < v.WritebackMinHSCLRatio || vr < v.WritebackMinVSCLRatio)
      ok = false;
    // Vertical taps may be odd, horizontal taps above 2 may not. As in plane_checks, a ratio
    // larger than its tap count is refused.
    if (lh > v.WritebackMaxHSCLTaps || lv > v.WritebackMaxVSCLTaps || hr > lh || vr > lv ||
        (lh > 2 && (lh % 2) == 1))
      ok = false;
    // Subsampled chroma is reduced twice as much as luma. A luma ratio of 1.5 needs 3 horizontal
    // chroma taps, and since 3 is odd, 4 is the smallest count that passes. Format 1 skips these
    // tests.
    if (fmt != 1 && (ch > v.WritebackMaxHSCLTaps || cv > v.WritebackMaxVSCLTaps ||
                     2 * hr > ch || 2 * vr > cv || (ch > 2 && (ch % 2) == 1)))
      ok = false;
    // Lines to take off what the line buffer holds. A ratio of 0.25 gives 1 - 2 / 4 = 0.5 and a
    // ratio of 0.5 gives 0. At 1 or above the value is -1, which adds a line to the limit when it
    // is subtracted below.
    v.WritebackLumaVExtra = vr < 1.0 ? max2(1 - 2 / ceil_g(1 / vr, 1), 0) : -1;
    const double dst_w = v.WritebackDestinationWidth[k];
    // The vertical taps must fit in the lines the buffer can hold at the destination width. For
    // formats 3 and 4 a buffer of 12000 and a width of 1920 hold 12000 * 0.8 / 1920 = 5 lines, so
    // with an extra of -1 up to 6 taps pass.
    if ((fmt == 1 && lv > (v.WritebackLineBufferLumaBufferSize +
                           v.WritebackLineBufferChromaBufferSize) /
                                  3 / dst_w -
                              v.WritebackLumaVExtra) ||
        ((fmt == 3 || fmt == 4) &&
         lv > v.WritebackLineBufferLumaBufferSize * 8.0 / 10.0 / dst_w - v.WritebackLumaVExtra))
      ok = false;
    v.WritebackChromaVExtra = 2 * vr < 1 ? 0 : -1;
    if ((fmt == 3 || fmt == 4) &&
        cv > v.WritebackLineBufferChromaBufferSize * 8.0 / 10.0 / dst_w - v.WritebackChromaVExtra)
      ok = false;
    if (!ok) v.WritebackScaleRatioAndTapsSupport = false;
  }

  // Planes share one display clock, so the largest writeback demand counts. It stays 0 without
  // writeback, and display_and_dpp_clocks applies it to each level as a floor.
  v.WritebackRequiredDISPCLK = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    v.WritebackRequiredDISPCLK = max2(
        v.WritebackRequiredDISPCLK,
        dml_calculate_writeback_dispclk(
            v.WritebackPixelFormat[k], v.PixelClock[k], v.WritebackHRatio[k],
            v.WritebackVRatio[k], v.WritebackLumaHTaps[k], v.WritebackLumaVTaps[k],
            v.WritebackChromaHTaps[k], v.WritebackChromaVTaps[k], v.WritebackDestinationWidth[k],
            v.HTotal[k], v.WritebackChromaLineBufferWidth));
  }
}

// Computes what depends on the plane alone, so it runs once, ahead of the loops over levels. It
// needs the bytes per pixel set by bandwidth_and_writeback.
void scaler_and_swath_limits(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    const double thr = min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
    // Pixels the scaler takes per clock. When shrinking, each started group of six taps costs
    // another pass: with limits 4 and 2, HRatio 1.5 and 8 taps the factor is min(4, 2 * 1.5 / 2) =
    // 1.5.
    if (v.HRatio[k] > 1)
      v.PSCL_FACTOR[k] = min2(v.MaxDCHUBToPSCLThroughput,
                              v.MaxPSCLToLBThroughput * v.HRatio[k] / ceil_g(v.htaps[k] / 6.0, 1));
    else
      v.PSCL_FACTOR[k] = thr;
    // Clocks needed per output pixel, the worse of vertical filtering and input rate. The callers
    // below clamp it to at least 1, so the pipe clock for one pipe never falls below the pixel
    // clock.
    const double luma_term =
        max2(v.vtaps[k] / 6.0 * min2(1, v.HRatio[k]), v.HRatio[k] * v.VRatio[k] / v.PSCL_FACTOR[k]);
    bool big_taps = v.htaps[k] > 6 || v.vtaps[k] > 6;
    if (v.BytePerPixelInDETC[k] == 0) {
      v.PSCL_FACTOR_CHROMA[k] = 0;
      v.MinDPPCLKUsingSingleDPP[k] = v.PixelClock[k] * max2(luma_term, 1);
    } else {
      if (v.HRatio[k] / 2 > 1)
        v.PSCL_FACTOR_CHROMA[k] =
            min2(v.MaxDCHUBToPSCLThroughput,
                 v.MaxPSCLToLBThroughput * v.HRatio[k] / 2 / ceil_g(v.HTAPsChroma[k] / 6.0, 1));
      else
        v.PSCL_FACTOR_CHROMA[k] = thr;
      // One pipe handles both planes, so the slower one sets the clock. Chroma carries a quarter
      // of the luma pixels, hence HRatio * VRatio / 4.
      v.MinDPPCLKUsingSingleDPP[k] =
          v.PixelClock[k] * max4(luma_term, v.VTAPsChroma[k] / 6.0 * min2(1, v.HRatio[k] / 2),
                                 v.HRatio[k] * v.VRatio[k] / 4 / v.PSCL_FACTOR_CHROMA[k], 1);
      big_taps = big_taps || v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6;
    }
    // More than six taps in any direction requires at least twice the pixel clock. At a pixel
    // clock of 300, 8 vertical taps at ratio 1 first give 400, which is raised to 600 here.
    if (big_taps && v.MinDPPCLKUsingSingleDPP[k] < 2 * v.PixelClock[k])
      v.MinDPPCLKUsingSingleDPP[k] = 2 * v.PixelClock[k];
  }

  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    const int32_t t = v.SurfaceTiling[k];
    dml_calculate_256b_block_sizes(f, t, dml_to_u32(ceil_g(v.BytePerPixelInDETY[k], 1)),
                                   dml_to_u32(ceil_g(v.BytePerPixelInDETC[k], 2)),
                                   &v.Read256BlockHeightY[k], &v.Read256BlockWidthY[k],
                                   &v.Read256BlockHeightC[k], &v.Read256BlockWidthC[k]);
    // A swath is one 256-byte block deep, measured across the scan: the block height when scanning
    // horizontally, the block width when rotated.
    const bool horizontal = v.SourceScan[k] == 0;
    if (horizontal) {
      v.MaxSwathHeightY[k] = v.Read256BlockHeightY[k];
      v.MaxSwathHeightC[k] = v.Read256BlockHeightC[k];
    } else {
      v.MaxSwathHeightY[k] = v.Read256BlockWidthY[k];
      v.MaxSwathHeightC[k] = v.Read256BlockWidthC[k];
    }
    // The minimum height is the fallback swath_and_det takes when full swaths do not fit in half
    // of the detile buffer. Where minimum equals maximum there is no smaller choice. Horizontally
    // scanned 4:2:0 halves only one plane: luma for 8-bit, chroma for 10-bit.
    if (single_plane(f)) {
      const bool standard = t == 5 || t == 9 || t == 13 || t == 17 || t == 21 || t == 25 || t == 29;
      if (t == 0 || (f == DML_SRC_444_64 && standard && horizontal))
        v.MinSwathHeightY[k] = v.MaxSwathHeightY[k];
      else
        v.MinSwathHeightY[k] = v.MaxSwathHeightY[k] / 2;
      v.MinSwathHeightC[k] = v.MaxSwathHeightC[k];
    } else if (t == 0) {
      v.MinSwathHeightY[k] = v.MaxSwathHeightY[k];
      v.MinSwathHeightC[k] = v.MaxSwathHeightC[k];
    } else if (f == DML_SRC_420_8 && horizontal) {
      v.MinSwathHeightY[k] = v.MaxSwathHeightY[k] / 2;
      v.MinSwathHeightC[k] = v.MaxSwathHeightC[k];
    } else if (f == DML_SRC_420_10 && horizontal) {
      v.MinSwathHeightC[k] = v.MaxSwathHeightC[k] / 2;
      v.MinSwathHeightY[k] = v.MaxSwathHeightY[k];
    } else {
      v.MinSwathHeightY[k] = v.MaxSwathHeightY[k];
      v.MinSwathHeightC[k] = v.MaxSwathHeightC[k];
    }

    v.MaximumSwathWidthSupport = t == 0 ? 8192 : 5120;
    // Half of the detile buffer must hold one swath of minimum height. With 128 KB, 4 bytes per
    // pixel and 8 lines that is 65536 / 32 = 2048 pixels. Chroma bytes are halved because its
    // lines are half as wide.
    v.MaximumSwathWidthInDETBuffer =
        min2(v.MaximumSwathWidthSupport,
             v.DETBufferSizeInKByte * 1024.0 / 2 /
                 (v.BytePerPixelInDETY[k] * v.MinSwathHeightY[k] +
                  v.BytePerPixelInDETC[k] / 2 * v.MinSwathHeightC[k]));
    // The line buffer must hold the vertical taps plus one line for each whole step of VRatio
    // above 2, so a ratio of 3 costs one more line. Horizontal shrinking happens before storage,
    // which lets the source swath be wider by HRatio.
    v.MaximumSwathWidthInLineBuffer =
        1.0 * v.LineBufferSize * max2(v.HRatio[k], 1) / v.LBBitPerPixel[k] /
        (v.vtaps[k] + max2(ceil_g(v.VRatio[k], 1) - 2, 0));
    if (v.BytePerPixelInDETC[k] > 0)
      v.MaximumSwathWidthInLineBuffer =
          min2(v.MaximumSwathWidthInLineBuffer,
               2.0 * v.LineBufferSize * max2(v.HRatio[k] / 2, 1) / v.LBBitPerPixel[k] /
                   (v.VTAPsChroma[k] + max2(ceil_g(v.VRatio[k] / 2, 1) - 2, 0)));
    v.MaximumSwathWidth[k] = min2(v.MaximumSwathWidthInDETBuffer, v.MaximumSwathWidthInLineBuffer);
  }
}

// Chooses pipes per plane and the clocks they need, for each level and variant. The steps build on
// each other: minimum split, extra splitting in variant 1, a fallback if pipes run out, and last
// the writeback floor.
void display_and_dpp_clocks(dml_vba_vars& v, uint32_t top, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  const double d = v.DISPCLKDPPCLKDSCCLKDownSpreading;
  const double r = v.DISPCLKRampingMargin;
  const double V = v.DISPCLKDPPCLKVCOSpeed;
  // Rounding the divider up gives the highest clock that can be generated without passing the
  // limit: a VCO of 3600 and a limit of 1000 give 14400 / 15 = 960. The second revision compares
  // against the highest level's value when deciding on ODM combine.
  if (v2) v.MaxMaxDispclkRoundedDownToDFSGranularity = 4 * V / ceil_g(4 * V / v.MaxDispclk[top], 1);

  for (uint32_t i = 0; i <= top; ++i) {
    v.MaxDispclkRoundedDownToDFSGranularity = 4 * V / ceil_g(4 * V / v.MaxDispclk[i], 1);
    v.MaxDppclkRoundedDownToDFSGranularity = 4 * V / ceil_g(4 * V / v.MaxDppclk[i], 1);
    const double max_disp = v.MaxDispclkRoundedDownToDFSGranularity;
    const double max_dpp = v.MaxDppclkRoundedDownToDFSGranularity;
    for (uint32_t j = 0; j < 2; ++j) {
      v.RequiredDISPCLK[i][j] = 0;
      v.DISPCLK_DPPCLK_Support[i][j] = true;
      for (uint32_t k = 0; k < n; ++k) {
        const double pclk = v.PixelClock[k];
        v.PlaneRequiredDISPCLKWithoutODMCombine = pclk * (1 + d / 100) * (1 + r / 100);
        // At the highest level there is nowhere further to go, so the ramping margin is given up
        // when it would reach the limit. A pixel clock of 1000 with 0.5% spread and 1% margin
        // needs 1015.05; with a limit of 1010 it is taken as 1005.
        if (i == top && v.PlaneRequiredDISPCLKWithoutODMCombine >= v.MaxDispclk[i])
          v.PlaneRequiredDISPCLKWithoutODMCombine = pclk * (1 + d / 100);
        v.PlaneRequiredDISPCLKWithODMCombine = pclk / 2 * (1 + d / 100) * (1 + r / 100);
        if (i == top && v.PlaneRequiredDISPCLKWithODMCombine >= v.MaxDispclk[i])
          v.PlaneRequiredDISPCLKWithODMCombine = pclk / 2 * (1 + d / 100);

        // This table has no variant index. Variant 1 writes it last, and the phases after this
        // function read that value for both variants.
        v.ODMCombineEnablePerState[i][k] = 0;
        v.PlaneRequiredDISPCLK = v.PlaneRequiredDISPCLKWithoutODMCombine;
        bool odm;
        if (v2)
          odm = v.PlaneRequiredDISPCLKWithoutODMCombine > v.MaxMaxDispclkRoundedDownToDFSGranularity ||
                (v.DSCEnabled[k] && v.HActive[k] > 5184) ||
                (v.HActive[k] > 4096 && v.OutputFormat[k] == DML_OUTPUT_420);
        else
          odm = v.PlaneRequiredDISPCLKWithoutODMCombine > max_disp ||
                (v.HActive[k] > 4096 && v.OutputFormat[k] == DML_OUTPUT_420);
        if (v.ODMCapability && odm) {
          v.ODMCombineEnablePerState[i][k] = 1;
          v.PlaneRequiredDISPCLK = v.PlaneRequiredDISPCLKWithODMCombine;
        }

        const double single = v.MinDPPCLKUsingSingleDPP[k] * (1 + d / 100);
        // ODM combine always takes two pipes. Otherwise one pipe is kept while its clock and swath
        // width are within limits: a need of 900 against a limit of 800 becomes two pipes at 450
        // each.
        if (single <= max_dpp && v.SwathWidthYSingleDPP[k] <= v.MaximumSwathWidth[k] &&
            v.ODMCombineEnablePerState[i][k] == 0) {
          v.NoOfDPP[i][j][k] = 1;
          v.RequiredDPPCLK[i][j][k] = single;
        } else {
          v.NoOfDPP[i][j][k] = 2;
          v.RequiredDPPCLK[i][j][k] = single / 2;
        }
        v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.PlaneRequiredDISPCLK);
        // Tested after the split, so a failure means two pipes are still too slow: 1700 / 2 = 850
        // does not fit a limit of 800. An ODM-combined plane is judged by its halved display
        // clock.
        if (v.MinDPPCLKUsingSingleDPP[k] / v.NoOfDPP[i][j][k] * (1 + d / 100) > max_dpp ||
            v.PlaneRequiredDISPCLK > max_disp)
          v.DISPCLK_DPPCLK_Support[i][j] = false;
      }

      v.TotalNumberOfActiveDPP[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k) v.TotalNumberOfActiveDPP[i][j] += v.NoOfDPP[i][j][k];

      if (j == 1) {
        // Splits the unsplit plane with the highest read bandwidth on each turn. A plane has one
        // or two pipes, so the bound 2 * n ends the loop once all are split. Three single-pipe
        // planes and 5 pipes end with the two heaviest split.
        while (v.TotalNumberOfActiveDPP[i][j] < v.MaxNumDPP &&
               v.TotalNumberOfActiveDPP[i][j] < 2 * n) {
          double best_bw = 0;
          uint32_t best = 0;
          for (uint32_t k = 0; k < n; ++k) {
            if (v.ReadBandwidth[k] > best_bw && v.NoOfDPP[i][j][k] == 1) {
              best_bw = v.ReadBandwidth[k];
              best = k;
            }
          }
          v.NoOfDPP[i][j][best] = 2;
          v.RequiredDPPCLK[i][j][best] = v.MinDPPCLKUsingSingleDPP[best] * (1 + d / 100) / 2;
          v.TotalNumberOfActiveDPP[i][j] += 1;
        }
      }

      // The layout needs more pipes than exist, so it is discarded and rebuilt without ODM
      // combine, using two pipes only where the swath is too wide for one. Clock and support flag
      // are reset first because they describe the discarded layout.
      if (v.TotalNumberOfActiveDPP[i][j] > v.MaxNumDPP) {
        v.RequiredDISPCLK[i][j] = 0;
        v.DISPCLK_DPPCLK_Support[i][j] = true;
        for (uint32_t k = 0; k < n; ++k) {
          v.ODMCombineEnablePerState[i][k] = 0;
          v.NoOfDPP[i][j][k] = v.SwathWidthYSingleDPP[k] <= v.MaximumSwathWidth[k] ? 1 : 2;
          v.RequiredDPPCLK[i][j][k] =
              v.MinDPPCLKUsingSingleDPP[k] * (1 + d / 100) / v.NoOfDPP[i][j][k];
          if (i != top)
            v.PlaneRequiredDISPCLK = v.PixelClock[k] * (1 + d / 100) * (1 + r / 100);
          else
            v.PlaneRequiredDISPCLK = v.PixelClock[k] * (1 + d / 100);
          v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.PlaneRequiredDISPCLK);
          if (v.MinDPPCLKUsingSingleDPP[k] / v.NoOfDPP[i][j][k] * (1 + d / 100) > max_dpp ||
              v.PlaneRequiredDISPCLK > max_disp)
            v.DISPCLK_DPPCLK_Support[i][j] = false;
        }
        // The rebuilt layout can still exceed the pipe count. The total is recounted so that
        // TotalAvailablePipesSupport reports it.
        v.TotalNumberOfActiveDPP[i][j] = 0;
        for (uint32_t k = 0; k < n; ++k) v.TotalNumberOfActiveDPP[i][j] += v.NoOfDPP[i][j][k];
      }

      // Must follow the fallback, which restarts the display clock from 0 and would lose the
      // writeback demand.
      v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.WritebackRequiredDISPCLK);
      if (max_disp < v.WritebackRequiredDISPCLK) v.DISPCLK_DPPCLK_Support[i][j] = false;
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.ViewportSizeSupport[i] = true;
    for (uint32_t k = 0; k < n; ++k) {
      double swath;
      // Asks whether the plane fits when spread over two pipes, the most it can get. Under ODM
      // combine each half covers half of the active width: 3840 pixels at HRatio 1 need a swath of
      // at most 1920.
      if (v.ODMCombineEnablePerState[i][k] == 1)
        swath = min2(v.SwathWidthYSingleDPP[k], round_nearest(v.HActive[k] / 2.0 * v.HRatio[k]));
      else
        swath = v.SwathWidthYSingleDPP[k] / 2;
      if (swath > v.MaximumSwathWidth[k]) v.ViewportSizeSupport[i] = false;
    }
  }

  for (uint32_t i = 0; i <= top; ++i)
    for (uint32_t j = 0; j < 2; ++j)
      v.TotalAvailablePipesSupport[i][j] = v.TotalNumberOfActiveDPP[i][j] <= v.MaxNumDPP;

  v.TotalNumberOfActiveOTG = 0;
  // A plane whose BlendingAndTiming entry is its own index drives the timing; the others name
  // their master. Counting masters therefore counts the timing generators in use.
  for (uint32_t k = 0; k < n; ++k)
    if (v.BlendingAndTiming[k] == k) v.TotalNumberOfActiveOTG += 1;
  v.NumberOfOTGSupport = v.TotalNumberOfActiveOTG <= v.MaxNumOTG;
}

double link_bpp(bool v2, bool dsc, int32_t output, int32_t format, double link, double desired,
                uint32_t bpc) {
  return v2 ? dml20v2_valid_bpp(dsc, output, format, link, desired, bpc)
            : dml20_valid_bpp(dsc, output, format, link, bpc);
}

// Finds link depth and compression for the timing masters, then checks link, DSC clock and DSC
// units per level, and finally derives the DSC delay the prefetch schedule needs. It reads the ODM
// decision, so the clock phase must have run.
void output_and_dsc(dml_vba_vars& v, uint32_t top, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  v.NonsupportedDSCInputBPC = false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t bpc = v.DSCInputBitPerComponent[k];
    // Checked on all planes, whether or not DSC ends up in use.
    if (bpc != 12 && bpc != 10 && bpc != 8) v.NonsupportedDSCInputBPC = true;
  }

  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      v.RequiresDSC[i][k] = false;
      v.RequiresFEC[i][k] = false;
      if (v.BlendingAndTiming[k] != k) {
        // The marker is not zero, so the link check below does not mistake a plane without its own
        // output for one that found no depth. The delay step turns it back into 0.
        v.OutputBppPerState[i][k] = kNotTimingMaster;
        continue;
      }
      const uint32_t bpc = v.DSCInputBitPerComponent[k];
      const double desired = v.ForcedOutputLinkBPP[k];
      const int32_t fmt = v.OutputFormat[k];
      // Encoders without a depth rule, and DisplayPort below the lowest
      // link rate, get no depth.
      v.OutputBppPerState[i][k] = 0;
      if (v.Output[k] == DML_OUTPUT_HDMI) {
        // The clock counts only up to 600, and 24 bits go out per clock: a PHY clock of 600 with a
        // pixel clock of 594 offers about 24.2 bits per pixel.
        v.OutputBppPerState[i][k] =
            link_bpp(v2, false, DML_OUTPUT_HDMI, fmt,
                     min2(600, v.PHYCLKPerState[i]) / v.PixelClockBackEnd[k] * 24, desired, bpc);
      } else if (v.Output[k] == DML_OUTPUT_DP || v.Output[k] == DML_OUTPUT_EDP) {
        static const double kRates[3] = {270, 540, 810};
        for (int r = 0; r < 3; ++r) {
          const double rate = kRates[r];
          // Rates are tried in rising order. The walk ends at the first one the PHY cannot reach,
          // or once a lower rate has given a depth, so the lowest workable rate wins. A PHY clock
          // of 600 tries 270 and 540 only.
          if (v.PHYCLKPerState[i] < rate) break;
          if (r > 0 && v.OutputBppPerState[i][k] != 0) break;
          // Bits per pixel the link can carry. Rate 540 on 4 lanes with a pixel clock of 594 gives
          // 540 * 4 * 8 / 594, about 29.1, before down-spreading is taken off.
          const double link = (1 - v.Downspreading / 100) * rate * v.OutputLinkDPLanes[k] /
                              v.PixelClockBackEnd[k] * 8;
          v.Outbpp = link_bpp(v2, false, v.Output[k], fmt, link, desired, bpc);
          v.OutbppDSC = link_bpp(v2, true, v.Output[k], fmt, link, desired, bpc);
          // Compression is used when requested, or as a last resort at the top rate if no
          // uncompressed depth fits. DSCEnabled is still the caller's request at this point;
          // decide_and_copy later replaces it with the outcome.
          if (v.DSCEnabled[k] || (r == 2 && v.Outbpp == 0)) {
            v.RequiresDSC[i][k] = true;
            v.RequiresFEC[i][k] = v.Output[k] == DML_OUTPUT_DP;
            v.Outbpp = v.OutbppDSC;
          } else {
            v.RequiresDSC[i][k] = false;
            v.RequiresFEC[i][k] = false;
          }
          v.OutputBppPerState[i][k] = v.Outbpp;
        }
      }
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.DIOSupport[i] = true;
    for (uint32_t k = 0; k < n; ++k) {
      if (v.SkipDIOCheck[k]) continue;
      if (v.OutputBppPerState[i][k] == 0 ||
          (v.OutputFormat[k] == DML_OUTPUT_420 && v.Interlace[k] &&
           v.ProgressiveToInterlaceUnitInOPP))
        v.DIOSupport[i] = false;
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.DSCCLKRequiredMoreThanSupported[i] = false;
    for (uint32_t k = 0; k < n; ++k) {
      if (v.BlendingAndTiming[k] != k) continue;
      if (v.Output[k] != DML_OUTPUT_DP && v.Output[k] != DML_OUTPUT_EDP) continue;
      v.DSCFormatFactor =
          (v.OutputFormat[k] == DML_OUTPUT_420 || v.OutputFormat[k] == DML_OUTPUT_N422) ? 2 : 1;
      if (!v.RequiresDSC[i][k]) continue;
      // A DSC unit takes three pixels per clock, and ODM combine shares the work between two
      // units. A pixel clock of 1188 needs 396, or 198 with ODM combine or with 4:2:0 output.
      const double needed = (v.ODMCombineEnablePerState[i][k] ? v.PixelClockBackEnd[k] / 6
                                                               : v.PixelClockBackEnd[k] / 3) /
                            v.DSCFormatFactor;
      if (needed > (1 - v.DISPCLKDPPCLKDSCCLKDownSpreading / 100) * v.MaxDSCCLK[i])
        v.DSCCLKRequiredMoreThanSupported[i] = true;
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    v.TotalDSCUnitsRequired = 0;
    for (uint32_t k = 0; k < n; ++k)
      if (v.RequiresDSC[i][k]) v.TotalDSCUnitsRequired += v.ODMCombineEnablePerState[i][k] ? 2 : 1;
    v.NotEnoughDSCUnits[i] = v.TotalDSCUnitsRequired > v.NumberOfDSC;
  }

  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      const double pcbe = v.PixelClockBackEnd[k];
      // The slice count grows with the pixel clock. Above 3200 it is one slice per started 400,
      // rounded up to a multiple of 4: 3600 gives 9, then 12.
      if (v.BlendingAndTiming[k] != k || !v.RequiresDSC[i][k])
        v.slices = 0;
      else if (pcbe > 3200)
        v.slices = dml_to_u32(ceil_g(pcbe / 400, 4));
      else if (pcbe > 1360)
        v.slices = 8;
      else if (pcbe > 680)
        v.slices = 4;
      else if (pcbe > 340)
        v.slices = 2;
      else
        v.slices = 1;
      const double out_bpp = v.OutputBppPerState[i][k];
      const double bpp = (out_bpp == 0 || out_bpp == kNotTimingMaster) ? 0 : out_bpp;
      if (v.RequiresDSC[i][k] && bpp != 0 && v.slices != 0) {
        const uint32_t slice_width = v.HActive[k] / v.slices;
        const int32_t fmt = v.OutputFormat[k];
        const double fmt_delay = fmt == DML_OUTPUT_420 ? 48 : fmt == DML_OUTPUT_N422 ? 49 : 30;
        auto encoder = v2 ? dml20v2_dsc_encoder_delay : dml20_dsc_encoder_delay;
        double delay;
        // With ODM combine each encoder gets half of the slices at the same slice width, and the
        // whole delay is doubled.
        if (!v.ODMCombineEnablePerState[i][k])
          delay = encoder(v.DSCInputBitPerComponent[k], slice_width, v.slices, bpp, fmt) +
                  fmt_delay;
        else
          delay = 2 * (encoder(v.DSCInputBitPerComponent[k], slice_width, v.slices / 2, bpp, fmt) +
                       fmt_delay);
        // Converts the delay from back-end pixels to pixels of PixelClock, the unit in which it is
        // added to the position after the scaler.
        v.DSCDelayPerState[i][k] = delay * v.PixelClock[k] / pcbe;
      } else {
        v.DSCDelayPerState[i][k] = 0;
      }
    }
    // A separate pass, because a master may have a higher index than the planes that follow it and
    // its delay must be known first. The test m < n keeps an entry that names no plane from being
    // used as an index.
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t m = v.BlendingAndTiming[k];
      if (m < n && v.RequiresDSC[i][m]) v.DSCDelayPerState[i][k] = v.DSCDelayPerState[i][m];
    }
  }
}

// Settles swath height and width per pipe, divides the detile buffer between luma and chroma, and
// works out how long each plane survives without new data. It needs the pipe counts, display
// clocks and return bandwidth of the earlier phases.
void swath_and_det(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  const double det = v.DETBufferSizeInKByte * 1024.0;
  const uint32_t det_bytes = v.DETBufferSizeInKByte * 1024;
  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      for (uint32_t k = 0; k < n; ++k) {
        double sw;
        if (v.ODMCombineEnablePerState[i][k] == 1)
          sw = min2(v.SwathWidthYSingleDPP[k], round_nearest((v.HActive[k] / 2) * v.HRatio[k]));
        else
          sw = v.SwathWidthYSingleDPP[k] / v.NoOfDPP[i][j][k];
        v.SwathWidthYPerState[i][j][k] = dml_to_u32(sw);
        const double swy = v.SwathWidthYPerState[i][j][k];
        const uint32_t swc_int = v.SwathWidthYPerState[i][j][k] / 2;
        const double swc = swc_int;

        v.SwathWidthGranularityY = 256.0 / ceil_g(v.BytePerPixelInDETY[k], 1) / v.MaxSwathHeightY[k];
        // Size of the widest swath when its ends are not aligned to blocks. At 4 bytes and 8 lines
        // the step is 8 pixels, so 1920 becomes 1920 + 8 = 1928 pixels, or 61696 bytes.
        v.RoundedUpMaxSwathSizeBytesY =
            (ceil_g(swy - 1, v.SwathWidthGranularityY) + v.SwathWidthGranularityY) *
            v.BytePerPixelInDETY[k] * v.MaxSwathHeightY[k];
        if (v.SourcePixelFormat[k] == DML_SRC_420_10)
          v.RoundedUpMaxSwathSizeBytesY = ceil_g(v.RoundedUpMaxSwathSizeBytesY, 256) + 256;
        if (v.MaxSwathHeightC[k] > 0) {
          v.SwathWidthGranularityC =
              256.0 / ceil_g(v.BytePerPixelInDETC[k], 2) / v.MaxSwathHeightC[k];
          v.RoundedUpMaxSwathSizeBytesC =
              (ceil_g(swc - 1, v.SwathWidthGranularityC) + v.SwathWidthGranularityC) *
              v.BytePerPixelInDETC[k] * v.MaxSwathHeightC[k];
          if (v.SourcePixelFormat[k] == DML_SRC_420_10)
            v.RoundedUpMaxSwathSizeBytesC = ceil_g(v.RoundedUpMaxSwathSizeBytesC, 256) + 256;
        } else {
          v.RoundedUpMaxSwathSizeBytesC = 0;
        }
        // Full-height swaths of both planes must fit in half of the buffer, otherwise both fall
        // back to their minimum. The 61696 bytes of the example fit a 128 KB buffer, whose half is
        // 65536.
        if (v.RoundedUpMaxSwathSizeBytesY + v.RoundedUpMaxSwathSizeBytesC <= det / 2) {
          v.SwathHeightYPerState[i][j][k] = dml_to_u32(v.MaxSwathHeightY[k]);
          v.SwathHeightCPerState[i][j][k] = dml_to_u32(v.MaxSwathHeightC[k]);
        } else {
          v.SwathHeightYPerState[i][j][k] = dml_to_u32(v.MinSwathHeightY[k]);
          v.SwathHeightCPerState[i][j][k] = dml_to_u32(v.MinSwathHeightC[k]);
        }

        const double bppy = v.BytePerPixelInDETY[k];
        const double bppc = v.BytePerPixelInDETC[k];
        // Luma has the whole buffer if there is no chroma, half if its swath is no taller than the
        // chroma swath, and two thirds otherwise. The thirds are cut to whole bytes: 131072 is
        // split into 87381 and 43690.
        if (bppc == 0) {
          v.LinesInDETLuma = det / bppy / swy;
          v.LinesInDETChroma = 0;
        } else if (v.SwathHeightYPerState[i][j][k] <= v.SwathHeightCPerState[i][j][k]) {
          v.LinesInDETLuma = det / 2 / bppy / swy;
          v.LinesInDETChroma = det / 2 / bppc / swc;
        } else {
          v.LinesInDETLuma = static_cast<double>(det_bytes * 2 / 3) / bppy / swy;
          v.LinesInDETChroma = static_cast<double>(det_bytes / 3) / bppc / swc;
        }

        const double lb_pixels = v.LineBufferSize / v.LBBitPerPixel[k];
        // Lines stored beyond those the filter itself occupies; only these hide latency. With a
        // limit of 12 lines, room for 15 and 4 taps, 12 - 3 = 9 remain.
        v.EffectiveLBLatencyHidingSourceLinesLuma = dcn_bw_trunc_i32(
            min2(v.MaxLineBufferLines, floor_g(lb_pixels / (swy / max2(v.HRatio[k], 1)), 1)) -
            (v.vtaps[k] - 1.0));
        v.EffectiveLBLatencyHidingSourceLinesChroma = dcn_bw_trunc_i32(
            min2(v.MaxLineBufferLines, floor_g(lb_pixels / (swc / max2(v.HRatio[k] / 2, 1)), 1)) -
            (v.VTAPsChroma[k] - 1.0));

        const double rbw = v.ReturnBWPerState[i][0];
        // Adds the lines that can move on into the line buffer, then rounds down to whole swaths,
        // since a partly loaded swath is not counted. The chroma figure below is used only when
        // the format has chroma bytes.
        v.EffectiveDETLBLinesLuma = floor_g(
            v.LinesInDETLuma + min2(v.LinesInDETLuma * v.RequiredDISPCLK[i][j] * bppy *
                                        v.PSCL_FACTOR[k] / rbw,
                                    v.EffectiveLBLatencyHidingSourceLinesLuma),
            v.SwathHeightYPerState[i][j][k]);
        v.EffectiveDETLBLinesChroma = floor_g(
            v.LinesInDETChroma + min2(v.LinesInDETChroma * v.RequiredDISPCLK[i][j] * bppc *
                                          v.PSCL_FACTOR_CHROMA[k] / rbw,
                                      v.EffectiveLBLatencyHidingSourceLinesChroma),
            v.SwathHeightCPerState[i][j][k]);

        const double lt = line_time(v, k);
        const double per_dpp_bw = rbw / v.NoOfDPP[i][j][k];
        // Time the buffered lines last, less the time to fetch them again at this pipe's share of
        // the bandwidth. Forty lines of 10 microseconds last 400; their 40 * 2000 * 4 bytes at
        // 8000 per microsecond take 40, leaving 360.
        double us = v.EffectiveDETLBLinesLuma * lt / v.VRatio[k] -
                    v.EffectiveDETLBLinesLuma * swy * ceil_g(bppy, 1) / per_dpp_bw;
        if (bppc > 0)
          us = min2(us, v.EffectiveDETLBLinesChroma * lt / (v.VRatio[k] / 2) -
                            v.EffectiveDETLBLinesChroma * swy / 2 * ceil_g(bppc, 2) / per_dpp_bw);
        v.UrgentLatencySupportUsPerState[i][j][k] = us;
      }
    }
  }

  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      v.UrgentLatencySupport[i][j] = true;
      v.TotalNumberOfDCCActiveDPP[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k) {
        // The worst plane decides. The DCC pipe count gathered alongside feeds the extra latency
        // in prefetch_and_flip.
        if (v.UrgentLatencySupportUsPerState[i][j][k] < v.UrgentLatency)
          v.UrgentLatencySupport[i][j] = false;
        if (v.DCCEnable[k]) v.TotalNumberOfDCCActiveDPP[i][j] += v.NoOfDPP[i][j][k];
      }
    }
  }
  dml_calculate_min_and_max_prefetch_mode(v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank,
                                          &v.MinPrefetchMode, &v.MaxPrefetchMode);
}

// The plane's page-table and meta rows, prefetch source lines and row
// bandwidth at the swath of the state being evaluated.
void plane_rows(display_mode_lib* lib, uint32_t i, uint32_t j, uint32_t k, bool v2) {
  dml_vba_vars& v = lib->vba;
  // The two projects' routines take the same arguments, so the choice is made once here and the
  // code below is shared.
  auto rows = v2 ? dml20v2_vm_row_bytes : dml20_vm_row_bytes;
  auto source_lines = v2 ? dml20v2_prefetch_source_lines : dml20_prefetch_source_lines;
  auto row_bw = v2 ? dml20v2_row_bandwidth : dml20_row_bandwidth;
  const uint32_t sw = v.SwathWidthYThisState[k];
  // The chroma values start at zero and stay so for a single-plane format, which lets the sums at
  // the end run without another test.
  uint32_t meta_y = 0, dpte_y = 0, meta_c = 0, dpte_c = 0;
  bool ok_y = true, ok_c = true;

  v.PDEAndMetaPTEBytesPerFrameY =
      rows(lib, v.DCCEnable[k], v.Read256BlockHeightY[k], v.Read256BlockWidthY[k],
           v.SourcePixelFormat[k], v.SurfaceTiling[k],
           dml_to_u32(ceil_g(v.BytePerPixelInDETY[k], 1)), v.SourceScan[k], v.ViewportWidth[k],
           v.ViewportHeight[k], sw, v.GPUVMEnable, v.VMMPageSize, v.PTEBufferSizeInRequestsLuma,
           v.PDEProcessingBufIn64KBReqs, v.PitchY[k], v.DCCMetaPitchY[k], &v.MacroTileWidthY[k],
           &meta_y, &dpte_y, &ok_y, &v.dpte_row_height[k], &v.meta_row_height[k]);
  v.MetaRowBytesY = meta_y;
  v.DPTEBytesPerRowY = dpte_y;
  v.PTEBufferSizeNotExceededY[i][j][k] = ok_y;
  v.PrefetchLinesY[k] =
      source_lines(lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k],
                   v.vtaps[k], v.SwathHeightYThisState[k], v.ViewportYStartY[k], &v.PrefillY[k],
                   &v.MaxNumSwY[k]);

  // Chroma is described by half the viewport, swath and vertical ratio, with the byte size rounded
  // up to a whole pair.
  if (!single_plane(v.SourcePixelFormat[k])) {
    v.PDEAndMetaPTEBytesPerFrameC =
        rows(lib, v.DCCEnable[k], v.Read256BlockHeightC[k], v.Read256BlockWidthC[k],
             v.SourcePixelFormat[k], v.SurfaceTiling[k],
             dml_to_u32(ceil_g(v.BytePerPixelInDETC[k], 2)), v.SourceScan[k],
             v.ViewportWidth[k] / 2, v.ViewportHeight[k] / 2, sw / 2, v.GPUVMEnable,
             v.VMMPageSize, v.PTEBufferSizeInRequestsLuma, v.PDEProcessingBufIn64KBReqs,
             v.PitchC[k], 0, &v.MacroTileWidthC[k], &meta_c, &dpte_c, &ok_c,
             &v.dpte_row_height_chroma[k], &v.meta_row_height_chroma[k]);
    v.PrefetchLinesC[k] =
        source_lines(lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k] / 2,
                     v.VTAPsChroma[k], v.SwathHeightCThisState[k], v.ViewportYStartC[k],
                     &v.PrefillC[k], &v.MaxNumSwC[k]);
  } else {
    v.PDEAndMetaPTEBytesPerFrameC = 0;
    v.PrefetchLinesC[k] = 0;
    ok_c = true;
  }
  v.MetaRowBytesC = meta_c;
  v.DPTEBytesPerRowC = dpte_c;
  v.PTEBufferSizeNotExceededC[i][j][k] = ok_c;

  v.PDEAndMetaPTEBytesPerFrame[k] = v.PDEAndMetaPTEBytesPerFrameY + v.PDEAndMetaPTEBytesPerFrameC;
  v.MetaRowBytes[k] = v.MetaRowBytesY + v.MetaRowBytesC;
  v.DPTEBytesPerRow[k] = v.DPTEBytesPerRowY + v.DPTEBytesPerRowC;
  row_bw(v.GPUVMEnable, v.SourcePixelFormat[k], v.DCCEnable[k], v.VRatio[k], line_time(v, k),
         meta_y, meta_c, v.meta_row_height[k], v.meta_row_height_chroma[k], dpte_y, dpte_c,
         v.dpte_row_height[k], v.dpte_row_height_chroma[k], &v.meta_row_bw[k],
         &v.dpte_row_bw[k], &v.qual_row_bw[k]);
}

// Schedules prefetch for each level and variant and, if that works, an immediate flip. A level and
// variant is prepared in full (row sizes, latencies, writeback delay, latest start line) before
// the prefetch modes are tried, because changing the mode only changes the wait time.
void prefetch_and_flip(display_mode_lib* lib, uint32_t top, bool v2) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      for (uint32_t k = 0; k < n; ++k) {
        // plane_rows and the schedule take swath sizes from these copies, so they must be
        // refreshed before either runs for a new level or variant.
        v.NoOfDPPThisState[k] = v.NoOfDPP[i][j][k];
        v.RequiredDPPCLKThisState[k] = v.RequiredDPPCLK[i][j][k];
        v.SwathHeightYThisState[k] = v.SwathHeightYPerState[i][j][k];
        v.SwathHeightCThisState[k] = v.SwathHeightCPerState[i][j][k];
        v.SwathWidthYThisState[k] = v.SwathWidthYPerState[i][j][k];
      }

      // The largest demand of any plane, never below 8, so TimeCalc = 24 / clock is at most 3. A
      // 4-byte plane at ratio 1 and a pixel clock of 600 on one pipe asks for 1.1 * 4 / 64 * 600 =
      // 41.25.
      v.ProjectedDCFCLKDeepSleep = 8;
      for (uint32_t k = 0; k < n; ++k) {
        const double pclk = v.PixelClock[k];
        const double by = ceil_g(v.BytePerPixelInDETY[k], 1);
        if (v.BytePerPixelInDETC[k] == 0) {
          const double term =
              v.VRatio[k] <= 1 ? 1.1 * by / 64 * v.HRatio[k] * pclk / v.NoOfDPP[i][j][k]
                               : 1.1 * by / 64 * v.PSCL_FACTOR[k] * v.RequiredDPPCLK[i][j][k];
          v.ProjectedDCFCLKDeepSleep = max3(v.ProjectedDCFCLKDeepSleep, pclk / 16, term);
        } else {
          const double bc = ceil_g(v.BytePerPixelInDETC[k], 2);
          const double luma =
              v.VRatio[k] <= 1 ? 1.1 * by / 32 * v.HRatio[k] * pclk / v.NoOfDPP[i][j][k]
                               : 1.1 * by / 32 * v.PSCL_FACTOR[k] * v.RequiredDPPCLK[i][j][k];
          const double chroma =
              v.VRatio[k] / 2 <= 1
                  ? 1.1 * bc / 32 * v.HRatio[k] / 2 * pclk / v.NoOfDPP[i][j][k]
                  : 1.1 * bc / 32 * v.PSCL_FACTOR_CHROMA[k] * v.RequiredDPPCLK[i][j][k];
          v.ProjectedDCFCLKDeepSleep =
              max4(v.ProjectedDCFCLKDeepSleep, pclk / 16, luma, chroma);
        }
      }

      for (uint32_t k = 0; k < n; ++k) plane_rows(lib, i, j, k, v2);

      const double rbw = v.ReturnBWPerState[i][0];
      // To the round trip this adds the time to return one pixel chunk per active pipe and one
      // meta chunk per DCC pipe, both in kilobytes. With virtual memory a group of page-table
      // entries per pipe follows, already counted in bytes.
      v.ExtraLatency = v.UrgentRoundTripAndOutOfOrderLatencyPerState[i] +
                       (v.TotalNumberOfActiveDPP[i][j] * v.PixelChunkSizeInKByte +
                        v.TotalNumberOfDCCActiveDPP[i][j] * v.MetaChunkSize) *
                           1024.0 / rbw;
      if (v.GPUVMEnable) v.ExtraLatency += v.TotalNumberOfActiveDPP[i][j] * v.PTEGroupSize / rbw;
      v.TimeCalc = 24 / v.ProjectedDCFCLKDeepSleep;

      auto wb_delay = v2 ? dml20v2_writeback_delay : dml20_writeback_delay;
      for (uint32_t k = 0; k < n; ++k) {
        if (v.BlendingAndTiming[k] != k) continue;
        auto one = [&](uint32_t m) {
          return v.WritebackLatency +
                 wb_delay(v.WritebackPixelFormat[m], v.WritebackHTaps[m], v.WritebackVTaps[m],
                          v.WritebackHRatio[m], v.WritebackVRatio[m], v.WritebackChromaHTaps[m],
                          v.WritebackChromaVTaps[m],
                          dcn_bw_trunc_i32(v.WritebackDestinationWidth[m])) /
                     v.RequiredDISPCLK[i][j];
        };
        v.WritebackDelay[i][k] = v.WritebackEnable[k] ? one(k) : 0;
        // Several planes can share a timing generator, and the slowest writeback among them sets
        // the delay of the master. The loop after this hands that delay to the planes that follow.
        for (uint32_t m = 0; m < n; ++m)
          if (v.BlendingAndTiming[m] == k && v.WritebackEnable[m])
            v.WritebackDelay[i][k] = max2(v.WritebackDelay[i][k], one(m));
      }
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t m = v.BlendingAndTiming[k];
        if (m < n) v.WritebackDelay[i][k] = v.WritebackDelay[i][m];
      }

      for (uint32_t k = 0; k < n; ++k) {
        const double lt = line_time(v, k);
        v.cursor_bw[k] = 0;
        if (v.NumberOfCursors[k] > 0) {
          const uint32_t c = v.NumberOfCursors[k] - 1;
          v.cursor_bw[k] = (v.NumberOfCursors[k] * v.CursorWidth[k][c] * v.CursorBPP[k][c] / 8) /
                           lt * v.VRatio[k];
        }
        // The latest possible start: the blank lines less the writeback delay in whole lines, at
        // least one. With 1125 total and 1080 active lines and a delay of 1.35 lines, 45 - 2 = 43
        // remain. The cast keeps the subtraction out of unsigned arithmetic.
        v.MaximumVStartup[k] = static_cast<double>(v.VTotal[k]) - v.VActive[k] -
                               max2(1, ceil_g(v.WritebackDelay[i][k] / lt, 1));
      }

      auto wait = v2 ? dml20v2_prefetch_wait_time : dml20_prefetch_wait_time;
      uint32_t mode = v.MinPrefetchMode;
      double dst_x = 0;
      double dst_y = 0;
      do {
        v.PrefetchMode[i][j] = mode;
        v.NextPrefetchMode = mode + 1;
        // The only input that changes between modes. A mode is abandoned for the next when
        // prefetch does not fit, and PrefetchMode keeps the last one evaluated.
        v.TWait = wait(mode, v.DRAMClockChangeLatency, v.UrgentLatency, v.SREnterPlusExitTime);

        for (uint32_t k = 0; k < n; ++k) {
          const double lt = line_time(v, k);
          const uint32_t sw = v.SwathWidthYThisState[k];
          if (!v.XFCEnabled[k]) {
            v.XFCRemoteSurfaceFlipDelay = 0;
          } else {
            v.SrcActiveDrainRate = v.VRatio[k] * sw * ceil_g(v.BytePerPixelInDETY[k], 1) / lt;
            v.TInitXFill = v.XFCXBUFLatencyTolerance / (1 + v.XFCFillBWOverhead / 100);
            v.TslvChk =
                v.XFCSlvChunkSize / (v.SrcActiveDrainRate * (1 + v.XFCFillBWOverhead / 100));
            // Includes TWait, so it has to be worked out again for each prefetch mode and cannot
            // move out of the loop.
            v.XFCRemoteSurfaceFlipDelay = 2 * v.XFCBusTransportTime + v.XFCTSlvVupdateOffset +
                                          v.XFCTSlvVupdateWidth + v.XFCTSlvVreadyOffset +
                                          v.TimeCalc + v.TWait + v.TslvChk + v.TInitXFill;
          }

          dml20_prefetch_in in;
          // Clears the positions after the scaler, which are filled in only for the second
          // revision, so the first does not hand over undefined values.
          memset(&in, 0, sizeof in);
          in.dppclk = v.RequiredDPPCLK[i][j][k];
          in.dispclk = v.RequiredDISPCLK[i][j];
          in.pixel_clock = v.PixelClock[k];
          in.dcfclk_deep_sleep = v.ProjectedDCFCLKDeepSleep;
          in.dsc_delay = dml_to_u32(v.DSCDelayPerState[i][k]);
          in.dpp_per_plane = v.NoOfDPP[i][j][k];
          in.scaler_enabled = v.ScalerEnabled[k];
          in.number_of_cursors = v.NumberOfCursors[k];
          in.dppclk_delay_subtotal = v.DPPCLKDelaySubtotal;
          in.dppclk_delay_scl = v.DPPCLKDelaySCL;
          in.dppclk_delay_scl_lb_only = v.DPPCLKDelaySCLLBOnly;
          in.dppclk_delay_cnvc_formatter = v.DPPCLKDelayCNVCFormater;
          in.dppclk_delay_cnvc_cursor = v.DPPCLKDelayCNVCCursor;
          in.dispclk_delay_subtotal = v.DISPCLKDelaySubtotal;
          in.scaler_recout_width = dml_to_u32(sw / v.HRatio[k]);
          in.output_format = v.OutputFormat[k];
          in.vblank = v.VTotal[k] - v.VActive[k];
          in.htotal = v.HTotal[k];
          in.max_inter_dcn_tile_repeaters = v.MaxInterDCNTileRepeaters;
          in.vstartup = dml_to_u32(v.MaximumVStartup[k]);
          in.page_table_levels = v.GPUVMMaxPageTableLevels;
          in.vm_enable = v.GPUVMEnable;
          in.dynamic_metadata_enable = v.DynamicMetadataEnable[k];
          in.dynamic_metadata_lines_before_active_required =
              v.DynamicMetadataLinesBeforeActiveRequired[k];
          in.dynamic_metadata_transmitted_bytes = v.DynamicMetadataTransmittedBytes[k];
          in.dcc_enable = v.DCCEnable[k];
          in.urgent_latency = v.UrgentLatencyPixelDataOnly;
          in.urgent_extra_latency = v.ExtraLatency;
          in.tcalc = v.TimeCalc;
          in.pde_and_meta_pte_bytes_frame = dml_to_u32(v.PDEAndMetaPTEBytesPerFrame[k]);
          in.meta_row_byte = dml_to_u32(v.MetaRowBytes[k]);
          in.pixel_pte_bytes_per_row = dml_to_u32(v.DPTEBytesPerRow[k]);
          in.prefetch_source_lines_y = v.PrefetchLinesY[k];
          in.swath_width_y = sw;
          in.bytes_per_pixel_det_y = v.BytePerPixelInDETY[k];
          in.vinit_pre_fill_y = v.PrefillY[k];
          in.max_num_swath_y = v.MaxNumSwY[k];
          in.prefetch_source_lines_c = v.PrefetchLinesC[k];
          in.bytes_per_pixel_det_c = v.BytePerPixelInDETC[k];
          in.vinit_pre_fill_c = v.PrefillC[k];
          in.max_num_swath_c = v.MaxNumSwC[k];
          in.swath_height_y = v.SwathHeightYThisState[k];
          in.swath_height_c = v.SwathHeightCThisState[k];
          in.twait = v.TWait;
          in.xfc_enabled = v.XFCEnabled[k];
          in.xfc_remote_surface_flip_delay = v.XFCRemoteSurfaceFlipDelay;
          in.interlace = v.Interlace[k];
          in.progressive_to_interlace_unit_in_opp = v.ProgressiveToInterlaceUnitInOPP;

          dml20_prefetch_out out;
          // The outputs are loaded with the record's present values, because all of them are
          // copied back afterwards: a field the schedule leaves unwritten then keeps its value
          // instead of turning into stack contents.
          out.dst_x_after_scaler = v.DSTXAfterScaler[k];
          out.dst_y_after_scaler = v.DSTYAfterScaler[k];
          out.destination_lines_for_prefetch = v.DestinationLinesForPrefetch[k];
          out.prefetch_bandwidth = v.PrefetchBW[k];
          out.destination_lines_to_request_vm_in_vblank = v.DestinationLinesToRequestVMInVBlank[k];
          out.destination_lines_to_request_row_in_vblank =
              v.DestinationLinesToRequestRowInVBlank[k];
          out.vratio_prefetch_y = v.VRatioPreY[i][j][k];
          out.vratio_prefetch_c = v.VRatioPreC[i][j][k];
          out.required_prefetch_pix_data_bw = v.RequiredPrefetchPixelDataBWLuma[i][j][k];
          out.tno_bw = v.Tno_bw[k];
          out.vupdate_offset_pix = v.VUpdateOffsetPix[k];
          out.vupdate_width_pix = v.VUpdateWidthPix[k];
          out.vready_offset_pix = v.VReadyOffsetPix[k];
          out.vstartup_required_when_dm = v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k];

          if (v2) {
            const double dpp_cycles = dcn_bw_trunc_i32(
                dcn_bw_trunc_i32(v.DPPCLKDelaySubtotal +
                                 (v.ScalerEnabled[k] ? v.DPPCLKDelaySCL : v.DPPCLKDelaySCLLBOnly)) +
                v.DPPCLKDelayCNVCFormater + v.NumberOfCursors[k] * v.DPPCLKDelayCNVCCursor);
            // Without a clock the positions of the previous plane stand.
            if (in.dppclk != 0 && in.dispclk != 0) {
              // Pipe and display cycles are converted to pixels at their own clocks; the DSC delay
              // is in pixels already. With more than one pipe the output width of one pipe is
              // added.
              dst_x = dpp_cycles * v.PixelClock[k] / in.dppclk +
                      v.PixelClock[k] * v.DISPCLKDelaySubtotal / in.dispclk + in.dsc_delay;
              if (v.NoOfDPP[i][j][k] > 1) dst_x += dml_to_u32(sw / v.HRatio[k]);
              dst_y = (v.OutputFormat[k] == DML_OUTPUT_420 ||
                       (v.Interlace[k] && v.ProgressiveToInterlaceUnitInOPP))
                          ? 1
                          : 0;
              // Carries whole lines from x to y so that x stays below one line. With HTotal 2200,
              // y = 1 and x = 2500 the total is 4700, which becomes y = 2 and x = 300.
              const double total = dst_y * v.HTotal[k] + dst_x;
              dst_y = floor_g(total / v.HTotal[k], 1);
              dst_x = total - dst_y * v.HTotal[k];
            }
            v.DSTXAfterScaler[k] = dst_x;
            v.DSTYAfterScaler[k] = dst_y;
            in.dst_x_after_scaler = dst_x;
            in.dst_y_after_scaler = dst_y;
            v.IsErrorResult[i][j][k] = dml20v2_prefetch_schedule(lib, in, &out);
          } else {
            // True means no valid schedule was found; the tests below then refuse both prefetch
            // and its vertical ratio. This revision gets the positions after the scaler back from
            // the call.
            v.IsErrorResult[i][j][k] = dml20_prefetch_schedule(lib, in, &out);
            v.DSTXAfterScaler[k] = out.dst_x_after_scaler;
            v.DSTYAfterScaler[k] = out.dst_y_after_scaler;
            v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k] =
                out.vstartup_required_when_dm;
          }
          v.DestinationLinesForPrefetch[k] = out.destination_lines_for_prefetch;
          v.PrefetchBW[k] = out.prefetch_bandwidth;
          v.DestinationLinesToRequestVMInVBlank[k] = out.destination_lines_to_request_vm_in_vblank;
          v.DestinationLinesToRequestRowInVBlank[k] =
              out.destination_lines_to_request_row_in_vblank;
          v.VRatioPreY[i][j][k] = out.vratio_prefetch_y;
          v.VRatioPreC[i][j][k] = out.vratio_prefetch_c;
          v.RequiredPrefetchPixelDataBWLuma[i][j][k] = out.required_prefetch_pix_data_bw;
          v.Tno_bw[k] = out.tno_bw;
          v.VUpdateOffsetPix[k] = out.vupdate_offset_pix;
          v.VUpdateWidthPix[k] = out.vupdate_width_pix;
          v.VReadyOffsetPix[k] = out.vready_offset_pix;
        }

        v.MaximumReadBandwidthWithPrefetch = 0;
        // Adds up the worst moment of each plane. Page tables, rows and pixels are fetched one
        // after another, so a plane counts its largest phase only, while planes and cursors may
        // coincide and are summed. A phase given no lines counts as zero, which also avoids
        // dividing by zero.
        for (uint32_t k = 0; k < n; ++k) {
          const double lt = line_time(v, k);
          v.prefetch_vm_bw[k] = 0;
          if (v.PDEAndMetaPTEBytesPerFrame[k] > 0 && v.DestinationLinesToRequestVMInVBlank[k] > 0)
            v.prefetch_vm_bw[k] =
                v.PDEAndMetaPTEBytesPerFrame[k] / (v.DestinationLinesToRequestVMInVBlank[k] * lt);
          v.prefetch_row_bw[k] = 0;
          if (v.MetaRowBytes[k] + v.DPTEBytesPerRow[k] > 0 &&
              v.DestinationLinesToRequestRowInVBlank[k] > 0)
            v.prefetch_row_bw[k] = (v.MetaRowBytes[k] + v.DPTEBytesPerRow[k]) /
                                   (v.DestinationLinesToRequestRowInVBlank[k] * lt);
          v.MaximumReadBandwidthWithPrefetch +=
              v.cursor_bw[k] +
              max3(v.prefetch_vm_bw[k], v.prefetch_row_bw[k],
                   max2(v.ReadBandwidth[k], v.RequiredPrefetchPixelDataBWLuma[i][j][k]) +
                       v.meta_row_bw[k] + v.dpte_row_bw[k]);
        }

        v.PrefetchSupported[i][j] = v.MaximumReadBandwidthWithPrefetch <= rbw;
        v.VRatioInPrefetchSupported[i][j] = true;
        for (uint32_t k = 0; k < n; ++k) {
          // At least 2 prefetch lines are needed, with fewer than 8 for page tables and fewer than
          // 16 for rows: exactly 8 or 16 already fails.
          if (v.DestinationLinesForPrefetch[k] < 2 ||
              v.DestinationLinesToRequestVMInVBlank[k] >= 8 ||
              v.DestinationLinesToRequestRowInVBlank[k] >= 16 || v.IsErrorResult[i][j][k])
            v.PrefetchSupported[i][j] = false;
          if (v.VRatioPreY[i][j][k] > 4 || v.VRatioPreC[i][j][k] > 4 || v.IsErrorResult[i][j][k])
            v.VRatioInPrefetchSupported[i][j] = false;
        }
        mode = v.NextPrefetchMode;
      } while ((!v.PrefetchSupported[i][j] || !v.VRatioInPrefetchSupported[i][j]) &&
               v.NextPrefetchMode < v.MaxPrefetchMode);

      if (v.PrefetchSupported[i][j] && v.VRatioInPrefetchSupported[i][j]) {
        v.BandwidthAvailableForImmediateFlip = rbw;
        // What is left for flips after each plane has taken the larger of its active and prefetch
        // bandwidth. This is computed from the last mode tried, so it is valid only when that mode
        // was supported.
        for (uint32_t k = 0; k < n; ++k)
          v.BandwidthAvailableForImmediateFlip -=
              v.cursor_bw[k] + max2(v.ReadBandwidth[k] + v.qual_row_bw[k], v.PrefetchBW[k]);
        v.TotImmediateFlipBytes = 0;
        // The total must be complete before the first flip call, since each call receives both the
        // plane's own bytes and the total. 4:2:0 planes add nothing.
        for (uint32_t k = 0; k < n; ++k) {
          v.ImmediateFlipBytes[k] =
              is_420(v.SourcePixelFormat[k])
                  ? 0
                  : dml_to_u32(v.PDEAndMetaPTEBytesPerFrame[k] + v.MetaRowBytes[k] +
                               v.DPTEBytesPerRow[k]);
          v.TotImmediateFlipBytes += v.ImmediateFlipBytes[k];
        }
        auto flip = v2 ? dml20v2_flip_schedule : dml20_flip_schedule;
        for (uint32_t k = 0; k < n; ++k)
          flip(lib, v.GPUVMMaxPageTableLevels, v.GPUVMEnable, v.ExtraLatency,
               v.UrgentLatencyPixelDataOnly, v.BandwidthAvailableForImmediateFlip,
               v.TotImmediateFlipBytes, v.SourcePixelFormat[k], v.ImmediateFlipBytes[k],
               line_time(v, k), v.VRatio[k], v.Tno_bw[k],
               dml_to_u32(v.PDEAndMetaPTEBytesPerFrame[k]), dml_to_u32(v.MetaRowBytes[k]),
               dml_to_u32(v.DPTEBytesPerRow[k]), v.DCCEnable[k], v.dpte_row_height[k],
               v.meta_row_height[k], v.qual_row_bw[k],
               &v.DestinationLinesToRequestVMInImmediateFlip[k],
               &v.DestinationLinesToRequestRowInImmediateFlip[k], &v.final_flip_bw[k],
               &v.ImmediateFlipSupportedForPipe[k]);
        v.total_dcn_read_bw_with_flip = 0;
        for (uint32_t k = 0; k < n; ++k)
          v.total_dcn_read_bw_with_flip +=
              v.cursor_bw[k] +
              max3(v.prefetch_vm_bw[k], v.prefetch_row_bw[k],
                   v.final_flip_bw[k] +
                       max2(v.ReadBandwidth[k], v.RequiredPrefetchPixelDataBWLuma[i][j][k]));
        // Flip support does not enter status_of: a mode can be accepted without it, and the result
        // is only reported through ImmediateFlipSupport.
        v.ImmediateFlipSupportedForState[i][j] = v.total_dcn_read_bw_with_flip <= rbw;
        for (uint32_t k = 0; k < n; ++k)
          if (!v.ImmediateFlipSupportedForPipe[k]) v.ImmediateFlipSupportedForState[i][j] = false;
      } else {
        v.ImmediateFlipSupportedForState[i][j] = false;
      }
    }
  }
}

// Checks that need results from all earlier phases; the pitch test uses the macro tile widths that
// plane_rows stored, so prefetch_and_flip must have run.
void configuration_checks(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t i = 0; i <= top; ++i) {
    // The stored memory bandwidth is multiplied back by 1000 to match the bus figure, then reduced
    // to the share allowed for sustained use. The active read bandwidth of all planes together
    // must fit in it.
    v.MaxTotalVerticalActiveAvailableBandwidth[i] =
        min2(v.ReturnBusWidth * v.DCFCLKPerState[i], v.FabricAndDRAMBandwidthPerState[i] * 1000) *
        v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation / 100;
    v.TotalVerticalActiveBandwidthSupport[i] =
        v.MaxTotalVerticalActiveAvailableBandwidth[i] >= v.MaxTotalVActiveRDBandwidth;
  }

  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      v.PTEBufferSizeNotExceeded[i][j] = true;
      for (uint32_t k = 0; k < n; ++k)
        if (!v.PTEBufferSizeNotExceededY[i][j][k] || !v.PTEBufferSizeNotExceededC[i][j][k])
          v.PTEBufferSizeNotExceeded[i][j] = false;
    }
  }

  v.CursorSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    for (int c = 0; c < 2; ++c) {
      if (v.CursorWidth[k][c] == 0) continue;
      // Whole cursor lines held beside one chunk. A 16 KB buffer with 2 KB chunks keeps 14336
      // bytes; a cursor 256 wide at 32 bits uses 1024 per line, so 14 lines. The time they last
      // must cover the urgent latency.
      const double lines =
          floor_g(floor_g(v.CursorBufferSize - v.CursorChunkSize, v.CursorChunkSize) * 1024.0 /
                      (v.CursorWidth[k][c] * v.CursorBPP[k][c] / 8.0),
                  1);
      if (lines * line_time(v, k) / v.VRatio[k] < v.UrgentLatencyPixelDataOnly ||
          (v.CursorBPP[k][c] == 64 && !v.Cursor64BppSupport))
        v.CursorSupport = false;
    }
  }

  v.PitchSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    // Passes only if the pitch covers the viewport and is a multiple of the macro tile width. With
    // tiles 256 wide a pitch of 3840 is 15 tiles and passes, while 1920 rounds up to 2048 and
    // fails.
    v.AlignedYPitch[k] = ceil_g(max2(v.PitchY[k], v.ViewportWidth[k]), v.MacroTileWidthY[k]);
    if (v.AlignedYPitch[k] > v.PitchY[k]) v.PitchSupport = false;
    if (v.DCCEnable[k]) {
      v.AlignedDCCMetaPitch[k] =
          ceil_g(max2(v.DCCMetaPitchY[k], v.ViewportWidth[k]), 64.0 * v.Read256BlockWidthY[k]);
      if (v.AlignedDCCMetaPitch[k] > v.DCCMetaPitchY[k]) v.PitchSupport = false;
    } else {
      v.AlignedDCCMetaPitch[k] = v.DCCMetaPitchY[k];
    }
    if (!single_plane(v.SourcePixelFormat[k])) {
      v.AlignedCPitch[k] = ceil_g(max2(v.PitchC[k], v.ViewportWidth[k] / 2.0), v.MacroTileWidthC[k]);
      if (v.AlignedCPitch[k] > v.PitchC[k]) v.PitchSupport = false;
    } else {
      v.AlignedCPitch[k] = v.PitchC[k];
    }
  }
}

// Returns the first failure in this order, so a mode with several problems reports just one.
// Reordering the tests changes the reported code but not which modes pass.
uint32_t status_of(const dml_vba_vars& v, uint32_t i, uint32_t j) {
  if (!v.ScaleRatioAndTapsSupport) return DML_FAIL_SCALE_RATIO_TAP;
  if (!v.SourceFormatPixelAndScanSupport) return DML_FAIL_SOURCE_PIXEL_FORMAT;
  if (!v.ViewportSizeSupport[i]) return DML_FAIL_VIEWPORT_SIZE;
  if (!v.DIOSupport[i]) return DML_FAIL_DIO_SUPPORT;
  if (v.NotEnoughDSCUnits[i]) return DML_FAIL_NOT_ENOUGH_DSC;
  if (v.DSCCLKRequiredMoreThanSupported[i]) return DML_FAIL_DSC_CLK_REQUIRED;
  if (!v.UrgentLatencySupport[i][j]) return DML_FAIL_URGENT_LATENCY;
  if (!v.ROBSupport[i]) return DML_FAIL_REORDERING_BUFFER;
  if (!v.DISPCLK_DPPCLK_Support[i][j]) return DML_FAIL_DISPCLK_DPPCLK;
  if (!v.TotalAvailablePipesSupport[i][j]) return DML_FAIL_TOTAL_AVAILABLE_PIPES;
  if (!v.NumberOfOTGSupport) return DML_FAIL_NUM_OTG;
  if (!v.WritebackModeSupport) return DML_FAIL_WRITEBACK_MODE;
  if (!v.WritebackLatencySupport) return DML_FAIL_WRITEBACK_LATENCY;
  if (!v.WritebackScaleRatioAndTapsSupport) return DML_FAIL_WRITEBACK_SCALE_RATIO_TAP;
  if (!v.CursorSupport) return DML_FAIL_CURSOR_SUPPORT;
  if (!v.PitchSupport) return DML_FAIL_PITCH_SUPPORT;
  if (!v.PrefetchSupported[i][j]) return DML_FAIL_PREFETCH_SUPPORT;
  if (!v.TotalVerticalActiveBandwidthSupport[i]) return DML_FAIL_TOTAL_V_ACTIVE_BW;
  if (!v.VRatioInPrefetchSupported[i][j]) return DML_FAIL_V_RATIO_PREFETCH;
  if (!v.PTEBufferSizeNotExceeded[i][j]) return DML_FAIL_PTE_BUFFER_SIZE;
  if (v.NonsupportedDSCInputBPC) return DML_FAIL_DSC_INPUT_BPC;
  return DML_VALIDATION_OK;
}

void decide_and_copy(dml_vba_vars& v, uint32_t top) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (int32_t i = static_cast<int32_t>(top); i >= 0; --i) {
    for (uint32_t j = 0; j < 2; ++j) {
      const uint32_t status = status_of(v, i, j);
      v.ModeSupport[i][j] = status == DML_VALIDATION_OK;
      // One status is kept per level. Variant 1 is evaluated second, so its code is the one that
      // remains; ModeSupport keeps both verdicts.
      v.ValidationStatus[i] = status;
    }
  }

  // One past the highest level means that no level works. The search runs upward and stops at the
  // first level where either variant passes; if both pass, the variant with more splitting is
  // taken.
  v.VoltageLevel = top + 1;
  uint32_t variant = 0;
  for (uint32_t i = 0; i <= top; ++i) {
    if (v.ModeSupport[i][0]) {
      v.VoltageLevel = i;
      variant = v.ModeSupport[i][1] ? 1 : 0;
      break;
    }
    if (v.ModeSupport[i][1]) {
      v.VoltageLevel = i;
      variant = 1;
      break;
    }
  }
  v.maxMpcComb = variant;
  // No supported level: nothing to copy, the caller reads none of it.
  if (v.VoltageLevel > top) return;

  const uint32_t L = v.VoltageLevel;
  const uint32_t J = variant;
  v.ImmediateFlipSupport = v.ImmediateFlipSupportedForState[L][J];
  for (uint32_t k = 0; k < n; ++k) {
    v.DPPPerPlane[k] = v.NoOfDPP[L][J][k];
    v.DPPCLK[k] = v.RequiredDPPCLK[L][J][k];
  }
  v.DISPCLK = v.RequiredDISPCLK[L][J];
  v.DCFCLK = v.DCFCLKPerState[L];
  v.DRAMSpeed = v.DRAMSpeedPerState[L];
  v.FabricClock = v.FabricClockPerState[L];
  v.SOCCLK = v.SOCCLKPerState[L];
  v.ReturnBW = v.ReturnBWPerState[L][0];
  v.FabricAndDRAMBandwidth = v.FabricAndDRAMBandwidthPerState[L];
  for (uint32_t k = 0; k < n; ++k) {
    // Only timing masters carry the ODM setting. Followers get 0 here, false for DSC and the
    // non-master marker as their output depth.
    v.ODMCombineEnabled[k] = v.BlendingAndTiming[k] == k ? v.ODMCombineEnablePerState[L][k] : 0;
    v.DSCEnabled[k] = v.RequiresDSC[L][k];
    v.OutputBpp[k] = v.OutputBppPerState[L][k];
  }
}

// Runs the phases for either project. The order is binding, because each phase reads tables that
// earlier ones filled, and nothing stops early: a failed check only sets a flag.
void mode_support(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  // The per-level tables hold the valid levels and the one after them.
  const uint32_t top = v.soc.num_states < DML_MAX_STATES ? v.soc.num_states : DML_MAX_STATES - 1;
  // Written back to the record, so that each phase taking its plane count from there stays within
  // the per-plane arrays.
  if (v.NumberOfActivePlanes > DML_MAX_PLANES) v.NumberOfActivePlanes = DML_MAX_PLANES;

  plane_checks(v);
  bandwidth_and_writeback(lib, top);
  scaler_and_swath_limits(v);
  display_and_dpp_clocks(v, top, v2);
  output_and_dsc(v, top, v2);
  swath_and_det(v, top);
  v.MaxTotalVActiveRDBandwidth = 0;
  // The sum belongs after the read bandwidths are known and before configuration_checks, which
  // compares it with each level's sustained limit.
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k)
    v.MaxTotalVActiveRDBandwidth += v.ReadBandwidth[k];
  prefetch_and_flip(lib, top, v2);
  configuration_checks(v, top);
  decide_and_copy(v, top);
}

}  // namespace

// The result is left in the record: VoltageLevel above the last tested level means the
// configuration is not supported.
void dml20_mode_support(display_mode_lib* mode_lib) { mode_support(mode_lib, false); }

// Same phases and result fields as the first revision; the flag selects the dml20v2 routines and
// the wider ODM-combine rule.
void dml20v2_mode_support(display_mode_lib* mode_lib) { mode_support(mode_lib, true); }

}  // namespace orv

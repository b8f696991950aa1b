// DCN 2.1 mode support, first group of stages: the scaler and surface
// checks, bytes per pixel and read and write bandwidth of every plane, the
// return bandwidth and re-ordering buffer of every state, the writeback
// checks and clock, the scaler throughput with the single-DPP DPPCLK, and
// the swath limits of every plane.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace orv {
namespace dml21 {

namespace {

// Both results are single flags for the whole configuration: each starts true and one failing
// plane clears it.
void scaler_and_format_checks(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  v.ScaleRatioAndTapsSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    const bool single = is_single_plane(v.SourcePixelFormat[k]);
    bool fail = false;
    // With the scaler off, only a single-plane surface at ratio 1 with one tap each way can pass.
    if (!v.ScalerEnabled[k] && !(single && v.HRatio[k] == 1.0 && v.VRatio[k] == 1.0 &&
                                 v.htaps[k] == 1 && v.vtaps[k] == 1))
      fail = true;
    // Taps must lie in 1 to 8, and an odd horizontal count other than 1 is refused: 5 horizontal
    // taps fail, 5 vertical taps pass.
    if (v.ScalerEnabled[k] && (v.vtaps[k] < 1 || v.vtaps[k] > 8 || v.htaps[k] < 1 ||
                               v.htaps[k] > 8 || (v.htaps[k] > 1 && v.htaps[k] % 2 == 1)))
      fail = true;
    // The tap count may not be below the ratio, so a ratio of 2.5 needs at least 3 taps.
    if (v.HRatio[k] > v.MaxHSCLRatio || v.VRatio[k] > v.MaxVSCLRatio || v.htaps[k] < v.HRatio[k] ||
        v.vtaps[k] < v.VRatio[k])
      fail = true;
    // Chroma is scaled by half the luma ratio, so a horizontal ratio of 3 needs at least 2 chroma
    // taps.
    if (is_two_plane(v.SourcePixelFormat[k]) &&
        (v.HTAPsChroma[k] < v.HRatio[k] / 2 || v.VTAPsChroma[k] < v.VRatio[k] / 2))
      fail = true;
    if (fail) v.ScaleRatioAndTapsSupport = false;
  }

  v.SourceFormatPixelAndScanSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t t = v.SurfaceTiling[k];
    const int32_t f = v.SourcePixelFormat[k];
    const bool horizontal = v.SourceScan[k] == 0;
    bool fail = false;
    if (t == 0) {
      if (!horizontal || v.DCCEnable[k]) fail = true;
    } else if (t == 6 || t == 10 || t == 14 || t == 18 || t == 22 || t == 26 || t == 30) {
      if (f != DML_SRC_444_64) fail = true;
    } else if (t == 27) {
      if (f == DML_SRC_420_8 || f == DML_SRC_420_10 || f == DML_SRC_444_8) fail = true;
    } else if (t == 32 || t == 33) {
      // These two tiling values pass only with a 32 or 64 bit format, horizontal scan, the support
      // flag set and DCC off, all at once.
      if (!((f == DML_SRC_444_32 || f == DML_SRC_444_64) && horizontal &&
            v.SupportGFX7CompatibleTilingIn32bppAnd64bpp && !v.DCCEnable[k]))
        fail = true;
    } else if (v.DCCEnable[k] && is_two_plane(f)) {
      // For the remaining tiling values the one refused case is DCC on a two-plane format.
      fail = true;
    }
    if (fail) v.SourceFormatPixelAndScanSupport = false;
  }
}

// Fills the per-plane sizes and bandwidths that later stages divide or compare. PixelClock and
// HTotal must be nonzero, as the line time is built from them and then used as a divisor.
void plane_bandwidth(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    switch (v.SourcePixelFormat[k]) {
      case DML_SRC_444_16: v.BytePerPixelInDETY[k] = 2; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_444_32: v.BytePerPixelInDETY[k] = 4; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_444_64: v.BytePerPixelInDETY[k] = 8; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_444_8: v.BytePerPixelInDETY[k] = 1; v.BytePerPixelInDETC[k] = 0; break;
      case DML_SRC_420_8: v.BytePerPixelInDETY[k] = 1; v.BytePerPixelInDETC[k] = 2; break;
      // The 10 bit 4:2:0 format lands here, as does any value not listed. The fractions are kept
      // for the buffer-size sums, while the bandwidth and block-size steps round them up to 2 and
      // 4.
      default: v.BytePerPixelInDETY[k] = 4.0 / 3; v.BytePerPixelInDETC[k] = 8.0 / 3; break;
    }
    // The swath runs along the scan direction, so a rotated plane uses the viewport height.
    v.SwathWidthYSingleDPP[k] = v.SourceScan[k] == 0 ? v.ViewportWidth[k] : v.ViewportHeight[k];

    const double lt = v.HTotal[k] / v.PixelClock[k];
    const double sw = v.SwathWidthYSingleDPP[k];
    // Bytes of one source line over the line time, times the lines fetched per output line. With
    // 1920 pixels of 4 bytes, HTotal 2200, a pixel clock of 148.5 and ratio 1, this is 7680 /
    // 14.81, about 518.4.
    v.ReadBandwidthLuma[k] = sw * ceil_g(v.BytePerPixelInDETY[k], 1) / lt * v.VRatio[k];
    // Chroma has half the columns and half the rows, hence the two halves. For 8 bit 4:2:0 it adds
    // half of the luma bandwidth.
    v.ReadBandwidthChroma[k] =
        (sw * 0.5) * ceil_g(v.BytePerPixelInDETC[k], 2) / lt * v.VRatio[k] * 0.5;
    v.ReadBandwidth[k] = v.ReadBandwidthLuma[k] + v.ReadBandwidthChroma[k];
  }

  v.DCCEnabledInAnyPlane = false;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) {
      v.WriteBandwidth[k] = 0;
    } else {
      // Written pixels divided by the time taken to scan the source height. When source and
      // destination heights are equal, this is one destination line per line time.
      const double rate = v.WritebackDestinationWidth[k] * v.WritebackDestinationHeight[k] /
                          (v.WritebackSourceHeight[k] * v.HTotal[k] / v.PixelClock[k]);
      const int32_t f = v.WritebackPixelFormat[k];
      // The factor is the bytes per written pixel for the writeback format.
      v.WriteBandwidth[k] = rate * (f == 1 ? 4.0 : f == 4 ? 3.0 : 1.5);
    }
    if (v.DCCEnable[k]) v.DCCEnabledInAnyPlane = true;
  }
}

// Needs the write bandwidth from plane_bandwidth. Each state up to top must have nonzero clocks
// and DRAM speed, because DCFCLK and the return bandwidth are divisors below.
void return_bandwidth_and_rob(dml_vba_vars& v, uint32_t top) {
  for (uint32_t i = 0; i <= top; ++i) {
    // The slowest of return bus, DRAM and fabric sets the limit. With 38400, 34128 and 25600 the
    // result is 25600, and a percentage of 80 then leaves 20480.
    v.ReturnBWToDCNPerStateAndChoice[i][0] =
        min2(min2(v.ReturnBusWidth * v.DCFCLKPerState[i],
                  v.DRAMSpeedPerState[i] * v.NumberOfChannels * v.DRAMChannelWidth),
             v.FabricClockPerState[i] * v.FabricDatapathToDCNDataReturn);
    const double percent =
        v.HostVMEnable
            ? v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData
            : v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly;
    v.ReturnBWPerState[i][0] = v.ReturnBWToDCNPerStateAndChoice[i][0] * percent / 100;
  }

  const uint32_t n = v.NumberOfActivePlanes;
  v.WritebackLatencySupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    const double luma = v.WritebackInterfaceLumaBufferSize;
    const double chroma = v.WritebackInterfaceChromaBufferSize;
    // The interface buffers must absorb the writes for the whole writeback latency. Format 1 can
    // use both buffers together; the others fill chroma at half the luma rate, so the buffer that
    // fills first decides. Luma 100 and chroma 40 hold 140 in the first case and 1.5 * 80 = 120 in
    // the second.
    const double limit = v.WritebackPixelFormat[k] == 1
                             ? (luma + chroma) / v.WritebackLatency
                             : 1.5 * min2(luma, 2 * chroma) / v.WritebackLatency;
    if (v.WriteBandwidth[k] > limit) v.WritebackLatencySupport = false;
  }

  // The worst of the three traffic kinds is taken, so the latency below holds for each of them.
  const double out_of_order =
      max2(max2(v.UrgentOutOfOrderReturnPerChannelPixelDataOnly,
                v.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData),
           v.UrgentOutOfOrderReturnPerChannelVMDataOnly);
  for (uint32_t i = 0; i <= top; ++i) {
    // Round-trip cycles become time through DCFCLK; the out-of-order data of all channels becomes
    // time through the return bandwidth.
    v.UrgentRoundTripAndOutOfOrderLatencyPerState[i] =
        (v.RoundTripPingLatencyCycles + 32) / v.DCFCLKPerState[i] +
        out_of_order * v.NumberOfChannels / v.ReturnBWPerState[i][0];
    // The buffer, less one pixel chunk, must last longer than the latency; equality fails. The
    // cast keeps the subtraction in double, so a chunk larger than the buffer gives a negative
    // time and no support.
    v.ROBSupport[i] = (static_cast<double>(v.ROBBufferSizeInKByte) - v.PixelChunkSizeInKByte) *
                          1024 / v.ReturnBWPerState[i][0] >
                      v.UrgentRoundTripAndOutOfOrderLatencyPerState[i];
  }
}

void writeback_checks(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  v.TotalNumberOfActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    // An enabled writeback with a count of zero is counted as one, and the corrected count is
    // stored for later readers.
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
    const double lh = v.WritebackLumaHTaps[k];
    const double lv = v.WritebackLumaVTaps[k];
    const double ch = v.WritebackChromaHTaps[k];
    const double cv = v.WritebackChromaVTaps[k];
    const int32_t f = v.WritebackPixelFormat[k];
    bool fail = false;
    if (!v.WritebackLumaAndChromaScalingSupported && (hr != 1.0 || vr != 1.0)) fail = true;
    if (hr > v.WritebackMaxHSCLRatio || hr < v.WritebackMinHSCLRatio ||
        vr > v.WritebackMaxVSCLRatio || vr < v.WritebackMinVSCLRatio) {
      // A ratio outside the limits fails at once, and the tap rules are not evaluated for it.
      fail = true;
    } else {
      if (lh > v.WritebackMaxHSCLTaps || lv > v.WritebackMaxVSCLTaps || lh < hr || lv < vr ||
          (lh > 2 && v.WritebackLumaHTaps[k] % 2 == 1))
        fail = true;
      // The chroma ratio is twice the luma ratio here, so a ratio of 1 needs at least 2 chroma
      // taps. Format 1 is exempt from the chroma rules.
      if (f != 1 && !(ch <= v.WritebackMaxHSCLTaps && cv <= v.WritebackMaxVSCLTaps &&
                      2 * hr <= ch && 2 * vr <= cv &&
                      (ch <= 2 || v.WritebackChromaHTaps[k] % 2 == 0)))
        fail = true;
    }

    // Extra lines to hold back when shrinking the line count: a ratio of 0.25 gives 1 - 2 / 4 =
    // 0.5. At a ratio of 1 or more the value is -1, which adds a line when subtracted below.
    v.WritebackLumaVExtra = vr < 1 ? max2(1 - 2 / ceil_g(1 / vr, 1), 0) : -1;
    const double dst_w = v.WritebackDestinationWidth[k];
    // Format 1 shares both line buffers. A combined size of 15360 and a width of 1280 give 4
    // lines; with an extra of -1 that makes 5, so up to 5 vertical taps fit.
    if (f == 1 && (v.WritebackLineBufferLumaBufferSize + v.WritebackLineBufferChromaBufferSize) /
                              3 / dst_w -
                          v.WritebackLumaVExtra <
                      lv)
      fail = true;
    if ((f == 3 || f == 4) &&
        v.WritebackLineBufferLumaBufferSize * 8 / 10 / dst_w - v.WritebackLumaVExtra < lv)
      fail = true;
    // The same threshold as for luma, applied to the doubled chroma ratio.
    v.WritebackChromaVExtra = 2 * vr >= 1 ? -1 : 0;
    if ((f == 3 || f == 4) &&
        v.WritebackLineBufferChromaBufferSize * 8 / 10 / dst_w - v.WritebackChromaVExtra < cv)
      fail = true;
    if (fail) v.WritebackScaleRatioAndTapsSupport = false;
  }

  // Stays 0 without writeback, so that the later maximum with the plane clocks has no effect.
  v.WritebackRequiredDISPCLK = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    v.WritebackRequiredDISPCLK = max2(
        v.WritebackRequiredDISPCLK,
        dml_calculate_writeback_dispclk(v.WritebackPixelFormat[k], v.PixelClock[k],
                                        v.WritebackHRatio[k], v.WritebackVRatio[k],
                                        v.WritebackLumaHTaps[k], v.WritebackLumaVTaps[k],
                                        v.WritebackChromaHTaps[k], v.WritebackChromaVTaps[k],
                                        v.WritebackDestinationWidth[k], v.HTotal[k],
                                        v.WritebackChromaLineBufferWidth));
  }
}

// Finds the DPPCLK one pipe would need for each plane, then the widest swath one pipe can handle.
// The clock stage compares both with its limits to decide on a second pipe.
void throughput_and_swath_limits(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    const double hr = v.HRatio[k];
    const double vr = v.VRatio[k];
    const double base = min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
    // Pixels per clock through the scaler. When downscaling, the line-buffer limit grows with the
    // ratio but is divided by the number of six-tap passes: 8 taps need 2, so a limit of 4 at
    // ratio 2 stays 4 * 2 / 2 = 4.
    v.PSCL_FACTOR[k] = hr > 1 ? min2(v.MaxDCHUBToPSCLThroughput,
                                     v.MaxPSCLToLBThroughput * hr / ceil_g(v.htaps[k] / 6.0, 1))
                              : base;
    // Clocks needed per output pixel, from the vertical filter or the pixel throughput, whichever
    // is slower. With 8 vertical taps at ratio 1 and a factor of 4 it is the larger of 1.33 and
    // 0.25.
    const double luma_term =
        max2(v.vtaps[k] / 6.0 * min2(1, hr), hr * vr / v.PSCL_FACTOR[k]);
    bool many_taps = v.htaps[k] > 6 || v.vtaps[k] > 6;
    if (v.BytePerPixelInDETC[k] == 0) {
      v.PSCL_FACTOR_CHROMA[k] = 0;
      // The floor of 1 keeps DPPCLK at or above the pixel clock even for light scaling.
      v.MinDPPCLKUsingSingleDPP[k] = v.PixelClock[k] * max2(luma_term, 1);
    } else {
      v.PSCL_FACTOR_CHROMA[k] =
          hr / 2 <= 1 ? base
                      : min2(v.MaxDCHUBToPSCLThroughput,
                             v.MaxPSCLToLBThroughput * hr / 2 / ceil_g(v.HTAPsChroma[k] / 6.0, 1));
      // Chroma has a quarter of the luma samples, hence the division by 4 in its throughput term.
      v.MinDPPCLKUsingSingleDPP[k] =
          v.PixelClock[k] *
          max2(max2(luma_term, max2(v.VTAPsChroma[k] / 6.0 * min2(1, hr / 2),
                                    hr * vr / 4 / v.PSCL_FACTOR_CHROMA[k])),
               1);
      many_taps = many_taps || v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6;
    }
    // More than six taps in some direction forces at least twice the pixel clock: 198 at a pixel
    // clock of 148.5 is raised to 297.
    if (many_taps && v.MinDPPCLKUsingSingleDPP[k] < 2 * v.PixelClock[k])
      v.MinDPPCLKUsingSingleDPP[k] = 2 * v.PixelClock[k];
  }

  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    const int32_t t = v.SurfaceTiling[k];
    const bool horizontal = v.SourceScan[k] == 0;
    dml_calculate_256b_block_sizes(f, t, trunc_i(ceil_g(v.BytePerPixelInDETY[k], 1)),
                                   trunc_i(ceil_g(v.BytePerPixelInDETC[k], 2)),
                                   &v.Read256BlockHeightY[k], &v.Read256BlockWidthY[k],
                                   &v.Read256BlockHeightC[k], &v.Read256BlockWidthC[k]);
    // The swath height is measured across the scan, so a vertical scan takes the block width
    // instead.
    v.MaxSwathHeightY[k] = horizontal ? v.Read256BlockHeightY[k] : v.Read256BlockWidthY[k];
    v.MaxSwathHeightC[k] = horizontal ? v.Read256BlockHeightC[k] : v.Read256BlockWidthC[k];
    // The minimum starts equal to the maximum, and the cases below halve it where a half-height
    // swath is allowed. Two-plane surfaces scanned vertically keep the full height.
    v.MinSwathHeightY[k] = v.MaxSwathHeightY[k];
    v.MinSwathHeightC[k] = v.MaxSwathHeightC[k];
    if (is_single_plane(f)) {
      const bool keep = t == 0 || (f == DML_SRC_444_64 && horizontal &&
                                   (t == 5 || t == 9 || t == 13 || t == 17 || t == 21 ||
                                    t == 25 || t == 29));
      if (!keep) v.MinSwathHeightY[k] = v.MaxSwathHeightY[k] / 2;
    } else if (f == DML_SRC_420_8 && horizontal) {
      // The 8 bit format halves luma alone, while the 10 bit one halves chroma alone.
      v.MinSwathHeightY[k] = v.MaxSwathHeightY[k] / 2;
    } else if (f == DML_SRC_420_10 && horizontal) {
      v.MinSwathHeightC[k] = v.MaxSwathHeightC[k] / 2;
    }

    // This limit and the two buffer limits below are scratch values overwritten for each plane;
    // the per-plane result is MaximumSwathWidth.
    v.MaximumSwathWidthSupport = t == 0 ? 8192 : 5120;
    // Half of the buffer must hold one swath of minimum height. A buffer of 164 KB, 4 bytes per
    // pixel and height 4 give 83968 / 16 = 5248, which is then capped at 5120.
    v.MaximumSwathWidthInDETBuffer =
        min2(v.MaximumSwathWidthSupport,
             v.DETBufferSizeInKByte * 1024.0 / 2 /
                 (v.BytePerPixelInDETY[k] * v.MinSwathHeightY[k] +
                  v.BytePerPixelInDETC[k] / 2 * v.MinSwathHeightC[k]));
    // The line buffer must hold the vertical taps plus the lines skipped beyond two per step: 4
    // taps at ratio 3 need 5 lines.
    v.MaximumSwathWidthInLineBuffer =
        v.LineBufferSize * max2(v.HRatio[k], 1) / v.LBBitPerPixel[k] /
        (v.vtaps[k] + max2(ceil_g(v.VRatio[k], 1) - 2, 0));
    // The factor 2 expresses the chroma width in luma pixels, so both limits can be compared.
    // Single-plane formats skip this step.
    if (v.BytePerPixelInDETC[k] > 0)
      v.MaximumSwathWidthInLineBuffer =
          min2(v.MaximumSwathWidthInLineBuffer,
               2.0 * v.LineBufferSize * max2(v.HRatio[k] / 2, 1) / v.LBBitPerPixel[k] /
                   (v.VTAPsChroma[k] + max2(ceil_g(v.VRatio[k] / 2, 1) - 2, 0)));
    v.MaximumSwathWidth[k] = min2(v.MaximumSwathWidthInDETBuffer, v.MaximumSwathWidthInLineBuffer);
  }
}

}  // namespace

// plane_bandwidth must come before the two stages that use its results: the latency check reads
// the write bandwidth, and the swath limits read the bytes per pixel.
void ms_configuration_and_bandwidth(display_mode_lib* mode_lib, uint32_t top) {
  dml_vba_vars& v = mode_lib->vba;
  scaler_and_format_checks(v);
  plane_bandwidth(v);
  return_bandwidth_and_rob(v, top);
  writeback_checks(v);
  throughput_and_swath_limits(v);
}

}  // namespace dml21
}  // namespace orv

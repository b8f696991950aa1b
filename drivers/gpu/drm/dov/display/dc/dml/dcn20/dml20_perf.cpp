// Performance calculation of the DCN 2.0 display mode library, for both
// DCN 2.0 projects: for exactly the configuration the pipes describe, at
// the level and clocks they name, the swath and detile-buffer sizing, the
// clocks it needs, the return bandwidth, and the latencies, watermarks and
// stutter figures that the hub arbiter is programmed with.  The second
// revision leaves the last-pixel-of-line term out of its watermarks.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/dml20_common.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

using namespace dml20_common;

double line_time(const dml_vba_vars& v, uint32_t k) { return v.HTotal[k] / v.PixelClock[k]; }

bool single_plane(int32_t f) {
  return f == DML_SRC_444_16 || f == DML_SRC_444_32 || f == DML_SRC_444_64 || f == DML_SRC_444_8;
}

void det_bytes_per_pixel(int32_t format, double* y, double* c) {
  switch (format) {
    case DML_SRC_444_16: *y = 2; *c = 0; break;
    case DML_SRC_444_32: *y = 4; *c = 0; break;
    case DML_SRC_444_64: *y = 8; *c = 0; break;
    case DML_SRC_420_8: *y = 1; *c = 2; break;
    case DML_SRC_444_8: *y = 1; *c = 0; break;
    default: *y = 4.0 / 3; *c = 8.0 / 3; break;
  }
}

// A clock on the clock generator's divider grid: rounded up (the divider
// rounded down).  A zero clock stays zero rather than becoming the grid's
// far end.
double onto_grid_up(double vco4, double clk) {
  return clk > 0 ? vco4 / floor_g(vco4 / clk, 1) : 0;
}

void pipe_configuration(dml_vba_vars& v) {
  const double det = v.DETBufferSizeInKByte * 1024.0;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    const int32_t t = v.SurfaceTiling[k];
    const bool horizontal = v.SourceScan[k] == 0;
    double bpp_y, bpp_c;
    det_bytes_per_pixel(f, &bpp_y, &bpp_c);

    uint32_t block_h_y, block_h_c, block_w_y, block_w_c;
    if (single_plane(f)) {
      block_h_y = t == 0 ? 1 : f == DML_SRC_444_64 ? 4 : f == DML_SRC_444_8 ? 16 : 8;
      block_h_c = 0;
      block_w_y = dml_to_u32(256 / ceil_g(bpp_y, 1) / block_h_y);
      block_w_c = 0;
    } else {
      block_h_y = t == 0 ? 1 : f == DML_SRC_420_8 ? 16 : 8;
      block_h_c = t == 0 ? 1 : 8;
      block_w_y = dml_to_u32(256 / ceil_g(bpp_y, 1) / block_h_y);
      block_w_c = dml_to_u32(256 / ceil_g(bpp_c, 2) / block_h_c);
    }
    const double max_y = horizontal ? block_h_y : block_w_y;
    const double max_c = horizontal ? block_h_c : block_w_c;
    double min_y, min_c;
    if (single_plane(f)) {
      const bool standard = t == 5 || t == 9 || t == 13 || t == 17 || t == 21 || t == 25 || t == 29;
      if (t == 0 || (f == DML_SRC_444_64 && horizontal && standard) ||
          (f == DML_SRC_444_8 && !horizontal))
        min_y = max_y;
      else
        min_y = max_y / 2;
      min_c = max_c;
    } else if (t == 0) {
      min_y = max_y;
      min_c = max_c;
    } else if (f == DML_SRC_420_8 && horizontal) {
      min_y = max_y / 2;
      min_c = max_c;
    } else if (f == DML_SRC_420_10 && horizontal) {
      min_y = max_y;
      min_c = max_c / 2;
    } else {
      min_y = max_y;
      min_c = max_c;
    }

    double swath = horizontal ? v.ViewportWidth[k] : v.ViewportHeight[k];
    if (v.ODMCombineEnabled[k] == 1)
      swath = min2(swath, v.HActive[k] / 2.0 * v.HRatio[k]);
    else
      swath = v.DPPPerPlane[k] ? swath / v.DPPPerPlane[k] : 0;

    const double gy = 256 / ceil_g(bpp_y, 1) / max_y;
    double bytes_y = (gy + (gy != 0 ? ceil_g(swath - 1, gy) : 0)) * bpp_y * max_y;
    if (f == DML_SRC_420_10) bytes_y = ceil_g(bytes_y, 256) + 256;
    double bytes_c = 0;
    if (max_c > 0) {
      const double gc = 256 / ceil_g(bpp_c, 2) / max_c;
      bytes_c = (gc + (gc != 0 ? ceil_g(swath / 2 - 1, gc) : 0)) * bpp_c * max_c;
      if (f == DML_SRC_420_10) bytes_c = ceil_g(bytes_c, 256) + 256;
    }
    if (bytes_y + bytes_c <= det / 2) {
      v.SwathHeightY[k] = dml_to_u32(max_y);
      v.SwathHeightC[k] = dml_to_u32(max_c);
    } else {
      v.SwathHeightY[k] = dml_to_u32(min_y);
      v.SwathHeightC[k] = dml_to_u32(min_c);
    }

    if (v.SwathHeightC[k] == 0) {
      v.DETBufferSizeY[k] = dml_to_u32(det);
      v.DETBufferSizeC[k] = 0;
    } else if (v.SwathHeightY[k] > v.SwathHeightC[k]) {
      v.DETBufferSizeY[k] = dml_to_u32(det * 2 / 3);
      v.DETBufferSizeC[k] = dml_to_u32(det / 3);
    } else {
      v.DETBufferSizeY[k] = dml_to_u32(det / 2);
      v.DETBufferSizeC[k] = dml_to_u32(det / 2);
    }
  }
}

void clocks(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  const double d = v.DISPCLKDPPCLKDSCCLKDownSpreading;
  v.WritebackDISPCLK = 0;
  v.DISPCLKWithRamping = 0;
  v.DISPCLKWithoutRamping = 0;
  v.GlobalDPPCLK = 0;

  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    v.WritebackDISPCLK = max2(
        v.WritebackDISPCLK,
        dml_calculate_writeback_dispclk(
            v.WritebackPixelFormat[k], v.PixelClock[k], v.WritebackHRatio[k],
            v.WritebackVRatio[k], v.WritebackLumaHTaps[k], v.WritebackLumaVTaps[k],
            v.WritebackChromaHTaps[k], v.WritebackChromaVTaps[k], v.WritebackDestinationWidth[k],
            v.HTotal[k], v.WritebackChromaLineBufferWidth));
  }

  for (uint32_t k = 0; k < n; ++k) {
    const double pclk = v.PixelClock[k];
    const double thr = min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
    if (v.HRatio[k] > 1)
      v.PSCL_THROUGHPUT_LUMA[k] =
          min2(v.MaxDCHUBToPSCLThroughput,
               v.MaxPSCLToLBThroughput * v.HRatio[k] / ceil_g(v.htaps[k] / 6.0, 1));
    else
      v.PSCL_THROUGHPUT_LUMA[k] = thr;
    v.DPPCLKUsingSingleDPPLuma =
        pclk * max2(v.vtaps[k] / 6.0 * min2(1, v.HRatio[k]),
                    max2(v.HRatio[k] * v.VRatio[k] / v.PSCL_THROUGHPUT_LUMA[k], 1));
    if ((v.htaps[k] > 6 || v.vtaps[k] > 6) && v.DPPCLKUsingSingleDPPLuma < 2 * pclk)
      v.DPPCLKUsingSingleDPPLuma = 2 * pclk;

    if (is_420(v.SourcePixelFormat[k])) {
      if (v.HRatio[k] > 1)
        v.PSCL_THROUGHPUT_CHROMA[k] =
            min2(v.MaxDCHUBToPSCLThroughput,
                 v.MaxPSCLToLBThroughput * v.HRatio[k] / 2 / ceil_g(v.HTAPsChroma[k] / 6.0, 1));
      else
        v.PSCL_THROUGHPUT_CHROMA[k] = thr;
      v.DPPCLKUsingSingleDPPChroma =
          pclk * max2(v.VTAPsChroma[k] / 6.0 * min2(1, v.HRatio[k] / 2),
                      max2(v.HRatio[k] * v.VRatio[k] / 4 / v.PSCL_THROUGHPUT_CHROMA[k], 1));
      if ((v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6) && v.DPPCLKUsingSingleDPPChroma < 2 * pclk)
        v.DPPCLKUsingSingleDPPChroma = 2 * pclk;
      v.DPPCLKUsingSingleDPP[k] = max2(v.DPPCLKUsingSingleDPPLuma, v.DPPCLKUsingSingleDPPChroma);
    } else {
      v.PSCL_THROUGHPUT_CHROMA[k] = 0;
      v.DPPCLKUsingSingleDPP[k] = v.DPPCLKUsingSingleDPPLuma;
    }
  }

  const double D = 1 + d / 100;
  const double R = 1 + v.DISPCLKRampingMargin / 100;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BlendingAndTiming[k] != k) continue;
    const double p = v.ODMCombineEnabled[k] ? v.PixelClock[k] / 2 : v.PixelClock[k];
    v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, p * D * R);
    v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, p * D);
  }
  v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, v.WritebackDISPCLK);
  v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, v.WritebackDISPCLK);

  WARN_ON_ONCE(v.DISPCLKDPPCLKVCOSpeed == 0);
  const double vco4 = 4 * v.DISPCLKDPPCLKVCOSpeed;
  v.DISPCLKWithRampingRoundedToDFSGranularity = onto_grid_up(vco4, v.DISPCLKWithRamping);
  v.DISPCLKWithoutRampingRoundedToDFSGranularity = onto_grid_up(vco4, v.DISPCLKWithoutRamping);
  const uint32_t top = v.soc.num_states < DML_MAX_STATES ? v.soc.num_states : DML_MAX_STATES - 1;
  v.MaxDispclkRoundedToDFSGranularity =
      vco4 / ceil_g(vco4 / v.soc.clock_limits[top].dispclk_mhz, 1);
  if (v.DISPCLKWithoutRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.DISPCLKWithoutRampingRoundedToDFSGranularity;
  else if (v.DISPCLKWithRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.MaxDispclkRoundedToDFSGranularity;
  else
    v.DISPCLK_calculated = v.DISPCLKWithRampingRoundedToDFSGranularity;

  for (uint32_t k = 0; k < n; ++k) {
    v.DPPCLK_calculated[k] = v.DPPPerPlane[k] ? v.DPPCLKUsingSingleDPP[k] / v.DPPPerPlane[k] * D : 0;
    v.GlobalDPPCLK = max2(v.GlobalDPPCLK, v.DPPCLK_calculated[k]);
  }
  v.GlobalDPPCLK = onto_grid_up(vco4, v.GlobalDPPCLK);
  for (uint32_t k = 0; k < n; ++k)
    if (v.GlobalDPPCLK > 0)
      v.DPPCLK_calculated[k] =
          v.GlobalDPPCLK / 255 * ceil_g(v.DPPCLK_calculated[k] * 255 / v.GlobalDPPCLK, 1);

  v.DCCEnabledAnyPlane = false;
  for (uint32_t k = 0; k < n; ++k)
    if (v.DCCEnable[k]) v.DCCEnabledAnyPlane = true;
}

double adjust_return_bw(const dml_vba_vars& v, bool dcc, double bw, double to_dcn) {
  if (!dcc) return bw;
  const double U = v.UrgentLatencyPixelDataOnly;
  const double B =
      static_cast<double>((v.ROBBufferSizeInKByte - v.PixelChunkSizeInKByte) * 1024);
  const double W = v.DCFCLK * v.ReturnBusWidth;
  if (to_dcn > W / 4) bw = min2(bw, 4 * to_dcn * (1 - U / (B / to_dcn - W / 4) + U));
  const double cc = 2 * v.ReturnBusWidth * v.DCFCLK * U / (to_dcn * U + B);
  if (cc > 1 && cc < 4)
    bw = min2(bw, 4 * to_dcn * B * v.ReturnBusWidth * v.DCFCLK * U /
                      dcn_bw_pow(static_cast<float>(to_dcn * U + B), 2));
  return bw;
}

void return_and_read_bandwidth(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  auto adjust = v2 ? dml20v2_adjust_return_bw : dml20_adjust_return_bw;
  const double raw = min2(v.ReturnBusWidth * v.DCFCLK, v.FabricAndDRAMBandwidth * 1000);
  v.ReturnBandwidthToDCN =
      raw * v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly / 100;
  v.ReturnBW = adjust(lib, v.DCCEnabledAnyPlane, v.ReturnBandwidthToDCN, v.ReturnBandwidthToDCN);
  v.ReturnBandwidthToDCN = raw;
  v.ReturnBW = adjust(lib, v.DCCEnabledAnyPlane, v.ReturnBW, v.ReturnBandwidthToDCN);

  v.TotalDataReadBandwidth = 0;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    v.SwathWidthSingleDPPY[k] = v.SourceScan[k] == 0 ? v.ViewportWidth[k] : v.ViewportHeight[k];
    if (v.ODMCombineEnabled[k] == 1) {
      const double x = v.HActive[k] * 0.5 * v.HRatio[k];
      const double down = floor_g(x, 1);
      v.SwathWidthY[k] = min2(v.SwathWidthSingleDPPY[k], x - down >= 0.5 ? ceil_g(x, 1) : down);
    } else {
      v.SwathWidthY[k] = v.DPPPerPlane[k] ? v.SwathWidthSingleDPPY[k] / v.DPPPerPlane[k] : 0;
    }
    det_bytes_per_pixel(v.SourcePixelFormat[k], &v.BytePerPixelDETY[k], &v.BytePerPixelDETC[k]);
    const double lt = line_time(v, k);
    v.ReadBandwidthPlaneLuma[k] =
        v.SwathWidthSingleDPPY[k] * ceil_g(v.BytePerPixelDETY[k], 1) / lt * v.VRatio[k];
    v.ReadBandwidthPlaneChroma[k] = v.SwathWidthSingleDPPY[k] / 2 *
                                    ceil_g(v.BytePerPixelDETC[k], 2) / lt * v.VRatio[k] / 2;
    v.TotalDataReadBandwidth += v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
  }
}

void latencies_and_watermarks(dml_vba_vars& v, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  v.TotalActiveDPP = 0;
  v.TotalDCCActiveDPP = 0;
  for (uint32_t k = 0; k < n; ++k) {
    v.TotalActiveDPP += v.DPPPerPlane[k];
    if (v.DCCEnable[k]) v.TotalDCCActiveDPP += v.DPPPerPlane[k];
  }
  v.UrgentRoundTripAndOutOfOrderLatency =
      (v.RoundTripPingLatencyCycles + 32) / v.DCFCLK +
      v.UrgentOutOfOrderReturnPerChannelPixelDataOnly * v.NumberOfChannels / v.ReturnBW;

  v.LastPixelOfLineExtraWatermark = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.VRatio[k] <= 1)
      v.DisplayPipeLineDeliveryTimeLuma[k] =
          v.SwathWidthY[k] * v.DPPPerPlane[k] / v.HRatio[k] / v.PixelClock[k];
    else
      v.DisplayPipeLineDeliveryTimeLuma[k] =
          v.SwathWidthY[k] / v.PSCL_THROUGHPUT_LUMA[k] / v.DPPCLK[k];
    if (v.BytePerPixelDETC[k] == 0)
      v.DisplayPipeLineDeliveryTimeChroma[k] = 0;
    else if (v.VRatio[k] / 2 <= 1)
      v.DisplayPipeLineDeliveryTimeChroma[k] =
          v.SwathWidthY[k] / 2 * v.DPPPerPlane[k] / (v.HRatio[k] / 2) / v.PixelClock[k];
    else
      v.DisplayPipeLineDeliveryTimeChroma[k] =
          v.SwathWidthY[k] / 2 / v.PSCL_THROUGHPUT_CHROMA[k] / v.DPPCLK[k];
    if (v2) continue;
    const double fabric_y = v.SwathWidthSingleDPPY[k] * v.SwathHeightY[k] *
                            ceil_g(v.BytePerPixelDETY[k], 1) /
                            (v.ReturnBW * v.ReadBandwidthPlaneLuma[k] / v.TotalDataReadBandwidth);
    v.LastPixelOfLineExtraWatermark = max2(v.LastPixelOfLineExtraWatermark,
                                           fabric_y - v.DisplayPipeLineDeliveryTimeLuma[k]);
    const double fabric_c = v.SwathWidthSingleDPPY[k] / 2 * v.SwathHeightC[k] *
                            ceil_g(v.BytePerPixelDETC[k], 2) /
                            (v.ReturnBW * v.ReadBandwidthPlaneChroma[k] / v.TotalDataReadBandwidth);
    v.LastPixelOfLineExtraWatermark = max2(v.LastPixelOfLineExtraWatermark,
                                           fabric_c - v.DisplayPipeLineDeliveryTimeChroma[k]);
  }

  v.UrgentExtraLatency =
      v.UrgentRoundTripAndOutOfOrderLatency +
      static_cast<double>(v.TotalActiveDPP * v.PixelChunkSizeInKByte +
                          v.TotalDCCActiveDPP * v.MetaChunkSize) *
          1024.0 / v.ReturnBW;
  if (v.GPUVMEnable) v.UrgentExtraLatency += v.TotalActiveDPP * v.PTEGroupSize / v.ReturnBW;
  v.UrgentWatermark =
      v.UrgentExtraLatency + v.LastPixelOfLineExtraWatermark + v.UrgentLatencyPixelDataOnly;
  v.UrgentLatency = v.UrgentLatencyPixelDataOnly;

  v.TotalActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k)
    if (v.WritebackEnable[k]) v.TotalActiveWriteback += v.ActiveWritebacksPerPlane[k];
  const double chunk_time =
      v.TotalActiveWriteback > 1 ? v.WritebackChunkSize * 1024.0 / 32 / v.SOCCLK : 0;
  v.WritebackUrgentWatermark = v.WritebackLatency + chunk_time;
  v.DRAMClockChangeWatermark = v.UrgentWatermark + v.DRAMClockChangeLatency;
  v.WritebackDRAMClockChangeWatermark = chunk_time + v.WritebackLatency + v.DRAMClockChangeLatency;

  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    v.LinesInDETY[k] = v.DETBufferSizeY[k] / v.BytePerPixelDETY[k] / v.SwathWidthY[k];
    v.LinesInDETYRoundedDownToSwath[k] = floor_g(v.LinesInDETY[k], v.SwathHeightY[k]);
    v.FullDETBufferingTimeY[k] = v.LinesInDETYRoundedDownToSwath[k] * lt / v.VRatio[k];
    if (v.BytePerPixelDETC[k] > 0) {
      v.LinesInDETC[k] =
          dml_to_u32(v.DETBufferSizeC[k] / v.BytePerPixelDETC[k] / (v.SwathWidthY[k] / 2));
      v.LinesInDETCRoundedDownToSwath[k] =
          dml_to_u32(floor_g(v.LinesInDETC[k], v.SwathHeightC[k]));
      v.FullDETBufferingTimeC[k] = v.LinesInDETCRoundedDownToSwath[k] * lt / (v.VRatio[k] / 2);
    } else {
      v.LinesInDETC[k] = 0;
      v.LinesInDETCRoundedDownToSwath[k] = 0;
      v.FullDETBufferingTimeC[k] = 999999;
    }
  }

  v.MinFullDETBufferingTime = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    const double frame = static_cast<double>(v.VTotal[k]) * v.HTotal[k] / v.PixelClock[k];
    if (v.FullDETBufferingTimeY[k] < v.MinFullDETBufferingTime) {
      v.MinFullDETBufferingTime = v.FullDETBufferingTimeY[k];
      v.FrameTimeForMinFullDETBufferingTime = frame;
    }
    if (v.FullDETBufferingTimeC[k] < v.MinFullDETBufferingTime) {
      v.MinFullDETBufferingTime = v.FullDETBufferingTimeC[k];
      v.FrameTimeForMinFullDETBufferingTime = frame;
    }
  }

  v.AverageReadBandwidthGBytePerSecond = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double sum = v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
    if (v.DCCEnable[k])
      v.AverageReadBandwidthGBytePerSecond += sum / v.DCCRate[k] / 1000 + sum / 1000 / 256;
    else
      v.AverageReadBandwidthGBytePerSecond += sum / 1000;
    if (v.GPUVMEnable) v.AverageReadBandwidthGBytePerSecond += sum / 1000 / 512;
  }
  v.PartOfBurstThatFitsInROB =
      min2(v.MinFullDETBufferingTime * v.TotalDataReadBandwidth,
           v.ROBBufferSizeInKByte * 1024.0 * v.TotalDataReadBandwidth /
               (v.AverageReadBandwidthGBytePerSecond * 1000));
  v.StutterBurstTime =
      v.PartOfBurstThatFitsInROB * (v.AverageReadBandwidthGBytePerSecond * 1000) /
          v.TotalDataReadBandwidth / v.ReturnBW +
      (v.MinFullDETBufferingTime * v.TotalDataReadBandwidth - v.PartOfBurstThatFitsInROB) /
          (v.DCFCLK * 64);
  v.StutterEfficiencyNotIncludingVBlank =
      v.TotalActiveWriteback == 0
          ? (1 - (v.SRExitTime + v.StutterBurstTime) / v.MinFullDETBufferingTime) * 100
          : 0;
  v.SmallestVBlank = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.SynchronizedVBlank || n == 1)
      v.VBlankTime = (static_cast<double>(v.VTotal[k]) - v.VActive[k]) * line_time(v, k);
    else
      v.VBlankTime = 0;
    v.SmallestVBlank = min2(v.SmallestVBlank, v.VBlankTime);
  }
  v.StutterEfficiency = (v.StutterEfficiencyNotIncludingVBlank / 100 *
                             (v.FrameTimeForMinFullDETBufferingTime - v.SmallestVBlank) +
                         v.SmallestVBlank) /
                        v.FrameTimeForMinFullDETBufferingTime * 100;

  v.DCFCLKDeepSleep = 8;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BytePerPixelDETC[k] > 0)
      v.DCFCLKDeepSleepPerPlane[k] =
          max2(1.1 * v.SwathWidthY[k] * ceil_g(v.BytePerPixelDETY[k], 1) / 32 /
                   v.DisplayPipeLineDeliveryTimeLuma[k],
               1.1 * v.SwathWidthY[k] / 2 * ceil_g(v.BytePerPixelDETC[k], 2) / 32 /
                   v.DisplayPipeLineDeliveryTimeChroma[k]);
    else
      v.DCFCLKDeepSleepPerPlane[k] = 1.1 * v.SwathWidthY[k] * ceil_g(v.BytePerPixelDETY[k], 1) /
                                     64 / v.DisplayPipeLineDeliveryTimeLuma[k];
    v.DCFCLKDeepSleepPerPlane[k] = max2(v.DCFCLKDeepSleepPerPlane[k], v.PixelClock[k] / 16);
    v.DCFCLKDeepSleep = max2(v.DCFCLKDeepSleep, v.DCFCLKDeepSleepPerPlane[k]);
  }

  v.StutterExitWatermark = v.SRExitTime + v.LastPixelOfLineExtraWatermark +
                           v.UrgentExtraLatency + 10 / v.DCFCLKDeepSleep;
  v.StutterEnterPlusExitWatermark =
      v.SREnterPlusExitTime + v.LastPixelOfLineExtraWatermark + v.UrgentExtraLatency;

  v.MinUrgentLatencySupportUs = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    const double R = v.ReturnBW / v.DPPPerPlane[k];
    const double lt = line_time(v, k);
    v.EffectiveDETPlusLBLinesLuma = floor_g(
        v.LinesInDETY[k] + min2(v.LinesInDETY[k] * v.DPPCLK[k] * v.BytePerPixelDETY[k] *
                                    v.PSCL_THROUGHPUT_LUMA[k] / R,
                                v.EffectiveLBLatencyHidingSourceLinesLuma),
        v.SwathHeightY[k]);
    v.UrgentLatencySupportUsLuma = v.EffectiveDETPlusLBLinesLuma * lt / v.VRatio[k] -
                                   v.EffectiveDETPlusLBLinesLuma * v.SwathWidthY[k] *
                                       v.BytePerPixelDETY[k] / R;
    if (v.BytePerPixelDETC[k] > 0) {
      v.EffectiveDETPlusLBLinesChroma = floor_g(
          v.LinesInDETC[k] + min2(v.LinesInDETC[k] * v.DPPCLK[k] * v.BytePerPixelDETC[k] *
                                      v.PSCL_THROUGHPUT_CHROMA[k] / R,
                                  v.EffectiveLBLatencyHidingSourceLinesChroma),
          v.SwathHeightC[k]);
      v.UrgentLatencySupportUsChroma = v.EffectiveDETPlusLBLinesChroma * lt / (v.VRatio[k] / 2) -
                                       v.EffectiveDETPlusLBLinesChroma * (v.SwathWidthY[k] / 2) *
                                           v.BytePerPixelDETC[k] / R;
      v.UrgentLatencySupportUs[k] = min2(v.UrgentLatencySupportUsLuma, v.UrgentLatencySupportUsChroma);
    } else {
      v.UrgentLatencySupportUs[k] = v.UrgentLatencySupportUsLuma;
    }
    v.MinUrgentLatencySupportUs = min2(v.MinUrgentLatencySupportUs, v.UrgentLatencySupportUs[k]);
  }
  v.NonUrgentLatencyTolerance = v.MinUrgentLatencySupportUs - v.UrgentWatermark;
}

void calculate(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  dml_mode_support_and_system_configuration(lib);
  if (v.NumberOfActivePlanes > DML_MAX_PLANES) v.NumberOfActivePlanes = DML_MAX_PLANES;
  v.FabricAndDRAMBandwidth = min2(v.DRAMSpeed * v.NumberOfChannels * v.DRAMChannelWidth,
                                  v.FabricClock * v.FabricDatapathToDCNDataReturn) /
                             1000;
  dml_pixel_clock_adjustment_for_ptoi(lib);
  pipe_configuration(v);
  clocks(v);
  return_and_read_bandwidth(lib, v2);
  latencies_and_watermarks(v, v2);
}

}  // namespace

double dml20_adjust_return_bw(display_mode_lib* mode_lib, bool dcc_enabled_in_any_plane,
                              double return_bw, double return_bw_to_dcn) {
  return adjust_return_bw(mode_lib->vba, dcc_enabled_in_any_plane, return_bw, return_bw_to_dcn);
}

double dml20v2_adjust_return_bw(display_mode_lib* mode_lib, bool dcc_enabled_in_any_plane,
                                double return_bw, double return_bw_to_dcn) {
  return adjust_return_bw(mode_lib->vba, dcc_enabled_in_any_plane, return_bw, return_bw_to_dcn);
}

void dml20_calculate_clocks_and_watermarks(display_mode_lib* mode_lib) { calculate(mode_lib, false); }

void dml20v2_calculate_clocks_and_watermarks(display_mode_lib* mode_lib) {
  calculate(mode_lib, true);
}

}  // namespace orv

// DCN 3.0 mode support, the stages that do not depend on the voltage
// state: surface bytes and blocks, single-DPP swath widths, the read and
// write bandwidth of every plane, and the writeback checks (latency, units,
// scaling and taps) with the display clock the writebacks need.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

}  // namespace

bool dml30_mode_support_bandwidth_and_writeback(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t n = v.NumberOfActivePlanes;
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;

  for (uint32_t k = 0; k < n; ++k) {
    dml30_calculate_bytes_per_pixel_and_block_sizes(
        v.SourcePixelFormat[k], v.SurfaceTiling[k], &v.BytePerPixelY[k], &v.BytePerPixelC[k],
        &v.BytePerPixelInDETY[k], &v.BytePerPixelInDETC[k], &v.Read256BlockHeightY[k],
        &v.Read256BlockHeightC[k], &v.Read256BlockWidthY[k], &v.Read256BlockWidthC[k]);
  }

  for (uint32_t k = 0; k < n; ++k) {
    const bool vertical = v.SourceScan[k] == 1;
    v.SwathWidthYSingleDPP[k] = vertical ? v.ViewportHeight[k] : v.ViewportWidth[k];
    v.SwathWidthCSingleDPP[k] = vertical ? v.ViewportHeightChroma[k] : v.ViewportWidthChroma[k];
    const double line_time = v.HTotal[k] / v.PixelClock[k];
    v.ReadBandwidthLuma[k] = v.SwathWidthYSingleDPP[k] * ceil_g(v.BytePerPixelInDETY[k], 1) /
                             line_time * v.VRatio[k];
    // Chroma from the luma swath and ratio, halved twice.
    v.ReadBandwidthChroma[k] = v.SwathWidthYSingleDPP[k] / 2 *
                               ceil_g(v.BytePerPixelInDETC[k], 2) / line_time * v.VRatio[k] / 2;
    if (v.WritebackEnable[k]) {
      v.WriteBandwidth[k] = v.WritebackDestinationWidth[k] * v.WritebackDestinationHeight[k] /
                            (v.WritebackSourceHeight[k] * line_time) *
                            (v.WritebackPixelFormat[k] == 2 ? 8 : 4);
    } else {
      v.WriteBandwidth[k] = 0;
    }
  }

  v.WritebackLatencySupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.WritebackEnable[k] &&
        v.WriteBandwidth[k] > v.WritebackInterfaceBufferSize * 1024 / v.WritebackLatency)
      v.WritebackLatencySupport = false;
  }

  v.TotalNumberOfActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k)
    if (v.WritebackEnable[k]) ++v.TotalNumberOfActiveWriteback;
  const bool units_enough = v.TotalNumberOfActiveWriteback <= v.MaxNumWriteback;

  v.WritebackScaleRatioAndTapsSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    const double hr = v.WritebackHRatio[k];
    const double vr = v.WritebackVRatio[k];
    const int32_t htaps = v.WritebackLumaHTaps[k];
    const int32_t vtaps = v.WritebackLumaVTaps[k];
    if (hr > v.WritebackMaxHSCLRatio || vr > v.WritebackMaxVSCLRatio ||
        hr < v.WritebackMinHSCLRatio || vr < v.WritebackMinVSCLRatio ||
        htaps > v.WritebackMaxHSCLTaps || vtaps > v.WritebackMaxVSCLTaps || hr > htaps ||
        vr > vtaps || (htaps > 2 && htaps % 2 == 1))
      v.WritebackScaleRatioAndTapsSupport = false;
    const uint32_t taps_less_one = static_cast<uint32_t>(vtaps) - 1;
    if (v.WritebackLineBufferSize < taps_less_one * 2.0 * v.WritebackDestinationWidth[k] * 57)
      v.WritebackScaleRatioAndTapsSupport = false;
  }

  v.WritebackRequiredDISPCLK = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    v.WritebackRequiredDISPCLK = max2(
        v.WritebackRequiredDISPCLK,
        dml30_calculate_writeback_dispclk(
            v.WritebackPixelFormat[k], v.PixelClock[k], v.WritebackHRatio[k],
            v.WritebackVRatio[k], static_cast<uint32_t>(v.WritebackLumaHTaps[k]),
            static_cast<uint32_t>(v.WritebackLumaVTaps[k]), v.WritebackSourceWidth[k],
            static_cast<uint32_t>(dcn_bw_trunc_i32(v.WritebackDestinationWidth[k])),
            v.HTotal[k], dcn_bw_trunc_i32(v.WritebackLineBufferSize)));
  }
  return units_enough;
}

}  // namespace orv

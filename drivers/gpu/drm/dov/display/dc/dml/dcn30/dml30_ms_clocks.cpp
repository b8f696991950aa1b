// DCN 3.0 mode support: the scaler throughput and swath limits of every
// plane, the single-DPP swath and DET configuration, and per voltage state
// and split variant the ODM combine, the MPC split, the DPP counts, the
// DISPCLK and DPPCLK they need and whether the DPPs fit the pipe count.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

constexpr int32_t kPolicyNever = 1;
constexpr int32_t kPolicy2To1 = 2;
constexpr int32_t kPolicy4To1 = 3;
constexpr int32_t kNeverSplit = 3;

double pscl_factor(const dml_vba_vars& v, double hratio, uint32_t htaps) {
  if (hratio > 1)
    return min2(v.MaxDCHUBToPSCLThroughput,
                v.MaxPSCLToLBThroughput * hratio / ceil_g(htaps / 6.0, 1));
  return min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
}

double lb_swath_width(const dml_vba_vars& v, uint32_t k, double hratio, uint32_t vtaps,
                      double vratio) {
  return v.LineBufferSize * max2(hratio, 1) / v.LBBitPerPixel[k] /
         (vtaps + max2(ceil_g(vratio, 1) - 2, 0));
}

void per_plane_limits(dml_vba_vars& v, uint32_t n, bool dcn31) {
  for (uint32_t k = 0; k < n; ++k) {
    const double p = v.PixelClock[k];
    v.PSCL_FACTOR[k] = pscl_factor(v, v.HRatio[k], v.htaps[k]);
    const double luma_need =
        max2(v.vtaps[k] / 6.0 * min2(1, v.HRatio[k]), v.HRatio[k] * v.VRatio[k] / v.PSCL_FACTOR[k]);
    if (v.BytePerPixelC[k] == 0) {
      v.PSCL_FACTOR_CHROMA[k] = 0;
      v.MinDPPCLKUsingSingleDPP[k] = p * max2(luma_need, 1);
      if (v.htaps[k] > 6 || v.vtaps[k] > 6)
        v.MinDPPCLKUsingSingleDPP[k] = max2(v.MinDPPCLKUsingSingleDPP[k], 2 * p);
    } else {
      v.PSCL_FACTOR_CHROMA[k] = pscl_factor(v, v.HRatioChroma[k], v.HTAPsChroma[k]);
      const double chroma_need =
          max2(v.VTAPsChroma[k] / 6.0 * min2(1, v.HRatioChroma[k]),
               v.HRatioChroma[k] * v.VRatioChroma[k] / v.PSCL_FACTOR_CHROMA[k]);
      v.MinDPPCLKUsingSingleDPP[k] = p * max2(max2(luma_need, chroma_need), 1);
      if (v.htaps[k] > 6 || v.vtaps[k] > 6 || v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6)
        v.MinDPPCLKUsingSingleDPP[k] = max2(v.MinDPPCLKUsingSingleDPP[k], 2 * p);
    }

    // DCN 3.1 limits a tiled RGBE-with-alpha plane scanned horizontally
    // to 3840 pixels on both planes.
    const int32_t f = v.SourcePixelFormat[k];
    uint32_t hw_luma;
    if (v.SurfaceTiling[k] == 0)
      hw_luma = 8192;
    else if (v.SourceScan[k] == 1 && v.BytePerPixelC[k] > 0)
      hw_luma = 2880;
    else if (dcn31 && f == 10)
      hw_luma = 3840;
    else
      hw_luma = 5760;
    const uint32_t hw_chroma = (f == 3 || f == 4 || f == 5) ? hw_luma / 2 : hw_luma;

    v.MaximumSwathWidthInLineBuffer = lb_swath_width(v, k, v.HRatio[k], v.vtaps[k], v.VRatio[k]);
    v.MaximumSwathWidthInLineBufferChroma =
        v.BytePerPixelC[k] == 0
            ? 0
            : lb_swath_width(v, k, v.HRatioChroma[k], v.VTAPsChroma[k], v.VRatioChroma[k]);
    v.MaximumSwathWidthLuma[k] = min2(hw_luma, v.MaximumSwathWidthInLineBuffer);
    v.MaximumSwathWidthChroma[k] = min2(hw_chroma, v.MaximumSwathWidthInLineBufferChroma);
  }
}

// The swath and DET configuration with one DPP per plane.  DCN 3.1 runs its
// own configuration and leaves its swaths and DET in the this-state fields,
// so the configuration's own swath and DET fields stay as the caller left
// them; DCN 3.0 writes those.
void single_dpp_configuration(display_mode_lib* mode_lib, uint32_t n, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t max_w_y[DML_MAX_PLANES] = {}, max_w_c[DML_MAX_PLANES] = {};
  uint32_t sw_y[DML_MAX_PLANES] = {}, sw_c[DML_MAX_PLANES] = {};
  const uint32_t no_odm[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    max_w_y[k] = static_cast<uint32_t>(dcn_bw_trunc_i32(v.MaximumSwathWidthLuma[k]));
    max_w_c[k] = static_cast<uint32_t>(dcn_bw_trunc_i32(v.MaximumSwathWidthChroma[k]));
  }
  if (dcn31) {
    dml31_calculate_swath_and_det_configuration(
        true, n, v.DETBufferSizeInKByte, max_w_y, max_w_c, v.SourceScan, v.SourcePixelFormat,
        v.SurfaceTiling, v.ViewportWidth, v.ViewportHeight, v.SurfaceWidthY, v.SurfaceWidthC,
        v.SurfaceHeightY, v.SurfaceHeightC, v.Read256BlockHeightY, v.Read256BlockHeightC,
        v.Read256BlockWidthY, v.Read256BlockWidthC, no_odm, v.BlendingAndTiming,
        v.BytePerPixelY, v.BytePerPixelC, v.BytePerPixelInDETY, v.BytePerPixelInDETC, v.HActive,
        v.HRatio, v.HRatioChroma, v.NoOfDPPThisState, v.SwathWidthLumaUBThisState,
        v.SwathWidthChromaUBThisState, v.SwathWidthYThisState, v.SwathWidthCThisState,
        v.SwathHeightYThisState, v.SwathHeightCThisState, v.DETBufferSizeYThisState,
        v.DETBufferSizeCThisState, v.SingleDPPViewportSizeSupportPerPlane,
        &v.ViewportSizeSupportByVariant[0][0]);
    return;
  }
  dml30_calculate_swath_and_det_configuration(
      true, n, v.DETBufferSizeInKByte, max_w_y, max_w_c, v.SourceScan, v.SourcePixelFormat,
      v.SurfaceTiling, v.ViewportWidth, v.ViewportHeight, v.SurfaceWidthY, v.SurfaceWidthC,
      v.SurfaceHeightY, v.SurfaceHeightC, v.Read256BlockHeightY, v.Read256BlockHeightC,
      v.Read256BlockWidthY, v.Read256BlockWidthC, no_odm, v.BlendingAndTiming, v.BytePerPixelY,
      v.BytePerPixelC, v.BytePerPixelInDETY, v.BytePerPixelInDETC, v.HActive, v.HRatio,
      v.HRatioChroma, v.DPPPerPlane, v.SwathWidthLumaUB, v.SwathWidthChromaUB, sw_y, sw_c,
      v.SwathHeightY, v.SwathHeightC, v.DETBufferSizeY, v.DETBufferSizeC,
      v.SingleDPPViewportSizeSupportPerPlane, &v.ViewportSizeSupportByVariant[0][0]);
  for (uint32_t k = 0; k < n; ++k) {
    v.SwathWidthY[k] = sw_y[k];
    v.SwathWidthC[k] = sw_c[k];
  }
}

// DISPCLK of a plane; the ramping margin is dropped at the top of the
// range when this state's clock maxima are those of the last state.
double plane_dispclk(double clock, double ds, double ramp, double max_dispclk, bool top_state) {
  const double w = clock * ds * ramp;
  return (w >= max_dispclk && top_state) ? clock * ds : w;
}

// Whole-run results of the DCN 3.1 rules.
struct dcn31_rules {
  bool on;
  bool width_exceeded;  // a plane is wider than its output and ODM allow
  bool no_chroma;       // no plane has a chroma plane
};

void clocks_and_pipes(display_mode_lib* mode_lib, dcn31_rules* r) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t n = v.NumberOfActivePlanes;
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;
  const uint32_t states = dml30_ms_num_states(mode_lib);
  const uint32_t last = states == 0 ? 0 : states - 1;

  const bool dcn31 = r->on;
  per_plane_limits(v, n, dcn31);
  single_dpp_configuration(mode_lib, n, dcn31);

  const double ds = 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
  const double ramp = 1 + v.DISPCLKRampingMargin / 100;
  const double vco = 4 * v.DISPCLKDPPCLKVCOSpeed;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    if (f == 3 || f == 4 || f == 5 || f == 10) r->no_chroma = false;
  }
  for (uint32_t i = 0; i < states; ++i) {
    const bool top = v.MaxDispclk[i] == v.MaxDispclk[last] && v.MaxDppclk[i] == v.MaxDppclk[last];
    for (uint32_t j = 0; j < 2; ++j) {
      v.MaxDispclkRoundedDownToDFSGranularity = vco / ceil_g(vco / v.MaxDispclk[i], 1);
      v.MaxDppclkRoundedDownToDFSGranularity = vco / ceil_g(vco / v.MaxDppclk[i], 1);
      const double max_disp = v.MaxDispclkRoundedDownToDFSGranularity;
      const double max_dpp = v.MaxDppclkRoundedDownToDFSGranularity;
      v.RequiredDISPCLK[i][j] = 0;
      v.DISPCLK_DPPCLK_Support[i][j] = true;

      for (uint32_t k = 0; k < n; ++k) {
        const double p = v.PixelClock[k];
        v.PlaneRequiredDISPCLKWithoutODMCombine = plane_dispclk(p, ds, ramp, v.MaxDispclk[i], top);
        v.PlaneRequiredDISPCLKWithODMCombine = plane_dispclk(p / 2, ds, ramp, v.MaxDispclk[i], top);
        v.PlaneRequiredDISPCLKWithODMCombine4To1 =
            plane_dispclk(p / 4, ds, ramp, v.MaxDispclk[i], top);
        const double w0 = v.PlaneRequiredDISPCLKWithoutODMCombine;
        const double w2 = v.PlaneRequiredDISPCLKWithODMCombine;
        const double w4 = v.PlaneRequiredDISPCLKWithODMCombine4To1;

        uint32_t odm;
        double w;
        // DCN 3.1 combines ODM only for DisplayPort and eDP outputs; a line
        // wider than one pipe carries fails there.
        const bool dp_like = v.Output[k] == DML_OUTPUT_DP || v.Output[k] == DML_OUTPUT_EDP;
        if (v.ODMCombinePolicy == kPolicyNever || (dcn31 && !dp_like)) {
          odm = 0, w = w0;
          if (dcn31 && v.HActive[k] > 8193) r->width_exceeded = true;
        } else if (v.ODMCombinePolicy == kPolicy2To1) {
          odm = 1, w = w2;
        } else if (v.ODMCombinePolicy == kPolicy4To1) {
          odm = 2, w = w4;
        } else if (w2 > max_disp) {
          odm = 2, w = w4;
        } else if (w0 > max_disp) {
          odm = 1, w = w2;
        } else {
          odm = 0, w = w0;
        }
        // One DSC engine and one 4:2:0 output pipe handle only so wide a
        // line; wider streams are combined.
        if (v.DSCEnabled[k] && v.HActive[k] > 5184 && odm != 2) {
          if (v.HActive[k] / 2 > 5184)
            odm = 2, w = w4;
          else
            odm = 1, w = w2;
        }
        if (v.OutputFormat[k] == DML_OUTPUT_420 && v.HActive[k] > 4096 && odm != 2) {
          if (dcn31 && v.Output[k] == DML_OUTPUT_HDMI) {
            r->width_exceeded = true;
          } else if (v.HActive[k] / 2 > 4096) {
            odm = 2, w = w4;
            if (dcn31 && v.HActive[k] > 16387) r->width_exceeded = true;
          } else {
            odm = 1, w = w2;
          }
        }
        v.PlaneRequiredDISPCLK = w;
        v.ODMCombineEnablePerState[i][k] = odm;

        const double t = ds * v.MinDPPCLKUsingSingleDPP[k];
        if (odm == 2) {
          v.MPCCombine[i][j][k] = false;
          v.NoOfDPP[i][j][k] = 4;
          v.RequiredDPPCLK[i][j][k] = t / 4;
        } else if (odm == 1) {
          v.MPCCombine[i][j][k] = false;
          v.NoOfDPP[i][j][k] = 2;
          v.RequiredDPPCLK[i][j][k] = t / 2;
        } else if (v.WhenToDoMPCCombine == kNeverSplit ||
                   (t <= max_dpp && v.SingleDPPViewportSizeSupportPerPlane[k])) {
          v.MPCCombine[i][j][k] = false;
          v.NoOfDPP[i][j][k] = 1;
          v.RequiredDPPCLK[i][j][k] = t;
        } else {
          v.MPCCombine[i][j][k] = true;
          v.NoOfDPP[i][j][k] = 2;
          v.RequiredDPPCLK[i][j][k] = t / 2;
        }
        v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], w);
        if (v.MinDPPCLKUsingSingleDPP[k] / v.NoOfDPP[i][j][k] * ds > max_dpp || w > max_disp)
          v.DISPCLK_DPPCLK_Support[i][j] = false;
      }

      v.TotalNumberOfActiveDPP[i][j] = 0;
      v.TotalNumberOfSingleDPPPlanes[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k) {
        v.TotalNumberOfActiveDPP[i][j] += v.NoOfDPP[i][j][k];
        if (v.NoOfDPP[i][j][k] == 1) ++v.TotalNumberOfSingleDPPPlanes[i][j];
      }

      // Spare pipes go to the planes of highest bandwidth, one at a time.
      // DCN 3.1 keeps a single DPP alone when it would run with unbounded
      // requesting.
      const bool unbounded =
          dcn31 && v.TotalNumberOfActiveDPP[i][j] == 1 && v.UseUnboundedRequesting != 2 &&
          r->no_chroma && !(v.UseUnboundedRequesting == 1 && v.Output[0] != DML_OUTPUT_EDP);
      if (j == 1 && v.WhenToDoMPCCombine != kNeverSplit && !unbounded) {
        while (v.TotalNumberOfActiveDPP[i][j] < v.MaxNumDPP &&
               v.TotalNumberOfSingleDPPPlanes[i][j] > 0) {
          double best_bw = 0;
          uint32_t best = 0;
          for (uint32_t k = 0; k < n; ++k) {
            const double bw = v.ReadBandwidthLuma[k] + v.ReadBandwidthChroma[k];
            if (v.ODMCombineEnablePerState[i][k] == 0 && !v.MPCCombine[i][j][k] && bw > best_bw) {
              best_bw = bw;
              best = k;
            }
          }
          v.MPCCombine[i][j][best] = true;
          v.NoOfDPP[i][j][best] = 2;
          v.RequiredDPPCLK[i][j][best] = ds * v.MinDPPCLKUsingSingleDPP[best] / 2;
          ++v.TotalNumberOfActiveDPP[i][j];
          --v.TotalNumberOfSingleDPPPlanes[i][j];
        }
      }

      // Too many pipes: fall back to no ODM combine at all.
      if (v.TotalNumberOfActiveDPP[i][j] > v.MaxNumDPP) {
        v.RequiredDISPCLK[i][j] = 0;
        v.DISPCLK_DPPCLK_Support[i][j] = true;
        for (uint32_t k = 0; k < n; ++k) {
          v.ODMCombineEnablePerState[i][k] = 0;
          const double t = ds * v.MinDPPCLKUsingSingleDPP[k];
          if (!v.SingleDPPViewportSizeSupportPerPlane[k] && v.WhenToDoMPCCombine != kNeverSplit) {
            v.MPCCombine[i][j][k] = true;
            v.NoOfDPP[i][j][k] = 2;
            v.RequiredDPPCLK[i][j][k] = t / 2;
          } else {
            v.MPCCombine[i][j][k] = false;
            v.NoOfDPP[i][j][k] = 1;
            v.RequiredDPPCLK[i][j][k] = t;
          }
          const double p = v.PixelClock[k];
          v.PlaneRequiredDISPCLK = top ? p * ds : p * ds * ramp;
          v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.PlaneRequiredDISPCLK);
          if (v.MinDPPCLKUsingSingleDPP[k] / v.NoOfDPP[i][j][k] * ds > max_dpp ||
              v.PlaneRequiredDISPCLK > max_disp)
            v.DISPCLK_DPPCLK_Support[i][j] = false;
        }
        v.TotalNumberOfActiveDPP[i][j] = 0;
        for (uint32_t k = 0; k < n; ++k) v.TotalNumberOfActiveDPP[i][j] += v.NoOfDPP[i][j][k];
      }

      v.RequiredDISPCLK[i][j] = max2(v.RequiredDISPCLK[i][j], v.WritebackRequiredDISPCLK);
      if (max_disp < v.WritebackRequiredDISPCLK) v.DISPCLK_DPPCLK_Support[i][j] = false;
    }
  }

  for (uint32_t i = 0; i < states; ++i)
    for (uint32_t j = 0; j < 2; ++j)
      v.TotalAvailablePipesSupport[i][j] = v.TotalNumberOfActiveDPP[i][j] <= v.MaxNumDPP;
}

}  // namespace

void dml30_ms_clocks_and_pipes(display_mode_lib* mode_lib) {
  dcn31_rules r = {false, false, true};
  clocks_and_pipes(mode_lib, &r);
}

bool dml31_ms_clocks_and_pipes(display_mode_lib* mode_lib, bool* no_chroma) {
  dcn31_rules r = {true, false, true};
  clocks_and_pipes(mode_lib, &r);
  if (no_chroma) *no_chroma = r.no_chroma;
  return !r.width_exceeded;
}

}  // namespace orv

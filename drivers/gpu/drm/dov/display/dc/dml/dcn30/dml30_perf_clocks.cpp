// DCN 3.0 and 3.1 performance calculation, first stage: the return
// bandwidth of the chosen state and variant, the writeback DISPCLK, the scaler throughput and
// single-DPP clock of every plane, DISPCLK and the DPPCLKs rounded to the
// clock generator's steps (they replace the input clocks for every later
// stage), and the DSC clock of every stream.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

// The count is clamped because it bounds loops over arrays with DML_MAX_PLANES entries.
uint32_t plane_count(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

// Clock-generator steps are 4 x VCO / an integer divider.  Without a VCO
// speed there are no steps: the clock is kept as it is rather than turned
// into 0/0.
double round_up_to_step(double vco, double f) {
  if (vco <= 0) return f;
  // Rounding the divider down raises the clock. With a VCO of 3600 and f = 1000, 14400 / 1000 =
  // 14.4 becomes 14 and the result is about 1028.6.
  return 4 * vco / floor_g(4 * vco / f, 1);
}
double round_down_to_step(double vco, double f) {
  if (vco <= 0) return f;
  // Rounding the divider up lowers the clock: the same 14.4 becomes 15 and the result is 960, so a
  // limit rounded this way is not exceeded.
  return 4 * vco / ceil_g(4 * vco / f, 1);
}

// Horizontal taps reduce the throughput only for ratios above 1, in groups of six. Ratio 2 with 8
// taps gives a factor of 2 / 2 = 1, while ratio 2 with 6 taps gives 2, before the DCHUB limit is
// applied.
double pscl_throughput(const dml_vba_vars& v, double hratio, uint32_t htaps) {
  if (hratio > 1)
    return min2(v.MaxDCHUBToPSCLThroughput,
                v.MaxPSCLToLBThroughput * hratio / ceil_g(htaps / 6.0, 1));
  return min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
}

// This list has to agree with has_chroma in dml30_perf_pipes.cpp, because the chroma throughput
// stored here is handed to the deep-sleep calculation there.
bool has_chroma(int32_t format) {
  return format == 3 || format == 4 || format == 5 || format == 10;
}

void return_bandwidth(dml_vba_vars& v, bool dcn31) {
  // The state and variant are clamped before they index the per-state tables; a maxMpcComb above 1
  // uses variant 1.
  uint32_t vl = v.VoltageLevel;
  if (vl > DML_MAX_STATES - 1) vl = DML_MAX_STATES - 1;
  const uint32_t var = v.maxMpcComb > 1 ? 1 : v.maxMpcComb;
  if (dcn31) {
    // DCN 3.1 bounds the SDP and fabric side and the DRAM side by their own
    // shares, with mode support's DCFCLK of the state and variant.
    const double q = v.HostVMEnable
                         ? v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData
                         : v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly;
    v.ReturnBW = min2(min2(v.ReturnBusWidth * v.DCFCLKState[vl][var],
                           v.FabricClockPerState[vl] * v.FabricDatapathToDCNDataReturn) *
                          v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency / 100,
                      v.DRAMSpeedPerState[vl] * v.NumberOfChannels * v.DRAMChannelWidth * q / 100);
    return;
  }
  // DCN 3.0 takes the smallest of the bus, DRAM and fabric limits and applies one percentage to
  // it: limits of 64000, 50000 and 60000 at 80 percent give a ReturnBW of 40000. The reference
  // means the unscaled minimum also replaces the table entry of this state and variant.
  double& ideal = v.IdealSDPPortBandwidthPerState[vl][var];
  ideal = min2(min2(v.ReturnBusWidth * v.DCFCLK,
                    v.DRAMSpeedPerState[vl] * v.NumberOfChannels * v.DRAMChannelWidth),
               v.FabricClockPerState[vl] * v.FabricDatapathToDCNDataReturn);
  const double pct =
      v.HostVMEnable
          ? v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData
          : v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly;
  v.ReturnBW = ideal * pct / 100;
}

// Finds the clock each plane would need if a single DPP handled it; dpp_clocks later divides it by
// the real DPP count. The Luma and Chroma scalars are working values that each plane overwrites,
// so only the per-plane array is meaningful afterwards.
void single_dpp_clocks(dml_vba_vars& v, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    const double p = v.PixelClock[k];
    v.PSCL_THROUGHPUT_LUMA[k] = pscl_throughput(v, v.HRatio[k], v.htaps[k]);
    v.DPPCLKUsingSingleDPPLuma =
        p * max2(v.vtaps[k] / 6.0 * min2(1, v.HRatio[k]),
                 max2(v.HRatio[k] * v.VRatio[k] / v.PSCL_THROUGHPUT_LUMA[k], 1));
    // More than six taps in either direction demand at least twice the pixel clock. At p = 594,
    // ratio 1 and 8 vertical taps, 8 / 6 * 594 = 792 is raised to 1188.
    if ((v.htaps[k] > 6 || v.vtaps[k] > 6) && v.DPPCLKUsingSingleDPPLuma < 2 * p)
      v.DPPCLKUsingSingleDPPLuma = 2 * p;

    if (!has_chroma(v.SourcePixelFormat[k])) {
      v.PSCL_THROUGHPUT_CHROMA[k] = 0;
      v.DPPCLKUsingSingleDPP[k] = v.DPPCLKUsingSingleDPPLuma;
      continue;
    }
    v.PSCL_THROUGHPUT_CHROMA[k] = pscl_throughput(v, v.HRatioChroma[k], v.HTAPsChroma[k]);
    v.DPPCLKUsingSingleDPPChroma =
        p * max2(max2(v.VTAPsChroma[k] / 6.0 * min2(1, v.HRatioChroma[k]),
                      v.HRatioChroma[k] * v.VRatioChroma[k] / v.PSCL_THROUGHPUT_CHROMA[k]),
                 1);
    if ((v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6) && v.DPPCLKUsingSingleDPPChroma < 2 * p)
      v.DPPCLKUsingSingleDPPChroma = 2 * p;
    v.DPPCLKUsingSingleDPP[k] = max2(v.DPPCLKUsingSingleDPPLuma, v.DPPCLKUsingSingleDPPChroma);
  }
}

double odm_fraction(uint32_t odm) { return odm == 2 ? 0.25 : odm == 1 ? 0.5 : 1; }

// Raises the two DISPCLK candidates to the largest need of any stream, then rounds and limits
// them. Both fields accumulate through max2, so dml30_perf_clocks must zero them first.
void display_clock(dml_vba_vars& v, uint32_t n, uint32_t last_state, bool dcn31) {
  const double ds = 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
  const double ramp = 1 + v.DISPCLKRampingMargin / 100;
  for (uint32_t k = 0; k < n; ++k) {
    // Only the plane that owns a timing counts; planes blended into it add no pixel rate. A pixel
    // clock of 594 with 0.5 percent spreading and a 1 percent ramping margin needs about 597
    // without ramping and 602.9 with it.
    if (v.BlendingAndTiming[k] != k) continue;
    const double f = odm_fraction(v.ODMCombineEnabled[k]);
    v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, v.PixelClock[k] * f * ds * ramp);
    v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, f * v.PixelClock[k] * ds);
  }
  // The writeback clock enters as it is, without the spreading or ramping factors, so
  // WritebackDISPCLK must be final by now.
  v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, v.WritebackDISPCLK);
  v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, v.WritebackDISPCLK);

  const double vco = v.DISPCLKDPPCLKVCOSpeed;
  if (vco == 0) {
    // The flags are static, so each generation warns once for the lifetime of the driver and not
    // once per calculation. Execution continues with unrounded clocks.
    static bool warned;
    static bool warned31;
    bool& w = dcn31 ? warned31 : warned;
    if (!w) {
      w = true;
      if (dcn31)
        warn_at("drivers/gpu/drm/dov/display/dc/dml/dcn31/display_mode_vba_31", 2179, 9, nullptr);
      else
        warn_at("drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30", 2051, 9, nullptr);
    }
  }
  v.DISPCLKWithRampingRoundedToDFSGranularity = round_up_to_step(vco, v.DISPCLKWithRamping);
  v.DISPCLKWithoutRampingRoundedToDFSGranularity = round_up_to_step(vco, v.DISPCLKWithoutRamping);
  v.MaxDispclkRoundedToDFSGranularity = round_down_to_step(vco, v.MaxDispclk[last_state]);
  // The ramping margin is given up before the clock itself. With a maximum of 1200, candidates of
  // 1100 and 1250 yield 1200. If even the candidate without ramping is above the maximum, it is
  // used anyway, so DISPCLK can exceed the limit and no error is reported here.
  if (v.DISPCLKWithoutRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.DISPCLKWithoutRampingRoundedToDFSGranularity;
  else if (v.DISPCLKWithRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.MaxDispclkRoundedToDFSGranularity;
  else
    v.DISPCLK_calculated = v.DISPCLKWithRampingRoundedToDFSGranularity;
  v.DISPCLK = v.DISPCLK_calculated;
}

void dpp_clocks(dml_vba_vars& v, uint32_t n, bool dcn31) {
  const double ds = 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
  for (uint32_t k = 0; k < n; ++k) {
    // A plane without DPPs needs no clock (and is not divided by 0).
    v.DPPCLK_calculated[k] =
        v.DPPPerPlane[k] == 0 ? 0 : v.DPPCLKUsingSingleDPP[k] / v.DPPPerPlane[k] * ds;
    v.GlobalDPPCLK = max2(v.GlobalDPPCLK, v.DPPCLK_calculated[k]);
  }
  // The global clock has to be rounded before the next loop, since the per-plane steps are
  // fractions of the rounded value. With a global clock of 1200, a plane needing 500 gets
  // ceil(106.25) = 107 steps, or about 503.5.
  v.GlobalDPPCLK = round_up_to_step(v.DISPCLKDPPCLKVCOSpeed, v.GlobalDPPCLK);
  for (uint32_t k = 0; k < n; ++k) {
    // Each DPP clock is the next 1/255 step of the global clock; with no
    // global clock there is nothing to divide.
    if (v.GlobalDPPCLK > 0)
      v.DPPCLK_calculated[k] =
          v.GlobalDPPCLK / 255 * ceil_g(v.DPPCLK_calculated[k] * 255 / v.GlobalDPPCLK, 1);
    if (!dcn31) v.DPPCLK[k] = v.DPPCLK_calculated[k];
  }
  // DCN 3.1 takes the DPP clocks over once the whole rounding is done.
  if (dcn31)
    for (uint32_t k = 0; k < n; ++k) v.DPPCLK[k] = v.DPPCLK_calculated[k];
}

}  // namespace

// Each entry is reset and recomputed from the configuration, so the function can be run again, as
// dml30_perf_pipe_bandwidth does. Planes that own no timing or have DSC off keep 0.
void dml30_perf_dsc_clocks(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = plane_count(v);
  for (uint32_t k = 0; k < n; ++k) {
    v.DSCCLK_calculated[k] = 0;
    if (v.BlendingAndTiming[k] != k || !v.DSCEnabled[k]) continue;
    v.DSCFormatFactor = (v.OutputFormat[k] == 1 || v.OutputFormat[k] == 2) ? 2 : 1;
    const double d = v.ODMCombineEnabled[k] == 2 ? 12 : v.ODMCombineEnabled[k] == 1 ? 6 : 3;
    // The spreading divides by one minus its share here, while DISPCLK multiplies by one plus it.
    // A back-end clock of 594 without ODM, with format factor 1 and 0.5 percent spreading, gives
    // 198 / 0.995, about 199.
    v.DSCCLK_calculated[k] = v.PixelClockBackEnd[k] / d / v.DSCFormatFactor /
                             (1 - v.DISPCLKDPPCLKDSCCLKDownSpreading / 100);
  }
}

void dml30_perf_clocks(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = plane_count(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);
  // Guards against an unsigned wrap when no state is defined; entry 0 then supplies the maximum
  // DISPCLK.
  const uint32_t last = states == 0 ? 0 : states - 1;

  // These four fields only ever grow through max2 below. Without the reset, a larger value from an
  // earlier calculation would survive.
  v.WritebackDISPCLK = 0;
  v.DISPCLKWithRamping = 0;
  v.DISPCLKWithoutRamping = 0;
  v.GlobalDPPCLK = 0;

  const bool dcn31 = dml30_perf_is_dcn31(mode_lib);
  return_bandwidth(v, dcn31);

  // This loop must finish before display_clock, which folds the result into DISPCLK. Several
  // writeback planes are covered by the most demanding one, not by their sum.
  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    v.WritebackDISPCLK = max2(
        v.WritebackDISPCLK,
        dml30_calculate_writeback_dispclk(
            v.WritebackPixelFormat[k], v.PixelClock[k], v.WritebackHRatio[k], v.WritebackVRatio[k],
            static_cast<uint32_t>(v.WritebackLumaHTaps[k]),
            static_cast<uint32_t>(v.WritebackLumaVTaps[k]), v.WritebackSourceWidth[k],
            static_cast<uint32_t>(dcn_bw_trunc_i32(v.WritebackDestinationWidth[k])), v.HTotal[k],
            static_cast<double>(dcn_bw_trunc_i32(v.WritebackLineBufferSize))));
  }

  // The single-DPP clocks come before dpp_clocks, which divides them among the DPPs of each plane.
  single_dpp_clocks(v, n);
  display_clock(v, n, last, dcn31);
  dpp_clocks(v, n, dcn31);
  dml30_perf_dsc_clocks(mode_lib);
}

}  // namespace orv

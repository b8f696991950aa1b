// DCN 3.0 mode support: the order of the stages, the verdict of every
// voltage state and split variant, and the choice of the lowest state that
// supports the configuration.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

uint32_t dml30_ms_num_states(const display_mode_lib* mode_lib) {
  const uint32_t n = mode_lib->soc.num_states;
  return n > DML_MAX_STATES - 1 ? DML_MAX_STATES - 1 : n;
}

void dml30_ms_verdict(display_mode_lib* mode_lib, bool writeback_units_enough,
                      bool viewport_exceeds_surface) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t states = dml30_ms_num_states(mode_lib);
  uint32_t n = v.NumberOfActivePlanes;
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;
  const bool flip_needed = v.HostVMEnable || v.ImmediateFlipRequirement[0] == 1;

  for (int32_t i = static_cast<int32_t>(states) - 1; i >= 0; --i) {
    for (uint32_t j = 0; j < 2; ++j) {
      v.ModeSupport[i][j] =
          v.ScaleRatioAndTapsSupport && v.SourceFormatPixelAndScanSupport &&
          v.ViewportSizeSupportByVariant[i][j] && v.DIOSupport[i] &&
          v.ODMCombine4To1SupportCheckOK[i] && !v.NotEnoughDSCUnits[i] &&
          v.ROBSupportByVariant[i][j] && v.DISPCLK_DPPCLK_Support[i][j] &&
          v.TotalAvailablePipesSupport[i][j] && writeback_units_enough &&
          v.WritebackLatencySupport && v.WritebackScaleRatioAndTapsSupport && v.PitchSupport &&
          !viewport_exceeds_surface && v.PrefetchSupported[i][j] &&
          v.DynamicMetadataSupported[i][j] && v.TotalVerticalActiveBandwidthSupportByVariant[i][j] &&
          v.VRatioInPrefetchSupported[i][j] && v.PTEBufferSizeNotExceeded[i][j] &&
          !v.NonsupportedDSCInputBPC && (!flip_needed || v.ImmediateFlipSupportedForState[i][j]);
    }
  }

  dml30_ms_choose_state(mode_lib);
}

void dml30_ms_choose_state(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t states = dml30_ms_num_states(mode_lib);
  uint32_t n = v.NumberOfActivePlanes;
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;

  // The lowest supported state wins; with none, the level is one past the
  // last state.  A state supported with both variants takes variant 1.
  uint32_t level = states;
  bool supported = false;
  uint32_t variant = 0;
  for (int32_t i = static_cast<int32_t>(states) - 1; i >= 0; --i) {
    if (v.ModeSupport[i][0] || v.ModeSupport[i][1]) {
      level = static_cast<uint32_t>(i);
      supported = true;
      variant = v.ModeSupport[i][1] ? 1 : 0;
    }
  }
  v.VoltageLevel = level;
  v.ModeIsSupported = supported;
  v.maxMpcComb = variant;

  // Past the last state nothing was computed: no pipes, no split, no flip,
  // no DCFCLK and no return bandwidth, whatever an earlier run with more
  // states left there.  The SoC clocks come from the bounding box's entry.
  if (supported) {
    v.ImmediateFlipSupport = v.ImmediateFlipSupportedForState[level][variant];
    for (uint32_t k = 0; k < n; ++k) {
      v.MPCCombineEnable[k] = v.MPCCombine[level][variant][k];
      v.DPPPerPlane[k] = v.NoOfDPP[level][variant][k];
    }
    v.DCFCLK = v.DCFCLKState[level][variant];
    v.ReturnBW = v.ReturnBWPerState[level][variant];
  } else {
    v.ImmediateFlipSupport = false;
    for (uint32_t k = 0; k < n; ++k) {
      v.MPCCombineEnable[k] = false;
      v.DPPPerPlane[k] = 0;
    }
    v.DCFCLK = 0;
    v.ReturnBW = 0;
  }
  v.DRAMSpeed = v.DRAMSpeedPerState[level];
  v.FabricClock = v.FabricClockPerState[level];
  v.SOCCLK = v.SOCCLKPerState[level];
}

void dml30_mode_support(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;

  dml_calculate_min_and_max_prefetch_mode(v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank,
                                          &v.MinPrefetchMode, &v.MaxPrefetchMode);
  dml30_ms_scaler_and_surface_checks(mode_lib);
  const bool writeback_units_enough = dml30_mode_support_bandwidth_and_writeback(mode_lib);
  dml30_ms_clocks_and_pipes(mode_lib);
  dml30_ms_dsc_input_check(mode_lib);
  dml30_ms_output_and_dsc(mode_lib);
  dml30_ms_sizing(mode_lib);
  dml30_ms_return_bandwidth(mode_lib);
  dml30_ms_prefetch_flip_and_watermarks(mode_lib);
  const bool viewport_exceeds_surface = dml30_ms_final_plane_checks(mode_lib);
  dml30_ms_verdict(mode_lib, writeback_units_enough, viewport_exceeds_surface);
}

}  // namespace orv

// DCN 3.1 mode support: the DCN 3.0 stage order with the DCN 3.1 stages
// (plane checks, clocks and pipes, output and link capacity, sizing, return
// bandwidth, prefetch, flip and watermarks), the whole-run output flags, and
// the verdict and choice of state.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Every loop in this file takes its bound from here, so a plane count above DML_MAX_PLANES cannot
// run past the per-plane arrays. With no active planes the loops do nothing and the checks pass.
uint32_t active_planes(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

// An output that drives a link: DisplayPort, HDMI or embedded DisplayPort.
bool link_output(int32_t type) { return type == 0 || type == 1 || type == 3; }

}  // namespace

// The flag lives in the library's state between runs, so it is cleared before the scan. Planes are
// judged whether or not they use DSC, and one bad depth sets the flag, which then rejects every
// state in the verdict.
void dml31_ms_dsc_input_check(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  v.NonsupportedDSCInputBPC = false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t bpc = v.DSCInputBitPerComponent[k];
    // With a maximum of 10, depths 8 and 10 pass, 12 fails on the limit, and 9 or 0 fails whatever
    // the limit is.
    if ((bpc != 8 && bpc != 10 && bpc != 12) || bpc > v.MaximumDSCBitsPerComponent)
      v.NonsupportedDSCInputBPC = true;
  }
}

// A viewport exactly as large as its luma surface passes; one pixel more in either direction
// fails. The answer depends on no clock state, so the verdict applies it to all of them.
bool dml31_ms_viewport_exceeds_surface(const display_mode_lib* mode_lib) {
  const dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  for (uint32_t k = 0; k < n; ++k)
    if (v.ViewportWidth[k] > v.SurfaceWidthY[k] || v.ViewportHeight[k] > v.SurfaceHeightY[k])
      return true;
  return false;
}

// Two results leave here: LinkCapacitySupport says for each state whether its links can carry the
// outputs, while the return value covers the faults that no choice of state can cure.
bool dml31_ms_link_capacity(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);

  for (uint32_t i = 0; i < states; ++i) {
    v.LinkCapacitySupport[i] = true;
    // Only a plane whose BlendingAndTiming entry is its own index is judged, so planes blended
    // into another one's timing do not count its output again. A bit depth of 0 on a link output
    // fails the state; other output types cannot fail it.
    for (uint32_t k = 0; k < n; ++k)
      if (v.BlendingAndTiming[k] == k && link_output(v.Output[k]) &&
          v.OutputBppPerState[i][k] == 0)
        v.LinkCapacitySupport[i] = false;
  }

  // Formed once for the run: either fails every state.
  bool interlaced_420 = false;
  bool dsc422_unsupported = false;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BlendingAndTiming[k] != k || !link_output(v.Output[k])) continue;
    // Format 1 is handled as 4:2:0 and format 2 as 4:2:2. Interlaced 4:2:0 fails only when the OPP
    // does the interlacing, and 4:2:2 only when DSC is on without native support.
    if (v.OutputFormat[k] == 1 && v.Interlace[k] && v.ProgressiveToInterlaceUnitInOPP)
      interlaced_420 = true;
    if (v.OutputFormat[k] == 2 && v.DSCEnable[k] && !v.DSC422NativeSupport)
      dsc422_unsupported = true;
  }
  return !interlaced_420 && !dsc422_unsupported;
}

// A state variant is supported only if every term holds, and the terms have three scopes: the
// whole run, one state [i], or one state and variant [i][j]. A whole-run failure therefore clears
// the complete ModeSupport table.
void dml31_ms_verdict(display_mode_lib* mode_lib, bool writeback_units_enough,
                      bool viewport_exceeds_surface, bool output_flags_ok,
                      bool output_width_ok) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t states = dml30_ms_num_states(mode_lib);
  // When neither condition holds, missing immediate flip support does not reject a state. The
  // requirement is read from entry 0 alone.
  const bool flip_needed = v.HostVMEnable || v.ImmediateFlipRequirement[0] == 1;

  // The index is signed because an unsigned one would never drop below zero and end the loop. With
  // no states it starts at -1 and nothing is written.
  for (int32_t i = static_cast<int32_t>(states) - 1; i >= 0; --i) {
    for (uint32_t j = 0; j < 2; ++j) {
      v.ModeSupport[i][j] =
          v.ScaleRatioAndTapsSupport && v.SourceFormatPixelAndScanSupport &&
          v.ViewportSizeSupportByVariant[i][j] && v.LinkCapacitySupport[i] && output_flags_ok &&
          v.ODMCombine4To1SupportCheckOK[i] && !v.NotEnoughDSCUnits[i] &&
          v.ROBSupportByVariant[i][j] && v.DISPCLK_DPPCLK_Support[i][j] &&
          v.TotalAvailablePipesSupport[i][j] && writeback_units_enough &&
          v.WritebackLatencySupport && v.WritebackScaleRatioAndTapsSupport && v.PitchSupport &&
          !viewport_exceeds_surface && v.PrefetchSupported[i][j] &&
          v.DynamicMetadataSupported[i][j] && v.TotalVerticalActiveBandwidthSupportByVariant[i][j] &&
          v.VRatioInPrefetchSupported[i][j] && v.PTEBufferSizeNotExceeded[i][j] &&
          !v.NonsupportedDSCInputBPC && (!flip_needed || v.ImmediateFlipSupportedForState[i][j]) &&
          output_width_ok;
    }
  }
  // The choice comes after the loop, when ModeSupport is complete for both variants of each state.
  dml30_ms_choose_state(mode_lib);
}

// The stages communicate through the shared vba state, so their order matters. Results that have
// no field there are held in local flags until the verdict takes them.
void dml31_mode_support(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;

  dml_calculate_min_and_max_prefetch_mode(v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank,
                                          &v.MinPrefetchMode, &v.MaxPrefetchMode);
  dml30_ms_scaler_and_surface_checks(mode_lib);
  const bool writeback_units_enough = dml30_mode_support_bandwidth_and_writeback(mode_lib);
  // The clocks stage receives this by pointer and the prefetch stage later takes the value, so the
  // first must run before the second.
  bool no_chroma = true;
  const bool output_width_ok = dml31_ms_clocks_and_pipes(mode_lib, &no_chroma);
  dml31_ms_dsc_input_check(mode_lib);
  dml31_ms_output_and_dsc(mode_lib);
  const bool output_flags_ok = dml31_ms_link_capacity(mode_lib);
  dml31_ms_sizing(mode_lib);
  dml31_ms_return_bandwidth(mode_lib);
  dml31_ms_prefetch_flip_and_watermarks(mode_lib, no_chroma);
  dml30_ms_final_plane_checks(mode_lib);
  const bool viewport_exceeds_surface = dml31_ms_viewport_exceeds_surface(mode_lib);
  dml31_ms_verdict(mode_lib, writeback_units_enough, viewport_exceeds_surface, output_flags_ok,
                   output_width_ok);
}

}  // namespace orv

// DCN 3.0 mode support, the checks of each plane's own parameters: scaler
// ratios and taps, tiling, format and scan, the DSC input depth, and at the
// end the PTE buffer per state, the pitches and the viewports.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}

uint32_t active_planes(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

// Formats of one plane (no chroma plane to check).
bool single_plane(int32_t f) { return f == 0 || f == 1 || f == 2 || f == 8 || f == 9; }

bool taps_ok(uint32_t htaps, uint32_t vtaps) {
  return vtaps >= 1 && vtaps <= 8 && htaps >= 1 && htaps <= 8 && !(htaps > 1 && htaps % 2 == 1);
}

}  // namespace

void dml30_ms_scaler_and_surface_checks(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);

  v.ScaleRatioAndTapsSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    bool ok = true;
    if (!v.ScalerEnabled[k]) {
      if (!(single_plane(f) || f == 10) || v.HRatio[k] != 1.0 || v.htaps[k] != 1 ||
          v.VRatio[k] != 1.0 || v.vtaps[k] != 1)
        ok = false;
    } else if (!taps_ok(v.htaps[k], v.vtaps[k])) {
      ok = false;
    }
    if (v.HRatio[k] > v.MaxHSCLRatio || v.VRatio[k] > v.MaxVSCLRatio ||
        v.HRatio[k] > v.htaps[k] || v.VRatio[k] > v.vtaps[k])
      ok = false;
    if (!single_plane(f) &&
        (!taps_ok(v.HTAPsChroma[k], v.VTAPsChroma[k]) || v.HRatioChroma[k] > v.MaxHSCLRatio ||
         v.VRatioChroma[k] > v.MaxVSCLRatio || v.HRatioChroma[k] > v.HTAPsChroma[k] ||
         v.VRatioChroma[k] > v.VTAPsChroma[k]))
      ok = false;
    if (!ok) v.ScaleRatioAndTapsSupport = false;
  }

  v.SourceFormatPixelAndScanSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t t = v.SurfaceTiling[k];
    if ((t == 0 && (v.SourceScan[k] == 1 || v.DCCEnable[k])) ||
        ((t == 10 || t == 18 || t == 26) && v.SourcePixelFormat[k] != 2))
      v.SourceFormatPixelAndScanSupport = false;
  }
}

void dml30_ms_dsc_input_check(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  v.NonsupportedDSCInputBPC = false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t bpc = v.DSCInputBitPerComponent[k];
    if (bpc != 8 && bpc != 10 && bpc != 12) v.NonsupportedDSCInputBPC = true;
  }
}

bool dml30_ms_final_plane_checks(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);

  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      v.PTEBufferSizeNotExceeded[i][j] = true;
      for (uint32_t k = 0; k < n; ++k)
        if (!v.PTEBufferSizeNotExceededY[i][j][k] || !v.PTEBufferSizeNotExceededC[i][j][k])
          v.PTEBufferSizeNotExceeded[i][j] = false;
    }
  }

  // The macro tile widths are those of the last state and variant sized.
  v.PitchSupport = true;
  for (uint32_t k = 0; k < n; ++k) {
    v.AlignedYPitch[k] = ceil_g(max2(v.PitchY[k], v.SurfaceWidthY[k]), v.MacroTileWidthY[k]);
    v.AlignedDCCMetaPitch[k] =
        v.DCCEnable[k] ? ceil_g(max2(v.DCCMetaPitchY[k], v.SurfaceWidthY[k]),
                                64.0 * v.Read256BlockWidthY[k])
                       : v.DCCMetaPitchY[k];
    if (single_plane(v.SourcePixelFormat[k])) {
      v.AlignedCPitch[k] = v.PitchC[k];
      v.AlignedDCCMetaPitchC[k] = v.DCCMetaPitchC[k];
    } else {
      v.AlignedCPitch[k] = ceil_g(max2(v.PitchC[k], v.SurfaceWidthC[k]), v.MacroTileWidthC[k]);
      v.AlignedDCCMetaPitchC[k] =
          v.DCCEnable[k] ? ceil_g(max2(v.DCCMetaPitchC[k], v.SurfaceWidthC[k]),
                                  64.0 * v.Read256BlockWidthC[k])
                         : v.DCCMetaPitchC[k];
    }
    if (v.PitchY[k] < v.AlignedYPitch[k] || v.PitchC[k] < v.AlignedCPitch[k] ||
        v.DCCMetaPitchY[k] < v.AlignedDCCMetaPitch[k] ||
        v.DCCMetaPitchC[k] < v.AlignedDCCMetaPitchC[k])
      v.PitchSupport = false;
  }

  bool exceeds = false;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.ViewportWidth[k] > v.SurfaceWidthY[k] || v.ViewportHeight[k] > v.SurfaceHeightY[k])
      exceeds = true;
    if (!single_plane(v.SourcePixelFormat[k]) &&
        (v.ViewportWidthChroma[k] > v.SurfaceWidthC[k] ||
         v.ViewportHeightChroma[k] > v.SurfaceHeightC[k]))
      exceeds = true;
  }
  return exceeds;
}

}  // namespace orv

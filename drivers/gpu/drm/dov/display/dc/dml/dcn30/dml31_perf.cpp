// DCN 3.1 performance calculation: the DCN 3.0 stages, each with its DCN
// 3.1 differences chosen by the library's project, and between the DCC
// configuration and the stutter stage the VStartup adjustment, which moves
// every plane's VStartup to the largest its blank allows.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

void dml31_perf_vstartup_adjust(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n =
      v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
  uint32_t vl = v.VoltageLevel;
  if (vl > DML_MAX_STATES - 1) vl = DML_MAX_STATES - 1;

  for (uint32_t k = 0; k < n; ++k) {
    const double line_time = v.HTotal[k] / v.PixelClock[k];
    // The prefetch was settled for a smaller VStartup; the lines gained
    // are time the plane has in hand.
    const double margin =
        (static_cast<double>(v.MaxVStartupLines[k]) - v.VStartup[k]) * v.HTotal[k] /
        v.PixelClock[k];
    v.MinTTUVBlank[k] += margin;
    v.Tdmdl[k] += margin;
    if (v.DynamicMetadataEnable[k] && v.DynamicMetadataVMEnabled) v.Tdmdl_vm[k] += margin;

    // Interlaced timing that the OPP does not convert counts field lines.
    const bool interlace = v.Interlace[k] && !v.ProgressiveToInterlaceUnitInOPP;
    const double vtotal = v.VTotal[k], vfront = v.VFrontPorch[k];
    const double total =
        interlace ? dcn_bw_floor_to_granularity(static_cast<float>((vtotal - vfront) * 0.5), 1)
                  : vtotal;
    const double writeback_lines = dcn_bw_max(
        1, static_cast<float>(dcn_bw_ceil_to_granularity(
               static_cast<float>(v.WritebackDelay[vl][k] / line_time), 1)));
    const double setup_quarters =
        dcn_bw_floor_to_granularity(static_cast<float>(4 * v.TSetup[k] / line_time), 1) * 0.25;
    v.MIN_DST_Y_NEXT_START[k] = static_cast<uint32_t>(
        dcn_bw_trunc_i32((total - vfront) + writeback_lines + setup_quarters));

    v.VStartup[k] = interlace ? 2 * v.MaxVStartupLines[k] : v.MaxVStartupLines[k];

    double room = static_cast<double>(static_cast<int32_t>(v.VTotal[k] - v.VActive[k] -
                                                           v.VFrontPorch[k] - v.VStartup[k]));
    if (interlace) room = dcn_bw_floor_to_granularity(static_cast<float>(room * 0.5), 1);
    v.VREADY_AT_OR_AFTER_VSYNC[k] =
        (v.VUpdateOffsetPix[k] + v.VUpdateWidthPix[k] + v.VReadyOffsetPix[k]) / v.HTotal[k] <=
        room;
  }
}

void dml31_calculate_performance(display_mode_lib* mode_lib) {
  dml30_perf_clocks(mode_lib);
  dml30_perf_pipe_bandwidth(mode_lib);
  dml30_perf_prefetch(mode_lib);
  dml30_perf_watermarks(mode_lib);
  dml30_perf_dcc(mode_lib);
  dml31_perf_vstartup_adjust(mode_lib);
  dml30_perf_stutter(mode_lib);
}

}  // namespace orv

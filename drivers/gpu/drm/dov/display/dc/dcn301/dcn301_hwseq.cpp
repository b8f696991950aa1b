// DCN 3.01 hardware-sequencer construct: the DCN 3.0 tables with the slots
// in which DCN 3.01 differs.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

void dcn301_hw_sequencer_construct(dc* dc) {
  dc->hwss = {};
  if (dc->hwseq) dc->hwseq->funcs = {};
  dcn30_hw_sequencer_construct(dc);

  hw_sequencer_funcs& f = dc->hwss;
  f.hardware_release = nullptr;
  f.edp_wait_for_T12 = nullptr;
  // DCN 3.01 starts with the DCN 1.0 cold start in every environment.
  f.init_hw = dcn10_init_hw;
  f.power_down_on_boot = dcn10_power_down_on_boot;
  f.edp_backlight_control = nullptr;
  f.optimize_pwr_state = dcn21_optimize_pwr_state;
  f.exit_optimized_pwr_state = dcn21_exit_optimized_pwr_state;
  f.apply_idle_power_optimizations = nullptr;
  f.does_plane_fit_in_mall = nullptr;

  // The DCN 3.0 construct empties the pipe start-up in the emulation
  // environment; DCN 3.01 keeps it.
  if (dc->hwseq) dc->hwseq->funcs.init_pipes = dcn10_init_pipes;
}

}  // namespace orv

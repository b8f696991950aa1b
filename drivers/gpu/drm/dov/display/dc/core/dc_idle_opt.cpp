// Idle power optimisations of the display engine: the deepest idle state
// is left before programming and prepared afterwards; the optimisations
// themselves are switched through the sequencer and the last accepted
// choice is remembered so that repeating it costs nothing.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"

namespace orv {

void dc_z10_restore(const dc* dc) {
  if (dc && dc->hwss.idle_state_restore) dc->hwss.idle_state_restore(const_cast<struct dc*>(dc));
}

void dc_z10_save_init(dc* dc) {
  if (dc && dc->hwss.idle_state_save_init) dc->hwss.idle_state_save_init(dc);
}

void dc_allow_idle_optimizations(dc* dc, bool allow) {
  if (!dc || dc->debug.disable_idle_power_optimizations) return;
  clk_mgr* clk = dc->clk_mgr;
  if (clk && clk->funcs && clk->funcs->is_smu_present && !clk->funcs->is_smu_present(clk)) return;
  if (allow == dc->idle_optimizations_allowed) return;
  if (dc->hwss.apply_idle_power_optimizations && clk && dc->hwss.apply_idle_power_optimizations(dc, allow))
    dc->idle_optimizations_allowed = allow;
}

}  // namespace orv

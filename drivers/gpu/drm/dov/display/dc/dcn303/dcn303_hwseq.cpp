// The DCN 3.03 hardware sequencer: the DCN 3.0 one; the engine has no
// power-gate registers, so every gating request is a no-op.
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"

namespace orv {

void dcn303_hw_sequencer_construct(dc* dc) {
  dcn30_hw_sequencer_construct(dc);
  if (!dc->hwseq) return;
  dc->hwseq->funcs.enable_power_gating_plane = dcn303_enable_power_gating_plane;
  dc->hwseq->funcs.dpp_pg_control = dcn303_dpp_pg_control;
  dc->hwseq->funcs.hubp_pg_control = dcn303_hubp_pg_control;
  dc->hwseq->funcs.dsc_pg_control = dcn303_dsc_pg_control;
}

void dcn303_enable_power_gating_plane(dce_hwseq*, bool) {}
void dcn303_dpp_pg_control(dce_hwseq*, unsigned int, bool) {}
void dcn303_hubp_pg_control(dce_hwseq*, unsigned int, bool) {}
void dcn303_dsc_pg_control(dce_hwseq*, unsigned int, bool) {}

}  // namespace orv

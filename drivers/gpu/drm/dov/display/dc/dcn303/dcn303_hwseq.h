// The DCN 3.03 hardware sequencer: the DCN 3.0 tables without power gating
// (the engine has no power-gate registers), so its gating operations do
// nothing.  Every operation runs under the display manager's Display Core
// lock, never in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"

namespace orv {

// The DCN 3.0 construct, then the four gating slots that return at once.
void dcn303_hw_sequencer_construct(dc* dc);
void dcn303_enable_power_gating_plane(dce_hwseq* hws, bool enable);
void dcn303_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on);
void dcn303_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on);
void dcn303_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on);

}  // namespace orv

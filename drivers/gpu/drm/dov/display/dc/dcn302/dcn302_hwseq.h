// The DCN 3.02 hardware sequencer: the DCN 3.0 tables with power gating for
// the engine's five pipes and five DSC blocks.  Every operation runs under
// the display manager's Display Core lock, never in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"

namespace orv {

// The DCN 3.0 construct, then the three power-gate slots of this engine.
void dcn302_hw_sequencer_construct(dc* dc);
// Power one DPP, HUBP or DSC domain (instances 0 to 4) up or down and wait
// (bounded) for its power state; a larger instance is traced and ignored.
void dcn302_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on);
void dcn302_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on);
void dcn302_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on);

}  // namespace orv

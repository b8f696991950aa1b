// DCN 3.1 output timing controller: the DCN 3.0 timing generator with its
// own start and stop (a disable point at the frame end, and an immediate
// stop), DRR with a mid-frame vertical total, and ODM combine that picks
// the line-buffer memories by segment width.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_optc.h"

namespace orv {

// The register record of OTG `inst` (0 to 3) and the shared field records
// of DCN 3.1.
void dcn31_optc_regs_init(dcn_optc_registers* regs, u32 seg2, u32 inst);
void dcn31_optc_shift_mask_init(dcn_optc_shift* shift, dcn_optc_mask* mask);

// Installs the DCN 3.1 table and the timing limits; context, instance and
// the three records are stored by the pool before.
void dcn31_timing_generator_init(optc* optc1);

bool optc31_enable_crtc(timing_generator* tg);
bool optc31_disable_crtc(timing_generator* tg);
bool optc31_immediate_disable_crtc(timing_generator* tg);
void optc31_set_drr(timing_generator* tg, const drr_params* params);
void optc31_set_odm_combine(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing);

}  // namespace orv

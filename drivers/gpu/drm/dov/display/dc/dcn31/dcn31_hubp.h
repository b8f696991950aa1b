// DCN 3.1 display hub pipe: the DCN 3.0 pipe with the unbounded-request
// control and the pipe-control bit in the field the DCN 3.1 layout gives
// it.  The DCN 3.1 pool creates one per pipe.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubp.h"

namespace orv {

using dcn31_hubp = dcn30_hubp;

// The register record of DCN 3.1 HUBP `inst` in segment `seg2`, and the
// shared field records (the DCN 3.0 fields with the DCN 3.1 changes).
void dcn31_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst);
void dcn31_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask);

// The DCN 3.0 construct with the DCN 3.1 table.  Always true.
bool hubp31_construct(dcn31_hubp* hubp31, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                      const dcn_hubp_shift* shift, const dcn_hubp_mask* mask);

void hubp31_set_unbounded_requesting(hubp* h, bool enable);
// Writes the low bit of `value` into the DCN 3.1 pipe-control field.
void hubp31_set_pipe_control_bit(hubp* h, bool value);

// The constant DCN 3.1 records of pipe `inst` (0-3), for the pool.
const dcn_hubp_registers* dcn31_hubp_regs(u32 inst);
const dcn_hubp_shift* dcn31_hubp_shift();
const dcn_hubp_mask* dcn31_hubp_mask();

}  // namespace orv

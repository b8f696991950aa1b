// DCN 3.01 hub arbiter: the DCN 3.0 arbiter with the DCN 2.1 system
// context (apertures, VMID 0 page table and DCHVM start; it answers the
// arbiter's VMID count, which the pool sets to 16) and no set-A watermark
// copy at start-up.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"

namespace orv {

extern const hubbub_funcs hubbub301_funcs;

// Installs the DCN 3.01 table, ctx and records, p-state test index 11 and
// the 184 KB DET; the pool fills the VMID objects and their count after.
void hubbub301_construct(dcn30_hubbub* hubbub3, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                         const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask);

}  // namespace orv

// DCN 3.0 display clock generator: the DCN 2.0 DCCG with the DCN 3.0
// register records and its own operations table (the six DCN 2.0
// operations; no DTB, PHY symbol-clock or audio DTB slots).  The pool
// releases it with dccg2_destroy.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"

namespace orv {

void dcn30_dccg_regs_init(dccg_registers* regs, u32 seg2);
void dcn30_dccg_shift_mask_init(dccg_shift* shift, dccg_mask* mask);

// A zeroed DCCG on the records, or none (with the break-to-debugger trace)
// when memory is exhausted.  May sleep (allocates).
dccg* dccg30_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                    const dccg_mask* dccg_mask);

}  // namespace orv

// DCN 3.01 display clock generator: the DCN 2.0 DCCG object with the
// DCN 3.01 table (the six DCN 2.0 operations; no PHY symbol clock, DTB or
// audio DTB slots).  The pool releases it with dccg2_destroy.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"

namespace orv {

extern const dccg_funcs dccg301_funcs;

// A zeroed DCCG on the records, or none (with the debug trace) when memory
// runs out.
dccg* dccg301_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                     const dccg_mask* dccg_mask);

}  // namespace orv

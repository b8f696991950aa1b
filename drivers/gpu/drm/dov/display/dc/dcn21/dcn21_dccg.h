// DCN 2.1 display clock generator: the DCN 2.0 DCCG record and operations
// with its own DPP-clock DTO programming (a phase in 10 MHz steps out of a
// modulo of the reference DPP clock in 10 MHz).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"

namespace orv {

// A zeroed DCCG on the records with the DCN 2.1 table, or none (with the
// debug trace) when memory is exhausted.  May sleep (allocates).  Released
// with dccg2_destroy.
dccg* dccg21_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                    const dccg_mask* dccg_mask);

// Programs DPP `dpp_inst`'s DTO for `req_dppclk` kHz (when the reference
// DPP clock is known) and records the request.
void dccg21_update_dpp_dto(dccg* dccg, int dpp_inst, int req_dppclk);

}  // namespace orv

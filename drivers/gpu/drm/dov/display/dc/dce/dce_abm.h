// The DMCU-based adaptive backlight management block: the ABM registers
// and the ABM and backlight commands sent through the DMCU mailbox.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"

namespace orv {

// The controller value that switches ABM off at once.
inline constexpr unsigned int ABM_CONTROLLER_OFF = 255;

abm* dce_abm_create(dc_context* ctx, const dce_abm_registers* regs, const dce_abm_shift* abm_shift,
                    const dce_abm_mask* abm_mask);
// Frees the object and clears the pool's pointer.
void dce_abm_destroy(abm** abm);
// The ABM register start-up both ABM kinds share; only the sample-rate words differ.
void dce_abm_program_registers(abm* a, u32 backlight, u32 sample_rate_reset, u32 sample_rate);

extern const abm_funcs dce_abm_funcs;

}  // namespace orv

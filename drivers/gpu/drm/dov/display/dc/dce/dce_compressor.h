// The DCE 11 frame-buffer compressor.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"

namespace orv {

// A zeroed compressor with FBC supported, the context's DCE version and
// the DCE 11 table; none when the allocation fails.  Freed with kfree.
compressor* dce110_compressor_create(dc_context* ctx);

void dce110_compressor_power_up_fbc(compressor* cp);
void dce110_compressor_enable_fbc(compressor* cp, const compressor_params* params);
void dce110_compressor_disable_fbc(compressor* cp);
void dce110_compressor_set_fbc_invalidation_triggers(compressor* cp, u32 fbc_trigger);
void dce110_compressor_program_compressed_surface_address_and_pitch(compressor* cp, const compressor_params* params);
bool dce110_compressor_is_fbc_enabled_in_hw(compressor* cp, u32* inst);

}  // namespace orv

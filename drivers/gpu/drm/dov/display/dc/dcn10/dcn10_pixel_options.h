// What the pixel-side DCN blocks read of the Display Core object: its
// debug options and the built-in output colour matrices.  Kept behind
// these accessors so the blocks name each option once.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

// Colour management left in bypass (the output gamma, the DPP's CM block).
bool dcn_pixel_cm_in_bypass(const dc_context* ctx);
// The DCN 2.0 output-gamma work-around: select the RAM at once when
// neither was in use.
bool dcn_pixel_ogam_workaround(const dc_context* ctx);
// Scale even at 1:1 (no 1-tap short cut).
bool dcn_pixel_always_scale(const dc_context* ctx);
// The widest source the scaler may downscale (0: no limit).
u32 dcn_pixel_max_downscale_src_width(const dc_context* ctx);
// Power the scaler memory down while the scaler is bypassed.
bool dcn_pixel_scl_memory_low_power(const dc_context* ctx);
// Debug borders: the recout loses 2 x (instance + 1) lines.
bool dcn_pixel_visual_confirm(const dc_context* ctx);
// Use the largest line-buffer configuration.
bool dcn_pixel_use_max_lb(const dc_context* ctx);

}  // namespace orv

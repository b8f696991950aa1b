// Small generation-independent helpers of the hardware sequencers.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"  // pipe_ctx

namespace orv {

// True for the RGB spaces, false for the YCbCr ones; an unexpected value
// logs the break-point line and counts as not RGB.
bool is_rgb_cspace(dc_color_space color_space);

// Whether the pipe, or any pipe above (below) it on its blending chain,
// scans out a visible plane.  Pipes without a plane are passed over.
bool is_upper_pipe_tree_visible(const pipe_ctx* pipe);
bool is_lower_pipe_tree_visible(const pipe_ctx* pipe);
bool is_pipe_tree_visible(const pipe_ctx* pipe);

// The three scale words of the plane's input prescale; the bias words are
// not touched.
void build_prescale_params(dc_bias_and_scale* bias_and_scale, const dc_plane_state* plane_state);

}  // namespace orv

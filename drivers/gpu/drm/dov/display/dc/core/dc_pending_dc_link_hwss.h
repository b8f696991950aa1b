// Services of the display manager that the link's hardware steps call;
// dc_pending_dc_link_hwss.cpp holds weak stand-ins until their block lands,
// when these declarations move to its header unchanged.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

struct dc_stream_state;
struct pipe_ctx;

// Writes the stream's sink DSC enable (DPCD 0x160); true when it was written.
bool dm_helpers_dp_write_dsc_enable(dc_context* ctx, const dc_stream_state* stream, bool enable);

}  // namespace orv

// Services of the DP training and link-settings blocks and of the display
// manager that the link's hardware steps call; dc_pending_dc_link_hwss.cpp
// holds weak stand-ins until their blocks land, when these declarations
// move to the blocks' headers unchanged.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

struct dc_stream_state;
struct pipe_ctx;

// Trains the link at `link_setting`, up to `attempts` runs; true on success.
bool perform_link_training_with_retries(const dc_link_settings* link_setting, bool skip_video_pattern, int attempts,
                                        pipe_ctx* pipe_ctx, signal_type signal, bool do_fallback);
// The panel mode the link's receiver is driven in.
dp_panel_mode dp_get_panel_mode(dc_link* link);
// Switches the receiver in or out of MST mode (DPCD 0x111 bit 0).
void dp_enable_mst_on_sink(dc_link* link, bool enable);
// Writes the stream's sink DSC enable (DPCD 0x160); true when it was written.
bool dm_helpers_dp_write_dsc_enable(dc_context* ctx, const dc_stream_state* stream, bool enable);

}  // namespace orv

// Services of the display manager that the stream enable and disable call;
// dc_pending_dc_link_stream.cpp holds stand-ins until that block lands,
// when the declarations move to its header.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"

namespace orv {

struct dc_context;
struct pipe_ctx;

// --- Display manager: MST payloads, DSC and stream features ---
bool dm_helpers_dp_mst_write_payload_allocation_table(dc_context* ctx, const dc_stream_state* stream,
                                                      dp_mst_stream_allocation_table* proposed_table, bool enable);
// 0 success, 1 link lost, 2 failed.
int dm_helpers_dp_mst_poll_for_allocation_change_trigger(dc_context* ctx, const dc_stream_state* stream);
bool dm_helpers_dp_mst_send_payload_allocation(dc_context* ctx, const dc_stream_state* stream, bool enable);
void dm_helpers_dp_mst_clear_payload_allocation_table(dc_context* ctx, const dc_link* link);
void dm_helpers_dp_mst_poll_pending_down_reply(dc_context* ctx, const dc_link* link);
void dm_helpers_dp_set_ignore_msa_timing(dc_stream_state* stream);

}  // namespace orv

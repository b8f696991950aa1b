// Bringing a stream up and down on its link: the order in which encoders,
// the link and its training, DSC, the MST payload, audio and the HDMI sink
// are switched, the link bandwidth arithmetic, the check of a timing
// against the link and any dongle, the FEC decision and the MST payload
// allocation of every MST stream.
//
// Every call runs inside a commit (or a validation) under the display
// manager's DC lock and may sleep.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"

namespace orv {

struct dc_state;
struct pipe_ctx;
struct stream_encoder;

// The payload table the display manager's MST helper proposes.
struct dp_mst_stream_allocation {
  u8 vcp_id;
  u8 slot_count;
};

struct dp_mst_stream_allocation_table {
  u32 stream_count;
  dp_mst_stream_allocation stream_allocations[MAX_CONTROLLER_NUM];
};

void core_link_enable_stream(dc_state* state, pipe_ctx* pipe_ctx);
void core_link_disable_stream(pipe_ctx* pipe_ctx);
// HDMI only: mutes or unmutes the sink's audio and video.
void core_link_set_avmute(pipe_ctx* pipe_ctx, bool enable);

// Replaces the link's MST allocation table with the proposed one: a VCP id
// the link already carries keeps its stream encoder, a new one takes
// `stream_enc`.
void update_mst_stream_alloc_table(dc_link* link, const stream_encoder* stream_enc,
                                   const dp_mst_stream_allocation_table* proposed);

// Allocates the stream's MST time slots and programs its VCP size.
dc_status dc_link_allocate_mst_payload(pipe_ctx* pipe_ctx);

// Payload rate of a DP link (kbit/s), FEC overhead taken off when FEC is
// used on the link.
u32 dc_link_bandwidth_kbps(const dc_link* link, const dc_link_settings* link_setting);
// Rate a timing needs (kbit/s).
u32 dc_bandwidth_in_kbps_from_timing(const dc_crtc_timing* timing);

// Whether the link and any dongle on it can carry `timing`.
dc_status dc_link_validate_mode_timing(const dc_stream_state* stream, dc_link* link, const dc_crtc_timing* timing);

bool dc_link_is_fec_supported(const dc_link* link);
bool dc_link_should_enable_fec(const dc_link* link);

// The DP stream features of the receiver (ignore-MSA bit).
void enable_stream_features(pipe_ctx* pipe_ctx);
void disable_link(dc_link* link, signal_type signal);

}  // namespace orv

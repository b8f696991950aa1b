// Committing a validated state to the hardware, and the per-stream updates
// that follow a mode set: the update bundles a page flip or a stream change
// carries, their classification as fast, medium or full, and the entry
// points that apply them.  Every call runs under the display manager's DC
// lock and may sleep (pending-flip waits busy-wait 1 us per round).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_state;
struct dc_3dlut;
struct timing_generator;

// How disruptive an update is; combining two takes the larger.
enum surface_update_type : u32 {
  UPDATE_TYPE_FAST = 0,  // addresses only, under one pipe's lock
  UPDATE_TYPE_MED = 1,   // plane values, scaling rebuilt, same state
  UPDATE_TYPE_FULL = 2,  // a new validated state, all front ends reprogrammed
};

// A new scan-out address of a plane.
struct dc_flip_addrs {
  dc_plane_address address;
  bool flip_immediate;
  u64 flip_timestamp_in_us;
  bool triplebuffer_flips;
};

// Geometry, format and blending of a plane.
struct dc_plane_info {
  struct plane_size plane_size;
  dc_tiling_info tiling_info;
  dc_plane_dcc_param dcc;
  surface_pixel_format format;
  dc_rotation_angle rotation;
  plane_stereo_format stereo_format;
  dc_color_space color_space;
  bool horizontal_mirror;
  bool visible;
  bool per_pixel_alpha;
  bool global_alpha;
  int global_alpha_value;
  int layer_index;
};

// Where a plane is taken from and put to, and the scaler taps it asks for
// (with integer scaling).
struct dc_scaling_info {
  rect src_rect;
  rect dst_rect;
  rect clip_rect;
  scaling_taps scaling_quality;
};

// The update of one plane; a NULL member is not updated.
struct dc_surface_update {
  dc_plane_state* surface;
  const dc_flip_addrs* flip_addr;
  const dc_plane_info* plane_info;
  const dc_scaling_info* scaling_info;
  fixed31_32 hdr_mult;  // 0: no change
  const dc_gamma* gamma;
  const dc_transfer_func* in_transfer_func;
  const dc_csc_transform* input_csc_color_matrix;
  const fixed31_32* coeff_reduction_factor;
  const dc_transfer_func* func_shaper;
  const dc_3dlut* lut3d_func;
  const dc_transfer_func* blend_tf;
  const colorspace_transform* gamut_remap_matrix;
};

// The writeback entries a stream update replaces.
struct dc_writeback_update {
  u32 num_wb_info;
  dc_writeback_info writeback_info[MAX_DWB_PIPES];
};

// The update of one stream; a NULL member (an empty rectangle) is not
// updated.
struct dc_stream_update {
  dc_stream_state* stream;
  rect src;
  rect dst;
  dc_transfer_func* out_transfer_func;
  dc_info_packet* hdr_static_metadata;
  u32* abm_level;
  periodic_interrupt_config* periodic_interrupt;  // the stream's first periodic interrupt
  dc_info_packet* vrr_infopacket;
  dc_info_packet* vsc_infopacket;
  dc_info_packet* vsp_infopacket;
  bool* dpms_off;
  bool integer_scaling_update;
  colorspace_transform* gamut_remap;
  dc_color_space* output_color_space;
  dc_dither_option* dither_option;
  dc_csc_transform* output_csc_transform;
  dc_writeback_update* wb_update;
  dc_dsc_config* dsc_config;
  dc_test_pattern* pending_test_pattern;
};

// The callers pass at most this many surface updates per call.
inline constexpr int MAX_SURFACE_UPDATES = 4;

// Commit a validated state: the hardware is programmed and the state becomes
// the dc's current one (the dc takes its own reference).  True without any
// programming when the state holds the current streams in the same order.
bool dc_commit_state(dc* dc, dc_state* context);
// The commit itself, without the unchanged-streams shortcut; DC_OK or the
// sequencer's failure (the new state is then not installed).
dc_status dc_commit_state_no_check(dc* dc, dc_state* context);
// Commits a copy of `base` validated without pipe split, with every flip
// waiting for vsync, so that a change of pipe split happens in two safe
// steps.  On success every plane of the current state is marked for a full
// update.
bool commit_minimal_transition_state(dc* dc, dc_state* base);
// Timing synchronisation of a state with two or more streams: per-frame
// CRTC resets, then the synchronisation groups.
void dc_trigger_sync(dc* dc, dc_state* context);
// Stores the range in the stream and programs it on every pipe of the stream
// in the current state that has a timing generator; true when at least one
// was programmed.
bool dc_stream_adjust_vmin_vmax(dc* dc, dc_stream_state* stream, const dc_crtc_timing_adjust* adjust);
// Programs the static-screen events on every pipe of the current state that
// shows one of the streams, in one sequencer call.
void dc_stream_set_static_screen_params(dc* dc, dc_stream_state** streams, int num_streams,
                                        const dc_static_screen_params* params);

// Locks (unlocks) the pipes of `stream` in `context`: the whole state when
// the sequencer can lock it at once, else each head pipe of the stream that
// has a plane there or in the current state.
void apply_ctx_interdependent_lock(dc* dc, dc_state* context, dc_stream_state* stream, bool lock);
// Whether the timing generator reports its output blanked (one that cannot
// tell counts as running).
bool dc_tg_is_blanked(timing_generator* tg);
// Streams of the state that the firmware lit and the driver took over.
int dc_state_seamless_boot_stream_count(const dc_state* state);

// Classifies the bundle against the stream's status, setting the update
// flags of the stream and of every surface; a fast update may set
// `optimized_required`.
surface_update_type dc_check_update_surfaces_for_stream(dc* dc, dc_surface_update* updates, int surface_count,
                                                        dc_stream_update* stream_update,
                                                        const dc_stream_status* stream_status);
// Applies the updates of one stream of the current state and programs them;
// false when the stream is not committed or the update cannot be built,
// validated or committed.
bool dc_update_planes_and_stream(dc* dc, dc_surface_update* srf_updates, int surface_count,
                                 dc_stream_state* stream, dc_stream_update* stream_update);
// The same against the state the display manager built (`state`).
void dc_commit_updates_for_stream(dc* dc, dc_surface_update* srf_updates, int surface_count,
                                  dc_stream_state* stream, dc_stream_update* stream_update, dc_state* state);
// The deferred lowering of clocks after updates, once no flip is pending and
// no seamless-boot stream is left.  Always true.
bool dc_post_update_surfaces_to_stream(dc* dc);

}  // namespace orv

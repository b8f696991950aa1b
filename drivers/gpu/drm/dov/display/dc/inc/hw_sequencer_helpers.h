// Generation-independent helpers the hardware sequencers and the core share:
// the output colour-conversion matrix and the black of a colour space, the
// visual-confirm border colours, the wait for a blanked timing generator,
// the audio check of a stream and the timing trace.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"

namespace orv {

struct timing_generator;
struct dc_surface_update;

// What the bandwidth checks need of a stream's audio.
struct audio_check {
  u32 audio_packet_type;     // 2, or 9 above 192 kHz
  u32 max_audiosample_rate;  // Hz
  u32 acat;
};

// The twelve output-CSC coefficients (signed 2.13) of the colour space, or
// null (count 0) for one without a matrix.
const u16* find_color_matrix(dc_color_space color_space, int* array_size);
void color_space_to_black_color(const dc* dc, dc_color_space color_space, tg_color* black_color);

// Debug border colours of the visual-confirm modes (10-bit components).
void get_mpctree_visual_confirm_color(pipe_ctx* pipe, tg_color* color);
void get_surface_visual_confirm_color(const pipe_ctx* pipe, tg_color* color);
void get_hdr_visual_confirm_color(pipe_ctx* pipe, tg_color* color);
void get_bottom_plane_visual_confirm_color(pipe_ctx* pipe, tg_color* color);

// Waits (at most 100 polls of 1 ms) for the generator to report blank.
bool hwss_wait_for_blank_complete(timing_generator* tg);
void get_audio_check(const audio_info* aud_modes, audio_check* aud_chk);

// Reads the position of every pipe that drives a stream and, with the
// timing-trace option, logs it.  The surface and clock trace hooks do nothing.
void context_timing_trace(dc* dc, resource_context* res_ctx);
void pre_surface_trace(dc* dc, const dc_plane_state* const* plane_states, int surface_count);
void update_surface_trace(dc* dc, const dc_surface_update* updates, int surface_count);
void post_surface_trace(dc* dc);
void context_clock_trace(dc* dc, dc_state* context);

// 1 (8b/10b) for the DP rate codes 6 to 30, else 0 (no channel coding).
u32 dp_get_link_encoding_format(const dc_link_settings* link_settings);

}  // namespace orv

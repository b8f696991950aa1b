// Resource helpers of the validation state: pipes of a stream, the
// acquired-resource bookkeeping of a state's resource context, and the
// scaling parameters of a pipe.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

// The stream's first pipe: no top pipe and no previous ODM pipe; none when
// no pipe shows the stream.
pipe_ctx* resource_get_head_pipe_for_stream(resource_context* res_ctx, dc_stream_state* stream);

// Mark a pool stream encoder (audio endpoint) acquired or free in the state.
void update_stream_engine_usage(resource_context* res_ctx, const resource_pool* pool,
                                stream_encoder* stream_enc, bool acquired);
void update_audio_usage(resource_context* res_ctx, const resource_pool* pool, audio* audio, bool acquired);

// Per-state clock-source reference counts; the DP clock source has its own.
void resource_reference_clock_source(resource_context* res_ctx, const resource_pool* pool,
                                     clock_source* clock_source);
void resource_unreference_clock_source(resource_context* res_ctx, const resource_pool* pool,
                                       clock_source* clock_source);
int resource_get_clock_source_reference(resource_context* res_ctx, const resource_pool* pool,
                                        clock_source* clock_source);

// Takes back the first pipe that splits a plane with the pipe above it and
// gives it to the stream; its index, or -1.
int acquire_first_split_pipe(resource_context* res_ctx, const resource_pool* pool, dc_stream_state* stream);

// Other pipes in the pipe's ODM chain; pipes above and below it showing its
// plane (MPC split).
int resource_count_odm_pipes(const pipe_ctx* pipe);
int resource_get_num_mpc_splits(const pipe_ctx* pipe);

// Fills the scaler data of a pipe that has a plane and a stream.
bool resource_build_scaling_params(pipe_ctx* pipe_ctx);

// Bits per pixel of a surface format, -1 (with a warning) for others.
int resource_pixel_format_to_bpp(surface_pixel_format format);

// Whether two streams can run one timing started together: equal totals,
// addressable sizes, vertical front porch, pixel clock, clamping depth,
// PHY clock (unless both are DisplayPort), 3D view format, and neither
// ignores the MSA timing parameters.
bool resource_are_streams_timing_synchronizable(const dc_stream_state* stream1, const dc_stream_state* stream2);

// --- Pool creation and resource mapping ---

struct dc_init_data;
struct bit_depth_reduction_params;

// The display generation of an ASIC family and internal revision.
dce_version resource_parse_asic_id(hw_asic_id asic_id);

// The pool of the generation (NULL for the end of the DCE range, unknown
// values and generations whose pool is not built), with its reference
// clocks from the video BIOS's crystal.
resource_pool* dc_create_resource_pool(dc* dc, const dc_init_data* init_data, dce_version dc_version);
// Destroys the pool through its destroy slot and frees the dc's sequencer
// record; clears both pointers.
void dc_destroy_resource_pool(dc* dc);

// The part of pool construction every generation shares: audio endpoints,
// stream encoders, MPC 3D LUTs, virtual stream encoders and the sequencer.
bool resource_construct(unsigned int num_virtual_links, dc* dc, resource_pool* pool,
                        const resource_create_funcs* create_funcs);

// The encoder info packets of a pipe's stream (AVI for HDMI, and the
// stream's own packets), and the stream's dither record.
void resource_build_info_frame(pipe_ctx* pipe_ctx);
void resource_build_bit_depth_reduction_params(dc_stream_state* stream, bit_depth_reduction_params* fmt_bit_depth);

// The stream's PHY clock (kHz) from its pixel clock, signal, encoding,
// colour depth and 3D format.
void resource_calculate_phy_pix_clk(dc_stream_state* stream);

// Maps a pipe, stream encoder, audio endpoint and ABM of the pool to a
// stream of the state (DCE pools also a clock source).
dc_status resource_map_pool_resources(const dc* dc, dc_state* context, dc_stream_state* stream);
dc_status resource_map_clock_resources(const dc* dc, dc_state* context, dc_stream_state* stream);

// A free pipe for a further plane: the mirror of the primary pipe's index
// when free, else the highest-index free pipe.
pipe_ctx* find_idle_secondary_pipe(resource_context* res_ctx, const resource_pool* pool,
                                   const pipe_ctx* primary_pipe);

// Clock sources: the first pool PLL no pipe of the state uses, and a used
// one that the pipe's stream can share.
clock_source* dc_resource_find_first_free_pll(resource_context* res_ctx, const resource_pool* pool);
clock_source* resource_find_used_clk_src_for_sharing(resource_context* res_ctx, pipe_ctx* pipe_ctx);

// Whether two DP streams of at most 60 Hz can have their vertical blanks
// aligned within the configured frame-time difference.
bool resource_are_vblanks_synchronizable(const dc_stream_state* stream1, const dc_stream_state* stream2);

// Whether a pipe's back end must be programmed again going from the old
// pipe to the new one.
bool pipe_need_reprogram(pipe_ctx* pipe_ctx_old, pipe_ctx* pipe_ctx);

}  // namespace orv

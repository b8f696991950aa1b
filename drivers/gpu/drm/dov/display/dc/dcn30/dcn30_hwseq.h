// The DCN 3.0 hardware sequencer: its two tables (DCN 3.0 operations mixed
// with DCN 1.0, 2.0, 2.1 and DCE 11.0 ones), the cold start, the release,
// the display cache (MALL) while the screen is idle, the per-stream mute,
// info-frame, dynamic-metadata and pattern-generator operations, and the
// colour-curve and writeback operations.  Every operation runs on the
// committing thread under the display manager's Display Core lock, never
// in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"

namespace orv {

struct dc_bios;
struct dc_cursor_attributes;
struct dc_link;
struct dce_hwseq;
struct dc_writeback_info;
struct resource_pool;

// --- tables, cold start, release, display cache, stream (dcn30_hwseq.cpp)

// Clears and fills `dc`'s public table and its sequencer object's private
// table; once, at the end of the pool construct.
void dcn30_hw_sequencer_construct(dc* dc);
void dcn30_init_hw(dc* dc);
void dcn30_hardware_release(dc* dc);
// Turns the display cache on (enable) for a single idle plane that fits,
// or off; false, with nothing sent, when a condition fails.
bool dcn30_apply_idle_power_optimizations(dc* dc, bool enable);
bool dcn30_does_plane_fit_in_mall(dc* dc, dc_plane_state* plane, dc_cursor_attributes* cursor_attr);
void dcn30_set_avmute(pipe_ctx* pipe_ctx, bool enable);
void dcn30_update_info_frame(pipe_ctx* pipe_ctx);
void dcn30_program_dmdata_engine(pipe_ctx* pipe_ctx);
void dcn30_set_disp_pattern_generator(const dc* dc, pipe_ctx* pipe_ctx, u32 test_pattern, u32 color_space,
                                      dc_color_depth color_depth, const tg_color* solid_color, int width, int height,
                                      int offset);

// Cold-start steps the DCN 3.1 sequencer shares: the BIOS's accelerated
// mode, a link's lit DIG, the clock-gating writes, the reference clocks
// and the power-down of a DP receiver the BIOS left on.
bool dcn30_bios_accelerated(dc_bios* bios);
bool dcn30_dig_enabled(const dc_link* link);
void dcn30_enable_clock_gating(dc* dc, dce_hwseq* hws);
void dcn30_init_ref_clocks(dc* dc);
void dcn30_power_down_dp_receiver(dc* dc, dc_link* link, bool read_lttpr);

// --- colour curves and writeback (dcn30_hwseq_color.cpp)

bool dcn30_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
bool dcn30_set_blend_lut(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
bool dcn30_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream);
// Routes the request's MPCC to its writeback and programs the memory hub's
// buffers and arbitration (the shared part of update and enable).
void dcn30_set_writeback(const resource_pool* pool, dc_writeback_info* wb_info, dc_state* context);
void dcn30_update_writeback(dc* dc, dc_writeback_info* wb_info, dc_state* context);
void dcn30_enable_writeback(dc* dc, dc_writeback_info* wb_info, dc_state* context);
void dcn30_disable_writeback(dc* dc, unsigned int dwb_pipe_inst);
bool dcn30_mmhubbub_warmup(dc* dc, unsigned int num_dwb, dc_writeback_info* wb_info);
void dcn30_program_all_writeback_pipes_in_tree(dc* dc, const dc_stream_state* stream, dc_state* context);

}  // namespace orv

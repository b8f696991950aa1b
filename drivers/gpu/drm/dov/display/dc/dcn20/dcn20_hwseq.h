// The DCN 2.0 hardware sequencer: the operations its two tables hold that
// the DCN 2.0 code defines; the rest of both tables are DCN 1.0 operations
// (dcn10_hwseq.h) and DCE 11.0 ones (dce110_hw_sequencer.h).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"

namespace orv {

// --- tables, cold start, power gating, DCCG and VGA (dcn20_hwseq_init.cpp)
void dcn20_dccg_init(dce_hwseq* hws);
void dcn20_disable_vga(dce_hwseq* hws);
void dcn20_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on);
void dcn20_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on);
void dcn20_enable_power_gating_plane(dce_hwseq* hws, bool enable);
void dcn20_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on);
void dcn20_init_blank(dc* dc, timing_generator* tg);
void dcn20_hw_sequencer_construct(dc* dc);
void dcn20_fpga_init_hw(dc* dc);

// --- stream side (dcn20_hwseq_stream.cpp)
void dcn20_blank_pixel_data(dc* dc, pipe_ctx* pipe_ctx, bool blank);
void dcn20_disable_stream_gating(dc* dc, pipe_ctx* pipe_ctx);
void dcn20_enable_stream(pipe_ctx* pipe_ctx);
void dcn20_enable_stream_gating(dc* dc, pipe_ctx* pipe_ctx);
dc_status dcn20_enable_stream_timing(pipe_ctx* pipe_ctx, dc_state* context, dc* dc);
void dcn20_optimize_timing_for_fsft(dc_crtc_timing* timing, int max_input_rate_in_khz);
void dcn20_reset_hw_ctx_wrap(dc* dc, dc_state* context);
void dcn20_set_disp_pattern_generator(const dc* dc, pipe_ctx* pipe_ctx, u32 test_pattern, u32 color_space, dc_color_depth color_depth, const tg_color* solid_color, int width, int height, int offset);
void dcn20_setup_vupdate_interrupt(dc* dc, pipe_ctx* pipe_ctx);
void dcn20_unblank_stream(pipe_ctx* pipe_ctx, dc_link_settings* link_settings);
void dcn20_update_odm(dc* dc, dc_state* context, pipe_ctx* pipe_ctx);
void dcn20_wait_for_blank_complete(output_pixel_processor* opp);

// --- front end (dcn20_hwseq_fe.cpp)
void dcn20_disable_plane(dc* dc, pipe_ctx* pipe_ctx);
void dcn20_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock);
void dcn20_plane_atomic_disable(dc* dc, pipe_ctx* pipe_ctx);
void dcn20_post_unlock_program_front_end(dc* dc, dc_state* context);
void dcn20_program_front_end_for_ctx(dc* dc, dc_state* context);
void dcn20_program_output_csc(dc* dc, pipe_ctx* pipe_ctx, dc_color_space colorspace, u16* matrix, int opp_id);
void dcn20_program_triple_buffer(const dc* dc, pipe_ctx* pipe_ctx, bool enable_triple_buffer);
bool dcn20_set_blend_lut(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
void dcn20_set_flip_control_gsl(pipe_ctx* pipe_ctx, bool flip_immediate);
bool dcn20_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
bool dcn20_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream);
bool dcn20_set_shaper_3dlut(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
void dcn20_update_mpcc(dc* dc, pipe_ctx* pipe_ctx);
void dcn20_update_plane_addr(const dc* dc, pipe_ctx* pipe_ctx);

// --- bandwidth, writeback, metadata, VM and visual confirm (dcn20_hwseq_bw.cpp)
void dcn20_disable_writeback(dc* dc, unsigned int dwb_pipe_inst);
// False also when the pipe has no HUBP, so a caller that polls for completion needs its own limit
// on how long it waits.
bool dcn20_dmdata_status_done(pipe_ctx* pipe_ctx);
// The writeback instance is taken from wb_info. Nothing is returned: an instance out of range or
// without its blocks ends in a warning with no register written.
void dcn20_enable_writeback(dc* dc, dc_writeback_info* wb_info, dc_state* context);
// Fills the context that VMID 0 uses, from the aperture and GART ranges in pa_config. The
// dce_hwseq argument is not read.
void dcn20_init_sys_ctx(dce_hwseq* hws, dc* dc, dc_phy_addr_space_config* pa_config);
// Takes a vmid other than 0; with 0 it warns and programs nothing.
void dcn20_init_vm_ctx(dce_hwseq* hws, dc* dc, dc_virtual_addr_space_config* va_config, int vmid);
// Call once the state in context is running and the one before it no longer needs its clocks,
// because this call allows them to drop.
void dcn20_optimize_bandwidth(dc* dc, dc_state* context);
// Call before the pipes are programmed for context. dcn20_optimize_bandwidth is its counterpart
// afterwards.
void dcn20_prepare_bandwidth(dc* dc, dc_state* context);
// Tells the stream encoder whether to send dynamic metadata and from which HUBP;
// dcn20_set_dmdata_attributes gives that HUBP the address and size.
void dcn20_program_dmdata_engine(pipe_ctx* pipe_ctx);
// The pipe must have both a HUBP and a stream, as neither is checked.
void dcn20_set_dmdata_attributes(pipe_ctx* pipe);
// False means the state failed validation and this call programmed nothing; true means the running
// pipes were given the recomputed values.
bool dcn20_update_bandwidth(dc* dc, dc_state* context);
// The colour is both input and output: a visual-confirm mode handled here overwrites it, and
// otherwise the caller's value goes to the MPC as it is.
void dcn20_update_visual_confirm_color(dc* dc, pipe_ctx* pipe_ctx, tg_color* color, int mpcc_id);

}  // namespace orv

// The DCN 1.0 hardware sequencer: the operations its two tables hold
// (hw_sequencer_funcs in dc, hwseq_private_funcs in dc's dce_hwseq) that
// the DCN 1.0 code defines.  The DCN 2.0 and later sequencers put many of
// them into their own tables.  Every call arrives with the display
// manager's Display Core lock held, never in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"

namespace orv {

struct dpp;
struct hubp;
struct output_pixel_processor;
struct timing_generator;

// --- tables, cold start, power gating, VGA and p-state checks (dcn10_hwseq_init.cpp)
void dcn10_bios_golden_init(dc* dc);
void dcn10_disable_vga(dce_hwseq* hws);
void dcn10_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on);
bool dcn10_dummy_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating);
void dcn10_enable_power_gating_plane(dce_hwseq* hws, bool enable);
void dcn10_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on);
void dcn10_init_hw(dc* dc);
void dcn10_init_pipes(dc* dc, dc_state* context);
void dcn10_power_down_on_boot(dc* dc);
void dcn10_verify_allow_pstate_change_high(dc* dc);
void dcn10_hw_sequencer_construct(dc* dc);

// --- stream and timing (dcn10_hwseq_stream.cpp)
void dcn10_blank_pixel_data(dc* dc, pipe_ctx* pipe_ctx, bool blank);
dc_status dcn10_enable_stream_timing(pipe_ctx* pipe_ctx, dc_state* context, dc* dc);
void dcn10_reset_hw_ctx_wrap(dc* dc, dc_state* context);
void dcn10_send_immediate_sdp_message(pipe_ctx* pipe_ctx, const u8* custom_sdp_message, unsigned int sdp_message_size);
void dcn10_unblank_stream(pipe_ctx* pipe_ctx, dc_link_settings* link_settings);
// The largest VREADY offset of the pipe's blending and ODM group.
u32 dcn10_calculate_vready_offset_for_group(pipe_ctx* pipe);
// Clears an OTG underflow that blanking raised; callers run it only with the
// sequencer's wa_false_optc_underflow work-around switched on.
void dcn10_false_optc_underflow_wa(dc* dc, const dc_stream_state* stream, timing_generator* tg);

// --- front end (dcn10_hwseq_fe.cpp)
void dcn10_disable_plane(dc* dc, pipe_ctx* pipe_ctx);
void dcn10_lock_all_pipes(dc* dc, dc_state* context, bool lock);
void dcn10_optimize_bandwidth(dc* dc, dc_state* context);
void dcn10_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock);
void dcn10_plane_atomic_disable(dc* dc, pipe_ctx* pipe_ctx);
void dcn10_plane_atomic_disconnect(dc* dc, pipe_ctx* pipe_ctx);
void dcn10_plane_atomic_power_down(dc* dc, dpp* dpp, hubp* hubp);
void dcn10_post_unlock_program_front_end(dc* dc, dc_state* context);
void dcn10_prepare_bandwidth(dc* dc, dc_state* context);
void dcn10_program_gamut_remap(pipe_ctx* pipe_ctx);
void dcn10_program_output_csc(dc* dc, pipe_ctx* pipe_ctx, dc_color_space colorspace, u16* matrix, int opp_id);
void dcn10_program_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context);
void dcn10_set_hdr_multiplier(pipe_ctx* pipe_ctx);
bool dcn10_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
bool dcn10_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream);
void dcn10_update_dchub(dce_hwseq* hws, dchub_init_data* dh_data);
void dcn10_update_mpcc(dc* dc, pipe_ctx* pipe_ctx);
void dcn10_update_pending_status(pipe_ctx* pipe_ctx);
void dcn10_update_plane_addr(const dc* dc, pipe_ctx* pipe_ctx);
void dcn10_update_visual_confirm_color(dc* dc, pipe_ctx* pipe_ctx, tg_color* color, int mpcc_id);
void dcn10_wait_for_mpcc_disconnect(dc* dc, resource_pool* res_pool, pipe_ctx* pipe_ctx);
void dcn10_wait_for_pending_cleared(dc* dc, dc_state* context);
// Hands the memory hub's system aperture and VM context 0 to the HUBP.
void dcn10_program_pte_vm(dce_hwseq* hws, hubp* hubp);

// --- synchronisation, DRR, stereo, interrupts, cursor and clocks (dcn10_hwseq_sync.cpp)
void dcn10_calc_vupdate_position(dc* dc, pipe_ctx* pipe_ctx, u32* start_line, u32* end_line);
void dcn10_cursor_lock(dc* dc, pipe_ctx* pipe, bool lock);
bool dcn10_did_underflow_occur(dc* dc, pipe_ctx* pipe_ctx);
void dcn10_enable_per_frame_crtc_position_reset(dc* dc, int group_size, pipe_ctx* grouped_pipes[]);
void dcn10_enable_timing_synchronization(dc* dc, int group_index, int group_size, pipe_ctx* grouped_pipes[]);
void dcn10_enable_vblanks_synchronization(dc* dc, int group_index, int group_size, pipe_ctx* grouped_pipes[]);
void dcn10_get_clock(dc* dc, dc_clock_type clock_type, dc_clock_config* clock_cfg);
void dcn10_get_dcc_en_bits(dc* dc, int* dcc_en_bits);
void dcn10_get_position(pipe_ctx** pipe_ctx, int num_pipes, crtc_position* position);
int dcn10_get_vupdate_offset_from_vsync(pipe_ctx* pipe_ctx);
dc_status dcn10_set_clock(dc* dc, dc_clock_type clock_type, u32 clk_khz, u32 stepping);
void dcn10_set_cursor_attribute(pipe_ctx* pipe);
void dcn10_set_cursor_position(pipe_ctx* pipe);
void dcn10_set_cursor_sdr_white_level(pipe_ctx* pipe);
void dcn10_set_drr(pipe_ctx** pipe_ctx, int num_pipes, dc_crtc_timing_adjust adjust);
void dcn10_set_static_screen_control(pipe_ctx** pipe_ctx, int num_pipes, const dc_static_screen_params* events);
void dcn10_setup_periodic_interrupt(dc* dc, pipe_ctx* pipe_ctx);
void dcn10_setup_stereo(pipe_ctx* pipe_ctx, dc* dc);
void dcn10_setup_vupdate_interrupt(dc* dc, pipe_ctx* pipe_ctx);

// --- hardware-state log and dump (dcn10_hwseq_log.cpp)
void dcn10_clear_status_bits(dc* dc, unsigned int mask);
void dcn10_get_hw_state(dc* dc, char* buf, unsigned int buf_size, unsigned int mask);
void dcn10_log_hw_state(dc* dc, dc_log_buffer_ctx* log_ctx);
// The bounded formatter of the dump: the characters stored at buf (without
// the terminator), size - 1 when the text was cut, 0 for an empty buffer.
unsigned int dcn10_snprintf_count(char* buf, unsigned int size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Appends a time in DCHUB reference-clock cycles as "  %11d.%03d" microseconds.
void dcn10_print_microsec(dc_context* dc_ctx, dc_log_buffer_ctx* log_ctx, u32 ref_cycle);
// The HUBBUB watermark part of the hardware-state log.
void dcn10_log_hubbub_state(dc* dc, dc_log_buffer_ctx* log_ctx);

}  // namespace orv

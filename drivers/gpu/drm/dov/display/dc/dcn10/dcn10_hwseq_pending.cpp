// Stand-ins for sequencer operations that are not built yet: each does
// nothing and reports failure where it returns a result.  The real
// definitions replace them one by one.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"

namespace orv {

[[gnu::weak]] void dcn10_bios_golden_init(dc* ) {}
[[gnu::weak]] void dcn10_disable_vga(dce_hwseq* ) {}
[[gnu::weak]] void dcn10_dpp_pg_control(dce_hwseq* , unsigned int , bool ) {}
[[gnu::weak]] bool dcn10_dummy_display_power_gating(dc* , u8 , dc_bios* , u32 ) { return false; }
[[gnu::weak]] void dcn10_enable_power_gating_plane(dce_hwseq* , bool ) {}
[[gnu::weak]] void dcn10_hubp_pg_control(dce_hwseq* , unsigned int , bool ) {}
[[gnu::weak]] void dcn10_init_hw(dc* ) {}
[[gnu::weak]] void dcn10_init_pipes(dc* , dc_state* ) {}
[[gnu::weak]] void dcn10_power_down_on_boot(dc* ) {}
[[gnu::weak]] void dcn10_verify_allow_pstate_change_high(dc* ) {}
[[gnu::weak]] void dcn10_hw_sequencer_construct(dc* ) {}
[[gnu::weak]] void dcn10_blank_pixel_data(dc* , pipe_ctx* , bool ) {}
[[gnu::weak]] dc_status dcn10_enable_stream_timing(pipe_ctx* , dc_state* , dc* ) { return DC_ERROR_UNEXPECTED; }
[[gnu::weak]] void dcn10_reset_hw_ctx_wrap(dc* , dc_state* ) {}
[[gnu::weak]] void dcn10_send_immediate_sdp_message(pipe_ctx* , const u8* , unsigned int ) {}
[[gnu::weak]] void dcn10_unblank_stream(pipe_ctx* , dc_link_settings* ) {}
[[gnu::weak]] void dcn10_disable_plane(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_lock_all_pipes(dc* , dc_state* , bool ) {}
[[gnu::weak]] void dcn10_optimize_bandwidth(dc* , dc_state* ) {}
[[gnu::weak]] void dcn10_pipe_control_lock(dc* , pipe_ctx* , bool ) {}
[[gnu::weak]] void dcn10_plane_atomic_disable(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_plane_atomic_disconnect(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_plane_atomic_power_down(dc* , dpp* , hubp* ) {}
[[gnu::weak]] void dcn10_post_unlock_program_front_end(dc* , dc_state* ) {}
[[gnu::weak]] void dcn10_prepare_bandwidth(dc* , dc_state* ) {}
[[gnu::weak]] void dcn10_program_gamut_remap(pipe_ctx* ) {}
[[gnu::weak]] void dcn10_program_output_csc(dc* , pipe_ctx* , dc_color_space , u16* , int ) {}
[[gnu::weak]] void dcn10_program_pipe(dc* , pipe_ctx* , dc_state* ) {}
[[gnu::weak]] void dcn10_set_hdr_multiplier(pipe_ctx* ) {}
[[gnu::weak]] bool dcn10_set_input_transfer_func(dc* , pipe_ctx* , const dc_plane_state* ) { return false; }
[[gnu::weak]] bool dcn10_set_output_transfer_func(dc* , pipe_ctx* , const dc_stream_state* ) { return false; }
[[gnu::weak]] void dcn10_update_dchub(dce_hwseq* , dchub_init_data* ) {}
[[gnu::weak]] void dcn10_update_mpcc(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_update_pending_status(pipe_ctx* ) {}
[[gnu::weak]] void dcn10_update_plane_addr(const dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_update_visual_confirm_color(dc* , pipe_ctx* , tg_color* , int ) {}
[[gnu::weak]] void dcn10_wait_for_mpcc_disconnect(dc* , resource_pool* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_wait_for_pending_cleared(dc* , dc_state* ) {}
[[gnu::weak]] void dcn10_clear_status_bits(dc* , unsigned int ) {}
[[gnu::weak]] void dcn10_get_hw_state(dc* , char* , unsigned int , unsigned int ) {}
[[gnu::weak]] void dcn10_log_hw_state(dc* , dc_log_buffer_ctx* ) {}

}  // namespace orv

// Stand-ins for sequencer operations that are not built yet: each does
// nothing and reports failure where it returns a result.  The real
// definitions replace them one by one.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"

namespace orv {

// Gives sequencer operations an empty fallback body, so that code naming them links before a full
// body exists. The weak attribute makes the linker prefer an ordinary definition of the same
// function from another object file; without it the two would clash as duplicate symbols. The
// match is by mangled name, so namespace and parameter types here must equal those of the ordinary
// definition, or the two stay separate overloads. No body reads its arguments or keeps state, so
// output parameters hold whatever the caller put in them.
[[gnu::weak]] void dcn10_blank_pixel_data(dc* , pipe_ctx* , bool ) {}
// An error status instead of DC_OK lets a caller that checks the result see that no timing was
// brought up.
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
// Neither line is written, so a caller has to set both beforehand, as
// dcn10_setup_periodic_interrupt does with zeros.
[[gnu::weak]] void dcn10_calc_vupdate_position(dc* , pipe_ctx* , u32* , u32* ) {}
[[gnu::weak]] void dcn10_cursor_lock(dc* , pipe_ctx* , bool ) {}
// False reads as "no underflow seen" to the caller, which is an ordinary answer and not an error.
[[gnu::weak]] bool dcn10_did_underflow_occur(dc* , pipe_ctx* ) { return false; }
[[gnu::weak]] void dcn10_enable_per_frame_crtc_position_reset(dc* , int , pipe_ctx* *) {}
[[gnu::weak]] void dcn10_enable_timing_synchronization(dc* , int , int , pipe_ctx* *) {}
[[gnu::weak]] void dcn10_enable_vblanks_synchronization(dc* , int , int , pipe_ctx* *) {}
[[gnu::weak]] void dcn10_get_clock(dc* , dc_clock_type , dc_clock_config* ) {}
[[gnu::weak]] void dcn10_get_dcc_en_bits(dc* , int* ) {}
[[gnu::weak]] void dcn10_get_position(pipe_ctx** , int , crtc_position* ) {}
// Zero is also a valid offset: dcn10_setup_vupdate_interrupt accepts it and warns only below zero.
[[gnu::weak]] int dcn10_get_vupdate_offset_from_vsync(pipe_ctx* ) { return 0; }
[[gnu::weak]] dc_status dcn10_set_clock(dc* , dc_clock_type , u32 , u32 ) { return DC_ERROR_UNEXPECTED; }
[[gnu::weak]] void dcn10_set_cursor_attribute(pipe_ctx* ) {}
[[gnu::weak]] void dcn10_set_cursor_position(pipe_ctx* ) {}
[[gnu::weak]] void dcn10_set_cursor_sdr_white_level(pipe_ctx* ) {}
[[gnu::weak]] void dcn10_set_drr(pipe_ctx** , int , dc_crtc_timing_adjust ) {}
[[gnu::weak]] void dcn10_set_static_screen_control(pipe_ctx** , int , const dc_static_screen_params* ) {}
[[gnu::weak]] void dcn10_setup_periodic_interrupt(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn10_setup_stereo(pipe_ctx* , dc* ) {}
[[gnu::weak]] void dcn10_setup_vupdate_interrupt(dc* , pipe_ctx* ) {}

}  // namespace orv

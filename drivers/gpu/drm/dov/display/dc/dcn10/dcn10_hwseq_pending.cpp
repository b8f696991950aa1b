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
[[gnu::weak]] void dcn10_calc_vupdate_position(dc* , pipe_ctx* , u32* , u32* ) {}
[[gnu::weak]] void dcn10_cursor_lock(dc* , pipe_ctx* , bool ) {}
[[gnu::weak]] bool dcn10_did_underflow_occur(dc* , pipe_ctx* ) { return false; }
[[gnu::weak]] void dcn10_enable_per_frame_crtc_position_reset(dc* , int , pipe_ctx* *) {}
[[gnu::weak]] void dcn10_enable_timing_synchronization(dc* , int , int , pipe_ctx* *) {}
[[gnu::weak]] void dcn10_enable_vblanks_synchronization(dc* , int , int , pipe_ctx* *) {}
[[gnu::weak]] void dcn10_get_clock(dc* , dc_clock_type , dc_clock_config* ) {}
[[gnu::weak]] void dcn10_get_dcc_en_bits(dc* , int* ) {}
[[gnu::weak]] void dcn10_get_position(pipe_ctx** , int , crtc_position* ) {}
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
[[gnu::weak]] void dcn10_clear_status_bits(dc* , unsigned int ) {}
[[gnu::weak]] void dcn10_get_hw_state(dc* , char* , unsigned int , unsigned int ) {}
[[gnu::weak]] void dcn10_log_hw_state(dc* , dc_log_buffer_ctx* ) {}

}  // namespace orv

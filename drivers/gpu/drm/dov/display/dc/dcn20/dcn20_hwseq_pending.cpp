// Stand-ins for sequencer operations that are not built yet: each does
// nothing and reports failure where it returns a result.  The real
// definitions replace them one by one.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

namespace orv {

// Gives the linker a weak, do-nothing body for each DCN 2.0 operation named here, so the function
// tables can take their addresses while a strong definition is absent. A strong definition in
// another object wins at link time without any change here. The match is by mangled name, which
// includes the parameter types: if a signature changes in one place alone, the empty body stays in
// use and no error is raised. A slot filled from here is not null, so a caller's null test does
// not reveal it.
[[gnu::weak]] void dcn20_blank_pixel_data(dc* , pipe_ctx* , bool ) {}
[[gnu::weak]] void dcn20_disable_stream_gating(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn20_enable_stream(pipe_ctx* ) {}
[[gnu::weak]] void dcn20_enable_stream_gating(dc* , pipe_ctx* ) {}
// Fails rather than returning DC_OK, so a caller that checks the status does not take the timing
// for running.
[[gnu::weak]] dc_status dcn20_enable_stream_timing(pipe_ctx* , dc_state* , dc* ) { return DC_ERROR_UNEXPECTED; }
[[gnu::weak]] void dcn20_optimize_timing_for_fsft(dc_crtc_timing* , int ) {}
[[gnu::weak]] void dcn20_reset_hw_ctx_wrap(dc* , dc_state* ) {}
[[gnu::weak]] void dcn20_set_disp_pattern_generator(const dc* , pipe_ctx* , u32 , u32 , dc_color_depth , const tg_color* , int , int , int ) {}
[[gnu::weak]] void dcn20_setup_vupdate_interrupt(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn20_unblank_stream(pipe_ctx* , dc_link_settings* ) {}
[[gnu::weak]] void dcn20_update_odm(dc* , dc_state* , pipe_ctx* ) {}
[[gnu::weak]] void dcn20_wait_for_blank_complete(output_pixel_processor* ) {}
[[gnu::weak]] void dcn20_disable_plane(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn20_pipe_control_lock(dc* , pipe_ctx* , bool ) {}
[[gnu::weak]] void dcn20_plane_atomic_disable(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn20_post_unlock_program_front_end(dc* , dc_state* ) {}
[[gnu::weak]] void dcn20_program_front_end_for_ctx(dc* , dc_state* ) {}
[[gnu::weak]] void dcn20_program_output_csc(dc* , pipe_ctx* , dc_color_space , u16* , int ) {}
[[gnu::weak]] void dcn20_program_triple_buffer(const dc* , pipe_ctx* , bool ) {}
[[gnu::weak]] bool dcn20_set_blend_lut(pipe_ctx* , const dc_plane_state* ) { return false; }
[[gnu::weak]] void dcn20_set_flip_control_gsl(pipe_ctx* , bool ) {}
[[gnu::weak]] bool dcn20_set_input_transfer_func(dc* , pipe_ctx* , const dc_plane_state* ) { return false; }
[[gnu::weak]] bool dcn20_set_output_transfer_func(dc* , pipe_ctx* , const dc_stream_state* ) { return false; }
[[gnu::weak]] bool dcn20_set_shaper_3dlut(pipe_ctx* , const dc_plane_state* ) { return false; }
[[gnu::weak]] void dcn20_update_mpcc(dc* , pipe_ctx* ) {}
[[gnu::weak]] void dcn20_update_plane_addr(const dc* , pipe_ctx* ) {}

}  // namespace orv

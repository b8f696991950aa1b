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
[[gnu::weak]] void dcn10_clear_status_bits(dc* , unsigned int ) {}
[[gnu::weak]] void dcn10_get_hw_state(dc* , char* , unsigned int , unsigned int ) {}
[[gnu::weak]] void dcn10_log_hw_state(dc* , dc_log_buffer_ctx* ) {}

}  // namespace orv

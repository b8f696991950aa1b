// Stand-ins for sequencer operations that are not built yet: each does
// nothing and reports failure where it returns a result.  The real
// definitions replace them one by one.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

namespace orv {

[[gnu::weak]] void dcn20_dccg_init(dce_hwseq* ) {}
[[gnu::weak]] void dcn20_disable_vga(dce_hwseq* ) {}
[[gnu::weak]] void dcn20_dpp_pg_control(dce_hwseq* , unsigned int , bool ) {}
[[gnu::weak]] void dcn20_dsc_pg_control(dce_hwseq* , unsigned int , bool ) {}
[[gnu::weak]] void dcn20_enable_power_gating_plane(dce_hwseq* , bool ) {}
[[gnu::weak]] void dcn20_hubp_pg_control(dce_hwseq* , unsigned int , bool ) {}
[[gnu::weak]] void dcn20_init_blank(dc* , timing_generator* ) {}
[[gnu::weak]] void dcn20_hw_sequencer_construct(dc* ) {}
[[gnu::weak]] void dcn20_fpga_init_hw(dc* ) {}
[[gnu::weak]] void dcn20_disable_writeback(dc* , unsigned int ) {}
[[gnu::weak]] bool dcn20_dmdata_status_done(pipe_ctx* ) { return false; }
[[gnu::weak]] void dcn20_enable_writeback(dc* , dc_writeback_info* , dc_state* ) {}
[[gnu::weak]] void dcn20_init_sys_ctx(dce_hwseq* , dc* , dc_phy_addr_space_config* ) {}
[[gnu::weak]] void dcn20_init_vm_ctx(dce_hwseq* , dc* , dc_virtual_addr_space_config* , int ) {}
[[gnu::weak]] void dcn20_optimize_bandwidth(dc* , dc_state* ) {}
[[gnu::weak]] void dcn20_prepare_bandwidth(dc* , dc_state* ) {}
[[gnu::weak]] void dcn20_program_dmdata_engine(pipe_ctx* ) {}
[[gnu::weak]] void dcn20_set_dmdata_attributes(pipe_ctx* ) {}
[[gnu::weak]] bool dcn20_update_bandwidth(dc* , dc_state* ) { return false; }
[[gnu::weak]] void dcn20_update_visual_confirm_color(dc* , pipe_ctx* , tg_color* , int ) {}

}  // namespace orv

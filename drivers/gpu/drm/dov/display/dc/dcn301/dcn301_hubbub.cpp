// DCN 3.01 hub arbiter construct and table.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hubbub.h"

namespace orv {

// Sets up a hub arbiter by running the DCN 3.0 construct and then replacing its table and two of
// its values. The table combines DCN 1.0, 2.0, 2.1 and 3.0 operations, and its init_watermarks
// slot is empty, so a caller must test it first.
constexpr hubbub_funcs hubbub301_funcs = {
    .update_dchub = hubbub2_update_dchub,
    .init_dchub_sys_ctx = hubbub21_init_dchub_sys_ctx,
    .init_vm_ctx = hubbub2_init_vm_ctx,
    .get_dcc_compression_cap = hubbub3_get_dcc_compression_cap,
    .dcc_support_swizzle = hubbub3_dcc_support_swizzle,
    .dcc_support_pixel_format = hubbub2_dcc_support_pixel_format,
    .wm_read_state = hubbub21_wm_read_state,
    .get_dchub_ref_freq = hubbub2_get_dchub_ref_freq,
    .program_watermarks = hubbub3_program_watermarks,
    .is_allow_self_refresh_enabled = hubbub1_is_allow_self_refresh_enabled,
    .set_self_refresh_allowed = hubbub1_set_self_refresh_allowed,
    .verify_allow_pstate_change_high = hubbub1_verify_allow_pstate_change_high,
    .slot13 = hubbub3_refresh_urgent_watermark_a,
    .hubbub_read_state = hubbub2_read_state,
    .force_pstate_change_control = hubbub3_force_pstate_change_control,
    .init_watermarks = nullptr,
};

void hubbub301_construct(dcn30_hubbub* hubbub3, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                         const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask) {
  hubbub3_construct(hubbub3, ctx, hubbub_regs, hubbub_shift, hubbub_mask);
  // The assignments from here on must follow hubbub3_construct, so that the DCN 3.01 values are
  // the ones that remain in the object.
  hubbub3->hb.base.funcs = &hubbub301_funcs;
  hubbub3->hb.debug_test_index_pstate = 0xB;
  hubbub3->detile_buf_size = DCN30_DET_SIZE;
}

}  // namespace orv

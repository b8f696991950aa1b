// DCN 3.0 output timing controller: the DCN 1.0 `optc` record with the DCN
// 1.0 and 2.0 operations, and DCN 3.0's own update lock, lock window inside
// the blanking interval, triple-buffer lock, blank colour, DSC, ODM and
// output select.  The DCN 3.0x and 3.1 timing generators reuse these.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"

namespace orv {

// The register record of OTG `inst` and the shared field records of DCN
// 3.0 (`seg2`: the display engine's segment 2 base of the chip).
void dcn30_optc_regs_init(dcn_optc_registers* regs, u32 seg2, u32 inst);
void dcn30_optc_shift_mask_init(dcn_optc_shift* shift, dcn_optc_mask* mask);

// Installs the DCN 3.0 table and the timing limits; context, instance and
// the three records are stored by the pool before.
void dcn30_timing_generator_init(optc* optc1);

void optc3_lock(timing_generator* tg);
void optc3_triplebuffer_lock(timing_generator* tg);
void optc3_lock_doublebuffer_enable(timing_generator* tg);
void optc3_lock_doublebuffer_disable(timing_generator* tg);
void optc3_program_blank_color(timing_generator* tg, const tg_color* blank_color);
void optc3_set_dsc_config(timing_generator* tg, u32 optc_dsc_mode, u32 dsc_bytes_per_pixel, u32 dsc_slice_width);
void optc3_set_odm_bypass(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing);
void optc3_set_odm_combine(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing);
void optc3_tg_init(timing_generator* tg);
void optc3_set_output_select(timing_generator* tg, u32 value);
void optc3_set_drr_trigger_window(timing_generator* tg, u32 window_start, u32 window_end);
void optc3_set_vtotal_change_limit(timing_generator* tg, u32 limit);

// The DCN 3.0 table; the DCN 3.1 table is built from it.  Slots 7, 13,
// 16, 17, 19, 21, 22, 24, 34, 35, 37, 40, 41, 46, 51 and 65 stay empty.
inline constexpr timing_generator_funcs dcn30_tg_funcs = {
    .validate_timing = optc1_validate_timing,
    .program_timing = optc1_program_timing,
    .setup_vertical_interrupt0 = optc1_setup_vertical_interrupt0,
    .setup_vertical_interrupt1 = optc1_setup_vertical_interrupt1,
    .setup_vertical_interrupt2 = optc1_setup_vertical_interrupt2,
    .enable_crtc = optc2_enable_crtc,
    .disable_crtc = optc1_disable_crtc,
    .is_counter_moving = optc1_is_counter_moving,
    .get_position = optc1_get_position,
    .get_vblank_counter = optc1_get_vblank_counter,
    .get_crtc_scanoutpos = optc1_get_crtc_scanoutpos,
    .get_otg_active_size = optc1_get_otg_active_size,
    .set_early_control = optc1_set_early_control,
    .wait_for_state = optc1_wait_for_state,
    .is_locked = optc1_is_locked,
    .program_blank_color = optc3_program_blank_color,
    .did_triggered_reset_occur = optc1_did_triggered_reset_occur,
    .unlock = optc1_unlock,
    .lock = optc3_lock,
    .lock_doublebuffer_disable = optc3_lock_doublebuffer_disable,
    .lock_doublebuffer_enable = optc3_lock_doublebuffer_enable,
    .triplebuffer_unlock = optc2_triplebuffer_unlock,
    .triplebuffer_lock = optc3_triplebuffer_lock,
    .enable_reset_trigger = optc1_enable_reset_trigger,
    .enable_crtc_reset = optc1_enable_crtc_reset,
    .disable_reset_trigger = optc1_disable_reset_trigger,
    .set_drr = optc1_set_drr,
    .get_last_used_drr_vtotal = optc2_get_last_used_drr_vtotal,
    .set_static_screen_control = optc1_set_static_screen_control,
    .program_global_sync = optc1_program_global_sync,
    .enable_optc_clock = optc1_enable_optc_clock,
    .program_stereo = optc1_program_stereo,
    .is_stereo_left_eye = optc1_is_stereo_left_eye,
    .tg_init = optc3_tg_init,
    .is_tg_enabled = optc1_is_tg_enabled,
    .is_optc_underflow_occurred = optc1_is_optc_underflow_occurred,
    .clear_optc_underflow = optc1_clear_optc_underflow,
    .get_optc_source = optc2_get_optc_source,
    .configure_crc = optc2_configure_crc,
    .get_crc = optc1_get_crc,
    .program_manual_trigger = optc2_program_manual_trigger,
    .setup_manual_trigger = optc2_setup_manual_trigger,
    .get_hw_timing = optc1_get_hw_timing,
    .set_vtg_params = optc1_set_vtg_params,
    .set_dsc_config = optc3_set_dsc_config,
    .set_odm_bypass = optc3_set_odm_bypass,
    .set_odm_combine = optc3_set_odm_combine,
    .set_gsl = optc2_set_gsl,
    .set_gsl_source_select = optc2_set_gsl_source_select,
    .set_out_mux = optc3_set_output_select,
    .set_drr_trigger_window = optc3_set_drr_trigger_window,
    .set_vtotal_change_limit = optc3_set_vtotal_change_limit,
};

}  // namespace orv

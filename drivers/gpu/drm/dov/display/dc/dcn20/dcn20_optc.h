// DCN 2.0 output timing controller: the DCN 1.0 OPTC with output data
// combining, per-segment data sources, DSC parameters, the double- and
// triple-buffered update locks, global swap lock groups, writeback source
// selection and vertical-blank alignment of two OTGs.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"

namespace orv {

// The register record of OTG `inst` and the shared field records of DCN
// 2.0, from the block's register list (`seg2`: the display engine's
// segment 2 base of the chip's base table).
void dcn20_optc_regs_init(dcn_optc_registers* regs, u32 seg2, u32 inst);
void dcn20_optc_shift_mask_init(dcn_optc_shift* shift, dcn_optc_mask* mask);

// Installs the DCN 2.0 table and limits; context, instance and the three
// records are stored by the caller before.
void optc2_construct(optc* optc1);

bool optc2_enable_crtc(timing_generator* tg);
void optc2_lock_doublebuffer_disable(timing_generator* tg);
void optc2_lock_doublebuffer_enable(timing_generator* tg);
void optc2_triplebuffer_lock(timing_generator* tg);
void optc2_triplebuffer_unlock(timing_generator* tg);
bool optc2_get_last_used_drr_vtotal(timing_generator* tg, u32* refresh_rate);
void optc2_set_dwb_source(timing_generator* tg, u32 dwb_pipe_inst);
void optc2_get_optc_source(timing_generator* tg, u32* num_of_src_opp, u32* src_opp_id_0, u32* src_opp_id_1);
bool optc2_configure_crc(timing_generator* tg, const crc_params* params);
void optc2_program_manual_trigger(timing_generator* tg);
void optc2_setup_manual_trigger(timing_generator* tg);
void optc2_set_dsc_config(timing_generator* tg, u32 optc_dsc_mode, u32 dsc_bytes_per_pixel, u32 dsc_slice_width);
void optc2_set_odm_bypass(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing);
void optc2_set_odm_combine(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing);
void optc2_set_gsl(timing_generator* tg, const gsl_params* params);
void optc2_set_gsl_source_select(timing_generator* tg, int group_idx, u32 gsl_ready_signal);
void optc2_align_vblanks(timing_generator* master_optc, timing_generator* slave_optc, u32 master_pixel_clock_100Hz,
                         u32 slave_pixel_clock_100Hz, u8 master_clock_divider, u8 slave_clock_divider);
bool optc2_is_two_pixels_per_container(const dc_crtc_timing* timing);

}  // namespace orv

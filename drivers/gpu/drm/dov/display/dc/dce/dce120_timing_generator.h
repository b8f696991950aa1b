// The DCE 12.0 timing generator: the DCE timing generator's operations on
// the DCE 12.0 register map, with that generation's own validation, enable,
// advanced request, refresh, swap lock and test pattern.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"

namespace orv {

// Declares the operations that make a dce110_timing_generator work on DCE 12.0. The constructor
// fills the generator and links it to the register map and the function table; after that, callers
// can use the table's entries or these functions directly. They take the embedded timing_generator
// and recover the outer dce110_timing_generator where they need its controller id or limits, so
// the pointer must belong to one.
extern const s32 dce120_tg_crtc_offsets[6];
// Holds register numbers for controller 0. They have to be moved to the right controller before
// use, and an entry of 0 stands for a register this generation does not have.
extern const dce_tg_reg_map dce120_tg_reg_map;

// Fills a generator the pool allocated; it cannot fail.
void dce120_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                       const dce110_timing_generator_offsets* offsets);

bool dce120_timing_generator_validate_timing(timing_generator* tg, const dc_crtc_timing* timing);
void dce120_tg_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                              int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                              bool use_vbios);
// Returns true only if the BIOS accepted the request; a missing BIOS object, table or hook gives
// false.
bool dce120_timing_generator_enable_crtc(timing_generator* tg);
void dce120_timing_generator_get_crtc_position(timing_generator* tg, crtc_position* position);
u32 dce120_timing_generator_get_vblank_counter(timing_generator* tg);
void dce120_timing_generator_get_crtc_scanoutpos(timing_generator* tg, u32* v_blank_start, u32* v_blank_end,
                                                 u32* h_position, u32* v_position);
void dce120_timing_generator_set_early_control(timing_generator* tg, u32 early_cntl);
void dce120_timing_generator_wait_for_state(timing_generator* tg, enum crtc_state state);
void dce120_tg_set_blank(timing_generator* tg, bool enable_blanking);
bool dce120_tg_is_blanked(timing_generator* tg);
void dce120_timing_generator_set_overscan_color_black(timing_generator* tg, const tg_color* color);
void dce120_timing_generator_program_blank_color(timing_generator* tg, const tg_color* black_color);
void dce120_tg_set_colors(timing_generator* tg, const tg_color* blank_color, const tg_color* overscan_color);
void dce120_timing_generator_disable_vga(timing_generator* tg);
bool dce120_timing_generator_did_triggered_reset_occur(timing_generator* tg);
// gsl_params must point to a dcp_gsl_params; the untyped pointer is cast to that without a check.
void dce120_timing_generator_setup_global_swap_lock(timing_generator* tg, const void* gsl_params);
void dce120_timing_generator_tear_down_global_swap_lock(timing_generator* tg);
void dce120_timing_generator_enable_reset_trigger(timing_generator* tg, int source_tg_inst);
void dce120_timing_generator_disable_reset_trigger(timing_generator* tg);
void dce120_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                     const dc_crtc_timing* timing);
// Pass null to go back to a fixed refresh. Totals are given in lines, and the less-one form of the
// registers is applied inside.
void dce120_timing_generator_set_drr(timing_generator* tg, const drr_params* params);
void dce120_timing_generator_set_static_screen_control(timing_generator* tg, u32 event_triggers, u32 num_frames);
// An unlisted pattern leaves the pattern registers unchanged, while the video mode pattern clears
// them.
void dce120_timing_generator_set_test_pattern(timing_generator* tg, enum controller_dp_test_pattern test_pattern,
                                              u32 color_depth);
bool dce120_arm_vert_intr(timing_generator* tg, u8 width);
bool dce120_is_tg_enabled(timing_generator* tg);
bool dce120_configure_crc(timing_generator* tg, const crc_params* params);
bool dce120_get_crc(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb);

}  // namespace orv

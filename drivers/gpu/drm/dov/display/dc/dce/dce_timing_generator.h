// The DCE timing generator (CRTC): one per controller of a DCE 6.x to 12.0
// display engine.  The DCE 11.0 code serves DCE 10.0 and 11.2 as it stands;
// DCE 8.x and 6.x take it with their own timing programming and advanced
// request, DCE 12.0 (dce120_timing_generator.h) with its own register map.
// The hardware sequencer is the only caller; it holds the Display Core lock.
// Timings are programmed and controllers enabled through the video BIOS.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"

namespace orv {

struct dc_crtc_timing;
struct dc_context;

// Dword offsets added to a register's instance-0 address for one
// controller: the CRTC block, the display-plane block, the DMIF block.
struct dce110_timing_generator_offsets {
  s32 crtc;
  s32 dcp;
  s32 dmif;
};

// Where one generation keeps each register the generator uses, as the
// instance-0 dword address; 0 = the generation has no such register.
struct dce_tg_reg_map {
  u32 gsl_window, gsl_control;
  u32 h_total, h_blank_start_end;
  u32 v_total, v_total_min, v_total_max, v_total_control, v_blank_start_end, v_sync_a_cntl;
  u32 trigb_cntl, force_count_now_cntl, count_reset;
  u32 crtc_control, blank_control, status, status_position, nom_vert_position, frame_count;
  u32 count_control, start_line_control, double_buffer_control;
  u32 test_pattern_control, test_pattern_parameters, test_pattern_color;
  u32 master_update_lock, master_update_mode;
  u32 overscan_color, blank_data_color, black_color;
  u32 vertical_interrupt0_position;
  u32 crc_cntl, crc_window[4], crc_data_rg, crc_data_b;
  u32 static_screen_control;
  u32 dcp_gsl_control;     // + display-plane offset
  u32 gsl_master_select;   // no offset
  u32 pipe_arbitration;    // + DMIF offset
};

struct dce110_timing_generator {
  timing_generator base;
  dce110_timing_generator_offsets offsets;
  u32 controller_id;   // the video BIOS's controller number: instance + 1
  u32 max_h_total;
  u32 max_v_total;
  u32 min_h_blank;
  u32 min_h_front_porch;
  u32 min_h_back_porch;
  // DCE 12.0 only.
  u32 min_h_sync_width;
  u32 min_v_sync_width;
  u32 min_v_blank;
  // The generation's register map, set by the constructor.
  const dce_tg_reg_map* regs;
};

inline dce110_timing_generator* DCE110TG_FROM_TG(timing_generator* tg) {
  return reinterpret_cast<dce110_timing_generator*>(tg);
}

// The instance offsets the DCE 10.0/11.0/11.2 and the DCE 8.x/6.x pools
// pass for the CRTC block.
extern const s32 dce110_tg_crtc_offsets[6];
extern const s32 dce80_tg_crtc_offsets[6];

extern const dce_tg_reg_map dce110_tg_reg_map;

// Constructors: fill a generator the pool allocated.  They cannot fail.
void dce110_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                       const dce110_timing_generator_offsets* offsets);
void dce80_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                      const dce110_timing_generator_offsets* offsets);
void dce60_timing_generator_construct(dce110_timing_generator* tg110, dc_context* ctx, u32 instance,
                                      const dce110_timing_generator_offsets* offsets);

// The checks behind `validate_timing`, for a signal (0 from the slot).
bool dce110_timing_generator_validate_timing(timing_generator* tg, const dc_crtc_timing* timing, u32 signal);

// The operations of the DCE 11.0 table.
bool dce110_tg_validate_timing(timing_generator* tg, const dc_crtc_timing* timing);
void dce110_tg_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                              int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                              bool use_vbios);
void dce110_timing_generator_program_blanking(timing_generator* tg, const dc_crtc_timing* timing);
bool dce110_timing_generator_enable_crtc(timing_generator* tg);
bool dce110_timing_generator_disable_crtc(timing_generator* tg);
bool dce110_timing_generator_is_counter_moving(timing_generator* tg);
void dce110_timing_generator_get_position(timing_generator* tg, crtc_position* position);
u32 dce110_timing_generator_get_vblank_counter(timing_generator* tg);
void dce110_timing_generator_get_crtc_scanoutpos(timing_generator* tg, u32* v_blank_start, u32* v_blank_end,
                                                 u32* h_position, u32* v_position);
void dce110_timing_generator_set_early_control(timing_generator* tg, u32 early_cntl);
void dce110_tg_wait_for_state(timing_generator* tg, enum crtc_state state);
void dce110_tg_set_blank(timing_generator* tg, bool enable_blanking);
bool dce110_tg_is_blanked(timing_generator* tg);
void dce110_timing_generator_set_overscan_color_black(timing_generator* tg, const tg_color* color);
void dce110_timing_generator_program_blank_color(timing_generator* tg, const tg_color* black_color);
void dce110_tg_set_colors(timing_generator* tg, const tg_color* blank_color, const tg_color* overscan_color);
void dce110_timing_generator_disable_vga(timing_generator* tg);
bool dce110_timing_generator_did_triggered_reset_occur(timing_generator* tg);
void dce110_timing_generator_setup_global_swap_lock(timing_generator* tg, const void* gsl_params);
void dce110_timing_generator_tear_down_global_swap_lock(timing_generator* tg);
void dce110_timing_generator_enable_reset_trigger(timing_generator* tg, int source_tg_inst);
void dce110_timing_generator_enable_crtc_reset(timing_generator* tg, int source_tg_inst,
                                               const crtc_trigger_info* crtc_tp);
void dce110_timing_generator_disable_reset_trigger(timing_generator* tg);
void dce110_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                     const dc_crtc_timing* timing);
void dce110_timing_generator_set_drr(timing_generator* tg, const drr_params* params);
void dce110_timing_generator_set_static_screen_control(timing_generator* tg, u32 event_triggers, u32 num_frames);
void dce110_timing_generator_set_test_pattern(timing_generator* tg, enum controller_dp_test_pattern test_pattern,
                                              u32 color_depth);
bool dce110_arm_vert_intr(timing_generator* tg, u8 width);
bool dce110_is_tg_enabled(timing_generator* tg);
bool dce110_configure_crc(timing_generator* tg, const crc_params* params);
bool dce110_get_crc(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb);

// The DCE 8.x and 6.x variants.
void dce80_timing_generator_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                                           int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                                           bool use_vbios);
void dce80_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                    const dc_crtc_timing* timing);
void dce60_timing_generator_program_timing(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset,
                                           int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal,
                                           bool use_vbios);
void dce60_timing_generator_enable_advanced_request(timing_generator* tg, bool enable,
                                                    const dc_crtc_timing* timing);
bool dce60_is_tg_enabled(timing_generator* tg);

// Shared by the DCE 12.0 generator: the steps whose behaviour is the DCE
// 11.0 one on that generation's registers.
u32 dce110_tg_reg(const dce110_timing_generator* tg110, u32 instance0_address);
u32 dce110_tg_pack_color(const tg_color* color);
void dce110_tg_program_timing_vbios(timing_generator* tg, const dc_crtc_timing* timing, bool program_count_by_2);
bool dce110_tg_depth_code(u32 color_depth, u32* code, u32* kept_bits);
void dce110_tg_bar_colors(timing_generator* tg, u32 kept_bits);

}  // namespace orv

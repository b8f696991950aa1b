// The timing generator block object every display generation shares, its
// operations table and the records exchanged through it.  A DCN timing
// generator is one OTG of an OPTC: horizontal and vertical counters,
// blanking, sync, the per-frame global-sync points, the master update lock,
// triggers, variable refresh, CRC and stereo.
//
// Every slot runs on the caller's thread with the display manager's Display
// Core lock held, may busy-wait for a bounded time (register polls of at
// most 100 ms), never sleeps unless its description says so, and must not
// run in interrupt context.  An empty slot is an operation the generation
// lacks; callers test for it.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;
struct dc_bios;
struct dc_crtc_timing;

// Raster position: line, pixel and the nominal line.
struct crtc_position {
  s32 vertical_count;
  s32 horizontal_count;
  s32 nominal_vcount;
};

// Variable-refresh limits in lines; 0 means not used.
struct drr_params {
  u32 vertical_total_min;
  u32 vertical_total_max;
  u32 vertical_total_mid;
  u32 vertical_total_mid_frame_num;
};

struct crc_params {
  u16 windowa_x_start, windowa_x_end, windowa_y_start, windowa_y_end;
  u16 windowb_x_start, windowb_x_end, windowb_y_start, windowb_y_end;
  u32 selection;
  bool dsc_mode;
  bool odm_mode;
  bool continuous_mode;
  bool enable;
};

// One byte of stereo flags.
struct crtc_stereo_flags {
  u8 PROGRAM_STEREO : 1;
  u8 PROGRAM_POLARITY : 1;
  u8 RIGHT_EYE_POLARITY : 1;
  u8 FRAME_PACKED : 1;
  u8 DISABLE_STEREO_DP_SYNC : 1;
};
static_assert(sizeof(crtc_stereo_flags) == 1);

enum crtc_event : u32 { CRTC_EVENT_VSYNC_RISING = 0, CRTC_EVENT_VSYNC_FALLING = 1 };
enum trigger_delay : u32 { TRIGGER_DELAY_NEXT_PIXEL = 0, TRIGGER_DELAY_NEXT_LINE = 1 };

// The trigger record (enable, event source stream, event, delay) is the
// stream's, in dc_stream.h.
struct crtc_trigger_info;

// Register snapshot for the hardware-state log.
struct dcn_otg_state {
  u32 v_blank_start;
  u32 v_blank_end;
  u32 v_sync_a_pol;
  u32 v_total;
  u32 v_total_max;
  u32 v_total_min;
  u32 v_total_min_sel;
  u32 v_total_max_sel;
  u32 v_sync_a_start;
  u32 v_sync_a_end;
  u32 h_blank_start;
  u32 h_blank_end;
  u32 h_sync_a_start;
  u32 h_sync_a_end;
  u32 h_sync_a_pol;
  u32 h_total;
  u32 underflow_occurred_status;
  u32 otg_enabled;
  u32 blank_enabled;
  u32 vertical_interrupt2_en;
  u32 vertical_interrupt2_line;
};

struct gsl_params {
  int gsl0_en;
  int gsl1_en;
  int gsl2_en;
  int gsl_master_en;
  int gsl_master_mode;
};

// The states `wait_for_state` knows.
enum crtc_state : u32 { CRTC_STATE_VBLANK = 0, CRTC_STATE_VACTIVE = 1 };

// Test patterns the timing generator's own generator draws (DCN 1.0).
enum controller_dp_test_pattern : u32 {
  CONTROLLER_DP_TEST_PATTERN_D102 = 0,
  CONTROLLER_DP_TEST_PATTERN_SYMBOLERROR = 1,
  CONTROLLER_DP_TEST_PATTERN_PRBS7 = 2,
  CONTROLLER_DP_TEST_PATTERN_COLORSQUARES = 3,
  CONTROLLER_DP_TEST_PATTERN_VERTICALBARS = 4,
  CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS = 5,
  CONTROLLER_DP_TEST_PATTERN_COLORRAMP = 6,
  CONTROLLER_DP_TEST_PATTERN_VIDEOMODE = 7,
  CONTROLLER_DP_TEST_PATTERN_RESERVED_8 = 8,
  CONTROLLER_DP_TEST_PATTERN_RESERVED_9 = 9,
  CONTROLLER_DP_TEST_PATTERN_RESERVED_A = 10,
  CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA = 11,
};

struct timing_generator;

struct timing_generator_funcs {
  // 0: whether the timing can be programmed.  Pure; no register access.
  bool (*validate_timing)(timing_generator* tg, const dc_crtc_timing* timing);
  // 1: stores the global-sync values and the signal, programs the timing.
  void (*program_timing)(timing_generator* tg, const dc_crtc_timing* timing, int vready_offset, int vstartup_start,
                         int vupdate_offset, int vupdate_width, u32 signal, bool use_vbios);
  // 2-4: vertical interrupt lines.
  void (*setup_vertical_interrupt0)(timing_generator* tg, u32 start_line, u32 end_line);
  void (*setup_vertical_interrupt1)(timing_generator* tg, u32 start_line);
  void (*setup_vertical_interrupt2)(timing_generator* tg, u32 start_line);
  // 5-7: start and stop the OTG; the disable waits up to 100 ms for idle.
  bool (*enable_crtc)(timing_generator* tg);
  bool (*disable_crtc)(timing_generator* tg);
  bool (*immediate_disable_crtc)(timing_generator* tg);
  // 8-12: raster read-back.
  bool (*is_counter_moving)(timing_generator* tg);
  void (*get_position)(timing_generator* tg, crtc_position* position);
  u32 (*get_vblank_counter)(timing_generator* tg);
  void (*get_crtc_scanoutpos)(timing_generator* tg, u32* v_blank_start, u32* v_blank_end, u32* h_position,
                         u32* v_position);
  bool (*get_otg_active_size)(timing_generator* tg, u32* otg_active_width, u32* otg_active_height);
  void (*slot13)(timing_generator* tg);
  // 14-18
  void (*set_early_control)(timing_generator* tg, u32 early_cntl);
  void (*wait_for_state)(timing_generator* tg, enum crtc_state state);
  void (*set_blank)(timing_generator* tg, bool enable_blanking);
  bool (*is_blanked)(timing_generator* tg);
  bool (*is_locked)(timing_generator* tg);
  // 19-22
  void (*set_overscan_color_black)(timing_generator* tg, const tg_color* color);
  void (*program_blank_color)(timing_generator* tg, const tg_color* black_color);
  void (*set_colors)(timing_generator* tg, const tg_color* blank_color, const tg_color* overscan_color);
  void (*disable_vga)(timing_generator* tg);
  // 23-30: triggered reset and the update locks.
  bool (*did_triggered_reset_occur)(timing_generator* tg);
  void (*setup_global_swap_lock)(timing_generator* tg, const void* gsl_params);
  void (*unlock)(timing_generator* tg);
  void (*lock)(timing_generator* tg);
  void (*lock_doublebuffer_disable)(timing_generator* tg);
  void (*lock_doublebuffer_enable)(timing_generator* tg);
  void (*triplebuffer_unlock)(timing_generator* tg);
  void (*triplebuffer_lock)(timing_generator* tg);
  // 31-35: synchronisation triggers.
  void (*enable_reset_trigger)(timing_generator* tg, int source_tg_inst);
  void (*enable_crtc_reset)(timing_generator* tg, int source_tg_inst, const crtc_trigger_info* crtc_tp);
  void (*disable_reset_trigger)(timing_generator* tg);
  void (*tear_down_global_swap_lock)(timing_generator* tg);
  void (*enable_advanced_request)(timing_generator* tg, bool enable, const dc_crtc_timing* timing);
  // 36-41: variable refresh, static screen, test pattern.
  void (*set_drr)(timing_generator* tg, const drr_params* params);
  void (*set_vtotal_min_max)(timing_generator* tg, int vtotal_min, int vtotal_max);
  bool (*get_last_used_drr_vtotal)(timing_generator* tg, u32* refresh_rate);
  void (*set_static_screen_control)(timing_generator* tg, u32 event_triggers, u32 num_frames);
  void (*set_test_pattern)(timing_generator* tg, enum controller_dp_test_pattern test_pattern, u32 color_depth);
  bool (*arm_vert_intr)(timing_generator* tg, u8 width);
  // 42-50
  void (*program_global_sync)(timing_generator* tg, int vready_offset, int vstartup_start, int vupdate_offset,
                              int vupdate_width);
  void (*enable_optc_clock)(timing_generator* tg, bool enable);
  void (*program_stereo)(timing_generator* tg, const dc_crtc_timing* timing, const crtc_stereo_flags* flags);
  bool (*is_stereo_left_eye)(timing_generator* tg);
  void (*set_blank_data_double_buffer)(timing_generator* tg, bool enable);
  void (*tg_init)(timing_generator* tg);
  bool (*is_tg_enabled)(timing_generator* tg);
  bool (*is_optc_underflow_occurred)(timing_generator* tg);
  void (*clear_optc_underflow)(timing_generator* tg);
  // 51-58
  void (*set_dwb_source)(timing_generator* tg, u32 dwb_pipe_inst);
  void (*get_optc_source)(timing_generator* tg, u32* num_of_input_segments, u32* seg0_src_sel, u32* seg1_src_sel);
  bool (*configure_crc)(timing_generator* tg, const crc_params* params);
  bool (*get_crc)(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb);
  void (*program_manual_trigger)(timing_generator* tg);
  void (*setup_manual_trigger)(timing_generator* tg);
  bool (*get_hw_timing)(timing_generator* tg, dc_crtc_timing* hw_crtc_timing);
  void (*set_vtg_params)(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing, bool program_fp2);
  // 59-63: DSC, ODM and the global swap lock.
  void (*set_dsc_config)(timing_generator* tg, u32 optc_dsc_mode, u32 dsc_bytes_per_pixel, u32 dsc_slice_width);
  void (*set_odm_bypass)(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing);
  void (*set_odm_combine)(timing_generator* tg, int* opp_id, int opp_cnt, const dc_crtc_timing* timing);
  void (*set_gsl)(timing_generator* tg, const gsl_params* params);
  void (*set_gsl_source_select)(timing_generator* tg, int group_idx, u32 gsl_ready_signal);
  // 64-67: later generations.  64: the OTG's output select (the link's
  // stream enable passes 0); 65: no generation fills it; 66, 67: the DRR
  // trigger window (start and end pixel) and the limit of a vertical-total
  // change, which DCN 3.x fill and nothing calls.
  void (*set_out_mux)(timing_generator* tg, u32 output_type);
  void (*slot65)(timing_generator* tg);
  void (*set_drr_trigger_window)(timing_generator* tg, u32 window_start, u32 window_end);
  void (*set_vtotal_change_limit)(timing_generator* tg, u32 limit);
  // 68: starts the slave so that its vertical blank lines up with the master's.
  void (*align_vblanks)(timing_generator* master_optc, timing_generator* slave_optc, u32 master_pixel_clock_100Hz,
                        u32 slave_pixel_clock_100Hz, u8 master_clock_divider, u8 slave_clock_divider);
};

struct timing_generator {
  const timing_generator_funcs* funcs;
  dc_bios* bp;              // DCE timing generators only
  dc_context* ctx;
  int inst;                 // OTG number 0 to 5
};

// What the DCE generators' `setup_global_swap_lock` receives through its
// untyped argument: the lock group and the instance of the master
// generator (the DCE generators read only the master).
struct dcp_gsl_params {
  int gsl_group;
  int gsl_master;
};

}  // namespace orv

// The private half of a generation's hardware sequencer: the 37-slot table
// of operations that the shared sequences (the DCE 11.0 context apply, the
// DCN front-end and stream programming) call through, so that one sequence
// drives each generation's own timing, gating and front-end code, and the
// sequencer object `dce_hwseq` that holds it with the generation's
// registers.
//
// A generation's constructor clears every slot and fills its own; callers
// test every slot that a generation may leave empty.  All slots run with the
// display manager's Display Core lock held, never in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_bios;
struct dc_context;
struct dc_link;
struct dc_plane_state;
struct dc_state;
struct dc_stream_state;
struct dce_hwseq;
struct dpp;
struct hubp;
struct output_pixel_processor;
struct pipe_ctx;
struct timing_generator;

struct hwseq_private_funcs {
  void (*disable_stream_gating)(dc* dc, pipe_ctx* pipe_ctx);                            // 0
  void (*enable_stream_gating)(dc* dc, pipe_ctx* pipe_ctx);                             // 1
  void (*init_pipes)(dc* dc, dc_state* context);                                        // 2
  void (*reset_hw_ctx_wrap)(dc* dc, dc_state* context);                                 // 3
  void (*update_plane_addr)(const dc* dc, pipe_ctx* pipe_ctx);                          // 4
  void (*plane_atomic_disconnect)(dc* dc, pipe_ctx* pipe_ctx);                          // 5
  void (*update_mpcc)(dc* dc, pipe_ctx* pipe_ctx);                                      // 6
  bool (*set_input_transfer_func)(dc* dc, pipe_ctx* pipe_ctx,
                                  const dc_plane_state* plane_state);                  // 7
  bool (*set_output_transfer_func)(dc* dc, pipe_ctx* pipe_ctx,
                                   const dc_stream_state* stream);                     // 8
  void (*power_down)(dc* dc);                                                           // 9
  void (*enable_display_pipe_clock_gating)(dc_context* ctx, bool clock_gating);         // 10
  bool (*enable_display_power_gating)(dc* dc, u8 controller_id, dc_bios* dcb,
                                      u32 power_gating);                               // 11
  void (*blank_pixel_data)(dc* dc, pipe_ctx* pipe_ctx, bool blank);                     // 12
  dc_status (*enable_stream_timing)(pipe_ctx* pipe_ctx, dc_state* context, dc* dc);     // 13
  void (*edp_backlight_control)(dc_link* link, bool enable);                            // 14
  void (*setup_vupdate_interrupt)(dc* dc, pipe_ctx* pipe_ctx);                          // 15
  bool (*did_underflow_occur)(dc* dc, pipe_ctx* pipe_ctx);                              // 16
  void (*init_blank)(dc* dc, timing_generator* tg);                                     // 17
  void (*disable_vga)(dce_hwseq* hws);                                                  // 18
  void (*bios_golden_init)(dc* dc);                                                     // 19
  void (*plane_atomic_power_down)(dc* dc, dpp* dpp, hubp* hubp);                        // 20
  void (*plane_atomic_disable)(dc* dc, pipe_ctx* pipe_ctx);                             // 21
  void (*enable_power_gating_plane)(dce_hwseq* hws, bool enable);                       // 22
  void (*dpp_pg_control)(dce_hwseq* hws, unsigned int dpp_inst, bool power_on);         // 23
  void (*hubp_pg_control)(dce_hwseq* hws, unsigned int hubp_inst, bool power_on);       // 24
  void (*dsc_pg_control)(dce_hwseq* hws, unsigned int dsc_inst, bool power_on);         // 25
  void (*update_odm)(dc* dc, dc_state* context, pipe_ctx* pipe_ctx);                    // 26
  void (*program_all_writeback_pipes_in_tree)(dc* dc, const dc_stream_state* stream,
                                              dc_state* context);                      // 27
  bool (*s0i3_golden_init_wa)(dc* dc);                                                  // 28
  void (*set_hdr_multiplier)(pipe_ctx* pipe_ctx);                                       // 29
  void (*verify_allow_pstate_change_high)(dc* dc);                                      // 30
  void (*program_pipe)(dc* dc, pipe_ctx* pipe_ctx, dc_state* context);                  // 31
  void (*wait_for_blank_complete)(output_pixel_processor* opp);                         // 32
  void (*dccg_init)(dce_hwseq* hws);                                                    // 33
  bool (*set_blend_lut)(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);         // 34
  bool (*set_shaper_3dlut)(pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);      // 35
  void (*dpms_off_stream_cycle_wa)(dc_state* context, pipe_ctx* pipe_ctx);              // 36
};

// Power-gating controls of the private enable_display_power_gating slot.
inline constexpr u32 PIPE_GATING_CONTROL_DISABLE = 0;
inline constexpr u32 PIPE_GATING_CONTROL_ENABLE = 1;
inline constexpr u32 PIPE_GATING_CONTROL_INIT = 2;

// Register, shift and mask records of a generation's sequencer; each
// generation's sequencer defines its own layout (the DCE one beside the DCE
// sequencer) and the pool's create_hwseq points the object at its tables.
struct dce_hwseq_registers;
struct dce_hwseq_shift;
struct dce_hwseq_mask;

// Work-arounds a pool switches on for its sequencer.
struct dce_hwseq_wa {
  u8 blender_crtc_trigger;  // DCE: the blender update follows the CRTC trigger
  bool wa_idle_hubp0_power_on;
  bool wa_false_optc_underflow;
  bool wa_hubbub_wm_change_req;
  bool wa_dedcn21_147;
  bool wa_no_self_refresh_mpo_transition;
};

// State the work-arounds keep between commits.
struct dce_hwseq_wa_state {
  bool wa_idle_hubp0_power_on_applied;
  bool sr_off_applied;    // self refresh forbidden for a plane added
  u32 sr_off_frame_count;  // frame count when that was applied
};

struct dce_hwseq {
  dc_context* ctx;
  const dce_hwseq_registers* regs;
  const dce_hwseq_shift* shifts;
  const dce_hwseq_mask* masks;
  dce_hwseq_wa wa;
  dce_hwseq_wa_state wa_state;
  hwseq_private_funcs funcs;
};

}  // namespace orv

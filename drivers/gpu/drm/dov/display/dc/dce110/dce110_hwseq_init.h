// The DCE 11.0 sequencer's start, takeover, power-down and synchronisation
// operations: bringing the display engine to a known state (init_hw),
// taking the hardware over from the video BIOS (enable_accelerated_mode),
// powering everything down, power-gating a pipe through the BIOS, the
// display marks and clock requests around a commit, the global swap lock
// that synchronises timing generators, DRR and static-screen triggers, and
// the backlight and ABM hooks.  Every DCE generation installs them; the
// DCN generations reuse the takeover, the power-down and the backlight
// hooks.
//
// All run in the Display Core's init, commit or power paths under the
// display manager's Display Core lock; the BIOS commands and the waits for
// frames sleep, none runs in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

struct dce_hwseq;
struct timing_generator;

void dce110_init_hw(dc* dc);
void dce110_enable_accelerated_mode(dc* dc, dc_state* context);
void dce110_power_down(dc* dc);
void dce110_power_down_all_hw_blocks(dc* dc);
void dce110_power_gate_all_controllers(dc* dc);
// Controls: PIPE_GATING_CONTROL_* (hw_sequencer_private.h).
bool dce110_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating);
void dce110_prepare_bandwidth(dc* dc, dc_state* context);
void dce110_optimize_bandwidth(dc* dc, dc_state* context);
void dce110_set_safe_displaymarks(resource_context* res_ctx, const resource_pool* pool);
void dce110_set_displaymarks(const dc* dc, dc_state* context);
void dce110_enable_timing_synchronization(dc* dc, int group_index, int group_size, pipe_ctx* grouped_pipes[]);
void dce110_enable_per_frame_crtc_position_reset(dc* dc, int group_size, pipe_ctx* grouped_pipes[]);
bool dce110_wait_for_reset_trigger(timing_generator* tg);
void dce110_set_drr(pipe_ctx** pipe_ctx, int num_pipes, dc_crtc_timing_adjust adjust);
void dce110_set_static_screen_control(pipe_ctx** pipe_ctx, int num_pipes, const dc_static_screen_params* params);
void dce110_get_position(pipe_ctx** pipe_ctx, int num_pipes, crtc_position* position);
bool dce110_set_backlight_level(pipe_ctx* pipe_ctx, u32 backlight_pwm_u16_16, u32 frame_ramp);
void dce110_set_abm_immediate_disable(pipe_ctx* pipe_ctx);
void dce110_set_pipe(pipe_ctx* pipe_ctx);
// The empty private slots of DCE.
void dce110_init_pipes(dc* dc, dc_state* context);
void dce110_enable_display_pipe_clock_gating(dc_context* ctx, bool clock_gating);
// Powers the underlay front-end clock and the memory power request up (the
// fields are written with !enable; an absent register is left alone).
void dce_clock_gating_power_up(dce_hwseq* hws, bool enable);

}  // namespace orv

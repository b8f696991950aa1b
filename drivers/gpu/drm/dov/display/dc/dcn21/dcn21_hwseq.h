// The DCN 2.1 hardware sequencer: its two tables, built from DCN 1.0, 2.0
// and DCE 11.0 operations, and the operations that differ on this engine
// (system context, the golden-settings skip after S0i3, power-state
// optimisation, ABM and backlight through the DMUB firmware when there is no
// DMCU, the ABM capability test and the stream power-cycle work-around).
// Every operation runs under the display manager's Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

namespace orv {

struct dc_context;

// Fills `dc`'s public table and its sequencer object's private table (every
// slot not named stays empty).  Once, at the end of the pool construct.
void dcn21_hw_sequencer_construct(dc* dc);

// Hands the HUBBUB the system aperture and GART with VM context 0's
// page-table base as the memory hub holds it.
void dcn21_init_sys_ctx(dce_hwseq* hws, dc* dc, dc_phy_addr_space_config* pa_config);
// True (skip the golden settings) unless the display engine holds its
// reset time base, i.e. lost its state in S0i3.
bool dcn21_s0i3_golden_init_wa(dc* dc);
void dcn21_optimize_pwr_state(const dc* dc, dc_state* context);
void dcn21_exit_optimized_pwr_state(const dc* dc, dc_state* context);
bool dcn21_set_backlight_level(pipe_ctx* pipe_ctx, u32 backlight_pwm_u16_16, u32 frame_ramp);
void dcn21_set_abm_immediate_disable(pipe_ctx* pipe_ctx);
void dcn21_set_pipe(pipe_ctx* pipe_ctx);
// Tells the firmware's ABM which OTG and panel it drives (option 1) or to
// stop at once (0xFF).  Sends and waits; always true.
bool dcn21_dmub_abm_set_pipe(dc_context* ctx, u32 otg_inst, u32 option, u32 panel_inst);
bool dcn21_is_abm_supported(dc* dc, dc_state* context, dc_stream_state* stream);
void dcn21_dpms_off_stream_cycle_wa(dc_state* context, pipe_ctx* pipe_ctx);

}  // namespace orv

// The DCE sequencer tables of every generation and the functions that only
// some generations install: the DCE 11.0 tables are the base, and DCE 12.x,
// 11.2, 10.0, 8.x and 6.x override a few slots (the BIOS power gating of a
// pipe, the display marks around a commit, the DCE 12 display hub, the
// unlocked DCE 6 front end).
//
// The constructors run once while a DCE resource pool is built; the
// installed functions run in the Display Core's init, commit and update
// paths under the display manager's Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

struct dce_hwseq;

// Clear both tables of `dc` (its hwss and the private table of dc->hwseq)
// and fill them for the generation.  A dc without a sequencer object gets
// its public table only.
void dce110_hw_sequencer_construct(dc* dc);
void dce112_hw_sequencer_construct(dc* dc);
void dce120_hw_sequencer_construct(dc* dc);
void dce100_hw_sequencer_construct(dc* dc);
void dce80_hw_sequencer_construct(dc* dc);
void dce60_hw_sequencer_construct(dc* dc);

// DCE 12 pipes are never power-gated through the BIOS: false, nothing
// touched.
bool dce120_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating);
// Points the DCE 12 display hub's frame-buffer and AGP apertures at the
// memory the hub data describes (by frame-buffer mode); the hub data is
// marked initialised and its information consumed whatever the mode.
void dce120_update_dchub(dce_hwseq* hws, dchub_init_data* dh_data);
// Whether the memory controller shares the frame buffer over XGMI (DCE
// 12.1; the clock manager asks while it is built).
bool dce121_xgmi_enabled(dce_hwseq* hws);

bool dce112_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating);
// DCE 10.0, 8.x and 6.x.
bool dce100_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating);
// DCE 10.0 and older keep the safe display marks: only the clocks change.
void dce100_prepare_bandwidth(dc* dc, dc_state* context);
void dce100_optimize_bandwidth(dc* dc, dc_state* context);

// DCE 6.x has no blender and no double-buffer lock: the visibility of a
// plane is the timing generator's blank, and the lock does nothing.
void dce60_apply_ctx_for_surface(dc* dc, const dc_stream_state* stream, int num_planes, dc_state* context);
void dce60_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock);

}  // namespace orv

// The DCN 3.1 hardware sequencer: its two tables (mostly DCN 1.0, 2.0, 2.1
// and 3.0 operations) and the operations that differ on this engine: the
// cold start, the power gating of HUBPs and DSCs, the back-end reset of
// pipes, the info-frame update, the system context, the ABM capability
// test and the two idle-state commands to the display microcontroller.
// Every operation runs on the committing thread under the display
// manager's Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"

namespace orv {

// Clears and fills `dc`'s public table and its sequencer object's private
// table; once, at the end of the pool construct.
void dcn31_hw_sequencer_construct(dc* dc);

void dcn31_init_hw(dc* dc);
void dcn31_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on);
void dcn31_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on);
void dcn31_enable_power_gating_plane(dce_hwseq* hws, bool enable);
void dcn31_reset_hw_ctx_wrap(dc* dc, dc_state* context);
void dcn31_update_info_frame(pipe_ctx* pipe_ctx);
// Hands the HUBBUB the system aperture and GART; a page-table base given
// as a memory-controller address is turned into a physical one.  The
// table slot has no result, so the HUBBUB's answer (its VMID count) ends
// here.
void dcn31_init_sys_ctx(dce_hwseq* hws, dc* dc, dc_phy_addr_space_config* pa_config);
bool dcn31_is_abm_supported(dc* dc, dc_state* context, dc_stream_state* stream);
void dcn31_idle_state_save_init(dc* dc);
void dcn31_idle_state_restore(dc* dc);

}  // namespace orv

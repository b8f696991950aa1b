// eDP panel power and backlight sequencing, shared by every DCE and DCN
// sequencer table: panel supply on and off through the video BIOS with the
// panel's minimum off time (T12), the wait for the panel's hot-plug line
// after power-on, and the backlight switch with its receiver-ready (T7)
// and backlight-off (T9) delays.  Callers serialise them (the Display
// Core's commit and link paths); they sleep in the calling thread.
#pragma once

namespace orv {

struct dc_link;

// The panel's minimum off time before the next power-on, in ms; the
// panel's extra T12 is added to it.
inline constexpr unsigned int EDP_T12_MIN_OFF_MS = 500;
// How long the hot-plug line may take to rise after power-on, and the
// interval of its reads (ms).
inline constexpr unsigned int EDP_HPD_READY_TIMEOUT_MS = 300;
inline constexpr unsigned int EDP_HPD_READY_POLL_MS = 10;

void dce110_edp_power_control(dc_link* link, bool power_up);
void dce110_edp_wait_for_hpd_ready(dc_link* link, bool power_up);
void dce110_edp_backlight_control(dc_link* link, bool enable);
void dce110_edp_wait_for_T12(dc_link* link);

}  // namespace orv

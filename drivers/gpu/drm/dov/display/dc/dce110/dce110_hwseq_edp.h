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

// The eDP receiver's readiness around the backlight switch, read over AUX
// from an eDP 1.2 or later sink (non-zero eDP revision).  T7: after the
// backlight-on request, waits (polls 100 us apart, at most 50 ms) until the
// sink status shows receive port 0 in sync, then the panel's extra T7.
// T9: after the video is off, polls the sink status up to 50 times 100 us
// apart while it is non-zero.  A failed AUX read ends the wait.
inline constexpr unsigned int EDP_T7_READY_TIMEOUT_MS = 50;
inline constexpr unsigned int EDP_SINK_STATUS_POLL_US = 100;
inline constexpr unsigned int EDP_T9_SINK_STATUS_POLLS = 50;
void edp_receiver_ready_T7(dc_link* link);
void edp_receiver_ready_T9(dc_link* link);
// Sleeps the panel's extra backlight-off delay, when it has one.
void edp_add_delay_for_T9(dc_link* link);

void dce110_edp_power_control(dc_link* link, bool power_up);
void dce110_edp_wait_for_hpd_ready(dc_link* link, bool power_up);
void dce110_edp_backlight_control(dc_link* link, bool enable);
void dce110_edp_wait_for_T12(dc_link* link);

}  // namespace orv

// The link's hardware steps: the DisplayPort PHY on and off, training and
// test patterns and lane drive levels in the link encoder, the receiver's
// power state, the compliance retrain, and Display Stream Compression along
// a stream (DSC blocks, timing generator, stream encoder, receiver and the
// PPS secondary data packet).  Link training and stream enabling call them.
//
// Every call runs on the caller's thread under the display manager's DC
// lock (commit, training and test paths) and may sleep in the blocks it
// drives; none runs in interrupt context.  The short waits in here (100 us
// before a retrain) are busy waits.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "include/kernel/types.h"

namespace orv {

struct pipe_ctx;

// How long a compliance retrain waits after blanking, before it touches
// the pattern (us).
inline constexpr u32 DP_RETRAIN_BLANK_WAIT_US = 100;
// Training attempts of a compliance retrain.
inline constexpr int DP_RETRAIN_ATTEMPTS = 4;
// The size of a packed picture parameter set.
inline constexpr u32 DSC_PACKED_PPS_SIZE = 128;

// The encoder driving the link: the one the current state assigned to a
// link with flexible DIG mapping when the pool assigns encoders, else the
// link's own.  NULL when there is none.
link_encoder* link_hwss_get_link_enc(const dc_link* link);

// Powers the receiver up (D0) or down (D3); nothing while an external
// training sequence owns the link.
void dp_receiver_power_ctrl(dc_link* link, bool on);

// Brings the PHY up with `link_settings` (eDP: panel power first; every
// stream pipe of the link moves to the DP clock source) and powers the
// receiver up.
void dp_enable_link_phy(dc_link* link, signal_type signal, u32 clock_source, const dc_link_settings* link_settings);
// Powers the receiver down (unless the link keeps it powered) and the PHY
// off (eDP: backlight off first, panel power last).
void dp_disable_link_phy(dc_link* link, signal_type signal);
// As above, but only once the MST allocation table is empty; then the
// receiver leaves MST mode.
void dp_disable_link_phy_mst(dc_link* link, signal_type signal);

// Training sequence 1 to 4 as the encoder's PHY pattern (anything else:
// the unsupported pattern).  Always true.
bool dp_set_hw_training_pattern(dc_link* link, dc_dp_training_pattern pattern, u32 offset);
// The lane drive levels of `lt_settings` to the encoder.  In non-transparent
// repeater mode only the step addressed to the last repeater (`offset` =
// repeater count) reaches the encoder.
void dp_set_hw_lane_settings(dc_link* link, const link_training_settings* lt_settings, u32 offset);
void dp_set_hw_test_pattern(dc_link* link, dp_test_pattern test_pattern, const u8* custom_pattern,
                            u32 custom_pattern_size);

// Compliance retrain of every head pipe of the link at `link_setting`:
// blank, PHY off, train, stream back on.  False when a training run failed.
bool dp_retrain_link_dp_test(dc_link* link, dc_link_settings* link_setting, bool skip_video_pattern);

// DSC of a pipe's stream.  Each answers false when the stream's timing is
// not compressed or the pipe has no DSC block.
bool dp_set_dsc_enable(pipe_ctx* pipe_ctx, bool enable);
void dp_set_dsc_on_stream(pipe_ctx* pipe_ctx, bool enable);
// The receiver's DSC enable; true without a write for a virtual signal or
// FPGA emulation.
bool dp_set_dsc_on_rx(pipe_ctx* pipe_ctx, bool enable);
bool dp_set_dsc_pps_sdp(pipe_ctx* pipe_ctx, bool enable);
bool dp_update_dsc_config(pipe_ctx* pipe_ctx);

}  // namespace orv

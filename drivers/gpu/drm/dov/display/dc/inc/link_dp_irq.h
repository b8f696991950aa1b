// DisplayPort short pulses (HPD-RX interrupts) of a link: reading the
// sink's interrupt data and sorting the event (compliance-test request,
// PSR error of an eDP panel, MST sideband message, link loss, a changed
// sink count behind an SST branch), the compliance test machinery (link
// training on request, CRTC and PHY test patterns, audio test requests) and
// the eDP backlight controls that live in DPCD.
//
// Every call runs on the caller's thread under the display manager's DC
// lock and may sleep (AUX transfers, retraining); none runs in interrupt
// context.  With defer handling, the short-pulse handler only reads and
// clears DPCD and leaves the test and the link-loss recovery to its caller.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "include/kernel/types.h"

namespace orv {

struct pipe_ctx;

// The six bytes of a short pulse, in this order.
union hpd_irq_data {
  struct {
    u8 sink_cnt;              // bits 0-5 sink count
    u8 device_service_irq;    // bit 1 automated test, 4 down reply, 5 up request
    u8 lane01_status;
    u8 lane23_status;
    u8 lane_status_updated;   // bit 0 inter-lane align done
    u8 sink_status;
  } bytes;
  u8 raw[6];
};
static_assert(sizeof(hpd_irq_data) == 6);

// Device service IRQ vector bits.
inline constexpr u8 DP_AUTOMATED_TEST_REQUEST = 1u << 1;
inline constexpr u8 DP_DOWN_REP_MSG_RDY = 1u << 4;
inline constexpr u8 DP_UP_REQ_MSG_RDY = 1u << 5;

// Handles a short pulse: true when the display manager should detect the
// link again.  `out_hpd_irq_dpcd_data`, `out_link_loss` and `has_left_work`
// may be NULL; with `defer_handling` and `has_left_work`, the automated
// test and the link-loss recovery are left to the caller.
bool dc_link_handle_hpd_rx_irq(dc_link* link, hpd_irq_data* out_hpd_irq_dpcd_data, bool* out_link_loss,
                               bool defer_handling, bool* has_left_work);
dc_status dp_read_hpd_rx_irq_data(dc_link* link, hpd_irq_data* irq_data);
// True when the trained link lost clock recovery, equalisation, symbol lock
// or alignment while the receiver is powered.
bool dc_link_check_link_loss_status(dc_link* link, const hpd_irq_data* hpd_irq_dpcd_data);
// A short pulse is handled only on a trained link or a branch.
bool dc_link_dp_allow_hpd_rx_irq(const dc_link* link);
// Disables and enables again every stream of the link, which retrains it.
void dc_link_dp_handle_link_loss(dc_link* link);
// Reads and answers the sink's compliance test request.
void dc_link_dp_handle_automated_test(dc_link* link);

// Puts a test pattern on the link (or video mode back).  False when no pipe
// drives the link, for video mode on a link that showed none, and for
// training patterns.
bool dc_link_dp_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                                 dp_test_pattern_color_space test_pattern_color_space,
                                 const link_training_settings* p_link_settings, const u8* p_custom_pattern,
                                 unsigned int cust_pattern_size);
// Programs a timing-generator pattern (or video mode) on a pipe and its
// ODM pipes.
void set_crtc_test_pattern(dc_link* link, pipe_ctx* pipe_ctx, dp_test_pattern test_pattern,
                           dp_test_pattern_color_space test_pattern_color_space);

// eDP backlight over AUX (eDP and DP connectors only; others answer false).
bool dc_link_set_backlight_level_nits(dc_link* link, bool isHDR, u32 backlight_millinits,
                                      u32 transition_time_in_ms);
bool dc_link_get_backlight_level_nits(dc_link* link, u32* backlight_millinits_avg, u32* backlight_millinits_peak);
bool dc_link_backlight_enable_aux(dc_link* link, bool enable);
bool dc_link_read_default_backlight_aux(dc_link* link, u32* backlight_millinits);
bool dp_set_default_brightness_aux(dc_link* link);
bool dc_link_set_default_brightness_aux(dc_link* link);

// Default and bounds of the AUX brightness (millinits).
inline constexpr u32 DP_BACKLIGHT_DEFAULT_MILLINITS = 150000;
inline constexpr u32 DP_BACKLIGHT_MIN_MILLINITS = 5000;
inline constexpr u32 DP_BACKLIGHT_MAX_MILLINITS = 5000000;

}  // namespace orv

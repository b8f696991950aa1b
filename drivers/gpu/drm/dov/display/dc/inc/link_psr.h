// Panel self-refresh and backlight of an embedded panel's link: the
// backlight level goes through the hardware sequencer and is read back from
// the ABM block or the panel controller; PSR is configured and switched
// through the DMUB firmware's PSR object or, on older pools, the DMCU.
//
// Every call runs under the display manager's DC lock and may sleep or
// busy-wait a bounded time (DPCD writes, DMUB and DMCU mailboxes); none runs
// in interrupt context.  PSR calls on a link that is not eDP answer false.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"  // psr_setup
#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct dc_stream_state;

// What the display manager asks of a link's PSR.
struct psr_config {
  u32 psr_version;  // 2: PSR 2 (selective update); anything else PSR 1
  bool psr_exit_link_training_required;
  bool psr_frame_capture_indication_req;
  u32 psr_sdp_transmit_line_num_deadline;
  bool allow_smu_optimizations;
  bool allow_multi_disp_optimizations;
  u32 psr_rfb_setup_time;  // kept for the display manager; the firmware does not take it
};

// PSR configuration written to DPCD 0x170 and its bits.
inline constexpr u32 DP_PSR_EN_CFG = 0x170;
inline constexpr u8 DP_PSR_ENABLE = 1u << 0;
inline constexpr u8 DP_PSR_CRC_VERIFICATION = 1u << 2;
inline constexpr u8 DP_PSR_FRAME_CAPTURE = 1u << 3;
inline constexpr u8 DP_PSR_SU_LINE_CAPTURE = 1u << 4;
inline constexpr u8 DP_PSR_IRQ_HPD_WITH_CRC_ERRORS = 1u << 5;

// Bits of `psr_setup::psr_level`.
inline constexpr u32 PSR_LEVEL_SKIP_CRTC_DISABLE = 1u << 4;
inline constexpr u32 PSR_LEVEL_DISABLE_PSR_ENTRY_ABORT = 1u << 8;

inline constexpr u32 PSR_PHY_TYPE_UNIPHY = 3;
inline constexpr u32 PSR_TIMEHYST_FRAMES = 2;
inline constexpr u32 PSR_AUX_REPEATS = 10;

// The panel instance of an eDP link: 1 for the second of two eDP links in
// the Display Core's link table, else 0.  False for a link that is not eDP.
bool dc_get_edp_link_panel_inst(const dc_link* link, unsigned int* inst);

// Backlight.  `backlight_pwm_u16_16` is a 16.16 fixed-point PWM level.  A
// link that is not LVDS or eDP answers true and changes nothing; an
// embedded link without a stream in the current state answers false.
bool dc_link_set_backlight_level(const dc_link* link, u32 backlight_pwm_u16_16, u32 frame_ramp);
// The current and the target backlight, -1 when unknown.
int dc_link_get_backlight_level(const dc_link* link);
int dc_link_get_target_backlight_pwm(const dc_link* link);

// Configures the sink's and the firmware's PSR for `stream` on `link` and
// fills `psr_context`; `psr_feature_enabled` records whether the firmware
// took it.  False when the link, the pool's PSR block or eDP is missing.
bool dc_link_setup_psr(dc_link* link, const dc_stream_state* stream, const psr_config* psr_config,
                       psr_setup* psr_context);
// Allows or forbids PSR entry (`wait`: until the panel has left or entered
// PSR); `force_static` also holds the screen static (DMUB only).
bool dc_link_set_psr_allow_active(dc_link* link, bool allow_active, bool wait, bool force_static);
// The firmware's PSR state; `*state` is left alone when no PSR block runs
// the link's PSR.
bool dc_link_get_psr_state(const dc_link* link, u32* state);
// The DMUB's PSR residency of the panel, 0 without it.
void dc_link_get_psr_residency(const dc_link* link, u32* residency);

}  // namespace orv

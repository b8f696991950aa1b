// DisplayPort link training and the link services around it: the training
// settings of a run, clock recovery and channel equalisation with the
// receiver (and with each PHY repeater first in non-transparent LTTPR
// mode), the post-training adjust request, retries with fallback, the
// verification of a link's capability at detection, the choice of link
// settings for a stream, the check of a timing against a link, FEC
// readiness, the eDP panel mode, MST in the sink, the source data written
// to the sink, training without AUX and externally driven training.
//
// Nothing here takes a lock: the callers hold the display manager's DC
// lock and use a link and its DPCD one at a time.  Training sleeps (5 to
// 200 ms between attempts and 1 ms polls) and busy-waits (the AUX read
// intervals, up to 16 ms); nothing runs in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"

namespace orv {

struct dc_stream_state;
struct pipe_ctx;

enum link_training_result : u32 {
  LINK_TRAINING_SUCCESS = 0,
  LINK_TRAINING_CR_FAIL_LANE0 = 1,
  LINK_TRAINING_CR_FAIL_LANE1 = 2,
  LINK_TRAINING_CR_FAIL_LANE23 = 3,
  LINK_TRAINING_EQ_FAIL_CR = 4,   // clock recovery lost during equalisation
  LINK_TRAINING_EQ_FAIL_EQ = 5,
  LINK_TRAINING_LQA_FAIL = 6,     // post-training adjust request failed
  LINK_TRAINING_LINK_LOSS = 7,    // a lane lost lock right after training
  LINK_TRAINING_ABORT = 8,        // the sink went away
};

// Which device a training step addresses: the receiver, or PHY repeater n
// (1..8, repeater 1 nearest the receiver's register block order).
inline constexpr u32 DPRX = 0;

// DPCD registers of training (besides the DP helper header's).
inline constexpr u32 DP_TRAINING_DOWNSPREAD_CTRL = 0x107;
inline constexpr u32 DP_TRAINING_CHANNEL_CODING_SET = 0x108;
inline constexpr u32 DP_TRAINING_EDP_CONFIGURATION_SET = 0x10A;
inline constexpr u32 DP_TRAINING_FEC_CONFIGURATION = 0x120;
inline constexpr u32 DP_TRAINING_SOURCE_OUI = 0x300;
inline constexpr u32 DP_TRAINING_SOURCE_SPECIFIC = 0x303;
inline constexpr u32 DP_TRAINING_SOURCE_MIN_HBLANK = 0x340;
inline constexpr u32 DP_TRAINING_LTTPR_EXT_WAIT_TIMEOUT = 0xF0005;
inline constexpr u32 DP_TRAINING_LTTPR_PATTERN_SET = 0xF0010;  // + 0x50 per repeater
inline constexpr u32 DP_TRAINING_LTTPR_LANE0_SET = 0xF0011;
inline constexpr u32 DP_TRAINING_LTTPR_AUX_RD_INTERVAL = 0xF0020;
inline constexpr u32 DP_TRAINING_LTTPR_LANE0_1_STATUS = 0xF0030;
inline constexpr u32 DP_TRAINING_LTTPR_STRIDE = 0x50;
inline constexpr u8 DP_PHY_REPEATER_MODE_NON_TRANSPARENT = 0xAA;

// Bits of the receiver capability bytes training reads.
inline constexpr u8 DP_CAPS_POST_LT_ADJ_REQ_SUPPORTED = 0x20;  // max_ln_count
inline constexpr u8 DP_CAPS_TPS3_SUPPORTED = 0x40;             // max_ln_count
inline constexpr u8 DP_CAPS_TPS4_SUPPORTED = 0x80;             // max_down_spread
inline constexpr u8 DP_POST_LT_ADJ_REQ_GRANTED = 0x20;         // LANE_COUNT_SET
inline constexpr u8 DP_ENHANCED_FRAME_EN = 0x80;               // LANE_COUNT_SET
inline constexpr u8 DP_POST_LT_ADJ_REQ_IN_PROGRESS = 0x02;     // lane-align status

// The standard DPCD training registers and fields, in a namespace of their
// own so that files which also see the DP helper header keep one meaning
// for each name.
namespace dp_lt {
inline constexpr u32 DP_TRAINING_AUX_RD_INTERVAL = 0x00E;
inline constexpr u32 DP_LINK_BW_SET = 0x100;
inline constexpr u32 DP_LANE_COUNT_SET = 0x101;
inline constexpr u32 DP_TRAINING_PATTERN_SET = 0x102;
inline constexpr u32 DP_TRAINING_LANE0_SET = 0x103;
inline constexpr u32 DP_MSTM_CTRL = 0x111;
inline constexpr u32 DP_SINK_COUNT = 0x200;
inline constexpr u32 DP_LANE0_1_STATUS = 0x202;
inline constexpr u32 DP_SINK_COUNT_ESI = 0x2002;
inline constexpr u32 DP_LINK_STATUS_SIZE = 6;
inline constexpr u8 DP_TRAINING_AUX_RD_MASK = 0x7F;
inline constexpr u8 DP_LANE_COUNT_MASK = 0x1F;
inline constexpr u8 DP_TRAINING_PATTERN_DISABLE = 0;
inline constexpr u8 DP_TRAINING_PATTERN_1 = 1;
inline constexpr u8 DP_TRAINING_PATTERN_2 = 2;
inline constexpr u8 DP_TRAINING_PATTERN_3 = 3;
inline constexpr u8 DP_TRAINING_PATTERN_4 = 7;
inline constexpr u8 DP_LINK_SCRAMBLING_DISABLE = 0x20;
inline constexpr u8 DP_TRAIN_VOLTAGE_SWING_MASK = 0x03;
inline constexpr u8 DP_TRAIN_MAX_SWING_REACHED = 0x04;
inline constexpr u8 DP_TRAIN_PRE_EMPHASIS_MASK = 0x18;
inline constexpr int DP_TRAIN_PRE_EMPHASIS_SHIFT = 3;
inline constexpr u8 DP_TRAIN_MAX_PRE_EMPHASIS_REACHED = 0x20;
inline constexpr u8 DP_LANE_CR_DONE = 0x1;
inline constexpr u8 DP_LANE_CHANNEL_EQ_DONE = 0x2;
inline constexpr u8 DP_LANE_SYMBOL_LOCKED = 0x4;
inline constexpr u8 DP_INTERLANE_ALIGN_DONE = 0x1;
}  // namespace dp_lt

// --- Training (link_dp_training.cpp) ---

link_training_result dc_link_dp_perform_link_training(dc_link* link, const dc_link_settings* link_setting,
                                                      bool skip_video_pattern);
bool perform_link_training_with_retries(const dc_link_settings* link_setting, bool skip_video_pattern,
                                        int attempts, pipe_ctx* pipe_ctx, signal_type signal, bool do_fallback);
bool dp_verify_link_cap(dc_link* link, const dc_link_settings* known_limit_link_setting, int* fail_count);
bool dp_verify_link_cap_with_retries(dc_link* link, const dc_link_settings* known_limit_link_setting,
                                     int attempts);
bool dp_verify_mst_link_cap(dc_link* link);
void dc_link_dp_set_drive_settings(dc_link* link, link_training_settings* lt_settings);

// The steps, for the other link services.
void dp_decide_training_settings(dc_link* link, const dc_link_settings* link_settings,
                                 link_training_settings* lt_settings);
void dp_override_training_settings(dc_link* link, const dc_link_training_overrides* overrides,
                                   link_training_settings* lt_settings);
dc_status dpcd_set_link_settings(dc_link* link, const link_training_settings* lt_settings);
void dpcd_set_pattern_and_lane_settings(dc_link* link, const link_training_settings* lt_settings,
                                        dc_dp_training_pattern pattern, u32 offset);
void dpcd_set_lane_settings(dc_link* link, const link_training_settings* lt_settings, u32 offset);
dc_status dp_get_lane_status_and_adjust(dc_link* link, const link_training_settings* lt_settings,
                                        u8 ln_status[LANE_COUNT_DP_MAX_LANES], u8* ln_align,
                                        link_training_settings* req_settings, u32 offset);
link_training_result perform_clock_recovery_sequence(dc_link* link, link_training_settings* lt_settings, u32 offset);
link_training_result perform_channel_equalization_sequence(dc_link* link, link_training_settings* lt_settings,
                                                           u32 offset);
bool perform_post_lt_adj_req_sequence(dc_link* link, link_training_settings* lt_settings);
void dpcd_exit_training_mode(dc_link* link);
dc_status dpcd_configure_lttpr_mode(dc_link* link, link_training_settings* lt_settings);
dc_status dpcd_set_channel_coding(dc_link* link, const link_training_settings* lt_settings);
link_training_result dp_check_link_loss_status(dc_link* link, const link_training_settings* lt_settings);
void dp_print_training_status(dc_link* link, const link_training_settings* lt_settings,
                              link_training_result status);
bool dp_decide_fallback_link_setting(dc_link_settings initial_link_settings, dc_link_settings* current_link_setting,
                                     link_training_result training_result);
clock_source_id dp_get_clock_source_id(dc_link* link);

// Lane-status predicates and drive-setting helpers.
bool dp_is_cr_done(dc_lane_count ln_count, const u8* dpcd_lane_status);
bool dp_is_ch_eq_done(dc_lane_count ln_count, const u8* dpcd_lane_status);
bool dp_is_symbol_locked(dc_lane_count ln_count, const u8* dpcd_lane_status);
bool dp_is_interlane_aligned(u8 align_status);
void dp_update_drive_settings(link_training_settings* dest, const link_training_settings* src);
bool dp_is_max_vs_reached(const link_training_settings* lt_settings);
u32 dp_repeater_aux_rd_interval_us(u8 interval);
link_training_result dp_get_cr_failure(dc_lane_count ln_count, const u8* dpcd_lane_status);
// "pass", "CR failed lane0", ... ; "Unknown" past the table.
const char* dp_link_training_result_name(link_training_result result);
// The link encoder that drives the link: the one assigned in the current
// state for a flexible link when the pool assigns encoders, else the link's.
link_encoder* dp_get_link_enc(const dc_link* link);

// --- Link settings, FEC and synchronous training (link_dp_settings.cpp) ---

bool decide_link_settings(dc_stream_state* stream, dc_link_settings* link_setting);
bool decide_edp_link_settings(dc_link* link, dc_link_settings* link_setting, u32 req_bw);
bool dp_validate_mode_timing(dc_link* link, const dc_crtc_timing* timing);
dc_status dp_set_fec_ready(dc_link* link, bool ready);
void dp_set_fec_enable(dc_link* link, bool enable);
dp_panel_mode dp_get_panel_mode(dc_link* link);
void dp_set_panel_mode(dc_link* link, dp_panel_mode panel_mode);
void dp_enable_mst_on_sink(dc_link* link, bool enable);
void dpcd_set_source_specific_data(dc_link* link);
bool dc_link_dp_perform_link_training_skip_aux(dc_link* link, const dc_link_settings* link_setting);
bool dc_link_dp_sync_lt_begin(dc_link* link);
link_training_result dc_link_dp_sync_lt_attempt(dc_link* link, const dc_link_settings* link_setting,
                                                const dc_link_training_overrides* lt_overrides);
bool dc_link_dp_sync_lt_end(dc_link* link, bool link_down);
bool is_edp_ilr_optimization_required(dc_link* link, const dc_crtc_timing* crtc_timing);
void dc_link_dp_enable_hpd(const dc_link* link);
void dc_link_dp_disable_hpd(const dc_link* link);

}  // namespace orv

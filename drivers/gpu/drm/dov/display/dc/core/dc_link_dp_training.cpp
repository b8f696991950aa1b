// DisplayPort link training, retries and link capability verification (see
// inc/link_dp_training.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace dp_lt;

namespace {

// Clock recovery gives up at whichever limit comes first: 100 rounds in total, or 5 rounds in a
// row in which the sink asked for the drive levels already in use.
constexpr u32 CR_MAX_RETRIES = 100;
constexpr u32 CR_MAX_SAME_REQUESTS = 5;
constexpr u32 EQ_MAX_RETRIES = 6;
// The two limits nest: up to 6 drive-level changes are served, and up to 200 polls, 1 ms apart,
// wait for each change or for the sink to finish.
constexpr u32 POST_LT_ADJ_REQ_LIMIT = 6;
constexpr u32 POST_LT_ADJ_REQ_TIMEOUT = 200;
constexpr u32 LTTPR_CR_AUX_RD_INTERVAL_US = 100;
constexpr u32 EARLY_CR_PATTERN_WAIT_US = 400;
constexpr u32 DEFAULT_CR_PATTERN_TIME_US = 100;
constexpr u32 DEFAULT_EQ_PATTERN_TIME_US = 400;
// The training interval register counts in these units, so a value of 3 means 12000 us. A value of
// 0 selects one of the default pattern times above instead.
constexpr u32 AUX_RD_INTERVAL_UNIT_US = 4000;
constexpr u32 RETRY_DELAY_STEP_MS = 50;

// Indexed by the numeric value of link_training_result, so the entries must stay in the order of
// that enum. Results beyond the table print as "Unknown".
const char* const kResultNames[] = {
    "pass", "CR failed lane0", "CR failed lane1", "CR failed lane23",
    "CR failed in EQ", "EQ failed", "LQA failed", "Link loss",
};

// DPCD address of a training register for the receiver (offset 0) or for
// repeater `offset`.
u32 repeater_address(u32 base, u32 offset) { return base + DP_TRAINING_LTTPR_STRIDE * (offset - 1); }

// An offset other than DPRX is treated as a repeater only in non-transparent mode, since that is
// the mode in which the source trains repeaters one by one.
bool is_repeater(const link_training_settings* lt, u32 offset) {
  return offset != DPRX && lt->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT;
}

u32 repeater_count(const dc_link* link) { return dp_convert_to_count(link->dpcd_caps.lttpr_caps.phy_repeater_cnt); }

u8 training_pattern_value(dc_dp_training_pattern pattern) {
  switch (pattern) {
    case DP_TRAINING_PATTERN_SEQUENCE_1: return DP_TRAINING_PATTERN_1;
    case DP_TRAINING_PATTERN_SEQUENCE_2: return DP_TRAINING_PATTERN_2;
    case DP_TRAINING_PATTERN_SEQUENCE_3: return DP_TRAINING_PATTERN_3;
    case DP_TRAINING_PATTERN_SEQUENCE_4: return DP_TRAINING_PATTERN_4;
    case DP_TRAINING_PATTERN_VIDEOIDLE: return DP_TRAINING_PATTERN_DISABLE;
  }
  WARN_ON_ONCE(true);
  return DP_TRAINING_PATTERN_DISABLE;
}

// Patterns 1 to 3 are sent unscrambled, so the scrambling-disable bit must accompany them; pattern
// 4 is a scrambled pattern and must go out without it. Other patterns are not expected here and
// raise a warning.
u8 pattern_byte(dc_dp_training_pattern pattern) {
  u8 value = training_pattern_value(pattern);
  switch (pattern) {
    case DP_TRAINING_PATTERN_SEQUENCE_1:
    case DP_TRAINING_PATTERN_SEQUENCE_2:
    case DP_TRAINING_PATTERN_SEQUENCE_3:
      value |= DP_LINK_SCRAMBLING_DISABLE;
      break;
    case DP_TRAINING_PATTERN_SEQUENCE_4:
      break;
    default:
      WARN_ON_ONCE(true);
      break;
  }
  return value;
}

// Packs one lane's drive levels into the DPCD TRAINING_LANEx_SET layout. Swing 2 with pre-emphasis
// 1 gives 2 | (1 << 3) = 0x0A. The "max reached" bits tell the sink that asking for more is
// pointless, so they are set exactly at the top level.
u8 lane_byte(const dc_lane_settings& l) {
  u8 v = u8(l.VOLTAGE_SWING & DP_TRAIN_VOLTAGE_SWING_MASK);
  if (l.VOLTAGE_SWING == VOLTAGE_SWING_MAX_LEVEL) v |= DP_TRAIN_MAX_SWING_REACHED;
  v |= u8((l.PRE_EMPHASIS << DP_TRAIN_PRE_EMPHASIS_SHIFT) & DP_TRAIN_PRE_EMPHASIS_MASK);
  if (l.PRE_EMPHASIS == PRE_EMPHASIS_MAX_LEVEL) v |= DP_TRAIN_MAX_PRE_EMPHASIS_REACHED;
  return v;
}

// Clamps to the size of the per-lane arrays. Loops over lane_settings and the DPCD byte buffers
// use this count, so an oversized lane count can't run past them.
u32 lane_count_of(const link_training_settings* lt) {
  const u32 n = lt->link_settings.lane_count;
  return n > LANE_COUNT_DP_MAX_LANES ? LANE_COUNT_DP_MAX_LANES : n;
}

// The highest pre-emphasis the sink may ask for at a voltage swing.
dc_pre_emphasis max_pre_emphasis_for(dc_voltage_swing swing) {
  // Higher swing leaves less headroom for pre-emphasis: the two levels together may not exceed 3.
  // Swing level 2 therefore permits pre-emphasis level 1 at most, and the top swing permits none.
  switch (swing) {
    case VOLTAGE_SWING_LEVEL0: return PRE_EMPHASIS_LEVEL3;
    case VOLTAGE_SWING_LEVEL1: return PRE_EMPHASIS_LEVEL2;
    case VOLTAGE_SWING_LEVEL2: return PRE_EMPHASIS_LEVEL1;
    default: return PRE_EMPHASIS_DISABLED;
  }
}

// The lane's nibble of a two-lanes-per-byte status array.
u8 lane_nibble(const u8* bytes, u32 lane) { return u8((bytes[lane / 2] >> (4 * (lane % 2))) & 0xF); }

// Expects one byte per lane, already split out of the packed DPCD registers by
// dp_get_lane_status_and_adjust. A lane count of zero yields true, because no lane can fail the
// test.
bool every_lane_has(dc_lane_count ln_count, const u8* status, u8 bit) {
  const u32 n = ln_count > LANE_COUNT_DP_MAX_LANES ? LANE_COUNT_DP_MAX_LANES : ln_count;
  for (u32 lane = 0; lane < n; ++lane)
    if (!(status[lane] & bit)) return false;
  return true;
}

// The standard rate code at or below a rate.
dc_link_rate round_to_standard_rate(u32 rate) {
  if (rate >= LINK_RATE_HIGH3) return LINK_RATE_HIGH3;
  if (rate >= LINK_RATE_HIGH2) return LINK_RATE_HIGH2;
  if (rate >= LINK_RATE_HIGH) return LINK_RATE_HIGH;
  if (rate >= LINK_RATE_LOW) return LINK_RATE_LOW;
  return LINK_RATE_UNKNOWN;
}

// LINK_RATE_LOW has no lower step and maps to LINK_RATE_UNKNOWN, so
// dp_decide_fallback_link_setting checks for a rate above LOW before it calls this.
dc_link_rate reduce_link_rate(dc_link_rate rate) {
  switch (rate) {
    case LINK_RATE_HIGH3: return LINK_RATE_HIGH2;
    case LINK_RATE_HIGH2: return LINK_RATE_HIGH;
    case LINK_RATE_HIGH: return LINK_RATE_LOW;
    default: return LINK_RATE_UNKNOWN;
  }
}

dc_lane_count reduce_lane_count(dc_lane_count lanes) {
  switch (lanes) {
    case LANE_COUNT_FOUR: return LANE_COUNT_TWO;
    case LANE_COUNT_TWO: return LANE_COUNT_ONE;
    default: return LANE_COUNT_UNKNOWN;
  }
}

void count_training_failure(dc_link* link, link_training_result result) {
  if (result != LINK_TRAINING_SUCCESS && link->dc) ++link->dc->debug_data.ltFailCount;
}

// Rewrites the lane count without the post-training adjust grant that dpcd_set_link_settings may
// have set, which withdraws the grant once that phase is over.
void write_lane_count_set(dc_link* link, const link_training_settings* lt) {
  const u8 v = u8(lt->link_settings.lane_count | (lt->enhanced_framing ? DP_ENHANCED_FRAME_EN : 0));
  (void)core_link_write_dpcd(link, DP_LANE_COUNT_SET, &v, 1);
}

bool post_lt_adj_req_supported(const dc_link* link) {
  return link->dpcd_caps.max_ln_count & DP_CAPS_POST_LT_ADJ_REQ_SUPPORTED;
}

}  // namespace

const char* dp_link_training_result_name(link_training_result result) {
  return result < sizeof(kResultNames) / sizeof(kResultNames[0]) ? kResultNames[result] : "Unknown";
}

// With flexible DIG mapping the encoder is assigned per state, so it is looked up in
// dc->current_state and not taken from the link. The result can be null, when there is no current
// state for example, and callers must check it.
link_encoder* dp_get_link_enc(const dc_link* link) {
  const dc* dc = link->dc;
  if (link->is_dig_mapping_flexible && dc && dc->res_pool && dc->res_pool->funcs &&
      dc->res_pool->funcs->link_encs_assign)
    return dc->current_state ? link_enc_cfg_get_link_enc_used_by_link(dc->current_state, link) : nullptr;
  return link->link_enc;
}

// --- Lane-status predicates and drive settings ---

bool dp_is_cr_done(dc_lane_count ln_count, const u8* dpcd_lane_status) {
  return every_lane_has(ln_count, dpcd_lane_status, DP_LANE_CR_DONE);
}
bool dp_is_ch_eq_done(dc_lane_count ln_count, const u8* dpcd_lane_status) {
  return every_lane_has(ln_count, dpcd_lane_status, DP_LANE_CHANNEL_EQ_DONE);
}
bool dp_is_symbol_locked(dc_lane_count ln_count, const u8* dpcd_lane_status) {
  return every_lane_has(ln_count, dpcd_lane_status, DP_LANE_SYMBOL_LOCKED);
}
bool dp_is_interlane_aligned(u8 align_status) { return align_status & DP_INTERLANE_ALIGN_DONE; }

// Copies the levels requested by the sink into dest, except where dest carries an override. Each
// of the three levels is checked separately, so a forced swing stays fixed while pre-emphasis
// still follows the sink.
void dp_update_drive_settings(link_training_settings* dest, const link_training_settings* src) {
  for (u32 lane = 0; lane < LANE_COUNT_DP_MAX_LANES; ++lane) {
    if (!dest->voltage_swing) dest->lane_settings[lane].VOLTAGE_SWING = src->lane_settings[lane].VOLTAGE_SWING;
    if (!dest->pre_emphasis) dest->lane_settings[lane].PRE_EMPHASIS = src->lane_settings[lane].PRE_EMPHASIS;
    if (!dest->post_cursor2) dest->lane_settings[lane].POST_CURSOR2 = src->lane_settings[lane].POST_CURSOR2;
  }
}

// One lane at the top swing is enough. dp_get_lane_status_and_adjust gives the same request to
// each lane, so lanes normally move up together.
bool dp_is_max_vs_reached(const link_training_settings* lt_settings) {
  for (u32 lane = 0; lane < lane_count_of(lt_settings); ++lane)
    if (lt_settings->lane_settings[lane].VOLTAGE_SWING == VOLTAGE_SWING_MAX_LEVEL) return true;
  return false;
}

// Turns the masked interval code cached by dpcd_configure_lttpr_mode into microseconds: 2 gives
// 8000. Code 0 and codes above 4 fall back to 400.
u32 dp_repeater_aux_rd_interval_us(u8 interval) {
  switch (interval) {
    case 1: return 4000;
    case 2: return 8000;
    case 3: return 12000;
    case 4: return 16000;
    default: return DEFAULT_EQ_PATTERN_TIME_US;
  }
}

// Reports the lowest lane that lost clock recovery, with lanes 2 and 3 sharing one result. The
// choice matters later: dp_decide_fallback_link_setting picks the reduced lane count from it, so
// lane 0 must be tested first.
link_training_result dp_get_cr_failure(dc_lane_count ln_count, const u8* dpcd_lane_status) {
  if (!(dpcd_lane_status[0] & DP_LANE_CR_DONE)) return LINK_TRAINING_CR_FAIL_LANE0;
  if (ln_count >= LANE_COUNT_TWO && !(dpcd_lane_status[1] & DP_LANE_CR_DONE)) return LINK_TRAINING_CR_FAIL_LANE1;
  if (ln_count >= LANE_COUNT_FOUR &&
      (!(dpcd_lane_status[2] & DP_LANE_CR_DONE) || !(dpcd_lane_status[3] & DP_LANE_CR_DONE)))
    return LINK_TRAINING_CR_FAIL_LANE23;
  return LINK_TRAINING_SUCCESS;
}

// --- Training settings ---

void dp_decide_training_settings(dc_link* link, const dc_link_settings* link_settings,
                                 link_training_settings* lt_settings) {
  // Starting from zero leaves the override fields unset and the lanes at their lowest levels. For
  // a rate outside the 8b/10b range nothing more is filled in.
  memset(lt_settings, 0, sizeof(*lt_settings));
  if (!dp_is_8b_10b_link_rate(link_settings->link_rate)) return;
  lt_settings->link_settings.lane_count = link_settings->lane_count;
  lt_settings->link_settings.link_rate = link_settings->link_rate;
  lt_settings->link_settings.use_link_rate_set = link_settings->use_link_rate_set;
  lt_settings->link_settings.link_rate_set = link_settings->link_rate_set;
  lt_settings->link_settings.link_spread =
      link->dp_ss_off ? LINK_SPREAD_DISABLED : LINK_SPREAD_05_DOWNSPREAD_30KHZ;
  lt_settings->lttpr_mode = link->lttpr_mode;

  // A link without AUX access trains blind, with the default waits.
  const bool aux = !link->aux_access_disabled;
  u8 interval = 0;
  if (aux) (void)core_link_read_dpcd(link, DP_TRAINING_AUX_RD_INTERVAL, &interval, 1);
  interval &= DP_TRAINING_AUX_RD_MASK;
  // A register value of 2 gives a wait of 2 * 4000 = 8000 us; 0 gives the 100 us default. Without
  // AUX the interval stays 0, so the default applies as well.
  lt_settings->cr_pattern_time = u16(interval ? interval * AUX_RD_INTERVAL_UNIT_US : DEFAULT_CR_PATTERN_TIME_US);
  lt_settings->eq_pattern_time = DEFAULT_EQ_PATTERN_TIME_US;
  // Only sinks reporting DPCD revision 1.2 or later have their interval applied to equalisation;
  // for others the 400 us default set above stands.
  if (aux && link->dpcd_caps.dpcd_rev >= 0x12) {
    interval = 0;
    (void)core_link_read_dpcd(link, DP_TRAINING_AUX_RD_INTERVAL, &interval, 1);
    interval &= DP_TRAINING_AUX_RD_MASK;
    if (interval) lt_settings->eq_pattern_time = u16(interval * AUX_RD_INTERVAL_UNIT_US);
  }

  lt_settings->pattern_for_cr = DP_TRAINING_PATTERN_SEQUENCE_1;
  const link_encoder* enc = dp_get_link_enc(link);
  WARN_ON_ONCE(!enc);
  const u32 features = enc ? enc->features.flags : 0;
  // Picks the strongest equalisation pattern both ends can handle. The source side comes from the
  // encoder's feature flags and the sink side from its DPCD capabilities. Pattern 4 is tried
  // before 3, and pattern 2 is the fallback, also when no encoder is found.
  if (!(features & (ENCODER_FEATURE_TPS3_CAPABLE | ENCODER_FEATURE_TPS4_CAPABLE)))
    lt_settings->pattern_for_eq = DP_TRAINING_PATTERN_SEQUENCE_2;
  else if ((features & ENCODER_FEATURE_TPS4_CAPABLE) && (link->dpcd_caps.max_down_spread & DP_CAPS_TPS4_SUPPORTED))
    lt_settings->pattern_for_eq = DP_TRAINING_PATTERN_SEQUENCE_4;
  else if (link->dpcd_caps.max_ln_count & DP_CAPS_TPS3_SUPPORTED)
    lt_settings->pattern_for_eq = DP_TRAINING_PATTERN_SEQUENCE_3;
  else
    lt_settings->pattern_for_eq = DP_TRAINING_PATTERN_SEQUENCE_2;

  lt_settings->enhanced_framing = true;
  lt_settings->should_set_fec_ready = true;
}

// Must run after dp_decide_training_settings, which clears the structure and sets the defaults
// replaced here. An override that isn't set leaves its default untouched.
void dp_override_training_settings(dc_link* link, const dc_link_training_overrides* overrides,
                                   link_training_settings* lt_settings) {
  // A downspread override is ignored when spread spectrum is turned off for the link, so dp_ss_off
  // has the last word.
  if (overrides->downspread && !link->dp_ss_off)
    lt_settings->link_settings.link_spread =
        *overrides->downspread ? LINK_SPREAD_05_DOWNSPREAD_30KHZ : LINK_SPREAD_DISABLED;
  if (overrides->voltage_swing) lt_settings->voltage_swing = overrides->voltage_swing;
  if (overrides->pre_emphasis) lt_settings->pre_emphasis = overrides->pre_emphasis;
  if (overrides->post_cursor2) lt_settings->post_cursor2 = overrides->post_cursor2;
  // Sets the starting levels for training: the forced value if there is one, otherwise the lowest.
  // The override itself is also kept in lt_settings, because dp_update_drive_settings looks at it
  // in each later round.
  for (u32 lane = 0; lane < LANE_COUNT_DP_MAX_LANES; ++lane) {
    dc_lane_settings& l = lt_settings->lane_settings[lane];
    l.VOLTAGE_SWING = lt_settings->voltage_swing ? *lt_settings->voltage_swing : VOLTAGE_SWING_LEVEL0;
    l.PRE_EMPHASIS = lt_settings->pre_emphasis ? *lt_settings->pre_emphasis : PRE_EMPHASIS_DISABLED;
    l.POST_CURSOR2 = lt_settings->post_cursor2 ? *lt_settings->post_cursor2 : POST_CURSOR2_DISABLED;
  }
  if (overrides->cr_pattern_time) lt_settings->cr_pattern_time = *overrides->cr_pattern_time;
  if (overrides->eq_pattern_time) lt_settings->eq_pattern_time = *overrides->eq_pattern_time;
  if (overrides->pattern_for_cr) lt_settings->pattern_for_cr = dc_dp_training_pattern(*overrides->pattern_for_cr);
  if (overrides->pattern_for_eq) lt_settings->pattern_for_eq = dc_dp_training_pattern(*overrides->pattern_for_eq);
  if (overrides->enhanced_framing) lt_settings->enhanced_framing = *overrides->enhanced_framing;
  if (overrides->fec_enable) lt_settings->should_set_fec_ready = *overrides->fec_enable;
}

// --- DPCD steps ---

dc_status dpcd_set_link_settings(dc_link* link, const link_training_settings* lt_settings) {
  // Writes spread, lane count and rate, in that order, before a pattern is sent. The returned
  // status is that of the last write, the rate.
  const u8 spread = u8(lt_settings->link_settings.link_spread);
  dc_status status = core_link_write_dpcd(link, DP_TRAINING_DOWNSPREAD_CTRL, &spread, 1);

  u8 lanes = u8(lt_settings->link_settings.lane_count | (lt_settings->enhanced_framing ? DP_ENHANCED_FRAME_EN : 0));
  // The adjust grant is offered only when equalisation uses a pattern below 4 and the sink
  // supports the phase. dc_link_dp_perform_link_training applies the matching pattern and support
  // tests afterwards to decide whether to run it.
  if (link->ep_type == DISPLAY_ENDPOINT_PHY && lt_settings->pattern_for_eq < DP_TRAINING_PATTERN_SEQUENCE_4 &&
      post_lt_adj_req_supported(link))
    lanes |= DP_POST_LT_ADJ_REQ_GRANTED;
  status = core_link_write_dpcd(link, DP_LANE_COUNT_SET, &lanes, 1);

  if (link->dpcd_caps.dpcd_rev >= 0x14 && lt_settings->link_settings.use_link_rate_set) {
    if (link->connector_signal == SIGNAL_TYPE_EDP) {
      // Some panels only take the rate index after the rate table was read.
      u8 table[16];
      (void)core_link_read_dpcd(link, DP_CAPS_EDP_SUPPORTED_LINK_RATES, table, sizeof(table));
    }
    // A zero bandwidth code tells the sink to take its rate from the table index written next.
    // Leaving an old code in DP_LINK_BW_SET would select the rate by that code instead.
    const u8 zero = 0;
    status = core_link_write_dpcd(link, DP_LINK_BW_SET, &zero, 1);
    const u8 index = lt_settings->link_settings.link_rate_set;
    status = core_link_write_dpcd(link, DP_CAPS_LINK_RATE_SET, &index, 1);
  } else {
    const u8 rate = u8(lt_settings->link_settings.link_rate);
    status = core_link_write_dpcd(link, DP_LINK_BW_SET, &rate, 1);
  }
  return status;
}

// Sends the pattern and the levels of the lanes in use as one AUX write, which works because the
// lane registers directly follow the pattern register. The sink thus sees pattern and drive levels
// change together. With two lanes the burst is 3 bytes long.
void dpcd_set_pattern_and_lane_settings(dc_link* link, const link_training_settings* lt_settings,
                                        dc_dp_training_pattern pattern, u32 offset) {
  u8 burst[1 + LANE_COUNT_DP_MAX_LANES];
  const u32 lanes = lane_count_of(lt_settings);
  burst[0] = pattern_byte(pattern);
  for (u32 lane = 0; lane < lanes; ++lane) burst[1 + lane] = lane_byte(lt_settings->lane_settings[lane]);
  const u32 address = offset == DPRX ? DP_TRAINING_PATTERN_SET : repeater_address(DP_TRAINING_LTTPR_PATTERN_SET, offset);
  (void)core_link_write_dpcd(link, address, burst, 1 + lanes);
  // Only lane 0 is remembered, as the link-wide record of the current drive levels, and it is
  // updated for repeaters too.
  link->cur_lane_setting = lt_settings->lane_settings[0];
}

// Used for the rounds after the first, when the pattern is already running and only the levels
// change. Nothing is written when the lane count is zero.
void dpcd_set_lane_settings(dc_link* link, const link_training_settings* lt_settings, u32 offset) {
  u8 bytes[LANE_COUNT_DP_MAX_LANES];
  const u32 lanes = lane_count_of(lt_settings);
  for (u32 lane = 0; lane < lanes; ++lane) bytes[lane] = lane_byte(lt_settings->lane_settings[lane]);
  const u32 address = offset == DPRX ? DP_TRAINING_LANE0_SET : repeater_address(DP_TRAINING_LTTPR_LANE0_SET, offset);
  if (lanes) (void)core_link_write_dpcd(link, address, bytes, lanes);
  link->cur_lane_setting = lt_settings->lane_settings[0];
}

void dpcd_exit_training_mode(dc_link* link) {
  const u8 off = DP_TRAINING_PATTERN_DISABLE;
  (void)core_link_write_dpcd(link, DP_TRAINING_PATTERN_SET, &off, 1);
}

// Reads lane status, alignment and the sink's level requests in one transfer, so they belong to
// the same moment. ln_status gets one byte per lane, with unused lanes set to 0, and req_settings
// gets a single common request for all lanes.
dc_status dp_get_lane_status_and_adjust(dc_link* link, const link_training_settings* lt_settings,
                                        u8 ln_status[LANE_COUNT_DP_MAX_LANES], u8* ln_align,
                                        link_training_settings* req_settings, u32 offset) {
  u8 buf[DP_LINK_STATUS_SIZE] = {};
  const bool repeater = offset != DPRX;
  const u32 address = repeater ? repeater_address(DP_TRAINING_LTTPR_LANE0_1_STATUS, offset) : DP_LANE0_1_STATUS;
  const dc_status status = core_link_read_dpcd(link, address, buf, sizeof(buf));
  // The receiver has one more register between the alignment byte and the adjust requests than a
  // repeater does, hence offset 4 against 3.
  const u8* adjust = buf + (repeater ? 3 : 4);

  const u32 lanes = lane_count_of(lt_settings);
  u32 swing = 0, pre = 0;
  for (u32 lane = 0; lane < LANE_COUNT_DP_MAX_LANES; ++lane) {
    ln_status[lane] = lane < lanes ? lane_nibble(buf, lane) : 0;
    if (lane >= lanes) continue;
    // The low two bits of the nibble are the swing and the high two the pre-emphasis, so 0x9 asks
    // for swing 1 and pre-emphasis 2. The maximum of each is kept over all active lanes.
    const u8 req = lane_nibble(adjust, lane);
    if ((req & 0x3u) > swing) swing = req & 0x3u;
    if (((req >> 2) & 0x3u) > pre) pre = (req >> 2) & 0x3u;
  }
  *ln_align = buf[2];

  const dc_voltage_swing vs = dc_voltage_swing(swing > VOLTAGE_SWING_MAX_LEVEL ? VOLTAGE_SWING_MAX_LEVEL : swing);
  // The two maxima can come from different lanes and form a pair that isn't allowed. If lane 0
  // asks for swing 2 and lane 1 for pre-emphasis 3, the result is swing 2 with pre-emphasis cut to
  // level 1.
  const dc_pre_emphasis limit = max_pre_emphasis_for(vs);
  const dc_pre_emphasis pe = dc_pre_emphasis(pre > limit ? limit : pre);
  req_settings->link_settings.lane_count = lt_settings->link_settings.lane_count;
  req_settings->link_settings.link_rate = lt_settings->link_settings.link_rate;
  req_settings->link_settings.link_spread = lt_settings->link_settings.link_spread;
  for (u32 lane = 0; lane < LANE_COUNT_DP_MAX_LANES; ++lane) {
    req_settings->lane_settings[lane].VOLTAGE_SWING = vs;
    req_settings->lane_settings[lane].PRE_EMPHASIS = pe;
    req_settings->lane_settings[lane].POST_CURSOR2 = POST_CURSOR2_DISABLED;
  }
  return status;
}

dc_status dpcd_configure_lttpr_mode(dc_link* link, link_training_settings* lt_settings) {
  dc_status status = DC_OK;
  if (lt_settings->lttpr_mode == LTTPR_MODE_TRANSPARENT) {
    const u8 mode = DP_PHY_REPEATER_MODE_TRANSPARENT;
    status = core_link_write_dpcd(link, DP_CAPS_LTTPR_MODE, &mode, 1);
  } else if (lt_settings->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT) {
    const bool is_8b10b = dp_is_8b_10b_link_rate(lt_settings->link_settings.link_rate);
    // For 8b/10b rates the repeaters are first put in transparent mode and then switched to
    // non-transparent, so the second write is a real change of mode. The cached mode is updated
    // only when the write succeeded.
    if (is_8b10b) {
      const u8 mode = DP_PHY_REPEATER_MODE_TRANSPARENT;
      status = core_link_write_dpcd(link, DP_CAPS_LTTPR_MODE, &mode, 1);
      if (status == DC_OK) link->dpcd_caps.lttpr_caps.mode = mode;
    }
    const u8 mode = DP_PHY_REPEATER_MODE_NON_TRANSPARENT;
    status = core_link_write_dpcd(link, DP_CAPS_LTTPR_MODE, &mode, 1);
    if (status == DC_OK) link->dpcd_caps.lttpr_caps.mode = mode;
    if (is_8b10b) {
      // Caches the wait interval of each repeater for its equalisation phase. Repeaters are
      // numbered from 1 and the array from 0, so repeater n is stored at n - 1. A count of zero
      // skips the loop.
      for (u32 n = repeater_count(link); n >= 1; --n) {
        u8 interval = 0;
        (void)core_link_read_dpcd(link, repeater_address(DP_TRAINING_LTTPR_AUX_RD_INTERVAL, n), &interval, 1);
        link->dpcd_caps.lttpr_caps.aux_rd_interval[n - 1] = interval & DP_TRAINING_AUX_RD_MASK;
      }
    }
  }
  return status;
}

dc_status dpcd_set_channel_coding(dc_link* link, const link_training_settings* lt_settings) {
  const u8 coding = dp_is_8b_10b_link_rate(lt_settings->link_settings.link_rate) ? 1 : 0;
  return core_link_write_dpcd(link, DP_TRAINING_CHANNEL_CODING_SET, &coding, 1);
}

// --- Clock recovery and equalisation ---

link_training_result perform_clock_recovery_sequence(dc_link* link, link_training_settings* lt_settings, u32 offset) {
  // Drives pattern_for_cr and raises the levels as the sink asks until each lane reports clock
  // recovery. lt_settings is changed in place, so equalisation carries on from the levels that
  // worked here.
  u8 status[LANE_COUNT_DP_MAX_LANES] = {};
  const dc_lane_count lanes = lt_settings->link_settings.lane_count;
  // With the early-pattern workaround, dc_link_dp_perform_link_training has already started this
  // pattern before the link settings were written, so it isn't started again.
  if (!(link->dc && link->dc->work_arounds.lt_early_cr_pattern))
    (void)dp_set_hw_training_pattern(link, lt_settings->pattern_for_cr, offset);

  u32 retries = 0, same_requests = 0;
  while (retries < CR_MAX_RETRIES && same_requests < CR_MAX_SAME_REQUESTS) {
    // The transmitter changes its levels before the sink is told about them, so the sink doesn't
    // judge the signal against levels that aren't being driven yet. The same order is used in
    // equalisation.
    dp_set_hw_lane_settings(link, lt_settings, offset);
    if (retries == 0)
      dpcd_set_pattern_and_lane_settings(link, lt_settings, lt_settings->pattern_for_cr, offset);
    else
      dpcd_set_lane_settings(link, lt_settings, offset);

    udelay(lt_settings->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT ? LTTPR_CR_AUX_RD_INTERVAL_US
                                                                 : lt_settings->cr_pattern_time);
    u8 align = 0;
    link_training_settings req{};
    (void)dp_get_lane_status_and_adjust(link, lt_settings, status, &align, &req, offset);
    if (dp_is_cr_done(lanes, status)) return LINK_TRAINING_SUCCESS;
    // Checked after the status, so the top swing still gets one full try. Once that has failed
    // there is no higher swing to move to.
    if (dp_is_max_vs_reached(lt_settings)) break;

    // Comparing lane 0 is enough, because the request is the same for all lanes. A repeated
    // request means the sink has nothing new to try, and five in a row end the loop; a different
    // request restarts the count.
    if (req.lane_settings[0].VOLTAGE_SWING == lt_settings->lane_settings[0].VOLTAGE_SWING &&
        req.lane_settings[0].PRE_EMPHASIS == lt_settings->lane_settings[0].PRE_EMPHASIS)
      ++same_requests;
    else
      same_requests = 0;
    dp_update_drive_settings(lt_settings, &req);
    ++retries;
  }

  if (retries >= CR_MAX_RETRIES) {
    WARN_ON_ONCE(true);
    DRM_ERROR("%s: Link Training Error, could not get CR after %d tries. Possibly voltage swing issue",
              "perform_clock_recovery_sequence", static_cast<int>(CR_MAX_RETRIES));
  }
  // The loop ended without success, so the last status read names the lanes that failed.
  return dp_get_cr_failure(lanes, status);
}

// Needs clock recovery to have succeeded at the same offset, since it starts from the levels left
// in lt_settings. A repeater is trained with pattern 4 whatever pattern was chosen for the
// receiver.
link_training_result perform_channel_equalization_sequence(dc_link* link, link_training_settings* lt_settings,
                                                           u32 offset) {
  const bool repeater = is_repeater(lt_settings, offset);
  const dc_dp_training_pattern pattern = repeater ? DP_TRAINING_PATTERN_SEQUENCE_4 : lt_settings->pattern_for_eq;
  const dc_lane_count lanes = lt_settings->link_settings.lane_count;
  (void)dp_set_hw_training_pattern(link, pattern, offset);

  for (u32 retries = 0; retries < EQ_MAX_RETRIES; ++retries) {
    dp_set_hw_lane_settings(link, lt_settings, offset);
    if (retries == 0)
      dpcd_set_pattern_and_lane_settings(link, lt_settings, pattern, offset);
    else
      dpcd_set_lane_settings(link, lt_settings, offset);

    // A repeater waits for its own cached interval, so dpcd_configure_lttpr_mode must have run
    // before this point.
    udelay(repeater ? dp_repeater_aux_rd_interval_us(link->dpcd_caps.lttpr_caps.aux_rd_interval[offset - 1])
                    : lt_settings->eq_pattern_time);
    u8 status[LANE_COUNT_DP_MAX_LANES] = {};
    u8 align = 0;
    link_training_settings req{};
    (void)dp_get_lane_status_and_adjust(link, lt_settings, status, &align, &req, offset);
    // Losing clock recovery here ends the phase at once with its own result, because more
    // equalisation rounds can't help. The fallback then lowers the rate and leaves the lane count
    // alone.
    if (!dp_is_cr_done(lanes, status)) return LINK_TRAINING_EQ_FAIL_CR;
    // Three separate conditions must hold together: each lane equalised, each lane symbol-locked,
    // and the lanes aligned with one another.
    if (dp_is_ch_eq_done(lanes, status) && dp_is_symbol_locked(lanes, status) && dp_is_interlane_aligned(align))
      return LINK_TRAINING_SUCCESS;
    dp_update_drive_settings(lt_settings, &req);
  }
  return LINK_TRAINING_EQ_FAIL_EQ;
}

// Keeps serving level requests after training, for as long as the sink reports the phase in
// progress. It returns false only when the link status breaks down. Running out of time or of
// passes logs a warning but still counts as success, since the link was good at each poll.
bool perform_post_lt_adj_req_sequence(dc_link* link, link_training_settings* lt_settings) {
  const dc_lane_count lanes = lt_settings->link_settings.lane_count;
  for (u32 pass = 0; pass < POST_LT_ADJ_REQ_LIMIT; ++pass) {
    bool changed = false;
    u32 poll = 0;
    for (; poll < POST_LT_ADJ_REQ_TIMEOUT; ++poll) {
      u8 status[LANE_COUNT_DP_MAX_LANES] = {};
      u8 align = 0;
      link_training_settings req{};
      (void)dp_get_lane_status_and_adjust(link, lt_settings, status, &align, &req, DPRX);
      // Tested before the lane status: once the sink ends the phase, the link is accepted without
      // a further look at the lanes.
      if (!(align & DP_POST_LT_ADJ_REQ_IN_PROGRESS)) return true;
      if (!dp_is_cr_done(lanes, status) || !dp_is_ch_eq_done(lanes, status) || !dp_is_symbol_locked(lanes, status) ||
          !dp_is_interlane_aligned(align))
        return false;
      for (u32 lane = 0; lane < lane_count_of(lt_settings); ++lane) {
        if (req.lane_settings[lane].VOLTAGE_SWING != lt_settings->lane_settings[lane].VOLTAGE_SWING ||
            req.lane_settings[lane].PRE_EMPHASIS != lt_settings->lane_settings[lane].PRE_EMPHASIS) {
          changed = true;
          break;
        }
      }
      // A new request is applied at once and starts another pass with a fresh poll budget. At most
      // 6 such changes are served.
      if (changed) {
        dp_update_drive_settings(lt_settings, &req);
        dc_link_dp_set_drive_settings(link, lt_settings);
        break;
      }
      msleep(1);
    }
    // Reaching this with no change means all 200 polls, and at least as many milliseconds of
    // sleep, went by without the sink ending the phase.
    if (!changed) {
      printk("\0014[drm] %s: Post Link Training Adjust Request Timed out\n", "perform_post_lt_adj_req_sequence");
      WARN_ON_ONCE(true);
      return true;
    }
  }
  printk("\0014[drm] %s: Post Link Training Adjust Request limit reached\n", "perform_post_lt_adj_req_sequence");
  WARN_ON_ONCE(true);
  return true;
}

// Checks the lanes in link->cur_link_settings, not those in lt_settings. A lane missing any one of
// clock recovery, equalisation or symbol lock counts as link loss.
link_training_result dp_check_link_loss_status(dc_link* link, const link_training_settings* lt_settings) {
  (void)lt_settings;
  u8 buf[DP_LINK_STATUS_SIZE] = {};
  (void)core_link_read_dpcd(link, DP_SINK_COUNT, buf, sizeof(buf));
  u32 lanes = link->cur_link_settings.lane_count;
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;
  for (u32 lane = 0; lane < lanes; ++lane) {
    // The read starts at the sink count register, which places the lane status two bytes into the
    // buffer.
    const u8 s = lane_nibble(buf + 2, lane);
    if (!(s & DP_LANE_CR_DONE) || !(s & DP_LANE_CHANNEL_EQ_DONE) || !(s & DP_LANE_SYMBOL_LOCKED))
      return LINK_TRAINING_LINK_LOSS;
  }
  return LINK_TRAINING_SUCCESS;
}

void dp_print_training_status(dc_link* link, const link_training_settings* lt_settings,
                              link_training_result status) {
  (void)link;
  const char* spread = "Disabled";
  if (lt_settings->link_settings.link_spread == LINK_SPREAD_05_DOWNSPREAD_30KHZ) spread = "0.5% 30KHz";
  else if (lt_settings->link_settings.link_spread == LINK_SPREAD_05_DOWNSPREAD_33KHZ) spread = "0.5% 33KHz";
  DRM_DEBUG_KMS("%sx%d %s VS=%d, PE=%d, DS=%s", dc_link_rate_name(lt_settings->link_settings.link_rate),
                static_cast<int>(lt_settings->link_settings.lane_count), dp_link_training_result_name(status),
                static_cast<int>(lt_settings->lane_settings[0].VOLTAGE_SWING),
                static_cast<int>(lt_settings->lane_settings[0].PRE_EMPHASIS), spread);
}

void dc_link_dp_set_drive_settings(dc_link* link, link_training_settings* lt_settings) {
  dp_set_hw_lane_settings(link, lt_settings, DPRX);
  dpcd_set_lane_settings(link, lt_settings, DPRX);
}

// --- A training run ---

link_training_result dc_link_dp_perform_link_training(dc_link* link, const dc_link_settings* link_setting,
                                                      bool skip_video_pattern) {
  // Runs one complete training at one link setting. The PHY must already be enabled by the caller,
  // which also disables it on failure; nothing here retries or lowers the setting.
  link_training_result status = LINK_TRAINING_SUCCESS;
  link_training_settings lt{};
  dp_decide_training_settings(link, link_setting, &lt);
  dp_override_training_settings(link, &link->preferred_training_settings, &lt);

  // Takes the sink out of any training pattern left from an earlier run before the repeater mode,
  // FEC and channel coding are set up.
  dpcd_exit_training_mode(link);
  (void)dpcd_configure_lttpr_mode(link, &lt);
  (void)dp_set_fec_ready(link, lt.should_set_fec_ready);
  (void)dpcd_set_channel_coding(link, &lt);

  if (dp_is_8b_10b_link_rate(lt.link_settings.link_rate)) {
    // The workaround puts the first pattern and the starting levels on the wire, then waits 400
    // us, before the sink is given the link settings.
    if (link->dc && link->dc->work_arounds.lt_early_cr_pattern) {
      (void)dp_set_hw_training_pattern(link, lt.pattern_for_cr, DPRX);
      dp_set_hw_lane_settings(link, &lt, DPRX);
      udelay(EARLY_CR_PATTERN_WAIT_US);
    }
    (void)dpcd_set_link_settings(link, &lt);

    if (lt.lttpr_mode == LTTPR_MODE_NON_TRANSPARENT) {
      // Trains one segment at a time, from the highest-numbered repeater, next to the source, down
      // to repeater 1 and then the receiver. Each segment needs a good signal from the one before,
      // so the first failure skips all that follow.
      for (u32 n = repeater_count(link); n >= 1 && status == LINK_TRAINING_SUCCESS; --n) {
        status = perform_clock_recovery_sequence(link, &lt, n);
        if (status == LINK_TRAINING_SUCCESS) status = perform_channel_equalization_sequence(link, &lt, n);
        if (status == LINK_TRAINING_SUCCESS) {
          // A finished repeater has its pattern switched off before the next one starts.
          const u8 off = DP_TRAINING_PATTERN_DISABLE;
          (void)core_link_write_dpcd(link, repeater_address(DP_TRAINING_LTTPR_PATTERN_SET, n), &off, 1);
        }
      }
      // The receiver is a new segment and starts again from the lowest swing. Without this it
      // would inherit the last repeater's level, and if that were the maximum, clock recovery
      // would stop after a single failed round.
      for (dc_lane_settings& l : lt.lane_settings) l.VOLTAGE_SWING = VOLTAGE_SWING_LEVEL0;
    }
    if (status == LINK_TRAINING_SUCCESS) {
      status = perform_clock_recovery_sequence(link, &lt, DPRX);
      if (status == LINK_TRAINING_SUCCESS) status = perform_channel_equalization_sequence(link, &lt, DPRX);
    }
  } else {
    WARN_ON_ONCE(true);
  }

  dpcd_exit_training_mode(link);

  // When a failed run asked to skip the video pattern, it returns before the switch to video mode.
  // Both exits print the result and count a failure once.
  if (skip_video_pattern && status != LINK_TRAINING_SUCCESS) {
    dp_print_training_status(link, &lt, status);
    count_training_failure(link, status);
    return status;
  }

  dp_set_hw_test_pattern(link, DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0);
  // Either the adjust phase runs or, where it doesn't apply, the link is checked once more after 5
  // ms. eDP skips that second check.
  if (!post_lt_adj_req_supported(link) || lt.pattern_for_eq == DP_TRAINING_PATTERN_SEQUENCE_4) {
    if (link->connector_signal != SIGNAL_TYPE_EDP && status == LINK_TRAINING_SUCCESS) {
      msleep(5);
      status = dp_check_link_loss_status(link, &lt);
    }
  } else {
    if (status == LINK_TRAINING_SUCCESS && !perform_post_lt_adj_req_sequence(link, &lt))
      status = LINK_TRAINING_LQA_FAIL;
    write_lane_count_set(link, &lt);
  }

  dp_print_training_status(link, &lt, status);
  count_training_failure(link, status);
  return status;
}

// --- Retries and fallback ---

bool dp_decide_fallback_link_setting(dc_link_settings initial_link_settings, dc_link_settings* current_link_setting,
                                     link_training_result training_result) {
  // Lowers *current_link_setting by one step and returns true if there is something left to try.
  // Results not listed, such as link loss, change nothing and return false.
  if (!current_link_setting) return false;
  dc_link_settings& cur = *current_link_setting;
  switch (training_result) {
    case LINK_TRAINING_CR_FAIL_LANE0:
    case LINK_TRAINING_CR_FAIL_LANE1:
    case LINK_TRAINING_CR_FAIL_LANE23:
    case LINK_TRAINING_LQA_FAIL:
      // Clock recovery depends mainly on the rate, so the rate drops first. From four lanes at
      // HIGH3 with lane 1 failing, the tries are HIGH2, HIGH, LOW, and then one lane back at
      // HIGH3.
      if (cur.link_rate > LINK_RATE_LOW) {
        cur.link_rate = reduce_link_rate(cur.link_rate);
        return true;
      }
      if (cur.lane_count >= LANE_COUNT_TWO) {
        // Fewer lanes start over at the initial rate, as the narrower link may well manage it. A
        // failure on lane 0 leaves nothing, because every smaller link still uses lane 0.
        cur.link_rate = initial_link_settings.link_rate;
        switch (training_result) {
          case LINK_TRAINING_CR_FAIL_LANE0: return false;
          case LINK_TRAINING_CR_FAIL_LANE1: cur.lane_count = LANE_COUNT_ONE; break;
          case LINK_TRAINING_CR_FAIL_LANE23: cur.lane_count = LANE_COUNT_TWO; break;
          default: cur.lane_count = reduce_lane_count(cur.lane_count); break;
        }
        return true;
      }
      return false;
    case LINK_TRAINING_EQ_FAIL_EQ:
      // Equalisation failures give up lanes before rate, the reverse of the clock-recovery order:
      // four lanes at HIGH2 become two, then one, and only then does the rate fall to HIGH.
      if (cur.lane_count >= LANE_COUNT_TWO) {
        cur.lane_count = reduce_lane_count(cur.lane_count);
        return true;
      }
      if (cur.link_rate > LINK_RATE_LOW) {
        cur.link_rate = reduce_link_rate(cur.link_rate);
        return true;
      }
      return false;
    case LINK_TRAINING_EQ_FAIL_CR:
      if (cur.link_rate > LINK_RATE_LOW) {
        cur.link_rate = reduce_link_rate(cur.link_rate);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Enables the PHY, trains, and on failure disables it and tries again, up to `attempts` times. On
// success the PHY stays enabled for the stream. With do_fallback the setting may shrink between
// attempts, but never below what the stream's timing needs.
bool perform_link_training_with_retries(const dc_link_settings* link_setting, bool skip_video_pattern,
                                        int attempts, pipe_ctx* pipe_ctx, signal_type signal, bool do_fallback) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  const dp_panel_mode panel_mode = dp_get_panel_mode(link);
  dc_link_settings current = *link_setting;

  link_encoder* enc = dp_get_link_enc(link);
  stream_encoder* stream_enc = pipe_ctx->stream_res.stream_enc;
  // The back end must be connected to the stream's front-end encoder before the PHY comes up, and
  // once is enough for all attempts.
  if (enc && enc->funcs && enc->funcs->connect_dig_be_to_fe && stream_enc)
    enc->funcs->connect_dig_be_to_fe(enc, stream_enc->id, true);

  const clock_source_id clock = pipe_ctx->clock_source ? pipe_ctx->clock_source->id : 0;
  u32 delay_ms = RETRY_DELAY_STEP_MS;
  for (int j = 1; j <= attempts; ++j) {
    dp_enable_link_phy(link, signal, clock, &current);
    if (stream->sink && stream->sink->edid_caps.panel_patch.dppowerup_delay > 0)
      msleep(stream->sink->edid_caps.panel_patch.dppowerup_delay);
    dp_set_panel_mode(link, panel_mode);

    // Without AUX the sink can't report a result, so the blind training counts as success.
    if (link->aux_access_disabled) {
      (void)dc_link_dp_perform_link_training_skip_aux(link, &current);
      return true;
    }
    const link_training_result status = dc_link_dp_perform_link_training(link, &current, skip_video_pattern);
    if (status == LINK_TRAINING_SUCCESS) return true;
    // After the last failed attempt a physical endpoint returns with its PHY still enabled;
    // earlier failures go on to disable it below.
    if (j == attempts && link->ep_type == DISPLAY_ENDPOINT_PHY) return false;

    printk("\0014[drm] %s: Link training attempt %u of %d failed\n", "perform_link_training_with_retries",
           static_cast<unsigned>(j), attempts);
    dp_disable_link_phy(link, signal);

    // An aborted run may mean the sink was unplugged, so the connection is checked first and the
    // retries stop if nothing is attached.
    if (status == LINK_TRAINING_ABORT) {
      dc_connection_type type = dc_connection_none;
      if (!dc_link_detect_sink(link, &type) || type == dc_connection_none) return false;
    }
    // The return value is ignored on purpose of the flow here: if no lower setting exists, the
    // next attempt reuses the present one. A setting too slow for the timing ends the retries,
    // since training it would be of no use to the stream.
    if (do_fallback) {
      (void)dp_decide_fallback_link_setting(*link_setting, &current, status);
      if (dc_bandwidth_in_kbps_from_timing(&stream->timing) > dc_link_bandwidth_kbps(link, &current)) return false;
    }
    // The pause grows by 50 ms each time: 50 ms after the first failure, 100 ms after the second.
    msleep(delay_ms);
    delay_ms += RETRY_DELAY_STEP_MS;
  }
  return false;
}

// --- Link capability verification ---

clock_source_id dp_get_clock_source_id(dc_link* link) {
  const resource_pool* pool = link->dc ? link->dc->res_pool : nullptr;
  const clock_source* src = pool ? pool->dp_clock_source : nullptr;
  WARN_ON_ONCE(!src);
  return src ? src->id : 0;
}

// Finds the best setting that really trains by starting high and stepping down, and stores it in
// verified_link_cap. fail_count is only ever added to, so the caller sets it to zero first. The
// PHY is disabled again on success and on failure.
bool dp_verify_link_cap(dc_link* link, const dc_link_settings* known_limit_link_setting, int* fail_count) {
  if (link->dc && link->dc->debug.skip_detection_link_training) {
    link->verified_link_cap = *known_limit_link_setting;
    return true;
  }

  const dc_link_settings max = dp_get_max_link_cap(link);
  if (link->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT && link->dpcd_caps.lttpr_caps.max_ext_timeout) {
    // Only the top bit of the reported timeout capability is sent back, as the grant.
    const u8 grant = link->dpcd_caps.lttpr_caps.max_ext_timeout & 0x80;
    (void)core_link_write_dpcd(link, DP_TRAINING_LTTPR_EXT_WAIT_TIMEOUT, &grant, 1);
  }

  dp_disable_link_phy(link, link->connector_signal);
  const clock_source_id clock = dp_get_clock_source_id(link);

  dc_link_settings initial{};
  // Starts from the lower of the known limit and the link's maximum, for lanes and rate
  // separately. Two lanes at HIGH3 against four at HIGH2 starts at two lanes, HIGH2.
  initial.lane_count = known_limit_link_setting->lane_count < max.lane_count ? known_limit_link_setting->lane_count
                                                                            : max.lane_count;
  initial.link_rate = round_to_standard_rate(
      known_limit_link_setting->link_rate < max.link_rate ? known_limit_link_setting->link_rate : max.link_rate);
  initial.link_spread = LINK_SPREAD_DISABLED;

  const link_encoder* enc = link->link_enc;
  if (enc && (enc->features.flags & ENCODER_FEATURE_DP_IS_USB_C) && link->dc &&
      link->dc->debug.usbc_combo_phy_reset_wa) {
    dp_enable_link_phy(link, link->connector_signal, clock, &initial);
    dp_disable_link_phy(link, link->connector_signal);
  }

  dc_link_settings cur = initial;
  do {
    // At the lowest rate, even a failed run goes on to switch to the video pattern; at higher
    // rates it returns before that.
    const bool skip_video_pattern = cur.link_rate != LINK_RATE_LOW;
    dp_enable_link_phy(link, link->connector_signal, clock, &cur);
    const link_training_result status = dc_link_dp_perform_link_training(link, &cur, skip_video_pattern);
    if (status == LINK_TRAINING_SUCCESS) {
      link->verified_link_cap = cur;
      // Gives the link 1 ms to show instability. If the sink then reports link loss, the setting
      // is still stored and true is returned, but fail_count is raised so that the caller can try
      // again.
      udelay(1000);
      hpd_irq_data irq_data{};
      if (dp_read_hpd_rx_irq_data(link, &irq_data) == DC_OK && dc_link_check_link_loss_status(link, &irq_data))
        ++*fail_count;
      dp_disable_link_phy(link, link->connector_signal);
      return true;
    }
    ++*fail_count;
    dp_disable_link_phy(link, link->connector_signal);
    // The fallback works from `initial`, so a return to the full rate with fewer lanes can't go
    // beyond the limits worked out above.
    if (!dp_decide_fallback_link_setting(initial, &cur, status)) break;
  } while (true);

  // Nothing trained, so the link is left with the smallest setting, one lane at the lowest rate,
  // and not with an empty one.
  link->verified_link_cap = dc_link_settings{LANE_COUNT_ONE, LINK_RATE_LOW, LINK_SPREAD_DISABLED, false, 0};
  return false;
}

// Accepts only a run with no failure at all, so a fallback or a link loss causes another attempt.
// If each attempt needs one fallback step, the result is false, yet verified_link_cap holds the
// lower setting from the last attempt. The limit used is link->reported_link_cap, not the
// parameter.
bool dp_verify_link_cap_with_retries(dc_link* link, const dc_link_settings* known_limit_link_setting,
                                     int attempts) {
  (void)known_limit_link_setting;
  for (int i = 0; i < attempts; ++i) {
    int fail_count = 0;
    link->verified_link_cap = dc_link_settings{};
    dc_connection_type type = dc_connection_none;
    // The sink is looked for before each attempt; if it is gone, the smallest setting is stored
    // and the remaining attempts are dropped.
    if (!dc_link_detect_sink(link, &type) || type == dc_connection_none) {
      link->verified_link_cap = dc_link_settings{LANE_COUNT_ONE, LINK_RATE_LOW, LINK_SPREAD_DISABLED, false, 0};
      return false;
    }
    if (dp_verify_link_cap(link, &link->reported_link_cap, &fail_count) && fail_count == 0) return true;
    msleep(10);
  }
  return false;
}

// Sets the verified capability without training: the lower lane count and the lower rate of the
// link's maximum and the sink's report, with the rate rounded down to a standard code. It has no
// failing path.
bool dp_verify_mst_link_cap(dc_link* link) {
  const dc_link_settings max = dp_get_max_link_cap(link);
  const dc_link_settings& reported = link->reported_link_cap;
  dc_link_settings v{};
  v.lane_count = max.lane_count < reported.lane_count ? max.lane_count : reported.lane_count;
  v.link_rate = round_to_standard_rate(max.link_rate < reported.link_rate ? max.link_rate : reported.link_rate);
  v.link_spread = LINK_SPREAD_DISABLED;
  link->verified_link_cap = v;
  return true;
}

}  // namespace orv

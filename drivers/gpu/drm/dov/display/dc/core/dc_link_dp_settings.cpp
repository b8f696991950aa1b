// DisplayPort link settings for a stream, timing validation, FEC, the eDP
// panel mode, MST in the sink, the source data written to the sink,
// training without AUX and externally driven training (see
// inc/link_dp_training.h).
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace dp_lt;

namespace {

constexpr u8 SOURCE_OUI[3] = {0x00, 0x00, 0x1A};
constexpr u32 SPECIAL_PANEL_OUI_A = 0x0022B9;
constexpr u8 SPECIAL_PANEL_NAME_A[6] = {'o', 'r', 'u', 'z', 'a', 'T'};
constexpr u32 SPECIAL_PANEL_OUI_B = 0x00001A;
constexpr u8 SPECIAL_PANEL_NAME_B[6] = {'l', 'u', 'z', 'e', 'v', 'A'};
constexpr u8 FEC_CAPABLE = 0x01;
constexpr u8 FEC_READY = 0x01;
constexpr u8 EDP_ALTERNATE_SCRAMBLER_RESET_ENABLE = 0x01;
constexpr u8 MST_EN = 0x01;
constexpr u8 DPRX_VSC_SDP_COLORIMETRY_SUPPORTED = 0x08;
constexpr u32 FEC_ENABLE_DELAY_US = 7;
constexpr u32 EARLY_CR_PATTERN_WAIT_US = 400;
constexpr u32 OBJECT_TYPE_CONNECTOR_ID = 3;

// The next standard rate up; 0 when there is none.
dc_link_rate increase_link_rate(dc_link_rate rate) {
  switch (rate) {
    case LINK_RATE_LOW: return LINK_RATE_HIGH;
    case LINK_RATE_HIGH: return LINK_RATE_HIGH2;
    case LINK_RATE_HIGH2: return LINK_RATE_HIGH3;
    default: return LINK_RATE_UNKNOWN;
  }
}

dc_lane_count increase_lane_count(dc_lane_count lanes) {
  switch (lanes) {
    case LANE_COUNT_ONE: return LANE_COUNT_TWO;
    case LANE_COUNT_TWO: return LANE_COUNT_FOUR;
    default: return LANE_COUNT_UNKNOWN;
  }
}

u32 edp_rate_count(const dc_link* link) {
  const u32 n = link->dpcd_caps.edp_supported_link_rates_count;
  return n > DC_MAX_SUPPORTED_EDP_LINK_RATES ? DC_MAX_SUPPORTED_EDP_LINK_RATES : n;
}

// The DP link settings search over the standard rates; false when no
// setting up to the verified capability carries `req_bw`.
bool decide_dp_link_settings(dc_link* link, dc_link_settings* link_setting, u32 req_bw) {
  const dc_link_settings& verified = link->verified_link_cap;
  if (req_bw > dc_link_bandwidth_kbps(link, &verified)) return false;
  dc_link_settings s{LANE_COUNT_ONE, LINK_RATE_LOW, LINK_SPREAD_DISABLED, false, 0};
  while (s.link_rate != LINK_RATE_UNKNOWN && s.link_rate <= verified.link_rate) {
    if (req_bw <= dc_link_bandwidth_kbps(link, &s)) {
      *link_setting = s;
      return true;
    }
    const dc_lane_count more = increase_lane_count(s.lane_count);
    if (s.lane_count < verified.lane_count && more != LANE_COUNT_UNKNOWN) {
      s.lane_count = more;
    } else {
      // Past HBR3 there is no higher rate: stop rather than search rate 0.
      s.link_rate = increase_link_rate(s.link_rate);
      s.lane_count = LANE_COUNT_ONE;
    }
  }
  return false;
}

bool fec_usable(dc_link* link, link_encoder** enc_out) {
  link_encoder* enc = dp_get_link_enc(link);
  WARN_ON_ONCE(!enc);
  *enc_out = enc;
  return enc && dc_link_should_enable_fec(link) && (link->dpcd_caps.fec_cap & FEC_CAPABLE);
}

}  // namespace

// --- Link settings for a stream ---

bool decide_edp_link_settings(dc_link* link, dc_link_settings* link_setting, u32 req_bw) {
  const u32 count = edp_rate_count(link);
  if (link->dpcd_caps.dpcd_rev < 0x13 || count == 0) {
    *link_setting = link->verified_link_cap;
    return true;
  }
  const dc_link_settings& verified = link->verified_link_cap;
  dc_link_settings s{LANE_COUNT_ONE, link->dpcd_caps.edp_supported_link_rates[0], LINK_SPREAD_DISABLED, true, 0};
  while (s.link_rate <= verified.link_rate) {
    if (req_bw <= dc_link_bandwidth_kbps(link, &s)) {
      *link_setting = s;
      return true;
    }
    const dc_lane_count more = increase_lane_count(s.lane_count);
    if (s.lane_count < verified.lane_count && more != LANE_COUNT_UNKNOWN) {
      s.lane_count = more;
    } else if (u32(s.link_rate_set) + 1 < count) {
      ++s.link_rate_set;
      s.link_rate = link->dpcd_caps.edp_supported_link_rates[s.link_rate_set];
      s.lane_count = LANE_COUNT_ONE;
    } else {
      break;
    }
  }
  return false;
}

bool decide_link_settings(dc_stream_state* stream, dc_link_settings* link_setting) {
  dc_link* link = stream->link;
  const u32 req_bw = dc_bandwidth_in_kbps_from_timing(&stream->timing);
  const dc_link_settings& preferred = link->preferred_link_setting;
  if (preferred.lane_count != LANE_COUNT_UNKNOWN && preferred.link_rate != LINK_RATE_UNKNOWN) {
    *link_setting = preferred;
    return true;
  }
  if (stream->signal == SIGNAL_TYPE_DISPLAY_PORT_MST) {
    *link_setting = link->verified_link_cap;
    return true;
  }
  const bool found = link->connector_signal == SIGNAL_TYPE_EDP ? decide_edp_link_settings(link, link_setting, req_bw)
                                                                : decide_dp_link_settings(link, link_setting, req_bw);
  if (found) return true;
  DRM_DEBUG_DRIVER("%s():%d\n", "decide_link_settings", __LINE__);
  WARN_ON_ONCE(link->verified_link_cap.lane_count == LANE_COUNT_UNKNOWN);
  *link_setting = link->verified_link_cap;
  return true;
}

bool dp_validate_mode_timing(dc_link* link, const dc_crtc_timing* timing) {
  const bool virtual_connector =
      link->link_id.type == OBJECT_TYPE_CONNECTOR_ID && link->link_id.id == CONNECTOR_ID_VIRTUAL;
  if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420 && !virtual_connector &&
      !(link->dpcd_caps.dprx_feature & DPRX_VSC_SDP_COLORIMETRY_SUPPORTED))
    return false;
  // The DP fail-safe mode always validates.
  if (timing->h_addressable == 640 && timing->v_addressable == 480 && timing->pix_clk_100hz / 10 == 25175)
    return true;
  const dc_link_settings* cap = dc_link_get_link_cap(link);
  return dc_bandwidth_in_kbps_from_timing(timing) <= dc_link_bandwidth_kbps(link, cap);
}

// --- FEC ---

dc_status dp_set_fec_ready(dc_link* link, bool ready) {
  link_encoder* enc = nullptr;
  if (!fec_usable(link, &enc) || !enc->funcs || !enc->funcs->fec_set_ready) return DC_OK;
  dc_status status = DC_OK;
  if (ready) {
    const u8 v = FEC_READY;
    status = core_link_write_dpcd(link, DP_TRAINING_FEC_CONFIGURATION, &v, 1);
    if (status == DC_OK) {
      enc->funcs->fec_set_ready(enc, true);
      link->fec_state = dc_link_fec_ready;
    } else {
      enc->funcs->fec_set_ready(enc, false);
      link->fec_state = dc_link_fec_not_ready;
      DRM_ERROR("dpcd write failed to set fec_ready");
    }
  } else if (link->fec_state == dc_link_fec_ready) {
    const u8 v = 0;
    status = core_link_write_dpcd(link, DP_TRAINING_FEC_CONFIGURATION, &v, 1);
    enc->funcs->fec_set_ready(enc, false);
    link->fec_state = dc_link_fec_not_ready;
  }
  return status;
}

void dp_set_fec_enable(dc_link* link, bool enable) {
  link_encoder* enc = nullptr;
  if (!fec_usable(link, &enc) || !enc->funcs || !enc->funcs->fec_set_enable) return;
  if (enable && link->fec_state == dc_link_fec_ready) {
    udelay(FEC_ENABLE_DELAY_US);
    enc->funcs->fec_set_enable(enc, true);
    link->fec_state = dc_link_fec_enabled;
  } else if (!enable && link->fec_state == dc_link_fec_enabled) {
    enc->funcs->fec_set_enable(enc, false);
    link->fec_state = dc_link_fec_ready;
  }
}

// --- eDP panel mode ---

dp_panel_mode dp_get_panel_mode(dc_link* link) {
  const dpcd_caps& caps = link->dpcd_caps;
  if (link->connector_signal != SIGNAL_TYPE_DISPLAY_PORT &&
      ((caps.branch_dev_id == SPECIAL_PANEL_OUI_A && !memcmp(caps.branch_dev_name, SPECIAL_PANEL_NAME_A, 6)) ||
       (caps.branch_dev_id == SPECIAL_PANEL_OUI_B && !memcmp(caps.branch_dev_name, SPECIAL_PANEL_NAME_B, 6))))
    return DP_PANEL_MODE_SPECIAL;
  if (caps.panel_mode_edp && (link->connector_signal == SIGNAL_TYPE_EDP ||
                              (link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT && link->is_internal_display)))
    return DP_PANEL_MODE_EDP;
  return DP_PANEL_MODE_DEFAULT;
}

void dp_set_panel_mode(dc_link* link, dp_panel_mode panel_mode) {
  bool enabled = false;
  if (panel_mode != DP_PANEL_MODE_DEFAULT) {
    u8 v = 0;
    (void)core_link_read_dpcd(link, DP_TRAINING_EDP_CONFIGURATION_SET, &v, 1);
    enabled = true;  // eDP and special panels both run the alternate scrambler reset
    if ((v & EDP_ALTERNATE_SCRAMBLER_RESET_ENABLE) != EDP_ALTERNATE_SCRAMBLER_RESET_ENABLE) {
      v |= EDP_ALTERNATE_SCRAMBLER_RESET_ENABLE;
      WARN_ON_ONCE(core_link_write_dpcd(link, DP_TRAINING_EDP_CONFIGURATION_SET, &v, 1) != DC_OK);
    }
  }
  DRM_DEBUG_KMS("Link: %d eDP panel mode supported: %d eDP panel mode enabled: %d \n",
                static_cast<int>(link->link_index), link->dpcd_caps.panel_mode_edp ? 1 : 0, enabled ? 1 : 0);
}

// --- MST and source data ---

void dp_enable_mst_on_sink(dc_link* link, bool enable) {
  u8 v = 0;
  (void)core_link_read_dpcd(link, DP_MSTM_CTRL, &v, 1);
  v = enable ? u8(v | MST_EN) : u8(v & ~MST_EN);
  (void)core_link_write_dpcd(link, DP_MSTM_CTRL, &v, 1);
}

void dpcd_set_source_specific_data(dc_link* link) {
  // The Display Core keeps no 12-byte vendor signature of its own, so the
  // source always identifies itself with its OUI and chip data.
  u8 oui[3] = {};
  (void)core_link_read_dpcd(link, DP_TRAINING_SOURCE_OUI, oui, sizeof(oui));
  if (memcmp(oui, SOURCE_OUI, sizeof(oui)) != 0)
    (void)core_link_write_dpcd(link, DP_TRAINING_SOURCE_OUI, SOURCE_OUI, sizeof(SOURCE_OUI));

  const dc_context* ctx = link->ctx;
  const u32 chip_id = ctx ? ctx->asic_id.chip_id : 0;
  const dce_version version = ctx ? ctx->dce_version : DCE_VERSION_UNKNOWN;
  const u8 data[9] = {u8(chip_id & 0xFF), u8((chip_id >> 8) & 0xFF), 0, 0, 0, 0, u8(version), 0, 0};
  (void)core_link_write_dpcd(link, DP_TRAINING_SOURCE_SPECIFIC, data, sizeof(data));

  if (version >= DCN_VERSION_2_0 && link->dc && link->dc->caps.min_horizontal_blanking_period) {
    const u8 hblank = u8(link->dc->caps.min_horizontal_blanking_period);
    (void)core_link_write_dpcd(link, DP_TRAINING_SOURCE_MIN_HBLANK, &hblank, 1);
  }
}

// --- Training without AUX ---

bool dc_link_dp_perform_link_training_skip_aux(dc_link* link, const dc_link_settings* link_setting) {
  link_training_settings lt{};
  dp_decide_training_settings(link, link_setting, &lt);
  dp_override_training_settings(link, &link->preferred_training_settings, &lt);

  (void)dp_set_hw_training_pattern(link, lt.pattern_for_cr, DPRX);
  dp_set_hw_lane_settings(link, &lt, DPRX);
  udelay(lt.cr_pattern_time);
  (void)dp_set_hw_training_pattern(link, lt.pattern_for_eq, DPRX);
  dp_set_hw_lane_settings(link, &lt, DPRX);
  udelay(lt.eq_pattern_time);
  dp_set_hw_test_pattern(link, DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0);
  dp_print_training_status(link, &lt, LINK_TRAINING_SUCCESS);
  return true;
}

// --- Externally driven training ---

bool dc_link_dp_sync_lt_begin(dc_link* link) {
  link->sync_lt_in_progress = true;
  memset(&link->preferred_training_settings, 0, sizeof(link->preferred_training_settings));
  memset(&link->preferred_link_setting, 0, sizeof(link->preferred_link_setting));
  return true;
}

link_training_result dc_link_dp_sync_lt_attempt(dc_link* link, const dc_link_settings* link_setting,
                                                const dc_link_training_overrides* lt_overrides) {
  static constexpr dc_link_training_overrides kNoOverrides{};
  const dc_link_training_overrides* ov = lt_overrides ? lt_overrides : &kNoOverrides;
  link_training_settings lt{};
  dp_decide_training_settings(link, link_setting, &lt);
  dp_override_training_settings(link, ov, &lt);

  if (ov->mst_enable) {
    if (*ov->mst_enable && link->type == dc_connection_single && link->remote_sinks[0]) {
      dp_disable_link_phy(link, link->connector_signal);
      dp_enable_mst_on_sink(link, true);
      link->type = dc_connection_mst_branch;
      if (link->local_sink) link->local_sink->sink_signal = SIGNAL_TYPE_DISPLAY_PORT_MST;
    } else if (!*ov->mst_enable && link->type == dc_connection_mst_branch && link->remote_sinks[0]) {
      dp_disable_link_phy_mst(link, link->connector_signal);
      link->type = dc_connection_single;
      dc_sink* sink = link->remote_sinks[0];
      dc_sink_retain(sink);
      // The link holds one reference on its local sink: drop the old one.
      if (link->local_sink) dc_sink_release(link->local_sink);
      link->local_sink = sink;
      sink->sink_signal = SIGNAL_TYPE_DISPLAY_PORT;
      (void)dm_helpers_dp_mst_stop_top_mgr(link->ctx, link);
    }
  }

  dp_disable_link_phy(link, link->connector_signal);
  dp_enable_link_phy(link, link->connector_signal, dp_get_clock_source_id(link), &lt.link_settings);

  (void)dp_set_fec_ready(link, ov->fec_enable ? *ov->fec_enable : false);
  const dp_panel_mode mode = ov->alternate_scrambler_reset
                                 ? (*ov->alternate_scrambler_reset ? DP_PANEL_MODE_EDP : DP_PANEL_MODE_DEFAULT)
                                 : dp_get_panel_mode(link);
  dp_set_panel_mode(link, mode);

  if (link->dc && link->dc->work_arounds.lt_early_cr_pattern) {
    (void)dp_set_hw_training_pattern(link, lt.pattern_for_cr, DPRX);
    dp_set_hw_lane_settings(link, &lt, DPRX);
    udelay(EARLY_CR_PATTERN_WAIT_US);
  }
  (void)dpcd_set_link_settings(link, &lt);
  link_training_result status = perform_clock_recovery_sequence(link, &lt, DPRX);
  if (status == LINK_TRAINING_SUCCESS) status = perform_channel_equalization_sequence(link, &lt, DPRX);
  dp_print_training_status(link, &lt, status);
  return status;
}

bool dc_link_dp_sync_lt_end(dc_link* link, bool link_down) {
  if (link_down) {
    dp_disable_link_phy(link, link->connector_signal);
    (void)dp_set_fec_ready(link, false);
  }
  link->sync_lt_in_progress = false;
  return true;
}

// --- eDP intermediate link rates ---

bool is_edp_ilr_optimization_required(dc_link* link, const dc_crtc_timing* crtc_timing) {
  if (!link || !crtc_timing) return false;
  const u32 count = edp_rate_count(link);
  if (count == 0 || !link->dc || !link->dc->debug.optimize_edp_link_rate) return false;

  u8 link_bw_set = 0;
  (void)core_link_read_dpcd(link, DP_LINK_BW_SET, &link_bw_set, 1);
  if (link_bw_set) {
    DRM_DEBUG_KMS("eDP ILR: Optimization required, VBIOS used link_bw_set\n");
    return true;
  }
  u8 rate_set = 0, lane_count_set = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_LINK_RATE_SET, &rate_set, 1);
  (void)core_link_read_dpcd(link, DP_LANE_COUNT_SET, &lane_count_set, 1);

  dc_link_settings wanted{};
  (void)decide_edp_link_settings(link, &wanted, dc_bandwidth_in_kbps_from_timing(crtc_timing));
  // An index past the sink's table names no rate: the link is retrained.
  if (rate_set < count && link->dpcd_caps.edp_supported_link_rates[rate_set] == wanted.link_rate &&
      (lane_count_set & DP_LANE_COUNT_MASK) == wanted.lane_count) {
    DRM_DEBUG_KMS("eDP ILR: No optimization required, VBIOS set optimal link_rate_set\n");
    return false;
  }
  DRM_DEBUG_KMS("eDP ILR: Optimization required, VBIOS link_rate_set not optimal\n");
  return true;
}

// --- HPD of the link encoder ---

void dc_link_dp_enable_hpd(const dc_link* link) {
  link_encoder* enc = link ? link->link_enc : nullptr;
  if (enc && enc->funcs && enc->funcs->enable_hpd) enc->funcs->enable_hpd(enc);
}

void dc_link_dp_disable_hpd(const dc_link* link) {
  link_encoder* enc = link ? link->link_enc : nullptr;
  if (enc && enc->funcs && enc->funcs->disable_hpd) enc->funcs->disable_hpd(enc);
}

}  // namespace orv

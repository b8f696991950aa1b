// Stand-ins until their blocks land: the link hardware sequencing (PHY on
// and off, training and test patterns, lane settings), the link bandwidth
// and FEC decision of stream enabling, and the short-pulse data reads, as
// DP link training calls them.  Each is weak, so the block's own definition
// replaces it, and each does the least it can: it forwards to the link
// encoder's slot (skipped when absent) or computes the plain figure,
// without the panel power, clock, DMCU and DSC steps of the full blocks.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_pending_dp_train.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_pending_dc_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "include/kernel/string.h"

namespace orv {

using namespace dp_lt;

namespace {
link_encoder_funcs const* funcs_of(link_encoder* enc) { return enc ? enc->funcs : nullptr; }
}  // namespace

// The PHY in DP mode (SST for DP and eDP, MST otherwise), then the receiver
// powered up.
[[gnu::weak]] void dp_enable_link_phy(dc_link* link, signal_type signal, clock_source_id clock_source,
                                      const dc_link_settings* link_settings) {
  link_encoder* enc = dp_get_link_enc(link);
  link->cur_link_settings = *link_settings;
  const link_encoder_funcs* f = funcs_of(enc);
  if (f && dc_is_dp_sst_signal(signal) && f->enable_dp_output) f->enable_dp_output(enc, link_settings, clock_source);
  else if (f && !dc_is_dp_sst_signal(signal) && f->enable_dp_mst_output)
    f->enable_dp_mst_output(enc, link_settings, clock_source);
  dp_receiver_power_ctrl(link, true);
}

[[gnu::weak]] void dp_disable_link_phy(dc_link* link, signal_type signal) {
  link_encoder* enc = dp_get_link_enc(link);
  if (!link->wa_flags.dp_keep_receiver_powered) dp_receiver_power_ctrl(link, false);
  const link_encoder_funcs* f = funcs_of(enc);
  if (f && f->disable_output) f->disable_output(enc, signal);
  link->cur_link_settings = dc_link_settings{};
}

[[gnu::weak]] void dp_disable_link_phy_mst(dc_link* link, signal_type signal) {
  if (link->mst_stream_alloc_table.stream_count > 0) return;
  dp_disable_link_phy(link, signal);
  dp_enable_mst_on_sink(link, false);
}

[[gnu::weak]] void dp_set_hw_test_pattern(dc_link* link, dp_test_pattern test_pattern, const u8* custom_pattern,
                                          u32 custom_pattern_size) {
  link_encoder* enc = dp_get_link_enc(link);
  const link_encoder_funcs* f = funcs_of(enc);
  if (!f || !f->dp_set_phy_pattern) return;
  const encoder_set_dp_phy_pattern_param param = {test_pattern, custom_pattern, custom_pattern_size,
                                                  dp_get_panel_mode(link)};
  f->dp_set_phy_pattern(enc, &param);
}

[[gnu::weak]] bool dp_set_hw_training_pattern(dc_link* link, dc_dp_training_pattern pattern, u32 offset) {
  (void)offset;
  dp_test_pattern test_pattern = dp_test_pattern(19);  // unsupported
  switch (pattern) {
    case DP_TRAINING_PATTERN_SEQUENCE_1: test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN1; break;
    case DP_TRAINING_PATTERN_SEQUENCE_2: test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN2; break;
    case DP_TRAINING_PATTERN_SEQUENCE_3: test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN3; break;
    case DP_TRAINING_PATTERN_SEQUENCE_4: test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN4; break;
    default: break;
  }
  dp_set_hw_test_pattern(link, test_pattern, nullptr, 0);
  return true;
}

// In non-transparent LTTPR mode the transmitter drives only the repeater
// next to it, the one with the highest number.
[[gnu::weak]] void dp_set_hw_lane_settings(dc_link* link, const link_training_settings* link_settings, u32 offset) {
  if (link->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT &&
      offset != dp_convert_to_count(link->dpcd_caps.lttpr_caps.phy_repeater_cnt))
    return;
  link_encoder* enc = dp_get_link_enc(link);
  const link_encoder_funcs* f = funcs_of(enc);
  if (f && f->dp_set_lane_settings) f->dp_set_lane_settings(enc, link_settings);
}

[[gnu::weak]] bool dc_link_should_enable_fec(const dc_link* link) {
  if (link->connector_signal != SIGNAL_TYPE_DISPLAY_PORT) return false;
  if (link->dc && link->dc->debug.disable_fec) return false;
  if (link->type != dc_connection_mst_branch && link->local_sink &&
      link->local_sink->edid_caps.panel_patch.disable_fec)
    return false;
  const link_encoder* enc = link->link_enc;
  return enc && enc->features.fec_supported && (link->dpcd_caps.fec_cap & 0x01) &&
         !(link->ctx && link->ctx->dce_environment == 1);
}

[[gnu::weak]] u32 dc_link_bandwidth_kbps(const dc_link* link, const dc_link_settings* link_setting) {
  u64 kbps = u64(link_setting->link_rate) * 27000u * 8u * link_setting->lane_count;
  if (dc_link_should_enable_fec(link)) kbps = kbps * 970 / 1000;
  return u32(kbps);
}

[[gnu::weak]] u32 dc_bandwidth_in_kbps_from_timing(const dc_crtc_timing* timing) {
  u32 bits;
  switch (timing->display_color_depth) {
    case COLOR_DEPTH_666: bits = 6; break;
    case COLOR_DEPTH_101010: bits = 10; break;
    case COLOR_DEPTH_121212: bits = 12; break;
    case COLOR_DEPTH_141414: bits = 14; break;
    case COLOR_DEPTH_161616: bits = 16; break;
    default: bits = 8; break;
  }
  u32 kbps = timing->pix_clk_100hz / 10 * bits;
  if (!timing->flags.Y_ONLY) {
    kbps *= 3;
    if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420) kbps /= 2;
    else if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR422) kbps = kbps * 2 / 3;
  }
  return kbps;
}

[[gnu::weak]] dc_status dp_read_hpd_rx_irq_data(dc_link* link, hpd_irq_data* irq_data) {
  memset(irq_data, 0, sizeof(*irq_data));
  if (link->dpcd_caps.dpcd_rev < 0x14) return core_link_read_dpcd(link, DP_SINK_COUNT, irq_data->raw, 6);
  u8 esi[14] = {};
  const dc_status status = core_link_read_dpcd(link, DP_SINK_COUNT_ESI, esi, sizeof(esi));
  irq_data->raw[0] = esi[0];
  irq_data->raw[1] = esi[1];
  for (u32 i = 0; i < 4; ++i) irq_data->raw[2 + i] = esi[10 + i];
  return status;
}

[[gnu::weak]] bool dc_link_check_link_loss_status(dc_link* link, const hpd_irq_data* data) {
  u32 lanes = link->cur_link_settings.lane_count;
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;
  if (lanes == 0) return false;
  bool lost = !(data->bytes.lane_status_updated & DP_INTERLANE_ALIGN_DONE);
  for (u32 lane = 0; lane < lanes; ++lane) {
    const u8 s = u8(((lane < 2 ? data->bytes.lane01_status : data->bytes.lane23_status) >> (4 * (lane % 2))) & 0xF);
    if ((s & 0x7) != 0x7) lost = true;
  }
  if (!lost) return false;
  u8 power = 0;
  if (core_link_read_dpcd(link, DP_CAPS_SET_POWER, &power, 1) != DC_OK) return true;
  return power == DP_POWER_STATE_D0;
}

}  // namespace orv

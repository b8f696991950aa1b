// DisplayPort receiver capabilities of a link (see inc/link_dp_caps.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Bytes of the receiver capability field (DPCD 0x000-0x00F).
constexpr u32 RCAP_REV = 0x0;
constexpr u32 RCAP_MAX_LINK_RATE = 0x1;
constexpr u32 RCAP_MAX_LANE_COUNT = 0x2;
constexpr u32 RCAP_MAX_DOWNSPREAD = 0x3;
constexpr u32 RCAP_DOWNSTREAM_PORT = 0x5;
constexpr u32 RCAP_DOWN_STREAM_PORT_COUNT = 0x7;
constexpr u32 RCAP_EDP_CONFIGURATION = 0xD;
constexpr u32 RCAP_TRAINING_AUX_RD_INTERVAL = 0xE;

// Only bits 0-4 of the lane count byte are the count; the upper bits carry flags. A raw 0x84
// therefore means 4 lanes.
constexpr u8 MAX_LANE_COUNT_MASK = 0x1F;
constexpr u8 DOWNSPREAD_SUPPORTED = 0x01;
constexpr u8 IGNORE_MSA_TIMING_PARAM = 0x40;
constexpr u8 EDP_ALTERNATE_SCRAMBLER_RESET = 0x01;
constexpr u8 EDP_DISPLAY_CONTROL_CAPABLE = 0x08;
constexpr u8 EXT_RECEIVER_CAP_FIELD_PRESENT = 0x80;

constexpr u8 DOWNSTREAM_PORT_PRESENT = 0x01;
constexpr u8 DOWNSTREAM_PORT_TYPE_MASK = 0x06;
constexpr u8 DETAILED_CAP_INFO_AVAILABLE = 0x10;

// Downstream port types of the detailed capabilities (bits 0-2 of 0x080).
constexpr u8 DOWN_STREAM_DETAILED_DP = 0;
constexpr u8 DOWN_STREAM_DETAILED_VGA = 1;
constexpr u8 DOWN_STREAM_DETAILED_DVI = 2;
constexpr u8 DOWN_STREAM_DETAILED_HDMI = 3;
constexpr u8 DOWN_STREAM_DETAILED_DP_PLUS_PLUS = 5;
constexpr u32 DETAILED_CAP_SIZE = 16;

// Total number of tries, the first one included.
constexpr u32 READ_ATTEMPTS = 3;
constexpr u32 POWER_UP_ATTEMPTS = 5;

// Converters behind which the receiver must stay powered.
constexpr u8 DP_VGA_LVDS_CONVERTER_OUIS[][3] = {
    {0x00, 0x10, 0xFA},
    {0x00, 0x80, 0xE1},
    {0x00, 0xE0, 0x4C},
};
constexpr u8 PANEL_QUIRK_OUI[3] = {0x00, 0x10, 0xFA};
constexpr u8 PANEL_QUIRK_ID_A[6] = {0x65, 0x44, 0x15, 0x65, 0x62, 0x61};
constexpr u8 PANEL_QUIRK_ID_B[6] = {0x65, 0x44, 0x15, 0x67, 0x62, 0x61};
constexpr u8 PANEL_QUIRK_FW_B[][2] = {{7, 4}, {8, 4}};

constexpr const char* LINK_RATE_NAMES[25] = {
    "RBR",     "Unknown", "R2",      "R3",      "HBR",     "Unknown", "RBR2",    "Unknown", "Unknown",
    "Unknown", "R6",      "Unknown", "Unknown", "Unknown", "HBR2",    "Unknown", "Unknown", "Unknown",
    "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "HBR3",
};

// The first byte is the most significant: 00 10 FA becomes 0x0010FA.
u32 oui_of(const u8* b) { return (u32(b[0]) << 16) | (u32(b[1]) << 8) | b[2]; }

// The status starts as an error so that the loop runs at least once. It stops at the first
// success, and after the last failed try the caller gets the status of that try.
dc_status read_with_retries(dc_link* link, u32 address, u8* data, u32 size) {
  dc_status status = DC_ERROR_UNEXPECTED;
  for (u32 i = 0; i < READ_ATTEMPTS && status != DC_OK; ++i) status = core_link_read_dpcd(link, address, data, size);
  return status;
}

// The capability fields every reader of DPCD 0x000-0x00F refreshes.
void store_receiver_caps(dc_link* link, const u8* rcap) {
  // Raw bytes go to dpcd_caps and decoded values to reported_link_cap. Callers pass the field they
  // have settled on, because anything written to reported_link_cap before this call is
  // overwritten.
  dpcd_caps* caps = &link->dpcd_caps;
  caps->max_ln_count = rcap[RCAP_MAX_LANE_COUNT];
  caps->max_down_spread = rcap[RCAP_MAX_DOWNSPREAD];
  link->reported_link_cap.lane_count = dp_bounded_lane_count(rcap[RCAP_MAX_LANE_COUNT]);
  // The rate byte is cast as it stands. detect_edp_sink_caps later tests it against
  // LINK_RATE_UNKNOWN to decide whether the eDP rate table has to be read.
  link->reported_link_cap.link_rate = static_cast<dc_link_rate>(rcap[RCAP_MAX_LINK_RATE]);
  link->reported_link_cap.link_spread =
      rcap[RCAP_MAX_DOWNSPREAD] & DOWNSPREAD_SUPPORTED ? LINK_SPREAD_05_DOWNSPREAD_30KHZ : LINK_SPREAD_DISABLED;
  caps->panel_mode_edp = rcap[RCAP_EDP_CONFIGURATION] & EDP_ALTERNATE_SCRAMBLER_RESET;
  caps->dpcd_display_control_capable = rcap[RCAP_EDP_CONFIGURATION] & EDP_DISPLAY_CONTROL_CAPABLE;
}

}  // namespace

const char* dc_link_rate_name(u32 link_rate) {
  // Both ends are checked before the subtraction, which is unsigned: a code below LINK_RATE_LOW
  // would otherwise wrap to a huge index.
  if (link_rate < LINK_RATE_LOW || link_rate > LINK_RATE_HIGH3) return "Unknown";
  return LINK_RATE_NAMES[link_rate - LINK_RATE_LOW];
}

// Rounds down to a lane count that a link can run at: 3 gives two lanes, 5 to 31 give four, and 0
// gives LANE_COUNT_UNKNOWN. The flag bits are masked off first, so raw 0x83 also gives two.
dc_lane_count dp_bounded_lane_count(u8 raw) {
  const u8 n = raw & MAX_LANE_COUNT_MASK;
  if (n >= LANE_COUNT_FOUR) return LANE_COUNT_FOUR;
  if (n >= LANE_COUNT_TWO) return LANE_COUNT_TWO;
  return n ? LANE_COUNT_ONE : LANE_COUNT_UNKNOWN;
}

bool dp_is_8b_10b_link_rate(u32 link_rate) { return link_rate >= LINK_RATE_LOW && link_rate <= LINK_RATE_HIGH3; }

// The repeater count is coded as a single bit that moves right as the count grows: 0x80 is 1
// repeater, 0x40 is 2, 0x20 is 3. A byte with several bits set, such as 0xC0, matches no step and
// gives 0.
u32 dp_convert_to_count(u8 lttpr_repeater_count) {
  for (u32 n = 1; n <= MAX_REPEATER_CNT; ++n)
    if (lttpr_repeater_count == u8(0x80u >> (n - 1))) return n;
  return 0;
}

// Works in two stages: the BIOS flags and the configuration choose a mode, then the repeater
// registers show whether a plausible repeater is there. True makes retrieve_link_cap keep the
// longer AUX timeout.
bool dp_retrieve_lttpr_cap(dc_link* link) {
  const dc* dc = link->dc;
  const bool enable = dc->caps.vbios_lttpr_enable;
  const bool aware = dc->caps.vbios_lttpr_aware;
  const bool allow_nt = dc->config.allow_lttpr_non_transparent_mode;

  // Set before the choice below, so that the branches that return early leave the link without
  // repeater handling.
  link->lttpr_mode = LTTPR_MODE_NON_LTTPR;
  if (enable && aware) {
    link->lttpr_mode = LTTPR_MODE_NON_TRANSPARENT;
  } else if (aware) {
    // With awareness alone, the BIOS leaves the choice to the driver's configuration.
    link->lttpr_mode = allow_nt ? LTTPR_MODE_NON_TRANSPARENT : LTTPR_MODE_TRANSPARENT;
  } else if (enable) {
    return false;
  } else if (allow_nt && dc->caps.extended_aux_timeout_support) {
    // With neither BIOS flag set, the configuration must allow this mode and the hardware must
    // support the extended AUX timeout; otherwise the repeater registers are not even read.
    link->lttpr_mode = LTTPR_MODE_NON_TRANSPARENT;
  } else {
    return false;
  }

  dc_lttpr_caps* lttpr = &link->dpcd_caps.lttpr_caps;
  // One read covers six consecutive registers, and the order of the assignments below is the
  // register order.
  u8 raw[6] = {};
  if (core_link_read_dpcd(link, DP_CAPS_LTTPR_CAP, raw, sizeof(raw)) != DC_OK) {
    DRM_DEBUG_KMS("%s: Read LTTPR caps data failed.\n", "dp_retrieve_lttpr_cap");
    return false;
  }
  lttpr->revision = raw[0];
  lttpr->max_link_rate = raw[1];
  lttpr->phy_repeater_cnt = raw[2];
  lttpr->mode = raw[3];
  lttpr->max_lane_count = raw[4];
  lttpr->max_ext_timeout = raw[5];

  // On boards known to have one repeater, a count byte that does not decode is replaced by 0x80,
  // the code for one. This has to come before the count is converted for the presence check.
  if ((link->chip_caps & EXT_DISPLAY_PATH_CAPS_FORCE_ONE_LTTPR) && dp_convert_to_count(lttpr->phy_repeater_cnt) == 0) {
    WARN_ON_ONCE(true);
    lttpr->phy_repeater_cnt = 0x80;
  }

  const u32 repeaters = dp_convert_to_count(lttpr->phy_repeater_cnt);
  // A repeater counts as present when its count decodes, it reports 1 to 4 lanes and its revision
  // is at least 1.4. Count byte 0x40, 4 lanes and revision 0x14 pass with two repeaters; a block
  // of zeros fails.
  const bool present = repeaters >= 1 && repeaters <= MAX_REPEATER_CNT && lttpr->max_lane_count >= 1 &&
                       lttpr->max_lane_count <= LANE_COUNT_FOUR && lttpr->revision >= 0x14;
  if (!present) {
    // The mode chosen above is withdrawn. Otherwise dp_get_max_link_cap would limit the link by
    // the lane count and rate of a repeater that was just rejected.
    link->lttpr_mode = LTTPR_MODE_NON_LTTPR;
    return false;
  }
  DRM_DEBUG_KMS("LTTPR Caps: ");
  // The repeaters are put in transparent mode whichever mode was chosen; lttpr_mode keeps the
  // choice.
  const u8 transparent = DP_PHY_REPEATER_MODE_TRANSPARENT;
  (void)core_link_write_dpcd(link, DP_CAPS_LTTPR_MODE, &transparent, 1);
  return true;
}

// Finds the converter type in two steps, a coarse one from the port byte and a finer one from the
// detailed capabilities, and passes the result to the DDC service. The caller must have set
// dpcd_rev first, because it decides whether the second step runs.
void dp_read_converter_caps(u8 downstream_port_present, dc_link* link) {
  dpcd_caps* caps = &link->dpcd_caps;
  // Cleared first so that the limits of a converter plugged in earlier do not outlive it.
  caps->dongle_caps = {};
  if (!(downstream_port_present & DOWNSTREAM_PORT_PRESENT)) {
    caps->dongle_type = DISPLAY_DONGLE_NONE;
    caps->is_branch_dev = false;
    ddc_service_set_dongle_type(link->ddc, caps->dongle_type);
    return;
  }
  caps->is_branch_dev = true;
  // Bits 1-2 hold the coarse type: 0x03 gives 1 (VGA) and 0x05 gives 2 (DVI). HDMI can't be told
  // apart here, which is why the detailed type may replace this one.
  switch ((downstream_port_present & DOWNSTREAM_PORT_TYPE_MASK) >> 1) {
    case 1: caps->dongle_type = DISPLAY_DONGLE_DP_VGA_CONVERTER; break;
    case 2: caps->dongle_type = DISPLAY_DONGLE_DP_DVI_CONVERTER; break;
    default: caps->dongle_type = DISPLAY_DONGLE_NONE; break;
  }

  if (caps->dpcd_rev > 0x10) {
    u8 det[DETAILED_CAP_SIZE] = {};
    // If this read fails, the coarse type from above stays in force.
    if (core_link_read_dpcd(link, DP_CAPS_DETAILED_CAP_INFO, det, sizeof(det)) == DC_OK) {
      const u8 port_type = det[0] & 0x7;
      switch (port_type) {
        case DOWN_STREAM_DETAILED_DP: caps->dongle_type = DISPLAY_DONGLE_NONE; break;
        case DOWN_STREAM_DETAILED_VGA: caps->dongle_type = DISPLAY_DONGLE_DP_VGA_CONVERTER; break;
        case DOWN_STREAM_DETAILED_DVI: caps->dongle_type = DISPLAY_DONGLE_DP_DVI_CONVERTER; break;
        case DOWN_STREAM_DETAILED_HDMI:
        case DOWN_STREAM_DETAILED_DP_PLUS_PLUS:
          caps->dongle_type = DISPLAY_DONGLE_DP_HDMI_CONVERTER;
          // Without this flag the type is still taken as HDMI, but the limits stay zero and
          // extended_caps_valid stays false.
          if (downstream_port_present & DETAILED_CAP_INFO_AVAILABLE) {
            dc_dongle_caps* d = &caps->dongle_caps;
            // The byte counts steps of 2.5 MHz: 120 becomes 300000 kHz.
            d->dp_hdmi_max_pixel_clk_in_khz = u32(det[1]) * 2500;
            d->is_dp_hdmi_s3d_converter = det[3] & 0x01;
            if (port_type == DOWN_STREAM_DETAILED_HDMI) {
              d->is_dp_hdmi_ycbcr422_pass_through = det[3] & 0x02;
              d->is_dp_hdmi_ycbcr420_pass_through = det[3] & 0x04;
              d->is_dp_hdmi_ycbcr422_converter = det[3] & 0x08;
              d->is_dp_hdmi_ycbcr420_converter = det[3] & 0x10;
            }
            constexpr u32 bpc[4] = {8, 10, 12, 16};
            // The two low bits pick the entry, so the index stays within the table; 2 means 12
            // bits per component.
            d->dp_hdmi_max_bpc = bpc[det[2] & 0x3];
            // A clock limit of zero marks the whole set of limits as not valid.
            d->extended_caps_valid = d->dp_hdmi_max_pixel_clk_in_khz != 0;
          }
          break;
        default: break;  // 4 and above: the type read before stays
      }
    }
  }
  // Copied once both steps are done, so that the two type fields agree.
  caps->dongle_caps.dongle_type = caps->dongle_type;
  ddc_service_set_dongle_type(link->ddc, caps->dongle_type);

  u8 rev[3] = {};
  (void)core_link_read_dpcd(link, DP_CAPS_BRANCH_HW_REVISION, rev, sizeof(rev));
  caps->branch_hw_revision = rev[0];
  caps->branch_fw_revision[0] = rev[1];
  caps->branch_fw_revision[1] = rev[2];
}

// Reads the receiver's capabilities into the link. The order matters: AUX timeout, repeaters,
// wake-up, base field, extended field, and then the values derived from them. It returns false
// when the base field can't be read or reports no lanes, and fields stored up to that point keep
// their new values.
bool retrieve_link_cap(dc_link* link) {
  dpcd_caps* caps = &link->dpcd_caps;
  u8 rcap[DP_CAPS_RECEIVER_CAP_SIZE] = {};

  // Replies that pass through repeaters take longer, so the long timeout is set before looking for
  // them. It goes back to the default further down when none is found.
  dc_link_aux_try_to_configure_timeout(link->ddc, LINK_AUX_DEFAULT_LTTPR_TIMEOUT_PERIOD);
  const bool lttpr_present = dp_retrieve_lttpr_cap(link);

  // A receiver whose AUX channel was powered down needs up to 1 ms.
  u8 power = 0;
  // A failed read of the power state is treated like a sleeping receiver and gets the same wait.
  if (core_link_read_dpcd(link, DP_CAPS_SET_POWER, &power, 1) != DC_OK || power == DP_POWER_STATE_D3) udelay(1000);

  dpcd_set_source_specific_data(link);
  // Let the sink configure itself for the source's vendor.
  msleep(30);

  if (read_with_retries(link, DP_CAPS_DPCD_REV, rcap, sizeof(rcap)) != DC_OK) {
    DRM_ERROR("%s: Read receiver caps dpcd data failed.\n", "retrieve_link_cap");
    return false;
  }

  if (!lttpr_present) dc_link_aux_try_to_configure_timeout(link->ddc, LINK_AUX_DEFAULT_TIMEOUT_PERIOD);

  caps->ext_receiver_cap_field_present = rcap[RCAP_TRAINING_AUX_RD_INTERVAL] & EXT_RECEIVER_CAP_FIELD_PRESENT;
  if (caps->ext_receiver_cap_field_present) {
    // Read into a buffer of its own, so that a failed read leaves the base field in rcap intact.
    u8 ext[DP_CAPS_RECEIVER_CAP_SIZE] = {};
    if (read_with_retries(link, DP_CAPS_EXT_RECEIVER_CAP, ext, sizeof(ext)) == DC_OK)
      memcpy(rcap, ext, sizeof(rcap));
    else
      DRM_ERROR("%s: Read extend caps data failed, use cap from dpcd 0.\n", "retrieve_link_cap");
  }
  // Taken after the extended field has replaced the base one: if the base says 0x12 and the
  // extended field 0x14, the receiver counts as revision 1.4.
  caps->dpcd_rev = rcap[RCAP_REV];
  if (caps->ext_receiver_cap_field_present) {
    if (read_with_retries(link, DP_CAPS_DPRX_FEATURE, &caps->dprx_feature, 1) != DC_OK)
      DRM_ERROR("%s: Read DPRX caps data failed.\n", "retrieve_link_cap");
  } else {
    // Cleared so that the feature bits of an earlier receiver are not used, for instance by
    // set_crtc_pattern_on_link.
    caps->dprx_feature = 0;
  }

  if ((rcap[RCAP_MAX_LANE_COUNT] & MAX_LANE_COUNT_MASK) == 0) return false;

  // Three OUI bytes followed by the device name. The raw OUI bytes are compared again below for
  // the converters that must stay powered.
  u8 branch[9] = {};
  (void)core_link_read_dpcd(link, DP_CAPS_BRANCH_OUI, branch, sizeof(branch));
  caps->branch_dev_id = oui_of(branch);
  memcpy(caps->branch_dev_name, branch + 3, sizeof(caps->branch_dev_name));
  dp_read_converter_caps(rcap[RCAP_DOWNSTREAM_PORT], link);

  // Some receivers answer revision 0 until they are powered up.
  for (u32 i = 0; i < POWER_UP_ATTEMPTS && caps->dpcd_rev == 0; ++i) {
    // The whole field is read again, not just the revision, because the values stored below are
    // taken from rcap.
    dp_receiver_power_ctrl(link, true);
    (void)core_link_read_dpcd(link, DP_CAPS_DPCD_REV, rcap, sizeof(rcap));
    caps->dpcd_rev = rcap[RCAP_REV];
  }
  // Cleared before the comparison so that the setting does not carry over from another converter.
  link->wa_flags.dp_keep_receiver_powered = false;
  if (caps->dongle_type == DISPLAY_DONGLE_DP_VGA_CONVERTER) {
    for (const auto& oui : DP_VGA_LVDS_CONVERTER_OUIS)
      if (memcmp(branch, oui, 3) == 0) link->wa_flags.dp_keep_receiver_powered = true;
  }

  caps->ignore_msa_timing_param = rcap[RCAP_DOWN_STREAM_PORT_COUNT] & IGNORE_MSA_TIMING_PARAM;
  store_receiver_caps(link, rcap);
  // A newly read receiver shows no test pattern. A stale true would send the next video mode
  // request down the restore path of dc_link_dp_set_test_pattern.
  link->test_pattern_enabled = false;
  link->compliance_test_state = 0;

  u8 sink_count = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_SINK_COUNT, &sink_count, 1);
  caps->sink_count = sink_count;
  u8 sink[9] = {};
  (void)core_link_read_dpcd(link, DP_CAPS_SINK_OUI, sink, sizeof(sink));
  caps->sink_dev_id = oui_of(sink);
  memcpy(caps->sink_dev_id_str, sink + 3, sizeof(caps->sink_dev_id_str));
  u8 sink_rev[3] = {};
  (void)core_link_read_dpcd(link, DP_CAPS_SINK_HW_REVISION, sink_rev, sizeof(sink_rev));
  caps->sink_hw_revision = sink_rev[0];
  caps->sink_fw_revision[0] = sink_rev[1];
  caps->sink_fw_revision[1] = sink_rev[2];

  // Panels that report more than they train at.
  if (memcmp(sink, PANEL_QUIRK_OUI, 3) == 0) {
    // These corrections must follow store_receiver_caps, which would overwrite the rate. The first
    // panel is limited whatever its firmware, the second only with firmware 7.4 or 8.4.
    if (memcmp(caps->sink_dev_id_str, PANEL_QUIRK_ID_A, 6) == 0) link->reported_link_cap.link_rate = LINK_RATE_RBR2;
    if (memcmp(caps->sink_dev_id_str, PANEL_QUIRK_ID_B, 6) == 0) {
      for (const auto& fw : PANEL_QUIRK_FW_B)
        if (memcmp(caps->sink_fw_revision, fw, 2) == 0) link->reported_link_cap.link_rate = LINK_RATE_RBR2;
    }
  }

  // Cleared first because receivers below revision 1.4 skip the reads and would otherwise keep the
  // FEC and DSC data of an earlier sink.
  caps->fec_cap = 0;
  memset(caps->dsc_basic_caps, 0, sizeof(caps->dsc_basic_caps));
  memset(caps->dsc_branch_decoder_caps, 0, sizeof(caps->dsc_branch_decoder_caps));
  if (caps->dpcd_rev >= 0x14) {
    (void)core_link_read_dpcd(link, DP_CAPS_FEC_CAPABILITY, &caps->fec_cap, 1);
    (void)core_link_read_dpcd(link, DP_CAPS_DSC_SUPPORT, caps->dsc_basic_caps, sizeof(caps->dsc_basic_caps));
    (void)core_link_read_dpcd(link, DP_CAPS_DSC_BRANCH_DECODER, caps->dsc_branch_decoder_caps,
                              sizeof(caps->dsc_branch_decoder_caps));
  }

  if (core_link_read_dpcd(link, DP_CAPS_SINK_EXT_CAPS, &link->dpcd_sink_ext_caps, 1) != DC_OK)
    link->dpcd_sink_ext_caps = 0;

  DRM_DEBUG_KMS("Rx Caps: ");
  return true;
}

bool detect_dp_sink_caps(dc_link* link) { return retrieve_link_cap(link); }

namespace {

// Accepts exact frequencies only; a value that is off by even 1 kHz gives LINK_RATE_UNKNOWN.
dc_link_rate linkrate_in_khz_to_code(u32 khz) {
  switch (khz) {
    case 1620000: return LINK_RATE_LOW;
    case 2160000: return LINK_RATE_RATE_2;
    case 2430000: return LINK_RATE_RATE_3;
    case 2700000: return LINK_RATE_HIGH;
    case 3240000: return LINK_RATE_RBR2;
    case 4320000: return LINK_RATE_RATE_6;
    case 5400000: return LINK_RATE_HIGH2;
    case 8100000: return LINK_RATE_HIGH3;
    default: return LINK_RATE_UNKNOWN;
  }
}

}  // namespace

// Goes on even if retrieve_link_cap fails and works with what the link then holds. The rate table
// can raise the reported rate, and the result becomes the verified capability without a training
// run.
void detect_edp_sink_caps(dc_link* link) {
  dpcd_caps* caps = &link->dpcd_caps;
  (void)retrieve_link_cap(link);
  caps->edp_supported_link_rates_count = 0;

  // The table is read from revision 1.3 on, and then only if the debug option asks for it or the
  // ordinary rate byte gave no rate.
  if (caps->dpcd_rev >= 0x13 &&
      (link->dc->debug.optimize_edp_link_rate || link->reported_link_cap.link_rate == LINK_RATE_UNKNOWN)) {
    u8 rates[2 * DC_MAX_SUPPORTED_EDP_LINK_RATES] = {};
    (void)core_link_read_dpcd(link, DP_CAPS_EDP_SUPPORTED_LINK_RATES, rates, sizeof(rates));
    for (u32 i = 0; i < DC_MAX_SUPPORTED_EDP_LINK_RATES; ++i) {
      // Entries are little-endian and count steps of 200 kHz: bytes A4 1F make 0x1FA4 = 8100,
      // times 200 is 1620000 kHz, which is LINK_RATE_LOW.
      const u32 entry = u32(rates[2 * i]) | (u32(rates[2 * i + 1]) << 8);
      // Empty entries are skipped rather than ending the loop, so the stored list has no gaps. A
      // frequency without a code still takes a slot, as LINK_RATE_UNKNOWN.
      if (!entry) continue;
      const dc_link_rate code = linkrate_in_khz_to_code(entry * 200);
      caps->edp_supported_link_rates[caps->edp_supported_link_rates_count++] = code;
      if (code > link->reported_link_cap.link_rate) link->reported_link_cap.link_rate = code;
    }
  }
  link->verified_link_cap = link->reported_link_cap;

  u8 general_cap2 = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_EDP_GENERAL_CAP_2, &general_cap2, 1);
  caps->dynamic_backlight_capable_edp = general_cap2 & 0x40;

  // Depends on retrieve_link_cap having just refreshed dpcd_sink_ext_caps.
  if (link->dpcd_sink_ext_caps & DP_SINK_EXT_CAP_OLED) (void)dp_set_default_brightness_aux(link);
}

// Replaces the stored capabilities with those read from DPCD 0x000 on; the extended field is not
// consulted. If the lane count is zero it returns false, but the revision and converter data have
// already been replaced.
bool dp_overwrite_extended_receiver_cap(dc_link* link) {
  u8 rcap[DP_CAPS_RECEIVER_CAP_SIZE] = {};
  if (read_with_retries(link, DP_CAPS_DPCD_REV, rcap, sizeof(rcap)) != DC_OK) return false;
  // Must come before dp_read_converter_caps, which looks at the revision.
  link->dpcd_caps.dpcd_rev = rcap[RCAP_REV];
  dp_read_converter_caps(rcap[RCAP_DOWNSTREAM_PORT], link);
  if ((rcap[RCAP_MAX_LANE_COUNT] & MAX_LANE_COUNT_MASK) == 0) return false;
  store_receiver_caps(link, rcap);
  return true;
}

bool dp_is_mst_supported(dc_link* link) {
  const bool* mst_enable = link->preferred_training_settings.mst_enable;
  // A null pointer means no preference. An explicit false rules MST out before any AUX traffic.
  if (mst_enable && !*mst_enable) return false;
  u8 rev = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_DPCD_REV, &rev, 1);
  // MST came with DPCD 1.2, so the capability bit is not read for older receivers.
  if (rev < 0x12) return false;
  u8 mstm = 0;
  (void)core_link_read_dpcd(link, DP_CAPS_MSTM_CAP, &mstm, 1);
  return mstm & 0x01;
}

bool dp_is_branch_device(const dc_link* link) { return link->dpcd_caps.is_branch_dev; }

bool dp_is_active_dongle(const dc_link* link) {
  const display_dongle_type t = link->dpcd_caps.dongle_type;
  return t == DISPLAY_DONGLE_DP_VGA_CONVERTER || t == DISPLAY_DONGLE_DP_DVI_CONVERTER ||
         t == DISPLAY_DONGLE_DP_HDMI_CONVERTER;
}

// With a valid pointer the output is filled in even when the result is false: one lane at the
// lowest rate. dp_get_max_link_cap ignores the result and relies on that fallback.
bool dc_link_dp_get_max_link_enc_cap(const dc_link* link, dc_link_settings* max_link_enc_cap) {
  if (!max_link_enc_cap) {
    DRM_ERROR("%s: Could not return max link encoder caps", "dc_link_dp_get_max_link_enc_cap");
    return false;
  }
  if (link->link_enc && link->link_enc->funcs && link->link_enc->funcs->get_max_link_cap) {
    link->link_enc->funcs->get_max_link_cap(link->link_enc, max_link_enc_cap);
    return true;
  }
  DRM_ERROR("%s: Max link encoder caps unknown", "dc_link_dp_get_max_link_enc_cap");
  *max_link_enc_cap = {};
  max_link_enc_cap->lane_count = LANE_COUNT_ONE;
  max_link_enc_cap->link_rate = LINK_RATE_LOW;
  return false;
}

// Takes the lower value of source and receiver for each setting, and of the repeaters where they
// take part in training. A four-lane HBR3 encoder with a two-lane HBR2 receiver gives two lanes at
// HBR2.
dc_link_settings dp_get_max_link_cap(dc_link* link) {
  dc_link_settings max = {};
  (void)dc_link_dp_get_max_link_enc_cap(link, &max);
  const dc_link_settings& rx = link->reported_link_cap;
  if (rx.lane_count < max.lane_count) max.lane_count = rx.lane_count;
  // Comparing the codes works because a higher rate has a higher code.
  if (rx.link_rate < max.link_rate) max.link_rate = rx.link_rate;
  if (rx.link_spread < max.link_spread) max.link_spread = rx.link_spread;
  // Repeaters set a limit in non-transparent mode only; dp_retrieve_lttpr_cap has left that mode
  // again if it rejected the repeater data.
  if (link->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT) {
    const dc_lttpr_caps& lttpr = link->dpcd_caps.lttpr_caps;
    if (lttpr.max_lane_count < max.lane_count) max.lane_count = static_cast<dc_lane_count>(lttpr.max_lane_count);
    if (lttpr.max_link_rate < max.link_rate) max.link_rate = static_cast<dc_link_rate>(lttpr.max_link_rate);
  }
  return max;
}

}  // namespace orv

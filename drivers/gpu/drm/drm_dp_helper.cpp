// DPCD helpers: decoding of the receiver capabilities, link status and
// training requests, training delays, link-rate codes, descriptors with the
// device quirk table, downstream-facing ports of branch devices, sink count,
// repeaters (LTTPR), PHY test patterns, DSC sink capabilities, the automated
// EDID test response and the VSC packet log.  Helpers that take a channel
// read the DPCD through it; the others only decode bytes the caller read.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/sched.h"
#include "include/kernel/seq_file.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

#define DP_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define DP_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// Each status byte holds two lanes, the even lane in the low nibble. Lane 3 is therefore byte 1
// shifted right by 4.
u8 lane_status(const u8 link_status[DP_LINK_STATUS_SIZE], int lane) {
  return (link_status[lane >> 1] >> ((lane & 1) * 4)) & 0xf;
}
// The drive requests use the same two-lanes-per-byte packing, starting at byte 4 of the link
// status.
u8 adjust_nibble(const u8 link_status[DP_LINK_STATUS_SIZE], int lane) {
  return (link_status[4 + (lane >> 1)] >> ((lane & 1) * 4)) & 0xf;
}

bool has_branch(const u8 dpcd[DP_RECEIVER_CAP_SIZE]) { return dpcd[DP_DOWNSTREAMPORT_PRESENT] & DP_DWN_STRM_PORT_PRESENT; }
bool has_detailed_cap(const u8 dpcd[DP_RECEIVER_CAP_SIZE]) {
  return dpcd[DP_DOWNSTREAMPORT_PRESENT] & DP_DETAILED_CAP_INFO_AVAILABLE;
}
// DPCD 1.0 gives the port type in the receiver capabilities themselves; later revisions give it
// per port, which port_type reads.
u8 dpcd10_type(const u8 dpcd[DP_RECEIVER_CAP_SIZE]) { return dpcd[DP_DOWNSTREAMPORT_PRESENT] & DP_DWN_STRM_PORT_TYPE_MASK; }
u8 port_type(const u8 port_cap[4]) { return port_cap[0] & DP_DS_PORT_TYPE_MASK; }

// EDID 1.4 or later with a digital input whose interface is DisplayPort.
bool edid_says_dp(const edid* e) {
  // A null EDID yields false, so callers treat an unknown sink on a dual-mode port as TMDS.
  return e && e->version == 1 && e->revision >= 4 && (e->input & 0x80) && (e->input & 0x0f) == 0x05;
}

// One match rule: the OUI and the branch or sink role must agree, and so must the device ID unless
// it is the wildcard below.
struct dpcd_quirk {
  u8 oui[3];
  u8 device_id[6];
  bool is_branch;
  u32 quirks;
};

// An entry whose device_id equals this value matches every device ID under its OUI.
constexpr u8 kAnyDevice[6] = {};

constexpr dpcd_quirk dpcd_quirk_list[] = {
    {{0x00, 0x22, 0xb9}, {}, true, 1u << dp_quirk_constant_n},
    {{0x00, 0x22, 0xb9}, {'o', 'r', 'u', 'z', 'a', 'T'}, false, 1u << dp_quirk_constant_n},
    {{0x00, 0x10, 0xfa}, {}, false, 1u << dp_quirk_no_psr},
    {{0x00, 0x00, 0x00}, {'C', 'H', '7', '5', '1', '1'}, false, 1u << dp_quirk_no_sink_count},
    {{0x90, 0xcc, 0x24}, {}, true, 1u << dp_quirk_dsc_without_virtual_dpcd},
    {{0x00, 0x10, 0xfa}, {0x65, 0x44, 0x15, 0x65, 0x62, 0x61}, false, 1u << dp_quirk_force_dpcd_backlight},
};

// Several entries may match one device, so their bits are ORed together instead of stopping at the
// first hit.
u32 get_quirks(const drm_dp_desc* desc, bool is_branch) {
  u32 quirks = 0;
  for (const dpcd_quirk& q : dpcd_quirk_list) {
    if (q.is_branch != is_branch || memcmp(q.oui, desc->oui, 3) != 0) continue;
    // All six bytes are compared, so a shorter device ID must be padded in the table just as the
    // device pads it.
    if (memcmp(q.device_id, kAnyDevice, 6) != 0 && memcmp(q.device_id, desc->device_id, 6) != 0) continue;
    quirks |= q.quirks;
  }
  return quirks;
}

// The training read interval, logged when it is beyond what the standard allows.
unsigned long aux_interval(const drm_dp_aux* aux, u8 byte) {
  // A value above 4 is logged but not clamped, so the delays below still scale with it.
  const unsigned long interval = byte & DP_TRAINING_AUX_RD_MASK;
  if (interval > 4) DP_DBG("%s: AUX interval %lu, out of range (max 4)\n", aux->name, interval);
  return interval;
}

// Zero selects a fixed wait of at least 400 us. Other values count in 4 ms steps: 2 sleeps between
// 8 and 16 ms.
void channel_eq_delay(const drm_dp_aux* aux, u8 byte) {
  const unsigned long interval = aux_interval(aux, byte);
  if (interval == 0)
    usleep_range(400, 800);
  else
    usleep_range(interval * 4000, interval * 8000);
}

}  // namespace

// Equalisation is complete when the lanes are aligned with each other and each lane in use has
// clock recovery, equalisation and symbol lock. Losing clock recovery alone makes it fail.
bool drm_dp_channel_eq_done(const u8 link_status[DP_LINK_STATUS_SIZE], int lane_count) {
  if (!(link_status[2] & DP_INTERLANE_ALIGN_DONE)) return false;
  constexpr u8 kAll = DP_LANE_CR_DONE | DP_LANE_CHANNEL_EQ_DONE | DP_LANE_SYMBOL_LOCKED;
  for (int lane = 0; lane < lane_count; ++lane)
    if ((lane_status(link_status, lane) & kAll) != kAll) return false;
  return true;
}

// Looks at the first lane_count lanes only, so unused lanes cannot hold back training.
bool drm_dp_clock_recovery_done(const u8 link_status[DP_LINK_STATUS_SIZE], int lane_count) {
  for (int lane = 0; lane < lane_count; ++lane)
    if (!(lane_status(link_status, lane) & DP_LANE_CR_DONE)) return false;
  return true;
}

// Bits 0-1 of the request nibble are returned in place, as a level from 0 to 3.
u8 drm_dp_adjust_request_voltage(const u8 link_status[DP_LINK_STATUS_SIZE], int lane) {
  return adjust_nibble(link_status, lane) & 0x3;
}

// The level sits in bits 2-3 of the request but in bits 3-4 of the lane setting, hence the shift.
// Nibble 0xb gives 0x8 << 1 = 0x10, which is level 2, next to voltage level 3.
u8 drm_dp_adjust_request_pre_emphasis(const u8 link_status[DP_LINK_STATUS_SIZE], int lane) {
  return static_cast<u8>((adjust_nibble(link_status, lane) & 0xc) << 1);
}

// Needs an 11-byte status, longer than the one drm_dp_read_link_status fills. All four lanes share
// one byte with two bits each, so lane 3 is in bits 6-7.
u8 drm_dp_adjust_request_post_cursor(const u8 link_status[11], unsigned int lane) {
  return (link_status[DP_ADJUST_REQUEST_POST_CURSOR2 - DP_LANE0_1_STATUS] >> (2 * lane)) & 3;
}

// Rates are in kHz per lane: 270000 becomes code 10 and 810000 becomes 30. A rate that is no
// multiple of 27000 is rounded down, so converting back does not restore it.
u8 drm_dp_link_rate_to_code(int link_rate) { return static_cast<u8>(link_rate / 27000); }
int drm_dp_link_rate_code_to_khz(u8 link_bw) { return link_bw * 27000; }

// At DPCD 1.0 port_cap carries no type, so the answer is false whatever type is asked for.
bool drm_dp_downstream_is_type(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], u8 type) {
  return has_branch(dpcd) && dpcd[DP_DPCD_REV] > 0x10 && port_type(port_cap) == type;
}

bool drm_dp_downstream_is_tmds(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid) {
  if (dpcd[DP_DPCD_REV] <= 0x10) return dpcd10_type(dpcd) == DP_DWN_STRM_PORT_TYPE_TMDS;
  switch (port_type(port_cap)) {
    case DP_DS_PORT_TYPE_DP_DUALMODE:
      // A dual-mode port can carry either signal; the EDID is what tells them apart, and without
      // one TMDS is assumed.
      return !edid_says_dp(edid);
    case DP_DS_PORT_TYPE_DVI:
    case DP_DS_PORT_TYPE_HDMI:
      return true;
    default:
      return false;
  }
}

// Returns kHz, or 0 when no limit is known. Only VGA ports give a dot clock, in 8 MHz steps: 30
// gives 240000.
int drm_dp_downstream_max_dotclock(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  // Without detailed capabilities each port has a single byte, so port_cap[1] would belong to the
  // next port. The other helpers check has_detailed_cap before bytes 1 to 3 for the same reason.
  if (!has_branch(dpcd) || dpcd[DP_DPCD_REV] <= 0x10 || !has_detailed_cap(dpcd)) return 0;
  return port_type(port_cap) == DP_DS_PORT_TYPE_VGA ? port_cap[1] * 8000 : 0;
}

// Returns kHz, or 0 when the port is not TMDS or there is no branch device.
int drm_dp_downstream_max_tmds_clock(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid) {
  if (!has_branch(dpcd)) return 0;
  if (dpcd[DP_DPCD_REV] <= 0x10) return dpcd10_type(dpcd) == DP_DWN_STRM_PORT_TYPE_TMDS ? 165000 : 0;
  switch (port_type(port_cap)) {
    case DP_DS_PORT_TYPE_DP_DUALMODE:
      // A DisplayPort sink behind a dual-mode port has no TMDS clock; any other sink is handled as
      // HDMI.
      if (edid_says_dp(edid)) return 0;
      [[fallthrough]];
    case DP_DS_PORT_TYPE_HDMI:
      // The byte counts in 2.5 MHz steps, so 120 gives 300000 kHz, the same figure used when the
      // port gives no details.
      return has_detailed_cap(dpcd) ? port_cap[1] * 2500 : 300000;
    case DP_DS_PORT_TYPE_DVI:
      return has_detailed_cap(dpcd) ? port_cap[1] * 2500 : 165000;
    default:
      return 0;
  }
}

// The lower bound is a constant for TMDS ports and is not read from port_cap; 0 again means that
// no limit applies.
int drm_dp_downstream_min_tmds_clock(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid) {
  if (!has_branch(dpcd)) return 0;
  if (dpcd[DP_DPCD_REV] <= 0x10) return dpcd10_type(dpcd) == DP_DWN_STRM_PORT_TYPE_TMDS ? 25000 : 0;
  switch (port_type(port_cap)) {
    case DP_DS_PORT_TYPE_DP_DUALMODE:
      if (edid_says_dp(edid)) return 0;
      [[fallthrough]];
    case DP_DS_PORT_TYPE_DVI:
    case DP_DS_PORT_TYPE_HDMI:
      return 25000;
    default:
      return 0;
  }
}

// Returns the bits per component the port can pass on, with 0 for no limit known here, as for a
// native DisplayPort output.
int drm_dp_downstream_max_bpc(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid) {
  if (!has_branch(dpcd)) return 0;
  // At DPCD 1.0 there is no depth field, so outputs that are not DisplayPort get the baseline of
  // 8.
  if (dpcd[DP_DPCD_REV] <= 0x10) return dpcd10_type(dpcd) != DP_DWN_STRM_PORT_TYPE_DP ? 8 : 0;
  static constexpr int kBpc[4] = {8, 10, 12, 16};
  switch (port_type(port_cap)) {
    case DP_DS_PORT_TYPE_DP:
      return 0;
    case DP_DS_PORT_TYPE_DP_DUALMODE:
      if (edid_says_dp(edid)) return 0;
      [[fallthrough]];
    case DP_DS_PORT_TYPE_VGA:
    case DP_DS_PORT_TYPE_DVI:
    case DP_DS_PORT_TYPE_HDMI:
      // The low two bits index kBpc, so the lookup stays inside the table: 2 gives 12.
      return has_detailed_cap(dpcd) ? kBpc[port_cap[2] & 3] : 8;
    default:  // without EDID, wireless, type 7
      return 8;
  }
}

// The conversion capabilities are considered from DPCD 1.3 on. A DisplayPort output passes 4:2:0
// through without a capability bit, while HDMI must announce it.
bool drm_dp_downstream_420_passthrough(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  if (!has_branch(dpcd) || dpcd[DP_DPCD_REV] < 0x13) return false;
  switch (port_type(port_cap)) {
    case DP_DS_PORT_TYPE_DP:
      return true;
    case DP_DS_PORT_TYPE_HDMI:
      return has_detailed_cap(dpcd) && (port_cap[3] & DP_DS_HDMI_YCBCR420_PASS_THROUGH);
    default:
      return false;
  }
}

bool drm_dp_downstream_444_to_420_conversion(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  if (!has_branch(dpcd) || dpcd[DP_DPCD_REV] < 0x13) return false;
  if (port_type(port_cap) != DP_DS_PORT_TYPE_HDMI) return false;
  return has_detailed_cap(dpcd) && (port_cap[3] & DP_DS_HDMI_YCBCR444_TO_420_CONV);
}

// color_spc is a mask of conversion bits in port_cap[3]. With several bits set, one supported
// conversion is enough for true.
bool drm_dp_downstream_rgb_to_ycbcr_conversion(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4],
                                               u8 color_spc) {
  if (dpcd[DP_DPCD_REV] < 0x13 || port_type(port_cap) != DP_DS_PORT_TYPE_HDMI || !has_detailed_cap(dpcd))
    return false;
  return port_cap[3] & color_spc;
}

// Maps the port to the value for the connector property. A dual-mode port is reported as
// DisplayPort, since no EDID is consulted here.
int drm_dp_subconnector_type(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  if (!has_branch(dpcd)) return DRM_MODE_SUBCONNECTOR_Native;
  if (dpcd[DP_DPCD_REV] == 0x10) {
    switch (dpcd10_type(dpcd)) {
      case DP_DWN_STRM_PORT_TYPE_DP: return DRM_MODE_SUBCONNECTOR_DisplayPort;
      case DP_DWN_STRM_PORT_TYPE_ANALOG: return DRM_MODE_SUBCONNECTOR_VGA;
      case DP_DWN_STRM_PORT_TYPE_TMDS: return DRM_MODE_SUBCONNECTOR_DVID;
      default: return DRM_MODE_SUBCONNECTOR_Unknown;
    }
  }
  switch (port_type(port_cap)) {
    case DP_DS_PORT_TYPE_DP:
    case DP_DS_PORT_TYPE_DP_DUALMODE: return DRM_MODE_SUBCONNECTOR_DisplayPort;
    case DP_DS_PORT_TYPE_VGA: return DRM_MODE_SUBCONNECTOR_VGA;
    case DP_DS_PORT_TYPE_DVI: return DRM_MODE_SUBCONNECTOR_DVID;
    case DP_DS_PORT_TYPE_HDMI: return DRM_MODE_SUBCONNECTOR_HDMIA;
    case DP_DS_PORT_TYPE_WIRELESS: return DRM_MODE_SUBCONNECTOR_Wireless;
    default: return DRM_MODE_SUBCONNECTOR_Unknown;  // without EDID, type 7
  }
}

// Returns null when the port is not of the non-EDID type or its timing code is unknown, so callers
// must check the result.
drm_display_mode* drm_dp_downstream_mode(drm_device* dev, const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  if (!drm_dp_downstream_is_type(dpcd, port_cap, DP_DS_PORT_TYPE_NON_EDID)) return nullptr;
  // A port without EDID names the one timing it carries in its capability.
  u8 vic;
  // The timing code is in the high nibble of the byte whose low bits hold the port type: 0x5 there
  // selects VIC 4.
  switch (port_cap[0] >> 4) {
    case 1: vic = 6; break;   // 720x480i
    case 2: vic = 21; break;  // 720x576i
    case 3: vic = 5; break;   // 1920x1080i60
    case 4: vic = 20; break;  // 1920x1080i50
    case 5: vic = 4; break;   // 1280x720p60
    case 7: vic = 19; break;  // 1280x720p50
    default: return nullptr;
  }
  return drm_display_mode_from_cea_vic(dev, vic);
}

void drm_dp_set_subconnector_property(drm_connector* connector, drm_connector_status status,
                                      const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]) {
  // A device whose "subconnector" property could not be made (no memory
  // when its connectors were set up) has no value to store.
  drm_property* property = connector->dev->mode_config.dp_subconnector_property;
  if (!property) return;
  // While disconnected, dpcd and port_cap are not looked at, so stale bytes from an earlier sink
  // cannot show up in the property.
  const int subconnector =
      status == connector_status_connected ? drm_dp_subconnector_type(dpcd, port_cap) : DRM_MODE_SUBCONNECTOR_Unknown;
  (void)drm_object_property_set_value(&connector->base, property, static_cast<u64>(subconnector));
}

// Tells whether the sink count register is worth reading. desc must already be filled by
// drm_dp_read_desc, because the quirk check depends on its quirks field.
bool drm_dp_read_sink_count_cap(const drm_connector* connector, const u8 dpcd[DP_RECEIVER_CAP_SIZE],
                                const drm_dp_desc* desc) {
  return connector->connector_type != DRM_MODE_CONNECTOR_eDP && dpcd[DP_DPCD_REV] > 0x10 && has_branch(dpcd) &&
         !drm_dp_has_quirk(desc, dp_quirk_no_sink_count);
}

// Bits 1-3 of the second byte select a time in microseconds: 0x06 gives index 3, so 165. Index 7
// has no entry and returns -EINVAL.
int drm_dp_psr_setup_time(const u8 psr_cap[2]) {
  static constexpr int kSetupTimeUs[7] = {330, 275, 220, 165, 110, 55, 0};
  const int i = (psr_cap[1] >> 1) & 7;
  return i < 7 ? kSetupTimeUs[i] : -EINVAL;
}

// The bits are tested from the largest count down, so the first hit is the maximum. For eDP the
// counts above 4 are skipped even if their bits are set; 0 means no count was announced.
u8 drm_dp_dsc_sink_max_slice_count(const u8 dsc_dpcd[DP_DSC_RECEIVER_CAP_SIZE], bool is_edp) {
  const u8 cap1 = dsc_dpcd[4], cap2 = dsc_dpcd[13];
  if (!is_edp) {
    if (cap2 & 0x04) return 24;
    if (cap2 & 0x02) return 20;
    if (cap2 & 0x01) return 16;
    if (cap1 & 0x80) return 12;
    if (cap1 & 0x40) return 10;
    if (cap1 & 0x20) return 8;
    if (cap1 & 0x10) return 6;
  }
  if (cap1 & 0x08) return 4;
  if (cap1 & 0x02) return 2;
  if (cap1 & 0x01) return 1;
  return 0;
}

// The encoding is not monotonic: 0 to 7 mean 9 to 16 bits, 8 means 8 bits, and higher codes return
// 0 as invalid.
u8 drm_dp_dsc_sink_line_buf_depth(const u8 dsc_dpcd[DP_DSC_RECEIVER_CAP_SIZE]) {
  const u8 depth = dsc_dpcd[5] & 0x0f;
  if (depth <= 7) return static_cast<u8>(depth + 9);
  return depth == 8 ? 8 : 0;
}

// Fills dsc_bpc from the deepest value down and returns how many entries are valid. Caps 0x0a
// gives {12, 8} and 2; the rest of the array is left as it was.
int drm_dp_dsc_sink_supported_input_bpcs(const u8 dsc_dpcd[DP_DSC_RECEIVER_CAP_SIZE], u8 dsc_bpc[3]) {
  const u8 caps = dsc_dpcd[10];
  int n = 0;
  if (caps & 0x08) dsc_bpc[n++] = 12;
  if (caps & 0x04) dsc_bpc[n++] = 10;
  if (caps & 0x02) dsc_bpc[n++] = 8;
  return n;
}

// The count is coded as a single set bit from the top: 0x80 is one repeater, 0x40 two and 0x01
// eight.
int drm_dp_lttpr_count(const u8 caps[DP_LTTPR_COMMON_CAP_SIZE]) {
  const u8 count = caps[2];
  if (count == 0) return 0;
  // Must precede the single-bit test, which would otherwise turn 0xff into -EINVAL and lose the
  // distinct error.
  if (count == 0xff) return -ERANGE;
  // Clearing the lowest set bit leaves something over when more than one bit is set, so a value
  // such as 0xc0 is rejected.
  if (count & (count - 1)) return -EINVAL;
  return 8 - __builtin_ctz(count);
}

// Uses the same 27000 kHz units as the sink's link-rate codes, so code 20 means 540000.
int drm_dp_lttpr_max_link_rate(const u8 caps[DP_LTTPR_COMMON_CAP_SIZE]) { return caps[1] * 27000; }
int drm_dp_lttpr_max_lane_count(const u8 caps[DP_LTTPR_COMMON_CAP_SIZE]) { return caps[4] & 0x1f; }
bool drm_dp_lttpr_voltage_swing_level_3_supported(const u8 caps[DP_LTTPR_PHY_CAP_SIZE]) { return caps[1] & 0x01; }
bool drm_dp_lttpr_pre_emphasis_level_3_supported(const u8 caps[DP_LTTPR_PHY_CAP_SIZE]) { return caps[1] & 0x02; }

// --- With AUX traffic ----------------------------------------------------------

int drm_dp_read_link_status(drm_dp_aux* aux, u8 status[DP_LINK_STATUS_SIZE]) {
  // Passes on the byte count of the read, so callers compare it with DP_LINK_STATUS_SIZE.
  // drm_dp_read_phy_link_status returns 0 on success instead.
  return static_cast<int>(drm_dp_dpcd_read(aux, DP_LANE0_1_STATUS, status, DP_LINK_STATUS_SIZE));
}

// dp_phy 0 is the sink and 1 upwards are repeaters. Both paths leave the sink's layout in
// link_status, so the status decoders above work on either.
int drm_dp_read_phy_link_status(drm_dp_aux* aux, int dp_phy, u8 link_status[DP_LINK_STATUS_SIZE]) {
  if (dp_phy == 0) {
    const ssize_t ret = drm_dp_dpcd_read(aux, DP_LANE0_1_STATUS, link_status, DP_LINK_STATUS_SIZE);
    if (ret < 0) return static_cast<int>(ret);
    WARN_ON(ret != DP_LINK_STATUS_SIZE);
    return 0;
  }
  // Repeater blocks are DP_LTTPR_STRIDE apart, with repeater 1 at the base.
  const u32 at = DP_LTTPR_PHY_STATUS_BASE + DP_LTTPR_STRIDE * static_cast<u32>(dp_phy - 1);
  const ssize_t ret = drm_dp_dpcd_read(aux, at, link_status, DP_LINK_STATUS_SIZE - 1);
  if (ret < 0) return static_cast<int>(ret);
  // A short read warns but still returns 0, so the missing bytes are not reported to the caller.
  WARN_ON(ret != DP_LINK_STATUS_SIZE - 1);
  // A repeater's block has no sink status byte: give it the sink's layout.
  link_status[5] = link_status[4];
  // The bytes move from the top down, since each step overwrites the source of the one before.
  // Bytes 11 22 01 44 55 become 11 22 01 00 44 55, which puts the drive requests at bytes 4 and 5.
  link_status[4] = link_status[3];
  link_status[3] = 0;
  return 0;
}

void drm_dp_link_train_cr_delay(const drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE]) {
  // Read even where the delay below ignores it, so that an out-of-range value is still logged.
  const unsigned long interval = aux_interval(aux, dpcd[DP_TRAINING_AUX_RD_INTERVAL]);
  // From DPCD 1.4 on, the interval applies to channel equalisation only, and clock recovery uses
  // the short fixed wait.
  if (interval == 0 || dpcd[DP_DPCD_REV] >= 0x14)
    usleep_range(100, 200);
  else
    usleep_range(interval * 4000, interval * 8000);
}

void drm_dp_link_train_channel_eq_delay(const drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE]) {
  channel_eq_delay(aux, dpcd[DP_TRAINING_AUX_RD_INTERVAL]);
}

void drm_dp_lttpr_link_train_cr_delay() { usleep_range(100, 200); }

// A repeater keeps its interval in the first byte of its own PHY capabilities, so the sink's value
// is not used for it.
void drm_dp_lttpr_link_train_channel_eq_delay(const drm_dp_aux* aux, const u8 caps[DP_LTTPR_PHY_CAP_SIZE]) {
  channel_eq_delay(aux, caps[0]);
}

// Reads the base capabilities, then lays the extended block over them if the sink has one. On an
// error dpcd may already hold base bytes, so it is valid only after a return of 0.
int drm_dp_read_dpcd_caps(drm_dp_aux* aux, u8 dpcd[DP_RECEIVER_CAP_SIZE]) {
  ssize_t ret = drm_dp_dpcd_read(aux, DP_DPCD_REV, dpcd, DP_RECEIVER_CAP_SIZE);
  if (ret < 0) return static_cast<int>(ret);
  // A revision of 0 is treated as no usable answer, even though the transfer itself went through.
  if (ret != DP_RECEIVER_CAP_SIZE || dpcd[DP_DPCD_REV] == 0) return -EIO;
  if (dpcd[DP_TRAINING_AUX_RD_INTERVAL] & DP_EXTENDED_RECEIVER_CAP_FIELD_PRESENT) {
    u8 ext[6];
    ret = drm_dp_dpcd_read(aux, DP_DP13_DPCD_REV, ext, sizeof(ext));
    if (ret < 0) return static_cast<int>(ret);
    if (ret != sizeof(ext)) return -EIO;
    // An extended block older than the base one is ignored, and the base capabilities stay in
    // force.
    if (dpcd[DP_DPCD_REV] > ext[DP_DPCD_REV]) {
      DP_DBG("%s: Extended DPCD rev less than base DPCD rev (%d > %d)\n", aux->name, dpcd[DP_DPCD_REV],
             ext[DP_DPCD_REV]);
    } else if (memcmp(dpcd, ext, sizeof(ext)) != 0) {
      DP_DBG("%s: Base DPCD: %*ph\n", aux->name, DP_RECEIVER_CAP_SIZE, dpcd);
      // Only the first six bytes are replaced. The training interval and the other later fields
      // keep their base values.
      memcpy(dpcd, ext, sizeof(ext));
    }
  }
  DP_DBG("%s: DPCD: %*ph\n", aux->name, DP_RECEIVER_CAP_SIZE, dpcd);
  return 0;
}

int drm_dp_read_downstream_info(drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE],
                                u8 downstream_ports[DP_MAX_DOWNSTREAM_PORTS]) {
  // Cleared before any return, so a device without port details leaves zeros and not bytes from an
  // earlier device.
  memset(downstream_ports, 0, DP_MAX_DOWNSTREAM_PORTS);
  if (!has_branch(dpcd) || dpcd[DP_DPCD_REV] == 0x10) return 0;
  const int count = dpcd[DP_DOWN_STREAM_PORT_COUNT] & DP_PORT_COUNT_MASK;
  int len = count;
  // Detailed capabilities take four bytes per port, otherwise one. Three detailed ports read 12
  // bytes; above four the length is held to the array size.
  if (has_detailed_cap(dpcd)) len = count > 4 ? DP_MAX_DOWNSTREAM_PORTS : count * 4;
  if (len == 0) return 0;
  const ssize_t ret = drm_dp_dpcd_read(aux, DP_DOWNSTREAM_PORT_0, downstream_ports, static_cast<size_t>(len));
  if (ret < 0) return static_cast<int>(ret);
  if (ret != len) return -EIO;
  DP_DBG("%s: DPCD DFP: %*ph\n", aux->name, len, downstream_ports);
  return 0;
}

// Copies six raw bytes without a terminator; a caller that prints them must provide a seventh zero
// byte.
int drm_dp_downstream_id(drm_dp_aux* aux, char id[6]) {
  const ssize_t ret = drm_dp_dpcd_read(aux, DP_BRANCH_ID, id, 6);
  return ret < 0 ? static_cast<int>(ret) : 0;
}

int drm_dp_read_desc(drm_dp_aux* aux, drm_dp_desc* desc, bool is_branch) {
  // The 12 bytes land directly in the struct, so OUI, device ID and the revision fields must stay
  // first, unpadded and in register order.
  const ssize_t ret = drm_dp_dpcd_read(aux, is_branch ? DP_BRANCH_OUI : DP_SINK_OUI, desc, 12);
  if (ret < 0) return static_cast<int>(ret);
  // Has to follow the read, because matching uses the OUI and device ID just received.
  desc->quirks = get_quirks(desc, is_branch);
  // The ID may fill its field without a terminator, so its length is bounded by the field size.
  const int id_len = static_cast<int>(strnlen(desc->device_id, sizeof(desc->device_id)));
  DP_DBG("%s: DP %s: OUI %*phD dev-ID %*pE HW-rev %d.%d SW-rev %d.%d quirks 0x%04x\n", aux->name,
         is_branch ? "branch" : "sink", 3, desc->oui, id_len, desc->device_id, (desc->hw_rev & 0xf0) >> 4,
         desc->hw_rev & 0x0f, desc->sw_major_rev, desc->sw_minor_rev, desc->quirks);
  return 0;
}

int drm_dp_read_sink_count(drm_dp_aux* aux) {
  u8 count = 0;
  const ssize_t ret = drm_dp_dpcd_readb(aux, DP_SINK_COUNT, &count);
  if (ret < 0) return static_cast<int>(ret);
  if (ret != 1) return -EIO;
  // The count is split: bit 7 of the register becomes bit 6 and bits 0-5 stay, while bit 6 is no
  // part of it. 0x41 gives 1 and 0x81 gives 65.
  return ((count & 0x80) >> 1) | (count & 0x3f);
}

// Checks that the sink has asked for an EDID test, acknowledges the interrupt, then sends the
// checksum and the response. True means that all three writes went through.
bool drm_dp_send_edid_checksum(drm_dp_aux* aux, u8 real_edid_checksum) {
  u8 irq_vector = 0, test_request = 0;
  if (drm_dp_dpcd_readb(aux, DP_DEVICE_SERVICE_IRQ_VECTOR, &irq_vector) != 1) {
    DP_ERR("%s: DPCD failed read at register 0x%x\n", aux->name, DP_DEVICE_SERVICE_IRQ_VECTOR);
    return false;
  }
  // The masked value is written back below, so only this interrupt is acknowledged and other
  // pending bits are left alone.
  irq_vector &= 0x02;  // automated test request
  if (drm_dp_dpcd_readb(aux, DP_TEST_REQUEST, &test_request) != 1) {
    DP_ERR("%s: DPCD failed read at register 0x%x\n", aux->name, DP_TEST_REQUEST);
    return false;
  }
  test_request &= 0x04;  // EDID read test
  if (!irq_vector || !test_request) {
    DP_DBG("%s: Source DUT does not support TEST_EDID_READ\n", aux->name);
    return false;
  }
  if (drm_dp_dpcd_writeb(aux, DP_DEVICE_SERVICE_IRQ_VECTOR, irq_vector) != 1) {
    DP_ERR("%s: DPCD failed write at register 0x%x\n", aux->name, DP_DEVICE_SERVICE_IRQ_VECTOR);
    return false;
  }
  if (drm_dp_dpcd_writeb(aux, DP_TEST_EDID_CHECKSUM, real_edid_checksum) != 1) {
    DP_ERR("%s: DPCD failed write at register 0x%x\n", aux->name, DP_TEST_EDID_CHECKSUM);
    return false;
  }
  // Sent last, so the checksum is already in place when the sink sees the response.
  if (drm_dp_dpcd_writeb(aux, DP_TEST_RESPONSE, 0x04) != 1) {
    DP_ERR("%s: DPCD failed write at register 0x%x\n", aux->name, DP_TEST_RESPONSE);
    return false;
  }
  return true;
}

// A short read warns and still returns 0, as in the PHY variant below; negative errors are passed
// on.
int drm_dp_read_lttpr_common_caps(drm_dp_aux* aux, u8 caps[DP_LTTPR_COMMON_CAP_SIZE]) {
  const ssize_t ret =
      drm_dp_dpcd_read(aux, DP_LT_TUNABLE_PHY_REPEATER_FIELD_DATA_STRUCTURE_REV, caps, DP_LTTPR_COMMON_CAP_SIZE);
  if (ret < 0) return static_cast<int>(ret);
  WARN_ON(ret != DP_LTTPR_COMMON_CAP_SIZE);
  return 0;
}

// dp_phy counts repeaters from 1. There is no sink case here, unlike in
// drm_dp_read_phy_link_status.
int drm_dp_read_lttpr_phy_caps(drm_dp_aux* aux, int dp_phy, u8 caps[DP_LTTPR_PHY_CAP_SIZE]) {
  const u32 at = DP_LTTPR_PHY_CAPS_BASE + DP_LTTPR_STRIDE * static_cast<u32>(dp_phy - 1);
  const ssize_t ret = drm_dp_dpcd_read(aux, at, caps, DP_LTTPR_PHY_CAP_SIZE);
  if (ret < 0) return static_cast<int>(ret);
  WARN_ON(ret != DP_LTTPR_PHY_CAP_SIZE);
  return 0;
}

// Fills data field by field as the reads succeed, so after an error it holds a mix of new and
// earlier values.
int drm_dp_get_phy_test_pattern(drm_dp_aux* aux, drm_dp_phy_test_params* data) {
  u8 rate = 0, lanes = 0;
  ssize_t err = drm_dp_dpcd_readb(aux, DP_TEST_LINK_RATE, &rate);
  if (err < 0) return static_cast<int>(err);
  data->link_rate = drm_dp_link_rate_code_to_khz(rate);
  err = drm_dp_dpcd_readb(aux, DP_TEST_LANE_COUNT, &lanes);
  if (err < 0) return static_cast<int>(err);
  // The lane byte also carries the enhanced framing flag in bit 7: 0x84 means four lanes with
  // enhanced framing.
  data->num_lanes = lanes & 0x1f;
  data->enhanced_frame_cap = lanes & 0x80;
  err = drm_dp_dpcd_readb(aux, DP_PHY_TEST_PATTERN, &data->phy_pattern);
  if (err < 0) return static_cast<int>(err);
  // Two patterns need extra parameters from the sink. For the others err still holds the success
  // of the previous read.
  if (data->phy_pattern == 4) {  // 80-bit custom pattern
    err = drm_dp_dpcd_read(aux, DP_TEST_80BIT_CUSTOM_PATTERN, data->custom80, sizeof(data->custom80));
  } else if (data->phy_pattern == 5) {  // CP2520
    err = drm_dp_dpcd_read(aux, DP_TEST_HBR2_SCRAMBLER_RESET, data->hbr2_reset, sizeof(data->hbr2_reset));
  }
  return err < 0 ? static_cast<int>(err) : 0;
}

// Before DPCD 1.2 one pattern field serves the whole link; later revisions have a register per
// lane, written for num_lanes lanes.
int drm_dp_set_phy_test_pattern(drm_dp_aux* aux, const drm_dp_phy_test_params* data, u8 dp_rev) {
  if (dp_rev < 0x12) {
    // The pattern goes into bits 2-3 of the training pattern register, so pattern 2 is written as
    // 0x08. The other bits are written as 0.
    const u8 pattern = static_cast<u8>((data->phy_pattern << 2) & 0x0c);
    const ssize_t err = drm_dp_dpcd_writeb(aux, DP_TRAINING_PATTERN_SET, pattern);
    return err < 0 ? static_cast<int>(err) : 0;
  }
  for (unsigned int lane = 0; lane < data->num_lanes; ++lane) {
    const ssize_t err = drm_dp_dpcd_writeb(aux, DP_LINK_QUAL_LANE0_SET + lane, data->phy_pattern);
    if (err < 0) return static_cast<int>(err);
  }
  return 0;
}

// Prints what can be read and skips the rest: a failed AUX read drops its line and does not end
// the dump.
void drm_dp_downstream_debug(seq_file* m, const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4],
                             const edid* edid, drm_dp_aux* aux) {
  const bool branch = has_branch(dpcd);
  seq_printf(m, "\tDP branch device present: %s\n", branch ? "yes" : "no");
  if (!branch) return;
  static constexpr const char* kTypes[8] = {
      "\t\tType: DisplayPort\n", "\t\tType: VGA\n", "\t\tType: DVI\n", "\t\tType: HDMI\n",
      "\t\tType: others without EDID support\n", "\t\tType: DP++\n", "\t\tType: Wireless\n", "\t\tType: N/A\n"};
  seq_puts(m, kTypes[port_type(port_cap)]);
  // One byte longer than the ID and zeroed, which supplies the terminator that
  // drm_dp_downstream_id leaves out.
  char id[7] = {};
  if (drm_dp_downstream_id(aux, id) == 0) seq_printf(m, "\t\tID: %s\n", id);
  u8 rev[2] = {};
  // The hardware revision packs major and minor into one byte, so 0x12 prints as 1.2; the software
  // revision uses a byte for each.
  if (drm_dp_dpcd_read(aux, DP_BRANCH_HW_REV, rev, 1) > 0) seq_printf(m, "\t\tHW: %d.%d\n", (rev[0] & 0xf0) >> 4, rev[0] & 0xf);
  if (drm_dp_dpcd_read(aux, DP_BRANCH_SW_REV, rev, 2) > 0) seq_printf(m, "\t\tSW: %d.%d\n", rev[0], rev[1]);
  // The limits below would otherwise be defaults and not values from the device.
  if (!has_detailed_cap(dpcd)) return;
  int v = drm_dp_downstream_max_dotclock(dpcd, port_cap);
  if (v > 0) seq_printf(m, "\t\tMax dot clock: %d kHz\n", v);
  v = drm_dp_downstream_max_tmds_clock(dpcd, port_cap, edid);
  if (v > 0) seq_printf(m, "\t\tMax TMDS clock: %d kHz\n", v);
  v = drm_dp_downstream_min_tmds_clock(dpcd, port_cap, edid);
  if (v > 0) seq_printf(m, "\t\tMin TMDS clock: %d kHz\n", v);
  v = drm_dp_downstream_max_bpc(dpcd, port_cap, edid);
  if (v > 0) seq_printf(m, "\t\tMax bpc: %d\n", v);
}

namespace {

// Takes an int and checks both ends, so a value outside the table prints as Invalid instead of
// indexing past it.
const char* pixelformat_name(int pf) {
  static constexpr const char* kNames[7] = {"RGB", "YUV444", "YUV422", "YUV420", "Y_ONLY", "RAW", "Reserved"};
  return pf >= 0 && pf <= 6 ? kNames[pf] : "Invalid";
}

// The same colorimetry code has different names per pixel format: 6 is BT.2020 RGB for RGB but
// BT.2020 CYCC for the YUV formats.
const char* colorimetry_name(int pf, int colorimetry) {
  if (pf < 0 || pf > 6 || colorimetry < 0 || colorimetry > 7) return "Invalid";
  static constexpr const char* kRgb[8] = {"sRGB",   "Wide Fixed",     "Wide Float",  "OpRGB",
                                          "DCI-P3", "Custom Profile", "BT.2020 RGB", "Reserved"};
  static constexpr const char* kYuv[8] = {"BT.601",   "BT.709",    "xvYCC 601",    "xvYCC 709",
                                          "sYCC 601", "OpYCC 601", "BT.2020 CYCC", "BT.2020 YCC"};
  switch (pf) {
    // Both tables have eight entries, which the check above guarantees is enough.
    case 0: return kRgb[colorimetry];
    case 1: case 2: case 3: return kYuv[colorimetry];
    case 4: return colorimetry == 0 ? "DICOM PS3.14" : "Reserved";
    case 5: return colorimetry == 0 ? "Custom Color Profile" : "Reserved";
    default: return "Reserved";
  }
}

const char* dynamic_range_name(int range) {
  return range == 0 ? "VESA range" : range == 1 ? "CTA range" : "Invalid";
}

const char* content_type_name(int type) {
  static constexpr const char* kNames[5] = {"Not defined", "Graphics", "Photo", "Video", "Game"};
  return type >= 0 && type <= 4 ? kNames[type] : "Reserved";
}

}  // namespace

// Uses dev and level from the calling function. Without a device the level string is put in front
// through %s, and the void cast gives both arms of the conditional the same type.
#define VSC_LINE(fmt, ...) \
  (dev ? dev_printk(level, dev, fmt, ##__VA_ARGS__) : (void)printk("%s" fmt, level, ##__VA_ARGS__))

void drm_dp_vsc_sdp_log(const char* level, const device* dev, const drm_dp_vsc_sdp* vsc) {
  VSC_LINE("DP SDP: %s, revision %u, length %u\n", "VSC", vsc->revision, vsc->length);
  VSC_LINE("    pixelformat: %s\n", pixelformat_name(vsc->pixelformat));
  // The pixel format is passed as well, since the colorimetry code has no meaning without it.
  VSC_LINE("    colorimetry: %s\n", colorimetry_name(vsc->pixelformat, vsc->colorimetry));
  VSC_LINE("    bpc: %u\n", vsc->bpc);
  VSC_LINE("    dynamic range: %s\n", dynamic_range_name(vsc->dynamic_range));
  VSC_LINE("    content type: %s\n", content_type_name(vsc->content_type));
}

}  // namespace orv

// What a DisplayPort receiver and the LTTPRs in front of it can do: the
// receiver capability field, the LTTPR mode and capabilities, the converter
// (dongle) of a branch, MST support and the maximum link capability source
// and sink share.  Everything reaches the receiver through DPCD access.
// No locking: the link and its DPCD are used by one caller at a time (the
// display manager's DC lock); the capability read sleeps.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"

namespace orv {

// DPCD addresses the capability code reads and writes.
inline constexpr u32 DP_CAPS_DPCD_REV = 0x000;
inline constexpr u32 DP_CAPS_MAX_DOWNSPREAD = 0x003;
inline constexpr u32 DP_CAPS_DOWNSTREAM_PORT_PRESENT = 0x005;
inline constexpr u32 DP_CAPS_RECEIVER_CAP_SIZE = 16;  // DPCD 0x000-0x00F
inline constexpr u32 DP_CAPS_EDP_SUPPORTED_LINK_RATES = 0x010;
inline constexpr u32 DP_CAPS_MSTM_CAP = 0x021;
inline constexpr u32 DP_CAPS_DSC_SUPPORT = 0x060;
inline constexpr u32 DP_CAPS_DETAILED_CAP_INFO = 0x080;
inline constexpr u32 DP_CAPS_FEC_CAPABILITY = 0x090;
inline constexpr u32 DP_CAPS_DSC_BRANCH_DECODER = 0x0A0;
inline constexpr u32 DP_CAPS_LINK_BW_SET = 0x100;
inline constexpr u32 DP_CAPS_LANE_COUNT_SET = 0x101;
inline constexpr u32 DP_CAPS_LINK_RATE_SET = 0x115;
inline constexpr u32 DP_CAPS_SINK_COUNT = 0x200;
inline constexpr u32 DP_CAPS_SINK_EXT_CAPS = 0x317;
inline constexpr u32 DP_CAPS_SINK_OUI = 0x400;
inline constexpr u32 DP_CAPS_SINK_HW_REVISION = 0x409;
inline constexpr u32 DP_CAPS_BRANCH_OUI = 0x500;
inline constexpr u32 DP_CAPS_BRANCH_HW_REVISION = 0x509;
inline constexpr u32 DP_CAPS_SET_POWER = 0x600;
inline constexpr u32 DP_CAPS_EDP_GENERAL_CAP_2 = 0x702;
inline constexpr u32 DP_CAPS_EXT_RECEIVER_CAP = 0x2200;
inline constexpr u32 DP_CAPS_DPRX_FEATURE = 0x2210;
inline constexpr u32 DP_CAPS_LTTPR_CAP = 0xF0000;  // 6 bytes
inline constexpr u32 DP_CAPS_LTTPR_MODE = 0xF0003;

inline constexpr u8 DP_POWER_STATE_D0 = 1;
inline constexpr u8 DP_POWER_STATE_D3 = 2;
inline constexpr u8 DP_PHY_REPEATER_MODE_TRANSPARENT = 0x55;

// AUX reply time-outs (µs): with LTTPRs in the path, and without.
inline constexpr u32 LINK_AUX_DEFAULT_LTTPR_TIMEOUT_PERIOD = 3200;
inline constexpr u32 LINK_AUX_DEFAULT_TIMEOUT_PERIOD = 552;

// Bits of the link's `chip_caps` this code reads.
inline constexpr u16 EXT_DISPLAY_PATH_CAPS_FORCE_ONE_LTTPR = 0x2;

// Bits of `dpcd_sink_ext_caps`.
inline constexpr u8 DP_SINK_EXT_CAP_OLED = 0x10;

// "RBR", "HBR", ... for a link rate code; "Unknown" for codes without a name
// and codes outside 6..30.
const char* dc_link_rate_name(u32 link_rate);
// Whether the code is an 8b/10b link rate (6..30).
bool dp_is_8b_10b_link_rate(u32 link_rate);
// Repeaters named by a one-hot repeater-count byte (0x80 = 1 ... 0x01 = 8);
// any other byte is 0.
u32 dp_convert_to_count(u8 lttpr_repeater_count);
// A lane-count byte (bits 0-4) as a count the link can run: 1, 2 or 4
// lanes, an invalid count lowered to the largest of them below it.
dc_lane_count dp_bounded_lane_count(u8 raw);

// Read the receiver capabilities; true on success.
bool retrieve_link_cap(dc_link* link);
bool detect_dp_sink_caps(dc_link* link);
// The eDP variant: also the eDP rate table and the backlight capability.
void detect_edp_sink_caps(dc_link* link);
// Decide the LTTPR mode and read the LTTPR capabilities; true when LTTPRs
// are present.
bool dp_retrieve_lttpr_cap(dc_link* link);
// Decode the converter from the downstream-port byte (DPCD 0x005).
void dp_read_converter_caps(u8 downstream_port_present, dc_link* link);
// Reread DPCD 0x000-0x00F and refresh the reported capability; false when
// the read fails or the receiver reports no lanes.
bool dp_overwrite_extended_receiver_cap(dc_link* link);

bool dp_is_mst_supported(dc_link* link);
bool dp_is_branch_device(const dc_link* link);
bool dp_is_active_dongle(const dc_link* link);

// The link encoder's maximum, lowered to the receiver's and, in
// non-transparent LTTPR mode, to the LTTPRs' maximums.
dc_link_settings dp_get_max_link_cap(dc_link* link);
// The link encoder's maximum; without an encoder slot {1 lane, RBR} and
// false; false without an output record.
bool dc_link_dp_get_max_link_enc_cap(const dc_link* link, dc_link_settings* max_link_enc_cap);

}  // namespace orv

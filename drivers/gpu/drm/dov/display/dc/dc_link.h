// The Display Core's record of one physical or virtual display connector
// (`dc_link`), the DisplayPort link settings and the receiver capabilities a
// link holds.  Records only: the link services live with the link code.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"  // graphics_object_id, bios_device_tag
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_context;
struct dc_sink;
struct ddc_service;
struct gpio;
struct link_encoder;
struct panel_cntl;
struct stream_encoder;

// The interrupt sources are named by the interrupt service.
enum dc_irq_source : u32;

// DIG engines of the link encoders (index into the pool's link-encoder
// table), then the other engine kinds.
enum engine_id : int {
  ENGINE_ID_DIGA = 0,
  ENGINE_ID_DIGB = 1,
  ENGINE_ID_DIGC = 2,
  ENGINE_ID_DIGD = 3,
  ENGINE_ID_DIGE = 4,
  ENGINE_ID_DIGF = 5,
  ENGINE_ID_DIGG = 6,
  ENGINE_ID_DACA = 7,
  ENGINE_ID_DACB = 8,
  ENGINE_ID_VCE = 9,
  ENGINE_ID_VIRTUAL = 10,
  ENGINE_ID_COUNT = 11,
  ENGINE_ID_UNKNOWN = -1,
};

// Lane count, link rate and spread of a DisplayPort link.
enum dc_lane_count : u32 {
  LANE_COUNT_UNKNOWN = 0,
  LANE_COUNT_ONE = 1,
  LANE_COUNT_TWO = 2,
  LANE_COUNT_FOUR = 4,
  LANE_COUNT_DP_MAX = LANE_COUNT_FOUR,
};

// Multiples of 0.27 Gbit/s per lane, as in DPCD 0x001.
enum dc_link_rate : u32 {
  LINK_RATE_UNKNOWN = 0,
  LINK_RATE_LOW = 0x06,      // RBR 1.62 Gbit/s
  LINK_RATE_RATE_2 = 0x08,   // 2.16 Gbit/s (eDP)
  LINK_RATE_RATE_3 = 0x09,   // 2.43 Gbit/s (eDP)
  LINK_RATE_HIGH = 0x0A,     // HBR 2.7 Gbit/s
  LINK_RATE_RBR2 = 0x0C,     // 3.24 Gbit/s (eDP)
  LINK_RATE_RATE_6 = 0x10,   // 4.32 Gbit/s (eDP)
  LINK_RATE_HIGH2 = 0x14,    // HBR2 5.4 Gbit/s
  LINK_RATE_HIGH3 = 0x1E,    // HBR3 8.1 Gbit/s
};

enum dc_link_spread : u32 {
  LINK_SPREAD_DISABLED = 0x00,
  LINK_SPREAD_05_DOWNSPREAD_30KHZ = 0x10,  // 0.5 % down-spread at 30 kHz
  LINK_SPREAD_05_DOWNSPREAD_33KHZ = 0x11,  // 0.5 % down-spread at 33 kHz
};

struct dc_link_settings {
  dc_lane_count lane_count;
  dc_link_rate link_rate;
  dc_link_spread link_spread;
  bool use_link_rate_set;  // train by an eDP rate-table index
  u8 link_rate_set;        // index into the eDP rate table
};

// Lane drive settings.
enum dc_voltage_swing : u32 {
  VOLTAGE_SWING_LEVEL0 = 0,
  VOLTAGE_SWING_LEVEL1 = 1,
  VOLTAGE_SWING_LEVEL2 = 2,
  VOLTAGE_SWING_LEVEL3 = 3,
  VOLTAGE_SWING_MAX_LEVEL = VOLTAGE_SWING_LEVEL3,
};

enum dc_pre_emphasis : u32 {
  PRE_EMPHASIS_DISABLED = 0,
  PRE_EMPHASIS_LEVEL1 = 1,
  PRE_EMPHASIS_LEVEL2 = 2,
  PRE_EMPHASIS_LEVEL3 = 3,
  PRE_EMPHASIS_MAX_LEVEL = PRE_EMPHASIS_LEVEL3,
};

enum dc_post_cursor2 : u32 {
  POST_CURSOR2_DISABLED = 0,
  POST_CURSOR2_LEVEL1 = 1,
  POST_CURSOR2_LEVEL2 = 2,
  POST_CURSOR2_LEVEL3 = 3,
  POST_CURSOR2_MAX_LEVEL = POST_CURSOR2_LEVEL3,
};

struct dc_lane_settings {
  dc_voltage_swing VOLTAGE_SWING;
  dc_pre_emphasis PRE_EMPHASIS;
  dc_post_cursor2 POST_CURSOR2;
};

// Forced training parameters; a NULL member is no override.
struct dc_link_training_overrides {
  dc_voltage_swing* voltage_swing;
  dc_pre_emphasis* pre_emphasis;
  dc_post_cursor2* post_cursor2;
  u16* cr_pattern_time;
  u16* eq_pattern_time;
  u32* pattern_for_cr;
  u32* pattern_for_eq;
  dc_link_spread* downspread;
  bool* alternate_scrambler_reset;
  bool* enhanced_framing;
  bool* mst_enable;
  bool* fec_enable;
};

enum lttpr_mode : u32 {
  LTTPR_MODE_NON_LTTPR = 0,
  LTTPR_MODE_TRANSPARENT = 1,
  LTTPR_MODE_NON_TRANSPARENT = 2,
};

enum display_dongle_type : u32 {
  DISPLAY_DONGLE_NONE = 0,
  DISPLAY_DONGLE_DP_VGA_CONVERTER = 1,
  DISPLAY_DONGLE_DP_DVI_CONVERTER = 2,
  DISPLAY_DONGLE_DP_HDMI_CONVERTER = 3,
  // Passive DP++ adaptors, as the DDC service's probe tells them apart.
  DISPLAY_DONGLE_DP_DVI_DONGLE = 4,
  DISPLAY_DONGLE_DP_HDMI_DONGLE = 5,
  DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE = 6,
};

// What a DP-to-HDMI/DVI/VGA converter can do.
struct dc_dongle_caps {
  display_dongle_type dongle_type;
  bool extended_caps_valid;
  bool is_dp_hdmi_s3d_converter;
  bool is_dp_hdmi_ycbcr422_pass_through;
  bool is_dp_hdmi_ycbcr420_pass_through;
  bool is_dp_hdmi_ycbcr422_converter;
  bool is_dp_hdmi_ycbcr420_converter;
  u32 dp_hdmi_max_bpc;
  u32 dp_hdmi_max_pixel_clk_in_khz;
};

// LTTPR capabilities (DPCD 0xF0000 on).
inline constexpr u32 MAX_REPEATER_CNT = 8;
struct dc_lttpr_caps {
  u8 revision;
  u8 max_link_rate;
  u8 phy_repeater_cnt;  // one-hot: 0x80 = 1 repeater ... 0x01 = 8
  u8 mode;
  u8 max_lane_count;
  u8 max_ext_timeout;
  u8 aux_rd_interval[MAX_REPEATER_CNT];
};

inline constexpr u32 DC_MAX_SUPPORTED_EDP_LINK_RATES = 8;

// Receiver capabilities of a link.
struct dpcd_caps {
  u8 dpcd_rev;             // DPCD 0x000
  u8 max_ln_count;         // DPCD 0x002 raw
  u8 max_down_spread;      // DPCD 0x003 raw
  u8 dprx_feature;         // DPCD 0x2210, 0 without an extended field
  bool ext_receiver_cap_field_present;
  bool ignore_msa_timing_param;
  bool panel_mode_edp;
  bool dpcd_display_control_capable;
  u8 sink_count;           // DPCD 0x200 raw
  bool is_branch_dev;
  display_dongle_type dongle_type;
  dc_dongle_caps dongle_caps;
  u32 branch_dev_id;       // OUI, first byte most significant
  u8 branch_dev_name[6];
  u8 branch_hw_revision;
  u8 branch_fw_revision[2];
  u32 sink_dev_id;         // OUI
  u8 sink_dev_id_str[6];
  u8 sink_hw_revision;
  u8 sink_fw_revision[2];
  u8 fec_cap;              // DPCD 0x090
  u8 dsc_basic_caps[16];   // DPCD 0x060
  u8 dsc_branch_decoder_caps[3];  // DPCD 0x0A0
  u32 edp_supported_link_rates_count;
  dc_link_rate edp_supported_link_rates[DC_MAX_SUPPORTED_EDP_LINK_RATES];
  bool dynamic_backlight_capable_edp;
  dc_lttpr_caps lttpr_caps;
  bool is_mst_capable;
  bool allow_invalid_MSA_timing_param;
  bool panel_mode_dp;
  struct {
    u8 psr_version;        // DPCD 0x070; 0: the sink has no PSR
  } psr_caps;
};

// The state of the link's PHY, with a pointer to its receiver capabilities.
struct dc_link_status {
  bool link_active;
  struct dpcd_caps* dpcd_caps;
};

struct psr_settings {
  bool psr_feature_enabled;
  bool psr_allow_active;
  u32 psr_version;  // 0 version 1; all ones: unsupported
  bool psr_vtotal_control_support;
  u8 psr_frame_capture_indication_req;
  u32 psr_sdp_transmit_line_num_deadline;
  u8 psr_power_opt;
};
inline constexpr u32 DC_PSR_VERSION_1 = 0;
inline constexpr u32 DC_PSR_VERSION_UNSUPPORTED = 0xFFFFFFFF;

struct link_mst_stream_allocation {
  const stream_encoder* stream_enc;
  u8 vcp_id;
  u8 slot_count;
};

inline constexpr u32 MAX_CONTROLLER_NUM = 6;

struct link_mst_stream_allocation_table {
  int stream_count;
  link_mst_stream_allocation stream_allocations[MAX_CONTROLLER_NUM];
};

enum dc_link_fec_state : u32 {
  dc_link_fec_not_ready = 0,
  dc_link_fec_ready = 1,
  dc_link_fec_enabled = 2,
};

enum display_endpoint_type : u32 {
  DISPLAY_ENDPOINT_PHY = 0,  // a physical connector
  DISPLAY_ENDPOINT_USB4_DPIA = 1,
  DISPLAY_ENDPOINT_UNKNOWN = 0xFFFFFFFF,
};

inline constexpr u32 MAX_SINKS_PER_LINK = 4;
inline constexpr u32 MAX_LINKS = 12;  // the Display Core's link table

// A sink's audio test request (DPCD 0x271 on), as the link keeps it.
inline constexpr u32 DP_AUDIO_TEST_MAX_CHANNELS = 8;
struct dp_audio_test_data {
  struct {
    bool test_requested;
    bool disable_video;
  } flags;
  u32 sampling_rate;  // Hz; 0 when the sink asked for an unknown rate
  u32 channel_count;  // 1-8
  u32 pattern_type;   // a dp_test_pattern: operator defined or sawtooth
  u8 pattern_period[DP_AUDIO_TEST_MAX_CHANNELS];  // 4-bit periods
};

struct dc_link {
  dc_sink* remote_sinks[MAX_SINKS_PER_LINK];
  u32 sink_count;
  dc_sink* local_sink;  // one reference held by the link
  u32 link_index;
  dc_connection_type type;
  signal_type connector_signal;
  dc_irq_source irq_source_hpd;     // 0 when none
  dc_irq_source irq_source_hpd_rx;  // 0 when none
  bool is_hpd_filter_disabled;
  bool link_state_valid;
  bool aux_access_disabled;
  bool sync_lt_in_progress;
  enum lttpr_mode lttpr_mode;
  bool is_internal_display;
  bool is_dig_mapping_flexible;
  bool hpd_status;
  bool edp_sink_present;

  dc_link_settings reported_link_cap;
  dc_link_settings verified_link_cap;
  dc_link_settings cur_link_settings;
  dc_lane_settings cur_lane_setting;
  dc_link_settings preferred_link_setting;
  dc_link_training_overrides preferred_training_settings;

  u8 ddc_hw_inst;
  u8 hpd_src;  // 0-5, 7 unknown
  u8 link_enc_hw_inst;
  engine_id eng_id;

  bool test_pattern_enabled;
  u8 compliance_test_state;

  ddc_service* ddc;  // owned
  bool aux_mode;

  struct dc* dc;
  dc_context* ctx;

  struct panel_cntl* panel_cntl;      // owned; eDP and LVDS links only
  link_encoder* link_enc;      // owned
  graphics_object_id link_id;
  display_endpoint_type ep_type;
  u8 ddi_channel_mapping;
  bios_device_tag device_tag;
  struct dpcd_caps dpcd_caps;
  u32 dongle_max_pix_clk;  // kHz; 0 without a passive dongle
  u16 chip_caps;
  u32 dpcd_sink_count;
  u8 dpcd_sink_ext_caps;

  struct psr_settings psr_settings;

  struct {
    bool dp_keep_receiver_powered;
  } wa_flags;

  link_mst_stream_allocation_table mst_stream_alloc_table;

  dc_link_status link_status;

  gpio* hpd_gpio;  // owned; none without a hot-plug pin
  dc_link_fec_state fec_state;

  // Nanosecond times of the last completed eDP panel power-off and
  // power-on commands (0 = never); the power-off time sets the minimum
  // off time (T12) before the next power-on.
  struct {
    u64 edp_poweroff;
    u64 edp_poweron;
  } edp_power_timestamps;
  void* priv;  // the display manager's connector of the link
  bool dp_ss_off;  // train without down-spread
  // The last audio test request of the sink.
  dp_audio_test_data audio_test_data;
};

// Connector object ids of the internal displays, which the DDC service and
// the encoders treat apart.
inline constexpr u32 CONNECTOR_ID_LVDS = 14;
inline constexpr u32 CONNECTOR_ID_EDP = 20;

}  // namespace orv

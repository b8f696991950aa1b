// DisplayPort: the AUX channel (native DPCD reads and writes with their retry
// policy, I2C over AUX through an I2C adapter per channel, the sink's test
// CRC) and the stateless DPCD helpers built on it (capabilities, link status,
// training delays, descriptors and quirks, downstream ports, sink count,
// repeaters, PHY test patterns, DSC capabilities, the VSC packet log).
#pragma once

#include "include/kernel/i2c.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"

#ifndef EREMOTEIO
#define EREMOTEIO 121
#endif

namespace orv {

struct drm_device;
struct drm_connector;
struct drm_crtc;
struct drm_display_mode;
enum drm_connector_status : int;
struct edid;
struct seq_file;
struct device;

// --- DPCD addresses ----------------------------------------------------------

inline constexpr u32 DP_DPCD_REV = 0x000;
inline constexpr u32 DP_MAX_LINK_RATE = 0x001;
inline constexpr u32 DP_MAX_LANE_COUNT = 0x002;
inline constexpr u32 DP_DOWNSTREAMPORT_PRESENT = 0x005;
inline constexpr u32 DP_DOWN_STREAM_PORT_COUNT = 0x007;
inline constexpr u32 DP_TRAINING_AUX_RD_INTERVAL = 0x00E;
inline constexpr u32 DP_MSTM_CAP = 0x021;
inline constexpr u32 DP_GUID = 0x030;
inline constexpr u32 DP_DSC_SUPPORT = 0x060;
inline constexpr u32 DP_DOWNSTREAM_PORT_0 = 0x080;
inline constexpr u32 DP_FEC_CAPABILITY = 0x090;
inline constexpr u32 DP_LINK_BW_SET = 0x100;
inline constexpr u32 DP_LANE_COUNT_SET = 0x101;
inline constexpr u32 DP_TRAINING_PATTERN_SET = 0x102;
inline constexpr u32 DP_TRAINING_LANE0_SET = 0x103;   // one byte per lane
inline constexpr u32 DP_LINK_QUAL_LANE0_SET = 0x10B;
inline constexpr u32 DP_MSTM_CTRL = 0x111;
inline constexpr u32 DP_PAYLOAD_ALLOCATE_SET = 0x1C0;
inline constexpr u32 DP_SINK_COUNT = 0x200;
inline constexpr u32 DP_DEVICE_SERVICE_IRQ_VECTOR = 0x201;
inline constexpr u32 DP_LANE0_1_STATUS = 0x202;
inline constexpr u32 DP_LANE2_3_STATUS = 0x203;
inline constexpr u32 DP_LANE_ALIGN_STATUS_UPDATED = 0x204;
inline constexpr u32 DP_ADJUST_REQUEST_LANE0_1 = 0x206;
inline constexpr u32 DP_ADJUST_REQUEST_LANE2_3 = 0x207;
inline constexpr u32 DP_ADJUST_REQUEST_POST_CURSOR2 = 0x20C;
inline constexpr u32 DP_TEST_REQUEST = 0x218;
inline constexpr u32 DP_TEST_LINK_RATE = 0x219;
inline constexpr u32 DP_TEST_LANE_COUNT = 0x220;
inline constexpr u32 DP_TEST_CRC_R_CR = 0x240;
inline constexpr u32 DP_TEST_SINK_MISC = 0x246;
inline constexpr u32 DP_PHY_TEST_PATTERN = 0x248;
inline constexpr u32 DP_TEST_HBR2_SCRAMBLER_RESET = 0x24A;
inline constexpr u32 DP_TEST_80BIT_CUSTOM_PATTERN = 0x250;
inline constexpr u32 DP_TEST_RESPONSE = 0x260;
inline constexpr u32 DP_TEST_EDID_CHECKSUM = 0x261;
inline constexpr u32 DP_TEST_SINK = 0x270;
inline constexpr u32 DP_PAYLOAD_TABLE_UPDATE_STATUS = 0x2C0;
inline constexpr u32 DP_SINK_OUI = 0x400;
inline constexpr u32 DP_BRANCH_OUI = 0x500;
inline constexpr u32 DP_BRANCH_ID = 0x503;
inline constexpr u32 DP_BRANCH_HW_REV = 0x509;
inline constexpr u32 DP_BRANCH_SW_REV = 0x50A;
inline constexpr u32 DP_SIDEBAND_MSG_DOWN_REQ_BASE = 0x1000;
inline constexpr u32 DP_SIDEBAND_MSG_UP_REP_BASE = 0x1200;
inline constexpr u32 DP_SIDEBAND_MSG_DOWN_REP_BASE = 0x1400;
inline constexpr u32 DP_SIDEBAND_MSG_UP_REQ_BASE = 0x1600;
inline constexpr u32 DP_DP13_DPCD_REV = 0x2200;
inline constexpr u32 DP_LT_TUNABLE_PHY_REPEATER_FIELD_DATA_STRUCTURE_REV = 0xF0000;
inline constexpr u32 DP_LTTPR_PHY_CAPS_BASE = 0xF0020;  // + 0x50 per repeater
inline constexpr u32 DP_LTTPR_PHY_STATUS_BASE = 0xF0030;
inline constexpr u32 DP_LTTPR_STRIDE = 0x50;

inline constexpr int DP_RECEIVER_CAP_SIZE = 15;
inline constexpr int DP_LINK_STATUS_SIZE = 6;
inline constexpr int DP_DSC_RECEIVER_CAP_SIZE = 0xf;
inline constexpr int DP_MAX_DOWNSTREAM_PORTS = 16;
inline constexpr int DP_LTTPR_COMMON_CAP_SIZE = 8;
inline constexpr int DP_LTTPR_PHY_CAP_SIZE = 3;

// Capability block bits.
inline constexpr u8 DP_DWN_STRM_PORT_PRESENT = 0x01;
inline constexpr u8 DP_DWN_STRM_PORT_TYPE_MASK = 0x06;
inline constexpr u8 DP_DWN_STRM_PORT_TYPE_DP = 0 << 1;
inline constexpr u8 DP_DWN_STRM_PORT_TYPE_ANALOG = 1 << 1;
inline constexpr u8 DP_DWN_STRM_PORT_TYPE_TMDS = 2 << 1;
inline constexpr u8 DP_DWN_STRM_PORT_TYPE_OTHER = 3 << 1;
inline constexpr u8 DP_DETAILED_CAP_INFO_AVAILABLE = 0x10;
inline constexpr u8 DP_PORT_COUNT_MASK = 0x0f;
inline constexpr u8 DP_TRAINING_AUX_RD_MASK = 0x7f;
inline constexpr u8 DP_EXTENDED_RECEIVER_CAP_FIELD_PRESENT = 0x80;

// Downstream port types (byte 0 bits 2:0 of a port's capabilities).
inline constexpr u8 DP_DS_PORT_TYPE_MASK = 0x07;
inline constexpr u8 DP_DS_PORT_TYPE_DP = 0;
inline constexpr u8 DP_DS_PORT_TYPE_VGA = 1;
inline constexpr u8 DP_DS_PORT_TYPE_DVI = 2;
inline constexpr u8 DP_DS_PORT_TYPE_HDMI = 3;
inline constexpr u8 DP_DS_PORT_TYPE_NON_EDID = 4;
inline constexpr u8 DP_DS_PORT_TYPE_DP_DUALMODE = 5;
inline constexpr u8 DP_DS_PORT_TYPE_WIRELESS = 6;
inline constexpr u8 DP_DS_NON_EDID_MASK = 0xf0;
inline constexpr u8 DP_DS_HDMI_YCBCR420_PASS_THROUGH = 0x04;
inline constexpr u8 DP_DS_HDMI_YCBCR444_TO_420_CONV = 0x10;

// Link status bits.
inline constexpr u8 DP_LANE_CR_DONE = 0x1;
inline constexpr u8 DP_LANE_CHANNEL_EQ_DONE = 0x2;
inline constexpr u8 DP_LANE_SYMBOL_LOCKED = 0x4;
inline constexpr u8 DP_INTERLANE_ALIGN_DONE = 0x1;

// Link settings and training: lane count, training pattern and lane bytes.
inline constexpr u8 DP_LANE_COUNT_MASK = 0x1f;
inline constexpr u8 DP_TRAINING_PATTERN_DISABLE = 0;
inline constexpr u8 DP_TRAINING_PATTERN_1 = 1;
inline constexpr u8 DP_TRAINING_PATTERN_2 = 2;
inline constexpr u8 DP_TRAINING_PATTERN_3 = 3;
inline constexpr u8 DP_TRAINING_PATTERN_4 = 7;
inline constexpr u8 DP_TRAINING_PATTERN_MASK = 0x0f;
inline constexpr u8 DP_LINK_SCRAMBLING_DISABLE = 0x20;
inline constexpr u8 DP_TRAIN_VOLTAGE_SWING_MASK = 0x03;
inline constexpr u8 DP_TRAIN_MAX_SWING_REACHED = 0x04;
inline constexpr u8 DP_TRAIN_PRE_EMPHASIS_MASK = 0x18;
inline constexpr int DP_TRAIN_PRE_EMPHASIS_SHIFT = 3;
inline constexpr u8 DP_TRAIN_MAX_PRE_EMPHASIS_REACHED = 0x20;

// Subconnector values of the DRM core's enumeration.
inline constexpr int DRM_MODE_SUBCONNECTOR_Unknown = 0;
inline constexpr int DRM_MODE_SUBCONNECTOR_VGA = 1;
inline constexpr int DRM_MODE_SUBCONNECTOR_DVID = 3;
inline constexpr int DRM_MODE_SUBCONNECTOR_DisplayPort = 10;
inline constexpr int DRM_MODE_SUBCONNECTOR_HDMIA = 11;
inline constexpr int DRM_MODE_SUBCONNECTOR_Native = 15;
inline constexpr int DRM_MODE_SUBCONNECTOR_Wireless = 18;

// --- AUX channel -------------------------------------------------------------

// Request codes: the AUX command nibble.
inline constexpr u8 DP_AUX_I2C_WRITE = 0x0;
inline constexpr u8 DP_AUX_I2C_READ = 0x1;
inline constexpr u8 DP_AUX_I2C_WRITE_STATUS_UPDATE = 0x2;
inline constexpr u8 DP_AUX_I2C_MOT = 0x4;
inline constexpr u8 DP_AUX_NATIVE_WRITE = 0x8;
inline constexpr u8 DP_AUX_NATIVE_READ = 0x9;

// Reply codes: the native reply in bits 1:0, the I2C reply in bits 3:2.
inline constexpr u8 DP_AUX_NATIVE_REPLY_ACK = 0x0;
inline constexpr u8 DP_AUX_NATIVE_REPLY_NACK = 0x1;
inline constexpr u8 DP_AUX_NATIVE_REPLY_DEFER = 0x2;
inline constexpr u8 DP_AUX_NATIVE_REPLY_MASK = 0x3;
inline constexpr u8 DP_AUX_I2C_REPLY_ACK = 0x0;
inline constexpr u8 DP_AUX_I2C_REPLY_NACK = 0x4;
inline constexpr u8 DP_AUX_I2C_REPLY_DEFER = 0x8;
inline constexpr u8 DP_AUX_I2C_REPLY_MASK = 0xc;

inline constexpr int DP_AUX_MAX_PAYLOAD_BYTES = 16;

struct drm_dp_aux;

struct drm_dp_aux_msg {
  u32 address;  // 20-bit DPCD address, or the 7-bit I2C address
  u8 request;
  u8 reply;
  void* buffer;
  size_t size;  // 0: an address-only I2C transaction
};

struct drm_dp_aux_cec {
  mutex lock;  // "&aux->cec.lock"
};

struct drm_dp_aux {
  const char* name;  // in every log line and as the adapter's name; may be null
  i2c_adapter ddc;   // the I2C-over-AUX bus
  device* dev;       // the adapter's parent; its name stands in for a null name
  drm_device* drm_dev;
  drm_crtc* crtc;    // whose test CRC the CRC work reads
  mutex hw_mutex;    // "&aux->hw_mutex": one DPCD access, or a whole I2C transfer
  work_struct crc_work;
  u8 crc_count;      // the last test count seen in the sink's CRC counter
  // One AUX transaction: stores the reply code in msg->reply and returns the
  // data bytes moved (short with ACK: partial) or a negative error (-16 busy,
  // -110 timed out, anything else ends the operation).  Called with hw_mutex
  // held; may sleep.
  ssize_t (*transfer)(drm_dp_aux* aux, drm_dp_aux_msg* msg);
  u32 i2c_nack_count;   // hw_mutex
  u32 i2c_defer_count;  // hw_mutex
  drm_dp_aux_cec cec;
  bool is_remote;       // an MST port's channel: DPCD goes as sideband messages
};

// "orvdrm.dp_aux_i2c_transfer_size" (default 16, used clamped to 1..16 and
// stored back clamped by every I2C transfer) and "orvdrm.dp_aux_i2c_speed_khz"
// (default 10).
extern int dp_aux_i2c_transfer_size;
extern int dp_aux_i2c_speed_khz;

extern const i2c_algorithm drm_dp_i2c_algo;
extern const i2c_lock_operations drm_dp_i2c_lock_ops;

void drm_dp_aux_init(drm_dp_aux* aux);
void drm_dp_remote_aux_init(drm_dp_aux* aux);
[[nodiscard]] int drm_dp_aux_register(drm_dp_aux* aux);
void drm_dp_aux_unregister(drm_dp_aux* aux);

// Bytes moved or a negative error; may sleep (thread context).
ssize_t drm_dp_dpcd_read(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size);
ssize_t drm_dp_dpcd_write(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size);
inline ssize_t drm_dp_dpcd_readb(drm_dp_aux* aux, unsigned int offset, u8* value) {
  return drm_dp_dpcd_read(aux, offset, value, 1);
}
inline ssize_t drm_dp_dpcd_writeb(drm_dp_aux* aux, unsigned int offset, u8 value) {
  return drm_dp_dpcd_write(aux, offset, &value, 1);
}

int drm_dp_i2c_xfer(i2c_adapter* adapter, i2c_msg* msgs, int num);
u32 drm_dp_i2c_functionality(i2c_adapter* adapter);

// Sink CRC: 0, -11 when the sink has no new CRC, or a read error.
int drm_dp_aux_get_crc(drm_dp_aux* aux, u8* crc);
// Start and stop the sink's test CRC and the work that reads it for crtc.
[[nodiscard]] int drm_dp_start_crc(drm_dp_aux* aux, drm_crtc* crtc);
[[nodiscard]] int drm_dp_stop_crc(drm_dp_aux* aux);

// The remote DPCD access of an MST port's channel; provided with the MST
// topology manager.
ssize_t drm_dp_mst_dpcd_read(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size);
ssize_t drm_dp_mst_dpcd_write(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size);

// --- DPCD helpers ------------------------------------------------------------

// Quirk bits of a descriptor.
enum drm_dp_quirk : int {
  dp_quirk_constant_n = 0,
  dp_quirk_no_psr = 1,
  dp_quirk_no_sink_count = 2,
  dp_quirk_dsc_without_virtual_dpcd = 3,
  dp_quirk_force_dpcd_backlight = 4,
};

// A sink or branch descriptor: the first 12 bytes are the DPCD layout.
struct drm_dp_desc {
  u8 oui[3];
  char device_id[6];  // text without terminator
  u8 hw_rev;          // major in bits 7:4, minor in bits 3:0
  u8 sw_major_rev;
  u8 sw_minor_rev;
  u32 quirks;         // bits of drm_dp_quirk
};
static_assert(__builtin_offsetof(drm_dp_desc, hw_rev) == 9);
static_assert(__builtin_offsetof(drm_dp_desc, sw_minor_rev) == 11);
inline bool drm_dp_has_quirk(const drm_dp_desc* desc, drm_dp_quirk quirk) { return desc->quirks & (1u << quirk); }

struct drm_dp_phy_test_params {
  int link_rate;  // kHz
  u8 num_lanes;
  u8 phy_pattern;
  u8 hbr2_reset[2];
  u8 custom80[10];
  bool enhanced_frame_cap;
};

struct drm_dp_vsc_sdp {
  u8 sdp_type;
  u8 revision;
  u8 length;
  int pixelformat;
  int colorimetry;
  int bpc;
  int dynamic_range;
  int content_type;
};

// Decoding without AUX traffic.
bool drm_dp_channel_eq_done(const u8 link_status[DP_LINK_STATUS_SIZE], int lane_count);
bool drm_dp_clock_recovery_done(const u8 link_status[DP_LINK_STATUS_SIZE], int lane_count);
u8 drm_dp_adjust_request_voltage(const u8 link_status[DP_LINK_STATUS_SIZE], int lane);
u8 drm_dp_adjust_request_pre_emphasis(const u8 link_status[DP_LINK_STATUS_SIZE], int lane);
// The block must reach DPCD 0x20C (11 bytes from 0x202).
u8 drm_dp_adjust_request_post_cursor(const u8 link_status[11], unsigned int lane);
u8 drm_dp_link_rate_to_code(int link_rate);
int drm_dp_link_rate_code_to_khz(u8 link_bw);

bool drm_dp_downstream_is_type(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], u8 type);
bool drm_dp_downstream_is_tmds(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid);
int drm_dp_downstream_max_dotclock(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
int drm_dp_downstream_max_tmds_clock(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid);
int drm_dp_downstream_min_tmds_clock(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid);
int drm_dp_downstream_max_bpc(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4], const edid* edid);
bool drm_dp_downstream_420_passthrough(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
bool drm_dp_downstream_444_to_420_conversion(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
bool drm_dp_downstream_rgb_to_ycbcr_conversion(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4],
                                               u8 color_spc);
int drm_dp_subconnector_type(const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
// The CEA mode a downstream port without EDID announces, duplicated for dev;
// none for other ports or announcements.
drm_display_mode* drm_dp_downstream_mode(drm_device* dev, const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
// Stores the connector's "subconnector" value: the downstream type while
// connected, else Unknown.
void drm_dp_set_subconnector_property(drm_connector* connector, drm_connector_status status,
                                      const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4]);
bool drm_dp_read_sink_count_cap(const drm_connector* connector, const u8 dpcd[DP_RECEIVER_CAP_SIZE],
                                const drm_dp_desc* desc);
int drm_dp_psr_setup_time(const u8 psr_cap[2]);
u8 drm_dp_dsc_sink_max_slice_count(const u8 dsc_dpcd[DP_DSC_RECEIVER_CAP_SIZE], bool is_edp);
u8 drm_dp_dsc_sink_line_buf_depth(const u8 dsc_dpcd[DP_DSC_RECEIVER_CAP_SIZE]);
int drm_dp_dsc_sink_supported_input_bpcs(const u8 dsc_dpcd[DP_DSC_RECEIVER_CAP_SIZE], u8 dsc_bpc[3]);
int drm_dp_lttpr_count(const u8 caps[DP_LTTPR_COMMON_CAP_SIZE]);
int drm_dp_lttpr_max_link_rate(const u8 caps[DP_LTTPR_COMMON_CAP_SIZE]);
int drm_dp_lttpr_max_lane_count(const u8 caps[DP_LTTPR_COMMON_CAP_SIZE]);
bool drm_dp_lttpr_voltage_swing_level_3_supported(const u8 caps[DP_LTTPR_PHY_CAP_SIZE]);
bool drm_dp_lttpr_pre_emphasis_level_3_supported(const u8 caps[DP_LTTPR_PHY_CAP_SIZE]);

// With AUX traffic (thread context, may sleep).
int drm_dp_read_link_status(drm_dp_aux* aux, u8 status[DP_LINK_STATUS_SIZE]);
int drm_dp_read_phy_link_status(drm_dp_aux* aux, int dp_phy, u8 link_status[DP_LINK_STATUS_SIZE]);
// Training delays: sleep as long as the sink (or repeater) asks.
void drm_dp_link_train_cr_delay(const drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE]);
void drm_dp_link_train_channel_eq_delay(const drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE]);
void drm_dp_lttpr_link_train_cr_delay();
void drm_dp_lttpr_link_train_channel_eq_delay(const drm_dp_aux* aux, const u8 caps[DP_LTTPR_PHY_CAP_SIZE]);
[[nodiscard]] int drm_dp_read_dpcd_caps(drm_dp_aux* aux, u8 dpcd[DP_RECEIVER_CAP_SIZE]);
[[nodiscard]] int drm_dp_read_downstream_info(drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE],
                                              u8 downstream_ports[DP_MAX_DOWNSTREAM_PORTS]);
[[nodiscard]] int drm_dp_downstream_id(drm_dp_aux* aux, char id[6]);
[[nodiscard]] int drm_dp_read_desc(drm_dp_aux* aux, drm_dp_desc* desc, bool is_branch);
[[nodiscard]] int drm_dp_read_sink_count(drm_dp_aux* aux);
bool drm_dp_send_edid_checksum(drm_dp_aux* aux, u8 real_edid_checksum);
int drm_dp_read_lttpr_common_caps(drm_dp_aux* aux, u8 caps[DP_LTTPR_COMMON_CAP_SIZE]);
int drm_dp_read_lttpr_phy_caps(drm_dp_aux* aux, int dp_phy, u8 caps[DP_LTTPR_PHY_CAP_SIZE]);
[[nodiscard]] int drm_dp_get_phy_test_pattern(drm_dp_aux* aux, drm_dp_phy_test_params* data);
[[nodiscard]] int drm_dp_set_phy_test_pattern(drm_dp_aux* aux, const drm_dp_phy_test_params* data, u8 dp_rev);
void drm_dp_downstream_debug(seq_file* m, const u8 dpcd[DP_RECEIVER_CAP_SIZE], const u8 port_cap[4],
                             const edid* edid, drm_dp_aux* aux);
void drm_dp_vsc_sdp_log(const char* level, const device* dev, const drm_dp_vsc_sdp* vsc);

}  // namespace orv

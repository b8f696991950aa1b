// Display Core types shared by sinks, links and streams: the output signal,
// the connection type of a link, the EDID record and its parsed
// capabilities, per-panel quirks and the audio description a stream carries.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct dc_context;

// The output signal; a value holds exactly one bit, and an encoder's
// output-signal mask is a set of these bits.
enum signal_type : u32 {
  SIGNAL_TYPE_NONE = 0,
  SIGNAL_TYPE_DVI_SINGLE_LINK = 1u << 0,
  SIGNAL_TYPE_DVI_DUAL_LINK = 1u << 1,
  SIGNAL_TYPE_HDMI_TYPE_A = 1u << 2,
  SIGNAL_TYPE_LVDS = 1u << 3,
  SIGNAL_TYPE_RGB = 1u << 4,
  SIGNAL_TYPE_DISPLAY_PORT = 1u << 5,
  SIGNAL_TYPE_DISPLAY_PORT_MST = 1u << 6,
  SIGNAL_TYPE_EDP = 1u << 7,
  SIGNAL_TYPE_VIRTUAL = 1u << 9,
};

// Signal classes.
inline bool dc_is_dvi_signal(signal_type s) {
  return s == SIGNAL_TYPE_DVI_SINGLE_LINK || s == SIGNAL_TYPE_DVI_DUAL_LINK;
}
inline bool dc_is_hdmi_signal(signal_type s) { return s == SIGNAL_TYPE_HDMI_TYPE_A; }
inline bool dc_is_dp_signal(signal_type s) {
  return s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_DISPLAY_PORT_MST || s == SIGNAL_TYPE_EDP;
}
inline bool dc_is_dp_sst_signal(signal_type s) { return s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_EDP; }
inline bool dc_is_embedded_signal(signal_type s) { return s == SIGNAL_TYPE_LVDS || s == SIGNAL_TYPE_EDP; }
inline bool dc_is_virtual_signal(signal_type s) { return s == SIGNAL_TYPE_VIRTUAL; }

// What detection found on a link.
enum dc_connection_type : u32 {
  dc_connection_none = 0,
  dc_connection_single = 1,
  dc_connection_mst_branch = 2,
  dc_connection_sst_branch = 3,
};

inline constexpr u32 DC_EDID_BLOCK_SIZE = 128;
inline constexpr u32 DC_MAX_EDID_BUFFER_SIZE = 2048;  // 16 blocks
inline constexpr u32 DC_MAX_AUDIO_DESC_COUNT = 16;
inline constexpr u32 AUDIO_INFO_DISPLAY_NAME_SIZE_IN_CHARS = 20;
inline constexpr u32 EDID_DISPLAY_NAME_MAX_CHARS = 13;

// What reading or parsing an EDID found.
enum dc_edid_status : u32 {
  EDID_OK = 0,
  EDID_BAD_INPUT = 1,
  EDID_NO_RESPONSE = 2,
  EDID_BAD_CHECKSUM = 3,
  EDID_THE_SAME = 4,  // the EDID read equals the one held before
};

// The raw EDID as read.
struct dc_edid {
  u32 length;
  u8 raw_edid[DC_MAX_EDID_BUFFER_SIZE];
};

// One short audio descriptor of the EDID.
struct dc_cea_audio_mode {
  u8 format_code;    // CEA-861 audio format code
  u8 channel_count;
  u8 sample_rate;    // bit set of sample rates
  u8 sample_size;    // bit set of sample sizes (LPCM), else the third byte
};

// Per-panel quirks set by the display manager.
struct dc_panel_patch {
  u32 dppowerup_delay;
  u32 extra_t12_ms;
  u32 extra_delay_backlight_off;  // ms added after the backlight is off
  u32 extra_t7_ms;                // ms added after the eDP receiver-ready wait
  u32 skip_scdc_overwrite;
  u32 delay_ignore_msa;           // ms slept after unblanking
  u32 disable_fec;
  u32 extra_t3_ms;
  u32 max_dsc_target_bpp_limit;
  u32 skip_avmute;
};
static_assert(sizeof(dc_panel_patch) == 40);

// What a sink's EDID says.
struct dc_edid_caps {
  u16 manufacturer_id;
  u16 product_id;
  u32 serial_number;
  u8 manufacture_week;
  u8 manufacture_year;
  u8 display_name[AUDIO_INFO_DISPLAY_NAME_SIZE_IN_CHARS];  // zero-terminated, at most 13 characters
  u8 speaker_flags;
  u32 audio_mode_count;  // at most DC_MAX_AUDIO_DESC_COUNT
  dc_cea_audio_mode audio_modes[DC_MAX_AUDIO_DESC_COUNT];
  u32 audio_latency;
  u32 video_latency;
  u8 qs_bit;
  u8 qy_bit;
  bool lte_340mcsc_scramble;
  bool edid_hdmi;        // the EDID has an HDMI vendor block
  bool hdr_supported;
  dc_panel_patch panel_patch;
  u32 max_tmds_clk_mhz;  // 0 = not given
};

// The container id of a sink; its two port-id words feed the stream's audio
// information.
struct dc_container_id {
  u8 guid[16];
  u32 port_id[2];
  u16 manufacturer_name;
  u16 product_code;
};

// What creating a sink takes.
struct dc_sink_init_data {
  signal_type sink_signal;
  dc_link* link;
  u32 dongle_max_pix_clk;  // kHz
  bool converter_disable_audio;
};

// One audio mode of a stream.
struct audio_mode {
  u32 format_code;
  u8 channel_count;
  u8 sample_rates;
  u8 sample_size;
};

// The audio description a stream carries to its audio endpoint.
struct audio_info {
  u32 speaker_flags;  // layout of the first byte of the speaker allocation block
  u32 video_latency;
  u32 audio_latency;
  u8 display_name[AUDIO_INFO_DISPLAY_NAME_SIZE_IN_CHARS];
  u32 manufacture_id;
  u32 product_id;
  u32 port_id[2];
  u32 mode_count;
  audio_mode modes[DC_MAX_AUDIO_DESC_COUNT];
};

// The port ids a stream's audio information carries when its sink has no
// container id.
inline constexpr u32 DC_DEFAULT_AUDIO_PORT_ID0 = 0x5558859E;
inline constexpr u32 DC_DEFAULT_AUDIO_PORT_ID1 = 0x0D989449;

// Stereo views of a stream.
enum view_3d_format : u32 {
  VIEW_3D_FORMAT_NONE = 0,
  VIEW_3D_FORMAT_FRAME_SEQUENTIAL = 1,
  VIEW_3D_FORMAT_SIDE_BY_SIDE = 2,
  VIEW_3D_FORMAT_TOP_AND_BOTTOM = 3,
};

// The dynamic-metadata attributes of a stream.
struct dc_dmdata_attributes {
  u32 dmdata_mode;
  u32 dmdata_size;
  u32 dmdata_repeat;
  u32 dmdata_updated;
  u64 address;  // GPU address of the hardware-mode metadata block
  u32 dmdata_qos_mode;
  u32 dmdata_qos_level;
  u32 dmdata_dl_delta;
  u32* dmdata_sw_data;
};

// Power states of the whole display engine.
enum dc_acpi_cm_power_state : u32 {
  DC_ACPI_CM_POWER_STATE_D0 = 1,
  DC_ACPI_CM_POWER_STATE_D1 = 2,
  DC_ACPI_CM_POWER_STATE_D2 = 4,
  DC_ACPI_CM_POWER_STATE_D3 = 8,
};

}  // namespace orv

// What a sink can take, as its EDID tells: image size, colour depth and
// formats, HDMI and HDMI 2.x capabilities, YCbCr 4:2:0 per VIC, refresh
// range; and the other EDID-derived records a connector keeps (HDR sink
// metadata, audio/video latencies, tiles).  Filled while probing, under the
// mode-configuration mutex.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// `drm_display_info::color_formats` bits.
inline constexpr u32 DRM_COLOR_FORMAT_RGB444 = 0x1;
inline constexpr u32 DRM_COLOR_FORMAT_YCBCR444 = 0x2;
inline constexpr u32 DRM_COLOR_FORMAT_YCBCR422 = 0x4;
inline constexpr u32 DRM_COLOR_FORMAT_YCBCR420 = 0x8;

// Deep-colour masks (`hdmi_rgb444_dc_modes`, `hdmi_ycbcr444_dc_modes`).
inline constexpr u8 DRM_EDID_HDMI_DC_30 = 0x10;
inline constexpr u8 DRM_EDID_HDMI_DC_36 = 0x20;
inline constexpr u8 DRM_EDID_HDMI_DC_48 = 0x40;

enum subpixel_order : u32 {
  SubPixelUnknown = 0,
  SubPixelHorizontalRGB,
  SubPixelHorizontalBGR,
  SubPixelVerticalRGB,
  SubPixelVerticalBGR,
  SubPixelNone,
};

struct drm_scdc {
  bool supported;
  bool read_request;
  struct {
    bool supported;
    bool low_rates;
  } scrambling;
};

struct drm_hdmi_dsc_cap {
  bool v_1p2;
  bool native_420;
  bool all_bpp;
  u8 bpc_supported;
  u8 max_slices;
  s32 clk_per_slice;  // MHz
  u8 max_lanes;
  u8 max_frl_rate_per_lane;  // Gbit/s
  u8 total_chunk_kbytes;
};

struct drm_hdmi_info {
  drm_scdc scdc;
  // VICs that may only be driven as YCbCr 4:2:0, and those that may also be.
  unsigned long y420_vdb_modes[256 / (8 * sizeof(unsigned long))];
  unsigned long y420_cmdb_modes[256 / (8 * sizeof(unsigned long))];
  u64 y420_cmdb_map;  // bit i: the i-th short video descriptor may also be 4:2:0
  u8 y420_dc_modes;
  u8 max_frl_rate_per_lane;  // Gbit/s
  u8 max_lanes;
  drm_hdmi_dsc_cap dsc_cap;
};

struct drm_monitor_range_info {
  u8 min_vfreq;  // Hz
  u8 max_vfreq;
};

struct drm_display_info {
  u32 width_mm, height_mm;  // maximum image size, mm
  u32 bpc;                  // bits per colour component, 0 unknown
  enum subpixel_order subpixel_order;
  s32 panel_orientation;
  u32 color_formats;
  const u32* bus_formats;
  u32 num_bus_formats;
  u32 bus_flags;
  s32 max_tmds_clock;  // kHz
  bool dvi_dual;
  bool is_hdmi;
  bool has_hdmi_infoframe;
  bool rgb_quant_range_selectable;
  u8 hdmi_rgb444_dc_modes;
  u8 hdmi_ycbcr444_dc_modes;
  u8 cea_rev;
  drm_hdmi_info hdmi;
  bool non_desktop;
  drm_monitor_range_info monitor_range;
};

// HDR static metadata of a sink (raw EDID codes).
struct hdr_static_metadata {
  u8 eotf;
  u8 metadata_type;
  u16 max_cll;
  u16 max_fall;
  u16 min_cll;
};

struct hdr_sink_metadata {
  u32 metadata_type;
  hdr_static_metadata hdmi_type1;
};

}  // namespace orv

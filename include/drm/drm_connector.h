// The DRM connector, in the least form the display-mode helpers need until
// the DRM core lands: its device, type, mode lists and command-line mode.  The
// DRM core replaces this record with its own (same member names).
#pragma once

#include "include/drm/drm_display_info.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/list.h"

namespace orv {

// Connector type codes.
inline constexpr int DRM_MODE_CONNECTOR_Unknown = 0;
inline constexpr int DRM_MODE_CONNECTOR_VGA = 1;
inline constexpr int DRM_MODE_CONNECTOR_DVII = 2;
inline constexpr int DRM_MODE_CONNECTOR_DVID = 3;
inline constexpr int DRM_MODE_CONNECTOR_DVIA = 4;
inline constexpr int DRM_MODE_CONNECTOR_DisplayPort = 10;
inline constexpr int DRM_MODE_CONNECTOR_HDMIA = 11;
inline constexpr int DRM_MODE_CONNECTOR_HDMIB = 12;
inline constexpr int DRM_MODE_CONNECTOR_eDP = 14;

struct drm_connector {
  drm_device* dev;
  const char* name;
  int connector_type;
  list_head modes;         // validated modes; mode-configuration mutex
  list_head probed_modes;  // modes of the last probe; mode-configuration mutex
  drm_cmdline_mode cmdline_mode;
  drm_connector_force force;
  bool ycbcr_420_allowed;
  // EDID reading: whether the last EDID read needed a repair, the checksum
  // its last block should have carried, and counts of bad and all-zero EDIDs.
  bool edid_corrupt;
  u8 real_edid_checksum;
  int bad_edid_counter;
  int null_edid_counter;
  // What the EDID says of the sink (EDID parsing fills these).
  drm_display_info display_info;
  u8 eld[128];  // the audio description for the audio side
  bool latency_present[2];  // progressive, interlaced
  s32 video_latency[2];
  s32 audio_latency[2];
  struct hdr_sink_metadata hdr_sink_metadata;
  // Tiled display: where this connector's tile sits.
  bool has_tile;
  bool tile_is_single_monitor;
  u8 num_h_tile, num_v_tile;
  u8 tile_h_loc, tile_v_loc;
  u16 tile_h_size, tile_v_size;
};

}  // namespace orv

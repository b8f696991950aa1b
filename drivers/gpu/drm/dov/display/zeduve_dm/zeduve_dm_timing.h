// The display manager's translation of a DRM mode into a Display Core
// timing: pixel encoding, colour depth, CEA and HDMI video codes, sync
// polarities and output colour space; the placement of the source picture
// in the output (scaling mode and underscan); the HDR static-metadata packet.
// Plain integer code; the caller holds the mode-setting locks of the
// objects it passes.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_crtc_timing;
struct dc_info_packet;
struct dc_stream_state;
struct drm_connector;
struct drm_connector_state;
struct drm_display_info;
struct drm_display_mode;

// What the timing code reads and keeps of a display-manager connector.
struct dm_timing_connector {
  drm_connector* base;                  // display information and mode lists
  bool force_yuv420_output;             // set while a stream is retried in 4:2:0
  drm_display_mode* zuvedaza_vid_base;  // the connector's cached highest-refresh mode
};

// The scaling and underscan settings of a display-manager connector state.
struct dm_timing_scaling {
  int scaling;  // DRM_MODE_SCALE_*: 0 none, 1 full, 2 centre, 3 full aspect
  u8 underscan_vborder;
  u8 underscan_hborder;
  bool underscan_enable;
};

// Fills the stream's timing and output colour space from the mode.  With
// an old stream (the refresh rate stays) its VIC and sync polarities are
// kept.  requested_bpc 0 takes the sink's depth.
void dm_fill_stream_timing_from_mode(dc_stream_state* stream, const drm_display_mode* mode,
                                     const dm_timing_connector* connector, const drm_connector_state* con_state,
                                     const dc_stream_state* old_stream, int requested_bpc);

// The colour-depth code of the sink for the encoding, limited to the
// requested bits per component (0: no limit).
u32 dm_color_depth_from_display_info(const drm_connector* connector, bool is_y420, int requested_bpc);

// Lowers the timing's colour depth until the TMDS clock fits the sink;
// false when no depth fits.
bool dm_fit_hdmi_color_depth(dc_crtc_timing* timing, const drm_display_info* info);

// The stream's source and destination rectangles from the mode and the
// connector state's scaling and underscan (none: the full output).
void dm_update_stream_scaling(const drm_display_mode* mode, const dm_timing_scaling* dm_state,
                              dc_stream_state* stream);

// The connector's highest-refresh mode of its preferred size, cached in
// zuvedaza_vid_base; none when the connector has no modes.
const drm_display_mode* dm_find_highest_refresh_mode(const dm_timing_connector* connector, bool use_probed_modes);

// Whether the mode is the highest-refresh mode of the native size, or a
// variant of it with a longer vertical front porch.
bool dm_is_zuvedaza_video_mode(const drm_display_mode* mode, const dm_timing_connector* connector);

// The HDR static-metadata packet of the connector state: 0 with the packet
// invalid when the state carries no metadata, 0 with it valid when built,
// or a negative error number.
int fill_hdr_info_packet(const drm_connector_state* state, dc_info_packet* out);

}  // namespace orv

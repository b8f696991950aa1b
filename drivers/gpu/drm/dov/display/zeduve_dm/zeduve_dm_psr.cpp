// Panel self-refresh helpers of the display manager.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_psr.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// DPCD of the sink's PSR capability: version, then capability bits.
constexpr u32 PSR_CAPS_DPCD_ADDRESS = 0x070;

// What the panel needs of the source around PSR.
constexpr u32 PSR_RFB_SETUP_TIME = 0x37;
constexpr u32 PSR_SDP_TRANSMIT_LINE_NUM_DEADLINE = 0x20;

// Unchanged screen before PSR is entered, and the frame count of a timing
// whose rate cannot be computed.
constexpr u64 PSR_STATIC_SCREEN_US = 30000;
constexpr u32 PSR_DEFAULT_STATIC_FRAMES = 2;

}  // namespace

bool zeduve_dm_set_psr_caps(dc_link* link) {
  if (!link) return false;
  if (link->connector_signal != SIGNAL_TYPE_EDP || link->type == dc_connection_none) {
    link->psr_settings.psr_feature_enabled = false;
    return false;
  }
  u8 dpcd_data[2] = {};
  if (!dm_helpers_dp_read_dpcd(link->ctx, link, PSR_CAPS_DPCD_ADDRESS, dpcd_data, sizeof(dpcd_data))) return false;

  link->dpcd_caps.psr_caps.psr_version = dpcd_data[0];
  if (dpcd_data[0] == 0) {
    link->psr_settings.psr_version = DC_PSR_VERSION_UNSUPPORTED;
    link->psr_settings.psr_feature_enabled = false;
  } else {
    link->psr_settings.psr_version = DC_PSR_VERSION_1;
    link->psr_settings.psr_feature_enabled = true;
  }
  printk("\0016[drm] PSR support:%d\n", link->psr_settings.psr_feature_enabled ? 1 : 0);
  return true;
}

bool zeduve_dm_link_setup_psr(dc_stream_state* stream) {
  if (!stream || !stream->link) return false;
  dc_link* link = stream->link;
  bool ret = false;
  if (link->psr_settings.psr_version != DC_PSR_VERSION_UNSUPPORTED) {
    psr_config psr_config = {};
    psr_config.psr_version = link->psr_settings.psr_version;
    psr_config.psr_frame_capture_indication_req = false;
    psr_config.psr_rfb_setup_time = PSR_RFB_SETUP_TIME;
    psr_config.psr_sdp_transmit_line_num_deadline = PSR_SDP_TRANSMIT_LINE_NUM_DEADLINE;
    psr_config.allow_smu_optimizations = false;
    psr_config.psr_exit_link_training_required = false;
    psr_setup psr_context = {};
    ret = dc_link_setup_psr(link, stream, &psr_config, &psr_context);
  }
  DRM_DEBUG_DRIVER("PSR link: %d\n", link->psr_settings.psr_feature_enabled ? 1 : 0);
  return ret;
}

u32 zeduve_dm_psr_static_frames(const dc_stream_state* stream) {
  const dc_crtc_timing& timing = stream->timing;
  // A timing without totals has no rate (rather than a division by zero).
  if (!timing.v_total || !timing.h_total) return PSR_DEFAULT_STATIC_FRAMES;
  const u64 vsync_rate_hz = static_cast<u64>(timing.pix_clk_100hz) * 100 / timing.v_total / timing.h_total;
  if (!vsync_rate_hz) return PSR_DEFAULT_STATIC_FRAMES;
  // A frame shorter than a microsecond is no real timing either.
  const u64 frame_time_us = 1000000 / vsync_rate_hz;
  if (!frame_time_us) return PSR_DEFAULT_STATIC_FRAMES;
  return static_cast<u32>(PSR_STATIC_SCREEN_US / frame_time_us + 1);
}

bool zeduve_dm_psr_enable(dc_stream_state* stream) {
  DRM_DEBUG_DRIVER("Enabling psr...\n");
  dc_link* link = stream->link;

  // Any change on the screen restarts the count of static frames.
  dc_static_screen_params params = {};
  params.triggers.cursor_update = true;
  params.triggers.overlay_update = true;
  params.triggers.surface_update = true;
  params.num_frames = zeduve_dm_psr_static_frames(stream);
  dc_stream_state* streams[1] = {stream};
  dc_stream_set_static_screen_params(link->dc, streams, 1, &params);

  return dc_link_set_psr_allow_active(link, true, false, false);
}

bool zeduve_dm_psr_disable(dc_stream_state* stream) {
  DRM_DEBUG_DRIVER("Disabling psr...\n");
  return dc_link_set_psr_allow_active(stream->link, false, true, false);
}

bool zeduve_dm_psr_disable_all(zeduve_display_manager* dm) {
  DRM_DEBUG_DRIVER("Disabling psr if psr is enabled on any stream\n");
  return dc_set_psr_allow_active(dm->dc, false);
}

}  // namespace orv

// Stand-ins until their blocks land: the display manager's hot-plug
// handling, atomic check and commit, colour, MST glue, panel
// capabilities, suspend and resume.  Each does the least harmless thing: no
// connector handler is registered, and a transaction that would light a CRTC is refused
// (nothing could carry its stream), so no request is answered as done
// while nothing happened.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/backlight.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

// --- Hot-plug handling and DMUB notifications ---

void dmub_aux_setconfig_callback(zeduve_device*, dmub_notification*) {}

// --- Atomic check and commit ---

// Disables pass; anything that would enable a CRTC is refused.
int zeduve_dm_atomic_check(drm_device* dev, drm_atomic_state* state) {
  const int r = drm_atomic_helper_check(dev, state);
  if (r) return r;
  for (int i = 0; i < dev->mode_config.num_crtc; ++i) {
    const drm_crtc_state* new_state = state->crtcs[i].ptr ? state->crtcs[i].new_state : nullptr;
    if (new_state && (new_state->enable || new_state->event)) {
      DRM_DEBUG_ATOMIC("DM: no stream can be committed yet\n");
      return -EINVAL;
    }
  }
  return 0;
}
void zeduve_dm_atomic_commit_tail(drm_atomic_state* state) {
  drm_atomic_helper_commit_hw_done(state);
  drm_atomic_helper_cleanup_planes(state->dev, state);
}
int dm_crtc_helper_atomic_check(drm_crtc*, drm_atomic_state*) { return 0; }
int dm_plane_helper_prepare_fb(drm_plane*, drm_plane_state*) { return 0; }
void dm_plane_helper_cleanup_fb(drm_plane*, drm_plane_state*) {}
int dm_plane_atomic_check(drm_plane*, drm_atomic_state*) { return 0; }
void dm_plane_atomic_async_update(drm_plane*, drm_atomic_state*) {}
drm_mode_status zeduve_dm_connector_mode_valid(drm_connector*, drm_display_mode*) { return MODE_OK; }
int zeduve_dm_connector_atomic_check(drm_connector*, drm_atomic_state*) { return 0; }
void dm_enable_per_frame_crtc_master_sync(dc_state*) {}

// --- Colour, MST glue, panel capabilities ---

int dm_init_color_module(void) { return 0; }
void dm_create_mst_encoders(zeduve_device*) {}
void dm_init_dp_connector_aux(zeduve_display_manager*, zeduve_dm_connector*, int) {}
int dm_encoder_helper_atomic_check(drm_encoder*, drm_crtc_state*, drm_connector_state*) { return 0; }
void zeduve_dm_update_zuvedaza_caps(drm_connector*, const void*) {}
bool zeduve_dm_set_psr_caps(dc_link*) { return false; }
// The level is kept as asked; nothing programs the panel yet.
int zeduve_dm_backlight_update_status(backlight_device*) { return 0; }
int zeduve_dm_backlight_get_brightness(backlight_device* bd) { return bd->props.brightness; }

}  // namespace orv

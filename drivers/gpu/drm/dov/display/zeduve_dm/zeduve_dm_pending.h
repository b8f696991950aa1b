// Calls of the display manager into work that is not in the tree yet:
// hot-plug handling, atomic check and commit, colour,
// MST glue, panel capabilities, suspend and resume.  Their stand-ins are in
// dc/core/dc_pending_dm_start.cpp; each declaration moves to its owner's
// header when that work lands.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct dc;
struct dc_link;
struct dc_state;
struct backlight_device;
struct dc_stream_state;


// Hot-plug handling and DMUB notifications.
void dmub_aux_setconfig_callback(zeduve_device* adev, dmub_notification* notify);

// Panel self-refresh: the Display Core's flag.
bool zeduve_dm_psr_enable(dc_stream_state* stream);
bool zeduve_dm_psr_disable(dc_stream_state* stream);

// Atomic check and commit.
int zeduve_dm_atomic_check(drm_device* dev, drm_atomic_state* state);
void zeduve_dm_atomic_commit_tail(drm_atomic_state* state);
int dm_crtc_helper_atomic_check(drm_crtc* crtc, drm_atomic_state* state);
int dm_plane_helper_prepare_fb(drm_plane* plane, drm_plane_state* new_state);
void dm_plane_helper_cleanup_fb(drm_plane* plane, drm_plane_state* old_state);
int dm_plane_atomic_check(drm_plane* plane, drm_atomic_state* state);
void dm_plane_atomic_async_update(drm_plane* plane, drm_atomic_state* state);
drm_mode_status zeduve_dm_connector_mode_valid(drm_connector* connector, drm_display_mode* mode);
int zeduve_dm_connector_atomic_check(drm_connector* connector, drm_atomic_state* state);
void dm_enable_per_frame_crtc_master_sync(dc_state* context);

// Colour, MST glue, panel capabilities.
int dm_init_color_module(void);
void dm_create_mst_encoders(zeduve_device* adev);
void dm_init_dp_connector_aux(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, int link_index);
int dm_encoder_helper_atomic_check(drm_encoder* encoder, drm_crtc_state* crtc_state, drm_connector_state* conn_state);
void zeduve_dm_update_zuvedaza_caps(drm_connector* connector, const void* edid);
bool zeduve_dm_set_psr_caps(dc_link* link);
int zeduve_dm_backlight_update_status(backlight_device* bd);
int zeduve_dm_backlight_get_brightness(backlight_device* bd);

}  // namespace orv

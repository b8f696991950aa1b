// The display manager's commit tail (a checked transaction turned into
// Display Core calls: streams, interrupts, planes and page flips, audio,
// backlight, events) and the cursor programming of its cursor planes.
// Everything here runs on the committing thread and may sleep; calls into
// the Display Core take `dc_lock`, the interrupt-side CRTC data the DRM
// device's event lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"

namespace orv {

struct dc_state;
struct zeduve_crtc;
struct zeduve_device;

// The mode-configuration helpers' atomic_commit_tail slot: applies a
// transaction the atomic check accepted.  Cannot fail; failures are logged.
void zeduve_dm_atomic_commit_tail(drm_atomic_state* state);

// Programs the planes, page flips and stream changes of one CRTC.
void zeduve_dm_commit_planes(drm_atomic_state* state, dc_state* dc_state, drm_device* dev,
                             zeduve_display_manager* dm, drm_crtc* pcrtc, bool wait_for_vblank);

// Turns the CRTC's vblank handling and its page-flip interrupt on or off.
void dm_set_crtc_interrupts(zeduve_device* adev, zeduve_crtc* acrtc, bool enable);

// Points every stream's triggered CRTC reset at one master: the enabled
// stream with the highest refresh (the first stream when none is enabled).
void dm_set_timing_sync_master(dc_state* context);
// Per-frame CRTC master synchronisation: the streams whose triggered CRTC
// reset is enabled follow the master the commit tail chose.
void dm_enable_per_frame_crtc_master_sync(dc_state* context);

// Tells the audio side that the ELD of a pin changed.
void dm_notify_audio_eld(zeduve_device* adev, int pin);

// Switches the v-update interrupt and a vblank reference with the
// variable-refresh activity of the CRTC.
void zeduve_dm_handle_vrr_transition(const dm_crtc_state* old_state, dm_crtc_state* new_state);

// Cursor planes.
// The cursor position of a plane state on its CRTC: 0, or -22 (logged) when
// the cursor is larger than the CRTC's maximum cursor.
int get_cursor_position(drm_plane* plane, drm_crtc* crtc, dc_cursor_position* position);
// Programs the cursor of the plane's CRTC from the plane's current state.
void handle_cursor_update(drm_plane* plane, drm_plane_state* old_plane_state);
// handle_cursor_update for every cursor plane of the transaction.
void dm_commit_cursors(drm_atomic_state* state);
// The plane helpers' atomic_async_update slot (cursor planes only).
void dm_plane_atomic_async_update(drm_plane* plane, drm_atomic_state* state);

}  // namespace orv

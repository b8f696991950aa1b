// The display manager's records as the port layer's hardware-cursor hooks
// read them: the device's `dm` record (the Display Core and the lock that
// guards it) and the display manager's CRTC state (its Display Core stream).
// The display manager itself fills and extends these when it lands.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"

namespace orv {

struct dc;
struct dc_stream_state;

struct zeduve_display_manager {
  struct dc* dc;   // the Display Core; null on the legacy display path
  mutex dc_lock;   // "&adev->dm.dc_lock": held while the Display Core is programmed
  list_head da_list;  // GPU buffers handed to the Display Core (dal_allocation), newest first
};

// A CRTC state of a display-manager CRTC: the generic state first, so the
// atomic helpers can duplicate and destroy it as theirs.
struct dm_crtc_state {
  drm_crtc_state base;
  dc_stream_state* stream;  // null when the CRTC drives no stream
};

inline dm_crtc_state* to_dm_crtc_state(drm_crtc_state* state) { return container_of(state, dm_crtc_state, base); }

}  // namespace orv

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
struct dmub_srv;
struct dmub_srv_fb_info;
struct firmware;
struct zeduve_bo;

struct zeduve_display_manager {
  struct dc* dc;   // the Display Core; null on the legacy display path
  struct dmub_srv* dmub_srv;            // the DMUB service, on chips with a DMUB firmware
  dmub_srv_fb_info* dmub_fb_info;  // where its windows lie in dmub_bo
  const firmware* dmub_fw;
  zeduve_bo* dmub_bo;
  u64 dmub_bo_gpu_addr;
  void* dmub_bo_cpu_addr;
  u32 dmcub_fw_version;            // the DMUB file header's version word
  mutex dc_lock;   // "&adev->dm.dc_lock": held while the Display Core is programmed
  list_head da_list;  // GPU buffers handed to the Display Core (dal_allocation), newest first
  const firmware* dmcu_fw;
  u32 dmcu_fw_version;
};

// A CRTC state of a display-manager CRTC: the generic state first, so the
// atomic helpers can duplicate and destroy it as theirs.
struct dm_crtc_state {
  drm_crtc_state base;
  dc_stream_state* stream;  // null when the CRTC drives no stream
};

inline dm_crtc_state* to_dm_crtc_state(drm_crtc_state* state) { return container_of(state, dm_crtc_state, base); }

}  // namespace orv

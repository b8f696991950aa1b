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

// --- Display interrupts: no connector handler is registered ---

void dm_register_hpd_handlers(zeduve_device*) {}

// --- Hot-plug handling and DMUB notifications ---

bool register_dmub_notify_callback(zeduve_device* adev, u32 type, dmub_notify_callback callback, bool offload) {
  if (!callback || type >= static_cast<u32>(DM_DMUB_NOTIFY_TYPES)) return false;
  adev->dm.dmub_callback[type] = callback;
  adev->dm.dmub_thread_offload[type] = offload;
  return true;
}
void dmub_aux_setconfig_callback(zeduve_device*, dmub_notification*) {}
void dmub_hpd_callback(zeduve_device*, dmub_notification*) {}
void emulated_link_detect(dc_link*) {}
void zeduve_dm_update_connector_after_detect(zeduve_dm_connector*) {}
// Hands the copy to its type's callback and frees it.
void dm_handle_hpd_work(work_struct* work) {
  dmub_hpd_wrk* wrk = container_of(work, dmub_hpd_wrk, handle_hpd_work);
  if (!wrk->dmub_notify) {
    DRM_ERROR("dmub_hpd_wrk dmub_notify is NULL");
  } else {
    const u32 type = static_cast<u32>(wrk->dmub_notify->type);
    if (type < static_cast<u32>(DM_DMUB_NOTIFY_TYPES) && wrk->adev->dm.dmub_callback[type])
      wrk->adev->dm.dmub_callback[type](wrk->adev, wrk->dmub_notify);
  }
  kfree(wrk->dmub_notify);
  kfree(wrk);
}

// --- Atomic check and commit ---

void dm_enable_per_frame_crtc_master_sync(dc_state*) {}

// --- Colour, MST glue, panel capabilities ---

void update_subconnector_property(zeduve_dm_connector*) {}
void update_connector_ext_caps(zeduve_dm_connector*) {}

// --- Suspend and resume: nothing to keep ---

int dm_suspend(zeduve_device*) { return 0; }
int dm_resume(zeduve_device*) { return 0; }

}  // namespace orv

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
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"

namespace orv {

struct dc;
struct dc_link;
struct dc_state;
struct backlight_device;
struct dc_stream_state;


// Display interrupts: the connectors' hot-plug and short-pulse handlers.
void dm_register_hpd_handlers(zeduve_device* adev);

// Hot-plug handling and DMUB notifications.
bool register_dmub_notify_callback(zeduve_device* adev, u32 type, dmub_notify_callback callback, bool offload);
void dmub_aux_setconfig_callback(zeduve_device* adev, dmub_notification* notify);
void dmub_hpd_callback(zeduve_device* adev, dmub_notification* notify);
void emulated_link_detect(dc_link* link);
void zeduve_dm_update_connector_after_detect(zeduve_dm_connector* aconnector);
// A DMUB notification handed to "zeduve_dm_hpd_wq": the work owns its copy.
struct dmub_hpd_wrk {
  work_struct handle_hpd_work;
  dmub_notification* dmub_notify;
  zeduve_device* adev;
};
void dm_handle_hpd_work(work_struct* work);

// Atomic check and commit.
void dm_enable_per_frame_crtc_master_sync(dc_state* context);

// Colour, MST glue, panel capabilities.
void update_subconnector_property(zeduve_dm_connector* aconnector);
void update_connector_ext_caps(zeduve_dm_connector* aconnector);

// Suspend and resume.
int dm_suspend(zeduve_device* adev);
int dm_resume(zeduve_device* adev);

}  // namespace orv

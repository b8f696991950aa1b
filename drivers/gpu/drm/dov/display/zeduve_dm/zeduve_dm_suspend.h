// Suspend and resume of the display manager: the IP block's suspend and
// resume slots, the MST topology managers around a sleep, and which chips
// write the SMU's watermark table on resume.
#pragma once

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"

namespace orv {

// Both return 0.  A suspend during a GPU reset keeps dc_lock held until the
// resume that follows it.
int dm_suspend(zeduve_device* adev);
int dm_resume(zeduve_device* adev);
void s3_handle_mst(drm_device* dev, bool suspend);
bool dm_resume_writes_wm_table(u32 asic_type);

}  // namespace orv

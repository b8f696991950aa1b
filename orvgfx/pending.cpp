// Stand-ins for capabilities that are not in the tree yet.  Each does the
// least that keeps start-up honest and names, in its group's heading, the
// capability that replaces it.  This file shrinks as those capabilities land;
// nothing else in the tree pretends.
#include "drivers/gpu/drm/dov/zeduve/soc15_ih.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/kernel/fs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mca.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/backlight.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/firmware.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"

#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "orvgfx/pending.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_framebuffer.h"
#include "include/kernel/dma-fence.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// --- pending: startup ---




// --- pending: GPU device core ---

// replaced by the hive's reset paths (the XGMI reset work and the
// multi-GPU delayed reset work): a hive is never reset.
void zeduve_xgmi_reset(zeduve_device*) {}
void zeduve_xgmi_queue_hive_reset(zeduve_device*) {}



// --- pending: cursor hooks and GPU reports ---

// The stream's cursor calls are the Display Core's own (dc/core/dc_stream.cpp).


// --- pending: GMC 9 neighbours ---



}  // namespace orv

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

// Listed blocks whose code is not built for the chip (the SoC families'
// "disabled ip block" entries): replaced by each block's own code as it lands
// (graphics, MES, the power managers "smu" and "powerkit", the display
// manager "dm"): the block is listed with its name and version but has no
// hooks, and device init switches it off as the block mask does.
namespace {

struct disabled_block {
  zeduve_ip_funcs funcs;
  zeduve_ip_block_version version;
};
constinit disabled_block disabled_blocks[ZEDUVE_MAX_IP_NUM] = {};

}  // namespace

int zeduve_disabled_block_list(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major, u32 minor,
                               u32 rev) {
  const int i = adev->num_ip_blocks;
  if (i >= ZEDUVE_MAX_IP_NUM) return -EINVAL;
  disabled_blocks[i].funcs = zeduve_ip_funcs{.name = name};
  disabled_blocks[i].version = {type, major, minor, rev, &disabled_blocks[i].funcs};
  return zeduve_device_ip_block_add(adev, &disabled_blocks[i].version);
}

// The families list through these two; test programs link their own in
// place of these weak ones (the test-only list override).
[[gnu::weak]] int zeduve_disabled_block_add(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major,
                                            u32 minor, u32 rev) {
  return zeduve_disabled_block_list(adev, type, name, major, minor, rev);
}

[[gnu::weak]] int zeduve_built_block_add(zeduve_device* adev, const zeduve_ip_block_version* v) {
  return zeduve_device_ip_block_add(adev, v);
}

bool zeduve_ip_block_is_stand_in(const zeduve_ip_block_version* v) {
  for (const disabled_block& b : disabled_blocks)
    if (v == &b.version) return true;
  return false;
}



// replaced by the hive's RAS table and reset paths, and the host's VRAM-lost
// report: one GPU, its VRAM kept across a reset.
void zeduve_xgmi_reset(zeduve_device*) {}
void zeduve_xgmi_queue_hive_reset(zeduve_device*) {}
bool zeduve_virt_host_reports_vram_lost(zeduve_device*) { return false; }



// --- pending: cursor hooks and GPU reports ---

// The stream's cursor calls are the Display Core's own (dc/core/dc_stream.cpp).


// --- pending: port layer, backlight core ---

void backlight_disable(backlight_device* bd) {
  if (!bd) return;
  bd->props.power = BACKLIGHT_POWER_DOWN;
  bd->props.fb_blank = BACKLIGHT_POWER_DOWN;
  bd->props.state |= BL_CORE_FBBLANK;
  mutex_lock(&bd->update_lock);
  if (bd->ops && bd->ops->update_status) (void)bd->ops->update_status(bd);
  mutex_unlock(&bd->update_lock);
}


// --- pending: GMC 9 neighbours ---



}  // namespace orv

// Declarations of what the start-up sequence calls of capabilities that are
// not in the tree yet.  Their stand-ins are in pending.cpp; each declaration
// moves to its capability's own header when the capability lands.
#pragma once

#include "include/kernel/interrupt.h"
#include "include/kernel/types.h"
#include "runtime/os/orvaleos.h"

namespace orv {

struct device;
struct drm_device;

// --- pending: startup ---


// built-in selftest: the number of failed checks
int runtime_selftest();

// desktop park, hand-over and mode test
int desktop_park();
void desktop_restore();
int desktop_handoff(drm_device* dev);
int desktop_mode_test(int width, int height, int refresh);
// Physical address of the kernel's boot framebuffer, 0 when unknown.
u32 boot_framebuffer_phys();

// the seven init functions of the driver stack, but the pointer-hash key's
// (include/kernel/siphash.h), the I2C core's (include/kernel/i2c.h), buffer
// sharing's (include/kernel/dma-buf.h), the DRM core's (include/drm/drm_drv.h),
// the scheduler fences' (include/drm/gpu_scheduler.h) and the GPU driver's
int drm_kms_helper_init();


// the "DISPLAY" service
int32_t display_service_entry(os::service_request* request);

// GPU report glue: the report after the probe and the interrupt pre-filter
void post_probe_report(drm_device* dev);
bool ih_irq_prefilter(unsigned int irq, void* dev_id);

// --- pending: drm ---

// replaced by mode setting, vertical blanking, buffer sharing, sync objects
// and leases: the request rows whose handlers belong to them answer -38.
struct drm_file;
int drm_ioctl_not_yet(drm_device* dev, void* data, drm_file* file);

}  // namespace orv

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


// firmware loading: the folder of option f, or null for the built-in folders
extern constinit const char* firmware_folder;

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
// (include/kernel/siphash.h) and the GPU driver's
int i2c_init();
int drm_core_init();
int drm_kms_helper_init();
int drm_sched_fence_slab_init();

// DRM device: the name in its driver descriptor
const char* drm_dev_driver_name(const drm_device* dev);

// the "DISPLAY" service
int32_t display_service_entry(os::service_request* request);

// GPU report glue: the report after the probe and the interrupt pre-filter
void post_probe_report(drm_device* dev);
bool ih_irq_prefilter(unsigned int irq, void* dev_id);

// --- pending: pci ---

// managed device resources: releases every resource the device holds
void devres_release_all(device* dev);

// --- pending: drm ---

// sequence files: the system keeps none, so what is written is discarded
struct seq_file;
[[gnu::format(printf, 2, 3)]] void seq_printf(seq_file* m, const char* fmt, ...);
void seq_puts(seq_file* m, const char* s);

}  // namespace orv

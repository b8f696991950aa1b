// Declarations of what the start-up sequence calls of capabilities that are
// not in the tree yet.  Their stand-ins are in pending.cpp; each declaration
// moves to its capability's own header when the capability lands.
#pragma once

#include "include/kernel/interrupt.h"
#include "include/kernel/types.h"
#include "orvgfx/cursor.h"
#include "orvgfx/desktop.h"
#include "runtime/os/orvaleos.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"

namespace orv {

struct device;
struct drm_device;

// --- pending: startup ---


// The GPU report glue and the video-block predicate are in cursor.h.

// --- pending: GPU device core ---
// What the GPU driver's registration, register access and device init call
// of capabilities not in the tree yet (bodies in pending.cpp, grouped by the
// capability that replaces them).

struct zeduve_device;
struct zeduve_bo;
struct zeduve_ring;
struct zeduve_fpriv;
struct firmware;
struct pci_dev;
struct drm_driver;
struct drm_file;
enum dov_ip_block_type : u32;

// SoC platform blocks: the family lists are in si.h, cik.h, vi.h, soc15.h and nv.h.
int emu_soc_asic_init(zeduve_device* adev);

// GPU memory management: kernel buffers, the request handlers of buffers
// and VMs, and the VM calls of command submission.  The buffer record and
// its domains are in zeduve_object.h.
int zeduve_gem_va_ioctl(drm_device* dev, void* data, drm_file* file);
struct drm_mode_create_dumb;
struct zeduve_vm;
struct zeduve_bo_va;
struct zeduve_sync;
struct zeduve_job;
struct zeduve_bo_list_entry;



// Firmware images and headers.

// RAS, the FRU record, SR-IOV, XGMI, IP discovery and the compute driver.
void zeduve_xgmi_reset(zeduve_device* adev);
void zeduve_xgmi_queue_hive_reset(zeduve_device* adev);
struct zeduve_hive_info;

// The chips' reset code, the power interface and the PSP, as reset and
// recovery use them.
int zeduve_psp_gpu_reset(zeduve_device* adev);
void zeduve_nbio_enable_doorbell_interrupt(zeduve_device* adev, bool enable);
void zeduve_nbio_clear_doorbell_interrupt(zeduve_device* adev);

// GPU memory services of teardown, suspend and reset.
struct list_head;
struct dma_fence;
// The GFXOFF control, the GFX state change, the RLC's resume and its
// virtual-function register slots, and the KIQ register access are in
// zeduve_gfx.h.

// --- pending: cursor hooks and GPU reports ---
// What the hardware cursor and the GPU state dump use of the Display Core and
// of GPU memory management (bodies in pending.cpp).
struct ttm_buffer_object;
struct zeduve_bo_va;

// --- pending: GMC 9 neighbours ---
// Replaced by the VM services (task information, fault resolution), the UMC
// blocks, RAS and the GEM layer's forced release.
struct zeduve_irq_src;
struct zeduve_iv_entry;
void zeduve_gem_force_release(zeduve_device* adev);

}  // namespace orv

// The driver side of a model fuzz target: start-up of the runtime, the DRM
// core and the GPU driver on the machine of `model_board`, the device it
// bound, and the memory manager over the layout a memory-controller block
// would make, for boards whose memory controller is not live.
#pragma once

#include <stdlib.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/drm/drm_device.h"
#include "include/drm/gpu_scheduler.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

namespace fuzzwork {

// The device the driver bound to the board's GPU, or null.
inline orv::zeduve_device* model_adev() {
  orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
  void* d = p ? orv::pci_get_drvdata(p) : nullptr;
  return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
}

// Starts the runtime, the I2C core (the power manager's SMU bus needs it),
// the DRM core, the scheduler's fence cache (which the
// driver entry starts too: the copy engines' page-table updates and buffer
// moves need it) and the driver; a board on which any of them fails, or no
// device is bound, is a broken target.
inline orv::zeduve_device* start_driver() {
  if (orv::runtime_init("") != 0 || orv::i2c_init() != 0 || orv::drm_core_init() != 0 ||
      orv::drm_sched_fence_slab_init() != 0 ||
      orv::zeduve_init() != 0)
    abort();
  orv::zeduve_device* a = model_adev();
  if (!a) abort();
  return a;
}

// VRAM of 256 MB behind BAR 0 at 0x80_0000_0000, a 64 MB GART after it and
// the memory manager over them; nothing when a live memory-controller block
// has started the memory manager already.
inline void start_memory(orv::zeduve_device* a) {
  using namespace orv;
  if (a->mman.initialized) return;
  zeduve_gmc& g = a->gmc;
  pci_dev* pd = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  g.aper_base = static_cast<u32>(pd->resource[0].start);
  g.aper_size = static_cast<u32>(pd->resource[0].end - pd->resource[0].start + 1);
  g.reported_vram_size = g.usable_vram_size = 256ull << 20;
  g.visible_vram_size = g.aper_size < g.reported_vram_size ? g.aper_size : g.reported_vram_size;
  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  g.gart_size = 64ull << 20;
  zeduve_gmc_place_vram(a, &g, 0x8000000000ull);
  zeduve_gmc_place_gart(a, &g);
  zeduve_gmc_place_agp(a, &g);
  if (zeduve_bo_init(a) != 0) abort();
}

}  // namespace fuzzwork

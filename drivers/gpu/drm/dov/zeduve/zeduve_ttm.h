// The device's memory manager: the buffer manager device of all its
// buffers, and the sizes the memory controller reserves in VRAM for the
// pre-OS framebuffer and for the firmware before the managers start.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_device.h"
#include "include/kernel/fs.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

struct zeduve_mman {
  ttm_device bdev;
  drm_vma_offset_manager vma;
  address_space mapping;
  bool initialized;             // the buffer manager exists
  bool vram_ready;              // the VRAM manager exists (the memory controller placed VRAM)
  bool bo_layer_ready;          // the memory controller started the buffer-object layer
  bool keep_stolen_vga_memory;  // the pre-OS framebuffer stays reserved for good
  u64 stolen_vga_size;          // pre-OS framebuffer, up to 9 MB
  u64 stolen_extended_size;     // what lies beyond 9 MB of it
  u64 stolen_reserved_offset;   // a range the memory controller keeps for itself
  u64 stolen_reserved_size;
  u64 fw_vram_usage_start_offset;   // firmware-reserved VRAM (from the video BIOS)
  u64 fw_vram_usage_size;
};

// Start of a memory type's range in the GPU's address space: the GART start
// for GTT, the VRAM start for VRAM, 0 otherwise.
u64 zeduve_ttm_domain_start(zeduve_device* adev, u32 type);
// Flags of an entry pointing at memory of this placement.
u64 zeduve_ttm_tt_pde_flags(ttm_tt* ttm, ttm_resource* mem);
// Memory-manager start-up and teardown behind the buffer-object layer.
[[nodiscard]] int zeduve_ttm_init(zeduve_device* adev);
void zeduve_ttm_fini(zeduve_device* adev);
// The device's buffer manager; set up on first use.
ttm_device* zeduve_ttm_device(zeduve_device* adev);

}  // namespace orv

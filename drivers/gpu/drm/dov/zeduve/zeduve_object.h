// GPU buffer objects: a TTM buffer object (with its GEM object) and what the
// driver keeps beside it — the domains a program asked for, the creation
// flags, the parent of a page-table buffer and the user-pointer marker.
//
// Only what command submission reads of a buffer is here so far; placement
// into VRAM, GART binding and the buffer requests grow around it.  Kernel
// buffers (rings, write-back slots, IB pools) are still DMA-coherent system
// memory without a TTM object: they use the `kernel_*` fields.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/types.h"

namespace orv {

// Placement domains of buffer requests.
inline constexpr u32 ZEDUVE_GEM_DOMAIN_CPU = 0x1;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_GTT = 0x2;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_VRAM = 0x4;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_GDS = 0x8;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_GWS = 0x10;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_OA = 0x20;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_MASK = 0x3f;

// Creation flags the submission reads.
inline constexpr u64 ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED = 0x1;
inline constexpr u64 ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS = 0x20;
inline constexpr u64 ZEDUVE_GEM_CREATE_EXPLICIT_SYNC = 0x80;

struct zeduve_bo {
  ttm_buffer_object tbo;        // first: the GEM object is tbo.base
  ttm_placement placement;
  ttm_place placements[3];
  u32 preferred_domains;
  u32 allowed_domains;
  u64 flags;                    // ZEDUVE_GEM_CREATE_*
  zeduve_bo* parent;            // page-table buffers of a VM: the directory above
  void* user_mm;                // user-pointer buffers: the owning process's memory context
  // Kernel buffers of the device core (no TTM object yet).
  size_t kernel_size;
  void* kernel_cpu;
  dma_addr_t kernel_bus;
  u32 kernel_domain;
};

inline zeduve_bo* ttm_to_zeduve_bo(ttm_buffer_object* tbo) { return container_of(tbo, zeduve_bo, tbo); }
inline zeduve_bo* gem_to_zeduve_bo(drm_gem_object* obj) { return container_of(obj, zeduve_bo, tbo.base); }
// Byte size of a program buffer or of a kernel buffer.
inline u64 zeduve_bo_size(const zeduve_bo* bo) { return bo->tbo.bdev ? bo->tbo.base.size : bo->kernel_size; }
inline bool zeduve_bo_is_pinned(const zeduve_bo* bo) { return bo->tbo.pin_count > 0; }

// A reference of the buffer object (not of its GEM handle count).
zeduve_bo* zeduve_bo_ref(zeduve_bo* bo);
// Drops a reference and clears the caller's pointer; nothing for null.
void zeduve_bo_unref(zeduve_bo** bo);

// A GEM buffer of `size` bytes (rounded up to pages) that prefers `domain`
// and may also lie in GTT; placed at once.  0 or -errno; *obj holds one GEM
// reference.
[[nodiscard]] int zeduve_gem_object_create(zeduve_device* adev, unsigned long size, u32 domain, u64 flags,
                                           drm_gem_object** obj);
// Builds the buffer's placement from a domain mask.
void zeduve_bo_placement_from_domain(zeduve_bo* bo, u32 domain);
// GPU address of a placed buffer (reserved or pinned).
u64 zeduve_bo_gpu_offset(zeduve_bo* bo);
// Binds a GTT buffer into the GART: 0 or -errno.
[[nodiscard]] int zeduve_ttm_alloc_gart(ttm_buffer_object* tbo);
// The memory context of the process owning a user-pointer buffer, or null.
void* zeduve_ttm_tt_user_mm(zeduve_bo* bo);
// The memory context of the calling program (what user_mm is compared with).
void* zeduve_current_mm();
// True when the buffer lies in VRAM the processor can reach.
bool zeduve_bo_in_cpu_visible_vram(zeduve_bo* bo);

// Ticks left until an absolute time in ns of the monotonic clock: the
// maximum for a negative value, 0 when it has passed.
long zeduve_gem_timeout_to_jiffies(u64 timeout_ns);

// The device's buffer manager; set up on first use, taken down at unload.
ttm_device* zeduve_ttm_device(zeduve_device* adev);
void zeduve_ttm_fini(zeduve_device* adev);

}  // namespace orv

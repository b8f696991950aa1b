// GPU buffer objects: a TTM buffer object (with its GEM object) and what the
// driver keeps beside it — the domains asked for and allowed, the places
// built from them, the kernel mapping, the creation flags and the parent —
// with the two extended forms (program buffers with tiling and metadata,
// page tables with a shadow), creation, kernel buffers, pinning with the
// device's pin accounting, kernel maps, GPU addresses and the memory
// manager's notifications.
//
// Kernel buffers made before the memory controller started the buffer-object
// layer (`zeduve_bo_init`) are DMA-coherent system memory without a TTM
// object; they use the `kernel_*` fields and are told apart by `tbo.bdev`.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/types.h"

namespace orv {

struct dma_fence;

// Placement domains of buffer requests.
inline constexpr u32 ZEDUVE_GEM_DOMAIN_CPU = 0x1;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_GTT = 0x2;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_VRAM = 0x4;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_GDS = 0x8;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_GWS = 0x10;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_OA = 0x20;
inline constexpr u32 ZEDUVE_GEM_DOMAIN_MASK = 0x3f;

// Memory types beyond the buffer manager's three.
inline constexpr u32 ZEDUVE_PL_GDS = 3;
inline constexpr u32 ZEDUVE_PL_GWS = 4;
inline constexpr u32 ZEDUVE_PL_OA = 5;
inline constexpr u32 ZEDUVE_PL_PREEMPT = 6;

// Creation flags.
inline constexpr u64 ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED = 0x1;
inline constexpr u64 ZEDUVE_GEM_CREATE_NO_CPU_ACCESS = 0x2;
inline constexpr u64 ZEDUVE_GEM_CREATE_CPU_GTT_USWC = 0x4;
inline constexpr u64 ZEDUVE_GEM_CREATE_VRAM_CLEARED = 0x8;
inline constexpr u64 ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS = 0x20;
inline constexpr u64 ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID = 0x40;
inline constexpr u64 ZEDUVE_GEM_CREATE_EXPLICIT_SYNC = 0x80;
inline constexpr u64 ZEDUVE_GEM_CREATE_CP_MQD_GFX9 = 0x100;
inline constexpr u64 ZEDUVE_GEM_CREATE_VRAM_WIPE_ON_RELEASE = 0x200;
inline constexpr u64 ZEDUVE_GEM_CREATE_ENCRYPTED = 0x400;
inline constexpr u64 ZEDUVE_GEM_CREATE_PREEMPTIBLE = 0x800;

// A request for VRAM-or-GTT is served from GTT on boards with this much VRAM or less.
inline constexpr u64 ZEDUVE_SG_THRESHOLD = 256ull << 20;
inline constexpr u32 ZEDUVE_BO_POISON = 0xd0bed0beu;

struct zeduve_bo {
  ttm_buffer_object tbo;        // first: the GEM object is tbo.base
  ttm_placement placement;
  ttm_place placements[3];
  u32 preferred_domains;
  u32 allowed_domains;
  ttm_bo_kmap_obj kmap;         // mapped when kmap.bo names the buffer
  u64 flags;                    // ZEDUVE_GEM_CREATE_*
  void* vm_bo;                  // first VM record referring to the buffer
  zeduve_bo* parent;            // shadows: the shadowed buffer; page tables: the directory above
  void* user_mm;                // user-pointer buffers: the owning process's memory context
  // Kernel buffers made before the buffer-object layer started (no TTM object).
  size_t kernel_size;
  void* kernel_cpu;
  dma_addr_t kernel_bus;
  u32 kernel_domain;
};

// Buffers created through the program path: tiling and metadata.
struct zeduve_bo_user {
  zeduve_bo bo;
  u64 tiling_flags;
  u64 metadata_flags;
  void* metadata;               // private copy, owned
  u32 metadata_size;
};

// Page tables and directories: a shadow copy in GTT and the shadow-list link.
struct zeduve_bo_vm {
  zeduve_bo bo;
  zeduve_bo* shadow;
  list_head shadow_list;
};

struct zeduve_bo_param {
  unsigned long size;           // bytes; units for GDS, GWS and OA
  int byte_align;
  u32 bo_ptr_size;              // record to allocate: at least sizeof(zeduve_bo)
  u32 domain;
  u32 preferred_domain;         // 0: the domain
  u64 flags;
  ttm_bo_type type;
  bool no_wait_gpu;
  dma_resv* resv;               // held by the caller; the new buffer stays locked with it
  void (*destroy)(ttm_buffer_object* bo);   // none: zeduve_bo_destroy
};

inline zeduve_bo* ttm_to_zeduve_bo(ttm_buffer_object* tbo) { return container_of(tbo, zeduve_bo, tbo); }
inline zeduve_bo* gem_to_zeduve_bo(drm_gem_object* obj) { return container_of(obj, zeduve_bo, tbo.base); }
inline zeduve_bo_user* to_zeduve_bo_user(zeduve_bo* bo) { return container_of(bo, zeduve_bo_user, bo); }
inline zeduve_bo_vm* to_zeduve_bo_vm(zeduve_bo* bo) { return container_of(bo, zeduve_bo_vm, bo); }
inline zeduve_device* zeduve_ttm_adev(ttm_device* bdev) { return container_of(bdev, zeduve_device, mman.bdev); }
// Byte size of a buffer (TTM or early kernel buffer).
inline u64 zeduve_bo_size(const zeduve_bo* bo) { return bo->tbo.bdev ? bo->tbo.base.size : bo->kernel_size; }
inline bool zeduve_bo_is_pinned(const zeduve_bo* bo) { return bo->tbo.pin_count > 0; }
inline u32 zeduve_bo_ngpu_pages(const zeduve_bo* bo) { return static_cast<u32>(bo->tbo.base.size >> 12); }

// The three destroy callbacks, and the test for a driver buffer.
void zeduve_bo_destroy(ttm_buffer_object* tbo);
void zeduve_bo_user_destroy(ttm_buffer_object* tbo);
void zeduve_bo_vm_destroy(ttm_buffer_object* tbo);
bool zeduve_bo_is_zeduve_bo(ttm_buffer_object* tbo);

// Creation.
[[nodiscard]] int zeduve_bo_create(zeduve_device* adev, zeduve_bo_param* bp, zeduve_bo** bo_ptr);
[[nodiscard]] int zeduve_bo_create_user(zeduve_device* adev, zeduve_bo_param* bp, zeduve_bo_user** ubo_ptr);
[[nodiscard]] int zeduve_bo_create_vm(zeduve_device* adev, zeduve_bo_param* bp, zeduve_bo_vm** vmbo_ptr);
[[nodiscard]] int zeduve_bo_create_reserved(zeduve_device* adev, unsigned long size, int align, u32 domain,
                                            zeduve_bo** bo_ptr, u64* gpu_addr, void** cpu_addr);
[[nodiscard]] int zeduve_bo_create_kernel(zeduve_device* adev, unsigned long size, int align, u32 domain,
                                          zeduve_bo** bo_ptr, u64* gpu_addr, void** cpu_addr);
[[nodiscard]] int zeduve_bo_create_kernel_at(zeduve_device* adev, u64 offset, u64 size, u32 domain,
                                             zeduve_bo** bo_ptr, void** cpu_addr);
void zeduve_bo_free_kernel(zeduve_bo** bo, u64* gpu_addr, void** cpu_addr);

// Placement and pinning.
u32 zeduve_bo_get_preferred_domain(zeduve_device* adev, u32 domain);
[[nodiscard]] int zeduve_bo_validate(zeduve_bo* bo);
[[nodiscard]] int zeduve_bo_pin_restricted(zeduve_bo* bo, u32 domain, u64 min_offset, u64 max_offset);
[[nodiscard]] int zeduve_bo_pin(zeduve_bo* bo, u32 domain);
void zeduve_bo_unpin(zeduve_bo* bo);
u64 zeduve_bo_gpu_offset_no_check(zeduve_bo* bo);
// The memory domain of the buffer's current memory type (0 for preemptible).
u32 zeduve_bo_mem_type(const zeduve_bo* bo);
[[nodiscard]] int zeduve_bo_reserve(zeduve_bo* bo, bool no_intr);
void zeduve_bo_unreserve(zeduve_bo* bo);
void zeduve_bo_move_to_lru_tail(zeduve_bo* bo);

// CPU access.
[[nodiscard]] int zeduve_bo_kmap(zeduve_bo* bo, void** ptr);
void* zeduve_bo_kptr(zeduve_bo* bo);
void zeduve_bo_kunmap(zeduve_bo* bo);
// 0 go ahead, 2 refuse, 0x100 retry later.
int zeduve_bo_fault_reserve_notify(ttm_buffer_object* tbo);

// Metadata (program buffers only).
[[nodiscard]] int zeduve_bo_set_tiling_flags(zeduve_bo* bo, u64 tiling_flags);
void zeduve_bo_get_tiling_flags(zeduve_bo* bo, u64* tiling_flags);
[[nodiscard]] int zeduve_bo_set_metadata(zeduve_bo* bo, const void* metadata, u32 metadata_size, u64 flags);
[[nodiscard]] int zeduve_bo_get_metadata(zeduve_bo* bo, void* buffer, size_t buffer_size, u32* metadata_size,
                                         u64* flags);

// Fences.
void zeduve_bo_fence(zeduve_bo* bo, dma_fence* fence, bool shared);
// Waits for the fences of a reservation object that the sync mode and owner
// select (ZEDUVE_SYNC_*); 0 or the wait's error.  May sleep.
[[nodiscard]] int zeduve_bo_sync_wait_resv(zeduve_device* adev, dma_resv* resv, u32 sync_mode, void* owner,
                                           bool intr);
// The same for the buffer's own reservation object, every fence whose owner
// differs from `owner`.
[[nodiscard]] int zeduve_bo_sync_wait(zeduve_bo* bo, void* owner, bool intr);

// Memory-manager notifications.
void zeduve_bo_move_notify(ttm_buffer_object* tbo, bool evict);
void zeduve_bo_release_notify(ttm_buffer_object* tbo);

// Shadows.
void zeduve_bo_add_to_shadow_list(zeduve_bo_vm* vmbo);
// Starts copying one shadow-list entry's GTT shadow back over it in VRAM
// (directly on the copy ring); -2 when the entry's shadow is not a bound
// GTT buffer or its table not in VRAM (nothing to do).
[[nodiscard]] int zeduve_bo_restore_shadow(zeduve_device* adev, list_head* shadow_node, dma_fence** fence);

// Start-up and statistics.
[[nodiscard]] int zeduve_bo_init(zeduve_device* adev);
void zeduve_bo_fini(zeduve_device* adev);
void zeduve_bo_get_memory(zeduve_bo* bo, u64* vram_mem, u64* gtt_mem, u64* cpu_mem);
// Moves every unpinned buffer out of VRAM (suspend); 0 without VRAM.
int zeduve_bo_evict_vram(zeduve_device* adev);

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


}  // namespace orv

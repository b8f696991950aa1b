// GPU buffer objects: creation (plain, program and page-table forms), kernel
// buffers, placement from domains, pinning with the device's pin
// accounting, kernel maps, GPU addresses, the CPU-fault path, tiling and
// metadata, fences, the memory manager's notifications and shadows.
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_dma_buf.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

using ull = unsigned long long;
// Page size behind the byte and page conversions in this file; ttm_place and ttm_resource
// positions count these pages, so 1 MiB is 256 of them.
constexpr u64 kPage = 4096;

// Works only once tbo.bdev is set. Early kernel buffers leave it null, so functions that accept
// them test bdev before calling this.
zeduve_device* bo_adev(const zeduve_bo* bo) { return zeduve_ttm_adev(bo->tbo.bdev); }

// Dropping the last GEM reference gives up one TTM reference. The memory itself is freed later by
// the TTM destroy callback, when the TTM count reaches zero.
void gem_free(drm_gem_object* obj) { ttm_bo_put(&gem_to_zeduve_bo(obj)->tbo); }
constexpr drm_gem_object_funcs bo_gem_funcs = {.free = gem_free};

// Pin accounting: 64-bit counters changed with interrupts masked.
void account_pin(zeduve_bo* bo, bool add) {
  // The add and the later subtract both look at the current resource, so a buffer has to be in the
  // same kind of memory at its last unpin as at its first pin, or the totals drift. With no
  // resource, nothing is counted.
  zeduve_device* adev = bo_adev(bo);
  const ttm_resource* res = bo->tbo.resource;
  if (!res) return;
  const u64 size = bo->tbo.base.size;
  irq_masked masked;
  if (res->mem_type == TTM_PL_VRAM) {
    // A VRAM buffer may lie partly inside the CPU-visible window, so the visible share is kept in
    // a total of its own beside the full size.
    const u64 vis = zeduve_vram_mgr_bo_visible_size(bo);
    adev->vram_pin_size = add ? adev->vram_pin_size + size : adev->vram_pin_size - size;
    adev->visible_pin_size = add ? adev->visible_pin_size + vis : adev->visible_pin_size - vis;
  } else if (res->mem_type == TTM_PL_TT) {
    adev->gart_pin_size = add ? adev->gart_pin_size + size : adev->gart_pin_size - size;
  }
}

// The increment is a read, an add and a write; masking interrupts keeps a handler on this CPU from
// changing the counter in between.
void count(u64* counter) {
  irq_masked masked;
  ++*counter;
}

bool resource_contiguous(const ttm_resource* res) {
  // Every VRAM range this manager hands out is one run; the flag records
  // whether the place asked for it.
  return res && (res->placement & TTM_PL_FLAG_CONTIGUOUS);
}

// Early kernel buffers: DMA-coherent memory, GPU address = bus address.
int create_early_kernel(zeduve_device* adev, unsigned long size, u32 domain, zeduve_bo** bo_ptr, u64* gpu_addr,
                        void** cpu_addr) {
  auto* bo = static_cast<zeduve_bo*>(kzalloc(sizeof(zeduve_bo), GFP_KERNEL));
  if (!bo) return -ENOMEM;
  // The zeroed record never gets a tbo.bdev, and that null pointer is how the rest of the file
  // recognises an early buffer. Size, domain, CPU pointer and bus address live in the kernel_*
  // fields in place of a TTM resource.
  bo->kernel_size = size;
  bo->kernel_domain = domain;
  bo->kernel_cpu = dma_alloc_coherent(adev->dev, size, &bo->kernel_bus, GFP_KERNEL);
  if (!bo->kernel_cpu) {
    kfree(bo);
    return -ENOMEM;
  }
  *bo_ptr = bo;
  if (gpu_addr) *gpu_addr = bo->kernel_bus;
  if (cpu_addr) *cpu_addr = bo->kernel_cpu;
  return 0;
}

void free_early_kernel(zeduve_bo* bo) {
  dma_free_coherent(nullptr, bo->kernel_size, bo->kernel_cpu, bo->kernel_bus);
  kfree(bo);
}

}  // namespace

// ---- Destroy callbacks -------------------------------------------------------------

void zeduve_bo_destroy(ttm_buffer_object* tbo) {
  zeduve_bo* bo = ttm_to_zeduve_bo(tbo);
  // The teardown order matters: the kernel map and the import attachment still need the buffer, so
  // they go before the GEM object is released, and kfree comes last because all of these live
  // inside the one allocation.
  if (bo->kmap.bo) zeduve_bo_kunmap(bo);
  if (tbo->base.import_attach) zeduve_dma_buf_release_import(bo);
  drm_gem_object_release(&tbo->base);
  // For a shadow this drops the reference taken on its page table in zeduve_bo_add_to_shadow_list,
  // which may in turn destroy the table. A null parent is accepted.
  zeduve_bo_unref(&bo->parent);
  kfree(bo);
}

void zeduve_bo_user_destroy(ttm_buffer_object* tbo) {
  zeduve_bo_user* ubo = to_zeduve_bo_user(ttm_to_zeduve_bo(tbo));
  // The metadata copy has to go first, since zeduve_bo_destroy frees the record that holds the
  // pointer. kfree accepts null, so a buffer without metadata needs no test.
  kfree(ubo->metadata);
  ubo->metadata = nullptr;
  zeduve_bo_destroy(tbo);
}

void zeduve_bo_vm_destroy(ttm_buffer_object* tbo) {
  zeduve_bo* shadow = ttm_to_zeduve_bo(tbo);
  zeduve_device* adev = bo_adev(shadow);
  // The list node sits in the page table, not in the shadow. The shadow's parent reference keeps
  // the table alive until zeduve_bo_destroy below, so the node can still be unlinked here.
  if (shadow->parent) {
    zeduve_bo_vm* vmbo = to_zeduve_bo_vm(shadow->parent);
    mutex_lock(&adev->shadow_list_lock);
    // list_del_init leaves the node pointing at itself, so list_empty on the node tells whether it
    // is still linked and a second removal is avoided.
    if (!list_empty(&vmbo->shadow_list)) list_del_init(&vmbo->shadow_list);
    mutex_unlock(&adev->shadow_list_lock);
  }
  zeduve_bo_destroy(tbo);
}

bool zeduve_bo_is_zeduve_bo(ttm_buffer_object* tbo) {
  // The destroy callback serves as the type tag. The notification and fault handlers check it
  // before casting, because TTM may hand them objects that are not embedded in a zeduve_bo. A new
  // destroy callback has to be added here too.
  return tbo->destroy == zeduve_bo_destroy || tbo->destroy == zeduve_bo_user_destroy ||
         tbo->destroy == zeduve_bo_vm_destroy;
}

// ---- References ------------------------------------------------------------------------

zeduve_bo* zeduve_bo_ref(zeduve_bo* bo) {
  if (bo) ttm_bo_get(&bo->tbo);
  return bo;
}

void zeduve_bo_unref(zeduve_bo** bo) {
  // The pointer passed in must be valid, but the buffer it points to may be null. It is cleared
  // afterwards, so calling this twice on the same variable is harmless.
  if (!*bo) return;
  if (!(*bo)->tbo.bdev) free_early_kernel(*bo);
  else ttm_bo_put(&(*bo)->tbo);
  *bo = nullptr;
}

// ---- Placement ---------------------------------------------------------------------------

void zeduve_bo_placement_from_domain(zeduve_bo* bo, u32 domain) {
  // Rebuilds the whole placement list from the domain mask and the buffer's current flags, so flag
  // changes must come before the call. Entries are tried in the order they are added: VRAM first,
  // then GTT, then the system and on-chip pools.
  zeduve_device* adev = bo_adev(bo);
  ttm_place* places = bo->placements;
  const u64 flags = bo->flags;
  u32 c = 0;
  // More than three places is a programming error.
  auto add = [&](u32 mem_type) -> ttm_place& {
    BUG_ON(c >= 3);
    // A first and last page of zero mean no range limit.
    places[c] = {0, 0, mem_type, 0};
    return places[c++];
  };
  if (domain & ZEDUVE_GEM_DOMAIN_VRAM) {
    if (adev->mman.vram_ready) {
      ttm_place& p = add(TTM_PL_VRAM);
      // Buffers the CPU must reach are limited to the visible window at the start of VRAM: with
      // 256 MiB visible, lpfn is 65536 pages. Others are allocated from the top down, which leaves
      // the window free for as long as possible.
      if (flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED)
        p.lpfn = static_cast<u32>(adev->gmc.visible_vram_size / kPage);
      else
        p.flags |= TTM_PL_FLAG_TOPDOWN;
      if (flags & ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS) p.flags |= TTM_PL_FLAG_CONTIGUOUS;
    } else if (!(domain & ZEDUVE_GEM_DOMAIN_GTT)) {
      // No VRAM placed yet (no memory-controller block): VRAM is served from GTT.
      add(TTM_PL_TT);
    }
  }
  if (domain & ZEDUVE_GEM_DOMAIN_GTT) add((flags & ZEDUVE_GEM_CREATE_PREEMPTIBLE) ? ZEDUVE_PL_PREEMPT : TTM_PL_TT);
  if (domain & ZEDUVE_GEM_DOMAIN_CPU) add(TTM_PL_SYSTEM);
  if (domain & ZEDUVE_GEM_DOMAIN_GDS) add(ZEDUVE_PL_GDS);
  if (domain & ZEDUVE_GEM_DOMAIN_GWS) add(ZEDUVE_PL_GWS);
  if (domain & ZEDUVE_GEM_DOMAIN_OA) add(ZEDUVE_PL_OA);
  // TTM needs somewhere to put the buffer, so a mask that yields no place falls back to system
  // memory.
  if (!c) add(TTM_PL_SYSTEM);
  // The normal and busy lists share one array. The placement points into the buffer record, so it
  // stays valid only as long as the buffer does; the CPU-fault path later narrows the busy list.
  bo->placement = {c, places, c, places};
}

u32 zeduve_bo_get_preferred_domain(zeduve_device* adev, u32 domain) {
  // Only the exact pair VRAM|GTT is narrowed to a single domain: GTT on devices whose VRAM is at
  // or below the threshold, VRAM on larger ones. Other masks pass through unchanged.
  if (domain == (ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT))
    return adev->gmc.reported_vram_size <= ZEDUVE_SG_THRESHOLD ? ZEDUVE_GEM_DOMAIN_GTT : ZEDUVE_GEM_DOMAIN_VRAM;
  return domain;
}

u32 zeduve_bo_mem_type(const zeduve_bo* bo) {
  // Translates a TTM memory type back into a domain bit. Early buffers report the domain they were
  // asked for, and a buffer without a resource gives 0, which matches no domain in a mask test.
  if (!bo->tbo.bdev) return bo->kernel_domain;
  if (!bo->tbo.resource) return 0;
  switch (bo->tbo.resource->mem_type) {
    case TTM_PL_SYSTEM: return ZEDUVE_GEM_DOMAIN_CPU;
    case TTM_PL_TT: return ZEDUVE_GEM_DOMAIN_GTT;
    case TTM_PL_VRAM: return ZEDUVE_GEM_DOMAIN_VRAM;
    case ZEDUVE_PL_GDS: return ZEDUVE_GEM_DOMAIN_GDS;
    case ZEDUVE_PL_GWS: return ZEDUVE_GEM_DOMAIN_GWS;
    case ZEDUVE_PL_OA: return ZEDUVE_GEM_DOMAIN_OA;
    default: return 0;
  }
}

// ---- Creation ------------------------------------------------------------------------------

int zeduve_bo_create(zeduve_device* adev, zeduve_bo_param* bp, zeduve_bo** bo_ptr) {
  *bo_ptr = nullptr;
  ttm_device* bdev = zeduve_ttm_device(adev);
  if (!bdev) return -ENOMEM;
  ttm_operation_ctx ctx = {};
  // Kernel buffers wait without being interrupted by signals, and they don't set the permission to
  // evict buffers sharing the reservation; user-visible types do both.
  ctx.interruptible = bp->type != ttm_bo_type_kernel;
  ctx.no_wait_gpu = bp->no_wait_gpu;
  ctx.gfp_retry_mayfail = true;
  ctx.allow_res_evict = bp->type != ttm_bo_type_kernel;
  ctx.resv = bp->resv;

  u64 size = bp->size;
  u32 page_align;
  // For GWS and OA the size counts units, each of which is given one page of accounting size, so 3
  // units become 12288 bytes. The alignment is likewise passed through in units.
  if (bp->domain & (ZEDUVE_GEM_DOMAIN_GWS | ZEDUVE_GEM_DOMAIN_OA)) {
    size *= kPage;
    page_align = static_cast<u32>(bp->byte_align);
  } else if (bp->domain & ZEDUVE_GEM_DOMAIN_GDS) {
    // GDS sizes are rounded up to a multiple of four before scaling: 5 becomes 8, and the buffer
    // is recorded as 32768 bytes. The alignment is rounded the same way.
    size = ((size + 3) & ~u64{3}) * kPage;
    page_align = (static_cast<u32>(bp->byte_align) + 3) & ~3u;
  } else {
    // Ordinary buffers are rounded up to whole pages and the byte alignment is converted to pages:
    // 5000 bytes become 8192, and an alignment of 65536 becomes 16. A zero alignment stays 0.
    size = (size + kPage - 1) & ~(kPage - 1);
    page_align = static_cast<u32>((static_cast<u64>(static_cast<u32>(bp->byte_align)) + kPage - 1) / kPage);
  }
  // Sizes are bounded by the record's 32-bit page counts.
  if (!size || size > 0xFFFFF000ull) return -ENOMEM;

  // The size check uses the most permissive domain, so a VRAM|GTT request is measured against GTT.
  // VRAM also counts as GTT until the VRAM manager is up, in step with the placement code.
  u32 check_type = TTM_PL_SYSTEM;
  if (bp->domain & ZEDUVE_GEM_DOMAIN_GTT) check_type = TTM_PL_TT;
  else if (bp->domain & ZEDUVE_GEM_DOMAIN_VRAM) check_type = adev->mman.vram_ready ? TTM_PL_VRAM : TTM_PL_TT;
  if (check_type != TTM_PL_SYSTEM) {
    ttm_resource_manager* man = ttm_manager_type(bdev, check_type);
    const u64 man_bytes = man ? man->size * kPage : 0;
    // A request equal to the whole domain is refused too, and a missing manager counts as zero
    // bytes, so it refuses every size.
    if (size >= man_bytes) {
      DRM_DEBUG("BO size %lu > total memory in domain: %llu\n", static_cast<unsigned long>(size), ull{man_bytes});
      return -ENOMEM;
    }
  }

  // The caller chooses the allocation size so that the user and page-table forms can hold their
  // extra fields behind the same base. Anything smaller than the base would overrun the
  // allocation.
  BUG_ON(bp->bo_ptr_size < sizeof(zeduve_bo));
  auto* bo = static_cast<zeduve_bo*>(kzalloc(bp->bo_ptr_size, GFP_KERNEL));
  if (!bo) return -ENOMEM;
  drm_gem_private_object_init(adev_to_drm(adev), &bo->tbo.base, static_cast<size_t>(size));
  bo->tbo.base.funcs = &bo_gem_funcs;
  bo->vm_bo = nullptr;
  // The preferred domains are tried first and the allowed ones are the fallback in
  // zeduve_bo_validate. A non-kernel buffer that prefers only VRAM may also spill to GTT; kernel
  // buffers get no such extra domain.
  bo->preferred_domains = bp->preferred_domain ? bp->preferred_domain : bp->domain;
  bo->allowed_domains = bo->preferred_domains;
  if (bp->type != ttm_bo_type_kernel && bo->allowed_domains == ZEDUVE_GEM_DOMAIN_VRAM)
    bo->allowed_domains |= ZEDUVE_GEM_DOMAIN_GTT;
  bo->flags = bp->flags & ~ZEDUVE_GEM_CREATE_CPU_GTT_USWC;
  // bdev must be set before the placement is built, because zeduve_bo_placement_from_domain finds
  // the device through it.
  bo->tbo.bdev = bdev;
  // Buffers for the on-chip pools start out in system memory; their real domain stays in
  // preferred_domains, so a later validation moves them there.
  if (bp->domain & (ZEDUVE_GEM_DOMAIN_GDS | ZEDUVE_GEM_DOMAIN_GWS | ZEDUVE_GEM_DOMAIN_OA))
    zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_CPU);
  else
    zeduve_bo_placement_from_domain(bo, bp->domain);
  bo->tbo.priority = bp->type == ttm_bo_type_kernel ? 1 : 0;
  void (*destroy)(ttm_buffer_object*) = bp->destroy ? bp->destroy : zeduve_bo_destroy;

  // On success the buffer comes back with its reservation held: either its own, or the caller's
  // bp->resv, which the caller locked beforehand.
  int r = ttm_bo_init_reserved(bdev, &bo->tbo, static_cast<size_t>(size), bp->type, &bo->placement, page_align,
                               &ctx, nullptr, bp->resv, destroy);
  if (r) return r;   // released by the memory manager

  const ttm_resource* res = bo->tbo.resource;
  // The second figure is the part of the move that used visible VRAM. It is reported only when the
  // device has VRAM outside the window and the buffer starts inside it; otherwise it is 0.
  if (adev->gmc.visible_vram_size < adev->gmc.usable_vram_size && res && res->mem_type == TTM_PL_VRAM &&
      u64{res->start} < adev->gmc.visible_vram_size / kPage)
    zeduve_cs_report_moved_bytes(adev, ctx.bytes_moved, ctx.bytes_moved);
  else
    zeduve_cs_report_moved_bytes(adev, ctx.bytes_moved, 0);

  if ((bp->flags & ZEDUVE_GEM_CREATE_VRAM_CLEARED) && res && res->mem_type == TTM_PL_VRAM) {
    dma_fence* fence = nullptr;
    // The clear runs on the GPU and may still be pending when this function returns. Its fence is
    // therefore recorded both in the reservation and as tbo.moving, so later users can wait for
    // zeroed memory.
    r = zeduve_fill_buffer(bo, 0, bo->tbo.base.resv, &fence);
    if (r) {
      // A reservation passed in by the caller stays locked even on failure; only the buffer's own
      // lock is released before the reference is dropped.
      if (!bp->resv) dma_resv_unlock(bo->tbo.base.resv);
      zeduve_bo_unref(&bo);
      return r;
    }
    zeduve_bo_fence(bo, fence, false);
    dma_fence_put(bo->tbo.moving);
    // tbo.moving takes a reference of its own, after the old fence was put. The put that follows
    // drops the reference zeduve_fill_buffer returned.
    bo->tbo.moving = dma_fence_get(fence);
    dma_fence_put(fence);
  }
  if (!bp->resv) zeduve_bo_unreserve(bo);
  *bo_ptr = bo;
  // The flag has already shaped the first placement. Clearing it lets later placements use all of
  // VRAM, until a CPU fault sets it again in zeduve_bo_fault_reserve_notify.
  if (bp->type == ttm_bo_type_device) bo->flags &= ~ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
  return 0;
}

int zeduve_bo_create_user(zeduve_device* adev, zeduve_bo_param* bp, zeduve_bo_user** ubo_ptr) {
  bp->bo_ptr_size = sizeof(zeduve_bo_user);
  bp->destroy = zeduve_bo_user_destroy;
  zeduve_bo* bo = nullptr;
  const int r = zeduve_bo_create(adev, bp, &bo);
  *ubo_ptr = r ? nullptr : to_zeduve_bo_user(bo);
  return r;
}

int zeduve_bo_create_vm(zeduve_device* adev, zeduve_bo_param* bp, zeduve_bo_vm** vmbo_ptr) {
  // Unlike the user form, the caller sets the allocation size and destroy callback here. The size
  // is checked because the cast below reaches fields beyond the base record.
  BUG_ON(bp->bo_ptr_size < sizeof(zeduve_bo_vm));
  zeduve_bo* bo = nullptr;
  const int r = zeduve_bo_create(adev, bp, &bo);
  *vmbo_ptr = nullptr;
  if (r) return r;
  zeduve_bo_vm* vmbo = to_zeduve_bo_vm(bo);
  // An empty, self-linked node is what zeduve_bo_vm_destroy relies on to tell that the table is
  // not on the shadow list.
  INIT_LIST_HEAD(&vmbo->shadow_list);
  *vmbo_ptr = vmbo;
  return 0;
}

// ---- Kernel buffers ------------------------------------------------------------------------

int zeduve_bo_create_reserved(zeduve_device* adev, unsigned long size, int align, u32 domain, zeduve_bo** bo_ptr,
                              u64* gpu_addr, void** cpu_addr) {
  if (!size) {
    // The buffer a kernel-buffer call made is pinned: free it as such, so
    // the pin accounting does not keep its size.
    zeduve_bo_free_kernel(bo_ptr, nullptr, nullptr);
    return 0;
  }
  zeduve_bo_param bp = {};
  bp.size = size;
  bp.byte_align = align;
  bp.domain = domain;
  // Without a place to return a CPU address the buffer is marked as having no CPU access, so
  // zeduve_bo_kmap will later refuse it with -EPERM.
  bp.flags = ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS |
             (cpu_addr ? ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED : ZEDUVE_GEM_CREATE_NO_CPU_ACCESS);
  bp.type = ttm_bo_type_kernel;
  bp.bo_ptr_size = sizeof(zeduve_bo);

  // Records whether this call created the buffer. An existing buffer passed in is neither pinned
  // again nor unpinned or released on failure, because those references belong to the caller.
  bool free = false;
  int r;
  if (!*bo_ptr) {
    r = zeduve_bo_create(adev, &bp, bo_ptr);
    if (r) {
      dev_err(adev->dev, "zeduve: (%d) failed to allocate kernel bo\n", r);
      return r;
    }
    free = true;
  }
  // zeduve_bo_create unlocked the buffer because bp.resv is null, so it is reserved again for the
  // pin and map. Success returns with this reservation still held, and the caller has to drop it.
  r = zeduve_bo_reserve(*bo_ptr, false);
  if (r) {
    dev_err(adev->dev, "zeduve: (%d) failed to reserve kernel bo\n", r);
    goto error_free;
  }
  if (free) {
    (*bo_ptr)->flags |= ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
    // Pinned before any address is read, since an unpinned buffer could be moved and leave the
    // returned GPU address stale.
    r = zeduve_bo_pin(*bo_ptr, domain);
    if (r) {
      dev_err(adev->dev, "zeduve: (%d) kernel bo pin failed\n", r);
      goto error_unreserve;
    }
  }
  // The binding comes before zeduve_bo_gpu_offset, which expects the resource to have a valid
  // start.
  r = zeduve_ttm_alloc_gart(&(*bo_ptr)->tbo);
  if (r) {
    dev_err(adev->dev, "zeduve: %p bind failed\n", static_cast<void*>(*bo_ptr));
    goto error_unpin;
  }
  if (gpu_addr) *gpu_addr = zeduve_bo_gpu_offset(*bo_ptr);
  if (cpu_addr) {
    r = zeduve_bo_kmap(*bo_ptr, cpu_addr);
    if (r) {
      dev_err(adev->dev, "zeduve: (%d) kernel bo map failed\n", r);
      goto error_unpin;
    }
  }
  return 0;

// The labels fall through and undo the steps in reverse order: pin, reservation, then reference.
error_unpin:
  if (free) zeduve_bo_unpin(*bo_ptr);
error_unreserve:
  zeduve_bo_unreserve(*bo_ptr);
error_free:
  if (free) zeduve_bo_unref(bo_ptr);
  return r;
}

int zeduve_bo_create_kernel(zeduve_device* adev, unsigned long size, int align, u32 domain, zeduve_bo** bo_ptr,
                            u64* gpu_addr, void** cpu_addr) {
  // The two phases give different kinds of buffer, but both are used and freed through the same
  // functions, which tell them apart by tbo.bdev.
  if (!adev->mman.bo_layer_ready) {
    // Before the memory controller started the buffer-object layer.
    if (!size) {
      zeduve_bo_free_kernel(bo_ptr, nullptr, nullptr);
      return 0;
    }
    if (*bo_ptr) return 0;
    return create_early_kernel(adev, size, domain, bo_ptr, gpu_addr, cpu_addr);
  }
  const int r = zeduve_bo_create_reserved(adev, size, align, domain, bo_ptr, gpu_addr, cpu_addr);
  if (r) return r;
  // A zero size frees the buffer and leaves the pointer null, so there may be nothing to unlock.
  if (*bo_ptr) zeduve_bo_unreserve(*bo_ptr);
  return 0;
}

int zeduve_bo_create_kernel_at(zeduve_device* adev, u64 offset, u64 size, u32 domain, zeduve_bo** bo_ptr,
                               void** cpu_addr) {
  ttm_operation_ctx ctx = {};
  // Widens the range to whole pages around the request. Offset 0x1800 with size 0x1000 gives size
  // 0x2000 and offset 0x1000, so both pages the range touches are covered. The size must be
  // computed before the offset is rounded down.
  size = ((offset & (kPage - 1)) + size + kPage - 1) & ~(kPage - 1);
  offset &= ~(kPage - 1);
  if (size > 0xFFFFF000ull) return -ENOMEM;
  // The buffer is first created wherever there is room, pinned and reserved; its range is then
  // exchanged for the wanted one below while the reservation is still held.
  int r = zeduve_bo_create_reserved(adev, static_cast<unsigned long>(size), static_cast<int>(kPage), domain, bo_ptr,
                                    nullptr, cpu_addr);
  if (r) return r;
  if (!*bo_ptr) return 0;
  // The existing map points at the range about to be given back, so it is dropped here and made
  // anew once the final range is known.
  if (cpu_addr) zeduve_bo_kunmap(*bo_ptr);
  ttm_resource_free(&(*bo_ptr)->tbo, &(*bo_ptr)->tbo.resource);
  // Setting first and last page to exactly the wanted range leaves the allocator one position:
  // offset 0x1000 and size 0x2000 give pages 1 up to, but not including, 3.
  for (u32 i = 0; i < (*bo_ptr)->placement.num_placement; ++i) {
    (*bo_ptr)->placements[i].fpfn = static_cast<u32>(offset / kPage);
    (*bo_ptr)->placements[i].lpfn = static_cast<u32>((offset + size) / kPage);
  }
  r = ttm_bo_find_space(&(*bo_ptr)->tbo, &(*bo_ptr)->placement, &(*bo_ptr)->tbo.resource, &ctx);
  if (r) goto error;
  if (cpu_addr) {
    r = zeduve_bo_kmap(*bo_ptr, cpu_addr);
    if (r) goto error;
  }
  zeduve_bo_unreserve(*bo_ptr);
  return 0;
error:
  // The pin accounting was made for the range the buffer no longer holds.
  if (!(*bo_ptr)->tbo.resource) {
    irq_masked masked;
    adev->vram_pin_size -= (*bo_ptr)->tbo.base.size;
  }
  zeduve_bo_unreserve(*bo_ptr);
  zeduve_bo_unref(bo_ptr);
  return r;
}

void zeduve_bo_free_kernel(zeduve_bo** bo, u64* gpu_addr, void** cpu_addr) {
  if (!*bo) return;
  if ((*bo)->tbo.bdev) {
    // The reservation is taken without interruption by signals, since the caller has no error to
    // act on. Early buffers skip this block, having neither a lock nor a pin.
    if (zeduve_bo_reserve(*bo, true) == 0) {
      if (cpu_addr && (*bo)->kmap.bo) zeduve_bo_kunmap(*bo);
      zeduve_bo_unpin(*bo);
      zeduve_bo_unreserve(*bo);
    }
  }
  // Any map left because no cpu_addr was passed is removed by zeduve_bo_destroy when the last
  // reference goes.
  zeduve_bo_unref(bo);
  if (gpu_addr) *gpu_addr = 0;
  if (cpu_addr) *cpu_addr = nullptr;
}

// ---- Reservation -----------------------------------------------------------------------------

int zeduve_bo_reserve(zeduve_bo* bo, bool no_intr) {
  // Early buffers have no reservation object. Reporting success lets shared code call reserve and
  // unreserve without telling the two kinds apart.
  if (!bo->tbo.bdev) return 0;
  const int r = ttm_bo_reserve(&bo->tbo, !no_intr, false, nullptr);
  // -ERESTARTSYS only means a signal interrupted the wait, so it is returned without being logged.
  if (r && r != -ERESTARTSYS) printk(KERN_ERR "zeduve: %p reserve failed\n", static_cast<void*>(bo));
  return r;
}

void zeduve_bo_unreserve(zeduve_bo* bo) {
  if (bo->tbo.bdev) ttm_bo_unreserve(&bo->tbo);
}

void zeduve_bo_move_to_lru_tail(zeduve_bo* bo) {
  if (bo->tbo.bdev && bo->tbo.resource) ttm_bo_move_to_lru_tail_unlocked(&bo->tbo);
}

// ---- Validation and pinning ---------------------------------------------------------------

int zeduve_bo_validate(zeduve_bo* bo) {
  // A pinned buffer must not move, so it counts as valid wherever it is.
  if (bo->tbo.pin_count) return 0;
  ttm_operation_ctx ctx = {};
  u32 domain = bo->preferred_domains;
  for (;;) {
    zeduve_bo_placement_from_domain(bo, domain);
    const int r = ttm_bo_validate(&bo->tbo, &bo->placement, &ctx);
    // Running out of room in the preferred domains leads to one retry with the allowed ones. After
    // that domain equals allowed_domains, so the loop ends; other errors are returned at once.
    if (r == -ENOMEM && domain != bo->allowed_domains) {
      domain = bo->allowed_domains;
      continue;
    }
    return r;
  }
}

int zeduve_bo_pin_restricted(zeduve_bo* bo, u32 domain, u64 min_offset, u64 max_offset) {
  ttm_operation_ctx ctx = {};
  // Pages that belong to a user process can be unmapped or replaced by it, so such buffers are
  // refused.
  if (zeduve_ttm_tt_user_mm(bo)) return -EPERM;
  if (WARN_ON_ONCE(min_offset > max_offset)) return -EINVAL;
  // Narrows the request to the preferred domains when they overlap: VRAM|GTT with a VRAM
  // preference becomes VRAM. Without an overlap the request stands as given.
  if (bo->preferred_domains & domain) domain &= bo->preferred_domains;
  // The pages of an imported buffer belong to its exporter and can't be migrated to VRAM, so GTT
  // is the only domain that works.
  if (bo->tbo.base.import_attach) {
    if (!(domain & ZEDUVE_GEM_DOMAIN_GTT)) return -EINVAL;
    domain = ZEDUVE_GEM_DOMAIN_GTT;
  }
  // A buffer already pinned can't be moved to suit the new request. It has to be in an acceptable
  // domain already; then only the pin count rises, and the size is not accounted a second time.
  if (bo->tbo.pin_count) {
    const u32 mem_type = bo->tbo.resource ? bo->tbo.resource->mem_type : TTM_PL_SYSTEM;
    const u32 cur = zeduve_bo_mem_type(bo);
    if (!(domain & cur)) return -EINVAL;
    if (mem_type == TTM_PL_VRAM && (bo->flags & ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS) &&
        !resource_contiguous(bo->tbo.resource))
      return -EINVAL;
    WARN_ON_ONCE(kref_read(&bo->tbo.kref) == 0);
    ttm_bo_pin(&bo->tbo);
    if (max_offset) {
      const u64 domain_start = zeduve_ttm_domain_start(bo_adev(bo), mem_type);
      WARN_ON_ONCE(max_offset < zeduve_bo_gpu_offset(bo) - domain_start);
    }
    return 0;
  }

  domain = zeduve_bo_get_preferred_domain(bo_adev(bo), domain);
  // Sets the flag before the placement is built, so that a pinned buffer lands inside the visible
  // window unless its creator ruled out CPU access.
  if (!(bo->flags & ZEDUVE_GEM_CREATE_NO_CPU_ACCESS)) bo->flags |= ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
  zeduve_bo_placement_from_domain(bo, domain);
  // Intersects each place with the requested range. With 256 MiB visible, a minimum of 1 MiB and a
  // maximum of 16 MiB turn pages 0 to 65536 into 256 to 4096. A maximum of 0 means no upper limit
  // and keeps the existing one.
  for (u32 i = 0; i < bo->placement.num_placement; ++i) {
    const u64 fpfn = min_offset / kPage;
    const u64 lpfn = max_offset / kPage;
    if (fpfn > bo->placements[i].fpfn) bo->placements[i].fpfn = static_cast<u32>(fpfn);
    if (!bo->placements[i].lpfn || (lpfn && lpfn < bo->placements[i].lpfn))
      bo->placements[i].lpfn = static_cast<u32>(lpfn);
  }
  const int r = ttm_bo_validate(&bo->tbo, &bo->placement, &ctx);
  if (r) {
    dev_err(bo_adev(bo)->dev, "zeduve: %p pin failed\n", static_cast<void*>(bo));
    return r;
  }
  WARN_ON_ONCE(kref_read(&bo->tbo.kref) == 0);
  ttm_bo_pin(&bo->tbo);
  // Reached only for the first pin, matching zeduve_bo_unpin, which subtracts only when the last
  // pin goes.
  account_pin(bo, true);
  return 0;
}

int zeduve_bo_pin(zeduve_bo* bo, u32 domain) {
  // The flag is set before placement because kernel users treat a pinned buffer as one address
  // range; zeduve_bo_gpu_offset warns about VRAM buffers without it. The zeros ask for no range
  // limit.
  bo->flags |= ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
  return zeduve_bo_pin_restricted(bo, domain, 0, 0);
}

void zeduve_bo_unpin(zeduve_bo* bo) {
  WARN_ON_ONCE(kref_read(&bo->tbo.kref) == 0);
  if (WARN_ON_ONCE(!bo->tbo.pin_count)) return;
  ttm_bo_unpin(&bo->tbo);
  if (bo->tbo.pin_count) return;
  account_pin(bo, false);
}

// ---- GPU addresses ----------------------------------------------------------------------------

u64 zeduve_bo_gpu_offset(zeduve_bo* bo) {
  if (!bo->tbo.bdev) return bo->kernel_bus;
  const ttm_resource* res = bo->tbo.resource;
  // These checks only warn and the address is still computed. An address is meaningful while the
  // buffer can't move, hence the test for a held reservation, a pin or kernel type.
  WARN_ON_ONCE(!res || res->mem_type == TTM_PL_SYSTEM);
  WARN_ON_ONCE(!dma_resv_is_locked(bo->tbo.base.resv) && !bo->tbo.pin_count && bo->tbo.type != ttm_bo_type_kernel);
  WARN_ON_ONCE(res && res->start == ZEDUVE_BO_INVALID_OFFSET);
  WARN_ON_ONCE(res && res->mem_type == TTM_PL_VRAM && !(bo->flags & ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS));
  return zeduve_bo_gpu_offset_no_check(bo);
}

u64 zeduve_bo_gpu_offset_no_check(zeduve_bo* bo) {
  const ttm_resource* res = bo->tbo.resource;
  if (!res) return 0;
  // The resource start is a page number within its memory type; adding the start of that type's
  // domain gives the GPU address.
  u64 offset = u64{res->start} * kPage + zeduve_ttm_domain_start(bo_adev(bo), res->mem_type);
  // Addresses at or above the hole are put in canonical form by setting bits 47 to 63:
  // 0x0000800000001000 becomes 0xFFFF800000001000.
  if (offset >= ZEDUVE_GMC_HOLE_START) offset |= 0xFFFF800000000000ull;
  return offset;
}

bool zeduve_bo_in_cpu_visible_vram(zeduve_bo* bo) {
  if (!bo->tbo.bdev) return false;
  ttm_resource* res = bo->tbo.resource;
  if (!res || res->mem_type != TTM_PL_VRAM) return false;
  zeduve_device* adev = bo_adev(bo);
  if (u64{res->start} * kPage >= adev->gmc.visible_vram_size) return false;
  // Some piece of it lies inside the window.
  zeduve_res_cursor cur;
  zeduve_res_first(res, 0, bo->tbo.base.size, &cur);
  while (cur.remaining) {
    if (cur.start < adev->gmc.visible_vram_size) return true;
    zeduve_res_next(&cur, cur.size);
  }
  return false;
}

// ---- Kernel mapping -----------------------------------------------------------------------------

int zeduve_bo_kmap(zeduve_bo* bo, void** ptr) {
  if (!bo->tbo.bdev) {
    if (ptr) *ptr = bo->kernel_cpu;
    return 0;
  }
  if (bo->flags & ZEDUVE_GEM_CREATE_NO_CPU_ACCESS) return -EPERM;
  // An existing map is reused, so repeated calls return the same pointer and one zeduve_bo_kunmap
  // removes it.
  if (void* kptr = zeduve_bo_kptr(bo)) {
    if (ptr) *ptr = kptr;
    return 0;
  }
  // Waits for the exclusive fence, so a pending move or clear has finished before the CPU gets at
  // the contents. Readers recorded as shared fences are not waited for.
  const long w = dma_resv_wait_timeout(bo->tbo.base.resv, false, false, MAX_SCHEDULE_TIMEOUT);
  if (w < 0) return static_cast<int>(w);
  const int r = ttm_bo_kmap(&bo->tbo, 0, bo->tbo.resource ? bo->tbo.resource->num_pages : 0, &bo->kmap);
  if (r) {
    // A null kmap.bo is the mark for "not mapped" that zeduve_bo_kptr, zeduve_bo_kunmap and
    // zeduve_bo_destroy test, so a failed attempt must not leave anything behind.
    bo->kmap = {};
    return r;
  }
  if (ptr) *ptr = zeduve_bo_kptr(bo);
  return 0;
}

void* zeduve_bo_kptr(zeduve_bo* bo) {
  if (!bo->tbo.bdev) return bo->kernel_cpu;
  if (!bo->kmap.bo) return nullptr;
  bool is_iomem;
  return ttm_kmap_obj_virtual(&bo->kmap, &is_iomem);
}

void zeduve_bo_kunmap(zeduve_bo* bo) {
  if (!bo->tbo.bdev || !bo->kmap.bo) return;
  ttm_bo_kunmap(&bo->kmap);
  bo->kmap = {};
}

// ---- CPU faults ------------------------------------------------------------------------------------

int zeduve_bo_fault_reserve_notify(ttm_buffer_object* tbo) {
  if (!zeduve_bo_is_zeduve_bo(tbo)) return 0;
  zeduve_bo* bo = ttm_to_zeduve_bo(tbo);
  zeduve_device* adev = bo_adev(bo);
  // Set even when no move is needed now, so that later VRAM placements stay within the visible
  // window.
  bo->flags |= ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
  const ttm_resource* res = tbo->resource;
  if (!res || res->mem_type != TTM_PL_VRAM) return 0;
  const u64 end = u64{res->start} * kPage + tbo->base.size;
  // The whole buffer has to fit in the window. With 256 MiB visible, a 4 MiB buffer at page 65000
  // ends at page 66024, beyond 65536, and has to move.
  if (end <= adev->gmc.visible_vram_size) return 0;
  if (tbo->pin_count) return 2;   // VM_FAULT_SIGBUS
  count(&adev->num_vram_cpu_page_faults);
  zeduve_bo_placement_from_domain(bo, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT);
  // Fall back to GTT rather than evicting others from visible VRAM.
  for (u32 i = 0; i < bo->placement.num_placement; ++i)
    if (bo->placements[i].mem_type == TTM_PL_TT) {
      // With only GTT in the busy list, VRAM is used if there is free room in the window; once
      // eviction would be needed, GTT is the sole choice.
      bo->placement.busy_placement = &bo->placements[i];
      bo->placement.num_busy_placement = 1;
    }
  ttm_operation_ctx ctx = {};
  const int r = ttm_bo_validate(tbo, &bo->placement, &ctx);
  // Contention or a signal is not a failure: the handler returns without a mapping and the CPU
  // access faults again.
  if (r == -EBUSY || r == -ERESTARTSYS) return 0x100;   // VM_FAULT_NOPAGE
  if (r) return 2;
  // Validation may have replaced the resource, so the pointer read earlier must not be used any
  // longer.
  res = tbo->resource;
  if (res->mem_type == TTM_PL_VRAM && u64{res->start} * kPage + tbo->base.size > adev->gmc.visible_vram_size)
    return 2;
  ttm_bo_move_to_lru_tail_unlocked(tbo);
  return 0;
}

// ---- Tiling and metadata --------------------------------------------------------------------------

int zeduve_bo_set_tiling_flags(zeduve_bo* bo, u64 tiling_flags) {
  BUG_ON(bo->tbo.type == ttm_bo_type_kernel);
  zeduve_device* adev = bo_adev(bo);
  // The tile split is held in bits 9 to 11; flags of 0xE00 give 7, which is refused for families
  // up to CZ. Nothing is stored in that case.
  const u64 tile_split = (tiling_flags >> 9) & 7;
  if (adev->family <= ZEDUVE_FAMILY_CZ && tile_split == 7) return -EINVAL;
  to_zeduve_bo_user(bo)->tiling_flags = tiling_flags;
  return 0;
}

void zeduve_bo_get_tiling_flags(zeduve_bo* bo, u64* tiling_flags) {
  BUG_ON(bo->tbo.type == ttm_bo_type_kernel);
  if (tiling_flags) *tiling_flags = to_zeduve_bo_user(bo)->tiling_flags;
}

int zeduve_bo_set_metadata(zeduve_bo* bo, const void* metadata, u32 metadata_size, u64 flags) {
  // Kernel buffers made here are allocated with the size of the base record only, so casting one
  // to zeduve_bo_user would reach past its end.
  BUG_ON(bo->tbo.type == ttm_bo_type_kernel);
  zeduve_bo_user* ubo = to_zeduve_bo_user(bo);
  if (!metadata_size) {
    if (ubo->metadata_size) {
      kfree(ubo->metadata);
      ubo->metadata = nullptr;
      ubo->metadata_size = 0;
    }
    return 0;
  }
  if (!metadata) return -EINVAL;
  // The new copy is complete before the old one is freed, so a failed allocation leaves the
  // previous metadata in place.
  void* copy = kmalloc(metadata_size, GFP_KERNEL);
  if (!copy) return -ENOMEM;
  memcpy(copy, metadata, metadata_size);
  kfree(ubo->metadata);
  ubo->metadata_flags = flags;
  ubo->metadata = copy;
  ubo->metadata_size = metadata_size;
  return 0;
}

int zeduve_bo_get_metadata(zeduve_bo* bo, void* buffer, size_t buffer_size, u32* metadata_size, u64* flags) {
  BUG_ON(bo->tbo.type == ttm_bo_type_kernel);
  if (!buffer && !metadata_size) return -EINVAL;
  zeduve_bo_user* ubo = to_zeduve_bo_user(bo);
  // The size is written before the buffer is checked, so a caller whose buffer is too small gets
  // -EINVAL together with the size it needs. It may also pass no buffer and ask for the size
  // alone.
  if (metadata_size) *metadata_size = ubo->metadata_size;
  if (buffer) {
    if (buffer_size < ubo->metadata_size) return -EINVAL;
    if (ubo->metadata_size) memcpy(buffer, ubo->metadata, ubo->metadata_size);
  }
  if (flags) *flags = ubo->metadata_flags;
  return 0;
}

// ---- Fences ---------------------------------------------------------------------------------------------

void zeduve_bo_fence(zeduve_bo* bo, dma_fence* fence, bool shared) {
  dma_resv* resv = bo->tbo.base.resv;
  if (shared) {
    // A shared slot has to be reserved before a fence can be added, and reserving may need memory.
    // The reservation must be locked by the caller, and the caller keeps its own reference to the
    // fence.
    if (dma_resv_reserve_shared(resv, 1) == 0) dma_resv_add_shared_fence(resv, fence);
    else (void)dma_fence_wait(fence, false);   // no room to record it: make it done
  } else {
    dma_resv_add_excl_fence(resv, fence);
  }
}

int zeduve_bo_sync_wait_resv(zeduve_device* adev, dma_resv* resv, u32 sync_mode, void* owner, bool intr) {
  zeduve_sync sync;
  zeduve_sync_create(&sync);
  // Collects the fences first and waits after that; the sync object is freed on every path,
  // including when collecting fails.
  int r = zeduve_sync_resv(adev, &sync, resv, sync_mode, owner);
  if (!r) r = zeduve_sync_wait(&sync, intr);
  zeduve_sync_free(&sync);
  return r;
}

int zeduve_bo_sync_wait(zeduve_bo* bo, void* owner, bool intr) {
  return zeduve_bo_sync_wait_resv(bo_adev(bo), bo->tbo.base.resv, ZEDUVE_SYNC_NE_OWNER, owner, intr);
}

// ---- Notifications ------------------------------------------------------------------------------------

void zeduve_bo_move_notify(ttm_buffer_object* tbo, bool evict) {
  if (!zeduve_bo_is_zeduve_bo(tbo)) return;
  zeduve_bo* bo = ttm_to_zeduve_bo(tbo);
  zeduve_device* adev = bo_adev(bo);
  zeduve_vm_bo_invalidate(adev, bo, evict);
  // The kernel map refers to the old location, so it is dropped here; the next zeduve_bo_kmap
  // makes a new one.
  zeduve_bo_kunmap(bo);
  count(&adev->num_evictions);
}

void zeduve_bo_release_notify(ttm_buffer_object* tbo) {
  if (!zeduve_bo_is_zeduve_bo(tbo)) return;
  zeduve_bo* bo = ttm_to_zeduve_bo(tbo);
  WARN_ON_ONCE(tbo->type == ttm_bo_type_kernel && tbo->base.resv != &tbo->base._resv);
  // Only VRAM contents are overwritten on release, and only when the buffer was created with the
  // wipe flag.
  if (!tbo->resource || tbo->resource->mem_type != TTM_PL_VRAM ||
      !(bo->flags & ZEDUVE_GEM_CREATE_VRAM_WIPE_ON_RELEASE))
    return;
  if (WARN_ON_ONCE(!dma_resv_trylock(tbo->base.resv))) return;
  dma_fence* fence = nullptr;
  const int r = zeduve_fill_buffer(bo, ZEDUVE_BO_POISON, tbo->base.resv, &fence);
  if (!WARN_ON(r)) {
    // Recorded as the exclusive fence, so anything that waits on this reservation before reusing
    // the memory also waits for the fill.
    zeduve_bo_fence(bo, fence, false);
    dma_fence_put(fence);
  }
  dma_resv_unlock(tbo->base.resv);
}

// ---- Shadows -------------------------------------------------------------------------------------------

// Copies a page table's GTT shadow back over it, straight on the copy ring
// (after a reset the scheduler may not run yet).  -2 when there is nothing
// to restore: no bound GTT shadow, or the table is not in VRAM.
int zeduve_bo_restore_shadow(zeduve_device* adev, list_head* shadow_node, dma_fence** fence) {
  *fence = nullptr;
  zeduve_bo_vm* vmbo = list_entry(shadow_node, zeduve_bo_vm, shadow_list);
  zeduve_bo* shadow = vmbo->shadow;
  const ttm_resource* sres = shadow ? shadow->tbo.resource : nullptr;
  const ttm_resource* pres = vmbo->bo.tbo.resource;
  if (!sres || sres->mem_type != TTM_PL_TT || sres->start == ZEDUVE_BO_INVALID_OFFSET || !pres ||
      pres->mem_type != TTM_PL_VRAM)
    return -ENOENT;
  // The addresses are computed without the checks of zeduve_bo_gpu_offset, as the resources were
  // tested just above. The size fits in 32 bits because zeduve_bo_create refuses anything larger
  // than 0xFFFFF000 bytes.
  return zeduve_copy_buffer(adev->mman.buffer_funcs_ring, zeduve_bo_gpu_offset_no_check(shadow),
                            zeduve_bo_gpu_offset_no_check(&vmbo->bo), static_cast<u32>(zeduve_bo_size(shadow)),
                            nullptr, fence, true, false, false);
}

void zeduve_bo_add_to_shadow_list(zeduve_bo_vm* vmbo) {
  zeduve_device* adev = bo_adev(&vmbo->bo);
  mutex_lock(&adev->shadow_list_lock);
  list_add_tail(&vmbo->shadow_list, &adev->shadow_list);
  // The shadow holds a reference to its page table, so the table outlives it. Swapping the destroy
  // callback makes the shadow's end also unlink the table from the list, under the same lock.
  vmbo->shadow->parent = zeduve_bo_ref(&vmbo->bo);
  vmbo->shadow->tbo.destroy = zeduve_bo_vm_destroy;
  mutex_unlock(&adev->shadow_list_lock);
}

// ---- Start-up and statistics ----------------------------------------------------------------------------

int zeduve_bo_init(zeduve_device* adev) {
  // An unknown memory type falls back to entry 0, so the name lookup stays within the table.
  const u32 type = adev->gmc.vram_type < ZEDUVE_VRAM_TYPE_COUNT ? adev->gmc.vram_type : 0;
  DRM_INFO("Detected VRAM RAM=%lluM, BAR=%lluM\n", ull{adev->gmc.reported_vram_size >> 20},
           ull{u64{adev->gmc.aper_size} >> 20});
  DRM_INFO("RAM width %dbits %s\n", static_cast<int>(adev->gmc.vram_bus_width), zeduve_vram_type_names[type]);
  // The device-level figures the INFO request and submission read.
  adev->real_vram_size = adev->gmc.reported_vram_size;
  adev->visible_vram_size = adev->gmc.visible_vram_size;
  adev->vram_type = adev->gmc.vram_type;
  adev->vram_width = adev->gmc.vram_bus_width;
  return zeduve_ttm_init(adev);
}

void zeduve_bo_fini(zeduve_device* adev) { zeduve_ttm_fini(adev); }

void zeduve_bo_get_memory(zeduve_bo* bo, u64* vram_mem, u64* gtt_mem, u64* cpu_mem) {
  const u64 size = zeduve_bo_size(bo);
  // Adds to the caller's totals, so they must be initialised beforehand. The default case also
  // takes in the on-chip pools and buffers that have no resource.
  switch (zeduve_bo_mem_type(bo)) {
    case ZEDUVE_GEM_DOMAIN_VRAM: *vram_mem += size; break;
    case ZEDUVE_GEM_DOMAIN_GTT: *gtt_mem += size; break;
    default: *cpu_mem += size; break;
  }
}

int zeduve_bo_evict_vram(zeduve_device* adev) {
  // Before VRAM is set up there is nothing to evict, which counts as success.
  if (!adev->mman.vram_ready) return 0;
  ttm_resource_manager* man = ttm_manager_type(&adev->mman.bdev, TTM_PL_VRAM);
  return man ? ttm_resource_manager_evict_all(&adev->mman.bdev, man) : 0;
}

}  // namespace orv

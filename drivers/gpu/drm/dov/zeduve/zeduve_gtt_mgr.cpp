// The GTT manager (ranges of the GART aperture above the transfer windows,
// pages counted against the GTT size) and the preemptible manager (pages
// counted only).
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

using ull = unsigned long long;
// Implements two TTM resource managers, each a table of callbacks that its init function installs
// on the device. The GTT one charges pages against a limit and, for placements with an lpfn, also
// reserves a range from a drm_mm allocator; the preemptible one just counts pages. After init, the
// counters are accessed under irq_masked while mgr->lock covers the drm_mm, so holding one does
// not protect the other. Each fini evicts what is left before it unregisters its manager.
constexpr u64 kPage = 4096;
constexpr u64 kWindowPages = 1024;   // the two transfer windows at the start of the GART

zeduve_gtt_mgr* to_gtt_mgr(ttm_resource_manager* man) { return container_of(man, zeduve_gtt_mgr, manager); }
zeduve_gtt_node* to_gtt_node(ttm_resource* res) { return container_of(res, zeduve_gtt_node, base); }

// The amount is signed, so callers release pages by passing a negative one. The irq_masked scope
// spans the whole read-modify-write, because a lost update would skew the count for good.
void add_pages(s64* counter, s64 v) {
  irq_masked masked;
  *counter += v;
}

// Charges the pages, allocates the node, then reserves the range; a later failure gives back what
// the earlier steps took. *res is written on success only.
int zeduve_gtt_mgr_new(ttm_resource_manager* man, ttm_buffer_object* tbo, const ttm_place* place, ttm_resource** res) {
  zeduve_gtt_mgr* mgr = to_gtt_mgr(man);
  // Rounds up to whole pages: 4097 bytes give (4097 + 4095) / 4096 = 2.
  const s64 pages = static_cast<s64>((tbo->base.size + kPage - 1) / kPage);
  const bool temporary = place->flags & TTM_PL_FLAG_TEMPORARY;
  if (!temporary) {
    irq_masked masked;
    // Adding, testing and rolling back share one irq_masked scope. With a size of 100 and 98 pages
    // used, 2 more fit exactly, while 3 reach 101 and are taken off again.
    mgr->used += pages;
    if (mgr->used > static_cast<s64>(man->size)) {
      mgr->used -= pages;
      return -ENOSPC;
    }
  }
  auto* node = static_cast<zeduve_gtt_node*>(kzalloc(sizeof(zeduve_gtt_node), GFP_KERNEL));
  if (!node) {
    if (!temporary) add_pages(&mgr->used, -pages);
    return -ENOMEM;
  }
  node->tbo = tbo;
  ttm_resource_init(tbo, place, &node->base);
  if (place->lpfn) {
    spin_lock(&mgr->lock);
    const int r = drm_mm_insert_node_in_range(&mgr->mm, &node->node, static_cast<u64>(pages), tbo->page_alignment,
                                              0, place->fpfn, place->lpfn, DRM_MM_INSERT_BEST);
    spin_unlock(&mgr->lock);
    if (r) {
      kfree(node);
      if (!temporary) add_pages(&mgr->used, -pages);
      return r;
    }
    node->base.start = static_cast<u32>(node->node.start);
  } else {
    // This node never enters the drm_mm, so zeduve_gtt_mgr_has_gart_addr reports false for it and
    // zeduve_gtt_mgr_del has no range to remove.
    node->node.start = 0;
    node->node.size = static_cast<u64>(pages);
    node->base.start = static_cast<u32>(ZEDUVE_BO_INVALID_OFFSET);
  }
  *res = &node->base;
  return 0;
}

void zeduve_gtt_mgr_del(ttm_resource_manager* man, ttm_resource* res) {
  zeduve_gtt_mgr* mgr = to_gtt_mgr(man);
  zeduve_gtt_node* node = to_gtt_node(res);
  spin_lock(&mgr->lock);
  if (drm_mm_node_allocated(&node->node)) drm_mm_remove_node(&node->node);
  spin_unlock(&mgr->lock);
  // Mirrors the charge in zeduve_gtt_mgr_new: temporary resources were never counted, so
  // subtracting them would push the total too low.
  if (!(res->placement & TTM_PL_FLAG_TEMPORARY)) add_pages(&mgr->used, -static_cast<s64>(res->num_pages));
  ttm_resource_fini(man, res);
  kfree(node);
}

void zeduve_gtt_mgr_debug(ttm_resource_manager* man, drm_printer* printer) {
  zeduve_gtt_mgr* mgr = to_gtt_mgr(man);
  spin_lock(&mgr->lock);
  drm_mm_print(&mgr->mm, printer);
  spin_unlock(&mgr->lock);
  s64 used;
  {
    irq_masked masked;
    used = mgr->used;
  }
  drm_printer_printf(printer, "man size:%llu pages,  gtt used:%llu pages\n", ull{man->size}, static_cast<ull>(used));
}

constexpr ttm_resource_manager_func gtt_mgr_func = {
    .alloc = zeduve_gtt_mgr_new,
    .free = zeduve_gtt_mgr_del,
    .debug = zeduve_gtt_mgr_debug,
};

zeduve_preempt_mgr* to_preempt_mgr(ttm_resource_manager* man) {
  return container_of(man, zeduve_preempt_mgr, manager);
}

int zeduve_preempt_mgr_new(ttm_resource_manager* man, ttm_buffer_object* tbo, const ttm_place* place, ttm_resource** res) {
  auto* r = static_cast<ttm_resource*>(kzalloc(sizeof(ttm_resource), GFP_KERNEL));
  if (!r) return -ENOMEM;
  ttm_resource_init(tbo, place, r);
  r->start = static_cast<u32>(ZEDUVE_BO_INVALID_OFFSET);
  // Needs ttm_resource_init to have run, as num_pages is read from the resource.
  add_pages(&to_preempt_mgr(man)->used, r->num_pages);
  *res = r;
  return 0;
}

void zeduve_preempt_mgr_del(ttm_resource_manager* man, ttm_resource* res) {
  add_pages(&to_preempt_mgr(man)->used, -static_cast<s64>(res->num_pages));
  ttm_resource_fini(man, res);
  kfree(res);
}

void zeduve_preempt_mgr_debug(ttm_resource_manager* man, drm_printer* printer) {
  s64 used;
  {
    irq_masked masked;
    used = to_preempt_mgr(man)->used;
  }
  drm_printer_printf(printer, "man size:%llu pages, preempt used:%lld pages\n", ull{man->size}, static_cast<long long>(used));
}

constexpr ttm_resource_manager_func preempt_mgr_func = {
    .alloc = zeduve_preempt_mgr_new,
    .free = zeduve_preempt_mgr_del,
    .debug = zeduve_preempt_mgr_debug,
};

}  // namespace

// The resource must come from the GTT manager: container_of assumes a surrounding zeduve_gtt_node,
// whereas the preemptible manager allocates a bare ttm_resource.
bool zeduve_gtt_mgr_has_gart_addr(const ttm_resource* res) {
  return drm_mm_node_allocated(&to_gtt_node(const_cast<ttm_resource*>(res))->node);
}

u64 zeduve_gtt_mgr_usage(zeduve_gtt_mgr* mgr) {
  irq_masked masked;
  return static_cast<u64>(mgr->used) * kPage;
}

// Walks the nodes in the drm_mm, so buffers without an aperture range are passed over. The walk
// holds mgr->lock and stops at the first error, which becomes the result.
int zeduve_gtt_mgr_recover(zeduve_gtt_mgr* mgr) {
  zeduve_device* adev = container_of(mgr, zeduve_device, mman.gtt_mgr);
  int r = 0;
  if (drm_mm_initialized(&mgr->mm)) {
    spin_lock(&mgr->lock);
    drm_mm_node* mm_node;
    drm_mm_for_each_node(mm_node, &mgr->mm) {
      zeduve_gtt_node* node = container_of(mm_node, zeduve_gtt_node, node);
      r = zeduve_ttm_recover_gart(node->tbo);
      if (r) break;
    }
    spin_unlock(&mgr->lock);
  }
  // Runs even after an error, since entries for earlier nodes may already have been rewritten.
  zeduve_gart_invalidate_tlb(adev);
  return r;
}

int zeduve_gtt_mgr_init(zeduve_device* adev, u64 gtt_size) {
  zeduve_gtt_mgr* mgr = &adev->mman.gtt_mgr;
  ttm_resource_manager* man = &mgr->manager;
  man->use_tt = true;
  man->func = &gtt_mgr_func;
  ttm_resource_manager_init(man, static_cast<u32>(gtt_size / kPage));
  const u64 gart_pages = adev->gmc.gart_size / kPage;
  spin_lock_init(&mgr->lock);
  // Starting at page 1024 keeps the transfer windows out of the allocator's reach. A GART of 65536
  // pages leaves 64512; with 1024 or fewer the size is 0, where the unsigned subtraction could
  // wrap.
  drm_mm_init(&mgr->mm, kWindowPages, gart_pages > kWindowPages ? gart_pages - kWindowPages : 0);
  mgr->used = 0;
  ttm_set_driver_manager(&adev->mman.bdev, TTM_PL_TT, man);
  ttm_resource_manager_set_used(man, true);
  return 0;
}

void zeduve_gtt_mgr_fini(zeduve_device* adev) {
  zeduve_gtt_mgr* mgr = &adev->mman.gtt_mgr;
  ttm_resource_manager* man = &mgr->manager;
  if (ttm_manager_type(&adev->mman.bdev, TTM_PL_TT) != man) return;
  ttm_resource_manager_set_used(man, false);
  // If eviction fails, nodes may still sit in the drm_mm, so it is not taken down and the manager
  // stays registered, though marked unused.
  if (ttm_resource_manager_evict_all(&adev->mman.bdev, man)) return;
  spin_lock(&mgr->lock);
  drm_mm_takedown(&mgr->mm);
  spin_unlock(&mgr->lock);
  dma_fence_put(man->move);
  man->move = nullptr;
  ttm_set_driver_manager(&adev->mman.bdev, TTM_PL_TT, nullptr);
}

u64 zeduve_preempt_mgr_usage(zeduve_preempt_mgr* mgr) {
  irq_masked masked;
  // A negative count reports 0, as casting it to u64 would yield a huge size.
  return mgr->used > 0 ? static_cast<u64>(mgr->used) * kPage : 0;
}

int zeduve_preempt_mgr_init(zeduve_device* adev) {
  zeduve_preempt_mgr* mgr = &adev->mman.preempt_mgr;
  ttm_resource_manager* man = &mgr->manager;
  man->use_tt = true;
  man->func = &preempt_mgr_func;
  // 2^30 pages of 4096 bytes make 4 TiB; zeduve_preempt_mgr_new does not check its count against
  // this size.
  ttm_resource_manager_init(man, 1u << 30);
  mgr->used = 0;
  // This system has no attribute files: creating "mem_info_preempt_used"
  // cannot fail.
  ttm_set_driver_manager(&adev->mman.bdev, ZEDUVE_PL_PREEMPT, man);
  ttm_resource_manager_set_used(man, true);
  return 0;
}

void zeduve_preempt_mgr_fini(zeduve_device* adev) {
  zeduve_preempt_mgr* mgr = &adev->mman.preempt_mgr;
  ttm_resource_manager* man = &mgr->manager;
  if (ttm_manager_type(&adev->mman.bdev, ZEDUVE_PL_PREEMPT) != man) return;
  ttm_resource_manager_set_used(man, false);
  if (ttm_resource_manager_evict_all(&adev->mman.bdev, man)) return;
  dma_fence_put(man->move);
  man->move = nullptr;
  ttm_set_driver_manager(&adev->mman.bdev, ZEDUVE_PL_PREEMPT, nullptr);
}

}  // namespace orv

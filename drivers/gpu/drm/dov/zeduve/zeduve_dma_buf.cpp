// Buffer sharing: the exporter operations of this driver's buffers, the
// importer side (a GPU buffer over a foreign dma-buf, and its VMs updated
// when the exporter moves it), and the XGMI reachability test.  Without file
// descriptors every export answers -38 after the driver's own checks;
// dma-buf records made inside the driver are imported and mapped as usual.
#include "drivers/gpu/drm/dov/zeduve/zeduve_dma_buf.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_prime.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Carries buffers across driver boundaries through dma-buf records whose priv field holds the GEM
// object. An export is made by the generic GEM helper and then given the operation table below,
// whose address also marks the record as this driver's own. An import of a foreign record, or of
// another device's, becomes a new buffer that shares the exporter's reservation object and holds a
// dynamic attachment to it. When the exporter moves the memory it calls back through that
// attachment, and the callback drops the import's placement and updates the page tables of the VMs
// that use it.
zeduve_bo* bo_of_dmabuf(dma_buf* dmabuf) { return gem_to_zeduve_bo(static_cast<drm_gem_object*>(dmabuf->priv)); }

// Compares the operation table's address. Test this before bo_of_dmabuf on a record of unknown
// origin, since a foreign exporter's priv is not a GEM object of this driver.
bool is_ours(const dma_buf* dmabuf) { return dmabuf && dmabuf->ops == &zeduve_dmabuf_ops; }

// Places the buffer in the domains given (not its preferred ones).
int place_in(zeduve_bo* bo, u32 domains, bool intr) {
  zeduve_bo_placement_from_domain(bo, domains);
  ttm_operation_ctx ctx = {};
  ctx.interruptible = intr;
  return ttm_bo_validate(&bo->tbo, &bo->placement, &ctx);
}

}  // namespace

int zeduve_dma_buf_attach(dma_buf*, dma_buf_attachment* attach) {
  // No peer-to-peer DMA between PCI devices in this system.
  attach->peer2peer = false;
  return 0;
}

void zeduve_dma_buf_detach(dma_buf*, dma_buf_attachment*) {}

// Pins into GTT first, so the place is fixed, then waits for a move still in flight, because the
// pages may not hold the data until that fence signals.
int zeduve_dma_buf_pin(dma_buf_attachment* attach) {
  zeduve_bo* bo = bo_of_dmabuf(attach->dmabuf);
  int r = zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_GTT);
  if (r) return r;
  if (bo->tbo.moving) {
    const long w = dma_fence_wait(bo->tbo.moving, true);
    if (w < 0) {
      // A failed or interrupted wait gives the pin back, so an error leaves the pin count as it
      // was.
      zeduve_bo_unpin(bo);
      return static_cast<int>(w);
    }
  }
  return 0;
}

void zeduve_dma_buf_unpin(dma_buf_attachment* attach) { zeduve_bo_unpin(bo_of_dmabuf(attach->dmabuf)); }

// Brings an unpinned buffer into GTT, builds a scatter table over its pages and maps it for the
// importer's device. The table belongs to the caller until zeduve_dma_buf_unmap frees it.
sg_table* zeduve_dma_buf_map(dma_buf_attachment* attach, int dir) {
  dma_buf* dmabuf = attach->dmabuf;
  zeduve_bo* bo = bo_of_dmabuf(dmabuf);
  if (!bo->tbo.pin_count) {
    u32 domains = ZEDUVE_GEM_DOMAIN_GTT;
    if ((bo->preferred_domains & ZEDUVE_GEM_DOMAIN_VRAM) && attach->peer2peer) {
      bo->flags |= ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
      domains |= ZEDUVE_GEM_DOMAIN_VRAM;
    }
    const int r = place_in(bo, domains, false);
    if (r) return ERR_PTR<sg_table>(r);
  } else if (zeduve_bo_mem_type(bo) != ZEDUVE_GEM_DOMAIN_GTT) {
    // A pinned buffer may not be moved, so one pinned outside GTT can't be mapped here.
    return ERR_PTR<sg_table>(-EBUSY);
  }
  const u32 mem_type = bo->tbo.resource ? bo->tbo.resource->mem_type : TTM_PL_SYSTEM;
  if (mem_type != TTM_PL_TT || !bo->tbo.ttm || !bo->tbo.ttm->pages) {
    // A VRAM table would need peer-to-peer DMA, which no attachment here has.
    return ERR_PTR<sg_table>(-EINVAL);
  }
  sg_table* sgt = drm_prime_pages_to_sg(bo->tbo.base.dev, bo->tbo.ttm->pages, bo->tbo.ttm->num_pages);
  if (IS_ERR(sgt)) return sgt;
  if (dma_map_sgtable(attach->dev, sgt, static_cast<dma_data_direction>(dir), 0)) {
    // The caller gets an error pointer and no table, so both the entries and the table record are
    // freed here.
    sg_free_table(sgt);
    kfree(sgt);
    return ERR_PTR<sg_table>(-EBUSY);
  }
  return sgt;
}

void zeduve_dma_buf_unmap(dma_buf_attachment* attach, sg_table* sgt, int dir) {
  if (!sgt) return;
  // Unmapping reads the table's entries, so it comes before they are freed.
  dma_unmap_sgtable(attach->dev, sgt, static_cast<dma_data_direction>(dir), 0);
  sg_free_table(sgt);
  kfree(sgt);
}

int zeduve_dma_buf_begin_cpu_access(dma_buf* dmabuf, int dir) {
  zeduve_bo* bo = bo_of_dmabuf(dmabuf);
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  // Moving is worth it when the CPU is going to read; a write-only access returns 0 with the
  // buffer left in place.
  if (dir != DMA_BIDIRECTIONAL && dir != DMA_FROM_DEVICE) return 0;
  if (!(zeduve_display_supported_domains(adev, bo->flags) & ZEDUVE_GEM_DOMAIN_GTT)) return 0;
  int r = zeduve_bo_reserve(bo, false);
  if (r) {
    // An interrupted reserve is no failure: both codes become -ERESTARTSYS without a message, so
    // the call can be restarted.
    if (r == -EINTR || r == -ERESTARTSYS) return -ERESTARTSYS;
    printk(KERN_ERR "zeduve: %p reserve failed\n", static_cast<void*>(bo));
    return r;
  }
  // A pinned buffer, or one not allowed in GTT, stays where it is and the call still succeeds with
  // r at 0.
  if (!bo->tbo.pin_count && (bo->allowed_domains & ZEDUVE_GEM_DOMAIN_GTT)) {
    r = place_in(bo, ZEDUVE_GEM_DOMAIN_GTT, true);
  }
  zeduve_bo_unreserve(bo);
  return r;
}

constinit const dma_buf_ops zeduve_dmabuf_ops = {
    .cache_sgt_mapping = false,
    .attach = zeduve_dma_buf_attach,
    .detach = zeduve_dma_buf_detach,
    .pin = zeduve_dma_buf_pin,
    .unpin = zeduve_dma_buf_unpin,
    .map_dma_buf = zeduve_dma_buf_map,
    .unmap_dma_buf = zeduve_dma_buf_unmap,
    .release = drm_gem_dmabuf_release,
    .begin_cpu_access = zeduve_dma_buf_begin_cpu_access,
    .end_cpu_access = nullptr,
    .mmap = drm_gem_dmabuf_mmap,
    .vmap = drm_gem_dmabuf_vmap,
    .vunmap = drm_gem_dmabuf_vunmap,
};

dma_buf* zeduve_gem_prime_export(drm_gem_object* gobj, int flags) {
  zeduve_bo* bo = gem_to_zeduve_bo(gobj);
  if (zeduve_ttm_tt_user_mm(bo) || (bo->flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID)) return ERR_PTR<dma_buf>(-EPERM);
  dma_buf* buf = drm_gem_prime_export(gobj, flags);
  // The result may be an error pointer, so the table is replaced after the test. Without the
  // replacement is_ours() would not know the export again.
  if (!IS_ERR(buf)) buf->ops = &zeduve_dmabuf_ops;
  return buf;
}

// Runs with the buffer's reservation lock held by the exporter, which is what lets it validate the
// buffer and read the lock's ticket.
void zeduve_dma_buf_move_notify(dma_buf_attachment* attach) {
  auto* obj = static_cast<drm_gem_object*>(attach->importer_priv);
  zeduve_bo* bo = gem_to_zeduve_bo(obj);
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  if (!bo->tbo.resource || bo->tbo.resource->mem_type == TTM_PL_SYSTEM) return;
  // Validating against a placement list of length zero gives up the present backing, so the next
  // use has to map the attachment anew.
  ttm_placement empty = {0, nullptr, 0, nullptr};
  ttm_operation_ctx ctx = {};
  int r = ttm_bo_validate(&bo->tbo, &empty, &ctx);
  if (r) {
    DRM_ERROR("Failed to invalidate DMA-buf import (%d))\n", r);
    return;
  }
  // With a ticket, further reservations are locked under the same ticket so that deadlocks are
  // detected. Without one, blocking on a second lock could deadlock, so a VM whose lock is taken
  // is skipped.
  ww_acquire_ctx* ticket = bo->tbo.base.resv->lock.ctx;
  for (auto* base = static_cast<zeduve_vm_bo_base*>(bo->vm_bo); base; base = base->next) {
    zeduve_vm* vm = base->vm;
    if (!vm->root.bo) continue;
    dma_resv* resv = vm->root.bo->tbo.base.resv;
    if (ticket) {
      // Another thread is updating that VM: it sees the move itself.
      if (dma_resv_lock(resv, ticket)) continue;
    } else if (!dma_resv_trylock(resv)) {
      continue;
    }
    r = zeduve_vm_clear_freed(adev, vm, nullptr);
    if (!r) r = zeduve_vm_handle_moved(adev, vm);
    if (r && r != -EBUSY) DRM_ERROR("Failed to invalidate VM page tables (%d))\n", r);
    dma_resv_unlock(resv);
  }
}

constinit const dma_buf_attach_ops zeduve_dma_buf_attach_ops = {
    .allow_peer2peer = true,
    .move_notify = zeduve_dma_buf_move_notify,
};

// Shares the object for this device's own export; otherwise builds a buffer around the foreign
// record and attaches it. Errors come back as error pointers.
void* zeduve_gem_prime_import(drm_device* dev, void* buf) {
  auto* dmabuf = static_cast<dma_buf*>(buf);
  if (is_ours(dmabuf)) {
    auto* obj = static_cast<drm_gem_object*>(dmabuf->priv);
    if (obj->dev == dev) {
      // Re-importing one's own export shares the object.
      drm_gem_object_get(obj);
      return obj;
    }
  }
  zeduve_device* adev = drm_to_adev(dev);
  dma_resv* resv = dmabuf->resv;
  u64 flags = 0;
  // An export of another device of this driver passes on its USWC flag, so both buffers ask for
  // the same CPU caching.
  if (is_ours(dmabuf)) flags = bo_of_dmabuf(dmabuf)->flags & ZEDUVE_GEM_CREATE_CPU_GTT_USWC;
  // The new buffer uses the exporter's reservation object as its own, so it is created and given
  // its domains under that lock.
  dma_resv_lock(resv, nullptr);
  drm_gem_object* gobj = nullptr;
  int r = zeduve_gem_object_create(adev, dmabuf->size, ZEDUVE_GPU_PAGE_SIZE, ZEDUVE_GEM_DOMAIN_CPU, flags,
                                   ttm_bo_type_sg, resv, &gobj);
  if (!r) {
    zeduve_bo* bo = gem_to_zeduve_bo(gobj);
    bo->allowed_domains = ZEDUVE_GEM_DOMAIN_GTT;
    bo->preferred_domains = ZEDUVE_GEM_DOMAIN_GTT;
  }
  dma_resv_unlock(resv);
  if (r) return ERR_PTR<void>(r);
  dma_buf_attachment* attach = dma_buf_dynamic_attach(dmabuf, dev->dev, &zeduve_dma_buf_attach_ops, gobj);
  if (IS_ERR(attach)) {
    drm_gem_object_put(gobj);
    return ERR_PTR<void>(PTR_ERR(attach));
  }
  // The reference is taken for records that have a file. zeduve_dma_buf_release_import makes the
  // same test before its put, and the two must stay in step.
  if (dmabuf->file_) (void)get_dma_buf(dmabuf);
  gobj->import_attach = attach;
  return gobj;
}

void zeduve_dma_buf_release_import(zeduve_bo* bo) {
  auto* attach = static_cast<dma_buf_attachment*>(bo->tbo.base.import_attach);
  if (!attach) return;
  // Clearing the field first makes a second call return early. The dma-buf pointer is read out
  // before the detach, which ends the attachment's life.
  bo->tbo.base.import_attach = nullptr;
  dma_buf* buf = attach->dmabuf;
  dma_buf_detach(buf, attach);
  if (buf->file_) dma_buf_put(buf);
}

zeduve_bo* zeduve_dma_buf_exporter_bo(zeduve_bo* bo) {
  auto* attach = static_cast<dma_buf_attachment*>(bo->tbo.base.import_attach);
  if (!attach || !is_ours(attach->dmabuf)) return nullptr;
  return bo_of_dmabuf(attach->dmabuf);
}

// An import is judged by the exporter's buffer, since the memory lies on that device; a foreign
// exporter gives false. The devices must differ and share a nonzero hive id, so ids 0 and 0 are
// equal yet give false.
bool zeduve_dmabuf_is_xgmi_accessible(zeduve_device* adev, zeduve_bo* bo) {
  if (bo->tbo.base.import_attach) {
    zeduve_bo* exp = zeduve_dma_buf_exporter_bo(bo);
    if (!exp) return false;
    bo = exp;
  }
  zeduve_device* bo_adev = zeduve_ttm_adev(bo->tbo.bdev);
  return adev != bo_adev && adev->gmc.xgmi.hive_id && adev->gmc.xgmi.hive_id == bo_adev->gmc.xgmi.hive_id &&
         (bo->preferred_domains & ZEDUVE_GEM_DOMAIN_VRAM);
}

}  // namespace orv

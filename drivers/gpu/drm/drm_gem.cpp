// GEM buffer objects: the device's GEM core, object init and release,
// per-file handles, global names and their requests, map offsets, and the
// thin wrappers around an object's funcs table.
#include "include/drm/drm_gem.h"
#include "include/drm/drm_prime.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mm.h"
#include "include/kernel/fs.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/printk.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/slab.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vmalloc.h"
#include "include/kernel/xarray.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Runs from the device's managed list, where drm_gem_init adds it. Only the manager's contents are
// torn down here, as its memory is a managed allocation of its own.
void drm_gem_init_release(drm_device* dev, void*) { drm_vma_offset_manager_destroy(dev->vma_offset_manager); }

// Drops one handle from the object's count. When the last one goes, the global name and the shared
// buffer go with it. The reference that all handles share is put after the unlock, so a free
// callback it triggers doesn't run under object_name_lock.
void drm_gem_object_handle_put_unlocked(drm_gem_object* obj) {
  drm_device* dev = obj->dev;
  if (WARN_ON(obj->handle_count == 0)) return;
  mutex_lock(&dev->object_name_lock);
  bool final = false;
  if (--obj->handle_count == 0) {
    if (obj->name) {
      idr_remove(&dev->object_name_idr, static_cast<unsigned long>(obj->name));
      obj->name = 0;
    }
    // The object's own reference on the buffer it was shared as.
    if (obj->dma_buf) dma_buf_put(static_cast<dma_buf*>(obj->dma_buf));
    obj->dma_buf = nullptr;
    final = true;
  }
  mutex_unlock(&dev->object_name_lock);
  if (final) drm_gem_object_put(obj);
}

// What a handle charges to its file: the buffer's pages and its records.
u64 handle_cost(const drm_gem_object* obj) { return ((u64{obj->size} + PAGE_SIZE - 1) & ~u64{PAGE_SIZE - 1}) + kDrmFileHandleCost; }

// Undoes what drm_gem_handle_create_tail set up for one handle, but leaves the table slot to the
// caller. The signature suits idr_for_each, where the 0 returned here keeps the walk going.
int drm_gem_object_release_handle(int handle, void* ptr, void* data) {
  auto* file = static_cast<drm_file*>(data);
  auto* obj = static_cast<drm_gem_object*>(ptr);
  if (!file) {
    WARN(true, "drm_WARN_ON(!data)");
    return 0;
  }
  if (obj->funcs && obj->funcs->close) obj->funcs->close(obj, file);
  // The cost is computed from the object, so this must come before the handle put below, which may
  // free it.
  drm_file_uncharge(file, handle_cost(obj));
  drm_prime_remove_buf_handle(&file->prime, static_cast<u32>(handle));
  drm_vma_node_revoke(&obj->vma_node, file);
  drm_gem_object_handle_put_unlocked(obj);
  return 0;
}

}  // namespace

int drm_gem_init(drm_device* dev) {
  mutex_init(&dev->object_name_lock, "&dev->object_name_lock");
  // Names start at 1, which leaves 0 in obj->name to mean that the object has none.
  idr_init_base(&dev->object_name_idr, 1);
  auto* mgr = static_cast<drm_vma_offset_manager*>(drmm_kzalloc(dev, sizeof(drm_vma_offset_manager), GFP_KERNEL));
  if (!mgr) {
    DRM_ERROR("out of memory\n");
    return -ENOMEM;
  }
  dev->vma_offset_manager = mgr;
  drm_vma_offset_manager_init(mgr, DRM_FILE_PAGE_OFFSET_START, DRM_FILE_PAGE_OFFSET_SIZE);
  // Managed actions run in reverse order of registration, so the manager is destroyed before its
  // memory is freed. If registering fails, the release runs at once.
  return drm_managed_add_action_or_reset(dev, drm_gem_init_release, nullptr, "drm_gem_init_release");
}

// Sets up an object without a backing file. The size must be a multiple of 4096: 8192 passes, 5000
// hits the BUG_ON. The initial reference belongs to the caller, and no handle is counted yet.
void drm_gem_private_object_init(drm_device* dev, drm_gem_object* obj, size_t size) {
  BUG_ON(size & 4095);
  obj->dev = dev;
  obj->filp = nullptr;
  kref_init(&obj->refcount);
  obj->handle_count = 0;
  obj->size = static_cast<u32>(size);
  dma_resv_init(&obj->_resv);
  // A caller may point resv at a reservation object shared with others before init, so the field
  // must be null or valid on entry.
  if (!obj->resv) obj->resv = &obj->_resv;
  drm_vma_node_reset(&obj->vma_node);
}

int drm_gem_object_init(drm_device* dev, drm_gem_object* obj, size_t size) {
  drm_gem_private_object_init(dev, obj, size);
  // Its pages come into the memory-backed file as they are first touched.
  file* filp = shmem_file_setup("drm mm object", static_cast<loff_t>(size), 0);
  // The private part is already set up here with filp null, so drm_gem_object_release can still be
  // run after this failure.
  if (IS_ERR(filp)) return static_cast<int>(PTR_ERR(filp));
  obj->filp = filp;
  return 0;
}

// Returns an array with one referenced page per PAGE_SIZE of the object. The caller owns the array
// and the references until drm_gem_put_pages. Errors come back as ERR_PTR values, so a null check
// doesn't catch them.
page** drm_gem_get_pages(drm_gem_object* obj) {
  auto* filp = static_cast<file*>(obj->filp);
  if (WARN_ON(!filp)) return ERR_PTR<page*>(-EINVAL);
  WARN_ON(obj->size & (PAGE_SIZE - 1));
  const size_t npages = obj->size >> PAGE_SHIFT;
  auto* pages = static_cast<page**>(kvmalloc_array(npages, sizeof(page*), GFP_KERNEL));
  if (!pages) return ERR_PTR<page*>(-ENOMEM);
  address_space* mapping = filp->f_mapping;
  for (size_t i = 0; i < npages; i++) {
    page* p = shmem_read_mapping_page(mapping, static_cast<unsigned long>(i));
    if (IS_ERR(p)) {
      // Only entries below i hold references: a failure at page 3 puts pages 0, 1 and 2.
      for (size_t j = 0; j < i; j++) put_page(pages[j]);
      kvfree(pages);
      return ERR_PTR<page*>(PTR_ERR(p));
    }
    // A page past 4 GB would break a mapping that asked for 32-bit pages.
    BUG_ON((mapping->gfp_mask & __GFP_DMA32) && page_to_pfn(p) >= 0x100000);
    pages[i] = p;
  }
  return pages;
}

// Gives back what drm_gem_get_pages returned, including the array. The marks are set before the
// put, while the reference still keeps the page from being reclaimed.
void drm_gem_put_pages(drm_gem_object* obj, page** pages, bool dirty, bool accessed) {
  const size_t npages = obj->size >> PAGE_SHIFT;
  for (size_t i = 0; i < npages; i++) {
    if (!pages[i]) continue;
    if (dirty) set_page_dirty(pages[i]);
    if (accessed) mark_page_accessed(pages[i]);
    put_page(pages[i]);
  }
  kvfree(pages);
}

// Common teardown that leaves the object's own memory to the caller. The shared buffer pointer
// should be null by now, since the last handle put clears it.
void drm_gem_object_release(drm_gem_object* obj) {
  WARN_ON(obj->dma_buf);
  if (obj->filp) fput(static_cast<file*>(obj->filp));
  obj->filp = nullptr;
  dma_resv_fini(&obj->_resv);
  drm_gem_free_mmap_offset(obj);
}

void drm_gem_object_free(kref* ref) {
  drm_gem_object* obj = container_of(ref, drm_gem_object, refcount);
  if (WARN_ON(!obj->funcs || !obj->funcs->free)) return;
  obj->funcs->free(obj);
}

// Must be entered with object_name_lock held, and releases it on every path, success or failure.
// Holding it from the caller's name lookup until the handle is counted keeps the name from
// vanishing in between.
int drm_gem_handle_create_tail(drm_file* file, drm_gem_object* obj, u32* handlep) {
  drm_device* dev = obj->dev;
  WARN_ON(!mutex_is_locked(&dev->object_name_lock));
  if (drm_file_charge(file, handle_cost(obj))) {
    mutex_unlock(&dev->object_name_lock);
    return -ENOMEM;
  }
  // All handles together hold one object reference. Going from 0 to 1 takes it, going from 1 to 2
  // doesn't, and the put that returns the count to 0 drops it.
  if (obj->handle_count++ == 0) drm_gem_object_get(obj);

  idr_preload(GFP_KERNEL);
  spin_lock(&file->table_lock);
  // The slot is reserved with a null pointer, so lookups of this number find nothing until setup
  // is done. Sleeping isn't allowed under the spinlock, hence GFP_ATOMIC, backed by the memory
  // preloaded before it.
  int ret = idr_alloc(&file->object_idr, nullptr, 1, 0, GFP_ATOMIC);
  spin_unlock(&file->table_lock);
  idr_preload_end();
  mutex_unlock(&dev->object_name_lock);
  if (ret < 0) goto err_unref;
  {
    const int handle = ret;
    ret = drm_vma_node_allow(&obj->vma_node, file);
    if (ret) goto err_remove;
    if (obj->funcs && obj->funcs->open) {
      ret = obj->funcs->open(obj, file);
      if (ret) goto err_revoke;
    }
    spin_lock(&file->table_lock);
    // The handle goes live here, after access was granted and the open callback succeeded. From
    // now on another thread can look it up or close it.
    WARN_ON(idr_replace(&file->object_idr, obj, static_cast<unsigned long>(handle)) != nullptr);
    spin_unlock(&file->table_lock);
    *handlep = static_cast<u32>(handle);
    return 0;

  // The labels fall through in reverse order of setup: a failed open callback revokes access,
  // frees the slot, then returns the charge and the handle count.
  err_revoke:
    drm_vma_node_revoke(&obj->vma_node, file);
  err_remove:
    spin_lock(&file->table_lock);
    idr_remove(&file->object_idr, static_cast<unsigned long>(handle));
    spin_unlock(&file->table_lock);
  }
err_unref:
  drm_file_uncharge(file, handle_cost(obj));
  drm_gem_object_handle_put_unlocked(obj);
  return ret;
}

int drm_gem_handle_create(drm_file* file, drm_gem_object* obj, u32* handlep) {
  mutex_lock(&obj->dev->object_name_lock);
  // The tail function releases the lock taken above.
  return drm_gem_handle_create_tail(file, obj, handlep);
}

int drm_gem_handle_delete(drm_file* file, u32 handle) {
  spin_lock(&file->table_lock);
  // Swapping in null claims the object: of two threads closing the same handle, one gets the
  // pointer and the other returns -EINVAL. The number stays reserved until the release is done, so
  // no new handle can reuse it during teardown.
  void* obj = idr_find(&file->object_idr, handle) ? idr_replace(&file->object_idr, nullptr, handle) : nullptr;
  spin_unlock(&file->table_lock);
  if (IS_ERR_OR_NULL(obj)) return -EINVAL;
  drm_gem_object_release_handle(static_cast<int>(handle), obj, file);
  spin_lock(&file->table_lock);
  idr_remove(&file->object_idr, handle);
  spin_unlock(&file->table_lock);
  return 0;
}

// Returns the object with a reference that the caller must put, or null for an unknown or
// unfinished handle. The get happens under table_lock, since a concurrent close could otherwise
// drop the last reference right after the find.
drm_gem_object* drm_gem_object_lookup(drm_file* file, u32 handle) {
  spin_lock(&file->table_lock);
  auto* obj = static_cast<drm_gem_object*>(idr_find(&file->object_idr, handle));
  if (obj) drm_gem_object_get(obj);
  spin_unlock(&file->table_lock);
  return obj;
}

// A mapping that is copied or split needs a reference for each part, matched by drm_gem_vm_close.
void drm_gem_vm_open(vm_area_struct* vma) {
  drm_gem_object_get(static_cast<drm_gem_object*>(vma->vm_private_data));
}

void drm_gem_vm_close(vm_area_struct* vma) {
  drm_gem_object_put(static_cast<drm_gem_object*>(vma->vm_private_data));
}

// Refuses a mapping larger than the object: 3 pages over a 2-page object gives -EINVAL, a smaller
// one is fine. Failures past the get put the reference here, because a failed mmap gets no close
// call.
int drm_gem_mmap_obj(drm_gem_object* obj, unsigned long obj_size, vm_area_struct* vma) {
  if (obj_size < vma->vm_end - vma->vm_start) return -EINVAL;
  // The mapping holds a reference until drm_gem_vm_close.
  drm_gem_object_get(obj);
  vma->vm_private_data = obj;
  vma->vm_ops = static_cast<const vm_operations_struct*>(obj->funcs->vm_ops);
  if (obj->funcs->mmap) {
    const int ret = obj->funcs->mmap(obj, vma);
    if (ret) {
      drm_gem_object_put(obj);
      return ret;
    }
    WARN_ON(!(vma->vm_flags & VM_DONTEXPAND));
    return 0;
  }
  if (!vma->vm_ops) {
    drm_gem_object_put(obj);
    return -EINVAL;
  }
  vma->vm_flags |= VM_IO | VM_PFNMAP | VM_DONTEXPAND | VM_DONTDUMP;
  // Write-combined: write-through on this system's page tables.
  vma->vm_page_prot = (vm_get_page_prot(vma->vm_flags) & ~PAGE_PROT_CACHE) | _PAGE_PWT;
  return 0;
}

// The mapping's page offset selects the object. Knowing an offset isn't enough, as the file must
// also be allowed on the node, which happens when it gets a handle.
int drm_gem_mmap(drm_file* file, void* vma_arg) {
  auto* vma = static_cast<vm_area_struct*>(vma_arg);
  drm_device* dev = file->minor->dev;
  if (drm_dev_is_unplugged(dev)) return -ENODEV;
  drm_vma_offset_manager* mgr = dev->vma_offset_manager;
  drm_gem_object* obj = nullptr;
  down_read(&mgr->vm_lock);
  drm_vma_offset_node* node = drm_vma_offset_lookup_locked(mgr, vma->vm_pgoff, vma_pages(vma));
  // Only a node that starts exactly at the mapping's offset; an object being
  // torn down counts as absent.
  if (node && drm_vma_node_start(node) == vma->vm_pgoff) {
    drm_gem_object* o = container_of(node, drm_gem_object, vma_node);
    // The node holds no reference, so the count may already be zero while the node is still
    // listed. The read lock holds off its removal until this is settled.
    if (kref_get_unless_zero(&o->refcount)) obj = o;
  }
  up_read(&mgr->vm_lock);
  if (!obj) return -EINVAL;
  int ret;
  if (!drm_vma_node_is_allowed(node, file))
    ret = -EACCES;
  else
    ret = drm_gem_mmap_obj(obj, static_cast<unsigned long>(node->vm_node.size) << PAGE_SHIFT, vma);
  // Drops the lookup's reference; a successful mapping has its own.
  drm_gem_object_put(obj);
  return ret;
}

// Turns user handles into referenced objects. Once the first allocation succeeds, *objs_out is set
// even if a later step fails, so the caller must then put the non-null entries and free the array.
// It starts zeroed, so unfilled entries are null. With count 0 it isn't written.
int drm_gem_objects_lookup(drm_file* file, user_ptr<const u32> bo_handles, int count, drm_gem_object*** objs_out) {
  if (!count) return 0;
  auto* objs = static_cast<drm_gem_object**>(kvcalloc(static_cast<size_t>(count), sizeof(drm_gem_object*),
                                                       GFP_KERNEL));
  if (!objs) return -ENOMEM;
  *objs_out = objs;
  auto* handles = static_cast<u32*>(kvmalloc_array(static_cast<size_t>(count), sizeof(u32), GFP_KERNEL));
  if (!handles) return -ENOMEM;
  int ret = 0;
  // Copying from user memory may sleep, so it has to finish before table_lock is taken.
  if (copy_from_user(handles, bo_handles, static_cast<size_t>(count) * sizeof(u32))) {
    DRM_DEBUG("Failed to copy in GEM handles\n");
    ret = -EFAULT;
  } else {
    spin_lock(&file->table_lock);
    for (int i = 0; i < count; i++) {
      auto* obj = static_cast<drm_gem_object*>(idr_find(&file->object_idr, handles[i]));
      if (!obj) {
        ret = -ENOENT;
        break;
      }
      drm_gem_object_get(obj);
      objs[i] = obj;
    }
    spin_unlock(&file->table_lock);
  }
  kvfree(handles);
  return ret;
}

long drm_gem_dma_resv_wait(drm_file* file, u32 handle, bool wait_all, unsigned long timeout) {
  drm_gem_object* obj = drm_gem_object_lookup(file, handle);
  if (!obj) {
    DRM_DEBUG("Failed to look up GEM BO %d\n", handle);
    return -EINVAL;
  }
  long ret = dma_resv_wait_timeout(obj->resv, wait_all, true, static_cast<long>(timeout));
  // The wait gives the time left, 0 on timeout or a negative error: 25 becomes 0, 0 becomes
  // -ETIME, and an error passes through.
  if (ret == 0) ret = -ETIME;
  else if (ret > 0) ret = 0;
  drm_gem_object_put(obj);
  return ret;
}

// Locks the objects' reservations under one acquire context. Callers may list the same objects in
// different orders, so a lock can fail with -EDEADLK; its index is then kept in contended. If 0
// and 1 are locked and 2 fails that way, the next pass takes 2 first, then 0 and 1.
int drm_gem_lock_reservations(drm_gem_object** objs, int count, ww_acquire_ctx* acquire_ctx) {
  int contended = -1;
  ww_acquire_init(acquire_ctx, &reservation_ww_class);
  for (;;) {
    if (contended != -1) {
      // The object that made us back off is taken first, waiting for it.
      const int ret = dma_resv_lock_interruptible(objs[contended]->resv, acquire_ctx);
      if (ret) {
        ww_acquire_done(acquire_ctx);
        return ret;
      }
    }
    int i = 0;
    int ret = 0;
    for (; i < count; i++) {
      if (i == contended) continue;
      ret = dma_resv_lock_interruptible(objs[i]->resv, acquire_ctx);
      if (ret) break;
    }
    if (!ret) {
      ww_acquire_done(acquire_ctx);
      return 0;
    }
    for (int j = 0; j < i; j++)
      if (j != contended) dma_resv_unlock(objs[j]->resv);
    if (contended != -1 && contended >= i) dma_resv_unlock(objs[contended]->resv);
    if (ret != -EDEADLK) {
      ww_acquire_done(acquire_ctx);
      return ret;
    }
    contended = i;
  }
}

// For use after drm_gem_lock_reservations returned 0. The context may be finished only once its
// locks are released.
void drm_gem_unlock_reservations(drm_gem_object** objs, int count, ww_acquire_ctx* acquire_ctx) {
  for (int i = 0; i < count; i++) dma_resv_unlock(objs[i]->resv);
  ww_acquire_fini(acquire_ctx);
}

// Consumes the caller's reference to fence whatever the result. If a context holds fence 5, adding
// 7 replaces it, while adding 3 just drops 3. A null fence adds nothing and returns 0.
int drm_gem_fence_array_add(xarray* fence_array, dma_fence* fence) {
  if (!fence) return 0;
  // One fence per context: the later one is kept.
  unsigned long index;
  void* entry;
  xa_for_each(fence_array, index, entry) {
    auto* held = static_cast<dma_fence*>(entry);
    if (held->context != fence->context) continue;
    if (dma_fence_is_later(fence, held)) {
      dma_fence_put(held);
      xa_store(fence_array, index, fence, GFP_KERNEL);
    } else {
      dma_fence_put(fence);
    }
    return 0;
  }
  u32 id = 0;
  const int ret = xa_alloc(fence_array, &id, fence, xa_limit_32b, GFP_KERNEL);
  if (ret) dma_fence_put(fence);
  return ret;
}

int drm_gem_fence_array_add_implicit(xarray* fence_array, drm_gem_object* obj, bool write) {
  // A read has to follow only the last write, so the exclusive fence is enough.
  if (!write) {
    rcu_read_lock();
    dma_fence* fence = dma_fence_get_rcu_safe(&obj->resv->fence_excl);
    rcu_read_unlock();
    return drm_gem_fence_array_add(fence_array, fence);
  }
  dma_fence* excl = nullptr;
  dma_fence** shared = nullptr;
  u32 shared_count = 0;
  int ret = dma_resv_get_fences(obj->resv, &excl, &shared_count, &shared);
  if (ret) return ret;
  // A write follows every fence: the exclusive one and the shared ones.
  ret = drm_gem_fence_array_add(fence_array, excl);
  u32 i = 0;
  // An add consumes its fence even when it fails, and i has then moved past it. If shared[1] of 4
  // fails, the next loop puts 2 and 3.
  for (; i < shared_count && !ret; i++) ret = drm_gem_fence_array_add(fence_array, shared[i]);
  for (; i < shared_count; i++) dma_fence_put(shared[i]);
  kfree(shared);
  return ret;
}

void drm_gem_open(drm_device*, drm_file* file) {
  idr_init_base(&file->object_idr, 1);
  spin_lock_init(&file->table_lock);
}

void drm_gem_release(drm_device*, drm_file* file) {
  // No slot is removed one by one, as idr_destroy drops the whole table afterwards.
  idr_for_each(&file->object_idr, drm_gem_object_release_handle, file);
  idr_destroy(&file->object_idr);
}

int drm_gem_close_ioctl(drm_device* dev, void* data, drm_file* file) {
  if (!drm_core_check_feature(dev, DRIVER_GEM)) return -EOPNOTSUPP;
  return drm_gem_handle_delete(file, static_cast<drm_gem_close_rec*>(data)->handle);
}

int drm_gem_flink_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_gem_flink_rec*>(data);
  if (!drm_core_check_feature(dev, DRIVER_GEM)) return -EOPNOTSUPP;
  drm_gem_object* obj = drm_gem_object_lookup(file, args->handle);
  if (!obj) return -ENOENT;
  int ret = 0;
  mutex_lock(&dev->object_name_lock);
  // The lookup's reference can outlive the last handle. A name given now would stay behind,
  // because it is the last handle put that removes names.
  if (obj->handle_count == 0) {
    ret = -ENOENT;
  } else {
    if (!obj->name) {
      ret = idr_alloc(&dev->object_name_idr, obj, 1, 0, GFP_KERNEL);
      if (ret >= 0) {
        obj->name = ret;
        ret = 0;
      }
    }
    if (!ret) args->name = static_cast<u32>(obj->name);
  }
  mutex_unlock(&dev->object_name_lock);
  drm_gem_object_put(obj);
  return ret;
}

int drm_gem_open_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_gem_open_rec*>(data);
  if (!drm_core_check_feature(dev, DRIVER_GEM)) return -EOPNOTSUPP;
  mutex_lock(&dev->object_name_lock);
  auto* obj = args->name ? static_cast<drm_gem_object*>(idr_find(&dev->object_name_idr, args->name)) : nullptr;
  if (!obj) {
    mutex_unlock(&dev->object_name_lock);
    return -ENOENT;
  }
  // Keeps obj valid for the size read below, since another thread may close the new handle as soon
  // as it is live.
  drm_gem_object_get(obj);
  u32 handle;
  int ret = drm_gem_handle_create_tail(file, obj, &handle);
  if (!ret) {
    args->handle = handle;
    args->size = obj->size;
  }
  drm_gem_object_put(obj);
  return ret;
}

// Reserves a range of map offsets, counted in 4096-byte pages, so 8192 bytes take 2. drm_gem_mmap
// later finds the object by it.
int drm_gem_create_mmap_offset_size(drm_gem_object* obj, size_t size) {
  return drm_vma_offset_add(obj->dev->vma_offset_manager, &obj->vma_node, size / 4096);
}

int drm_gem_create_mmap_offset(drm_gem_object* obj) { return drm_gem_create_mmap_offset_size(obj, obj->size); }

void drm_gem_free_mmap_offset(drm_gem_object* obj) {
  if (obj->dev->vma_offset_manager) drm_vma_offset_remove(obj->dev->vma_offset_manager, &obj->vma_node);
}

int drm_gem_dumb_map_offset(drm_file* file, drm_device*, u32 handle, u64* offset) {
  drm_gem_object* obj = drm_gem_object_lookup(file, handle);
  if (!obj) return -ENOENT;
  int ret = -EINVAL;
  // Imported objects get -EINVAL, as their memory belongs to the exporter.
  if (!obj->import_attach) {
    ret = drm_gem_create_mmap_offset(obj);
    if (!ret) *offset = drm_vma_node_offset_addr(&obj->vma_node);
  }
  drm_gem_object_put(obj);
  return ret;
}

int drm_gem_dumb_destroy(drm_file* file, drm_device*, u32 handle) { return drm_gem_handle_delete(file, handle); }

int drm_gem_pin(drm_gem_object* obj) { return obj->funcs->pin ? obj->funcs->pin(obj) : 0; }
void drm_gem_unpin(drm_gem_object* obj) {
  if (obj->funcs->unpin) obj->funcs->unpin(obj);
}
int drm_gem_vmap(drm_gem_object* obj, dma_buf_map* map) {
  if (!obj->funcs->vmap) return -EOPNOTSUPP;
  int ret = obj->funcs->vmap(obj, map);
  if (ret) return ret;
  // A callback that succeeds without an address counts as out of memory, so callers can rely on
  // vaddr after a 0.
  return map->vaddr ? 0 : -ENOMEM;
}
void drm_gem_vunmap(drm_gem_object* obj, dma_buf_map* map) {
  // The map is cleared below, so a second call with it does nothing.
  if (!map->vaddr) return;
  if (obj->funcs->vunmap) obj->funcs->vunmap(obj, map);
  map->vaddr = 0;
  map->is_iomem = 0;
}

void drm_gem_print_info(drm_printer* p, unsigned int indent, const drm_gem_object* obj) {
  // The precision in %.*s takes that many characters from here: indent 2 prints two tabs, and
  // anything above 5 shows the X.
  static constexpr char kTabs[] = "\t\t\t\t\tX";
  const int n = static_cast<int>(indent);
  drm_printer_printf(p, "%.*sname=%d\n", n, kTabs, obj->name);
  drm_printer_printf(p, "%.*srefcount=%u\n", n, kTabs, kref_read(&obj->refcount));
  drm_printer_printf(p, "%.*sstart=%08lx\n", n, kTabs, drm_vma_node_start(&obj->vma_node));
  drm_printer_printf(p, "%.*ssize=%zu\n", n, kTabs, static_cast<size_t>(obj->size));
  drm_printer_printf(p, "%.*simported=%s\n", n, kTabs, obj->import_attach ? "yes" : "no");
  if (obj->funcs && obj->funcs->print_info) obj->funcs->print_info(p, indent, obj);
}

}  // namespace orv

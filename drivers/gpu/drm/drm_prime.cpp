// Buffer sharing of GEM objects.  Exports go through the buffer-sharing
// layer with the core's own buffer operations; imports of the device's own
// buffers give back the object itself; every file caches its (handle,
// buffer) pairs so a buffer keeps one handle per file.  This system has no
// file descriptors: exports answer the layer's -38 and imports the -9 of its
// descriptor lookup.
#include "include/drm/drm_prime.h"

#include "include/drm/drm_file.h"
#include "include/drm/drm_file_ops.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/printk.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

constexpr unsigned long kPageBytes = 4096;
// Mappings for an importer skip CPU cache maintenance.
constexpr unsigned long kSkipCpuSync = 1ul << 5;

// Searches the tree ordered by handle. The result carries no new reference, so the caller must
// hold the cache lock until it has taken one.
dma_buf* drm_prime_lookup_buf_by_handle(drm_prime_file_private* prime, u32 handle) {
  rb_node* rb = prime->handles.rb_node;
  while (rb) {
    drm_prime_member* member = rb_entry(rb, drm_prime_member, handle_rb);
    if (member->handle == handle) return member->dma_buf;
    rb = member->handle < handle ? rb->rb_right : rb->rb_left;
  }
  return nullptr;
}

// The reverse search, in the tree ordered by buffer address. On a miss the output handle is left
// untouched.
int drm_prime_lookup_buf_handle(drm_prime_file_private* prime, dma_buf* buf, u32* handle) {
  rb_node* rb = prime->dmabufs.rb_node;
  while (rb) {
    drm_prime_member* member = rb_entry(rb, drm_prime_member, dmabuf_rb);
    if (member->dma_buf == buf) {
      *handle = member->handle;
      return 0;
    }
    // Comparing as integers gives unrelated pointers a total order. It must agree with the order
    // used in drm_prime_add_buf_handle, or lookups would miss existing entries.
    rb = reinterpret_cast<uintptr_t>(member->dma_buf) < reinterpret_cast<uintptr_t>(buf) ? rb->rb_right
                                                                                         : rb->rb_left;
  }
  return -ENOENT;
}

// Valid only for buffers exported with the operations below, whose private pointer is the GEM
// object. A foreign buffer's private data has another type, so check its operations first.
drm_gem_object* buf_object(dma_buf* buf) { return static_cast<drm_gem_object*>(buf->priv); }

}  // namespace

// The table's address also serves as an identity mark: drm_gem_prime_import_dev compares against
// it to recognise buffers that wrap a GEM object.
const dma_buf_ops drm_gem_prime_dmabuf_ops = {
    .cache_sgt_mapping = true,
    .attach = drm_gem_map_attach,
    .detach = drm_gem_map_detach,
    .pin = nullptr,
    .unpin = nullptr,
    .map_dma_buf = drm_gem_map_dma_buf,
    .unmap_dma_buf = drm_gem_unmap_dma_buf,
    .release = drm_gem_dmabuf_release,
    .begin_cpu_access = nullptr,
    .end_cpu_access = nullptr,
    .mmap = drm_gem_dmabuf_mmap,
    .vmap = drm_gem_dmabuf_vmap,
    .vunmap = drm_gem_dmabuf_vunmap,
};

// Each cached pair is one member linked into both trees, so the two are always changed together
// under this lock.
void drm_prime_init_file_private(drm_prime_file_private* prime) {
  mutex_init(&prime->lock, "&prime_fpriv->lock");
  prime->dmabufs = rb_root{};
  prime->handles = rb_root{};
}

void drm_prime_destroy_file_private(drm_prime_file_private* prime) {
  // Handle deletion has emptied the cache by now.
  WARN_ON(prime->dmabufs.rb_node);
}

// The caller holds the cache lock and has already found no entry for the pair, since duplicates
// are not detected here. The entry takes its own buffer reference, which
// drm_prime_remove_buf_handle drops. On -ENOMEM nothing has been taken or linked.
int drm_prime_add_buf_handle(drm_prime_file_private* prime, dma_buf* buf, u32 handle) {
  auto* member = static_cast<drm_prime_member*>(kmalloc(sizeof(drm_prime_member), GFP_KERNEL));
  if (!member) return -ENOMEM;
  get_dma_buf(buf);
  member->dma_buf = buf;
  member->handle = handle;

  rb_node** p = &prime->dmabufs.rb_node;
  rb_node* parent = nullptr;
  while (*p) {
    parent = *p;
    drm_prime_member* pos = rb_entry(parent, drm_prime_member, dmabuf_rb);
    p = reinterpret_cast<uintptr_t>(buf) > reinterpret_cast<uintptr_t>(pos->dma_buf) ? &parent->rb_right
                                                                                       : &parent->rb_left;
  }
  rb_link_node(&member->dmabuf_rb, parent, p);
  rb_insert_color(&member->dmabuf_rb, &prime->dmabufs);

  p = &prime->handles.rb_node;
  parent = nullptr;
  while (*p) {
    parent = *p;
    drm_prime_member* pos = rb_entry(parent, drm_prime_member, handle_rb);
    p = handle > pos->handle ? &parent->rb_right : &parent->rb_left;
  }
  rb_link_node(&member->handle_rb, parent, p);
  rb_insert_color(&member->handle_rb, &prime->handles);
  return 0;
}

// Takes the cache lock itself, so it must not be called with that lock held. A handle that was
// never shared has no entry and nothing happens.
void drm_prime_remove_buf_handle(drm_prime_file_private* prime, u32 handle) {
  mutex_lock(&prime->lock);
  rb_node* rb = prime->handles.rb_node;
  while (rb) {
    drm_prime_member* member = rb_entry(rb, drm_prime_member, handle_rb);
    if (member->handle == handle) {
      // The member must leave both trees before it is freed, or the other tree would keep a
      // dangling node.
      rb_erase(&member->handle_rb, &prime->handles);
      rb_erase(&member->dmabuf_rb, &prime->dmabufs);
      dma_buf_put(member->dma_buf);
      kfree(member);
      break;
    }
    rb = member->handle < handle ? rb->rb_right : rb->rb_left;
  }
  mutex_unlock(&prime->lock);
}

// A live buffer holds one reference on the device and one on the object, both dropped in
// drm_gem_dmabuf_release. They are taken only once the export has succeeded, so the error return
// has nothing to undo.
dma_buf* drm_gem_dmabuf_export(drm_device* dev, const dma_buf_export_info* exp_info) {
  auto* obj = static_cast<drm_gem_object*>(exp_info->priv);
  dma_buf* buf = dma_buf_export(exp_info);
  if (IS_ERR(buf)) return buf;
  drm_dev_get(dev);
  drm_gem_object_get(obj);
  // The file's mapping would be the device's anonymous inode's; this system
  // keeps none.
  return buf;
}

dma_buf* drm_gem_prime_export(drm_gem_object* obj, int flags) {
  drm_device* dev = obj->dev;
  dma_buf_export_info exp_info{};
  exp_info.exp_name = "orvdrm";
  exp_info.owner = const_cast<void*>(dev->driver->fops);
  exp_info.ops = &drm_gem_prime_dmabuf_ops;
  exp_info.size = obj->size;
  exp_info.flags = flags;
  // Sharing the reservation object lets exporter and importers see the same fences.
  exp_info.resv = obj->resv;
  exp_info.priv = obj;
  return drm_gem_dmabuf_export(dev, &exp_info);
}

// Lock order is the file's cache lock first, then the device's name lock; the import path uses the
// same order. The object reference from the lookup is dropped on every path that obtained it.
int drm_gem_prime_handle_to_fd(drm_device* dev, drm_file* file, u32 handle, u32 flags, int* prime_fd) {
  mutex_lock(&file->prime.lock);
  drm_gem_object* obj = drm_gem_object_lookup(file, handle);
  int ret = 0;
  dma_buf* buf;
  if (!obj) {
    ret = -ENOENT;
    goto out_unlock;
  }
  // A handle shared before gives the same buffer again, without touching the name lock.
  buf = drm_prime_lookup_buf_by_handle(&file->prime, handle);
  if (buf) {
    get_dma_buf(buf);
    goto out_have_handle;
  }
  mutex_lock(&dev->object_name_lock);
  // An imported object passes on the buffer it came from instead of being wrapped in a second one.
  if (obj->import_attach) {
    buf = static_cast<dma_buf_attachment*>(obj->import_attach)->dmabuf;
    get_dma_buf(buf);
  } else if (obj->dma_buf) {
    buf = static_cast<dma_buf*>(obj->dma_buf);
    get_dma_buf(buf);
  } else {
    // The handle may have been closed since the lookup. Storing a buffer on an object with no
    // handles would leave no later handle close to release that reference.
    if (obj->handle_count == 0) {
      buf = ERR_PTR<dma_buf>(-ENOENT);
    } else if (obj->funcs && obj->funcs->export_) {
      buf = static_cast<dma_buf*>(obj->funcs->export_(obj, static_cast<int>(flags)));
    } else {
      buf = drm_gem_prime_export(obj, static_cast<int>(flags));
    }
    if (IS_ERR(buf)) {
      ret = static_cast<int>(PTR_ERR(buf));
      mutex_unlock(&dev->object_name_lock);
      goto out;
    }
    // The object keeps a reference of its own while handles exist.
    obj->dma_buf = buf;
    // The export's first reference now belongs to the object's dma_buf field; this second one
    // belongs to the current call.
    get_dma_buf(buf);
  }
  // Adding the pair under the name lock keeps a racing handle close from
  // missing it.
  ret = drm_prime_add_buf_handle(&file->prime, buf, handle);
  mutex_unlock(&dev->object_name_lock);
  if (ret) {
    dma_buf_put(buf);
    goto out;
  }
// On arrival this call owns exactly one buffer reference. A successful dma_buf_fd hands it to the
// descriptor; a failure must put it back.
out_have_handle:
  ret = dma_buf_fd(buf, static_cast<int>(flags));
  if (ret < 0) {
    // The cache entry stays until the handle is deleted.
    dma_buf_put(buf);
  } else {
    *prime_fd = ret;
    ret = 0;
  }
out:
  drm_gem_object_put(obj);
out_unlock:
  mutex_unlock(&file->prime.lock);
  return ret;
}

// The buffer reference from the descriptor lookup lasts only for this call. The object, the cache
// entry and the attachment take their own where they need one.
int drm_gem_prime_fd_to_handle(drm_device* dev, drm_file* file, int prime_fd, u32* handle) {
  dma_buf* buf = dma_buf_get(prime_fd);
  if (IS_ERR(buf)) return static_cast<int>(PTR_ERR(buf));
  mutex_lock(&file->prime.lock);
  int ret = drm_prime_lookup_buf_handle(&file->prime, buf, handle);
  // The file already knows this buffer, so it gets its existing handle back and no second object
  // is created.
  if (ret == 0) goto out_put;

  {
    mutex_lock(&dev->object_name_lock);
    drm_gem_object* obj = dev->driver->gem_prime_import
                              ? static_cast<drm_gem_object*>(dev->driver->gem_prime_import(dev, buf))
                              : drm_gem_prime_import(dev, buf);
    if (IS_ERR(obj)) {
      ret = static_cast<int>(PTR_ERR(obj));
      mutex_unlock(&dev->object_name_lock);
      goto out_put;
    }
    // An object of this device that was exported earlier can already name this buffer. A newly
    // imported one does not, so the field is filled in with its own reference.
    if (obj->dma_buf) {
      WARN_ON(obj->dma_buf != buf);
    } else {
      obj->dma_buf = buf;
      get_dma_buf(buf);
    }
    // Releases the name lock.
    ret = drm_gem_handle_create_tail(file, obj, handle);
    // The new handle now keeps the object alive. If creating it failed, this gives back the
    // import's reference.
    drm_gem_object_put(obj);
    if (ret) goto out_put;
    ret = drm_prime_add_buf_handle(&file->prime, buf, *handle);
    // Must be released before the handle is deleted below, because removing a cache entry takes
    // the same lock.
    mutex_unlock(&file->prime.lock);
    if (ret) {
      (void)drm_gem_handle_delete(file, *handle);
      dma_buf_put(buf);
      return ret;
    }
    dma_buf_put(buf);
    return 0;
  }
out_put:
  mutex_unlock(&file->prime.lock);
  dma_buf_put(buf);
  return ret;
}

// Returns an object with a reference for the caller, or an error pointer. A buffer exported by
// another device, even one using the same operations, goes through attach and map.
drm_gem_object* drm_gem_prime_import_dev(drm_device* dev, dma_buf* buf, device* attach_dev) {
  if (buf->ops == &drm_gem_prime_dmabuf_ops) {
    drm_gem_object* obj = buf_object(buf);
    if (obj->dev == dev) {
      // Our own buffer: the object itself, without an attachment.
      drm_gem_object_get(obj);
      return obj;
    }
  }
  // Without this hook the driver cannot build an object from a scatter list, so only its own
  // buffers can be imported.
  if (!dev->driver->gem_prime_import_sg_table) return ERR_PTR<drm_gem_object>(-EINVAL);
  dma_buf_attachment* attach = dma_buf_attach(buf, attach_dev);
  if (IS_ERR(attach)) return ERR_PTR<drm_gem_object>(PTR_ERR(attach));
  // Lasts as long as the attachment and is dropped in drm_prime_gem_destroy, or in the error paths
  // below.
  get_dma_buf(buf);
  sg_table* sgt = dma_buf_map_attachment(attach, DMA_BIDIRECTIONAL);
  if (IS_ERR(sgt)) {
    dma_buf_detach(buf, attach);
    dma_buf_put(buf);
    return ERR_PTR<drm_gem_object>(PTR_ERR(sgt));
  }
  auto* obj = static_cast<drm_gem_object*>(dev->driver->gem_prime_import_sg_table(dev, attach, sgt));
  if (IS_ERR(obj)) {
    // Undone in reverse order: unmap, detach, then drop the buffer, since each step still needs
    // what the next one releases.
    dma_buf_unmap_attachment(attach, sgt, DMA_BIDIRECTIONAL);
    dma_buf_detach(buf, attach);
    dma_buf_put(buf);
    return obj;
  }
  obj->import_attach = attach;
  obj->resv = buf->resv;
  return obj;
}

drm_gem_object* drm_gem_prime_import(drm_device* dev, dma_buf* buf) {
  return drm_gem_prime_import_dev(dev, buf, dev->dev);
}

int drm_gem_prime_mmap(void* obj_arg, void* vma_arg) {
  auto* obj = static_cast<drm_gem_object*>(obj_arg);
  auto* vma = static_cast<vm_area_struct*>(vma_arg);
  // The buffer's page offset is relative to the object; the device node
  // finds objects by their place in its offset space.
  vma->vm_pgoff += drm_vma_node_start(&obj->vma_node);
  if (obj->funcs->mmap) {
    vma->vm_ops = static_cast<const vm_operations_struct*>(obj->funcs->vm_ops);
    // The mapping holds this object reference. It is put back here only when the driver's mmap
    // fails.
    drm_gem_object_get(obj);
    const int ret = obj->funcs->mmap(obj, vma);
    if (ret) {
      drm_gem_object_put(obj);
      return ret;
    }
    vma->vm_private_data = obj;
    return 0;
  }
  // Otherwise map through the device node as a file allowed on the object.
  drm_device* dev = obj->dev;
  auto* fops = static_cast<const file_operations*>(dev->driver->fops);
  if (!fops || !fops->mmap) return -ENOSYS;
  // A temporary file record, needed because the node's offset is open only to files on its allow
  // list. Access is granted for the one mmap call and revoked whether or not that succeeds.
  auto* priv = static_cast<drm_file*>(kzalloc(sizeof(drm_file), GFP_KERNEL));
  if (!priv) return -ENOMEM;
  priv->minor = dev->primary;
  int ret = drm_vma_node_allow(&obj->vma_node, priv);
  if (!ret) {
    ret = fops->mmap(priv, vma);
    drm_vma_node_revoke(&obj->vma_node, priv);
  }
  kfree(priv);
  return ret;
}

// Undoes the attachment made by drm_gem_prime_import_dev; an object that was not imported returns
// early. A null table skips only the unmapping.
void drm_prime_gem_destroy(drm_gem_object* obj, sg_table* sg) {
  auto* attach = static_cast<dma_buf_attachment*>(obj->import_attach);
  if (!attach) return;
  // Read before the detach, which frees the attachment.
  dma_buf* buf = attach->dmabuf;
  if (sg) dma_buf_unmap_attachment(attach, sg, DMA_BIDIRECTIONAL);
  dma_buf_detach(buf, attach);
  dma_buf_put(buf);
}

// Pinning keeps the object's backing memory in place while an importer is attached; detaching
// unpins it.
int drm_gem_map_attach(dma_buf* buf, dma_buf_attachment*) { return drm_gem_pin(buf_object(buf)); }

void drm_gem_map_detach(dma_buf* buf, dma_buf_attachment*) { drm_gem_unpin(buf_object(buf)); }

// The table comes from the driver and belongs to the mapping until drm_gem_unmap_dma_buf frees it.
// If the DMA mapping fails, both the entries and the table header are freed here.
sg_table* drm_gem_map_dma_buf(dma_buf_attachment* attach, int dir) {
  drm_gem_object* obj = buf_object(attach->dmabuf);
  if (WARN_ON(dir == DMA_NONE)) return ERR_PTR<sg_table>(-EINVAL);
  if (WARN_ON(!obj->funcs || !obj->funcs->get_sg_table)) return ERR_PTR<sg_table>(-ENOSYS);
  auto* sgt = static_cast<sg_table*>(obj->funcs->get_sg_table(obj));
  if (IS_ERR(sgt)) return sgt;
  const int ret = dma_map_sgtable(attach->dev, sgt, static_cast<dma_data_direction>(dir), kSkipCpuSync);
  if (ret) {
    sg_free_table(sgt);
    kfree(sgt);
    return ERR_PTR<sg_table>(ret);
  }
  return sgt;
}

void drm_gem_unmap_dma_buf(dma_buf_attachment* attach, sg_table* sgt, int dir) {
  if (!sgt) return;
  dma_unmap_sgtable(attach->dev, sgt, static_cast<dma_data_direction>(dir), kSkipCpuSync);
  sg_free_table(sgt);
  kfree(sgt);
}

void drm_gem_dmabuf_release(dma_buf* buf) {
  drm_gem_object* obj = buf_object(buf);
  // Fetched before the object is put, as that may free the object. The device reference goes last
  // so that the device outlives the object's teardown.
  drm_device* dev = obj->dev;
  drm_gem_object_put(obj);
  drm_dev_put(dev);
}

int drm_gem_dmabuf_mmap(dma_buf* buf, void* vma) {
  drm_gem_object* obj = buf_object(buf);
  drm_device* dev = obj->dev;
  if (!dev->driver->gem_prime_mmap) return -ENOSYS;
  return dev->driver->gem_prime_mmap(obj, vma);
}

int drm_gem_dmabuf_vmap(dma_buf* buf, dma_buf_map* map) { return drm_gem_vmap(buf_object(buf), map); }

void drm_gem_dmabuf_vunmap(dma_buf* buf, dma_buf_map* map) { drm_gem_vunmap(buf_object(buf), map); }

// The caller owns the returned table and must free its entries as well as the header. Physically
// adjacent pages are merged into one entry up to the segment limit, so three consecutive pages can
// become a single 12288-byte entry.
sg_table* drm_prime_pages_to_sg(drm_device* dev, page** pages, unsigned int nr_pages) {
  auto* sg = static_cast<sg_table*>(kzalloc(sizeof(sg_table), GFP_KERNEL));
  if (!sg) return ERR_PTR<sg_table>(-ENOMEM);
  size_t max_segment = 0;
  if (dev && dev->dev) max_segment = dma_max_mapping_size(dev->dev);
  // With no device, or a reported limit of zero, the segment size is bounded only by the 32-bit
  // length.
  if (max_segment == 0) max_segment = 0xffffffffu;
  const int ret = sg_alloc_table_from_pages(sg, pages, nr_pages, 0, static_cast<unsigned long>(nr_pages) * kPageBytes,
                                             static_cast<unsigned>(max_segment), GFP_KERNEL);
  if (ret) {
    kfree(sg);
    return ERR_PTR<sg_table>(ret);
  }
  return sg;
}

// Measures the run of bus addresses from the start, so the table must already be DMA-mapped.
// Segments at 0x1000 (length 0x2000), 0x3000 (0x1000) and 0x8000 give 0x3000, because the third
// does not start at the expected 0x4000.
unsigned long drm_prime_get_contiguous_size(sg_table* sgt) {
  dma_addr_t expected = sg_dma_address(sgt->sgl);
  unsigned long size = 0;
  scatterlist* sg;
  unsigned i;
  for_each_sg(sgt->sgl, sg, sgt->nents, i) {
    const unsigned int len = sg_dma_len(sg);
    if (!len) break;
    if (sg_dma_address(sg) != expected) break;
    expected += len;
    size += len;
  }
  return size;
}

int drm_prime_sg_to_page_array(sg_table* sgt, page** pages, int max_entries) {
  sg_page_iter page_iter;
  page** p = pages;
  for_each_sgtable_page(sgt, &page_iter, 0) {
    // Tested before the store, so the array is never overrun. On -1 the entries written so far
    // remain.
    if (WARN_ON(p - pages >= max_entries)) return -1;
    *p++ = sg_page_iter_page(&page_iter);
  }
  return 0;
}

// Like the page version, but walks the mapped segments, which may be merged differently from the
// CPU pages. Each entry is the bus address of one page.
int drm_prime_sg_to_dma_addr_array(sg_table* sgt, dma_addr_t* addrs, int max_entries) {
  sg_dma_page_iter dma_iter;
  dma_addr_t* a = addrs;
  for_each_sgtable_dma_page(sgt, &dma_iter, 0) {
    if (WARN_ON(a - addrs >= max_entries)) return -1;
    *a++ = sg_page_iter_dma_address(&dma_iter);
  }
  return 0;
}

int drm_prime_handle_to_fd_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_prime_handle*>(data);
  if (!dev->driver->prime_handle_to_fd) return -ENOSYS;
  // Unknown flag bits are rejected rather than ignored, before the driver sees the request.
  if (args->flags & ~(DRM_PRIME_CLOEXEC | DRM_PRIME_RDWR)) return -EINVAL;
  return dev->driver->prime_handle_to_fd(dev, file, args->handle, args->flags, &args->fd);
}

int drm_prime_fd_to_handle_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_prime_handle*>(data);
  if (!dev->driver->prime_fd_to_handle) return -ENOSYS;
  return dev->driver->prime_fd_to_handle(dev, file, args->fd, &args->handle);
}

}  // namespace orv

// Buffer sharing.  Export, descriptors and the pseudo file system do not
// exist here, so each of those steps ends in its failure branch; the checks
// before them and the file requests are kept.
#include "include/kernel/dma-buf.h"

#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

int dma_buf_init() { return -38; }  // the buffer-sharing mount cannot be made

// Every path returns an error pointer, never null, so callers have to test with IS_ERR.
dma_buf* dma_buf_export(const dma_buf_export_info* info) {
  const dma_buf_ops* ops = info ? info->ops : nullptr;
  if (WARN_ON(!info || !info->priv || !ops || !ops->map_dma_buf || !ops->unmap_dma_buf || !ops->release))
    return ERR_PTR<dma_buf>(-22);
  // A cached mapping stays in place until detach, which conflicts with an exporter that pins and
  // moves its buffer. Because of this check, a mapping cached by dma_buf_map_attachment never
  // needs an unpin.
  if (WARN_ON(ops->cache_sgt_mapping && (ops->pin || ops->unpin))) return ERR_PTR<dma_buf>(-22);
  // Either both pin and unpin exist or neither does; buffer_is_dynamic tests pin alone and relies
  // on this.
  if (WARN_ON(!ops->pin != !ops->unpin)) return ERR_PTR<dma_buf>(-22);
  // If the exporter brings no reservation object, room for one is added directly behind the
  // dma_buf. dma_buf_release recognises it by that address.
  const size_t alloc = sizeof(dma_buf) + (info->resv ? 0 : sizeof(dma_resv));
  auto* dmabuf = static_cast<dma_buf*>(kzalloc(alloc, GFP_KERNEL));
  if (!dmabuf) return ERR_PTR<dma_buf>(-12);
  // The file that would hold the buffer cannot be created: no pseudo files.
  kfree(dmabuf);
  return ERR_PTR<dma_buf>(-38);
}

int dma_buf_fd(dma_buf* dmabuf, int) {
  if (!dmabuf || !dmabuf->file_) return -22;
  return -24;  // no descriptor can be allocated
}

dma_buf* dma_buf_get(int) { return ERR_PTR<dma_buf>(-9); }  // no descriptor names a file

// Hands back its argument even when it warns, so a null or fileless buffer passes through without
// a reference being taken.
dma_buf* get_dma_buf(dma_buf* dmabuf) {
  if (WARN_ON(!dmabuf || !dmabuf->file_)) return dmabuf;
  irq_masked masked;
  dmabuf->file_->f_count++;
  return dmabuf;
}

// The release of the last file reference belongs to the file, which no
// buffer here ever has.
void dma_buf_put(dma_buf* dmabuf) {
  if (WARN_ON(!dmabuf || !dmabuf->file_)) return;
  irq_masked masked;
  dmabuf->file_->f_count--;
}

namespace {

// The exporter side counts as dynamic when it can pin, the importer side when it supplied
// importer_ops. Comparing the two answers decides whether attaching must map at once.
bool buffer_is_dynamic(const dma_buf* dmabuf) { return dmabuf->ops->pin != nullptr; }
bool attachment_is_dynamic(const dma_buf_attachment* attach) { return attach->importer_ops != nullptr; }

}  // namespace

void dma_buf_release(dma_buf* dmabuf) {
  BUG_ON(dmabuf->vmapping_counter);
  // A poll callback still hung on a fence would run on freed memory.
  BUG_ON(dmabuf->cb_in.active || dmabuf->cb_out.active);
  dmabuf->ops->release(dmabuf);
  // Only a reservation object embedded behind the buffer belongs to it; one supplied by the
  // exporter is left alone.
  if (dmabuf->resv == reinterpret_cast<dma_resv*>(dmabuf + 1)) dma_resv_fini(dmabuf->resv);
  WARN_ON(!list_empty(&dmabuf->attachments));
  kfree(dmabuf->name);
  kfree(dmabuf);
}

dma_buf_attachment* dma_buf_dynamic_attach(dma_buf* dmabuf, device* dev, const dma_buf_attach_ops* importer_ops,
                                           void* importer_priv) {
  if (WARN_ON(!dmabuf || !dev)) return ERR_PTR<dma_buf_attachment>(-22);
  // dma_buf_move_notify calls this hook without checking it, so importer_ops lacking it are
  // refused here.
  if (WARN_ON(importer_ops && !importer_ops->move_notify)) return ERR_PTR<dma_buf_attachment>(-22);
  auto* attach = static_cast<dma_buf_attachment*>(kzalloc(sizeof(dma_buf_attachment), GFP_KERNEL));
  if (!attach) return ERR_PTR<dma_buf_attachment>(-12);
  attach->dev = dev;
  attach->dmabuf = dmabuf;
  if (importer_ops) attach->peer2peer = importer_ops->allow_peer2peer;
  attach->importer_ops = importer_ops;
  attach->importer_priv = importer_priv;
  if (dmabuf->ops->attach) {
    // The exporter may veto the attachment. It is not on the list yet, so freeing it is all the
    // cleanup needed.
    const int ret = dmabuf->ops->attach(dmabuf, attach);
    if (ret) {
      kfree(attach);
      return ERR_PTR<dma_buf_attachment>(ret);
    }
  }
  dma_resv_lock(dmabuf->resv, nullptr);
  list_add(&attach->node, &dmabuf->attachments);
  dma_resv_unlock(dmabuf->resv);

  // An importer and an exporter that disagree on moving need the mapping
  // made now, while the buffer is known to stay put.
  if (attachment_is_dynamic(attach) != buffer_is_dynamic(dmabuf)) {
    // A dynamic exporter is pinned and mapped under the reservation lock. With a static exporter
    // and a dynamic importer, the mapping is made with neither pin nor lock.
    const bool dynamic = buffer_is_dynamic(dmabuf);
    if (dynamic) {
      dma_resv_lock(dmabuf->resv, nullptr);
      const int ret = dma_buf_pin(attach);
      if (ret) {
        // dma_buf_detach takes the reservation lock itself, so it must be dropped first.
        // attach->sgt is still null at this point, so detach skips its unmap and unpin step.
        dma_resv_unlock(dmabuf->resv);
        dma_buf_detach(dmabuf, attach);
        return ERR_PTR<dma_buf_attachment>(ret);
      }
    }
    sg_table* sgt = dmabuf->ops->map_dma_buf(attach, DMA_BIDIRECTIONAL);
    if (!sgt) sgt = ERR_PTR<sg_table>(-12);
    if (IS_ERR(sgt)) {
      if (dynamic) {
        dma_buf_unpin(attach);
        dma_resv_unlock(dmabuf->resv);
      }
      dma_buf_detach(dmabuf, attach);
      return ERR_PTR<dma_buf_attachment>(static_cast<int>(PTR_ERR(sgt)));
    }
    if (dynamic) dma_resv_unlock(dmabuf->resv);
    // From here on dma_buf_map_attachment returns this table for any direction, and dma_buf_detach
    // is what unmaps it.
    attach->sgt = sgt;
    attach->dir = DMA_BIDIRECTIONAL;
  }
  return attach;
}

dma_buf_attachment* dma_buf_attach(dma_buf* dmabuf, device* dev) {
  return dma_buf_dynamic_attach(dmabuf, dev, nullptr, nullptr);
}

// Undoes attaching in reverse: the kept mapping, its pin, the list entry, the exporter's hook,
// then the memory. The exporter's detach still sees a valid attachment, which is freed right
// after.
void dma_buf_detach(dma_buf* dmabuf, dma_buf_attachment* attach) {
  if (WARN_ON(!dmabuf || !attach)) return;
  if (attach->sgt) {
    const bool dynamic = buffer_is_dynamic(dmabuf);
    if (dynamic) dma_resv_lock(dmabuf->resv, nullptr);
    dmabuf->ops->unmap_dma_buf(attach, attach->sgt, attach->dir);
    if (dynamic) {
      dma_buf_unpin(attach);
      dma_resv_unlock(dmabuf->resv);
    }
  }
  dma_resv_lock(dmabuf->resv, nullptr);
  list_del(&attach->node);
  dma_resv_unlock(dmabuf->resv);
  if (dmabuf->ops->detach) dmabuf->ops->detach(dmabuf, attach);
  kfree(attach);
}

int dma_buf_pin(dma_buf_attachment* attach) {
  dma_buf* dmabuf = attach->dmabuf;
  WARN_ON(!attachment_is_dynamic(attach));
  return dmabuf->ops->pin ? dmabuf->ops->pin(attach) : 0;
}

void dma_buf_unpin(dma_buf_attachment* attach) {
  dma_buf* dmabuf = attach->dmabuf;
  WARN_ON(!attachment_is_dynamic(attach));
  if (dmabuf->ops->unpin) dmabuf->ops->unpin(attach);
}

// Returns a table or an error pointer. Without a kept mapping, each successful call on a dynamic
// exporter holds one pin, which dma_buf_unmap_attachment drops again.
sg_table* dma_buf_map_attachment(dma_buf_attachment* attach, int dir) {
  if (WARN_ON(!attach || !attach->dmabuf)) return ERR_PTR<sg_table>(-22);
  dma_buf* dmabuf = attach->dmabuf;
  if (attach->sgt) {
    // Two directions of one cached mapping cannot both be served.
    if (attach->dir != dir && attach->dir != DMA_BIDIRECTIONAL) return ERR_PTR<sg_table>(-16);
    return attach->sgt;
  }
  const bool dynamic = buffer_is_dynamic(dmabuf);
  if (dynamic) {
    const int ret = dmabuf->ops->pin(attach);
    if (ret) return ERR_PTR<sg_table>(ret);
  }
  sg_table* sgt = dmabuf->ops->map_dma_buf(attach, dir);
  // Folds a null result into an error, so callers need only IS_ERR.
  if (!sgt) sgt = ERR_PTR<sg_table>(-12);
  // The pin taken above must not outlive a failed mapping.
  if (IS_ERR(sgt) && dynamic) dmabuf->ops->unpin(attach);
  if (!IS_ERR(sgt) && dmabuf->ops->cache_sgt_mapping) {
    attach->sgt = sgt;
    attach->dir = dir;
  }
  return sgt;
}

// The direction goes to the exporter as given, so it has to be the one used for mapping.
void dma_buf_unmap_attachment(dma_buf_attachment* attach, sg_table* sgt, int dir) {
  if (WARN_ON(!attach || !attach->dmabuf || !sgt)) return;
  if (attach->sgt == sgt) return;  // the cached mapping lives until detach
  dma_buf* dmabuf = attach->dmabuf;
  dmabuf->ops->unmap_dma_buf(attach, sgt, dir);
  if (buffer_is_dynamic(dmabuf)) dma_buf_unpin(attach);
}

// Takes no lock itself, while attach and detach change this list under the reservation lock, so
// the caller needs to hold that lock. Attachments without importer_ops are passed over.
void dma_buf_move_notify(dma_buf* dmabuf) {
  dma_buf_attachment* attach;
  list_for_each_entry(attach, &dmabuf->attachments, node) {
    if (attach->importer_ops) attach->importer_ops->move_notify(attach);
  }
}

int dma_buf_mmap(dma_buf* dmabuf, vm_area_struct* vma, unsigned long pgoff) {
  if (WARN_ON(!dmabuf || !vma)) return -22;
  if (!dmabuf->ops->mmap) return -22;
  const unsigned long pages = vma_pages(vma);
  // Rejects a sum that wraps, which would otherwise slip under the size test below.
  if (pgoff + pages < pgoff) return -75;
  // With 4 KiB pages a 16384-byte buffer has 4 pages, so offset 3 with 2 pages gives 5 and is
  // refused. A partial last page is not counted.
  if (pgoff + pages > dmabuf->size >> PAGE_SHIFT) return -22;
  // The exporter reads its offset from the area, so this must be set before its mmap runs.
  vma->vm_pgoff = pgoff;
  return dmabuf->ops->mmap(dmabuf, vma);
}

int dma_buf_vmap(dma_buf* dmabuf, dma_buf_map* map) {
  *map = dma_buf_map{};
  if (WARN_ON(!dmabuf)) return -22;
  if (!dmabuf->ops->vmap) return -22;
  // The mutex covers both the counter and vmap_ptr, so just the first user asks the exporter for a
  // mapping and later ones share it.
  mutex_lock(&dmabuf->lock);
  int ret = 0;
  if (dmabuf->vmapping_counter) {
    dmabuf->vmapping_counter++;
    BUG_ON(!dmabuf->vmap_ptr.vaddr);
    *map = dmabuf->vmap_ptr;
  } else {
    // Mapped into a local first, so a failed attempt leaves vmap_ptr and the counter untouched.
    dma_buf_map ptr{};
    ret = dmabuf->ops->vmap(dmabuf, &ptr);
    if (WARN_ON_ONCE(ret)) {
      mutex_unlock(&dmabuf->lock);
      return ret;
    }
    dmabuf->vmap_ptr = ptr;
    dmabuf->vmapping_counter = 1;
    *map = ptr;
  }
  mutex_unlock(&dmabuf->lock);
  return ret;
}

// Each call balances one successful dma_buf_vmap and must pass the map obtained there. The
// exporter's vunmap runs for the last user only, and clearing vmap_ptr makes the next vmap start
// afresh.
void dma_buf_vunmap(dma_buf* dmabuf, dma_buf_map* map) {
  if (WARN_ON(!dmabuf)) return;
  BUG_ON(!dmabuf->vmap_ptr.vaddr);
  BUG_ON(dmabuf->vmapping_counter == 0);
  BUG_ON(dmabuf->vmap_ptr.vaddr != map->vaddr || dmabuf->vmap_ptr.is_iomem != map->is_iomem);
  mutex_lock(&dmabuf->lock);
  if (--dmabuf->vmapping_counter == 0) {
    if (dmabuf->ops->vunmap) dmabuf->ops->vunmap(dmabuf, map);
    dmabuf->vmap_ptr = dma_buf_map{};
  }
  mutex_unlock(&dmabuf->lock);
}

namespace {

// Runs when a fence signals, or directly from poll_direction with a null fence when nothing is
// pending. It wakes the waiters of its direction, marks the callback free again and drops the
// references taken for it.
void dma_buf_poll_cb(dma_fence* fence, dma_fence_cb* cb) {
  dma_buf_poll_cb_t* dcb = container_of(cb, dma_buf_poll_cb_t, cb);
  dma_buf* dmabuf = container_of(dcb->poll, dma_buf, poll);
  u32 flags;
  spin_lock_irqsave(&dcb->poll->lock, flags);
  // The active value is the event bit and serves as the wake-up key, so it has to be read before
  // it is cleared below.
  wake_up_queue_locked_key(dcb->poll, TASK_NORMAL, reinterpret_cast<void*>(uintptr_t{dcb->active}));
  dcb->active = 0;
  spin_unlock_irqrestore(&dcb->poll->lock, flags);
  dma_fence_put(fence);
  // The reference the poll took for this callback.
  if (dmabuf->file_) dma_buf_put(dmabuf);
}

// Hangs the callback on the first unsignalled fence: on every shared one
// and then the exclusive one for writers, on the exclusive one for readers.
bool poll_add_cb(dma_resv* resv, bool write, dma_buf_poll_cb_t* dcb) {
  if (write) {
    dma_resv_list* list = dma_resv_shared_list(resv);
    for (u32 i = 0; list && i < list->shared_count; ++i) {
      // The reference keeps the fence alive while the callback hangs on it; dma_buf_poll_cb drops
      // it. A nonzero result from dma_fence_add_callback means the fence has already signalled, so
      // the reference is returned and the next fence is tried.
      dma_fence* fence = dma_fence_get(list->shared[i]);
      if (!dma_fence_add_callback(fence, &dcb->cb, dma_buf_poll_cb)) return true;
      dma_fence_put(fence);
    }
  }
  dma_fence* fence = dma_resv_excl_fence(resv);
  if (fence) {
    dma_fence_get(fence);
    if (!dma_fence_add_callback(fence, &dcb->cb, dma_buf_poll_cb)) return true;
    dma_fence_put(fence);
  }
  return false;
}

// One direction of the poll: drops `bit` from the ready events while a
// fence still keeps the buffer busy in that direction.
u32 poll_direction(dma_buf* dmabuf, dma_buf_poll_cb_t* dcb, bool write, u32 bit, u32 events) {
  u32 flags;
  spin_lock_irqsave(&dmabuf->poll.lock, flags);
  // There is one callback per direction and it can hang on just one fence at a time. A nonzero
  // active field reserves it, so a second poll only reports busy and waits for the same wake-up.
  if (dcb->active) {
    events &= ~bit;  // a callback of an earlier poll is still waiting
  } else {
    dcb->active = bit;
  }
  spin_unlock_irqrestore(&dmabuf->poll.lock, flags);
  if (!(events & bit)) return events;
  // The pending callback uses the buffer later, so it holds a file reference until it has run.
  if (dmabuf->file_) get_dma_buf(dmabuf);
  if (poll_add_cb(dmabuf->resv, write, dcb)) {
    events &= ~bit;  // not ready yet: the callback wakes the poller
  } else {
    // No fence is pending. Running the callback by hand clears the active field and drops the file
    // reference, and the bit stays set to report readiness.
    dma_buf_poll_cb(nullptr, &dcb->cb);
  }
  return events;
}

}  // namespace

u32 dma_buf_poll(dma_buf* dmabuf, poll_table* poll) {
  if (!dmabuf || !dmabuf->resv) return EPOLLERR;
  poll_wait(dmabuf->file_, &dmabuf->poll, poll);
  // A missing poll table asks for both directions.
  u32 events = (poll ? poll->_key : ~0u) & (EPOLLIN | EPOLLOUT);
  if (!events) return 0;
  // Held across both directions so the set of fences cannot change while it is being searched.
  dma_resv_lock(dmabuf->resv, nullptr);
  if (events & EPOLLOUT) events = poll_direction(dmabuf, &dmabuf->cb_out, true, EPOLLOUT, events);
  if (events & EPOLLIN) events = poll_direction(dmabuf, &dmabuf->cb_in, false, EPOLLIN, events);
  dma_resv_unlock(dmabuf->resv);
  return events;
}

int dma_buf_begin_cpu_access(dma_buf* dmabuf, int dir) {
  if (WARN_ON(!dmabuf)) return -22;
  if (dmabuf->ops->begin_cpu_access) {
    const int ret = dmabuf->ops->begin_cpu_access(dmabuf, dir);
    if (ret) return ret;
  }
  // Writing by the CPU has to wait for the shared fences as well as the exclusive one; reading
  // conflicts with the exclusive one only.
  const bool write = dir == DMA_BIDIRECTIONAL || dir == DMA_TO_DEVICE;
  const long ret = dma_resv_wait_timeout(dmabuf->resv, write, true, 0x7fffffff);
  // The wait returns the time left on success, which callers of this function should see as plain
  // 0.
  return ret < 0 ? static_cast<int>(ret) : 0;
}

int dma_buf_end_cpu_access(dma_buf* dmabuf, int dir) {
  if (WARN_ON(!dmabuf)) return -22;
  return dmabuf->ops->end_cpu_access ? dmabuf->ops->end_cpu_access(dmabuf, dir) : 0;
}

long dma_buf_ioctl(dma_buf* dmabuf, unsigned int cmd, user_ptr<const void> arg) {
  switch (cmd) {
    case 0x40086200u: {  // synchronise CPU access
      u64 flags;
      if (copy_from_user(&flags, arg, sizeof(flags))) return -14;
      if (flags & ~u64{0x7}) return -22;
      int dir;
      // The low two bits select the direction and bit 2 selects end rather than begin. A value of
      // 6 has 6 & 3 = 2 and 6 & 4 set, so it ends access for DMA_TO_DEVICE. Zero in the low bits
      // names no direction and is refused.
      switch (flags & 0x3) {
        case 1: dir = DMA_FROM_DEVICE; break;
        case 2: dir = DMA_TO_DEVICE; break;
        case 3: dir = DMA_BIDIRECTIONAL; break;
        default: return -22;
      }
      return (flags & 0x4) ? dma_buf_end_cpu_access(dmabuf, dir) : dma_buf_begin_cpu_access(dmabuf, dir);
    }
    case 0x40086201u:
    case 0x40046201u: {  // set the name
      char name[32];
      const long len = strncpy_from_user(name, user_ptr<const char>(arg.addr()), sizeof(name));
      if (len < 0) return len;
      // A length of 32 means no terminator fitted, so the longest accepted name has 31 characters.
      if (len >= static_cast<long>(sizeof(name))) return -22;
      // Allocated before any lock is taken, so the spinlock section below is no more than a
      // pointer swap.
      char* copy = static_cast<char*>(kmalloc(static_cast<size_t>(len) + 1, GFP_KERNEL));
      if (!copy) return -12;
      memcpy(copy, name, static_cast<size_t>(len) + 1);
      dma_resv_lock(dmabuf->resv, nullptr);
      // The name may change only while nobody is attached; the reservation lock keeps new
      // attachments off the list until the swap is done.
      if (!list_empty(&dmabuf->attachments)) {
        dma_resv_unlock(dmabuf->resv);
        kfree(copy);
        return -16;
      }
      u32 f;
      spin_lock_irqsave(&dmabuf->name_lock, f);
      char* old = dmabuf->name;
      dmabuf->name = copy;
      spin_unlock_irqrestore(&dmabuf->name_lock, f);
      dma_resv_unlock(dmabuf->resv);
      // Freed after the new pointer is in place and both locks are dropped.
      kfree(old);
      return 0;
    }
    default:
      return -25;
  }
}

}  // namespace orv

// Buffer sharing.  Export, descriptors and the pseudo file system do not
// exist here, so each of those steps ends in its failure branch; the checks
// before them and the file requests are kept.
#include "include/kernel/dma-buf.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

int dma_buf_init() { return -38; }  // the buffer-sharing mount cannot be made

dma_buf* dma_buf_export(const dma_buf_export_info* info) {
  const dma_buf_ops* ops = info ? info->ops : nullptr;
  if (WARN_ON(!info || !info->priv || !ops || !ops->map_dma_buf || !ops->unmap_dma_buf || !ops->release))
    return ERR_PTR<dma_buf>(-22);
  if (WARN_ON(ops->cache_sgt_mapping && (ops->pin || ops->unpin))) return ERR_PTR<dma_buf>(-22);
  if (WARN_ON(!ops->pin != !ops->unpin)) return ERR_PTR<dma_buf>(-22);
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

void dma_buf_put(dma_buf* dmabuf) { WARN_ON(!dmabuf || !dmabuf->file_); }

int dma_buf_begin_cpu_access(dma_buf* dmabuf, int dir) {
  if (WARN_ON(!dmabuf)) return -22;
  if (dmabuf->ops->begin_cpu_access) {
    const int ret = dmabuf->ops->begin_cpu_access(dmabuf, dir);
    if (ret) return ret;
  }
  const bool write = dir == DMA_BIDIRECTIONAL || dir == DMA_TO_DEVICE;
  const long ret = dma_resv_wait_timeout(dmabuf->resv, write, true, 0x7fffffff);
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
      if (len >= static_cast<long>(sizeof(name))) return -22;
      char* copy = static_cast<char*>(kmalloc(static_cast<size_t>(len) + 1, GFP_KERNEL));
      if (!copy) return -12;
      memcpy(copy, name, static_cast<size_t>(len) + 1);
      dma_resv_lock(dmabuf->resv, nullptr);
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
      kfree(old);
      return 0;
    }
    default:
      return -25;
  }
}

}  // namespace orv

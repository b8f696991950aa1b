// Managed resources of a DRM device: release actions and allocations that
// live until the device's last reference and are released newest first.
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// Ties cleanup actions and memory blocks to a device by putting a header in front of each payload
// and linking it into the device's managed list. An action entry has a release function and stores
// its argument pointer in the payload; a memory entry has a null release and hands the payload out
// directly. New entries go to the head of the list under managed.lock, and drm_managed_release
// walks from the head, so later entries can depend on earlier ones.
struct drmres {
  list_head entry;
  drmres_release_t release;
  const char* name;
  size_t size;
  alignas(8) unsigned char data[];
};

namespace {

#define DRMRES_DBG(dev, fmt, ...) \
  drm_print_dev_debug((dev)->dev, DRM_UT_DRMRES, fmt, ##__VA_ARGS__)

drmres* alloc_dr(drmres_release_t release, size_t size, gfp_t flags, const char* name) {
  size_t total;
  // A huge size would otherwise wrap to a small total and yield a block shorter than its payload.
  if (__builtin_add_overflow(sizeof(drmres), size, &total)) return nullptr;
  auto* dr = static_cast<drmres*>(kmalloc(total, flags));
  if (!dr) return nullptr;
  // Clears the header only; the payload is zeroed only if flags ask for it.
  memset(dr, 0, sizeof(*dr));
  INIT_LIST_HEAD(&dr->entry);
  dr->release = release;
  dr->size = size;
  dr->name = kstrdup_const(name, flags);
  return dr;
}

void free_dr(drmres* dr) {
  kfree_const(dr->name);
  kfree(dr);
}

void add_dr(drm_device* dev, drmres* dr) {
  u32 flags;
  spin_lock_irqsave(&dev->managed.lock, flags);
  list_add(&dr->entry, &dev->managed.resources);
  spin_unlock_irqrestore(&dev->managed.lock, flags);
  DRMRES_DBG(dev, "ADD %p %s (%lu bytes)\n", static_cast<void*>(dr), dr->name, static_cast<unsigned long>(dr->size));
}

}  // namespace

void drm_managed_release(drm_device* dev) {
  DRMRES_DBG(dev, "drmres release begin\n");
  list_head* pos = dev->managed.resources.next;
  while (pos != &dev->managed.resources) {
    drmres* dr = container_of(pos, drmres, entry);
    // Advances before the entry is freed, since its links go with it.
    pos = pos->next;
    DRMRES_DBG(dev, "REL %p %s (%zu bytes)\n", static_cast<void*>(dr), dr->name, dr->size);
    if (dr->release) {
      void* data = nullptr;
      // Entries with a release come from drmm_add_action, whose payload is either one pointer or
      // empty; an empty one passes null to the action.
      if (dr->size) memcpy(&data, dr->data, sizeof(data));
      dr->release(dev, data);
    }
    list_del(&dr->entry);
    free_dr(dr);
  }
  DRMRES_DBG(dev, "drmres release end\n");
}

int drmm_add_action(drm_device* dev, drmres_release_t action, void* data, const char* name) {
  drmres* dr = alloc_dr(action, data ? sizeof(void*) : 0, GFP_KERNEL | __GFP_ZERO, name);
  if (!dr) {
    DRMRES_DBG(dev, "failed to add action %s for %p\n", name, data);
    return -ENOMEM;
  }
  if (data) memcpy(dr->data, &data, sizeof(data));
  add_dr(dev, dr);
  return 0;
}

// On failure the action runs at once, so the caller must not undo the work again.
int drm_managed_add_action_or_reset(drm_device* dev, drmres_release_t action, void* data, const char* name) {
  int ret = drmm_add_action(dev, action, data, name);
  if (ret) action(dev, data);
  return ret;
}

// The null release marks the entry as plain memory, which drmm_kfree requires.
void* drmm_kmalloc(drm_device* dev, size_t size, gfp_t flags) {
  drmres* dr = alloc_dr(nullptr, size, flags, "kmalloc");
  if (!dr) {
    DRMRES_DBG(dev, "failed to allocate %zu bytes, %u flags\n", size, static_cast<unsigned>(flags));
    return nullptr;
  }
  add_dr(dev, dr);
  return dr->data;
}

char* drmm_kstrdup(drm_device* dev, const char* s, gfp_t flags) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  auto* buf = static_cast<char*>(drmm_kmalloc(dev, n, flags));
  if (buf) memcpy(buf, s, n);
  return buf;
}

// Takes only the exact pointer that drmm_kmalloc or drmm_kstrdup returned. Any other pointer
// raises a warning and frees nothing.
void drmm_kfree(drm_device* dev, void* p) {
  if (!p) return;
  drmres* found = nullptr;
  u32 flags;
  spin_lock_irqsave(&dev->managed.lock, flags);
  for (list_head* pos = dev->managed.resources.next; pos != &dev->managed.resources; pos = pos->next) {
    drmres* dr = container_of(pos, drmres, entry);
    if (!dr->release && static_cast<void*>(dr->data) == p) {
      found = dr;
      list_del_init(&dr->entry);
      break;
    }
  }
  spin_unlock_irqrestore(&dev->managed.lock, flags);
  if (WARN_ON(!found)) return;
  DRMRES_DBG(dev, "DEL %p %s (%lu bytes)\n", static_cast<void*>(found), found->name,
             static_cast<unsigned long>(found->size));
  free_dr(found);
}

// The block must contain the whole device structure. It is kept outside the managed list because
// that list's head lies in the device, and freeing the block during the release walk would pull
// the list away.
void drmm_add_final_kfree(drm_device* dev, void* block) {
  WARN_ON(dev->managed.final_kfree);
  WARN_ON(reinterpret_cast<uintptr_t>(dev) < reinterpret_cast<uintptr_t>(block));
  WARN_ON(reinterpret_cast<uintptr_t>(dev + 1) > reinterpret_cast<uintptr_t>(block) + ksize(block));
  dev->managed.final_kfree = block;
}

}  // namespace orv

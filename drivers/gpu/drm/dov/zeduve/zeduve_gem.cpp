// GEM objects of program buffers and the buffer requests of the "DISPLAY"
// service's DRM files.  Each handler works on a kernel copy of the
// program's record (the service checked and copied it); the only program
// memory a handler touches itself is the output record of a creation-info
// query, and that through the checked copies.
//
// Sizes, alignments and domains arrive as 64-bit fields while buffers are
// 32-bit sized in this system: a value that does not fit is refused (-22)
// before anything is made, never cut down to a smaller buffer.
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_dma_buf.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem_ttm_helper.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/drm/ttm/ttm_execbuf_util.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vm_area.h"

namespace orv {

namespace {

using ull = unsigned long long;
// Page size used for rounding sizes, checking user-pointer alignment and turning page counts into
// byte values.
constexpr u64 kPage = 4096;
constexpr u64 kMax32 = 0xFFFFFFFFull;

zeduve_device* dev_adev(drm_device* dev) { return drm_to_adev(dev); }

// Turns the error code of the lookup into a null pointer, so callers test one value. Requests
// answer null with -EINVAL; the close path returns without doing anything.
zeduve_fpriv* file_fpriv(drm_file* file) {
  zeduve_fpriv* fpriv = nullptr;
  return zeduve_file_priv_get(file, &fpriv) ? nullptr : fpriv;
}

// Reserves a buffer for a request: interruptions become -512 (restart);
// other failures are logged with the buffer.
int reserve_for_request(zeduve_bo* bo, zeduve_device* adev) {
  int r = zeduve_bo_reserve(bo, false);
  if (r == -EINTR) r = -ERESTARTSYS;
  // An interrupted wait is not logged: it only means that the caller must hand the restart code
  // back.
  if (r && r != -ERESTARTSYS) dev_err(adev->dev, "zeduve: %p reserve failed\n", static_cast<void*>(bo));
  return r;
}

// Refuses buffers built on a program's own pages and buffers created without CPU access.
// zeduve_mode_dumb_mmap makes the same two tests before giving out an offset, and they are
// repeated here because the flags of the mapping itself are known only now.
int zeduve_gem_object_mmap(drm_gem_object* obj, void* vma_arg) {
  auto* vma = static_cast<vm_area_struct*>(vma_arg);
  zeduve_bo* bo = gem_to_zeduve_bo(obj);
  if (zeduve_ttm_tt_user_mm(bo) || (bo->flags & ZEDUVE_GEM_CREATE_NO_CPU_ACCESS)) return -EPERM;
  // A private mapping that could become writable by copy-on-write but is
  // allowed none of read, write and execute loses its may-write right.
  constexpr unsigned long kReadWriteExec = 0x7;
  // VM_MAYWRITE set with VM_SHARED clear is what marks a private mapping. A shared mapping, or a
  // private one with at least one access right, keeps its flags.
  if ((vma->vm_flags & (VM_SHARED | VM_MAYWRITE)) == VM_MAYWRITE && !(vma->vm_flags & kReadWriteExec))
    vma->vm_flags &= ~VM_MAYWRITE;
  return drm_gem_ttm_mmap(obj, vma);
}

// TTM does the mapping's bookkeeping and debugger access. Only the fault goes through this driver,
// which has to prepare the buffer for CPU access and deal with a device that is gone.
constexpr vm_operations_struct zeduve_gem_vm_ops = {
    .open = ttm_bo_vm_open,
    .close = ttm_bo_vm_close,
    .fault = zeduve_gem_fault,
    .access = ttm_bo_vm_access,
};

int gem_vmap(drm_gem_object* obj, dma_buf_map* map) { return drm_gem_ttm_vmap(obj, map); }
void* gem_prime_export(drm_gem_object* obj, int flags) { return zeduve_gem_prime_export(obj, flags); }

}  // namespace

// Every buffer made by zeduve_gem_object_create gets this table. The open and close entries run
// per file handle and keep the buffer's bo_va in that file's VM; the free entry runs once, when
// the last reference goes. Null entries are operations this driver does not supply.
constinit const drm_gem_object_funcs zeduve_gem_object_funcs = {
    .free = zeduve_gem_object_free,
    .open = zeduve_gem_object_open,
    .close = zeduve_gem_object_close,
    .print_info = nullptr,
    .export_ = gem_prime_export,
    .pin = nullptr,
    .unpin = nullptr,
    .get_sg_table = nullptr,
    .vmap = gem_vmap,
    .vunmap = drm_gem_ttm_vunmap,
    .mmap = zeduve_gem_object_mmap,
    .vm_ops = &zeduve_gem_vm_ops,
};

// ---- GEM objects ----------------------------------------------------------------------------

int zeduve_gem_object_create(zeduve_device* adev, unsigned long size, int alignment, u32 initial_domain, u64 flags,
                             ttm_bo_type type, dma_resv* resv, drm_gem_object** obj) {
  *obj = nullptr;
  // Starts from all zeroes so that fields not set below have a defined value. Preferred and
  // allowed domain both begin as the requested one; callers that want them to differ change the
  // buffer afterwards.
  zeduve_bo_param bp = {};
  bp.size = size;
  bp.byte_align = alignment;
  bp.type = type;
  bp.resv = resv;
  bp.preferred_domain = initial_domain;
  bp.domain = initial_domain;
  bp.flags = flags;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  zeduve_bo_user* ubo = nullptr;
  const int r = zeduve_bo_create_user(adev, &bp, &ubo);
  // *obj is still null here, so a failed call never leaves the caller with a stale pointer to put.
  if (r) return r;
  *obj = &ubo->bo.tbo.base;
  (*obj)->funcs = &zeduve_gem_object_funcs;
  return 0;
}

// Shorter form for page-aligned buffers without a shared reservation object. The size must be 1 to
// 0x7ffff000 bytes, that is 2 GiB less one page. Domain bits outside the mask are dropped
// silently, whereas the create request refuses them.
int zeduve_gem_object_create(zeduve_device* adev, unsigned long size, u32 domain, u64 flags, drm_gem_object** obj) {
  *obj = nullptr;
  if (!size || size > 0x7ffff000ul) return -EINVAL;
  return zeduve_gem_object_create(adev, size, static_cast<int>(kPage), domain & ZEDUVE_GEM_DOMAIN_MASK, flags,
                                  ttm_bo_type_device, nullptr, obj);
}

void zeduve_gem_object_free(drm_gem_object* obj) {
  if (!obj) return;
  zeduve_bo* bo = gem_to_zeduve_bo(obj);
  zeduve_bo_unref(&bo);
}

// Runs when a file gets a handle to the buffer and makes sure the file's VM has a bo_va for it.
// Each further open of the same buffer in the same VM raises ref_count, which
// zeduve_gem_object_close lowers again. The VA request depends on this: it looks the bo_va up and
// never creates one.
int zeduve_gem_object_open(drm_gem_object* obj, drm_file* file) {
  zeduve_bo* abo = gem_to_zeduve_bo(obj);
  zeduve_device* adev = zeduve_ttm_adev(abo->tbo.bdev);
  zeduve_fpriv* fpriv = file_fpriv(file);
  if (!fpriv) return -EINVAL;
  zeduve_vm* vm = &fpriv->vm;
  void* mm = zeduve_ttm_tt_user_mm(abo);
  // A buffer over program pages may be opened only from the address space those pages belong to.
  if (mm && mm != zeduve_current_mm()) return -EPERM;
  if (abo->flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID) {
    // An always-valid buffer was created with the reservation object of one VM's root. Comparing
    // the two pointers therefore tells whether this file's VM is that one; another VM is refused.
    zeduve_bo* root = zeduve_vm_root_bo(vm);
    if (!root || abo->tbo.base.resv != root->tbo.base.resv) return -EPERM;
  }
  const int r = reserve_for_request(abo, adev);
  if (r) return r;
  zeduve_bo_va* bo_va = zeduve_vm_bo_find(vm, abo);
  if (!bo_va) bo_va = zeduve_vm_bo_add(adev, vm, abo);
  else ++bo_va->ref_count;
  zeduve_bo_unreserve(abo);
  // Null is possible only when adding a new bo_va failed. It is tested after the reservation is
  // dropped so that both outcomes unlock.
  return bo_va ? 0 : -ENOMEM;
}

// Counterpart of the open callback. It returns nothing, so failures can only be logged. The buffer
// and the VM's page directory are reserved together, because removing the bo_va changes the state
// of both.
void zeduve_gem_object_close(drm_gem_object* obj, drm_file* file) {
  zeduve_bo* bo = gem_to_zeduve_bo(obj);
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  zeduve_fpriv* fpriv = file_fpriv(file);
  if (!fpriv) return;
  zeduve_vm* vm = &fpriv->vm;
  zeduve_bo_list_entry vm_pd = {};
  ttm_validate_buffer tv = {};
  LIST_HEAD(list);
  LIST_HEAD(duplicates);
  ww_acquire_ctx ticket;
  INIT_LIST_HEAD(&tv.head);
  tv.bo = &bo->tbo;
  // Makes room for two shared fences, which is as many as the code below can add: the buffer's
  // exclusive fence and the fence of the page-table clearing.
  tv.num_shared = 2;
  list_add(&tv.head, &list);
  zeduve_vm_get_pd_bo(vm, &list, &vm_pd);
  // Waits without being interruptible, since a close cannot be restarted by the program. On
  // failure nothing is held, and the bo_va and its count stay as they were.
  long r = ttm_eu_reserve_buffers(&ticket, &list, false, &duplicates);
  if (r) {
    dev_err(adev->dev, "zeduve: leaking bo va because we fail to reserve bo (%ld)\n", r);
    return;
  }
  zeduve_bo_va* bo_va = zeduve_vm_bo_find(vm, bo);
  // Only the last close in this VM removes the mappings. With two opens the count goes from 2 to 1
  // on the first close, and the program's mappings keep working.
  if (bo_va && --bo_va->ref_count == 0) {
    zeduve_vm_bo_rmv(adev, bo_va);
    // This fence is borrowed from the reservation object and is not put here. The one returned by
    // zeduve_vm_clear_freed carries a reference, which is dropped after the fence has been added
    // to the buffer.
    dma_fence* excl = bo->tbo.base.resv->fence_excl;
    if (excl) zeduve_bo_fence(bo, excl, true);
    dma_fence* fence = nullptr;
    // Clears the entries of the removed mappings and yields a fence for that work. Adding the
    // fence to the buffer makes later users of its reservation object wait until the GPU can no
    // longer reach the memory through the old entries.
    r = zeduve_vm_clear_freed(adev, vm, &fence);
    if (r >= 0 && fence) {
      zeduve_bo_fence(bo, fence, true);
      dma_fence_put(fence);
    }
    if (r < 0) dev_err(adev->dev, "zeduve: failed to clear page tables on GEM object close (%ld)\n", r);
  }
  ttm_eu_backoff_reservation(&ticket, &list);
}

// Handles a CPU page fault on a mapped buffer. The reservation taken first keeps the buffer from
// moving while its pages are entered. A nonzero result from that step means the lock is not held,
// so it is returned at once.
int zeduve_gem_fault(vm_fault* vmf) {
  auto* bo = static_cast<ttm_buffer_object*>(vmf->vma->vm_private_data);
  int ret = ttm_bo_vm_reserve(bo, vmf);
  if (ret) return ret;
  drm_device* ddev = bo->base.dev;
  if (!drm_dev_is_unplugged(ddev)) {
    // Gives the driver a chance to bring the buffer to a place the CPU can reach. If that fails,
    // the fault is answered with the error bits other than out-of-memory, after unlocking.
    if (zeduve_bo_fault_reserve_notify(bo)) {
      dma_resv_unlock(bo->base.resv);
      return VM_FAULT_ERROR & ~VM_FAULT_OOM;
    }
    ret = ttm_bo_vm_fault_reserved(vmf, vmf->vma->vm_page_prot, 16);
  } else {
    // With the device unplugged its memory cannot be mapped, so a dummy page is entered and the
    // program goes on running.
    ret = ttm_bo_vm_dummy_page(vmf, vmf->vma->vm_page_prot);
  }
  // For a retry that was allowed to wait, TTM has already dropped the reservation. Unlocking again
  // would release a lock this thread does not hold, so this path leaves early.
  if (ret == VM_FAULT_RETRY && !(vmf->flags & FAULT_FLAG_RETRY_NOWAIT)) return ret;
  dma_resv_unlock(bo->base.resv);
  return ret;
}

void zeduve_gem_force_release(zeduve_device* adev) {
  drm_device* ddev = adev_to_drm(adev);
  // Lock order is the device's file list first, then each file's handle table. The list must not
  // change while it is walked.
  mutex_lock(&ddev->filelist_mutex);
  drm_file* file;
  list_for_each_entry(file, &ddev->filelist, lhead) {
    WARN_ONCE(1, "Still active user space clients!\n");
    spin_lock(&file->table_lock);
    drm_gem_object* gobj;
    int handle;
    idr_for_each_entry(&file->object_idr, gobj, handle) {
      WARN_ONCE(1, "And also active allocations!\n");
      // Drops the one reference that each handle owns. A buffer with other references survives
      // this.
      drm_gem_object_put(gobj);
    }
    // Empties the table under the same lock hold, so no later lookup can find a pointer whose
    // reference was just dropped.
    idr_destroy(&file->object_idr);
    spin_unlock(&file->table_lock);
  }
  mutex_unlock(&ddev->filelist_mutex);
}

// Turns an absolute deadline in nanoseconds into a relative wait in ticks. A value with the top
// bit set is negative as s64 and means wait forever. A deadline already reached gives 0, which
// makes the wait a plain poll: with the clock at 1000, a timeout of 900 returns 0.
long zeduve_gem_timeout_to_jiffies(u64 timeout_ns) {
  if (static_cast<s64>(timeout_ns) < 0) return MAX_SCHEDULE_TIMEOUT;
  const s64 now = ktime_get_ns();
  if (static_cast<s64>(timeout_ns) <= now) return 0;
  // The earlier tests leave only deadlines later than now, so the unsigned subtraction cannot
  // wrap.
  const u64 ticks = nsecs_to_jiffies64(timeout_ns - static_cast<u64>(now));
  // Too far ahead to count in ticks: as good as forever, one short of it.
  return ticks < static_cast<u64>(MAX_SCHEDULE_TIMEOUT) ? static_cast<long>(ticks) : MAX_SCHEDULE_TIMEOUT - 1;
}

// ---- Requests -------------------------------------------------------------------------------

int zeduve_gem_create_ioctl(drm_device* dev, void* data, drm_file* filp) {
  // The record is a union whose output overlays the input. All input fields are copied to locals
  // before the output is written.
  zeduve_device* adev = dev_adev(dev);
  auto* args = static_cast<drm_zeduve_gem_create*>(data);
  zeduve_fpriv* fpriv = file_fpriv(filp);
  if (!fpriv) return -EINVAL;
  zeduve_vm* vm = &fpriv->vm;
  u64 flags = args->in.domain_flags;
  const u64 size64 = args->in.bo_size;
  const u64 align64 = args->in.alignment;
  const u64 domain64 = args->in.domains;

  if (flags & ~ZEDUVE_GEM_CREATE_USER_FLAGS) return -EINVAL;
  // Tested on the full 64 bits before the cast below, so a bit above bit 31 is refused and not
  // lost.
  if (domain64 & ~u64{ZEDUVE_GEM_DOMAIN_MASK}) return -EINVAL;
  u32 domain = static_cast<u32>(domain64);
  // The on-chip domains stand alone: a request may name exactly one of them and nothing beside it.
  // GDS together with VRAM, for instance, is refused, while VRAM together with GTT passes.
  constexpr u32 kOnChip = ZEDUVE_GEM_DOMAIN_GDS | ZEDUVE_GEM_DOMAIN_GWS | ZEDUVE_GEM_DOMAIN_OA;
  if ((domain & kOnChip) && domain != ZEDUVE_GEM_DOMAIN_GDS && domain != ZEDUVE_GEM_DOMAIN_GWS &&
      domain != ZEDUVE_GEM_DOMAIN_OA)
    return -EINVAL;
  if ((flags & ZEDUVE_GEM_CREATE_ENCRYPTED) && !adev->gmc.tmz_on) {
    static bool noted;
    if (!noted) {
      noted = true;
      DRM_NOTE("Cannot allocate secure buffer since TMZ is disabled\n");
    }
    return -EINVAL;
  }
  if (domain & kOnChip) {
    if (flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID) {
      DRM_ERROR("GDS bo cannot be per-vm-bo\n");
      return -EINVAL;
    }
    // Set by the driver after the check of the program's flags. It makes both mmap paths refuse
    // the buffer.
    flags |= ZEDUVE_GEM_CREATE_NO_CPU_ACCESS;
  }
  // Sizes and alignments are 32-bit values here; one that does not fit, or
  // that page rounding would carry past 32 bits, is refused.
  if (size64 > kMax32 - (kPage - 1) || align64 > 0x7FFFFFFFull) return -EINVAL;
  // The largest size let through is 0xFFFFF000, already a whole number of pages. 0xFFFFF001 would
  // round up to 0x100000000, which no longer fits 32 bits.
  const unsigned long size = static_cast<unsigned long>(size64);
  const int alignment = static_cast<int>(align64);

  dma_resv* resv = nullptr;
  zeduve_bo* root = nullptr;
  int r;
  // The new buffer will share the root's reservation object, so that lock must be held while the
  // buffer is created. It is released after the loop, whether creation succeeded or not.
  if (flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID) {
    root = zeduve_vm_root_bo(vm);
    if (!root) return -EINVAL;
    r = reserve_for_request(root, adev);
    if (r) return r;
    resv = root->tbo.base.resv;
  }
  drm_gem_object* gobj = nullptr;
  // Retries with weaker demands, one at a time: first without the CPU-access flag, then with GTT
  // added to a VRAM-only request. A VRAM request with that flag is thus tried at most three times.
  // Each retry removes its own condition, so the loop ends. An interruption ends it at once,
  // because the program will repeat the whole request.
  for (;;) {
    r = zeduve_gem_object_create(adev, size, alignment, domain, flags, ttm_bo_type_device, resv, &gobj);
    if (!r || r == -ERESTARTSYS) break;
    if (flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED) {
      flags &= ~ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
      continue;
    }
    if (domain == ZEDUVE_GEM_DOMAIN_VRAM) {
      domain |= ZEDUVE_GEM_DOMAIN_GTT;
      continue;
    }
    DRM_DEBUG("Failed to allocate GEM object (%llu, %d, %llu, %d)\n", ull{size64}, static_cast<int>(domain),
              ull{align64}, r);
    break;
  }
  if (flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID) {
    if (!r) {
      zeduve_bo* abo = gem_to_zeduve_bo(gobj);
      // Holds a reference to the root, so that the reservation object the buffer borrows from it
      // stays alive as long as the buffer does.
      abo->parent = zeduve_bo_ref(root);
    }
    zeduve_bo_unreserve(root);
  }
  if (r) return r;
  u32 handle = 0;
  r = drm_gem_handle_create(filp, gobj, &handle);
  // The handle has its own reference by now, so the creation reference goes in both cases. If no
  // handle could be made, this put frees the buffer.
  drm_gem_object_put(gobj);
  if (r) return r;
  // Clears the whole record first, so that no input bytes are left beside the handle.
  memset(args, 0, sizeof(*args));
  args->out.handle = handle;
  return 0;
}

// Checks a user-pointer request as far as this system can and then declines it: no path returns 0.
// The order of the checks decides which error a program sees, with -ENODEV for a request that
// passes all of them.
int zeduve_gem_userptr_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = dev_adev(dev);
  auto* args = static_cast<drm_zeduve_gem_userptr*>(data);
  // One test covers both values, because a low bit set in either shows up in the OR. Address
  // 0x1000 with size 0x1800 leaves 0x800 and is refused.
  if ((args->addr | args->size) & (kPage - 1)) return -EINVAL;
  if (args->flags & ~(ZEDUVE_GEM_USERPTR_READONLY | ZEDUVE_GEM_USERPTR_ANONONLY | ZEDUVE_GEM_USERPTR_VALIDATE |
                      ZEDUVE_GEM_USERPTR_REGISTER))
    return -EINVAL;
  // Write access to the program's pages is granted only along with the register flag; a read-only
  // request does not need it.
  if (!(args->flags & ZEDUVE_GEM_USERPTR_READONLY) && !(args->flags & ZEDUVE_GEM_USERPTR_REGISTER)) return -EACCES;
  if (args->size > kMax32 - (kPage - 1)) return -EINVAL;
  drm_gem_object* gobj = nullptr;
  int r = zeduve_gem_object_create(adev, static_cast<unsigned long>(args->size), 0, ZEDUVE_GEM_DOMAIN_CPU, 0,
                                   ttm_bo_type_device, nullptr, &gobj);
  if (r) return r;
  zeduve_bo* bo = gem_to_zeduve_bo(gobj);
  // The buffer is created in the CPU domain and switched to GTT afterwards, so creation itself
  // does not ask for GPU-reachable memory.
  bo->preferred_domains = ZEDUVE_GEM_DOMAIN_GTT;
  bo->allowed_domains = ZEDUVE_GEM_DOMAIN_GTT;
  r = zeduve_ttm_tt_set_userptr(&bo->tbo, args->addr, args->flags);
  if (r) {
    drm_gem_object_put(gobj);
    return r;
  }
  // This system cannot follow changes of a program's address range, so no
  // user-pointer buffer is handed out.
  static bool warned;
  if (!warned) {
    warned = true;
    DRM_WARN("HMM_MIRROR kernel config option is not enabled, add CONFIG_ZONE_DEVICE=y in config file to fix this\n");
  }
  drm_gem_object_put(gobj);
  return -ENODEV;
}

// Gives the program the offset to pass to mmap for this buffer. The lookup takes a reference,
// which every path after it drops. *offset_p is written only on success.
int zeduve_mode_dumb_mmap(drm_file* filp, drm_device*, u32 handle, u64* offset_p) {
  drm_gem_object* gobj = drm_gem_object_lookup(filp, handle);
  if (!gobj) return -ENOENT;
  zeduve_bo* robj = gem_to_zeduve_bo(gobj);
  if (zeduve_ttm_tt_user_mm(robj) || (robj->flags & ZEDUVE_GEM_CREATE_NO_CPU_ACCESS)) {
    drm_gem_object_put(gobj);
    return -EPERM;
  }
  int r = drm_gem_create_mmap_offset(gobj);
  // The node's start is in pages. It is widened before the multiplication, as page 0x100000
  // already gives offset 0x100000000.
  if (!r) *offset_p = u64{drm_vma_node_start(&gobj->vma_node)} * kPage;
  drm_gem_object_put(gobj);
  return r;
}

int zeduve_gem_mmap_ioctl(drm_device* dev, void* data, drm_file* filp) {
  auto* args = static_cast<drm_zeduve_gem_mmap*>(data);
  // Saved before the clearing, because the handle shares its bytes with the returned offset. On
  // failure the program sees an offset of 0.
  const u32 handle = args->in.handle;
  memset(args, 0, sizeof(*args));
  return zeduve_mode_dumb_mmap(filp, dev, handle, &args->out.addr_ptr);
}

int zeduve_gem_wait_idle_ioctl(drm_device*, void* data, drm_file* filp) {
  auto* args = static_cast<drm_zeduve_gem_wait_idle*>(data);
  const u32 handle = args->in.handle;
  const long timeout = zeduve_gem_timeout_to_jiffies(args->in.timeout);
  drm_gem_object* gobj = drm_gem_object_lookup(filp, handle);
  if (!gobj) return -ENOENT;
  zeduve_bo* robj = gem_to_zeduve_bo(gobj);
  // Waits interruptibly for all fences, shared and exclusive, without reserving the buffer. The
  // result is negative for an error, 0 when time ran out and positive when the buffer is idle.
  // Hence status 1 for 0, and an untouched record on an error.
  const long ret = dma_resv_wait_timeout(robj->tbo.base.resv, true, true, timeout);
  int r = 0;
  if (ret >= 0) {
    memset(args, 0, sizeof(*args));
    args->out.status = ret == 0;
  } else {
    r = static_cast<int>(ret);
  }
  drm_gem_object_put(gobj);
  return r;
}

int zeduve_gem_metadata_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = dev_adev(dev);
  auto* args = static_cast<drm_zeduve_gem_metadata*>(data);
  DRM_DEBUG("%d \n", static_cast<int>(args->handle));
  drm_gem_object* gobj = drm_gem_object_lookup(filp, args->handle);
  if (!gobj) return -ENOENT;
  zeduve_bo* robj = gem_to_zeduve_bo(gobj);
  int r = reserve_for_request(robj, adev);
  if (r) {
    drm_gem_object_put(gobj);
    return r;
  }
  if (args->op == ZEDUVE_GEM_METADATA_OP_GET_METADATA) {
    zeduve_bo_get_tiling_flags(robj, &args->data.tiling_info);
    r = zeduve_bo_get_metadata(robj, args->data.data, sizeof(args->data.data), &args->data.data_size_bytes,
                               &args->data.flags);
  } else if (args->op == ZEDUVE_GEM_METADATA_OP_SET_METADATA) {
    // The byte count comes from the program, while the array holds 64 words, 256 bytes. A larger
    // count would make the copy read past the record.
    if (args->data.data_size_bytes > sizeof(args->data.data)) {
      r = -EINVAL;
    } else {
      r = zeduve_bo_set_tiling_flags(robj, args->data.tiling_info);
      if (!r)
        r = zeduve_bo_set_metadata(robj, args->data.data, args->data.data_size_bytes, args->data.flags);
    }
  }
  zeduve_bo_unreserve(robj);
  drm_gem_object_put(gobj);
  return r;
}

int zeduve_gem_op_ioctl(drm_device* dev, void* data, drm_file* filp) {
  zeduve_device* adev = dev_adev(dev);
  auto* args = static_cast<drm_zeduve_gem_op*>(data);
  drm_gem_object* gobj = drm_gem_object_lookup(filp, args->handle);
  if (!gobj) return -ENOENT;
  zeduve_bo* robj = gem_to_zeduve_bo(gobj);
  int r = reserve_for_request(robj, adev);
  if (r) {
    drm_gem_object_put(gobj);
    return r;
  }
  switch (args->op) {
    case ZEDUVE_GEM_OP_GET_GEM_CREATE_INFO: {
      struct {
        u64 bo_size, alignment, domains, domain_flags;
      } info = {robj->tbo.base.size, u64{robj->tbo.page_alignment} * kPage, robj->preferred_domains, robj->flags};
      // Four u64 fields and no padding, so no uninitialised stack bytes reach the program.
      static_assert(sizeof(info) == 32);
      // The reservation has to go before the copy. Writing program memory can fault, and if the
      // address lies in a mapped buffer, zeduve_gem_fault reserves that buffer; holding the lock
      // here could deadlock. This is why each case unreserves for itself.
      zeduve_bo_unreserve(robj);
      // The address is the program's: the whole record must lie in its
      // memory and be writable, else nothing is written.
      r = copy_to_user(u64_to_user_ptr(args->value), &info, sizeof(info)) ? -EFAULT : 0;
      break;
    }
    case ZEDUVE_GEM_OP_SET_PLACEMENT:
      // An imported buffer's memory belongs to its exporter, so it cannot be given a VRAM
      // placement.
      if (robj->tbo.base.import_attach && (args->value & ZEDUVE_GEM_DOMAIN_VRAM)) {
        r = -EINVAL;
      } else if (zeduve_ttm_tt_user_mm(robj)) {
        r = -EPERM;
      } else {
        // Bits other than these three domains are dropped without an error.
        robj->preferred_domains = static_cast<u32>(args->value) &
                                  (ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT | ZEDUVE_GEM_DOMAIN_CPU);
        robj->allowed_domains = robj->preferred_domains;
        // VRAM alone gets GTT as a fallback, so the buffer can still be placed when VRAM is full.
        // The preferred domain stays VRAM only.
        if (robj->allowed_domains == ZEDUVE_GEM_DOMAIN_VRAM) robj->allowed_domains |= ZEDUVE_GEM_DOMAIN_GTT;
        if (robj->flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID) zeduve_vm_bo_invalidate(adev, robj, true);
      }
      zeduve_bo_unreserve(robj);
      break;
    default:
      zeduve_bo_unreserve(robj);
      r = -EINVAL;
  }
  drm_gem_object_put(gobj);
  return r;
}

// Translates request bits one by one, so the two sets of bit positions need not match. The memory
// type comes from the memory controller's hook and adds nothing when there is none. The delay flag
// concerns the request alone and yields no entry bit.
u64 zeduve_gem_va_map_flags(zeduve_device* adev, u32 flags) {
  u64 pte = 0;
  if (flags & ZEDUVE_VM_PAGE_EXECUTABLE) pte |= ZEDUVE_PTE_EXECUTABLE;
  if (flags & ZEDUVE_VM_PAGE_READABLE) pte |= ZEDUVE_PTE_READABLE;
  if (flags & ZEDUVE_VM_PAGE_WRITEABLE) pte |= ZEDUVE_PTE_WRITEABLE;
  if (flags & ZEDUVE_VM_PAGE_PRT) pte |= ZEDUVE_PTE_PRT;
  if (adev->gmc.funcs && adev->gmc.funcs->map_mtype) pte |= adev->gmc.funcs->map_mtype(adev, flags & ZEDUVE_VM_MTYPE_MASK);
  return pte;
}

// The record is the service's kernel copy.  Every check runs before the VM
// is touched, so a refused request leaves no bo_va and no mapping behind.
// With the delay flag clear the page tables are brought up to date here:
// the freed mappings' entries are cleared, the bo_va's mappings written and
// the moved directory entries rewritten, so the next submission of the VM
// reaches what the program mapped and nothing it unmapped.
int zeduve_gem_va_ioctl(drm_device* dev, void* data, drm_file* filp) {
  constexpr u32 kValidFlags = ZEDUVE_VM_DELAY_UPDATE | ZEDUVE_VM_PAGE_READABLE | ZEDUVE_VM_PAGE_WRITEABLE |
                              ZEDUVE_VM_PAGE_EXECUTABLE | ZEDUVE_VM_MTYPE_MASK;
  constexpr u32 kPrtFlags = ZEDUVE_VM_DELAY_UPDATE | ZEDUVE_VM_PAGE_PRT;
  zeduve_device* adev = dev_adev(dev);
  auto* args = static_cast<drm_zeduve_gem_va*>(data);
  zeduve_fpriv* fpriv = file_fpriv(filp);
  if (!fpriv) return -EINVAL;
  if (args->va_address < ZEDUVE_VA_RESERVED_SIZE) {
    DRM_DEBUG("va_address 0x%llX is in reserved area 0x%llX\n", ull{args->va_address},
            ull{ZEDUVE_VA_RESERVED_SIZE});
    return -EINVAL;
  }
  // Must come before the masking below: once its upper bits are cut off, an address in the hole
  // could look like a valid one.
  if (args->va_address >= ZEDUVE_GMC_HOLE_START && args->va_address < ZEDUVE_GMC_HOLE_END) {
    DRM_DEBUG("va_address 0x%llx is in VA hole 0x%llx-0x%llx\n", ull{args->va_address},
            ull{ZEDUVE_GMC_HOLE_START}, ull{ZEDUVE_GMC_HOLE_END});
    return -EINVAL;
  }
  args->va_address &= ZEDUVE_GMC_HOLE_MASK;
  const u64 vm_bytes = adev->vm_manager.max_pfn * ZEDUVE_GPU_PAGE_SIZE;
  // Also keeps the subtraction below from wrapping to a huge size.
  if (vm_bytes <= ZEDUVE_VA_RESERVED_SIZE) return -EINVAL;   // no VM manager: nothing can be mapped
  // A range of the same size is kept free at the top of the VM too. If vm_size were 0x10000, a
  // mapping of 0x1000 bytes could start at 0xF000 at the latest. Testing the size first keeps the
  // second comparison's subtraction from wrapping.
  const u64 vm_size = vm_bytes - ZEDUVE_VA_RESERVED_SIZE;
  // Sum computed without wrapping: a size near 2^64 is out of range too.
  if (args->map_size > vm_size || args->va_address > vm_size - args->map_size) {
    DRM_DEBUG("va_address 0x%llx is in top reserved area 0x%llx\n", ull{args->va_address + args->map_size},
            ull{vm_size});
    return -EINVAL;
  }
  // The flags must fit entirely in one of the two sets. PRT with delay (0x11) fits the second. PRT
  // with readable (0x12) leaves 0x10 against the first and 0x2 against the second, so it is
  // refused.
  if ((args->flags & ~kValidFlags) && (args->flags & ~kPrtFlags)) {
    DRM_DEBUG("invalid flags combination 0x%08X\n", args->flags);
    return -EINVAL;
  }
  switch (args->operation) {
    case ZEDUVE_VA_OP_MAP:
    case ZEDUVE_VA_OP_UNMAP:
    case ZEDUVE_VA_OP_CLEAR:
    case ZEDUVE_VA_OP_REPLACE: break;
    default:
      DRM_DEBUG("unsupported operation %d\n", args->operation);
      return -EINVAL;
  }
  zeduve_vm* vm = &fpriv->vm;
  if (!zeduve_vm_root_bo(vm)) return -EINVAL;   // a VM without page tables maps nothing

  drm_gem_object* gobj = nullptr;
  zeduve_bo* abo = nullptr;
  LIST_HEAD(list);
  LIST_HEAD(duplicates);
  ttm_validate_buffer tv = {};
  INIT_LIST_HEAD(&tv.head);
  // Clearing works on an address range and PRT mappings have no memory behind them, so neither
  // needs a buffer. For them gobj and abo stay null, and the later steps test for that.
  if (args->operation != ZEDUVE_VA_OP_CLEAR && !(args->flags & ZEDUVE_VM_PAGE_PRT)) {
    gobj = drm_gem_object_lookup(filp, args->handle);
    if (!gobj) return -ENOENT;
    abo = gem_to_zeduve_bo(gobj);
    tv.bo = &abo->tbo;
    tv.num_shared = (abo->flags & ZEDUVE_GEM_CREATE_VM_ALWAYS_VALID) ? 1 : 0;
    list_add(&tv.head, &list);
  }
  zeduve_bo_list_entry vm_pd = {};
  zeduve_vm_get_pd_bo(vm, &list, &vm_pd);
  ww_acquire_ctx ticket;
  // Buffer and page directory are reserved as one set. An always-valid buffer has the same
  // reservation object as the root; the duplicates list lets the second entry for that lock be
  // accepted. The wait is interruptible, and on failure only the buffer reference has to be
  // dropped.
  int r = ttm_eu_reserve_buffers(&ticket, &list, true, &duplicates);
  if (r) {
    if (gobj) drm_gem_object_put(gobj);
    return r;
  }
  zeduve_bo_va* bo_va = nullptr;
  if (abo) {
    // Exists only if the file opened the buffer, since zeduve_gem_object_open adds it. From here
    // on errors leave through error_backoff, because the reservations are held.
    bo_va = zeduve_vm_bo_find(vm, abo);
    if (!bo_va) {
      r = -ENOENT;
      goto error_backoff;
    }
  } else if (args->operation != ZEDUVE_VA_OP_CLEAR) {
    // PRT mappings hang on a bo_va of the file that has no buffer. If the file has none, the next
    // test refuses the request.
    bo_va = fpriv->prt_va;
  }
  if (!bo_va && args->operation != ZEDUVE_VA_OP_CLEAR) {
    r = -ENOENT;
    goto error_backoff;
  }
  switch (args->operation) {
    case ZEDUVE_VA_OP_MAP:
      r = zeduve_vm_bo_map(adev, bo_va, args->va_address, args->offset_in_bo, args->map_size,
                           zeduve_gem_va_map_flags(adev, args->flags));
      break;
    case ZEDUVE_VA_OP_UNMAP: r = zeduve_vm_bo_unmap(adev, bo_va, args->va_address); break;
    case ZEDUVE_VA_OP_CLEAR: r = zeduve_vm_bo_clear_mappings(adev, vm, args->va_address, args->map_size); break;
    case ZEDUVE_VA_OP_REPLACE:
      r = zeduve_vm_bo_replace_map(adev, bo_va, args->va_address, args->offset_in_bo, args->map_size,
                                   zeduve_gem_va_map_flags(adev, args->flags));
      break;
    default: break;
  }
  // Runs only when the mapping change succeeded. A failure in here is logged but not returned: the
  // change is already recorded in the VM, and r stays 0.
  if (!r && !(args->flags & ZEDUVE_VM_DELAY_UPDATE) && !zeduve_vm_debug && zeduve_vm_ready(vm)) {
    // Each step runs only if the one before it succeeded. Unmap and clear skip the middle step, as
    // they leave no new mapping of this bo_va to write.
    int u = zeduve_vm_clear_freed(adev, vm, nullptr);
    if (!u && (args->operation == ZEDUVE_VA_OP_MAP || args->operation == ZEDUVE_VA_OP_REPLACE))
      u = zeduve_vm_bo_update(adev, bo_va, false);
    if (!u) u = zeduve_vm_update_pdes(adev, vm, false);
    if (u && u != -ERESTARTSYS) DRM_ERROR("Couldn't update BO_VA (%d)\n", u);
  }
error_backoff:
  ttm_eu_backoff_reservation(&ticket, &list);
  if (gobj) drm_gem_object_put(gobj);
  return r;
}

// Creates a buffer the CPU can draw into and the display can show, working out pitch and size from
// width, height and bits per pixel. The results go into the record only at the end, so a failed
// request leaves it unchanged.
int zeduve_mode_dumb_create(drm_file* file_priv, drm_device* dev, struct drm_mode_create_dumb* args) {
  zeduve_device* adev = dev_adev(dev);
  u64 flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_CPU_GTT_USWC;
  if (adev->mman.buffer_funcs_enabled) flags |= ZEDUVE_GEM_CREATE_VRAM_CLEARED;
  // Rounds bits up to whole bytes: 32 gives 4 and 15 gives 2. The 64-bit sum keeps a bpp near 2^32
  // from wrapping to a small value.
  const int cpp = static_cast<int>((u64{args->bpp} + 7) / 8);
  // The width is passed on as a signed int, so anything above its range is refused first.
  if (args->width > 0x7FFFFFFFu) return -EINVAL;
  const int pitch = zeduve_align_pitch(adev, static_cast<int>(args->width), cpp, false);
  if (pitch < 0) return -EINVAL;
  // pitch x height in 64 bits: a buffer past the 32-bit limit is refused,
  // never cut down.
  const u64 bytes = u64(static_cast<u32>(pitch)) * args->height;
  // Rounds up to whole pages: a pitch of 256 and a height of 100 make 25600 bytes, which become
  // 28672. A height of 0 gives 0 and is refused below.
  const u64 size = (bytes + kPage - 1) & ~(kPage - 1);
  if (!size || size > kMax32 - (kPage - 1)) return -EINVAL;
  const u32 domain = zeduve_bo_get_preferred_domain(adev, zeduve_display_supported_domains(adev, flags));
  drm_gem_object* gobj = nullptr;
  int r = zeduve_gem_object_create(adev, static_cast<unsigned long>(size), 0, domain, flags, ttm_bo_type_device,
                                   nullptr, &gobj);
  // Any creation failure is reported as out of memory, whatever its own code was.
  if (r) return -ENOMEM;
  u32 handle = 0;
  r = drm_gem_handle_create(file_priv, gobj, &handle);
  // As in the create request, the handle keeps the buffer alive from here, or the buffer is freed
  // if there is no handle.
  drm_gem_object_put(gobj);
  if (r) return r;
  args->pitch = static_cast<u32>(pitch);
  args->size = size;
  args->handle = handle;
  return 0;
}

}  // namespace orv

// What the rest of the driver asks of a VM between its creation and its
// teardown: bringing evicted page tables back before a submission, the
// memory manager's questions about evicting tables and keeping them together
// in the LRU lists, which task uses the VM, the compute rings that sync their
// pipeline before VM flushes, waiting until the VM is idle, and the
// "ZEDUVE_VM" request that reserves and releases a VMID; the memory a VM's
// buffers take per domain, and turning a VM into a compute VM and back.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The shadow of a page table, or null.
zeduve_bo* shadow_of(zeduve_bo* bo) {
  if (bo->tbo.type != ttm_bo_type_kernel || bo->tbo.destroy != zeduve_bo_vm_destroy) return nullptr;
  return to_zeduve_bo_vm(bo)->shadow;
}

// Reserves the root without interruption; reports a failure other than a restart.
int reserve_root(zeduve_bo* root) {
  const int r = zeduve_bo_reserve(root, true);
  if (r && r != -ERESTARTSYS) printk(KERN_ERR "zeduve: %p reserve failed\n", static_cast<void*>(root));
  return r;
}

void add_memory(list_head* head, u64* vram, u64* gtt, u64* cpu) {
  zeduve_vm_bo_base* base;
  list_for_each_entry(base, head, vm_status) {
    if (base->bo) zeduve_bo_get_memory(base->bo, vram, gtt, cpu);
  }
}

}  // namespace

int zeduve_vm_validate_pt_bos(zeduve_device*, zeduve_vm* vm, int (*validate)(void* p, zeduve_bo* bo), void* param) {
  if (!list_empty(&vm->evicted)) vm->bulk_moveable = false;
  zeduve_vm_bo_base* base;
  zeduve_vm_bo_base* tmp;
  list_for_each_entry_safe(base, tmp, &vm->evicted, vm_status) {
    zeduve_bo* bo = base->bo;
    zeduve_bo* shadow = shadow_of(bo);
    int r = validate(param, bo);
    if (r) return r;
    if (shadow) {
      r = validate(param, shadow);
      if (r) return r;
    }
    if (bo->tbo.type != ttm_bo_type_kernel) {
      zeduve_vm_bo_moved(base);
    } else {
      (void)vm->update_funcs->map_table(to_zeduve_bo_vm(bo));
      zeduve_vm_bo_relocated(base);
    }
  }
  if (vm->root.bo) {
    mutex_lock(&vm->eviction_lock);
    vm->evicting = false;
    mutex_unlock(&vm->eviction_lock);
  }
  return 0;
}

bool zeduve_vm_evictable(zeduve_bo* bo) {
  auto* base = static_cast<zeduve_vm_bo_base*>(bo->vm_bo);
  if (!base || !base->vm) return true;
  zeduve_vm* vm = base->vm;
  if (!dma_resv_test_signaled(bo->tbo.base.resv, true)) return false;
  if (!mutex_trylock(&vm->eviction_lock)) return false;
  if (vm->last_unlocked && !dma_fence_is_signaled(vm->last_unlocked)) {
    mutex_unlock(&vm->eviction_lock);
    return false;
  }
  vm->evicting = true;
  mutex_unlock(&vm->eviction_lock);
  return true;
}

void zeduve_vm_del_from_lru_notify(ttm_buffer_object* tbo) {
  if (!zeduve_bo_is_zeduve_bo(tbo)) return;
  zeduve_bo* bo = ttm_to_zeduve_bo(tbo);
  if (zeduve_bo_is_pinned(bo) || !bo->parent) return;
  for (auto* base = static_cast<zeduve_vm_bo_base*>(bo->vm_bo); base; base = base->next)
    if (base->vm && zeduve_vm_is_per_vm_bo(base->vm, bo)) base->vm->bulk_moveable = false;
}

void zeduve_vm_move_to_lru_tail(zeduve_device* adev, zeduve_vm* vm) {
  spinlock_t* lru = &adev->mman.bdev.lru_lock;
  if (vm->bulk_moveable) {
    spin_lock(lru);
    ttm_bo_bulk_move_lru_tail(&vm->lru_bulk_move);
    spin_unlock(lru);
    return;
  }
  memset(&vm->lru_bulk_move, 0, sizeof(vm->lru_bulk_move));
  spin_lock(lru);
  zeduve_vm_bo_base* base;
  list_for_each_entry(base, &vm->idle, vm_status) {
    zeduve_bo* bo = base->bo;
    if (!bo || !bo->parent) continue;
    ttm_bo_move_to_lru_tail(&bo->tbo, bo->tbo.resource, &vm->lru_bulk_move);
    zeduve_bo* shadow = shadow_of(bo);
    if (shadow) ttm_bo_move_to_lru_tail(&shadow->tbo, shadow->tbo.resource, &vm->lru_bulk_move);
  }
  spin_unlock(lru);
  vm->bulk_moveable = true;
}

void zeduve_vm_set_task_info(zeduve_vm* vm) {
  if (!vm || vm->task_info.pid) return;
  task_record* t = current_task();
  if (!t) return;
  vm->task_info.pid = static_cast<int>(task_pid_nr(t));
  get_task_comm(vm->task_info.task_name, sizeof(vm->task_info.task_name), t);
  // The runtime's task records name no thread-group leader: tgid and the
  // process name stay empty.
}

void zeduve_vm_get_task_info(zeduve_device* adev, u32 pasid, zeduve_task_info* task_info) {
  xarray* xa = &adev->vm_manager.pasids;
  if (!adev->vm_manager.initialized) return;
  unsigned long f;
  spin_lock_irqsave(&xa->xa_lock, f);
  auto* vm = static_cast<zeduve_vm*>(xa_load(xa, pasid));
  if (vm) *task_info = vm->task_info;
  spin_unlock_irqrestore(&xa->xa_lock, f);
}

void zeduve_vm_check_compute_bug(zeduve_device* adev) {
  bool has_bug = false;
  zeduve_ip_block* ip = zeduve_device_find_ip_block(adev, DOV_IP_BLOCK_TYPE_GFX);
  if (ip && ip->version) {
    const u32 major = ip->version->major;
    has_bug = major <= 7 || (major == 8 && adev->gfx.mec_fw_version <= 672);
  }
  for (u32 i = 0; i < adev->num_rings; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (!ring || !ring->funcs) continue;
    ring->has_compute_vm_bug = ring->funcs->type == ZEDUVE_RING_TYPE_COMPUTE && has_bug;
  }
}

long zeduve_vm_wait_idle(zeduve_vm* vm, long timeout) {
  if (!vm->root.bo) return timeout;
  timeout = dma_resv_wait_timeout(vm->root.bo->tbo.base.resv, true, true, timeout);
  if (timeout <= 0) return timeout;
  if (!vm->last_unlocked) return timeout;
  return dma_fence_wait_timeout(vm->last_unlocked, true, timeout);
}

long zeduve_vm_wait_idle(zeduve_fpriv* fpriv, long timeout) { return zeduve_vm_wait_idle(&fpriv->vm, timeout); }

int zeduve_vm_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<zeduve_vm_args*>(data);
  zeduve_device* adev = drm_to_adev(dev);
  auto* fpriv = static_cast<zeduve_fpriv*>(file->driver_priv);
  if (!fpriv) return -EINVAL;
  if (args->in.flags) return -EINVAL;
  switch (args->in.op) {
    case ZEDUVE_VM_OP_RESERVE_VMID:
      // The hub has one reservable VMID: only the privileged caller may take it.
      if (!drm_file_is_privileged(file)) return -EACCES;
      return zeduve_vmid_alloc_reserved(adev, &fpriv->vm, ZEDUVE_GFXHUB_0);
    case ZEDUVE_VM_OP_UNRESERVE_VMID: {
      long timeout = 200;   // ticks: 2 s
      if (zeduve_sriov_runtime(adev)) timeout *= 8;
      zeduve_bo* root = zeduve_vm_root_bo(&fpriv->vm);
      if (root) {
        const int r = reserve_root(root);
        if (r) return r;
        const long w = zeduve_vm_wait_idle(&fpriv->vm, timeout);
        zeduve_bo_unreserve(root);
        if (w < 0) return static_cast<int>(w);
      }
      zeduve_vmid_free_reserved(adev, &fpriv->vm, ZEDUVE_GFXHUB_0);
      return 0;
    }
    default: return -EINVAL;
  }
}

void zeduve_vm_get_memory(zeduve_vm* vm, u64* vram, u64* gtt, u64* cpu) {
  add_memory(&vm->idle, vram, gtt, cpu);
  add_memory(&vm->evicted, vram, gtt, cpu);
  add_memory(&vm->relocated, vram, gtt, cpu);
  add_memory(&vm->moved, vram, gtt, cpu);
  spin_lock(&vm->invalidated_lock);
  add_memory(&vm->invalidated, vram, gtt, cpu);
  add_memory(&vm->done, vram, gtt, cpu);
  spin_unlock(&vm->invalidated_lock);
}

int zeduve_vm_make_compute(zeduve_device* adev, zeduve_vm* vm) {
  zeduve_bo* root = zeduve_vm_root_bo(vm);
  if (!root) return -EINVAL;   // a VM without page tables has nothing to convert
  int r = reserve_root(root);
  if (r) return r;
  zeduve_bo_vm* root_vmbo = to_zeduve_bo_vm(root);
  // Entries written so far would keep the graphics VM's layout.
  const auto* children = reinterpret_cast<const zeduve_vm_bo_base*>(root_vmbo + 1);
  const u32 n = zeduve_vm_num_entries(adev, adev->vm_manager.root_level);
  for (u32 i = 0; i < n; ++i) {
    if (children[i].bo) {
      r = -EINVAL;
      goto unreserve;
    }
  }
  {
    const bool ats = adev->asic_type == CHIP_DADED;
    if (ats != vm->pte_support_ats) {
      vm->pte_support_ats = ats;
      r = zeduve_vm_clear_bo(adev, vm, root_vmbo, false);
      if (r) goto unreserve;
    }
    const bool cpu = adev->vm_manager.vm_update_mode & ZEDUVE_VM_USE_CPU_FOR_COMPUTE;
    zeduve_vm_report_update_mode(adev, cpu);
    if (cpu) {
      // The CPU writes the tables from now on: nothing may still be writing them.
      r = zeduve_bo_sync_wait(root, ZEDUVE_FENCE_OWNER_UNDEFINED, true);
      if (r) goto unreserve;
    }
    vm->use_cpu_for_update = cpu;
    vm->update_funcs = cpu ? &zeduve_vm_cpu_funcs : &zeduve_vm_sdma_funcs;
    dma_fence_put(vm->last_update);
    vm->last_update = nullptr;
    vm->is_compute_context = true;
    // A compute VM keeps no shadows.
    zeduve_bo_unref(&root_vmbo->shadow);
  }
unreserve:
  zeduve_bo_unreserve(root);
  return r;
}

void zeduve_vm_release_compute(zeduve_device* adev, zeduve_vm* vm) {
  (void)zeduve_vm_set_pasid(adev, vm, 0);
  vm->is_compute_context = false;
}

}  // namespace orv

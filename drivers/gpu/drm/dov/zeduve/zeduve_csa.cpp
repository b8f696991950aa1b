// The context save area: its address, allocation and release, and its
// mapping into and out of a VM.
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_execbuf_util.h"
#include "include/kernel/string.h"

namespace orv {

// Creates a zeroed buffer and maps it at one fixed address near the top of a VM. The overloads
// that take a buffer do the work; those without one supply the device's own buffer, size and
// address. Mapping and unmapping hold the buffer and the VM's root directory reserved together
// while they change the VM. Allocation comes before mapping, and the bo_va that mapping returns is
// what unmapping needs.
u64 zeduve_csa_vaddr(zeduve_device* adev) {
  u64 addr = adev->vm_manager.max_pfn << ZEDUVE_GPU_PAGE_SHIFT;
  addr -= ZEDUVE_VA_RESERVED_SIZE;
  // With a VM top of 2^48, 2 MB below it is 0xFFFFFFE00000; bit 47 is set, so the result is
  // 0xFFFFFFFFFFE00000. With a top of 2^47 it is 0x7FFFFFE00000 and stays unchanged.
  if (addr & (1ull << 47)) addr |= 0xFFFF000000000000ull;
  return addr;
}

int zeduve_allocate_static_csa(zeduve_device* adev, zeduve_bo** bo, u32 domain, u32 size) {
  void* ptr = nullptr;
  const int r = zeduve_bo_create_kernel(adev, size, ZEDUVE_GPU_PAGE_SIZE, domain, bo, nullptr, &ptr);
  if (r) return r;
  // Success without a buffer also counts as failure, before the memset writes through ptr.
  if (!*bo) return -ENOMEM;
  memset(ptr, 0, size);
  adev->virt.csa_cpu_addr = ptr;
  return 0;
}

void zeduve_free_static_csa(zeduve_bo** bo) { zeduve_bo_free_kernel(bo, nullptr, nullptr); }

namespace {

// Reserves the area and the VM's root directory through one acquire context.
int reserve_pair(zeduve_vm* vm, zeduve_bo* bo, ww_acquire_ctx* ticket, list_head* list,
                 ttm_validate_buffer* csa_tv, zeduve_bo_list_entry* pd) {
  INIT_LIST_HEAD(list);
  INIT_LIST_HEAD(&csa_tv->head);
  csa_tv->bo = &bo->tbo;
  csa_tv->num_shared = 1;
  list_add(&csa_tv->head, list);
  zeduve_vm_get_pd_bo(vm, list, pd);
  // The list links entries on the caller's stack, which must outlive the reservation. A failure
  // leaves nothing reserved, so callers return without backing off.
  const int r = ttm_eu_reserve_buffers(ticket, list, true, nullptr);
  if (r) DRM_ERROR("failed to reserve CSA,PD BOs: err=%d\n", r);
  return r;
}

}  // namespace

int zeduve_map_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo* bo, zeduve_bo_va** bo_va, u64 csa_addr,
                          u32 size) {
  ww_acquire_ctx ticket;
  list_head list;
  ttm_validate_buffer csa_tv = {};
  zeduve_bo_list_entry pd = {};
  int r = reserve_pair(vm, bo, &ticket, &list, &csa_tv, &pd);
  if (r) return r;
  *bo_va = zeduve_vm_bo_add(adev, vm, bo);
  if (!*bo_va) {
    ttm_eu_backoff_reservation(&ticket, &list);
    DRM_ERROR("failed to create bo_va for static CSA\n");
    return -ENOMEM;
  }
  r = zeduve_vm_bo_map(adev, *bo_va, csa_addr, 0, size,
                       ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE | ZEDUVE_PTE_EXECUTABLE);
  if (r) {
    DRM_ERROR("failed to do bo_map on static CSA, err=%d\n", r);
    // Undone while the reservation is still held; the caller then gets null rather than a removed
    // bo_va.
    zeduve_vm_bo_remove(adev, *bo_va);
    *bo_va = nullptr;
    ttm_eu_backoff_reservation(&ticket, &list);
    return r;
  }
  ttm_eu_backoff_reservation(&ticket, &list);
  return 0;
}

int zeduve_unmap_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo* bo, zeduve_bo_va* bo_va, u64 csa_addr) {
  ww_acquire_ctx ticket;
  list_head list;
  ttm_validate_buffer csa_tv = {};
  zeduve_bo_list_entry pd = {};
  int r = reserve_pair(vm, bo, &ticket, &list, &csa_tv, &pd);
  if (r) return r;
  r = zeduve_vm_bo_unmap(adev, bo_va, csa_addr);
  // On failure the bo_va is not removed and stays with the caller.
  if (r) {
    DRM_ERROR("failed to do bo_unmap on static CSA, err=%d\n", r);
    ttm_eu_backoff_reservation(&ticket, &list);
    return r;
  }
  zeduve_vm_bo_remove(adev, bo_va);
  ttm_eu_backoff_reservation(&ticket, &list);
  return 0;
}

int zeduve_allocate_static_csa(zeduve_device* adev) {
  return zeduve_allocate_static_csa(adev, &adev->virt.csa_obj, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_CSA_SIZE);
}

void zeduve_free_static_csa(zeduve_device* adev) {
  zeduve_free_static_csa(&adev->virt.csa_obj);
  // The overload called above has no device to update, so the CPU address is cleared here;
  // otherwise it would point into the freed buffer.
  adev->virt.csa_cpu_addr = nullptr;
}

int zeduve_map_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_va** bo_va) {
  *bo_va = nullptr;
  if (!adev->virt.csa_obj) return -EINVAL;
  // The mask drops the sign extension, turning 0xFFFFFFFFFFE00000 back into 0xFFFFFFE00000.
  // Unmapping must pass the same masked value to name the same mapping.
  return zeduve_map_static_csa(adev, vm, adev->virt.csa_obj, bo_va, zeduve_csa_vaddr(adev) & ZEDUVE_GMC_HOLE_MASK,
                               ZEDUVE_CSA_SIZE);
}

int zeduve_unmap_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_va* bo_va) {
  // Having nothing to unmap is success, so teardown may follow a failed mapping, which leaves
  // bo_va null.
  if (!adev->virt.csa_obj || !bo_va) return 0;
  return zeduve_unmap_static_csa(adev, vm, adev->virt.csa_obj, bo_va, zeduve_csa_vaddr(adev) & ZEDUVE_GMC_HOLE_MASK);
}

}  // namespace orv

// The context save area: one device-wide buffer in which the graphics engine
// saves and restores state when a command buffer is preempted, mapped at one
// fixed address (2 MB below the top of the VM) in every process VM.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

struct zeduve_bo;
struct zeduve_bo_va;
struct zeduve_vm;

inline constexpr u32 ZEDUVE_CSA_SIZE = 128 * 1024;

// The area's address, sign-extended from bit 47; a VM mapping keeps the low 48 bits.
u64 zeduve_csa_vaddr(zeduve_device* adev);
// A pinned, mapped, zero-filled kernel buffer; 0, -12, or the creation error.
[[nodiscard]] int zeduve_allocate_static_csa(zeduve_device* adev, zeduve_bo** bo, u32 domain, u32 size);
void zeduve_free_static_csa(zeduve_bo** bo);
[[nodiscard]] int zeduve_map_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo* bo, zeduve_bo_va** bo_va,
                                        u64 csa_addr, u32 size);
[[nodiscard]] int zeduve_unmap_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo* bo, zeduve_bo_va* bo_va,
                                          u64 csa_addr);

// The device's own area (kept in its virtualisation record), as device
// start-up, teardown and DRM-file open and close use it.
[[nodiscard]] int zeduve_allocate_static_csa(zeduve_device* adev);
void zeduve_free_static_csa(zeduve_device* adev);
[[nodiscard]] int zeduve_map_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_va** bo_va);
[[nodiscard]] int zeduve_unmap_static_csa(zeduve_device* adev, zeduve_vm* vm, zeduve_bo_va* bo_va);

}  // namespace orv

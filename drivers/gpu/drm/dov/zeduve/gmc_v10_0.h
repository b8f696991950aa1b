// The memory-controller block "gmc_v10_0" of the NV chips.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_ip_block_version gmc_v10_0_ip_block;
extern const zeduve_gmc_funcs gmc_v10_0_gmc_funcs;

// The block's operations other code and tests reach by name.
void gmc_v10_0_flush_gpu_tlb(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type);
void gmc_v10_0_flush_vm_hub(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type);
int gmc_v10_0_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type, bool all_hub);
int gmc_v10_0_process_interrupt(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int gmc_v10_0_vm_fault_interrupt_state(zeduve_device* adev, zeduve_irq_src* src, u32 type, u32 state);
u64 gmc_v10_0_map_mtype(zeduve_device* adev, u32 flags);
void gmc_v10_0_get_vm_pte(zeduve_device* adev, zeduve_bo_va_mapping* mapping, u64* flags);
void gmc_v10_0_get_vm_pde(zeduve_device* adev, int level, u64* addr, u64* flags);
u32 gmc_v10_0_get_vbios_fb_size(zeduve_device* adev);

}  // namespace orv

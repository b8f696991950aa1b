// The memory-controller block "gmc_v9_0" of the SOC15 chips.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

extern const zeduve_ip_block_version gmc_v9_0_ip_block;

inline constexpr u32 ZEDUVE_IRQ_CLIENTID_VMC1 = 6;   // Vovudaru's second MM hub
inline constexpr u32 ZEDUVE_IRQ_CLIENTID_DF = 23;
extern const zeduve_gmc_funcs gmc_v9_0_gmc_funcs;

// The VM-fault-stop setting: 0 never, 1 first fault, 2 always (built-in 0).
extern int zeduve_vm_fault_stop;

// The block's operations other code and tests reach by name.
void gmc_v9_0_flush_gpu_tlb(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type);
int gmc_v9_0_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type, bool all_hub);
int gmc_v9_0_process_interrupt(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int gmc_v9_0_vm_fault_interrupt_state(zeduve_device* adev, zeduve_irq_src* src, u32 type, u32 state);
int gmc_v9_0_ecc_interrupt_state(zeduve_device* adev, zeduve_irq_src* src, u32 type, u32 state);
void gmc_v9_0_restore_registers(zeduve_device* adev);
// The request word of a flush of `vmid` with `flush_type`.
constexpr u32 gmc_v9_0_invalidate_req(u32 vmid, u32 flush_type) {
  return (1u << vmid) | (flush_type & 3u) << 16 | 0x7C0000u;
}
// The MM hub client name of a fault (client id, 0 read / 1 write) on a chip.
const char* gmc_v9_0_mmhub_client_name(u32 asic_type, u32 cid, u32 rw);

}  // namespace orv

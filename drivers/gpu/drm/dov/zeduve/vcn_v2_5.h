// VCN 2.5 and 2.6: two codec instances, either of which the chip may have
// fused off, each with a decode ring and encode rings.  The IP blocks, the
// ring kinds (the VCN 2.0 packets with this version's pointers), the start,
// stop and clock-gating programs, the DPG pause and the virtual-function
// start through the multimedia scheduler.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn2_5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

extern const zeduve_ip_block_version vcn_v2_5_ip_block;
extern const zeduve_ip_block_version vcn_v2_6_ip_block;
extern const zeduve_ring_funcs vcn_v2_5_dec_ring_vm_funcs;
extern const zeduve_ring_funcs vcn_v2_6_dec_ring_vm_funcs;
extern const zeduve_ring_funcs vcn_v2_5_enc_ring_vm_funcs;
extern const zeduve_ring_funcs vcn_v2_6_enc_ring_vm_funcs;

// The block's operations (thread context; they may sleep).
int vcn_v2_5_early_init(zeduve_device* adev);
int vcn_v2_5_sw_init(zeduve_device* adev);
int vcn_v2_5_sw_fini(zeduve_device* adev);
int vcn_v2_5_hw_init(zeduve_device* adev);
int vcn_v2_5_hw_fini(zeduve_device* adev);
int vcn_v2_5_suspend(zeduve_device* adev);
int vcn_v2_5_resume(zeduve_device* adev);
bool vcn_v2_5_is_idle(zeduve_device* adev);
int vcn_v2_5_wait_for_idle(zeduve_device* adev);
int vcn_v2_5_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
// Also reached from the rings' begin_use (vcn_pg_lock held) and the idle work.
int vcn_v2_5_set_powergating_state(zeduve_device* adev, dov_powergating_state state);

// Ring pointers (the ring writer's context; they do not sleep).
u64 vcn_v2_5_dec_ring_get_rptr(zeduve_ring* ring);
u64 vcn_v2_5_dec_ring_get_wptr(zeduve_ring* ring);
void vcn_v2_5_dec_ring_set_wptr(zeduve_ring* ring);
u64 vcn_v2_5_enc_ring_get_rptr(zeduve_ring* ring);
u64 vcn_v2_5_enc_ring_get_wptr(zeduve_ring* ring);
void vcn_v2_5_enc_ring_set_wptr(zeduve_ring* ring);
// The trap interrupt (interrupt context; only processes fences).
int vcn_v2_5_process_interrupt(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);

// The register programs of every present instance (thread context; they
// busy-wait and, in emulation mode, sleep).
void vcn_v2_5_enable_clock_gating(zeduve_device* adev);
void vcn_v2_5_disable_clock_gating(zeduve_device* adev);
void vcn_v2_5_mc_resume(zeduve_device* adev);
int vcn_v2_5_start(zeduve_device* adev);
int vcn_v2_5_start_dpg_mode(zeduve_device* adev, int inst_idx, bool indirect);
int vcn_v2_5_stop(zeduve_device* adev);
int vcn_v2_5_stop_dpg_mode(zeduve_device* adev, int inst_idx);
// The DPG pause callback (begin_use with vcn_pg_lock held, or the idle work).
int vcn_v2_5_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state);
// The start of a virtual function: the init table and the mailbox handshake.
// 0, -16 when the scheduler does not answer, -22 without a table buffer.
int vcn_v2_5_sriov_start(zeduve_device* adev);
struct mmsch_v1_1_init_header;
// The mailbox handshake for the table whose header starts the device's
// multimedia-table buffer: its GPU address and size to the scheduler, the
// start command, and up to ten 100 us waits for the answer.  0 or -16.
int vcn_v2_5_mmsch_start(zeduve_device* adev, const mmsch_v1_1_init_header* table);

// MMIO dword address of a VCN 2.5 register of an instance (segment 1, or
// segment 0 for the mailbox).
inline u32 vcn_v2_5_reg(zeduve_device* adev, u32 inst, u32 segment, u32 offset) {
  return adev->reg_offset[UVD_HWIP][inst][segment] + offset;
}
// The decode ring control word of a ring size in bytes.
u32 vcn_v2_5_rb_cntl(u32 ring_size_bytes);
// Size of the firmware window: the whole file plus 4, rounded up to pages.
u32 vcn_v2_5_fw_window(zeduve_device* adev);

// The block's register access of an instance: through the RLC's
// virtual-function hooks when there are any, else plain.
u32 vcn_v2_5_rreg(zeduve_device* adev, u32 inst, u32 offset);
void vcn_v2_5_wreg(zeduve_device* adev, u32 inst, u32 offset, u32 value);
inline void vcn_v2_5_rmw(zeduve_device* adev, u32 inst, u32 offset, u32 and_mask, u32 or_value) {
  vcn_v2_5_wreg(adev, inst, offset, (vcn_v2_5_rreg(adev, inst, offset) & and_mask) | or_value);
}
// A register wait on an instance's segment-1 register (plain reads).
int vcn_v2_5_wait(zeduve_device* adev, u32 inst, u32 offset, const char* name, u32 expected, u32 mask);

// Whether instance i is present (below the instance count, not fused off).
inline bool vcn_v2_5_present(const zeduve_device* adev, u32 i) {
  return i < adev->vcn.num_vcn_inst && i < ZEDUVE_MAX_VCN_INSTANCES && !(adev->vcn.harvest_config & (1u << i));
}

}  // namespace orv

// VCN 2.0: the IP block, its ring kinds and the decode and encode ring
// emitters that VCN 2.5/2.6 and 3.0 reuse.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

extern const zeduve_ip_block_version vcn_v2_0_ip_block;
extern const zeduve_ring_funcs vcn_v2_0_dec_ring_vm_funcs;
extern const zeduve_ring_funcs vcn_v2_0_enc_ring_vm_funcs;

// Decode ring emitters (ring writer's context; none sleeps).
void vcn_v2_0_dec_ring_insert_start(zeduve_ring* ring);
void vcn_v2_0_dec_ring_insert_end(zeduve_ring* ring);
void vcn_v2_0_dec_ring_insert_nop(zeduve_ring* ring, u32 count);
void vcn_v2_0_dec_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void vcn_v2_0_dec_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void vcn_v2_0_dec_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void vcn_v2_0_dec_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void vcn_v2_0_dec_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
int vcn_v2_0_dec_ring_test_ring(zeduve_ring* ring);
// Encode ring emitters.
void vcn_v2_0_enc_ring_insert_end(zeduve_ring* ring);
void vcn_v2_0_enc_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void vcn_v2_0_enc_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void vcn_v2_0_enc_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void vcn_v2_0_enc_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void vcn_v2_0_enc_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);

// The block's operations and programs (thread context; they may sleep).
int vcn_v2_0_early_init(zeduve_device* adev);
int vcn_v2_0_sw_init(zeduve_device* adev);
int vcn_v2_0_sw_fini(zeduve_device* adev);
int vcn_v2_0_hw_init(zeduve_device* adev);
int vcn_v2_0_hw_fini(zeduve_device* adev);
int vcn_v2_0_suspend(zeduve_device* adev);
int vcn_v2_0_resume(zeduve_device* adev);
bool vcn_v2_0_is_idle(zeduve_device* adev);
int vcn_v2_0_wait_for_idle(zeduve_device* adev);
int vcn_v2_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int vcn_v2_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
void vcn_v2_0_enable_clock_gating(zeduve_device* adev);
void vcn_v2_0_disable_clock_gating(zeduve_device* adev);
void vcn_v2_0_enable_static_power_gating(zeduve_device* adev);
int vcn_v2_0_start(zeduve_device* adev);
int vcn_v2_0_start_dpg_mode(zeduve_device* adev, bool indirect);
int vcn_v2_0_stop(zeduve_device* adev);
int vcn_v2_0_stop_dpg_mode(zeduve_device* adev);
int vcn_v2_0_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state);
int vcn_v2_0_start_sriov(zeduve_device* adev);
// The decode ring control word of a ring size in bytes.
u32 vcn_v2_0_rb_cntl(u32 ring_size_bytes);
// The VCN 2.0 register of segment 1 (or 0 for the mailbox) at an offset.
u32 vcn_v2_0_reg(zeduve_device* adev, u32 segment, u32 offset);

}  // namespace orv

// VCN 1.0: one instance with a decode ring and two encode rings, hosting
// the JPEG 1.0 decoder.  The IP block, the static and dynamic power-gating
// start and stop programs, the DPG pause, the ring packets and the ring-use
// hooks that serialise the VCN and JPEG rings on the one engine.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

extern const zeduve_ip_block_version vcn_v1_0_ip_block;
extern const zeduve_ring_funcs vcn_v1_0_dec_ring_vm_funcs;
extern const zeduve_ring_funcs vcn_v1_0_enc_ring_vm_funcs;

// Register access of the block (and of JPEG 1.0): `off` is the offset in
// segment 1 of the UVD instance 0.  The block accessor goes through the
// RLC's virtual-function hooks when there are any; the plain one never.
u32 vcn_v1_0_reg(zeduve_device* adev, u32 off);
u32 vcn_v1_0_rreg(zeduve_device* adev, u32 off);
void vcn_v1_0_wreg(zeduve_device* adev, u32 off, u32 v);
// soc15_wait_on_rreg on a segment-1 register of the block.
int vcn_v1_0_wait(zeduve_device* adev, u32 off, const char* name, u32 expected, u32 mask);

// Decode ring emitters (ring writer's context; none sleeps).
void vcn_v1_0_dec_ring_insert_start(zeduve_ring* ring);
void vcn_v1_0_dec_ring_insert_end(zeduve_ring* ring);
void vcn_v1_0_dec_ring_insert_nop(zeduve_ring* ring, u32 count);
void vcn_v1_0_dec_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void vcn_v1_0_dec_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void vcn_v1_0_dec_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void vcn_v1_0_dec_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void vcn_v1_0_dec_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
// Encode ring emitters.
void vcn_v1_0_enc_ring_insert_end(zeduve_ring* ring);
void vcn_v1_0_enc_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void vcn_v1_0_enc_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void vcn_v1_0_enc_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void vcn_v1_0_enc_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void vcn_v1_0_enc_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);

// Ring use of the four rings of the engine (may sleep) and the idle work.
void vcn_v1_0_ring_begin_use(zeduve_ring* ring);
void vcn_v1_0_ring_end_use(zeduve_ring* ring);
void vcn_v1_0_set_pg_for_begin_use(zeduve_ring* ring, bool set_clocks);
void vcn_v1_0_idle_work_handler(work_struct* work);

// The block's operations and programs (thread context; they may sleep).
int vcn_v1_0_early_init(zeduve_device* adev);
int vcn_v1_0_sw_init(zeduve_device* adev);
int vcn_v1_0_sw_fini(zeduve_device* adev);
int vcn_v1_0_hw_init(zeduve_device* adev);
int vcn_v1_0_hw_fini(zeduve_device* adev);
int vcn_v1_0_suspend(zeduve_device* adev);
int vcn_v1_0_resume(zeduve_device* adev);
bool vcn_v1_0_is_idle(zeduve_device* adev);
int vcn_v1_0_wait_for_idle(zeduve_device* adev);
int vcn_v1_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int vcn_v1_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
void vcn_v1_0_enable_clock_gating(zeduve_device* adev);
void vcn_v1_0_disable_clock_gating(zeduve_device* adev);
void vcn_v1_0_disable_static_pg(zeduve_device* adev);
void vcn_v1_0_enable_static_pg(zeduve_device* adev);
void vcn_v1_0_mc_resume(zeduve_device* adev);
int vcn_v1_0_start_spg(zeduve_device* adev);
int vcn_v1_0_stop_spg(zeduve_device* adev);
int vcn_v1_0_start_dpg(zeduve_device* adev);
int vcn_v1_0_stop_dpg(zeduve_device* adev);
void vcn_v1_0_dpg_write(zeduve_device* adev, u32 off, u32 value, u32 mask, u32 sram_sel);
void vcn_v1_0_dpg_clock_gating(zeduve_device* adev, u32 sram_sel);
int vcn_v1_0_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state);
// The decode ring control word of a ring size in bytes.
u32 vcn_v1_0_rb_cntl(u32 ring_size_bytes);

}  // namespace orv

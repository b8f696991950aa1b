// JPEG 2.0 and 3.0: the IP blocks and the JPEG 2.x decode ring emitters
// that JPEG 2.5/2.6 and 3.0 reuse.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

extern const zeduve_ip_block_version jpeg_v2_0_ip_block;
extern const zeduve_ring_funcs jpeg_v2_0_dec_ring_vm_funcs;
extern const zeduve_ip_block_version jpeg_v3_0_ip_block;
// JPEG 3.0 drives the same ring through the same registers: its table is
// JPEG 2.0's.
inline constexpr const zeduve_ring_funcs& jpeg_v3_0_dec_ring_vm_funcs = jpeg_v2_0_dec_ring_vm_funcs;

// Emitters (ring writer's context; none sleeps).
void jpeg_v2_0_dec_ring_insert_start(zeduve_ring* ring);
void jpeg_v2_0_dec_ring_insert_end(zeduve_ring* ring);
void jpeg_v2_0_dec_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void jpeg_v2_0_dec_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void jpeg_v2_0_dec_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void jpeg_v2_0_dec_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void jpeg_v2_0_dec_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
void jpeg_v2_0_dec_ring_nop(zeduve_ring* ring, u32 count);
// Pointer accessors and the trap interrupt (JPEG 3.0 uses the same registers).
u64 jpeg_v2_0_dec_ring_get_rptr(zeduve_ring* ring);
u64 jpeg_v2_0_dec_ring_get_wptr(zeduve_ring* ring);
void jpeg_v2_0_dec_ring_set_wptr(zeduve_ring* ring);
int jpeg_v2_0_process_interrupt(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
inline constexpr auto jpeg_v3_0_dec_ring_get_rptr = jpeg_v2_0_dec_ring_get_rptr;
inline constexpr auto jpeg_v3_0_dec_ring_get_wptr = jpeg_v2_0_dec_ring_get_wptr;
inline constexpr auto jpeg_v3_0_dec_ring_set_wptr = jpeg_v2_0_dec_ring_set_wptr;

// The block's operations (thread context; they may sleep).
int jpeg_v2_0_early_init(zeduve_device* adev);
int jpeg_v2_0_sw_init(zeduve_device* adev);
int jpeg_v2_0_sw_fini(zeduve_device* adev);
int jpeg_v2_0_hw_init(zeduve_device* adev);
int jpeg_v2_0_hw_fini(zeduve_device* adev);
int jpeg_v2_0_suspend(zeduve_device* adev);
int jpeg_v2_0_resume(zeduve_device* adev);
bool jpeg_v2_0_is_idle(zeduve_device* adev);
int jpeg_v2_0_wait_for_idle(zeduve_device* adev);
int jpeg_v2_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int jpeg_v2_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);

// JPEG 3.0's own operations (the others are JPEG 2.0's).
int jpeg_v3_0_early_init(zeduve_device* adev);
int jpeg_v3_0_hw_fini(zeduve_device* adev);
int jpeg_v3_0_suspend(zeduve_device* adev);
int jpeg_v3_0_resume(zeduve_device* adev);
int jpeg_v3_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int jpeg_v3_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);

}  // namespace orv

// JPEG 2.5 and 2.6: the decoder beside VCN 2.5/2.6, two instances of which
// the chip may have fused off either, one doorbell-driven decode ring each
// (the JPEG 2.x packets with this version's pointers).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

extern const zeduve_ip_block_version jpeg_v2_5_ip_block;
extern const zeduve_ip_block_version jpeg_v2_6_ip_block;
extern const zeduve_ring_funcs jpeg_v2_5_dec_ring_vm_funcs;
extern const zeduve_ring_funcs jpeg_v2_6_dec_ring_vm_funcs;

// Pointer accessors of the ring's instance (the ring writer's context) and
// the trap interrupt (interrupt context; only processes fences).
u64 jpeg_v2_5_dec_ring_get_rptr(zeduve_ring* ring);
u64 jpeg_v2_5_dec_ring_get_wptr(zeduve_ring* ring);
void jpeg_v2_5_dec_ring_set_wptr(zeduve_ring* ring);
int jpeg_v2_5_process_interrupt(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);

// The block's operations (thread context; they may sleep).
int jpeg_v2_5_early_init(zeduve_device* adev);
int jpeg_v2_5_sw_init(zeduve_device* adev);
int jpeg_v2_5_sw_fini(zeduve_device* adev);
int jpeg_v2_5_hw_init(zeduve_device* adev);
int jpeg_v2_5_hw_fini(zeduve_device* adev);
int jpeg_v2_5_suspend(zeduve_device* adev);
int jpeg_v2_5_resume(zeduve_device* adev);
bool jpeg_v2_5_is_idle(zeduve_device* adev);
int jpeg_v2_5_wait_for_idle(zeduve_device* adev);
int jpeg_v2_5_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int jpeg_v2_5_set_powergating_state(zeduve_device* adev, dov_powergating_state state);

}  // namespace orv

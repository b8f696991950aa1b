// JPEG 1.0: the JPEG decoder inside VCN 1.0.  It has no IP block of its
// own; VCN 1.0's operations call its early and software init, its software
// fini and its start, and its ring shares VCN 1.0's power, pause and idle
// work.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

extern const zeduve_ring_funcs jpeg_v1_0_decode_ring_vm_funcs;

// Entry points called by VCN 1.0 (thread context).
int jpeg_v1_0_early_init(zeduve_device* adev);
int jpeg_v1_0_sw_init(zeduve_device* adev);
void jpeg_v1_0_sw_fini(zeduve_device* adev);
// mode 0: static power gating (programs the ring registers); 1: dynamic
// (the registers keep their state, only the restart sequence is rewritten).
void jpeg_v1_0_start(zeduve_device* adev, int mode);

// Emitters (ring writer's context; none sleeps).
void jpeg_v1_0_decode_ring_insert_start(zeduve_ring* ring);
void jpeg_v1_0_decode_ring_insert_end(zeduve_ring* ring);
void jpeg_v1_0_decode_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void jpeg_v1_0_decode_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void jpeg_v1_0_decode_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
void jpeg_v1_0_decode_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask);
void jpeg_v1_0_decode_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void jpeg_v1_0_decode_ring_nop(zeduve_ring* ring, u32 count);
void jpeg_v1_0_ring_begin_use(zeduve_ring* ring);   // may sleep

// The restart sequence's dword count and where it starts for a write pointer.
inline constexpr u32 JPEG_V1_0_PATCH_DWORDS = 64;
u64 jpeg_v1_0_patch_position(zeduve_ring* ring, u64 wptr);

}  // namespace orv

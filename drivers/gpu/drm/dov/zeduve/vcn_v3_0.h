// VCN 3.0: one or two instances (either possibly fused off), each with a
// decode ring and up to two encode rings.  The IP block, its ring pointer
// functions and interrupt source, the start, stop and gating programs, the
// DPG pause, the virtual-function start through the multimedia scheduler,
// and the check of decode messages that program IBs hand to a decode ring
// (the check itself works on bytes the caller mapped, so it can be
// exercised without a device).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/types.h"

namespace orv {

struct dpg_pause_state;

extern const zeduve_ip_block_version vcn_v3_0_ip_block;
extern const zeduve_ring_funcs vcn_v3_0_dec_ring_vm_funcs;
extern const zeduve_ring_funcs vcn_v3_0_enc_ring_vm_funcs;

// The block's operations (thread context; they may sleep).
int vcn_v3_0_early_init(zeduve_device* adev);
int vcn_v3_0_sw_init(zeduve_device* adev);
int vcn_v3_0_sw_fini(zeduve_device* adev);
int vcn_v3_0_hw_init(zeduve_device* adev);
int vcn_v3_0_hw_fini(zeduve_device* adev);
int vcn_v3_0_suspend(zeduve_device* adev);
int vcn_v3_0_resume(zeduve_device* adev);
bool vcn_v3_0_is_idle(zeduve_device* adev);
int vcn_v3_0_wait_for_idle(zeduve_device* adev);
int vcn_v3_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int vcn_v3_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);

// Ring pointers (ring writer's context).
u64 vcn_v3_0_dec_ring_get_rptr(zeduve_ring* ring);
u64 vcn_v3_0_dec_ring_get_wptr(zeduve_ring* ring);
void vcn_v3_0_dec_ring_set_wptr(zeduve_ring* ring);
u64 vcn_v3_0_enc_ring_get_rptr(zeduve_ring* ring);
u64 vcn_v3_0_enc_ring_get_wptr(zeduve_ring* ring);
void vcn_v3_0_enc_ring_set_wptr(zeduve_ring* ring);

// The programs of one instance.
void vcn_v3_0_enable_clock_gating(zeduve_device* adev, u32 inst);
void vcn_v3_0_disable_clock_gating(zeduve_device* adev, u32 inst);
int vcn_v3_0_start_spg(zeduve_device* adev, u32 inst);
int vcn_v3_0_stop_spg(zeduve_device* adev, u32 inst);
int vcn_v3_0_start_dpg_mode(zeduve_device* adev, u32 inst, bool indirect);
int vcn_v3_0_stop_dpg_mode(zeduve_device* adev, u32 inst);
int vcn_v3_0_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state);
// The virtual-function start: 0, or -16 when the scheduler never answers.
int vcn_v3_0_start_sriov(zeduve_device* adev);
// The decode ring control word of a ring size in bytes.
u32 vcn_v3_0_rb_cntl(u32 ring_size_bytes);

struct zeduve_cs_parser;
struct zeduve_job;
struct zeduve_ib;

// The IB walk: for each (register, value) pair of `ib` (`length_dw`
// dwords; an odd last dword is ignored) that sets data0/data1 or starts a
// command (cmd with value 0), calls msg(ctx, 48-bit address) and returns
// its error at once.  `data0`, `data1`, `cmd`: the low 16 bits of the
// internal register numbers.
using vcn_v3_0_msg_fn = int (*)(void* ctx, u64 addr);
int vcn_v3_0_dec_walk_ib(const u32* ib, u32 length_dw, u32 data0, u32 data1, u32 cmd, vcn_v3_0_msg_fn msg,
                         void* ctx);

// The check of one mapped message: `msg` points at the message, `avail` is
// the number of bytes readable from there (at least 16 is checked here too).
// For each creation-parameters descriptor whose codec only the first
// instance serves, calls limit(ctx) and returns its error at once.  0, or
// -22 with the reason logged.
using vcn_v3_0_limit_fn = int (*)(void* ctx);
int vcn_v3_0_dec_msg_check(const u8* msg, u64 avail, vcn_v3_0_limit_fn limit, void* ctx);

// Pins the submission's entity to the first instance's decode scheduler:
// -22 when the entity already pushed a job (the create message must come in
// its first submission) or there is no decode scheduler.
int vcn_v3_0_limit_sched(zeduve_cs_parser* p);

// The patch_cs_in_place slot of the VCN 3.0 decode ring kind.
int vcn_v3_0_dec_ring_patch_cs_in_place(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);

}  // namespace orv

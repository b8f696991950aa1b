// VCN 3.0: the check of decode messages that program IBs hand to a VCN 3.0
// decode ring.  The check itself works on bytes the caller mapped, so it
// can be exercised without a device.
#pragma once

#include "include/kernel/types.h"

namespace orv {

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

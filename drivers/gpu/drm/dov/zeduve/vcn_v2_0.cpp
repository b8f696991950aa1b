// VCN 2.0: one instance with a decode ring and two encode rings.  The IP
// block, the ring packets shared with VCN 2.5/2.6 and 3.0, the start, stop
// and clock-gating programs, the DPG pause and the virtual-function start
// through the multimedia scheduler.
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

// Interrupt client and source ids that sw_init registers and process_interrupt dispatches on.
// Encode ring i uses kSrcEnc0 + i, so ring 1 arrives as source 120.
constexpr u32 kClient = 16;
constexpr u32 kSrcDec = 124;
constexpr u32 kSrcEnc0 = 119;
// Values of UVD_STATUS. is_idle wants the whole register to equal 2, so a status of 6 (2 with the
// busy bit) is not idle, while the start loop tests bit 1 alone.
constexpr u32 UVD_STATUS__IDLE = 2;
constexpr u32 UVD_STATUS__UVD_BUSY = 4;

// Segment 1 registers of instance 0.
u32 R(zeduve_device* adev, u32 off) { return adev->reg_offset[UVD_HWIP][0][1] + off; }
// Segment 0 offsets; the MMSCH context and mailbox registers are reached through this one, the UVD
// registers through R().
u32 R0(zeduve_device* adev, u32 off) { return adev->reg_offset[UVD_HWIP][0][0] + off; }

// The block's register access: through the RLC's virtual-function hooks
// when there are any, else plain.
u32 rd(zeduve_device* adev, u32 off) {
  u32 v = 0;
  const u32 reg = R(adev, off);
  // A true return means the hook has done the access and v holds the result; on false, or outside
  // a virtual function, the plain read below is used.
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}
void wr(zeduve_device* adev, u32 off, u32 v) {
  const u32 reg = R(adev, off);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, v, 0);
}
// and_mask names the bits to keep: ~3u clears bits 0 and 1 before or_value goes in, and ~0u only
// sets bits. This is a separate read and write with no lock taken here, so two callers on one
// register can lose an update.
void rmw(zeduve_device* adev, u32 off, u32 and_mask, u32 or_value) {
  wr(adev, off, (rd(adev, off) & and_mask) | or_value);
}
// Returns 0 when the register reached the expected value. Callers that cannot go on without it
// check the result; the others cast it to void and continue after a timeout.
int wait(zeduve_device* adev, u32 off, const char* name, u32 expected, u32 mask) {
  return soc15_wait_on_rreg(adev, 0, R(adev, off), name, expected, mask);
}

bool psp_loads(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
bool pg(zeduve_device* adev) { return adev->pg_flags & DOV_PG_SUPPORT_VCN; }
bool mgcg(zeduve_device* adev) { return adev->cg_flags & DOV_CG_SUPPORT_VCN_MGCG; }

zeduve_vcn_inst& inst0(zeduve_device* adev) { return adev->vcn.inst[0]; }
// CPU view of the memory shared with the firmware; sw_fini tests it for null before use, the start
// programs use it unchecked.
zeduve_fw_shared* shared(zeduve_device* adev) { return inst0(adev).fw_shared(); }

// Firmware window size: the file plus 4, rounded up to pages.
u32 fw_window(zeduve_device* adev) { return static_cast<u32>((adev->vcn.fw->size + 4 + 4095) & ~size_t(4095)); }

// Joins the two halves of the address recorded for a firmware loaded by the PSP. The callers in
// this block ask for it only when psp_loads() is true.
u64 tmr_addr(zeduve_device* adev, u32 id) {
  const zeduve_firmware_info& u = adev->firmware.ucode[id];
  return u64(u.tmr_mc_addr_hi) << 32 | u.tmr_mc_addr_lo;
}

u32 lo(u64 v) { return static_cast<u32>(v); }
u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

}  // namespace

// Any nonzero segment selects segment 1, so the argument works as a flag rather than as an index.
u32 vcn_v2_0_reg(zeduve_device* adev, u32 segment, u32 offset) {
  return segment ? R(adev, offset) : R0(adev, offset);
}

// The low five bits carry the base-2 logarithm of the ring size, rounded up; the other bits are
// fixed. For 4096 bytes the loop stops at n = 12 and the result is 0x1101010C; 5000 bytes would
// give n = 13. Sizes 0 and 1 both give n = 0.
u32 vcn_v2_0_rb_cntl(u32 ring_size_bytes) {
  u32 n = 0;
  while (n < 32 && (u64(1) << n) < ring_size_bytes) ++n;
  return 0x11010100u | (n & 0x1F);
}

// --- ring packets --------------------------------------------------------------------------

void vcn_v2_0_dec_ring_insert_start(zeduve_ring* ring) {
  // Decode packets are register writes in pairs: a packet0 header naming the register, then its
  // value. Operands go to data0 and data1 first and the cmd register is written last, with the
  // command code shifted left by one beside VCN_DEC_KMD_CMD. This one takes 4 dwords.
  const zeduve_vcn_reg& in = ring->adev->vcn.internal;
  zeduve_ring_write(ring, vcn_packet0(in.data0));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, vcn_packet0(in.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_PACKET_START << 1));
}

// Two dwords; together with the 4 of insert_start they make up the final 6 in emit_frame_size.
void vcn_v2_0_dec_ring_insert_end(zeduve_ring* ring) {
  zeduve_ring_write(ring, vcn_packet0(ring->adev->vcn.internal.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_PACKET_END << 1));
}

// One no-op is a header and a zero, so padding goes in steps of two dwords. Both the write pointer
// and the count must be even: a count of 6 writes three pairs, and an odd pointer would put
// headers where values belong.
void vcn_v2_0_dec_ring_insert_nop(zeduve_ring* ring, u32 count) {
  WARN_ON((ring->wptr % 2) || (count % 2));
  const u32 nop = vcn_packet0(ring->adev->vcn.internal.nop);
  for (u32 i = 0; i < count / 2; ++i) {
    zeduve_ring_write(ring, nop);
    zeduve_ring_write(ring, 0);
  }
}

// Writes 14 dwords: the fence command with its operands, then a trap command. The trap comes
// second so that the interrupt is raised after the sequence number was ordered to memory, where
// zeduve_fence_process looks for progress. The fence value is 32 bits wide, hence the warning on
// the 64-bit flag.
void vcn_v2_0_dec_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  const zeduve_vcn_reg& in = ring->adev->vcn.internal;
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  zeduve_ring_write(ring, vcn_packet0(in.context_id));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, vcn_packet0(in.data0));
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, vcn_packet0(in.data1));
  // Only 8 bits of the upper half are passed, so the fence address has to lie within 40 bits.
  zeduve_ring_write(ring, hi(addr) & 0xFF);
  zeduve_ring_write(ring, vcn_packet0(in.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_FENCE << 1));
  // The operand registers are cleared before the trap, so it does not run with the fence address
  // still in them.
  zeduve_ring_write(ring, vcn_packet0(in.data0));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, vcn_packet0(in.data1));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, vcn_packet0(in.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_TRAP << 1));
}

// Eight dwords, which is the emit_ib_size of the decode table. The length is given in dwords, not
// bytes, and is written after the VMID and the address.
void vcn_v2_0_dec_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  const zeduve_vcn_reg& in = ring->adev->vcn.internal;
  // A submission without a job, such as one made by the driver itself, runs in VMID 0.
  const u32 vmid = job ? job->vmid : 0;
  zeduve_ring_write(ring, vcn_packet0(in.ib_vmid));
  zeduve_ring_write(ring, vmid);
  zeduve_ring_write(ring, vcn_packet0(in.ib_bar_low));
  zeduve_ring_write(ring, lo(ib->gpu_addr));
  zeduve_ring_write(ring, vcn_packet0(in.ib_bar_high));
  zeduve_ring_write(ring, hi(ib->gpu_addr));
  zeduve_ring_write(ring, vcn_packet0(in.ib_size));
  zeduve_ring_write(ring, ib->length_dw);
}

// Makes the ring stall until the register, masked, equals val; 8 dwords. The mask travels in
// gp_scratch8 because data0 and data1 are taken by the register and the value.
void vcn_v2_0_dec_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  const zeduve_vcn_reg& in = ring->adev->vcn.internal;
  zeduve_ring_write(ring, vcn_packet0(in.data0));
  // Callers pass a dword index and the packet wants a byte offset: index 0x100 becomes 0x400.
  zeduve_ring_write(ring, reg << 2);
  zeduve_ring_write(ring, vcn_packet0(in.data1));
  zeduve_ring_write(ring, val);
  zeduve_ring_write(ring, vcn_packet0(in.gp_scratch8));
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, vcn_packet0(in.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_REG_READ_COND_WAIT << 1));
}

namespace {
// The memory controller's TLB flush through the ring's own register
// packets, then a wait until the hub shows the new page directory.
void emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  // Shared by decode and encode rings: the hub index and the wait packet are taken from the ring's
  // own function table, so each ring type emits its own packet format.
  zeduve_device* adev = ring->adev;
  const zeduve_vmhub& hub = adev->vmhub[ring->funcs->vmhub];
  // The flush returns the page directory address in the form it wrote to the hub; the wait below
  // must compare with that value and not with the one passed in.
  pd_addr = adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  // Each VMID has its own page table base register, ctx_addr_stride apart: VMID 3 is at
  // ctx0_pt_base_lo + 3 * stride. Only the low half is compared.
  const u32 reg = hub.ctx0_pt_base_lo + vmid * hub.ctx_addr_stride;
  ring->funcs->emit_reg_wait(ring, reg, lo(pd_addr), 0xFFFFFFFF);
}
}  // namespace

void vcn_v2_0_dec_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) { emit_vm_flush(ring, vmid, pd_addr); }

// Six dwords. The register and value are loaded before the command that uses them, and reg is
// again a dword index.
void vcn_v2_0_dec_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  const zeduve_vcn_reg& in = ring->adev->vcn.internal;
  zeduve_ring_write(ring, vcn_packet0(in.data0));
  zeduve_ring_write(ring, reg << 2);
  zeduve_ring_write(ring, vcn_packet0(in.data1));
  zeduve_ring_write(ring, val);
  zeduve_ring_write(ring, vcn_packet0(in.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_WRITE_REG << 1));
}

// Proves that the ring executes packets: the CPU seeds a scratch register, the ring overwrites it,
// and the CPU polls for the new value for up to usec_timeout rounds of 1 us. On a virtual function
// it reports success without touching the ring.
int vcn_v2_0_dec_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  const u32 scratch = adev->vcn.inst[ring->me].external.scratch9;
  // Seeding with a different value keeps a 0xDEADBEEF left by an earlier test from passing this
  // one.
  WREG32(scratch, 0xCAFEDEAD);
  // Reserves exactly the 4 dwords written below; on failure nothing is committed.
  int r = zeduve_ring_alloc(ring, 4);
  if (r) return r;
  zeduve_ring_write(ring, vcn_packet0(adev->vcn.internal.cmd));
  zeduve_ring_write(ring, VCN_DEC_KMD_CMD | (VCN_DEC_CMD_PACKET_START << 1));
  // The ring addresses the scratch register by its internal offset, while the CPU polls it through
  // the external register address.
  zeduve_ring_write(ring, vcn_packet0(adev->vcn.internal.scratch9));
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (zeduve_device_rreg(adev, scratch, 0) == 0xDEADBEEF) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

void vcn_v2_0_enc_ring_insert_end(zeduve_ring* ring) { zeduve_ring_write(ring, VCN_ENC_CMD_END); }

// Encode packets are a command dword followed by its operands, with no packet0 headers. This is 5
// dwords, and as on the decode ring the trap follows the fence so that the interrupt comes after
// the write. The sequence number is cut to 32 bits.
void vcn_v2_0_enc_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  zeduve_ring_write(ring, VCN_ENC_CMD_FENCE);
  zeduve_ring_write(ring, lo(addr));
  zeduve_ring_write(ring, hi(addr));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, VCN_ENC_CMD_TRAP);
}

// Five dwords, matching emit_ib_size of the encode table; a null job selects VMID 0.
void vcn_v2_0_enc_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, VCN_ENC_CMD_IB);
  zeduve_ring_write(ring, job ? job->vmid : 0);
  zeduve_ring_write(ring, lo(ib->gpu_addr));
  zeduve_ring_write(ring, hi(ib->gpu_addr));
  zeduve_ring_write(ring, ib->length_dw);
}

// The packet takes the mask before the value, the reverse of the parameter order and of the decode
// ring's packet. Swapping them would wait for the wrong condition.
void vcn_v2_0_enc_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  zeduve_ring_write(ring, VCN_ENC_CMD_REG_WAIT);
  zeduve_ring_write(ring, reg << 2);
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, val);
}

void vcn_v2_0_enc_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) { emit_vm_flush(ring, vmid, pd_addr); }

// Three dwords: command, byte offset, value.
void vcn_v2_0_enc_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, VCN_ENC_CMD_REG_WRITE);
  zeduve_ring_write(ring, reg << 2);
  zeduve_ring_write(ring, val);
}

// --- ring pointers ---------------------------------------------------------------------------

namespace {

u64 vcn_v2_0_dec_ring_get_rptr(zeduve_ring* ring) { return rd(ring->adev, vcn2_mmUVD_RBC_RB_RPTR); }

u64 vcn_v2_0_dec_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With a doorbell the pointer is read from the write-back slot that set_wptr filled, without a
  // register access.
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return rd(adev, vcn2_mmUVD_RBC_RB_WPTR);
}

void vcn_v2_0_dec_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Under DPG a copy of the pointer is kept in SCRATCH2 with bit 31 set. pause_dpg_mode reads it
  // back, strips the bit and restores the ring's write pointer from it: 0x40 is stored as
  // 0x80000040 and comes back as 0x40.
  if (zeduve_vcn_dpg_supported(adev)) wr(adev, vcn2_mmUVD_SCRATCH2, lo(ring->wptr) | 0x80000000u);
  if (ring->use_doorbell) {
    // The memory copy is updated before the doorbell is rung, so the engine finds the new pointer
    // when it is notified.
    adev->wb.wb[ring->wptr_offs] = lo(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, lo(ring->wptr));
  } else {
    wr(adev, vcn2_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  }
}

// Selects between the two encode register sets by comparing addresses. Any ring that is not encode
// ring 0 of its instance gets the second set, so callers must pass an encode ring.
bool first_enc(zeduve_ring* ring) { return ring == ring->adev->vcn.inst[ring->me].ring_enc(0); }

u64 vcn_v2_0_enc_ring_get_rptr(zeduve_ring* ring) {
  return rd(ring->adev, first_enc(ring) ? vcn2_mmUVD_RB_RPTR : vcn2_mmUVD_RB_RPTR2);
}

u64 vcn_v2_0_enc_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return rd(adev, first_enc(ring) ? vcn2_mmUVD_RB_WPTR : vcn2_mmUVD_RB_WPTR2);
}

void vcn_v2_0_enc_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    adev->wb.wb[ring->wptr_offs] = lo(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, lo(ring->wptr));
  } else {
    wr(adev, first_enc(ring) ? vcn2_mmUVD_RB_WPTR : vcn2_mmUVD_RB_WPTR2, lo(ring->wptr));
  }
}

}  // namespace

// Decode ring operations. emit_frame_size must cover what the emitters write around a job, and its
// terms follow their lengths: 6 per register write, 8 per register wait, 14 per fence, 4 + 2 for
// start and end. An emitter that grows needs this sum changed with it. nop is 0 because padding
// goes through the ring's own insert_nop, which writes pairs.
constexpr zeduve_ring_funcs vcn_v2_0_dec_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_DEC,
    .align_mask = 0xf,
    .nop = 0,
    .vmhub = 1,
    .get_rptr = vcn_v2_0_dec_ring_get_rptr,
    .get_wptr = vcn_v2_0_dec_ring_get_wptr,
    .set_wptr = vcn_v2_0_dec_ring_set_wptr,
    .emit_frame_size = 6 * 6 + 3 * 8 + 8 + 2 * 14 + 6,
    .emit_ib_size = 8,
    .emit_ib = vcn_v2_0_dec_ring_emit_ib,
    .emit_fence = vcn_v2_0_dec_ring_emit_fence,
    .emit_vm_flush = vcn_v2_0_dec_ring_emit_vm_flush,
    .test_ring = vcn_v2_0_dec_ring_test_ring,
    .test_ib = zeduve_vcn_dec_ring_test_ib,
    .insert_nop = vcn_v2_0_dec_ring_insert_nop,
    .insert_start = vcn_v2_0_dec_ring_insert_start,
    .insert_end = vcn_v2_0_dec_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vcn_ring_begin_use,
    .end_use = zeduve_vcn_ring_end_use,
    .emit_wreg = vcn_v2_0_dec_ring_emit_wreg,
    .emit_reg_wait = vcn_v2_0_dec_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};
// 36 + 24 + 8 + 28 + 6 = 102; the check catches an accidental change of a term.
static_assert(vcn_v2_0_dec_ring_vm_funcs.emit_frame_size == 102);

// Encode ring operations, with the shorter packets: 3 dwords per register write, 4 per wait, 5 per
// fence and 1 for the end command. There is no insert_start, and single-dword no-ops let the
// generic insert_nop do the padding, here to 64 dwords.
constexpr zeduve_ring_funcs vcn_v2_0_enc_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_ENC,
    .align_mask = 0x3f,
    .nop = VCN_ENC_CMD_NO_OP,
    .vmhub = 1,
    .get_rptr = vcn_v2_0_enc_ring_get_rptr,
    .get_wptr = vcn_v2_0_enc_ring_get_wptr,
    .set_wptr = vcn_v2_0_enc_ring_set_wptr,
    .emit_frame_size = 6 * 3 + 3 * 4 + 4 + 2 * 5 + 1,
    .emit_ib_size = 5,
    .emit_ib = vcn_v2_0_enc_ring_emit_ib,
    .emit_fence = vcn_v2_0_enc_ring_emit_fence,
    .emit_vm_flush = vcn_v2_0_enc_ring_emit_vm_flush,
    .test_ring = zeduve_vcn_enc_ring_test_ring,
    .test_ib = zeduve_vcn_enc_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = vcn_v2_0_enc_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vcn_ring_begin_use,
    .end_use = zeduve_vcn_ring_end_use,
    .emit_wreg = vcn_v2_0_enc_ring_emit_wreg,
    .emit_reg_wait = vcn_v2_0_enc_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};
// 18 + 12 + 4 + 10 + 1 = 45.
static_assert(vcn_v2_0_enc_ring_vm_funcs.emit_frame_size == 45);

// --- interrupts ------------------------------------------------------------------------------

namespace {

// Reports success without programming anything: these sources have no per-type enable here.
int vcn_v2_0_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

// Maps the source id to its ring and processes that ring's fences. An unknown id is logged, and
// the return value is 0 in that case too.
int vcn_v2_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: VCN TRAP\n");
  switch (entry->src_id) {
    case kSrcDec: zeduve_fence_process(inst0(adev).ring_dec()); break;
    case kSrcEnc0: zeduve_fence_process(inst0(adev).ring_enc(0)); break;
    // Source 120 is registered only when there are two encode rings, so ring 1 has been
    // constructed whenever this case is reached.
    case kSrcEnc0 + 1: zeduve_fence_process(inst0(adev).ring_enc(1)); break;
    default: DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]); break;
  }
  return 0;
}

constexpr zeduve_irq_src_funcs vcn_v2_0_irq_funcs = {.set = vcn_v2_0_set_interrupt_state,
                                                     .process = vcn_v2_0_process_interrupt};

}  // namespace

// --- IP block ----------------------------------------------------------------------------------

int vcn_v2_0_early_init(zeduve_device* adev) {
  // Fixes the ring counts and attaches the function tables; later steps size their loops by
  // num_enc_rings. No hardware is touched here.
  zeduve_vcn& vcn = adev->vcn;
  vcn.num_vcn_inst = 1;
  // A virtual function gets one encode ring. The doorbell layout and the MMSCH table depend on
  // that count.
  vcn.num_enc_rings = zeduve_sriov_vf(adev) ? 1 : 2;
  zeduve_vcn_inst& in = vcn.inst[0];
  // The ring is constructed in place in storage owned by the instance, which resets its fields.
  // The function table has to be set after this, and running it again would wipe a ring in use.
  new (in.ring_dec()) zeduve_ring{};
  in.ring_dec()->funcs = &vcn_v2_0_dec_ring_vm_funcs;
  DRM_INFO("VCN decode is enabled in VM mode\n");
  for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
    new (in.ring_enc(i)) zeduve_ring{};
    in.ring_enc(i)->funcs = &vcn_v2_0_enc_ring_vm_funcs;
    in.ring_enc(i)->me = 0;
  }
  DRM_INFO("VCN encode is enabled in VM mode\n");
  // One type for each encode ring and one for decode: 3 on bare metal, 2 on a virtual function.
  in.irq.num_types = vcn.num_enc_rings + 1;
  in.irq.funcs = &vcn_v2_0_irq_funcs;
  return 0;
}

// Registers the interrupts, loads the firmware, then creates the rings. A failing step returns at
// once and leaves the earlier ones in place, so undoing them is up to the caller.
int vcn_v2_0_sw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  zeduve_vcn_inst& in = vcn.inst[0];
  int r = zeduve_irq_add(adev, kClient, kSrcDec, &in.irq);
  if (r) return r;
  for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
    r = zeduve_irq_add(adev, kClient, kSrcEnc0 + i, &in.irq);
    if (r) return r;
  }
  r = zeduve_vcn_sw_init(adev);
  if (r) return r;
  // When the PSP does the loading, the image is entered in the common firmware list and its size,
  // rounded up to whole pages, is added to the total: 5000 bytes count as 8192. vcn.fw must be
  // loaded by now, as its header is read here.
  if (psp_loads(adev)) {
    const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(vcn.fw->data);
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].ucode_id = ZEDUVE_UCODE_ID_VCN;
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].fw = vcn.fw;
    adev->firmware.fw_size += (hdr->ucode_size_bytes + 4095) & ~4095u;
    dev_info(adev->dev, "zeduve: Will use PSP to load VCN firmware\n");
  }
  r = zeduve_vcn_resume(adev);
  if (r) return r;

  // The decode ring takes doorbell `base`. On bare metal the encode rings follow at base + 2 and
  // base + 3, on a virtual function the single one is at base + 1. A doorbell base of 0x10 thus
  // gives 0x20, 0x22 and 0x23, or 0x20 and 0x21.
  const u32 base = 2 * zeduve_vcn_doorbell_base(adev);
  zeduve_ring* ring = in.ring_dec();
  ring->use_doorbell = true;
  ring->doorbell_index = base;
  ring->me = 0;
  snprintf(ring->name, sizeof(ring->name), "vcn_dec");
  r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
  if (r) return r;

  // Two views of the command registers are kept: `internal` holds the offsets put into ring
  // packets, `external` the register addresses the CPU uses. They are not interchangeable.
  vcn.internal = {.data0 = vcn2_internal_data0, .data1 = vcn2_internal_data1, .cmd = vcn2_internal_cmd,
                  .nop = vcn2_internal_nop, .context_id = vcn2_internal_context_id, .ib_vmid = vcn2_internal_ib_vmid,
                  .ib_bar_low = vcn2_internal_ib_bar_low, .ib_bar_high = vcn2_internal_ib_bar_high,
                  .ib_size = vcn2_internal_ib_size, .gp_scratch8 = vcn2_internal_gp_scratch8,
                  .scratch9 = vcn2_internal_scratch9};
  in.external.data0 = R(adev, vcn2_mmUVD_GPCOM_VCPU_DATA0);
  in.external.data1 = R(adev, vcn2_mmUVD_GPCOM_VCPU_DATA1);
  in.external.cmd = R(adev, vcn2_mmUVD_GPCOM_VCPU_CMD);
  in.external.nop = R(adev, vcn2_mmUVD_NO_OP);
  in.external.scratch9 = R(adev, vcn2_mmUVD_SCRATCH9);

  for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
    ring = in.ring_enc(i);
    ring->use_doorbell = true;
    ring->doorbell_index = zeduve_sriov_vf(adev) ? base + 1 + i : base + 2 + i;
    ring->me = 0;
    snprintf(ring->name, sizeof(ring->name), "vcn_enc%d", i);
    r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
    if (r) return r;
  }
  vcn.pause_dpg_mode = vcn_v2_0_pause_dpg_mode;
  // start_sriov builds its table in this buffer and returns -EINVAL when there is none.
  r = zeduve_virt_alloc_mm_table(adev);
  if (r) return r;
  // Announces multi-queue support to the firmware; the queue mode flags set around ring
  // programming live in the same shared structure. sw_fini clears it again.
  shared(adev)->present_flag_0 = ZEDUVE_VCN_MULTI_QUEUE_FLAG;
  return 0;
}

int vcn_v2_0_sw_fini(zeduve_device* adev) {
  int idx;
  // The shared memory is written only while the device is still present. The software teardown
  // below runs either way, and it comes after this because it releases the block's resources.
  if (shared(adev) && drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
    shared(adev)->present_flag_0 = 0;
    drm_dev_unplug_exit(idx);
  }
  zeduve_virt_free_mm_table(adev);
  int r = zeduve_vcn_suspend(adev);
  if (r) return r;
  return zeduve_vcn_sw_fini(adev);
}

// Sets the doorbell range before the ring tests, since the rings announce their write pointer by
// doorbell. The first failing test ends the sequence and its error is returned.
int vcn_v2_0_hw_init(zeduve_device* adev) {
  zeduve_vcn_inst& in = inst0(adev);
  zeduve_ring* ring = in.ring_dec();
  if (adev->nbio.funcs && adev->nbio.funcs->vcn_doorbell_range)
    adev->nbio.funcs->vcn_doorbell_range(adev, ring->use_doorbell, static_cast<int>(ring->doorbell_index), 0);
  if (zeduve_sriov_vf(adev)) vcn_v2_0_start_sriov(adev);
  int r = zeduve_ring_test_helper(ring);
  if (!r) {
    // The decode test returns 0 on a virtual function without running anything, so the ring is
    // marked not ready here. This has to follow the test helper, which maintains the same flag.
    if (zeduve_sriov_vf(adev)) ring->sched.ready = false;
    for (u32 i = 0; i < adev->vcn.num_enc_rings; ++i) {
      r = zeduve_ring_test_helper(in.ring_enc(i));
      if (r) break;
    }
  }
  if (!r)
    DRM_INFO("VCN decode and encode initialized successfully(under %s).\n",
             zeduve_vcn_dpg_supported(adev) ? "DPG Mode" : "SPG Mode");
  return r;
}

int vcn_v2_0_hw_fini(zeduve_device* adev) {
  // Waits for a running idle handler to finish, so that it cannot change the power state while the
  // block is being shut down.
  cancel_delayed_work_sync(&adev->vcn.idle_work);
  // Under DPG the gate request is made every time and is dropped by set_powergating_state if the
  // block is already gated. Without DPG the cached state is tested first, so the status register
  // of a gated block is not read.
  if (zeduve_vcn_dpg_supported(adev) ||
      (adev->vcn.cur_state != DOV_PG_STATE_GATE && rd(adev, vcn2_mmUVD_STATUS)))
    (void)vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE);
  return 0;
}

// The hardware is stopped before zeduve_vcn_suspend runs; resume goes in the opposite order.
int vcn_v2_0_suspend(zeduve_device* adev) {
  int r = vcn_v2_0_hw_fini(adev);
  if (r) return r;
  return zeduve_vcn_suspend(adev);
}

int vcn_v2_0_resume(zeduve_device* adev) {
  int r = zeduve_vcn_resume(adev);
  if (r) return r;
  return vcn_v2_0_hw_init(adev);
}

bool vcn_v2_0_is_idle(zeduve_device* adev) { return rd(adev, vcn2_mmUVD_STATUS) == UVD_STATUS__IDLE; }

int vcn_v2_0_wait_for_idle(zeduve_device* adev) {
  // Waits for bit 1 alone, a weaker condition than is_idle: a status of 6 satisfies this wait but
  // not is_idle.
  return wait(adev, vcn2_mmUVD_STATUS, "mmUVD_STATUS", UVD_STATUS__IDLE, UVD_STATUS__IDLE);
}

int vcn_v2_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  if (state == DOV_CG_STATE_GATE) {
    // Gating is refused with -EBUSY while the engine is working; ungating has no such condition.
    if (!vcn_v2_0_is_idle(adev)) return -EBUSY;
    vcn_v2_0_enable_clock_gating(adev);
  } else {
    vcn_v2_0_disable_clock_gating(adev);
  }
  return 0;
}

// Switches the block between running and gated and picks the DPG or the static program. cur_state
// caches the last state reached, so a repeated request returns 0 without touching the hardware.
int vcn_v2_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  zeduve_vcn& vcn = adev->vcn;
  if (zeduve_sriov_vf(adev)) {
    // A virtual function does not gate the block itself, so the state is pinned to ungated.
    vcn.cur_state = DOV_PG_STATE_UNGATE;
    return 0;
  }
  if (state == vcn.cur_state) return 0;
  int r;
  if (state == DOV_PG_STATE_GATE) {
    r = zeduve_vcn_dpg_supported(adev) ? vcn_v2_0_stop_dpg_mode(adev) : vcn_v2_0_stop(adev);
    // Power management is told after the engine has stopped, and in the other branch before it
    // starts, so the engine does not run without its clocks having been requested.
    if (!r && adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, false);
  } else {
    if (adev->dpm_enabled) zeduve_dpm_enable_uvd(adev, true);
    r = zeduve_vcn_dpg_supported(adev) ? vcn_v2_0_start_dpg_mode(adev, vcn.indirect_sram) : vcn_v2_0_start(adev);
  }
  // The state changes only on success, so a request that failed is tried again the next time
  // instead of being taken as done.
  if (!r) vcn.cur_state = state;
  return r;
}

// --- start and stop programs ---------------------------------------------------------------

void vcn_v2_0_enable_clock_gating(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return;
  // Bit 0 follows the MGCG flag: it is set here if clock gating is supported and otherwise left as
  // read. disable_clock_gating clears it in that case.
  u32 v = rd(adev, vcn2_mmUVD_CGC_CTRL);
  if (mgcg(adev)) v |= 1;
  wr(adev, vcn2_mmUVD_CGC_CTRL, v | 0x104);
  // Sets bits 11 to 30. The mask 0x800007FF in disable_clock_gating is the exact complement and
  // clears the same bits, so the two must be changed together.
  rmw(adev, vcn2_mmUVD_CGC_CTRL, ~0u, 0x7FFFF800);
  rmw(adev, vcn2_mmUVD_SUVD_CGC_CTRL, ~0u, 0x3FF);
}

void vcn_v2_0_disable_clock_gating(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return;
  u32 v = rd(adev, vcn2_mmUVD_CGC_CTRL);
  v = mgcg(adev) ? v | 1 : v & ~1u;
  wr(adev, vcn2_mmUVD_CGC_CTRL, v | 0x104);
  // Clears the low 20 bits and keeps the rest.
  rmw(adev, vcn2_mmUVD_CGC_GATE, 0xFFF00000, 0);
  rmw(adev, vcn2_mmUVD_CGC_CTRL, 0x800007FF, 0);
  rmw(adev, vcn2_mmUVD_SUVD_CGC_GATE, ~0u, 0x1FEFFFF);
  rmw(adev, vcn2_mmUVD_SUVD_CGC_CTRL, ~0x3FFu, 0);
}

void vcn_v2_0_enable_static_power_gating(zeduve_device* adev) {
  // Does nothing on a virtual function or without VCN power gating support. stop() ends with this
  // call, and the DPG start begins with it.
  if (zeduve_sriov_vf(adev) || !pg(adev)) return;
  rmw(adev, vcn2_mmUVD_POWER_STATUS, ~3u, 1);
  // The status register is expected to settle at the value written here. A timeout is ignored, so
  // the caller continues either way.
  wr(adev, vcn2_mmUVD_PGFSM_CONFIG, 0xAAAAA);
  (void)wait(adev, vcn2_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0xAAAAA, 0xFFFFF);
}

namespace {

// The VCPU's memory windows of the SPG start (register writes).
void program_windows(zeduve_device* adev) {
  // Lays out four windows: firmware, stack, context and the uncached shared area. With the PSP the
  // firmware lives elsewhere and the stack starts at in.gpu_addr. Without it the firmware occupies
  // the front of the buffer and pushes the others back: a window of 0x64000 puts the stack at
  // gpu_addr + 0x64000 and the context ZEDUVE_VCN_STACK_SIZE later. The DPG and MMSCH programs
  // repeat this layout and must agree with it.
  zeduve_vcn_inst& in = inst0(adev);
  // The extra 4 bytes can cost a page: a file of 4092 bytes needs 4096, one of 4093 already 8192.
  const u32 size = fw_window(adev);
  u32 offset;
  if (psp_loads(adev)) {
    const u64 t = tmr_addr(adev, ZEDUVE_UCODE_ID_VCN);
    wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(t));
    wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(t));
    wr(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET0, 0);
    offset = 0;
  } else {
    wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(in.gpu_addr));
    wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(in.gpu_addr));
    wr(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET0, 0x20);
    offset = size;
  }
  wr(adev, vcn2_mmUVD_VCPU_CACHE_SIZE0, size);
  wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, lo(in.gpu_addr + offset));
  wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, hi(in.gpu_addr + offset));
  wr(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET1, 0);
  wr(adev, vcn2_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE);
  wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
  wr(adev, vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
  wr(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET2, 0);
  wr(adev, vcn2_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE);
  wr(adev, vcn2_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW, lo(in.fw_shared_gpu_addr));
  wr(adev, vcn2_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, hi(in.fw_shared_gpu_addr));
  wr(adev, vcn2_mmUVD_VCPU_NONCACHE_OFFSET0, 0);
  wr(adev, vcn2_mmUVD_VCPU_NONCACHE_SIZE0, 0x1000);
  wr(adev, vcn2_mmUVD_GFX10_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
}

void dpg(zeduve_device* adev, u32 off, u32 v, bool indirect) {
  // With `indirect` the write is collected in the SRAM image that start_dpg_mode later hands to
  // the PSP; otherwise it goes out through the LMA data and control registers passed here.
  zeduve_vcn_dpg_write(adev, 0, R(adev, off), v, 0, indirect, R(adev, vcn2_mmUVD_DPG_LMA_DATA),
                       R(adev, vcn2_mmUVD_DPG_LMA_CTL));
}

// Programs one encode ring's registers from its pointers (set 0 first when reset).
void program_enc(zeduve_device* adev, u32 i, bool reset) {
  // Ring 0 uses the general purpose queue mode and the first register set, ring 1 the low latency
  // queue mode and the second. The static start passes reset = false and keeps the software write
  // pointer; the DPG pause passes true and restarts the ring at 0.
  zeduve_ring* ring = inst0(adev).ring_enc(i);
  u8& mode = i ? shared(adev)->multi_queue.encode_lowlatency_queue_mode
               : shared(adev)->multi_queue.encode_generalpurpose_queue_mode;
  // The flag tells the firmware that the queue's registers are being changed; it stays set until
  // the last of them is written.
  mode |= FW_QUEUE_RING_RESET;
  if (reset) ring->wptr = 0;
  const u32 base_lo = i ? vcn2_mmUVD_RB_BASE_LO2 : vcn2_mmUVD_RB_BASE_LO;
  const u32 base_hi = i ? vcn2_mmUVD_RB_BASE_HI2 : vcn2_mmUVD_RB_BASE_HI;
  const u32 size = i ? vcn2_mmUVD_RB_SIZE2 : vcn2_mmUVD_RB_SIZE;
  const u32 rptr = i ? vcn2_mmUVD_RB_RPTR2 : vcn2_mmUVD_RB_RPTR;
  const u32 wptr = i ? vcn2_mmUVD_RB_WPTR2 : vcn2_mmUVD_RB_WPTR;
  if (reset) {
    wr(adev, base_lo, lo(ring->gpu_addr));
    wr(adev, base_hi, hi(ring->gpu_addr));
    // The encode size register takes dwords, so a 4096-byte ring is 1024. The decode ring encodes
    // its size as a logarithm in the control word instead.
    wr(adev, size, ring->ring_size / 4);
    wr(adev, rptr, 0);
    wr(adev, wptr, 0);
  } else {
    // Both pointers get the same value, so the ring starts out empty and old contents are not
    // executed again.
    wr(adev, rptr, lo(ring->wptr));
    wr(adev, wptr, lo(ring->wptr));
    wr(adev, base_lo, lo(ring->gpu_addr));
    wr(adev, base_hi, hi(ring->gpu_addr));
    wr(adev, size, ring->ring_size / 4);
  }
  mode &= static_cast<u8>(~FW_QUEUE_RING_RESET);
}

}  // namespace

int vcn_v2_0_start(zeduve_device* adev) {
  // Static start: power up, configure with the master interrupt off, release the VCPU, wait for it
  // to report, then program the rings. It sleeps while polling, so it needs a context that may
  // sleep.
  zeduve_vcn_inst& in = inst0(adev);
  if (pg(adev)) {
    // The power domain has to be up before the registers below are written. The expected status
    // depends on whether power gating is in use.
    wr(adev, vcn2_mmUVD_PGFSM_CONFIG, 0xAAAA5);
    (void)wait(adev, vcn2_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0xAAAA0, 0xFFFFF);
  } else {
    wr(adev, vcn2_mmUVD_PGFSM_CONFIG, 0x55555);
    (void)wait(adev, vcn2_mmUVD_PGFSM_STATUS, "mmUVD_PGFSM_STATUS", 0, 0xFFFFF);
  }
  rmw(adev, vcn2_mmUVD_POWER_STATUS, ~0x103u, pg(adev) ? 0x102 : 0);
  // Marks the engine busy for the length of the start; the bit is cleared once the VCPU has
  // answered.
  rmw(adev, vcn2_mmUVD_STATUS, ~0u, UVD_STATUS__UVD_BUSY);
  vcn_v2_0_disable_clock_gating(adev);
  rmw(adev, vcn2_mmUVD_VCPU_CNTL, ~0u, 0x200);
  rmw(adev, vcn2_mmUVD_MASTINT_EN, ~2u, 0);
  rmw(adev, vcn2_mmUVD_LMI_CTRL, ~0u, 0x203100);
  rmw(adev, vcn2_mmUVD_MPC_CNTL, ~0x38u, 0x10);
  wr(adev, vcn2_mmUVD_MPC_SET_MUXA0, 0x40C2040);
  wr(adev, vcn2_mmUVD_MPC_SET_MUXB0, 0x40C2040);
  wr(adev, vcn2_mmUVD_MPC_SET_MUX, 0x88);
  // The windows must be in place before the next line lets the VCPU run, since it fetches its
  // firmware through them.
  program_windows(adev);
  // The value 8 is the VCPU's reset bit, the one the retry loop below pulses.
  rmw(adev, vcn2_mmUVD_SOFT_RESET, ~8u, 0);
  // Undoes bit 0x100 set by stop(), and the next line releases 0x2000 and 4, the two other resets
  // stop() asserts.
  rmw(adev, vcn2_mmUVD_LMI_CTRL2, ~0x100u, 0);
  rmw(adev, vcn2_mmUVD_SOFT_RESET, ~0x2004u, 0);
  wr(adev, vcn2_mmUVD_LMI_SWAP_CNTL, 0);

  // Each attempt polls 100 times with 10 ms sleeps, about 1 s, then pulses the VCPU reset with 20
  // ms more. Ten attempts put the worst case at a little over 10 s.
  bool up = false;
  for (int attempt = 0; attempt < 10 && !up; ++attempt) {
    for (int k = 0; k < 100; ++k) {
      if (rd(adev, vcn2_mmUVD_STATUS) & 2) {
        up = true;
        break;
      }
      msleep(10);
    }
    if (up) break;
    DRM_ERROR("VCN decode not responding, trying to reset the VCPU!!!\n");
    rmw(adev, vcn2_mmUVD_SOFT_RESET, ~0u, 8);
    msleep(10);
    rmw(adev, vcn2_mmUVD_SOFT_RESET, ~8u, 0);
    msleep(10);
  }
  if (!up) {
    DRM_ERROR("VCN decode not responding, giving up!!!\n");
    // The rings have not been programmed at this point, and set_powergating_state keeps the old
    // state on this error.
    return -1;
  }
  // Interrupts are enabled again only now that the firmware is running.
  rmw(adev, vcn2_mmUVD_MASTINT_EN, ~0u, 2);
  rmw(adev, vcn2_mmUVD_STATUS, ~UVD_STATUS__UVD_BUSY, 0);
  wr(adev, vcn2_mmUVD_LMI_RBC_RB_VMID, 0);

  zeduve_ring* ring = in.ring_dec();
  wr(adev, vcn2_mmUVD_RBC_RB_CNTL, vcn_v2_0_rb_cntl(ring->ring_size));
  shared(adev)->multi_queue.decode_queue_mode |= FW_QUEUE_RING_RESET;
  wr(adev, vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
  wr(adev, vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
  wr(adev, vcn2_mmUVD_RBC_RB_RPTR, 0);
  // The write pointer is taken from the read pointer just cleared, so hardware and driver agree on
  // an empty ring.
  ring->wptr = rd(adev, vcn2_mmUVD_RBC_RB_RPTR);
  wr(adev, vcn2_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  shared(adev)->multi_queue.decode_queue_mode &= static_cast<u8>(~FW_QUEUE_RING_RESET);
  // There are two encode register sets, so the loop is capped at 2 whatever num_enc_rings says.
  for (u32 i = 0; i < 2 && i < adev->vcn.num_enc_rings; ++i) program_enc(adev, i, false);
  return 0;
}

// Shuts down in stages: engine idle, memory interface drained, new memory traffic blocked, then
// the resets. Each wait that fails returns its error before the next stage, so the engine is not
// reset with transfers still pending.
int vcn_v2_0_stop(zeduve_device* adev) {
  // Mask 7 looks at the busy bit too, so this wait is stricter than wait_for_idle.
  int r = wait(adev, vcn2_mmUVD_STATUS, "mmUVD_STATUS", UVD_STATUS__IDLE, 7);
  if (r) return r;
  r = wait(adev, vcn2_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0xF, 0xF);
  if (r) return r;
  rmw(adev, vcn2_mmUVD_LMI_CTRL2, ~0u, 0x100);
  r = wait(adev, vcn2_mmUVD_LMI_STATUS, "mmUVD_LMI_STATUS", 0x240, 0x240);
  if (r) return r;
  // Clears the bit that start() sets in VCPU_CNTL, before the VCPU and the other units are put
  // into reset.
  rmw(adev, vcn2_mmUVD_VCPU_CNTL, ~0x200u, 0);
  rmw(adev, vcn2_mmUVD_SOFT_RESET, ~0u, 0x2000);
  rmw(adev, vcn2_mmUVD_SOFT_RESET, ~0u, 4);
  rmw(adev, vcn2_mmUVD_SOFT_RESET, ~0u, 8);
  wr(adev, vcn2_mmUVD_STATUS, 0);
  // Clock and power gating come last, because the register writes above need the block powered.
  vcn_v2_0_enable_clock_gating(adev);
  vcn_v2_0_enable_static_power_gating(adev);
  return 0;
}

// Under DPG most settings are not written directly but go through dpg(), as a program for the
// power-gating hardware. Only the decode ring is set up here; the encode rings are programmed in
// pause_dpg_mode.
int vcn_v2_0_start_dpg_mode(zeduve_device* adev, bool indirect) {
  zeduve_vcn_inst& in = inst0(adev);
  vcn_v2_0_enable_static_power_gating(adev);
  rmw(adev, vcn2_mmUVD_POWER_STATUS, ~0u, 0x104);
  // Rewinds the image cursor; without this the new program would be appended to the one from the
  // previous start.
  if (indirect) in.dpg_sram_curr_addr = static_cast<u32*>(in.dpg_sram_cpu_addr);

  const bool psp = psp_loads(adev);
  const u32 size = fw_window(adev);
  const u32 offset = psp ? 0 : size;
  // Window 0 has three cases: zero for PSP with an indirect image, the PSP's load address for PSP
  // with direct writes, and the driver's own buffer when the PSP is not used.
  const u64 win0 = psp ? (indirect ? 0 : tmr_addr(adev, ZEDUVE_UCODE_ID_VCN)) : in.gpu_addr;
  dpg(adev, vcn2_mmUVD_CGC_CTRL, 0x104 | (mgcg(adev) ? 1 : 0), indirect);
  dpg(adev, vcn2_mmUVD_CGC_GATE, 0, indirect);
  dpg(adev, vcn2_mmUVD_SUVD_CGC_GATE, 1, indirect);
  dpg(adev, vcn2_mmUVD_SUVD_CGC_CTRL, 0, indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CNTL, 0xFF20200, indirect);
  // Interrupts are off while the program runs, and its last entry switches them on again.
  dpg(adev, vcn2_mmUVD_MASTINT_EN, 0, indirect);
  dpg(adev, vcn2_mmUVD_LMI_CTRL, 0x307308, indirect);
  dpg(adev, vcn2_mmUVD_MPC_CNTL, 0x10, indirect);
  dpg(adev, vcn2_mmUVD_MPC_SET_MUXA0, 0x40C2040, indirect);
  dpg(adev, vcn2_mmUVD_MPC_SET_MUXB0, 0x40C2040, indirect);
  dpg(adev, vcn2_mmUVD_MPC_SET_MUX, 0x88, indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, lo(win0), indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, hi(win0), indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET0, psp ? 0 : 0x20, indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CACHE_SIZE0, indirect ? 0 : size, indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, indirect ? 0 : lo(in.gpu_addr + offset), indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, indirect ? 0 : hi(in.gpu_addr + offset), indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET1, 0, indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CACHE_SIZE1, ZEDUVE_VCN_STACK_SIZE, indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, lo(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE), indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, hi(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE), indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET2, 0, indirect);
  dpg(adev, vcn2_mmUVD_VCPU_CACHE_SIZE2, ZEDUVE_VCN_CONTEXT_SIZE, indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW, lo(in.fw_shared_gpu_addr), indirect);
  dpg(adev, vcn2_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, hi(in.fw_shared_gpu_addr), indirect);
  dpg(adev, vcn2_mmUVD_VCPU_NONCACHE_OFFSET0, 0, indirect);
  dpg(adev, vcn2_mmUVD_VCPU_NONCACHE_SIZE0, 0x1000, indirect);
  dpg(adev, vcn2_mmUVD_GFX10_ADDR_CONFIG, adev->gfx.config.gb_addr_config, indirect);
  dpg(adev, vcn2_mmUVD_REG_XX_MASK, 0x10, indirect);
  dpg(adev, vcn2_mmUVD_RBC_XX_IB_REG_CHECK, 3, indirect);
  dpg(adev, vcn2_mmUVD_SOFT_RESET, 0, indirect);
  dpg(adev, vcn2_mmUVD_LMI_CTRL2, 0x3E0000, indirect);
  dpg(adev, vcn2_mmUVD_MASTINT_EN, 2, indirect);
  // The image is handed over after its last entry has been added, as its length is taken from what
  // was collected so far. The result is not checked.
  if (indirect)
    (void)psp_update_vcn_sram(adev, 0, in.dpg_sram_gpu_addr, static_cast<int>(zeduve_vcn_dpg_sram_bytes(adev, 0)));

  zeduve_ring* ring = in.ring_dec();
  wr(adev, vcn2_mmUVD_RBC_RB_CNTL, vcn_v2_0_rb_cntl(ring->ring_size));
  // Bit 31 is held while the decode ring registers change and is dropped at the end; the pause
  // path brackets its ring programming in the same way.
  rmw(adev, vcn2_mmUVD_POWER_STATUS, ~0u, 0x80000000u);
  shared(adev)->multi_queue.decode_queue_mode |= FW_QUEUE_RING_RESET;
  wr(adev, vcn2_mmUVD_RBC_RB_WPTR_CNTL, 0);
  wr(adev, vcn2_mmUVD_RBC_RB_RPTR_ADDR, hi(ring->gpu_addr) >> 2);
  wr(adev, vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, lo(ring->gpu_addr));
  wr(adev, vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, hi(ring->gpu_addr));
  wr(adev, vcn2_mmUVD_RBC_RB_RPTR, 0);
  // Resets the write pointer copy to match the empty ring; otherwise a later pause would restore a
  // pointer from before this start.
  wr(adev, vcn2_mmUVD_SCRATCH2, 0);
  ring->wptr = rd(adev, vcn2_mmUVD_RBC_RB_RPTR);
  wr(adev, vcn2_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  shared(adev)->multi_queue.decode_queue_mode &= static_cast<u8>(~FW_QUEUE_RING_RESET);
  rmw(adev, vcn2_mmUVD_POWER_STATUS, ~0x80000000u, 0);
  return 0;
}

// Lets the rings run dry: for the two encode rings and the decode ring the write pointer is
// sampled and the read pointer awaited at that value. Timeouts are ignored and the function
// returns 0 regardless.
int vcn_v2_0_stop_dpg_mode(zeduve_device* adev) {
  (void)wait(adev, vcn2_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  u32 tmp = rd(adev, vcn2_mmUVD_RB_WPTR);
  (void)wait(adev, vcn2_mmUVD_RB_RPTR, "mmUVD_RB_RPTR", tmp, 0xFFFFFFFF);
  tmp = rd(adev, vcn2_mmUVD_RB_WPTR2);
  (void)wait(adev, vcn2_mmUVD_RB_RPTR2, "mmUVD_RB_RPTR2", tmp, 0xFFFFFFFF);
  // Bit 31 is not part of the position, and the read pointer would never match with it set.
  tmp = rd(adev, vcn2_mmUVD_RBC_RB_WPTR) & 0x7FFFFFFF;
  (void)wait(adev, vcn2_mmUVD_RBC_RB_RPTR, "mmUVD_RBC_RB_RPTR", tmp, 0xFFFFFFFF);
  (void)wait(adev, vcn2_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3);
  // Clears bit 2, which start_dpg_mode set as part of 0x104.
  rmw(adev, vcn2_mmUVD_POWER_STATUS, ~4u, 0);
  return 0;
}

// --- DPG pause and the virtual-function start ------------------------------------------------

int vcn_v2_0_pause_dpg_mode(zeduve_device* adev, int inst_idx, dpg_pause_state* new_state) {
  zeduve_vcn_inst& in = adev->vcn.inst[inst_idx];
  // Requests are compared with the last recorded state, so asking for the current one costs no
  // register access.
  if (in.pause_state.fw_based == new_state->fw_based) return 0;
  DRM_DEBUG("dpg pause state changed %d -> %d", in.pause_state.fw_based, new_state->fw_based);
  // Bit 3 is the acknowledgement awaited below and bit 2 the request; the acknowledgement is left
  // out of what is written back.
  const u32 reg = rd(adev, vcn2_mmUVD_DPG_PAUSE) & ~8u;
  if (new_state->fw_based == VCN_DPG_STATE__PAUSE) {
    if (!wait(adev, vcn2_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 1, 3)) {
      wr(adev, vcn2_mmUVD_DPG_PAUSE, reg | 4);
      (void)wait(adev, vcn2_mmUVD_DPG_PAUSE, "mmUVD_DPG_PAUSE", 8, 8);
      rmw(adev, vcn2_mmUVD_POWER_STATUS, ~0u, 0x80000000u);
      // The encode rings restart from position 0 with their registers written anew, which is where
      // they get programmed at all in DPG mode.
      for (u32 i = 0; i < 2 && i < adev->vcn.num_enc_rings; ++i) program_enc(adev, i, true);
      shared(adev)->multi_queue.decode_queue_mode |= FW_QUEUE_RING_RESET;
      // Restores the decode write pointer from the copy set_wptr keeps in SCRATCH2, without its
      // marker bit.
      wr(adev, vcn2_mmUVD_RBC_RB_WPTR, rd(adev, vcn2_mmUVD_SCRATCH2) & 0x7FFFFFFF);
      shared(adev)->multi_queue.decode_queue_mode &= static_cast<u8>(~FW_QUEUE_RING_RESET);
      rmw(adev, vcn2_mmUVD_POWER_STATUS, ~0x80000000u, 0);
      (void)wait(adev, vcn2_mmUVD_POWER_STATUS, "mmUVD_POWER_STATUS", 2, 3);
    }
  } else {
    // Resuming only withdraws the request; there is no acknowledgement to wait for in this
    // direction.
    wr(adev, vcn2_mmUVD_DPG_PAUSE, reg & ~4u);
  }
  in.pause_state.fw_based = new_state->fw_based;
  return 0;
}

namespace {

// Hands the init table to the scheduler and waits for its answer, polling 1000 times at 10 us,
// about 10 ms. The function returns nothing: a missing answer shows up only in the log.
void vcn_v2_0_start_mmsch(zeduve_device* adev) {
  const auto* h = static_cast<const mmsch_v2_0_init_header*>(adev->virt.mm_table_cpu_addr);
  const u32 len = h->header_size + h->vcn_table_size;
  const u64 addr = adev->virt.mm_table_gpu_addr;
  WREG32(R0(adev, vcn2_mmMMSCH_VF_CTX_ADDR_LO), lo(addr));
  WREG32(R0(adev, vcn2_mmMMSCH_VF_CTX_ADDR_HI), hi(addr));
  WREG32(R0(adev, vcn2_mmMMSCH_VF_VMID), RREG32(R0(adev, vcn2_mmMMSCH_VF_VMID)) & ~0x1Fu);
  WREG32(R0(adev, vcn2_mmMMSCH_VF_CTX_SIZE), len);
  // Cleared before the request is posted, so an answer to an earlier one cannot end the poll.
  WREG32(R0(adev, vcn2_mmMMSCH_VF_MAILBOX_RESP), 0);
  zeduve_ring* dec = inst0(adev).ring_dec();
  // The table describes empty rings, so the software pointers and their doorbell copies are zeroed
  // before the scheduler starts the engine. This also covers a reused table.
  dec->wptr = 0;
  dec->wptr_old = 0;
  dec->funcs->set_wptr(dec);
  zeduve_ring* enc = inst0(adev).ring_enc(0);
  enc->wptr = 0;
  enc->wptr_old = 0;
  enc->funcs->set_wptr(enc);
  // Posting the mailbox is the trigger, so the table address, its size and the ring pointers must
  // all be in place before it.
  WREG32(R0(adev, vcn2_mmMMSCH_VF_MAILBOX_HOST), 0x10000001);
  u32 resp = 0;
  for (int i = 0; i < 1000; ++i) {
    resp = RREG32(R0(adev, vcn2_mmMMSCH_VF_MAILBOX_RESP));
    // Both bits of 0x10000002 have to be set; other bits in the response are ignored.
    if ((resp & 0x10000002) == 0x10000002) return;
    udelay(10);
  }
  DRM_ERROR("failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 0x%08x\n", resp);
}

}  // namespace

// Describes the start as a table of register writes for the scheduler to carry out, instead of
// doing them from here. Returns 0 once the table is handed over, even if the scheduler does not
// answer.
int vcn_v2_0_start_sriov(zeduve_device* adev) {
  u32* t = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
  if (!t) return -EINVAL;
  auto* h = reinterpret_cast<mmsch_v2_0_init_header*>(t);
  // A table built at the first hardware init is handed over again as it is.
  if (h->vcn_table_offset == 0 && h->vcn_table_size == 0) {
    zeduve_vcn_inst& in = inst0(adev);
    h->version = MMSCH_VERSION_2_0;
    h->header_size = MMSCH_V2_0_HEADER_DWORDS;
    // The register table begins directly behind the header. Offsets and sizes count dwords, as
    // does the writer's cursor.
    h->vcn_table_offset = MMSCH_V2_0_HEADER_DWORDS;
    const u32 size = fw_window(adev);
    const bool psp = psp_loads(adev);
    const u32 offset = psp ? 0 : size;
    const u64 win0 = psp ? tmr_addr(adev, ZEDUVE_UCODE_ID_VCN) : in.gpu_addr;
    mmsch_v1_0_writer w{t, h->vcn_table_offset, h->vcn_table_offset, false};
    w.rmw(R(adev, vcn2_mmUVD_STATUS), 4, 0xFFFFFFFF);
    w.write(R(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW), lo(win0));
    w.write(R(adev, vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH), hi(win0));
    w.write(R(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET0), 0);
    w.write(R(adev, vcn2_mmUVD_VCPU_CACHE_SIZE0), size);
    w.write(R(adev, vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW), lo(in.gpu_addr + offset));
    w.write(R(adev, vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH), hi(in.gpu_addr + offset));
    w.write(R(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET1), 0);
    w.write(R(adev, vcn2_mmUVD_VCPU_CACHE_SIZE1), ZEDUVE_VCN_STACK_SIZE);
    w.write(R(adev, vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW), lo(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
    w.write(R(adev, vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH), hi(in.gpu_addr + offset + ZEDUVE_VCN_STACK_SIZE));
    w.write(R(adev, vcn2_mmUVD_VCPU_CACHE_OFFSET2), 0);
    w.write(R(adev, vcn2_mmUVD_VCPU_CACHE_SIZE2), ZEDUVE_VCN_CONTEXT_SIZE);
    // Each pass writes the first encode register set, which is enough because a virtual function
    // has one encode ring.
    for (u32 i = 0; i < adev->vcn.num_enc_rings; ++i) {
      zeduve_ring* ring = in.ring_enc(i);
      ring->wptr = 0;
      w.write(R(adev, vcn2_mmUVD_RB_BASE_LO), lo(ring->gpu_addr));
      w.write(R(adev, vcn2_mmUVD_RB_BASE_HI), hi(ring->gpu_addr));
      w.write(R(adev, vcn2_mmUVD_RB_SIZE), ring->ring_size / 4);
    }
    zeduve_ring* ring = in.ring_dec();
    ring->wptr = 0;
    w.write(R(adev, vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW), lo(ring->gpu_addr));
    w.write(R(adev, vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH), hi(ring->gpu_addr));
    w.write(R(adev, vcn2_mmUVD_RBC_RB_CNTL), vcn_v2_0_rb_cntl(ring->ring_size));
    w.end();
    // Recorded after the end marker, so it covers the whole table. A nonzero size is also what
    // makes the next call skip the building.
    h->vcn_table_size = w.size();
  }
  vcn_v2_0_start_mmsch(adev);
  return 0;
}

namespace {
// Entry points the device core calls for this block; the power and clock gating ones are also
// where the start and stop programs are reached from.
constexpr zeduve_ip_funcs vcn_v2_0_ip_funcs = {
    .name = "vcn_v2_0",
    .early_init = vcn_v2_0_early_init,
    .sw_init = vcn_v2_0_sw_init,
    .sw_fini = vcn_v2_0_sw_fini,
    .hw_init = vcn_v2_0_hw_init,
    .hw_fini = vcn_v2_0_hw_fini,
    .suspend = vcn_v2_0_suspend,
    .resume = vcn_v2_0_resume,
    .is_idle = vcn_v2_0_is_idle,
    .wait_for_idle = vcn_v2_0_wait_for_idle,
    .set_clockgating_state = vcn_v2_0_set_clockgating_state,
    .set_powergating_state = vcn_v2_0_set_powergating_state,
};
}  // namespace

constexpr zeduve_ip_block_version vcn_v2_0_ip_block = {DOV_IP_BLOCK_TYPE_VCN, 2, 0, 0, &vcn_v2_0_ip_funcs};

}  // namespace orv

// UVD 7.0, the video decoder of the first SOC15 chips: one instance (two on
// ZEDA20), each with a VM-mode decode ring and two encode rings; on a
// virtual function its start program goes to the host's multimedia
// scheduler as an MMSCH v1.0 command list.  Also the MMSCH handshake that
// VCE 4.0 shares.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {
namespace r = regs::uvd;

// Indexed by instance, and used both when sw_init registers the interrupts and when
// process_interrupt maps a client id back to an instance, so the two stay in step.
constexpr u32 kClient[2] = {16, 14};   // interrupt client of instance 0 and 1
// Each encode packet starts with one of these words, followed by its operands. The decode ring has
// no such command words: it takes pairs of register and value, see pkt().
constexpr u32 HEVC_ENC_CMD_NO_OP = 0x0, HEVC_ENC_CMD_END = 0x1, HEVC_ENC_CMD_FENCE = 0x3, HEVC_ENC_CMD_TRAP = 0x4,
              HEVC_ENC_CMD_IB_VM = 0x102, HEVC_ENC_CMD_REG_WRITE = 0x109, HEVC_ENC_CMD_REG_WAIT = 0x10A;

// Register offsets are relative to segment 1 of the instance's window. Without a table the base is
// 0, and reg() then returns the bare offset.
u32 base(zeduve_device* adev, u32 inst) {
  const u32* b = adev->reg_offset[UVD_HWIP][inst];
  return b ? b[1] : 0;
}
u32 reg(zeduve_device* adev, u32 inst, u32 off) { return base(adev, inst) + off; }

// The block accessor: through the RLC's virtual-function slots when there
// are any, else plain.
u32 brd(zeduve_device* adev, u32 inst, u32 off) {
  u32 v;
  // v is filled in only when the RLC helper reports that it handled the read, so it must not be
  // used on the fall-through path below.
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg(adev, inst, off), 0, UVD_HWIP, &v)) return v;
  return zeduve_device_read_reg(adev, reg(adev, inst, off), 0);
}
void bwr(zeduve_device* adev, u32 inst, u32 off, u32 v) {
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg(adev, inst, off), v, 0, UVD_HWIP)) return;
  zeduve_device_write_reg(adev, reg(adev, inst, off), v, 0);
}
// The plain accessor of the masked updates.
void set_bits(zeduve_device* adev, u32 inst, u32 off, u32 bits) {
  // A read and a separate write, so two updates of the same register must not overlap. The users
  // are uvd_v7_0_start and uvd_v7_0_stop, which hw_init and hw_fini run only when the device is
  // not a virtual function.
  const u32 a = reg(adev, inst, off);
  zeduve_device_write_reg(adev, a, zeduve_device_read_reg(adev, a, 0) | bits, 0);
}
void clear_bits(zeduve_device* adev, u32 inst, u32 off, u32 bits) {
  const u32 a = reg(adev, inst, off);
  zeduve_device_write_reg(adev, a, zeduve_device_read_reg(adev, a, 0) & ~bits, 0);
}

// One decode packet is two dwords: the register's absolute offset, cut to 16 bits, then the value.
// The instance comes from ring->me. The dword counts elsewhere (emit_ib_size, ring allocations,
// even NOP counts) rest on this pair layout.
void pkt(zeduve_ring* ring, u32 off, u32 v) {
  zeduve_ring_write(ring, reg(ring->adev, ring->me, off) & 0xFFFF);
  zeduve_ring_write(ring, v);
}

bool psp(const zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
u64 tmr(const zeduve_device* adev, u32 id) {
  const zeduve_firmware_info& f = adev->firmware.ucode[id];
  // The high half is widened to 64 bits before the shift; as a u32 it could not be shifted by 32.
  return u64{f.tmr_mc_addr_hi} << 32 | f.tmr_mc_addr_lo;
}
// Absent instances keep their index instead of being squeezed out, which is why the loops over
// num_uvd_inst ask this before touching an instance.
bool present(const zeduve_device* adev, u32 i) { return zeduve_uvd_inst_present(adev, i); }
const zeduve_firmware_header_common* hdr(const zeduve_device* adev) {
  // Needs uvd.fw to be loaded already.
  return reinterpret_cast<const zeduve_firmware_header_common*>(adev->uvd.fw->data);
}

// --- decode ring ---------------------------------------------------------------------------

u64 uvd_v7_0_ring_get_rptr(zeduve_ring* ring) { return brd(ring->adev, ring->me, r::RBC_RB_RPTR); }
u64 uvd_v7_0_ring_get_wptr(zeduve_ring* ring) { return brd(ring->adev, ring->me, r::RBC_RB_WPTR); }
void uvd_v7_0_ring_set_wptr(zeduve_ring* ring) {
  bwr(ring->adev, ring->me, r::RBC_RB_WPTR, static_cast<u32>(ring->wptr));
}

// Four pairs, so 8 dwords, which is the emit_ib_size of the decode ring table. Without a job the
// IB runs under VMID 0.
void uvd_v7_0_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  pkt(ring, r::LMI_RBC_IB_VMID, job ? job->vmid : 0);
  pkt(ring, r::LMI_RBC_IB_64BIT_BAR_LOW, static_cast<u32>(ib->gpu_addr));
  pkt(ring, r::LMI_RBC_IB_64BIT_BAR_HIGH, static_cast<u32>(ib->gpu_addr >> 32));
  pkt(ring, r::RBC_IB_SIZE, ib->length_dw);
}

// Writes seven pairs, 14 dwords. The data registers are loaded before each command, since the
// command works on what they hold. Only the low 32 bits of seq are written, hence the warning on a
// 64-bit fence, and the address keeps 40 bits: 32 in DATA0 and 8 in DATA1.
void uvd_v7_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  pkt(ring, r::CONTEXT_ID, static_cast<u32>(seq));
  pkt(ring, r::GPCOM_VCPU_DATA0, static_cast<u32>(addr));
  pkt(ring, r::GPCOM_VCPU_DATA1, static_cast<u32>(addr >> 32) & 0xFF);
  pkt(ring, r::GPCOM_VCPU_CMD, 0);
  pkt(ring, r::GPCOM_VCPU_DATA0, 0);
  pkt(ring, r::GPCOM_VCPU_DATA1, 0);
  pkt(ring, r::GPCOM_VCPU_CMD, 2);
}

// rg is a dword index and the VCPU command wants a byte offset, so register 0x100 is passed as
// 0x400. The command goes last, after its operands.
void uvd_v7_0_ring_emit_wreg(zeduve_ring* ring, u32 rg, u32 val) {
  pkt(ring, r::GPCOM_VCPU_DATA0, rg << 2);
  pkt(ring, r::GPCOM_VCPU_DATA1, val);
  pkt(ring, r::GPCOM_VCPU_CMD, 8);
}

// Same scheme as emit_wreg with a mask added: the ring stalls until the register, under mask,
// equals val. Four pairs, 8 dwords.
void uvd_v7_0_ring_emit_reg_wait(zeduve_ring* ring, u32 rg, u32 val, u32 mask) {
  pkt(ring, r::GPCOM_VCPU_DATA0, rg << 2);
  pkt(ring, r::GPCOM_VCPU_DATA1, val);
  pkt(ring, r::GPCOM_VCPU_MASK, mask);
  pkt(ring, r::GPCOM_VCPU_CMD, 12);
}

// Lets the memory controller code put its flush into this ring and returns the page directory
// value that the caller then waits for. With no such callback nothing is emitted and pd comes back
// unchanged.
u64 flush_tlb(zeduve_ring* ring, u32 vmid, u64 pd) {
  zeduve_device* adev = ring->adev;
  if (adev->gmc.funcs && adev->gmc.funcs->emit_flush_gpu_tlb) return adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd);
  return pd;
}
// The per-VMID page table base registers lie ctx_addr_stride apart: with a stride of 2, VMID 3 is
// found 6 registers after the one of VMID 0. The hub is the one named in the ring's function
// table.
u32 ptb_reg(zeduve_ring* ring, u32 vmid) {
  const zeduve_vmhub& hub = ring->adev->vmhub[ring->funcs->vmhub];
  return hub.ctx0_pt_base_lo + vmid * hub.ctx_addr_stride;
}

// After the flush packets, the ring waits until the low half of the VMID's page table base reads
// back as written. This keeps the IB that follows from running on the old page tables.
void uvd_v7_0_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd) {
  const u64 v = flush_tlb(ring, vmid, pd);
  uvd_v7_0_ring_emit_reg_wait(ring, ptb_reg(ring, vmid), static_cast<u32>(v), 0xFFFFFFFF);
}

void uvd_v7_0_ring_emit_hdp_flush(zeduve_ring*) {}

void uvd_v7_0_ring_insert_nop(zeduve_ring* ring, u32 count) {
  // A NOP here is a whole register pair, so both the position and the count have to be even. Six
  // dwords become three pairs; an odd count of 5 would warn and emit only four dwords.
  WARN_ON((ring->wptr & 1) || (count & 1));
  for (u32 i = 0; i < count / 2; ++i) pkt(ring, r::NO_OP, 0);
}

int uvd_v7_0_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Seeded with a different value first, so that a 0xDEADBEEF left by an earlier test cannot pass
  // for a fresh one. The ring must then overwrite it, which shows that packets are fetched and
  // executed.
  bwr(adev, ring->me, r::CONTEXT_ID, 0xCAFEDEAD);
  int ret = zeduve_ring_alloc(ring, 3);
  if (ret) return ret;
  pkt(ring, r::CONTEXT_ID, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // One microsecond per round, so adev->usec_timeout is roughly the longest wait in microseconds.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (brd(adev, ring->me, r::CONTEXT_ID) == 0xDEADBEEF) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Five pairs make 10 dwords, exactly what hw_init reserves for this call; adding a packet here
// means raising that number too.
void dec_emit_semaphore_setup(zeduve_ring* ring) {
  pkt(ring, r::SEMA_WAIT_FAULT_TIMEOUT_CNTL, 0xFFFFF);
  pkt(ring, r::SEMA_WAIT_INCOMPLETE_TIMEOUT_CNTL, 0xFFFFF);
  pkt(ring, r::SEMA_SIGNAL_INCOMPLETE_TIMEOUT_CNTL, 0xFFFFF);
  pkt(ring, r::SEMA_TIMEOUT_STATUS, 8);
  pkt(ring, r::SEMA_CNTL, 3);
}

// --- encode ring -------------------------------------------------------------------------

bool enc0(zeduve_ring* ring) { return ring == &ring->adev->uvd.inst[ring->me].ring_enc[0]; }

u64 uvd_v7_0_enc_ring_get_rptr(zeduve_ring* ring) {
  // The two encode rings have separate register sets, told apart by the ring's address inside
  // uvd.inst[me]. Any ring other than ring_enc[0] is therefore treated as the second one.
  return brd(ring->adev, ring->me, enc0(ring) ? r::RB_RPTR : r::RB_RPTR2);
}
u64 uvd_v7_0_enc_ring_get_wptr(zeduve_ring* ring) {
  // With a doorbell the write pointer lives in the writeback slot that set_wptr fills, and the
  // register is not consulted.
  if (ring->use_doorbell) return ring->adev->wb.wb[ring->wptr_offs];
  return brd(ring->adev, ring->me, enc0(ring) ? r::RB_WPTR : r::RB_WPTR2);
}
void uvd_v7_0_enc_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    // The memory copy is updated before the doorbell is rung, so whoever reacts to the doorbell
    // finds the new pointer there.
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, static_cast<u32>(ring->wptr));
    return;
  }
  bwr(adev, ring->me, enc0(ring) ? r::RB_WPTR : r::RB_WPTR2, static_cast<u32>(ring->wptr));
}

// Five dwords, matching emit_ib_size in the encode ring table. As on the decode ring, a missing
// job means VMID 0.
void uvd_v7_0_enc_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, HEVC_ENC_CMD_IB_VM);
  zeduve_ring_write(ring, job ? job->vmid : 0);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
}

// The trap follows the fence write, so by the time the interrupt leads to zeduve_fence_process the
// sequence number has been issued. Here the whole upper address half is passed, where the decode
// ring keeps 8 bits of it.
void uvd_v7_0_enc_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  zeduve_ring_write(ring, HEVC_ENC_CMD_FENCE);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, HEVC_ENC_CMD_TRAP);
}

void uvd_v7_0_enc_ring_insert_end(zeduve_ring* ring) { zeduve_ring_write(ring, HEVC_ENC_CMD_END); }

void uvd_v7_0_enc_ring_emit_wreg(zeduve_ring* ring, u32 rg, u32 val) {
  zeduve_ring_write(ring, HEVC_ENC_CMD_REG_WRITE);
  zeduve_ring_write(ring, rg << 2);
  zeduve_ring_write(ring, val);
}

void uvd_v7_0_enc_ring_emit_reg_wait(zeduve_ring* ring, u32 rg, u32 val, u32 mask) {
  zeduve_ring_write(ring, HEVC_ENC_CMD_REG_WAIT);
  zeduve_ring_write(ring, rg << 2);
  // The mask goes before the value, the reverse of both the parameter order and the decode ring's
  // version.
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, val);
}

// Same flush and wait as on the decode ring, expressed in encode commands.
void uvd_v7_0_enc_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd) {
  const u64 v = flush_tlb(ring, vmid, pd);
  uvd_v7_0_enc_ring_emit_reg_wait(ring, ptb_reg(ring, vmid), static_cast<u32>(v), 0xFFFFFFFF);
}

int uvd_v7_0_enc_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // On a virtual function this reports success without trying the ring, so a good result from
  // hw_init says nothing about the encode ring there.
  if (zeduve_sriov_vf(adev)) return 0;
  int ret = zeduve_ring_alloc(ring, 16);
  if (ret) return ret;
  // The read pointer is sampled before the commit. Taken afterwards, it might already have moved
  // past the END command, and the loop would wait for a change that had happened.
  const u32 rptr = static_cast<u32>(ring->funcs->get_rptr(ring));
  zeduve_ring_write(ring, HEVC_ENC_CMD_END);
  zeduve_ring_commit(ring);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (static_cast<u32>(ring->funcs->get_rptr(ring)) != rptr) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

}  // namespace

// The encode session IB of the test, word for word.
void uvd_v7_0_fill_enc_msg(u32* ib, u32 handle, u64 addr, bool create) {
  // ib must have room for 16 dwords. Create and destroy messages differ in a single word. The
  // address is stored high half first, unlike in the ring's IB packet.
  const u32 w[16] = {0x18, 1, handle, 0, static_cast<u32>(addr >> 32), static_cast<u32>(addr), 0x14, 2, 0x1C, 0, 0,
                     8, create ? 0x08000001u : 0x08000002u, 0, 0, 0};
  for (u32 i = 0; i < 16; ++i) ib[i] = w[i];
}

namespace {

// Sends one session message, create or destroy, straight to the ring without going through the
// scheduler. On success a caller that passed `fence` owns a reference and has to put it.
int enc_send(zeduve_ring* ring, u64 addr, bool create, dma_fence** fence) {
  zeduve_job* job = nullptr;
  int ret = zeduve_job_alloc_with_ib(ring->adev, 64, ZEDUVE_IB_POOL_DIRECT, &job);
  if (ret) return ret;
  // The handle is 1 for both messages, so the destroy message refers to the session that the
  // create message opened.
  uvd_v7_0_fill_enc_msg(job->ibs[0].ptr, 1, addr, create);
  job->ibs[0].length_dw = 16;
  dma_fence* f = nullptr;
  ret = zeduve_job_submit_direct(job, ring, &f);
  if (ret) {
    // The job is released here only when submission failed; after a successful submit it no longer
    // belongs to this function.
    zeduve_job_free(job);
    return ret;
  }
  // The caller gets a reference of its own before the local one is dropped. In the other order the
  // fence could be gone before it is handed out.
  if (fence) *fence = dma_fence_get(f);
  dma_fence_put(f);
  return 0;
}

// Opens and closes one encode session, with both messages pointing at the same temporary 128 KiB
// VRAM buffer.
int uvd_v7_0_enc_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_bo* bo = nullptr;
  int ret = zeduve_bo_create_reserved(ring->adev, 128 * 1024, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr, nullptr);
  if (ret) return ret;
  const u64 addr = zeduve_bo_gpu_offset(bo);
  dma_fence* f = nullptr;
  ret = enc_send(ring, addr, true, nullptr);
  // Only the destroy message's fence is kept: the ring works in order, so when it signals, the
  // create message has been processed too.
  if (!ret) ret = enc_send(ring, addr, false, &f);
  if (!ret) {
    const long t = dma_fence_wait_timeout(f, false, timeout);
    // The wait returns the time left, 0 on timeout or a negative error. A positive remainder is
    // turned into 0, the success value of this callback.
    ret = t == 0 ? -ETIMEDOUT : t < 0 ? static_cast<int>(t) : 0;
  }
  // f is still null if a send failed, which dma_fence_put accepts.
  dma_fence_put(f);
  zeduve_bo_unpin(bo);
  zeduve_bo_unreserve(bo);
  zeduve_bo_unref(&bo);
  return ret;
}

}  // namespace

// Rebases the register packets of an IB written for instance 0 onto
// instance `me`: every even dword gets the distance of the two windows.
int uvd_v7_0_patch_ib(zeduve_device* adev, u32 me, u32* ib, u32 length_dw) {
  // An IB already written for instance 0 needs no change. For another, with base 0x100 for
  // instance 0 and 0x300 for this one, d is 0x200 and register dword 0x120 becomes 0x320, while
  // the odd dwords, being values, stay as they are. The shift is relative, so an IB must be
  // patched only once.
  if (me == 0) return 0;
  const u32 d = base(adev, me) - base(adev, 0);
  for (u32 i = 0; i < length_dw; i += 2) ib[i] += d;
  return 0;
}

namespace {

// Declared early because the function table below refers to it.
int uvd_v7_0_ring_patch_cs_in_place(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib);

}  // namespace

// The size fields must keep up with the emitters: emit_ib_size is the 8 dwords of emit_ib, and
// emit_frame_size has to cover the other packets of a submission, such as flushes and fences.
// vmhub is also the index that ptb_reg uses to find the page table registers.
const zeduve_ring_funcs uvd_v7_0_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_UVD,
    .align_mask = 0xf,
    .nop = 0,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 1,
    .extra_dw = 0,
    .get_rptr = uvd_v7_0_ring_get_rptr,
    .get_wptr = uvd_v7_0_ring_get_wptr,
    .set_wptr = uvd_v7_0_ring_set_wptr,
    .patch_cs_in_place = uvd_v7_0_ring_patch_cs_in_place,
    .emit_frame_size = 102,
    .emit_ib_size = 8,
    .emit_ib = uvd_v7_0_ring_emit_ib,
    .emit_fence = uvd_v7_0_ring_emit_fence,
    .emit_vm_flush = uvd_v7_0_ring_emit_vm_flush,
    .emit_hdp_flush = uvd_v7_0_ring_emit_hdp_flush,
    .test_ring = uvd_v7_0_ring_test_ring,
    .test_ib = zeduve_uvd_ring_test_ib,
    .insert_nop = uvd_v7_0_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
    .emit_wreg = uvd_v7_0_ring_emit_wreg,
    .emit_reg_wait = uvd_v7_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};

// Unlike the decode table this one has no patch_cs_in_place, so encode IBs are not rebased per
// instance. It has insert_end instead, which closes a submission with the END command.
const zeduve_ring_funcs uvd_v7_0_enc_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_UVD_ENC,
    .align_mask = 0x3f,
    .nop = HEVC_ENC_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 1,
    .extra_dw = 0,
    .get_rptr = uvd_v7_0_enc_ring_get_rptr,
    .get_wptr = uvd_v7_0_enc_ring_get_wptr,
    .set_wptr = uvd_v7_0_enc_ring_set_wptr,
    .emit_frame_size = 51,
    .emit_ib_size = 5,
    .emit_ib = uvd_v7_0_enc_ring_emit_ib,
    .emit_fence = uvd_v7_0_enc_ring_emit_fence,
    .emit_vm_flush = uvd_v7_0_enc_ring_emit_vm_flush,
    .test_ring = uvd_v7_0_enc_ring_test_ring,
    .test_ib = uvd_v7_0_enc_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = uvd_v7_0_enc_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
    .emit_wreg = uvd_v7_0_enc_ring_emit_wreg,
    .emit_reg_wait = uvd_v7_0_enc_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};

namespace {

int uvd_v7_0_ring_patch_cs_in_place(zeduve_cs_parser* p, zeduve_job* job, zeduve_ib* ib) {
  // The instance follows from the ring whose scheduler the entity is queued on, so the entity must
  // already be bound to the run queue that will execute the job.
  zeduve_ring* ring = container_of(p->entity->rq->sched, zeduve_ring, sched);
  (void)job;
  return uvd_v7_0_patch_ib(ring->adev, ring->me, ib->ptr, ib->length_dw);
}

// --- interrupts ----------------------------------------------------------------------------

int uvd_v7_0_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

// The client id selects the instance and the source id the ring whose fences are processed. An
// unknown client or source is logged, and 0 is returned as for a handled one.
int uvd_v7_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  u32 ip;
  if (entry->client_id == kClient[0]) ip = 0;
  else if (entry->client_id == kClient[1]) ip = 1;
  else {
    DRM_ERROR("Unhandled client id: %d\n", entry->client_id);
    return 0;
  }
  DRM_DEBUG("IH: UVD TRAP\n");
  zeduve_uvd_inst& in = adev->uvd.inst[ip];
  switch (entry->src_id) {
    case UVD_SRC_ID_TRAP: zeduve_fence_process(&in.ring); break;
    case 119: zeduve_fence_process(&in.ring_enc[0]); break;
    case 120:
      // A virtual function has only one encode ring, so ring_enc[1] was never initialised there
      // and its fences must not be touched.
      if (!zeduve_sriov_vf(adev)) zeduve_fence_process(&in.ring_enc[1]);
      break;
    default: DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]); break;
  }
  return 0;
}

constexpr zeduve_irq_src_funcs uvd_v7_0_irq_funcs = {.set = uvd_v7_0_set_interrupt_state,
                                                     .process = uvd_v7_0_process_interrupt};

}  // namespace

// --- the MMSCH handshake ----------------------------------------------------------------------

namespace {
u32 mb_reg(zeduve_device* adev, u32 off) {
  // The mailbox sits in the VCE block, instance 0, segment 0, even when UVD does the handshake. It
  // therefore needs VCE's offset table, and base(), which looks at UVD's segment 1, cannot serve.
  const u32* b = adev->reg_offset[VCE_HWIP][0];
  return (b ? b[0] : 0) + off;
}
u32 mb_rd(zeduve_device* adev, u32 off) {
  u32 v;
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, mb_reg(adev, off), 0, VCE_HWIP, &v)) return v;
  return zeduve_device_read_reg(adev, mb_reg(adev, off), 0);
}
void mb_wr(zeduve_device* adev, u32 off, u32 v) {
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, mb_reg(adev, off), v, 0, VCE_HWIP)) return;
  zeduve_device_write_reg(adev, mb_reg(adev, off), v, 0);
}
}  // namespace

// Tells the scheduler where the command table is and waits until it confirms. The table has to be
// complete beforehand, because its size is the sum of the three sizes in its header.
int mmsch_v1_0_start(zeduve_device* adev, mmsch_ring_reset_fn reset_rings) {
  const auto* h = static_cast<const mmsch_v1_0_init_header*>(adev->virt.mm_table_cpu_addr);
  const u64 addr = adev->virt.mm_table_gpu_addr;
  const u32 size = h->header_size + h->vce_table_size + h->uvd_table_size;
  mb_wr(adev, mmVCE_MMSCH_VF_CTX_ADDR_LO, static_cast<u32>(addr));
  mb_wr(adev, mmVCE_MMSCH_VF_CTX_ADDR_HI, static_cast<u32>(addr >> 32));
  // Clears the low four bits, which selects VMID 0, and keeps the rest of the register.
  mb_wr(adev, mmVCE_MMSCH_VF_VMID, mb_rd(adev, mmVCE_MMSCH_VF_VMID) & ~0xFu);
  mb_wr(adev, mmVCE_MMSCH_VF_CTX_SIZE, size);
  // The old response is wiped before the new request, otherwise an answer from an earlier start
  // would satisfy the loop below at once.
  mb_wr(adev, mmVCE_MMSCH_VF_MAILBOX_RESP, 0);
  // Ring pointers are reset while nothing has been requested yet, so the engine does not come up
  // with positions from its previous run.
  if (reset_rings) reset_rings(adev);
  // This write is the actual request and has to come after the address, size and response
  // registers are set.
  mb_wr(adev, mmVCE_MMSCH_VF_MAILBOX_HOST, 0x10000001);
  u32 resp = mb_rd(adev, mmVCE_MMSCH_VF_MAILBOX_RESP);
  for (int i = 0; i < 1000; ++i) {
    // Both bits have to be present: 0x10000001 is not yet an answer, 0x10000002 is. With 10
    // microseconds per round the wait ends after about 10 ms.
    if ((resp & 0x10000002) == 0x10000002) return 0;
    udelay(10);
    resp = mb_rd(adev, mmVCE_MMSCH_VF_MAILBOX_RESP);
  }
  dev_err(adev->dev, "zeduve: failed to init MMSCH, mmVCE_MMSCH_VF_MAILBOX_RESP = %x\n", resp);
  return -EBUSY;
}

namespace {

// Passed to mmsch_v1_0_start as its reset step. Doorbell, writeback slot and the driver's two
// copies of the write pointer all go to 0 together, so no stale position survives in any of them.
// Only ring_enc[0] is handled, the one encode ring of a virtual function.
void reset_enc_rings(zeduve_device* adev) {
  for (u32 i = 0; i < adev->uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    zeduve_ring* ring = &adev->uvd.inst[i].ring_enc[0];
    zeduve_device_write_doorbell(adev, ring->doorbell_index, 0);
    if (adev->wb.wb) adev->wb.wb[ring->wptr_offs] = 0;
    ring->wptr = 0;
    ring->wptr_old = 0;
  }
}

}  // namespace

int uvd_v7_0_mmsch_start(zeduve_device* adev) { return mmsch_v1_0_start(adev, reset_enc_rings); }

// Writes the UVD list of a virtual function (when it is not there yet) and
// hands the table over.
int uvd_v7_0_sriov_start(zeduve_device* adev) {
  u32* table = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
  if (!table) return -EINVAL;
  auto* h = reinterpret_cast<mmsch_v1_0_init_header*>(table);
  // Offset and size both zero mean that no UVD list has been written. Later starts, for instance
  // after a resume, reuse the list as it stands, so the addresses recorded in it have to remain
  // valid.
  if (!h->uvd_table_offset && !h->uvd_table_size) {
    // The table is shared with VCE, so the writer is given the place and length of VCE's list.
    mmsch_v1_0_writer w = mmsch_v1_0_open(table, h->vce_table_offset, h->vce_table_size);
    // Rounds the image size plus 4 up to 4 KiB pages: 0x5000 gives 0x6000, since the extra 4 bytes
    // push an exact multiple into the next page.
    const u32 size = (adev->uvd.fw->size + 4 + 4095) & ~4095u;
    for (u32 i = 0; i < adev->uvd.num_uvd_inst; ++i) {
      if (!present(adev, i)) continue;
      zeduve_uvd_inst& in = adev->uvd.inst[i];
      in.ring.wptr = 0;
      const u64 win0 = psp(adev) ? tmr(adev, ZEDUVE_UCODE_ID_UVD) : in.gpu_addr;
      // When the PSP loads the firmware it lives outside this buffer, and windows 1 and 2 start at
      // the buffer's beginning. Otherwise the image occupies the first `size` bytes and they come
      // after it.
      const u32 offset = psp(adev) ? 0 : size;
      auto R = [&](u32 off) { return reg(adev, i, off); };
      w.rmw(R(r::STATUS), 4, 0xFFFFFFFF);
      w.write(R(r::LMI_VCPU_CACHE_64BIT_BAR_LOW), static_cast<u32>(win0));
      w.write(R(r::LMI_VCPU_CACHE_64BIT_BAR_HIGH), static_cast<u32>(win0 >> 32));
      w.write(R(r::VCPU_CACHE_OFFSET0), psp(adev) ? 0 : 32);
      w.write(R(r::VCPU_CACHE_SIZE0), size);
      w.write(R(r::LMI_VCPU_CACHE1_64BIT_BAR_LOW), static_cast<u32>(in.gpu_addr + offset));
      w.write(R(r::LMI_VCPU_CACHE1_64BIT_BAR_HIGH), static_cast<u32>((in.gpu_addr + offset) >> 32));
      w.write(R(r::VCPU_CACHE_OFFSET1), 0x200000);
      w.write(R(r::VCPU_CACHE_SIZE1), 0x40000);
      // Window 2 starts where the 0x40000 bytes of window 1 end. Together they take 0x266000 bytes
      // beyond `offset`, which the instance's buffer must hold.
      w.write(R(r::LMI_VCPU_CACHE2_64BIT_BAR_LOW), static_cast<u32>(in.gpu_addr + offset + 0x40000));
      w.write(R(r::LMI_VCPU_CACHE2_64BIT_BAR_HIGH), static_cast<u32>((in.gpu_addr + offset + 0x40000) >> 32));
      w.write(R(r::VCPU_CACHE_OFFSET2), 0x400000);
      w.write(R(r::VCPU_CACHE_SIZE2), 0x226000);
      w.write(R(r::GP_SCRATCH4), adev->uvd.max_handles);
      // These mirror the clear_bits and set_bits calls of uvd_v7_0_start. The last argument names
      // the bits to keep: 0 with 0xFFFFFFFE clears bit 0, and 0x100 with 0xFFFFFEFF sets bit 8.
      w.rmw(R(r::CGC_CTRL), 0, 0xFFFFFFFE);
      w.rmw(R(r::MASTINT_EN), 0, 0xFFFFFFFD);
      w.rmw(R(r::LMI_CTRL2), 0x100, 0xFFFFFEFF);
      w.write(R(r::SOFT_RESET), 0x20EF);
      w.write(R(r::LMI_CTRL), 0x302340);
      // Leaves only bit 3 in reset, the one uvd_v7_0_start toggles to reset the VCPU. It is
      // released further down, once the rings are programmed.
      w.write(R(r::SOFT_RESET), 8);
      w.write(R(r::VCPU_CNTL), 0x200);
      w.rmw(R(r::MASTINT_EN), 6, 0xFFFFFFF9);
      w.rmw(R(r::STATUS), 0, 0xFFFFFFFB);
      // Bit 16 is set here and, unlike in uvd_v7_0_start, not cleared again. Only encode ring 0
      // receives an address below.
      w.write(R(r::RBC_RB_CNTL), 0x10000 | uvd_rb_bufsz(in.ring.ring_size));
      in.ring_enc[0].wptr = 0;
      w.write(R(r::RB_BASE_LO), static_cast<u32>(in.ring_enc[0].gpu_addr));
      w.write(R(r::RB_BASE_HI), static_cast<u32>(in.ring_enc[0].gpu_addr >> 32));
      // The register counts dwords while ring_size is in bytes.
      w.write(R(r::RB_SIZE), in.ring_enc[0].ring_size / 4);
      w.write(R(r::SOFT_RESET), 0);
      w.rmw(R(r::LMI_CTRL2), 0, 0xFFFFFEFF);
      // Waits for bit 1 of STATUS, the same sign of life that uvd_v7_0_start polls for, but
      // without its reset and retry.
      w.poll(R(r::STATUS), 2, 2);
    }
    w.end();
    if (w.overflow) return -EINVAL;
    // The header is filled in only after the overflow check, so a list that did not fit is not
    // taken for a finished one on the next start.
    h->uvd_table_offset = w.start;
    h->uvd_table_size = w.size();
  }
  return uvd_v7_0_mmsch_start(adev);
}

void uvd_v7_0_mc_resume(zeduve_device* adev) {
  const u32 size = zeduve_uvd_fw_region(hdr(adev)->ucode_size_bytes) - 256;
  for (u32 i = 0; i < adev->uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    const u64 gpu = adev->uvd.inst[i].gpu_addr;
    u32 offset;
    if (psp(adev)) {
      // Each instance has its own firmware entry, although sw_init registers the same image for
      // both.
      const u64 t = tmr(adev, i == 0 ? ZEDUVE_UCODE_ID_UVD : ZEDUVE_UCODE_ID_UVD1);
      bwr(adev, i, r::LMI_VCPU_CACHE_64BIT_BAR_LOW, static_cast<u32>(t));
      bwr(adev, i, r::LMI_VCPU_CACHE_64BIT_BAR_HIGH, static_cast<u32>(t >> 32));
      bwr(adev, i, r::VCPU_CACHE_OFFSET0, 0);
      offset = 0;
    } else {
      bwr(adev, i, r::LMI_VCPU_CACHE_64BIT_BAR_LOW, static_cast<u32>(gpu));
      bwr(adev, i, r::LMI_VCPU_CACHE_64BIT_BAR_HIGH, static_cast<u32>(gpu >> 32));
      bwr(adev, i, r::VCPU_CACHE_OFFSET0, 32);
      // With a size of 0x5F00, for example, window 1 starts at gpu + 0x5F00 and window 2 at gpu +
      // 0x45F00.
      offset = size;
    }
    bwr(adev, i, r::VCPU_CACHE_SIZE0, size);
    bwr(adev, i, r::LMI_VCPU_CACHE1_64BIT_BAR_LOW, static_cast<u32>(gpu + offset));
    bwr(adev, i, r::LMI_VCPU_CACHE1_64BIT_BAR_HIGH, static_cast<u32>((gpu + offset) >> 32));
    bwr(adev, i, r::VCPU_CACHE_OFFSET1, 0x200000);
    bwr(adev, i, r::VCPU_CACHE_SIZE1, 0x40000);
    bwr(adev, i, r::LMI_VCPU_CACHE2_64BIT_BAR_LOW, static_cast<u32>(gpu + offset + 0x40000));
    bwr(adev, i, r::LMI_VCPU_CACHE2_64BIT_BAR_HIGH, static_cast<u32>((gpu + offset + 0x40000) >> 32));
    bwr(adev, i, r::VCPU_CACHE_OFFSET2, 0x400000);
    bwr(adev, i, r::VCPU_CACHE_SIZE2, 0x226000);
    const u32 g = adev->gfx.config.gb_addr_config;
    // The decoder gets the graphics block's address configuration three times over, so that both
    // agree on how surfaces are laid out in memory.
    bwr(adev, i, r::UDEC_ADDR_CONFIG, g);
    bwr(adev, i, r::UDEC_DB_ADDR_CONFIG, g);
    bwr(adev, i, r::UDEC_DBW_ADDR_CONFIG, g);
    bwr(adev, i, r::GP_SCRATCH4, adev->uvd.max_handles);
  }
}

int uvd_v7_0_start(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i)
    if (present(adev, i)) clear_bits(adev, i, r::POWER_STATUS, 1u << 2);
  // The memory windows have to be in place before any VCPU leaves reset below, as it fetches its
  // firmware through them.
  uvd_v7_0_mc_resume(adev);
  for (u32 k = 0; k < uvd.num_uvd_inst; ++k) {
    if (!present(adev, k)) continue;
    zeduve_uvd_inst& in = uvd.inst[k];
    clear_bits(adev, k, r::CGC_CTRL, 1);
    // Interrupts stay off during bring-up and are enabled again only after the VCPU has answered.
    clear_bits(adev, k, r::MASTINT_EN, 1u << 1);
    // Bit 8 is set before the reset, with time to settle, and cleared shortly before the reset is
    // lifted. uvd_v7_0_stop brackets its reset with the same bit.
    set_bits(adev, k, r::LMI_CTRL2, 1u << 8);
    uvd_mdelay(1);
    bwr(adev, k, r::SOFT_RESET, 0x20EF);
    uvd_mdelay(5);
    bwr(adev, k, r::LMI_CTRL, 0x302340);
    bwr(adev, k, r::LMI_SWAP_CNTL, 0);
    bwr(adev, k, r::MP_SWAP_CNTL, 0);
    bwr(adev, k, r::MPC_SET_MUXA0, 0x40C2040);
    bwr(adev, k, r::MPC_SET_MUXA1, 0);
    bwr(adev, k, r::MPC_SET_MUXB0, 0x40C2040);
    bwr(adev, k, r::MPC_SET_MUXB1, 0);
    bwr(adev, k, r::MPC_SET_ALU, 0);
    bwr(adev, k, r::MPC_SET_MUX, 0x88);
    // Everything but bit 3 leaves reset here; the VCPU itself waits until SOFT_RESET is written
    // with 0.
    bwr(adev, k, r::SOFT_RESET, 8);
    uvd_mdelay(5);
    bwr(adev, k, r::VCPU_CNTL, 0x200);
    clear_bits(adev, k, r::LMI_CTRL2, 1u << 8);
    bwr(adev, k, r::SOFT_RESET, 0);
    uvd_mdelay(10);
    bool up = false;
    // One attempt polls 100 times at 10 ms, about a second, then pulses the VCPU reset for another
    // 20 ms. A dead VCPU thus holds up the start for a little over 10 seconds before it fails.
    for (int attempt = 0; attempt < 10 && !up; ++attempt) {
      for (int j = 0; j < 100; ++j) {
        if (brd(adev, k, r::STATUS) & 2) {
          up = true;
          break;
        }
        uvd_mdelay(10);
      }
      if (up) break;
      DRM_ERROR("UVD(%d) not responding, trying to reset the VCPU!!!\n", k);
      set_bits(adev, k, r::SOFT_RESET, 1u << 3);
      uvd_mdelay(10);
      clear_bits(adev, k, r::SOFT_RESET, 1u << 3);
      uvd_mdelay(10);
    }
    if (!up) {
      DRM_ERROR("UVD(%d) not responding, giving up!!!\n", k);
      return -1;
    }
    set_bits(adev, k, r::MASTINT_EN, 3u << 1);
    clear_bits(adev, k, r::STATUS, 1u << 2);
    zeduve_ring* ring = &in.ring;
    // The value includes bit 16, which stays set while base and pointers are programmed and is
    // cleared as the last step for this ring. That clear must remain after the pointer writes.
    bwr(adev, k, r::RBC_RB_CNTL, 0x11010100 | uvd_rb_bufsz(ring->ring_size));
    bwr(adev, k, r::RBC_RB_WPTR_CNTL, 0);
    bwr(adev, k, r::RBC_RB_RPTR_ADDR, static_cast<u32>(ring->gpu_addr >> 32) >> 2);
    bwr(adev, k, r::LMI_RBC_RB_64BIT_BAR_LOW, static_cast<u32>(ring->gpu_addr));
    bwr(adev, k, r::LMI_RBC_RB_64BIT_BAR_HIGH, static_cast<u32>(ring->gpu_addr >> 32));
    bwr(adev, k, r::RBC_RB_RPTR, 0);
    // Taking the write pointer from the read pointer just zeroed makes the ring start out empty.
    ring->wptr = brd(adev, k, r::RBC_RB_RPTR);
    bwr(adev, k, r::RBC_RB_WPTR, static_cast<u32>(ring->wptr));
    clear_bits(adev, k, r::RBC_RB_CNTL, 1u << 16);
    zeduve_ring* e0 = &in.ring_enc[0];
    zeduve_ring* e1 = &in.ring_enc[1];
    // The encode rings are also made empty, but at the driver's current write pointer instead of
    // 0: read and write pointer get the same value.
    bwr(adev, k, r::RB_RPTR, static_cast<u32>(e0->wptr));
    bwr(adev, k, r::RB_WPTR, static_cast<u32>(e0->wptr));
    bwr(adev, k, r::RB_BASE_LO, static_cast<u32>(e0->gpu_addr));
    bwr(adev, k, r::RB_BASE_HI, static_cast<u32>(e0->gpu_addr >> 32));
    bwr(adev, k, r::RB_SIZE, e0->ring_size / 4);
    bwr(adev, k, r::RB_RPTR2, static_cast<u32>(e1->wptr));
    bwr(adev, k, r::RB_WPTR2, static_cast<u32>(e1->wptr));
    bwr(adev, k, r::RB_BASE_LO2, static_cast<u32>(e1->gpu_addr));
    bwr(adev, k, r::RB_BASE_HI2, static_cast<u32>(e1->gpu_addr >> 32));
    bwr(adev, k, r::RB_SIZE2, e1->ring_size / 4);
  }
  return 0;
}

// The ring is shut off before the VCPU is put in reset, and the VCPU is disabled only after that.
// SOFT_RESET is left at 8, so the VCPU remains in reset until the next uvd_v7_0_start.
void uvd_v7_0_stop(zeduve_device* adev) {
  for (u32 i = 0; i < adev->uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    bwr(adev, i, r::RBC_RB_CNTL, 0x11010101);
    set_bits(adev, i, r::LMI_CTRL2, 1u << 8);
    uvd_mdelay(1);
    bwr(adev, i, r::SOFT_RESET, 8);
    uvd_mdelay(5);
    bwr(adev, i, r::VCPU_CNTL, 0);
    clear_bits(adev, i, r::LMI_CTRL2, 1u << 8);
  }
}

int uvd_v7_0_early_init(zeduve_device* adev) {
  // Has to come first, since the loop below fills in the instances.
  if (int ret = zeduve_uvd_inst_alloc(adev)) return ret;
  zeduve_uvd& uvd = adev->uvd;
  if (adev->asic_type == CHIP_ZEDA20) {
    uvd.num_uvd_inst = 2;
    uvd.harvest_config = 0;
    // If only the second instance is fused off, harvest_config becomes 2 and num_uvd_inst stays 2,
    // leaving present() to skip index 1. Both missing gives 3, and the block is reported as
    // absent.
    for (u32 i = 0; i < 2; ++i)
      if (brd(adev, i, r::PG0_HARVESTING) & 2) uvd.harvest_config |= 1u << i;
    if (uvd.harvest_config == 3) return -ENOENT;
  } else {
    uvd.num_uvd_inst = 1;
  }
  // This count governs interrupt registration, ring setup, ring tests and teardown, so it must be
  // settled before any of them run.
  uvd.num_enc_rings = zeduve_sriov_vf(adev) ? 1 : 2;
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    zeduve_uvd_inst& in = uvd.inst[i];
    in.ring.funcs = &uvd_v7_0_ring_vm_funcs;
    // reg() and the emitters find the instance's registers through this field.
    in.ring.me = i;
    DRM_INFO("UVD(%d) is enabled in VM mode\n", i);
    for (u32 j = 0; j < uvd.num_enc_rings; ++j) {
      in.ring_enc[j].funcs = &uvd_v7_0_enc_ring_vm_funcs;
      in.ring_enc[j].me = i;
    }
    DRM_INFO("UVD(%d) ENC is enabled in VM mode\n", i);
    // One type for the decode trap plus one per encode ring: 3 normally, 2 on a virtual function.
    in.irq.num_types = uvd.num_enc_rings + 1;
    in.irq.funcs = &uvd_v7_0_irq_funcs;
  }
  return 0;
}

namespace {

int uvd_v7_0_sw_init(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  int ret;
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    ret = zeduve_irq_add(adev, kClient[i], UVD_SRC_ID_TRAP, &uvd.inst[i].irq);
    if (ret) return ret;
    for (u32 j = 0; j < uvd.num_enc_rings; ++j) {
      // The ids registered here have to be the ones process_interrupt switches on for the encode
      // rings.
      ret = zeduve_irq_add(adev, kClient[i], UVD_SRC_ID_ENC0 + j, &uvd.inst[i].irq);
      if (ret) return ret;
    }
  }
  ret = zeduve_uvd_sw_init(adev);
  if (ret) return ret;
  // Comes after zeduve_uvd_sw_init because the firmware header is read here. Each entry adds its
  // page-rounded size to the total: an image of 0x5001 bytes counts as 0x6000, or 0xC000 for two
  // instances.
  if (psp(adev)) {
    const u32 sz = (hdr(adev)->ucode_size_bytes + 4095) & ~4095u;
    adev->firmware.ucode[ZEDUVE_UCODE_ID_UVD].ucode_id = ZEDUVE_UCODE_ID_UVD;
    adev->firmware.ucode[ZEDUVE_UCODE_ID_UVD].fw = uvd.fw;
    adev->firmware.fw_size += sz;
    if (uvd.num_uvd_inst == 2) {
      adev->firmware.ucode[ZEDUVE_UCODE_ID_UVD1].ucode_id = ZEDUVE_UCODE_ID_UVD1;
      adev->firmware.ucode[ZEDUVE_UCODE_ID_UVD1].fw = uvd.fw;
      adev->firmware.fw_size += sz;
    }
    DRM_INFO("PSP loading UVD firmware\n");
  }
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    zeduve_uvd_inst& in = uvd.inst[i];
    // The decode ring is not set up on a virtual function, and hw_init accordingly skips its test
    // there.
    if (!zeduve_sriov_vf(adev)) {
      snprintf(in.ring.name, sizeof in.ring.name, "uvd_%d", in.ring.me);
      ret = zeduve_ring_init(adev, &in.ring, 512, &in.irq, 0, ZEDUVE_VIDEO_RING_PRIO, nullptr);
      if (ret) return ret;
    }
    for (u32 j = 0; j < uvd.num_enc_rings; ++j) {
      zeduve_ring& e = in.ring_enc[j];
      snprintf(e.name, sizeof e.name, "uvd_enc_%d.%d", e.me, j);
      if (zeduve_sriov_vf(adev)) {
        e.use_doorbell = true;
        // For the first ring, a multimedia entry of 10 gives doorbell 20. set_wptr and
        // reset_enc_rings write to this index.
        e.doorbell_index = j == 0 ? adev->doorbell_index.multimedia[0] * 2 : adev->doorbell_index.multimedia[1] * 2 + 1;
      }
      ret = zeduve_ring_init(adev, &e, 512, &in.irq, 0, ZEDUVE_VIDEO_RING_PRIO, nullptr);
      if (ret) return ret;
    }
  }
  ret = zeduve_uvd_resume(adev);
  if (ret) return ret;
  ret = zeduve_uvd_entity_init(adev);
  if (ret) return ret;
  // Allocates the table that uvd_v7_0_sriov_start fills; sw_fini releases it first.
  return zeduve_virt_alloc_mm_table(adev);
}

int uvd_v7_0_sw_fini(zeduve_device* adev) {
  zeduve_virt_free_mm_table(adev);
  // If the suspend fails, the rings and the common state are left alone and the error is returned.
  if (int ret = zeduve_uvd_suspend(adev)) return ret;
  for (u32 i = 0; i < adev->uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    for (u32 j = 0; j < adev->uvd.num_enc_rings; ++j) zeduve_ring_fini(&adev->uvd.inst[i].ring_enc[j]);
  }
  return zeduve_uvd_sw_fini(adev);
}

int uvd_v7_0_hw_init(zeduve_device* adev) {
  zeduve_uvd& uvd = adev->uvd;
  // Also the path taken on resume. The rings can be tested only after the engine has been started
  // one way or the other.
  int ret = zeduve_sriov_vf(adev) ? uvd_v7_0_sriov_start(adev) : uvd_v7_0_start(adev);
  if (ret) return ret;
  for (u32 i = 0; i < uvd.num_uvd_inst; ++i) {
    if (!present(adev, i)) continue;
    zeduve_uvd_inst& in = uvd.inst[i];
    if (!zeduve_sriov_vf(adev)) {
      ret = zeduve_ring_test_helper(&in.ring);
      if (ret) return ret;
      // Room for the five register pairs of dec_emit_semaphore_setup.
      ret = zeduve_ring_alloc(&in.ring, 10);
      if (ret) {
        DRM_ERROR("zeduve: (%d)ring failed to lock UVD ring (%d).\n", i, ret);
        return ret;
      }
      dec_emit_semaphore_setup(&in.ring);
      zeduve_ring_commit(&in.ring);
    }
    for (u32 j = 0; j < uvd.num_enc_rings; ++j) {
      ret = zeduve_ring_test_helper(&in.ring_enc[j]);
      if (ret) return ret;
    }
  }
  DRM_INFO("UVD and UVD ENC initialized successfully.");
  return 0;
}

int uvd_v7_0_hw_fini(zeduve_device* adev) {
  // Waits for a running idle handler as well, so it cannot touch the block while it is being
  // stopped.
  cancel_delayed_work_sync(&adev->uvd.idle_work);
  // The engine of a virtual function is started by the host's scheduler, so its registers are left
  // alone here.
  if (zeduve_sriov_vf(adev)) {
    DRM_DEBUG("For SRIOV client, shouldn't do anything.\n");
    return 0;
  }
  uvd_v7_0_stop(adev);
  return 0;
}

// The common suspend comes last, after the VCPU has been stopped. Resume runs in the opposite
// order: common part first, then the start.
int uvd_v7_0_suspend(zeduve_device* adev) {
  uvd_v4_2_power_down(adev);
  if (int ret = uvd_v7_0_hw_fini(adev)) return ret;
  return zeduve_uvd_suspend(adev);
}

int uvd_v7_0_resume(zeduve_device* adev) {
  if (int ret = zeduve_uvd_resume(adev)) return ret;
  return uvd_v7_0_hw_init(adev);
}

int uvd_v7_0_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }

// suspend and resume go through hw_fini and hw_init, so a change to either also affects power
// transitions.
constexpr zeduve_ip_funcs uvd_v7_0_ip_funcs = {
    .name = "uvd_v7_0",
    .early_init = uvd_v7_0_early_init,
    .sw_init = uvd_v7_0_sw_init,
    .sw_fini = uvd_v7_0_sw_fini,
    .hw_init = uvd_v7_0_hw_init,
    .hw_fini = uvd_v7_0_hw_fini,
    .suspend = uvd_v7_0_suspend,
    .resume = uvd_v7_0_resume,
    .set_clockgating_state = uvd_v7_0_set_clockgating_state,
};

}  // namespace

const zeduve_ip_block_version uvd_v7_0_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 7, 0, 0, &uvd_v7_0_ip_funcs};

}  // namespace orv

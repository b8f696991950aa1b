// The GFX10 ring kinds (graphics ring, kernel compute queues, KIQ), every
// packet their operations emit, the ring and IB tests, soft recovery and
// preemption, and the KIQ's queue-management packets.
#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/atomic64.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

void wr(zeduve_ring* ring, u32 v) { zeduve_ring_write(ring, v); }

// A misaligned address is reported with the source location; the packet is
// still written.
void warn_misaligned(int line) { warn_at(GFX10_SRC, line, 0, nullptr); }

// A 64-bit pointer fills two neighbouring dwords of the write-back array, so both halves go
// through one atomic access and a reader cannot pair an old half with a new one.
u64 atomic_load64(volatile u32* p) { return atomic64_read_slot(p); }
void atomic_store64(volatile u32* p, u64 v) { atomic64_write_slot(p, v); }

// Copies `n` dwords into the ring at the write pointer, in at most two
// pieces split at the end of the buffer.
void write_multiple(zeduve_ring* ring, const u32* src, u32 n) {
  for (u32 i = 0; i < n; i++) wr(ring, src[i]);
}

}  // namespace

// --- Shared emitters ----------------------------------------------------------------------

namespace {

// Emits seven dwords: the header and six body dwords, which the packet count gives as 5. With
// `mem_space` 1, `addr0` and `addr1` are the low and high halves of a memory address. With
// `mem_space` 0 they are registers, and when `opt` is 1 as well, `ref` is first written to `addr0`
// and `addr1` is then polled. The wait ends when the value under `mask` equals `ref`.
void gfx_v10_0_wait_reg_mem(zeduve_ring* ring, u32 eng, u32 mem_space, u32 opt, u32 addr0, u32 addr1, u32 ref, u32 mask,
                  u32 inv) {
  wr(ring, PACKET3(PACKET3_WAIT_REG_MEM, 5));
  wr(ring, WAIT_REG_MEM_ENGINE(eng) | WAIT_REG_MEM_OPERATION(opt) | WAIT_REG_MEM_MEM_SPACE(mem_space) |
               WAIT_REG_MEM_FUNCTION_EQUAL);
  // Register numbers count dwords and may have low bits set, so alignment is checked for memory
  // addresses alone.
  if (mem_space == 1 && (addr0 & 3)) warn_misaligned(__LINE__);
  wr(ring, addr0);
  wr(ring, addr1);
  wr(ring, ref);
  wr(ring, mask);
  wr(ring, inv);
}

// Five dwords per register. The zero after `reg` is the upper half of the address, which a
// register number does not need.
void gfx_v10_0_write_data_to_reg(zeduve_ring* ring, u32 reg, u32 val) {
  wr(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  wr(ring, 0);
  wr(ring, reg);
  wr(ring, 0);
  wr(ring, val);
}

bool is_gfx(const zeduve_ring* ring) { return ring->funcs->type == ZEDUVE_RING_TYPE_GFX; }

}  // namespace

// --- Pointers -------------------------------------------------------------------------------

namespace {

// The read pointer is a single 32-bit slot in the write-back array, unlike the write pointer,
// which takes two slots.
u64 gfx_v10_0_ring_get_rptr_compute(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }
u64 gfx_v10_0_ring_get_rptr_gfx(zeduve_ring* ring) { return gfx_v10_0_ring_get_rptr_compute(ring); }

u64 gfx_v10_0_ring_get_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With a doorbell the memory copy stored by the matching setter is the current pointer; the CP
  // registers are read only for a ring without one.
  if (ring->use_doorbell) return atomic_load64(&adev->wb.wb[ring->wptr_offs]);
  return u64{gfx10_rr(adev, gc10_CP_RB0_WPTR)} | u64{gfx10_rr(adev, gc10_CP_RB0_WPTR_HI)} << 32;
}

void gfx_v10_0_ring_set_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    // The memory copy is stored before the doorbell is rung, so whatever the doorbell wakes finds
    // the new pointer in the slot. Swapping the two lines would let it see the old one.
    atomic_store64(&adev->wb.wb[ring->wptr_offs], ring->wptr);
    zeduve_device_write_doorbell64(adev, ring->doorbell_index, ring->wptr);
  } else {
    gfx10_wr(adev, gc10_CP_RB0_WPTR, u32(ring->wptr));
    gfx10_wr(adev, gc10_CP_RB0_WPTR_HI, u32(ring->wptr >> 32));
  }
}

u64 gfx_v10_0_ring_get_wptr_compute(zeduve_ring* ring) {
  // These queues have no register path for the write pointer, so a queue set up without a doorbell
  // is a fatal driver error here and in the setter.
  if (!ring->use_doorbell) bug_at(GFX10_SRC, __LINE__);
  return atomic_load64(&ring->adev->wb.wb[ring->wptr_offs]);
}

void gfx_v10_0_ring_set_wptr_compute(zeduve_ring* ring) {
  if (!ring->use_doorbell) bug_at(GFX10_SRC, __LINE__);
  zeduve_device* adev = ring->adev;
  atomic_store64(&adev->wb.wb[ring->wptr_offs], ring->wptr);
  zeduve_device_write_doorbell64(adev, ring->doorbell_index, ring->wptr);
}

// --- IBs and metadata ----------------------------------------------------------------------

void gfx_v10_0_ring_emit_de_meta(zeduve_ring* ring, bool resume) {
  // Writes the 27-dword DE metadata into the context save area at offset 0x100. On a resume the
  // contents saved there are read back through the CPU mapping and written again; otherwise, or
  // without such a mapping, a blank record is sent that carries just the GDS backup address.
  zeduve_device* adev = ring->adev;
  const u64 csa = zeduve_csa_vaddr(adev);
  u64 gds = csa + ZEDUVE_CSA_SIZE - adev->gds_size;
  // Rounds the GDS backup address up to a 4 KiB page: 0x12345 becomes 0x13000, while 0x13000 stays
  // as it is.
  gds = (gds + 4095) & ~u64{4095};
  u32 payload[27] = {};
  if (resume && adev->virt.csa_cpu_addr) {
    memcpy(payload, static_cast<const u8*>(adev->virt.csa_cpu_addr) + 0x100, sizeof(payload));
  } else {
    // Dwords 22 and 23 of the record hold the low and high halves of the GDS backup address; the
    // other dwords stay zero.
    payload[22] = u32(gds);
    payload[23] = u32(gds >> 32);
  }
  // The count is the body length minus one: a control dword, two address dwords and 27 payload
  // dwords make 30, hence 29. It must change together with the payload size, or the CP would
  // misread the packets that follow.
  wr(ring, PACKET3(PACKET3_WRITE_DATA, 29));
  wr(ring, 0x40100800);
  wr(ring, u32(csa + 0x100));
  wr(ring, u32((csa + 0x100) >> 32));
  write_multiple(ring, payload, 27);
}

void gfx_v10_0_ring_emit_ce_meta(zeduve_ring* ring, bool resume) {
  // Counterpart of the DE record for the CE: ten dwords at the very start of the context save
  // area. They end at byte 40, well before the DE record at 0x100.
  zeduve_device* adev = ring->adev;
  const u64 csa = zeduve_csa_vaddr(adev);
  u32 payload[10] = {};
  if (resume && adev->virt.csa_cpu_addr) memcpy(payload, adev->virt.csa_cpu_addr, sizeof(payload));
  wr(ring, PACKET3(PACKET3_WRITE_DATA, 12));
  wr(ring, 0x80100800);
  wr(ring, u32(csa));
  wr(ring, u32(csa >> 32));
  write_multiple(ring, payload, 10);
}

// A submission without a job runs in VMID 0, the kernel's own address space.
u32 job_vmid(zeduve_job* job) { return job ? job->vmid : 0; }

void gfx_v10_0_ring_emit_ib_gfx(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags) {
  zeduve_device* adev = ring->adev;
  const u32 vmid = job_vmid(job);
  // The length sits in the low bits and the VMID from bit 24 up: 16 dwords in VMID 3 give
  // 0x03000010.
  u32 control = ib->length_dw | vmid << 24;
  const bool ce = ib->flags & ZEDUVE_IB_FLAG_CE;
  const u32 header = ce ? PACKET3(PACKET3_INDIRECT_BUFFER_CONST, 2) : PACKET3(PACKET3_INDIRECT_BUFFER, 2);
  const bool vf = zeduve_sriov_vf(adev);
  // Preemption has to be enabled for the device, by virtualisation or by `zeduve_mcbp`, and also
  // requested by the IB itself.
  if ((vf || zeduve_mcbp) && (ib->flags & ZEDUVE_IB_FLAG_PREEMPT)) {
    control |= INDIRECT_BUFFER_PRE_ENB;
    if (flags & 8) control |= 1u << 30;
    // The metadata is a packet of its own, so it must go out before the IB header is written;
    // between header and body it would be taken for the IB's address. A virtual function gets a
    // blank record even on a resume. VMID 0 and CE buffers get none.
    if (vmid && !ce) gfx_v10_0_ring_emit_de_meta(ring, (flags & 8) && !vf);
  }
  wr(ring, header);
  if (ib->gpu_addr & 3) warn_misaligned(__LINE__);
  wr(ring, u32(ib->gpu_addr));
  wr(ring, u32(ib->gpu_addr >> 32));
  wr(ring, control);
}

void gfx_v10_0_ring_emit_ib_compute(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  const u32 control = INDIRECT_BUFFER_VALID | ib->length_dw | job_vmid(job) << 24;
  // This optional register write takes three dwords and the IB packet four, which together make
  // the `emit_ib_size` of 7 in the compute and KIQ tables.
  if (ib->flags & ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID) {
    wr(ring, PACKET3(PACKET3_SET_CONFIG_REG, 1));
    wr(ring, gc10_GDS_COMPUTE_MAX_WAVE_ID);
    wr(ring, ring->adev->gds_compute_max_wave_id);
  }
  wr(ring, PACKET3(PACKET3_INDIRECT_BUFFER, 2));
  if (ib->gpu_addr & 3) warn_misaligned(__LINE__);
  wr(ring, u32(ib->gpu_addr));
  wr(ring, u32(ib->gpu_addr >> 32));
  wr(ring, control);
}

// --- Fences and synchronisation -----------------------------------------------------------

void gfx_v10_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  // A 64-bit fence stores all of `seq` and needs an 8-byte aligned address; a 32-bit fence stores
  // the low half and needs 4 bytes. Both halves of `seq` are emitted either way, so the packet
  // stays eight dwords long and the data selection decides what reaches memory.
  const bool b64 = flags & ZEDUVE_FENCE_FLAG_64BIT;
  const bool intr = flags & ZEDUVE_FENCE_FLAG_INT;
  wr(ring, PACKET3(PACKET3_RELEASE_MEM, 6));
  wr(ring, 0x06603514);
  wr(ring, (b64 ? DATA_SEL(2) : DATA_SEL(1)) | (intr ? INT_SEL(2) : 0));
  if (b64 ? (addr & 7) : (addr & 3)) warn_misaligned(__LINE__);
  wr(ring, u32(addr));
  wr(ring, u32(addr >> 32));
  wr(ring, u32(seq));
  wr(ring, u32(seq >> 32));
  wr(ring, 0);
}

// Stores the low 32 bits of `seq` whatever the 64-bit flag says, so a waiter on this ring must
// compare 32 bits. Takes five dwords, or ten with an interrupt.
void gfx_v10_0_ring_emit_fence_kiq(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  wr(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  wr(ring, 0x00100500);
  wr(ring, u32(addr));
  wr(ring, u32(addr >> 32));
  wr(ring, u32(seq));
  // The interrupt is raised by a register write queued behind the sequence write, so the handler
  // should find the new number already in memory.
  if (flags & ZEDUVE_FENCE_FLAG_INT) {
    wr(ring, PACKET3(PACKET3_WRITE_DATA, 3));
    wr(ring, 0x00100000);
    wr(ring, gfx10_reg(ring->adev, gc10_CPC_INT_STATUS));
    wr(ring, 0);
    wr(ring, 0x20000000);
  }
}

void gfx_v10_0_ring_emit_pipeline_sync(zeduve_ring* ring) {
  // Stalls the ring until its own fence memory equals `sync_seq`, that is, until the work emitted
  // up to that fence has finished. The graphics ring waits in the PFP so that nothing later is
  // prefetched; the other kinds have no PFP and wait in the ME.
  const u64 addr = ring->fence_drv.gpu_addr;
  gfx_v10_0_wait_reg_mem(ring, is_gfx(ring) ? 1 : 0, 1, 0, u32(addr), u32(addr >> 32), ring->fence_drv.sync_seq, 0xFFFFFFFF,
               4);
}

void gfx_v10_0_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  if (adev->gmc.funcs && adev->gmc.funcs->emit_flush_gpu_tlb) adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  // The PFP runs ahead of the ME, where the flush takes effect. Without this sync it could fetch
  // later commands through the old translations.
  if (is_gfx(ring)) {
    wr(ring, PACKET3(PACKET3_PFP_SYNC_ME, 0));
    wr(ring, 0);
  }
}

void gfx_v10_0_ring_emit_hdp_flush(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const nbio_hdp_flush_reg* m = adev->nbio.hdp_flush_reg;
  // Without the register table or its functions nothing is emitted, and the caller is not told.
  if (!m || !adev->nbio.funcs) return;
  u32 ref_and_mask, eng;
  if (ring->funcs->type == ZEDUVE_RING_TYPE_COMPUTE) {
    // Each pipe has its own request bit, counted up from the first bit of its ME: pipe 3 of ME 1
    // uses the `ref_and_mask_cp2` bit shifted left by 3. A compute ring on another ME emits no
    // flush.
    if (ring->me == 1) ref_and_mask = m->ref_and_mask_cp2 << ring->pipe;
    else if (ring->me == 2) ref_and_mask = m->ref_and_mask_cp6 << ring->pipe;
    else return;
    eng = 0;
  } else {
    ref_and_mask = m->ref_and_mask_cp0;
    eng = 1;
  }
  // One packet writes the bit to the request register and then polls the done register until the
  // same bit is set, which is why the value serves as both reference and mask.
  gfx_v10_0_wait_reg_mem(ring, eng, 0, 1, adev->nbio.funcs->get_hdp_flush_req_offset(adev),
               adev->nbio.funcs->get_hdp_flush_done_offset(adev), ref_and_mask, ref_and_mask, 0x20);
}

void gfx_v10_0_ring_emit_gds_switch(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base, u32 gws_size,
                     u32 oa_base, u32 oa_size) {
  zeduve_device* adev = ring->adev;
  // Base and size registers alternate per VMID, hence the step of 2, while GWS and OA have one
  // register per VMID. VMID 3 thus uses offsets 6, 6, 3 and 3.
  gfx_v10_0_write_data_to_reg(ring, gfx10_reg(adev, gc10_GDS_VMID0_BASE) + 2 * vmid, gds_base);
  gfx_v10_0_write_data_to_reg(ring, gfx10_reg(adev, gc10_GDS_VMID0_SIZE) + 2 * vmid, gds_size);
  gfx_v10_0_write_data_to_reg(ring, gfx10_reg(adev, gc10_GDS_GWS_VMID0) + vmid, gws_size << 16 | gws_base);
  // Turns the OA range into a bit mask: base 4 and size 2 give 0x40 - 0x10 = 0x30, bits 4 and 5. A
  // size of 0 gives an empty mask.
  gfx_v10_0_write_data_to_reg(ring, gfx10_reg(adev, gc10_GDS_OA_VMID0) + vmid,
                    (1u << ((oa_size + oa_base) & 31)) - (1u << (oa_base & 31)));
}

// Opens a conditional stretch: the CP skips the following dwords when the value at
// `cond_exe_gpu_addr` is zero. Their number is not known yet, so a placeholder is written and its
// ring index returned, to be handed to `gfx_v10_0_ring_emit_patch_cond_exec` once the stretch is
// complete.
u32 gfx_v10_0_ring_emit_init_cond_exec(zeduve_ring* ring) {
  wr(ring, PACKET3(PACKET3_COND_EXEC, 3));
  wr(ring, u32(ring->cond_exe_gpu_addr));
  wr(ring, u32(ring->cond_exe_gpu_addr >> 32));
  wr(ring, 0);
  // Must be read before the next write, while the write pointer still points at the placeholder's
  // slot.
  const u32 ret = u32(ring->wptr & ring->buf_mask);
  wr(ring, 0x55AA55AA);
  return ret;
}

void gfx_v10_0_ring_emit_patch_cond_exec(zeduve_ring* ring, u32 offset) {
  // Catches an index outside the ring, as well as a slot that has been patched already or was
  // never a placeholder.
  if (offset > ring->buf_mask || ring->ring[offset] != 0x55AA55AA) bug_at(GFX10_SRC, __LINE__);
  // `cur` is the index of the last dword written, so the difference counts the dwords after the
  // slot. If the stretch wrapped, the ring size is added: in a 256-dword ring, offset 250 and
  // `cur` 5 give 256 - 250 + 5 = 11, namely 251 to 255 and 0 to 5. At least one dword must follow
  // the slot, as equal indices would yield the whole ring size.
  const u32 cur = u32((ring->wptr - 1) & ring->buf_mask);
  ring->ring[offset] = offset < cur ? cur - offset : ring->buf_mask + 1 - offset + cur;
}

void gfx_v10_0_ring_emit_sb(zeduve_ring* ring) {
  wr(ring, PACKET3(PACKET3_SWITCH_BUFFER, 0));
  wr(ring, 0);
}

void gfx_v10_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags) {
  zeduve_device* adev = ring->adev;
  const bool vf = zeduve_sriov_vf(adev);
  // The CE record goes out ahead of the context control packet. As with the DE record, a virtual
  // function never replays saved contents.
  if (zeduve_mcbp || vf) gfx_v10_0_ring_emit_ce_meta(ring, !vf && (flags & 8));
  u32 dw2;
  // A context switch selects the longer set of control bits. Within each pair the two values
  // differ in bit 28 alone, chosen by flag bit 0 on a switch and by flag bit 1 otherwise.
  if (flags & ZEDUVE_HAVE_CTX_SWITCH) dw2 = (flags & 1) ? 0x91018003 : 0x81018003;
  else dw2 = (flags & 2) ? 0x90000000 : 0x80000000;
  wr(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  wr(ring, dw2);
  wr(ring, 0);
}

void gfx_v10_0_ring_emit_frame_cntl(zeduve_ring* ring, bool start, bool secure) {
  // The same packet opens and closes a frame; the end is marked by command 1, and the secure bit
  // is added in both cases.
  wr(ring, PACKET3(PACKET3_FRAME_CONTROL, 0));
  wr(ring, (start ? 0 : FRAME_CMD(1)) | (secure ? FRAME_TMZ : 0));
}

void gfx_v10_0_ring_emit_rreg(zeduve_ring* ring, u32 reg, u32 reg_val_offs) {
  // `reg_val_offs` counts dwords in the write-back array, so slot 5 lies 20 bytes past its start.
  // The CPU can pick up the register's value there once the packet has run.
  const u64 addr = ring->adev->wb.gpu_addr + 4ull * reg_val_offs;
  wr(ring, PACKET3(PACKET3_COPY_DATA, 4));
  wr(ring, 0x00100500);
  wr(ring, reg);
  wr(ring, 0);
  wr(ring, u32(addr));
  wr(ring, u32(addr >> 32));
}

void gfx_v10_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  u32 cmd;
  // The packet layout is the same for every ring kind; only the control word depends on which one
  // executes it. Compute queues take the default.
  switch (ring->funcs->type) {
    case ZEDUVE_RING_TYPE_GFX: cmd = 0x40100000; break;
    case ZEDUVE_RING_TYPE_KIQ: cmd = 0x00010000; break;
    default: cmd = 0x00100000; break;
  }
  wr(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  wr(ring, cmd);
  wr(ring, reg);
  wr(ring, 0);
  wr(ring, val);
}

void gfx_v10_0_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) { gfx_v10_0_wait_reg_mem(ring, 0, 0, 0, reg, 0, val, mask, 0x20); }

void gfx_v10_0_ring_emit_reg_write_reg_wait(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask) {
  // Firmware that supports it does the write and the wait in a single packet. With older firmware
  // the generic helper has to be used, as `opt` 1 on registers cannot be relied on.
  if (ring->adev->gfx.cp_fw_write_wait) gfx_v10_0_wait_reg_mem(ring, is_gfx(ring) ? 1 : 0, 0, 1, reg0, reg1, ref, mask, 0x20);
  else zeduve_ring_emit_reg_write_reg_wait_helper(ring, reg0, reg1, ref, mask);
}

// Base 0 with the size words at their maximum makes the cache operation cover the whole address
// range rather than a single buffer.
void gfx_v10_0_emit_mem_sync(zeduve_ring* ring) {
  wr(ring, PACKET3(PACKET3_ACQUIRE_MEM, 6));
  wr(ring, 0);
  wr(ring, 0xFFFFFFFF);
  wr(ring, 0x00FFFFFF);
  wr(ring, 0);
  wr(ring, 0);
  wr(ring, 10);
  wr(ring, 0x0000C3B1);
}

// Written directly to the register instead of through the ring, since a hung ring would never
// reach a packet. The VMID goes into the top four bits: VMID 5 gives 0x50000093.
void gfx_v10_0_ring_soft_recovery(zeduve_ring* ring, u32 vmid) { gfx10_wr(ring->adev, gc10_SQ_CMD, (vmid << 28) + 0x93); }

// Asks the KIQ to preempt this ring without unmapping it, then polls the trailing fence until the
// CP reports completion. Returns 0 on success, -EINVAL without an unmap operation or on a timeout,
// and -ENOMEM if the KIQ ring has no room.
int gfx_v10_0_ring_preempt_ib(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  zeduve_kiq& kiq = adev->gfx.kiq;
  zeduve_ring* kiq_ring = &kiq.ring;
  if (!kiq.pmf || !kiq.pmf->kiq_unmap_queues) return -EINVAL;
  unsigned long flags;
  // The lock keeps the reservation, the packet and the commit together, as other users share the
  // KIQ ring. It is dropped before polling, so a slow preemption does not block them.
  spin_lock_irqsave(&kiq.ring_lock, flags);
  if (zeduve_ring_alloc(kiq_ring, kiq.pmf->unmap_queues_size)) {
    spin_unlock_irqrestore(&kiq.ring_lock, flags);
    return -ENOMEM;
  }
  *ring->cond_exe_cpu_addr = 0;
  // The condition word has just been cleared, so conditional stretches the CP has yet to reach are
  // skipped. A new sequence number for each request keeps the value left by an earlier preemption
  // from ending the poll at once.
  ring->trail_seq += 1;
  kiq.pmf->kiq_unmap_queues(kiq_ring, ring, PREEMPT_QUEUES_NO_UNMAP, ring->trail_fence_gpu_addr, ring->trail_seq);
  zeduve_ring_commit(kiq_ring);
  spin_unlock_irqrestore(&kiq.ring_lock, flags);
  int r = -EINVAL;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (*ring->trail_fence_cpu_addr == ring->trail_seq) {
      r = 0;
      break;
    }
    udelay(1);
  }
  // A timeout is logged, but the condition word is set back to 1 on either outcome; left at 0, it
  // would make the CP skip the conditional parts of later submissions too.
  if (r) DRM_ERROR("ring %d failed to preempt ib\n", ring->idx);
  *ring->cond_exe_cpu_addr = 1;
  return r;
}

}  // namespace

// --- Tests -------------------------------------------------------------------------------------

int gfx_v10_0_ring_test_ring(zeduve_ring* ring) {
  // Proves that the CP fetches and executes packets: the CPU seeds a scratch register, a packet in
  // the ring overwrites it, and the CPU polls for the new value. All three ring kinds use it.
  zeduve_device* adev = ring->adev;
  u32 scratch;
  int r = zeduve_gfx_scratch_get(adev, &scratch);
  if (r) {
    DRM_ERROR("zeduve: cp failed to get scratch reg (%d).\n", r);
    return r;
  }
  // Seeding first rules out a false pass on a 0xDEADBEEF left in the register by an earlier test.
  WREG32(scratch, 0xCAFEDEAD);
  r = zeduve_ring_alloc(ring, 3);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring %d (%d).\n", ring->idx, r);
    zeduve_gfx_scratch_free(adev, scratch);
    return r;
  }
  wr(ring, PACKET3(PACKET3_SET_UCONFIG_REG, 1));
  // The packet takes the register's offset from the start of the UCONFIG range, not its full
  // address.
  wr(ring, scratch - PACKET3_SET_UCONFIG_REG_START);
  wr(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  r = -ETIMEDOUT;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (RREG32(scratch) == 0xDEADBEEF) {
      r = 0;
      break;
    }
    // On emulated hardware each round sleeps a millisecond instead of spinning for a microsecond,
    // which stretches the same number of rounds about a thousandfold.
    if (zeduve_emu_mode == 1) msleep(1);
    else udelay(1);
  }
  zeduve_gfx_scratch_free(adev, scratch);
  return r;
}

// Goes further than the ring test: an IB is scheduled that writes to a write-back slot, which also
// exercises IB fetch, the fence and its signalling. Every exit after the slot is allocated must
// free it.
int gfx_v10_0_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  u32 index;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) return r;
  const u64 gpu_addr = adev->wb.gpu_addr + 4ull * index;
  adev->wb.wb[index] = 0xCAFEDEAD;
  zeduve_ib ib = {};
  r = zeduve_ib_get(adev, nullptr, 16, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    zeduve_device_wb_free(adev, index);
    return r;
  }
  ib.ptr[0] = PACKET3(PACKET3_WRITE_DATA, 3);
  ib.ptr[1] = 0x00100500;
  ib.ptr[2] = u32(gpu_addr);
  ib.ptr[3] = u32(gpu_addr >> 32);
  ib.ptr[4] = 0xDEADBEEF;
  ib.length_dw = 5;
  dma_fence* f = nullptr;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (r) {
    zeduve_ib_free(adev, &ib, nullptr);
    zeduve_device_wb_free(adev, index);
    return r;
  }
  const long t = dma_fence_wait_timeout(f, false, timeout);
  // The wait returns 0 on a timeout, a negative error, or the time left. A signalled fence alone
  // is no pass: the slot must also hold the new value, otherwise the result is -EINVAL.
  if (t == 0) r = -ETIMEDOUT;
  else if (t < 0) r = int(t);
  else r = adev->wb.wb[index] == 0xDEADBEEF ? 0 : -EINVAL;
  zeduve_ib_free(adev, &ib, nullptr);
  dma_fence_put(f);
  zeduve_device_wb_free(adev, index);
  return r;
}

// --- The ring kinds -------------------------------------------------------------------------------

constexpr zeduve_ring_funcs gfx_v10_0_ring_funcs_gfx = {
    .type = ZEDUVE_RING_TYPE_GFX,
    .align_mask = 0xFF,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v10_0_ring_get_rptr_gfx,
    .get_wptr = gfx_v10_0_ring_get_wptr_gfx,
    .set_wptr = gfx_v10_0_ring_set_wptr_gfx,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 192,
    .emit_ib_size = 4,
    .emit_ib = gfx_v10_0_ring_emit_ib_gfx,
    .emit_fence = gfx_v10_0_ring_emit_fence,
    .emit_pipeline_sync = gfx_v10_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v10_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v10_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v10_0_ring_emit_gds_switch,
    .test_ring = gfx_v10_0_ring_test_ring,
    .test_ib = gfx_v10_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .init_cond_exec = gfx_v10_0_ring_emit_init_cond_exec,
    .patch_cond_exec = gfx_v10_0_ring_emit_patch_cond_exec,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = gfx_v10_0_ring_emit_sb,
    .emit_cntxcntl = gfx_v10_0_ring_emit_cntxcntl,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v10_0_ring_emit_wreg,
    .emit_reg_wait = gfx_v10_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = gfx_v10_0_ring_emit_reg_write_reg_wait,
    .emit_frame_cntl = gfx_v10_0_ring_emit_frame_cntl,
    .soft_recovery = gfx_v10_0_ring_soft_recovery,
    .preempt_ib = gfx_v10_0_ring_preempt_ib,
    .emit_mem_sync = gfx_v10_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// Compute queues have no conditional execution, context control, frame control or preemption here,
// so those entries are null and callers must check before using them.
constexpr zeduve_ring_funcs gfx_v10_0_ring_funcs_compute = {
    .type = ZEDUVE_RING_TYPE_COMPUTE,
    .align_mask = 0xFF,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v10_0_ring_get_rptr_compute,
    .get_wptr = gfx_v10_0_ring_get_wptr_compute,
    .set_wptr = gfx_v10_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 124,
    .emit_ib_size = 7,
    .emit_ib = gfx_v10_0_ring_emit_ib_compute,
    .emit_fence = gfx_v10_0_ring_emit_fence,
    .emit_pipeline_sync = gfx_v10_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v10_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v10_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v10_0_ring_emit_gds_switch,
    .test_ring = gfx_v10_0_ring_test_ring,
    .test_ib = gfx_v10_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .init_cond_exec = nullptr,
    .patch_cond_exec = nullptr,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = nullptr,
    .emit_cntxcntl = nullptr,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v10_0_ring_emit_wreg,
    .emit_reg_wait = gfx_v10_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = gfx_v10_0_ring_emit_reg_write_reg_wait,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v10_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// The KIQ uses the compute pointers and IB packet but its own fence, and is the one ring kind here
// with `emit_rreg`. It has no VM flush, HDP flush or pipeline sync.
constexpr zeduve_ring_funcs gfx_v10_0_ring_funcs_kiq = {
    .type = ZEDUVE_RING_TYPE_KIQ,
    .align_mask = 0xFF,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v10_0_ring_get_rptr_compute,
    .get_wptr = gfx_v10_0_ring_get_wptr_compute,
    .set_wptr = gfx_v10_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 116,
    .emit_ib_size = 7,
    .emit_ib = gfx_v10_0_ring_emit_ib_compute,
    .emit_fence = gfx_v10_0_ring_emit_fence_kiq,
    .emit_pipeline_sync = nullptr,
    .emit_vm_flush = nullptr,
    .emit_hdp_flush = nullptr,
    .emit_gds_switch = nullptr,
    .test_ring = gfx_v10_0_ring_test_ring,
    .test_ib = gfx_v10_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .init_cond_exec = nullptr,
    .patch_cond_exec = nullptr,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = nullptr,
    .emit_cntxcntl = nullptr,
    .emit_rreg = gfx_v10_0_ring_emit_rreg,
    .emit_wreg = gfx_v10_0_ring_emit_wreg,
    .emit_reg_wait = gfx_v10_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = gfx_v10_0_ring_emit_reg_write_reg_wait,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = nullptr,
    .emit_wave_limit = nullptr,
};

// --- KIQ packets --------------------------------------------------------------------------------

namespace {

u32 engine_sel(const zeduve_ring* ring) { return ring->funcs->type == ZEDUVE_RING_TYPE_GFX ? 4 : 0; }

void gfx_v10_0_kiq_set_resources(zeduve_ring* kiq_ring, u64 queue_mask) {
  // The 64-bit mask has one bit per queue handed to the scheduler; the remaining resource words
  // are left at zero.
  wr(kiq_ring, PACKET3(PACKET3_SET_RESOURCES, 6));
  wr(kiq_ring, 0);
  wr(kiq_ring, u32(queue_mask));
  wr(kiq_ring, u32(queue_mask >> 32));
  wr(kiq_ring, 0);
  wr(kiq_ring, 0);
  wr(kiq_ring, 0);
  wr(kiq_ring, 0);
}

void gfx_v10_0_kiq_map_queues(zeduve_ring* kiq_ring, zeduve_ring* ring) {
  zeduve_device* adev = kiq_ring->adev;
  const u64 mqd_addr = zeduve_bo_gpu_offset(ring->mqd_obj);
  // Address of the slot where the ring's write pointer setter stores its value, which lets the CP
  // read the pointer from memory.
  const u64 wptr_addr = adev->wb.gpu_addr + 4ull * ring->wptr_offs;
  wr(kiq_ring, PACKET3(PACKET3_MAP_QUEUES, 5));
  // The ME field is not the ring's own number: ME 1 is encoded as 0 and anything else as 1.
  wr(kiq_ring, MAP_QUEUES_QUEUE_SEL(0) | MAP_QUEUES_VMID(0) | MAP_QUEUES_QUEUE(ring->queue) |
                   MAP_QUEUES_PIPE(ring->pipe) | MAP_QUEUES_ME(ring->me == 1 ? 0 : 1) | MAP_QUEUES_QUEUE_TYPE(0) |
                   MAP_QUEUES_ALLOC_FORMAT(0) | MAP_QUEUES_ENGINE_SEL(engine_sel(ring)) | MAP_QUEUES_NUM_QUEUES(1));
  wr(kiq_ring, MAP_QUEUES_DOORBELL_OFFSET(ring->doorbell_index) & 0x0FFFFFFC);
  wr(kiq_ring, u32(mqd_addr));
  wr(kiq_ring, u32(mqd_addr >> 32));
  wr(kiq_ring, u32(wptr_addr));
  wr(kiq_ring, u32(wptr_addr >> 32));
}

// The queue is identified by its doorbell and engine, not by ME, pipe and queue. `gpu_addr` and
// `seq` matter only for a preemption that keeps the queue mapped, and then just the low 32 bits of
// `seq` are sent.
void gfx_v10_0_kiq_unmap_queues(zeduve_ring* kiq_ring, zeduve_ring* ring, zeduve_unmap_queues_action action, u64 gpu_addr,
                      u64 seq) {
  wr(kiq_ring, PACKET3(PACKET3_UNMAP_QUEUES, 4));
  wr(kiq_ring, UNMAP_QUEUES_ACTION(action & 3) | UNMAP_QUEUES_QUEUE_SEL(0) |
                   UNMAP_QUEUES_ENGINE_SEL(engine_sel(ring)) | UNMAP_QUEUES_NUM_QUEUES(1));
  wr(kiq_ring, MAP_QUEUES_DOORBELL_OFFSET(ring->doorbell_index) & 0x0FFFFFFC);
  if (action == PREEMPT_QUEUES_NO_UNMAP) {
    wr(kiq_ring, u32(gpu_addr));
    wr(kiq_ring, u32(gpu_addr >> 32));
    wr(kiq_ring, u32(seq));
  } else {
    // Zeros fill the unused fence fields, so the packet is six dwords for every action and matches
    // `unmap_queues_size`.
    wr(kiq_ring, 0);
    wr(kiq_ring, 0);
    wr(kiq_ring, 0);
  }
}

void gfx_v10_0_kiq_query_status(zeduve_ring* kiq_ring, zeduve_ring* ring, u64 addr, u64 seq) {
  const u32 eng = ring->funcs->type == ZEDUVE_RING_TYPE_GFX ? 4 : 0;
  wr(kiq_ring, PACKET3(PACKET3_QUERY_STATUS, 5));
  wr(kiq_ring, QUERY_STATUS_CONTEXT_ID(0) | QUERY_STATUS_INTERRUPT_SEL(0) | QUERY_STATUS_COMMAND(2));
  // The engine selection shares a dword with the doorbell offset: for a graphics ring, 4 << 25 is
  // 0x08000000. Unlike the unmap packet, this one carries all 64 bits of `seq`.
  wr(kiq_ring, (MAP_QUEUES_DOORBELL_OFFSET(ring->doorbell_index) & 0x0FFFFFFC) | eng << 25);
  wr(kiq_ring, u32(addr));
  wr(kiq_ring, u32(addr >> 32));
  wr(kiq_ring, u32(seq));
  wr(kiq_ring, u32(seq >> 32));
}

void gfx_v10_0_kiq_invalidate_tlbs(zeduve_ring* kiq_ring, u16 pasid, u32 flush_type, bool all_hub) {
  wr(kiq_ring, PACKET3(PACKET3_INVALIDATE_TLBS, 0));
  // Packs the whole request into one dword. PASID 0x12 with flush type 2 on all hubs gives 1 +
  // 0x10 + 0x240 + 0x40000000 = 0x40000251.
  wr(kiq_ring, 1u | (all_hub ? 1u : 0u) << 4 | u32(pasid) << 5 | flush_type << 29);
}

}  // namespace

// The sizes are in dwords and include the header. Callers reserve KIQ ring space by them, as
// `gfx_v10_0_ring_preempt_ib` does, so each must change along with the packet its function writes.
constexpr zeduve_kiq_pm4_funcs gfx_v10_0_kiq_pm4_funcs = {
    .kiq_set_resources = gfx_v10_0_kiq_set_resources,
    .kiq_map_queues = gfx_v10_0_kiq_map_queues,
    .kiq_unmap_queues = gfx_v10_0_kiq_unmap_queues,
    .kiq_query_status = gfx_v10_0_kiq_query_status,
    .kiq_invalidate_tlbs = gfx_v10_0_kiq_invalidate_tlbs,
    .set_resources_size = 8,
    .map_queues_size = 7,
    .unmap_queues_size = 6,
    .query_status_size = 7,
    .invalidate_tlbs_size = 2,
};

}  // namespace orv

// GFX8 ring operations: the graphics, compute and KIQ ring kinds, every
// packet they emit word by word, the ring and IB tests, and the KIQ's
// queue packets.
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx8;

namespace {

inline void w(zeduve_ring* r, u32 v) { zeduve_ring_write(r, v); }
inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }
bool is_gfx(const zeduve_ring* r) { return r->funcs->type == ZEDUVE_RING_TYPE_GFX; }
bool is_kiq(const zeduve_ring* r) { return r->funcs->type == ZEDUVE_RING_TYPE_KIQ; }
u32* wb_cpu(zeduve_device* adev, u32 offs) { return const_cast<u32*>(&adev->wb.wb[offs]); }
// The offset counts dwords, so slot 3 lies 12 bytes into the buffer. wb_cpu() addresses the same
// slot from the CPU side.
u64 wb_gpu(zeduve_device* adev, u32 offs) { return adev->wb.gpu_addr + offs * 4ull; }

// Packet headers (type 3: count of payload dwords minus one, opcode).
constexpr u32 hdr(u32 op, u32 n) { return 0xC0000000u | ((n - 1) & 0x3FFF) << 16 | op << 8; }
constexpr u32 OP_COND_EXEC = 0x22, OP_CONTEXT_CONTROL = 0x28, OP_INDIRECT_BUFFER_CONST = 0x33,
              OP_WRITE_DATA = 0x37, OP_WAIT_REG_MEM = 0x3C, OP_INDIRECT_BUFFER = 0x3F, OP_COPY_DATA = 0x40,
              OP_PFP_SYNC_ME = 0x42, OP_SURFACE_SYNC = 0x43, OP_EVENT_WRITE = 0x46, OP_EVENT_WRITE_EOP = 0x47,
              OP_RELEASE_MEM = 0x49, OP_ACQUIRE_MEM = 0x58, OP_SET_CONFIG_REG = 0x68, OP_SET_UCONFIG_REG = 0x79,
              OP_SWITCH_BUFFER = 0x8B, OP_SET_RESOURCES = 0xA0, OP_MAP_QUEUES = 0xA2, OP_UNMAP_QUEUES = 0xA3;
// Worked headers: four payload dwords give a count field of 3, so WRITE_DATA is 0xC0033700. The n
// passed to hdr() must equal the number of words written after it, or the command processor takes
// the following words for the wrong thing.
static_assert(hdr(OP_WRITE_DATA, 4) == 0xC0033700u && hdr(OP_EVENT_WRITE_EOP, 5) == 0xC0044700u);
static_assert(hdr(OP_SET_RESOURCES, 7) == 0xC006A000u && hdr(OP_MAP_QUEUES, 6) == 0xC005A200u &&
              hdr(OP_UNMAP_QUEUES, 5) == 0xC004A300u);

// End-of-pipe event: cache flush with time stamp, index 5, with the L2
// write-back and the L1 and L2 actions.
constexpr u32 kEopEvent = 0x38514;
// The & binds tighter than ?:, so this tests the flag and then picks 2 for a 64-bit write or 1 for
// a 32-bit one.
constexpr u32 data_sel(u32 flags) { return flags & ZEDUVE_FENCE_FLAG_64BIT ? 2 : 1; }
constexpr u32 int_sel(u32 flags) { return flags & ZEDUVE_FENCE_FLAG_INT ? 2 : 0; }

// Writes an initial metadata block into the context save area, at 0x100 behind the CE block. It is
// emitted for preemptible IBs on a virtual function and takes 31 dwords with chained IB support,
// 21 without.
void gfx_v8_0_ring_emit_de_meta(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u64 csa = zeduve_csa_vaddr(adev);
  const bool chained = adev->virt.chained_ib_support;
  const u32 payload = chained ? 30 : 20;
  w(ring, hdr(OP_WRITE_DATA, payload));
  w(ring, 0x40100800);
  w(ring, lo(csa + 0x100));
  w(ring, hi(csa + 0x100));
  const u64 gds = csa + 4096;
  // Three payload words are the control word and the address, which leaves 27 or 17 words of data.
  // All are zero except two neighbours, which hold the address of the GDS area one 4 KiB page into
  // the save area. The position depends on the layout, so payload and at must change together.
  const u32 n = payload - 3, at = chained ? 22 : 12;
  for (u32 i = 0; i < n; ++i) w(ring, i == at ? lo(gds) : i == at + 1 ? hi(gds) : 0);
}

void gfx_v8_0_ring_emit_ce_meta(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u64 csa = zeduve_csa_vaddr(adev);
  // After the control word and the address, 10 or 4 zero words remain. They go to the very start
  // of the save area, below the block that gfx_v8_0_ring_emit_de_meta() writes.
  const u32 payload = adev->virt.chained_ib_support ? 13 : 7;
  w(ring, hdr(OP_WRITE_DATA, payload));
  w(ring, 0x80100800);
  w(ring, lo(csa));
  w(ring, hi(csa));
  for (u32 i = 3; i < payload; ++i) w(ring, 0);
}

// The meaning of a0 and a1 depends on ctl: the halves of a memory address in the pipeline sync, a
// request and a done register in the HDP flush, and a single register in the VM flush. The packet
// is always 7 dwords.
void wait_reg_mem(zeduve_ring* ring, u32 ctl, u32 a0, u32 a1, u32 ref, u32 mask, u32 inv) {
  w(ring, hdr(OP_WAIT_REG_MEM, 6));
  w(ring, ctl);
  w(ring, a0);
  w(ring, a1);
  w(ring, ref);
  w(ring, mask);
  w(ring, inv);
}

}  // namespace

// --- Pointers ---------------------------------------------------------------------------

u64 gfx_v8_0_ring_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }

u64 gfx_v8_0_ring_get_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With a doorbell the pointer is kept in the write-back slot, which the set function below
  // fills. Only a ring without one reads the register.
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return RREG32(mmCP_RB0_WPTR);
}

void gfx_v8_0_ring_set_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The slot is updated before the doorbell rings, so that whoever reacts to the doorbell finds
  // the new pointer in memory.
  if (ring->use_doorbell) {
    *wb_cpu(adev, ring->wptr_offs) = lo(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, lo(ring->wptr));
  } else {
    // The read after the write pushes the posted write out to the device before the function
    // returns.
    WREG32(mmCP_RB0_WPTR, lo(ring->wptr));
    (void)RREG32(mmCP_RB0_WPTR);
  }
}

u64 gfx_v8_0_ring_get_wptr_compute(zeduve_ring* ring) { return ring->adev->wb.wb[ring->wptr_offs]; }

// Compute rings and the KIQ share this function and have no register fallback, so they need a
// valid doorbell index. As above, memory is written first and the doorbell second.
void gfx_v8_0_ring_set_wptr_compute(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  *wb_cpu(adev, ring->wptr_offs) = lo(ring->wptr);
  zeduve_device_write_doorbell(adev, ring->doorbell_index, lo(ring->wptr));
}

// --- IBs --------------------------------------------------------------------------------

static void gfx_v8_0_ring_emit_ib_gfx(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // Without a job, as in gfx_v8_0_ring_test_ib(), the IB runs in VMID 0.
  const u32 vmid = job ? job->vmid : 0;
  const bool ce = ib->flags & ZEDUVE_IB_FLAG_CE;
  u32 control = ib->length_dw | vmid << 24;
  // Preemption is handled only on a virtual function. The metadata must come ahead of the IB
  // packet so that the save area is prepared before the IB can be interrupted; CE IBs and VMID 0
  // go without it.
  if (zeduve_sriov_vf(ring->adev) && (ib->flags & ZEDUVE_IB_FLAG_PREEMPT)) {
    control |= 0x200000;
    if (!ce && vmid) gfx_v8_0_ring_emit_de_meta(ring);
  }
  w(ring, ce ? hdr(OP_INDIRECT_BUFFER_CONST, 3) : hdr(OP_INDIRECT_BUFFER, 3));
  // The address must be dword aligned and fit in 48 bits: the two low bits are cleared and only 16
  // bits of the upper half are kept.
  w(ring, lo(ib->gpu_addr) & ~3u);
  w(ring, hi(ib->gpu_addr) & 0xFFFF);
  w(ring, control);
}

static void gfx_v8_0_ring_emit_ib_compute(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  const u32 vmid = job ? job->vmid : 0;
  // The optional register write takes 3 dwords and the IB packet 4, which together make the 7 of
  // emit_ib_size in the compute table.
  if (ib->flags & ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID) {
    w(ring, hdr(OP_SET_CONFIG_REG, 2));
    // The packet takes the register as an offset from the start of the config range, 0x2000, not
    // as an absolute number.
    w(ring, mmGDS_COMPUTE_MAX_WAVE_ID - 0x2000);
    w(ring, ring->adev->gds_compute_max_wave_id);
  }
  w(ring, hdr(OP_INDIRECT_BUFFER, 3));
  w(ring, lo(ib->gpu_addr) & ~3u);
  w(ring, hi(ib->gpu_addr) & 0xFFFF);
  w(ring, ib->length_dw | vmid << 24 | 0x800000);
}

// --- Fences -----------------------------------------------------------------------------

void gfx_v8_0_ring_emit_fence_gfx(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  // The first event writes seq - 1 without an interrupt, the second the
  // sequence itself: the fence value never runs ahead of the caches.
  const u64 prev = seq - 1;
  // Each event is 6 dwords, so a graphics fence always takes 12. Both write to the same address,
  // and for seq = 0 the first value wraps around to all ones.
  w(ring, hdr(OP_EVENT_WRITE_EOP, 5));
  w(ring, kEopEvent);
  w(ring, lo(addr) & ~3u);
  w(ring, (hi(addr) & 0xFFFF) | 0x20000000);
  w(ring, lo(prev));
  w(ring, hi(prev));
  w(ring, hdr(OP_EVENT_WRITE_EOP, 5));
  w(ring, kEopEvent);
  w(ring, lo(addr) & ~3u);
  // The selectors share a word with the upper address bits, which is why the address is cut to 16
  // bits. With both flags set they add 2 << 29 and 2 << 24, or 0x42000000. The first event's fixed
  // 0x20000000 is a 32-bit write without interrupt.
  w(ring, (hi(addr) & 0xFFFF) | data_sel(flags) << 29 | int_sel(flags) << 24);
  w(ring, lo(seq));
  w(ring, hi(seq));
}

void gfx_v8_0_ring_emit_fence_compute(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  w(ring, hdr(OP_RELEASE_MEM, 6));
  w(ring, kEopEvent);
  // Here the selectors have a word of their own, so the upper half of the address is passed whole.
  w(ring, data_sel(flags) << 29 | int_sel(flags) << 24);
  w(ring, lo(addr) & ~3u);
  w(ring, hi(addr));
  w(ring, lo(seq));
  w(ring, hi(seq));
}

void gfx_v8_0_ring_emit_fence_kiq(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  w(ring, hdr(OP_WRITE_DATA, 4));
  w(ring, 0x100500);
  w(ring, lo(addr));
  w(ring, hi(addr));
  // Only the low 32 bits of the sequence are written, whatever the 64-bit flag says, so a reader
  // of this fence must compare 32 bits.
  w(ring, lo(seq));
  // The interrupt is raised by a second packet that writes a status register. It has to follow the
  // sequence write, so that the handler finds the new value in memory. With it the fence takes 10
  // dwords instead of 5.
  if (flags & ZEDUVE_FENCE_FLAG_INT) {
    w(ring, hdr(OP_WRITE_DATA, 4));
    w(ring, 0x100000);
    w(ring, mmCPC_INT_STATUS);
    w(ring, 0);
    w(ring, 0x20000000);
  }
}

static void gfx_v8_0_ring_emit_pipeline_sync(zeduve_ring* ring) {
  // Makes the ring wait in its own packet stream until the fence memory holds sync_seq, the last
  // sequence to synchronise with; the CPU does not block here.
  const u64 addr = ring->fence_drv.gpu_addr;
  wait_reg_mem(ring, is_gfx(ring) ? 0x113 : 0x13, lo(addr) & ~3u, hi(addr), ring->fence_drv.sync_seq, 0xFFFFFFFF,
               4);
}

static void gfx_v8_0_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  // Wait for the invalidation to finish (compare "always": a register read
  // that orders the next packets after it).
  wait_reg_mem(ring, 0, mmVM_INVALIDATE_REQUEST, 0, 0, 0, 0x20);
  // On the graphics ring a prefetch parser runs ahead of the main engine. It is held until the
  // engine has caught up, since it could otherwise fetch through translations from before the
  // flush.
  if (is_gfx(ring)) {
    w(ring, hdr(OP_PFP_SYNC_ME, 1));
    w(ring, 0);
  }
}

void gfx_v8_0_ring_emit_hdp_flush(zeduve_ring* ring) {
  u32 mask, ctl;
  // Each pipe has its own bit in the flush registers: pipes of ME 1 start at bit 2 and those of ME
  // 2 at bit 6, so ME 2, pipe 1 uses 0x80. Any other ME has no bit, and nothing is emitted for it.
  // The graphics ring uses bit 0.
  if (ring->funcs->type == ZEDUVE_RING_TYPE_COMPUTE || is_kiq(ring)) {
    if (ring->me == 1) mask = 4u << ring->pipe;
    else if (ring->me == 2) mask = 0x40u << ring->pipe;
    else return;
    ctl = 0x43;
  } else {
    mask = 1;
    ctl = 0x143;
  }
  // The mask serves as both reference and compare mask, so the wait ends when this ring's own bit
  // shows up in the done register, whatever the other bits are.
  wait_reg_mem(ring, ctl, mmGPU_HDP_FLUSH_REQ, mmGPU_HDP_FLUSH_DONE, mask, mask, 0x20);
}

void gfx_v8_0_ring_emit_gds_switch(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base,
                                   u32 gws_size, u32 oa_base, u32 oa_size) {
  // GWS packs size and base into one word, while OA is a bit mask: base 1 and size 2 give 8 - 2 =
  // 6, bits 1 and 2. A size of 0 gives an empty mask. The sum of OA base and size must stay below
  // 32 for the shift to be defined.
  const u32 regs[4][2] = {
      {mmGDS_VMID0_BASE + 2 * vmid, gds_base},
      {mmGDS_VMID0_SIZE + 2 * vmid, gds_size},
      {mmGDS_GWS_VMID0 + vmid, gws_size << 16 | gws_base},
      {mmGDS_OA_VMID0 + vmid, (1u << (oa_size + oa_base)) - (1u << oa_base)},
  };
  // One 5-dword register write per entry, 20 dwords in total. Going through the ring keeps the
  // change in order with the work before and after it.
  for (const auto& r : regs) {
    w(ring, hdr(OP_WRITE_DATA, 4));
    w(ring, 0);
    w(ring, r[0]);
    w(ring, 0);
    w(ring, r[1]);
  }
}

// --- Conditional execution, buffers and context control ------------------------------------

u32 gfx_v8_0_ring_emit_init_cond_exec(zeduve_ring* ring) {
  // The last word is a placeholder for the number of dwords to skip, which is not known until the
  // conditional part has been emitted. The caller keeps the returned index and hands it to
  // gfx_v8_0_ring_emit_patch_cond_exec().
  w(ring, hdr(OP_COND_EXEC, 4));
  w(ring, lo(ring->cond_exe_gpu_addr));
  w(ring, hi(ring->cond_exe_gpu_addr));
  w(ring, 0);
  w(ring, 0x55AA55AA);
  // The index of the word just written, also when it was the buffer's last.
  return static_cast<u32>((ring->wptr - 1) & ring->buf_mask);
}

void gfx_v8_0_ring_emit_patch_cond_exec(zeduve_ring* ring, u32 offset) {
  BUG_ON(offset > ring->buf_mask);
  // The placeholder value proves that the offset points at an unpatched slot; a second patch or a
  // wrong index stops the kernel here instead of corrupting a packet.
  BUG_ON(ring->ring[offset] != 0x55AA55AA);
  const u32 cur = static_cast<u32>((ring->wptr - 1) & ring->buf_mask);
  // Counts the dwords written after the placeholder. Offset 10 and last word 25 give 15. If the
  // ring wrapped, the part up to its end is added: with 1024 dwords, offset 1020 and last word 4
  // give 1024 - 1020 + 4 = 8. At least one dword must have been emitted in between.
  if (cur > offset) ring->ring[offset] = cur - offset;
  else ring->ring[offset] = ring->ring_size / 4 - offset + cur;
}

static void gfx_v8_0_ring_emit_switch_buffer(zeduve_ring* ring) {
  w(ring, hdr(OP_SWITCH_BUFFER, 1));
  w(ring, 0);
}

void gfx_v8_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags) {
  // On a virtual function the CE metadata is written ahead of the context control packet, so the
  // save area is ready before state is loaded.
  if (zeduve_sriov_vf(ring->adev)) gfx_v8_0_ring_emit_ce_meta(ring);
  u32 dw2 = 0x80000000;
  // Bit 31 is set in every case. A context switch first sends two event packets and then adds its
  // own bits to the control word; without either flag the word stays 0x80000000 and only the
  // 3-dword packet at the end is emitted.
  if (flags & ZEDUVE_HAVE_CTX_SWITCH) {
    w(ring, hdr(OP_EVENT_WRITE, 1));
    w(ring, 0x40F);
    w(ring, hdr(OP_EVENT_WRITE, 1));
    w(ring, 0x24);
    dw2 |= 0x01018003;
    if (flags & ZEDUVE_IB_FLAG_CE) dw2 |= 0x10000000;
  } else if (flags & ZEDUVE_IB_FLAG_PREAMBLE) {
    dw2 |= 0x10000000;
  }
  w(ring, hdr(OP_CONTEXT_CONTROL, 2));
  w(ring, dw2);
  w(ring, 0);
}

// --- Registers --------------------------------------------------------------------------

static void gfx_v8_0_ring_emit_rreg(zeduve_ring* ring, u32 reg, u32 reg_val_offs) {
  // Copies a register into a write-back slot, where the CPU can read it once a later fence has
  // signalled. The slot offset is in dwords.
  const u64 a = wb_gpu(ring->adev, reg_val_offs);
  w(ring, hdr(OP_COPY_DATA, 5));
  w(ring, 0x100500);
  w(ring, reg);
  w(ring, 0);
  w(ring, lo(a));
  w(ring, hi(a));
}

void gfx_v8_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  // Each ring kind needs its own control word for the same register write, so this one function
  // can serve all three tables.
  const u32 ctl = is_gfx(ring) ? 0x40100000u : is_kiq(ring) ? 0x00010000u : 0x00100000u;
  w(ring, hdr(OP_WRITE_DATA, 4));
  w(ring, ctl);
  w(ring, reg);
  w(ring, 0);
  w(ring, val);
}

static void gfx_v8_0_ring_soft_recovery(zeduve_ring* ring, u32 vmid) {
  zeduve_device* adev = ring->adev;
  // Written directly by the CPU and not as a packet, because a hung ring would no longer process
  // one. The VMID goes into the top four bits, which limits it to 15.
  WREG32(mmSQ_CMD, 0x93u | vmid << 28);
}

static void gfx_v8_0_emit_mem_sync(zeduve_ring* ring) {
  w(ring, hdr(OP_SURFACE_SYNC, 4));
  w(ring, 0x28C40000);
  // A base of 0 with the largest size covers the whole address range, so the caller does not have
  // to name a buffer.
  w(ring, 0xFFFFFFFF);
  w(ring, 0);
  w(ring, 10);
}

static void gfx_v8_0_emit_mem_sync_compute(zeduve_ring* ring) {
  // The compute form of the same sync: it uses the same control word, but base and size each have
  // an additional upper word.
  w(ring, hdr(OP_ACQUIRE_MEM, 6));
  w(ring, 0x28C40000);
  w(ring, 0xFFFFFFFF);
  w(ring, 0xFF);
  w(ring, 0);
  w(ring, 0);
  w(ring, 10);
}

void gfx_v8_0_emit_wave_limit(zeduve_ring* ring, bool enable) {
  zeduve_device* adev = ring->adev;
  // The limits are emitted as packets on the ring itself, so they take effect in order with its
  // jobs. Each enable must later be matched by a call with false, which puts the wide values back.
  ring->funcs->emit_wreg(ring, mmSPI_WCL_PIPE_PERCENT_GFX, enable ? 0x1Fu : 0x7FFFFFFu);
  for (u32 i = 0; i < adev->gfx.mec.num_pipe_per_mec; ++i) {
    // The ring's own pipe is left alone, so that only the other pipes are throttled in its favour.
    // There are registers for four pipes, so higher numbers are logged and skipped.
    if (i == ring->pipe) continue;
    if (i >= 4) {
      DRM_DEBUG_DRIVER("invalid pipe %d\n", i);
      continue;
    }
    ring->funcs->emit_wreg(ring, mmSPI_WCL_PIPE_PERCENT_CS0 + i, enable ? 1u : 0x7Fu);
  }
}

// --- Tests ------------------------------------------------------------------------------

int gfx_v8_0_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 scratch;
  int r = zeduve_gfx_scratch_get(adev, &scratch);
  if (r) return r;
  // The register is seeded with a different value before anything is submitted, so a 0xDEADBEEF
  // left over from an earlier test cannot pass for success.
  WREG32(scratch, 0xCAFEDEAD);
  r = zeduve_ring_alloc(ring, 3);
  if (r) {
    zeduve_gfx_scratch_free(adev, scratch);
    return r;
  }
  w(ring, hdr(OP_SET_UCONFIG_REG, 2));
  // The packet counts registers from the start of the uconfig range at 0xC000. Header, offset and
  // value are exactly the 3 dwords allocated above.
  w(ring, scratch - 0xC000);
  w(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // Timeout is the assumed result, and only seeing the value in the register clears it. The
  // scratch register is given back on both outcomes.
  r = -ETIMEDOUT;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (RREG32(scratch) == 0xDEADBEEF) {
      r = 0;
      break;
    }
    udelay(1);
  }
  zeduve_gfx_scratch_free(adev, scratch);
  return r;
}

int gfx_v8_0_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  u32 index;
  int r = zeduve_device_wb_alloc(adev, &index);
  if (r) return r;
  const u64 gpu_addr = wb_gpu(adev, index);
  *wb_cpu(adev, index) = 0xCAFEDEAD;
  zeduve_ib ib{};
  dma_fence* f = nullptr;
  r = zeduve_ib_get(adev, nullptr, 16, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    zeduve_device_wb_free(adev, index);
    return r;
  }
  // The IB holds a single packet that writes the expected value into the write-back slot, so the
  // test covers fetching and running an IB as well as the fence behind it.
  ib.ptr[0] = hdr(OP_WRITE_DATA, 4);
  ib.ptr[1] = 0x100500;
  ib.ptr[2] = lo(gpu_addr);
  ib.ptr[3] = hi(gpu_addr);
  ib.ptr[4] = 0xDEADBEEF;
  ib.length_dw = 5;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    // The wait returns 0 on timeout, a negative error, or the time left. Only in the last case is
    // memory checked, since a signalled fence alone does not prove that the IB wrote its value.
    const long t = dma_fence_wait_timeout(f, false, timeout);
    if (t == 0) r = -ETIMEDOUT;
    else if (t < 0) r = static_cast<int>(t);
    else r = adev->wb.wb[index] == 0xDEADBEEF ? 0 : -EINVAL;
  }
  zeduve_ib_free(adev, &ib, nullptr);
  dma_fence_put(f);
  zeduve_device_wb_free(adev, index);
  return r;
}

// --- KIQ queue packets --------------------------------------------------------------------

void gfx_v8_0_kiq_set_resources(zeduve_ring* kiq, u64 queue_mask) {
  // Tells the scheduler which compute queues it may use, one bit per queue. The mask has to be in
  // place before queues are mapped. The remaining words are zero, and the packet is 8 dwords.
  w(kiq, hdr(OP_SET_RESOURCES, 7));
  w(kiq, 0);
  w(kiq, lo(queue_mask));
  w(kiq, hi(queue_mask));
  w(kiq, 0);
  w(kiq, 0);
  w(kiq, 0);
  w(kiq, 0);
}

void gfx_v8_0_kiq_map_queues(zeduve_ring* kiq, zeduve_ring* ring) {
  const u64 mqd = zeduve_bo_gpu_offset(ring->mqd_obj);
  // This is the same slot that gfx_v8_0_ring_set_wptr_compute() stores to, so the hardware can
  // pick up the write pointer of the mapped queue from memory.
  const u64 wptr = wb_gpu(kiq->adev, ring->wptr_offs);
  w(kiq, hdr(OP_MAP_QUEUES, 6));
  w(kiq, 0x20000000);
  // Packs the queue's identity into one word: ME 2, pipe 1, queue 3 give 0x80000000 + 0x20000000 +
  // 0x0C000000 = 0xAC000000, plus the doorbell bits. ME 1 is coded as 0 and anything else as 1.
  w(kiq, (ring->doorbell_index << 2 & CP_DOORBELL_OFFSET_MASK) | (ring->queue & 7) << 26 | (ring->pipe & 3) << 29 |
             (ring->me == 1 ? 0u : 1u) << 31);
  w(kiq, lo(mqd));
  w(kiq, hi(mqd));
  w(kiq, lo(wptr));
  w(kiq, hi(wptr));
}

void gfx_v8_0_kiq_unmap_queues(zeduve_ring* kiq, zeduve_ring* ring) {
  w(kiq, hdr(OP_UNMAP_QUEUES, 5));
  w(kiq, 0x20000001);
  // A queue to be unmapped is identified by its doorbell alone, so the index must be the one it
  // was mapped with.
  w(kiq, ring->doorbell_index << 2);
  w(kiq, 0);
  w(kiq, 0);
  w(kiq, 0);
}

// --- Ring kinds ---------------------------------------------------------------------------

const zeduve_ring_funcs gfx_v8_0_ring_funcs_gfx = {
    .type = ZEDUVE_RING_TYPE_GFX,
    .align_mask = 0xFF,
    .nop = 0xFFFF1000,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v8_0_ring_get_rptr,
    .get_wptr = gfx_v8_0_ring_get_wptr_gfx,
    .set_wptr = gfx_v8_0_ring_set_wptr_gfx,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 172,
    .emit_ib_size = 4,
    .emit_ib = gfx_v8_0_ring_emit_ib_gfx,
    .emit_fence = gfx_v8_0_ring_emit_fence_gfx,
    .emit_pipeline_sync = gfx_v8_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v8_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v8_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v8_0_ring_emit_gds_switch,
    .test_ring = gfx_v8_0_ring_test_ring,
    .test_ib = gfx_v8_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .init_cond_exec = gfx_v8_0_ring_emit_init_cond_exec,
    .patch_cond_exec = gfx_v8_0_ring_emit_patch_cond_exec,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = gfx_v8_0_ring_emit_switch_buffer,
    .emit_cntxcntl = gfx_v8_0_ring_emit_cntxcntl,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v8_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = gfx_v8_0_ring_soft_recovery,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v8_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// Emits IBs without conditional execution, buffer switching or context control, whose hooks are
// null, so callers must test them first. It is the only table with a wave limit hook.
const zeduve_ring_funcs gfx_v8_0_ring_funcs_compute = {
    .type = ZEDUVE_RING_TYPE_COMPUTE,
    .align_mask = 0xFF,
    .nop = 0xFFFF1000,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v8_0_ring_get_rptr,
    .get_wptr = gfx_v8_0_ring_get_wptr_compute,
    .set_wptr = gfx_v8_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 109,
    .emit_ib_size = 7,
    .emit_ib = gfx_v8_0_ring_emit_ib_compute,
    .emit_fence = gfx_v8_0_ring_emit_fence_compute,
    .emit_pipeline_sync = gfx_v8_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v8_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v8_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v8_0_ring_emit_gds_switch,
    .test_ring = gfx_v8_0_ring_test_ring,
    .test_ib = gfx_v8_0_ring_test_ib,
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
    .emit_wreg = gfx_v8_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v8_0_emit_mem_sync_compute,
    .emit_wave_limit = gfx_v8_0_emit_wave_limit,
};

// The KIQ carries only driver packets: it has no hooks for IBs, VM flushes or an IB test. It is
// the only table that can emit a register read, and it shares the pointer functions of the compute
// rings.
const zeduve_ring_funcs gfx_v8_0_ring_funcs_kiq = {
    .type = ZEDUVE_RING_TYPE_KIQ,
    .align_mask = 0xFF,
    .nop = 0xFFFF1000,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v8_0_ring_get_rptr,
    .get_wptr = gfx_v8_0_ring_get_wptr_compute,
    .set_wptr = gfx_v8_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 77,
    .emit_ib_size = 7,
    .emit_ib = nullptr,
    .emit_fence = gfx_v8_0_ring_emit_fence_kiq,
    .emit_pipeline_sync = nullptr,
    .emit_vm_flush = nullptr,
    .emit_hdp_flush = nullptr,
    .emit_gds_switch = nullptr,
    .test_ring = gfx_v8_0_ring_test_ring,
    .test_ib = nullptr,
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
    .emit_rreg = gfx_v8_0_ring_emit_rreg,
    .emit_wreg = gfx_v8_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = nullptr,
    .emit_wave_limit = nullptr,
};

}  // namespace orv

// The GFX 9 rings: the graphics, compute and KIQ ring kinds with their
// pointer accessors, packet emitters and tests, and the five KIQ packets
// that hand the kernel compute queues to the MEC firmware.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/io.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

// Passed to warn_at as the source name, so these warnings show a fixed path that does not depend
// on the build directory.
constexpr char kSrc[] = "drivers/gpu/drm/dov/zeduve/gfx_v9_0";

// Only reports. The emitters carry on afterwards, since stopping in the middle would leave a
// header that announces dwords which never follow. `line` is the line of the emitter that noticed
// the address.
void misaligned(int line) { warn_at(kSrc, line, 0, nullptr); }

// Write-back offsets count dwords, hence the 4. Widening before the multiplication keeps it from
// wrapping at 32 bits.
u64 wb_addr(zeduve_ring* ring, u32 offs) { return ring->adev->wb.gpu_addr + u64{offs} * 4; }

// The count in PACKET3 is the number of body dwords minus one, so 3 announces the four writes that
// follow. A change to a packet body must change the count as well, or the command processor takes
// the wrong dword for the next header. This holds for every emitter here, and none of them
// reserves ring space itself.
void gfx_v9_0_write_data_to_reg(zeduve_ring* ring, int eng_sel, bool wc, u32 reg, u32 val) {
  zeduve_ring_write(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  zeduve_ring_write(ring, WRITE_DATA_ENGINE_SEL(eng_sel) | WRITE_DATA_DST_SEL(0) | (wc ? WR_CONFIRM : 0));
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, val);
}

// Copies `n` dwords into the ring; each write wraps at the buffer's end.
void ring_write_multiple(zeduve_ring* ring, const u32* src, u32 n) {
  for (u32 i = 0; i < n; i++) zeduve_ring_write(ring, src[i]);
}

}  // namespace

// Holds the chosen engine until the polled value, after `mask`, equals `ref`. With `mem_space`
// set, the two addresses are the low and high half of one memory address. Without it they are
// register offsets: `opt` 0 polls addr0, while `opt` 1 writes `ref` to addr0 and then polls addr1.
void gfx_v9_0_wait_reg_mem(zeduve_ring* ring, int eng_sel, int mem_space, int opt, u32 addr0, u32 addr1, u32 ref,
                           u32 mask, u32 inv) {
  zeduve_ring_write(ring, PACKET3(PACKET3_WAIT_REG_MEM, 5));
  zeduve_ring_write(ring, WAIT_REG_MEM_MEM_SPACE(mem_space) | WAIT_REG_MEM_OPERATION(opt) |
                              WAIT_REG_MEM_FUNCTION(3) | WAIT_REG_MEM_ENGINE(eng_sel));
  // The alignment rule applies to memory only. Register offsets count dwords, so an odd one is
  // perfectly valid.
  if (mem_space && (addr0 & 3)) misaligned(__LINE__);
  zeduve_ring_write(ring, addr0);
  zeduve_ring_write(ring, addr1);
  zeduve_ring_write(ring, ref);
  zeduve_ring_write(ring, mask);
  zeduve_ring_write(ring, inv);
}

// --- Pointers ------------------------------------------------------------------------------

namespace {

// The read pointer is taken from its write-back slot in memory, which avoids a register read.
u64 gfx_v9_0_ring_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }

u64 gfx_v9_0_ring_get_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The 64-bit pointer occupies two neighbouring dword slots, which is why it is read with readq
  // from the address of the first.
  if (ring->use_doorbell) return readq(&adev->wb.wb[ring->wptr_offs]);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return gc9_rreg(adev, gc9_CP_RB0_WPTR) | u64{gc9_rreg(adev, gc9_CP_RB0_WPTR_HI)} << 32;
}

void gfx_v9_0_ring_set_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    // The copy in memory is updated before the doorbell rings, so the value is already there when
    // the hardware is told to look. The doorbell is what starts the fetch.
    writeq(ring->wptr, &adev->wb.wb[ring->wptr_offs]);
    zeduve_device_write_doorbell64(adev, ring->doorbell_index, ring->wptr);
  } else {
    gc9_wreg(adev, gc9_CP_RB0_WPTR, static_cast<u32>(ring->wptr));
    gc9_wreg(adev, gc9_CP_RB0_WPTR_HI, static_cast<u32>(ring->wptr >> 32));
  }
}

u64 gfx_v9_0_ring_get_wptr_compute(zeduve_ring* ring) { return readq(&ring->adev->wb.wb[ring->wptr_offs]); }

// The KIQ ring uses this function as well, so it too must have a doorbell. There is no register
// fallback as on the graphics ring.
void gfx_v9_0_ring_set_wptr_compute(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (!ring->use_doorbell) BUG();   // compute queues always have a doorbell
  writeq(ring->wptr, &adev->wb.wb[ring->wptr_offs]);
  zeduve_device_write_doorbell64(adev, ring->doorbell_index, ring->wptr);
}

}  // namespace

// --- Emitters ---------------------------------------------------------------------------------

void gfx_v9_0_ring_emit_ib_gfx(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags) {
  zeduve_device* adev = ring->adev;
  // A submission without a job, such as the one from gfx_v9_0_ring_test_ib, runs in VMID 0.
  const u32 vmid = job ? job->vmid : 0;
  // The length sits in the low bits and the VMID starts at bit 24: 0x40 dwords in VMID 3 give
  // 0x03000040.
  u32 control = ib->length_dw | (vmid << 24);
  if (zeduve_sriov_vf(adev) && (ib->flags & ZEDUVE_IB_FLAG_PREEMPT)) {
    control |= INDIRECT_BUFFER_PRE_ENB;
    // The metadata packet goes into the ring ahead of the IB, so the save area is initialised
    // before the IB can be preempted. Constant-engine IBs and VMID 0 get the preemption bit but no
    // metadata.
    if (!(ib->flags & ZEDUVE_IB_FLAG_CE) && vmid) {
      // The draw-engine metadata: all zero but the GDS backup address.
      const u64 csa = zeduve_csa_vaddr(adev);
      u32 de[27] = {};
      const u64 gds = csa + 0x1000;
      de[22] = static_cast<u32>(gds);
      de[23] = static_cast<u32>(gds >> 32);
      // The body is one control dword, two address dwords and 27 of payload, 30 in all, so the
      // count is 29. Changing the size of `de` means changing this number too.
      zeduve_ring_write(ring, PACKET3(PACKET3_WRITE_DATA, 29));
      zeduve_ring_write(ring, 0x40100800);
      zeduve_ring_write(ring, static_cast<u32>(csa + 0x100));
      zeduve_ring_write(ring, static_cast<u32>((csa + 0x100) >> 32));
      ring_write_multiple(ring, de, 27);
    }
  }
  // Both variants take four dwords including the header, which is the emit_ib_size of the graphics
  // ring.
  zeduve_ring_write(ring, (ib->flags & ZEDUVE_IB_FLAG_CE) ? PACKET3(PACKET3_INDIRECT_BUFFER_CONST, 2)
                                                          : PACKET3(PACKET3_INDIRECT_BUFFER, 2));
  if (ib->gpu_addr & 3) misaligned(__LINE__);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, control);
  (void)flags;
}

// Unlike the graphics variant, this one sets the VALID bit in the control dword. The emit_ib_size
// of 7 in the compute table covers the longest case: three dwords for the optional register write
// and four for the IB packet.
void gfx_v9_0_ring_emit_ib_compute(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags) {
  const u32 vmid = job ? job->vmid : 0;
  const u32 control = INDIRECT_BUFFER_VALID | ib->length_dw | (vmid << 24);
  // The register write is placed ahead of the IB so that the new limit is in force before the IB
  // launches its work.
  if (ib->flags & ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID) {
    zeduve_ring_write(ring, PACKET3(PACKET3_SET_CONFIG_REG, 1));
    zeduve_ring_write(ring, 0x1348);   // GDS_COMPUTE_MAX_WAVE_ID in the config space
    zeduve_ring_write(ring, ring->adev->gds_compute_max_wave_id);
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_INDIRECT_BUFFER, 2));
  if (ib->gpu_addr & 3) misaligned(__LINE__);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, control);
  (void)flags;
}

// Asks for `seq` to be written to `addr` at the end of the pipe, after earlier work has finished,
// with an optional interrupt. The packet always has seven body dwords; the flags change only the
// control values and the alignment that is checked.
void gfx_v9_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  const bool write64 = flags & ZEDUVE_FENCE_FLAG_64BIT, irq = flags & ZEDUVE_FENCE_FLAG_INT,
             writeback = flags & ZEDUVE_FENCE_FLAG_TC_WB_ONLY;
  zeduve_ring_write(ring, PACKET3(PACKET3_RELEASE_MEM, 6));
  zeduve_ring_write(ring, writeback ? 0x00088514 : 0x00238514);
  zeduve_ring_write(ring, (write64 ? 0x40000000u : 0x20000000u) | (irq ? 0x02000000u : 0));
  // A 64-bit fence needs an address divisible by 8, a 32-bit one by 4. Address 0x1004 passes for
  // the second and warns for the first.
  if (write64 ? (addr & 7) : (addr & 3)) misaligned(__LINE__);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, static_cast<u32>(seq >> 32));
  zeduve_ring_write(ring, 0);
}

// Uses plain memory writes in place of the end-of-pipe packet. Only the low 32 bits of `seq` are
// stored and the 64-bit flag is not examined, so a reader must compare 32 bits.
void gfx_v9_0_ring_emit_fence_kiq(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  zeduve_ring_write(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  zeduve_ring_write(ring, 0x00100500);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  // The interrupt is raised by a second packet after the sequence number, so that the handler
  // finds the new value in memory.
  if (flags & ZEDUVE_FENCE_FLAG_INT) {
    zeduve_ring_write(ring, PACKET3(PACKET3_WRITE_DATA, 3));
    zeduve_ring_write(ring, 0x00100000);
    zeduve_ring_write(ring, gc9_addr(ring->adev, gc9_CPC_INT_STATUS));
    zeduve_ring_write(ring, 0);
    zeduve_ring_write(ring, 0x20000000);
  }
}

namespace {

// Waits on the ring's own fence memory until it holds sync_seq, so what was submitted up to that
// fence is done before the ring goes on. On the graphics ring the wait is placed on the prefetch
// parser, which would otherwise read ahead of it; the compute ring has no such parser.
void gfx_v9_0_ring_emit_pipeline_sync(zeduve_ring* ring) {
  const int usepfp = ring->funcs->type == ZEDUVE_RING_TYPE_GFX;
  const u64 addr = ring->fence_drv.gpu_addr;
  gfx_v9_0_wait_reg_mem(ring, usepfp, 1, 0, static_cast<u32>(addr), static_cast<u32>(addr >> 32),
                        ring->fence_drv.sync_seq, 0xffffffff, 4);
}

// The page-table switch and TLB flush come from the GMC code. The graphics ring then makes the
// prefetch parser wait for the micro engine, or it could fetch through the old translations.
void gfx_v9_0_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  if (ring->funcs->type == ZEDUVE_RING_TYPE_GFX) {
    zeduve_ring_write(ring, PACKET3(PACKET3_PFP_SYNC_ME, 0));
    zeduve_ring_write(ring, 0);
  }
}

}  // namespace

// Requests an HDP flush and waits for its completion in a single packet: the request bit is
// written to one register and the same bit is polled in another.
void gfx_v9_0_ring_emit_hdp_flush(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const nbio_hdp_flush_reg* nbio_hf = adev->nbio.hdp_flush_reg;
  u32 ref_and_mask;
  int reg_mem_engine;
  if (ring->funcs->type == ZEDUVE_RING_TYPE_COMPUTE) {
    switch (ring->me) {
      // The pipes of an ME own neighbouring bits, starting from the mask of pipe 0. Pipe 2
      // therefore uses the base mask shifted left by 2.
      case 1: ref_and_mask = nbio_hf->ref_and_mask_cp2 << ring->pipe; break;
      case 2: ref_and_mask = nbio_hf->ref_and_mask_cp6 << ring->pipe; break;
      // A compute ring on another ME has no bit to use, so nothing is emitted at all.
      default: return;
    }
    reg_mem_engine = 0;
  } else {
    ref_and_mask = nbio_hf->ref_and_mask_cp0;
    reg_mem_engine = 1;
  }
  // The bit serves as both reference and mask, so flushes requested by other clients do not affect
  // this wait.
  gfx_v9_0_wait_reg_mem(ring, reg_mem_engine, 0, 1, adev->nbio.funcs->get_hdp_flush_req_offset(adev),
                        adev->nbio.funcs->get_hdp_flush_done_offset(adev), ref_and_mask, ref_and_mask, 0x20);
}

// Base and size registers alternate per VMID, hence the stride of 2, while GWS and OA have one
// register each. For VMID 3 the offsets are +6, +6, +3 and +3.
void gfx_v9_0_ring_emit_gds_switch(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base,
                                   u32 gws_size, u32 oa_base, u32 oa_size) {
  zeduve_device* adev = ring->adev;
  gfx_v9_0_write_data_to_reg(ring, 0, false, gc9_addr(adev, gc9_GDS_VMID0_BASE) + 2 * vmid, gds_base);
  gfx_v9_0_write_data_to_reg(ring, 0, false, gc9_addr(adev, gc9_GDS_VMID0_SIZE) + 2 * vmid, gds_size);
  // Size in the upper half, base in the lower: base 4 and size 2 give 0x00020004.
  gfx_v9_0_write_data_to_reg(ring, 0, false, gc9_addr(adev, gc9_GDS_GWS_VMID0) + vmid, gws_size << 16 | gws_base);
  // Subtracting two powers of two leaves a run of set bits. Base 4 and size 3 give (1 << 7) - (1
  // << 4) = 0x70, bits 4 to 6. With size 0 the terms cancel and the VMID gets no OA bits.
  const u32 oa = (1u << ((oa_size + oa_base) % 32)) - (1u << (oa_base % 32));
  gfx_v9_0_write_data_to_reg(ring, 0, false, gc9_addr(adev, gc9_GDS_OA_VMID0) + vmid, oa);
}

// Opens a section that the command processor skips when the word at cond_exe_gpu_addr is zero. Its
// length is not known yet, so the caller must keep the returned index and hand it to
// gfx_v9_0_ring_emit_patch_cond_exec once the section is complete.
u32 gfx_v9_0_ring_emit_init_cond_exec(zeduve_ring* ring) {
  zeduve_ring_write(ring, PACKET3(PACKET3_COND_EXEC, 3));
  zeduve_ring_write(ring, static_cast<u32>(ring->cond_exe_gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ring->cond_exe_gpu_addr >> 32));
  zeduve_ring_write(ring, 0);
  // Taken before the marker is written, so it is the index of the marker itself.
  const u32 ret = static_cast<u32>(ring->wptr & ring->buf_mask);
  zeduve_ring_write(ring, 0x55aa55aa);
  return ret;
}

void gfx_v9_0_ring_emit_patch_cond_exec(zeduve_ring* ring, u32 offset) {
  // The marker proves that `offset` came from the init function and has not been patched yet,
  // since patching overwrites it.
  if (offset > ring->buf_mask || ring->ring[offset] != 0x55aa55aa) {
    BUG();
    return;
  }
  // The last dword written; -1 when the write pointer has just wrapped to 0.
  const s64 cur = static_cast<s64>(ring->wptr & ring->buf_mask) - 1;
  // Stores the number of dwords after the marker. With offset 10 and the write pointer at 15,
  // `cur` is 14 and the count 4. If the section wrapped in a ring of 1024 dwords, offset 1020 and
  // write pointer 3 give `cur` 2 and 1024 - 1020 + 2 = 6: entries 1021 to 1023 and 0 to 2.
  if (cur > s64{offset}) ring->ring[offset] = static_cast<u32>(cur - offset);
  else ring->ring[offset] = static_cast<u32>((ring->ring_size >> 2) - offset + cur);
}

namespace {

void gfx_v9_0_ring_emit_sb(zeduve_ring* ring) {
  zeduve_ring_write(ring, PACKET3(PACKET3_SWITCH_BUFFER, 0));
  zeduve_ring_write(ring, 0);
}

// Bit 28 marks the end of a frame and bit 0 a secure one, so ending a secure frame sends
// 0x10000001.
void gfx_v9_0_ring_emit_frame_cntl(zeduve_ring* ring, bool start, bool secure) {
  zeduve_ring_write(ring, PACKET3(PACKET3_FRAME_CONTROL, 0));
  zeduve_ring_write(ring, (start ? 0u : 1u << 28) | (secure ? 1u : 0u));
}

}  // namespace

void gfx_v9_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev)) {
    const u64 csa = zeduve_csa_vaddr(adev);
    // Ten zero dwords at the start of the save area. They take 40 bytes, well short of offset
    // 0x100 where gfx_v9_0_ring_emit_ib_gfx puts its own metadata. The count 12 is one control,
    // two address and ten data dwords, less one.
    const u32 ce[10] = {};
    zeduve_ring_write(ring, PACKET3(PACKET3_WRITE_DATA, 12));
    zeduve_ring_write(ring, 0x80100800);
    zeduve_ring_write(ring, static_cast<u32>(csa));
    zeduve_ring_write(ring, static_cast<u32>(csa >> 32));
    ring_write_multiple(ring, ce, 10);
  }
  u32 dw2 = 0x80000000;
  // A context switch yields 0x81018003, or 0x91018003 when a preamble IB is present.
  if (flags & ZEDUVE_HAVE_CTX_SWITCH) {
    dw2 |= 0x8001;      // global config and per-context state
    dw2 |= 0x01000000;  // compute shader registers
    dw2 |= 0x10002;     // global user config and graphics shader registers
    if (flags & ZEDUVE_PREAMBLE_IB_PRESENT) dw2 |= 0x10000000;
  } else if (flags & ZEDUVE_PREAMBLE_IB_PRESENT_FIRST) {
    // Without a context switch the preamble is loaded only on its first appearance; a later
    // submission with just the ordinary preamble flag sends the bare 0x80000000.
    dw2 |= 0x10000000;
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  zeduve_ring_write(ring, dw2);
  zeduve_ring_write(ring, 0);
}

namespace {

// Copies a register into a write-back slot, where the CPU can pick it up once the packet has run.
// `reg_val_offs` is a dword offset that the caller must own until then. Of the three ring tables,
// only the KIQ one offers this.
void gfx_v9_0_ring_emit_rreg(zeduve_ring* ring, u32 reg, u32 reg_val_offs) {
  const u64 addr = wb_addr(ring, reg_val_offs);
  zeduve_ring_write(ring, PACKET3(PACKET3_COPY_DATA, 4));
  zeduve_ring_write(ring, 0x00100500);
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
}

void gfx_v9_0_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  gfx_v9_0_wait_reg_mem(ring, 0, 0, 0, reg, 0, val, mask, 0x20);
}

}  // namespace

// The packet body is the same for each ring kind but the control word is not, so the kind is
// looked up at emission time. gfx_v9_0_emit_wave_limit depends on this too.
void gfx_v9_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  u32 cmd;
  switch (ring->funcs->type) {
    case ZEDUVE_RING_TYPE_GFX: cmd = 0x40100000; break;
    case ZEDUVE_RING_TYPE_KIQ: cmd = 0x00010000; break;
    default: cmd = 0x00100000; break;
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  zeduve_ring_write(ring, cmd);
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, val);
}

// Writing one register and polling another in a single packet needs firmware support. The flag
// checked is the ME one for graphics and the MEC one for the other rings, including the KIQ;
// without it the helper takes over.
void gfx_v9_0_ring_emit_reg_write_reg_wait(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask) {
  zeduve_device* adev = ring->adev;
  const bool gfx = ring->funcs->type == ZEDUVE_RING_TYPE_GFX;
  const bool fw_version_ok = gfx ? adev->gfx.me_fw_write_wait : adev->gfx.mec_fw_write_wait;
  if (fw_version_ok) gfx_v9_0_wait_reg_mem(ring, gfx ? 1 : 0, 0, 1, reg0, reg1, ref, mask, 0x20);
  else zeduve_ring_emit_reg_write_reg_wait_helper(ring, reg0, reg1, ref, mask);
}

namespace {

// Base 0 with a size of all ones makes the cache operation cover the whole address range instead
// of a single buffer.
void gfx_v9_0_emit_mem_sync(zeduve_ring* ring) {
  zeduve_ring_write(ring, PACKET3(PACKET3_ACQUIRE_MEM, 5));
  zeduve_ring_write(ring, 0x28c40000);
  zeduve_ring_write(ring, 0xffffffff);
  zeduve_ring_write(ring, 0x00ffffff);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 10);
}

// Writes the register directly from the CPU, because a ring in need of recovery may no longer
// process packets. The VMID takes the top four bits, which limits it to 0 to 15.
void gfx_v9_0_ring_soft_recovery(zeduve_ring* ring, u32 vmid) {
  gc9_wreg(ring->adev, gc9_SQ_CMD, vmid << 28 | 0x93);
}

}  // namespace

// Throttles the graphics pipe and the other compute pipes in favour of this ring's pipe, or
// restores them when `enable` is false. The writes are packets in the ring, so they take effect in
// order with its work, and each enabling needs a later disabling to lift the limits.
void gfx_v9_0_emit_wave_limit(zeduve_ring* ring, bool enable) {
  zeduve_device* adev = ring->adev;
  gfx_v9_0_ring_emit_wreg(ring, gc9_addr(adev, gc9_SPI_WCL_PIPE_PERCENT_GFX), enable ? 0x1f : 0x07ffffff);
  for (u32 i = 0; i < adev->gfx.mec.num_pipe_per_mec; i++) {
    // The ring's own pipe is left alone, as it is the one meant to benefit.
    if (i == ring->pipe) continue;
    // Only pipes 0 to 3 are addressed from the CS0 register; a higher number would land on an
    // unrelated one.
    if (i > 3) {
      DRM_DEBUG("invalid pipe %d\n", i);
      continue;
    }
    gfx_v9_0_ring_emit_wreg(ring, gc9_addr(adev, gc9_SPI_WCL_PIPE_PERCENT_CS0) + i, enable ? 0x1 : 0x7f);
  }
}

// --- Tests -------------------------------------------------------------------------------------

int gfx_v9_0_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 scratch;
  int r = zeduve_gfx_scratch_get(adev, &scratch);
  if (r) return r;
  // Seeds the register with a different value, so that a result left over from an earlier test
  // cannot pass for success.
  WREG32(scratch, 0xcafedead);
  // Three dwords cover the header and the two body dwords below. If the allocation fails, the test
  // falls through to the release of the scratch register.
  r = zeduve_ring_alloc(ring, 3);
  if (!r) {
    zeduve_ring_write(ring, PACKET3(PACKET3_SET_UCONFIG_REG, 1));
    // The packet takes an offset from the start of the uconfig range, not the full register
    // offset.
    zeduve_ring_write(ring, scratch - PACKET3_SET_UCONFIG_REG_START);
    zeduve_ring_write(ring, 0xdeadbeef);
    zeduve_ring_commit(ring);
    u32 i;
    // Each round waits about one microsecond, which makes usec_timeout an approximate limit in
    // microseconds.
    for (i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
      if (RREG32(scratch) == 0xdeadbeef) break;
      udelay(1);
    }
    // The loop counter tells the two exits apart: a match leaves it below the limit.
    if (i >= adev->usec_timeout) r = -ETIMEDOUT;
  }
  zeduve_gfx_scratch_free(adev, scratch);
  return r;
}

// Goes further than gfx_v9_0_ring_test_ring: an IB is scheduled, its fence awaited and a memory
// word checked, so fetching and fence signalling are tested as well. The labels at the end release
// things in reverse order of acquisition.
int gfx_v9_0_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  zeduve_ib ib = {};
  dma_fence* f = nullptr;
  u32 index;
  long r = zeduve_device_wb_alloc(adev, &index);
  if (r) return static_cast<int>(r);
  const u64 gpu_addr = adev->wb.gpu_addr + u64{index} * 4;
  adev->wb.wb[index] = 0xcafedead;
  r = zeduve_ib_get(adev, nullptr, 16, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) goto err1;
  ib.ptr[0] = PACKET3(PACKET3_WRITE_DATA, 3);
  ib.ptr[1] = WRITE_DATA_DST_SEL(5) | WR_CONFIRM;
  ib.ptr[2] = static_cast<u32>(gpu_addr);
  ib.ptr[3] = static_cast<u32>(gpu_addr >> 32);
  ib.ptr[4] = 0xdeadbeef;
  ib.length_dw = 5;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (r) goto err2;
  // The wait returns 0 on timeout, a positive remainder on success and a negative error, which is
  // passed on unchanged. The memory word is checked only on success; a signalled fence without the
  // expected value gives -EINVAL.
  r = dma_fence_wait_timeout(f, false, timeout);
  if (r == 0) r = -ETIMEDOUT;
  else if (r > 0) r = adev->wb.wb[index] == 0xdeadbeef ? 0 : -EINVAL;
err2:
  // `f` starts as null and dma_fence_put accepts null, so a failed schedule can share this path.
  zeduve_ib_free(adev, &ib, nullptr);
  dma_fence_put(f);
err1:
  zeduve_device_wb_free(adev, index);
  return static_cast<int>(r);
}

// --- Ring kinds ----------------------------------------------------------------------------------

const zeduve_ring_funcs gfx_v9_0_ring_funcs_gfx = {
    .type = ZEDUVE_RING_TYPE_GFX,
    .align_mask = 0xff,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = ZEDUVE_GFXHUB_0,
    .extra_dw = 0,
    .get_rptr = gfx_v9_0_ring_get_rptr,
    .get_wptr = gfx_v9_0_ring_get_wptr_gfx,
    .set_wptr = gfx_v9_0_ring_set_wptr_gfx,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 191,
    .emit_ib_size = 4,
    .emit_ib = gfx_v9_0_ring_emit_ib_gfx,
    .emit_fence = gfx_v9_0_ring_emit_fence,
    .emit_pipeline_sync = gfx_v9_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v9_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v9_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v9_0_ring_emit_gds_switch,
    .test_ring = gfx_v9_0_ring_test_ring,
    .test_ib = gfx_v9_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .init_cond_exec = gfx_v9_0_ring_emit_init_cond_exec,
    .patch_cond_exec = gfx_v9_0_ring_emit_patch_cond_exec,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = gfx_v9_0_ring_emit_sb,
    .emit_cntxcntl = gfx_v9_0_ring_emit_cntxcntl,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v9_0_ring_emit_wreg,
    .emit_reg_wait = gfx_v9_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = gfx_v9_0_ring_emit_reg_write_reg_wait,
    .emit_frame_cntl = gfx_v9_0_ring_emit_frame_cntl,
    .soft_recovery = gfx_v9_0_ring_soft_recovery,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v9_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// Compared with the graphics table, the conditional execution, buffer switch, context control,
// frame control and soft recovery hooks are null, while the wave limit is offered only here.
const zeduve_ring_funcs gfx_v9_0_ring_funcs_compute = {
    .type = ZEDUVE_RING_TYPE_COMPUTE,
    .align_mask = 0xff,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = ZEDUVE_GFXHUB_0,
    .extra_dw = 0,
    .get_rptr = gfx_v9_0_ring_get_rptr,
    .get_wptr = gfx_v9_0_ring_get_wptr_compute,
    .set_wptr = gfx_v9_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 143,
    .emit_ib_size = 7,
    .emit_ib = gfx_v9_0_ring_emit_ib_compute,
    .emit_fence = gfx_v9_0_ring_emit_fence,
    .emit_pipeline_sync = gfx_v9_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v9_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v9_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v9_0_ring_emit_gds_switch,
    .test_ring = gfx_v9_0_ring_test_ring,
    .test_ib = gfx_v9_0_ring_test_ib,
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
    .emit_wreg = gfx_v9_0_ring_emit_wreg,
    .emit_reg_wait = gfx_v9_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = gfx_v9_0_ring_emit_reg_write_reg_wait,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v9_0_emit_mem_sync,
    .emit_wave_limit = gfx_v9_0_emit_wave_limit,
};

// The KIQ carries management packets, so there are no hooks for IBs, VM flushes or GDS. It shares
// the pointer functions of the compute rings but has its own fence, and it alone can read
// registers back.
const zeduve_ring_funcs gfx_v9_0_ring_funcs_kiq = {
    .type = ZEDUVE_RING_TYPE_KIQ,
    .align_mask = 0xff,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = ZEDUVE_GFXHUB_0,
    .extra_dw = 0,
    .get_rptr = gfx_v9_0_ring_get_rptr,
    .get_wptr = gfx_v9_0_ring_get_wptr_compute,
    .set_wptr = gfx_v9_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 116,
    .emit_ib_size = 7,
    .emit_ib = nullptr,
    .emit_fence = gfx_v9_0_ring_emit_fence_kiq,
    .emit_pipeline_sync = nullptr,
    .emit_vm_flush = nullptr,
    .emit_hdp_flush = nullptr,
    .emit_gds_switch = nullptr,
    .test_ring = gfx_v9_0_ring_test_ring,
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
    .emit_rreg = gfx_v9_0_ring_emit_rreg,
    .emit_wreg = gfx_v9_0_ring_emit_wreg,
    .emit_reg_wait = gfx_v9_0_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = gfx_v9_0_ring_emit_reg_write_reg_wait,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = nullptr,
    .emit_wave_limit = nullptr,
};

// --- KIQ packets -----------------------------------------------------------------------------------

namespace {

// The value is the same for the KIQ packets that name a ring, but its position is not: map and
// unmap shift it by 26, query status by 25.
u32 eng_sel(const zeduve_ring* ring) { return ring->funcs->type == ZEDUVE_RING_TYPE_GFX ? 4 : 0; }

}  // namespace

// Tells the firmware which hardware queues it may manage, one bit per queue in a 64-bit mask split
// over two dwords.
void gfx_v9_0_kiq_set_resources(zeduve_ring* kiq_ring, u64 queue_mask) {
  zeduve_ring_write(kiq_ring, PACKET3(PACKET3_SET_RESOURCES, 6));
  zeduve_ring_write(kiq_ring, 0);   // VMID mask 0, queue type 0
  zeduve_ring_write(kiq_ring, static_cast<u32>(queue_mask));
  zeduve_ring_write(kiq_ring, static_cast<u32>(queue_mask >> 32));
  zeduve_ring_write(kiq_ring, 0);   // GWS mask low
  zeduve_ring_write(kiq_ring, 0);   // GWS mask high
  zeduve_ring_write(kiq_ring, 0);   // OAC mask
  zeduve_ring_write(kiq_ring, 0);   // GDS heap base and size
}

// Hands one ring to the firmware by naming its queue descriptor and the memory copy of its write
// pointer. That copy is the slot the set_wptr functions update, so the descriptor and the slot
// must stay valid while the queue is mapped.
void gfx_v9_0_kiq_map_queues(zeduve_ring* kiq_ring, zeduve_ring* ring) {
  zeduve_device* adev = kiq_ring->adev;
  const u64 mqd_addr = zeduve_bo_gpu_offset(ring->mqd_obj);
  const u64 wptr_addr = adev->wb.gpu_addr + u64{ring->wptr_offs} * 4;
  zeduve_ring_write(kiq_ring, PACKET3(PACKET3_MAP_QUEUES, 5));
  // Queue 3 on pipe 2 of ME 1 gives 3 << 13 | 2 << 16 | 1 << 29 = 0x20026000 for a compute ring.
  zeduve_ring_write(kiq_ring, (ring->queue & 7) << 13 | (ring->pipe & 3) << 16 | (ring->me == 1 ? 0u : 1u) << 18 |
                                  eng_sel(ring) << 26 | 1u << 29);
  // The doorbell index starts at bit 2, so index 0x10 is sent as 0x40. The mask clears bits
  // outside the field.
  zeduve_ring_write(kiq_ring, (ring->doorbell_index << 2) & 0x0ffffffc);
  zeduve_ring_write(kiq_ring, static_cast<u32>(mqd_addr));
  zeduve_ring_write(kiq_ring, static_cast<u32>(mqd_addr >> 32));
  zeduve_ring_write(kiq_ring, static_cast<u32>(wptr_addr));
  zeduve_ring_write(kiq_ring, static_cast<u32>(wptr_addr >> 32));
}

// Identifies the queue by its doorbell alone, so the index must be the one used when mapping.
// `gpu_addr` and `seq` matter only for preemption without unmapping, where they name a fence to
// write.
void gfx_v9_0_kiq_unmap_queues(zeduve_ring* kiq_ring, zeduve_ring* ring, zeduve_unmap_queues_action action,
                               u64 gpu_addr, u64 seq) {
  zeduve_ring_write(kiq_ring, PACKET3(PACKET3_UNMAP_QUEUES, 4));
  zeduve_ring_write(kiq_ring, (action & 3) | eng_sel(ring) << 26 | 1u << 29);
  zeduve_ring_write(kiq_ring, (ring->doorbell_index << 2) & 0x0ffffffc);
  if (action == PREEMPT_QUEUES_NO_UNMAP) {
    zeduve_ring_write(kiq_ring, static_cast<u32>(gpu_addr));
    zeduve_ring_write(kiq_ring, static_cast<u32>(gpu_addr >> 32));
    zeduve_ring_write(kiq_ring, static_cast<u32>(seq));
  } else {
    // The packet length is fixed, so the unused fence fields are filled with zeros instead of
    // being left out.
    zeduve_ring_write(kiq_ring, 0);
    zeduve_ring_write(kiq_ring, 0);
    zeduve_ring_write(kiq_ring, 0);
  }
}

// Asks the firmware to write the 64-bit `seq` to `addr`, so the caller can watch that address to
// learn when the packet has been handled.
void gfx_v9_0_kiq_query_status(zeduve_ring* kiq_ring, zeduve_ring* ring, u64 addr, u64 seq) {
  zeduve_ring_write(kiq_ring, PACKET3(PACKET3_QUERY_STATUS, 5));
  zeduve_ring_write(kiq_ring, 0x80000000);   // context 0, no interrupt, command 2
  zeduve_ring_write(kiq_ring, ((ring->doorbell_index << 2) & 0x0ffffffc) | eng_sel(ring) << 25);
  zeduve_ring_write(kiq_ring, static_cast<u32>(addr));
  zeduve_ring_write(kiq_ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(kiq_ring, static_cast<u32>(seq));
  zeduve_ring_write(kiq_ring, static_cast<u32>(seq >> 32));
}

void gfx_v9_0_kiq_invalidate_tlbs(zeduve_ring* kiq_ring, u16 pasid, u32 flush_type, bool all_hub) {
  zeduve_ring_write(kiq_ring, PACKET3(PACKET3_INVALIDATE_TLBS, 0));
  // The PASID occupies bits 5 to 20 and the flush type the top three. PASID 0x8001 with type 2 on
  // all hubs gives 1 | 0x10 | 0x100020 | 0x40000000 = 0x40100031.
  zeduve_ring_write(kiq_ring, 1u | (all_hub ? 1u << 4 : 0) | u32{pasid} << 5 | flush_type << 29);
}

// The sizes are in dwords and include the header, so each is the PACKET3 count of its function
// plus 2: count 5 for map queues becomes 7. They must follow a change to a packet's length.
const zeduve_kiq_pm4_funcs gfx_v9_0_kiq_pm4_funcs = {
    .kiq_set_resources = gfx_v9_0_kiq_set_resources,
    .kiq_map_queues = gfx_v9_0_kiq_map_queues,
    .kiq_unmap_queues = gfx_v9_0_kiq_unmap_queues,
    .kiq_query_status = gfx_v9_0_kiq_query_status,
    .kiq_invalidate_tlbs = gfx_v9_0_kiq_invalidate_tlbs,
    .set_resources_size = 8,
    .map_queues_size = 7,
    .unmap_queues_size = 6,
    .query_status_size = 7,
    .invalidate_tlbs_size = 2,
};

}  // namespace orv

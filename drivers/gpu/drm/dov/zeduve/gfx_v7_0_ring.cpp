// The GFX 7 ring kinds: the graphics ring (CP ring buffer 0) and the kernel
// compute queues, their pointer accessors, every packet their emitters
// write, and the ring and IB tests.
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx7;

namespace {

bool is_gfx(const zeduve_ring* ring) { return ring->funcs->type == ZEDUVE_RING_TYPE_GFX; }
// Each call adds one dword, so the number of calls after a packet header must match the count in
// that header.
void emit(zeduve_ring* ring, u32 v) { zeduve_ring_write(ring, v); }

// The second argument of PACKET3 is the number of payload dwords minus one: 0 here means one dword
// follows, 5 for WAIT_REG_MEM means six, and 3 for WRITE_DATA means four. Changing a packet body
// means changing its count.
constexpr u32 kSwitchBuffer = PACKET3(PACKET3_SWITCH_BUFFER, 0);
constexpr u32 kWaitRegMem = PACKET3(PACKET3_WAIT_REG_MEM, 5);
constexpr u32 kWriteData = PACKET3(PACKET3_WRITE_DATA, 3);
constexpr u32 kEopEvent = EOP_TC_ACTION_EN | EOP_TCL1_ACTION_EN | EVENT_TYPE(CACHE_FLUSH_AND_INV_TS_EVENT) |
                          EVENT_INDEX(5);   // 0x30514
static_assert(kEopEvent == 0x30514);

// The read pointer comes from the write-back page in memory, so no register is read. Both ring
// kinds share this accessor.
u64 gfx_v7_0_ring_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }

u64 gfx_v7_0_ring_get_wptr_gfx(zeduve_ring* ring) {
  // RREG32 and WREG32 take no device argument and use the local variable named adev, so it has to
  // stay even where it looks unused.
  zeduve_device* adev = ring->adev;
  return RREG32(mmCP_RB0_WPTR);
}

// The read after the write pushes it out to the hardware, so the engine learns of the new packets
// without delay.
void gfx_v7_0_ring_set_wptr_gfx(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  WREG32(mmCP_RB0_WPTR, u32(ring->wptr));
  (void)RREG32(mmCP_RB0_WPTR);
}

u64 gfx_v7_0_ring_get_wptr_compute(zeduve_ring* ring) { return ring->adev->wb.wb[ring->wptr_offs]; }

void gfx_v7_0_ring_set_wptr_compute(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Memory is updated before the doorbell rings, so an engine woken by the doorbell finds the new
  // pointer there. get_wptr_compute reads the same slot back.
  adev->wb.wb[ring->wptr_offs] = u32(ring->wptr);
  zeduve_device_write_doorbell(adev, ring->doorbell_index, u32(ring->wptr));
}

// Work submitted without a job, such as the IB test below, runs in VMID 0.
u32 vmid_of(const zeduve_job* job) { return job ? job->vmid : 0; }

void gfx_v7_0_ring_emit_ib_gfx(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags) {
  // Length sits in the low bits and the VMID starts at bit 24: 16 dwords in VMID 3 give
  // 0x03000010. A length reaching bit 24 would spill into the VMID.
  const u32 control = ib->length_dw | vmid_of(job) << 24;
  if (flags & ZEDUVE_HAVE_CTX_SWITCH) {
    emit(ring, kSwitchBuffer);
    emit(ring, 0);
  }
  emit(ring, (ib->flags & ZEDUVE_IB_FLAG_CE) ? PACKET3(PACKET3_INDIRECT_BUFFER_CONST, 2)
                                               : PACKET3(PACKET3_INDIRECT_BUFFER, 2));
  // The address must be a multiple of four, as the low two bits are dropped, and only 48 bits of
  // it are passed on.
  emit(ring, u32(ib->gpu_addr) & 0xFFFFFFFC);
  emit(ring, u32(ib->gpu_addr >> 32) & 0xFFFF);
  emit(ring, control);
}

void gfx_v7_0_ring_emit_ib_compute(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // Same layout as on the graphics ring, plus the valid bit that the compute packet carries.
  const u32 control = INDIRECT_BUFFER_VALID | ib->length_dw | vmid_of(job) << 24;
  // Three extra dwords, sent ahead of the IB so that the register is set before its first
  // dispatch. They are why emit_ib_size is 7 for compute and 4 for graphics.
  if (ib->flags & ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID) {
    emit(ring, PACKET3(PACKET3_SET_CONFIG_REG, 1));
    emit(ring, PACKET3_GDS_COMPUTE_MAX_WAVE_ID_OFFSET);
    emit(ring, ring->adev->gds_compute_max_wave_id);
  }
  emit(ring, PACKET3(PACKET3_INDIRECT_BUFFER, 2));
  emit(ring, u32(ib->gpu_addr) & 0xFFFFFFFC);
  emit(ring, u32(ib->gpu_addr >> 32) & 0xFFFF);
  emit(ring, control);
}

// Chooses how the fence is written, as 64 or 32 bits, and whether an interrupt follows. The
// graphics fence merges the result into the upper address word; the compute fence gives it a dword
// of its own.
u32 data_int_sel(u32 flags) {
  return ((flags & ZEDUVE_FENCE_FLAG_64BIT) ? DATA_SEL(2) : DATA_SEL(1)) |
         ((flags & ZEDUVE_FENCE_FLAG_INT) ? INT_SEL(2) : INT_SEL(0));
}

void gfx_v7_0_ring_emit_fence_gfx(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  // A first end-of-pipe event with the previous sequence and no interrupt
  // flushes the caches before the real one.
  const u64 prev = seq - 1;
  emit(ring, PACKET3(PACKET3_EVENT_WRITE_EOP, 4));
  emit(ring, kEopEvent);
  emit(ring, u32(addr) & 0xFFFFFFFC);
  emit(ring, (u32(addr >> 32) & 0xFFFF) | DATA_SEL(1));
  emit(ring, u32(prev));
  emit(ring, u32(prev >> 32));
  emit(ring, PACKET3(PACKET3_EVENT_WRITE_EOP, 4));
  emit(ring, kEopEvent);
  emit(ring, u32(addr) & 0xFFFFFFFC);
  emit(ring, (u32(addr >> 32) & 0xFFFF) | data_int_sel(flags));
  emit(ring, u32(seq));
  emit(ring, u32(seq >> 32));
}

// One packet is enough here, 7 dwords against the 12 of the graphics fence. The selectors have
// their own dword, so the upper address half goes in unmasked.
void gfx_v7_0_ring_emit_fence_compute(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  emit(ring, PACKET3(PACKET3_RELEASE_MEM, 5));
  emit(ring, kEopEvent);
  emit(ring, data_int_sel(flags));
  emit(ring, u32(addr) & 0xFFFFFFFC);
  emit(ring, u32(addr >> 32));
  emit(ring, u32(seq));
  emit(ring, u32(seq >> 32));
}

// Makes the ring wait until its own fence memory equals sync_seq under a full mask, so earlier
// work is finished before what follows. On graphics the wait runs in the prefetch parser, which
// would otherwise read ahead. It takes 7 dwords, or 11 with the two buffer switches.
void gfx_v7_0_ring_emit_pipeline_sync(zeduve_ring* ring) {
  const bool gfx = is_gfx(ring);
  const u64 addr = ring->fence_drv.gpu_addr;
  emit(ring, kWaitRegMem);
  emit(ring, WAIT_REG_MEM_MEM_SPACE(1) | WAIT_REG_MEM_FUNCTION(WAIT_REG_MEM_FUNCTION_EQUAL) |
                 (gfx ? WAIT_REG_MEM_ENGINE(1) : 0));
  emit(ring, u32(addr) & 0xFFFFFFFC);
  emit(ring, u32(addr >> 32));
  emit(ring, ring->fence_drv.sync_seq);
  emit(ring, 0xFFFFFFFF);
  emit(ring, 4);
  if (gfx) {
    emit(ring, kSwitchBuffer);
    emit(ring, 0);
    emit(ring, kSwitchBuffer);
    emit(ring, 0);
  }
}

// The memory controller code emits the page directory update and the invalidation. The wait after
// it has compare function, reference and mask all 0, so it passes whatever the register holds.
void gfx_v7_0_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  emit(ring, kWaitRegMem);
  emit(ring, 0);   // wait, always, ME
  emit(ring, mmVM_INVALIDATE_REQUEST_GFX);
  emit(ring, 0);
  emit(ring, 0);
  emit(ring, 0);
  emit(ring, 0x20);
  // Only the graphics ring has a prefetch parser. PFP_SYNC_ME holds it until the micro engine has
  // caught up, so it does not fetch through the old translations.
  if (is_gfx(ring)) {
    emit(ring, PACKET3(PACKET3_PFP_SYNC_ME, 0));
    emit(ring, 0);
    emit(ring, kSwitchBuffer);
    emit(ring, 0);
    emit(ring, kSwitchBuffer);
    emit(ring, 0);
  }
}

// Each CP client has its own bit in the flush registers. Engine 1, pipe 2 uses 4 << 2 = 0x10, and
// engine 2, pipe 1 uses 64 << 1 = 0x80. For any other compute engine number nothing is emitted.
void gfx_v7_0_ring_emit_hdp_flush(zeduve_ring* ring) {
  const bool gfx = is_gfx(ring);
  u32 ref_and_mask;
  if (gfx) {
    ref_and_mask = 1;   // CP0
  } else if (ring->me == 1) {
    ref_and_mask = 4u << ring->pipe;   // CP2 and up
  } else if (ring->me == 2) {
    ref_and_mask = 64u << ring->pipe;  // CP6 and up
  } else {
    return;
  }
  // With operation 1 a single packet writes the request register and then polls the done register.
  // Reference and mask are the same bit, so the ring waits for its own flush and ignores those of
  // other clients.
  emit(ring, kWaitRegMem);
  emit(ring, WAIT_REG_MEM_OPERATION(1) | WAIT_REG_MEM_FUNCTION(WAIT_REG_MEM_FUNCTION_EQUAL) |
                 (gfx ? WAIT_REG_MEM_ENGINE(1) : 0));
  emit(ring, mmGPU_HDP_FLUSH_REQ);
  emit(ring, mmGPU_HDP_FLUSH_DONE);
  emit(ring, ref_and_mask);
  emit(ring, ref_and_mask);
  emit(ring, 0x20);
}

// Five dwords per register, written by the micro engine, in order with the packets around it.
void write_reg_me(zeduve_ring* ring, u32 reg, u32 v) {
  emit(ring, kWriteData);
  emit(ring, WRITE_DATA_ENGINE_SEL(0) | WRITE_DATA_DST_SEL(WRITE_DATA_DST_REG));
  emit(ring, reg);
  emit(ring, 0);
  emit(ring, v);
}

void gfx_v7_0_ring_emit_gds_switch(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base, u32 gws_size,
                     u32 oa_base, u32 oa_size) {
  const gfx_v7_0_gds_reg row = gfx_v7_0_gds_reg_offset(vmid);
  write_reg_me(ring, row.mem_base, gds_base);
  write_reg_me(ring, row.mem_size, gds_size);
  // Size goes in the upper half and base in the lower: size 4 at base 8 gives 0x00040008. The base
  // has to fit in 16 bits.
  write_reg_me(ring, row.gws, gws_size << 16 | gws_base);
  // OA-size bits from bit OA base; sizes of 32 bits and more wrap the shift.
  const u32 top = oa_size + oa_base;
  // Base 4 and size 3 give (1 << 7) - (1 << 4) = 0x70. Shifting a 32-bit value by 32 or more is
  // undefined in C++, hence the tests; with base 4 and size 28 the first term is 0 and the
  // subtraction wraps to 0xFFFFFFF0, which is the right mask.
  const u32 mask = (top >= 32 ? 0u : 1u << top) - (oa_base >= 32 ? 0u : 1u << oa_base);
  write_reg_me(ring, row.oa, mask);
}

void gfx_v7_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags) {
  // Without a context switch just the top bit is sent. On a switch the two flush events go first,
  // so work using the old state drains before the control packet loads new state.
  u32 load = 0x80000000;
  if (flags & ZEDUVE_HAVE_CTX_SWITCH) {
    emit(ring, PACKET3(PACKET3_EVENT_WRITE, 0));
    emit(ring, EVENT_TYPE(0xF) | EVENT_INDEX(4));   // vertex-shader partial flush
    emit(ring, PACKET3(PACKET3_EVENT_WRITE, 0));
    emit(ring, EVENT_TYPE(0x24) | EVENT_INDEX(0));  // VGT flush
    load = 0x81018003;
  }
  emit(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  emit(ring, load);
  emit(ring, 0);
}

void gfx_v7_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 v) {
  emit(ring, kWriteData);
  // The graphics ring writes from the prefetch parser, unlike write_reg_me, while compute has just
  // the micro engine to choose.
  emit(ring, is_gfx(ring) ? WRITE_DATA_ENGINE_SEL(1) : WRITE_DATA_ENGINE_SEL(0));
  emit(ring, reg);
  emit(ring, 0);
  emit(ring, v);
}

// Writes the register directly instead of emitting a packet, so it works while the ring is stuck.
// The VMID is cut to four bits and placed on top: VMID 3 gives 0x30000093.
void gfx_v7_0_ring_soft_recovery(zeduve_ring* ring, u32 vmid) {
  zeduve_device* adev = ring->adev;
  WREG32(mmSQ_CMD, 0x93 | (vmid & 0xF) << 28);
}

// Base 0 with size 0xFFFFFFFF covers the whole range, so no address needs to be known.
void gfx_v7_0_emit_mem_sync(zeduve_ring* ring) {
  emit(ring, PACKET3(PACKET3_SURFACE_SYNC, 3));
  emit(ring, 0x28C00000);
  emit(ring, 0xFFFFFFFF);
  emit(ring, 0);
  emit(ring, 0xA);
}

// Carries the same control value as the graphics version, but ACQUIRE_MEM has upper words for size
// and base, so the size here is 0xFF above 0xFFFFFFFF.
void gfx_v7_0_emit_mem_sync_compute(zeduve_ring* ring) {
  emit(ring, PACKET3(PACKET3_ACQUIRE_MEM, 5));
  emit(ring, 0x28C00000);
  emit(ring, 0xFFFFFFFF);
  emit(ring, 0xFF);
  emit(ring, 0);
  emit(ring, 0);
  emit(ring, 0xA);
}

int gfx_v7_0_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 scratch;
  int r = zeduve_gfx_scratch_get(adev, &scratch);
  if (r) return r;
  // The seed differs from the value the packet writes, so a result left from an earlier test
  // cannot pass for success.
  WREG32(scratch, 0xCAFEDEAD);
  // Three dwords are reserved to match the three emits below. On failure the scratch register has
  // to be given back before returning.
  r = zeduve_ring_alloc(ring, 3);
  if (r) {
    zeduve_gfx_scratch_free(adev, scratch);
    return r;
  }
  emit(ring, PACKET3(PACKET3_SET_UCONFIG_REG, 1));
  // The packet takes an offset from the start of the UCONFIG range, not the absolute register
  // number.
  emit(ring, scratch - PACKET3_SET_UCONFIG_REG_START);
  emit(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // Timeout is the default result, replaced only when the value shows up. The engine sees the
  // packet once the commit above has moved the write pointer.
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

// Runs the same scratch write as the ring test, but from an indirect buffer, so it also covers IB
// fetch and the fence.
int gfx_v7_0_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  u32 scratch;
  int r = zeduve_gfx_scratch_get(adev, &scratch);
  if (r) return r;
  WREG32(scratch, 0xCAFEDEAD);
  zeduve_ib ib{};
  dma_fence* f = nullptr;
  r = zeduve_ib_get(adev, nullptr, 256, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    zeduve_gfx_scratch_free(adev, scratch);
    return r;
  }
  ib.ptr[0] = PACKET3(PACKET3_SET_UCONFIG_REG, 1);
  ib.ptr[1] = scratch - PACKET3_SET_UCONFIG_REG_START;
  ib.ptr[2] = 0xDEADBEEF;
  ib.length_dw = 3;
  // The job is null, so the IB runs in VMID 0.
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    // The wait returns 0 on timeout, a negative error, or the time left. Only in the last case is
    // the register checked, since a signalled fence alone does not show that the write took place.
    const long w = dma_fence_wait_timeout(f, false, timeout);
    if (w == 0) r = -ETIMEDOUT;
    else if (w < 0) r = int(w);
    else r = RREG32(scratch) == 0xDEADBEEF ? 0 : -EINVAL;
  }
  // The IB's space stays taken until its fence signals, so an engine that
  // is late cannot read a reused IB.
  zeduve_ib_free(adev, &ib, f);
  // If scheduling failed, f can still be null, which dma_fence_put accepts.
  dma_fence_put(f);
  zeduve_gfx_scratch_free(adev, scratch);
  return r;
}

}  // namespace

// Base and size registers alternate, so they step by two per VMID, while GWS and OA step by one.
// VMID 3 gives base + 6, size + 6, GWS + 3 and OA + 3.
gfx_v7_0_gds_reg gfx_v7_0_gds_reg_offset(u32 vmid) {
  return {mmGDS_VMID0_BASE + 2 * vmid, mmGDS_VMID0_SIZE + 2 * vmid, mmGDS_GWS_VMID0 + vmid, mmGDS_OA_VMID0 + vmid};
}

// emit_frame_size is the room reserved for everything around the IBs, such as 12 dwords per fence,
// 20 for the GDS switch and 11 for a pipeline sync. An emitter that grows needs this number
// raised, or a frame can overrun its reservation.
const zeduve_ring_funcs gfx_v7_0_gfx_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_GFX,
    .align_mask = 0xFF,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v7_0_ring_get_rptr,
    .get_wptr = gfx_v7_0_ring_get_wptr_gfx,
    .set_wptr = gfx_v7_0_ring_set_wptr_gfx,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 119,
    .emit_ib_size = 4,
    .emit_ib = gfx_v7_0_ring_emit_ib_gfx,
    .emit_fence = gfx_v7_0_ring_emit_fence_gfx,
    .emit_pipeline_sync = gfx_v7_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v7_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v7_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v7_0_ring_emit_gds_switch,
    .test_ring = gfx_v7_0_ring_test_ring,
    .test_ib = gfx_v7_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .init_cond_exec = nullptr,
    .patch_cond_exec = nullptr,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = nullptr,
    .emit_cntxcntl = gfx_v7_0_ring_emit_cntxcntl,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v7_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = gfx_v7_0_ring_soft_recovery,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v7_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// Null entries mark operations this ring kind does not offer; compared with graphics, context
// control and soft recovery are missing. The pointer accessors use memory and a doorbell instead
// of registers.
const zeduve_ring_funcs gfx_v7_0_compute_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_COMPUTE,
    .align_mask = 0xFF,
    .nop = PM4_NOP_FILLER,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v7_0_ring_get_rptr,
    .get_wptr = gfx_v7_0_ring_get_wptr_compute,
    .set_wptr = gfx_v7_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 89,
    .emit_ib_size = 7,
    .emit_ib = gfx_v7_0_ring_emit_ib_compute,
    .emit_fence = gfx_v7_0_ring_emit_fence_compute,
    .emit_pipeline_sync = gfx_v7_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v7_0_ring_emit_vm_flush,
    .emit_hdp_flush = gfx_v7_0_ring_emit_hdp_flush,
    .emit_gds_switch = gfx_v7_0_ring_emit_gds_switch,
    .test_ring = gfx_v7_0_ring_test_ring,
    .test_ib = gfx_v7_0_ring_test_ib,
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
    .emit_wreg = gfx_v7_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v7_0_emit_mem_sync_compute,
    .emit_wave_limit = nullptr,
};

}  // namespace orv

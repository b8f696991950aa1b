// The GFX 6 ring kinds: the graphics ring (CP ring 0) and the two compute
// rings (CP rings 1 and 2), their pointer accessors, every packet their
// emitters write, the ring and IB tests, and the three interrupt sources.
#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx6;

namespace {

// Feeds three command processor rings and reacts to their interrupts. The emitters append PM4
// packets to a ring through this helper, and the function tables at the end bind them to the
// graphics and compute rings, which share nearly all of them. Progress is read from write-back
// memory, while new work is announced through a write pointer register chosen by the ring's
// identity. The tests push a register write through a ring, directly or inside an IB, and check
// that it arrived. Interrupt handlers map the vector's ring id back to a ring and pass it to fence
// processing or to the scheduler's fault path.
void emit(zeduve_ring* ring, u32 v) { zeduve_ring_write(ring, v); }

// The count in a PACKET3 header is one less than the dwords that follow: here 1 means two, the
// register offset and the value. The assert pins the encoding, with the opcode 0x68 in bits 8 to
// 15.
constexpr u32 kSetConfigReg = PACKET3(PACKET3_SET_CONFIG_REG, 1);
static_assert(kSetConfigReg == 0xC0016800);
constexpr u32 kSurfaceSync = PACKET3(PACKET3_SURFACE_SYNC, 3);
static_assert(kSurfaceSync == 0xC0034300);
constexpr u32 kSurfaceSyncActions = 0x28C00000;   // L1, L2, shader constant and instruction caches
// Count 5 means that six dwords must follow each use of this header.
constexpr u32 kWaitRegMem = PACKET3(PACKET3_WAIT_REG_MEM, 5);
static_assert(kWaitRegMem == 0xC0053C00);
// Event 0x14 in the low bits and index 5 shifted to bit 8 give 0x514.
constexpr u32 kEopEvent = EVENT_TYPE(CACHE_FLUSH_AND_INV_TS_EVENT) | EVENT_INDEX(5);
static_assert(kEopEvent == 0x514);

// The CP ring behind a ring of the block: 0, 1, 2, or -1 for another ring.
int cp_ring_of(zeduve_ring* ring) {
  // Rings are recognised by address, so only the ring objects embedded in this device's gfx block
  // match.
  zeduve_gfx& gfx = ring->adev->gfx;
  if (ring == &gfx.gfx_ring[0]) return 0;
  if (ring == &gfx.compute_ring[0]) return 1;
  if (ring == &gfx.compute_ring[1]) return 2;
  return -1;
}

// Any value other than 0 or 1 yields the third ring's register, so callers rule out -1 first.
u32 wptr_reg_of(int cp_ring) {
  return cp_ring == 0 ? mmCP_RB0_WPTR : cp_ring == 1 ? mmCP_RB1_WPTR : mmCP_RB2_WPTR;
}

// The read pointer comes from the write-back slot in memory, which avoids a register read.
u64 gfx_v6_0_ring_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }

u64 gfx_v6_0_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const int cp = cp_ring_of(ring);
  if (cp < 0) BUG();
  return RREG32(wptr_reg_of(cp));
}

void write_wptr(zeduve_ring* ring, u32 reg) {
  zeduve_device* adev = ring->adev;
  // Only the low 32 bits of the pointer go to the register. The read that follows pushes the
  // posted write out to the device.
  WREG32(reg, u32(ring->wptr));
  (void)RREG32(reg);
}

void gfx_v6_0_ring_set_wptr_gfx(zeduve_ring* ring) { write_wptr(ring, mmCP_RB0_WPTR); }

void gfx_v6_0_ring_set_wptr_compute(zeduve_ring* ring) {
  const int cp = cp_ring_of(ring);
  // The graphics ring is refused too, although wptr_reg_of could map it, because it has its own
  // setter.
  if (cp != 1 && cp != 2) BUG();
  write_wptr(ring, wptr_reg_of(cp));
}

// Writes four dwords, matching emit_ib_size in both tables.
void gfx_v6_0_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  // Submissions without a job, such as the IB test, run under VMID 0.
  const u32 vmid = job ? job->vmid : 0;
  emit(ring, (ib->flags & ZEDUVE_IB_FLAG_CE) ? PACKET3(PACKET3_INDIRECT_BUFFER_CONST_SI, 2)
                                               : PACKET3(PACKET3_INDIRECT_BUFFER, 2));
  // The address must be dword aligned, as the low two bits are dropped; with the 16 high bits
  // below it spans 48 bits.
  emit(ring, u32(ib->gpu_addr) & 0xFFFFFFFC);
  emit(ring, u32(ib->gpu_addr >> 32) & 0xFFFF);
  // Length and VMID share a dword: 16 dwords under VMID 3 give 0x03000010.
  emit(ring, ib->length_dw | vmid << 24);
}

void emit_surface_sync(zeduve_ring* ring) {
  emit(ring, kSurfaceSync);
  emit(ring, kSurfaceSyncActions);
  // A size of all ones with a base of zero makes the sync cover the whole address range; the last
  // dword is the poll interval.
  emit(ring, 0xFFFFFFFF);
  emit(ring, 0);
  emit(ring, 10);
}

// Emits 14 dwords: three to clear the coherency control, five for the surface sync and six for the
// end-of-pipe event that writes seq to addr.
void gfx_v6_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  // Selects how much of seq is written: 1 stores the low 32 bits, 2 stores all 64.
  const u32 data_sel = (flags & ZEDUVE_FENCE_FLAG_64BIT) ? 2 : 1;
  const u32 int_sel = (flags & ZEDUVE_FENCE_FLAG_INT) ? 2 : 0;
  // Flush the read caches over the GART first.
  emit(ring, kSetConfigReg);
  emit(ring, mmCP_COHER_CNTL2 - PACKET3_SET_CONFIG_REG_START);
  emit(ring, 0);
  emit_surface_sync(ring);
  emit(ring, PACKET3(PACKET3_EVENT_WRITE_EOP, 4));
  emit(ring, kEopEvent);
  emit(ring, u32(addr) & 0xFFFFFFFC);
  // Both selectors sit above the 16 high address bits. With the 64-bit and interrupt flags set,
  // they contribute 0x42000000.
  emit(ring, (u32(addr >> 32) & 0xFFFF) | data_sel << 29 | int_sel << 24);
  emit(ring, u32(seq));
  // The high half is emitted even for a 32-bit fence, because the packet length is fixed.
  emit(ring, u32(seq >> 32));
}

// Stalls the ring until the fence memory equals sync_seq, the last sequence number to be waited
// for. The packet takes seven dwords.
void gfx_v6_0_ring_emit_pipeline_sync(zeduve_ring* ring) {
  const u64 addr = ring->fence_drv.gpu_addr;
  emit(ring, kWaitRegMem);
  emit(ring, WAIT_REG_MEM_MEM_SPACE(1) | WAIT_REG_MEM_FUNCTION(WAIT_REG_MEM_FUNCTION_EQUAL) | WAIT_REG_MEM_ENGINE(1));
  emit(ring, u32(addr) & 0xFFFFFFFC);
  emit(ring, u32(addr >> 32));
  emit(ring, ring->fence_drv.sync_seq);
  // An all-ones mask, so the comparison covers the full 32-bit sequence number.
  emit(ring, 0xFFFFFFFF);
  emit(ring, 4);
}

void gfx_v6_0_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  // The flush must be queued before the wait and the prefetch sync, because the ring executes
  // packets in order.
  ring->adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  // Wait for the invalidation to finish.
  emit(ring, kWaitRegMem);
  emit(ring, 0);   // register space, always, micro engine
  emit(ring, mmVM_INVALIDATE_REQUEST_GFX);
  emit(ring, 0);
  emit(ring, 0);
  emit(ring, 0);
  emit(ring, 0x20);
  // Keep the prefetch parser from reading stale data.
  emit(ring, PACKET3(PACKET3_PFP_SYNC_ME, 0));
  emit(ring, 0);
}

// Five dwords that write v to a register from the ring; the high address dword is zero because the
// target is a register.
void gfx_v6_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 v) {
  emit(ring, PACKET3(PACKET3_WRITE_DATA, 3));
  emit(ring, WRITE_DATA_ENGINE_SEL(1) | WRITE_DATA_DST_SEL(WRITE_DATA_DST_REG));
  emit(ring, reg);
  emit(ring, 0);
  emit(ring, v);
}

void gfx_v6_0_ring_emit_switch_buffer(zeduve_ring* ring) {
  emit(ring, PACKET3(PACKET3_SWITCH_BUFFER, 0));
  emit(ring, 0);
}

void gfx_v6_0_emit_mem_sync(zeduve_ring* ring) { emit_surface_sync(ring); }

// Emits three dwords, or seven on a context switch, where two flush events come before the context
// control packet and a wider load mask is used.
void gfx_v6_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags) {
  u32 load = 0x80000000;
  if (flags & ZEDUVE_HAVE_CTX_SWITCH) {
    emit(ring, PACKET3(PACKET3_EVENT_WRITE, 0));
    emit(ring, EVENT_TYPE(0xF) | EVENT_INDEX(4));   // vertex-shader partial flush
    emit(ring, PACKET3(PACKET3_EVENT_WRITE, 0));
    emit(ring, EVENT_TYPE(0x24) | EVENT_INDEX(0));  // VGT flush
    load = 0x81010003;
  }
  emit(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  emit(ring, load);
  emit(ring, 0);
}

int gfx_v6_0_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32 scratch;
  int r = zeduve_gfx_scratch_get(adev, &scratch);
  if (r) return r;
  // Seeds the scratch register with a different value, so that a leftover 0xDEADBEEF can't pass as
  // success.
  WREG32(scratch, 0xCAFEDEAD);
  // The three dwords reserved here match the three emitted below; changing the packet means
  // changing this count.
  r = zeduve_ring_alloc(ring, 3);
  if (r) {
    zeduve_gfx_scratch_free(adev, scratch);
    return r;
  }
  emit(ring, kSetConfigReg);
  emit(ring, scratch - PACKET3_SET_CONFIG_REG_START);
  emit(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // Assumes a timeout; only seeing the value in the loop turns it into success.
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

// Unlike the ring test, this also exercises IB fetch and fence signalling. Timeouts, wait errors
// and a wrong value give different error codes.
int gfx_v6_0_ring_test_ib(zeduve_ring* ring, long timeout) {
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
  ib.ptr[0] = kSetConfigReg;
  ib.ptr[1] = scratch - PACKET3_SET_CONFIG_REG_START;
  ib.ptr[2] = 0xDEADBEEF;
  // The three dwords take 12 of the 256 bytes requested.
  ib.length_dw = 3;
  // A failed schedule skips the wait but still runs the cleanup below, so the IB and the scratch
  // register are released on either path.
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    const long w = dma_fence_wait_timeout(f, false, timeout);
    // Zero means the time ran out and a negative value is an error from the wait. A positive value
    // only says that the fence signalled, so the register is still checked.
    if (w == 0) r = -ETIMEDOUT;
    else if (w < 0) r = int(w);
    else r = RREG32(scratch) == 0xDEADBEEF ? 0 : -EINVAL;
  }
  // The IB's space stays taken until its fence signals, so an engine that
  // is late cannot read a reused IB.
  zeduve_ib_free(adev, &ib, f);
  dma_fence_put(f);
  zeduve_gfx_scratch_free(adev, scratch);
  return r;
}

// --- interrupts --------------------------------------------------------------------------

void set_bit_state(zeduve_device* adev, u32 reg, u32 bit, u32 state) {
  // A state other than 0 or 1 leaves the register alone.
  if (state == 0) WREG32(reg, RREG32(reg) & ~bit);
  else if (state == 1) WREG32(reg, RREG32(reg) | bit);
}

int gfx_v6_0_set_eop_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // Types 0, 2 and 3 select CP rings 0, 1 and 2. Other types, including 1, change nothing and
  // still return 0.
  if (type == 0) set_bit_state(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_TIME_STAMP, state);
  else if (type == 2) set_bit_state(adev, mmCP_INT_CNTL_RING1, CP_INT_CNTL_TIME_STAMP, state);
  else if (type == 3) set_bit_state(adev, mmCP_INT_CNTL_RING2, CP_INT_CNTL_TIME_STAMP, state);
  return 0;
}

int gfx_v6_0_set_priv_reg_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  // Only ring 0's control register is switched, whatever type the caller passes.
  set_bit_state(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_PRIV_REG, state);
  return 0;
}

int gfx_v6_0_set_priv_inst_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_state(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_PRIV_INSTR, state);
  return 0;
}

// The ring a vector's ring id names: 0 graphics, 1 and 2 the compute rings.
zeduve_ring* ring_of(zeduve_device* adev, const zeduve_iv_entry* entry) {
  switch (entry->ring_id) {
    case 0: return &adev->gfx.gfx_ring[0];
    case 1: return &adev->gfx.compute_ring[0];
    case 2: return &adev->gfx.compute_ring[1];
    default: return nullptr;
  }
}

int gfx_v6_0_eop_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  // An unknown ring id is dropped quietly, and the handler still returns 0.
  if (zeduve_ring* ring = ring_of(adev, entry)) (void)zeduve_fence_process(ring);
  return 0;
}

void fault(zeduve_device* adev, const zeduve_iv_entry* entry) {
  // Hands the fault to the scheduler of the ring that raised it; an unknown ring id leaves just
  // the logged error.
  if (zeduve_ring* ring = ring_of(adev, entry)) drm_sched_fault(&ring->sched);
}

int gfx_v6_0_priv_reg_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal register access in command stream\n");
  fault(adev, entry);
  return 0;
}

int gfx_v6_0_priv_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal instruction in command stream\n");
  fault(adev, entry);
  return 0;
}

}  // namespace

// The frame size is 7 dwords larger than the compute ring's, which equals the longest output of
// gfx_v6_0_ring_emit_cntxcntl, an emitter only this table has. If an emitter grows, the declared
// sizes must still cover it.
const zeduve_ring_funcs gfx_v6_0_ring_funcs_gfx = {
    .type = ZEDUVE_RING_TYPE_GFX,
    .align_mask = 0xFF,
    .nop = 0x80000000,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v6_0_ring_get_rptr,
    .get_wptr = gfx_v6_0_ring_get_wptr,
    .set_wptr = gfx_v6_0_ring_set_wptr_gfx,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 96,
    .emit_ib_size = 4,
    .emit_ib = gfx_v6_0_ring_emit_ib,
    .emit_fence = gfx_v6_0_ring_emit_fence,
    .emit_pipeline_sync = gfx_v6_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v6_0_ring_emit_vm_flush,
    .emit_hdp_flush = nullptr,
    .emit_gds_switch = nullptr,
    .test_ring = gfx_v6_0_ring_test_ring,
    .test_ib = gfx_v6_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = nullptr,
    .init_cond_exec = nullptr,
    .patch_cond_exec = nullptr,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = gfx_v6_0_ring_emit_switch_buffer,
    .emit_cntxcntl = gfx_v6_0_ring_emit_cntxcntl,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v6_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v6_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// Differs from the graphics table in ring type, write pointer setter, frame size and the absent
// context control emitter; a change to a shared emitter affects both tables.
const zeduve_ring_funcs gfx_v6_0_ring_funcs_compute = {
    .type = ZEDUVE_RING_TYPE_COMPUTE,
    .align_mask = 0xFF,
    .nop = 0x80000000,
    .support_64bit_ptrs = false,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = gfx_v6_0_ring_get_rptr,
    .get_wptr = gfx_v6_0_ring_get_wptr,
    .set_wptr = gfx_v6_0_ring_set_wptr_compute,
    .parse_cs = nullptr,
    .patch_cs_in_place = nullptr,
    .emit_frame_size = 89,
    .emit_ib_size = 4,
    .emit_ib = gfx_v6_0_ring_emit_ib,
    .emit_fence = gfx_v6_0_ring_emit_fence,
    .emit_pipeline_sync = gfx_v6_0_ring_emit_pipeline_sync,
    .emit_vm_flush = gfx_v6_0_ring_emit_vm_flush,
    .emit_hdp_flush = nullptr,
    .emit_gds_switch = nullptr,
    .test_ring = gfx_v6_0_ring_test_ring,
    .test_ib = gfx_v6_0_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_start = nullptr,
    .insert_end = nullptr,
    .pad_ib = nullptr,
    .init_cond_exec = nullptr,
    .patch_cond_exec = nullptr,
    .begin_use = nullptr,
    .end_use = nullptr,
    .emit_switch_buffer = gfx_v6_0_ring_emit_switch_buffer,
    .emit_cntxcntl = nullptr,
    .emit_rreg = nullptr,
    .emit_wreg = gfx_v6_0_ring_emit_wreg,
    .emit_reg_wait = nullptr,
    .emit_reg_write_reg_wait = nullptr,
    .emit_frame_cntl = nullptr,
    .soft_recovery = nullptr,
    .preempt_ib = nullptr,
    .emit_mem_sync = gfx_v6_0_emit_mem_sync,
    .emit_wave_limit = nullptr,
};

// Pairs the function that switches an interrupt source on or off with the handler for its vectors;
// the two fault sources below follow the same pattern.
const zeduve_irq_src_funcs gfx_v6_0_eop_irq_funcs = {.set = gfx_v6_0_set_eop_interrupt_state, .process = gfx_v6_0_eop_irq};
const zeduve_irq_src_funcs gfx_v6_0_priv_reg_irq_funcs = {.set = gfx_v6_0_set_priv_reg_fault_state, .process = gfx_v6_0_priv_reg_irq};
const zeduve_irq_src_funcs gfx_v6_0_priv_inst_irq_funcs = {.set = gfx_v6_0_set_priv_inst_fault_state,
                                                           .process = gfx_v6_0_priv_inst_irq};

}  // namespace orv

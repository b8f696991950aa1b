// The "sdma_v5_2" block: the SDMA engines of the later NV chips, up to four
// in two GC register segments, one firmware file for all of them, a soft
// reset before every start and GFXOFF held off while a ring is in use.
#include "drivers/gpu/drm/dov/zeduve/sdma_v5.h"

#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

// Drives up to four SDMA engines, each with one ring, from chip detection to suspend and resume.
// early_init fixes the instance count that the later loops depend on, sw_init adds the interrupt
// sources, the shared firmware image and the rings, and hw_init resets and starts the engines
// before gfx_resume programs and tests each ring. At run time work enters through the ring
// function table, and a trap interrupt leads back to the fences of the ring whose client raised
// it. Under SR-IOV the start takes a shorter path, without firmware load or soft reset, and
// several registers are left alone.
constexpr u32 kMaxInstances = 4;
// Indexed by instance, and the ids are not in order: client 1 is instance 2. sw_init registers
// these ids and trap_process searches them, so the position of an entry decides which ring gets
// its fences processed.
constexpr u32 kClient[kMaxInstances] = {ZEDUVE_SDMA5_CLIENT_SDMA0, ZEDUVE_SDMA5_CLIENT_SDMA1,
                                        ZEDUVE_SDMA5_CLIENT_SDMA2, ZEDUVE_SDMA5_CLIENT_SDMA3};

zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
bool vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
// Caps the device's count at the size of the client table, as early_init may keep a count it did
// not set for an unlisted chip. A count of 8 would give 4 here.
u32 count(zeduve_device* adev) {
  return adev->sdma.num_instances < kMaxInstances ? adev->sdma.num_instances : kMaxInstances;
}

}  // namespace

// Instances 0 and 2 sit at the start of their segments, and 1 and 3 are a fixed delta further on.
// Callers must keep inst below 4: a larger number would give the address of instance 2.
u32 sdma_v5_2_reg(zeduve_device* adev, u32 inst, u32 off) {
  if (inst < 2) return soc15_reg(adev, GC_HWIP, 0, 0, off) + (inst ? sdma5_INSTANCE1_DELTA : 0);
  return soc15_reg(adev, GC_HWIP, 0, 2, off) + (inst == 3 ? sdma5_INSTANCE3_DELTA : 0);
}

namespace {

u32 reg(zeduve_device* adev, u32 inst, u32 off) { return sdma_v5_2_reg(adev, inst, off); }
// Ring, quantum and GRBM registers go through this pair of RLC accessors, while CNTL, F32_CNTL and
// the status register use plain accesses.
u32 gc_rreg(zeduve_device* adev, u32 r) { return soc15_rlc_rreg(adev, r, SOC15_RLC_PLAIN, GC_HWIP); }
void gc_wreg(zeduve_device* adev, u32 r, u32 v) { soc15_rlc_wreg(adev, r, v, SOC15_RLC_PLAIN, GC_HWIP); }

// The microcode ports follow another layout than sdma_v5_2_reg: all instances lie in GC segment 1,
// one stride apart. The shared loader gets this function as a callback and so needs no knowledge
// of the layout.
zeduve_sdma_ucode_regs ucode_regs(zeduve_device* adev, u32 i) {
  const u32 b = soc15_reg(adev, GC_HWIP, 0, 1, 0) + sdma5_UCODE_STRIDE * i;
  return {b + sdma5_mmUCODE_ADDR, b + sdma5_mmUCODE_DATA};
}
u32 preempt_reg(zeduve_device* adev, u32 inst) { return reg(adev, inst, sdma_mmGFX_PREEMPT); }

// --- Write pointers (plain accesses) ------------------------------------------------------------

u64 ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u64 wptr;
  if (ring->use_doorbell) {
    // The slot is two dwords of write-back memory, low half first, as ring_set_wptr stores them.
    // volatile makes each call read memory anew.
    const volatile u32* slot = &adev->wb.wb[ring->wptr_offs];
    wptr = slot[0] | static_cast<u64>(slot[1]) << 32;
    DRM_DEBUG("wptr/doorbell before shift == 0x%016llx\n", static_cast<unsigned long long>(wptr));
  } else {
    wptr = static_cast<u64>(RREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR_HI))) << 32;
    wptr |= RREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR));
    DRM_DEBUG("wptr before shift [%i] wptr == 0x%016llx\n", static_cast<int>(ring->me),
              static_cast<unsigned long long>(wptr));
  }
  // The hardware and the slot count in bytes, the ring code in dwords: 0x40 bytes become dword 16.
  return wptr >> 2;
}

void ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Dwords to bytes, the inverse of the shift in ring_get_wptr: 256 becomes 0x400. The value is 64
  // bits wide, so a pointer past 4 GiB carries into the high half.
  const u64 bytes = ring->wptr << 2;
  DRM_DEBUG("Setting write pointer\n");
  if (ring->use_doorbell) {
    DRM_DEBUG("Using doorbell -- wptr_offs == 0x%08x lower_32_bits(ring->wptr << 2) == 0x%08x "
              "upper_32_bits(ring->wptr << 2) == 0x%08x\n",
              ring->wptr_offs, static_cast<u32>(bytes), static_cast<u32>(bytes >> 32));
    // The slot is updated before the doorbell rings. gfx_resume gives the engine this address to
    // poll, and ring_get_wptr reads the pointer back from it.
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(bytes);
    adev->wb.wb[ring->wptr_offs + 1] = static_cast<u32>(bytes >> 32);
    DRM_DEBUG("calling WDOORBELL64(0x%08x, 0x%016llx)\n", ring->doorbell_index,
              static_cast<unsigned long long>(bytes));
    zeduve_device_write_doorbell64(adev, ring->doorbell_index, bytes);
  } else {
    DRM_DEBUG("Not using doorbell -- mmSDMA%i_GFX_RB_WPTR == 0x%08x mmSDMA%i_GFX_RB_WPTR_HI == 0x%08x\n",
              static_cast<int>(ring->me), static_cast<u32>(bytes), static_cast<int>(ring->me),
              static_cast<u32>(bytes >> 32));
  }
  // The registers are written in both cases.
  WREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR), static_cast<u32>(bytes));
  WREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR_HI), static_cast<u32>(bytes >> 32));
}

// --- Emitters of this generation -----------------------------------------------------------------

void emit_ib(zeduve_ring* r, zeduve_job* j, zeduve_ib* ib, u32 f) { zeduve_sdma_emit_ib(sdma_gen::v5, r, j, ib, f); }
void emit_fence(zeduve_ring* r, u64 a, u64 s, u32 f) { zeduve_sdma_emit_fence(sdma_gen::v5, r, a, s, f); }
void emit_pipeline_sync(zeduve_ring* r) { zeduve_sdma_emit_pipeline_sync(sdma_gen::v5, r); }
// Instances 0 and 1 poll the NBIO flush (SDMA 0's bit shifted by the
// instance); 2 and 3 have the device's HDP flush emitted on their ring.
void emit_hdp_flush(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The device-wide hook is preferred and the HDP block's hook is the fallback; with neither,
  // nothing is emitted.
  if (ring->me > 1) {
    if (adev->asic_funcs && adev->asic_funcs->flush_hdp) adev->asic_funcs->flush_hdp(adev, ring);
    else if (adev->hdp_funcs && adev->hdp_funcs->flush_hdp) adev->hdp_funcs->flush_hdp(adev, ring);
    return;
  }
  // Only instances 0 and 1 get here, so the mask is shifted by at most one bit.
  zeduve_sdma_emit_hdp_flush_bit(ring, adev->nbio.hdp_flush_reg->ref_and_mask_sdma0 << ring->me);
}
int test_ring(zeduve_ring* r) { return zeduve_sdma_test_ring(sdma_gen::v5, r); }
int test_ib(zeduve_ring* r, long t) { return zeduve_sdma_test_ib(sdma_gen::v5, r, t); }
// The shared preemption code takes preempt_reg to find the register in this generation's
// two-segment layout.
int preempt_ib(zeduve_ring* r) { return zeduve_sdma_v5_preempt_ib(r, preempt_reg); }
// GFXOFF stays off while the ring is in use.
void begin_use(zeduve_ring* r) { zeduve_gfx_off_ctrl(r->adev, false); }
// Balances begin_use; each begin needs its end, or GFXOFF stays disallowed.
void end_use(zeduve_ring* r) { zeduve_gfx_off_ctrl(r->adev, true); }

}  // namespace

// Shared v5 emitters are mixed with the local wrappers above. The two size fields describe what
// the emitters write, so a change to an emitter has to be reflected in them. The alignment mask
// 0xf stands for multiples of 16 dwords.
constinit const zeduve_ring_funcs sdma_v5_2_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_SDMA,
    .align_mask = 0xf,
    .nop = sdma_pkt::header(sdma_pkt::SDMA_OP_NOP),
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = ZEDUVE_GFXHUB_0,
    .extra_dw = 0,
    .get_rptr = zeduve_sdma_ring_get_rptr,
    .get_wptr = ring_get_wptr,
    .set_wptr = ring_set_wptr,
    .emit_frame_size = 86,
    .emit_ib_size = 13,
    .emit_ib = emit_ib,
    .emit_fence = emit_fence,
    .emit_pipeline_sync = emit_pipeline_sync,
    .emit_vm_flush = zeduve_sdma_ring_emit_vm_flush,
    .emit_hdp_flush = emit_hdp_flush,
    .test_ring = test_ring,
    .test_ib = test_ib,
    .insert_nop = zeduve_sdma_ring_insert_nop,
    .pad_ib = zeduve_sdma_ring_pad_ib,
    .init_cond_exec = zeduve_sdma_v5_init_cond_exec,
    .patch_cond_exec = zeduve_sdma_v5_patch_cond_exec,
    .begin_use = begin_use,
    .end_use = end_use,
    .emit_wreg = zeduve_sdma_ring_emit_wreg,
    .emit_reg_wait = zeduve_sdma_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_sdma_v5_emit_reg_write_reg_wait,
    .preempt_ib = preempt_ib,
    .emit_mem_sync = zeduve_sdma_v5_emit_mem_sync,
};

namespace {

// --- Interrupt sources -------------------------------------------------------------------------

int trap_set(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  // The type is the instance number given to zeduve_ring_init. One outside the table is ignored
  // with success, so no foreign register is touched.
  if (type >= kMaxInstances) return 0;
  const u32 r = reg(adev, type, sdma_mmCNTL);
  const u32 v = RREG32(r);
  // Only state 1 enables the trap; any other value disables it. The remaining bits of CNTL are
  // kept, since context switching and preemption are controlled there too.
  WREG32(r, state == 1 ? v | SDMA_CNTL_TRAP_ENABLE : v & ~SDMA_CNTL_TRAP_ENABLE);
  return 0;
}

int trap_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  DRM_DEBUG("IH: SDMA trap\n");
  // Each engine has just its gfx ring here, with ring id 0, so traps for other ring ids are
  // accepted and dropped.
  if (e->ring_id != 0) return 0;
  for (u32 i = 0; i < count(adev); i++)
    if (e->client_id == kClient[i]) zeduve_fence_process(&sd(adev)->instance[i].ring);
  return 0;
}

int illegal_process(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry*) { return 0; }

constexpr zeduve_irq_src_funcs trap_funcs = {.set = trap_set, .process = trap_process};
constexpr zeduve_irq_src_funcs illegal_funcs = {.set = nullptr, .process = illegal_process};

// --- Engine control ---------------------------------------------------------------------------

void gfx_stop(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  zeduve_ring* bf = adev->mman.buffer_funcs_ring;
  // Buffer moves must stop using the ring before it is disabled, or TTM could submit copies to a
  // stopped engine. Only addresses are compared, so walking all four slots is harmless on smaller
  // chips.
  for (u32 i = 0; i < kMaxInstances; i++)
    if (bf == &s->instance[i].ring) {
      zeduve_ttm_set_buffer_funcs_status(adev, false);
      break;
    }
  for (u32 i = 0; i < count(adev); i++) {
    const u32 rb = reg(adev, i, sdma_mmGFX_RB_CNTL), ib = reg(adev, i, sdma_mmGFX_IB_CNTL);
    // Ring fetching is turned off first, then indirect buffers. The read-modify-write keeps the
    // size and the other settings.
    gc_wreg(adev, rb, gc_rreg(adev, rb) & ~SDMA_RB_CNTL_RB_ENABLE);
    gc_wreg(adev, ib, gc_rreg(adev, ib) & ~SDMA_IB_CNTL_IB_ENABLE);
  }
}

void enable(zeduve_device* adev, bool on) {
  // The rings are stopped before the engines are halted. Switching on only lifts the halt: the
  // rings stay off until gfx_resume enables them.
  if (!on) gfx_stop(adev);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 r = reg(adev, i, sdma_mmF32_CNTL);
    const u32 v = RREG32(r);
    WREG32(r, on ? v & ~SDMA_F32_CNTL_HALT : v | SDMA_F32_CNTL_HALT);
  }
}

void ctx_switch_enable(zeduve_device* adev, bool on) {
  bool clamped = false;
  const u32 setting = zeduve_sdma_phase_quantum_setting;
  const u32 q = zeduve_sdma_phase_quantum(setting, &clamped);
  // The limit is the largest quantum, 0xffff shifted left by 15, divided by 1024: 2097120K cycles.
  WARN_ONCE(clamped, "clamping sdma_phase_quantum to %uK clock cycles\n", 0xffffu << 15 >> 10);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 r = reg(adev, i, sdma_mmCNTL);
    u32 cntl = RREG32(r);
    cntl = on ? cntl | SDMA_CNTL_AUTO_CTXSW_ENABLE : cntl & ~SDMA_CNTL_AUTO_CTXSW_ENABLE;
    // The quanta are written before CNTL turns automatic switching on, so it starts with the new
    // values. A setting of 0 leaves the registers as they are.
    if (on && setting) {
      gc_wreg(adev, reg(adev, i, sdma_mmPHASE0_QUANTUM), q);
      gc_wreg(adev, reg(adev, i, sdma_mmPHASE1_QUANTUM), q);
      gc_wreg(adev, reg(adev, i, sdma_mmPHASE2_QUANTUM), q);
    }
    WREG32(r, cntl);
  }
}

// Resets the engines one after another, each through its own GRBM bit. The ring registers have to
// be programmed afterwards, which is why hw_init calls this ahead of gfx_resume. The result is
// always 0.
int soft_reset(zeduve_device* adev) {
  const u32 grbm = soc15_reg(adev, GC_HWIP, 0, 0, sdma52_mmGRBM_SOFT_RESET);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 bit = SDMA52_GRBM_SOFT_RESET_SDMA0 << i;
    u32 v = gc_rreg(adev, grbm) | bit;
    DRM_DEBUG("GRBM_SOFT_RESET=0x%08X\n", v);
    gc_wreg(adev, grbm, v);
    (void)gc_rreg(adev, grbm);
    // The read just before pushes the write out to the device, so the 50 microseconds count from
    // the moment the reset is asserted. The release below is handled alike, which adds up to at
    // least 400 microseconds for four engines.
    udelay(50);
    v &= ~bit;
    gc_wreg(adev, grbm, v);
    (void)gc_rreg(adev, grbm);
    udelay(50);
  }
  return 0;
}

// Programs and starts the rings one by one. The first failing ring test ends the loop, so later
// instances stay unprogrammed and the error goes back to hw_init.
int gfx_resume(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    auto R = [&](u32 off) { return reg(adev, i, off); };
    if (!vf(adev)) WREG32(R(sdma_mmSEM_WAIT_FAIL_TIMER_CNTL), 0);
    u32 rb_cntl = gc_rreg(adev, R(sdma_mmGFX_RB_CNTL));
    // Only the size field is replaced. The value is kept in rb_cntl and written again with the
    // enable bits once everything else is set up.
    rb_cntl = (rb_cntl & ~SDMA_RB_CNTL_RB_SIZE_MASK) | zeduve_sdma_rb_size_log2(ring) << SDMA_RB_CNTL_RB_SIZE_SHIFT;
    gc_wreg(adev, R(sdma_mmGFX_RB_CNTL), rb_cntl);
    gc_wreg(adev, R(sdma_mmGFX_RB_RPTR), 0);
    gc_wreg(adev, R(sdma_mmGFX_RB_RPTR_HI), 0);
    gc_wreg(adev, R(sdma_mmGFX_RB_WPTR), 0);
    gc_wreg(adev, R(sdma_mmGFX_RB_WPTR_HI), 0);
    // Offsets in the write-back page count dwords, hence the factor 4: offset 6 is 24 bytes in. It
    // is the same slot that ring_set_wptr fills.
    const u64 wptr_gpu = adev->wb.gpu_addr + ring->wptr_offs * 4ull;
    gc_wreg(adev, R(sdma_mmGFX_RB_WPTR_POLL_ADDR_LO), static_cast<u32>(wptr_gpu));
    gc_wreg(adev, R(sdma_mmGFX_RB_WPTR_POLL_ADDR_HI), static_cast<u32>(wptr_gpu >> 32));
    gc_wreg(adev, R(sdma_mmGFX_RB_WPTR_POLL_CNTL),
            gc_rreg(adev, R(sdma_mmGFX_RB_WPTR_POLL_CNTL)) | SDMA_WPTR_POLL_ENABLE);
    const u64 rptr_gpu = adev->wb.gpu_addr + ring->rptr_offs * 4ull;
    gc_wreg(adev, R(sdma_mmGFX_RB_RPTR_ADDR_HI), static_cast<u32>(rptr_gpu >> 32));
    // The low two address bits are masked off, leaving a dword-aligned address in the register.
    gc_wreg(adev, R(sdma_mmGFX_RB_RPTR_ADDR_LO), static_cast<u32>(rptr_gpu) & ~3u);
    // The base is given in units of 256 bytes, so the ring must be aligned to that. For address
    // 0x23456789ab00 the low register gets 0x456789ab and the high one 0x23.
    gc_wreg(adev, R(sdma_mmGFX_RB_BASE), static_cast<u32>(ring->gpu_addr >> 8));
    gc_wreg(adev, R(sdma_mmGFX_RB_BASE_HI), static_cast<u32>(ring->gpu_addr >> 40));
    ring->wptr = 0;
    // Set before the write pointer changes and cleared after the doorbell is configured; the
    // pointer and doorbell writes must stay between the two.
    gc_wreg(adev, R(sdma_mmGFX_MINOR_PTR_UPDATE), 1);
    if (!vf(adev)) {
      WREG32(R(sdma_mmGFX_RB_WPTR), static_cast<u32>(ring->wptr << 2));
      WREG32(R(sdma_mmGFX_RB_WPTR_HI), static_cast<u32>((ring->wptr << 2) >> 32));
    }
    u32 doorbell = gc_rreg(adev, R(sdma_mmGFX_DOORBELL));
    u32 doorbell_offset = gc_rreg(adev, R(sdma_mmGFX_DOORBELL_OFFSET));
    if (ring->use_doorbell) {
      doorbell |= SDMA_DOORBELL_ENABLE;
      // Only the offset field is replaced, and the shifted index is masked so that it cannot spill
      // into neighbouring bits.
      doorbell_offset = (doorbell_offset & ~SDMA_DOORBELL_OFFSET_MASK) |
                        ((ring->doorbell_index << SDMA_DOORBELL_OFFSET_SHIFT) & SDMA_DOORBELL_OFFSET_MASK);
    } else {
      doorbell &= ~SDMA_DOORBELL_ENABLE;
    }
    gc_wreg(adev, R(sdma_mmGFX_DOORBELL), doorbell);
    gc_wreg(adev, R(sdma_mmGFX_DOORBELL_OFFSET), doorbell_offset);
    if (adev->nbio.funcs && adev->nbio.funcs->sdma_doorbell_range)
      adev->nbio.funcs->sdma_doorbell_range(adev, static_cast<int>(i), ring->use_doorbell,
                                            static_cast<int>(ring->doorbell_index),
                                            static_cast<int>(adev->doorbell_index.sdma_doorbell_range));
    // Under SR-IOV the pointer goes out through the normal path, doorbell included, which is
    // possible only now that the doorbell is configured. Otherwise the two plain register writes
    // above have done it.
    if (vf(adev)) ring_set_wptr(ring);
    gc_wreg(adev, R(sdma_mmGFX_MINOR_PTR_UPDATE), 0);
    if (!vf(adev)) {
      WREG32(R(sdma_mmCNTL), RREG32(R(sdma_mmCNTL)) | SDMA_CNTL_UTC_L1_ENABLE | SDMA_CNTL_MIDCMD_PREEMPT_ENABLE);
      u32 t = RREG32(R(sdma_mmUTCL1_CNTL));
      // Bits 1 to 5 become 9 and bits 9 to 11 become 3; the rest of the register is kept.
      t = (t & ~(0x1fu << 1) & ~(0x7u << 9)) | 0x612;
      WREG32(R(sdma_mmUTCL1_CNTL), t);
      // Keeps bits 0 to 11 and 16 to 23, sets bits 12 to 15 to 0xe and the top byte to 1.
      WREG32(R(sdma_mmUTCL1_PAGE), (RREG32(R(sdma_mmUTCL1_PAGE)) & 0x00ff0fffu) | 0x0100e000);
      WREG32(R(sdma_mmF32_CNTL), RREG32(R(sdma_mmF32_CNTL)) & ~SDMA_F32_CNTL_HALT);
    }
    // Enabled only after base, pointers and doorbell are in place, since the engine may start
    // fetching at once. Read pointer write-back goes to the address programmed above.
    gc_wreg(adev, R(sdma_mmGFX_RB_CNTL), rb_cntl | SDMA_RB_CNTL_RB_ENABLE | SDMA_RB_CNTL_RPTR_WRITEBACK_ENABLE);
    gc_wreg(adev, R(sdma_mmGFX_IB_CNTL), gc_rreg(adev, R(sdma_mmGFX_IB_CNTL)) | SDMA_IB_CNTL_IB_ENABLE);
    ring->sched.ready = true;
    // In hw_init the virtual function path left the engines halted, so they are started here,
    // before the test that needs them running. Both calls cover every instance and simply repeat
    // on later passes.
    if (vf(adev)) {
      ctx_switch_enable(adev, true);
      enable(adev, true);
    }
    // ready is set ahead of the test and taken back if it fails, so a dead ring is not left marked
    // as usable.
    const int r = ring->funcs->test_ring(ring);
    if (r) {
      ring->sched.ready = false;
      return r;
    }
    // Counterpart of the switch-off in gfx_stop: buffer moves resume only once their ring has
    // passed its test.
    if (adev->mman.buffer_funcs_ring == ring) zeduve_ttm_set_buffer_funcs_status(adev, true);
  }
  return 0;
}

// --- IP block hooks ------------------------------------------------------------------------------

u32 instances_of(u32 chip, u32 kept) {
  // A listed chip overrides the count the device came with; an unlisted one keeps it.
  switch (chip) {
    case CHIP_ROROZE_ZARUZOR: return 4;
    case CHIP_DARA_ZUDIVEVO: case CHIP_REDIZAV_UZUVIVEZ: return 2;
    case CHIP_VEROZUD: case CHIP_DORIV_UROV: case CHIP_VEZUDO_DURO: return 1;
    default: return kept;
  }
}

int early_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  // Must come first: the loops below and those of all later hooks derive their bounds from this
  // count.
  adev->sdma.num_instances = instances_of(adev->asic_type, adev->sdma.num_instances);
  for (u32 i = 0; i < count(adev); i++) {
    s->instance[i].ring.funcs = &sdma_v5_2_ring_funcs;
    s->instance[i].ring.me = i;
  }
  // Buffer moves and page table updates are claimed only if no other block has done so already.
  // Moves use the ring of instance 0, while page table updates may be spread over all instances.
  if (!adev->mman.buffer_funcs) {
    adev->mman.buffer_funcs = &zeduve_sdma_buffer_funcs;
    adev->mman.buffer_funcs_ring = &s->instance[0].ring;
  }
  if (!adev->vm_manager.vm_pte_funcs) {
    adev->vm_manager.vm_pte_funcs = &zeduve_sdma_vm_pte_funcs;
    for (u32 i = 0; i < count(adev); i++) adev->vm_manager.vm_pte_scheds[i] = &s->instance[i].ring.sched;
    adev->vm_manager.vm_pte_num_scheds = count(adev);
  }
  // One interrupt type per instance, matching the type that trap_set takes as instance number.
  s->trap_irq.num_types = adev->sdma.num_instances;
  s->trap_irq.funcs = &trap_funcs;
  s->illegal_inst_irq.funcs = &illegal_funcs;
  return 0;
}

// Serves both as part of the firmware file name and as the list of supported chips: null makes
// init_microcode stop with BUG and clock gating do nothing.
const char* chip_name(u32 chip) {
  switch (chip) {
    case CHIP_ROROZE_ZARUZOR: return "roroze_zaruzor";
    case CHIP_DARA_ZUDIVEVO: return "dara_zudivevo";
    case CHIP_VEROZUD: return "verozud";
    case CHIP_REDIZAV_UZUVIVEZ: return "redizav_uzuvivez";
    case CHIP_DORIV_UROV: return "doriv_urov";
    case CHIP_VEZUDO_DURO: return "vezudo_duro";
    default: return nullptr;
  }
}

// Only forgets the firmware pointers and does not release them, so callers release the image
// first. It covers the whole array, not just the instances in use.
void zero_instances(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < ZEDUVE_MAX_SDMA_INSTANCES; i++) {
    s->instance[i].fw = nullptr;
    s->instance[i].fw_version = 0;
    s->instance[i].feature_version = 0;
    s->instance[i].burst_nop = false;
  }
}

int init_microcode(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const char* chip = chip_name(adev->asic_type);
  if (!chip) BUG();
  // The longest name, with redizav_uzuvivez, takes 32 characters and the terminator, so 40 bytes
  // suffice.
  char name[40];
  snprintf(name, sizeof name, "zeduve/%s_sdma.bin", chip);
  int err = request_firmware(&s->instance[0].fw, name, adev->dev);
  if (!err) err = zeduve_ucode_validate(s->instance[0].fw);
  // The header check guards the code below, which reads the header without testing for null.
  if (!err && !zeduve_sdma_fw_header(s->instance[0].fw)) err = -EINVAL;
  if (err) {
    printk(KERN_ERR "sdma_v5_2: Failed to load firmware \"%s\"\n", name);
    // The image is released before its pointer is wiped. No other instance holds it yet, as the
    // copies are made only after success.
    release_firmware(s->instance[0].fw);
    zero_instances(adev);
    printk(KERN_ERR "Failed to load sdma firmware!\n");
    return err;
  }
  const sdma_firmware_header_v1_0* h = zeduve_sdma_fw_header(s->instance[0].fw);
  s->instance[0].fw_version = h->header.ucode_version;
  s->instance[0].feature_version = h->ucode_feature_version;
  s->instance[0].burst_nop = s->instance[0].feature_version >= ZEDUVE_SDMA_BURST_NOP_FEATURE;
  adev->sdma_fw_version[0] = s->instance[0].fw_version;
  // Every instance runs the one image.
  for (u32 i = 1; i < count(adev); i++) {
    s->instance[i].fw = s->instance[0].fw;
    s->instance[i].fw_version = s->instance[0].fw_version;
    s->instance[i].feature_version = s->instance[0].feature_version;
    s->instance[i].burst_nop = s->instance[0].burst_nop;
  }
  // Only the first two versions are recorded in the device; the other instances run the same image
  // anyway.
  if (count(adev) > 1) adev->sdma_fw_version[1] = s->instance[1].fw_version;
  // On this chip a virtual function does not register the image with the PSP.
  if (adev->asic_type == CHIP_ROROZE_ZARUZOR && vf(adev)) return 0;
  DRM_DEBUG("psp_load == '%s'\n", adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP ? "true" : "false");
  zeduve_sdma_register_psp_fw(adev, count(adev));
  return 0;
}

int sw_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < count(adev); i++) {
    // All instances share one interrupt source, so trap_process has to tell them apart by client
    // id.
    const int r = zeduve_irq_add(adev, kClient[i], ZEDUVE_SDMA_SRCID_TRAP, &s->trap_irq);
    if (r) return r;
  }
  int r = init_microcode(adev);
  if (r) return r;
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    ring->ring_obj = nullptr;
    ring->use_doorbell = true;
    ring->me = i;
    DRM_INFO("use_doorbell being set to: [%s]\n", "true");
    // The table counts 64-bit doorbells and the ring wants a dword index, so entry 0x100 becomes
    // 0x200.
    ring->doorbell_index = adev->doorbell_index.sdma_engine[i] << 1;
    snprintf(ring->name, sizeof ring->name, "sdma%d", static_cast<int>(i));
    // The instance number i is passed as interrupt type and has to stay equal to ring->me, because
    // trap_set turns it into a register address.
    r = zeduve_ring_init(adev, ring, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
    if (r) return r;
  }
  return 0;
}

int sw_fini(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < count(adev); i++) zeduve_ring_fini(&s->instance[i].ring);
  // A single release is enough, since the other instances hold copies of this pointer.
  release_firmware(s->instance[0].fw);
  zero_instances(adev);
  return 0;
}

// Also serves as the resume hook, so the steps must work on engines that have run before.
int hw_init(zeduve_device* adev) {
  // A virtual function only quiets the engines here; gfx_resume switches them back on once each
  // ring is programmed.
  if (vf(adev)) {
    ctx_switch_enable(adev, false);
    enable(adev, false);
    return gfx_resume(adev);
  }
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_DIRECT) {
    // The engines are halted while their microcode is replaced. With other load types the driver
    // writes no microcode here.
    enable(adev, false);
    const int r = zeduve_sdma_load_microcode(adev, count(adev), ucode_regs);
    if (r) return r;
  }
  // In S0ix, GFXOFF is disallowed from the reset until the rings are tested, as registers of a
  // powered-down block cannot be reached.
  if (adev->in_s0ix) zeduve_gfx_off_ctrl(adev, false);
  // Reset, lift the halt, enable context switching, then program the rings: a later reset would
  // discard the earlier settings.
  soft_reset(adev);
  enable(adev, true);
  ctx_switch_enable(adev, true);
  // The result is held back so that GFXOFF is allowed again on failure too.
  const int r = gfx_resume(adev);
  if (adev->in_s0ix) zeduve_gfx_off_ctrl(adev, true);
  return r;
}

// A virtual function leaves the engines untouched. Otherwise context switching goes off first,
// then enable stops the rings and halts the engines.
int hw_fini(zeduve_device* adev) {
  if (vf(adev)) return 0;
  ctx_switch_enable(adev, false);
  enable(adev, false);
  return 0;
}

bool is_idle(zeduve_device* adev) {
  for (u32 i = 0; i < count(adev); i++)
    if (!(RREG32(reg(adev, i, sdma_mmSTATUS_REG)) & SDMA_STATUS_IDLE)) return false;
  return true;
}

// Every instance the device has is read each time. The addresses of absent
// instances hold no engine (on a one-engine board those of instances 2 and
// 3 fall on another block's registers), so they are not read: their zero
// would keep the wait to its time-out with the engine idle.
int wait_for_idle(zeduve_device* adev) {
  for (u32 t = 0; poll_more(t, adev->usec_timeout, __func__); t++) {
    // The status words are ANDed together, so a single busy engine clears the idle bit for this
    // round. Starting from the idle bit makes a device without instances count as idle at once.
    u32 all = SDMA_STATUS_IDLE;
    for (u32 i = 0; i < count(adev); i++) all &= RREG32(reg(adev, i, sdma_mmSTATUS_REG));
    if (all & SDMA_STATUS_IDLE) return 0;
    // Polls about once per microsecond, so usec_timeout bounds the number of rounds.
    udelay(1);
  }
  return -ETIMEDOUT;
}

bool listed_chip(u32 chip) { return chip_name(chip) != nullptr; }

int set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (vf(adev) || !listed_chip(adev->asic_type) || !count(adev)) return 0;
  zeduve_sdma* s = sd(adev);
  const bool gate = state == DOV_CG_STATE_GATE;
  // Old Verozud firmware keeps medium-grain gating and light sleep off for good.
  auto old_fw = [&](u32 i) { return adev->asic_type == CHIP_VEROZUD && s->instance[i].fw_version <= 69; };
  for (u32 i = 0; i < count(adev); i++) {
    // Clears the flag for the whole device, not only for this instance, so later instances and
    // later calls see it cleared as well. Version 69 is still affected and 70 is not.
    if (old_fw(i)) adev->cg_flags &= ~ZEDUVE_CG_SUPPORT_SDMA_MGCG;
    const bool on = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_MGCG);
    const u32 clk = reg(adev, i, sdma_mmCLK_CTRL);
    const u32 def = RREG32(clk);
    // The polarity is inverted: the bits are overrides that hold clocks on, so gating clears them
    // and ungating sets them.
    const u32 v = on ? def & ~SDMA_CLK_CTRL_SOFT_OVERRIDES_V52 : def | SDMA_CLK_CTRL_SOFT_OVERRIDES_V52;
    // The register is written only when the value changes.
    if (v != def) WREG32(clk, v);
  }
  for (u32 i = 0; i < count(adev); i++) {
    if (old_fw(i)) adev->cg_flags &= ~ZEDUVE_CG_SUPPORT_SDMA_LS;
    const bool on = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_LS);
    // Light sleep has direct polarity: the bit is set to allow it.
    soc15_update_bits(adev, reg(adev, i, sdma_mmPOWER_CNTL), SDMA_POWER_CNTL_MEM_LS, on);
  }
  return 0;
}

int set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

void get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (vf(adev)) *flags = 0;
  // Instance 0 can stand for the others because set_clockgating_state gives all instances the same
  // setting. The flag is ORed in, so bits collected from other blocks survive.
  if (zeduve_kiq_rreg(adev, reg(adev, 0, sdma_mmPOWER_CNTL)) & SDMA_POWER_CNTL_MEM_LS)
    *flags |= ZEDUVE_CG_SUPPORT_SDMA_LS;
}

// Reports success without touching the hardware; the reset itself is run from hw_init or through
// sdma_v5_2_soft_reset.
int soft_reset_hook(zeduve_device*) { return 0; }

// Suspend and resume reuse hw_fini and hw_init, so a resume repeats the reset, the ring setup and
// the ring tests. sw_fini is also handed to the sw_init wrapper, so it must cope with rings that
// were never initialised.
constexpr zeduve_ip_funcs sdma_v5_2_ip_funcs = {
    .name = "sdma_v5_2",
    .early_init = early_init,
    .late_init = nullptr,
    .sw_init = sw_init_or_undo<sw_init, sw_fini>,
    .sw_fini = sw_fini,
    .early_fini = nullptr,
    .hw_init = hw_init,
    .hw_fini = hw_fini,
    .late_fini = nullptr,
    .suspend = hw_fini,
    .resume = hw_init,
    .is_idle = is_idle,
    .wait_for_idle = wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = soft_reset_hook,
    .post_soft_reset = nullptr,
    .set_clockgating_state = set_clockgating_state,
    .set_powergating_state = set_powergating_state,
    .get_clockgating_state = get_clockgating_state,
    .enable_umd_pstate = nullptr,
};

}  // namespace

constinit const zeduve_ip_block_version sdma_v5_2_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 5, .minor = 2, .rev = 0, .funcs = &sdma_v5_2_ip_funcs};

int sdma_v5_2_soft_reset(zeduve_device* adev) { return soft_reset(adev); }

}  // namespace orv

// VCE 3.0, 3.1 and 3.4, the video encoders of the VI chips: up to two
// engine instances, either of which may be harvested, selected through the
// graphics index register; three rings in physical mode before RERADO and
// in VM mode from RERADO on.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {
namespace r = regs::vce;
inline u32 rd(zeduve_device* adev, u32 reg) { return RREG32(reg); }
inline void wr(zeduve_device* adev, u32 reg, u32 v) { WREG32(reg, v); }
inline void rmw(zeduve_device* adev, u32 reg, u32 and_mask, u32 or_bits) {
  wr(adev, reg, (rd(adev, reg) & and_mask) | or_bits);
}
void vdelay(u32 ms) {
  for (u32 i = 0; i < ms; ++i) udelay(1000);
}
// The shift binds tighter than the OR, so instance 0 gives 0x07 and instance 1 gives 0x17.
constexpr u32 select(u32 inst) { return inst << 4 | 7; }
// Depends on the order of the chip enumeration: a chip inserted on the wrong side of CHIP_RERADO
// would get the wrong ring mode and cache base registers.
bool from_rerado(const zeduve_device* adev) { return adev->asic_type >= CHIP_RERADO; }
// A set bit means the instance is missing: 1 leaves just instance 1, 2 leaves just instance 0, and
// 3 leaves none.
bool absent(const zeduve_device* adev, u32 i) { return adev->vce.harvest_config & (1u << i); }

// These five tables are indexed by ring number and must keep the same order, since start uses one
// index across them.
constexpr u32 kRptr[3] = {r::mmVCE_RB_RPTR, r::mmVCE_RB_RPTR2, r::mmVCE_RB_RPTR3};
constexpr u32 kWptr[3] = {r::mmVCE_RB_WPTR, r::mmVCE_RB_WPTR2, r::mmVCE_RB_WPTR3};
constexpr u32 kBaseLo[3] = {r::mmVCE_RB_BASE_LO, r::mmVCE_RB_BASE_LO2, r::mmVCE_RB_BASE_LO3};
constexpr u32 kBaseHi[3] = {r::mmVCE_RB_BASE_HI, r::mmVCE_RB_BASE_HI2, r::mmVCE_RB_BASE_HI3};
constexpr u32 kSize[3] = {r::mmVCE_RB_SIZE, r::mmVCE_RB_SIZE2, r::mmVCE_RB_SIZE3};

// The instance whose space holds the ring registers.
u32 ring_instance(const zeduve_device* adev) { return adev->vce.harvest_config == 1 ? 1 : 0; }

// The index register is shared state that redirects later register accesses, so selecting, reading
// and restoring the default happen under one hold of grbm_idx_mutex. A caller that already holds
// the mutex would deadlock. A ring number of 3 or more falls back to ring 0 instead of reading
// past the table.
u32 ring_reg_rd(zeduve_ring* ring, const u32* regs) {
  zeduve_device* adev = ring->adev;
  mutex_lock(&adev->grbm_idx_mutex);
  wr(adev, r::mmGRBM_GFX_INDEX, select(ring_instance(adev)));
  const u32 v = rd(adev, regs[ring->me < 3 ? ring->me : 0]);
  wr(adev, r::mmGRBM_GFX_INDEX, r::GRBM_GFX_INDEX_DEFAULT);
  mutex_unlock(&adev->grbm_idx_mutex);
  return v;
}

u64 vce_v3_0_ring_get_rptr(zeduve_ring* ring) { return ring_reg_rd(ring, kRptr); }
u64 vce_v3_0_ring_get_wptr(zeduve_ring* ring) { return ring_reg_rd(ring, kWptr); }
void vce_v3_0_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  mutex_lock(&adev->grbm_idx_mutex);
  // The pointer registers are reached through one instance, so the write needs the same selection
  // and lock as the reads in ring_reg_rd.
  wr(adev, r::mmGRBM_GFX_INDEX, select(ring_instance(adev)));
  wr(adev, kWptr[ring->me < 3 ? ring->me : 0], static_cast<u32>(ring->wptr));
  wr(adev, r::mmGRBM_GFX_INDEX, r::GRBM_GFX_INDEX_DEFAULT);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// VM-mode emitters.
void vce_v3_0_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, VCE_CMD_IB_VM);
  // A submission without a job runs under VMID 0. The packet is five dwords long, which must agree
  // with emit_ib_size in the VM ring table.
  zeduve_ring_write(ring, job ? job->vmid : 0);
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
}
// The fence carries the low 32 bits of the sequence number. A request for a 64-bit fence draws a
// warning and is then emitted in the same 32-bit form. The trap follows the fence write, so by the
// time the interrupt handler runs there is a value to find.
void vce_v3_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  if (flags & ZEDUVE_FENCE_FLAG_64BIT) warn_at("drivers/gpu/drm/dov/zeduve/vce_v3_0", 877, 9, nullptr);
  zeduve_ring_write(ring, VCE_CMD_FENCE);
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, VCE_CMD_TRAP);
}
// Makes the ring wait until the value at its own fence address has reached sync_seq, so earlier
// work is finished before what follows.
void vce_v3_0_emit_pipeline_sync(zeduve_ring* ring) {
  zeduve_ring_write(ring, VCE_CMD_WAIT_GE);
  zeduve_ring_write(ring, static_cast<u32>(ring->fence_drv.gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ring->fence_drv.gpu_addr >> 32));
  zeduve_ring_write(ring, ring->fence_drv.sync_seq);
}
void vce_v3_0_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd) {
  zeduve_ring_write(ring, VCE_CMD_UPDATE_PTB);
  zeduve_ring_write(ring, vmid);
  // The page directory address is sent as a 4 KiB page number: 0x12345000 becomes 0x12345. The TLB
  // flush comes after the new pointer and names the same VMID, so old translations are not used
  // with the new table.
  zeduve_ring_write(ring, static_cast<u32>(pd >> 12));
  zeduve_ring_write(ring, VCE_CMD_FLUSH_TLB);
  zeduve_ring_write(ring, vmid);
}
void vce_v3_0_ring_insert_end(zeduve_ring* ring) { zeduve_ring_write(ring, VCE_CMD_END); }

}  // namespace

// Used before RERADO. It takes the shared physical-mode emitters and parser and has no pipeline
// sync or VM flush hook.
const zeduve_ring_funcs vce_v3_0_ring_phys_funcs = {
    .type = ZEDUVE_RING_TYPE_VCE,
    .align_mask = 0xf,
    .nop = VCE_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = vce_v3_0_ring_get_rptr,
    .get_wptr = vce_v3_0_ring_get_wptr,
    .set_wptr = vce_v3_0_ring_set_wptr,
    .parse_cs = zeduve_vce_ring_parse_cs,
    .emit_frame_size = 10,
    .emit_ib_size = 4,
    .emit_ib = zeduve_vce_ring_emit_ib,
    .emit_fence = zeduve_vce_ring_emit_fence,
    .test_ring = zeduve_vce_ring_test_ring,
    .test_ib = zeduve_vce_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vce_ring_begin_use,
    .end_use = zeduve_vce_ring_end_use,
};

// The frame size of 20 covers a VM flush of 5 dwords, a pipeline sync of 4 and an end marker of 1,
// which leaves 10, room for two fences of 5. An emitter that grows needs this number raised as
// well.
const zeduve_ring_funcs vce_v3_0_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCE,
    .align_mask = 0xf,
    .nop = VCE_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = vce_v3_0_ring_get_rptr,
    .get_wptr = vce_v3_0_ring_get_wptr,
    .set_wptr = vce_v3_0_ring_set_wptr,
    .parse_cs = zeduve_vce_ring_parse_cs_vm,
    .emit_frame_size = 20,
    .emit_ib_size = 5,
    .emit_ib = vce_v3_0_ring_emit_ib,
    .emit_fence = vce_v3_0_ring_emit_fence,
    .emit_pipeline_sync = vce_v3_0_emit_pipeline_sync,
    .emit_vm_flush = vce_v3_0_emit_vm_flush,
    .test_ring = zeduve_vce_ring_test_ring,
    .test_ib = zeduve_vce_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = vce_v3_0_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vce_ring_begin_use,
    .end_use = zeduve_vce_ring_end_use,
};

// Yields the bit mask tested by absent. Two chips are fixed at 2 without a fuse read. Elsewhere a
// nonzero fuse value wins, and just a zero one falls through to the chip default. A discrete chip
// reading 0x4 gives (4 >> 1) & 3 = 2, so instance 1 is missing.
u32 vce_v3_0_get_harvest_config(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (c == CHIP_DUVA || c == CHIP_RERADO) return 2;
  const u32 fuse = adev->flags & ZEDUVE_IS_APU ? (adev->smc_rreg(adev, r::ixVCE_HARVEST_FUSE_APU) >> 27) & 3
                                               : (adev->smc_rreg(adev, r::ixVCE_HARVEST_FUSE) >> 1) & 3;
  if (fuse) return fuse;
  return c == CHIP_DEDUZUV10 || c == CHIP_DEDUZUV11 || c == CHIP_DEDUZUV12 || c == CHIP_ZOROV ? 2 : 0;
}

// Programs and boots the present instances one after the other with grbm_idx_mutex held
// throughout, because the plain register names refer to whichever instance is selected. Nothing
// called from inside the loop may take that mutex.
int vce_v3_0_start(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 idx = 0; idx < 2; ++idx) {
    if (absent(adev, idx)) continue;
    wr(adev, r::mmGRBM_GFX_INDEX, select(idx));
    // The ring registers are written through one instance: 0 normally, or 1 when instance 0 is
    // harvested. This has to agree with ring_instance, or the pointer accessors would look at
    // registers that were not set up.
    if (idx == 0 || vce.harvest_config == 1) {
      for (u32 i = 0; i < 3; ++i) {
        const zeduve_ring* ring = &vce.rings->ring[i];
        // Equal read and write pointers start the ring empty at the position the software already
        // holds.
        wr(adev, kRptr[i], static_cast<u32>(ring->wptr));
        wr(adev, kWptr[i], static_cast<u32>(ring->wptr));
        wr(adev, kBaseLo[i], static_cast<u32>(ring->gpu_addr));
        wr(adev, kBaseHi[i], static_cast<u32>(ring->gpu_addr >> 32));
        wr(adev, kSize[i], ring->ring_size / 4);
      }
    }
    // memory-controller resume
    rmw(adev, r::mmVCE_CLOCK_GATING_A, ~(1u << 16), 0);
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING, 0x600fff, 0x1ff000);
    rmw(adev, r::mmVCE_UENC_REG_CLOCK_GATING, ~0u, 0x3f);
    wr(adev, r::mmVCE_CLOCK_GATING_B, 0x1ff);
    wr(adev, r::mmVCE_LMI_CTRL_V3, 0x398000);
    rmw(adev, r::mmVCE_LMI_CACHE_CTRL_V3, ~1u, 0);
    wr(adev, r::mmVCE_LMI_SWAP_CNTL_V3, 0);
    wr(adev, r::mmVCE_LMI_SWAP_CNTL1_V3, 0);
    wr(adev, r::mmVCE_LMI_VM_CTRL_V3, 0);
    rmw(adev, r::mmVCE_VCPU_CNTL, ~0u, 0x100000);
    // Base in 256-byte units, so the buffer address must have its low eight bits clear.
    const u32 bar = static_cast<u32>(vce.gpu_addr >> 8);
    // From RERADO on there is a base register for each of the three windows, and they get the same
    // address; the offsets below tell the windows apart.
    if (from_rerado(adev)) {
      wr(adev, r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR0_V3, bar);
      wr(adev, r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR1_V3, bar);
      wr(adev, r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR2_V3, bar);
    } else {
      wr(adev, r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR_V3, bar);
    }
    wr(adev, r::mmVCE_VCPU_CACHE_OFFSET0, 0x100);
    wr(adev, r::mmVCE_VCPU_CACHE_SIZE0, 0x60000);
    // Window 0 is shared by both instances and ends at 0x100 + 0x60000 = 0x60100, where the
    // private windows of instance 0 begin. Those take 0x10000 + 0x4d000 = 0x5d000, so instance 1
    // begins at 0xbd100. The sizes sum to 0x60000 + 2 * 0x5d000 = 0x11a000, the figure given to
    // zeduve_vce_sw_init.
    const u32 stack = idx == 0 ? 0x60100 : 0xbd100;
    wr(adev, r::mmVCE_VCPU_CACHE_OFFSET1, stack);
    wr(adev, r::mmVCE_VCPU_CACHE_SIZE1, 0x10000);
    wr(adev, r::mmVCE_VCPU_CACHE_OFFSET2, stack + 0x10000);
    wr(adev, r::mmVCE_VCPU_CACHE_SIZE2, 0x4d000);
    rmw(adev, r::mmVCE_LMI_CTRL2_V3, ~(1u << 8), 0);
    rmw(adev, r::mmVCE_SYS_INT_EN_V3, ~0u, 1u << 3);
    // boot
    rmw(adev, r::mmVCE_STATUS, ~0u, 1);
    // The mask 0xffdffffe clears bits 21 and 0, and the OR then sets bit 0 again. Older chips keep
    // bit 21 as it was.
    if (from_rerado(adev)) rmw(adev, r::mmVCE_VCPU_CNTL, 0xffdffffe, 1);
    else rmw(adev, r::mmVCE_VCPU_CNTL, ~0u, 1);
    rmw(adev, r::mmVCE_SOFT_RESET, ~1u, 0);
    vdelay(100);
    // Polls the selected instance. A dead engine can keep the mutex for about ten seconds, and
    // ring pointer accesses wait for that long.
    const int ret = vce_firmware_loaded(adev, r::mmVCE_STATUS, r::mmVCE_SOFT_RESET);
    rmw(adev, r::mmVCE_STATUS, ~1u, 0);
    if (ret) {
      DRM_ERROR("VCE not responding, giving up!!!\n");
      mutex_unlock(&adev->grbm_idx_mutex);
      return ret;
    }
  }
  // Later users of the index register expect the default selection, so it is put back before the
  // mutex is released.
  wr(adev, r::mmGRBM_GFX_INDEX, r::GRBM_GFX_INDEX_DEFAULT);
  mutex_unlock(&adev->grbm_idx_mutex);
  return 0;
}

// Does no idle check of its own; vce_v3_0_hw_fini waits for idle first. For each present instance
// the processor is disabled and reset is then held until the next start releases it.
int vce_v3_0_stop(zeduve_device* adev) {
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 idx = 0; idx < 2; ++idx) {
    if (absent(adev, idx)) continue;
    wr(adev, r::mmGRBM_GFX_INDEX, select(idx));
    if (from_rerado(adev)) rmw(adev, r::mmVCE_VCPU_CNTL, 0xffdffffe, 0);
    else rmw(adev, r::mmVCE_VCPU_CNTL, ~1u, 0);
    rmw(adev, r::mmVCE_SOFT_RESET, ~0u, 1);
    // Clears the firmware's ready bit, so the next start waits for a fresh answer and not the
    // previous run's.
    wr(adev, r::mmVCE_STATUS, 0);
  }
  wr(adev, r::mmGRBM_GFX_INDEX, r::GRBM_GFX_INDEX_DEFAULT);
  mutex_unlock(&adev->grbm_idx_mutex);
  return 0;
}

// The status register has one busy bit per instance, so no instance needs selecting. Harvested
// instances are left out of the mask, and with both missing the result is idle.
bool vce_v3_0_is_idle(zeduve_device* adev) {
  u32 mask = 0;
  if (!absent(adev, 0)) mask |= r::SRBM_STATUS2_VCE0_BUSY;
  if (!absent(adev, 1)) mask |= r::SRBM_STATUS2_VCE1_BUSY;
  return !(rd(adev, r::mmSRBM_STATUS2) & mask);
}

namespace {

int vce_v3_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i)
    if (vce_v3_0_is_idle(adev)) return 0;
  return -ETIMEDOUT;
}

// Works on the selected instance, so the caller must hold grbm_idx_mutex and have written the
// index. Bit 16 of the arbiter control is raised for the length of the update and dropped once the
// gating registers agree with each other.
void vce_v3_0_set_vce_sw_clock_gating(zeduve_device* adev, bool gated) {
  rmw(adev, r::mmVCE_RB_ARB_CTRL, ~0u, 1u << 16);
  if (!gated) {
    rmw(adev, r::mmVCE_CLOCK_GATING_B, 0xff10ffff, 0x1ff);
    // Bits 22 to 31 are cleared and bits 12 to 21 set. The gated branch sets the upper ten bits
    // again but leaves the lower field alone.
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING, 0x3fffff, 0x3ff000);
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING_2, ~0x10000u, 2);
    rmw(adev, r::mmVCE_UENC_REG_CLOCK_GATING, ~0u, 0x37f);
    rmw(adev, r::mmVCE_UENC_DMA_DCLK_CTRL, ~0u, 0xf);
  } else {
    rmw(adev, r::mmVCE_CLOCK_GATING_B, ~0x80010u, 0xe70008);
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING, ~0u, 0xffc00000);
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING_2, ~0u, 0x10000);
    rmw(adev, r::mmVCE_UENC_REG_CLOCK_GATING, ~0x3ffu, 0);
    rmw(adev, r::mmVCE_UENC_DMA_DCLK_CTRL, ~0xfu, 0);
  }
  rmw(adev, r::mmVCE_RB_ARB_CTRL, ~(1u << 16), 0);
}

int vce_v3_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  // A chip without the capability flag reports success with no register touched, so callers need
  // not test for support.
  if (!(adev->cg_flags & ZEDUVE_CG_SUPPORT_VCE_MGCG)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < 2; ++i) {
    if (absent(adev, i)) continue;
    wr(adev, r::mmGRBM_GFX_INDEX, select(i));
    // Before ungating, the low twelve bits of both registers are replaced by 0x040; gating leaves
    // these fields as they are.
    if (!gate) {
      rmw(adev, r::mmVCE_CLOCK_GATING_A, ~0xfffu, 0x40);
      rmw(adev, r::mmVCE_UENC_CLOCK_GATING, ~0xfffu, 0x40);
    }
    vce_v3_0_set_vce_sw_clock_gating(adev, gate);
  }
  wr(adev, r::mmGRBM_GFX_INDEX, r::GRBM_GFX_INDEX_DEFAULT);
  mutex_unlock(&adev->grbm_idx_mutex);
  return 0;
}

// The flag is ORed into *flags and nothing is cleared, so the caller must initialise the word.
// When the power status shows the block gated, its registers are not read and the word stays
// unchanged.
void vce_v3_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  mutex_lock(&adev->pm.lock);
  const u32 pg = adev->smc_rreg(adev, adev->flags & ZEDUVE_IS_APU ? r::ixVCE_PG_STATUS_APU : r::ixVCE_PG_STATUS);
  if (pg & 2) {
    DRM_INFO("Cannot get clockgating state when VCE is powergated.\n");
  } else {
    rmw(adev, r::mmGRBM_GFX_INDEX, ~(1u << 4), 0);
    if (rd(adev, r::mmVCE_CLOCK_GATING_A) & (1u << 6)) *flags |= ZEDUVE_CG_SUPPORT_VCE_MGCG;
  }
  mutex_unlock(&adev->pm.lock);
}

int vce_v3_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (state == DOV_PG_STATE_UNGATE) return vce_v3_0_start(adev);
  return vce_v3_0_stop(adev);
}

// Tests bits 3 and 4 of the status of instance 0, then of instance 1 if the first looks fine. A
// hang in one leads to both being reset.
bool vce_v3_0_check_soft_reset(zeduve_device* adev) {
  mutex_lock(&adev->grbm_idx_mutex);
  wr(adev, r::mmGRBM_GFX_INDEX, select(0));
  bool hung = rd(adev, r::mmVCE_STATUS) & 0x18;
  if (!hung) {
    wr(adev, r::mmGRBM_GFX_INDEX, select(1));
    hung = rd(adev, r::mmVCE_STATUS) & 0x18;
  }
  // This saved mask links the reset steps: the pre, reset and post hooks do nothing when it is
  // zero. It is not cleared after the pulse, so the post hook still sees it; the next check
  // overwrites it.
  adev->vce.srbm_soft_reset = hung ? r::SRBM_SOFT_RESET_VCE0 | r::SRBM_SOFT_RESET_VCE1 : 0;
  wr(adev, r::mmGRBM_GFX_INDEX, select(0));
  mutex_unlock(&adev->grbm_idx_mutex);
  return hung;
}

int vce_v3_0_suspend(zeduve_device* adev);
int vce_v3_0_resume(zeduve_device* adev);

int vce_v3_0_pre_soft_reset(zeduve_device* adev) {
  if (!adev->vce.srbm_soft_reset) return 0;
  vdelay(5);
  // The engine is suspended around the reset and resumed by the post hook, so buffer contents and
  // ring setup follow the same path as a system suspend. An error here is passed up.
  return vce_v3_0_suspend(adev);
}

int vce_v3_0_soft_reset(zeduve_device* adev) {
  if (adev->vce.srbm_soft_reset) vce_pulse_srbm(adev, adev->vce.srbm_soft_reset);
  return 0;
}

int vce_v3_0_post_soft_reset(zeduve_device* adev) {
  if (!adev->vce.srbm_soft_reset) return 0;
  vdelay(5);
  return vce_v3_0_resume(adev);
}

int vce_v3_0_set_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  rmw(adev, r::mmVCE_SYS_INT_EN_V3, ~(1u << 3), state == 1 ? 1u << 3 : 0);
  return 0;
}

int vce_v3_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: VCE\n");
  // Bit 3, the one enabled in the interrupt enable register, is written back before the fences are
  // processed. Done afterwards, the write could wipe out an event that arrived in between.
  rmw(adev, r::mmVCE_SYS_INT_STATUS_V3, ~0u, 1u << 3);
  const u32 d = entry->src_data[0];
  if (d < 3) zeduve_fence_process(&adev->vce.rings->ring[d]);
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, d);
  return 0;
}

constexpr zeduve_irq_src_funcs vce_v3_0_irq_funcs = {.set = vce_v3_0_set_interrupt_state,
                                                     .process = vce_v3_0_process_interrupt};

int vce_v3_0_sw_init(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  int ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 167, &vce.rings->irq);
  if (ret) return ret;
  ret = zeduve_vce_sw_init(adev, 0x11a000);
  if (ret) return ret;
  // Must come after zeduve_vce_sw_init, which supplies the firmware version, and before the ring
  // loop. With older firmware the third ring is then neither initialised nor tested.
  if (vce.fw_version < 0x34080300) vce.num_rings = 2;
  ret = zeduve_vce_resume(adev);
  if (ret) return ret;
  for (u32 i = 0; i < vce.num_rings; ++i) {
    zeduve_ring* ring = &vce.rings->ring[i];
    snprintf(ring->name, sizeof ring->name, "vce%d", i);
    ret = zeduve_ring_init(adev, ring, 512, &vce.rings->irq, 0, 1, nullptr);
    if (ret) return ret;
  }
  return zeduve_vce_entity_init(adev);
}

int vce_v3_0_sw_fini(zeduve_device* adev) {
  if (int ret = zeduve_vce_suspend(adev)) return ret;
  return zeduve_vce_sw_fini(adev);
}

// The engine is not started here; this raises the override, requests clocks and tests the rings.
// The ring count may be 2 or 3, depending on the firmware version.
int vce_v3_0_hw_init(zeduve_device* adev) {
  rmw(adev, r::mmVCE_RB_ARB_CTRL, ~0u, 1u << 16);   // clock-gating override on
  if (adev->asic_funcs && adev->asic_funcs->set_vce_clocks) (void)adev->asic_funcs->set_vce_clocks(adev, 10000, 10000);
  for (u32 i = 0; i < adev->vce.num_rings; ++i)
    if (int ret = zeduve_ring_test_helper(&adev->vce.rings->ring[i])) return ret;
  DRM_INFO("VCE initialized successfully.\n");
  return 0;
}

int vce_v3_0_hw_fini(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->vce.idle_work);
  // A busy engine ends the function with the timeout error, before the stop and the gating, so
  // neither is forced on an engine still at work.
  if (int ret = vce_v3_0_wait_for_idle(adev)) return ret;
  (void)vce_v3_0_stop(adev);
  return vce_v3_0_set_clockgating_state(adev, DOV_CG_STATE_GATE);
}

int vce_v3_0_suspend(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->vce.idle_work);
  // Powering down may already have stopped the engine. vce_v3_0_hw_fini then repeats the stop,
  // which writes the same register state again, and also waits for idle and cancels late idle
  // work.
  vce_power_down(adev);
  if (int ret = vce_v3_0_hw_fini(adev)) return ret;
  return zeduve_vce_suspend(adev);
}

int vce_v3_0_resume(zeduve_device* adev) {
  if (int ret = zeduve_vce_resume(adev)) return ret;
  return vce_v3_0_hw_init(adev);
}

constexpr zeduve_ip_funcs vce_v3_0_ip_funcs = {
    .name = "vce_v3_0",
    .early_init = vce_v3_0_early_init,
    .sw_init = vce_v3_0_sw_init,
    .sw_fini = vce_v3_0_sw_fini,
    .hw_init = vce_v3_0_hw_init,
    .hw_fini = vce_v3_0_hw_fini,
    .suspend = vce_v3_0_suspend,
    .resume = vce_v3_0_resume,
    .is_idle = vce_v3_0_is_idle,
    .wait_for_idle = vce_v3_0_wait_for_idle,
    .check_soft_reset = vce_v3_0_check_soft_reset,
    .pre_soft_reset = vce_v3_0_pre_soft_reset,
    .soft_reset = vce_v3_0_soft_reset,
    .post_soft_reset = vce_v3_0_post_soft_reset,
    .set_clockgating_state = vce_v3_0_set_clockgating_state,
    .set_powergating_state = vce_v3_0_set_powergating_state,
    .get_clockgating_state = vce_v3_0_get_clockgating_state,
};

}  // namespace

int vce_v3_0_early_init(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  // Comes first because instance selection depends on it. With both instances missing, -ENOENT is
  // returned before anything is allocated, so there is nothing to free.
  vce.harvest_config = vce_v3_0_get_harvest_config(adev);
  if (vce.harvest_config == 3) return -ENOENT;
  if (int ret = zeduve_vce_rings_alloc(adev)) return ret;
  vce.num_rings = 3;
  const bool vm = from_rerado(adev);
  for (u32 i = 0; i < 3; ++i) {
    // The ring mode is fixed here for the life of the device. The funcs and me values must be set
    // before sw_init initialises the rings.
    vce.rings->ring[i].funcs = vm ? &vce_v3_0_ring_vm_funcs : &vce_v3_0_ring_phys_funcs;
    vce.rings->ring[i].me = i;
  }
  if (vm) DRM_INFO("VCE enabled in VM mode\n");
  else DRM_INFO("VCE enabled in physical mode\n");
  vce.rings->irq.num_types = 1;
  vce.rings->irq.funcs = &vce_v3_0_irq_funcs;
  return 0;
}

// The three versions share one function table; differences between chips are decided at run time
// from the chip type and the harvest mask.
const zeduve_ip_block_version vce_v3_0_ip_block = {DOV_IP_BLOCK_TYPE_VCE, 3, 0, 0, &vce_v3_0_ip_funcs};
const zeduve_ip_block_version vce_v3_1_ip_block = {DOV_IP_BLOCK_TYPE_VCE, 3, 1, 0, &vce_v3_0_ip_funcs};
const zeduve_ip_block_version vce_v3_4_ip_block = {DOV_IP_BLOCK_TYPE_VCE, 3, 4, 0, &vce_v3_0_ip_funcs};

}  // namespace orv

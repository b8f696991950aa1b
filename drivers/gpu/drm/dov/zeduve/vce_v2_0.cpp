// VCE 2.0, the video encoder of the CIK chips: two physical-mode rings, one
// engine instance, the firmware run from the VCPU buffer through the
// engine's cache windows; started and stopped by power gating.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {
namespace r = regs::vce;
// RREG32 and WREG32 are handed no device, so they pick it up from the name adev in scope. A helper
// that uses them must keep a variable of that name.
inline u32 rd(zeduve_device* adev, u32 reg) { return RREG32(reg); }
inline void wr(zeduve_device* adev, u32 reg, u32 v) { WREG32(reg, v); }
// The AND is applied before the OR, so a bit named in both ends up set: (~0u, 1) sets bit 0 and
// (~1u, 0) clears it. The read and the write are separate accesses, so two callers changing the
// same register need outside ordering.
inline void rmw(zeduve_device* adev, u32 reg, u32 and_mask, u32 or_bits) {
  wr(adev, reg, (rd(adev, reg) & and_mask) | or_bits);
}
// Spins for ms steps of 1000 microseconds, so vdelay(100) holds the CPU for about 100 ms and
// vdelay(0) returns at once.
void vdelay(u32 ms) {
  for (u32 i = 0; i < ms; ++i) udelay(1000);
}
}  // namespace

// Waits for bit 1 of the status register, in ten rounds of 100 polls spaced 10 ms apart. A silent
// engine therefore costs about one second per round plus a 20 ms reset pulse, some ten seconds in
// total, before -ETIMEDOUT. Both registers are parameters used as given, with no base added, so
// callers must pass final register numbers.
int vce_firmware_loaded(zeduve_device* adev, u32 status_reg, u32 reset_reg) {
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 100; ++j) {
      if (rd(adev, status_reg) & 2) return 0;
      vdelay(10);
    }
    DRM_ERROR("VCE not responding, trying to reset the ECPU!!!\n");
    // Bit 0 is raised for 10 ms and then released, with another 10 ms before polling resumes. The
    // other reset bits keep their values.
    rmw(adev, reset_reg, ~0u, 1);
    vdelay(10);
    rmw(adev, reset_reg, ~1u, 0);
    vdelay(10);
  }
  return -ETIMEDOUT;
}

void vce_pulse_srbm(zeduve_device* adev, u32 mask) {
  // The current value is merged in so that reset bits of other blocks stay as they were. The same
  // variable later drops just the mask bits.
  u32 v = rd(adev, r::mmSRBM_SOFT_RESET) | mask;
  DRM_INFO("SRBM_SOFT_RESET=0x%08X\n", v);
  // Reading the register back pushes the posted write out to the device, so the 50 microseconds
  // that follow are counted from a reset that has really been applied.
  wr(adev, r::mmSRBM_SOFT_RESET, v);
  (void)rd(adev, r::mmSRBM_SOFT_RESET);
  udelay(50);
  v &= ~mask;
  wr(adev, r::mmSRBM_SOFT_RESET, v);
  (void)rd(adev, r::mmSRBM_SOFT_RESET);
  udelay(50);
}

// With DPM on, the power code takes over the whole job. Otherwise the clocks go to zero, then
// power and clock gating are requested; in the power gating hooks of the VCE blocks GATE means
// stop. Results are dropped because the function has nothing to return.
void vce_power_down(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    zeduve_dpm_enable_vce(adev, false);
    return;
  }
  if (adev->asic_funcs && adev->asic_funcs->set_vce_clocks) (void)adev->asic_funcs->set_vce_clocks(adev, 0, 0);
  (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_GATE);
  (void)zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_CG_STATE_GATE);
}

namespace {

// Zero in me selects the first register set and other values the second. Early init hands out just
// 0 and 1, so this matches the two rings.
u64 vce_v2_0_ring_get_rptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return rd(adev, ring->me == 0 ? r::mmVCE_RB_RPTR : r::mmVCE_RB_RPTR2);
}
u64 vce_v2_0_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return rd(adev, ring->me == 0 ? r::mmVCE_RB_WPTR : r::mmVCE_RB_WPTR2);
}
// Only the low 32 bits reach the register, in keeping with support_64bit_ptrs being false in the
// ring table.
void vce_v2_0_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  wr(adev, ring->me == 0 ? r::mmVCE_RB_WPTR : r::mmVCE_RB_WPTR2, static_cast<u32>(ring->wptr));
}

}  // namespace

bool vce_v2_0_is_idle(zeduve_device* adev) { return !(rd(adev, r::mmSRBM_STATUS2) & r::SRBM_STATUS2_VCE0_BUSY); }

// poll_more bounds the loop by usec_timeout. The loop body adds no delay of its own, and running
// out of polls gives -ETIMEDOUT.
int vce_v2_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i)
    if (vce_v2_0_is_idle(adev)) return 0;
  return -ETIMEDOUT;
}

// Brings the engine up in a fixed order: status bit 0 raised, clocks, memory windows, rings, then
// processor enable and reset. Everything the firmware reads at boot has to be in place before
// reset is released.
int vce_v2_0_start(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  rmw(adev, r::mmVCE_STATUS, ~0u, 1);
  // clock-gating init
  rmw(adev, r::mmVCE_CLOCK_GATING_A, ~0xfffu, 0x40040);
  rmw(adev, r::mmVCE_UENC_CLOCK_GATING, ~0xfffu, 0x40);
  rmw(adev, r::mmVCE_CLOCK_GATING_B, 0xffefffff, 0x10);
  wr(adev, r::mmVCE_CGTT_CLK_OVERRIDE, 7);
  // memory-controller resume
  rmw(adev, r::mmVCE_CLOCK_GATING_A, ~(1u << 16), 0);
  // Keeps bits 0 to 11, 21 and 22, sets bits 12 to 20 and clears the rest.
  rmw(adev, r::mmVCE_UENC_CLOCK_GATING, 0x600fff, 0x1ff000);
  rmw(adev, r::mmVCE_UENC_REG_CLOCK_GATING, ~0u, 0x3f);
  wr(adev, r::mmVCE_CLOCK_GATING_B, 0xf7);
  wr(adev, r::mmVCE_LMI_CTRL, 0x398000);
  rmw(adev, r::mmVCE_LMI_CACHE_CTRL, ~1u, 0);
  wr(adev, r::mmVCE_LMI_SWAP_CNTL, 0);
  wr(adev, r::mmVCE_LMI_SWAP_CNTL1, 0);
  wr(adev, r::mmVCE_LMI_VM_CTRL, 0);
  // The base is given in units of 256 bytes, so a 32-bit register covers a 40-bit address:
  // 0x100000000 becomes 0x1000000. The low eight address bits are lost, so the buffer must be
  // 256-byte aligned.
  wr(adev, r::mmVCE_LMI_VCPU_CACHE_40BIT_BAR, static_cast<u32>(vce.gpu_addr >> 8));
  // The three windows lie back to back: 0x100 + 0x40000 = 0x40100, and 0x40100 + 0x10000 =
  // 0x50100. Their sizes add up to 0xac000, the figure passed to zeduve_vce_sw_init. Resizing one
  // window means moving those after it and changing that figure.
  wr(adev, r::mmVCE_VCPU_CACHE_OFFSET0, 0x100);
  wr(adev, r::mmVCE_VCPU_CACHE_SIZE0, 0x40000);
  wr(adev, r::mmVCE_VCPU_CACHE_OFFSET1, 0x40100);
  wr(adev, r::mmVCE_VCPU_CACHE_SIZE1, 0x10000);
  wr(adev, r::mmVCE_VCPU_CACHE_OFFSET2, 0x50100);
  wr(adev, r::mmVCE_VCPU_CACHE_SIZE2, 0x5c000);
  // Undoes the bit 8 that vce_v2_0_stop sets before it shuts the processor off.
  rmw(adev, r::mmVCE_LMI_CTRL2, ~(1u << 8), 0);
  rmw(adev, r::mmVCE_SYS_INT_EN, ~0u, 1u << 3);
  // rings
  zeduve_ring* ring = &vce.rings->ring[0];
  // Read and write pointers get the same value, so the hardware sees an empty ring. Using the
  // software wptr rather than zero keeps both sides in step after a restart.
  wr(adev, r::mmVCE_RB_RPTR, static_cast<u32>(ring->wptr));
  wr(adev, r::mmVCE_RB_WPTR, static_cast<u32>(ring->wptr));
  wr(adev, r::mmVCE_RB_BASE_LO, static_cast<u32>(ring->gpu_addr));
  wr(adev, r::mmVCE_RB_BASE_HI, static_cast<u32>(ring->gpu_addr >> 32));
  // The size register counts dwords, hence the division: 4096 bytes are written as 1024.
  wr(adev, r::mmVCE_RB_SIZE, ring->ring_size / 4);
  ring = &vce.rings->ring[1];
  wr(adev, r::mmVCE_RB_RPTR2, static_cast<u32>(ring->wptr));
  wr(adev, r::mmVCE_RB_WPTR2, static_cast<u32>(ring->wptr));
  wr(adev, r::mmVCE_RB_BASE_LO2, static_cast<u32>(ring->gpu_addr));
  wr(adev, r::mmVCE_RB_BASE_HI2, static_cast<u32>(ring->gpu_addr >> 32));
  wr(adev, r::mmVCE_RB_SIZE2, ring->ring_size / 4);
  rmw(adev, r::mmVCE_VCPU_CNTL, ~0u, 1);
  // Reset is held for 100 ms with the processor already enabled, and its release lets the firmware
  // run.
  rmw(adev, r::mmVCE_SOFT_RESET, ~0u, 1);
  vdelay(100);
  rmw(adev, r::mmVCE_SOFT_RESET, ~1u, 0);
  const int ret = vce_firmware_loaded(adev, r::mmVCE_STATUS, r::mmVCE_SOFT_RESET);
  // Bit 0 was raised at the top of the function and is dropped here before the result is looked
  // at, so success and failure both leave it clear.
  rmw(adev, r::mmVCE_STATUS, ~1u, 0);
  if (ret) {
    DRM_ERROR("VCE not responding, giving up!!!\n");
    return ret;
  }
  return 0;
}

// Both give-up paths return 0 and leave the engine as it is, so a caller learns of a busy engine
// from the log, not from the result.
int vce_v2_0_stop(zeduve_device* adev) {
  bool clean = false;
  for (int i = 0; i < 10 && !clean; ++i)
    for (int j = 0; j < 100; ++j) {
      // One set bit out of 0x337f is enough. The break leaves just the inner loop; the flag ends
      // the outer one. The longest wait is 1000 polls of 10 ms.
      if (rd(adev, r::mmVCE_LMI_STATUS) & 0x337f) {
        clean = true;
        break;
      }
      vdelay(10);
    }
  if (!clean) {
    DRM_INFO("VCE is not idle \n");
    return 0;
  }
  if (vce_v2_0_wait_for_idle(adev)) {
    DRM_INFO("VCE is busy, Can't set clock gating");
    return 0;
  }
  // Bit 8 is set while the processor still runs, and the loop then gives the memory interface up
  // to 100 ms to show a bit of 0x240. A timeout here does not stop the shutdown.
  rmw(adev, r::mmVCE_LMI_CTRL2, ~0u, 1u << 8);
  for (int i = 0; i < 100; ++i) {
    if (rd(adev, r::mmVCE_LMI_STATUS) & 0x240) break;
    vdelay(1);
  }
  rmw(adev, r::mmVCE_VCPU_CNTL, ~0x80001u, 0);
  rmw(adev, r::mmVCE_SOFT_RESET, ~0u, 1);
  // Zeroing the status also removes bit 1. Left over, it would make vce_firmware_loaded report
  // success at the next start before the firmware had answered.
  wr(adev, r::mmVCE_STATUS, 0);
  return 0;
}

namespace {

// The two branches mirror each other: 0xff18ffff is the complement of 0xe70000, so ungating clears
// what gating set. A change to one mask needs the matching change in the other branch.
void vce_v2_0_set_sw_cg(zeduve_device* adev, bool gated) {
  if (gated) {
    rmw(adev, r::mmVCE_CLOCK_GATING_B, ~0u, 0xe70000);
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING, ~0u, 0xff000000);
    rmw(adev, r::mmVCE_UENC_REG_CLOCK_GATING, ~0x3fcu, 0);
    wr(adev, r::mmVCE_CGTT_CLK_OVERRIDE, 0);
  } else {
    rmw(adev, r::mmVCE_CLOCK_GATING_B, 0xff18ffff, 0xe7);
    rmw(adev, r::mmVCE_UENC_CLOCK_GATING, 0x00ffffff, 0x1fe000);
    rmw(adev, r::mmVCE_UENC_REG_CLOCK_GATING, ~0u, 0x3fc);
  }
}

void vce_v2_0_set_dyn_cg(zeduve_device* adev, bool gated) {
  if (gated) rmw(adev, r::mmVCE_CLOCK_GATING_B, ~0x60006u, 0xe10000);
  else rmw(adev, r::mmVCE_CLOCK_GATING_B, 0xff18fff9, 0xe1);
  // The mask clears bits 13 to 20 and 24 to 31, the two fields that vce_v2_0_set_sw_cg fills, and
  // the write is skipped if they are already clear.
  u32 o = rd(adev, r::mmVCE_UENC_CLOCK_GATING), v = o & 0x00e01fff;
  if (v != o) wr(adev, r::mmVCE_UENC_CLOCK_GATING, v);
  o = rd(adev, r::mmVCE_UENC_REG_CLOCK_GATING);
  v = o & ~0x3fcu;
  if (v != o) wr(adev, r::mmVCE_UENC_REG_CLOCK_GATING, v);
  wr(adev, r::mmVCE_UENC_REG_CLOCK_GATING, 0);
  if (gated) wr(adev, r::mmVCE_CGTT_CLK_OVERRIDE, 0);
}

}  // namespace

// Without ZEDUVE_CG_SUPPORT_VCE_MGCG a request to enable is handled as a disable. In that case the
// override is set to 7 before the gating registers change; the gated branches of both helpers
// write it back to 0.
void vce_v2_0_enable_mgcg(zeduve_device* adev, bool enable, bool sw_cg) {
  const bool on = enable && (adev->cg_flags & ZEDUVE_CG_SUPPORT_VCE_MGCG);
  if (!on) wr(adev, r::mmVCE_CGTT_CLK_OVERRIDE, 7);
  if (sw_cg) vce_v2_0_set_sw_cg(adev, on);
  else vce_v2_0_set_dyn_cg(adev, on);
}

namespace {

int vce_v2_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (state == DOV_CG_STATE_GATE) vce_v2_0_enable_mgcg(adev, true, true);
  else vce_v2_0_enable_mgcg(adev, false, false);
  return 0;
}

// States other than UNGATE take the stop path.
int vce_v2_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (state == DOV_PG_STATE_UNGATE) return vce_v2_0_start(adev);
  return vce_v2_0_stop(adev);
}

int vce_v2_0_set_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  rmw(adev, r::mmVCE_SYS_INT_EN, ~(1u << 3), state == 1 ? 1u << 3 : 0);
  return 0;
}

int vce_v2_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: VCE\n");
  const u32 d = entry->src_data[0];
  // The first payload word names the ring. The bound keeps an unexpected value from indexing past
  // the two rings; such an interrupt is logged and still counts as handled.
  if (d < 2) zeduve_fence_process(&adev->vce.rings->ring[d]);
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, d);
  return 0;
}

constexpr zeduve_irq_src_funcs vce_v2_0_irq_funcs = {.set = vce_v2_0_set_interrupt_state,
                                                     .process = vce_v2_0_process_interrupt};

int vce_v2_0_early_init(zeduve_device* adev) {
  // The rings and the interrupt source live in the object allocated here, so it must exist before
  // the assignments below and before sw_init registers the source.
  if (int ret = zeduve_vce_rings_alloc(adev)) return ret;
  adev->vce.num_rings = 2;
  for (u32 i = 0; i < 2; ++i) {
    adev->vce.rings->ring[i].funcs = &vce_v2_0_ring_funcs;
    adev->vce.rings->ring[i].me = i;
  }
  adev->vce.rings->irq.num_types = 1;
  adev->vce.rings->irq.funcs = &vce_v2_0_irq_funcs;
  return 0;
}

// The ring loop depends on the funcs and me values set in early init. The entity is set up last,
// once both rings exist.
int vce_v2_0_sw_init(zeduve_device* adev) {
  zeduve_vce& vce = adev->vce;
  int ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 167, &vce.rings->irq);
  if (ret) return ret;
  ret = zeduve_vce_sw_init(adev, 0xac000);
  if (ret) return ret;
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

int vce_v2_0_sw_fini(zeduve_device* adev) {
  if (int ret = zeduve_vce_suspend(adev)) return ret;
  return zeduve_vce_sw_fini(adev);
}

// Nothing here calls vce_v2_0_start; the engine is started by power ungating or a soft reset. The
// first ring that fails its test ends the function with that error.
int vce_v2_0_hw_init(zeduve_device* adev) {
  if (adev->asic_funcs && adev->asic_funcs->set_vce_clocks) (void)adev->asic_funcs->set_vce_clocks(adev, 10000, 10000);
  vce_v2_0_enable_mgcg(adev, true, false);
  for (u32 i = 0; i < adev->vce.num_rings; ++i)
    if (int ret = zeduve_ring_test_helper(&adev->vce.rings->ring[i])) return ret;
  DRM_INFO("VCE initialized successfully.\n");
  return 0;
}

int vce_v2_0_hw_fini(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->vce.idle_work);
  return 0;
}

int vce_v2_0_suspend(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->vce.idle_work);
  vce_power_down(adev);
  // Cancelled a second time to catch idle work queued while the engine was being powered down. The
  // sync form also waits for a handler that is already running.
  cancel_delayed_work_sync(&adev->vce.idle_work);
  return zeduve_vce_suspend(adev);
}

int vce_v2_0_resume(zeduve_device* adev) {
  if (int ret = zeduve_vce_resume(adev)) return ret;
  return vce_v2_0_hw_init(adev);
}

int vce_v2_0_soft_reset(zeduve_device* adev) {
  rmw(adev, r::mmSRBM_SOFT_RESET, ~0u, r::SRBM_SOFT_RESET_VCE0);
  vdelay(5);
  return vce_v2_0_start(adev);
}

constexpr zeduve_ip_funcs vce_v2_0_ip_funcs = {
    .name = "vce_v2_0",
    .early_init = vce_v2_0_early_init,
    .sw_init = vce_v2_0_sw_init,
    .sw_fini = vce_v2_0_sw_fini,
    .hw_init = vce_v2_0_hw_init,
    .hw_fini = vce_v2_0_hw_fini,
    .suspend = vce_v2_0_suspend,
    .resume = vce_v2_0_resume,
    .is_idle = vce_v2_0_is_idle,
    .wait_for_idle = vce_v2_0_wait_for_idle,
    .soft_reset = vce_v2_0_soft_reset,
    .set_clockgating_state = vce_v2_0_set_clockgating_state,
    .set_powergating_state = vce_v2_0_set_powergating_state,
};

}  // namespace

// An align_mask of 0xf pads submissions to multiples of 16 dwords with the nop. The rings run in
// physical mode, so there is no VM flush hook and the plain command parser is used.
const zeduve_ring_funcs vce_v2_0_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_VCE,
    .align_mask = 0xf,
    .nop = VCE_CMD_NO_OP,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = vce_v2_0_ring_get_rptr,
    .get_wptr = vce_v2_0_ring_get_wptr,
    .set_wptr = vce_v2_0_ring_set_wptr,
    .parse_cs = zeduve_vce_ring_parse_cs,
    .emit_frame_size = 6,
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

const zeduve_ip_block_version vce_v2_0_ip_block = {DOV_IP_BLOCK_TYPE_VCE, 2, 0, 0, &vce_v2_0_ip_funcs};

}  // namespace orv

// JPEG 2.5/2.6: the fuse check of the two instances, their rings and
// interrupt sources, the start and stop programs (no power-gating state
// machine) and the per-instance clock gating.
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_5.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn2_5.h"
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

// Interrupt source number that sw_init registers for both instances; the handler passes on entries
// carrying this number and logs the rest.
constexpr u32 kSrcJpeg = 153;

// Turns a register offset into the absolute register number of one instance by adding that
// instance's segment base. The callers below use segment 1 for the power status and harvesting
// registers and segment 0 for the others, so a register moved to the wrong segment addresses
// something else entirely.
u32 R(zeduve_device* adev, u32 inst, u32 seg, u32 off) { return adev->reg_offset[UVD_HWIP][inst][seg] + off; }

// The block accessor (RLC virtual-function hooks when offered) and the plain one.
u32 rd(zeduve_device* adev, u32 reg) {
  u32 v = 0;
  // The hook reports whether it took the access. When it declines, or on a device that is no
  // virtual function, control falls through to the direct register read.
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}
void wr(zeduve_device* adev, u32 reg, u32 v) {
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, v, 0);
}
// Keeps the bits in and_mask, then sets those in or_value: masks ~1u and 0 clear bit 0, ~0u and 2
// set bit 1. Read and write are separate accesses, so a concurrent writer of the same register
// could be overwritten.
void rmw(zeduve_device* adev, u32 reg, u32 and_mask, u32 or_value) { wr(adev, reg, (rd(adev, reg) & and_mask) | or_value); }
// Same arithmetic as rmw, but it bypasses the RLC hooks even on a virtual function.
void plain_rmw(zeduve_device* adev, u32 reg, u32 and_mask, u32 or_value) {
  zeduve_device_wreg(adev, reg, (zeduve_device_rreg(adev, reg, 0) & and_mask) | or_value, 0);
}

// Gate for the per-instance loops. An instance counts when its index is below both limits and its
// harvest bit is clear, so with harvest_config 2 instance 0 passes and instance 1 is skipped.
// early_init must have set num_jpeg_inst and harvest_config first.
bool present(const zeduve_device* adev, u32 i) {
  return i < adev->jpeg.num_jpeg_inst && i < ZEDUVE_MAX_JPEG_INSTANCES && !(adev->jpeg.harvest_config & (1u << i));
}

// Instances sit eight doorbells apart, at the second slot of their range: with a base of 100,
// instance 0 gets 201 and instance 1 gets 209. hw_init computes the start of the range with the
// same formula less the 1, so change both together.
u32 ring_doorbell(zeduve_device* adev, u32 i) { return 2 * zeduve_vcn_doorbell_base(adev) + 1 + 8 * i; }

}  // namespace

// --- ring pointers ---------------------------------------------------------------------------

u64 jpeg_v2_5_dec_ring_get_rptr(zeduve_ring* ring) {
  return rd(ring->adev, R(ring->adev, ring->me, 0, jpeg2_mmUVD_JRBC_RB_RPTR));
}

u64 jpeg_v2_5_dec_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With a doorbell the current value lives in the write-back slot that set_wptr fills; the
  // register is read only for a ring without one.
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return rd(adev, R(adev, ring->me, 0, jpeg2_mmUVD_JRBC_RB_WPTR));
}

void jpeg_v2_5_dec_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    // The slot is updated before the doorbell rings, so get_wptr already reports the new position
    // by then. Both take just the low 32 bits of the 64-bit wptr.
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, static_cast<u32>(ring->wptr));
  } else {
    wr(adev, R(adev, ring->me, 0, jpeg2_mmUVD_JRBC_RB_WPTR), static_cast<u32>(ring->wptr));
  }
}

// The JPEG 2.x ring kind with this version's pointers; 2.5 and 2.6 differ
// only in the multimedia hub.
#define JPEG25_DEC_RING(hub)                                                 \
  {                                                                          \
    .type = ZEDUVE_RING_TYPE_VCN_JPEG,                                       \
    .align_mask = 0xf,                                                       \
    .nop = 0,                                                                \
    .vmhub = hub,                                                            \
    .get_rptr = jpeg_v2_5_dec_ring_get_rptr,                                 \
    .get_wptr = jpeg_v2_5_dec_ring_get_wptr,                                 \
    .set_wptr = jpeg_v2_5_dec_ring_set_wptr,                                 \
    .emit_frame_size = 128,                                                  \
    .emit_ib_size = 22,                                                      \
    .emit_ib = jpeg_v2_0_dec_ring_emit_ib,                                   \
    .emit_fence = jpeg_v2_0_dec_ring_emit_fence,                             \
    .emit_vm_flush = jpeg_v2_0_dec_ring_emit_vm_flush,                       \
    .test_ring = zeduve_jpeg_dec_ring_test_ring,                             \
    .test_ib = zeduve_jpeg_dec_ring_test_ib,                                 \
    .insert_nop = jpeg_v2_0_dec_ring_nop,                                    \
    .insert_start = jpeg_v2_0_dec_ring_insert_start,                         \
    .insert_end = jpeg_v2_0_dec_ring_insert_end,                             \
    .pad_ib = zeduve_ring_generic_pad_ib,                                    \
    .begin_use = zeduve_jpeg_ring_begin_use,                                 \
    .end_use = zeduve_jpeg_ring_end_use,                                     \
    .emit_wreg = jpeg_v2_0_dec_ring_emit_wreg,                               \
    .emit_reg_wait = jpeg_v2_0_dec_ring_emit_reg_wait,                       \
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,   \
  }

// The header's extern declaration gives this constexpr table external linkage; without it a
// namespace-scope constant would be private to this translation unit.
constexpr zeduve_ring_funcs jpeg_v2_5_dec_ring_vm_funcs = JPEG25_DEC_RING(1);
constexpr zeduve_ring_funcs jpeg_v2_6_dec_ring_vm_funcs = JPEG25_DEC_RING(2);
#undef JPEG25_DEC_RING

// --- interrupts ------------------------------------------------------------------------------

int jpeg_v2_5_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  u32 ip;
  // sw_init registers each instance under its own entry of this same array, so the client id alone
  // tells which instance raised the trap. An unknown client is logged and dropped before ip is
  // used as an index.
  if (entry->client_id == vcn25_irq_client[0]) {
    ip = 0;
  } else if (entry->client_id == vcn25_irq_client[1]) {
    ip = 1;
  } else {
    DRM_ERROR("Unhandled client id: %d\n", entry->client_id);
    return 0;
  }
  DRM_DEBUG("IH: JPEG TRAP\n");
  // Only the ring of the instance that trapped has its fences processed. An unexpected source is
  // logged, and the handler still returns 0.
  if (entry->src_id == kSrcJpeg) zeduve_fence_process(adev->jpeg.inst[ip].ring_dec());
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
  return 0;
}

namespace {

// Accepts a request and touches no register; jpeg_v2_5_start sets the bit in JPEG_SYS_INT_EN
// itself.
int jpeg_v2_5_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

constexpr zeduve_irq_src_funcs jpeg_v2_5_irq_funcs = {.set = jpeg_v2_5_set_interrupt_state,
                                                      .process = jpeg_v2_5_process_interrupt};

// Releases gating in three steps: set control bits, clear the gate bits, then clear control bits
// 16, 17, 19 and 20. The control value ORed in is 0x83 when the MGCG flag is set and 0x82
// otherwise.
void jpeg_v2_5_disable_clock_gating(zeduve_device* adev, u32 i) {
  const u32 ctrl = R(adev, i, 0, jpeg2_mmJPEG_CGC_CTRL);
  rmw(adev, ctrl, ~0u, 0x82 | (adev->cg_flags & DOV_CG_SUPPORT_JPEG_MGCG ? 1 : 0));
  // Mask 0x1B covers bits 0, 1, 3 and 4. Bit 2, which enable_clock_gating sets as part of 0x1F, is
  // left as it was.
  rmw(adev, R(adev, i, 0, jpeg2_mmJPEG_CGC_GATE), ~0x1Bu, 0);
  rmw(adev, ctrl, 0xFFE4FFFF, 0);
}

void jpeg_v2_5_enable_clock_gating(zeduve_device* adev, u32 i) {
  rmw(adev, R(adev, i, 0, jpeg2_mmJPEG_CGC_GATE), ~0u, 0x1F);
}

// Brings up each present instance in turn: power status, clocks, address configuration, interrupt
// enable, then the ring. The ring's gpu_addr and ring_size must already be valid, so sw_init has
// to run before the first start.
void jpeg_v2_5_start(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_MAX_JPEG_INSTANCES; ++i) {
    if (!present(adev, i)) continue;
    zeduve_ring* ring = adev->jpeg.inst[i].ring_dec();
    // Clears the bit that stop sets last; start undoes stop's steps in reverse order, power status
    // first and JMI_CNTL after the clocks.
    plain_rmw(adev, R(adev, i, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~1u, 0);
    jpeg_v2_5_disable_clock_gating(adev, i);
    wr(adev, R(adev, i, 0, jpeg2_mmJPEG_DEC_GFX8_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
    wr(adev, R(adev, i, 0, jpeg2_mmJPEG_DEC_GFX10_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
    plain_rmw(adev, R(adev, i, 0, jpeg2_mmUVD_JMI_CNTL), ~1u, 0);
    plain_rmw(adev, R(adev, i, 0, jpeg2_mmJPEG_SYS_INT_EN), ~0u, 2);
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_VMID), 0);
    // Control holds 3 while the base address and both pointers are written, and drops to 2 only
    // afterwards, clearing bit 0. Keep the base and pointer writes between the two control writes.
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 3);
    // The 64-bit ring address is split over two registers: 0x1_2345_6000 gives 0x23456000 low and
    // 1 high.
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_BAR_LOW), static_cast<u32>(ring->gpu_addr));
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_BAR_HIGH), static_cast<u32>(ring->gpu_addr >> 32));
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_RPTR), 0);
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_WPTR), 0);
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2);
    // The size is programmed in units of four bytes, so a ring_size of 4096 is written as 1024.
    wr(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_SIZE), ring->ring_size / 4);
    // Reading the register back aligns the software write pointer with the position the hardware
    // was just reset to.
    ring->wptr = rd(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_RB_WPTR));
  }
}

// Shuts down every present instance: set JMI_CNTL bit 0, gate the clocks, then set power status
// bit 0. There is no idle check here, and nothing can fail.
void jpeg_v2_5_stop(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_MAX_JPEG_INSTANCES; ++i) {
    if (!present(adev, i)) continue;
    plain_rmw(adev, R(adev, i, 0, jpeg2_mmUVD_JMI_CNTL), ~0u, 1);
    jpeg_v2_5_enable_clock_gating(adev, i);
    plain_rmw(adev, R(adev, i, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~0u, 1);
  }
}

}  // namespace

// --- IP block ----------------------------------------------------------------------------------

int jpeg_v2_5_early_init(zeduve_device* adev) {
  zeduve_jpeg& jpeg = adev->jpeg;
  // Set before the loops because present() refuses any index at or above this count.
  jpeg.num_jpeg_inst = 2;
  jpeg.harvest_config = 0;
  for (u32 i = 0; i < 2; ++i)
    if (rd(adev, R(adev, i, 1, jpeg2_mmCC_UVD_HARVESTING)) & 2) jpeg.harvest_config |= 1u << i;
  // Value 3 means both harvest bits are set, so there is no instance to drive and the block
  // reports itself absent.
  if (jpeg.harvest_config == 3) return -ENOENT;
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    // Placement new rebuilds the ring in its existing storage with all members value-initialized,
    // so everything not assigned here or in sw_init starts from zero. It wipes a live ring, so it
    // belongs in early_init alone.
    zeduve_ring* ring = new (jpeg.inst[i].ring_dec()) zeduve_ring{};
    ring->funcs = adev->asic_type == CHIP_VOVUDARU ? &jpeg_v2_5_dec_ring_vm_funcs : &jpeg_v2_6_dec_ring_vm_funcs;
    // The pointer accessors use me as the instance index when they form register numbers; a wrong
    // value would move the other instance's ring.
    ring->me = i;
    DRM_INFO("JPEG(%d) JPEG decode is enabled in VM mode\n", i);
  }
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    jpeg.inst[i].irq.num_types = 1;
    jpeg.inst[i].irq.funcs = &jpeg_v2_5_irq_funcs;
  }
  return 0;
}

int jpeg_v2_5_sw_init(zeduve_device* adev) {
  zeduve_jpeg& jpeg = adev->jpeg;
  int r;
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    // Registered under the per-instance client id that process_interrupt later matches.
    r = zeduve_irq_add(adev, vcn25_irq_client[i], kSrcJpeg, &jpeg.inst[i].irq);
    if (r) return r;
  }
  r = zeduve_jpeg_sw_init(adev);
  if (r) return r;
  r = zeduve_jpeg_resume(adev);
  if (r) return r;
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    zeduve_ring* ring = jpeg.inst[i].ring_dec();
    // The doorbell fields are filled in before zeduve_ring_init, and they make the pointer
    // accessors use the write-back slot from then on.
    ring->use_doorbell = true;
    ring->doorbell_index = ring_doorbell(adev, i);
    snprintf(ring->name, sizeof(ring->name), "jpeg_dec_%d", i);
    r = zeduve_ring_init(adev, ring, 512, &jpeg.inst[i].irq, 0, 1, nullptr);
    if (r) return r;
    jpeg.internal.jpeg_pitch = jpeg2_internal_JPEG_PITCH;
    jpeg.inst[i].external.jpeg_pitch = R(adev, i, 0, jpeg2_mmUVD_JPEG_PITCH);
  }
  return 0;
}

// Suspends the shared JPEG state first; if that fails, the teardown is not run and the error is
// returned.
int jpeg_v2_5_sw_fini(zeduve_device* adev) {
  const int r = zeduve_jpeg_suspend(adev);
  if (r) return r;
  return zeduve_jpeg_sw_fini(adev);
}

int jpeg_v2_5_hw_init(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    zeduve_ring* ring = adev->jpeg.inst[i].ring_dec();
    // The doorbell range is opened before the ring test, since set_wptr publishes new work through
    // that doorbell. The hook is optional and is skipped when the nbio table lacks it.
    if (adev->nbio.funcs && adev->nbio.funcs->vcn_doorbell_range)
      adev->nbio.funcs->vcn_doorbell_range(adev, ring->use_doorbell,
                                           static_cast<int>(2 * zeduve_vcn_doorbell_base(adev) + 8 * i),
                                           static_cast<int>(i));
    const int r = zeduve_ring_test_helper(ring);
    if (r) return r;
  }
  DRM_INFO("JPEG decode initialized successfully.\n");
  return 0;
}

int jpeg_v2_5_hw_fini(zeduve_device* adev) {
  // As on JPEG 2.0: the block's own idle work must not gate it once it is
  // down, and the VCN block's work is cancelled only when that block set it up.
  cancel_delayed_work_sync(&adev->jpeg.idle_work);
  if (adev->vcn.idle_work.work.func) cancel_delayed_work_sync(&adev->vcn.idle_work);
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    // cur_state is one value for both instances, and the gate request stops every present one. So
    // the first instance with a non-zero status shuts down both, and the next pass ends at the
    // cur_state test without reading a register.
    if (adev->jpeg.cur_state != DOV_PG_STATE_GATE && rd(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_STATUS)))
      (void)jpeg_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE);
  }
  return 0;
}

int jpeg_v2_5_suspend(zeduve_device* adev) {
  const int r = jpeg_v2_5_hw_fini(adev);
  if (r) return r;
  return zeduve_jpeg_suspend(adev);
}

// Mirror of suspend: the shared state is restored before hw_init tests the rings.
int jpeg_v2_5_resume(zeduve_device* adev) {
  const int r = zeduve_jpeg_resume(adev);
  if (r) return r;
  return jpeg_v2_5_hw_init(adev);
}

// True only when bit 0 of the status register is set on every present instance; a fused-off
// instance is never read and cannot hold the result at false.
bool jpeg_v2_5_is_idle(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i)
    if (present(adev, i) && !(rd(adev, R(adev, i, 0, jpeg2_mmUVD_JRBC_STATUS)) & 1)) return false;
  return true;
}

int jpeg_v2_5_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    // Waits for the same bit that is_idle tests, value 1 under mask 1, one instance after another.
    // The first failure ends the wait.
    const int r = soc15_wait_on_rreg(adev, i, R(adev, i, 0, jpeg2_mmUVD_JRBC_STATUS), "mmUVD_JRBC_STATUS", 1, 1);
    if (r) return r;
  }
  return 0;
}

int jpeg_v2_5_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  for (u32 i = 0; i < 2; ++i) {
    if (!present(adev, i)) continue;
    if (state == DOV_CG_STATE_GATE) {
      // The test covers both instances, so work on one also blocks gating of the other. It is
      // repeated on each pass, and -EBUSY on the second leaves the first already gated.
      if (!jpeg_v2_5_is_idle(adev)) return -EBUSY;
      jpeg_v2_5_enable_clock_gating(adev, i);
    } else {
      jpeg_v2_5_disable_clock_gating(adev, i);
    }
  }
  return 0;
}

int jpeg_v2_5_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  // Repeated requests stop here, so a running ring is not reset by a second start. Both programs
  // loop over the instances themselves, so one call changes the whole block.
  if (static_cast<u32>(state) == adev->jpeg.cur_state) return 0;
  if (state == DOV_PG_STATE_GATE) jpeg_v2_5_stop(adev);
  else jpeg_v2_5_start(adev);
  adev->jpeg.cur_state = state;
  return 0;
}

namespace {
// The 2.5 and 2.6 tables hold the same functions and differ only in name; the difference in
// hardware is picked by asic_type in early_init.
constexpr zeduve_ip_funcs jpeg_v2_5_ip_funcs = {
    .name = "jpeg_v2_5",
    .early_init = jpeg_v2_5_early_init,
    .sw_init = jpeg_v2_5_sw_init,
    .sw_fini = jpeg_v2_5_sw_fini,
    .hw_init = jpeg_v2_5_hw_init,
    .hw_fini = jpeg_v2_5_hw_fini,
    .suspend = jpeg_v2_5_suspend,
    .resume = jpeg_v2_5_resume,
    .is_idle = jpeg_v2_5_is_idle,
    .wait_for_idle = jpeg_v2_5_wait_for_idle,
    .set_clockgating_state = jpeg_v2_5_set_clockgating_state,
    .set_powergating_state = jpeg_v2_5_set_powergating_state,
};
constexpr zeduve_ip_funcs jpeg_v2_6_ip_funcs = {
    .name = "jpeg_v2_6",
    .early_init = jpeg_v2_5_early_init,
    .sw_init = jpeg_v2_5_sw_init,
    .sw_fini = jpeg_v2_5_sw_fini,
    .hw_init = jpeg_v2_5_hw_init,
    .hw_fini = jpeg_v2_5_hw_fini,
    .suspend = jpeg_v2_5_suspend,
    .resume = jpeg_v2_5_resume,
    .is_idle = jpeg_v2_5_is_idle,
    .wait_for_idle = jpeg_v2_5_wait_for_idle,
    .set_clockgating_state = jpeg_v2_5_set_clockgating_state,
    .set_powergating_state = jpeg_v2_5_set_powergating_state,
};
}  // namespace

constexpr zeduve_ip_block_version jpeg_v2_5_ip_block = {DOV_IP_BLOCK_TYPE_JPEG, 2, 5, 0, &jpeg_v2_5_ip_funcs};
constexpr zeduve_ip_block_version jpeg_v2_6_ip_block = {DOV_IP_BLOCK_TYPE_JPEG, 2, 6, 0, &jpeg_v2_6_ip_funcs};

}  // namespace orv

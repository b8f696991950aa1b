// UVD 5.0, the video decoder of VIVUR: the legacy ring family with 64-bit
// addresses for the VCPU buffer, the ring and the IBs, its own start and
// stop sequences and clock gating.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {
namespace r = regs::uvd;
inline u32 rd(zeduve_device* adev, u32 off) { return RREG32(r::legacy(off)); }
inline void wr(zeduve_device* adev, u32 off, u32 v) { WREG32(r::legacy(off), v); }
// The read and the write are two separate register accesses, so two paths changing the same
// register at once could lose one of the updates.
inline void set_bits(zeduve_device* adev, u32 off, u32 bits) { wr(adev, off, rd(adev, off) | bits); }
inline void clear_bits(zeduve_device* adev, u32 off, u32 bits) { wr(adev, off, rd(adev, off) & ~bits); }

// Costs two ring words, a header naming the register and then its value. The size fields in the
// ring table are counted in these words.
void pkt(zeduve_ring* ring, u32 off, u32 v) {
  zeduve_ring_write(ring, uvd_pkt(off));
  zeduve_ring_write(ring, v);
}

// Both address halves go out before the size, and the job and flags arguments are ignored. Three
// packets of two words make the 6 declared as emit_ib_size; adding a packet means raising that
// number too.
void uvd_v5_0_ring_emit_ib(zeduve_ring* ring, zeduve_job*, zeduve_ib* ib, u32) {
  pkt(ring, r::LMI_RBC_IB_64BIT_BAR_LOW, static_cast<u32>(ib->gpu_addr));
  pkt(ring, r::LMI_RBC_IB_64BIT_BAR_HIGH, static_cast<u32>(ib->gpu_addr >> 32));
  pkt(ring, r::RBC_IB_SIZE, ib->length_dw);
}

void uvd_v5_0_enable_clock_gating(zeduve_device* adev, bool on) {
  if (on) {
    // The two masks differ only in bit 18 (0x40000), which is gated only when powergating is
    // supported.
    u32 v = rd(adev, r::CGC_GATE) | (adev->pg_flags & ZEDUVE_PG_SUPPORT_UVD ? 0x1FFFB7 : 0x1BFFB7);
    // Bit 3 is cleared after the OR because the value read back may already hold it. If the
    // register held 0x8, the OR with 0x1FFFB7 gives 0x1FFFBF and the final write is 0x1FFFB7.
    wr(adev, r::CGC_GATE, v & ~(1u << 3));
    set_bits(adev, r::SUVD_CGC_GATE, 0x1F);
  } else {
    wr(adev, r::CGC_GATE, 0);
    wr(adev, r::SUVD_CGC_GATE, 0);
  }
}

void uvd_v5_0_set_sw_clock_gating(zeduve_device* adev) {
  // Keeps the two lowest bits and ORs in 0x105, so bit 0, the one uvd_v5_0_get_clockgating_state
  // tests, ends up set.
  wr(adev, r::CGC_CTRL, (rd(adev, r::CGC_CTRL) & 3) | 0x105);
  clear_bits(adev, r::SUVD_CGC_CTRL, 0x1F);
}

}  // namespace

// Lays out three back-to-back windows in the one buffer of instance 0: firmware, heap, then stack
// plus session handles. Offsets are written in units of 8 bytes and sizes in bytes, so an offset
// of 0x1000 is written as 0x200. The firmware must be loaded and the buffer allocated before this
// runs, since both are dereferenced unchecked.
void uvd_v5_0_mc_resume(zeduve_device* adev) {
  const zeduve_uvd& uvd = adev->uvd;
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(uvd.fw->data);
  const u64 gpu = uvd.inst[0].gpu_addr;
  const u32 f = zeduve_uvd_fw_region(hdr->ucode_size_bytes);
  wr(adev, r::LMI_VCPU_CACHE_64BIT_BAR_LOW, static_cast<u32>(gpu));
  wr(adev, r::LMI_VCPU_CACHE_64BIT_BAR_HIGH, static_cast<u32>(gpu >> 32));
  wr(adev, r::VCPU_CACHE_OFFSET0, ZEDUVE_UVD_FIRMWARE_OFFSET >> 3);
  // The region size f is measured from the start of the buffer, so the leading offset is
  // subtracted and window 0 ends exactly where window 1 begins.
  wr(adev, r::VCPU_CACHE_SIZE0, f - ZEDUVE_UVD_FIRMWARE_OFFSET);
  wr(adev, r::VCPU_CACHE_OFFSET1, f >> 3);
  wr(adev, r::VCPU_CACHE_SIZE1, ZEDUVE_UVD_HEAP_SIZE);
  wr(adev, r::VCPU_CACHE_OFFSET2, (f + ZEDUVE_UVD_HEAP_SIZE) >> 3);
  // Grows with max_handles, so the buffer must have been allocated for the same handle count.
  wr(adev, r::VCPU_CACHE_SIZE2, ZEDUVE_UVD_STACK_SIZE + ZEDUVE_UVD_HANDLE_SIZE * uvd.max_handles);
  wr(adev, r::UDEC_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  wr(adev, r::UDEC_DB_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  wr(adev, r::UDEC_DBW_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
}

// The start of 5.0; 6.x adds the handle count for the firmware and its
// encode rings through `more` (run after the decode ring is set up).
int uvd_v5_0_start_with(zeduve_device* adev, void (*after_windows)(zeduve_device*),
                        void (*after_ring)(zeduve_device*)) {
  zeduve_ring* ring = &adev->uvd.inst[0].ring;
  clear_bits(adev, r::POWER_STATUS, 1u << 2);
  uvd_v5_0_mc_resume(adev);
  if (after_windows) after_windows(adev);
  clear_bits(adev, r::MASTINT_EN, 1u << 1);
  // Set here and cleared once VCPU_CNTL is written, so this bit brackets the whole reset;
  // uvd_v5_0_stop brackets its own reset in the same way.
  set_bits(adev, r::LMI_CTRL2, 1u << 8);
  uvd_mdelay(1);
  wr(adev, r::SOFT_RESET, 0x20EF);
  uvd_mdelay(5);
  // Also releases the system-level reset that uvd_v5_0_soft_reset leaves asserted, so that path
  // depends on this line to finish.
  WREG32(r::mmSRBM_SOFT_RESET, RREG32(r::mmSRBM_SOFT_RESET) & ~r::SRBM_SOFT_RESET_UVD);
  uvd_mdelay(5);
  wr(adev, r::LMI_CTRL, 0x302340);
  wr(adev, r::LMI_SWAP_CNTL, 0);
  wr(adev, r::MP_SWAP_CNTL, 0);
  wr(adev, r::MPC_SET_MUXA0, 0x040C2040);
  wr(adev, r::MPC_SET_MUXA1, 0);
  wr(adev, r::MPC_SET_MUXB0, 0x040C2040);
  wr(adev, r::MPC_SET_MUXB1, 0);
  wr(adev, r::MPC_SET_ALU, 0);
  wr(adev, r::MPC_SET_MUX, 0x88);
  wr(adev, r::SOFT_RESET, 8);
  uvd_mdelay(5);
  wr(adev, r::VCPU_CNTL, 0x200);
  clear_bits(adev, r::LMI_CTRL2, 1u << 8);
  wr(adev, r::SOFT_RESET, 0);
  uvd_mdelay(10);
  if (uvd_v4_2_boot_vcpu(adev)) return -1;
  // Enables bits 1 and 2, undoing the masking of bit 1 above, now that the VCPU has booted.
  set_bits(adev, r::MASTINT_EN, 3u << 1);
  clear_bits(adev, r::STATUS, 1u << 2);
  // The constant has bit 16 set. It stays set while the ring base and pointers are written and is
  // cleared as the last step of the ring setup.
  wr(adev, r::RBC_RB_CNTL, 0x11010100 | uvd_rb_bufsz(ring->ring_size));
  wr(adev, r::RBC_RB_WPTR_CNTL, 0);
  wr(adev, r::RBC_RB_RPTR_ADDR, static_cast<u32>(ring->gpu_addr >> 32) >> 2);
  wr(adev, r::LMI_RBC_RB_64BIT_BAR_LOW, static_cast<u32>(ring->gpu_addr));
  wr(adev, r::LMI_RBC_RB_64BIT_BAR_HIGH, static_cast<u32>(ring->gpu_addr >> 32));
  wr(adev, r::RBC_RB_RPTR, 0);
  // The write pointer is taken from the read pointer just reset, so both agree and the ring starts
  // empty; commands left from before a stop are not replayed.
  ring->wptr = rd(adev, r::RBC_RB_RPTR);
  wr(adev, r::RBC_RB_WPTR, static_cast<u32>(ring->wptr));
  clear_bits(adev, r::RBC_RB_CNTL, 1u << 16);
  if (after_ring) after_ring(adev);
  return 0;
}

int uvd_v5_0_start(zeduve_device* adev) { return uvd_v5_0_start_with(adev, nullptr, nullptr); }

// Disables the ring first, then resets the block and turns the VCPU off. The final zero in STATUS
// is what lets a later hw_fini see that the block is already stopped.
void uvd_v5_0_stop(zeduve_device* adev) {
  wr(adev, r::RBC_RB_CNTL, 0x11010101);
  set_bits(adev, r::LMI_CTRL2, 1u << 8);
  uvd_mdelay(1);
  wr(adev, r::SOFT_RESET, 8);
  uvd_mdelay(5);
  wr(adev, r::VCPU_CNTL, 0);
  clear_bits(adev, r::LMI_CTRL2, 1u << 8);
  wr(adev, r::STATUS, 0);
}

int uvd_v5_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (state == DOV_CG_STATE_GATE) {
    // Gating waits for the block to go idle. On failure it returns -EBUSY before any gating
    // register has been written; ungating needs no such wait.
    if (uvd_v4_2_wait_for_idle(adev)) return -EBUSY;
    uvd_v5_0_enable_clock_gating(adev, true);
  } else {
    uvd_v5_0_enable_clock_gating(adev, false);
  }
  uvd_v5_0_set_sw_clock_gating(adev);
  return 0;
}

void uvd_v5_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  mutex_lock(&adev->pm.lock);
  // The power state is asked of the SMC before any UVD register is read. When the block is
  // powergated, flags is left as the caller passed it.
  if (adev->smc_rreg(adev, r::ixCURRENT_PG_STATUS) & r::CURRENT_PG_STATUS_UVD) {
    DRM_INFO("Cannot get clockgating state when UVD is powergated.\n");
  } else if (rd(adev, r::CGC_CTRL) & 1) {
    *flags |= ZEDUVE_CG_SUPPORT_UVD_MGCG;
  }
  mutex_unlock(&adev->pm.lock);
}

namespace {

int uvd_v5_0_early_init(zeduve_device* adev) {
  // Must come first, as the lines below write into inst[0].
  if (int ret = zeduve_uvd_inst_alloc(adev)) return ret;
  adev->uvd.num_uvd_inst = 1;
  adev->uvd.inst[0].ring.funcs = &uvd_v5_0_ring_funcs;
  adev->uvd.inst[0].irq.num_types = 1;
  adev->uvd.inst[0].irq.funcs = &uvd_v4_2_irq_funcs;
  return 0;
}

int uvd_v5_0_sw_init(zeduve_device* adev) {
  if (int ret = uvd_v4_2_sw_init_rings(adev)) return ret;
  return zeduve_uvd_entity_init(adev);
}

int uvd_v5_0_sw_fini(zeduve_device* adev) {
  // If the suspend fails, the teardown stops here and the software state stays allocated.
  if (int ret = zeduve_uvd_suspend(adev)) return ret;
  return zeduve_uvd_sw_fini(adev);
}

// Clocks are raised and gating is lifted before the rings are brought up. The results of both
// steps are dropped, so only the ring setup decides whether this succeeds.
int uvd_v5_0_hw_init(zeduve_device* adev) {
  if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 10000, 10000);
  (void)uvd_v5_0_set_clockgating_state(adev, DOV_CG_STATE_UNGATE);
  uvd_v4_2_enable_mgcg(adev, 0xFFF);
  return uvd_v4_2_hw_init_rings(adev);
}

int uvd_v5_0_hw_fini(zeduve_device* adev) {
  // Waits for a running idle handler as well as cancelling a pending one, so it cannot touch the
  // block while it is being stopped.
  cancel_delayed_work_sync(&adev->uvd.idle_work);
  if (rd(adev, r::STATUS) != 0) uvd_v5_0_stop(adev);
  return 0;
}

int uvd_v5_0_suspend(zeduve_device* adev) {
  uvd_v4_2_power_down(adev);
  if (int ret = uvd_v5_0_hw_fini(adev)) return ret;
  return zeduve_uvd_suspend(adev);
}

int uvd_v5_0_resume(zeduve_device* adev) {
  // Memory contents are restored before the hardware init, the reverse of the order in suspend.
  if (int ret = zeduve_uvd_resume(adev)) return ret;
  return uvd_v5_0_hw_init(adev);
}

// Asserts the system-level reset with the block already stopped. The start sequence clears that
// bit again, so no explicit release is needed here.
int uvd_v5_0_soft_reset(zeduve_device* adev) {
  uvd_v5_0_stop(adev);
  WREG32(r::mmSRBM_SOFT_RESET, RREG32(r::mmSRBM_SOFT_RESET) | r::SRBM_SOFT_RESET_UVD);
  uvd_mdelay(5);
  return uvd_v5_0_start(adev);
}

// Power state maps directly onto the start and stop sequences, so ungating can fail with the error
// of the start.
int uvd_v5_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (state == DOV_PG_STATE_UNGATE) return uvd_v5_0_start(adev);
  uvd_v5_0_stop(adev);
  return 0;
}

constexpr zeduve_ip_funcs uvd_v5_0_ip_funcs = {
    .name = "uvd_v5_0",
    .early_init = uvd_v5_0_early_init,
    .sw_init = uvd_v5_0_sw_init,
    .sw_fini = uvd_v5_0_sw_fini,
    .hw_init = uvd_v5_0_hw_init,
    .hw_fini = uvd_v5_0_hw_fini,
    .suspend = uvd_v5_0_suspend,
    .resume = uvd_v5_0_resume,
    .is_idle = uvd_v4_2_is_idle,
    .wait_for_idle = uvd_v4_2_wait_for_idle,
    .soft_reset = uvd_v5_0_soft_reset,
    .set_clockgating_state = uvd_v5_0_set_clockgating_state,
    .set_powergating_state = uvd_v5_0_set_powergating_state,
    .get_clockgating_state = uvd_v5_0_get_clockgating_state,
};

}  // namespace

// Has parse_cs but no VM flush or pipeline sync hooks: command streams are handled by the parser,
// not by per-job page tables. The align mask 0xf stands for units of 16 words.
const zeduve_ring_funcs uvd_v5_0_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_UVD,
    .align_mask = 0xf,
    .nop = 0,
    .support_64bit_ptrs = false,
    .no_user_fence = true,
    .vmhub = 0,
    .get_rptr = uvd_v4_2_ring_get_rptr,
    .get_wptr = uvd_v4_2_ring_get_wptr,
    .set_wptr = uvd_v4_2_ring_set_wptr,
    .parse_cs = zeduve_uvd_ring_parse_cs,
    .emit_frame_size = 14,
    .emit_ib_size = 6,
    .emit_ib = uvd_v5_0_ring_emit_ib,
    .emit_fence = uvd_v4_2_ring_emit_fence,
    .test_ring = uvd_v4_2_ring_test_ring,
    .test_ib = zeduve_uvd_ring_test_ib,
    .insert_nop = uvd_v4_2_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
};

const zeduve_ip_block_version uvd_v5_0_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 5, 0, 0, &uvd_v5_0_ip_funcs};

}  // namespace orv

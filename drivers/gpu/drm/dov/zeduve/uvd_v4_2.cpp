// UVD 4.2, the video decoder of the CIK chips, and the legacy UVD ring
// family it defines for 3.1, 5.0 and 6.x: the decode ring kind and its
// register-write packets, the VCPU boot with retries, the stop sequence,
// the semaphore set-up and the IP functions around the common layer.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {
namespace r = regs::uvd;
// Drives the single decode ring of the legacy UVD engine and boots its VCPU. Ring commands are
// register writes pushed by pkt, so IBs, fences, the ring test and the semaphore set-up share one
// form. legacy_start is the common boot path: clocks, resets and memory windows first, then the
// wait for the VCPU, and the ring registers last. uvd_v4_2_stop is its counterpart and leaves
// STATUS at 0, which hardware fini reads to see whether anything is left to stop. On 4.2 the start
// is reached by ungating power or by a soft reset; hardware init does not call it directly.
inline u32 rd(zeduve_device* adev, u32 off) { return RREG32(r::legacy(off)); }
inline void wr(zeduve_device* adev, u32 off, u32 v) { WREG32(r::legacy(off), v); }
inline void set_bits(zeduve_device* adev, u32 off, u32 bits) { wr(adev, off, rd(adev, off) | bits); }
inline void clear_bits(zeduve_device* adev, u32 off, u32 bits) { wr(adev, off, rd(adev, off) & ~bits); }
inline zeduve_ring* dec_ring(zeduve_device* adev) { return &adev->uvd.inst[0].ring; }
// Writes two dwords, the header and the value, so callers must reserve twice as many dwords as
// they have packets.
void pkt(zeduve_ring* ring, u32 off, u32 v) {
  zeduve_ring_write(ring, uvd_pkt(off));
  zeduve_ring_write(ring, v);
}
}  // namespace

void uvd_mdelay(u32 ms) {
  // Split into 1 ms pieces because udelay is meant for short delays only.
  for (u32 i = 0; i < ms; ++i) udelay(1000);
}

// Rounds the base-2 logarithm up: 4096 gives 12, 4097 gives 13, and 0 or 1 gives 0. The 64-bit
// shift keeps sizes above 2^31 correct, for which the result is 32.
u32 uvd_rb_bufsz(u32 bytes) {
  u32 l = 0;
  while (l < 32 && (1ull << l) < bytes) ++l;
  return bytes < 2 ? 0 : l;
}

// --- ring kind -------------------------------------------------------------------------

u64 uvd_v4_2_ring_get_rptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return rd(adev, r::RBC_RB_RPTR);
}
u64 uvd_v4_2_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return rd(adev, r::RBC_RB_WPTR);
}
void uvd_v4_2_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  wr(adev, r::RBC_RB_WPTR, static_cast<u32>(ring->wptr));
}

void uvd_v4_2_ring_emit_ib(zeduve_ring* ring, zeduve_job*, zeduve_ib* ib, u32) {
  pkt(ring, r::RBC_IB_BASE, static_cast<u32>(ib->gpu_addr));
  pkt(ring, r::RBC_IB_SIZE, ib->length_dw);
}

// Seven packets, 14 dwords, which is the emit_frame_size of the ring kind. Only the low 32 bits of
// seq are written, hence the warning for 64-bit fences. The data registers are loaded before each
// command write.
void uvd_v4_2_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  pkt(ring, r::CONTEXT_ID, static_cast<u32>(seq));
  pkt(ring, r::GPCOM_VCPU_DATA0, static_cast<u32>(addr));
  pkt(ring, r::GPCOM_VCPU_DATA1, static_cast<u32>(addr >> 32) & 0xFF);
  pkt(ring, r::GPCOM_VCPU_CMD, 0);
  pkt(ring, r::GPCOM_VCPU_DATA0, 0);
  pkt(ring, r::GPCOM_VCPU_DATA1, 0);
  pkt(ring, r::GPCOM_VCPU_CMD, 2);
}

void uvd_v4_2_ring_insert_nop(zeduve_ring* ring, u32 count) {
  // A no-op is a whole packet of two dwords, so position and count must both be even: a count of 6
  // gives three packets.
  WARN_ON((ring->wptr & 1) || (count & 1));
  for (u32 i = 0; i < count / 2; ++i) pkt(ring, r::NO_OP, 0);
}

int uvd_v4_2_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Seeds the register directly, so that a value left by an earlier test cannot pass for the one
  // the ring is about to write.
  wr(adev, r::CONTEXT_ID, 0xCAFEDEAD);
  int ret = zeduve_ring_alloc(ring, 3);
  if (ret) return ret;
  pkt(ring, r::CONTEXT_ID, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  // Success means the engine fetched and executed the packet; otherwise the loop ends with
  // -ETIMEDOUT after about usec_timeout microseconds.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (rd(adev, r::CONTEXT_ID) == 0xDEADBEEF) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Writes five packets, so the caller must have reserved 10 dwords and must commit the ring
// afterwards.
void uvd_v4_2_emit_semaphore_setup(zeduve_ring* ring) {
  pkt(ring, r::SEMA_WAIT_FAULT_TIMEOUT_CNTL, 0xFFFFF);
  pkt(ring, r::SEMA_WAIT_INCOMPLETE_TIMEOUT_CNTL, 0xFFFFF);
  pkt(ring, r::SEMA_SIGNAL_INCOMPLETE_TIMEOUT_CNTL, 0xFFFFF);
  pkt(ring, r::SEMA_TIMEOUT_STATUS, 8);
  pkt(ring, r::SEMA_CNTL, 3);
}

// The emit sizes have to match the emitters: 14 dwords for the seven fence packets and 4 for the
// two IB packets. The pointers are 32 bits wide, as the accessors read and write single registers.
const zeduve_ring_funcs uvd_v4_2_ring_funcs = {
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
    .emit_ib_size = 4,
    .emit_ib = uvd_v4_2_ring_emit_ib,
    .emit_fence = uvd_v4_2_ring_emit_fence,
    .test_ring = uvd_v4_2_ring_test_ring,
    .test_ib = zeduve_uvd_ring_test_ib,
    .insert_nop = uvd_v4_2_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_uvd_ring_begin_use,
    .end_use = zeduve_uvd_ring_end_use,
};

// --- interrupts --------------------------------------------------------------------------

int uvd_v4_2_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

int uvd_v4_2_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry*) {
  DRM_DEBUG("IH: UVD TRAP\n");
  // The interrupt entry is not looked at; fence processing finds out by itself what has completed.
  zeduve_fence_process(dec_ring(adev));
  return 0;
}

const zeduve_irq_src_funcs uvd_v4_2_irq_funcs = {.set = uvd_v4_2_set_interrupt_state,
                                                 .process = uvd_v4_2_process_interrupt};

// --- shared steps ------------------------------------------------------------------------

int uvd_v4_2_boot_vcpu(zeduve_device* adev) {
  // Each attempt polls 100 times at 10 ms, about one second, and then resets the VCPU. Ten failed
  // attempts take a little over 10 seconds before -1 is returned.
  for (int attempt = 0; attempt < 10; ++attempt) {
    for (int j = 0; j < 100; ++j) {
      if (rd(adev, r::STATUS) & 2) return 0;
      uvd_mdelay(10);
    }
    DRM_ERROR("UVD not responding, trying to reset the VCPU!!!\n");
    // Pulses the VCPU reset bit, the same bit 3 that legacy_start clears last.
    set_bits(adev, r::SOFT_RESET, 1u << 3);
    uvd_mdelay(10);
    clear_bits(adev, r::SOFT_RESET, 1u << 3);
    uvd_mdelay(10);
  }
  DRM_ERROR("UVD not responding, giving up!!!\n");
  return -1;
}

// Sets or clears the mask bits as the MGCG flag says. The mask depends on the version: hardware
// init passes 0xFFF on 4.2 and 0x3FFF on 3.1.
void uvd_v4_2_enable_mgcg(zeduve_device* adev, u32 mask) {
  const bool on = adev->cg_flags & ZEDUVE_CG_SUPPORT_UVD_MGCG;
  u32 v = adev->uvd_ctx_rreg(adev, r::ixUVD_CGC_MEM_CTRL);
  v = on ? v | mask : v & ~mask;
  adev->uvd_ctx_wreg(adev, r::ixUVD_CGC_MEM_CTRL, v);
  const u32 old = rd(adev, r::CGC_CTRL);
  const u32 nv = on ? old | 1 : old & ~1u;
  if (nv != old) wr(adev, r::CGC_CTRL, nv);
}

bool uvd_v4_2_is_idle(zeduve_device* adev) {
  return !(RREG32(r::mmSRBM_STATUS) & r::SRBM_STATUS_UVD_BUSY);
}

int uvd_v4_2_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i)
    if (uvd_v4_2_is_idle(adev)) return 0;
  return -ETIMEDOUT;
}

int uvd_v4_2_hw_init_rings(zeduve_device* adev) {
  zeduve_ring* ring = dec_ring(adev);
  // The test has to pass before the semaphore packets are queued, as they need a ring that is
  // being executed.
  int ret = zeduve_ring_test_helper(ring);
  if (ret) return ret;
  ret = zeduve_ring_alloc(ring, 10);
  if (ret) {
    DRM_ERROR("zeduve: ring failed to lock UVD ring (%d).\n", ret);
    return ret;
  }
  uvd_v4_2_emit_semaphore_setup(ring);
  zeduve_ring_commit(ring);
  DRM_INFO("UVD initialized successfully.\n");
  return 0;
}

// Shared software init of 4.2 and 3.1. Early init must already have filled in the ring and
// interrupt function tables of inst[0]. The first failing step returns its error, with nothing
// undone here.
int uvd_v4_2_sw_init_rings(zeduve_device* adev) {
  zeduve_uvd_inst& in = adev->uvd.inst[0];
  int ret = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, UVD_SRC_ID_TRAP, &in.irq);
  if (ret) return ret;
  ret = zeduve_uvd_sw_init(adev);
  if (ret) return ret;
  snprintf(in.ring.name, sizeof in.ring.name, "uvd");
  ret = zeduve_ring_init(adev, &in.ring, 512, &in.irq, 0, ZEDUVE_VIDEO_RING_PRIO, nullptr);
  if (ret) return ret;
  return zeduve_uvd_resume(adev);
}

void uvd_v4_2_power_down(zeduve_device* adev) {
  // Stops the idle work first, so that it cannot change the power state at the same time.
  cancel_delayed_work_sync(&adev->uvd.idle_work);
  if (adev->dpm_enabled) {
    zeduve_dpm_enable_uvd(adev, false);
    // With DPM enabled the power manager takes over, and the clocks and gating states below are
    // left alone.
    return;
  }
  if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 0, 0);
  (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_PG_STATE_GATE);
  (void)zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_CG_STATE_GATE);
}

// --- UVD 4.2 ------------------------------------------------------------------------------

namespace {

void uvd_v4_2_set_dcm(zeduve_device* adev, bool sw_mode) {
  clear_bits(adev, r::CGC_GATE, 1u << 3);
  // Keeps only bits 31 and 1 of the old value; everything else is rebuilt below.
  u32 v = rd(adev, r::CGC_CTRL) & ((1u << 31) | (1u << 1));
  v |= 1u | (1u << 2) | (1u << 8);
  // Sets bits 11 to 30, which software mode leaves clear.
  if (!sw_mode) v |= 0x7FFFF800;
  wr(adev, r::CGC_CTRL, v);
  adev->uvd_ctx_wreg(adev, r::ixUVD_CGC_CTRL2, sw_mode ? 0x1F : 0);
}

void uvd_v4_2_mc_resume(zeduve_device* adev) {
  const zeduve_uvd& uvd = adev->uvd;
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(uvd.fw->data);
  const u64 gpu = uvd.inst[0].gpu_addr;
  // The firmware window starts ZEDUVE_UVD_FIRMWARE_OFFSET bytes into the buffer, so the same
  // amount comes off the region size.
  const u32 f = zeduve_uvd_fw_region(hdr->ucode_size_bytes);
  u32 offset = static_cast<u32>((gpu + ZEDUVE_UVD_FIRMWARE_OFFSET) >> 3);
  u32 size = (f - ZEDUVE_UVD_FIRMWARE_OFFSET) >> 3;
  wr(adev, r::VCPU_CACHE_OFFSET0, offset);
  wr(adev, r::VCPU_CACHE_SIZE0, size);
  offset += size;
  size = ZEDUVE_UVD_HEAP_SIZE >> 3;
  wr(adev, r::VCPU_CACHE_OFFSET1, offset);
  wr(adev, r::VCPU_CACHE_SIZE1, size);
  offset += size;
  // This window grows with max_handles, so its size must match the handle area of the buffer.
  size = (ZEDUVE_UVD_STACK_SIZE + ZEDUVE_UVD_HANDLE_SIZE * uvd.max_handles) >> 3;
  wr(adev, r::VCPU_CACHE_OFFSET2, offset);
  wr(adev, r::VCPU_CACHE_SIZE2, size);
  const u32 a = static_cast<u32>(gpu >> 28) & 0xF;
  wr(adev, r::LMI_ADDR_EXT, a << 12 | a);
  wr(adev, r::LMI_EXT40_ADDR, (static_cast<u32>(gpu >> 32) & 0xFF) | 0x00090000 | 0x80000000);
  wr(adev, r::UDEC_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  wr(adev, r::UDEC_DB_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
  wr(adev, r::UDEC_DBW_ADDR_CONFIG, adev->gfx.config.gb_addr_config);
}

// The start of 4.2 and 3.1: 3.1 has its windows programmed by hardware init
// and a different memory interface control.
int legacy_start(zeduve_device* adev, bool windows, u32 lmi_ctrl) {
  zeduve_ring* ring = dec_ring(adev);
  // Bit 2 marks a start in progress and is cleared once the VCPU is up. If the boot fails it stays
  // set, so STATUS is nonzero and hardware fini still stops the engine.
  set_bits(adev, r::STATUS, 1u << 2);
  uvd_v4_2_set_dcm(adev, true);
  wr(adev, r::CGC_GATE, 0);
  // Releases the block reset that the soft reset functions assert.
  WREG32(r::mmSRBM_SOFT_RESET, RREG32(r::mmSRBM_SOFT_RESET) & ~r::SRBM_SOFT_RESET_UVD);
  uvd_mdelay(5);
  wr(adev, r::VCPU_CNTL, 0x200);
  // Interrupts stay off until the VCPU has booted; bits 1 and 2 are then set together.
  clear_bits(adev, r::MASTINT_EN, 1u << 1);
  wr(adev, r::LMI_SWAP_CNTL, 0);
  wr(adev, r::MP_SWAP_CNTL, 0);
  wr(adev, r::LMI_CTRL, lmi_ctrl);
  set_bits(adev, r::MPC_CNTL, 1u << 4);
  wr(adev, r::MPC_SET_MUXA0, 0x040C2040);
  wr(adev, r::MPC_SET_MUXA1, 0);
  wr(adev, r::MPC_SET_MUXB0, 0x040C2040);
  wr(adev, r::MPC_SET_MUXB1, 0);
  wr(adev, r::MPC_SET_ALU, 0);
  wr(adev, r::MPC_SET_MUX, 0x88);
  // The windows must be in place before the VCPU leaves reset below, since it runs from them.
  if (windows) uvd_v4_2_mc_resume(adev);
  adev->uvd_ctx_wreg(adev, r::ixUVD_LMI_CACHE_CTRL, adev->uvd_ctx_rreg(adev, r::ixUVD_LMI_CACHE_CTRL) & ~(1u << 4));
  // Undoes the bit that uvd_v4_2_stop sets before it resets the engine.
  clear_bits(adev, r::LMI_CTRL2, 1u << 8);
  // Bits 2, 13 and 3 are the 0x200C that uvd_v4_2_stop writes, with the VCPU bit released last.
  clear_bits(adev, r::SOFT_RESET, 1u << 2);
  clear_bits(adev, r::SOFT_RESET, 1u << 13);
  clear_bits(adev, r::SOFT_RESET, 1u << 3);
  uvd_mdelay(10);
  if (uvd_v4_2_boot_vcpu(adev)) return -1;
  set_bits(adev, r::MASTINT_EN, 3u << 1);
  clear_bits(adev, r::STATUS, 1u << 2);
  // A holding value, the same one uvd_v4_2_stop writes, stays in place while the pointers and the
  // base are set.
  wr(adev, r::RBC_RB_CNTL, 0x11010101);
  wr(adev, r::RBC_RB_WPTR_CNTL, 0);
  // The same register served the cache windows with 0x00090000, so this write has to come after
  // them.
  wr(adev, r::LMI_EXT40_ADDR, (static_cast<u32>(ring->gpu_addr >> 32) & 0xFF) | 0x00070000 | 0x80000000);
  wr(adev, r::RBC_RB_RPTR, 0);
  // Takes the write pointer from the read pointer just reset, so the ring starts out empty.
  ring->wptr = rd(adev, r::RBC_RB_RPTR);
  wr(adev, r::RBC_RB_WPTR, static_cast<u32>(ring->wptr));
  wr(adev, r::RBC_RB_BASE, static_cast<u32>(ring->gpu_addr));
  // Clears bit 16 and the size fields of the holding value, then puts in the real size. A ring of
  // 4096 bytes has size 12 and turns 0x11010101 into 0x1100010C.
  const u32 v = rd(adev, r::RBC_RB_CNTL) & ~0x11F1Fu;
  wr(adev, r::RBC_RB_CNTL, v | 0x100 | uvd_rb_bufsz(ring->ring_size));
  return 0;
}

// Returns as soon as one bit of the mask is set, or silently after about a second, so callers
// carry on either way.
void wait_status(zeduve_device* adev, u32 off, u32 mask) {
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 100; ++j) {
      if (rd(adev, off) & mask) return;
      uvd_mdelay(1);
    }
}

}  // namespace

int uvd_v4_2_start(zeduve_device* adev) { return legacy_start(adev, true, 0x203108); }
int uvd_v3_1_start(zeduve_device* adev) { return legacy_start(adev, false, 0x302340); }

void uvd_v4_2_stop(zeduve_device* adev) {
  // Puts the ring on hold first, so that the waits below see the engine drain rather than take new
  // work.
  wr(adev, r::RBC_RB_CNTL, 0x11010101);
  wait_status(adev, r::STATUS, 2);
  wait_status(adev, r::LMI_STATUS, 0xF);
  // Set only after the first two waits; the next wait is for the memory interface to settle with
  // this bit on.
  set_bits(adev, r::LMI_CTRL2, 1u << 8);
  wait_status(adev, r::LMI_STATUS, 0x240);
  clear_bits(adev, r::UNNAMED_549, 1u << 2);
  clear_bits(adev, r::VCPU_CNTL, 1u << 9);
  wr(adev, r::SOFT_RESET, 0x200C);
  // Marks the engine as stopped, so that a later hardware fini skips this sequence.
  wr(adev, r::STATUS, 0);
  uvd_v4_2_set_dcm(adev, false);
}

int uvd_v4_2_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  // The power switch is driven here only if the chip supports gating and DPM is not in charge. The
  // engine is started or stopped in either case.
  const bool pg = (adev->pg_flags & ZEDUVE_PG_SUPPORT_UVD) && !adev->dpm_enabled;
  if (state == DOV_PG_STATE_UNGATE) {
    // Power has to return before the start touches the engine. Gating goes the other way round:
    // stop first, then cut the power.
    if (pg && (adev->smc_rreg(adev, r::ixCURRENT_PG_STATUS) & r::CURRENT_PG_STATUS_UVD)) {
      wr(adev, r::PGFSM_CONFIG, 0x6FF);
      uvd_mdelay(30);
    }
    return uvd_v4_2_start(adev);
  }
  uvd_v4_2_stop(adev);
  if (pg && !(adev->smc_rreg(adev, r::ixCURRENT_PG_STATUS) & r::CURRENT_PG_STATUS_UVD)) {
    wr(adev, r::PGFSM_CONFIG, 0x5FF);
    uvd_mdelay(20);
  }
  return 0;
}

namespace {

int uvd_v4_2_early_init(zeduve_device* adev) {
  // Must come first, as everything after it writes to inst[0].
  if (int ret = zeduve_uvd_inst_alloc(adev)) return ret;
  adev->uvd.num_uvd_inst = 1;
  adev->uvd.inst[0].ring.funcs = &uvd_v4_2_ring_funcs;
  adev->uvd.inst[0].irq.num_types = 1;
  adev->uvd.inst[0].irq.funcs = &uvd_v4_2_irq_funcs;
  return 0;
}

int uvd_v4_2_sw_init(zeduve_device* adev) {
  if (int ret = uvd_v4_2_sw_init_rings(adev)) return ret;
  return zeduve_uvd_entity_init(adev);
}

int uvd_v4_2_sw_fini(zeduve_device* adev) {
  if (int ret = zeduve_uvd_suspend(adev)) return ret;
  return zeduve_uvd_sw_fini(adev);
}

int uvd_v4_2_hw_init(zeduve_device* adev) {
  uvd_v4_2_enable_mgcg(adev, 0xFFF);
  if (adev->asic_funcs && adev->asic_funcs->set_uvd_clocks) (void)adev->asic_funcs->set_uvd_clocks(adev, 10000, 10000);
  return uvd_v4_2_hw_init_rings(adev);
}

int uvd_v4_2_hw_fini(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->uvd.idle_work);
  // Gating may have stopped the engine already on the suspend path; STATUS is then 0 and the stop
  // is not repeated.
  if (rd(adev, r::STATUS) != 0) uvd_v4_2_stop(adev);
  return 0;
}

int uvd_v4_2_suspend(zeduve_device* adev) {
  uvd_v4_2_power_down(adev);
  if (int ret = uvd_v4_2_hw_fini(adev)) return ret;
  return zeduve_uvd_suspend(adev);
}

int uvd_v4_2_resume(zeduve_device* adev) {
  // The common layer is resumed before the hardware is touched, the reverse of the order in
  // suspend.
  if (int ret = zeduve_uvd_resume(adev)) return ret;
  return uvd_v4_2_hw_init(adev);
}

int uvd_v4_2_soft_reset(zeduve_device* adev) {
  uvd_v4_2_stop(adev);
  // The engine is stopped before the block goes into reset; uvd_v4_2_start releases the bit and
  // boots again.
  WREG32(r::mmSRBM_SOFT_RESET, RREG32(r::mmSRBM_SOFT_RESET) | r::SRBM_SOFT_RESET_UVD);
  uvd_mdelay(5);
  return uvd_v4_2_start(adev);
}

int uvd_v4_2_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }

constexpr zeduve_ip_funcs uvd_v4_2_ip_funcs = {
    .name = "uvd_v4_2",
    .early_init = uvd_v4_2_early_init,
    .sw_init = uvd_v4_2_sw_init,
    .sw_fini = uvd_v4_2_sw_fini,
    .hw_init = uvd_v4_2_hw_init,
    .hw_fini = uvd_v4_2_hw_fini,
    .suspend = uvd_v4_2_suspend,
    .resume = uvd_v4_2_resume,
    .is_idle = uvd_v4_2_is_idle,
    .wait_for_idle = uvd_v4_2_wait_for_idle,
    .soft_reset = uvd_v4_2_soft_reset,
    .set_clockgating_state = uvd_v4_2_set_clockgating_state,
    .set_powergating_state = uvd_v4_2_set_powergating_state,
};

}  // namespace

const zeduve_ip_block_version uvd_v4_2_ip_block = {DOV_IP_BLOCK_TYPE_UVD, 4, 2, 0, &uvd_v4_2_ip_funcs};

}  // namespace orv

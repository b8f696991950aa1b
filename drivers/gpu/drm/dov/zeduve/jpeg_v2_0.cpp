// JPEG 2.0: one decoder instance beside VCN 2.0 with one doorbell-driven
// decode ring.  The block, its power and clock gating, the start and stop
// programs, the interrupt source, and the JPEG 2.x ring packets.
#include "drivers/gpu/drm/dov/zeduve/jpeg_v2_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

// Runs the decoder block through its life: software init allocates the ring and its doorbell,
// power-gating changes start or stop the engine, and the ring callbacks emit packets and move the
// pointers. The packets name registers by engine-internal offsets, while the driver side reaches
// them by MMIO offsets built from the device's segment bases. The power state kept in
// adev->jpeg.cur_state decides whether start or stop runs, and it changes only after a successful
// transition. Suspend takes the hardware down before the shared JPEG state, and resume goes the
// other way.
constexpr u32 kClient = 16;
constexpr u32 kSrcJpeg = 153;

// Adds the offset to the base of the given segment of instance 0. The power-gating and
// power-status registers use segment 1 and the rest segment 0; the wrong segment yields a
// valid-looking offset to another register.
u32 R(zeduve_device* adev, u32 seg, u32 off) { return adev->reg_offset[UVD_HWIP][0][seg] + off; }

// The block accessor (RLC virtual-function hooks when offered) and the plain one.
u32 rd(zeduve_device* adev, u32 reg) {
  // The hook's value counts only if the hook returns true; otherwise the read falls through to
  // plain MMIO.
  u32 v = 0;
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}
void wr(zeduve_device* adev, u32 reg, u32 v) {
  // Returns early once the hook has taken the write, so the value is not written a second time
  // below.
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, v, 0);
}
// Keeps the bits in and_mask, then sets those in or_value: (~1u, 0) clears bit 0 and (~0u, 2) sets
// bit 1. It bypasses the virtual-function hooks and takes no lock, so callers must not race on the
// same register.
void plain_rmw(zeduve_device* adev, u32 reg, u32 and_mask, u32 or_value) {
  zeduve_device_wreg(adev, reg, (zeduve_device_rreg(adev, reg, 0) & and_mask) | or_value, 0);
}

bool jpeg_pg(zeduve_device* adev) { return adev->pg_flags & DOV_PG_SUPPORT_JPEG; }

void write_pair(zeduve_ring* ring, u32 a, u32 b) {
  zeduve_ring_write(ring, a);
  zeduve_ring_write(ring, b);
}

// Needs no device, unlike its JPEG 1.0 counterpart, because the offsets it is given are fixed
// internal ones.
constexpr u32 H(u32 reg) { return PACKETJ(reg, 0, 0, PACKETJ_TYPE0); }

}  // namespace

// --- ring packets --------------------------------------------------------------------------

void jpeg_v2_0_dec_ring_insert_start(zeduve_ring* ring) {
  // The base must be loaded before the write that goes through it. Start and end write the same
  // address with values that differ in bit 31 alone.
  write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), 0x68E04);
  write_pair(ring, H(jpeg2_JRBC_DEC_EXTERNAL_REG_WRITE_ADDR), 0x80010000);
}

void jpeg_v2_0_dec_ring_insert_end(zeduve_ring* ring) {
  write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), 0x68E04);
  write_pair(ring, H(jpeg2_JRBC_DEC_EXTERNAL_REG_WRITE_ADDR), 0x00010000);
}

// Nine pairs, 18 dwords. The low half of the sequence number goes into both data registers and the
// address into the write BAR before the command that uses them. The trap packet comes last so that
// the interrupt follows the write. The 64-bit flag draws a warning and does not change what is
// emitted.
void jpeg_v2_0_dec_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  WARN_ON(flags & ZEDUVE_FENCE_FLAG_64BIT);
  write_pair(ring, H(jpeg2_internal_GPCOM_DATA0), static_cast<u32>(seq));
  write_pair(ring, H(jpeg2_internal_GPCOM_DATA1), static_cast<u32>(seq));
  write_pair(ring, H(jpeg2_internal_JRBC_RB_MEM_WR_BAR_LOW), static_cast<u32>(addr));
  write_pair(ring, H(jpeg2_internal_JRBC_RB_MEM_WR_BAR_HIGH), static_cast<u32>(addr >> 32));
  write_pair(ring, H(jpeg2_internal_GPCOM_CMD), 0x8);
  write_pair(ring, PACKETJ(jpeg2_internal_GPCOM_CMD, 0, PACKETJ_CONDITION_CHECK0, PACKETJ_TYPE4), 0);
  write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), 0x3FBC);
  write_pair(ring, H(jpeg2_JRBC_DEC_EXTERNAL_REG_WRITE_ADDR), 0x1);
  write_pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE7), 0);
}

// Eleven pairs, matching emit_ib_size of 22. The final packet makes the ring wait for bit 1 of the
// JRBC status, with 2 as both reference and mask; the idle checks further down look at bit 0
// instead.
void jpeg_v2_0_dec_ring_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  const u32 vmid = job ? job->vmid : 0;
  // The VMID fills three four-bit fields here, so VMID 3 gives 0x333. A null job means VMID 0.
  const u32 v = vmid | (vmid << 4) | (vmid << 8);
  write_pair(ring, H(jpeg2_internal_JRBC_IB_VMID), v);
  write_pair(ring, H(jpeg2_internal_JPEG_VMID), v);
  write_pair(ring, H(jpeg2_internal_JRBC_IB_BAR_LOW), static_cast<u32>(ib->gpu_addr));
  write_pair(ring, H(jpeg2_internal_JRBC_IB_BAR_HIGH), static_cast<u32>(ib->gpu_addr >> 32));
  write_pair(ring, H(jpeg2_internal_JRBC_IB_SIZE), ib->length_dw);
  write_pair(ring, H(jpeg2_internal_JRBC_RB_MEM_RD_BAR_LOW), static_cast<u32>(ring->gpu_addr));
  write_pair(ring, H(jpeg2_internal_JRBC_RB_MEM_RD_BAR_HIGH), static_cast<u32>(ring->gpu_addr >> 32));
  write_pair(ring, PACKETJ(0, 0, PACKETJ_CONDITION_CHECK0, PACKETJ_TYPE2), 0);
  write_pair(ring, H(jpeg2_internal_JRBC_RB_COND_RD_TIMER), 0x01400200);
  write_pair(ring, H(jpeg2_internal_JRBC_RB_REF_DATA), 0x2);
  write_pair(ring, PACKETJ(jpeg2_internal_JRBC_STATUS, 0, PACKETJ_CONDITION_CHECK3, PACKETJ_TYPE3), 0x2);
}

namespace {
// Whether a register lies in the range the ring reaches directly.
bool direct_reg(u32 reg) { return (reg * 4) - 0x10000 < 1533u; }
}  // namespace

// Loads the timer and reference value first, then reads the register under the mask. Both branches
// emit eight dwords, so the size of a wait does not depend on the register.
void jpeg_v2_0_dec_ring_emit_reg_wait(zeduve_ring* ring, u32 reg, u32 val, u32 mask) {
  write_pair(ring, H(jpeg2_internal_JRBC_RB_COND_RD_TIMER), 0x01400200);
  write_pair(ring, H(jpeg2_internal_JRBC_RB_REF_DATA), val);
  // The direct range is byte addresses 0x10000 to 0x105FC, that is dword offsets 0x4000 to 0x417F.
  // Lower addresses wrap in the unsigned subtraction and fail the test as well.
  if (direct_reg(reg)) {
    write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), 0);
    write_pair(ring, PACKETJ(reg, 0, 0, PACKETJ_TYPE3), mask);
  } else {
    write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), reg * 4);
    write_pair(ring, PACKETJ(jpeg2_JRBC_DEC_EXTERNAL_REG_WRITE_ADDR, 0, 0, PACKETJ_TYPE3), mask);
  }
}

void jpeg_v2_0_dec_ring_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_device* adev = ring->adev;
  const zeduve_vmhub& hub = adev->vmhub[ring->funcs->vmhub];
  // The returned address replaces the argument because the wait must see the value that the flush
  // wrote to the context's page-table base. Only its low 32 bits are compared.
  pd_addr = adev->gmc.funcs->emit_flush_gpu_tlb(ring, vmid, pd_addr);
  jpeg_v2_0_dec_ring_emit_reg_wait(ring, hub.ctx0_pt_base_lo + vmid * hub.ctx_addr_stride,
                                   static_cast<u32>(pd_addr), 0xFFFFFFFF);
}

void jpeg_v2_0_dec_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  if (direct_reg(reg)) {
    // A base of 0 is written even for a direct register, since a previous packet may have left
    // another base in place.
    write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), 0);
    write_pair(ring, H(reg), val);
  } else {
    write_pair(ring, H(jpeg2_internal_JRBC_EXTERNAL_REG_BASE), reg * 4);
    write_pair(ring, H(jpeg2_JRBC_DEC_EXTERNAL_REG_WRITE_ADDR), val);
  }
}

void jpeg_v2_0_dec_ring_nop(zeduve_ring* ring, u32 count) {
  // Filler is made of two-dword packets, so the write pointer and the count must both be even. A
  // count of 8 becomes four packets.
  WARN_ON((ring->wptr % 2) || (count % 2));
  for (u32 i = 0; i < count / 2; ++i) write_pair(ring, PACKETJ(0, 0, 0, PACKETJ_TYPE6), 0);
}

u64 jpeg_v2_0_dec_ring_get_rptr(zeduve_ring* ring);
u64 jpeg_v2_0_dec_ring_get_wptr(zeduve_ring* ring);
void jpeg_v2_0_dec_ring_set_wptr(zeduve_ring* ring);

u64 jpeg_v2_0_dec_ring_get_rptr(zeduve_ring* ring) { return rd(ring->adev, R(ring->adev, 0, jpeg2_mmUVD_JRBC_RB_RPTR)); }

u64 jpeg_v2_0_dec_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With a doorbell the pointer comes from the write-back slot that set_wptr fills, not from the
  // register.
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return rd(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_WPTR));
}

void jpeg_v2_0_dec_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    // The slot is updated before the doorbell rings, so it already holds the new pointer when the
    // engine is told to go on. Both receive the low 32 bits.
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, static_cast<u32>(ring->wptr));
  } else {
    wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_WPTR), static_cast<u32>(ring->wptr));
  }
}

// Sizes are in dwords and have to cover what the emitters write; a pair added to emit_ib or
// emit_fence must be reflected here. The vmhub index also selects the hub whose registers the VM
// flush waits on.
constexpr zeduve_ring_funcs jpeg_v2_0_dec_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_JPEG,
    .align_mask = 0xf,
    .nop = 0,
    .vmhub = 1,
    .get_rptr = jpeg_v2_0_dec_ring_get_rptr,
    .get_wptr = jpeg_v2_0_dec_ring_get_wptr,
    .set_wptr = jpeg_v2_0_dec_ring_set_wptr,
    .emit_frame_size = 128,
    .emit_ib_size = 22,
    .emit_ib = jpeg_v2_0_dec_ring_emit_ib,
    .emit_fence = jpeg_v2_0_dec_ring_emit_fence,
    .emit_vm_flush = jpeg_v2_0_dec_ring_emit_vm_flush,
    .test_ring = zeduve_jpeg_dec_ring_test_ring,
    .test_ib = zeduve_jpeg_dec_ring_test_ib,
    .insert_nop = jpeg_v2_0_dec_ring_nop,
    .insert_start = jpeg_v2_0_dec_ring_insert_start,
    .insert_end = jpeg_v2_0_dec_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_jpeg_ring_begin_use,
    .end_use = zeduve_jpeg_ring_end_use,
    .emit_wreg = jpeg_v2_0_dec_ring_emit_wreg,
    .emit_reg_wait = jpeg_v2_0_dec_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};

// --- interrupts ------------------------------------------------------------------------------

int jpeg_v2_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: JPEG TRAP\n");
  // Advances the fences of the one decode ring. An unknown source is logged and 0 is returned all
  // the same.
  if (entry->src_id == kSrcJpeg) zeduve_fence_process(adev->jpeg.inst[0].ring_dec());
  else DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]);
  return 0;
}

namespace {

// Does nothing per state, as the start program sets the enable bit in JPEG_SYS_INT_EN itself.
int jpeg_v2_0_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

constexpr zeduve_irq_src_funcs jpeg_v2_0_irq_funcs = {.set = jpeg_v2_0_set_interrupt_state,
                                                      .process = jpeg_v2_0_process_interrupt};

// Shared by both directions. The control register gets the same value either way; the gate
// register alone depends on the argument.
void set_clock_gating(zeduve_device* adev, bool gate) {
  const u32 ctrl = R(adev, 0, jpeg2_mmJPEG_CGC_CTRL);
  u32 v = rd(adev, ctrl);
  // Bit 0 is added when the feature flag is present and is not cleared otherwise. From a reading
  // of 0 the value written is 0x83 with the flag and 0x82 without it.
  if (adev->cg_flags & DOV_CG_SUPPORT_JPEG_MGCG) v |= 1;
  wr(adev, ctrl, v | 0x82);
  const u32 gr = R(adev, 0, jpeg2_mmJPEG_CGC_GATE);
  v = rd(adev, gr);
  // The low five bits are set together to gate and cleared together to ungate; the other bits are
  // kept.
  wr(adev, gr, gate ? v | 0x1F : v & ~0x1Fu);
}

void jpeg_v2_0_enable_clock_gating(zeduve_device* adev) { set_clock_gating(adev, true); }
void jpeg_v2_0_disable_clock_gating(zeduve_device* adev) { set_clock_gating(adev, false); }

// The order matters: the DPM request and power come first, then clocks, then the register
// programming that depends on both. A power-up time-out returns with the DPM request still in
// place, and the caller leaves cur_state alone, so a later request runs the start again.
int jpeg_v2_0_start(zeduve_device* adev) {
  zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
  if (adev->dpm_enabled) zeduve_dpm_enable_jpeg(adev, true);
  if (jpeg_pg(adev)) {
    zeduve_device_wreg(adev, R(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x400000, 0);
    // Waits until bits 22 and 23 of the status both read 0. Stop uses the same mask but expects
    // 0x800000, bit 23 set and bit 22 clear.
    if (soc15_wait_on_rreg(adev, 0, R(adev, 1, jpeg2_mmUVD_PGFSM_STATUS), "mmUVD_PGFSM_STATUS", 0, 0xC00000)) {
      dev_err(adev->dev, "zeduve: JPEG disable power gating failed\n");
      return -ETIMEDOUT;
    }
  }
  plain_rmw(adev, R(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~1u, 0);
  jpeg_v2_0_disable_clock_gating(adev);
  wr(adev, R(adev, 0, jpeg2_mmJPEG_DEC_GFX10_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
  // Clears the bit that stop sets, before any ring register is written.
  plain_rmw(adev, R(adev, 0, jpeg2_mmUVD_JMI_CNTL), ~1u, 0);
  plain_rmw(adev, R(adev, 0, jpeg2_mmJPEG_SYS_INT_EN), ~0u, 2);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_VMID), 0);
  // Control holds 3 while the base and pointers are written and drops to 2 after them, so bit 0 is
  // set throughout the change.
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 3);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_BAR_LOW), static_cast<u32>(ring->gpu_addr));
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_BAR_HIGH), static_cast<u32>(ring->gpu_addr >> 32));
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_RPTR), 0);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_WPTR), 0);
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2);
  // ring_size counts bytes and the register takes dwords, so a 4096-byte ring is written as 1024.
  wr(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_SIZE), ring->ring_size / 4);
  // Brings the driver's copy in line with the pointer just reset; a stale value from before a
  // power cycle would put the next submission in the wrong place.
  ring->wptr = rd(adev, R(adev, 0, jpeg2_mmUVD_JRBC_RB_WPTR));
  return 0;
}

// Undoes start in roughly the reverse order and withdraws the DPM request last, after power gating
// has completed. If the power-down times out, that request stays and the error reaches
// set_powergating_state, which keeps the old state.
int jpeg_v2_0_stop(zeduve_device* adev) {
  plain_rmw(adev, R(adev, 0, jpeg2_mmUVD_JMI_CNTL), ~0u, 1);
  jpeg_v2_0_enable_clock_gating(adev);
  if (jpeg_pg(adev)) {
    plain_rmw(adev, R(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), ~0u, 1);
    zeduve_device_wreg(adev, R(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x800000, 0);
    if (soc15_wait_on_rreg(adev, 0, R(adev, 1, jpeg2_mmUVD_PGFSM_STATUS), "mmUVD_PGFSM_STATUS", 0x800000,
                           0xC00000)) {
      dev_err(adev->dev, "zeduve: JPEG enable power gating failed\n");
      return -ETIMEDOUT;
    }
  }
  if (adev->dpm_enabled) zeduve_dpm_enable_jpeg(adev, false);
  return 0;
}

void jpeg_v2_0_fini_gate(zeduve_device* adev) {
  // Gates only a block that is not already recorded as gated and whose status register reads
  // non-zero. The result is dropped because teardown goes on either way.
  if (adev->jpeg.cur_state != DOV_PG_STATE_GATE && rd(adev, R(adev, 0, jpeg2_mmUVD_JRBC_STATUS)))
    (void)jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE);
}

}  // namespace

// --- IP block ----------------------------------------------------------------------------------

int jpeg_v2_0_early_init(zeduve_device* adev) {
  adev->jpeg.num_jpeg_inst = 1;
  zeduve_jpeg_inst& in = adev->jpeg.inst[0];
  // Builds a fresh ring in the instance's storage, which wipes earlier fields; the function table
  // must therefore be set afterwards.
  new (in.ring_dec()) zeduve_ring{};
  in.ring_dec()->funcs = &jpeg_v2_0_dec_ring_vm_funcs;
  DRM_INFO("JPEG decode is enabled in VM mode\n");
  in.irq.num_types = 1;
  in.irq.funcs = &jpeg_v2_0_irq_funcs;
  return 0;
}

int jpeg_v2_0_sw_init(zeduve_device* adev) {
  zeduve_jpeg_inst& in = adev->jpeg.inst[0];
  int r = zeduve_irq_add(adev, kClient, kSrcJpeg, &in.irq);
  if (r) return r;
  r = zeduve_jpeg_sw_init(adev);
  if (r) return r;
  r = zeduve_jpeg_resume(adev);
  if (r) return r;
  zeduve_ring* ring = in.ring_dec();
  ring->use_doorbell = true;
  // The block takes the odd slot of a pair: a base of 0x10 gives index 0x21. This and use_doorbell
  // are set before zeduve_ring_init receives the ring.
  ring->doorbell_index = 2 * zeduve_vcn_doorbell_base(adev) + 1;
  ring->me = 0;
  snprintf(ring->name, sizeof(ring->name), "jpeg_dec");
  r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
  if (r) return r;
  // The internal offset is the form that ring packets use and the external one is the MMIO offset,
  // so the two are not interchangeable on this generation.
  adev->jpeg.internal.jpeg_pitch = jpeg2_internal_JPEG_PITCH;
  in.external.jpeg_pitch = R(adev, 0, jpeg2_mmUVD_JPEG_PITCH);
  return 0;
}

int jpeg_v2_0_sw_fini(zeduve_device* adev) {
  // A failed suspend ends the teardown here, and the error is returned before the shared software
  // state is released.
  int r = zeduve_jpeg_suspend(adev);
  if (r) return r;
  return zeduve_jpeg_sw_fini(adev);
}

int jpeg_v2_0_hw_init(zeduve_device* adev) {
  zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
  // The doorbell range is set up before the ring test, because the test's submission moves the
  // write pointer through that doorbell. The hook is optional and is skipped when absent.
  if (adev->nbio.funcs && adev->nbio.funcs->vcn_doorbell_range)
    adev->nbio.funcs->vcn_doorbell_range(adev, ring->use_doorbell, 2 * zeduve_vcn_doorbell_base(adev), 0);
  const int r = zeduve_ring_test_helper(ring);
  if (!r) DRM_INFO("JPEG decode initialized successfully.\n");
  return r;
}

int jpeg_v2_0_hw_fini(zeduve_device* adev) {
  // The JPEG block's own idle work gates the block; it must not run once
  // the block is down.  The VCN block's work is cancelled as well when the
  // VCN block set it up (it may not exist: the blocks come up apart).
  cancel_delayed_work_sync(&adev->jpeg.idle_work);
  if (adev->vcn.idle_work.work.func) cancel_delayed_work_sync(&adev->vcn.idle_work);
  // Comes after the cancellations so that idle work cannot change the power state between the
  // check and the gating.
  jpeg_v2_0_fini_gate(adev);
  return 0;
}

int jpeg_v2_0_suspend(zeduve_device* adev) {
  (void)jpeg_v2_0_hw_fini(adev);
  return zeduve_jpeg_suspend(adev);
}

int jpeg_v2_0_resume(zeduve_device* adev) {
  // Shared JPEG state is restored first; if that fails the hardware is left untouched.
  int r = zeduve_jpeg_resume(adev);
  if (r) return r;
  return jpeg_v2_0_hw_init(adev);
}

bool jpeg_v2_0_is_idle(zeduve_device* adev) { return rd(adev, R(adev, 0, jpeg2_mmUVD_JRBC_STATUS)) & 1; }

int jpeg_v2_0_wait_for_idle(zeduve_device* adev) {
  // Waits for the same bit 0 that is_idle tests, with 1 as both expected value and mask.
  return soc15_wait_on_rreg(adev, 0, R(adev, 0, jpeg2_mmUVD_JRBC_STATUS), "mmUVD_JRBC_STATUS", 1, 1);
}

int jpeg_v2_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (state == DOV_CG_STATE_GATE) {
    // Gating a busy engine is refused with -EBUSY, while ungating needs no check. The stop program
    // calls the gating helper directly and so does not pass through this test.
    if (!jpeg_v2_0_is_idle(adev)) return -EBUSY;
    jpeg_v2_0_enable_clock_gating(adev);
  } else {
    jpeg_v2_0_disable_clock_gating(adev);
  }
  return 0;
}

int jpeg_v2_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  // A repeated request costs nothing and does not reprogram the ring, which would reset its
  // pointers.
  if (state == adev->jpeg.cur_state) return 0;
  // Any state other than GATE runs the start program.
  const int r = state == DOV_PG_STATE_GATE ? jpeg_v2_0_stop(adev) : jpeg_v2_0_start(adev);
  // Recorded on success only, so asking again after a time-out retries the transition instead of
  // returning early.
  if (!r) adev->jpeg.cur_state = state;
  return r;
}

namespace {
// Neither hw_init nor resume calls the start program directly; it is reached through
// set_powergating_state.
constexpr zeduve_ip_funcs jpeg_v2_0_ip_funcs = {
    .name = "jpeg_v2_0",
    .early_init = jpeg_v2_0_early_init,
    .sw_init = jpeg_v2_0_sw_init,
    .sw_fini = jpeg_v2_0_sw_fini,
    .hw_init = jpeg_v2_0_hw_init,
    .hw_fini = jpeg_v2_0_hw_fini,
    .suspend = jpeg_v2_0_suspend,
    .resume = jpeg_v2_0_resume,
    .is_idle = jpeg_v2_0_is_idle,
    .wait_for_idle = jpeg_v2_0_wait_for_idle,
    .set_clockgating_state = jpeg_v2_0_set_clockgating_state,
    .set_powergating_state = jpeg_v2_0_set_powergating_state,
};
}  // namespace

constexpr zeduve_ip_block_version jpeg_v2_0_ip_block = {DOV_IP_BLOCK_TYPE_JPEG, 2, 0, 0, &jpeg_v2_0_ip_funcs};

}  // namespace orv

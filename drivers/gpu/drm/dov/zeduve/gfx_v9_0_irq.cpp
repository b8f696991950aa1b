// The GFX 9 interrupts (end of pipe, privileged register and instruction
// faults), idle and soft reset, clock and power gating, and the GFX
// operations table (bank selection, GPU clock, wave dumps).
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// --- Interrupt sources ------------------------------------------------------------------------

namespace {

// Shared by the ring 0 callbacks below. The bit serves both as the mask and, for state 1, as the
// new value, so the other enables in the register keep their setting. A state above 1 changes
// nothing.
void set_bit_to(zeduve_device* adev, gc9_reg r, u32 bit, u32 state) {
  if (state > 1) return;
  gc9_rmw(adev, r, bit, state ? bit : 0);
}

// End-of-pipe interrupt of one pipe of the first MEC; plain read-modify-write.
void gfx_v9_0_set_compute_eop_interrupt_state(zeduve_device* adev, u32 pipe, u32 state) {
  if (state > 1) return;
  // The pipes' control registers sit at consecutive addresses, so the pipe number is added to the
  // address of pipe 0. Type 4 arrives here as pipe 2 and touches base + 2.
  const u32 reg = gc9_addr(adev, gc9_CP_ME1_PIPE0_INT_CNTL) + pipe;
  const u32 v = RREG32(reg);
  WREG32(reg, state ? v | (1u << 26) : v & ~(1u << 26));
}

// Type 0 is the GFX ring and types 2 to 5 are pipes 0 to 3 of the first MEC. Types 6 to 9 only log
// a debug line and type 1 does nothing. The result is 0 in every case, so a caller cannot tell
// that a type had no effect.
int gfx_v9_0_set_eop_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type == 0) {
    set_bit_to(adev, gc9_CP_INT_CNTL_RING0, 1u << 26, state);
  } else if (type >= 2 && type <= 5) {
    gfx_v9_0_set_compute_eop_interrupt_state(adev, type - 2, state);
  } else if (type >= 6 && type <= 9) {
    DRM_DEBUG("invalid me %d\n", 2);
  }
  return 0;
}

// The type is ignored because there is one source. The enable shares CP_INT_CNTL_RING0 with the
// end-of-pipe bit 26 and the instruction fault bit 22, so it must be changed by read-modify-write.
int gfx_v9_0_set_priv_reg_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_to(adev, gc9_CP_INT_CNTL_RING0, 1u << 23, state);
  return 0;
}

int gfx_v9_0_set_priv_inst_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_to(adev, gc9_CP_INT_CNTL_RING0, 1u << 22, state);
  return 0;
}

struct ring_id {
  u32 me, pipe, queue;
};
// Unpacks the ring id byte: bits 0-1 are the pipe, bits 2-3 the me, bits 4-6 the queue. For
// example 0x25 gives me 1, pipe 1, queue 2.
ring_id decode(const zeduve_iv_entry* entry) {
  return {(entry->ring_id & 0x0c) >> 2, entry->ring_id & 0x03, (entry->ring_id & 0x70) >> 4};
}

// Routes the interrupt to the ring that raised it and lets its fence code collect finished work.
// An id that matches no ring is dropped and still returns 0.
int gfx_v9_0_eop_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG("IH: CP EOP\n");
  const ring_id id = decode(entry);
  switch (id.me) {
    case 0:
      // For me 0 the pipe and queue are not compared; everything goes to the first GFX ring.
      zeduve_fence_process(&adev->gfx.gfx_ring[0]);
      break;
    case 1: case 2:
      for (u32 i = 0; i < adev->gfx.num_compute_rings; i++) {
        zeduve_ring* ring = &adev->gfx.compute_ring[i];
        // All three parts must match, since several compute rings can share an me and a pipe and
        // differ only in the queue.
        if (ring->me == id.me && ring->pipe == id.pipe && ring->queue == id.queue) zeduve_fence_process(ring);
      }
      break;
    default:
      break;
  }
  return 0;
}

// Same routing as the end-of-pipe handler, but the matching ring's scheduler is told of a fault.
// drm_sched_fault starts the scheduler's timeout handling at once instead of waiting for the job
// to run out of time.
void gfx_v9_0_fault(zeduve_device* adev, const zeduve_iv_entry* entry) {
  const ring_id id = decode(entry);
  switch (id.me) {
    case 0:
      drm_sched_fault(&adev->gfx.gfx_ring[0].sched);
      break;
    case 1: case 2:
      for (u32 i = 0; i < adev->gfx.num_compute_rings; i++) {
        zeduve_ring* ring = &adev->gfx.compute_ring[i];
        if (ring->me == id.me && ring->pipe == id.pipe && ring->queue == id.queue) drm_sched_fault(&ring->sched);
      }
      break;
    default:
      break;
  }
}

int gfx_v9_0_priv_reg_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal register access in command stream\n");
  gfx_v9_0_fault(adev, entry);
  return 0;
}

int gfx_v9_0_priv_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal instruction in command stream\n");
  gfx_v9_0_fault(adev, entry);
  return 0;
}

}  // namespace

const zeduve_irq_src_funcs gfx_v9_0_eop_irq_funcs = {.set = gfx_v9_0_set_eop_interrupt_state, .process = gfx_v9_0_eop_irq};
const zeduve_irq_src_funcs gfx_v9_0_priv_reg_irq_funcs = {.set = gfx_v9_0_set_priv_reg_fault_state, .process = gfx_v9_0_priv_reg_irq};
const zeduve_irq_src_funcs gfx_v9_0_priv_inst_irq_funcs = {.set = gfx_v9_0_set_priv_inst_fault_state,
                                                           .process = gfx_v9_0_priv_inst_irq};
// The extern keyword is required: without it a const object at namespace scope would be a
// definition and would need an initialiser here.
extern const zeduve_irq_src_funcs gfx_v9_0_cp_ecc_error_irq_funcs;

void gfx_v9_0_set_irq_funcs(zeduve_device* adev) {
  zeduve_gfx* gfx = &adev->gfx;
  // Ten types cover the numbers 0 to 9 that gfx_v9_0_set_eop_interrupt_state tells apart; keep the
  // two in step.
  gfx->eop_irq.num_types = 10;
  gfx->eop_irq.funcs = &gfx_v9_0_eop_irq_funcs;
  gfx->priv_reg_irq.num_types = 1;
  gfx->priv_reg_irq.funcs = &gfx_v9_0_priv_reg_irq_funcs;
  gfx->priv_inst_irq.num_types = 1;
  gfx->priv_inst_irq.funcs = &gfx_v9_0_priv_inst_irq_funcs;
  gfx->cp_ecc_error_irq.num_types = 2;
  gfx->cp_ecc_error_irq.funcs = &gfx_v9_0_cp_ecc_error_irq_funcs;
}

// --- Idle and soft reset -----------------------------------------------------------------------

bool gfx_v9_0_is_idle(zeduve_device* adev) { return !(gc9_rreg(adev, gc9_GRBM_STATUS) & (1u << 31)); }

// Polls the busy bit, bit 31 of GRBM_STATUS, with a microsecond's pause between reads. Returns 0
// as soon as it is clear, or -ETIMEDOUT once poll_more ends the loop.
int gfx_v9_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (gfx_v9_0_is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Turns the busy bits into GRBM_SOFT_RESET bits without touching the hardware. A status of
// 0x20000000 gives 0x1, 0x40000000 gives 0x00010001, and the latter with bit 24 of the second
// status gives 0x00010005. Zero means there is nothing to reset.
u32 gfx_v9_0_soft_reset_mask(u32 grbm_status, u32 grbm_status2) {
  u32 mask = 0;
  if (grbm_status & 0x47DEC000) mask = 0x00010001;   // CP and GFX
  if (grbm_status & 0x30000000) mask |= 0x1;          // CP
  if (grbm_status2 & (1u << 24)) mask |= 0x4;         // RLC
  return mask;
}

// Stops the RLC and the command processors first, so that they are not running while the reset
// bits are pulsed. They are not started again here; bringing them back is left to the caller.
int gfx_v9_0_soft_reset(zeduve_device* adev) {
  const u32 mask = gfx_v9_0_soft_reset_mask(gc9_rreg(adev, gc9_GRBM_STATUS), gc9_rreg(adev, gc9_GRBM_STATUS2));
  if (!mask) return 0;
  adev->gfx.rlc.funcs->stop(adev);
  if (adev->gfx.num_gfx_rings) gfx_v9_0_cp_gfx_enable(adev, false);
  gfx_v9_0_cp_compute_enable(adev, false);
  // Starts from the current register value, so reset bits outside the mask are written back as
  // they were found.
  u32 tmp = gc9_rreg(adev, gc9_GRBM_SOFT_RESET) | mask;
  dev_info(adev->dev, "zeduve: GRBM_SOFT_RESET=0x%08X\n", tmp);
  // The read that follows pushes the posted write out to the device, so the 50 microseconds count
  // from when the reset has really been asserted. The release below uses the same pattern.
  gc9_wreg(adev, gc9_GRBM_SOFT_RESET, tmp);
  (void)gc9_rreg(adev, gc9_GRBM_SOFT_RESET);
  udelay(50);
  tmp &= ~mask;
  gc9_wreg(adev, gc9_GRBM_SOFT_RESET, tmp);
  (void)gc9_rreg(adev, gc9_GRBM_SOFT_RESET);
  udelay(50);
  return 0;
}

// --- Clock gating ---------------------------------------------------------------------------------

namespace {

// These bits are used in two directions: the update functions test them in adev->cg_flags to see
// what the chip may use, and gfx_v9_0_get_clockgating_state reports them for what is switched on.
constexpr u32 CG_MGCG = 0x1, CG_MGLS = 0x2, CG_CGCG = 0x4, CG_CGLS = 0x8, CG_CP_LS = 0x40, CG_RLC_LS = 0x80,
              CG_3D_CGCG = 0x100000, CG_3D_CGLS = 0x200000;
constexpr u32 PG_GFX_PG = 0x1, PG_GFX_SMG = 0x2, PG_GFX_DMG = 0x4, PG_CP = 0x20, PG_RLC_SMU_HS = 0x80,
              PG_GFX_PIPELINE = 0x1000;

// A gated write only when the value changes.
void write_if_changed(zeduve_device* adev, gc9_reg r, u32 def, u32 data) {
  if (def != data) gc9_wreg(adev, r, data);
}

// The override register works in reverse: a set bit holds gating off. On a chip other than ZEDA12,
// enabling turns 0x67 into 0x02 and disabling turns 0x02 back into 0x67. Bit 1 is set on both
// paths. All changes are made between entering and leaving RLC safe mode.
void gfx_v9_0_update_medium_grain_clock_gating(zeduve_device* adev, bool enable) {
  const bool z12 = adev->asic_type == CHIP_ZEDA12;
  zeduve_gfx_rlc_enter_safe_mode(adev);
  const u32 def = gc9_rreg(adev, gc9_RLC_CGTT_MGCG_OVERRIDE);
  // A request to enable on a chip without CG_MGCG takes the else branch, so gating is actively
  // switched off rather than left as it was.
  if (enable && (adev->cg_flags & CG_MGCG)) {
    u32 data = def;
    // Bit 0 is left alone on ZEDA12, here and in the disable path, so it keeps whatever value it
    // had.
    if (!z12) data &= ~1u;
    data &= ~((1u << 2) | (1u << 5) | (1u << 6));
    data |= 1u << 1;
    write_if_changed(adev, gc9_RLC_CGTT_MGCG_OVERRIDE, def, data);
    // Memory light sleep is only turned on along with medium grain gating; CG_MGLS allows it in
    // general, and one more flag each picks the RLC and the CP memories.
    if (adev->cg_flags & CG_MGLS) {
      if (adev->cg_flags & CG_RLC_LS) {
        const u32 d = gc9_rreg(adev, gc9_RLC_MEM_SLP_CNTL);
        write_if_changed(adev, gc9_RLC_MEM_SLP_CNTL, d, d | 1);
      }
      if (adev->cg_flags & CG_CP_LS) {
        const u32 d = gc9_rreg(adev, gc9_CP_MEM_SLP_CNTL);
        write_if_changed(adev, gc9_CP_MEM_SLP_CNTL, d, d | 1);
      }
    }
  } else {
    u32 data = def | (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6);
    if (!z12) data |= 1;
    write_if_changed(adev, gc9_RLC_CGTT_MGCG_OVERRIDE, def, data);
    // Light sleep is cleared whatever cg_flags says, so no memory stays in sleep mode after medium
    // grain gating has been turned off.
    u32 d = gc9_rreg(adev, gc9_RLC_MEM_SLP_CNTL);
    if (d & 1) gc9_wreg(adev, gc9_RLC_MEM_SLP_CNTL, d & ~1u);
    d = gc9_rreg(adev, gc9_CP_MEM_SLP_CNTL);
    if (d & 1) gc9_wreg(adev, gc9_CP_MEM_SLP_CNTL, d & ~1u);
  }
  zeduve_gfx_rlc_exit_safe_mode(adev);
}

// Both the 3D and the coarse grain enable paths call this. Once the register holds the value, the
// later call costs a read and no write.
void update_poll_cntl(zeduve_device* adev) {
  write_if_changed(adev, gc9_CP_RB_WPTR_POLL_CNTL, gc9_rreg(adev, gc9_CP_RB_WPTR_POLL_CNTL), 0x00900100);
}

void gfx_v9_0_update_3d_clock_gating(zeduve_device* adev, bool enable) {
  zeduve_gfx_rlc_enter_safe_mode(adev);
  if (enable) {
    const u32 def = gc9_rreg(adev, gc9_RLC_CGTT_MGCG_OVERRIDE);
    write_if_changed(adev, gc9_RLC_CGTT_MGCG_OVERRIDE, def, def & ~(1u << 7));
    // Here the flags shape the value instead of choosing the branch. With both flags the register
    // becomes 0x3601 | 0x3E = 0x363F; with neither it becomes 0. The override bit is released
    // before this control value is written.
    u32 data = (adev->cg_flags & CG_3D_CGCG) ? 0x3601 : 0;
    if (adev->cg_flags & CG_3D_CGLS) data |= 0x3E;
    write_if_changed(adev, gc9_RLC_CGCG_CGLS_CTRL_3D, gc9_rreg(adev, gc9_RLC_CGCG_CGLS_CTRL_3D), data);
    update_poll_cntl(adev);
  } else {
    const u32 d = gc9_rreg(adev, gc9_RLC_CGCG_CGLS_CTRL_3D);
    // Bits 0 and 1 are the two enables that gfx_v9_0_get_clockgating_state reads back. Only they
    // are cleared, the other fields stay, and nothing is written if both are already off.
    if (d & 3) gc9_wreg(adev, gc9_RLC_CGCG_CGLS_CTRL_3D, d & ~3u);
  }
  zeduve_gfx_rlc_exit_safe_mode(adev);
}

void gfx_v9_0_update_coarse_grain_clock_gating(zeduve_device* adev, bool enable) {
  zeduve_gfx_rlc_enter_safe_mode(adev);
  if (enable && (adev->cg_flags & CG_CGCG)) {
    const u32 def = gc9_rreg(adev, gc9_RLC_CGTT_MGCG_OVERRIDE);
    u32 data = def & ~(1u << 3);
    // Override bit 4 follows CG_CGLS: cleared to let light sleep work, set to hold it off when the
    // chip has coarse grain gating alone.
    if (adev->cg_flags & CG_CGLS) data &= ~(1u << 4);
    else data |= 1u << 4;
    write_if_changed(adev, gc9_RLC_CGTT_MGCG_OVERRIDE, def, data);
    // With CG_CGLS the final value is 0x20003F on Vovudaru and 0x363F on the other chips.
    u32 ctrl = adev->asic_type == CHIP_VOVUDARU ? 0x200001 : 0x3601;
    if (adev->cg_flags & CG_CGLS) ctrl |= 0x3E;
    write_if_changed(adev, gc9_RLC_CGCG_CGLS_CTRL, gc9_rreg(adev, gc9_RLC_CGCG_CGLS_CTRL), ctrl);
    update_poll_cntl(adev);
  } else {
    const u32 d = gc9_rreg(adev, gc9_RLC_CGCG_CGLS_CTRL);
    if (d & 3) gc9_wreg(adev, gc9_RLC_CGCG_CGLS_CTRL, d & ~3u);
  }
  zeduve_gfx_rlc_exit_safe_mode(adev);
}

}  // namespace

// Enabling goes from medium grain through 3D to coarse grain, and disabling runs in exactly the
// reverse order, so coarse gating is never left on while medium gating is being removed. Any state
// other than DOV_CG_STATE_GATE disables.
int gfx_v9_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  // A range test on the enum, so it depends on the order of the chip constants: a chip added
  // between the two ends is included automatically.
  if (adev->asic_type < CHIP_ZEDA10 || adev->asic_type > CHIP_DERARERIZ) return 0;
  const bool enable = state == DOV_CG_STATE_GATE;
  if (enable) {
    gfx_v9_0_update_medium_grain_clock_gating(adev, true);
    if (adev->gfx.num_gfx_rings) gfx_v9_0_update_3d_clock_gating(adev, true);
    gfx_v9_0_update_coarse_grain_clock_gating(adev, true);
  } else {
    gfx_v9_0_update_coarse_grain_clock_gating(adev, false);
    if (adev->gfx.num_gfx_rings) gfx_v9_0_update_3d_clock_gating(adev, false);
    gfx_v9_0_update_medium_grain_clock_gating(adev, false);
  }
  return 0;
}

// Reports what the registers hold, not what cg_flags permits. Each finding is ORed into *flags.
void gfx_v9_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  u32 data = zeduve_kiq_rreg(adev, gc9_addr(adev, gc9_RLC_CGTT_MGCG_OVERRIDE));
  // The test is inverted because this is an override bit: clear means that medium grain gating is
  // active.
  if (!(data & (1u << 2))) *flags |= CG_MGCG;
  data = zeduve_kiq_rreg(adev, gc9_addr(adev, gc9_RLC_CGCG_CGLS_CTRL));
  if (data & 1) *flags |= CG_CGCG;
  if (data & 2) *flags |= CG_CGLS;
  data = zeduve_kiq_rreg(adev, gc9_addr(adev, gc9_RLC_MEM_SLP_CNTL));
  // Either sleeping memory also implies CG_MGLS, matching the enable path, which sets these bits
  // only under that flag.
  if (data & 1) *flags |= CG_RLC_LS | CG_MGLS;
  data = zeduve_kiq_rreg(adev, gc9_addr(adev, gc9_CP_MEM_SLP_CNTL));
  if (data & 1) *flags |= CG_CP_LS | CG_MGLS;
  if (adev->asic_type != CHIP_VOVUDARU) {
    data = zeduve_kiq_rreg(adev, gc9_addr(adev, gc9_RLC_CGCG_CGLS_CTRL_3D));
    if (data & 1) *flags |= CG_3D_CGCG;
    if (data & 2) *flags |= CG_3D_CGLS;
  }
}

// --- Power gating ----------------------------------------------------------------------------------

namespace {

// Sets or clears the given bits of RLC_PG_CNTL and leaves the rest alone. The register is read
// afresh on each call, so a series of calls adds up.
void pg_bits(zeduve_device* adev, u32 bits, bool on) {
  const u32 reg = gc9_addr(adev, gc9_RLC_PG_CNTL);
  const u32 def = RREG32(reg);
  const u32 data = on ? def | bits : def & ~bits;
  if (def != data) WREG32(reg, data);
}

}  // namespace

// Example for DADED or VAZEZI, gating with PG_GFX_PG and PG_GFX_SMG only: bits 0, 3 and 15 end up
// set, bits 2, 17 and 18 clear, and bit 4 is not touched. Chips without a case are accepted and
// ignored.
int gfx_v9_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  const bool enable = state == DOV_PG_STATE_GATE;
  switch (adev->asic_type) {
    case CHIP_ZEDA12:
      zeduve_gfx_off_ctrl(adev, enable);
      break;
    case CHIP_DADED: case CHIP_VAZEZI: {
      const u32 pg = adev->pg_flags;
      // GFXOFF is forbidden before the first register access when ungating, and allowed only after
      // the last one when gating, so the block is not handed over for power-down halfway through
      // the sequence.
      if (!enable) zeduve_gfx_off_ctrl(adev, false);
      pg_bits(adev, (1u << 17) | (1u << 18), pg & PG_RLC_SMU_HS);
      // Inverted: bit 15 set means CP power gating is disabled. This bit and bits 17 and 18 depend
      // on pg_flags alone, not on the requested state.
      pg_bits(adev, 1u << 15, !(pg & PG_CP));
      zeduve_gfx_rlc_enter_safe_mode(adev);
      pg_bits(adev, 1u << 0, (pg & PG_GFX_PG) && enable);
      if (pg & PG_GFX_PIPELINE) {
        const bool pipe_on = (pg & PG_GFX_PG) && enable;
        pg_bits(adev, 1u << 4, pipe_on);
        // The value is thrown away; the access itself is the purpose, touching a GFX register once
        // pipeline gating has been turned off.
        if (!pipe_on) (void)gc9_rreg(adev, gc9_DB_RENDER_CONTROL);
      }
      zeduve_gfx_rlc_exit_safe_mode(adev);
      pg_bits(adev, 1u << 3, (pg & PG_GFX_SMG) && enable);
      pg_bits(adev, 1u << 2, (pg & PG_GFX_DMG) && enable);
      if (enable) zeduve_gfx_off_ctrl(adev, true);
      break;
    }
    default:
      break;
  }
  return 0;
}

// --- GFX operations ---------------------------------------------------------------------------------

u32 gfx_v9_0_select_se_sh_value(u32 se_num, u32 sh_num, u32 instance) {
  // 0xffffffff selects broadcast for a field; other numbers are cut to 8 bits so that they cannot
  // spill into a neighbour. Engine 1, array 0 and all instances give 0x40010000; broadcast in all
  // three gives 0xE0000000.
  u32 data = instance == 0xffffffff ? 1u << 30 : (instance & 0xff);
  data |= se_num == 0xffffffff ? 1u << 31 : (se_num & 0xff) << 16;
  data |= sh_num == 0xffffffff ? 1u << 29 : (sh_num & 0xff) << 8;
  return data;
}

// The selection stays in force for later register accesses. A caller that narrows it has to go
// back to broadcast afterwards and keep other users out in between.
void gfx_v9_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance) {
  gc9_wreg(adev, gc9_GRBM_GFX_INDEX, gfx_v9_0_select_se_sh_value(se_num, sh_num, instance), SOC15_RLC_SHADOWED);
}

namespace {

constexpr char kSrc[] = "drivers/gpu/drm/dov/zeduve/gfx_v9_0";

// Index and data form a pair: the read returns whatever was last selected, so nothing else may
// write SQ_IND_INDEX between the two accesses. Wave 5 of SIMD 0 at address 0x12 gives the index
// 0x122005.
u32 wave_read_ind(zeduve_device* adev, u32 simd, u32 wave, u32 address) {
  gc9_wreg(adev, gc9_SQ_IND_INDEX, wave | simd << 4 | address << 16 | (1u << 13), SOC15_RLC_SHADOWED);
  return gc9_rreg(adev, gc9_SQ_IND_DATA);
}

// Bit 12 makes the index advance by itself, so it is written once and each read of the data
// register yields the next value. The buffer must hold num dwords; num 0 reads none.
void wave_read_regs(zeduve_device* adev, u32 simd, u32 wave, u32 thread, u32 regno, u32 num, u32* out) {
  gc9_wreg(adev, gc9_SQ_IND_INDEX, wave | simd << 4 | regno << 16 | thread << 6 | (1u << 12) | (1u << 13),
           SOC15_RLC_SHADOWED);
  while (num--) *(out++) = gc9_rreg(adev, gc9_SQ_IND_DATA);
}

// Scalar registers start at 0x200 in the indirect space and belong to the whole wave, so the
// thread is 0. Vector registers, below, start at 0x400 and are read for one thread.
void gfx_v9_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst) {
  wave_read_regs(adev, simd, wave, 0, start + 0x200, size, dst);
}

void gfx_v9_0_read_wave_vgprs(zeduve_device* adev, u32 simd, u32 wave, u32 thread, u32 start, u32 size, u32* dst) {
  wave_read_regs(adev, simd, wave, thread, start + 0x400, size, dst);
}

void gfx_v9_0_select_me_pipe_q(zeduve_device* adev, u32 me, u32 pipe, u32 q, u32 vm) { soc15_grbm_select(adev, me, pipe, q, vm); }

// Has the GPU copy the clock into a writeback slot through the KIQ ring, then polls for the fence.
// The ring lock covers the slot allocation and the packet, so packets from different readers
// cannot mix. Returns all ones on failure.
u64 kiq_read_clock(zeduve_device* adev) {
  zeduve_kiq* kiq = &adev->gfx.kiq;
  zeduve_ring* ring = &kiq->ring;
  u32 reg_val_offs = 0, seq;
  bool have_slot = false;
  unsigned long flags;
  spin_lock_irqsave(&kiq->ring_lock, flags);
  if (zeduve_device_wb_alloc(adev, &reg_val_offs)) {
    spin_unlock_irqrestore(&kiq->ring_lock, flags);
    printk(KERN_ERR "zeduve: critical bug! too many kiq readers\n");
    goto failed;
  }
  have_slot = true;
  if (zeduve_ring_alloc(ring, 32) == 0) {
    // The slot number counts dwords, so slot 8 lies 32 bytes into the writeback buffer.
    const u64 addr = adev->wb.gpu_addr + u64{reg_val_offs} * 4;
    zeduve_ring_write(ring, PACKET3(PACKET3_COPY_DATA, 4));
    zeduve_ring_write(ring, 0x00110509);
    zeduve_ring_write(ring, 0);
    zeduve_ring_write(ring, 0);
    zeduve_ring_write(ring, static_cast<u32>(addr));
    zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  }
  if (zeduve_fence_emit_polling(ring, &seq, 5000)) {
    // Without a fence nobody could tell when the copy is done, so the packet is withdrawn before
    // the lock is released.
    zeduve_ring_undo(ring);
    spin_unlock_irqrestore(&kiq->ring_lock, flags);
    goto failed;
  }
  zeduve_ring_commit(ring);
  // The lock must be dropped before the wait, because msleep below may not be called with a
  // spinlock held and interrupts off.
  spin_unlock_irqrestore(&kiq->ring_lock, flags);
  {
    s32 r = zeduve_fence_wait_polling(ring, seq, 5000);
    // Retries up to 1000 times with a 5 ms sleep before each, but gives up early once a GPU reset
    // begins.
    for (int cnt = 0; r < 1 && !adev->in_gpu_reset && cnt < 1000; cnt++) {
      msleep(5);
      r = zeduve_fence_wait_polling(ring, seq, 5000);
    }
    if (r < 1) goto failed;
  }
  // Keeps the CPU from reading the slot before it has seen the fence; otherwise stale contents
  // could be returned.
  cpu::mfence();
  {
    // The 64-bit value spans two dwords, low half first. The extra braces end the scope of this
    // variable before the label, since a goto may not jump past an initialisation into its scope.
    const u64 value = adev->wb.wb[reg_val_offs] | u64{adev->wb.wb[reg_val_offs + 1]} << 32;
    zeduve_device_wb_free(adev, reg_val_offs);
    return value;
  }
failed:
  // The first failure comes before a slot exists, so the flag prevents freeing one that was never
  // allocated.
  if (have_slot) zeduve_device_wb_free(adev, reg_val_offs);
  printk(KERN_ERR "zeduve: failed to read gpu clock\n");
  return ~0ull;
}

}  // namespace

// Appends 16 dwords at *no_fields, a leading 1 and then the 15 registers in table order, and
// advances the count. The buffer needs room for them. A nonzero simd only warns; the read still
// goes ahead.
void gfx_v9_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields) {
  if (simd != 0) warn_at(kSrc, __LINE__, 0, nullptr);   // the hardware reads SIMD 0 only here
  static constexpr u32 regs_in_order[] = {0x12, 0x18, 0x19, 0x27E, 0x27F, 0x14, 0x1A, 0x1B,
                                          0x15, 0x16, 0x13, 0x17, 0x1C,  0x27C, 0x11};
  dst[(*no_fields)++] = 1;
  for (u32 r : regs_in_order) dst[(*no_fields)++] = wave_read_ind(adev, simd, wave, r);
}

u64 gfx_v9_0_get_gpu_clock_counter(zeduve_device* adev) {
  if (adev->asic_type == CHIP_VAZEZI) {
    const u32 upper_reg = soc15_reg(adev, SMUIO_HWIP, 0, 1, smuio_mmGOLDEN_TSC_COUNT_UPPER);
    const u32 lower_reg = soc15_reg(adev, SMUIO_HWIP, 0, 1, smuio_mmGOLDEN_TSC_COUNT_LOWER);
    const u32 hi = RREG32(upper_reg);
    u32 lo = RREG32(lower_reg);
    const u32 hi_check = RREG32(upper_reg);
    // Guards against a carry between the reads. With hi 4, lo 0xFFFFFFF0 and hi_check 5, joining
    // the old low half to 5 would put the clock almost 2^32 ticks ahead, so the low half is read
    // again.
    if (hi != hi_check) lo = RREG32(lower_reg);
    return lo | u64{hi_check} << 32;
  }
  zeduve_gfx_off_ctrl(adev, false);
  // The capture and the two reads must stay together; a second caller capturing in between would
  // mix halves of two different times.
  mutex_lock(&adev->gfx.gpu_clock_mutex);
  u64 clock;
  if (adev->asic_type == CHIP_ZEDA10 && zeduve_sriov_runtime(adev)) {
    clock = kiq_read_clock(adev);
  } else {
    // Latches the counter, so both halves come from one moment and it does not matter which of
    // them is read first.
    gc9_wreg(adev, gc9_RLC_CAPTURE_GPU_CLOCK_COUNT, 1);
    clock = gc9_rreg(adev, gc9_RLC_GPU_CLOCK_COUNT_LSB) | u64{gc9_rreg(adev, gc9_RLC_GPU_CLOCK_COUNT_MSB)} << 32;
  }
  mutex_unlock(&adev->gfx.gpu_clock_mutex);
  zeduve_gfx_off_ctrl(adev, true);
  return clock;
}

const zeduve_gfx_funcs gfx_v9_0_gfx_funcs = {
    .get_gpu_clock_counter = gfx_v9_0_get_gpu_clock_counter,
    .select_se_sh = gfx_v9_0_select_se_sh,
    .read_wave_data = gfx_v9_0_read_wave_data,
    .read_wave_vgprs = gfx_v9_0_read_wave_vgprs,
    .read_wave_sgprs = gfx_v9_0_read_wave_sgprs,
    .select_me_pipe_q = gfx_v9_0_select_me_pipe_q,
    .init_spm_golden = nullptr,
    .update_perfmon_mgcg = nullptr,
};

}  // namespace orv

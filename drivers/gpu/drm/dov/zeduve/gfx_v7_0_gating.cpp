// The GFX 7 interrupt sources (end of pipe, privileged register access,
// privileged instruction), clock gating through the RLC serdes, power
// gating, and the idle check, idle wait and soft reset.
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx7;

namespace {

// Clock-gating support flags.
constexpr u32 kCgMgcg = 0x1, kCgMgls = 0x2, kCgCgcg = 0x4, kCgCgts = 0x10, kCgCgtsLs = 0x20, kCgCpLs = 0x40;
// Power-gating support flags; kPgAny is every GFX power-gating feature.
constexpr u32 kPgGfx = 0x1, kPgSmg = 0x2, kPgDmg = 0x4, kPgCp = 0x20, kPgGds = 0x40, kPgRlcSmu = 0x80;
// The sum is 0x1 + 0x2 + 0x4 + 0x20 + 0x40 + 0x80 = 0xE7. A new flag has to be added here as well,
// or a device with only that flag set is skipped by init, fini and the state change below.
constexpr u32 kPgAny = 0xE7;

// Writes a register only when the value changes.
void update(zeduve_device* adev, u32 reg, u32 v) {
  if (RREG32(reg) != v) WREG32(reg, v);
}
// The mask may hold several bits, and bits outside it keep their value. The write is skipped when
// nothing changes, so a repeated call costs one read.
void update_bit(zeduve_device* adev, u32 reg, u32 bit, bool set) {
  const u32 o = RREG32(reg);
  const u32 v = set ? o | bit : o & ~bit;
  if (v != o) WREG32(reg, v);
}

// Sends one serdes command to all masters. The SE/SH selection is shared by the whole device, so
// it is set and used under grbm_idx_mutex, and it is left on broadcast, the state other register
// writes expect. The two masks go in before the command that uses them.
void serdes_broadcast(zeduve_device* adev, u32 command) {
  mutex_lock(&adev->grbm_idx_mutex);
  gfx_v7_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_CU_MASTER_MASK, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_NONCU_MASTER_MASK, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_CTRL, command);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// A serdes command with the RLC halted around it.
void serdes_command(zeduve_device* adev, u32 command) {
  // Halting takes grbm_idx_mutex itself through the serdes wait, so it must come before
  // serdes_broadcast locks the same mutex. The value returned is the old RLC_CNTL, and writing it
  // back leaves an RLC that was already off still off.
  const u32 t = gfx_v7_0_halt_rlc(adev);
  serdes_broadcast(adev, command);
  gfx_v7_0_update_rlc(adev, t);
}

// The bit is a disable bit, so the condition is inverted: it is cleared only when the caller
// enables and the support flag is set. With the flag missing, a call with enable true still sets
// it.
void gfx_v7_0_enable_cp_pg(zeduve_device* adev, bool enable) {
  update_bit(adev, mmRLC_PG_CNTL, 0x8000, !(enable && (adev->pg_flags & kPgCp)));
}
// Works like enable_cp_pg, with 0x2000 as the disable bit.
void gfx_v7_0_enable_gds_pg(zeduve_device* adev, bool enable) {
  update_bit(adev, mmRLC_PG_CNTL, 0x2000, !(enable && (adev->pg_flags & kPgGds)));
}

// Gives the RLC what it needs before gating is switched on: the clear-state descriptor, the
// register list, the buffer addresses and the delays. The address register is written once for
// each block, and the data writes after it rely on the address advancing by itself.
void gfx_v7_0_init_gfx_cgpg(zeduve_device* adev) {
  const zeduve_rlc& rlc = adev->gfx.rlc;
  WREG32(mmRLC_GPM_SCRATCH_ADDR, 0x3D);
  // The descriptor is three words: address high, address low, size. Without clear-state data three
  // zeros fill the same slots, so no old descriptor stays behind.
  if (rlc.cs_data) {
    WREG32(mmRLC_GPM_SCRATCH_DATA, u32(rlc.clear_state_gpu_addr >> 32));
    WREG32(mmRLC_GPM_SCRATCH_DATA, u32(rlc.clear_state_gpu_addr));
    WREG32(mmRLC_GPM_SCRATCH_DATA, rlc.clear_state_size);
  } else {
    for (int i = 0; i < 3; ++i) WREG32(mmRLC_GPM_SCRATCH_DATA, 0);
  }
  // The list is set only on APUs (see gfx_v7_0_rlc_init); elsewhere the pointer is null and this
  // block is skipped.
  if (rlc.reg_list) {
    WREG32(mmRLC_GPM_SCRATCH_ADDR, 0x90);
    for (u32 i = 0; i < rlc.reg_list_size; ++i) WREG32(mmRLC_GPM_SCRATCH_DATA, rlc.reg_list[i]);
  }
  update_bit(adev, mmRLC_PG_CNTL, 0x2, true);
  // Both bases are programmed in units of 256 bytes: address 0x12345600 becomes 0x123456. The low
  // eight bits are lost, so the buffers must be aligned to 256 bytes.
  WREG32(mmRLC_SAVE_AND_RESTORE_BASE, u32(rlc.save_restore_gpu_addr >> 8));
  WREG32(mmRLC_JUMP_TABLE_RESTORE, u32(rlc.cp_table_gpu_addr >> 8));
  // Keeps the low 16 bits and replaces the upper half with 0x60.
  WREG32(mmCP_RB_WPTR_POLL_CNTL, (RREG32(mmCP_RB_WPTR_POLL_CNTL) & 0xFFFF) | 0x600000);
  WREG32(mmRLC_PG_DELAY, 0x10101010);
  WREG32(mmRLC_PG_DELAY_2, (RREG32(mmRLC_PG_DELAY_2) & ~0xFFu) | 3);
  // Replaces the field in bits 18 to 3. 0x3800 is already shifted, so the field value is 0x3800 >>
  // 3 = 0x700; the enable in bit 0 is left for update_gfx_pg.
  WREG32(mmRLC_AUTO_PG_CTRL, (RREG32(mmRLC_AUTO_PG_CTRL) & ~0x7FFF8u) | 0x3800);
  gfx_v7_0_enable_cp_pg(adev, true);
  gfx_v7_0_enable_gds_pg(adev, true);
}

// Processes every compute ring on the vector's micro engine and pipe.
template <typename Fn>
void for_rings_of(zeduve_device* adev, const zeduve_iv_entry* entry, Fn fn) {
  // Bits 3-2 of ring_id are the micro engine and bits 1-0 the pipe: 0x05 gives engine 1, pipe 1.
  // Higher bits are ignored, so the queue is not told apart and each ring on the pipe is handed to
  // fn. Engine 3 matches nothing.
  const u32 me = (entry->ring_id >> 2) & 3, pipe = entry->ring_id & 3;
  if (me == 0) {
    fn(&adev->gfx.gfx_ring[0]);
  } else if (me == 1 || me == 2) {
    for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) {
      zeduve_ring* ring = &adev->gfx.compute_ring[i];
      if (ring->me == me && ring->pipe == pipe) fn(ring);
    }
  }
}

// State 0 clears the bit, 1 sets it, and another value leaves the register alone. The three
// interrupt sources share mmCP_INT_CNTL_RING0, so the other bits have to survive the
// read-modify-write.
void set_bit_state(zeduve_device* adev, u32 reg, u32 bit, u32 state) {
  if (state == 0) WREG32(reg, RREG32(reg) & ~bit);
  else if (state == 1) WREG32(reg, RREG32(reg) | bit);
}

// Type 0 is the graphics ring. Types 2 to 5 are pipes 0 to 3 of micro engine 1, whose control
// registers are adjacent: type 3 is pipe 1, at mmCP_ME1_PIPE0_INT_CNTL + 1. Types 6 to 9 write no
// register and just log. The result is 0 for every type.
int gfx_v7_0_set_eop_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  if (type == 0) {
    set_bit_state(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_TIME_STAMP, state);
  } else if (type >= 2 && type <= 5) {
    const u32 pipe = type - 2;
    if (pipe > 3) DRM_DEBUG_DRIVER("invalid pipe %d\n", pipe);
    else set_bit_state(adev, mmCP_ME1_PIPE0_INT_CNTL + pipe, CP_INT_CNTL_TIME_STAMP, state);
  } else if (type >= 6 && type <= 9) {
    DRM_DEBUG_DRIVER("invalid me %d\n", 2);
  }
  return 0;
}

// The type is ignored, since this source has a single enable bit in the ring 0 register.
int gfx_v7_0_set_priv_reg_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_state(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_PRIV_REG, state);
  return 0;
}

int gfx_v7_0_set_priv_inst_fault_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  set_bit_state(adev, mmCP_INT_CNTL_RING0, CP_INT_CNTL_PRIV_INSTR, state);
  return 0;
}

int gfx_v7_0_eop_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_DEBUG_DRIVER("IH: CP EOP\n");
  // A pipe can carry several compute rings and the vector does not say which one finished, so
  // fences are processed on each of them.
  for_rings_of(adev, entry, [](zeduve_ring* ring) { (void)zeduve_fence_process(ring); });
  return 0;
}

// drm_sched_fault starts the scheduler's timeout handling at once, so a job that did something
// illegal is dealt with without waiting for its timeout to run out.
void gfx_v7_0_fault(zeduve_device* adev, const zeduve_iv_entry* entry) {
  for_rings_of(adev, entry, [](zeduve_ring* ring) { drm_sched_fault(&ring->sched); });
}

int gfx_v7_0_priv_reg_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal register access in command stream\n");
  gfx_v7_0_fault(adev, entry);
  return 0;
}

int gfx_v7_0_priv_inst_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  DRM_ERROR("Illegal instruction in command stream\n");
  gfx_v7_0_fault(adev, entry);
  return 0;
}

}  // namespace

const zeduve_irq_src_funcs gfx_v7_0_eop_irq_funcs = {.set = gfx_v7_0_set_eop_interrupt_state, .process = gfx_v7_0_eop_irq};
const zeduve_irq_src_funcs gfx_v7_0_priv_reg_irq_funcs = {.set = gfx_v7_0_set_priv_reg_fault_state, .process = gfx_v7_0_priv_reg_irq};
const zeduve_irq_src_funcs gfx_v7_0_priv_inst_irq_funcs = {.set = gfx_v7_0_set_priv_inst_fault_state,
                                                           .process = gfx_v7_0_priv_inst_irq};

// --- clock gating --------------------------------------------------------------------------

void gfx_v7_0_enable_cgcg(zeduve_device* adev, bool enable) {
  // Read once up front; both branches build the new value from this copy and skip the write when
  // the two low bits already match.
  const u32 orig = RREG32(mmRLC_CGCG_CGLS_CTRL);
  // Without the support flag a call with enable true takes the disable branch, so the feature ends
  // up off, not untouched.
  if (enable && (adev->cg_flags & kCgCgcg)) {
    gfx_v7_0_enable_gui_idle_interrupt(adev, true);
    // The serdes command comes before the enable bits: 0x3C, for instance, becomes 0x3F only after
    // the command has gone out and the RLC is running again.
    serdes_command(adev, 0x1100FF);
    if ((orig | 3) != orig) WREG32(mmRLC_CGCG_CGLS_CTRL, orig | 3);
  } else {
    gfx_v7_0_enable_gui_idle_interrupt(adev, false);
    // The values are dropped. What matters is that four register reads complete before the enable
    // bits are cleared.
    for (int i = 0; i < 4; ++i) (void)RREG32(mmCB_CGTT_SCLK_CTRL);
    if ((orig & ~3u) != orig) WREG32(mmRLC_CGCG_CGLS_CTRL, orig & ~3u);
    gfx_v7_0_enable_gui_idle_interrupt(adev, true);
  }
}

void gfx_v7_0_enable_mgcg(zeduve_device* adev, bool enable) {
  const u32 cg = adev->cg_flags;
  if (enable && (cg & kCgMgcg)) {
    // CP memory sleep needs both its own flag and the general memory-sleep flag. The disable
    // branch clears the bit without looking at either.
    if ((cg & kCgMgls) && (cg & kCgCpLs)) update_bit(adev, mmCP_MEM_SLP_CNTL, 1, true);
    // Bit 0 is set and bit 1 cleared here, while the disable branch sets both.
    update(adev, mmRLC_CGTT_MGCG_OVERRIDE, (RREG32(mmRLC_CGTT_MGCG_OVERRIDE) | 1) & ~2u);
    serdes_command(adev, 0x4000FF);
    if (cg & kCgCgts) {
      // Starting from the disabled value 0x600000, the steps give 0x96D40000, or 0x96940000 when
      // both sleep flags also clear bit 22. The value is built in a local variable and written
      // once, so the hardware never sees a half-made mode.
      u32 v = RREG32(mmCGTS_SM_CTRL_REG);
      v = (v & ~(7u << 17)) | 2u << 17;   // SM mode 2
      v |= 1u << 20;                      // SM mode enable
      v &= ~(1u << 21);                   // override off
      if ((cg & kCgMgls) && (cg & kCgCgtsLs)) v &= ~(1u << 22);
      v = (v & 0x00FFFFFFu) | 0x96u << 24 | 1u << 23;   // on-monitor add 0x96, enabled
      update(adev, mmCGTS_SM_CTRL_REG, v);
    }
  } else {
    update(adev, mmRLC_CGTT_MGCG_OVERRIDE, RREG32(mmRLC_CGTT_MGCG_OVERRIDE) | 3);
    if (RREG32(mmRLC_MEM_SLP_CNTL) & 1) WREG32(mmRLC_MEM_SLP_CNTL, RREG32(mmRLC_MEM_SLP_CNTL) & ~1u);
    if (RREG32(mmCP_MEM_SLP_CNTL) & 1) WREG32(mmCP_MEM_SLP_CNTL, RREG32(mmCP_MEM_SLP_CNTL) & ~1u);
    // 0x600000 is bits 21 and 22, the two overrides that the enable branch takes off.
    update(adev, mmCGTS_SM_CTRL_REG, RREG32(mmCGTS_SM_CTRL_REG) | 0x600000);
    serdes_command(adev, 0x8000FF);
  }
}

// The order is mirrored: mgcg goes on before cgcg, and cgcg goes off before mgcg. Soft reset uses
// the same order for switching off. The idle interrupt is off on entry to the sequence and on at
// its end.
int gfx_v7_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  const bool gate = state == DOV_CG_STATE_GATE;
  gfx_v7_0_enable_gui_idle_interrupt(adev, false);
  if (gate) {
    gfx_v7_0_enable_mgcg(adev, true);
    gfx_v7_0_enable_cgcg(adev, true);
  } else {
    gfx_v7_0_enable_cgcg(adev, false);
    gfx_v7_0_enable_mgcg(adev, false);
  }
  gfx_v7_0_enable_gui_idle_interrupt(adev, true);
  return 0;
}

// --- power gating ---------------------------------------------------------------------------

void gfx_v7_0_update_gfx_pg(zeduve_device* adev, bool enable) {
  // Switches the main gating bit and the automatic control together. The two bits at the end
  // follow their own flags and do not depend on kPgGfx.
  const u32 pg = adev->pg_flags;
  if (enable && (pg & kPgGfx)) {
    update_bit(adev, mmRLC_PG_CNTL, 1, true);
    update_bit(adev, mmRLC_AUTO_PG_CTRL, 1, true);
  } else {
    update_bit(adev, mmRLC_PG_CNTL, 1, false);
    update_bit(adev, mmRLC_AUTO_PG_CTRL, 1, false);
    (void)RREG32(mmDB_RENDER_CONTROL);
  }
  update_bit(adev, mmRLC_PG_CNTL, 0x8, enable && (pg & kPgSmg));
  update_bit(adev, mmRLC_PG_CNTL, 0x4, enable && (pg & kPgDmg));
}

int gfx_v7_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  const bool gate = state == DOV_PG_STATE_GATE;
  // Nothing is touched on a device without power-gating flags. CP and GDS gating also need kPgGfx,
  // the same condition under which init_pg set them up.
  if (adev->pg_flags & kPgAny) {
    gfx_v7_0_update_gfx_pg(adev, gate);
    if (adev->pg_flags & kPgGfx) {
      gfx_v7_0_enable_cp_pg(adev, gate);
      gfx_v7_0_enable_gds_pg(adev, gate);
    }
  }
  return 0;
}

// The order matters: init_gfx_cgpg programs the addresses and delays and the two compute unit
// registers are filled in before update_gfx_pg turns gating on. The buffer addresses come from
// gfx_v7_0_rlc_init, which must have run.
void gfx_v7_0_init_pg(zeduve_device* adev) {
  const u32 pg = adev->pg_flags;
  if (!(pg & kPgAny)) return;
  update_bit(adev, mmRLC_PG_CNTL, 0x20000, pg & kPgRlcSmu);
  update_bit(adev, mmRLC_PG_CNTL, 0x40000, pg & kPgRlcSmu);
  if (pg & kPgGfx) gfx_v7_0_init_gfx_cgpg(adev);
  WREG32(mmRLC_PG_ALWAYS_ON_CU_MASK, adev->gfx.cu_info.ao_cu_mask);
  // Just the low byte is replaced, so the unit count is cut to eight bits.
  WREG32(mmRLC_MAX_PG_CU, (RREG32(mmRLC_MAX_PG_CU) & ~0xFFu) | (adev->gfx.cu_info.number & 0xFF));
  gfx_v7_0_update_gfx_pg(adev, true);
}

// Turns the gating bits off but leaves addresses, delays and masks programmed. Calling it twice
// does no harm, as the bits are simply found in place.
void gfx_v7_0_fini_pg(zeduve_device* adev) {
  if (!(adev->pg_flags & kPgAny)) return;
  gfx_v7_0_update_gfx_pg(adev, false);
  if (adev->pg_flags & kPgGfx) {
    gfx_v7_0_enable_cp_pg(adev, false);
    gfx_v7_0_enable_gds_pg(adev, false);
  }
}

// --- idle and reset --------------------------------------------------------------------------

bool gfx_v7_0_is_idle(zeduve_device* adev) { return !(RREG32(mmGRBM_STATUS) & GRBM_STATUS_GUI_ACTIVE); }

// Polls about once per microsecond, up to usec_timeout rounds. Register reads add to the delay, so
// the real wait can be longer than that number says.
int gfx_v7_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (gfx_v7_0_is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Collects reset bits from three status registers, quiets the engine, then pulses the resets. It
// does not restart the RLC or the CP, so the caller has to resume them, and it does not check for
// idle afterwards.
int gfx_v7_0_soft_reset(zeduve_device* adev) {
  u32 grbm = 0, srbm = 0;
  const u32 s = RREG32(mmGRBM_STATUS);
  if (s & 0x47DEC000) grbm |= GRBM_SOFT_RESET_CP | GRBM_SOFT_RESET_GFX;
  // Either of bits 28 and 29 is enough. A status of 0x10000000 asks for a CP reset plus the GRBM
  // reset in the SRBM, without the GFX reset, as the mask above does not include that bit.
  if (s & (3u << 28)) {
    grbm |= GRBM_SOFT_RESET_CP;
    srbm |= SRBM_SOFT_RESET_GRBM;
  }
  if (RREG32(mmGRBM_STATUS2) & GRBM_STATUS2_RLC_BUSY) grbm |= GRBM_SOFT_RESET_RLC;
  if (RREG32(mmSRBM_STATUS_GFX) & SRBM_STATUS_GRBM_RQ_PENDING) srbm |= SRBM_SOFT_RESET_GRBM;
  if (!grbm && !srbm) return 0;

  // Gating is switched off while the RLC can still take part, because the serdes commands halt it
  // and put it back. Only then is it stopped and are the CP engines halted, so nothing is fetching
  // when the reset hits.
  gfx_v7_0_fini_pg(adev);
  gfx_v7_0_enable_gui_idle_interrupt(adev, false);
  gfx_v7_0_enable_cgcg(adev, false);
  gfx_v7_0_enable_mgcg(adev, false);
  gfx_v7_0_enable_gui_idle_interrupt(adev, true);
  adev->gfx.rlc.funcs->stop(adev);
  WREG32(mmCP_ME_CNTL, CP_ME_CNTL_HALT_ALL);
  WREG32(mmCP_MEC_CNTL, CP_MEC_CNTL_HALT_ALL);

  if (grbm) {
    // Bits already set are kept. The read after the write makes sure it has reached the hardware
    // before the 50 microseconds start, and then only the bits asked for are released.
    const u32 v = RREG32(mmGRBM_SOFT_RESET) | grbm;
    dev_info(adev->dev, "zeduve: GRBM_SOFT_RESET=0x%08X\n", v);
    WREG32(mmGRBM_SOFT_RESET, v);
    const u32 w = RREG32(mmGRBM_SOFT_RESET);
    udelay(50);
    WREG32(mmGRBM_SOFT_RESET, w & ~grbm);
    (void)RREG32(mmGRBM_SOFT_RESET);
  }
  // The same pulse through the SRBM, begun after the GRBM resets have been released.
  if (srbm) {
    const u32 v = RREG32(mmSRBM_SOFT_RESET_GFX) | srbm;
    dev_info(adev->dev, "zeduve: SRBM_SOFT_RESET=0x%08X\n", v);
    WREG32(mmSRBM_SOFT_RESET_GFX, v);
    const u32 w = RREG32(mmSRBM_SOFT_RESET_GFX);
    udelay(50);
    WREG32(mmSRBM_SOFT_RESET_GFX, w & ~srbm);
    (void)RREG32(mmSRBM_SOFT_RESET_GFX);
  }
  udelay(50);
  return 0;
}

}  // namespace orv

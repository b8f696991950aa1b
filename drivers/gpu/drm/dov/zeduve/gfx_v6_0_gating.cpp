// GFX 6 clock gating (medium and coarse grain, through the RLC serdes) and
// power gating (GFX, per-CU, CP).
#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"

namespace orv {

using namespace regs::gfx6;

namespace {

// Clock-gating support flags.
constexpr u32 kCgMgcg = 0x1, kCgCgcg = 0x4, kCgCpLs = 0x40;
// Power-gating support flags; kPgAny decides whether power gating is handled.
constexpr u32 kPgGfx = 0x1, kPgSmg = 0x2, kPgDmg = 0x4, kPgCp = 0x20;
// Wider than the four flags above, which add up to 0x27: bits 0x40 and 0x80 also let a
// power-gating request through.
constexpr u32 kPgAny = 0xE7;

// The CP bit has the opposite sense to the others: setting it turns CP power gating off.
constexpr u32 kPgCntlGfxEnable = 1u << 0, kPgCntlDynCu = 1u << 2, kPgCntlStaticCu = 1u << 3,
              kPgCntlCpDisable = 1u << 15;

// Writes a register only when the value changes.
void update(zeduve_device* adev, u32 reg, u32 old, u32 v) {
  if (v != old) WREG32(reg, v);
}
// Reads the register afresh on each call, so successive calls on the same register keep each
// other's bits.
void update_bit(zeduve_device* adev, u32 reg, u32 bit, bool set) {
  const u32 o = RREG32(reg);
  update(adev, reg, o, set ? o | bit : o & ~bit);
}

// Drives every serdes master with command `c` while the RLC is halted;
// returns the RLC control word to put back.
u32 serdes_broadcast(zeduve_device* adev, u32 c) {
  // The RLC is still halted when this function returns; the caller must pass the returned word to
  // gfx_v6_0_update_rlc.
  const u32 t = gfx_v6_0_halt_rlc(adev);
  WREG32(mmRLC_SERDES_WR_MASTER_MASK_0, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_MASTER_MASK_1, 0xFFFFFFFF);
  WREG32(mmRLC_SERDES_WR_CTRL, c);
  return t;
}

}  // namespace

// Returns the control word as it was before the halt. An RLC that is already stopped is neither
// written nor waited for.
u32 gfx_v6_0_halt_rlc(zeduve_device* adev) {
  const u32 o = RREG32(mmRLC_CNTL);
  if (o & RLC_CNTL_ENABLE) {
    WREG32(mmRLC_CNTL, o & ~RLC_CNTL_ENABLE);
    gfx_v6_0_wait_for_rlc_serdes(adev);
  }
  return o;
}

// If the RLC was stopped before the halt, the saved word matches the register and nothing is
// written, so it stays stopped.
void gfx_v6_0_update_rlc(zeduve_device* adev, u32 rlc) { update(adev, mmRLC_CNTL, RREG32(mmRLC_CNTL), rlc); }

void gfx_v6_0_enable_mgcg(zeduve_device* adev, bool enable) {
  // A request to enable without the support flag takes the disable path, so the hardware ends in a
  // defined state.
  if (enable && (adev->cg_flags & kCgMgcg)) {
    update(adev, mmCGTS_SM_CTRL_REG, RREG32(mmCGTS_SM_CTRL_REG), 0x96940200);
    // Memory sleep has a support flag of its own here, while the disable path clears the bit
    // regardless.
    if (adev->cg_flags & kCgCpLs) update_bit(adev, mmRLC_MEM_SLP_CNTL, 1, true);
    const u32 o = RREG32(mmRLC_CGTT_MGCG_OVERRIDE);
    update(adev, mmRLC_CGTT_MGCG_OVERRIDE, o, o & ~0x3Fu);
    gfx_v6_0_update_rlc(adev, serdes_broadcast(adev, 0x00D000FF));
  } else {
    const u32 o = RREG32(mmRLC_CGTT_MGCG_OVERRIDE);
    update(adev, mmRLC_CGTT_MGCG_OVERRIDE, o, o | 0x3u);
    update_bit(adev, mmRLC_MEM_SLP_CNTL, 1, false);
    const u32 s = RREG32(mmCGTS_SM_CTRL_REG);
    update(adev, mmCGTS_SM_CTRL_REG, s, s | 0x600000u);
    gfx_v6_0_update_rlc(adev, serdes_broadcast(adev, 0x00E000FF));
  }
}

void gfx_v6_0_enable_cgcg(zeduve_device* adev, bool enable) {
  // Read before the serdes traffic; the new value is written only at the end, once the steps of
  // either branch are done.
  const u32 o = RREG32(mmRLC_CGCG_CGLS_CTRL);
  u32 v;
  if (enable && (adev->cg_flags & kCgCgcg)) {
    gfx_v6_0_enable_gui_idle_interrupt(adev, true);
    WREG32(mmRLC_GCPM_GENERAL_3, 0x80);
    const u32 t = serdes_broadcast(adev, 0x00B000FF);
    // The first command has to drain before the RLC is restarted; the second one is then sent with
    // the RLC control word already restored.
    gfx_v6_0_wait_for_rlc_serdes(adev);
    gfx_v6_0_update_rlc(adev, t);
    WREG32(mmRLC_SERDES_WR_CTRL, 0x007000FF);
    v = o | 0x3u;
  } else {
    gfx_v6_0_enable_gui_idle_interrupt(adev, false);
    // The values are thrown away; the reads just put register traffic between the interrupt change
    // and the clearing of the gating bits.
    for (int i = 0; i < 4; ++i) (void)RREG32(mmCB_CGTT_SCLK_CTRL);
    v = o & ~0x3u;
  }
  update(adev, mmRLC_CGCG_CGLS_CTRL, o, v);
}

// Medium grain is enabled before coarse grain and disabled after it. The GUI idle interrupt is off
// when the change starts and on at the end, whatever gfx_v6_0_enable_cgcg did to it in between.
int gfx_v6_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  const bool gate = state == DOV_CG_STATE_GATE;
  gfx_v6_0_enable_gui_idle_interrupt(adev, false);
  if (gate) {
    gfx_v6_0_enable_mgcg(adev, true);
    gfx_v6_0_enable_cgcg(adev, true);
  } else {
    gfx_v6_0_enable_cgcg(adev, false);
    gfx_v6_0_enable_mgcg(adev, false);
  }
  gfx_v6_0_enable_gui_idle_interrupt(adev, true);
  return 0;
}

void gfx_v6_0_update_gfx_pg(zeduve_device* adev, bool enable) {
  if (enable && (adev->pg_flags & kPgGfx)) {
    WREG32(mmRLC_TTOP_D, 0x10101010);
    WREG32(mmRLC_PG_CNTL, RREG32(mmRLC_PG_CNTL) | kPgCntlGfxEnable);
    WREG32(mmRLC_AUTO_PG_CTRL, RREG32(mmRLC_AUTO_PG_CTRL) | 1u);
  } else {
    WREG32(mmRLC_AUTO_PG_CTRL, RREG32(mmRLC_AUTO_PG_CTRL) & ~1u);
    (void)RREG32(mmDB_RENDER_CONTROL);
  }
  // The per-CU bits follow their own flags, not kPgGfx, and are cleared whenever gating is off or
  // unsupported.
  update_bit(adev, mmRLC_PG_CNTL, kPgCntlStaticCu, enable && (adev->pg_flags & kPgSmg));
  update_bit(adev, mmRLC_PG_CNTL, kPgCntlDynCu, enable && (adev->pg_flags & kPgDmg));
}

void gfx_v6_0_enable_cp_pg(zeduve_device* adev, bool enable) {
  // Negated because the bit disables: it is cleared only if gating is both requested and
  // supported.
  update_bit(adev, mmRLC_PG_CNTL, kPgCntlCpDisable, !(enable && (adev->pg_flags & kPgCp)));
}

int gfx_v6_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  const bool gate = state == DOV_PG_STATE_GATE;
  if (adev->pg_flags & kPgAny) {
    gfx_v6_0_update_gfx_pg(adev, gate);
    // CP gating is touched only when GFX gating is supported too; with pg_flags of just 0x20, this
    // call is skipped.
    if (adev->pg_flags & kPgGfx) gfx_v6_0_enable_cp_pg(adev, gate);
  }
  return 0;
}

}  // namespace orv

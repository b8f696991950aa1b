// ATHUB clock-gating helpers: medium-grain gating and light sleep, switched
// and reported per generation for the memory-controller blocks.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"

namespace orv {

namespace {

// Segment 0 of the block's first instance; a block the register-base table
// does not list sits at base 0.
u32 athub_reg(zeduve_device* adev, u32 off) {
  const u32* base = adev->reg_offset[ATHUB_HWIP][0];
  return (base ? base[0] : 0) + off;
}

void set_bit_if(zeduve_device* adev, u32 reg, u32 bit, bool on) {
  const u32 def = RREG32(reg);
  const u32 data = on ? def | bit : def & ~bit;
  if (def != data) WREG32(reg, data);
}

// Both bits follow the state: a bit whose support flag is absent is cleared.
void update_both(zeduve_device* adev, u32 reg, u32 cg_bit, u32 ls_bit, dov_clockgating_state state) {
  const bool gate = state == DOV_CG_STATE_GATE;
  set_bit_if(adev, reg, cg_bit, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG));
  set_bit_if(adev, reg, ls_bit,
             gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS) && (adev->cg_flags & ZEDUVE_CG_SUPPORT_HDP_LS));
}

void get_state(zeduve_device* adev, u32 reg, u32 cg_bit, u32 ls_bit, u32* flags) {
  const u32 data = RREG32(reg);
  if (data & cg_bit) *flags |= ZEDUVE_CG_SUPPORT_ATHUB_MGCG;
  if (data & ls_bit) *flags |= ZEDUVE_CG_SUPPORT_ATHUB_LS;
}

}  // namespace

int athub_update_clockgating_zeda(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  switch (adev->asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20: case CHIP_DADED: case CHIP_VAZEZI:
      update_both(adev, athub_reg(adev, regs::athub_v1_mmMISC_CNTL), regs::ATHUB_V1_CG_ENABLE,
                  regs::ATHUB_V1_LS_ENABLE, state);
      break;
    default: break;
  }
  return 0;
}

int athub_update_clockgating_ziza1x(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  if (adev->asic_type != CHIP_ZIZA10 && adev->asic_type != CHIP_ZIZA14 && adev->asic_type != CHIP_ZIZA12) return 0;
  const u32 reg = athub_reg(adev, regs::athub_v1_mmMISC_CNTL);
  const bool gate = state == DOV_CG_STATE_GATE;
  // Only supported features are switched; the others keep their bit.
  if (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG) set_bit_if(adev, reg, regs::ATHUB_V1_CG_ENABLE, gate);
  if ((adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS) && (adev->cg_flags & ZEDUVE_CG_SUPPORT_HDP_LS))
    set_bit_if(adev, reg, regs::ATHUB_V1_LS_ENABLE, gate);
  return 0;
}

int athub_update_clockgating_ziza2x(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  switch (adev->asic_type) {
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV:
      update_both(adev, athub_reg(adev, regs::athub_v2_1_mmMISC_CNTL), regs::ATHUB_V2_1_CG_ENABLE,
                  regs::ATHUB_V2_1_LS_ENABLE, state);
      break;
    default: break;
  }
  return 0;
}

void athub_get_clockgating_zeda(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  get_state(adev, athub_reg(adev, regs::athub_v1_mmMISC_CNTL), regs::ATHUB_V1_CG_ENABLE, regs::ATHUB_V1_LS_ENABLE,
            flags);
}
void athub_get_clockgating_ziza1x(zeduve_device* adev, u32* flags) {
  get_state(adev, athub_reg(adev, regs::athub_v1_mmMISC_CNTL), regs::ATHUB_V1_CG_ENABLE, regs::ATHUB_V1_LS_ENABLE,
            flags);
}
void athub_get_clockgating_ziza2x(zeduve_device* adev, u32* flags) {
  get_state(adev, athub_reg(adev, regs::athub_v2_1_mmMISC_CNTL), regs::ATHUB_V2_1_CG_ENABLE,
            regs::ATHUB_V2_1_LS_ENABLE, flags);
}

}  // namespace orv

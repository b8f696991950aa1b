// The DCE 11 block: its generation record (colour-table fields, flip bit,
// power-gating init, possible-CRTC rule), the PLL choice of its chips, its
// display and IP tables and version records, and switching the engine off.
#include "drivers/gpu/drm/dov/zeduve/dce_v11_0.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Supplies what DCE 11 changes in the engine it shares with DCE 10. The hooks in the IP table are
// the shared dce_v1x functions; early init hands them dce_v11_0_gen, and that record leads to the
// possible-CRTC rule, the PLL choice and the PLL switch-off rule here. The PLL ids tie the last
// two together: an id that the choice can return must be known to the switch-off rule, or the PLL
// stays running.
u32 possible_crtcs(int n) {
  switch (n) {
    case 1: return 0x1;
    case 3: return 0x7;
    case 4: return 0xF;
    case 5: return 0x1F;
    case 6: return 0x3F;
    // Two CRTCs land here, but so does a count without a case of its own, such as 0.
    default: return 0x3;
  }
}

bool has_phy_plls(u32 asic_type) {
  return asic_type == CHIP_DEDUZUV10 || asic_type == CHIP_DEDUZUV11 || asic_type == CHIP_DEDUZUV12 ||
         asic_type == CHIP_ZOROV;
}

// The per-PHY PLL of a non-DisplayPort encoder on the 11.2 chips.
u32 phy_pll(zeduve_encoder* ze) {
  // An external encoder is treated as link A, because its enc_priv is not read as digital-encoder
  // data. UNIPHY1 on link B thus gives 23, and on link A 22.
  const auto* dig = ze->is_ext_encoder ? nullptr : static_cast<const zeduve_encoder_atom_dig*>(ze->enc_priv);
  const bool linkb = dig && dig->linkb;
  switch (ze->encoder_id) {
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY: return linkb ? 21 : 20;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY1: return linkb ? 23 : 22;
    case ENCODER_OBJECT_ID_INTERNAL_UNIPHY2: return linkb ? 25 : 24;
    default:
      DRM_ERROR("invalid encoder_id: 0x%x\n", ze->encoder_id);
      return ZEDUVE_PLL_INVALID;
  }
}

bool pll_switched_off(u32 pll_id, u32 crtc_id, u32* pass_crtc_id) {
  if (pll_id == DCE_PPLL1 || pll_id == DCE_PPLL2 || pll_id == DCE_PPLL0) {
    *pass_crtc_id = crtc_id;
    return true;
  }
  // Covers the six ids phy_pll can return. The DisplayPort clock, id 11, falls through to false,
  // and then pass_crtc_id is left unwritten.
  if (pll_id >= 20 && pll_id <= 25) {
    *pass_crtc_id = ZEDUVE_PLL_INVALID;   // the PHY PLLs are not tied to a CRTC
    return true;
  }
  return false;
}

bool always_idle(zeduve_device*) { return true; }
int idle_wait(zeduve_device*) { return 0; }
int set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int set_pg(zeduve_device*, dov_powergating_state) { return 0; }

}  // namespace

// The order of tests matters: chips with PHY PLLs are settled first and do not reach the shared
// lists. A DisplayPort encoder there gets id 11 whatever its PHY.
u32 dce_v11_0_pick_pll(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  if (has_phy_plls(adev->asic_type)) {
    if (ENCODER_MODE_IS_DP(zeduve_atomrom_encoder_get_encoder_mode(zc->encoder))) return DCE_PLL_DP;
    return phy_pll(to_zeduve_encoder(zc->encoder));
  }
  // An APU never takes PPLL2.
  constexpr u32 apu_list[] = {DCE_PPLL1, DCE_PPLL0};
  // The first free entry wins, so the list order is the preference: PPLL2, then PPLL1, then PPLL0.
  constexpr u32 free_list[] = {DCE_PPLL2, DCE_PPLL1, DCE_PPLL0};
  if (adev->flags & ZEDUVE_IS_APU) return dce_v1x_pick_shared_or_free_pll(crtc, apu_list, 2);
  return dce_v1x_pick_shared_or_free_pll(crtc, free_list, 3);
}

// The clear masks are applied by the shared colour-table load.
const dce_v1x_gen dce_v11_0_gen = {
    .name = "dce_v11_0",
    .major = 11,
    .display_funcs = &dce_v1x_display_funcs,
    .input_csc_clear = 0x3,
    .input_gamma_clear = 0x1,
    .degamma_clear = 0x3303,
    .gamut_remap_clear = 0x3,
    .regamma_clear = 0x7,
    .output_csc_clear = 0x7,
    .overlay_prescale = false,
    .flip_async_bit = regs::dce10::DCE11_GRPH_SURFACE_UPDATE_IMMEDIATE_EN,
    .power_gating_init = true,
    .possible_crtcs = possible_crtcs,
    .pick_pll = dce_v11_0_pick_pll,
    .pll_switched_off = pll_switched_off,
};

int dce_v11_0_early_init(zeduve_device* adev) { return dce_v1x_early_init(adev, &dce_v11_0_gen); }

void dce_v11_0_disable_dce(zeduve_device* adev) { dce_v1x_disable_dce(adev, 11); }

constexpr auto dce_v11_0_hw_init = dce_v1x_hw_init;

const zeduve_ip_funcs dce_v11_0_ip_funcs = {
    .name = "dce_v11_0",
    .early_init = dce_v11_0_early_init,
    .sw_init = dce_v1x_sw_init,
    .sw_fini = dce_v1x_sw_fini,
    .hw_init = dce_v11_0_hw_init,
    .hw_fini = dce_v1x_hw_fini,
    .suspend = dce_v1x_suspend,
    .resume = dce_v1x_resume,
    .is_idle = always_idle,
    .wait_for_idle = idle_wait,
    .soft_reset = dce_v1x_soft_reset,
    .set_clockgating_state = set_cg,
    .set_powergating_state = set_pg,
};

constexpr zeduve_ip_block_version dce_v11_0_ip_block = {DOV_IP_BLOCK_TYPE_DCE, 11, 0, 0, &dce_v11_0_ip_funcs};
// Both versions point at the same hooks; the chip type, not the minor number, separates them in
// the PLL choice.
constexpr zeduve_ip_block_version dce_v11_2_ip_block = {DOV_IP_BLOCK_TYPE_DCE, 11, 2, 0, &dce_v11_0_ip_funcs};

}  // namespace orv

// The DCE 11 display engine of Zozedez and Rerado (11.0) and of Deduzuv
// 10/11/12 and ZedaM (11.2) as an IP block.  It shares its operations with
// DCE 10 (dce_v10_0_family.h); its own are the PLL choice and the
// possible-CRTC rule.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

struct zeduve_ip_block_version;
struct dce_v1x_gen;

extern const dce_v1x_gen dce_v11_0_gen;
extern const zeduve_ip_funcs dce_v11_0_ip_funcs;
extern const zeduve_ip_block_version dce_v11_0_ip_block;   // 11.0
extern const zeduve_ip_block_version dce_v11_2_ip_block;   // 11.2

int dce_v11_0_early_init(zeduve_device* adev);
// The PLL id a CRTC gets at mode fixup: 0 PPLL1, 1 PPLL2, 2 PPLL0, 11 the
// DisplayPort clock of the 11.2 chips, 20-25 their per-PHY PLLs, 255 none.
u32 dce_v11_0_pick_pll(drm_crtc* crtc);
// Switches the engine off for the virtual display: VGA rendering, then
// every enabled CRTC of the DCE 11 chip (none on other chips).  May sleep.
void dce_v11_0_disable_dce(zeduve_device* adev);

}  // namespace orv

// The SI family (chip types VEZIZU to DAZEVO): the IP-block lists, the
// common block "si_common", the SoC operations with the PCIe-port and PHY
// pairs, link width, reset, and the UVD and VCE PLLs.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Fills the IP-block list: 0, or -22 for a chip type outside the family.
[[nodiscard]] int si_set_ip_blocks(zeduve_device* adev);
extern const zeduve_ip_block_version si_common_ip_block;
extern const zeduve_asic_funcs si_asic_funcs;

// The PLL divider search (all clocks in 10 kHz units): the feedback divider
// and the two post dividers that come closest to both clocks with a VCO in
// 125000..250000.  0, or -22 when no VCO gives valid dividers.
struct si_pll_dividers {
  u32 fb_div;
  u32 pdiv_a;
  u32 pdiv_b;
};
[[nodiscard]] int si_calc_upll_dividers(u32 ref_clk, u32 clk_a, u32 clk_b, si_pll_dividers* out);

// Programs the UPLL (VCLK, DCLK) or the VCE PLL (EVCLK, ECCLK); a clock of 0
// leaves the PLL in bypass.  0, -22 from the divider search or -110 when the
// PLL does not acknowledge.  Busy-waits and sleeps up to about a second.
int si_set_uvd_clocks(zeduve_device* adev, u32 vclk, u32 dclk);
int si_set_vce_clocks(zeduve_device* adev, u32 evclk, u32 ecclk);

// Link width by lane count (0, 1, 2, 4, 8 or 16); nothing on APUs.
void si_set_pcie_lanes(zeduve_device* adev, int lanes);
int si_get_pcie_lanes(zeduve_device* adev);

}  // namespace orv

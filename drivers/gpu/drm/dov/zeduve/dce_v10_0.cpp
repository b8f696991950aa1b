// The DCE 10 block: its generation record (colour-table fields, flip bit,
// possible-CRTC rule, PLL choice), its display and IP tables and version
// records, the hang test and switching the engine off.
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0.h"

#include "drivers/gpu/drm/dov/zeduve/dce_v10_0_family.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_connectors.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"

namespace orv {

namespace {

// Describes one display generation to code shared with its neighbours: small callbacks and field
// values go into a record, and most hooks pass straight through to dce_v1x functions. Early init
// hands the record over, so it has to run before shared code can depend on it. The CRTC callback
// returns a mask with one bit per controller for 1, 4 or 6 of them, and 0x3 for any other count.
u32 possible_crtcs(int n) { return n == 4 ? 0xF : n == 6 ? 0x3F : n == 1 ? 0x1 : 0x3; }

// Offers three PLLs to the shared picker, listed from PPLL2 down to PPLL0; the count passed must
// match the list's length.
u32 pick_pll(drm_crtc* crtc) {
  constexpr u32 free_list[] = {DCE_PPLL2, DCE_PPLL1, DCE_PPLL0};
  return dce_v1x_pick_shared_or_free_pll(crtc, free_list, 3);
}

// Passes the caller's CRTC id through unchanged, even when the result is false. True is returned
// for the three PLLs that pick_pll can offer, and false for any other id.
bool pll_switched_off(u32 pll_id, u32 crtc_id, u32* pass_crtc_id) {
  *pass_crtc_id = crtc_id;
  return pll_id == DCE_PPLL1 || pll_id == DCE_PPLL2 || pll_id == DCE_PPLL0;
}

// Reports idle without reading hardware, which is consistent with idle_wait returning success at
// once.
bool always_idle(zeduve_device*) { return true; }
int idle_wait(zeduve_device*) { return 0; }
int set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int set_pg(zeduve_device*, dov_powergating_state) { return 0; }

}  // namespace

// The values that set this generation apart; the shared code reads them through the pointer given
// at early init.
const dce_v1x_gen dce_v10_0_gen = {
    .name = "dce_v10_0",
    .major = 10,
    .display_funcs = &dce_v1x_display_funcs,
    .input_csc_clear = 0x33,
    .input_gamma_clear = 0x33,
    .degamma_clear = 0x3033,
    .gamut_remap_clear = 0x33,
    .regamma_clear = 0x77,
    .output_csc_clear = 0x77,
    .overlay_prescale = true,
    .flip_async_bit = regs::dce10::GRPH_SURFACE_UPDATE_H_RETRACE_EN,
    .power_gating_init = false,
    .possible_crtcs = possible_crtcs,
    .pick_pll = pick_pll,
    .pll_switched_off = pll_switched_off,
};

int dce_v10_0_early_init(zeduve_device* adev) { return dce_v1x_early_init(adev, &dce_v10_0_gen); }

bool dce_v10_0_check_soft_reset(zeduve_device* adev) { return dce_v1x_is_display_hung(adev); }

int dce_v10_0_soft_reset(zeduve_device* adev) { return dce_v1x_soft_reset(adev); }

// The 10 is the same major version as in the record, passed by hand because this call takes no
// record.
void dce_v10_0_disable_dce(zeduve_device* adev) { dce_v1x_disable_dce(adev, 10); }

constexpr auto dce_v10_0_hw_init = dce_v1x_hw_init;

const zeduve_ip_funcs dce_v10_0_ip_funcs = {
    .name = "dce_v10_0",
    .early_init = dce_v10_0_early_init,
    .sw_init = dce_v1x_sw_init,
    .sw_fini = dce_v1x_sw_fini,
    .hw_init = dce_v10_0_hw_init,
    .hw_fini = dce_v1x_hw_fini,
    .suspend = dce_v1x_suspend,
    .resume = dce_v1x_resume,
    .is_idle = always_idle,
    .wait_for_idle = idle_wait,
    .check_soft_reset = dce_v10_0_check_soft_reset,
    .soft_reset = dce_v10_0_soft_reset,
    .set_clockgating_state = set_cg,
    .set_powergating_state = set_pg,
};

constexpr zeduve_ip_block_version dce_v10_0_ip_block = {DOV_IP_BLOCK_TYPE_DCE, 10, 0, 0, &dce_v10_0_ip_funcs};
// Version 10.1 uses the same hook table as 10.0, so a change to a hook affects both.
constexpr zeduve_ip_block_version dce_v10_1_ip_block = {DOV_IP_BLOCK_TYPE_DCE, 10, 1, 0, &dce_v10_0_ip_funcs};

}  // namespace orv

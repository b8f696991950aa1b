// The pixel PLL divider search: the feedback, fractional feedback,
// reference and post dividers that bring a PLL's output closest to a wanted
// clock within the limits the video BIOS gives for it.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_crtc.h"

namespace orv {

// freq in kHz; the resulting clock in 10 kHz units.  Pure computation.
void zeduve_pll_compute(zeduve_device* adev, zeduve_pll* pll, u32 freq, u32* dot_clock_p, u32* fb_div_p,
                        u32* frac_fb_div_p, u32* ref_div_p, u32* post_div_p);

// PLL sharing over the DRM device's CRTCs (mode-set locks held):
// bit n for every other CRTC on PLL n;
u32 zeduve_pll_get_use_mask(drm_crtc* crtc);
// the PLL of the first other CRTC in a DisplayPort mode that has one, else 255;
int zeduve_pll_get_shared_dp_ppll(drm_crtc* crtc);
// 255 without an adjusted clock; else the PLL of the first other non-DP
// CRTC on the same connector or with the same mode clock, adjusted clock and
// spread spectrum, else 255.
int zeduve_pll_get_shared_nondp_ppll(drm_crtc* crtc);

}  // namespace orv

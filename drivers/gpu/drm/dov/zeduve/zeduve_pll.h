// The pixel PLL divider search: the feedback, fractional feedback,
// reference and post dividers that bring a PLL's output closest to a wanted
// clock within the limits the video BIOS gives for it.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// freq in kHz; the resulting clock in 10 kHz units.  Pure computation.
void zeduve_pll_compute(zeduve_device* adev, zeduve_pll* pll, u32 freq, u32* dot_clock_p, u32* fb_div_p,
                        u32* frac_fb_div_p, u32* ref_div_p, u32* post_div_p);

}  // namespace orv

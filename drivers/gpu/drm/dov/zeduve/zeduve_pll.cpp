// The pixel PLL divider search.  The PLL's output is reference x feedback /
// (reference divider x post divider); with a fractional feedback divider the
// wanted clock and the feedback limits are handled x 10, so the last digit
// of the feedback divider is its fraction.
//
// Products are formed in 64 bits, so a clock whose ratio to the reference
// does not reduce cannot wrap; limits of 0 from the video BIOS never reach
// a division.
#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"

#include "include/drm/drm_print.h"

namespace orv {

namespace {

u64 gcd(u64 a, u64 b) {
  while (b) {
    const u64 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

u64 div_round_closest(u64 a, u64 b) { return b ? (a + b / 2) / b : 0; }
u64 div_round_up(u64 a, u64 b) { return b ? (a + b - 1) / b : 0; }

// n / d in lowest terms, then scaled up until n reaches n_min and d reaches d_min.
void reduce_ratio(u64* n, u64* d, u64 n_min, u64 d_min) {
  const u64 g = gcd(*n, *d);
  if (g) {
    *n /= g;
    *d /= g;
  }
  if (*n && *n < n_min) {
    const u64 k = div_round_up(n_min, *n);
    *n *= k;
    *d *= k;
  }
  if (*d && *d < d_min) {
    const u64 k = div_round_up(d_min, *d);
    *n *= k;
    *d *= k;
  }
}

// The reference and feedback dividers for post divider p that best give
// the ratio nom / den.
void get_fb_ref_div(bool si, u64 nom, u64 den, u64 post_div, u64 fb_div_max, u64 ref_div_max, u64* fb_div,
                    u64* ref_div) {
  const u64 family_max = post_div ? (si ? 100 : 128) / post_div : 0;
  if (family_max < ref_div_max) ref_div_max = family_max;
  if (ref_div_max < 1) ref_div_max = 1;
  u64 ref = div_round_closest(den, post_div);
  if (ref < 1) ref = 1;
  if (ref > ref_div_max) ref = ref_div_max;
  u64 fb = div_round_closest(nom * ref * post_div, den);
  if (fb > fb_div_max) {
    ref = div_round_closest(ref * fb_div_max, fb);
    if (ref < 1) ref = 1;
    fb = fb_div_max;
  }
  *fb_div = fb;
  *ref_div = ref;
}

}  // namespace

void zeduve_pll_compute(zeduve_device* adev, zeduve_pll* pll, u32 freq, u32* dot_clock_p, u32* fb_div_p,
                        u32* frac_fb_div_p, u32* ref_div_p, u32* post_div_p) {
  const bool frac = pll->flags & ZEDUVE_PLL_USE_FRAC_FB_DIV;
  const bool si = adev->family == ZEDUVE_FAMILY_SI;
  u64 target, fb_div_min, fb_div_max;
  if (frac) {
    target = freq;
    fb_div_min = u64{pll->min_feedback_div} * 10;
    fb_div_max = u64{pll->max_feedback_div} * 10;
  } else {
    target = freq / 10;
    fb_div_min = pll->min_feedback_div;
    fb_div_max = pll->max_feedback_div;
  }

  u64 ref_div_min, ref_div_max;
  if (pll->flags & ZEDUVE_PLL_USE_REF_DIV) ref_div_min = pll->reference_div;
  else ref_div_min = pll->min_ref_div;
  if ((pll->flags & ZEDUVE_PLL_USE_FRAC_FB_DIV) && (pll->flags & ZEDUVE_PLL_USE_REF_DIV))
    ref_div_max = pll->reference_div;
  else ref_div_max = pll->max_ref_div;

  u64 post_div_min, post_div_max;
  if (pll->flags & ZEDUVE_PLL_USE_POST_DIV) {
    post_div_min = post_div_max = pll->post_div;
  } else {
    u64 vco_min, vco_max;
    if (pll->flags & ZEDUVE_PLL_IS_LCD) {
      vco_min = pll->lcd_pll_out_min;
      vco_max = pll->lcd_pll_out_max;
    } else {
      vco_min = pll->pll_out_min;
      vco_max = pll->pll_out_max;
    }
    if (frac) {
      vco_min *= 10;
      vco_max *= 10;
    }
    post_div_min = target ? div_round_up(vco_min, target) : pll->max_post_div;
    if (post_div_min < pll->min_post_div) post_div_min = pll->min_post_div;
    post_div_max = target ? vco_max / target : pll->max_post_div;
    if (post_div_max > pll->max_post_div) post_div_max = pll->max_post_div;
  }
  // A post divider of 0 would divide by zero below; 1 is the least one.
  if (post_div_min < 1) post_div_min = 1;
  if (post_div_max < 1) post_div_max = 1;

  u64 nom = target, den = pll->reference_freq;
  reduce_ratio(&nom, &den, fb_div_min, post_div_min);

  u64 post_div = (pll->flags & ZEDUVE_PLL_PREFER_MINM_OVER_MAXP) ? post_div_min : post_div_max;
  u64 diff_best = ~u64{0};
  for (u64 p = post_div_min; p <= post_div_max; ++p) {
    u64 fb, ref;
    get_fb_ref_div(si, nom, den, p, fb_div_max, ref_div_max, &fb, &ref);
    const u64 vco = u64{pll->reference_freq} * fb / (ref * p);
    const u64 diff = target > vco ? target - vco : vco - target;
    if (diff < diff_best || (diff == diff_best && !(pll->flags & ZEDUVE_PLL_PREFER_MINM_OVER_MAXP))) {
      post_div = p;
      diff_best = diff;
    }
  }

  u64 fb_div, ref_div;
  get_fb_ref_div(si, nom, den, post_div, fb_div_max, ref_div_max, &fb_div, &ref_div);
  reduce_ratio(&fb_div, &ref_div, fb_div_min, ref_div_min);

  u64 frac_fb_div = 0;
  if (frac && fb_div % 10) {
    u64 fb_min = 240 - 20 * (fb_div % 10);
    if (fb_min < fb_div_min) fb_min = fb_div_min;
    if (fb_div < fb_min) {
      const u64 k = div_round_up(fb_min, fb_div);
      fb_div *= k;
      ref_div *= k;
    }
  }
  if (frac) {
    frac_fb_div = fb_div % 10;
    fb_div /= 10;
  }
  const u64 div = ref_div * post_div * 10;
  const u64 dot = div ? u64{pll->reference_freq} * (fb_div * 10 + frac_fb_div) / div : 0;

  *dot_clock_p = static_cast<u32>(dot);
  *fb_div_p = static_cast<u32>(fb_div);
  *frac_fb_div_p = static_cast<u32>(frac_fb_div);
  *ref_div_p = static_cast<u32>(ref_div);
  *post_div_p = static_cast<u32>(post_div);
  DRM_DEBUG_KMS("%d - %d, pll dividers - fb: %d.%d ref: %d, post %d\n", freq, *dot_clock_p * 10, *fb_div_p,
                *frac_fb_div_p, *ref_div_p, *post_div_p);
}


// --- PLL sharing between CRTCs ----------------------------------------------------------

u32 zeduve_pll_get_use_mask(drm_crtc* crtc) {
  u32 mask = 0;
  drm_crtc* test;
  list_for_each_entry(test, &crtc->dev->mode_config.crtc_list, head) {
    if (test == crtc) continue;
    const u32 id = to_zeduve_crtc(test)->pll_id;
    if (id != ZEDUVE_PLL_INVALID && id < 32) mask |= 1u << id;
  }
  return mask;
}

int zeduve_pll_get_shared_dp_ppll(drm_crtc* crtc) {
  drm_crtc* test;
  list_for_each_entry(test, &crtc->dev->mode_config.crtc_list, head) {
    if (test == crtc) continue;
    zeduve_crtc* zt = to_zeduve_crtc(test);
    if (zt->encoder && ENCODER_MODE_IS_DP(zeduve_atomrom_encoder_get_encoder_mode(zt->encoder)) &&
        zt->pll_id != ZEDUVE_PLL_INVALID)
      return static_cast<int>(zt->pll_id);
  }
  return ZEDUVE_PLL_INVALID;
}

int zeduve_pll_get_shared_nondp_ppll(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  const u32 adjusted_clock = zc->adjusted_clock;
  if (!adjusted_clock) return ZEDUVE_PLL_INVALID;
  drm_crtc* test;
  list_for_each_entry(test, &crtc->dev->mode_config.crtc_list, head) {
    if (test == crtc) continue;
    zeduve_crtc* zt = to_zeduve_crtc(test);
    if (!zt->encoder || ENCODER_MODE_IS_DP(zeduve_atomrom_encoder_get_encoder_mode(zt->encoder))) continue;
    if (zt->pll_id == ZEDUVE_PLL_INVALID) continue;
    // The same connector, or the same clocks and spread spectrum.
    if (zc->connector && zc->connector == zt->connector) return static_cast<int>(zt->pll_id);
    if (crtc->mode.clock == test->mode.clock && adjusted_clock == zt->adjusted_clock &&
        zc->ss_enabled == zt->ss_enabled)
      return static_cast<int>(zt->pll_id);
  }
  return ZEDUVE_PLL_INVALID;
}

}  // namespace orv

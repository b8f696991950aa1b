// The pixel PLL divider search: the edge cases of its flags and limits, and
// a brute-force search over every divider combination as an oracle for how
// close it comes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_pll.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "tests/vbios/atom_harness.h"

namespace {

using orv::zeduve_pll;

struct Result {
  uint32_t dot, fb, frac, ref, post;
};

Result compute(zeduve_pll pll, uint32_t freq_khz, uint32_t family = 0) {
  std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device());
  adev->family = family;
  Result r{};
  orv::zeduve_pll_compute(adev.get(), &pll, freq_khz, &r.dot, &r.fb, &r.frac, &r.ref, &r.post);
  return r;
}

// A pixel PLL as the classic firmware information gives it: 27 MHz
// reference, output 648 to 1200 MHz, post 2-127, reference 2-1023,
// feedback 4-4095.
zeduve_pll board_pll(uint32_t flags = 0) {
  zeduve_pll p{};
  p.reference_freq = 2700;
  p.pll_out_min = 64800;
  p.pll_out_max = 120000;
  p.lcd_pll_out_min = 64800;
  p.lcd_pll_out_max = 120000;
  p.min_post_div = 2;
  p.max_post_div = 127;
  p.min_ref_div = 2;
  p.max_ref_div = 1023;
  p.min_feedback_div = 4;
  p.max_feedback_div = 4095;
  p.max_frac_feedback_div = 9;
  p.flags = flags;
  return p;
}

constexpr uint32_t FRAC = orv::ZEDUVE_PLL_USE_FRAC_FB_DIV;
constexpr uint32_t MIN_POST = orv::ZEDUVE_PLL_PREFER_MINM_OVER_MAXP;

}  // namespace

TEST(PllCompute, fixed_post_divider_is_the_only_one_tried) {
  for (uint32_t freq : {25175u, 40000u, 148500u}) {
    zeduve_pll p = board_pll(orv::ZEDUVE_PLL_USE_POST_DIV);
    p.post_div = 4;
    const Result r = compute(p, freq);
    EXPECT_EQ(r.post, 4u) << freq;
    // Without the flag the output limits choose another post divider.
    EXPECT_NE(compute(board_pll(), freq).post, 4u) << freq;
  }
}

TEST(PllCompute, reference_divider_limit_is_100_over_post_on_si_and_128_otherwise) {
  // A clock whose ratio to the reference does not reduce wants a large
  // reference divider, so the family's limit decides it.
  zeduve_pll p = board_pll(orv::ZEDUVE_PLL_USE_POST_DIV);
  for (uint32_t post : {1u, 2u, 3u}) {
    p.post_div = post;
    p.min_ref_div = 1;
    const Result si = compute(p, 100130, orv::ZEDUVE_FAMILY_SI);
    const Result other = compute(p, 100130, 0);
    EXPECT_LE(si.ref * si.post, 100u) << post;
    EXPECT_LE(other.ref * other.post, 128u) << post;
    EXPECT_GT(other.ref * other.post, 100u) << post;
  }
}

TEST(PllCompute, fractional_feedback_below_its_minimum_is_scaled_up) {
  // 10 MHz reference, reference and post divider 1: 123 MHz wants a feedback
  // divider of 12.3, below 240 - 20 x 3, so it and the reference divider
  // are doubled; 18.3 is not below 180 and stays.
  struct Case {
    uint32_t freq, fb, frac, ref, dot;
  };
  // 15.5 is not below 240 - 20 x 5 = 140 either.
  for (const Case c : {Case{123000, 24, 6, 2, 12300}, Case{183000, 18, 3, 1, 18300}, Case{120000, 12, 0, 1, 12000},
                       Case{155000, 15, 5, 1, 15500}}) {
    zeduve_pll p{};
    p.reference_freq = 1000;
    p.post_div = 1;
    p.min_ref_div = 1;
    p.max_ref_div = 1023;
    p.min_post_div = 1;
    p.max_post_div = 127;
    p.min_feedback_div = 4;
    p.max_feedback_div = 4095;
    p.flags = FRAC | orv::ZEDUVE_PLL_USE_POST_DIV;
    const Result r = compute(p, c.freq);
    EXPECT_EQ(r.fb, c.fb) << c.freq;
    EXPECT_EQ(r.frac, c.frac) << c.freq;
    EXPECT_EQ(r.ref, c.ref) << c.freq;
    EXPECT_EQ(r.post, 1u) << c.freq;
    EXPECT_EQ(r.dot, c.dot) << c.freq;
  }
}

TEST(PllCompute, equal_errors_prefer_the_largest_post_divider_unless_asked_otherwise) {
  // 27 MHz out of 27 MHz is exact with post dividers 2, 3 and 4 (output
  // limits 54 to 108 MHz): the last exact one wins, or with 0x4000 the first.
  // With the limits crossed the loop never runs and the first choice stays.
  struct Case {
    uint32_t out_min, out_max, flags, post, ref, fb;
  };
  for (const Case c : {Case{5400, 10800, 0, 4, 2, 8}, Case{5400, 10800, MIN_POST, 2, 2, 4},
                       Case{10800, 5400, 0, 2, 2, 4}, Case{10800, 5400, MIN_POST, 4, 2, 8}}) {
    zeduve_pll p = board_pll(c.flags);
    p.pll_out_min = c.out_min;
    p.pll_out_max = c.out_max;
    p.min_post_div = 1;
    const Result r = compute(p, 27000);
    EXPECT_EQ(r.post, c.post) << c.out_min << " " << c.flags;
    EXPECT_EQ(r.ref, c.ref) << c.out_min << " " << c.flags;
    EXPECT_EQ(r.fb, c.fb) << c.out_min << " " << c.flags;
    EXPECT_EQ(r.dot, 2700u);
  }
}

TEST(PllCompute, lcd_flag_uses_the_lcd_output_limits) {
  zeduve_pll p = board_pll(orv::ZEDUVE_PLL_IS_LCD);
  p.lcd_pll_out_min = p.lcd_pll_out_max = 8 * 2700;   // only post divider 8 fits 27 MHz
  p.min_post_div = 1;
  EXPECT_EQ(compute(p, 27000).post, 8u);
  p.flags = 0;
  EXPECT_NE(compute(p, 27000).post, 8u);
}

TEST(PllCompute, fixed_reference_divider_with_fractions_pins_it) {
  zeduve_pll p = board_pll(FRAC | orv::ZEDUVE_PLL_USE_REF_DIV);
  p.reference_div = 5;
  for (uint32_t freq : {25175u, 74250u, 148500u, 162000u}) {
    const Result r = compute(p, freq);
    EXPECT_EQ(r.ref % 5, 0u) << freq << ": " << r.ref;
  }
}

TEST(PllCompute, zero_limits_and_tiny_clocks_do_not_divide_by_zero) {
  // Limits of 0 from a broken video BIOS and a clock below 10 kHz.
  zeduve_pll zero{};
  for (uint32_t flags : {0u, FRAC, orv::ZEDUVE_PLL_USE_POST_DIV, FRAC | orv::ZEDUVE_PLL_USE_REF_DIV}) {
    zero.flags = flags;
    const Result r = compute(zero, 148500);
    EXPECT_EQ(r.dot, 0u) << flags;
    EXPECT_GE(r.post, 1u);
    EXPECT_GE(r.ref, 1u);
    const Result tiny = compute(board_pll(flags), 5);
    EXPECT_GE(tiny.post, 1u);
  }
}

TEST(PllCompute, logs_its_dividers) {
  const auto lines = at::on_machine([] {
    orv::drm_debug_mask = orv::DRM_UT_KMS;
    orv::console_set_level(7);
    zeduve_pll p{};
    p.reference_freq = 1000;
    p.post_div = 1;
    p.min_ref_div = 1;
    p.max_ref_div = 1023;
    p.min_post_div = 1;
    p.max_post_div = 127;
    p.min_feedback_div = 4;
    p.max_feedback_div = 4095;
    p.flags = FRAC | orv::ZEDUVE_PLL_USE_POST_DIV;
    compute(p, 123000);
    orv::drm_debug_mask = 0;
    orv::console_set_level(6);
  });
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_TRUE(at::has_line(lines, "123000 - 123000, pll dividers - fb: 24.6 ref: 2, post 1")) << all;
}

namespace {

// The least |error| any divider combination within the limits reaches, in
// units of 10 Hz, by brute force.
uint64_t brute_best_error(const zeduve_pll& p, uint32_t freq, bool si) {
  const bool frac = p.flags & FRAC;
  const uint64_t scale = frac ? 10 : 1;
  const uint64_t want = uint64_t(freq) * 100;
  const uint64_t ref_hz = uint64_t(p.reference_freq) * 1000;
  uint64_t best = ~0ull;
  for (uint32_t post = p.min_post_div; post <= p.max_post_div; ++post) {
    if (want * post < uint64_t(p.pll_out_min) * 1000 || want * post > uint64_t(p.pll_out_max) * 1000) continue;
    const uint32_t ref_cap = (si ? 100 : 128) / post;
    for (uint32_t ref = p.min_ref_div; ref <= p.max_ref_div && ref <= ref_cap; ++ref) {
      const uint64_t fb_min = p.min_feedback_div * scale, fb_max = p.max_feedback_div * scale;
      const uint64_t fb0 = want * scale * ref * post / ref_hz;
      for (uint64_t fb : {fb0, fb0 + 1}) {
        if (fb < fb_min || fb > fb_max) continue;
        const uint64_t out = ref_hz * fb / (scale * ref * post);
        const uint64_t err = out > want ? out - want : want - out;
        if (err < best) best = err;
      }
    }
  }
  return best;
}

}  // namespace

TEST(PllCompute, comes_close_to_the_brute_force_best_within_the_limits) {
  // For common pixel clocks, with and without fractions and the post-divider
  // preference, on SI and later families: dividers stay within the limits,
  // the resulting clock is what they give, and the error is at most the
  // brute-force best plus 0.1 % of the clock (the search takes the
  // reference divider nearest to the reduced reference, so it is not always
  // the best one).
  for (uint32_t flags : {0u, FRAC, MIN_POST, FRAC | MIN_POST}) {
    for (bool si : {false, true}) {
      for (uint32_t freq : {25175u, 27000u, 40000u, 65000u, 74250u, 106500u, 108000u, 148500u, 154000u, 162000u,
                            193250u, 241500u, 268500u, 297000u, 533250u}) {
        const zeduve_pll p = board_pll(flags);
        const Result r = compute(p, freq, si ? orv::ZEDUVE_FAMILY_SI : 0);
        const std::string at = std::to_string(freq) + " flags " + std::to_string(flags) + (si ? " si" : "");
        EXPECT_GE(r.post, p.min_post_div) << at;
        EXPECT_LE(r.post, p.max_post_div) << at;
        EXPECT_GE(r.ref, p.min_ref_div) << at;
        EXPECT_LE(r.fb, p.max_feedback_div) << at;
        EXPECT_GE(r.fb, p.min_feedback_div) << at;
        EXPECT_LE(r.frac, (flags & FRAC) ? 9u : 0u) << at;
        const uint64_t out = uint64_t(p.reference_freq) * 1000 * (r.fb * 10 + r.frac) / (10ull * r.ref * r.post);
        EXPECT_EQ(r.dot, uint32_t(uint64_t(p.reference_freq) * (r.fb * 10 + r.frac) / (10ull * r.ref * r.post)))
            << at;
        const uint64_t want = uint64_t(freq) * 100;
        const uint64_t err = out > want ? out - want : want - out;
        const uint64_t best = brute_best_error(p, freq, si);
        EXPECT_LE(err, best + want / 1000) << at << ": " << r.fb << "." << r.frac << "/" << r.ref << "/" << r.post
                                           << " best " << best;
      }
    }
  }
}

// The SI PLLs: the divider search against a brute-force search over every
// VCO and every valid post divider, written from the constants alone (VCO
// 125000 to 250000 in steps of 100, feedback = VCO x 16384 / reference at
// most 0x03FFFFFF, post dividers 1 to 128 and even above 5), and the UPLL
// and VCE PLL programming on the model with its handshakes; CIK's video
// clocks behind the SMC pair.
#include <random>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "tests/cik_si/cik_si_fixture.h"

using cst::Rig;
using cst::RigConfig;

namespace pll_test {

struct Found {
  int r;
  uint32_t fb, pa, pb, vco, score;
};

// The smallest valid post divider whose output does not exceed the clock,
// by trying them all; 0 when none does.
uint32_t brute_post(uint32_t vco, uint32_t clk) {
  for (uint32_t p = 1; p <= 128; ++p) {
    if (p > 5 && (p & 1)) continue;
    if (vco / p <= clk) return p;
  }
  return 0;
}

Found brute(uint32_t ref, uint32_t a, uint32_t b) {
  Found best{-22, 0, 0, 0, 0, ~0u};
  uint32_t start = std::max({125000u, a, b});
  if (start > 250000) return best;
  for (uint32_t vco = start; vco <= 250000; vco += 100) {
    const uint64_t fb = uint64_t(vco) * 16384 / ref;
    if (fb > 0x03FFFFFF) break;
    const uint32_t pa = brute_post(vco, a), pb = brute_post(vco, b);
    if (!pa || !pb) break;
    const uint32_t score = (a - vco / pa) + (b - vco / pb);
    if (score < best.score) {
      best = {0, uint32_t(fb), pa, pb, vco, score};
      if (!score) break;
    }
  }
  return best;
}

}  // namespace pll_test

using namespace pll_test;

TEST(SiPllSearch, agrees_with_the_brute_force_search) {
  std::mt19937 rng(53);
  std::uniform_int_distribution<uint32_t> clk(500, 260000), refs(1000, 10000);
  int compared = 0, found = 0;
  auto check = [&](uint32_t ref, uint32_t a, uint32_t b) {
    orv::si_pll_dividers d{};
    const int r = orv::si_calc_upll_dividers(ref, a, b, &d);
    const Found f = brute(ref, a, b);
    ASSERT_EQ(r, f.r) << ref << " " << a << " " << b;
    ++compared;
    if (r) return;
    ++found;
    EXPECT_EQ(d.fb_div, f.fb) << ref << " " << a << " " << b;
    EXPECT_EQ(d.pdiv_a, f.pa) << ref << " " << a << " " << b;
    EXPECT_EQ(d.pdiv_b, f.pb) << ref << " " << a << " " << b;
  };
  for (int i = 0; i < 400; ++i) check(refs(rng), clk(rng), clk(rng));
  // The usual clocks and reference clocks, and the edges of the VCO range.
  for (uint32_t ref : {2700u, 10000u, 100u})
    for (uint32_t a : {53300u, 70000u, 125000u, 250000u, 250001u, 977u})
      for (uint32_t b : {40000u, 125000u, 250000u, 1000u}) check(ref, a, b);
  EXPECT_GT(found, compared / 4);
}

TEST(SiPllSearch, clocks_above_the_vco_range_fail_at_once) {
  orv::si_pll_dividers d{7, 7, 7};
  EXPECT_EQ(orv::si_calc_upll_dividers(2700, 250100, 250100, &d), -EINVAL);
  EXPECT_EQ(orv::si_calc_upll_dividers(2700, 100, 250100, &d), -EINVAL);
  EXPECT_EQ(d.fb_div, 7u);
  // A reference clock of 0 (a video BIOS without one) has no dividers.
  EXPECT_EQ(orv::si_calc_upll_dividers(0, 50000, 50000, &d), -EINVAL);
}

TEST(SiPllSearch, an_exact_match_stops_at_its_vco) {
  // At VCO 125000 both clocks divide exactly (2 and 5); a later VCO could
  // only tie.
  orv::si_pll_dividers d{};
  ASSERT_EQ(orv::si_calc_upll_dividers(2700, 62500, 25000, &d), 0);
  EXPECT_EQ(d.fb_div, 125000u * 16384 / 2700);
  EXPECT_EQ(d.pdiv_a, 2u);
  EXPECT_EQ(d.pdiv_b, 5u);
  // At VCO 126000 the divider 7 would be exact but is odd: it becomes 8,
  // so the first exact match is VCO 144000 with 8.
  ASSERT_EQ(orv::si_calc_upll_dividers(2700, 18000, 18000, &d), 0);
  EXPECT_EQ(d.pdiv_a, 8u);
  EXPECT_EQ(d.fb_div, 144000u * 16384 / 2700);
  // 21000 divides VCO 126000 by 6: found there.
  ASSERT_EQ(orv::si_calc_upll_dividers(2700, 21000, 21000, &d), 0);
  EXPECT_EQ(d.pdiv_b, 6u);
  EXPECT_EQ(d.fb_div, 126000u * 16384 / 2700);
}

namespace pll_test {
std::vector<uint32_t> regs_written(const sim::SiCikSoc& soc, bool vce, size_t from = 0) {
  std::vector<uint32_t> out;
  for (size_t i = from; i < soc.pll_writes().size(); ++i)
    if (soc.pll_writes()[i].vce == vce) out.push_back(soc.pll_writes()[i].reg);
  return out;
}
}  // namespace pll_test

TEST(SiPll, a_zero_clock_keeps_the_upll_in_bypass_and_touches_no_divider) {
  Rig rig({.device = cst::kVezizu});
  int r = -1;
  size_t from = 0;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    from = rig.soc().pll_writes().size();
    r = adev->asic_funcs->set_uvd_clocks(adev, 0, 40000);
  });
  EXPECT_EQ(r, 0);
  using namespace orv::regs;
  EXPECT_EQ(regs_written(rig.soc(), false, from),
            (std::vector<uint32_t>{si_mmCG_UPLL_FUNC_CNTL_2, si_mmCG_UPLL_FUNC_CNTL}));
  EXPECT_EQ(rig.gpu->regs().peek(4 * si_mmCG_UPLL_FUNC_CNTL) & UPLL_BYPASS_EN, UPLL_BYPASS_EN);
  EXPECT_EQ(rig.gpu->regs().peek(4 * si_mmCG_UPLL_FUNC_CNTL_2) & ~UPLL_SRC_MASK, UPLL_SRC_BCLK);
  EXPECT_EQ(rig.soc().pll_requests(false), 0u);
}

TEST(SiPll, a_zero_ecclk_also_puts_the_vce_pll_to_sleep) {
  Rig rig({.device = cst::kVezizu});
  int r = -1;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    r = adev->asic_funcs->set_vce_clocks(adev, 40000, 0);
  });
  EXPECT_EQ(r, 0);
  using namespace orv::regs;
  const uint32_t cntl = rig.gpu->smc().peek(smc_CG_VCEPLL_FUNC_CNTL);
  EXPECT_EQ(cntl & (UPLL_SLEEP | UPLL_BYPASS_EN), UPLL_SLEEP | UPLL_BYPASS_EN);
  EXPECT_EQ(regs_written(rig.soc(), true), (std::vector<uint32_t>{smc_CG_VCEPLL_FUNC_CNTL_2, smc_CG_VCEPLL_FUNC_CNTL,
                                                                  smc_CG_VCEPLL_FUNC_CNTL}));
}

TEST(SiPll, the_upll_moves_to_its_dividers_through_two_handshakes) {
  Rig rig({.device = cst::kVezizu});
  int r = -1;
  uint32_t ref = 0;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    ref = adev->clock.spll.reference_freq;
    r = adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000);
  });
  ASSERT_EQ(r, 0);
  ASSERT_NE(ref, 0u);
  orv::si_pll_dividers d{};
  ASSERT_EQ(orv::si_calc_upll_dividers(ref, 53300, 40000, &d), 0);
  using namespace orv::regs;
  const sim::RegisterFile& rf = rig.gpu->regs();
  EXPECT_EQ(rig.soc().pll_requests(false), 2u);
  EXPECT_EQ(rf.peek(4 * si_mmCG_UPLL_FUNC_CNTL_3) & UPLL_FB_DIV_MASK, d.fb_div & UPLL_FB_DIV_MASK);
  const uint32_t c2 = rf.peek(4 * si_mmCG_UPLL_FUNC_CNTL_2);
  EXPECT_EQ(c2 & UPLL_PDIV_A_MASK, d.pdiv_a);
  EXPECT_EQ((c2 & UPLL_PDIV_B_MASK) >> UPLL_PDIV_B_SHIFT, d.pdiv_b);
  EXPECT_EQ(c2 & ~UPLL_SRC_MASK, UPLL_SRC_PLL);
  const uint32_t c = rf.peek(4 * si_mmCG_UPLL_FUNC_CNTL);
  EXPECT_EQ(c & (UPLL_BYPASS_EN | UPLL_RESET | UPLL_SLEEP | UPLL_CTLREQ | UPLL_REF_DIV_MASK), 0u);
  EXPECT_EQ(c & UPLL_VCO_MODE, UPLL_VCO_MODE);
  EXPECT_EQ(rf.peek(4 * si_mmCG_UPLL_FUNC_CNTL_4) & UPLL_SPARE_ISPARE9, d.fb_div >= 307200 ? UPLL_SPARE_ISPARE9 : 0);
  EXPECT_EQ(rf.peek(4 * si_mmCG_UPLL_SPREAD_SPECTRUM) & 1u, 0u);
  // The clocks leave the bus clock only after the second handshake.
  const auto& w = rig.soc().pll_writes();
  size_t last_src = 0, last_req = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i].reg == si_mmCG_UPLL_FUNC_CNTL_2 && (w[i].value & ~UPLL_SRC_MASK) == UPLL_SRC_PLL) last_src = i;
    if (w[i].reg == si_mmCG_UPLL_FUNC_CNTL && (w[i].value & UPLL_CTLREQ)) last_req = i;
  }
  EXPECT_GT(last_src, last_req);
}

TEST(SiPll, the_vce_pll_selects_its_outputs_in_the_smc_space) {
  Rig rig({.device = cst::kVezizu});
  int r = -1;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    r = adev->asic_funcs->set_vce_clocks(adev, 53300, 40000);
  });
  ASSERT_EQ(r, 0);
  using namespace orv::regs;
  EXPECT_EQ(rig.soc().pll_requests(true), 2u);
  EXPECT_EQ(rig.gpu->smc().peek(smc_CG_VCEPLL_FUNC_CNTL_2) & ~UPLL_SRC_MASK, VCEPLL_SRC_PLL);
  EXPECT_EQ(rig.gpu->smc().peek(smc_CG_VCEPLL_FUNC_CNTL) & (UPLL_SLEEP | UPLL_BYPASS_EN | UPLL_RESET), 0u);
}

TEST(SiPll, a_pll_that_never_locks_times_out_after_100_polls) {
  Rig rig({.device = cst::kVezizu});
  int r_uvd = 0, r_vce = 0;
  uint64_t t0 = 0, t1 = 0;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    rig.soc().set_pll_never_locks(true);
    t0 = rig.machine->now_ns();
    r_uvd = adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000);
    t1 = rig.machine->now_ns();
    r_vce = adev->asic_funcs->set_vce_clocks(adev, 53300, 40000);
  });
  EXPECT_EQ(r_uvd, -ETIMEDOUT);
  EXPECT_EQ(r_vce, -ETIMEDOUT);
  EXPECT_EQ(rig.count("Timeout setting UVD clocks!"), 1u);
  // 1 ms, the 10 ms before the request, then 100 polls 10 ms apart.
  EXPECT_GE(t1 - t0, 1'000'000'000u);
  EXPECT_LT(t1 - t0, 1'200'000'000u);
  EXPECT_EQ(rig.gpu->regs().peek(4 * orv::regs::si_mmCG_UPLL_FUNC_CNTL) & orv::regs::UPLL_CTLREQ, 0u);
}

// CIK's video clocks: each clock's post divider from the video BIOS in the
// control's bits 0-6 (bit 8 cleared, the rest kept), VCLK before DCLK; the
// ECLK waits for its status before and after the write.  A clock that never
// settles ends after 100 polls 10 ms apart with -110, and DCLK is then left
// alone.
TEST(CikClocks, each_clock_takes_the_bios_post_divider_and_waits_for_its_status) {
  Rig rig({.device = cst::kZuvadiv});
  using namespace orv::regs;
  rig.run([&] {
    orv::zeduve_device* adev = Rig::adev();
    ASSERT_NE(adev, nullptr);
    auto want = [&](uint32_t clock) {
      orv::atom_clock_dividers d = {};
      EXPECT_EQ(orv::zeduve_atomrom_get_clock_dividers(adev, 0, clock, false, &d), 0);
      EXPECT_NE(d.post_divider, 0u);
      return (0xABCD01FFu & ~0x17Fu) | d.post_divider;
    };
    for (uint32_t r : {smc_CG_VCLK_CNTL, smc_CG_DCLK_CNTL, smc_CG_ECLK_CNTL}) rig.gpu->smc().poke(r, 0xABCD01FF);
    ASSERT_EQ(adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000), 0);
    EXPECT_EQ(rig.gpu->smc().peek(smc_CG_VCLK_CNTL), want(53300));
    EXPECT_EQ(rig.gpu->smc().peek(smc_CG_DCLK_CNTL), want(40000));
    ASSERT_EQ(adev->asic_funcs->set_vce_clocks(adev, 0, 60000), 0);
    EXPECT_EQ(rig.gpu->smc().peek(smc_CG_ECLK_CNTL), want(60000));

    for (uint32_t r : {smc_CG_VCLK_CNTL, smc_CG_DCLK_CNTL, smc_CG_ECLK_CNTL}) rig.gpu->smc().poke(r, 0xABCD01FF);
    rig.soc().set_clocks_never_settle(true);
    const uint64_t t0 = rig.machine->now_ns();
    EXPECT_EQ(adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000), -ETIMEDOUT);
    const uint64_t waited = rig.machine->now_ns() - t0;
    EXPECT_GE(waited, 1'000'000'000u);
    EXPECT_LT(waited, 2'100'000'000u);
    EXPECT_EQ(rig.gpu->smc().peek(smc_CG_VCLK_CNTL), want(53300));
    EXPECT_EQ(rig.gpu->smc().peek(smc_CG_DCLK_CNTL), 0xABCD01FFu) << "DCLK is not touched after VCLK failed";
    EXPECT_EQ(adev->asic_funcs->set_vce_clocks(adev, 0, 60000), -ETIMEDOUT);
    EXPECT_EQ(rig.gpu->smc().peek(smc_CG_ECLK_CNTL), 0xABCD01FFu) << "the ECLK waits before its write";
    rig.soc().set_clocks_never_settle(false);
  });
}

// The UVD and VCE PLLs of the SI chips: the divider search, the handshake
// with the PLL and the programming sequence that moves the clocks from the
// bus clock to the PLL outputs.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/si.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

constexpr u32 kVcoMin = 125000, kVcoMax = 250000, kVcoStep = 100;
constexpr u32 kFbFactor = 16384, kFbMask = 0x03FFFFFF;
// Dividers above kPdivEven must be even, and none may exceed kPdivMax.
constexpr u32 kPdivMax = 128, kPdivEven = 5;

// Needs clk nonzero and vco at least clk, otherwise post would be 0 and the next division would
// fail. For vco 125000 and clk 20000 the quotient 6 gives 20833, which is too fast; 7 is odd and
// above 5, so the result is 8.
u32 post_divider(u32 vco, u32 clk) {
  u32 post = vco / clk;
  if (vco / post > clk) post++;   // the output stays at or below the clock
  if (post > kPdivEven && (post & 1)) post++;
  return post;
}

// One PLL's registers and how to reach them.
struct pll {
  u32 (*rd)(zeduve_device* adev, u32 reg);
  void (*wr)(zeduve_device* adev, u32 reg, u32 v);
  u32 cntl, cntl2, cntl3, cntl4, cntl5, spread;
  bool vce;
};

u32 mm_rd(zeduve_device* adev, u32 reg) { return RREG32(reg); }
void mm_wr(zeduve_device* adev, u32 reg, u32 v) { WREG32(reg, v); }
u32 smc_rd(zeduve_device* adev, u32 reg) { return adev->smc_rreg(adev, reg); }
void smc_wr(zeduve_device* adev, u32 reg, u32 v) { adev->smc_wreg(adev, reg, v); }

constexpr pll kUpll = {mm_rd,
                       mm_wr,
                       si_mmCG_UPLL_FUNC_CNTL,
                       si_mmCG_UPLL_FUNC_CNTL_2,
                       si_mmCG_UPLL_FUNC_CNTL_3,
                       si_mmCG_UPLL_FUNC_CNTL_4,
                       si_mmCG_UPLL_FUNC_CNTL_5,
                       si_mmCG_UPLL_SPREAD_SPECTRUM,
                       false};
// The VCE PLL is reached through the SMC accessors. Its cntl4 is 0 because program() touches that
// register only for UVD.
constexpr pll kVcePll = {smc_rd,
                         smc_wr,
                         smc_CG_VCEPLL_FUNC_CNTL,
                         smc_CG_VCEPLL_FUNC_CNTL_2,
                         smc_CG_VCEPLL_FUNC_CNTL_3,
                         0,
                         smc_CG_VCEPLL_FUNC_CNTL_5,
                         smc_CG_VCEPLL_SPREAD_SPECTRUM,
                         true};

// Clears before it sets, so a bit named in both masks ends up set.
void update(zeduve_device* adev, const pll& p, u32 reg, u32 clear, u32 set) {
  p.wr(adev, reg, (p.rd(adev, reg) & ~clear) | set);
}

void wait_ms(u32 ms) { udelay(ms * 1000); }

// Request, then wait for both acknowledge bits: 100 polls, 10 ms apart.
int handshake(zeduve_device* adev, const pll& p) {
  // Dropping the request first makes the later write a fresh request even if the bit was left set.
  update(adev, p, p.cntl, UPLL_CTLREQ, 0);
  wait_ms(10);
  update(adev, p, p.cntl, 0, UPLL_CTLREQ);
  int i;
  for (i = 0; i < 100; i++) {
    if ((p.rd(adev, p.cntl) & (UPLL_CTLACK | UPLL_CTLACK2)) == (UPLL_CTLACK | UPLL_CTLACK2)) break;
    wait_ms(10);
  }
  // The request is withdrawn on success and on timeout alike. Only UVD logs the timeout, but both
  // PLLs return it.
  update(adev, p, p.cntl, UPLL_CTLREQ, 0);
  if (i == 100) {
    if (!p.vce) DRM_ERROR("Timeout setting UVD clocks!\n");
    return -ETIMEDOUT;
  }
  return 0;
}

int program(zeduve_device* adev, const pll& p, u32 clk_a, u32 clk_b) {
  // Both outputs from the bus clock while the PLL is reprogrammed.
  update(adev, p, p.cntl2, ~UPLL_SRC_MASK, UPLL_SRC_BCLK);
  // From here on, any early return leaves the outputs on the bus clock. Passing a clock of 0 uses
  // this on purpose to park the block, with the VCE PLL also put to sleep.
  update(adev, p, p.cntl, 0, UPLL_BYPASS_EN);
  if (!clk_a || !clk_b) {
    if (p.vce) update(adev, p, p.cntl, 0, UPLL_SLEEP);
    return 0;
  }
  si_pll_dividers d;
  int r = si_calc_upll_dividers(adev->clock.spll.reference_freq, clk_a, clk_b, &d);
  if (r) return r;
  update(adev, p, p.cntl5, UPLL_RESET_MASK_CTL5, 0);
  update(adev, p, p.cntl, 0, UPLL_VCO_MODE);
  // The VCE PLL is first forced to sleep so that the next write wakes it from a known state.
  if (p.vce) update(adev, p, p.cntl, 0, UPLL_SLEEP);
  update(adev, p, p.cntl, UPLL_SLEEP, 0);
  update(adev, p, p.cntl, UPLL_RESET, 0);
  wait_ms(1);
  if ((r = handshake(adev, p))) return r;
  // The feedback, reference and output dividers are changed with the PLL held in reset, which is
  // released only after they have had 15 ms to settle.
  update(adev, p, p.cntl, 0, UPLL_RESET);
  update(adev, p, p.spread, 0x1, 0);
  update(adev, p, p.cntl3, UPLL_FB_DIV_MASK, d.fb_div & UPLL_FB_DIV_MASK);
  update(adev, p, p.cntl, UPLL_REF_DIV_MASK, 0);
  // The feedback divider is in units of 1/16384, so 307200 stands for a VCO at 18.75 times the
  // reference clock.
  if (!p.vce) update(adev, p, p.cntl4, UPLL_SPARE_ISPARE9, d.fb_div >= 307200 ? UPLL_SPARE_ISPARE9 : 0);
  update(adev, p, p.cntl2, UPLL_PDIV_A_MASK | UPLL_PDIV_B_MASK, d.pdiv_a | d.pdiv_b << UPLL_PDIV_B_SHIFT);
  wait_ms(15);
  update(adev, p, p.cntl, UPLL_RESET, 0);
  wait_ms(15);
  update(adev, p, p.cntl, UPLL_BYPASS_EN, 0);
  if ((r = handshake(adev, p))) return r;
  // The outputs leave the bus clock only after the second handshake has succeeded. UPLL_SRC_MASK
  // names the bits to keep, hence the complement as the clear mask.
  update(adev, p, p.cntl2, ~UPLL_SRC_MASK, p.vce ? VCEPLL_SRC_PLL : UPLL_SRC_PLL);
  msleep(100);
  return 0;
}

}  // namespace

// A reference clock of 0 (a video BIOS without clock information) or a
// clock of 0 has no dividers.
int si_calc_upll_dividers(u32 ref_clk, u32 clk_a, u32 clk_b, si_pll_dividers* out) {
  if (!ref_clk || !clk_a || !clk_b) return -EINVAL;
  // Starting at the highest of the minimum and both clocks keeps every post divider at 1 or more.
  u32 vco = kVcoMin;
  if (clk_a > vco) vco = clk_a;
  if (clk_b > vco) vco = clk_b;
  if (vco > kVcoMax) return -EINVAL;
  u32 best = ~0u;
  bool found = false;
  for (; vco <= kVcoMax; vco += kVcoStep) {
    const u64 fb = u64{vco} * kFbFactor / ref_clk;
    // The feedback value and both post dividers never shrink as the VCO rises, so the first one
    // out of range ends the search.
    if (fb > kFbMask) break;
    const u32 pa = post_divider(vco, clk_a);
    if (pa > kPdivMax) break;
    const u32 pb = post_divider(vco, clk_b);
    if (pb > kPdivMax) break;
    // Each output is at or below its clock, so the unsigned differences cannot wrap. For clocks
    // 50000 and 40000, a VCO of 125000 gives dividers 3 and 4 and a score of 17084; 200000 gives 4
    // and 5 and a score of 0, which ends the search.
    const u32 score = (clk_a - vco / pa) + (clk_b - vco / pb);
    // The strict comparison keeps the lowest VCO among equal scores.
    if (score < best) {
      *out = {static_cast<u32>(fb), pa, pb};
      best = score;
      found = true;
      if (!score) break;
    }
  }
  return found ? 0 : -EINVAL;
}

int si_set_uvd_clocks(zeduve_device* adev, u32 vclk, u32 dclk) { return program(adev, kUpll, vclk, dclk); }
int si_set_vce_clocks(zeduve_device* adev, u32 evclk, u32 ecclk) { return program(adev, kVcePll, evclk, ecclk); }

}  // namespace orv

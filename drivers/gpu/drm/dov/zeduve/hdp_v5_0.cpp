// HDP 5.0, the host data path of the NV chips: the flush and invalidation
// of 4.0, memory power modes and medium-grain clock gating, and the
// one-time setup.
#include "drivers/gpu/drm/dov/zeduve/hdp.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"

namespace orv {

using namespace regs;

namespace {

constexpr u32 kClockSoftOverrides = 0xFC000000u;   // bits 26-31
constexpr u32 kMemClocksForcedOn = 0x0C000000u;    // bits 26-27
constexpr u32 kPowerModes = 0x000F000Fu;           // bits 0-3 and 16-19

u32 hdp_reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, HDP_HWIP, 0, 0, off); }
u32 hdp_rreg(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, hdp_reg(adev, off), SOC15_RLC_PLAIN, HDP_HWIP); }
void hdp_wreg(zeduve_device* adev, u32 off, u32 v) {
  soc15_rlc_wreg(adev, hdp_reg(adev, off), v, SOC15_RLC_PLAIN, HDP_HWIP);
}

void hdp_v5_0_update_clock_gating(zeduve_device* adev, bool enable) {
  const u32 cg = adev->cg_flags;
  if (cg & (ZEDUVE_CG_SUPPORT_HDP_LS | ZEDUVE_CG_SUPPORT_HDP_DS | ZEDUVE_CG_SUPPORT_HDP_SD)) {
    const u32 clk = hdp_rreg(adev, hdp_mmHDP_CLK_CNTL);
    u32 mem = hdp_rreg(adev, hdp_mmHDP_MEM_POWER_CTRL);
    hdp_wreg(adev, hdp_mmHDP_CLK_CNTL, clk | kMemClocksForcedOn);
    mem &= ~kPowerModes;
    hdp_wreg(adev, hdp_mmHDP_MEM_POWER_CTRL, mem);
    if (enable) {
      if (cg & ZEDUVE_CG_SUPPORT_HDP_LS) mem |= (1u << 1) | (1u << 17);
      else if (cg & ZEDUVE_CG_SUPPORT_HDP_DS) mem |= (1u << 2) | (1u << 18);
      else mem |= 1u << 3;   // shut down: the second memory has no such mode
      mem |= 1u | (1u << 16);
      hdp_wreg(adev, hdp_mmHDP_MEM_POWER_CTRL, mem);
    }
    hdp_wreg(adev, hdp_mmHDP_CLK_CNTL, clk & ~kMemClocksForcedOn);
  }
  if (cg & ZEDUVE_CG_SUPPORT_HDP_MGCG) {
    u32 clk = hdp_rreg(adev, hdp_mmHDP_CLK_CNTL);
    if (enable) clk &= ~kClockSoftOverrides;
    else clk |= kClockSoftOverrides;
    hdp_wreg(adev, hdp_mmHDP_CLK_CNTL, clk);
  }
}

void hdp_v5_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (!(hdp_rreg(adev, hdp_mmHDP_CLK_CNTL) & kClockSoftOverrides)) *flags |= ZEDUVE_CG_SUPPORT_HDP_MGCG;
  const u32 mem = hdp_rreg(adev, hdp_mmHDP_MEM_POWER_CTRL);
  if (mem & (1u << 1)) *flags |= ZEDUVE_CG_SUPPORT_HDP_LS;
  else if (mem & (1u << 2)) *flags |= ZEDUVE_CG_SUPPORT_HDP_DS;
  else if (mem & (1u << 3)) *flags |= ZEDUVE_CG_SUPPORT_HDP_SD;
}

void hdp_v5_0_init_registers(zeduve_device* adev) {
  hdp_wreg(adev, hdp_mmHDP_MISC_CNTL, hdp_rreg(adev, hdp_mmHDP_MISC_CNTL) | 1u);
}

}  // namespace

constexpr auto hdp_v5_0_flush_hdp = hdp_flush_common;
constexpr auto hdp_v5_0_invalidate_hdp = hdp_invalidate_common;

constexpr zeduve_hdp_funcs hdp_v5_0_funcs = {
    .flush_hdp = hdp_v5_0_flush_hdp,
    .invalidate_hdp = hdp_v5_0_invalidate_hdp,
    .update_clock_gating = hdp_v5_0_update_clock_gating,
    .get_clock_gating_state = hdp_v5_0_get_clockgating_state,
    .init_registers = hdp_v5_0_init_registers,
};

}  // namespace orv

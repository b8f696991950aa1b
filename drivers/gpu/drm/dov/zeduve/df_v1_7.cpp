// Data fabric 1.7 (Zeda 10, Zeda 12, Daded, Vazezi): channel count,
// broadcast mode, medium-grain clock gating and the parity-write switch;
// the broadcast, gating and state helpers are shared with 3.6.
#include "drivers/gpu/drm/dov/zeduve/df.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"

namespace orv {

using namespace regs;

// Takes an offset relative to the fabric block's own base and turns it into a full register
// address, so callers pass the df_mm constants directly.
u32 df_rreg(zeduve_device* adev, u32 off) {
  return soc15_rlc_rreg(adev, soc15_reg(adev, DF_HWIP, 0, 0, off), SOC15_RLC_PLAIN, DF_HWIP);
}
void df_wreg(zeduve_device* adev, u32 off, u32 v) {
  soc15_rlc_wreg(adev, soc15_reg(adev, DF_HWIP, 0, 0, off), v, SOC15_RLC_PLAIN, DF_HWIP);
}

// Gating read-modify-writes write back only a changed value.
void df_update(zeduve_device* adev, u32 off, u32 v) {
  if (df_rreg(adev, off) != v) df_wreg(adev, off, v);
}

// Enabling clears bit 0 and keeps the rest of the register; disabling writes the whole register to
// 0, so it does not bring back what was there before the enable.
void df_enable_broadcast_mode(zeduve_device* adev, bool enable) {
  df_update(adev, df_mmFABRIC_CONFIG_ACCESS_CNTL, enable ? df_rreg(adev, df_mmFABRIC_CONFIG_ACCESS_CNTL) & ~1u : 0u);
}

void df_program_mgcg(zeduve_device* adev, bool enable) {
  // The gater has to be read and written while broadcast is on, so both accesses sit between the
  // two broadcast switches.
  df_enable_broadcast_mode(adev, true);
  u32 v = df_rreg(adev, df_mmGLOBAL_CLK_GATER) & ~0xFu;
  // The low four bits were cleared just above, so 0x12F3 becomes 0x12FD when enabling and 0x12F0
  // when disabling or when the feature flag is missing.
  if (enable && (adev->cg_flags & ZEDUVE_CG_SUPPORT_DF_MGCG)) v |= 0xDu;   // 15-cycle delay
  df_update(adev, df_mmGLOBAL_CLK_GATER, v);
  df_enable_broadcast_mode(adev, false);
}

void df_get_clockgating_state(zeduve_device* adev, u32* flags) {
  // A single set bit among 0, 2 and 3 counts as gated. The flag is ORed in, so the bits the caller
  // already collected survive.
  if (df_rreg(adev, df_mmGLOBAL_CLK_GATER) & 0xDu) *flags |= ZEDUVE_CG_SUPPORT_DF_MGCG;
}

u32 df_channels_of(const u8* table, u32 entries, u32 code) { return code < entries ? table[code] : 1; }

namespace {

// Indexed by the raw code. The elements are one byte wide, which is why sizeof serves as the entry
// count.
constexpr u8 kChannelsA[] = {1, 2, 0, 4, 0, 8, 0, 16, 2};

void df_v1_7_sw_init(zeduve_device* adev) { adev->df.hash_status = {}; }
void df_v1_7_sw_fini(zeduve_device*) {}

// Yields the interleave code, not a channel count: a register value of 0x70 gives code 7, which
// the table above turns into 16 channels.
u32 df_v1_7_get_fb_channel_number(zeduve_device* adev) { return (df_rreg(adev, df_mmDRAM_BASE_ADDR0) >> 4) & 0xFu; }

u32 df_v1_7_get_hbm_channel_number(zeduve_device* adev) {
  return df_channels_of(kChannelsA, sizeof kChannelsA, df_v1_7_get_fb_channel_number(adev));
}

// Touches bit 3 alone and, unlike the gating helpers, writes the register back even when nothing
// changed.
void df_v1_7_enable_ecc_force_par_wr_rmw(zeduve_device* adev, bool enable) {
  u32 v = df_rreg(adev, df_mmCS_MODE_CTRL);
  v = enable ? v | 8u : v & ~8u;
  df_wreg(adev, df_mmCS_MODE_CTRL, v);
}

}  // namespace

constexpr zeduve_df_funcs df_v1_7_funcs = {
    .sw_init = df_v1_7_sw_init,
    .sw_fini = df_v1_7_sw_fini,
    .enable_broadcast_mode = df_enable_broadcast_mode,
    .get_fb_channel_number = df_v1_7_get_fb_channel_number,
    .get_hbm_channel_number = df_v1_7_get_hbm_channel_number,
    .update_medium_grain_clock_gating = df_program_mgcg,
    .get_clockgating_state = df_get_clockgating_state,
    .enable_ecc_force_par_wr_rmw = df_v1_7_enable_ecc_force_par_wr_rmw,
};

}  // namespace orv

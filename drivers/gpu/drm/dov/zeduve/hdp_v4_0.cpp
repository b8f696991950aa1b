// HDP 4.0, the host data path of every SOC15 chip: write-queue flush through
// the remap hole, read-cache invalidation, memory light sleep and the
// one-time setup, and the error counter behind the RAS query.
#include "drivers/gpu/drm/dov/zeduve/hdp.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

using namespace regs;

namespace {

u32 hdp_reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, HDP_HWIP, 0, 0, off); }
u32 hdp_rreg(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, hdp_reg(adev, off), SOC15_RLC_PLAIN, HDP_HWIP); }
void hdp_wreg(zeduve_device* adev, u32 off, u32 v) {
  soc15_rlc_wreg(adev, hdp_reg(adev, off), v, SOC15_RLC_PLAIN, HDP_HWIP);
}

void hdp_v4_0_invalidate_hdp(zeduve_device* adev, zeduve_ring* ring) {
  if (adev->asic_type == CHIP_DERARERIZ) return;
  hdp_invalidate_common(adev, ring);
}

void hdp_v4_0_update_clock_gating(zeduve_device* adev, bool enable) {
  const u32 c = adev->asic_type;
  const bool old = c == CHIP_ZEDA10 || c == CHIP_ZEDA12 || c == CHIP_DADED;
  const u32 bits = old ? 0x1u : 0x30003u;
  const u32 reg = hdp_reg(adev, hdp_mmHDP_MEM_POWER_CTRL);
  const u32 def = RREG32(reg);
  const u32 data = enable && (adev->cg_flags & ZEDUVE_CG_SUPPORT_HDP_LS) ? def | bits : def & ~bits;
  if (def != data) WREG32(reg, data);
}

void hdp_v4_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (RREG32(hdp_reg(adev, hdp_mmHDP_MEM_POWER_CTRL)) & 1u) *flags |= ZEDUVE_CG_SUPPORT_HDP_LS;
}

void hdp_v4_0_init_registers(zeduve_device* adev) {
  if (adev->asic_type == CHIP_VOVUDARU) hdp_wreg(adev, hdp_mmHDP_MMHUB_CNTL, hdp_rreg(adev, hdp_mmHDP_MMHUB_CNTL) | 2u);
  hdp_wreg(adev, hdp_mmHDP_MISC_CNTL, hdp_rreg(adev, hdp_mmHDP_MISC_CNTL) | 1u);
  hdp_wreg(adev, hdp_mmHDP_NONSURFACE_BASE, static_cast<u32>(adev->gmc.vram_start >> 8));
  hdp_wreg(adev, hdp_mmHDP_NONSURFACE_BASE_HI, static_cast<u32>(adev->gmc.vram_start >> 40));
}

// RAS is enabled for HDP: bit 6 of the enabled mask, with a RAS context.
bool hdp_ras_on(zeduve_device* adev) { return adev->ras_context && (adev->ras_enabled & (1u << 6)); }

void hdp_v4_0_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err) {
  err->ue_count = 0;
  err->ce_count = 0;
  if (!hdp_ras_on(adev)) return;
  // HDP memory errors are uncorrectable.
  err->ue_count += hdp_rreg(adev, hdp_mmHDP_EDC_CNT);
}

void hdp_v4_0_reset_ras_error_count(zeduve_device* adev) {
  if (!hdp_ras_on(adev)) return;
  if (adev->asic_type == CHIP_DERARERIZ) hdp_wreg(adev, hdp_mmHDP_EDC_CNT, 0);
  else (void)hdp_rreg(adev, hdp_mmHDP_EDC_CNT);   // reading clears it
}

}  // namespace

// Both versions: emit the write into a ring that can, else write directly.
void hdp_flush_common(zeduve_device* adev, zeduve_ring* ring) {
  if (ring && ring->funcs && ring->funcs->emit_wreg) ring->funcs->emit_wreg(ring, mmHDP_MEM_FLUSH_CNTL_REMAP, 0);
  else WREG32_NO_KIQ(mmHDP_MEM_FLUSH_CNTL_REMAP, 0);
}

void hdp_invalidate_common(zeduve_device* adev, zeduve_ring* ring) {
  const u32 reg = hdp_reg(adev, hdp_mmHDP_READ_CACHE_INVALIDATE);
  if (ring && ring->funcs && ring->funcs->emit_wreg) ring->funcs->emit_wreg(ring, reg, 1);
  else hdp_wreg(adev, hdp_mmHDP_READ_CACHE_INVALIDATE, 1);
}

constexpr auto hdp_v4_0_flush_hdp = hdp_flush_common;

constexpr zeduve_hdp_funcs hdp_v4_0_funcs = {
    .flush_hdp = hdp_v4_0_flush_hdp,
    .invalidate_hdp = hdp_v4_0_invalidate_hdp,
    .update_clock_gating = hdp_v4_0_update_clock_gating,
    .get_clock_gating_state = hdp_v4_0_get_clockgating_state,
    .init_registers = hdp_v4_0_init_registers,
};

constexpr zeduve_hdp_ras_funcs hdp_v4_0_ras_funcs = {
    .ras_late_init = zeduve_hdp_ras_late_init,
    .ras_fini = zeduve_hdp_ras_fini,
    .query_ras_error_count = hdp_v4_0_query_ras_error_count,
    .reset_ras_error_count = hdp_v4_0_reset_ras_error_count,
};

}  // namespace orv

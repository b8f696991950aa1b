// What the NBIO versions share: the NBIO-segment accessors (RLC-routed on a
// virtual function), the doorbell-range encoding and the slots that are the
// same in several versions.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"

namespace orv::nbio {

inline u32 rd(zeduve_device* adev, u32 seg, u32 off) {
  return soc15_rlc_rreg(adev, nbio_reg(adev, seg, off), SOC15_RLC_PLAIN, NBIO_HWIP);
}
inline void wr(zeduve_device* adev, u32 seg, u32 off, u32 v) {
  soc15_rlc_wreg(adev, nbio_reg(adev, seg, off), v, SOC15_RLC_PLAIN, NBIO_HWIP);
}
inline u32 bif(zeduve_device* adev, u32 off) { return rd(adev, regs::NBIO_SEG_BIF, off); }
inline void bif_w(zeduve_device* adev, u32 off, u32 v) { wr(adev, regs::NBIO_SEG_BIF, off, v); }

// The doorbell-range registers are always accessed plainly.
inline void range(zeduve_device* adev, u32 off, bool use_doorbell, u32 index, u32 size) {
  const u32 reg = nbio_reg(adev, regs::NBIO_SEG_BIF, off);
  WREG32(reg, nbio_doorbell_range_value(RREG32(reg), use_doorbell, index, size));
}

// Slots several versions share.
u32 hdp_flush_req_offset(zeduve_device* adev);
u32 hdp_flush_done_offset(zeduve_device* adev);
u32 pcie_index_offset(zeduve_device* adev);
u32 pcie_data_offset(zeduve_device* adev);
void mc_access_enable(zeduve_device* adev, bool enable);
u32 get_memsize(zeduve_device* adev);
void enable_doorbell_aperture(zeduve_device* adev, bool enable);
void enable_doorbell_selfring_aperture(zeduve_device* adev, bool enable);
void ih_control(zeduve_device* adev);
void remap_hdp_registers(zeduve_device* adev);
void program_aspm_nothing(zeduve_device* adev);
// Light sleep on the PCIe control register (flag bit 12).
void update_ls_pcie(zeduve_device* adev, bool enable);
// Bits 19 and 12 from the CPM control and PCIe control registers.
void get_cg_pcie(zeduve_device* adev, u32* flags);
// Clear bits 28 and 29, set 27 and 28 of the PCIe configuration control.
void init_config_cntl(zeduve_device* adev);
void update_config_cntl_bits(u32* data);

inline constexpr u32 CG_SUPPORT_BIF_LS = 1u << 12;
inline constexpr u32 CG_SUPPORT_BIF_MGCG = 1u << 19;

}  // namespace orv::nbio

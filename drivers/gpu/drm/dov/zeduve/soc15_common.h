// Helpers shared by the SOC15 SoC code and the NBIO versions: register
// addresses from the base table, the RLC-routed access of a virtual
// function, and a read-modify-write that writes only on change.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// base[ip][inst][seg] + offset; a block the table does not list sits at 0.
inline u32 soc15_reg(zeduve_device* adev, u32 ip, u32 inst, u32 seg, u32 off) {
  const u32* b = adev->reg_offset[ip][inst];
  return (b ? b[seg] : 0) + off;
}
inline u32 nbio_reg(zeduve_device* adev, u32 seg, u32 off) { return soc15_reg(adev, NBIO_HWIP, 0, seg, off); }

// Flags of the RLC-routed access.
inline constexpr u32 SOC15_RLC_PLAIN = 0;
inline constexpr u32 SOC15_RLC_SHADOWED = 4;   // registers the RLC itself writes

// On a virtual function whose graphics RLC provides the virtual-function
// slots, through them (with the hardware block and flag); otherwise plain.
inline u32 soc15_rlc_rreg(zeduve_device* adev, u32 reg, u32 flag, u32 hwip) {
  u32 v;
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, flag, hwip, &v)) return v;
  return RREG32(reg);
}
inline void soc15_rlc_wreg(zeduve_device* adev, u32 reg, u32 v, u32 flag, u32 hwip) {
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, v, flag, hwip)) return;
  WREG32(reg, v);
}

// Register read-modify-write: set `bits` when `on`, else clear them; write
// only when the value changed.
inline void soc15_update_bits(zeduve_device* adev, u32 reg, u32 bits, bool on) {
  const u32 def = RREG32(reg);
  const u32 data = on ? def | bits : def & ~bits;
  if (def != data) WREG32(reg, data);
}
inline void soc15_update_bits_pcie(zeduve_device* adev, u32 reg, u32 bits, bool on) {
  const u32 def = RREG32_PCIE(reg);
  const u32 data = on ? def | bits : def & ~bits;
  if (def != data) WREG32_PCIE(reg, data);
}

}  // namespace orv

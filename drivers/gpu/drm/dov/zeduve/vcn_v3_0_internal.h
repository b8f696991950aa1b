// VCN 3.0: register access of one instance, shared by the block's files.
// Every register is the instance's segment 1 plus an offset; on a virtual
// function whose RLC offers its register hooks the access goes through them.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vcn3.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"

namespace orv::vcn3 {

inline constexpr u32 kStatusIdle = 2;
inline constexpr u32 kStatusBusy = 4;

// MMIO dword address of an instance's register.
inline u32 reg(zeduve_device* adev, u32 inst, u32 off) { return soc15_reg(adev, UVD_HWIP, inst, 1, off); }
inline u32 reg0(zeduve_device* adev, u32 off) { return soc15_reg(adev, UVD_HWIP, 0, 0, off); }

inline u32 rd(zeduve_device* adev, u32 inst, u32 off) {
  return soc15_rlc_rreg(adev, reg(adev, inst, off), 0, UVD_HWIP);
}
inline void wr(zeduve_device* adev, u32 inst, u32 off, u32 v) {
  soc15_rlc_wreg(adev, reg(adev, inst, off), v, 0, UVD_HWIP);
}
inline void rmw(zeduve_device* adev, u32 inst, u32 off, u32 and_mask, u32 or_value) {
  wr(adev, inst, off, (rd(adev, inst, off) & and_mask) | or_value);
}
// The register wait polls directly.
inline int wait(zeduve_device* adev, u32 inst, u32 off, const char* name, u32 expected, u32 mask) {
  return soc15_wait_on_rreg(adev, inst, reg(adev, inst, off), name, expected, mask);
}

inline bool harvested(const zeduve_device* adev, u32 inst) { return adev->vcn.harvest_config & (1u << inst); }
inline bool psp_loads(const zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
inline bool no_enc(const zeduve_device* adev) { return adev->asic_type == CHIP_DORIV_UROV; }

inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

}  // namespace orv::vcn3

// Registers the DCN 2.1 link encoder adds to the DCN 2.0 DIG block, shared
// by the driver and the machine model.
//
// DCN 2.1 PHYs on USB Type-C capable ports are shared with the USB Type-C
// logic: the encoder releases the PHY to it and takes it back through one
// PHY control register per transmitter, placed in the DIG block of the
// transmitter right after the DCN 2.0 USB-C control register.  Its status
// field is the hardware's answer (1: the PHY cannot be taken now).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"

namespace orv::regs::dcn21 {

struct field {
  uint32_t shift;
  uint32_t mask;
};

inline constexpr uint32_t DIG_PHY_CNTL = 0x98;   // relative to the DIG block, as the dcn20 list
inline constexpr field PHY_CNTL_RELEASE = {0, 0x00000001};   // 1: the PHY is left to the USB-C logic
inline constexpr field PHY_CNTL_ENABLE = {4, 0x00000010};    // 1: the DP/TMDS side drives the PHY
inline constexpr field PHY_CNTL_STATUS = {8, 0x00000100};    // read only; 1: the PHY cannot be taken

constexpr uint32_t phy_cntl_reg(uint32_t seg2, uint32_t transmitter) {
  return dcn20::dig_reg(seg2, transmitter, DIG_PHY_CNTL);
}

static_assert(DIG_PHY_CNTL > dcn20::DIG_PHY_USBC_CNTL && DIG_PHY_CNTL < dcn20::DIG_STRIDE);

}  // namespace orv::regs::dcn21

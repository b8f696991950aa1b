// Registers of the DCN 3.1 digital encoders' link side, shared by the
// driver and the machine model.
//
// A DCN 3.1 DIG block keeps the DCN 2.0 / 3.0 layout of
// zeduve_regs_dcn20_enc.h (DIG k at segment-2 relative 0x3000 + 0x100 k)
// and adds, past the DCN 2.0 link registers (which end at 0x97):
// - a second USB-C PHY control register with the fields of the first
//   (alternate-mode disable, four DP lanes), which some PHYs of one
//   hardware revision report through;
// - the link control register of the block's transmitter: the encoder type
//   it is driven by and the instance of each of the two other encoder types;
// - the DIG FIFO control with the FIFO's read start level.
// Rows are X(register, DIG-relative offset) or Y(register, field, shift, mask).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"

namespace orv::regs::dcn31 {

#define ORV_DCN31_LE_REGS(X)  \
  X(PHY_USBC_CNTL2, 0x98)     \
  X(DIO_LINK_CNTL, 0x99)      \
  X(DIG_FIFO_CTRL0, 0x9A)

#define ORV_DCN31_LE_FIELDS(Y)                                    \
  Y(DIO_LINK_CNTL, LINK_ENC_TYPE_SEL, 0, 0x00000003)              \
  Y(DIO_LINK_CNTL, LINK_ENC_TYPE1_INST_SEL, 4, 0x00000070)        \
  Y(DIO_LINK_CNTL, LINK_ENC_TYPE2_INST_SEL, 8, 0x00000700)        \
  Y(DIG_FIFO_CTRL0, DIG_FIFO_READ_START_LEVEL, 0, 0x00000007)

#define ORV_DCN31_DIG_REL(reg, off) inline constexpr uint32_t DIG_##reg = (off);
ORV_DCN31_LE_REGS(ORV_DCN31_DIG_REL)
#undef ORV_DCN31_DIG_REL
#define ORV_DCN31_DIG_FIELD(reg, field, shift, mask)           \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN31_LE_FIELDS(ORV_DCN31_DIG_FIELD)
#undef ORV_DCN31_DIG_FIELD

constexpr uint32_t dig_reg(uint32_t seg2, uint32_t inst, uint32_t rel) { return dcn20::dig_reg(seg2, inst, rel); }

static_assert(DIG_PHY_USBC_CNTL2 > dcn20::DIG_PHY_USBC_CNTL && DIG_DIG_FIFO_CTRL0 < dcn20::DIG_STRIDE);

}  // namespace orv::regs::dcn31

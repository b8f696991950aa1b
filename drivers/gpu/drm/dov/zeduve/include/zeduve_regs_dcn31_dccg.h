// Registers of the DCN 3.1 display clock generator (DCCG), shared by the
// driver and the machine model.
//
// The DCN 3.1 DCCG is the DCN 2.0 block (zeduve_regs_dcn20_hub.h, base
// 0xA80 of segment 2) with, past its registers, the DTB clock DTO of each
// of the four OTGs (modulo and phase), the symbol-clock control of the five
// PHYs A to E, the DTB-based audio DTO and the clock-change control; and
// with the DTB DTO fields in each OTG pixel-rate control register (the
// fields are the same in every OTG's register; the records name them once,
// from OTG 0's).  Rows are X(register, relative offset) or Y(register,
// field, shift, mask).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn31 {

inline constexpr uint32_t DCCG_OTG_COUNT = 4;
inline constexpr uint32_t DCCG_PHY_COUNT = 5;

#define ORV_DCN31_DCCG_REGS(X)              \
  X(DTBCLK_DTO0_MODULO, 0x10)               \
  X(DTBCLK_DTO0_PHASE, 0x11)                \
  X(DTBCLK_DTO1_MODULO, 0x12)               \
  X(DTBCLK_DTO1_PHASE, 0x13)                \
  X(DTBCLK_DTO2_MODULO, 0x14)               \
  X(DTBCLK_DTO2_PHASE, 0x15)                \
  X(DTBCLK_DTO3_MODULO, 0x16)               \
  X(DTBCLK_DTO3_PHASE, 0x17)                \
  X(PHYASYMCLK_CLOCK_CNTL, 0x18)            \
  X(PHYBSYMCLK_CLOCK_CNTL, 0x19)            \
  X(PHYCSYMCLK_CLOCK_CNTL, 0x1A)            \
  X(PHYDSYMCLK_CLOCK_CNTL, 0x1B)            \
  X(PHYESYMCLK_CLOCK_CNTL, 0x1C)            \
  X(DCCG_AUDIO_DTBCLK_DTO_MODULO, 0x1D)     \
  X(DCCG_AUDIO_DTBCLK_DTO_PHASE, 0x1E)      \
  X(DCCG_AUDIO_DTO_SOURCE, 0x1F)            \
  X(DCCG_CLOCK_CHANGE_CNTL, 0x20)

// The pixel-rate control fields keep clear of the DCN 2.0 add/drop bits
// (0, 1) and of the DP DTO enable the sequencer uses (bit 4).
#define ORV_DCN31_DCCG_FIELDS(Y)                                                  \
  Y(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_ENABLE, 8, 0x00000100)                       \
  Y(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_ENABLE_STATUS, 12, 0x00001000)               \
  Y(OTG0_PIXEL_RATE_CNTL, PIPE_DTO_SRC_SEL, 16, 0x00030000)                       \
  Y(OTG0_PIXEL_RATE_CNTL, DTBCLK_DTO_DIV, 20, 0x00F00000)                         \
  Y(PHYASYMCLK_CLOCK_CNTL, PHY_SYMCLK_FORCE_EN, 0, 0x00000001)                    \
  Y(PHYASYMCLK_CLOCK_CNTL, PHY_SYMCLK_FORCE_SRC_SEL, 4, 0x00000070)               \
  Y(DCCG_AUDIO_DTO_SOURCE, DCCG_AUDIO_DTO_SEL, 4, 0x00000070)                     \
  Y(DCCG_CLOCK_CHANGE_CNTL, DCCG_CLOCK_CHANGE_MODE, 0, 0x00000003)

// Constants: DCCG_<register> relative offsets and <register>__<field>__SHIFT/_MASK.
#define ORV_DCN31_DCCG_REL(reg, off) inline constexpr uint32_t DCCG_##reg = (off);
ORV_DCN31_DCCG_REGS(ORV_DCN31_DCCG_REL)
#undef ORV_DCN31_DCCG_REL
#define ORV_DCN31_FIELD(reg, field, shift, mask)                 \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN31_DCCG_FIELDS(ORV_DCN31_FIELD)
#undef ORV_DCN31_FIELD

constexpr uint32_t dccg_reg(uint32_t seg2, uint32_t rel) { return dcn20::dccg_reg(seg2, rel); }

// The DTB modulo and phase of OTG k and the symbol-clock control of PHY p.
constexpr uint32_t DCCG_DTBCLK_DTO_MODULO(uint32_t k) { return DCCG_DTBCLK_DTO0_MODULO + 2 * k; }
constexpr uint32_t DCCG_DTBCLK_DTO_PHASE(uint32_t k) { return DCCG_DTBCLK_DTO0_PHASE + 2 * k; }
constexpr uint32_t DCCG_PHY_SYMCLK_CLOCK_CNTL(uint32_t p) { return DCCG_PHYASYMCLK_CLOCK_CNTL + p; }

static_assert(DCCG_DTBCLK_DTO0_MODULO > dcn20::DCCG_OTG5_PIXEL_RATE_CNTL);
static_assert(DCCG_DTBCLK_DTO_PHASE(DCCG_OTG_COUNT - 1) == DCCG_DTBCLK_DTO3_PHASE);
static_assert(DCCG_PHY_SYMCLK_CLOCK_CNTL(DCCG_PHY_COUNT - 1) == DCCG_PHYESYMCLK_CLOCK_CNTL);
static_assert(DCCG_DCCG_CLOCK_CHANGE_CNTL < 0x80);   // inside the DCCG's range

}  // namespace orv::regs::dcn31

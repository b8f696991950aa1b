// Registers of the DCN 3.0 display clock generator (DCCG), shared by the
// driver and the machine model.
//
// The DCN 3.0 DCCG is the DCN 2.0 block at the same place of segment 2
// (zeduve_regs_dcn20_hub.h: base 0xA80, the DPP clock DTOs of six pipes,
// the reference clock control, the display-clock change control and the
// six OTG pixel-rate controls); its records are filled from the DCN 2.0
// lists.  The DTB clock, PHY symbol clock and audio DTB registers are DCN
// 3.1's (zeduve_regs_dcn31_dccg.h) and stay 0 in a DCN 3.0 record.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn30 {

inline constexpr uint32_t DCCG_BASE = dcn20::DCCG_BASE;

constexpr uint32_t dccg_reg(uint32_t seg2, uint32_t rel) { return dcn20::dccg_reg(seg2, rel); }

}  // namespace orv::regs::dcn30

// Registers the SMU10 power back end of Daded reads, as dword offsets from
// their block's segment-0 base: the thermal block's temperature and the
// field of the power block's GFX power status (its register offset is
// pwr_mmPWR_MISC_CNTL_STATUS of zeduve_regs_gc9.h).
#pragma once

#include <stdint.h>

namespace orv::regs {

// Current temperature: bits 24-31 in whole degrees Celsius.
inline constexpr uint32_t thm10_mmTHM_TCON_CUR_TMP = 0x0000;
inline constexpr uint32_t thm10_CUR_TEMP_SHIFT = 24;
inline constexpr uint32_t thm10_CUR_TEMP_MASK = 0xFF000000u;
// PWR_MISC_CNTL_STATUS bits 1-2: the GFX power status, 2 when powered up.
inline constexpr uint32_t pwr10_GFXOFF_STATUS_SHIFT = 1;
inline constexpr uint32_t pwr10_GFXOFF_STATUS_MASK = 0x6u;
inline constexpr uint32_t pwr10_GFX_POWERED_UP = 2;

}  // namespace orv::regs

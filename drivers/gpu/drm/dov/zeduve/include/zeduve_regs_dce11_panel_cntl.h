// The eDP/LVDS panel power sequencer and the backlight PWM generator of the
// DCE 8 to 12 display engines (absolute dword offsets, DCE 11 layout),
// shared by the driver's panel-control records and the GPU model.  One
// register set: the engines have a single panel sequencer.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"

namespace orv::regs::dce11_panel_cntl {

inline constexpr uint32_t mmLVTMA_PWRSEQ_CNTL = 0x1638;
inline constexpr uint32_t mmLVTMA_PWRSEQ_STATE = 0x1639;
inline constexpr uint32_t mmBL_PWM_CNTL = 0x163A;
inline constexpr uint32_t mmBL_PWM_CNTL2 = 0x163B;
inline constexpr uint32_t mmBL_PWM_PERIOD_CNTL = 0x163C;
inline constexpr uint32_t mmBL_PWM_GRP1_REG_LOCK = 0x163D;
inline constexpr uint32_t mmLVTMA_PWRSEQ_REF_DIV = 0x163E;
inline constexpr uint32_t mmBIOS_SCRATCH_2 = orv::regs::mmBIOS_SCRATCH_0 + 2;

struct field {
  uint8_t shift;
  uint32_t mask;
};
// LVTMA_PWRSEQ_CNTL
inline constexpr field LVTMA_PWRSEQ_TARGET_STATE = {0, 0x1u};
inline constexpr field LVTMA_DIGON = {4, 0x10u};
inline constexpr field LVTMA_DIGON_OVRD = {5, 0x20u};
inline constexpr field LVTMA_BLON = {24, 0x1000000u};
inline constexpr field LVTMA_BLON_OVRD = {25, 0x2000000u};
// LVTMA_PWRSEQ_STATE
inline constexpr field LVTMA_PWRSEQ_TARGET_STATE_R = {0, 0x1u};
// LVTMA_PWRSEQ_REF_DIV
inline constexpr field BL_PWM_REF_DIV = {16, 0xFFF0000u};
// BL_PWM_CNTL: the active duty cycle is a 16-bit count, integer bits above
// the fraction bits (the period's bit count says how many are integer).
inline constexpr field BL_ACTIVE_INT_FRAC_CNT = {0, 0xFFFFu};
inline constexpr field BL_PWM_FRACTIONAL_EN = {30, 0x40000000u};
inline constexpr field BL_PWM_EN = {31, 0x80000000u};
// BL_PWM_PERIOD_CNTL
inline constexpr field BL_PWM_PERIOD = {0, 0xFFFFu};
inline constexpr field BL_PWM_PERIOD_BITCNT = {16, 0xF0000u};
// BL_PWM_GRP1_REG_LOCK
inline constexpr field BL_PWM_GRP1_REG_LOCK = {8, 0x100u};
inline constexpr field BL_PWM_GRP1_REG_UPDATE_PENDING = {16, 0x10000u};
inline constexpr field BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN = {31, 0x80000000u};

// The video BIOS's default PWM when it left none running.
inline constexpr uint32_t BL_PWM_CNTL_DEFAULT = 0x8000FA00u;
inline constexpr uint32_t BL_PWM_PERIOD_CNTL_DEFAULT = 0x000C0FA0u;
// BIOS scratch 2: the driver controls the backlight.
inline constexpr uint32_t BIOS_SCRATCH_2_DRIVER_BL_CONTROL = 0x20000000u;

}  // namespace orv::regs::dce11_panel_cntl

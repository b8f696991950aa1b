// The eDP panel power sequencer and backlight PWM of the DCN 3.01 display
// engine (absolute dword offsets), shared by the driver's panel-control
// records and the GPU model.  The engine has one panel sequencer.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn301_panel_cntl {

inline constexpr uint32_t kNumPanels = 1;

inline constexpr uint32_t mmPWRSEQ_CNTL = 0x12F0;
inline constexpr uint32_t mmPWRSEQ_STATE = 0x12F1;
inline constexpr uint32_t mmBL_PWM_CNTL = 0x12F4;
inline constexpr uint32_t mmBL_PWM_CNTL2 = 0x12F5;
inline constexpr uint32_t mmBL_PWM_PERIOD_CNTL = 0x12F6;
inline constexpr uint32_t mmBL_PWM_GRP1_REG_LOCK = 0x12F7;
inline constexpr uint32_t mmPWRSEQ_REF_DIV = 0x12F8;

struct field {
  uint8_t shift;
  uint32_t mask;
};
// PWRSEQ_CNTL
inline constexpr field PANEL_BLON = {0, 0x1u};
inline constexpr field PANEL_DIGON = {4, 0x10u};
inline constexpr field PANEL_DIGON_OVRD = {5, 0x20u};
// PWRSEQ_STATE
inline constexpr field PANEL_PWRSEQ_TARGET_STATE_R = {0, 0x1u};
// PWRSEQ_REF_DIV
inline constexpr field BL_PWM_REF_DIV = {16, 0xFFF0000u};
// BL_PWM_CNTL: a 16-bit duty count whose top bits (the period's bit
// count) are integer and the rest fraction.
inline constexpr field BL_ACTIVE_INT_FRAC_CNT = {0, 0xFFFFu};
inline constexpr field BL_PWM_FRACTIONAL_EN = {30, 0x40000000u};
inline constexpr field BL_PWM_EN = {31, 0x80000000u};
// BL_PWM_PERIOD_CNTL: a 4-bit bit count, 0 meaning 16.
inline constexpr field BL_PWM_PERIOD = {0, 0xFFFFu};
inline constexpr field BL_PWM_PERIOD_BITCNT = {16, 0xF0000u};
// BL_PWM_GRP1_REG_LOCK
inline constexpr field BL_PWM_GRP1_REG_LOCK = {8, 0x100u};

// The PWM written when neither the video BIOS nor an earlier start-up left
// one.
inline constexpr uint32_t BL_PWM_CNTL_DEFAULT = 0xC000FA00u;
inline constexpr uint32_t BL_PWM_PERIOD_CNTL_DEFAULT = 0x000C0FA0u;

}  // namespace orv::regs::dcn301_panel_cntl

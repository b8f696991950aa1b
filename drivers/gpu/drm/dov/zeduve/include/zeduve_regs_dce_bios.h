// The legacy display registers that the board BIOS's CRTC and pixel-PLL
// command tables program, shared by the driver's tests, the model and the
// board BIOS: per CRTC its timing and its control word, per pixel PLL its
// dividers, control and spread spectrum, and the display-engine clock.
// The display block's own registers join them in its register header.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t BIOS_CRTC_COUNT = 6;
inline constexpr uint32_t mmBIOS_CRTC0_H_ACTIVE = 0x5F00;   // CRTC n at + 0x10 n
inline constexpr uint32_t BIOS_CRTC_STRIDE = 0x10;
// Dword offsets from a CRTC's first register.
inline constexpr uint32_t BIOS_CRTC_H_ACTIVE = 0;    // active width | blanking << 16
inline constexpr uint32_t BIOS_CRTC_V_ACTIVE = 1;    // active height | blanking << 16
inline constexpr uint32_t BIOS_CRTC_H_SYNC = 2;      // sync offset | sync width << 16
inline constexpr uint32_t BIOS_CRTC_V_SYNC = 3;
inline constexpr uint32_t BIOS_CRTC_MISC = 4;        // mode bits | h border << 16 | v border << 24
inline constexpr uint32_t BIOS_CRTC_CONTROL = 5;     // the bits below
inline constexpr uint32_t BIOS_CRTC_OVERSCAN_LR = 6; // right | left << 16
inline constexpr uint32_t BIOS_CRTC_OVERSCAN_BT = 7; // bottom | top << 16
inline constexpr uint32_t BIOS_CRTC_DP_CLOCK = 8;    // pixel clock (10 kHz) from the DP reference, no PPLL
// The pixel PLL the CRTC takes its clock from: its slot + 1, as the
// pixel-clock table last connected the two (0: none).  One PLL may clock
// several CRTCs at the same pixel clock.
inline constexpr uint32_t BIOS_CRTC_PLL = 9;
inline constexpr uint32_t BIOS_CRTC_REG_COUNT = 10;
// Mode bits of the timing tables' misc word (BIOS_CRTC_MISC bits 0-15).
inline constexpr uint32_t BIOS_CRTC_MISC_HSYNC_NEGATIVE = 0x2;
inline constexpr uint32_t BIOS_CRTC_MISC_VSYNC_NEGATIVE = 0x4;
inline constexpr uint32_t BIOS_CRTC_MISC_INTERLACE = 0x80;
inline constexpr uint32_t BIOS_CRTC_CONTROL_ENABLE = 0x1;
inline constexpr uint32_t BIOS_CRTC_CONTROL_BLANK = 0x2;
inline constexpr uint32_t BIOS_CRTC_CONTROL_LOCK = 0x4;
inline constexpr uint32_t BIOS_CRTC_CONTROL_GATED = 0x8;
inline constexpr uint32_t BIOS_CRTC_CONTROL_SCALER_SHIFT = 8;   // 0 off, 1 centre, 2 expand

// Nine pixel PLLs, by slot: the three PPLLs (ids 0 to 2, slots 0 to 2) and
// the six combo-PHY PLLs of the DCE 11.2 engines (ids 20 to 25, slots 3 to
// 8), each bank with the same seven registers per PLL.
inline constexpr uint32_t BIOS_PPLL_COUNT = 9;
// The pixel-clock table's PLL ids of a DisplayPort CRTC that runs from the
// DP reference clock, with no pixel PLL: 255 (none) and, on the DCE 11.2
// engines, 11.
inline constexpr uint32_t BIOS_DP_REF_PLL_NONE = 255;
inline constexpr uint32_t BIOS_DP_REF_PLL_DCE112 = 11;
inline constexpr uint32_t BIOS_PPLL_BANK0_COUNT = 3;
inline constexpr uint32_t BIOS_COMBO_PLL_ID0 = 20;
inline constexpr uint32_t mmBIOS_PPLL0_FB_DIV = 0x5F60;   // PLL n at + 8 n
inline constexpr uint32_t mmBIOS_COMBO_PLL0_FB_DIV = 0x5F80;   // slot 3 + n at + 8 n
inline constexpr uint32_t BIOS_PPLL_STRIDE = 8;
inline constexpr uint32_t BIOS_PPLL_FB_DIV = 0;    // feedback divider
inline constexpr uint32_t BIOS_PPLL_FRAC = 1;      // fractional feedback divider x 100000
inline constexpr uint32_t BIOS_PPLL_REF_POST = 2;  // reference | post << 16
inline constexpr uint32_t BIOS_PPLL_CLOCK = 3;     // the pixel clock in 10 kHz
inline constexpr uint32_t BIOS_PPLL_CNTL = 4;      // enable | CRTC << 8 | encoder mode << 16 | misc << 24
inline constexpr uint32_t BIOS_PPLL_SS = 5;        // amount | step << 16
inline constexpr uint32_t BIOS_PPLL_SS_CNTL = 6;   // enable | type << 8
inline constexpr uint32_t BIOS_PPLL_REG_COUNT = 7;
inline constexpr uint32_t BIOS_PPLL_CNTL_ENABLE = 0x1;
inline constexpr uint32_t mmBIOS_DISPCLK = 0x5F78;        // display-engine clock, 10 kHz

inline constexpr uint32_t bios_crtc_reg(uint32_t crtc, uint32_t r) {
  return mmBIOS_CRTC0_H_ACTIVE + BIOS_CRTC_STRIDE * crtc + r;
}
inline constexpr uint32_t bios_ppll_reg(uint32_t slot, uint32_t r) {
  return slot < BIOS_PPLL_BANK0_COUNT
             ? mmBIOS_PPLL0_FB_DIV + BIOS_PPLL_STRIDE * slot + r
             : mmBIOS_COMBO_PLL0_FB_DIV + BIOS_PPLL_STRIDE * (slot - BIOS_PPLL_BANK0_COUNT) + r;
}
// The slot of a pixel-clock table's PLL id; BIOS_PPLL_COUNT for an id the
// firmware has no PLL for.
inline constexpr uint32_t bios_ppll_slot(uint32_t pll_id) {
  if (pll_id < BIOS_PPLL_BANK0_COUNT) return pll_id;
  if (pll_id >= BIOS_COMBO_PLL_ID0 && pll_id < BIOS_COMBO_PLL_ID0 + BIOS_PPLL_COUNT - BIOS_PPLL_BANK0_COUNT)
    return BIOS_PPLL_BANK0_COUNT + pll_id - BIOS_COMBO_PLL_ID0;
  return BIOS_PPLL_COUNT;
}

// The BIOS service command that runs a command table's work: ARG0 the
// table index; the table's parameter dwords (and for the AUX table the
// request's scratch dwords) are written to the data port before the
// doorbell, and read back from it after: the parameters, then the reply.
inline constexpr uint32_t BIOS_SVC_TABLE = 4;

}  // namespace orv::regs

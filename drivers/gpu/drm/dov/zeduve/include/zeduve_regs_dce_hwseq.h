// The registers the DCE hardware sequencer programs itself (dword offsets),
// shared by the driver's sequencer tables and the GPU model: the front-end
// clock control of each pipe, the display memory power request, the
// blender of each pipe with its update lock, and the pixel-rate selection
// of each controller.  Per-pipe registers add the generation's CRTC
// instance offset (orv::regs::dce8 / dce10 / dce12 CRTC_OFFSETS); the
// CRTC's horizontal blank register, read back to trigger a pending blender
// update, is the timing generator's (dce8::mmCRTC_H_BLANK_START_END,
// dce12::mmCRTC0_CRTC_H_BLANK_START_END).  The pixel-rate controls sit in
// the DP DTO groups of the clock sources (zeduve_regs_dce11_clk_src.h), one
// group of four dwords per controller on every DCE generation.
#pragma once

#include <stdint.h>

namespace orv::regs::dce_hwseq {

struct field {
  uint8_t shift;
  uint32_t mask;
};

// --- DCE 6, 8 and 10 (+ CRTC offset) -------------------------------------
inline constexpr uint32_t mmBLND_CONTROL = 0x1B6D;
inline constexpr uint32_t mmBLND_V_UPDATE_LOCK = 0x1B73;
inline constexpr uint32_t mmDCFE_CLOCK_CONTROL = 0x1B7E;
// No offset.
inline constexpr uint32_t mmDC_MEM_GLOBAL_PWR_REQ_CNTL = 0x1B6F;

// --- DCE 11 and 11.2: the front-end clock moves with the front end's
// memory control (dce10::DCE11_mmDCFE_MEM_PWR_CTRL); the DCE 11 underlay
// front end and blender have one register each (no offset).
inline constexpr uint32_t DCE11_mmDCFE_CLOCK_CONTROL = 0x1B00;
inline constexpr uint32_t DCE11_mmDCFEV_CLOCK_CONTROL = 0x4628;
inline constexpr uint32_t DCE11_mmBLNDV_CONTROL = 0x4651;

// --- DCE 12 (+ CRTC offset, 0x200 per instance) --------------------------
inline constexpr uint32_t DCE12_mmDCFE0_DCFE_CLOCK_CONTROL = 0x3B1C;
inline constexpr uint32_t DCE12_mmBLND0_BLND_CONTROL = 0x3B6C;
inline constexpr uint32_t DCE12_mmBLND0_BLND_V_UPDATE_LOCK = 0x3B6E;
inline constexpr uint32_t DCE12_mmDC_MEM_GLOBAL_PWR_REQ_CNTL = 0x3B2A;

// --- Pixel-rate controls (+ 4 per controller) -----------------------------
// PIXEL_RATE_CNTL is the clock sources' register (rate source and DP DTO
// enable); DCE 11.2 and 12 add a PHY-PLL pixel-rate control in the spare
// dword of each controller's DTO group.
inline constexpr uint32_t mmPIXEL_RATE_CNTL0 = 0x140;
inline constexpr uint32_t mmPHYPLL_PIXEL_RATE_CNTL0 = 0x143;
inline constexpr uint32_t kPixelRateStride = 4;
inline constexpr uint32_t pixel_rate_cntl(uint32_t tg) { return mmPIXEL_RATE_CNTL0 + kPixelRateStride * tg; }
inline constexpr uint32_t phypll_pixel_rate_cntl(uint32_t tg) {
  return mmPHYPLL_PIXEL_RATE_CNTL0 + kPixelRateStride * tg;
}

// --- Fields ----------------------------------------------------------------
// DCFE_CLOCK_CONTROL / DCFEV_CLOCK_CONTROL
inline constexpr field DCFE_CLOCK_ENABLE = {24, 0x1000000u};
inline constexpr field DCFEV_CLOCK_ENABLE = {24, 0x1000000u};
// DC_MEM_GLOBAL_PWR_REQ_CNTL
inline constexpr field DC_MEM_GLOBAL_PWR_REQ_DIS = {0, 0x1u};
// BLND_V_UPDATE_LOCK: the graphics and scaler locks on every generation;
// the blender lock and the lock mode from DCE 10 on.
inline constexpr field BLND_DCP_GRPH_V_UPDATE_LOCK = {0, 0x1u};
inline constexpr field BLND_SCL_V_UPDATE_LOCK = {8, 0x100u};
inline constexpr field BLND_BLND_V_UPDATE_LOCK = {16, 0x10000u};
inline constexpr field BLND_V_UPDATE_LOCK_MODE = {24, 0x1000000u};
// BLND_CONTROL / BLNDV_CONTROL: the blend mode on every generation; the
// feed-through, alpha and multiplied modes from DCE 8 on.
inline constexpr field BLND_FEEDTHROUGH_EN = {0, 0x1u};
inline constexpr field BLND_ALPHA_MODE = {8, 0x300u};
inline constexpr field BLND_MODE = {16, 0x30000u};
inline constexpr field BLND_MULTIPLIED_MODE = {24, 0x1000000u};
// PIXEL_RATE_CNTL (DP_DTO0_ENABLE as zeduve_regs_dce11_clk_src.h has it)
inline constexpr field PIXEL_RATE_SOURCE = {0, 0x3u};
inline constexpr field DP_DTO0_ENABLE = {4, 0x10u};
// PHYPLL_PIXEL_RATE_CNTL
inline constexpr field PHYPLL_PIXEL_RATE_SOURCE = {0, 0x7u};
inline constexpr field PIXEL_RATE_PLL_SOURCE = {4, 0x10u};

}  // namespace orv::regs::dce_hwseq

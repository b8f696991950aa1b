// The pixel clock sources of the DCE 8 to 12 and DCN engines as the
// Display Core programs them (absolute dword offsets): the deep-colour
// resync controls, the pixel PLLs' control register and the DP DTO of each
// timing generator.  Shared by the driver's register records and the GPU
// model.
#pragma once

#include <stdint.h>

namespace orv::regs::dce11_clk_src {

// DP DTO of timing generator n: rate control, phase and modulo.
inline constexpr uint32_t mmPIXEL_RATE_CNTL0 = 0x140;
inline constexpr uint32_t mmDP_DTO0_PHASE = 0x141;
inline constexpr uint32_t mmDP_DTO0_MODULO = 0x142;
inline constexpr uint32_t kDtoStride = 4;
inline constexpr uint32_t pixel_rate_cntl(uint32_t tg) { return mmPIXEL_RATE_CNTL0 + kDtoStride * tg; }
inline constexpr uint32_t dp_dto_phase(uint32_t tg) { return mmDP_DTO0_PHASE + kDtoStride * tg; }
inline constexpr uint32_t dp_dto_modulo(uint32_t tg) { return mmDP_DTO0_MODULO + kDtoStride * tg; }
// Resync controls of PLL n (DCE 11.0: + n; DCE 11.2 and later: + n).
inline constexpr uint32_t mmPIXCLK1_RESYNC_CNTL = 0x158;
inline constexpr uint32_t mmPHYPLLA_PIXCLK_RESYNC_CNTL = 0x15C;
// Pixel PLL n control.
inline constexpr uint32_t mmPLL_CNTL = 0x1D0;
inline constexpr uint32_t kPllStride = 0x10;

struct field {
  uint8_t shift;
  uint32_t mask;
};
// PLL_CNTL
inline constexpr field PLL_REF_DIV_SRC = {20, 0x700000u};
inline constexpr field PLL_POST_DIV_PIXCLK = {0, 0x7Fu};  // also the largest post divider
inline constexpr field PLL_REF_DIV = {0, 0x3FFu};         // also the largest reference divider
// PIXCLKn_RESYNC_CNTL
inline constexpr field DCCG_DEEP_COLOR_CNTL1 = {4, 0x30u};
// PHYPLLx_PIXCLK_RESYNC_CNTL
inline constexpr field PHYPLLA_DCCG_DEEP_COLOR_CNTL = {4, 0x30u};
inline constexpr field PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE = {8, 0x100u};
// DP DTO
inline constexpr field DP_DTO0_PHASE = {0, 0xFFFFFFFFu};
inline constexpr field DP_DTO0_MODULO = {0, 0xFFFFFFFFu};
inline constexpr field DP_DTO0_ENABLE = {4, 0x10u};

}  // namespace orv::regs::dce11_clk_src

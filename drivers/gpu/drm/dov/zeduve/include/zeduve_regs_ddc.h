// The DDC pins of the legacy display's GPIO block, shared by the driver's
// tests, the model and the board BIOS that describes them: six pin pairs,
// each with a mask, an output-value (A), an output-enable (EN) and an input
// (Y) register; the clock pin is bit 0 of each, the data pin bit 8.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv::regs {

inline constexpr uint32_t DDC_LINE_COUNT = 6;
// The Display Core's DCE 6/8 DDC lines, so that its GPIO translation and the
// legacy display name the same pins.
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK = dce60_gpio::mmDC_GPIO_DDC1_MASK;   // line n at + 4 n
inline constexpr uint32_t DC_GPIO_DDC_STRIDE = 4;
inline constexpr uint32_t DC_GPIO_DDC_A = 1;    // from the line's mask register
inline constexpr uint32_t DC_GPIO_DDC_EN = 2;
inline constexpr uint32_t DC_GPIO_DDC_Y = 3;
inline constexpr uint32_t DC_GPIO_DDC_CLK_BIT = 0;
inline constexpr uint32_t DC_GPIO_DDC_DATA_BIT = 8;
// The GPIO_I2C ids the board BIOS gives the lines (bit 7: hardware capable).
inline constexpr uint8_t DDC_LINE_ID0 = 0x90;

inline constexpr uint32_t dc_gpio_ddc_mask(uint32_t line) { return mmDC_GPIO_DDC1_MASK + DC_GPIO_DDC_STRIDE * line; }
// The DCE 10/11 engines keep the same four registers per line in their own
// GPIO block.
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK_DCE11 = dce110_gpio::mmDC_GPIO_DDC1_MASK;
inline constexpr uint32_t dc_gpio_ddc_mask(uint32_t line, uint32_t ddc1_mask) {
  return ddc1_mask + DC_GPIO_DDC_STRIDE * line;
}

}  // namespace orv::regs

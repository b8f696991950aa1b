// The display GPIO block of each display generation (dword offsets), shared
// by the Display Core's GPIO service and the GPU model.  Every pin kind owns
// four consecutive registers from its MASK register m: MASK at m, the output
// value (A) at m + 1, the output enable (EN) at m + 2 and the input (Y) at
// m + 3.  DDC lines 0 to 5 sit 4 apart from DDC1's MASK; the VGA DDC (line 6)
// and the I2C pad (line 7) have their own blocks.  Beside the GPIO blocks:
// the DDC setup registers (2 apart per line), the hot-plug interrupt status
// and toggle-filter registers, the generic mux registers and, on the DCN 2.x
// and 3.0 engines, the PHY AUX control and AUX control 5 registers.
#pragma once

#include <stdint.h>

namespace orv::regs::dc_gpio {

// Bits shared by every generation.
inline constexpr uint32_t DDC_DATA_MASK = 0x100;  // data pin of a DDC line
inline constexpr uint32_t DDC_CLK_MASK = 0x1;     // clock pin of a DDC line
inline constexpr uint32_t GENERIC_MASKS[7] = {0x1, 0x100, 0x10000, 0x100000, 0x200000, 0x400000, 0x800000};
inline constexpr uint32_t HPD_MASKS[6] = {0x1, 0x100, 0x10000, 0x1000000, 0x4000000, 0x10000000};
inline constexpr uint32_t SYNC_MASKS[2] = {0x1, 0x100};
inline constexpr uint32_t GSL_MASKS[4] = {0x1, 0x100, 0x10000, 0x1000000};
// Hot-plug pins in the pin record: MASK and EN bits, A and Y bits per line.
inline constexpr uint8_t HPD_MASK_EN_BITS[6] = {0, 8, 16, 20, 24, 28};
inline constexpr uint8_t HPD_A_Y_BITS[6] = {0, 8, 16, 24, 26, 28};
// The I2C pad: its data pin uses MASK bit 4 and A/EN/Y bit 1, its clock bit 0.
inline constexpr uint8_t I2C_PAD_DATA_MASK_BIT = 4;
inline constexpr uint8_t I2C_PAD_DATA_BIT = 1;

inline constexpr uint32_t GPIO_A = 1, GPIO_EN = 2, GPIO_Y = 3;  // from the MASK register

// DDC setup register.
inline constexpr uint8_t DDC_SETUP_EDID_DETECT_ENABLE_BIT = 4;
inline constexpr uint8_t DDC_SETUP_EDID_DETECT_MODE_BIT = 5;
inline constexpr uint8_t DDC_SETUP_DDC_ENABLE_BIT = 6;
// DDC MASK register.
inline constexpr uint8_t DDC_MASK_SCL_PD_DIS_BIT = 1;  // DCE and DCN 1.0 only
inline constexpr uint8_t DDC_MASK_CLK_PD_EN_BIT = 4;
inline constexpr uint8_t DDC_MASK_SDA_PD_DIS_BIT = 5;  // DCE and DCN 1.0 only
inline constexpr uint8_t DDC_MASK_DATA_PD_EN_BIT = 12;
inline constexpr uint8_t DDC_MASK_AUX_PAD_MODE_BIT = 16;
// DCN 2.x / 3.0, line n: PHY AUX control receive select bits 11+2n:10+2n,
// AUX control 5 DDC-pad I2C mode bit 12+n.
inline constexpr uint8_t PHY_AUX_RXSEL_SHIFT0 = 10;
inline constexpr uint8_t AUX_CONTROL5_I2C_MODE_SHIFT0 = 12;
// Hot-plug interrupt status and toggle filter.
inline constexpr uint8_t HPD_SENSE_BIT = 1;
inline constexpr uint8_t HPD_SENSE_DELAYED_BIT = 4;
inline constexpr uint32_t HPD_CONNECT_DELAY_MASK = 0xFF;   // bits 7:0
inline constexpr uint8_t HPD_DISCONNECT_DELAY_SHIFT = 20;  // bits 27:20
inline constexpr uint32_t HPD_DISCONNECT_DELAY_MASK = 0x0FF00000;
// Generic mux A: enable bit 0, select 11:7; B: enable bit 0, select 11:8.
inline constexpr uint32_t GENERIC_MUX_EN_MASK = 0x1;
inline constexpr uint8_t GENERIC_A_MUX_SEL_SHIFT = 7;
inline constexpr uint32_t GENERIC_A_MUX_SEL_MASK = 0xF80;
inline constexpr uint8_t GENERIC_B_MUX_SEL_SHIFT = 8;
inline constexpr uint32_t GENERIC_B_MUX_SEL_MASK = 0xF00;

}  // namespace orv::regs::dc_gpio

// MASK registers of each kind and the registers beside them.  0 = absent.
namespace orv::regs::dce60_gpio {
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK = 0x194C;  // DDC6 at 0x1960
inline constexpr uint32_t mmDC_GPIO_DDCVGA_MASK = 0x1970;
inline constexpr uint32_t mmDC_GPIO_I2CPAD_MASK = 0x1974;
inline constexpr uint32_t mmDC_GPIO_GENERIC_MASK = 0x1944;
inline constexpr uint32_t mmDC_GPIO_HPD_MASK = 0x196C;
inline constexpr uint32_t mmDC_GPIO_PAD_MASK = 0x5E6;
inline constexpr uint32_t mmDC_GPIO_SYNCA_MASK = 0x1964;
inline constexpr uint32_t mmDC_GPIO_GENLK_MASK = 0x1968;
// A offsets of GPIO blocks no pin kind of the service uses.
inline constexpr uint32_t REFUSED_A[4] = {0x1904, 0x1941, 0x1978, 0x1979};
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = 0x1824;  // line n at + 2 n
inline constexpr uint32_t mmDC_I2C_DDCVGA_SETUP = 0x1857;
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x1807;  // line n at + 3 n
inline constexpr uint32_t mmDC_HPD_TOGGLE_FILT_CNTL[6] = {0x18BC, 0x18BD, 0x18BE, 0x18FC, 0x18FD, 0x18FE};
}  // namespace orv::regs::dce60_gpio

namespace orv::regs::dce80_gpio {
using namespace dce60_gpio;
inline constexpr uint32_t mmDC_GPIO_PAD_MASK = 0x182;
}  // namespace orv::regs::dce80_gpio

namespace orv::regs::dce110_gpio {
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK = 0x4868;
inline constexpr uint32_t mmDC_GPIO_DDCVGA_MASK = 0x4880;
inline constexpr uint32_t mmDC_GPIO_I2CPAD_MASK = 0x4898;
inline constexpr uint32_t mmDC_GPIO_GENERIC_MASK = 0x4860;
inline constexpr uint32_t mmDC_GPIO_HPD_MASK = 0x488C;
inline constexpr uint32_t mmDC_GPIO_SYNCA_MASK = 0x4884;
inline constexpr uint32_t mmDC_GPIO_GENLK_A = 0x4889;
inline constexpr uint32_t REFUSED_A[4] = {0x4804, 0x4891, 0x4894, 0x4895};
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = 0x16DF;
inline constexpr uint32_t mmDC_I2C_DDCVGA_SETUP = 0x16F1;
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x1898;  // line n at + 8 n
inline constexpr uint32_t mmDC_HPD1_TOGGLE_FILT_CNTL = 0x189C;
}  // namespace orv::regs::dce110_gpio

namespace orv::regs::dce120_gpio {
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK = 0x55A6;
inline constexpr uint32_t mmDC_GPIO_DDCVGA_MASK = 0x55BE;
inline constexpr uint32_t mmDC_GPIO_I2CPAD_MASK = 0x55D6;
inline constexpr uint32_t mmDC_GPIO_GENERIC_MASK = 0x559E;
inline constexpr uint32_t mmDC_GPIO_HPD_MASK = 0x55CA;
inline constexpr uint32_t mmDC_GPIO_SYNCA_MASK = 0x55C2;
inline constexpr uint32_t mmDC_GPIO_GENLK_A = 0x55C7;
inline constexpr uint32_t REFUSED_A[4] = {0x5542, 0x55CF, 0x55D2, 0x55D3};
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = 0x4A4F;
inline constexpr uint32_t mmDC_I2C_DDCVGA_SETUP = 0x15A1;
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x4AC0;
inline constexpr uint32_t mmDC_HPD1_TOGGLE_FILT_CNTL = 0x4AC4;
}  // namespace orv::regs::dce120_gpio

namespace orv::regs::dcn10_gpio {
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK = 0x5D90;
inline constexpr uint32_t mmDC_GPIO_DDCVGA_MASK = 0x5DA8;
inline constexpr uint32_t mmDC_GPIO_I2CPAD_MASK = 0x5DC0;
inline constexpr uint32_t mmDC_GPIO_GENERIC_MASK = 0x5D88;
inline constexpr uint32_t mmDC_GPIO_HPD_MASK = 0x5DB4;
inline constexpr uint32_t mmDC_GPIO_SYNCA_MASK = 0x5DAC;
inline constexpr uint32_t mmDC_GPIO_GENLK_A = 0x5DB1;
inline constexpr uint32_t REFUSED_A[4] = {0x5D2C, 0x5DB9, 0x5DBC, 0x5DBD};
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = 0x5363;
inline constexpr uint32_t mmDC_I2C_DDCVGA_SETUP = 0x1EB5;
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x53D4;
inline constexpr uint32_t mmDC_HPD1_TOGGLE_FILT_CNTL = 0x53D8;
inline constexpr uint32_t mmDC_GENERIC_MUX_A = 0x5D28;
inline constexpr uint32_t mmDC_GENERIC_MUX_B = 0x5D29;
// DCN 2.1 and 3.0 keep this block and add the AUX pad registers.
inline constexpr uint32_t mmDC_PHY_AUX_CNTL = 0x5DBF;
inline constexpr uint32_t mmDC_AUX_CONTROL5 = 0x5DDD;
}  // namespace orv::regs::dcn10_gpio

// DCN 2.0: in the display segment (DCE_HWIP segment 2, base 0x34C0) at
// relative 0x2400-0x24FF, with the DCN 1.0 block's internal layout.
namespace orv::regs::dcn20_gpio {
inline constexpr uint32_t SEG2_BASE = 0x34C0;
inline constexpr uint32_t mmDC_GPIO_GENERIC_MASK = SEG2_BASE + 0x2400;
inline constexpr uint32_t mmDC_GPIO_DDC1_MASK = SEG2_BASE + 0x2408;  // DDC6 at + 0x2C
inline constexpr uint32_t mmDC_GPIO_DDCVGA_MASK = SEG2_BASE + 0x2420;
inline constexpr uint32_t mmDC_GPIO_GENLK_A = SEG2_BASE + 0x2429;
inline constexpr uint32_t mmDC_GPIO_HPD_MASK = SEG2_BASE + 0x242C;
inline constexpr uint32_t mmDC_PHY_AUX_CNTL = SEG2_BASE + 0x2437;
inline constexpr uint32_t mmDC_AUX_CONTROL5 = SEG2_BASE + 0x2455;
inline constexpr uint32_t mmDC_GENERIC_MUX_A = SEG2_BASE + 0x2460;
inline constexpr uint32_t mmDC_GENERIC_MUX_B = SEG2_BASE + 0x2461;
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = SEG2_BASE + 0x2480;   // line n at + 2 n
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = SEG2_BASE + 0x24C0;  // line n at + 8 n
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = SEG2_BASE + 0x24C1;
inline constexpr uint32_t mmDC_HPD1_TOGGLE_FILT_CNTL = SEG2_BASE + 0x24C4;
}  // namespace orv::regs::dcn20_gpio

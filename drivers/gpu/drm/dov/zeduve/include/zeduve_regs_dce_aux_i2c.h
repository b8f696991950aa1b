// The DCE 11.0 display engine's DisplayPort AUX channels and its DC I2C
// engine (dword offsets and fields), shared by the Display Core's AUX and
// I2C engines and the GPU model.
//
// AUX: six channels, channel i at mmAUX_CONTROL + AUX_INST_STRIDE * i, each
// with its registers at the offsets below from the channel's AUX_CONTROL.
// The software data register is a FIFO port: a write with the
// auto-increment disable bit set loads the FIFO index; a write in the write
// direction stores its data byte at the index (which then moves on); reads
// return the reply FIFO from the index the last read-direction write set.
//
// I2C: one engine shared by the DDC lines.  The line registers (setup, speed,
// hardware status) belong to DDC line n; the setup register is the one the
// GPIO service's DDC pins share (`dce110_gpio::mmDC_I2C_DDC1_SETUP`).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv::regs::dce110_aux {

inline constexpr uint32_t AUX_CHANNEL_COUNT = 6;
inline constexpr uint32_t mmAUX_CONTROL = 0x5C00;  // channel 0
inline constexpr uint32_t AUX_INST_STRIDE = 0x1C;
// From a channel's AUX_CONTROL.
inline constexpr uint32_t AUX_SW_CONTROL = 0x01;
inline constexpr uint32_t AUX_ARB_CONTROL = 0x02;
inline constexpr uint32_t AUX_INTERRUPT_CONTROL = 0x03;
inline constexpr uint32_t AUX_SW_STATUS = 0x04;
inline constexpr uint32_t AUX_SW_DATA = 0x06;
inline constexpr uint32_t AUX_DPHY_RX_CONTROL0 = 0x09;  // receive PHY control 0 (receive window)
inline constexpr uint32_t AUX_DPHY_RX_CONTROL1 = 0x0A;  // receive PHY control
inline constexpr uint32_t AUXN_IMPCAL = 0x0E;
inline constexpr uint32_t AUXP_IMPCAL = 0x0F;
// The reset handshake register of the AUX blocks that need one when they
// are enabled; the DCE register records leave it 0.
inline constexpr uint32_t AUX_RESET_MASK = 0x10;

inline constexpr uint32_t aux_reg(uint32_t inst, uint32_t reg) { return mmAUX_CONTROL + AUX_INST_STRIDE * inst + reg; }

// AUX_CONTROL.
inline constexpr uint32_t AUX_EN_MASK = 0x1;
inline constexpr uint32_t AUX_RESET_MASK_BIT = 0x10;
inline constexpr uint32_t AUX_RESET_DONE_MASK = 0x20;
// AUX_ARB_CONTROL.
inline constexpr uint32_t AUX_REG_RW_CNTL_STATUS_MASK = 0xC;  // owner status
inline constexpr uint32_t AUX_SW_USE_AUX_REG_REQ_MASK = 0x10000;
inline constexpr uint32_t AUX_SW_DONE_USING_AUX_REG_MASK = 0x20000;
inline constexpr uint32_t AUX_OWNER_SW = 1;    // software may use the channel
inline constexpr uint32_t AUX_OWNER_DMCU = 2;  // the DMCU is using it
// AUX_SW_DATA.
inline constexpr uint32_t AUX_SW_DATA_RW_MASK = 0x1;  // 1 = read
inline constexpr uint32_t AUX_SW_DATA_MASK = 0xFF00;
inline constexpr uint32_t AUX_SW_INDEX_MASK = 0x1F0000;
inline constexpr uint32_t AUX_SW_AUTOINCREMENT_DISABLE_MASK = 0x80000000;
inline constexpr uint32_t AUX_FIFO_SIZE = 32;  // bytes each way
// AUX_SW_CONTROL.
inline constexpr uint32_t AUX_SW_GO_MASK = 0x1;
inline constexpr uint32_t AUX_SW_START_DELAY_MASK = 0xF0;
inline constexpr uint32_t AUX_SW_WR_BYTES_MASK = 0x1F0000;
// AUX_INTERRUPT_CONTROL.
inline constexpr uint32_t AUX_SW_DONE_ACK_MASK = 0x2;
// AUX_DPHY_RX_CONTROL1.
inline constexpr uint32_t AUX_RX_TIMEOUT_LEN_MASK = 0x7F;
inline constexpr uint32_t AUX_RX_TIMEOUT_LEN_MUL_MASK = 0x300;
// AUXN_IMPCAL / AUXP_IMPCAL.
inline constexpr uint32_t AUX_IMPCAL_ENABLE_MASK = 0x1;
inline constexpr uint32_t AUX_IMPCAL_OVERRIDE_ENABLE_MASK = 0x10;
inline constexpr uint32_t AUX_CALOUT_ERROR_AK_MASK = 0x100;
// AUX_SW_STATUS.
inline constexpr uint32_t AUX_SW_DONE_MASK = 0x1;
inline constexpr uint32_t AUX_SW_RX_TIMEOUT_STATE_MASK = 0x70;
inline constexpr uint32_t AUX_SW_RX_TIMEOUT_MASK = 0x80;
inline constexpr uint32_t AUX_SW_HPD_DISCON_MASK = 0x200;
inline constexpr uint32_t AUX_SW_RX_INVALID_STOP_MASK = 0x4000;
inline constexpr uint32_t AUX_SW_RX_RECV_NO_DET_MASK = 0x100000;
inline constexpr uint32_t AUX_SW_RX_RECV_INVALID_H_MASK = 0x400000;
inline constexpr uint32_t AUX_SW_RX_RECV_INVALID_L_MASK = 0x800000;
inline constexpr uint32_t AUX_SW_REPLY_BYTE_COUNT_MASK = 0x1F000000;

}  // namespace orv::regs::dce110_aux

namespace orv::regs::dce110_i2c {

inline constexpr uint32_t DDC_LINE_COUNT = 6;
inline constexpr uint32_t mmDC_I2C_CONTROL = 0x16D4;
inline constexpr uint32_t mmDC_I2C_ARBITRATION = 0x16D5;
inline constexpr uint32_t mmDC_I2C_SW_STATUS = 0x16D7;
inline constexpr uint32_t mmDC_I2C_TRANSACTION0 = 0x16D8;  // transaction t at + t
inline constexpr uint32_t mmDC_I2C_DATA = 0x16DC;
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = dce110_gpio::mmDC_I2C_DDC1_SETUP;  // line n at + 2 n
inline constexpr uint32_t mmDC_I2C_DDC1_SPEED = dce110_gpio::mmDC_I2C_DDC1_SETUP + 1;  // line n at + 2 n
inline constexpr uint32_t mmDC_I2C_DDC1_HW_STATUS = 0x16F3;  // line n at + n
inline constexpr uint32_t mmMICROSECOND_TIME_BASE_DIV = 0x16F9;
// Memory power of the engine's FIFO: present on the later engines only; the
// DCE 11.0 register record leaves them 0.
inline constexpr uint32_t mmDC_I2C_MEM_PWR_CNTL = 0x16FA;
inline constexpr uint32_t mmDC_I2C_MEM_PWR_STATUS = 0x16FB;

inline constexpr uint32_t ddc_setup(uint32_t line) { return mmDC_I2C_DDC1_SETUP + 2 * line; }
inline constexpr uint32_t ddc_speed(uint32_t line) { return mmDC_I2C_DDC1_SPEED + 2 * line; }
inline constexpr uint32_t ddc_hw_status(uint32_t line) { return mmDC_I2C_DDC1_HW_STATUS + line; }

// DDC setup (bits 4 to 6 are the GPIO service's EDID-detect and line-enable
// fields; bit 6 is the line enable both use).
inline constexpr uint32_t DC_I2C_DDC_DATA_DRIVE_EN_MASK = 0x1;
inline constexpr uint32_t DC_I2C_DDC_DATA_DRIVE_SEL_MASK = 0x2;
inline constexpr uint32_t DC_I2C_DDC_ENABLE_MASK = 1u << dc_gpio::DDC_SETUP_DDC_ENABLE_BIT;
inline constexpr uint32_t DC_I2C_DDC_CLK_DRIVE_EN_MASK = 0x80;
inline constexpr uint32_t DC_I2C_DDC_INTRA_TRANSACTION_DELAY_MASK = 0xFF00;
inline constexpr uint32_t DC_I2C_DDC_INTRA_BYTE_DELAY_MASK = 0xF0000;
inline constexpr uint32_t DC_I2C_DDC_SEND_RESET_LENGTH_MASK = 0xF00000;
inline constexpr uint32_t DC_I2C_DDC_TIME_LIMIT_MASK = 0xFF000000;
// DDC speed.
inline constexpr uint32_t DC_I2C_DDC_THRESHOLD_MASK = 0x3;
inline constexpr uint32_t DC_I2C_DDC_START_STOP_TIMING_CNTL_MASK = 0x300;  // none on DCE 8
inline constexpr uint32_t DC_I2C_DDC_PRESCALE_MASK = 0xFFFF0000;
// DDC hardware status.
inline constexpr uint32_t DC_I2C_DDC_HW_STATUS_MASK = 0x3;
inline constexpr uint32_t DC_I2C_HW_STATUS_USED_BY_HW = 2;
// Arbitration.
inline constexpr uint32_t DC_I2C_REG_RW_CNTL_STATUS_MASK = 0xC;  // owner status, 2 = DMCU only
inline constexpr uint32_t DC_I2C_NO_QUEUED_SW_GO_MASK = 0x200;
inline constexpr uint32_t DC_I2C_SW_USE_I2C_REG_REQ_MASK = 0x1000;
inline constexpr uint32_t DC_I2C_SW_DONE_USING_I2C_REG_MASK = 0x2000;
inline constexpr uint32_t DC_I2C_OWNER_DMCU = 2;
// Control.
inline constexpr uint32_t DC_I2C_GO_MASK = 0x1;
inline constexpr uint32_t DC_I2C_SOFT_RESET_MASK = 0x2;
inline constexpr uint32_t DC_I2C_SEND_RESET_MASK = 0x4;
inline constexpr uint32_t DC_I2C_SW_STATUS_RESET_MASK = 0x8;
inline constexpr uint32_t DC_I2C_DDC_SELECT_MASK = 0x700;
inline constexpr uint32_t DC_I2C_TRANSACTION_COUNT_MASK = 0x300000;
// Software status.
inline constexpr uint32_t DC_I2C_SW_STATUS_MASK = 0x3;  // 0 idle, 1 busy
inline constexpr uint32_t DC_I2C_SW_DONE_MASK = 0x4;
inline constexpr uint32_t DC_I2C_SW_ABORTED_MASK = 0x10;
inline constexpr uint32_t DC_I2C_SW_TIMEOUT_MASK = 0x20;
inline constexpr uint32_t DC_I2C_SW_STOPPED_ON_NACK_MASK = 0x200;
// Transactions.
inline constexpr uint32_t DC_I2C_RW_MASK = 0x1;  // 1 = read
inline constexpr uint32_t DC_I2C_STOP_ON_NACK_MASK = 0x100;
inline constexpr uint32_t DC_I2C_START_MASK = 0x1000;
inline constexpr uint32_t DC_I2C_STOP_MASK = 0x2000;
inline constexpr uint32_t DC_I2C_COUNT_MASK = 0x3FF0000;
// Data (FIFO port): a write with the index-write bit loads the index; a
// write-direction write stores its byte at the index, which moves on; a
// read returns the byte at the index, which moves on.
inline constexpr uint32_t DC_I2C_DATA_RW_MASK = 0x1;  // 1 = read
inline constexpr uint32_t DC_I2C_DATA_MASK = 0xFF00;
inline constexpr uint32_t DC_I2C_INDEX_MASK = 0x3FF0000;
inline constexpr uint32_t DC_I2C_INDEX_WRITE_MASK = 0x80000000;
inline constexpr uint32_t DC_I2C_FIFO_SIZE = 538;
// Microsecond time base.
inline constexpr uint32_t MICROSECOND_TIME_BASE_DIV_MASK = 0x7F;
inline constexpr uint32_t XTAL_REF_DIV_MASK = 0x7F00;
// Memory power.
inline constexpr uint32_t DC_I2C_MEM_LIGHT_SLEEP_FORCE_MASK = 0x1;
inline constexpr uint32_t DC_I2C_MEM_PWR_STATE_MASK = 0x3;

}  // namespace orv::regs::dce110_i2c

// The DCE 6/8 engine: the DCE 11.0 engine registers, with the per-line DDC
// setup and speed registers where the GPIO service of those generations
// keeps the line setup.
namespace orv::regs::dce80_i2c {
inline constexpr uint32_t mmDC_I2C_DDC1_SETUP = dce80_gpio::mmDC_I2C_DDC1_SETUP;  // line n at + 2 n
inline constexpr uint32_t ddc_setup(uint32_t line) { return mmDC_I2C_DDC1_SETUP + 2 * line; }
inline constexpr uint32_t ddc_speed(uint32_t line) { return mmDC_I2C_DDC1_SETUP + 1 + 2 * line; }
}  // namespace orv::regs::dce80_i2c

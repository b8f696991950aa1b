// SMUIO and ATHUB registers: dword offsets from the block's segment-0 base,
// per generation, and the bits the clock-gating helpers switch.
#pragma once

#include <stdint.h>

namespace orv::regs {

// SMUIO: ROM window and ROM clock gating.
inline constexpr uint32_t smuio_zeda_mmROM_CNTL = 39;
inline constexpr uint32_t smuio_zeda_mmROM_INDEX = 40;
inline constexpr uint32_t smuio_zeda_mmROM_DATA = 41;
inline constexpr uint32_t smuio_z20_mmROM_CNTL = 227;
inline constexpr uint32_t smuio_z20_mmROM_INDEX = 228;
inline constexpr uint32_t smuio_z20_mmROM_DATA = 229;
inline constexpr uint32_t smuio_z2x_mmROM_CNTL = 228;
inline constexpr uint32_t smuio_z2x_mmROM_INDEX = 229;
inline constexpr uint32_t smuio_z2x_mmROM_DATA = 230;
inline constexpr uint32_t smuio_mmMCM_CONFIG = 36;   // Derareriz: die, socket, host link
inline constexpr uint32_t SMUIO_ROM_CLK_GATE_MASK = 0xC0000000u;   // bits 30 and 31
inline constexpr uint32_t SMUIO_MCM_DIE_ID_MASK = 0x1u;
inline constexpr uint32_t SMUIO_MCM_SOCKET_ID_MASK = 0xF0u;
inline constexpr uint32_t SMUIO_MCM_SOCKET_ID_SHIFT = 4;
inline constexpr uint32_t SMUIO_MCM_HOST_LINK_MASK = 0x400u;

// ATHUB: medium-grain clock gating and light sleep.
inline constexpr uint32_t athub_v1_mmMISC_CNTL = 10;   // Zeda and Ziza 1x
inline constexpr uint32_t athub_v2_1_mmMISC_CNTL = 9;  // Ziza 2x
inline constexpr uint32_t ATHUB_V1_CG_ENABLE = 1u << 18;
inline constexpr uint32_t ATHUB_V1_LS_ENABLE = 1u << 19;
inline constexpr uint32_t ATHUB_V2_1_CG_ENABLE = 1u << 6;
inline constexpr uint32_t ATHUB_V2_1_LS_ENABLE = 1u << 7;

// The SMU I2C master controller of Zeda 20's SMUIO block (board EEPROM bus).
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_CON = 0x40;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_TAR = 0x41;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_DATA_CMD = 0x44;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_SS_SCL_HCNT = 0x45;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_SS_SCL_LCNT = 0x46;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_INTR_STAT = 0x4B;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_CLR_INTR = 0x50;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_CLR_ACTIVITY = 0x57;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_ENABLE = 0x5B;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_STATUS = 0x5C;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_SDA_HOLD = 0x5F;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_TX_ABRT_SOURCE = 0x60;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS = 0x67;
inline constexpr uint32_t smuio_z20_mmCKSVII2C_IC_FS_SPKLEN = 0x68;
inline constexpr uint32_t smuio_z20_mmSMUIO_PWRMGT = 0xC8;
inline constexpr uint32_t CKSVII2C_IC_CON_VALUE = 0x65;          // master, standard mode, restarts
inline constexpr uint32_t CKSVII2C_IC_TAR_MASK = 0x3FFu;         // 10-bit target address
inline constexpr uint32_t CKSVII2C_DATA_CMD_READ = 1u << 8;
inline constexpr uint32_t CKSVII2C_DATA_CMD_STOP = 1u << 9;
inline constexpr uint32_t CKSVII2C_DATA_CMD_RESTART = 1u << 10;
inline constexpr uint32_t CKSVII2C_INTR_TX_ABRT = 1u << 6;
inline constexpr uint32_t CKSVII2C_ACTIVITY = 1u << 0;
inline constexpr uint32_t CKSVII2C_ENABLE_EN = 1u << 0;
inline constexpr uint32_t CKSVII2C_ENABLE_ABORT = 1u << 1;
inline constexpr uint32_t CKSVII2C_STATUS_TFNF = 1u << 1;        // transmit FIFO not full
inline constexpr uint32_t CKSVII2C_STATUS_TFE = 1u << 2;         // transmit FIFO empty
inline constexpr uint32_t CKSVII2C_STATUS_RFNE = 1u << 3;        // receive FIFO not empty
inline constexpr uint32_t CKSVII2C_ABRT_7B_ADDR_NOACK = 1u << 0;
inline constexpr uint32_t CKSVII2C_ABRT_TXDATA_NOACK = 1u << 3;
inline constexpr uint32_t CKSVII2C_ENABLE_STATUS_EN = 1u << 0;
inline constexpr uint32_t SMUIO_PWRMGT_I2C_CLK_GATE = 1u << 0;

// Zeda 20: the SVI telemetry of the graphics plane (current voltage id,
// bits 16-23).
inline constexpr uint32_t smuio_z20_mmSMUSVI0_TEL_PLANE0 = 4;
inline constexpr uint32_t SMUSVI0_PLANE0_CURRENTVID_MASK = 0xff0000u, SMUSVI0_PLANE0_CURRENTVID_SHIFT = 16;

}  // namespace orv::regs

// The display microcontroller (DMCU) and the DMCU-based ABM block of the
// DCE 8 to 12 display engines (absolute dword offsets), shared by the
// driver's register records and the GPU model.  The ABM block sends its
// commands through the DMCU's mailbox registers.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"

namespace orv::regs::dce11_dmcu {

// --- DMCU ---------------------------------------------------------------------------------
inline constexpr uint32_t mmDMCU_CTRL = 0x1600;
inline constexpr uint32_t mmDMCU_STATUS = 0x1601;
inline constexpr uint32_t mmDMCU_RAM_ACCESS_CTRL = 0x1602;
inline constexpr uint32_t mmDCI_MEM_PWR_STATUS = 0x1603;
// This offset and DCI_MEM_PWR_STATUS are alternatives chosen by engine generation. The
// DMCU_IRAM_MEM_PWR_STATE field fits both, so only the offset changes between them.
inline constexpr uint32_t mmDMU_MEM_PWR_CNTL = 0x1604;   // the DCN position of the power state
inline constexpr uint32_t mmDMCU_IRAM_WR_CTRL = 0x1605;  // write address
inline constexpr uint32_t mmDMCU_IRAM_WR_DATA = 0x1606;
inline constexpr uint32_t mmMASTER_COMM_DATA_REG1 = 0x1607;
inline constexpr uint32_t mmMASTER_COMM_DATA_REG2 = 0x1608;
inline constexpr uint32_t mmMASTER_COMM_DATA_REG3 = 0x1609;
inline constexpr uint32_t mmMASTER_COMM_CMD_REG = 0x160A;
inline constexpr uint32_t mmMASTER_COMM_CNTL_REG = 0x160B;
// The slave mailbox repeats the master's order five registers higher: data 1 to 3, command,
// control. MASTER_COMM_CMD_REG at 0x160A thus pairs with SLAVE_COMM_CMD_REG at 0x160F.
inline constexpr uint32_t mmSLAVE_COMM_DATA_REG1 = 0x160C;
inline constexpr uint32_t mmSLAVE_COMM_DATA_REG2 = 0x160D;
inline constexpr uint32_t mmSLAVE_COMM_DATA_REG3 = 0x160E;
inline constexpr uint32_t mmSLAVE_COMM_CMD_REG = 0x160F;
inline constexpr uint32_t mmSLAVE_COMM_CNTL_REG = 0x1610;
// Reads and writes have separate address registers, so setting the write address does not set up a
// read.
inline constexpr uint32_t mmDMCU_IRAM_RD_CTRL = 0x1611;  // read address
inline constexpr uint32_t mmDMCU_IRAM_RD_DATA = 0x1612;
inline constexpr uint32_t mmDMCU_INTERRUPT_TO_UC_EN_MASK = 0x1613;
inline constexpr uint32_t mmSMU_INTERRUPT_CONTROL = 0x1614;
inline constexpr uint32_t mmDC_DMCU_SCRATCH = 0x1615;
// The security processor's version message (MP0 segment-relative).
inline constexpr uint32_t mmMP0_SMN_C2PMSG_58 = 0x7A;

// The mask is already in register position: insert a value as (v << shift) & mask, read it as (reg
// & mask) >> shift. The register headers each declare their own field type, so one header's field
// does not convert to another's even though the layouts match.
struct field {
  uint8_t shift;
  uint32_t mask;
};
// DCI_MEM_PWR_STATUS / DMU_MEM_PWR_CNTL
inline constexpr field DMCU_IRAM_MEM_PWR_STATE = {4, 0x30u};
// DMCU_RAM_ACCESS_CTRL
inline constexpr field IRAM_HOST_ACCESS_EN = {0, 0x1u};
inline constexpr field IRAM_WR_ADDR_AUTO_INC = {1, 0x2u};
// The two increment bits are independent. With host access on, auto-increment for writes alone
// gives 0x3 and for reads alone 0x5.
inline constexpr field IRAM_RD_ADDR_AUTO_INC = {2, 0x4u};
// DMCU_CTRL / DMCU_STATUS
inline constexpr field DMCU_ENABLE = {0, 0x1u};
inline constexpr field UC_IN_STOP_MODE = {1, 0x2u};
// Same shift and mask as DMCU_ENABLE, so the compiler cannot catch one being used on the other's
// register.
inline constexpr field UC_IN_RESET = {0, 0x1u};
// MASTER_COMM_CMD_REG: command bytes 0 to 2
inline constexpr field MASTER_COMM_CMD_REG_BYTE0 = {0, 0xFFu};
inline constexpr field MASTER_COMM_CMD_REG_BYTE1 = {8, 0xFF00u};
// The three bytes fill bits 0 to 23. Command 0x66 with byte 1 = 2 and byte 2 = 1 packs to
// 0x010266.
inline constexpr field MASTER_COMM_CMD_REG_BYTE2 = {16, 0xFF0000u};
// MASTER_COMM_CNTL_REG / SLAVE_COMM_CNTL_REG
inline constexpr field MASTER_COMM_INTERRUPT = {0, 0x1u};
inline constexpr field SLAVE_COMM_INTERRUPT = {0, 0x1u};
// DMCU_INTERRUPT_TO_UC_EN_MASK
inline constexpr field STATIC_SCREEN1_INT_TO_UC_EN = {0, 0x1u};
inline constexpr field STATIC_SCREEN2_INT_TO_UC_EN = {1, 0x2u};
inline constexpr field STATIC_SCREEN3_INT_TO_UC_EN = {2, 0x4u};
inline constexpr field STATIC_SCREEN4_INT_TO_UC_EN = {3, 0x8u};
// The static screen sources sit one per bit in bits 0 to 3; this one starts a second group at bit
// 16, so its position does not follow from the screen numbering.
inline constexpr field MAIN_INTERRUPT_TO_UC_EN = {16, 0x10000u};
inline constexpr field ABM_INTERRUPT_TO_UC_EN = {17, 0x20000u};
// SMU_INTERRUPT_CONTROL
inline constexpr field DC_SMU_INT_ENABLE = {0, 0x1u};

// IRAM locations the driver reads.
inline constexpr uint32_t IRAM_PSR_STATE = 0xF0;
// The bytes occupy 0xF1 to 0xF5, directly after the PSR state byte, so a run started at 0xF0 would
// return that state first.
inline constexpr uint32_t IRAM_FW_VERSION = 0xF1;  // five bytes

// Mailbox command codes (command byte 0).
inline constexpr uint32_t PSR_ENABLE = 0x20;
inline constexpr uint32_t PSR_EXIT = 0x21;
inline constexpr uint32_t PSR_SET = 0x23;
inline constexpr uint32_t PSR_SET_WAITLOOP = 0x31;
inline constexpr uint32_t MCP_ABM_LEVEL_SET = 0x65;
inline constexpr uint32_t MCP_ABM_PIPE_SET = 0x66;
inline constexpr uint32_t MCP_BL_SET = 0x67;
inline constexpr uint32_t MCP_BL_SET_PWM_FRAC = 0x6A;
inline constexpr uint32_t MCP_INIT_DMCU = 0x88;
inline constexpr uint32_t MCP_INIT_IRAM = 0x89;
inline constexpr uint32_t MCP_SYNC_PHY_LOCK = 0x90;
inline constexpr uint32_t MCP_SYNC_PHY_UNLOCK = 0x91;
inline constexpr uint32_t MCP_SEND_EDID_CEA = 0xA0;
// The firmware state in the DMCU scratch register (DCN).
inline constexpr uint32_t DMCU_NOT_INITIALIZED = 0;
inline constexpr uint32_t DMCU_LOADED_UNINITIALIZED = 1;
inline constexpr uint32_t DMCU_RUNNING = 2;

// --- ABM ----------------------------------------------------------------------------------
inline constexpr uint32_t mmDC_ABM1_HG_SAMPLE_RATE = 0x1620;
inline constexpr uint32_t mmDC_ABM1_LS_SAMPLE_RATE = 0x1621;
inline constexpr uint32_t mmBL1_PWM_BL_UPDATE_SAMPLE_RATE = 0x1622;
inline constexpr uint32_t mmDC_ABM1_HG_MISC_CTRL = 0x1623;
inline constexpr uint32_t mmDC_ABM1_IPCSC_COEFF_SEL = 0x1624;
// The three level registers share the BL1_PWM_LEVEL field. Its 17 bits can hold 0x10000, which a
// 16-bit mask would cut to 0.
inline constexpr uint32_t mmBL1_PWM_CURRENT_ABM_LEVEL = 0x1625;
inline constexpr uint32_t mmBL1_PWM_TARGET_ABM_LEVEL = 0x1626;
inline constexpr uint32_t mmBL1_PWM_USER_LEVEL = 0x1627;
inline constexpr uint32_t mmDC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES = 0x1628;
inline constexpr uint32_t mmDC_ABM1_HGLS_REG_READ_PROGRESS = 0x1629;
inline constexpr uint32_t mmDC_ABM1_ACE_OFFSET_SLOPE_0 = 0x162A;
inline constexpr uint32_t mmDC_ABM1_ACE_THRES_12 = 0x162B;
// Offsets count dwords, so + 2 is two registers on, eight bytes after scratch 0.
inline constexpr uint32_t mmBIOS_SCRATCH_2 = orv::regs::mmBIOS_SCRATCH_0 + 2;

// DC_ABM1_HG_MISC_CTRL
inline constexpr field ABM1_HG_NUM_OF_BINS_SEL = {0, 0x3u};
inline constexpr field ABM1_HG_VMAX_SEL = {8, 0x100u};
inline constexpr field ABM1_HG_BIN_BITWIDTH_SIZE_SEL = {16, 0x30000u};
// DC_ABM1_IPCSC_COEFF_SEL
inline constexpr field ABM1_IPCSC_COEFF_SEL_R = {16, 0xF0000u};
inline constexpr field ABM1_IPCSC_COEFF_SEL_G = {8, 0xF00u};
// Each selector is four bits wide but starts on its own byte, with red highest: R = 2, G = 4, B =
// 2 packs to 0x20402.
inline constexpr field ABM1_IPCSC_COEFF_SEL_B = {0, 0xFu};
// The level registers: 17-bit levels
inline constexpr field BL1_PWM_LEVEL = {0, 0x1FFFFu};
// DC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES
inline constexpr field ABM1_LS_MIN_PIXEL_VALUE_THRES = {0, 0x3FFu};
// Both thresholds are 10-bit values in one register, so changing one must keep the other. Minimum
// 0 with maximum 1000 packs to 0x03E80000.
inline constexpr field ABM1_LS_MAX_PIXEL_VALUE_THRES = {16, 0x3FF0000u};
// DC_ABM1_HGLS_REG_READ_PROGRESS
inline constexpr field ABM1_HG_REG_READ_MISSED_FRAME_CLEAR = {8, 0x100u};
inline constexpr field ABM1_LS_REG_READ_MISSED_FRAME_CLEAR = {16, 0x10000u};
// The three clear bits lie in separate bytes; setting them together gives 0x01010100.
inline constexpr field ABM1_BL_REG_READ_MISSED_FRAME_CLEAR = {24, 0x1000000u};

}  // namespace orv::regs::dce11_dmcu

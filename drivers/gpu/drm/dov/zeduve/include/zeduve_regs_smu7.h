// The SMC of the SMU 7 chips (CI and VI discrete): its mailbox, the two
// index/data windows into SMC RAM, the SMC-space registers that say whether
// it runs, and the SMC RAM layout its firmware fixes.  Shared by the driver
// and the machine model.  MMIO values are dword offsets; ix values are
// addresses of the SMC indirect space (CGS space 1), where addresses below
// the end of SMC RAM reach SMC RAM.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- MMIO ------------------------------------------------------------------------
inline constexpr uint32_t smu7_mmSMC_IND_INDEX_0 = 0x80;    // window 0: SMC byte address
inline constexpr uint32_t smu7_mmSMC_IND_DATA_0 = 0x81;     // the word at it
inline constexpr uint32_t ci_mmSMC_IND_ACCESS_CNTL = 0x90;  // CI: bit 0 auto-increment of window 0
inline constexpr uint32_t smu7_mmSMC_IND_ACCESS_CNTL = 0x92;
inline constexpr uint32_t smu7_mmSMC_MESSAGE_0 = 0x94;
inline constexpr uint32_t smu7_mmSMC_RESP_0 = 0x95;         // low 16 bits: 0 pending, 1 done, 0xFE answered
inline constexpr uint32_t smu7_mmSMC_MSG_ARG_0 = 0xA4;
inline constexpr uint32_t smu7_mmSMC_IND_INDEX_11 = 0x1AC;  // window 11
inline constexpr uint32_t smu7_mmSMC_IND_DATA_11 = 0x1AD;

inline constexpr uint32_t SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0 = 1u << 0;
inline constexpr uint32_t SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11 = 1u << 11;
inline constexpr uint32_t SMC_RESP_0__MASK = 0xFFFF;

// The graphics register block through which the power-virus workload is
// streamed: fill control, address high and low, then the data words.
inline constexpr uint32_t smu7_mmPWR_VIRUS_FILL_CNTL = 0x3020;
inline constexpr uint32_t smu7_mmPWR_VIRUS_ADDR_HI = 0x3022;
inline constexpr uint32_t smu7_mmPWR_VIRUS_ADDR_LO = 0x3023;
inline constexpr uint32_t smu7_mmPWR_VIRUS_DATA = 0x3024;

// --- CI memory controller (the MC register table's registers) ------------------
inline constexpr uint32_t ci_mmBIOS_SCRATCH_4 = 0x5CD;   // bits 16 and up: memory module
inline constexpr uint32_t ci_mmMC_SEQ_RAS_TIMING = 0xA28, ci_mmMC_SEQ_RAS_TIMING_LP = 0xA9B;
inline constexpr uint32_t ci_mmMC_SEQ_CAS_TIMING = 0xA29, ci_mmMC_SEQ_CAS_TIMING_LP = 0xA9C;
inline constexpr uint32_t ci_mmMC_SEQ_MISC_TIMING = 0xA2A, ci_mmMC_SEQ_MISC_TIMING_LP = 0xA9D;
inline constexpr uint32_t ci_mmMC_SEQ_MISC_TIMING2 = 0xA2B, ci_mmMC_SEQ_MISC_TIMING2_LP = 0xA9E;
inline constexpr uint32_t ci_mmMC_SEQ_PMG_DVS_CMD = 0xA2C, ci_mmMC_SEQ_PMG_DVS_CMD_LP = 0xAD3;
inline constexpr uint32_t ci_mmMC_SEQ_PMG_DVS_CTL = 0xA2D, ci_mmMC_SEQ_PMG_DVS_CTL_LP = 0xAC7;
inline constexpr uint32_t ci_mmMC_SEQ_RD_CTL_D0 = 0xA2E, ci_mmMC_SEQ_RD_CTL_D0_LP = 0xAC8;
inline constexpr uint32_t ci_mmMC_SEQ_RD_CTL_D1 = 0xA2F, ci_mmMC_SEQ_RD_CTL_D1_LP = 0xA9F;
inline constexpr uint32_t ci_mmMC_SEQ_WR_CTL_D0 = 0xA30, ci_mmMC_SEQ_WR_CTL_D0_LP = 0xAA0;
inline constexpr uint32_t ci_mmMC_PMG_AUTO_CMD = 0xA34;
inline constexpr uint32_t ci_mmMC_SEQ_MISC1 = 0xA81;
inline constexpr uint32_t ci_mmMC_SEQ_MISC5 = 0xA95;   // bit 1: DLL state at and past the ratio threshold
inline constexpr uint32_t ci_mmMC_SEQ_MISC6 = 0xA96;   // bit 1: DLL state below it
inline constexpr uint32_t ci_mmMC_SEQ_MISC7 = 0xA99;   // bits 16-19: strobe ratio threshold
inline constexpr uint32_t ci_mmMC_SEQ_RESERVE_M = 0xA82;
inline constexpr uint32_t ci_mmMC_PMG_CMD_EMRS = 0xA83, ci_mmMC_SEQ_PMG_CMD_EMRS_LP = 0xAA1;
inline constexpr uint32_t ci_mmMC_PMG_CMD_MRS = 0xAAB, ci_mmMC_SEQ_PMG_CMD_MRS_LP = 0xAA2;
inline constexpr uint32_t ci_mmMC_PMG_CMD_MRS1 = 0xAD1, ci_mmMC_SEQ_PMG_CMD_MRS1_LP = 0xAD2;
inline constexpr uint32_t ci_mmMC_SEQ_WR_CTL_2 = 0xAD5, ci_mmMC_SEQ_WR_CTL_2_LP = 0xAD6;
inline constexpr uint32_t ci_mmMC_SEQ_PMG_TIMING = 0xAD7, ci_mmMC_SEQ_PMG_TIMING_LP = 0xAD8;
inline constexpr uint32_t ci_mmMC_SEQ_D81 = 0xD81, ci_mmMC_SEQ_D81_LP = 0xD82;   // the 0xD8x sequencer pairs
inline constexpr uint32_t ci_mmMC_SEQ_D83 = 0xD83, ci_mmMC_SEQ_D83_LP = 0xD84;
inline constexpr uint32_t ci_mmMC_SEQ_D85 = 0xD85, ci_mmMC_SEQ_D85_LP = 0xD86;
inline constexpr uint32_t ci_mmMC_SEQ_D8A = 0xD8A, ci_mmMC_SEQ_D8A_LP = 0xD8B;
inline constexpr uint32_t ci_mmMC_SEQ_D8C = 0xD8C, ci_mmMC_SEQ_D8C_LP = 0xD8D;
inline constexpr uint32_t ci_mmMC_SEQ_D8E = 0xD8E, ci_mmMC_SEQ_D8E_LP = 0xD8F;

// --- SMC space -------------------------------------------------------------------
inline constexpr uint32_t smu7_ixSMC_SYSCON_RESET_CNTL = 0x80000000;    // bit 0: held in reset
inline constexpr uint32_t smu7_ixSMC_SYSCON_CLOCK_CNTL_0 = 0x80000004;  // bit 0: clock disabled
inline constexpr uint32_t smu7_ixSMC_SYSCON_MISC_CNTL = 0x80000010;     // bit 0: set before an upload
inline constexpr uint32_t smu7_ixSMC_PC_C = 0x80000370;                 // program counter
inline constexpr uint32_t smu7_ixRCU_UC_EVENTS = 0xC0000004;            // bit 7: boot sequence done
inline constexpr uint32_t SMC_SYSCON_RESET_CNTL__RST_REG = 1u << 0;
inline constexpr uint32_t SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE = 1u << 0;
inline constexpr uint32_t SMC_SYSCON_MISC_CNTL__PRE_FETCHER_EN = 1u << 0;
inline constexpr uint32_t RCU_UC_EVENTS__BOOT_SEQ_DONE = 1u << 7;
// The firmware runs its own code once the program counter is past this.
inline constexpr uint32_t SMU7_SMC_PC_LOADED_LIMIT = 0x200FF;

// Firmware flags word in SMC RAM, per chip; bit 0: running, interrupts on.
inline constexpr uint32_t smu7_ixFIRMWARE_FLAGS_VUZERA = 0x33000;
// Vuzera feature status word in SMC RAM; bit 13: DPM running.
inline constexpr uint32_t smu7_ixFEATURE_STATUS_VUZERA = 0x33010;
inline constexpr uint32_t SMU7_FEATURE_STATUS__DPM_RUNNING = 1u << 13;
inline constexpr uint32_t smu7_ixFIRMWARE_FLAGS_VIVUR = 0x3F800;   // and CI
inline constexpr uint32_t smu7_ixFIRMWARE_FLAGS_DUVA = 0x3F000;    // and Deduzuv, ZedaM
inline constexpr uint32_t SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED = 1u << 0;

// --- SMC RAM ---------------------------------------------------------------------
inline constexpr uint32_t SMU7_SMC_RAM_END = 0x40000;
inline constexpr uint32_t SMU7_SMC_IMAGE_MAX = 0x20000;
inline constexpr uint32_t SMU7_FIRMWARE_HEADER_LOCATION = 0x20000;
// Words of the firmware header, as offsets from its start.
inline constexpr uint32_t SMU7_HEADER_VERSION = 0x14;
inline constexpr uint32_t SMU7_HEADER_SOFT_REGISTERS = 0x30;
// The firmware's average graphics activity (percent x 256), as an offset
// into its soft registers.
inline constexpr uint32_t SMU7_SOFT_REG_AVERAGE_GRAPHICS_ACTIVITY = 0x3C;
inline constexpr uint32_t SMU7_HEADER_DPM_TABLE = 0x34;
inline constexpr uint32_t SMU7_HEADER_FAN_TABLE = 0x38;
inline constexpr uint32_t SMU7_HEADER_MC_REG_TABLE = 0x44;
inline constexpr uint32_t SMU7_HEADER_MC_ARB_TABLE = 0x48;
inline constexpr uint32_t SMU7_HEADER_PM_FUSE_TABLE = 0x4C;
inline constexpr uint32_t SMU7_HEADER_ULV_SETTINGS = 0x64;
// The jump the SMC takes out of reset, written at SMC address 0.
inline constexpr uint32_t SMU7_SMC_START_JUMP = 0xE0008040;

}  // namespace orv::regs

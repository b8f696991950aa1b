// The registers of SI power management, named once for the driver and the
// machine model: the SMC mailbox and SRAM window, the SMC's own reset and
// clock controls, the clock, thermal, fan and activity registers of the
// power code, the memory-controller arbiter and timing registers it copies,
// and the CAC registers of the SMC space.  Dword offsets unless said.
#pragma once

#include <stdint.h>

namespace orv {

// SMC mailbox and SRAM window (the index/data pair 0x80/0x81 is the SoC's).
inline constexpr uint32_t si_mmSMC_IND_ACCESS_CNTL = 0x8A;   // bit 0: auto-increment
inline constexpr uint32_t si_mmSMC_MESSAGE_0 = 0x8B;
inline constexpr uint32_t si_mmSMC_RESP_0 = 0x8C;
inline constexpr uint32_t si_mmSMC_SCRATCH0 = 0x221;
inline constexpr uint32_t SI_AUTO_INCREMENT_IND_0 = 0x1;

// SMC space.
inline constexpr uint32_t si_ixSMC_SYSCON_RESET_CNTL = 0x80000000;   // bit 0: held in reset
inline constexpr uint32_t si_ixSMC_SYSCON_CLOCK_CNTL_0 = 0x80000004; // bit 0: clock off; bit 24: busy
inline constexpr uint32_t SI_RST_REG = 0x1;
inline constexpr uint32_t SI_CK_DISABLE = 0x1;
inline constexpr uint32_t SI_CKEN = 0x1000000;
inline constexpr uint32_t si_ixSMC_CAC_BASE = 0xC0030000;     // CAC registers of type 1
inline constexpr uint32_t si_ixSMC_CAC_END = 0xC0040000;

// The settling read of the clock-gating block before a reset.
inline constexpr uint32_t si_mmCB_CGTT_SCLK_CTRL = 0x2698;

// Engine PLL (0x180, 0x181 are the SoC's CG_SPLL_FUNC_CNTL and _2).
inline constexpr uint32_t si_mmCG_SPLL_FUNC_CNTL_3 = 0x182;
inline constexpr uint32_t si_mmCG_SPLL_FUNC_CNTL_4 = 0x183;
inline constexpr uint32_t si_mmCG_SPLL_SPREAD_SPECTRUM = 0x188;
inline constexpr uint32_t si_mmCG_SPLL_SPREAD_SPECTRUM_2 = 0x189;
inline constexpr uint32_t si_mmSCLK_MIN_DIV = 0x18B;          // bit 9: deep-sleep enable
inline constexpr uint32_t si_mmDCCG_DISP_SLOW_SELECT = 0x13F;  // bits 0-2
// Thermal and fan.
inline constexpr uint32_t si_mmCG_THERMAL_CTRL = 0x1C0;
inline constexpr uint32_t si_mmCG_FDO_STATUS = 0x1C1;          // bits 9-16: current duty
inline constexpr uint32_t si_mmCG_THERMAL_INT = 0x1C2;
inline constexpr uint32_t si_mmCG_MULT_THERMAL_CTRL = 0x1C4;   // bits 20-27: temperature source
inline constexpr uint32_t si_mmCG_MULT_THERMAL_STATUS = 0x1C5; // bits 9-17: degrees
inline constexpr uint32_t si_mmCG_FDO_CTRL0 = 0x1D5;
inline constexpr uint32_t si_mmCG_FDO_CTRL1 = 0x1D6;
inline constexpr uint32_t si_mmCG_FDO_CTRL2 = 0x1D7;
inline constexpr uint32_t si_mmCG_TACH_CTRL = 0x1DC;
// Power management.
inline constexpr uint32_t si_mmGENERAL_PWRMGT = 0x1E0;
inline constexpr uint32_t si_mmCG_TPC = 0x1E1;
inline constexpr uint32_t si_mmSCLK_PWRMGT_CNTL = 0x1E2;
inline constexpr uint32_t si_mmTARGET_AND_CURRENT_PROFILE_INDEX = 0x1E6;   // bits 4-7: current level
inline constexpr uint32_t si_mmCG_FTV = 0x1EF;
inline constexpr uint32_t si_mmCG_FFCT_0 = 0x1F0;             // through 0x1FE
inline constexpr uint32_t si_mmCG_BSP = 0x1FF;
inline constexpr uint32_t si_mmCG_SSP = 0x201;
inline constexpr uint32_t si_mmCG_GIT = 0x203;
inline constexpr uint32_t si_mmCG_DISPLAY_GAP_CNTL = 0x20A;
inline constexpr uint32_t si_mmCG_CAC_CTRL = 0x22E;
inline constexpr uint32_t si_mmDPG_PIPE_STUTTER_CONTROL = 0x1B35;   // bit 0: display stutter
inline constexpr uint32_t si_mmBIOS_SCRATCH_4 = 0x5CD;         // bits 16-23: memory module
// GENERAL_PWRMGT bits.
inline constexpr uint32_t GLOBAL_PWRMGT_EN = 0x1;
inline constexpr uint32_t STATIC_PM_EN = 0x2;
inline constexpr uint32_t THERMAL_PROTECTION_DIS = 0x4;
inline constexpr uint32_t VOLT_PWRMGT_EN = 0x400;
inline constexpr uint32_t DYN_SPREAD_SPECTRUM_EN = 0x800000;
// SCLK_PWRMGT_CNTL bits.
inline constexpr uint32_t SCLK_PWRMGT_OFF = 0x1;
inline constexpr uint32_t DYN_LIGHT_SLEEP_EN = 0x20;

// Memory controller: arbiter sets and timings.
inline constexpr uint32_t si_mmMC_CG_CONFIG = 0x96F;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING = 0x9DD;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING2 = 0x9DE;
inline constexpr uint32_t si_mmMC_ARB_CG = 0x9FA;               // bits 0-7: requested set
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING_1 = 0x9FC;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING_2 = 0x9FD;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING_3 = 0x9FE;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING2_1 = 0x9FF;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING2_2 = 0xA00;
inline constexpr uint32_t si_mmMC_ARB_DRAM_TIMING2_3 = 0xA01;
inline constexpr uint32_t si_mmMC_ARB_BURST_TIME = 0xA02;
inline constexpr uint32_t si_mmMC_SEQ_RAS_TIMING = 0xA28;
inline constexpr uint32_t si_mmMC_SEQ_CAS_TIMING = 0xA29;
inline constexpr uint32_t si_mmMC_SEQ_MISC_TIMING = 0xA2A;
inline constexpr uint32_t si_mmMC_SEQ_MISC_TIMING2 = 0xA2B;
inline constexpr uint32_t si_mmMC_SEQ_PMG_DVS_CMD = 0xA2C;
inline constexpr uint32_t si_mmMC_SEQ_PMG_DVS_CTL = 0xA2D;
inline constexpr uint32_t si_mmMC_SEQ_RD_CTL_D0 = 0xA2E;
inline constexpr uint32_t si_mmMC_SEQ_RD_CTL_D1 = 0xA2F;
inline constexpr uint32_t si_mmMC_SEQ_WR_CTL_D0 = 0xA30;
inline constexpr uint32_t si_mmMC_PMG_AUTO_CMD = 0xA34;
inline constexpr uint32_t si_mmMC_PMG_CMD_EMRS = 0xA83;
inline constexpr uint32_t si_mmMC_SEQ_MISC1 = 0xA81;
inline constexpr uint32_t si_mmMC_SEQ_RESERVE_M = 0xA82;
inline constexpr uint32_t si_mmMC_SEQ_MISC5 = 0xA95;
inline constexpr uint32_t si_mmMC_SEQ_MISC6 = 0xA96;
inline constexpr uint32_t si_mmMC_SEQ_MISC7 = 0xA99;
inline constexpr uint32_t si_mmMC_SEQ_RAS_TIMING_LP = 0xA9B;
inline constexpr uint32_t si_mmMC_SEQ_CAS_TIMING_LP = 0xA9C;
inline constexpr uint32_t si_mmMC_SEQ_MISC_TIMING_LP = 0xA9D;
inline constexpr uint32_t si_mmMC_SEQ_MISC_TIMING2_LP = 0xA9E;
inline constexpr uint32_t si_mmMC_SEQ_RD_CTL_D1_LP = 0xA9F;
inline constexpr uint32_t si_mmMC_SEQ_WR_CTL_D0_LP = 0xAA0;
inline constexpr uint32_t si_mmMC_SEQ_PMG_CMD_EMRS_LP = 0xAA1;
inline constexpr uint32_t si_mmMC_SEQ_PMG_CMD_MRS_LP = 0xAA2;
inline constexpr uint32_t si_mmMC_PMG_CMD_MRS = 0xAAB;
inline constexpr uint32_t si_mmMC_SEQ_PMG_DVS_CTL_LP = 0xAC7;
inline constexpr uint32_t si_mmMC_SEQ_RD_CTL_D0_LP = 0xAC8;
inline constexpr uint32_t si_mmMC_PMG_CMD_MRS1 = 0xAD1;
inline constexpr uint32_t si_mmMC_SEQ_PMG_CMD_MRS1_LP = 0xAD2;
inline constexpr uint32_t si_mmMC_SEQ_PMG_DVS_CMD_LP = 0xAD3;
inline constexpr uint32_t si_mmMC_SEQ_WR_CTL_2 = 0xAD5;
inline constexpr uint32_t si_mmMC_SEQ_WR_CTL_2_LP = 0xAD6;
inline constexpr uint32_t si_mmMC_SEQ_PMG_TIMING = 0xAD7;
inline constexpr uint32_t si_mmMC_SEQ_PMG_TIMING_LP = 0xAD8;
// Memory PLL (0xAEC is the SoC's SPLL_CNTL_SCLK).
inline constexpr uint32_t si_mmMPLL_BYPASSCLK_SEL = 0xAE8;   // MCLK power-management control
inline constexpr uint32_t si_mmDLL_CNTL = 0xAE9;
inline constexpr uint32_t si_mmMPLL_FUNC_CNTL = 0xAED;
inline constexpr uint32_t si_mmMPLL_FUNC_CNTL_1 = 0xAEE;
inline constexpr uint32_t si_mmMPLL_FUNC_CNTL_2 = 0xAEF;
inline constexpr uint32_t si_mmMPLL_AD_FUNC_CNTL = 0xAF0;
inline constexpr uint32_t si_mmMPLL_DQ_FUNC_CNTL = 0xAF1;
inline constexpr uint32_t si_mmMPLL_SS1 = 0xAF3;
inline constexpr uint32_t si_mmMPLL_SS2 = 0xAF4;

}  // namespace orv

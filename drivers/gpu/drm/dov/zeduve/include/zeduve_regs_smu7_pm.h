// Registers the SMU 7 hardware-manager back end programs: the SMC-space
// power-management, clock, thermal and fan registers (ix*), the plain
// memory-controller and graphics registers (mm*, dword offsets), the DIDT
// block controls and the PCIe port link registers.
#pragma once

#include <stdint.h>

namespace orv::regs {

// SMC space.
inline constexpr uint32_t smu7_ixGENERAL_PWRMGT = 0xC0200000;
inline constexpr uint32_t GENERAL_PWRMGT__GLOBAL_PWRMGT_EN = 1u << 0;
inline constexpr uint32_t GENERAL_PWRMGT__STATIC_PM_EN = 1u << 1;
inline constexpr uint32_t GENERAL_PWRMGT__THERMAL_PROTECTION_DIS = 1u << 2;
inline constexpr uint32_t GENERAL_PWRMGT__VOLTAGE_PWRMGT_EN = 1u << 10;
inline constexpr uint32_t GENERAL_PWRMGT__DYN_SPREAD_SPECTRUM_EN = 1u << 23;
inline constexpr uint32_t smu7_ixCNB_PWRMGT_CNTL = 0xC0200004;    // GPIO pin 62 routing bits 0-4
inline constexpr uint32_t smu7_ixSCLK_PWRMGT_CNTL = 0xC0200008;
inline constexpr uint32_t SCLK_PWRMGT_CNTL__SCLK_PWRMGT_OFF = 1u << 0;
inline constexpr uint32_t SCLK_PWRMGT_CNTL__RESET_BUSY_CNT = 1u << 4;
inline constexpr uint32_t SCLK_PWRMGT_CNTL__RESET_SCLK_CNT = 1u << 5;
inline constexpr uint32_t SCLK_PWRMGT_CNTL__DYNAMIC_PM_EN = 1u << 21;
inline constexpr uint32_t smu7_ixCG_STATIC_SCREEN_PARAMETER = 0xC0200044;
inline constexpr uint32_t smu7_ixCG_DISPLAY_GAP_CNTL = 0xC0200060;
inline constexpr uint32_t smu7_ixCG_FREQ_TRAN_VOTING_0 = 0xC02001A8;   // eight, 4 bytes apart
inline constexpr uint32_t smu7_ixCG_DISPLAY_GAP_CNTL2 = 0xC0200230;
inline constexpr uint32_t smu7_ixPWR_SVI2_PLANE1_LOAD = 0xC0200280;
inline constexpr uint32_t smu7_ixSMU_SVI2_STATUS = 0xC0200294;           // plane-1 VID 0-7, plane-2 VID 8-15
inline constexpr uint32_t smu7_ixPWR_CKS_CNTL = 0xC0200350;              // bits 3-6 workaround field
inline constexpr uint32_t smu7_ixCG_SPLL_FUNC_CNTL = 0xC0500140;
inline constexpr uint32_t smu7_ixCG_SPLL_FUNC_CNTL_2 = 0xC0500144;
inline constexpr uint32_t smu7_ixCG_SPLL_FUNC_CNTL_3 = 0xC0500148;
inline constexpr uint32_t smu7_ixCG_SPLL_FUNC_CNTL_4 = 0xC050014C;
inline constexpr uint32_t smu7_ixCG_SPLL_SPREAD_SPECTRUM = 0xC0500164;
inline constexpr uint32_t smu7_ixCG_SPLL_SPREAD_SPECTRUM_2 = 0xC0500168;
inline constexpr uint32_t CG_SPLL_SPREAD_SPECTRUM__SSEN = 1u << 0;
inline constexpr uint32_t smu7_ixMC_CG_CONFIG_VI_CAC0 = 0xC0400130;       // memory CAC control 0 (VI)
inline constexpr uint32_t smu7_ixMC_CG_CONFIG_VI_CAC1 = 0xC040013C;
inline constexpr uint32_t smu7_ixMC_CG_CONFIG_VI_CPL = 0xC0400160;
inline constexpr uint32_t smu7_ixMC_CG_CONFIG_CI_CAC0 = 0xC0400D30;       // the same three on CI
inline constexpr uint32_t smu7_ixMC_CG_CONFIG_CI_CAC1 = 0xC0400D3C;
inline constexpr uint32_t smu7_ixMC_CG_CONFIG_CI_CPL = 0xC0400D80;
inline constexpr uint32_t smu7_ixSMC_SCRATCH9 = 0x80000424;               // bits 8-15: arbiter set in use
inline constexpr uint32_t smu7_ixFEATURE_STATUS = 0x3F010;                 // bit 16: AVFS on
inline constexpr uint32_t FEATURE_STATUS__AVFS_ON = 1u << 16;
inline constexpr uint32_t smu7_ixPM_STATUS_95 = 0x3FF7C;
// Thermal and fan (SMC space).
inline constexpr uint32_t smu7_ixCG_THERMAL_CTRL = 0xC0300004;    // 0-2 DPM event source, 14-21 DPM threshold
inline constexpr uint32_t smu7_ixCG_THERMAL_STATUS = 0xC0300008;  // 9-16 fan PWM duty
inline constexpr uint32_t smu7_ixCG_THERMAL_INT = 0xC030000C;     // 8-15 high, 16-23 low, 24-27 mask
inline constexpr uint32_t smu7_ixCG_MULT_THERMAL_STATUS = 0xC0300014;   // 9-17 temperature
inline constexpr uint32_t smu7_ixCG_FDO_CTRL0 = 0xC0300064;       // 0-7 static duty
inline constexpr uint32_t smu7_ixCG_FDO_CTRL1 = 0xC0300068;       // 0-7 duty of 100 %
inline constexpr uint32_t smu7_ixCG_FDO_CTRL2 = 0xC030006C;       // 0-7 TMIN, 11-13 PWM mode, 25-31 tach rate
inline constexpr uint32_t smu7_ixCG_TACH_CTRL = 0xC0300070;       // 0-2 edges - 1, 3-31 target period
inline constexpr uint32_t smu7_ixCG_TACH_STATUS = 0xC0300074;

// Plain registers (dword offsets).
inline constexpr uint32_t smu7_mmMC_SEQ_IO_DEBUG_INDEX = 0xA91;
inline constexpr uint32_t smu7_mmMC_SEQ_IO_DEBUG_DATA = 0xA92;
inline constexpr uint32_t smu7_mmMC_SEQ_MISC0_INDEX = 0x9F;   // index written for the microcode version
inline constexpr uint32_t smu7_mmMC_SEQ_MISC_TRAIN_INDEX = 0xD;   // bit 23: memory training
inline constexpr uint32_t smu7_mmDLL_CNTL = 0xAE9;
inline constexpr uint32_t smu7_mmMCLK_PWRMGT_CNTL = 0xAE8;
inline constexpr uint32_t smu7_mmMPLL_AD_FUNC_CNTL = 0xAF0;
inline constexpr uint32_t smu7_mmMPLL_DQ_FUNC_CNTL = 0xAF1;
inline constexpr uint32_t smu7_mmMPLL_FUNC_CNTL = 0xAED;
inline constexpr uint32_t smu7_mmMPLL_FUNC_CNTL_1 = 0xAEE;
inline constexpr uint32_t smu7_mmMPLL_FUNC_CNTL_2 = 0xAEF;
inline constexpr uint32_t smu7_mmMPLL_SS1 = 0xAF3;
inline constexpr uint32_t smu7_mmMPLL_SS2 = 0xAF4;
inline constexpr uint32_t smu7_mmMC_SEQ_CNTL_3 = 0xD80;          // bit 31 CAC enable
inline constexpr uint32_t smu7_mmBIF_LNCNT_RESET = 0x1488;       // bit 0 cleared on CI at DPM start
inline constexpr uint32_t smu7_mmMC_ARB_DRAM_TIMING = 0x9DD;
inline constexpr uint32_t smu7_mmMC_ARB_DRAM_TIMING2 = 0x9DE;
inline constexpr uint32_t smu7_mmMC_ARB_DRAM_TIMING_1 = 0x9FC;
inline constexpr uint32_t smu7_mmMC_ARB_DRAM_TIMING2_1 = 0x9FF;
inline constexpr uint32_t smu7_mmMC_ARB_BURST_TIME = 0xA02;      // 0-4 set F0, 5-9 set F1
inline constexpr uint32_t smu7_mmMC_CG_CONFIG = 0x96F;
inline constexpr uint32_t smu7_mmMC_ARB_CG = 0x9FA;               // 0-7 arbiter request
inline constexpr uint32_t smu7_mmGRBM_GFX_INDEX = 0xC200;
inline constexpr uint32_t GRBM_GFX_INDEX__BROADCAST_SE_SH = 0x60000000;

// PCIe space.
inline constexpr uint32_t smu7_ixPCIE_LC_SPEED_CNTL_BIF = 0x1400103;   // bit 6 cleared at DPM start
inline constexpr uint32_t smu7_ixPCIE_LC_SPEED_CNTL = 0x100100A4;      // 13-14 current rate
inline constexpr uint32_t smu7_ixPCIE_LC_LINK_WIDTH_CNTL = 0x100100A2; // 4-6 current width code

// DIDT space: block control 0 of SQ, DB, TD, TCP (bit 0 enable).
inline constexpr uint32_t smu7_ixDIDT_SQ_CTRL0 = 0x00, smu7_ixDIDT_DB_CTRL0 = 0x20,
                          smu7_ixDIDT_TD_CTRL0 = 0x40, smu7_ixDIDT_TCP_CTRL0 = 0x60;

}  // namespace orv::regs

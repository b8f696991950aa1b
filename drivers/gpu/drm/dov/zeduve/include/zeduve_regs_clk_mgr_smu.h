// The SMU display mailboxes of the DCN 2.1 to 3.1 clock managers, their
// message ids, and the clock registers of DCN 3.01 and 3.1 (absolute dword
// offsets), shared by the driver and the GPU model.  The DENTIST, the DCN
// 2.1 CLK1 block and the APU display mailbox itself are in
// zeduve_regs_clk_mgr.h.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"

namespace orv::regs::clk {

// --- DCN 2.1 messages of the APU display mailbox ----------------------------------
namespace dcn21_msg {
inline constexpr uint32_t GetSmuVersion = 2;
inline constexpr uint32_t SetDispclkFreq = 4;
inline constexpr uint32_t SetDprefclkFreq = 5;
inline constexpr uint32_t SetDppclkFreq = 7;
inline constexpr uint32_t SetHardMinDcfclkByFreq = 8;
inline constexpr uint32_t SetMinDeepSleepDcfclk = 9;
inline constexpr uint32_t SetPhyclkVoltageByFreq = 10;
inline constexpr uint32_t SetDisplayCount = 12;
inline constexpr uint32_t EnableTmdp48MHzRefclkPwrDown = 13;
inline constexpr uint32_t UpdatePmeRestore = 14;
inline constexpr uint32_t IsPeriodicRetrainingDisabled = 15;
}  // namespace dcn21_msg

// SMU firmware versions that gate DCN 2.1 messages.
inline constexpr uint32_t DCN21_SMU_VER_MIN_DCFCLK_MSGS = 0x370C00;   // messages 8 and 9
inline constexpr uint32_t DCN21_SMU_VER_48MHZ_PWRDWN = 0x371500;      // message 13
inline constexpr uint32_t DCN21_SMU_VER_NO_MIN_DISPCLK = 0x373300;    // minimum display clock option cleared

// Result codes of the APU display mailbox.
inline constexpr uint32_t SMU_RESULT_BUSY = 0;
inline constexpr uint32_t SMU_RESULT_OK = 1;
inline constexpr uint32_t SMU_RESULT_CMD_REJECTED_PREREQ = 0xFE;   // taken as OK by DCN 2.1 and 3.1
inline constexpr uint32_t SMU_RESULT_FAILED = 0xFF;

// --- DCN 3.0: its own display mailbox ---------------------------------------------
inline constexpr uint32_t mmDCN30_SMU_MSG = 0x1628A;    // message id: starts the transaction
inline constexpr uint32_t mmDCN30_SMU_ARG = 0x16273;    // argument in, reply out
inline constexpr uint32_t mmDCN30_SMU_RESP = 0x16274;   // 0 busy, 1 OK

namespace dcn30_msg {
inline constexpr uint32_t TestMessage = 1;
inline constexpr uint32_t GetSmuVersion = 2;
inline constexpr uint32_t GetDriverIfVersion = 3;
inline constexpr uint32_t GetMsgHeaderVersion = 4;
inline constexpr uint32_t SetDalDramAddrHigh = 5;
inline constexpr uint32_t SetDalDramAddrLow = 6;
inline constexpr uint32_t TransferTableSmu2Dram = 7;
inline constexpr uint32_t TransferTableDram2Smu = 8;
inline constexpr uint32_t SetHardMinByFreq = 9;
inline constexpr uint32_t SetHardMaxByFreq = 10;
inline constexpr uint32_t GetDpmFreqByIndex = 11;
inline constexpr uint32_t GetDcModeMaxDpmFreq = 12;
inline constexpr uint32_t SetMinDeepSleepDcefclk = 13;
inline constexpr uint32_t NumOfDisplays = 14;
inline constexpr uint32_t SetDisplayRefreshFromMall = 15;
inline constexpr uint32_t SetExternalClientDfCstateAllow = 16;
inline constexpr uint32_t BacoAudioD3PME = 17;
}  // namespace dcn30_msg

inline constexpr uint32_t DCN30_SMU_DRIVER_IF_VERSION = 31;
inline constexpr uint32_t DCN30_SMU_MSG_HEADER_VERSION = 1;
inline constexpr uint32_t DCN30_SMU_TABLE_WATERMARKS = 1;
inline constexpr uint32_t DCN30_SMU_LEVEL_COUNT_INDEX = 0xFF;      // message 11: asks for the level count
inline constexpr uint32_t DCN30_SMU_FINE_GRAINED = 1u << 31;       // in the level-count reply

// SMU clock ids of the DCN 3.0 messages (bits 31:16 of the argument).
namespace dcn30_clk {
inline constexpr uint32_t SOCCLK = 1;
inline constexpr uint32_t UCLK = 2;
inline constexpr uint32_t DCEFCLK = 8;
inline constexpr uint32_t DISPCLK = 9;
inline constexpr uint32_t PIXCLK = 10;   // the DPP clock
inline constexpr uint32_t PHYCLK = 11;
inline constexpr uint32_t DTBCLK = 12;
}  // namespace dcn30_clk

// --- DCN 3.01: the CLK1 block (counts in 100 kHz units) --------------------------
inline constexpr uint32_t mmDCN301_CLK1_CLK_PLL_REQ = 0x17010;
inline constexpr uint32_t mmDCN301_CLK1_CLK0_CURRENT_CNT = 0x170A7;
inline constexpr uint32_t mmDCN301_CLK1_CLK1_CURRENT_CNT = 0x170A8;
inline constexpr uint32_t mmDCN301_CLK1_CLK2_CURRENT_CNT = 0x170A9;
inline constexpr uint32_t mmDCN301_CLK1_CLK3_CURRENT_CNT = 0x170AA;
inline constexpr uint32_t mmDCN301_CLK1_CLK0_BYPASS_CNTL = 0x1704A;
inline constexpr uint32_t mmDCN301_CLK1_CLK1_BYPASS_CNTL = 0x17054;
inline constexpr uint32_t mmDCN301_CLK1_CLK2_BYPASS_CNTL = 0x1705E;
inline constexpr uint32_t mmDCN301_CLK1_CLK3_BYPASS_CNTL = 0x17068;
inline constexpr uint32_t mmDCN301_CLK1_CLK3_DS_CNTL = 0x17061;
inline constexpr uint32_t mmDCN301_CLK1_CLK3_ALLOW_DS = 0x17062;

// Messages of DCN 3.01 and 3.1 on the APU display mailbox (3.1 adds 18's
// bit 2 and messages 21 to 23).
namespace dcn301_msg {
inline constexpr uint32_t GetSmuVersion = 2;
inline constexpr uint32_t SetDispclkFreq = 4;
inline constexpr uint32_t SetDprefclkFreq = 5;
inline constexpr uint32_t SetDppclkFreq = 6;
inline constexpr uint32_t SetHardMinDcfclkByFreq = 7;
inline constexpr uint32_t SetMinDeepSleepDcfclk = 8;
inline constexpr uint32_t UpdatePmeRestore = 13;
inline constexpr uint32_t SetDramAddrHigh = 14;
inline constexpr uint32_t SetDramAddrLow = 15;
inline constexpr uint32_t TransferTableSmu2Dram = 16;
inline constexpr uint32_t TransferTableDram2Smu = 17;
inline constexpr uint32_t SetDisplayIdleOptimizations = 18;
inline constexpr uint32_t AllowZstatesEntry = 21;    // DCN 3.1
inline constexpr uint32_t DisallowZstatesEntry = 22; // DCN 3.1
inline constexpr uint32_t SetDtbClk = 23;            // DCN 3.1
}  // namespace dcn301_msg

inline constexpr uint32_t DCN301_SMU_TABLE_DPMCLOCKS = 4;
inline constexpr uint32_t DCN301_SMU_TABLE_WATERMARKS = 1;
// Bits of the idle-optimisation message.
inline constexpr uint32_t IDLE_DF_REQUESTS_DISABLED = 1u << 0;
inline constexpr uint32_t IDLE_PHY_REFCLK_OFF = 1u << 1;
inline constexpr uint32_t IDLE_S0I2_READY = 1u << 2;   // DCN 3.1

// --- DCN 3.1 ----------------------------------------------------------------------
inline constexpr uint32_t mmDCN31_CLK1_CLK_PLL_REQ = 0x16E37;

}  // namespace orv::regs::clk

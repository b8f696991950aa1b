// Registers of the display clock managers (absolute dword offsets), shared
// by the driver and the GPU model: the DENTIST divider control and the DP
// reference clock control of every display generation, the DCN 2.0 DFS and
// PLL registers, the DCN 2.1 CLK1 block and the SMU's display mailbox.
#pragma once

#include <stdint.h>

namespace orv::regs::clk {

// DENTIST control, every generation.
inline constexpr uint32_t mmDENTIST_DISPCLK_CNTL = 0x124;
inline constexpr uint32_t DENTIST_DISPCLK_WDIVIDER_SHIFT = 0;
inline constexpr uint32_t DENTIST_DISPCLK_WDIVIDER_MASK = 0x7Fu;
inline constexpr uint32_t DENTIST_DISPCLK_CHG_DONE_SHIFT = 19;
inline constexpr uint32_t DENTIST_DISPCLK_CHG_DONE_MASK = 1u << 19;
inline constexpr uint32_t DENTIST_DPPCLK_CHG_DONE_SHIFT = 20;
inline constexpr uint32_t DENTIST_DPPCLK_CHG_DONE_MASK = 1u << 20;
// Bits 30:24: the DPP-clock divider on DCN, the DP reference divider on DCE 8 to 12.
inline constexpr uint32_t DENTIST_DPPCLK_WDIVIDER_SHIFT = 24;
inline constexpr uint32_t DENTIST_DPPCLK_WDIVIDER_MASK = 0x7Fu << 24;
inline constexpr uint32_t DENTIST_DPREFCLK_WDIVIDER_SHIFT = 24;
inline constexpr uint32_t DENTIST_DPREFCLK_WDIVIDER_MASK = 0x7Fu << 24;

// DP reference clock control, DCE 8 to 12.
inline constexpr uint32_t mmDPREFCLK_CNTL = 0x118;
inline constexpr uint32_t DPREFCLK_SRC_SEL_SHIFT = 0;
inline constexpr uint32_t DPREFCLK_SRC_SEL_MASK = 0x7u;

// DCN 2.0: the DFS slice of the DP reference clock (the whole register is
// the divider id) and the PLL request of CLK3.
inline constexpr uint32_t mmCLK3_CLK2_DFS_CNTL = 0x17254;
inline constexpr uint32_t mmCLK3_CLK_PLL_REQ = 0x1720E;
inline constexpr uint32_t FbMult_int_SHIFT = 0;
inline constexpr uint32_t FbMult_int_MASK = 0x1FFu;
inline constexpr uint32_t FbMult_frac_SHIFT = 16;
inline constexpr uint32_t FbMult_frac_MASK = 0xFFFFu << 16;

// DCN 2.1: the CLK1 block (counts in 100 kHz units).
inline constexpr uint32_t mmCLK1_CLK_PLL_REQ = 0x16E0F;
inline constexpr uint32_t mmCLK1_CLK0_CURRENT_CNT = 0x16E8A;
inline constexpr uint32_t mmCLK1_CLK1_CURRENT_CNT = 0x16E8B;
inline constexpr uint32_t mmCLK1_CLK2_CURRENT_CNT = 0x16E8C;
inline constexpr uint32_t mmCLK1_CLK3_CURRENT_CNT = 0x16E8D;
inline constexpr uint32_t mmCLK1_CLK0_BYPASS_CNTL = 0x16E49;
inline constexpr uint32_t mmCLK1_CLK1_BYPASS_CNTL = 0x16E53;
inline constexpr uint32_t mmCLK1_CLK2_BYPASS_CNTL = 0x16E5D;
inline constexpr uint32_t mmCLK1_CLK3_BYPASS_CNTL = 0x16E67;
inline constexpr uint32_t mmCLK1_CLK3_DS_CNTL = 0x16E60;
inline constexpr uint32_t mmCLK1_CLK3_ALLOW_DS = 0x16E61;

// The SMU's display mailbox (DCN 1.0, 2.1, 3.01, 3.1).
inline constexpr uint32_t mmMP1_SMN_C2PMSG_91 = 0x1629B;   // response: 0 busy, 1 OK
inline constexpr uint32_t mmMP1_SMN_C2PMSG_83 = 0x16293;   // parameter in, reply out
inline constexpr uint32_t mmMP1_SMN_C2PMSG_67 = 0x16283;   // message id: starts the transaction

}  // namespace orv::regs::clk

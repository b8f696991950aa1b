// Registers of the CIK and SI SoC code (the common blocks, the SoC
// operations, the PCIe link and the SI PLLs), shared by the driver and the
// machine model.  Direct registers are dword offsets into the register
// aperture; "pcie_", "port_", "phy_" and "smc_" constants are addresses in
// the indirect spaces behind the PCIE, PCIE-port, PHY and SMC pairs.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- Pairs --------------------------------------------------------------------------
// CIK: PCIE at 0x0E/0x0F (vi_mmPCIE_*), SMC at 0x80/0x81 (cik_mmSMC_*).
inline constexpr uint32_t cik_mmUVD_CTX_INDEX = 0x3D28;
inline constexpr uint32_t cik_mmUVD_CTX_DATA = 0x3D29;
inline constexpr uint32_t cik_mmDIDT_IND_INDEX = 0x3280;
inline constexpr uint32_t cik_mmDIDT_IND_DATA = 0x3281;
inline constexpr uint32_t UVD_CTX_ADDR_MASK_9 = 0x1FF;   // 9-bit UVD context address
// SI: PCIE 0x0C/0x0D and PCIE port 0x0E/0x0F (si_mmPCIE_*), SMC 0x80/0x81.
inline constexpr uint32_t PCIE_PORT_ADDR_MASK = 0xFF;    // the port index takes 8 bits
// The two PHY pairs of SI's ASPM sequence.
inline constexpr uint32_t si_mmPIF_PHY0_INDEX = 0x02;
inline constexpr uint32_t si_mmPIF_PHY0_DATA = 0x03;
inline constexpr uint32_t si_mmPIF_PHY1_INDEX = 0x04;
inline constexpr uint32_t si_mmPIF_PHY1_DATA = 0x05;

// --- Direct registers of both families ----------------------------------------------------
inline constexpr uint32_t mmCC_DRM_ID_STRAPS = 0x1559;        // revision id in bits 28-31
inline constexpr uint32_t DRM_ID_STRAPS_REV_SHIFT = 28;
inline constexpr uint32_t mmCONFIG_CNTL = 0x1509;             // VGA state: bit 0, bit 1
inline constexpr uint32_t mmBUS_CNTL = 0x1508;                // bit 1: BIOS ROM disable
inline constexpr uint32_t BUS_CNTL_BIOS_ROM_DIS = 0x2;
inline constexpr uint32_t mmD1VGA_CONTROL = 0xCC;
inline constexpr uint32_t mmD2VGA_CONTROL = 0xCE;
inline constexpr uint32_t mmVGA_RENDER_CONTROL = 0xC0;
inline constexpr uint32_t mmGRBM_GFX_INDEX_CIK = 0xC200;      // register-broadcast select

// --- CIK SMC registers ------------------------------------------------------------------
inline constexpr uint32_t smc_ROM_CNTL = 0xC0600000;          // bit 1: ROM enable
inline constexpr uint32_t smc_ROM_INDEX = 0xC0600010;
inline constexpr uint32_t smc_ROM_DATA = 0xC0600014;
inline constexpr uint32_t smc_GENERAL_PWRMGT = 0xC0200000;    // APU: bit 31 halves the clock
inline constexpr uint32_t smc_CG_CLKPIN_CNTL = 0xC05001A0;    // bit 1: quarter clock
inline constexpr uint32_t smc_CG_CLKPIN_CNTL_2 = 0xC05001A4;
inline constexpr uint32_t smc_THM_CLK_CNTL = 0xC05001A8;
inline constexpr uint32_t smc_MISC_CLK_CTRL = 0xC05001AC;
inline constexpr uint32_t smc_CG_FREQ_TRAN_VOTING = 0xC050019C;
inline constexpr uint32_t smc_CG_DCLK_CNTL = 0xC050009C;
inline constexpr uint32_t smc_CG_DCLK_STATUS = 0xC05000A0;
inline constexpr uint32_t smc_CG_VCLK_CNTL = 0xC05000A4;
inline constexpr uint32_t smc_CG_VCLK_STATUS = 0xC05000A8;
inline constexpr uint32_t smc_CG_ECLK_CNTL = 0xC05000AC;
inline constexpr uint32_t smc_CG_ECLK_STATUS = 0xC05000B0;
inline constexpr uint32_t smc_SMC_SYSCON_RESET_CNTL = 0x80000004;   // bit 0: held in reset
inline constexpr uint32_t smc_SMC_PC_C = 0x80000370;

// --- CIK PCIE indirect registers -------------------------------------------------------------
inline constexpr uint32_t pcie_LC_CNTL = 0x100100A0;
inline constexpr uint32_t pcie_LC_LINK_WIDTH_CNTL = 0x100100A2;
inline constexpr uint32_t pcie_LC_N_FTS_CNTL = 0x100100A3;
inline constexpr uint32_t pcie_LC_SPEED_CNTL = 0x100100A4;
inline constexpr uint32_t pcie_LC_CNTL2 = 0x100100B1;
inline constexpr uint32_t pcie_LC_CNTL3 = 0x100100B5;
inline constexpr uint32_t pcie_LC_CNTL4 = 0x100100B6;
inline constexpr uint32_t pcie_LC_STATUS1 = 0x01400028;
inline constexpr uint32_t pcie_PCIE_CNTL2 = 0x0140001C;
inline constexpr uint32_t pcie_PCIE_P_CNTL = 0x01400040;
inline constexpr uint32_t pcie_PIF0_PAIRING = 0x01100012;
inline constexpr uint32_t pcie_PIF0_PWRDOWN = 0x01100013;
inline constexpr uint32_t pcie_PIF1_PAIRING = 0x02100012;
inline constexpr uint32_t pcie_PIF1_PWRDOWN = 0x02100013;
inline constexpr uint32_t pcie_PERF_COUNT_CNTL = 0x01400080;
inline constexpr uint32_t pcie_PERF_CNTL_TXCLK = 0x01400081;
inline constexpr uint32_t pcie_PERF_COUNT0_TXCLK = 0x01400082;
inline constexpr uint32_t pcie_PERF_COUNT1_TXCLK = 0x01400083;
inline constexpr uint32_t pcie_RX_NUM_NAK = 0x0140000E;
inline constexpr uint32_t pcie_RX_NUM_NAK_GENERATED = 0x0140000F;

// Fields of the link registers (the same in the CIK PCIE and SI port spaces).
inline constexpr uint32_t LC_CURRENT_DATA_RATE_SHIFT = 13;    // speed control bits 13-14
inline constexpr uint32_t LC_CURRENT_DATA_RATE_MASK = 0x6000;
inline constexpr uint32_t LC_INITIATE_LINK_SPEED_CHANGE = 0x200;   // bit 9
inline constexpr uint32_t LC_FORCE_EN_SW_SPEED_CHANGE = 0x20;
inline constexpr uint32_t LC_FORCE_DIS_HW_SPEED_CHANGE = 0x100;
inline constexpr uint32_t LC_FORCE_DIS_SW_SPEED_CHANGE = 0x40;
inline constexpr uint32_t LC_OPERATING_LINK_WIDTH_SHIFT = 2;   // status 1 bits 2-4
inline constexpr uint32_t LC_DETECTED_LINK_WIDTH_SHIFT = 5;    // status 1 bits 5-7
inline constexpr uint32_t LC_RENEGOTIATION_SUPPORT = 0x200;    // width control bit 9
inline constexpr uint32_t LC_SET_QUIESCE = 0x2000;             // link control 4 bit 13
inline constexpr uint32_t LC_REDO_EQ = 0x20;                   // link control 4 bit 5

// --- SI direct registers --------------------------------------------------------------------
inline constexpr uint32_t si_mmROM_INDEX = 0x2A;
inline constexpr uint32_t si_mmROM_DATA = 0x2B;
inline constexpr uint32_t si_mmROM_CNTL = 0x580;              // bit 1: ROM enable
inline constexpr uint32_t si_mmCG_SPLL_FUNC_CNTL = 0x180;
inline constexpr uint32_t si_mmCG_SPLL_FUNC_CNTL_2 = 0x181;
inline constexpr uint32_t si_mmCG_SPLL_STATUS = 0x185;           // bit 1: bypass acknowledged
inline constexpr uint32_t si_mmMPLL_CNTL_MODE = 0x186;
inline constexpr uint32_t si_mmCG_UPLL_FUNC_CNTL = 0x18D;
inline constexpr uint32_t si_mmCG_UPLL_FUNC_CNTL_2 = 0x18E;
inline constexpr uint32_t si_mmCG_UPLL_FUNC_CNTL_3 = 0x18F;
inline constexpr uint32_t si_mmCG_UPLL_FUNC_CNTL_4 = 0x191;
inline constexpr uint32_t si_mmCG_UPLL_FUNC_CNTL_5 = 0x192;
inline constexpr uint32_t si_mmCG_UPLL_SPREAD_SPECTRUM = 0x194;
inline constexpr uint32_t si_mmCG_FREQ_TRAN_VOTING = 0x197;
inline constexpr uint32_t si_mmCG_CLKPIN_CNTL = 0x198;
inline constexpr uint32_t si_mmCG_CLKPIN_CNTL_2 = 0x199;
inline constexpr uint32_t si_mmTHM_CLK_CNTL = 0x19B;
inline constexpr uint32_t si_mmMISC_CLK_CNTL = 0x19C;
inline constexpr uint32_t si_mmSPLL_CNTL_SCLK = 0xAEC;        // bit 11: spread-spectrum enable
inline constexpr uint32_t si_mmGB_ADDR_CONFIG = 0x263E;
inline constexpr uint32_t si_mmSRBM_STATUS_EXTRA = 0x319;

// The UPLL control fields the sequence moves.
inline constexpr uint32_t UPLL_RESET = 0x1;                   // bit 0
inline constexpr uint32_t UPLL_SLEEP = 0x2;                   // bit 1
inline constexpr uint32_t UPLL_BYPASS_EN = 0x4;               // bit 2
inline constexpr uint32_t UPLL_CTLREQ = 0x8;                  // bit 3: handshake request
inline constexpr uint32_t UPLL_VCO_MODE = 0x600;              // bits 9-10
inline constexpr uint32_t UPLL_REF_DIV_MASK = 0x3F0000;       // bits 16-21
inline constexpr uint32_t UPLL_CTLACK = 0x40000000;           // bit 30
inline constexpr uint32_t UPLL_CTLACK2 = 0x80000000;          // bit 31
inline constexpr uint32_t UPLL_SRC_MASK = 0xC00FFFFF;         // keeps all but the source fields
inline constexpr uint32_t UPLL_SRC_BCLK = 0x02100000;         // both sources 1: the bus clock
inline constexpr uint32_t UPLL_SRC_PLL = 0x04200000;          // both sources 2: the PLL
inline constexpr uint32_t VCEPLL_SRC_PLL = 0x21000000;        // both sources 16: the PLL
inline constexpr uint32_t UPLL_FB_DIV_MASK = 0x1FFFFFF;       // control 3 bits 0-24
inline constexpr uint32_t UPLL_SPARE_ISPARE9 = 0x20000;       // control 4 bit 17
inline constexpr uint32_t UPLL_PDIV_A_MASK = 0x7F;            // control 2 bits 0-6
inline constexpr uint32_t UPLL_PDIV_B_SHIFT = 8;              // control 2 bits 8-14
inline constexpr uint32_t UPLL_PDIV_B_MASK = 0x7F00;
inline constexpr uint32_t UPLL_RESET_MASK_CTL5 = 0x200;       // control 5 bit 9

// SI's VCE PLL, in the SMC space.
inline constexpr uint32_t smc_CG_VCEPLL_FUNC_CNTL = 0xC0030600;
inline constexpr uint32_t smc_CG_VCEPLL_FUNC_CNTL_2 = 0xC0030601;
inline constexpr uint32_t smc_CG_VCEPLL_FUNC_CNTL_3 = 0xC0030602;
inline constexpr uint32_t smc_CG_VCEPLL_FUNC_CNTL_5 = 0xC0030604;
inline constexpr uint32_t smc_CG_VCEPLL_SPREAD_SPECTRUM = 0xC0030606;

// --- SI PCIE and port indirect registers -------------------------------------------------------
inline constexpr uint32_t si_pcie_CNTL2 = 0x1C;
inline constexpr uint32_t si_pcie_LC_STATUS1 = 0x28;
inline constexpr uint32_t si_pcie_P_CNTL = 0x40;
inline constexpr uint32_t si_pcie_PERF_COUNT_CNTL = 0x80;
inline constexpr uint32_t si_pcie_PERF_CNTL_TXCLK = 0x81;
inline constexpr uint32_t si_pcie_PERF_COUNT0_TXCLK = 0x82;
inline constexpr uint32_t si_pcie_PERF_COUNT1_TXCLK = 0x83;
inline constexpr uint32_t si_pcie_RX_NUM_NAK = 0x0E;
inline constexpr uint32_t si_pcie_RX_NUM_NAK_GENERATED = 0x0F;
inline constexpr uint32_t port_LC_CNTL = 0x0A0;
inline constexpr uint32_t port_LC_LINK_WIDTH_CNTL = 0x0A2;
inline constexpr uint32_t port_LC_N_FTS_CNTL = 0x0A3;
inline constexpr uint32_t port_LC_SPEED_CNTL = 0x0A4;
inline constexpr uint32_t port_LC_CNTL2 = 0x0B1;
inline constexpr uint32_t port_LC_CNTL3 = 0x0B5;
inline constexpr uint32_t port_LC_CNTL4 = 0x0B6;
inline constexpr uint32_t LC_LINK_WIDTH_MASK = 0x7;           // width control bits 0-2
inline constexpr uint32_t LC_LINK_WIDTH_RD_SHIFT = 4;         // width control bits 4-6
inline constexpr uint32_t LC_RECONFIG_NOW = 0x100;            // bit 8
inline constexpr uint32_t LC_RECONFIG_ARC_MISSING_ESCAPE = 0x80;   // bit 7
// PHY registers of the ASPM sequence.
inline constexpr uint32_t phy_PB_PIF_CNTL = 0x10;
inline constexpr uint32_t phy_PB_PIF_PWRDOWN_0 = 0x12;
inline constexpr uint32_t phy_PB_PIF_PWRDOWN_1 = 0x13;
inline constexpr uint32_t phy_PB_PIF_PWRDOWN_2 = 0x17;
inline constexpr uint32_t phy_PB_PIF_PWRDOWN_3 = 0x18;

}  // namespace orv::regs

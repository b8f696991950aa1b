// Registers of the SOC15 SoC code and the NBIO blocks, shared by the driver
// and the machine model.  Offsets are dword offsets inside the segment named
// beside them (the register base table resolves the segment); the PCIe-space
// addresses are reached through the device's PCIe index/data accessors.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- NBIO, segment 2 (bus interface) unless said --------------------------------
inline constexpr uint32_t nbio_mmGPU_HDP_FLUSH_REQ = 0x106;
inline constexpr uint32_t nbio_mmGPU_HDP_FLUSH_DONE = 0x107;
inline constexpr uint32_t nbio_mmPCIE_PORT_INDEX = 0x0;           // segment 1 (7.2)
inline constexpr uint32_t nbio_mmPCIE_PORT_DATA = 0x1;            // segment 1 (7.2)
inline constexpr uint32_t nbio_mmRCC_DEV0_EPF0_STRAP0_v6 = 0xF;    // revision, 6.1 and 7.0
inline constexpr uint32_t nbio_mmRCC_DEV0_EPF0_STRAP0 = 0x11;      // revision, 7.4, 2.3, 7.2
inline constexpr uint32_t nbio_mmRCC_DEV0_EPF0_STRAP0_alt = 0x15;  // revision, DERARERIZ, VEZUDO_DURO
inline constexpr uint32_t NBIO_STRAP0_REV_SHIFT = 24;
inline constexpr uint32_t NBIO_STRAP0_REV_MASK = 0x0F000000u;
inline constexpr uint32_t nbio_mmBIF_FB_EN = 0xFF;
inline constexpr uint32_t nbio_mmBIF_FB_EN_alt = 0x100;            // VEZUDO_DURO
inline constexpr uint32_t BIF_FB_EN_READ_WRITE = 0x3;
inline constexpr uint32_t nbio_mmBIF_SDMA0_DOORBELL_RANGE = 0x1D0;
inline constexpr uint32_t nbio_mmBIF_SDMA1_DOORBELL_RANGE = 0x1D1;
inline constexpr uint32_t nbio_mmBIF_IH_DOORBELL_RANGE = 0x1D2;
inline constexpr uint32_t nbio_mmBIF_MMSCH0_DOORBELL_RANGE = 0x1D3; // VCN instance 0
inline constexpr uint32_t nbio_mmBIF_SDMA2_DOORBELL_RANGE_v74 = 0x1D6;  // 0x1D4 + instance (7.4)
inline constexpr uint32_t nbio_v74_SDMA_RANGE_BASE = 0x1D4;
inline constexpr uint32_t nbio_mmBIF_SDMA4_DOORBELL_RANGE_deraz = 0x1D9;
inline constexpr uint32_t nbio_mmBIF_SDMA2_DOORBELL_RANGE_v23 = 0x1D6;
inline constexpr uint32_t nbio_mmBIF_SDMA3_DOORBELL_RANGE_v23 = 0x1D7;
inline constexpr uint32_t nbio_mmBIF_MMSCH1_DOORBELL_RANGE = 0x1D8;       // 2.3; 7.4 on DERARERIZ
inline constexpr uint32_t nbio_mmBIF_MMSCH1_DOORBELL_RANGE_v74 = 0x1DC;   // 7.4 otherwise
inline constexpr uint32_t nbio_mmRCC_DOORBELL_APER_EN = 0xC0;
inline constexpr uint32_t nbio_mmSELFRING_BASE_HIGH = 0xF3;
inline constexpr uint32_t nbio_mmSELFRING_BASE_LOW = 0xF4;
inline constexpr uint32_t nbio_mmSELFRING_CNTL = 0xF5;
inline constexpr uint32_t SELFRING_CNTL_ENABLE = 0x3;              // enable, mode 1, size 0
inline constexpr uint32_t nbio_mmBIF_DOORBELL_INT_CNTL = 0xFD;
inline constexpr uint32_t nbio_mmBIF_DOORBELL_INT_CNTL_alt = 0xFE; // DERARERIZ
inline constexpr uint32_t DOORBELL_INT_DISABLE = 1u << 24;
inline constexpr uint32_t DOORBELL_INT_RAS_CNTLR_STATUS = 1u << 1;
inline constexpr uint32_t DOORBELL_INT_ATHUB_ERR_STATUS = 1u << 2;
inline constexpr uint32_t DOORBELL_INT_RAS_CNTLR_CLEAR = 1u << 17;
inline constexpr uint32_t DOORBELL_INT_ATHUB_ERR_CLEAR = 1u << 18;
inline constexpr uint32_t nbio_mmBIF_INTR_CNTL = 0x100;            // 7.4
inline constexpr uint32_t nbio_mmBIF_INTR_CNTL_alt = 0x101;        // DERARERIZ
inline constexpr uint32_t nbio_mmINTERRUPT_CNTL = 0xF1;
inline constexpr uint32_t nbio_mmINTERRUPT_CNTL2 = 0xF2;
inline constexpr uint32_t INTERRUPT_CNTL_CLEAR = 0x9;              // dummy-read override, non-snooped
inline constexpr uint32_t nbio_mmREMAP_HDP_MEM_FLUSH_CNTL = 0x12D;
inline constexpr uint32_t nbio_mmREMAP_HDP_REG_FLUSH_CNTL = 0x12E;
inline constexpr uint32_t nbio_mmBIF_BX_PF_MAILBOX_INT_STS = 0x12F; // 2.3
inline constexpr uint32_t nbio_mmSYSHUB_INDEX = 0x8;               // segment 0 (7.0)
inline constexpr uint32_t nbio_mmSYSHUB_DATA = 0x9;                // segment 0 (7.0)
inline constexpr uint32_t NBIO_SEG_PORT = 1;

// The doorbell-range fields.
inline constexpr uint32_t DOORBELL_RANGE_OFFSET_SHIFT = 2;     // bits 2..11
inline constexpr uint32_t DOORBELL_RANGE_OFFSET_MASK = 0x3FFu << 2;
inline constexpr uint32_t DOORBELL_RANGE_SIZE_SHIFT = 16;      // bits 16..20
inline constexpr uint32_t DOORBELL_RANGE_SIZE_MASK = 0x1Fu << 16;

// PCIe indirect space.
inline constexpr uint32_t pcie_CPM_CONTROL = 0x11180460;
inline constexpr uint32_t CPM_CONTROL_MGCG_v61 = 0x1E7;
inline constexpr uint32_t CPM_CONTROL_MGCG_v23 = 0x1E3;
inline constexpr uint32_t pcie_PCIE_CNTL2 = 0x11180070;
inline constexpr uint32_t PCIE_CNTL2_LS_MASK = 0xD0000;       // bits 16, 18, 19
inline constexpr uint32_t pcie_PCIE_CONFIG_CNTL = 0x11180044;
inline constexpr uint32_t pcie_PCIE_CI_CNTL = 0x11180080;
inline constexpr uint32_t pcie_PCIE_LC_CNTL = 0x11140280;
inline constexpr uint32_t pcie_PCIE_LC_LINK_WIDTH_CNTL = 0x11140288;
inline constexpr uint32_t pcie_PCIE_LC_CNTL6 = 0x111402EC;
inline constexpr uint32_t pcie_PCIE_LC_SPEED_CNTL = 0x11140290;   // current link speed in bits 13-14
inline constexpr uint32_t pcie_NBIF_MGCG_CTRL_LCLK = 0x1013A05C;  // 7.0
inline constexpr uint32_t syshub_DS_CTRL_SOCCLK = 0x10310;        // 7.0 system hub
inline constexpr uint32_t syshub_DS_CTRL_SHUBCLK = 0x11040;
inline constexpr uint32_t pcie_BIFL_RAS_CENTRAL_STATUS = 0x10139040;
inline constexpr uint32_t pcie_RAS_GLOBAL_STATUS_LO = 0x13A20020;
inline constexpr uint32_t pcie_PARITY_ERROR_STATUS_UNCORR_GRP2 = 0x13A20030;
inline constexpr uint32_t pcie_IOHC_INTERRUPT_EOI = 0x13A10120;
inline constexpr uint32_t pcie_PCIE_PERF_COUNT_CNTL = 0x11180200;
inline constexpr uint32_t pcie_PCIE_PERF_CNTL_TXCLK = 0x11180204;
inline constexpr uint32_t pcie_PCIE_PERF_COUNT0_TXCLK = 0x11180208;
inline constexpr uint32_t pcie_PCIE_PERF_COUNT1_TXCLK = 0x1118020C;
inline constexpr uint32_t pcie_PCIE_PERF_CNTL_TXCLK3 = 0x1118021C;   // Zeda 20 layout
inline constexpr uint32_t pcie_PCIE_PERF_COUNT0_TXCLK3 = 0x11180220;
inline constexpr uint32_t pcie_PCIE_PERF_COUNT1_TXCLK3 = 0x11180224;
inline constexpr uint32_t pcie_PCIE_RX_NUM_NAK = 0x11180038;
inline constexpr uint32_t pcie_PCIE_RX_NUM_NAK_GENERATED = 0x1118003C;

// PCIe-port space of 7.2, offsets from NBIO segment 5 or 3.
inline constexpr uint32_t pp_CPM_CONTROL_v72 = 0x420118;         // segment 5
inline constexpr uint32_t pp_PCIE_CNTL2_v72 = 0x42001C;          // segment 5
inline constexpr uint32_t pp_PCIE_TX_POWER_CTRL_v72 = 0x460187;  // segment 5, VEZUDO_DURO
inline constexpr uint32_t pp_PCIE_CONFIG_CNTL_v72 = 0x420011;    // segment 5
inline constexpr uint32_t pp_PCIE_CONFIG_CNTL_v72_yc = 0x4601C6; // segment 5, VEZUDO_DURO
inline constexpr uint32_t pp_SDMA_DOORBELL_RANGE_v72 = 0x4F0AF0; // segment 3
inline constexpr uint32_t pp_IH_DOORBELL_RANGE_v72 = 0x4F0AF2;   // segment 3
inline constexpr uint32_t pp_VCN_DOORBELL_RANGE_v72 = 0x4F0AF3;  // segment 3

// --- MP0, segment 0 -------------------------------------------------------------------
inline constexpr uint32_t mp0_mmMP0_MISC_CGTT_CTRL0 = 0x1B9;   // DRM clock gating: bits 24..31
inline constexpr uint32_t mp0_mmMP0_MISC_LIGHT_SLEEP_CTRL = 0x1BA;   // DRM light sleep: bit 0
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_81 = 0x91;      // security processor sign of life
// The security processor's message registers: message n at 0x40 + n.
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_33 = 0x61;      // mode-1 reset done: bit 31
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_35 = 0x63;      // bootloader command and status
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_36 = 0x64;      // bootloader argument (1 MB units)
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_64 = 0x80;      // ring command and status
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_67 = 0x83;      // ring write pointer (dwords)
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_69 = 0x85;      // ring address low / routing parameter
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_70 = 0x86;      // ring address high / routing parameter
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_71 = 0x87;      // ring size in bytes
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_101 = 0xA5;     // virtual-function ring command
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_102 = 0xA6;     // virtual-function ring address low / write pointer
inline constexpr uint32_t mp0_mmMP0_SMN_C2PMSG_103 = 0xA7;     // virtual-function ring address high
inline constexpr uint32_t MP0_MISC_CGTT_CTRL0_MASK = 0xFF000000u;

// --- GC, segment 0 --------------------------------------------------------------------
inline constexpr uint32_t gc_mmGRBM_GFX_CNTL = 0x22;
inline constexpr uint32_t gc_mmDIDT_IND_INDEX = 0x1280;
inline constexpr uint32_t gc_mmDIDT_IND_DATA = 0x1281;
inline constexpr uint32_t gc_mmGC_CAC_IND_INDEX = 0x129A;
inline constexpr uint32_t gc_mmGC_CAC_IND_DATA = 0x129B;
inline constexpr uint32_t gc_mmSE_CAC_IND_INDEX = 0x129D;
inline constexpr uint32_t gc_mmSE_CAC_IND_DATA = 0x129E;
// Registers the RLC shadows (written with flag 4 on a virtual function).
inline constexpr uint32_t gc_mmSQ_CONFIG = 0x2CF;
inline constexpr uint32_t gc_mmTA_CNTL_AUX = 0x2FC;
inline constexpr uint32_t gc_mmCB_HW_CONTROL = 0x2FD;
inline constexpr uint32_t gc_mmPA_SC_ENHANCE = 0x30D;
// Registers user space may read.
inline constexpr uint32_t gc_mmGRBM_STATUS = 0x4;
inline constexpr uint32_t gc_mmGRBM_STATUS2 = 0x2;
inline constexpr uint32_t gc_mmGRBM_STATUS_SE0 = 0x5;
inline constexpr uint32_t gc_mmGRBM_STATUS_SE1 = 0x6;
inline constexpr uint32_t gc_mmGRBM_STATUS_SE2 = 0xE;
inline constexpr uint32_t gc_mmGRBM_STATUS_SE3 = 0xF;
inline constexpr uint32_t sdma_mmSDMA_STATUS_REG = 0x25;      // SDMA0 and SDMA1 segment 0
inline constexpr uint32_t gc_mmCP_STAT = 0x1A0;
inline constexpr uint32_t gc_mmCP_STALLED_STAT1 = 0x19D;
inline constexpr uint32_t gc_mmCP_STALLED_STAT2 = 0x19E;
inline constexpr uint32_t gc_mmCP_STALLED_STAT3 = 0x19C;
inline constexpr uint32_t gc_mmCP_CPF_BUSY_STAT = 0x88;
inline constexpr uint32_t gc_mmCP_CPF_STALLED_STAT1 = 0x89;
inline constexpr uint32_t gc_mmCP_CPF_STATUS = 0x87;
inline constexpr uint32_t gc_mmCP_CPC_BUSY_STAT = 0x85;
inline constexpr uint32_t gc_mmCP_CPC_STALLED_STAT1 = 0x86;
inline constexpr uint32_t gc_mmCP_CPC_STATUS = 0x84;
inline constexpr uint32_t gc_mmGB_ADDR_CONFIG = 0x63E;
inline constexpr uint32_t gc_mmDB_DEBUG2 = 0x60D;

// --- UVD, segment 1 -------------------------------------------------------------------
inline constexpr uint32_t uvd_mmUVD_CTX_INDEX = 0x528;
inline constexpr uint32_t uvd_mmUVD_CTX_DATA = 0x529;
inline constexpr uint32_t UVD_CTX_INDEX_MASK = 0x1FF;

// --- The MMIO remap hole --------------------------------------------------------------
inline constexpr uint32_t MMIO_REG_HOLE_OFFSET = 0x7F000;   // bytes, the last 4 KB page below 512 KB

}  // namespace orv::regs

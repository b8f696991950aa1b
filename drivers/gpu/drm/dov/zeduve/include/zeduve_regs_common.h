// Registers that the device core itself touches, shared by the driver and the
// machine model.  Offsets are dword offsets into the register aperture unless
// said otherwise; SOC15 and NV registers are given as a segment of the
// NBIO block plus an offset, as the register base table resolves them.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- Memory index/data window (every family) --------------------------------
inline constexpr uint32_t mmMM_INDEX = 0x0;
inline constexpr uint32_t mmMM_DATA = 0x1;
inline constexpr uint32_t mmMM_INDEX_HI = 0x6;
inline constexpr uint32_t MM_INDEX_VRAM = 0x80000000u;   // bit 31: the index is a VRAM position
inline constexpr uint32_t MM_INDEX_POS_MASK = 0x7fffffffu; // low 31 bits of the position

// --- SI ----------------------------------------------------------------------
inline constexpr uint32_t si_mmPCIE_INDEX = 0x0C;
inline constexpr uint32_t si_mmPCIE_DATA = 0x0D;
inline constexpr uint32_t si_mmPCIE_PORT_INDEX = 0x0E;
inline constexpr uint32_t si_mmPCIE_PORT_DATA = 0x0F;
inline constexpr uint32_t si_mmSMC_IND_INDEX = 0x80;
inline constexpr uint32_t si_mmSMC_IND_DATA = 0x81;

// --- CIK ---------------------------------------------------------------------
inline constexpr uint32_t cik_mmSMC_IND_INDEX = 0x80;
inline constexpr uint32_t cik_mmSMC_IND_DATA = 0x81;

// --- VI (CIK uses the same PCIe pair) ------------------------------------------
inline constexpr uint32_t vi_mmPCIE_INDEX = 0x0E;
inline constexpr uint32_t vi_mmPCIE_DATA = 0x0F;
inline constexpr uint32_t vi_mmSMC_IND_INDEX = 0x1AC;      // discrete chips
inline constexpr uint32_t vi_mmSMC_IND_DATA = 0x1AD;
inline constexpr uint32_t vi_mmSMC_IND_INDEX_APU = 0x180;  // ZOZEDEZ, RERADO
inline constexpr uint32_t vi_mmSMC_IND_DATA_APU = 0x181;
inline constexpr uint32_t vi_mmUVD_CTX_INDEX = 0x3D28;
inline constexpr uint32_t vi_mmUVD_CTX_DATA = 0x3D29;
inline constexpr uint32_t vi_mmDIDT_IND_INDEX = 0x3280;
inline constexpr uint32_t vi_mmDIDT_IND_DATA = 0x3281;
inline constexpr uint32_t vi_mmGC_CAC_IND_INDEX = 0x129A;
inline constexpr uint32_t vi_mmGC_CAC_IND_DATA = 0x129B;
inline constexpr uint32_t vi_mmSRBM_GFX_CNTL = 0x391;
inline constexpr uint32_t vi_mmBIF_IOV_FUNC_IDENTIFIER = 0x1503;  // VIVUR and DUVA

// --- SI, CIK and VI ------------------------------------------------------------
inline constexpr uint32_t mmCONFIG_MEMSIZE = 0x150A;            // VRAM size in MB
inline constexpr uint32_t mmHDP_MEM_COHERENCY_FLUSH_CNTL = 0x1520;
inline constexpr uint32_t mmHDP_DEBUG0 = 0xBCC;                 // written to invalidate the HDP

// --- SOC15 and NV: NBIO registers (segment, offset) ------------------------------
inline constexpr uint32_t NBIO_SEG_PCIE = 0;      // segment 0: PCIe index/data
inline constexpr uint32_t NBIO_SEG_BIF = 2;       // segment 2: bus interface
inline constexpr uint32_t nbio_mmPCIE_INDEX2 = 0xE;       // segment 0
inline constexpr uint32_t nbio_mmPCIE_DATA2 = 0xF;        // segment 0
inline constexpr uint32_t nbio_mmRCC_CONFIG_MEMSIZE = 0xC3;  // segment 2: VRAM size in MB
// The IOV identifier is read at this absolute dword on the SOC15 chips with
// SR-IOV support and on ZIZA10, ZIZA12 and ROROZE_ZARUZOR.
inline constexpr uint32_t soc15_mmRCC_IOV_FUNC_IDENTIFIER = 0xDE5;
inline constexpr uint32_t IOV_FUNC_IDENTIFIER_IS_VF = 0x1;
inline constexpr uint32_t IOV_FUNC_IDENTIFIER_IOV_ENABLED = 0x80000000u;

// --- PCI configuration space -----------------------------------------------------
inline constexpr uint32_t PCI_CONFIG_RESET_OFFSET = 0x7c;   // byte offset
inline constexpr uint32_t PCI_CONFIG_RESET_VALUE = 0x39d5e86bu;

}  // namespace orv::regs

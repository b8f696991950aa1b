// Registers of the SOC15 and NV interrupt handler (OSSSYS block, instance 0,
// segment 0), shared by the driver and the machine model.  Dword offsets
// from the block's segment base.
#pragma once

#include <stdint.h>

namespace orv::regs {

// Ring 0 (every block).
inline constexpr uint32_t ih_mmIH_RB_CNTL = 0x80;
inline constexpr uint32_t ih_mmIH_RB_BASE = 0x81;
inline constexpr uint32_t ih_mmIH_RB_BASE_HI = 0x82;
inline constexpr uint32_t ih_mmIH_RB_RPTR = 0x83;
inline constexpr uint32_t ih_mmIH_RB_WPTR = 0x84;
inline constexpr uint32_t ih_mmIH_RB_WPTR_ADDR_HI = 0x85;
inline constexpr uint32_t ih_mmIH_RB_WPTR_ADDR_LO = 0x86;
inline constexpr uint32_t ih_mmIH_DOORBELL_RPTR = 0x87;
// Rings 1 and 2 of zeda10_ih.
inline constexpr uint32_t ih_mmIH_RB_CNTL_RING1 = 0x88;
inline constexpr uint32_t ih_mmIH_RB_BASE_RING1 = 0x89;
inline constexpr uint32_t ih_mmIH_RB_BASE_HI_RING1 = 0x8A;
inline constexpr uint32_t ih_mmIH_RB_RPTR_RING1 = 0x8B;
inline constexpr uint32_t ih_mmIH_RB_WPTR_RING1 = 0x8C;
inline constexpr uint32_t ih_mmIH_DOORBELL_RPTR_RING1 = 0x8F;
inline constexpr uint32_t ih_mmIH_RB_CNTL_RING2 = 0x90;
inline constexpr uint32_t ih_mmIH_RB_BASE_RING2 = 0x91;
inline constexpr uint32_t ih_mmIH_RB_BASE_HI_RING2 = 0x92;
inline constexpr uint32_t ih_mmIH_RB_RPTR_RING2 = 0x93;
inline constexpr uint32_t ih_mmIH_RB_WPTR_RING2 = 0x94;
inline constexpr uint32_t ih_mmIH_DOORBELL_RPTR_RING2 = 0x97;
// Rings 1 and 2 of zeda20_ih (the ring-1 and ring-2 control registers of
// ziza10_ih sit at 0x8C and 0x98 too).
inline constexpr uint32_t ih_z20_mmIH_RB_CNTL_RING1 = 0x8C;
inline constexpr uint32_t ih_z20_mmIH_RB_BASE_RING1 = 0x8D;
inline constexpr uint32_t ih_z20_mmIH_RB_BASE_HI_RING1 = 0x8E;
inline constexpr uint32_t ih_z20_mmIH_RB_RPTR_RING1 = 0x8F;
inline constexpr uint32_t ih_z20_mmIH_RB_WPTR_RING1 = 0x90;
inline constexpr uint32_t ih_z20_mmIH_DOORBELL_RPTR_RING1 = 0x93;
inline constexpr uint32_t ih_z20_mmIH_RB_CNTL_RING2 = 0x98;
inline constexpr uint32_t ih_z20_mmIH_RB_BASE_RING2 = 0x99;
inline constexpr uint32_t ih_z20_mmIH_RB_BASE_HI_RING2 = 0x9A;
inline constexpr uint32_t ih_z20_mmIH_RB_RPTR_RING2 = 0x9B;
inline constexpr uint32_t ih_z20_mmIH_RB_WPTR_RING2 = 0x9C;
inline constexpr uint32_t ih_z20_mmIH_DOORBELL_RPTR_RING2 = 0x9F;
// Others.
inline constexpr uint32_t ih_mmIH_CNTL2 = 0xC1;              // ziza10_ih
inline constexpr uint32_t ih_mmIH_INT_FLOOD_CNTL = 0xD5;     // ziza10_ih
inline constexpr uint32_t ih_mmIH_STORM_CLIENT_LIST_CNTL = 0xDA;   // ziza10_ih
inline constexpr uint32_t ih_mmIH_CLK_CTRL = 0xDB;
inline constexpr uint32_t ih_mmIH_CLIENT_CFG_INDEX = 0x188;  // zeda20_ih
inline constexpr uint32_t ih_mmIH_CLIENT_CFG_DATA = 0x189;   // zeda20_ih
inline constexpr uint32_t ih_mmIH_CHICKEN = 0x18C;
inline constexpr uint32_t ih_mmIH_CHICKEN_alt = 0x18D;       // DERARERIZ, ROROZE_ZARUZOR .. VEZUDO_DURO

// IH_RB_CNTL fields.
inline constexpr uint32_t IH_RB_CNTL_RB_ENABLE = 1u << 0;
inline constexpr uint32_t IH_RB_CNTL_RB_SIZE_SHIFT = 1;      // bits 1-5: log2 of dwords
inline constexpr uint32_t IH_RB_CNTL_RB_SIZE_MASK = 0x3Eu;
inline constexpr uint32_t IH_RB_CNTL_ENABLE_INTR_BIT7 = 1u << 7;   // set with every toggle (4.x)
inline constexpr uint32_t IH_RB_CNTL_WPTR_WRITEBACK_ENABLE = 1u << 8;
inline constexpr uint32_t IH_RB_CNTL_RB_FULL_DRAIN_ENABLE = 1u << 9;   // ring 1 (4.x)
inline constexpr uint32_t IH_RB_CNTL_WPTR_OVERFLOW_ENABLE = 1u << 16;
inline constexpr uint32_t IH_RB_CNTL_ENABLE_INTR = 1u << 17;   // ring 0
inline constexpr uint32_t IH_RB_CNTL_BIT20 = 1u << 20;
inline constexpr uint32_t IH_RB_CNTL_RPTR_REARM = 1u << 21;    // ring 0: the MSI re-arm
inline constexpr uint32_t IH_RB_CNTL_BIT22 = 1u << 22;
inline constexpr uint32_t IH_RB_CNTL_VMID_MASK = 0xFu << 24;
inline constexpr uint32_t IH_RB_CNTL_MC_SPACE_SHIFT = 28;      // bits 28-30
inline constexpr uint32_t IH_RB_CNTL_MC_SPACE_MASK = 7u << 28;
inline constexpr uint32_t IH_RB_CNTL_MC_SPACE_BUS = 1;
inline constexpr uint32_t IH_RB_CNTL_MC_SPACE_GPUVM = 4;
inline constexpr uint32_t IH_RB_CNTL_WPTR_OVERFLOW_CLEAR = 1u << 31;
// The write pointer's overflow flag (register and memory copy).
inline constexpr uint32_t IH_RB_WPTR_OVERFLOW = 1u << 0;
// IH_DOORBELL_RPTR: the doorbell index (26 bits) and its enable.
inline constexpr uint32_t IH_DOORBELL_RPTR_OFFSET_MASK = 0x03FFFFFFu;
inline constexpr uint32_t IH_DOORBELL_RPTR_ENABLE = 1u << 28;
// IH_CHICKEN: the ring is in bus-address memory.
inline constexpr uint32_t IH_CHICKEN_MC_SPACE_PHYS = 1u << 4;
// IH_CLIENT_CFG_DATA fields.
inline constexpr uint32_t IH_CLIENT_CFG_REDIRECT_MASK = 3u << 18;
inline constexpr uint32_t IH_CLIENT_CFG_RING_ID_SHIFT = 20;   // bits 20-21
inline constexpr uint32_t IH_CLIENT_CFG_RING_ID_MASK = 3u << 20;
// IH_CNTL2 (ziza10_ih): self-interrupt forced write-pointer update.
inline constexpr uint32_t IH_CNTL2_SELF_IV_FORCE_WPTR_UPDATE_TIMEOUT_MASK = 0x1Fu;
inline constexpr uint32_t IH_CNTL2_SELF_IV_FORCE_WPTR_UPDATE_ENABLE = 1u << 8;
inline constexpr uint32_t IH_RB_CNTL_RING_WPTR_THRESHOLD_MASK = 0xFu << 12;
inline constexpr uint32_t IH_STORM_CLIENT_VMC = 1u << 18;
inline constexpr uint32_t IH_INT_FLOOD_CNTL_FLOOD_CNTL_ENABLE = 1u << 3;

}  // namespace orv::regs

// The IH registers of the SI, CIK and VI families (absolute dword offsets:
// these families have no register-base table) and the SRBM status and soft
// reset pair they share with the memory controller.
#pragma once

#include <stdint.h>

namespace orv::regs {

// The ring registers start at 0xF80 on SI and CIK and at 0xE30 on VI;
// each register is that base plus its index below.
inline constexpr uint32_t cik_IH_BASE = 0xF80;
inline constexpr uint32_t vi_IH_BASE = 0xE30;
inline constexpr uint32_t ihl_RB_CNTL = 0;
inline constexpr uint32_t ihl_RB_BASE = 1;        // ring address bits 8-39
inline constexpr uint32_t ihl_RB_RPTR = 2;
inline constexpr uint32_t ihl_RB_WPTR = 3;
inline constexpr uint32_t ihl_RB_WPTR_ADDR_HI = 4;  // write-back address bits 32-39
inline constexpr uint32_t ihl_RB_WPTR_ADDR_LO = 5;
inline constexpr uint32_t ihl_CNTL = 6;           // not used by vivur_ih
inline constexpr uint32_t vi_mmIH_DOORBELL_RPTR = 0xE42;   // vivur_ih

inline constexpr uint32_t mmSRBM_STATUS = 0x394;
inline constexpr uint32_t mmSRBM_SOFT_RESET = 0x398;
inline constexpr uint32_t mmINTERRUPT_CNTL = 0x151A;
inline constexpr uint32_t mmINTERRUPT_CNTL2 = 0x151B;   // dummy read address >> 8

// Ring control.
inline constexpr uint32_t IHL_RB_CNTL_RB_ENABLE = 1u << 0;
inline constexpr uint32_t IHL_RB_CNTL_RB_SIZE_SHIFT = 1;   // log2 of the ring size in dwords, bits 1-5
inline constexpr uint32_t IHL_RB_CNTL_RB_SIZE_MASK = 0x3Eu;
inline constexpr uint32_t IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE = 1u << 8;
inline constexpr uint32_t IHL_RB_CNTL_WPTR_OVERFLOW_ENABLE = 1u << 16;
inline constexpr uint32_t IHL_RB_CNTL_ENABLE_INTR = 1u << 17;     // vivur_ih: interrupt enable in the ring control
inline constexpr uint32_t IHL_RB_CNTL_RPTR_REARM = 1u << 21;      // vivur_ih with MSI
inline constexpr uint32_t IHL_RB_CNTL_WPTR_OVERFLOW_CLEAR = 1u << 31;
// Write pointer (register and write-back copy).
inline constexpr uint32_t IHL_RB_WPTR_OVERFLOW = 1u << 0;
// IH control.
inline constexpr uint32_t IHL_CNTL_ENABLE_INTR = 1u << 0;
inline constexpr uint32_t IHL_CNTL_RPTR_REARM = 1u << 4;
inline constexpr uint32_t IHL_CNTL_INIT = 0x01080000u;   // bits 15-19 = 16, bits 20-24 = 16, VMID 0
inline constexpr uint32_t IHL_CNTL_VMID_MASK = 0x1E000000u;   // bits 25-28
// vivur_ih doorbell.
inline constexpr uint32_t IHL_DOORBELL_OFFSET_MASK = 0x1FFFFFu;  // bits 0-20
inline constexpr uint32_t IHL_DOORBELL_ENABLE = 1u << 28;
// Interrupt control.
inline constexpr uint32_t INTERRUPT_CNTL_IH_DUMMY_RD_OVERRIDE = 1u << 0;
inline constexpr uint32_t INTERRUPT_CNTL_IH_REQ_NONSNOOP_EN = 1u << 3;
// SRBM.
inline constexpr uint32_t SRBM_STATUS_IH_BUSY = 1u << 17;
inline constexpr uint32_t SRBM_SOFT_RESET_SOFT_RESET_IH = 1u << 10;

}  // namespace orv::regs

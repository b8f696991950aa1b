// DMCUB (display microcontroller) registers and fields, shared by the
// driver's per-generation DMUB tables and the machine model.  Offsets are
// relative dword offsets inside DCE segment 2 (the display block's third
// segment base, 0x34C0 in every base table that has a display); the
// absolute dword offset is the segment base plus the relative offset.
// The DMUB owns relative offsets 0x2800 to 0x2BFF.  The framebuffer
// location, SoC reset and pipe fuse registers are the DMUB's view of them
// and sit in that range too.
#pragma once

#include <stdint.h>

namespace orv::regs::dmub {

inline constexpr uint32_t kSegment = 2;            // DCE_HWIP segment
inline constexpr uint32_t kSegmentBase = 0x34C0;   // its base in the base tables
inline constexpr uint32_t kFirst = 0x2800, kLast = 0x2BFF;

// --- Registers (relative) ---------------------------------------------------------
inline constexpr uint32_t mmDMCUB_CNTL = 0x2800;
inline constexpr uint32_t mmDMCUB_CNTL2 = 0x2801;    // DCN 3.1: soft reset lives here
inline constexpr uint32_t mmDMCUB_MEM_CNTL = 0x2802;  // DCN 2.x only
inline constexpr uint32_t mmDMCUB_SEC_CNTL = 0x2803;
inline constexpr uint32_t mmDMCUB_INBOX0_SIZE = 0x2808;
inline constexpr uint32_t mmDMCUB_INBOX0_RPTR = 0x2809;
inline constexpr uint32_t mmDMCUB_INBOX0_WPTR = 0x280A;
inline constexpr uint32_t mmDMCUB_INBOX1_BASE_ADDRESS = 0x280C;
inline constexpr uint32_t mmDMCUB_INBOX1_SIZE = 0x280D;
inline constexpr uint32_t mmDMCUB_INBOX1_RPTR = 0x280E;
inline constexpr uint32_t mmDMCUB_INBOX1_WPTR = 0x280F;
inline constexpr uint32_t mmDMCUB_OUTBOX0_BASE_ADDRESS = 0x2810;
inline constexpr uint32_t mmDMCUB_OUTBOX0_SIZE = 0x2811;
inline constexpr uint32_t mmDMCUB_OUTBOX0_RPTR = 0x2812;
inline constexpr uint32_t mmDMCUB_OUTBOX0_WPTR = 0x2813;
inline constexpr uint32_t mmDMCUB_OUTBOX1_BASE_ADDRESS = 0x2814;
inline constexpr uint32_t mmDMCUB_OUTBOX1_SIZE = 0x2815;
inline constexpr uint32_t mmDMCUB_OUTBOX1_RPTR = 0x2816;
inline constexpr uint32_t mmDMCUB_OUTBOX1_WPTR = 0x2817;
// Cache window n (0 to 7): offset low, offset high, base, top; 4 apart.
inline constexpr uint32_t mmDMCUB_REGION3_CW0_OFFSET = 0x2820;
inline constexpr uint32_t kCwStride = 4;
inline constexpr uint32_t cw_offset(uint32_t n) { return mmDMCUB_REGION3_CW0_OFFSET + kCwStride * n; }
inline constexpr uint32_t cw_offset_high(uint32_t n) { return cw_offset(n) + 1; }
inline constexpr uint32_t cw_base_address(uint32_t n) { return cw_offset(n) + 2; }
inline constexpr uint32_t cw_top_address(uint32_t n) { return cw_offset(n) + 3; }
inline constexpr uint32_t mmDMCUB_REGION4_OFFSET = 0x2840;
inline constexpr uint32_t mmDMCUB_REGION4_OFFSET_HIGH = 0x2841;
inline constexpr uint32_t mmDMCUB_REGION4_TOP_ADDRESS = 0x2842;
inline constexpr uint32_t mmDMCUB_REGION5_OFFSET = 0x2844;
inline constexpr uint32_t mmDMCUB_REGION5_OFFSET_HIGH = 0x2845;
inline constexpr uint32_t mmDMCUB_REGION5_TOP_ADDRESS = 0x2846;
inline constexpr uint32_t mmDMCUB_SCRATCH0 = 0x2850;   // 16 registers, scratch n at + n
inline constexpr uint32_t scratch(uint32_t n) { return mmDMCUB_SCRATCH0 + n; }
inline constexpr uint32_t mmDMCUB_GPINT_DATAIN1 = 0x2860;
inline constexpr uint32_t mmDMCUB_GPINT_DATAOUT = 0x2861;   // DCN 3.1
inline constexpr uint32_t mmDMCUB_INTERRUPT_ENABLE = 0x2862;
inline constexpr uint32_t mmDMCUB_INTERRUPT_ACK = 0x2863;
inline constexpr uint32_t mmDMCUB_TIMER_CURRENT = 0x2864;
inline constexpr uint32_t mmDMCUB_UNDEFINED_ADDRESS_FAULT_ADDR = 0x2868;
inline constexpr uint32_t mmDMCUB_INST_FETCH_FAULT_ADDR = 0x2869;
inline constexpr uint32_t mmDMCUB_DATA_WRITE_FAULT_ADDR = 0x286A;
inline constexpr uint32_t mmCC_DC_PIPE_DIS = 0x2870;
inline constexpr uint32_t mmMMHUBBUB_SOC_RESET_CNTL = 0x2871;
inline constexpr uint32_t mmDCN_VM_FB_LOCATION_BASE = 0x2872;
inline constexpr uint32_t mmDCN_VM_FB_OFFSET = 0x2873;

// --- Fields {shift, mask} -------------------------------------------------------------
struct field {
  uint8_t shift;
  uint32_t mask;
};
// DMCUB_CNTL
inline constexpr field DMCUB_ENABLE = {0, 0x00000001u};
inline constexpr field DMCUB_SOFT_RESET = {3, 0x00000008u};      // DCN 2.0 to 3.03
inline constexpr field DMCUB_TRACEPORT_EN = {8, 0x00000100u};
// DMCUB_CNTL2 (DCN 3.1)
inline constexpr field DMCUB_SOFT_RESET2 = {0, 0x00000001u};
// DMCUB_MEM_CNTL
inline constexpr field DMCUB_MEM_READ_SPACE = {0, 0x00000007u};
inline constexpr field DMCUB_MEM_WRITE_SPACE = {4, 0x00000070u};
// DMCUB_SEC_CNTL
inline constexpr field DMCUB_SEC_RESET = {0, 0x00000001u};
inline constexpr field DMCUB_MEM_UNIT_ID = {8, 0x00003F00u};
inline constexpr field DMCUB_SEC_RESET_STATUS = {16, 0x00010000u};
// Cache window and region 4/5 top address registers
inline constexpr field DMCUB_TOP_ADDRESS = {0, 0x7FFFFFFFu};
inline constexpr field DMCUB_WINDOW_ENABLE = {31, 0x80000000u};
// Plain address / offset / pointer registers use the whole word.
inline constexpr field DMCUB_WHOLE = {0, 0xFFFFFFFFu};
// DMCUB_INTERRUPT_ENABLE / _ACK (DCN 3.1)
inline constexpr field DMCUB_GPINT_IH_INT_EN = {0, 0x00000001u};
inline constexpr field DMCUB_GPINT_IH_INT_ACK = {0, 0x00000001u};
// CC_DC_PIPE_DIS
inline constexpr field DC_DMCUB_ENABLE = {4, 0x00000010u};
// MMHUBBUB_SOC_RESET_CNTL
inline constexpr field DMUIF_SOC_RESET = {0, 0x00000001u};
// DCN_VM_FB_LOCATION_BASE / DCN_VM_FB_OFFSET: address bits 24 and up
inline constexpr field FB_BASE = {0, 0x00FFFFFFu};
inline constexpr field FB_OFFSET = {0, 0x00FFFFFFu};

// The absolute dword offset of a relative DMUB register.
inline constexpr uint32_t abs(uint32_t rel) { return kSegmentBase + rel; }

}  // namespace orv::regs::dmub

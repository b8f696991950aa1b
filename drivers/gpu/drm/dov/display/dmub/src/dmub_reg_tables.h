// Builds the per-generation DMUB register tables from the register header
// at compile time.  Every generation places the DMCUB block at the same
// relative offsets of DCE segment 2; DCN 3.0 and later have no memory
// control register (offset 0), DCN 3.1 adds its own registers.
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dmub.h"

namespace orv::dmub_tables {

// Fills a register table with absolute offsets, field shifts and field masks taken from the
// register header. fill_common writes the entries both table types share, and make_common and
// make_dcn31 wrap it, the latter adding its own registers. Everything is constexpr, so a table can
// be built as a constant. The helper macros rely on the table's member names matching the header's
// names, and each is undefined after use.
template <class T>
constexpr void fill_common(T& r, bool has_mem_cntl) {
  namespace h = ::orv::regs::dmub;
// The same name selects the table member and, with the mm prefix, the header constant, so a
// misspelt register fails to compile.
#define DMUB_O(name) r.offset.name = h::abs(h::mm##name);
  DMUB_O(DMCUB_CNTL) DMUB_O(DMCUB_SEC_CNTL) DMUB_O(DMCUB_INBOX0_SIZE) DMUB_O(DMCUB_INBOX0_RPTR)
  DMUB_O(DMCUB_INBOX0_WPTR) DMUB_O(DMCUB_INBOX1_BASE_ADDRESS) DMUB_O(DMCUB_INBOX1_SIZE) DMUB_O(DMCUB_INBOX1_RPTR)
  DMUB_O(DMCUB_INBOX1_WPTR) DMUB_O(DMCUB_OUTBOX0_BASE_ADDRESS) DMUB_O(DMCUB_OUTBOX0_SIZE) DMUB_O(DMCUB_OUTBOX0_RPTR)
  DMUB_O(DMCUB_OUTBOX0_WPTR) DMUB_O(DMCUB_OUTBOX1_BASE_ADDRESS) DMUB_O(DMCUB_OUTBOX1_SIZE)
  DMUB_O(DMCUB_OUTBOX1_RPTR) DMUB_O(DMCUB_OUTBOX1_WPTR) DMUB_O(DMCUB_REGION4_OFFSET)
  DMUB_O(DMCUB_REGION4_OFFSET_HIGH) DMUB_O(DMCUB_REGION4_TOP_ADDRESS) DMUB_O(DMCUB_REGION5_OFFSET)
  DMUB_O(DMCUB_REGION5_OFFSET_HIGH) DMUB_O(DMCUB_REGION5_TOP_ADDRESS) DMUB_O(DMCUB_GPINT_DATAIN1)
  DMUB_O(DMCUB_TIMER_CURRENT) DMUB_O(DMCUB_UNDEFINED_ADDRESS_FAULT_ADDR) DMUB_O(DMCUB_INST_FETCH_FAULT_ADDR)
  DMUB_O(DMCUB_DATA_WRITE_FAULT_ADDR) DMUB_O(CC_DC_PIPE_DIS) DMUB_O(MMHUBBUB_SOC_RESET_CNTL)
  DMUB_O(DCN_VM_FB_LOCATION_BASE) DMUB_O(DCN_VM_FB_OFFSET)
#undef DMUB_O
  r.offset.DMCUB_MEM_CNTL = has_mem_cntl ? h::abs(h::mmDMCUB_MEM_CNTL) : 0;
// The window registers come from header functions of the window number, while the table has one
// named member per window; the pasted n serves both.
#define DMUB_CW(n)                                                              \
  r.offset.DMCUB_REGION3_CW##n##_OFFSET = h::abs(h::cw_offset(n));              \
  r.offset.DMCUB_REGION3_CW##n##_OFFSET_HIGH = h::abs(h::cw_offset_high(n));    \
  r.offset.DMCUB_REGION3_CW##n##_BASE_ADDRESS = h::abs(h::cw_base_address(n));  \
  r.offset.DMCUB_REGION3_CW##n##_TOP_ADDRESS = h::abs(h::cw_top_address(n));
  DMUB_CW(0) DMUB_CW(1) DMUB_CW(2) DMUB_CW(3) DMUB_CW(4) DMUB_CW(5) DMUB_CW(6) DMUB_CW(7)
#undef DMUB_CW
#define DMUB_S(n) r.offset.DMCUB_SCRATCH##n = h::abs(h::scratch(n));
  DMUB_S(0) DMUB_S(1) DMUB_S(2) DMUB_S(3) DMUB_S(4) DMUB_S(5) DMUB_S(6) DMUB_S(7) DMUB_S(8) DMUB_S(9) DMUB_S(10)
  DMUB_S(11) DMUB_S(12) DMUB_S(13) DMUB_S(14) DMUB_S(15)
#undef DMUB_S
#define DMUB_F(name, hf) r.shift.name = h::hf.shift; r.mask.name = h::hf.mask;
  DMUB_F(DMCUB_ENABLE, DMCUB_ENABLE) DMUB_F(DMCUB_SOFT_RESET, DMCUB_SOFT_RESET)
  DMUB_F(DMCUB_TRACEPORT_EN, DMCUB_TRACEPORT_EN) DMUB_F(DMCUB_MEM_READ_SPACE, DMCUB_MEM_READ_SPACE)
  DMUB_F(DMCUB_MEM_WRITE_SPACE, DMCUB_MEM_WRITE_SPACE) DMUB_F(DMCUB_SEC_RESET, DMCUB_SEC_RESET)
  DMUB_F(DMCUB_MEM_UNIT_ID, DMCUB_MEM_UNIT_ID) DMUB_F(DMCUB_SEC_RESET_STATUS, DMCUB_SEC_RESET_STATUS)
  DMUB_F(DMCUB_REGION3_CW_TOP_ADDRESS, DMCUB_TOP_ADDRESS) DMUB_F(DMCUB_REGION3_CW_ENABLE, DMCUB_WINDOW_ENABLE)
  DMUB_F(DMCUB_REGION4_TOP_ADDRESS, DMCUB_TOP_ADDRESS) DMUB_F(DMCUB_REGION4_ENABLE, DMCUB_WINDOW_ENABLE)
  DMUB_F(DMCUB_REGION5_TOP_ADDRESS, DMCUB_TOP_ADDRESS) DMUB_F(DMCUB_REGION5_ENABLE, DMCUB_WINDOW_ENABLE)
  DMUB_F(DC_DMCUB_ENABLE, DC_DMCUB_ENABLE) DMUB_F(DMUIF_SOC_RESET, DMUIF_SOC_RESET) DMUB_F(FB_BASE, FB_BASE)
  DMUB_F(FB_OFFSET, FB_OFFSET)
#undef DMUB_F
  if (!has_mem_cntl) {
    // Zero masks make the two fields harmless to merge or read: an update adds no bits and a get
    // returns 0. The register offset is 0 too, so callers still have to skip the access, as
    // backdoor_load does through mem_space.
    r.mask.DMCUB_MEM_READ_SPACE = 0;
    r.mask.DMCUB_MEM_WRITE_SPACE = 0;
  }
}

constexpr dmub_srv_common_regs make_common(bool has_mem_cntl) {
  // Value-initialization leaves any entry that fill_common does not set at zero.
  dmub_srv_common_regs r{};
  fill_common(r, has_mem_cntl);
  return r;
}

constexpr dmub_srv_dcn31_regs make_dcn31() {
  namespace h = ::orv::regs::dmub;
  dmub_srv_dcn31_regs r{};
  // DCN 3.1 takes the path without a memory control register, so that offset and its two masks end
  // up zero.
  fill_common(r, false);
  r.offset.DMCUB_CNTL2 = h::abs(h::mmDMCUB_CNTL2);
  r.offset.DMCUB_GPINT_DATAOUT = h::abs(h::mmDMCUB_GPINT_DATAOUT);
  r.offset.DMCUB_INTERRUPT_ENABLE = h::abs(h::mmDMCUB_INTERRUPT_ENABLE);
  r.offset.DMCUB_INTERRUPT_ACK = h::abs(h::mmDMCUB_INTERRUPT_ACK);
  // The second soft-reset field stands in for the first, whose mask is cleared below. That
  // clearing has to come after fill_common, which would otherwise set the mask again.
  r.shift.DMCUB_SOFT_RESET2 = h::DMCUB_SOFT_RESET2.shift;
  r.mask.DMCUB_SOFT_RESET2 = h::DMCUB_SOFT_RESET2.mask;
  r.shift.DMCUB_GPINT_IH_INT_EN = h::DMCUB_GPINT_IH_INT_EN.shift;
  r.mask.DMCUB_GPINT_IH_INT_EN = h::DMCUB_GPINT_IH_INT_EN.mask;
  r.shift.DMCUB_GPINT_IH_INT_ACK = h::DMCUB_GPINT_IH_INT_ACK.shift;
  r.mask.DMCUB_GPINT_IH_INT_ACK = h::DMCUB_GPINT_IH_INT_ACK.mask;
  // The soft-reset field of the first control register is not used.
  r.mask.DMCUB_SOFT_RESET = 0;
  return r;
}

}  // namespace orv::dmub_tables

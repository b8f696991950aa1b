// Register sequences the DCN 2.0 and DCN 3.1 function sets share, written
// once over either register table layout (`R` is dmub_srv_common_regs or
// dmub_srv_dcn31_regs; the service holds one of them).
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/src/dmub_dcn20.h"
#include "drivers/gpu/drm/dov/display/dmub/src/dmub_reg.h"

namespace orv::dmub_common {

// Programs and reads the DMUB microcontroller's registers for both table layouts. Each template
// picks its table through regs_of and names it REGS, because the register macros expect a local
// REGS and a local dmub. backdoor_load translates its window addresses with get_fb_base_offset and
// translate_addr, while program_region4 and program_region5 take an offset that is ready to write.
// The primary regs_of has no body, so a further layout needs its own specialization.
template <class R>
const R* regs_of(const dmub_srv* dmub);
template <>
inline const dmub_srv_common_regs* regs_of<dmub_srv_common_regs>(const dmub_srv* dmub) {
  return dmub->regs;
}
// srv_hw_funcs_for fills one of the two table pointers and leaves the other null, so R must match
// the generation the service was created for.
template <>
inline const dmub_srv_dcn31_regs* regs_of<dmub_srv_dcn31_regs>(const dmub_srv* dmub) {
  return dmub->regs_dcn31;
}

// The framebuffer base and offset the windows are translated with: the
// service's when either is set, else the display hub's framebuffer
// location registers (address bits 24 and up).
template <class R>
void get_fb_base_offset(dmub_srv* dmub, u64* fb_base, u64* fb_offset) {
  const R* REGS = regs_of<R>(dmub);
  // One nonzero value is enough to take both from the service. When the registers are used, the
  // u64 cast comes before the shift so that the high bits survive: a field of 0xF400 becomes
  // 0xF400000000.
  if (dmub->fb_base || dmub->fb_offset) {
    *fb_base = dmub->fb_base;
    *fb_offset = dmub->fb_offset;
    return;
  }
  *fb_base = u64{REG_GET(DCN_VM_FB_LOCATION_BASE, FB_BASE)} << 24;
  *fb_offset = u64{REG_GET(DCN_VM_FB_OFFSET, FB_OFFSET)} << 24;
}

// A window's offset as the microcontroller sees it.
inline u64 translate_addr(u64 gpu_addr, u64 fb_base, u64 fb_offset) { return gpu_addr - fb_base + fb_offset; }

// The window number is pasted into register names, so n must be a literal digit. The top address
// goes last because the same write sets the enable bit, which lets the window open with its offset
// and base already in place. REG_SET_2 starts from 0 and does not read the old value.
#define DMUB_PROGRAM_CW(n, off, cw)                                                              \
  do {                                                                                           \
    REG_WRITE(DMCUB_REGION3_CW##n##_OFFSET, static_cast<u32>(off));                              \
    REG_WRITE(DMCUB_REGION3_CW##n##_OFFSET_HIGH, static_cast<u32>((off) >> 32));                 \
    REG_WRITE(DMCUB_REGION3_CW##n##_BASE_ADDRESS, (cw)->region.base);                            \
    REG_SET_2(DMCUB_REGION3_CW##n##_TOP_ADDRESS, 0, DMCUB_REGION3_CW_TOP_ADDRESS, (cw)->region.top, \
              DMCUB_REGION3_CW_ENABLE, 1);                                                       \
  } while (0)

// Window 0 and 1 through the back door (security reset held meanwhile);
// the memory spaces only where the generation has the register.
template <class R>
void backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1, bool mem_space) {
  const R* REGS = regs_of<R>(dmub);
  u64 fb_base, fb_offset;
  get_fb_base_offset<R>(dmub, &fb_base, &fb_offset);
  // The security reset is raised before either window changes and is dropped by the last write of
  // this function, once both windows are complete.
  REG_UPDATE(DMCUB_SEC_CNTL, DMCUB_SEC_RESET, 1);
  if (mem_space) REG_UPDATE_2(DMCUB_MEM_CNTL, DMCUB_MEM_READ_SPACE, 3, DMCUB_MEM_WRITE_SPACE, 3);
  // With fb_base 0xF400000000 and fb_offset 0, a window at 0xF400100000 is written as 0x100000.
  const u64 off0 = translate_addr(cw0->offset, fb_base, fb_offset);
  DMUB_PROGRAM_CW(0, off0, cw0);
  const u64 off1 = translate_addr(cw1->offset, fb_base, fb_offset);
  DMUB_PROGRAM_CW(1, off1, cw1);
  // Both fields change in one read-modify-write, so the memory unit id takes effect together with
  // the release of the reset.
  REG_UPDATE_2(DMCUB_SEC_CNTL, DMCUB_SEC_RESET, 0, DMCUB_MEM_UNIT_ID, DMUB_MEM_UNIT_ID_BACKDOOR);
}

template <class R>
void program_region4(dmub_srv* dmub, u64 off, const dmub_window* cw4) {
  const R* REGS = regs_of<R>(dmub);
  REG_WRITE(DMCUB_REGION4_OFFSET, static_cast<u32>(off));
  REG_WRITE(DMCUB_REGION4_OFFSET_HIGH, static_cast<u32>(off >> 32));
  // This register takes the last byte relative to the region's start, not a firmware address. The
  // top passed in must therefore lie one past the end: base 0x64000000 and top 0x64004000 give
  // 0x3FFF.
  REG_SET_2(DMCUB_REGION4_TOP_ADDRESS, 0, DMCUB_REGION4_TOP_ADDRESS, cw4->region.top - cw4->region.base - 1,
            DMCUB_REGION4_ENABLE, 1);
}

// Same sequence as region 4: the offset halves first, then the relative last byte together with
// the enable bit.
template <class R>
void program_region5(dmub_srv* dmub, u64 off, const dmub_window* cw5) {
  const R* REGS = regs_of<R>(dmub);
  REG_WRITE(DMCUB_REGION5_OFFSET, static_cast<u32>(off));
  REG_WRITE(DMCUB_REGION5_OFFSET_HIGH, static_cast<u32>(off >> 32));
  REG_SET_2(DMCUB_REGION5_TOP_ADDRESS, 0, DMCUB_REGION5_TOP_ADDRESS, cw5->region.top - cw5->region.base - 1,
            DMCUB_REGION5_ENABLE, 1);
}

template <class R>
u32 reg_read_inbox1_rptr(dmub_srv* dmub) {
  const R* REGS = regs_of<R>(dmub);
  return REG_READ(DMCUB_INBOX1_RPTR);
}

// The caller supplies soft_reset because the layouts keep that bit in different places; the DCN
// 3.1 table has a zero mask for DMCUB_SOFT_RESET, so reading it here would give 0. The registers
// are read one after another, so on a running microcontroller the values are not a single
// instant's snapshot.
template <class R>
void fill_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* d, bool soft_reset) {
  const R* REGS = regs_of<R>(dmub);
  *d = dmub_diagnostic_data{};
  d->dmcub_version = dmub->fw_version;
  // The register macros need each name spelled out, so the sixteen reads are listed here and
  // copied by index afterwards.
  const u32 scratch[16] = {REG_READ(DMCUB_SCRATCH0),  REG_READ(DMCUB_SCRATCH1),  REG_READ(DMCUB_SCRATCH2),
                           REG_READ(DMCUB_SCRATCH3),  REG_READ(DMCUB_SCRATCH4),  REG_READ(DMCUB_SCRATCH5),
                           REG_READ(DMCUB_SCRATCH6),  REG_READ(DMCUB_SCRATCH7),  REG_READ(DMCUB_SCRATCH8),
                           REG_READ(DMCUB_SCRATCH9),  REG_READ(DMCUB_SCRATCH10), REG_READ(DMCUB_SCRATCH11),
                           REG_READ(DMCUB_SCRATCH12), REG_READ(DMCUB_SCRATCH13), REG_READ(DMCUB_SCRATCH14),
                           REG_READ(DMCUB_SCRATCH15)};
  for (int i = 0; i < 16; ++i) d->scratch[i] = scratch[i];
  d->undefined_address_fault_addr = REG_READ(DMCUB_UNDEFINED_ADDRESS_FAULT_ADDR);
  d->inst_fetch_fault_addr = REG_READ(DMCUB_INST_FETCH_FAULT_ADDR);
  d->data_write_fault_addr = REG_READ(DMCUB_DATA_WRITE_FAULT_ADDR);
  d->inbox1_rptr = REG_READ(DMCUB_INBOX1_RPTR);
  d->inbox1_wptr = REG_READ(DMCUB_INBOX1_WPTR);
  d->inbox1_size = REG_READ(DMCUB_INBOX1_SIZE);
  d->inbox0_rptr = REG_READ(DMCUB_INBOX0_RPTR);
  d->inbox0_wptr = REG_READ(DMCUB_INBOX0_WPTR);
  d->inbox0_size = REG_READ(DMCUB_INBOX0_SIZE);
  d->is_dmcub_enabled = REG_GET(DMCUB_CNTL, DMCUB_ENABLE) != 0;
  d->is_dmcub_soft_reset = soft_reset;
  d->is_dmcub_secure_reset = REG_GET(DMCUB_SEC_CNTL, DMCUB_SEC_RESET_STATUS) != 0;
  d->is_traceport_en = REG_GET(DMCUB_CNTL, DMCUB_TRACEPORT_EN) != 0;
  d->is_cw0_enabled = REG_GET(DMCUB_REGION3_CW0_TOP_ADDRESS, DMCUB_REGION3_CW_ENABLE) != 0;
  d->is_cw6_enabled = REG_GET(DMCUB_REGION3_CW6_TOP_ADDRESS, DMCUB_REGION3_CW_ENABLE) != 0;
}

}  // namespace orv::dmub_common

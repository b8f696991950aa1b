// Registers of the DCN 3.0 output timing controller (OTG/OPTC), shared by
// the driver and the machine model.
//
// The DCN 3.0 OTG keeps the DCN 2.0 layout of zeduve_regs_dcn20_hub.h (same
// segment-2 range, base 0x600, stride 0x80, six instances, the same
// relative offsets for every register the two generations share), so the
// DCN 2.0 hub model answers its status registers.  What changes:
// - new registers at the free relative offsets 0x43 on (ORV_DCN30_OPTC_REGS):
//   the lock window's vertical half, the update position, the blank data
//   colour (low ten bits and the upper bits of each component), and the two
//   DRR writers of the table's last slots;
// - new fields in shared registers (ORV_DCN30_OPTC_NEW_FIELDS): segments 2
//   and 3 of the data source, the two-bit horizontal divide mode, the
//   vertical sync mode, the DRR double-buffer mode, the output select and
//   the lock window's horizontal start and end;
// - fields that change (ORV_DCN30_OPTC_CHANGED_FIELDS): the input-segment
//   count is two bits wide; the DCN 2.0 single-point lock window (X, Y) and
//   the divide-by-2 bit do not exist (mask 0).
// Each row is X(register, relative offset) or Y(register, field, shift, mask).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn30 {

inline constexpr uint32_t OTG_BASE = dcn20::OTG_BASE, OTG_STRIDE = dcn20::OTG_STRIDE, OTG_COUNT = 6;

#define ORV_DCN30_OPTC_REGS(X)        \
  X(OTG_GLOBAL_CONTROL3, 0x43)        \
  X(OTG_GLOBAL_CONTROL4, 0x44)        \
  X(OTG_BLANK_DATA_COLOR, 0x45)       \
  X(OTG_BLANK_DATA_COLOR_EXT, 0x46)   \
  X(OTG_DRR_TRIGGER_WINDOW, 0x47)     \
  X(OTG_DRR_V_TOTAL_CHANGE, 0x48)

// Fields the DCN 2.0 records do not name.
#define ORV_DCN30_OPTC_NEW_FIELDS(Y)                                                       \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_START_X, 0, 0x00007FFF)                     \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_END_X, 16, 0x7FFF0000)                      \
  Y(OTG_GLOBAL_CONTROL3, MASTER_UPDATE_LOCK_DB_START_Y, 0, 0x00007FFF)                     \
  Y(OTG_GLOBAL_CONTROL3, MASTER_UPDATE_LOCK_DB_END_Y, 16, 0x7FFF0000)                      \
  Y(OTG_GLOBAL_CONTROL4, DIG_UPDATE_POSITION_X, 0, 0x00007FFF)                             \
  Y(OTG_GLOBAL_CONTROL4, DIG_UPDATE_POSITION_Y, 16, 0x7FFF0000)                            \
  Y(OTG_BLANK_DATA_COLOR, OTG_BLANK_DATA_COLOR_BLUE_CB, 0, 0x000003FF)                     \
  Y(OTG_BLANK_DATA_COLOR, OTG_BLANK_DATA_COLOR_GREEN_Y, 10, 0x000FFC00)                    \
  Y(OTG_BLANK_DATA_COLOR, OTG_BLANK_DATA_COLOR_RED_CR, 20, 0x3FF00000)                     \
  Y(OTG_BLANK_DATA_COLOR_EXT, OTG_BLANK_DATA_COLOR_BLUE_CB_EXT, 0, 0x0000003F)             \
  Y(OTG_BLANK_DATA_COLOR_EXT, OTG_BLANK_DATA_COLOR_GREEN_Y_EXT, 8, 0x00003F00)             \
  Y(OTG_BLANK_DATA_COLOR_EXT, OTG_BLANK_DATA_COLOR_RED_CR_EXT, 16, 0x003F0000)             \
  Y(OTG_DRR_TRIGGER_WINDOW, OTG_DRR_TRIGGER_WINDOW_START_X, 0, 0x00007FFF)                 \
  Y(OTG_DRR_TRIGGER_WINDOW, OTG_DRR_TRIGGER_WINDOW_END_X, 16, 0x7FFF0000)                  \
  Y(OTG_DRR_V_TOTAL_CHANGE, OTG_DRR_V_TOTAL_CHANGE_LIMIT, 0, 0x000000FF)                   \
  Y(OPTC_DATA_SOURCE_SELECT, OPTC_SEG2_SRC_SEL, 16, 0x000F0000)                            \
  Y(OPTC_DATA_SOURCE_SELECT, OPTC_SEG3_SRC_SEL, 20, 0x00F00000)                            \
  Y(OTG_VERT_SYNC_CONTROL, OTG_V_SYNC_MODE, 24, 0x01000000)                                \
  Y(OTG_DOUBLE_BUFFER_CONTROL, OTG_DRR_TIMING_DBUF_UPDATE_MODE, 12, 0x00003000)            \
  Y(OTG_CONTROL, OTG_OUT_MUX, 20, 0x00300000)

// DCN 2.0 fields whose DCN 3.0 position or width differs; mask 0: absent.
// The divide mode field is one the DCN 1.0 record already names.
#define ORV_DCN30_OPTC_CHANGED_FIELDS(Y)                                                   \
  Y(OPTC_DATA_SOURCE_SELECT, OPTC_NUM_OF_INPUT_SEGMENT, 0, 0x00000003)                     \
  Y(OTG_H_TIMING_CNTL, OTG_H_TIMING_DIV_MODE, 4, 0x00000030)                               \
  Y(OTG_H_TIMING_CNTL, OTG_H_TIMING_DIV_BY2, 0, 0x00000000)                                \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_X, 0, 0x00000000)                           \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_Y, 0, 0x00000000)

// Constants: OTG_<register> relative offsets and <register>__<field>__SHIFT/_MASK.
#define ORV_DCN30_OTG_REL(reg, off) inline constexpr uint32_t OTG_##reg = (off);
ORV_DCN30_OPTC_REGS(ORV_DCN30_OTG_REL)
#undef ORV_DCN30_OTG_REL
#define ORV_DCN30_FIELD(reg, field, shift, mask)                 \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN30_OPTC_NEW_FIELDS(ORV_DCN30_FIELD)
ORV_DCN30_OPTC_CHANGED_FIELDS(ORV_DCN30_FIELD)
#undef ORV_DCN30_FIELD

// Absolute dword offset of a register of OTG `inst` (segment 2 base passed in).
constexpr uint32_t otg_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  return seg2 + OTG_BASE + inst * OTG_STRIDE + rel;
}

// The new registers stay inside one instance's range, past the DCN 2.0 ones.
static_assert(OTG_OTG_GLOBAL_CONTROL3 > dcn20::OTG_OPTC_INPUT_GLOBAL_CONTROL);
static_assert(OTG_OTG_DRR_V_TOTAL_CHANGE < OTG_STRIDE);
static_assert(OTG_BASE + OTG_COUNT * OTG_STRIDE <= dcn20::HUBBUB_BASE);

}  // namespace orv::regs::dcn30

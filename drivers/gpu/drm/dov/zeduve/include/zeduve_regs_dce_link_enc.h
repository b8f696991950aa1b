// The link side of the DCE 6 to 12 digital encoder (DIG) blocks: the DIG
// back end and the DisplayPort PHY and link layer registers (dword
// offsets) and their fields, shared by the Display Core's link encoder and
// the GPU model.
//
// A DIG block's link-side registers sit at the offsets below from the
// block's base; DIG block k of a generation is at the generation's DIG 0
// base plus its instance offset (the DIG_OFFSETS of the generation's display
// header, and 0x200 per block on DCE 12).  The DP video-stream control and
// the two DP secondary-stream control registers belong to the whole block
// (the stream side programs them too): they keep the stream side's places,
// which differ between the DCE 8 layout and the DCE 10/12 one, so their
// constants name the DCE 10 offset and dig_reg() moves them for DCE 6/8.
// The other offsets of a block are the stream side's.
//
// The fields are fixed positions of the DCE hardware on every generation;
// a generation that lacks a register has no address for it (see dig_reg).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv::regs::dce_link_enc {

// --- DIG blocks ---------------------------------------------------------------------------------

// DIG 0 base per layout; the DCE 6 and DCE 8 block is the one whose HDMI
// and AFMT registers the DCE 8 header names from 0x1C00, the DCE 10/11 one
// those from 0x4A00; DCE 12 moves the DCE 10 block to 0x4E00.
inline constexpr uint32_t DIG0_BASE_DCE8 = 0x1C00;   // DCE 6.x and 8.x
inline constexpr uint32_t DIG0_BASE_DCE10 = 0x4A00;  // DCE 10.0, 11.x
inline constexpr uint32_t DIG0_BASE_DCE12 = 0x4E00;  // DCE 12.x
inline constexpr uint32_t DIG_STRIDE_DCE12 = 0x200;

// The link encoders' register sets 0 to 6 (transmitters 0 to 5 and 9).
inline constexpr uint32_t LINK_ENC_SETS = 7;

// From a DIG block's base.
inline constexpr uint32_t DIG_BE_CNTL = 0x54;
inline constexpr uint32_t DIG_BE_EN_CNTL = 0x55;
inline constexpr uint32_t DP_VID_STREAM_CNTL = 0x60;   // block-wide; DCE 6/8: 0x90
inline constexpr uint32_t DP_SEC_CNTL = 0x70;          // block-wide; DCE 6/8: 0xA0
inline constexpr uint32_t DP_SEC_CNTL1 = 0x71;         // block-wide; DCE 6/8: 0xA1
inline constexpr uint32_t DP_LINK_CNTL = 0x80;
inline constexpr uint32_t DP_CONFIG = 0x83;
inline constexpr uint32_t DP_LINK_FRAMING_CNTL = 0x8B;
inline constexpr uint32_t DP_DPHY_CNTL = 0xB0;
inline constexpr uint32_t DP_DPHY_TRAINING_PATTERN_SEL = 0xB1;
inline constexpr uint32_t DP_DPHY_SYM0 = 0xB2;
inline constexpr uint32_t DP_DPHY_SYM1 = 0xB3;
inline constexpr uint32_t DP_DPHY_SYM2 = 0xB4;
inline constexpr uint32_t DP_DPHY_PRBS_CNTL = 0xB5;
inline constexpr uint32_t DP_DPHY_SCRAM_CNTL = 0xB6;
inline constexpr uint32_t DP_DPHY_FAST_TRAINING = 0xB7;
inline constexpr uint32_t DP_DPHY_BS_SR_SWAP_CNTL = 0xB8;
inline constexpr uint32_t DP_DPHY_INTERNAL_CTRL = 0xB9;
inline constexpr uint32_t DP_DPHY_HBR2_PATTERN_CONTROL = 0xBA;
inline constexpr uint32_t DP_MSE_SAT0 = 0xC0;
inline constexpr uint32_t DP_MSE_SAT1 = 0xC1;
inline constexpr uint32_t DP_MSE_SAT2 = 0xC2;
inline constexpr uint32_t DP_MSE_SAT_UPDATE = 0xC3;

// The block-wide registers in the DCE 6/8 layout (the DCE 6 header names
// the secondary-stream control there).
inline constexpr uint32_t DCE8_DP_VID_STREAM_CNTL = 0x90;
inline constexpr uint32_t DCE8_DP_SEC_CNTL = 0xA0;
inline constexpr uint32_t DCE8_DP_SEC_CNTL1 = 0xA1;
static_assert(DIG0_BASE_DCE8 + DCE8_DP_SEC_CNTL == orv::regs::dce6::mmDP_SEC_CNTL);
static_assert(DIG0_BASE_DCE8 + 0xA9 == orv::regs::dce6::mmDP_SEC_TIMESTAMP);   // kept free above

struct field {
  uint8_t shift;
  uint32_t mask;
};

// DIG_BE_CNTL
inline constexpr field DIG_FE_SOURCE_SELECT = {8, 0x7F00u};   // one bit per DIG front end
inline constexpr field DIG_MODE = {16, 0x70000u};
inline constexpr field DIG_HPD_SELECT = {28, 0x70000000u};
// DIG_BE_EN_CNTL
inline constexpr field DIG_ENABLE = {0, 0x1u};
// DP_CONFIG
inline constexpr field DP_UDI_LANES = {0, 0x3u};   // lane count - 1
// DP_DPHY_CNTL: the four lanes' test-symbol selects, then the bypass
inline constexpr field DPHY_ATEST_SEL_LANE0 = {0, 0x1u};
inline constexpr field DPHY_ATEST_SEL_LANE1 = {1, 0x2u};
inline constexpr field DPHY_ATEST_SEL_LANE2 = {2, 0x4u};
inline constexpr field DPHY_ATEST_SEL_LANE3 = {3, 0x8u};
inline constexpr field DPHY_BYPASS = {16, 0x10000u};
// DP_DPHY_PRBS_CNTL
inline constexpr field DPHY_PRBS_EN = {0, 0x1u};
inline constexpr field DPHY_PRBS_SEL = {4, 0x30u};
// DP_DPHY_SCRAM_CNTL
inline constexpr field DPHY_SCRAMBLER_ADVANCE = {4, 0x10u};
inline constexpr field DPHY_SCRAMBLER_BS_COUNT = {8, 0x3FF00u};
// DP_DPHY_SYM0..2: three 10-bit symbols per register (two in SYM2)
inline constexpr field DPHY_SYM_LOW = {0, 0x3FFu};
inline constexpr field DPHY_SYM_MID = {10, 0xFFC00u};
inline constexpr field DPHY_SYM_HIGH = {20, 0x3FF00000u};
// DP_LINK_CNTL
inline constexpr field DP_LINK_TRAINING_COMPLETE = {4, 0x10u};
// DP_LINK_FRAMING_CNTL
inline constexpr field DP_IDLE_BS_INTERVAL = {0, 0x3FFFFu};
inline constexpr field DP_VBID_DISABLE = {24, 0x1000000u};
inline constexpr field DP_VID_ENHANCED_FRAME_MODE = {28, 0x10000000u};
// DP_MSE_SAT0..2: two allocation entries each
inline constexpr field DP_MSE_SAT_SRC0 = {0, 0x7u};
inline constexpr field DP_MSE_SAT_SLOT_COUNT0 = {8, 0x3F00u};
inline constexpr field DP_MSE_SAT_SRC1 = {16, 0x70000u};
inline constexpr field DP_MSE_SAT_SLOT_COUNT1 = {24, 0x3F000000u};
// DP_MSE_SAT_UPDATE
inline constexpr field DP_MSE_SAT_UPDATE_REQ = {0, 0x3u};
inline constexpr field DP_MSE_16_MTP_KEEPOUT = {8, 0x100u};   // update pending (read only)
// DP_VID_STREAM_CNTL
inline constexpr field DP_VID_STREAM_ENABLE = {0, 0x1u};
// DP_DPHY_FAST_TRAINING
inline constexpr field DPHY_RX_FAST_TRAINING_CAPABLE = {0, 0x1u};
// DP_DPHY_BS_SR_SWAP_CNTL
inline constexpr field DPHY_LOAD_BS_COUNT = {0, 0x3FFu};
// DP_DPHY_HBR2_PATTERN_CONTROL
inline constexpr field DP_DPHY_HBR2_PATTERN_CONTROL_SEL = {0, 0x7u};
// DP_SEC_CNTL1
inline constexpr field DP_SEC_GSP0_PRIORITY = {4, 0x10u};
inline constexpr field DP_SEC_GSP0_LINE_NUM = {16, 0xFFFF0000u};

// --- AUX channels and hot-plug lines ---------------------------------------------------------

// The link encoder's view of AUX channel i is the AUX block's channel (the
// AUX header): its control register, the receive PHY control 0 and the
// receive PHY control 1.  Fields of the link encoder:
inline constexpr field AUX_LS_READ_EN = {8, 0x100u};        // AUX_CONTROL
inline constexpr field AUX_HPD_SEL = {20, 0x700000u};       // AUX_CONTROL
inline constexpr field AUX_RX_RECEIVE_WINDOW = {8, 0x700u};  // AUX_DPHY_RX_CONTROL0

// The HPD control register of line n: two dwords above the line's
// interrupt status, at the generation's line stride.
inline constexpr uint32_t HPD_LINES = 6;
inline constexpr uint32_t DCE12_HPD_STRIDE = 8;
static_assert(orv::regs::dce8::mmDC_HPD1_CONTROL == orv::regs::dce60_gpio::mmDC_HPD1_INT_STATUS + 2);
static_assert(orv::regs::dce10::mmDC_HPD1_CONTROL == orv::regs::dce110_gpio::mmDC_HPD1_INT_STATUS + 2);
inline constexpr uint32_t mmDCE12_DC_HPD1_CONTROL = orv::regs::dce120_gpio::mmDC_HPD1_INT_STATUS + 2;

// --- Layouts per generation -------------------------------------------------------------------

enum class layout : uint32_t { dce6, dce8, dce10, dce11, dce12 };

inline constexpr uint32_t dig_base(layout l, uint32_t set) {
  switch (l) {
    case layout::dce6:
    case layout::dce8: return DIG0_BASE_DCE8 + orv::regs::dce8::DIG_OFFSETS[set];
    case layout::dce10:
    case layout::dce11: return DIG0_BASE_DCE10 + orv::regs::dce10::DIG_OFFSETS[set];
    case layout::dce12:
    default: return DIG0_BASE_DCE12 + DIG_STRIDE_DCE12 * set;
  }
}

// The address of a link-side register of set `set` (0 to 6), 0 where the
// layout lacks it: the scrambler control before DCE 8, the BS/SR swap
// control before DCE 10, the HBR2 compliance-pattern control before
// DCE 11.
inline constexpr uint32_t dig_reg(layout l, uint32_t set, uint32_t reg) {
  const bool dce8_block = l == layout::dce6 || l == layout::dce8;
  if (dce8_block && reg == DP_VID_STREAM_CNTL) reg = DCE8_DP_VID_STREAM_CNTL;
  else if (dce8_block && reg == DP_SEC_CNTL) reg = DCE8_DP_SEC_CNTL;
  else if (dce8_block && reg == DP_SEC_CNTL1) reg = DCE8_DP_SEC_CNTL1;
  if (reg == DP_DPHY_SCRAM_CNTL && l == layout::dce6) return 0;
  if (reg == DP_DPHY_BS_SR_SWAP_CNTL && (l == layout::dce6 || l == layout::dce8)) return 0;
  if (reg == DP_DPHY_HBR2_PATTERN_CONTROL && (l == layout::dce6 || l == layout::dce8 || l == layout::dce10))
    return 0;
  return dig_base(l, set) + reg;
}

inline constexpr uint32_t hpd_control(layout l, uint32_t line) {
  switch (l) {
    case layout::dce6:
    case layout::dce8: return orv::regs::dce8::mmDC_HPD1_CONTROL + orv::regs::dce8::HPD_OFFSETS[line];
    case layout::dce10:
    case layout::dce11: return orv::regs::dce10::mmDC_HPD1_CONTROL + orv::regs::dce10::HPD_OFFSETS[line];
    case layout::dce12:
    default: return mmDCE12_DC_HPD1_CONTROL + DCE12_HPD_STRIDE * line;
  }
}

}  // namespace orv::regs::dce_link_enc

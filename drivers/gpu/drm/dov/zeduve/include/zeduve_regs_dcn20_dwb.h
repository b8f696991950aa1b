// Registers of the DCN 2.0 display writeback, shared by the driver and the
// machine model: the writeback block (DWB: converter, crop window, warm-up
// and chroma scaler) and the writeback memory interface of the MMHUBBUB
// (MCIF_WB: buffer manager, buffer addresses, arbitration, watermarks).
//
// Both sit in segment 2 of the display engine's base-table row (DCE_HWIP),
// after the encoders' AUX range: DWB k at relative 0x3800 + 0x80 k, MCIF_WB
// k at 0x3880 + 0x80 k (one of each on DCN 2.0).  Each list row is
// X(register, relative offset) or Y(register, field, shift, mask); the
// lists generate the constants here and the driver's register records, so
// driver and model cannot disagree on a number.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn20 {

// Builds compile-time constants for the writeback registers and the two functions that turn them
// into absolute offsets. Each register list is expanded once into relative offsets and each field
// list once into shift and mask pairs. A caller picks a relative offset, hands it with the segment
// base and an instance number to dwb_reg or mcif_wb_reg, and places values with the shift and mask
// of the same register. Nothing is stored at run time. The list macros stay defined after this
// header, so an including file can expand them again with its own row macro, while the helper
// macros are removed. The assertions at the end tie the hand-written offsets to the address map.
inline constexpr uint32_t DWB_BASE = 0x3800, DWB_STRIDE = 0x100, DWB_COUNT = 1;
// Starts 0x80 above the DWB base, in the upper half of the same 0x100 step, so the two blocks of
// one instance lie side by side: 0x3800 and 0x3880 for instance 0. The two strides have to stay
// equal, because with different steps the blocks of higher instances would drift into each other.
inline constexpr uint32_t MCIF_WB_BASE = 0x3880, MCIF_WB_STRIDE = 0x100, MCIF_WB_COUNT = 1;

// --- DWB, per instance -------------------------------------------------------------------------
#define ORV_DCN20_DWB_REGS(X)               \
  X(WB_ENABLE, 0x00)                        \
  X(WB_SOFT_RESET, 0x01)                    \
  X(CNV_MODE, 0x02)                         \
  X(CNV_UPDATE, 0x03)                       \
  X(CNV_SOURCE_SIZE, 0x04)                  \
  X(CNV_WINDOW_START, 0x05)                 \
  X(CNV_WINDOW_SIZE, 0x06)                  \
  X(WB_WARM_UP_MODE_CTL1, 0x07)             \
  X(WB_WARM_UP_MODE_CTL2, 0x08)             \
  X(WBSCL_MODE, 0x09)                       \
  X(WBSCL_DEST_SIZE, 0x0A)                  \
  X(WBSCL_ROUND_OFFSET, 0x0B)               \
  X(WBSCL_CLAMP_Y_RGB, 0x0C)                \
  X(WBSCL_CLAMP_CBCR, 0x0D)                 \
  X(WBSCL_OUTSIDE_PIX_STRATEGY, 0x0E)       \
  X(WBSCL_TAP_CONTROL, 0x0F)                \
  X(WBSCL_HORZ_FILTER_SCALE_RATIO, 0x10)    \
  X(WBSCL_VERT_FILTER_SCALE_RATIO, 0x11)    \
  X(WBSCL_HORZ_FILTER_INIT_Y_RGB, 0x12)     \
  X(WBSCL_HORZ_FILTER_INIT_CBCR, 0x13)      \
  X(WBSCL_VERT_FILTER_INIT_Y_RGB, 0x14)     \
  X(WBSCL_VERT_FILTER_INIT_CBCR, 0x15)      \
  X(WBSCL_COEF_RAM_SELECT, 0x16)            \
  X(WBSCL_COEF_RAM_TAP_DATA, 0x17)

// A mask is given in place, already shifted, so a value is written as (value << shift) & mask and
// read as (reg & mask) >> shift. Values too wide for the field lose their high bits without
// notice: CNV_WINDOW_START_Y has 13 bits, so 8191 fits, but 8192 << 16 is 0x20000000, which the
// mask 0x1FFF0000 turns into 0. The source and destination sizes have 15 bits, so a size that fits
// there need not fit the crop window. In the filter start registers the integer part begins at bit
// 24, right above 24 fraction bits; 1.5 is therefore 0x01800000.
#define ORV_DCN20_DWB_FIELDS(Y)                                                               \
  Y(WB_ENABLE, WB_ENABLE, 0, 0x00000001)                                                      \
  Y(WB_SOFT_RESET, WB_SOFT_RESET, 0, 0x00000001)                                              \
  Y(CNV_MODE, CNV_FRAME_CAPTURE_EN, 0, 0x00000001)                                            \
  Y(CNV_MODE, CNV_NEW_CONTENT, 1, 0x00000002)                                                 \
  Y(CNV_MODE, CNV_WINDOW_CROP_EN, 2, 0x00000004)                                              \
  Y(CNV_MODE, CNV_FRAME_CAPTURE_RATE, 4, 0x00000030)                                          \
  Y(CNV_MODE, CNV_OUT_BPC, 8, 0x00000300)                                                     \
  Y(CNV_MODE, CNV_STEREO_TYPE, 12, 0x00003000)                                                \
  Y(CNV_MODE, CNV_EYE_SELECTION, 16, 0x00030000)                                              \
  Y(CNV_MODE, CNV_STEREO_POLARITY, 20, 0x00100000)                                            \
  Y(CNV_UPDATE, CNV_UPDATE_LOCK, 0, 0x00000001)                                               \
  Y(CNV_SOURCE_SIZE, CNV_SOURCE_WIDTH, 0, 0x00007FFF)                                         \
  Y(CNV_SOURCE_SIZE, CNV_SOURCE_HEIGHT, 16, 0x7FFF0000)                                       \
  Y(CNV_WINDOW_START, CNV_WINDOW_START_X, 0, 0x00001FFF)                                      \
  Y(CNV_WINDOW_START, CNV_WINDOW_START_Y, 16, 0x1FFF0000)                                     \
  Y(CNV_WINDOW_SIZE, CNV_WINDOW_WIDTH, 0, 0x00001FFF)                                         \
  Y(CNV_WINDOW_SIZE, CNV_WINDOW_HEIGHT, 16, 0x1FFF0000)                                       \
  Y(WB_WARM_UP_MODE_CTL1, WIDTH_WARMUP, 0, 0x00007FFF)                                        \
  Y(WB_WARM_UP_MODE_CTL1, HEIGHT_WARMUP, 16, 0x7FFF0000)                                      \
  Y(WB_WARM_UP_MODE_CTL1, GMC_WARM_UP_ENABLE, 31, 0x80000000)                                 \
  Y(WB_WARM_UP_MODE_CTL2, DATA_VALUE_WARMUP, 0, 0x00FFFFFF)                                   \
  Y(WB_WARM_UP_MODE_CTL2, MODE_WARMUP, 24, 0x01000000)                                        \
  Y(WB_WARM_UP_MODE_CTL2, DATA_DEPTH_WARMUP, 28, 0x10000000)                                  \
  Y(WBSCL_MODE, WBSCL_MODE, 0, 0x00000003)                                                    \
  Y(WBSCL_MODE, WBSCL_OUT_BIT_DEPTH, 4, 0x00000010)                                           \
  Y(WBSCL_DEST_SIZE, WBSCL_DEST_WIDTH, 0, 0x00007FFF)                                         \
  Y(WBSCL_DEST_SIZE, WBSCL_DEST_HEIGHT, 16, 0x7FFF0000)                                       \
  Y(WBSCL_ROUND_OFFSET, WBSCL_ROUND_OFFSET_Y_RGB, 0, 0x0000FFFF)                              \
  Y(WBSCL_ROUND_OFFSET, WBSCL_ROUND_OFFSET_CBCR, 16, 0xFFFF0000)                              \
  Y(WBSCL_CLAMP_Y_RGB, WBSCL_CLAMP_LOWER_Y_RGB, 0, 0x00003FFF)                                \
  Y(WBSCL_CLAMP_Y_RGB, WBSCL_CLAMP_UPPER_Y_RGB, 16, 0x3FFF0000)                               \
  Y(WBSCL_CLAMP_CBCR, WBSCL_CLAMP_LOWER_CBCR, 0, 0x00003FFF)                                  \
  Y(WBSCL_CLAMP_CBCR, WBSCL_CLAMP_UPPER_CBCR, 16, 0x3FFF0000)                                 \
  Y(WBSCL_OUTSIDE_PIX_STRATEGY, WBSCL_OUTSIDE_PIX_STRATEGY, 0, 0x00000001)                    \
  Y(WBSCL_TAP_CONTROL, WBSCL_H_NUM_OF_TAPS_Y_RGB, 0, 0x0000000F)                              \
  Y(WBSCL_TAP_CONTROL, WBSCL_H_NUM_OF_TAPS_CBCR, 4, 0x000000F0)                               \
  Y(WBSCL_TAP_CONTROL, WBSCL_V_NUM_OF_TAPS_Y_RGB, 8, 0x00000F00)                              \
  Y(WBSCL_TAP_CONTROL, WBSCL_V_NUM_OF_TAPS_CBCR, 12, 0x0000F000)                              \
  Y(WBSCL_HORZ_FILTER_SCALE_RATIO, WBSCL_H_SCALE_RATIO, 0, 0x07FFFFFF)                        \
  Y(WBSCL_VERT_FILTER_SCALE_RATIO, WBSCL_V_SCALE_RATIO, 0, 0x07FFFFFF)                        \
  Y(WBSCL_HORZ_FILTER_INIT_Y_RGB, WBSCL_H_INIT_FRAC_Y_RGB, 0, 0x00FFFFFF)                     \
  Y(WBSCL_HORZ_FILTER_INIT_Y_RGB, WBSCL_H_INIT_INT_Y_RGB, 24, 0x1F000000)                     \
  Y(WBSCL_HORZ_FILTER_INIT_CBCR, WBSCL_H_INIT_FRAC_CBCR, 0, 0x00FFFFFF)                       \
  Y(WBSCL_HORZ_FILTER_INIT_CBCR, WBSCL_H_INIT_INT_CBCR, 24, 0x1F000000)                       \
  Y(WBSCL_VERT_FILTER_INIT_Y_RGB, WBSCL_V_INIT_FRAC_Y_RGB, 0, 0x00FFFFFF)                     \
  Y(WBSCL_VERT_FILTER_INIT_Y_RGB, WBSCL_V_INIT_INT_Y_RGB, 24, 0x1F000000)                     \
  Y(WBSCL_VERT_FILTER_INIT_CBCR, WBSCL_V_INIT_FRAC_CBCR, 0, 0x00FFFFFF)                       \
  Y(WBSCL_VERT_FILTER_INIT_CBCR, WBSCL_V_INIT_INT_CBCR, 24, 0x1F000000)                       \
  Y(WBSCL_COEF_RAM_SELECT, WBSCL_COEF_RAM_TAP_PAIR_IDX, 0, 0x0000000F)                        \
  Y(WBSCL_COEF_RAM_SELECT, WBSCL_COEF_RAM_PHASE, 8, 0x00000F00)                               \
  Y(WBSCL_COEF_RAM_SELECT, WBSCL_COEF_RAM_FILTER_TYPE, 16, 0x00070000)                        \
  Y(WBSCL_COEF_RAM_TAP_DATA, WBSCL_COEF_RAM_EVEN_TAP_COEF, 0, 0x00003FFF)                     \
  Y(WBSCL_COEF_RAM_TAP_DATA, WBSCL_COEF_RAM_EVEN_TAP_COEF_EN, 15, 0x00008000)                 \
  Y(WBSCL_COEF_RAM_TAP_DATA, WBSCL_COEF_RAM_ODD_TAP_COEF, 16, 0x3FFF0000)                     \
  Y(WBSCL_COEF_RAM_TAP_DATA, WBSCL_COEF_RAM_ODD_TAP_COEF_EN, 31, 0x80000000)

// --- MCIF_WB, per instance ---------------------------------------------------------------------
// Buffers 1 to 4 each have six registers (luma address, its high part and
// offset, then the same for chroma), 6 apart.
#define ORV_DCN20_MCIF_WB_REGS(X)                    \
  X(MCIF_WB_BUFMGR_SW_CONTROL, 0x00)                 \
  X(MCIF_WB_BUFMGR_VCE_CONTROL, 0x01)                \
  X(MCIF_WB_BUF_PITCH, 0x02)                         \
  X(MCIF_WB_BUF_1_ADDR_Y, 0x03)                      \
  X(MCIF_WB_BUF_1_ADDR_Y_HIGH, 0x04)                 \
  X(MCIF_WB_BUF_1_ADDR_Y_OFFSET, 0x05)               \
  X(MCIF_WB_BUF_1_ADDR_C, 0x06)                      \
  X(MCIF_WB_BUF_1_ADDR_C_HIGH, 0x07)                 \
  X(MCIF_WB_BUF_1_ADDR_C_OFFSET, 0x08)               \
  X(MCIF_WB_BUF_2_ADDR_Y, 0x09)                      \
  X(MCIF_WB_BUF_2_ADDR_Y_HIGH, 0x0A)                 \
  X(MCIF_WB_BUF_2_ADDR_Y_OFFSET, 0x0B)               \
  X(MCIF_WB_BUF_2_ADDR_C, 0x0C)                      \
  X(MCIF_WB_BUF_2_ADDR_C_HIGH, 0x0D)                 \
  X(MCIF_WB_BUF_2_ADDR_C_OFFSET, 0x0E)               \
  X(MCIF_WB_BUF_3_ADDR_Y, 0x0F)                      \
  X(MCIF_WB_BUF_3_ADDR_Y_HIGH, 0x10)                 \
  X(MCIF_WB_BUF_3_ADDR_Y_OFFSET, 0x11)               \
  X(MCIF_WB_BUF_3_ADDR_C, 0x12)                      \
  X(MCIF_WB_BUF_3_ADDR_C_HIGH, 0x13)                 \
  X(MCIF_WB_BUF_3_ADDR_C_OFFSET, 0x14)               \
  X(MCIF_WB_BUF_4_ADDR_Y, 0x15)                      \
  X(MCIF_WB_BUF_4_ADDR_Y_HIGH, 0x16)                 \
  X(MCIF_WB_BUF_4_ADDR_Y_OFFSET, 0x17)               \
  X(MCIF_WB_BUF_4_ADDR_C, 0x18)                      \
  X(MCIF_WB_BUF_4_ADDR_C_HIGH, 0x19)                 \
  X(MCIF_WB_BUF_4_ADDR_C_OFFSET, 0x1A)               \
  X(MCIF_WB_BUF_LUMA_SIZE, 0x1B)                     \
  X(MCIF_WB_BUF_CHROMA_SIZE, 0x1C)                   \
  X(MCIF_WB_WARM_UP_CNTL, 0x1D)                      \
  X(MCIF_WB_ARBITRATION_CONTROL, 0x1E)               \
  X(MCIF_WB_SCLK_CHANGE, 0x1F)                       \
  X(MCIF_WB_WATERMARK, 0x20)                         \
  X(MCIF_WB_NB_PSTATE_CONTROL, 0x21)                 \
  X(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, 0x22)       \
  X(MULTI_LEVEL_QOS_CTRL, 0x23)

// Buffer numbers count from 1. The chroma address of buffer 3 is 0x06 + 6 x 2 = 0x12, as listed.
// The formula has no range check: buffer 0 wraps the unsigned offset to 0xFFFFFFFD for the luma
// address and ends up below the MCIF_WB block, at relative 0x387D, while buffer 5 gives 0x1B,
// which is the luma size register. Code that loops over buffers from 0 has to multiply by the loop
// index itself, without the minus one.
inline constexpr uint32_t MCIF_WB_BUF_STRIDE = 6;   // buffer n's registers: buffer 1's + 6 (n - 1)

// The address fields of buffers 2 to 4 are buffer 1's at the same places.
#define ORV_DCN20_MCIF_WB_FIELDS(Y)                                                                  \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_ENABLE, 0, 0x00000001)                                 \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_LOCK, 8, 0x00000F00)                                \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_INT_EN, 16, 0x00010000)                             \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_SLICE_INT_EN, 17, 0x00020000)                       \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_OVERRUN_INT_EN, 18, 0x00040000)                     \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUF_ADDR_FENCE_EN, 24, 0x01000000)                            \
  Y(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_VCE_INT_EN, 0, 0x00000001)                            \
  Y(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_VCE_SLICE_INT_EN, 1, 0x00000002)                      \
  Y(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_SLICE_SIZE, 16, 0x1FFF0000)                           \
  Y(MCIF_WB_BUF_PITCH, MCIF_WB_BUF_LUMA_PITCH, 0, 0x0000FFFF)                                        \
  Y(MCIF_WB_BUF_PITCH, MCIF_WB_BUF_CHROMA_PITCH, 16, 0xFFFF0000)                                     \
  Y(MCIF_WB_BUF_1_ADDR_Y, MCIF_WB_BUF_ADDR_Y, 0, 0xFFFFFFFF)                                         \
  Y(MCIF_WB_BUF_1_ADDR_Y_HIGH, MCIF_WB_BUF_ADDR_Y_HIGH, 0, 0x000000FF)                               \
  Y(MCIF_WB_BUF_1_ADDR_Y_OFFSET, MCIF_WB_BUF_ADDR_Y_OFFSET, 0, 0x0003FFFF)                           \
  Y(MCIF_WB_BUF_1_ADDR_C, MCIF_WB_BUF_ADDR_C, 0, 0xFFFFFFFF)                                         \
  Y(MCIF_WB_BUF_1_ADDR_C_HIGH, MCIF_WB_BUF_ADDR_C_HIGH, 0, 0x000000FF)                               \
  Y(MCIF_WB_BUF_1_ADDR_C_OFFSET, MCIF_WB_BUF_ADDR_C_OFFSET, 0, 0x0003FFFF)                           \
  Y(MCIF_WB_BUF_LUMA_SIZE, MCIF_WB_BUF_LUMA_SIZE, 0, 0xFFFFFFFF)                                     \
  Y(MCIF_WB_BUF_CHROMA_SIZE, MCIF_WB_BUF_CHROMA_SIZE, 0, 0xFFFFFFFF)                                 \
  Y(MCIF_WB_WARM_UP_CNTL, MCIF_WB_PITCH_SIZE_WARMUP, 0, 0x0000FFFF)                                  \
  Y(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_CLIENT_ARBITRATION_SLICE, 0, 0x00000003)                    \
  Y(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_TIME_PER_PIXEL, 16, 0xFFFF0000)                             \
  Y(MCIF_WB_SCLK_CHANGE, MCIF_WB_CLI_WATERMARK_MASK, 0, 0x00000003)                                  \
  Y(MCIF_WB_SCLK_CHANGE, WM_CHANGE_ACK_FORCE_ON, 4, 0x00000010)                                      \
  Y(MCIF_WB_WATERMARK, MCIF_WB_CLI_WATERMARK, 0, 0xFFFFFFFF)                                         \
  Y(MCIF_WB_NB_PSTATE_CONTROL, NB_PSTATE_CHANGE_WATERMARK_MASK, 0, 0x00000003)                       \
  Y(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, NB_PSTATE_CHANGE_REFRESH_WATERMARK, 0, 0xFFFFFFFF)          \
  Y(MULTI_LEVEL_QOS_CTRL, MAX_SCALED_TIME_TO_URGENT, 0, 0x03FFFFFF)

// --- constants generated from the lists ----------------------------------------------------------
#define ORV_DCN20_WB_REL(prefix, reg, off) inline constexpr uint32_t prefix##_##reg = (off);
// The lists call their row macro with two arguments only, so this wrapper supplies the third, the
// name prefix. The prefix keeps the short register names apart from the field constants and from
// the names of other blocks: WB_ENABLE becomes DWB_WB_ENABLE with value 0x00.
#define ORV_DCN20_DWB_REL(reg, off) ORV_DCN20_WB_REL(DWB, reg, off)
// The prefix is put in front of the whole register name, even where that already begins with MCIF.
// The pitch register therefore becomes MCIF_MCIF_WB_BUF_PITCH (0x02), while MULTI_LEVEL_QOS_CTRL,
// which lacks the block name, becomes MCIF_MULTI_LEVEL_QOS_CTRL (0x23). Use these exact spellings
// in code that refers to the constants, as the assertions below do.
#define ORV_DCN20_MCIF_REL(reg, off) ORV_DCN20_WB_REL(MCIF, reg, off)
// Here the rows become real constants, one for each register, holding the offset inside the block
// and not an address. The helper macros must be defined before this point and may be removed only
// after both lists have been expanded, since a macro body is looked up where it is used. A
// register name listed twice in one list would define the same constant twice and stop the build,
// which guards against copied rows. A repeated offset under a new name is not caught.
ORV_DCN20_DWB_REGS(ORV_DCN20_DWB_REL)
ORV_DCN20_MCIF_WB_REGS(ORV_DCN20_MCIF_REL)
#undef ORV_DCN20_DWB_REL
#undef ORV_DCN20_MCIF_REL
#undef ORV_DCN20_WB_REL

#define ORV_DCN20_WB_FIELD(reg, field, shift, mask)            \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN20_DWB_FIELDS(ORV_DCN20_WB_FIELD)
ORV_DCN20_MCIF_WB_FIELDS(ORV_DCN20_WB_FIELD)
#undef ORV_DCN20_WB_FIELD

constexpr uint32_t dwb_reg(uint32_t seg2, uint32_t inst, uint32_t rel) { return seg2 + DWB_BASE + inst * DWB_STRIDE + rel; }
// Works like dwb_reg just above, but for the memory interface half of an instance. The relative
// offset must come from a constant with the MCIF prefix: all parameters are plain uint32_t, so the
// compiler accepts a DWB offset here too and the result then names an unrelated register. Being
// constexpr, it can also fill constant tables.
constexpr uint32_t mcif_wb_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  // No argument is checked. For the watermark register (0x20) of instance 0 the sum is seg2 +
  // 0x38A0. The instance must stay below MCIF_WB_COUNT; instance 1 would give seg2 + 0x39A0, which
  // is beyond the 0x3900 limit asserted below.
  return seg2 + MCIF_WB_BASE + inst * MCIF_WB_STRIDE + rel;
}

// Past the AUX channels (0x3600 + 6 x 0x10) and before the next IP's
// registers (the data fabric at absolute 0x7000 on the NV base tables).
static_assert(DWB_BASE >= 0x3700);
// Holds with equality today: 0x3800 + 0x80 is exactly 0x3880, so the DWB half has no spare room.
// The highest DWB offset in the list is 0x17, far inside the window. The check compares the bases
// alone, so a new DWB row has to be kept below 0x80 by hand.
static_assert(DWB_BASE + 0x80 <= MCIF_WB_BASE);
// Checks the last MCIF_WB register: 0x3880 + 0x23 = 0x38A3. The bound 0x3900 is the DWB base plus
// one stride, where the next instance would begin. The check names the register with the highest
// offset, so a row added after it must take its place here, or the new end of the block goes
// untested.
static_assert(MCIF_WB_BASE + MCIF_MULTI_LEVEL_QOS_CTRL < 0x3900);
// Proves that the stride agrees with the list: 0x03 + 3 x 6 = 0x15. If a register were inserted
// between the buffer groups, the computed offsets for buffers 2 to 4 would point at the wrong
// registers while the named constants stayed right, and this check stops that at build time. It
// compares the luma addresses of the first and last buffer only; the registers inside a group must
// keep the same order in all four.
static_assert(MCIF_MCIF_WB_BUF_4_ADDR_Y == MCIF_MCIF_WB_BUF_1_ADDR_Y + 3 * MCIF_WB_BUF_STRIDE);

}  // namespace orv::regs::dcn20

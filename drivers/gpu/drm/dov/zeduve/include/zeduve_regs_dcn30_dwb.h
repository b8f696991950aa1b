// Registers of the DCN 3.0 display writeback, shared by the driver and the
// machine model: the writeback block (DWB: capture, crop, colour stage
// with HDR multiplier, gamut remap and output gamma, output
// denormalisation) and the writeback memory interface of the MMHUBBUB
// (MCIF_WB: buffer manager, buffer addresses, arbitration, watermarks,
// warm-up).
//
// Both sit in segment 2 of the display engine's base-table row (DCE_HWIP),
// after the place of the DCN 2.0 writeback: DWB k at relative
// 0x3900 + 0x100 k, MCIF_WB k at 0x3A00 + 0x100 k (one of each on DCN
// 3.0, 3.02 and 3.03).  Each list row is X(register, relative offset) or
// Y(register, field, shift, mask).
//
// The MCIF_WB lists come in two parts: the roles the DCN 2.0 memory
// interface also has (same names, DCN 3.0 offsets and field places; the
// DCN 2.0 operations that DCN 3.0 reuses run on them) and the roles only
// DCN 3.0 has.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn30 {

// Turns lists of register and field rows into compile-time constants, and gives two helpers that
// turn a block instance and a relative offset into a full register offset. A list is a macro that
// takes another macro and applies it to its rows, so an includer can run the same rows through a
// macro of its own. Here the register rows become DWB30_ and MCIF30_ offsets, and the field rows
// become WB30_ shift and mask pairs. A caller adds the segment-2 base through dwb_reg or
// mcif_wb_reg and places values with the shift and mask. The static_asserts at the end use the
// generated constants, so they must stay below the expansions.
inline constexpr uint32_t DWB_BASE = 0x3900, DWB_STRIDE = 0x100, DWB_COUNT = 1;
// The memory interface starts exactly one DWB_STRIDE after DWB_BASE. A DWB instance 1 would
// therefore be computed as 0x3900 + 0x100 = 0x3A00, which is MCIF_WB 0. Raising DWB_COUNT means
// moving one of the two blocks first.
inline constexpr uint32_t MCIF_WB_BASE = 0x3A00, MCIF_WB_STRIDE = 0x100, MCIF_WB_COUNT = 1;
// Only the first and last region registers have names, so the others are reached by arithmetic:
// region r is in register REGION_0_1 + r / 2. Region 5 of RAM A is at 0x2C + 2 = 0x2E, and being
// odd it uses the upper fields, at shifts 16 and 28.
inline constexpr uint32_t DWB_OGAM_REGIONS = 34;        // two per region register
// These repeat the literal bases handed to the curve-memory macro in the register list, so a
// change must be made in both places; a static_assert below compares them. Since both memories
// expand from one macro, a RAM A offset plus 0x20 is the same register in RAM B.
inline constexpr uint32_t DWB_OGAM_RAMA_BASE = 0x20, DWB_OGAM_RAMB_BASE = 0x40;

// One output-gamma curve memory: corner registers per channel, then the
// region registers (regions 2n and 2n + 1 in register n).
#define ORV_DCN30_DWB_OGAM_RAM_REGS(X, RAM, b)                          \
  X(DWB_OGAM_##RAM##_START_CNTL_B, (b) + 0x00)                          \
  X(DWB_OGAM_##RAM##_START_CNTL_G, (b) + 0x01)                          \
  X(DWB_OGAM_##RAM##_START_CNTL_R, (b) + 0x02)                          \
  X(DWB_OGAM_##RAM##_START_SLOPE_CNTL_B, (b) + 0x03)                    \
  X(DWB_OGAM_##RAM##_START_SLOPE_CNTL_G, (b) + 0x04)                    \
  X(DWB_OGAM_##RAM##_START_SLOPE_CNTL_R, (b) + 0x05)                    \
  X(DWB_OGAM_##RAM##_END_CNTL1_B, (b) + 0x06)                           \
  X(DWB_OGAM_##RAM##_END_CNTL2_B, (b) + 0x07)                           \
  X(DWB_OGAM_##RAM##_END_CNTL1_G, (b) + 0x08)                           \
  X(DWB_OGAM_##RAM##_END_CNTL2_G, (b) + 0x09)                           \
  X(DWB_OGAM_##RAM##_END_CNTL1_R, (b) + 0x0A)                           \
  X(DWB_OGAM_##RAM##_END_CNTL2_R, (b) + 0x0B)                           \
  X(DWB_OGAM_##RAM##_REGION_0_1, (b) + 0x0C)                            \
  X(DWB_OGAM_##RAM##_REGION_32_33, (b) + 0x0C + 16)

// --- DWB, per instance -------------------------------------------------------------------------
#define ORV_DCN30_DWB_REGS(X)                       \
  X(DWB_ENABLE_CLK_CTRL, 0x00)                      \
  X(DWB_CAPTURE_CTRL, 0x01)                         \
  X(DWB_CAPTURE_CTRL2, 0x02)                        \
  X(DWB_CROP_START, 0x03)                           \
  X(DWB_CROP_SIZE, 0x04)                            \
  X(DWB_SOURCE_SIZE, 0x05)                          \
  X(DWB_UPDATE_CTRL, 0x06)                          \
  X(DWB_OUT_CTRL, 0x07)                             \
  X(DWB_HOST_READ_CONTROL, 0x08)                    \
  X(DWB_HDR_MULT_COEF, 0x09)                        \
  X(DWB_GAMUT_REMAP_MODE, 0x0A)                     \
  X(DWB_GAMUT_REMAP_COEF_FORMAT, 0x0B)              \
  X(DWB_GAMUT_REMAPA_C11_C12, 0x0C)                 \
  X(DWB_GAMUT_REMAPA_C33_C34, 0x11)                 \
  X(DWB_GAMUT_REMAPB_C11_C12, 0x12)                 \
  X(DWB_GAMUT_REMAPB_C33_C34, 0x17)                 \
  X(DWB_OGAM_CONTROL, 0x18)                         \
  X(DWB_OGAM_LUT_CONTROL, 0x19)                     \
  X(DWB_OGAM_LUT_INDEX, 0x1A)                       \
  X(DWB_OGAM_LUT_DATA, 0x1B)                        \
  ORV_DCN30_DWB_OGAM_RAM_REGS(X, RAMA, 0x20) \
  ORV_DCN30_DWB_OGAM_RAM_REGS(X, RAMB, 0x40)

// The curve fields are named once, on RAM A's registers; RAM B's and the
// green and red channels' registers hold them at the same places.  A
// coefficient register holds two s2.13 coefficients.
#define ORV_DCN30_DWB_FIELDS(Y)                                                              \
  Y(DWB_ENABLE_CLK_CTRL, DWB_ENABLE, 0, 0x00000001)                                          \
  Y(DWB_CAPTURE_CTRL, DWB_CAPTURE_EN, 0, 0x00000001)                                         \
  Y(DWB_CAPTURE_CTRL, DWB_CAPTURE_MODE, 4, 0x00000030)                                       \
  Y(DWB_CAPTURE_CTRL, DWB_CROP_EN, 8, 0x00000100)                                            \
  Y(DWB_CAPTURE_CTRL, DWB_STEREO_EYE_SELECT, 12, 0x00003000)                                 \
  Y(DWB_CAPTURE_CTRL, DWB_STEREO_POLARITY, 16, 0x00010000)                                   \
  Y(DWB_CAPTURE_CTRL, DWB_NEW_CONTENT, 20, 0x00100000)                                       \
  Y(DWB_CAPTURE_CTRL2, DWB_CAPTURE_START_DELAY, 0, 0x00000FFF)                               \
  Y(DWB_CROP_START, DWB_CROP_X_START, 0, 0x00001FFF)                                         \
  Y(DWB_CROP_START, DWB_CROP_Y_START, 16, 0x1FFF0000)                                        \
  Y(DWB_CROP_SIZE, DWB_CROP_WIDTH, 0, 0x00000FFF)                                            \
  Y(DWB_CROP_SIZE, DWB_CROP_HEIGHT, 16, 0x0FFF0000)                                          \
  Y(DWB_SOURCE_SIZE, DWB_SOURCE_WIDTH, 0, 0x00007FFF)                                        \
  Y(DWB_SOURCE_SIZE, DWB_SOURCE_HEIGHT, 16, 0x7FFF0000)                                      \
  Y(DWB_UPDATE_CTRL, DWB_UPDATE_LOCK, 0, 0x00000001)                                         \
  Y(DWB_OUT_CTRL, DWB_OUT_FORMAT, 0, 0x00000003)                                             \
  Y(DWB_OUT_CTRL, DWB_OUT_DENORM, 4, 0x00000030)                                             \
  Y(DWB_OUT_CTRL, DWB_OUT_MAX, 8, 0x0003FF00)                                                \
  Y(DWB_OUT_CTRL, DWB_OUT_MIN, 20, 0x3FF00000)                                               \
  Y(DWB_HOST_READ_CONTROL, DWB_HOST_READ_RATE, 0, 0x000000FF)                                \
  Y(DWB_HDR_MULT_COEF, DWB_HDR_MULT_COEF, 0, 0x0007FFFF)                                     \
  Y(DWB_GAMUT_REMAP_MODE, DWB_GAMUT_REMAP_MODE, 0, 0x00000003)                               \
  Y(DWB_GAMUT_REMAP_MODE, DWB_GAMUT_REMAP_MODE_CURRENT, 24, 0x03000000)                      \
  Y(DWB_GAMUT_REMAP_COEF_FORMAT, DWB_GAMUT_REMAP_COEF_FORMAT, 0, 0x00000001)                 \
  Y(DWB_GAMUT_REMAPA_C11_C12, DWB_GAMUT_REMAP_C11, 0, 0x0000FFFF)                            \
  Y(DWB_GAMUT_REMAPA_C11_C12, DWB_GAMUT_REMAP_C12, 16, 0xFFFF0000)                           \
  Y(DWB_OGAM_CONTROL, DWB_OGAM_MODE, 0, 0x00000003)                                          \
  Y(DWB_OGAM_CONTROL, DWB_OGAM_SELECT, 4, 0x00000010)                                        \
  Y(DWB_OGAM_CONTROL, DWB_OGAM_MODE_CURRENT, 8, 0x00000300)                                  \
  Y(DWB_OGAM_CONTROL, DWB_OGAM_SELECT_CURRENT, 12, 0x00001000)                               \
  Y(DWB_OGAM_LUT_CONTROL, DWB_OGAM_LUT_WRITE_COLOR_MASK, 0, 0x00000007)                      \
  Y(DWB_OGAM_LUT_CONTROL, DWB_OGAM_LUT_HOST_SEL, 4, 0x00000010)                              \
  Y(DWB_OGAM_LUT_INDEX, DWB_OGAM_LUT_INDEX, 0, 0x000001FF)                                   \
  Y(DWB_OGAM_LUT_DATA, DWB_OGAM_LUT_DATA, 0, 0x0003FFFF)                                     \
  Y(DWB_OGAM_RAMA_START_CNTL_B, DWB_OGAM_RAMA_EXP_REGION_START_B, 0, 0x0003FFFF)             \
  Y(DWB_OGAM_RAMA_START_CNTL_B, DWB_OGAM_RAMA_EXP_REGION_START_SEGMENT_B, 20, 0x07F00000)    \
  Y(DWB_OGAM_RAMA_START_SLOPE_CNTL_B, DWB_OGAM_RAMA_EXP_REGION_START_SLOPE_B, 0, 0x0003FFFF) \
  Y(DWB_OGAM_RAMA_END_CNTL1_B, DWB_OGAM_RAMA_EXP_REGION_END_BASE_B, 0, 0x0003FFFF)          \
  Y(DWB_OGAM_RAMA_END_CNTL2_B, DWB_OGAM_RAMA_EXP_REGION_END_B, 0, 0x0000FFFF)               \
  Y(DWB_OGAM_RAMA_END_CNTL2_B, DWB_OGAM_RAMA_EXP_REGION_END_SLOPE_B, 16, 0xFFFF0000)        \
  Y(DWB_OGAM_RAMA_REGION_0_1, DWB_OGAM_RAMA_EXP_REGION0_LUT_OFFSET, 0, 0x000001FF)          \
  Y(DWB_OGAM_RAMA_REGION_0_1, DWB_OGAM_RAMA_EXP_REGION0_NUM_SEGMENTS, 12, 0x00007000)       \
  Y(DWB_OGAM_RAMA_REGION_0_1, DWB_OGAM_RAMA_EXP_REGION1_LUT_OFFSET, 16, 0x01FF0000)         \
  Y(DWB_OGAM_RAMA_REGION_0_1, DWB_OGAM_RAMA_EXP_REGION1_NUM_SEGMENTS, 28, 0x70000000)

// --- MCIF_WB, per instance ---------------------------------------------------------------------
// Buffers 1 to 4 each have four registers (luma address and its high
// part, then chroma), 4 apart.
#define ORV_DCN30_MCIF_WB_BUF_REGS(X, n)                   \
  X(MCIF_WB_BUF_##n##_ADDR_Y, 0x03 + 4 * ((n) - 1))        \
  X(MCIF_WB_BUF_##n##_ADDR_Y_HIGH, 0x04 + 4 * ((n) - 1))   \
  X(MCIF_WB_BUF_##n##_ADDR_C, 0x05 + 4 * ((n) - 1))        \
  X(MCIF_WB_BUF_##n##_ADDR_C_HIGH, 0x06 + 4 * ((n) - 1))

// The rows cover 0x00 to 0x18 without a gap. Buffer n takes 0x03 + 4 * (n - 1) and the three
// offsets after it, so buffer 4 ends at 0x12, just before the luma size at 0x13; a fifth buffer
// would run into the size registers. The buffer number is pasted into the register name as well as
// used in the sum, so it must be a plain digit and not an expression.
#define ORV_DCN30_MCIF_WB_REGS20(X)              \
  X(MCIF_WB_BUFMGR_SW_CONTROL, 0x00)             \
  X(MCIF_WB_BUFMGR_VCE_CONTROL, 0x01)            \
  X(MCIF_WB_BUF_PITCH, 0x02)                     \
  ORV_DCN30_MCIF_WB_BUF_REGS(X, 1)               \
  ORV_DCN30_MCIF_WB_BUF_REGS(X, 2)               \
  ORV_DCN30_MCIF_WB_BUF_REGS(X, 3)               \
  ORV_DCN30_MCIF_WB_BUF_REGS(X, 4)               \
  X(MCIF_WB_BUF_LUMA_SIZE, 0x13)                 \
  X(MCIF_WB_BUF_CHROMA_SIZE, 0x14)               \
  X(MCIF_WB_ARBITRATION_CONTROL, 0x15)           \
  X(MCIF_WB_WATERMARK, 0x16)                     \
  X(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, 0x17)   \
  X(MULTI_LEVEL_QOS_CTRL, 0x18)

// These offsets continue from 0x19, straight after the first list, and end at 0x1D. Both lists
// expand under the same MCIF30 prefix, so a register belongs in just one of them: a name in both
// would define its constant twice and stop the build. An offset used twice under different names
// would compile without complaint.
#define ORV_DCN30_MCIF_WB_REGS30(X)              \
  X(MCIF_WB_DRAM_SPEED_CHANGE_DURATION, 0x19)    \
  X(MMHUBBUB_WARMUP_BASE_ADDR_HIGH, 0x1A)        \
  X(MMHUBBUB_WARMUP_BASE_ADDR_LOW, 0x1B)         \
  X(MMHUBBUB_WARMUP_ADDR_REGION, 0x1C)           \
  X(MMHUBBUB_WARMUP_CONTROL_STATUS, 0x1D)

// The watermark set selects sit beside their values in DCN 3.0.
#define ORV_DCN30_MCIF_WB_FIELDS20(Y)                                                              \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_ENABLE, 0, 0x00000001)                               \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_LOCK, 8, 0x00000F00)                              \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_INT_EN, 16, 0x00010000)                           \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_SLICE_INT_EN, 17, 0x00020000)                     \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUFMGR_SW_OVERRUN_INT_EN, 18, 0x00040000)                   \
  Y(MCIF_WB_BUFMGR_SW_CONTROL, MCIF_WB_BUF_ADDR_FENCE_EN, 24, 0x01000000)                          \
  Y(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_VCE_INT_EN, 0, 0x00000001)                          \
  Y(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_VCE_SLICE_INT_EN, 1, 0x00000002)                    \
  Y(MCIF_WB_BUFMGR_VCE_CONTROL, MCIF_WB_BUFMGR_SLICE_SIZE, 16, 0x1FFF0000)                         \
  Y(MCIF_WB_BUF_PITCH, MCIF_WB_BUF_LUMA_PITCH, 8, 0x0000FF00)                                      \
  Y(MCIF_WB_BUF_PITCH, MCIF_WB_BUF_CHROMA_PITCH, 24, 0xFF000000)                                   \
  Y(MCIF_WB_BUF_1_ADDR_Y, MCIF_WB_BUF_ADDR_Y, 0, 0xFFFFFFFF)                                       \
  Y(MCIF_WB_BUF_1_ADDR_Y_HIGH, MCIF_WB_BUF_ADDR_Y_HIGH, 0, 0x000000FF)                             \
  Y(MCIF_WB_BUF_1_ADDR_C, MCIF_WB_BUF_ADDR_C, 0, 0xFFFFFFFF)                                       \
  Y(MCIF_WB_BUF_1_ADDR_C_HIGH, MCIF_WB_BUF_ADDR_C_HIGH, 0, 0x000000FF)                             \
  Y(MCIF_WB_BUF_LUMA_SIZE, MCIF_WB_BUF_LUMA_SIZE, 0, 0x000FFFFF)                                   \
  Y(MCIF_WB_BUF_CHROMA_SIZE, MCIF_WB_BUF_CHROMA_SIZE, 0, 0x000FFFFF)                               \
  Y(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_CLIENT_ARBITRATION_SLICE, 0, 0x00000003)                  \
  Y(MCIF_WB_ARBITRATION_CONTROL, MCIF_WB_TIME_PER_PIXEL, 20, 0xFFF00000)                           \
  Y(MCIF_WB_WATERMARK, MCIF_WB_CLI_WATERMARK, 0, 0x001FFFFF)                                       \
  Y(MCIF_WB_WATERMARK, MCIF_WB_CLI_WATERMARK_MASK, 24, 0x07000000)                                 \
  Y(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, NB_PSTATE_CHANGE_REFRESH_WATERMARK, 0, 0x001FFFFF)        \
  Y(MCIF_WB_NB_PSTATE_LATENCY_WATERMARK, NB_PSTATE_CHANGE_WATERMARK_MASK, 24, 0x07000000)          \
  Y(MULTI_LEVEL_QOS_CTRL, MAX_SCALED_TIME_TO_URGENT, 0, 0x003FFFFF)

// Field widths differ from the buffer address registers: the warm-up base has 32 low and 11 high
// bits, a buffer address 32 low and 8 high, so the masks are not interchangeable. Enable,
// interrupt enable, status, acknowledge and address increment share one register, and a write
// meant for one of them has to account for the rest. The increment is 18 bits wide from bit 8: a
// value of 0x20 goes in as 0x2000, and anything above 0x3FFFF does not fit.
#define ORV_DCN30_MCIF_WB_FIELDS30(Y)                                                              \
  Y(MCIF_WB_DRAM_SPEED_CHANGE_DURATION, MCIF_WB_DRAM_SPEED_CHANGE_DURATION, 0, 0x0000FFFF)         \
  Y(MMHUBBUB_WARMUP_BASE_ADDR_HIGH, MMHUBBUB_WARMUP_BASE_ADDR_HIGH, 0, 0x000007FF)                 \
  Y(MMHUBBUB_WARMUP_BASE_ADDR_LOW, MMHUBBUB_WARMUP_BASE_ADDR_LOW, 0, 0xFFFFFFFF)                   \
  Y(MMHUBBUB_WARMUP_ADDR_REGION, MMHUBBUB_WARMUP_ADDR_REGION, 0, 0x07FFFFFF)                       \
  Y(MMHUBBUB_WARMUP_CONTROL_STATUS, MMHUBBUB_WARMUP_EN, 0, 0x00000001)                             \
  Y(MMHUBBUB_WARMUP_CONTROL_STATUS, MMHUBBUB_WARMUP_SW_INT_EN, 4, 0x00000010)                      \
  Y(MMHUBBUB_WARMUP_CONTROL_STATUS, MMHUBBUB_WARMUP_SW_INT_STATUS, 5, 0x00000020)                  \
  Y(MMHUBBUB_WARMUP_CONTROL_STATUS, MMHUBBUB_WARMUP_SW_INT_ACK, 6, 0x00000040)                     \
  Y(MMHUBBUB_WARMUP_CONTROL_STATUS, MMHUBBUB_WARMUP_INC_ADDR, 8, 0x03FFFF00)

// --- constants generated from the lists ----------------------------------------------------------
#define ORV_DCN30_WB_REL(prefix, reg, off) inline constexpr uint32_t prefix##_##reg = (off);
// The lists call their macro with two arguments, while the generator needs three, so this adapter
// supplies the prefix. X(DWB_CROP_SIZE, 0x04) becomes DWB30_DWB_CROP_SIZE = 0x04. The register
// name passes through one more macro level before it is pasted, so a macro with the same name
// defined earlier would be expanded and change the constant's name.
#define ORV_DCN30_DWB_REL(reg, off) ORV_DCN30_WB_REL(DWB30, reg, off)
// The prefix tells the two blocks apart, as their relative offsets overlap: 0x18 is
// DWB_OGAM_CONTROL in one and MULTI_LEVEL_QOS_CTRL in the other. Both are plain uint32_t, so the
// compiler cannot notice an MCIF30_ offset passed to dwb_reg.
#define ORV_DCN30_MCIF_REL(reg, off) ORV_DCN30_WB_REL(MCIF30, reg, off)
// The adapters and the generator must still be defined where the lists are expanded, which is why
// the #undef lines come afterwards. The lists themselves stay defined for includers. Nested rows
// work out in the same pass: the last RAM B region register becomes 0x40 + 0x0C + 16 = 0x5C.
ORV_DCN30_DWB_REGS(ORV_DCN30_DWB_REL)
ORV_DCN30_MCIF_WB_REGS20(ORV_DCN30_MCIF_REL)
ORV_DCN30_MCIF_WB_REGS30(ORV_DCN30_MCIF_REL)
#undef ORV_DCN30_DWB_REL
#undef ORV_DCN30_MCIF_REL
#undef ORV_DCN30_WB_REL

#define ORV_DCN30_WB_FIELD(reg, field, shift, mask)                  \
  inline constexpr uint32_t WB30_##reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t WB30_##reg##__##field##_MASK = (mask);
ORV_DCN30_DWB_FIELDS(ORV_DCN30_WB_FIELD)
ORV_DCN30_MCIF_WB_FIELDS20(ORV_DCN30_WB_FIELD)
ORV_DCN30_MCIF_WB_FIELDS30(ORV_DCN30_WB_FIELD)
#undef ORV_DCN30_WB_FIELD

constexpr uint32_t dwb_reg(uint32_t seg2, uint32_t inst, uint32_t rel) { return seg2 + DWB_BASE + inst * DWB_STRIDE + rel; }
// Takes an MCIF30_ offset. Neither inst nor rel is checked, so the caller keeps inst below
// MCIF_WB_COUNT and rel inside the block.
constexpr uint32_t mcif_wb_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  // With seg2 = 0x34C0, instance 0 and the arbitration register at 0x15, this gives 0x34C0 +
  // 0x3A00 + 0x15 = 0x6ED5. Offsets count 32-bit registers, not bytes: the low and high address
  // halves are 1 apart, so byte addressing needs a factor of 4.
  return seg2 + MCIF_WB_BASE + inst * MCIF_WB_STRIDE + rel;
}

// Past the DCN 2.0 writeback's place (0x3800-0x38FF) and below the data
// fabric (absolute 0x7000, segment-2 relative 0x3B40, on the NV base
// tables); the curve memories fit the block and the coefficient sets hold
// six registers each.
static_assert(DWB_BASE >= 0x3900 && MCIF_WB_BASE + 0x80 <= 0x3B40);
// RAM B's last region register, 0x5C, is the highest offset in the DWB list, so testing it alone
// covers the block. A register added above it needs this check moved to the new end.
static_assert(DWB30_DWB_OGAM_RAMB_REGION_32_33 < MCIF_WB_BASE - DWB_BASE);
// Code may step from either the named base or the generated first register, so the two have to
// agree.
static_assert(DWB30_DWB_OGAM_RAMA_START_CNTL_B == DWB_OGAM_RAMA_BASE && DWB30_DWB_OGAM_RAMB_START_CNTL_B == DWB_OGAM_RAMB_BASE);
// The comparison is strict because both offsets are in use: RAM A ends at 0x3C and RAM B begins at
// 0x40.
static_assert(DWB30_DWB_OGAM_RAMA_REGION_32_33 < DWB_OGAM_RAMB_BASE);
// Twelve coefficients, two per register, fill six registers, and only the first and last are
// named. With row and column counted from 0, a coefficient is in register (4 * row + column) / 2,
// so C33 is in (8 + 2) / 2 = 5. In s2.13, 1.0 is 0x2000.
static_assert(DWB30_DWB_GAMUT_REMAPA_C33_C34 - DWB30_DWB_GAMUT_REMAPA_C11_C12 == 5);
// Set B follows set A directly, at 0x12 to 0x17, and DWB_OGAM_CONTROL comes next at 0x18, so
// neither set has room to grow.
static_assert(DWB30_DWB_GAMUT_REMAPB_C33_C34 - DWB30_DWB_GAMUT_REMAPB_C11_C12 == 5);
// Both ends count, hence the + 1: 0x3C - 0x2C + 1 = 17 registers for 34 regions. Changing
// DWB_OGAM_REGIONS means changing the + 16 in the curve-memory macro too.
static_assert(DWB30_DWB_OGAM_RAMA_REGION_32_33 - DWB30_DWB_OGAM_RAMA_REGION_0_1 + 1 == DWB_OGAM_REGIONS / 2);

}  // namespace orv::regs::dcn30

// Registers of the DCN 2.0 DSC encoders, shared by the driver and the
// machine model: the block's top and debug controls, its input interface
// (DSCCIF), the compression core (DSCC) with the picture parameter set it
// encodes with, and the forward path from an OPP pipe (DSCRM).
//
// The encoders sit in segment 2 of the display engine's base-table row at
// relative 0x2C00 + 0x40 k (k = 0 to 5), a range no other DCN 2.0 block uses
// (the DMCUB ends at 0x2BFF, the encoders start at 0x3000).  Each list row
// is X(register, relative offset) or Y(register, field, shift, mask); the
// lists generate the constants here and the driver's register records, so
// driver and model cannot disagree on a number.  A field name is unique in
// the block, so the input interface's picture size and bit depth carry a
// DSCCIF_ prefix beside the PPS fields of the same meaning.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn20 {

// Describes the encoder registers once, as two macro lists, and expands them into offset, shift
// and mask constants. Another user can expand the same lists with a macro of its own, which is why
// they stay defined at the end while the local generator macros are removed. dsc_reg then forms
// the full address from the segment base, the encoder and the generated offset. Unlike the helpers
// for the pixel blocks, it adds the segment base itself, so the caller must not add it again:
// encoder 3's first PPS register is seg2 + 0x2C00 + 0xC0 + 0x07 = seg2 + 0x2CC7. The assertions
// guard the window and the PPS order.
inline constexpr uint32_t DSC_BASE = 0x2C00, DSC_STRIDE = 0x40, DSC_COUNT = 6;

// X is the name of a macro that is applied to each row, so a new register needs only a row here,
// with a backslash on every row but the last. Offsets are relative to one encoder and count
// registers. PPS configuration n is at 0x07 + n, which puts number 22 at 0x1D; keep that run
// unbroken, because an assertion below depends on it. The forward control stands apart at 0x20,
// after two offsets that no row uses.
#define ORV_DCN20_DSC_REGS(X)            \
  X(DSC_TOP_CONTROL, 0x00)               \
  X(DSC_DEBUG_CONTROL, 0x01)             \
  X(DSCCIF_CONFIG0, 0x02)                \
  X(DSCCIF_CONFIG1, 0x03)                \
  X(DSCC_CONFIG0, 0x04)                  \
  X(DSCC_CONFIG1, 0x05)                  \
  X(DSCC_INTERRUPT_CONTROL_STATUS, 0x06) \
  X(DSCC_PPS_CONFIG0, 0x07)              \
  X(DSCC_PPS_CONFIG1, 0x08)              \
  X(DSCC_PPS_CONFIG2, 0x09)              \
  X(DSCC_PPS_CONFIG3, 0x0A)              \
  X(DSCC_PPS_CONFIG4, 0x0B)              \
  X(DSCC_PPS_CONFIG5, 0x0C)              \
  X(DSCC_PPS_CONFIG6, 0x0D)              \
  X(DSCC_PPS_CONFIG7, 0x0E)              \
  X(DSCC_PPS_CONFIG8, 0x0F)              \
  X(DSCC_PPS_CONFIG9, 0x10)              \
  X(DSCC_PPS_CONFIG10, 0x11)             \
  X(DSCC_PPS_CONFIG11, 0x12)             \
  X(DSCC_PPS_CONFIG12, 0x13)             \
  X(DSCC_PPS_CONFIG13, 0x14)             \
  X(DSCC_PPS_CONFIG14, 0x15)             \
  X(DSCC_PPS_CONFIG15, 0x16)             \
  X(DSCC_PPS_CONFIG16, 0x17)             \
  X(DSCC_PPS_CONFIG17, 0x18)             \
  X(DSCC_PPS_CONFIG18, 0x19)             \
  X(DSCC_PPS_CONFIG19, 0x1A)             \
  X(DSCC_PPS_CONFIG20, 0x1B)             \
  X(DSCC_PPS_CONFIG21, 0x1C)             \
  X(DSCC_PPS_CONFIG22, 0x1D)             \
  X(DSCRM_DSC_FORWARD_CONFIG, 0x20)

// Two rate-control ranges per register from PPS configuration 16 on: the
// even range in the low half, the odd one in the high half.
#define ORV_DCN20_DSC_RANGE_PAIR(Y, reg, lo, hi)                     \
  Y(reg, RANGE_MIN_QP##lo, 0, 0x0000001F)                            \
  Y(reg, RANGE_MAX_QP##lo, 5, 0x000003E0)                            \
  Y(reg, RANGE_BPG_OFFSET##lo, 10, 0x0000FC00)                       \
  Y(reg, RANGE_MIN_QP##hi, 16, 0x001F0000)                           \
  Y(reg, RANGE_MAX_QP##hi, 21, 0x03E00000)                           \
  Y(reg, RANGE_BPG_OFFSET##hi, 26, 0xFC000000)

// Shift and mask are written separately, so a change to one needs the other. Buffer threshold t is
// in configuration 12 + t / 4 at bit 8 (t % 4): threshold 9 is in 14 at bit 8. Range 0 shares
// configuration 15 with the last two thresholds. Range r from 1 on is in 16 + (r - 1) / 2, with
// range 1 in the low half and 2 in the high half, so range 14 is the high half of 22. The offsets
// are 6-bit two's complement: -12 is 0x34, which at bit 10 becomes 0xD000, and must be masked
// before it is merged.
#define ORV_DCN20_DSC_FIELDS(Y)                                                                    \
  Y(DSC_TOP_CONTROL, DSC_CLOCK_EN, 0, 0x00000001)                                                  \
  Y(DSC_DEBUG_CONTROL, DSC_DBG_EN, 0, 0x00000001)                                                  \
  Y(DSCCIF_CONFIG0, INPUT_INTERFACE_UNDERFLOW_RECOVERY_EN, 0, 0x00000001)                          \
  Y(DSCCIF_CONFIG0, INPUT_INTERFACE_UNDERFLOW_OCCURRED_INT_EN, 1, 0x00000002)                      \
  Y(DSCCIF_CONFIG0, INPUT_INTERFACE_UNDERFLOW_OCCURRED_STATUS, 2, 0x00000004)                      \
  Y(DSCCIF_CONFIG0, INPUT_PIXEL_FORMAT, 4, 0x00000070)                                             \
  Y(DSCCIF_CONFIG0, DSCCIF_BITS_PER_COMPONENT, 8, 0x00000F00)                                      \
  Y(DSCCIF_CONFIG1, DSCCIF_PIC_WIDTH, 0, 0x0000FFFF)                                               \
  Y(DSCCIF_CONFIG1, DSCCIF_PIC_HEIGHT, 16, 0xFFFF0000)                                             \
  Y(DSCC_CONFIG0, ICH_RESET_AT_END_OF_LINE, 0, 0x0000000F)                                         \
  Y(DSCC_CONFIG0, NUMBER_OF_SLICES_PER_LINE, 4, 0x000000F0)                                        \
  Y(DSCC_CONFIG0, ALTERNATE_ICH_ENCODING_EN, 8, 0x00000100)                                        \
  Y(DSCC_CONFIG0, NUMBER_OF_SLICES_IN_VERTICAL_DIRECTION, 16, 0xFFFF0000)                          \
  Y(DSCC_CONFIG1, DSCC_RATE_CONTROL_BUFFER_MODEL_SIZE, 0, 0x0003FFFF)                              \
  Y(DSCC_INTERRUPT_CONTROL_STATUS, DSCC_RATE_CONTROL_BUFFER_MODEL0_OVERFLOW_OCCURRED_INT_EN, 0,    \
    0x00000001)                                                                                    \
  Y(DSCC_INTERRUPT_CONTROL_STATUS, DSCC_RATE_CONTROL_BUFFER_MODEL1_OVERFLOW_OCCURRED_INT_EN, 1,    \
    0x00000002)                                                                                    \
  Y(DSCC_INTERRUPT_CONTROL_STATUS, DSCC_RATE_CONTROL_BUFFER_MODEL2_OVERFLOW_OCCURRED_INT_EN, 2,    \
    0x00000004)                                                                                    \
  Y(DSCC_INTERRUPT_CONTROL_STATUS, DSCC_RATE_CONTROL_BUFFER_MODEL3_OVERFLOW_OCCURRED_INT_EN, 3,    \
    0x00000008)                                                                                    \
  Y(DSCC_PPS_CONFIG0, DSC_VERSION_MINOR, 0, 0x0000000F)                                            \
  Y(DSCC_PPS_CONFIG0, LINEBUF_DEPTH, 8, 0x00000F00)                                                \
  Y(DSCC_PPS_CONFIG0, BITS_PER_COMPONENT, 12, 0x0000F000)                                          \
  Y(DSCC_PPS_CONFIG1, BITS_PER_PIXEL, 0, 0x000003FF)                                               \
  Y(DSCC_PPS_CONFIG1, SIMPLE_422, 10, 0x00000400)                                                  \
  Y(DSCC_PPS_CONFIG1, CONVERT_RGB, 11, 0x00000800)                                                 \
  Y(DSCC_PPS_CONFIG1, BLOCK_PRED_ENABLE, 12, 0x00001000)                                           \
  Y(DSCC_PPS_CONFIG1, NATIVE_422, 13, 0x00002000)                                                  \
  Y(DSCC_PPS_CONFIG1, NATIVE_420, 14, 0x00004000)                                                  \
  Y(DSCC_PPS_CONFIG1, CHUNK_SIZE, 16, 0xFFFF0000)                                                  \
  Y(DSCC_PPS_CONFIG2, PIC_WIDTH, 0, 0x0000FFFF)                                                    \
  Y(DSCC_PPS_CONFIG2, PIC_HEIGHT, 16, 0xFFFF0000)                                                  \
  Y(DSCC_PPS_CONFIG3, SLICE_WIDTH, 0, 0x0000FFFF)                                                  \
  Y(DSCC_PPS_CONFIG3, SLICE_HEIGHT, 16, 0xFFFF0000)                                                \
  Y(DSCC_PPS_CONFIG4, INITIAL_XMIT_DELAY, 0, 0x000003FF)                                           \
  Y(DSCC_PPS_CONFIG5, INITIAL_SCALE_VALUE, 0, 0x0000003F)                                          \
  Y(DSCC_PPS_CONFIG5, SCALE_INCREMENT_INTERVAL, 16, 0xFFFF0000)                                    \
  Y(DSCC_PPS_CONFIG6, SCALE_DECREMENT_INTERVAL, 0, 0x00000FFF)                                     \
  Y(DSCC_PPS_CONFIG6, FIRST_LINE_BPG_OFFSET, 16, 0x001F0000)                                       \
  Y(DSCC_PPS_CONFIG6, SECOND_LINE_BPG_OFFSET, 24, 0x1F000000)                                      \
  Y(DSCC_PPS_CONFIG7, NFL_BPG_OFFSET, 0, 0x0000FFFF)                                               \
  Y(DSCC_PPS_CONFIG7, SLICE_BPG_OFFSET, 16, 0xFFFF0000)                                            \
  Y(DSCC_PPS_CONFIG8, NSL_BPG_OFFSET, 0, 0x0000FFFF)                                               \
  Y(DSCC_PPS_CONFIG8, SECOND_LINE_OFFSET_ADJ, 16, 0xFFFF0000)                                      \
  Y(DSCC_PPS_CONFIG9, INITIAL_OFFSET, 0, 0x0000FFFF)                                               \
  Y(DSCC_PPS_CONFIG9, FINAL_OFFSET, 16, 0xFFFF0000)                                                \
  Y(DSCC_PPS_CONFIG10, FLATNESS_MIN_QP, 0, 0x0000001F)                                             \
  Y(DSCC_PPS_CONFIG10, FLATNESS_MAX_QP, 8, 0x00001F00)                                             \
  Y(DSCC_PPS_CONFIG10, RC_MODEL_SIZE, 16, 0xFFFF0000)                                              \
  Y(DSCC_PPS_CONFIG11, RC_EDGE_FACTOR, 0, 0x0000000F)                                              \
  Y(DSCC_PPS_CONFIG11, RC_QUANT_INCR_LIMIT0, 8, 0x00001F00)                                        \
  Y(DSCC_PPS_CONFIG11, RC_QUANT_INCR_LIMIT1, 16, 0x001F0000)                                       \
  Y(DSCC_PPS_CONFIG11, RC_TGT_OFFSET_LO, 24, 0x0F000000)                                           \
  Y(DSCC_PPS_CONFIG11, RC_TGT_OFFSET_HI, 28, 0xF0000000)                                           \
  Y(DSCC_PPS_CONFIG12, RC_BUF_THRESH0, 0, 0x000000FF)                                              \
  Y(DSCC_PPS_CONFIG12, RC_BUF_THRESH1, 8, 0x0000FF00)                                              \
  Y(DSCC_PPS_CONFIG12, RC_BUF_THRESH2, 16, 0x00FF0000)                                             \
  Y(DSCC_PPS_CONFIG12, RC_BUF_THRESH3, 24, 0xFF000000)                                             \
  Y(DSCC_PPS_CONFIG13, RC_BUF_THRESH4, 0, 0x000000FF)                                              \
  Y(DSCC_PPS_CONFIG13, RC_BUF_THRESH5, 8, 0x0000FF00)                                              \
  Y(DSCC_PPS_CONFIG13, RC_BUF_THRESH6, 16, 0x00FF0000)                                             \
  Y(DSCC_PPS_CONFIG13, RC_BUF_THRESH7, 24, 0xFF000000)                                             \
  Y(DSCC_PPS_CONFIG14, RC_BUF_THRESH8, 0, 0x000000FF)                                              \
  Y(DSCC_PPS_CONFIG14, RC_BUF_THRESH9, 8, 0x0000FF00)                                              \
  Y(DSCC_PPS_CONFIG14, RC_BUF_THRESH10, 16, 0x00FF0000)                                            \
  Y(DSCC_PPS_CONFIG14, RC_BUF_THRESH11, 24, 0xFF000000)                                            \
  Y(DSCC_PPS_CONFIG15, RC_BUF_THRESH12, 0, 0x000000FF)                                             \
  Y(DSCC_PPS_CONFIG15, RC_BUF_THRESH13, 8, 0x0000FF00)                                             \
  Y(DSCC_PPS_CONFIG15, RANGE_MIN_QP0, 16, 0x001F0000)                                              \
  Y(DSCC_PPS_CONFIG15, RANGE_MAX_QP0, 21, 0x03E00000)                                              \
  Y(DSCC_PPS_CONFIG15, RANGE_BPG_OFFSET0, 26, 0xFC000000)                                          \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG16, 1, 2)                                             \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG17, 3, 4)                                             \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG18, 5, 6)                                             \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG19, 7, 8)                                             \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG20, 9, 10)                                            \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG21, 11, 12)                                           \
  ORV_DCN20_DSC_RANGE_PAIR(Y, DSCC_PPS_CONFIG22, 13, 14)                                           \
  Y(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_FORWARD_EN, 0, 0x00000001)                                 \
  Y(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_OPP_PIPE_SOURCE, 8, 0x00000700)

// --- constants generated from the lists ----------------------------------------------------------
#define ORV_DCN20_DSC_REL(reg, off) inline constexpr uint32_t DSC_##reg = (off);
// Each register row becomes a constant with DSC_ put before its name, so DSC_TOP_CONTROL turns
// into DSC_DSC_TOP_CONTROL and DSCC_PPS_CONFIG0 into DSC_DSCC_PPS_CONFIG0. The field expansion
// below adds no such prefix and joins register and field with two underscores:
// DSCC_PPS_CONFIG1__CHUNK_SIZE__SHIFT is 16 and its _MASK 0xFFFF0000. The rows have no separators,
// so each generator macro has to end its own declarations with a semicolon. To enable forwarding
// from pipe 2, the two DSCRM fields combine to (2 << 8) | 1 = 0x201.
ORV_DCN20_DSC_REGS(ORV_DCN20_DSC_REL)
#undef ORV_DCN20_DSC_REL

#define ORV_DCN20_DSC_FIELD(reg, field, shift, mask)           \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN20_DSC_FIELDS(ORV_DCN20_DSC_FIELD)
#undef ORV_DCN20_DSC_FIELD

constexpr uint32_t dsc_reg(uint32_t seg2, uint32_t inst, uint32_t rel) { return seg2 + DSC_BASE + inst * DSC_STRIDE + rel; }

// Between the DMCUB (0x2800-0x2BFF) and the digital encoders (0x3000 on).
static_assert(DSC_BASE >= 0x2C00);
// The left side is the first offset after the last encoder, hence <= and not <. Six encoders of
// 0x40 end at 0x2C00 + 0x180 = 0x2D80, which leaves room up to 0x3000; the window would hold
// sixteen. Together with the check before it, this catches a changed base, count or stride before
// an encoder register can alias a neighbouring block.
static_assert(DSC_BASE + DSC_COUNT * DSC_STRIDE <= 0x3000);
// The forward control is the highest offset in the list, so testing it covers the other rows.
// Without this bound, a relative offset of 0x40 on encoder 0 would be the same address as offset 0
// on encoder 1, and a write meant for one encoder would land in the other. A register placed after
// the forward control has to replace it here.
static_assert(DSC_DSCRM_DSC_FORWARD_CONFIG < DSC_STRIDE);
// Confirms that the 23 PPS registers form one run, 0x07 + 22 = 0x1D, so that code may reach
// configuration n by adding n to the first one. Only the two ends are compared, so the rows
// between them have to be kept in order by hand. Inserting a register in the middle of the run
// without renumbering breaks the build here.
static_assert(DSC_DSCC_PPS_CONFIG22 == DSC_DSCC_PPS_CONFIG0 + 22);

}  // namespace orv::regs::dcn20

// Registers and fields that the DCN 3.1 display hub adds to the DCN 2.0,
// 2.1 and 3.0 hub layouts, shared by the driver and the machine model:
// the arbiter's second-level stutter watermarks, the per-pipe detile
// buffer (DET) and compressed-buffer controls with their current-size
// read-backs, the compressed buffer's reserved space and the arbiter's
// DET depth; the pipe's unbounded-request enable, the cursor request
// field and the pipe-control field that takes the place of the DCN 2.0
// disable field.
//
// The arbiter's own registers sit at relative 0x60-0x6F of the HUBBUB
// block, clear of the DCN 2.0 (0x00-0x2D) and DCN 2.1 (0x40-0x51) roles.
// DCN 3.1 narrows some DCN 2.0 fields and moves two more; those rows are in
// ORV_DCN31_*_FIELD_CHANGES and override the earlier lists in the DCN 3.1
// field records.  A field the DCN 3.1 records drop is listed in
// ORV_DCN31_*_FIELDS_ABSENT (mask 0 there).  Rows are X(register, relative
// offset) and Y(register, field, shift, mask).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_hub.h"

namespace orv::regs::dcn31 {

inline constexpr uint32_t DCN31_SEG2_BASE = dcn20::DCN20_SEG2_BASE;
inline constexpr uint32_t DCN31_HUBP_COUNT = 4;

// --- HUBBUB ------------------------------------------------------------------------------------
#define ORV_DCN31_HUBBUB_REGS(X)                     \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_A, 0x60) \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_A, 0x61)  \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_B, 0x62) \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_B, 0x63)  \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_C, 0x64) \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_C, 0x65)  \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_D, 0x66) \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_D, 0x67)  \
  X(DCHUBBUB_DET0_CTRL, 0x68)                        \
  X(DCHUBBUB_DET1_CTRL, 0x69)                        \
  X(DCHUBBUB_DET2_CTRL, 0x6A)                        \
  X(DCHUBBUB_DET3_CTRL, 0x6B)                        \
  X(DCHUBBUB_COMPBUF_CTRL, 0x6C)                     \
  X(DCHUBBUB_COMPBUF_RESERVE, 0x6D)                  \
  X(DCHUBBUB_DEBUG_CTRL_0, 0x6E)

// Sizes are in 64 KB segments; a return buffer of 1792 KB has 28.
#define ORV_DCN31_HUBBUB_WM_Z8_FIELDS(Y, S)                                                                   \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_##S, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_##S, 0, 0x0000FFFF) \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_##S, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_##S, 0, 0x0000FFFF)

#define ORV_DCN31_HUBBUB_FIELDS(Y)                                                   \
  ORV_DCN31_HUBBUB_WM_Z8_FIELDS(Y, A)                                                \
  ORV_DCN31_HUBBUB_WM_Z8_FIELDS(Y, B)                                                \
  ORV_DCN31_HUBBUB_WM_Z8_FIELDS(Y, C)                                                \
  ORV_DCN31_HUBBUB_WM_Z8_FIELDS(Y, D)                                                \
  Y(DCHUBBUB_DET0_CTRL, DET0_SIZE, 0, 0x0000001F)                                    \
  Y(DCHUBBUB_DET0_CTRL, DET0_SIZE_CURRENT, 16, 0x001F0000)                           \
  Y(DCHUBBUB_DET1_CTRL, DET1_SIZE, 0, 0x0000001F)                                    \
  Y(DCHUBBUB_DET1_CTRL, DET1_SIZE_CURRENT, 16, 0x001F0000)                           \
  Y(DCHUBBUB_DET2_CTRL, DET2_SIZE, 0, 0x0000001F)                                    \
  Y(DCHUBBUB_DET2_CTRL, DET2_SIZE_CURRENT, 16, 0x001F0000)                           \
  Y(DCHUBBUB_DET3_CTRL, DET3_SIZE, 0, 0x0000001F)                                    \
  Y(DCHUBBUB_DET3_CTRL, DET3_SIZE_CURRENT, 16, 0x001F0000)                           \
  Y(DCHUBBUB_COMPBUF_CTRL, COMPBUF_SIZE, 0, 0x0000001F)                              \
  Y(DCHUBBUB_COMPBUF_CTRL, COMPBUF_SIZE_CURRENT, 8, 0x00001F00)                      \
  Y(DCHUBBUB_COMPBUF_CTRL, CONFIG_ERROR, 31, 0x80000000)                             \
  Y(DCHUBBUB_COMPBUF_RESERVE, COMPBUF_RESERVE_32B, 0, 0x000003FF)                    \
  Y(DCHUBBUB_COMPBUF_RESERVE, COMPBUF_RESERVE_128B, 16, 0x03FF0000)                  \
  Y(DCHUBBUB_DEBUG_CTRL_0, DET_DEPTH, 16, 0x01FF0000)

// DCN 3.1 watermark widths: 14-bit urgent and trip-to-memory values,
// 16-bit stutter and DRAM clock-change values.
#define ORV_DCN31_HUBBUB_WM_CHANGES(Y, S)                                                                        \
  Y(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, 0, 0x00003FFF)             \
  Y(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S, DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S, 0, 0x00003FFF)       \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, 0, 0x0000FFFF)         \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, 0, 0x0000FFFF)           \
  Y(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S, 0,        \
    0x0000FFFF)

#define ORV_DCN31_HUBBUB_FIELD_CHANGES(Y) \
  ORV_DCN31_HUBBUB_WM_CHANGES(Y, A)       \
  ORV_DCN31_HUBBUB_WM_CHANGES(Y, B)       \
  ORV_DCN31_HUBBUB_WM_CHANGES(Y, C)       \
  ORV_DCN31_HUBBUB_WM_CHANGES(Y, D)

// --- HUBP, per instance ------------------------------------------------------------------------
// DCN 3.1 adds no pipe register, only fields.
#define ORV_DCN31_HUBP_FIELDS(Y)                                     \
  Y(DCHUBP_CNTL, HUBP_UNBOUNDED_REQ_MODE, 10, 0x00000400)            \
  Y(CURSOR_CONTROL, CURSOR_REQ_MODE, 2, 0x00000004)                  \
  Y(DCHUBP_CNTL, HUBP_PIPE_CONTROL_BIT, 2, 0x00000004)

// Fields of the earlier lists that DCN 3.1 places elsewhere.
#define ORV_DCN31_HUBP_FIELD_CHANGES(Y)                              \
  Y(HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS, 4, 0x00001FF0)     \
  Y(DCHUBP_CNTL, HUBP_TTU_DISABLE, 15, 0x00008000)

// The DCN 2.0 disable field is gone: its bit is the pipe-control field.
#define ORV_DCN31_HUBP_FIELDS_ABSENT(Y) Y(DCHUBP_CNTL, HUBP_DISABLE, 0, 0x00000000)

// --- constants generated from the lists --------------------------------------------------------
#define ORV_DCN31_HUBBUB_REL(reg, off) inline constexpr uint32_t HUBBUB_##reg = (off);
ORV_DCN31_HUBBUB_REGS(ORV_DCN31_HUBBUB_REL)
#undef ORV_DCN31_HUBBUB_REL

#define ORV_DCN31_FIELD(reg, field, shift, mask)                 \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN31_HUBBUB_FIELDS(ORV_DCN31_FIELD)
ORV_DCN31_HUBBUB_FIELD_CHANGES(ORV_DCN31_FIELD)
ORV_DCN31_HUBP_FIELDS(ORV_DCN31_FIELD)
ORV_DCN31_HUBP_FIELD_CHANGES(ORV_DCN31_FIELD)
#undef ORV_DCN31_FIELD

using dcn20::hubbub_reg;
using dcn20::hubp_reg;

// The p-state flag of the test-debug data word (index 6).
inline constexpr uint32_t DCN31_PSTATE_TEST_INDEX = 6;
inline constexpr uint32_t DCN31_PSTATE_ALLOW_BIT = 1u << 26;

static_assert(HUBBUB_DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8_A > dcn21::HUBBUB_DCHVM_RIOMMU_STAT0);
static_assert(HUBBUB_DCHUBBUB_DEBUG_CTRL_0 < dcn20::VMID_BASE - dcn20::HUBBUB_BASE);
// The new pipe fields stay clear of the DCN 2.0 control and cursor fields.
static_assert((DCHUBP_CNTL__HUBP_UNBOUNDED_REQ_MODE_MASK &
               (dcn20::DCHUBP_CNTL__HUBP_VREADY_AT_OR_AFTER_VSYNC_MASK | dcn20::DCHUBP_CNTL__HUBP_VTG_SEL_MASK |
                DCHUBP_CNTL__HUBP_TTU_DISABLE_MASK)) == 0);
static_assert((CURSOR_CONTROL__CURSOR_REQ_MODE_MASK &
               (dcn20::CURSOR_CONTROL__CURSOR_ENABLE_MASK | dcn20::CURSOR_CONTROL__CURSOR_TMZ_MASK)) == 0);

}  // namespace orv::regs::dcn31

// Registers of the DCN 2.0 display hub and timing side, shared by the
// driver and the machine model: the display hub pipes (HUBP), the output
// timing controllers (OTG/OPTC), the hub arbiter (HUBBUB) with its VMID
// page-table contexts, and the display clock generator (DCCG).
//
// All of them sit in segment 2 of the display engine's base-table row
// (DCE_HWIP), at the relative dword offsets 0x000-0xFFF; a register's
// number in a block's register record is the segment base plus the
// relative offset below plus, for a block with instances, instance x the
// block's stride.  Each list row is X(register, relative offset) or
// Y(register, field, shift, mask); the lists generate the constants here
// and fill the driver's register records, so driver and model cannot
// disagree on a number.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn20 {

// Segment 2 of the DCE row of the NV base tables.
inline constexpr uint32_t DCN20_SEG2_BASE = 0x34C0;

// --- layout of the range -----------------------------------------------------------------------
inline constexpr uint32_t HUBP_BASE = 0x000, HUBP_STRIDE = 0x100, HUBP_COUNT = 6;
// Six controllers of 0x80 dwords fill 0x600 up to but not including 0x900, so this block begins
// where the six pipes end and stops where the hub arbiter begins, with no gap on either side.
// Instance 5 starts at 0x600 + 5 x 0x80 = 0x880, and its last listed register, at 0x42, lands on
// 0x8C2. A new OPTC register can use any free offset up to 0x7F. A seventh instance or a wider
// stride needs the blocks above to move first, and the second assertion at the end of the header
// stops the build until they do.
inline constexpr uint32_t OTG_BASE = 0x600, OTG_STRIDE = 0x080, OTG_COUNT = 6;
// There is a single arbiter, so it has a base but no stride or count. Its listed registers run
// from 0x900 to 0x92D, and offsets up to 0xFF stay below VMID_BASE at 0xA00, which is the room the
// list has to grow. The four watermark sets are not instances in the sense of the layout
// constants: they are separate rows of the same list, each set five registers after the one
// before.
inline constexpr uint32_t HUBBUB_BASE = 0x900;
// Sixteen contexts match the four-bit VMID field of VMID_SETTINGS_0 (mask 0x0000000F), which can
// name contexts 0 to 15. The stride of 8 leaves one dword free after the seven listed registers,
// at relative offset 7 of each context. The array takes 16 x 8 = 0x80 dwords and ends exactly at
// DCCG_BASE, so neither the count nor the stride can grow without moving the clock generator's
// block.
inline constexpr uint32_t VMID_BASE = 0xA00, VMID_STRIDE = 0x008, VMID_COUNT = 16;
// This is the last block of the range and it has no stride, although some of its registers belong
// to a pipe or a timing controller. Those are listed one by one with the instance number inside
// the name, at consecutive offsets: DPPCLK0 to DPPCLK5 at 0x01 to 0x06 and OTG0 to OTG5 at 0x09 to
// 0x0E. The bound check at the end of the header sets aside 0x80 dwords here, up to 0xB00, while
// the list uses the first 15.
inline constexpr uint32_t DCCG_BASE = 0xA80;
// The surface-flip interrupt register of each pipe sits with the display
// interrupt registers (0x2500 on, 0x10 apart), where the interrupt service
// reaches it too; HUBP records point there, not into the pipe's range.
inline constexpr uint32_t HUBP_FLIP_INTERRUPT_BASE = 0x2500, HUBP_FLIP_INTERRUPT_STRIDE = 0x010;

// --- HUBP, per instance ------------------------------------------------------------------------
#define ORV_DCN20_HUBP_REGS(X)                        \
  X(DCHUBP_CNTL, 0x00)                                \
  X(HUBPREQ_DEBUG_DB, 0x01)                           \
  X(DCSURF_ADDR_CONFIG, 0x02)                         \
  X(DCSURF_TILING_CONFIG, 0x03)                       \
  X(DCSURF_SURFACE_PITCH, 0x04)                       \
  X(DCSURF_SURFACE_PITCH_C, 0x05)                     \
  X(DCSURF_SURFACE_CONFIG, 0x06)                      \
  X(DCSURF_FLIP_CONTROL, 0x07)                        \
  X(DCSURF_FLIP_CONTROL2, 0x08)                       \
  X(DCSURF_PRI_VIEWPORT_DIMENSION, 0x09)              \
  X(DCSURF_PRI_VIEWPORT_START, 0x0A)                  \
  X(DCSURF_SEC_VIEWPORT_DIMENSION, 0x0B)              \
  X(DCSURF_SEC_VIEWPORT_START, 0x0C)                  \
  X(DCSURF_PRI_VIEWPORT_DIMENSION_C, 0x0D)            \
  X(DCSURF_PRI_VIEWPORT_START_C, 0x0E)                \
  X(DCSURF_SEC_VIEWPORT_DIMENSION_C, 0x0F)            \
  X(DCSURF_SEC_VIEWPORT_START_C, 0x10)                \
  X(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0x11)        \
  X(DCSURF_PRIMARY_SURFACE_ADDRESS, 0x12)             \
  X(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH, 0x13)      \
  X(DCSURF_SECONDARY_SURFACE_ADDRESS, 0x14)           \
  X(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, 0x15)   \
  X(DCSURF_PRIMARY_META_SURFACE_ADDRESS, 0x16)        \
  X(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH, 0x17) \
  X(DCSURF_SECONDARY_META_SURFACE_ADDRESS, 0x18)      \
  X(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C, 0x19)      \
  X(DCSURF_PRIMARY_SURFACE_ADDRESS_C, 0x1A)           \
  X(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C, 0x1B) \
  X(DCSURF_PRIMARY_META_SURFACE_ADDRESS_C, 0x1C)      \
  X(DCSURF_SURFACE_INUSE, 0x1D)                       \
  X(DCSURF_SURFACE_INUSE_HIGH, 0x1E)                  \
  X(DCSURF_SURFACE_CONTROL, 0x1F)                     \
  X(DCSURF_SURFACE_FLIP_INTERRUPT, 0x20) /* see HUBP_FLIP_INTERRUPT_BASE */ \
  X(HUBPRET_CONTROL, 0x21)                            \
  X(DCN_EXPANSION_MODE, 0x22)                         \
  X(VMID_SETTINGS_0, 0x23)                            \
  X(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, 0x24)    \
  X(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, 0x25)    \
  X(DCN_VM_SYSTEM_APERTURE_LOW_ADDR, 0x26)            \
  X(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR, 0x27)           \
  X(DCN_VM_MX_L1_TLB_CNTL, 0x28)                      \
  X(CURSOR_SETTINGS, 0x29)                            \
  X(CURSOR_SURFACE_ADDRESS_HIGH, 0x2A)                \
  X(CURSOR_SURFACE_ADDRESS, 0x2B)                     \
  X(CURSOR_SIZE, 0x2C)                                \
  X(CURSOR_CONTROL, 0x2D)                             \
  X(CURSOR_POSITION, 0x2E)                            \
  X(CURSOR_HOT_SPOT, 0x2F)                            \
  X(CURSOR_DST_OFFSET, 0x30)                          \
  X(HUBP_CLK_CNTL, 0x31)                              \
  X(DMDATA_CNTL, 0x32)                                \
  X(DMDATA_SW_CNTL, 0x33)                             \
  X(DMDATA_ADDRESS_LOW, 0x34)                         \
  X(DMDATA_ADDRESS_HIGH, 0x35)                        \
  X(DMDATA_QOS_CNTL, 0x36)                            \
  X(DMDATA_SW_DATA, 0x37)                             \
  X(DMDATA_STATUS, 0x38)                              \
  X(DCHUBP_REQ_SIZE_CONFIG, 0x40)                                \
  X(DCHUBP_REQ_SIZE_CONFIG_C, 0x41)                                \
  X(BLANK_OFFSET_0, 0x42)                                \
  X(BLANK_OFFSET_1, 0x43)                                \
  X(DST_DIMENSIONS, 0x44)                                \
  X(DST_AFTER_SCALER, 0x45)                                \
  X(PREFETCH_SETTINGS, 0x46)                                \
  X(PREFETCH_SETTINGS_C, 0x47)                                \
  X(VBLANK_PARAMETERS_0, 0x48)                                \
  X(REF_FREQ_TO_PIX_FREQ, 0x49)                                \
  X(VBLANK_PARAMETERS_1, 0x4A)                                \
  X(VBLANK_PARAMETERS_2, 0x4B)                                \
  X(VBLANK_PARAMETERS_3, 0x4C)                                \
  X(VBLANK_PARAMETERS_4, 0x4D)                                \
  X(NOM_PARAMETERS_0, 0x4E)                                \
  X(NOM_PARAMETERS_1, 0x4F)                                \
  X(NOM_PARAMETERS_2, 0x50)                                \
  X(NOM_PARAMETERS_3, 0x51)                                \
  X(NOM_PARAMETERS_4, 0x52)                                \
  X(NOM_PARAMETERS_5, 0x53)                                \
  X(NOM_PARAMETERS_6, 0x54)                                \
  X(NOM_PARAMETERS_7, 0x55)                                \
  X(PER_LINE_DELIVERY_PRE, 0x56)                                \
  X(PER_LINE_DELIVERY, 0x57)                                \
  X(FLIP_PARAMETERS_0, 0x58)                                \
  X(FLIP_PARAMETERS_1, 0x59)                                \
  X(FLIP_PARAMETERS_2, 0x5A)                                \
  X(DCN_TTU_QOS_WM, 0x5B)                                \
  X(DCN_GLOBAL_TTU_CNTL, 0x5C)                                \
  X(DCN_SURF0_TTU_CNTL0, 0x5D)                                \
  X(DCN_SURF0_TTU_CNTL1, 0x5E)                                \
  X(DCN_SURF1_TTU_CNTL0, 0x5F)                                \
  X(DCN_SURF1_TTU_CNTL1, 0x60)                                \
  X(DCN_CUR0_TTU_CNTL0, 0x61)                                \
  X(DCN_CUR0_TTU_CNTL1, 0x62)                                \
  X(DCN_CUR1_TTU_CNTL1, 0x63)

// Masks are in place, not right-aligned: a field value is shifted left first and then masked, so
// HUBP_VTG_SEL = 3 becomes 3 << 4 = 0x30 under mask 0xF0. The two halves of a register do not
// follow one convention. Viewport registers hold X and width in the low half and Y and height in
// the high half, while CURSOR_SIZE, CURSOR_POSITION and CURSOR_HOT_SPOT hold X and width in the
// high half. Surface addresses split into 32 low bits and 16 high bits. The rows are spliced by
// backslashes, so a remark among them must use the block comment form; a line comment would
// swallow the rows after it.
#define ORV_DCN20_HUBP_FIELDS(Y)                                                           \
  Y(DCHUBP_CNTL, HUBP_BLANK_EN, 0, 0x00000001)                                             \
  Y(DCHUBP_CNTL, HUBP_NO_OUTSTANDING_REQ, 1, 0x00000002)                                   \
  Y(DCHUBP_CNTL, HUBP_DISABLE, 2, 0x00000004)                                              \
  Y(DCHUBP_CNTL, HUBP_IN_BLANK, 3, 0x00000008)                                             \
  Y(DCHUBP_CNTL, HUBP_VTG_SEL, 4, 0x000000F0)                                              \
  Y(DCHUBP_CNTL, HUBP_VREADY_AT_OR_AFTER_VSYNC, 8, 0x00000100)                             \
  Y(DCHUBP_CNTL, HUBP_TTU_DISABLE, 12, 0x00001000)                                         \
  Y(DCHUBP_CNTL, HUBP_UNDERFLOW_STATUS, 28, 0x70000000)                                    \
  Y(DCHUBP_CNTL, HUBP_UNDERFLOW_CLEAR, 31, 0x80000000)                                     \
  Y(DCSURF_ADDR_CONFIG, NUM_PIPES, 0, 0x00000007)                                          \
  Y(DCSURF_ADDR_CONFIG, PIPE_INTERLEAVE, 6, 0x000000C0)                                    \
  Y(DCSURF_ADDR_CONFIG, MAX_COMPRESSED_FRAGS, 12, 0x00003000)                              \
  Y(DCSURF_TILING_CONFIG, SW_MODE, 0, 0x0000001F)                                          \
  Y(DCSURF_TILING_CONFIG, META_LINEAR, 9, 0x00000200)                                      \
  Y(DCSURF_TILING_CONFIG, RB_ALIGNED, 10, 0x00000400)                                      \
  Y(DCSURF_TILING_CONFIG, PIPE_ALIGNED, 11, 0x00000800)                                    \
  Y(DCSURF_SURFACE_PITCH, PITCH, 0, 0x00003FFF)                                            \
  Y(DCSURF_SURFACE_PITCH, META_PITCH, 16, 0x3FFF0000)                                      \
  Y(DCSURF_SURFACE_PITCH_C, PITCH_C, 0, 0x00003FFF)                                        \
  Y(DCSURF_SURFACE_PITCH_C, META_PITCH_C, 16, 0x3FFF0000)                                  \
  Y(DCSURF_SURFACE_CONFIG, SURFACE_PIXEL_FORMAT, 0, 0x0000007F)                            \
  Y(DCSURF_SURFACE_CONFIG, ROTATION_ANGLE, 8, 0x00000300)                                  \
  Y(DCSURF_SURFACE_CONFIG, H_MIRROR_EN, 10, 0x00000400)                                    \
  Y(DCSURF_FLIP_CONTROL, SURFACE_UPDATE_LOCK, 0, 0x00000001)                               \
  Y(DCSURF_FLIP_CONTROL, SURFACE_FLIP_TYPE, 1, 0x00000002)                                 \
  Y(DCSURF_FLIP_CONTROL, SURFACE_FLIP_PENDING, 8, 0x00000100)                              \
  Y(DCSURF_FLIP_CONTROL, SURFACE_FLIP_MODE_FOR_STEREOSYNC, 12, 0x00003000)                 \
  Y(DCSURF_FLIP_CONTROL, SURFACE_FLIP_IN_STEREOSYNC, 16, 0x00010000)                       \
  Y(DCSURF_FLIP_CONTROL2, SURFACE_GSL_ENABLE, 8, 0x00000100)                               \
  Y(DCSURF_FLIP_CONTROL2, SURFACE_TRIPLE_BUFFER_ENABLE, 10, 0x00000400)                    \
  Y(DCSURF_PRI_VIEWPORT_DIMENSION, PRI_VIEWPORT_WIDTH, 0, 0x00003FFF)                      \
  Y(DCSURF_PRI_VIEWPORT_DIMENSION, PRI_VIEWPORT_HEIGHT, 16, 0x3FFF0000)                    \
  Y(DCSURF_PRI_VIEWPORT_START, PRI_VIEWPORT_X_START, 0, 0x00003FFF)                        \
  Y(DCSURF_PRI_VIEWPORT_START, PRI_VIEWPORT_Y_START, 16, 0x3FFF0000)                       \
  Y(DCSURF_SEC_VIEWPORT_DIMENSION, SEC_VIEWPORT_WIDTH, 0, 0x00003FFF)                      \
  Y(DCSURF_SEC_VIEWPORT_DIMENSION, SEC_VIEWPORT_HEIGHT, 16, 0x3FFF0000)                    \
  Y(DCSURF_SEC_VIEWPORT_START, SEC_VIEWPORT_X_START, 0, 0x00003FFF)                        \
  Y(DCSURF_SEC_VIEWPORT_START, SEC_VIEWPORT_Y_START, 16, 0x3FFF0000)                       \
  Y(DCSURF_PRI_VIEWPORT_DIMENSION_C, PRI_VIEWPORT_WIDTH_C, 0, 0x00003FFF)                  \
  Y(DCSURF_PRI_VIEWPORT_DIMENSION_C, PRI_VIEWPORT_HEIGHT_C, 16, 0x3FFF0000)                \
  Y(DCSURF_PRI_VIEWPORT_START_C, PRI_VIEWPORT_X_START_C, 0, 0x00003FFF)                    \
  Y(DCSURF_PRI_VIEWPORT_START_C, PRI_VIEWPORT_Y_START_C, 16, 0x3FFF0000)                   \
  Y(DCSURF_SEC_VIEWPORT_DIMENSION_C, SEC_VIEWPORT_WIDTH_C, 0, 0x00003FFF)                  \
  Y(DCSURF_SEC_VIEWPORT_DIMENSION_C, SEC_VIEWPORT_HEIGHT_C, 16, 0x3FFF0000)                \
  Y(DCSURF_SEC_VIEWPORT_START_C, SEC_VIEWPORT_X_START_C, 0, 0x00003FFF)                    \
  Y(DCSURF_SEC_VIEWPORT_START_C, SEC_VIEWPORT_Y_START_C, 16, 0x3FFF0000)                   \
  Y(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, PRIMARY_SURFACE_ADDRESS_HIGH, 0, 0x0000FFFF)      \
  Y(DCSURF_PRIMARY_SURFACE_ADDRESS, PRIMARY_SURFACE_ADDRESS, 0, 0xFFFFFFFF)                \
  Y(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH, SECONDARY_SURFACE_ADDRESS_HIGH, 0, 0x0000FFFF)  \
  Y(DCSURF_SECONDARY_SURFACE_ADDRESS, SECONDARY_SURFACE_ADDRESS, 0, 0xFFFFFFFF)            \
  Y(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH, PRIMARY_META_SURFACE_ADDRESS_HIGH, 0, 0x0000FFFF) \
  Y(DCSURF_PRIMARY_META_SURFACE_ADDRESS, PRIMARY_META_SURFACE_ADDRESS, 0, 0xFFFFFFFF)      \
  Y(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH, SECONDARY_META_SURFACE_ADDRESS_HIGH, 0, 0x0000FFFF) \
  Y(DCSURF_SECONDARY_META_SURFACE_ADDRESS, SECONDARY_META_SURFACE_ADDRESS, 0, 0xFFFFFFFF)  \
  Y(DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C, PRIMARY_SURFACE_ADDRESS_HIGH_C, 0, 0x0000FFFF)  \
  Y(DCSURF_PRIMARY_SURFACE_ADDRESS_C, PRIMARY_SURFACE_ADDRESS_C, 0, 0xFFFFFFFF)            \
  Y(DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C, PRIMARY_META_SURFACE_ADDRESS_HIGH_C, 0, 0x0000FFFF) \
  Y(DCSURF_PRIMARY_META_SURFACE_ADDRESS_C, PRIMARY_META_SURFACE_ADDRESS_C, 0, 0xFFFFFFFF)  \
  Y(DCSURF_SURFACE_INUSE, SURFACE_INUSE_ADDRESS, 0, 0xFFFFFFFF)                            \
  Y(DCSURF_SURFACE_INUSE_HIGH, SURFACE_INUSE_ADDRESS_HIGH, 0, 0x0000FFFF)                  \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ, 0, 0x00000001)                            \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_EN, 1, 0x00000002)                         \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_IND_64B_BLK, 2, 0x00000004)                \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_TMZ_C, 4, 0x00000010)                          \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_SURFACE_TMZ, 8, 0x00000100)                          \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_SURFACE_DCC_EN, 9, 0x00000200)                       \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_SURFACE_DCC_IND_64B_BLK, 10, 0x00000400)             \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_SURFACE_TMZ_C, 12, 0x00001000)                       \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_META_SURFACE_TMZ, 16, 0x00010000)                      \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_META_SURFACE_TMZ_C, 17, 0x00020000)                    \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_META_SURFACE_TMZ, 18, 0x00040000)                    \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_META_SURFACE_TMZ_C, 19, 0x00080000)                  \
  Y(DCSURF_SURFACE_FLIP_INTERRUPT, SURFACE_FLIP_INT_MASK, 0, 0x00000001)                   \
  Y(HUBPRET_CONTROL, DET_BUF_PLANE1_BASE_ADDRESS, 0, 0x00000FFF)                           \
  Y(HUBPRET_CONTROL, CROSSBAR_SRC_CB_B, 20, 0x00300000)                                    \
  Y(HUBPRET_CONTROL, CROSSBAR_SRC_CR_R, 22, 0x00C00000)                                    \
  Y(DCN_EXPANSION_MODE, DRQ_EXPANSION_MODE, 0, 0x00000003)                                 \
  Y(DCN_EXPANSION_MODE, CRQ_EXPANSION_MODE, 2, 0x0000000C)                                 \
  Y(DCN_EXPANSION_MODE, MRQ_EXPANSION_MODE, 4, 0x00000030)                                 \
  Y(DCN_EXPANSION_MODE, PRQ_EXPANSION_MODE, 6, 0x000000C0)                                 \
  Y(VMID_SETTINGS_0, VMID, 0, 0x0000000F)                                                  \
  Y(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, DCN_VM_SYSTEM_APERTURE_DEFAULT_SYSTEM, 28, 0x10000000) \
  Y(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, 0, 0x0000000F) \
  Y(DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, DCN_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, 0, 0xFFFFFFFF) \
  Y(DCN_VM_SYSTEM_APERTURE_LOW_ADDR, MC_VM_SYSTEM_APERTURE_LOW_ADDR, 0, 0x3FFFFFFF)        \
  Y(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR, MC_VM_SYSTEM_APERTURE_HIGH_ADDR, 0, 0x3FFFFFFF)      \
  Y(DCN_VM_MX_L1_TLB_CNTL, ENABLE_L1_TLB, 0, 0x00000001)                                   \
  Y(DCN_VM_MX_L1_TLB_CNTL, SYSTEM_ACCESS_MODE, 3, 0x00000018)                              \
  Y(CURSOR_SETTINGS, CURSOR0_DST_Y_OFFSET, 0, 0x000000FF)                                  \
  Y(CURSOR_SETTINGS, CURSOR0_CHUNK_HDL_ADJUST, 8, 0x00000300)                              \
  Y(CURSOR_SURFACE_ADDRESS_HIGH, CURSOR_SURFACE_ADDRESS_HIGH, 0, 0x0000FFFF)               \
  Y(CURSOR_SURFACE_ADDRESS, CURSOR_SURFACE_ADDRESS, 0, 0xFFFFFFFF)                         \
  Y(CURSOR_SIZE, CURSOR_WIDTH, 16, 0x01FF0000)                                             \
  Y(CURSOR_SIZE, CURSOR_HEIGHT, 0, 0x000001FF)                                             \
  Y(CURSOR_CONTROL, CURSOR_ENABLE, 0, 0x00000001)                                          \
  Y(CURSOR_CONTROL, CURSOR_TMZ, 4, 0x00000010)                                             \
  Y(CURSOR_CONTROL, CURSOR_MODE, 8, 0x00000700)                                            \
  Y(CURSOR_CONTROL, CURSOR_PITCH, 16, 0x00030000)                                          \
  Y(CURSOR_CONTROL, CURSOR_LINES_PER_CHUNK, 24, 0x1F000000)                                \
  Y(CURSOR_POSITION, CURSOR_X_POSITION, 16, 0x3FFF0000)                                    \
  Y(CURSOR_POSITION, CURSOR_Y_POSITION, 0, 0x00003FFF)                                     \
  Y(CURSOR_HOT_SPOT, CURSOR_HOT_SPOT_X, 16, 0x00FF0000)                                    \
  Y(CURSOR_HOT_SPOT, CURSOR_HOT_SPOT_Y, 0, 0x000000FF)                                     \
  Y(CURSOR_DST_OFFSET, CURSOR_DST_X_OFFSET, 0, 0x00001FFF)                                 \
  Y(HUBP_CLK_CNTL, HUBP_CLOCK_ENABLE, 0, 0x00000001)                                       \
  Y(DMDATA_CNTL, DMDATA_UPDATED, 0, 0x00000001)                                            \
  Y(DMDATA_CNTL, DMDATA_REPEAT, 1, 0x00000002)                                             \
  Y(DMDATA_CNTL, DMDATA_MODE, 2, 0x00000004)                                               \
  Y(DMDATA_CNTL, DMDATA_SIZE, 16, 0x0FFF0000)                                              \
  Y(DMDATA_SW_CNTL, DMDATA_SW_UPDATED, 0, 0x00000001)                                      \
  Y(DMDATA_SW_CNTL, DMDATA_SW_REPEAT, 1, 0x00000002)                                       \
  Y(DMDATA_SW_CNTL, DMDATA_SW_SIZE, 16, 0x0FFF0000)                                        \
  Y(DMDATA_ADDRESS_HIGH, DMDATA_ADDRESS_HIGH, 0, 0x0000FFFF)                               \
  Y(DMDATA_QOS_CNTL, DMDATA_QOS_MODE, 0, 0x00000001)                                       \
  Y(DMDATA_QOS_CNTL, DMDATA_QOS_LEVEL, 4, 0x000000F0)                                      \
  Y(DMDATA_QOS_CNTL, DMDATA_DL_DELTA, 16, 0xFFFF0000)                                      \
  Y(DMDATA_STATUS, DMDATA_DONE, 0, 0x00000001)  \
  Y(DCHUBP_REQ_SIZE_CONFIG, CHUNK_SIZE, 8, 0x00000700)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, MIN_CHUNK_SIZE, 11, 0x00001800)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, META_CHUNK_SIZE, 16, 0x00030000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, MIN_META_CHUNK_SIZE, 18, 0x000C0000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, DPTE_GROUP_SIZE, 20, 0x00700000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, MPTE_GROUP_SIZE, 24, 0x07000000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, SWATH_HEIGHT, 0, 0x00000007)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG, PTE_ROW_HEIGHT_LINEAR, 4, 0x00000070)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, CHUNK_SIZE_C, 8, 0x00000700)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, MIN_CHUNK_SIZE_C, 11, 0x00001800)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, META_CHUNK_SIZE_C, 16, 0x00030000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, MIN_META_CHUNK_SIZE_C, 18, 0x000C0000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, DPTE_GROUP_SIZE_C, 20, 0x00700000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, MPTE_GROUP_SIZE_C, 24, 0x07000000)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, SWATH_HEIGHT_C, 0, 0x00000007)                             \
  Y(DCHUBP_REQ_SIZE_CONFIG_C, PTE_ROW_HEIGHT_LINEAR_C, 4, 0x00000070)                             \
  Y(BLANK_OFFSET_0, REFCYC_H_BLANK_END, 0, 0x00001FFF)                             \
  Y(BLANK_OFFSET_0, DLG_V_BLANK_END, 16, 0x7FFF0000)                             \
  Y(BLANK_OFFSET_1, MIN_DST_Y_NEXT_START, 0, 0x0003FFFF)                             \
  Y(DST_DIMENSIONS, REFCYC_PER_HTOTAL, 0, 0x001FFFFF)                             \
  Y(DST_AFTER_SCALER, REFCYC_X_AFTER_SCALER, 0, 0x00001FFF)                             \
  Y(DST_AFTER_SCALER, DST_Y_AFTER_SCALER, 16, 0x00070000)                             \
  Y(PREFETCH_SETTINGS, DST_Y_PREFETCH, 24, 0xFF000000)                             \
  Y(PREFETCH_SETTINGS, VRATIO_PREFETCH, 0, 0x003FFFFF)                             \
  Y(PREFETCH_SETTINGS_C, VRATIO_PREFETCH_C, 0, 0x003FFFFF)                             \
  Y(VBLANK_PARAMETERS_0, DST_Y_PER_VM_VBLANK, 0, 0x0000001F)                             \
  Y(VBLANK_PARAMETERS_0, DST_Y_PER_ROW_VBLANK, 8, 0x00003F00)                             \
  Y(REF_FREQ_TO_PIX_FREQ, REF_FREQ_TO_PIX_FREQ, 0, 0x001FFFFF)                             \
  Y(VBLANK_PARAMETERS_1, REFCYC_PER_PTE_GROUP_VBLANK_L, 0, 0x007FFFFF)                             \
  Y(VBLANK_PARAMETERS_2, REFCYC_PER_PTE_GROUP_VBLANK_C, 0, 0x007FFFFF)                             \
  Y(VBLANK_PARAMETERS_3, REFCYC_PER_META_CHUNK_VBLANK_L, 0, 0x007FFFFF)                             \
  Y(VBLANK_PARAMETERS_4, REFCYC_PER_META_CHUNK_VBLANK_C, 0, 0x007FFFFF)                             \
  Y(NOM_PARAMETERS_0, DST_Y_PER_PTE_ROW_NOM_L, 0, 0x0001FFFF)                             \
  Y(NOM_PARAMETERS_1, REFCYC_PER_PTE_GROUP_NOM_L, 0, 0x007FFFFF)                             \
  Y(NOM_PARAMETERS_2, DST_Y_PER_PTE_ROW_NOM_C, 0, 0x0001FFFF)                             \
  Y(NOM_PARAMETERS_3, REFCYC_PER_PTE_GROUP_NOM_C, 0, 0x007FFFFF)                             \
  Y(NOM_PARAMETERS_4, DST_Y_PER_META_ROW_NOM_L, 0, 0x0001FFFF)                             \
  Y(NOM_PARAMETERS_5, REFCYC_PER_META_CHUNK_NOM_L, 0, 0x007FFFFF)                             \
  Y(NOM_PARAMETERS_6, DST_Y_PER_META_ROW_NOM_C, 0, 0x0001FFFF)                             \
  Y(NOM_PARAMETERS_7, REFCYC_PER_META_CHUNK_NOM_C, 0, 0x007FFFFF)                             \
  Y(PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_L, 0, 0x00001FFF)                             \
  Y(PER_LINE_DELIVERY_PRE, REFCYC_PER_LINE_DELIVERY_PRE_C, 16, 0x1FFF0000)                             \
  Y(PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_L, 0, 0x00001FFF)                             \
  Y(PER_LINE_DELIVERY, REFCYC_PER_LINE_DELIVERY_C, 16, 0x1FFF0000)                             \
  Y(FLIP_PARAMETERS_0, DST_Y_PER_VM_FLIP, 0, 0x0000001F)                             \
  Y(FLIP_PARAMETERS_0, DST_Y_PER_ROW_FLIP, 8, 0x00003F00)                             \
  Y(FLIP_PARAMETERS_1, REFCYC_PER_PTE_GROUP_FLIP_L, 0, 0x007FFFFF)                             \
  Y(FLIP_PARAMETERS_2, REFCYC_PER_META_CHUNK_FLIP_L, 0, 0x007FFFFF)                             \
  Y(DCN_TTU_QOS_WM, QoS_LEVEL_LOW_WM, 0, 0x00003FFF)                             \
  Y(DCN_TTU_QOS_WM, QoS_LEVEL_HIGH_WM, 16, 0x3FFF0000)                             \
  Y(DCN_GLOBAL_TTU_CNTL, MIN_TTU_VBLANK, 0, 0x00FFFFFF)                             \
  Y(DCN_GLOBAL_TTU_CNTL, QoS_LEVEL_FLIP, 28, 0xF0000000)                             \
  Y(DCN_SURF0_TTU_CNTL0, REFCYC_PER_REQ_DELIVERY, 0, 0x007FFFFF)                             \
  Y(DCN_SURF0_TTU_CNTL0, QoS_LEVEL_FIXED, 24, 0x0F000000)                             \
  Y(DCN_SURF0_TTU_CNTL0, QoS_RAMP_DISABLE, 28, 0x10000000)                             \
  Y(DCN_SURF0_TTU_CNTL1, REFCYC_PER_REQ_DELIVERY_PRE, 0, 0x007FFFFF)

// --- OTG / OPTC, per instance ------------------------------------------------------------------
#define ORV_DCN20_OPTC_REGS(X)               \
  X(OTG_H_TOTAL, 0x00)                       \
  X(OTG_H_BLANK_START_END, 0x01)             \
  X(OTG_H_SYNC_A, 0x02)                      \
  X(OTG_H_SYNC_A_CNTL, 0x03)                 \
  X(OTG_H_TIMING_CNTL, 0x04)                 \
  X(OTG_V_TOTAL, 0x05)                       \
  X(OTG_V_TOTAL_MIN, 0x06)                   \
  X(OTG_V_TOTAL_MAX, 0x07)                   \
  X(OTG_V_TOTAL_MID, 0x08)                   \
  X(OTG_V_TOTAL_CONTROL, 0x09)               \
  X(OTG_V_BLANK_START_END, 0x0A)             \
  X(OTG_V_SYNC_A, 0x0B)                      \
  X(OTG_V_SYNC_A_CNTL, 0x0C)                 \
  X(OTG_INTERLACE_CONTROL, 0x0D)             \
  X(OTG_CONTROL, 0x0E)                       \
  X(OTG_CLOCK_CONTROL, 0x0F)                 \
  X(OPTC_INPUT_CLOCK_CONTROL, 0x10)          \
  X(CONTROL, 0x11)                           \
  X(OTG_VSTARTUP_PARAM, 0x12)                \
  X(OTG_VUPDATE_PARAM, 0x13)                 \
  X(VTG0_VREADY_PARAM, 0x14)                 \
  X(OTG_MASTER_UPDATE_LOCK, 0x15)            \
  X(OTG_GLOBAL_CONTROL0, 0x16)               \
  X(OTG_GLOBAL_CONTROL1, 0x17)               \
  X(OTG_GLOBAL_CONTROL2, 0x18)               \
  X(OTG_DOUBLE_BUFFER_CONTROL, 0x19)         \
  X(OTG_BLANK_CONTROL, 0x1A)                 \
  X(OTG_BLACK_COLOR, 0x1B)                   \
  X(OTG_TRIGA_CNTL, 0x1C)                    \
  X(OTG_TRIGA_MANUAL_TRIG, 0x1D)             \
  X(OTG_FORCE_COUNT_NOW_CNTL, 0x1F)          \
  X(OTG_VERT_SYNC_CONTROL, 0x20)             \
  X(OTG_STATIC_SCREEN_CONTROL, 0x21)         \
  X(OTG_STATUS_FRAME_COUNT, 0x22)            \
  X(OTG_STATUS, 0x23)                        \
  X(OTG_STATUS_POSITION, 0x24)               \
  X(OTG_NOM_VERT_POSITION, 0x25)             \
  X(OTG_STEREO_CONTROL, 0x26)                \
  X(OTG_3D_STRUCTURE_CONTROL, 0x27)          \
  X(OTG_STEREO_STATUS, 0x28)                 \
  X(OTG_VERTICAL_INTERRUPT0_POSITION, 0x29)  \
  X(OTG_VERTICAL_INTERRUPT1_POSITION, 0x2A)  \
  X(OTG_VERTICAL_INTERRUPT2_CONTROL, 0x2B)   \
  X(OTG_VERTICAL_INTERRUPT2_POSITION, 0x2C)  \
  X(OTG_CRC_CNTL, 0x30)                      \
  X(OTG_CRC_CNTL2, 0x31)                     \
  X(OTG_CRC0_WINDOWA_X_CONTROL, 0x32)        \
  X(OTG_CRC0_WINDOWA_Y_CONTROL, 0x33)        \
  X(OTG_CRC0_WINDOWB_X_CONTROL, 0x34)        \
  X(OTG_CRC0_WINDOWB_Y_CONTROL, 0x35)        \
  X(OTG_CRC0_DATA_RG, 0x36)                  \
  X(OTG_CRC0_DATA_B, 0x37)                   \
  X(OTG_VUPDATE_KEEPOUT, 0x38)               \
  X(OTG_GSL_CONTROL, 0x39)                   \
  X(OTG_GSL_SOURCE_SELECT, 0x3A)             \
  X(OTG_DRR_CONTROL, 0x3B)                   \
  X(DWB_SOURCE_SELECT, 0x3C)                 \
  X(OPTC_DATA_SOURCE_SELECT, 0x3D)           \
  X(OPTC_MEMORY_CONFIG, 0x3E)                \
  X(OPTC_DATA_FORMAT_CONTROL, 0x3F)          \
  X(OPTC_BYTES_PER_PIXEL, 0x40)              \
  X(OPTC_WIDTH_CONTROL, 0x41)                \
  X(OPTC_INPUT_GLOBAL_CONTROL, 0x42)

#define ORV_DCN20_OPTC_FIELDS(Y)                                                             \
  Y(OTG_H_TOTAL, OTG_H_TOTAL, 0, 0x00007FFF)                                                 \
  Y(OTG_H_BLANK_START_END, OTG_H_BLANK_START, 0, 0x00007FFF)                                 \
  Y(OTG_H_BLANK_START_END, OTG_H_BLANK_END, 16, 0x7FFF0000)                                  \
  Y(OTG_H_SYNC_A, OTG_H_SYNC_A_START, 0, 0x00007FFF)                                         \
  Y(OTG_H_SYNC_A, OTG_H_SYNC_A_END, 16, 0x7FFF0000)                                          \
  Y(OTG_H_SYNC_A_CNTL, OTG_H_SYNC_A_POL, 0, 0x00000001)                                      \
  Y(OTG_H_TIMING_CNTL, OTG_H_TIMING_DIV_BY2, 0, 0x00000001)                                  \
  Y(OTG_V_TOTAL, OTG_V_TOTAL, 0, 0x00007FFF)                                                 \
  Y(OTG_V_TOTAL_MIN, OTG_V_TOTAL_MIN, 0, 0x00007FFF)                                         \
  Y(OTG_V_TOTAL_MAX, OTG_V_TOTAL_MAX, 0, 0x00007FFF)                                         \
  Y(OTG_V_TOTAL_MID, OTG_V_TOTAL_MID, 0, 0x00007FFF)                                         \
  Y(OTG_V_TOTAL_CONTROL, OTG_V_TOTAL_MIN_SEL, 0, 0x00000001)                                 \
  Y(OTG_V_TOTAL_CONTROL, OTG_V_TOTAL_MAX_SEL, 1, 0x00000002)                                 \
  Y(OTG_V_TOTAL_CONTROL, OTG_VTOTAL_MID_REPLACING_MAX_EN, 2, 0x00000004)                     \
  Y(OTG_V_TOTAL_CONTROL, OTG_FORCE_LOCK_ON_EVENT, 3, 0x00000008)                             \
  Y(OTG_V_TOTAL_CONTROL, OTG_SET_V_TOTAL_MIN_MASK_EN, 4, 0x00000010)                         \
  Y(OTG_V_TOTAL_CONTROL, OTG_VTOTAL_MID_FRAME_NUM, 8, 0x0000FF00)                            \
  Y(OTG_V_TOTAL_CONTROL, OTG_SET_V_TOTAL_MIN_MASK, 16, 0xFFFF0000)                           \
  Y(OTG_V_BLANK_START_END, OTG_V_BLANK_START, 0, 0x00007FFF)                                 \
  Y(OTG_V_BLANK_START_END, OTG_V_BLANK_END, 16, 0x7FFF0000)                                  \
  Y(OTG_V_SYNC_A, OTG_V_SYNC_A_START, 0, 0x00007FFF)                                         \
  Y(OTG_V_SYNC_A, OTG_V_SYNC_A_END, 16, 0x7FFF0000)                                          \
  Y(OTG_V_SYNC_A_CNTL, OTG_V_SYNC_A_POL, 0, 0x00000001)                                      \
  Y(OTG_INTERLACE_CONTROL, OTG_INTERLACE_ENABLE, 0, 0x00000001)                              \
  Y(OTG_CONTROL, OTG_MASTER_EN, 0, 0x00000001)                                               \
  Y(OTG_CONTROL, OTG_DISABLE_POINT_CNTL, 8, 0x00000300)                                      \
  Y(OTG_CONTROL, OTG_START_POINT_CNTL, 12, 0x00001000)                                       \
  Y(OTG_CONTROL, OTG_FIELD_NUMBER_CNTL, 13, 0x00002000)                                      \
  Y(OTG_CONTROL, OTG_CURRENT_MASTER_EN_STATE, 16, 0x00010000)                                \
  Y(OTG_CLOCK_CONTROL, OTG_CLOCK_EN, 0, 0x00000001)                                          \
  Y(OTG_CLOCK_CONTROL, OTG_CLOCK_GATE_DIS, 1, 0x00000002)                                    \
  Y(OTG_CLOCK_CONTROL, OTG_CLOCK_ON, 8, 0x00000100)                                          \
  Y(OTG_CLOCK_CONTROL, OTG_BUSY, 16, 0x00010000)                                             \
  Y(OPTC_INPUT_CLOCK_CONTROL, OPTC_INPUT_CLK_EN, 0, 0x00000001)                              \
  Y(OPTC_INPUT_CLOCK_CONTROL, OPTC_INPUT_CLK_GATE_DIS, 1, 0x00000002)                        \
  Y(OPTC_INPUT_CLOCK_CONTROL, OPTC_INPUT_CLK_ON, 8, 0x00000100)                              \
  Y(CONTROL, VTG0_ENABLE, 0, 0x00000001)                                                     \
  Y(CONTROL, VTG0_FP2, 1, 0x0000FFFE)                                                        \
  Y(CONTROL, VTG0_VCOUNT_INIT, 16, 0x7FFF0000)                                               \
  Y(OTG_VSTARTUP_PARAM, VSTARTUP_START, 0, 0x000003FF)                                       \
  Y(OTG_VUPDATE_PARAM, VUPDATE_OFFSET, 0, 0x0000FFFF)                                        \
  Y(OTG_VUPDATE_PARAM, VUPDATE_WIDTH, 16, 0x03FF0000)                                        \
  Y(VTG0_VREADY_PARAM, VREADY_OFFSET, 0, 0x0000FFFF)                                         \
  Y(OTG_MASTER_UPDATE_LOCK, OTG_MASTER_UPDATE_LOCK, 0, 0x00000001)                           \
  Y(OTG_MASTER_UPDATE_LOCK, UPDATE_LOCK_STATUS, 8, 0x00000100)                               \
  Y(OTG_GLOBAL_CONTROL0, OTG_MASTER_UPDATE_LOCK_SEL, 0, 0x00000007)                          \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_X, 0, 0x00007FFF)                             \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_Y, 16, 0x7FFF0000)                            \
  Y(OTG_GLOBAL_CONTROL1, MASTER_UPDATE_LOCK_DB_EN, 31, 0x80000000)                           \
  Y(OTG_GLOBAL_CONTROL2, GLOBAL_UPDATE_LOCK_EN, 0, 0x00000001)                               \
  Y(OTG_GLOBAL_CONTROL2, DIG_UPDATE_LOCATION, 16, 0x03FF0000)                                \
  Y(OTG_DOUBLE_BUFFER_CONTROL, OTG_BLANK_DATA_DOUBLE_BUFFER_EN, 0, 0x00000001)               \
  Y(OTG_DOUBLE_BUFFER_CONTROL, OTG_RANGE_TIMING_DBUF_UPDATE_MODE, 8, 0x00000300)             \
  Y(OTG_BLANK_CONTROL, OTG_BLANK_DATA_EN, 0, 0x00000001)                                     \
  Y(OTG_BLANK_CONTROL, OTG_BLANK_DE_MODE, 1, 0x00000002)                                     \
  Y(OTG_BLANK_CONTROL, OTG_CURRENT_BLANK_STATE, 16, 0x00010000)                              \
  Y(OTG_BLACK_COLOR, OTG_BLACK_COLOR_B_CB, 0, 0x000003FF)                                    \
  Y(OTG_BLACK_COLOR, OTG_BLACK_COLOR_G_Y, 10, 0x000FFC00)                                    \
  Y(OTG_BLACK_COLOR, OTG_BLACK_COLOR_R_CR, 20, 0x3FF00000)                                   \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_SOURCE_SELECT, 0, 0x0000001F)                                  \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_SOURCE_PIPE_SELECT, 5, 0x000000E0)                             \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_RISING_EDGE_DETECT_CNTL, 8, 0x00000300)                        \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_FALLING_EDGE_DETECT_CNTL, 10, 0x00000C00)                      \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_POLARITY_SELECT, 12, 0x00001000)                               \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_FREQUENCY_SELECT, 13, 0x00006000)                              \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_DELAY, 16, 0x001F0000)                                         \
  Y(OTG_TRIGA_CNTL, OTG_TRIGA_CLEAR, 31, 0x80000000)                                         \
  Y(OTG_TRIGA_MANUAL_TRIG, OTG_TRIGA_MANUAL_TRIG, 0, 0x00000001)                             \
  Y(OTG_FORCE_COUNT_NOW_CNTL, OTG_FORCE_COUNT_NOW_MODE, 0, 0x00000003)                       \
  Y(OTG_FORCE_COUNT_NOW_CNTL, OTG_FORCE_COUNT_NOW_OCCURRED, 8, 0x00000100)                   \
  Y(OTG_FORCE_COUNT_NOW_CNTL, OTG_FORCE_COUNT_NOW_CLEAR, 16, 0x00010000)                     \
  Y(OTG_VERT_SYNC_CONTROL, OTG_AUTO_FORCE_VSYNC_MODE, 0, 0x00000003)                         \
  Y(OTG_VERT_SYNC_CONTROL, OTG_FORCE_VSYNC_NEXT_LINE_OCCURRED, 8, 0x00000100)                \
  Y(OTG_VERT_SYNC_CONTROL, OTG_FORCE_VSYNC_NEXT_LINE_CLEAR, 16, 0x00010000)                  \
  Y(OTG_STATIC_SCREEN_CONTROL, OTG_STATIC_SCREEN_EVENT_MASK, 0, 0x0000FFFF)                  \
  Y(OTG_STATIC_SCREEN_CONTROL, OTG_STATIC_SCREEN_FRAME_COUNT, 16, 0x00FF0000)                \
  Y(OTG_STATUS_FRAME_COUNT, OTG_FRAME_COUNT, 0, 0x00FFFFFF)                                  \
  Y(OTG_STATUS, OTG_V_BLANK, 0, 0x00000001)                                                  \
  Y(OTG_STATUS, OTG_V_ACTIVE_DISP, 1, 0x00000002)                                            \
  Y(OTG_STATUS_POSITION, OTG_VERT_COUNT, 0, 0x00007FFF)                                      \
  Y(OTG_STATUS_POSITION, OTG_HORZ_COUNT, 16, 0x7FFF0000)                                     \
  Y(OTG_NOM_VERT_POSITION, OTG_VERT_COUNT_NOM, 0, 0x00007FFF)                                \
  Y(OTG_STEREO_CONTROL, OTG_STEREO_EN, 0, 0x00000001)                                        \
  Y(OTG_STEREO_CONTROL, OTG_STEREO_SYNC_OUTPUT_LINE_NUM, 1, 0x0000FFFE)                      \
  Y(OTG_STEREO_CONTROL, OTG_STEREO_SYNC_OUTPUT_POLARITY, 16, 0x00010000)                     \
  Y(OTG_STEREO_CONTROL, OTG_STEREO_EYE_FLAG_POLARITY, 17, 0x00020000)                        \
  Y(OTG_STEREO_CONTROL, OTG_DISABLE_STEREOSYNC_OUTPUT_FOR_DP, 18, 0x00040000)                \
  Y(OTG_3D_STRUCTURE_CONTROL, OTG_3D_STRUCTURE_EN, 0, 0x00000001)                            \
  Y(OTG_3D_STRUCTURE_CONTROL, OTG_3D_STRUCTURE_STEREO_SEL_OVR, 1, 0x00000002)                \
  Y(OTG_STEREO_STATUS, OTG_STEREO_CURRENT_EYE, 0, 0x00000001)                                \
  Y(OTG_VERTICAL_INTERRUPT0_POSITION, OTG_VERTICAL_INTERRUPT0_LINE_START, 0, 0x00007FFF)     \
  Y(OTG_VERTICAL_INTERRUPT0_POSITION, OTG_VERTICAL_INTERRUPT0_LINE_END, 16, 0x7FFF0000)      \
  Y(OTG_VERTICAL_INTERRUPT1_POSITION, OTG_VERTICAL_INTERRUPT1_LINE_START, 0, 0x00007FFF)     \
  Y(OTG_VERTICAL_INTERRUPT2_CONTROL, OTG_VERTICAL_INTERRUPT2_INT_ENABLE, 0, 0x00000001)      \
  Y(OTG_VERTICAL_INTERRUPT2_POSITION, OTG_VERTICAL_INTERRUPT2_LINE_START, 0, 0x00007FFF)     \
  Y(OTG_CRC_CNTL, OTG_CRC_EN, 0, 0x00000001)                                                 \
  Y(OTG_CRC_CNTL, OTG_CRC_CONT_EN, 4, 0x00000010)                                            \
  Y(OTG_CRC_CNTL, OTG_CRC0_SELECT, 8, 0x00000700)                                            \
  Y(OTG_CRC_CNTL2, OTG_CRC_DSC_MODE, 0, 0x00000001)                                          \
  Y(OTG_CRC_CNTL2, OTG_CRC_DATA_STREAM_COMBINE_MODE, 4, 0x00000010)                          \
  Y(OTG_CRC0_WINDOWA_X_CONTROL, OTG_CRC0_WINDOWA_X_START, 0, 0x00007FFF)                     \
  Y(OTG_CRC0_WINDOWA_X_CONTROL, OTG_CRC0_WINDOWA_X_END, 16, 0x7FFF0000)                      \
  Y(OTG_CRC0_WINDOWA_Y_CONTROL, OTG_CRC0_WINDOWA_Y_START, 0, 0x00007FFF)                     \
  Y(OTG_CRC0_WINDOWA_Y_CONTROL, OTG_CRC0_WINDOWA_Y_END, 16, 0x7FFF0000)                      \
  Y(OTG_CRC0_WINDOWB_X_CONTROL, OTG_CRC0_WINDOWB_X_START, 0, 0x00007FFF)                     \
  Y(OTG_CRC0_WINDOWB_X_CONTROL, OTG_CRC0_WINDOWB_X_END, 16, 0x7FFF0000)                      \
  Y(OTG_CRC0_WINDOWB_Y_CONTROL, OTG_CRC0_WINDOWB_Y_START, 0, 0x00007FFF)                     \
  Y(OTG_CRC0_WINDOWB_Y_CONTROL, OTG_CRC0_WINDOWB_Y_END, 16, 0x7FFF0000)                      \
  Y(OTG_CRC0_DATA_RG, CRC0_R_CR, 0, 0x0000FFFF)                                              \
  Y(OTG_CRC0_DATA_RG, CRC0_G_Y, 16, 0xFFFF0000)                                              \
  Y(OTG_CRC0_DATA_B, CRC0_B_CB, 0, 0x0000FFFF)                                               \
  Y(OTG_VUPDATE_KEEPOUT, MASTER_UPDATE_LOCK_VUPDATE_KEEPOUT_EN, 31, 0x80000000)              \
  Y(OTG_GSL_CONTROL, OTG_GSL0_EN, 0, 0x00000001)                                             \
  Y(OTG_GSL_CONTROL, OTG_GSL1_EN, 1, 0x00000002)                                             \
  Y(OTG_GSL_CONTROL, OTG_GSL2_EN, 2, 0x00000004)                                             \
  Y(OTG_GSL_CONTROL, OTG_GSL_MASTER_EN, 3, 0x00000008)                                       \
  Y(OTG_GSL_CONTROL, OTG_GSL_MASTER_MODE, 4, 0x00000030)                                     \
  Y(OTG_GSL_SOURCE_SELECT, OTG_GSL0_READY_SOURCE_SEL, 0, 0x00000007)                         \
  Y(OTG_GSL_SOURCE_SELECT, OTG_GSL1_READY_SOURCE_SEL, 4, 0x00000070)                         \
  Y(OTG_GSL_SOURCE_SELECT, OTG_GSL2_READY_SOURCE_SEL, 8, 0x00000700)                         \
  Y(OTG_DRR_CONTROL, OTG_V_TOTAL_LAST_USED_BY_DRR, 16, 0x7FFF0000)                           \
  Y(DWB_SOURCE_SELECT, OPTC_DWB0_SOURCE_SELECT, 0, 0x00000007)                               \
  Y(DWB_SOURCE_SELECT, OPTC_DWB1_SOURCE_SELECT, 4, 0x00000070)                               \
  Y(OPTC_DATA_SOURCE_SELECT, OPTC_NUM_OF_INPUT_SEGMENT, 0, 0x00000001)                       \
  Y(OPTC_DATA_SOURCE_SELECT, OPTC_SEG0_SRC_SEL, 8, 0x00000F00)                               \
  Y(OPTC_DATA_SOURCE_SELECT, OPTC_SEG1_SRC_SEL, 12, 0x0000F000)                              \
  Y(OPTC_MEMORY_CONFIG, OPTC_MEM_SEL, 0, 0x0000FFFF)                                         \
  Y(OPTC_DATA_FORMAT_CONTROL, OPTC_DATA_FORMAT, 0, 0x00000003)                               \
  Y(OPTC_DATA_FORMAT_CONTROL, OPTC_DSC_MODE, 4, 0x00000030)                                  \
  Y(OPTC_BYTES_PER_PIXEL, OPTC_DSC_BYTES_PER_PIXEL, 0, 0x7FFFFFFF)                           \
  Y(OPTC_WIDTH_CONTROL, OPTC_SEGMENT_WIDTH, 0, 0x00001FFF)                                   \
  Y(OPTC_WIDTH_CONTROL, OPTC_DSC_SLICE_WIDTH, 16, 0x1FFF0000)                                \
  Y(OPTC_INPUT_GLOBAL_CONTROL, OPTC_UNDERFLOW_CLEAR, 0, 0x00000001)                          \
  Y(OPTC_INPUT_GLOBAL_CONTROL, OPTC_UNDERFLOW_OCCURRED_STATUS, 8, 0x00000100)

// --- HUBBUB (one per pool) ---------------------------------------------------------------------
#define ORV_DCN20_HUBBUB_REGS(X)                          \
  X(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A, 0x00)          \
  X(DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_A, 0x01)      \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A, 0x02)        \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A, 0x03)         \
  X(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A, 0x04) \
  X(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B, 0x05)          \
  X(DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_B, 0x06)      \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_B, 0x07)        \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_B, 0x08)         \
  X(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_B, 0x09) \
  X(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_C, 0x0A)          \
  X(DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_C, 0x0B)      \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_C, 0x0C)        \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_C, 0x0D)         \
  X(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_C, 0x0E) \
  X(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_D, 0x0F)          \
  X(DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_D, 0x10)      \
  X(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_D, 0x11)        \
  X(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_D, 0x12)         \
  X(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D, 0x13) \
  X(DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL, 0x14)             \
  X(DCHUBBUB_ARB_SAT_LEVEL, 0x15)                         \
  X(DCHUBBUB_ARB_DF_REQ_OUTSTAND, 0x16)                   \
  X(DCHUBBUB_ARB_DRAM_STATE_CNTL, 0x17)                   \
  X(DCHUBBUB_TEST_DEBUG_INDEX, 0x18)                      \
  X(DCHUBBUB_TEST_DEBUG_DATA, 0x19)                       \
  X(DCHUBBUB_SDPIF_FB_TOP, 0x1A)                          \
  X(DCHUBBUB_SDPIF_FB_BASE, 0x1B)                         \
  X(DCHUBBUB_SDPIF_FB_OFFSET, 0x1C)                       \
  X(DCHUBBUB_SDPIF_AGP_BASE, 0x1D)                        \
  X(DCHUBBUB_SDPIF_AGP_BOT, 0x1E)                         \
  X(DCHUBBUB_SDPIF_AGP_TOP, 0x1F)                         \
  X(DCHUBBUB_SOFT_RESET, 0x20)                            \
  X(DCHUBBUB_GLOBAL_TIMER_CNTL, 0x21)                     \
  X(DCN_VM_FB_LOCATION_BASE, 0x22)                        \
  X(DCN_VM_FB_LOCATION_TOP, 0x23)                         \
  X(DCN_VM_FB_OFFSET, 0x24)                               \
  X(DCN_VM_AGP_BOT, 0x25)                                 \
  X(DCN_VM_AGP_TOP, 0x26)                                 \
  X(DCN_VM_AGP_BASE, 0x27)                                \
  X(DCN_VM_DEFAULT_ADDR_MSB, 0x28)                        \
  X(DCN_VM_DEFAULT_ADDR_LSB, 0x29)                        \
  X(DCHUBBUB_VM_STATUS0, 0x2A)                            \
  X(DCHUBBUB_VM_STATUS1, 0x2B)                            \
  X(DCN_VM_FAULT_STATUS, 0x2C)                            \
  X(DCN_VM_FAULT_CNTL, 0x2D)

// Watermark fields are 21 bits wide, so a value above 0x1FFFFF (2097151) loses its upper bits
// under the mask and must be limited before it is written. The PTE_META_URGENCY, test-debug and
// VM_STATUS registers have offsets but no rows here, so no field constants exist for them. Each
// force control is a pair of bits, value below enable: bits 0 and 1 for self-refresh, 4 and 5 for
// the p-state change. A fault status splits into three parts: 0x02030001 gives error status 1,
// VMID 3 and pipe 2.
#define ORV_DCN20_HUBBUB_FIELDS(Y)                                                                          \
  Y(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A, 0, 0x001FFFFF)            \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A, 0, 0x001FFFFF)        \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A, 0, 0x001FFFFF)          \
  Y(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A, 0, 0x001FFFFF) \
  Y(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B, 0, 0x001FFFFF)            \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_B, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_B, 0, 0x001FFFFF)        \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_B, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_B, 0, 0x001FFFFF)          \
  Y(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_B, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_B, 0, 0x001FFFFF) \
  Y(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_C, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_C, 0, 0x001FFFFF)            \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_C, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_C, 0, 0x001FFFFF)        \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_C, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_C, 0, 0x001FFFFF)          \
  Y(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_C, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_C, 0, 0x001FFFFF) \
  Y(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_D, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_D, 0, 0x001FFFFF)            \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_D, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_D, 0, 0x001FFFFF)        \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_D, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_D, 0, 0x001FFFFF)          \
  Y(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D, 0, 0x001FFFFF) \
  Y(DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL, DCHUBBUB_ARB_WATERMARK_CHANGE_REQUEST, 8, 0x00000100)              \
  Y(DCHUBBUB_ARB_SAT_LEVEL, DCHUBBUB_ARB_SAT_LEVEL, 0, 0xFFFFFFFF)                                         \
  Y(DCHUBBUB_ARB_DF_REQ_OUTSTAND, DCHUBBUB_ARB_MIN_REQ_OUTSTAND, 16, 0x01FF0000)                           \
  Y(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_VALUE, 0, 0x00000001)              \
  Y(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_ENABLE, 1, 0x00000002)             \
  Y(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_VALUE, 4, 0x00000010)             \
  Y(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_ENABLE, 5, 0x00000020)            \
  Y(DCHUBBUB_SDPIF_FB_TOP, SDPIF_FB_TOP, 0, 0x00FFFFFF)                                                    \
  Y(DCHUBBUB_SDPIF_FB_BASE, SDPIF_FB_BASE, 0, 0x00FFFFFF)                                                  \
  Y(DCHUBBUB_SDPIF_FB_OFFSET, SDPIF_FB_OFFSET, 0, 0x00FFFFFF)                                              \
  Y(DCHUBBUB_SDPIF_AGP_BASE, SDPIF_AGP_BASE, 0, 0x00FFFFFF)                                                \
  Y(DCHUBBUB_SDPIF_AGP_BOT, SDPIF_AGP_BOT, 0, 0x00FFFFFF)                                                  \
  Y(DCHUBBUB_SDPIF_AGP_TOP, SDPIF_AGP_TOP, 0, 0x00FFFFFF)                                                  \
  Y(DCHUBBUB_SOFT_RESET, DCHUBBUB_GLOBAL_SOFT_RESET, 0, 0x00000001)                                        \
  Y(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_REFDIV, 0, 0x0000000F)                               \
  Y(DCHUBBUB_GLOBAL_TIMER_CNTL, DCHUBBUB_GLOBAL_TIMER_ENABLE, 12, 0x00001000)                              \
  Y(DCN_VM_FB_LOCATION_BASE, FB_BASE, 0, 0x00FFFFFF)                                                       \
  Y(DCN_VM_FB_LOCATION_TOP, FB_TOP, 0, 0x00FFFFFF)                                                         \
  Y(DCN_VM_FB_OFFSET, FB_OFFSET, 0, 0x00FFFFFF)                                                            \
  Y(DCN_VM_AGP_BOT, AGP_BOT, 0, 0x00FFFFFF)                                                                \
  Y(DCN_VM_AGP_TOP, AGP_TOP, 0, 0x00FFFFFF)                                                                \
  Y(DCN_VM_AGP_BASE, AGP_BASE, 0, 0x00FFFFFF)                                                              \
  Y(DCN_VM_DEFAULT_ADDR_MSB, DCN_VM_DEFAULT_ADDR_MSB, 0, 0x0000000F)                                       \
  Y(DCN_VM_DEFAULT_ADDR_LSB, DCN_VM_DEFAULT_ADDR_LSB, 0, 0xFFFFFFFF)                                       \
  Y(DCN_VM_FAULT_STATUS, DCN_VM_ERROR_STATUS, 0, 0x0000FFFF)                                               \
  Y(DCN_VM_FAULT_STATUS, DCN_VM_ERROR_VMID, 16, 0x000F0000)                                                \
  Y(DCN_VM_FAULT_STATUS, DCN_VM_ERROR_PIPE, 24, 0x0F000000)                                                \
  Y(DCN_VM_FAULT_CNTL, DCN_VM_ERROR_MODE, 1, 0x00000002)

// --- VMID page-table contexts, per VMID --------------------------------------------------------
#define ORV_DCN20_VMID_REGS(X)                   \
  X(CNTL, 0x0)                                   \
  X(PAGE_TABLE_BASE_ADDR_HI32, 0x1)              \
  X(PAGE_TABLE_BASE_ADDR_LO32, 0x2)              \
  X(PAGE_TABLE_START_ADDR_HI32, 0x3)             \
  X(PAGE_TABLE_START_ADDR_LO32, 0x4)             \
  X(PAGE_TABLE_END_ADDR_HI32, 0x5)               \
  X(PAGE_TABLE_END_ADDR_LO32, 0x6)

// The names say CONTEXT0, but one set of shifts and masks serves all 16 contexts; the context is
// picked by the vmid argument of vmid_reg, not by the field. The base entry is a full 64 bits in
// two halves, while the start and end are page numbers of 36 bits, 4 high and 32 low, so an
// address has to be turned into a page number before it is split. In CNTL a depth of 3 and a block
// size of 9 give (3 << 1) | (9 << 3) = 0x4E; bit 0 has no row.
#define ORV_DCN20_VMID_FIELDS(Y)                                                                   \
  Y(CNTL, VM_CONTEXT0_PAGE_TABLE_DEPTH, 1, 0x00000006)                                             \
  Y(CNTL, VM_CONTEXT0_PAGE_TABLE_BLOCK_SIZE, 3, 0x00000078)                                        \
  Y(PAGE_TABLE_BASE_ADDR_HI32, VM_CONTEXT0_PAGE_DIRECTORY_ENTRY_HI32, 0, 0xFFFFFFFF)               \
  Y(PAGE_TABLE_BASE_ADDR_LO32, VM_CONTEXT0_PAGE_DIRECTORY_ENTRY_LO32, 0, 0xFFFFFFFF)               \
  Y(PAGE_TABLE_START_ADDR_HI32, VM_CONTEXT0_START_LOGICAL_PAGE_NUMBER_HI4, 0, 0x0000000F)          \
  Y(PAGE_TABLE_START_ADDR_LO32, VM_CONTEXT0_START_LOGICAL_PAGE_NUMBER_LO32, 0, 0xFFFFFFFF)         \
  Y(PAGE_TABLE_END_ADDR_HI32, VM_CONTEXT0_END_LOGICAL_PAGE_NUMBER_HI4, 0, 0x0000000F)              \
  Y(PAGE_TABLE_END_ADDR_LO32, VM_CONTEXT0_END_LOGICAL_PAGE_NUMBER_LO32, 0, 0xFFFFFFFF)

// --- DCCG (one per pool) -----------------------------------------------------------------------
#define ORV_DCN20_DCCG_REGS(X)          \
  X(DPPCLK_DTO_CTRL, 0x00)              \
  X(DPPCLK0_DTO_PARAM, 0x01)            \
  X(DPPCLK1_DTO_PARAM, 0x02)            \
  X(DPPCLK2_DTO_PARAM, 0x03)            \
  X(DPPCLK3_DTO_PARAM, 0x04)            \
  X(DPPCLK4_DTO_PARAM, 0x05)            \
  X(DPPCLK5_DTO_PARAM, 0x06)            \
  X(REFCLK_CNTL, 0x07)                  \
  X(DISPCLK_FREQ_CHANGE_CNTL, 0x08)     \
  X(OTG0_PIXEL_RATE_CNTL, 0x09)         \
  X(OTG1_PIXEL_RATE_CNTL, 0x0A)         \
  X(OTG2_PIXEL_RATE_CNTL, 0x0B)         \
  X(OTG3_PIXEL_RATE_CNTL, 0x0C)         \
  X(OTG4_PIXEL_RATE_CNTL, 0x0D)         \
  X(OTG5_PIXEL_RATE_CNTL, 0x0E)

// The per-pipe enables are one bit each, pipe i at bit 2 x i; the DTO
// parameter and pixel-rate fields are the same in every instance's register.
#define ORV_DCN20_DCCG_FIELDS(Y)                                              \
  Y(DPPCLK_DTO_CTRL, DPPCLK0_DTO_ENABLE, 0, 0x00000001)                       \
  Y(DPPCLK_DTO_CTRL, DPPCLK1_DTO_ENABLE, 2, 0x00000004)                       \
  Y(DPPCLK_DTO_CTRL, DPPCLK2_DTO_ENABLE, 4, 0x00000010)                       \
  Y(DPPCLK_DTO_CTRL, DPPCLK3_DTO_ENABLE, 6, 0x00000040)                       \
  Y(DPPCLK_DTO_CTRL, DPPCLK4_DTO_ENABLE, 8, 0x00000100)                       \
  Y(DPPCLK_DTO_CTRL, DPPCLK5_DTO_ENABLE, 10, 0x00000400)                      \
  Y(DPPCLK0_DTO_PARAM, DPPCLK0_DTO_PHASE, 0, 0x000000FF)                      \
  Y(DPPCLK0_DTO_PARAM, DPPCLK0_DTO_MODULO, 8, 0x0000FF00)                     \
  Y(REFCLK_CNTL, REFCLK_CLOCK_EN, 0, 0x00000001)                              \
  Y(REFCLK_CNTL, REFCLK_SRC_SEL, 4, 0x00000070)                               \
  Y(DISPCLK_FREQ_CHANGE_CNTL, DCCG_FIFO_ERRDET_OVR_EN, 0, 0x00000001)         \
  Y(OTG0_PIXEL_RATE_CNTL, OTG_ADD_PIXEL, 0, 0x00000001)                       \
  Y(OTG0_PIXEL_RATE_CNTL, OTG_DROP_PIXEL, 1, 0x00000002)

// --- constants generated from the lists ----------------------------------------------------------
// Relative offsets within an instance: <block>_<register>.
#define ORV_DCN20_REL(prefix, reg, off) inline constexpr uint32_t prefix##_##reg = (off);
// A register list calls its X with two arguments, while ORV_DCN20_REL needs three, so a small
// wrapper for each block supplies the missing prefix. X(DCSURF_SURFACE_PITCH, 0x04) thus becomes
// the constant HUBP_DCSURF_SURFACE_PITCH = 0x04. The prefix also keeps the blocks apart inside the
// one namespace. BASE, STRIDE and COUNT are taken as suffixes by the layout constants above, so a
// pipe register with one of those bare names would redefine HUBP_BASE, HUBP_STRIDE or HUBP_COUNT
// and fail to compile.
#define ORV_DCN20_HUBP_REL(reg, off) ORV_DCN20_REL(HUBP, reg, off)
// The list is called OPTC but its constants start with OTG_, which needs care with two registers.
// CONTROL at 0x11 becomes OTG_CONTROL, while the register OTG_CONTROL at 0x0E becomes
// OTG_OTG_CONTROL. The field constants carry no block prefix, so OTG_CONTROL__OTG_MASTER_EN__SHIFT
// belongs to the register at OTG_OTG_CONTROL, and CONTROL__VTG0_ENABLE__SHIFT to the one at
// OTG_CONTROL. Registers that begin with OPTC_ take the same prefix, as in OTG_OPTC_WIDTH_CONTROL
// = 0x41.
#define ORV_DCN20_OTG_REL(reg, off) ORV_DCN20_REL(OTG, reg, off)
// Hub register names already carry their own DCHUBBUB_ or DCN_VM_ start, so the generated names
// are doubled, as in HUBBUB_DCHUBBUB_ARB_SAT_LEVEL = 0x15 and HUBBUB_DCN_VM_FB_OFFSET = 0x24. A
// name listed twice in one list is a redefinition and stops the build, but two different names at
// the same offset compile, so the offset of a new row has to be compared with its neighbours by
// eye.
#define ORV_DCN20_HUBBUB_REL(reg, off) ORV_DCN20_REL(HUBBUB, reg, off)
// The names in this list are short, so the prefix is what makes them usable: CNTL becomes
// VMID_CNTL. The register name passes through this wrapper before it is pasted, and the
// preprocessor expands such an argument first. If an including source had already defined a macro
// called CNTL, the constant would be built from that macro's text instead. The same holds for
// CONTROL in the OPTC list, so this header should come before any header that defines such common
// words as macros.
#define ORV_DCN20_VMID_REL(reg, off) ORV_DCN20_REL(VMID, reg, off)
// The clock registers of one kind lie side by side, so the offset for pipe i is the constant for
// instance 0 plus i: for pipe 3, DCCG_DPPCLK0_DTO_PARAM + 3 = 0x01 + 3 = 0x04, which is
// DCCG_DPPCLK3_DTO_PARAM. The same step works from DCCG_OTG0_PIXEL_RATE_CNTL. This relies on the
// rows staying consecutive, so a new register must not be put between them. Field constants exist
// under the instance 0 names only and are used for the other instances too.
#define ORV_DCN20_DCCG_REL(reg, off) ORV_DCN20_REL(DCCG, reg, off)
// These five lines carry no semicolon because ORV_DCN20_REL ends each constant with its own. The
// wrappers have to be defined before this point, since the lists expand here, and they are dropped
// straight after so that they do not reach the including source. The list macros themselves stay
// defined, because other code expands them again with its own X or Y. The constants are inline, so
// a header included by many sources still yields one definition of each.
ORV_DCN20_HUBP_REGS(ORV_DCN20_HUBP_REL)
ORV_DCN20_OPTC_REGS(ORV_DCN20_OTG_REL)
ORV_DCN20_HUBBUB_REGS(ORV_DCN20_HUBBUB_REL)
ORV_DCN20_VMID_REGS(ORV_DCN20_VMID_REL)
ORV_DCN20_DCCG_REGS(ORV_DCN20_DCCG_REL)
#undef ORV_DCN20_HUBP_REL
#undef ORV_DCN20_OTG_REL
#undef ORV_DCN20_HUBBUB_REL
#undef ORV_DCN20_VMID_REL
#undef ORV_DCN20_DCCG_REL
#undef ORV_DCN20_REL

// The TTU control fields are the same in every surface and cursor
// register; the field records name them once (from surface 0's register).
// Fields: <register>__<field>__SHIFT and <register>__<field>_MASK.
#define ORV_DCN20_FIELD(reg, field, shift, mask)                 \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN20_HUBP_FIELDS(ORV_DCN20_FIELD)
ORV_DCN20_OPTC_FIELDS(ORV_DCN20_FIELD)
ORV_DCN20_HUBBUB_FIELDS(ORV_DCN20_FIELD)
ORV_DCN20_VMID_FIELDS(ORV_DCN20_FIELD)
ORV_DCN20_DCCG_FIELDS(ORV_DCN20_FIELD)
#undef ORV_DCN20_FIELD

// Absolute dword offsets (segment base passed in, so the model and the
// driver's register tables use one rule).
constexpr uint32_t hubp_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  // Pipe 2 and the primary surface address at 0x12, with the segment at 0x34C0, give 0x34C0 +
  // 0x000 + 2 x 0x100 + 0x12 = 0x36D2. The result counts dwords, so a byte offset is four times as
  // large, 0xDB48. The inputs are taken as they come: inst must be below HUBP_COUNT and rel below
  // HUBP_STRIDE. Instance 6 with rel 0 would yield 0x600 in the segment, which is OTG_H_TOTAL of
  // controller 0. HUBP_DCSURF_SURFACE_FLIP_INTERRUPT is the one pipe offset not to pass here;
  // hubp_flip_interrupt_reg finds that register.
  return seg2 + HUBP_BASE + inst * HUBP_STRIDE + rel;
}
// Gives the one pipe register that hubp_reg cannot reach, because it lies outside the pipe's own
// 0x100 dwords. There is no rel argument, as each pipe has a single such register. Code that fills
// a HUBP record from ORV_DCN20_HUBP_REGS therefore needs a special case for
// DCSURF_SURFACE_FLIP_INTERRUPT: its row supplies the name and the place in the record, and this
// function supplies the number. The mask bit SURFACE_FLIP_INT_MASK is bit 0 of the register found
// here.
constexpr uint32_t hubp_flip_interrupt_reg(uint32_t seg2, uint32_t inst) {
  // The pipe index is the same as for hubp_reg but the step is 0x10, not 0x100, so one address
  // cannot be derived from the other by adding a constant. With the segment at 0x34C0, pipe 0 is
  // at 0x34C0 + 0x2500 = 0x59C0 and pipe 5 is at 0x59C0 + 5 x 0x10 = 0x5A10. Both lie above the
  // 0x000-0xFFF window that the other blocks share, so a mapping or a model that covers just that
  // window does not include them.
  return seg2 + HUBP_FLIP_INTERRUPT_BASE + inst * HUBP_FLIP_INTERRUPT_STRIDE;
}
// Serves the whole OPTC list, not just the registers whose names begin with OTG_: the OPTC_,
// VTG0_, DWB_ and plain CONTROL registers share the controller's 0x80 dwords and use the same
// instance number. The rel argument is one of the generated OTG_ constants. Passing OTG_CONTROL
// selects the register listed as CONTROL at 0x11; the master enable is reached with
// OTG_OTG_CONTROL at 0x0E.
constexpr uint32_t otg_reg(uint32_t seg2, uint32_t inst, uint32_t rel) {
  // For controller 1 and OTG_V_TOTAL at 0x05 the sum is 0x34C0 + 0x600 + 0x80 + 0x05 = 0x3B45. The
  // stride is half that of a pipe, so an offset of 0x80 or more runs into the next controller:
  // instance 0 with rel 0x85 gives the same 0x3B45. Instance 6 would give 0x900 in the segment,
  // the first watermark register of the hub arbiter, so callers keep inst below OTG_COUNT.
  return seg2 + OTG_BASE + inst * OTG_STRIDE + rel;
}
// There is one arbiter, so no instance is passed; the saturation level at 0x15 comes out as 0x34C0
// + 0x900 + 0x15 = 0x3DD5. For the watermark sets the choice is made in rel: a register of set A
// plus 5, 10 or 15 is the same register of set B, C or D. The self-refresh exit watermark, for
// example, is 0x03 in set A and 0x03 + 15 = 0x12 in set D. This holds as long as the 20 rows keep
// their order.
constexpr uint32_t hubbub_reg(uint32_t seg2, uint32_t rel) { return seg2 + HUBBUB_BASE + rel; }
// Addresses one register of one page-table context. The vmid argument is the context number
// itself, the value that the VMID field of a pipe's VMID_SETTINGS_0 holds and that
// DCN_VM_ERROR_VMID reports after a fault, so a fault can be traced back to its context's
// registers without any conversion. The rel argument is one of the VMID_ constants, 0 to 6. In
// each address pair the high half comes first, at the odd offset, and the low half follows it.
constexpr uint32_t vmid_reg(uint32_t seg2, uint32_t vmid, uint32_t rel) {
  // The last context and its last register show that the array just fits: 0x34C0 + 0xA00 + 15 x 8
  // + 6 = 0x3F3E, two dwords below the clock generator's first register at 0x3F40. A vmid of 16
  // with rel 0 would give exactly 0x3F40, which is DPPCLK_DTO_CTRL, so the number must stay within
  // 0 to 15. The field masks above do that for a value read from a register; a number from
  // elsewhere has to be checked by the caller.
  return seg2 + VMID_BASE + vmid * VMID_STRIDE + rel;
}
// No instance is passed, since the pipe or controller number is already part of rel: controller
// 5's pixel-rate register is 0x34C0 + 0xA80 + 0x09 + 5 = 0x3F4E. An instance index beyond 5 moves
// into another kind of register, as DPPCLK0_DTO_PARAM plus 6 is 0x07, the reference clock control.
// DPPCLK_DTO_CTRL differs from both groups: it is one register for all pipes, so a change for one
// pipe has to keep the enable bits of the others.
constexpr uint32_t dccg_reg(uint32_t seg2, uint32_t rel) { return seg2 + DCCG_BASE + rel; }

// The sums on the left are exclusive ends, so equality is allowed: 0x000 + 6 x 0x100 = 0x600 means
// the last pipe dword is 0x5FF and the controllers start right behind it. These checks compare
// relative offsets and so hold for any segment base. They cover the size of a block, base plus
// count times stride, and not the single rows; a row whose offset reaches the stride of its block
// would pass here and still fall into the next instance.
static_assert(HUBP_BASE + HUBP_COUNT * HUBP_STRIDE <= OTG_BASE);
// Here too the fit is exact, 0x600 + 6 x 0x80 = 0x900. Raising OTG_COUNT to 7 gives 0x980 and
// fails, and so does a stride of 0x100, which gives 0xC00. The address functions do not look at
// the counts, so this line and its neighbours are where a changed count or stride shows up as a
// build error instead of two blocks sharing the same registers.
static_assert(OTG_BASE + OTG_COUNT * OTG_STRIDE <= HUBBUB_BASE);
// 0xA00 + 16 x 8 = 0xA80 leaves no dword between the contexts and the clock generator. If a
// context ever needs more than eight registers, the stride has to grow, and DCCG_BASE must move up
// by 0x80 for each eight dwords added to the stride. The clock generator has room for that, since
// it ends far below the limit checked on the next line.
static_assert(VMID_BASE + VMID_COUNT * VMID_STRIDE <= DCCG_BASE);
// The 0x80 is a size set aside for the clock generator by hand, as the block has no count or
// stride to compute one from. It gives an end of 0xB00, well inside the 0x1000 dwords that the
// display blocks share. The highest listed offset is 0x0E; if a register is ever added at 0x80 or
// above, this number has to be raised with it, because the check does not read the list.
static_assert(DCCG_BASE + 0x80 <= 0x1000);
// The flip registers take 0x2500 + 6 x 0x10 = 0x2560, which leaves 0x20 dwords, or two more pipes,
// before the next group at 0x2580. Eight pipes would end exactly on that limit and nine would
// fail. The count is HUBP_COUNT, shared with the first check, so a larger number of pipes runs out
// of room in the pipe range before it does here. Only this check looks at addresses above 0xFFF.
static_assert(HUBP_FLIP_INTERRUPT_BASE + HUBP_COUNT * HUBP_FLIP_INTERRUPT_STRIDE <= 0x2580);   // the OTG sync status next

}  // namespace orv::regs::dcn20

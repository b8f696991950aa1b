// Registers that the DCN 2.1 display hub adds to the DCN 2.0 hub layout
// (zeduve_regs_dcn20_hub.h), shared by the driver and the machine model:
// the pipes' VM deadline and chroma flip registers and their
// initialisation register, and the hub arbiter's urgent bandwidth
// fractions and latencies, its VM-row watermark copies and the host-VM
// (IOMMU) path.
//
// DCN 2.1 keeps the DCN 2.0 segment and block layout; the roles below
// sit in ranges the DCN 2.0 (and DCN 1.0) lists leave free: a pipe's at
// relative 0x80-0x86 of its HUBP instance, the arbiter's at relative
// 0x40-0x51 of the HUBBUB block.  Rows are X(register, relative offset)
// and Y(register, field, shift, mask), as in the DCN 2.0 header.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn21 {

// The display engine's segment 2 on DCN 2.1: the DCN 2.0 one.
inline constexpr uint32_t DCN21_SEG2_BASE = dcn20::DCN20_SEG2_BASE;
inline constexpr uint32_t DCN21_HUBP_COUNT = 4;

// --- HUBP, per instance ------------------------------------------------------------------------
#define ORV_DCN21_HUBP_REGS(X)  \
  X(VBLANK_PARAMETERS_5, 0x80)  \
  X(VBLANK_PARAMETERS_6, 0x81)  \
  X(FLIP_PARAMETERS_3, 0x82)    \
  X(FLIP_PARAMETERS_4, 0x83)    \
  X(FLIP_PARAMETERS_5, 0x84)    \
  X(FLIP_PARAMETERS_6, 0x85)    \
  X(HUBP_INIT_CNTL, 0x86)

#define ORV_DCN21_HUBP_FIELDS(Y)                                              \
  Y(VBLANK_PARAMETERS_5, REFCYC_PER_VM_GROUP_VBLANK, 0, 0x007FFFFF)           \
  Y(VBLANK_PARAMETERS_6, REFCYC_PER_VM_REQ_VBLANK, 0, 0x007FFFFF)             \
  Y(FLIP_PARAMETERS_3, REFCYC_PER_VM_GROUP_FLIP, 0, 0x007FFFFF)               \
  Y(FLIP_PARAMETERS_4, REFCYC_PER_VM_REQ_FLIP, 0, 0x007FFFFF)                 \
  Y(FLIP_PARAMETERS_5, REFCYC_PER_PTE_GROUP_FLIP_C, 0, 0x007FFFFF)            \
  Y(FLIP_PARAMETERS_6, REFCYC_PER_META_CHUNK_FLIP_C, 0, 0x007FFFFF)

// The GFX 9 tiling fields of the surface address configuration, which the
// DCN 2.1 pipes program as DCN 1.0 does (the DCN 2.0 list has none):
// Y(field, shift, mask), the DCN 1.0 bits.
#define ORV_DCN21_HUBP_TILING_FIELDS(Y) \
  Y(NUM_BANKS, 3, 0x00000038)           \
  Y(NUM_SE, 8, 0x00000300)              \
  Y(NUM_RB_PER_SE, 10, 0x00000C00)

// The value the initialisation writes to HUBP_INIT_CNTL.
inline constexpr uint32_t HUBP_INIT_CNTL_VALUE = 1u << 26;

// --- HUBBUB ------------------------------------------------------------------------------------
#define ORV_DCN21_HUBBUB_REGS(X)                      \
  X(DCHUBBUB_ARB_FRAC_URG_BW_NOM_A, 0x40)             \
  X(DCHUBBUB_ARB_FRAC_URG_BW_NOM_B, 0x41)             \
  X(DCHUBBUB_ARB_FRAC_URG_BW_NOM_C, 0x42)             \
  X(DCHUBBUB_ARB_FRAC_URG_BW_NOM_D, 0x43)             \
  X(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_A, 0x44)            \
  X(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_B, 0x45)            \
  X(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_C, 0x46)            \
  X(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_D, 0x47)            \
  X(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_A, 0x48)   \
  X(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_B, 0x49)   \
  X(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_C, 0x4A)   \
  X(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_D, 0x4B)   \
  X(DCHUBBUB_ARB_HOSTVM_CNTL, 0x4C)                   \
  X(DCHVM_CTRL0, 0x4D)                                \
  X(DCHVM_CLK_CTRL, 0x4F)                             \
  X(DCHVM_RIOMMU_CTRL0, 0x50)                         \
  X(DCHVM_RIOMMU_STAT0, 0x51)

// Each watermark register of the DCN 2.0 list carries a second field on
// DCN 2.1, its VM-row copy, in the bits above the 21-bit watermark; that
// copy keeps the low 11 bits of the value written.
#define ORV_DCN21_HUBBUB_WM_SET_FIELDS(Y, S)                                                                       \
  Y(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, DCHUBBUB_ARB_VM_ROW_URGENCY_WATERMARK_##S, 21, 0xFFE00000)          \
  Y(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, DCHUBBUB_ARB_VM_ROW_ALLOW_SR_ENTER_WATERMARK_##S, 21, 0xFFE00000) \
  Y(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, DCHUBBUB_ARB_VM_ROW_ALLOW_SR_EXIT_WATERMARK_##S, 21, 0xFFE00000)   \
  Y(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S, DCHUBBUB_ARB_VM_ROW_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S,  \
    21, 0xFFE00000)                                                                                               \
  Y(DCHUBBUB_ARB_FRAC_URG_BW_NOM_##S, DCHUBBUB_ARB_FRAC_URG_BW_NOM_##S, 0, 0x000003FF)                         \
  Y(DCHUBBUB_ARB_FRAC_URG_BW_FLIP_##S, DCHUBBUB_ARB_FRAC_URG_BW_FLIP_##S, 0, 0x000003FF)                       \
  Y(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S, DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_##S, 0, 0x001FFFFF)

#define ORV_DCN21_HUBBUB_FIELDS(Y)                                                                         \
  ORV_DCN21_HUBBUB_WM_SET_FIELDS(Y, A)                                                                     \
  ORV_DCN21_HUBBUB_WM_SET_FIELDS(Y, B)                                                                     \
  ORV_DCN21_HUBBUB_WM_SET_FIELDS(Y, C)                                                                     \
  ORV_DCN21_HUBBUB_WM_SET_FIELDS(Y, D)                                                                     \
  Y(DCHUBBUB_ARB_DF_REQ_OUTSTAND, DCHUBBUB_ARB_MIN_REQ_OUTSTAND_COMMIT_THRESHOLD, 0, 0x000001FF)           \
  Y(DCHUBBUB_ARB_HOSTVM_CNTL, DCHUBBUB_ARB_MAX_QOS_COMMIT_THRESHOLD, 24, 0x0F000000)                       \
  Y(DCHVM_CTRL0, HOSTVM_INIT_REQ, 0, 0x00000001)                                                           \
  Y(DCHVM_CLK_CTRL, HVM_DISPCLK_R_GATE_DIS, 0, 0x00000001)                                                 \
  Y(DCHVM_CLK_CTRL, HVM_DISPCLK_G_GATE_DIS, 8, 0x00000100)                                                 \
  Y(DCHVM_CLK_CTRL, HVM_DCFCLK_R_GATE_DIS, 16, 0x00010000)                                                 \
  Y(DCHVM_CLK_CTRL, HVM_DCFCLK_G_GATE_DIS, 24, 0x01000000)                                                 \
  Y(DCHVM_RIOMMU_CTRL0, HOSTVM_PREFETCH_REQ, 0, 0x00000001)                                                \
  Y(DCHVM_RIOMMU_CTRL0, HOSTVM_POWERSTATUS, 8, 0x00000100)                                                 \
  Y(DCHVM_RIOMMU_STAT0, RIOMMU_ACTIVE, 0, 0x00000001)                                                      \
  Y(DCHVM_RIOMMU_STAT0, HOSTVM_INIT_DONE, 4, 0x00000010)

// --- constants generated from the lists --------------------------------------------------------
#define ORV_DCN21_REL(prefix, reg, off) inline constexpr uint32_t prefix##_##reg = (off);
#define ORV_DCN21_HUBP_REL(reg, off) ORV_DCN21_REL(HUBP, reg, off)
#define ORV_DCN21_HUBBUB_REL(reg, off) ORV_DCN21_REL(HUBBUB, reg, off)
ORV_DCN21_HUBP_REGS(ORV_DCN21_HUBP_REL)
ORV_DCN21_HUBBUB_REGS(ORV_DCN21_HUBBUB_REL)
#undef ORV_DCN21_HUBP_REL
#undef ORV_DCN21_HUBBUB_REL
#undef ORV_DCN21_REL

#define ORV_DCN21_FIELD(reg, field, shift, mask)                 \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN21_HUBP_FIELDS(ORV_DCN21_FIELD)
ORV_DCN21_HUBBUB_FIELDS(ORV_DCN21_FIELD)
#undef ORV_DCN21_FIELD

using dcn20::hubbub_reg;
using dcn20::hubp_reg;

// The DCN 2.1 ranges stay clear of the DCN 2.0 and DCN 1.0 roles of the
// same instance (0x00-0x63 and 0x70-0x7B of a pipe, 0x00-0x2D of the
// arbiter) and inside the block's stride.
static_assert(HUBP_VBLANK_PARAMETERS_5 >= 0x80 && HUBP_HUBP_INIT_CNTL < dcn20::HUBP_STRIDE);
static_assert(HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_A > dcn20::HUBBUB_DCN_VM_FAULT_CNTL);
static_assert(dcn20::HUBBUB_BASE + HUBBUB_DCHVM_RIOMMU_STAT0 < dcn20::VMID_BASE);

}  // namespace orv::regs::dcn21

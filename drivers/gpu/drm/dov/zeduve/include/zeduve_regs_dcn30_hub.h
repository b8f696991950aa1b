// Registers that the DCN 3.0 display hub pipe adds to the DCN 2.0 and 2.1
// hub layouts (zeduve_regs_dcn20_hub.h, zeduve_regs_dcn21_hub.h), shared
// by the driver and the machine model: the secondary chroma and chroma
// meta address pairs, the dynamic-metadata VM deadline, the packer count
// of the surface address configuration and the DCC independent-block
// settings of the surface control.  The DCN 3.0 hub arbiter uses the
// DCN 2.0 and 2.1 arbiter registers and adds none.
//
// The DCN 3.0 pipe keeps the DCN 2.0 instance layout; its own registers
// sit at relative 0x90-0x94 of a HUBP instance, its own fields in bits
// the earlier lists leave free.  Rows are X(register, relative offset)
// and Y(register, field, shift, mask).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_hub.h"

namespace orv::regs::dcn30 {

inline constexpr uint32_t DCN30_HUBP_COUNT = 6;

// --- HUBP, per instance ------------------------------------------------------------------------
#define ORV_DCN30_HUBP_REGS(X)                        \
  X(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH_C, 0x90)    \
  X(DCSURF_SECONDARY_SURFACE_ADDRESS_C, 0x91)         \
  X(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH_C, 0x92) \
  X(DCSURF_SECONDARY_META_SURFACE_ADDRESS_C, 0x93)    \
  X(DCN_DMDATA_VM_CNTL, 0x94)

#define ORV_DCN30_HUBP_FIELDS(Y)                                                                           \
  Y(DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH_C, SECONDARY_SURFACE_ADDRESS_HIGH_C, 0, 0x0000FFFF)              \
  Y(DCSURF_SECONDARY_SURFACE_ADDRESS_C, SECONDARY_SURFACE_ADDRESS_C, 0, 0xFFFFFFFF)                        \
  Y(DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH_C, SECONDARY_META_SURFACE_ADDRESS_HIGH_C, 0, 0x0000FFFF)    \
  Y(DCSURF_SECONDARY_META_SURFACE_ADDRESS_C, SECONDARY_META_SURFACE_ADDRESS_C, 0, 0xFFFFFFFF)              \
  Y(DCN_DMDATA_VM_CNTL, REFCYC_PER_VM_DMDATA, 0, 0x0000FFFF)                                               \
  Y(DCSURF_ADDR_CONFIG, NUM_PKRS, 16, 0x00070000)                                                          \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_IND_BLK, 20, 0x00300000)                                   \
  Y(DCSURF_SURFACE_CONTROL, PRIMARY_SURFACE_DCC_IND_BLK_C, 22, 0x00C00000)                                 \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_SURFACE_DCC_IND_BLK, 24, 0x03000000)                                 \
  Y(DCSURF_SURFACE_CONTROL, SECONDARY_SURFACE_DCC_IND_BLK_C, 26, 0x0C000000)

// --- constants generated from the lists --------------------------------------------------------
#define ORV_DCN30_HUBP_REL(reg, off) inline constexpr uint32_t HUBP_##reg = (off);
ORV_DCN30_HUBP_REGS(ORV_DCN30_HUBP_REL)
#undef ORV_DCN30_HUBP_REL

#define ORV_DCN30_FIELD(reg, field, shift, mask)                 \
  inline constexpr uint32_t reg##__##field##__SHIFT = (shift); \
  inline constexpr uint32_t reg##__##field##_MASK = (mask);
ORV_DCN30_HUBP_FIELDS(ORV_DCN30_FIELD)
#undef ORV_DCN30_FIELD

using dcn20::hubbub_reg;
using dcn20::hubp_reg;

static_assert(HUBP_DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH_C > dcn21::HUBP_HUBP_INIT_CNTL &&
              HUBP_DCN_DMDATA_VM_CNTL < dcn20::HUBP_STRIDE);
// The packer field stays clear of the DCN 1.0 and 2.0 address-configuration
// fields (bits 0-13), the independent-block settings of the surface
// control's DCN 2.0 flags (bits 0-19).
static_assert((DCSURF_ADDR_CONFIG__NUM_PKRS_MASK & 0x3FFFu) == 0);
static_assert(((DCSURF_SURFACE_CONTROL__PRIMARY_SURFACE_DCC_IND_BLK_MASK |
                DCSURF_SURFACE_CONTROL__SECONDARY_SURFACE_DCC_IND_BLK_C_MASK) & 0xFFFFFu) == 0);

}  // namespace orv::regs::dcn30

// DCN 3.0 pipe combiner (MPC) registers.  The DCN 3.0 MPC keeps the DCN 2.0
// layout (zeduve_regs_dcn20_dpp.h: MPCC j at 0x1C00 + 0x60 j, per-OPP stage
// k at 0x1E40 + 0x20 k, shared registers at 0x1F00) for what both
// generations have; the per-MPCC gamut remap sits in the free part of each
// MPCC block, the shared additions beside the DCN 2.0 shared registers, and
// the RMUs (shaper and 3D table units) in blocks of 0x80 from 0x2200 of the
// same segment, a range no DCN block uses (the domain power gating ends
// below 0x2100, the hot-plug controls start at 0x24C0).  Shared by the
// driver and the GPU model.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dpp.h"

namespace orv::regs::dcn30 {

// ---- per MPCC, within the DCN 2.0 block -----------------------------------
inline constexpr uint32_t mmMPCC_GAMUT_REMAP_MODE = 0x12;
inline constexpr uint32_t mmMPC_GAMUT_REMAP_C11_C12_A = 0x13;  // to + 5
inline constexpr uint32_t mmMPC_GAMUT_REMAP_C11_C12_B = 0x19;  // to + 5
static_assert(mmMPC_GAMUT_REMAP_C11_C12_B + 5 < regs::dcn20::mmMPCC_OGAM_RAMA);

ORV_DCN30_FIELD(MPCC_OGAM_MEM_PWR_EN, 0, 1)       // beside the DCN 2.0 force field
ORV_DCN30_FIELD(MPCC_OGAM_MEM_PWR_FORCE3, 4, 2)
ORV_DCN30_FIELD(MPCC_OGAM_MEM_PWR_STATE, 8, 2)
ORV_DCN30_FIELD(MPCC_GAMUT_REMAP_MODE, 0, 2)
ORV_DCN30_FIELD(MPCC_GAMUT_REMAP_MODE_CURRENT, 4, 2)
ORV_DCN30_FIELD(MPCC_OGAM_MODE3, 0, 2)
ORV_DCN30_FIELD(MPCC_OGAM_SELECT, 4, 1)
ORV_DCN30_FIELD(MPCC_OGAM_MODE_CURRENT, 8, 2)
ORV_DCN30_FIELD(MPCC_OGAM_SELECT_CURRENT, 12, 1)
ORV_DCN30_FIELD(MPCC_OGAM3_LUT_WRITE_COLOR_MASK, 0, 3)
ORV_DCN30_FIELD(MPCC_OGAM3_LUT_HOST_SEL, 4, 1)
ORV_DCN30_FIELD(MPCC_OGAM3_LUT_DATA, 0, 18)

// ---- per OPP: further fields of the DCN 2.0 output mux ---------------------
ORV_DCN30_FIELD(MPC_OUT_RATE_CONTROL_DISABLE, 8, 1)
ORV_DCN30_FIELD(MPC_OUT_RATE_CONTROL, 12, 1)
ORV_DCN30_FIELD(MPC_OUT_FLOW_CONTROL_MODE, 16, 1)
ORV_DCN30_FIELD(MPC_OUT_FLOW_CONTROL_COUNT, 20, 11)

// ---- shared, beside the DCN 2.0 shared registers --------------------------
inline constexpr uint32_t mmMPC_OUT_CSC_COEF_FORMAT = 0x02;
inline constexpr uint32_t mmMPC_RMU_CONTROL = 0x03;
inline constexpr uint32_t mmMPC_RMU_MEM_PWR_CTRL = 0x04;
inline constexpr uint32_t mmMPC_DWB_MUX = 0x05;  // writeback unit w at + w
static_assert(regs::dcn20::MPC_GLOBAL_BASE + mmMPC_DWB_MUX < regs::dcn20::OPP_BASE);

ORV_DCN30_FIELD(MPC_DWB_MUX, 0, 4)
ORV_DCN30_FIELD(MPC_DWB_MUX_STATUS, 4, 4)
ORV_DCN30_FIELD(MPC_RMU0_MUX, 0, 4)
ORV_DCN30_FIELD(MPC_RMU0_MUX_STATUS, 4, 4)
ORV_DCN30_FIELD(MPC_RMU1_MUX, 8, 4)
ORV_DCN30_FIELD(MPC_RMU1_MUX_STATUS, 12, 4)
ORV_DCN30_FIELD(MPC_RMU0_MEM_PWR_EN, 0, 1)
ORV_DCN30_FIELD(MPC_RMU0_MEM_PWR_FORCE, 1, 2)
ORV_DCN30_FIELD(MPC_RMU0_SHAPER_MEM_PWR_STATE, 4, 2)
ORV_DCN30_FIELD(MPC_RMU0_3DLUT_MEM_PWR_STATE, 6, 2)
ORV_DCN30_FIELD(MPC_RMU1_MEM_PWR_EN, 8, 1)
ORV_DCN30_FIELD(MPC_RMU1_MEM_PWR_FORCE, 9, 2)
ORV_DCN30_FIELD(MPC_RMU1_SHAPER_MEM_PWR_STATE, 12, 2)
ORV_DCN30_FIELD(MPC_RMU1_3DLUT_MEM_PWR_STATE, 14, 2)

// ---- RMU r at 0x2200 + 0x80 r ----------------------------------------------
inline constexpr uint32_t RMU_BASE = 0x2200;
inline constexpr uint32_t RMU_STRIDE = 0x80;
inline constexpr uint32_t RMU_COUNT = 3;
static_assert(RMU_BASE + RMU_COUNT * RMU_STRIDE <= 0x24C0);
inline constexpr uint32_t mmRMU_SHAPER_CONTROL = 0x00;
inline constexpr uint32_t mmRMU_SHAPER_LUT_WRITE_EN_MASK = 0x01;
inline constexpr uint32_t mmRMU_SHAPER_LUT_INDEX = 0x02;
inline constexpr uint32_t mmRMU_SHAPER_LUT_DATA = 0x03;
inline constexpr uint32_t mmRMU_3DLUT_MODE = 0x04;
inline constexpr uint32_t mmRMU_3DLUT_INDEX = 0x05;
inline constexpr uint32_t mmRMU_3DLUT_DATA = 0x06;
inline constexpr uint32_t mmRMU_3DLUT_DATA_30BIT = 0x07;
inline constexpr uint32_t mmRMU_3DLUT_READ_WRITE_CONTROL = 0x08;
// Shaper memories: start B, G, R, end B, G, R, then 17 region registers.
inline constexpr uint32_t mmRMU_SHAPER_RAMA = 0x20;
inline constexpr uint32_t mmRMU_SHAPER_RAMB = 0x40;
inline constexpr uint32_t RMU_SHAPER_REGION_0_1 = 6;
inline constexpr uint32_t RMU_SHAPER_REGION_32_33 = 22;

ORV_DCN30_FIELD(MPC_RMU_SHAPER_LUT_MODE, 0, 2)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_MODE_CURRENT, 8, 2)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_LUT_WRITE_EN_MASK, 0, 3)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_LUT_WRITE_SEL, 4, 1)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_LUT_INDEX, 0, 8)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_LUT_DATA, 0, 24)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_REGION_START, 0, 16)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_REGION_START_SEGMENT, 20, 7)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_REGION_END, 0, 16)
ORV_DCN30_FIELD(MPC_RMU_SHAPER_REGION_END_BASE, 16, 14)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_MODE, 0, 2)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_SIZE, 4, 1)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_MODE_CURRENT, 8, 2)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_INDEX, 0, 11)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_DATA0, 0, 16)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_DATA1, 16, 16)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_DATA_30BIT, 0, 30)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_RAM_SEL, 0, 1)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_30BIT_EN, 4, 1)
ORV_DCN30_FIELD(MPC_RMU_3DLUT_WRITE_EN_MASK, 8, 4)

inline constexpr uint32_t rmu_reg(uint32_t rmu, uint32_t reg) { return RMU_BASE + RMU_STRIDE * rmu + reg; }

}  // namespace orv::regs::dcn30

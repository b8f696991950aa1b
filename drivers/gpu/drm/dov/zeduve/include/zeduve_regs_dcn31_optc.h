// Registers of the DCN 3.1 output timing controller (OTG/OPTC), shared by
// the driver and the machine model.
//
// DCN 3.1 has four OTGs on the DCN 3.0 map (zeduve_regs_dcn30_optc.h): the
// same range, stride, registers and fields.  The operations DCN 3.1 adds
// (start and stop with the disable point, DRR with a mid-frame total, ODM
// memory selection by segment width) use registers both maps already name.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_optc.h"

namespace orv::regs::dcn31 {

inline constexpr uint32_t OTG_BASE = dcn30::OTG_BASE, OTG_STRIDE = dcn30::OTG_STRIDE, OTG_COUNT = 4;

constexpr uint32_t otg_reg(uint32_t seg2, uint32_t inst, uint32_t rel) { return dcn30::otg_reg(seg2, inst, rel); }

// The line-buffer memories of the OPTC: one memory holds a segment of up to
// this many pixels.
inline constexpr uint32_t OPTC_MEMORY_PIXELS = 2560;
inline constexpr uint32_t OPTC_MEMORY_COUNT = 8;

}  // namespace orv::regs::dcn31

// Registers the DCN 3.1 sequencer writes beyond the DCN 2.0 ones, shared by
// the driver and the machine model.  DCN 3.1 keeps the DCN 2.0 power
// domains (HUBP i in domain 2i, DSC i in domain 16 + i), the request-enable
// register and the clock-gating controls in segment 2; the cold start's
// memory-power options add three registers right after the DCN 2.0 block
// (0x2051-0x2053, below the DP DTOs at 0x2060).
//
// - DMU_MEM_PWR_CNTL: the DMCU ERAM's power force (3 = forced off), used
//   when the engine runs without its DMCU.
// - ODM_MEM_PWR_CTRL3: the ODM memories' power modes (unassigned memories
//   and the vblank mode).
// - MMHUBBUB_MEM_PWR_CNTL: the VGA memory's power force.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"

namespace orv::regs::dcn31_hwseq {

using field = dcn20_hwseq::field;

inline constexpr uint32_t DMU_MEM_PWR_CNTL = 0x2051;
inline constexpr uint32_t ODM_MEM_PWR_CTRL3 = 0x2052;
inline constexpr uint32_t MMHUBBUB_MEM_PWR_CNTL = 0x2053;
inline constexpr field DMCU_ERAM_MEM_PWR_FORCE = {8, 0x00000300u};
inline constexpr field ODM_MEM_UNASSIGNED_PWR_MODE = {0, 0x00000003u};
inline constexpr field ODM_MEM_VBLANK_PWR_MODE = {8, 0x00000100u};
inline constexpr field VGA_MEM_PWR_FORCE = {1, 0x00000002u};

// The power domains DCN 3.1 gates: HUBPs 0 to 3 and DSCs 0 to 2.
inline constexpr uint32_t HUBP_DOMAINS = 4;
inline constexpr uint32_t DSC_DOMAIN_BASE = 16;
inline constexpr uint32_t DSC_DOMAINS = 3;

static_assert(DMU_MEM_PWR_CNTL > dcn20_hwseq::RBBMIF_TIMEOUT_DIS_2);
static_assert(MMHUBBUB_MEM_PWR_CNTL < dcn20_hwseq::DP_DTO0_PHASE);

}  // namespace orv::regs::dcn31_hwseq

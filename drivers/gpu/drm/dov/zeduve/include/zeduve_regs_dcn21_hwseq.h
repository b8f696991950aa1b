// Registers the DCN 2.1 sequencer reads beyond the DCN 2.0 ones, shared by
// the driver and the machine model.  Segment 2 of the display engine's
// base-table row, beside the DCN 2.0 sequencer registers (0x2000-0x20FF).
//
// - The golden-settings check after S0i3: the microsecond time base holds
//   its reset value 0x00120464 only when the display engine lost its state
//   (the driver's own set-up writes another value), so the golden settings
//   run only then.
// - VM context 0's page-table base as the memory hub holds it (the driver
//   hands the system context to the HUBBUB with this base).
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"

namespace orv::regs::dcn21_hwseq {

using field = dcn20_hwseq::field;

inline constexpr uint32_t S0I3_GOLDEN_INIT_VALUE = 0x00120464;   // MICROSECOND_TIME_BASE_DIV after reset

inline constexpr uint32_t VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32 = 0x2080;
inline constexpr uint32_t VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32 = 0x2081;
inline constexpr field PAGE_DIRECTORY_ENTRY_HI32 = {0, 0xFFFFFFFFu};
inline constexpr field PAGE_DIRECTORY_ENTRY_LO32 = {0, 0xFFFFFFFFu};

static_assert(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32 > dcn20_hwseq::dp_dto_modulo(dcn20_hwseq::DP_DTO_COUNT - 1));
static_assert(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32 <= dcn20_hwseq::kLast);

}  // namespace orv::regs::dcn21_hwseq

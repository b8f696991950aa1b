// DCN 3.0 hub arbiter: the DCN 2.0 record with the DCN 2.1 watermark
// groups and read-back, its own system context (VM context 0 without the
// host-VM path), DCC capability with its swizzle table and request-mode
// bits, the set-A watermark copy of start-up, the urgent refresh after
// front-end programming and the p-state force.  The DCN 3.02, 3.03 and
// 3.1 arbiters build on the same construct.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"

namespace orv {

using dcn30_hubbub = dcn20_hubbub;

inline constexpr u32 DCN30_DET_SIZE = 0x2E000;   // 184 KB

// The DCN 3.0 arbiter's records: the DCN 2.0 and 2.1 arbiter roles.
void dcn30_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2);
void dcn30_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask);

// Installs the DCN 3.0 table, ctx and records, p-state test index 11 and
// the DET size; the pool fills the 16 VMID objects after.
void hubbub3_construct(dcn30_hubbub* hubbub3, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                       const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask);

int hubbub3_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa_config);
bool hubbub3_dcc_support_swizzle(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                                 segment_order* segment_order_vert);
bool hubbub3_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output);
bool hubbub3_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                bool safe_to_lower);
// Copies the set-A watermark registers into sets B to D (start-up).
void hubbub3_init_watermarks(hubbub* hubbub);
// Programs the cached set-A urgent watermark again at the pool's DCHUB
// reference clock.
void hubbub3_refresh_urgent_watermark_a(hubbub* hubbub);
void hubbub3_force_pstate_change_control(hubbub* hubbub, bool force, bool allow);

}  // namespace orv

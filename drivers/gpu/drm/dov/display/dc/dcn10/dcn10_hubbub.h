// The DCN hub arbiter record: the shared `hubbub`, its register, shift and
// mask records, the p-state debug index and the last programmed
// watermarks.  DCN 1.0 operations; DCN 2.0 (dcn20_hubbub.h) reuses them.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hub.h"

namespace orv {

// One record for every generation: the DCN 2.1 and 3.1 roles keep
// register 0 and field mask 0 on the generations without them.
struct dcn_hubbub_registers {
  ORV_DCN20_HUBBUB_REGS(ORV_DCN_DECL_REG)
  ORV_DCN21_HUBBUB_REGS(ORV_DCN_DECL_REG)
  ORV_DCN31_HUBBUB_REGS(ORV_DCN_DECL_REG)
};
struct dcn_hubbub_shift {
  ORV_DCN20_HUBBUB_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN21_HUBBUB_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN31_HUBBUB_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn_hubbub_mask {
  ORV_DCN20_HUBBUB_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN21_HUBBUB_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN31_HUBBUB_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn10_hubbub {
  hubbub base;
  const dcn_hubbub_registers* regs;
  const dcn_hubbub_shift* shifts;
  const dcn_hubbub_mask* masks;
  u32 debug_test_index_pstate;
  dcn_watermark_set watermarks;   // last programmed, ns; 0 at creation
};

inline dcn10_hubbub* TO_DCN10_HUBBUB(hubbub* h) { return reinterpret_cast<dcn10_hubbub*>(h); }
static_assert(__builtin_offsetof(dcn10_hubbub, base) == 0);

void hubbub1_construct(hubbub* hubbub, dc_context* ctx, const dcn_hubbub_registers* regs,
                       const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask);

// Watermark groups; each returns true when it left a lower watermark pending.
bool hubbub1_program_urgent_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                       bool safe_to_lower);
bool hubbub1_program_stutter_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                        unsigned int refclk_mhz, bool safe_to_lower);
bool hubbub1_program_pstate_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                       bool safe_to_lower);
// The register value of a watermark: reference cycles, at most 0x1FFFFF.
u32 hubbub1_convert_and_clamp(u32 wm_ns, u32 refclk_mhz, u32 clamp_value);

bool hubbub1_is_allow_self_refresh_enabled(hubbub* hubbub);
void hubbub1_set_self_refresh_allowed(hubbub* hubbub, bool allow);
bool hubbub1_verify_allow_pstate_change_high(hubbub* hubbub);
void hubbub1_soft_reset(hubbub* hubbub, bool reset);
void hubbub1_pulse_watermark_change_request(hubbub* hubbub);
void hubbub1_wm_read_state(hubbub* hubbub, dcn_hubbub_wm* wm);
bool hubbub1_dcc_support_swizzle(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                                 segment_order* segment_order_vert);
bool hubbub1_dcc_support_pixel_format(u32 format, unsigned int* bytes_per_element);

// The DCC decision both generations share, from the bytes per element and
// segment orders the generation's support tables gave.
enum dcc_request_mode : u32 { dcc_req_256_256, dcc_req_128_128, dcc_req_256_64 };
dcc_request_mode hubbub1_dcc_request_mode(const dc_dcc_surface_param* input, unsigned int bpe,
                                          segment_order horz, segment_order vert, u32 detile_buf_size);
void hubbub1_dcc_fill_cap(dcc_request_mode mode, dc_surface_dcc_cap* output);

}  // namespace orv

// DCN 3.1 hub arbiter: the DCN 3.0 record with the return buffer split
// into four per-pipe detile buffers (DETs) and a compressed buffer, all
// counted in 64 KB segments; the DCN 3.1 watermark layout with its second
// stutter level, the p-state check on the DCN 3.1 debug word, the DCHUB
// reference clock from the hub's own timer and the system context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"

namespace orv {

inline constexpr int DCN31_DET_COUNT = 4;

struct dcn31_hubbub {
  dcn20_hubbub hb2;                   // first: the earlier operations see their record
  u32 pixel_chunk_size;               // bytes
  u32 crb_size_segs;                  // configured return buffer, 64 KB segments
  u32 compbuf_size_segments;          // compressed buffer now, 64 KB segments
  u32 det_size[DCN31_DET_COUNT];      // DET of HUBP 0 to 3, 64 KB segments
};

inline dcn31_hubbub* TO_DCN31_HUBBUB(hubbub* h) { return reinterpret_cast<dcn31_hubbub*>(h); }
static_assert(__builtin_offsetof(dcn31_hubbub, hb2) == 0);

// The DCN 3.1 arbiter's records: the DCN 2.0 and 2.1 roles with the DCN
// 3.1 widths, and the DCN 3.1 roles.
void dcn31_hubbub_regs_init(dcn_hubbub_registers* regs, u32 seg2);
void dcn31_hubbub_shift_mask_init(dcn_hubbub_shift* shift, dcn_hubbub_mask* mask);

// The DCN 3.0 construct, then the DCN 3.1 table, p-state test index 6 and
// the three sizes (KB; the pool gives 384, 8 and 1792).
void hubbub31_construct(dcn31_hubbub* hubbub31, dc_context* ctx, const dcn_hubbub_registers* hubbub_regs,
                        const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask,
                        int det_size_kb, int pixel_chunk_size_kb, int config_return_buffer_size_kb);

void hubbub31_init(hubbub* hubbub);
void hubbub31_program_det_size(hubbub* hubbub, int hubp_inst, unsigned det_buffer_size_in_kbyte);
void dcn31_program_compbuf_size(hubbub* hubbub, unsigned compbuf_size_kb, bool safe_to_increase);
bool hubbub31_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                 bool safe_to_lower);
bool hubbub31_verify_allow_pstate_change_high(hubbub* hubbub);
void hubbub31_get_dchub_ref_freq(hubbub* hubbub, unsigned int dccg_ref_freq_inKhz, unsigned int* dchub_ref_freq_inKhz);
bool hubbub31_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output);
int hubbub31_init_dchub_sys_ctx(hubbub* hubbub, const hubbub_phys_addr_config* pa_config);

// A watermark in reference cycles: ns x MHz / 1000 in 32 bits, at most
// `clamp_value` (a larger one warns once).
u32 hubbub31_convert_and_clamp(u32 wm_ns, u32 refclk_mhz, u32 clamp_value);

}  // namespace orv

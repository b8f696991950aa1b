// DCN 3.1 display clock generator: the DCN 2.0 DCCG record with the DCN
// 2.0 DPP clock DTOs, and DCN 3.1's PHY symbol clocks, the DTB clock DTO
// of each timing generator, the DTB-based audio DTO and the clock-change
// mode.  The pool releases it with dccg2_destroy.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"

namespace orv {

void dcn31_dccg_regs_init(dccg_registers* regs, u32 seg2);
void dcn31_dccg_shift_mask_init(dccg_shift* shift, dccg_mask* mask);

// A zeroed DCCG on the records, or none (with the break-to-debugger trace)
// when memory is exhausted.  May sleep (allocates).
dccg* dccg31_create(dc_context* ctx, const dccg_registers* regs, const dccg_shift* dccg_shift,
                    const dccg_mask* dccg_mask);

void dccg31_get_dccg_ref_freq(dccg* dccg, unsigned int xtalin_freq_inKhz, unsigned int* dccg_ref_freq_inKhz);
void dccg31_init(dccg* dccg);
void dccg31_set_physymclk(dccg* dccg, int phy_inst, int clk_src, bool force_enable);
void dccg31_set_dtbclk_dto(dccg* dccg, int dtb_inst, int req_dtbclk_khz, int num_odm_segments,
                           const dc_crtc_timing* timing);
void dccg31_set_audio_dtbclk_dto(dccg* dccg, u32 req_audio_dtbclk_khz);
void dccg31_set_clock_change_mode(dccg* dccg, u32 mode);

// The clock manager's DTB reference hook (clk_mgr_dccg_ops::set_dtbclk_ref):
// stores the reference DTB clock in kHz.
void dccg31_set_dtbclk_ref(dccg* dccg, int dtbclk_ref_khz);

}  // namespace orv

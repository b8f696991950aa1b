// DCN 2.0v2 request, deadline and QoS register calculation: the DCN 2.0
// calculators with one byte per element where the DCN 2.0 table has none,
// and the minimum time to urgency counted into the next-start line.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_rq_dlg_calc_20.h"

namespace orv {

// Gives the dml20v2_ entry points their bodies: each one hands its arguments to the shared
// calculator in dml20_rqdlg and does no arithmetic or checking itself. The request, attribute and
// deadline calls pass true as the last argument, which selects the 2.0v2 rules. The sizing and
// cursor calls have no such argument, so their results do not depend on the revision. No state is
// kept here; results leave through the caller's pointers.
void dml20v2_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                               const dml_pipe_params* pipe) {
  dml20_rqdlg::get_rq_reg(mode_lib, rq_regs, pipe, true);
}

void dml20v2_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                                  const dml_pipe_src_params* pipe_src) {
  dml20_rqdlg::get_rq_params(mode_lib, rq_param, pipe_src, true);
}

// The revision flag is passed here as well, so an attribute query made on its own follows the same
// rules as a full request calculation.
void dml20v2_get_meta_and_pte_attr(display_mode_lib* mode_lib, dml_rq_dlg_plane* rq_dlg_param,
                                   dml_rq_misc_plane* rq_misc_param,
                                   dml_rq_sizing_plane* rq_sizing_param, uint32_t vp_width,
                                   uint32_t vp_height, uint32_t data_pitch, uint32_t meta_pitch,
                                   int32_t source_format, int32_t tiling, int32_t macro_tile_size,
                                   int32_t source_scan, bool is_chroma) {
  dml20_rqdlg::meta_and_pte_attr(mode_lib, rq_dlg_param, rq_misc_param, rq_sizing_param, vp_width,
                                 vp_height, data_pitch, meta_pitch, source_format, tiling,
                                 macro_tile_size, source_scan, is_chroma, true);
}

void dml20v2_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* rq_regs,
                                    const dml_rq_sizing_plane* rq_sizing) {
  // mode_lib stops here: the register fields are derived from rq_sizing alone.
  dml20_rqdlg::extract_rq_sizing_regs(rq_regs, rq_sizing);
}

void dml20v2_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                                dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                                uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                                bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                                bool immediate_flip_support) {
  // The flags remain in the signature because the slot's callers pass them; get_dlg_reg has no
  // parameters for them.
  dml20_rqdlg::get_dlg_reg(mode_lib, dlg_regs, ttu_regs, pipes, num_pipes, pipe_idx, true);
}

void dml20v2_calculate_ttu_cursor(display_mode_lib* mode_lib,
                                  double* refcyc_per_req_delivery_pre_cur,
                                  double* refcyc_per_req_delivery_cur, double refclk_freq_in_mhz,
                                  double ref_freq_to_pix_freq, double hscale_pixel_rate_l,
                                  double hscl_ratio, double vratio_pre_l, double vratio_l,
                                  uint32_t cur_width, int32_t cur_bpp) {
  // The prefetch result pointer goes first and the active one second. Both are double*, so
  // swapping them would still compile.
  dml20_rqdlg::ttu_cursor(refcyc_per_req_delivery_pre_cur, refcyc_per_req_delivery_cur,
                          refclk_freq_in_mhz, ref_freq_to_pix_freq, hscale_pixel_rate_l,
                          hscl_ratio, vratio_pre_l, vratio_l, cur_width, cur_bpp);
}

}  // namespace orv

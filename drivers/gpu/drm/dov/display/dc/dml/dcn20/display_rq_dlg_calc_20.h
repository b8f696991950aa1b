// DCN 2.0 request (RQ), deadline (DLG) and QoS (TTU) register calculation
// for one pipe of a validated configuration, in both DCN 2.0 projects.
// Floating-point code: callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

// The rq_dlg_get_rq_reg slot: zero-fills the image and computes it.
void dml20_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe);
// The request parameters of the pipe's surface; *rq_param must be zero.
void dml20_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                                const dml_pipe_src_params* pipe_src);
// One plane's meta and page-table attributes.
void dml20_get_meta_and_pte_attr(display_mode_lib* mode_lib, dml_rq_dlg_plane* rq_dlg_param,
                                 dml_rq_misc_plane* rq_misc_param,
                                 dml_rq_sizing_plane* rq_sizing_param, uint32_t vp_width,
                                 uint32_t vp_height, uint32_t data_pitch, uint32_t meta_pitch,
                                 int32_t source_format, int32_t tiling, int32_t macro_tile_size,
                                 int32_t source_scan, bool is_chroma);
void dml20_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* rq_regs,
                                  const dml_rq_sizing_plane* rq_sizing);

// The rq_dlg_get_dlg_reg slot.  The five flags change no output.
void dml20_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                              bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                              bool immediate_flip_support);
// One cursor's request-delivery times (prefetch and active).
void dml20_calculate_ttu_cursor(display_mode_lib* mode_lib, double* refcyc_per_req_delivery_pre_cur,
                                double* refcyc_per_req_delivery_cur, double refclk_freq_in_mhz,
                                double ref_freq_to_pix_freq, double hscale_pixel_rate_l,
                                double hscl_ratio, double vratio_pre_l, double vratio_l,
                                uint32_t cur_width, int32_t cur_bpp);

// The 2.0v2 twins: one byte per element where the DCN 2.0 table has none,
// and the minimum time to urgency in the next-start line.
void dml20v2_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                               const dml_pipe_params* pipe);
void dml20v2_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                                  const dml_pipe_src_params* pipe_src);
void dml20v2_get_meta_and_pte_attr(display_mode_lib* mode_lib, dml_rq_dlg_plane* rq_dlg_param,
                                   dml_rq_misc_plane* rq_misc_param,
                                   dml_rq_sizing_plane* rq_sizing_param, uint32_t vp_width,
                                   uint32_t vp_height, uint32_t data_pitch, uint32_t meta_pitch,
                                   int32_t source_format, int32_t tiling, int32_t macro_tile_size,
                                   int32_t source_scan, bool is_chroma);
void dml20v2_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* rq_regs,
                                    const dml_rq_sizing_plane* rq_sizing);
void dml20v2_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                                dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                                uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                                bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                                bool immediate_flip_support);
void dml20v2_calculate_ttu_cursor(display_mode_lib* mode_lib,
                                  double* refcyc_per_req_delivery_pre_cur,
                                  double* refcyc_per_req_delivery_cur, double refclk_freq_in_mhz,
                                  double ref_freq_to_pix_freq, double hscale_pixel_rate_l,
                                  double hscl_ratio, double vratio_pre_l, double vratio_l,
                                  uint32_t cur_width, int32_t cur_bpp);

// The shared implementation; v2 selects the second revision's points.
namespace dml20_rqdlg {
void get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs, const dml_pipe_params* pipe,
                bool v2);
void get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                   const dml_pipe_src_params* pipe_src, bool v2);
void meta_and_pte_attr(display_mode_lib* mode_lib, dml_rq_dlg_plane* rq_dlg_param,
                       dml_rq_misc_plane* rq_misc_param, dml_rq_sizing_plane* rq_sizing_param,
                       uint32_t vp_width, uint32_t vp_height, uint32_t data_pitch,
                       uint32_t meta_pitch, int32_t source_format, int32_t tiling,
                       int32_t macro_tile_size, int32_t source_scan, bool is_chroma, bool v2);
void extract_rq_sizing_regs(dml_rq_regs_plane* rq_regs, const dml_rq_sizing_plane* rq_sizing);
void get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs, dml_ttu_regs* ttu_regs,
                 const dml_pipe_params* pipes, uint32_t num_pipes, uint32_t pipe_idx, bool v2);
void ttu_cursor(double* pre, double* cur, double refclk, double rfpf, double hscale_rate_l,
                double hscl_ratio, double vratio_pre_l, double vratio_l, uint32_t cur_width,
                int32_t cur_bpp);
}  // namespace dml20_rqdlg

}  // namespace orv

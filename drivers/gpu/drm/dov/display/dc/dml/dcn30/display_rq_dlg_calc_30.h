// DCN 3.0 and 3.1 request (RQ), deadline (DLG) and QoS (TTU) register
// calculation for one pipe of a validated configuration.  The four
// operations of the project table are declared in display_mode_vba_30.h;
// this header adds the steps they are built from.
// Floating-point code: callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

// The request parameters of the pipe's surface; the record is zero-filled
// first.
void dml30_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                         const dml_pipe_params* pipe);
// One plane's swath, meta and page-table geometry (chroma: the second
// plane; alpha: the second plane is the alpha plane of RGBE with alpha).
void dml30_get_surface_rq_params(display_mode_lib* mode_lib, dml_rq_misc_plane* misc,
                                 dml_rq_sizing_plane* sizing, dml_rq_dlg_plane* dlg,
                                 const dml_pipe_params* pipe, bool is_chroma, bool is_alpha);
// The size codes of one plane's block of the request image.
void dml30_extract_rq_sizing_regs(dml_rq_regs_plane* rq_regs, const dml_rq_sizing_plane* sizing);

// Reference-clock cycles to deliver one line (requests 1) or one request.
double dml30_get_refcyc_per_delivery(uint32_t odm_combine, double recout_width,
                                     uint32_t hactive, double refclk_mhz, double pixel_clk_mhz,
                                     double vratio, double hscale_pixel_rate,
                                     uint32_t delivery_width, uint32_t req_per_swath_ub);
// One cursor's request delivery in prefetch and in active lines.
void dml30_calculate_ttu_cursor(double* refcyc_per_req_delivery_pre_cur,
                                double* refcyc_per_req_delivery_cur, uint32_t cur_width,
                                double refclk_mhz, double ref_freq_to_pix_freq,
                                double hscale_pixel_rate_l, double hscl_ratio,
                                double vratio_pre_l, double vratio_l, int32_t cur_format);

// The shared implementation; dcn31 selects the DCN 3.1 differences (and the
// source file its one-time warnings name).
namespace dml30_rqdlg {
void get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq, const dml_pipe_params* pipe,
                   bool dcn31);
void get_surface_rq_params(display_mode_lib* mode_lib, dml_rq_misc_plane* misc,
                           dml_rq_sizing_plane* sizing, dml_rq_dlg_plane* dlg,
                           const dml_pipe_params* pipe, bool is_chroma, bool is_alpha,
                           bool dcn31);
void get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* regs, const dml_pipe_params* pipe,
                bool dcn31);
void get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg, dml_ttu_regs* ttu,
                 const dml_pipe_params* pipes, uint32_t num_pipes, uint32_t pipe_idx, bool dcn31);
void ttu_cursor(double* pre, double* cur, uint32_t cur_width, double refclk, double ratio,
                double hscale_rate_l, double hscl_ratio, double vratio_pre_l, double vratio_l,
                int32_t cur_format, bool dcn31);
}  // namespace dml30_rqdlg

}  // namespace orv

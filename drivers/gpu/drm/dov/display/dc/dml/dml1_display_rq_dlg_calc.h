// DCN 1.0 request, deadline and QoS register calculation of the display
// mode library: the request parameters of a pipe and the three images
// HUBP 1.0 programs; the deadline side runs its own prefetch schedule.  Floating-point code: callers hold a dc_fpu_begin/dc_fpu_end
// section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

// The request parameters of the pipe's surface; *rq_param must be zero.
void dml1_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                               const dml_pipe_src_params pipe_src);
// Writes the request image; the caller passes a zero-filled one (the two
// linear PTE-row fields are not written).
void dml1_extract_rq_regs(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                          const dml_rq_params rq_param);

// The deadline and QoS images of a pipe from its request parameters (the
// luma and chroma groups), the caller's system parameters and the pipe's
// timing; zero-fills both images first.
void dml1_rq_dlg_get_dlg_params(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                                dml_ttu_regs* ttu_regs, const dml_rq_dlg_plane rq_dlg_param_l,
                                const dml_rq_dlg_plane rq_dlg_param_c,
                                const dml_dlg_sys_params dlg_sys_param,
                                const dml_pipe_params e2e_pipe_param, bool cstate_en,
                                bool pstate_en, bool vm_en, bool iflip_en);

// Internal steps, for the tests.
void dml1_get_bytes_per_element(int32_t source_format, bool is_chroma, uint32_t* bytes);
void dml1_get_surf_rq_param(display_mode_lib* mode_lib, dml_rq_sizing_plane* rq_sizing_param,
                            dml_rq_dlg_plane* rq_dlg_param, dml_rq_misc_plane* rq_misc_param,
                            const dml_pipe_src_params pipe_src, bool is_chroma);
void dml1_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* rq_regs,
                                 const dml_rq_sizing_plane rq_sizing);

}  // namespace orv

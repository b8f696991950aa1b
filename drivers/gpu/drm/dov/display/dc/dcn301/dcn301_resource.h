// The DCN 3.01 resource pool (four pipes, any of which may be fused off):
// the mode library's DCN 3.01 records, the construct's bounding-box patch,
// the clock states rebuilt from the SMU's clock table and the watermark
// sets of a validated state.  Validation itself is the DCN 3.0 one.
//
// The floating-point parts live in dc/dml/dcn301/ and run inside FPU
// sections.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"

namespace orv {

// --- Mode-library records (dc/dml/dcn301/dcn301_soc_bb.cpp) -----------------------
// Module-wide and writable: the construct and the clock-state update patch
// them in place.
extern dml_ip_params dcn3_01_ip;
extern dml_soc_bounding_box dcn3_01_soc;
// Puts both records back to their built-in values (tests, a second construct).
void dcn301_reset_bw_records();

// The construct's part: for a hardware revision 0x01 to 0xFE the pool's
// OTG and pipe counts, the latency overrides and the video BIOS's
// latencies; then the mode library's pipe and OTG counts from the fuses
// (bit i set = pipe i fused off).  Inside the caller's FPU section.
void dcn301_init_soc_bounding_box(dc* dc, resource_pool* pool, u32 pipe_fuses);
// The update_bw_bounding_box slot: clock state i from clock-table row i,
// then `dc`'s mode library.  Inside the caller's FPU section.
void dcn301_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);
// The calculate_wm_and_dlg slot: sets d, c, b, a each at its own state with
// the latencies of its watermark-table row, the pipes' clocks and the
// register images.  Opens its own FPU section ("dcn301_calculate_wm_and_dlg")
// around the body.
void dcn301_calculate_wm_and_dlg(dc* dc, dc_state* context, void* pipes, int pipe_cnt, int vlevel);
void dcn301_calculate_wm_and_dlg_fp(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel);
// One watermark set at one state (the DCN 2.1 procedure).
void dcn301_calculate_wm_set_for_vlevel(int vlevel, const wm_range_table_entry* table_entry, dcn_watermarks* wm_set,
                                        display_mode_lib* dml, dml_pipe_params* pipes, int pipe_cnt);

}  // namespace orv

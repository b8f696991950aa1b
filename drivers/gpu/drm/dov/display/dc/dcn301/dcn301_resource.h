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

// --- Pool (dc/dcn301/dcn301_resource.cpp) ------------------------------------------

extern const resource_caps dcn301_res_cap;
extern const resource_funcs dcn301_res_pool_funcs;
extern const dc_plane_cap dcn301_plane_cap;

// The pool for `dc`, or none when a block could not be made (the half-built
// pool is torn down).  Only the init data's virtual-link count is read.
resource_pool* dcn301_create_resource_pool(const dc_init_data* init_data, dc* dc);
// Releases every block the pool holds and clears its slots.
void dcn301_resource_destruct(resource_pool* pool);
void dcn301_destroy_resource_pool(resource_pool** pool);

// The four low bits of the pipe-fuse register, as read (bit i set = pipe i
// fused off).
u32 dcn301_read_pipe_fuses(dc_context* ctx);

dce_hwseq* dcn301_hwseq_create(dc_context* ctx);
void dcn301_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn301_create_audio(dc_context* ctx, unsigned int inst);
// Engines 0 to 3; none past them.
stream_encoder* dcn301_stream_encoder_create(engine_id eng_id, dc_context* ctx);
link_encoder* dcn301_link_encoder_create(const encoder_init_data* enc_init_data);
panel_cntl* dcn301_panel_cntl_create(const panel_cntl_init_data* init_data);
clock_source* dcn301_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                         bool dp_clk_src);
hubp* dcn301_hubp_create(dc_context* ctx, u32 inst);
dpp* dcn301_dpp_create(dc_context* ctx, u32 inst);
output_pixel_processor* dcn301_opp_create(dc_context* ctx, u32 inst);
timing_generator* dcn301_timing_generator_create(dc_context* ctx, u32 inst);
// The arbiter with its 16 VMID objects and a VMID count of 16.
hubbub* dcn301_hubbub_create(dc_context* ctx);
dce_aux* dcn301_aux_engine_create(dc_context* ctx, u32 inst);
dce_i2c_hw* dcn301_i2c_hw_create(dc_context* ctx, u32 inst);
bool dcn301_dwbc_create(dc_context* ctx, resource_pool* pool);
bool dcn301_mmhubbub_create(dc_context* ctx, resource_pool* pool);

}  // namespace orv

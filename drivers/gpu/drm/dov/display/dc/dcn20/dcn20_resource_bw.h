// The DCN 2.0 pool's bridge into the display mode library: the IP records
// and SoC bounding boxes of the engine with their adjustment to the
// machine, the pipe records built from a validation state, the writeback
// arbitration, the bandwidth validation with its watermarks, clocks and
// per-pipe register images, and the pipe split, merge and ODM decisions.
//
// The floating-point parts live in dc/dml/dcn20/ (dcn20_soc_bb.cpp,
// dcn20_bw_validate.cpp) and run inside FPU sections; the pipe topology
// operations (dcn20_resource_bw.cpp) are integer code.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pp_display.h"

namespace orv {

struct dc;

// IP records and bounding boxes.  Initialised data adjusted in place once by
// the pool construct before the mode library copies them; the Ziza 12 box
// starts all zero.
extern dml_ip_params dcn20_ip_ziza10;
extern dml_ip_params dcn20_ip_ziza14;
extern dml_soc_bounding_box dcn20_soc_ziza10;
extern dml_soc_bounding_box dcn20_soc_ziza14;
extern dml_soc_bounding_box dcn20_soc_ziza12;

// Lowers the box's clock states to the SMU's maximum clocks (kHz) and drops
// trailing states that became equal.  Floating point: inside an FPU section.
void dcn20_cap_soc_clocks(dml_soc_bounding_box* bb, pp_smu_nv_clock_table max_clocks);
// Writes the Display Core's non-zero latency overrides (ns) into the box.
// Floating point: inside an FPU section.
void dcn20_update_bounding_box_overrides(const dc* dc, dml_soc_bounding_box* bb);

// Pipe records: one per pipe with a stream, in pipe order; the records must
// be zero-filled by the caller.  Opens its own FPU section for the writeback
// step; the caller may already hold one.
int dcn20_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes,
                                          bool fast_validate);
// Writeback fields of the records.  Inside an FPU section.
void dcn20_populate_dml_writeback_from_context(dc* dc, resource_context* res_ctx,
                                               dml_pipe_params* pipes);
// Arbitration parameters of writeback 0 from the writeback watermarks.
// Inside an FPU section.
void dcn20_set_mcif_arb_params(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt);

// The same three in the pool table's slot shapes (records as void*).
int dcn20_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate);
void dcn20_populate_dml_writeback_slot(dc* dc, resource_context* res_ctx, void* pipes);
void dcn20_set_mcif_arb_params_slot(dc* dc, dc_state* context, void* pipes, int pipe_cnt);

// Bandwidth validation (the pool's validate_bandwidth slot): opens the FPU
// section named "dcn20_validate_bandwidth" around dcn20_validate_bandwidth_fp.
bool dcn20_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
// The remaining steps: inside an FPU section.
bool dcn20_validate_bandwidth_fp(dc* dc, dc_state* context, bool fast_validate);
bool dcn20_validate_bandwidth_internal(dc* dc, dc_state* context, bool fast_validate);
bool dcn20_fast_validate_bw(dc* dc, dc_state* context, dml_pipe_params* pipes, int* pipe_cnt_out,
                            int* pipe_split_from, int* vlevel_out, bool fast_validate);
void dcn20_calculate_dlg_params(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt,
                                int vlevel);

// Pipe split, merge and ODM decisions.  dcn20_validate_apply_pipe_split_flags
// is floating point (inside an FPU section); the rest are integer code.
void dcn20_merge_pipes_for_validate(dc* dc, dc_state* context);
int dcn20_validate_apply_pipe_split_flags(dc* dc, dc_state* context, int vlevel, int* split,
                                          bool* merge);
pipe_ctx* dcn20_find_secondary_pipe(dc* dc, resource_context* res_ctx, const resource_pool* pool,
                                    const pipe_ctx* primary_pipe);
bool dcn20_split_stream_for_odm(const dc* dc, resource_context* res_ctx, pipe_ctx* prev_odm_pipe,
                                pipe_ctx* next_odm_pipe);
void dcn20_split_stream_for_mpc(resource_context* res_ctx, const resource_pool* pool,
                                pipe_ctx* primary_pipe, pipe_ctx* secondary_pipe);
bool dcn20_validate_dsc(dc* dc, dc_state* new_ctx);
void dcn20_release_dsc(resource_context* res_ctx, const resource_pool* pool,
                       display_stream_compressor** dsc);

// Resource operations the split steps call (dcn20_resource_ops.cpp).
void dcn20_acquire_dsc(const dc* dc, resource_context* res_ctx, display_stream_compressor** dsc,
                       int pipe_idx);
dc_status dcn20_build_mapped_resource(const dc* dc, dc_state* context, dc_stream_state* stream);

}  // namespace orv

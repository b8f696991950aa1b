// The DCN 3.0 resource pool (six pipes): its construction and destruction,
// the block creators, the resource_funcs answers, the bandwidth validation
// with its pipe splits and merges, the watermark sets and the SoC clock
// states rebuilt from the SMU's clock table.  The pool is built once, when
// the Display Core object is created; every operation runs under the
// display manager's Display Core lock.
//
// The floating-point parts (validation body, watermarks, clock states and
// the mode library's IP and SoC records) live in dc/dml/dcn30/ and run
// inside FPU sections; the rest is integer code.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

struct dc_3dlut;
struct dc_transfer_func;

// --- Mode-library records (dc/dml/dcn30/dcn30_soc_bb.cpp) --------------------------
// Module-wide and writable: the construct and the clock-state update patch
// them in place (one GPU is driven).
extern dml_ip_params dcn3_0_ip;
extern dml_soc_bounding_box dcn3_0_soc;
// Puts both records back to their built-in values (tests, a second construct).
void dcn30_reset_bw_records();

// The construct's part: latency overrides and the video BIOS's latencies
// for a known ASIC revision, then the mode library's pipe and OTG counts
// from the fuses (bit i set = pipe i fused off).  Inside an FPU section.
void dcn30_init_soc_bounding_box(dc* dc, resource_pool* pool, u32 pipe_fuses);
// The update_bw_bounding_box slot: the clock states from the SMU's clock
// table, then the mode libraries of `dc` and of its current state.
void dcn30_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);
// The lowest DCFCLK (MHz) that carries the memory bandwidth of a transfer
// rate (MT/s).  Inside an FPU section.
void dcn30_get_optimal_dcfclk_fclk_for_uclk(unsigned int uclk_mts, unsigned int* optimal_dcfclk);

// --- Bandwidth validation (dc/dml/dcn30/dcn30_bw_validate.cpp, dc/dcn30/dcn30_resource_bw.cpp)

// The validate_bandwidth slot: allocates the mode-library pipes and opens
// the FPU section "dcn30_validate_bandwidth" around the body.
bool dcn30_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
// The validation body (DCN 3.1 uses it too); writes the two outputs only
// when it succeeds with at least one pipe.  Inside an FPU section.
bool dcn30_internal_validate_bw(dc* dc, dc_state* context, dml_pipe_params* pipes, int* pipe_cnt_out,
                                int* vlevel_out, bool fast_validate);
// A free pipe of the new state for a split partner, or none.
pipe_ctx* dcn30_find_split_pipe(dc* dc, dc_state* context, int old_index);
// Makes the secondary pipe an ODM or MPC partner of the primary one.
bool dcn30_split_stream_for_mpc_or_odm(const dc* dc, resource_context* res_ctx, pipe_ctx* pri_pipe,
                                       pipe_ctx* sec_pipe, bool odm);
int dcn30_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate);
int dcn30_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate);
// Inside an FPU section.
void dcn30_populate_dml_writeback_from_context(dc* dc, resource_context* res_ctx, dml_pipe_params* pipes);
void dcn30_populate_dml_writeback_slot(dc* dc, resource_context* res_ctx, void* pipes);
// Inside an FPU section.
void dcn30_set_mcif_arb_params(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt);
void dcn30_set_mcif_arb_params_slot(dc* dc, dc_state* context, void* pipes, int pipe_cnt);
bool dcn30_acquire_post_bldn_3dlut(resource_context* res_ctx, const resource_pool* pool, int mpcc_id,
                                   dc_3dlut** lut, dc_transfer_func** shaper);
bool dcn30_release_post_bldn_3dlut(resource_context* res_ctx, const resource_pool* pool, dc_3dlut** lut,
                                   dc_transfer_func** shaper);

// --- Watermarks and DLG ---------------------------------------------------------------

// The calculate_wm_and_dlg slot: opens the FPU section
// "dcn30_calculate_wm_and_dlg" around dcn30_calculate_wm_and_dlg_fp.
void dcn30_calculate_wm_and_dlg(dc* dc, dc_state* context, void* pipes, int pipe_cnt, int vlevel);
void dcn30_calculate_wm_and_dlg_fp(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel);
// The update_soc_for_wm_a slot: watermark row A's latencies into the
// state's SoC copy when the row is valid.
void dcn30_update_soc_for_wm_a(dc* dc, dc_state* context);

// Post-blend 3D-LUT state word.
inline constexpr u32 DCN30_LUT_RMU_INDEX_VALID = 1u << 1;
inline constexpr u32 DCN30_LUT_RMU_NUM_SHIFT = 2;    // bits 2-4
inline constexpr u32 DCN30_LUT_MPC_RMU0_SHIFT = 5;   // bits 5-8, then 9-12 and 13-16

// --- Pool -------------------------------------------------------------------------

extern const resource_caps dcn30_res_cap;

struct dcn30_pool_storage {
  resource_pool base;
  dccg_registers dccg_regs;
  dccg_shift dccg_shifts;
  dccg_mask dccg_masks;
};
static_assert(__builtin_offsetof(dcn30_pool_storage, base) == 0);

resource_pool* dcn30_create_resource_pool(const dc_init_data* init_data, dc* dc);
void dcn30_resource_destruct(resource_pool* pool);
void dcn30_destroy_resource_pool(resource_pool** pool);

// The low six bits of the pipe-fuse register; an unknown recipe reads as
// 0x3e (one pipe left).
u32 dcn30_read_pipe_fuses(dc_context* ctx);

clock_source* dcn30_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src);
hubbub* dcn30_hubbub_create(dc_context* ctx);
dpp* dcn30_dpp_create(dc_context* ctx, u32 inst);
output_pixel_processor* dcn30_opp_create(dc_context* ctx, u32 inst);
timing_generator* dcn30_timing_generator_create(dc_context* ctx, u32 inst);
mpc* dcn30_mpc_create(dc_context* ctx, int num_mpcc, int num_rmu);
display_stream_compressor* dcn30_dsc_create(dc_context* ctx, u32 inst);
dwbc* dcn30_dwbc_create(dc_context* ctx, u32 inst);
mcif_wb* dcn30_mmhubbub_create(dc_context* ctx, u32 inst);
dce_aux* dcn30_aux_engine_create(dc_context* ctx, u32 inst);
dce_i2c_hw* dcn30_i2c_hw_create(dc_context* ctx, u32 inst);

link_encoder* dcn30_link_encoder_create(const encoder_init_data* enc_init_data);
panel_cntl* dcn30_panel_cntl_create(const panel_cntl_init_data* init_data);
void dcn30_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn30_create_audio(dc_context* ctx, unsigned int inst);
stream_encoder* dcn30_stream_encoder_create(engine_id eng_id, dc_context* ctx);
dce_hwseq* dcn30_hwseq_create(dc_context* ctx);
dc_status dcn30_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream);

// The DCN 3.0 hardware sequencer's construct (its own block).
void dcn30_hw_sequencer_construct(dc* dc);

}  // namespace orv

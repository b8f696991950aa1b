// The DCN 3.1 resource pool (four pipes): its construction and destruction,
// the block creators and the resource_funcs answers; the bandwidth
// validation on the DCN 3.0 body with the DCN 3.1 pipe records (DET and
// single-pipe rules), the watermark sets and the SoC clock states rebuilt
// from the SMU's clock table.  The pool is built once, when the Display
// Core object is created; every operation runs under the display manager's
// Display Core lock.
//
// The floating-point parts (watermarks, pipe records, clock states and the
// mode library's IP and SoC records) live in dc/dml/dcn31/ and run inside
// FPU sections; the rest is integer code.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

// --- Mode-library records (dc/dml/dcn31/dcn31_bw_validate.cpp) ---------------------
// Module-wide and writable: the clock-state update rebuilds them in place.
extern dml_ip_params dcn3_1_ip;
extern dml_soc_bounding_box dcn3_1_soc;
// Puts both records back to their built-in values (tests).
void dcn31_reset_bw_records();

// The three sizes the IP record and the hub arbiter share (KB).
inline constexpr int DCN31_DET_BUFFER_SIZE_KB = 384;
inline constexpr int DCN31_PIXEL_CHUNK_SIZE_KB = 8;
inline constexpr int DCN31_CONFIG_RETURN_BUFFER_SIZE_KB = 1792;

// --- Bandwidth validation ----------------------------------------------------------

// The validate_bandwidth slot: allocates the mode-library pipes, runs the
// DCN 3.0 body inside the FPU section "dcn31_validate_bandwidth" and, for a
// full validation (or one without pipes), the pool's watermark slot.
bool dcn31_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
// The calculate_wm_and_dlg slot: opens the FPU section
// "dcn31_calculate_wm_and_dlg" around dcn31_calculate_wm_and_dlg_fp.
void dcn31_calculate_wm_and_dlg(dc* dc, dc_state* context, void* pipes, int pipe_cnt, int vlevel);
void dcn31_calculate_wm_and_dlg_fp(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel);
// The update_soc_for_wm_a slot: watermark row A's latencies into the
// state's SoC copy when the row is valid.  Inside an FPU section.
void dcn31_update_soc_for_wm_a(dc* dc, dc_state* context);
// Inside an FPU section.
int dcn31_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate);
int dcn31_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate);
// The update_bw_bounding_box slot: the clock states from the SMU's clock
// table, then `dc`'s mode-library instance.  Inside an FPU section.
void dcn31_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params);

// --- Pool -------------------------------------------------------------------------------

extern const resource_caps dcn31_res_cap;

struct dcn31_pool_storage {
  resource_pool base;
  dccg_registers dccg_regs;
  dccg_shift dccg_shifts;
  dccg_mask dccg_masks;
};
static_assert(__builtin_offsetof(dcn31_pool_storage, base) == 0);

// NULL when the allocation or the construct fails (the half-built pool is
// torn down first).  Runs once, inside the construct's FPU section.
resource_pool* dcn31_create_resource_pool(const dc_init_data* init_data, dc* dc);
void dcn31_resource_destruct(resource_pool* pool);
void dcn31_destroy_resource_pool(resource_pool** pool);

// The clock-source register set of PLL `pll`: revision 0x20 moves PLLs 2
// and 3 to the second set (5 + pll).
u32 dcn31_clock_source_regs_index(u32 hw_internal_rev, u32 pll);

hubbub* dcn31_hubbub_create(dc_context* ctx);
hubp* dcn31_hubp_create(dc_context* ctx, u32 inst);
timing_generator* dcn31_timing_generator_create(dc_context* ctx, u32 inst);
link_encoder* dcn31_link_encoder_create(const encoder_init_data* enc_init_data);
// NULL unless `eng_id` is below the five DIG link encoders.
link_encoder* dcn31_link_enc_create_minimal(dc_context* ctx, engine_id eng_id);
panel_cntl* dcn31_panel_cntl_create(const panel_cntl_init_data* init_data);
void dcn31_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn31_create_audio(dc_context* ctx, unsigned int inst);
stream_encoder* dcn31_stream_encoder_create(engine_id eng_id, dc_context* ctx);
dce_hwseq* dcn31_hwseq_create(dc_context* ctx);

// The DCN 3.1 hardware sequencer's construct (its own block).
void dcn31_hw_sequencer_construct(dc* dc);

}  // namespace orv

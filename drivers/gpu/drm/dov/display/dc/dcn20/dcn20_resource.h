// The DCN 2.0 resource pool (Ziza 10, Ziza 12 and Ziza 14): its
// construction and destruction, the block creators, the `resource_funcs`
// answers to the Display Core's resource questions (streams, DSC, pipes)
// and the SMU-driven set-up of the chip's bounding box.  The pool is built
// once, when the Display Core object is created, and lives as long as it;
// every operation runs under the display manager's Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"

namespace orv {

struct clock_source;
struct dce110_clk_src_mask;
struct dce110_clk_src_regs;
struct dce110_clk_src_shift;
struct dce_hwseq;
struct dcn_hwseq_field_mask;
struct dcn_hwseq_field_shift;
struct dcn_hwseq_reg_record;
struct encoder_init_data;
struct panel_cntl;
struct panel_cntl_init_data;

// The sequencer's register and field records, which the DCN 2.1 (fields)
// and DCN 3.0 pools share.
extern const dcn_hwseq_reg_record dcn20_hwseq_regs;
extern const dcn_hwseq_field_shift dcn20_hwseq_shift;
extern const dcn_hwseq_field_mask dcn20_hwseq_mask;

// The clock-source records of the DP DTOs, one record for every source,
// which the DCN 2.0 and later pools share.
extern const dce110_clk_src_regs dcn20_clk_src_regs;
extern const dce110_clk_src_shift dcn20_clk_src_shift;
extern const dce110_clk_src_mask dcn20_clk_src_mask;

// The chips of the pool, told apart by the ASIC's internal revision.
enum dcn20_chip : u32 { DCN20_ZIZA10, DCN20_ZIZA12, DCN20_ZIZA14 };
dcn20_chip dcn20_chip_of(u32 hw_internal_rev);

extern const resource_caps dcn20_res_cap_ziza10;
extern const resource_caps dcn20_res_cap_ziza14;

// --- Pool -------------------------------------------------------------------------

// The pool record: the shared pool, then the DCCG's records, which the DCCG
// object points to for the pool's lifetime.  Only the construct and the
// destruct look past `base`.
struct dcn20_pool_storage {
  resource_pool base;
  dccg_registers dccg_regs;
  dccg_shift dccg_shifts;
  dccg_mask dccg_masks;
};
static_assert(__builtin_offsetof(dcn20_pool_storage, base) == 0);

resource_pool* dcn20_create_resource_pool(u8 num_virtual_links, dc* dc);
// Releases every object of the pool, a partly built one too, testing and
// clearing each pointer.
void dcn20_resource_destruct(resource_pool* pool);
void dcn20_destroy_resource_pool(resource_pool** pool);

// --- Block creators ---------------------------------------------------------------
// Each allocates its object zero-filled (with its register records beside
// it) and constructs it for instance `inst`; none when memory is short or
// the instance has no registers.

clock_source* dcn20_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src);
hubp* dcn20_hubp_create(dc_context* ctx, u32 inst);
input_pixel_processor* dcn20_ipp_create(dc_context* ctx, u32 inst);
dpp* dcn20_dpp_create(dc_context* ctx, u32 inst);
output_pixel_processor* dcn20_opp_create(dc_context* ctx, u32 inst);
timing_generator* dcn20_timing_generator_create(dc_context* ctx, u32 inst);
dce_aux* dcn20_aux_engine_create(dc_context* ctx, u32 inst);
dce_i2c_hw* dcn20_i2c_hw_create(dc_context* ctx, u32 inst);
mpc* dcn20_mpc_create(dc_context* ctx);
hubbub* dcn20_hubbub_create(dc_context* ctx);
display_stream_compressor* dcn20_dsc_create(dc_context* ctx, u32 inst);
// One DWB (MCIF_WB) per writeback unit of the capability record; false
// (with its message) when one cannot be made.
bool dcn20_dwbc_create(dc_context* ctx, resource_pool* pool);
bool dcn20_mmhubbub_create(dc_context* ctx, resource_pool* pool);

void dcn20_dsc_destroy(display_stream_compressor** dsc);
void dcn20_clock_source_destroy(clock_source** clk_src);

// The create table's entries.
void dcn20_read_dce_straps(dc_context* ctx, resource_straps* straps);
audio* dcn20_create_audio(dc_context* ctx, unsigned int inst);
stream_encoder* dcn20_stream_encoder_create(engine_id eng_id, dc_context* ctx);
dce_hwseq* dcn20_hwseq_create(dc_context* ctx);

// The pool table's creators.
panel_cntl* dcn20_panel_cntl_create(const panel_cntl_init_data* init_data);
link_encoder* dcn20_link_encoder_create(const encoder_init_data* enc_init_data);

// `dc`'s DCC capability question, answered by the pool's hub arbiter.
bool dcn20_get_dcc_compression_cap(const dc* dc, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output);

// --- Resource operations ----------------------------------------------------------

dc_status dcn20_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream);
dc_status dcn20_remove_stream_from_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream);
dc_status dcn20_add_dsc_to_stream_resource(dc* dc, dc_state* dc_ctx, dc_stream_state* dc_stream);
pipe_ctx* dcn20_acquire_idle_pipe_for_layer(dc_state* state, const resource_pool* pool, dc_stream_state* stream);
dc_status dcn20_patch_unknown_plane_state(dc_plane_state* plane_state);
dc_status dcn20_build_pipe_hw_param(pipe_ctx* pipe_ctx);

// --- Bounding box from the SMU (floating point: inside an FPU section) -----------------

// Rewrites the box's clock states from the SMU's memory-clock states
// (kHz, count 1 to 8) and maximum clocks.
void dcn20_update_bounding_box(dc* dc, dml_soc_bounding_box* bb, pp_smu_nv_clock_table* max_clocks,
                               unsigned int* uclk_states, unsigned int num_states);
// The same, doing nothing when the state count is 0.
void dcn20_update_bounding_box_guarded(dc* dc, dml_soc_bounding_box* bb, pp_smu_nv_clock_table* max_clocks,
                                       unsigned int* uclk_states, unsigned int num_states);
// Asks the bridge for the memory-clock states and maximum clocks and
// brings the box in line with them (update or capping).
void dcn20_init_soc_bounding_box_fp(dc* dc, pp_smu_funcs* pp_smu, dml_soc_bounding_box* bb);
// The watermark clock ranges the SMU gets for the box's clock states.
void dcn20_build_wm_range_sets(const dml_soc_bounding_box* bb, pp_smu_wm_range_sets* ranges);

// --- Neighbours the pool calls --------------------------------------------------------
// Writeback unit `inst`: its DWB and its MCIF_WB, allocated and
// constructed on the unit's register records; freed with kfree.
dwbc* dcn20_dwbc_unit_create(dc_context* ctx, u32 inst);
mcif_wb* dcn20_mcif_wb_unit_create(dc_context* ctx, u32 inst);

}  // namespace orv

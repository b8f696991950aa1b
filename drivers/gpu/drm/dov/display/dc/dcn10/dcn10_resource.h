// The DCN 1.0 resource pool (DCN 1.0 and its three-pipe variant DCN 1.01):
// the pool construct that reads the pipe fuses and creates every block,
// the Display Core capabilities and debug defaults it sets, the mode
// library and DCN 1.0 calculation records it initialises, its
// resource_funcs operations, and the cursor-only input pixel processor of
// the DCN generations.  The construct runs once, when the Display Core is
// created; every operation runs with the display manager's Display Core
// lock held, never in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"

namespace orv {

struct clock_source;
struct dc_bios;
struct dce_aux;
struct dce_i2c_hw;

// --- The input pixel processor of DCN: cursor state only --------------------------------------

struct dcn10_ipp_registers {
  u32 CURSOR_SETTINGS;
  u32 CURSOR_CONTROL;
  u32 CURSOR0_CONTROL;
};
struct dcn10_ipp_shift {
  u8 CURSOR_ENABLE;
};
struct dcn10_ipp_mask {
  u32 CURSOR_ENABLE;
};

struct dcn10_ipp {
  input_pixel_processor base;
  const dcn10_ipp_registers* regs;
  const dcn10_ipp_shift* ipp_shift;
  const dcn10_ipp_mask* ipp_mask;
};
static_assert(__builtin_offsetof(dcn10_ipp, base) == 0);

// Fill the object with the generation's table (ipp_destroy only).
void dcn10_ipp_construct(dcn10_ipp* ipp, dc_context* ctx, int inst, const dcn10_ipp_registers* regs,
                         const dcn10_ipp_shift* ipp_shift, const dcn10_ipp_mask* ipp_mask);
void dcn20_ipp_construct(dcn10_ipp* ipp, dc_context* ctx, int inst, const dcn10_ipp_registers* regs,
                         const dcn10_ipp_shift* ipp_shift, const dcn10_ipp_mask* ipp_mask);
// Frees the object and clears the caller's pointer.
void dcn10_ipp_destroy(input_pixel_processor** ipp);

// --- Pool --------------------------------------------------------------------------------------

// The pool of a DCN 1.0 or 1.01 engine (by dc->ctx->dce_version), or none
// (with the failing step's messages).  Released through funcs->destroy.
resource_pool* dcn10_create_resource_pool(const dc_init_data* init_data, dc* dc);

// The capability records of the two variants.
extern const resource_caps dcn10_res_cap, dcn101_res_cap;

// Block creators of the construct (not in a table).  None when memory is
// short or the block's construct refuses, with the creator's debug line.
clock_source* dcn10_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src);
dce_aux* dcn10_aux_engine_create(dc_context* ctx, u32 inst);
dce_i2c_hw* dcn10_i2c_hw_create(dc_context* ctx, u32 inst);

// The DCN 1.0 adjustments of the calculation records to the chip (variant,
// revision, memory channels).  Floating point: inside an FPU section.
void dcn10_patch_soc_and_ip_params(dc* dc);
// Construct step 8: the mode library on the DCN 1.0 records, then the
// calculation records' defaults and their adjustment.  Opens its own FPU
// section.
void dcn10_resource_init_mode_lib(dc* dc);
// The default calculation records the construct copies into dc.
extern const dcn_soc_bounding_box dcn10_soc_defaults;
extern const dcn_ip_params dcn10_ip_defaults;
extern const dml_soc_bounding_box dcn10_dml_soc;
extern const dml_ip_params dcn10_dml_ip;

// dc_cap_funcs.get_dcc_compression_cap: the HUBBUB's answer.
bool dcn10_get_dcc_compression_cap(const dc* dc, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output);

// --- resource_funcs operations ----------------------------------------------------------------

void dcn10_destroy_resource_pool(resource_pool** pool);
panel_cntl* dcn10_panel_cntl_create(const panel_cntl_init_data* init_data);
link_encoder* dcn10_link_encoder_create(const encoder_init_data* enc_init_data);
dc_status dcn10_validate_global(dc* dc, dc_state* context);
pipe_ctx* dcn10_acquire_idle_pipe_for_layer(dc_state* context, const resource_pool* pool, dc_stream_state* stream);
dc_status dcn10_validate_plane(const dc_plane_state* plane_state, dc_caps* caps);
dc_status dcn10_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream);
dc_status dcn10_patch_unknown_plane_state(dc_plane_state* plane_state);
// The first free encoder on the link's preferred engine, else the free one
// with the highest index, else none.  The DCN 2.0 and later pools use it.
stream_encoder* dcn10_find_first_free_match_stream_enc_for_link(resource_context* res_ctx,
                                                                const resource_pool* pool,
                                                                dc_stream_state* stream);

}  // namespace orv

// The DCN 3.03 pool: two pipes of the DCN 3.0 family, built by the DCN 3.02
// construct with the DCN 3.03 counts, capabilities, mode-library records,
// sequencer construct and the firmware's extra DDC line.  Integer code; the
// bounding-box patches it calls are in dc/dml/dcn303/.
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

constexpr resource_funcs kDcn303ResFuncs = {
    .destroy = dcn303_destroy_resource_pool,
    .link_init = nullptr,
    .panel_cntl_create = dcn303_panel_cntl_create,
    .link_enc_create = dcn303_link_encoder_create,
    .link_enc_create_minimal = nullptr,
    .validate_bandwidth = dcn30_validate_bandwidth,
    .calculate_wm_and_dlg = dcn30_calculate_wm_and_dlg,
    .update_soc_for_wm_a = dcn30_update_soc_for_wm_a,
    .populate_dml_pipes = dcn30_populate_dml_pipes_slot,
    .link_encs_assign = nullptr,
    .link_enc_unassign = nullptr,
    .validate_global = nullptr,
    .acquire_idle_pipe_for_layer = dcn20_acquire_idle_pipe_for_layer,
    .validate_plane = nullptr,
    .add_stream_to_ctx = dcn30_add_stream_to_ctx,
    .remove_stream_from_ctx = dcn20_remove_stream_from_ctx,
    .patch_unknown_plane_state = dcn20_patch_unknown_plane_state,
    .find_first_free_match_stream_enc_for_link = dcn10_find_first_free_match_stream_enc_for_link,
    .populate_dml_writeback_from_context = dcn30_populate_dml_writeback_slot,
    .set_mcif_arb_params = dcn30_set_mcif_arb_params_slot,
    .update_bw_bounding_box = dcn303_update_bw_bounding_box,
    .acquire_post_bldn_3dlut = dcn30_acquire_post_bldn_3dlut,
    .release_post_bldn_3dlut = dcn30_release_post_bldn_3dlut,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

// Reached through the description's create field, which serves the environments other than 1.
constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn303_read_dce_straps,
    .create_audio = dcn303_create_audio,
    .create_stream_encoder = dcn303_stream_encoder_create,
    .create_hwseq = dcn303_hwseq_create,
};

// Environment 1 creates only the sequencer object, so the other three creators are null and must
// not be called through this table.
constexpr resource_create_funcs kResCreateMaximusFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn303_hwseq_create,
};

// The DCN 3.0 defaults without the clock-request disable; production
// avoids pipe splits.
void adjust_debug(dc_debug_options* d, u32 environment) {
  // The record already holds the DCN 3.0 defaults when it arrives here, so only the differences
  // are written; this one applies in every environment.
  d->disable_pplib_clock_request = false;
  // Outside production the split policy keeps whatever the DCN 3.0 defaults chose.
  if (environment == DCE_ENV_PRODUCTION_DRV) d->pipe_split_policy = MPC_SPLIT_AVOID;
}

// The counts here have to agree with dcn303_res_cap, which also gives two timing generators, OPPs
// and planes. max_downscale counts 1000 as 1:1, so 600 lets a plane shrink to 0.6 of its size, for
// instance 1000 source lines to 600.
constexpr dcn302_family_desc kDcn303Desc = {
    .caps = &dcn303_res_cap,
    .funcs = &kDcn303ResFuncs,
    .create = &kResCreateFuncs,
    .create_maximus = &kResCreateMaximusFuncs,
    .num_pipes = 2,
    .num_plls = 2,
    .all_slave_planes = false,
    .max_downscale = 600,
    .extra_ddc = true,
    .soc = &dcn3_03_soc,
    .ip = &dcn3_03_ip,
    .adjust_debug = adjust_debug,
    .clock_source_create = dcn303_clock_source_create,
    .init_soc_bounding_box = dcn303_init_soc_bounding_box,
    .irq_create = dal_irq_service_dcn303_create,
    .hw_sequencer_construct = dcn303_hw_sequencer_construct,
    .construct_name = "dcn303_resource_construct",
    .hubp_name = "dcn303_hubp_create",
    .dpp_name = "dcn303_dpp_create",
    .opp_name = "dcn303_opp_create",
    .dsc_name = "dcn303_dsc_create",
};

}  // namespace

// The clock sources are counted by num_plls in kDcn303Desc, not by num_pll, which is 0 here.
// constinit has the record filled at compile time, so code in other files can read it during
// static initialisation.
constinit const resource_caps dcn303_res_cap = {
    .num_timing_generator = 2,
    .num_opp = 2,
    .num_video_plane = 2,
    .num_audio = 2,
    .num_stream_encoder = 2,
    .num_pll = 0,
    .num_dwb = 1,
    .num_ddc = 2,
    .num_vmid = 16,
    .num_dsc = 2,
    .num_dig_link_enc = 0,
    .num_mpc_3dlut = 1,
};

clock_source* dcn303_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                         bool dp_clk_src) {
  clock_source* cs = dcn30_clock_source_create(ctx, bios, id, regs_index, dp_clk_src);
  // A failure is only traced here; the null still goes back, and the caller has to handle it.
  if (!cs) DRM_DEBUG_DRIVER("%s():%d\n", "dcn303_clock_source_create", __LINE__);
  return cs;
}

link_encoder* dcn303_link_encoder_create(const encoder_init_data* enc_init_data) {
  return dcn30_link_encoder_create(enc_init_data);
}

panel_cntl* dcn303_panel_cntl_create(const panel_cntl_init_data* init_data) {
  return dcn30_panel_cntl_create(init_data);
}

void dcn303_read_dce_straps(dc_context* ctx, resource_straps* straps) { dcn30_read_dce_straps(ctx, straps); }

audio* dcn303_create_audio(dc_context* ctx, unsigned int inst) { return dcn30_create_audio(ctx, inst); }

stream_encoder* dcn303_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  // The signed cast lets the range check below catch negative ids as well as large ones. Ids 0 and
  // 1 match num_stream_encoder = 2; id 2 already yields null.
  const int id = static_cast<int>(eng_id);
  if (id < 0 || id > 1) return nullptr;
  return dcn30_stream_encoder_create(eng_id, ctx);
}

dce_hwseq* dcn303_hwseq_create(dc_context* ctx) { return dcn30_hwseq_create(ctx); }

// The DCN 3.0 release covers every block, the extra DDC service included.
void dcn303_resource_destruct(resource_pool* pool) { dcn30_resource_destruct(pool); }

void dcn303_destroy_resource_pool(resource_pool** pool) {
  // Both a null argument and an already cleared pool are accepted, and the pointer is cleared at
  // the end, so a second call does nothing.
  if (!pool || !*pool) return;
  dcn303_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

resource_pool* dcn303_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // The allocation has the size of the larger DCN 3.0 storage record, because the DCCG records
  // live in it beside the pool. Zeroing matters for the failure path: blocks the construct never
  // reached read as null in the destruct. GFP_ATOMIC keeps the allocation from sleeping.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn30_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  // Without init data the pool is built with no virtual links.
  const u8 links = init_data ? static_cast<u8>(init_data->num_virtual_links) : 0;
  if (dcn302_family_construct(kDcn303Desc, links, dc, pool)) return pool;
  // The construct releases nothing itself when it fails, so the blocks it did build are released
  // here before the storage goes.
  dcn303_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn303_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

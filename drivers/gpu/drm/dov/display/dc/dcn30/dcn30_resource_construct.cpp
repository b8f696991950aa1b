// The DCN 3.0 pool construct: the capabilities and debug defaults of the
// Display Core, every block of the engine, the mode library for project 5
// with the pipes the fuses leave, and the sequencer.  A failure unwinds what
// was built and the factory gets nothing.  Integer code; the bounding-box
// patches it calls are in dc/dml/dcn30/.
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace r30 = regs::dcn30;

constexpr int kNumVmid = 16;
constexpr int kNumMpcc = 6;
constexpr u32 kNumPipes = 6;
constexpr u32 kMallMibPerChannel = 8;

// The pool's operations as the rest of the Display Core reaches them; dcn30_validate_bandwidth
// itself calls the watermark step through this table. The entries ending in _slot adapt the void
// pointer of the generic signature to dml_pipe_params. Operations that DCN 3.0 shares with earlier
// generations point straight at the dcn10 and dcn20 functions.
constexpr resource_funcs kDcn30ResFuncs = {
    .destroy = dcn30_destroy_resource_pool,
    .link_init = nullptr,
    .panel_cntl_create = dcn30_panel_cntl_create,
    .link_enc_create = dcn30_link_encoder_create,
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
    .update_bw_bounding_box = dcn30_update_bw_bounding_box,
    .acquire_post_bldn_3dlut = dcn30_acquire_post_bldn_3dlut,
    .release_post_bldn_3dlut = dcn30_release_post_bldn_3dlut,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn30_read_dce_straps,
    .create_audio = dcn30_create_audio,
    .create_stream_encoder = dcn30_stream_encoder_create,
    .create_hwseq = dcn30_hwseq_create,
};

// In environment 1 the common construct makes only the sequencer object.
constexpr resource_create_funcs kResCreateMaximusFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn30_hwseq_create,
};

// Has static storage because the construct stores its address in the BIOS object, where it remains
// after the construct returns.
constexpr bios_scratch_registers kBiosScratchRegs = {r30::mmBIOS_SCRATCH_3, r30::mmBIOS_SCRATCH_6};

constexpr dc_cap_funcs kCapFuncs = {.get_dcc_compression_cap = dcn20_get_dcc_compression_cap};

// A BIOS flag byte that counts only when the query succeeded.
bool bios_flag(dc_bios* bios, bios_parser_result (*query)(dc_bios*, u8*)) {
  // A missing BIOS, a missing query or a failed query reads as false, so a caller cannot tell "not
  // supported" from "could not ask".
  if (!bios || !query) return false;
  u8 flag = 0;
  return query(bios, &flag) == BP_RESULT_OK && flag != 0;
}

// Fills dc->caps in place and leaves fields it does not name untouched. It reads the BIOS object,
// which may be absent; the values derived from it are then zero or false.
void set_caps(dc* dc) {
  dc_caps& c = dc->caps;
  c.max_slave_planes = 1;
  c.max_slave_yuv_planes = 1;
  c.max_slave_rgb_planes = 1;
  c.max_downscale_ratio = 600;
  c.i2c_speed_in_khz = 100;
  c.i2c_speed_in_khz_hdcp = 100;
  c.dmdata_alloc_size = 2048;
  c.max_cursor_size = 256;
  c.min_horizontal_blanking_period = 80;
  c.force_dp_tps4_for_cp2520 = true;
  c.psp_setup_panel_mode = true;
  c.extended_aux_timeout_support = true;
  c.dmcub_support = true;
  c.mall_size_per_mem_channel = kMallMibPerChannel;
  // Memory channels as the video BIOS reports them, 8 MiB each.
  const dc_bios* bios = dc->ctx->dc_bios;
  // A shift by 23 multiplies by 8 MiB, the same figure as kMallMibPerChannel, so the two have to
  // change together. Example: 16 channels give 16 << 23 = 134217728 bytes, or 128 MiB.
  c.mall_size_total = bios ? bios->vram_channels << 23 : 0;
  c.cursor_cache_size = 0x80000;
  c.post_blend_color_processing = true;
  c.color.dpp = DC_COLOR_CAPS_DCN_ARCH | DC_COLOR_CAPS_GAMMA_CORR;
  c.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020 | DC_DGAM_ROM_GAMMA22 | DC_DGAM_ROM_PQ |
                          DC_DGAM_ROM_HLG;

  const dc_vbios_funcs* f = bios ? bios->funcs : nullptr;
  // The query takes a non-const BIOS pointer, so dc->ctx->dc_bios is passed instead of the const
  // local. The test of f has to come first, because the second operand reads a member through it.
  c.vbios_lttpr_aware = f && bios_flag(dc->ctx->dc_bios, f->get_lttpr_caps);
  c.vbios_lttpr_enable = f && bios_flag(dc->ctx->dc_bios, f->get_lttpr_interop);
}

// Both profiles start from a cleared record.
void set_debug(dc_debug_options* d, u32 environment) {
  *d = dc_debug_options{};
  // Anything other than the production environment takes the second profile, which turns off
  // stutter, power gating, clock gating and memory low power. An option named in neither branch
  // keeps its cleared value.
  if (environment == DCE_ENV_PRODUCTION_DRV) {
    d->clock_trace = true;
    d->max_downscale_src_width = 7680;
    d->disable_pplib_clock_request = true;
    d->pipe_split_policy = MPC_SPLIT_AVOID_MULT_DISP;
    d->underflow_assert_delay_us = 0xFFFFFFFF;
    // Flags no DCN 3.0 operation reads, kept for the tools that do.
    d->sanity_checks = true;
    d->use_max_lb = true;
    d->voltage_align_fclk = true;
    d->disable_min_fclk = true;
    d->performance_trace = true;
  } else {
    d->disable_stutter = true;
    d->disable_dpp_power_gate = true;
    d->disable_hubp_power_gate = true;
    d->disable_dsc_power_gate = true;
    d->disable_pplib_wm_range = true;
    d->disable_pplib_clock_request = true;
    d->disable_clock_gate = true;
    d->disable_mem_low_power = true;
    d->enable_tri_buf = true;
    d->sanity_checks = true;
    d->voltage_align_fclk = true;
    d->performance_trace = true;
    d->disable_dmcu = true;
    d->underflow_assert_delay_us = 0xFFFFFFFF;
  }
}

void set_plane_caps(dc* dc, u32 count) {
  // max_planes gets the full count, while the loop also stops at MAX_PLANES to stay inside the
  // planes array.
  dc->caps.max_planes = count;
  for (u32 i = 0; i < count && i < MAX_PLANES; ++i) {
    dc_plane_cap& p = dc->caps.planes[i];
    // Clears the entry first, so a format or blend capability not set below reads as unsupported.
    p = dc_plane_cap{};
    p.type = DC_PLANE_TYPE_DCN_UNIVERSAL;
    p.blends_with_above = 1;
    p.blends_with_below = 1;
    p.per_pixel_alpha = 1;
    p.pixel_format_support.argb8888 = 1;
    p.pixel_format_support.nv12 = 1;
    p.pixel_format_support.fp16 = 1;
    p.max_upscale_factor.argb8888 = 16000;
    p.max_upscale_factor.nv12 = 16000;
    p.max_upscale_factor.fp16 = 16000;
    p.max_downscale_factor.argb8888 = 167;
    p.max_downscale_factor.nv12 = 167;
    p.max_downscale_factor.fp16 = 167;
  }
}

// Each failure leaves the FPU section with the construct's debug line.
#define DCN30_FAIL(...)                                                      \
  do {                                                                       \
    DRM_ERROR(__VA_ARGS__);                                                  \
    goto create_fail;                                                        \
  } while (0)

// Builds the pool in dependency order inside one FPU section. A false return leaves the blocks
// made so far in the pool; dcn30_create_resource_pool then destructs and frees it. Every exit
// after dc_fpu_begin has to pass through a dc_fpu_end, so a new failure path should jump to
// create_fail instead of returning.
bool dcn30_resource_construct(u8 num_virtual_links, dc* dc, resource_pool* pool) {
  dc_context* ctx = dc->ctx;
  // Bit i marks pipe i as fused off, so 0x30 would mean that pipes 4 and 5 are gone. In this
  // function the word goes to the bounding-box step alone.
  const u32 fuses = dcn30_read_pipe_fuses(ctx);
  // Valid because base is the first member of dcn30_pool_storage and the factory allocates that
  // whole structure. A pool allocated as a bare resource_pool must not be passed here, since the
  // DCCG tables would lie beyond its end.
  auto* p30 = reinterpret_cast<dcn30_pool_storage*>(pool);
  // Declared without an initializer up here because C++ does not let a goto jump forward over an
  // initialized variable in the same scope, and the jumps to create_fail cross the place where it
  // is set.
  const resource_create_funcs* create_funcs;

  // Opened this early because dcn30_init_soc_bounding_box has to run inside an FPU section.
  dc_fpu_begin("dcn30_resource_construct", __LINE__);

  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
  // Set before the creation loops, which take their block counts from it; the 3D LUT hand-out
  // reads its limit from the same record later.
  pool->res_cap = &dcn30_res_cap;
  pool->funcs = &kDcn30ResFuncs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  pool->pipe_count = kNumPipes;
  pool->mpcc_count = kNumMpcc;

  set_caps(dc);
  // Replaces the whole debug record, so an option put into dc->debug before this call is lost.
  set_debug(&dc->debug, ctx->dce_environment);

  if (dc->vm_helper) vm_helper_init(dc->vm_helper, kNumVmid);

  // Clock sources: the six PHY PLLs, then the DP DTO.
  for (u32 i = 0; i < 6; ++i)
    pool->clock_sources[i] = dcn30_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + i, i, false);
  // The DP DTO is held in dp_clock_source and is not part of this count.
  pool->clk_src_count = 6;
  pool->dp_clock_source = dcn30_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  for (u32 i = 0; i < pool->clk_src_count; ++i)
    if (!pool->clock_sources[i]) DCN30_FAIL("DC: failed to create clock sources!\n");

  // The register, shift and mask tables sit in the pool's own allocation and have to be filled
  // before dccg30_create receives their addresses. They live as long as the pool does.
  dcn30_dccg_regs_init(&p30->dccg_regs, r30::SEG2_BASE);
  dcn30_dccg_shift_mask_init(&p30->dccg_shifts, &p30->dccg_masks);
  pool->dccg = dccg30_create(ctx, &p30->dccg_regs, &p30->dccg_shifts, &p30->dccg_masks);
  if (!pool->dccg) DCN30_FAIL("DC: failed to create dccg!\n");

  // Patches the module-wide records dcn3_0_soc and dcn3_0_ip. It has to precede dml_init_instance,
  // which is handed those same records and would otherwise start from values without the latency
  // overrides and the fused pipe counts.
  dcn30_init_soc_bounding_box(dc, pool, fuses);
  dml_init_instance(&dc->dml, &dcn3_0_soc, &dcn3_0_ip, DML_PROJECT_DCN30);

  {
    // The braces around this block end the scope of init_data before the later jumps to
    // create_fail, which could not legally cross its initialization. This failure jumps directly,
    // without an error line of its own.
    irq_service_init_data init_data = {.ctx = ctx};
    pool->irqs = dal_irq_service_dcn30_create(&init_data);
    if (!pool->irqs) goto create_fail;
  }

  pool->hubbub = dcn30_hubbub_create(ctx);
  if (!pool->hubbub) DCN30_FAIL("DC: failed to create hubbub!\n");

  // HUBP and DPP are created pairwise under one index. The split code later looks up a partner's
  // blocks by that index, so entry i of both arrays has to belong to pipe i.
  for (u32 i = 0; i < pool->pipe_count; ++i) {
    pool->hubps[i] = dcn30_hubp_create(ctx, i);
    if (!pool->hubps[i]) DCN30_FAIL("DC: failed to create hubps!\n");
    pool->dpps[i] = dcn30_dpp_create(ctx, i);
    if (!pool->dpps[i]) DCN30_FAIL("DC: failed to create dpps!\n");
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_opp); ++i) {
    pool->opps[i] = dcn30_opp_create(ctx, i);
    if (!pool->opps[i]) DCN30_FAIL("DC: failed to create output pixel processor!\n");
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_timing_generator); ++i) {
    pool->timing_generators[i] = dcn30_timing_generator_create(ctx, i);
    if (!pool->timing_generators[i]) DCN30_FAIL("DC: failed to create tg!\n");
    // Raised after each success, so it counts just the generators that exist. The ABM loop below
    // runs up to this count and therefore has to stay after this one.
    pool->timing_generator_count = i + 1;
  }

  pool->psr = dmub_psr_create(ctx);
  if (!pool->psr) DCN30_FAIL("DC: failed to create PSR obj!\n");

  for (u32 i = 0; i < pool->timing_generator_count; ++i) {
    pool->multiple_abms[i] = dmub_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
    if (!pool->multiple_abms[i]) DCN30_FAIL("DC: failed to create abm for pipe %d!\n", int(i));
  }

  // The second count is the capability record's num_mpc_3dlut, the same figure that bounds the
  // search in dcn30_acquire_post_bldn_3dlut.
  pool->mpc = dcn30_mpc_create(ctx, kNumMpcc, pool->res_cap->num_mpc_3dlut);
  if (!pool->mpc) DCN30_FAIL("DC: failed to create mpc!\n");

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dsc); ++i) {
    pool->dscs[i] = dcn30_dsc_create(ctx, i);
    if (!pool->dscs[i]) DCN30_FAIL("DC: failed to create display stream compressor %d!\n", int(i));
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dwb); ++i) {
    pool->dwbc[i] = dcn30_dwbc_create(ctx, i);
    if (!pool->dwbc[i]) {
      DRM_ERROR("DC: failed to create dwbc30!\n");
      DCN30_FAIL("DC: failed to create dwbc!\n");
    }
  }
  // A second loop over the same count: each writeback block needs an MCIF partner at the same
  // index, and a failure here comes after all the DWBC blocks exist.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dwb); ++i) {
    pool->mcif_wb[i] = dcn30_mmhubbub_create(ctx, i);
    if (!pool->mcif_wb[i]) {
      DRM_ERROR("DC: failed to create mcif_wb30!\n");
      DCN30_FAIL("DC: failed to create mcif_wb!\n");
    }
  }
  pool->writeback_pipe_count = static_cast<u32>(pool->res_cap->num_dwb);

  // One AUX engine and one hardware I2C engine per DDC line, sharing the index. The software I2C
  // entries are left null.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_ddc); ++i) {
    pool->engines[i] = dcn30_aux_engine_create(ctx, i);
    if (!pool->engines[i]) DCN30_FAIL("DC:failed to create aux engine!!\n");
    pool->hw_i2cs[i] = dcn30_i2c_hw_create(ctx, i);
    if (!pool->hw_i2cs[i]) DCN30_FAIL("DC:failed to create hw i2c!!\n");
    pool->sw_i2cs[i] = nullptr;
  }

  // The FPGA environment gets the table whose strap, audio and stream encoder entries are null,
  // leaving the sequencer as the one object made through it.
  create_funcs = ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS ? &kResCreateMaximusFuncs : &kResCreateFuncs;
  // The common step receives the pool with its DCN 3.0 blocks already in place. It returns false
  // on failure and, like the interrupt service, adds no message here.
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) goto create_fail;

  dcn30_hw_sequencer_construct(dc);

  // Uses the pool's pipe count, so with six pipes six universal planes are reported.
  set_plane_caps(dc, pool->pipe_count);
  dc->cap_funcs = kCapFuncs;

  // The BIOS can describe an extra I2C device that hangs on no display link, hence the null link
  // and the generic object id built from the BIOS value. The result is stored without a test, so
  // this step does not fail the construct.
  if (ctx->dc_bios && ctx->dc_bios->fw_info.oem_i2c_present) {
    ddc_service_init_data ddc_init = {};
    ddc_init.ctx = ctx;
    ddc_init.link = nullptr;
    ddc_init.id = dal_graphics_object_id_init(ctx->dc_bios->fw_info.oem_i2c_obj_id, 0, OBJECT_TYPE_GENERIC);
    pool->oem_device = dal_ddc_service_create(&ddc_init);
  } else {
    pool->oem_device = nullptr;
  }

  dc_fpu_end("dcn30_resource_construct", __LINE__);
  return true;

// Common exit for every failure above. It closes the FPU section and frees nothing itself; cleanup
// is left to the factory.
create_fail:
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_resource_construct", __LINE__);
  dc_fpu_end("dcn30_resource_construct", __LINE__);
  return false;
}

#undef DCN30_FAIL

}  // namespace

// The family's debug defaults, for the DCN 3.02 and DCN 3.03 pools.
void dcn30_set_debug_defaults(dc_debug_options* d, u32 environment) { set_debug(d, environment); }

// Returns a complete pool or null. Without init data the pool is built with no virtual links.
resource_pool* dcn30_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // Allocates the larger storage structure but hands out its first member. The zeroed memory
  // matters for a failed construct: slots that were not reached are null when
  // dcn30_resource_destruct runs.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn30_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  const u8 links = init_data ? static_cast<u8>(init_data->num_virtual_links) : 0;
  if (dcn30_resource_construct(links, dc, pool)) return pool;
  // Destruct has to come before kfree, because the pointers to the blocks are stored in the memory
  // being freed.
  dcn30_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

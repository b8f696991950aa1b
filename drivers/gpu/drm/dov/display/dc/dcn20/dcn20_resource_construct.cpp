// The DCN 2.0 pool construct: picks the chip's records, sets the Display
// Core's capabilities and debug defaults, creates every block of the
// engine, brings the bounding box in line with what the SMU reports,
// initialises the mode library and installs the sequencer.  A failure
// unwinds what was built and the factory gets nothing.  Integer code: the
// bounding-box steps run in FPU sections opened here.
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Builds a DCN 2.0 resource pool in one pass and gives it to the caller complete or not at all.
// The factory allocates zeroed storage, the construct fills it step by step, and a false return
// sends the partly filled pool through the destructor before it is freed. The chip revision
// selects the limit and timing records, and the environment selects the debug defaults and can
// lower the pipe count. Order matters: the bounding box is adjusted before the mode library
// starts, the common construct runs once the hardware blocks exist, and the chip's own overrides
// follow the sequencer install.
constexpr int kNumVmid = 16;
constexpr u32 kDceEnvProduction = 0;
constexpr u32 kDceEnvFpgaEmulation = 1;

// The construct stores a pointer to this table in the pool, not a copy, so it needs static
// lifetime. The Display Core reaches the DCN 2.0 resource operations through it.
constexpr resource_funcs kDcn20ResFuncs = {
    .destroy = dcn20_destroy_resource_pool,
    .panel_cntl_create = dcn20_panel_cntl_create,
    .link_enc_create = dcn20_link_encoder_create,
    .validate_bandwidth = dcn20_validate_bandwidth,
    .populate_dml_pipes = dcn20_populate_dml_pipes_slot,
    .acquire_idle_pipe_for_layer = dcn20_acquire_idle_pipe_for_layer,
    .add_stream_to_ctx = dcn20_add_stream_to_ctx,
    .remove_stream_from_ctx = dcn20_remove_stream_from_ctx,
    .patch_unknown_plane_state = dcn20_patch_unknown_plane_state,
    .find_first_free_match_stream_enc_for_link = dcn10_find_first_free_match_stream_enc_for_link,
    .populate_dml_writeback_from_context = dcn20_populate_dml_writeback_slot,
    .set_mcif_arb_params = dcn20_set_mcif_arb_params_slot,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

// Callbacks for resource_construct, which makes the objects that depend on straps and links; the
// construct itself makes the per-pipe blocks.
constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn20_read_dce_straps,
    .create_audio = dcn20_create_audio,
    .create_stream_encoder = dcn20_stream_encoder_create,
    .create_hwseq = dcn20_hwseq_create,
};

// In FPGA emulation the common construct makes only the sequencer object.
constexpr resource_create_funcs kResCreateEmulationFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn20_hwseq_create,
};

// The BIOS object keeps a pointer to this record, so it cannot be a local of the construct.
constexpr bios_scratch_registers kBiosScratchRegs = {regs::dcn20_hwseq::mmBIOS_SCRATCH_3,
                                                     regs::dcn20_hwseq::mmBIOS_SCRATCH_6};

// The debug options of a production engine and of a diagnostic one
// (emulation or anything not in production).  Both clear everything first.
void set_production_debug(dc_debug_options* d) {
  *d = dc_debug_options{};
  // Options not named here stay at their defaults. In particular disable_pplib_wm_range is not
  // set, so a production engine goes on to send watermark ranges to the SMU.
  d->max_downscale_src_width = 5120;
  d->pipe_split_policy = MPC_SPLIT_AVOID_MULT_DISP;
  d->underflow_assert_delay_us = 0xFFFFFFFF;
  d->disable_pplib_clock_request = true;
  // Flags the DCN 2.0 operations never read, kept for the tools that do.
  d->voltage_align_fclk = true;
  d->disable_min_fclk = true;
  d->optimized_watermark = true;
}

// Turns off power saving and clock requests so that hardware state stays steady while it is
// examined. Because the whole record is reset first, any debug option set before this call is
// lost.
void set_diagnostic_debug(dc_debug_options* d) {
  *d = dc_debug_options{};
  d->disable_stutter = true;
  d->disable_dpp_power_gate = true;
  d->disable_hubp_power_gate = true;
  // Makes the construct skip building and sending the watermark ranges, even when a
  // power-management bridge was found.
  d->disable_pplib_wm_range = true;
  d->disable_pplib_clock_request = true;
  d->disable_clock_gate = true;
  d->enable_tri_buf = true;
  d->underflow_assert_delay_us = 0xFFFFFFFF;
  d->voltage_align_fclk = true;
  d->disable_min_fclk = true;
  d->performance_trace = true;
}

// Writes just the limits that do not depend on the chip or the pipe count. The plane limits wait
// for set_plane_caps, since emulation can still lower the number of pipes.
void set_caps(dc* dc) {
  dc_caps& c = dc->caps;
  c.max_downscale_ratio = 200;
  c.i2c_speed_in_khz = 100;
  c.max_cursor_size = 256;
  c.dmdata_alloc_size = 2048;
  c.min_horizontal_blanking_period = 80;
  c.max_slave_planes = 1;
  c.max_slave_yuv_planes = 1;
  c.max_slave_rgb_planes = 1;
  c.post_blend_color_processing = true;
  c.force_dp_tps4_for_cp2520 = true;
  c.extended_aux_timeout_support = true;
  // DCN colour architecture without gamma correction; the degamma ROM
  // holds sRGB and BT.2020.
  c.color.dpp = DC_COLOR_CAPS_DCN_ARCH;
  c.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020;
}

// Describes one identical universal plane per pipe. The loop also stops at MAX_PLANES, so a larger
// count cannot write past the array. Each entry is cleared first, so formats not listed read as
// unsupported.
void set_plane_caps(dc* dc, u32 count) {
  dc->caps.max_planes = count;
  for (u32 i = 0; i < count && i < MAX_PLANES; ++i) {
    dc_plane_cap& p = dc->caps.planes[i];
    p = dc_plane_cap{};
    p.type = DC_PLANE_TYPE_DCN_UNIVERSAL;
    p.blends_with_above = 1;
    p.blends_with_below = 1;
    p.per_pixel_alpha = 1;
    p.pixel_format_support.argb8888 = 1;
    p.pixel_format_support.nv12 = 1;
    p.pixel_format_support.fp16 = 1;
    p.pixel_format_support.p010 = 1;
    p.max_upscale_factor.argb8888 = 16000;
    p.max_upscale_factor.nv12 = 16000;
    // The 16-bit float format gets a factor of 1 in both directions, unlike the other three
    // formats, whose entries are far larger.
    p.max_upscale_factor.fp16 = 1;
    p.max_downscale_factor.argb8888 = 250;
    p.max_downscale_factor.nv12 = 250;
    p.max_downscale_factor.fp16 = 1;
    p.min_width = 16;
    p.min_height = 16;
  }
}

// Both "DC:" failure lines come with the construct's debug line.
#define DCN20_FAIL(...)                                            \
  do {                                                             \
    DRM_ERROR(__VA_ARGS__);                                        \
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_resource_construct", __LINE__); \
    return false;                                                  \
  } while (0)

// Returns false at the first block that cannot be made and frees nothing itself; the factory does
// the clean-up. A new step must therefore store its result in the pool at once, where the
// destructor can find it.
bool dcn20_resource_construct(u8 num_virtual_links, dc* dc, resource_pool* pool) {
  dc_context* ctx = dc->ctx;
  const dcn20_chip chip = dcn20_chip_of(ctx->asic_id.hw_internal_rev);
  // These records are shared per-chip globals, not per-device copies, and they are modified below.
  // ZIZA12 has a bounding box of its own but uses the ZIZA10 IP parameters and resource limits.
  dml_soc_bounding_box* soc = chip == DCN20_ZIZA14   ? &dcn20_soc_ziza14
                              : chip == DCN20_ZIZA12 ? &dcn20_soc_ziza12
                                                     : &dcn20_soc_ziza10;
  dml_ip_params* ip = chip == DCN20_ZIZA14 ? &dcn20_ip_ziza14 : &dcn20_ip_ziza10;

  // The engine can run without a BIOS object, so this and the later uses of its fields test for
  // null.
  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
  pool->funcs = &kDcn20ResFuncs;
  pool->res_cap = chip == DCN20_ZIZA14 ? &dcn20_res_cap_ziza14 : &dcn20_res_cap_ziza10;
  pool->pipe_count = chip == DCN20_ZIZA14 ? 5 : 6;
  pool->mpcc_count = pool->pipe_count;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // These limits stay those of the chip even when emulation lowers pipe_count. On ZIZA10 in
  // emulation four hubps are made, while the OPP and timing generator loops still follow the
  // record.
  const resource_caps* cap = pool->res_cap;

  set_caps(dc);

  // Has to come before any single debug flag is changed, because both helpers overwrite the whole
  // record.
  if (ctx->dce_environment == kDceEnvProduction) {
    set_production_debug(&dc->debug);
  } else if (ctx->dce_environment == kDceEnvFpgaEmulation) {
    // Replaces the chip's 5 or 6 pipes. It must happen before the IP parameters, the per-pipe loop
    // and the plane limits read the count.
    pool->pipe_count = 4;
    pool->mpcc_count = 4;
    set_diagnostic_debug(&dc->debug);
  } else {
    set_diagnostic_debug(&dc->debug);
  }

  dc->work_arounds.dedcn20_305_wa = true;
  if (dc->vm_helper) vm_helper_init(dc->vm_helper, kNumVmid);

  // Clock sources: the six combo-PHY PLLs and the DP DTO.
  for (u32 i = 0; i < 6; ++i)
    pool->clock_sources[i] =
        dcn20_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + i, i, false);
  // The index is added to CLOCK_SOURCE_COMBO_PHY_PLL0, so the six PLL identifiers must be
  // consecutive. All six are attempted before the loop below looks for a missing one.
  pool->clk_src_count = 6;
  pool->dp_clock_source = dcn20_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  for (u32 i = 0; i < pool->clk_src_count; ++i)
    if (!pool->clock_sources[i]) DCN20_FAIL("DC: failed to create clock sources!\n");

  // Valid because the factory allocated a dcn20_pool_storage and passed its start as the pool. The
  // DCCG tables live inside that storage, so the pointers given to dccg2_create remain good for as
  // long as the pool exists.
  auto* p20 = reinterpret_cast<dcn20_pool_storage*>(pool);
  dcn20_dccg_regs_init(&p20->dccg_regs, regs::dcn20::DCN20_SEG2_BASE);
  dcn20_dccg_shift_mask_init(&p20->dccg_shifts, &p20->dccg_masks);
  // The register, shift and mask tables must be filled before this call, since the new object is
  // given their addresses.
  pool->dccg = dccg2_create(ctx, &p20->dccg_regs, &p20->dccg_shifts, &p20->dccg_masks);
  if (!pool->dccg) DCN20_FAIL("DC: failed to create dccg!\n");
  pool->dmcu = dcn20_dmcu_create(ctx, dce_pool_dmcu_regs(), dce_pool_dmcu_shift(), dce_pool_dmcu_mask());
  if (!pool->dmcu) DCN20_FAIL("DC: failed to create dmcu!\n");
  pool->abm = dce_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
  if (!pool->abm) DCN20_FAIL("DC: failed to create abm!\n");

  // The power-management bridge; a record of another version is no bridge.
  pool->pp_smu = static_cast<pp_smu_funcs*>(kzalloc(sizeof(pp_smu_funcs), GFP_ATOMIC));
  // A failed allocation is not fatal: the pointer stays null and the steps that need the SMU are
  // skipped.
  if (pool->pp_smu) {
    dm_pp_get_funcs(ctx, pool->pp_smu);
    // The record is cleared but kept, so the pointer is still non-null afterwards. Later code has
    // to test the individual callbacks and not just the record.
    if (pool->pp_smu->ctx.ver != PP_SMU_VER_2) memset(pool->pp_smu, 0, sizeof(pp_smu_funcs));
  }

  if (pool->pp_smu) {
    // No return may be placed between a begin and its end, or the FPU section would be left open.
    dc_fpu_begin("init_soc_bounding_box", __LINE__);
    dcn20_init_soc_bounding_box_fp(dc, pool->pp_smu, soc);
    dc_fpu_end("init_soc_bounding_box", __LINE__);
  }

  // Both figures must be in place before dml_init_instance. With ZIZA14 in production max_num_dpp
  // becomes 5; in emulation it is 4 for any chip.
  ip->max_num_otg = static_cast<unsigned int>(cap->num_timing_generator);
  ip->max_num_dpp = pool->pipe_count;
  dc_fpu_begin("init_soc_bounding_box", __LINE__);
  // Runs even without a bridge, and after the SMU's figures have been applied, so the overrides
  // work on the final values.
  dcn20_update_bounding_box_overrides(dc, soc);
  dc_fpu_end("init_soc_bounding_box", __LINE__);

  // Follows the last change made here to soc and ip. Moving it up would start the library from
  // records that are not yet adjusted.
  dml_init_instance(&dc->dml, soc, ip, DML_PROJECT_DCN20_V2);

  // The SMU's watermark clock ranges need the bridge record.
  if (!dc->debug.disable_pplib_wm_range && pool->pp_smu) {
    pp_smu_wm_range_sets ranges;
    // Cleared so that entries the builder does not fill reach the SMU as zero and not as stack
    // contents.
    memset(&ranges, 0, sizeof(ranges));
    dc_fpu_begin("init_soc_bounding_box", __LINE__);
    dcn20_build_wm_range_sets(soc, &ranges);
    dc_fpu_end("init_soc_bounding_box", __LINE__);
    // The callback is null when a record of another version was cleared above. The ranges live on
    // this stack frame, so the pointer is good only during the call.
    if (pool->pp_smu->v2.set_watermark_ranges) pool->pp_smu->v2.set_watermark_ranges(&pool->pp_smu->v2.pp_smu, &ranges);
  }

  irq_service_init_data init_data = {.ctx = ctx};
  pool->irqs = dal_irq_service_dcn20_create(&init_data);
  if (!pool->irqs) return false;

  // The same index is used for the hubp, ipp and dpp of a pipe, which lets
  // dcn20_acquire_idle_pipe_for_layer find all three from pipe_idx.
  for (u32 i = 0; i < pool->pipe_count; ++i) {
    pool->hubps[i] = dcn20_hubp_create(ctx, i);
    if (!pool->hubps[i]) DCN20_FAIL("DC: failed to create memory input!\n");
    pool->ipps[i] = dcn20_ipp_create(ctx, i);
    if (!pool->ipps[i]) DCN20_FAIL("DC: failed to create input pixel processor!\n");
    pool->dpps[i] = dcn20_dpp_create(ctx, i);
    if (!pool->dpps[i]) DCN20_FAIL("DC: failed to create dpps!\n");
  }

  // Engines are made per DDC line, not per pipe. The counts in the record are signed, hence the
  // cast of the array bound, and a zero or negative count makes none.
  for (int i = 0; i < cap->num_ddc && i < static_cast<int>(MAX_DDC); ++i) {
    pool->engines[i] = dcn20_aux_engine_create(ctx, static_cast<u32>(i));
    if (!pool->engines[i]) DCN20_FAIL("DC:failed to create aux engine!!\n");
    pool->hw_i2cs[i] = dcn20_i2c_hw_create(ctx, static_cast<u32>(i));
    if (!pool->hw_i2cs[i]) DCN20_FAIL("DC:failed to create hw i2c!!\n");
    pool->sw_i2cs[i] = nullptr;
  }

  for (int i = 0; i < cap->num_opp && i < static_cast<int>(MAX_PIPES); ++i) {
    pool->opps[i] = dcn20_opp_create(ctx, static_cast<u32>(i));
    if (!pool->opps[i]) DCN20_FAIL("DC: failed to create output pixel processor!\n");
  }

  // Counts what was really made, because the loop can end at MAX_PIPES before it reaches the
  // record's number.
  u32 tgs = 0;
  for (int i = 0; i < cap->num_timing_generator && i < static_cast<int>(MAX_PIPES); ++i) {
    pool->timing_generators[i] = dcn20_timing_generator_create(ctx, static_cast<u32>(i));
    if (!pool->timing_generators[i]) DCN20_FAIL("DC: failed to create tg!\n");
    ++tgs;
  }
  pool->timing_generator_count = tgs;

  pool->mpc = dcn20_mpc_create(ctx);
  if (!pool->mpc) DCN20_FAIL("DC: failed to create mpc!\n");
  pool->hubbub = dcn20_hubbub_create(ctx);
  if (!pool->hubbub) DCN20_FAIL("DC: failed to create hubbub!\n");

  for (int i = 0; i < cap->num_dsc && i < static_cast<int>(MAX_PIPES); ++i) {
    pool->dscs[i] = dcn20_dsc_create(ctx, static_cast<u32>(i));
    if (!pool->dscs[i]) DCN20_FAIL("DC: failed to create display stream compressor %d!\n", i);
  }

  // These two creators receive the pool and report success as a bool, so there is no pointer to
  // store here.
  if (!dcn20_dwbc_create(ctx, pool)) DCN20_FAIL("DC: failed to create dwbc!\n");
  if (!dcn20_mmhubbub_create(ctx, pool)) DCN20_FAIL("DC: failed to create mcif_wb!\n");

  const resource_create_funcs* create_funcs =
      ctx->dce_environment == kDceEnvFpgaEmulation ? &kResCreateEmulationFuncs : &kResCreateFuncs;
  // Needs the blocks made above. In emulation the null callbacks in the chosen table leave just
  // the sequencer object to be made.
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) return false;

  dcn20_hw_sequencer_construct(dc);

  // Must follow both the debug defaults, which would wipe the two flags, and the sequencer
  // install, which sets up the function tables. On this chip plane power gating stays off in every
  // environment.
  if (chip == DCN20_ZIZA12) {
    if (dc->hwseq) dc->hwseq->funcs.enable_power_gating_plane = nullptr;
    dc->debug.disable_dpp_power_gate = true;
    dc->debug.disable_hubp_power_gate = true;
  }

  set_plane_caps(dc, pool->pipe_count);
  dc->cap_funcs.get_dcc_compression_cap = dcn20_get_dcc_compression_cap;

  // An extra I2C device exists only if the firmware information announces one. Its DDC service
  // belongs to no link, so the link is null and the object id comes from the BIOS.
  dc_bios* bios = ctx->dc_bios;
  if (bios && bios->fw_info.oem_i2c_present) {
    ddc_service_init_data ddc_init{};
    ddc_init.ctx = ctx;
    ddc_init.link = nullptr;
    ddc_init.id.id = bios->fw_info.oem_i2c_obj_id;
    ddc_init.id.enum_id = 0;
    ddc_init.id.type = OBJECT_TYPE_GENERIC;
    pool->oem_device = dal_ddc_service_create(&ddc_init);
  } else {
    pool->oem_device = nullptr;
  }
  return true;
}

#undef DCN20_FAIL

}  // namespace

// The caller owns the returned pool. Null means a missing dc or context, a failed allocation or a
// failed construct, and in the last case everything built has already been released.
resource_pool* dcn20_create_resource_pool(u8 num_virtual_links, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // Zeroing matters: after an early failure the destructor meets null pointers for the blocks that
  // were never reached. The full storage type is allocated because the construct casts back to it.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn20_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  if (dcn20_resource_construct(num_virtual_links, dc, pool)) return pool;
  // Takes apart the contents of the pool; the storage itself is freed separately, after the debug
  // line.
  dcn20_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn20_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

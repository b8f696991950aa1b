// The DCN 2.1 pool construct: the capabilities and debug defaults of the
// Display Core, the pipes that the fuses leave, every block of the engine,
// the mode library for project 4 and the sequencer.  A failure unwinds
// what was built and the factory gets nothing.  Integer code.
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

namespace r21 = regs::dcn21;

// The factory dcn21_create_resource_pool allocates one zeroed record and hands it to
// dcn21_resource_construct, which fills it block by block and returns false at the first required
// block it cannot make. Cleanup sits in the factory alone, so a failing step just returns and
// leaves the later pointers null. The pipe fuses are read once and used twice, for the pipe count
// given to the mode library and for the choice of hardware instances that get objects; the two
// uses must agree. General capabilities are set early, but the plane table comes last, since its
// size is known only after the pipe loop.
constexpr int kNumVmid = 16;

// Static, because the pool keeps the table's address. The validate_bandwidth entry opens its own
// FPU section, while update_bw_bounding_box is the bare floating-point function, so a caller of
// that slot must already be inside a section. populate_dml_pipes passes its records as void*,
// hence the _slot wrapper that casts them back.
constexpr resource_funcs kDcn21ResFuncs = {
    .destroy = dcn21_destroy_resource_pool,
    .link_init = nullptr,
    .panel_cntl_create = dcn21_panel_cntl_create,
    .link_enc_create = dcn21_link_encoder_create,
    .link_enc_create_minimal = nullptr,
    .validate_bandwidth = dcn21_validate_bandwidth,
    .calculate_wm_and_dlg = nullptr,
    .update_soc_for_wm_a = nullptr,
    .populate_dml_pipes = dcn21_populate_dml_pipes_slot,
    .link_encs_assign = nullptr,
    .link_enc_unassign = nullptr,
    .validate_global = nullptr,
    .acquire_idle_pipe_for_layer = dcn20_acquire_idle_pipe_for_layer,
    .validate_plane = nullptr,
    .add_stream_to_ctx = dcn20_add_stream_to_ctx,
    .remove_stream_from_ctx = dcn20_remove_stream_from_ctx,
    .patch_unknown_plane_state = dcn21_patch_unknown_plane_state,
    .find_first_free_match_stream_enc_for_link = dcn10_find_first_free_match_stream_enc_for_link,
    .populate_dml_writeback_from_context = dcn20_populate_dml_writeback_slot,
    .set_mcif_arb_params = dcn20_set_mcif_arb_params_slot,
    .update_bw_bounding_box = dcn21_update_bw_bounding_box,
    .acquire_post_bldn_3dlut = nullptr,
    .release_post_bldn_3dlut = nullptr,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

// Callbacks for the common construct in environments other than DCE_ENV_FPGA_MAXIMUS.
constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn21_read_dce_straps,
    .create_audio = dcn21_create_audio,
    .create_stream_encoder = dcn21_stream_encoder_create,
    .create_hwseq = dcn21_hwseq_create,
};

// In environment 1 the common construct makes only the sequencer object.
constexpr resource_create_funcs kResCreateMaximusFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn21_hwseq_create,
};

// Needs static storage: the BIOS object is given only the address of this pair.
constexpr bios_scratch_registers kBiosScratchRegs = {r21::mmBIOS_SCRATCH_3, r21::mmBIOS_SCRATCH_6};

// Copied by value into dc->cap_funcs at the end of the construct.
constexpr dc_cap_funcs kCapFuncs = {.get_dcc_compression_cap = dcn20_get_dcc_compression_cap};

// Writes only the named fields and does not clear the record first, so other capabilities keep
// what the Display Core already held. The plane limits are left to set_plane_caps, which needs the
// pipe count after fusing.
void set_caps(dc* dc) {
  dc_caps& c = dc->caps;
  c.max_downscale_ratio = 200;
  c.i2c_speed_in_khz = 100;
  c.i2c_speed_in_khz_hdcp = 5;
  c.max_cursor_size = 256;
  c.dmdata_alloc_size = 2048;
  c.min_horizontal_blanking_period = 80;
  c.max_slave_planes = 1;
  c.max_slave_yuv_planes = 1;
  c.max_slave_rgb_planes = 1;
  c.is_apu = true;
  c.post_blend_color_processing = true;
  c.force_dp_tps4_for_cp2520 = true;
  c.dmcub_support = true;
  c.psp_setup_panel_mode = true;
  c.extended_aux_timeout_support = true;
  // DCN colour architecture; the degamma ROM holds sRGB and BT.2020.
  c.color.dpp = DC_COLOR_CAPS_DCN_ARCH;
  // A plain assignment: the bits of other ROM curves end up clear.
  c.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020;
}

// Both profiles start from a cleared record; the DCC option stays 0.
void set_debug(dc_debug_options* d, u32 environment) {
  *d = dc_debug_options{};
  // Any environment other than production falls into the second profile.
  if (environment == DCE_ENV_PRODUCTION_DRV) {
    d->pipe_split_policy = MPC_SPLIT_AVOID_MULT_DISP;
    // Only a default: the construct clears it again once a DMCU object exists.
    d->dmub_command_table = true;   // eDP backlight through the BIOS's LVTMA command when a DMUB runs
    d->scl_reset_length10 = true;   // the hardware I2C engine's longer reset
    d->max_downscale_src_width = 4096;
    // In kHz, so the floor is 100 MHz.
    d->min_disp_clk_khz = 100000;
    // Flags no DCN 2.1 operation reads, kept for the tools that do.
    d->sanity_checks = true;
    d->use_max_lb = true;
    d->voltage_align_fclk = true;
    d->disable_min_fclk = true;
    d->optimized_watermark = true;
    d->max_disp_clk = true;
    d->performance_trace = true;
  } else {
    // Outside production the power-saving features are switched off: stutter, the gating of DPP,
    // HUBP and DSC, clock gating and memory low power. Watermark ranges and clock requests to the
    // power library are disabled as well.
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
  }
}

// The second loop bound keeps the writes inside the planes array.
void set_plane_caps(dc* dc, u32 count) {
  dc->caps.max_planes = count;
  for (u32 i = 0; i < count && i < MAX_PLANES; ++i) {
    dc_plane_cap& p = dc->caps.planes[i];
    // Cleared first, so a format or limit not named below reads as 0.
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
    p.max_upscale_factor.fp16 = 16000;
    p.max_downscale_factor.argb8888 = 250;
    p.max_downscale_factor.nv12 = 250;
    p.max_downscale_factor.fp16 = 250;
    p.min_width = 64;
    p.min_height = 64;
  }
}

// Each "DC:" failure line comes with the construct's debug line.
#define DCN21_FAIL(...)                                                      \
  do {                                                                       \
    DRM_ERROR(__VA_ARGS__);                                                  \
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_resource_construct", __LINE__);     \
    return false;                                                            \
  } while (0)

// Returns false without releasing anything; the caller must then run dcn21_resource_destruct on
// the half-filled pool. That works on a pool that started zeroed, where a block not yet reached is
// a null pointer.
bool dcn21_resource_construct(u8 num_virtual_links, dc* dc, resource_pool* pool) {
  dc_context* ctx = dc->ctx;
  // Bit i set means pipe i is fused off. The value is kept for both the mode-library count and the
  // pipe loop.
  const u32 fuses = dcn21_read_pipe_fuses(ctx);

  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
  pool->res_cap = &dcn21_res_cap;
  pool->funcs = &kDcn21ResFuncs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // Provisional: the full engine count stands here until the pipe loop has counted the surviving
  // pipes.
  pool->pipe_count = r21::PIPE_COUNT;

  set_caps(dc);
  // Has to run before the DMCU step. set_debug clears the whole record and sets dmub_command_table
  // in production, so running it later would undo that step's override.
  set_debug(&dc->debug, ctx->dce_environment);

  // The helper is optional; when present it is set up for kNumVmid address spaces.
  if (dc->vm_helper) vm_helper_init(dc->vm_helper, kNumVmid);

  // Clock sources: the five combo-PHY PLLs, then the DP DTO.
  for (u32 i = 0; i < 5; ++i)
    pool->clock_sources[i] = dcn21_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + i, i, false);
  // All five creations are attempted before the check, so a failure in the middle still leaves the
  // later sources in the pool, with the count already set.
  pool->clk_src_count = 5;
  pool->dp_clock_source = dcn21_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  for (u32 i = 0; i < pool->clk_src_count; ++i)
    if (!pool->clock_sources[i]) DCN21_FAIL("DC: failed to create clock sources!\n");

  // Valid because base lies at offset 0 and the factory allocated a whole dcn21_pool_storage. A
  // pool allocated as a bare resource_pool would be overrun by the writes below.
  auto* p21 = reinterpret_cast<dcn21_pool_storage*>(pool);
  // The records are filled before the DCCG object is created, as it works through pointers to
  // them.
  dcn20_dccg_regs_init(&p21->dccg_regs, r21::SEG2_BASE);
  dcn20_dccg_shift_mask_init(&p21->dccg_shifts, &p21->dccg_masks);
  pool->dccg = dccg21_create(ctx, &p21->dccg_regs, &p21->dccg_shifts, &p21->dccg_masks);
  if (!pool->dccg) DCN21_FAIL("DC: failed to create dccg!\n");

  // One of two microcontroller paths. With the DMCU, backlight modulation uses the dce ABM object
  // and no PSR object is made here; without it, both PSR and ABM are the DMUB versions.
  if (!dc->config.disable_dmcu) {
    pool->dmcu = dcn21_dmcu_create(ctx, dce_pool_dmcu_regs(), dce_pool_dmcu_shift(), dce_pool_dmcu_mask());
    if (!pool->dmcu) DCN21_FAIL("DC: failed to create dmcu!\n");
    // The DMCU drives the eDP backlight itself.
    dc->debug.dmub_command_table = false;
    pool->abm = dce_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
  } else {
    pool->psr = dmub_psr_create(ctx);
    if (!pool->psr) DCN21_FAIL("DC: failed to create psr obj!\n");
    pool->abm = dmub_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
  }

  // The SMU callbacks; a record of another version is no bridge.
  pool->pp_smu = static_cast<pp_smu_funcs*>(kzalloc(sizeof(pp_smu_funcs), GFP_ATOMIC));
  // A failed allocation is tolerated: pp_smu stays null and the construct goes on.
  if (pool->pp_smu) {
    dm_pp_get_funcs(ctx, pool->pp_smu);
    // The version is known only after the record has been filled. A mismatch zeroes the callbacks
    // but keeps the allocation, so pp_smu is non-null with null entries.
    if (pool->pp_smu->ctx.ver != PP_SMU_VER_3) memset(pool->pp_smu, 0, sizeof(pp_smu_funcs));
  }

  // The mode library sees only the pipes the fuses leave.  Counted from
  // the engine's four pipes every time: the IP record is module-wide, and
  // counting from what an earlier construct left would drop pipes again.
  u32 dpps = r21::PIPE_COUNT;
  // With fuses = 0b0100 the count drops from 4 to 3.
  for (u32 i = 0; i < r21::PIPE_COUNT; ++i)
    if (fuses & (1u << i)) --dpps;
  dcn21_ip.max_num_dpp = dpps;
  dcn21_ip.max_num_otg = dpps;

  // The fused count must already be in dcn21_ip, since the mode library is initialised from that
  // record here.
  dml_init_instance(&dc->dml, &dcn21_soc, &dcn21_ip, DML_PROJECT_DCN21);

  irq_service_init_data init_data = {.ctx = ctx};
  pool->irqs = dal_irq_service_dcn21_create(&init_data);
  // This failure returns without a log line of its own.
  if (!pool->irqs) return false;

  // Pipe j is the j-th instance the fuses leave; each block keeps its
  // hardware instance number.
  u32 j = 0;
  // With fuses = 0b0100, slots 0, 1 and 2 hold hardware instances 0, 1 and 3. Slot numbers and
  // instance numbers differ from the first fused pipe on, so code that needs a register block must
  // use the instance stored in the object. The slots have no gaps, which lets the counts below
  // serve as loop bounds.
  for (u32 i = 0; i < r21::PIPE_COUNT; ++i) {
    if (fuses & (1u << i)) continue;
    pool->hubps[j] = dcn21_hubp_create(ctx, i);
    if (!pool->hubps[j]) DCN21_FAIL("DC: failed to create memory input!\n");
    pool->ipps[j] = dcn21_ipp_create(ctx, i);
    if (!pool->ipps[j]) DCN21_FAIL("DC: failed to create input pixel processor!\n");
    pool->dpps[j] = dcn21_dpp_create(ctx, i);
    if (!pool->dpps[j]) DCN21_FAIL("DC: failed to create dpps!\n");
    pool->opps[j] = dcn21_opp_create(ctx, i);
    if (!pool->opps[j]) DCN21_FAIL("DC: failed to create output pixel processor!\n");
    pool->timing_generators[j] = dcn21_timing_generator_create(ctx, i);
    if (!pool->timing_generators[j]) DCN21_FAIL("DC: failed to create tg!\n");
    ++j;
  }

  // Sized by the capability record, not by the fuses: AUX and I2C engines belong to connectors and
  // stay when a pipe is fused off.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_ddc); ++i) {
    pool->engines[i] = dcn21_aux_engine_create(ctx, i);
    if (!pool->engines[i]) DCN21_FAIL("DC:failed to create aux engine!!\n");
    pool->hw_i2cs[i] = dcn21_i2c_hw_create(ctx, i);
    if (!pool->hw_i2cs[i]) DCN21_FAIL("DC:failed to create hw i2c!!\n");
    pool->sw_i2cs[i] = nullptr;
  }

  // From here on the pool reports only surviving pipes; in the example above all three counts
  // become 3.
  pool->timing_generator_count = j;
  pool->pipe_count = j;
  pool->mpcc_count = j;

  pool->mpc = dcn21_mpc_create(ctx);
  if (!pool->mpc) DCN21_FAIL("DC: failed to create mpc!\n");
  pool->hubbub = dcn21_hubbub_create(ctx);
  if (!pool->hubbub) DCN21_FAIL("DC: failed to create hubbub!\n");

  // The DSC count also comes from the capabilities, so slot and hardware instance are equal here,
  // unlike in the pipe loop.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dsc); ++i) {
    pool->dscs[i] = dcn21_dsc_create(ctx, i);
    if (!pool->dscs[i]) DCN21_FAIL("DC: failed to create display stream compressor %d!\n", int(i));
  }

  // The writeback creators receive the pool itself and report success as a bool.
  if (!dcn20_dwbc_create(ctx, pool)) DCN21_FAIL("DC: failed to create dwbc!\n");
  if (!dcn20_mmhubbub_create(ctx, pool)) DCN21_FAIL("DC: failed to create mcif_wb!\n");

  const resource_create_funcs* create_funcs =
      ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS ? &kResCreateMaximusFuncs : &kResCreateFuncs;
  // Runs once the pool's own blocks and counts are in place, as it is given the pool to complete.
  // It uses the callbacks chosen above, and its failure is returned without a further message.
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) return false;

  // No step from here on can fail, so the Display Core gets its sequencer only with a complete
  // pool.
  dcn21_hw_sequencer_construct(dc);

  // Takes the reduced count: three surviving pipes give max_planes = 3.
  set_plane_caps(dc, pool->pipe_count);
  dc->cap_funcs = kCapFuncs;
  return true;
}

#undef DCN21_FAIL

}  // namespace

// Returns a complete pool or null, never a partial one. A missing dc or context is refused before
// anything is allocated.
resource_pool* dcn21_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // Zeroing matters for the failure path, and the size must cover the DCCG records behind the
  // base.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn21_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  // Without init data the pool is built with no virtual links.
  const u8 links = init_data ? static_cast<u8>(init_data->num_virtual_links) : 0;
  if (dcn21_resource_construct(links, dc, pool)) return pool;
  // The destruct releases the objects hanging off the pool and needs the record to find them, so
  // the record itself is freed after it.
  dcn21_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn21_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

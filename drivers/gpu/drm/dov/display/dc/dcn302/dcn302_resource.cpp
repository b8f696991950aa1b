// The DCN 3.02 pool: five pipes of the DCN 3.0 family.  Every block is the
// DCN 3.0 (or DCN 2.0 and DCE) block; the DCN 3.02 register map places the
// instances it has where the DCN 3.0 map places them, so the DCN 3.0
// creators build them.  The pool differs in its counts, capabilities,
// mode-library records and sequencer construct.  Integer code; the
// bounding-box patches it calls are in dc/dml/dcn302/.
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_hwseq.h"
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
// Must agree with the shift by 22 in set_caps, which multiplies the channel count by the same 4
// MiB.
constexpr u32 kMallMibPerChannel = 4;

constexpr resource_funcs kDcn302ResFuncs = {
    .destroy = dcn302_destroy_resource_pool,
    .link_init = nullptr,
    .panel_cntl_create = dcn302_panel_cntl_create,
    .link_enc_create = dcn302_link_encoder_create,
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
    .update_bw_bounding_box = dcn302_update_bw_bounding_box,
    .acquire_post_bldn_3dlut = dcn30_acquire_post_bldn_3dlut,
    .release_post_bldn_3dlut = dcn30_release_post_bldn_3dlut,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

// Used by resource_construct, late in the family construct; the descriptor carries this table and
// the reduced one below, and the environment decides between them.
constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn302_read_dce_straps,
    .create_audio = dcn302_create_audio,
    .create_stream_encoder = dcn302_stream_encoder_create,
    .create_hwseq = dcn302_hwseq_create,
};

// In environment 1 the common construct makes only the sequencer object.
constexpr resource_create_funcs kResCreateMaximusFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn302_hwseq_create,
};

// The BIOS object stores a pointer to this table, which therefore needs static lifetime.
constexpr bios_scratch_registers kBiosScratchRegs = {r30::mmBIOS_SCRATCH_3, r30::mmBIOS_SCRATCH_6};

constexpr dc_cap_funcs kCapFuncs = {.get_dcc_compression_cap = dcn20_get_dcc_compression_cap};

// Builds the plane record from the one limit that differs between descriptors. Value
// initialisation zeroes the rest, so formats not set here, such as p010 and ayuv, are reported as
// unsupported.
constexpr dc_plane_cap make_plane_cap(u32 max_downscale) {
  dc_plane_cap p{};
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
  p.max_downscale_factor.argb8888 = max_downscale;
  p.max_downscale_factor.nv12 = max_downscale;
  p.max_downscale_factor.fp16 = max_downscale;
  p.min_width = 16;
  p.min_height = 16;
  return p;
}

// Fills the capabilities known before any block exists. Where pools of this family differ, the
// value comes from the descriptor; max_planes and the plane records follow at the end of the
// construct.
void set_caps(dc* dc, const dcn302_family_desc& d) {
  dc_caps& c = dc->caps;
  c.max_slave_planes = 1;
  c.max_slave_yuv_planes = d.all_slave_planes ? 1 : 0;
  c.max_slave_rgb_planes = d.all_slave_planes ? 1 : 0;
  c.max_downscale_ratio = 600;
  c.i2c_speed_in_khz = 5;
  c.i2c_speed_in_khz_hdcp = 5;
  c.dmdata_alloc_size = 2048;
  c.max_cursor_size = 256;
  c.min_horizontal_blanking_period = 80;
  c.force_dp_tps4_for_cp2520 = true;
  c.psp_setup_panel_mode = true;
  c.extended_aux_timeout_support = true;
  c.dmcub_support = true;
  c.mall_size_per_mem_channel = kMallMibPerChannel;
  // Memory channels as the video BIOS reports them, 4 MiB each.
  const dc_bios* bios = dc->ctx->dc_bios;
  // One channel is 1 << 22 bytes, or 4 MiB, so 8 channels give 33554432 bytes (32 MiB). Without a
  // BIOS object the channel count is unknown and the total is 0.
  c.mall_size_total = bios ? bios->vram_channels << 22 : 0;
  c.cursor_cache_size = 0x80000;
  c.post_blend_color_processing = true;
  c.color.dpp = DC_COLOR_CAPS_DCN_ARCH | DC_COLOR_CAPS_GAMMA_CORR;
  c.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020 | DC_DGAM_ROM_GAMMA22 | DC_DGAM_ROM_PQ |
                          DC_DGAM_ROM_HLG;
  // The repeater flags are not asked for.
  c.vbios_lttpr_aware = false;
  c.vbios_lttpr_enable = false;
}

// Wrapped in do/while so that it acts as one statement after an unbraced if. The using function
// must supply the create_fail label and keep initialised variables out of the scope the jump
// enters.
#define DCN302_FAIL(...)   \
  do {                     \
    DRM_ERROR(__VA_ARGS__); \
    goto create_fail;      \
  } while (0)

}  // namespace

// Common construct for pools described by a dcn302_family_desc: the descriptor supplies counts,
// records, hooks and trace names, and this function supplies the order. It stops at the first
// required block that is missing and returns false without freeing anything. The caller must pass
// a zeroed pool and tear it down on failure, since the filled slots are the sole record of what
// was built.
bool dcn302_family_construct(const dcn302_family_desc& d, u8 num_virtual_links, dc* dc, resource_pool* pool) {
  dc_context* ctx = dc->ctx;
  // Valid only if the pool is the head of a dcn30_pool_storage, because the DCCG tables are
  // written into that larger record.
  auto* p30 = reinterpret_cast<dcn30_pool_storage*>(pool);
  // No initial value here, as the failure jumps below would cross the initialisation.
  const resource_create_funcs* create_funcs;

  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
  // The loops below read their bounds through pool->res_cap, so this has to be in place before the
  // first of them.
  pool->res_cap = d.caps;
  pool->funcs = d.funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  pool->pipe_count = d.num_pipes;
  pool->mpcc_count = d.num_pipes;

  set_caps(dc, d);
  dcn30_set_debug_defaults(&dc->debug, ctx->dce_environment);
  // Runs after the defaults so that a descriptor's changes win over them. The DCN 3.02 descriptor
  // has no such hook and keeps the defaults as they are.
  if (d.adjust_debug) d.adjust_debug(&dc->debug, ctx->dce_environment);

  if (dc->vm_helper) vm_helper_init(dc->vm_helper, kNumVmid);

  // Clock sources: the PHY PLLs, then the DP DTO.
  for (u32 i = 0; i < d.num_plls; ++i)
    pool->clock_sources[i] = d.clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + i, i, false);
  // The count comes from the descriptor, not from res_cap, whose num_pll is 0 for DCN 3.02. It is
  // set before the null check, so it covers all slots that may be filled when the construct fails.
  pool->clk_src_count = d.num_plls;
  // Kept outside clock_sources and its count; it shares register index 0 with the first PLL and is
  // marked by the final true argument.
  pool->dp_clock_source = d.clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  for (u32 i = 0; i < pool->clk_src_count; ++i) {
    if (!pool->clock_sources[i]) {
      DRM_ERROR("DC: failed to create clock sources!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", d.construct_name, __LINE__);
      goto create_fail;
    }
  }

  dcn30_dccg_regs_init(&p30->dccg_regs, r30::SEG2_BASE);
  dcn30_dccg_shift_mask_init(&p30->dccg_shifts, &p30->dccg_masks);
  pool->dccg = dccg30_create(ctx, &p30->dccg_regs, &p30->dccg_shifts, &p30->dccg_masks);
  if (!pool->dccg) DCN302_FAIL("DC: failed to create dccg!\n");

  // The bounding-box patches and the mode library are floating point:
  // they get a section of their own.
  dc_fpu_begin(d.construct_name, __LINE__);
  // Patching comes before dml_init_instance so that the library is initialised from the adjusted
  // records. The section holds no failure exit, as a jump out would skip dc_fpu_end.
  d.init_soc_bounding_box(dc, pool);
  dml_init_instance(&dc->dml, d.soc, d.ip, DML_PROJECT_DCN30);
  dc_fpu_end(d.construct_name, __LINE__);

  {
    // The block limits the scope of init_data so that later jumps to create_fail do not pass its
    // initialisation.
    irq_service_init_data init_data = {.ctx = ctx};
    pool->irqs = d.irq_create(&init_data);
    if (!pool->irqs) goto create_fail;
  }

  pool->hubbub = dcn30_hubbub_create(ctx);
  if (!pool->hubbub) DCN302_FAIL("DC: failed to create hubbub!\n");

  // HUBP and DPP follow the pool's pipe count, whereas OPPs and timing generators follow the
  // capability table. For DCN 3.02 both are 5; a new descriptor has to keep them consistent.
  for (u32 i = 0; i < pool->pipe_count; ++i) {
    pool->hubps[i] = dcn30_hubp_create(ctx, i);
    if (!pool->hubps[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", d.hubp_name, __LINE__);
      DCN302_FAIL("DC: failed to create hubps!\n");
    }
    pool->dpps[i] = dcn30_dpp_create(ctx, i);
    if (!pool->dpps[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", d.dpp_name, __LINE__);
      DCN302_FAIL("DC: failed to create dpps!\n");
    }
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_opp); ++i) {
    pool->opps[i] = dcn30_opp_create(ctx, i);
    if (!pool->opps[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", d.opp_name, __LINE__);
      DCN302_FAIL("DC: failed to create output pixel processor!\n");
    }
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_timing_generator); ++i) {
    pool->timing_generators[i] = dcn30_timing_generator_create(ctx, i);
    if (!pool->timing_generators[i]) DCN302_FAIL("DC: failed to create tg!\n");
    // Updated with each generator made: if creating number 3 fails, the count is 3 and matches the
    // filled slots 0 to 2.
    pool->timing_generator_count = i + 1;
  }

  // A missing PSR object fails the whole construct.
  pool->psr = dmub_psr_create(ctx);
  if (!pool->psr) DCN302_FAIL("DC: failed to create psr!\n");

  // One ABM object for each timing generator made above, so this loop has to come after that one.
  for (u32 i = 0; i < pool->timing_generator_count; ++i) {
    pool->multiple_abms[i] = dmub_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
    if (!pool->multiple_abms[i]) DCN302_FAIL("DC: failed to create abm for pipe %d!\n", int(i));
  }

  pool->mpc = dcn30_mpc_create(ctx, static_cast<int>(d.num_pipes), pool->res_cap->num_mpc_3dlut);
  if (!pool->mpc) DCN302_FAIL("DC: failed to create mpc!\n");

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dsc); ++i) {
    pool->dscs[i] = dcn30_dsc_create(ctx, i);
    if (!pool->dscs[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", d.dsc_name, __LINE__);
      DCN302_FAIL("DC: failed to create display stream compressor %d!\n", int(i));
    }
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dwb); ++i) {
    pool->dwbc[i] = dcn30_dwbc_create(ctx, i);
    if (!pool->dwbc[i]) {
      DRM_ERROR("DC: failed to create dwbc30!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", d.construct_name, __LINE__);
      DCN302_FAIL("DC: failed to create dwbc!\n");
    }
  }
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dwb); ++i) {
    pool->mcif_wb[i] = dcn30_mmhubbub_create(ctx, i);
    if (!pool->mcif_wb[i]) {
      DRM_ERROR("DC: failed to create mcif_wb30!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", d.construct_name, __LINE__);
      DCN302_FAIL("DC: failed to create mcif_wb!\n");
    }
  }
  // Set once both loops have finished, when each writeback pipe has its dwbc and its mcif_wb.
  pool->writeback_pipe_count = static_cast<u32>(pool->res_cap->num_dwb);

  // Each DDC line gets an AUX engine and a hardware I2C engine under the same index; the software
  // slot stays empty.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_ddc); ++i) {
    pool->engines[i] = dcn30_aux_engine_create(ctx, i);
    if (!pool->engines[i]) DCN302_FAIL("DC:failed to create aux engine!!\n");
    pool->hw_i2cs[i] = dcn30_i2c_hw_create(ctx, i);
    if (!pool->hw_i2cs[i]) DCN302_FAIL("DC:failed to create hw i2c!!\n");
    pool->sw_i2cs[i] = nullptr;
  }

  // The FPGA environment takes the reduced table, whose audio, strap and stream encoder callbacks
  // are null.
  create_funcs = ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS ? d.create_maximus : d.create;
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) goto create_fail;

  // Must follow resource_construct, which creates dc->hwseq through create_hwseq. The DCN 3.02
  // hook returns early when that object is missing, so calling it sooner would leave the
  // power-gating entries uninstalled.
  d.hw_sequencer_construct(dc);

  dc->caps.max_planes = pool->pipe_count;
  {
    // Built once and copied to each plane; the loop stops at the array size even if the pipe count
    // were larger.
    const dc_plane_cap cap = make_plane_cap(d.max_downscale);
    for (u32 i = 0; i < dc->caps.max_planes && i < MAX_PLANES; ++i) dc->caps.planes[i] = cap;
  }
  dc->cap_funcs = kCapFuncs;

  // The extra DDC line the firmware may name, for pools that have one.
  pool->oem_device = nullptr;
  // The tests run in this order so that the firmware record is read only when a BIOS object
  // exists. The line is optional: the result is not treated as an error, and the construct
  // succeeds with oem_device null.
  if (d.extra_ddc && ctx->dc_bios && ctx->dc_bios->fw_info.oem_i2c_present) {
    ddc_service_init_data ddc_init = {};
    ddc_init.ctx = ctx;
    ddc_init.link = nullptr;
    ddc_init.id = dal_graphics_object_id_init(ctx->dc_bios->fw_info.oem_i2c_obj_id, 0, OBJECT_TYPE_GENERIC);
    pool->oem_device = dal_ddc_service_create(&ddc_init);
  }
  return true;

// Blocks made so far stay in the pool. The caller releases them, so adding a release here as well
// would free them twice.
create_fail:
  DRM_DEBUG_DRIVER("%s():%d\n", d.construct_name, __LINE__);
  return false;
}

#undef DCN302_FAIL

namespace {

// Binds the family construct to DCN 3.02. The pipe and PLL counts size its loops directly, while
// the other counts come through caps, so num_pipes has to match the table below. Taking that
// table's address before its definition is fine, as its contents are not read here.
constexpr dcn302_family_desc kDcn302Desc = {
    .caps = &dcn302_res_cap,
    .funcs = &kDcn302ResFuncs,
    .create = &kResCreateFuncs,
    .create_maximus = &kResCreateMaximusFuncs,
    .num_pipes = 5,
    .num_plls = 5,
    .all_slave_planes = true,
    .max_downscale = 167,
    .extra_ddc = false,
    .soc = &dcn3_02_soc,
    .ip = &dcn3_02_ip,
    .adjust_debug = nullptr,
    .clock_source_create = dcn302_clock_source_create,
    .init_soc_bounding_box = dcn302_init_soc_bounding_box,
    .irq_create = dal_irq_service_dcn302_create,
    .hw_sequencer_construct = dcn302_hw_sequencer_construct,
    .construct_name = "dcn302_resource_construct",
    .hubp_name = "dcn302_hubp_create",
    .dpp_name = "dcn302_dpp_create",
    .opp_name = "dcn302_opp_create",
    .dsc_name = "dcn302_dsc_create",
};

}  // namespace

// constinit makes the compiler insist on constant initialisation, so the table is complete before
// any dynamic initialiser could read it through the descriptor.
constinit const resource_caps dcn302_res_cap = {
    .num_timing_generator = 5,
    .num_opp = 5,
    .num_video_plane = 5,
    .num_audio = 5,
    .num_stream_encoder = 5,
    .num_pll = 0,
    .num_dwb = 1,
    .num_ddc = 5,
    .num_vmid = 16,
    .num_dsc = 5,
    .num_dig_link_enc = 0,
    .num_mpc_3dlut = 2,
};

// Adds just a failure trace under this pool's name to the DCN 3.0 creator; null is passed on for
// the construct to test.
clock_source* dcn302_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                         bool dp_clk_src) {
  clock_source* cs = dcn30_clock_source_create(ctx, bios, id, regs_index, dp_clk_src);
  if (!cs) DRM_DEBUG_DRIVER("%s():%d\n", "dcn302_clock_source_create", __LINE__);
  return cs;
}

link_encoder* dcn302_link_encoder_create(const encoder_init_data* enc_init_data) {
  return dcn30_link_encoder_create(enc_init_data);
}

panel_cntl* dcn302_panel_cntl_create(const panel_cntl_init_data* init_data) {
  return dcn30_panel_cntl_create(init_data);
}

void dcn302_read_dce_straps(dc_context* ctx, resource_straps* straps) { dcn30_read_dce_straps(ctx, straps); }

audio* dcn302_create_audio(dc_context* ctx, unsigned int inst) { return dcn30_create_audio(ctx, inst); }

// Accepts engines 0 to 4, matching the five stream encoders in the capability table. The signed
// copy also refuses negative ids, so id 5 and id -1 both give null.
stream_encoder* dcn302_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  const int id = static_cast<int>(eng_id);
  if (id < 0 || id > 4) return nullptr;
  return dcn30_stream_encoder_create(eng_id, ctx);
}

dce_hwseq* dcn302_hwseq_create(dc_context* ctx) { return dcn30_hwseq_create(ctx); }

void dcn302_resource_destruct(resource_pool* pool) { dcn30_resource_destruct(pool); }

// Blocks go first and the pool after them, because the pool holds the pointers to the blocks. The
// caller's pointer is then cleared, which turns a repeated call into a no-op.
void dcn302_destroy_resource_pool(resource_pool** pool) {
  if (!pool || !*pool) return;
  dcn302_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

resource_pool* dcn302_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // Allocates the larger storage record that dcn302_family_construct casts back to. The zero fill
  // makes unreached slots null for the teardown of a partial pool.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn30_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  // Narrowing to u8 keeps the low eight bits, so 256 would become 0; without init data the count
  // is 0.
  const u8 links = init_data ? static_cast<u8>(init_data->num_virtual_links) : 0;
  if (dcn302_family_construct(kDcn302Desc, links, dc, pool)) return pool;
  // The construct's failure path frees nothing, so the blocks are released here before the storage
  // that lists them.
  dcn302_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn302_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

// The DCN 3.01 resource pool: four pipes of the DCN 3.0 family, any of which
// may be fused off.  The blocks keep the DCN 3.0 register layout and come
// from the DCN 3.0 creators, except the arbiter, DCCG, link encoders and
// panel control, which are the DCN 3.01 ones.  The pool slots of fused-off
// pipes are packed; the blocks keep their hardware instance.  Integer code;
// the bounding-box steps are in dc/dml/dcn301/.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dio_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_panel_cntl.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace r30 = regs::dcn30;
namespace r301 = regs::dcn301;

// The register initialisers for DCCG, link encoder, hubbub and VMID are handed this one segment
// base, so a different base here moves the register addresses of all of them together.
constexpr u32 kSeg2 = r30::SEG2_BASE;
// Sizes the VMID register array in pool_hubbub, bounds the loop that fills it and is the count
// given to the VM helper, so the three stay equal. The arbiter's own vmid array must have at least
// this many entries.
constexpr int kNumVmid = 16;
constexpr u32 kNumPipes = r301::PIPE_COUNT;

// Returns zero-filled memory without running a constructor, so T has to be valid with all bytes
// zero. GFP_ATOMIC means the allocation does not sleep and can fail under memory pressure; callers
// test for null.
template <typename T>
T* zalloc() {
  return static_cast<T*>(kzalloc(sizeof(T), GFP_ATOMIC));
}

// Keeps the arbiter together with the register, shift and mask tables that it and its VMID objects
// point to. One allocation gives them one lifetime, so the stored pointers cannot outlive their
// targets.
struct pool_hubbub {
  dcn30_hubbub hubbub;
  dcn_hubbub_registers regs;
  dcn_hubbub_shift shift;
  dcn_hubbub_mask mask;
  // One address table per VMID; the shift and mask tables below are single because the field
  // layout is the same for all sixteen.
  dcn_vmid_registers vmid_regs[kNumVmid];
  dcn_vmid_shift vmid_shift;
  dcn_vmid_mask vmid_mask;
};
// The link encoder with its private tables, for the same lifetime reason as pool_hubbub. The
// tables are per encoder because each depends on that encoder's transmitter, AUX channel and
// hot-plug line.
struct pool_link_enc {
  dcn20_link_encoder enc;
  dcn10_link_enc_registers link_regs;
  dcn10_link_enc_aux_registers aux_regs;
  dcn10_link_enc_hpd_registers hpd_regs;
  dcn10_enc_shift shift;
  dcn10_enc_mask mask;
};
// With the object at offset 0, its address equals the address kzalloc returned, so code that holds
// just the object's pointer can still pass it to kfree. Putting a field ahead of either object
// would break that, and this stops the build.
static_assert(__builtin_offsetof(pool_hubbub, hubbub) == 0 && __builtin_offsetof(pool_link_enc, enc) == 0);

// Flags 0xF, HDMI deep colour 4 (12 bits), 600 MHz HDMI, then three flags.
constexpr encoder_feature_support kLinkEncFeatures = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_TPS3_CAPABLE | ENCODER_FEATURE_TPS4_CAPABLE,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = true,
    .fec_supported = true,
    .reserved = false,
};

// Callbacks for resource_construct, which runs late in the pool construct and gets either this
// table or the reduced one below.
constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn301_read_dce_straps,
    .create_audio = dcn301_create_audio,
    .create_stream_encoder = dcn301_stream_encoder_create,
    .create_hwseq = dcn301_hwseq_create,
};

// In environment 1 the common construct makes only the sequencer object.
constexpr resource_create_funcs kResCreateMaximusFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn301_hwseq_create,
};

// The BIOS object keeps a pointer to this table, so it must have static lifetime.
constexpr bios_scratch_registers kBiosScratchRegs = {r301::mmBIOS_SCRATCH_3, r301::mmBIOS_SCRATCH_6};

constexpr dc_cap_funcs kCapFuncs = {.get_dcc_compression_cap = dcn20_get_dcc_compression_cap};

// Fills the capabilities that do not depend on the fuses. The plane limit and the per-plane
// records are written at the end of the construct, once the number of usable pipes is known.
void set_caps(dc* dc) {
  dc_caps& c = dc->caps;
  c.max_slave_planes = 1;
  c.max_slave_yuv_planes = 1;
  c.max_slave_rgb_planes = 1;
  c.max_downscale_ratio = 600;
  c.i2c_speed_in_khz = 100;
  c.i2c_speed_in_khz_hdcp = 5;
  c.dmdata_alloc_size = 2048;
  c.max_cursor_size = 256;
  c.min_horizontal_blanking_period = 80;
  c.dmcub_support = false;
  c.force_dp_tps4_for_cp2520 = true;
  c.psp_setup_panel_mode = true;
  c.dual_link_dvi = false;
  c.post_blend_color_processing = true;
  c.extended_aux_timeout_support = true;
  // No display cache; the repeater flags are not asked for.
  c.mall_size_per_mem_channel = 0;
  c.mall_size_total = 0;
  c.cursor_cache_size = 0;
  c.vbios_lttpr_aware = false;
  c.vbios_lttpr_enable = false;
  c.color.dpp = DC_COLOR_CAPS_DCN_ARCH | DC_COLOR_CAPS_GAMMA_CORR;
  // The DCN 3.0 ROM curves without the BT.2020 one (0x17 of its 0x1F).
  c.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020 | DC_DGAM_ROM_GAMMA22 | DC_DGAM_ROM_HLG;
}

// Both profiles start from a cleared record.
void set_debug(dc_debug_options* d, u32 environment) {
  *d = dc_debug_options{};
  // Just the production value selects this profile. Any other environment, including the FPGA one
  // that the construct tests for later, gets the second profile, which turns off clock gating,
  // stutter and memory low power.
  if (environment == DCE_ENV_PRODUCTION_DRV) {
    d->disable_dmcu = true;
    d->max_downscale_src_width = 7680;
    d->pipe_split_policy = MPC_SPLIT_AVOID;
    d->disable_pplib_clock_request = true;
    d->underflow_assert_delay_us = 0xFFFFFFFF;
    d->sanity_checks = true;
    d->use_max_lb = true;
    d->voltage_align_fclk = true;
    d->disable_min_fclk = true;
    d->performance_trace = true;
    d->dmub_command_table = true;
    d->enable_tri_buf = true;
  } else {
    d->disable_stutter = true;
    d->disable_dsc_power_gate = true;
    d->disable_pplib_wm_range = true;
    d->disable_pplib_clock_request = true;
    d->disable_clock_gate = true;
    d->disable_mem_low_power = true;
    d->enable_tri_buf = true;
    d->sanity_checks = true;
    d->voltage_align_fclk = true;
    d->underflow_assert_delay_us = 0xFFFFFFFF;
  }
}

// The do/while wrapper makes the macro a single statement, so it can follow an unbraced if. It
// needs a create_fail label in the using function, and a goto may not enter the scope of an
// initialised variable, which is why the construct declares its locals early or inside blocks.
#define DCN301_FAIL(...)      \
  do {                        \
    DRM_ERROR(__VA_ARGS__);   \
    goto create_fail;         \
  } while (0)

// Builds the pool in dependency order: counts and function table, clock sources, DCCG, bounding
// box, interrupts, arbiter, per-pipe blocks, shared blocks, and last the common construct and the
// sequencer. It returns false at the first block that is missing and frees nothing itself;
// dcn301_create_resource_pool then tears down what was stored. That works because the pool arrives
// zeroed, so a slot not reached yet is null.
bool dcn301_resource_construct(u8 num_virtual_links, dc* dc, resource_pool* pool) {
  dc_context* ctx = dc->ctx;
  // The DCCG tables live in the larger storage record around the pool. The caller must therefore
  // have allocated a dcn30_pool_storage; a bare resource_pool would be overrun by the table
  // initialisers below.
  auto* p30 = reinterpret_cast<dcn30_pool_storage*>(pool);
  // Read once, so the bounding box and the pipe loop work from the same fuse value.
  const u32 fuses = dcn301_read_pipe_fuses(ctx);
  // Left without an initial value up here because the failure jumps would otherwise cross its
  // initialisation, which C++ rejects.
  const resource_create_funcs* create_funcs;
  u32 created = 0;

  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
  // Set before the first block is made, since the later loops and the writeback creators take
  // their counts through pool->res_cap.
  pool->res_cap = &dcn301_res_cap;
  pool->funcs = &dcn301_res_pool_funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // Provisional, unfused counts. The pipe loop replaces them with the number of pipes it really
  // built; a failure before that point leaves these values in the pool.
  pool->pipe_count = kNumPipes;
  pool->mpcc_count = kNumPipes;

  set_caps(dc);
  set_debug(&dc->debug, ctx->dce_environment);

  if (dc->vm_helper) vm_helper_init(dc->vm_helper, kNumVmid);

  // Clock sources: the four PHY PLLs, then the DP DTO.
  for (u32 i = 0; i < 4; ++i)
    pool->clock_sources[i] =
        dcn301_clock_source_create(ctx, ctx->dc_bios, clock_source_id(CLOCK_SOURCE_COMBO_PHY_PLL0 + i), i, false);
  // Set before the null check, so on failure the count already covers each PLL slot that may hold
  // an object.
  pool->clk_src_count = 4;
  // The DTO source has a field of its own and is not part of clk_src_count. It passes register
  // index 0 and is told apart from PLL 0 by its id and the final true argument.
  pool->dp_clock_source = dcn301_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  for (u32 i = 0; i < pool->clk_src_count; ++i)
    if (!pool->clock_sources[i]) DCN301_FAIL("DC: failed to create clock sources!\n");

  dcn30_dccg_regs_init(&p30->dccg_regs, kSeg2);
  dcn30_dccg_shift_mask_init(&p30->dccg_shifts, &p30->dccg_masks);
  pool->dccg = dccg301_create(ctx, &p30->dccg_regs, &p30->dccg_shifts, &p30->dccg_masks);
  if (!pool->dccg) DCN301_FAIL("DC: failed to create dccg!\n");

  // The BIOS latency conversion uses floating point.
  dc_fpu_begin("dcn301_resource_construct", __LINE__);
  // The records are patched first so that the mode library is initialised from the patched values.
  // No failure exit may be added between the begin and end calls, because the jump would leave the
  // FPU section open.
  dcn301_init_soc_bounding_box(dc, pool, fuses);
  dml_init_instance(&dc->dml, &dcn3_01_soc, &dcn3_01_ip, DML_PROJECT_DCN30);
  dc_fpu_end("dcn301_resource_construct", __LINE__);

  {
    // The braces end the scope of init_data before the later failure jumps, which could not
    // otherwise pass its initialisation.
    irq_service_init_data init_data = {.ctx = ctx};
    pool->irqs = dal_irq_service_dcn30_create(&init_data);
    if (!pool->irqs) goto create_fail;
  }

  pool->hubbub = dcn301_hubbub_create(ctx);
  if (!pool->hubbub) DCN301_FAIL("DC: failed to create hubbub!\n");

  // Here i is the hardware instance and j the pool slot. With fuses = 0b0010, instance 0 goes to
  // slot 0, instance 1 is skipped, instance 2 goes to slot 1 and instance 3 to slot 2, so created
  // ends at 3. Code that needs registers must use the block's own instance, not its slot number.
  for (u32 i = 0; i < kNumPipes; ++i) {
    if (fuses & (1u << i)) {
      DRM_DEBUG_KMS("%s: fusing pipe %d\n", "dcn301_resource_construct", int(i));
      continue;
    }
    // The slot is taken from the count of finished pipes, and the count moves on only after all
    // four blocks exist. HUBP, DPP, OPP and timing generator of one pipe therefore share one slot
    // index.
    const u32 j = created;
    pool->hubps[j] = dcn301_hubp_create(ctx, i);
    if (!pool->hubps[j]) DCN301_FAIL("DC: failed to create hubps!\n");
    pool->dpps[j] = dcn301_dpp_create(ctx, i);
    if (!pool->dpps[j]) DCN301_FAIL("DC: failed to create dpps!\n");
    pool->opps[j] = dcn301_opp_create(ctx, i);
    if (!pool->opps[j]) DCN301_FAIL("DC: failed to create output pixel processor!\n");
    pool->timing_generators[j] = dcn301_timing_generator_create(ctx, i);
    if (!pool->timing_generators[j]) DCN301_FAIL("DC: failed to create tg!\n");
    ++created;
  }
  // These three counts must agree with the packed slots. If all pipes are fused off they become 0
  // and the construct still goes on.
  pool->timing_generator_count = created;
  pool->pipe_count = created;
  pool->mpcc_count = static_cast<int>(created);

  // The bound is the fixed capability count of 4, not the fused count, so ABM objects are also
  // made for fused-off pipes and their index is not packed.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_timing_generator); ++i) {
    pool->multiple_abms[i] = dmub_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
    if (!pool->multiple_abms[i]) DCN301_FAIL("DC: failed to create abm for pipe %d!\n", int(i));
  }

  // Has to follow the pipe loop, because it takes the fused mpcc_count.
  pool->mpc = dcn30_mpc_create(ctx, pool->mpcc_count, pool->res_cap->num_mpc_3dlut);
  if (!pool->mpc) DCN301_FAIL("DC: failed to create mpc!\n");

  // DSC blocks are not tied to pipes: three are made whatever the fuses say.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dsc); ++i) {
    pool->dscs[i] = dcn30_dsc_create(ctx, i);
    if (!pool->dscs[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_dsc_create", __LINE__);
      DCN301_FAIL("DC: failed to create display stream compressor %d!\n", int(i));
    }
  }

  // The two writeback creators log the failing block themselves, so a failure prints their message
  // and then this one.
  if (!dcn301_dwbc_create(ctx, pool)) DCN301_FAIL("DC: failed to create dwbc!\n");
  if (!dcn301_mmhubbub_create(ctx, pool)) DCN301_FAIL("DC: failed to create mcif_wb!\n");

  // AUX engine and I2C engine share the DDC line's index. The software I2C slot stays null.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_ddc); ++i) {
    pool->engines[i] = dcn301_aux_engine_create(ctx, i);
    if (!pool->engines[i]) DCN301_FAIL("DC:failed to create aux engine!!\n");
    pool->hw_i2cs[i] = dcn301_i2c_hw_create(ctx, i);
    if (!pool->hw_i2cs[i]) DCN301_FAIL("DC:failed to create hw i2c!!\n");
    pool->sw_i2cs[i] = nullptr;
  }

  create_funcs = ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS ? &kResCreateMaximusFuncs : &kResCreateFuncs;
  // Uses the counts and capabilities set above and makes the objects named in create_funcs.
  // Nothing is logged here when it fails, apart from the trace at the label.
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) goto create_fail;

  // Runs after the common construct, since that is the step that creates the sequencer object
  // through create_hwseq.
  dcn301_hw_sequencer_construct(dc);

  // Follows the fused pipe count: with one pipe off, max_planes is 3 and three plane records are
  // filled. The second loop condition keeps a larger count inside the array.
  dc->caps.max_planes = pool->pipe_count;
  for (u32 i = 0; i < dc->caps.max_planes && i < MAX_PLANES; ++i) dc->caps.planes[i] = dcn301_plane_cap;
  dc->cap_funcs = kCapFuncs;
  return true;

create_fail:
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_resource_construct", __LINE__);
  return false;
}

#undef DCN301_FAIL

}  // namespace

// Counts of the unfused engine. Fuses change the counts in the pool, not this table. The extern
// declaration in the header is what gives this constexpr object external linkage.
constexpr resource_caps dcn301_res_cap = {
    .num_timing_generator = 4,
    .num_opp = 4,
    .num_video_plane = 4,
    .num_audio = 4,
    .num_stream_encoder = 4,
    .num_pll = 4,
    .num_dwb = 1,
    .num_ddc = 4,
    .num_vmid = 16,
    .num_dsc = 3,
    .num_dig_link_enc = 0,
    .num_mpc_3dlut = 2,
};

// Copied into dc->caps.planes once for each usable pipe, so all planes report the same limits.
constexpr dc_plane_cap dcn301_plane_cap = {
    .type = DC_PLANE_TYPE_DCN_UNIVERSAL,
    .blends_with_above = 1,
    .blends_with_below = 1,
    .per_pixel_alpha = 1,
    .pixel_format_support = {.argb8888 = 1, .nv12 = 1, .fp16 = 1, .p010 = 0, .ayuv = 0},
    .max_upscale_factor = {.argb8888 = 16000, .nv12 = 16000, .fp16 = 16000},
    .max_downscale_factor = {.argb8888 = 167, .nv12 = 167, .fp16 = 167},
    .min_width = 64,
    .min_height = 64,
};

// Entries with the dcn301 prefix are the teardown, the panel and link encoder creators, the
// watermark step and the bounding-box update; validation and the pipe and stream handling are
// shared with older generations. A null entry means the pool supplies no such hook.
constexpr resource_funcs dcn301_res_pool_funcs = {
    .destroy = dcn301_destroy_resource_pool,
    .link_init = nullptr,
    .panel_cntl_create = dcn301_panel_cntl_create,
    .link_enc_create = dcn301_link_encoder_create,
    .link_enc_create_minimal = nullptr,
    .validate_bandwidth = dcn30_validate_bandwidth,
    .calculate_wm_and_dlg = dcn301_calculate_wm_and_dlg,
    .update_soc_for_wm_a = dcn30_update_soc_for_wm_a,
    .populate_dml_pipes = dcn30_populate_dml_pipes_slot,
    .link_encs_assign = nullptr,
    .link_enc_unassign = nullptr,
    .validate_global = nullptr,
    .acquire_idle_pipe_for_layer = dcn20_acquire_idle_pipe_for_layer,
    .validate_plane = nullptr,
    .add_stream_to_ctx = dcn30_add_stream_to_ctx,
    .remove_stream_from_ctx = dcn20_remove_stream_from_ctx,
    .patch_unknown_plane_state = nullptr,
    .find_first_free_match_stream_enc_for_link = dcn10_find_first_free_match_stream_enc_for_link,
    .populate_dml_writeback_from_context = dcn30_populate_dml_writeback_slot,
    .set_mcif_arb_params = dcn30_set_mcif_arb_params_slot,
    .update_bw_bounding_box = dcn301_update_bw_bounding_box,
    .acquire_post_bldn_3dlut = dcn30_acquire_post_bldn_3dlut,
    .release_post_bldn_3dlut = dcn30_release_post_bldn_3dlut,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

// A set bit means the pipe is absent: a masked value of 0x4 leaves pipes 0, 1 and 3 usable.
u32 dcn301_read_pipe_fuses(dc_context* ctx) {
  return dm_read_reg(ctx, r301::mmCC_DC_PIPE_DIS, "read_pipe_fuses") & r301::DC_PIPE_DIS_MASK;
}

// --- Block creators -------------------------------------------------------------------------

dce_hwseq* dcn301_hwseq_create(dc_context* ctx) {
  // The sequencer registers keep the DCN 3.0 layout.
  return dcn30_hwseq_create(ctx);
}

// Fills the audio strap alone; other fields of the record keep what the caller put there. The
// local starts at 0 so that it has a defined value before the register helper stores the field.
void dcn301_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  u32 audio = 0;
  generic_reg_get(ctx, r301::mmDC_PINSTRAPS, r301::DC_PINSTRAPS_AUDIO_SHIFT, r301::DC_PINSTRAPS_AUDIO_MASK, &audio);
  straps->dc_pinstraps_audio = audio;
}

audio* dcn301_create_audio(dc_context* ctx, unsigned int inst) { return dcn30_create_audio(ctx, inst); }

stream_encoder* dcn301_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  // The stream-encoder register sets cover engines 0 to 3.
  const int id = static_cast<int>(eng_id);
  // The signed copy lets a negative engine id be refused as well as one past the last register
  // set, before it can be used as an index.
  if (id < 0 || id >= static_cast<int>(r301::STREAM_ENC_COUNT)) return nullptr;
  return dcn30_stream_encoder_create(eng_id, ctx);
}

link_encoder* dcn301_link_encoder_create(const encoder_init_data* enc_init_data) {
  if (!enc_init_data) return nullptr;
  // Transmitter, AUX channel and hot-plug line are values of the board's
  // object table: none past the engine's register sets is used.
  const u32 phy = static_cast<u32>(enc_init_data->transmitter);
  const u32 aux = static_cast<u32>(enc_init_data->channel);
  const u32 hpd = static_cast<u32>(enc_init_data->hpd_source);
  // The conversions to u32 turn a negative value into a very large one, so a single upper bound
  // covers both ends. The test comes before the allocation, leaving nothing to free on this path.
  if (phy >= r30::LINK_COUNT || aux >= r30::LINK_COUNT || hpd >= r30::LINK_COUNT) {
    WARN_ON_ONCE(true);
    return nullptr;
  }
  auto* p = zalloc<pool_link_enc>();
  if (!p) return nullptr;
  dcn20_link_enc_regs_init(&p->link_regs, kSeg2, phy);
  dcn20_link_enc_aux_regs_init(&p->aux_regs, kSeg2, aux);
  dcn10_link_enc_hpd_regs_init(&p->hpd_regs, kSeg2, hpd);
  dcn10_enc_shift_mask_init(&p->shift, &p->mask);
  dcn301_link_encoder_construct(&p->enc, enc_init_data, &kLinkEncFeatures, &p->link_regs, &p->aux_regs,
                                &p->hpd_regs, &p->shift, &p->mask);
  return &p->enc.enc10.base;
}

panel_cntl* dcn301_panel_cntl_create(const panel_cntl_init_data* init_data) {
  // One panel sequencer: no record past it.
  if (!init_data || init_data->inst >= regs::dcn301_panel_cntl::kNumPanels) return nullptr;
  // The object must start zeroed because the construct does not set the stored backlight
  // registers. Its register records are module-wide constants, so no private copy is allocated.
  auto* p = zalloc<dce_panel_cntl>();
  if (!p) return nullptr;
  dcn301_panel_cntl_construct(p, init_data, &dcn301_panel_cntl_regs[init_data->inst], &dcn301_panel_cntl_shift,
                              &dcn301_panel_cntl_mask);
  return &p->base;
}

clock_source* dcn301_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                         bool dp_clk_src) {
  clock_source* cs = dcn30_clock_source_create(ctx, bios, id, regs_index, dp_clk_src);
  if (!cs) DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_clock_source_create", __LINE__);
  return cs;
}

// The instance is the hardware pipe number, which differs from the pool slot when a lower pipe is
// fused off.
hubp* dcn301_hubp_create(dc_context* ctx, u32 inst) {
  hubp* h = dcn30_hubp_create(ctx, inst);
  if (!h) DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_hubp_create", __LINE__);
  return h;
}

dpp* dcn301_dpp_create(dc_context* ctx, u32 inst) {
  dpp* d = dcn30_dpp_create(ctx, inst);
  if (!d) DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_dpp_create", __LINE__);
  return d;
}

output_pixel_processor* dcn301_opp_create(dc_context* ctx, u32 inst) {
  output_pixel_processor* o = dcn30_opp_create(ctx, inst);
  if (!o) DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_opp_create", __LINE__);
  return o;
}

timing_generator* dcn301_timing_generator_create(dc_context* ctx, u32 inst) {
  return dcn30_timing_generator_create(ctx, inst);
}

// Allocates the arbiter and its tables together, constructs it on those tables, then connects the
// VMID objects. The returned base pointer refers into the pool_hubbub allocation, so the tables
// live exactly as long as that block.
hubbub* dcn301_hubbub_create(dc_context* ctx) {
  auto* p = zalloc<pool_hubbub>();
  if (!p) return nullptr;
  dcn30_hubbub_regs_init(&p->regs, kSeg2);
  dcn30_hubbub_shift_mask_init(&p->shift, &p->mask);
  hubbub301_construct(&p->hubbub, ctx, &p->regs, &p->shift, &p->mask);
  dcn20_vmid_shift_mask_init(&p->vmid_shift, &p->vmid_mask);
  for (int i = 0; i < kNumVmid; ++i) {
    dcn20_vmid_regs_init(&p->vmid_regs[i], kSeg2, static_cast<u32>(i));
    dcn20_vmid& vmid = p->hubbub.vmid[i];
    vmid.ctx = ctx;
    // The address table is the one per-VMID part; shifts and masks point to the shared pair.
    vmid.regs = &p->vmid_regs[i];
    vmid.shifts = &p->vmid_shift;
    vmid.masks = &p->vmid_mask;
  }
  p->hubbub.num_vmid = kNumVmid;
  return &p->hubbub.hb.base;
}

dce_aux* dcn301_aux_engine_create(dc_context* ctx, u32 inst) { return dcn30_aux_engine_create(ctx, inst); }

dce_i2c_hw* dcn301_i2c_hw_create(dc_context* ctx, u32 inst) { return dcn30_i2c_hw_create(ctx, inst); }

// Stores each block in the pool as it is made. On failure the earlier ones stay there for the
// pool's teardown, so this function frees nothing.
bool dcn301_dwbc_create(dc_context* ctx, resource_pool* pool) {
  const u32 n = static_cast<u32>(pool->res_cap->num_dwb);
  for (u32 i = 0; i < n && i < MAX_DWB_PIPES; ++i) {
    pool->dwbc[i] = dcn30_dwbc_create(ctx, i);
    if (!pool->dwbc[i]) {
      DRM_ERROR("DC: failed to create dwbc30!\n");
      return false;
    }
  }
  return true;
}

// Uses the same count and bound as dcn301_dwbc_create, so each dwbc[i] gets an mcif_wb[i] with the
// same index.
bool dcn301_mmhubbub_create(dc_context* ctx, resource_pool* pool) {
  const u32 n = static_cast<u32>(pool->res_cap->num_dwb);
  for (u32 i = 0; i < n && i < MAX_DWB_PIPES; ++i) {
    pool->mcif_wb[i] = dcn30_mmhubbub_create(ctx, i);
    if (!pool->mcif_wb[i]) {
      DRM_ERROR("DC: failed to create mcif_wb30!\n");
      return false;
    }
  }
  return true;
}

// --- Pool lifetime ---------------------------------------------------------------------------

void dcn301_resource_destruct(resource_pool* pool) {
  if (!pool) return;
  // The DCN 3.0 release in the same order; DCN 3.01 has no PSR object or
  // extra DDC service, so those slots are empty.
  dcn30_resource_destruct(pool);
  // That release frees the interrupt service inside the per-pipe loop; with
  // every pipe fused off (or none created yet) the loop does not run.
  if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
}

// Releases the blocks first, while the pool that lists them still exists, then the pool itself.
// Clearing the caller's pointer makes a second call return at the first test.
void dcn301_destroy_resource_pool(resource_pool** pool) {
  if (!pool || !*pool) return;
  dcn301_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

resource_pool* dcn301_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // Allocates the full storage record, not just resource_pool, because the construct writes the
  // DCCG tables that follow the pool in it. Zeroing is what lets a half-built pool be torn down.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn30_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  // The count is narrowed to eight bits, so values above 255 wrap; missing init data counts as no
  // virtual links.
  const u8 links = init_data ? static_cast<u8>(init_data->num_virtual_links) : 0;
  if (dcn301_resource_construct(links, dc, pool)) return pool;
  // The construct leaves its partial result in place, so the blocks are released here and the
  // storage freed afterwards.
  dcn301_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn301_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

// The DCN 3.1 pool (four pipes): the block creators with the DCN 3.1
// records, the construct with the capabilities and debug defaults of the
// Display Core, the destruct and the resource_funcs table.  Blocks whose
// DCN 3.1 register map is the DCN 3.0 one (DPP, OPP, MPC, DSC, writeback,
// AUX and I2C engines, audio, stream encoders with their VPG and AFMT) come
// from the DCN 3.0 creators; the mode library gets its DCN 3.1 records only
// from the update_bw_bounding_box slot.  Integer code.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_dio_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hub.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace r30 = regs::dcn30;
namespace r31 = regs::dcn31;

constexpr u32 kSeg2 = r31::DCN31_SEG2_BASE;
// Sizes the VMID register array in pool_hubbub31 and is the count given to the VM helper and the
// HUBBUB. It has to agree with num_vmid in dcn31_res_cap.
constexpr int kNumVmid = 16;
constexpr int kNumMpcc = 4;

// The DCN 3.1 pool builds its DPP, OPP and DSC objects exactly as DCN 3.0 does.
constexpr auto dcn31_dpp_create = dcn30_dpp_create;
constexpr auto dcn31_opp_create = dcn30_opp_create;
constexpr auto dcn31_dsc_create = dcn30_dsc_create;
constexpr u32 kNumPipes = 4;
// Besides counting the PLLs, this is the distance between the two register sets in
// dcn31_clock_source_regs_index, so changing it moves those indices as well.
constexpr u32 kNumPll = 5;
constexpr u32 kHwRevSecondPllSet = 0x20;

// The pool construct calls its creators inside an FPU section, where sleeping is not allowed,
// hence the atomic allocation. The memory is zeroed, so a field that a creator leaves alone reads
// as 0 or null.
template <typename T>
T* zalloc() {
  return static_cast<T*>(kzalloc(sizeof(T), GFP_ATOMIC));
}

// --- Block objects with their records -------------------------------------------------------
// The object comes first, so freeing the object frees its records.

struct pool_hubbub31 {
  // The creator returns the address of the base nested in this member, and the destruct passes
  // that same address to kfree. The member, and each base inside it, therefore has to stay at
  // offset 0.
  dcn31_hubbub hubbub;
  dcn_hubbub_registers regs;
  dcn_hubbub_shift shift;
  dcn_hubbub_mask mask;
  // Each VMID has its own registers, while all sixteen share the single shift and mask record
  // below.
  dcn_vmid_registers vmid_regs[kNumVmid];
  dcn_vmid_shift vmid_shift;
  dcn_vmid_mask vmid_mask;
};
struct pool_optc31 {
  optc tg;
  dcn_optc_registers regs;
  dcn_optc_shift shift;
  dcn_optc_mask mask;
};
struct pool_link_enc31 {
  dcn20_link_encoder enc;
  dcn10_link_enc_registers link_regs;
  dcn10_link_enc_aux_registers aux_regs;
  dcn10_link_enc_hpd_registers hpd_regs;
  dcn10_enc_shift shift;
  dcn10_enc_mask mask;
};
// These checks cover the outermost member of each record. A new field belongs after the object,
// never before it, or kfree would get an address inside the allocation.
static_assert(__builtin_offsetof(pool_hubbub31, hubbub) == 0 && __builtin_offsetof(pool_optc31, tg) == 0 &&
              __builtin_offsetof(pool_link_enc31, enc) == 0);

// Flags 0xF, HDMI deep colour 4 (12 bits), 600 MHz HDMI, then three flag
// bytes set.
constexpr encoder_feature_support kLinkEncFeatures = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_TPS3_CAPABLE | ENCODER_FEATURE_TPS4_CAPABLE,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = true,
    .fec_supported = true,
    .reserved = false,
};
static_assert(kLinkEncFeatures.flags == 0xF && kLinkEncFeatures.max_hdmi_deep_color == 4);

// The pool keeps a pointer to this table, not a copy. The destroy slot lets a holder of the plain
// resource_pool free it without knowing that the allocation is a dcn31_pool_storage.
constexpr resource_funcs kDcn31ResFuncs = {
    .destroy = dcn31_destroy_resource_pool,
    .link_init = nullptr,
    .panel_cntl_create = dcn31_panel_cntl_create,
    .link_enc_create = dcn31_link_encoder_create,
    .link_enc_create_minimal = dcn31_link_enc_create_minimal,
    .validate_bandwidth = dcn31_validate_bandwidth,
    .calculate_wm_and_dlg = dcn31_calculate_wm_and_dlg,
    .update_soc_for_wm_a = dcn31_update_soc_for_wm_a,
    .populate_dml_pipes = dcn31_populate_dml_pipes_slot,
    .link_encs_assign = link_enc_cfg_link_encs_assign,
    .link_enc_unassign = link_enc_cfg_link_enc_unassign,
    .validate_global = nullptr,
    .acquire_idle_pipe_for_layer = dcn20_acquire_idle_pipe_for_layer,
    .validate_plane = nullptr,
    .add_stream_to_ctx = dcn30_add_stream_to_ctx,
    .remove_stream_from_ctx = dcn20_remove_stream_from_ctx,
    .patch_unknown_plane_state = dcn20_patch_unknown_plane_state,
    .find_first_free_match_stream_enc_for_link = dcn10_find_first_free_match_stream_enc_for_link,
    .populate_dml_writeback_from_context = dcn30_populate_dml_writeback_slot,
    .set_mcif_arb_params = dcn30_set_mcif_arb_params_slot,
    .update_bw_bounding_box = dcn31_update_bw_bounding_box,
    .acquire_post_bldn_3dlut = dcn30_acquire_post_bldn_3dlut,
    .release_post_bldn_3dlut = dcn30_release_post_bldn_3dlut,
    .add_dsc_to_stream_resource = dcn20_add_dsc_to_stream_resource,
};

constexpr resource_create_funcs kResCreateFuncs = {
    .read_dce_straps = dcn31_read_dce_straps,
    .create_audio = dcn31_create_audio,
    .create_stream_encoder = dcn31_stream_encoder_create,
    .create_hwseq = dcn31_hwseq_create,
};

// In environment 1 the common construct makes only the sequencer object.
constexpr resource_create_funcs kResCreateMaximusFuncs = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn31_hwseq_create,
};

// The BIOS scratch registers keep their DCN 3.0 places.
constexpr bios_scratch_registers kBiosScratchRegs = {r30::mmBIOS_SCRATCH_3, r30::mmBIOS_SCRATCH_6};

constexpr dc_cap_funcs kCapFuncs = {.get_dcc_compression_cap = dcn20_get_dcc_compression_cap};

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
  c.force_dp_tps4_for_cp2520 = true;
  c.psp_setup_panel_mode = true;
  c.extended_aux_timeout_support = true;
  c.dmcub_support = true;
  c.post_blend_color_processing = true;
  c.color.dpp = DC_COLOR_CAPS_DCN_ARCH | DC_COLOR_CAPS_GAMMA_CORR;
  // The DCN 3.0 ROM curves but HLG.
  c.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020 | DC_DGAM_ROM_GAMMA22 | DC_DGAM_ROM_PQ;

  // The first repeater flag needs a successful query and a set byte.
  dc_bios* bios = dc->ctx->dc_bios;
  c.vbios_lttpr_aware = false;
  if (bios && bios->funcs && bios->funcs->get_lttpr_caps) {
    // The flag starts at 0, so a query that reports success without writing it still counts as not
    // aware.
    u8 flag = 0;
    c.vbios_lttpr_aware = bios->funcs->get_lttpr_caps(bios, &flag) == BP_RESULT_OK && flag != 0;
  }
  c.vbios_lttpr_enable = true;
}

// Both profiles start from a cleared record.
void set_debug(dc_debug_options* d, u32 environment) {
  *d = dc_debug_options{};
  // Only the production environment takes this branch. Every other value, the FPGA one included,
  // gets the second profile, which turns off power gating, clock gating, stutter and memory low
  // power.
  if (environment == DCE_ENV_PRODUCTION_DRV) {
    d->disable_dmcu = true;
    d->force_abm_enable = false;
    d->timing_trace = false;
    d->clock_trace = true;
    d->disable_pplib_clock_request = false;
    d->pipe_split_policy = MPC_SPLIT_AVOID;
    d->force_single_disp_pipe_split = false;
    d->disable_dcc = DCC_ENABLE;
    d->vsr_support = true;
    d->performance_trace = false;
    d->max_downscale_src_width = 4096;
    d->disable_pplib_wm_range = false;
    d->scl_reset_length10 = true;
    d->sanity_checks = true;
    d->underflow_assert_delay_us = 0xFFFFFFFF;
    d->dmub_command_table = true;
    d->use_max_lb = true;
    d->enable_tri_buf = true;
    d->voltage_align_fclk = true;
    d->disable_min_fclk = true;
    // The clock manager reads the SMU's DPM table: the static table has no
    // memory-clock ratio, so its states have no DRAM bandwidth and no mode
    // validates on them.
    d->clk_mgr_power_features = true;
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
    d->underflow_assert_delay_us = 0xFFFFFFFF;
  }
}

// Describes one universal plane per pipe: a count of 4 fills entries 0 to 3, and entries past the
// count are not touched. The second loop bound keeps the index inside the array.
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
    p.max_upscale_factor.argb8888 = 16000;
    p.max_upscale_factor.nv12 = 16000;
    p.max_upscale_factor.fp16 = 16000;
    p.max_downscale_factor.argb8888 = 167;
    p.max_downscale_factor.nv12 = 167;
    p.max_downscale_factor.fp16 = 167;
    p.min_width = 64;
    p.min_height = 64;
  }
}

// The construct's own copy of the PHY PLL creator: the DCN 3.0 clock
// source without the DisplayPort role.
clock_source* pll_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index) {
  // A failure is only logged here and null goes into the slot. The construct tests the slots
  // together once all the PLL sources have been tried.
  clock_source* cs = dcn30_clock_source_create(ctx, bios, id, regs_index, false);
  if (!cs) DRM_DEBUG_DRIVER("%s():%d\n", "dcn30_clock_source_create", __LINE__);
  return cs;
}

// Each failure leaves the FPU section with the construct's debug line.
#define DCN31_FAIL(...)   \
  do {                    \
    DRM_ERROR(__VA_ARGS__); \
    goto create_fail;     \
  } while (0)

// Builds the blocks in order and stops at the first required one that fails. It frees nothing
// itself: dcn31_create_resource_pool runs the destruct on the half-built pool. This works because
// the pool starts zeroed, so a slot that was not reached is null. Any new block needs a matching
// release in dcn31_resource_destruct.
bool dcn31_resource_construct(u8 num_virtual_links, dc* dc, resource_pool* pool) {
  dc_context* ctx = dc->ctx;
  // The cast holds only for a pool allocated as dcn31_pool_storage, as dcn31_create_resource_pool
  // does. A plain resource_pool would have no room for the DCCG records used below.
  auto* p31 = reinterpret_cast<dcn31_pool_storage*>(pool);
  // Declared without a value at the top because C++ forbids a goto from jumping over an
  // initialised declaration in the same scope. For the same reason the interrupt service's init
  // data sits in a block of its own.
  const resource_create_funcs* create_funcs;

  // Every way out from here must pass exactly one dc_fpu_end. The success path has its own and all
  // failures share the one at create_fail, so an early return in between would leave the section
  // open.
  dc_fpu_begin("dcn31_resource_construct", __LINE__);

  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
  // Set before any block is made, since the loops below take their counts from it.
  pool->res_cap = &dcn31_res_cap;
  pool->funcs = &kDcn31ResFuncs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // Set before the first failure exit, because the destruct frees the HUBPs, the DPPs and the
  // interrupt service in a loop over this count. With 0 here they would be left behind.
  pool->pipe_count = kNumPipes;
  pool->mpcc_count = kNumMpcc;

  set_caps(dc);
  set_debug(&dc->debug, ctx->dce_environment);

  if (dc->vm_helper) vm_helper_init(dc->vm_helper, kNumVmid);

  // Clock sources: PLL 0 to 4, then the DisplayPort one (not required).
  for (u32 i = 0; i < kNumPll; ++i)
    pool->clock_sources[i] = pll_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + i,
                                                     dcn31_clock_source_regs_index(ctx->asic_id.hw_internal_rev, i));
  // Set before the slots are checked, so that the destruct covers all five even if one is missing.
  // If PLL 3 fails, for example, PLL 4 has still been created and has to be freed.
  pool->clk_src_count = kNumPll;
  pool->dp_clock_source = dcn30_clock_source_create(ctx, ctx->dc_bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  if (!pool->dp_clock_source) DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_clock_source_create", __LINE__);
  for (u32 i = 0; i < pool->clk_src_count; ++i)
    if (!pool->clock_sources[i]) DCN31_FAIL("DC: failed to create clock sources!\n");

  // The DCCG's registers, shifts and masks live in the pool storage rather than beside the object,
  // so the DCCG must be destroyed before the pool is freed.
  dcn31_dccg_regs_init(&p31->dccg_regs, kSeg2);
  dcn31_dccg_shift_mask_init(&p31->dccg_shifts, &p31->dccg_masks);
  pool->dccg = dccg31_create(ctx, &p31->dccg_regs, &p31->dccg_shifts, &p31->dccg_masks);
  if (!pool->dccg) DCN31_FAIL("DC: failed to create dccg!\n");

  {
    irq_service_init_data init_data = {.ctx = ctx};
    pool->irqs = dal_irq_service_dcn31_create(&init_data);
    if (!pool->irqs) goto create_fail;
  }

  pool->hubbub = dcn31_hubbub_create(ctx);
  if (!pool->hubbub) DCN31_FAIL("DC: failed to create hubbub!\n");

  for (u32 i = 0; i < pool->pipe_count; ++i) {
    pool->hubps[i] = dcn31_hubp_create(ctx, i);
    if (!pool->hubps[i]) DCN31_FAIL("DC: failed to create hubps!\n");
    pool->dpps[i] = dcn31_dpp_create(ctx, i);
    if (!pool->dpps[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_dpp_create", __LINE__);
      DCN31_FAIL("DC: failed to create dpps!\n");
    }
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_opp); ++i) {
    pool->opps[i] = dcn31_opp_create(ctx, i);
    if (!pool->opps[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_opp_create", __LINE__);
      DCN31_FAIL("DC: failed to create output pixel processor!\n");
    }
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_timing_generator); ++i) {
    pool->timing_generators[i] = dcn31_timing_generator_create(ctx, i);
    if (!pool->timing_generators[i]) DCN31_FAIL("DC: failed to create tg!\n");
    // Raised only after a generator exists, so a failure at index 2 leaves the count at 2. On
    // success it ends at 4 and sets how many ABM objects are made below.
    pool->timing_generator_count = i + 1;
  }

  pool->psr = dmub_psr_create(ctx);
  if (!pool->psr) DCN31_FAIL("DC: failed to create psr obj!\n");

  // Has to come after the timing generator loop, which produces this count; run earlier, it would
  // see 0 and create no ABM at all.
  for (u32 i = 0; i < pool->timing_generator_count; ++i) {
    pool->multiple_abms[i] = dmub_abm_create(ctx, dce_pool_abm_regs(), dce_pool_abm_shift(), dce_pool_abm_mask());
    if (!pool->multiple_abms[i]) DCN31_FAIL("DC: failed to create abm for pipe %d!\n", int(i));
  }

  pool->mpc = dcn30_mpc_create(ctx, kNumMpcc, pool->res_cap->num_mpc_3dlut);
  if (!pool->mpc) DCN31_FAIL("DC: failed to create mpc!\n");

  // There are three DSCs for four pipes, so a DSC index cannot be taken to equal a pipe index.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dsc); ++i) {
    pool->dscs[i] = dcn31_dsc_create(ctx, i);
    if (!pool->dscs[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_dsc_create", __LINE__);
      DCN31_FAIL("DC: failed to create display stream compressor %d!\n", int(i));
    }
  }

  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dwb); ++i) {
    pool->dwbc[i] = dcn30_dwbc_create(ctx, i);
    if (!pool->dwbc[i]) {
      DRM_ERROR("DC: failed to create dwbc30!\n");
      DCN31_FAIL("DC: failed to create dwbc!\n");
    }
  }
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_dwb); ++i) {
    pool->mcif_wb[i] = dcn30_mmhubbub_create(ctx, i);
    if (!pool->mcif_wb[i]) {
      DRM_ERROR("DC: failed to create mcif_wb30!\n");
      DCN31_FAIL("DC: failed to create mcif_wb!\n");
    }
  }
  pool->writeback_pipe_count = static_cast<u32>(pool->res_cap->num_dwb);

  // Each DDC line gets a hardware AUX engine and a hardware I2C engine with the same index, while
  // the software I2C slot stays empty.
  for (u32 i = 0; i < static_cast<u32>(pool->res_cap->num_ddc); ++i) {
    pool->engines[i] = dcn30_aux_engine_create(ctx, i);
    if (!pool->engines[i]) DCN31_FAIL("DC:failed to create aux engine!!\n");
    pool->hw_i2cs[i] = dcn30_i2c_hw_create(ctx, i);
    if (!pool->hw_i2cs[i]) DCN31_FAIL("DC:failed to create hw i2c!!\n");
    pool->sw_i2cs[i] = nullptr;
  }

  create_funcs = ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS ? &kResCreateMaximusFuncs : &kResCreateFuncs;
  // Calls back through create_funcs for the objects that this function does not create directly.
  // It is handed the pool, so the blocks above are in place by then.
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) goto create_fail;

  // Must follow resource_construct: the sequencer object, whose private table is filled here, is
  // made through the create_hwseq callback.
  dcn31_hw_sequencer_construct(dc);

  set_plane_caps(dc, pool->pipe_count);
  // Copied by value into dc, unlike the pool's function table, which is held by pointer.
  dc->cap_funcs = kCapFuncs;

  dc_fpu_end("dcn31_resource_construct", __LINE__);
  return true;

// Leaves the FPU section and reports failure, with the partly filled pool left as it is for the
// caller to tear down.
create_fail:
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_resource_construct", __LINE__);
  dc_fpu_end("dcn31_resource_construct", __LINE__);
  return false;
}

#undef DCN31_FAIL

}  // namespace

// The construct sizes its loops from these counts through pool->res_cap, and the destruct reads
// them directly, so both cover the same slots. Some are repeated as constants: kNumPipes, kNumPll
// and kNumVmid must change together with them. The creators have limits too, so raising
// num_timing_generator to 5 alone would make the construct fail, as dcn31_timing_generator_create
// refuses index 4.
constexpr resource_caps dcn31_res_cap = {
    .num_timing_generator = 4,
    .num_opp = 4,
    .num_video_plane = 4,
    .num_audio = 5,
    .num_stream_encoder = 5,
    .num_pll = 5,
    .num_dwb = 1,
    .num_ddc = 5,
    .num_vmid = 16,
    .num_dsc = 3,
    .num_dig_link_enc = 5,
    .num_mpc_3dlut = 2,
};

// Maps a PLL number to its entry in the clock source register table. On revision 0x20, PLL 2 gives
// 5 + 2 = 7 and PLL 3 gives 8, while PLL 0, 1 and 4 keep their own number, as do all PLLs on other
// revisions.
u32 dcn31_clock_source_regs_index(u32 hw_internal_rev, u32 pll) {
  // Revision 0x20 moves PLL 2 and PLL 3 to the second register set.
  if (hw_internal_rev == kHwRevSecondPllSet && (pll == 2 || pll == 3)) return kNumPll + pll;
  return pll;
}

// --- Block creators -------------------------------------------------------------------------

hubbub* dcn31_hubbub_create(dc_context* ctx) {
  // One allocation holds the HUBBUB, its register records and those of its VMIDs, so the single
  // kfree in the destruct releases them all.
  auto* p = zalloc<pool_hubbub31>();
  if (!p) return nullptr;
  dcn31_hubbub_regs_init(&p->regs, kSeg2);
  dcn31_hubbub_shift_mask_init(&p->shift, &p->mask);
  hubbub31_construct(&p->hubbub, ctx, &p->regs, &p->shift, &p->mask, DCN31_DET_BUFFER_SIZE_KB,
                     DCN31_PIXEL_CHUNK_SIZE_KB, DCN31_CONFIG_RETURN_BUFFER_SIZE_KB);
  dcn20_vmid_shift_mask_init(&p->vmid_shift, &p->vmid_mask);
  for (int i = 0; i < kNumVmid; ++i) {
    dcn20_vmid_regs_init(&p->vmid_regs[i], kSeg2, static_cast<u32>(i));
    // The VMID objects sit inside the HUBBUB and point at records in the same allocation, so they
    // stay valid exactly as long as it does. Copying the HUBBUB elsewhere would leave the copy
    // pointing into the old one.
    dcn20_vmid& vmid = p->hubbub.hb2.vmid[i];
    vmid.ctx = ctx;
    vmid.regs = &p->vmid_regs[i];
    vmid.shifts = &p->vmid_shift;
    vmid.masks = &p->vmid_mask;
  }
  p->hubbub.hb2.num_vmid = kNumVmid;
  return &p->hubbub.hb2.hb.base;
}

hubp* dcn31_hubp_create(dc_context* ctx, u32 inst) {
  // Looked up before allocating, so an instance without registers returns with nothing to free.
  // The records are not part of the HUBP's allocation, and kfree of the object leaves them alone.
  const dcn_hubp_registers* regs = dcn31_hubp_regs(inst);
  if (!regs) return nullptr;
  auto* h = zalloc<dcn31_hubp>();
  if (!h) return nullptr;
  // The construct can refuse the instance; the object is then freed here and the caller sees the
  // same null as for a failed allocation.
  if (hubp31_construct(h, ctx, inst, regs, dcn31_hubp_shift(), dcn31_hubp_mask())) return &h->base;
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_hubp_create", __LINE__);
  kfree(h);
  return nullptr;
}

timing_generator* dcn31_timing_generator_create(dc_context* ctx, u32 inst) {
  if (inst >= kNumPipes) return nullptr;
  auto* p = zalloc<pool_optc31>();
  if (!p) return nullptr;
  dcn31_optc_regs_init(&p->regs, kSeg2, inst);
  dcn31_optc_shift_mask_init(&p->shift, &p->mask);
  // Instance, context and the three record pointers must be in place before
  // dcn31_timing_generator_init, which reads the masks to derive the largest totals. A horizontal
  // total mask of 0x7FFF, for instance, would give a limit of 0x8000.
  p->tg.base.inst = static_cast<int>(inst);
  p->tg.base.ctx = ctx;
  p->tg.tg_regs = &p->regs;
  p->tg.tg_shift = &p->shift;
  p->tg.tg_mask = &p->mask;
  dcn31_timing_generator_init(&p->tg);
  return &p->tg.base;
}

// The three ids are checked separately because each selects its own register set and they need not
// be equal: PHY 1 with AUX 0 and hot-plug 1 is accepted.
link_encoder* dcn31_link_encoder_create(const encoder_init_data* enc_init_data) {
  if (!enc_init_data) return nullptr;
  // Transmitter, AUX channel and hot-plug line come from the board's object
  // table: none past the engine's five is used.
  const u32 n = static_cast<u32>(dcn31_res_cap.num_dig_link_enc);
  const u32 phy = static_cast<u32>(enc_init_data->transmitter);
  const u32 aux = static_cast<u32>(enc_init_data->channel);
  const u32 hpd = static_cast<u32>(enc_init_data->hpd_source);
  // The casts to unsigned let one comparison catch both ends, since a negative id becomes a huge
  // number. With n at 5, ids 0 to 4 pass and 5 is refused before anything is allocated.
  if (phy >= n || aux >= n || hpd >= n) {
    WARN_ON_ONCE(true);
    return nullptr;
  }
  auto* p = zalloc<pool_link_enc31>();
  if (!p) return nullptr;
  dcn31_link_enc_regs_init(&p->link_regs, kSeg2, phy);
  dcn20_link_enc_aux_regs_init(&p->aux_regs, kSeg2, aux);
  dcn10_link_enc_hpd_regs_init(&p->hpd_regs, kSeg2, hpd);
  dcn31_enc_shift_mask_init(&p->shift, &p->mask);
  dcn31_link_encoder_construct(&p->enc, enc_init_data, &kLinkEncFeatures, &p->link_regs, &p->aux_regs, &p->hpd_regs,
                               &p->shift, &p->mask);
  return &p->enc.enc10.base;
}

// Builds an encoder from an engine id alone, without a connector. The AUX and hot-plug records
// stay zeroed and are not handed to the construct, so only link registers are available through
// it. The id is tested as a signed number, so a negative one is refused before it is used as a
// register index.
link_encoder* dcn31_link_enc_create_minimal(dc_context* ctx, engine_id eng_id) {
  const int id = static_cast<int>(eng_id);
  if (id < 0 || id >= static_cast<int>(dcn31_res_cap.num_dig_link_enc)) return nullptr;
  auto* p = zalloc<pool_link_enc31>();
  if (!p) return nullptr;
  dcn31_link_enc_regs_init(&p->link_regs, kSeg2, static_cast<u32>(id));
  dcn31_enc_shift_mask_init(&p->shift, &p->mask);
  dcn31_link_encoder_construct_minimal(&p->enc, ctx, &kLinkEncFeatures, &p->link_regs, eng_id);
  return &p->enc.enc10.base;
}

// The init data is passed on unchecked and must not be null. The zeroed allocation also gives the
// stored backlight registers their starting value of 0.
panel_cntl* dcn31_panel_cntl_create(const panel_cntl_init_data* init_data) {
  auto* p = zalloc<panel_cntl>();
  if (!p) return nullptr;
  dcn31_panel_cntl_construct(p, init_data);
  return p;
}

// Reads the audio pin strap from its DCN 3.0 register. The FPGA creation table leaves this slot
// null, so the register is not read through it there.
void dcn31_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  u32 audio = 0;
  generic_reg_get(ctx, r30::mmDC_PINSTRAPS, r30::DC_PINSTRAPS_AUDIO_SHIFT, r30::DC_PINSTRAPS_AUDIO_MASK, &audio);
  straps->dc_pinstraps_audio = audio;
}

audio* dcn31_create_audio(dc_context* ctx, unsigned int inst) { return dcn30_create_audio(ctx, inst); }

stream_encoder* dcn31_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  // Engine ids 0 to 5; the DCN 3.0 encoder, VPG and AFMT records.
  return dcn30_stream_encoder_create(eng_id, ctx);
}

// --- Destruct and the pool factory -------------------------------------------------------------

void dcn31_resource_destruct(resource_pool* pool) {
  // Also runs on a pool whose construct stopped half way, so it has to cope with empty slots:
  // kfree ignores null, and most other releases are guarded by a test. Slots are cleared as they
  // are freed. The pool's own memory stays with the caller.
  if (!pool) return;
  for (u32 i = 0; i < pool->stream_enc_count && i < MAX_STREAM_ENCODERS; ++i) {
    stream_encoder* enc = pool->stream_enc[i];
    if (!enc) continue;
    // The VPG and AFMT are separate allocations reached only through the encoder here, so they go
    // before it.
    kfree(enc->vpg);
    enc->vpg = nullptr;
    kfree(enc->afmt);
    enc->afmt = nullptr;
    kfree(enc);
    pool->stream_enc[i] = nullptr;
  }
  for (u32 i = 0; i < static_cast<u32>(dcn31_res_cap.num_dsc); ++i) dcn20_dsc_destroy(&pool->dscs[i]);
  kfree(pool->mpc);
  pool->mpc = nullptr;
  kfree(pool->hubbub);
  pool->hubbub = nullptr;
  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    kfree(pool->dpps[i]);
    pool->dpps[i] = nullptr;
    if (pool->ipps[i]) {
      // The destroy hook gets the address of the slot, and kfree then runs on whatever the slot
      // holds. A hook that frees the object itself must therefore clear the slot; the OPP loop
      // below relies on the same rule.
      if (pool->ipps[i]->funcs && pool->ipps[i]->funcs->ipp_destroy) pool->ipps[i]->funcs->ipp_destroy(&pool->ipps[i]);
      kfree(pool->ipps[i]);
      pool->ipps[i] = nullptr;
    }
    kfree(pool->hubps[i]);
    pool->hubps[i] = nullptr;
    // There is one interrupt service per pool, although this stands in the pipe loop. The first
    // pass destroys it, and later passes skip it provided that the destroy call has cleared the
    // pointer.
    if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
  }
  for (u32 i = 0; i < static_cast<u32>(dcn31_res_cap.num_ddc); ++i) {
    if (pool->engines[i]) dce_aux_engine_destroy(&pool->engines[i]);
    kfree(pool->hw_i2cs[i]);
    pool->hw_i2cs[i] = nullptr;
    kfree(pool->sw_i2cs[i]);
    pool->sw_i2cs[i] = nullptr;
  }
  for (u32 i = 0; i < static_cast<u32>(dcn31_res_cap.num_opp); ++i) {
    if (pool->opps[i]) {
      if (pool->opps[i]->funcs && pool->opps[i]->funcs->opp_destroy) pool->opps[i]->funcs->opp_destroy(&pool->opps[i]);
      kfree(pool->opps[i]);
      pool->opps[i] = nullptr;
    }
  }
  for (u32 i = 0; i < static_cast<u32>(dcn31_res_cap.num_timing_generator); ++i) {
    kfree(pool->timing_generators[i]);
    pool->timing_generators[i] = nullptr;
  }
  for (u32 i = 0; i < static_cast<u32>(dcn31_res_cap.num_dwb); ++i) {
    kfree(pool->dwbc[i]);
    pool->dwbc[i] = nullptr;
    kfree(pool->mcif_wb[i]);
    pool->mcif_wb[i] = nullptr;
  }
  for (u32 i = 0; i < pool->audio_count && i < MAX_AUDIOS; ++i) {
    audio* a = pool->audios[i];
    if (!a) continue;
    // Either the object's own destroy or kfree runs, never both, so a destroy hook has to free the
    // audio object itself.
    if (a->funcs && a->funcs->destroy)
      a->funcs->destroy(&pool->audios[i]);
    else
      kfree(a);
    pool->audios[i] = nullptr;
  }
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    dcn20_clock_source_destroy(&pool->clock_sources[i]);
  // These are given back through their release functions rather than kfree. The loop covers the
  // whole array and skips empty entries, so it needs no count.
  for (u32 i = 0; i < MAX_MPC_3DLUTS; ++i) {
    if (pool->mpc_lut[i]) {
      dc_3dlut_func_release(pool->mpc_lut[i]);
      pool->mpc_lut[i] = nullptr;
    }
    if (pool->mpc_shaper[i]) {
      dc_transfer_func_release(pool->mpc_shaper[i]);
      pool->mpc_shaper[i] = nullptr;
    }
  }
  // The DisplayPort source is not included in clk_src_count, so the loop above does not reach it.
  dcn20_clock_source_destroy(&pool->dp_clock_source);
  // Walks every possible pipe instead of using timing_generator_count, so it finds all the ABMs
  // whatever that count says.
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (pool->multiple_abms[i]) dmub_abm_free(&pool->multiple_abms[i]);
  if (pool->psr) dmub_psr_destroy(&pool->psr);
  // Has to happen before the caller frees the pool, because the DCCG's register records are stored
  // there.
  if (pool->dccg) dccg2_destroy(&pool->dccg);
}

// Frees the blocks first and the storage second, as the destruct still reads the pool. The
// caller's pointer is cleared, so calling again does nothing.
void dcn31_destroy_resource_pool(resource_pool** pool) {
  if (!pool || !*pool) return;
  dcn31_resource_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

resource_pool* dcn31_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  // Allocates the larger storage record and hands it out as its leading resource_pool, so the
  // pointer returned is also the one to free. Zeroing matters here: the destruct takes a null slot
  // to mean that nothing was created.
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(dcn31_pool_storage), GFP_ATOMIC));
  if (!pool) return nullptr;
  // Without init data the pool is built with no virtual links.
  const u8 links = init_data ? static_cast<u8>(init_data->num_virtual_links) : 0;
  if (dcn31_resource_construct(links, dc, pool)) return pool;
  // The construct leaves its partial work in place, so the blocks are released here before the
  // storage, in the same order as in dcn31_destroy_resource_pool.
  dcn31_resource_destruct(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn31_create_resource_pool", __LINE__);
  kfree(pool);
  return nullptr;
}

}  // namespace orv

// The DCE generations' resource pools (12.0, 11.2, 10.0, 8.0, 8.1, 8.3,
// 6.0, 6.1, 6.4): capability records, generation descriptors, operation
// and create tables, and the constructs with each generation's step order.
// DCE 11.0 and its underlay pipe are in dce110_resource.cpp.
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce120_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace rr = regs::dce_resource;

// Capability records: timing generators, OPPs, video planes, audio
// endpoints, stream encoders, PLLs, writeback, DDC lines.
const resource_caps dce120_res_cap = {6, 0, 0, 7, 6, 6, 0, 6};
// Five-pipe variant that dce112_create_resource_pool picks by hardware revision. It drops one
// timing generator, audio endpoint, stream encoder and DDC line against dce112_res_cap, while the
// PLL figure stays at 8.
const resource_caps dce112_res_cap_5pipe = {5, 0, 0, 5, 5, 8, 0, 5};
const resource_caps dce112_res_cap = {6, 0, 0, 6, 6, 8, 0, 6};
const resource_caps dce100_res_cap = {6, 0, 0, 6, 6, 3, 0, 6};
const resource_caps dce80_res_cap = {6, 0, 0, 6, 6, 3, 0, 6};
// Pipes follow the first figure, so this record gives 4 pipes although it lists 7 audio endpoints
// and 7 stream encoders. Do not size per-pipe work from the encoder figures.
const resource_caps dce81_res_cap = {4, 0, 0, 7, 7, 3, 0, 6};
const resource_caps dce83_res_cap = {2, 0, 0, 6, 6, 2, 0, 2};
const resource_caps dce60_res_cap = {6, 0, 0, 6, 6, 2, 0, 6};
const resource_caps dce61_res_cap = {4, 0, 0, 6, 6, 3, 0, 6};
const resource_caps dce64_res_cap = {2, 0, 0, 2, 2, 2, 0, 2};

namespace {

// Shared by the descriptors here except kDce112, which carries its own wording without the space
// after the colon.
constexpr const char* kIppMsg = "DC: failed to create input pixel processor!\n";
constexpr const char* kOppMsg = "DC: failed to create output pixel processor!\n";

constexpr u32 PLL0 = CLOCK_SOURCE_ID_PLL0, PLL1 = CLOCK_SOURCE_ID_PLL1, PLL2 = CLOCK_SOURCE_ID_PLL2;

// The combo-PHY scheme lists no PLLs: num_plls is 0, and dce112_place_stream later picks a clock
// source by link transmitter instead of from a list. The descriptor is constant data that the
// dce_pool_* steps read, so behaviour that differs by generation belongs in a field here rather
// than in a version test.
constexpr dce_pool_desc kDce120 = {
    .version = DCE_VERSION_12_0,
    .create_name = "dce120_create_resource_pool",
    .construct_name = "dce120_resource_construct",
    .clk_src_create_name = "dce120_clock_source_create",
    .mi_create_name = "dce120_mem_input_create",
    .ipp_create_name = "dce120_ipp_create",
    .ipp_fail_msg = kIppMsg,
    .opp_fail_msg = kOppMsg,
    .clk_scheme = DCE_CLK_COMBO_PHY,
    .pll_ids = {},
    .num_plls = 0,
    .clk_src_construct = dce112_clk_src_construct,
    .tg = DCE_TG_120,
    .tg_offsets = dce120_tg_crtc_offsets,
    .mi = DCE_MI_120,
    .single_stream_dmif_limit = 0,
    .dce6_pixel_blocks = false,
    .xfm_lb_5124 = true,
    .xfm_clear_prescaler = false,
    .i2c_hw_construct = dce_i2c_hw_construct_dce11_2,
    .i2c_mask = &dce110_i2c_mask,
    .sw_i2c = false,
    .irq = DCE_IRQ_120,
};

// Matches kDce120 in clock scheme, clock source constructor, I2C and line-buffer settings. It
// departs from it in the timing generator type and offsets, the memory input type, the interrupt
// service, the names and the failure messages.
constexpr dce_pool_desc kDce112 = {
    .version = DCE_VERSION_11_2,
    .create_name = "dce112_create_resource_pool",
    .construct_name = "dce112_resource_construct",
    .clk_src_create_name = "dce112_clock_source_create",
    .mi_create_name = "dce112_mem_input_create",
    .ipp_create_name = "dce112_ipp_create",
    .ipp_fail_msg = "DC:failed to create input pixel processor!\n",
    .opp_fail_msg = "DC:failed to create output pixel processor!\n",
    .clk_scheme = DCE_CLK_COMBO_PHY,
    .pll_ids = {},
    .num_plls = 0,
    .clk_src_construct = dce112_clk_src_construct,
    .tg = DCE_TG_110,
    .tg_offsets = dce110_tg_crtc_offsets,
    .mi = DCE_MI_112,
    .single_stream_dmif_limit = 0,
    .dce6_pixel_blocks = false,
    .xfm_lb_5124 = true,
    .xfm_clear_prescaler = false,
    .i2c_hw_construct = dce_i2c_hw_construct_dce11_2,
    .i2c_mask = &dce110_i2c_mask,
    .sw_i2c = false,
    .irq = DCE_IRQ_110,
};

// Moves to the external-or-PLL scheme with three listed PLLs, so num_plls must agree with the
// entries filled in pll_ids. The timing generator type, its offsets and the interrupt service are
// the same as for 11.2.
constexpr dce_pool_desc kDce100 = {
    .version = DCE_VERSION_10_0,
    .create_name = "dce100_create_resource_pool",
    .construct_name = "dce100_resource_construct",
    .clk_src_create_name = "dce100_clock_source_create",
    .mi_create_name = "dce100_mem_input_create",
    .ipp_create_name = "dce100_ipp_create",
    .ipp_fail_msg = kIppMsg,
    .opp_fail_msg = kOppMsg,
    .clk_scheme = DCE_CLK_EXTERNAL_OR_PLL,
    .pll_ids = {PLL0, PLL1, PLL2},
    .num_plls = 3,
    .clk_src_construct = dce110_clk_src_construct,
    .tg = DCE_TG_110,
    .tg_offsets = dce110_tg_crtc_offsets,
    .mi = DCE_MI_DCE,
    .single_stream_dmif_limit = 2,
    .dce6_pixel_blocks = false,
    .xfm_lb_5124 = false,
    .xfm_clear_prescaler = false,
    .i2c_hw_construct = dce_i2c_hw_construct_dce10,
    .i2c_mask = &dce110_i2c_mask,
    .sw_i2c = false,
    .irq = DCE_IRQ_110,
};

// Builds a descriptor at compile time from the parts in which the 8.x generations differ: version,
// two names and the PLL list. A generation with two PLLs passes 0 as the third id and 2 as
// num_plls, so the filler lies outside the counted entries.
constexpr dce_pool_desc dce8_desc(dce_version v, const char* create, const char* construct, u32 pll_a, u32 pll_b,
                                  u32 pll_c, u32 num_plls) {
  return dce_pool_desc{
      .version = v,
      .create_name = create,
      .construct_name = construct,
      .clk_src_create_name = "dce80_clock_source_create",
      .mi_create_name = "dce80_mem_input_create",
      .ipp_create_name = "dce80_ipp_create",
      .ipp_fail_msg = kIppMsg,
      .opp_fail_msg = kOppMsg,
      .clk_scheme = DCE_CLK_EXTERNAL_OR_PLL,
      .pll_ids = {pll_a, pll_b, pll_c},
      .num_plls = num_plls,
      .clk_src_construct = dce110_clk_src_construct,
      .tg = DCE_TG_80,
      .tg_offsets = dce80_tg_crtc_offsets,
      .mi = DCE_MI_DCE,
      .single_stream_dmif_limit = 2,
      .dce6_pixel_blocks = false,
      .dce8_audio_endpoints = true,
      .xfm_lb_5124 = false,
      .xfm_clear_prescaler = true,
      .i2c_hw_construct = dce_i2c_hw_construct_dce8,
      .i2c_mask = &dce80_i2c_mask,
      .sw_i2c = true,
      .irq = DCE_IRQ_80,
  };
}

// Takes the 8.x descriptor and overwrites what differs on 6.x. Fields not overwritten carry over,
// among them the I2C constructor and mask, sw_i2c, xfm_clear_prescaler, dce8_audio_endpoints and
// the DMIF limit of 2, so a change to dce8_desc reaches the three 6.x generations too.
constexpr dce_pool_desc dce6_desc(dce_version v, const char* create, const char* construct, u32 pll_a, u32 pll_b,
                                  u32 pll_c, u32 num_plls) {
  dce_pool_desc d = dce8_desc(v, create, construct, pll_a, pll_b, pll_c, num_plls);
  d.clk_src_create_name = "dce60_clock_source_create";
  d.mi_create_name = "dce60_mem_input_create";
  d.ipp_create_name = "dce60_ipp_create";
  d.tg = DCE_TG_60;
  d.mi = DCE_MI_60;
  d.dce6_pixel_blocks = true;
  d.irq = DCE_IRQ_60;
  // dce8_desc does not set this field, so 8.x runs with the default of the type and 6.x has to opt
  // out here. build_shared_blocks takes the same path for both and leaves the choice to this flag.
  d.dmcu = false;
  return d;
}

constexpr dce_pool_desc kDce80 =
    dce8_desc(DCE_VERSION_8_0, "dce80_create_resource_pool", "dce80_construct", PLL0, PLL1, PLL2, 3);
constexpr dce_pool_desc kDce81 =
    dce8_desc(DCE_VERSION_8_1, "dce81_create_resource_pool", "dce81_construct", PLL0, PLL1, PLL2, 3);
// The list starts at PLL1, so PLL0 is not offered. The third id is filler, since num_plls is 2;
// kDce64 uses the same arrangement.
constexpr dce_pool_desc kDce83 =
    dce8_desc(DCE_VERSION_8_3, "dce83_create_resource_pool", "dce83_construct", PLL1, PLL2, 0, 2);
// Two PLLs again, but here PLL0 and PLL1 are the counted ones, unlike kDce64 of the same family.
constexpr dce_pool_desc kDce60 =
    dce6_desc(DCE_VERSION_6_0, "dce60_create_resource_pool", "dce60_construct", PLL0, PLL1, 0, 2);
constexpr dce_pool_desc kDce61 =
    dce6_desc(DCE_VERSION_6_1, "dce61_create_resource_pool", "dce61_construct", PLL0, PLL1, PLL2, 3);
constexpr dce_pool_desc kDce64 =
    dce6_desc(DCE_VERSION_6_4, "dce64_create_resource_pool", "dce64_construct", PLL1, PLL2, 0, 2);

// --- Create tables ---------------------------------------------------------------
//

void dce120_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  // The read_dce_straps hook takes just a context and an output, so a small wrapper per register
  // layout binds the two strap registers. A generation with other strap addresses needs its own
  // wrapper.
  dce_pool_read_straps(ctx, rr::kStrapsDce120.hdmi_straps, rr::kStrapsDce120.pin_straps, straps);
}
void dce110_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  dce_pool_read_straps(ctx, rr::kStrapsDce110.hdmi_straps, rr::kStrapsDce110.pin_straps, straps);
}
void dce100_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  dce_pool_read_straps(ctx, rr::kStrapsDce100.hdmi_straps, rr::kStrapsDce100.pin_straps, straps);
}
void dce80_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  dce_pool_read_straps(ctx, rr::kStrapsDce80.hdmi_straps, rr::kStrapsDce80.pin_straps, straps);
}

// The create_audio hook has no descriptor parameter, so the wrapper fixes one. This one serves the
// 12.0, 11.2 and 10.0 tables, and the three therefore build audio from kDce100: audio settings
// changed in kDce120 or kDce112 would not be seen here.
audio* dce_create_audio(dc_context* ctx, unsigned int inst) { return dce_pool_audio_create(ctx, &kDce100, inst); }
audio* dce60_create_audio(dc_context* ctx, unsigned int inst) { return dce_pool_audio_create(ctx, &kDce60, inst); }
audio* dce80_create_audio(dc_context* ctx, unsigned int inst) { return dce_pool_audio_create(ctx, &kDce80, inst); }

// Handed to resource_construct, which receives it together with the pool once the pipes and DDC
// engines have been built.
constexpr resource_create_funcs kDce120CreateFuncs = {
    .read_dce_straps = dce120_read_dce_straps,
    .create_audio = dce_create_audio,
    .create_stream_encoder = dce120_stream_encoder_create,
    .create_hwseq = dce120_hwseq_create,
};
constexpr resource_create_funcs kDce112CreateFuncs = {
    .read_dce_straps = dce110_read_dce_straps,
    .create_audio = dce_create_audio,
    .create_stream_encoder = dce112_stream_encoder_create,
    .create_hwseq = dce112_hwseq_create,
};
constexpr resource_create_funcs kDce100CreateFuncs = {
    .read_dce_straps = dce100_read_dce_straps,
    .create_audio = dce_create_audio,
    .create_stream_encoder = dce100_stream_encoder_create,
    .create_hwseq = dce100_hwseq_create,
};
constexpr resource_create_funcs kDce80CreateFuncs = {
    .read_dce_straps = dce80_read_dce_straps,
    .create_audio = dce80_create_audio,
    .create_stream_encoder = dce80_stream_encoder_create,
    .create_hwseq = dce80_hwseq_create,
};
// Reuses the 8.x strap reader; the audio, stream encoder and sequencer hooks are the 6.x ones.
constexpr resource_create_funcs kDce60CreateFuncs = {
    .read_dce_straps = dce80_read_dce_straps,
    .create_audio = dce60_create_audio,
    .create_stream_encoder = dce60_stream_encoder_create,
    .create_hwseq = dce60_hwseq_create,
};

// --- Operation tables ----------------------------------------------------------------
//
// DCE 8.x and 6.x take the DCE 10.0 operations with their own link
// encoders.

constexpr resource_funcs kDce120Funcs = {
    .destroy = dce_pool_destroy,
    .panel_cntl_create = dce_panel_cntl_create,
    .link_enc_create = dce120_link_encoder_create,
    .validate_bandwidth = dce112_validate_bandwidth,
    .validate_plane = dce100_check_plane,
    .add_stream_to_ctx = dce112_place_stream,
    .find_first_free_match_stream_enc_for_link = dce110_pick_stream_encoder,
};
constexpr resource_funcs kDce112Funcs = {
    .destroy = dce_pool_destroy,
    .panel_cntl_create = dce_panel_cntl_create,
    .link_enc_create = dce112_link_encoder_create,
    .validate_bandwidth = dce112_validate_bandwidth,
    .validate_global = dce100_check_global,
    .validate_plane = dce100_check_plane,
    .add_stream_to_ctx = dce112_place_stream,
    .find_first_free_match_stream_enc_for_link = dce110_pick_stream_encoder,
};
// Bandwidth here is a pair of fixed clocks rather than a model run, and clock sources come from
// the general resource mapping. The encoder choice is also stricter: the fallback to a
// non-preferred encoder is limited to DisplayPort connectors.
constexpr resource_funcs kDce100Funcs = {
    .destroy = dce_pool_destroy,
    .panel_cntl_create = dce_panel_cntl_create,
    .link_enc_create = dce100_link_encoder_create,
    .validate_bandwidth = dce100_check_bandwidth,
    .validate_global = dce100_check_global,
    .validate_plane = dce100_check_plane,
    .add_stream_to_ctx = dce100_place_stream,
    .find_first_free_match_stream_enc_for_link = dce100_pick_stream_encoder,
};
constexpr resource_funcs kDce80Funcs = {
    .destroy = dce_pool_destroy,
    .panel_cntl_create = dce_panel_cntl_create,
    .link_enc_create = dce80_link_encoder_create,
    .validate_bandwidth = dce100_check_bandwidth,
    .validate_global = dce100_check_global,
    .validate_plane = dce100_check_plane,
    .add_stream_to_ctx = dce100_place_stream,
    .find_first_free_match_stream_enc_for_link = dce100_pick_stream_encoder,
};
constexpr resource_funcs kDce60Funcs = {
    .destroy = dce_pool_destroy,
    .panel_cntl_create = dce_panel_cntl_create,
    .link_enc_create = dce60_link_encoder_create,
    .validate_bandwidth = dce100_check_bandwidth,
    .validate_global = dce100_check_global,
    .validate_plane = dce100_check_plane,
    .add_stream_to_ctx = dce100_place_stream,
    .find_first_free_match_stream_enc_for_link = dce100_pick_stream_encoder,
};

// The memory arrives zeroed and no constructor runs, so counts start at 0 and pointers at null
// until the create steps fill them. Callers must check for null, as the allocation can fail.
resource_pool* alloc_pool() { return static_cast<resource_pool*>(kzalloc(sizeof(resource_pool), GFP_KERNEL)); }

// Steps 4 to 7 of the pattern (DCE 6.x skips 5 and 6: it has no DMCU).
bool build_shared_blocks(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc) {
  // Clock sources come first and a failure there skips the rest. Nothing is released here: the
  // caller has to pass the pool to dce_pool_fail when this returns false.
  return dce_pool_create_clock_sources(pool, ctx, desc) && dce_pool_create_dmcu_abm_irq(pool, ctx, desc);
}

// Needs pool->pipe_count to be set beforehand; with a count of 0 it would succeed without building
// a pipe. The same index is passed twice because pipe and pool slot coincide here. DCE 12.0 has
// its own loop, since fused-off pipes make the two differ.
bool build_pipes(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc) {
  for (u32 i = 0; i < pool->pipe_count; ++i)
    if (!dce_pool_create_pipe(pool, ctx, desc, i, i)) return false;
  return true;
}

// Both ends belong to the range, so a revision equal to lo or hi matches.
bool in_range(u32 v, u32 lo, u32 hi) { return v >= lo && v <= hi; }

// DCE 8.x and 6.x share one construct; they differ in their descriptor,
// capability record, the APU flag and the cursor and blanking limits.
resource_pool* dce8_family_create(u8 num_virtual_links, dc* dc, const dce_pool_desc* desc, const resource_caps* caps,
                                  const resource_funcs* funcs, const resource_create_funcs* create_funcs, bool apu,
                                  bool dce6) {
  // Leaves before anything is allocated or changed, so there is nothing to undo.
  if (!dc || !dc->ctx) return nullptr;
  resource_pool* pool = alloc_pool();
  if (!pool) return nullptr;
  dc_context* ctx = dc->ctx;

  dce_pool_set_bios_scratch_regs(ctx);
  pool->res_cap = caps;
  pool->funcs = funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // Set ahead of build_pipes and dce_pool_set_plane_caps, which both read it. With dce83_res_cap
  // the count is 2, so pipes 0 and 1 are built.
  pool->pipe_count = static_cast<u32>(caps->num_timing_generator);
  pool->timing_generator_count = static_cast<u32>(caps->num_timing_generator);
  dc->caps.max_downscale_ratio = 200;
  dc->caps.i2c_speed_in_khz = 40;
  // On 6.x the HDCP speed and the minimum horizontal blanking are not written, so dc keeps the
  // values it came in with.
  if (!dce6) dc->caps.i2c_speed_in_khz_hdcp = 40;
  dc->caps.max_cursor_size = dce6 ? 64 : 128;
  if (!dce6) dc->caps.min_horizontal_blanking_period = 80;
  // One flag drives two capabilities: an APU is marked as such and loses dual-link DVI. The 8.1,
  // 8.3, 6.1 and 6.4 entry points pass true, 8.0 and 6.0 pass false.
  dc->caps.is_apu = apu;
  dc->caps.dual_link_dvi = !apu;
  dc->caps.extended_aux_timeout_support = false;

  // The chain runs left to right and stops at the first failure: shared blocks, then pipes, then
  // DDC engines. Whichever step fails, the partly built pool goes to dce_pool_fail, and its result
  // is what the caller gets.
  if (!build_shared_blocks(pool, ctx, desc) || !build_pipes(pool, ctx, desc) ||
      !dce_pool_create_ddc_engines(pool, ctx, desc))
    return dce_pool_fail(pool, desc);

  // Plane capabilities are filled before resource_construct on this path, as on 10.0, whereas 12.0
  // and 11.2 fill them afterwards. Keep each generation's order when merging code.
  dce_pool_set_plane_caps(dc, pool->pipe_count, !dce6, 0);
  dc->caps.disable_dp_clk_share = true;
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) return dce_pool_fail(pool, desc);
  // Installed last, so a create that failed earlier has not touched the sequencer through this
  // call.
  if (dce6) dce60_hw_sequencer_construct(dc);
  else dce80_hw_sequencer_construct(dc);
  return pool;
}

}  // namespace

// --- DCE 12.0 ----------------------------------------------------------------------------

resource_pool* dce120_create_resource_pool(u8 num_virtual_links, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  const dce_pool_desc* desc = &kDce120;
  resource_pool* pool = alloc_pool();
  if (!pool) return nullptr;
  dc_context* ctx = dc->ctx;

  // Clears debug options set on dc earlier, so the clock-gate setting has to follow this line or
  // it would be lost. Among the constructs here, this is the one that resets them.
  dc->debug = {};
  dc->debug.disable_clock_gate = true;

  dce_pool_set_bios_scratch_regs(ctx);
  pool->res_cap = &dce120_res_cap;
  pool->funcs = &kDce120Funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  dc->caps.max_downscale_ratio = 200;
  dc->caps.i2c_speed_in_khz = 100;
  dc->caps.i2c_speed_in_khz_hdcp = 100;
  dc->caps.max_cursor_size = 128;
  dc->caps.min_horizontal_blanking_period = 80;
  dc->caps.dual_link_dvi = true;
  dc->caps.psp_setup_panel_mode = true;
  dc->caps.extended_aux_timeout_support = false;

  // pipe_count is still 0 at this point, because it is known only after the fuses are read and the
  // pipes built. The shared create steps must not depend on it for this generation.
  if (!build_shared_blocks(pool, ctx, desc)) return dce_pool_fail(pool, desc);

  // A mask of 0 means that no pipe is skipped. The fuse register is read just for revisions 0x28
  // to 0xFE; other revisions keep the 0 and try all six pipes.
  u32 fused = 0;
  if (in_range(ctx->asic_id.hw_internal_rev, 0x28, 0xFE))
    fused = dm_read_reg(ctx, rr::mmCC_DC_PIPE_DIS, "read_pipe_fuses") & rr::DC_PIPE_DIS_MASK;

  u32 j = 0;
  // Here i is the pipe number in hardware and j the next free pool slot, which keeps the pool free
  // of gaps. With a mask of 0x04, pipes 0 and 1 fill slots 0 and 1, pipe 2 is skipped, pipes 3, 4
  // and 5 fill slots 2, 3 and 4, and the count ends at 5.
  for (u32 i = 0; i < static_cast<u32>(dce120_res_cap.num_timing_generator) && i < MAX_PIPES; ++i) {
    if (fused & (1u << i)) {
      // Logged at error level, yet construction goes on with the remaining pipes.
      DRM_ERROR("DC: skip invalid pipe %d!\n", static_cast<int>(i));
      continue;
    }
    // Both indices are needed: after a skipped pipe the hardware number no longer equals the slot.
    // Passing i twice, as build_pipes does, would leave a hole in the pool.
    if (!dce_pool_create_pipe(pool, ctx, desc, i, j)) return dce_pool_fail(pool, desc);
    ++j;
  }
  // Counts the pipes really built, not the capability record's 6, so later loops over the pool
  // stop at the last filled slot.
  pool->pipe_count = j;
  pool->timing_generator_count = j;

  if (!dce_pool_create_ddc_engines(pool, ctx, desc)) return dce_pool_fail(pool, desc);
  if (!resource_construct(num_virtual_links, dc, pool, &kDce120CreateFuncs)) return dce_pool_fail(pool, desc);
  dce120_hw_sequencer_construct(dc);
  dce_pool_set_plane_caps(dc, pool->pipe_count, true, 0);
  // The model is initialised before the clock levels are updated, so that levels reported by power
  // management replace the initial ones and not the reverse. Without a bw_vbios record the update
  // returns at once, and creation still succeeds.
  if (dc->bw_dceip && dc->bw_vbios) bw_calcs_init(dc->bw_dceip, dc->bw_vbios, ctx->asic_id);
  dce120_bw_update_from_clock_levels(dc);
  return pool;
}

// --- DCE 11.2 -----------------------------------------------------------------------------

resource_pool* dce112_create_resource_pool(u8 num_virtual_links, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  const dce_pool_desc* desc = &kDce112;
  resource_pool* pool = alloc_pool();
  if (!pool) return nullptr;
  dc_context* ctx = dc->ctx;

  dce_pool_set_bios_scratch_regs(ctx);
  // Revisions 0x5A to 0x6D get the five-pipe record, others the six-pipe one. For example 0x5A
  // gives 5 pipes and 0x6E gives 6.
  pool->res_cap = in_range(ctx->asic_id.hw_internal_rev, 0x5A, 0x6D) ? &dce112_res_cap_5pipe : &dce112_res_cap;
  pool->funcs = &kDce112Funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // Read back through pool->res_cap, so it follows the record chosen above; naming dce112_res_cap
  // directly would give 6 on five-pipe parts.
  pool->pipe_count = static_cast<u32>(pool->res_cap->num_timing_generator);
  pool->timing_generator_count = pool->pipe_count;
  dc->caps.max_downscale_ratio = 200;
  dc->caps.i2c_speed_in_khz = 100;
  dc->caps.i2c_speed_in_khz_hdcp = 100;
  dc->caps.max_cursor_size = 128;
  dc->caps.min_horizontal_blanking_period = 80;
  dc->caps.dual_link_dvi = true;
  dc->caps.extended_aux_timeout_support = false;

  // Same step order as the 8.x and 6.x construct. The counts are already set, which build_pipes
  // requires.
  if (!build_shared_blocks(pool, ctx, desc) || !build_pipes(pool, ctx, desc) ||
      !dce_pool_create_ddc_engines(pool, ctx, desc))
    return dce_pool_fail(pool, desc);
  if (!resource_construct(num_virtual_links, dc, pool, &kDce112CreateFuncs)) return dce_pool_fail(pool, desc);
  // Passes 64 as the last argument where the other constructs pass 0, so this call cannot simply
  // be shared with them.
  dce_pool_set_plane_caps(dc, pool->pipe_count, true, 64);
  dce112_hw_sequencer_construct(dc);
  // Initialisation needs both records and precedes the update, which then overwrites the clock
  // levels in bw_vbios.
  if (dc->bw_dceip && dc->bw_vbios) bw_calcs_init(dc->bw_dceip, dc->bw_vbios, ctx->asic_id);
  dce112_bw_update_from_clock_levels(dc);
  return pool;
}

// --- DCE 10.0 -------------------------------------------------------------------------------

resource_pool* dce100_create_resource_pool(u8 num_virtual_links, dc* dc) {
  if (!dc || !dc->ctx) return nullptr;
  const dce_pool_desc* desc = &kDce100;
  resource_pool* pool = alloc_pool();
  if (!pool) return nullptr;
  dc_context* ctx = dc->ctx;

  dce_pool_set_bios_scratch_regs(ctx);
  pool->res_cap = &dce100_res_cap;
  pool->funcs = &kDce100Funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;

  // A failure here returns before dc->caps has been written, unlike on the other generations,
  // which fill the capabilities first.
  if (!build_shared_blocks(pool, ctx, desc)) return dce_pool_fail(pool, desc);

  // DCE 10.0 sets its counts and capabilities once the interrupt service
  // is there.
  pool->pipe_count = static_cast<u32>(dce100_res_cap.num_timing_generator);
  // Both counts must be in place before build_pipes below, which loops up to pipe_count.
  pool->timing_generator_count = pool->pipe_count;
  dc->caps.max_downscale_ratio = 200;
  dc->caps.i2c_speed_in_khz = 40;
  dc->caps.max_cursor_size = 128;
  dc->caps.min_horizontal_blanking_period = 80;
  dc->caps.dual_link_dvi = true;
  dc->caps.disable_dp_clk_share = true;
  dc->caps.extended_aux_timeout_support = false;

  if (!build_pipes(pool, ctx, desc) || !dce_pool_create_ddc_engines(pool, ctx, desc))
    return dce_pool_fail(pool, desc);
  dce_pool_set_plane_caps(dc, pool->pipe_count, true, 0);
  // No bandwidth model is set up on this path: dce100_check_bandwidth works with fixed clocks and
  // does not read it.
  if (!resource_construct(num_virtual_links, dc, pool, &kDce100CreateFuncs)) return dce_pool_fail(pool, desc);
  dce100_hw_sequencer_construct(dc);
  return pool;
}

// --- DCE 8.x and 6.x ---------------------------------------------------------------------------

resource_pool* dce80_create_resource_pool(u8 num_virtual_links, dc* dc) {
  // The two trailing flags are apu and dce6. This discrete 8.0 variant gets 6 pipes, 3 PLLs and
  // dual-link DVI.
  return dce8_family_create(num_virtual_links, dc, &kDce80, &dce80_res_cap, &kDce80Funcs, &kDce80CreateFuncs, false,
                            false);
}
resource_pool* dce81_create_resource_pool(u8 num_virtual_links, dc* dc) {
  // An APU with 4 pipes; it shares the operation and create tables of 8.0, so a change to those
  // tables affects 8.1 and 8.3 as well.
  return dce8_family_create(num_virtual_links, dc, &kDce81, &dce81_res_cap, &kDce80Funcs, &kDce80CreateFuncs, true,
                            false);
}
resource_pool* dce83_create_resource_pool(u8 num_virtual_links, dc* dc) {
  // The smallest of the 8.x family: 2 pipes, with PLL1 and PLL2 as its listed clock sources.
  return dce8_family_create(num_virtual_links, dc, &kDce83, &dce83_res_cap, &kDce80Funcs, &kDce80CreateFuncs, true,
                            false);
}
resource_pool* dce60_create_resource_pool(u8 num_virtual_links, dc* dc) {
  // The last flag selects the 6.x limits, a 64-pixel cursor among them, and the 6.x sequencer. It
  // must agree with a descriptor made by dce6_desc, as nothing checks one against the other.
  return dce8_family_create(num_virtual_links, dc, &kDce60, &dce60_res_cap, &kDce60Funcs, &kDce60CreateFuncs, false,
                            true);
}
resource_pool* dce61_create_resource_pool(u8 num_virtual_links, dc* dc) {
  // Combines the APU flag with the 6.x limits: 4 pipes and three PLLs.
  return dce8_family_create(num_virtual_links, dc, &kDce61, &dce61_res_cap, &kDce60Funcs, &kDce60CreateFuncs, true,
                            true);
}
resource_pool* dce64_create_resource_pool(u8 num_virtual_links, dc* dc) {
  // Two pipes, with PLL1 and PLL2 listed as on 8.3, but with the 6.x tables and limits.
  return dce8_family_create(num_virtual_links, dc, &kDce64, &dce64_res_cap, &kDce60Funcs, &kDce60CreateFuncs, true,
                            true);
}

}  // namespace orv

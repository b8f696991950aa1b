// The DCE clock managers.  They program the display clock through the
// video BIOS (program-clock on DCE 6 to 11.0, set-DCE-clock from DCE 11.2
// on), pick the lowest power-management clock state that carries the
// state's display and pixel clocks, and hand the displays' requirements to
// the power management whenever they change.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dce/dce_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace r = regs::clk;

namespace {

constexpr u32 CLOCK_SOURCE_ID_DFS = 6;
constexpr u32 DCE_CLOCK_TYPE_DISPCLK = 0;
constexpr u32 DCE_CLOCK_TYPE_DPREFCLK = 1;
// Last resort when the video BIOS reports no VCO frequency. The lowest DFS clocks follow from it:
// 3600000 / 64 = 56250 kHz and 3600000 / 62 = 58064 kHz.
constexpr int DCE_DEFAULT_VCO_KHZ = 3600000;
constexpr int MEMORY_TYPE_MULTIPLIER = 4;

using clocks_table = state_dependent_clocks[DM_PP_CLOCKS_MAX_STATES];

// Each pair holds the highest display clock and the highest pixel clock, in kHz, and the index is
// the power-management clock state. States not listed are zero. A state with zero limits cannot
// carry a running display, so dce_get_required_clocks_state stops above it.
constexpr clocks_table dce60_max_clks_by_state = {
    {0, 0}, {0, 0}, {352000, 330000}, {600000, 400000}, {600000, 400000}};
constexpr clocks_table dce80_max_clks_by_state = {
    {0, 0}, {0, 0}, {352000, 330000}, {600000, 400000}, {600000, 400000}};
constexpr clocks_table dce110_max_clks_by_state = {
    {0, 0}, {352000, 330000}, {352000, 330000}, {467000, 400000}, {643000, 400000}};
constexpr clocks_table dce112_max_clks_by_state = {
    {0, 0}, {389189, 346672}, {459000, 400000}, {667000, 600000}, {1132000, 600000}};
constexpr clocks_table dce120_max_clks_by_state = {
    {0, 0}, {0, 0}, {460000, 400000}, {670000, 600000}, {1133000, 600000}};

// Used by every DCE manager here except DCE 6, since the later constructors build on
// dce_clk_mgr_construct and leave its registers in place.
constexpr clk_mgr_registers dce80_regs = {
    .DPREFCLK_CNTL = r::mmDPREFCLK_CNTL,
    .DENTIST_DISPCLK_CNTL = r::mmDENTIST_DISPCLK_CNTL,
};
// DCE 6 has no DP reference clock control.
constexpr clk_mgr_registers dce60_regs = {
    .DENTIST_DISPCLK_CNTL = r::mmDENTIST_DISPCLK_CNTL,
};
// The field layout is shared by all the managers of this file, DCE 6 included; only the register
// addresses differ.
constexpr clk_mgr_shift dce_shift = {
    .DPREFCLK_SRC_SEL = r::DPREFCLK_SRC_SEL_SHIFT,
    .DENTIST_DPREFCLK_WDIVIDER = r::DENTIST_DPREFCLK_WDIVIDER_SHIFT,
    .DENTIST_DISPCLK_WDIVIDER = r::DENTIST_DISPCLK_WDIVIDER_SHIFT,
    .DENTIST_DISPCLK_CHG_DONE = r::DENTIST_DISPCLK_CHG_DONE_SHIFT,
};
constexpr clk_mgr_mask dce_mask = {
    .DPREFCLK_SRC_SEL = r::DPREFCLK_SRC_SEL_MASK,
    .DENTIST_DPREFCLK_WDIVIDER = r::DENTIST_DPREFCLK_WDIVIDER_MASK,
    .DENTIST_DISPCLK_WDIVIDER = r::DENTIST_DISPCLK_WDIVIDER_MASK,
    .DENTIST_DISPCLK_CHG_DONE = r::DENTIST_DISPCLK_CHG_DONE_MASK,
};

// Copies the full array, so states the source does not list become zero and nothing of an earlier
// table survives.
void copy_table(clk_mgr_internal* m, const clocks_table& t) { memcpy(m->max_clks_by_state, t, sizeof(clocks_table)); }

// Returns the DMCU only when it exists and reports itself initialised, otherwise null. The checks
// run from the outside in because any link of the chain may be absent.
dmcu* initialized_dmcu(const dc_context* ctx) {
  const dc* dc = ctx->dc;
  if (!dc || !dc->res_pool) return nullptr;
  dmcu* d = dc->res_pool->dmcu;
  if (!d || !d->funcs || !d->funcs->is_dmcu_initialized || !d->funcs->is_dmcu_initialized(d)) return nullptr;
  return d;
}

// Passes the DMCU a wait count derived from the display clock, so it has to be called again when
// that clock changes. The division is done in whole MHz: 600000 kHz gives 600 / 7 = 85. Without a
// ready DMCU nothing happens.
void set_psr_wait_loop(const dc_context* ctx, int clk_khz) {
  dmcu* d = initialized_dmcu(ctx);
  if (d && d->funcs->psr_wait_loop) d->funcs->psr_wait_loop(d, static_cast<unsigned int>(clk_khz / 1000 / 7));
}

// The larger of the requested pixel clock (kHz) and, for DisplayPort, the
// symbol clock, over the pipes that head a stream.
int dce_get_max_pixel_clock_for_all_paths(dc_state* context) {
  int max_pix_clk = 0;
  for (u32 i = 0; i < MAX_PIPES; i++) {
    const pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    // A pipe with a top_pipe shows the same stream as the pipe above it, so only the head is
    // looked at.
    if (!pipe->stream || pipe->top_pipe) continue;
    // Converts from units of 100 Hz to kHz: 5940000 becomes 594000.
    const int pix = static_cast<int>(pipe->stream_res.pix_clk_params.requested_pix_clk_100hz / 10);
    if (pix > max_pix_clk) max_pix_clk = pix;
    const int sym = static_cast<int>(pipe->stream_res.pix_clk_params.requested_sym_clk);
    // The symbol clock can exceed the pixel clock, and the state chosen from this result has to
    // carry both.
    if (dc_is_dp_signal(pipe->stream->signal) && sym > max_pix_clk) max_pix_clk = sym;
  }
  return max_pix_clk;
}

void dce_fill_display_configs(const dc_state* context, const resource_pool* pool,
                              dm_pp_display_configuration* pp_display_cfg) {
  int num_cfgs = 0;
  // Starts one past the last timing generator, so that the first active pipe compares lower and
  // replaces it. The loop thus ends with the lowest active pipe index.
  pp_display_cfg->crtc_index = static_cast<u8>(pool->timing_generator_count);
  pp_display_cfg->line_time_in_us = 0;
  for (int j = 0; j < context->stream_count; j++) {
    const dc_stream_state* stream = context->streams[j];
    const pipe_ctx* pipe = nullptr;
    for (u32 k = 0; k < MAX_PIPES; k++) {
      if (context->res_ctx.pipe_ctx[k].stream == stream) {
        pipe = &context->res_ctx.pipe_ctx[k];
        break;
      }
    }
    // A stream without a pipe is skipped with a warning, even when the stream is off, because the
    // entry below needs the pipe's index.
    if (WARN_ON_ONCE(!pipe)) continue;
    // Streams that are off take no slot. The configurations are therefore packed, and their index
    // can differ from the stream index.
    if (stream->dpms_off) continue;
    dm_pp_single_disp_config* cfg = &pp_display_cfg->disp_configs[num_cfgs++];
    cfg->signal = stream->signal;
    // The pipe's timing generator is the one of the same index.
    cfg->pipe_idx = pipe->pipe_idx;
    cfg->src_height = static_cast<u32>(stream->src.height);
    cfg->src_width = static_cast<u32>(stream->src.width);
    if (stream->link) {
      cfg->ddi_channel_mapping = stream->link->ddi_channel_mapping;
      cfg->lane_count = stream->link->cur_link_settings.lane_count;
      cfg->link_rate = stream->link->cur_link_settings.link_rate;
      cfg->link_spread = stream->link->cur_link_settings.link_spread;
    }
    cfg->sym_clock = stream->phy_pix_clk;
    const dc_crtc_timing& t = stream->timing;
    // Refresh in Hz, rounded; a timing without totals has none.
    if (t.h_total && t.v_total) {
      // For 1485000 (148.5 MHz) and totals of 2200 by 1125 this gives 67500 lines per second, then
      // (67500 + 562) / 1125 = 60 Hz. The 64-bit product keeps high pixel clocks from overflowing.
      const u64 per_line = static_cast<u64>(t.pix_clk_100hz) * 100 / t.h_total;
      cfg->v_refresh = static_cast<u32>((per_line + t.v_total / 2) / t.v_total);
    }
    if (cfg->pipe_idx < pp_display_cfg->crtc_index) {
      const dc_crtc_timing& first = context->streams[0]->timing;
      pp_display_cfg->crtc_index = cfg->pipe_idx;
      // The factor 10000 turns units of 100 Hz into microseconds: 2200 * 10000 / 1485000 = 14
      // after truncation.
      pp_display_cfg->line_time_in_us =
          first.pix_clk_100hz ? static_cast<u32>(static_cast<u64>(first.h_total) * 10000 / first.pix_clk_100hz) : 0;
    }
  }
  pp_display_cfg->display_count = static_cast<u8>(num_cfgs);
  // With no active display the starting value of crtc_index would remain, and it names no timing
  // generator, so it is reset.
  if (num_cfgs == 0) {
    pp_display_cfg->crtc_index = 0;
    pp_display_cfg->line_time_in_us = 0;
  }
}

// The first engine-clock level of the DC at or above the requirement.
int determine_sclk_from_bounding_box(const dc* dc, int required_sclk) {
  // At most 16 levels are searched, whatever count is reported. With no levels at all the
  // requirement itself is returned.
  const u32 n = dc->sclk_lvls.num_levels < 16 ? dc->sclk_lvls.num_levels : 16;
  if (n == 0) return required_sclk;
  // Taking the first match gives the lowest sufficient level only if the levels are in ascending
  // order, which the fallback to the last one also relies on.
  for (u32 i = 0; i < n; i++)
    if (static_cast<int>(dc->sclk_lvls.clocks_in_khz[i]) >= required_sclk) return static_cast<int>(dc->sclk_lvls.clocks_in_khz[i]);
  // No level is high enough: the highest.
  WARN_ON_ONCE(true);
  return static_cast<int>(dc->sclk_lvls.clocks_in_khz[n - 1]);
}

// Requests the power level that the new state needs and remembers it in cur_min_clks_state, which
// the next update compares against.
void apply_power_level(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  dm_pp_power_level_change_request req{dce_get_required_clocks_state(base, context)};
  // A higher level is requested at once, a lower one only when the caller says lowering is safe;
  // an unchanged level sends nothing.
  if ((req.power_level < m->cur_min_clks_state && safe_to_lower) || req.power_level > m->cur_min_clks_state) {
    // The level is recorded only when the request succeeds, so a refused change is tried again at
    // the next update.
    if (dm_pp_apply_power_level_change_request(base->ctx, &req)) m->cur_min_clks_state = req.power_level;
  }
}

// Adds a 15 percent margin to the calculated display clock unless the DFS is bypassed: 400000 kHz
// becomes 460000. The context keeps the figure without the margin, and the state selection uses
// that one.
int patched_dispclk(clk_mgr_internal* m, dc_state* context) {
  const int want = context->bw_ctx.bw.dce.dispclk_khz;
  return m->dfs_bypass_active ? want : want * 115 / 100;
}

// The power level is requested before the clock is programmed, and the requirements go out last
// because they report the clock that was reached.
void dce_update_clocks(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  const int patched = patched_dispclk(m, context);
  apply_power_level(base, context, safe_to_lower);
  if (should_set_clock(safe_to_lower, patched, base->clks.dispclk_khz))
    base->clks.dispclk_khz = dce_set_clock(base, patched);
  dce_pplib_apply_display_requirements(base->ctx->dc, base, context);
}

// Adds no margin, unlike the other DCE managers; instead the request is limited to the display
// clock of the performance state, 600000 kHz in the DCE 6 table.
void dce60_update_clocks(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  int patched = context->bw_ctx.bw.dce.dispclk_khz;
  const int cap = m->max_clks_by_state[DM_PP_CLOCKS_STATE_PERFORMANCE].display_clk_khz;
  if (patched > cap) patched = cap;
  apply_power_level(base, context, safe_to_lower);
  if (should_set_clock(safe_to_lower, patched, base->clks.dispclk_khz))
    base->clks.dispclk_khz = dce_set_clock(base, patched);
  dce_pplib_apply_display_requirements(base->ctx->dc, base, context);
}

void dce11_update_clocks(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  const int patched = patched_dispclk(m, context);
  apply_power_level(base, context, safe_to_lower);
  if (should_set_clock(safe_to_lower, patched, base->clks.dispclk_khz)) {
    // The two records differ here: the context takes the clock that dce_set_clock reports, while
    // the manager keeps the requested figure for the next comparison.
    context->bw_ctx.bw.dce.dispclk_khz = dce_set_clock(base, patched);
    base->clks.dispclk_khz = patched;
  }
  dce11_pplib_apply_display_requirements(base->ctx->dc, base, context);
}

// Differs from DCE 11.0 in its setter: dce112_set_clock also has the DP reference clock
// programmed, and the manager keeps the clock the video BIOS reports.
void dce112_update_clocks(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  const int patched = patched_dispclk(m, context);
  apply_power_level(base, context, safe_to_lower);
  if (should_set_clock(safe_to_lower, patched, base->clks.dispclk_khz))
    base->clks.dispclk_khz = dce112_set_clock(base, patched);
  dce11_pplib_apply_display_requirements(base->ctx->dc, base, context);
}

// Requests a voltage for each clock instead of a power level, so cur_min_clks_state is not
// consulted. The display clock and the PHY clock are compared and requested separately, and either
// can change alone.
void dce12_update_clocks(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  int patched = patched_dispclk(m, context);
  if (should_set_clock(safe_to_lower, patched, base->clks.dispclk_khz)) {
    // Over xGMI the display clock carries the link's spread too.
    if (m->xgmi_enabled) patched = dce_adjust_dp_ref_freq_for_ss(m, patched);
    dm_pp_clock_for_voltage_req req{DM_PP_CLOCK_TYPE_DISPLAY_CLK, static_cast<u32>(patched)};
    base->clks.dispclk_khz = dce112_set_clock(base, patched);
    dm_pp_apply_clock_for_voltage_request(base->ctx, &req);
  }
  const int max_pix_clk = dce_get_max_pixel_clock_for_all_paths(context);
  // The PHY clock has to serve the fastest path, so the highest pixel or symbol clock of all the
  // streams is requested.
  if (should_set_clock(safe_to_lower, max_pix_clk, base->clks.phyclk_khz)) {
    base->clks.phyclk_khz = max_pix_clk;
    dm_pp_clock_for_voltage_req req{DM_PP_CLOCK_TYPE_DISPLAYPHYCLK, static_cast<u32>(max_pix_clk)};
    dm_pp_apply_clock_for_voltage_request(base->ctx, &req);
  }
  dce11_pplib_apply_display_requirements(base->ctx->dc, base, context);
}

constexpr clk_mgr_funcs dce_funcs = {.update_clocks = dce_update_clocks, .get_dp_ref_clk_frequency = dce_get_dp_ref_freq_khz};
// DCE 6 needs its own reference clock function: its register set leaves DPREFCLK_CNTL at zero, and
// dce_get_dp_ref_freq_khz would read that address.
constexpr clk_mgr_funcs dce60_funcs = {.update_clocks = dce60_update_clocks,
                                       .get_dp_ref_clk_frequency = dce60_get_dp_ref_freq_khz};
constexpr clk_mgr_funcs dce110_funcs = {.update_clocks = dce11_update_clocks,
                                        .get_dp_ref_clk_frequency = dce_get_dp_ref_freq_khz};
constexpr clk_mgr_funcs dce112_funcs = {.update_clocks = dce112_update_clocks,
                                        .get_dp_ref_clk_frequency = dce_get_dp_ref_freq_khz};
constexpr clk_mgr_funcs dce120_funcs = {.update_clocks = dce12_update_clocks,
                                        .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz};

}  // namespace

// --- DP reference clock ----------------------------------------------------------

int dce_get_dp_ref_freq_khz(clk_mgr* base) {
  // Works the frequency out from the divider currently in the hardware, then lowers it by the
  // spread.
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  u32 src_sel = 0, did = 0;
  generic_reg_get(base->ctx, m->regs->DPREFCLK_CNTL, m->clk_mgr_shift->DPREFCLK_SRC_SEL, m->clk_mgr_mask->DPREFCLK_SRC_SEL,
                  &src_sel);
  // Only source 0 (the DENTIST) is expected.
  WARN_ON_ONCE(src_sel != 0);
  generic_reg_get(base->ctx, m->regs->DENTIST_DISPCLK_CNTL, m->clk_mgr_shift->DENTIST_DPREFCLK_WDIVIDER,
                  m->clk_mgr_mask->DENTIST_DPREFCLK_WDIVIDER, &did);
  const int divider = dentist_get_divider_from_did(static_cast<int>(did));
  // The decoded divider counts in fractions of one, so the VCO frequency is scaled by the same
  // factor. Multiplying before dividing keeps the precision, and the decoder's minimum of 8 rules
  // out a division by zero.
  const int clk = DENTIST_DIVIDER_RANGE_SCALE_FACTOR * base->dentist_vco_freq_khz / divider;
  return dce_adjust_dp_ref_freq_for_ss(m, clk);
}

int dce60_get_dp_ref_freq_khz(clk_mgr* base) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  const dc_context* ctx = base->ctx;
  // Revisions outside 1 to 19 take the current display clock as the reference, so their result
  // changes with each clock update.
  int clk = base->clks.dispclk_khz;
  // Vezizu runs its DP reference from the display engine PLL.
  const u32 rev = ctx->asic_id.hw_internal_rev;
  if (rev >= 1 && rev <= 19 && ctx->dc_bios)
    clk = static_cast<int>(ctx->dc_bios->fw_info.default_display_engine_pll_frequency);
  return dce_adjust_dp_ref_freq_for_ss(m, clk);
}

// --- Display clock ---------------------------------------------------------------

int dce_set_clock(clk_mgr* base, int requested_clk_khz) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  dc_bios* bp = base->ctx->dc_bios;
  int actual_clock = requested_clk_khz;
  // Two figures are kept apart: the raised request goes to the video BIOS, while the caller gets
  // its own figure back unless the DFS is bypassed.
  int request = requested_clk_khz;
  // The DFS cannot divide below VCO / 64.
  if (request > 0 && request < base->dentist_vco_freq_khz / 64) request = base->dentist_vco_freq_khz / 64;
  bios_pixel_clock_params params{};
  // The video BIOS takes this clock in units of 100 Hz, hence the factor 10.
  params.target_pixel_clock_100hz = static_cast<u32>(request) * 10;
  params.pll_id = CLOCK_SOURCE_ID_DFS;
  if (m->dfs_bypass_active) params.flags |= BP_PIXEL_CLOCK_PROGRAM_DFS_BYPASS;
  if (bp && bp->funcs && bp->funcs->program_clock) bp->funcs->program_clock(bp, &params);
  // In bypass the clock does not come from the divider, so the figure the video BIOS wrote back
  // into params is the one to report.
  if (m->dfs_bypass_active) {
    m->dfs_bypass_disp_clk = static_cast<int>(params.dfs_bypass_display_clock);
    actual_clock = m->dfs_bypass_disp_clk;
  }
  // After a request of 0 the remembered state returns to nominal, which becomes the starting point
  // for the next power level comparison.
  if (requested_clk_khz == 0) m->cur_min_clks_state = DM_PP_CLOCKS_STATE_NOMINAL;
  set_psr_wait_loop(base->ctx, actual_clock);
  return actual_clock;
}

// Sets the display clock alone and leaves the DP reference clock as it is. In contrast to
// dce112_set_clock, a request of 0 reaches the video BIOS as 0.
int dce112_set_dispclk(clk_mgr_internal* m, int requested_clk_khz) {
  const dc_context* ctx = m->base.ctx;
  dc_bios* bp = ctx->dc_bios;
  // The DFS cannot divide below VCO / 62.
  const int min_clk = m->base.dentist_vco_freq_khz / 62;
  if (requested_clk_khz > 0 && requested_clk_khz < min_clk) requested_clk_khz = min_clk;
  bios_dce_clock_params params{};
  params.pll_id = CLOCK_SOURCE_ID_DFS;
  params.target_clock_frequency = static_cast<u32>(requested_clk_khz);
  params.clock_type = DCE_CLOCK_TYPE_DISPCLK;
  int actual_clock = requested_clk_khz;
  if (bp && bp->funcs && bp->funcs->set_dce_clock) {
    bp->funcs->set_dce_clock(bp, &params);
    // The video BIOS overwrites the target with the clock it set. Without that function the
    // request is reported as reached.
    actual_clock = static_cast<int>(params.target_clock_frequency);
  }
  if (requested_clk_khz == 0) m->cur_min_clks_state = DM_PP_CLOCKS_STATE_NOMINAL;
  // dfs_bypass_disp_clk serves here as the last clock set, so the DMCU is told only when the clock
  // really changed. The field must be updated after this comparison.
  if (ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS && actual_clock != m->dfs_bypass_disp_clk)
    set_psr_wait_loop(ctx, actual_clock);
  m->dfs_bypass_disp_clk = actual_clock;
  return actual_clock;
}

// Returns the frequency that the video BIOS writes back, or 0 when it has no function for setting
// the clock.
int dce112_set_dprefclk(clk_mgr_internal* m) {
  dc_bios* bp = m->base.ctx->dc_bios;
  bios_dce_clock_params params{};
  params.pll_id = CLOCK_SOURCE_ID_DFS;
  params.clock_type = DCE_CLOCK_TYPE_DPREFCLK;   // target 0: the video BIOS picks the frequency
  if (bp && bp->funcs && bp->funcs->set_dce_clock) bp->funcs->set_dce_clock(bp, &params);
  return static_cast<int>(params.target_clock_frequency);
}

int dce112_set_clock(clk_mgr* base, int requested_clk_khz) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  const dc_context* ctx = base->ctx;
  dc_bios* bp = ctx->dc_bios;
  // Even a request of 0 is raised to the DFS's lowest clock.
  const int min_clk = base->dentist_vco_freq_khz / 62;
  if (requested_clk_khz < min_clk) requested_clk_khz = min_clk;
  bios_dce_clock_params params{};
  params.pll_id = CLOCK_SOURCE_ID_DFS;
  params.target_clock_frequency = static_cast<u32>(requested_clk_khz);
  params.clock_type = DCE_CLOCK_TYPE_DISPCLK;
  int actual_clock = requested_clk_khz;
  if (bp && bp->funcs && bp->funcs->set_dce_clock) {
    bp->funcs->set_dce_clock(bp, &params);
    actual_clock = static_cast<int>(params.target_clock_frequency);
  }
  if (requested_clk_khz == 0) m->cur_min_clks_state = DM_PP_CLOCKS_STATE_NOMINAL;
  // The DP reference clock is programmed after each display clock change; the frequency it returns
  // is not needed here.
  dce112_set_dprefclk(m);
  if (ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS && actual_clock != m->dfs_bypass_disp_clk)
    set_psr_wait_loop(ctx, actual_clock);
  m->dfs_bypass_disp_clk = actual_clock;
  return actual_clock;
}

// --- Requirements ----------------------------------------------------------------

dm_pp_clocks_state dce_get_required_clocks_state(clk_mgr* base, dc_state* context) {
  // Compares the display clock without its margin and the highest pixel or symbol clock against
  // the limits of each state, and returns the lowest state that carries both.
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  const int max_pix_clk = dce_get_max_pixel_clock_for_all_paths(context);
  const int dispclk = context->bw_ctx.bw.dce.dispclk_khz;
  const int max_state = m->max_clks_state < DM_PP_CLOCKS_MAX_STATES ? static_cast<int>(m->max_clks_state) : 8;
  int i = max_state;
  // Walks down from the highest state and stops at the first that is too slow, so the answer is
  // the one above it. With the DCE 11.2 table, 500000 kHz display and 300000 kHz pixel fit states
  // 4 and 3 but not state 2 (459000), which gives 3.
  for (; i >= static_cast<int>(DM_PP_CLOCKS_STATE_ULTRA_LOW); i--) {
    if (dispclk > m->max_clks_by_state[i].display_clk_khz || max_pix_clk > m->max_clks_by_state[i].pixel_clk_khz) break;
  }
  int low_req_clk = i + 1;
  // Happens only when the very first comparison fails. With a DCE 11.2 maximum of state 3, a
  // display clock of 700000 exceeds 667000 and gives the invalid state, while a pixel clock of
  // 650000 with a display clock of 500000 gives state 3.
  if (low_req_clk > max_state) {
    // Even the highest state is too slow: a pixel clock beyond it still
    // runs there, a display clock beyond it cannot.
    low_req_clk = m->max_clks_by_state[max_state].display_clk_khz < dispclk ? static_cast<int>(DM_PP_CLOCKS_STATE_INVALID)
                                                                             : max_state;
  }
  return static_cast<dm_pp_clocks_state>(low_req_clk);
}

// The shortest blank of all the streams counts, because a memory clock switch has to fit into
// every one. With no stream to measure the result stays at 0xFFFFFFFF, meaning no limit.
u32 dce110_get_min_vblank_time_us(const dc_state* context) {
  u32 min_vertical_blank_time = 0xFFFFFFFFu;
  for (int j = 0; j < context->stream_count; j++) {
    const dc_stream_state* stream = context->streams[j];
    const dc_crtc_timing& t = stream->timing;
    // Differing minimum and maximum totals mean a variable refresh rate. The minimum gives the
    // shortest frame and so the shortest blank.
    const u32 v_total = stream->adjust.v_total_min != stream->adjust.v_total_max ? stream->adjust.v_total_min : t.v_total;
    if (t.pix_clk_100hz == 0 || v_total < t.v_addressable) continue;   // no blank to measure
    // A 1080-line timing with totals of 2200 by 1125 has 2200 * 45 = 99000 blank pixels, and at
    // 1485000 (148.5 MHz) that lasts 666 microseconds.
    const u64 blank_pixels = static_cast<u64>(t.h_total) * (v_total - t.v_addressable);
    const u64 blank_us = blank_pixels * 10000 / t.pix_clk_100hz;
    if (blank_us < min_vertical_blank_time) min_vertical_blank_time = static_cast<u32>(blank_us);
  }
  return min_vertical_blank_time;
}

// Completes the configuration inside the context and sends it. It reads the display clock from the
// manager, so the clock has to be updated before this call.
void dce_pplib_apply_display_requirements(dc* dc, clk_mgr* base, dc_state* context) {
  dm_pp_display_configuration* cfg = &context->pp_display_cfg;
  cfg->avail_mclk_switch_time_us = dce110_get_min_vblank_time_us(context);
  cfg->avail_mclk_switch_time_in_disp_active_us = 0;
  cfg->disp_clk_khz = static_cast<u32>(base->clks.dispclk_khz);
  dce_fill_display_configs(context, dc->res_pool, cfg);
  // The whole structure is compared with that of the current state, so a difference in any field
  // triggers a call and an identical configuration sends nothing.
  if (!dc->current_state || memcmp(&dc->current_state->pp_display_cfg, cfg, sizeof(*cfg)) != 0)
    dm_pp_apply_display_requirements(dc->ctx, cfg);
}

// Adds the memory, engine and CPU requirements that the bandwidth calculation left in the context,
// then hands over to the common function.
void dce11_pplib_apply_display_requirements(dc* dc, clk_mgr* base, dc_state* context) {
  dm_pp_display_configuration* cfg = &context->pp_display_cfg;
  const dce_bw_output& bw = context->bw_ctx.bw.dce;
  cfg->all_displays_in_sync = bw.all_displays_in_sync;
  // The bandwidth results say what is allowed, while the power management expects what is
  // disabled, so this flag and the next two are inverted.
  cfg->nb_pstate_switch_disable = !bw.nbp_state_change_enable;
  cfg->cpu_cc6_disable = !bw.cpuc_state_change_enable;
  cfg->cpu_pstate_disable = !bw.cpup_state_change_enable;
  cfg->cpu_pstate_separation_time = static_cast<u32>(bw.blackout_recovery_time_us);
  // HBM moves twice the data per memory clock of the other types.
  const int multiplier = dc->bw_vbios && dc->bw_vbios->memory_type == bw_def_hbm ? 2 : MEMORY_TYPE_MULTIPLIER;
  const dc_context* ctx = dc->ctx;
  const bool zeda20 = ctx->asic_id.chip_family == 141 && ctx->asic_id.hw_internal_rev >= 40 &&
                      ctx->asic_id.hw_internal_rev <= 254;
  if (zeda20 && context->stream_count >= 2 && dc->bw_vbios) {
    // With two or more displays Zeda20 keeps the memory clock at its high level.
    const s64 high = dc->bw_vbios->high_yclk.value / multiplier / 10000;
    if (high > static_cast<s64>(cfg->min_memory_clock_khz)) cfg->min_memory_clock_khz = static_cast<u32>(high);
  } else {
    // Converts the data rate to the memory clock: a yclk_khz of 4000000 gives 1000000 with the
    // multiplier 4 and 2000000 with HBM.
    cfg->min_memory_clock_khz = static_cast<u32>(bw.yclk_khz / multiplier);
  }
  // Rounded up to a level the engine clock actually has, so the request is not below the
  // calculated need unless even the highest level is.
  cfg->min_engine_clock_khz = static_cast<u32>(determine_sclk_from_bounding_box(dc, bw.sclk_khz));
  // With many displays the DCF clock follows the engine clock.
  cfg->min_dcfclock_khz = context->stream_count > 4 ? cfg->min_engine_clock_khz : 0;
  cfg->min_engine_clock_deep_sleep_khz = static_cast<u32>(bw.sclk_deep_sleep_khz);
  // Has to come last, because this call compares the configuration and sends it; a field filled in
  // afterwards would not be part of the request.
  dce_pplib_apply_display_requirements(dc, base, context);
}

// --- Construction ----------------------------------------------------------------

void dce_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m) {
  clk_mgr* base = &m->base;
  // The base for all the DCE constructors, which call this first and then replace what differs.
  // The table must be in place before the voltage levels below adjust it.
  copy_table(m, dce80_max_clks_by_state);
  base->ctx = ctx;
  base->funcs = &dce_funcs;
  m->regs = &dce80_regs;
  m->clk_mgr_shift = &dce_shift;
  m->clk_mgr_mask = &dce_mask;
  m->dfs_bypass_disp_clk = 0;
  // These defaults describe a clock without spread and hold when the video BIOS has no usable
  // entry. The divider is not zero, so it is valid even before an entry is read.
  m->dprefclk_ss_percentage = 0;
  m->dprefclk_ss_divider = 1000;
  m->ss_on_dprefclk = false;

  dm_pp_static_clock_info static_clk_info{};
  m->max_clks_state =
      dm_pp_get_static_clocks(ctx, &static_clk_info) ? static_clk_info.max_clocks_state : DM_PP_CLOCKS_STATE_NOMINAL;
  m->cur_min_clks_state = DM_PP_CLOCKS_STATE_INVALID;

  dc_bios* bp = ctx->dc_bios;
  const bios_integrated_info* info = bp ? bp->integrated_info : nullptr;
  // The VCO frequency is taken from the integrated info, then from the firmware info, then from
  // the default. It ends up non-zero, and the lowest DFS clocks are derived from it.
  base->dentist_vco_freq_khz = info ? static_cast<int>(info->dentist_vco_freq) : 0;
  if (base->dentist_vco_freq_khz == 0 && bp)
    base->dentist_vco_freq_khz = static_cast<int>(bp->fw_info.smu_gpu_pll_output_freq);
  if (base->dentist_vco_freq_khz == 0) base->dentist_vco_freq_khz = DCE_DEFAULT_VCO_KHZ;

  if (info) {
    // Voltage levels 0-3 cap the states from ultra low to performance.
    for (u32 i = 0; i < BIOS_DISP_CLK_LEVELS; i++) {
      const u32 clk = info->disp_clk_voltage[i].max_supported_clk;
      // Entries under 100000 kHz, such as empty ones, are ignored and the limit of the table
      // stays. Only the display clock is replaced; the pixel clock limit is kept.
      if (clk >= 100000) m->max_clks_by_state[i + 1].display_clk_khz = static_cast<int>(clk);
    }
  }
  // Needs the integrated info, its capability bit and no debug override. This only records that
  // the bypass may be used; the clock functions act on dfs_bypass_active.
  m->dfs_bypass_enabled = info && (info->gpu_cap_info & 0x10) && !(ctx->dc && ctx->dc->debug.disable_dfs_bypass);
  // Must follow the spread defaults above, which would otherwise overwrite what is read here.
  dce_clock_read_ss_info(m);
}

void dce60_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m) {
  dce_clk_mgr_construct(ctx, m);
  // Has to follow the base constructor, which fills in its own table, registers and functions. The
  // later constructors keep the same order.
  copy_table(m, dce60_max_clks_by_state);
  m->regs = &dce60_regs;
  m->base.funcs = &dce60_funcs;
}

void dce110_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m) {
  dce_clk_mgr_construct(ctx, m);
  copy_table(m, dce110_max_clks_by_state);
  m->base.funcs = &dce110_funcs;
}

void dce112_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m) {
  dce_clk_mgr_construct(ctx, m);
  copy_table(m, dce112_max_clks_by_state);
  m->base.funcs = &dce112_funcs;
}

void dce120_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m) {
  dce_clk_mgr_construct(ctx, m);
  copy_table(m, dce120_max_clks_by_state);
  // dce12_get_dp_ref_freq_khz starts from this fixed frequency, in kHz, because this generation
  // does not read it back from the divider.
  m->base.dprefclk_khz = 600000;
  m->base.funcs = &dce120_funcs;
}

void dce121_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m) {
  dce120_clk_mgr_construct(ctx, m);
  // Replaces the 600000 kHz just set by the DCE 12.0 constructor, so it must come after that call.
  m->base.dprefclk_khz = 625000;
  // A GPU linked to its peers over xGMI takes the xGMI spread of the video
  // BIOS instead of the base's.
  dce_hwseq* hws = ctx->dc ? ctx->dc->hwseq : nullptr;
  // The test needs the hardware sequencer, so the Display Core must have created it by now;
  // without one the spread read by the base constructor stays.
  if (hws && dce121_xgmi_enabled(hws)) dce_clock_read_xgmi_ss_info(m);
}

}  // namespace orv

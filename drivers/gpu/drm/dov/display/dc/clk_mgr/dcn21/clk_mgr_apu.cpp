// Steps the SMU-driven DCN clock managers share: the display mailbox's
// post and bounded wait, the CLK1 snapshot and VCO, the display count that
// lets the display engine go to its display-off state, and the watermark
// ranges the SMU receives.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/clk_mgr_apu.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace r = regs::clk;

// --- Display mailbox ----------------------------------------------------------------

u32 clk_mgr_smu_wait_for_response(clk_mgr_internal* clk_mgr, const char* caller) {
  // The register table and the context are the only inputs, so both must be set in the manager
  // before its first message.
  const dc_context* ctx = clk_mgr->base.ctx;
  u32 res = 0;
  for (int i = 0; poll_more(i, CLK_MGR_SMU_WAIT_READS, caller); i++) {
    res = dm_read_reg(ctx, clk_mgr->regs->MP1_SMN_C2PMSG_91, caller);
    // The test comes before the delay, so an SMU that has already answered costs one read and no
    // wait. Any non-zero value ends the loop, failure codes included; the caller has to judge the
    // result.
    if (res != 0) break;
    udelay(CLK_MGR_SMU_WAIT_DELAY_US);
  }
  return res;
}

void clk_mgr_smu_post(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param, const char* caller) {
  const dc_context* ctx = clk_mgr->base.ctx;
  // The response has to be cleared first. The wait takes any non-zero value as an answer, so a
  // result left from the previous message would end it at once and the caller would read a reply
  // that is not there yet.
  dm_write_reg(ctx, clk_mgr->regs->MP1_SMN_C2PMSG_91, 0, caller);
  dm_write_reg(ctx, clk_mgr->regs->MP1_SMN_C2PMSG_83, param, caller);
  dm_write_reg(ctx, clk_mgr->regs->MP1_SMN_C2PMSG_67, msg_id, caller);
}

u32 clk_mgr_smu_read_param(clk_mgr_internal* clk_mgr, const char* caller) {
  // The request's parameter went out through this same register, so its content counts as a reply
  // once the wait has seen a response.
  return dm_read_reg(clk_mgr->base.ctx, clk_mgr->regs->MP1_SMN_C2PMSG_83, caller);
}

// --- CLK1 block ----------------------------------------------------------------------

int clk_mgr_apu_vco_from_pll_req(clk_mgr_internal* clk_mgr, u32 pll_req_reg, int default_khz) {
  // The request register holds the multiplier as a whole number and a 16-bit fraction. With 75 and
  // 32768 the multiplier is 75.5, and 75.5 x 48,000 kHz gives 3,624,000 kHz.
  u32 fb_int = 0, fb_frac = 0;
  generic_reg_get2(clk_mgr->base.ctx, pll_req_reg, r::FbMult_int_SHIFT, r::FbMult_int_MASK, &fb_int,
                   r::FbMult_frac_SHIFT, r::FbMult_frac_MASK, &fb_frac);
  // Feedback multiplier x the 48 MHz DFS reference, in 31.32 fixed point.
  fixed31_32 pll_req = dc_fixpt_from_int(static_cast<int>(fb_int));
  pll_req = dc_fixpt_add(pll_req, dc_fixpt_from_fraction(fb_frac, 65536));
  // The floor comes after the multiplication; rounding the multiplier first would lose up to one
  // whole reference period, 48,000 kHz. dfs_ref_freq_khz must be set by now, as a zero reference
  // yields a zero VCO and so the default.
  const int vco = dc_fixpt_floor(dc_fixpt_mul_int(pll_req, static_cast<int>(clk_mgr->dfs_ref_freq_khz)));
  return vco == 0 && default_khz != 0 ? default_khz : vco;
}

namespace {

constexpr u32 CLK1_BYPASS_SEL_MASK = 0x7;
// The highest selection with a name. It must stay in step with the five entries of kNames in
// clk_mgr_apu_bypass_name.
constexpr u32 CLK1_BYPASS_SEL_MAX = 4;

u32 bypass_sel(u32 reg_value) {
  // Three bits can hold 0 to 7, so 5, 6 and 7 are the values that fall back to 0; a register
  // reading 0x0C gives 4 and one reading 0x0D gives 0.
  const u32 sel = reg_value & CLK1_BYPASS_SEL_MASK;
  return sel > CLK1_BYPASS_SEL_MAX ? 0 : sel;
}

}  // namespace

void clk_mgr_apu_dump_clk_registers(clk_state_registers_and_bypass* out, clk_mgr_internal* clk_mgr) {
  static constexpr const char* kName = "clk_mgr_apu_dump_clk_registers";
  const dc_context* ctx = clk_mgr->base.ctx;
  const clk_mgr_registers* regs = clk_mgr->regs;
  // In this block CLK0 is the display clock, CLK1 the DPP clock, CLK2 the DPREF clock and CLK3 the
  // DCF clock, for the counts and the bypass registers alike. All raw values are read before any
  // is converted.
  const u32 dcfclk = dm_read_reg(ctx, regs->CLK1_CLK3_CURRENT_CNT, kName);
  const u32 ds_div = dm_read_reg(ctx, regs->CLK1_CLK3_DS_CNTL, kName);
  const u32 ds_allow = dm_read_reg(ctx, regs->CLK1_CLK3_ALLOW_DS, kName);
  const u32 dprefclk = dm_read_reg(ctx, regs->CLK1_CLK2_CURRENT_CNT, kName);
  const u32 dispclk = dm_read_reg(ctx, regs->CLK1_CLK0_CURRENT_CNT, kName);
  const u32 dppclk = dm_read_reg(ctx, regs->CLK1_CLK1_CURRENT_CNT, kName);
  const u32 dppclk_bypass = dm_read_reg(ctx, regs->CLK1_CLK1_BYPASS_CNTL, kName);
  const u32 dcfclk_bypass = dm_read_reg(ctx, regs->CLK1_CLK3_BYPASS_CNTL, kName);
  const u32 dprefclk_bypass = dm_read_reg(ctx, regs->CLK1_CLK2_BYPASS_CNTL, kName);
  const u32 dispclk_bypass = dm_read_reg(ctx, regs->CLK1_CLK0_BYPASS_CNTL, kName);
  // The counts run in 100 kHz units.
  out->dcfclk = dcfclk / 10;
  // The divider is scaled like the counts, while the allow register after it is stored as read.
  // The integer division drops the last digit, so a count of 6005 becomes 600.
  out->dcf_deep_sleep_divider = ds_div / 10;
  out->dcf_deep_sleep_allow = ds_allow;
  out->dprefclk = dprefclk / 10;
  out->dispclk = dispclk / 10;
  out->dppclk = dppclk / 10;
  out->dppclk_bypass = bypass_sel(dppclk_bypass);
  out->dcfclk_bypass = bypass_sel(dcfclk_bypass);
  out->dprefclk_bypass = bypass_sel(dprefclk_bypass);
  out->dispclk_bypass = bypass_sel(dispclk_bypass);
}

const char* clk_mgr_apu_bypass_name(u32 sel) {
  static constexpr const char* kNames[] = {"0x0 DFS", "0x1 REFCLK", "0x2 ERROR", "0x3 400 FCH", "0x4 600 FCH"};
  // The selection is limited here again, so a caller may pass a value that did not go through
  // bypass_sel without indexing past the table. The string is static and must not be freed.
  return kNames[sel > CLK1_BYPASS_SEL_MAX ? 0 : sel];
}

// --- Display-off decision ---------------------------------------------------------

int clk_mgr_apu_get_active_display_cnt_wa(clk_mgr_internal* clk_mgr, dc* dc, dc_state* context,
                                          const clk_mgr_wa_display_rules& rules) {
  int display_count = 0;
  bool tmds_present = false;
  for (int i = 0; i < context->stream_count && i < static_cast<int>(MAX_STREAMS); i++) {
    const dc_stream_state* stream = context->streams[i];
    // Empty slots are skipped, and the loop bound keeps a wrong stream count inside the array.
    if (!stream) continue;
    if (dc_is_dvi_signal(stream->signal) || dc_is_hdmi_signal(stream->signal) ||
        (rules.dp_sst_keeps_mission_mode && stream->signal == SIGNAL_TYPE_DISPLAY_PORT))
      tmds_present = true;
    // A DisplayPort stream counted here can count again through its link's DIG below. The result
    // therefore tells none from some, which is what vz_update_clocks tests, and is not an exact
    // number of displays.
    if (rules.count_active_dp_streams && dc_is_dp_signal(stream->signal) && !stream->dpms_off) display_count++;
  }
  // Without the DCCG callbacks no link can be counted, and the streams alone decide the result.
  const clk_mgr_dccg_ops* ops = clk_mgr->dccg_ops;
  for (int i = 0; i < dc->link_count && i < static_cast<int>(MAX_LINKS); i++) {
    dc_link* link = dc->links[i];
    if (link && ops && ops->link_dig_enabled && ops->link_dig_enabled(link) == 1) display_count++;
  }
  // A TMDS stream whose link is not up yet still needs the display engine.
  if (display_count == 0 && tmds_present) display_count = 1;
  return display_count;
}

// --- Bandwidth parameters and watermarks -------------------------------------------

namespace {

constexpr wm_range_table_entry kRetrainingRow = {
    .wm_inst = 3,
    .wm_type = WM_TYPE_RETRAINING,
    .pstate_latency_us = 4.977,
    .sr_exit_time_us = 0,
    .sr_enter_plus_exit_time_us = 0,
    .valid = true,
};

// The largest value the 16-bit range fields can hold; as an upper bound it means no limit.
constexpr u16 WM_RANGE_MAX_MHZ = 0xFFFF;

}  // namespace

void clk_mgr_apu_set_wm_rows(clk_bw_params* bw_params, u32 row_count, bool lpddr4_retraining) {
  // With a row count of 2, rows 0 and 1 become valid and rows 2 and 3 invalid. The latencies are
  // not touched, so they must have been filled in before, as clk_mgr_apu_copy_wm_table does.
  for (u32 i = 0; i < WM_SET_COUNT; i++) {
    wm_range_table_entry& row = bw_params->wm_table[i];
    row.wm_inst = i;
    if (i < row_count) {
      row.valid = true;
      row.wm_type = WM_TYPE_PSTATE_CHG;
    } else {
      row.valid = false;
    }
  }
  // This has to follow the loop, which would otherwise turn row D back into a p-state row or mark
  // it invalid. Row D ends up valid here even when fewer clock rows exist.
  if (lpddr4_retraining) {
    // Row D serves memory retraining; its self-refresh times stay.
    wm_range_table_entry& d = bw_params->wm_table[WM_SET_COUNT - 1];
    d.wm_inst = kRetrainingRow.wm_inst;
    d.wm_type = kRetrainingRow.wm_type;
    d.pstate_latency_us = kRetrainingRow.pstate_latency_us;
    d.valid = true;
  }
}

// The parameter is a reference to an array of exactly WM_SET_COUNT rows, so a table of another
// size does not compile. Because it marks every row valid, it must run before
// clk_mgr_apu_set_wm_rows narrows the choice.
void clk_mgr_apu_copy_wm_table(clk_bw_params* bw, const clk_mgr_wm_times (&rows)[WM_SET_COUNT]) {
  for (int i = 0; i < WM_SET_COUNT; i++) {
    wm_range_table_entry& row = bw->wm_table[i];
    row.wm_inst = static_cast<u32>(i);
    row.wm_type = WM_TYPE_PSTATE_CHG;
    row.pstate_latency_us = rows[i].pstate_latency_us;
    row.sr_exit_time_us = rows[i].sr_exit_time_us;
    row.sr_enter_plus_exit_time_us = rows[i].sr_enter_plus_exit_time_us;
    row.valid = true;
  }
}

int clk_mgr_apu_build_wm_rows(const clk_bw_params* bw_params, clk_mgr_wm_row rows[WM_SET_COUNT]) {
  int num_valid_sets = 0;
  for (int i = 0; i < WM_SET_COUNT; i++) {
    const wm_range_table_entry& wm = bw_params->wm_table[i];
    if (!wm.valid) continue;
    // Valid rows are packed without gaps, so the slot can differ from the table row; wm_inst still
    // names the set. For a row that is not a p-state row the drain fields are left as passed in,
    // so the caller must initialise them.
    clk_mgr_wm_row& set = rows[num_valid_sets];
    set.wm_inst = static_cast<u8>(wm.wm_inst);
    set.wm_type = static_cast<u8>(wm.wm_type);
    set.min_clk = 0;
    set.max_clk = WM_RANGE_MAX_MHZ;
    if (wm.wm_type == WM_TYPE_PSTATE_CHG) {
      // The DCF clock band of the clock row the watermark row serves.
      set.min_mem = i == 0 ? 0 : static_cast<u16>(bw_params->clk_table.entries[i - 1].dcfclk_mhz + 1);
      // Each band starts 1 MHz above the one before. DCF clocks of 400, 483, 602 and 738 give
      // 0-400, 401-483, 484-602 and 603-738, and the last maximum is then opened to 0xFFFF.
      set.max_mem = static_cast<u16>(bw_params->clk_table.entries[i].dcfclk_mhz);
    } else if (num_valid_sets > 0) {
      // A retraining row widens the set before it.
      rows[num_valid_sets - 1].max_clk = WM_RANGE_MAX_MHZ;
    }
    num_valid_sets++;
  }
  // Returning here also keeps the index num_valid_sets - 1 below from becoming -1.
  if (WARN_ON_ONCE(num_valid_sets == 0)) return 0;
  // The sets together cover every clock.
  rows[0].min_mem = 0;
  rows[0].min_clk = 0;
  rows[num_valid_sets - 1].max_mem = WM_RANGE_MAX_MHZ;
  rows[num_valid_sets - 1].max_clk = WM_RANGE_MAX_MHZ;
  return num_valid_sets;
}

// --- GPU memory ------------------------------------------------------------------

void* clk_mgr_gpu_mem_alloc(clk_mgr_internal* clk_mgr, int type, size_t size, u64* gpu_addr) {
  *gpu_addr = 0;
  // An allocator set in the manager takes precedence over the driver's. The address was zeroed
  // beforehand, so it reads 0 on the path that returns nullptr without allocating.
  if (clk_mgr->gpu_mem) return clk_mgr->gpu_mem->alloc(clk_mgr->base.ctx, type, size, gpu_addr);
  // Without a device behind the context there is no GPU memory to share.
  if (!clk_mgr->base.ctx->driver_context) return nullptr;
  return dm_helpers_allocate_gpu_mem(clk_mgr->base.ctx, static_cast<dc_gpu_mem_alloc_type>(type), size, gpu_addr);
}

void clk_mgr_gpu_mem_free(clk_mgr_internal* clk_mgr, int type, void* cpu_addr) {
  // A null pointer is accepted, so the result of a failed allocation can be passed on unchecked.
  if (!cpu_addr) return;
  // The route is chosen again here and not remembered per block, so gpu_mem must be the same as
  // when the memory was allocated.
  if (clk_mgr->gpu_mem) {
    clk_mgr->gpu_mem->free(clk_mgr->base.ctx, type, cpu_addr);
    return;
  }
  if (clk_mgr->base.ctx->driver_context)
    dm_helpers_free_gpu_mem(clk_mgr->base.ctx, static_cast<dc_gpu_mem_alloc_type>(type), cpu_addr);
}

// The extern declaration in the header gives this table external linkage; a constexpr object would
// otherwise be local to its source file.
constexpr clk_mgr_funcs clk_mgr_dcn3x_fpga_funcs = {
    .update_clocks = dcn2_update_clocks_fpga,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = dcn2_init_clocks,
};

void clk_mgr_set_psr_wait_loop(dc* dc, int dispclk_mhz) {
  // Every link of the chain down to the callback is tested, so a device without a DMCU, or with
  // one not yet initialised, turns the call into a no-op. For 600 MHz the loop count is 600 / 7 =
  // 85.
  if (!dc || !dc->res_pool) return;
  dmcu* d = dc->res_pool->dmcu;
  if (d && d->funcs && d->funcs->is_dmcu_initialized && d->funcs->is_dmcu_initialized(d) && d->funcs->psr_wait_loop)
    d->funcs->psr_wait_loop(d, static_cast<unsigned int>(dispclk_mhz / 7));
}

}  // namespace orv

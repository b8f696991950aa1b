// The DCN 3.0 clock manager.  Clocks are hard minimums asked of the SMU
// over the DCN 3.0 display mailbox; the DENTIST and the DPP DTOs follow
// with the DCN 2.0 steps.  Withdrawn p-state support pins the memory clock
// at its highest level; regained support sends the remembered memory
// clock again.  The SMU is probed at every hardware initialisation; while
// it is absent every SMU-facing operation does nothing.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn30/dcn30_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/clk_mgr_apu.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace r = regs::clk;
namespace msg = regs::clk::dcn30_msg;
namespace clkid = regs::clk::dcn30_clk;

namespace {

// CLK3_CLK_PLL_REQ is not named here and keeps its default. While it is zero,
// dcn30_get_vco_frequency_from_reg returns 0 and the constructor falls back to
// DCN3_DEFAULT_VCO_KHZ.
constexpr clk_mgr_registers dcn3_regs = {
    .DENTIST_DISPCLK_CNTL = r::mmDENTIST_DISPCLK_CNTL,
    .MP1_SMN_C2PMSG_91 = r::mmDCN30_SMU_RESP,
    .MP1_SMN_C2PMSG_83 = r::mmDCN30_SMU_ARG,
    .MP1_SMN_C2PMSG_67 = r::mmDCN30_SMU_MSG,
};
// The DCN 2.0 DENTIST fields; no PLL fields.
constexpr clk_mgr_shift dcn3_shift = {
    .DENTIST_DISPCLK_WDIVIDER = r::DENTIST_DISPCLK_WDIVIDER_SHIFT,
    .DENTIST_DISPCLK_CHG_DONE = r::DENTIST_DISPCLK_CHG_DONE_SHIFT,
    .DENTIST_DPPCLK_WDIVIDER = r::DENTIST_DPPCLK_WDIVIDER_SHIFT,
    .DENTIST_DPPCLK_CHG_DONE = r::DENTIST_DPPCLK_CHG_DONE_SHIFT,
};
// The FbMult masks are not named either. dcn30_get_vco_frequency_from_reg tests FbMult_int for
// zero, so enabling the register read takes the PLL register, its shifts and its masks together.
constexpr clk_mgr_mask dcn3_mask = {
    .DENTIST_DISPCLK_WDIVIDER = r::DENTIST_DISPCLK_WDIVIDER_MASK,
    .DENTIST_DISPCLK_CHG_DONE = r::DENTIST_DISPCLK_CHG_DONE_MASK,
    .DENTIST_DPPCLK_WDIVIDER = r::DENTIST_DPPCLK_WDIVIDER_MASK,
    .DENTIST_DPPCLK_CHG_DONE = r::DENTIST_DPPCLK_CHG_DONE_MASK,
};

// dcn3_init_clocks calls get_memclk_states_from_smu through this table, not directly, so a
// replaced or null entry changes what initialisation does. On an FPGA environment the constructor
// swaps the whole table.
constexpr clk_mgr_funcs dcn3_funcs = {
    .update_clocks = dcn3_update_clocks,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = dcn3_init_clocks,
    .enable_pme_wa = dcn3_enable_pme_wa,
    .are_clock_states_equal = dcn3_are_clock_states_equal,
    .notify_wm_ranges = dcn3_notify_wm_ranges,
    .notify_link_rate_change = dcn30_notify_link_rate_change,
    .set_hard_min_memclk = dcn3_set_hard_min_memclk,
    .set_hard_max_memclk = dcn3_set_hard_max_memclk,
    .get_memclk_states_from_smu = dcn3_get_memclk_states_from_smu,
    .is_smu_present = dcn3_is_smu_present,
};

constexpr int DCN3_DEFAULT_VCO_KHZ = 3650000;
// dcn3_notify_wm_ranges clears and fills a whole dcn30_watermarks in a buffer of this size, so the
// structure must never outgrow it.
constexpr u32 DCN3_WM_RANGE_BYTES = 128;
// The largest u16, used as the open upper end of a watermark clock range.
constexpr u16 WM_RANGE_MAX_MHZ = 0xFFFF;

// The clock id goes in the upper half and a frequency or level in the lower: id 1 with 500 MHz
// gives 0x101F4. The low part must fit 16 bits or it would alter the id, so callers mask it, pass
// a u8 or pass 0.
u32 clk_arg(u32 clk_id, u32 low) { return clk_id << 16 | low; }

// The highest clock row, where p-state blocking pins the memory clock.
const clk_limit_table_entry& top_row(const clk_bw_params* bw) {
  // The count is clamped at both ends: 0 entries selects row 0 instead of index -1, 4 entries
  // select row 3, and a count above MAX_NUM_DPM_LVL selects the last row of the table.
  const u32 n = bw->clk_table.num_entries;
  return bw->clk_table.entries[n == 0 ? 0 : (n > MAX_NUM_DPM_LVL ? MAX_NUM_DPM_LVL : n) - 1];
}

}  // namespace

// --- SMU interface --------------------------------------------------------------------

u32 dcn30_smu_wait_for_response(clk_mgr_internal* clk_mgr) {
  return clk_mgr_smu_wait_for_response(clk_mgr, "dcn30_smu_wait_for_response");
}

// One transaction is wait, post, wait, read. The result is true only for SMU_RESULT_OK; on any
// other outcome param_out is left untouched, which is why the wrappers start their response at 0.
// A null param_out means the caller does not need the reply.
bool dcn30_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param_in, u32* param_out) {
  static constexpr const char* kName = "dcn30_smu_send_msg_with_param";
  // Let the previous transaction finish; its outcome was its caller's.
  dcn30_smu_wait_for_response(clk_mgr);
  clk_mgr_smu_post(clk_mgr, msg_id, param_in, kName);
  if (dcn30_smu_wait_for_response(clk_mgr) != r::SMU_RESULT_OK) return false;
  // The reply shares the mailbox with later messages, so it is read here, before another post can
  // overwrite it.
  if (param_out) *param_out = clk_mgr_smu_read_param(clk_mgr, kName);
  return true;
}

// A working SMU answers the input plus one: 5 must come back as 6. The sum is 32-bit, so
// 0xFFFFFFFF expects 0, and the success test in front keeps a failed message from matching that.
bool dcn30_smu_test_message(clk_mgr_internal* clk_mgr, u32 input) {
  u32 response = 0;
  return dcn30_smu_send_msg_with_param(clk_mgr, msg::TestMessage, input, &response) && response == input + 1;
}

// On failure the version variable keeps whatever the caller put there. dcn3_init_clocks uses the
// boolean as its test for the SMU being present.
bool dcn30_smu_get_smu_version(clk_mgr_internal* clk_mgr, u32* version) {
  return dcn30_smu_send_msg_with_param(clk_mgr, msg::GetSmuVersion, 0, version);
}

// A message that fails counts as a mismatch, so false does not tell the two cases apart.
bool dcn30_smu_check_driver_if_version(clk_mgr_internal* clk_mgr) {
  u32 response = 0;
  return dcn30_smu_send_msg_with_param(clk_mgr, msg::GetDriverIfVersion, 0, &response) &&
         response == r::DCN30_SMU_DRIVER_IF_VERSION;
}

bool dcn30_smu_check_msg_header_version(clk_mgr_internal* clk_mgr) {
  u32 response = 0;
  return dcn30_smu_send_msg_with_param(clk_mgr, msg::GetMsgHeaderVersion, 0, &response) &&
         response == r::DCN30_SMU_MSG_HEADER_VERSION;
}

// The SMU takes the table address in two halves. Both must be sent before either table transfer,
// because the transfer messages carry only a table id.
void dcn30_smu_set_dram_addr_high(clk_mgr_internal* clk_mgr, u32 addr_high) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::SetDalDramAddrHigh, addr_high, nullptr);
}

void dcn30_smu_set_dram_addr_low(clk_mgr_internal* clk_mgr, u32 addr_low) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::SetDalDramAddrLow, addr_low, nullptr);
}

void dcn30_smu_transfer_smu2dram(clk_mgr_internal* clk_mgr, u32 table_id) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::TransferTableSmu2Dram, table_id, nullptr);
}

void dcn30_smu_transfer_wm_table_dram_2_smu(clk_mgr_internal* clk_mgr) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::TransferTableDram2Smu, r::DCN30_SMU_TABLE_WATERMARKS, nullptr);
}

// Returns the SMU's reply, or 0 when the message failed. The mask protects the clock id from an
// oversized frequency, but the frequency itself is then truncated: 65536 MHz would be sent as 0.
u32 dcn30_smu_set_hard_min_by_freq(clk_mgr_internal* clk_mgr, u32 clk_id, u32 freq_mhz) {
  u32 response = 0;
  if (!dcn30_smu_send_msg_with_param(clk_mgr, msg::SetHardMinByFreq, clk_arg(clk_id, freq_mhz & 0xFFFF), &response))
    return 0;
  return response;
}

// Packs its argument and reports failure like the hard minimum, but sets the upper bound of the
// clock.
u32 dcn30_smu_set_hard_max_by_freq(clk_mgr_internal* clk_mgr, u32 clk_id, u32 freq_mhz) {
  u32 response = 0;
  if (!dcn30_smu_send_msg_with_param(clk_mgr, msg::SetHardMaxByFreq, clk_arg(clk_id, freq_mhz & 0xFFFF), &response))
    return 0;
  return response;
}

// Returns the frequency of one level, or 0 on failure. With DCN30_SMU_LEVEL_COUNT_INDEX as the
// level, the reply describes the number of levels instead, as dcn3_init_single_clock uses it.
u32 dcn30_smu_get_dpm_freq_by_index(clk_mgr_internal* clk_mgr, u32 clk_id, u8 dpm_level) {
  u32 response = 0;
  if (!dcn30_smu_send_msg_with_param(clk_mgr, msg::GetDpmFreqByIndex, clk_arg(clk_id, dpm_level), &response))
    return 0;
  return response;
}

u32 dcn30_smu_get_dc_mode_max_dpm_freq(clk_mgr_internal* clk_mgr, u32 clk_id) {
  u32 response = 0;
  if (!dcn30_smu_send_msg_with_param(clk_mgr, msg::GetDcModeMaxDpmFreq, clk_arg(clk_id, 0), &response)) return 0;
  return response;
}

// The argument is the plain frequency in MHz. The message names its clock, so no clock id is
// packed.
void dcn30_smu_set_min_deep_sleep_dcef_clk(clk_mgr_internal* clk_mgr, u32 freq_mhz) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::SetMinDeepSleepDcefclk, freq_mhz, nullptr);
}

void dcn30_smu_set_num_of_displays(clk_mgr_internal* clk_mgr, u32 num_displays) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::NumOfDisplays, num_displays, nullptr);
}

void dcn30_smu_set_display_refresh_from_mall(clk_mgr_internal* clk_mgr, bool enable, u8 cache_timer_delay,
                                             u8 cache_timer_scale) {
  // Bit 0 is the enable, bits 1 to 6 the delay and bits 7 to 14 the scale. Enabled with delay 5
  // and scale 2 gives 1 | 10 | 256 = 0x10B. The delay keeps six bits, so 64 would become 0;
  // without the mask it would run into the scale.
  const u32 param = (enable ? 1u : 0u) | (static_cast<u32>(cache_timer_delay & 0x3F) << 1) |
                    (static_cast<u32>(cache_timer_scale) << 7);
  dcn30_smu_send_msg_with_param(clk_mgr, msg::SetDisplayRefreshFromMall, param, nullptr);
}

void dcn30_smu_set_external_client_df_cstate_allow(clk_mgr_internal* clk_mgr, bool allow) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::SetExternalClientDfCstateAllow, allow ? 1 : 0, nullptr);
}

void dcn30_smu_set_pme_workaround(clk_mgr_internal* clk_mgr) {
  dcn30_smu_send_msg_with_param(clk_mgr, msg::BacoAudioD3PME, 0, nullptr);
}

// The VCO frequency is the feedback multiplier times the reference clock, with the fraction
// counted in 1/65536. An integer part of 36 and a fraction of 32768 make 36.5, and with a 100000
// kHz reference the result is 3650000 kHz.
int dcn30_get_vco_frequency_from_reg(clk_mgr_internal* clk_mgr) {
  const u32 pll_req_reg = clk_mgr->regs->CLK3_CLK_PLL_REQ;
  // Returning 0 tells the constructor to use its default, and avoids reading register offset 0 on
  // a table without PLL fields.
  if (pll_req_reg == 0 || clk_mgr->clk_mgr_mask->FbMult_int == 0) return 0;
  u32 fb_int = 0, fb_frac = 0;
  generic_reg_get2(clk_mgr->base.ctx, pll_req_reg, clk_mgr->clk_mgr_shift->FbMult_int, clk_mgr->clk_mgr_mask->FbMult_int,
                   &fb_int, clk_mgr->clk_mgr_shift->FbMult_frac, clk_mgr->clk_mgr_mask->FbMult_frac, &fb_frac);
  fixed31_32 pll_req = dc_fixpt_from_int(static_cast<int>(fb_int));
  pll_req = dc_fixpt_add(pll_req, dc_fixpt_from_fraction(fb_frac, 65536));
  return dc_fixpt_floor(dc_fixpt_mul_int(pll_req, static_cast<int>(clk_mgr->dfs_ref_freq_khz)));
}

// --- Construction -------------------------------------------------------------------

void dcn3_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs*, dccg* dccg) {
  // The context, register tables and dfs_ref_freq_khz are set before the VCO is read further down,
  // since dcn30_get_vco_frequency_from_reg uses all of them.
  clk_mgr->base.ctx = ctx;
  clk_mgr->base.funcs = &dcn3_funcs;
  clk_mgr->regs = &dcn3_regs;
  clk_mgr->clk_mgr_shift = &dcn3_shift;
  clk_mgr->clk_mgr_mask = &dcn3_mask;
  clk_mgr->dccg = dccg;
  clk_mgr->dfs_bypass_disp_clk = 0;
  clk_mgr->dprefclk_ss_percentage = 0;
  clk_mgr->dprefclk_ss_divider = 1000;
  clk_mgr->ss_on_dprefclk = false;
  clk_mgr->dfs_ref_freq_khz = 100000;
  clk_mgr->base.dprefclk_khz = 730000;

  if (clk_mgr_is_fpga_env(ctx)) {
    // Replaces the function table assigned above. The VCO is taken from the constant here, with no
    // register read.
    clk_mgr->base.funcs = &clk_mgr_dcn3x_fpga_funcs;
    clk_mgr->base.dentist_vco_freq_khz = DCN3_DEFAULT_VCO_KHZ;
  } else {
    clk_mgr->base.dentist_vco_freq_khz = dcn30_get_vco_frequency_from_reg(clk_mgr);
    if (clk_mgr->base.dentist_vco_freq_khz == 0) clk_mgr->base.dentist_vco_freq_khz = DCN3_DEFAULT_VCO_KHZ;
  }
  clk_mgr->dfs_bypass_enabled = false;
  // Stays false until dcn3_init_clocks has had an answer from the SMU, so the operations guarded
  // by it do nothing before then.
  clk_mgr->smu_present = false;
  dce_clock_read_ss_info(clk_mgr);

  // Zeroed, so every watermark row starts invalid and the clock table empty. If the allocation
  // fails, dcn3_init_clocks returns before setting smu_present, and that flag in turn keeps the
  // other operations from using the null pointer.
  clk_mgr->base.bw_params = static_cast<clk_bw_params*>(kzalloc(sizeof(clk_bw_params), GFP_KERNEL));
  // Owned by the manager until dcn3_clk_mgr_destroy. A failed allocation is tolerated:
  // dcn3_notify_wm_ranges checks the pointer and sends nothing.
  clk_mgr->wm_range_table = clk_mgr_gpu_mem_alloc(clk_mgr, DC_MEM_ALLOC_TYPE_GART, DCN3_WM_RANGE_BYTES,
                                                  &clk_mgr->wm_range_table_addr);
}

// Releases the two allocations of the constructor, not the manager itself. Both pointers are
// cleared, so a second call finds nothing to free.
void dcn3_clk_mgr_destroy(clk_mgr_internal* clk_mgr) {
  kfree(clk_mgr->base.bw_params);
  clk_mgr->base.bw_params = nullptr;
  if (clk_mgr->wm_range_table) clk_mgr_gpu_mem_free(clk_mgr, DC_MEM_ALLOC_TYPE_GART, clk_mgr->wm_range_table);
  clk_mgr->wm_range_table = nullptr;
}

// --- Clock table and watermarks ----------------------------------------------------

void dcn3_init_single_clock(clk_mgr_internal* clk_mgr, u32 clk_id, u32 clk_limit_table_entry::*field,
                            u32* num_levels) {
  clk_limit_table_entry* rows = clk_mgr->base.bw_params->clk_table.entries;
  // The member pointer selects which column of the clock table is filled, so each clock writes its
  // own field and leaves the others alone. A failed query gives 0, hence a count of 0 and an
  // unchanged column.
  const u32 reply = dcn30_smu_get_dpm_freq_by_index(clk_mgr, clk_id, r::DCN30_SMU_LEVEL_COUNT_INDEX);
  // A fine-grained clock has a minimum and a maximum level.
  u32 count = reply & r::DCN30_SMU_FINE_GRAINED ? 2 : reply & 0xFF;
  // The SMU's count is bounded by the clock rows the table has.
  if (count > MAX_NUM_DPM_LVL) count = MAX_NUM_DPM_LVL;
  *num_levels = count;
  // A fine-grained clock gets its minimum in row 0 and its maximum in row 1. Rows from the count
  // upward keep their earlier contents, and a level whose query fails is stored as 0.
  for (u32 i = 0; i < count; i++)
    rows[i].*field = dcn30_smu_get_dpm_freq_by_index(clk_mgr, clk_id, static_cast<u8>(i)) & 0xFFFF;
}

// Works in double, so the caller must hold the dc_fpu_begin section, as dcn3_init_clocks does.
void dcn3_build_wm_range_table(clk_mgr_internal* clk_mgr) {
  clk_bw_params* bw = clk_mgr->base.bw_params;
  // Without a bounding box the latencies taken from it become 0, while the clock ranges are still
  // filled in.
  const dml_soc_bounding_box* soc = clk_mgr->dml_soc;
  const double pstate_latency_us = soc ? soc->dram_clock_change_latency_us : 0;
  const double sr_exit_time_us = soc ? soc->sr_exit_time_us : 0;
  const double sr_enter_plus_exit_time_us = soc ? soc->sr_enter_plus_exit_time_us : 0;
  const double dummy_pstate_latency_us = soc ? soc->dummy_pstate_latency_us : 0;
  // Needs the memory-clock levels already read, so dcn3_init_clocks fetches them before building
  // this table.
  const u16 min_uclk = static_cast<u16>(bw->clk_table.entries[0].memclk_mhz);

  // Row A: the normal clock-range row.
  dcn3_wm_range_entry* rows = bw->dcn3_wm_table;
  // The range covers every DCFCLK and every memory clock from the lowest level up. Only the ranges
  // and wm_type reach the SMU through dcn3_notify_wm_ranges; the latencies stay in the driver's
  // table.
  rows[0] = {.valid = true, .wm_type = 0, .min_dcfclk = 0, .max_dcfclk = WM_RANGE_MAX_MHZ, .min_uclk = min_uclk,
             .max_uclk = WM_RANGE_MAX_MHZ, .pstate_latency_us = pstate_latency_us, .sr_exit_time_us = sr_exit_time_us,
             .sr_enter_plus_exit_time_us = sr_enter_plus_exit_time_us};
  // Row B stays unused.  Row C: the dummy p-state row.
  rows[2] = rows[0];
  // Copied from row A, so only the type and the p-state latency differ.
  rows[2].wm_type = 1;
  rows[2].pstate_latency_us = dummy_pstate_latency_us;
  // Row D: self-refresh from the MALL.
  rows[3] = rows[0];
  // The fixed exit and enter-plus-exit times of 2 and 4 microseconds replace those of the bounding
  // box. The p-state latency is still row A's.
  rows[3].wm_type = 2;
  rows[3].sr_exit_time_us = 2.0;
  rows[3].sr_enter_plus_exit_time_us = 4.0;
}

void dcn3_init_clocks(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  // A zero dispclk_khz is also the signal by which the next dcn3_update_clocks knows to read the
  // running clocks and force a reset.
  memset(&clk_mgr_base->clks, 0, sizeof(clk_mgr_base->clks));
  // Current and previous support both start true, so the first update does not mistake the initial
  // state for regained support and resend the memory clock.
  clk_mgr_base->clks.p_state_change_support = true;
  clk_mgr_base->clks.prev_p_state_change_support = true;
  // Cleared before the early returns below, so a repeated initialisation that finds no SMU does
  // not keep an old true.
  clk_mgr->smu_present = false;

  if (!clk_mgr_base->bw_params || clk_mgr_base->force_smu_not_present) return;
  u32 version = 0;
  // The version query doubles as the presence probe: no valid answer leaves smu_present false and
  // the clock table unread.
  if (!dcn30_smu_get_smu_version(clk_mgr, &version)) return;
  clk_mgr->smu_ver = static_cast<int>(version);
  clk_mgr->smu_present = true;

  // The interface checks are informative only.
  dcn30_smu_check_driver_if_version(clk_mgr);
  dcn30_smu_check_msg_header_version(clk_mgr);

  // The counts of these clocks are dropped. Only the memory clock's count, set in
  // dcn3_get_memclk_states_from_smu, becomes num_entries.
  u32 num_levels = 0;
  dcn3_init_single_clock(clk_mgr, clkid::DCEFCLK, &clk_limit_table_entry::dcfclk_mhz, &num_levels);
  dcn3_init_single_clock(clk_mgr, clkid::DTBCLK, &clk_limit_table_entry::dtbclk_mhz, &num_levels);
  dcn3_init_single_clock(clk_mgr, clkid::SOCCLK, &clk_limit_table_entry::socclk_mhz, &num_levels);
  dcn3_init_single_clock(clk_mgr, clkid::DISPCLK, &clk_limit_table_entry::dispclk_mhz, &num_levels);
  // The DPP clock is known to the SMU as PIXCLK; dcn3_update_clocks sends its DPP minimum under
  // the same id.
  dcn3_init_single_clock(clk_mgr, clkid::PIXCLK, &clk_limit_table_entry::dppclk_mhz, &num_levels);
  dcn3_init_single_clock(clk_mgr, clkid::PHYCLK, &clk_limit_table_entry::phyclk_mhz, &num_levels);

  // Must come after smu_present is set, which the callee checks, and before the watermark table,
  // which takes its lowest memory clock from row 0.
  if (clk_mgr_base->funcs->get_memclk_states_from_smu) clk_mgr_base->funcs->get_memclk_states_from_smu(clk_mgr_base);

  // Opened only now because the memory-clock step above has its own floating-point section, and
  // the mailbox waits stay outside this one.
  dc_fpu_begin("dcn3_init_clocks", __LINE__);
  dcn3_build_wm_range_table(clk_mgr);
  dc_fpu_end("dcn3_init_clocks", __LINE__);
}

void dcn3_get_memclk_states_from_smu(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (!clk_mgr->smu_present) return;
  u32 num_levels = 0;
  // This count decides num_entries and with it the row top_row picks, so it sets the level at
  // which the memory clock is pinned.
  dcn3_init_single_clock(clk_mgr, clkid::UCLK, &clk_limit_table_entry::memclk_mhz, &num_levels);
  // At least one row, even when the SMU gave no memory-clock level.
  clk_mgr_base->bw_params->clk_table.num_entries = num_levels ? num_levels : 1;

  dc* dc = clk_mgr_base->ctx->dc;
  // The hook is optional. When present it gets the freshly read levels, and the call is wrapped in
  // a floating-point section.
  if (dc->res_pool && dc->res_pool->funcs && dc->res_pool->funcs->update_bw_bounding_box) {
    dc_fpu_begin("dcn3_get_memclk_states_from_smu", __LINE__);
    dc->res_pool->funcs->update_bw_bounding_box(dc, clk_mgr_base->bw_params);
    dc_fpu_end("dcn3_get_memclk_states_from_smu", __LINE__);
  }
}

void dcn3_notify_wm_ranges(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (!clk_mgr->smu_present || !clk_mgr->wm_range_table) return;
  auto* table = static_cast<dcn30_watermarks*>(clk_mgr->wm_range_table);
  // Invalid rows are skipped below, so clearing first makes them zero instead of leaving data from
  // an earlier call.
  memset(table, 0, sizeof(*table));
  const dcn3_wm_range_entry* rows = clk_mgr_base->bw_params->dcn3_wm_table;
  for (int i = 0; i < WM_SET_COUNT; i++) {
    if (!rows[i].valid) continue;
    // Rows keep their index instead of being packed together, so row 2 stays in slot 2 with
    // wm_setting 2 even though row 1 is skipped.
    dcn30_wm_range_row& out = table->dcef_rows[i];
    out.min_clk = rows[i].min_dcfclk;
    out.max_clk = rows[i].max_dcfclk;
    out.min_uclk = rows[i].min_uclk;
    out.max_uclk = rows[i].max_uclk;
    out.wm_setting = static_cast<u8>(i);
    out.flags = rows[i].wm_type;
  }
  // The address must be in place before the transfer message makes the SMU fetch the table.
  // 0x123456789 is sent as 0x1 and then 0x23456789.
  dcn30_smu_set_dram_addr_high(clk_mgr, static_cast<u32>(clk_mgr->wm_range_table_addr >> 32));
  dcn30_smu_set_dram_addr_low(clk_mgr, static_cast<u32>(clk_mgr->wm_range_table_addr));
  dcn30_smu_transfer_wm_table_dram_2_smu(clk_mgr);
}

// --- Clock updates ------------------------------------------------------------------

void dcn3_update_clocks(clk_mgr* clk_mgr_base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = clk_mgr_base->clks;
  dc* dc = clk_mgr_base->ctx->dc;
  const clk_bw_params* bw = clk_mgr_base->bw_params;
  bool update_dppclk = false, update_dispclk = false, update_uclk = false, dpp_clock_lowered = false;
  bool force_reset = false;

  if (dc->work_arounds.skip_clock_update || !clk_mgr->smu_present) return;

  if (cur.dispclk_khz == 0 || (dc->debug.force_clock_mode & 0x1)) {
    // After boot or resume the cache knows nothing: read what runs.
    force_reset = true;
    dcn2_read_clocks_from_hw_dentist(clk_mgr_base);
  }

  const int display_count = clk_mgr_helper_get_active_display_cnt(dc, context);
  // A count of zero is sent only when lowering is safe, and a non-zero count only when it is not.
  // With two displays, the raising pass sends 2 and the lowering pass sends nothing; with none,
  // only the lowering pass sends 0.
  if ((display_count == 0) == safe_to_lower) dcn30_smu_set_num_of_displays(clk_mgr, static_cast<u32>(display_count));

  if (dc->debug.force_min_dcfclk_mhz > 0) {
    const int forced = static_cast<int>(dc->debug.force_min_dcfclk_mhz * 1000);
    // This writes into the caller's context, so the raised value also stays there after the
    // update.
    if (new_clocks->dcfclk_khz < forced) new_clocks->dcfclk_khz = forced;
  }

  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) {
    cur.dcfclk_khz = new_clocks->dcfclk_khz;
    // The cache keeps kHz while the SMU takes MHz, rounded up so the granted minimum is not below
    // the request: 506500 kHz is sent as 507.
    dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::DCEFCLK, static_cast<u32>(khz_to_mhz_ceil(cur.dcfclk_khz)));
  }
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz)) {
    cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
    dcn30_smu_set_min_deep_sleep_dcef_clk(clk_mgr, static_cast<u32>(khz_to_mhz_ceil(cur.dcfclk_deep_sleep_khz)));
  }
  // Only the cache is updated; no SMU message is sent for this clock here.
  if (should_set_clock(safe_to_lower, new_clocks->socclk_khz, cur.socclk_khz)) cur.socclk_khz = new_clocks->socclk_khz;

  // Saved before the support flag can change, so the memory-clock step below can tell regained
  // support from support that was there all along.
  cur.prev_p_state_change_support = cur.p_state_change_support;
  // With no active plane, p-state switching counts as supported whatever the context says.
  const bool p_state_change_support =
      new_clocks->p_state_change_support || clk_mgr_helper_get_active_plane_cnt(dc, context) == 0;
  if (should_update_pstate_support(safe_to_lower, p_state_change_support, cur.p_state_change_support)) {
    cur.p_state_change_support = p_state_change_support;
    // Blocking p-state switches: pin the memory clock at its top.
    if (!p_state_change_support) dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::UCLK, top_row(bw).memclk_mhz);
  }

  // Remembered even while p-state switching is blocked.
  if (should_set_clock(safe_to_lower, new_clocks->dramclk_khz, cur.dramclk_khz)) {
    cur.dramclk_khz = new_clocks->dramclk_khz;
    update_uclk = true;
  }
  // Sent when the remembered clock changed or when support has just returned. If 800000 kHz was
  // stored while blocked, nothing goes out then; once support returns, the previous flag is still
  // false and 800 MHz replaces the pinned top level even without a new change.
  if (cur.p_state_change_support && (update_uclk || !cur.prev_p_state_change_support))
    dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::UCLK, static_cast<u32>(khz_to_mhz_ceil(cur.dramclk_khz)));

  if (should_set_clock(safe_to_lower, new_clocks->dppclk_khz, cur.dppclk_khz)) {
    // Must be compared before the cache is overwritten on the next line, or a lowering could no
    // longer be detected.
    if (cur.dppclk_khz > new_clocks->dppclk_khz) dpp_clock_lowered = true;
    cur.dppclk_khz = new_clocks->dppclk_khz;
    dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::PIXCLK, static_cast<u32>(khz_to_mhz_ceil(cur.dppclk_khz)));
    update_dppclk = true;
  }
  if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz)) {
    cur.dispclk_khz = new_clocks->dispclk_khz;
    dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::DISPCLK, static_cast<u32>(khz_to_mhz_ceil(cur.dispclk_khz)));
    update_dispclk = true;
  }

  // The hard minimums have been requested and the cache holds the new clocks by now; the flags
  // tell the shared step which dividers changed. force_reset is true only after the DENTIST was
  // read back above.
  dcn20_update_clocks_program(clk_mgr, context, safe_to_lower, force_reset, dpp_clock_lowered, update_dppclk,
                              update_dispclk);
}

// --- Other operations ---------------------------------------------------------------

void dcn3_set_hard_min_memclk(clk_mgr* clk_mgr_base, bool current_mode) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (!clk_mgr->smu_present) return;
  const clk_bw_params* bw = clk_mgr_base->bw_params;
  u32 mhz;
  // For the current mode this repeats what dcn3_update_clocks would hold: the remembered clock
  // while p-state switching is supported, the top level while it is blocked. Otherwise the lowest
  // level is requested.
  if (current_mode)
    mhz = clk_mgr_base->clks.p_state_change_support ? static_cast<u32>(khz_to_mhz_ceil(clk_mgr_base->clks.dramclk_khz))
                                                    : top_row(bw).memclk_mhz;
  else
    mhz = bw->clk_table.entries[0].memclk_mhz;
  dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::UCLK, mhz);
}

void dcn3_set_hard_max_memclk(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (!clk_mgr->smu_present) return;
  // Capping at the highest level leaves the whole range of the clock table open.
  dcn30_smu_set_hard_max_by_freq(clk_mgr, clkid::UCLK, top_row(clk_mgr_base->bw_params).memclk_mhz);
}

void dcn3_enable_pme_wa(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (!clk_mgr->smu_present) return;
  dcn30_smu_set_pme_workaround(clk_mgr);
}

bool dcn3_is_smu_present(clk_mgr* clk_mgr_base) { return TO_CLK_MGR_INTERNAL(clk_mgr_base)->smu_present; }

// socclk_khz, phyclk_khz and prev_p_state_change_support are not compared, so states that differ
// only there count as equal.
bool dcn3_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b) {
  return a->dispclk_khz == b->dispclk_khz && a->dppclk_khz == b->dppclk_khz && a->dcfclk_khz == b->dcfclk_khz &&
         a->dcfclk_deep_sleep_khz == b->dcfclk_deep_sleep_khz && a->dramclk_khz == b->dramclk_khz &&
         a->p_state_change_support == b->p_state_change_support;
}

void dcn30_notify_link_rate_change(clk_mgr* clk_mgr_base, dc_link* link) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (!clk_mgr->smu_present) return;
  // The table holds one entry per link of the Display Core.
  if (link->link_index >= MAX_LINKS_CLK) return;
  // A DisplayPort link rate counts in steps of 0.27 Gbps per lane, and its symbol clock is a tenth
  // of that, 27000 kHz per step. Rate 20 gives 540000 kHz. A rate of 0 withdraws the link's
  // request.
  clk_mgr->cur_phyclk_req_table[link->link_index] = link->cur_link_settings.link_rate * 27000u;
  // Never below the lowest PHY clock level.
  unsigned int max_phyclk_req = clk_mgr_base->bw_params->clk_table.entries[0].phyclk_mhz * 1000;
  for (unsigned int req : clk_mgr->cur_phyclk_req_table)
    if (req > max_phyclk_req) max_phyclk_req = req;
  // Compared for inequality, so the clock also drops once the most demanding link slows down, and
  // an unchanged maximum sends no message.
  if (static_cast<int>(max_phyclk_req) != clk_mgr_base->clks.phyclk_khz) {
    clk_mgr_base->clks.phyclk_khz = static_cast<int>(max_phyclk_req);
    dcn30_smu_set_hard_min_by_freq(clk_mgr, clkid::PHYCLK,
                                   static_cast<u32>(khz_to_mhz_ceil(clk_mgr_base->clks.phyclk_khz)));
  }
}

}  // namespace orv

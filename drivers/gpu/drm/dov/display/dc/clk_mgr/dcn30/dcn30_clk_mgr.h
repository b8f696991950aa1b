// The DCN 3.0 clock manager and its SMU interface: every clock is asked of
// the SMU as a hard minimum over a display mailbox of its own, the DPM
// levels of the display clocks come from the SMU into the bandwidth
// parameters, the DENTIST and DPP DTOs are programmed with the DCN 2.0
// steps, and the watermark ranges reach the SMU through GPU memory.
// Nothing SMU-related happens when the SMU did not answer at
// initialisation.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

void dcn3_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg);
void dcn3_clk_mgr_destroy(clk_mgr_internal* clk_mgr);

// --- SMU interface --------------------------------------------------------------------
// One transaction after the previous one finished; true when the SMU
// answered OK, with its reply in `reply` when given.  Every wait is
// bounded (two seconds).
bool dcn30_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param_in, u32* param_out);
u32 dcn30_smu_wait_for_response(clk_mgr_internal* clk_mgr);

bool dcn30_smu_test_message(clk_mgr_internal* clk_mgr, u32 input);
bool dcn30_smu_get_smu_version(clk_mgr_internal* clk_mgr, u32* version);
bool dcn30_smu_check_driver_if_version(clk_mgr_internal* clk_mgr);
bool dcn30_smu_check_msg_header_version(clk_mgr_internal* clk_mgr);
void dcn30_smu_set_dram_addr_high(clk_mgr_internal* clk_mgr, u32 addr_high);
void dcn30_smu_set_dram_addr_low(clk_mgr_internal* clk_mgr, u32 addr_low);
void dcn30_smu_transfer_smu2dram(clk_mgr_internal* clk_mgr, u32 table_id);
void dcn30_smu_transfer_wm_table_dram_2_smu(clk_mgr_internal* clk_mgr);
// The frequency the SMU granted (MHz), 0 when the message failed.
u32 dcn30_smu_set_hard_min_by_freq(clk_mgr_internal* clk_mgr, u32 clk_id, u32 freq_mhz);
u32 dcn30_smu_set_hard_max_by_freq(clk_mgr_internal* clk_mgr, u32 clk_id, u32 freq_mhz);
// A level's frequency, or with index 0xFF the level count (bit 31: fine
// grained); 0 when the message failed.
u32 dcn30_smu_get_dpm_freq_by_index(clk_mgr_internal* clk_mgr, u32 clk_id, u8 dpm_level);
u32 dcn30_smu_get_dc_mode_max_dpm_freq(clk_mgr_internal* clk_mgr, u32 clk_id);
void dcn30_smu_set_min_deep_sleep_dcef_clk(clk_mgr_internal* clk_mgr, u32 freq_mhz);
void dcn30_smu_set_num_of_displays(clk_mgr_internal* clk_mgr, u32 num_displays);
void dcn30_smu_set_display_refresh_from_mall(clk_mgr_internal* clk_mgr, bool enable, u8 cache_timer_delay,
                                             u8 cache_timer_scale);
void dcn30_smu_set_external_client_df_cstate_allow(clk_mgr_internal* clk_mgr, bool allow);
void dcn30_smu_set_pme_workaround(clk_mgr_internal* clk_mgr);

// 0: this generation's register table names no PLL, so the caller keeps
// its default.
int dcn30_get_vco_frequency_from_reg(clk_mgr_internal* clk_mgr);

// --- Operations -----------------------------------------------------------------------
void dcn3_update_clocks(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void dcn3_init_clocks(clk_mgr* clk_mgr);
void dcn3_enable_pme_wa(clk_mgr* clk_mgr);
bool dcn3_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b);
void dcn3_notify_wm_ranges(clk_mgr* clk_mgr);
void dcn30_notify_link_rate_change(clk_mgr* clk_mgr, dc_link* link);
void dcn3_set_hard_min_memclk(clk_mgr* clk_mgr, bool current_mode);
void dcn3_set_hard_max_memclk(clk_mgr* clk_mgr);
void dcn3_get_memclk_states_from_smu(clk_mgr* clk_mgr);
bool dcn3_is_smu_present(clk_mgr* clk_mgr);

// The DPM levels of one clock into a field of the clock rows; the level
// count (at most the table's 8 rows) goes to `num_levels`.
void dcn3_init_single_clock(clk_mgr_internal* clk_mgr, u32 clk_id, u32 clk_limit_table_entry::*field,
                            u32* num_levels);
// Floating point: inside a DC FPU section.
void dcn3_build_wm_range_table(clk_mgr_internal* clk_mgr);

// The watermark range table the SMU reads (128 bytes): a SoC-clock and a
// DCEF-clock domain of 4 rows each, then padding.
struct dcn30_wm_range_row {
  u16 min_clk, max_clk;
  u16 min_uclk, max_uclk;
  u8 wm_setting;
  u8 flags;
  u8 padding[2];
};
static_assert(sizeof(dcn30_wm_range_row) == 12);
struct dcn30_watermarks {
  dcn30_wm_range_row soc_rows[WM_SET_COUNT];
  dcn30_wm_range_row dcef_rows[WM_SET_COUNT];
  u8 padding[32];
};
static_assert(sizeof(dcn30_watermarks) == 128);
static_assert(offsetof(dcn30_watermarks, dcef_rows) == 48);

}  // namespace orv

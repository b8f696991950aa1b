// The clock manager: the display clocks of one display-engine generation,
// as the rest of the Display Core sees them.  The Display Core object
// creates one with `dc_clk_mgr_create` and reaches it through its
// operations table; clocks are in kHz unless a field says otherwise.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_state;
struct dc_link;
struct dccg;
struct clk_mgr;
struct dc_clock_config;
enum dc_clock_type : u32;

// Power state of the display engine (DCN 2.1 and later).
enum dcn_pwr_state : int {
  DCN_PWR_STATE_UNKNOWN = -1,
  DCN_PWR_STATE_MISSION_MODE = 0,
  DCN_PWR_STATE_LOW_POWER = 3,
};

enum dcn_zstate_support_state : int {
  DCN_ZSTATE_SUPPORT_UNKNOWN = 0,
  DCN_ZSTATE_SUPPORT_ALLOW,
  DCN_ZSTATE_SUPPORT_ALLOW_Z10_ONLY,
  DCN_ZSTATE_SUPPORT_DISALLOW,
};

// A set of display clocks.  The fields from `prev_p_state_change_support`
// on are bookkeeping and never decide whether clocks changed.
struct dc_clocks {
  int dispclk_khz;
  int actual_dispclk_khz;
  int dppclk_khz;
  int actual_dppclk_khz;
  int disp_dpp_voltage_level_khz;
  int dcfclk_khz;
  int socclk_khz;
  int dcfclk_deep_sleep_khz;
  int fclk_khz;
  int phyclk_khz;
  int dramclk_khz;
  bool p_state_change_support;
  dcn_zstate_support_state zstate_support;
  bool dtbclk_en;
  dcn_pwr_state pwr_state;
  bool prev_p_state_change_support;
  int dtm_level;
  int max_supported_dppclk_khz;
  int max_supported_dispclk_khz;
  int bw_dppclk_khz;
  int bw_dispclk_khz;
};

// Clocks measured at construction by the APU managers (MHz).
struct clk_state_registers_and_bypass {
  u32 dcfclk;
  u32 dcf_deep_sleep_divider;
  u32 dcf_deep_sleep_allow;
  u32 dprefclk;
  u32 dispclk;
  u32 dppclk;
  u32 dppclk_bypass;
  u32 dcfclk_bypass;
  u32 dprefclk_bypass;
  u32 dispclk_bypass;
};

// Bandwidth parameters of DCN 2.1 and later: the clock and watermark tables
// the display mode library reads.
inline constexpr int MAX_NUM_DPM_LVL = 8;
inline constexpr int WM_SET_COUNT = 4;

struct clk_limit_table_entry {
  u32 voltage;
  u32 dcfclk_mhz;
  u32 fclk_mhz;
  u32 memclk_mhz;
  u32 socclk_mhz;
  u32 dtbclk_mhz;
  u32 dispclk_mhz;
  u32 dppclk_mhz;
  u32 phyclk_mhz;
  u8 wck_ratio;
};

struct clk_limit_table {
  clk_limit_table_entry entries[MAX_NUM_DPM_LVL];
  u32 num_entries;
};

enum watermark_type : u32 {
  WM_TYPE_PSTATE_CHG = 0,
  WM_TYPE_RETRAINING = 1,
};

struct wm_range_table_entry {
  u32 wm_inst;
  watermark_type wm_type;
  double pstate_latency_us;
  double sr_exit_time_us;
  double sr_enter_plus_exit_time_us;
  bool valid;
};

// DCN 3.0's reading of a watermark row: the SMU's clock ranges (MHz) of
// the row with its latencies.  Type 0 clock range, 1 dummy p-state, 2 MALL.
struct dcn3_wm_range_entry {
  bool valid;
  u8 wm_type;
  u16 min_dcfclk, max_dcfclk;
  u16 min_uclk, max_uclk;
  double pstate_latency_us;
  double sr_exit_time_us;
  double sr_enter_plus_exit_time_us;
};
static_assert(sizeof(dcn3_wm_range_entry) <= sizeof(wm_range_table_entry));

struct dcn3_dummy_pstate_entry {
  u32 dram_speed_mts;
  double dummy_pstate_latency_us;
};

struct clk_bw_params {
  u32 vram_type;       // 26 DDR4, 30 LPDDR4
  u32 num_channels;
  clk_limit_table clk_table;
  union {
    wm_range_table_entry wm_table[WM_SET_COUNT];
    dcn3_wm_range_entry dcn3_wm_table[WM_SET_COUNT];   // DCN 3.0 overlays the rows
  };
  // DCN 3.0: the dummy p-state latency (us) that covers each memory speed
  // (MT/s), lowest speed first.
  dcn3_dummy_pstate_entry dummy_pstate_table[4];
};

// The clock manager's operations; an empty slot does not exist for the
// generation and callers test it first.
struct clk_mgr_funcs {
  void (*update_clocks)(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
  int (*get_dp_ref_clk_frequency)(clk_mgr* clk_mgr);
  void (*set_low_power_state)(clk_mgr* clk_mgr);
  void (*init_clocks)(clk_mgr* clk_mgr);
  void (*enable_pme_wa)(clk_mgr* clk_mgr);
  void (*get_clock)(clk_mgr* clk_mgr, dc_state* context, dc_clock_type clock_type, dc_clock_config* clock_cfg);
  bool (*are_clock_states_equal)(const dc_clocks* a, const dc_clocks* b);
  void (*notify_wm_ranges)(clk_mgr* clk_mgr);
  void (*notify_link_rate_change)(clk_mgr* clk_mgr, dc_link* link);
  void (*set_hard_min_memclk)(clk_mgr* clk_mgr, bool current_mode);
  void (*set_hard_max_memclk)(clk_mgr* clk_mgr);
  void (*get_memclk_states_from_smu)(clk_mgr* clk_mgr);
  bool (*is_smu_present)(clk_mgr* clk_mgr);
};

struct clk_mgr {
  dc_context* ctx;
  const clk_mgr_funcs* funcs;
  dc_clocks clks;
  bool psr_allow_active_cache;
  bool force_smu_not_present;
  int dprefclk_khz;
  int dentist_vco_freq_khz;
  clk_state_registers_and_bypass boot_snapshot;
  clk_bw_params* bw_params;
  pp_smu_wm_range_sets ranges;
};

// Creates the manager of the context's display generation, chosen by ASIC
// family and internal revision; null for an unknown family or when memory
// runs out.
clk_mgr* dc_clk_mgr_create(dc_context* ctx, pp_smu_funcs* pp_smu, dccg* dccg);
void dc_destroy_clk_mgr(clk_mgr* clk_mgr);

// Streams of the state that are not DPMS-off, plus every virtual stream.
int clk_mgr_helper_get_active_display_cnt(dc* dc, dc_state* context);
// Sum of the plane counts of the state's streams.
int clk_mgr_helper_get_active_plane_cnt(dc* dc, dc_state* context);
void clk_mgr_exit_optimized_pwr_state(const dc* dc, clk_mgr* clk_mgr);
void clk_mgr_optimize_pwr_state(const dc* dc, clk_mgr* clk_mgr);

}  // namespace orv

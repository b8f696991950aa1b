// What the Display Core's clock managers exchange with the GPU's power
// management through the display manager: clock types and clock levels,
// the display configuration of the DCE generations, voltage requests and
// the static clock limits.  Clocks are in kHz unless a field says otherwise.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Clock types of the display's power requests.
enum dm_pp_clock_type : u32 {
  DM_PP_CLOCK_TYPE_DISPLAY_CLK = 1,
  DM_PP_CLOCK_TYPE_ENGINE_CLK = 2,   // system clock
  DM_PP_CLOCK_TYPE_MEMORY_CLK = 3,
  DM_PP_CLOCK_TYPE_DCFCLK = 4,
  DM_PP_CLOCK_TYPE_DCEFCLK = 5,
  DM_PP_CLOCK_TYPE_SOCCLK = 6,
  DM_PP_CLOCK_TYPE_PIXELCLK = 7,
  DM_PP_CLOCK_TYPE_DISPLAYPHYCLK = 8,
  DM_PP_CLOCK_TYPE_DPPCLK = 9,
  DM_PP_CLOCK_TYPE_FCLK = 10,
};

// Clock states of the DCE generations, lowest first; 9 in all.
enum dm_pp_clocks_state : u32 {
  DM_PP_CLOCKS_STATE_INVALID = 0,
  DM_PP_CLOCKS_STATE_ULTRA_LOW = 1,
  DM_PP_CLOCKS_STATE_LOW = 2,
  DM_PP_CLOCKS_STATE_NOMINAL = 3,
  DM_PP_CLOCKS_STATE_PERFORMANCE = 4,
  DM_PP_CLOCKS_DPM_STATE_LEVEL_4 = 5,
  DM_PP_CLOCKS_DPM_STATE_LEVEL_5 = 6,
  DM_PP_CLOCKS_DPM_STATE_LEVEL_6 = 7,
  DM_PP_CLOCKS_DPM_STATE_LEVEL_7 = 8,
  DM_PP_CLOCKS_MAX_STATES = 9,
};

inline constexpr u32 DM_PP_MAX_CLOCK_LEVELS = 16;

struct dm_pp_clock_levels {
  u32 num_levels;
  u32 clocks_in_khz[DM_PP_MAX_CLOCK_LEVELS];
};

struct dm_pp_clock_with_latency {
  u32 clocks_in_khz;
  u32 latency_in_us;
};
struct dm_pp_clock_levels_with_latency {
  u32 num_levels;
  dm_pp_clock_with_latency data[DM_PP_MAX_CLOCK_LEVELS];
};

struct dm_pp_clock_with_voltage {
  u32 clocks_in_khz;
  u32 voltage_in_mv;
};
struct dm_pp_clock_levels_with_voltage {
  u32 num_levels;
  dm_pp_clock_with_voltage data[DM_PP_MAX_CLOCK_LEVELS];
};

// One display of the configuration handed to the power management.
struct dm_pp_single_disp_config {
  u32 signal;            // signal_type
  u8 transmitter;
  u8 ddi_channel_mapping;
  u8 pipe_idx;
  u32 src_height;
  u32 src_width;
  u32 v_refresh;         // Hz
  u32 sym_clock;         // kHz
  u32 lane_count;
  u32 link_rate;
  u32 link_spread;
};

inline constexpr u32 DM_PP_MAX_DISPLAYS = 6;

// The display requirements of the DCE generations.
struct dm_pp_display_configuration {
  bool nb_pstate_switch_disable;
  bool cpu_cc6_disable;
  bool cpu_pstate_disable;
  u32 cpu_pstate_separation_time;     // us
  u32 min_memory_clock_khz;
  u32 min_engine_clock_khz;
  u32 min_engine_clock_deep_sleep_khz;
  u32 avail_mclk_switch_time_us;
  u32 avail_mclk_switch_time_in_disp_active_us;
  u32 min_dcfclock_khz;
  u32 min_dcfc_deep_sleep_clock_khz;  // not written by the DCE managers
  u32 disp_clk_khz;
  bool all_displays_in_sync;
  u8 display_count;
  dm_pp_single_disp_config disp_configs[DM_PP_MAX_DISPLAYS];
  u8 crtc_index;                      // the first display's controller
  u32 line_time_in_us;
};

// A clock whose voltage the power management should provide.
struct dm_pp_clock_for_voltage_req {
  dm_pp_clock_type clk_type;
  u32 clocks_in_khz;
};

// The power management's highest clocks.
struct dm_pp_static_clock_info {
  u32 max_sclk_khz;
  u32 max_mclk_khz;
  dm_pp_clocks_state max_clocks_state;
};

struct dm_pp_power_level_change_request {
  dm_pp_clocks_state power_level;
};

// Watermark clock ranges of the DCE 11.2 and 12 generations, passed to the
// power management unchanged.
inline constexpr u32 DM_PP_MAX_WM_SETS = 4;
struct dm_pp_clock_range_for_wm_set {
  u32 wm_set_id;
  u32 wm_min_eng_clk_in_khz;
  u32 wm_max_eng_clk_in_khz;
  u32 wm_min_mem_clk_in_khz;
  u32 wm_max_mem_clk_in_khz;
};
struct dm_pp_wm_sets_with_clock_ranges {
  u32 num_wm_sets;
  dm_pp_clock_range_for_wm_set wm_clk_ranges[DM_PP_MAX_WM_SETS];
};

}  // namespace orv

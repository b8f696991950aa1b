// The callback record through which the DCN 1.0 to 2.1 clock managers reach
// the GPU's power management, and the display manager's power services of
// the older generations.  The display manager fills the record for the
// context's display generation (`dm_pp_get_funcs`); every callback forwards
// to the power-management interface table of the device.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services_types.h"
// The watermark range sets, the sustainable-clock table and the DPM clock
// table are the power management's own records of the display interface.
#include "drivers/gpu/drm/dov/pm/zeduve_pp_display.h"

namespace orv {

// Versions of the record.
enum pp_smu_ver : u32 {
  PP_SMU_UNSUPPORTED = 0,
  PP_SMU_VER_1 = 1,   // DCN 1.0 and 1.01
  PP_SMU_VER_2 = 2,   // DCN 2.0
  PP_SMU_VER_3 = 3,   // DCN 2.1
};

// Results of the version 2 and 3 callbacks.
enum pp_smu_status : u32 {
  PP_SMU_RESULT_UNDEFINED = 0,
  PP_SMU_RESULT_OK = 1,
  PP_SMU_RESULT_FAIL = 2,
  PP_SMU_RESULT_UNSUPPORTED = 3,
};

// Clock ids of `set_voltage_by_clock`.
enum pp_smu_nv_clock_id : u32 {
  PP_SMU_NV_DISPCLK = 0,
  PP_SMU_NV_PHYCLK = 1,
  PP_SMU_NV_PIXELCLK = 2,
};

// The header of the record and of each version record.
struct pp_smu {
  u32 ver;          // pp_smu_ver
  void* pp;         // the power-management handle (unused by the callbacks)
  dc_context* dm;   // the Display Core context the callbacks serve
};

// Version 1: no results.
struct pp_smu_funcs_v1 {
  struct pp_smu pp_smu;
  void (*set_display_count)(struct pp_smu* pp, int count);
  void (*set_watermark_ranges)(struct pp_smu* pp, pp_smu_wm_range_sets* ranges);
  void (*set_hard_min_dcfclk)(struct pp_smu* pp, int mhz);
  void (*set_min_deep_sleep_dcfclk)(struct pp_smu* pp, int mhz);
  void (*set_hard_min_fclk)(struct pp_smu* pp, int mhz);
  void (*set_hard_min_socclk)(struct pp_smu* pp, int mhz);
  void (*set_pme_workaround)(struct pp_smu* pp);
};

// Version 2 (DCN 2.0): every callback answers a pp_smu_status.
struct pp_smu_funcs_v2 {
  struct pp_smu pp_smu;
  pp_smu_status (*set_display_count)(struct pp_smu* pp, int count);
  pp_smu_status (*set_hard_min_dcfclk)(struct pp_smu* pp, int mhz);
  pp_smu_status (*set_min_deep_sleep_dcfclk)(struct pp_smu* pp, int mhz);
  pp_smu_status (*set_hard_min_uclk)(struct pp_smu* pp, int mhz);
  pp_smu_status (*set_hard_min_socclk)(struct pp_smu* pp, int mhz);
  pp_smu_status (*set_pme_workaround)(struct pp_smu* pp);
  pp_smu_status (*set_voltage_by_clock)(struct pp_smu* pp, pp_smu_nv_clock_id clock_id, int mhz);
  pp_smu_status (*set_watermark_ranges)(struct pp_smu* pp, pp_smu_wm_range_sets* ranges);
  pp_smu_status (*get_max_sustainable_clocks)(struct pp_smu* pp, pp_smu_nv_clock_table* max_clocks);
  pp_smu_status (*get_uclk_dpm_states)(struct pp_smu* pp, u32* clock_values_in_khz, u32* num_states);
  pp_smu_status (*set_pstate_handshake_support)(struct pp_smu* pp, bool pstate_handshake_supported);
};

// Version 3 (DCN 2.1).
struct pp_smu_funcs_v3 {
  struct pp_smu pp_smu;
  pp_smu_status (*set_watermark_ranges)(struct pp_smu* pp, pp_smu_wm_range_sets* ranges);
  pp_smu_status (*get_dpm_clock_table)(struct pp_smu* pp, smu_apu_dpm_clocks* clock_table);
};

struct pp_smu_funcs {
  pp_smu ctx;
  union {
    pp_smu_funcs_v1 v1;
    pp_smu_funcs_v2 v2;
    pp_smu_funcs_v3 v3;
  };
};

// The version 1 watermark record the power management receives: reader
// (DMIF) and writer (MCIF) sets, each with its set id (0-3) and clock
// ranges in kHz.
struct dm_pp_wm_sets_soc15 {
  u32 num_wm_dmif_sets;
  u32 num_wm_mcif_sets;
  struct {
    u32 wm_set_id;
    u32 wm_min_dcfclk_khz, wm_max_dcfclk_khz;
    u32 wm_min_memclk_khz, wm_max_memclk_khz;
  } dmif[4];
  struct {
    u32 wm_set_id;
    u32 wm_min_socclk_khz, wm_max_socclk_khz;
    u32 wm_min_memclk_khz, wm_max_memclk_khz;
  } mcif[4];
};

// --- The display manager's power services (zeduve_dm_pp_smu.cpp) ---------------
// The device is the context's driver context.

bool dm_pp_apply_display_requirements(const dc_context* ctx, const dm_pp_display_configuration* pp_display_cfg);
bool dm_pp_get_clock_levels_by_type(const dc_context* ctx, dm_pp_clock_type clk_type,
                                    dm_pp_clock_levels* dc_clks);
bool dm_pp_get_clock_levels_by_type_with_latency(const dc_context* ctx, dm_pp_clock_type clk_type,
                                                 dm_pp_clock_levels_with_latency* clk_level_info);
bool dm_pp_get_clock_levels_by_type_with_voltage(const dc_context* ctx, dm_pp_clock_type clk_type,
                                                 dm_pp_clock_levels_with_voltage* clk_level_info);
bool dm_pp_notify_wm_clock_changes(const dc_context* ctx, dm_pp_wm_sets_with_clock_ranges* wm_with_clock_ranges);
bool dm_pp_apply_power_level_change_request(const dc_context* ctx, dm_pp_power_level_change_request* level_change_req);
bool dm_pp_apply_clock_for_voltage_request(const dc_context* ctx, dm_pp_clock_for_voltage_req* clock_for_voltage_req);
bool dm_pp_get_static_clocks(const dc_context* ctx, dm_pp_static_clock_info* static_clk_info);
void dm_pp_get_funcs(dc_context* ctx, pp_smu_funcs* funcs);

// The power-management clock type of a DC clock type; 0 (with an error
// line) when there is none.
u32 dm_pp_to_pp_clock_type(dm_pp_clock_type dm_pp_clk_type);

}  // namespace orv

// The SMU10 hardware-manager back end of Daded.  The SMU firmware runs DPM
// by itself: the back end sets hard minimums and soft maximums of the
// graphics, fabric, SOC, DCEF and VCN clocks by frequency, switches the
// power islands, tells the SMU the workload and display needs and answers
// clock queries from the SMU's own clock table.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

// The SMU10 firmware's messages the back end sends (the SMU manager's own
// are in smu10_smumgr.h).
enum : u16 {
  SMU10_MSG_AllowGfxOff = 0x07,
  SMU10_MSG_DisallowGfxOff = 0x08,
  SMU10_MSG_PowerDownVcn = 0x0B,
  SMU10_MSG_PowerUpVcn = 0x0C,
  SMU10_MSG_PowerDownSdma = 0x0D,
  SMU10_MSG_PowerUpSdma = 0x0E,
  SMU10_MSG_SetHardMinVcn = 0x10,
  SMU10_MSG_SetHardMinFclkByFreq = 0x12,
  SMU10_MSG_ActiveProcessNotify = 0x15,
  SMU10_MSG_SetDisplayCount = 0x18,
  SMU10_MSG_DeviceDriverReset = 0x1E,
  SMU10_MSG_SetHardMinDcefclkByFreq = 0x20,
  SMU10_MSG_SetHardMinSocclkByFreq = 0x21,
  SMU10_MSG_SetMinDeepSleepDcefclk = 0x24,
  SMU10_MSG_GetGfxclkFrequency = 0x2A,
  SMU10_MSG_GetFclkFrequency = 0x2B,
  SMU10_MSG_GetMinGfxclkFrequency = 0x2C,
  SMU10_MSG_GetMaxGfxclkFrequency = 0x2D,
  SMU10_MSG_SetGfxCGPG = 0x2F,
  SMU10_MSG_SetSoftMaxGfxClk = 0x30,
  SMU10_MSG_SetHardMinGfxClk = 0x31,
  SMU10_MSG_SetSoftMaxSocclkByFreq = 0x32,
  SMU10_MSG_SetSoftMaxFclkByFreq = 0x33,
  SMU10_MSG_SetSoftMaxVcn = 0x34,
  SMU10_MSG_PowerGateMmHub = 0x35,
  SMU10_MSG_NotifySmuEnablePwe = 0x36,
  SMU10_MSG_GpuChangeState = 0x37,
  SMU10_MSG_GetAverageGfxActivity = 0x3D,
};

// The display interface's level lists (clocks in kHz).
inline constexpr u32 PP_MAX_CLOCK_LEVELS = 16;
struct pp_clock_levels_with_latency {
  u32 num_levels;
  struct {
    u32 clocks_in_khz;
    u32 latency_in_us;
  } data[PP_MAX_CLOCK_LEVELS];
};
struct pp_clock_levels_with_voltage {
  u32 num_levels;
  struct {
    u32 clocks_in_khz;
    u32 voltage_in_mv;
  } data[PP_MAX_CLOCK_LEVELS];
};

// The display's clock request, as the display interface lays it out
// (orv::pp_display_clock_request).
struct pp_display_clock_request {
  u32 clock_type;
  u32 clock_freq_in_khz;
};

// The SMU's DPM clock table (SMU10 table 1, 160 bytes): {MHz, voltage}.
struct smu10_clock_entry {
  u32 freq, vol;
};
struct smu10_dpm_clocks {
  smu10_clock_entry dcef_clocks[4];
  smu10_clock_entry soc_clocks[8];
  smu10_clock_entry fclocks[4];
  smu10_clock_entry mem_clocks[4];
};
static_assert(sizeof(smu10_dpm_clocks) == 160);

struct smu10_cc6_data {
  u32 cpu_pstate_separation_time;
  bool cpu_cc6_disable;
  bool cpu_pstate_disable;
  bool cc6_setting_changed;
};

// The back end's record (held in `backend`).
struct smu10_hwmgr {
  smu10_cc6_data cc6_settings;
  u32 dcefclk_hard_min;   // MHz, last sent
  u32 fclk_hard_min;      // MHz, last sent
  u32 fine_grain_min_gfxclk, fine_grain_max_gfxclk;   // MHz
  u32 gfxclk_min_limit, gfxclk_max_limit;             // 10 kHz
  bool vcn_power_gated;
  u8 watermarks_table[124];
  // Each {count, {clock 10 kHz, voltage}}; null: not known.
  phm_clock_voltage_dependency_table* dcefclk_table;
  phm_clock_voltage_dependency_table* socclk_table;
  phm_clock_voltage_dependency_table* fclk_table;
  phm_clock_voltage_dependency_table* memclk_table;
  phm_clock_voltage_dependency_table* dispclk_table;
  phm_clock_voltage_dependency_table* type9_clock_table;
  phm_clock_voltage_dependency_table* phyclk_table;
  smu10_dpm_clocks smu_clock_table;
  u32 deep_sleep_dcefclk;
  u32 display_count;
  bool fine_grain_enabled;
};

// The hardware power state (reported as 200 bytes).
inline constexpr u32 SMU10_MAGIC = 0x20161121;
inline constexpr u32 SMU10_MAX_HARDWARE_POWERLEVELS = 8;
inline constexpr u32 SMU10_POWER_STATE_SIZE = 200;
struct smu10_power_level {
  u32 engine_clock;
  u8 vddc_index;
  u8 ds_divider_index;
  u8 ss_divider_index;
};
struct smu10_power_state {
  u32 magic;
  u32 level;   // levels in use
  u32 uvd_vclk, uvd_dclk;
  smu10_power_level levels[SMU10_MAX_HARDWARE_POWERLEVELS];
};
static_assert(sizeof(smu10_power_state) <= SMU10_POWER_STATE_SIZE);

// The display's watermark clock ranges (kHz): reader (display interface)
// and writer (memory interface) sets.
struct pp_wm_sets_soc15 {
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

extern const pp_hwmgr_funcs smu10_hwmgr_funcs;

// Fills a watermark table of the SMU9-and-later layout (2 sets of 4 rows of
// 12 bytes: four 16-bit MHz clocks and the set id) from the display's
// ranges; more than 4 sets of a kind or a missing argument: -EINVAL.
int smu_set_watermarks_for_clocks_ranges(u8* table, const pp_wm_sets_soc15* ranges);

// Installs the back end and the version-0 table parser.
void smu10_init_function_pointers(pp_hwmgr* hwmgr);

// Not reached through the operations table (no caller asks for them; the
// table's two slots take no clock).
int smu10_set_hard_min_gfxclk_by_freq(pp_hwmgr* hwmgr, u32 clock);
int smu10_set_soft_max_gfxclk_by_freq(pp_hwmgr* hwmgr, u32 clock);

}  // namespace orv::pk

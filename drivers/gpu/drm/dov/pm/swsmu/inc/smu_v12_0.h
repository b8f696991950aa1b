// The SMU 12 generation and what the APU tables share: the fine-grain clock
// state each APU keeps in its DPM context, the format-2 GPU-metrics record,
// the power-share arithmetic, and the chip tables of Vazezi, Ver Ozud,
// Dive Daredadiz and Vezudo Duro (the SMU 13 APU, which shares the pattern).
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pp_display.h"

namespace orv {

// SMUIO register with the GFX power state (bits 1-2: 0 off, 2 on).
inline constexpr u32 SMUIO_GFX_MISC_CNTL = 0xC8;
inline constexpr u32 SMUIO_GFX_MISC_CNTL_PWR_STATUS_SHIFT = 1;
inline constexpr u32 SMUIO_GFX_MISC_CNTL_PWR_STATUS_MASK = 0x6;
// GC register (segment 1) with the RLC's always-on work-group mask.
inline constexpr u32 GC_RLC_PG_ALWAYS_ON_WGP_MASK = 0x4C;

// The DPM context of the APUs: the fine-grain limits the user edits (MHz;
// an actual value of 0 is not set), the CPU core limits of the chips with
// CPU clock editing, and the manual override of the chips that force one
// GFX clock and voltage.  One per device.
struct smu_apu_dpm_context {
  u32 gfx_default_hard_min_freq, gfx_default_soft_max_freq;
  u32 gfx_actual_hard_min_freq, gfx_actual_soft_max_freq;
  u32 cpu_default_soft_min_freq, cpu_default_soft_max_freq;
  u32 cpu_actual_soft_min_freq, cpu_actual_soft_max_freq;
  u32 cpu_core_id_select;
  u32 cpu_core_num;          // the host processor's cores
  u32 user_sclk, user_vddc;  // the override (MHz, mV); 5118 mV: not forced
  u32 fast_ppt_current, fast_ppt_default, fast_ppt_max;   // W
  bool workload_failure_reported;
};

inline smu_apu_dpm_context* smu_apu_ctx(smu_context* smu) {
  return static_cast<smu_apu_dpm_context*>(smu->smu_dpm.dpm_context);
}
// Allocates the DPM context of an APU (-12 on failure).
int smu_apu_alloc_dpm_context(smu_context* smu);

// The 128-byte GPU-metrics record of format 2 (content 1 ends at 120).
struct gpu_metrics_v2_2 {
  metrics_table_header common_header;
  u16 temperature_gfx, temperature_soc;
  u16 temperature_core[8];
  u16 temperature_l3[2];
  u16 average_gfx_activity, average_mm_activity;
  u64 system_clock_counter;
  u16 average_socket_power, average_cpu_power, average_soc_power, average_gfx_power;
  u16 average_core_power[8];
  u16 average_gfxclk_frequency, average_socclk_frequency, average_uclk_frequency, average_fclk_frequency;
  u16 average_vclk_frequency, average_dclk_frequency;
  u16 current_gfxclk, current_socclk, current_uclk, current_fclk, current_vclk, current_dclk;
  u16 current_coreclk[8];
  u16 current_l3clk[2];
  u32 throttle_status;
  u16 fan_pwm;
  u16 padding[3];
  u64 indep_throttle_status;
} __attribute__((packed, aligned(4)));
static_assert(sizeof(gpu_metrics_v2_2) == 128);
static_assert(__builtin_offsetof(gpu_metrics_v2_2, system_clock_counter) == 32);
static_assert(__builtin_offsetof(gpu_metrics_v2_2, average_gfxclk_frequency) == 64);
static_assert(__builtin_offsetof(gpu_metrics_v2_2, current_coreclk) == 88);
static_assert(__builtin_offsetof(gpu_metrics_v2_2, throttle_status) == 108);
static_assert(__builtin_offsetof(gpu_metrics_v2_2, fan_pwm) == 112);
static_assert(__builtin_offsetof(gpu_metrics_v2_2, indep_throttle_status) == 120);

// The APU and discrete-GPU shares (percent, 0-100) of the power budget:
// the part of the APU power above the nominal STAPM limit, the part of the
// discrete GPU's power above the current limit's excess over the nominal
// one; the smaller share is reported as 0 (on a tie the APU share).
void smu_apu_power_shares(u32 apu_power, u32 stapm_nominal, u32 stapm_current, u32 dgpu_power, u32* apu_share,
                          u32* dgpu_share);

// --- SMU 12 generation operations --------------------------------------------------
int smu_v12_0_check_fw_status(smu_context* smu);
int smu_v12_0_check_fw_version(smu_context* smu);
int smu_v12_0_powergate_sdma(smu_context* smu, bool gate);
int smu_v12_0_set_gfx_cgpg(smu_context* smu, bool enable);
u32 smu_v12_0_get_gfxoff_status(smu_context* smu);
int smu_v12_0_gfx_off_control(smu_context* smu, bool enable);
int smu_v12_0_fini_smc_tables(smu_context* smu);
int smu_v12_0_set_default_dpm_tables(smu_context* smu);
int smu_v12_0_mode2_reset(smu_context* smu);
int smu_v12_0_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_v12_0_set_driver_table_location(smu_context* smu);
int smu_v12_0_get_vbios_bootup_values(smu_context* smu);

// The GFX part of the fine-grain overdrive edit shared by the APUs: command
// 0 (edit), 4 (restore) and 5 (commit) on the GFX pair; other commands -38.
int smu_apu_od_edit_gfx(smu_context* smu, u32 type, long* input, u32 size);
// The workload-bit power profiles of the APUs.
int smu_apu_set_power_profile_mode(smu_context* smu, long* input, u32 size);
int smu_apu_get_power_profile_mode(smu_context* smu, char* buf);
// The offset of a listing buffer within its 4 KB page (0 for none).
int smu_apu_page_offset(const char* buf);

// --- The chip tables ------------------------------------------------------------
void vazezi_set_ppt_funcs(smu_context* smu);
void ver_ozud_set_ppt_funcs(smu_context* smu);
void dive_daredadiz_set_ppt_funcs(smu_context* smu);
void vezudo_duro_set_ppt_funcs(smu_context* smu);
// Vezudo Duro's level lookup in its DPM clock table: VCN, VCN D and SOC
// levels, the data-fabric p-states' memory (UCLK, MCLK) or fabric (FCLK)
// clock; an index at or past the level count, or another clock: -22.
int vezudo_duro_get_dpm_freq_by_index(smu_context* smu, u32 clk, u32 index, u32* value);

// Table sizes.
inline constexpr u32 VAZEZI_DPMCLOCKS_BYTES = 328, VAZEZI_METRICS_BYTES = 148, VAZEZI_WATERMARKS_BYTES = 124;
inline constexpr u32 VER_OZUD_DPMCLOCKS_BYTES = 304, VER_OZUD_METRICS_LEGACY_BYTES = 100, VER_OZUD_METRICS_BYTES = 168;
inline constexpr u32 DIVE_DAREDADIZ_METRICS_BYTES = 244;
inline constexpr u32 VEZUDO_DURO_DPMCLOCKS_BYTES = 304, VEZUDO_DURO_METRICS_BYTES = 116,
                     VEZUDO_DURO_WATERMARKS_BYTES = 124;

// The voltage identifier Dive Daredadiz forces for a voltage (mV).
inline constexpr u32 dive_daredadiz_vid(u32 mv) { return (248000u - mv * 160u) / 1000u; }
inline constexpr u32 DIVE_DAREDADIZ_VDDC_NOT_FORCED = 5118;

}  // namespace orv

// The SMU 7 hardware-manager back end of the discrete CI and VI chips
// (Zuvadiv, Vururi, Ruzor, Vivur, Duva, Deduzuv10/11/12, ZedaM).  The SMC
// runs DPM from a table the chip's SMU manager builds out of this back end's
// voltage and level tables; the back end owns those tables, brings DPM up
// and down with SMU 7 messages, adjusts and switches power states, and runs
// overdrive, profiles, sensors, power tune, thermal, fan and gating.
//
// Units: clocks in 10 kHz, voltages in mV, temperatures in millidegrees.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"

namespace orv::pk {

// Sizes the level arrays of the DPM, overdrive and latency tables. The counts beside those arrays
// are plain u32s that can hold more than this, so code that walks or indexes a table has to bound
// the count against it first.
inline constexpr u32 SMU7_MAX_DPM_LEVELS = 8;
inline constexpr u32 SMU7_MAX_LEAKAGE_COUNT = 8;
inline constexpr u16 SMU7_LEAKAGE_ID_FIRST = 0xFF01;
// Room for performance levels in one power state. The state's own count is stored separately, so
// it must be clamped to this before it is used as an index.
inline constexpr u32 SMU7_MAX_HARDWARE_POWERLEVELS = 2;
inline constexpr u32 SMU7_POWER_STATE_MAGIC = 0x20130307;
inline constexpr u32 SMU7_POWER_STATE_SIZE = 56;
inline constexpr u32 SMU7_VOLTAGE_CONTROL_NONE = 0, SMU7_VOLTAGE_CONTROL_BY_GPIO = 1,
                     SMU7_VOLTAGE_CONTROL_BY_SVID2 = 2;

// Pending table updates (need_update_dpm_table).
inline constexpr u32 DPMTABLE_OD_UPDATE_SCLK = 0x1, DPMTABLE_OD_UPDATE_MCLK = 0x2,
                     DPMTABLE_UPDATE_SCLK = 0x4, DPMTABLE_UPDATE_MCLK = 0x8,
                     DPMTABLE_OD_UPDATE_VDDC = 0x10;

// Power-containment features switched on.
inline constexpr u32 POWERCONTAINMENT_FEATURE_DTE = 0x1, POWERCONTAINMENT_FEATURE_TDC_LIMIT = 0x2,
                     POWERCONTAINMENT_FEATURE_PKG_PWR_LIMIT = 0x4;

// Memory-arbiter register sets.
inline constexpr u32 MC_CG_ARB_FREQ_F0 = 10, MC_CG_ARB_FREQ_F1 = 11;

// Messages of this back end beyond the family's numbering.
inline constexpr u16 SMU7_MSG_FREEZE_SCLK = 0x189, SMU7_MSG_UNFREEZE_SCLK = 0x18A,
                     SMU7_MSG_FREEZE_MCLK = 0x18B, SMU7_MSG_UNFREEZE_MCLK = 0x18C;

// One level of a DPM table. The shared helpers read it through `vi_dpm_level`, and the asserts
// further down compare sizes and array offsets but not the order of these three fields, so a
// reordering here has to be matched there by hand.
struct smu7_dpm_entry {
  // Decides whether the level gets a bit in the mask that smu7_dpm_enable_mask builds.
  bool enabled;
  // What the number means depends on the table: a clock in 10 kHz for sclk and mclk, but the link
  // speed code for pcie_speed, where 0 is 2.5 GT/s, 1 is 5.0 GT/s and 2 is 8.0 GT/s.
  u32 value;
  u32 param;   // lanes of a PCIe level, leakage of a VDDC level
};
// The count has to stay in front of the levels, because smu7_vi_table reinterprets this struct in
// place. The last valid level is read as the top one, so levels are expected in ascending order of
// value.
struct smu7_single_dpm_table {
  u32 count;
  smu7_dpm_entry levels[SMU7_MAX_DPM_LEVELS];
};
struct smu7_dpm_table {
  smu7_single_dpm_table sclk, mclk, pcie_speed, vddc, vddci, mvdd;
};

// One user-editable level. The editor takes MHz and stores 10 kHz units, so an input of 1300 is
// kept here as 130000; the voltage is stored in mV as given.
struct odn_clock_entry {
  u32 clock;
  u32 vddc;
  bool enabled;
};
// num_levels is the number of levels a user may edit and the number that is listed. Both uses also
// stop at SMU7_MAX_DPM_LEVELS, the real room in entries.
struct odn_clock_levels {
  u32 size, options, flags, num_levels;
  odn_clock_entry entries[SMU7_MAX_DPM_LEVELS];
};
// The dependency-table twin of odn_clock_levels. An edit of level i writes entry i of both, so
// they must keep the same indexing.
struct odn_vdd_dep_table {
  u32 count;
  phm_ppt_v1_clock_voltage_record entries[SMU7_MAX_DPM_LEVELS];
};
// Holds the overdrive edits apart from the live DPM tables. The editor changes these entries, and
// its commit command then calls smu7_check_dpm_table_updated.
struct smu7_odn_table {
  odn_clock_levels sclk_levels, mclk_levels;
  odn_vdd_dep_table vdd_dep_on_sclk, vdd_dep_on_mclk;
  // min_vddc and max_vddc are inclusive bounds in mV. The editor refuses a voltage outside them,
  // and the range listing prints the same pair.
  u32 mclk_min_limit, min_vddc, max_vddc;
};

// Two parallel arrays: the voltage for leakage_id[i] is actual_voltage[i], and count covers both.
// Adding or removing an entry has to touch the two arrays together.
struct smu7_leakage_voltage {
  u16 count;
  u16 leakage_id[SMU7_MAX_LEAKAGE_COUNT];
  u16 actual_voltage[SMU7_MAX_LEAKAGE_COUNT];
};

struct smu7_mclk_latency_entry {
  u32 frequency;
  u32 latency;
};
struct smu7_mclk_latency_table {
  u32 count;
  smu7_mclk_latency_entry entries[SMU7_MAX_DPM_LEVELS];
};

struct smu7_vbios_boot_state {
  u16 mvdd_bootup_value, vddc_bootup_value, vddci_bootup_value, vddgfx_bootup_value;
  u32 sclk_bootup_value, mclk_bootup_value;
  u16 pcie_gen_bootup_value, pcie_lane_bootup_value;
};

// The upper bound comes first, so a braced initialiser must give max before min.
struct smu7_pcie_range {
  u16 max, min;
};

struct smu7_display_timing {
  u32 min_clock_in_sr, num_existing_displays, vrefresh;
};
struct smu7_thermal_temperature_setting {
  u32 temperature_low, temperature_high, temperature_shutdown;
};
// Bit i of a mask stands for level i of the matching DPM table. A request to force clock levels is
// ANDed with the mask kept here, so it cannot switch on a level that is not enabled: a request of
// 0xC0 against a mask of 0x3F leaves nothing.
struct smu7_dpm_level_enable_mask {
  u32 uvd_dpm_enable_mask, vce_dpm_enable_mask, acp_dpm_enable_mask, samu_dpm_enable_mask,
      sclk_dpm_enable_mask, mclk_dpm_enable_mask, pcie_dpm_enable_mask;
};

// One power profile (a row of the profile table, and the active one).
struct smu7_profile_setting {
  // The field order is the column order of the profile rows and of the eight numbers a user gives
  // for a custom profile. A clear bupdate_sclk means that the profile leaves the engine clock's
  // settings as they are.
  u8 bupdate_sclk, sclk_up_hyst, sclk_down_hyst;
  u16 sclk_activity;
  // Works like bupdate_sclk but for the memory clock, and the two are independent: a profile may
  // change one half and keep the other.
  u8 bupdate_mclk, mclk_up_hyst, mclk_down_hyst;
  u16 mclk_activity;
};

struct smu7_edc_hilo_offsets {
  u16 threshold, first_offset, second_offset;
};

// The private record behind pp_hwmgr::backend, reached through smu7_priv. It is shared state for
// the whole back end, with no lock of its own, so callers have to serialise access.
struct smu7_hwmgr {
  // The live levels. The clock listings read this table, and its top value set against the default
  // table's gives the reported overdrive percentage.
  smu7_dpm_table dpm_table;
  // The reference levels for overdrive and profiling. Percentage overdrive starts from these
  // values and the editor takes its lowest permitted clock from level 0, so writing raised clocks
  // here would move the baseline.
  smu7_dpm_table default_dpm_table;
  smu7_odn_table odn_table;
  smu7_mclk_latency_table mclk_latency_table;
  u32 voting_rights_clients[8];
  u32 static_screen_threshold_unit;
  u32 static_screen_threshold;
  u32 vddc_control;
  u32 vddgfx_control;
  u32 vddc_vddgfx_delta;
  u32 active_throttle_sources;
  u32 clock_registers[15];
  bool is_gddr5;
  u16 acpi_vddc;
  bool pspp_notify_required;
  u16 force_pcie_gen;
  u16 acpi_pcie_gen;
  u32 pcie_gen_cap;
  u32 pcie_lane_cap;
  u32 pcie_spc_cap;
  u32 sclk_cap;
  smu7_leakage_voltage vddc_leakage, vddci_leakage, vddgfx_leakage;
  u32 mvdd_control;
  u32 vddc_mask_low, mvdd_mask_low;
  u16 max_vddc_in_pptable, min_vddc_in_pptable, max_vddci_in_pptable, min_vddci_in_pptable;
  bool is_uvd_enabled;
  smu7_vbios_boot_state vbios_boot_state;
  bool pcie_performance_request, battery_state, mclk_ignore_signal, is_tlu_enabled,
      disable_handshake, smc_voltage_control_enabled, vbi_time_out_support;
  u32 soft_regs_start;
  u32 vddci_control;
  atomctrl_voltage_table vddc_voltage_table, vddci_voltage_table, mvdd_voltage_table,
      vddgfx_voltage_table;
  u32 mgcg_cgtt_local2, mgcg_cgtt_local3, gpio_debug;
  u32 mc_microcode_feature;
  u32 highest_mclk;
  u16 acpi_vddci;
  u8 mvdd_high_index, mvdd_low_index;
  bool dll_default_on;
  bool performance_request_registered;
  bool ulv_supported;
  u32 cac_table_start;
  bool cac_configuration_required, driver_calculate_cac_leakage, cac_enabled;
  u32 power_containment_features;
  bool enable_dte_feature, enable_tdc_limit_feature, enable_pkg_pwr_tracking_feature,
      disable_uvd_power_tune_feature;
  u32 dte_tj_offset;
  u32 fast_watermark_threshold;
  u8 vddc_phase_shed_control;
  smu7_display_timing display_timing;
  smu7_thermal_temperature_setting thermal_temp_setting;
  // The masks a forced level is chosen from: the low level takes the lowest set bit, the high
  // level takes the highest.
  smu7_dpm_level_enable_mask dpm_level_enable_mask;
  // The flags are separate bits and can be pending together; an overdrive change of engine clock
  // and voltage, for example, is 0x1 | 0x10 = 0x11.
  u32 need_update_dpm_table;
  // The sense is inverted: zero means DPM is running for that domain. With a nonzero value the
  // force functions send no level message for the domain and still report success.
  u32 sclk_dpm_disabled, mclk_dpm_disabled, pcie_dpm_disabled;
  u32 min_engine_clocks;
  smu7_pcie_range pcie_gen_performance, pcie_lane_performance, pcie_gen_power_saving,
      pcie_lane_power_saving;
  bool use_pcie_performance_levels, use_pcie_power_saving_levels;
  u32 mclk_dpm0_activity_target;
  u32 low_sclk_interrupt_threshold;
  u32 last_mclk_dpm_enable_mask;
  // The gated flags are true when the block is off. The sensor interface reports the opposite
  // sense, 1 for powered.
  bool uvd_enabled, uvd_power_gated, vce_power_gated, need_long_memory_training;
  bool update_up_hyst, update_down_hyst;
  u32 down_hyst, up_hyst;
  u32 disable_dpm_mask;
  bool apply_optimized_settings;
  u32 avfs_vdroop_override_setting;
  bool apply_avfs_cks_off_voltage;
  u32 frame_time_x2;
  u32 last_sent_vbi_timeout;
  u16 mem_latency_high, mem_latency_low;
  // The second byte (bits 8 to 15) selects which half of the SVI2 status register the voltage
  // sensor decodes: a value of 2 takes the high byte of the low 16 bits, other values take the low
  // byte.
  u32 vr_config;
  // Can be a mix of several profiles, because a built-in profile overwrites just the halves whose
  // bupdate flag it sets. Do not assume that it equals one row of the profile table.
  smu7_profile_setting current_profile_setting;
  u32 ro_range_minimum, ro_range_maximum;
  bool disable_edc_leakage_controller;
  smu7_edc_hilo_offsets edc_hilo_leakage_offsets;
  u32 edc_leakage_table[24];
};

// Twelve bytes without padding, two u32 and two u16. The fixed size of smu7_power_state depends on
// it.
struct smu7_performance_level {
  u32 memory_clock;
  u32 engine_clock;
  u16 pcie_gen;
  u16 pcie_lane;
};
struct smu7_uvd_clocks {
  u32 vclk, dclk;
};
struct smu7_vce_clocks {
  u32 evclk, ecclk;
};
// The hardware part of a power state.
struct smu7_power_state {
  u32 magic;
  smu7_uvd_clocks uvd_clks;
  smu7_vce_clocks vce_clks;
  u32 sam_clk;
  // Zero makes the overdrive setters refuse the state. A value above SMU7_MAX_HARDWARE_POWERLEVELS
  // is clamped when they look for the last level.
  u16 performance_level_count;
  bool dc_compatible;
  u32 sclk_threshold;
  smu7_performance_level performance_levels[SMU7_MAX_HARDWARE_POWERLEVELS];
};
// The sum is 4 for magic, 8 for the UVD clocks, 8 for the VCE clocks, 4 for sam_clk, 4 for the
// count with the bool and one padding byte, 4 for sclk_threshold and 2 × 12 for the levels, which
// makes 56. A new or widened field means changing SMU7_POWER_STATE_SIZE as well.
static_assert(sizeof(smu7_power_state) == SMU7_POWER_STATE_SIZE);

// The display-clock voltage table the back end keeps for the VDDC request.
struct smu7_dispclk_voltage_record {
  u32 clk;
  u32 v;
};

extern const pp_hwmgr_funcs smu7_hwmgr_funcs;

// An unchecked cast: backend must already point at a smu7_hwmgr, and a null backend comes back as
// null.
inline smu7_hwmgr* smu7_priv(pp_hwmgr* h) { return static_cast<smu7_hwmgr*>(h->backend); }
// Serves as both the version test and the fetch. The type behind pptable_info depends on the table
// version, so the cast is made for version 1 alone; callers take null as the sign to use the
// version-0 dependency tables.
inline phm_ppt_v1_table_info* smu7_v1_tables(pp_hwmgr* h) {
  return h->pp_table_version == 1 ? static_cast<phm_ppt_v1_table_info*>(h->pptable_info) : nullptr;
}
// The shared helpers' views of the back end's tables: a single DPM table
// has the {count, levels} layout of `vi_dpm_table`, an overdrive dependency
// table the {count, records} layout of a version-1.0 dependency table.
static_assert(sizeof(vi_dpm_level) == sizeof(smu7_dpm_entry));
// If the arrays started at different offsets, a helper reading through the reinterpreted pointer
// would take level data from the wrong bytes without any error at run time.
static_assert(offsetof(vi_dpm_table, dpm_level) == offsetof(smu7_single_dpm_table, levels));
static_assert(offsetof(phm_ppt_v1_clock_voltage_table, entries) == offsetof(odn_vdd_dep_table, entries));
// Returns a view and not a copy, so the pointer lives no longer than `t` and sees later changes to
// it.
inline const vi_dpm_table* smu7_vi_table(const smu7_single_dpm_table& t) {
  return reinterpret_cast<const vi_dpm_table*>(&t);
}
// The same kind of view for an overdrive dependency table. There is room for SMU7_MAX_DPM_LEVELS
// records behind it, whatever the target type would allow.
inline const phm_ppt_v1_clock_voltage_table* smu7_v1_dep_table(const odn_vdd_dep_table& t) {
  return reinterpret_cast<const phm_ppt_v1_clock_voltage_table*>(&t);
}
// The enable mask of a single DPM table, over no more levels than it holds
// and than `max_levels` (the firmware's level array, where it is shorter).
inline u32 smu7_dpm_enable_mask(const smu7_single_dpm_table& t, u32 max_levels = SMU7_MAX_DPM_LEVELS) {
  // Works on a copy, so that limiting the count for the firmware does not shorten the caller's
  // table.
  smu7_single_dpm_table bounded = t;
  if (max_levels > SMU7_MAX_DPM_LEVELS) max_levels = SMU7_MAX_DPM_LEVELS;
  // With eight levels and max_levels of 6 the copy counts six, and the helper is asked for levels
  // 0 to 5. An oversized count is cut the same way, which keeps the helper inside the array.
  if (bounded.count > max_levels) bounded.count = max_levels;
  return phm_get_dpm_level_enable_mask_value(smu7_vi_table(bounded));
}
// Chip ranges named by the back end.
bool smu7_is_deduzuv_or_later(const pp_hwmgr* h);   // Deduzuv10 .. ZedaM
bool smu7_is_ci(const pp_hwmgr* h);
// The two groups of Deduzuv refresh boards (by device and revision).
bool smu7_refresh_group_1(pp_hwmgr* h);
bool smu7_refresh_group_2(pp_hwmgr* h);

// Record and initialisation.
int smu7_init_function_pointers(pp_hwmgr* hwmgr);
int smu7_hwmgr_backend_init(pp_hwmgr* hwmgr);
int smu7_hwmgr_backend_fini(pp_hwmgr* hwmgr);

// Leakage voltages and table completion.
int smu7_get_evv_voltages(pp_hwmgr* hwmgr);
void smu7_get_elb_voltages(pp_hwmgr* hwmgr);
void smu7_patch_leakage_u16(u16* voltage, const smu7_leakage_voltage* map);
void smu7_patch_leakage_u32(u32* voltage, const smu7_leakage_voltage* map);
int smu7_patch_limits_vddc(pp_hwmgr* hwmgr, phm_clock_voltage_limits* tab);
int phm_add_voltage(pp_hwmgr* hwmgr, phm_ppt_v1_voltage_lookup_table* table,
                    const phm_ppt_v1_voltage_lookup_record* record);
int smu7_sort_lookup_table(pp_hwmgr* hwmgr, phm_ppt_v1_voltage_lookup_table* table);
int smu7_complete_dependency_tables(pp_hwmgr* hwmgr);
void smu7_patch_dependency_tables_with_leakage(pp_hwmgr* hwmgr);
void smu7_set_private_data_based_on_pptable_v1(pp_hwmgr* hwmgr);
void smu7_set_private_data_based_on_pptable_v0(pp_hwmgr* hwmgr);
void smu7_patch_voltage_tables_v0(pp_hwmgr* hwmgr);
void smu7_compute_ro_range(pp_hwmgr* hwmgr);

// Voltage tables and default DPM tables.
int smu7_construct_voltage_tables(pp_hwmgr* hwmgr);
int phm_get_svi2_voltage_table_v0(atomctrl_voltage_table* table,
                                  const phm_clock_voltage_dependency_table* dep);
int smu7_setup_default_dpm_tables(pp_hwmgr* hwmgr);
int smu7_setup_default_pcie_table(pp_hwmgr* hwmgr);
u16 smu7_get_pcie_gen_support(u32 pcie_gen_cap, u32 pcie_gen);
u16 smu7_get_pcie_lane_support(u32 pcie_lane_cap, u32 pcie_lane);
int smu7_odn_initial_default_setting(pp_hwmgr* hwmgr);
int smu7_check_dpm_table_updated(pp_hwmgr* hwmgr);

// DPM bring-up and tear-down.
int smu7_setup_asic_task(pp_hwmgr* hwmgr);
int smu7_enable_dpm_tasks(pp_hwmgr* hwmgr);
int smu7_disable_dpm_tasks(pp_hwmgr* hwmgr);
int smu7_power_off_asic(pp_hwmgr* hwmgr);
int smu7_avfs_control(pp_hwmgr* hwmgr, bool enable);
int smu7_copy_and_switch_arb_sets(pp_hwmgr* hwmgr, u32 arb_src, u32 arb_dest);
int smu7_notify_has_display(pp_hwmgr* hwmgr);

// Power states and display changes.
smu7_power_state* cast_phw_smu7_power_state(pp_hw_power_state* hw);
const smu7_power_state* cast_const_phw_smu7_power_state(const pp_hw_power_state* hw);
int smu7_get_pp_table_entry(pp_hwmgr* hwmgr, unsigned long entry_index, pp_power_state* state);
int smu7_get_number_of_powerkit_table_entries(pp_hwmgr* hwmgr);
// The decoders handed to the table parsers: a version-1.0 state entry (20
// bytes, with the whole table), and a version-0 clock-info entry.
int smu7_get_pp_table_entry_callback_func_v1(pp_hwmgr* hwmgr, const void* state, pp_power_state* ps,
                                             const void* table, u32 classification_flags);
int smu7_get_pp_table_entry_callback_func_v0(pp_hwmgr* hwmgr, pp_hw_power_state* hw, unsigned int index,
                                             const void* info);
int smu7_patch_boot_state(pp_hwmgr* hwmgr, pp_hw_power_state* hw_ps);
int smu7_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request_ps, const pp_power_state* current_ps);
int smu7_check_states_equal(pp_hwmgr* hwmgr, const pp_hw_power_state* a, const pp_hw_power_state* b, bool* equal);
int smu7_set_power_state_tasks(pp_hwmgr* hwmgr, const void* input);
int smu7_upload_dpm_level_enable_mask(pp_hwmgr* hwmgr);
int smu7_display_configuration_changed_task(pp_hwmgr* hwmgr);
bool smu7_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr);
int smu7_get_sleep_divider_id_from_clock(u32 clock, u32 clock_insr);
int smu7_get_clock_by_type(pp_hwmgr* hwmgr, u32 type, zeduve_clock_list* clocks);
int smu7_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* clocks);
u32 smu7_get_mem_latency(pp_hwmgr* hwmgr, u32 clock);
int smu7_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges);
int smu7_get_max_high_clocks(pp_hwmgr* hwmgr, phm_simple_clock_info* clocks);
int smu7_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32 designation, u32 index,
                               phm_performance_level* level);
int smu7_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* hwmgr);
u32 smu7_dpm_get_sclk(pp_hwmgr* hwmgr, bool low);
u32 smu7_dpm_get_mclk(pp_hwmgr* hwmgr, bool low);

// Clock levels, overdrive, profiles and sensors.
int smu7_force_dpm_level(pp_hwmgr* hwmgr, u32 level);
// The three outputs are level indexes despite their names; the caller shifts 1 by them to get a
// mask. On -EINVAL they are left unwritten. The call also stores the reference clocks in
// pstate_sclk and pstate_mclk.
int smu7_get_profiling_clk(pp_hwmgr* hwmgr, u32 level, u32* sclk_mask, u32* mclk_mask, u32* pcie_mask);
// Here `mask` is a real bit mask with one bit per level. An empty mask gives -EINVAL, while an
// unknown type is ignored and returns 0.
int smu7_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask);
// `buf` must have room for a 4096-byte page. The result is the number of characters written,
// without the terminator.
int smu7_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf);
int smu7_get_sclk_od(pp_hwmgr* hwmgr);
// `value` is a percentage over the default top clock, and anything above 20 counts as 20.
int smu7_set_sclk_od(pp_hwmgr* hwmgr, u32 value);
int smu7_get_mclk_od(pp_hwmgr* hwmgr);
int smu7_set_mclk_od(pp_hwmgr* hwmgr, u32 value);
// For the edit types, `input` holds triples of level index, clock in MHz and voltage in mV, and
// `size` counts the numbers and not the triples.
int smu7_odn_edit_dpm_table(pp_hwmgr* hwmgr, u32 type, long* input, u32 size);
int smu7_get_power_profile_mode(pp_hwmgr* hwmgr, char* buf);
// The mode is read from input[size], after the parameters, so the array needs size + 1 elements.
int smu7_set_power_profile_mode(pp_hwmgr* hwmgr, long* input, u32 size);
// `size` gives the buffer's capacity on entry and must be at least 4, since every sensor value is
// a u32.
int smu7_read_sensor(pp_hwmgr* hwmgr, int idx, void* value, int* size);
// Each 64-bit address arrives as two halves, the low one first. All five parameters are u32, so
// swapped arguments compile without a warning.
int smu7_notify_smu_buffer_address(pp_hwmgr* hwmgr, u32 virtual_addr_low, u32 virtual_addr_hi,
                                   u32 mc_addr_low, u32 mc_addr_hi, u32 size);

// Power tune.
struct smu7_gpu_pt_config_reg {
  u32 offset, mask, shift, value, type;
};
inline constexpr u32 SMU7_CONFIGREG_MMR = 0, SMU7_CONFIGREG_SMC_IND = 1, SMU7_CONFIGREG_DIDT_IND = 2,
                     SMU7_CONFIGREG_GC_CAC_IND = 3, SMU7_CONFIGREG_CACHE = 4;
inline constexpr u32 SMU7_PT_END = 0xFFFFFFFF;
int smu7_program_pt_config_registers(pp_hwmgr* hwmgr, const smu7_gpu_pt_config_reg* table);
int smu7_enable_didt(pp_hwmgr* hwmgr, bool enable);
int smu7_enable_didt_config(pp_hwmgr* hwmgr);
int smu7_disable_didt_config(pp_hwmgr* hwmgr);
int smu7_enable_smc_cac(pp_hwmgr* hwmgr);
int smu7_disable_smc_cac(pp_hwmgr* hwmgr);
int smu7_enable_power_containment(pp_hwmgr* hwmgr);
int smu7_disable_power_containment(pp_hwmgr* hwmgr);
int smu7_power_control_set_level(pp_hwmgr* hwmgr);
int smu7_set_power_limit(pp_hwmgr* hwmgr, u32 n);
const smu7_gpu_pt_config_reg* smu7_didt_table_for(pp_hwmgr* hwmgr);
const smu7_gpu_pt_config_reg* smu7_gc_cac_table_for(pp_hwmgr* hwmgr);

// Thermal and fan.
struct smu7_fan_speed_info {
  u32 min_percent, max_percent, min_rpm, max_rpm;
  bool supports_percent_read, supports_percent_write, supports_rpm_read, supports_rpm_write;
};
void smu7_set_dpm_event_sources(pp_hwmgr* hwmgr, u32 sources);
// The sensor interface hands this result on unchanged apart from a cast to u32.
int smu7_thermal_get_temperature(pp_hwmgr* hwmgr);
int smu7_fan_ctrl_set_static_mode(pp_hwmgr* hwmgr, u32 mode);
int smu7_fan_ctrl_set_default_mode(pp_hwmgr* hwmgr);
int smu7_fan_ctrl_start_smc_fan_control(pp_hwmgr* hwmgr);
int smu7_fan_ctrl_stop_smc_fan_control(pp_hwmgr* hwmgr);
int smu7_set_max_fan_rpm_output(pp_hwmgr* hwmgr, u16 value);
int smu7_set_max_fan_pwm_output(pp_hwmgr* hwmgr, u16 value);
int smu7_fan_ctrl_get_fan_speed_info(pp_hwmgr* hwmgr, void* info);
void smu7_set_fan_control_mode(pp_hwmgr* hwmgr, u32 mode);
u32 smu7_get_fan_control_mode(pp_hwmgr* hwmgr);
// The peak profile passes 255 here when it is entered.
int smu7_fan_ctrl_set_fan_speed_pwm(pp_hwmgr* hwmgr, u32 speed);
int smu7_fan_ctrl_get_fan_speed_pwm(pp_hwmgr* hwmgr, u32* speed);
int smu7_fan_ctrl_set_fan_speed_rpm(pp_hwmgr* hwmgr, u32 speed);
int smu7_fan_ctrl_get_fan_speed_rpm(pp_hwmgr* hwmgr, u32* speed);
// Undoes the peak profile's fan setting when another level is selected.
int smu7_fan_ctrl_reset_fan_speed_to_default(pp_hwmgr* hwmgr);
int smu7_thermal_ctrl_uninitialize_thermal_controller(pp_hwmgr* hwmgr);
int smu7_register_irq_handlers(pp_hwmgr* hwmgr);
int smu7_thermal_disable_alert(pp_hwmgr* hwmgr);
int smu7_thermal_stop_thermal_controller(pp_hwmgr* hwmgr);
int smu7_start_thermal_controller(pp_hwmgr* hwmgr, phm_temperature_range* range);
int smu7_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range);

// Clock and power gating.
int smu7_powerdown_uvd(pp_hwmgr* hwmgr);
int smu7_powerup_uvd(pp_hwmgr* hwmgr);
int smu7_powerdown_vce(pp_hwmgr* hwmgr);
int smu7_powerup_vce(pp_hwmgr* hwmgr);
void smu7_powergate_uvd(pp_hwmgr* hwmgr, bool gate);
void smu7_powergate_vce(pp_hwmgr* hwmgr, bool gate);
int smu7_disable_clock_power_gating(pp_hwmgr* hwmgr);
int smu7_update_clock_gatings(pp_hwmgr* hwmgr, const u32* msg_id);
int smu7_powergate_gfx(pp_hwmgr* hwmgr, bool enable);

// Register access shared by the back end's units.
u32 smu7_rreg(pp_hwmgr* h, u32 reg);
void smu7_wreg(pp_hwmgr* h, u32 reg, u32 v);
u32 smu7_rind(pp_hwmgr* h, u32 space, u32 reg);
void smu7_wind(pp_hwmgr* h, u32 space, u32 reg, u32 v);
// Read-modify-write of bits [shift, shift + width) of an indirect register.
void smu7_wind_field(pp_hwmgr* h, u32 space, u32 reg, u32 shift, u32 width, u32 v);
// Returns the field moved down to bit 0. The PCIe speed is read with shift 13 and width 2, which
// takes bits 13 and 14 and gives a value from 0 to 3.
u32 smu7_rind_field(pp_hwmgr* h, u32 space, u32 reg, u32 shift, u32 width);
// For messages without an argument; the overload below carries one 32-bit parameter.
int smu7_send(pp_hwmgr* h, u16 msg);
int smu7_send(pp_hwmgr* h, u16 msg, u32 param);
// The soft register `member` of the SMU manager's soft-register block.
u32 smu7_soft_reg_address(pp_hwmgr* h, u32 member);

}  // namespace orv::pk

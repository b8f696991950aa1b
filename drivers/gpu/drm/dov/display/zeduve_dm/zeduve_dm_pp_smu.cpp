// The display manager's power bridge: the services the Display Core's clock
// managers call to learn the clock levels the display may use and to hand
// over the display's requirements, and the `pp_smu_funcs` callbacks of the
// DCN 1.0 to 2.1 managers.  Every service forwards to a slot of the device's
// power-management table with the device's handle, converting units (the
// power management counts many clocks in 10 kHz) and clock types.  A
// missing table or slot is never the caller's error.
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"

#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

#include <type_traits>

namespace orv {

// Layouts of the level lists the power management fills through the
// type-taking slots: a count and up to 16 entries, clocks in kHz.
struct dm_pp_pm_clock_list {
  // Written by the power management and not trusted as a loop bound: readers pass it through
  // bounded_levels before they index the array.
  u32 num_levels;
  u32 clocks_in_khz[DM_PP_MAX_CLOCK_LEVELS];
};
// Same idea, with each level's clock and voltage side by side. The order and width of the fields
// are what the slot writes, so neither can change on this side alone.
struct dm_pp_pm_levels_with_voltage {
  u32 num_levels;
  struct {
    u32 clocks_in_khz;
    u32 voltage_in_mv;
  } data[DM_PP_MAX_CLOCK_LEVELS];
};
// Catches the two latency lists drifting apart in size. It does not compare field order.
static_assert(sizeof(pp_clock_levels_with_latency) == sizeof(dm_pp_clock_levels_with_latency));

namespace {

// A null context gives a null device, which pm_slot in turn answers with a null slot, so callers
// need no checks of their own along this chain.
zeduve_device* dev_of(const dc_context* ctx) { return ctx ? ctx->driver_context : nullptr; }

// The slot of the device's table, or null when the table or slot is missing.
template <auto Slot>
auto pm_slot(const zeduve_device* adev) -> std::remove_cvref_t<decltype(adev->pp_funcs->*Slot)> {
  // A slot that comes back non-null proves that the device and its table exist. Callers rely on
  // this when they read adev->pp_handle after testing nothing but the slot.
  if (!adev || !adev->pp_funcs) return nullptr;
  return adev->pp_funcs->*Slot;
}

// Used for log text only. A value outside the listed types falls out of the switch and reads
// "Invalid".
const char* clock_type_name(dm_pp_clock_type type) {
  switch (type) {
    case DM_PP_CLOCK_TYPE_DISPLAY_CLK: return "Display";
    case DM_PP_CLOCK_TYPE_ENGINE_CLK: return "Engine";
    case DM_PP_CLOCK_TYPE_MEMORY_CLK: return "Memory";
    case DM_PP_CLOCK_TYPE_DCFCLK: return "DCF";
    case DM_PP_CLOCK_TYPE_DCEFCLK: return "DCEF";
    case DM_PP_CLOCK_TYPE_SOCCLK: return "SoC";
    case DM_PP_CLOCK_TYPE_PIXELCLK: return "Pixel";
    case DM_PP_CLOCK_TYPE_DISPLAYPHYCLK: return "Display PHY";
    case DM_PP_CLOCK_TYPE_DPPCLK: return "DPP";
    case DM_PP_CLOCK_TYPE_FCLK: return "F";
  }
  return "Invalid";
}

// The built-in levels used when the power management cannot answer.
void get_default_clock_levels(dm_pp_clock_type type, dm_pp_clock_levels* clks) {
  // Clocks in kHz, in ascending order. Each count in the switch below must match the length of its
  // list.
  static constexpr u32 kDisp[] = {300000, 400000, 496560, 626090, 685720, 757900};
  static constexpr u32 kEngine[] = {300000, 360000, 423530, 514290, 626090, 720000};
  static constexpr u32 kMemory[] = {333000, 800000};
  // A type without a built-in list keeps the null pointer and a count of 0, so the copy loop does
  // not run and the caller sees no levels.
  const u32* src = nullptr;
  u32 n = 0;
  switch (type) {
    case DM_PP_CLOCK_TYPE_DISPLAY_CLK: src = kDisp; n = 6; break;
    case DM_PP_CLOCK_TYPE_ENGINE_CLK: src = kEngine; n = 6; break;
    case DM_PP_CLOCK_TYPE_MEMORY_CLK: src = kMemory; n = 2; break;
    default: break;
  }
  clks->num_levels = n;
  for (u32 i = 0; i < n; i++) clks->clocks_in_khz[i] = src[i];
}

// The level count the power management reported, at most 16.
u32 bounded_levels(dm_pp_clock_type type, u32 reported) {
  // The lists on both sides have room for 16 entries, so a report of 20 is logged and cut to 16
  // before anyone copies.
  if (reported > DM_PP_MAX_CLOCK_LEVELS) {
    printk(KERN_INFO "[drm] DM_PPLIB: Warning: %s clock: number of levels %d exceeds maximum of %d!\n",
           clock_type_name(type), reported, DM_PP_MAX_CLOCK_LEVELS);
    return DM_PP_MAX_CLOCK_LEVELS;
  }
  return reported;
}

// Cuts off the levels above the validation clock (kHz): the first level i
// above it leaves i levels, or one when even the lowest is above.
void cut_boosted_levels(dm_pp_clock_levels* clks, u32 max_khz, const char* fmt) {
  // Expects ascending clocks. With levels 300000, 514290, 720000 and 800000 and a limit of 720000,
  // the first level above is at index 3, so three remain. A level equal to the limit is kept.
  for (u32 i = 0; i < clks->num_levels; i++) {
    if (clks->clocks_in_khz[i] > max_khz) {
      printk(fmt, clks->num_levels, i);
      clks->num_levels = i > 0 ? i : 1;
      return;
    }
  }
}

// Finds the device behind a callback's interface pointer through the context that dm_pp_get_funcs
// stored in it. Null gives null.
zeduve_device* bridge_dev(pp_smu* pp) { return pp ? dev_of(pp->dm) : nullptr; }

// Version 2 results of a slot's answer.
pp_smu_status status_of(int r) { return r ? PP_SMU_RESULT_FAIL : PP_SMU_RESULT_OK; }

// Common path of the version 2 clock requests. A missing slot is reported as unsupported, which
// the caller can tell from a request that was refused.
pp_smu_status voltage_request(pp_smu* pp, u32 pm_type, int mhz) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::display_clock_voltage_request>(adev);
  if (!fn) return PP_SMU_RESULT_UNSUPPORTED;
  // The callbacks speak MHz and the request kHz: 600 becomes 600000.
  pp_display_clock_request req{pm_type, static_cast<u32>(mhz) * 1000u};
  return status_of(fn(adev->pp_handle, &req));
}

// The watermark slot of the version 2 and 3 range sets: the interface's
// display slot, or the software SMU's, which takes the same record.
auto watermark_slot(const zeduve_device* adev) -> int (*)(void*, void*) {
  // The display slot wins when both are set. If neither is, the result is null and the caller must
  // test it.
  if (auto fn = pm_slot<&zeduve_pm_funcs::set_watermarks_for_clocks_ranges>(adev)) return fn;
  return pm_slot<&zeduve_pm_funcs::set_watermarks_for_clock_ranges>(adev);
}

// --- Version 1 -------------------------------------------------------------------

void v1_set_display_count(pp_smu* pp, int count) {
  // The version 1 callbacks return nothing, so a missing slot and an error from the slot are both
  // dropped without a trace.
  zeduve_device* adev = bridge_dev(pp);
  if (auto fn = pm_slot<&zeduve_pm_funcs::set_active_display_count>(adev)) fn(adev->pp_handle, count);
}

// The value goes through in MHz, unlike voltage_request, which scales to kHz.
void v1_set_min_deep_sleep_dcfclk(pp_smu* pp, int mhz) {
  zeduve_device* adev = bridge_dev(pp);
  if (auto fn = pm_slot<&zeduve_pm_funcs::set_min_deep_sleep_dcefclk>(adev)) fn(adev->pp_handle, mhz);
}

// Uses a slot of its own, whereas version 2 sends the same demand as a clock voltage request.
void v1_set_hard_min_dcfclk(pp_smu* pp, int mhz) {
  zeduve_device* adev = bridge_dev(pp);
  if (auto fn = pm_slot<&zeduve_pm_funcs::set_hard_min_dcefclk_by_freq>(adev)) fn(adev->pp_handle, mhz);
}

void v1_set_hard_min_fclk(pp_smu* pp, int mhz) {
  zeduve_device* adev = bridge_dev(pp);
  if (auto fn = pm_slot<&zeduve_pm_funcs::set_hard_min_fclk_by_freq>(adev)) fn(adev->pp_handle, mhz);
}

void v1_set_pme_workaround(pp_smu* pp) {
  zeduve_device* adev = bridge_dev(pp);
  if (auto fn = pm_slot<&zeduve_pm_funcs::notify_smu_enable_pwe>(adev)) fn(adev->pp_handle);
}

// Translates the DC's watermark ranges into the record the power management takes, with MHz turned
// into kHz. Unlike the later versions it uses only the display slot, with no fallback.
void v1_set_watermark_ranges(pp_smu* pp, pp_smu_wm_range_sets* ranges) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::set_watermarks_for_clocks_ranges>(adev);
  if (!fn || !ranges) return;
  dm_pp_wm_sets_soc15 out{};
  // The DC's counts are bounded by the four sets either record holds.
  out.num_wm_dmif_sets = ranges->num_reader_wm_sets < 4 ? ranges->num_reader_wm_sets : 4;
  out.num_wm_mcif_sets = ranges->num_writer_wm_sets < 4 ? ranges->num_writer_wm_sets : 4;
  for (u32 i = 0; i < out.num_wm_dmif_sets; i++) {
    const pp_smu_wm_set_range& r = ranges->reader_wm_sets[i];
    auto& d = out.dmif[i];
    // The set ids run from 0 to 3, and anything larger is folded to set 0.
    d.wm_set_id = r.wm_inst > 3 ? 0 : r.wm_inst;
    // For readers the data drains at the display fabric clock and fills at the memory clock.
    d.wm_max_dcfclk_khz = r.max_drain_clk_mhz * 1000u;
    d.wm_min_dcfclk_khz = r.min_drain_clk_mhz * 1000u;
    d.wm_max_memclk_khz = r.max_fill_clk_mhz * 1000u;
    d.wm_min_memclk_khz = r.min_fill_clk_mhz * 1000u;
  }
  for (u32 i = 0; i < out.num_wm_mcif_sets; i++) {
    const pp_smu_wm_set_range& r = ranges->writer_wm_sets[i];
    auto& m = out.mcif[i];
    m.wm_set_id = r.wm_inst > 3 ? 0 : r.wm_inst;
    // Writers run the other way: they fill at the SoC clock and drain into memory, so the fill and
    // drain values swap places against the reader loop above.
    m.wm_max_socclk_khz = r.max_fill_clk_mhz * 1000u;
    m.wm_min_socclk_khz = r.min_fill_clk_mhz * 1000u;
    m.wm_max_memclk_khz = r.max_drain_clk_mhz * 1000u;
    m.wm_min_memclk_khz = r.min_drain_clk_mhz * 1000u;
  }
  // The record lives on this stack frame, so it is valid only for the duration of the call.
  fn(adev->pp_handle, &out);
}

// --- Version 2 -------------------------------------------------------------------

pp_smu_status v2_set_display_count(pp_smu* pp, int count) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::set_active_display_count>(adev);
  // Version 2 callbacks keep three outcomes apart: no slot is unsupported, a non-zero answer is a
  // failure, and zero is success.
  if (!fn) return PP_SMU_RESULT_UNSUPPORTED;
  return status_of(fn(adev->pp_handle, count));
}

pp_smu_status v2_set_min_deep_sleep_dcfclk(pp_smu* pp, int mhz) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::set_min_deep_sleep_dcefclk>(adev);
  if (!fn) return PP_SMU_RESULT_UNSUPPORTED;
  return status_of(fn(adev->pp_handle, mhz));
}

// Becomes a voltage request for the DCEF clock, so version 2 does not touch the slot that
// v1_set_hard_min_dcfclk calls.
pp_smu_status v2_set_hard_min_dcfclk(pp_smu* pp, int mhz) { return voltage_request(pp, zeduve_pp_dcef_clock, mhz); }

pp_smu_status v2_set_hard_min_uclk(pp_smu* pp, int mhz) { return voltage_request(pp, zeduve_pp_mem_clock, mhz); }

// Nothing is sent to the power management. Success is reported so that the caller can go on.
pp_smu_status v2_set_pme_workaround(pp_smu*) { return PP_SMU_RESULT_OK; }

// Maps the DC's clock id to the power management's clock type. Ids without a mapping return before
// type is read, so it is set whenever the request is made.
pp_smu_status v2_set_voltage_by_clock(pp_smu* pp, pp_smu_nv_clock_id clock_id, int mhz) {
  u32 type;
  switch (clock_id) {
    case PP_SMU_NV_DISPCLK: type = zeduve_pp_disp_clock; break;
    case PP_SMU_NV_PHYCLK: type = zeduve_pp_phy_clock; break;
    case PP_SMU_NV_PIXELCLK: type = zeduve_pp_pixel_clock; break;
    default: return PP_SMU_RESULT_UNSUPPORTED;   // no clock type for other ids
  }
  return voltage_request(pp, type, mhz);
}

// Hands over the DC's own record unchanged, without the conversion version 1 does. The slot's
// answer is not passed on: the result is OK with or without a slot. Version 3 installs this same
// function.
pp_smu_status v2_set_watermark_ranges(pp_smu* pp, pp_smu_wm_range_sets* ranges) {
  zeduve_device* adev = bridge_dev(pp);
  if (auto fn = watermark_slot(adev)) fn(adev->pp_handle, ranges);
  return PP_SMU_RESULT_OK;
}

// The caller's table goes straight to the slot, which fills it. Its contents count only when the
// result is OK.
pp_smu_status v2_get_max_sustainable_clocks(pp_smu* pp, pp_smu_nv_clock_table* max_clocks) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::get_max_sustainable_clocks_by_dc>(adev);
  if (!fn) return PP_SMU_RESULT_UNSUPPORTED;
  return status_of(fn(adev->pp_handle, max_clocks));
}

// Both outputs are written by the slot alone. If the slot is missing they stay as the caller left
// them, so the status has to be checked first.
pp_smu_status v2_get_uclk_dpm_states(pp_smu* pp, u32* clock_values_in_khz, u32* num_states) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::get_uclk_dpm_states>(adev);
  if (!fn) return PP_SMU_RESULT_UNSUPPORTED;
  return status_of(fn(adev->pp_handle, clock_values_in_khz, num_states));
}

// The sense is inverted: the slot takes "disable switching", so support for the handshake is
// passed as false. A missing slot counts as success here, unlike in the query callbacks.
pp_smu_status v2_set_pstate_handshake_support(pp_smu* pp, bool pstate_handshake_supported) {
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::display_disable_memory_clock_switch>(adev);
  if (fn && fn(adev->pp_handle, !pstate_handshake_supported)) return PP_SMU_RESULT_FAIL;
  return PP_SMU_RESULT_OK;
}

// --- Version 3 -------------------------------------------------------------------

pp_smu_status v3_get_dpm_clock_table(pp_smu* pp, smu_apu_dpm_clocks* clock_table) {
  // The table is filled by the slot and is meaningful only after an OK result.
  zeduve_device* adev = bridge_dev(pp);
  auto fn = pm_slot<&zeduve_pm_funcs::get_dpm_clock_table>(adev);
  if (!fn) return PP_SMU_RESULT_UNSUPPORTED;
  return status_of(fn(adev->pp_handle, clock_table));
}

}  // namespace

// Translates the DC's clock type into the code the slots expect. A type without a case, the SoC
// clock among them, is logged and gives 0, which dm_pp_apply_clock_for_voltage_request takes as
// the sign to stop.
u32 dm_pp_to_pp_clock_type(dm_pp_clock_type dm_pp_clk_type) {
  switch (dm_pp_clk_type) {
    case DM_PP_CLOCK_TYPE_DISPLAY_CLK: return zeduve_pp_disp_clock;
    case DM_PP_CLOCK_TYPE_ENGINE_CLK: return zeduve_pp_sys_clock;
    case DM_PP_CLOCK_TYPE_MEMORY_CLK: return zeduve_pp_mem_clock;
    case DM_PP_CLOCK_TYPE_DCFCLK: return 8;   // DCF
    case DM_PP_CLOCK_TYPE_DCEFCLK: return zeduve_pp_dcef_clock;
    case DM_PP_CLOCK_TYPE_PIXELCLK: return zeduve_pp_pixel_clock;
    case DM_PP_CLOCK_TYPE_DISPLAYPHYCLK: return zeduve_pp_phy_clock;
    case DM_PP_CLOCK_TYPE_DPPCLK: return 9;   // DPP
    case DM_PP_CLOCK_TYPE_FCLK: return zeduve_pp_dcef_clock;   // the fabric clock shares the DCEF code
    default: break;
  }
  DRM_ERROR("DM_PPLIB: invalid clock type: %d!\n", dm_pp_clk_type);
  return 0;
}

// Copies the DC's demands into the configuration kept in the device, announces it through the
// slot, then has the clocks recomputed. The filling must be finished before either call, since
// both come after the new demands and work for the same device.
bool dm_pp_apply_display_requirements(const dc_context* ctx, const dm_pp_display_configuration* pp_display_cfg) {
  zeduve_device* adev = dev_of(ctx);
  // Without a device, without dynamic power management or without a configuration there is nothing
  // to apply, and that is reported as success.
  if (!adev || !adev->dpm_enabled || !pp_display_cfg) return true;
  zeduve_pp_display_configuration& cfg = adev->pm.pm_display_cfg;
  // cfg refers to the device's own record, which outlives this call. Clearing it keeps displays
  // from an earlier, larger configuration from lingering in entries that are not rewritten below.
  memset(&cfg, 0, sizeof(cfg));
  cfg.cpu_cc6_disable = pp_display_cfg->cpu_cc6_disable;
  cfg.cpu_pstate_disable = pp_display_cfg->cpu_pstate_disable;
  cfg.cpu_pstate_separation_time = pp_display_cfg->cpu_pstate_separation_time;
  cfg.nb_pstate_switch_disable = pp_display_cfg->nb_pstate_switch_disable;
  cfg.num_display = pp_display_cfg->display_count;
  cfg.num_path_including_non_display = pp_display_cfg->display_count;
  // The DC gives kHz and this record counts in 10 kHz steps, so 300000 becomes 30000. The division
  // drops any remainder. The clock fields below follow the same rule.
  cfg.min_engine_clock = pp_display_cfg->min_engine_clock_khz / 10;
  cfg.min_engine_clock_in_sr = pp_display_cfg->min_engine_clock_deep_sleep_khz / 10;
  cfg.min_memory_clock = pp_display_cfg->min_memory_clock_khz / 10;
  // The deep sleep engine clock feeds two fields, this one and min_engine_clock_in_sr above.
  cfg.min_dcef_deep_sleep_set_clk = pp_display_cfg->min_engine_clock_deep_sleep_khz / 10;
  cfg.min_dcef_set_clk = pp_display_cfg->min_dcfclock_khz / 10;
  cfg.multi_monitor_in_sync = pp_display_cfg->all_displays_in_sync;
  cfg.min_vblank_time = pp_display_cfg->avail_mclk_switch_time_us;
  cfg.display_clk = pp_display_cfg->disp_clk_khz / 10;
  cfg.dce_tolerable_mclk_in_active_latency = pp_display_cfg->avail_mclk_switch_time_in_disp_active_us;
  cfg.crtc_index = pp_display_cfg->crtc_index;
  cfg.line_time_in_us = pp_display_cfg->line_time_in_us;
  // The refresh rate of the first display stands for the whole configuration, however many
  // displays there are.
  cfg.vrefresh = pp_display_cfg->disp_configs[0].v_refresh;
  cfg.crossfire_display_index = static_cast<u32>(-1);
  cfg.min_bus_bandwidth = 0;
  // The DC never reports more displays than its six configurations.
  const u32 n = pp_display_cfg->display_count < DM_PP_MAX_DISPLAYS ? pp_display_cfg->display_count : DM_PP_MAX_DISPLAYS;
  // Controller ids count from 1, so pipe 0 becomes 1 and stays distinct from the zero that the
  // clearing left in unused entries.
  for (u32 i = 0; i < n; i++) cfg.displays[i].controller_id = pp_display_cfg->disp_configs[i].pipe_idx + 1u;
  if (auto fn = pm_slot<&zeduve_pm_funcs::display_configuration_change>(adev)) fn(adev->pp_handle, &cfg);
  // Runs even when the slot is missing.
  zeduve_pm_compute_clocks(adev);
  return true;
}

// Returns true on every path. If the slot fails, the built-in levels are given uncut. If it
// succeeds, its levels are bounded, copied and, for engine and memory clocks, cut to the
// validation clocks.
bool dm_pp_get_clock_levels_by_type(const dc_context* ctx, dm_pp_clock_type clk_type, dm_pp_clock_levels* dc_clks) {
  zeduve_device* adev = dev_of(ctx);
  // Zeroed, so a missing slot leaves a count of 0 and the caller gets an empty list.
  dm_pp_pm_clock_list pp_clks{};
  pk::phm_simple_clock_info validation_clks{};
  if (auto fn = pm_slot<&zeduve_pm_funcs::get_clock_by_type>(adev)) {
    if (fn(adev->pp_handle, dm_pp_to_pp_clock_type(clk_type), &pp_clks)) {
      get_default_clock_levels(clk_type, dc_clks);
      return true;
    }
  }
  dc_clks->num_levels = bounded_levels(clk_type, pp_clks.num_levels);
  printk(KERN_INFO "[drm] DM_PPLIB: values for %s clock\n", clock_type_name(clk_type));
  for (u32 i = 0; i < dc_clks->num_levels; i++) {
    dc_clks->clocks_in_khz[i] = pp_clks.clocks_in_khz[i];
    printk(KERN_INFO "[drm] DM_PPLIB:\t %d\n", dc_clks->clocks_in_khz[i]);
  }

  auto validation = pm_slot<&zeduve_pm_funcs::get_display_mode_validation_clocks>(adev);
  // Without validation clocks every boosted level would be cut to the
  // lowest one: a missing slot takes the defaults as a failing one does.
  if (!validation || validation(adev->pp_handle, &validation_clks)) {
    if (validation) printk(KERN_INFO "[drm] DM_PPLIB: Warning: using default validation clocks!\n");
    // In 10 kHz units: 720000 kHz for the engine and 800000 kHz for memory, the same as the
    // highest built-in levels of those two types.
    validation_clks.engine_max_clock = 72000;
    validation_clks.memory_max_clock = 80000;
    validation_clks.level = 0;
  }
  printk(KERN_INFO "[drm] DM_PPLIB: Validation clocks:\n");
  printk(KERN_INFO "[drm] DM_PPLIB:    engine_max_clock: %d\n", validation_clks.engine_max_clock);
  printk(KERN_INFO "[drm] DM_PPLIB:    memory_max_clock: %d\n", validation_clks.memory_max_clock);
  printk(KERN_INFO "[drm] DM_PPLIB:    level           : %d\n", validation_clks.level);
  // From 10 kHz to kHz, the unit of the levels they are compared with.
  const u32 engine_max_khz = validation_clks.engine_max_clock * 10;
  const u32 memory_max_khz = validation_clks.memory_max_clock * 10;

  // Levels of other clock types are returned in full, because the validation clocks cover just
  // these two.
  if (clk_type == DM_PP_CLOCK_TYPE_ENGINE_CLK)
    cut_boosted_levels(dc_clks, engine_max_khz, KERN_INFO "[drm] DM_PPLIB: reducing engine clock level from %d to %d\n");
  else if (clk_type == DM_PP_CLOCK_TYPE_MEMORY_CLK)
    cut_boosted_levels(dc_clks, memory_max_khz, KERN_INFO "[drm] DM_PPLIB: reducing memory clock level from %d to %d\n");
  return true;
}

// A failing slot returns false and leaves the output untouched, with no built-in levels to fall
// back on. A missing slot gives true with zero levels, since pp_clks starts cleared.
bool dm_pp_get_clock_levels_by_type_with_latency(const dc_context* ctx, dm_pp_clock_type clk_type,
                                                 dm_pp_clock_levels_with_latency* clk_level_info) {
  zeduve_device* adev = dev_of(ctx);
  pp_clock_levels_with_latency pp_clks{};
  if (auto fn = pm_slot<&zeduve_pm_funcs::get_clock_by_type_with_latency>(adev)) {
    if (fn(adev->pp_handle, dm_pp_to_pp_clock_type(clk_type), &pp_clks)) return false;
  }
  // Bounded before the loop, which uses the count to index both lists.
  clk_level_info->num_levels = bounded_levels(clk_type, pp_clks.num_levels);
  DRM_DEBUG("DM_PPLIB: values for %s clock\n", clock_type_name(clk_type));
  for (u32 i = 0; i < clk_level_info->num_levels; i++) {
    DRM_DEBUG("DM_PPLIB:\t %d in kHz\n", pp_clks.data[i].clocks_in_khz);
    clk_level_info->data[i].clocks_in_khz = pp_clks.data[i].clocks_in_khz;
    clk_level_info->data[i].latency_in_us = pp_clks.data[i].latency_in_us;
  }
  return true;
}

// Same flow as the latency variant, with a voltage in mV in place of the latency: false only when
// the slot itself fails, and an empty list when it is missing.
bool dm_pp_get_clock_levels_by_type_with_voltage(const dc_context* ctx, dm_pp_clock_type clk_type,
                                                 dm_pp_clock_levels_with_voltage* clk_level_info) {
  zeduve_device* adev = dev_of(ctx);
  dm_pp_pm_levels_with_voltage pp_clks{};
  if (auto fn = pm_slot<&zeduve_pm_funcs::get_clock_by_type_with_voltage>(adev)) {
    if (fn(adev->pp_handle, dm_pp_to_pp_clock_type(clk_type), &pp_clks)) return false;
  }
  clk_level_info->num_levels = bounded_levels(clk_type, pp_clks.num_levels);
  printk(KERN_INFO "[drm] DM_PPLIB: values for %s clock\n", clock_type_name(clk_type));
  for (u32 i = 0; i < clk_level_info->num_levels; i++) {
    printk(KERN_INFO "[drm] DM_PPLIB:\t %d in kHz, %d in mV\n", pp_clks.data[i].clocks_in_khz,
           pp_clks.data[i].voltage_in_mv);
    clk_level_info->data[i].clocks_in_khz = pp_clks.data[i].clocks_in_khz;
    clk_level_info->data[i].voltage_in_mv = pp_clks.data[i].voltage_in_mv;
  }
  return true;
}

// True only if the watermarks were really taken over: the chip is one of those listed, the slot
// exists and it answered 0. The ranges are forwarded without conversion.
bool dm_pp_notify_wm_clock_changes(const dc_context* ctx, dm_pp_wm_sets_with_clock_ranges* wm_with_clock_ranges) {
  zeduve_device* adev = dev_of(ctx);
  if (!adev) return false;
  switch (adev->asic_type) {
    case CHIP_DEDUZUV10:
    case CHIP_DEDUZUV11:
    case CHIP_DEDUZUV12:
    case CHIP_ZOROV:
      if (auto fn = pm_slot<&zeduve_pm_funcs::set_watermarks_for_clocks_ranges>(adev))
        return fn(adev->pp_handle, wm_with_clock_ranges) == 0;
      break;
    default: break;
  }
  return false;
}

// Not supported: the request is ignored and the caller is told so.
bool dm_pp_apply_power_level_change_request(const dc_context*, dm_pp_power_level_change_request*) { return false; }

// Asks for the voltage that a given clock needs. The frequency is already in kHz, so it is not
// scaled. A missing slot counts as success; only a slot that refuses gives false.
bool dm_pp_apply_clock_for_voltage_request(const dc_context* ctx, dm_pp_clock_for_voltage_req* clock_for_voltage_req) {
  zeduve_device* adev = dev_of(ctx);
  pp_display_clock_request req{};
  req.clock_type = dm_pp_to_pp_clock_type(clock_for_voltage_req->clk_type);
  req.clock_freq_in_khz = clock_for_voltage_req->clocks_in_khz;
  // The translation found no type and has already logged it, so no request is sent.
  if (!req.clock_type) return false;
  if (auto fn = pm_slot<&zeduve_pm_funcs::display_clock_voltage_request>(adev)) {
    if (fn(adev->pp_handle, &req)) return false;
  }
  return true;
}

// A missing slot is a failure here, because there would be no clocks to report. On false the
// output is untouched.
bool dm_pp_get_static_clocks(const dc_context* ctx, dm_pp_static_clock_info* static_clk_info) {
  zeduve_device* adev = dev_of(ctx);
  auto fn = pm_slot<&zeduve_pm_funcs::get_current_clocks>(adev);
  if (!fn) return false;
  pk::pp_clock_info pp_clk_info{};
  if (fn(adev->pp_handle, &pp_clk_info)) return false;
  const u32 state = pp_clk_info.max_clocks_state;
  // The range check comes before the cast, so only known states are converted. An unknown state is
  // logged and marked invalid, but the clocks are still reported and the result is true.
  if (state >= DM_PP_CLOCKS_STATE_ULTRA_LOW && state <= DM_PP_CLOCKS_DPM_STATE_LEVEL_7) {
    static_clk_info->max_clocks_state = static_cast<dm_pp_clocks_state>(state);
  } else {
    DRM_ERROR("DM_PPLIB: invalid powerlevel state: %d!\n", state);
    static_clk_info->max_clocks_state = DM_PP_CLOCKS_STATE_INVALID;
  }
  // From 10 kHz to kHz: 72000 becomes 720000.
  static_clk_info->max_sclk_khz = pp_clk_info.max_engine_clock * 10;
  static_clk_info->max_mclk_khz = pp_clk_info.max_memory_clock * 10;
  return true;
}

// Chooses the callback set by the display engine's version and records which one in ctx.ver, which
// tells the reader which member is filled. For an unsupported version an error is logged and funcs
// is left as it was, so the caller should clear it beforehand.
void dm_pp_get_funcs(dc_context* ctx, pp_smu_funcs* funcs) {
  switch (ctx->dce_version) {
    case DCN_VERSION_1_0:
    case DCN_VERSION_1_01:
      funcs->ctx.ver = PP_SMU_VER_1;
      // Gives the callbacks their way back to the device: bridge_dev reads this pointer. Only the
      // pointer is kept, so the context must live as long as the callbacks may be called.
      funcs->v1.pp_smu.dm = ctx;
      funcs->v1.set_display_count = v1_set_display_count;
      funcs->v1.set_watermark_ranges = v1_set_watermark_ranges;
      funcs->v1.set_hard_min_dcfclk = v1_set_hard_min_dcfclk;
      funcs->v1.set_min_deep_sleep_dcfclk = v1_set_min_deep_sleep_dcfclk;
      funcs->v1.set_hard_min_fclk = v1_set_hard_min_fclk;
      funcs->v1.set_pme_workaround = v1_set_pme_workaround;
      break;
    case DCN_VERSION_2_0:
      funcs->ctx.ver = PP_SMU_VER_2;
      funcs->v2.pp_smu.dm = ctx;
      funcs->v2.set_display_count = v2_set_display_count;
      funcs->v2.set_hard_min_dcfclk = v2_set_hard_min_dcfclk;
      funcs->v2.set_min_deep_sleep_dcfclk = v2_set_min_deep_sleep_dcfclk;
      funcs->v2.set_hard_min_uclk = v2_set_hard_min_uclk;
      funcs->v2.set_pme_workaround = v2_set_pme_workaround;
      funcs->v2.set_voltage_by_clock = v2_set_voltage_by_clock;
      funcs->v2.set_watermark_ranges = v2_set_watermark_ranges;
      funcs->v2.get_max_sustainable_clocks = v2_get_max_sustainable_clocks;
      funcs->v2.get_uclk_dpm_states = v2_get_uclk_dpm_states;
      funcs->v2.set_pstate_handshake_support = v2_set_pstate_handshake_support;
      break;
    case DCN_VERSION_2_1:
      funcs->ctx.ver = PP_SMU_VER_3;
      funcs->v3.pp_smu.dm = ctx;
      // The version 2 function fits unchanged, as it only forwards the range record to whichever
      // watermark slot exists.
      funcs->v3.set_watermark_ranges = v2_set_watermark_ranges;
      funcs->v3.get_dpm_clock_table = v3_get_dpm_clock_table;
      break;
    default:
      DRM_ERROR("smu version is not supported !\n");
      break;
  }
}

}  // namespace orv

// The hardware-manager core: the choice of SMU manager, back end and table
// parser per chip, the defaults every chip starts from, and the sequences of
// init, teardown, suspend, resume and task dispatch.
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv::pk {

// The SMU 7 back end (smu7_hwmgr.h; its header is not included here, its
// installer having the name of the core's own below).
extern const pp_hwmgr_funcs smu7_hwmgr_funcs;

// hwmgr_hw_init compares this with 0 only, so -1 and any other non-zero value let the stack start.
// A later change has no effect on pm_en until the next hwmgr_hw_init.
constinit int zeduve_dpm_setting = -1;
// The table parsers exist, and the back ends built so far (SMU 7 for the CI
// and VI chips, SMU8 for Zozedez and Rerado, SMU10 for Daded, Zeda10,
// Zeda12 and Zeda20).
constinit pp_hwmgr_chip_tables pp_hwmgr_tables = {.smu7_hwmgr = &smu7_hwmgr_funcs,
                                                  .smu8_hwmgr = &smu8_hwmgr_funcs,
                                                  .smu10_hwmgr = &smu10_hwmgr_funcs,
                                                  .zeda10_hwmgr = &zeda10_hwmgr_funcs,
                                                  .zeda12_hwmgr = &zeda12_hwmgr_funcs,
                                                  .zeda20_hwmgr = &zeda20_hwmgr_funcs,
                                                  .pptable_v0 = &pptable_v0_funcs, .pptable_v1 = &pptable_v1_0_funcs,
                                                  .zeda10_pptable = &zeda10_pptable_funcs,
                                                  .zeda12_pptable = &zeda12_pptable_funcs,
                                                  .zeda20_pptable = &zeda20_pptable_funcs,
                                                  .smumgr_by_name = pp_smumgr_by_name};

namespace {

// Masks for pp_hwmgr::feature_mask, which arrives already filled: hwmgr_early_init reads some bits
// to derive capabilities and clears others per chip. The positions must match those used by
// whoever fills the mask.
inline constexpr u32 FEATURE_MCLK_DPM = 1u << 1, FEATURE_SCLK_DS = 1u << 3,
                     FEATURE_POWER_CONTAINMENT = 1u << 4, FEATURE_UVD_HANDSHAKE = 1u << 5,
                     FEATURE_VBI_TIMEOUT = 1u << 7, FEATURE_SMU_CG = 1u << 9, FEATURE_OD = 1u << 14,
                     FEATURE_GFXOFF = 1u << 15;

// Gives null when no lookup function is installed. hwmgr_early_init stores the result untested,
// and hwmgr_sw_init is where a null SMU manager turns into -EINVAL.
const pp_smumgr_funcs* smumgr(const char* name) {
  return pp_hwmgr_tables.smumgr_by_name ? pp_hwmgr_tables.smumgr_by_name(name) : nullptr;
}

// The record and the device hold separate copies of the feature bits; device_too decides whether
// both lose them. Clearing FEATURE_GFXOFF (0x8000) from 0x8008 leaves 0x0008.
void clear_feature(pp_hwmgr* h, u32 bits, bool device_too) {
  h->feature_mask &= ~bits;
  if (device_too && h->adev) h->adev->pm.pp_feature &= ~bits;
}

// phm_cap_sq_ramping is not part of this group, so callers that want it changed do so on their
// own.
void clear_ramping_caps(pp_hwmgr* h) {
  phm_cap_unset(h, phm_cap_db_ramping);
  phm_cap_unset(h, phm_cap_td_ramping);
  phm_cap_unset(h, phm_cap_tcp_ramping);
}

void set_ramping_caps(pp_hwmgr* h) {
  phm_cap_set(h, phm_cap_db_ramping);
  phm_cap_set(h, phm_cap_td_ramping);
  phm_cap_set(h, phm_cap_tcp_ramping);
}

// Has to run after the chip branch has settled pp_table_version, because the parser is chosen from
// it. A version other than 0 or 1 leaves the parser null, and hwmgr_hw_init then switches power
// management off.
void smu7_init_function_pointers(pp_hwmgr* h) {
  h->hwmgr_funcs = pp_hwmgr_tables.smu7_hwmgr;
  if (h->pp_table_version == 0)
    h->pptable_funcs = pp_hwmgr_tables.pptable_v0;
  else if (h->pp_table_version == 1)
    h->pptable_funcs = pp_hwmgr_tables.pptable_v1;
  else
    h->pptable_funcs = nullptr;
}

// Serves the three DEDUZUV chips and ZOROV. DEDUZUV10 and ZOROV get the common list and the
// ramping group, and DEDUZUV12 gets SPLL shutdown as well.
void deduzuv_set_asic_special_caps(pp_hwmgr* h) {
  static constexpr u32 caps[] = {phm_cap_evv, phm_cap_regulator_hot, phm_cap_sq_ramping,
                                 phm_cap_automatic_dc_transition, phm_cap_memory_spread_spectrum,
                                 phm_cap_engine_spread_spectrum};
  for (u32 cap : caps) phm_cap_set(h, cap);
  // This chip returns before the ramping group is set, so of the ramping capabilities it gains
  // only phm_cap_sq_ramping from the list. SPLL shutdown depends on is_kicker.
  if (h->chip_id == CHIP_DEDUZUV11) {
    if (!h->is_kicker) phm_cap_set(h, phm_cap_spll_shutdown);
    return;
  }
  if (h->chip_id == CHIP_DEDUZUV12) phm_cap_set(h, phm_cap_spll_shutdown);
  set_ramping_caps(h);
}

}  // namespace

// Writes defaults first and lets the family and chip branches override them, so the order matters:
// a default placed after the switch would undo a chip's choice. The caller must already have set
// chip_family, chip_id, feature_mask, is_kicker and adev.
int hwmgr_early_init(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  hwmgr->usec_timeout = 1000000;
  hwmgr->dpm_level = hwmgr->request_dpm_level = PP_LEVEL_AUTO;
  // The bare numbers are capability bits that have no enumerator in phm_platform_caps.
  static constexpr u32 default_caps[] = {9, 30, phm_cap_fan_speed_in_rpm, phm_cap_dynamic_patch_power_state,
                                         phm_cap_uvd_dpm, phm_cap_vce_dpm, 101, phm_cap_smc_thermal_management};
  for (u32 cap : default_caps) phm_cap_set(hwmgr, cap);
  phm_cap_unset(hwmgr, phm_cap_pcie_performance_request);
  // Version 1 is the default; the CI family and CHIP_RUZOR set 0 before the parser is picked.
  hwmgr->pp_table_version = 1;
  // Capabilities are derived from the mask as it came in, before any chip branch clears bits from
  // it.
  if (hwmgr->feature_mask & FEATURE_SCLK_DS)
    phm_cap_set(hwmgr, phm_cap_sclk_deep_sleep);
  else
    phm_cap_unset(hwmgr, phm_cap_sclk_deep_sleep);
  if (hwmgr->feature_mask & FEATURE_POWER_CONTAINMENT) {
    phm_cap_set(hwmgr, phm_cap_power_containment);
    phm_cap_set(hwmgr, phm_cap_cac);
  } else {
    phm_cap_unset(hwmgr, phm_cap_power_containment);
    phm_cap_unset(hwmgr, phm_cap_cac);
  }
  // Only ever set to true here, so od_enabled must start out false in the record; several chip
  // branches below force it back to false.
  if (hwmgr->feature_mask & FEATURE_OD) hwmgr->od_enabled = true;
  // Starts as an identity mapping: entry 0 holds 0, entry 5 holds 5.
  for (u32 i = 0; i < PP_WORKLOAD_TYPES; i++) {
    hwmgr->workload_priority[i] = i;
    hwmgr->workload_setting[i] = i;
  }
  hwmgr->fan_default_mode = true;
  hwmgr->gfxoff_changed_by_workload = false;

  switch (hwmgr->chip_family) {
    case ZEDUVE_FAMILY_CI:
      // GFXOFF leaves both copies of the mask here. The second clear in this branch passes false,
      // so the VBI timeout and SMU clock-gating bits stay set in adev->pm.pp_feature.
      clear_feature(hwmgr, FEATURE_GFXOFF, true);
      hwmgr->smumgr_funcs = smumgr("ci_smu");
      phm_cap_unset(hwmgr, phm_cap_sq_ramping);
      clear_ramping_caps(hwmgr);
      phm_cap_set(hwmgr, phm_cap_memory_spread_spectrum);
      phm_cap_set(hwmgr, phm_cap_engine_spread_spectrum);
      clear_feature(hwmgr, FEATURE_VBI_TIMEOUT | FEATURE_SMU_CG | FEATURE_GFXOFF, false);
      hwmgr->pp_table_version = 0;
      hwmgr->od_enabled = false;
      // The pointers are tested from left to right before the subsystem vendor is read, so a
      // record without a device or PCI data just skips the special case.
      if (hwmgr->chip_id == CHIP_ZUVADIV && hwmgr->adev && hwmgr->adev->pdev &&
          hwmgr->adev->pdev->subsystem_vendor == 0x106B) {
        printk("\0016zeduve: disabling MCLK DPM on quirky ASIC\n");
        clear_feature(hwmgr, FEATURE_MCLK_DPM, true);
      }
      smu7_init_function_pointers(hwmgr);
      break;
    case ZEDUVE_FAMILY_VI:
      clear_feature(hwmgr, FEATURE_GFXOFF, true);
      switch (hwmgr->chip_id) {
        case CHIP_RUZOR:
          hwmgr->smumgr_funcs = smumgr("vuzera_smu");
          clear_feature(hwmgr, FEATURE_VBI_TIMEOUT | FEATURE_SMU_CG | FEATURE_GFXOFF, false);
          phm_cap_set(hwmgr, phm_cap_evv);
          phm_cap_unset(hwmgr, phm_cap_sq_ramping);
          clear_ramping_caps(hwmgr);
          hwmgr->pp_table_version = 0;
          hwmgr->od_enabled = false;
          break;
        case CHIP_VIVUR:
          hwmgr->smumgr_funcs = smumgr("vivur_smu");
          // FEATURE_SMU_CG is kept for this chip, unlike for RUZOR and DUVA.
          clear_feature(hwmgr, FEATURE_VBI_TIMEOUT | FEATURE_GFXOFF, false);
          phm_cap_set(hwmgr, phm_cap_evv);
          clear_ramping_caps(hwmgr);
          phm_cap_unset(hwmgr, phm_cap_sq_ramping);
          phm_cap_unset(hwmgr, phm_cap_uvd_power_gating);
          phm_cap_unset(hwmgr, phm_cap_vce_power_gating);
          break;
        case CHIP_DUVA:
          hwmgr->smumgr_funcs = smumgr("duva_smu");
          clear_feature(hwmgr, FEATURE_VBI_TIMEOUT | FEATURE_SMU_CG | FEATURE_GFXOFF, false);
          phm_cap_set(hwmgr, phm_cap_evv);
          phm_cap_unset(hwmgr, phm_cap_sq_ramping);
          clear_ramping_caps(hwmgr);
          break;
        case CHIP_DEDUZUV10:
        case CHIP_DEDUZUV11:
        case CHIP_DEDUZUV12:
          hwmgr->smumgr_funcs = smumgr("deduzuv10_smu");
          deduzuv_set_asic_special_caps(hwmgr);
          clear_feature(hwmgr, FEATURE_UVD_HANDSHAKE | FEATURE_GFXOFF, false);
          break;
        case CHIP_ZOROV:
          hwmgr->smumgr_funcs = smumgr("zorov_smu");
          deduzuv_set_asic_special_caps(hwmgr);
          clear_feature(hwmgr, FEATURE_UVD_HANDSHAKE | FEATURE_GFXOFF, false);
          break;
        default:
          // Leaves after the defaults are written but before a back end or parser is assigned, so
          // the record must not be used after this error.
          return -EINVAL;
      }
      smu7_init_function_pointers(hwmgr);
      break;
    case ZEDUVE_FAMILY_CZ:
      hwmgr->od_enabled = false;
      hwmgr->smumgr_funcs = smumgr("smu8_smu");
      clear_feature(hwmgr, FEATURE_GFXOFF, true);
      // This family does not go through smu7_init_function_pointers, so its parser is fixed here
      // and pp_table_version stays at its default of 1 although the version 0 parser is used.
      hwmgr->hwmgr_funcs = pp_hwmgr_tables.smu8_hwmgr;
      hwmgr->pptable_funcs = pp_hwmgr_tables.pptable_v0;
      break;
    case ZEDUVE_FAMILY_AI:
      switch (hwmgr->chip_id) {
        case CHIP_ZEDA10:
          clear_feature(hwmgr, FEATURE_GFXOFF, true);
          hwmgr->smumgr_funcs = smumgr("zeda10_smu");
          hwmgr->hwmgr_funcs = pp_hwmgr_tables.zeda10_hwmgr;
          hwmgr->pptable_funcs = pp_hwmgr_tables.zeda10_pptable;
          // The Zeda10 back end installs itself and, in pass-through mode,
          // probes the BACO capability; a test's own tables stay in place.
          if (hwmgr->hwmgr_funcs == &zeda10_hwmgr_funcs) {
            // The init is tied to the address of the real table, so a replaced entry in
            // pp_hwmgr_tables bypasses it. Its error ends the early init.
            const int r = zeda10_hwmgr_init(hwmgr);
            if (r) return r;
          }
          break;
        case CHIP_ZEDA12:
          // FEATURE_GFXOFF is left as it came for this chip, while ZEDA10 and ZEDA20 lose it from
          // both masks.
          hwmgr->smumgr_funcs = smumgr("zeda12_smu");
          hwmgr->hwmgr_funcs = pp_hwmgr_tables.zeda12_hwmgr;
          hwmgr->pptable_funcs = pp_hwmgr_tables.zeda12_pptable;
          break;
        case CHIP_ZEDA20:
          clear_feature(hwmgr, FEATURE_GFXOFF, true);
          hwmgr->smumgr_funcs = smumgr("zeda20_smu");
          hwmgr->hwmgr_funcs = pp_hwmgr_tables.zeda20_hwmgr;
          hwmgr->pptable_funcs = pp_hwmgr_tables.zeda20_pptable;
          break;
        default:
          return -EINVAL;
      }
      break;
    case ZEDUVE_FAMILY_RV:
      if (hwmgr->chip_id != CHIP_DADED) return -EINVAL;
      hwmgr->od_enabled = false;
      hwmgr->smumgr_funcs = smumgr("smu10_smu");
      hwmgr->hwmgr_funcs = pp_hwmgr_tables.smu10_hwmgr;
      hwmgr->pptable_funcs = pp_hwmgr_tables.pptable_v0;
      break;
    default:
      return -EINVAL;
  }
  return 0;
}

// Needs the SMU manager chosen by hwmgr_early_init. A failure to register interrupt handlers is
// ignored, so the result reflects smu_init alone.
int hwmgr_sw_init(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->smumgr_funcs || !hwmgr->smumgr_funcs->smu_init) return -EINVAL;
  phm_register_irq_handlers(hwmgr);
  printk("\0016zeduve: hwmgr_sw_init smu backed is %s\n", hwmgr->smumgr_funcs->name);
  return hwmgr->smumgr_funcs->smu_init(hwmgr);
}

// Reports success even if smu_fini fails or was never available.
int hwmgr_sw_fini(pp_hwmgr* hwmgr) {
  if (hwmgr && hwmgr->smumgr_funcs && hwmgr->smumgr_funcs->smu_fini)
    hwmgr->smumgr_funcs->smu_fini(hwmgr);
  return 0;
}

// Brings the hardware up in a fixed order: parse the tables, start the back end, build the power
// states, set up the chip, enable DPM, then start thermal control and apply the performance
// states. Returning 0 does not mean power management runs; pm_en and adev->dpm_enabled tell that.
int hwmgr_hw_init(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  zeduve_device* adev = hwmgr->adev;
  // Computed before pm_en, which depends on it. With not_vf false and bit 4 of gim_feature set,
  // one_vf becomes true and the stack still starts.
  hwmgr->one_vf = adev && (adev->virt.gim_feature & (1u << 4));
  hwmgr->pm_en = zeduve_dpm_setting != 0 && (hwmgr->not_vf || hwmgr->one_vf);
  if (!hwmgr->pm_en) return 0;
  const pp_table_funcs* pt = hwmgr->pptable_funcs;
  const pp_hwmgr_funcs* f = hwmgr->hwmgr_funcs;
  // A chip without a parser or back end is not an error: power management is switched off and the
  // init reports success.
  if (!pt || !pt->pptable_init || !f || !f->backend_init) {
    hwmgr->pm_en = false;
    printk("\0016zeduve: dpm not supported \n");
    return 0;
  }
  int ret = pt->pptable_init(hwmgr);
  if (ret) goto err_off;
  // Copied once the parser has run, so that the device sees the fan information found in the
  // tables.
  if (adev) adev->pm.no_fan = hwmgr->thermal_controller.no_fan;
  ret = f->backend_init(hwmgr);
  if (ret) {
    // backend_fini is not called here, so a failing backend_init has to release whatever it took
    // itself.
    if (pt->pptable_fini) pt->pptable_fini(hwmgr);
    goto err_off;
  }
  // If either clock is zero the whole record is replaced: an sclk of 0 with a valid mclk still
  // takes both clocks and all voltages from the AC limits.
  if (hwmgr->max_clock_voltage_on_dc.sclk == 0 || hwmgr->max_clock_voltage_on_dc.mclk == 0)
    hwmgr->max_clock_voltage_on_dc = hwmgr->max_clock_voltage_on_ac;
  ret = psm_init_power_state_table(hwmgr);
  // Each step runs only while ret is still 0, so the first failure skips the rest and reaches the
  // shared unwinding below.
  if (!ret) ret = phm_setup_asic(hwmgr);
  if (!ret) ret = phm_enable_dynamic_state_management(hwmgr);
  // The bitwise operator calls both functions even if one fails, and C++ fixes no order between
  // them. Two errors merge into one number, for example -22 | -12 gives -2, so only zero or
  // non-zero is meaningful.
  if (!ret) ret = phm_start_thermal_controller(hwmgr) | psm_set_performance_states(hwmgr);
  if (ret) {
    if (f->backend_fini) f->backend_fini(hwmgr);
    if (pt->pptable_fini) pt->pptable_fini(hwmgr);
    // The power-state table of a failed pass is not kept either.
    psm_fini_power_state_table(hwmgr);
    goto err_off;
  }
  // Set last, so the device is marked as enabled only after the full sequence has succeeded.
  if (adev) adev->dpm_enabled = true;
  return 0;
err_off:
  // The back end's data and the parsed tables are gone: no later request
  // may reach them.
  hwmgr->pm_en = false;
  return ret;
}

// Results of the steps are ignored so that the teardown runs to its end. DPM and gating are
// disabled while the back end still has its data, then the back end, the parsed tables and the
// power states are released.
int hwmgr_hw_fini(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->pm_en || !hwmgr->not_vf) return 0;
  phm_stop_thermal_controller(hwmgr);
  psm_set_boot_states(hwmgr);
  psm_adjust_power_state_dynamic(hwmgr, true, nullptr);
  phm_disable_dynamic_state_management(hwmgr);
  phm_disable_clock_power_gatings(hwmgr);
  if (hwmgr->hwmgr_funcs && hwmgr->hwmgr_funcs->backend_fini) hwmgr->hwmgr_funcs->backend_fini(hwmgr);
  if (hwmgr->pptable_funcs && hwmgr->pptable_funcs->pptable_fini) hwmgr->pptable_funcs->pptable_fini(hwmgr);
  return psm_fini_power_state_table(hwmgr);
}

// Stops at the first failure once the boot state is requested, so the chip is powered off only
// after the switch to that state succeeded. The back end and the tables are kept for hwmgr_resume.
int hwmgr_suspend(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->pm_en || !hwmgr->not_vf) return 0;
  phm_disable_smc_firmware_ctf(hwmgr);
  int ret = psm_set_boot_states(hwmgr);
  if (ret) return ret;
  ret = psm_adjust_power_state_dynamic(hwmgr, true, nullptr);
  if (ret) return ret;
  return phm_power_off_asic(hwmgr);
}

// Repeats the hardware half of hwmgr_hw_init without parsing the tables or running backend_init
// again, so it relies on the data kept across hwmgr_suspend.
int hwmgr_resume(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  if (!hwmgr->not_vf || !hwmgr->pm_en) return 0;
  int ret = phm_setup_asic(hwmgr);
  if (ret) return ret;
  ret = phm_enable_dynamic_state_management(hwmgr);
  if (ret) return ret;
  ret = phm_start_thermal_controller(hwmgr) | psm_set_performance_states(hwmgr);
  if (ret) return ret;
  // Passes false so that the display settings are processed again, whereas hwmgr_suspend passes
  // true.
  return psm_adjust_power_state_dynamic(hwmgr, false, nullptr);
}

namespace {
// Translates the caller's state number into a pp_power_state::ui_label value. State 4 becomes
// label 5, and an unknown number becomes 0, the label for none.
u32 power_state_convert(u32 state) {
  switch (state) {
    case 2: return 1;   // battery
    case 3: return 3;   // balanced
    case 4: return 5;   // performance
    default: return 0;
  }
}
}  // namespace

// Runs one task to completion and returns the first error. user_state is read for
// ZEDUVE_PP_TASK_ENABLE_USER_STATE alone and may be null for the others.
int hwmgr_handle_task(pp_hwmgr* hwmgr, u32 task_id, const u32* user_state) {
  if (!hwmgr) return -EINVAL;
  switch (task_id) {
    case ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE: {
      if (!hwmgr->not_vf) return 0;
      // The back end is told before any state changes. Its own failure does not show up here,
      // because the wrapper drops the slot's result.
      int ret = phm_pre_display_configuration_changed(hwmgr);
      if (ret) return ret;
      ret = phm_set_cpu_power_state(hwmgr);
      if (ret) return ret;
      ret = psm_set_performance_states(hwmgr);
      if (ret) return ret;
      return psm_adjust_power_state_dynamic(hwmgr, false, nullptr);
    }
    case ZEDUVE_PP_TASK_ENABLE_USER_STATE: {
      if (!hwmgr->not_vf) return 0;
      if (!user_state) return -EINVAL;
      // Filled in by the lookup and then passed on as the new state, so the switch targets the
      // user's choice; the other tasks pass null there.
      pp_power_state* requested = nullptr;
      int ret = psm_set_user_performance_state(hwmgr, power_state_convert(*user_state), &requested);
      if (ret) return ret;
      return psm_adjust_power_state_dynamic(hwmgr, true, requested);
    }
    case ZEDUVE_PP_TASK_READJUST_POWER_STATE:
    case ZEDUVE_PP_TASK_COMPLETE_INIT:
      return psm_adjust_power_state_dynamic(hwmgr, true, nullptr);
    default:
      // An unknown task is accepted silently, so a caller cannot tell it from one that was done.
      return 0;
  }
}

}  // namespace orv::pk

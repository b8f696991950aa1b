// The Zeda10 back end: initialisation of its record, the DPM tables and the
// SMC power-play table it builds from the parsed VBIOS tables, and the
// bring-up and tear-down of dynamic power management.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

// The message is passed through %s, so a percent sign in it is printed as it stands. In the
// prefix, the octal escape \001 takes three digits at most, which leaves the 4 as a character of
// its own: the kernel's marker byte followed by the warning level.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)
#define PK_INFO(msg) printk_ratelimited("\0016zeduve: [powerkit] %s\n", msg)

// Sends the request for one feature and leaves the feature's enabled flag alone, so a caller has
// to update that flag itself once this returns 0. The bitmap comes from init_smc_feature_table,
// which must have run before. The index isn't checked and must be below GNLD_FEATURES_MAX.
int z10_switch_feature(pp_hwmgr* h, u32 feature, bool enable) {
  return zeda10_set_smc_features(h, enable, z10(h)->smu_features[feature].smu_feature_bitmap);
}

namespace {

constexpr u32 kDfDramBaseAddress = 0x44;
// This is the last valid index and not the number of entries, hence the + 1 in the array size and
// the <= and > tests against it.
constexpr u32 kMaxMemChannelIndex = 8;
constexpr u8 kChannelTable[kMaxMemChannelIndex + 1] = {1, 2, 0, 4, 0, 8, 0, 16, 2};

// The three wrappers return the SMU manager's status. send drops any answer, while query passes it
// back through its pointer, so status and answer have to be told apart at each call.
int send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32* answer) { return smum_send_msg_to_smc(h, msg, answer); }

bool supported(zeda10_hwmgr* d, u32 f) { return d->smu_features[f].supported; }

// --- Initialisation ----------------------------------------------------------

void set_default_registry_data(pp_hwmgr* h) {
  // The mask bits have two senses here. The dpm fields hold "disabled" and take the inverted bit,
  // while the support fields take the bit itself. With a mask of 0, gfxclk_dpm_disabled becomes 1
  // and avfs_support becomes 0, so both are off.
  zeda10_hwmgr* d = z10(h);
  const u32 m = h->feature_mask;
  d->gfxclk_dpm_disabled = !(m & (1u << 0));
  d->mclk_dpm_disabled = !(m & (1u << 1));
  d->pcie_dpm_disabled = !(m & (1u << 2));
  d->deep_sleep_support = (m >> 3) & 1;
  // One bit drives three flags: power containment, package power tracking and the TDC limit are on
  // or off together. init_smc_feature_table later derives GNLD_PPT and GNLD_TDC from them.
  const u8 pc = (m >> 4) & 1;
  d->power_containment_support = d->pkg_pwr_tracking_enabled = d->tdc_limit_enabled = pc;
  d->ulv_support = (m >> 8) & 1;
  d->clock_stretcher_support = (m >> 10) & 1;
  d->socclk_dpm_disabled = !(m & (1u << 12));
  d->dcefclk_dpm_disabled = !(m & (1u << 13));
  d->avfs_support = (m >> 18) & 1;
  d->prefetcher_disabled = 0;
  d->disable_watermark = 0;
  d->thermal_support = d->fw_ctf_enabled = d->fan_control_support = 1;
  d->led_dpm_enabled = d->vr0hot_enabled = d->vr1hot_enabled = 1;
  d->regulator_hot_gpio_support = 1;
  d->didt_support = 1;
  d->didt_mode = 6;
  d->sq_ramping_support = 1;
  d->db_ramping_support = d->td_ramping_support = d->tcp_ramping_support = d->dbr_ramping_support = 0;
  d->edc_didt_support = 1;
  d->gc_didt_support = d->psm_didt_support = 0;
  d->gfxclk_average_alpha = d->socclk_average_alpha = d->uclk_average_alpha = d->gfx_activity_average_alpha = 25;
  // All ones marks a coefficient as not given. zeda10_populate_avfs_parameters takes the VBIOS
  // equation as long as either of the first two coefficients still has this value, so 0 counts as
  // a given coefficient.
  for (auto& eq : d->quad_eq)
    for (u32& c : eq) c = ~0u;
  d->smu_features_mask = 0xFF;
}

// Turns the registry flags into platform capabilities. It needs set_default_registry_data and the
// voltage control probing to have run. init_smc_feature_table reads some of these capabilities
// back, so it has to come afterwards.
void zeda10_set_features_platform_caps(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  zeda10_pptable_info* info = z10_info(h);
  phm_cap_set(h, phm_cap_sclk_deep_sleep);
  phm_cap_set(h, phm_cap_dynamic_patch_power_state);
  // vddci_control is nonzero only if the probing in zeda10_hwmgr_backend_init found a GPIO table
  // for VDDCI. Without one the capability is withdrawn, even if it was set on entry.
  if (d->vddci_control == 0) phm_cap_unset(h, phm_cap_vddci_control);
  phm_cap_set(h, phm_cap_smc_thermal_management);
  if (h->adev && (h->adev->pg_flags & 0x8)) phm_cap_set(h, phm_cap_uvd_power_gating);
  if (h->adev && (h->adev->pg_flags & 0x10)) phm_cap_set(h, phm_cap_vce_power_gating);
  // Power containment, SQ ramping and the range 111 to 118 are cleared first and set again below
  // where a flag asks for it, so nothing set earlier survives by accident. With the defaults,
  // edc_didt_support is 1 while the dbr, gc and psm flags are 0, so 116 ends set and 115, 117 and
  // 118 end clear.
  phm_cap_unset(h, phm_cap_power_containment);
  phm_cap_unset(h, phm_cap_sq_ramping);
  for (u32 c = 111; c <= 118; c++) phm_cap_unset(h, c);
  constexpr u32 kAlwaysCaps[] = {9, 30, 128, 148, 153};
  for (u32 c : kAlwaysCaps) phm_cap_set(h, c);
  if (d->didt_support) {
    phm_cap_set(h, phm_cap_didt_support);
    if (d->sq_ramping_support) phm_cap_set(h, phm_cap_sq_ramping);
    if (d->db_ramping_support) phm_cap_set(h, phm_cap_db_ramping);
    if (d->td_ramping_support) phm_cap_set(h, phm_cap_td_ramping);
    if (d->tcp_ramping_support) phm_cap_set(h, phm_cap_tcp_ramping);
    if (d->dbr_ramping_support) phm_cap_set(h, 115);
    if (d->edc_didt_support) phm_cap_set(h, 116);
    if (d->gc_didt_support) phm_cap_set(h, 117);
    if (d->psm_didt_support) phm_cap_set(h, 118);
  }
  if (d->power_containment_support) phm_cap_set(h, phm_cap_power_containment);
  phm_cap_set(h, phm_cap_cac);
  // Clock stretching needs the support flag as well as a nonzero stretch amount in the parsed
  // tables. Each pointer is tested before it is followed, so a missing table just leaves the
  // capability as it was.
  if (info && info->tdp_table && h->dyn_cac_dtp_table && h->dyn_cac_dtp_table->clock_stretch_amount &&
      d->clock_stretcher_support)
    phm_cap_set(h, phm_cap_clock_stretcher);
  phm_cap_set(h, phm_cap_regulator_hot);
  phm_cap_set(h, phm_cap_automatic_dc_transition);
  phm_cap_set(h, phm_cap_uvd_dpm);
  phm_cap_set(h, phm_cap_vce_dpm);
}

// Rebuilds the feature array from the registry flags and capabilities, then asks the firmware for
// its version, because support for ACG depends on it. A failed version query ends the function
// before the ACG and PCC limit decisions, which leaves both unsupported.
int init_smc_feature_table(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  for (u32 i = 0; i < GNLD_FEATURES_MAX; i++) {
    // Each feature starts unsupported and disabled, with the bit of its own index as bitmap. The
    // shift needs GNLD_FEATURES_MAX to be at most 32. The id 0xFFFF remains only on GNLD_FAST_PPT,
    // as the next line replaces it for the others.
    d->smu_features[i] = {false, false, 0xFFFF, 1u << i};
    if (i != GNLD_FAST_PPT) d->smu_features[i].smu_feature_id = i;
  }
  auto set = [&](u32 f, bool on) { d->smu_features[f].supported = on; };
  set(GNLD_DPM_PREFETCHER, !d->prefetcher_disabled);
  set(GNLD_DPM_GFXCLK, !d->gfxclk_dpm_disabled);
  set(GNLD_DPM_UCLK, !d->mclk_dpm_disabled);
  set(GNLD_DPM_SOCCLK, !d->socclk_dpm_disabled);
  set(GNLD_DPM_UVD, phm_cap_enabled(h, phm_cap_uvd_dpm));
  set(GNLD_DPM_VCE, phm_cap_enabled(h, phm_cap_vce_dpm));
  set(GNLD_DPM_LINK, true);
  set(GNLD_DPM_DCEFCLK, !d->dcefclk_dpm_disabled);
  set(GNLD_AVFS, d->avfs_support);
  // The four deep sleep features share one decision, which needs both the capability and the
  // registry flag. The capability is set unconditionally in zeda10_set_features_platform_caps, so
  // in practice bit 3 of the feature mask decides.
  const bool ds = phm_cap_enabled(h, phm_cap_sclk_deep_sleep) && d->deep_sleep_support;
  constexpr u32 kDs[] = {GNLD_DS_GFXCLK, GNLD_DS_SOCCLK, GNLD_DS_LCLK, GNLD_DS_DCEFCLK};
  for (u32 f : kDs) set(f, ds);
  set(GNLD_PPT, d->pkg_pwr_tracking_enabled);
  set(GNLD_TDC, d->tdc_limit_enabled);
  set(GNLD_THERMAL, d->thermal_support);
  set(GNLD_VR0HOT, d->vr0hot_enabled);
  set(GNLD_VR1HOT, d->vr1hot_enabled);
  set(GNLD_FW_CTF, d->fw_ctf_enabled);
  set(GNLD_LED_DISPLAY, d->led_dpm_enabled);
  set(GNLD_FAN_CONTROL, d->fan_control_support);
  set(GNLD_DIDT, d->didt_support);
  u32 version = 0;
  if (const int r = query(h, Z10_MSG_GetSmuVersion, &version)) return r;
  // The top byte of the version selects ACG support: 0x05001200 >> 24 is 5 and turns it on, while
  // any other top byte leaves it off.
  h->smu_version = version;
  set(GNLD_ACG, (version >> 24) == 5);
  const pci_dev* pdev = h->adev ? h->adev->pdev : nullptr;
  // The PCC limit applies to these three device ids at revision 0, and only if the subsystem
  // vendor isn't 0x1002. Elsewhere it keeps the false from the loop above, and
  // zeda10_enable_disable_PCC_limit_feature then returns without sending anything.
  if (pdev && (pdev->device == 0x6861 || pdev->device == 0x6862 || pdev->device == 0x6868) && pdev->revision == 0 &&
      pdev->subsystem_vendor != 0x1002)
    set(GNLD_PCC_LIMIT, true);
  return 0;
}

// The answer to the Top32 message lands in the low half and the answer to Bottom32 in the high
// half. Answers of 0xDE0E4964 and 0x0213EA94 give 0x0213EA94DE0E4964, the form in which the keys
// of zeda10_fuse_defaults are written, so changing the order here would break that lookup. The
// output is written only if both queries succeed.
int read_serial_number(pp_hwmgr* h, u64* serial) {
  u32 top = 0, bottom = 0;
  if (const int r = query(h, Z10_MSG_ReadSerialNumTop32, &top)) return r;
  if (const int r = query(h, Z10_MSG_ReadSerialNumBottom32, &bottom)) return r;
  *serial = u64(bottom) << 32 | top;
  return 0;
}

// Each dependency entry takes the voltages its lookup indices name; the
// first index past its lookup table ends the patching.
void zeda10_complete_dependency_tables(pp_hwmgr* h) {
  zeda10_pptable_info* info = z10_info(h);
  const phm_ppt_v1_voltage_lookup_table* vddc = info->vddc_lookup_table;
  // A missing lookup table counts as one with no entries. The bounds checks below then reject the
  // first index, and the null pointer is never followed.
  const u32 vddc_n = vddc ? vddc->count : 0;
  phm_ppt_v1_clock_voltage_table* tables[] = {info->vdd_dep_on_socclk, info->vdd_dep_on_gfxclk,
                                              info->vdd_dep_on_dcefclk, info->vdd_dep_on_pixclk,
                                              info->vdd_dep_on_dispclk, info->vdd_dep_on_phyclk};
  for (u32 t = 0; t < 6; t++) {
    if (!tables[t]) continue;
    for (u32 e = 0; e < tables[t]->count; e++) {
      const u32 idx = tables[t]->entries[e].vdd_index;
      if (idx >= vddc_n) {
        pr_err("zeduve: clk_dep[%u][%u] vddc index %u out of bounds (%u)\n", t, e, idx, vddc_n);
        // This leaves the whole function and not just the current table, so the remaining clock
        // tables, the multimedia table and the memory table all keep the voltages they had.
        return;
      }
      tables[t]->entries[e].vddc = vddc->entries[idx].us_vdd;
    }
  }
  if (phm_ppt_v1_mm_clock_table* mm = info->mm_dep_table) {
    for (u32 e = 0; e < mm->count; e++) {
      const u32 idx = mm->entries[e].vddc_index;
      if (idx >= vddc_n) {
        pr_err("zeduve: mm[%u] vddc index %u out of bounds (%u)\n", e, idx, vddc_n);
        return;
      }
      mm->entries[e].vddc = vddc->entries[idx].us_vdd;
    }
  }
  if (phm_ppt_v1_clock_voltage_table* mclk = info->vdd_dep_on_mclk) {
    const phm_ppt_v1_voltage_lookup_table* vddci = info->vddci_lookup_table;
    const phm_ppt_v1_voltage_lookup_table* mem = info->vddmem_lookup_table;
    const u32 vddci_n = vddci ? vddci->count : 0, mem_n = mem ? mem->count : 0;
    for (u32 e = 0; e < mclk->count; e++) {
      // A memory entry resolves three rails in turn, each against its own lookup table. If the
      // second or third index is out of range, the voltages already stored in this entry stay.
      phm_ppt_v1_clock_voltage_record& r = mclk->entries[e];
      if (r.vdd_index >= vddc_n) {
        pr_err("zeduve: mclk[%u] vddc index %u out of bounds (%u)\n", e, r.vdd_index, vddc_n);
        return;
      }
      r.vddc = vddc->entries[r.vdd_index].us_vdd;
      if (r.vddci_index >= vddci_n) {
        pr_err("zeduve: mclk[%u] vddci index %u out of bounds (%u)\n", e, r.vddci_index, vddci_n);
        return;
      }
      r.vddci = vddci->entries[r.vddci_index].us_vdd;
      if (r.mvdd_index >= mem_n) {
        pr_err("zeduve: mclk[%u] vddmem index %u out of bounds (%u)\n", e, r.mvdd_index, mem_n);
        return;
      }
      r.mvdd = mem->entries[r.mvdd_index].us_vdd;
    }
  }
}

// Sorts the table by ascending voltage with an insertion sort that swaps neighbours: 900, 800, 850
// becomes 800, 900, 850 and then 800, 850, 900. Equal voltages keep their order, because only a
// strictly greater neighbour is swapped.
void zeda10_sort_lookup_table(phm_ppt_v1_voltage_lookup_table* t) {
  if (!t || !t->count) {
    PK_WARN("Lookup table is empty");
    return;
  }
  // The count comes from parsed data, so it is capped at the array's room before it is used as an
  // index bound.
  const u32 n = t->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? t->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  for (u32 i = 1; i < n; i++)
    for (u32 j = i; j > 0 && t->entries[j - 1].us_vdd > t->entries[j].us_vdd; j--) {
      const phm_ppt_v1_voltage_lookup_record x = t->entries[j];
      t->entries[j] = t->entries[j - 1];
      t->entries[j - 1] = x;
    }
}

// Derives the AC limits from the last SOCCLK entry (sclk and vddc) and the last MCLK entry (mclk
// and vddci). That gives the maxima only if the tables are in ascending order. The voltages are
// the ones stored by zeda10_complete_dependency_tables, so this has to run after it. With a table
// missing or empty, the limits stay untouched.
void zeda10_set_private_data_based_on_pptable(pp_hwmgr* h) {
  zeda10_pptable_info* info = z10_info(h);
  const phm_ppt_v1_clock_voltage_table* soc = info->vdd_dep_on_socclk;
  const phm_ppt_v1_clock_voltage_table* mclk = info->vdd_dep_on_mclk;
  if (!soc) {
    PK_WARN("VDD dependency on SCLK table is missing. This table is mandatory");
    return;
  }
  if (!soc->count) {
    PK_WARN("VDD dependency on SCLK table is empty. This table is mandatory");
    return;
  }
  if (!mclk) {
    PK_WARN("VDD dependency on MCLK table is missing.  This table is mandatory");
    return;
  }
  if (!mclk->count) {
    PK_WARN("VDD dependency on MCLK table is empty.  This table is mandatory");
    return;
  }
  phm_clock_voltage_limits& ac = info->max_clock_voltage_on_ac;
  ac.sclk = soc->entries[soc->count - 1].clk;
  ac.mclk = mclk->entries[mclk->count - 1].clk;
  ac.vddc = soc->entries[soc->count - 1].vddc;
  ac.vddci = mclk->entries[mclk->count - 1].vddci;
  // The limits are kept twice, in the parsed table information and in the manager itself, and the
  // two copies have to match.
  h->max_clock_voltage_on_ac.sclk = ac.sclk;
  h->max_clock_voltage_on_ac.mclk = ac.mclk;
  h->max_clock_voltage_on_ac.vddc = ac.vddc;
  h->max_clock_voltage_on_ac.vddci = ac.vddci;
}

}  // namespace

// Allocates the private record and fills it in dependency order: registry flags, voltage control,
// capabilities, feature table, then the patched VBIOS tables. The parsed tables must already hang
// on pptable_info, since later steps follow it without another check.
int zeda10_hwmgr_backend_init(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->pptable_info) return -EINVAL;
  auto* d = static_cast<zeda10_hwmgr*>(kzalloc(sizeof(zeda10_hwmgr), GFP_KERNEL));
  if (!d) return -ENOMEM;
  hwmgr->backend = d;
  hwmgr->power_profile_mode = hwmgr->default_power_profile_mode = 0;
  // A shift by 32 or more is undefined for a 32-bit value, so a workload priority outside the
  // range gives an empty mask.
  hwmgr->workload_mask = hwmgr->workload_priority[0] < 32 ? 1u << hwmgr->workload_priority[0] : 0;
  set_default_registry_data(hwmgr);
  d->voltage_control = d->mvdd_control = d->vddci_control = 0;
  d->telemetry = 0;

  if (!pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(hwmgr, VOLTAGE_TYPE_VDDC, VOLTAGE_OBJ_SVID2)) {
    // The record is freed and the pointer cleared together, so a later zeda10_hwmgr_backend_fini
    // finds null and doesn't free it twice.
    kfree(d);
    hwmgr->backend = nullptr;
    PK_WARN("VDDCR_SOC is not SVID2!");
    return -1;
  }
  pp_atomfwctrl_voltage_table vt{};
  if (!pp_atomfwctrl_get_voltage_table_v4(hwmgr, VOLTAGE_TYPE_VDDC, VOLTAGE_OBJ_SVID2, &vt)) {
    // In the control fields 2 stands for a rail with an SVID2 table, 1 for the GPIO lookup table
    // used for VDDCI and 0 for neither. zeda10_construct_voltage_tables tests these values.
    d->voltage_control = 2;
    // Telemetry packs four values into one word: VDDC offset and slope in the low half, MVDD
    // offset and slope in the high half. Offsets 0x12 and 0x56 with slopes 0x34 and 0x78 give
    // 0x78563412. zeda10_enable_dpm_tasks sends the word to the firmware.
    d->telemetry = u32(vt.telemetry_offset) | u32(vt.telemetry_slope) << 8;
  }
  if (pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(hwmgr, VOLTAGE_TYPE_MVDDC, VOLTAGE_OBJ_SVID2)) {
    // The buffer is shared with the VDDC query above, so it is cleared to keep VDDC data out of
    // the MVDD result.
    vt = {};
    if (!pp_atomfwctrl_get_voltage_table_v4(hwmgr, VOLTAGE_TYPE_MVDDC, VOLTAGE_OBJ_SVID2, &vt)) {
      d->mvdd_control = 2;
      d->telemetry |= u32(vt.telemetry_offset) << 16 | u32(vt.telemetry_slope) << 24;
    }
  }
  if (phm_cap_enabled(hwmgr, phm_cap_vddci_control) &&
      pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(hwmgr, VOLTAGE_TYPE_VDDCI, VOLTAGE_OBJ_GPIO_LUT))
    d->vddci_control = 1;

  // Capabilities come before the feature table, which reads phm_cap_uvd_dpm, phm_cap_vce_dpm and
  // phm_cap_sclk_deep_sleep.
  zeda10_set_features_platform_caps(hwmgr);
  zeda10_init_power_tune_defaults(hwmgr);
  if (const int r = init_smc_feature_table(hwmgr)) return r;
  u64 serial = 0;
  if (const int r = read_serial_number(hwmgr, &serial)) return r;
  if (hwmgr->adev) hwmgr->adev->virt.uniq_id = serial;
  // Patching runs before the sort, because the indices in the dependency tables refer to the order
  // in which the lookup table arrives. The limits come last, since they copy patched voltages.
  zeda10_complete_dependency_tables(hwmgr);
  zeda10_sort_lookup_table(z10_info(hwmgr)->vddc_lookup_table);
  zeda10_set_private_data_based_on_pptable(hwmgr);

  hwmgr->hw_activity_perf_levels = 2;
  hwmgr->hw_perf_levels = 2;
  hwmgr->min_clocks_reduction_percent = 50;
  hwmgr->vbios_interrupt_id = 0x20000400;
  hwmgr->engine_clock_step = hwmgr->memory_clock_step = 500;
  if (hwmgr->adev) d->active_cu_count = hwmgr->adev->gfx.cu_info.number;

  if (hwmgr->not_vf) {
    const pp_fan_info& fan = hwmgr->fan_control_parameters;
    d->odn_fan_table.target_fan_speed = fan.usMaxFanRPM;
    d->odn_fan_table.target_temperature = fan.ucTargetTemperature;
    d->odn_fan_table.min_performance_clock = fan.ulMinFanSCLKAcousticLimit;
    // The PWM limit is a percentage of the highest fan speed: a limit of 20 with a maximum of 4900
    // RPM gives 980 RPM. The multiplication comes first, because dividing 20 by 100 in integers
    // would give 0.
    d->odn_fan_table.min_fan_limit = u32(fan.usFanPWMMinLimit) * hwmgr->thermal_controller.fan_max_rpm / 100;
    zeduve_device* adev = hwmgr->adev;
    const u32 v = adev ? zeduve_device_read_reg(adev, soc15_reg(adev, DF_HWIP, 0, 0, kDfDramBaseAddress), 0) : 0;
    // The channel index sits in bits 4 to 7 of the register, so 0x70 gives index 7. Four bits can
    // hold up to 15 but the channel table ends at 8, hence the range check. Without a device the
    // register counts as 0, which selects the first table entry.
    d->mem_channels = (v >> 4) & 0xF;
    if (d->mem_channels > kMaxMemChannelIndex) {
      PK_WARN("Mem Channel Index Exceeded maximum!");
      return -EINVAL;
    }
  }
  return 0;
}

// Frees the record and the DAL power level table. Both pointers are cleared, so a second call
// hands null to kfree, which accepts it.
int zeda10_hwmgr_backend_fini(pp_hwmgr* hwmgr) {
  kfree(hwmgr->vddc_dep_on_dal_pwrl);
  hwmgr->vddc_dep_on_dal_pwrl = nullptr;
  kfree(hwmgr->backend);
  hwmgr->backend = nullptr;
  return 0;
}

namespace {

// The first three GPIO bits of the LED voltage table are the LED pins.
void zeda10_setup_led_dpm_pins(pp_hwmgr* hwmgr) {
  pp_atomfwctrl_voltage_table vt{};
  u8 pins[3] = {0, 0, 0};
  if (!pp_atomfwctrl_get_voltage_table_v4(hwmgr, 8, VOLTAGE_OBJ_GPIO_LUT, &vt)) {
    u32 n = 0;
    // The scan runs from the lowest bit and stops after three hits: a mask of 0x2C has bits 2, 3
    // and 5 set and gives pins 2, 3 and 5. With fewer bits set, or if the table can't be read, the
    // remaining pins are written as 0.
    for (u32 bit = 0; bit < 32 && n < 3; bit++)
      if (vt.mask_low & (1u << bit)) pins[n++] = u8(bit);
  }
  for (u32 i = 0; i < 3; i++) z10_put8(z10(hwmgr), PPT_LED_PINS + i, pins[i]);
}

}  // namespace

// Writes the LED pins into the SMC table in memory only. They reach the firmware later, with the
// upload in zeda10_init_smc_table.
int zeda10_setup_asic_task(pp_hwmgr* hwmgr) {
  if (!hwmgr->not_vf) return 0;
  z10(hwmgr)->low_sclk_interrupt_threshold = 0;
  zeda10_setup_led_dpm_pins(hwmgr);
  send(hwmgr, Z10_MSG_NumOfDisplays, 0);
  return 0;
}

// --- Default DPM tables ------------------------------------------------------

namespace {

// Levels from a dependency table: each clock not below the last one taken.
void setup_single_table(zeda10_single_dpm_table* t, const phm_ppt_v1_clock_voltage_table* dep) {
  *t = {};
  if (dep) {
    for (u32 i = 0; i < dep->count && t->count < ZEDA10_MAX_DPM_LEVELS; i++) {
      // A clock below the last accepted one is skipped, while an equal one is kept: 300, 200, 300,
      // 400 becomes 300, 300, 400. The first entry is accepted unconditionally, so a table with
      // entries yields at least one level.
      if (t->count && dep->entries[i].clk < t->dpm_levels[t->count - 1].value) continue;
      t->dpm_levels[t->count++] = {true, dep->entries[i].clk, 0};
    }
  }
  t->dpm_state = {0xFF, 0xFF, 0xFF, 0xFF};
}

enum mm_column { MM_ECLK, MM_VCLK, MM_DCLK };
// Picks one of the three multimedia clocks as its column and filters it as setup_single_table
// does. Since each column is filtered separately, a level's position may differ from that of its
// entry. populate_vce_levels and populate_uvd_levels both have to deal with that.
void setup_mm_table(zeda10_single_dpm_table* t, const phm_ppt_v1_mm_clock_table* mm, mm_column c) {
  *t = {};
  if (mm) {
    for (u32 i = 0; i < mm->count && t->count < ZEDA10_MAX_DPM_LEVELS; i++) {
      const phm_ppt_v1_mm_clock_record& e = mm->entries[i];
      const u32 v = c == MM_ECLK ? e.eclk : c == MM_VCLK ? e.vclk : e.dclk;
      if (t->count && v < t->dpm_levels[t->count - 1].value) continue;
      // Only the first level has its flag set, whereas setup_single_table sets it for each level
      // it stores.
      t->dpm_levels[t->count] = {t->count == 0, v, 0};
      t->count++;
    }
  }
  t->dpm_state = {0xFF, 0xFF, 0xFF, 0xFF};
}

void zeda10_setup_default_pcie_table(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  const phm_ppt_v1_pcie_table* b = z10_info(h)->pcie_table;
  // On an empty source the PCIe table keeps its contents. After a fresh allocation its count is 0,
  // and populate_smc_link_levels then skips the copying and just applies the limits of the
  // adapter.
  if (!b || !b->count) {
    PK_WARN("Incorrect number of PCIE States from VBIOS!");
    return;
  }
  zeda10_pcie_table& p = d->dpm_table.pcie_table;
  for (u32 i = 0; i < ZEDA10_MAX_LINK_LEVELS; i++) {
    // A table of one entry gives both link levels the same source.
    const phm_ppt_v1_pcie_record& e = b->entries[i < b->count ? i : b->count - 1];
    // A nonzero override replaces the VBIOS value on both link levels, and 0 means no override.
    // The lane width is stored in encoded form, so that it can be compared with the lane code in
    // populate_smc_link_levels.
    p.pcie_gen[i] = d->pcie_gen_override ? d->pcie_gen_override : e.gen_speed;
    p.pcie_lane[i] = u8(encode_pcie_lane_width(d->pcie_width_override ? d->pcie_width_override : e.lane_width));
    p.lclk[i] = d->pcie_clock_override ? d->pcie_clock_override : e.pcie_sclk;
  }
  p.count = ZEDA10_MAX_LINK_LEVELS;
}

}  // namespace

// Checks the three mandatory tables before it writes anything, so a failure leaves the previous
// DPM tables intact. The remaining sources are optional, and a missing one yields a table with no
// levels.
int zeda10_setup_default_dpm_tables(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_pptable_info* info = z10_info(hwmgr);
  const char* fault = nullptr;
  if (!info->vdd_dep_on_socclk)
    fault = "SOCCLK dependency table is missing. This table is mandatory";
  else if (!info->vdd_dep_on_socclk->count)
    fault = "SOCCLK dependency table is empty. This table is mandatory";
  else if (!info->vdd_dep_on_gfxclk)
    fault = "GFXCLK dependency table is missing. This table is mandatory";
  else if (!info->vdd_dep_on_gfxclk->count)
    fault = "GFXCLK dependency table is empty. This table is mandatory";
  else if (!info->vdd_dep_on_mclk)
    fault = "MCLK dependency table is missing. This table is mandatory";
  else if (!info->vdd_dep_on_mclk->count)
    fault = "MCLK dependency table has to have is missing. This table is mandatory";
  if (fault) {
    PK_WARN(fault);
    PK_WARN("Failed to setup default DPM tables!");
    return -EINVAL;
  }
  zeda10_dpm_table& t = d->dpm_table;
  setup_single_table(&t.soc_table, info->vdd_dep_on_socclk);
  setup_single_table(&t.gfx_table, info->vdd_dep_on_gfxclk);
  setup_single_table(&t.mem_table, info->vdd_dep_on_mclk);
  setup_mm_table(&t.eclk_table, info->mm_dep_table, MM_ECLK);
  setup_mm_table(&t.vclk_table, info->mm_dep_table, MM_VCLK);
  setup_mm_table(&t.dclk_table, info->mm_dep_table, MM_DCLK);
  setup_single_table(&t.dcef_table, info->vdd_dep_on_dcefclk);
  setup_single_table(&t.pixel_table, info->vdd_dep_on_pixclk);
  setup_single_table(&t.display_table, info->vdd_dep_on_dispclk);
  setup_single_table(&t.phy_table, info->vdd_dep_on_phyclk);
  // The checks above guarantee at least one level in the graphics and memory tables, so count - 1
  // can't wrap around. An overdrive limit that is already nonzero is kept, and otherwise the top
  // level becomes the limit.
  if (!hwmgr->od_engine_clock_limit) hwmgr->od_engine_clock_limit = t.gfx_table.dpm_levels[t.gfx_table.count - 1].value;
  if (!hwmgr->od_memory_clock_limit) hwmgr->od_memory_clock_limit = t.mem_table.dpm_levels[t.mem_table.count - 1].value;
  zeda10_setup_default_pcie_table(hwmgr);
  d->custom_profile = {};
  // The golden copy is taken last, so that it includes the PCIe levels. A change to the default
  // tables has to come before this line to be part of it.
  d->golden_dpm_table = d->dpm_table;
  return 0;
}

// --- Fuse defaults -----------------------------------------------------------

namespace {

// Per-chip AVFS calibration, by serial number; a key of 0 ends the table.
constexpr zeda10_fuse_entry zeda10_fuse_defaults[] = {
    {0x0213EA94DE0E4964ull, {15510, -7642, 1622}, {8707, -3583, 1023}, {8707, -3583, 1023}},
    {0x0213EA94DE0A1884ull, {15557, -7622, 1614}, {8792, -3593, 1020}, {8792, -3593, 1020}},
    {0x0213EA94DE0E31A4ull, {15535, -7314, 1538}, {7832, -2711, 855}, {7832, -2711, 855}},
    {0x0213F0FE992A3984ull, {11477, -4671, 1165}, {8440, -3135, 977}, {8440, -3135, 977}},
    {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};

}  // namespace

// Looks up the calibration for one serial number. The result is written only on a match, so after
// -EINVAL the caller's record is unchanged.
int zeda10_get_default_fuse_value(u64 key, zeda10_fuse_entry* result) {
  for (const zeda10_fuse_entry& e : zeda10_fuse_defaults) {
    if (!e.key) break;
    if (e.key == key) {
      *result = e;
      return 0;
    }
  }
  return -EINVAL;
}

// --- Single levels -----------------------------------------------------------

namespace {

// The GFXCLK, MCLK or SOCCLK source: the overdrive copy when overdrive is on.
struct dep_view {
  u32 count;
  u32 clk(u32 i) const { return odn ? odn->entries[i].clk : v1->entries[i].clk; }
  u32 vddc(u32 i) const { return odn ? odn->entries[i].vddc : v1->entries[i].vddc; }
  u32 vdd_index(u32 i) const { return odn ? odn->entries[i].vddInd : v1->entries[i].vdd_index; }
  // The memory voltage is read from the VBIOS table even with overdrive on, which is why
  // mem_source passes both pointers. An index beyond that table falls back to the entry's VDDC.
  u32 mvdd(u32 i) const { return v1 && i < v1->count ? v1->entries[i].mvdd : vddc(i); }
  const zeda10_odn_clock_voltage_table* odn;
  const phm_ppt_v1_clock_voltage_table* v1;
};

dep_view gfx_source(pp_hwmgr* h) {
  // The braces fill count, odn and v1 by position, so reordering the fields of the view would swap
  // the pointers here and in the two functions below.
  if (h->od_enabled) return {z10(h)->odn_dpm_table.vdd_dep_on_sclk.count, &z10(h)->odn_dpm_table.vdd_dep_on_sclk, nullptr};
  const auto* t = z10_info(h)->vdd_dep_on_gfxclk;
  return {t ? t->count : 0, nullptr, t};
}
dep_view soc_source(pp_hwmgr* h) {
  if (h->od_enabled)
    return {z10(h)->odn_dpm_table.vdd_dep_on_socclk.count, &z10(h)->odn_dpm_table.vdd_dep_on_socclk, nullptr};
  const auto* t = z10_info(h)->vdd_dep_on_socclk;
  return {t ? t->count : 0, nullptr, t};
}
dep_view mem_source(pp_hwmgr* h) {
  const auto* t = z10_info(h)->vdd_dep_on_mclk;
  if (h->od_enabled) return {z10(h)->odn_dpm_table.vdd_dep_on_mclk.count, &z10(h)->odn_dpm_table.vdd_dep_on_mclk, t};
  return {t ? t->count : 0, nullptr, t};
}

// Writes the divider settings of one graphics level to the SMC table. Without a pending overdrive
// update the clock must match a dependency entry exactly. With DPMTABLE_OD_UPDATE_SCLK set it is
// capped at the overdrive limit and no match is required, since an adjusted clock need not be in
// the table.
int zeda10_populate_single_gfx_level(pp_hwmgr* h, u32 clk, u32 level) {
  zeda10_hwmgr* d = z10(h);
  const dep_view dep = gfx_source(h);
  if (!dep.count) {
    PK_WARN("Invalid SOC_VDD-GFX_CLK Dependency Table!");
    return -EINVAL;
  }
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_SCLK) {
    if (clk > h->od_engine_clock_limit) clk = h->od_engine_clock_limit;
  } else {
    u32 i = 0;
    while (i < dep.count && dep.clk(i) != clk) i++;
    if (i == dep.count) {
      PK_WARN("Cannot find gfx_clk in SOC_VDD-GFX_CLK!");
      return -EINVAL;
    }
  }
  pp_atomfwctrl_clock_dividers div{};
  if (pp_atomfwctrl_compute_gpu_clock(h, 1, clk, &div)) {
    PK_WARN("Failed to get GFX Clock settings from VBIOS!");
    return -EINVAL;
  }
  // One level takes 12 bytes: two 32-bit words, a 16-bit value and two single bytes. Level 2
  // therefore starts 24 bytes after PPT_GFXCLK_LEVELS.
  const u32 at = PPT_GFXCLK_LEVELS + 12 * level;
  z10_put32(d, at, div.ulPll_fb_mult);
  z10_put32(d, at + 4, div.ulPll_ss_fbsmult);
  z10_put16(d, at + 8, div.usPll_ss_slew_frac);
  z10_put8(d, at + 10, div.ucPll_ss_enable);
  z10_put8(d, at + 11, div.ulDid);
  // Clocks are kept in units of 10 kHz and the firmware table takes MHz, so 85200 is written as
  // 852.
  z10_put32(d, PPT_ACG_FREQ + 4 * level, clk / 100);
  return 0;
}

int zeda10_populate_single_soc_level(pp_hwmgr* h, u32 clk, u32 level) {
  zeda10_hwmgr* d = z10(h);
  const dep_view dep = soc_source(h);
  u32 i = 0;
  // With overdrive on, the first entry not below the clock is used; otherwise the match must be
  // exact. For entries 60000 and 80000, a clock of 70000 selects index 1 under overdrive and fails
  // without it. A clock above the last entry fails in both modes.
  if (h->od_enabled)
    while (i < dep.count && dep.clk(i) < clk) i++;
  else
    while (i < dep.count && dep.clk(i) != clk) i++;
  if (i == dep.count) {
    PK_WARN("Cannot find SOC_CLK in SOC_VDD-SOC_CLK Dependency Table");
    return -EINVAL;
  }
  pp_atomfwctrl_clock_dividers div{};
  if (pp_atomfwctrl_compute_gpu_clock(h, 0, clk, &div)) {
    PK_WARN("Failed to get SOC Clock settings from VBIOS!");
    return -EINVAL;
  }
  z10_put8(d, PPT_SOCCLK_DID + level, div.ulDid);
  z10_put8(d, PPT_SOCCLK_VIDX + level, dep.vdd_index(i));
  return 0;
}

int zeda10_populate_single_memory_level(pp_hwmgr* h, u32 clk, u32 level) {
  zeda10_hwmgr* d = z10(h);
  const dep_view dep = mem_source(h);
  if (!dep.count) {
    PK_WARN("Invalid SOC_VDD-UCLK Dependency Table!");
    return -EINVAL;
  }
  u32 i = 0;
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_MCLK) {
    if (clk > h->od_memory_clock_limit) clk = h->od_memory_clock_limit;
  } else {
    while (i < dep.count && dep.clk(i) != clk) i++;
    if (i == dep.count) {
      PK_WARN("Cannot find UCLK in SOC_VDD-UCLK Dependency Table!");
      return -EINVAL;
    }
  }
  pp_atomfwctrl_clock_dividers div{};
  if (pp_atomfwctrl_compute_gpu_clock(h, 2, clk, &div)) {
    PK_WARN("Failed to get UCLK settings from VBIOS!");
    return -1;
  }
  z10_put8(d, PPT_MEM_VID + level, convert_to_vid(u16(dep.mvdd(i))));
  z10_put8(d, PPT_UCLK_VIDX + level, dep.vdd_index(i));
  // A divider id of 0 is rejected. The two voltage bytes are in the table by then, but the error
  // makes zeda10_init_smc_table return before its upload, so a half-written level isn't sent from
  // there.
  if (!div.ulDid) {
    PK_WARN("Invalid Divider ID!");
    return -EINVAL;
  }
  z10_put32(d, PPT_UCLK_LEVELS + 12 * level, div.ulPll_fb_mult);
  // The divider id goes to byte 11 of the 12-byte level, the same place as in a graphics level.
  // Bytes 4 to 10 aren't written here.
  z10_put8(d, PPT_UCLK_LEVELS + 12 * level + 11, div.ulDid);
  return 0;
}

// Shared by the link, VCE and UVD levels, which differ only in target offset, message and error
// code. The byte is written only if the VBIOS gives a divider.
int populate_single_did(pp_hwmgr* h, u32 clk, u32 at, const char* fault, int code) {
  pp_atomfwctrl_clock_dividers div{};
  if (pp_atomfwctrl_compute_gpu_clock(h, 0, clk, &div)) {
    PK_WARN(fault);
    return code;
  }
  z10_put8(z10(h), at, div.ulDid);
  return 0;
}

// The link, VCE and UVD levels only keep the VBIOS divider id of their clock.
int zeda10_populate_single_lclk_level(pp_hwmgr* h, u32 clk, u32 level) {
  return populate_single_did(h, clk, PPT_LCLK_DID + level, "Failed to get LCLK clock settings from VBIOS!", -1);
}
int zeda10_populate_single_eclock_level(pp_hwmgr* h, u32 clk, u32 level) {
  return populate_single_did(h, clk, PPT_ECLK_DID + level, "Failed to get ECLK clock settings from VBIOS!", -1);
}
int zeda10_populate_single_vclock_level(pp_hwmgr* h, u32 clk, u32 level) {
  return populate_single_did(h, clk, PPT_VCLK_DID + level, "Failed to get VCLK clock settings from VBIOS!", -EINVAL);
}
int zeda10_populate_single_dclock_level(pp_hwmgr* h, u32 clk, u32 level) {
  return populate_single_did(h, clk, PPT_DCLK_DID + level, "Failed to get DCLK clock settings from VBIOS!", -EINVAL);
}

// Fills `n` positions from the table's levels, repeating the top one.
template <typename F>
int fill_levels(const zeda10_single_dpm_table& t, u32 n, F one) {
  // An empty table is no error: nothing is written and the bytes keep their contents.
  if (!t.count) return 0;
  for (u32 i = 0; i < n; i++) {
    // With 3 levels and 8 positions the sources are 0, 1, 2, 2, 2, 2, 2, 2, so an index past the
    // real levels still finds the top clock. The first failing callback ends the loop and its code
    // is passed on.
    const u32 src = i < t.count ? i : t.count - 1;
    if (const int r = one(t.dpm_levels[src].value, i)) return r;
  }
  return 0;
}

}  // namespace

int zeda10_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  int r = fill_levels(d->dpm_table.gfx_table, ZEDA10_MAX_DPM_LEVELS,
                      [&](u32 clk, u32 i) { return zeda10_populate_single_gfx_level(hwmgr, clk, i); });
  if (r) return r;
  z10_put16(d, PPT_GFXCLK_SLEW, z10_info(hwmgr)->us_gfxclk_slew_rate);
  return fill_levels(d->dpm_table.soc_table, ZEDA10_MAX_DPM_LEVELS,
                     [&](u32 clk, u32 i) { return zeda10_populate_single_soc_level(hwmgr, clk, i); });
}

int zeda10_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  const int r = fill_levels(d->dpm_table.mem_table, ZEDA10_MAX_UCLK_LEVELS,
                            [&](u32 clk, u32 i) { return zeda10_populate_single_memory_level(hwmgr, clk, i); });
  if (r) return r;
  // An index beyond the channel table falls back to entry 0, so the lookup below stays inside the
  // array.
  const u32 idx = d->mem_channels <= kMaxMemChannelIndex ? d->mem_channels : 0;
  z10_put16(d, PPT_NUM_MEM_CHANNELS, idx);
  // Each channel counts as 128 bits wide. Index 7 gives 16 channels, and 16 * 128 is 2048.
  z10_put16(d, PPT_MEM_CHANNEL_WIDTH, 128u * kChannelTable[idx]);
  return 0;
}

int zeda10_populate_vddc_soc_levels(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  u32 n = 0;
  u16 v[ZEDA10_MAX_DPM_LEVELS] = {};
  if (hwmgr->od_enabled) {
    const zeda10_odn_vddc_lookup_table& l = d->odn_dpm_table.vddc_lookup_table;
    for (; n < l.count && n < ZEDA10_MAX_DPM_LEVELS; n++) v[n] = l.us_vdd[n];
  } else if (const phm_ppt_v1_voltage_lookup_table* l = z10_info(hwmgr)->vddc_lookup_table) {
    for (; n < l->count && n < ZEDA10_MAX_DPM_LEVELS; n++) v[n] = l->entries[n].us_vdd;
  }
  u8 vid = 0;
  for (u32 i = 0; i < ZEDA10_MAX_DPM_LEVELS; i++) {
    // Past the last voltage, vid keeps its value, so the top voltage fills the remaining
    // positions. With no voltages at all every position gets 0.
    if (i < n) vid = convert_to_vid(v[i]);
    z10_put8(d, PPT_SOC_VID + i, vid);
  }
  return 0;
}

// --- The SMC table -----------------------------------------------------------

namespace {

// Copies the link levels into the SMC table and then limits them to what the adapter's masks
// allow. The limits are applied to the bytes already in the table, so the copying must come first.
int populate_smc_link_levels(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  const zeda10_pcie_table& p = d->dpm_table.pcie_table;
  if (p.count) {
    for (u32 i = 0; i < ZEDA10_MAX_LINK_LEVELS; i++) {
      const u32 src = i < p.count ? i : p.count - 1u;
      z10_put8(d, PPT_PCIE_GEN + i, p.pcie_gen[src]);
      z10_put8(d, PPT_PCIE_LANE + i, p.pcie_lane[src]);
      if (zeda10_populate_single_lclk_level(h, p.lclk[src], i)) {
        pr_info("zeduve: Populate LClock Level %d Failed!\n", int(src));
        PK_WARN("Failed to initialize Link Level!");
        return -1;
      }
    }
  }
  const u32 gen = h->adev ? h->adev->pm.pcie_gen_mask : 0, mlw = h->adev ? h->adev->pm.pcie_mlw_mask : 0;
  // The highest generation bit wins: bit 19 gives 3, bit 18 gives 2, bit 17 gives 1 and none gives
  // 0. Without a device both masks are 0, which forces generation and lane code to 0.
  const u8 gen_limit = (gen & (1u << 19)) ? 3 : (gen & (1u << 18)) ? 2 : (gen & (1u << 17)) ? 1 : 0;
  u8 lane_limit = 0;
  // Walks down from the widest link, with bit 21 as code 6 and bit 16 as code 1. If bit 20 is the
  // highest one set, the limit is 5.
  for (u32 b = 21, code = 6; b >= 16; b--, code--)
    if (mlw & (1u << b)) {
      lane_limit = u8(code);
      break;
    }
  for (u32 i = 0; i < ZEDA10_MAX_LINK_LEVELS; i++) {
    u8& g = d->smc_pptable[PPT_PCIE_GEN + i];
    u8& l = d->smc_pptable[PPT_PCIE_LANE + i];
    // With link DPM disabled both levels are set to the limits, so they are identical. Otherwise a
    // level is only lowered where it exceeds them.
    if (d->pcie_dpm_disabled) {
      g = gen_limit;
      l = lane_limit;
    } else {
      if (g > gen_limit) g = gen_limit;
      if (l > lane_limit) l = lane_limit;
    }
  }
  return 0;
}

int zeda10_populate_all_display_clock_levels(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  zeda10_pptable_info* info = z10_info(h);
  const phm_ppt_v1_clock_voltage_table* tables[4] = {info->vdd_dep_on_dcefclk, info->vdd_dep_on_dispclk,
                                                     info->vdd_dep_on_pixclk, info->vdd_dep_on_phyclk};
  const phm_ppt_v1_voltage_lookup_table* lookup = info->vddc_lookup_table;
  for (u32 t = 0; t < 4; t++) {
    const u32 n = tables[t] ? tables[t]->count : 0;
    // An oversized table is an error here, while the DPM table builders cut theirs off at the same
    // size.
    if (n > ZEDA10_MAX_DPM_LEVELS) {
      PK_WARN("Number Of Entries Exceeded maximum!");
      PK_WARN("Failed to populate Clock in DisplayClockTable!");
      PK_WARN("Failed to initialize Display Level!");
      return -1;
    }
    // Declared inside the outer loop, so a clock with a short or missing table can't inherit
    // values from the one before. Within a table, the last entry repeats up to the end.
    u32 mhz = 0, vid = 0;
    for (u32 j = 0; j < ZEDA10_MAX_DPM_LEVELS; j++) {
      if (j < n) {
        const phm_ppt_v1_clock_voltage_record& e = tables[t]->entries[j];
        mhz = e.clk / 100;
        // A voltage index outside the lookup table, or a missing lookup table, counts as 0 mV here
        // and doesn't fail the call.
        const u16 mv = lookup && e.vdd_index < lookup->count ? lookup->entries[e.vdd_index].us_vdd : 0;
        vid = convert_to_vid(mv);
      }
      // Each clock has a block of 32 bytes, enough for eight pairs of a 16-bit frequency and a
      // 16-bit VID. Entry 3 of table 2 lies at 2 * 32 + 3 * 4 = 76 bytes from the start.
      const u32 at = PPT_DISPLAY_CLOCKS + t * 32 + j * 4;
      z10_put16(d, at, mhz);
      z10_put16(d, at + 2, vid);
    }
  }
  return 0;
}

int populate_vce_levels(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  const phm_ppt_v1_mm_clock_table* mm = z10_info(h)->mm_dep_table;
  return fill_levels(d->dpm_table.eclk_table, ZEDA10_MAX_DPM_LEVELS, [&](u32 clk, u32 i) {
    if (const int r = zeda10_populate_single_eclock_level(h, clk, i)) return r;
    // The voltage index is found by clock value and not by position, because filtering may have
    // moved the levels. If several entries share the clock, the last one wins; if none has it, the
    // byte isn't written.
    if (mm)
      for (u32 k = 0; k < mm->count; k++)
        if (mm->entries[k].eclk == clk) z10_put8(d, PPT_VCE_VIDX + i, mm->entries[k].vddc_index);
    return 0;
  });
}

int populate_uvd_levels(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  int r = fill_levels(d->dpm_table.vclk_table, ZEDA10_MAX_DPM_LEVELS, [&](u32 clk, u32 i) {
    return zeda10_populate_single_vclock_level(h, clk, i);
  });
  if (!r)
    r = fill_levels(d->dpm_table.dclk_table, ZEDA10_MAX_DPM_LEVELS, [&](u32 clk, u32 i) {
      return zeda10_populate_single_dclock_level(h, clk, i);
    });
  if (r) return r;
  const phm_ppt_v1_mm_clock_table* mm = z10_info(h)->mm_dep_table;
  const u32 n = mm ? (mm->count < ZEDA10_MAX_DPM_LEVELS ? mm->count : ZEDA10_MAX_DPM_LEVELS) : 0;
  u8 idx = 0;
  for (u32 i = 0; i < ZEDA10_MAX_DPM_LEVELS; i++) {
    if (i < n) {
      // Here positions must line up: entry i has to match level i of both the VCLK and the DCLK
      // table, since one voltage index serves both clocks. VCLK values of 40000, 30000, 50000
      // fail, because 30000 was filtered out and level 1 holds 50000. The bounds are tested before
      // the levels are read.
      const phm_ppt_v1_mm_clock_record& e = mm->entries[i];
      if (i >= d->dpm_table.vclk_table.count || i >= d->dpm_table.dclk_table.count ||
          e.vclk != d->dpm_table.vclk_table.dpm_levels[i].value || e.dclk != d->dpm_table.dclk_table.dpm_levels[i].value)
        return -1;
      idx = e.vddc_index;
    }
    z10_put8(d, PPT_UVD_VIDX + i, idx);
  }
  return 0;
}

// Writes 15 bytes, three words and three single bytes. The callers place curves 16 bytes apart, so
// the last byte of each slot isn't touched.
void put_curve(zeda10_hwmgr* d, u32 at, u32 a, u32 b, u32 c, u8 s0, u8 s1, u8 s2) {
  z10_put32(d, at, a);
  z10_put32(d, at + 4, b);
  z10_put32(d, at + 8, c);
  z10_put8(d, at + 12, s0);
  z10_put8(d, at + 13, s1);
  z10_put8(d, at + 14, s2);
}

void zeda10_populate_avfs_parameters(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  // These defaults are written first and stay if AVFS is unsupported or its parameters can't be
  // read, since both cases return early.
  z10_put8(d, PPT_MIN_VID, 0xFF);
  z10_put8(d, PPT_MAX_VID, 0);
  if (!supported(d, GNLD_AVFS)) return;
  pp_atomfwctrl_avfs_parameters a{};
  if (pp_atomfwctrl_read_avfs_parameters(h, &a)) {
    // Withdrawing support makes zeda10_avfs_enable return 0 without a message to the firmware, so
    // AVFS can't be turned on with parameters that were never filled in. This function must
    // therefore run before that call.
    d->smu_features[GNLD_AVFS].supported = false;
    return;
  }
  z10_put8(d, PPT_MIN_VID, convert_to_vid(u16(a.ulMinVddc)));
  z10_put8(d, PPT_MAX_VID, convert_to_vid(u16(a.ulMaxVddc)));
  z10_put32(d, PPT_AVFS_A, a.ulMeanNsigmaAcontant0);
  z10_put32(d, PPT_AVFS_A + 4, a.ulMeanNsigmaAcontant1);
  z10_put32(d, PPT_AVFS_A + 8, a.ulMeanNsigmaAcontant2);
  z10_put16(d, PPT_AVFS_SIGMAS, a.usMeanNsigmaDcTolSigma);
  z10_put16(d, PPT_AVFS_SIGMAS + 2, a.usMeanNsigmaPlatformMean);
  z10_put16(d, PPT_AVFS_SIGMAS + 4, a.usMeanNsigmaDcTolSigma);
  z10_put16(d, PPT_AVFS_SIGMAS + 6, a.usPsmAgeComfactor);
  z10_put8(d, PPT_AVFS_BYTES, a.ucEnableGbVdroopTableCkson);
  z10_put8(d, PPT_AVFS_BYTES + 1, a.ucEnableGbFuseTableCkson);
  put_curve(d, PPT_AVFS_CURVES, a.ulGbVdroopTableCksoffA0, a.ulGbVdroopTableCksoffA1, a.ulGbVdroopTableCksoffA2, 20,
            20, 20);
  put_curve(d, PPT_AVFS_CURVES + 0x10, a.ulGbVdroopTableCksonA0, a.ulGbVdroopTableCksonA1, a.ulGbVdroopTableCksonA2,
            20, 20, 20);
  put_curve(d, PPT_AVFS_CURVES + 0x20, a.ulGbFuseTableCksoffM1, a.ulGbFuseTableCksoffM2, a.ulGbFuseTableCksoffB, 24,
            12, 0);
  put_curve(d, PPT_AVFS_CURVES + 0x30, a.ulGbFuseTableCksonM1, a.ulGbFuseTableCksonM2, a.ulGbFuseTableCksonB, 24, 12,
            0);
  if (const phm_ppt_v1_clock_voltage_table* gfx = z10_info(h)->vdd_dep_on_gfxclk)
    for (u32 i = 0; i < gfx->count && i < ZEDA10_MAX_DPM_LEVELS; i++)
      z10_put8(d, PPT_STATIC_VOLTAGE_OFFSET + i, convert_to_vid(u16(gfx->entries[i].sclk_offset & 0xFF)));
  // DCEFCLK, display clock, pixel clock, PHY clock: a setting whose first two
  // coefficients are given replaces the VBIOS equation.
  const u32 vbios[4][3] = {{a.ulDcefclk2GfxclkM1, a.ulDcefclk2GfxclkM2, a.ulDcefclk2GfxclkB},
                           {a.ulDispclk2GfxclkM1, a.ulDispclk2GfxclkM2, a.ulDispclk2GfxclkB},
                           {a.ulPixelclk2GfxclkM1, a.ulPixelclk2GfxclkM2, a.ulPixelclk2GfxclkB},
                           {a.ulPhyclk2GfxclkM1, a.ulPhyclk2GfxclkM2, a.ulPhyclk2GfxclkB}};
  for (u32 k = 0; k < 4; k++) {
    const u32* s = d->quad_eq[k];
    // The third coefficient isn't part of the test, so an override has to supply all three values.
    // It is taken as a whole and never mixed with the VBIOS equation.
    const u32* src = (s[0] != ~0u && s[1] != ~0u) ? s : vbios[k];
    put_curve(d, PPT_DISPLAY_EQUATIONS + 16 * k, src[0], src[1], src[2], 24, 12, 12);
  }
  put_curve(d, PPT_ACG_CURVES, a.ulAcgGbVdroopTableA0, a.ulAcgGbVdroopTableA1, a.ulAcgGbVdroopTableA2, 20, 20, 20);
  put_curve(d, PPT_ACG_CURVES + 0x10, a.ulAcgGbFuseTableM1, a.ulAcgGbFuseTableM2, a.ulAcgGbFuseTableB, 24, 12, 0);
}

int zeda10_populate_gpio_parameters(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  pp_atomfwctrl_gpio_parameters g{};
  if (pp_atomfwctrl_read_gpio_parameters(h, &g)) {
    PK_WARN("Failed to initialize GPIO Parameters!");
    return -EINVAL;
  }
  // Pins and polarities of both regulators are used only if the capability and the GPIO support
  // flag agree. Otherwise they are written as 0, which also replaces values left from an earlier
  // run.
  const bool vr = phm_cap_enabled(h, phm_cap_regulator_hot) && d->regulator_hot_gpio_support;
  z10_put8(d, PPT_VR_HOT_GPIO, vr ? g.ucVR0HotGpio : 0);
  z10_put8(d, PPT_VR_HOT_GPIO + 1, vr ? g.ucVR0HotPolarity : 0);
  z10_put8(d, PPT_VR_HOT_GPIO + 2, vr ? g.ucVR1HotGpio : 0);
  z10_put8(d, PPT_VR_HOT_GPIO + 3, vr ? g.ucVR1HotPolarity : 0);
  z10_put8(d, PPT_ACDC_GPIO, 0);
  z10_put8(d, PPT_ACDC_GPIO + 1, 0);
  return 0;
}

// Optional step: if the serial number can't be read or has no entry in the fuse table, nothing is
// uploaded and the bring-up goes on.
void zeda10_populate_and_upload_avfs_fuse_override(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  u64 serial = 0;
  if (read_serial_number(h, &serial)) return;
  zeda10_fuse_entry e{};
  if (zeda10_get_default_fuse_value(serial, &e)) return;
  memset(d->fuse_override, 0, sizeof(d->fuse_override));
  const int* curves[3] = {e.curve0, e.curve1, e.curve2};
  for (u32 c = 0; c < 3; c++)
    for (u32 k = 0; k < 3; k++) {
      const u32 v = u32(curves[c][k]);
      // The first word stays 0 and the nine coefficients follow. Coefficient 2 of curve 2 lands at
      // 4 + 24 + 8 = 36, so the buffer needs at least 40 bytes. The conversion to u32 keeps the
      // bit pattern of negative coefficients.
      memcpy(d->fuse_override + 4 + 12 * c + 4 * k, &v, 4);
    }
  if (smum_smc_table_manager(h, d->fuse_override, ZEDA10_AVFSFUSETABLE, false))
    PK_WARN("Failed to upload FuseOVerride!");
}

// Brings ACG up in stages: prefetcher, initialisation, a BTC run and then the feature itself. A
// nonzero answer to the initialisation ends it quietly.
void zeda10_acg_enable(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  if (!supported(d, GNLD_ACG)) return;
  if (!z10_switch_feature(h, GNLD_DPM_PREFETCHER, true)) d->smu_features[GNLD_DPM_PREFETCHER].enabled = true;
  u32 init = 0;
  query(h, Z10_MSG_AcgInitialize, &init);
  if (init) return;
  u32 btc = 0;
  // A failed query is treated like a failed BTC run, so only an answer of 1 leads to ACG being
  // enabled.
  if (query(h, Z10_MSG_AcgRunBtc, &btc)) btc = 0;
  if (btc == 1) {
    // State 1 starts the closed loop and state 2 the open loop. Any other state sends neither
    // message, yet ACG is still enabled below.
    if (d->acg_loop_state == 1)
      send(h, Z10_MSG_AcgRunClosedLoop);
    else if (d->acg_loop_state == 2)
      send(h, Z10_MSG_AcgRunOpenLoop);
    if (!z10_switch_feature(h, GNLD_ACG, true)) d->smu_features[GNLD_ACG].enabled = true;
  } else {
    pr_info("zeduve: [ACG_Enable] ACG BTC Returned Failed Status!\n");
    d->smu_features[GNLD_ACG].enabled = false;
  }
}

}  // namespace

// Builds the complete SMC table in memory, uploads it once and only then enables AVFS and ACG,
// which rely on its contents. Errors in the mandatory parts return before the upload. When not_vf
// is false, only the default DPM tables are built.
int zeda10_init_smc_table(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_pptable_info* info = z10_info(hwmgr);
  int r = zeda10_setup_default_dpm_tables(hwmgr);
  if (r) return r;
  if (!hwmgr->not_vf) return 0;

  // The overdrive tables have to be settled before the levels are populated, because the three
  // source functions read them whenever od_enabled is set. The update flags matter as well: while
  // one is raised, the matching level function caps a clock instead of looking for an exact match.
  if (hwmgr->od_enabled) {
    if (d->odn_dpm_table.max_vddc) {
      d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK;
      zeda10_check_dpm_table_updated(hwmgr);
    } else {
      zeda10_odn_initial_default_setting(hwmgr);
    }
  }
  pp_atomfwctrl_voltage_table vt{};
  r = pp_atomfwctrl_get_voltage_table_v4(hwmgr, VOLTAGE_TYPE_VDDC, VOLTAGE_OBJ_SVID2, &vt);
  if (r) {
    PK_WARN("Failed to get voltage table!");
    return r;
  }
  d->max_vid_step = vt.max_vid_step;
  d->voltage_modes[0] = info->uc_gfx_voltage_mode;
  d->voltage_modes[1] = info->uc_soc_voltage_mode;
  d->voltage_modes[2] = info->uc_uclk_voltage_mode;
  d->voltage_modes[3] = info->uc_uvd_voltage_mode;
  d->voltage_modes[4] = info->uc_vce_voltage_mode;
  d->voltage_modes[5] = info->uc_mp0_voltage_mode;
  d->voltage_modes[6] = info->uc_dcef_voltage_mode;
  d->psi0 = vt.psi0_enable;
  d->psi1 = vt.psi1_enable;
  z10_put8(d, PPT_MAX_VID_STEP, d->max_vid_step);
  for (u32 i = 0; i < 7; i++) z10_put8(d, PPT_VOLTAGE_MODES + i, d->voltage_modes[i]);

  // The ULV bytes depend on the support flag and a nonzero voltage offset. If either is missing
  // they keep their previous contents.
  if (d->ulv_support && info->us_ulv_voltage_offset) {
    z10_put8(d, PPT_ULV, info->us_ulv_voltage_offset);
    z10_put8(d, PPT_ULV + 1, info->us_ulv_smnclk_did);
    z10_put8(d, PPT_ULV + 2, info->us_ulv_mp1clk_did);
    z10_put8(d, PPT_ULV + 3, info->us_ulv_gfxclk_bypass);
    z10_put8(d, PPT_ULV_PSI, d->psi0);
    z10_put8(d, PPT_ULV_PSI + 1, d->psi1);
  }
  if ((r = populate_smc_link_levels(hwmgr))) return r;
  if ((r = zeda10_populate_all_graphic_levels(hwmgr))) {
    PK_WARN("Failed to initialize Graphics Level!");
    return r;
  }
  if ((r = zeda10_populate_all_memory_levels(hwmgr))) {
    PK_WARN("Failed to initialize Memory Level!");
    return r;
  }
  zeda10_populate_vddc_soc_levels(hwmgr);
  if ((r = zeda10_populate_all_display_clock_levels(hwmgr))) return r;
  if ((r = populate_vce_levels(hwmgr))) {
    PK_WARN("Failed to initialize VCE Level!");
    return r;
  }
  if ((r = populate_uvd_levels(hwmgr))) {
    PK_WARN("Failed to initialize UVD Level!");
    return r;
  }
  if (d->clock_stretcher_support)
    if (const phm_ppt_v1_clock_voltage_table* gfx = info->vdd_dep_on_gfxclk)
      for (u32 i = 0; i < gfx->count && i < ZEDA10_MAX_DPM_LEVELS; i++) {
        z10_put8(d, PPT_CKS_ENABLE + i, gfx->entries[i].cks_enable);
        // Converts the offset into steps of 6.25 with integer arithmetic: 25 * 100 / 625 is 4,
        // while 10 gives 1, as the remainder is dropped.
        z10_put8(d, PPT_CKS_VIDOFFSET + i, u32(gfx->entries[i].cks_voffset) * 100 / 625);
      }

  pp_atomfwctrl_bootup_values boot{};
  // Failure to read the bootup values isn't fatal. It only skips the stored values and the two
  // messages below.
  if (!pp_atomfwctrl_read_bootup_values(hwmgr, &boot)) {
    d->boot.vddc = boot.usVddc;
    d->boot.vddci = boot.usVddci;
    d->boot.mvdd = boot.usMvddc;
    d->boot.gfx_clock = boot.ulGfxClk;
    d->boot.mem_clock = boot.ulUClk;
    pp_atomfwctrl_read_clock_by_id(hwmgr, 1, 0, &d->boot.soc_clock);
    pp_atomfwctrl_read_clock_by_id(hwmgr, 8, 0, &d->boot.dcef_clock);
    if (d->boot.vddc) {
      // The firmware takes the floor in quarter units, so 900 is sent as 3600. The floor holds the
      // SOC voltage at its bootup value until zeda10_start_dpm sends 0, and soc_voltage_locked
      // records that this release is still due.
      send(hwmgr, Z10_MSG_SetFloorSocVoltage, u32(d->boot.vddc) * 4);
      d->soc_voltage_locked = true;
    } else {
      d->soc_voltage_locked = false;
    }
    send(hwmgr, Z10_MSG_SetMinDeepSleepDcefclk, d->boot.dcef_clock / 100);
  }
  zeda10_populate_avfs_parameters(hwmgr);
  if ((r = zeda10_populate_gpio_parameters(hwmgr))) return r;
  z10_put8(d, PPT_ALPHAS, d->gfxclk_average_alpha);
  z10_put8(d, PPT_ALPHAS + 1, d->socclk_average_alpha);
  z10_put8(d, PPT_ALPHAS + 2, d->uclk_average_alpha);
  z10_put8(d, PPT_ALPHAS + 3, d->gfx_activity_average_alpha);
  zeda10_populate_and_upload_avfs_fuse_override(hwmgr);
  if ((r = smum_smc_table_manager(hwmgr, d->smc_pptable, ZEDA10_PPTABLE, false))) {
    PK_WARN("Failed to upload PPtable!");
    return r;
  }
  // A failure here is only reported. The table is already uploaded, and the bring-up goes on
  // without AVFS.
  if (zeda10_avfs_enable(hwmgr, true)) PK_WARN("Attempt to enable AVFS feature Failed!");
  zeda10_acg_enable(hwmgr);
  return 0;
}

// --- Voltage tables ----------------------------------------------------------

int zeda10_trim_voltage_table(zeda10_voltage_table* table) {
  if (!table) {
    PK_WARN("Voltage Table empty.");
    return -EINVAL;
  }
  // The result is built in a separate table and copied back at the end, so if the allocation fails
  // the caller's table is unchanged.
  auto* fresh = static_cast<zeda10_voltage_table*>(kzalloc(sizeof(zeda10_voltage_table), GFP_KERNEL));
  if (!fresh) return -ENOMEM;
  fresh->mask_low = table->mask_low;
  fresh->phase_delay = table->phase_delay;
  const u32 n = table->count < ZEDA10_MAX_VOLTAGE_ENTRIES ? table->count : ZEDA10_MAX_VOLTAGE_ENTRIES;
  for (u32 i = 0; i < n; i++) {
    bool seen = false;
    // Keeps the first occurrence of each voltage and preserves the order: 800, 800, 900, 850, 800
    // becomes 800, 900, 850. Entries needn't be sorted, since each is compared with all those kept
    // so far.
    for (u32 j = 0; j < fresh->count && !seen; j++) seen = fresh->entries[j].value == table->entries[i].value;
    if (!seen) fresh->entries[fresh->count++] = table->entries[i];
  }
  fresh->psi0_enable = table->psi0_enable;
  fresh->psi1_enable = table->psi1_enable;
  *table = *fresh;
  kfree(fresh);
  return 0;
}

namespace {

enum dep_column { COL_VDDC, COL_VDDCI, COL_MVDD };

// Copies one voltage column of a dependency table. trim_fault is read only when trim is set, so
// the VDDC caller can pass null. The output is cleared only after the source has been checked, so
// an empty source leaves the old contents.
int voltage_table_from(zeda10_voltage_table* vt, const phm_ppt_v1_clock_voltage_table* dep, dep_column c, bool trim,
                       const char* trim_fault) {
  if (!dep || !dep->count) {
    PK_WARN("Voltage Dependency Table empty.");
    return -EINVAL;
  }
  *vt = {};
  for (u32 i = 0; i < dep->count && i < ZEDA10_MAX_VOLTAGE_ENTRIES; i++) {
    const phm_ppt_v1_clock_voltage_record& e = dep->entries[i];
    vt->entries[vt->count++] = {c == COL_VDDC ? e.vddc : c == COL_VDDCI ? e.vddci : e.mvdd, 0};
  }
  if (trim && zeda10_trim_voltage_table(vt)) {
    PK_WARN(trim_fault);
    return -1;
  }
  return 0;
}

int zeda10_get_mvdd_voltage_table(zeda10_voltage_table* vt, const phm_ppt_v1_clock_voltage_table* dep) {
  return voltage_table_from(vt, dep, COL_MVDD, true, "Failed to trim MVDD Table!");
}
int zeda10_get_vddci_voltage_table(zeda10_voltage_table* vt, const phm_ppt_v1_clock_voltage_table* dep) {
  return voltage_table_from(vt, dep, COL_VDDCI, true, "Failed to trim VDDCI table.");
}
int zeda10_get_vdd_voltage_table(zeda10_voltage_table* vt, const phm_ppt_v1_clock_voltage_table* dep) {
  // VDDC isn't trimmed, so up to the size cap entry i still belongs to entry i of the GFXCLK
  // table, duplicates included.
  return voltage_table_from(vt, dep, COL_VDDC, false, nullptr);
}

void fit_state_table(zeda10_voltage_table* vt, const char* message) {
  if (vt->count <= ZEDA10_MAX_STATE_VOLTAGES) return;
  PK_INFO(message);
  // Drops the entries at the front and keeps those at the end: with 10 entries and room for 8,
  // positions 0 to 7 receive entries 2 to 9. Copying upwards in place works because each source
  // lies ahead of its target.
  const u32 skip = vt->count - ZEDA10_MAX_STATE_VOLTAGES;
  for (u32 i = 0; i < ZEDA10_MAX_STATE_VOLTAGES; i++) vt->entries[i] = vt->entries[i + skip];
  vt->count = ZEDA10_MAX_STATE_VOLTAGES;
}

}  // namespace

// Takes the rails from the dependency tables: MVDD and VDDCI from the memory table, VDDC from the
// graphics table. VDDCI is skipped if a GPIO table controls it. The first failure returns, so the
// tables after it aren't built or shortened.
int zeda10_construct_voltage_tables(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_pptable_info* info = z10_info(hwmgr);
  int r;
  if (d->mvdd_control == 0 || d->mvdd_control == 2) {
    if ((r = zeda10_get_mvdd_voltage_table(&d->mvdd_voltage_table, info->vdd_dep_on_mclk))) {
      PK_WARN("Failed to retrieve MVDDC table!");
      return r;
    }
  }
  if (d->vddci_control == 0) {
    if ((r = zeda10_get_vddci_voltage_table(&d->vddci_voltage_table, info->vdd_dep_on_mclk))) {
      PK_WARN("Failed to retrieve VDDCI_MEM table!");
      return r;
    }
  }
  if (d->voltage_control == 0 || d->voltage_control == 2) {
    if ((r = zeda10_get_vdd_voltage_table(&d->vddc_voltage_table, info->vdd_dep_on_gfxclk))) {
      PK_WARN("Failed to retrieve VDDCR_SOC table!");
      return r;
    }
  }
  fit_state_table(&d->vddc_voltage_table, "Too many voltage values for VDDC. Trimming to fit state table.");
  fit_state_table(&d->vddci_voltage_table, "Too many voltage values for VDDCI. Trimming to fit state table.");
  fit_state_table(&d->mvdd_voltage_table, "Too many voltage values for MVDD. Trimming to fit state table.");
  return 0;
}

// --- DPM bring-up and tear-down ---------------------------------------------

namespace {

int zeda10_enable_thermal_protection(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  if (!supported(d, GNLD_THERMAL)) return 0;
  // This is only a notice. The enable request is sent again even if the flag says it is already
  // on.
  if (d->smu_features[GNLD_THERMAL].enabled) pr_info("zeduve: THERMAL Feature Already enabled!");
  if (z10_switch_feature(h, GNLD_THERMAL, true)) {
    PK_WARN("Enable THERMAL Feature Failed!");
    return -1;
  }
  d->smu_features[GNLD_THERMAL].enabled = true;
  return 0;
}

int zeda10_disable_thermal_protection(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  if (!supported(d, GNLD_THERMAL)) return 0;
  if (!d->smu_features[GNLD_THERMAL].enabled) pr_info("zeduve: THERMAL Feature Already disabled!\n");
  // A refusal is reported but not returned, and the flag stays set, so the record still shows the
  // feature as on.
  if (z10_switch_feature(h, GNLD_THERMAL, false))
    PK_WARN("disable THERMAL Feature Failed!");
  else
    d->smu_features[GNLD_THERMAL].enabled = false;
  return 0;
}

// Enables one regulator hot input at most, with VR0 preferred. The default registry data supports
// both, so VR1 is used only where VR0 isn't supported.
int zeda10_enable_vrhot_feature(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  if (!phm_cap_enabled(h, phm_cap_regulator_hot)) return 0;
  u32 f;
  if (supported(d, GNLD_VR0HOT))
    f = GNLD_VR0HOT;
  else if (supported(d, GNLD_VR1HOT))
    f = GNLD_VR1HOT;
  else
    return 0;
  if (z10_switch_feature(h, f, true)) {
    if (f == GNLD_VR0HOT) PK_WARN("Attempt to Enable VR0 Hot feature Failed!");
    return -1;
  }
  d->smu_features[f].enabled = true;
  return 0;
}

// The message arrays in the two functions below are indexed in parallel with this list, so its
// order can't change without changing theirs.
constexpr u32 kDeepSleep[4] = {GNLD_DS_GFXCLK, GNLD_DS_SOCCLK, GNLD_DS_LCLK, GNLD_DS_DCEFCLK};

int zeda10_enable_deep_sleep_master_switch(pp_hwmgr* h) {
  static const char* const fault[4] = {
      "Attempt to Enable DS_GFXCLK Feature Failed!", "Attempt to Enable DS_SOCCLK Feature Failed!",
      "Attempt to Enable DS_LCLK Feature Failed!", "Attempt to Enable DS_DCEFCLK Feature Failed!"};
  zeda10_hwmgr* d = z10(h);
  for (u32 i = 0; i < 4; i++) {
    if (!supported(d, kDeepSleep[i])) continue;
    if (z10_switch_feature(h, kDeepSleep[i], true)) {
      PK_WARN(fault[i]);
      // Stops at the first failure. Features switched on before it stay on and keep their enabled
      // flags, so the disable path can still find them.
      return -EINVAL;
    }
    d->smu_features[kDeepSleep[i]].enabled = true;
  }
  return 0;
}

int zeda10_disable_deep_sleep_master_switch(pp_hwmgr* h) {
  static const char* const fault[4] = {
      "Attempt to disable DS_GFXCLK Feature Failed!", "Attempt to disable DS_ Feature Failed!",
      "Attempt to disable DS_LCLK Feature Failed!", "Attempt to disable DS_DCEFCLK Feature Failed!"};
  zeda10_hwmgr* d = z10(h);
  for (u32 i = 0; i < 4; i++) {
    if (!supported(d, kDeepSleep[i])) continue;
    if (z10_switch_feature(h, kDeepSleep[i], false)) {
      PK_WARN(fault[i]);
      return -EINVAL;
    }
    d->smu_features[kDeepSleep[i]].enabled = false;
  }
  return 0;
}

// Collects the requested features that are supported and not yet on, and starts them with a single
// message. LED display, the SOC voltage floor, the AC/DC input and link DPM are then handled one
// by one, and a failed feature switch there ends the function.
int zeda10_start_dpm(pp_hwmgr* h, u32 mask) {
  zeda10_hwmgr* d = z10(h);
  u32 bits = 0;
  // The loop relies on the DPM features having the lowest indices, with GNLD_DPM_DCEFCLK the last
  // of them. A feature placed after it would never be started or stopped here.
  for (u32 i = 0; i <= GNLD_DPM_DCEFCLK; i++) {
    zeda10_smc_feature& f = d->smu_features[i];
    if ((mask & f.smu_feature_bitmap) && f.supported && !f.enabled) {
      f.enabled = true;
      bits |= f.smu_feature_bitmap;
    }
  }
  if (zeda10_set_smc_features(h, true, bits))
    for (u32 i = 0; i <= GNLD_DPM_DCEFCLK; i++)
      if (bits & d->smu_features[i].smu_feature_bitmap) d->smu_features[i].enabled = false;
  if (supported(d, GNLD_LED_DISPLAY)) {
    if (z10_switch_feature(h, GNLD_LED_DISPLAY, true)) {
      PK_WARN("Attempt to Enable LED DPM feature Failed!");
      return -EINVAL;
    }
    d->smu_features[GNLD_LED_DISPLAY].enabled = true;
  }
  // The bootup floor is lifted only after the DPM request has gone out. Clearing the flag keeps a
  // second start from sending the release again.
  if (d->soc_voltage_locked) {
    send(h, Z10_MSG_SetFloorSocVoltage, 0);
    d->soc_voltage_locked = false;
  }
  if (phm_cap_enabled(h, phm_cap_ac_dc_gpio_interrupt) && supported(d, GNLD_ACDC)) {
    if (z10_switch_feature(h, GNLD_ACDC, true)) return -1;
    d->smu_features[GNLD_ACDC].enabled = true;
  }
  // init_smc_feature_table marks link DPM as supported whatever the registry says, so it is
  // switched off here. Clearing supported as well keeps a later start from picking it up again.
  if (d->pcie_dpm_disabled) {
    if (z10_switch_feature(h, GNLD_DPM_LINK, false)) {
      PK_WARN("Attempt to Disable Link DPM feature Failed!");
      return -EINVAL;
    }
    d->smu_features[GNLD_DPM_LINK].enabled = false;
    d->smu_features[GNLD_DPM_LINK].supported = false;
  }
  return 0;
}

int zeda10_stop_dpm(pp_hwmgr* h, u32 mask) {
  zeda10_hwmgr* d = z10(h);
  // The LED feature goes first, and if it can't be switched off the function returns with the DPM
  // features still running.
  if (supported(d, GNLD_LED_DISPLAY)) {
    if (z10_switch_feature(h, GNLD_LED_DISPLAY, false)) {
      PK_WARN("Attempt to disable LED DPM feature failed!");
      return -EINVAL;
    }
    d->smu_features[GNLD_LED_DISPLAY].enabled = false;
  }
  u32 bits = 0;
  for (u32 i = 0; i <= GNLD_DPM_DCEFCLK; i++) {
    zeda10_smc_feature& f = d->smu_features[i];
    if ((mask & f.smu_feature_bitmap) && f.supported && f.enabled) {
      f.enabled = false;
      bits |= f.smu_feature_bitmap;
    }
  }
  zeda10_set_smc_features(h, false, bits);
  return 0;
}

int zeda10_enable_ulv(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  // ULV is governed by the registry flag. init_smc_feature_table never sets the supported flag of
  // GNLD_ULV, so a test with supported() would keep ULV off.
  if (!d->ulv_support) return 0;
  if (z10_switch_feature(h, GNLD_ULV, true)) {
    PK_WARN("Enable ULV Feature Failed!");
    return -1;
  }
  d->smu_features[GNLD_ULV].enabled = true;
  return 0;
}

int zeda10_disable_ulv(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  if (!d->ulv_support) return 0;
  if (z10_switch_feature(h, GNLD_ULV, false)) {
    PK_WARN("disable ULV Feature Failed!");
    return -EINVAL;
  }
  d->smu_features[GNLD_ULV].enabled = false;
  return 0;
}

}  // namespace

// Runs the bring-up in an order in which the SMC table is uploaded before the features that depend
// on it start. A failed step doesn't stop the later ones, and the result holds the code of the
// last failure. Power containment is attempted whether or not not_vf is set.
int zeda10_enable_dpm_tasks(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  int result = 0, r;
  if (hwmgr->not_vf) {
    zeda10_enable_disable_PCC_limit_feature(hwmgr, true);
    send(hwmgr, Z10_MSG_SetTelemetryConfiguration, d->telemetry);
    if ((r = zeda10_construct_voltage_tables(hwmgr))) {
      PK_WARN("Failed to construct voltage tables!");
      result = r;
    }
  }
  if (hwmgr->not_vf || hwmgr->one_vf) {
    if ((r = zeda10_init_smc_table(hwmgr))) {
      PK_WARN("Failed to initialize SMC table!");
      result = r;
    }
  }
  if (hwmgr->not_vf) {
    if (phm_cap_enabled(hwmgr, phm_cap_thermal_controller) && (r = zeda10_enable_thermal_protection(hwmgr))) {
      PK_WARN("Failed to enable thermal protection!");
      result = r;
    }
    if ((r = zeda10_enable_vrhot_feature(hwmgr))) {
      PK_WARN("Failed to enable VR hot feature!");
      result = r;
    }
    if ((r = zeda10_enable_deep_sleep_master_switch(hwmgr))) {
      PK_WARN("Failed to enable deep sleep master switch!");
      result = r;
    }
    if ((r = zeda10_start_dpm(hwmgr, ZEDA10_DPM_FEATURE_MASK))) {
      PK_WARN("Failed to start DPM!");
      result = r;
    }
    // A DIDT failure is only reported and doesn't change the result, unlike the steps around it.
    if (zeda10_enable_didt_config(hwmgr)) PK_WARN("Failed to enable didt config!");
  }
  if ((r = zeda10_enable_power_containment(hwmgr))) {
    PK_WARN("Failed to enable power containment!");
    result = r;
  }
  if (hwmgr->not_vf) {
    if ((r = zeda10_power_control_set_level(hwmgr))) {
      PK_WARN("Failed to power control set level!");
      result = r;
    }
    if ((r = zeda10_enable_ulv(hwmgr))) {
      PK_WARN("Failed to enable ULV!");
      return r;
    }
  }
  return result;
}

// Tears down what zeda10_enable_dpm_tasks brought up, and goes on after a failure so that as much
// as possible is switched off. Power containment, DIDT and AVFS end before the DPM features. The
// result is the code of the last failure.
int zeda10_disable_dpm_tasks(pp_hwmgr* hwmgr) {
  if (!hwmgr->not_vf) return 0;
  zeda10_hwmgr* d = z10(hwmgr);
  int result = 0, r;
  if (phm_cap_enabled(hwmgr, phm_cap_thermal_controller)) zeda10_disable_thermal_protection(hwmgr);
  if ((r = zeda10_disable_power_containment(hwmgr))) {
    PK_WARN("Failed to disable power containment!");
    result = r;
  }
  if ((r = zeda10_disable_didt_config(hwmgr))) {
    PK_WARN("Failed to disable didt config!");
    result = r;
  }
  if ((r = zeda10_avfs_enable(hwmgr, false))) {
    PK_WARN("Failed to disable AVFS!");
    result = r;
  }
  if ((r = zeda10_stop_dpm(hwmgr, ZEDA10_DPM_FEATURE_MASK))) {
    PK_WARN("Failed to stop DPM!");
    result = r;
  }
  if ((r = zeda10_disable_deep_sleep_master_switch(hwmgr))) {
    PK_WARN("Failed to disable deep sleep!");
    result = r;
  }
  if ((r = zeda10_disable_ulv(hwmgr))) {
    PK_WARN("Failed to disable ulv!");
    result = r;
  }
  // The enabled flag is tested too, since zeda10_acg_enable can leave ACG supported but off. The
  // flag is cleared only if the firmware accepts the request.
  if (supported(d, GNLD_ACG) && d->smu_features[GNLD_ACG].enabled && !z10_switch_feature(hwmgr, GNLD_ACG, false))
    d->smu_features[GNLD_ACG].enabled = false;
  zeda10_enable_disable_PCC_limit_feature(hwmgr, false);
  return result;
}

int zeda10_power_off_asic(pp_hwmgr* hwmgr) {
  int r = 0;
  if (hwmgr->not_vf) {
    r = zeda10_disable_dpm_tasks(hwmgr);
    if (r) PK_WARN("[disable_dpm_tasks] Failed to disable DPM!");
  }
  // The loaded mark is cleared even if the tear-down failed or was skipped, while the other bits
  // of the bitmap are kept.
  z10(hwmgr)->water_marks_bitmap &= ~WaterMarksLoaded;
  return r;
}

int zeda10_avfs_enable(pp_hwmgr* hwmgr, bool enable) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_smc_feature& f = d->smu_features[GNLD_AVFS];
  // Asking for the current state returns 0 without a message, so repeated calls cost nothing. The
  // flag changes only after the firmware accepts the request, so a failed attempt can be repeated.
  if (!f.supported || f.enabled == enable) return 0;
  if (z10_switch_feature(hwmgr, GNLD_AVFS, enable)) {
    PK_WARN(enable ? "[avfs_control] Attempt to Enable AVFS feature Failed!"
                   : "[avfs_control] Attempt to Disable AVFS feature Failed!");
    return -1;
  }
  f.enabled = enable;
  return 0;
}

int zeda10_enable_disable_PCC_limit_feature(pp_hwmgr* hwmgr, bool enable) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_smc_feature& f = d->smu_features[GNLD_PCC_LIMIT];
  if (!f.supported) return 0;
  // Unlike in zeda10_avfs_enable, a request for the current state is only noted here and is still
  // sent to the firmware.
  if (f.enabled == enable) pr_info("zeduve: GNLD_PCC_LIMIT has been %s \n", enable ? "enabled" : "disabled");
  if (z10_switch_feature(hwmgr, GNLD_PCC_LIMIT, enable)) {
    if (enable) PK_WARN("Attempt to Enable PCC Limit feature Failed!");
    return -EINVAL;
  }
  f.enabled = enable;
  return 0;
}

}  // namespace orv::pk

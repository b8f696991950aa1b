// The SMU 7 back end's voltage tables and default DPM level tables, the
// PCIe level helpers and the starting overdrive tables.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

namespace {

// The octal escape takes exactly three digits, so the string starts with byte 1 and then the
// character 4, the kernel's warning level. The macro has to stay an expression, because the
// voltage code uses it on the left of a comma in return statements.
#define SMU7_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)
inline constexpr u32 SMU7_PCIE_TABLE_ID = 2;

u32 mac(pp_hwmgr* h, u32 id) { return smum_get_mac_definition(h, id); }

// Shortens a voltage table to the level count the SMU manager reports for id. A table within the
// limit is left alone, and a null msg makes the cut silent.
void trim(pp_hwmgr* h, atomctrl_voltage_table* t, u32 id, const char* msg) {
  const u32 limit = mac(h, id);
  if (t->count > limit) {
    if (msg) SMU7_WARN(msg);
    phm_trim_voltage_table_to_fit_state_table(limit, t);
  }
}

// Clears only the enabled flags, so old values and params survive unless the caller has zeroed the
// table. The count stays at the clamped limit until a setup step overwrites it. A table nobody
// fills therefore reports that many levels, all disabled.
void reset_single(smu7_single_dpm_table* t, u32 limit) {
  t->count = limit < SMU7_MAX_DPM_LEVELS ? limit : SMU7_MAX_DPM_LEVELS;
  for (u32 i = 0; i < t->count; i++) t->levels[i].enabled = false;
}

void set_pcie_level(smu7_single_dpm_table* t, u32 i, u32 gen, u32 lanes) {
  // An index past the eighth level is dropped silently, which keeps callers that write the slot at
  // p->count inside the array.
  if (i >= SMU7_MAX_DPM_LEVELS) return;
  t->levels[i].enabled = true;
  t->levels[i].value = gen;
  t->levels[i].param = lanes;
}

// Levels from a dependency table's clocks, one per run of equal clocks;
// only the first is enabled.  At most the eight a level table holds.
template <typename Clock>
void levels_from(smu7_single_dpm_table* t, u32 n, Clock clock) {
  t->count = 0;
  for (u32 i = 0; i < n; i++) {
    const u32 c = clock(i);
    // Each clock is compared with the last stored level only, so equal clocks merge only when
    // adjacent: 300, 300, 600, 300 gives 300, 600, 300.
    if (t->count && t->levels[t->count - 1].value == c) continue;
    if (t->count >= SMU7_MAX_DPM_LEVELS) break;
    t->levels[t->count].value = c;
    // Tests the count before it is incremented, so this is true for level 0 alone.
    t->levels[t->count].enabled = t->count == 0;
    t->count++;
  }
}

// Fills the SCLK and MCLK levels from the version 1 tables. All four checks come before the first
// write, so a missing or empty MCLK table also leaves the SCLK levels as reset_single set them.
// VDDC, VDDCI and MVDD are not touched on this path.
void smu7_setup_dpm_tables_v1(pp_hwmgr* h, smu7_hwmgr* d) {
  phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const phm_ppt_v1_clock_voltage_table* s = t ? t->vdd_dep_on_sclk : nullptr;
  const phm_ppt_v1_clock_voltage_table* m = t ? t->vdd_dep_on_mclk : nullptr;
  if (!s) {
    SMU7_WARN("SCLK dependency table is missing.");
    return;
  }
  if (!s->count) {
    SMU7_WARN("SCLK dependency table count is 0.");
    return;
  }
  if (!m) {
    SMU7_WARN("MCLK dependency table is missing.");
    return;
  }
  if (!m->count) {
    SMU7_WARN("MCLK dependency table count is 0");
    return;
  }
  levels_from(&d->dpm_table.sclk, s->count, [s](u32 i) { return s->entries[i].clk; });
  // A limit that is already set is kept. Otherwise the last record supplies it, which relies on
  // the records being sorted by rising clock; the count check above keeps count - 1 from wrapping.
  if (!h->od_engine_clock_limit) h->od_engine_clock_limit = s->entries[s->count - 1].clk;
  levels_from(&d->dpm_table.mclk, m->count, [m](u32 i) { return m->entries[i].clk; });
  if (!h->od_memory_clock_limit) h->od_memory_clock_limit = m->entries[m->count - 1].clk;
}

void smu7_setup_dpm_tables_v0(pp_hwmgr* h, smu7_hwmgr* d) {
  const phm_clock_voltage_dependency_table* s = h->vddc_dependency_on_sclk;
  const phm_clock_voltage_dependency_table* m = h->vddc_dependency_on_mclk;
  if (!s) {
    SMU7_WARN("SCLK dependency table is missing. This table is mandatory");
    return;
  }
  if (!s->count) {
    SMU7_WARN("SCLK dependency table has to have is missing. This table is mandatory");
    return;
  }
  if (!m) {
    SMU7_WARN("MCLK dependency table is missing. This table is mandatory");
    return;
  }
  if (!m->count) {
    SMU7_WARN("VMCLK dependency table has to have is missing. This table is mandatory");
    return;
  }
  const u32 cap = d->sclk_cap;
  // Clocks above the cap become the cap, and levels_from then merges them. With a cap of 1000,
  // records of 800, 1000, 1100 and 1200 give two levels, 800 and 1000. sclk_cap must be set before
  // this runs, since a cap of 0 turns all records into a single level of 0.
  levels_from(&d->dpm_table.sclk, s->count, [s, cap](u32 i) { return s->entries[i].clk < cap ? s->entries[i].clk : cap; });
  levels_from(&d->dpm_table.mclk, m->count, [m](u32 i) { return m->entries[i].clk; });
  // VDDC levels: one per SCLK record, with the voltage of the MCLK record and
  // the leakage of the CAC record of the same index while those exist.
  smu7_single_dpm_table& v = d->dpm_table.vddc;
  // Equal records are not merged here, so VDDC indices follow the dependency records and can
  // differ from the SCLK level indices.
  v.count = s->count < SMU7_MAX_DPM_LEVELS ? s->count : SMU7_MAX_DPM_LEVELS;
  const phm_cac_leakage_table* cac = h->cac_leakage_table;
  for (u32 i = 0; i < v.count; i++) {
    v.levels[i].enabled = true;
    v.levels[i].value = i < m->count ? m->entries[i].v : 0;
    v.levels[i].param = cac && i < cac->count ? cac->entries[i].leakage : 0;
  }
  // Without a source table the target keeps its reset state, with its count at the SMU limit and
  // its levels disabled.
  auto copy = [](smu7_single_dpm_table* o, const phm_clock_voltage_dependency_table* t) {
    if (!t) return;
    o->count = t->count < SMU7_MAX_DPM_LEVELS ? t->count : SMU7_MAX_DPM_LEVELS;
    for (u32 i = 0; i < o->count; i++) {
      o->levels[i].value = t->entries[i].v;
      o->levels[i].enabled = true;
    }
  };
  copy(&d->dpm_table.vddci, h->vddci_dependency_on_mclk);
  copy(&d->dpm_table.mvdd, h->mvdd_dependency_on_mclk);
}

// Sets the overdrive voltage range from the VBIOS limits and the SCLK records. Returning early
// leaves max_vddc as it was; while that is zero, smu7_setup_default_dpm_tables treats the
// overdrive tables as not yet built.
void set_od_voltage_range(pp_hwmgr* h, smu7_hwmgr* d) {
  phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const phm_ppt_v1_clock_voltage_table* s = t ? t->vdd_dep_on_sclk : nullptr;
  if (!s || !s->count) return;
  u32 max_v = 0, min_v = 0;
  atomctrl_voltage_range(h, &max_v, &min_v);
  const u32 first = s->entries[0].vddc, last = s->entries[s->count - 1].vddc;
  // A VBIOS limit counts only within 1 to 2000, and it can widen the range of the records but not
  // narrow it. With first at 800, a min_v of 750 gives 750, while 900 or 0 gives 800. The maximum
  // works the same way against the last record.
  d->odn_table.min_vddc = (min_v >= 1 && min_v <= 2000) ? (min_v < first ? min_v : first) : first;
  d->odn_table.max_vddc = (max_v >= 1 && max_v <= 2000) ? (max_v > last ? max_v : last) : last;
}

// Lets the overdrive copy be passed where a version 1 dependency table is expected. Both types
// must keep the same layout for count and entries, so a change to one has to be made in the other.
auto* as_v1(odn_vdd_dep_table* t) { return reinterpret_cast<phm_ppt_v1_clock_voltage_table*>(t); }

}  // namespace

// Builds a voltage table from a version 0 dependency table. Only a null source is an error; an
// empty one succeeds with a count of 0. The mask, phase delay and SMIO fields are zeroed because
// the source has only voltages to offer here.
int phm_get_svi2_voltage_table_v0(atomctrl_voltage_table* table, const phm_clock_voltage_dependency_table* dep) {
  if (!dep) {
    SMU7_WARN("Voltage Dependency Table empty.");
    return -EINVAL;
  }
  table->mask_low = 0;
  table->phase_delay = 0;
  // A voltage table holds 32 entries: a longer dependency table is cut there.
  table->count = dep->count < PP_MAX_VOLTAGE_ENTRIES ? dep->count : PP_MAX_VOLTAGE_ENTRIES;
  for (u32 i = 0; i < table->count; i++) {
    table->entries[i].value = u16(dep->entries[i].v);
    table->entries[i].smio_low = 0;
  }
  return 0;
}

// Fills one voltage table per rail from the source its control field selects, then trims all four
// to the SMU limits. A rail with neither GPIO nor SVID2 control keeps its table as it was. The
// first failure returns at once, so later rails stay unfilled and nothing is trimmed.
int smu7_construct_voltage_tables(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  const bool v1 = hwmgr->pp_table_version == 1;
  int r;
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    r = atomctrl_get_voltage_table_v3(hwmgr, VOLTAGE_TYPE_MVDDC, VOLTAGE_OBJ_GPIO_LUT, &d->mvdd_voltage_table);
    if (r) return SMU7_WARN("Failed to retrieve MVDD table."), r;
  } else if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    // Version 1 takes MVDD and VDDCI from the MCLK dependency records but VDDC and VDDGFX from
    // lookup tables. Any other version goes through the version 0 helper.
    r = v1 ? phm_get_svi2_mvdd_voltage_table(&d->mvdd_voltage_table, t ? t->vdd_dep_on_mclk : nullptr)
           : phm_get_svi2_voltage_table_v0(&d->mvdd_voltage_table, hwmgr->mvdd_dependency_on_mclk);
    if (r) return SMU7_WARN("Failed to retrieve SVI2 MVDD table from dependency table."), r;
  }
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    r = atomctrl_get_voltage_table_v3(hwmgr, VOLTAGE_TYPE_VDDCI, VOLTAGE_OBJ_GPIO_LUT, &d->vddci_voltage_table);
    if (r) return SMU7_WARN("Failed to retrieve VDDCI table."), r;
  } else if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    r = v1 ? phm_get_svi2_vddci_voltage_table(&d->vddci_voltage_table, t ? t->vdd_dep_on_mclk : nullptr)
           : phm_get_svi2_voltage_table_v0(&d->vddci_voltage_table, hwmgr->vddci_dependency_on_mclk);
    if (r) return SMU7_WARN("Failed to retrieve SVI2 VDDCI table from dependency table."), r;
  }
  // VDDGFX has no GPIO source and no version 0 table, so it is filled only under SVID2 control.
  if (d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    r = phm_get_svi2_vdd_voltage_table(&d->vddgfx_voltage_table, t ? t->vddgfx_lookup_table : nullptr);
    if (r) return SMU7_WARN("Failed to retrieve SVI2 VDDGFX table from lookup table."), r;
  }
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    r = atomctrl_get_voltage_table_v3(hwmgr, VOLTAGE_TYPE_VDDC, VOLTAGE_OBJ_GPIO_LUT, &d->vddc_voltage_table);
    if (r) return SMU7_WARN("Failed to retrieve VDDC table."), r;
  } else if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    r = v1 ? phm_get_svi2_vdd_voltage_table(&d->vddc_voltage_table, t ? t->vddc_lookup_table : nullptr)
           : phm_get_svi2_voltage_table_v0(&d->vddc_voltage_table, hwmgr->vddc_dependency_on_mclk);
    if (r) return SMU7_WARN("Failed to retrieve SVI2 VDDC table from dependency table."), r;
  }
  trim(hwmgr, &d->vddc_voltage_table, smum_mac_max_vddc_levels,
       "Too many voltage values for VDDC. Trimming to fit state table.");
  trim(hwmgr, &d->vddgfx_voltage_table, smum_mac_max_vddgfx_levels, nullptr);
  trim(hwmgr, &d->vddci_voltage_table, smum_mac_max_vddci_levels,
       "Too many voltage values for VDDCI. Trimming to fit state table.");
  trim(hwmgr, &d->mvdd_voltage_table, smum_mac_max_mvdd_levels,
       "Too many voltage values for MVDD. Trimming to fit state table.");
  return 0;
}

u16 smu7_get_pcie_gen_support(u32 pcie_gen_cap, u32 pcie_gen) {
  // If the low half of the mask names exactly one generation, that one is returned whatever was
  // requested. Results are zero-based: 0, 1 and 2 for the masks 1, 2 and 4.
  switch (pcie_gen_cap & 0xFFFF) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: break;
  }
  // With several generations in the low half, the high half decides and the request steps down
  // until a bit matches. For a cap of 0x30007, a request of 2 finds 0x40000 clear and 0x20000 set,
  // so it returns 1.
  if (pcie_gen == 2 && (pcie_gen_cap & 0x40000)) return 2;
  if ((pcie_gen == 1 || pcie_gen == 2) && (pcie_gen_cap & 0x20000)) return 1;
  return 0;
}

u16 smu7_get_pcie_lane_support(u32 pcie_lane_cap, u32 pcie_lane) {
  static constexpr u32 kWidths[7] = {1, 2, 4, 8, 12, 16, 32};
  // Bit 16 + i stands for kWidths[i]. A cap with a single width bit forces that width and ignores
  // the request.
  for (u32 i = 0; i < 7; i++)
    if (pcie_lane_cap == (0x10000u << i)) return u16(kWidths[i]);
  if (pcie_lane_cap == 0) {
    printk("\0013zeduve: No valid PCIE lane width reported\n");
    return u16(pcie_lane);
  }
  int idx = -1;
  for (u32 i = 0; i < 7; i++)
    if (kWidths[i] == pcie_lane) idx = int(i);
  // A width missing from kWidths cannot be matched to a bit, so it is returned unchanged, as is a
  // width the cap supports.
  if (idx < 0 || (pcie_lane_cap & (0x10000u << idx))) return u16(pcie_lane);
  // The nearest narrower width is preferred. With a cap of 0x90000, which is 1 and 8 lanes, a
  // request for 16 returns 8.
  for (int i = idx - 1; i >= 0; i--)
    if (pcie_lane_cap & (0x10000u << i)) return u16(kWidths[i]);
  // Wider widths are tried only when no narrower one exists: a cap of 0x280000, 8 and 16 lanes,
  // answers a request for 4 with 8.
  for (int i = idx + 1; i < 7; i++)
    if (pcie_lane_cap & (0x10000u << i)) return u16(kWidths[i]);
  return u16(pcie_lane);
}

// Fills the PCIe levels and one extra boot level stored at index p->count, just past the counted
// ones. With neither kind of PCIe level in use it returns success and leaves the table untouched.
int smu7_setup_default_pcie_table(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!d->use_pcie_performance_levels && !d->use_pcie_power_saving_levels) {
    SMU7_WARN("No pcie performance levels!");
    return 0;
  }
  // When only one of the two sets is in use, it is copied over the other so that both hold usable
  // values.
  if (d->use_pcie_performance_levels && !d->use_pcie_power_saving_levels) {
    d->pcie_gen_power_saving = d->pcie_gen_performance;
    d->pcie_lane_power_saving = d->pcie_lane_performance;
  } else if (!d->use_pcie_performance_levels && d->use_pcie_power_saving_levels) {
    d->pcie_gen_performance = d->pcie_gen_power_saving;
    d->pcie_lane_performance = d->pcie_lane_power_saving;
  }
  smu7_single_dpm_table* p = &d->dpm_table.pcie_speed;
  reset_single(p, mac(hwmgr, smum_mac_max_link_levels));
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  const phm_ppt_v1_pcie_table* pt = t ? t->pcie_table : nullptr;
  if (pt) {
    u32 n = mac(hwmgr, smum_mac_max_link_levels);
    if (pt->count < n) n = pt->count;
    // The level table holds eight levels and the boot level after them.
    if (n > SMU7_MAX_DPM_LEVELS) n = SMU7_MAX_DPM_LEVELS;
    // Record 0 is skipped and record i fills level i - 1. Six records with a link limit of 8 fill
    // levels 0 to 4, set the count to 5 and leave slot 5 for the boot level.
    for (u32 i = 1; i < n; i++)
      set_pcie_level(p, i - 1, smu7_get_pcie_gen_support(d->pcie_gen_cap, pt->entries[i].gen_speed),
                     smu7_get_pcie_lane_support(d->pcie_lane_cap, pt->entries[i].lane_width));
    // Without the test an empty table would wrap the unsigned count.
    p->count = n ? n - 1 : 0;
    smum_update_smc_table(hwmgr, SMU7_PCIE_TABLE_ID);
  } else {
    const u32 gmin = smu7_get_pcie_gen_support(d->pcie_gen_cap, 0);
    const u32 gmax = smu7_get_pcie_gen_support(d->pcie_gen_cap, 2);
    const u32 lanes = smu7_get_pcie_lane_support(d->pcie_lane_cap, 16);
    // Without a PCIe table, two levels run at the lowest supported generation and four at the
    // highest, all at the same lane width.
    const u32 gens[6] = {gmin, gmin, gmax, gmax, gmax, gmax};
    for (u32 i = 0; i < 6; i++) set_pcie_level(p, i, gens[i], lanes);
    p->count = 6;
  }
  if (smu7_is_ci(hwmgr)) {
    // The bound is inclusive on purpose: it also writes the boot slot at p->count. These chips get
    // the highest supported generation and the VBIOS boot lane count on every level.
    for (u32 i = 0; i <= p->count; i++)
      set_pcie_level(p, i, smu7_get_pcie_gen_support(d->pcie_gen_cap, 2), d->vbios_boot_state.pcie_lane_bootup_value);
  } else {
    set_pcie_level(p, p->count, smu7_get_pcie_gen_support(d->pcie_gen_cap, 0),
                   smu7_get_pcie_lane_support(d->pcie_lane_cap, 16));
    // With PCIe DPM disabled, the boot slot just written is replaced by the best generation and
    // width in the device's masks. Without a device both masks are 0, giving generation 0 and 0
    // lanes.
    if (d->pcie_dpm_disabled) {
      const u32 g = hwmgr->adev ? hwmgr->adev->pm.pcie_gen_mask : 0;
      const u32 w = hwmgr->adev ? hwmgr->adev->pm.pcie_mlw_mask : 0;
      // A generation counts only if its bits are set in both halves of the mask, hence the
      // comparison with the full pattern. A mask of 0x40008 matches neither 3 nor 2.
      const u32 gen = (g & 0x80008) == 0x80008 ? 3 : (g & 0x40004) == 0x40004 ? 2 : (g & 0x20002) == 0x20002 ? 1 : 0;
      u32 lanes = 0;
      if (w & 0x200000) lanes = 16;
      else if (w & 0x100000) lanes = 12;
      else if (w & 0x80000) lanes = 8;
      else if (w & 0x40000) lanes = 4;
      else if (w & 0x20000) lanes = 2;
      else if (w & 0x10000) lanes = 1;
      set_pcie_level(p, p->count, gen, lanes);
    }
  }
  return 0;
}

// Rebuilds the DPM tables from nothing, saves them as the defaults and then sets up or checks the
// overdrive tables. Failures in the steps it calls are not passed on; it returns 0 in each case.
int smu7_setup_default_dpm_tables(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  // Must come before the resets, since reset_single clears only the enabled flags.
  memset(&d->dpm_table, 0, sizeof(d->dpm_table));
  reset_single(&d->dpm_table.sclk, mac(hwmgr, smum_mac_max_graphics_levels));
  reset_single(&d->dpm_table.mclk, mac(hwmgr, smum_mac_max_memory_levels));
  reset_single(&d->dpm_table.vddc, mac(hwmgr, smum_mac_max_vddc_levels));
  reset_single(&d->dpm_table.vddci, mac(hwmgr, smum_mac_max_vddci_levels));
  reset_single(&d->dpm_table.mvdd, mac(hwmgr, smum_mac_max_mvdd_levels));
  if (hwmgr->pp_table_version == 1)
    smu7_setup_dpm_tables_v1(hwmgr, d);
  else if (hwmgr->pp_table_version == 0)
    smu7_setup_dpm_tables_v0(hwmgr, d);
  smu7_setup_default_pcie_table(hwmgr);
  // The copy has to follow all the level setup and precede the overdrive step, because
  // smu7_odn_initial_default_setting reads its clocks from default_dpm_table.
  memcpy(&d->default_dpm_table, &d->dpm_table, sizeof(d->dpm_table));
  if (hwmgr->od_enabled) {
    // A nonzero max_vddc means the overdrive tables were built by an earlier run. They are then
    // compared with the new levels instead of being overwritten, which preserves the user's
    // settings.
    if (d->odn_table.max_vddc) {
      smu7_check_dpm_table_updated(hwmgr);
    } else {
      set_od_voltage_range(hwmgr, d);
      smu7_odn_initial_default_setting(hwmgr);
    }
  }
  return 0;
}

int smu7_odn_initial_default_setting(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  if (!t || !t->vdd_dep_on_sclk || !t->vdd_dep_on_mclk) return -EINVAL;
  // Ties together the overdrive levels, default levels, dependency records and record copy of one
  // clock, so that SCLK and MCLK share the loop below.
  struct Kind {
    odn_clock_levels* levels;
    const smu7_single_dpm_table* def;
    const phm_ppt_v1_clock_voltage_table* dep;
    odn_vdd_dep_table* copy;
  } kinds[2] = {{&d->odn_table.sclk_levels, &d->default_dpm_table.sclk, t->vdd_dep_on_sclk, &d->odn_table.vdd_dep_on_sclk},
                {&d->odn_table.mclk_levels, &d->default_dpm_table.mclk, t->vdd_dep_on_mclk, &d->odn_table.vdd_dep_on_mclk}};
  for (Kind& k : kinds) {
    k.levels->num_levels = k.def->count;
    for (u32 i = 0; i < k.def->count && i < SMU7_MAX_DPM_LEVELS; i++) {
      k.levels->entries[i].clock = k.def->levels[i].value;
      // A level without a dependency record of its own has no voltage.
      k.levels->entries[i].vddc = i < k.dep->count ? k.dep->entries[i].vddc : 0;
      // Every overdrive level starts enabled, unlike the DPM levels, where levels_from enables
      // just the first.
      k.levels->entries[i].enabled = true;
    }
    // Keeps a copy of the dependency records, against which smu7_check_dpm_table_updated later
    // compares voltages.
    smu_get_voltage_dependency_table_ppt_v1(k.dep, as_v1(k.copy), SMU7_MAX_DPM_LEVELS);
  }
  return 0;
}

// Compares the current levels and dependency records with the overdrive tables and adds a flag for
// each kind of difference. Flags already set on entry stay set, apart from the VDDC exchange at
// the end.
int smu7_check_dpm_table_updated(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  if (!t || !t->vdd_dep_on_sclk || !t->vdd_dep_on_mclk) return -EINVAL;
  const smu7_odn_table& o = d->odn_table;
  for (u32 i = 0; i < d->dpm_table.sclk.count; i++)
    if (d->dpm_table.sclk.levels[i].value != o.sclk_levels.entries[i].clock) {
      d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_SCLK;
      break;
    }
  for (u32 i = 0; i < d->dpm_table.mclk.count; i++)
    if (d->dpm_table.mclk.levels[i].value != o.mclk_levels.entries[i].clock) {
      d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_MCLK;
      break;
    }
  const phm_ppt_v1_clock_voltage_table* m = t->vdd_dep_on_mclk;
  // Both counts bound the loop, as the copy can be shorter than the source. The first voltage
  // difference returns, so the SCLK voltages are not compared and the VDDC flag remains set.
  for (u32 i = 0; i < m->count && i < o.vdd_dep_on_mclk.count; i++)
    if (m->entries[i].vddc != o.vdd_dep_on_mclk.entries[i].vddc) {
      d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC | DPMTABLE_OD_UPDATE_MCLK;
      return 0;
    }
  const phm_ppt_v1_clock_voltage_table* s = t->vdd_dep_on_sclk;
  for (u32 i = 0; i < s->count && i < o.vdd_dep_on_sclk.count; i++)
    if (s->entries[i].vddc != o.vdd_dep_on_sclk.entries[i].vddc) {
      d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC | DPMTABLE_OD_UPDATE_SCLK;
      return 0;
    }
  // Reached only when no voltage differs, so a VDDC flag here was set before the call. It is
  // exchanged for the SCLK and MCLK flags, which keeps both clock tables due for an update.
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_VDDC) {
    d->need_update_dpm_table &= ~DPMTABLE_OD_UPDATE_VDDC;
    d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK;
  }
  return 0;
}

}  // namespace orv::pk

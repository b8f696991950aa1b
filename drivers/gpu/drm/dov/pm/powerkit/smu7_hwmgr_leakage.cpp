// The SMU 7 back end's leakage voltages: the maps from the virtual voltage
// ids 0xFF01..0xFF08 to this chip's voltages (EVV from the video BIOS, or the
// efuse leakage bins), the patching of the parsed tables with them, the
// completion of the version-1.0 tables and the limits taken from the tables.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

namespace {

#define SMU7_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)
inline constexpr u8 VOLTAGE_TYPE_VDDGFX = 5;
// Used as a ceiling for plain voltages, not as a bit mask: anything above 0xFF00 is taken for a
// virtual id.
inline constexpr u16 LEAKAGE_ID_MSK = 0xFF00;

// Appends an id and voltage pair to the two parallel arrays. A full map drops the pair silently,
// which keeps count within the arrays; the id is not checked for duplicates, and the patch
// functions use the first match.
void add_leakage(smu7_leakage_voltage* m, u16 id, u16 v) {
  if (m->count >= SMU7_MAX_LEAKAGE_COUNT) return;
  m->leakage_id[m->count] = id;
  m->actual_voltage[m->count] = v;
  m->count++;
}

// Treats a missing table as empty and caps the count at the room in the array, so loops and index
// checks built on it stay inside entries even if the stored count is larger.
u32 lookup_count(const phm_ppt_v1_voltage_lookup_table* t) {
  if (!t) return 0;
  return t->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? t->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
}

// The clock-stretcher step of the EVV query: the first SCLK record after the
// first with this clock and the stretcher off raises the clock once.
int stretch(pp_hwmgr* h, u32* sclk) {
  if (!phm_cap_enabled(h, phm_cap_clock_stretcher)) return 0;
  phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  if (!t) return -EINVAL;
  const phm_ppt_v1_clock_voltage_table* dep = t->vdd_dep_on_sclk;
  if (!dep) return 0;
  for (u32 j = 1; j < dep->count; j++) {
    if (dep->entries[j].clk == *sclk && dep->entries[j].cks_enable == 0) {
      *sclk += 5000;
      // Stopping here keeps the raise to a single step. Without it, a later record whose clock
      // equals the raised value could match and add another 5000.
      break;
    }
  }
  return 0;
}

// v + offset, where an offset with bit 15 set counts downwards (16-bit sums).
u16 apply_offset(u16 v, u16 offset) {
  // The downward count is in ones' complement form, so 0xFFFF leaves v unchanged. For v = 1000 and
  // offset 0xFFCD, 1000 + 65485 - 65535 gives 950; for offset 50 the result is 1050.
  return (offset & 0x8000) ? u16(v + offset - 0xFFFF) : u16(v + offset);
}

}  // namespace

// Picks the RO range from the refresh group, then the chip, then the fused revisions. The refresh
// groups are tested first and so win over the chip id.
void smu7_compute_ro_range(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  u32 evv_rev = 0, asic_rev = 0;
  atomctrl_read_efuse(hwmgr, 2208, 2211, &evv_rev);
  atomctrl_read_efuse(hwmgr, 568, 579, &asic_rev);
  const pci_dev* p = hwmgr->adev ? hwmgr->adev->pdev : nullptr;
  u32 lo = 0, hi = 0;
  if (smu7_refresh_group_1(hwmgr)) {
    lo = 1200, hi = 2500;
  } else if (smu7_refresh_group_2(hwmgr)) {
    lo = 900, hi = 2100;
  } else if (hwmgr->chip_id == CHIP_DEDUZUV10) {
    // This subsystem vendor gets a fixed range whatever the fuses say. A missing PCI device falls
    // through to the fused revision. With evv_rev 1, asic_rev 326 gives 1200 to 2500 and 327 gives
    // 1200 to 2000; an evv_rev above 2 leaves both limits at 0.
    if (p && p->subsystem_vendor == 0x106B) {
      lo = 1000, hi = 2300;
    } else {
      switch (evv_rev) {
        case 0: lo = 1000, hi = 2300; break;
        case 1:
          lo = 1200;
          hi = asic_rev == 326 ? 2500 : 2000;
          break;
        case 2: lo = 1200, hi = 2500; break;
        default: break;
      }
    }
  } else {
    lo = 1100, hi = 2100;
  }
  d->ro_range_minimum = lo;
  d->ro_range_maximum = hi;
}

// Asks for the real voltage behind each virtual id and records it in the VDDGFX or VDDC map,
// depending on how VDDGFX is controlled. An id with no clock or no answer is skipped, while a
// voltage outside 1 to 1999 or a failed stretcher step aborts with -EINVAL, leaving the pairs
// found so far in the map.
int smu7_get_evv_voltages(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  if (hwmgr->chip_id >= CHIP_DEDUZUV10 && hwmgr->chip_id <= CHIP_DEDUZUV12) smu7_compute_ro_range(hwmgr);
  u32 sclk = 0;
  for (u32 i = 0; i < SMU7_MAX_LEAKAGE_COUNT; i++) {
    const u16 id = u16(SMU7_LEAKAGE_ID_FIRST + i);
    u16 v = 0;
    if (d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
      if (!t) continue;
      if (phm_get_sclk_for_voltage_evv(hwmgr, t->vddgfx_lookup_table, id, &sclk)) continue;
      if (stretch(hwmgr, &sclk)) return -EINVAL;
      if (atomctrl_evv_voltage_on_sclk(hwmgr, VOLTAGE_TYPE_VDDGFX, sclk, id, &v)) {
        printk("\0016Error retrieving EVV voltage value!\n");
        continue;
      }
      if (v == 0 || v >= 2000) {
        SMU7_WARN("Invalid VDDGFX value!");
        return -EINVAL;
      }
      add_leakage(&d->vddgfx_leakage, id, v);
    } else {
      // Without version-1 tables the clock lookup is skipped and the query goes ahead with sclk
      // still at its initial 0, unlike the VDDGFX branch, which needs the tables.
      if (t && phm_get_sclk_for_voltage_evv(hwmgr, t->vddc_lookup_table, id, &sclk)) continue;
      if (stretch(hwmgr, &sclk)) return -EINVAL;
      if (phm_get_voltage_evv_on_sclk(hwmgr, VOLTAGE_TYPE_VDDC, sclk, id, &v)) continue;
      if (v == 0 || v >= 2000) return -EINVAL;
      add_leakage(&d->vddc_leakage, id, v);
    }
  }
  return 0;
}

// Fills the VDDC and VDDCI maps from the fused leakage id. If that id cannot be read, both maps
// stay as they were.
void smu7_get_elb_voltages(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  u16 efuse_id = 0;
  if (atomctrl_read_leakage_id(hwmgr, &efuse_id)) return;
  for (u32 i = 0; i < SMU7_MAX_LEAKAGE_COUNT; i++) {
    const u16 id = u16(SMU7_LEAKAGE_ID_FIRST + i);
    u16 vddc = 0, vddci = 0;
    if (atomctrl_leakage_vddc_lookup(hwmgr, &vddc, &vddci, id, efuse_id)) continue;
    // A result of 0 or one that merely repeats the id carries no real voltage and is not stored.
    // The two rails are judged separately, so the maps can differ in length and a slot number does
    // not tell which id it holds.
    if (vddc != 0 && vddc != id) add_leakage(&d->vddc_leakage, id, vddc);
    if (vddci != 0 && vddci != id) add_leakage(&d->vddci_leakage, id, vddci);
  }
}

// Replaces a virtual id in place with this chip's voltage and leaves ordinary voltages alone. With
// a map of 0xFF01 to 900 and 0xFF03 to 1050, the value 0xFF03 becomes 1050 and 950 stays 950. The
// maps must be filled beforehand, as an empty map patches nothing.
void smu7_patch_leakage_u16(u16* voltage, const smu7_leakage_voltage* map) {
  const u32 n = map->count < SMU7_MAX_LEAKAGE_COUNT ? map->count : SMU7_MAX_LEAKAGE_COUNT;
  for (u32 i = 0; i < n; i++) {
    if (*voltage == map->leakage_id[i]) {
      *voltage = map->actual_voltage[i];
      break;
    }
  }
  if (*voltage > SMU7_LEAKAGE_ID_FIRST)
    printk("\0013zeduve: Voltage value looks like a Leakage ID but it's not patched \n");
}

// The same replacement for tables that keep voltages in 32 bits. The comparison covers the full
// width, so a value with higher bits set does not match a 16-bit id.
void smu7_patch_leakage_u32(u32* voltage, const smu7_leakage_voltage* map) {
  const u32 n = map->count < SMU7_MAX_LEAKAGE_COUNT ? map->count : SMU7_MAX_LEAKAGE_COUNT;
  for (u32 i = 0; i < n; i++) {
    if (*voltage == map->leakage_id[i]) {
      *voltage = map->actual_voltage[i];
      break;
    }
  }
  if (*voltage > SMU7_LEAKAGE_ID_FIRST)
    printk("\0013zeduve: Voltage value looks like a Leakage ID but it's not patched \n");
}

int smu7_patch_limits_vddc(pp_hwmgr* hwmgr, phm_clock_voltage_limits* tab) {
  if (!tab) return 0;
  smu7_hwmgr* d = smu7_priv(hwmgr);
  smu7_patch_leakage_u16(&tab->vddc, &d->vddc_leakage);
  smu7_patch_leakage_u16(&tab->vddci, &d->vddci_leakage);
  return 0;
}

// Adds a computed voltage to a lookup table that already has entries; an empty table is refused.
// New records go at the end, so existing indices stay valid but the ascending order may be lost
// until smu7_sort_lookup_table runs. The fullness test comes before the search, so a full table
// refuses even a voltage it already holds.
int phm_add_voltage(pp_hwmgr* hwmgr, phm_ppt_v1_voltage_lookup_table* table,
                    const phm_ppt_v1_voltage_lookup_record* record) {
  if (!table || !table->count) {
    SMU7_WARN("Lookup Table empty.");
    return -EINVAL;
  }
  // The SMU manager's limit, never past the room the table has.
  u32 limit = smum_get_mac_definition(hwmgr, smum_mac_max_vddgfx_levels);
  if (limit > PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM) limit = PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  if (table->count >= limit) {
    SMU7_WARN("Lookup Table is full.");
    return -EINVAL;
  }
  u32 i = 0;
  for (; i < table->count; i++) {
    // A voltage already present as computed needs no change. One that came from the parsed table
    // is reused in place: its CAC values are overwritten and it is marked computed, so the table
    // never gains a second record for it here.
    if (table->entries[i].us_vdd == record->us_vdd) {
      if (table->entries[i].us_calculated == 1) return 0;
      break;
    }
  }
  // Here i is either the matching record or table->count, and the limit test above guarantees that
  // the latter is still inside the array.
  phm_ppt_v1_voltage_lookup_record& e = table->entries[i];
  e.us_calculated = 1;
  e.us_vdd = record->us_vdd;
  e.us_cac_low = record->us_cac_low;
  e.us_cac_mid = record->us_cac_mid;
  e.us_cac_high = record->us_cac_high;
  if (i == table->count) table->count++;
  return 0;
}

// Insertion sort by adjacent swaps, ascending in us_vdd. The strict comparison keeps records of
// equal voltage in their order. Sorting moves records, so any vdd_index into the table must have
// been resolved before.
int smu7_sort_lookup_table(pp_hwmgr*, phm_ppt_v1_voltage_lookup_table* table) {
  const u32 n = lookup_count(table);
  if (!n) {
    SMU7_WARN("Lookup table is empty");
    return -EINVAL;
  }
  for (u32 i = 1; i < n; i++) {
    // j has to be signed, because the loop ends when it drops below 0.
    for (int j = int(i) - 1; j >= 0; j--) {
      if (table->entries[j + 1].us_vdd < table->entries[j].us_vdd) {
        const phm_ppt_v1_voltage_lookup_record tmp = table->entries[j + 1];
        table->entries[j + 1] = table->entries[j];
        table->entries[j] = tmp;
      }
    }
  }
  return 0;
}

namespace {

// Step 2 of the completion: dependency voltages from the lookup tables.
void fill_dependency_voltages(pp_hwmgr* h, smu7_hwmgr* d, phm_ppt_v1_table_info* t) {
  const bool gfx = d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2;
  if (phm_ppt_v1_clock_voltage_table* s = t->vdd_dep_on_sclk) {
    const phm_ppt_v1_voltage_lookup_table* l = gfx ? t->vddgfx_lookup_table : t->vddc_lookup_table;
    const u32 n = lookup_count(l);
    for (u32 i = 0; i < s->count; i++) {
      const u32 idx = s->entries[i].vdd_index;
      // A missing lookup table gives n = 0, so this test also guards the null pointer. A bad index
      // ends the whole fill: rows already done keep their new voltages, and the rest, including
      // the tables below, keep what they had.
      if (idx >= n) {
        if (gfx)
          printk("\0013zeduve: zeduve: sclk[%u] vddgfx index %u out of bounds (%u)\n", i, idx, n);
        else
          printk("\0013zeduve: zeduve: sclk[%u] vddc index %u out of bounds (%u)\n", i, idx, n);
        return;
      }
      if (gfx)
        s->entries[i].vddgfx = l->entries[idx].us_vdd;
      else
        s->entries[i].vddc = l->entries[idx].us_vdd;
    }
  }
  const phm_ppt_v1_voltage_lookup_table* l = t->vddc_lookup_table;
  const u32 n = lookup_count(l);
  if (phm_ppt_v1_clock_voltage_table* m = t->vdd_dep_on_mclk) {
    for (u32 i = 0; i < m->count; i++) {
      const u32 idx = m->entries[i].vdd_index;
      if (idx >= n) {
        printk("\0013zeduve: zeduve: mclk[%u] vddc index %u out of bounds (%u)\n", i, idx, n);
        return;
      }
      m->entries[i].vddc = l->entries[idx].us_vdd;
    }
  }
  if (phm_ppt_v1_mm_clock_table* mm = t->mm_dep_table) {
    for (u32 i = 0; i < mm->count; i++) {
      const u32 idx = mm->entries[i].vddc_index;
      if (idx >= n) {
        printk("\0013zeduve: zeduve: mm[%u] vddc index %u out of bounds (%u)\n", i, idx, n);
        return;
      }
      mm->entries[i].vddc = l->entries[idx].us_vdd;
    }
  }
  (void)h;
}

// The single voltage stands in for the CAC low, mid and high values too. The result is dropped on
// purpose of the signature: a full or empty lookup table does not stop the completion of the
// dependency rows.
void add_computed(pp_hwmgr* h, phm_ppt_v1_voltage_lookup_table* table, u16 v) {
  const phm_ppt_v1_voltage_lookup_record r{1, v, v, v, v};
  (void)phm_add_voltage(h, table, &r);
}

}  // namespace

// Works in a fixed order: patch the virtual ids in the lookup table, copy its voltages into the
// dependency rows, derive the second rail from the offsets, then sort. Copying before patching
// would spread raw ids into the rows.
int smu7_complete_dependency_tables(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  if (!t) return -EINVAL;
  const bool gfx = d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2;
  if (gfx) {
    if (phm_ppt_v1_voltage_lookup_table* l = t->vddgfx_lookup_table)
      for (u32 i = 0; i < lookup_count(l); i++) smu7_patch_leakage_u16(&l->entries[i].us_vdd, &d->vddgfx_leakage);
    smu7_patch_leakage_u16(&t->max_clock_voltage_on_dc.vddgfx, &d->vddgfx_leakage);
  } else {
    if (phm_ppt_v1_voltage_lookup_table* l = t->vddc_lookup_table)
      for (u32 i = 0; i < lookup_count(l); i++) smu7_patch_leakage_u16(&l->entries[i].us_vdd, &d->vddc_leakage);
    smu7_patch_leakage_u16(&t->max_clock_voltage_on_dc.vddc, &d->vddc_leakage);
  }
  hwmgr->max_clock_voltage_on_dc.vddc = t->max_clock_voltage_on_dc.vddc;

  fill_dependency_voltages(hwmgr, d, t);

  if (gfx) {
    if (phm_ppt_v1_clock_voltage_table* s = t->vdd_dep_on_sclk) {
      for (u32 i = 0; i < s->count; i++) {
        // SCLK rows know their VDDGFX and get VDDC from it, while the MCLK and multimedia rows
        // below go the other way. Each derived voltage is also added to the lookup table of its
        // own rail, so that table covers the voltages the rows use.
        const u16 v = apply_offset(s->entries[i].vddgfx, s->entries[i].vdd_offset);
        s->entries[i].vddc = v;
        add_computed(hwmgr, t->vddc_lookup_table, v);
      }
    }
    if (phm_ppt_v1_clock_voltage_table* m = t->vdd_dep_on_mclk) {
      for (u32 i = 0; i < m->count; i++) {
        const u16 v = apply_offset(m->entries[i].vddc, m->entries[i].vdd_offset);
        m->entries[i].vddgfx = v;
        add_computed(hwmgr, t->vddgfx_lookup_table, v);
      }
    }
    if (phm_ppt_v1_mm_clock_table* mm = t->mm_dep_table) {
      for (u32 i = 0; i < mm->count; i++) {
        const u16 v = apply_offset(mm->entries[i].vddc, mm->entries[i].vddgfx_offset);
        mm->entries[i].vddgfx = v;
        add_computed(hwmgr, t->vddgfx_lookup_table, v);
      }
    }
  }
  // Sorting has to stay last, because the dependency rows refer to lookup records by position and
  // those positions change here. An absent or empty table just logs a warning.
  smu7_sort_lookup_table(hwmgr, t->vddgfx_lookup_table);
  smu7_sort_lookup_table(hwmgr, t->vddc_lookup_table);
  return 0;
}

// Derives the AC limits from the last row of each dependency table, which relies on rows in
// ascending order. The SCLK row's vddc is written by smu7_complete_dependency_tables, so that must
// run first. If either table is missing or empty, no limit is changed.
void smu7_set_private_data_based_on_pptable_v1(pp_hwmgr* hwmgr) {
  phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  if (!t) return;
  const phm_ppt_v1_clock_voltage_table* s = t->vdd_dep_on_sclk;
  const phm_ppt_v1_clock_voltage_table* m = t->vdd_dep_on_mclk;
  if (!s) {
    SMU7_WARN("VDD dependency on SCLK table is missing.");
    return;
  }
  if (!s->count) {
    SMU7_WARN("VDD dependency on SCLK table has to have is missing.");
    return;
  }
  if (!m) {
    SMU7_WARN("VDD dependency on MCLK table is missing");
    return;
  }
  if (!m->count) {
    SMU7_WARN("VDD dependency on MCLK table has to have is missing.");
    return;
  }
  phm_clock_voltage_limits& ac = t->max_clock_voltage_on_ac;
  ac.sclk = s->entries[s->count - 1].clk;
  ac.mclk = m->entries[m->count - 1].clk;
  u16 vddc = s->entries[s->count - 1].vddc;
  if (smu7_is_deduzuv_or_later(hwmgr)) {
    if (const phm_ppt_v1_voltage_lookup_table* l = t->vddc_lookup_table)
      for (u32 i = 0; i < lookup_count(l); i++) {
        const u16 v = l->entries[i].us_vdd;
        // Raises the limit to the highest real voltage in the lookup table and passes over ids
        // that were not patched. With a last row of 1050 and entries 1100 and 0xFF02, the result
        // is 1100.
        if (v <= LEAKAGE_ID_MSK && v > vddc) vddc = v;
      }
  }
  ac.vddc = vddc;
  ac.vddci = m->entries[m->count - 1].vddci;
  hwmgr->max_clock_voltage_on_ac.sclk = ac.sclk;
  hwmgr->max_clock_voltage_on_ac.mclk = ac.mclk;
  hwmgr->max_clock_voltage_on_ac.vddc = ac.vddc;
  hwmgr->max_clock_voltage_on_ac.vddci = ac.vddci;
}

// The counterpart for the older tables: the first row gives the minimum and the last the maximum,
// again assuming ascending rows. Voltages are copied as they stand, so virtual ids should already
// be patched or they end up in the limits.
void smu7_set_private_data_based_on_pptable_v0(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_clock_voltage_dependency_table* s = hwmgr->vddc_dependency_on_sclk;
  const phm_clock_voltage_dependency_table* m = hwmgr->vddc_dependency_on_mclk;
  if (!s) {
    SMU7_WARN("VDDC dependency on SCLK table is missing. This table is mandatory");
    return;
  }
  if (!s->count) {
    SMU7_WARN("VDDC dependency on SCLK table has to have is missing. This table is mandatory");
    return;
  }
  if (!m) {
    SMU7_WARN("VDDC dependency on MCLK table is missing. This table is mandatory");
    return;
  }
  if (!m->count) {
    SMU7_WARN("VDD dependency on MCLK table has to have is missing. This table is mandatory");
    return;
  }
  d->min_vddc_in_pptable = u16(s->entries[0].v);
  d->max_vddc_in_pptable = u16(s->entries[s->count - 1].v);
  hwmgr->max_clock_voltage_on_ac.sclk = s->entries[s->count - 1].clk;
  hwmgr->max_clock_voltage_on_ac.mclk = m->entries[m->count - 1].clk;
  hwmgr->max_clock_voltage_on_ac.vddc = u16(s->entries[s->count - 1].v);
  // The VDDCI table is optional. When it is absent or empty, the VDDCI minimum, maximum and AC
  // limit keep their previous values.
  if (const phm_clock_voltage_dependency_table* ci = hwmgr->vddci_dependency_on_mclk; ci && ci->count) {
    d->min_vddci_in_pptable = u16(ci->entries[0].v);
    d->max_vddci_in_pptable = u16(ci->entries[ci->count - 1].v);
    hwmgr->max_clock_voltage_on_ac.vddci = u16(ci->entries[ci->count - 1].v);
  }
}

// Runs each older-style table through the leakage maps, skipping those that are absent. VDDCI
// values use their own map and the rest the VDDC one; the 16-bit or 32-bit patch function is
// chosen by the width of the table's field.
void smu7_patch_voltage_tables_v0(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  auto dep = [](phm_clock_voltage_dependency_table* t, const smu7_leakage_voltage* m) {
    if (t)
      for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u32(&t->entries[i].v, m);
  };
  dep(hwmgr->vddc_dependency_on_sclk, &d->vddc_leakage);
  dep(hwmgr->vddc_dependency_on_mclk, &d->vddc_leakage);
  dep(hwmgr->vddc_dep_on_dal_pwrl, &d->vddc_leakage);
  dep(hwmgr->vddci_dependency_on_mclk, &d->vddci_leakage);
  dep(hwmgr->vddc_dependency_on_display_clock, &d->vddc_leakage);
  if (auto* t = hwmgr->uvd_clock_voltage_dependency_table)
    for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u16(&t->entries[i].v, &d->vddc_leakage);
  if (auto* t = hwmgr->vce_clock_voltage_dependency_table)
    for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u16(&t->entries[i].v, &d->vddc_leakage);
  if (auto* t = hwmgr->samu_clock_voltage_dependency_table)
    for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u16(&t->entries[i].v, &d->vddc_leakage);
  if (auto* t = hwmgr->acp_clock_voltage_dependency_table)
    for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u16(&t->entries[i].v, &d->vddc_leakage);
  if (auto* t = hwmgr->vddc_phase_shed_limits_table)
    for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u32(&t->entries[i].voltage, &d->vddc_leakage);
  smu7_patch_limits_vddc(hwmgr, &hwmgr->max_clock_voltage_on_ac);
  smu7_patch_limits_vddc(hwmgr, &hwmgr->max_clock_voltage_on_dc);
  if (auto* t = hwmgr->cac_leakage_table)
    for (u32 i = 0; i < t->count; i++) smu7_patch_leakage_u16(&t->entries[i].vddc, &d->vddc_leakage);
}

}  // namespace orv::pk

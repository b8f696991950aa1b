// Shared powerkit routines.
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "include/kernel/ratelimit.h"

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv::pk {

namespace {

// Both helpers need h->device; the exported wait functions check it before they get here.
u32 cgs_read(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void cgs_write(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }

// Polls until the register (not) matches under the mask, at most
// usec_timeout reads one microsecond apart.
bool poll(pp_hwmgr* h, u32 index, u32 value, u32 mask, bool equal) {
  for (u32 i = 0; poll_more(i, h->usec_timeout, equal ? "phm_wait_on_register" : "phm_wait_for_register_unequal"); i++) {
    u32 cur = cgs_read(h, index);
    // The XOR leaves the differing bits, and the mask picks those that count: 0x13 against 0x03
    // under 0x0F is a match. Comparing the outcome with `equal` lets one loop serve both kinds of
    // wait. A zero mask matches everything, so an unequal wait on it can only time out.
    if ((((cur ^ value) & mask) == 0) == equal) return true;
    udelay(1);
  }
  return false;
}

}  // namespace

// A time-out gives -1 here but -ETIME from phm_wait_for_register_unequal, so code using both
// should test for nonzero.
int phm_wait_on_register(pp_hwmgr* hwmgr, u32 index, u32 value, u32 mask) {
  if (!hwmgr || !hwmgr->device) {
    printk("\0013zeduve: [powerkit] Invalid Hardware Manager!");
    return -EINVAL;
  }
  return poll(hwmgr, index, value, mask, true) ? 0 : -1;
}

int phm_wait_on_indirect_register(pp_hwmgr* hwmgr, u32 indirect_port, u32 index, u32 value, u32 mask) {
  if (!hwmgr || !hwmgr->device) {
    printk("\0013zeduve: [powerkit] Invalid Hardware Manager!");
    return -EINVAL;
  }
  cgs_write(hwmgr, indirect_port, index);
  // Relies on the data register sitting directly after the index register. The index is written
  // once, and all polls then read the selected register.
  return phm_wait_on_register(hwmgr, indirect_port + 1, value, mask);
}

int phm_wait_for_register_unequal(pp_hwmgr* hwmgr, u32 index, u32 value, u32 mask) {
  if (!hwmgr || !hwmgr->device) return -EINVAL;
  return poll(hwmgr, index, value, mask, false) ? 0 : -ETIME;
}

int phm_wait_for_indirect_register_unequal(pp_hwmgr* hwmgr, u32 indirect_port, u32 index, u32 value, u32 mask) {
  if (!hwmgr || !hwmgr->device) return -EINVAL;
  cgs_write(hwmgr, indirect_port, index);
  return phm_wait_for_register_unequal(hwmgr, indirect_port + 1, value, mask);
}

// Replaces a byte or a 16-bit field inside a dword that is addressed by byte offset. Offset 6 with
// size 2 gives shift 16 and mask 0xFFFF0000. Any size other than 1 counts as 2, and the field must
// already fit its size, since its upper bits are not masked off.
u32 phm_set_field_to_u32(u32 offset, u32 original_data, u32 field, u32 size) {
  u32 shift = (offset % 4) << 3;
  u32 mask = size == 1 ? 0xFFu << shift : 0xFFFFu << shift;
  return (original_data & ~mask) | (field << shift);
}

// Counts in quarter millivolts down from 1550 mV, 6.25 mV per step: 1000 gives (6200 - 4000) / 25
// = 88, and 88 converts back to 1000. Division drops the remainder, so 1001 gives 87, which stands
// for 1006: the voltage rounds up, not down. Inputs above 1550 have no code.
u8 convert_to_vid(u16 vddc) { return u8((6200 - int(vddc) * 4) / 25); }
// The inverse, meaningful up to vid 248, which gives 0.
u16 convert_to_vddc(u8 vid) { return u16((6200 - int(vid) * 25) / 4); }

namespace {
// The caller owns the new array and frees it with kfree. On failure *out keeps its old value.
int copy_array(u32** out, const u32* src, u32 count) {
  u32* a = static_cast<u32*>(kcalloc(count, sizeof(u32), GFP_KERNEL));
  if (!a) return -ENOMEM;
  for (u32 i = 0; i < count; i++) a[i] = src[i];
  *out = a;
  return 0;
}
}  // namespace

int phm_copy_clock_limits_array(pp_hwmgr*, u32** out, const u32* src, u32 count) {
  return copy_array(out, src, count);
}
int phm_copy_overdrive_settings_limits_array(pp_hwmgr*, u32** out, const u32* src, u32 count) {
  return copy_array(out, src, count);
}

// Removes repeated voltages in place, keeping the first of each and the original order: 800, 900,
// 800 becomes 800, 900. The result is built in a temporary table because the source is still being
// read.
int phm_trim_voltage_table(atomctrl_voltage_table* vol_table) {
  if (!vol_table) {
    printk("\0014zeduve: [powerkit] %s\n", "Voltage Table empty.");
    return -EINVAL;
  }
  auto* t = static_cast<atomctrl_voltage_table*>(kzalloc(sizeof(atomctrl_voltage_table), GFP_KERNEL));
  if (!t) return -EINVAL;
  // The whole structure is overwritten at the end, so fields outside the entries have to be
  // carried over here.
  t->mask_low = vol_table->mask_low;
  t->phase_delay = vol_table->phase_delay;
  u32 n = vol_table->count < PP_MAX_VOLTAGE_ENTRIES ? vol_table->count : PP_MAX_VOLTAGE_ENTRIES;
  for (u32 i = 0; i < n; i++) {
    u16 v = vol_table->entries[i].value;
    bool found = false;
    for (u32 j = 0; j < t->count; j++)
      if (t->entries[j].value == v) found = true;
    if (!found) {
      t->entries[t->count].value = v;
      t->entries[t->count].smio_low = vol_table->entries[i].smio_low;
      t->count++;
    }
  }
  // The temporary started zeroed, so this also clears the entries past the new count.
  memcpy(vol_table, t, sizeof(*t));
  kfree(t);
  return 0;
}

// Keeps the last max_vol_steps entries, which are the highest voltages in an ascending table. With
// 10 entries and room for 8, entries 2 to 9 move to 0 to 7. Going upward never reads an entry
// already overwritten, because the source lies ahead of the target.
void phm_trim_voltage_table_to_fit_state_table(u32 max_vol_steps, atomctrl_voltage_table* vol_table) {
  if (vol_table->count <= max_vol_steps) return;
  u32 count = vol_table->count > PP_MAX_VOLTAGE_ENTRIES ? PP_MAX_VOLTAGE_ENTRIES : vol_table->count;
  u32 diff = count - max_vol_steps;
  for (u32 i = 0; i < max_vol_steps; i++) vol_table->entries[i] = vol_table->entries[i + diff];
  vol_table->count = max_vol_steps;
}

// Index of the first entry at or above the voltage, which is the nearest one only if the table
// ascends. With 800, 900, 1000 a request for 850 gives 1, and 1100 falls back to the last index,
// 2. An empty table also gives 0, so the result alone does not tell the two apart.
u8 phm_get_voltage_id(const atomctrl_voltage_table* voltage_table, u32 voltage) {
  if (!voltage_table || voltage_table->count == 0) {
    printk("\0014zeduve: [powerkit] %s\n", "Voltage Table empty.");
    return 0;
  }
  u32 n = voltage_table->count < PP_MAX_VOLTAGE_ENTRIES ? voltage_table->count : PP_MAX_VOLTAGE_ENTRIES;
  for (u32 i = 0; i < n; i++)
    if (voltage_table->entries[i].value >= voltage) return u8(i);
  return u8(n - 1);
}

// Same search as phm_get_voltage_id, but it returns the voltage itself: the first value not below
// the request, or the last one in the table.
u16 phm_find_closest_vddci(const atomctrl_voltage_table* vddci_table, u16 vddci) {
  // An empty table has no value to offer: the request stands.
  u32 n = vddci_table->count < PP_MAX_VOLTAGE_ENTRIES ? vddci_table->count : PP_MAX_VOLTAGE_ENTRIES;
  if (n == 0) return vddci;
  for (u32 i = 0; i < n; i++)
    if (vddci_table->entries[i].value >= vddci) return vddci_table->entries[i].value;
  return vddci_table->entries[n - 1].value;
}

int phm_reset_single_dpm_table(vi_dpm_table* dpm_table, u32 count, int max) {
  // The negative case is tested first because converting it to u32 would turn it into a huge
  // limit. Only the enabled flags are reset; old values stay in the levels.
  dpm_table->count = max < 0 ? 0 : (count > u32(max) ? u32(max) : count);
  for (u32 i = 0; i < dpm_table->count; i++) dpm_table->dpm_level[i].enabled = false;
  return 0;
}

// Neither checks the index nor changes the count, so the caller sizes the table first, for example
// with phm_reset_single_dpm_table.
void phm_setup_pcie_table_entry(vi_dpm_table* dpm_table, u32 index, u32 pcie_gen, u32 pcie_lanes) {
  dpm_table->dpm_level[index].value = pcie_gen;
  dpm_table->dpm_level[index].param1 = pcie_lanes;
  dpm_table->dpm_level[index].enabled = true;
}

u32 phm_get_dpm_level_enable_mask_value(const vi_dpm_table* dpm_table) {
  int count = int(dpm_table->count);
  u32 mask = 0;
  // Walking from the top level down while shifting left puts level i in bit i: levels 0 and 2
  // enabled out of three give 0b101. The mask has room for 32 levels.
  for (int i = count; i > 0; i--) {
    mask <<= 1;
    if (dpm_table->dpm_level[i - 1].enabled) mask |= 1;
  }
  return mask;
}

// There is no early exit, so the last of several equal levels wins. When none matches, *boot_level
// is left as it was.
int phm_find_boot_level(const vi_dpm_table* table, u32 value, u32* boot_level) {
  int result = -EINVAL;
  for (u32 i = 0; i < table->count; i++) {
    if (value == table->dpm_level[i].value) {
      *boot_level = i;
      result = 0;
    }
  }
  return result;
}

u32 phm_get_lowest_enabled_level(pp_hwmgr*, u32 mask) {
  // A zero mask has no enabled level; answer level 0 rather than search forever.
  if (mask == 0) return 0;
  // The count of trailing zeros is the lowest set bit: 0x0C gives level 2. The builtin is
  // undefined for 0, which is why that case is answered above.
  return u32(__builtin_ctz(mask));
}

int phm_init_vddc_dep_on_dal_pwrl(pp_hwmgr* hwmgr) {
  static constexpr u32 kDefault[4] = {0, 720, 810, 900};
  static constexpr u32 kDeduzuv[4] = {700, 740, 800, 900};
  // The structure plus three further records has to hold the four entries written below; a longer
  // default list needs a larger size here.
  size_t size = sizeof(phm_clock_voltage_dependency_table) + 3 * sizeof(phm_clock_voltage_dependency_record);
  auto* t = static_cast<phm_clock_voltage_dependency_table*>(kzalloc(size, GFP_KERNEL));
  // The old table is still in place at this point, so a failed allocation leaves it usable.
  if (!t) {
    printk("\0013zeduve: [powerkit] Can not allocate space for vddc_dep_on_dal_pwrl! \n");
    return -ENOMEM;
  }
  // A range test on chip ids, so it depends on the order in which they are numbered.
  bool dz = hwmgr->chip_id >= CHIP_DEDUZUV10 && hwmgr->chip_id <= CHIP_ZOROV;
  t->count = 4;
  for (u32 i = 0; i < 4; i++) {
    t->entries[i].clk = i + 1;
    t->entries[i].v = dz ? kDeduzuv[i] : kDefault[i];
  }
  // The version-1.0 information keeps its own pointer once its parser exists.
  kfree(hwmgr->vddc_dep_on_dal_pwrl);
  // The earlier table has just been freed, so repeated calls do not leak, but pointers to the old
  // table must not be kept.
  hwmgr->vddc_dep_on_dal_pwrl = t;
  return 0;
}

// Turns the display's power level into a voltage, then finds the first sclk entry that reaches it
// and sends that entry's voltage to the SMU. With the default table level 3 asks for 810; if the
// sclk voltages are 800 and 850, then 850 is chosen and sent as 3400.
void phm_apply_dal_min_voltage_request(pp_hwmgr* hwmgr) {
  const phm_clock_voltage_dependency_table* levels = hwmgr->vddc_dep_on_dal_pwrl;
  const u32 level = hwmgr->dal_power_level;
  // Without a table or a level from 1 to 4 there is nothing to request, so it returns silently.
  if (!levels || !levels->count || level < 1 || level > 4) return;
  u32 request = 0;
  for (u32 i = 0; i < levels->count; i++)
    if (levels->entries[i].clk == level) {
      request = levels->entries[i].v;
      break;
    }
  const auto* info = static_cast<const phm_ppt_v1_table_info*>(hwmgr->pptable_info);
  const phm_ppt_v1_clock_voltage_table* sclk = info ? info->vdd_dep_on_sclk : nullptr;
  // A missing sclk table skips the loop and ends in the error message below, as does a request
  // above every entry.
  for (u32 i = 0; sclk && i < sclk->count; i++)
    if (sclk->entries[i].vddc >= request) {
      // SMU7's minimum-VDDC request, in quarter millivolts.
      smum_send_msg_to_smc_with_parameter(hwmgr, 0x15F, u32(sclk->entries[i].vddc) * 4, nullptr);
      return;
    }
  printk("\0013zeduve: [powerkit] DAL requested level can not found a available voltage in VDDC DPM Table \n");
}

bool phm_cf_want_uvd_power_gating(pp_hwmgr* hwmgr) { return phm_cap_enabled(hwmgr, phm_cap_uvd_power_gating); }
bool phm_cf_want_vce_power_gating(pp_hwmgr* hwmgr) { return phm_cap_enabled(hwmgr, phm_cap_vce_power_gating); }

// Returns a pointer into the BIOS image, so the caller must not free it and it lasts only as long
// as the image does. Null covers a missing device, context or image as well as a table that is not
// found.
const u8* smu_atom_get_data_table(zeduve_device* adev, u32 table, u16* size, u8* frev, u8* crev) {
  atom_context* ctx = adev ? adev->mode_info.atom_context : nullptr;
  if (!ctx || !ctx->bios) return nullptr;
  u16 data_start = 0;
  if (!zeduve_atom_parse_data_header(ctx, int(table), size, frev, crev, &data_start)) return nullptr;
  return ctx->bios + data_start;
}

// Codes 1 to 6 stand for the listed widths. Any other width gives 0, which decode_pcie_lane_width
// reads back as 16 lanes.
u16 encode_pcie_lane_width(u32 lane_width) {
  switch (lane_width) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    case 12: return 5;
    case 16: return 6;
    default: return 0;
  }
}

u16 decode_pcie_lane_width(u32 lane_width) {
  // Code 0 means 16 lanes, the same as code 6. Code 7 and anything above give 0.
  static constexpr u16 kLanes[8] = {16, 1, 2, 4, 8, 12, 16, 0};
  return lane_width < 8 ? kLanes[lane_width] : 0;
}

namespace {
// Each place that uses the macro gets its own rate-limit state, so one noisy warning does not
// silence the others.
#define PK_VOLT_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)
// Caps a count from the table at the size of the entries array.
u32 bounded(u32 n) { return n < PP_MAX_VOLTAGE_ENTRIES ? n : PP_MAX_VOLTAGE_ENTRIES; }
}  // namespace

// Copies the MVDD column of the dependency table and then drops the duplicates, so an index into
// the result does not match a row of dep.
int phm_get_svi2_mvdd_voltage_table(atomctrl_voltage_table* vol_table, const phm_ppt_v1_clock_voltage_table* dep) {
  if (!dep || !dep->count) {
    PK_VOLT_WARN("Voltage Dependency Table empty.");
    return -EINVAL;
  }
  if (!vol_table) {
    PK_VOLT_WARN("vol_table empty.");
    return -EINVAL;
  }
  vol_table->mask_low = 0;
  vol_table->phase_delay = 0;
  vol_table->count = bounded(dep->count);
  for (u32 i = 0; i < vol_table->count; i++) {
    vol_table->entries[i].value = dep->entries[i].mvdd;
    vol_table->entries[i].smio_low = 0;
  }
  if (phm_trim_voltage_table(vol_table)) {
    PK_VOLT_WARN("Failed to trim MVDD table.");
    return -EINVAL;
  }
  return 0;
}

// The same steps as for MVDD, with the VDDCI column.
int phm_get_svi2_vddci_voltage_table(atomctrl_voltage_table* vol_table, const phm_ppt_v1_clock_voltage_table* dep) {
  if (!dep || !dep->count) {
    PK_VOLT_WARN("Voltage Dependency Table empty.");
    return -EINVAL;
  }
  if (!vol_table) {
    PK_VOLT_WARN("vol_table empty.");
    return -EINVAL;
  }
  vol_table->mask_low = 0;
  vol_table->phase_delay = 0;
  vol_table->count = bounded(dep->count);
  for (u32 i = 0; i < vol_table->count; i++) {
    vol_table->entries[i].value = dep->entries[i].vddci;
    vol_table->entries[i].smio_low = 0;
  }
  if (phm_trim_voltage_table(vol_table)) {
    PK_VOLT_WARN("Failed to trim VDDCI table.");
    return -EINVAL;
  }
  return 0;
}

// Unlike the MVDD and VDDCI versions this one does not trim: entry i stays lookup entry i, so
// indices from phm_get_voltage_index fit both tables.
int phm_get_svi2_vdd_voltage_table(atomctrl_voltage_table* vol_table, const phm_ppt_v1_voltage_lookup_table* lookup) {
  if (!lookup || !lookup->count) {
    PK_VOLT_WARN("Voltage Lookup Table empty.");
    return -EINVAL;
  }
  if (!vol_table) {
    PK_VOLT_WARN("vol_table empty.");
    return -EINVAL;
  }
  vol_table->mask_low = 0;
  vol_table->phase_delay = 0;
  const u32 n = lookup->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? lookup->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  vol_table->count = n;
  for (u32 i = 0; i < n; i++) {
    vol_table->entries[i].value = lookup->entries[i].us_vdd;
    vol_table->entries[i].smio_low = 0;
  }
  return 0;
}

// The first entry at or above the voltage, else the last, so the lookup table is expected to
// ascend. An empty table also gives 0, after a warning.
u8 phm_get_voltage_index(const phm_ppt_v1_voltage_lookup_table* lookup, u16 voltage) {
  if (!lookup || !lookup->count) {
    PK_VOLT_WARN("Lookup Table empty.");
    return 0;
  }
  const u32 n = lookup->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? lookup->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  for (u32 i = 0; i < n; i++)
    if (lookup->entries[i].us_vdd >= voltage) return u8(i);
  return u8(n - 1);
}

// Finds the clock whose dependency record points at the given voltage id. The id must match
// exactly, the first record wins, and *sclk is written only on success.
int phm_get_sclk_for_voltage_evv(pp_hwmgr* hwmgr, const phm_ppt_v1_voltage_lookup_table* lookup,
                                 u16 virtual_voltage_id, u32* sclk) {
  if (!lookup || !lookup->count) {
    PK_VOLT_WARN("Lookup table is empty");
    return -EINVAL;
  }
  auto* info = static_cast<const phm_ppt_v1_table_info*>(hwmgr->pptable_info);
  const phm_ppt_v1_clock_voltage_table* dep = info ? info->vdd_dep_on_sclk : nullptr;
  if (!dep) return -EINVAL;
  const u32 n = lookup->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? lookup->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  for (u32 i = 0; i < dep->count; i++) {
    const u32 idx = dep->entries[i].vdd_index;
    // An index outside the lookup table names no voltage.
    if (idx < n && lookup->entries[idx].us_vdd == virtual_voltage_id) {
      *sclk = dep->entries[i].clk;
      return 0;
    }
  }
  return -EINVAL;
}

// The chip id picks one of three ATOM queries, so the comparisons depend on the ids' order. The
// first takes no clock or voltage type.
int phm_get_voltage_evv_on_sclk(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 id, u16* voltage) {
  if (hwmgr->chip_id <= CHIP_RUZOR) return atomctrl_evv_voltage(hwmgr, id, voltage);
  if (hwmgr->chip_id <= CHIP_RERADO) {
    const int r = atomctrl_evv_voltage_on_sclk(hwmgr, voltage_type, sclk, id, voltage);
    // A result of 0, or of 2000 and above, is not usable as a voltage and is replaced by 1150. The
    // return code still reports how the query went.
    if (*voltage == 0 || *voltage >= 2000) *voltage = 1150;
    return r;
  }
  u32 v = 0;
  // This query answers in hundredths of the unit returned: 115000 becomes 1150. v starts at 0, so
  // a query that writes nothing yields 0.
  const int r = atomctrl_evv_voltage_on_sclk_ai(hwmgr, voltage_type, sclk, id, &v);
  *voltage = u16(v / 100);
  return r;
}

int smu_get_voltage_dependency_table_ppt_v1(const phm_ppt_v1_clock_voltage_table* src,
                                            phm_ppt_v1_clock_voltage_table* dst, u32 capacity) {
  if (!src || !src->count || !dst) {
    PK_VOLT_WARN("Voltage Lookup Table empty");
    return -EINVAL;
  }
  // The destination holds `capacity` records: a longer source is cut there.
  dst->count = src->count < capacity ? src->count : capacity;
  // Only the first dst->count records are written; anything after them in the destination keeps
  // its old contents.
  for (u32 i = 0; i < dst->count; i++) {
    const phm_ppt_v1_clock_voltage_record& s = src->entries[i];
    phm_ppt_v1_clock_voltage_record& d = dst->entries[i];
    // The copy goes field by field, so a field added to the record has to be added here too, or it
    // will be left out.
    d.clk = s.clk;
    d.vdd_index = s.vdd_index;
    d.vdd_offset = s.vdd_offset;
    d.vddc = s.vddc;
    d.vddgfx = s.vddgfx;
    d.vddci = s.vddci;
    d.mvdd = s.mvdd;
    d.phases = s.phases;
    d.cks_enable = s.cks_enable;
    d.cks_voffset = s.cks_voffset;
  }
  return 0;
}

}  // namespace orv::pk

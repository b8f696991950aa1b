// Shared powerkit routines.
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv::pk {

namespace {

u32 cgs_read(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void cgs_write(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }

// Polls until the register (not) matches under the mask, at most
// usec_timeout reads one microsecond apart.
bool poll(pp_hwmgr* h, u32 index, u32 value, u32 mask, bool equal) {
  for (u32 i = 0; i < h->usec_timeout; i++) {
    u32 cur = cgs_read(h, index);
    if ((((cur ^ value) & mask) == 0) == equal) return true;
    udelay(1);
  }
  return false;
}

}  // namespace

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

u32 phm_set_field_to_u32(u32 offset, u32 original_data, u32 field, u32 size) {
  u32 shift = (offset % 4) << 3;
  u32 mask = size == 1 ? 0xFFu << shift : 0xFFFFu << shift;
  return (original_data & ~mask) | (field << shift);
}

u8 convert_to_vid(u16 vddc) { return u8((6200 - int(vddc) * 4) / 25); }
u16 convert_to_vddc(u8 vid) { return u16((6200 - int(vid) * 25) / 4); }

namespace {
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

int phm_trim_voltage_table(atomctrl_voltage_table* vol_table) {
  if (!vol_table) {
    printk("\0014zeduve: [powerkit] %s\n", "Voltage Table empty.");
    return -EINVAL;
  }
  auto* t = static_cast<atomctrl_voltage_table*>(kzalloc(sizeof(atomctrl_voltage_table), GFP_KERNEL));
  if (!t) return -EINVAL;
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
  memcpy(vol_table, t, sizeof(*t));
  kfree(t);
  return 0;
}

void phm_trim_voltage_table_to_fit_state_table(u32 max_vol_steps, atomctrl_voltage_table* vol_table) {
  if (vol_table->count <= max_vol_steps) return;
  u32 count = vol_table->count > PP_MAX_VOLTAGE_ENTRIES ? PP_MAX_VOLTAGE_ENTRIES : vol_table->count;
  u32 diff = count - max_vol_steps;
  for (u32 i = 0; i < max_vol_steps; i++) vol_table->entries[i] = vol_table->entries[i + diff];
  vol_table->count = max_vol_steps;
}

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

u16 phm_find_closest_vddci(const atomctrl_voltage_table* vddci_table, u16 vddci) {
  // An empty table has no value to offer: the request stands.
  u32 n = vddci_table->count < PP_MAX_VOLTAGE_ENTRIES ? vddci_table->count : PP_MAX_VOLTAGE_ENTRIES;
  if (n == 0) return vddci;
  for (u32 i = 0; i < n; i++)
    if (vddci_table->entries[i].value >= vddci) return vddci_table->entries[i].value;
  return vddci_table->entries[n - 1].value;
}

int phm_reset_single_dpm_table(vi_dpm_table* dpm_table, u32 count, int max) {
  dpm_table->count = max < 0 ? 0 : (count > u32(max) ? u32(max) : count);
  for (u32 i = 0; i < dpm_table->count; i++) dpm_table->dpm_level[i].enabled = false;
  return 0;
}

void phm_setup_pcie_table_entry(vi_dpm_table* dpm_table, u32 index, u32 pcie_gen, u32 pcie_lanes) {
  dpm_table->dpm_level[index].value = pcie_gen;
  dpm_table->dpm_level[index].param1 = pcie_lanes;
  dpm_table->dpm_level[index].enabled = true;
}

u32 phm_get_dpm_level_enable_mask_value(const vi_dpm_table* dpm_table) {
  int count = int(dpm_table->count);
  u32 mask = 0;
  for (int i = count; i > 0; i--) {
    mask <<= 1;
    if (dpm_table->dpm_level[i - 1].enabled) mask |= 1;
  }
  return mask;
}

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
  return u32(__builtin_ctz(mask));
}

int phm_init_vddc_dep_on_dal_pwrl(pp_hwmgr* hwmgr) {
  static constexpr u32 kDefault[4] = {0, 720, 810, 900};
  static constexpr u32 kDeduzuv[4] = {700, 740, 800, 900};
  size_t size = sizeof(phm_clock_voltage_dependency_table) + 3 * sizeof(phm_clock_voltage_dependency_record);
  auto* t = static_cast<phm_clock_voltage_dependency_table*>(kzalloc(size, GFP_KERNEL));
  if (!t) {
    printk("\0013zeduve: [powerkit] Can not allocate space for vddc_dep_on_dal_pwrl! \n");
    return -ENOMEM;
  }
  bool dz = hwmgr->chip_id >= CHIP_DEDUZUV10 && hwmgr->chip_id <= CHIP_ZOROV;
  t->count = 4;
  for (u32 i = 0; i < 4; i++) {
    t->entries[i].clk = i + 1;
    t->entries[i].v = dz ? kDeduzuv[i] : kDefault[i];
  }
  // The version-1.0 information keeps its own pointer once its parser exists.
  kfree(hwmgr->vddc_dep_on_dal_pwrl);
  hwmgr->vddc_dep_on_dal_pwrl = t;
  return 0;
}

bool phm_cf_want_uvd_power_gating(pp_hwmgr* hwmgr) { return phm_cap_enabled(hwmgr, phm_cap_uvd_power_gating); }
bool phm_cf_want_vce_power_gating(pp_hwmgr* hwmgr) { return phm_cap_enabled(hwmgr, phm_cap_vce_power_gating); }

const u8* smu_atom_get_data_table(zeduve_device* adev, u32 table, u16* size, u8* frev, u8* crev) {
  atom_context* ctx = adev ? adev->mode_info.atom_context : nullptr;
  if (!ctx || !ctx->bios) return nullptr;
  u16 data_start = 0;
  if (!zeduve_atom_parse_data_header(ctx, int(table), size, frev, crev, &data_start)) return nullptr;
  return ctx->bios + data_start;
}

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
  static constexpr u16 kLanes[8] = {16, 1, 2, 4, 8, 12, 16, 0};
  return lane_width < 8 ? kLanes[lane_width] : 0;
}

}  // namespace orv::pk

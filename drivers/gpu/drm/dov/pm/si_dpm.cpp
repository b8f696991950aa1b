// The "si_dpm" block: SI power states from the video BIOS with their
// leakage patching, the adjustment rules of the pre-set slot, the small
// slots of the SI `zeduve_pm_funcs` (compare, print, sensors, clocks, the
// vertical-blank test, level forcing, the display hook), the block's
// lifecycle, the thermal interrupts, the temperature range and alert, and
// fan control.
#include "drivers/gpu/drm/dov/pm/si_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

// 0 turns the block off: software init stops early and hardware init does nothing. 1 also prints
// the parsed states. Other values, such as the default -1, enable it quietly.
constinit int si_dpm_setting = -1;

namespace {

using namespace regs;

constexpr u32 THERMAL_IRQ_SRC_LOW_TO_HIGH = 230;
constexpr u32 THERMAL_IRQ_SRC_HIGH_TO_LOW = 231;
constexpr u32 SI_VRAM_TYPE_GDDR5 = 5;
constexpr u32 SI_CLOCK_RECORD_BYTES = 14;
// The interrupt types within the thermal source; si_dpm_set_interrupt_state maps them to mask bits
// 24 and 25.
constexpr u32 ZEDUVE_THERMAL_IRQ_LOW_TO_HIGH = 0, ZEDUVE_THERMAL_IRQ_HIGH_TO_LOW = 1;

// si_dpm_early_init stores the device itself as `pp_handle`, which is why the slots can cast their
// handle back to it.
zeduve_device* dev_of(void* handle) { return static_cast<zeduve_device*>(handle); }

// A bounded view of one data table.
struct table_view {
  const u8* base = nullptr;
  u32 size = 0;
  // Written as a subtraction after the first test so that a large `off` or `n` cannot wrap. With
  // size 100, off 98 and n 4 the second test compares 4 with 2 and fails.
  bool has(u32 off, u32 n) const { return off <= size && n <= size - off; }
  // The readers return 0 for a range outside the table, so a damaged offset gives a zero field
  // rather than a stray read. Where zero would mislead, the caller tests has() first.
  u8 b(u32 off) const { return has(off, 1) ? base[off] : 0; }
  // The tables are little-endian: bytes 80 38 read as 0x3880.
  u16 w(u32 off) const { return has(off, 2) ? static_cast<u16>(base[off] | base[off + 1] << 8) : 0; }
  u32 d(u32 off) const { return has(off, 4) ? static_cast<u32>(w(off)) | static_cast<u32>(w(off + 2)) << 16 : 0; }
};

// Voltages from 0xFF01 to 0xFF05 are not voltages but ids to be looked up. 0xFF03 is an id; 900 is
// a plain voltage.
bool is_leakage_id(u16 v) { return (v & 0xFF00) == 0xFF00 && (v & 0xFF) >= 1 && (v & 0xFF) <= 5; }

// `*voltage` is written only when the id is found.
bool find_leakage(const si_leakage_voltage& t, u16 id, u16* voltage) {
  for (u32 i = 0; i < t.count; ++i)
    if (t.entries[i].leakage_index == id) {
      *voltage = t.entries[i].voltage;
      return true;
    }
  return false;
}

// --- Power states -------------------------------------------------------------------

void get_leakage_vddc(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  // Starts from an empty list. It must be filled before the dependency tables are patched and the
  // states parsed, as both look ids up in it.
  pi->leakage_voltage.count = 0;
  for (u16 id = 0xFF01; id <= 0xFF04; ++id) {
    u16 vddc = 0;
    // Skips an id when the query fails, returns zero or merely echoes the id, so the list holds
    // only usable voltages.
    if (zeduve_atomrom_query_vddc(adev, &vddc, id) || vddc == 0 || vddc == id) continue;
    si_leakage_voltage_entry& e = pi->leakage_voltage.entries[pi->leakage_voltage.count++];
    e.voltage = vddc;
    e.leakage_index = id;
  }
}

// Replaces ids by real voltages and then makes the voltages rise with the index. An unknown id
// stays in place and turns the result into -EINVAL, but the other entries are still patched.
int patch_dependency_table(zeduve_device* adev, zeduve_clock_voltage_dependency_table* t) {
  si_power_info* pi = si_get_pi(adev);
  if (!t || !t->entries) return -EINVAL;
  int r = 0;
  for (u32 i = 0; i < t->count; ++i) {
    if (!is_leakage_id(t->entries[i].v)) continue;
    u16 v;
    if (find_leakage(pi->leakage_voltage, t->entries[i].v, &v)) t->entries[i].v = v;
    else r = -EINVAL;
  }
  // Runs from the last entry down and lowers any entry that exceeds its successor: 900, 1000, 950
  // becomes 900, 950, 950. Going downwards lets one low value spread to all the entries before it.
  for (u32 j = t->count; j-- > 1;)
    if (t->entries[j - 1].v > t->entries[j].v) t->entries[j - 1].v = t->entries[j].v;
  return r;
}

// A table that cannot be patched fully is reported but does not stop init. Empty tables are
// skipped, since patching one without entries would count as an error.
void patch_dependency_tables(zeduve_device* adev) {
  zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  if (d->vddc_dependency_on_sclk.count && patch_dependency_table(adev, &d->vddc_dependency_on_sclk))
    DRM_ERROR("Could not patch vddc_on_sclk leakage table\n");
  if (d->vddc_dependency_on_mclk.count && patch_dependency_table(adev, &d->vddc_dependency_on_mclk))
    DRM_ERROR("Could not patch vddc_on_mclk leakage table\n");
  if (d->vddci_dependency_on_mclk.count && patch_dependency_table(adev, &d->vddci_dependency_on_mclk))
    DRM_ERROR("Could not patch vddci_on_mclk leakage table\n");
}

// Raises each field on its own, so the result may combine the clock of one level with the voltage
// of another.
void raise_limits(zeduve_clock_and_voltage_limits* l, const si_performance_level& pl) {
  if (pl.sclk > l->sclk) l->sclk = pl.sclk;
  if (pl.mclk > l->mclk) l->mclk = pl.mclk;
  if (pl.vddc > l->vddc) l->vddc = pl.vddc;
  if (pl.vddci > l->vddci) l->vddci = pl.vddci;
}

void parse_pplib_clock_info(zeduve_device* adev, zeduve_ps* rps, const table_view& v, u32 c) {
  si_power_info* pi = si_get_pi(adev);
  si_ps* ps = si_get_ps(rps);
  // Takes the next free slot without a check; parse_power_table makes sure there is one.
  si_performance_level& pl = ps->performance_levels[ps->performance_level_count++];
  // Clocks are 24 bits wide, a low word and a high byte: 0x3880 and 0x01 give 0x13880 = 80000.
  pl.sclk = v.w(c) | static_cast<u32>(v.b(c + 2)) << 16;
  pl.mclk = v.w(c + 3) | static_cast<u32>(v.b(c + 5)) << 16;
  pl.vddc = v.w(c + 6);
  pl.vddci = v.w(c + 8);
  pl.flags = v.d(c + 12);
  pl.pcie_gen = zeduve_get_pcie_gen_support(adev, pi->sys_pcie_mask, pi->boot_pcie_gen, v.b(c + 10));
  u16 leak;
  // An id that is not in the list stays in `vddc` as it is.
  if (is_leakage_id(pl.vddc) && find_leakage(pi->leakage_voltage, pl.vddc, &leak)) pl.vddc = leak;
  if (rps->class_ & ATOM_PPLIB_CLASSIFICATION_ACPI) {
    pi->acpi_vddc = pl.vddc;
    pi->acpi_vddci = pl.vddci;
    pi->acpi_pcie_gen = pl.pcie_gen;
  }
  // Zero means that no minimum has been seen yet. The range is taken before the boot state's
  // voltage is replaced below, so it reflects the table's own values.
  if (!pi->min_vddc_in_table || pl.vddc < pi->min_vddc_in_table) pi->min_vddc_in_table = pl.vddc;
  if (pl.vddc > pi->max_vddc_in_table) pi->max_vddc_in_table = pl.vddc;
  // The boot state gets the default clocks and voltages of the video BIOS instead of the table's
  // numbers, so it describes what the chip starts with.
  if (rps->class_ & ATOM_PPLIB_CLASSIFICATION_BOOT) {
    u16 vddc = 0, vddci = 0, mvdd = 0;
    zeduve_atomrom_get_default_voltages(adev, &vddc, &vddci, &mvdd);
    pl.mclk = adev->clock.default_mclk;
    pl.sclk = adev->clock.default_sclk;
    pl.vddc = vddc;
    pl.vddci = vddci;
    pi->mvdd_bootup_value = mvdd;
  }
  const u32 ui = rps->class_ & ATOM_PPLIB_CLASSIFICATION_UI_MASK;
  // Battery states define the limits on DC and performance states those on AC.
  // si_apply_state_adjust_rules later clamps to them.
  if (ui == ATOM_PPLIB_CLASSIFICATION_UI_BATTERY) raise_limits(&adev->pm.dpm.dyn_state.max_clock_voltage_on_dc, pl);
  if (ui == ATOM_PPLIB_CLASSIFICATION_UI_PERFORMANCE)
    raise_limits(&adev->pm.dpm.dyn_state.max_clock_voltage_on_ac, pl);
}

// Builds `dpm->ps` from the three arrays of the BIOS table: states, clock records and non-clock
// records. A failure leaves what was allocated in place, for si_dpm_free to release.
int parse_power_table(zeduve_device* adev) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  u32 off, size;
  if (zeduve_pptable_locate(adev, &off, &size)) return -EINVAL;
  const table_view v{adev->mode_info.atom_context->bios + off, size};
  // The header holds the offsets of the three arrays, counted from the start of the table.
  const u32 states = v.w(9), clocks = v.w(11), nonclocks = v.w(13);
  if (!v.has(states, 1) || !v.has(clocks, 2) || !v.has(nonclocks, 2)) return -EINVAL;
  const u32 n = v.b(states);
  const u32 nclk = v.b(clocks), clk_size = v.b(clocks + 1);
  const u32 nnon = v.b(nonclocks), non_size = v.b(nonclocks + 1);
  // Checks both record arrays as a whole, so an index below the count is enough of a test later
  // on. Count and size are bytes, so their product cannot overflow.
  if (clk_size < SI_CLOCK_RECORD_BYTES || non_size < 12 || !v.has(clocks + 2, nclk * clk_size) ||
      !v.has(nonclocks + 2, nnon * non_size))
    return -EINVAL;
  // Asks for at least one element, so an empty state list still yields a real array.
  dpm->ps = static_cast<zeduve_ps*>(kcalloc(n ? n : 1, sizeof(zeduve_ps), GFP_KERNEL));
  if (!dpm->ps) return -ENOMEM;
  // State records vary in length: a level count, a non-clock index, then one clock index per
  // level. The position therefore has to be carried along.
  u32 at = states + 1;
  for (u32 i = 0; i < n; ++i) {
    if (!v.has(at, 2)) return -EINVAL;
    const u32 levels = v.b(at), non = v.b(at + 1);
    if (!v.has(at + 2, levels) || non >= nnon) return -EINVAL;
    auto* ps = static_cast<si_ps*>(kzalloc(sizeof(si_ps), GFP_KERNEL));
    if (!ps) return -ENOMEM;
    zeduve_ps* rps = &dpm->ps[i];
    rps->ps_priv = ps;
    // Raised as soon as `ps_priv` is set, so that after a later failure si_dpm_free releases
    // exactly the states that own one.
    dpm->num_ps = static_cast<int>(i + 1);
    zeduve_dpm_parse_non_clock_info(adev, rps, v.base + nonclocks + 2 + non * non_size, non_size);
    // Levels beyond the array are dropped, and an index past the clock records is skipped without
    // using up a slot.
    for (u32 j = 0; j < levels && ps->performance_level_count < SI_MAX_PERF_LEVELS; ++j) {
      const u32 idx = v.b(at + 2 + j);
      if (idx >= nclk) continue;
      parse_pplib_clock_info(adev, rps, v, clocks + 2 + idx * clk_size);
    }
    // A record with three levels takes 3 + 2 = 5 bytes. The full level count is used here even
    // when some levels were dropped, or the next record would be misread.
    at += levels + 2;
  }
  // Fills in the clocks of the VCE states from the same clock records; a state with an index out
  // of range keeps the values it had.
  for (u32 i = 0; i < dpm->num_of_vce_states; ++i) {
    const u32 idx = dpm->vce_states[i].clk_idx;
    if (idx >= nclk) continue;
    const u32 c = clocks + 2 + idx * clk_size;
    dpm->vce_states[i].sclk = v.w(c) | static_cast<u32>(v.b(c + 2)) << 16;
    dpm->vce_states[i].mclk = v.w(c + 3) | static_cast<u32>(v.b(c + 5)) << 16;
  }
  return 0;
}

// --- The small slots -----------------------------------------------------------------

int si_dpm_pre_set_power_state(void* handle) {
  zeduve_device* adev = dev_of(handle);
  // First copies the wanted state into the power record, then adjusts that copy. The rules
  // overwrite clocks and voltages, so applying them to the parsed state would spoil it for the
  // next switch.
  si_update_requested_ps(adev, adev->pm.dpm.requested_ps);
  si_apply_state_adjust_rules(adev, &si_get_pi(adev)->requested_rps);
  return 0;
}

void si_dpm_post_set_power_state(void* handle) {
  zeduve_device* adev = dev_of(handle);
  si_power_info* pi = si_get_pi(adev);
  // The adjusted request becomes the current state; this belongs after the switch, since the
  // sensors and level forcing read their levels from it.
  si_update_current_ps(adev, &pi->requested_rps);
}

void si_dpm_display_configuration_changed(void* handle) {
  zeduve_device* adev = dev_of(handle);
  const u32 active = adev->pm.dpm.new_active_crtcs;
  const int count = adev->pm.dpm.new_active_crtc_count;
  u32 gap = RREG32(si_mmCG_DISPLAY_GAP_CNTL) & ~0xFu;
  // Two 2-bit fields select the gap handling. No display writes 3 to both (0xF), one display 0 and
  // 3 (0xC), and with more both stay 0.
  if (count == 0) gap |= 3 | 3 << 2;
  else if (count == 1) gap |= 0 | 3 << 2;
  WREG32(si_mmCG_DISPLAY_GAP_CNTL, gap);
  if (count > 0) {
    const u32 sel = RREG32(si_mmDCCG_DISP_SLOW_SELECT);
    const u32 followed = sel & 7;
    // The selector is moved only when the CRTC it follows is inactive, so a display that keeps
    // running is not disturbed. The new choice is the lowest active CRTC.
    if (!(active & (1u << followed))) {
      u32 i = 0;
      for (; i < static_cast<u32>(adev->mode_info.num_crtc); ++i)
        if (active & (1u << i)) break;
      // No active bit lies below `num_crtc`: fall back to CRTC 0 rather than write an index that
      // does not exist.
      if (i == static_cast<u32>(adev->mode_info.num_crtc)) i = 0;
      WREG32(si_mmDCCG_DISP_SLOW_SELECT, (sel & ~7u) | i);
    }
  }
  (void)si_notify_smc_display_change(adev, count > 0);
}

void si_dpm_print_power_state(void* handle, zeduve_ps* rps) {
  zeduve_device* adev = dev_of(handle);
  if (!rps || !rps->ps_priv) return;
  si_ps* ps = si_get_ps(rps);
  zeduve_dpm_print_class_info(rps->class_, rps->class2);
  zeduve_dpm_print_cap_info(rps->caps);
  DRM_INFO("\tuvd    vclk: %d dclk: %d\n", rps->vclk, rps->dclk);
  for (u32 i = 0; i < ps->performance_level_count; ++i) {
    const si_performance_level& pl = ps->performance_levels[i];
    // `pcie_gen` counts from zero, hence the + 1 for printing.
    DRM_INFO("\t\tpower level %d    sclk: %u mclk: %u vddc: %u vddci: %u pcie gen: %u\n", i, pl.sclk, pl.mclk,
             pl.vddc, pl.vddci, pl.pcie_gen + 1);
  }
  zeduve_dpm_print_ps_status(adev, rps);
}

bool si_dpm_vblank_too_short(void* handle) {
  zeduve_device* adev = dev_of(handle);
  // Only GDDR5 has a minimum blanking time here. For other memory the limit of 0 switches the test
  // off.
  const u32 switch_limit = adev->gmc.vram_type == SI_VRAM_TYPE_GDDR5 ? 450 : 0;
  return zeduve_dpm_get_vblank_time(adev) < switch_limit;
}

// The answer goes to `*equal`; the return value only reports bad arguments. A state without
// private data counts as unequal, not as an error.
int si_check_state_equal(void* handle, zeduve_ps* cps, zeduve_ps* rps, bool* equal) {
  if (!handle || !cps || !rps || !equal) return -EINVAL;
  const si_ps* c = static_cast<si_ps*>(cps->ps_priv);
  const si_ps* r = static_cast<si_ps*>(rps->ps_priv);
  if (!c || !r) {
    if (!c) printk("si_cps is NULL\n");
    *equal = false;
    return 0;
  }
  if (c->performance_level_count != r->performance_level_count) {
    *equal = false;
    return 0;
  }
  for (u32 i = 0; i < c->performance_level_count; ++i) {
    const si_performance_level &a = c->performance_levels[i], &b = r->performance_levels[i];
    // The flags of a level are not compared, so states that differ only there count as equal.
    if (a.mclk != b.mclk || a.sclk != b.sclk || a.pcie_gen != b.pcie_gen || a.vddc != b.vddc ||
        a.vddci != b.vddci) {
      *equal = false;
      return 0;
    }
  }
  *equal = cps->vclk == rps->vclk && cps->dclk == rps->dclk && cps->evclk == rps->evclk && cps->ecclk == rps->ecclk;
  return 0;
}

int si_dpm_force_performance_level(void* handle, u32 level) {
  zeduve_device* adev = dev_of(handle);
  const zeduve_ps* rps = adev->pm.dpm.current_ps;
  // All levels of the current state; 0 when there is no current state.
  const u32 n = rps && rps->ps_priv ? static_cast<const si_ps*>(rps->ps_priv)->performance_level_count : 0;
  auto send = [&](u8 msg, u32 arg) { return si_send_msg_to_smc_with_parameter(adev, msg, arg) == SI_SMC_RESULT_OK; };
  // The order of the two messages differs by case: forcing high first enables all n levels and
  // then forces one, while low and auto first lift any earlier forcing and then set how many
  // levels are enabled.
  if (level == ZEDUVE_DPM_FORCED_LEVEL_HIGH) {
    if (!send(SI_MSG_SetEnabledLevels, n) || !send(SI_MSG_SetForcedLevels, 1)) return -EINVAL;
  } else if (level == ZEDUVE_DPM_FORCED_LEVEL_LOW) {
    if (!send(SI_MSG_SetForcedLevels, 0) || !send(SI_MSG_SetEnabledLevels, 1)) return -EINVAL;
  } else if (level == ZEDUVE_DPM_FORCED_LEVEL_AUTO) {
    if (!send(SI_MSG_SetForcedLevels, 0) || !send(SI_MSG_SetEnabledLevels, n)) return -EINVAL;
  }
  // Reached only when the messages were accepted, so the record keeps the old value after a
  // refusal.
  adev->pm.dpm.forced_level = level;
  return 0;
}

// The current level of the programmed state, or null.
const si_performance_level* current_level(zeduve_device* adev, u32* index) {
  si_power_info* pi = si_get_pi(adev);
  // Bits 4 to 7 of the register hold the index of the level now in use.
  const u32 i = (RREG32(si_mmTARGET_AND_CURRENT_PROFILE_INDEX) >> 4) & 0xF;
  // Stored before the range check, so the caller gets the raw index even when the result is null.
  if (index) *index = i;
  // The index comes from the hardware and may not fit the recorded state, for example around a
  // switch, so it is checked before it is used.
  if (!pi || i >= pi->current_ps.performance_level_count) return nullptr;
  return &pi->current_ps.performance_levels[i];
}

int si_dpm_read_sensor(void* handle, u32 sensor, void* value, u32* size) {
  zeduve_device* adev = dev_of(handle);
  // Each value is a u32; a smaller buffer is refused before anything is written.
  if (!size || !value || *size < 4) return -EINVAL;
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK:
    case ZEDUVE_PP_SENSOR_GFX_MCLK: {
      const si_performance_level* pl = current_level(adev, nullptr);
      if (!pl) return -EINVAL;
      *static_cast<u32*>(value) = sensor == ZEDUVE_PP_SENSOR_GFX_SCLK ? pl->sclk : pl->mclk;
      *size = 4;
      return 0;
    }
    // The temperature is a 9-bit field at bit 9 in whole degrees, reported in thousandths: 65
    // becomes 65000.
    case ZEDUVE_PP_SENSOR_GPU_TEMP:
      *static_cast<u32*>(value) = ((RREG32(si_mmCG_MULT_THERMAL_STATUS) >> 9) & 0x1FF) * 1000;
      *size = 4;
      return 0;
    default: return -EOPNOTSUPP;
  }
}

void si_dpm_debugfs_print_current_performance_level(void* handle) {
  zeduve_device* adev = dev_of(handle);
  u32 index;
  // The text goes to a sequence file, which discards it on this system.
  (void)current_level(adev, &index);
}

// Reads the requested state, not the running one: the first level stands for the lowest clock and
// the last for the highest. The power record must exist; a state without levels gives 0.
u32 si_dpm_get_sclk(void* handle, bool low) {
  const si_ps* ps = &si_get_pi(dev_of(handle))->requested_ps;
  if (!ps->performance_level_count) return 0;
  return low ? ps->performance_levels[0].sclk : ps->performance_levels[ps->performance_level_count - 1].sclk;
}

u32 si_dpm_get_mclk(void* handle, bool low) {
  const si_ps* ps = &si_get_pi(dev_of(handle))->requested_ps;
  if (!ps->performance_level_count) return 0;
  return low ? ps->performance_levels[0].mclk : ps->performance_levels[ps->performance_level_count - 1].mclk;
}

// --- Fan slots --------------------------------------------------------------------------

u32 duty100_of(zeduve_device* adev) { return RREG32(si_mmCG_FDO_CTRL1) & 0xFF; }

int si_dpm_set_fan_speed_pwm(void* handle, u32 speed) {
  zeduve_device* adev = dev_of(handle);
  si_power_info* pi = si_get_pi(adev);
  if (adev->pm.no_fan) return -ENOENT;
  // While the SMC runs the fan a manual speed is refused; si_dpm_set_fan_control_mode with a
  // non-zero mode takes the fan back first.
  if (pi->fan_is_controlled_by_smc || speed > 255) return -EINVAL;
  const u32 duty100 = duty100_of(adev);
  if (!duty100) return -EINVAL;
  // `duty100` is the register value for full speed, so 0..255 is scaled to it: with duty100 = 100
  // a speed of 128 gives 12800 / 255 = 50.
  const u32 duty = duty100 * speed / 255;
  WREG32(si_mmCG_FDO_CTRL0, (RREG32(si_mmCG_FDO_CTRL0) & ~0xFFu) | duty);
  return 0;
}

int si_dpm_get_fan_speed_pwm(void* handle, u32* speed) {
  zeduve_device* adev = dev_of(handle);
  if (adev->pm.no_fan) return -ENOENT;
  if (!speed) return -EINVAL;
  const u32 duty100 = duty100_of(adev);
  if (!duty100) return -EINVAL;
  const u32 duty = (RREG32(si_mmCG_FDO_STATUS) >> 9) & 0xFF;
  // The reverse scaling, also rounded down: a duty of 50 with duty100 = 100 reads back as 127, one
  // less than the 128 that set it. The result is capped at 255 in case the duty exceeds `duty100`.
  const u64 s = static_cast<u64>(duty) * 255 / duty100;
  *speed = s > 255 ? 255 : static_cast<u32>(s);
  return 0;
}

u32 si_dpm_get_fan_control_mode(void* handle) {
  zeduve_device* adev = dev_of(handle);
  // 0 means that the SMC is in control, which matches mode 0 in the setter. Otherwise the mode
  // field in bits 11 to 13 is returned.
  if (si_get_pi(adev)->fan_is_controlled_by_smc) return 0;
  return (RREG32(si_mmCG_FDO_CTRL2) >> 11) & 7;
}

int si_dpm_set_fan_control_mode(void* handle, u32 mode) {
  zeduve_device* adev = dev_of(handle);
  si_power_info* pi = si_get_pi(adev);
  // A non-zero mode means manual control: the SMC is told to stop, then the mode is written. The
  // flag is cleared only when the SMC agrees, so after a refusal manual speeds are still rejected.
  if (mode) {
    if (adev->pm.dpm.fan.ucode_fan_control &&
        zeduve_si_send_msg_to_smc(adev, SI_MSG_StopFanControl) == SI_SMC_RESULT_OK)
      pi->fan_is_controlled_by_smc = false;
    si_fan_ctrl_set_static_mode(adev, mode);
  } else if (adev->pm.dpm.fan.ucode_fan_control) {
    (void)si_fan_ctrl_start_smc_fan_control(adev);
  } else {
    si_fan_ctrl_set_default_mode(adev);
  }
  return 0;
}

// --- Thermal interrupts ------------------------------------------------------------------

int si_dpm_set_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  u32 bit;
  if (type == ZEDUVE_THERMAL_IRQ_LOW_TO_HIGH) bit = 1u << 24;
  else if (type == ZEDUVE_THERMAL_IRQ_HIGH_TO_LOW) bit = 1u << 25;
  else return 0;
  // These are mask bits: setting one blocks the interrupt, clearing it lets the interrupt through.
  // State 0 therefore sets the bit and state 1 clears it; an unknown type is ignored.
  const u32 v = RREG32(si_mmCG_THERMAL_INT);
  if (state == 0) WREG32(si_mmCG_THERMAL_INT, v | bit);
  else if (state == 1) WREG32(si_mmCG_THERMAL_INT, v & ~bit);
  return 0;
}

// Notes the direction of the crossing and leaves the reaction to the work item. Other source ids
// are accepted without effect.
int si_dpm_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  if (!entry) return -EINVAL;
  switch (entry->src_id) {
    case THERMAL_IRQ_SRC_LOW_TO_HIGH:
      DRM_DEBUG("IH: thermal low to high\n");
      adev->pm.dpm.thermal.high_to_low = false;
      break;
    case THERMAL_IRQ_SRC_HIGH_TO_LOW:
      DRM_DEBUG("IH: thermal high to low\n");
      adev->pm.dpm.thermal.high_to_low = true;
      break;
    default: return 0;
  }
  // With the setting at 0 software init returns before INIT_WORK, so the work item must not be
  // queued.
  if (si_dpm_setting != 0) schedule_work(&adev->pm.dpm.thermal.work);
  return 0;
}

constexpr zeduve_irq_src_funcs si_dpm_irq_funcs = {
    .set = si_dpm_set_interrupt_state,
    .process = si_dpm_process_interrupt,
};

// --- The block -------------------------------------------------------------------------

int si_dpm_early_init(zeduve_device* adev) {
  adev->pp_funcs = &si_dpm_funcs;
  adev->pp_handle = adev;
  adev->pm.dpm.thermal.irq.num_types = 2;
  adev->pm.dpm.thermal.irq.funcs = &si_dpm_irq_funcs;
  return 0;
}

void release_smc_firmware(zeduve_device* adev) {
  release_firmware(adev->pm.fw);
  // Cleared so that a second release, or a later check, does not see a freed image.
  adev->pm.fw = nullptr;
}

// Registers both interrupt ids, sets the defaults, then loads the firmware and builds the power
// record. The interrupts and defaults are set up even with DPM turned off; everything after the
// test of the setting is not.
int si_dpm_sw_init(zeduve_device* adev) {
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, THERMAL_IRQ_SRC_LOW_TO_HIGH, &adev->pm.dpm.thermal.irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, THERMAL_IRQ_SRC_HIGH_TO_LOW, &adev->pm.dpm.thermal.irq);
  if (r) return r;
  adev->pm.dpm.state = adev->pm.dpm.user_state = POWER_STATE_TYPE_BALANCED;
  adev->pm.dpm.forced_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
  adev->pm.default_sclk = adev->pm.current_sclk = adev->clock.default_sclk;
  adev->pm.default_mclk = adev->pm.current_mclk = adev->clock.default_mclk;
  adev->pm.int_thermal_type = THERMAL_TYPE_NONE;
  if (si_dpm_setting == 0) return 0;
  r = si_init_microcode(adev);
  if (r) return r;
  INIT_WORK(&adev->pm.dpm.thermal.work, zeduve_dpm_thermal_work_handler);
  mutex_lock(&adev->pm.lock);
  r = si_dpm_init(adev);
  // si_dpm_init does not clean up after itself, so a partly built record is released here, under
  // the same lock.
  if (r) si_dpm_free(adev);
  mutex_unlock(&adev->pm.lock);
  if (r) {
    DRM_ERROR("zeduve: dpm initialization failed\n");
    // The block never counts as initialised, so its teardown will not run:
    // the SMC image goes back here.
    release_smc_firmware(adev);
    return r;
  }
  DRM_INFO("zeduve: dpm initialized\n");
  return 0;
}

int si_dpm_sw_fini(zeduve_device* adev) {
  // `func` is null when INIT_WORK never ran, and then there is nothing to flush. The flush comes
  // before the free, as pending work could still use the record, and before the lock, as waiting
  // under it would deadlock with a handler that takes it.
  if (adev->pm.dpm.thermal.work.func) flush_work(&adev->pm.dpm.thermal.work);
  mutex_lock(&adev->pm.lock);
  si_dpm_free(adev);
  mutex_unlock(&adev->pm.lock);
  // The SMC image lives as long as the block: a teardown after a failed
  // hardware init, or a removal, gives it back.
  release_smc_firmware(adev);
  return 0;
}

// Keeps a copy of the clock registers in the power record. start_dpm calls it before
// si_dpm_enable, so the copy shows them as they were before that enable.
void read_clock_registers(zeduve_device* adev) {
  auto& c = si_get_pi(adev)->clock_registers;
  c.cg_spll_func_cntl = RREG32(si_mmCG_SPLL_FUNC_CNTL);
  c.cg_spll_func_cntl_2 = RREG32(si_mmCG_SPLL_FUNC_CNTL_2);
  c.cg_spll_func_cntl_3 = RREG32(si_mmCG_SPLL_FUNC_CNTL_3);
  c.cg_spll_func_cntl_4 = RREG32(si_mmCG_SPLL_FUNC_CNTL_4);
  c.cg_spll_spread_spectrum = RREG32(si_mmCG_SPLL_SPREAD_SPECTRUM);
  c.cg_spll_spread_spectrum_2 = RREG32(si_mmCG_SPLL_SPREAD_SPECTRUM_2);
  c.dll_cntl = RREG32(si_mmDLL_CNTL);
  c.mclk_pwrmgt_cntl = RREG32(si_mmMPLL_BYPASSCLK_SEL);
  c.mpll_ad_func_cntl = RREG32(si_mmMPLL_AD_FUNC_CNTL);
  c.mpll_dq_func_cntl = RREG32(si_mmMPLL_DQ_FUNC_CNTL);
  c.mpll_func_cntl = RREG32(si_mmMPLL_FUNC_CNTL);
  c.mpll_func_cntl_1 = RREG32(si_mmMPLL_FUNC_CNTL_1);
  c.mpll_func_cntl_2 = RREG32(si_mmMPLL_FUNC_CNTL_2);
  c.mpll_ss1 = RREG32(si_mmMPLL_SS1);
  c.mpll_ss2 = RREG32(si_mmMPLL_SS2);
}

// Hardware init and resume: the saved clocks, static power management, enable.
int start_dpm(zeduve_device* adev) {
  mutex_lock(&adev->pm.lock);
  read_clock_registers(adev);
  WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) | STATIC_PM_EN);
  // `dpm_enabled` follows the result, so after a failure the teardown paths do not try to disable
  // DPM. Both happen under the lock, so no holder of it sees one without the other.
  const int r = si_dpm_enable(adev);
  adev->dpm_enabled = r == 0;
  mutex_unlock(&adev->pm.lock);
  return r;
}

int si_dpm_hw_init(zeduve_device* adev) {
  // Returns success when DPM is turned off or there is no power record, so the device comes up
  // without power management.
  if (si_dpm_setting == 0 || !adev->pm.dpm.priv) return 0;
  // A warm start: an earlier start of the driver left the SMC running and
  // never took it down (these chips get no reset at init).  The enable
  // refuses a running SMC, so take it down as that start's teardown would
  // have, and start it afresh.
  if (!adev->dpm_enabled && zeduve_si_is_smc_running(adev)) {
    DRM_INFO("zeduve: SMC left running by an earlier start; stopping it\n");
    mutex_lock(&adev->pm.lock);
    si_dpm_disable(adev);
    mutex_unlock(&adev->pm.lock);
  }
  const int r = start_dpm(adev);
  // Called once start_dpm has dropped the lock, and also after a failed enable; the result of the
  // enable is what gets returned.
  zeduve_pm_compute_clocks(adev);
  return r;
}

int si_dpm_hw_fini(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    mutex_lock(&adev->pm.lock);
    si_dpm_disable(adev);
    mutex_unlock(&adev->pm.lock);
  }
  return 0;
}

// Stops DPM but leaves `dpm_enabled` set: si_dpm_resume reads it to know that DPM was running and
// has to be started again.
int si_dpm_suspend(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    mutex_lock(&adev->pm.lock);
    si_dpm_disable(adev);
    // Both records go back to the boot state, so the first switch after resume is compared with
    // that and not with the state from before the suspend.
    if (adev->pm.dpm.boot_ps) {
      si_update_current_ps(adev, adev->pm.dpm.boot_ps);
      si_update_requested_ps(adev, adev->pm.dpm.boot_ps);
    }
    mutex_unlock(&adev->pm.lock);
  }
  return 0;
}

int si_dpm_resume(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    // An enable failure leaves DPM off; the device resumes at the boot clocks.
    (void)start_dpm(adev);
    // Tested again because start_dpm has just rewritten the flag.
    if (adev->dpm_enabled) zeduve_pm_compute_clocks(adev);
  }
  return 0;
}

int si_dpm_late_init(zeduve_device* adev) {
  if (!adev->dpm_enabled) return 0;
  mutex_lock(&adev->pm.lock);
  // The alert is masked while the thresholds change and unmasked last, so no interrupt is raised
  // from half-written limits. Each step runs only if the one before it succeeded.
  int r = si_thermal_enable_alert(adev, false);
  if (!r) r = si_thermal_set_temperature_range(adev, 90000, 120000);
  if (!r) r = si_thermal_enable_alert(adev, true);
  mutex_unlock(&adev->pm.lock);
  return r;
}

bool si_dpm_is_idle(zeduve_device*) { return true; }
int si_dpm_nop(zeduve_device*) { return 0; }
int si_dpm_set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int si_dpm_set_pg(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs si_dpm_ip_funcs = {
    .name = "si_dpm",
    .early_init = si_dpm_early_init,
    .late_init = si_dpm_late_init,
    .sw_init = si_dpm_sw_init,
    .sw_fini = si_dpm_sw_fini,
    .hw_init = si_dpm_hw_init,
    .hw_fini = si_dpm_hw_fini,
    .suspend = si_dpm_suspend,
    .resume = si_dpm_resume,
    .is_idle = si_dpm_is_idle,
    .wait_for_idle = si_dpm_nop,
    .soft_reset = si_dpm_nop,
    .set_clockgating_state = si_dpm_set_cg,
    .set_powergating_state = si_dpm_set_pg,
};

// --- Adjustment rules helpers -------------------------------------------------------------

u32 max_clock_of(const zeduve_clock_voltage_dependency_table& t) {
  // Gives 0 for an empty table, which si_apply_state_adjust_rules reads as no limit.
  u32 m = 0;
  for (u32 i = 0; i < t.count; ++i)
    if (t.entries[i].clk > m) m = t.entries[i].clk;
  return m;
}

// Voltage rule of step 11: at least the voltage of the first entry whose
// clock reaches `clock`, capped at `max_voltage`.
void apply_voltage_dependency_rules(const zeduve_clock_voltage_dependency_table& t, u32 clock, u16 max_voltage,
                                    u16* voltage) {
  if (!t.count || !t.entries) return;
  // With the display clock table, a clock of 40000 stops at the entry 54000 / 810: a voltage of
  // 700 rises to 810, while 900 stays. The search relies on clocks that rise with the index.
  for (u32 i = 0; i < t.count; ++i) {
    if (clock <= t.entries[i].clk) {
      if (*voltage < t.entries[i].v) *voltage = t.entries[i].v < max_voltage ? t.entries[i].v : max_voltage;
      return;
    }
  }
  // The clock lies above all the entries, so the highest permitted voltage is used.
  if (*voltage < max_voltage) *voltage = max_voltage;
}

// Picks the first valid clock at or above `wanted`, else the last one, and caps it. With 30000,
// 50000, 80000 and a cap of 60000, a wish of 45000 gives 50000 and one of 55000 gives 60000. An
// empty list returns `wanted` unchanged and uncapped, so callers cap it beforehand.
u32 snap_to_valid(const zeduve_clock_array& a, u32 wanted, u32 cap) {
  if (!a.count || !a.values) return wanted;
  u32 v = a.values[a.count - 1];
  for (u32 i = 0; i < a.count; ++i)
    if (a.values[i] >= wanted) {
      v = a.values[i];
      break;
    }
  return v > cap ? cap : v;
}

// The first table value at or above `wanted` (the last when none is);
// false for an empty table.
bool voltage_at_or_above(const si_voltage_table& t, u32 wanted, u16* out) {
  // `*out` is not written for an empty table, so the caller must test the result before using it.
  if (!t.count) return false;
  for (u32 i = 0; i < t.count; ++i)
    if (t.entries[i].value >= wanted) {
      *out = t.entries[i].value;
      return true;
    }
  *out = t.entries[t.count - 1].value;
  return true;
}

}  // namespace

// --- Init and teardown of the power record -----------------------------------------------

void si_dpm_free(zeduve_device* adev) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  // Goes by `num_ps`, which the parser raises state by state, so this also works on a half-parsed
  // table.
  if (dpm->ps)
    for (int i = 0; i < dpm->num_ps; ++i) kfree(dpm->ps[i].ps_priv);
  kfree(dpm->ps);
  dpm->ps = nullptr;
  dpm->num_ps = 0;
  // These point into the state array or into the power record, both of which are freed here, so
  // none may survive.
  dpm->boot_ps = dpm->uvd_ps = dpm->current_ps = dpm->requested_ps = nullptr;
  kfree(dpm->dyn_state.vddc_dependency_on_dispclk.entries);
  dpm->dyn_state.vddc_dependency_on_dispclk.entries = nullptr;
  dpm->dyn_state.vddc_dependency_on_dispclk.count = 0;
  zeduve_free_extended_power_table(adev);
  kfree(dpm->priv);
  // A null `priv` is also what makes si_dpm_hw_init skip the device.
  dpm->priv = nullptr;
}

// Builds the power record and the states in an order that matters: leakage voltages, extended
// tables, their patching, then the states. It returns at the first failure without undoing
// anything; the caller runs si_dpm_free.
int si_dpm_init(zeduve_device* adev) {
  auto* pi = static_cast<si_power_info*>(kzalloc(sizeof(si_power_info), GFP_KERNEL));
  if (!pi) return -ENOMEM;
  // Stored at once, because the helpers below fetch the record through the device and si_dpm_free
  // has to find it after a failure.
  adev->pm.dpm.priv = pi;
  pi->sys_pcie_mask = adev->pm.pcie_gen_mask & 0xFFFF0000u;
  // Two bits at bit 13 give the link speed at boot, counted from zero; it is handed on when the
  // PCIe generation of each level is chosen.
  pi->boot_pcie_gen = (adev->pciep_rreg(adev, port_LC_SPEED_CNTL) >> 13) & 3;
  pi->max_cu = si_get_max_cu(adev);
  get_leakage_vddc(adev);
  int r = zeduve_get_platform_caps(adev);
  if (r) return r;
  r = zeduve_parse_extended_power_table(adev);
  if (r) return r;
  // Has to follow both the leakage lookup and the parsing of the tables it patches.
  patch_dependency_tables(adev);
  zeduve_add_thermal_controller(adev);
  r = parse_power_table(adev);
  if (r) return r;
  zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  // The fixed table is copied to the heap because si_dpm_free releases the entries with kfree,
  // which a static array would not survive.
  auto* disp = static_cast<zeduve_clock_voltage_dependency_entry*>(
      kcalloc(4, sizeof(zeduve_clock_voltage_dependency_entry), GFP_KERNEL));
  if (!disp) return -ENOMEM;
  static constexpr zeduve_clock_voltage_dependency_entry dispclk[4] = {
      {0, 0}, {36000, 720}, {54000, 810}, {72000, 900}};
  for (u32 i = 0; i < 4; ++i) disp[i] = dispclk[i];
  d->vddc_dependency_on_dispclk.entries = disp;
  d->vddc_dependency_on_dispclk.count = 4;
  // Zero means that the platform gave no response time.
  if (!adev->pm.dpm.voltage_response_time) adev->pm.dpm.voltage_response_time = 1000;
  if (!adev->pm.dpm.backbias_response_time) adev->pm.dpm.backbias_response_time = 1000;
  pi->mclk_strobe_mode_threshold = 40000;
  pi->mclk_stutter_mode_threshold = si_stutter_threshold(adev);
  pi->mclk_edc_enable_threshold = 40000;
  pi->mclk_edc_wr_enable_threshold = 40000;
  pi->mclk_rtt_mode_threshold = 40000;
  // GPIO control is tried first; SVI2 is looked for only when there is none, so at most one of the
  // two flags is set. VDDCI below follows the same pattern.
  pi->voltage_control = zeduve_atomrom_is_voltage_gpio(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, SI_VOLTAGE_OBJ_GPIO_LUT);
  if (!pi->voltage_control) {
    pi->voltage_control_svi2 = zeduve_atomrom_is_voltage_gpio(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, VOLTAGE_OBJ_SVID2);
    if (pi->voltage_control_svi2)
      (void)zeduve_atomrom_get_svi2_info(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, &pi->svd_gpio_id, &pi->svc_gpio_id);
  }
  pi->mvdd_control = zeduve_atomrom_is_voltage_gpio(adev, SI_VOLTAGE_TYPE_MVDDC, SI_VOLTAGE_OBJ_GPIO_LUT);
  pi->vddci_control = zeduve_atomrom_is_voltage_gpio(adev, SI_VOLTAGE_TYPE_VDDCI, SI_VOLTAGE_OBJ_GPIO_LUT);
  if (!pi->vddci_control)
    pi->vddci_control_svi2 = zeduve_atomrom_is_voltage_gpio(adev, SI_VOLTAGE_TYPE_VDDCI, VOLTAGE_OBJ_SVID2);
  pi->vddc_phase_shed_control =
      zeduve_atomrom_is_voltage_gpio(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, SI_VOLTAGE_OBJ_PHASE_LUT);
  // Only the fact that an entry exists is used; the contents of `ss` are not read here.
  zeduve_atom_ss ss;
  pi->sclk_ss = zeduve_atomrom_get_asic_ss_info(adev, &ss, ASIC_INTERNAL_ENGINE_SS, 0);
  pi->mclk_ss = zeduve_atomrom_get_asic_ss_info(adev, &ss, ASIC_INTERNAL_MEMORY_SS, 0);
  pi->dynamic_ss = pi->sclk_ss || pi->mclk_ss;
  pi->thermal_protection = adev->pm.int_thermal_type != THERMAL_TYPE_NONE;
  pi->dynamic_ac_timing = true;
  pi->asi = 1000;
  pi->pasi = 400000;
  pi->vrc = 0xC000B3;
  pi->sclk_deep_sleep = true;
  pi->sclk_deep_sleep_above_low = false;
  pi->spll_ref_freq = adev->clock.spll.reference_freq;
  pi->sram_end = SI_SMC_SRAM_END;
  d->mclk_sclk_ratio = 4;
  d->sclk_mclk_delta = 15000;
  d->vddc_vddci_delta = 200;
  d->valid_sclk_values = {};
  d->valid_mclk_values = {};
  si_initialize_power_tune_defaults(adev);
  // Without a battery state the DC limits stay at zero, and clamping to them would stop all the
  // clocks; the AC limits take their place.
  if (!d->max_clock_voltage_on_dc.sclk || !d->max_clock_voltage_on_dc.mclk)
    d->max_clock_voltage_on_dc = d->max_clock_voltage_on_ac;
  pi->fan_ctrl_is_in_default_mode = true;
  if (!adev->pm.dpm.boot_ps) return -EINVAL;   // nothing to start from
  // Both records start from the boot state, so the slots that read them have valid levels before
  // the first switch.
  si_update_current_ps(adev, adev->pm.dpm.boot_ps);
  si_update_requested_ps(adev, adev->pm.dpm.boot_ps);
  if (si_dpm_setting == 1)
    for (int i = 0; i < adev->pm.dpm.num_ps; ++i) si_dpm_funcs.print_power_state(adev, &adev->pm.dpm.ps[i]);
  return 0;
}

// --- Adjustment rules ------------------------------------------------------------------------

void si_chip_clock_limits(zeduve_device* adev, u32* max_sclk, u32* max_mclk) {
  const u32 rev = adev->pdev->revision, dev = adev->pdev->device;
  *max_sclk = *max_mclk = 0;
  // Lowers the clocks for particular chips, told apart by revision and device id. 0 means no
  // limit: revision 0x81 of the first type caps sclk at 75000 and leaves mclk free.
  if (adev->asic_type == CHIP_DAZEVO) {
    if (rev == 0xC3 || dev == 0x6665) {
      *max_sclk = 60000;
      *max_mclk = 80000;
    } else if (rev == 0x81 || dev == 0x6664 || dev == 0x6667) {
      *max_sclk = 75000;
    } else if (dev == 0x666F && rev == 0x00) {
      *max_sclk = 80000;
      *max_mclk = 95000;
    }
  } else if (adev->asic_type == CHIP_RIZOV) {
    // The revision is tested before the device id, so a listed revision decides even for devices
    // 0x6604 and 0x6605.
    if (rev == 0xC7 || rev == 0x80 || rev == 0x81 || rev == 0x83) *max_sclk = 75000;
    else if (rev == 0x87) *max_sclk = dev == 0x6611 ? 78000 : 75000;
    else if (dev == 0x6604 || dev == 0x6605) *max_sclk = 75000;
  }
}

// Rewrites the state in place so that the board can run it. The clocks are settled first, through
// caps, switching rules and the clock ratio; only then are the voltages raised to what those
// clocks need, so a later change to a clock would leave its voltage too low.
void si_apply_state_adjust_rules(zeduve_device* adev, zeduve_ps* rps) {
  si_power_info* pi = si_get_pi(adev);
  si_ps* ps = si_get_ps(rps);
  zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  const u32 n = ps->performance_level_count;
  si_performance_level* l = ps->performance_levels;
  u32 max_sclk, max_mclk;
  si_chip_clock_limits(adev, &max_sclk, &max_mclk);

  // VCE.
  u16 min_vce_voltage = 0;
  if (rps->vce_active) {
    // A level outside the six states falls back to state 0 instead of reading past the array.
    const dov_vce_state& vs = adev->pm.dpm.vce_states[adev->pm.dpm.vce_level < 6 ? adev->pm.dpm.vce_level : 0];
    rps->evclk = vs.evclk;
    rps->ecclk = vs.ecclk;
    const auto& t = d->vce_clock_voltage_dependency_table;
    if (t.count && t.entries && (rps->evclk || rps->ecclk)) {
      // The last entry's voltage is the fallback when no entry reaches both clocks.
      min_vce_voltage = t.entries[t.count - 1].v;
      for (u32 i = 0; i < t.count; ++i)
        if (t.entries[i].evclk >= rps->evclk && t.entries[i].ecclk >= rps->ecclk) {
          min_vce_voltage = t.entries[i].v;
          break;
        }
      // Keeps the VCE voltage at or below the highest voltage found for this chip's leakage ids.
      if (pi->leakage_voltage.count) {
        u16 highest = 0;
        for (u32 i = 0; i < pi->leakage_voltage.count; ++i)
          if (pi->leakage_voltage.entries[i].voltage > highest) highest = pi->leakage_voltage.entries[i].voltage;
        if (min_vce_voltage > highest) min_vce_voltage = highest;
      }
    }
  } else {
    rps->evclk = rps->ecclk = 0;
  }

  // With several displays, or a blanking period that is too short, the memory clock must stay the
  // same across levels.
  bool disable_mclk_switching =
      adev->pm.dpm.new_active_crtc_count > 1 || si_dpm_vblank_too_short(adev);
  bool disable_sclk_switching = false;
  // Active video clocks pin both the engine and the memory clock.
  if (rps->vclk || rps->dclk) disable_mclk_switching = disable_sclk_switching = true;

  const zeduve_clock_and_voltage_limits* max_limits =
      adev->pm.ac_power ? &d->max_clock_voltage_on_ac : &d->max_clock_voltage_on_dc;

  // Must come before the loops below: with no levels, n - 1 would wrap and index far outside the
  // array.
  if (n == 0) {
    ps->dc_compatible = true;
    return;
  }
  // Works downwards so that no level has a higher voltage than the one above it; 1000, 900, 950
  // becomes 900, 900, 950.
  for (u32 i = n - 1; i-- > 0;)
    if (l[i].vddc > l[i + 1].vddc) l[i].vddc = l[i + 1].vddc;
  // Only on battery are the levels clamped to the limits here; on AC the limits still bound the
  // later ratio and voltage steps.
  if (!adev->pm.ac_power) {
    for (u32 i = 0; i < n; ++i) {
      if (l[i].mclk > max_limits->mclk) l[i].mclk = max_limits->mclk;
      if (l[i].sclk > max_limits->sclk) l[i].sclk = max_limits->sclk;
      if (l[i].vddc > max_limits->vddc) l[i].vddc = max_limits->vddc;
      if (l[i].vddci > max_limits->vddci) l[i].vddci = max_limits->vddci;
    }
  }
  const u32 max_sclk_vddc = max_clock_of(d->vddc_dependency_on_sclk);
  const u32 max_mclk_vddci = max_clock_of(d->vddci_dependency_on_mclk);
  const u32 max_mclk_vddc = max_clock_of(d->vddc_dependency_on_mclk);
  for (u32 i = 0; i < n; ++i) {
    // The table maximum, then the chip limit; a zero in either means that it does not apply.
    if (max_sclk_vddc && l[i].sclk > max_sclk_vddc) l[i].sclk = max_sclk_vddc;
    if (max_mclk_vddci && l[i].mclk > max_mclk_vddci) l[i].mclk = max_mclk_vddci;
    if (max_mclk_vddc && l[i].mclk > max_mclk_vddc) l[i].mclk = max_mclk_vddc;
    if (max_mclk && l[i].mclk > max_mclk) l[i].mclk = max_mclk;
    if (max_sclk && l[i].sclk > max_sclk) l[i].sclk = max_sclk;
  }

  u32 mclk, sclk;
  u16 vddci, vddc;
  // A pinned clock starts from the highest level, so that no level runs too slowly for the display
  // or the video engine; otherwise the lowest level keeps its own values.
  if (disable_mclk_switching) {
    mclk = l[n - 1].mclk;
    vddci = l[n - 1].vddci;
  } else {
    mclk = l[0].mclk;
    vddci = l[0].vddci;
  }
  if (disable_sclk_switching) {
    sclk = l[n - 1].sclk;
    vddc = l[n - 1].vddc;
  } else {
    sclk = l[0].sclk;
    vddc = l[0].vddc;
  }
  if (rps->vce_active) {
    const dov_vce_state& vs = adev->pm.dpm.vce_states[adev->pm.dpm.vce_level < 6 ? adev->pm.dpm.vce_level : 0];
    // The VCE state sets a floor for level 0, and the passes below carry it up to the other
    // levels.
    if (sclk < vs.sclk) sclk = vs.sclk;
    if (mclk < vs.mclk) mclk = vs.mclk;
  }
  l[0].sclk = sclk;
  l[0].mclk = mclk;
  l[0].vddc = vddc;
  l[0].vddci = vddci;

  if (disable_sclk_switching) {
    // The VCE floor may have lifted level 0 above the others, so the highest clock is searched for
    // again. All the levels then share it, which leaves nothing to switch between.
    u32 highest = l[0].sclk;
    for (u32 i = 1; i < n; ++i)
      if (l[i].sclk > highest) highest = l[i].sclk;
    for (u32 i = 0; i < n; ++i) {
      l[i].sclk = highest;
      l[i].vddc = vddc;
    }
  } else {
    // Makes clocks and voltages rise with the level: 30000, 25000, 80000 becomes 30000, 30000,
    // 80000. Running upwards, each level is compared with an already corrected one.
    for (u32 i = 1; i < n; ++i) {
      if (l[i].sclk < l[i - 1].sclk) l[i].sclk = l[i - 1].sclk;
      if (l[i].vddc < l[i - 1].vddc) l[i].vddc = l[i - 1].vddc;
    }
  }
  if (disable_mclk_switching) {
    u32 highest = l[0].mclk;
    for (u32 i = 1; i < n; ++i)
      if (l[i].mclk > highest) highest = l[i].mclk;
    // All the levels share one memory clock and the VDDCI picked above.
    for (u32 i = 0; i < n; ++i) {
      l[i].mclk = highest;
      l[i].vddci = vddci;
    }
  } else {
    for (u32 i = 1; i < n; ++i) {
      if (l[i].mclk < l[i - 1].mclk) l[i].mclk = l[i - 1].mclk;
      if (l[i].vddci < l[i - 1].vddci) l[i].vddci = l[i - 1].vddci;
    }
  }

  // Clock ratio.
  for (u32 i = 0; i < n; ++i) {
    si_performance_level& pl = l[i];
    if (!pl.mclk || !pl.sclk || pl.mclk == pl.sclk) continue;
    // The quotient is rounded up. With a ratio of 4, mclk 120000 and sclk 20000 give 6, so sclk
    // rises to 120000 / 4 = 30000.
    if (pl.mclk > pl.sclk && (pl.mclk + pl.sclk - 1) / pl.sclk > d->mclk_sclk_ratio) {
      u32 s = (pl.mclk + d->mclk_sclk_ratio - 1) / d->mclk_sclk_ratio;
      if (s > max_limits->sclk) s = max_limits->sclk;
      pl.sclk = snap_to_valid(d->valid_sclk_values, s, max_limits->sclk);
    }
    // Limits how far sclk may lead: with a delta of 15000, sclk 80000 and mclk 40000, mclk rises
    // to 65000.
    if (pl.sclk > pl.mclk && pl.sclk - pl.mclk > d->sclk_mclk_delta) {
      u32 m = pl.sclk - d->sclk_mclk_delta;
      if (m > max_limits->mclk) m = max_limits->mclk;
      pl.mclk = snap_to_valid(d->valid_mclk_values, m, max_limits->mclk);
    }
  }

  // Voltages.
  for (u32 i = 0; i < n; ++i) {
    si_performance_level& pl = l[i];
    // The lookups that follow only ever raise a voltage, so the VCE minimum set here holds through
    // them.
    if (pl.vddc < min_vce_voltage) pl.vddc = min_vce_voltage;
    apply_voltage_dependency_rules(d->vddc_dependency_on_sclk, pl.sclk, max_limits->vddc, &pl.vddc);
    apply_voltage_dependency_rules(d->vddci_dependency_on_mclk, pl.mclk, max_limits->vddci, &pl.vddci);
    apply_voltage_dependency_rules(d->vddc_dependency_on_mclk, pl.mclk, max_limits->vddc, &pl.vddc);
    apply_voltage_dependency_rules(d->vddc_dependency_on_dispclk, adev->clock.current_dispclk, max_limits->vddc,
                                   &pl.vddc);
  }

  // Voltage delta.  A search in an empty table leaves the voltage as it is.
  for (u32 i = 0; i < n; ++i) {
    si_performance_level& pl = l[i];
    // A zero voltage is not treated as a real one, so there is no difference to correct.
    if (!pl.vddc || !pl.vddci) continue;
    const u32 delta = d->vddc_vddci_delta;
    u16 v;
    // Brings the lower voltage up, never the higher one down. With a delta of 200, VDDC 1100 and
    // VDDCI 850 differ by 250, so VDDCI moves to the first table value from 900 up, within its
    // limit.
    if (pl.vddc > pl.vddci && static_cast<u32>(pl.vddc - pl.vddci) > delta) {
      if (voltage_at_or_above(pi->vddci_voltage_table, static_cast<u32>(pl.vddc) - delta, &v))
        pl.vddci = v < max_limits->vddci ? v : max_limits->vddci;
    } else if (pl.vddci > pl.vddc && static_cast<u32>(pl.vddci - pl.vddc) > delta) {
      if (voltage_at_or_above(pi->vddc_voltage_table, static_cast<u32>(pl.vddci) - delta, &v))
        pl.vddc = v < max_limits->vddc ? v : max_limits->vddc;
    }
  }

  // Judged on the final voltages: one level above the DC limit is enough to make the state unfit
  // for battery.
  ps->dc_compatible = true;
  for (u32 i = 0; i < n; ++i)
    if (l[i].vddc > d->max_clock_voltage_on_dc.vddc) ps->dc_compatible = false;
}

void si_update_current_ps(zeduve_device* adev, zeduve_ps* rps) {
  si_power_info* pi = si_get_pi(adev);
  pi->current_ps = *si_get_ps(rps);
  pi->current_rps = *rps;
  // The struct copy brought the source's `ps_priv` along; it is redirected so that the record
  // stays valid when the source changes.
  pi->current_rps.ps_priv = &pi->current_ps;
  adev->pm.dpm.current_ps = &pi->current_rps;
}

void si_update_requested_ps(zeduve_device* adev, zeduve_ps* rps) {
  si_power_info* pi = si_get_pi(adev);
  // The caller may pass the record's own state, since `requested_ps` points to it after the first
  // call. The copy is then skipped, and only the pointers are set.
  if (rps != &pi->requested_rps) {
    pi->requested_ps = *si_get_ps(rps);
    pi->requested_rps = *rps;
  }
  pi->requested_rps.ps_priv = &pi->requested_ps;
  adev->pm.dpm.requested_ps = &pi->requested_rps;
}

// Returns the SMC's result code, not an errno.
u32 si_notify_smc_display_change(zeduve_device* adev, bool has_display) {
  return zeduve_si_send_msg_to_smc(adev, has_display ? SI_MSG_HasDisplay : SI_MSG_NoDisplay);
}

u32 si_get_max_cu(zeduve_device* adev) {
  // Gives 0 for other chips and for device ids that are not listed.
  if (adev->asic_type != CHIP_VODEZ) return 0;
  switch (adev->pdev->device) {
    case 0x6820: case 0x6821: case 0x6823: case 0x6825: case 0x6827: case 0x6828: case 0x6830: case 0x6831:
    case 0x6838: case 0x6839: case 0x683d:
      return 10;
    case 0x6824: case 0x6826: case 0x6829: case 0x682d: case 0x682f: case 0x683b: case 0x683f:
      return 8;
    default: return 0;
  }
}

// --- Thermal controller and fan ----------------------------------------------------------------

int si_thermal_set_temperature_range(zeduve_device* adev, int min_temp, int max_temp) {
  (void)min_temp;
  (void)max_temp;
  u32 v = RREG32(si_mmCG_THERMAL_INT);
  // The high threshold, 120, goes into bits 8 to 15 and the low one, 90, into bits 16 to 23. The
  // thermal control register gets 120 as well, in bits 14 to 21, and the recorded limits repeat
  // both in thousandths of a degree, so all of these must change together.
  v = (v & ~(0xFFu << 8 | 0xFFu << 16)) | 120u << 8 | 90u << 16;
  WREG32(si_mmCG_THERMAL_INT, v);
  v = RREG32(si_mmCG_THERMAL_CTRL);
  WREG32(si_mmCG_THERMAL_CTRL, (v & ~(0xFFu << 14)) | 120u << 14);
  adev->pm.dpm.thermal.min_temp = 90000;
  adev->pm.dpm.thermal.max_temp = 120000;
  return 0;
}

int si_thermal_enable_alert(zeduve_device* adev, bool enable) {
  // The mask bits of both directions; set means blocked. Enabling clears them and also needs the
  // SMC's consent, while disabling is a register write alone.
  const u32 bits = 1u << 24 | 1u << 25;
  const u32 v = RREG32(si_mmCG_THERMAL_INT);
  if (enable) {
    WREG32(si_mmCG_THERMAL_INT, v & ~bits);
    if (zeduve_si_send_msg_to_smc(adev, SI_MSG_EnableThermalInterrupt) != SI_SMC_RESULT_OK) {
      DRM_DEBUG_KMS("Could not enable thermal interrupts.\n");
      return -EINVAL;
    }
  } else {
    WREG32(si_mmCG_THERMAL_INT, v | bits);
  }
  return 0;
}

void si_enable_auto_throttle_source(zeduve_device* adev, u32 source, bool enable) {
  si_power_info* pi = si_get_pi(adev);
  u32 s = pi->active_auto_throttle_sources;
  if (enable) s |= 1u << source;
  else s &= ~(1u << source);
  // Nothing changed, so the registers are left alone.
  if (s == pi->active_auto_throttle_sources) return;
  pi->active_auto_throttle_sources = s;
  // The sources: bit 0 the internal (digital) sensor, bit 1 the external one.
  u32 sel = 0;
  // The register code is not the bit mask: internal alone gives 2, external alone 1 and both
  // together 4.
  const u32 mask = s & 3;
  if (mask == 1) sel = 2;
  else if (mask == 2) sel = 1;
  else if (mask == 3) sel = 4;
  if (mask) {
    WREG32(si_mmCG_THERMAL_CTRL, (RREG32(si_mmCG_THERMAL_CTRL) & ~7u) | sel);
    // Protection is switched on only when the board has a thermal sensor type; with the last
    // source gone it is switched off below.
    if (pi->thermal_protection)
      WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) & ~THERMAL_PROTECTION_DIS);
  } else {
    WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) | THERMAL_PROTECTION_DIS);
  }
}

void si_fan_ctrl_set_static_mode(zeduve_device* adev, u32 mode) {
  si_power_info* pi = si_get_pi(adev);
  // The original mode and minimum temperature are saved only on leaving the default mode. Saving
  // them on each call would overwrite them with manual values, and the default could not be
  // restored.
  if (pi->fan_ctrl_is_in_default_mode) {
    const u32 v = RREG32(si_mmCG_FDO_CTRL2);
    pi->fan_ctrl_default_mode = (v >> 11) & 7;
    pi->t_min = v & 0xFF;
    pi->fan_ctrl_is_in_default_mode = false;
  }
  // Two separate updates of one register: the low eight bits are cleared first, then the mode goes
  // into bits 11 to 13.
  u32 v = RREG32(si_mmCG_FDO_CTRL2) & ~0xFFu;
  WREG32(si_mmCG_FDO_CTRL2, v);
  v = (RREG32(si_mmCG_FDO_CTRL2) & ~(7u << 11)) | (mode & 7) << 11;
  WREG32(si_mmCG_FDO_CTRL2, v);
}

void si_fan_ctrl_set_default_mode(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  // Nothing was saved yet, or it has already been restored, so there is nothing to write back.
  if (pi->fan_ctrl_is_in_default_mode) return;
  u32 v = (RREG32(si_mmCG_FDO_CTRL2) & ~(7u << 11)) | (pi->fan_ctrl_default_mode & 7) << 11;
  WREG32(si_mmCG_FDO_CTRL2, v);
  v = (RREG32(si_mmCG_FDO_CTRL2) & ~0xFFu) | (pi->t_min & 0xFF);
  WREG32(si_mmCG_FDO_CTRL2, v);
  pi->fan_ctrl_is_in_default_mode = true;
}

int si_build_fan_table(zeduve_device* adev, u32 duty100, u32 xclk, u8 out[SI_FAN_TABLE_BYTES]) {
  const zeduve_dpm_fan& f = adev->pm.dpm.fan;
  // Both slopes divide by a temperature difference of the BIOS table.
  if (f.t_med <= f.t_min || f.t_high <= f.t_med) return -EINVAL;
  memset(out, 0, SI_FAN_TABLE_BYTES);
  const u32 t_diff1 = f.t_med - f.t_min, t_diff2 = f.t_high - f.t_med;
  // A falling PWM would wrap in unsigned arithmetic; it counts as a flat section instead.
  const u32 pwm_diff1 = f.pwm_med >= f.pwm_min ? f.pwm_med - f.pwm_min : 0;
  const u32 pwm_diff2 = f.pwm_high >= f.pwm_med ? f.pwm_high - f.pwm_med : 0;
  // Adding 50 before dividing by 100 rounds to nearest. With duty100 = 100 and differences of 2000
  // in both PWM and temperature, 16 * 100 * 2000 / 2000 = 1600 and the slope is 16.
  const u32 slope1 = (50 + (16 * duty100 * pwm_diff1) / t_diff1) / 100;
  const u32 slope2 = (50 + (16 * duty100 * pwm_diff2) / t_diff2) / 100;
  // Temperatures are in hundredths of a degree and are rounded to whole degrees: 6500 becomes 65.
  si_put16(out + 2, (f.t_min + 50) / 100);
  si_put16(out + 4, (f.t_med + 50) / 100);
  si_put16(out + 6, (f.t_max + 50) / 100);
  si_put16(out + 8, slope1);
  si_put16(out + 10, slope2);
  // PWM values are in hundredths of a percent: 3000 with duty100 = 100 gives 30.
  si_put16(out + 12, f.pwm_min * duty100 / 10000);
  si_put16(out + 14, 1);
  si_put16(out + 16, f.t_hyst);
  si_put16(out + 18, 1);
  si_put16(out + 20, 5);
  // Multiplied in 64 bits, because the product of delay and clock can exceed 32.
  si_put32(out + 28, static_cast<u32>(static_cast<u64>(f.cycle_delay) * xclk / 1600));
  si_put16(out + 32, duty100);
  out[34] = static_cast<u8>((RREG32(si_mmCG_MULT_THERMAL_CTRL) >> 20) & 0xFF);
  return 0;
}

// A missing table address, a zero full-speed duty, bad BIOS values or a failed copy all clear
// `ucode_fan_control` and still return 0. The board then runs without firmware fan control instead
// of failing to start.
int si_thermal_setup_fan_table(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->fan_table_start) {
    adev->pm.dpm.fan.ucode_fan_control = false;
    return 0;
  }
  const u32 duty100 = duty100_of(adev);
  if (!duty100) {
    adev->pm.dpm.fan.ucode_fan_control = false;
    return 0;
  }
  u8 table[SI_FAN_TABLE_BYTES];
  const u32 xclk = adev->asic_funcs->get_xclk(adev);
  if (si_build_fan_table(adev, duty100, xclk, table)) {
    DRM_ERROR("zeduve: invalid fan table\n");
    adev->pm.dpm.fan.ucode_fan_control = false;
    return 0;
  }
  if (zeduve_si_copy_bytes_to_smc(adev, pi->fan_table_start, table, sizeof(table), pi->sram_end)) {
    DRM_ERROR("Failed to load fan table to the SMC.");
    adev->pm.dpm.fan.ucode_fan_control = false;
  }
  return 0;
}

int si_fan_ctrl_start_smc_fan_control(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (zeduve_si_send_msg_to_smc(adev, SI_MSG_StartFanControl) != SI_SMC_RESULT_OK) return -EINVAL;
  // Set only after the SMC accepted the message; from then on manual speeds are refused.
  pi->fan_is_controlled_by_smc = true;
  si_fan_ctrl_set_static_mode(adev, 1);
  return 0;
}

int si_thermal_start_thermal_controller(zeduve_device* adev) {
  // The register holds the pulse count minus one: 2 pulses are stored as 1. A count of 0 means
  // unknown and leaves the register alone.
  if (adev->pm.fan_pulses_per_revolution)
    WREG32(si_mmCG_TACH_CTRL,
           (RREG32(si_mmCG_TACH_CTRL) & ~7u) | ((adev->pm.fan_pulses_per_revolution - 1u) & 7));
  WREG32(si_mmCG_FDO_CTRL2, (RREG32(si_mmCG_FDO_CTRL2) & ~(0x7Fu << 25)) | 0x28u << 25);
  int r = si_thermal_set_temperature_range(adev, 90000, 120000);
  if (r) return r;
  r = si_thermal_enable_alert(adev, true);
  if (r) return r;
  if (adev->pm.dpm.fan.ucode_fan_control) {
    // The SMC is halted while its fan table is replaced, so it cannot read a half-written one. The
    // setup result is ignored so that the resume follows in any case.
    r = si_halt_smc(adev);
    if (r) return r;
    (void)si_thermal_setup_fan_table(adev);
    r = si_resume_smc(adev);
    if (r) return r;
    // Tested a second time because si_thermal_setup_fan_table may have cleared the flag.
    if (adev->pm.dpm.fan.ucode_fan_control) r = si_fan_ctrl_start_smc_fan_control(adev);
  }
  return r;
}

void si_thermal_stop_thermal_controller(zeduve_device* adev) {
  if (adev->pm.no_fan) return;
  // Puts the saved mode back first, then asks the SMC to let go of the fan; the flag is cleared
  // only if it agrees.
  si_fan_ctrl_set_default_mode(adev);
  if (zeduve_si_send_msg_to_smc(adev, SI_MSG_StopFanControl) == SI_SMC_RESULT_OK)
    si_get_pi(adev)->fan_is_controlled_by_smc = false;
}

const zeduve_pm_funcs si_dpm_funcs = {
    .pre_set_power_state = si_dpm_pre_set_power_state,
    .set_power_state = si_dpm_set_power_state,
    .post_set_power_state = si_dpm_post_set_power_state,
    .display_configuration_changed = si_dpm_display_configuration_changed,
    .print_power_state = si_dpm_print_power_state,
    .vblank_too_short = si_dpm_vblank_too_short,
    .check_state_equal = si_check_state_equal,
    .set_fan_control_mode = si_dpm_set_fan_control_mode,
    .get_fan_control_mode = si_dpm_get_fan_control_mode,
    .set_fan_speed_pwm = si_dpm_set_fan_speed_pwm,
    .get_fan_speed_pwm = si_dpm_get_fan_speed_pwm,
    .force_performance_level = si_dpm_force_performance_level,
    .read_sensor = si_dpm_read_sensor,
    .print_current_performance_level = si_dpm_debugfs_print_current_performance_level,
    .get_vce_clock_state = zeduve_get_vce_clock_state,
    .get_sclk = si_dpm_get_sclk,
    .get_mclk = si_dpm_get_mclk,
};

const zeduve_ip_block_version si_dpm_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 6, 0, 0, &si_dpm_ip_funcs};

}  // namespace orv

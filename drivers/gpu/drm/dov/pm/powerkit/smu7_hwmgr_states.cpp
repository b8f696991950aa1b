// The SMU 7 back end's power states: decoding them from the VezerIvir
// table, adjusting a requested state to the limits and the displays, the
// state switch (freeze, rebuild and upload of the SMC's levels), and the
// reactions to display changes.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/pptable_view.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

#define SMU7_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)
#define SMU7_STEP_WARN(fn, msg) printk_ratelimited("\0014zeduve: [%s] %s\n", fn, msg)

// Compared with the low three bits of a version-1 entry's classification word, which the decoder
// stores as ui_label.
inline constexpr u32 UI_LABEL_BATTERY = 1, UI_LABEL_PERFORMANCE = 5;
inline constexpr u32 CLASS_ACPI = 0x800;
inline constexpr u32 VBIOS_TABLE_FIRMWARE_INFO = 4;
// Relative to the start of the SMC's DPM table, which smu7_set_watermarks_for_clocks_ranges adds.
inline constexpr u32 DPM_TABLE_WATERMARK_OFFSET = 1412;
inline constexpr u32 SMC_RAM_END = 0x40000;
// The VezerIvir header words that point at the memory and engine clock
// dependency tables, and their record sizes.
inline constexpr u32 V1_MCLK_DEP = 43, V1_SCLK_DEP = 45, V1_MCLK_RECORD = 13;

bool vi_latency_chip(const pp_hwmgr* h) { return smu7_is_deduzuv_or_later(h); }

// Reads the link's present speed from the hardware: two bits starting at bit 13.
u32 link_rate(pp_hwmgr* h) { return smu7_rind_field(h, CGS_IND_REG__PCIE, smu7_ixPCIE_LC_SPEED_CNTL, 13, 2); }

// Stretches both ranges to cover every level of the state. It does not shrink them, so calls for
// several states accumulate, and the ranges must already hold sensible starting values.
void widen(smu7_pcie_range* gen, smu7_pcie_range* lane, const smu7_power_state* s) {
  for (u32 i = 0; i < s->performance_level_count && i < SMU7_MAX_HARDWARE_POWERLEVELS; i++) {
    const smu7_performance_level& l = s->performance_levels[i];
    if (gen->max < l.pcie_gen) gen->max = l.pcie_gen;
    if (gen->min > l.pcie_gen) gen->min = l.pcie_gen;
    if (lane->max < l.pcie_lane) lane->max = l.pcie_lane;
    if (lane->min > l.pcie_lane) lane->min = l.pcie_lane;
  }
}

// The clock of record `index` of the raw dependency table the header word
// `header` points at; 0 for a record past the table's count or its end.
u32 raw_dep_clock(pp_hwmgr* h, const u8* image, u32 header, u32 record, u32 clock_at, u32 index) {
  table_view t{image, h->pp_table_image_size};
  const u32 off = t.w(header);
  // An offset of 0 means there is no table. The byte at the offset is the revision and the next
  // one is the record count.
  if (!off || index >= t.b(off + 1)) return 0;
  // Records follow the two header bytes. Record 2 of the memory table starts at off + 2 + 2 * 13 =
  // off + 28, and its clock at off + 35.
  const u32 e = off + 2 + index * record;
  // Makes sure that the four clock bytes lie inside the image before they are read.
  if (!t.fits(e, clock_at + 4)) return 0;
  return t.d(e + clock_at);
}

// The SCLK dependency record size by the table's revision; 0 for a
// revision the decoder does not know.
u32 sclk_record_size(pp_hwmgr* h, const u8* image) {
  table_view t{image, h->pp_table_image_size};
  const u32 off = t.w(V1_SCLK_DEP);
  if (!off) return 0;
  const u8 rev = t.b(off);
  return rev == 0 ? 11 : rev == 1 ? 15 : 0;
}

// Fills one level from a version-1 state entry. The order of the byte pairs differs: the clock
// indices store the high level first (bytes 0 and 2), while PCIe generation and lanes store the
// low level first (bytes 4 and 6).
void decode_v1_level(pp_hwmgr* h, smu7_hwmgr* d, const u8* image, const u8* s, bool high,
                     smu7_performance_level* l) {
  const u32 mclk_idx = high ? s[2] : s[3], sclk_idx = high ? s[0] : s[1];
  l->memory_clock = raw_dep_clock(h, image, V1_MCLK_DEP, V1_MCLK_RECORD, 7, mclk_idx);
  // With an unknown table revision the record size is 0 and engine_clock keeps the value it had.
  if (const u32 size = sclk_record_size(h, image)) l->engine_clock = raw_dep_clock(h, image, V1_SCLK_DEP, size, 3, sclk_idx);
  l->pcie_gen = smu7_get_pcie_gen_support(d->pcie_gen_cap, high ? s[5] : s[4]);
  l->pcie_lane = smu7_get_pcie_lane_support(d->pcie_lane_cap, high ? s[7] : s[6]);
}

}  // namespace

// Decodes one version-1 state into two levels, low then high, appended behind those already
// present. Both limits are checked before a level is written, and the count grows only after both
// are decoded.
int smu7_get_pp_table_entry_callback_func_v1(pp_hwmgr* hwmgr, const void* state, pp_power_state* ps,
                                             const void* table, u32 classification_flags) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const u8* s = static_cast<const u8*>(state);
  const u8* image = static_cast<const u8*>(table);
  auto* p = reinterpret_cast<smu7_power_state*>(&ps->hardware);
  // The words are put together byte by byte, low byte first, so neither the alignment of the entry
  // nor the host's byte order matters.
  const u16 classification = u16(s[8] | s[9] << 8);
  const u32 caps = u32(s[10]) | u32(s[11]) << 8 | u32(s[12]) << 16 | u32(s[13]) << 24;
  ps->ui_label = classification & 7;
  ps->class_flags = classification_flags;
  ps->is_temporary = ps->is_deletable = false;
  // smu7_get_pp_table_entry turns this bit into the state's dc_compatible flag, inverted.
  ps->no_dc_use = (caps >> 14) & 1;
  ps->lane_count = 0;
  ps->frame_modulation_off = ps->refresh_limited = false;
  ps->adaptive_brightness = (caps >> 15) & 1;
  ps->power_need = 0;
  ps->uvd_vclk = ps->uvd_dclk = 0;
  ps->temp_min = ps->temp_max = 0;
  const u32 n = p->performance_level_count;
  const u32 count = n + 1;
  if (count >= smum_get_mac_definition(hwmgr, smum_mac_max_graphics_levels)) {
    SMU7_WARN("Performance levels exceeds SMC limit!");
    return -EINVAL;
  }
  // Both levels must fit the state's two.
  if (count > hwmgr->hw_activity_perf_levels || count + 1 > SMU7_MAX_HARDWARE_POWERLEVELS) {
    SMU7_WARN("Performance levels exceeds Driver limit!");
    return -EINVAL;
  }
  decode_v1_level(hwmgr, d, image, s, false, &p->performance_levels[n]);
  decode_v1_level(hwmgr, d, image, s, true, &p->performance_levels[n + 1]);
  p->performance_level_count = u16(n + 2);
  return 0;
}

// A version-0 clock-info entry: engine clock low 16 bits and high byte,
// memory clock likewise, PCIe generation (byte) and lane count (16-bit).
int smu7_get_pp_table_entry_callback_func_v0(pp_hwmgr* hwmgr, pp_hw_power_state* hw, unsigned int,
                                             const void* info) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  auto* p = reinterpret_cast<smu7_power_state*>(hw);
  const u8* c = static_cast<const u8*>(info);
  // The high byte extends the clock to 24 bits: the bytes 0xA0, 0x86, 0x01 give 0x186A0, which is
  // 100000.
  const u32 sclk = u32(c[0] | c[1] << 8) | u32(c[2]) << 16;
  const u32 mclk = u32(c[3] | c[4] << 8) | u32(c[5]) << 16;
  // Done before the level limits are tested, so a memory clock counts towards the highest one even
  // if its level is then skipped.
  if (!(d->mc_microcode_feature & 1) && mclk > d->highest_mclk) d->highest_mclk = mclk;
  if (p->performance_level_count >= smum_get_mac_definition(hwmgr, smum_mac_max_graphics_levels)) {
    SMU7_WARN("Performance levels exceeds SMC limit!");
    return -EINVAL;
  }
  // Unlike the SMC limit above, a full driver array is no error: the extra level is dropped and 0
  // is returned.
  if (p->performance_level_count >= hwmgr->hw_activity_perf_levels ||
      p->performance_level_count >= SMU7_MAX_HARDWARE_POWERLEVELS) {
    SMU7_WARN("Performance levels exceeds Driver limit, Skip!");
    return 0;
  }
  smu7_performance_level& l = p->performance_levels[p->performance_level_count++];
  l.memory_clock = mclk;
  // The engine clock is capped here; the memory clock is stored as read.
  l.engine_clock = sclk < d->sclk_cap ? sclk : d->sclk_cap;
  l.pcie_gen = smu7_get_pcie_gen_support(d->pcie_gen_cap, c[6]);
  l.pcie_lane = smu7_get_pcie_lane_support(d->pcie_lane_cap, u32(c[7] | c[8] << 8));
  return 0;
}

// The magic number is what shows that the generic hardware state really has this back end's
// layout. It is written by smu7_get_pp_table_entry, so a state that did not go through there, or a
// null pointer, yields null.
smu7_power_state* cast_phw_smu7_power_state(pp_hw_power_state* hw) {
  if (!hw || hw->magic != SMU7_POWER_STATE_MAGIC) {
    SMU7_WARN("Invalid Powerstate Type!");
    return nullptr;
  }
  return reinterpret_cast<smu7_power_state*>(hw);
}

const smu7_power_state* cast_const_phw_smu7_power_state(const pp_hw_power_state* hw) {
  if (!hw || hw->magic != SMU7_POWER_STATE_MAGIC) {
    SMU7_WARN("Invalid Powerstate Type!");
    return nullptr;
  }
  return reinterpret_cast<const smu7_power_state*>(hw);
}

// Stamps the state with its magic number, lets the decoder for the table version fill in the
// levels, and then derives from the result what the driver keeps about all states.
int smu7_get_pp_table_entry(pp_hwmgr* hwmgr, unsigned long entry_index, pp_power_state* state) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  auto* p = reinterpret_cast<smu7_power_state*>(&state->hardware);
  p->magic = SMU7_POWER_STATE_MAGIC;
  // Stays an error for a table version other than 0 or 1.
  int r = -EINVAL;
  if (hwmgr->pp_table_version == 0)
    r = pp_tables_get_entry(hwmgr, entry_index, state, smu7_get_pp_table_entry_callback_func_v0);
  else if (hwmgr->pp_table_version == 1)
    r = get_powerkit_table_entry_v1_0(hwmgr, u32(entry_index), state, smu7_get_pp_table_entry_callback_func_v1);
  p->dc_compatible = !state->no_dc_use;
  if (state->class_flags & CLASS_ACPI) d->acpi_pcie_gen = p->performance_levels[0].pcie_gen;
  // Taken from the generic state after decoding, since that is where the decoder leaves the video
  // clocks.
  p->uvd_clks = {state->uvd_vclk, state->uvd_dclk};
  // The decoder's result gates this part: the PCIe ranges learn from a state only if it was
  // decoded. Performance and battery states feed separate ranges.
  if (!r) {
    if (state->ui_label == UI_LABEL_PERFORMANCE) {
      d->use_pcie_performance_levels = true;
      widen(&d->pcie_gen_performance, &d->pcie_lane_performance, p);
    } else if (state->ui_label == UI_LABEL_BATTERY) {
      d->use_pcie_power_saving_levels = true;
      widen(&d->pcie_gen_power_saving, &d->pcie_lane_power_saving, p);
    }
  }
  return 0;
}

// A failed count and an unknown table version both give 0, so a caller sees an empty table rather
// than an error code.
int smu7_get_number_of_powerkit_table_entries(pp_hwmgr* hwmgr) {
  if (hwmgr->pp_table_version == 0) {
    unsigned long n = 0;
    return pp_tables_get_num_of_entries(hwmgr, &n) ? 0 : int(n);
  }
  if (hwmgr->pp_table_version == 1) return get_number_of_powerkit_table_entries_v1_0(hwmgr);
  return 0;
}

// Replaces level 0 with what the firmware booted with and keeps the values in vbios_boot_state. If
// the firmware table is absent, the state is left as it was and the call still succeeds.
int smu7_patch_boot_state(pp_hwmgr* hwmgr, pp_hw_power_state* hw_ps) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  auto* p = reinterpret_cast<smu7_power_state*>(hw_ps);
  u16 size = 0;
  u8 frev = 0, crev = 0;
  const u8* fw = smu_atom_get_data_table(hwmgr->adev, VBIOS_TABLE_FIRMWARE_INFO, &size, &frev, &crev);
  if (!fw) return 0;
  table_view t{fw, size};
  smu7_vbios_boot_state& b = d->vbios_boot_state;
  b.sclk_bootup_value = t.d(8);
  b.mclk_bootup_value = t.d(12);
  b.mvdd_bootup_value = t.w(92);
  b.vddc_bootup_value = t.w(46);
  b.vddci_bootup_value = t.w(78);
  // The PCIe values come from the link registers rather than the firmware table, so they describe
  // the link as it is at this moment.
  b.pcie_gen_bootup_value = u16(link_rate(hwmgr));
  b.pcie_lane_bootup_value =
      decode_pcie_lane_width(smu7_rind_field(hwmgr, CGS_IND_REG__PCIE, smu7_ixPCIE_LC_LINK_WIDTH_CNTL, 4, 3));
  smu7_performance_level& l = p->performance_levels[0];
  l.memory_clock = b.mclk_bootup_value;
  l.engine_clock = b.sclk_bootup_value;
  l.pcie_gen = b.pcie_gen_bootup_value;
  l.pcie_lane = b.pcie_lane_bootup_value;
  return 0;
}

namespace {

// The minimum vertical-blank time below which memory-clock switching would
// show on the screen.
u32 vblank_too_short_limit(pp_hwmgr* h, bool gddr5) {
  const u32 chip = h->chip_id;
  // The order of the tests matters: the kicker variants have to be caught before the general case
  // for the same chips. With GDDR5 a CHIP_DEDUZUV10 kicker gets 450, any other CHIP_DEDUZUV10 gets
  // 200.
  if (((chip == CHIP_DEDUZUV10 || chip == CHIP_DEDUZUV11) && h->is_kicker) || chip == CHIP_DEDUZUV12)
    return gddr5 ? 450 : 150;
  if (chip == CHIP_DEDUZUV10 || chip == CHIP_DEDUZUV11) return gddr5 ? 200 : 150;
  if (chip == CHIP_ZOROV) return 30;
  return gddr5 ? 450 : 150;
}

}  // namespace

// Edits the requested state in place, in stages: cap to the limits when not on AC, decide whether
// memory-clock switching must be avoided, raise the low level to the display's minimum, choose a
// memory clock the display can bear, and let the stable state override it all. Later stages rely
// on the values left by earlier ones.
int smu7_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request_ps, const pp_power_state*) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  smu7_power_state* ps = cast_phw_smu7_power_state(&request_ps->hardware);
  if (!ps) return -EINVAL;
  const zeduve_pp_display_configuration* dc = hwmgr->display_config;
  const u32 n = ps->performance_level_count < SMU7_MAX_HARDWARE_POWERLEVELS ? ps->performance_level_count
                                                                             : SMU7_MAX_HARDWARE_POWERLEVELS;
  if (!n) return -EINVAL;
  smu7_performance_level* lv = ps->performance_levels;
  d->battery_state = request_ps->ui_label == UI_LABEL_BATTERY;
  // Worked out afresh on each call. Freezing and display notification read it during the following
  // state switch.
  d->mclk_ignore_signal = false;
  if (ps->performance_level_count != 2) SMU7_WARN("VI should always have 2 performance levels");

  const bool on_ac = hwmgr->adev && hwmgr->adev->pm.ac_power;
  phm_clock_voltage_limits limits = on_ac ? hwmgr->max_clock_voltage_on_ac : hwmgr->max_clock_voltage_on_dc;
  // The levels are capped only on battery power; on AC the limits serve below as a ceiling for the
  // display's minimum.
  if (!on_ac) {
    for (u32 i = 0; i < n; i++) {
      if (lv[i].memory_clock > limits.mclk) lv[i].memory_clock = limits.mclk;
      if (lv[i].engine_clock > limits.sclk) lv[i].engine_clock = limits.sclk;
    }
  }
  u32 min_sclk = dc ? dc->min_engine_clock : 0, min_mclk = dc ? dc->min_memory_clock : 0;
  u32 stable_sclk = 0, stable_mclk = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_stable_pstate)) {
    limits = hwmgr->max_clock_voltage_on_ac;
    // Three quarters of the AC engine limit, then lowered to the nearest table entry that does not
    // exceed it. With a limit of 120000 the search starts from 90000. If every entry is higher,
    // the first one is used.
    stable_sclk = limits.sclk * 75 / 100;
    const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
    const phm_ppt_v1_clock_voltage_table* dep = t ? t->vdd_dep_on_sclk : nullptr;
    if (dep && dep->count) {
      // Signed on purpose: the search can run down to -1, which marks that no entry was low
      // enough.
      int i = int(dep->count) - 1;
      while (i >= 0 && dep->entries[i].clk > stable_sclk) i--;
      stable_sclk = i >= 0 ? dep->entries[i].clk : dep->entries[0].clk;
    }
    stable_mclk = limits.mclk;
    min_sclk = stable_sclk;
    min_mclk = stable_mclk;
  }

  const bool frame_lock = phm_cap_enabled(hwmgr, phm_cap_disable_mclk_switching_for_frame_lock);
  const u32 displays = dc ? dc->num_display : 0;
  const bool vblank_short = dc && displays >= 1 && dc->min_vblank_time < vblank_too_short_limit(hwmgr, d->is_gddr5);
  // Several displays that are not in sync have no common vertical blank in which to switch, and a
  // single blank that is too short has the same effect.
  const bool for_display = (displays > 1 && !(dc && dc->multi_monitor_in_sync)) || vblank_short;
  bool disable = frame_lock || for_display;
  // With no display for_display is false. Newer chips then have the SMC told that there is no
  // display, while older ones drop the restriction, including one asked for by frame lock.
  if (displays == 0) {
    if (vi_latency_chip(hwmgr))
      d->mclk_ignore_signal = true;
    else
      disable = false;
  }

  u32 sclk = lv[0].engine_clock, mclk = lv[0].memory_clock;
  // On these chips the low level starts from the highest memory clock, so there is nothing to
  // switch between.
  if (disable && hwmgr->chip_id < CHIP_DEDUZUV10) mclk = lv[n - 1].memory_clock;
  // The display's minimum raises the low level, but not beyond the limit: a minimum of 50000 under
  // a limit of 40000 gives 40000.
  if (sclk < min_sclk) sclk = min_sclk < limits.sclk ? min_sclk : limits.sclk;
  if (mclk < min_mclk) mclk = min_mclk < limits.mclk ? min_mclk : limits.mclk;
  lv[0].memory_clock = mclk;
  lv[0].engine_clock = sclk;
  smu7_performance_level& top = lv[n - 1];
  // Keeps the top level from falling below the low one that was just raised.
  if (top.engine_clock < sclk) top.engine_clock = sclk;

  if (disable) {
    if (mclk < top.memory_clock) mclk = top.memory_clock;
    if (vi_latency_chip(hwmgr)) {
      if (for_display) {
        bool allowed = false, found = false;
        // Without a display configuration the tolerated latency is 0.
        const u32 tolerable = dc ? dc->dce_tolerable_mclk_in_active_latency : 0;
        const u32 count = d->mclk_latency_table.count < SMU7_MAX_DPM_LEVELS ? d->mclk_latency_table.count
                                                                            : SMU7_MAX_DPM_LEVELS;
        // Takes the first table entry that is quick enough and lies between the two levels. With a
        // tolerance of 150, a low level of 30000 and the entries 30000 at latency 330 and 80000 at
        // 100, the first is skipped and the low level becomes 80000, provided the top level is at
        // least that.
        for (u32 i = 0; i < count; i++) {
          const smu7_mclk_latency_entry& e = d->mclk_latency_table.entries[i];
          if (e.latency > tolerable) continue;
          allowed = true;
          if (e.frequency >= lv[0].memory_clock && e.frequency <= top.memory_clock) {
            mclk = e.frequency;
            found = true;
            break;
          }
        }
        // The signal is ignored only if no entry at all meets the tolerance. Entries that do, but
        // fall outside the two levels, leave it in force with the top clock chosen above.
        d->mclk_ignore_signal = found ? false : !allowed;
      }
      // Frame lock needs one fixed clock, so it overrides whatever the latency search picked.
      if (frame_lock) mclk = top.memory_clock;
    }
    lv[0].memory_clock = mclk;
    // Older chips get the same memory clock in both levels, which rules out switching. Newer ones
    // keep their top level and have just the low one raised.
    if (!vi_latency_chip(hwmgr)) top.memory_clock = mclk;
  } else if (top.memory_clock < lv[0].memory_clock) {
    top.memory_clock = lv[0].memory_clock;
  }

  // Comes last so that none of the display rules can alter the stable clocks. All levels become
  // identical.
  if (phm_cap_enabled(hwmgr, phm_cap_stable_pstate)) {
    for (u32 i = 0; i < n; i++) {
      lv[i].engine_clock = stable_sclk;
      lv[i].memory_clock = stable_mclk;
      lv[i].pcie_gen = d->pcie_gen_performance.max;
      lv[i].pcie_lane = d->pcie_lane_performance.max;
    }
  }
  return 0;
}

// States with the same levels still count as different while an overdrive update is pending, since
// the switch is what uploads it. On an error return the output is not written.
int smu7_check_states_equal(pp_hwmgr* hwmgr, const pp_hw_power_state* a, const pp_hw_power_state* b, bool* equal) {
  if (!a || !b || !equal) return -EINVAL;
  const smu7_power_state* p1 = cast_const_phw_smu7_power_state(a);
  const smu7_power_state* p2 = cast_const_phw_smu7_power_state(b);
  if (!p1 || !p2) return -EINVAL;
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (p1->performance_level_count != p2->performance_level_count) {
    *equal = false;
    return 0;
  }
  for (u32 i = 0; i < p1->performance_level_count && i < SMU7_MAX_HARDWARE_POWERLEVELS; i++) {
    const smu7_performance_level &x = p1->performance_levels[i], &y = p2->performance_levels[i];
    if (x.memory_clock != y.memory_clock || x.engine_clock != y.engine_clock || x.pcie_gen != y.pcie_gen ||
        x.pcie_lane != y.pcie_lane) {
      *equal = false;
      return 0;
    }
  }
  *equal = p1->uvd_clks.vclk == p2->uvd_clks.vclk && p1->uvd_clks.dclk == p2->uvd_clks.dclk &&
           p1->vce_clks.evclk == p2->vce_clks.evclk && p1->vce_clks.ecclk == p2->vce_clks.ecclk &&
           p1->sclk_threshold == p2->sclk_threshold &&
           !(d->need_update_dpm_table & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK | DPMTABLE_OD_UPDATE_VDDC));
  return 0;
}

namespace {

// Finds the position of the state's highest engine clock in the engine table and reads the link
// speed at the same position, or the last one if the speed table is shorter. Position 6 with six
// speeds reads entry 5. A clock with no exact match gives 0.
u32 smu7_get_maximum_link_speed(pp_hwmgr* h, const smu7_power_state* s) {
  smu7_hwmgr* d = smu7_priv(h);
  u32 sclk = 0;
  for (u32 i = 0; i < s->performance_level_count && i < SMU7_MAX_HARDWARE_POWERLEVELS; i++)
    if (s->performance_levels[i].engine_clock > sclk) sclk = s->performance_levels[i].engine_clock;
  const smu7_single_dpm_table& st = d->dpm_table.sclk;
  const smu7_single_dpm_table& pt = d->dpm_table.pcie_speed;
  for (u32 i = 0; i < st.count && i < SMU7_MAX_DPM_LEVELS; i++) {
    if (st.levels[i].value != sclk) continue;
    // Handled apart because count - 1 would wrap around for an empty table.
    if (!pt.count) return pt.levels[0].value;
    const u32 j = i < pt.count ? i : pt.count - 1;
    return pt.levels[j < SMU7_MAX_DPM_LEVELS ? j : SMU7_MAX_DPM_LEVELS - 1].value;
  }
  return 0;
}

// Compares the state's last level with the DPM tables and records in need_update_dpm_table what
// the rest of the switch must do. A clock above the table's top replaces the top entry and counts
// as overdrive; one that is missing but lower than the top changes nothing.
void smu7_find_dpm_states_clocks_in_dpm_table(pp_hwmgr* h, smu7_hwmgr* d, const smu7_power_state* s) {
  if (!s->performance_level_count) return;
  const u32 last = (s->performance_level_count < SMU7_MAX_HARDWARE_POWERLEVELS ? s->performance_level_count
                                                                               : SMU7_MAX_HARDWARE_POWERLEVELS) - 1;
  const u32 sclk = s->performance_levels[last].engine_clock, mclk = s->performance_levels[last].memory_clock;
  auto find = [](smu7_single_dpm_table& t, u32 v) {
    for (u32 i = 0; i < t.count && i < SMU7_MAX_DPM_LEVELS; i++)
      if (t.levels[i].value == v) return true;
    return false;
  };
  smu7_single_dpm_table& st = d->dpm_table.sclk;
  if (!find(st, sclk)) {
    if (st.count && st.count <= SMU7_MAX_DPM_LEVELS && sclk > st.levels[st.count - 1].value) {
      st.levels[st.count - 1].value = sclk;
      d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_SCLK;
    }
  } else if (d->display_timing.min_clock_in_sr >= 2500) {
    // The clock is already in the table, so the levels are uploaded again without being marked as
    // overdrive.
    d->need_update_dpm_table |= DPMTABLE_UPDATE_SCLK;
  }
  smu7_single_dpm_table& mt = d->dpm_table.mclk;
  if (!find(mt, mclk) && mt.count && mt.count <= SMU7_MAX_DPM_LEVELS && mclk > mt.levels[mt.count - 1].value) {
    mt.levels[mt.count - 1].value = mclk;
    d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_MCLK;
  }
  const u32 displays = h->display_config ? h->display_config->num_display : 0;
  // A changed number of displays calls for a new upload of the memory levels even if no clock
  // changed.
  if (d->display_timing.num_existing_displays != displays) d->need_update_dpm_table |= DPMTABLE_UPDATE_MCLK;
}

// One body for both directions, so that the same conditions choose what is frozen and what is
// released. The update flags must therefore stay in place until the unfreeze has run.
int freeze(pp_hwmgr* h, smu7_hwmgr* d, bool unfreeze) {
  if (!d->need_update_dpm_table) return 0;
  static const char* const kFn = "smu7_freeze_sclk_mclk_dpm";
  const char* const kDone = unfreeze ? "Failed to unfreeze SCLK MCLK DPM!" : "Failed to freeze SCLK MCLK DPM!";
  if (!d->sclk_dpm_disabled && (d->need_update_dpm_table & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_UPDATE_SCLK))) {
    // This is only a warning; the message is still sent.
    if (!smum_is_dpm_running(h))
      SMU7_STEP_WARN(kFn, unfreeze ? "Trying to Unfreeze SCLK DPM when DPM is disabled"
                                   : "Trying to freeze SCLK DPM when DPM is disabled");
    if (smu7_send(h, unfreeze ? u16(smc_msg_unfreeze_sclk_levels) : u16(smc_msg_freeze_sclk_levels))) {
      SMU7_STEP_WARN(kFn, unfreeze ? "Failed to unfreeze SCLK DPM during UnFreezeSclkMclkDPM Function!"
                                   : "Failed to freeze SCLK DPM during FreezeSclkMclkDPM Function!");
      SMU7_STEP_WARN("smu7_set_power_state_tasks", kDone);
      return -EINVAL;
    }
  }
  // Memory levels are frozen for an overdrive change but not for a plain update, and not at all
  // while the display signal is ignored.
  if (!d->mclk_dpm_disabled && !d->mclk_ignore_signal && (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_MCLK)) {
    if (!smum_is_dpm_running(h))
      SMU7_STEP_WARN(kFn, unfreeze ? "Trying to Unfreeze MCLK DPM when DPM is disabled"
                                   : "Trying to freeze MCLK DPM when DPM is disabled");
    if (smu7_send(h, unfreeze ? u16(smc_msg_unfreeze_mclk_levels) : u16(smc_msg_freeze_mclk_levels))) {
      SMU7_STEP_WARN(kFn, unfreeze ? "Failed to unfreeze MCLK DPM during UnFreezeSclkMclkDPM Function!"
                                   : "Failed to freeze MCLK DPM during FreezeSclkMclkDPM Function!");
      SMU7_STEP_WARN("smu7_set_power_state_tasks", kDone);
      return -EINVAL;
    }
  }
  return 0;
}
int smu7_freeze_sclk_mclk_dpm(pp_hwmgr* h, smu7_hwmgr* d) { return freeze(h, d, false); }
int smu7_unfreeze_sclk_mclk_dpm(pp_hwmgr* h, smu7_hwmgr* d) { return freeze(h, d, true); }

// Rebuilds the SMC's level tables for the clocks marked as changed. If the graphics levels fail,
// the memory levels are not attempted.
int smu7_populate_and_upload_sclk_mclk_dpm_levels(pp_hwmgr* h, smu7_hwmgr* d) {
  const u32 u = d->need_update_dpm_table;
  if (!u) return 0;
  static const char* const kFn = "smu7_populate_and_upload_sclk_mclk_dpm_levels";
  // With overdrive on, the user's table is copied over the driver's levels, including a top entry
  // that the clock search may have just replaced.
  if (h->od_enabled) {
    if (u & DPMTABLE_OD_UPDATE_SCLK)
      for (u32 i = 0; i < d->dpm_table.sclk.count && i < SMU7_MAX_DPM_LEVELS; i++) {
        d->dpm_table.sclk.levels[i].value = d->odn_table.sclk_levels.entries[i].clock;
        d->dpm_table.sclk.levels[i].enabled = d->odn_table.sclk_levels.entries[i].enabled;
      }
    if (u & DPMTABLE_OD_UPDATE_MCLK)
      for (u32 i = 0; i < d->dpm_table.mclk.count && i < SMU7_MAX_DPM_LEVELS; i++) {
        d->dpm_table.mclk.levels[i].value = d->odn_table.mclk_levels.entries[i].clock;
        d->dpm_table.mclk.levels[i].enabled = d->odn_table.mclk_levels.entries[i].enabled;
      }
  }
  if (u & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_UPDATE_SCLK)) {
    if (const int r = smum_populate_all_graphic_levels(h)) {
      SMU7_STEP_WARN(kFn, "Failed to populate SCLK during PopulateNewDPMClocksStates Function!");
      SMU7_STEP_WARN("smu7_set_power_state_tasks", "Failed to populate and upload SCLK MCLK DPM levels!");
      return r;
    }
  }
  if (u & (DPMTABLE_OD_UPDATE_MCLK | DPMTABLE_UPDATE_MCLK)) {
    if (const int r = smum_populate_all_memory_levels(h)) {
      SMU7_STEP_WARN(kFn, "Failed to populate MCLK during PopulateNewDPMClocksStates Function!");
      SMU7_STEP_WARN("smu7_set_power_state_tasks", "Failed to populate and upload SCLK MCLK DPM levels!");
      return r;
    }
  }
  return 0;
}

// Marks the levels inside the range and returns them as a bit mask, bit i for level i. For 30000,
// 60000 and 90000 with the range 30000 to 60000 the mask is 3. Overdrive enables all levels,
// giving 7, unless low equals high: a range of exactly 60000 gives 2 either way.
u32 trim_single(smu7_single_dpm_table& t, u32 low, u32 high, bool od) {
  const bool force = low == high;
  u32 mask = 0;
  for (u32 i = 0; i < t.count && i < SMU7_MAX_DPM_LEVELS; i++) {
    t.levels[i].enabled = (od && !force) ? true : (t.levels[i].value >= low && t.levels[i].value <= high);
    if (t.levels[i].enabled) mask |= 1u << i;
  }
  return mask;
}

u32 enabled_mask(const smu7_single_dpm_table& t) {
  u32 mask = 0;
  for (u32 i = 0; i < t.count && i < SMU7_MAX_DPM_LEVELS; i++)
    if (t.levels[i].enabled) mask |= 1u << i;
  return mask;
}

int smu7_trim_dpm_states(pp_hwmgr* h, smu7_hwmgr* d, const smu7_power_state* s) {
  if (!s->performance_level_count) {
    SMU7_WARN("power state did not have any performance level");
    SMU7_STEP_WARN("smu7_set_power_state_tasks", "Failed to generate DPM level enabled mask!");
    return -EINVAL;
  }
  const smu7_performance_level& lo = s->performance_levels[0];
  // With a single level both ends of the range are the same, which trim_single treats as a forced
  // clock.
  const smu7_performance_level& hi = s->performance_levels[s->performance_level_count == 1 ? 0 : 1];
  d->dpm_level_enable_mask.sclk_dpm_enable_mask =
      trim_single(d->dpm_table.sclk, lo.engine_clock, hi.engine_clock, h->od_enabled);
  d->dpm_level_enable_mask.mclk_dpm_enable_mask =
      trim_single(d->dpm_table.mclk, lo.memory_clock, hi.memory_clock, h->od_enabled);
  // PCIe levels have no range to trim by, so the flags already in the table are used.
  d->dpm_level_enable_mask.pcie_dpm_enable_mask = enabled_mask(d->dpm_table.pcie_speed);
  return 0;
}

// AVFS follows the voltage and engine-clock overdrive changes.
void smu7_update_avfs(pp_hwmgr* h, smu7_hwmgr* d) {
  // A voltage change switches AVFS off and leaves it off, and takes precedence over a clock
  // change. A clock change alone switches it off and on again.
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_VDDC) {
    smu7_avfs_control(h, false);
  } else if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_SCLK) {
    smu7_avfs_control(h, false);
    smu7_avfs_control(h, true);
  } else {
    smu7_avfs_control(h, true);
  }
}

int smu7_notify_smc_display(pp_hwmgr* h, smu7_hwmgr* d) {
  if (d->mclk_ignore_signal) return smu7_send(h, smc_msg_no_display) ? -EINVAL : 0;
  return smu7_notify_has_display(h);
}

}  // namespace

int smu7_upload_dpm_level_enable_mask(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_clock_voltage_dependency_table* t = hwmgr->vddc_dependency_on_display_clock;
  const zeduve_pp_display_configuration* dc = hwmgr->display_config;
  u32 vddc = 0;
  // Without an active display, a display clock or a table the voltage request stays 0, and it is
  // sent all the same.
  if (t && t->count && dc && dc->num_display >= 1 && dc->display_clk) {
    u32 i = 0;
    if (t->count > 1) {
      // Finds the first entry, from the second on, whose clock reaches the display clock, else the
      // last. With 30000, 50000 and 70000 and a display clock of 60000 that is entry 2. Its
      // voltage is sent in quarters, so 800 becomes 3200.
      for (i = 1; i < t->count && t->entries[i].clk < dc->display_clk; i++) {
      }
      if (i == t->count) i = t->count - 1;
    }
    vddc = t->entries[i].v * 4;
  }
  smu7_send(hwmgr, smc_msg_vddc_request, vddc);
  // An empty mask is not sent, since it would name no level the SMC could run at.
  if (!d->sclk_dpm_disabled && d->dpm_level_enable_mask.sclk_dpm_enable_mask)
    smu7_send(hwmgr, smc_msg_sclk_dpm_enabled_mask, d->dpm_level_enable_mask.sclk_dpm_enable_mask);
  if (!d->mclk_dpm_disabled && d->dpm_level_enable_mask.mclk_dpm_enable_mask)
    smu7_send(hwmgr, smc_msg_mclk_dpm_enabled_mask, d->dpm_level_enable_mask.mclk_dpm_enable_mask);
  return 0;
}

// Runs the whole switch in a fixed order: find what changed, freeze, rebuild and upload, trim,
// unfreeze, then send the masks and the display notice. A failed step is recorded and the rest
// still run, so levels that were frozen get their unfreeze; the last error is returned.
int smu7_set_power_state_tasks(pp_hwmgr* hwmgr, const void* input) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  static const char* const kFn = "smu7_set_power_state_tasks";
  const auto* in = static_cast<const phm_set_power_state_input*>(input);
  const smu7_power_state* next = in ? cast_const_phw_smu7_power_state(in->pnew_state) : nullptr;
  if (!next) return -EINVAL;
  const smu7_power_state* cur = cast_const_phw_smu7_power_state(in->pcurrent_state);
  int result = 0;
  // Comes first because the steps below act on the flags it sets, and because the link speed
  // lookup needs the new engine clock to be in the table.
  smu7_find_dpm_states_clocks_in_dpm_table(hwmgr, d, next);
  if (phm_cap_enabled(hwmgr, phm_cap_pcie_performance_request)) {
    const u32 target = smu7_get_maximum_link_speed(hwmgr, next);
    // A speed forced by an earlier switch takes the place of the current state's. Without a usable
    // current state the current speed counts as 0.
    const u32 current =
        d->force_pcie_gen != 0xFFFF ? d->force_pcie_gen : (cur ? smu7_get_maximum_link_speed(hwmgr, cur) : 0);
    d->force_pcie_gen = 0xFFFF;
    d->pspp_notify_required = false;
    // When the speed rises, the link's present rate is recorded as the forced one. When it falls,
    // a notification is marked as due instead.
    if (target > current)
      d->force_pcie_gen = u16(link_rate(hwmgr));
    else if (target < current)
      d->pspp_notify_required = true;
  }
  if (int r = smu7_freeze_sclk_mclk_dpm(hwmgr, d)) result = r;
  if (int r = smu7_populate_and_upload_sclk_mclk_dpm_levels(hwmgr, d)) result = r;
  // A user-supplied table counts as a voltage change, which makes smu7_update_avfs turn AVFS off.
  if (hwmgr->user_pp_table) d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC;
  if (hwmgr->avfs_supported) smu7_update_avfs(hwmgr, d);
  // Works on the DPM tables after the overdrive clocks have been copied in, so the masks match the
  // levels just uploaded.
  if (int r = smu7_trim_dpm_states(hwmgr, d, next)) result = r;
  if (int r = smum_update_sclk_threshold(hwmgr)) {
    SMU7_STEP_WARN(kFn, "Failed to update SCLK threshold!");
    result = r;
  }
  if (int r = smu7_unfreeze_sclk_mclk_dpm(hwmgr, d)) result = r;
  // The clock flags are done with once the unfreeze has read them. The voltage flag is kept and
  // still holds in the next switch.
  d->need_update_dpm_table &= DPMTABLE_OD_UPDATE_VDDC;
  if (int r = smu7_upload_dpm_level_enable_mask(hwmgr)) {
    SMU7_STEP_WARN(kFn, "Failed to upload DPM level enabled mask!");
    result = r;
  }
  if (const int r = smu7_notify_smc_display(hwmgr, d)) {
    SMU7_STEP_WARN(kFn, "Failed to notify smc display settings!");
    result = r;
  }
  d->apply_optimized_settings = false;
  return result;
}

namespace {

int smu7_program_display_gap(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const zeduve_pp_display_configuration* dc = hwmgr->display_config;
  const u32 displays = dc ? dc->num_display : 0;
  // This two-bit field is 0 with a display connected and 3 without.
  smu7_wind_field(hwmgr, CGS_IND_REG__SMC, smu7_ixCG_DISPLAY_GAP_CNTL, 0, 2, displays ? 0 : 3);
  zeduve_device* adev = hwmgr->adev;
  const u32 ref_clock = adev && adev->asic_funcs && adev->asic_funcs->get_xclk ? adev->asic_funcs->get_xclk(adev) : 0;
  const u32 refresh = dc ? dc->vrefresh : 0;
  // In microseconds: 60 Hz gives 16666, which is also the value for an unknown refresh rate. With
  // a blank of 500 the time before it becomes 16666 - 200 - 500 = 15966.
  const u32 frame_time = refresh ? 1000000 / refresh : 16666;
  const u32 vblank = dc ? dc->min_vblank_time : 0;
  // A vertical blank longer than the frame leaves no time before it.
  const u32 pre_vbi = frame_time > 200 && vblank < frame_time - 200 ? frame_time - 200 - vblank : 0;
  // Twice the frame time in units of 100 microseconds, at least 280: 333 at 60 Hz, while 144 Hz
  // would give 138 and is raised to 280. smu7_check_smc_update_required_for_display_configuration
  // compares it with the last value sent.
  u32 x2 = frame_time * 2 / 100;
  d->frame_time_x2 = x2 < 280 ? 280 : x2;
  // Converts microseconds into reference clock ticks, with the clock in units of 10 kHz. A clock
  // of 2700 makes 27 ticks per microsecond, so 15966 becomes 431082.
  smu7_wind(hwmgr, CGS_IND_REG__SMC, smu7_ixCG_DISPLAY_GAP_CNTL2, pre_vbi * (ref_clock / 100));
  smu7_wind(hwmgr, CGS_IND_REG__SMC, smu7_soft_reg_address(hwmgr, smum_member_pre_vblank_gap), 0x64);
  // The rest of the frame, so the two periods add up to one frame time: 700 in the 60 Hz example.
  smu7_wind(hwmgr, CGS_IND_REG__SMC, smu7_soft_reg_address(hwmgr, smum_member_vblank_timeout), frame_time - pre_vbi);
  return 0;
}

}  // namespace

int smu7_display_configuration_changed_task(pp_hwmgr* hwmgr) { return smu7_program_display_gap(hwmgr); }

// Compares the display settings last taken into account with the present ones and reports whether
// the SMC has to be told. Without a display configuration there is nothing to compare, so the
// answer is no.
bool smu7_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const zeduve_pp_display_configuration* dc = hwmgr->display_config;
  if (!dc) return false;
  if (d->display_timing.num_existing_displays != dc->num_display) return true;
  if (d->display_timing.vrefresh != dc->vrefresh) return true;
  if (vi_latency_chip(hwmgr) && d->last_sent_vbi_timeout != d->frame_time_x2) return true;
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep)) {
    const u32 a = d->display_timing.min_clock_in_sr, b = dc->min_engine_clock_in_sr;
    // A change matters only if one of the two clocks reaches 2500: going from 1000 to 2000 is
    // ignored, going from 2000 to 3000 is not.
    if (a != b && (a >= 2500 || b >= 2500)) return true;
  }
  return false;
}

int smu7_notify_smc_display_config_after_ps_adjustment(pp_hwmgr*) { return 0; }

// Picks a watermark set for each pair of memory and engine clock and copies the result to the SMC
// as a 4 by 8 byte array, memory clocks as rows. Cells beyond the clocks present stay 0.
int smu7_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* input) {
  if (!vi_latency_chip(hwmgr)) return -EINVAL;
  const auto* ranges = static_cast<const dm_pp_wm_sets_with_clock_ranges*>(input);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  // With no set to fall back on there is nothing to store.
  if (!ranges || !ranges->num_wm_sets || !t || !t->vdd_dep_on_sclk || !t->vdd_dep_on_mclk) return -EINVAL;
  const u32 sets = ranges->num_wm_sets < 4 ? ranges->num_wm_sets : 4;
  u8 ids[4][8] = {};
  const u32 nm = t->vdd_dep_on_mclk->count < 4 ? t->vdd_dep_on_mclk->count : 4;
  const u32 ns = t->vdd_dep_on_sclk->count < 8 ? t->vdd_dep_on_sclk->count : 8;
  for (u32 i = 0; i < nm; i++) {
    const u32 mclk = t->vdd_dep_on_mclk->entries[i].clk;
    for (u32 j = 0; j < ns; j++) {
      const u32 sclk = t->vdd_dep_on_sclk->entries[j].clk;
      u32 k = 0;
      for (; k < sets; k++) {
        const dm_pp_clock_range_for_wm_set& w = ranges->wm_clk_ranges[k];
        // The ranges are in kHz and the tables in 10 kHz, hence the division. The lower bound
        // belongs to the range and the upper one does not, so a clock on the border of two
        // adjoining sets falls into the upper set alone.
        if (sclk >= w.wm_min_eng_clk_in_khz / 10 && sclk < w.wm_max_eng_clk_in_khz / 10 && mclk >= w.wm_min_mem_clk_in_khz / 10 &&
            mclk < w.wm_max_mem_clk_in_khz / 10)
          break;
      }
      if (k == sets) {
        SMU7_WARN("Clock is not in range of specified clock range for watermark from DAL!  Using highest water mark set.");
        // Cannot go below zero, because an empty list of sets was rejected at the start.
        k = sets - 1;
      }
      ids[i][j] = u8(ranges->wm_clk_ranges[k].wm_set_id);
    }
  }
  const auto* smu = static_cast<const smu7_smumgr*>(hwmgr->smu_backend);
  if (!smu) return -EINVAL;
  return smu7_copy_bytes_to_smc(hwmgr, smu->dpm_table_start + DPM_TABLE_WATERMARK_OFFSET, &ids[0][0], sizeof(ids),
                                SMC_RAM_END);
}

// Type 2 lists engine clocks and type 3 memory clocks, multiplied by 10 to give kHz. A missing
// table is reported as success with a count of 0.
int smu7_get_clock_by_type(pp_hwmgr* hwmgr, u32 type, zeduve_clock_list* clocks) {
  if (!clocks || (type != 2 && type != 3)) return -EINVAL;
  clocks->count = 0;
  if (const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr)) {
    const phm_ppt_v1_clock_voltage_table* dep = type == 2 ? t->vdd_dep_on_sclk : t->vdd_dep_on_mclk;
    if (!dep) return 0;
    const u32 n = dep->count < PP_MAX_CLOCK_LIST_LEVELS ? dep->count : PP_MAX_CLOCK_LIST_LEVELS;
    for (u32 i = 0; i < n; i++) clocks->clock[i] = dep->entries[i].clk * 10;
    clocks->count = n;
  } else if (hwmgr->pp_table_version == 0) {
    const phm_clock_voltage_dependency_table* dep =
        type == 2 ? hwmgr->vddc_dependency_on_sclk : hwmgr->vddc_dependency_on_mclk;
    if (!dep) return 0;
    const u32 n = dep->count < PP_MAX_CLOCK_LIST_LEVELS ? dep->count : PP_MAX_CLOCK_LIST_LEVELS;
    for (u32 i = 0; i < n; i++) clocks->clock[i] = dep->entries[i].clk * 10;
    clocks->count = n;
  }
  return 0;
}

// The clock is in units of 10 kHz, so the steps lie at 800 MHz and 250 MHz. Below the lower step
// the result is 0xFFFF, a latency meant to exceed what a display tolerates.
u32 smu7_get_mem_latency(pp_hwmgr* hwmgr, u32 clock) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (clock >= 80000) return d->mem_latency_low;
  if (clock >= 25000) return d->mem_latency_high;
  return 0xFFFF;
}

// Besides filling the caller's list, a memory clock query rebuilds mclk_latency_table, which
// smu7_apply_state_adjust_rules searches. That search therefore sees the entries of the latest
// such query, in the order of the dependency table.
int smu7_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* out) {
  if (!vi_latency_chip(hwmgr) || (type != 2 && type != 3) || !out) return -EINVAL;
  pp_clock_levels_with_latency* clocks = out;
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  clocks->num_levels = 0;
  if (!t) return 0;
  const phm_ppt_v1_clock_voltage_table* dep = type == 2 ? t->vdd_dep_on_sclk : t->vdd_dep_on_mclk;
  if (!dep) return 0;
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (type == 3) d->mclk_latency_table.count = 0;
  for (u32 i = 0; i < dep->count && clocks->num_levels < PP_MAX_CLOCK_LEVELS; i++) {
    const u32 c = dep->entries[i].clk;
    // Zero clocks are left out, so positions in the output can differ from those in the dependency
    // table.
    if (!c) continue;
    const u32 n = clocks->num_levels++;
    clocks->data[n].clocks_in_khz = c * 10;
    clocks->data[n].latency_in_us = type == 3 ? smu7_get_mem_latency(hwmgr, c) : 0;
    if (type == 3 && d->mclk_latency_table.count < SMU7_MAX_DPM_LEVELS) {
      smu7_mclk_latency_entry& e = d->mclk_latency_table.entries[d->mclk_latency_table.count++];
      e.frequency = c;
      e.latency = clocks->data[n].latency_in_us;
    }
  }
  return 0;
}

int smu7_get_max_high_clocks(pp_hwmgr* hwmgr, phm_simple_clock_info* clocks) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!clocks) return -EINVAL;
  const smu7_single_dpm_table &s = d->dpm_table.sclk, &m = d->dpm_table.mclk;
  auto top = [](const smu7_single_dpm_table& t) {
    // A count of 0 or 1, or one larger than the array, falls back to the first entry, which keeps
    // the index in bounds.
    return t.count >= 2 && t.count <= SMU7_MAX_DPM_LEVELS ? t.levels[t.count - 1].value : t.levels[0].value;
  };
  clocks->engine_max_clock = top(s);
  clocks->memory_max_clock = top(m);
  return 0;
}

int smu7_get_performance_level(pp_hwmgr*, const pp_hw_power_state* state, u32, u32 index,
                               phm_performance_level* level) {
  if (!state || !level) return -EINVAL;
  const smu7_power_state* ps = cast_const_phw_smu7_power_state(state);
  if (!ps || !ps->performance_level_count) return -EINVAL;
  // An index past the end means the last level. The subtraction cannot wrap because a state with
  // no levels has been rejected above.
  u32 i = index < u32(ps->performance_level_count - 1) ? index : u32(ps->performance_level_count - 1);
  if (i >= SMU7_MAX_HARDWARE_POWERLEVELS) i = SMU7_MAX_HARDWARE_POWERLEVELS - 1;
  level->coreClock = ps->performance_levels[i].engine_clock;
  level->memory_clock = ps->performance_levels[i].memory_clock;
  return 0;
}

namespace {
// Returns null for a missing request, a wrong magic number or a state without levels, so callers
// need just one test.
const smu7_power_state* requested(pp_hwmgr* h) {
  if (!h || !h->request_ps) return nullptr;
  const smu7_power_state* ps = cast_const_phw_smu7_power_state(&h->request_ps->hardware);
  return ps && ps->performance_level_count ? ps : nullptr;
}
// Needs a state with at least one level, or the subtraction wraps; requested() guarantees that for
// both callers.
u32 last_level(const smu7_power_state* ps) {
  const u32 n = ps->performance_level_count < SMU7_MAX_HARDWARE_POWERLEVELS ? ps->performance_level_count
                                                                           : SMU7_MAX_HARDWARE_POWERLEVELS;
  return n - 1;
}
}  // namespace

u32 smu7_dpm_get_sclk(pp_hwmgr* hwmgr, bool low) {
  const smu7_power_state* ps = requested(hwmgr);
  // The error travels in the unsigned return value, so it shows up as a very large clock that
  // callers must recognise.
  if (!ps) return u32(-EINVAL);
  return ps->performance_levels[low ? 0 : last_level(ps)].engine_clock;
}

u32 smu7_dpm_get_mclk(pp_hwmgr* hwmgr, bool low) {
  const smu7_power_state* ps = requested(hwmgr);
  if (!ps) return u32(-EINVAL);
  return ps->performance_levels[low ? 0 : last_level(ps)].memory_clock;
}

// Finds the largest power-of-two divider, up to 32, that still leaves the clock at or above the
// minimum, and returns its exponent. A clock of 30000 with the minimum of 2500 gives 3: divided by
// 16 it is 1875, too low, and divided by 8 it is 3750.
int smu7_get_sleep_divider_id_from_clock(u32 clock, u32 clock_insr) {
  const u32 min = clock_insr > 2500 ? clock_insr : 2500;
  if (clock < min) {
    SMU7_WARN("Engine clock can't satisfy stutter requirement!");
    return 0;
  }
  for (int i = 5; i >= 0; i--)
    if ((clock >> i) >= min) return i;
  return 0;
}

}  // namespace orv::pk

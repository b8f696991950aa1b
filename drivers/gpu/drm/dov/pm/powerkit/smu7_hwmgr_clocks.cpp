// The SMU 7 back end's user controls: forced performance and clock levels,
// the clock-level listings, percentage overdrive, the level-and-voltage
// overdrive editor, power profiles, sensors and the SMU log buffer.
#include <stdarg.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// An octal escape ends after three digits, so "\0014" is the byte 0x01 followed by the character
// '4', which is printk's prefix for a warning. The "\0016" strings further down carry the info
// level in the same way.
#define SMU7_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

// The size assumed for a listing buffer. emit stops at this limit.
inline constexpr u32 kPageSize = 4096;
// Selectors for the clock-level calls. The first three can be forced and listed; the OD ones can
// be listed and are ignored by smu7_force_clock_level.
inline constexpr u32 CLK_SCLK = 0, CLK_MCLK = 1, CLK_PCIE = 2, OD_SCLK = 8, OD_MCLK = 9, OD_RANGE = 11;
// Commands of the overdrive editor. The values in between, 2 and 3, are refused with -EINVAL.
inline constexpr u32 OD_EDIT_SCLK = 0, OD_EDIT_MCLK = 1, OD_RESTORE = 4, OD_COMMIT = 5;
// Both are row numbers of g_profiles as well as mode numbers, so the rows cannot be reordered
// without changing them.
inline constexpr u32 PROFILE_COMPUTE = 5, PROFILE_CUSTOM = 6;

// An empty mask gives -1, because __builtin_clz is undefined for 0. A mask of 0x0C gives 3.
int highest_bit(u32 mask) { return mask ? 31 - __builtin_clz(mask) : -1; }

// The result of the send is dropped and v starts at 0, so a reader of this value cannot tell a
// failed query from a true zero.
u32 query(pp_hwmgr* h, u16 msg) {
  u32 v = 0;
  (void)smum_send_msg_to_smc(h, msg, &v);
  return v;
}

// The profile rows; the custom one is rewritten by the user and kept.
smu7_profile_setting g_profiles[7] = {
    {0, 0, 0, 0, 0, 0, 0, 0},   {1, 0, 100, 30, 1, 0, 100, 10}, {1, 10, 0, 30, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 10, 16, 31}, {1, 0, 11, 50, 1, 0, 100, 10}, {1, 0, 5, 30, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Appends at *size and moves it on, so a listing is built from successive calls that share one
// counter. The attribute lets the compiler check the arguments against the format.
[[gnu::format(printf, 3, 4)]] void emit(char* buf, int* size, const char* fmt, ...) {
  // Keeps the unsigned subtraction below from wrapping when no room is left. vscnprintf returns
  // the characters really stored, without the terminator, so output that is too long is cut and
  // *size stays below the page size.
  if (*size >= int(kPageSize)) return;
  va_list ap;
  va_start(ap, fmt);
  *size += vscnprintf(buf + *size, kPageSize - u32(*size), fmt, ap);
  va_end(ap);
}

// The clock of record i of the SCLK dependency table (either version) and
// its count.
u32 sclk_dep_count(pp_hwmgr* h) {
  // A missing dependency table counts as empty. Callers rely on that to stay away from
  // sclk_dep_clock, which follows the table pointer without a check.
  if (const phm_ppt_v1_table_info* t = smu7_v1_tables(h)) return t->vdd_dep_on_sclk ? t->vdd_dep_on_sclk->count : 0;
  return h->vddc_dependency_on_sclk ? h->vddc_dependency_on_sclk->count : 0;
}
// Needs i below sclk_dep_count, which also guarantees that the table exists.
u32 sclk_dep_clock(pp_hwmgr* h, u32 i) {
  if (const phm_ppt_v1_table_info* t = smu7_v1_tables(h)) return t->vdd_dep_on_sclk->entries[i].clk;
  return h->vddc_dependency_on_sclk->entries[i].clk;
}

// Returns 0 for an empty table and for a count beyond the array. Callers that divide by the result
// test for 0 first.
u32 top_value(const smu7_single_dpm_table& t) {
  return t.count && t.count <= SMU7_MAX_DPM_LEVELS ? t.levels[t.count - 1].value : 0;
}

}  // namespace

// Finds the engine clock that goes with a reference memory clock by scaling with the ratio of the
// two default top clocks. With tops of 130000 and 200000 the ratio is 65 percent; a reference of
// 165000 then gives a target of 107250, and the highest dependency record not above that is
// chosen.
int smu7_get_profiling_clk(pp_hwmgr* hwmgr, u32 level, u32* sclk_mask, u32* mclk_mask, u32* pcie_mask) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const smu7_single_dpm_table& dm = d->default_dpm_table.mclk;
  const smu7_single_dpm_table& ds = d->default_dpm_table.sclk;
  // Must come before the indexing below: a count of 0 would wrap in count - 2, and one beyond the
  // array would read past it.
  if (!dm.count || dm.count > SMU7_MAX_DPM_LEVELS) return -EINVAL;
  u32 ref_mclk, percentage;
  // With one memory level there is no second-highest to refer to, so that level is used with a
  // fixed 70 percent.
  if (dm.count == 1) {
    *mclk_mask = 0;
    ref_mclk = dm.levels[0].value;
    percentage = 70;
  } else {
    *mclk_mask = dm.count - 2;
    // The reference is the second-highest memory level, so the profiling clocks sit below the
    // peak.
    ref_mclk = dm.levels[dm.count - 2].value;
    const u32 top_mclk = top_value(dm);
    // Integer division drops the fraction, so 65.9 percent counts as 65. A top memory clock of 0
    // gives 0 percent instead of a division by zero.
    percentage = top_mclk ? 100 * top_value(ds) / top_mclk : 0;
  }
  u32 target = u32(u64(percentage) * ref_mclk / 100);
  const u32 n = sclk_dep_count(hwmgr);
  int idx = -1;
  // Searches from the top, so the first match is the highest clock that fits, given ascending
  // records. The signed index lets the loop end below 0, and an empty table leaves idx at -1.
  for (int i = int(n) - 1; i >= 0; i--) {
    if (sclk_dep_clock(hwmgr, u32(i)) <= target) {
      idx = i;
      break;
    }
  }
  // Level 0 is used for the minimum engine clock profile, and also when even the lowest record
  // lies above the target. An empty table gives a target of 0.
  if (idx < 0 || level == PP_LEVEL_PROFILE_MIN_SCLK) {
    *sclk_mask = 0;
    target = n ? sclk_dep_clock(hwmgr, 0) : 0;
  } else {
    *sclk_mask = u32(idx);
    target = sclk_dep_clock(hwmgr, u32(idx));
  }
  // These overrides come after the target has been fixed and change the level indexes alone.
  // pstate_sclk and pstate_mclk therefore keep the reference clocks even for the peak profile.
  if (level == PP_LEVEL_PROFILE_PEAK) *sclk_mask = n ? n - 1 : 0;
  if (level == PP_LEVEL_PROFILE_MIN_MCLK) *mclk_mask = 0;
  if (level == PP_LEVEL_PROFILE_PEAK) *mclk_mask = dm.count - 1;
  *pcie_mask = d->dpm_table.pcie_speed.count ? d->dpm_table.pcie_speed.count - 1 : 0;
  // A nonzero pstate_sclk also tells smu7_force_dpm_level that the reference clocks are already
  // known.
  hwmgr->pstate_sclk = target;
  hwmgr->pstate_mclk = ref_mclk;
  return 0;
}

// Engine and memory clocks are restricted by sending the SMC a narrowed enable mask, while PCIe is
// held or released with separate force and unforce messages.
int smu7_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!mask) return -EINVAL;
  switch (type) {
    case CLK_SCLK:
      if (!d->sclk_dpm_disabled)
        smu7_send(hwmgr, smc_msg_sclk_dpm_enabled_mask, mask & d->dpm_level_enable_mask.sclk_dpm_enable_mask);
      break;
    case CLK_MCLK:
      if (!d->mclk_dpm_disabled)
        smu7_send(hwmgr, smc_msg_mclk_dpm_enabled_mask, mask & d->dpm_level_enable_mask.mclk_dpm_enable_mask);
      break;
    case CLK_PCIE: {
      const u32 t = mask & d->dpm_level_enable_mask.pcie_dpm_enable_mask;
      if (!d->pcie_dpm_disabled) {
        // The lowest and highest set bits differ when several levels are allowed, and the SMC is
        // then left to choose among them. A mask of 0x6 gives 1 and 2 and releases the link; 0x4
        // gives 2 twice and forces level 2.
        if (t && __builtin_ctz(t) != highest_bit(t))
          smu7_send(hwmgr, smc_msg_pcie_dpm_unforce_level);
        else
          smu7_send(hwmgr, smc_msg_pcie_dpm_force_level, u32(highest_bit(t)));
      }
      break;
    }
    default: break;
  }
  return 0;
}

// Turns a named performance level into SMC messages, then adjusts the fan if the peak profile is
// being entered or left. Reading hwmgr->dpm_level as the previous level, it does not store the new
// one; the caller must do that afterwards, or the fan change is missed.
int smu7_force_dpm_level(pp_hwmgr* hwmgr, u32 level) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  u32 sclk_mask = 0, mclk_mask = 0, pcie_mask = 0;
  // Fills in the reference clocks on first use. The three indexes are not used from here; the
  // profile levels compute them again below.
  if (!hwmgr->pstate_sclk) smu7_get_profiling_clk(hwmgr, level, &sclk_mask, &mclk_mask, &pcie_mask);
  const smu7_dpm_level_enable_mask& m = d->dpm_level_enable_mask;
  switch (level) {
    case PP_LEVEL_AUTO: {
      // Returning to automatic needs a running DPM. Nothing has been sent yet when this fails.
      if (!smum_is_dpm_running(hwmgr)) return -EINVAL;
      // A forced PCIe level is held by a message of its own and needs its own release, apart from
      // the masks uploaded next.
      if (!d->pcie_dpm_disabled) smu7_send(hwmgr, smc_msg_pcie_dpm_unforce_level);
      if (const int r = smu7_upload_dpm_level_enable_mask(hwmgr)) return r;
      break;
    }
    case PP_LEVEL_LOW:
      // The mask is tested first because an empty one has no lowest level to shift by.
      if (!d->sclk_dpm_disabled && m.sclk_dpm_enable_mask)
        smu7_send(hwmgr, smc_msg_sclk_dpm_enabled_mask,
                  1u << phm_get_lowest_enabled_level(hwmgr, m.sclk_dpm_enable_mask));
      if (!d->mclk_dpm_disabled && m.mclk_dpm_enable_mask)
        smu7_send(hwmgr, smc_msg_mclk_dpm_enabled_mask,
                  1u << phm_get_lowest_enabled_level(hwmgr, m.mclk_dpm_enable_mask));
      // PCIe takes the level index where the clocks take a one-bit mask: level 2 is sent as 2 here
      // and would be sent as 4 for a clock.
      if (!d->pcie_dpm_disabled && m.pcie_dpm_enable_mask)
        smu7_send(hwmgr, smc_msg_pcie_dpm_force_level, phm_get_lowest_enabled_level(hwmgr, m.pcie_dpm_enable_mask));
      break;
    case PP_LEVEL_HIGH: {
      if (!d->pcie_dpm_disabled && m.pcie_dpm_enable_mask) {
        const int h = highest_bit(m.pcie_dpm_enable_mask);
        // h is 0 when level 0 is the sole enabled level, and there is then no higher one to force.
        // It cannot be -1, since the mask was checked to be nonzero.
        if (h) smu7_send(hwmgr, smc_msg_pcie_dpm_force_level, u32(h));
      }
      if (!d->sclk_dpm_disabled && m.sclk_dpm_enable_mask) {
        const int h = highest_bit(m.sclk_dpm_enable_mask);
        if (h) smu7_send(hwmgr, smc_msg_sclk_dpm_enabled_mask, 1u << h);
      }
      if (!d->mclk_dpm_disabled && m.mclk_dpm_enable_mask) {
        const int h = highest_bit(m.mclk_dpm_enable_mask);
        if (h) smu7_send(hwmgr, smc_msg_mclk_dpm_enabled_mask, 1u << h);
      }
      break;
    }
    case PP_LEVEL_PROFILE_STANDARD:
    case PP_LEVEL_PROFILE_MIN_SCLK:
    case PP_LEVEL_PROFILE_MIN_MCLK:
    case PP_LEVEL_PROFILE_PEAK: {
      // A failure here leaves before any clock or fan message is sent.
      if (const int r = smu7_get_profiling_clk(hwmgr, level, &sclk_mask, &mclk_mask, &pcie_mask)) return r;
      // A level index from the tables beyond 31 names no mask bit.
      smu7_force_clock_level(hwmgr, CLK_SCLK, sclk_mask < 32 ? 1u << sclk_mask : 0);
      smu7_force_clock_level(hwmgr, CLK_MCLK, mclk_mask < 32 ? 1u << mclk_mask : 0);
      smu7_force_clock_level(hwmgr, CLK_PCIE, pcie_mask < 32 ? 1u << pcie_mask : 0);
      break;
    }
    default: break;
  }
  // Acts on the change into or out of the peak profile and not on a repeat, so asking for peak
  // twice does not set the fan again.
  if (level == PP_LEVEL_PROFILE_PEAK && hwmgr->dpm_level != PP_LEVEL_PROFILE_PEAK)
    smu7_fan_ctrl_set_fan_speed_pwm(hwmgr, 255);
  else if (level != PP_LEVEL_PROFILE_PEAK && hwmgr->dpm_level == PP_LEVEL_PROFILE_PEAK)
    smu7_fan_ctrl_reset_fan_speed_to_default(hwmgr);
  return 0;
}

int smu7_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!buf) return 0;
  int size = 0;
  switch (type) {
    case CLK_SCLK:
    case CLK_MCLK: {
      // The SMC's answer is compared directly with the level values, so both have to be in 10 kHz.
      const u32 now = query(hwmgr, type == CLK_SCLK ? u16(smc_msg_get_sclk_frequency) : u16(smc_msg_get_mclk_frequency));
      const smu7_single_dpm_table& t = type == CLK_SCLK ? d->dpm_table.sclk : d->dpm_table.mclk;
      const u32 n = t.count < SMU7_MAX_DPM_LEVELS ? t.count : SMU7_MAX_DPM_LEVELS;
      if (!n) return 0;
      u32 cur = 0;
      // Marks the first level that is not below the current clock. With levels 30000, 60000 and
      // 90000 and a current clock of 61000, cur becomes 2. A clock above the top level makes cur
      // equal to n, and no line gets the star.
      if (t.levels[0].value < now) {
        for (cur = 1; cur < n && t.levels[cur].value < now; cur++) {
        }
      }
      for (u32 i = 0; i < n; i++) emit(buf, &size, "%d: %uMhz %s\n", int(i), t.levels[i].value / 100, i == cur ? "*" : "");
      break;
    }
    case CLK_PCIE: {
      // The link's present speed code, matched exactly against the level values. When none is
      // equal, cur ends at n and no line is starred.
      const u32 gen = smu7_rind_field(hwmgr, CGS_IND_REG__PCIE, smu7_ixPCIE_LC_SPEED_CNTL, 13, 2);
      const smu7_single_dpm_table& t = d->dpm_table.pcie_speed;
      const u32 n = t.count < SMU7_MAX_DPM_LEVELS ? t.count : SMU7_MAX_DPM_LEVELS;
      if (!n) return 0;
      u32 cur = 0;
      while (cur < n && t.levels[cur].value != gen) cur++;
      for (u32 i = 0; i < n; i++) {
        const u32 v = t.levels[i].value;
        emit(buf, &size, "%d: %s %s\n", int(i),
             v == 0 ? "2.5GT/s, x8" : v == 1 ? "5.0GT/s, x16" : v == 2 ? "8.0GT/s, x16" : "", i == cur ? "*" : "");
      }
      break;
    }
    case OD_SCLK:
    case OD_MCLK: {
      // With overdrive off the listing is empty and the function returns 0, which is not an error.
      if (!hwmgr->od_enabled) break;
      const odn_clock_levels& l = type == OD_SCLK ? d->odn_table.sclk_levels : d->odn_table.mclk_levels;
      emit(buf, &size, "%s:\n", type == OD_SCLK ? "OD_SCLK" : "OD_MCLK");
      for (u32 i = 0; i < l.num_levels && i < SMU7_MAX_DPM_LEVELS; i++)
        emit(buf, &size, "%d: %10uMHz %10umV\n", int(i), l.entries[i].clock / 100, l.entries[i].vddc);
      break;
    }
    case OD_RANGE:
      if (!hwmgr->od_enabled) break;
      emit(buf, &size, "%s:\n", "OD_RANGE");
      // The range runs from the lowest default level to the manager's overdrive limit, the same
      // two bounds that the editor enforces.
      emit(buf, &size, "SCLK: %7uMHz %10uMHz\n", d->default_dpm_table.sclk.levels[0].value / 100,
           hwmgr->od_engine_clock_limit / 100);
      emit(buf, &size, "MCLK: %7uMHz %10uMHz\n", d->default_dpm_table.mclk.levels[0].value / 100,
           hwmgr->od_memory_clock_limit / 100);
      emit(buf, &size, "VDDC: %7umV %11umV\n", d->odn_table.min_vddc, d->odn_table.max_vddc);
      break;
    default: break;
  }
  return size;
}

namespace {

// ⌈(v − d) × 100 / d⌉ in signed arithmetic; a table without a top level
// (d = 0) has no overdrive.
int od_percentage(u32 def, u32 cur) {
  if (!def) return 0;
  // The numerator equals 100 × (cur − def) + def − 1, which rounds a raised clock up. For def
  // 100000 and cur 105500 it is 649999, and the division gives 6 for a true 5.5 percent; equal
  // clocks give 0.
  return int((static_cast<long long>(cur) * 100 - static_cast<long long>(def) * 99 - 1) / static_cast<long long>(def));
}

// Also returns null for a state with no performance levels, which is what allows last_level to
// subtract 1 from the count.
smu7_power_state* requested_state(pp_hwmgr* h) {
  if (!h->request_ps) return nullptr;
  smu7_power_state* ps = cast_phw_smu7_power_state(&h->request_ps->hardware);
  return ps && ps->performance_level_count ? ps : nullptr;
}

// Needs a count of at least 1. A count above the array's room selects the final slot.
smu7_performance_level& last_level(smu7_power_state* ps) {
  const u32 n = ps->performance_level_count < SMU7_MAX_HARDWARE_POWERLEVELS ? ps->performance_level_count
                                                                           : SMU7_MAX_HARDWARE_POWERLEVELS;
  return ps->performance_levels[n - 1];
}

}  // namespace

int smu7_get_sclk_od(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  return od_percentage(top_value(d->default_dpm_table.sclk), top_value(d->dpm_table.sclk));
}

int smu7_get_mclk_od(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  return od_percentage(top_value(d->default_dpm_table.mclk), top_value(d->dpm_table.mclk));
}

// Writes the raised clock into the requested power state and sends nothing, so smu7_get_sclk_od
// reports the change only after the live table has been updated.
int smu7_set_sclk_od(pp_hwmgr* hwmgr, u32 value) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  smu7_power_state* ps = requested_state(hwmgr);
  if (!ps) return -EINVAL;
  if (value > 20) value = 20;
  const u32 def = top_value(d->default_dpm_table.sclk);
  // Computed from the default clock and not the live one, so repeated calls do not add up. With a
  // default of 130000 and a value of 10 the result is 143000, however often it is set.
  last_level(ps).engine_clock = def + value * def / 100;
  return 0;
}

int smu7_set_mclk_od(pp_hwmgr* hwmgr, u32 value) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  smu7_power_state* ps = requested_state(hwmgr);
  if (!ps) return -EINVAL;
  if (value > 20) value = 20;
  const u32 def = top_value(d->default_dpm_table.mclk);
  // The same calculation for the memory clock; the other performance levels of the state stay as
  // they were.
  last_level(ps).memory_clock = def + value * def / 100;
  return 0;
}

// Edits change the overdrive tables alone, and a separate commit call makes them count. Triples
// are stored one at a time, so when a later one is refused, the earlier ones stay in place.
int smu7_odn_edit_dpm_table(pp_hwmgr* hwmgr, u32 type, long* input, u32 size) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!input) {
    SMU7_WARN("NULL user input for clock and voltage");
    return -EINVAL;
  }
  if (!hwmgr->od_enabled) {
    printk("\0016zeduve: Overdrive feature not enabled\n");
    return -EINVAL;
  }
  // Restore and commit use no numbers from `input`, yet the pointer must still be non-null because
  // it is checked first.
  if (type == OD_RESTORE) {
    smu7_odn_initial_default_setting(hwmgr);
    return 0;
  }
  if (type == OD_COMMIT) {
    smu7_check_dpm_table_updated(hwmgr);
    return 0;
  }
  if (type != OD_EDIT_SCLK && type != OD_EDIT_MCLK) return -EINVAL;
  const bool sclk = type == OD_EDIT_SCLK;
  odn_clock_levels& levels = sclk ? d->odn_table.sclk_levels : d->odn_table.mclk_levels;
  odn_vdd_dep_table& dep = sclk ? d->odn_table.vdd_dep_on_sclk : d->odn_table.vdd_dep_on_mclk;
  // The lower bound comes from the default table, so earlier edits cannot shift it.
  const u32 min_clk = sclk ? d->default_dpm_table.sclk.levels[0].value : d->default_dpm_table.mclk.levels[0].value;
  const u32 max_clk = sclk ? hwmgr->od_engine_clock_limit : hwmgr->od_memory_clock_limit;
  for (u32 i = 0; i < size; i += 3) {
    // Levels past the room of the overdrive tables are refused like those
    // past the level count.
    if (i + 3 > size || input[i] < 0 || u64(input[i]) >= levels.num_levels || u64(input[i]) >= SMU7_MAX_DPM_LEVELS) {
      printk("\0016zeduve: invalid clock voltage input \n");
      return 0;
    }
    const u32 idx = u32(input[i]);
    // MHz become 10 kHz units before the range check. The values stay signed, so a negative clock
    // or voltage fails the lower bound instead of turning into a huge unsigned number.
    const long clock = input[i + 1] * 100, vddc = input[i + 2];
    if (vddc < long(d->odn_table.min_vddc) || vddc > long(d->odn_table.max_vddc)) {
      printk("\0016zeduve: OD voltage is out of range [%d - %d] mV\n", int(d->odn_table.min_vddc),
             int(d->odn_table.max_vddc));
      return -EINVAL;
    }
    if (clock < long(min_clk) || clock > long(max_clk)) {
      if (sclk)
        printk("\0016zeduve: OD engine clock is out of range [%d - %d] MHz\n", int(min_clk / 100), int(max_clk / 100));
      else
        printk("\0016zeduve: OD memory clock is out of range [%d - %d] MHz\n", int(min_clk / 100), int(max_clk / 100));
      return -EINVAL;
    }
    // The clock list and the dependency table take the same values at the same index. Changing one
    // without the other would make the listing disagree with the voltages looked up by clock.
    levels.entries[idx].clock = u32(clock);
    levels.entries[idx].vddc = u32(vddc);
    dep.entries[idx].clk = u32(clock);
    dep.entries[idx].vddc = u16(vddc);
    dep.entries[idx].vddgfx = u16(vddc);
  }
  return 0;
}

int smu7_get_power_profile_mode(pp_hwmgr*, char* buf) {
  if (!buf) return -EINVAL;
  return int(reinterpret_cast<uintptr_t>(buf) & (kPageSize - 1));
}

// Hands a profile to the SMU manager and records it after it has been accepted, so a refused
// profile leaves current_profile_setting and power_profile_mode unchanged.
int smu7_set_power_profile_mode(pp_hwmgr* hwmgr, long* input, u32 size) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!input) return -EINVAL;
  const long mode = input[size];
  // Row 0 is not selectable, and the upper bound keeps mode inside g_profiles.
  if (mode < 1 || mode > long(PROFILE_CUSTOM)) return -EINVAL;
  if (mode == long(PROFILE_CUSTOM)) {
    // A custom request brings either all eight fields or none; with none, the row stored by an
    // earlier call is used again.
    if (size != 0 && size != 8) return -EINVAL;
    smu7_profile_setting& c = g_profiles[PROFILE_CUSTOM];
    if (size == 8) {
      // The casts keep the low bits without a range check, so 300 given for a u8 field is stored
      // as 44. The row is a file-level variable, so it outlives this call and is shared by all
      // devices.
      c = {u8(input[0]), u8(input[1]), u8(input[2]), u16(input[3]),
           u8(input[4]), u8(input[5]), u8(input[6]), u16(input[7])};
    } else if (!c.bupdate_sclk && !c.bupdate_mclk) {
      // A stored row with both flags clear would change nothing, which is also its state before a
      // user has filled it in.
      return -EINVAL;
    }
    // The update call gets a pointer it can write through, so it is given a copy to protect the
    // stored row.
    smu7_profile_setting tmp = c;
    if (smum_update_dpm_settings(hwmgr, &tmp)) return 0;
    d->current_profile_setting = c;
    hwmgr->power_profile_mode = PROFILE_CUSTOM;
    return 0;
  }
  // Selecting the active built-in mode again does nothing. The custom mode has returned earlier
  // and is always sent again, since its numbers may have changed.
  if (u32(mode) == hwmgr->power_profile_mode) return 0;
  smu7_profile_setting tmp = g_profiles[mode];
  if (smum_update_dpm_settings(hwmgr, &tmp)) return 0;
  smu7_profile_setting& cur = d->current_profile_setting;
  // Merges one half at a time. Row 2 has its memory flag clear, for example, so selecting it keeps
  // the memory settings of the profile before it.
  if (tmp.bupdate_sclk) {
    cur.bupdate_sclk = tmp.bupdate_sclk;
    cur.sclk_up_hyst = tmp.sclk_up_hyst;
    cur.sclk_down_hyst = tmp.sclk_down_hyst;
    cur.sclk_activity = tmp.sclk_activity;
  }
  if (tmp.bupdate_mclk) {
    cur.bupdate_mclk = tmp.bupdate_mclk;
    cur.mclk_up_hyst = tmp.mclk_up_hyst;
    cur.mclk_down_hyst = tmp.mclk_down_hyst;
    cur.mclk_activity = tmp.mclk_activity;
  }
  const u32 sclk_mask = d->dpm_level_enable_mask.sclk_dpm_enable_mask;
  if (mode == long(PROFILE_COMPUTE)) {
    const int h = highest_bit(sclk_mask);
    // Limits the engine clock to its two highest levels: a mask of 0xFF has h = 7 and gives 3 << 6
    // = 0xC0. With h at 0 or -1 the shift count would be negative, hence the test.
    if (h > 0) smu7_force_clock_level(hwmgr, 0, 3u << (h - 1));
  } else if (hwmgr->power_profile_mode == PROFILE_COMPUTE) {
    // Lifts the two-level limit when the compute profile is left, by allowing all enabled levels
    // again.
    smu7_force_clock_level(hwmgr, 0, sclk_mask);
  }
  // Has to come last, because the branch above still needs the previous mode.
  hwmgr->power_profile_mode = u32(mode);
  return 0;
}

namespace {

// Asks the SMC for the package power directly where the chip is not one of the four listed, and
// otherwise, or when the answer is 0, samples the power-management status log.
int smu7_get_gpu_power(pp_hwmgr* h, u32* value) {
  if (!value) return -EINVAL;
  const u32 chip = h->chip_id;
  if (chip != CHIP_ZUVADIV && chip != CHIP_VURURI && chip != CHIP_VIVUR && chip != CHIP_DUVA) {
    u32 v = 0;
    smum_send_msg_to_smc_with_parameter(h, smc_msg_get_curr_pkg_pwr, 0, &v);
    if (v) {
      *value = v;
      return 0;
    }
  }
  smu7_send(h, smc_msg_pm_status_log_start);
  // Cleared so that a nonzero value found in the loop comes from a sample of this run.
  smu7_wind(h, CGS_IND_REG__SMC, smu7_ixPM_STATUS_95, 0);
  u32 v = 0;
  // Sleeps 500 ms before each of at most ten samples, so a call can take about five seconds and
  // must run where sleeping is allowed. If all samples are 0, the result is 0 and still counts as
  // success.
  for (int i = 0; i < 10; i++) {
    msleep(500);
    smu7_send(h, smc_msg_pm_status_log_sample);
    v = smu7_rind(h, CGS_IND_REG__SMC, smu7_ixPM_STATUS_95);
    if (v) break;
  }
  *value = v;
  return 0;
}

}  // namespace

// Selects the reading by sensor number; a number that is not handled gives -EOPNOTSUPP and leaves
// `value` untouched.
int smu7_read_sensor(pp_hwmgr* hwmgr, int idx, void* value, int* size) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!size || *size < 4 || !value) return -EINVAL;
  u32* out = static_cast<u32*>(value);
  switch (idx) {
    case 0:
      *out = query(hwmgr, smc_msg_get_sclk_frequency);
      *size = 4;
      return 0;
    case 9:
      *out = query(hwmgr, smc_msg_get_mclk_frequency);
      *size = 4;
      return 0;
    case 7:
    case 8: {
      const u32 member = idx == 7 ? smum_member_average_graphics_activity : smum_member_average_memory_activity;
      const u32 a = smu7_rind(hwmgr, CGS_IND_REG__SMC, smu7_soft_reg_address(hwmgr, member));
      // The activity has eight fractional bits, and adding 128 rounds to the nearest percent:
      // 12928 is 50.5 and becomes 51. The sum is done in 64 bits so it cannot wrap, and the result
      // is capped at 100.
      const u32 v = u32((u64(a) + 128) / 256);
      *out = v < 100 ? v : 100;
      *size = 4;
      return 0;
    }
    case 10:
      *out = u32(smu7_thermal_get_temperature(hwmgr));
      *size = 4;
      return 0;
    case 13:
      *out = d->vce_power_gated ? 0 : 1;
      *size = 4;
      return 0;
    case 14:
      *out = d->uvd_power_gated ? 0 : 1;
      *size = 4;
      return 0;
    case 3: {
      // One status word carries the voltage codes in two separate bytes, and vr_config says which
      // to take. convert_to_vddc then turns the code into a voltage.
      const u32 status = smu7_rind(hwmgr, CGS_IND_REG__SMC, smu7_ixSMU_SVI2_STATUS);
      const u32 vid = ((d->vr_config >> 8) & 0xFF) == 2 ? (status >> 8) & 0xFF : status & 0xFF;
      *out = convert_to_vddc(u8(vid));
      return 0;
    }
    case 15: return smu7_get_gpu_power(hwmgr, out);
    default: return -EOPNOTSUPP;
  }
}

int smu7_notify_smu_buffer_address(pp_hwmgr* hwmgr, u32 virtual_addr_low, u32 virtual_addr_hi, u32 mc_addr_low,
                                   u32 mc_addr_hi, u32 size) {
  // Looks up the soft register's address on each write, because its place depends on the SMU
  // manager's layout, and writes through the SMC's indirect space.
  auto put = [hwmgr](u32 member, u32 v) {
    smu7_wind(hwmgr, CGS_IND_REG__SMC, smu7_soft_reg_address(hwmgr, member), v);
  };
  put(smum_member_dram_log_addr_h, mc_addr_hi);
  put(smum_member_dram_log_addr_l, mc_addr_low);
  put(smum_member_dram_log_phy_addr_h, virtual_addr_hi);
  put(smum_member_dram_log_phy_addr_l, virtual_addr_low);
  put(smum_member_dram_log_buff_size, size);
  return 0;
}

}  // namespace orv::pk

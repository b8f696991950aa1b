// Zeda20 OD8 overdrive (the GFXCLK range, the three points of the GFXCLK
// voltage curve and the UCLK maximum, within the video BIOS's limits,
// applied by the SMU through its overdrive table), the percentage
// overdrive of SCLK and MCLK, the OD printouts and the workload power
// profiles with their activity-monitor coefficients.
#include <stdarg.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr u32 kPageSize = 4096;
enum : u32 { OD_SCLK_KIND = 8, OD_MCLK_KIND = 9, OD_VDDC_CURVE_KIND = 10, OD_RANGE_KIND = 11 };
enum : u32 { EDIT_SCLK = 0, EDIT_MCLK = 1, EDIT_VDDC_CURVE = 3, EDIT_RESTORE = 4, EDIT_COMMIT = 5 };
enum : u32 {
  CAP_GFXCLK_LIMITS = 1u << 0, CAP_GFXCLK_CURVE = 1u << 1, CAP_UCLK_MAX = 1u << 2, CAP_POWER_LIMIT = 1u << 3,
  CAP_ACOUSTIC_LIMIT = 1u << 4, CAP_FAN_SPEED_MIN = 1u << 5, CAP_FAN_TARGET_TEMP = 1u << 6,
  CAP_OPERATING_TEMP = 1u << 7, CAP_MEMORY_TIMING = 1u << 8, CAP_FAN_ZERO_RPM = 1u << 9,
};
// The capability flag of each setting 0-13.
constexpr u32 kSettingFlag[14] = {CAP_GFXCLK_LIMITS,  CAP_GFXCLK_LIMITS,  CAP_GFXCLK_CURVE,   CAP_GFXCLK_CURVE,
                                  CAP_GFXCLK_CURVE,   CAP_GFXCLK_CURVE,   CAP_GFXCLK_CURVE,   CAP_GFXCLK_CURVE,
                                  CAP_UCLK_MAX,       CAP_POWER_LIMIT,    CAP_ACOUSTIC_LIMIT, CAP_FAN_SPEED_MIN,
                                  CAP_FAN_TARGET_TEMP, CAP_OPERATING_TEMP};
constexpr u32 kWorkloadCustom = 6;
constexpr u16 kAvfsGfxclkId = 85;

zeda20_hwmgr* be(pp_hwmgr* h) { return zeda20_backend(h); }
const zeda20_pptable_info* info_of(pp_hwmgr* h) { return static_cast<const zeda20_pptable_info*>(h->pptable_info); }
zeda20_od8_setting& setting(pp_hwmgr* h, u32 id) { return be(h)->od8_settings.od8_settings_array[id]; }
bool available(pp_hwmgr* h, u32 first, u32 last) {
  for (u32 i = first; i <= last; i++)
    if (!setting(h, i).setting_feature) return false;
  return true;
}

[[gnu::format(printf, 3, 4)]] void emit(char* buf, int* size, const char* fmt, ...) {
  if (*size >= int(kPageSize)) return;
  va_list args;
  va_start(args, fmt);
  *size += vscnprintf(buf + *size, kPageSize - u32(*size), fmt, args);
  va_end(args);
}

u32 top_value(const zeda12_dpm_table& t) {
  const u32 n = t.count < ZEDA12_MAX_DPM_LEVELS ? t.count : ZEDA12_MAX_DPM_LEVELS;
  return n ? t.levels[n - 1].value : 0;
}

int zeda20_od8_get_gfx_clock_base_voltage(pp_hwmgr* h, u32 freq, u32* mv) {
  u32 v = 0;
  const int ret = smum_send_msg_to_smc_with_parameter(h, ZEDA20_MSG_GetAVFSVoltageByDpm, u32(kAvfsGfxclkId) << 16 | freq, &v);
  if (ret) {
    PK_WARN("[GetBaseVoltage] failed to get GFXCLK AVFS voltage from SMU!");
    return ret;
  }
  *mv = v / 4;
  return 0;
}

int read_od_table(pp_hwmgr* h, u8* table) { return smum_smc_table_manager(h, table, ZEDA20_OVERDRIVE, true); }
int write_od_table(pp_hwmgr* h, u8* table) { return smum_smc_table_manager(h, table, ZEDA20_OVERDRIVE, false); }

}  // namespace

int zeda20_od8_initialize_default_settings(pp_hwmgr* h) {
  zeda20_hwmgr* d = be(h);
  const zeda20_pptable_info* info = info_of(h);
  // The parser keeps all ten capabilities and fourteen limits (entries the
  // table leaves out are 0); a manager without them offers no overdrive.
  u32 mn[ZEDA20_OD8_SETTING_MAX] = {}, mx[ZEDA20_OD8_SETTING_MAX] = {};
  bool cap[ZEDA20_OD8_FEATURE_MAX] = {};
  if (info && info->od_min_settings && info->od_max_settings && info->od_feature_capabilities) {
    memcpy(mn, info->od_min_settings, sizeof(mn));
    memcpy(mx, info->od_max_settings, sizeof(mx));
    for (u32 i = 0; i < ZEDA20_OD8_FEATURE_MAX; i++) cap[i] = info->od_feature_capabilities[i] != 0;
  }
  const u8* smc = d->smc_table;
  u32 caps = 0;
  if (d->features[ZEDA12_FEATURE_DPM_GFXCLK].enabled) {
    if (cap[0] && mx[1] && mn[0] && mx[1] >= mn[0]) caps |= CAP_GFXCLK_LIMITS;
    if (cap[1] && mn[3] >= get16(smc, ZEDA20_SMC_MIN_VOLTAGE_GFX) / 4 &&
        mx[7] <= get16(smc, ZEDA20_SMC_MAX_VOLTAGE_GFX) / 4 && mn[3] <= mx[7])
      caps |= CAP_GFXCLK_CURVE;
  }
  if (d->features[ZEDA12_FEATURE_DPM_UCLK].enabled) {
    // The UCLK level before the last (level 0 for a table of one level).
    const zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
    const u32 n = mem.count < ZEDA12_MAX_DPM_LEVELS ? mem.count : ZEDA12_MAX_DPM_LEVELS;
    mn[OD8_SETTING_UCLK_FMAX] = mem.levels[n >= 2 ? n - 2 : 0].value;
    if (cap[2] && mn[8] && mx[8] && mx[8] >= mn[8]) caps |= CAP_UCLK_MAX;
  }
  if (cap[3] && mn[9] >= 1 && mn[9] <= 100 && mx[9] >= 1 && mx[9] <= 100) caps |= CAP_POWER_LIMIT;
  const u32 fan_min_speed = get16(smc, ZEDA20_SMC_FAN_MIN_PWM) * get16(smc, ZEDA20_SMC_FAN_MAX_RPM) / 100;
  if (d->features[ZEDA12_FEATURE_FAN_CONTROL].enabled) {
    if (cap[4] && mn[10] && mx[10] && mx[10] >= mn[10]) caps |= CAP_ACOUSTIC_LIMIT;
    if (cap[5] && mn[11] >= fan_min_speed && mx[11] && mx[11] >= mn[11]) caps |= CAP_FAN_SPEED_MIN;
  }
  if (d->features[ZEDA20_FEATURE_THERMAL].enabled) {
    if (cap[6] && mn[12] && mx[12] && mx[12] >= mn[12]) caps |= CAP_FAN_TARGET_TEMP;
    if (cap[7] && mn[13] && mx[13] && mx[13] >= mn[13]) caps |= CAP_OPERATING_TEMP;
  }
  if (cap[8]) caps |= CAP_MEMORY_TIMING;
  if (cap[9] && smc[ZEDA20_SMC_FAN_ZERO_RPM_ENABLE]) caps |= CAP_FAN_ZERO_RPM;
  if (!caps) h->od_enabled = false;

  zeda20_od8_settings& s = d->od8_settings;
  memset(&s, 0, sizeof(s));
  s.overdrive8_capabilities = caps;
  for (u32 i = 0; i < 14; i++) s.od8_settings_array[i].setting_feature = caps & kSettingFlag[i];

  int ret = read_od_table(h, d->od_table);
  if (ret) {
    PK_WARN("Failed to export over drive table!");
    return ret;
  }
  u8* od = d->od_table;
  auto def = [&](u32 id) -> u32& { return s.od8_settings_array[id].default_value; };
  if (caps & CAP_GFXCLK_LIMITS) {
    def(OD8_SETTING_GFXCLK_FMIN) = get16(od, OD_GFXCLK_FMIN);
    def(OD8_SETTING_GFXCLK_FMAX) = get16(od, OD_GFXCLK_FMAX);
  }
  if (caps & CAP_GFXCLK_CURVE) {
    const u32 lo = get16(od, OD_GFXCLK_FMIN), hi = get16(od, OD_GFXCLK_FMAX);
    const u32 freq[3] = {lo, (lo + hi) / 2, hi};
    for (u32 p = 0; p < 3; p++) {
      put16(od, OD_FREQ1 + 4 * p, freq[p]);
      def(OD8_SETTING_GFXCLK_FREQ1 + 2 * p) = freq[p];
      u32 mv = 0;
      if (zeda20_od8_get_gfx_clock_base_voltage(h, freq[p], &mv)) {
        PK_WARN("[PhwZeda20_OD8_InitializeDefaultSettings] Failed to get Base clock voltage from SMU!");
        mv = 0;
      }
      def(OD8_SETTING_GFXCLK_VOLTAGE1 + 2 * p) = mv;
      put16(od, OD_VOLT1 + 4 * p, mv * 4);
    }
  }
  if (caps & CAP_UCLK_MAX) def(OD8_SETTING_UCLK_FMAX) = get16(od, OD_UCLK_FMAX);
  if (caps & CAP_POWER_LIMIT) def(OD8_SETTING_POWER_PERCENTAGE) = get16(od, OD_PERCENTAGE);
  if (caps & CAP_ACOUSTIC_LIMIT) def(OD8_SETTING_FAN_ACOUSTIC_LIMIT) = get16(od, OD_FAN_MAX_RPM);
  if (caps & CAP_FAN_SPEED_MIN) def(OD8_SETTING_FAN_MIN_SPEED) = fan_min_speed;
  if (caps & CAP_FAN_TARGET_TEMP) def(OD8_SETTING_FAN_TARGET_TEMP) = get16(od, OD_FAN_TARGET_TEMP);
  if (caps & CAP_OPERATING_TEMP) def(OD8_SETTING_OPERATING_TEMP_MAX) = get16(od, OD_MAX_OP_TEMP);

  for (u32 i = 0; i < 14; i++) {
    zeda20_od8_setting& e = s.od8_settings_array[i];
    if (e.setting_feature) {
      e.min_value = mn[i];
      e.max_value = mx[i];
      e.current_value = e.default_value;
    } else {
      e = {};
    }
  }
  ret = write_od_table(h, d->od_table);
  if (ret) PK_WARN("Failed to import over drive table!");
  return ret;
}

int zeda20_odn_edit_dpm_table(pp_hwmgr* h, u32 type, long* input, u32 size) {
  zeda20_hwmgr* d = be(h);
  u8* od = d->od_table;
  if (!input) {
    PK_WARN("NULL user input for clock and voltage");
    return -EINVAL;
  }
  switch (type) {
    case EDIT_SCLK:
    case EDIT_MCLK: {
      const bool sclk = type == EDIT_SCLK;
      if (sclk ? !available(h, 0, 1) : !available(h, 8, 8)) {
        printk_ratelimited(sclk ? "\0016zeduve: [powerkit] Sclk min/max frequency overdrive not supported\n"
                                : "\0016zeduve: [powerkit] Mclk max frequency overdrive not supported\n");
        return -EOPNOTSUPP;
      }
      const u32 lo = sclk ? setting(h, 0).min_value : setting(h, 8).min_value;
      const u32 hi = sclk ? setting(h, 1).max_value : setting(h, 8).max_value;
      for (u32 i = 0; i < size; i += 2) {
        if (i + 2 > size) {
          printk_ratelimited("\0016zeduve: [powerkit] invalid number of input parameters %d\n", int(size));
          return -EINVAL;
        }
        const long index = input[i], value = input[i + 1];
        if (sclk ? (index < 0 || index > 1) : index != 1) {
          printk_ratelimited("\0016zeduve: [powerkit] Invalid index %d\n", int(index));
          printk_ratelimited(sclk ? "\0016zeduve: [powerkit] Support min/max sclk frequency setting only which index by 0/1\n"
                                  : "\0016zeduve: [powerkit] Support max Mclk frequency setting only which index by 1\n");
          return -EINVAL;
        }
        if (value < long(lo) || value > long(hi)) {
          printk_ratelimited("\0016zeduve: [powerkit] clock freq %d is not within allowed range [%d - %d]\n", int(value),
                             int(lo), int(hi));
          return -EINVAL;
        }
        const u32 off = sclk ? (index == 0 ? OD_GFXCLK_FMIN : OD_GFXCLK_FMAX) : OD_UCLK_FMAX;
        if (get16(od, off) != u32(value)) (sclk ? d->od_gfxclk_changed : d->od_uclk_changed) = 1;
        put16(od, off, u32(value));
      }
      return 0;
    }
    case EDIT_VDDC_CURVE:
      if (!available(h, 2, 7)) {
        printk_ratelimited("\0016zeduve: [powerkit] Voltage curve calibrate not supported\n");
        return -EOPNOTSUPP;
      }
      for (u32 i = 0; i < size; i += 3) {
        if (i + 3 > size) {
          printk_ratelimited("\0016zeduve: [powerkit] invalid number of input parameters %d\n", int(size));
          return -EINVAL;
        }
        const long point = input[i], freq = input[i + 1], mv = input[i + 2];
        if (point < 0 || point > 2) {
          printk_ratelimited("\0016zeduve: [powerkit] Setting for point %d is not supported\n", int(point + 1));
          printk_ratelimited("\0016zeduve: [powerkit] Three supported points index by 0, 1, 2\n");
          return -EINVAL;
        }
        const zeda20_od8_setting& fs = setting(h, OD8_SETTING_GFXCLK_FREQ1 + 2 * u32(point));
        const zeda20_od8_setting& vs = setting(h, OD8_SETTING_GFXCLK_VOLTAGE1 + 2 * u32(point));
        if (freq < long(fs.min_value) || freq > long(fs.max_value)) {
          printk_ratelimited("\0016zeduve: [powerkit] clock freq %d is not within allowed range [%d - %d]\n", int(freq),
                             int(fs.min_value), int(fs.max_value));
          return -EINVAL;
        }
        if (mv < long(vs.min_value) || mv > long(vs.max_value)) {
          printk_ratelimited("\0016zeduve: [powerkit] clock voltage %d is not within allowed range [%d - %d]\n",
                             int(mv), int(vs.min_value), int(vs.max_value));
          return -EINVAL;
        }
        put16(od, OD_FREQ1 + 4 * u32(point), u32(freq));
        put16(od, OD_VOLT1 + 4 * u32(point), u32(mv) * 4);
      }
      return 0;
    case EDIT_RESTORE: {
      d->od_gfxclk_changed = d->od_uclk_changed = 0;
      const int ret = read_od_table(h, od);
      if (ret) PK_WARN("Failed to export overdrive table!");
      return ret;
    }
    case EDIT_COMMIT: {
      int ret = write_od_table(h, od);
      if (ret) {
        PK_WARN("Failed to import overdrive table!");
        return ret;
      }
      if (d->od_gfxclk_changed) {
        d->od_gfxclk_changed = 0;
        if ((ret = zeda20_setup_gfxclk_dpm_table(h))) return ret;
      }
      if (d->od_uclk_changed) {
        d->od_uclk_changed = 0;
        if ((ret = zeda20_setup_memclk_dpm_table(h))) return ret;
      }
      return 0;
    }
    default:
      return -EINVAL;
  }
}

namespace {

int od_percent(const zeda12_dpm_table& now, const zeda12_dpm_table& def) {
  const int d = int(top_value(def));
  if (!d) return 0;   // no default top level: no overdrive to report
  return ((int(top_value(now)) - d) * 100 + d - 1) / d;
}

int set_od(pp_hwmgr* h, u32 percent, bool sclk) {
  zeda20_hwmgr* d = be(h);
  const char* set_fail = sclk ? "[SetSclkOD] failed to set od gfxclk!" : "[SetMclkOD] failed to set od memclk!";
  u8 od[ZEDA20_OD_TABLE_BYTES];
  int ret = read_od_table(h, od);
  if (ret) {
    PK_WARN("Failed to export over drive table!");
    PK_WARN(set_fail);
    return ret;
  }
  const u32 table = sclk ? ZEDA12_DPM_GFXCLK : ZEDA12_DPM_UCLK;
  const u32 top = top_value(d->default_dpm_tables[table]);
  const u64 wanted = u64(top) + u64(percent) * top / 100;
  const zeda20_od8_setting& s = setting(h, sclk ? OD8_SETTING_GFXCLK_FMAX : OD8_SETTING_UCLK_FMAX);
  if (wanted < s.min_value || wanted > s.max_value) {
    PK_WARN(set_fail);
    return -EINVAL;
  }
  put16(od, sclk ? OD_GFXCLK_FMAX : OD_UCLK_FMAX, u32(wanted));
  ret = write_od_table(h, od);
  if (ret) {
    PK_WARN("Failed to import over drive table!");
    PK_WARN(set_fail);
    return ret;
  }
  ret = sclk ? zeda20_setup_gfxclk_dpm_table(h) : zeda20_setup_memclk_dpm_table(h);
  if (ret) PK_WARN(sclk ? "[SetSclkOD] failed to refresh gfxclk table!" : "[SetMclkOD] failed to refresh memclk table!");
  return ret;
}

}  // namespace

int zeda20_get_sclk_od(pp_hwmgr* h) {
  return od_percent(be(h)->dpm_tables[ZEDA12_DPM_GFXCLK], be(h)->default_dpm_tables[ZEDA12_DPM_GFXCLK]);
}
int zeda20_get_mclk_od(pp_hwmgr* h) {
  return od_percent(be(h)->dpm_tables[ZEDA12_DPM_UCLK], be(h)->default_dpm_tables[ZEDA12_DPM_UCLK]);
}
int zeda20_set_sclk_od(pp_hwmgr* h, u32 percent) { return set_od(h, percent, true); }
int zeda20_set_mclk_od(pp_hwmgr* h, u32 percent) { return set_od(h, percent, false); }

void zeda20_print_od_levels(pp_hwmgr* h, u32 type, char* buf, int* size) {
  const u8* od = be(h)->od_table;
  switch (type) {
    case OD_SCLK_KIND:
      if (!available(h, 0, 1)) return;
      emit(buf, size, "%s:\n", "OD_SCLK");
      emit(buf, size, "0: %10uMhz\n", get16(od, OD_GFXCLK_FMIN));
      emit(buf, size, "1: %10uMhz\n", get16(od, OD_GFXCLK_FMAX));
      return;
    case OD_MCLK_KIND:
      if (!available(h, 8, 8)) return;
      emit(buf, size, "%s:\n", "OD_MCLK");
      emit(buf, size, "1: %10uMhz\n", get16(od, OD_UCLK_FMAX));
      return;
    case OD_VDDC_CURVE_KIND:
      if (!available(h, 2, 7)) return;
      emit(buf, size, "%s:\n", "OD_VDDC_CURVE");
      for (u32 p = 0; p < 3; p++)
        emit(buf, size, "%u: %10uMhz %10dmV\n", p, get16(od, OD_FREQ1 + 4 * p), int(get16(od, OD_VOLT1 + 4 * p) / 4));
      return;
    case OD_RANGE_KIND: {
      const bool sclk = available(h, 0, 1), mclk = available(h, 8, 8), curve = available(h, 2, 7);
      if (!sclk && !mclk && !curve) return;
      emit(buf, size, "%s:\n", "OD_RANGE");
      if (sclk) emit(buf, size, "SCLK: %7uMhz %10uMhz\n", setting(h, 0).min_value, setting(h, 1).max_value);
      if (mclk) emit(buf, size, "MCLK: %7uMhz %10uMhz\n", setting(h, 8).min_value, setting(h, 8).max_value);
      if (curve)
        for (u32 p = 0; p < 3; p++) {
          const zeda20_od8_setting& f = setting(h, 2 + 2 * p);
          const zeda20_od8_setting& v = setting(h, 3 + 2 * p);
          emit(buf, size, "VDDC_CURVE_SCLK[%u]: %7uMhz %10uMhz\n", p, f.min_value, f.max_value);
          emit(buf, size, "VDDC_CURVE_VOLT[%u]: %7dmV %11dmV\n", p, int(v.min_value), int(v.max_value));
        }
      return;
    }
    default:
      return;
  }
}

int zeda20_get_power_profile_mode(pp_hwmgr* h, char* buf) {
  if (!buf) return -EINVAL;
  if (!h->smu_backend) return -EINVAL;
  u8 table[ZEDA20_ACTIVITY_MONITOR_BYTES];
  for (u16 w = 0; w <= kWorkloadCustom; w++) {
    const int ret = zeda20_get_activity_monitor_coeff(h, table, w);
    if (ret) {
      PK_WARN("[GetPowerProfile] Failed to get activity monitor!");
      return ret;
    }
  }
  return int(reinterpret_cast<uintptr_t>(buf) & (PAGE_SIZE - 1));
}

int zeda20_set_power_profile_mode(pp_hwmgr* h, long* input, u32 size) {
  zeda20_hwmgr* d = be(h);
  if (!input) return -EINVAL;
  const long mode = input[size];
  if (mode < 0 || mode > long(kWorkloadCustom)) {
    printk_ratelimited("\0013zeduve: [powerkit] Invalid power profile mode %d\n", int(mode));
    return -EINVAL;
  }
  if (mode < long(kWorkloadCustom)) {
    smum_send_msg_to_smc_with_parameter(h, ZEDA20_MSG_SetWorkloadMask, 1u << mode, nullptr);
    h->power_profile_mode = u32(mode);
    return 0;
  }
  if (size != 0 && size != 10) return -EINVAL;
  if (size == 0 && !d->custom_profile_set) return -EINVAL;
  if (!h->smu_backend) return -EINVAL;
  u8 table[ZEDA20_ACTIVITY_MONITOR_BYTES];
  int ret = zeda20_get_activity_monitor_coeff(h, table, kWorkloadCustom);
  if (ret) {
    PK_WARN("[SetPowerProfile] Failed to get activity monitor!");
    return ret;
  }
  if (size == 10) {
    if (input[0] < 0 || input[0] > 3) return -EINVAL;
    u8* b = table + 32 * input[0];
    b[2] = u8(input[1]);
    b[5] = u8(input[2]);
    b[3] = u8(input[3]);
    put16(b, 6, u32(input[4]));
    b[4] = u8(input[5]);
    put16(b, 8, u32(input[6]));
    put32(b, 20, u32(input[7]));
    put32(b, 24, u32(input[8]));
    put32(b, 28, u32(input[9]));
    ret = zeda20_set_activity_monitor_coeff(h, table, kWorkloadCustom);
    d->custom_profile_set = 1;
    if (ret) {
      PK_WARN("[SetPowerProfile] Failed to set activity monitor!");
      return ret;
    }
  }
  smum_send_msg_to_smc_with_parameter(h, ZEDA20_MSG_SetWorkloadMask, 1u << kWorkloadCustom, nullptr);
  h->power_profile_mode = kWorkloadCustom;
  return 0;
}

}  // namespace orv::pk

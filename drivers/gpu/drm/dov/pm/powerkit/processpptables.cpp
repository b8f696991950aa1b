// The version-0 VezerIvir table parser.  Every offset and count comes from
// the video BIOS, so every read is checked against the table's size: a
// table that points past its end is refused instead of read.
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"

#include "drivers/gpu/drm/dov/pm/powerkit/pptable_view.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

constexpr u8 pp_daded_table[PP_DADED_TABLE_SIZE] = {
#include "drivers/gpu/drm/dov/pm/powerkit/pp_daded_table.inc"
};

namespace {

#define PP_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

inline constexpr u32 VBIOS_TABLE_VEZERIVIR = 15, VBIOS_TABLE_FIRMWARE_INFO = 4;

// Header offsets.
enum : u32 {
  H_FORMAT_REV = 2, H_NUM_STATES = 5, H_STATE_ENTRY_SIZE = 6, H_CLOCK_INFO_SIZE = 7, H_NONCLOCK_SIZE = 8,
  H_STATE_ARRAY = 9, H_CLOCK_INFO_ARRAY = 11, H_NONCLOCK_ARRAY = 13, H_BACK_BIAS_TIME = 15, H_VOLTAGE_TIME = 17,
  H_SIZE = 19, H_PLATFORM_CAPS = 21, H_THERMAL_TYPE = 25, H_THERMAL_I2C_LINE = 26, H_THERMAL_I2C_ADDR = 27,
  H_FAN_PARAMS = 28, H_FAN_MIN_RPM = 29, H_FAN_MAX_RPM = 30, H_FAN_TABLE = 42, H_EXT_HEADER = 44,
  H_VDDC_SCLK = 54, H_VDDCI_MCLK = 56, H_VDDC_MCLK = 58, H_DC_LIMITS = 60, H_PHASE_SHED = 62, H_MVDD_MCLK = 64,
  H_TDP_LIMIT = 66, H_NEAR_TDP_LIMIT = 70, H_SQ_RAMPING = 74, H_CAC_LEAKAGE_TABLE = 78, H_CAC_LEAKAGE = 80,
  H_TDP_OD_LIMIT = 84, H_LOAD_LINE_SLOPE = 86,
};
// Extended-header offsets.
enum : u32 {
  X_SIZE = 0, X_MAX_SCLK = 2, X_MAX_MCLK = 6, X_VCE = 10, X_UVD = 12, X_SAMU = 14, X_PPM = 16, X_ACP = 18,
  X_POWER_TUNE = 20, X_VDDGFX_SCLK = 22,
};

// The table in use: the one stored, Daded's built-in one, or the video
// BIOS's.
const u8* get_vezerivir_table(pp_hwmgr* hwmgr) {
  if (hwmgr->pp_table_image) return hwmgr->pp_table_image;
  if (hwmgr->chip_id == CHIP_DADED) {
    hwmgr->pp_table_image = pp_daded_table;
    hwmgr->pp_table_image_size = PP_DADED_TABLE_SIZE;
    return hwmgr->pp_table_image;
  }
  u16 size = 0;
  u8 frev = 0, crev = 0;
  const u8* t = smu_atom_get_data_table(hwmgr->adev, VBIOS_TABLE_VEZERIVIR, &size, &frev, &crev);
  if (t) {
    hwmgr->pp_table_image = t;
    hwmgr->pp_table_image_size = size;
  }
  return t;
}

table_view view_of(pp_hwmgr* hwmgr) {
  const u8* t = get_vezerivir_table(hwmgr);
  return table_view{t, t ? hwmgr->pp_table_image_size : 0};
}

void set_caps_from_platform_bits(pp_hwmgr* hwmgr, u32 bits) {
  static constexpr u32 caps[] = {18, 1, 5, 10, 11, 24, 25, 28, 32, 33, 35, 36, 54, 59,
                                 60, 55, 66, 67, 110, 130, 131, 135, 136, 139, 141, 157, 142};
  for (u32 i = 0; i < sizeof(caps) / sizeof(caps[0]); i++) {
    if (bits & (1u << i))
      phm_cap_set(hwmgr, caps[i]);
    else
      phm_cap_unset(hwmgr, caps[i]);
  }
}

// The extended header's offset, 0 when the table has none.
u32 ext_header(table_view& t) { return t.w(H_SIZE) >= 46 ? t.w(H_EXT_HEADER) : 0; }

int init_thermal_controller(pp_hwmgr* hwmgr, table_view& t) {
  auto& tc = hwmgr->thermal_controller;
  tc.ucType = t.b(H_THERMAL_TYPE);
  tc.ucI2cLine = t.b(H_THERMAL_I2C_LINE);
  tc.ucI2cAddress = t.b(H_THERMAL_I2C_ADDR);
  const u8 fan = t.b(H_FAN_PARAMS);
  tc.no_fan = (fan >> 7) & 1;
  tc.fanInfo_ucTachometerPulsesPerRevolution = fan & 0xF;
  tc.fan_min_rpm = u32(t.b(H_FAN_MIN_RPM)) * 100;
  tc.fan_max_rpm = u32(t.b(H_FAN_MAX_RPM)) * 100;
  if (tc.ucType)
    phm_cap_set(hwmgr, phm_cap_thermal_controller);
  else
    phm_cap_unset(hwmgr, phm_cap_thermal_controller);
  if (t.w(H_SIZE) < 46) return t.bad ? -EINVAL : 0;
  const u32 off = t.w(H_FAN_TABLE);
  if (!off) {
    tc.use_hw_fan_control = 1;
    return t.bad ? -EINVAL : 0;
  }
  const u8 rev = t.b(off);
  if (rev == 0) return t.bad ? -EINVAL : 0;
  auto& fp = hwmgr->fan_control_parameters;
  fp.ucTHyst = t.b(off + 1);
  fp.usTMin = t.w(off + 2);
  fp.usTMed = t.w(off + 4);
  fp.usTHigh = t.w(off + 6);
  fp.usPWMMin = t.w(off + 8);
  fp.usPWMMed = t.w(off + 10);
  fp.usPWMHigh = t.w(off + 12);
  phm_cap_set(hwmgr, phm_cap_microcode_fan_control);
  fp.usTMax = 10900;
  fp.ulCycleDelay = 100000;
  if (rev >= 2) fp.usTMax = t.w(off + 14);
  const u16 device = hwmgr->adev && hwmgr->adev->pdev ? hwmgr->adev->pdev->device : 0;
  if (rev >= 3) {
    fp.ucFanControlMode = t.b(off + 16);
    fp.usDefaultMaxFanPWM = (rev == 3 && device == 0x67B1) ? 47 : t.w(off + 17);
    fp.usDefaultFanOutputSensitivity = 4836;
    fp.usFanOutputSensitivity = t.w(off + 19);
  }
  if (rev >= 6) {
    phm_cap_set(hwmgr, phm_cap_fan_speed_in_rpm);
    fp.usDefaultMaxFanRPM = t.w(off + 21);
  }
  if (rev >= 7 && ((device & ~0x10u) == 0x67A9 || device == 0x67A2)) {
    phm_cap_set(hwmgr, 149);
    for (u32 i = 0; i < 4; i++) fp.fan_rev7_values[i] = t.w(off + 23 + 2 * i);
  }
  return t.bad ? -EINVAL : 0;
}

int init_overdrive_limits(pp_hwmgr* hwmgr, table_view& t) {
  hwmgr->od_engine_clock_limit = 0;
  hwmgr->od_memory_clock_limit = 0;
  hwmgr->min_od_vddc = hwmgr->max_od_vddc = hwmgr->od_vddc_step = 0;
  u16 size = 0;
  u8 frev = 0, crev = 0;
  const u8* fw = smu_atom_get_data_table(hwmgr->adev, VBIOS_TABLE_FIRMWARE_INFO, &size, &frev, &crev);
  if (!fw) {
    PP_WARN("Missing firmware info!");
    return -EINVAL;
  }
  table_view f{fw, size};
  const u16 struct_size = f.w(0);
  if (frev == 1 && struct_size > 88) {
    hwmgr->od_engine_clock_limit = f.d(36);
    hwmgr->od_memory_clock_limit = f.d(40);
    hwmgr->min_od_vddc = hwmgr->max_od_vddc = f.w(46);
    hwmgr->od_vddc_step = 0;
  } else if (frev == 2 && struct_size > 91) {
    const u32 ext = ext_header(t);
    if (ext) {
      hwmgr->od_engine_clock_limit = t.d(ext + X_MAX_SCLK);
      hwmgr->od_memory_clock_limit = t.d(ext + X_MAX_MCLK);
    }
  }
  return f.bad || t.bad ? -EINVAL : 0;
}

int get_clock_voltage_dependency(table_view& t, u32 off, phm_clock_voltage_dependency_table** out) {
  const u32 n = t.b(off);
  if (t.bad || !t.fits(off + 1, n * 5)) return -EINVAL;
  auto* dep = alloc_table<phm_clock_voltage_dependency_table, phm_clock_voltage_dependency_record>(n);
  if (!dep) return -ENOMEM;
  dep->count = n;
  for (u32 i = 0; i < n; i++) {
    dep->entries[i].clk = t.c24(off + 1 + 5 * i);
    dep->entries[i].v = t.w(off + 1 + 5 * i + 3);
  }
  *out = dep;
  return 0;
}

int get_clock_array(const phm_clock_voltage_dependency_table* dep, phm_clock_value_array** out) {
  auto* a = alloc_table<phm_clock_value_array, u32>(dep->count);
  if (!a) return -ENOMEM;
  a->count = dep->count;
  for (u32 i = 0; i < dep->count; i++) a->values[i] = dep->entries[i].clk;
  *out = a;
  return 0;
}

// VCE: clock-info array {count, {EVCLK, ECCLK}}, limits {count, {voltage,
// clock-info index}}, then the state table.
int get_vce_table(table_view& t, u32 off, phm_vce_clock_voltage_dependency_table** out) {
  const u32 info = off + 1;
  const u32 ninfo = t.b(info);
  const u32 limits = info + 1 + 6 * ninfo;
  const u32 n = t.b(limits);
  if (t.bad || !t.fits(limits + 1, 3 * n)) return -EINVAL;
  for (u32 i = 0; i < n; i++)
    if (t.b(limits + 1 + 3 * i + 2) >= ninfo) return -EINVAL;
  auto* vce = alloc_table<phm_vce_clock_voltage_dependency_table, phm_vce_clock_voltage_dependency_record>(n);
  if (!vce) return -ENOMEM;
  vce->count = u8(n);
  for (u32 i = 0; i < n; i++) {
    const u32 e = info + 1 + 6 * t.b(limits + 1 + 3 * i + 2);
    vce->entries[i].v = t.w(limits + 1 + 3 * i);
    vce->entries[i].evclk = t.c24(e);
    vce->entries[i].ecclk = t.c24(e + 3);
  }
  *out = vce;
  return 0;
}

int get_uvd_table(table_view& t, u32 off, phm_uvd_clock_voltage_dependency_table** out) {
  const u32 info = off + 1;
  const u32 ninfo = t.b(info);
  const u32 limits = info + 1 + 6 * ninfo;
  const u32 n = t.b(limits);
  if (t.bad || !t.fits(limits + 1, 3 * n)) return -EINVAL;
  for (u32 i = 0; i < n; i++)
    if (t.b(limits + 1 + 3 * i + 2) >= ninfo) return -EINVAL;
  auto* uvd = alloc_table<phm_uvd_clock_voltage_dependency_table, phm_uvd_clock_voltage_dependency_record>(n);
  if (!uvd) return -ENOMEM;
  uvd->count = u8(n);
  for (u32 i = 0; i < n; i++) {
    const u32 e = info + 1 + 6 * t.b(limits + 1 + 3 * i + 2);
    uvd->entries[i].v = t.w(limits + 1 + 3 * i);
    uvd->entries[i].vclk = t.c24(e);
    uvd->entries[i].dclk = t.c24(e + 3);
  }
  *out = uvd;
  return 0;
}

// SAMU and ACP: {count, {voltage, clock}} behind the revision byte.
template <typename T, typename E, typename Fill>
int get_voltage_clock_table(table_view& t, u32 off, T** out, Fill fill) {
  const u32 n = t.b(off + 1);
  if (t.bad || !t.fits(off + 2, 5 * n)) return -EINVAL;
  T* tab = alloc_table<T, E>(n);
  if (!tab) return -ENOMEM;
  tab->count = decltype(tab->count)(n);
  for (u32 i = 0; i < n; i++) fill(tab->entries[i], t.c24(off + 2 + 5 * i + 2), t.w(off + 2 + 5 * i));
  *out = tab;
  return 0;
}

int get_cac_tdp_table(table_view& t, u32 off, phm_cac_tdp_limits** out) {
  const u8 rev = t.b(off);
  if (!t.fits(off, rev ? 19 : 15)) return -EINVAL;
  auto* tdp = static_cast<phm_cac_tdp_limits*>(kzalloc(sizeof(phm_cac_tdp_limits), GFP_KERNEL));
  if (!tdp) return -ENOMEM;
  tdp->tdp = t.w(off + 1);
  tdp->configurable_tdp = t.w(off + 3);
  tdp->tdc = t.w(off + 5);
  tdp->battery_power_limit = t.w(off + 7);
  tdp->small_power_limit = t.w(off + 9);
  tdp->low_cac_leakage = t.w(off + 11);
  tdp->high_cac_leakage = t.w(off + 13);
  if (rev == 0) {
    tdp->maximum_power_delivery_limit = 255;
  } else {
    tdp->maximum_power_delivery_limit = t.w(off + 15);
    tdp->default_target_operating_temp = t.w(off + 17);
  }
  *out = tdp;
  return 0;
}

int init_clock_voltage_dependency(pp_hwmgr* hwmgr, table_view& t) {
  hwmgr->vddc_dependency_on_sclk = hwmgr->vddci_dependency_on_mclk = hwmgr->vddc_dependency_on_mclk =
      hwmgr->mvdd_dependency_on_mclk = hwmgr->vdd_gfx_dependency_on_sclk = nullptr;
  hwmgr->valid_sclk_values = hwmgr->valid_mclk_values = nullptr;
  hwmgr->vce_clock_voltage_dependency_table = nullptr;
  hwmgr->uvd_clock_voltage_dependency_table = nullptr;
  hwmgr->samu_clock_voltage_dependency_table = nullptr;
  hwmgr->acp_clock_voltage_dependency_table = nullptr;
  hwmgr->dyn_cac_dtp_table = nullptr;
  const u32 ext = ext_header(t);
  int ret = 0;
  const u32 xsize = ext ? t.w(ext + X_SIZE) : 0;
  auto sub = [&](u32 field, u32 min_size) -> u32 { return ext && xsize >= min_size ? t.w(ext + field) : 0; };
  if (ext) {
    if (u32 o = sub(X_VCE, 12); !ret && o) ret = get_vce_table(t, ext + o, &hwmgr->vce_clock_voltage_dependency_table);
    if (u32 o = sub(X_UVD, 14); !ret && o) ret = get_uvd_table(t, ext + o, &hwmgr->uvd_clock_voltage_dependency_table);
    if (u32 o = sub(X_SAMU, 16); !ret && o)
      ret = get_voltage_clock_table<phm_samu_clock_voltage_dependency_table, phm_samu_clock_voltage_dependency_record>(
          t, ext + o, &hwmgr->samu_clock_voltage_dependency_table,
          [](phm_samu_clock_voltage_dependency_record& e, u32 clk, u16 v) {
            e.samclk = clk;
            e.v = v;
          });
    if (u32 o = sub(X_ACP, 20); !ret && o)
      ret = get_voltage_clock_table<phm_acp_clock_voltage_dependency_table, phm_acp_clock_voltage_dependency_record>(
          t, ext + o, &hwmgr->acp_clock_voltage_dependency_table,
          [](phm_acp_clock_voltage_dependency_record& e, u32 clk, u16 v) {
            e.acpclk = clk;
            e.v = v;
          });
    if (u32 o = sub(X_POWER_TUNE, 22); !ret && o) ret = get_cac_tdp_table(t, ext + o, &hwmgr->dyn_cac_dtp_table);
  }
  if (!ret && t.w(H_SIZE) >= 66) {
    if (u32 o = t.w(H_VDDC_SCLK); !ret && o) ret = get_clock_voltage_dependency(t, o, &hwmgr->vddc_dependency_on_sclk);
    if (u32 o = t.w(H_VDDCI_MCLK); !ret && o) ret = get_clock_voltage_dependency(t, o, &hwmgr->vddci_dependency_on_mclk);
    if (u32 o = t.w(H_VDDC_MCLK); !ret && o) ret = get_clock_voltage_dependency(t, o, &hwmgr->vddc_dependency_on_mclk);
    if (u32 o = t.w(H_DC_LIMITS); !ret && o) {
      if (!t.fits(o, 11)) {
        ret = -EINVAL;
      } else {
        hwmgr->max_clock_voltage_on_dc.sclk = t.c24(o + 1);
        hwmgr->max_clock_voltage_on_dc.mclk = t.c24(o + 4);
        hwmgr->max_clock_voltage_on_dc.vddc = t.w(o + 7);
        hwmgr->max_clock_voltage_on_dc.vddci = t.w(o + 9);
      }
    }
    if (!ret && hwmgr->vddc_dependency_on_mclk && hwmgr->vddc_dependency_on_mclk->count)
      ret = get_clock_array(hwmgr->vddc_dependency_on_mclk, &hwmgr->valid_mclk_values);
    if (!ret && hwmgr->vddc_dependency_on_sclk && hwmgr->vddc_dependency_on_sclk->count)
      ret = get_clock_array(hwmgr->vddc_dependency_on_sclk, &hwmgr->valid_sclk_values);
    if (u32 o = t.w(H_MVDD_MCLK); !ret && o) ret = get_clock_voltage_dependency(t, o, &hwmgr->mvdd_dependency_on_mclk);
  }
  if (u32 o = sub(X_VDDGFX_SCLK, 24); !ret && o)
    ret = get_clock_voltage_dependency(t, ext + o, &hwmgr->vdd_gfx_dependency_on_sclk);
  if (!ret && t.bad) ret = -EINVAL;
  if (ret) PP_WARN("init_clock_voltage_dependency failed");
  return ret;
}

int get_cac_leakage_table(pp_hwmgr* hwmgr, table_view& t, u32 off) {
  const u32 n = t.b(off);
  if (t.bad || !t.fits(off + 1, 6 * n)) return -EINVAL;
  auto* cac = alloc_table<phm_cac_leakage_table, phm_cac_leakage_record>(n);
  if (!cac) return -ENOMEM;
  cac->count = n;
  const bool evv = phm_cap_enabled(hwmgr, phm_cap_evv);
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 1 + 6 * i;
    if (evv) {
      cac->entries[i].vddc1 = t.w(e);
      cac->entries[i].vddc2 = t.w(e + 2);
      cac->entries[i].vddc3 = t.w(e + 4);
    } else {
      cac->entries[i].vddc = t.w(e);
      cac->entries[i].leakage = t.d(e + 2);
    }
  }
  hwmgr->cac_leakage_table = cac;
  return 0;
}

int get_ppm_table(pp_hwmgr* hwmgr, table_view& t, u32 off) {
  if (!t.fits(off, 36)) return -EINVAL;
  auto* ppm = static_cast<phm_ppm_parameters*>(kzalloc(sizeof(phm_ppm_parameters), GFP_KERNEL));
  if (!ppm) return -ENOMEM;
  ppm->ppm_design = t.b(off + 1);
  ppm->cpu_core_number = t.w(off + 2);
  ppm->platform_tdp = t.d(off + 4);
  ppm->small_ac_platform_tdp = t.d(off + 8);
  ppm->platform_tdc = t.d(off + 12);
  ppm->small_ac_platform_tdc = t.d(off + 16);
  ppm->apu_tdp = t.d(off + 20);
  ppm->dgpu_tdp = t.d(off + 24);
  ppm->dgpu_ulv_power = t.d(off + 28);
  ppm->tj_max = t.d(off + 32);
  hwmgr->ppm_parameter_table = ppm;
  phm_cap_set(hwmgr, phm_cap_platform_power_management);
  return 0;
}

int init_dpm2_parameters(pp_hwmgr* hwmgr, table_view& t) {
  hwmgr->cac_leakage_table = nullptr;
  hwmgr->ppm_parameter_table = nullptr;
  if (t.w(H_SIZE) < 88) return 0;
  hwmgr->tdp_limit = t.d(H_TDP_LIMIT);
  hwmgr->near_tdp_limit = hwmgr->near_tdp_limit_adjusted = t.d(H_NEAR_TDP_LIMIT);
  hwmgr->tdp_od_limit = t.w(H_TDP_OD_LIMIT);
  if (hwmgr->tdp_od_limit) phm_cap_set(hwmgr, phm_cap_power_control);
  hwmgr->sq_ramping_threshold = t.d(H_SQ_RAMPING);
  hwmgr->cac_leakage = t.d(H_CAC_LEAKAGE);
  hwmgr->tdp_adjustment = 0;
  hwmgr->vid_min_limit = 0;
  hwmgr->vid_max_limit = 1500000;
  hwmgr->vid_step = 6250;
  hwmgr->vid_adjustment = 0;
  hwmgr->vid_adjustment_polarity = false;
  int ret = 0;
  if (u32 o = t.w(H_CAC_LEAKAGE_TABLE)) ret = get_cac_leakage_table(hwmgr, t, o);
  hwmgr->load_line_slope = t.w(H_LOAD_LINE_SLOPE);
  const u32 ext = ext_header(t);
  if (!ret && ext && t.w(ext + X_SIZE) >= 18)
    if (u32 o = t.w(ext + X_PPM)) ret = get_ppm_table(hwmgr, t, ext + o);
  if (!ret && t.bad) ret = -EINVAL;
  if (ret) PP_WARN("init_dpm2_parameters failed");
  return ret;
}

int init_phase_shedding_table(pp_hwmgr* hwmgr, table_view& t) {
  hwmgr->vddc_phase_shed_limits_table = nullptr;
  if (t.w(H_SIZE) < 66) return 0;
  const u32 off = t.w(H_PHASE_SHED);
  if (!off) return t.bad ? -EINVAL : 0;
  const u32 n = t.b(off);
  int ret = (t.bad || !t.fits(off + 1, 8 * n)) ? -EINVAL : 0;
  if (!ret) {
    auto* ps = alloc_table<phm_phase_shedding_limits_table, phm_phase_shedding_limits_record>(n);
    if (!ps) {
      ret = -ENOMEM;
    } else {
      ps->count = n;
      for (u32 i = 0; i < n; i++) {
        const u32 e = off + 1 + 8 * i;
        ps->entries[i].voltage = t.w(e);
        ps->entries[i].sclk = t.c24(e + 2);
        ps->entries[i].mclk = t.c24(e + 5);
      }
      hwmgr->vddc_phase_shed_limits_table = ps;
    }
  }
  if (ret) PP_WARN("init_phase_shedding_table failed");
  return ret;
}

// Where a state's entries lie: its non-clock entry and entry size, the
// clock-info entries of its levels.
struct state_layout {
  u32 nonclock, nonclock_size;
  u32 levels;
  u32 clock_index_at;   // offset of the first clock-info index
  u32 clock_array, clock_size, clock_count;   // count 0: not bounded by a count
};

int locate_state(table_view& t, unsigned long index, state_layout* l) {
  const u8 frev = t.b(H_FORMAT_REV);
  const u32 states = t.w(H_STATE_ARRAY);
  const u32 nonclocks = t.w(H_NONCLOCK_ARRAY);
  const u32 clocks = t.w(H_CLOCK_INFO_ARRAY);
  if (frev <= 5) {
    const u32 entry_size = t.b(H_STATE_ENTRY_SIZE);
    if (entry_size == 0) return -EINVAL;
    const u32 e = states + u32(index) * entry_size;
    if (!t.fits(e, entry_size)) return -EINVAL;
    l->nonclock_size = t.b(H_NONCLOCK_SIZE);
    l->nonclock = nonclocks + t.b(e) * l->nonclock_size;
    l->levels = entry_size - 1;
    l->clock_index_at = e + 1;
    l->clock_array = clocks;
    l->clock_size = t.b(H_CLOCK_INFO_SIZE);
    l->clock_count = 0;
  } else {
    u32 e = states + 1;
    for (unsigned long i = 0; i < index && !t.bad; i++) e += 2 + t.b(e);
    const u32 n = t.b(e);
    if (t.bad || !t.fits(e, 2 + n)) return -EINVAL;
    const u32 nc_count = t.b(nonclocks), nc_size = t.b(nonclocks + 1);
    const u32 nc_index = t.b(e + 1);
    if (nc_index >= nc_count) return -EINVAL;
    l->nonclock = nonclocks + 2 + nc_index * nc_size;
    l->nonclock_size = nc_size;
    l->levels = n;
    l->clock_index_at = e + 2;
    l->clock_array = clocks + 2;
    l->clock_size = t.b(clocks + 1);
    l->clock_count = t.b(clocks);
  }
  // Decoding reads 11 bytes of a non-clock entry, 19 when it carries UVD clocks.
  const u32 nc_read = l->nonclock_size > 12 ? 19 : 11;
  if (t.bad || !t.fits(l->nonclock, nc_read < l->nonclock_size ? l->nonclock_size : nc_read)) return -EINVAL;
  return 0;
}

void decode_nonclock(table_view& t, u32 e, u32 size, pp_power_state* ps) {
  const u16 cls = t.w(e);
  const u16 cls2 = t.w(e + 9);
  ps->ui_label = cls & 7;
  static constexpr struct {
    u16 bit;
    u32 flag;
  } map[] = {{3, 0x1},    {4, 0x2},     {5, 0x4},     {6, 0x8},     {7, 0x10},    {8, 0x80},
             {9, 0x100},  {10, 0x200},  {12, 0x800},  {13, 0x1000}, {14, 0x2000}, {15, 0x4000}};
  u32 flags = 0;
  for (const auto& m : map)
    if (cls & (1u << m.bit)) flags |= m.flag;
  if (cls2 & 0x1) flags |= 0x40000;
  if (cls2 & 0x2) flags |= 0x80000;
  if (cls2 & 0x4) flags |= 0x100000;
  ps->class_flags = flags;
  ps->temp_min = u32(t.b(e + 2)) * 1000;
  ps->temp_max = u32(t.b(e + 3)) * 1000;
  const u32 caps = t.d(e + 4);
  ps->one_display_only = caps & 0x1;
  const u32 rrr = (caps >> 8) & 0xF;
  ps->refresh_rate_hz = rrr == 1 ? 50 : 0;
  ps->refresh_limited = ps->refresh_rate_hz != 0;
  ps->no_load_balancing = caps & (1u << 12);
  ps->timestamp_sleep = caps & (1u << 13);
  ps->no_dc_use = caps & (1u << 14);
  ps->adaptive_brightness = caps & (1u << 15);
  ps->mem_dll_off = caps & (1u << 16);
  ps->mem_arbiter = u8((caps >> 17) & 3);
  ps->power_need = t.b(e + 8);
  if (size > 12) {
    ps->uvd_vclk = t.d(e + 11);
    ps->uvd_dclk = t.d(e + 15);
  } else {
    ps->uvd_vclk = ps->uvd_dclk = 0;
  }
}

}  // namespace

int pp_tables_initialize(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  if (hwmgr->chip_id == CHIP_DADED) return 0;
  table_view t = view_of(hwmgr);
  // Neither a stored nor a video-BIOS table: nothing to describe the board.
  if (!t.p) {
    PP_WARN("Missing VezerIvir Table!");
    return -EINVAL;
  }
  hwmgr->pp_table_upload_pending = true;
  set_caps_from_platform_bits(hwmgr, t.d(H_PLATFORM_CAPS));
  int ret = init_thermal_controller(hwmgr, t);
  if (ret) {
    PP_WARN("VezerIvir table is truncated");
    return ret;
  }
  ret = init_overdrive_limits(hwmgr, t);
  if (ret) {
    PP_WARN("init_overdrive_limits failed");
    return ret;
  }
  ret = init_clock_voltage_dependency(hwmgr, t);
  if (ret) return ret;
  ret = init_dpm2_parameters(hwmgr, t);
  if (ret) return ret;
  return init_phase_shedding_table(hwmgr, t);
}

int pp_tables_uninitialize(pp_hwmgr* hwmgr) {
  if (!hwmgr || hwmgr->chip_id == CHIP_DADED) return 0;
  free_table(hwmgr->vddc_dependency_on_sclk);
  free_table(hwmgr->vddci_dependency_on_mclk);
  free_table(hwmgr->vddc_dependency_on_mclk);
  free_table(hwmgr->mvdd_dependency_on_mclk);
  free_table(hwmgr->valid_mclk_values);
  free_table(hwmgr->valid_sclk_values);
  free_table(hwmgr->cac_leakage_table);
  free_table(hwmgr->vddc_phase_shed_limits_table);
  free_table(hwmgr->vce_clock_voltage_dependency_table);
  free_table(hwmgr->uvd_clock_voltage_dependency_table);
  free_table(hwmgr->acp_clock_voltage_dependency_table);
  free_table(hwmgr->samu_clock_voltage_dependency_table);
  free_table(hwmgr->ppm_parameter_table);
  free_table(hwmgr->dyn_cac_dtp_table);
  free_table(hwmgr->vdd_gfx_dependency_on_sclk);
  return 0;
}

namespace {
// The VCE state table: behind the VCE table's clock-info array and limits.
bool vce_state_table(table_view& t, u32* info, u32* states) {
  const u32 ext = ext_header(t);
  if (!ext || t.w(ext + X_SIZE) < 12) return false;
  const u32 o = t.w(ext + X_VCE);
  if (!o || t.bad) return false;
  *info = ext + o + 1;
  const u32 limits = *info + 1 + 6 * t.b(*info);
  *states = limits + 1 + 3 * t.b(limits);
  return !t.bad && t.fits(*states, 1);
}
}  // namespace

int pp_tables_get_vce_state_count(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->pp_table_image) return 0;
  table_view t{hwmgr->pp_table_image, hwmgr->pp_table_image_size};
  u32 info = 0, states = 0;
  if (!vce_state_table(t, &info, &states)) return 0;
  return t.b(states);
}

int pp_tables_get_vce_state_entry(pp_hwmgr* hwmgr, unsigned long index, pp_vce_state* vce_state,
                                  void** clock_info, u32* flag) {
  if (!hwmgr || !vce_state) return -EINVAL;
  table_view t = view_of(hwmgr);
  u32 info = 0, states = 0;
  if (!vce_state_table(t, &info, &states) || index >= t.b(states)) return -EINVAL;
  const u32 e = states + 1 + 2 * u32(index);
  const u8 vce_index = t.b(e), second = t.b(e + 1);
  if (t.bad || vce_index >= t.b(info)) return -EINVAL;
  vce_state->evclk = t.c24(info + 1 + 6 * vce_index);
  vce_state->ecclk = t.c24(info + 1 + 6 * vce_index + 3);
  if (flag) *flag = second >> 6;
  if (clock_info) {
    const u32 clocks = t.w(H_CLOCK_INFO_ARRAY);
    const u32 ci = second & 0x3F;
    if (ci >= t.b(clocks) || !t.fits(clocks + 2 + ci * t.b(clocks + 1), t.b(clocks + 1))) return -EINVAL;
    *clock_info = const_cast<u8*>(t.p + clocks + 2 + ci * t.b(clocks + 1));
  }
  return t.bad ? -EINVAL : int(index);
}

int pp_tables_get_num_of_entries(pp_hwmgr* hwmgr, unsigned long* num_of_entries) {
  if (!hwmgr || !num_of_entries) return -1;
  table_view t = view_of(hwmgr);
  if (!t.p) return -1;
  *num_of_entries = t.b(H_FORMAT_REV) <= 5 ? t.b(H_NUM_STATES) : t.b(t.w(H_STATE_ARRAY));
  if (t.bad) {
    *num_of_entries = 0;
    return -1;
  }
  return 0;
}

int pp_tables_get_entry(pp_hwmgr* hwmgr, unsigned long entry_index, pp_power_state* ps,
                        pp_clock_info_callback func) {
  if (!hwmgr || !ps) return -1;
  ps->table_index = u32(entry_index);
  unsigned long count = 0;
  if (pp_tables_get_num_of_entries(hwmgr, &count) || entry_index >= count) return -1;
  table_view t = view_of(hwmgr);
  state_layout l{};
  if (locate_state(t, entry_index, &l)) return -1;
  decode_nonclock(t, l.nonclock, l.nonclock_size, ps);
  int result = 0;
  for (u32 i = 0; i < l.levels; i++) {
    const u32 ci = t.b(l.clock_index_at + i);
    const u32 e = l.clock_array + ci * l.clock_size;
    // A level whose clock entry lies outside the table has no clocks to give.
    if ((l.clock_count && ci >= l.clock_count) || !t.fits(e, l.clock_size ? l.clock_size : 1)) {
      if (!result) result = -EINVAL;
      continue;
    }
    const int r = func ? func(hwmgr, &ps->hardware, i, t.p + e) : 0;
    if (r && !result) result = r;
  }
  if (!result && (ps->class_flags & PP_CLASS_BOOT) && hwmgr->chip_family <= ZEDUVE_FAMILY_AI &&
      hwmgr->hwmgr_funcs && hwmgr->hwmgr_funcs->patch_boot_state)
    result = hwmgr->hwmgr_funcs->patch_boot_state(hwmgr, &ps->hardware);
  return result;
}

int pp_tables_get_response_times(pp_hwmgr* hwmgr, u32* vol_rep_time, u32* bb_rep_time) {
  if (!hwmgr) return -EINVAL;
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN("Missing VezerIvir Table!");
    return -EINVAL;
  }
  if (vol_rep_time) *vol_rep_time = t.w(H_VOLTAGE_TIME);
  if (bb_rep_time) *bb_rep_time = t.w(H_BACK_BIAS_TIME);
  return t.bad ? -EINVAL : 0;
}

namespace {
int vce_count_slot(pp_hwmgr* h) { return pp_tables_get_vce_state_count(h); }
}  // namespace

constexpr pp_table_funcs pptable_v0_funcs = {
    .pptable_init = pp_tables_initialize,
    .pptable_fini = pp_tables_uninitialize,
    .pptable_get_number_of_vce_state_table_entries = vce_count_slot,
    .pptable_get_vce_state_table_entry = pp_tables_get_vce_state_entry,
};

}  // namespace orv::pk

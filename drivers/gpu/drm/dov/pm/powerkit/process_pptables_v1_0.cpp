// The version-1.0 VezerIvir table parser.  Every offset and count comes from
// the video BIOS (or from a table a user supplied), so every sub-table is
// checked to lie inside the table before its entries are read.
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"

#include "drivers/gpu/drm/dov/pm/powerkit/pptable_view.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

namespace {

#define PP_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

constexpr u32 VBIOS_TABLE_VEZERIVIR = 15;
constexpr char kInvalid[] = "Invalid VezerIvir Table!";

// Top-level table offsets.
enum : u32 {
  T_SIZE = 0, T_FORMAT_REV = 2, T_PLATFORM_CAPS = 19, T_OD_SCLK = 23, T_OD_MCLK = 27, T_POWER_CONTROL_LIMIT = 31,
  T_ULV_OFFSET = 33, T_STATE_ARRAY = 35, T_FAN_TABLE = 37, T_THERMAL = 39, T_MCLK_DEP = 43, T_SCLK_DEP = 45,
  T_VDDC_LOOKUP = 47, T_VDDGFX_LOOKUP = 49, T_MM_DEP = 51, T_VCE_STATES = 53, T_PPM = 55, T_POWER_TUNE = 57,
  T_HARD_LIMIT = 59, T_PCIE = 61, T_GPIO = 63,
};
constexpr u32 STATE_ENTRY_SIZE = 20, MCLK_ENTRY = 13, MM_ENTRY = 23, LOOKUP_ENTRY = 8, VCE_ENTRY = 4;
constexpr u32 HARD_LIMIT_ENTRY = 14;

u32 sclk_entry_size(u8 rev) { return rev == 0 ? 11 : 15; }
u32 pcie_entry_size(u8 rev) { return rev == 0 ? 4 : 8; }

// The table in use, fetched from the video BIOS on first use.
const u8* get_powerkit_table_v1_0(pp_hwmgr* hwmgr) {
  if (hwmgr->pp_table_image) return hwmgr->pp_table_image;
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
  const u8* t = get_powerkit_table_v1_0(hwmgr);
  return table_view{t, t ? hwmgr->pp_table_image_size : 0};
}

phm_ppt_v1_table_info* info_of(pp_hwmgr* hwmgr) { return static_cast<phm_ppt_v1_table_info*>(hwmgr->pptable_info); }

// The entry count of the sub-table at `off` whose entries are `entry` bytes
// from offset 2; 0 (and "Invalid VezerIvir Table!" from the caller) when
// the table has none or its entries would run past the table.
u32 entries_of(table_view& t, u32 off, u32 entry) {
  const u32 n = t.b(off + 1);
  if (!n || !t.fits(off + 2, n * entry)) return 0;
  return n;
}

int check_powerkit_tables(table_view& t) {
  const char* fault = nullptr;
  if (t.b(T_FORMAT_REV) < 7)
    fault = "Unsupported PPTable format!";
  else if (!t.w(T_STATE_ARRAY))
    fault = "State table is not set!";
  else if (!t.w(T_SIZE))
    fault = kInvalid;
  else if (!t.b(t.w(T_STATE_ARRAY) + 1) || t.bad)
    fault = kInvalid;
  if (!fault) return 0;
  PP_WARN(fault);
  PP_WARN("check_powerkit_tables failed");
  return -1;
}

void set_platform_caps(pp_hwmgr* hwmgr, u32 caps) {
  struct retired {
    u32 bit;
    const char* text;
  };
  static constexpr retired kRetired[] = {
      {0x10, "ATOM_PP_PLATFORM_CAP_ASPM_L1 is not supported!"},
      {0x40, "ATOM_PP_PLATFORM_CAP_DUPLEXPRIMARY is not supported!"},
      {0x200, "ATOM_PP_PLATFORM_CAP_SIDEPORTCONTROL is not supported!"},
      {0x400, "ATOM_PP_PLATFORM_CAP_TURNOFFPLL_ASPML1 is not supported!"},
      {0x800, "ATOM_PP_PLATFORM_CAP_HTLINKCONTROL is not supported!"},
  };
  for (const retired& r : kRetired)
    if (caps & r.bit) PP_WARN(r.text);
  struct mapped {
    u32 bit, cap;
  };
  static constexpr mapped kCaps[] = {
      {0x2, phm_cap_powerkit_support},       {0x4, phm_cap_sbios_power_source},
      {0x20, phm_cap_automatic_dc_transition}, {0x1000, phm_cap_mvdd_control},
      {0x8000, phm_cap_vddci_control},       {0x1, phm_cap_vddgfx_control},
      {0x20000, phm_cap_baco},               {0x8, phm_cap_disable_voltage_island},
      {0x1000000, phm_cap_combine_pcc_with_thermal_signal}, {0x2000000, phm_cap_load_post_production_firmware},
  };
  for (const mapped& m : kCaps) {
    if (caps & m.bit)
      phm_cap_set(hwmgr, m.cap);
    else
      phm_cap_unset(hwmgr, m.cap);
  }
}

int init_thermal_controller(pp_hwmgr* hwmgr, table_view& t) {
  const u32 tc_off = t.w(T_THERMAL);
  if (!tc_off) {
    PP_WARN("Thermal controller table not set!");
    PP_WARN("init_thermal_controller failed");
    return -1;
  }
  auto& tc = hwmgr->thermal_controller;
  tc.ucType = t.b(tc_off + 1);
  tc.ucI2cLine = t.b(tc_off + 2);
  tc.ucI2cAddress = t.b(tc_off + 3);
  const u8 fan = t.b(tc_off + 4);
  tc.no_fan = (fan >> 7) & 1;
  tc.fanInfo_ucTachometerPulsesPerRevolution = fan & 0xF;
  tc.fan_min_rpm = u32(t.b(tc_off + 5)) * 100;
  tc.fan_max_rpm = u32(t.b(tc_off + 6)) * 100;
  if (tc.ucType)
    phm_cap_set(hwmgr, phm_cap_thermal_controller);
  else
    phm_cap_unset(hwmgr, phm_cap_thermal_controller);
  const u32 off = t.w(T_FAN_TABLE);
  if (!off) {
    tc.use_hw_fan_control = 1;
    return 0;
  }
  const u8 rev = t.b(off);
  if (rev == 0 || !t.fits(off, rev >= 9 ? 46 : rev == 8 ? 43 : 29)) {
    PP_WARN(rev == 0 ? "Unsupported fan table format!" : kInvalid);
    PP_WARN("init_thermal_controller failed");
    return -1;
  }
  phm_cap_set(hwmgr, phm_cap_microcode_fan_control);
  auto& fp = hwmgr->fan_control_parameters;
  fp.ulCycleDelay = 100000;
  fp.usDefaultFanOutputSensitivity = 4836;
  fp.ucTHyst = t.b(off + 1);
  fp.usTMin = t.w(off + 2);
  fp.usTMed = t.w(off + 4);
  fp.usTHigh = t.w(off + 6);
  fp.usPWMMin = t.w(off + 8);
  fp.usPWMMed = t.w(off + 10);
  fp.usPWMHigh = t.w(off + 12);
  fp.usTMax = t.w(off + 14);
  fp.ucFanControlMode = t.b(off + 16);
  fp.usDefaultMaxFanPWM = t.w(off + 17);
  fp.usFanOutputSensitivity = t.w(off + 19);
  fp.usDefaultMaxFanRPM = t.w(off + 21);
  fp.ulMinFanSCLKAcousticLimit = t.d(off + 23) / 100;   // 10 kHz to MHz
  fp.ucTargetTemperature = t.b(off + 27);
  fp.ucMinimumPWMLimit = t.b(off + 28);
  if (rev >= 8) {
    fp.usFanGainEdge = t.w(off + 29);
    fp.usFanGainHotspot = t.w(off + 31);
    fp.usFanGainLiquid = t.w(off + 33);
    fp.usFanGainVrVddc = t.w(off + 35);
    fp.usFanGainVrMvdd = t.w(off + 37);
    fp.usFanGainPlx = t.w(off + 39);
    fp.usFanGainHbm = t.w(off + 41);
  }
  if (rev >= 9) {
    fp.ucEnableZeroRPM = t.b(off + 43);
    fp.ucFanStopTemperature = t.b(off + 44);
    fp.ucFanStartTemperature = t.b(off + 45);
  }
  return 0;
}

int get_mm_clock_voltage_table(phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  const u32 n = entries_of(t, off, MM_ENTRY);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* mm = alloc_table<phm_ppt_v1_mm_clock_table, phm_ppt_v1_mm_clock_record>(n);
  if (!mm) return -ENOMEM;
  mm->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * MM_ENTRY;
    phm_ppt_v1_mm_clock_record& r = mm->entries[i];
    r.vddc_index = t.b(e);
    r.vddgfx_offset = t.w(e + 1);
    r.dclk = t.d(e + 3);
    r.vclk = t.d(e + 7);
    r.eclk = t.d(e + 11);
    r.aclk = t.d(e + 15);
    r.samclock = t.d(e + 19);
  }
  info->mm_dep_table = mm;
  return 0;
}

int get_power_tune_limits(pp_hwmgr* hwmgr, phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  const u8 rev = t.b(off);
  if (!t.fits(off, rev >= 4 ? 50 : rev == 3 ? 46 : 27)) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* tdp = static_cast<phm_cac_tdp_limits*>(kzalloc(sizeof(phm_cac_tdp_limits), GFP_KERNEL));
  if (!tdp) return -ENOMEM;
  auto* dyn = static_cast<phm_cac_tdp_limits*>(kzalloc(sizeof(phm_cac_tdp_limits), GFP_KERNEL));
  if (!dyn) {
    kfree(tdp);
    return -ENOMEM;
  }
  tdp->tdp = t.w(off + 1);
  tdp->configurable_tdp = t.w(off + 3);
  tdp->tdc = t.w(off + 5);
  tdp->battery_power_limit = t.w(off + 7);
  tdp->small_power_limit = t.w(off + 9);
  tdp->low_cac_leakage = t.w(off + 11);
  tdp->high_cac_leakage = t.w(off + 13);
  tdp->maximum_power_delivery_limit = t.w(off + 15);
  tdp->default_target_operating_temp = t.w(off + 17);
  tdp->target_operating_temp = t.w(off + 17);
  tdp->power_tune_data_set_id = t.w(off + 19);
  tdp->software_shutdown_temp = t.w(off + 23);
  tdp->clock_stretch_amount = t.w(off + 25);
  if (rev >= 3) {
    tdp->temperature_limit_hotspot = t.w(off + 27);
    tdp->temperature_limit_liquid1 = t.w(off + 29);
    tdp->temperature_limit_liquid2 = t.w(off + 31);
    tdp->temperature_limit_vr_vddc = t.w(off + 33);
    tdp->temperature_limit_vr_mvdd = t.w(off + 35);
    tdp->temperature_limit_plx = t.w(off + 37);
    tdp->liquid1_i2c_address = t.b(off + 39);
    tdp->liquid2_i2c_address = t.b(off + 40);
    tdp->liquid_i2c_line = t.b(off + 41);
    tdp->vr_i2c_address = t.b(off + 42);
    tdp->vr_i2c_line = t.b(off + 43);
    tdp->plx_i2c_address = t.b(off + 44);
    tdp->plx_i2c_line = t.b(off + 45);
  }
  if (rev >= 4) {
    tdp->boost_power_limit = t.w(off + 46);
    tdp->cks_ldo_refsel = t.b(off + 48);
    tdp->hotspot_only = t.b(off + 49);
  }
  info->cac_dtp_table = tdp;
  free_table(hwmgr->dyn_cac_dtp_table);
  hwmgr->dyn_cac_dtp_table = dyn;
  return 0;
}

int get_sclk_voltage_dependency_table(phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  const u8 rev = t.b(off);
  const u32 size = sclk_entry_size(rev);
  const u32 n = entries_of(t, off, size);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* dep = alloc_table<phm_ppt_v1_clock_voltage_table, phm_ppt_v1_clock_voltage_record>(n);
  if (!dep) return -ENOMEM;
  dep->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * size;
    phm_ppt_v1_clock_voltage_record& r = dep->entries[i];
    r.vdd_index = t.b(e);
    r.vdd_offset = t.w(e + 1);
    r.clk = t.d(e + 3);
    const u8 cks = t.b(e + 10);
    r.cks_enable = (cks & 0x80) ? 0 : 1;
    r.cks_voffset = cks & 0x7F;
    if (rev != 0) r.sclk_offset = t.d(e + 11);
  }
  info->vdd_dep_on_sclk = dep;
  return 0;
}

int get_mclk_voltage_dependency_table(phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  const u32 n = entries_of(t, off, MCLK_ENTRY);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* dep = alloc_table<phm_ppt_v1_clock_voltage_table, phm_ppt_v1_clock_voltage_record>(n);
  if (!dep) return -ENOMEM;
  dep->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * MCLK_ENTRY;
    phm_ppt_v1_clock_voltage_record& r = dep->entries[i];
    r.vdd_index = t.b(e);
    r.vddci = t.w(e + 1);
    r.vdd_offset = t.w(e + 3);
    r.mvdd = t.w(e + 5);
    r.clk = t.d(e + 7);
  }
  info->vdd_dep_on_mclk = dep;
  return 0;
}

int get_pcie_table(pp_hwmgr*, phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  const u8 rev = t.b(off);
  const u32 size = pcie_entry_size(rev);
  u32 n = entries_of(t, off, size);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  // The first PCIe entry belongs to the ULV state, so one more than the
  // SCLK levels can be used.
  const u32 levels = info->vdd_dep_on_sclk ? info->vdd_dep_on_sclk->count : 0;
  if (n > levels + 1) {
    pr_err(
        "zeduve: Number of Pcie Entries exceed the number of SCLK Dpm Levels! Disregarding the excess "
        "entries...\n");
    n = levels + 1;
  }
  auto* pcie = alloc_table<phm_ppt_v1_pcie_table, phm_ppt_v1_pcie_record>(n);
  if (!pcie) return -ENOMEM;
  pcie->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * size;
    pcie->entries[i].gen_speed = t.b(e);
    pcie->entries[i].lane_width = t.b(e + 1);
    if (rev != 0) pcie->entries[i].pcie_sclk = t.d(e + 4);
  }
  info->pcie_table = pcie;
  return 0;
}

int get_hard_limits(phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  if (!entries_of(t, off, HARD_LIMIT_ENTRY)) {
    PP_WARN(kInvalid);
    return -1;
  }
  phm_clock_voltage_limits& l = info->max_clock_voltage_on_dc;
  l.sclk = t.d(off + 2);
  l.mclk = t.d(off + 6);
  l.vddc = t.w(off + 10);
  l.vddci = t.w(off + 12);
  l.vddgfx = t.w(off + 14);
  return 0;
}

int get_gpio_table(phm_ppt_v1_table_info* info, table_view& t, u32 off) {
  auto* gpio = static_cast<phm_ppt_v1_gpio_table*>(kzalloc(sizeof(phm_ppt_v1_gpio_table), GFP_KERNEL));
  if (!gpio) return -ENOMEM;
  const u32 index = t.b(off + 1);
  const u32 levels = info->vdd_dep_on_sclk ? info->vdd_dep_on_sclk->count : 0;
  if (index > levels)
    PP_WARN("SCLK DPM index for VRHot cannot exceed the total sclk level count!");
  else
    gpio->vrhot_triggered_sclk_dpm_index = static_cast<u8>(index);
  info->gpio_table = gpio;
  return 0;
}

int init_clock_voltage_dependency(pp_hwmgr* hwmgr, table_view& t) {
  phm_ppt_v1_table_info* info = info_of(hwmgr);
  info->vdd_dep_on_sclk = nullptr;
  info->vdd_dep_on_mclk = nullptr;
  info->mm_dep_table = nullptr;
  info->pcie_table = nullptr;
  info->gpio_table = nullptr;
  int r = 0;
  if (const u32 o = t.w(T_MM_DEP); o && !r) r = get_mm_clock_voltage_table(info, t, o);
  if (const u32 o = t.w(T_POWER_TUNE); o && !r) r = get_power_tune_limits(hwmgr, info, t, o);
  if (const u32 o = t.w(T_SCLK_DEP); o && !r) r = get_sclk_voltage_dependency_table(info, t, o);
  if (const u32 o = t.w(T_MCLK_DEP); o && !r) r = get_mclk_voltage_dependency_table(info, t, o);
  if (const u32 o = t.w(T_PCIE); o && !r) r = get_pcie_table(hwmgr, info, t, o);
  if (const u32 o = t.w(T_HARD_LIMIT); o && !r) r = get_hard_limits(info, t, o);
  hwmgr->max_clock_voltage_on_dc.sclk = info->max_clock_voltage_on_dc.sclk;
  hwmgr->max_clock_voltage_on_dc.mclk = info->max_clock_voltage_on_dc.mclk;
  hwmgr->max_clock_voltage_on_dc.vddc = info->max_clock_voltage_on_dc.vddc;
  hwmgr->max_clock_voltage_on_dc.vddci = info->max_clock_voltage_on_dc.vddci;
  if (!r && info->vdd_dep_on_mclk && info->vdd_dep_on_mclk->count)
    r = get_valid_clk(&info->valid_mclk_values, info->vdd_dep_on_mclk);
  if (!r && info->vdd_dep_on_sclk && info->vdd_dep_on_sclk->count)
    r = get_valid_clk(&info->valid_sclk_values, info->vdd_dep_on_sclk);
  if (const u32 o = t.w(T_GPIO); o && !r) r = get_gpio_table(info, t, o);
  if (r) PP_WARN("init_clock_voltage_dependency failed");
  return r;
}

int get_vddc_lookup_table(phm_ppt_v1_voltage_lookup_table** out, table_view& t, u32 off) {
  u32 n = entries_of(t, off, LOOKUP_ENTRY);
  if (!n) {
    PP_WARN("Invalid CAC Leakage VezerIvir Table!");
    return 1;
  }
  // The record has room for 16 voltages; more than that are not kept.
  if (n > PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM) n = PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  auto* l = static_cast<phm_ppt_v1_voltage_lookup_table*>(kzalloc(sizeof(phm_ppt_v1_voltage_lookup_table), GFP_KERNEL));
  if (!l) return -ENOMEM;
  l->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * LOOKUP_ENTRY;
    l->entries[i].us_calculated = 0;
    l->entries[i].us_vdd = t.w(e);
    l->entries[i].us_cac_low = t.w(e + 2);
    l->entries[i].us_cac_mid = t.w(e + 4);
    l->entries[i].us_cac_high = t.w(e + 6);
  }
  *out = l;
  return 0;
}

int init_dpm_2_parameters(pp_hwmgr* hwmgr, table_view& t) {
  phm_ppt_v1_table_info* info = info_of(hwmgr);
  info->ulv_voltage_offset = t.w(T_ULV_OFFSET);
  info->ppm_parameter_table = nullptr;
  info->vddc_lookup_table = nullptr;
  info->vddgfx_lookup_table = nullptr;
  hwmgr->tdp_od_limit = t.w(T_POWER_CONTROL_LIMIT);
  hwmgr->tdp_adjustment = 0;
  hwmgr->vid_adjustment = 0;
  hwmgr->vid_adjustment_polarity = false;
  hwmgr->vid_min_limit = 0;
  hwmgr->vid_max_limit = 1500000;
  hwmgr->vid_step = 6250;
  if (hwmgr->tdp_od_limit) phm_cap_set(hwmgr, phm_cap_power_control);
  int r = 0;
  if (const u32 o = t.w(T_VDDC_LOOKUP)) r = get_vddc_lookup_table(&info->vddc_lookup_table, t, o);
  // An empty VDDC table is forgiven by a good VDDGFX one; running out of
  // memory is not.
  if (const u32 o = t.w(T_VDDGFX_LOOKUP); o && r >= 0) r = get_vddc_lookup_table(&info->vddgfx_lookup_table, t, o);
  if (const u32 o = t.w(T_PPM)) {
    if (!t.fits(o, 36)) {
      PP_WARN(kInvalid);
      r = -1;
    } else if (auto* ppm = static_cast<phm_ppm_parameters*>(kzalloc(sizeof(phm_ppm_parameters), GFP_KERNEL))) {
      ppm->ppm_design = t.b(o + 1);
      ppm->cpu_core_number = t.w(o + 2);
      ppm->platform_tdp = t.d(o + 4);
      ppm->small_ac_platform_tdp = t.d(o + 8);
      ppm->platform_tdc = t.d(o + 12);
      ppm->small_ac_platform_tdc = t.d(o + 16);
      ppm->apu_tdp = t.d(o + 20);
      ppm->dgpu_tdp = t.d(o + 24);
      ppm->dgpu_ulv_power = t.d(o + 28);
      ppm->tj_max = t.d(o + 32);
      info->ppm_parameter_table = ppm;
      phm_cap_set(hwmgr, phm_cap_platform_power_management);
    }
  }
  if (r) PP_WARN("init_dpm_2_parameters failed");
  return r;
}

}  // namespace

int get_valid_clk(phm_clock_value_array** out, const phm_ppt_v1_clock_voltage_table* dep) {
  if (!dep->count) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* a = alloc_table<phm_clock_value_array, u32>(dep->count);
  if (!a) return -ENOMEM;
  a->count = dep->count;
  for (u32 i = 0; i < dep->count; i++) a->values[i] = dep->entries[i].clk;
  *out = a;
  return 0;
}

int pp_tables_v1_0_initialize(pp_hwmgr* hwmgr) {
  auto* info = static_cast<phm_ppt_v1_table_info*>(kzalloc(sizeof(phm_ppt_v1_table_info), GFP_KERNEL));
  if (!info) {
    PP_WARN("Failed to allocate hwmgr->pptable!");
    return -ENOMEM;
  }
  hwmgr->pptable_info = info;
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN("Missing VezerIvir Table!");
    return -1;
  }
  int r = check_powerkit_tables(t);
  if (r) return r;
  set_platform_caps(hwmgr, t.d(T_PLATFORM_CAPS));
  r = init_thermal_controller(hwmgr, t);
  if (r) return r;
  hwmgr->od_engine_clock_limit = t.d(T_OD_SCLK);
  hwmgr->od_memory_clock_limit = t.d(T_OD_MCLK);
  hwmgr->min_od_vddc = 0;
  hwmgr->max_od_vddc = 0;
  hwmgr->od_vddc_step = 0;
  r = init_clock_voltage_dependency(hwmgr, t);
  if (r) return r;
  return init_dpm_2_parameters(hwmgr, t);
}

int pp_tables_v1_0_uninitialize(pp_hwmgr* hwmgr) {
  phm_ppt_v1_table_info* info = info_of(hwmgr);
  if (info) {
    free_table(info->vdd_dep_on_sclk);
    free_table(info->vdd_dep_on_mclk);
    free_table(info->valid_sclk_values);
    free_table(info->valid_mclk_values);
    free_table(info->vddc_lookup_table);
    free_table(info->vddgfx_lookup_table);
    free_table(info->mm_dep_table);
    free_table(info->cac_dtp_table);
    free_table(info->ppm_parameter_table);
    free_table(info->pcie_table);
    free_table(info->gpio_table);
    kfree(info);
  }
  free_table(hwmgr->dyn_cac_dtp_table);
  hwmgr->pptable_info = nullptr;
  return 0;
}

int get_number_of_powerkit_table_entries_v1_0(pp_hwmgr* hwmgr) {
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN("Missing VezerIvir Table!");
    return -1;
  }
  if (t.b(T_FORMAT_REV) < 7) {
    PP_WARN("Incorrect VezerIvir table revision!");
    return -1;
  }
  const u32 n = t.b(t.w(T_STATE_ARRAY) + 1);
  return t.bad ? -1 : int(n);
}

namespace {

u32 classification_flags(table_view& t, u32 entry) {
  const u16 c = t.w(entry + 8), c2 = t.w(entry + 14);
  u32 f = 0;
  if (c & 0x8) f |= 0x1;
  if (c & 0x10) f |= 0x2;
  if (c & 0x20) f |= 0x4;
  if (c & 0x40) f |= 0x8;
  if (c & 0x80) f |= 0x10;
  if (c & 0x1000) f |= 0x800;
  if (c2 & 0x1) f |= 0x40000;
  return f;
}

// The clock at `field` of entry `index` of the sub-table at `off`; 0 when
// the index names no entry of it.
u32 entry_clock(table_view& t, u32 off, u32 index, u32 entry, u32 field) {
  const u32 n = t.b(off + 1);
  if (index >= n || !t.fits(off + 2 + index * entry, entry)) return 0;
  return t.d(off + 2 + index * entry + field);
}

void ppt_get_vce_state_table_entry_v1_0(pp_hwmgr* hwmgr, table_view& t, u32 j, pp_vce_state* vce) {
  const u32 vce_off = t.w(T_VCE_STATES);
  if (j >= t.b(vce_off + 1) || !t.fits(vce_off + 2 + j * VCE_ENTRY, VCE_ENTRY)) {
    PP_WARN("Requested state entry ID is out of range!");
    return;
  }
  (void)hwmgr;
  const u32 e = vce_off + 2 + j * VCE_ENTRY;
  const u32 mm = t.w(T_MM_DEP), sclk = t.w(T_SCLK_DEP), mclk = t.w(T_MCLK_DEP);
  const u32 eclk = mm ? entry_clock(t, mm, t.b(e), MM_ENTRY, 11) : 0;
  vce->evclk = eclk;
  vce->ecclk = eclk;
  vce->sclk = sclk ? entry_clock(t, sclk, t.b(e + 2), sclk_entry_size(t.b(sclk)), 3) : 0;
  if (mclk) {
    // An index past the memory clocks takes the highest one.
    const u32 n = t.b(mclk + 1);
    u32 index = t.b(e + 3);
    if (n && index >= n) index = n - 1;
    vce->mclk = entry_clock(t, mclk, index, MCLK_ENTRY, 7);
  } else {
    vce->mclk = 0;
  }
}

}  // namespace

int get_powerkit_table_entry_v1_0(pp_hwmgr* hwmgr, u32 entry_index, pp_power_state* ps,
                                  pp_v1_state_callback call_back_func) {
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN("Missing VezerIvir Table!");
    return -1;
  }
  ps->table_index = entry_index;
  int result = 0;
  if (t.b(T_FORMAT_REV) >= 7) {
    const u32 array = t.w(T_STATE_ARRAY);
    if (!array) {
      PP_WARN("Invalid VezerIvir Table State Array Offset.");
      return -1;
    }
    const u32 n = t.b(array + 1);
    if (!n) {
      PP_WARN("Invalid VezerIvir Table State Array.");
      return -1;
    }
    const u32 entry = array + 2 + STATE_ENTRY_SIZE * entry_index;
    if (entry_index >= n || !t.fits(entry, STATE_ENTRY_SIZE)) {
      PP_WARN("Invalid VezerIvir Table State Array Entry.");
      return -1;
    }
    if (call_back_func) result = call_back_func(hwmgr, t.p + entry, ps, t.p, classification_flags(t, entry));
  }
  if (!result && (ps->class_flags & PP_CLASS_BOOT) && hwmgr->hwmgr_funcs && hwmgr->hwmgr_funcs->patch_boot_state)
    result = hwmgr->hwmgr_funcs->patch_boot_state(hwmgr, &ps->hardware);
  const u32 vce_off = t.w(T_VCE_STATES);
  const u32 count = vce_off ? t.b(vce_off + 1) : 0;
  hwmgr->num_vce_states = count;
  if (count >= 1 && count <= u32(PP_MAX_VCE_STATES))
    for (u32 j = 0; j < count; j++) ppt_get_vce_state_table_entry_v1_0(hwmgr, t, j, &hwmgr->vce_states[j]);
  return result;
}

constexpr pp_table_funcs pptable_v1_0_funcs = {
    .pptable_init = pp_tables_v1_0_initialize,
    .pptable_fini = pp_tables_v1_0_uninitialize,
    .pptable_get_number_of_vce_state_table_entries = nullptr,
    .pptable_get_vce_state_table_entry = nullptr,
};

}  // namespace orv::pk

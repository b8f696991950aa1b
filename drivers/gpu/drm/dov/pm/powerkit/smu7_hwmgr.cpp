// The SMU 7 back end's record and initialisation: defaults, voltage-control
// choices, capability bits, the display-clock voltage table, thermal and fan
// parameters and the EDC leakage table; and the register and message
// helpers the back end's other units share.
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// ---- shared helpers ----

u32 smu7_rreg(pp_hwmgr* h, u32 reg) {
  zeduve_cgs_device* c = h->device;
  return c && c->ops && c->ops->read_register ? c->ops->read_register(c, reg) : 0;
}
void smu7_wreg(pp_hwmgr* h, u32 reg, u32 v) {
  zeduve_cgs_device* c = h->device;
  if (c && c->ops && c->ops->write_register) c->ops->write_register(c, reg, v);
}
u32 smu7_rind(pp_hwmgr* h, u32 space, u32 reg) {
  zeduve_cgs_device* c = h->device;
  return c && c->ops && c->ops->read_ind_register ? c->ops->read_ind_register(c, space, reg) : 0;
}
void smu7_wind(pp_hwmgr* h, u32 space, u32 reg, u32 v) {
  zeduve_cgs_device* c = h->device;
  if (c && c->ops && c->ops->write_ind_register) c->ops->write_ind_register(c, space, reg, v);
}
void smu7_wind_field(pp_hwmgr* h, u32 space, u32 reg, u32 shift, u32 width, u32 v) {
  const u32 mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1)) << shift;
  const u32 old = smu7_rind(h, space, reg);
  smu7_wind(h, space, reg, (old & ~mask) | ((v << shift) & mask));
}
u32 smu7_rind_field(pp_hwmgr* h, u32 space, u32 reg, u32 shift, u32 width) {
  const u32 mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
  return (smu7_rind(h, space, reg) >> shift) & mask;
}
int smu7_send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int smu7_send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
u32 smu7_soft_reg_address(pp_hwmgr* h, u32 member) {
  return smu7_priv(h)->soft_regs_start + smum_get_offsetof(h, smum_type_soft_registers, member);
}

bool smu7_is_deduzuv_or_later(const pp_hwmgr* h) {
  return h->chip_id >= CHIP_DEDUZUV10 && h->chip_id <= CHIP_ZOROV;
}
bool smu7_is_ci(const pp_hwmgr* h) { return h->chip_family == ZEDUVE_FAMILY_CI; }

namespace {

#define SMU7_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

inline constexpr u32 FEATURE_SCLK_DPM = 1u << 0, FEATURE_MCLK_DPM = 1u << 1, FEATURE_PCIE_DPM = 1u << 2,
                     FEATURE_ULV = 1u << 8, FEATURE_CLOCK_STRETCH = 1u << 10, FEATURE_FAN_CONTROL = 1u << 11;
inline constexpr u32 PG_FLAG_UVD = 1u << 3, PG_FLAG_VCE = 1u << 4;
inline constexpr u8 VOLTAGE_TYPE_VDDGFX = 5;
inline constexpr u32 PP_GPIO_PIN_62 = 62;

const pci_dev* pdev_of(pp_hwmgr* h) { return h->adev ? h->adev->pdev : nullptr; }

template <u32 N>
bool dev_is(pp_hwmgr* h, u16 device, const u8 (&revisions)[N]) {
  const pci_dev* p = pdev_of(h);
  if (!p || p->device != device) return false;
  for (u8 r : revisions)
    if (p->revision == r) return true;
  return false;
}

// The refresh boards of the Deduzuv generation.
constexpr u8 kRev67DF[] = {0xE1, 0xE3, 0xE4, 0xE5, 0xE7, 0xEF, 0xF7}, kRev6FDF[] = {0xE7, 0xEF, 0xFF},
             kRev67EF[] = {0xE0, 0xE2, 0xE5}, kRev67FF[] = {0xCF, 0xEF, 0xFF};

}  // namespace

bool smu7_refresh_group_1(pp_hwmgr* h) { return dev_is(h, 0x67DF, kRev67DF) || dev_is(h, 0x6FDF, kRev6FDF); }
bool smu7_refresh_group_2(pp_hwmgr* h) { return dev_is(h, 0x67EF, kRev67EF) || dev_is(h, 0x67FF, kRev67FF); }

namespace {

void init_dpm_defaults(pp_hwmgr* h, smu7_hwmgr* d) {
  d->dll_default_on = false;
  d->mclk_dpm0_activity_target = 10;
  d->vddc_vddgfx_delta = 300;
  d->static_screen_threshold = 200;
  d->static_screen_threshold_unit = 0;
  static constexpr u32 kVoting[8] = {0x3FFFC102, 0x400, 0xC00080, 0xC00200,
                                     0xC01680, 0xC00033, 0xC00033, 0x3FFFC000};
  for (u32 i = 0; i < 8; i++) d->voting_rights_clients[i] = kVoting[i];
  d->sclk_dpm_disabled = !(h->feature_mask & FEATURE_SCLK_DPM);
  d->mclk_dpm_disabled = !(h->feature_mask & FEATURE_MCLK_DPM);
  d->pcie_dpm_disabled = !(h->feature_mask & FEATURE_PCIE_DPM);
  d->vddc_control = d->mvdd_control = d->vddci_control = SMU7_VOLTAGE_CONTROL_NONE;
  d->enable_tdc_limit_feature = true;
  d->enable_pkg_pwr_tracking_feature = true;
  d->force_pcie_gen = 0xFFFF;
  d->ulv_supported = (h->feature_mask & FEATURE_ULV) != 0;
  smu7_profile_setting& p = d->current_profile_setting;
  p.bupdate_sclk = 1;
  p.sclk_up_hyst = 0;
  p.sclk_down_hyst = 100;
  p.sclk_activity = 30;
  p.bupdate_mclk = 1;
  if (h->chip_id < CHIP_DEDUZUV10) {
    p.mclk_up_hyst = 0;
    p.mclk_down_hyst = 100;
    p.mclk_activity = 10;
  } else {
    const u32 width = h->adev ? h->adev->gmc.vram_bus_width : 0;
    if (width == 256) {
      p.mclk_up_hyst = 10, p.mclk_down_hyst = 60, p.mclk_activity = 25;
    } else if (width == 128) {
      p.mclk_up_hyst = 5, p.mclk_down_hyst = 16, p.mclk_activity = 20;
    } else if (width == 64) {
      p.mclk_up_hyst = 3, p.mclk_down_hyst = 16, p.mclk_activity = 20;
    }
  }
  // The full-screen 3D profile is the starting one.
  const u32 prio = h->workload_priority[1];
  h->workload_mask = prio < 32 ? 1u << prio : 0;
  h->power_profile_mode = h->default_power_profile_mode = 1;
  if (h->chip_id == CHIP_VURURI)
    d->thermal_temp_setting = {94500, 95000, 104000};
  else
    d->thermal_temp_setting = {99500, 100000, 104000};
  d->fast_watermark_threshold = 100;
}

void init_voltage_control(pp_hwmgr* h, smu7_hwmgr* d) {
  auto by = [h](u8 type, u8 mode) { return atomctrl_is_voltage_controlled_by_gpio_v3(h, type, mode); };
  if (by(VOLTAGE_TYPE_VDDC, VOLTAGE_OBJ_SVID2))
    d->vddc_control = SMU7_VOLTAGE_CONTROL_BY_SVID2;
  else if (by(VOLTAGE_TYPE_VDDC, VOLTAGE_OBJ_GPIO_LUT))
    d->vddc_control = SMU7_VOLTAGE_CONTROL_BY_GPIO;
  if (phm_cap_enabled(h, phm_cap_vddgfx_control) && by(VOLTAGE_TYPE_VDDGFX, VOLTAGE_OBJ_SVID2))
    d->vddgfx_control = SMU7_VOLTAGE_CONTROL_BY_SVID2;
  if (phm_cap_enabled(h, phm_cap_mvdd_control)) {
    if (by(VOLTAGE_TYPE_MVDDC, VOLTAGE_OBJ_GPIO_LUT))
      d->mvdd_control = SMU7_VOLTAGE_CONTROL_BY_GPIO;
    else if (by(VOLTAGE_TYPE_MVDDC, VOLTAGE_OBJ_SVID2))
      d->mvdd_control = SMU7_VOLTAGE_CONTROL_BY_SVID2;
  }
  if (phm_cap_enabled(h, phm_cap_vddci_control)) {
    if (by(VOLTAGE_TYPE_VDDCI, VOLTAGE_OBJ_GPIO_LUT))
      d->vddci_control = SMU7_VOLTAGE_CONTROL_BY_GPIO;
    else if (by(VOLTAGE_TYPE_VDDCI, VOLTAGE_OBJ_SVID2))
      d->vddci_control = SMU7_VOLTAGE_CONTROL_BY_SVID2;
  }
  if (d->vddgfx_control == SMU7_VOLTAGE_CONTROL_NONE) phm_cap_unset(h, phm_cap_vddgfx_control);
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE) phm_cap_unset(h, phm_cap_mvdd_control);
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_NONE) phm_cap_unset(h, phm_cap_vddci_control);

  d->vddc_phase_shed_control = 1;
  if ((h->chip_id == CHIP_DEDUZUV12 || smu7_refresh_group_1(h) || smu7_refresh_group_2(h)) &&
      d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    u8 svd = 0, svc = 0;
    u16 load_line = 0;
    atomctrl_get_svi2_info(h, VOLTAGE_TYPE_VDDC, &svd, &svc, &load_line);
    const u32 v = (load_line >> 5) & 3;
    d->vddc_phase_shed_control = u8(((v << 1) | (v >> 1)) & 3);
  }
}

// The voltage workaround of one board family: the CKS field and the top
// memory level's voltage index.
void voltage_workaround(pp_hwmgr* h) {
  phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const pci_dev* p = pdev_of(h);
  if (!t || !p || p->device != 0x67DF || p->revision != 0xC7) return;
  const bool board = (p->subsystem_vendor == 0x1002 && p->subsystem_device == 0xB37) ||
                     (p->subsystem_vendor == 0x1043 && p->subsystem_device == 0x4A8) ||
                     (p->subsystem_vendor == 0x1682 && p->subsystem_device == 0x9480);
  if (!board) return;
  smu7_wind_field(h, CGS_IND_REG__SMC, smu7_ixPWR_CKS_CNTL, 3, 4, 3);
  phm_ppt_v1_clock_voltage_table* mclk = t->vdd_dep_on_mclk;
  phm_ppt_v1_voltage_lookup_table* lookup = t->vddc_lookup_table;
  if (!mclk || !mclk->count || !lookup) return;
  const u32 n = lookup->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? lookup->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
  phm_ppt_v1_clock_voltage_record& last = mclk->entries[mclk->count - 1];
  if (last.vdd_index >= n || lookup->entries[last.vdd_index].us_vdd >= 1000) return;
  for (u32 i = 0; i < n; i++) {
    const u16 v = lookup->entries[i].us_vdd;
    if (v >= 1000 && v <= 0xFF00) {
      last.vdd_index = u8(i);
      return;
    }
  }
}

void init_platform_values(pp_hwmgr* h, smu7_hwmgr* d) {
  d->is_tlu_enabled = false;
  h->hw_activity_perf_levels = SMU7_MAX_HARDWARE_POWERLEVELS;
  h->hw_perf_levels = 2;
  h->min_clocks_reduction_percent = 50;
  d->pcie_gen_cap = h->adev ? h->adev->pm.pcie_gen_mask : 0;
  d->pcie_spc_cap = (d->pcie_gen_cap & 0x40000) ? 20 : 16;
  d->pcie_lane_cap = h->adev ? h->adev->pm.pcie_mlw_mask : 0;
  h->vbios_interrupt_id = 0x20000400;
  h->engine_clock_step = 500;
  h->memory_clock_step = 500;
}

void init_thermal_parameters(pp_hwmgr* h) {
  atomctrl_gpio_pin pin{};
  if (atomctrl_get_pp_assign_pin(h, PP_GPIO_PIN_62, &pin)) {
    u32 v = smu7_rind(h, CGS_IND_REG__SMC, smu7_ixCNB_PWRMGT_CNTL);
    bool write = true;
    switch (pin.uc_gpio_pin_bit_shift) {
      case 0: v = (v & ~3u) | 1; break;
      case 1: v = (v & ~3u) | 2; break;
      case 2: v |= 1u << 2; break;
      case 3: v |= 1u << 3; break;
      case 4: v |= 1u << 4; break;
      default: write = false; break;
    }
    if (write) smu7_wind(h, CGS_IND_REG__SMC, smu7_ixCNB_PWRMGT_CNTL, v);
  }
  phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  if (!t || !t->cac_dtp_table || !t->cac_dtp_table->default_target_operating_temp) return;
  pp_fan_info& f = h->fan_control_parameters;
  if (!f.ucFanControlMode) return;
  phm_cac_tdp_limits* c = t->cac_dtp_table;
  f.usFanPWMMinLimit = f.ucMinimumPWMLimit;
  f.usFanRPMMaxLimit = 100;
  c->default_target_operating_temp =
      c->default_target_operating_temp >= 50 ? u16(c->default_target_operating_temp - 50) : 0;
  c->operating_temp_max_limit = c->default_target_operating_temp;
  c->operating_temp_step = 1;
  c->operating_temp_hyst = 1;
  f.usMaxFanPWM = f.usDefaultMaxFanPWM;
  f.usMaxFanRPM = f.usDefaultMaxFanRPM;
  if (phm_cac_tdp_limits* own = h->dyn_cac_dtp_table; own && own != c) {
    own->operating_temp_min_limit = c->operating_temp_min_limit;
    own->operating_temp_max_limit = c->operating_temp_max_limit;
    own->default_target_operating_temp = c->default_target_operating_temp;
    own->operating_temp_step = c->operating_temp_step;
    own->target_operating_temp = c->target_operating_temp;
  }
  if (h->feature_mask & FEATURE_FAN_CONTROL) phm_cap_set(h, phm_cap_od_fuzzy_fan_control);
}

int init_edc_leakage(pp_hwmgr* h, smu7_hwmgr* d) {
  if (d->disable_edc_leakage_controller) return 0;
  atomctrl_edc_hilo_offsets o{};
  int r = atomctrl_read_edc_hilo_offsets(h, &o);
  if (r) return r;
  d->edc_hilo_leakage_offsets = {o.leakage_threshold, o.edc_didt_lo_offset, o.edc_didt_hi_offset};
  const smu7_edc_hilo_offsets& e = d->edc_hilo_leakage_offsets;
  if (!e.first_offset || !e.second_offset) return 0;
  u32 leakage = 0;
  atomctrl_read_efuse(h, 454, 463, &leakage);
  const u16 offset = leakage < e.threshold ? e.first_offset : e.second_offset;
  return atomctrl_read_edc_leakage_table(h, d->edc_leakage_table, offset);
}

int create_dispclk_table(pp_hwmgr* h) {
  if (!h->adev || !zeduve_device_find_ip_block(h->adev, DOV_IP_BLOCK_TYPE_DCE)) return 0;
  auto* t = static_cast<phm_clock_voltage_dependency_table*>(
      kzalloc(sizeof(u32) + 4 * sizeof(phm_clock_voltage_dependency_record), GFP_KERNEL));
  if (!t) return -ENOMEM;
  static constexpr phm_clock_voltage_dependency_record kLater[4] = {
      {38918, 700}, {45900, 740}, {66700, 800}, {113200, 900}};
  static constexpr phm_clock_voltage_dependency_record kEarlier[4] = {
      {0, 0}, {35200, 720}, {54000, 810}, {62500, 900}};
  const phm_clock_voltage_dependency_record* src = h->chip_id >= CHIP_DEDUZUV10 ? kLater : kEarlier;
  t->count = 4;
  for (u32 i = 0; i < 4; i++) t->entries[i] = src[i];
  h->vddc_dependency_on_display_clock = t;
  return 0;
}

}  // namespace

// ---- record and initialisation ----

int smu7_init_function_pointers(pp_hwmgr* hwmgr) {
  hwmgr->hwmgr_funcs = &smu7_hwmgr_funcs;
  if (hwmgr->pp_table_version == 0)
    hwmgr->pptable_funcs = &pptable_v0_funcs;
  else if (hwmgr->pp_table_version == 1)
    hwmgr->pptable_funcs = &pptable_v1_0_funcs;
  return 0;
}

int smu7_hwmgr_backend_fini(pp_hwmgr* hwmgr) {
  kfree(hwmgr->vddc_dep_on_dal_pwrl);
  hwmgr->vddc_dep_on_dal_pwrl = nullptr;
  kfree(hwmgr->vddc_dependency_on_display_clock);
  hwmgr->vddc_dependency_on_display_clock = nullptr;
  kfree(hwmgr->backend);
  hwmgr->backend = nullptr;
  return 0;
}

int smu7_hwmgr_backend_init(pp_hwmgr* hwmgr) {
  auto* d = static_cast<smu7_hwmgr*>(kzalloc(sizeof(smu7_hwmgr), GFP_KERNEL));
  if (!d) return -ENOMEM;
  d->sclk_cap = 0xFFFFFFFF;
  hwmgr->backend = d;

  const pci_dev* p = pdev_of(hwmgr);
  if (!hwmgr->od_enabled && p && p->device == 0x67B0 && p->subsystem_vendor == 0x1043) {
    d->sclk_cap = 104000;
    printk("\0016zeduve: sclk cap: %u kHz on quirky ASIC\n", d->sclk_cap * 10);
  }
  voltage_workaround(hwmgr);
  init_dpm_defaults(hwmgr, d);
  init_voltage_control(hwmgr, d);

  if (phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
      t && (hwmgr->feature_mask & FEATURE_CLOCK_STRETCH) && t->cac_dtp_table &&
      t->cac_dtp_table->clock_stretch_amount)
    phm_cap_set(hwmgr, phm_cap_clock_stretcher);

  d->pcie_gen_performance = {0, 2};
  d->pcie_gen_power_saving = {0, 2};
  d->pcie_lane_performance = {0, 16};
  d->pcie_lane_power_saving = {0, 16};

  const u32 pg = hwmgr->adev ? hwmgr->adev->pg_flags : 0;
  if (pg & PG_FLAG_UVD) phm_cap_set(hwmgr, phm_cap_uvd_power_gating);
  if (pg & PG_FLAG_VCE) phm_cap_set(hwmgr, phm_cap_vce_power_gating);

  d->disable_edc_leakage_controller = true;
  if (((hwmgr->chip_id == CHIP_DEDUZUV10 || hwmgr->chip_id == CHIP_DEDUZUV11) && hwmgr->is_kicker) ||
      hwmgr->chip_id == CHIP_DEDUZUV12 || hwmgr->chip_id == CHIP_ZOROV)
    d->disable_edc_leakage_controller = false;

  if (!atomctrl_has_internal_ss(hwmgr)) {
    phm_cap_unset(hwmgr, phm_cap_memory_spread_spectrum);
    phm_cap_unset(hwmgr, phm_cap_engine_spread_spectrum);
  }
  if (p && p->device == 0x699F && p->revision == 0xCF) {
    phm_cap_unset(hwmgr, phm_cap_power_containment);
    d->enable_tdc_limit_feature = false;
    d->enable_pkg_pwr_tracking_feature = false;
    d->disable_edc_leakage_controller = true;
    phm_cap_unset(hwmgr, phm_cap_clock_stretcher);
  }

  if (phm_cap_enabled(hwmgr, phm_cap_evv)) {
    if (smu7_get_evv_voltages(hwmgr)) {
      printk("\0016Get EVV Voltage Failed.  Abort Driver loading!\n");
      kfree(d);
      hwmgr->backend = nullptr;
      return -EINVAL;
    }
  } else {
    smu7_get_elb_voltages(hwmgr);
  }

  if (create_dispclk_table(hwmgr)) {
    smu7_hwmgr_backend_fini(hwmgr);
    return -ENOMEM;
  }

  if (hwmgr->pp_table_version == 1) {
    smu7_complete_dependency_tables(hwmgr);
    smu7_set_private_data_based_on_pptable_v1(hwmgr);
  } else if (hwmgr->pp_table_version == 0) {
    smu7_patch_voltage_tables_v0(hwmgr);
    smu7_set_private_data_based_on_pptable_v0(hwmgr);
  }

  int r = phm_init_vddc_dep_on_dal_pwrl(hwmgr);
  if (r) {
    smu7_hwmgr_backend_fini(hwmgr);
    return r;
  }
  init_platform_values(hwmgr, d);
  init_thermal_parameters(hwmgr);
  r = init_edc_leakage(hwmgr, d);
  if (r) {
    smu7_hwmgr_backend_fini(hwmgr);
    return r;
  }
  return 0;
}

}  // namespace orv::pk

// The bench of the Vuzera table-build tests: the Vivur bench's small SMC
// (MMIO and SMC-space maps, big-endian SMC RAM behind window 11 and the SMC
// space, a mailbox that answers 1) under a bare Ruzor device, an SMU 7
// back-end record, the version-0 tables on the hardware manager, and a
// video BIOS built by the fixtures with the PLL, DRAM-timing and
// spread-spectrum answers the test asks for.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vuzera_smu.h"
#include "tests/vivur_smu/vivur_rig.h"

namespace vuzera_rig {

using namespace vivur_rig;

inline constexpr u32 kUlv = 0x39000;

// A command table that always answers `out` in its parameter block.
inline std::vector<uint8_t> answer(const std::vector<uint32_t>& out) {
  a::Code c;
  for (size_t i = 0; i < out.size(); i++) c.move(a::ps(uint8_t(i)), a::imm(out[i]));
  c.eot();
  return c.table(0, uint8_t(4 * std::max<size_t>(out.size(), 2)));
}

// Engine PLL: post divider 4, feedback 0x0123 | 0x0456 << 14, reference
// divider 1, PLL post divider 2.  Memory PLL: feedback 0x0DEF with fraction
// 0x0ABC, DLL speed 7, post divider 2, VCO mode 1, bandwidth 9.  The DRAM
// timing call succeeds.  The reference clock is the default 2700.
inline constexpr u32 kEngineFb = 0x0123u | 0x0456u << 14;
inline a::Image bios(bool engine = true, bool memory = true, bool dram = true) {
  a::Image img;
  if (engine)
    img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] =
        answer({59990u | 4u << 24, 0x0123u | 0x0456u << 16, 0x00030201u});
  if (memory)
    img.command_tables[pk::ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS] =
        answer({0x0ABCu | 0x0DEFu << 16, 0x07u | 0x02u << 8 | 0x1Du << 16 | 0x09u << 24});
  if (dram) img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = answer({});
  return img;
}

inline constexpr u32 kClockRegs[15] = {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x07000000, 0x8000,
                                       0x9000, 0xA000, 0xB000, 0xC000, 0xD000, 0xE000, 0xF000};

// A version-0 dependency table of {clock, voltage} records.
inline pk::phm_clock_voltage_dependency_table* dep(std::initializer_list<std::pair<u32, u32>> rows) {
  auto* t = table<pk::phm_clock_voltage_dependency_table, pk::phm_clock_voltage_dependency_record>(u32(rows.size()));
  u32 i = 0;
  for (auto& r : rows) t->entries[i++] = {r.first, r.second};
  return t;
}

// A bare Ruzor hardware manager with the Vuzera record (smu7_init is not
// run: it needs GPU buffers).  Built and used inside a machine run.
struct Bench {
  Smc smc;
  orv::zeduve_device* adev = nullptr;
  orv::pci_dev pdev{};
  orv::zeduve_cgs_device cgs{};
  pk::pp_hwmgr h{};
  pk::smu7_hwmgr* d = nullptr;
  std::string image;
  std::vector<uint8_t> pptable = std::vector<uint8_t>(32);

  explicit Bench(const a::Image& bios = a::Image{}, uint16_t device = 0x6900) {
    g = &smc;
    adev = new orv::zeduve_device{};
    pdev.device = device;
    adev->pdev = &pdev;
    adev->family = orv::ZEDUVE_FAMILY_VI;
    adev->asic_type = orv::CHIP_RUZOR;
    adev->asic_funcs = &kAsic;
    image = bios.build();
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
    cgs.ops = &kOps;
    cgs.adev = adev;
    h.adev = adev;
    h.device = &cgs;
    h.chip_family = orv::ZEDUVE_FAMILY_VI;
    h.chip_id = orv::CHIP_RUZOR;
    h.not_vf = true;
    h.usec_timeout = 50;
    h.smumgr_funcs = &pk::vuzera_smu_funcs;
    h.display_config = &adev->pm.pm_display_cfg;
    h.pp_table_version = 0;
    h.pp_table_image = pptable.data();
    h.pp_table_image_size = u32(pptable.size());
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
    smc.plain[r::smu7_mmSMC_RESP_0] = 1;
    h.smu_backend = orv::kzalloc(sizeof(pk::vuzera_smumgr), orv::GFP_KERNEL);
    d = static_cast<pk::smu7_hwmgr*>(orv::kzalloc(sizeof(pk::smu7_hwmgr), orv::GFP_KERNEL));
    h.backend = d;
    pk::smu7_smumgr& s = priv()->base;
    s.soft_regs_start = kSoftRegs;
    s.dpm_table_start = kDpm;
    s.fan_table_start = kFan;
    s.mc_reg_table_start = kMcReg;
    s.arb_table_start = kArb;
    s.ulv_settings_start = kUlv;
  }
  ~Bench() {
    orv::kfree(h.vddc_dependency_on_sclk);
    orv::kfree(h.vddc_dependency_on_mclk);
    orv::kfree(h.vddci_dependency_on_mclk);
    orv::kfree(h.mvdd_dependency_on_mclk);
    orv::kfree(h.cac_leakage_table);
    orv::kfree(h.vddc_phase_shed_limits_table);
    orv::kfree(h.dyn_cac_dtp_table);
    orv::kfree(h.ppm_parameter_table);
    orv::kfree(d);
    orv::kfree(h.smu_backend);
    orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    delete adev;
    g = nullptr;
  }
  pk::vuzera_smumgr* priv() { return static_cast<pk::vuzera_smumgr*>(h.smu_backend); }

  void sclk(std::initializer_list<u32> clocks) { set(d->dpm_table.sclk, clocks); }
  void mclk(std::initializer_list<u32> clocks) { set(d->dpm_table.mclk, clocks); }
  static void set(pk::smu7_single_dpm_table& tab, std::initializer_list<u32> clocks) {
    tab.count = 0;
    for (u32 c : clocks) tab.levels[tab.count++] = {true, c, 0};
  }
  static void volts(pk::atomctrl_voltage_table& vt, std::initializer_list<uint16_t> mv, u32 smio_step = 0) {
    vt.count = 0;
    for (uint16_t v : mv) {
      vt.entries[vt.count].value = v;
      vt.entries[vt.count].smio_low = smio_step * (vt.count + 1);
      vt.count++;
    }
  }
  // CAC leakage records {v - 50, v + 50} for each voltage.
  void leakage(std::initializer_list<uint16_t> mv) {
    orv::kfree(h.cac_leakage_table);
    auto* t = table<pk::phm_cac_leakage_table, pk::phm_cac_leakage_record>(u32(mv.size()));
    u32 i = 0;
    for (uint16_t v : mv) {
      t->entries[i].vddc = v;
      t->entries[i].vddc1 = uint16_t(v - 50);
      t->entries[i].vddc2 = uint16_t(v + 50);
      t->entries[i].vddc3 = uint16_t(v + 100);
      i++;
    }
    h.cac_leakage_table = t;
  }
  void replace(pk::phm_clock_voltage_dependency_table*& slot, pk::phm_clock_voltage_dependency_table* t) {
    orv::kfree(slot);
    slot = t;
  }
  // The ULV voltage word of the VezerIvir header.
  void ulv_voltage(uint16_t mv) {
    pptable[15] = uint8_t(mv);
    pptable[16] = uint8_t(mv >> 8);
  }
};

// DPM-table offsets the firmware reads.
inline constexpr u32 kSclkLevel = 292, kMclkAcpi = 676, kMclkLevel = 748, kPcieLevel = 1036, kSclkAcpi = 1164;

// A small Ruzor board: VDDC on SVI2, VDDCI and MVDD on GPIO, three SCLK and
// two MCLK levels, two PCIe levels and the boot entry, ULV at 850 mV.
inline void board(Bench& rig) {
  pk::smu7_hwmgr* d = rig.d;
  pk::pp_hwmgr& h = rig.h;
  d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
  d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
  Bench::volts(d->vddc_voltage_table, {900, 1000, 1100}, 0x40);
  Bench::volts(d->vddci_voltage_table, {800, 850}, 0x10);
  Bench::volts(d->mvdd_voltage_table, {1500, 1600}, 0x4);
  rig.replace(h.vddc_dependency_on_sclk, dep({{30000, 900}, {60000, 1000}, {90000, 1100}}));
  rig.replace(h.vddc_dependency_on_mclk, dep({{40000, 900}, {80000, 1000}}));
  rig.replace(h.vddci_dependency_on_mclk, dep({{40000, 800}, {80000, 850}}));
  rig.replace(h.mvdd_dependency_on_mclk, dep({{40000, 1500}, {80000, 1600}}));
  rig.leakage({900, 1000, 1100});
  auto* cac = static_cast<pk::phm_cac_tdp_limits*>(orv::kzalloc(sizeof(pk::phm_cac_tdp_limits), orv::GFP_KERNEL));
  cac->tdp = 100;
  cac->configurable_tdp = 90;
  cac->tdc = 50;
  cac->high_cac_leakage = 1234;
  cac->low_cac_leakage = 567;
  h.dyn_cac_dtp_table = cac;
  auto* ppm = static_cast<pk::phm_ppm_parameters*>(orv::kzalloc(sizeof(pk::phm_ppm_parameters), orv::GFP_KERNEL));
  ppm->dgpu_tdp = 150000;
  ppm->tj_max = 100;
  h.ppm_parameter_table = ppm;
  rig.sclk({30000, 60000, 90000});
  rig.mclk({40000, 80000});
  pk::smu7_single_dpm_table& p = d->dpm_table.pcie_speed;
  p.count = 2;
  p.levels[0] = {true, 0, 16};
  p.levels[1] = {true, 2, 16};
  p.levels[2] = {false, 1, 8};
  d->pcie_spc_cap = 0x1234;
  d->min_vddc_in_pptable = 850;
  d->min_vddci_in_pptable = 800;
  d->vbios_boot_state = {.mvdd_bootup_value = 1600, .vddc_bootup_value = 1000, .vddci_bootup_value = 850,
                         .sclk_bootup_value = 60000, .mclk_bootup_value = 80000};
  d->current_profile_setting = {1, 0, 5, 30, 1, 0, 5, 16};
  d->thermal_temp_setting = {30000, 90000, 120000};
  for (u32 i = 0; i < 15; i++) d->clock_registers[i] = kClockRegs[i];
  d->ulv_supported = true;
  rig.ulv_voltage(850);
  pk::phm_cap_set(&h, pk::phm_cap_power_containment);
  pk::phm_cap_set(&h, pk::phm_cap_step_vddc);
  pk::phm_cap_set(&h, pk::phm_cap_automatic_dc_transition);
  pk::phm_cap_set(&h, pk::phm_cap_evv);
  rig.smc.plain[r::vuzera_mmMC_SEQ_MISC5] = 2;   // DLL on
  rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING] = 0x11223344;
  rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING2] = 0x55667788;
  rig.smc.plain[r::smu7_mmMC_ARB_BURST_TIME] = 0xFFE3;
  rig.smc.set_word(0x2004C, kFuses);
  pk::ci_mc_reg_table& mt = rig.priv()->mc_reg_table;
  mt.last = 3;
  // Registers 1 and 2 change; a flag past the last register means nothing.
  mt.validflag = 0b1110;
  mt.num_entries = 2;
  mt.mc_reg_address[1] = {0xA9B, 0xA28};
  mt.mc_reg_address[2] = {0x77, 0x78};
  mt.mc_reg_address[3] = {0x55, 0x56};
  mt.mc_reg_table_entry[0] = {40000, {1, 2, 3, 0x99}};
  mt.mc_reg_table_entry[1] = {100000, {4, 5, 6, 0x99}};
}

}  // namespace vuzera_rig

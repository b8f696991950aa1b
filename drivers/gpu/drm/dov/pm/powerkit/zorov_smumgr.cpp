// The ZedaM SMU manager: firmware start (the Deduzuv sequences, without the
// AVFS start-up configuration), single-field updates of the uploaded DPM
// table at the ZedaM offsets, the SCLK threshold and the five-word memory
// arbiter timings, the fan table it never builds, AVFS enabling, and the
// offsets the firmware keeps its fields at.
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"

#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_zorov.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

using namespace orv::regs;

#define ZOROV_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

namespace {

constexpr u32 ixSMU_FIRMWARE = 0xE00030A4;   // bit 16 protection mode, bit 17 hard key
constexpr u32 HDR_SOFT_REGS = SMU7_FIRMWARE_HEADER_LOCATION + 0x30;
constexpr u32 DPM_UVD_BOOT_LEVEL = offsetof(zorov_dpm_table, uvd_boot_level);
constexpr u32 DPM_VCE_BOOT_LEVEL = offsetof(zorov_dpm_table, vce_boot_level);
constexpr u32 DPM_LOW_SCLK_THRESHOLD = offsetof(zorov_dpm_table, low_sclk_interrupt_threshold);
static_assert(DPM_UVD_BOOT_LEVEL == 0x670 && DPM_VCE_BOOT_LEVEL == 0x671 && DPM_LOW_SCLK_THRESHOLD == 0x6E4);
constexpr u32 LIMIT = SMU7_SMC_RAM_END;
// The memory timings are reprogrammed for new engine clocks (bit 0), new
// memory clocks (bit 2) and new memory-clock overdrive (bit 3).
constexpr u32 NEED_UPDATE_MEMORY_TIMINGS = 0xD;

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }

smu7_hwmgr* data_of(pp_hwmgr* h) { return static_cast<smu7_hwmgr*>(h->backend); }
phm_ppt_v1_table_info* table_of(pp_hwmgr* h) { return static_cast<phm_ppt_v1_table_info*>(h->pptable_info); }


}  // namespace

// --- Record and start --------------------------------------------------------------

int zorov_smu_init(pp_hwmgr* hwmgr) { return smu7_init_manager_record(hwmgr, sizeof(zorov_smumgr)); }

int zorov_start_smu(pp_hwmgr* hwmgr) {
  zorov_smumgr* priv = zorov_priv(hwmgr);
  if (!smu7_is_smc_ram_running(hwmgr) && hwmgr->not_vf) {
    const u32 mode = smc_rreg(hwmgr, ixSMU_FIRMWARE);
    priv->protected_mode = u8(mode >> 16 & 1);
    priv->smu7_data.security_hard_key = u8(mode >> 17 & 1);
    const int r = priv->protected_mode ? deduzuv10_start_smu_in_protection_mode(hwmgr)
                                       : deduzuv10_start_smu_in_non_protection_mode(hwmgr);
    if (r) {
      ZOROV_WARN("Failed to load SMU ucode.");
      return r;
    }
  }
  u32 soft = 0;
  if (!smu7_read_smc_table_address(hwmgr, HDR_SOFT_REGS, &soft)) priv->smu7_data.soft_regs_start = soft;
  return smu7_request_smu_load_fw(hwmgr);
}

// --- SCLK threshold and memory timings ------------------------------------------------

int zorov_program_memory_timing_parameters(pp_hwmgr* hwmgr) {
  smu7_hwmgr* data = data_of(hwmgr);
  zorov_arb_timing_table arb{};
  // The level counts come from the VezerIvir table: the SMC table has room
  // for 8 x 4 pairs only.
  const u32 sclk_n = data->dpm_table.sclk.count < 8 ? data->dpm_table.sclk.count : 8;
  const u32 mclk_n = data->dpm_table.mclk.count < 4 ? data->dpm_table.mclk.count : 4;
  for (u32 i = 0; i < sclk_n; i++) {
    for (u32 j = 0; j < mclk_n; j++) {
      const int r =
          atomctrl_program_dram_timings(hwmgr, data->dpm_table.sclk.levels[i].value, data->dpm_table.mclk.levels[j].value);
      if (r) {
        ZOROV_WARN("Error calling VBIOS to set DRAM_TIMING.");
        return r;
      }
      zorov_arb_timing_entry& e = arb.entries[i][j];
      e.mc_arb_dram_timing = smu7_to_smc32(rreg(hwmgr, zorov_mmMC_ARB_DRAM_TIMING));
      e.mc_arb_dram_timing2 = smu7_to_smc32(rreg(hwmgr, zorov_mmMC_ARB_DRAM_TIMING2));
      e.mc_arb_burst_time = smu7_to_smc32(rreg(hwmgr, zorov_mmMC_ARB_BURST_TIME));
      e.mc_reg_9ec = smu7_to_smc32(rreg(hwmgr, zorov_mmMC_ARB_TIMING_WORD3));
      e.mc_reg_9cd = smu7_to_smc32(rreg(hwmgr, zorov_mmMC_ARB_TIMING_WORD4));
    }
  }
  return smu7_copy_bytes_to_smc(hwmgr, zorov_priv(hwmgr)->smu7_data.arb_table_start, reinterpret_cast<const u8*>(&arb),
                                sizeof(arb), LIMIT);
}

int zorov_update_sclk_threshold(pp_hwmgr* hwmgr) {
  smu7_hwmgr* data = data_of(hwmgr);
  zorov_smumgr* priv = zorov_priv(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && data->low_sclk_interrupt_threshold) {
    const u32 v = smu7_to_smc32(data->low_sclk_interrupt_threshold);
    const int r = smu7_copy_bytes_to_smc(hwmgr, priv->smu7_data.dpm_table_start + DPM_LOW_SCLK_THRESHOLD,
                                         reinterpret_cast<const u8*>(&v), sizeof(v), LIMIT);
    if (r) {
      ZOROV_WARN("Failed to update SCLK threshold!");
      return r;
    }
  }
  if (data->need_update_dpm_table & NEED_UPDATE_MEMORY_TIMINGS) {
    const int r = zorov_program_memory_timing_parameters(hwmgr);
    if (r) {
      ZOROV_WARN("Failed to program memory timing parameters!");
      return r;
    }
  }
  return 0;
}

// --- Fan table and AVFS ------------------------------------------------------------

// The ZedaM firmware takes no fan table: fan control stays with the driver.
int zorov_thermal_setup_fan_table(pp_hwmgr* hwmgr) {
  if (!hwmgr->thermal_controller.no_fan) ZOROV_WARN("VBIOS fan info is not correct!");
  phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
  return 0;
}

int zorov_thermal_avfs_enable(pp_hwmgr* hwmgr) {
  if (!hwmgr->avfs_supported) return 0;
  int r = smum_send_msg_to_smc(hwmgr, smc_msg_enable_avfs, nullptr);
  if (!r && data_of(hwmgr)->apply_avfs_cks_off_voltage)
    r = smum_send_msg_to_smc(hwmgr, smc_msg_apply_avfs_cks_off_voltage, nullptr);
  return r;
}

// --- Single-field updates -----------------------------------------------------------

int zorov_update_smc_table(pp_hwmgr* hwmgr, u32 type) {
  zorov_smumgr* priv = zorov_priv(hwmgr);
  phm_ppt_v1_table_info* info = table_of(hwmgr);
  const u32 dpm = priv->smu7_data.dpm_table_start;
  const u32 mm = info && info->mm_dep_table ? info->mm_dep_table->count : 0;
  switch (type) {
    case 0: {   // UVD
      const u8 level = mm ? u8(mm - 1) : 0;
      priv->smc_state_table.uvd_boot_level = level;
      deduzuv10_write_boot_level(hwmgr, dpm, DPM_UVD_BOOT_LEVEL, level);
      if (!phm_cap_enabled(hwmgr, phm_cap_uvd_dpm) || phm_cap_enabled(hwmgr, phm_cap_stable_pstate))
        smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_uvd_dpm_enabled_mask, 1u << level, nullptr);
      break;
    }
    case 1: {   // VCE
      const bool stable = phm_cap_enabled(hwmgr, phm_cap_stable_pstate);
      const u8 level = stable && mm ? u8(mm - 1) : 0;
      priv->smc_state_table.vce_boot_level = level;
      deduzuv10_write_boot_level(hwmgr, dpm, DPM_VCE_BOOT_LEVEL, level);
      if (stable) smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_vce_dpm_enabled_mask, 1u << level, nullptr);
      break;
    }
    case 2: {   // BIF
      const phm_ppt_v1_pcie_table* pcie = info ? info->pcie_table : nullptr;
      const u32 n = pcie ? (pcie->count < 8 ? pcie->count : 8) : 0;
      for (u32 i = 0; i < n; i++) priv->bif_sclk_table[i] = pcie->entries[i].pcie_sclk;
      break;
    }
    default: break;
  }
  return 0;
}

// --- Offsets ----------------------------------------------------------------------------

u32 zorov_get_offsetof(u32 type, u32 member) {
  return deduzuv10_get_offsetof_with(type, member, DPM_UVD_BOOT_LEVEL, DPM_VCE_BOOT_LEVEL, DPM_LOW_SCLK_THRESHOLD);
}

constexpr pp_smumgr_funcs zorov_smu_funcs = {
    .name = "zorov_smu",
    .smu_init = zorov_smu_init,
    .smu_fini = smu7_smu_fini,
    .start_smu = zorov_start_smu,
    .check_fw_load_finish = smu7_check_fw_load_finish,
    .request_smu_load_fw = smu7_reload_firmware,
    .get_argument = smu7_get_argument,
    .send_msg_to_smc = smu7_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu7_send_msg_to_smc_with_parameter,
    .update_smc_table = zorov_update_smc_table,
    .process_firmware_header = deduzuv10_process_firmware_header,
    .update_sclk_threshold = zorov_update_sclk_threshold,
    .thermal_setup_fan_table = zorov_thermal_setup_fan_table,
    .thermal_avfs_enable = zorov_thermal_avfs_enable,
    .init_smc_table = zorov_init_smc_table,
    .populate_all_graphic_levels = zorov_populate_all_graphic_levels,
    .populate_all_memory_levels = zorov_populate_all_memory_levels,
    .get_offsetof = zorov_get_offsetof,
    .get_mac_definition = deduzuv10_get_mac_definition,
    .is_dpm_running = deduzuv10_is_dpm_running,
    .is_hw_avfs_present = deduzuv10_is_hw_avfs_present,
};

}  // namespace orv::pk

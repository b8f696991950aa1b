// The operations the SMU 13 chips share: the SMC file, the firmware checks,
// the boot values from the video BIOS, the VezerIvir table choice, table
// and pool locations, feature control, the thermal and SMU interrupts, the
// fan, power limits, resets, DPM tables and the PCIe link readings.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

// Drives SMU 13 chips through the life of the power code: load and check the firmware file, read
// boot values, choose the power-play table, then set features, limits, clocks, fan and interrupts.
// Most operations end in a message to the firmware, while the fan, thermal interrupt, voltage and
// PCIe readings go to registers. The shared state is the smu_context: boot values have to be read
// before the table choice and the sustainable clocks, which start from them. The chosen power-play
// table is borrowed from the video BIOS or the loaded file, so it must not outlive them. An
// override of 0 or more here replaces the table id from the boot values.
constinit int smu13_pptable_id_override = -1;

namespace {

using namespace smu13_regs;

u32 thm(zeduve_device* adev, u32 off) { return soc15_reg(adev, THM_HWIP, 0, 0, off); }
u32 mp1(zeduve_device* adev, u32 off) { return soc15_reg(adev, MP1_HWIP, 0, 0, off); }
u32 smuio(zeduve_device* adev, u32 off) { return soc15_reg(adev, SMUIO_HWIP, 0, 0, off); }
// The last argument of rd and wr is a block row such as kThmBlock, not the *_HWIP id that thm, mp1
// and smuio use to find the address. The two must name the same block.
u32 rd(zeduve_device* adev, u32 reg, u32 hwip) { return soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, hwip); }
void wr(zeduve_device* adev, u32 reg, u32 v, u32 hwip) { soc15_rlc_wreg(adev, reg, v, SOC15_RLC_PLAIN, hwip); }
constexpr u32 kThmBlock = 24, kSmuioBlock = 21, kMp1Block = 15;

// Lanes, indexed by the 3-bit width level; level 7 has no entry, so the reader checks for it.
constexpr u16 kLinkWidth[] = {0, 1, 2, 4, 8, 12, 16};
// Tenths of GT/s, so 25 is 2.5 GT/s and 160 is 16 GT/s.
constexpr u16 kLinkSpeed[] = {25, 50, 80, 160};

u32 u32_at(const u8* p) { return zeduve_fw_le32(p); }

}  // namespace

// --- Firmware ---------------------------------------------------------------------------

int smu_v13_0_init_microcode(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  // A virtual function loads no file; smu_v13_0_setup_pptable matches this by taking the video
  // BIOS table there.
  if (zeduve_sriov_vf(adev)) return 0;
  if (adev->asic_type != CHIP_DERARERIZ) {
    SMU_ERR("Unsupported ASIC type %d", int(adev->asic_type));
    return -EINVAL;
  }
  char name[30];
  // The name has 24 characters plus the terminator and fits the 30 bytes.
  snprintf(name, sizeof name, "zeduve/%s_smc.bin", "derareriz");
  int r = request_firmware(&adev->pm.fw, name, &adev->pdev->dev);
  // The header's own checks, then every offset of the VezerIvir entries of
  // a version-2.1 header, inside the file.
  if (!r) r = zeduve_ucode_validate(adev->pm.fw);
  if (!r) r = smu_v11_0_check_smc_file(adev->pm.fw);
  if (r) {
    DRM_ERROR("smu_v13_0: Failed to load firmware \"%s\"\n", name);
    // Clearing the pointer matters as much as the release: smu_v13_0_setup_pptable tests it to
    // learn whether a file is loaded.
    release_firmware(adev->pm.fw);
    adev->pm.fw = nullptr;
    return r;
  }
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(adev->pm.fw->data);
  zeduve_ucode_print_smc_hdr(h);
  adev->pm.fw_version = h->ucode_version;
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
    zeduve_firmware_info* u = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
    u->ucode_id = ZEDUVE_UCODE_ID_SMC;
    // The entry borrows the file that adev->pm.fw owns, so the file has to stay loaded as long as
    // the entry is used.
    u->fw = adev->pm.fw;
    // The size is rounded up to whole 4 KiB pages: 5000 bytes add 8192 to the total.
    adev->firmware.fw_size += (h->ucode_size_bytes + 4095u) & ~4095u;
  }
  return 0;
}

void smu_v13_0_fini_microcode(smu_context* smu) { smu_cmn_fini_microcode(smu); }

// The security processor loads the SMC firmware.
int smu_v13_0_load_microcode(smu_context*) { return 0; }

int smu_v13_0_check_fw_status(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  // A single read without waiting: -EIO means the firmware has not set its interrupts-enabled flag
  // at this moment.
  return (RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED) ? 0 : -EIO;
}

int smu_v13_0_check_fw_version(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  u32 if_version = 0xFF, smu_version = 0xFF;
  int r = smu_cmn_get_smc_version(smu, &if_version, &smu_version);
  if (r) return r;
  // On an APU the running firmware's own version goes into pm.fw_version, the field
  // smu_v13_0_init_microcode fills from the file header and smu_v13_0_mode1_reset compares.
  if (smu->is_apu) adev->pm.fw_version = smu_version;
  // The expected interface version is fixed per chip and must follow the message and table layouts
  // the driver uses for it. An unknown chip gets 0xFFFFFFFF and set-up still goes on.
  switch (adev->asic_type) {
    case CHIP_DERARERIZ: smu->smc_driver_if_version = 0x7; break;
    case CHIP_VEZUDO_DURO: smu->smc_driver_if_version = 0x4; break;
    default:
      SMU_ERR("smu unsupported asic type:%d.", int(adev->asic_type));
      smu->smc_driver_if_version = 0xFFFFFFFF;
      break;
  }
  smu->smc_fw_if_version = if_version;
  smu->smc_fw_version = smu_version;
  // One byte each for major, minor and patch: 0x00443B00 prints as 68.59.0.
  SMU_INFO("smu fw reported version = 0x%08x (%d.%d.%d)", smu_version, int((smu_version >> 16) & 0xFF),
           int((smu_version >> 8) & 0xFF), int(smu_version & 0xFF));
  // A mismatch is reported and set-up goes on.
  if (if_version != smu->smc_driver_if_version) {
    SMU_INFO("smu driver if version = 0x%08x, smu fw if version = 0x%08x, smu fw version = 0x%08x (%d.%d.%d)",
             smu->smc_driver_if_version, if_version, smu_version, int((smu_version >> 16) & 0xFF),
             int((smu_version >> 8) & 0xFF), int(smu_version & 0xFF));
    printk(KERN_WARNING "zeduve: SMU driver if version not matched\n");
  }
  return 0;
}

int smu_v13_0_setup_pptable(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  // The id comes from the boot values, so those have to be read before this call.
  u32 id = t->boot_values.pp_table_id;
  if (smu13_pptable_id_override >= 0) {
    id = u32(smu13_pptable_id_override);
    SMU_INFO("override pptable id %d", int(id));
  }
  void* table = nullptr;
  u32 size = 0;
  // This test comes after the override, so an override of 0 selects the video BIOS table, and a
  // virtual function uses that table whatever the override says.
  if (zeduve_sriov_vf(adev) || !id) {
    SMU_INFO("use vbios provided pptable");
    u16 sz = 0;
    u8 frev, crev;
    u8* addr = nullptr;
    const int r = zeduve_atomrom_get_data_table(adev, 15, &sz, &frev, &crev, &addr);
    if (r) return r;
    table = addr;
    size = sz;
  } else {
    const firmware* fw = adev->pm.fw;
    if (!fw) return -EINVAL;
    SMU_INFO("use driver provided pptable %d", int(id));
    const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
    if (h->header_version_major != 2) {
      SMU_ERR("Unsupported smu firmware version %d.%d", int(h->header_version_major), int(h->header_version_minor));
      return -EINVAL;
    }
    if (h->header_version_minor != 1) return -EINVAL;
    // The entries and the tables they name were bounded against the file
    // when it was loaded.
    const u32 count = u32_at(fw->data + 36), at = u32_at(fw->data + 40);
    for (u32 i = 0; i < count; i++) {
      // Each entry holds the id at byte 0, the table's offset at 4 and its size at 8. The offset
      // counts from the start of the file, not from the entry, and the first entry with a matching
      // id wins.
      const u8* e = fw->data + at + i * sizeof(smc_soft_pptable_entry);
      if (u32_at(e) == id) {
        table = const_cast<u8*>(fw->data) + u32_at(e + 4);
        size = u32_at(e + 8);
        break;
      }
    }
    if (!table) return -EINVAL;
  }
  // A table that is already set is kept, so a repeated set-up changes nothing until
  // smu_v13_0_fini_smc_tables clears both fields.
  if (!t->power_play_table) t->power_play_table = table;
  if (!t->power_play_table_size) t->power_play_table_size = size;
  return 0;
}

// --- Software tables and power context ---------------------------------------------------

int smu_v13_0_init_smc_tables(smu_context* smu) {
  // The size is that of the struct which smu_v13_0_init_max_sustainable_clocks lays over
  // max_sustainable_clocks; a different struct there needs a change here as well.
  return smu_cmn_init_driver_tables(smu, sizeof(smu_13_0_max_sustainable_clocks), false);
}

int smu_v13_0_fini_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  // These are the buffers this teardown frees. power_play_table must stay off the list because it
  // is borrowed memory, and kfree on it would corrupt the heap.
  void** ptrs[] = {&t->gpu_metrics_table, &t->boot_overdrive_table, &t->overdrive_table, &t->max_sustainable_clocks,
                   &t->driver_pptable, &t->hardcode_pptable, &t->metrics_table, &t->watermarks_table};
  for (void** p : ptrs) {
    kfree(*p);
    *p = nullptr;
  }
  t->gpu_metrics_table_size = 0;
  t->hardcode_pptable_size = 0;
  t->metrics_time = 0;
  // The table points into the video BIOS or the SMC file (released next).
  t->power_play_table = nullptr;
  t->power_play_table_size = 0;
  kfree(smu->smu_dpm.dpm_context);
  kfree(smu->smu_dpm.dpm_current_power_state);
  kfree(smu->smu_dpm.dpm_request_power_state);
  smu->smu_dpm.dpm_context = smu->smu_dpm.dpm_current_power_state = smu->smu_dpm.dpm_request_power_state = nullptr;
  smu->smu_dpm.dpm_context_size = 0;
  return 0;
}

int smu_v13_0_init_power(smu_context* smu) {
  // A second set-up is refused, since it would drop the only pointer to the first allocation.
  if (smu->smu_power.power_context || smu->smu_power.power_context_size) return -EINVAL;
  smu->smu_power.power_context = kzalloc(sizeof(smu_13_0_power_context), GFP_KERNEL);
  if (!smu->smu_power.power_context) return -ENOMEM;
  smu->smu_power.power_context_size = sizeof(smu_13_0_power_context);
  return 0;
}

int smu_v13_0_fini_power(smu_context* smu) {
  // Unlike smu_v13_0_fini_smc_tables, this is not repeatable: a second call, or one without a
  // set-up, returns -EINVAL.
  if (!smu->smu_power.power_context || !smu->smu_power.power_context_size) return -EINVAL;
  kfree(smu->smu_power.power_context);
  smu->smu_power.power_context = nullptr;
  smu->smu_power.power_context_size = 0;
  return 0;
}

// --- Boot values -----------------------------------------------------------------------------

int smu_v13_0_get_vbios_bootup_values(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_bios_boot_up_values* b = &smu->smu_table.boot_values;
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* d = nullptr;
  int r = zeduve_atomrom_get_data_table(adev, 4, &size, &frev, &crev, &d);
  if (r) return r;
  if (frev != 3) {
    SMU_ERR("unknown atom_firmware_info version! for smu13");
    return -EINVAL;
  }
  // The fields read here lie in the table's first 64 bytes.
  if (size < 64) return -EINVAL;
  // SOCCLK and DCEFCLK stay 0 when the clock query fails.
  b->socclk = 0;
  b->dcefclk = 0;
  // The helper gets no table size, so the length check has to come before it.
  smu_cmn_read_boot_fields(b, d, frev, crev);
  smu_cmn_read_boot_clocks(adev, b);
  return 0;
}

// --- Table and pool locations -----------------------------------------------------------------

int smu_v13_0_notify_memory_pool_location(smu_context* smu) {
  smu_table* pool = &smu->smu_table.memory_pool;
  // Without a pool there is nothing to announce, and that is a success.
  if (!pool->size || !pool->mc_address) return 0;
  const u64 gpu = pool->mc_address;
  // The order is high half, low half, then size, and the first failure ends the sequence.
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DramLogSetDramAddrHigh, u32(gpu >> 32), nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DramLogSetDramAddrLow, u32(gpu), nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DramLogSetDramSize, u32(pool->size), nullptr);
  return r;
}

int smu_v13_0_set_driver_table_location(smu_context* smu) { return smu_cmn_set_driver_table_location(smu); }

int smu_v13_0_set_tool_table_location(smu_context* smu) { return smu_cmn_set_tool_table_location(smu); }

int smu_v13_0_init_display_count(smu_context* smu, u32 count) {
  if (!smu->pm_enabled) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_NumOfDisplays, count, nullptr);
}

// --- Features ----------------------------------------------------------------------------------

int smu_v13_0_set_allowed_mask(smu_context* smu) {
  smu_feature* f = &smu->smu_feature;
  // Holding the lock across both messages makes the two halves come from the same mask.
  mutex_lock(&f->lock);
  int r = 0;
  // With an empty mask or fewer than 64 features no message goes out and the result is 0.
  if (f->allowed && f->feature_num >= 64) {
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetAllowedFeaturesMaskHigh, u32(f->allowed >> 32), nullptr);
    if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetAllowedFeaturesMaskLow, u32(f->allowed), nullptr);
  }
  mutex_unlock(&f->lock);
  return r;
}

int smu_v13_0_system_features_control(smu_context* smu, bool en) {
  smu_feature* f = &smu->smu_feature;
  int r = smu_cmn_send_smc_msg(smu, en ? SMU_MSG_EnableAllSmuFeatures : SMU_MSG_DisableAllSmuFeatures, nullptr);
  if (r) return r;
  // The cached masks are cleared once the firmware has accepted the switch. After enabling they
  // are read back rather than assumed, and if the read fails they stay 0.
  f->enabled = f->supported = 0;
  if (en) {
    u32 m[2] = {};
    r = smu->ppt_funcs && smu->ppt_funcs->get_enabled_mask ? smu->ppt_funcs->get_enabled_mask(smu, m, 2)
                                                             : smu_cmn_get_enabled_mask(smu, m, 2);
    if (r) return r;
    // The high word is widened before the shift: m[0] = 0x5 and m[1] = 0x1 give 0x100000005.
    f->enabled = f->supported = u64{m[1]} << 32 | m[0];
  }
  return 0;
}

int smu_v13_0_notify_display_change(smu_context* smu) {
  if (smu->pm_enabled && smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT) && smu->adev->gmc.vram_type == 6)
    return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetUclkFastSwitch, 1, nullptr);
  return 0;
}

// --- Power limits ---------------------------------------------------------------------------

int smu_v13_0_get_current_power_limit(smu_context* smu, u32* power_limit) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_PPT_BIT)) return -EINVAL;
  // The limit depends on the power source, index 0 for AC and 1 for battery, translated to the
  // chip's own number.
  const int src = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_PWR, smu->adev->pm.ac_power ? 0 : 1);
  if (src < 0) return -EINVAL;
  // The source goes in the upper 16 bits, so source 1 is sent as 0x10000, and the reply lands
  // directly in *power_limit.
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetPptLimit, u32(src) << 16, power_limit);
  if (r) SMU_ERR("[%s] get PPT limit failed!", __func__);
  return r;
}

int smu_v13_0_set_power_limit(smu_context* smu, u32 n) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_PPT_BIT)) {
    SMU_ERR("Setting new power limit is not supported!");
    return -EOPNOTSUPP;
  }
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetPptLimit, n, nullptr);
  if (r) {
    SMU_ERR("[%s] Set power limit Failed!", __func__);
    return r;
  }
  // The cached limit changes only after the firmware has accepted n, so a failed call leaves the
  // old value.
  smu->current_power_limit = n;
  return 0;
}

// --- Maximum sustainable clocks ----------------------------------------------------------------

namespace {
bool has_msg(smu_context* smu, u32 msg) { return smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_MSG, msg) >= 0; }

int max_clock(smu_context* smu, u32 clk, u32* out) {
  // A chip lacking either message returns success with *out untouched, so the caller's starting
  // value stands.
  if (!has_msg(smu, SMU_MSG_GetDcModeMaxDpmFreq) || !has_msg(smu, SMU_MSG_GetMaxDpmFreq)) return 0;
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk);
  if (chip < 0) return -EINVAL;
  u32 v = 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDcModeMaxDpmFreq, u32(chip) << 16, &v);
  if (r) {
    SMU_ERR("[GetMaxSustainableClock] Failed to get max DC clock from SMC!");
    return r;
  }
  // A DC limit of 0 means there is none, so the AC maximum is asked for instead.
  if (!v) {
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetMaxDpmFreq, u32(chip) << 16, &v);
    if (r) {
      SMU_ERR("[GetMaxSustainableClock] failed to get max AC clock from SMC!");
      return r;
    }
  }
  *out = v;
  return 0;
}
}  // namespace

int smu_v13_0_init_max_sustainable_clocks(smu_context* smu) {
  auto* m = static_cast<smu_13_0_max_sustainable_clocks*>(smu->smu_table.max_sustainable_clocks);
  if (!m) return -EINVAL;
  const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
  // The boot values serve as fallbacks for clocks whose DPM feature is off. They are divided by
  // 100 to give MHz: 50000 becomes 500.
  m->uclock = b.uclk / 100;
  m->soc_clock = b.socclk / 100;
  m->dcef_clock = b.dcefclk / 100;
  // These three have no boot value to fall back on; all bits set stands for no known limit.
  m->display_clock = m->phy_clock = m->pixel_clock = 0xFFFFFFFF;
  struct Read {
    u32 feature, clk;
    u32* out;
    const char* name;
  };
  const Read reads[] = {{SMU_FEATURE_DPM_UCLK_BIT, SMU_UCLK, &m->uclock, "UCLK"},
                        {SMU_FEATURE_DPM_SOCCLK_BIT, SMU_SOCCLK, &m->soc_clock, "SOCCLK"},
                        {SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_DCEFCLK, &m->dcef_clock, "DCEFCLK"},
                        {SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_DISPCLK, &m->display_clock, "DISPCLK"},
                        {SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_PHYCLK, &m->phy_clock, "PHYCLK"},
                        {SMU_FEATURE_DPM_DCEFCLK_BIT, SMU_PIXCLK, &m->pixel_clock, "PIXCLK"}};
  // The loop variable hides the register reader rd, so a register read inside this loop needs
  // another name. The first failure ends the loop, with the rows before it already updated.
  for (const Read& rd : reads) {
    if (!smu_cmn_feature_is_enabled(smu, rd.feature)) continue;
    if (int r = max_clock(smu, rd.clk, rd.out)) {
      SMU_ERR("[%s] failed to get max %s from SMC!", "smu_v13_0_init_max_sustainable_clocks", rd.name);
      return r;
    }
  }
  // The memory clock is held to the SOC clock: 1000 and 971 make both 971.
  if (m->soc_clock < m->uclock) m->uclock = m->soc_clock;
  return 0;
}

int smu_v13_0_get_max_sustainable_clocks_by_dc(smu_context* smu, void* out) {
  auto* m = static_cast<smu_13_0_max_sustainable_clocks*>(smu->smu_table.max_sustainable_clocks);
  auto* c = static_cast<pp_smu_nv_clock_table*>(out);
  if (!m || !c) return -EINVAL;
  // The table is kept in MHz and handed out in kHz.
  c->displayClockInKhz = m->display_clock * 1000;
  c->phyClockInKhz = m->phy_clock * 1000;
  c->pixelClockInKhz = m->pixel_clock * 1000;
  c->uClockInKhz = m->uclock * 1000;
  c->dcfClockInKhz = m->dcef_clock * 1000;
  c->socClockInKhz = m->soc_clock * 1000;
  // No limits are kept for these three, so they are reported as 0.
  c->dscClockInKhz = c->dppClockInKhz = c->fabricClockInKhz = 0;
  return 0;
}

// --- Thermal and SMU interrupts ----------------------------------------------------------------

int smu_v13_0_set_irq_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  smu_context* smu = &adev->smu;
  if (state == 1) {
    const int shutdown = smu->thermal_range.software_shutdown_temp;
    // The shutdown temperature is already in degrees, while min is in thousandths and is divided
    // by 1000. Both are clamped to 0..255 because each has only one byte in the register, and a
    // larger value would spill into the next field.
    const u32 high = shutdown < 0 ? 0 : shutdown > 255 ? 255 : u32(shutdown);
    const int low_c = smu->thermal_range.min / 1000;
    const u32 low = low_c < 0 ? 0 : low_c > 255 ? 255 : u32(low_c);
    u32 v = rd(adev, thm(adev, THM_THERMAL_INT_CTRL), kThmBlock);
    // Keep bits 16-23, 27 and 28; alerts, masks clear, interrupts on, credit 5.
    v = (v & 0x18FF0000u) | high | low << 8 | 1u << 28 | 5u << 29;
    wr(adev, thm(adev, THM_THERMAL_INT_CTRL), v, kThmBlock);
    // The limits are in place before the interrupts are enabled, so none can fire against old
    // limits.
    wr(adev, thm(adev, THM_THERMAL_INT_ENA), 0x38, kThmBlock);
    v = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT), kMp1Block);
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT), (v & ~0x1FFu) | 0xFE, kMp1Block);
    v = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), kMp1Block);
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), v & ~1u, kMp1Block);
  } else if (state == 0) {
    const u32 v = rd(adev, thm(adev, THM_THERMAL_INT_CTRL), kThmBlock);
    // Sets mask bits 24 and 25, which the enabling branch clears, before the enables are dropped.
    // The limits stay in the register.
    wr(adev, thm(adev, THM_THERMAL_INT_CTRL), v | 0x3000000u, kThmBlock);
    wr(adev, thm(adev, THM_THERMAL_INT_ENA), 0, kThmBlock);
    const u32 c = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), kMp1Block);
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), c | 1u, kMp1Block);
  }
  return 0;
}

namespace {
// smu_v13_0_register_irq_handler points the interrupt source at this constant table, and the core
// then calls both methods through it.
constexpr zeduve_irq_src_funcs kIrqFuncs = {smu_v13_0_set_irq_state, smu_v13_0_irq_process};
}  // namespace

int smu_v13_0_irq_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  smu_context* smu = &adev->smu;
  const u32 client = entry->client_id, src = entry->src_id;
  // Any event from the SMUIO client and the high thermal source power the machine off. The low
  // source and unknown thermal sources are only logged, and other clients fall through silently.
  if (client == SMU13_IH_CLIENT_THM) {
    if (src == SMU13_THM_SRC_HIGH) {
      printk(KERN_EMERG "zeduve: ERROR: GPU over temperature range(SW CTF) detected!\n");
      printk(KERN_EMERG "zeduve: ERROR: System is going to shutdown due to GPU SW CTF!\n");
      orderly_poweroff(true);
    } else if (src == SMU13_THM_SRC_LOW) {
      printk(KERN_EMERG "zeduve: ERROR: GPU under temperature range detected\n");
    } else {
      printk(KERN_EMERG "zeduve: ERROR: GPU under temperature range unknown src id (%d)\n", int(src));
    }
  } else if (client == SMU13_IH_CLIENT_SMUIO) {
    printk(KERN_EMERG "zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!\n");
    printk(KERN_EMERG "zeduve: ERROR: System is going to shutdown due to GPU HW CTF!\n");
    orderly_poweroff(true);
  } else if (client == SMU13_IH_CLIENT_MP1 && src == SMU13_MP1_SRC_SW_INT) {
    // Bit 0 of this register is the mask that smu_v13_0_set_irq_state handles, so bit 8 is added
    // to the value read; writing 0x100 alone would also change the mask.
    const u32 c = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), kMp1Block);
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), c | 0x100u, kMp1Block);
    switch (entry->src_data[0]) {
      // The acknowledgement is a message, which takes the message lock and
      // polls for up to two seconds: the work item sends it.
      case SMU13_CTX_AC:
      case SMU13_CTX_DC: schedule_work(&smu->interrupt_work); break;
      case SMU13_CTX_THROTTLING:
        // Each throttling event is counted, even when logging is off or the rate limit holds the
        // log back.
        smu->throttle_int_counter++;
        if (smu->throttling_logging_on && ratelimit_allow(&smu->throttling_logging_rs, "smu_v13_0_irq_process"))
          schedule_work(&smu->throttling_logging_work);
        break;
      default: break;
    }
  }
  return 0;
}

void smu_v13_0_interrupt_work(smu_context* smu) {
  // A work item has no caller to return an error to, so a failure is only logged.
  if (smu_cmn_send_smc_msg(smu, SMU_MSG_ReenableAcDcInterrupt, nullptr)) SMU_ERR("Ack AC/DC interrupt Failed!");
}

int smu_v13_0_register_irq_handler(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  zeduve_irq_src* s = &smu->irq_source;
  // The interrupt core allocates the enable counter.
  s->num_types = 1;
  s->enabled_types = nullptr;
  s->funcs = &kIrqFuncs;
  smu->throttling_logging_on = true;
  // At 100 ticks a second this is one throttling log per 60 seconds.
  smu->throttling_logging_rs = RATELIMIT_STATE_INIT(60 * 100, 1);
  // The source has to be filled in before the first registration, because the core may use it from
  // then on.
  int r = zeduve_irq_add(adev, SMU13_IH_CLIENT_THM, SMU13_THM_SRC_HIGH, s);
  if (!r) r = zeduve_irq_add(adev, SMU13_IH_CLIENT_THM, SMU13_THM_SRC_LOW, s);
  if (!r) r = zeduve_irq_add(adev, SMU13_IH_CLIENT_SMUIO, SMU13_SMUIO_SRC_CTF, s);
  if (!r) r = zeduve_irq_add(adev, SMU13_IH_CLIENT_MP1, SMU13_MP1_SRC_SW_INT, s);
  return r;
}

int smu_v13_0_enable_thermal_alert(smu_context* smu) {
  // No thermal controller means no alert to enable. The matching disable then finds no reference
  // and does nothing either.
  if (!smu->smu_table.thermal_controller_type) return 0;
  return zeduve_irq_get(smu->adev, &smu->irq_source, 0);
}

int smu_v13_0_disable_thermal_alert(smu_context* smu) {
  const zeduve_irq_src* s = &smu->irq_source;
  // Only a reference that was taken is dropped.
  if (!s->enabled_types || !s->enabled_types[0]) return 0;
  return zeduve_irq_put(smu->adev, &smu->irq_source, 0);
}

// --- Voltage and display requests ------------------------------------------------------------

int smu_v13_0_get_gfx_vdd(smu_context* smu, u32* value) {
  zeduve_device* adev = smu->adev;
  if (!value) return -EINVAL;
  const u32 vid = (rd(adev, smuio(adev, SMUIO_SVI_PLANE_TELEMETRY), kSmuioBlock) >> 16) & 0xFF;
  // The voltage falls by 6.25 mV per step from 1550 mV. Counting in quarter millivolts keeps this
  // in integers: step 64 gives (6200 - 1600) / 4 = 1150.
  const int mv = (6200 - 25 * int(vid)) / 4;
  *value = u32(u16(mv));
  return 0;
}

int smu_v13_0_set_min_deep_sleep_dcefclk(smu_context* smu, u32 clk) {
  return smu_cmn_set_min_deep_sleep_dcefclk(smu, clk, "SMU13");
}

int smu_v13_0_display_clock_voltage_request(smu_context* smu, void* req) {
  u32 clk = 0, mhz = 0;
  // Zero or a negative result ends the request here; only a positive one means that clk and mhz
  // are filled in and a clock must be set.
  if (const int r = smu_cmn_display_clock_request(smu, req, __func__, &clk, &mhz); r <= 0) return r;
  if (clk != SMU_UCLK) return smu_v13_0_set_hard_freq_limited_range(smu, clk, mhz, 0);
  if (smu->disable_uclk_switch) return 0;
  const int r = smu_v13_0_set_hard_freq_limited_range(smu, clk, mhz, 0);
  smu->hard_min_uclk_req_from_dal = mhz;
  return r;
}

// --- Fan -----------------------------------------------------------------------------------

u32 smu_v13_0_get_fan_control_mode(smu_context* smu) {
  // The mode is not stored but read from the feature bit, so it also reflects a change made by the
  // speed setters, which turn that feature off.
  return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT) ? ZEDUVE_FAN_CTRL_AUTO : ZEDUVE_FAN_CTRL_MANUAL;
}

namespace {
int smu_v13_0_auto_fan_control(smu_context* smu, bool on) {
  // On a chip without the feature this is a success, so the speed setters go on to write the
  // registers.
  if (!smu_cmn_feature_is_supported(smu, SMU_FEATURE_FAN_CONTROL_BIT)) return 0;
  const int r = smu_cmn_feature_set_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT, on);
  if (r) SMU_ERR("[%s]%s smc FAN CONTROL feature failed!", "smu_v13_0_auto_fan_control", on ? "Start" : "Stop");
  return r;
}
void set_fan_static_mode(zeduve_device* adev, u32 mode) {
  u32 v = rd(adev, thm(adev, THM_CG_FDO_CTRL2), kThmBlock);
  // Clears the low byte and bits 11 to 13, then puts the mode in those three bits: mode 5 becomes
  // 0x2800 and mode 1 becomes 0x800.
  v = (v & ~0xFFu & ~(7u << 11)) | (mode & 7) << 11;
  wr(adev, thm(adev, THM_CG_FDO_CTRL2), v, kThmBlock);
}
}  // namespace

int smu_v13_0_set_fan_speed_percent(smu_context* smu, u32 speed) {
  zeduve_device* adev = smu->adev;
  // Firmware control has to stop first, or it would compete with the duty written below.
  if (smu_v13_0_auto_fan_control(smu, false)) return -EINVAL;
  // The low byte is the duty that stands for 100 percent. It scales the request: 255 at 40 percent
  // gives 102. Since speed is capped at 100, the result fits the same 8 bits.
  const u32 full = rd(adev, thm(adev, THM_CG_FDO_CTRL1), kThmBlock) & 0xFF;
  if (!full) return -EINVAL;
  const u32 duty = full * (speed > 100 ? 100 : speed) / 100;
  const u32 v = rd(adev, thm(adev, THM_CG_FDO_CTRL0), kThmBlock);
  wr(adev, thm(adev, THM_CG_FDO_CTRL0), (v & ~0xFFu) | duty, kThmBlock);
  // The mode is switched last, so the fan goes to static control with the new duty already in
  // place.
  set_fan_static_mode(adev, 1);
  return 0;
}

int smu_v13_0_set_fan_speed_rpm(smu_context* smu, u32 speed) {
  zeduve_device* adev = smu->adev;
  // Above 0x1FFFFFFF, 8 x rpm would wrap in 32 bits.
  if (!speed || speed > 0x1FFFFFFFu) return -EINVAL;
  if (int r = smu_v13_0_auto_fan_control(smu, false)) return r;
  // The product needs 64 bits: a reference of 10000 gives 6000000000. At 3000 rpm that is divided
  // by 24000, for a period of 250000.
  const u64 period = u64{adev->clock.spll.reference_freq} * 600000u / (8u * speed);
  const u32 v = rd(adev, thm(adev, THM_CG_TACH_CTRL), kThmBlock);
  // The low three bits are another field and are kept; the period starts at bit 3.
  wr(adev, thm(adev, THM_CG_TACH_CTRL), (v & 7u) | u32(period) << 3, kThmBlock);
  set_fan_static_mode(adev, 5);
  return 0;
}

int smu_v13_0_set_fan_control_mode(smu_context* smu, u32 mode) {
  int r = 0;
  // NONE means no control, hence full speed. MANUAL only stops the firmware and sets no speed of
  // its own. An unknown mode does nothing and returns 0.
  switch (mode) {
    case ZEDUVE_FAN_CTRL_NONE: r = smu_v13_0_set_fan_speed_percent(smu, 100); break;
    case ZEDUVE_FAN_CTRL_MANUAL: r = smu_v13_0_auto_fan_control(smu, false); break;
    case ZEDUVE_FAN_CTRL_AUTO: r = smu_v13_0_auto_fan_control(smu, true); break;
    default: break;
  }
  if (r) {
    SMU_ERR("[%s]Set fan control mode failed!", __func__);
    // Whatever the error was, callers see -EINVAL.
    return -EINVAL;
  }
  return 0;
}

// --- Small messages -------------------------------------------------------------------------

int smu_v13_0_set_xgmi_pstate(smu_context* smu, u32 pstate) {
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetXgmiMode, pstate ? 1 : 0, nullptr);
}

int smu_v13_0_gfx_off_control(smu_context* smu, bool enable) {
  // Other chips, and a device whose feature bit is clear, get 0 without a message. Unlike the SMU
  // 12 version, disabling does not wait for the GFX block to come on.
  if (smu->adev->asic_type != CHIP_VEZUDO_DURO || !(smu->adev->pm.pp_feature & 0x8000)) return 0;
  return smu_cmn_send_smc_msg(smu, enable ? SMU_MSG_AllowGfxOff : SMU_MSG_DisallowGfxOff, nullptr);
}

int smu_v13_0_set_hda_d3_pme(smu_context* smu) { return smu_cmn_send_smc_msg(smu, SMU_MSG_BacoAudioD3PME, nullptr); }

int smu_v13_0_mode1_reset(smu_context* smu) {
  // The firmware version decides which message is used, so pm.fw_version must be set before a
  // reset is requested.
  const int r = smu->adev->pm.fw_version >= SMU13_MODE1_DRIVER_RESET_VERSION
                    ? smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GfxDeviceDriverReset, 1, nullptr)
                    : smu_cmn_send_smc_msg(smu, SMU_MSG_Mode1Reset, nullptr);
  // The delay gives the chip time to reset and is skipped if the firmware refused.
  if (!r) msleep(500);
  return r;
}

int smu_v13_0_mode2_reset(smu_context* smu) {
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GfxDeviceDriverReset, 2, nullptr);
  // Here the delay is taken even after a failed message.
  msleep(500);
  return r;
}

int smu_v13_0_wait_for_event(smu_context* smu, u32 event, u64) {
  // Despite the name nothing is waited for: event 0 sends one recovery message, other events are
  // refused, and the last argument is ignored.
  if (event != 0) return -EINVAL;
  return smu_cmn_send_smc_msg(smu, SMU_MSG_GfxDriverResetRecovery, nullptr);
}

int smu_v13_0_set_power_source(smu_context* smu, u32 power_src) {
  const int src = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_PWR, power_src);
  if (src < 0) return -EINVAL;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_NotifyPowerSource, u32(src), nullptr);
}

// --- Frequencies -------------------------------------------------------------------------------

int smu_v13_0_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  return smu_cmn_get_dpm_ultimate_freq(smu, clk_type, min, max);
}

int smu_v13_0_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  return smu_cmn_set_soft_freq_range(smu, clk_type, min, max);
}

int smu_v13_0_set_hard_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  return smu_cmn_set_hard_freq_range(smu, clk_type, min, max);
}

int smu_v13_0_set_performance_level(smu_context* smu, u32 level) {
  auto* dc = static_cast<smu_13_0_dpm_context*>(smu->smu_dpm.dpm_context);
  if (!dc) return -EINVAL;
  const smu_13_0_dpm_table& gt = dc->gfx_table;
  const smu_umd_pstate_table& p = smu->pstate_table;
  u32 lo = 0, hi = 0;
  switch (level) {
    // AUTO opens the whole range of the GFX table while the other working levels pin both ends to
    // one clock. For a table of 500 to 1500, AUTO asks for 500 to 1500 and LOW for 500 to 500.
    case ZEDUVE_DPM_FORCED_LEVEL_AUTO: lo = gt.min, hi = gt.max; break;
    case ZEDUVE_DPM_FORCED_LEVEL_LOW: lo = hi = gt.min; break;
    case ZEDUVE_DPM_FORCED_LEVEL_HIGH: lo = hi = gt.max; break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD: lo = hi = p.gfxclk_pstate.standard; break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK: lo = hi = p.gfxclk_pstate.min; break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK: lo = hi = p.gfxclk_pstate.peak; break;
    // These levels leave the current range as it is.
    case ZEDUVE_DPM_FORCED_LEVEL_MANUAL:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT: return 0;
    default: SMU_ERR("Invalid performance level %d", int(level)); return -EINVAL;
  }
  // A zero means that the table or the pstate was not filled in. Nothing is sent, and the call
  // still succeeds.
  if (!lo || !hi) return 0;
  const int r = smu_v13_0_set_soft_freq_limited_range(smu, SMU_GFXCLK, lo, hi);
  if (r) return r;
  // The current range is recorded only after the firmware has taken it.
  dc->gfx_curr_min = lo;
  dc->gfx_curr_max = hi;
  return 0;
}

// --- DPM tables ------------------------------------------------------------------------------

int smu_v13_0_get_dpm_freq_by_index(smu_context* smu, u32 clk_type, u16 level, u32* value) {
  return smu_cmn_get_dpm_freq_by_index(smu, clk_type, level, value);
}

int smu_v13_0_get_dpm_level_count(smu_context* smu, u32 clk_type, u32* value) {
  // Index 0xFF asks for the highest level index instead of a frequency, so the count is one more:
  // a reply of 7 means 8 levels.
  const int r = smu_v13_0_get_dpm_freq_by_index(smu, clk_type, 0xFF, value);
  if (!r) ++*value;
  return r;
}

int smu_v13_0_set_single_dpm_table(smu_context* smu, u32 clk_type, smu_13_0_dpm_table* table) {
  u32 count = 0;
  int r = smu_v13_0_get_dpm_level_count(smu, clk_type, &count);
  if (r) {
    SMU_ERR("[%s] failed to get dpm levels!", "smu_v13_0_set_single_dpm_table");
    return r;
  }
  // The table holds 16 levels: a firmware that claims more is cut there.
  if (count > MAX_DPM_LEVELS) count = MAX_DPM_LEVELS;
  table->count = count;
  // Without levels the table's min and max keep their earlier values.
  if (!count) return 0;
  for (u32 i = 0; i < count; i++) {
    u32 v = 0;
    // A failure here leaves count set and only the levels before i filled, so the table must not
    // be used after an error.
    if ((r = smu_v13_0_get_dpm_freq_by_index(smu, clk_type, u16(i), &v))) {
      SMU_ERR("[%s] failed to get dpm freq by index!", "smu_v13_0_set_single_dpm_table");
      return r;
    }
    table->dpm_levels[i].value = v;
    table->dpm_levels[i].enabled = 1;
  }
  // Relies on the firmware listing levels from lowest to highest: 500, 800, 1100, 1500 give min
  // 500 and max 1500.
  table->min = table->dpm_levels[0].value;
  table->max = table->dpm_levels[count - 1].value;
  return 0;
}

int smu_v13_0_get_dpm_freq_range(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  // Either output may be null, but not both.
  if (!min && !max) return -EINVAL;
  int r;
  if (min && (r = smu_v13_0_get_dpm_freq_by_index(smu, clk_type, 0, min))) return r;
  if (max) {
    // The maximum takes two queries: the first returns the top index, the second the frequency at
    // that index.
    u32 top = 0;
    if ((r = smu_v13_0_get_dpm_freq_by_index(smu, clk_type, 0xFF, &top))) return r;
    if ((r = smu_v13_0_get_dpm_freq_by_index(smu, clk_type, u16(top), max))) return r;
  }
  return 0;
}

// --- PCIe ---------------------------------------------------------------------------------------

int smu_v13_0_get_current_pcie_link_width_level(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  // The level is in bits 4 to 6, so 0x60 gives level 6, which the width table turns into 16 lanes.
  return int((RREG32_PCIE(smnPCIE_LC_LINK_WIDTH_CNTL) >> 4) & 7);
}

u16 smu_v13_0_get_current_pcie_link_width(smu_context* smu) {
  const int level = smu_v13_0_get_current_pcie_link_width_level(smu);
  // Level 7 lies past the table's end and is reported as 0 lanes.
  return level < 7 ? kLinkWidth[level] : 0;
}

int smu_v13_0_get_current_pcie_link_speed_level(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  // The level is in bits 5 to 7, so 0x60 gives level 3, or 16 GT/s.
  return int((RREG32_PCIE(smnPCIE_LC_SPEED_CNTL) >> 5) & 7);
}

u16 smu_v13_0_get_current_pcie_link_speed(smu_context* smu) {
  const int level = smu_v13_0_get_current_pcie_link_speed_level(smu);
  // Levels past the table's four entries are reported as the slowest speed, 25.
  return level >= 4 ? kLinkSpeed[0] : kLinkSpeed[level];
}

}  // namespace orv

// The operations the SMU 11 chips share: the SMC file and its upload, the
// firmware checks, the VezerIvir table, the boot values from the video
// BIOS, table and pool locations, feature control, the thermal interrupts,
// the fan, power limits, BACO and resets, DPM tables, forced levels and
// deep sleep.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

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
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

using namespace smu11_regs;

// These three turn an offset inside a hardware block into the register address that `rd` and `wr`
// take. The address and the block number passed alongside it must name the same block, as in
// `rd(adev, thm(adev, off), kThmBlock)`.
u32 thm(zeduve_device* adev, u32 off) { return soc15_reg(adev, THM_HWIP, 0, 0, off); }
u32 mp1(zeduve_device* adev, u32 off) { return soc15_reg(adev, MP1_HWIP, 0, 0, off); }
u32 smuio(zeduve_device* adev, u32 off) { return soc15_reg(adev, SMUIO_HWIP, 0, 0, off); }
u32 rd(zeduve_device* adev, u32 reg, u32 hwip) { return soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, hwip); }
void wr(zeduve_device* adev, u32 reg, u32 v, u32 hwip) { soc15_rlc_wreg(adev, reg, v, SOC15_RLC_PLAIN, hwip); }
// Hardware-block numbers of the RLC-routed access.
constexpr u32 kThmBlock = 24, kSmuioBlock = 21, kMp1Block = 15;

// Pairs a chip with the firmware interface version this driver was built for.
// `smu_v11_0_check_fw_version` looks the chip up here. A chip without a row keeps the value
// 0xFFFFFFFF there and is reported as unsupported.
constexpr u32 kDriverIfVersions[][2] = {
    {CHIP_VOVUDARU, 0x17}, {CHIP_ZIZA10, 0x37}, {CHIP_VUDAZI_ROZEV, 0x8}, {CHIP_ZIZA14, 0x38},
    {CHIP_ZIZA12, 0x38},   {CHIP_ROROZE_ZARUZOR, 0x40}, {CHIP_DARA_ZUDIVEVO, 0xE}, {CHIP_VEROZUD, 0x3},
    {CHIP_REDIZAV_UZUVIVEZ, 0xF}, {CHIP_DORIV_UROV, 0xD},
};

// Lane counts by the link-width level of the PCIe register. There are seven entries, while the
// register field can hold 0 to 7, so the reader has to bound the index.
constexpr u16 kLinkWidth[] = {0, 1, 2, 4, 8, 12, 16};
// Link speeds in tenths of GT/s, so 25 is 2.5 GT/s and 160 is 16 GT/s. The speed field has two
// bits, so its four values cover this table exactly.
constexpr u16 kLinkSpeed[] = {25, 50, 80, 160};

// The chip's part of the firmware file name. A null result makes `smu_v11_0_init_microcode` fail
// with -EINVAL, so a new chip that loads its own SMC file needs a row here as well as in
// `kDriverIfVersions`.
const char* fw_name_part(u32 chip) {
  switch (chip) {
    case CHIP_VOVUDARU: return "vovudaru";
    case CHIP_ZIZA10: return "ziza10";
    case CHIP_ZIZA14: return "ziza14";
    case CHIP_ZIZA12: return "ziza12";
    case CHIP_ROROZE_ZARUZOR: return "roroze_zaruzor";
    case CHIP_DARA_ZUDIVEVO: return "dara_zudivevo";
    case CHIP_REDIZAV_UZUVIVEZ: return "redizav_uzuvivez";
    case CHIP_DORIV_UROV: return "doriv_urov";
    default: return nullptr;
  }
}

// Bounds check written so that it cannot wrap: the length is compared with what is left after
// `off`, and the subtraction runs only once `off <= size` holds. For a file of 100 bytes, offset
// 90 with length 10 passes and length 11 does not; offset 100 passes only with length 0.
bool in_file(u64 off, u64 len, u64 size) { return off <= size && len <= size - off; }

// Logs which header field is bad and returns -EINVAL, so a caller can report and fail in one
// return statement.
int out_of_file(const char* field, u32 size) {
  DRM_ERROR("firmware header field %s points outside the file of %u bytes\n", field, size);
  return -EINVAL;
}

u32 u32_at(const u8* p) { return zeduve_fw_le32(p); }

}  // namespace

// --- Firmware ---------------------------------------------------------------------------

int smu_v11_0_check_smc_file(const firmware* fw) {
  // The common header is checked first, because everything below reads fields through it. The
  // extra work after that concerns only format 2.1, which carries a list of several PPTables.
  int r = zeduve_ucode_check_header(fw, ZEDUVE_UCODE_KIND_SMC);
  if (r) return r;
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
  if (h->header_version_major != 2 || h->header_version_minor != 1) return 0;
  const u32 count = u32_at(fw->data + 36), at = u32_at(fw->data + 40);
  // The whole entry array must lie in the file before an entry is read. The count is widened to 64
  // bits, so a huge count from the file cannot wrap the product to a small length that would pass.
  if (!in_file(at, u64{count} * sizeof(smc_soft_pptable_entry), fw->size))
    return out_of_file("pptable_entry_offset", fw->size);
  for (u32 i = 0; i < count; i++) {
    const u8* e = fw->data + at + i * sizeof(smc_soft_pptable_entry);
    // Each entry's own table is bounded too: bytes 4 to 7 hold its offset and bytes 8 to 11 its
    // size. `smu_v11_0_setup_pptable` relies on this check and uses both values without testing
    // them again.
    if (!in_file(u32_at(e + 4), u32_at(e + 8), fw->size)) return out_of_file("ppt_offset_bytes", fw->size);
  }
  return 0;
}

// Requests the chip's SMC file, checks it and keeps it in `adev->pm.fw` until
// `smu_v11_0_fini_microcode`. The file stays in use after the upload as well, since
// `smu_v11_0_setup_pptable` may point the PPTable straight into it.
int smu_v11_0_init_microcode(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  // A virtual function on these two chips succeeds without a file, so `adev->pm.fw` may be null
  // after a return of 0. Later users of the file test for that.
  if (zeduve_sriov_vf(adev) && (adev->asic_type == CHIP_ZIZA12 || adev->asic_type == CHIP_ROROZE_ZARUZOR)) return 0;
  const char* part = fw_name_part(adev->asic_type);
  if (!part) {
    SMU_ERR("Unsupported ASIC type %d", int(adev->asic_type));
    return -EINVAL;
  }
  // The longest name, "zeduve/redizav_uzuvivez_smc.bin", takes 31 characters and the terminator. A
  // longer chip part needs a larger buffer, otherwise `snprintf` cuts the name short.
  char name[36];
  snprintf(name, sizeof name, "zeduve/%s_smc.bin", part);
  int r = request_firmware(&adev->pm.fw, name, &adev->pdev->dev);
  if (!r) r = smu_v11_0_check_smc_file(adev->pm.fw);
  // One path serves both a failed request and a file that failed the check. The pointer is cleared
  // after the release, so that no later step uses or releases a dead file.
  if (r) {
    DRM_ERROR("smu_v11_0: Failed to load firmware \"%s\"\n", name);
    release_firmware(adev->pm.fw);
    adev->pm.fw = nullptr;
    return r;
  }
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(adev->pm.fw->data);
  adev->pm.fw_version = h->ucode_version;
  // When the PSP loads firmware, the file is only entered in the ucode list here, and its size is
  // added to the total rounded up to whole 4096-byte pages: 5000 bytes count as 8192.
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
    zeduve_firmware_info* u = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
    u->ucode_id = ZEDUVE_UCODE_ID_SMC;
    u->fw = adev->pm.fw;
    adev->firmware.fw_size += (h->ucode_size_bytes + 4095u) & ~4095u;
  }
  return 0;
}

void smu_v11_0_fini_microcode(smu_context* smu) { smu_cmn_fini_microcode(smu); }

// Direct upload through the PCIe register window: copies the image word by word into MP1's SRAM,
// toggles the control register, then waits for the firmware to report that its interrupts are
// enabled. Returns -ETIME if that never happens within `usec_timeout` polls.
int smu_v11_0_load_microcode(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  const firmware* fw = adev->pm.fw;
  if (!fw) return -EINVAL;
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
  const u8* src = fw->data + h->ucode_array_offset_bytes;
  const u32 n = h->ucode_size_bytes / 4;
  // The first and the last word of the image are not written: with n = 4, only words 1 and 2 go
  // out. Writing the bound as `i + 1 < n` keeps an image of zero words from wrapping, which `i < n
  // - 1` would do in unsigned arithmetic.
  for (u32 i = 1; i + 1 < n; i++) WREG32_PCIE(regs::smnMP1_SRAM + 4 * i, u32_at(src + 4 * i));
  // The 1 and then the 0 must follow the complete copy, and the flag polled below is only
  // meaningful after both writes.
  WREG32_PCIE(regs::smnMP1_PUB_CTRL, 1);
  WREG32_PCIE(regs::smnMP1_PUB_CTRL, 0);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED) return 0;
    udelay(1);
  }
  return -ETIME;
}

// A single look at the flag that `smu_v11_0_load_microcode` polls for, without waiting. It suits
// firmware that something else has loaded and that should already be running.
int smu_v11_0_check_fw_status(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  return (RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED) ? 0 : -EIO;
}

// Asks the running firmware for its versions and stores them next to the version the driver
// expects. A mismatch, or a chip without a table row, is logged but still returns 0; only a failed
// query is an error.
int smu_v11_0_check_fw_version(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  u32 if_version = 0xFF, smu_version = 0xFF;
  int r = smu_cmn_get_smc_version(smu, &if_version, &smu_version);
  if (r) return r;
  // On an APU the version reported by the running firmware becomes the recorded firmware version.
  // On other chips the version taken from the file header stays.
  if (smu->is_apu) adev->pm.fw_version = smu_version;
  smu->smc_driver_if_version = 0xFFFFFFFF;
  bool known = false;
  for (const auto& v : kDriverIfVersions)
    if (v[0] == adev->asic_type) {
      smu->smc_driver_if_version = v[1];
      known = true;
    }
  if (!known) SMU_ERR("smu unsupported asic type:%d.", int(adev->asic_type));
  smu->smc_fw_if_version = if_version;
  smu->smc_fw_version = smu_version;
  if (if_version != smu->smc_driver_if_version) {
    // The firmware version is printed raw and split into three parts, with the major part in the
    // bits from 16 up and one byte each for the other two: 0x002A3200 prints as 42.50.0.
    SMU_INFO("smu driver if version = 0x%08x, smu fw if version = 0x%08x, smu fw version = 0x%08x (%d.%d.%d)",
             smu->smc_driver_if_version, if_version, smu_version, int(smu_version >> 16), int((smu_version >> 8) & 0xFF),
             int(smu_version & 0xFF));
    printk(KERN_WARNING "zeduve: SMU driver if version not matched\n");
  }
  return 0;
}

// Chooses where the PPTable comes from: the video BIOS or the SMC file. It needs the boot values
// first, because `pp_table_id` decides between the two, and the file, if there is one, must
// already be loaded.
int smu_v11_0_setup_pptable(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  const firmware* fw = adev->pm.fw;
  const auto* h = fw ? reinterpret_cast<const zeduve_firmware_header_common*>(fw->data) : nullptr;
  void* table = nullptr;
  u32 size = 0;
  // The video BIOS copy is used for a virtual function, without a file, for a file not of format
  // 2, or when the boot values name no table (id 0).
  if (zeduve_sriov_vf(adev) || !h || h->header_version_major != 2 || !t->boot_values.pp_table_id) {
    SMU_INFO("use vbios provided pptable");
    u16 sz = 0;
    u8 frev, crev;
    u8* addr = nullptr;
    const int r = zeduve_atomrom_get_data_table(adev, 15, &sz, &frev, &crev, &addr);
    if (r) return r;
    table = addr;
    size = sz;
  } else {
    SMU_INFO("use driver provided pptable %d", int(t->boot_values.pp_table_id));
    // The offsets were bounded against the file when it was loaded.
    if (h->header_version_minor == 0) {
      // Format 2.0 holds a single table, given directly by offset and size, so the id is not
      // compared with anything.
      table = const_cast<u8*>(fw->data) + u32_at(fw->data + 36);
      size = u32_at(fw->data + 40);
    } else if (h->header_version_minor == 1) {
      // Format 2.1 is searched for the entry whose first word equals the boot table id, and the
      // first match wins. An id that is not in the list is an error; there is no fallback to the
      // video BIOS.
      const u32 count = u32_at(fw->data + 36), at = u32_at(fw->data + 40);
      for (u32 i = 0; i < count; i++) {
        const u8* e = fw->data + at + i * sizeof(smc_soft_pptable_entry);
        if (u32_at(e) == t->boot_values.pp_table_id) {
          table = const_cast<u8*>(fw->data) + u32_at(e + 4);
          size = u32_at(e + 8);
          break;
        }
      }
      if (!table) return -EINVAL;
    } else {
      return -EINVAL;
    }
  }
  // A table that is already set is kept, so one installed earlier takes precedence over the one
  // found here. `smu_v11_0_fini_smc_tables` clears both fields, which lets the next set-up choose
  // afresh.
  if (!t->power_play_table) t->power_play_table = table;
  if (!t->power_play_table_size) t->power_play_table_size = size;
  return 0;
}

// --- Software tables and power context ---------------------------------------------------

int smu_v11_0_init_smc_tables(smu_context* smu) {
  return smu_cmn_init_driver_tables(smu, sizeof(smu_11_0_max_sustainable_clocks), true);
}

// Frees the software tables and clears each pointer and size, so a second call finds only null
// pointers, which `kfree` ignores. It must run while nothing can still read the tables, since it
// takes no lock.
int smu_v11_0_fini_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  void** ptrs[] = {&t->gpu_metrics_table, &t->user_overdrive_table, &t->boot_overdrive_table, &t->overdrive_table,
                   &t->max_sustainable_clocks, &t->driver_pptable, &t->metrics_table, &t->watermarks_table};
  for (void** p : ptrs) {
    kfree(*p);
    *p = nullptr;
  }
  t->gpu_metrics_table_size = 0;
  // Cleared with the metrics copy it dates, so a table allocated later does not inherit the old
  // timestamp.
  t->metrics_time = 0;
  // The table points into the video BIOS, the SMC file (released next) or
  // the user's copy: none of them outlives the software tables.
  t->power_play_table = nullptr;
  t->power_play_table_size = 0;
  kfree(t->hardcode_pptable);
  t->hardcode_pptable = nullptr;
  t->hardcode_pptable_size = 0;
  kfree(smu->smu_dpm.dpm_context);
  kfree(smu->smu_dpm.dpm_current_power_state);
  kfree(smu->smu_dpm.dpm_request_power_state);
  smu->smu_dpm.dpm_context = smu->smu_dpm.dpm_current_power_state = smu->smu_dpm.dpm_request_power_state = nullptr;
  smu->smu_dpm.dpm_context_size = 0;
  return 0;
}

// Allocates the zeroed power context. The size is recorded only after the allocation succeeded,
// and `smu_v11_0_fini_power` undoes both.
int smu_v11_0_init_power(smu_context* smu) {
  smu->smu_power.power_context = kzalloc(sizeof(smu_11_0_power_context), GFP_KERNEL);
  if (!smu->smu_power.power_context) return -ENOMEM;
  smu->smu_power.power_context_size = sizeof(smu_11_0_power_context);
  return 0;
}

int smu_v11_0_fini_power(smu_context* smu) {
  kfree(smu->smu_power.power_context);
  smu->smu_power.power_context = nullptr;
  smu->smu_power.power_context_size = 0;
  return 0;
}

// --- Boot values -----------------------------------------------------------------------------

int smu_v11_0_get_vbios_bootup_values(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_bios_boot_up_values* b = &smu->smu_table.boot_values;
  u16 size = 0;
  u8 frev = 0, crev = 0;
  u8* d = nullptr;
  int r = zeduve_atomrom_get_data_table(adev, 4, &size, &frev, &crev, &d);
  if (r) return r;
  // Only format revision 3 is accepted, because the fields below are read at fixed byte offsets
  // that belong to that layout.
  if (frev != 3) {
    SMU_ERR("unknown atom_firmware_info version! for smu11");
    return -EINVAL;
  }
  // The fields this reads lie in the first 64 bytes of the table.
  if (size < 64) return -EINVAL;
  smu_cmn_read_boot_fields(b, d, frev, crev);
  b->firmware_caps = u32_at(d + 16);
  smu_cmn_read_boot_clocks(adev, b);
  // LCLK is not among the clocks the shared helper reads, so it is queried separately. A failed
  // query leaves the field as it was and does not fail this function.
  smu_cmn_read_boot_clock(adev, 2, 6, &b->lclk);
  return 0;
}

// --- Table and pool locations -----------------------------------------------------------------

int smu_v11_0_notify_memory_pool_location(smu_context* smu) {
  smu_table* pool = &smu->smu_table.memory_pool;
  if (!pool->size || !pool->cpu_addr) return 0;
  const u64 cpu = reinterpret_cast<uintptr_t>(pool->cpu_addr);
  const u64 gpu = pool->mc_address;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSystemVirtualDramAddrHigh, u32(cpu >> 32), nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSystemVirtualDramAddrLow, u32(cpu), nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DramLogSetDramAddrHigh, u32(gpu >> 32), nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DramLogSetDramAddrLow, u32(gpu), nullptr);
  if (!r) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_DramLogSetDramSize, u32(pool->size), nullptr);
  return r;
}

int smu_v11_0_set_driver_table_location(smu_context* smu) { return smu_cmn_set_driver_table_location(smu); }

int smu_v11_0_set_tool_table_location(smu_context* smu) { return smu_cmn_set_tool_table_location(smu); }

int smu_v11_0_init_display_count(smu_context* smu, u32 count) {
  // Chips in this range are not sent the display count, and the call still succeeds. The test
  // depends on the order of the chip enumeration, so a chip inserted between the two ends falls
  // under it too.
  const u32 c = smu->adev->asic_type;
  if (c >= CHIP_DARA_ZUDIVEVO && c <= CHIP_DORIV_UROV) return 0;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_NumOfDisplays, count, nullptr);
}

// --- Features ----------------------------------------------------------------------------------

int smu_v11_0_set_allowed_mask(smu_context* smu) {
  smu_feature* f = &smu->smu_feature;
  if (!f->allowed || f->feature_num < 64) return -EINVAL;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetAllowedFeaturesMaskHigh, u32(f->allowed >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetAllowedFeaturesMaskLow, u32(f->allowed), nullptr);
}

// Switches all features on or off in the firmware, then brings the driver's bitmaps in line with
// what the firmware reports.
int smu_v11_0_system_features_control(smu_context* smu, bool en) {
  smu_feature* f = &smu->smu_feature;
  int r = smu_cmn_send_smc_msg(smu, en ? SMU_MSG_EnableAllSmuFeatures : SMU_MSG_DisableAllSmuFeatures, nullptr);
  if (r) return r;
  // Both bitmaps are emptied before the read-back. If reading the mask fails, no feature counts as
  // enabled, rather than the old bits surviving a request that has already changed the firmware.
  f->enabled = f->supported = 0;
  if (en) {
    u32 m[2] = {};
    if ((r = smu_cmn_get_enabled_mask(smu, m, 2))) return r;
    // Word 0 holds features 0 to 31 and word 1 features 32 to 63. The widening to 64 bits has to
    // come before the shift: m[1] = 1 sets feature 32.
    f->enabled = f->supported = u64{m[1]} << 32 | m[0];
  }
  return 0;
}

int smu_v11_0_notify_display_change(smu_context* smu) {
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT) && smu->adev->gmc.vram_type == 6)
    return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetUclkFastSwitch, 1, nullptr);
  return 0;
}

// --- Power limits ---------------------------------------------------------------------------

namespace {
// Maps the present supply to the firmware's own number: generic source 0 on AC power, 1 otherwise.
// A negative result means the chip has no mapping, and callers must test for it before shifting
// the value.
int power_source(smu_context* smu) {
  return smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_PWR, smu->adev->pm.ac_power ? 0 : 1);
}
}  // namespace

// Reads the PPT limit of the supply in use. The source number goes in the upper half of the
// parameter, so source 1 is sent as 0x00010000. Without the PPT feature the result is -EINVAL, on
// which `smu_v11_0_get_base_power_limit` falls back to the PPTable.
int smu_v11_0_get_current_power_limit(smu_context* smu, u32* power_limit) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_PPT_BIT)) return -EINVAL;
  const int src = power_source(smu);
  if (src < 0) return -EINVAL;
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetPptLimit, u32(src) << 16, power_limit);
  if (r) SMU_ERR("[%s] get PPT limit failed!", __func__);
  return r;
}

int smu_v11_0_set_power_limit(smu_context* smu, u32 n) {
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_PPT_BIT)) {
    SMU_ERR("Setting new power limit is not supported!");
    return -EOPNOTSUPP;
  }
  const int src = power_source(smu);
  if (src < 0) return -EINVAL;
  // The limit takes the low 16 bits and the supply the high ones: 200 for source 1 is sent as
  // 0x000100C8.
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetPptLimit, (n & 0xFFFF) | u32(src) << 16, nullptr);
  if (r) {
    SMU_ERR("[%s] Set power limit Failed!", __func__);
    return r;
  }
  // Recorded only once the firmware has accepted the limit, so a failed request leaves the
  // previous value standing.
  smu->current_power_limit = n;
  return 0;
}

// --- Maximum sustainable clocks ----------------------------------------------------------------

namespace {
// Asks the firmware for a clock's maximum, first the DC-mode one and, when that comes back as 0,
// the ordinary DPM maximum. `out` is written only when a query has succeeded, so the caller's
// default survives all other exits.
int max_clock(smu_context* smu, u32 clk, u32* out, const char* name) {
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk);
  if (chip < 0) return 0;
  u32 v = 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDcModeMaxDpmFreq, u32(chip) << 16, &v);
  // -EINVAL alone is ambiguous, so the message map is consulted. If the chip has no such message,
  // the clock is skipped as a success and the default stays; any other -EINVAL is a real failure.
  if (r == -EINVAL && smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_MSG, SMU_MSG_GetDcModeMaxDpmFreq) < 0)
    return 0;
  if (r) {
    SMU_ERR("[GetMaxSustainableClock] Failed to get max DC clock from SMC!");
  } else if (!v) {
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetMaxDpmFreq, u32(chip) << 16, &v);
    if (r == -EINVAL && smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_MSG, SMU_MSG_GetMaxDpmFreq) < 0)
      return 0;
    if (r) SMU_ERR("[GetMaxSustainableClock] failed to get max AC clock from SMC!");
  }
  if (r) {
    SMU_ERR("[%s] failed to get max %s from SMC!", "smu_v11_0_init_max_sustainable_clocks", name);
    return r;
  }
  *out = v;
  return 0;
}
}  // namespace

// Starts from the boot clocks and replaces each one whose DPM feature is enabled with the
// firmware's maximum. The record must have been allocated by `smu_v11_0_init_smc_tables`, and the
// feature bits must be current.
int smu_v11_0_init_max_sustainable_clocks(smu_context* smu) {
  auto* m = static_cast<smu_11_0_max_sustainable_clocks*>(smu->smu_table.max_sustainable_clocks);
  if (!m) return -EINVAL;
  const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
  // Boot clocks are in units of 10 kHz and the record is in MHz, so 87500 becomes 875.
  m->uclock = b.uclk / 100;
  m->soc_clock = b.socclk / 100;
  m->dcef_clock = b.dcefclk / 100;
  m->display_clock = m->phy_clock = m->pixel_clock = 0xFFFFFFFF;
  int r;
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT) && (r = max_clock(smu, SMU_UCLK, &m->uclock, "UCLK")))
    return r;
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT) &&
      (r = max_clock(smu, SMU_SOCCLK, &m->soc_clock, "SOCCLK")))
    return r;
  // The display, PHY and pixel clocks have no feature test of their own; they are queried together
  // with DCEFCLK under its feature.
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_DCEFCLK_BIT)) {
    if ((r = max_clock(smu, SMU_DCEFCLK, &m->dcef_clock, "DCEFCLK"))) return r;
    if ((r = max_clock(smu, SMU_DISPCLK, &m->display_clock, "DISPCLK"))) return r;
    if ((r = max_clock(smu, SMU_PHYCLK, &m->phy_clock, "PHYCLK"))) return r;
    if ((r = max_clock(smu, SMU_PIXCLK, &m->pixel_clock, "PIXCLK"))) return r;
  }
  return 0;
}

// Hands the sustainable clocks to the display code, converted from MHz to kHz: a `soc_clock` of
// 1200 becomes 1200000. The DSC, DPP and fabric clocks are not in the record and are given as 0.
int smu_v11_0_get_max_sustainable_clocks_by_dc(smu_context* smu, void* out) {
  auto* m = static_cast<smu_11_0_max_sustainable_clocks*>(smu->smu_table.max_sustainable_clocks);
  auto* c = static_cast<pp_smu_nv_clock_table*>(out);
  if (!m || !c) return -EINVAL;
  c->displayClockInKhz = m->display_clock * 1000;
  c->phyClockInKhz = m->phy_clock * 1000;
  c->pixelClockInKhz = m->pixel_clock * 1000;
  c->uClockInKhz = m->uclock * 1000;
  c->dcfClockInKhz = m->dcef_clock * 1000;
  c->socClockInKhz = m->soc_clock * 1000;
  c->dscClockInKhz = c->dppClockInKhz = c->fabricClockInKhz = 0;
  return 0;
}

// --- Thermal interrupts ---------------------------------------------------------------------

namespace {

// The enable and disable callback of the interrupt source. Enabling programs the two temperature
// thresholds, then opens the thermal and MP1 interrupts; disabling masks both again.
int irq_set(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  smu_context* smu = &adev->smu;
  if (state) {
    const int shutdown = smu->thermal_range.software_shutdown_temp;
    // The thresholds are one byte each, in degrees. The shutdown temperature is already in degrees
    // and is clamped to 0 to 255, while `min` is in thousandths and is divided first. A shutdown
    // of 118 and a minimum of -273150 give high 0x76 and low 0.
    const u32 high = shutdown < 0 ? 0 : shutdown > 255 ? 255 : u32(shutdown);
    const int low_c = smu->thermal_range.min / 1000;
    const u32 low = low_c < 0 ? 0 : u32(low_c) & 0xFF;
    u32 v = rd(adev, thm(adev, THM_THERMAL_INT_CTRL), kThmBlock);
    // Bits 16 to 23 keep their old value, the high threshold goes to bits 0 to 7 and the low one
    // to bits 8 to 15. The final mask clears bits 24 and 25, the ones the disable branch sets, so
    // leaving it out would keep the interrupts masked after a disable.
    v = ((v & 0x1CFF0000u) | 0xB0000000u | high | low << 8) & 0xB8FFFFFFu;
    wr(adev, thm(adev, THM_THERMAL_INT_CTRL), v, kThmBlock);
    wr(adev, thm(adev, THM_THERMAL_INT_ENA), 0x38, kThmBlock);
    v = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT), kMp1Block);
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT), (v & ~0x1FFu) | 0xFE, kMp1Block);
    v = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), kMp1Block);
    // Bit 0 masks the MP1 software interrupt. It is cleared last, after the interrupt id has been
    // written, and the disable branch sets it again.
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), v & ~1u, kMp1Block);
  } else {
    const u32 v = rd(adev, thm(adev, THM_THERMAL_INT_CTRL), kThmBlock);
    wr(adev, thm(adev, THM_THERMAL_INT_CTRL), v | 0x3000000u, kThmBlock);
    wr(adev, thm(adev, THM_THERMAL_INT_ENA), 0, kThmBlock);
    const u32 c = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), kMp1Block);
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), c | 1u, kMp1Block);
  }
  return 0;
}

constexpr zeduve_irq_src_funcs kIrqFuncs = {irq_set, smu_v11_0_irq_process};

}  // namespace

// Handles the sources registered below, told apart by client and source id. A software
// over-temperature or a hardware temperature fault starts a forced orderly power-off; a low
// temperature is only logged. MP1 interrupts are acknowledged and passed on to work items.
int smu_v11_0_irq_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  smu_context* smu = &adev->smu;
  const u32 client = entry->client_id, src = entry->src_id;
  if (client == SMU11_IH_CLIENT_THM) {
    if (src == SMU11_THM_SRC_HIGH) {
      printk(KERN_EMERG "zeduve: ERROR: GPU over temperature range(SW CTF) detected!\n");
      printk(KERN_EMERG "zeduve: ERROR: System is going to shutdown due to GPU SW CTF!\n");
      orderly_poweroff(true);
    } else if (src == SMU11_THM_SRC_LOW) {
      SMU_ERR("ERROR: GPU under temperature range detected");
    } else {
      SMU_ERR("ERROR: GPU under temperature range unknown src id (%d)", int(src));
    }
  } else if (client == SMU11_IH_CLIENT_SMUIO) {
    printk(KERN_EMERG "zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!\n");
    printk(KERN_EMERG "zeduve: ERROR: System is going to shutdown due to GPU HW CTF!\n");
    orderly_poweroff(true);
  } else if (client == SMU11_IH_CLIENT_MP1 && src == SMU11_MP1_SRC_SW_INT) {
    const u32 c = rd(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), kMp1Block);
    // Setting bit 8 acknowledges the interrupt. It is done for every context value, including
    // those the switch below ignores.
    wr(adev, mp1(adev, MP1_SMN_IH_SW_INT_CTRL), c | 0x100u, kMp1Block);
    switch (entry->src_data[0]) {
      case SMU11_CTX_AC:
      // An SMU message cannot be sent from interrupt context, where the send returns -16. The
      // answer is therefore left to the work item, which ends up in `smu_v11_0_interrupt_work`.
      case SMU11_CTX_DC: schedule_work(&smu->interrupt_work); break;
      case SMU11_CTX_THROTTLING:
        // Each throttling interrupt is counted, even when logging is off or rate-limited; the
        // limit applies only to scheduling the log work.
        smu->throttle_int_counter++;
        if (smu->throttling_logging_on && ratelimit_allow(&smu->throttling_logging_rs, "smu_v11_0_irq_process"))
          schedule_work(&smu->throttling_logging_work);
        break;
      default: break;
    }
  }
  return 0;
}

int smu_v11_0_register_irq_handler(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  zeduve_irq_src* s = &smu->irq_source;
  // The interrupt core allocates the enable counter (and frees it when the
  // source is removed or the device goes away).
  s->num_types = 1;
  s->enabled_types = nullptr;
  // The callbacks and the rate limit are set before the source is added, because an interrupt may
  // use them from then on. The limit lets one throttling report through per interval. The four
  // additions stop at the first failure.
  s->funcs = &kIrqFuncs;
  smu->throttling_logging_on = true;
  smu->throttling_logging_rs = RATELIMIT_STATE_INIT(60 * 100, 1);
  int r = zeduve_irq_add(adev, SMU11_IH_CLIENT_THM, SMU11_THM_SRC_HIGH, s);
  if (!r) r = zeduve_irq_add(adev, SMU11_IH_CLIENT_THM, SMU11_THM_SRC_LOW, s);
  if (!r) r = zeduve_irq_add(adev, SMU11_IH_CLIENT_SMUIO, SMU11_SMUIO_SRC_CTF, s);
  if (!r) r = zeduve_irq_add(adev, SMU11_IH_CLIENT_MP1, SMU11_MP1_SRC_SW_INT, s);
  return r;
}

int smu_v11_0_enable_thermal_alert(smu_context* smu) {
  int r = 0;
  // The thermal interrupt is taken only when the board has a thermal controller, the same
  // condition that `smu_v11_0_disable_thermal_alert` tests, so that gets and puts stay paired.
  if (smu->smu_table.thermal_controller_type && (r = zeduve_irq_get(smu->adev, &smu->irq_source, 0))) return r;
  if (smu->dc_controlled_by_gpio && smu_cmn_feature_is_enabled(smu, SMU_FEATURE_ACDC_BIT))
    r = smu_cmn_send_smc_msg(smu, SMU_MSG_ReenableAcDcInterrupt, nullptr);
  return r;
}

int smu_v11_0_disable_thermal_alert(smu_context* smu) {
  const zeduve_irq_src* s = &smu->irq_source;
  // The counter is checked so that a disable without an earlier enable does nothing, instead of
  // dropping a reference nobody took. `enabled_types` is null until the interrupt core has
  // allocated it.
  if (!smu->smu_table.thermal_controller_type || !s->enabled_types || !s->enabled_types[0]) return 0;
  return zeduve_irq_put(smu->adev, &smu->irq_source, 0);
}

// The deferred half of the AC/DC interrupt. The firmware is told to re-enable that interrupt once
// the event has been taken; a failure is only logged, since a work item has nobody to return it
// to.
void smu_v11_0_interrupt_work(smu_context* smu) {
  if (smu_cmn_send_smc_msg(smu, SMU_MSG_ReenableAcDcInterrupt, nullptr)) SMU_ERR("Ack AC/DC interrupt Failed!");
}

// --- Voltage, deep sleep and display requests ----------------------------------------------

int smu_v11_0_read_metrics_sensor(smu_context* smu, u32 sensor, void* data, u32* size,
                                  int (*metrics)(smu_context* smu, u32 member, u32* value),
                                  int (*clk_freq)(smu_context* smu, u32 clk_type, u32* value), const u8* pptable,
                                  u32 fan_max_rpm_at) {
  if (!data || !size) return -EINVAL;
  u32* out = static_cast<u32*>(data);
  int r = 0;
  mutex_lock(&smu->sensor_lock);
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK:
      r = metrics(smu, 10, out);
      *out *= 100;
      break;
    case ZEDUVE_PP_SENSOR_VDDGFX: r = smu_v11_0_get_gfx_vdd(smu, out); break;
    case ZEDUVE_PP_SENSOR_GPU_LOAD: r = metrics(smu, 16, out); break;
    case ZEDUVE_PP_SENSOR_MEM_LOAD: r = metrics(smu, 17, out); break;
    case ZEDUVE_PP_SENSOR_GFX_MCLK:
      r = clk_freq(smu, SMU_UCLK, out);
      *out *= 100;
      break;
    case ZEDUVE_PP_SENSOR_GPU_TEMP: r = metrics(smu, 20, out); break;
    case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: r = metrics(smu, 21, out); break;
    case ZEDUVE_PP_SENSOR_MEM_TEMP: r = metrics(smu, 22, out); break;
    case ZEDUVE_PP_SENSOR_GPU_POWER: r = metrics(smu, 19, out); break;
    case 22:   // the maximum fan speed
      *out = pptable ? u32(pptable[fan_max_rpm_at] | pptable[fan_max_rpm_at + 1] << 8) : 0;
      break;
    default: r = -EOPNOTSUPP; break;
  }
  mutex_unlock(&smu->sensor_lock);
  // The size is set only on success, so a caller can tell an unsupported sensor from a valid
  // reading of 0.
  if (!r) *size = 4;
  return r;
}

// The firmware's current limit is preferred. When it cannot be read, the 16-bit little-endian
// value at `ac0_at` of the PPTable is used, so bytes 0x2C 0x01 mean 300. The optional outputs both
// receive the same value.
int smu_v11_0_get_base_power_limit(smu_context* smu, const u8* pptable, u32 ac0_at, u32* limit, u32* current_limit,
                                   u32* default_limit) {
  *limit = 0;
  if (smu_v11_0_get_current_power_limit(smu, limit)) {
    if (!pptable) {
      printk(KERN_ERR "zeduve: Cannot get PPT limit due to pptable missing!\n");
      return -EINVAL;
    }
    *limit = u32(pptable[ac0_at] | pptable[ac0_at + 1] << 8);
  }
  if (current_limit) *current_limit = *limit;
  if (default_limit) *default_limit = *limit;
  return 0;
}

// Starts from fixed defaults and overwrites them with the chip's PPTable limits. Without a PPTable
// the defaults are the result and the call still succeeds.
int smu_v11_0_get_pptable_thermal_range(smu_temperature_range* range, const u8* pptable, u32 edge_at, u32 hot_at,
                                        u32 mem_at, const u8* power_table, u32 shutdown_at) {
  if (!range) return -EINVAL;
  *range = {-273150, 99000, 99000, -273150, 99000, 99000, -273150, 99000, 99000, 0};
  if (!pptable) return 0;
  auto le16 = [](const u8* p) { return int(p[0] | p[1] << 8); };
  const int edge = le16(pptable + edge_at), hot = le16(pptable + hot_at), mem = le16(pptable + mem_at);
  // PPTable limits are whole degrees and the range is in thousandths, with each emergency limit 5
  // degrees above its critical one: an edge limit of 100 gives 100000 and 105000. The shutdown
  // temperature is stored unscaled, which is what `irq_set` expects.
  range->max = edge * 1000;
  range->edge_emergency_max = (edge + 5) * 1000;
  range->hotspot_crit_max = hot * 1000;
  range->hotspot_emergency_max = (hot + 5) * 1000;
  range->mem_crit_max = mem * 1000;
  range->mem_emergency_max = (mem + 5) * 1000;
  if (power_table) range->software_shutdown_temp = le16(power_table + shutdown_at);
  return 0;
}

int smu_v11_0_get_gfx_vdd(smu_context* smu, u32* value) {
  zeduve_device* adev = smu->adev;
  if (!value) return -EINVAL;
  const u32 code = (rd(adev, smuio(adev, SMUIO_SVI0_PLANE0_CURRENTVID), kSmuioBlock) >> 16) & 0xFF;
  // The voltage code counts down from 1550 mV in steps of 6.25 mV, and the factor 4 keeps the
  // arithmetic in integers. Code 72 gives (6200 - 1800) / 4 = 1100 mV.
  const int mv = (6200 - 25 * int(code)) / 4;
  *value = u32(mv);
  return 0;
}

int smu_v11_0_set_min_dcef_deep_sleep(smu_context* smu, u32 clk) {
  return smu_cmn_set_min_deep_sleep_dcefclk(smu, clk, "SMU11");
}

int smu_v11_0_display_clock_voltage_request(smu_context* smu, void* req) {
  u32 clk = 0, mhz = 0;
  // The helper returns 1 when there is a clock to set. Both an error and a 0 for nothing to do end
  // the request here with that same value.
  if (const int r = smu_cmn_display_clock_request(smu, req, __func__, &clk, &mhz); r <= 0) return r;
  if (clk == SMU_UCLK && smu->disable_uclk_switch) return 0;
  // Only the minimum is requested: a maximum of 0 is not sent. The UCLK request is remembered only
  // after the firmware has taken it.
  const int r = smu_v11_0_set_hard_freq_limited_range(smu, clk, mhz, 0);
  if (!r && clk == SMU_UCLK) smu->hard_min_uclk_req_from_dal = mhz;
  return r;
}

// --- Fan -----------------------------------------------------------------------------------

u32 smu_v11_0_get_fan_control_mode(smu_context* smu) {
  if (smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT)) return ZEDUVE_FAN_CTRL_AUTO;
  return u32(smu->user_dpm_profile.fan_mode);
}

namespace {
// Turns the firmware's own fan control on or off. On a chip without that feature there is nothing
// to switch, and the call counts as a success.
int smu_v11_0_auto_fan_control(smu_context* smu, bool on) {
  if (!smu_cmn_feature_is_supported(smu, SMU_FEATURE_FAN_CONTROL_BIT)) return 0;
  const int r = smu_cmn_feature_set_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT, on);
  if (r) SMU_ERR("[%s]%s smc FAN CONTROL feature failed!", "smu_v11_0_auto_fan_control", on ? "Start" : "Stop");
  return r;
}
void set_fan_static_mode(zeduve_device* adev, u32 mode) {
  u32 v = rd(adev, thm(adev, THM_FDO_CTRL2), kThmBlock);
  // Puts the mode in bits 11 to 13 and clears the low byte, leaving the other bits alone. PWM
  // control uses mode 1 and RPM control mode 5.
  v = (v & ~0xFFu & ~(7u << 11)) | (mode & 7) << 11;
  wr(adev, thm(adev, THM_FDO_CTRL2), v, kThmBlock);
}
}  // namespace

// Scales a speed of 0 to 255 to the controller's own full-scale duty. With a full scale of 120, a
// speed of 128 gives 120 * 128 / 255 = 60.
int smu_v11_0_set_fan_speed_pwm(smu_context* smu, u32 speed) {
  zeduve_device* adev = smu->adev;
  if (speed > 255) speed = 255;
  const u32 full = rd(adev, thm(adev, THM_FDO_CTRL1), kThmBlock) & 0xFF;
  if (!full) return -EINVAL;
  const u32 duty = full * speed / 255;
  const u32 v = rd(adev, thm(adev, THM_FDO_CTRL0), kThmBlock);
  wr(adev, thm(adev, THM_FDO_CTRL0), (v & ~0xFFu) | duty, kThmBlock);
  // The new duty is written before the mode is switched, so the static mode starts with the
  // requested value and not with an old one.
  set_fan_static_mode(adev, 1);
  return 0;
}

int smu_v11_0_get_fan_speed_pwm(smu_context* smu, u32* speed) {
  zeduve_device* adev = smu->adev;
  if (!speed) return -EINVAL;
  // When the user has set a speed of 0, that is reported as it stands and the registers are not
  // read.
  if ((smu->user_dpm_profile.flags & SMU_CUSTOM_FAN_SPEED_PWM) && !smu->user_dpm_profile.fan_speed_pwm) {
    *speed = 0;
    return 0;
  }
  const u32 full = rd(adev, thm(adev, THM_FDO_CTRL1), kThmBlock) & 0xFF;
  if (!full) return -EINVAL;
  const u32 duty = (rd(adev, thm(adev, THM_FDO_STATUS), kThmBlock) >> 9) & 0xFF;
  // The reverse of the scaling in `smu_v11_0_set_fan_speed_pwm`. Both divisions round down, so a
  // value may come back slightly lower: 128 was written as duty 60 of 120 and reads as 127. The
  // zero test above also guards this division.
  const u32 pwm = duty * 255 / full;
  *speed = pwm > 255 ? 255 : pwm;
  return 0;
}

int smu_v11_0_set_fan_speed_rpm(smu_context* smu, u32 speed) {
  zeduve_device* adev = smu->adev;
  // Above 0x1FFFFFFF, 8 x rpm would wrap in 32 bits (to 0 at 0x20000000).
  if (!speed || speed > 0x1FFFFFFFu) return -EINVAL;
  // The tachometer is given a period, so a faster fan means a smaller number: 3000 rpm gives
  // 1500000000 / 24000 = 62500. Even the longest period, 187500000 at 1 rpm, still fits 32 bits
  // after the shift by 3 below.
  const u32 period = 1500000000u / (8 * speed);
  const u32 v = rd(adev, thm(adev, THM_TACH_CTRL), kThmBlock);
  wr(adev, thm(adev, THM_TACH_CTRL), (v & 7u) | period << 3, kThmBlock);
  set_fan_static_mode(adev, 5);
  return 0;
}

// Manual mode only stops the automatic control and leaves the speed to later calls. The NONE mode
// also drives the fan at full speed, so the card is not left without cooling control. An unknown
// mode changes nothing and returns 0, and any failure is reported as -EINVAL.
int smu_v11_0_set_fan_control_mode(smu_context* smu, u32 mode) {
  int r = 0;
  switch (mode) {
    case ZEDUVE_FAN_CTRL_NONE:
      r = smu_v11_0_auto_fan_control(smu, false);
      if (!r) r = smu_v11_0_set_fan_speed_pwm(smu, 255);
      break;
    case ZEDUVE_FAN_CTRL_MANUAL: r = smu_v11_0_auto_fan_control(smu, false); break;
    case ZEDUVE_FAN_CTRL_AUTO: r = smu_v11_0_auto_fan_control(smu, true); break;
    default: break;
  }
  if (r) {
    SMU_ERR("[%s]Set fan control mode failed!", __func__);
    return -EINVAL;
  }
  return 0;
}

// --- Small messages -------------------------------------------------------------------------

int smu_v11_0_set_xgmi_pstate(smu_context* smu, u32 pstate) {
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetXgmiMode, pstate ? 1 : 0, nullptr);
}

int smu_v11_0_gfx_off_control(smu_context* smu, bool enable) {
  const u32 c = smu->adev->asic_type;
  // GFXOFF messages go only to these chips, and only when bit 15 of `pp_feature` is set. Otherwise
  // the request is dropped and returns 0, so callers need not test for support. The range depends
  // on the order of the chip enumeration.
  if (!(c == CHIP_ZIZA10 || (c >= CHIP_ZIZA14 && c <= CHIP_DORIV_UROV))) return 0;
  if (!(smu->adev->pm.pp_feature & 0x8000)) return 0;
  return smu_cmn_send_smc_msg(smu, enable ? SMU_MSG_AllowGfxOff : SMU_MSG_DisallowGfxOff, nullptr);
}

int smu_v11_0_set_audio_d3_pme(smu_context* smu) { return smu_cmn_send_smc_msg(smu, SMU_MSG_BacoAudioD3PME, nullptr); }

int smu_v11_0_baco_set_armd3_sequence(smu_context* smu, u32 seq) {
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_ArmD3, seq, nullptr);
}

int smu_v11_0_mode1_reset(smu_context* smu) {
  const int r = smu_cmn_send_smc_msg(smu, SMU_MSG_Mode1Reset, nullptr);
  // The reset runs after the message has been accepted, so the caller is held for 500 ms before it
  // touches the device. A refused message starts no reset and needs no wait.
  if (!r) msleep(500);
  return r;
}

int smu_v11_0_set_light_sbr(smu_context* smu, bool enable) {
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_LightSBR, enable ? 1 : 0, nullptr);
}

// `power_src` is the generic source number and is translated to the chip's own before it is sent.
// A source without a mapping gives -EINVAL and no message.
int smu_v11_0_set_power_source(smu_context* smu, u32 power_src) {
  const int src = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_PWR, power_src);
  if (src < 0) return -EINVAL;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_NotifyPowerSource, u32(src), nullptr);
}

int smu_v11_0_restore_user_od_settings(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  const int r = smu_cmn_update_table(smu, SMU_TABLE_OVERDRIVE, 0, t->user_overdrive_table, true);
  if (r) SMU_ERR("Failed to import overdrive table!");
  return r;
}

// Uploads an edited overdrive table and makes it the user's copy. `bytes` must not exceed the size
// of the user and boot copies, which are compared and overwritten over that length.
int smu_v11_0_commit_od_table(smu_context* smu, u8* table, u32 bytes) {
  smu_table_context* t = &smu->smu_table;
  // A table equal to the user's copy is not sent again. This holds because that copy changes only
  // after a successful upload.
  if (!memcmp(table, t->user_overdrive_table, bytes)) return 0;
  if (int r = smu_cmn_update_table(smu, SMU_TABLE_OVERDRIVE, 0, table, true)) {
    SMU_ERR("Failed to import overdrive table!");
    return r;
  }
  memcpy(t->user_overdrive_table, table, bytes);
  // The flag says whether the user's settings differ from the boot ones, so committing a table
  // identical to the boot copy clears it.
  smu->user_dpm_profile.user_od = memcmp(t->user_overdrive_table, t->boot_overdrive_table, bytes) ? 1 : 0;
  return 0;
}

// --- BACO ------------------------------------------------------------------------------------

bool smu_v11_0_baco_is_support(smu_context* smu) {
  if (zeduve_sriov_vf(smu->adev) || !smu->smu_baco.platform_support) return false;
  if (smu_v11_0_baco_get_state(smu) == 0) return true;
  if (!smu_cmn_feature_is_supported(smu, SMU_FEATURE_BACO_BIT)) return true;
  return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_BACO_BIT);
}

u32 smu_v11_0_baco_get_state(smu_context* smu) {
  mutex_lock(&smu->smu_baco.lock);
  const u32 s = smu->smu_baco.state;
  mutex_unlock(&smu->smu_baco.lock);
  return s;
}

// Moves between state 1, out of BACO, and state 0, in it. A request for the present state sends
// nothing.
int smu_v11_0_baco_set_state(smu_context* smu, u32 state) {
  zeduve_device* adev = smu->adev;
  // `smu_v11_0_baco_get_state` takes the same mutex, so it has to be called before the lock below;
  // calling it inside would deadlock.
  if (smu_v11_0_baco_get_state(smu) == state) return 0;
  mutex_lock(&smu->smu_baco.lock);
  int r;
  if (state == 1) {
    r = smu_cmn_send_smc_msg(smu, SMU_MSG_ExitBaco, nullptr);
    if (!r) {
      // Two of the BIOS scratch registers are cleared, but only once the firmware has confirmed
      // the exit.
      WREG32(adev->bios_scratch_reg_offset + 6, 0);
      WREG32(adev->bios_scratch_reg_offset + 7, 0);
    }
  } else {
    const u32 c = adev->asic_type;
    u32 arg;
    if (c == CHIP_ROROZE_ZARUZOR || c == CHIP_DARA_ZUDIVEVO || c == CHIP_REDIZAV_UZUVIVEZ || c == CHIP_DORIV_UROV) {
      // This system has no runtime-power setting of 2 (BACO with the
      // audio function kept): always the plain entry.
      arg = 0;
    } else if (!adev->ras_context || !adev->ras_enabled) {
      // Without RAS, bit 31 of the BACO control register is set before the entry message is sent;
      // on VOVUDARU that register sits at a different offset. With RAS enabled the register is
      // left alone and the message carries 1.
      const u32 reg = thm(adev, c == CHIP_VOVUDARU ? 167 : THM_BACO_CNTL);
      WREG32(reg, RREG32(reg) | 0x80000000u);
      arg = 0;
    } else {
      arg = 1;
    }
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_EnterBaco, arg, nullptr);
  }
  // The state follows the hardware: a failed message leaves the old state, so the same request can
  // be tried again.
  if (!r) smu->smu_baco.state = state;
  mutex_unlock(&smu->smu_baco.lock);
  return r;
}

int smu_v11_0_baco_enter(smu_context* smu) {
  const int r = smu_v11_0_baco_set_state(smu, 0);
  if (!r) msleep(10);
  return r;
}

int smu_v11_0_baco_exit(smu_context* smu) { return smu_v11_0_baco_set_state(smu, 1); }

// --- Frequencies -------------------------------------------------------------------------------

int smu_v11_0_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  return smu_cmn_get_dpm_ultimate_freq(smu, clk_type, min, max);
}

int smu_v11_0_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  return smu_cmn_set_soft_freq_range(smu, clk_type, min, max);
}

int smu_v11_0_set_hard_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  return smu_cmn_set_hard_freq_range(smu, clk_type, min, max);
}

// Translates a forced level into minimum and maximum clocks for GFXCLK, MCLK and SOCCLK and sends
// them as soft ranges. The DPM tables and the p-state table must be filled beforehand, since all
// limits come from them.
int smu_v11_0_set_performance_level(smu_context* smu, u32 level) {
  auto* dc = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
  if (!dc) return -EINVAL;
  const smu_umd_pstate_table& p = smu->pstate_table;
  // Starts at zero, and a zero bound means that the clock is left alone. A level that concerns
  // only one clock, such as PROFILE_MIN_SCLK, therefore sets just that pair.
  struct Range {
    u32 min = 0, max = 0;
  } g, m, s;
  const smu_11_0_dpm_table &gt = dc->gfx_table, &mt = dc->uclk_table, &st = dc->soc_table;
  switch (level) {
    case ZEDUVE_DPM_FORCED_LEVEL_HIGH:
      g = {gt.max, gt.max}, m = {mt.max, mt.max}, s = {st.max, st.max};
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_LOW:
      g = {gt.min, gt.min}, m = {mt.min, mt.min}, s = {st.min, st.min};
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_AUTO:
      g = {gt.min, gt.max}, m = {mt.min, mt.max}, s = {st.min, st.max};
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD:
      g = {p.gfxclk_pstate.standard, p.gfxclk_pstate.standard};
      m = {p.uclk_pstate.standard, p.uclk_pstate.standard};
      s = {p.socclk_pstate.standard, p.socclk_pstate.standard};
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK: g = {p.gfxclk_pstate.min, p.gfxclk_pstate.min}; break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK:
      if (smu->adev->asic_type != CHIP_VOVUDARU) m = {p.uclk_pstate.min, p.uclk_pstate.min};
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK:
      g = {p.gfxclk_pstate.peak, p.gfxclk_pstate.peak};
      m = {p.uclk_pstate.peak, p.uclk_pstate.peak};
      s = {p.socclk_pstate.peak, p.socclk_pstate.peak};
      break;
    case ZEDUVE_DPM_FORCED_LEVEL_MANUAL:
    case ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT: return 0;
    default: SMU_ERR("Invalid performance level %d", int(level)); return -EINVAL;
  }
  // On VOVUDARU only the GFX clock is forced; the other two ranges are emptied, so nothing is sent
  // for them.
  if (smu->adev->asic_type == CHIP_VOVUDARU) m = s = {};
  int r;
  if (g.min && g.max && (r = smu_v11_0_set_soft_freq_limited_range(smu, SMU_GFXCLK, g.min, g.max))) return r;
  if (m.min && m.max && (r = smu_v11_0_set_soft_freq_limited_range(smu, SMU_MCLK, m.min, m.max))) return r;
  if (s.min && s.max && (r = smu_v11_0_set_soft_freq_limited_range(smu, SMU_SOCCLK, s.min, s.max))) return r;
  return 0;
}

// --- DPM tables ------------------------------------------------------------------------------

int smu_v11_0_get_dpm_freq_by_index(smu_context* smu, u32 clk_type, u16 level, u32* value) {
  return smu_cmn_get_dpm_freq_by_index(smu, clk_type, level, value);
}

// Level 0xFF is the firmware's way of asking for the number of levels instead of a frequency, so
// it can never be used as a real level.
int smu_v11_0_get_dpm_level_count(smu_context* smu, u32 clk_type, u32* value) {
  return smu_v11_0_get_dpm_freq_by_index(smu, clk_type, 0xFF, value);
}

// Reads one clock's levels from the firmware into a DPM table. If the clock's DPM is off, the
// level query leaves the count at 0, and the table ends up empty with both bounds 0.
int smu_v11_0_set_single_dpm_table(smu_context* smu, u32 clk_type, smu_11_0_dpm_table* table) {
  u32 count = 0;
  int r = smu_v11_0_get_dpm_level_count(smu, clk_type, &count);
  if (r) {
    SMU_ERR("[%s] failed to get dpm levels!", __func__);
    return r;
  }
  // The table holds 16 levels; a firmware that claims more is cut there.
  if (count > MAX_DPM_LEVELS) count = MAX_DPM_LEVELS;
  table->count = count;
  for (u32 i = 0; i < count; i++) {
    u32 v = 0;
    if ((r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(i), &v))) {
      SMU_ERR("[%s] failed to get dpm freq by index!", __func__);
      return r;
    }
    table->dpm_levels[i].value = v;
    table->dpm_levels[i].enabled = true;
  }
  // The bounds are the first and the last level read, which relies on the firmware listing its
  // levels in ascending order. If the list was cut at the table size, the maximum is the last
  // level kept.
  table->min = count ? table->dpm_levels[0].value : 0;
  table->max = count ? table->dpm_levels[count - 1].value : 0;
  return 0;
}

// Fills a chip's DPM tables from a list of rows: from the firmware where the clock's DPM feature
// is on, otherwise as a single level at the boot clock. Rows not marked `built` are skipped and
// their tables stay untouched.
int smu_v11_0_set_dpm_tables_or_boot(smu_context* smu, const smu_v11_0_dpm_table_row* rows, u32 count,
                                     const u8* pptable, u32 descriptor_at, u32 descriptor_bytes) {
  for (u32 i = 0; i < count; i++) {
    const smu_v11_0_dpm_table_row& r = rows[i];
    if (!r.built) continue;
    smu_11_0_dpm_table* t = r.table;
    if (smu_cmn_feature_is_enabled(smu, r.feature)) {
      if (int e = smu_v11_0_set_single_dpm_table(smu, r.clk, t)) return e;
      // The second byte of the clock's descriptor is 0 for a clock with fine-grained levels. With
      // descriptors of 20 bytes, firmware clock 2 is looked up at `descriptor_at` + 41. Without a
      // PPTable the clock counts as not fine-grained.
      t->is_fine_grained = pptable && !pptable[descriptor_at + descriptor_bytes * r.fw_clock + 1];
    } else {
      t->count = 1;
      // Boot clocks are in 10 kHz units, so 50000 becomes one level of 500 MHz that serves as both
      // minimum and maximum.
      t->dpm_levels[0].value = r.boot / 100;
      t->dpm_levels[0].enabled = true;
      t->min = t->max = t->dpm_levels[0].value;
    }
  }
  return 0;
}

// Reads the lowest and highest level directly from the firmware, without a DPM table. Either
// output may be null, but not both.
int smu_v11_0_get_dpm_level_range(smu_context* smu, u32 clk_type, u32* min_value, u32* max_value) {
  if (!min_value && !max_value) return -EINVAL;
  int r;
  if (min_value && (r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, 0, min_value))) return r;
  if (max_value) {
    u32 count = 0;
    if ((r = smu_v11_0_get_dpm_level_count(smu, clk_type, &count))) return r;
    // Levels count from 0, so the highest is count - 1. A count of 0 asks for level 0 instead of
    // wrapping to 0xFFFF.
    if ((r = smu_v11_0_get_dpm_freq_by_index(smu, clk_type, u16(count ? count - 1 : 0), max_value))) return r;
  }
  return 0;
}

// --- PCIe ---------------------------------------------------------------------------------------

int smu_v11_0_get_current_pcie_link_width_level(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  return int((RREG32_PCIE(smnPCIE_LC_LINK_WIDTH_CNTL) >> 4) & 7);
}

u16 smu_v11_0_get_current_pcie_link_width(smu_context* smu) {
  const int level = smu_v11_0_get_current_pcie_link_width_level(smu);
  // The three-bit field can read 7, one past the end of the table, and that is reported as width
  // 0. Level 6 gives 16 lanes.
  return level < 7 ? kLinkWidth[level] : 0;
}

int smu_v11_0_get_current_pcie_link_speed_level(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  return int((RREG32_PCIE(smnPCIE_LC_SPEED_CNTL) >> 14) & 3);
}

u16 smu_v11_0_get_current_pcie_link_speed(smu_context* smu) {
  return kLinkSpeed[smu_v11_0_get_current_pcie_link_speed_level(smu)];
}

// --- ULV and deep sleep ------------------------------------------------------------------------

int smu_v11_0_gfx_ulv_control(smu_context* smu, bool enablement) {
  if (!smu_cmn_feature_is_supported(smu, SMU_FEATURE_GFX_ULV_BIT)) return 0;
  return smu_cmn_feature_set_enabled(smu, SMU_FEATURE_GFX_ULV_BIT, enablement);
}

// Switches deep sleep for five clocks in turn. Clocks the chip does not support are skipped. The
// first failure ends the loop, and clocks already switched by then keep their new setting.
int smu_v11_0_deep_sleep_control(smu_context* smu, bool enablement) {
  const struct {
    u32 feature;
    const char* name;
  } ds[] = {{SMU_FEATURE_DS_GFXCLK_BIT, "GFXCLK"}, {SMU_FEATURE_DS_UCLK_BIT, "UCLK"}, {SMU_FEATURE_DS_FCLK_BIT, "FCLK"},
            {SMU_FEATURE_DS_SOCCLK_BIT, "SOCCLK"}, {SMU_FEATURE_DS_LCLK_BIT, "LCLK"}};
  for (const auto& d : ds) {
    if (!smu_cmn_feature_is_supported(smu, d.feature)) continue;
    const int r = smu_cmn_feature_set_enabled(smu, d.feature, enablement);
    if (r) {
      SMU_ERR("Failed to %s %s DS!", enablement ? "enable" : "disable", d.name);
      return r;
    }
  }
  return 0;
}

}  // namespace orv

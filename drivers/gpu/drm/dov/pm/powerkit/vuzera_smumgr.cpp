// The Vuzera SMU manager: record, firmware upload and start, firmware
// header, DPM running test, offsets and limits.
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// Starts the Vuzera SMC and answers the power-management layer's questions about it through the
// function table at the end. Start-up copies the firmware image into SMC RAM while the SMC is held
// in reset, releases it and waits for its ready flag; an SMC that already runs skips all that. The
// firmware header then yields the addresses of the SMC's tables, kept in the manager record for
// the table build to upload to. vuzera_smu_init has to come first, since the other steps work on
// the record behind smu_backend.
u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void wreg(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }

vuzera_smumgr* priv_of(pp_hwmgr* h) { return static_cast<vuzera_smumgr*>(h->smu_backend); }

// Reads the control register back first so that only window 0's bit changes. While the bit is on,
// each data write moves the index to the next dword.
void set_auto_increment(pp_hwmgr* h, bool on) {
  const u32 v = rreg(h, smu7_mmSMC_IND_ACCESS_CNTL);
  wreg(h, smu7_mmSMC_IND_ACCESS_CNTL,
       on ? v | SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0 : v & ~SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0);
}

// Writes the SMC image straight into SMC RAM through window 0.
int upload_smc_firmware_data(pp_hwmgr* hwmgr) {
  cgs_firmware_info info{};
  // Without an image there is nothing to write.
  if (hwmgr->device->ops->get_firmware_info(hwmgr->device, CGS_UCODE_ID_SMU, &info) ||
      !info.kptr)
    return -EINVAL;
  const u32 byte_count = info.image_size;
  // The copy loop moves whole dwords, so a size such as 4098, which leaves 2 bytes over, is
  // refused here instead of being cut short.
  if (byte_count & 3) {
    pr_err("zeduve: [ powerkit ] SMC ucode is not 4 bytes aligned\n");
    return -EINVAL;
  }
  // The start address comes with the file: the image must also end inside
  // SMC RAM from there.
  if (byte_count > SMU7_SMC_IMAGE_MAX || u64{info.ucode_start_address} + byte_count > SMU7_SMC_RAM_END) {
    pr_err("zeduve: [ powerkit ] SMC address is beyond the SMC RAM area\n");
    return -EINVAL;
  }
  // Only the low 16 bits of the image's version are kept.
  hwmgr->smu_version = info.version & 0xFFFF;
  // The boot sequence is waited for before the SMC's clock and reset are touched.
  phm_wait_on_indirect_register(hwmgr, smu7_mmSMC_IND_INDEX_0, smu7_ixRCU_UC_EVENTS, RCU_UC_EVENTS__BOOT_SEQ_DONE,
                                RCU_UC_EVENTS__BOOT_SEQ_DONE);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_MISC_CNTL, 0, SMC_SYSCON_MISC_CNTL__PRE_FETCHER_EN);
  // With its clock off and reset asserted the SMC can't execute from the RAM being overwritten.
  // vuzera_start_smu lifts both once the image is in place.
  smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
  // The index is written once; from here the loop touches only the data register and relies on
  // auto-increment to advance.
  wreg(hwmgr, smu7_mmSMC_IND_INDEX_0, info.ucode_start_address);
  set_auto_increment(hwmgr, true);
  const u8* src = static_cast<const u8*>(info.kptr);
  // Bytes are joined most significant first, whatever the host's byte order: 12 34 56 78 is
  // written as 0x12345678.
  for (u32 n = byte_count; n >= 4; n -= 4, src += 4)
    wreg(hwmgr, smu7_mmSMC_IND_DATA_0, u32(src[0]) << 24 | u32(src[1]) << 16 | u32(src[2]) << 8 | src[3]);
  // Switched off again so that later users of window 0 find an index that stays where they put it.
  set_auto_increment(hwmgr, false);
  return 0;
}

}  // namespace

int vuzera_smu_init(pp_hwmgr* hwmgr) {
  // The common part comes first: the common layer reads it through the
  // same pointer.
  static_assert(offsetof(vuzera_smumgr, base) == 0);
  return smu7_init_manager_record(hwmgr, sizeof(vuzera_smumgr));
}

int vuzera_start_smu(pp_hwmgr* hwmgr) {
  vuzera_smumgr* priv = priv_of(hwmgr);
  // A running SMC keeps its firmware; only the steps after this block are repeated for it.
  if (!smu7_is_smc_ram_running(hwmgr)) {
    const int r = upload_smc_firmware_data(hwmgr);
    if (r) return r;
    // The start jump goes in while the SMC is still held, then the clock comes back, and reset is
    // released last.
    smu7_program_smc_start_jump(hwmgr);
    smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, 0);
    smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, SMC_SYSCON_RESET_CNTL__RST_REG, 0);
    phm_wait_on_indirect_register(hwmgr, smu7_mmSMC_IND_INDEX_0, smu7_ixFIRMWARE_FLAGS_VUZERA,
                                  SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED, SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED);
  }
  // Fetched here because the firmware load request follows at once, while the other table
  // addresses wait for vuzera_process_firmware_header. A failed read leaves the field unchanged.
  u32 v = 0;
  if (!smu7_read_smc_table_address(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + SMU7_HEADER_SOFT_REGISTERS, &v))
    priv->base.soft_regs_start = v;
  return smu7_request_smu_load_fw(hwmgr);
}

int vuzera_process_firmware_header(pp_hwmgr* hwmgr) {
  vuzera_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* back = smu7_priv(hwmgr);
  int result = 0;
  // One failed read doesn't stop the rest: its field keeps the old value, the later ones are still
  // read, and the function returns 1 in the end.
  auto read = [&](u32 offset, u32* field, u32* also = nullptr) {
    u32 v = 0;
    if (smu7_read_smc_sram_dword(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + offset, &v, SMU7_SMC_RAM_END)) {
      result = 1;
      return;
    }
    // The version is a plain number; everything else read here is an SMC address and gets bounded
    // before it is stored.
    if (offset != SMU7_HEADER_VERSION) v = smu7_bound_smc_address(v);
    *field = v;
    if (also) *also = v;
  };
  read(SMU7_HEADER_DPM_TABLE, &priv->base.dpm_table_start);
  // The back end keeps its own copy of this address, filled only if its record exists already.
  read(SMU7_HEADER_SOFT_REGISTERS, &priv->base.soft_regs_start, back ? &back->soft_regs_start : nullptr);
  read(SMU7_HEADER_MC_REG_TABLE, &priv->base.mc_reg_table_start);
  read(SMU7_HEADER_FAN_TABLE, &priv->base.fan_table_start);
  read(SMU7_HEADER_MC_ARB_TABLE, &priv->base.arb_table_start);
  read(SMU7_HEADER_VERSION, &hwmgr->smc_firmware_version);
  read(SMU7_HEADER_ULV_SETTINGS, &priv->base.ulv_settings_start);
  return result;
}

bool vuzera_is_dpm_running(pp_hwmgr* hwmgr) {
  return smc_rreg(hwmgr, smu7_ixFEATURE_STATUS_VUZERA) & SMU7_FEATURE_STATUS__DPM_RUNNING;
}

// Soft-register offsets are literals because no struct here describes that block, while the DPM
// offset follows the struct. No known member sits at offset 0, so 0 always means an unknown pair.
u32 vuzera_get_offsetof(u32 type, u32 member) {
  if (type == smum_type_soft_registers) {
    switch (member) {
      case smum_member_handshake_disables: return 48;
      case smum_member_voltage_change_timeout: return 44;
      case smum_member_average_graphics_activity: return 60;
      case smum_member_average_memory_activity: return 64;
      case smum_member_pre_vblank_gap: return 12;
      case smum_member_vblank_timeout: return 16;
      case smum_member_ucode_load_status: return 104;
      case smum_member_dram_log_addr_h: return 76;
      case smum_member_dram_log_addr_l: return 80;
      case smum_member_dram_log_phy_addr_h: return 84;
      case smum_member_dram_log_phy_addr_l: return 88;
      case smum_member_dram_log_buff_size: return 92;
      default: break;
    }
  } else if (type == smum_type_dpm_table && member == smum_member_low_sclk_interrupt_threshold) {
    return offsetof(vuzera_smc_dpm_table, low_sclk_int_threshold);
  }
  printk("\0014zeduve: can't get the offset of type %x member %x\n", type, member);
  return 0;
}

u32 vuzera_get_mac_definition(u32 value) {
  switch (value) {
    case smum_mac_max_graphics_levels: return VUZERA_MAX_GRAPHICS_LEVELS;
    case smum_mac_max_memory_levels: return VUZERA_MAX_MEMORY_LEVELS;
    case smum_mac_max_link_levels: return VUZERA_MAX_LINK_LEVELS;
    case smum_mac_max_smio_entries: return 32;
    case smum_mac_max_vddc_levels: return VUZERA_MAX_VDDC_LEVELS;
    case smum_mac_max_vddci_levels: return VUZERA_MAX_VDDCI_LEVELS;
    case smum_mac_max_mvdd_levels: return VUZERA_MAX_MVDD_LEVELS;
    default: break;
  }
  printk("\0014zeduve: can't get the mac of %x\n", value);
  return 0;
}

u8 vuzera_pcie_level_of_graphics_level(u32 pcie_mask, u32 graphics_level) {
  // __builtin_ctz is undefined for 0, so the empty mask has to leave before it.
  if (!pcie_mask) return 0;
  // The range test keeps the shift below 32; with all 32 bits set, the search for the highest
  // level stops at 31.
  auto bit = [&](u32 n) { return n < 32 && (pcie_mask >> n & 1); };
  u32 highest = 0;
  while (bit(highest + 1)) highest++;
  const u32 lowest = u32(__builtin_ctz(pcie_mask));
  u32 count = 0;
  while (count < highest && !bit(lowest + 1 + count)) count++;
  // Mask 0x7 gives lowest 0, middle 1 and highest 2. Mask 0x6 gives lowest 1 and highest 2, and
  // the middle is capped at 2.
  const u32 middle = lowest + 1 + count < highest ? lowest + 1 + count : highest;
  return u8(graphics_level == 0 ? lowest : graphics_level == 1 ? middle : highest);
}

namespace {
int load_specific_fw(pp_hwmgr*, u32) { return 0; }
}  // namespace

// The extern declaration in the header gives this constant external linkage; without it, constexpr
// would keep the table private to this file.
constexpr pp_smumgr_funcs vuzera_smu_funcs = {
    .name = "vuzera_smu",
    .smu_init = vuzera_smu_init,
    .smu_fini = smu7_smu_fini,
    .start_smu = vuzera_start_smu,
    .check_fw_load_finish = smu7_check_fw_load_finish,
    .request_smu_load_fw = smu7_request_smu_load_fw,
    .request_smu_load_specific_fw = load_specific_fw,
    .get_argument = smu7_get_argument,
    .send_msg_to_smc = smu7_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu7_send_msg_to_smc_with_parameter,
    .process_firmware_header = vuzera_process_firmware_header,
    .update_sclk_threshold = vuzera_update_sclk_threshold,
    .thermal_setup_fan_table = vuzera_thermal_setup_fan_table,
    .init_smc_table = vuzera_init_smc_table,
    .populate_all_graphic_levels = vuzera_populate_all_graphic_levels,
    .populate_all_memory_levels = vuzera_populate_all_memory_levels,
    .initialize_mc_reg_table = vuzera_initialize_mc_reg_table,
    .get_offsetof = vuzera_get_offsetof,
    .get_mac_definition = vuzera_get_mac_definition,
    .is_dpm_running = vuzera_is_dpm_running,
};

}  // namespace orv::pk

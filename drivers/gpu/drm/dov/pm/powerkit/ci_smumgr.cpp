// The CI SMU manager: mailbox, window 0, firmware upload and header, SMC
// start and stop, fan table, offsets, limits and the operations table (the
// DPM table build is in ci_smumgr_tables.cpp).
#include "drivers/gpu/drm/dov/pm/powerkit/ci_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

// The back end whose soft-register address the header read fills.
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"

namespace orv::pk {

using namespace orv::regs;

constexpr char kWarnFormat[] = "\0014zeduve: [powerkit] %s\n";

namespace {

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void wreg(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }

ci_smumgr* priv_of(pp_hwmgr* h) { return static_cast<ci_smumgr*>(h->smu_backend); }

void set_auto_increment(pp_hwmgr* h, bool on) {
  const u32 v = rreg(h, ci_mmSMC_IND_ACCESS_CNTL);
  wreg(h, ci_mmSMC_IND_ACCESS_CNTL,
       on ? v | SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0 : v & ~SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0);
}

int ci_start_smu(pp_hwmgr*) { return 0; }

}  // namespace

// --- Record ----------------------------------------------------------------------

int ci_smu_init(pp_hwmgr* hwmgr) {
  auto* priv = static_cast<ci_smumgr*>(kzalloc(sizeof(ci_smumgr), GFP_KERNEL));
  if (!priv) return -ENOMEM;
  hwmgr->smu_backend = priv;
  return 0;
}

int ci_smu_fini(pp_hwmgr* hwmgr) {
  kfree(hwmgr->smu_backend);
  hwmgr->smu_backend = nullptr;
  return 0;
}

// --- Mailbox -----------------------------------------------------------------------

int ci_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg) {
  wreg(hwmgr, smu7_mmSMC_RESP_0, 0);
  wreg(hwmgr, smu7_mmSMC_MESSAGE_0, msg);
  phm_wait_for_register_unequal(hwmgr, smu7_mmSMC_RESP_0, 0, SMC_RESP_0__MASK);
  const u32 ret = rreg(hwmgr, smu7_mmSMC_RESP_0) & SMC_RESP_0__MASK;
  if (ret != 1) pr_info("zeduve: [powerkit] \n failed to send message %x ret is %d\n", msg, ret);
  return 0;
}

int ci_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter) {
  wreg(hwmgr, smu7_mmSMC_MSG_ARG_0, parameter);
  return ci_send_msg_to_smc(hwmgr, msg);
}

// --- SMC RAM through window 0 ------------------------------------------------------

int ci_set_smc_sram_address(pp_hwmgr* hwmgr, u32 smc_addr, u32 limit) {
  if ((smc_addr & 3) || smc_addr + 3 >= limit) {
    pr_err("zeduve: [powerkit] smc_addr invalid \n");
    return -EINVAL;
  }
  wreg(hwmgr, smu7_mmSMC_IND_INDEX_0, smc_addr);
  set_auto_increment(hwmgr, false);
  return 0;
}

int ci_copy_bytes_to_smc(pp_hwmgr* hwmgr, u32 smc_start_address, const u8* src, u32 byte_count, u32 limit) {
  if ((smc_start_address & 3) || u64{smc_start_address} + byte_count >= limit) {
    pr_err("zeduve: [powerkit] smc_start_address invalid \n");
    return -EINVAL;
  }
  u32 addr = smc_start_address;
  int r;
  while (byte_count >= 4) {
    const u32 data = u32(src[0]) << 24 | u32(src[1]) << 16 | u32(src[2]) << 8 | src[3];
    r = ci_set_smc_sram_address(hwmgr, addr, limit);
    if (r) return r;
    wreg(hwmgr, smu7_mmSMC_IND_DATA_0, data);
    src += 4;
    byte_count -= 4;
    addr += 4;
  }
  if (byte_count) {
    r = ci_set_smc_sram_address(hwmgr, addr, limit);
    if (r) return r;
    const u32 original = rreg(hwmgr, smu7_mmSMC_IND_DATA_0);
    const u32 extra_shift = 8 * (4 - byte_count);
    u32 data = 0;
    for (; byte_count; byte_count--) data = data << 8 | *src++;
    data = data << extra_shift | (original & ~(0xFFFFFFFFu << extra_shift));
    r = ci_set_smc_sram_address(hwmgr, addr, limit);
    if (r) return r;
    wreg(hwmgr, smu7_mmSMC_IND_DATA_0, data);
  }
  return 0;
}

int ci_read_smc_sram_dword(pp_hwmgr* hwmgr, u32 smc_addr, u32* value, u32) {
  const int r = ci_set_smc_sram_address(hwmgr, smc_addr, SMU7_SMC_RAM_END);
  if (r) return r;
  *value = rreg(hwmgr, smu7_mmSMC_IND_DATA_0);
  return 0;
}

// --- Firmware upload and header ------------------------------------------------------

namespace {

int upload_firmware(pp_hwmgr* hwmgr) {
  cgs_firmware_info info{};
  // Without an image there is nothing to write.
  if (hwmgr->device->ops->get_firmware_info(hwmgr->device, CGS_UCODE_ID_SMU, &info) || !info.kptr)
    return -EINVAL;
  hwmgr->is_kicker = info.is_kicker;
  hwmgr->smu_version = info.version;
  u32 byte_count = info.image_size;
  // The image must fit SMC RAM from the start address the file names.
  if (byte_count > SMU7_SMC_RAM_END || u64{info.ucode_start_address} + byte_count > SMU7_SMC_RAM_END) {
    pr_err("zeduve: [powerkit] SMC address is beyond the SMC RAM area.\n");
    return -EINVAL;
  }
  wreg(hwmgr, smu7_mmSMC_IND_INDEX_0, info.ucode_start_address);
  set_auto_increment(hwmgr, true);
  const u8* src = static_cast<const u8*>(info.kptr);
  for (; byte_count >= 4; byte_count -= 4, src += 4)
    wreg(hwmgr, smu7_mmSMC_IND_DATA_0, u32(src[0]) << 24 | u32(src[1]) << 16 | u32(src[2]) << 8 | src[3]);
  set_auto_increment(hwmgr, false);
  if (byte_count) {
    pr_err("zeduve: [powerkit] SMC size must be divisible by 4\n");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

int ci_process_firmware_header(pp_hwmgr* hwmgr) {
  ci_smumgr* priv = priv_of(hwmgr);
  if (smu7_is_smc_ram_running(hwmgr)) {
    pr_info("zeduve: [powerkit] smc is running, no need to load smc firmware\n");
  } else {
    phm_wait_on_indirect_register(hwmgr, smu7_mmSMC_IND_INDEX_0, smu7_ixRCU_UC_EVENTS, RCU_UC_EVENTS__BOOT_SEQ_DONE,
                                  RCU_UC_EVENTS__BOOT_SEQ_DONE);
    smc_update(hwmgr, smu7_ixSMC_SYSCON_MISC_CNTL, 0, SMC_SYSCON_MISC_CNTL__PRE_FETCHER_EN);
    smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE);
    smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
    if (upload_firmware(hwmgr)) return -EINVAL;
  }
  smu7_hwmgr* backend = smu7_priv(hwmgr);
  struct Word {
    u32 offset;
    u32* field;
    u32* also = nullptr;
  } const words[] = {
      {SMU7_HEADER_DPM_TABLE, &priv->dpm_table_start},
      {SMU7_HEADER_SOFT_REGISTERS, &priv->soft_regs_start, backend ? &backend->soft_regs_start : nullptr},
      {SMU7_HEADER_MC_REG_TABLE, &priv->mc_reg_table_start},
      {SMU7_HEADER_FAN_TABLE, &priv->fan_table_start},
      {SMU7_HEADER_MC_ARB_TABLE, &priv->arb_table_start},
      {SMU7_HEADER_VERSION, &hwmgr->smc_firmware_version},
  };
  int result = 0;
  for (const Word& w : words) {
    u32 v = 0;
    if (ci_read_smc_sram_dword(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + w.offset, &v, SMU7_SMC_RAM_END)) result = 1;
    else {
      if (w.offset != SMU7_HEADER_VERSION) v = smu7_bound_smc_address(v);
      *w.field = v;
      if (w.also) *w.also = v;
    }
  }
  return result;
}

// --- Start, stop, running ------------------------------------------------------------

int ci_start_smc(pp_hwmgr* hwmgr) {
  static constexpr u8 jump[4] = {u8(SMU7_SMC_START_JUMP >> 24), u8(SMU7_SMC_START_JUMP >> 16),
                                 u8(SMU7_SMC_START_JUMP >> 8), u8(SMU7_SMC_START_JUMP)};
  ci_copy_bytes_to_smc(hwmgr, 0, jump, sizeof(jump), sizeof(jump) + 1);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, 0);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, SMC_SYSCON_RESET_CNTL__RST_REG, 0);
  phm_wait_on_indirect_register(hwmgr, smu7_mmSMC_IND_INDEX_0, CI_SMC_FIRMWARE_FLAGS,
                                SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED, SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED);
  return 0;
}

bool ci_is_dpm_running(pp_hwmgr* hwmgr) { return smu7_is_smc_ram_running(hwmgr); }

int ci_stop_smc(pp_hwmgr* hwmgr) {
  smc_update(hwmgr, smu7_ixSMC_SYSCON_RESET_CNTL, 0, SMC_SYSCON_RESET_CNTL__RST_REG);
  smc_update(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 0, SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE);
  return 0;
}

// --- Fan table -----------------------------------------------------------------------

int ci_thermal_setup_fan_table(pp_hwmgr* hwmgr) {
  smc_fan_table t{};
  if (!smu7_build_fan_table(hwmgr, priv_of(hwmgr)->fan_table_start, &t, kWarnFormat)) return 0;
  return ci_copy_bytes_to_smc(hwmgr, priv_of(hwmgr)->fan_table_start, reinterpret_cast<const u8*>(&t), sizeof(t),
                              SMU7_SMC_RAM_END);
}

// --- MC register table ----------------------------------------------------------------

int ci_initialize_mc_reg_table(pp_hwmgr* hwmgr) {
  return smu7_init_ci_mc_reg_table(hwmgr, &priv_of(hwmgr)->mc_reg_table, kWarnFormat);
}

// --- Offsets and limits ----------------------------------------------------------------

u32 ci_get_offsetof(u32 type, u32 member) {
  if (type == smum_type_dpm_table) return member == smum_member_low_sclk_interrupt_threshold ? 2020 : 0;
  if (type != smum_type_soft_registers) return 0;
  switch (member) {
    case smum_member_handshake_disables: return 48;
    case smum_member_voltage_change_timeout: return 44;
    case smum_member_average_graphics_activity: return 60;
    case smum_member_average_memory_activity: return 64;
    case smum_member_pre_vblank_gap: return 12;
    case smum_member_vblank_timeout: return 16;
    case smum_member_dram_log_addr_h: return 80;
    case smum_member_dram_log_addr_l: return 84;
    case smum_member_dram_log_phy_addr_h: return 88;
    case smum_member_dram_log_phy_addr_l: return 92;
    case smum_member_dram_log_buff_size: return 96;
    default: return 0;
  }
}

u32 ci_get_mac_definition(u32 value) {
  switch (value) {
    case smum_mac_max_graphics_levels: return CI_MAX_GRAPHICS_LEVELS;
    case smum_mac_max_memory_levels: return CI_MAX_MEMORY_LEVELS;
    case smum_mac_max_link_levels: return CI_MAX_LINK_LEVELS;
    case smum_mac_max_smio_entries: return CI_MAX_SMIO_ENTRIES;
    case smum_mac_max_vddc_levels: return CI_MAX_VDDC_LEVELS;
    case smum_mac_max_vddgfx_levels: return 0;
    case smum_mac_max_vddci_levels: return CI_MAX_VDDCI_LEVELS;
    case smum_mac_max_mvdd_levels: return CI_MAX_MVDD_LEVELS;
    default: return 0;
  }
}

constexpr pp_smumgr_funcs ci_smu_funcs = {
    .name = "ci_smu",
    .smu_init = ci_smu_init,
    .smu_fini = ci_smu_fini,
    .start_smu = ci_start_smu,
    .get_argument = smu7_get_argument,
    .send_msg_to_smc = ci_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = ci_send_msg_to_smc_with_parameter,
    .update_smc_table = ci_update_smc_table,
    .process_firmware_header = ci_process_firmware_header,
    .update_sclk_threshold = ci_update_sclk_threshold,
    .thermal_setup_fan_table = ci_thermal_setup_fan_table,
    .init_smc_table = ci_init_smc_table,
    .populate_all_graphic_levels = ci_populate_all_graphic_levels,
    .populate_all_memory_levels = ci_populate_all_memory_levels,
    .initialize_mc_reg_table = ci_initialize_mc_reg_table,
    .get_offsetof = ci_get_offsetof,
    .get_mac_definition = ci_get_mac_definition,
    .is_dpm_running = ci_is_dpm_running,
    .update_dpm_settings = ci_update_dpm_settings,
    .stop_smc = ci_stop_smc,
};

}  // namespace orv::pk

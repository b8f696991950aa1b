// The SMU 7 common layer: mailbox, SMC RAM window 11, running test, start
// jump, firmware upload, loading by table of contents, buffers, power virus.
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// One rate-limit state per use.
#define SMU7_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

namespace {

u32 rreg(zeduve_cgs_device* d, u32 reg) { return d->ops->read_register(d, reg); }
void wreg(zeduve_cgs_device* d, u32 reg, u32 v) { d->ops->write_register(d, reg, v); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }

smu7_smumgr* priv_of(pp_hwmgr* h) { return static_cast<smu7_smumgr*>(h->smu_backend); }

void set_window_auto_increment(zeduve_cgs_device* d, bool on) {
  const u32 v = rreg(d, smu7_mmSMC_IND_ACCESS_CNTL);
  wreg(d, smu7_mmSMC_IND_ACCESS_CNTL,
       on ? v | SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11 : v & ~SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11);
}

// Waits, within the manager's budget, until the SMC has answered; a time-out
// is left for the response check to show.
void wait_for_response(pp_hwmgr* h) { phm_wait_for_register_unequal(h, smu7_mmSMC_RESP_0, 0, SMC_RESP_0__MASK); }

bool response_ok(u32 r) { return r == 1 || r == 0xFE; }

// The range checks of a copy: aligned start, end below the limit.
int check_copy_range(u32 start, u32 byte_count, u32 limit) {
  if (start & 3) {
    SMU7_WARN("SMC address must be 4 byte aligned.");
    return -EINVAL;
  }
  if (u64{start} + byte_count >= limit) {
    SMU7_WARN("SMC address is beyond the SMC RAM area.");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

// --- Mailbox -----------------------------------------------------------------------

int smu7_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg) {
  zeduve_cgs_device* d = hwmgr->device;
  wait_for_response(hwmgr);
  u32 ret = rreg(d, smu7_mmSMC_RESP_0) & SMC_RESP_0__MASK;
  if (!response_ok(ret)) pr_info("zeduve: \n last message was failed ret is %d\n", ret);
  wreg(d, smu7_mmSMC_RESP_0, 0);
  wreg(d, smu7_mmSMC_MESSAGE_0, msg);
  wait_for_response(hwmgr);
  ret = rreg(d, smu7_mmSMC_RESP_0) & SMC_RESP_0__MASK;
  if (!response_ok(ret)) pr_info("zeduve: \n failed to send message %x ret is %d \n", msg, ret);
  return 0;
}

int smu7_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter) {
  wait_for_response(hwmgr);
  wreg(hwmgr->device, smu7_mmSMC_MSG_ARG_0, parameter);
  return smu7_send_msg_to_smc(hwmgr, msg);
}

u32 smu7_get_argument(pp_hwmgr* hwmgr) { return rreg(hwmgr->device, smu7_mmSMC_MSG_ARG_0); }

int smu7_send_smc_start_message(pp_hwmgr* hwmgr) {
  return smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_trigger_start, SMU7_FIRMWARE_HEADER_LOCATION, nullptr);
}

// --- SMC RAM -----------------------------------------------------------------------

int smu7_set_smc_sram_address(zeduve_cgs_device* device, u32 smc_addr, u32 limit) {
  if (smc_addr & 3) {
    SMU7_WARN("SMC address must be 4 byte aligned.");
    return -EINVAL;
  }
  if (limit <= smc_addr + 3) {
    SMU7_WARN("SMC addr is beyond the SMC RAM area.");
    return -EINVAL;
  }
  wreg(device, smu7_mmSMC_IND_INDEX_11, smc_addr);
  set_window_auto_increment(device, false);
  return 0;
}

int smu7_copy_bytes_to_smc(pp_hwmgr* hwmgr, u32 smc_start_address, const u8* src, u32 byte_count, u32 limit) {
  int r = check_copy_range(smc_start_address, byte_count, limit);
  if (r) return r;
  zeduve_cgs_device* d = hwmgr->device;
  u32 addr = smc_start_address;
  while (byte_count >= 4) {
    const u32 data = u32(src[0]) << 24 | u32(src[1]) << 16 | u32(src[2]) << 8 | src[3];
    r = smu7_set_smc_sram_address(d, addr, limit);
    if (r) return r;
    wreg(d, smu7_mmSMC_IND_DATA_11, data);
    src += 4;
    byte_count -= 4;
    addr += 4;
  }
  if (byte_count) {
    // Merge the last bytes into the top of the word there, keeping the rest.
    r = smu7_set_smc_sram_address(d, addr, limit);
    if (r) return r;
    const u32 original = rreg(d, smu7_mmSMC_IND_DATA_11);
    const u32 extra_shift = 8 * (4 - byte_count);
    u32 data = 0;
    for (; byte_count; byte_count--) data = data << 8 | *src++;
    data <<= extra_shift;
    data |= original & ~(0xFFFFFFFFu << extra_shift);
    r = smu7_set_smc_sram_address(d, addr, limit);
    if (r) return r;
    wreg(d, smu7_mmSMC_IND_DATA_11, data);
  }
  return 0;
}

int smu7_copy_bytes_from_smc(pp_hwmgr* hwmgr, u32 smc_start_address, u8* dest, u32 byte_count, u32 limit) {
  const int r = check_copy_range(smc_start_address, byte_count, limit);
  if (r) return r;
  zeduve_cgs_device* d = hwmgr->device;
  u32 addr = smc_start_address;
  while (byte_count) {
    smu7_set_smc_sram_address(d, addr, limit);
    const u32 data = rreg(d, smu7_mmSMC_IND_DATA_11);
    for (u32 i = 0; i < 4 && byte_count; i++, byte_count--) *dest++ = u8(data >> (24 - 8 * i));
    addr += 4;
  }
  return 0;
}

int smu7_read_smc_sram_dword(pp_hwmgr* hwmgr, u32 smc_addr, u32* value, u32 limit) {
  const int r = smu7_set_smc_sram_address(hwmgr->device, smc_addr, limit);
  *value = r ? 0 : rreg(hwmgr->device, smu7_mmSMC_IND_DATA_11);
  return r;
}

int smu7_write_smc_sram_dword(pp_hwmgr* hwmgr, u32 smc_addr, u32 value, u32 limit) {
  const int r = smu7_set_smc_sram_address(hwmgr->device, smc_addr, limit);
  if (r) return r;
  wreg(hwmgr->device, smu7_mmSMC_IND_DATA_11, value);
  return 0;
}

int smu7_read_smc_table_address(pp_hwmgr* hwmgr, u32 header_address, u32* address) {
  const int r = smu7_read_smc_sram_dword(hwmgr, header_address, address, SMU7_SMC_RAM_END);
  if (!r) *address = smu7_bound_smc_address(*address);
  return r;
}

// --- The SMC -----------------------------------------------------------------------

int smu7_program_smc_start_jump(pp_hwmgr* hwmgr) {
  static constexpr u8 jump[4] = {u8(SMU7_SMC_START_JUMP >> 24), u8(SMU7_SMC_START_JUMP >> 16),
                                 u8(SMU7_SMC_START_JUMP >> 8), u8(SMU7_SMC_START_JUMP)};
  smu7_copy_bytes_to_smc(hwmgr, 0, jump, sizeof(jump), sizeof(jump) + 1);
  return 0;
}

bool smu7_is_smc_ram_running(pp_hwmgr* hwmgr) {
  if (smc_rreg(hwmgr, smu7_ixSMC_SYSCON_CLOCK_CNTL_0) & SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE) return false;
  return smc_rreg(hwmgr, smu7_ixSMC_PC_C) > SMU7_SMC_PC_LOADED_LIMIT;
}

namespace {

// Streams the image through window 11 from the firmware header on.
int smu7_upload_smc_firmware_data(pp_hwmgr* hwmgr, const u8* src, u32 byte_count) {
  zeduve_cgs_device* d = hwmgr->device;
  wreg(d, smu7_mmSMC_IND_INDEX_11, SMU7_FIRMWARE_HEADER_LOCATION);
  set_window_auto_increment(d, true);
  for (; byte_count >= 4; byte_count -= 4, src += 4) {
    u32 word;
    memcpy(&word, src, 4);   // the file's words as they are
    wreg(d, smu7_mmSMC_IND_DATA_11, word);
  }
  set_window_auto_increment(d, false);
  if (byte_count) {
    SMU7_WARN("SMC size must be divisible by 4.");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

int smu7_load_smc_firmware_image(pp_hwmgr* hwmgr) {
  smu7_smumgr* priv = priv_of(hwmgr);
  const u32 type = priv->security_hard_key == 1 ? CGS_UCODE_ID_SMU : CGS_UCODE_ID_SMU_SK;
  cgs_firmware_info info{};
  // Without an image there is nothing to write.
  if (hwmgr->device->ops->get_firmware_info(hwmgr->device, type, &info) || !info.kptr) return -EINVAL;
  hwmgr->is_kicker = info.is_kicker;
  hwmgr->smu_version = info.version;
  u32 byte_count = info.image_size;
  if (byte_count > SMU7_SMC_IMAGE_MAX) {
    SMU7_WARN("SMC address is beyond the SMC RAM area.");
    return -EINVAL;
  }
  return smu7_upload_smc_firmware_data(hwmgr, static_cast<const u8*>(info.kptr), byte_count);
}

// --- Loading by table of contents ------------------------------------------------

u32 smu7_ucode_id_to_cgs_type(u32 id) {
  static constexpr u8 kTypes[SMU7_UCODE_ID_MAX] = {
      CGS_UCODE_ID_SMU,     CGS_UCODE_ID_SDMA0,      CGS_UCODE_ID_SDMA1,      CGS_UCODE_ID_CP_CE,
      CGS_UCODE_ID_CP_PFP,  CGS_UCODE_ID_CP_ME,      CGS_UCODE_ID_CP_MEC,     CGS_UCODE_ID_CP_MEC_JT1,
      CGS_UCODE_ID_CP_MEC_JT2, 13,                   CGS_UCODE_ID_RLC_G,      13,
      13,                   13,                      CGS_UCODE_ID_SMU_SK,     13,
      13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
      CGS_UCODE_ID_STORAGE,
  };
  return id < SMU7_UCODE_ID_MAX ? kTypes[id] : 13;
}

// An image the CGS service cannot describe (one the device has not loaded)
// leaves its entry empty but flagged; the SMU then loads the others and the
// load waits only on the mask.
int smu7_fill_firmware_toc_entry(pp_hwmgr* hwmgr, u32 ucode_id, smu7_firmware_toc_entry* entry) {
  cgs_firmware_info info{};
  if (!hwmgr->device->ops->get_firmware_info(hwmgr->device, smu7_ucode_id_to_cgs_type(ucode_id), &info)) {
    entry->id = u16(ucode_id);
    entry->version = info.fw_version;
    entry->image_addr_high = u32(info.mc_addr >> 32);
    entry->image_addr_low = u32(info.mc_addr);
    entry->meta_data_addr_high = 0;
    entry->meta_data_addr_low = 0;
    // A virtual function's images carry 20 bytes the SMU does not load.
    u32 size = info.image_size;
    if (!hwmgr->not_vf) size = size > 20 ? size - 20 : 0;
    entry->data_size_byte = size;
    entry->num_register_entries = 0;
  }
  entry->flags = ucode_id == SMU7_UCODE_ID_RLC_G || ucode_id == SMU7_UCODE_ID_CP_MEC ? 1 : 0;
  return 0;
}

int smu7_request_smu_load_fw(pp_hwmgr* hwmgr) {
  smu7_smumgr* priv = priv_of(hwmgr);
  (void)zeduve_ucode_init_bo(hwmgr->adev);
  if (priv->soft_regs_start)
    smc_wreg(hwmgr, priv->soft_regs_start + smum_get_offsetof(hwmgr, smum_type_soft_registers,
                                                             smum_member_ucode_load_status),
             0);
  u32 mask = SMU7_LOAD_MASK_UP_TO_RUZOR;
  if (hwmgr->chip_id > CHIP_RUZOR) {
    if (hwmgr->not_vf) {
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_work_buffer_addr_hi, u32(priv->smu_buffer.mc_addr >> 32),
                                          nullptr);
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_work_buffer_addr_lo, u32(priv->smu_buffer.mc_addr), nullptr);
    }
    mask = SMU7_LOAD_MASK_LATER;
  }
  if (!priv->toc) {
    auto* toc = static_cast<smu7_firmware_toc*>(kzalloc(sizeof(smu7_firmware_toc), GFP_KERNEL));
    if (!toc) return -ENOMEM;
    toc->structure_version = 1;
    static constexpr u32 kOrder[] = {SMU7_UCODE_ID_RLC_G,      SMU7_UCODE_ID_CP_CE,      SMU7_UCODE_ID_CP_PFP,
                                     SMU7_UCODE_ID_CP_ME,      SMU7_UCODE_ID_CP_MEC,     SMU7_UCODE_ID_CP_MEC_JT1,
                                     SMU7_UCODE_ID_CP_MEC_JT2, SMU7_UCODE_ID_SDMA0,      SMU7_UCODE_ID_SDMA1};
    for (u32 id : kOrder) smu7_fill_firmware_toc_entry(hwmgr, id, &toc->entry[toc->num_entries++]);
    if (!hwmgr->not_vf) smu7_fill_firmware_toc_entry(hwmgr, SMU7_UCODE_ID_MEC_STORAGE, &toc->entry[toc->num_entries++]);
    priv->toc = toc;
  }
  memcpy(priv->header_buffer.kaddr, priv->toc, sizeof(smu7_firmware_toc));
  smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_toc_buffer_addr_hi, u32(priv->header_buffer.mc_addr >> 32),
                                      nullptr);
  smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_toc_buffer_addr_lo, u32(priv->header_buffer.mc_addr), nullptr);
  smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_load_firmware_set, mask, nullptr);
  const int r = smu7_check_fw_load_finish(hwmgr, mask);
  if (r) {
    pr_err("zeduve: SMU load firmware failed\n");
    kfree(priv->toc);
    priv->toc = nullptr;
    return r;
  }
  return 0;
}

int smu7_check_fw_load_finish(pp_hwmgr* hwmgr, u32 mask) {
  const u32 addr = priv_of(hwmgr)->soft_regs_start +
                   smum_get_offsetof(hwmgr, smum_type_soft_registers, smum_member_ucode_load_status);
  return phm_wait_on_indirect_register(hwmgr, smu7_mmSMC_IND_INDEX_11, addr, mask, mask) ? -1 : 0;
}

int smu7_reload_firmware(pp_hwmgr* hwmgr) {
  const pp_smumgr_funcs* f = hwmgr->smumgr_funcs;
  if (!f || !f->start_smu) return -EINVAL;
  return f->start_smu(hwmgr);
}

// --- Buffers and record ------------------------------------------------------------

int smu7_init(pp_hwmgr* hwmgr) {
  smu7_smumgr* priv = priv_of(hwmgr);
  if (!priv) return -EINVAL;
  smu7_buffer_entry& toc = priv->header_buffer;
  toc.data_size = SMU7_TOC_BUFFER_BYTES;
  if (zeduve_bo_create_kernel(hwmgr->adev, toc.data_size, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &toc.handle,
                              &toc.mc_addr, &toc.kaddr))
    return -EINVAL;
  if (!hwmgr->not_vf) return 0;
  smu7_buffer_entry& work = priv->smu_buffer;
  work.data_size = SMU7_SMU_BUFFER_BYTES;
  if (zeduve_bo_create_kernel(hwmgr->adev, work.data_size, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &work.handle,
                              &work.mc_addr, &work.kaddr)) {
    zeduve_bo_free_kernel(&toc.handle, &toc.mc_addr, &toc.kaddr);
    return -EINVAL;
  }
  if (smum_is_hw_avfs_present(hwmgr) && (hwmgr->feature_mask & (1u << 18))) hwmgr->avfs_supported = true;
  return 0;
}

int smu7_smu_fini(pp_hwmgr* hwmgr) {
  smu7_smumgr* priv = priv_of(hwmgr);
  if (!priv) return 0;
  zeduve_bo_free_kernel(&priv->header_buffer.handle, &priv->header_buffer.mc_addr, &priv->header_buffer.kaddr);
  if (hwmgr->not_vf)
    zeduve_bo_free_kernel(&priv->smu_buffer.handle, &priv->smu_buffer.mc_addr, &priv->smu_buffer.kaddr);
  kfree(priv->toc);
  priv->toc = nullptr;
  kfree(priv);
  hwmgr->smu_backend = nullptr;
  return 0;
}

// --- Power virus -------------------------------------------------------------------

namespace {
void write_pairs(zeduve_cgs_device* d, const smu7_pwr_virus_reg* p) {
  for (; p && p->reg != SMU7_PWR_VIRUS_END; p++) wreg(d, p->reg, p->value);
}
}  // namespace

int smu7_stream_pwr_virus(pp_hwmgr* hwmgr, const smu7_pwr_virus_workload& w) {
  zeduve_cgs_device* d = hwmgr->device;
  write_pairs(d, w.pre);
  for (u32 s = 0; s < w.section_count; s++) {
    const smu7_pwr_virus_section& sec = w.sections[s];
    wreg(d, smu7_mmPWR_VIRUS_FILL_CNTL, sec.fill_control);
    wreg(d, smu7_mmPWR_VIRUS_ADDR_HI, sec.address_high);
    wreg(d, smu7_mmPWR_VIRUS_ADDR_LO, sec.address_low);
    for (u32 i = 0; i < sec.count; i++) wreg(d, smu7_mmPWR_VIRUS_DATA, sec.data[i]);
  }
  write_pairs(d, w.post);
  return 0;
}

int smu7_setup_pwr_virus(pp_hwmgr* hwmgr) { return smu7_stream_pwr_virus(hwmgr, smu7_pwr_virus_data); }

}  // namespace orv::pk

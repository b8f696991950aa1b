// The SMU8 SMU manager (Zozedez and Rerado).
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv::pk {

namespace {

using namespace orv::regs;

// Register access goes through the device's CGS operations, so h->device must be set. The public
// functions that reach these helpers check it first.
u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void wreg(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }

// The backend pointer is untyped. It holds a smu8_smumgr between smu8_smumgr_init and
// smu8_smumgr_fini and is null after a failed init or after fini.
smu8_smumgr* priv_of(pp_hwmgr* h) { return static_cast<smu8_smumgr*>(h->smu_backend); }

bool is_rerado(const pp_hwmgr* h) { return h->chip_id == CHIP_RERADO; }

// The CGS firmware type of a task argument.
u32 cgs_type_of_arg(u8 arg) {
  // Indexed by the argument that smu8_translate_firmware_enum_to_arg returns, so the order must
  // follow the ids in smu8_fw_id: 0 is SDMA0, 5 is CP_MEC_JT1, 8 is RLC_G. Slot 7,
  // SMU8_FW_GMCON_RENG, is only a filler that keeps RLC_G at 8.
  static constexpr u32 types[] = {CGS_UCODE_ID_SDMA0, CGS_UCODE_ID_SDMA1,   CGS_UCODE_ID_CP_CE,
                                  CGS_UCODE_ID_CP_PFP, CGS_UCODE_ID_CP_ME,  CGS_UCODE_ID_CP_MEC_JT1,
                                  CGS_UCODE_ID_CP_MEC_JT2, CGS_UCODE_ID_STORAGE + 1, CGS_UCODE_ID_RLC_G};
  // An argument past the table gets the same out-of-range type as slot 7.
  return arg < ARRAY_SIZE(types) ? types[arg] : CGS_UCODE_ID_STORAGE + 1;
}

// The scratch areas in the order they are laid out.
struct scratch_area {
  u32 id, size;
};
// With each size rounded up to 32 bytes the areas start at 0, 160, 8352, 12448 and 12512 and end
// at 13280, which is exactly SMU8_SCRATCH_BUFFER_SIZE. Growing an area or adding one means raising
// that size too.
constexpr scratch_area kScratch[] = {
    {SMU8_FW_RLC_SCRATCH, SMU8_SCRATCH_SIZE_RLC_SCRATCH},
    {SMU8_FW_RLC_SRM_ARAM, SMU8_SCRATCH_SIZE_ARAM},
    {SMU8_FW_RLC_SRM_DRAM, SMU8_SCRATCH_SIZE_DRAM},
    {SMU8_FW_POWER_PROFILING, SMU8_SCRATCH_SIZE_POWER_PROFILING},
    {SMU8_FW_CLOCK_TABLE, SMU8_SCRATCH_SIZE_CLOCK_TABLE},
};

// The firmware images the TOC loads, in the order they are looked up.
constexpr u32 kDriverFirmware[] = {SMU8_FW_SDMA0,  SMU8_FW_SDMA1,      SMU8_FW_CP_CE,      SMU8_FW_CP_PFP,
                                   SMU8_FW_CP_ME,  SMU8_FW_CP_MEC_JT1, SMU8_FW_CP_MEC_JT2, SMU8_FW_RLC_G};

// Writes one SMU register through the index/data pair. The index has to go first, because the data
// write lands on whichever register the index currently selects.
void smu8_smc_sram_write(pp_hwmgr* h, u32 index, u32 v) {
  wreg(h, vi_mmSMC_IND_INDEX_APU, index);
  wreg(h, vi_mmSMC_IND_DATA_APU, v);
}

// Returns a pointer into the array itself, not a copy. The first entry with the id wins, and null
// means there is none.
const smu8_buffer_entry* find_entry(const smu8_buffer_entry* entries, u32 count, u32 id) {
  for (u32 i = 0; i < count; i++)
    if (entries[i].firmware_ID == id) return &entries[i];
  return nullptr;
}

// Appends one task to the TOC; an entry that is not there leaves the task
// without address and size.
void append_task(pp_hwmgr* h, u8 type, u32 fw_id, const smu8_buffer_entry* entry, bool is_last) {
  smu8_smumgr* p = priv_of(h);
  auto* toc = static_cast<smu8_toc*>(p->toc_buffer.kaddr);
  // The slot is taken even when the entry turns out to be missing, so the task numbers stay the
  // same whichever images are present.
  smu8_task& t = toc->tasks[p->toc_entry_used_count++];
  t.type = type;
  t.arg = smu8_translate_firmware_enum_to_arg(h, fw_id);
  // The count has already moved on, so it is the index of the task that comes right after this
  // one: task 3 links to 4. The last task of a chain gets the end mark instead.
  t.next = is_last ? SMU8_TASK_END : p->toc_entry_used_count;
  // Cleared before the check because the TOC is rebuilt in place, and a missing entry would
  // otherwise keep the address of an earlier build.
  t.addr_hi = t.addr_lo = t.size_bytes = 0;
  if (!entry) {
    pr_err("zeduve: Invalid Firmware Type\n");
    return;
  }
  t.addr_hi = u32(entry->mc_addr >> 32);
  t.addr_lo = u32(entry->mc_addr);
  t.size_bytes = entry->data_size;
}

// Looks the image up in driver_buffer, so smu8_populate_firmware_entries must have run before.
void smu8_populate_single_ucode_load_task(pp_hwmgr* h, u32 fw_id, bool is_last) {
  smu8_smumgr* p = priv_of(h);
  append_task(h, SMU8_TASK_TYPE_UCODE_LOAD, fw_id, find_entry(p->driver_buffer, p->driver_buffer_length, fw_id),
              is_last);
}

// The caller chooses the task type because the same area is used in several ways: the RLC areas
// are saved by one chain and loaded by another, and others are initialized. The areas themselves
// are laid out once, in smu8_smumgr_init.
void smu8_populate_single_scratch_task(pp_hwmgr* h, u32 fw_id, u8 type, bool is_last) {
  smu8_smumgr* p = priv_of(h);
  append_task(h, type, fw_id, find_entry(p->scratch_buffer, p->scratch_buffer_length, fw_id), is_last);
}

// Builds the whole TOC from task 0 as a series of chains, each closed by a task with is_last set.
// The save and restore chains are entered through job_list. The other four start at an index kept
// in the manager, which is later sent with ExecuteTocJob. The chains start at 0, 1, 3, 12, 13 and
// 21; on Rerado the last one starts at 19, since its initialize chain is two tasks shorter.
void smu8_construct_toc(pp_hwmgr* h) {
  smu8_smumgr* p = priv_of(h);
  auto* toc = static_cast<smu8_toc*>(p->toc_buffer.kaddr);
  p->toc_entry_used_count = 0;
  // Every job starts as absent, and only the save and restore jobs are filled in below.
  memset(toc->job_list, SMU8_JOB_NONE, SMU8_TOC_JOBS);

  p->toc_entry_aram = p->toc_entry_used_count;
  smu8_populate_single_scratch_task(h, SMU8_FW_RLC_SRM_ARAM, SMU8_TASK_TYPE_UCODE_SAVE, true);

  // The job's first task is the next free slot, so this must be read before the chain's tasks are
  // appended.
  toc->job_list[SMU8_JOB_GFX_SAVE] = u8(p->toc_entry_used_count);
  smu8_populate_single_scratch_task(h, SMU8_FW_RLC_SCRATCH, SMU8_TASK_TYPE_UCODE_SAVE, false);
  smu8_populate_single_scratch_task(h, SMU8_FW_RLC_SRM_DRAM, SMU8_TASK_TYPE_UCODE_SAVE, true);

  toc->job_list[SMU8_JOB_GFX_RESTORE] = u8(p->toc_entry_used_count);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_CE, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_PFP, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_ME, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_MEC_JT1, false);
  // Rerado has one MEC: its second jump table is the first one.
  smu8_populate_single_ucode_load_task(h, is_rerado(h) ? SMU8_FW_CP_MEC_JT1 : SMU8_FW_CP_MEC_JT2, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_RLC_G, false);
  // The areas that the save job and the ARAM task write are loaded back here after the microcode,
  // so save and restore have to name the same areas.
  smu8_populate_single_scratch_task(h, SMU8_FW_RLC_SCRATCH, SMU8_TASK_TYPE_UCODE_LOAD, false);
  smu8_populate_single_scratch_task(h, SMU8_FW_RLC_SRM_ARAM, SMU8_TASK_TYPE_UCODE_LOAD, false);
  smu8_populate_single_scratch_task(h, SMU8_FW_RLC_SRM_DRAM, SMU8_TASK_TYPE_UCODE_LOAD, true);

  p->toc_entry_power_profiling_index = p->toc_entry_used_count;
  smu8_populate_single_scratch_task(h, SMU8_FW_POWER_PROFILING, SMU8_TASK_TYPE_INITIALIZE, true);

  // smu8_start_smu runs this chain and then waits for its images. Those added here must match the
  // bits of SMU8_UCODE_MASK, or of SMU8_UCODE_MASK_RERADO, which lacks bits 1 (SDMA1) and 6
  // (CP_MEC_JT2).
  p->toc_entry_initialize_index = p->toc_entry_used_count;
  smu8_populate_single_ucode_load_task(h, SMU8_FW_SDMA0, false);
  if (!is_rerado(h)) smu8_populate_single_ucode_load_task(h, SMU8_FW_SDMA1, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_CE, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_PFP, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_ME, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_MEC_JT1, false);
  if (!is_rerado(h)) smu8_populate_single_ucode_load_task(h, SMU8_FW_CP_MEC_JT2, false);
  smu8_populate_single_ucode_load_task(h, SMU8_FW_RLC_G, true);

  p->toc_entry_clock_table = p->toc_entry_used_count;
  smu8_populate_single_scratch_task(h, SMU8_FW_CLOCK_TABLE, SMU8_TASK_TYPE_INITIALIZE, true);
}

// The firmware images the device laid out, each with its GPU address.  An
// image the device does not have is left out; the entries stay packed, so
// the lookups among the first driver_buffer_length entries find every
// image that is there.
void smu8_populate_firmware_entries(pp_hwmgr* h) {
  smu8_smumgr* p = priv_of(h);
  // Restarting at 0 lets smu8_start_smu run again without overflowing the array, which has exactly
  // one slot for each id in kDriverFirmware.
  p->driver_buffer_length = 0;
  for (u32 id : kDriverFirmware) {
    cgs_firmware_info info{};
    // Going through the task argument applies the chip's substitutions: on Rerado the SDMA1 entry
    // describes the SDMA0 image, and CP_MEC_JT2 describes CP_MEC_JT1.
    const u32 type = cgs_type_of_arg(smu8_translate_firmware_enum_to_arg(h, id));
    if (h->device->ops->get_firmware_info(h->device, type, &info)) continue;
    smu8_buffer_entry& e = p->driver_buffer[p->driver_buffer_length++];
    e.mc_addr = info.mc_addr;
    e.data_size = info.image_size;
    e.firmware_ID = id;
    // Tasks need only the GPU address, so no CPU mapping is recorded.
    e.kaddr = nullptr;
  }
}

// Carves the next area off the SMU buffer, giving CPU and GPU addresses at the same offset. The
// buffer must already be allocated, and nothing here checks the room left, so the sizes in
// kScratch have to add up.
void smu8_smu_populate_single_scratch_entry(smu8_smumgr* p, u32 id, u32 size, smu8_buffer_entry* e) {
  // Rounds up to a multiple of 32: 132 becomes 160, and 744 becomes 768. Only the offset of the
  // next area uses the rounded value; data_size keeps the real one.
  const u32 ulsize_aligned = (size + 31) & ~31u;
  e->data_size = size;
  e->firmware_ID = id;
  e->kaddr = static_cast<u8*>(p->smu_buffer.kaddr) + p->smu_buffer_used_bytes;
  e->mc_addr = p->smu_buffer.mc_addr + p->smu_buffer_used_bytes;
  p->smu_buffer_used_bytes = u16(p->smu_buffer_used_bytes + ulsize_aligned);
}

// Loads the compute engines' microcode address and halts them.
int smu8_load_mec_firmware(pp_hwmgr* h) {
  cgs_firmware_info info{};
  if (h->device->ops->get_firmware_info(h->device, CGS_UCODE_ID_CP_MEC, &info)) return -EINVAL;
  using namespace orv::regs::gfx8;
  // The engines are halted before their instruction base changes, so they do not fetch from a
  // half-written address. They are still halted on return.
  wreg(h, mmCP_MEC_CNTL, rreg(h, mmCP_MEC_CNTL) | CP_MEC_CNTL_HALT_MASK);
  const u32 cntl = rreg(h, mmCP_CPC_IC_BASE_CNTL);
  // Keeps the bits in the mask, clears bits 0-3, 23, 24, 27 and 28, and then sets bit 27 again.
  wreg(h, mmCP_CPC_IC_BASE_CNTL, (cntl & 0xE67FFFF0u) | 0x08000000u);
  // The low register takes the address without its lowest 12 bits, so the image has to start on a
  // 4 KiB boundary. The high register takes 16 more bits, 48 in all.
  wreg(h, mmCP_CPC_IC_BASE_LO, u32(info.mc_addr) & 0xFFFFF000u);
  wreg(h, mmCP_CPC_IC_BASE_HI, u32(info.mc_addr >> 32) & 0xFFFFu);
  return 0;
}

// Null when the manager has no backend or the area was never laid out. Both callers turn that into
// -EINVAL.
const smu8_buffer_entry* clock_table_area(pp_hwmgr* h) {
  smu8_smumgr* p = priv_of(h);
  return p ? find_entry(p->scratch_buffer, p->scratch_buffer_length, SMU8_FW_CLOCK_TABLE) : nullptr;
}

// Points the SMU at the clock-table area and runs the TOC's clock-table job.
void smu8_select_clock_table(pp_hwmgr* h, const smu8_buffer_entry& area) {
  // Both address halves have to be sent before the job that uses them.
  smum_send_msg_to_smc_with_parameter(h, SMU8_MSG_SetClkTableAddrHigh, u32(area.mc_addr >> 32), nullptr);
  smum_send_msg_to_smc_with_parameter(h, SMU8_MSG_SetClkTableAddrLow, u32(area.mc_addr), nullptr);
  smum_send_msg_to_smc_with_parameter(h, SMU8_MSG_ExecuteTocJob, priv_of(h)->toc_entry_clock_table, nullptr);
}

}  // namespace

// Ids 0 to 13 are their own argument, except that Rerado maps SDMA1 to SDMA0 and the second MEC
// jump table to the first. Ids 15 to 21 give 1, so the clock table (21) gives 1, while power
// profiling (14) and unknown ids give 0.
u8 smu8_translate_firmware_enum_to_arg(pp_hwmgr* hwmgr, u32 fw_id) {
  if (fw_id == SMU8_FW_SDMA1 && is_rerado(hwmgr)) return SMU8_FW_SDMA0;
  if (fw_id == SMU8_FW_CP_MEC_JT2 && is_rerado(hwmgr)) return SMU8_FW_CP_MEC_JT1;
  if (fw_id <= SMU8_FW_DMCU_IRAM) return u8(fw_id);
  if (fw_id >= SMU8_FW_REG_DATA_0 && fw_id <= SMU8_FW_CLOCK_TABLE) return 1;
  return 0;
}

// One mailbox round trip. A nonzero response register means the SMU is idle, so the code waits for
// that before and after. Returning 0 says that an answer came, not which answer it was.
int smu8_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter) {
  if (!hwmgr || !hwmgr->device) return -EINVAL;
  // Writing now would disturb a message still being served, so a time-out here gives up before any
  // register is touched.
  int ret = phm_wait_for_register_unequal(hwmgr, mmSMU_MP1_SRBM2P_RESP_0, 0, 0xFFFFFFFFu);
  if (ret) {
    pr_err("zeduve: %s(0x%04x) aborted; SMU still servicing msg (0x%04x)\n", __func__, msg,
           rreg(hwmgr, mmSMU_MP1_SRBM2P_MSG_0));
    return ret;
  }
  const s64 start = ktime_get();
  // The argument and the cleared response must be in place before the message number is written,
  // because that write starts the SMU. A response left over from the previous message would end
  // the second wait at once.
  wreg(hwmgr, mmSMU_MP1_SRBM2P_ARG_0, parameter);
  wreg(hwmgr, mmSMU_MP1_SRBM2P_RESP_0, 0);
  wreg(hwmgr, mmSMU_MP1_SRBM2P_MSG_0, msg);
  ret = phm_wait_for_register_unequal(hwmgr, mmSMU_MP1_SRBM2P_RESP_0, 0, 0xFFFFFFFFu);
  // WARN prints only when ret is nonzero. ktime_get counts nanoseconds, hence the division to get
  // microseconds.
  WARN(ret, "%s(0x%04x, %#x) timed out after %lld us\n", __func__, msg, parameter,
       static_cast<long long>((ktime_get() - start) / 1000));
  return ret;
}

int smu8_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg) { return smu8_send_msg_to_smc_with_parameter(hwmgr, msg, 0); }

u32 smu8_get_argument(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->device) return 0;
  return rreg(hwmgr, mmSMU_MP1_SRBM2P_ARG_0);
}

// Polls until all bits of the firmware mask are set together; a partly loaded set keeps waiting.
// The index register is written once, and every read then returns the current load status, so
// nothing else may move the index meanwhile.
int smu8_check_fw_load_finish(pp_hwmgr* hwmgr, u32 firmware) {
  if (!hwmgr || !hwmgr->device) return -EINVAL;
  wreg(hwmgr, vi_mmSMC_IND_INDEX_APU, ixSMU8_UCODE_LOAD_STATUS);
  for (u32 i = 0; poll_more(i, hwmgr->usec_timeout, __func__); i++) {
    if ((rreg(hwmgr, vi_mmSMC_IND_DATA_APU) & firmware) == firmware) return 0;
    udelay(1);
  }
  pr_err("zeduve: SMU check loaded firmware failed.\n");
  return -EINVAL;
}

// The order matters throughout: image entries first, then the TOC that refers to them, then the
// TOC's address, then its jobs. The results of the sends are not looked at; the load status
// decides whether the start succeeded.
int smu8_start_smu(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->device || !priv_of(hwmgr)) return -EINVAL;
  zeduve_device* adev = hwmgr->adev;
  wreg(hwmgr, vi_mmSMC_IND_INDEX_APU, ixSMU8_FIRMWARE_VERSION);
  hwmgr->smu_version = rreg(hwmgr, vi_mmSMC_IND_DATA_APU);
  const u32 v = hwmgr->smu_version;
  // The version has one byte per part: 0x001B2A00 prints as 27.42.00. fw_version below drops the
  // lowest byte and becomes 0x1B2A.
  printk("\0016zeduve: smu version %02d.%02d.%02d\n", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  adev->pm.fw_version = v >> 8;

  (void)zeduve_ucode_init_bo(adev);
  smu8_populate_firmware_entries(hwmgr);
  smu8_construct_toc(hwmgr);

  // Clears the load bits of an earlier start, which would otherwise satisfy the check below before
  // the new load has finished.
  smu8_smc_sram_write(hwmgr, ixSMU8_UCODE_LOAD_STATUS, 0);
  const smu8_smumgr* p = priv_of(hwmgr);
  const u64 toc = p->toc_buffer.mc_addr;
  smum_send_msg_to_smc_with_parameter(hwmgr, SMU8_MSG_SetTocAddrHigh, u32(toc >> 32), nullptr);
  smum_send_msg_to_smc_with_parameter(hwmgr, SMU8_MSG_SetTocAddrLow, u32(toc), nullptr);
  smum_send_msg_to_smc(hwmgr, SMU8_MSG_InitTocJobs, nullptr);
  smum_send_msg_to_smc_with_parameter(hwmgr, SMU8_MSG_ExecuteTocJob, p->toc_entry_aram, nullptr);
  smum_send_msg_to_smc_with_parameter(hwmgr, SMU8_MSG_ExecuteTocJob, p->toc_entry_power_profiling_index, nullptr);
  smum_send_msg_to_smc_with_parameter(hwmgr, SMU8_MSG_ExecuteTocJob, p->toc_entry_initialize_index, nullptr);

  // Rerado never loads SDMA1 or the second jump table, so waiting for their bits would always time
  // out.
  const int ret = smu8_check_fw_load_finish(hwmgr, is_rerado(hwmgr) ? SMU8_UCODE_MASK_RERADO : SMU8_UCODE_MASK);
  if (ret) {
    pr_err("zeduve: SMU firmware load failed\n");
    return ret;
  }
  if (smu8_load_mec_firmware(hwmgr)) {
    pr_err("zeduve: Mec Firmware load failed\n");
    return -EINVAL;
  }
  return 0;
}

// Allocates the record and two VRAM buffers, then carves the scratch areas. Past the first
// allocation, a failure undoes everything, leaves smu_backend null and returns -EINVAL.
int smu8_smumgr_init(pp_hwmgr* hwmgr) {
  auto* p = static_cast<smu8_smumgr*>(kzalloc(sizeof(smu8_smumgr), GFP_KERNEL));
  if (!p) return -ENOMEM;
  hwmgr->smu_backend = p;
  p->toc_buffer.data_size = SMU8_TOC_SIZE;
  p->smu_buffer.data_size = SMU8_SCRATCH_BUFFER_SIZE;
  if (zeduve_bo_create_kernel(hwmgr->adev, p->toc_buffer.data_size, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM,
                              &p->toc_buffer.handle, &p->toc_buffer.mc_addr, &p->toc_buffer.kaddr))
    goto fail;
  if (zeduve_bo_create_kernel(hwmgr->adev, p->smu_buffer.data_size, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM,
                              &p->smu_buffer.handle, &p->smu_buffer.mc_addr, &p->smu_buffer.kaddr)) {
    // Must come before the record is freed, since the buffer's handle lives inside it.
    zeduve_bo_free_kernel(&p->toc_buffer.handle, &p->toc_buffer.mc_addr, &p->toc_buffer.kaddr);
    goto fail;
  }
  // The record was allocated zeroed, so the area count and the byte offset both start at 0.
  for (const scratch_area& a : kScratch)
    smu8_smu_populate_single_scratch_entry(p, a.id, a.size, &p->scratch_buffer[p->scratch_buffer_length++]);
  return 0;
fail:
  kfree(p);
  hwmgr->smu_backend = nullptr;
  return -EINVAL;
}

// Can be called twice: the second call finds no backend and returns 0. Pointers handed out by
// smu8_download_pptable_settings are dead after this.
int smu8_smumgr_fini(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->device) return -EINVAL;
  smu8_smumgr* p = priv_of(hwmgr);
  if (!p) return 0;
  zeduve_bo_free_kernel(&p->toc_buffer.handle, &p->toc_buffer.mc_addr, &p->toc_buffer.kaddr);
  zeduve_bo_free_kernel(&p->smu_buffer.handle, &p->smu_buffer.mc_addr, &p->smu_buffer.kaddr);
  kfree(p);
  hwmgr->smu_backend = nullptr;
  return 0;
}

// A failed query counts as not running.
bool smu8_smumgr_is_dpm_running(pp_hwmgr* hwmgr) {
  u32 features = 0;
  if (smum_send_msg_to_smc_with_parameter(hwmgr, SMU8_MSG_GetFeatureStatus, 0, &features)) return false;
  return (features & SMU8_FEATURE_SCLK_DPM) != 0;
}

// Hands back a pointer into the scratch area rather than a copy, so the caller must not free it.
// The pointer is set before the transfer, so its contents are current only once this function has
// returned.
int smu8_download_pptable_settings(pp_hwmgr* hwmgr, void** table) {
  const smu8_buffer_entry* area = clock_table_area(hwmgr);
  if (!area) return -EINVAL;
  *table = area->kaddr;
  smu8_select_clock_table(hwmgr, *area);
  smum_send_msg_to_smc(hwmgr, SMU8_MSG_ClkTableToDram, nullptr);
  return 0;
}

// Sends whatever the area holds at this moment. Changes made through the pointer from
// smu8_download_pptable_settings must therefore be written before the call.
int smu8_upload_pptable_settings(pp_hwmgr* hwmgr) {
  const smu8_buffer_entry* area = clock_table_area(hwmgr);
  if (!area) return -EINVAL;
  smu8_select_clock_table(hwmgr, *area);
  smum_send_msg_to_smc(hwmgr, SMU8_MSG_ClkTableToSmu, nullptr);
  return 0;
}

// The header's extern declaration gives this table external linkage; constexpr alone would keep it
// private to this source.
constexpr pp_smumgr_funcs smu8_smu_funcs = {
    .name = "smu8_smu",
    .smu_init = smu8_smumgr_init,
    .smu_fini = smu8_smumgr_fini,
    .start_smu = smu8_start_smu,
    .check_fw_load_finish = smu8_check_fw_load_finish,
    .get_argument = smu8_get_argument,
    .send_msg_to_smc = smu8_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu8_send_msg_to_smc_with_parameter,
    .download_pptable_settings = smu8_download_pptable_settings,
    .upload_pptable_settings = smu8_upload_pptable_settings,
    .is_dpm_running = smu8_smumgr_is_dpm_running,
};

}  // namespace orv::pk

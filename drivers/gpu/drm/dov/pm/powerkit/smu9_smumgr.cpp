/*
 * Talks to the SMU 9 firmware through three MP1 registers and moves tables to and from it through
 * VRAM buffers. smu_mailbox_exchange does one message round trip, and the send functions wrap it
 * and print any response other than 1. smu9_create_tables allocates the buffers and marks each
 * entry as present. smu9_copy_table relies on those marks, then sends the buffer's address in two
 * halves followed by the transfer message. The CPU copy happens before the messages when writing
 * to the SMU and after them when reading back.
 */
#include "drivers/gpu/drm/dov/pm/powerkit/smu9_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

namespace {

u32 mp1_reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, MP1_HWIP, 0, 0, off); }
u32 mp1_read(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, mp1_reg(adev, off), SOC15_RLC_PLAIN, MP1_HWIP); }
void mp1_write(zeduve_device* adev, u32 off, u32 v) {
  soc15_rlc_wreg(adev, mp1_reg(adev, off), v, SOC15_RLC_PLAIN, MP1_HWIP);
}

// The response to the last message: waits (within the manager's time
// budget) for it to leave 0.
u32 smu9_mailbox_wait_for_response(pp_hwmgr* hwmgr, const smu_mailbox& m, bool report_timeout) {
  zeduve_device* adev = hwmgr->adev;
  // A time-out does not end the function: the register is read once more below, so the caller gets
  // 0 or an answer that came just after the last poll.
  if (phm_wait_for_register_unequal(hwmgr, mp1_reg(adev, m.resp), 0, 0xFFFFFFFFu) && report_timeout)
    pr_err("zeduve: [powerkit] No response from smu\n");
  return mp1_read(adev, m.resp);
}

}  // namespace

smu_mailbox smu9_mailbox_of(pp_hwmgr* hwmgr) {
  using namespace orv::regs;
  if (hwmgr->one_vf) return {mmMP1_SMN_C2PMSG_101, mmMP1_SMN_C2PMSG_102, mmMP1_SMN_C2PMSG_103};
  return {mmMP1_SMN_C2PMSG_66, mmMP1_SMN_C2PMSG_82, mmMP1_SMN_C2PMSG_90};
}

u32 smu_mailbox_exchange(pp_hwmgr* hwmgr, const smu_mailbox& m, bool report_timeout, u16 msg, const u32* param) {
  zeduve_device* adev = hwmgr->adev;
  smu9_mailbox_wait_for_response(hwmgr, m, report_timeout);
  // The old response has to be cleared before the message goes out, or the second wait would take
  // it for the new answer. The message register is written last so that the argument is already
  // there.
  mp1_write(adev, m.resp, 0);
  if (param) mp1_write(adev, m.arg, *param);
  mp1_write(adev, m.msg, msg);
  return smu9_mailbox_wait_for_response(hwmgr, m, report_timeout);
}

u32 smu_mailbox_read_argument(pp_hwmgr* hwmgr, const smu_mailbox& m) { return mp1_read(hwmgr->adev, m.arg); }

bool smu9_is_smc_running(pp_hwmgr* hwmgr) {
  zeduve_device* adev = hwmgr->adev;
  return RREG32_PCIE(regs::smnMP1_SMU9_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED;
}

int smu9_mailbox_send(pp_hwmgr* hwmgr, u16 msg) {
  const u32 r = smu_mailbox_exchange(hwmgr, smu9_mailbox_of(hwmgr), true, msg, nullptr);
  // The firmware answers 1 for success. A time-out leaves 0 and is therefore printed here as well.
  if (r != 1) pr_err("zeduve: [powerkit] Failed to send message: 0x%x, ret value: 0x%x\n", msg, r);
  return 0;
}

int smu9_mailbox_send_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter) {
  const u32 r = smu_mailbox_exchange(hwmgr, smu9_mailbox_of(hwmgr), true, msg, &parameter);
  if (r != 1)
    pr_err("zeduve: [powerkit] Failed message: 0x%x, input parameter: 0x%x, error code: 0x%x\n", msg, parameter, r);
  return 0;
}

u32 smu9_mailbox_get_argument(pp_hwmgr* hwmgr) { return smu_mailbox_read_argument(hwmgr, smu9_mailbox_of(hwmgr)); }

void smu9_release_tables(smu_table_entry* entries, const u32* order, u32 count, u32 tools_index) {
  // Counts down from count - 1 to 0; testing before the decrement keeps the unsigned index from
  // wrapping, and a count of 0 frees nothing.
  for (u32 k = count; k-- > 0;) {
    smu_table_entry& e = entries[order[k]];
    if (order[k] == tools_index && !e.table) continue;
    zeduve_bo_free_kernel(&e.handle, &e.mc_addr, &e.table);
  }
}

int smu9_create_tables(pp_hwmgr* hwmgr, smu_table_entry* entries, const u32* order, const u32* sizes,
                       const u32* ids, u32 count, u32 tools_index) {
  for (u32 k = 0; k < count; k++) {
    smu_table_entry& e = entries[order[k]];
    if (zeduve_bo_create_kernel(hwmgr->adev, sizes[k], PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &e.handle, &e.mc_addr,
                                &e.table)) {
      // Passes k as the count, so only the buffers already made are freed: a failure at k = 2
      // frees order[1] and then order[0].
      smu9_release_tables(entries, order, k, tools_index);
      return -EINVAL;
    }
    // smu9_copy_table refuses an entry whose version is 0, so this is set only once the buffer
    // exists. Sizes and ids go by position k, entries by order[k].
    e.version = 1;
    e.size = sizes[k];
    if (ids) e.table_id = ids[k];
  }
  return 0;
}

}  // namespace orv::pk

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

void pk_warn(pk_warning* w) {
  if (ratelimit_allow(&w->rs, __func__)) printk("\0014zeduve: [powerkit] %s\n", w->text);
}

int smu9_copy_table(pp_hwmgr* hwmgr, smu_table_entry* entries, u32 max_index, u16 index, u8* table, bool to_smc,
                    const smu9_transfer& how) {
  // max_index is itself a valid index.
  if (index > max_index) {
    PK_WARN("Invalid SMU Table ID!");
    return -EINVAL;
  }
  smu_table_entry& e = entries[index];
  if (!e.version) {
    PK_WARN("Invalid SMU Table version!");
    return -EINVAL;
  }
  if (!e.size) {
    PK_WARN("Invalid SMU Table Length!");
    return -EINVAL;
  }
  zeduve_device* adev = hwmgr->adev;
  if (to_smc) {
    memcpy(e.table, table, e.size);
    // Pushes the CPU's writes out to VRAM before the SMU is told to read them.
    zeduve_device_flush_hdp(adev, nullptr);
  }
  const u32 id = how.id_is_index ? index : e.table_id;
  const u16 msgs[3] = {how.addr_high, how.addr_low, how.transfer};
  const u32 params[3] = {u32(e.mc_addr >> 32), u32(e.mc_addr), id};
  for (u32 k = 0; k < 3; k++) {
    const int r = smum_send_msg_to_smc_with_parameter(hwmgr, msgs[k], params[k], nullptr);
    // Without failure warnings the results are ignored and all three messages go out. With them
    // the first failed send stops the transfer, and on a read the caller's table stays untouched.
    if (r && how.failures) {
      pk_warn(&how.failures[k]);
      return how.pass_send_result ? r : -EINVAL;
    }
  }
  if (!to_smc) {
    // Without this the CPU could read stale data instead of what the SMU has just written.
    zeduve_device_invalidate_hdp(adev, nullptr);
    memcpy(table, e.table, e.size);
  }
  return 0;
}

}  // namespace orv::pk

// The SMU 9 mailbox of Zeda10 and Zeda12: message, argument and response
// registers of MP1, and the firmware-running flag.  The mailbox never
// reports a failure to its caller: it prints the failed message and
// returns 0.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

// The message, argument and response registers of one MP1 mailbox.
struct smu_mailbox {
  u32 msg, arg, resp;
};
// The SMU 9 mailbox of this manager: a single virtual function has its own.
smu_mailbox smu9_mailbox_of(pp_hwmgr* hwmgr);
// Waits for the previous answer, clears the response, writes the parameter
// (when given) and the message, and returns the response the firmware
// leaves (0 when none came within the manager's time budget; a time-out
// is printed when `report_timeout`).
u32 smu_mailbox_exchange(pp_hwmgr* hwmgr, const smu_mailbox& m, bool report_timeout, u16 msg, const u32* param);
u32 smu_mailbox_read_argument(pp_hwmgr* hwmgr, const smu_mailbox& m);

bool smu9_is_smc_running(pp_hwmgr* hwmgr);
int smu9_mailbox_send(pp_hwmgr* hwmgr, u16 msg);
int smu9_mailbox_send_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter);
u32 smu9_mailbox_get_argument(pp_hwmgr* hwmgr);

// One table the driver and the SMU exchange through a VRAM buffer.
struct smu_table_entry {
  u32 version;    // 1 once the buffer exists
  u32 size;
  u32 table_id;   // the number sent to the SMU (Zeda10; Zeda12 sends the index)
  u64 mc_addr;
  void* table;
  zeduve_bo* handle;
};

// The buffers of a manager's tables: created in `order`, released newest
// first on failure and at teardown (the tools buffer only when it is mapped).
int smu9_create_tables(pp_hwmgr* hwmgr, smu_table_entry* entries, const u32* order, const u32* sizes,
                       const u32* ids, u32 count, u32 tools_index);
void smu9_release_tables(smu_table_entry* entries, const u32* order, u32 count, u32 tools_index);

}  // namespace orv::pk

namespace orv::pk {

// A table transfer between the caller's copy and the SMU, through the
// entry's buffer: the address messages and the transfer message of the
// chip's numbering, the id sent (the entry's own or its index), and, when
// given, the warnings that make each failed send end the transfer.
// A powerkit warning picked from a table, with its own rate limit (a
// printk_ratelimited call site would share one state among all the texts
// it prints).
struct pk_warning {
  const char* text;
  ratelimit_state rs = RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST);
};
// "\0014zeduve: [powerkit] %s\n" with the warning's text, under its limit.
void pk_warn(pk_warning* w);

struct smu9_transfer {
  u16 addr_high, addr_low, transfer;
  bool id_is_index;
  pk_warning* failures;          // three warnings, or null: results not looked at
  bool pass_send_result;         // a failed send returns its own code (else -22)
};
int smu9_copy_table(pp_hwmgr* hwmgr, smu_table_entry* entries, u32 max_index, u16 index, u8* table, bool to_smc,
                    const smu9_transfer& how);

}  // namespace orv::pk

namespace orv::pk {

inline bool smu_firmware_present(pp_hwmgr* hwmgr) {
  cgs_firmware_info info{};
  return hwmgr->device && !hwmgr->device->ops->get_firmware_info(hwmgr->device, CGS_UCODE_ID_SMU, &info) && info.kptr;
}

// Creates the manager's record and its table buffers in `order` (the SMU
// firmware must be known to the CGS service first).
template <typename Mgr>
int smu9_smumgr_init(pp_hwmgr* hwmgr, const u32* order, const u32* sizes, const u32* ids, u32 count, u32 tools) {
  if (!smu_firmware_present(hwmgr)) return -EINVAL;
  auto* priv = static_cast<Mgr*>(kzalloc(sizeof(Mgr), GFP_KERNEL));
  if (!priv) return -ENOMEM;
  hwmgr->smu_backend = priv;
  if (smu9_create_tables(hwmgr, priv->smu_tables, order, sizes, ids, count, tools)) {
    kfree(priv);
    hwmgr->smu_backend = nullptr;
    return -EINVAL;
  }
  return 0;
}

template <typename Mgr>
int smu9_smumgr_fini(pp_hwmgr* hwmgr, const u32* order, u32 count, u32 tools) {
  auto* priv = static_cast<Mgr*>(hwmgr->smu_backend);
  if (!priv) return 0;
  smu9_release_tables(priv->smu_tables, order, count, tools);
  kfree(priv);
  hwmgr->smu_backend = nullptr;
  return 0;
}

}  // namespace orv::pk

// The SMU 9 mailbox of Zeda10 and Zeda12: message, argument and response
// registers of MP1, and the firmware-running flag.  The mailbox never
// reports a failure to its caller: it prints the failed message and
// returns 0.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv::pk {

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
struct smu9_transfer {
  u16 addr_high, addr_low, transfer;
  bool id_is_index;
  const char* const* failures;   // three texts, or null: results not looked at
};
int smu9_copy_table(pp_hwmgr* hwmgr, smu_table_entry* entries, u32 max_index, u16 index, u8* table, bool to_smc,
                    const smu9_transfer& how);

}  // namespace orv::pk

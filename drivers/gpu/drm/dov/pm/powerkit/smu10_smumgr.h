// The SMU10 SMU manager of Daded: the MP1 mailbox (an unanswered message is
// printed, never reported), the firmware and interface versions checked at
// start, and the two tables moved through VRAM buffers (the watermarks the
// back end writes, the DPM clock table it reads).
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/smu9_smumgr.h"

namespace orv::pk {

enum : u16 {
  SMU10_MSG_GetSmuVersion = 0x2,
  SMU10_MSG_GetDriverIfVersion = 0x3,
  SMU10_MSG_SetDriverDramAddrHigh = 0x1A,
  SMU10_MSG_SetDriverDramAddrLow = 0x1B,
  SMU10_MSG_TransferTableSmu2Dram = 0x1C,
  SMU10_MSG_TransferTableDram2Smu = 0x1D,
};

// The tables by index, and the ids the firmware knows them by.
enum : u32 { SMU10_WMTABLE = 0, SMU10_CLOCKTABLE = 1, SMU10_MAX_SMU_TABLE = 2 };
enum : u32 { SMU10_TABLE_ID_WATERMARKS = 1, SMU10_TABLE_ID_DPMCLOCKS = 4 };
inline constexpr u32 SMU10_WMTABLE_SIZE = 124, SMU10_CLOCKTABLE_SIZE = 160;

struct smu10_smumgr {
  smu_table_entry smu_tables[SMU10_MAX_SMU_TABLE];
};

extern const pp_smumgr_funcs smu10_smu_funcs;

int smu10_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg);
int smu10_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter);
u32 smu10_read_arg_from_smc(pp_hwmgr* hwmgr);
int smu10_smu_init(pp_hwmgr* hwmgr);
int smu10_smu_fini(pp_hwmgr* hwmgr);
int smu10_start_smu(pp_hwmgr* hwmgr);
int smu10_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw);
int smu10_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int smu10_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);

}  // namespace orv::pk
